# Installs the build into a scratch prefix and checks that no installed library (a shared object
# or a DLL) holds the absolute path of the source tree in its strings: reports and debug
# information must name files relative to the source tree.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -DPREFIX=<scratch> -P CheckNoSourcePaths.cmake
foreach(var BUILD_DIR SOURCE_DIR PREFIX)
  if(NOT ${var})
    message(FATAL_ERROR "CheckNoSourcePaths: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (${rc})")
endif()

# The package's own libraries; the compiler's runtime DLLs installed beside them are not ours.
set(names VaroDevService VaroDatabase VaroModel ZtInplaceEdit)
set(libraries "")
foreach(name ${names})
  file(GLOB found ${PREFIX}/lib/lib${name}.so* ${PREFIX}/lib64/lib${name}.so* ${PREFIX}/bin/lib${name}.dll
       ${PREFIX}/bin/${name}.dll)
  if(NOT found)
    message(FATAL_ERROR "the installed library ${name} was not found under ${PREFIX}")
  endif()
  list(APPEND libraries ${found})
endforeach()

string(REGEX REPLACE "/+$" "" source "${SOURCE_DIR}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${source}")
set(faults "")
foreach(library ${libraries})
  if(IS_SYMLINK ${library})
    list(REMOVE_ITEM libraries ${library})
    continue()
  endif()
  file(STRINGS ${library} hits REGEX "${pattern}")
  if(hits)
    list(LENGTH hits n)
    list(GET hits 0 first)
    get_filename_component(file_name ${library} NAME)
    list(APPEND faults "${file_name}: ${n} strings name ${source}, e.g. ${first}")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "absolute source paths in the installed libraries:\n  ${text}")
endif()
list(LENGTH libraries n)
message(STATUS "${n} installed libraries name no file by its absolute path under ${source}")
