# Settings of the Windows build (MinGW-w64, also when cross-compiled from Linux).

# Programs and DLLs land in one folder, so every test program finds the DLLs beside it.
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

if(MINGW)
  # The compiler's own runtime DLLs go beside the programs too, so the folder runs on its own
  # (under Wine or copied to a Windows machine).
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      find_file(path_${dll} ${dll} PATHS /usr/${ZT_MINGW_PREFIX}/lib /usr/x86_64-w64-mingw32/lib
                NO_CMAKE_FIND_ROOT_PATH)
      set(path "${path_${dll}}")
    endif()
    if(EXISTS "${path}")
      file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
      # Installed beside the DLLs, so an installed package runs without the toolchain.
      install(FILES ${path} DESTINATION ${CMAKE_INSTALL_BINDIR})
    else()
      message(WARNING "MinGW runtime ${dll} not found; programs may not start")
    endif()
  endforeach()
endif()

# zt_windows_shared_library(target): a DLL exports only what its export macro marks; without
# this the linker would export every symbol of a DLL that marks none.
function(zt_windows_shared_library target)
  if(MINGW)
    target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  endif()
endfunction()

# zt_googletest_from_sources(): GoogleTest built inside the project from the sources Debian's
# googletest package ships (there is no Windows binary of it), as GTest::gtest, GTest::gtest_main,
# GTest::gmock and GTest::gmock_main.
function(zt_googletest_from_sources)
  set(source_dir /usr/src/googletest)
  if(NOT EXISTS ${source_dir}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${source_dir} (tools/setup.sh installs googletest)")
  endif()
  set(BUILD_SHARED_LIBS OFF)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${source_dir} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()
