# The window benchmark drives the real main window with the test support against readersim, on a virtual
# display of its own; the start-up figure compares tempmon with a bare wxWidgets frame and with a toolkit-only
# frame of the main window's shape, and tempmon with a 1,000,000-record history against an empty one.
if(TEMPMON_GUI AND TEMPMON_TESTS)
    find_package(X11 REQUIRED)
    find_package(SQLite3 REQUIRED)
    target_link_libraries(bench_window PRIVATE tmui tempmon_windowdriver tempmon_simsupport X11::X11
                                               SQLite::SQLite3)
    add_executable(bare_wx_frame BareFrame.cpp)
    target_link_libraries(bare_wx_frame PRIVATE tempmon_wx)
    add_executable(skeleton_wx_frame SkeletonFrame.cpp)
    target_link_libraries(skeleton_wx_frame PRIVATE tempmon_wx)
    set_target_properties(bare_wx_frame skeleton_wx_frame PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                                     ${CMAKE_BINARY_DIR}/bench)
    add_dependencies(bench_window bare_wx_frame skeleton_wx_frame tempmon)
    target_compile_definitions(bench_window PRIVATE TEMPMON_PATH="$<TARGET_FILE:tempmon>"
                                                   BARE_FRAME_PATH="$<TARGET_FILE:bare_wx_frame>"
                                                   SKELETON_FRAME_PATH="$<TARGET_FILE:skeleton_wx_frame>")
else()
    set_target_properties(bench_window PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
