# Small helpers shared by the subsystem folders.

# Every test carries one tier label, so a contributor can run a tier alone (`ctest -L '^unit$'`):
#   unit         no child process, no pseudo-terminal, no window, no readersim: the tier `make quick` runs
#   integration  readersim, pseudo-terminals, network namespaces, child processes, scripts
#   system       windows under the virtual display, the package, the demo, the installed examples
# A GoogleTest program gets its tier from tempmon_add_gtest below; a test added with add_test() runs a
# script or a program and names its tier in its folder (integration, or system). `make quick` lists any
# test without a tier and stops.
# Support libraries that start processes or open pseudo-terminals: a test program linking one of them is
# integration without saying so.
set(TEMPMON_INTEGRATION_SUPPORT tempmon_simsupport tempmon_commandsupport dravlink_fakereader
    CACHE INTERNAL "Test support libraries that start processes or open pseudo-terminals")

# tempmon_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <seconds>]
#                   [TIER unit|integration|system] [COST <n>] [GUI])
# Builds one GoogleTest program and registers its cases with CTest. GUI tests are skipped when the
# window program is not built; they run under the virtual display that `make check` provides.
# The tier comes from the arguments unless TIER names it: GUI gives system; linking a support library of
# TEMPMON_INTEGRATION_SUPPORT or the label net gives integration; anything else is unit.
# COST starts the program's cases first in a parallel run that has no times from an earlier one (a clean
# clone): a case that takes most of a minute must not start last.
function(tempmon_add_gtest name)
    cmake_parse_arguments(T "GUI" "TIMEOUT;TIER;COST" "SOURCES;LIBS;LABELS" ${ARGN})
    if(T_GUI AND NOT TEMPMON_GUI)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    # A test program's own code only drives and checks; the code under test, in the libraries it links,
    # keeps the build type's optimisation. Unoptimised, the test programs build in about half the time.
    target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
    if(T_GUI AND TARGET tempmon_test_pch_wx)
        target_precompile_headers(${name} REUSE_FROM tempmon_test_pch_wx)
    elseif(NOT T_GUI AND TARGET tempmon_test_pch)
        target_precompile_headers(${name} REUSE_FROM tempmon_test_pch)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(NOT T_TIER)
        set(T_TIER unit)
        foreach(lib ${T_LIBS})
            if(lib IN_LIST TEMPMON_INTEGRATION_SUPPORT)
                set(T_TIER integration)
            endif()
        endforeach()
        if("net" IN_LIST T_LABELS)
            set(T_TIER integration)
        endif()
        if(T_GUI)
            set(T_TIER system)
        endif()
    endif()
    tempmon_check_tier(${name} ${T_TIER})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT ${T_TIMEOUT})
    # gtest_discover_tests flattens a list in PROPERTIES (two labels would become a property name), so
    # the labels go on the discovered cases from a file CTest reads after the discovered list.
    set(labels ${T_TIER} ${T_LABELS})
    set(cost "")
    if(T_COST)
        set(cost " COST ${T_COST}")
    endif()
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_file}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${labels}]==]${cost})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# tempmon_add_test_pch(<name> [LIBS <targets...>])
# The GoogleTest headers (and the standard ones every test uses), compiled once for the test programs that
# reuse <name> instead of once in each of their sources; <name> is a do-nothing program built with the same
# flags as those programs. The compiler ignores a precompiled header made with other macros or flags, so a
# mismatch costs time, never correctness.
function(tempmon_add_test_pch name)
    cmake_parse_arguments(P "" "" "LIBS" ${ARGN})
    add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/support/PchHolder.cpp)
    target_link_libraries(${name} PRIVATE ${P_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
    target_precompile_headers(${name} PRIVATE
        <gmock/gmock.h> <gtest/gtest.h> <algorithm> <chrono> <filesystem> <functional> <map> <memory>
        <string> <thread> <vector>)
endfunction()

function(tempmon_check_tier what tier)
    if(NOT tier MATCHES "^(unit|integration|system)$")
        message(FATAL_ERROR "${what}: tier '${tier}' is none of unit, integration, system")
    endif()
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
