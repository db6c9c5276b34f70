# The readers benchmark runs tempmon-cli against readersim and publishes to Mosquitto with the test
# support's broker, simulator and network namespace.
if(TEMPMON_TESTS AND TARGET tempmon-cli AND TARGET tmpublish)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MOSQUITTO_BENCH REQUIRED IMPORTED_TARGET libmosquitto)
    find_package(nlohmann_json REQUIRED)
    target_link_libraries(bench_readers PRIVATE tempmon_brokersupport tempmon_simsupport
                                                nlohmann_json::nlohmann_json PkgConfig::MOSQUITTO_BENCH)
    target_compile_definitions(bench_readers PRIVATE TEMPMON_CLI_PATH="$<TARGET_FILE:tempmon-cli>")
    add_dependencies(bench_readers tempmon-cli readersim)
else()
    set_target_properties(bench_readers PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
