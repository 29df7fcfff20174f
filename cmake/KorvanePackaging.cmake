# Debian packages through CPack (`cpack -G DEB` in a build folder; tools/check_packages.sh
# builds and checks them):
#   korvane          the library, the korvane tool, mapedit with its menu entry and icon
#   libkorvane-dev   the headers, the link name and the CMake package (find_package(Korvane))
# A build for packages uses CMAKE_INSTALL_PREFIX=/usr; the programs find the library through
# their RUNPATH ($ORIGIN/../<libdir>, apps/CMakeLists.txt).
if(KORVANE_BUILD_APPS)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/mapedit.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT korvane)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/mapedit.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps COMPONENT korvane)
endif()

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "Korvane developers <korvane@localhost>")
# Each package's description below starts with its summary line, so no common summary is set.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL korvane dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)

set(CPACK_DEBIAN_KORVANE_PACKAGE_NAME korvane)
set(CPACK_DEBIAN_KORVANE_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_KORVANE_DESCRIPTION
    "City-map components: map control, editor and command-line tool\nThe shared library libkorvane, the map editor mapedit and the headless tool korvane\n(info, convert, render, find, sample, iconlib).")
# The Qt libraries and the fonts the maps are drawn with; dpkg-shlibdeps adds what the
# binaries link when it is there.
set(CPACK_DEBIAN_KORVANE_PACKAGE_DEPENDS "fonts-liberation2")
find_program(KORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVANE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_KORVANE_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_KORVANE_PACKAGE_DEPENDS
         ", libqt6core6, libqt6gui6, libqt6widgets6, libqt6printsupport6, libqt6svg6")
endif()

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkorvane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "City-map components: development files\nHeaders and the CMake package of libkorvane: find_package(Korvane), then link\nKorvane::korvane and include <korvane/korvane.h>.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "korvane (= ${PROJECT_VERSION}), qt6-base-dev, libqt6svg6-dev | qt6-svg-dev")

include(CPack)
