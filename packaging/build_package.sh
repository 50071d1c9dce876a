#!/bin/sh
# Builds the Debian packages from the sources in SOURCE, in the build folder BUILD, into OUT
# (default: BUILD): the game's (the programs and their data) and the libretro core's
# (libretro-zanbrel), from one build with Debian's hardening flags
# (dpkg-buildflags: stack protector, fortify, relro, now), the commands in usr/games, and paths
# and times kept out, so two builds of one commit give the same bytes wherever and whenever
# they run:
# - SOURCE_DATE_EPOCH is the time of the last commit (else the changelog's newest entry, for
#   sources that are no clone), and CPack gives every member that time;
# - the source and build folders are mapped out of the programs and their debug data
#   (-ffile-prefix-map), which the package strips anyway;
# - the environment's own compiler and linker flags and umask do not count (CPack gives the
#   package's members the modes the umask leaves).
# Usage: build_package.sh SOURCE BUILD [OUT]   (JOBS: parallel compiles, default 8)
set -eu
umask 022
[ $# -ge 2 ] || { echo "usage: $0 SOURCE BUILD [OUT]" >&2; exit 2; }
source=$(realpath -- "$1")
mkdir -p -- "$2"
build=$(realpath -- "$2")
out=$(realpath -m -- "${3:-$build}")
jobs=${JOBS:-8}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$source/changelog" -S Timestamp)
fi
export SOURCE_DATE_EPOCH

# dpkg-buildflags maps the folder it runs in; the build folder is mapped beside it.
flags() {
  (cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}
map="-ffile-prefix-map=$build=."
cppflags=$(flags CPPFLAGS)
ldflags=$(flags LDFLAGS)
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_GENERATOR CMAKE_PREFIX_PATH DESTDIR

# A build type of no flags of its own: the flags are all Debian's, given on every configure (a
# build folder made before keeps none of its own). The commands go to games/.
cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debian -DZANBREL_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags $map" -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags $map" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
# The libretro core's package comes from the same build, beside the game's; without Debian's
# libretro header (retroarch-dev) the build has no core.
[ -f "$build/CPackCoreConfig.cmake" ] ||
  { echo "$0: no libretro core to package: libretro.h not found (install retroarch-dev)" >&2; exit 1; }
cmake --build "$build" --target installed installed_core -j"$jobs" >"$build/build.log" 2>&1 ||
  { cat "$build/build.log" >&2; exit 1; }
for config in CPackConfig.cmake CPackCoreConfig.cmake; do
  (cd "$build" && cpack --config "$config" -B "$out") >"$build/cpack.log" 2>&1 ||
    { cat "$build/cpack.log" >&2; exit 1; }
done
rm -rf -- "$out/_CPack_Packages"
ls -- "$out"/zanbrel_*.deb "$out"/libretro-zanbrel_*.deb
