# The results benchmark runs the readout of tmtag against readersim through the test support.
if(TEMPMON_TESTS)
    target_link_libraries(bench_results PRIVATE tmtag tempmon_simsupport)
else()
    set_target_properties(bench_results PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
