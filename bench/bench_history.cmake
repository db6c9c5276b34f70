# The history benchmark makes a 1,000,000-record history with the store, then runs tempmon-cli and
# sqlite3 on it side by side.
find_package(SQLite3 REQUIRED)
target_link_libraries(bench_history PRIVATE tmdata SQLite::SQLite3)
if(TARGET tempmon-cli)
    target_compile_definitions(bench_history PRIVATE TEMPMON_CLI_PATH="$<TARGET_FILE:tempmon-cli>")
    add_dependencies(bench_history tempmon-cli)
endif()
