# Ordinary (non-libFuzzer) builds of the fuzz targets that replay their seed corpus and every
# crash found so far (fuzz/crashes/<target>/) as a test: FuzzReplay.<target>. Targets and
# corpora are listed in fuzz/targets.txt.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt zt_fuzz_lines REGEX "^[A-Za-z]")
foreach(line ${zt_fuzz_lines})
  string(REGEX MATCHALL "[^ ]+" fields "${line}")
  list(GET fields 0 target)
  list(GET fields 1 corpus)
  add_executable(${target}Replay ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp ${CMAKE_CURRENT_LIST_DIR}/ReplayMain.cpp)
  target_include_directories(${target}Replay PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${target}Replay PRIVATE ZtInplaceEdit VaroModel VaroDatabase VaroDevService)
  zt_set_warnings(${target}Replay)
  add_test(NAME FuzzReplay.${target}
           COMMAND ${target}Replay ${CMAKE_CURRENT_LIST_DIR}/corpus/${corpus} ${CMAKE_CURRENT_LIST_DIR}/crashes/${target})
endforeach()

# The payload inspector's target decodes with the tool's own source, as in fuzz/CMakeLists.txt.
if(TARGET PayloadDumpFuzzReplay)
  include(${PROJECT_SOURCE_DIR}/cmake/ZtJson.cmake)
  zt_find_json()
  target_sources(PayloadDumpFuzzReplay PRIVATE ${PROJECT_SOURCE_DIR}/tools/inspect/PayloadInspector.cpp)
  target_include_directories(PayloadDumpFuzzReplay PRIVATE ${PROJECT_SOURCE_DIR}/tools/inspect)
  target_link_libraries(PayloadDumpFuzzReplay PRIVATE nlohmann_json::nlohmann_json)
endif()
