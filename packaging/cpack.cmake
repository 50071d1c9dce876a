# The Debian package of what `cmake --install` installs (`make package`, or cpack in the build
# folder). Included from the top of the build, where CPack expects to be.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanbrel)
set(CPACK_PACKAGE_VENDOR "Morvanth Software")
set(CPACK_PACKAGE_CONTACT "Zanbrel developers <zanbrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "action-puzzle game for a VGA PC, on a virtual PC of its own")
set(CPACK_PACKAGE_DESCRIPTION "Zanbrel: steer a marker that never stops across a board and clear\n\
every marked cell while four sentries patrol the edges and fire across the board. Bonus\n\
cells, five lives, a high-score table. The DOS game and its speed utility run on a virtual\n\
PC in a window with sound, with the keyboard or a gamepad.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages (SDL, libpng, ...) found by dpkg-shlibdeps; bash runs the launcher.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bash")
# Installing builds nothing: `make install` and `make package` build the programs first, and
# the tests do not belong in a package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
