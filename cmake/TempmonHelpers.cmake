# Small helpers shared by the subsystem folders.

# tempmon_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [GUI])
# Builds one GoogleTest program and registers its cases with CTest. GUI tests are skipped when the
# window program is not built; they run under the virtual display that `make check` provides.
function(tempmon_add_gtest name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_GUI AND NOT TEMPMON_GUI)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    set(props TIMEOUT 120)
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()

# tempmon_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# Builds fuzzers/fuzz_<name> with libFuzzer; `make check` runs each for a bounded time.
function(tempmon_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT TEMPMON_FUZZ)
        return()
    endif()
    add_executable(fuzz_${name} ${F_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    add_dependencies(fuzzers fuzz_${name})
endfunction()
