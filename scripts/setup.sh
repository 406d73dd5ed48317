#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine. Safe to run again: every
# step is skipped when its result is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config nasm libgtest-dev libunicorn-dev
  xvfb xdotool openbox sox valgrind
  # xprop reads the window manager's frame, xmessage is another window to type into
  x11-utils
  # a nested X server whose screen changes size as a monitor's does; xrandr changes it
  xserver-xephyr x11-xserver-utils
  # zlib: the tests read the screenshots' PNG files back with it
  zlib1g-dev
  # The demo release's spoken clips
  espeak-ng
  # The fuzz target: clang with libFuzzer's runtime, which clang-14 only recommends
  clang-14 libclang-rt-14-dev
  # The Windows build and the test of it
  mingw-w64 wine64
  # SDL3's own build dependencies: X11 windows, audio, the folder dialog
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libxtst-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node runs the encoder of the demo release's patch; a node from elsewhere does as well.
command -v node >/dev/null || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  sudo_if_needed apt-get update -q
  DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# SDL3 is not packaged for Debian 12: build it once from Debian's own source package of the next
# release into a prefix that every later build reuses. A system SDL3 (newer distributions) wins.
source "$(dirname "$0")/sdl3.sh"
if ! pkg-config --exists sdl3 2>/dev/null && [ ! -f "$sdl_prefix/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  build_sdl3 "$sdl_prefix"
fi
