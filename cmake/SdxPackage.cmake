# The Debian package (cpack -G DEB from a build configured with SDX_SYSTEM_INSTALL=ON
# and CMAKE_INSTALL_PREFIX=/usr; scripts/build-deb.sh does both). Library
# dependencies come from dpkg-shlibdeps; the plug-ins and data the program loads at
# run time are named here, since no linker sees them.

set(CPACK_PACKAGE_NAME "sonduvex32")
set(CPACK_PACKAGE_VENDOR "Sonduvex32 developers")
set(CPACK_PACKAGE_CONTACT "Sonduvex32 developers <sonduvex32@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of Standard MIDI Files")
set(CPACK_PACKAGE_DESCRIPTION
  "Sonduvex32 reads every MIDI file of a folder tree into one record per file:\n"
  "format, tracks, tempo, time and key signature, copyright, play length and\n"
  "lyrics. Browse and edit the records, find by example, sort, play the files,\n"
  "find duplicates, and copy, move, rename or delete files with their records.\n"
  "The command-line companion sonduvex-cli scans, finds and exports from scripts.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/sonduvex32/sonduvex32")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver and the SVG icon engine are Qt plug-ins; the General MIDI soundfont
# is what playback loads.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6svg6, fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
