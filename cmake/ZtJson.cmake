# nlohmann_json::nlohmann_json for the tools, tests and fuzz targets: Debian's
# nlohmann-json3-dev (tools/setup.sh installs it). The library is header-only and the same on
# every platform, so a cross build whose sysroot lacks it uses a copy of the build machine's
# headers (copied, so that no other header of the build machine is put on the search path).
function(zt_find_json)
  if(TARGET nlohmann_json::nlohmann_json)
    return()
  endif()
  find_package(nlohmann_json 3 QUIET)
  if(TARGET nlohmann_json::nlohmann_json)
    return()
  endif()
  find_path(ZT_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZT_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "nlohmann/json.hpp not found (tools/setup.sh installs nlohmann-json3-dev)")
  endif()
  set(copy ${CMAKE_BINARY_DIR}/json-include)
  file(COPY ${ZT_JSON_INCLUDE_DIR}/nlohmann DESTINATION ${copy})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${copy})
endfunction()
