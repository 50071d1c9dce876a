# The Debian package of what `cmake --install` installs. `make package` builds it with
# packaging/build_package.sh, in a build folder of its own: Debian's hardening flags, the
# commands in usr/games, and the same bytes from any folder at any time (file times from
# SOURCE_DATE_EPOCH, which CPack takes for every member). Included from the top of the build,
# where CPack expects to be.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanbrel)
set(CPACK_PACKAGE_VENDOR "Morvanth Software")
set(CPACK_PACKAGE_CONTACT "Zanbrel developers <developers@zanbrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "action-puzzle game for a VGA PC, on a virtual PC of its own")
# Lines of at most 79 columns as Debian shows them (each after a space).
set(CPACK_PACKAGE_DESCRIPTION "Zanbrel: steer a marker that never stops across a board and clear\n\
every marked cell while four sentries patrol the edges and fire across the\n\
board. Bonus cells, five lives, a high-score table. The DOS game and its speed\n\
utility run on a virtual PC in a window with sound, with the keyboard or a\n\
gamepad.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages (SDL, libpng, ...) found by dpkg-shlibdeps; the launcher needs
# only bash, coreutils and diffutils, which every Debian system has (Essential), so it names
# no package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installing builds nothing: `make install` and `make package` build the programs first, and
# the tests do not belong in a package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# The libretro core's package, from the same build (cpack_core.cmake.in).
if(TARGET zanbrel_libretro)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/cpack_core.cmake.in ${CMAKE_BINARY_DIR}/CPackCoreConfig.cmake @ONLY)
endif()
