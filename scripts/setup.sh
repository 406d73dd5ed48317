#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine. Safe to run again: every
# step is skipped when its result is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config nasm libgtest-dev libunicorn-dev
  xvfb xdotool openbox sox valgrind
  # The fuzz target: clang with libFuzzer's runtime, which clang-14 only recommends
  clang-14 libclang-rt-14-dev
  # SDL3's own build dependencies: X11 windows, audio, the folder dialog
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libxtst-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  sudo_if_needed apt-get update -q
  DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# SDL3 is not packaged for Debian 12: build it once from Debian's own source package of the next
# release into a prefix that every later build reuses. A system SDL3 (newer distributions) wins.
source "$(dirname "$0")/env.sh"
if pkg-config --exists sdl3 2>/dev/null || [ -f "$sdl_prefix/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  exit 0
fi

echo "[setup] building SDL3 from Debian's source package into $sdl_prefix"
apt_dir="$deps_dir/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial" "$deps_dir/src"
# The same mirror as the machine's own Debian sources, in a private apt configuration that leaves
# the system's untouched.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null \
  | grep -E '^(URIs:|deb )' | grep -v security | grep -oE 'https?://[^ ]+' | head -n 1 || true)
mirror="${mirror:-http://deb.debian.org/debian}"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$apt_dir/sources.list"
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::Archives=$apt_dir/archives"
  -o "Dir::Cache=$apt_dir"
)
apt-get "${apt_opts[@]}" update -q
src_dir="$deps_dir/src"
rm -rf "$src_dir" && mkdir -p "$src_dir"
(cd "$src_dir" && apt-get "${apt_opts[@]}" source --download-only libsdl3)
tarball=$(ls "$src_dir"/libsdl3_*.orig.tar.* | head -n 1)
tar -xf "$tarball" -C "$src_dir"
sdl_src=$(find "$src_dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
cmake -S "$sdl_src" -B "$src_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_TEST_LIBRARY=OFF \
  -DSDL_INSTALL_TESTS=OFF
cmake --build "$src_dir/build"
cmake --install "$src_dir/build"
rm -rf "$src_dir"
echo "[setup] SDL3 installed into $sdl_prefix"
