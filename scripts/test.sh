#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised build, the Windows build under wine64, the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# replaying their stored corpora (each input once: the same run every time).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The tests get a home folder of their own inside the build, so nothing they start (the window
# manager, the sound server's client, wine, SDL's per-user folder) reads or leaves anything in the
# user's; the SDL3 cache stays where it is.
source "$root/scripts/env.sh"
export QUORVEX_DEPS="$deps_dir" HOME="$root/build/test-home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
mkdir -p "$HOME"
bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2)
bash "$root/scripts/test-windows.sh"
bash "$root/scripts/build.sh" "$root/build-sanitize" -DQUORVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build-sanitize" && ctest --output-on-failure -j2)
bash "$root/scripts/fuzz.sh" replay
