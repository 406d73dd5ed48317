#!/usr/bin/env bash
# Runs the README's test command as a new user would: on a clone of the committed main in a
# temporary folder, with an empty home folder and a bare environment. Only the SDL3 cache is kept
# (QUORVEX_DEPS, default ~/.cache/quorvex-deps; point it at an empty folder to time SDL3's builds
# too). Fails when the run fails or leaves anything in the home folder. Prints the time taken.
# Usage: scripts/check-fresh.sh [BRANCH]   (default main)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/env.sh"
branch="${1:-main}"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-fresh.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$deps_dir"
git clone -q --branch "$branch" "$root" "$work/clone"

start=$(date +%s)
status=0
(cd "$work/clone" && env -i PATH="$PATH" HOME="$work/home" TERM="${TERM:-dumb}" \
  QUORVEX_DEPS="$(cd "$deps_dir" && pwd)" bash scripts/test.sh) || status=$?
seconds=$(( $(date +%s) - start ))

left=$(cd "$work/home" && find . -mindepth 1 | sort)
if [ -n "$left" ]; then
  echo "[check-fresh] the run left this in the home folder:"
  echo "$left"
  [ "$status" -ne 0 ] || status=1
fi
echo "[check-fresh] $branch: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((seconds / 60)) min $((seconds % 60)) s"
exit "$status"
