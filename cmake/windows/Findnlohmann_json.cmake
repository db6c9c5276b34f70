# nlohmann/json for the Windows programs: the headers of Debian's nlohmann-json3-dev.
include(${CMAKE_CURRENT_LIST_DIR}/TempmonHeaderOnly.cmake)
tempmon_header_only(nlohmann_json::nlohmann_json nlohmann)
set(nlohmann_json_FOUND TRUE)
