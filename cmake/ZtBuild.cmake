# Shared build settings for every target of the project.

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/ZtWindows.cmake)
endif()

function(zt_set_warnings target)
  if(MSVC)
    # C4251: standard-library members of exported classes; every module is built with the same
    # compiler and runtime, so their layout agrees.
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8 /permissive- /wd4251)
  else()
    # offsetof on persistent classes (not standard-layout) is supported by GCC and Clang.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-invalid-offsetof)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Objects made by the database are zero-filled before construction; keep those stores.
      target_compile_options(${target} PRIVATE -fno-lifetime-dse)
    endif()
  endif()
endfunction()

# Fuzzing builds instrument every library for coverage, not only the fuzz targets.
if(ZT_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(ZT_SANITIZE AND NOT MSVC)
  add_compile_options(-fsanitize=${ZT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZT_SANITIZE})
endif()

# zt_add_library(NAME EXPORT_DEFINE define INCLUDE_DIR dir SOURCE_GLOBS globs... [LINKS ...])
# Builds the sources once as an OBJECT library (NAMEObjects, linked directly by tests of
# internal classes) and once as the installed SHARED library NAME. Its public headers are
# installed in include/NAME, which the installed target adds to its users' include path (the
# targets it links add theirs), so a host's includes stay short: #include "IDocument.h".
function(zt_add_library name)
  cmake_parse_arguments(ARG "" "EXPORT_DEFINE;INCLUDE_DIR" "SOURCE_GLOBS;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_SOURCE_GLOBS})
  add_library(${name}Objects OBJECT ${sources})
  target_compile_definitions(${name}Objects PUBLIC ${ARG_EXPORT_DEFINE})
  target_include_directories(${name}Objects PUBLIC
      $<BUILD_INTERFACE:${ARG_INCLUDE_DIR}>
      PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}Objects PUBLIC ${ARG_LINKS})
  zt_set_warnings(${name}Objects)
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # A library's calls to its own functions bind inside it, as they do in a Windows DLL, so the
    # compiler may inline them and they need no PLT: the store and load walks make several such
    # calls per value.
    target_compile_options(${name}Objects PRIVATE -fno-semantic-interposition)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    # Reports (__FILE__) and debug information name files relative to the source tree, so an
    # installed library never shows the folders of the machine that built it.
    target_compile_options(${name}Objects PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  endif()

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}Objects>)
  add_library(ZtInplaceEdit::${name} ALIAS ${name})
  target_compile_definitions(${name} PRIVATE ${ARG_EXPORT_DEFINE})
  target_include_directories(${name} PUBLIC
      $<BUILD_INTERFACE:${ARG_INCLUDE_DIR}>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  if(WIN32)
    zt_windows_shared_library(${name})
  endif()
  install(TARGETS ${name} EXPORT ZtInplaceEditTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${ARG_INCLUDE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name}
          FILES_MATCHING PATTERN "*.h")
endfunction()

# zt_register_gtest(target): registers a GoogleTest program with CTest. Natively every test case
# is its own CTest test; a cross build runs each program once through the emulator (Wine), whose
# start-up would otherwise be paid once per test case.
function(zt_register_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
