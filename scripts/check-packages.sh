#!/usr/bin/env bash
# Checks what scripts/package.sh makes as a player meets it: the portable folder unpacked into a
# folder whose name has spaces and non-ASCII letters, run with the build tree and the SDL3 cache
# out of reach (covered by empty folders in a mount namespace of its own, so nothing is moved):
# ldd names no path of this machine's builds, --version prints the version, --install installs the
# demo release with the patches put in the folder's own patches/, and the installed game runs
# headless. Needs root (for the mount namespace).
# Usage: scripts/check-packages.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/env.sh"
[ "$(id -u)" = 0 ] || { echo "[check-packages] needs root, for a mount namespace" >&2; exit 1; }
bash "$root/scripts/package.sh"
bash "$root/scripts/build.sh" "$root/build" >/dev/null  # the demo release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-package/CMakeCache.txt")
name="quorvex-$version-linux-x86_64"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
place="$work/Spiele für alle ゲーム"
mkdir -p "$place" "$work/home"
tar -xzf "$root/build-package/$name.tar.gz" -C "$place"
folder="$place/$name"
cp "$root/build/demo/release/patches/"*.bps "$folder/patches/"
cp -r "$root/build/demo/release/original" "$work/Quorvex II demo"

fail() { echo "[check-packages] FAIL: $*" >&2; exit 1; }
echo "--- the portable folder: $folder"
links=$(ldd "$folder/quorvex")
echo "$links" | grep -F -e "$root" -e "$deps_dir" && fail "ldd names a path of this machine's builds"
echo "$links" | grep -qF "libSDL3.so.0 => $folder/libSDL3.so.0" || fail "SDL3 is not the one beside the program: $links"

# In a mount namespace of its own, with the source tree (builds included) and the SDL3 cache
# covered by empty folders.
unshare --mount --propagation private env -i PATH="$PATH" HOME="$work/home" QUORVEX_HOME="$work/home" \
  SDL_AUDIO_DRIVER=dummy folder="$folder" work="$work" root="$root" deps="$deps_dir" version="$version" \
  bash -euo pipefail -c '
    mount -t tmpfs none "$root"
    [ ! -d "$deps" ] || mount -t tmpfs none "$deps"
    fail() { echo "[check-packages] FAIL: $*" >&2; exit 1; }
    [ "$("$folder/quorvex" --version 2>&1)" = "quorvex $version" ] || fail "--version"
    "$folder/quorvex" --install "$work/Quorvex II demo" | grep -qx "installed into $work/home/game/" ||
      fail "the install from the folder'"'"'s own patches"
    "$folder/quorvex" --data-dir "$work/home/game" --headless-test 300 >"$work/run.log" 2>&1 || fail "the headless run"
    grep -q "^\[Headless\] frame=299 " "$work/run.log" || fail "the headless run did not reach frame 299"
  '
echo "[check-packages] the portable folder: passed"
