#!/usr/bin/env bash
# Sets up, builds and runs every test: the optimised build, the Windows build under wine64, the
# unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzz targets
# replaying their stored corpora (each input once: the same run every time).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2)
bash "$root/scripts/test-windows.sh"
bash "$root/scripts/build.sh" "$root/build-sanitize" -DQUORVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build-sanitize" && ctest --output-on-failure -j2)
bash "$root/scripts/fuzz.sh" replay
