# SQLite for the Windows programs: the amalgamation that tools/windows/sqlite-amalgamation.sh makes from
# Debian's source package, built here as a static library. Gives SQLite::SQLite3 as CMake's own module does.
set(TEMPMON_SQLITE_DIR ${CMAKE_BINARY_DIR}/deps/sqlite CACHE PATH "Folder of sqlite3.c and sqlite3.h")
if(NOT TARGET tempmon_sqlite3 AND EXISTS ${TEMPMON_SQLITE_DIR}/sqlite3.c)
    add_library(tempmon_sqlite3 STATIC ${TEMPMON_SQLITE_DIR}/sqlite3.c)
    target_include_directories(tempmon_sqlite3 SYSTEM PUBLIC ${TEMPMON_SQLITE_DIR})
    target_compile_definitions(tempmon_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
    target_compile_options(tempmon_sqlite3 PRIVATE -w) # not our code
    add_library(SQLite::SQLite3 ALIAS tempmon_sqlite3)
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SQLite3 REQUIRED_VARS TEMPMON_SQLITE_DIR
    REASON_FAILURE_MESSAGE "run tools/windows/sqlite-amalgamation.sh ${TEMPMON_SQLITE_DIR} first")
if(NOT TARGET tempmon_sqlite3)
    set(SQLite3_FOUND FALSE)
endif()
