#!/usr/bin/env bash
# The machine below the shell (processor, adapter, sound engine, DOS and BIOS services, frame
# model, and the helpers at the top of src/) includes no SDL header: it builds and runs the same
# under any shell, a window, a headless run or a browser page.
# Usage: core_without_sdl_test.sh SOURCE_DIR
set -euo pipefail
src=$1/src
found=$(grep -rlE '#[[:space:]]*include[[:space:]]*[<"]SDL' "$src"/cpu "$src"/dos "$src"/video "$src"/audio \
  "$src"/machine "$src"/*.h "$src"/*.cpp | grep -v '/main\.cpp$' || true)
if [ -n "$found" ]; then
  echo "FAIL: SDL included below the shell:" >&2
  echo "$found" >&2
  exit 1
fi
echo "PASS"
