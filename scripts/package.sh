#!/usr/bin/env bash
# Makes what a player downloads, from the source folder: the portable Linux folder
# "quorvex-VERSION-linux-x86_64/" (the program, SDL3 beside it, patches/, README.txt, licenses/)
# and its .tar.gz, in build-package/.
# Usage: scripts/package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF -DQUORVEX_PORTABLE=ON
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="quorvex-$version-linux-x86_64"
rm -rf "${build:?}/$name" "$build/$name.tar.gz"
cmake --install "$build" --prefix "$build/$name" >/dev/null
# The same bytes for the same files: owners, times and order fixed.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -C "$build" -czf "$build/$name.tar.gz" "$name"
echo "[package] $build/$name.tar.gz"
