# The real main window with the test support against readersim, and tempmon-cli on the same reader in turns.
if(TEMPMON_GUI AND TEMPMON_TESTS AND TARGET tempmon-cli)
    target_link_libraries(bench_inventory_cpu PRIVATE tmui tempmon_windowdriver tempmon_simsupport)
    target_compile_definitions(bench_inventory_cpu PRIVATE TEMPMON_CLI_PATH="$<TARGET_FILE:tempmon-cli>")
    add_dependencies(bench_inventory_cpu tempmon-cli)
else()
    set_target_properties(bench_inventory_cpu PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
