#!/usr/bin/env bash
# The window with the frame a window manager draws around it (openbox): it opens at the largest
# scale that fits the screen frame and all, and says so; it keeps the size the player gave it
# across a change of aspect, shrinking only while it would not fit; it is never smaller than the
# picture at scale 1.
# Usage: window_frame_test.sh QUORVEX X11_WINDOW GUEST_DIR
set -euo pipefail
quorvex=$1 probe=$2 guests=$3

source "$(dirname "$0")/x_session.sh"
x_session 1280x800 openbox
game_session
cp "$guests/frame_count.exe" "$game/QRXSYS.EXE"

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
echo "--- scale 2 on a 1280x800 screen: with its frame it does not fit, so scale 1, and a message"
start_program "$quorvex" --data-dir "$game" --scale 2
soon "the window" "640 400" size
expect "the window and its frame on the screen" "$(framed_inside 1280 800)" inside
grep -qx "\[Main\] A window at scale 2 would not fit the screen (1280x800); using scale 1" "$log" ||
  fail "no message that the scale was lowered"

echo "--- the player's size is kept across 4:3 and back; 4:3 shrinks it only to fit"
xdotool windowsize "$window" 1120 700
soon "the player's size" "1120 700" size
xdotool key F11
sleep 0.5
xdotool key Up Up Up Up Up Right
sleep 1
expect "4:3 on the screen" "$(framed_inside 1280 800)" inside
read -r w h <<<"$(size)"
# 4:3 to the pixel: the height is the width's three quarters, rounded down.
[ "$w" -lt 1120 ] && [ "$h" -eq $((w * 3 / 4)) ] || fail "4:3 gave a ${w}x$h window"
xdotool key Left
soon "square pixels at the player's size again" "1120 700" size
xdotool key Escape

echo "--- never smaller than the picture at scale 1"
xdotool windowsize "$window" 300 200
sleep 1
read -r w h <<<"$(size)"
[ "$w" -ge 640 ] && [ "$h" -ge 400 ] || fail "the window became ${w}x$h"
stop_program
echo "PASS"
