# tempmon_header_only(<target> <folder under /usr/include>): an INTERFACE target for a header-only library of
# the Debian package on this machine, for the Windows build. Its folder is copied into the build, so that
# the cross compiler sees these headers and none of the host's other ones.
function(tempmon_header_only target folder)
    if(TARGET ${target})
        return()
    endif()
    set(staged ${CMAKE_BINARY_DIR}/deps/include)
    file(COPY /usr/include/${folder} DESTINATION ${staged})
    string(REPLACE "::" "_" plain ${target})
    add_library(${plain} INTERFACE)
    target_include_directories(${plain} SYSTEM INTERFACE ${staged})
    add_library(${target} ALIAS ${plain})
endfunction()
