# CLI11 for the Windows programs: the headers of Debian's libcli11-dev.
include(${CMAKE_CURRENT_LIST_DIR}/TempmonHeaderOnly.cmake)
tempmon_header_only(CLI11::CLI11 CLI)
set(CLI11_FOUND TRUE)
