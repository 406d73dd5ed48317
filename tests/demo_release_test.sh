#!/usr/bin/env bash
# The demo release as a player meets it, headless: the copy installed with its English patch from
# the patches folder beside the program, a round played with the mouse, the progress saved, read
# back by the next start and kept by a reinstall; and every file of the release the same bytes as
# on every other build.
# Usage: demo_release_test.sh QUORVEX RELEASE_DIR SUMS_FILE
set -euo pipefail
quorvex=$1 release=$2 sums=$3

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- the same bytes as every build"
(cd "$release" && sha256sum --quiet -c "$sums") ||
  fail "the release differs from demo/release/SHA256SUMS (made again on purpose? update the list)"

echo "--- the copy installs with the patch beside the program"
mkdir -p "$work/runtime/patches" "$work/home"
cp "$quorvex" "$work/runtime/quorvex"
cp "$release/patches/"*.bps "$work/runtime/patches/"
cp -r "$release/original" "$work/Quorvex II demo"
export QUORVEX_HOME=$work/home SDL_AUDIO_DRIVER=dummy
game=$work/home/game
"$work/runtime/quorvex" --install "$work/Quorvex II demo" | grep -qx "installed into $game/" ||
  fail "the install did not say where it went"
for name in QRXSYS.EXE A.CHA; do
  cmp -s "$game/$name" "$release/english/$name" || fail "$name is not the English one"
done
cmp -s "$game/FM01.FMU" "$release/original/FM01.FMU" || fail "FM01.FMU changed"

# Clicks: the title, the briefing, Play; the round plays itself out (no catch without a paddle
# that moves), a click after it, then Save progress and Quit.
play() {
  "$work/runtime/quorvex" --data-dir "$game" --headless-test 3000 --trace-overlays "$@" 2>&1 |
    grep -v '^\[OVERLAY\]\|^\[FILEID\]' >"$work/log" || true
}
# How much of the title is lit at frame 100.
title_lit() { sed -n 's/^\[Headless\] frame=100 .* non_black=\([0-9]*\).*/\1/p' "$work/log"; }
# A record's 16-bit word at the byte offset, from a file.
word_at() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }

echo "--- a round, the progress saved, Quit"
play --test-click 320,200,150 --test-click 320,200,250 --test-click 320,166,300 \
     --test-click 320,200,1700 --test-click 320,196,1800 --test-click 320,260,1900
grep -q "Program terminated with code 0" "$work/log" || fail "the game did not quit from its menu"
for request in "INT B8h AH=0x05 AL=0x01" "INT 8Bh play VOC AX=0 " "INT B8h AH=0x05 AL=0x02" \
               "INT 8Bh play VOC AX=2 " "INT 8Bh play VOC AX=3 "; do
  grep -q "$request" "$work/log" || fail "no $request"
done
[ "$(head -c 4 "$game/SAVE1.QRX")" = QRXP ] || fail "no SAVE1.QRX"
[ "$(word_at "$game/SAVE1.QRX" 8)" = 1 ] || fail "SAVE1.QRX does not count the round"
[ "$(word_at "$game/DATA.ATR" 4)" = 1 ] || fail "DATA.ATR does not count the visit"
first_title=$(title_lit)

echo "--- the next start reads the progress back; a reinstall keeps it"
cp "$game/SAVE1.QRX" "$work/saved"
"$work/runtime/quorvex" --install "$work/Quorvex II demo" >/dev/null
cmp -s "$game/SAVE1.QRX" "$work/saved" || fail "the reinstall lost SAVE1.QRX"
play --test-click 320,200,150 --test-click 320,200,250 --test-click 320,260,300
grep -q "Program terminated with code 0" "$work/log" || fail "the second start did not quit"
[ "$(word_at "$game/DATA.ATR" 4)" = 2 ] || fail "the second start did not find DATA.ATR"
[ "$(title_lit)" -gt "$first_title" ] || fail "the second start's title does not welcome the player back"
cmp -s "$game/SAVE1.QRX" "$work/saved" || fail "quitting changed SAVE1.QRX"
echo "all passed"
