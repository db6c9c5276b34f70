# Run by cpack: the library package's Depends line from what the built library links.
function(tempmon_library_depends library workdir)
    if(NOT CPACK_GENERATOR STREQUAL "DEB")
        return()
    endif()
    # dpkg-shlibdeps wants to run in a source tree with a debian/control file.
    file(MAKE_DIRECTORY ${workdir}/debian)
    file(TOUCH ${workdir}/debian/control)
    execute_process(COMMAND dpkg-shlibdeps -O ${library}
        WORKING_DIRECTORY ${workdir}
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result
        ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0 OR NOT output MATCHES "shlibs:Depends=(.+)")
        message(FATAL_ERROR "dpkg-shlibdeps on ${library} failed: ${errors}")
    endif()
    set(CPACK_DEBIAN_LIBS_PACKAGE_DEPENDS "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
