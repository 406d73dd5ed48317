#!/usr/bin/env bash
# Plays the demo release the whole way a player goes: sets up and builds, then lays out in
# build/demo-play/ a runtime with the demo's English patch in its patches folder, a player's copy
# of the demo release, and a per-user folder of its own (a real install is never touched), and
# opens the launcher. Choose the copy's folder there; Play starts it. The per-user folder, with
# the installed game and its saves, stays for the next run. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build"
release="$root/build/demo/release"
play="$root/build/demo-play"
copy="$play/Quorvex II demo"

# The program finds its patches folder beside itself.
rm -rf "$play/runtime" "$copy"
mkdir -p "$play/runtime/patches" "$play/home"
cp "$root/build/quorvex" "$play/runtime/"
cp "$release/patches/"*.bps "$play/runtime/patches/"
cp -r "$release/original" "$copy"

if [ $# -eq 0 ]; then
  echo "[demo] In the launcher, choose the folder $copy, then Play."
  echo "[demo] Without a folder dialog: bash scripts/demo.sh --install \"$copy\", then bash scripts/demo.sh"
fi
QUORVEX_HOME="$play/home" exec "$play/runtime/quorvex" "$@"
