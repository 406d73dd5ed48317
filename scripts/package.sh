#!/usr/bin/env bash
# Makes what a player downloads, from the source folder, in build-package/:
#   quorvex-VERSION-linux-x86_64/ and its .tar.gz: the portable folder (the program, SDL3 beside
#     it, patches/, README.txt, licenses/), which runs wherever it is unpacked;
#   quorvex_VERSION_amd64.deb: the Debian package (made in build-debian/);
#   quorvex-VERSION-windows-x86_64.zip: the Windows zip (made in build-windows/ as "Quorvex II.zip").
# Usage: scripts/package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-package"
bash "$root/scripts/build.sh" "$out" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF -DQUORVEX_LAYOUT=portable
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
name="quorvex-$version-linux-x86_64"
rm -rf "${out:?}/$name" "$out/$name.tar.gz"
cmake --install "$out" --prefix "$out/$name" >/dev/null
# The same bytes for the same files: owners, times and order fixed.
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -C "$out" -czf "$out/$name.tar.gz" "$name"
echo "[package] $out/$name.tar.gz"

debian="$root/build-debian"
bash "$root/scripts/build.sh" "$debian" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_TESTS=OFF -DQUORVEX_LAYOUT=debian
(cd "$debian" && cpack -G DEB >/dev/null)
cp "$debian/quorvex_${version}_amd64.deb" "$out/"
echo "[package] $out/quorvex_${version}_amd64.deb"

bash "$root/scripts/build-windows.sh" "$root/build-windows" >/dev/null
cp "$root/build-windows/Quorvex II.zip" "$out/quorvex-$version-windows-x86_64.zip"
echo "[package] $out/quorvex-$version-windows-x86_64.zip"
