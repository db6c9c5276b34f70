# The soak drives the real main window with the test support against readersim, on a display of its own.
if(TEMPMON_GUI AND TEMPMON_TESTS)
    target_link_libraries(bench_soak PRIVATE tmui tempmon_windowdriver tempmon_simsupport)
else()
    set_target_properties(bench_soak PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
