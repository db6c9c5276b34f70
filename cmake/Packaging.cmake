# Debian packages, split the way Debian ships a library with its tools:
#   libdravlink3     the shared library (install component "libs")
#   libdravlink-dev  headers, the development link and the pkg-config file ("dev")
#   tempmon          tempmon, tempmon-cli, readersim, desktop entry, icon, manual pages ("programs")
# Build them in the build directory with
#   cpack -G DEB
# The packages install under /usr whatever prefix the build was configured with.

set(TEMPMON_PACKAGE_LIBS libdravlink${PROJECT_VERSION_MAJOR})
set(TEMPMON_PACKAGE_DEV libdravlink-dev)
set(TEMPMON_PACKAGE_PROGRAMS tempmon)
add_subdirectory(${PROJECT_SOURCE_DIR}/packaging ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME tempmon)
set(CPACK_PACKAGE_VENDOR "tempmon developers")
set(CPACK_PACKAGE_CONTACT "tempmon developers <tempmon@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The binaries are built with debug information; the packages carry them stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL libs dev programs)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tempmon)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(library_dependency "${TEMPMON_PACKAGE_LIBS} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_LIBS_PACKAGE_NAME ${TEMPMON_PACKAGE_LIBS})
set(CPACK_DEBIAN_LIBS_PACKAGE_SECTION libs)
# CPack would add postinst/postrm scripts calling ldconfig whenever it looks at the library's ELF
# files; the library package gets its shlibs file and an ldconfig trigger instead, and its dependencies
# from the CPack project file below.
set(CPACK_DEBIAN_LIBS_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_LIBS_PACKAGE_CONTROL_EXTRA
    ${PROJECT_BINARY_DIR}/packaging/control/shlibs ${PROJECT_BINARY_DIR}/packaging/control/triggers)
string(CONCAT CPACK_DEBIAN_LIBS_DESCRIPTION
    "reader link library for TORVEXA RFID readers\n"
    "libdravlink owns every link to a reader: serial and TCP transports, STX/ETX\n"
    "frames with XOR checksum, status codes and texts, network device search and\n"
    "configuration, exported as plain C functions for any host program.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${TEMPMON_PACKAGE_DEV})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ${library_dependency})
string(CONCAT CPACK_DEBIAN_DEV_DESCRIPTION
    "reader link library for TORVEXA RFID readers - development files\n"
    "The C header, the development link and the pkg-config file of libdravlink,\n"
    "for building programs that talk to a reader through it.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${TEMPMON_PACKAGE_PROGRAMS})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
# The other dependencies come from the linked libraries (dpkg-shlibdeps, package dpkg-dev); the link
# library is found in the build tree and named here.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/link)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS ${library_dependency})
string(CONCAT CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "KTR4820 sensor tag evaluation programs\n"
    "tempmon finds an RFID reader on a serial port or the network, inventories\n"
    "a KTR4820 batteryless temperature sensor tag, configures and runs its\n"
    "measurement and shows the monitor results report. tempmon-cli runs the\n"
    "same tag operations from the command line, for scripts and long runs.\n"
    "readersim plays a reader with a tag on a pseudo-terminal, for trying the\n"
    "programs without hardware.")

# Read when cpack runs: the library package's dependencies from the built library. Each package's first
# description line is its own summary: CPack would put the project's summary in front of it.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
    CONTENT "include(${PROJECT_SOURCE_DIR}/cmake/PackagingDepends.cmake)
tempmon_library_depends(\"$<TARGET_FILE:dravlink>\" \"${PROJECT_BINARY_DIR}/packaging/shlibdeps\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"\")
")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
