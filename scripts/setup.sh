#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any are missing.
set -euo pipefail
# The build; the tests; captures, screenshots and the font generator; the window host (and Xlib,
# which it and its benchmark's keys through the X server use); the
# video BIOS image the PC's fonts are taken from; a virtual display for the window host's test,
# and what that test looks at the window with (import, identify, xwininfo); the keys typed into the
# window for the recorded demo (xdotool, tools/solver/record_in_window.sh); a nested Wayland
# compositor for the window on native Wayland (weston); the checks of the
# desktop entry, the metadata, the man pages and the Debian package (lintian, the copyright
# file's reader in python3-debian; git lists the sources the package test copies); the page for
# a web browser (Emscripten, the JavaScript parser it needs, node for its tools and the page's
# test, Chromium to run that test in); the reader of the player's settings file; strace,
# whose fault injection the tests make failures with, and sox, which reads the WAV stream of
# PC_AUDIO=/dev/stdout in its test; the libretro core's header and RetroArch, which its test runs
# (with a session bus of its own: dbus).
packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev
  libpng-dev zlib1g-dev
  libsdl2-dev libx11-dev libxtst-dev
  vgabios
  xvfb x11-apps x11-utils imagemagick xdotool weston
  desktop-file-utils appstream dpkg-dev man-db groff-base lintian python3-debian git
  emscripten node-acorn nodejs chromium
  strace sox
  retroarch retroarch-dev dbus
)
# `make fuzz` (setup.sh fuzz) builds with clang and libFuzzer as well.
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-14-dev)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
