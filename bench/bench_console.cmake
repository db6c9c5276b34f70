# The console benchmark drives the real console window, and a bare text control beside it, on a virtual
# display of its own.
if(TEMPMON_GUI)
    target_link_libraries(bench_console PRIVATE tmui)
else()
    set_target_properties(bench_console PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
