# Runs doxygen over the configured Doxyfile; fails with its warnings, skips (77) without doxygen.
# With EXPECT_WARNING set, runs it over one header that has an undocumented call instead, and
# fails unless doxygen reports it: the check itself is checked.
if(NOT DOXYGEN)
  message("doxygen is not installed: the API reference is not checked")
  cmake_language(EXIT 77)
endif()
set(doxyfile ${DOXYFILE})
if(EXPECT_WARNING)
  set(OUTPUT ${OUTPUT}/self-check)
  file(MAKE_DIRECTORY ${OUTPUT})
  file(WRITE ${OUTPUT}/Undocumented.h
       "#pragma once\n/// \\file\n/// A header with one documented and one undocumented call.\nnamespace varo\n{\n"
       "    /// Documented.\n    int Documented();\n    int Undocumented();\n}\n")
  file(WRITE ${OUTPUT}/Doxyfile "@INCLUDE = ${DOXYFILE}\nINPUT = ${OUTPUT}/Undocumented.h\n"
                                "OUTPUT_DIRECTORY = ${OUTPUT}\nWARN_LOGFILE = ${OUTPUT}/warnings.txt\n")
  set(doxyfile ${OUTPUT}/Doxyfile)
endif()
file(MAKE_DIRECTORY ${OUTPUT})
file(REMOVE ${OUTPUT}/warnings.txt)
execute_process(COMMAND ${DOXYGEN} ${doxyfile} RESULT_VARIABLE result)
set(warnings "")
if(EXISTS ${OUTPUT}/warnings.txt)
  file(READ ${OUTPUT}/warnings.txt warnings)
endif()
if(EXPECT_WARNING)
  if(result EQUAL 0 OR NOT warnings MATCHES "Undocumented")
    message(FATAL_ERROR "doxygen did not fail on an undocumented call:\n${warnings}")
  endif()
elseif(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "doxygen found what the API reference lacks:\n${warnings}")
endif()
