# Debian package of everything `cmake --install` puts in place: tempmon, libdravlink with its header and
# pkg-config file, readersim, the desktop entry and the icon. Build it in the build directory with
#   cpack -G DEB
# The package installs under /usr whatever prefix the build was configured with.

set(CPACK_PACKAGE_NAME tempmon)
set(CPACK_PACKAGE_VENDOR "tempmon developers")
set(CPACK_PACKAGE_CONTACT "tempmon developers <tempmon@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "KTR4820 sensor tag evaluation program and reader link library")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "tempmon finds an RFID reader on a serial port or the network, inventories\n"
    "a KTR4820 batteryless temperature sensor tag, configures and runs its\n"
    "measurement and shows the monitor results report. libdravlink is the reader\n"
    "link library it talks through, with its C header and pkg-config file.\n"
    "readersim plays a reader with a tag on a pseudo-terminal, for trying the\n"
    "program without hardware.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The binaries are built with debug information; the package carries them stripped.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Runtime dependencies come from the linked libraries (dpkg-shlibdeps, package dpkg-dev); the shlibs
# file of the library this package ships and the ldconfig runs after install and removal come from CPack.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
