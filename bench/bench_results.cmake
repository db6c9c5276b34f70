# The results benchmark runs the readout of tmtag against readersim through the test support, and
# tempmon-cli's readouts against it on a pseudo-terminal and (in a network namespace) over TCP.
if(TEMPMON_TESTS AND TARGET tempmon-cli)
    target_sources(bench_results PRIVATE ${PROJECT_SOURCE_DIR}/tests/net/NetNamespace.cpp)
    target_include_directories(bench_results PRIVATE ${PROJECT_SOURCE_DIR}/tests/net)
    target_link_libraries(bench_results PRIVATE tmtag tempmon_simsupport)
    target_compile_definitions(bench_results PRIVATE TEMPMON_CLI_PATH="$<TARGET_FILE:tempmon-cli>")
    add_dependencies(bench_results tempmon-cli readersim)
else()
    set_target_properties(bench_results PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
