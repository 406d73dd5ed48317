#!/usr/bin/env bash
# On a screen smaller than the window asked for, the window opens at the largest scale that fits
# and says so, and leaving fullscreen never gives a window larger than the screen.
# Usage: small_screen_window_test.sh QUORVEX X11_WINDOW GUEST_DIR
set -euo pipefail
quorvex=$1 probe=$2 guests=$3

source "$(dirname "$0")/x_session.sh"
x_session 800x600 openbox
game_session
cp "$guests/frame_count.exe" "$game/QRXSYS.EXE"

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
# "inside" when the window lies within the 800x600 screen, else where it lies.
inside_screen() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$window")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 800 ] && [ $((y + h)) -le 600 ] && echo inside ||
    echo "at $x,$y ${w}x$h"
}

for case in "4 square 640 400" "2 4:3 640 480"; do
  read -r scale aspect w h <<<"$case"
  echo "--- scale $scale, $aspect, on an 800x600 screen"
  start_program "$quorvex" --data-dir "$game" --scale "$scale" --aspect "$aspect"
  soon "the window" "$w $h" size
  expect "inside the screen" "$(inside_screen)" inside
  grep -qx "\[Main\] A window at scale $scale would not fit the screen (800x600); using scale 1" "$log" ||
    fail "no message that the scale was lowered"
  stop_program
done

echo "--- fullscreen at scale 4, then a window inside the screen"
start_program "$quorvex" --data-dir "$game" --scale 4 --aspect square --fullscreen
soon "fullscreen" "800 600" size
xdotool key alt+Return
soon "a window again" "640 400" size
sleep 0.5
expect "inside the screen" "$(inside_screen)" inside
stop_program
