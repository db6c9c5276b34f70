# The plot benchmark draws the window's history plot; it needs the window code.
if(TEMPMON_GUI)
    target_link_libraries(bench_plot PRIVATE tmui)
else()
    set_target_properties(bench_plot PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
