#!/usr/bin/env bash
# Cross-builds the program and its unit tests for Windows x86-64 with Debian's mingw-w64 tool
# chain, SDL3 included (built once from the same Debian source package as the Linux one), and
# makes the folder a player unzips and runs: "Quorvex II/" with quorvex.exe, SDL3.dll and
# patches/, and "Quorvex II.zip" of it, both in the build folder.
# Usage: scripts/build-windows.sh <build-dir> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh  # mingw-w64 and wine64 among the rest
source scripts/sdl3.sh
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
# Debian's source package leaves out the compiled Direct3D shaders, so SDL renders with OpenGL
# or in software on Windows.
if [ ! -f "$sdl_windows_prefix/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  build_sdl3 "$sdl_windows_prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_GPU=OFF
fi

build_dir="$1"
shift
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DSDL3_DIR="$sdl_windows_prefix/lib/cmake/SDL3" "$@" > /dev/null
cmake --build "$build_dir"
player_folder="$build_dir/Quorvex II"
rm -rf "$player_folder"
cmake --install "$build_dir" --prefix "$player_folder" > /dev/null
(cd "$build_dir" && cmake -E tar cf "Quorvex II.zip" --format=zip "Quorvex II")
echo "[windows] $player_folder and $build_dir/Quorvex II.zip"
