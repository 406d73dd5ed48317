#!/usr/bin/env bash
# Checks what scripts/package.sh makes, as players meet it. Needs root (mount namespaces, a
# chroot) and Debian's mirror; under a minute once the packages are built.
#   The portable folder, unpacked into a folder whose name has spaces and non-ASCII letters, run
#   with the build trees and the SDL3 cache covered by empty folders in a mount namespace of its
#   own (nothing is moved): ldd names no path of this machine's builds, --version prints the
#   version, --install installs the demo release with the patches put in the folder's own
#   patches/, and the installed game runs headless.
#   The Windows zip, unpacked the same way, under wine in a new prefix: the same checks.
#   The Debian package: lintian finds no error; installed with apt-get into a clean Debian 12 root
#   made by mmdebstrap, the same checks pass with the patches in its /usr/lib/games/quorvex/patches/;
#   removed with apt-get purge, no file of the package is left.
# Usage: scripts/check-packages.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/env.sh"
[ "$(id -u)" = 0 ] || { echo "[check-packages] needs root, for mount namespaces and a chroot" >&2; exit 1; }
command -v lintian >/dev/null && command -v mmdebstrap >/dev/null ||
  { apt-get update -q && apt-get install -y -q lintian mmdebstrap; } >/dev/null
bash "$root/scripts/package.sh"
bash "$root/scripts/build.sh" "$root/build" >/dev/null  # the demo release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-package/CMakeCache.txt")
name="quorvex-$version-linux-x86_64" deb="$root/build-package/quorvex_${version}_amd64.deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/build/demo/release/original" "$work/Quorvex II demo"
cp -r "$root/build/demo/release/patches" "$work/patches"
fail() { echo "[check-packages] FAIL: $*" >&2; exit 1; }

# What a player's program must do, run by sh in whatever root: PROGRAM HOME COPY.
checks='
  [ "$("$0" --version 2>&1)" = "quorvex '"$version"'" ] || { echo "--version"; exit 1; }
  "$0" --install "$2" | grep -qx "installed into $1/game/" || { echo "the install"; exit 1; }
  "$0" --data-dir "$1/game" --headless-test 300 2>&1 | grep -q "^\[Headless\] frame=299 " ||
    { echo "the headless run"; exit 1; }'
player_env=(env -i PATH=/usr/bin:/bin SDL_AUDIO_DRIVER=dummy)

echo "--- the portable folder"
place="$work/Spiele für alle ゲーム"
mkdir -p "$place"
tar -xzf "$root/build-package/$name.tar.gz" -C "$place"
folder="$place/$name"
cp "$work/patches/"*.bps "$folder/patches/"
links=$(ldd "$folder/quorvex")
echo "$links" | grep -F -e "$root" -e "$deps_dir" && fail "ldd names a path of this machine's builds"
echo "$links" | grep -qF "libSDL3.so.0 => $folder/libSDL3.so.0" || fail "SDL3 is not the one beside the program: $links"
# In a mount namespace of its own, with the source tree (the builds in it) and the SDL3 cache
# covered by empty folders.
problem=$(unshare --mount --propagation private "${player_env[@]}" HOME="$work/home" QUORVEX_HOME="$work/home" \
  sh -c 'mount -t tmpfs none "$0"; [ ! -d "$1" ] || mount -t tmpfs none "$1"; shift; exec sh -c "$@"' \
  "$root" "$deps_dir" "$checks" "$folder/quorvex" "$work/home" "$work/Quorvex II demo") ||
  fail "the portable folder: $problem"
echo "passed"

echo "--- the Windows zip under wine"
unpacked="$work/Spiele für alle ゲーム (Windows)"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$root/build-package/quorvex-$version-windows-x86_64.zip")
cp "$work/patches/"*.bps "$unpacked/Quorvex II/patches/"
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEPREFIX="$work/wine"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEDLLOVERRIDES='mscoree,mshtml=' "$wine" wineboot --init >/dev/null 2>&1
exe="$unpacked/Quorvex II/quorvex.exe"
[ "$("$wine" "$exe" --version 2>&1 | tr -d '\r')" = "quorvex $version" ] || fail "the Windows zip: --version"
QUORVEX_HOME="$work/wine-home" "$wine" "$exe" --install "$work/Quorvex II demo" >/dev/null 2>&1 &&
  [ -f "$work/wine-home/game/install.ok" ] || fail "the Windows zip: the install"
QUORVEX_HOME="$work/wine-home" SDL_AUDIO_DRIVER=dummy "$wine" "$exe" --data-dir "$work/wine-home/game" \
  --headless-test 300 2>&1 | grep -q "^\[Headless\] frame=299 " || fail "the Windows zip: the headless run"
"$wineserver" -k 2>/dev/null || true
echo "passed"

echo "--- the Debian package: lintian"
lintian --fail-on error "$deb" 2>&1 | grep -v "^running with root privileges" || [ "${PIPESTATUS[0]}" = 0 ] ||
  fail "lintian found errors"

echo "--- the Debian package in a clean Debian 12 root"
system="$work/debian"
mmdebstrap --variant=apt --quiet bookworm "$system" "deb http://deb.debian.org/debian bookworm main" ||
  fail "mmdebstrap could not make a Debian 12 root"
cp "$deb" "$system/tmp/"
cp -r "$work/Quorvex II demo" "$system/tmp/"
# Recommends are what SDL loads for a window or the sound; the checks run headless without them.
chroot "$system" apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  fail "apt-get install: $(cat "$work/apt.log")"
cp "$work/patches/"*.bps "$system/usr/lib/games/quorvex/patches/"
# The program finds its real path, and so its patches, through /proc, in the root as anywhere.
problem=$(unshare --mount --propagation private sh -c 'mount -t proc proc "$0/proc"; exec chroot "$0" "$@"' \
  "$system" "${player_env[@]}" HOME=/tmp/home QUORVEX_HOME=/tmp/home \
  sh -c "$checks" /usr/games/quorvex /tmp/home "/tmp/Quorvex II demo") || fail "the Debian package: $problem"
rm "$system/usr/lib/games/quorvex/patches/"*.bps
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$' >"$work/files"
chroot "$system" apt-get purge -y -q quorvex >"$work/apt.log" 2>&1 || fail "apt-get purge: $(cat "$work/apt.log")"
while read -r file; do
  [ ! -e "$system$file" ] && [ ! -L "$system$file" ] || fail "$file is left after the purge"
done <"$work/files"
[ ! -e "$system/usr/lib/games/quorvex" ] || fail "/usr/lib/games/quorvex is left after the purge"
echo "passed"
echo "[check-packages] all passed"
