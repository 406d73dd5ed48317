#!/usr/bin/env bash
# Sets up the machine, then configures and builds one build folder.
# Usage: scripts/build.sh <build-dir> [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/env.sh
build_dir="$1"
shift
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_PREFIX_PATH="$sdl_prefix" "$@" > /dev/null
cmake --build "$build_dir"
