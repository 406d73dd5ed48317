#!/usr/bin/env bash
# On a scaled desktop (SDL's X11 scaling factor stands in for a 125% or 200% desktop setting) the
# window is as large as it looks at 100%, the picture is drawn sharp in the window's own pixels,
# and the largest scale that fits counts in the desktop's units.
# Usage: high_density_window_test.sh QUORVEX X11_WINDOW PNG_PROBE GUEST_DIR DEMO
set -euo pipefail
quorvex=$1 probe=$2 png=$3 guests=$4 demo=$5

source "$(dirname "$0")/x_session.sh"
x_session 1600x1000 openbox
game_session
shots=$QUORVEX_HOME/screenshots

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }

echo "--- 125%: a 640x400 picture at scale 1 in an 800x500 window"
export SDL_VIDEO_X11_SCALING_FACTOR=1.25
cp "$guests/frame_count.exe" "$game/QRXSYS.EXE"
start_program "$quorvex" --data-dir "$game" --scale 1
soon "a window at 125%" "800 500" size
stop_program

echo "--- 200%: each of the picture's pixels 2 by 2"
export SDL_VIDEO_X11_SCALING_FACTOR=2
cp "$demo" "$game/QRXSYS.EXE"
start_program "$quorvex" --data-dir "$game" --scale 1
soon "a window at 200%" "1280 800" size
xdotool key F12
soon "a screenshot" 1 grep -c "Screenshot saved to $shots/quorvex-0001.png" "$log"
expect "each pixel 2 by 2" "$("$png" "$shots/quorvex-0001.png" same "$shots/quorvex-0001-window.png" 2)" same
stop_program

echo "--- 200%: scale 2 would be 2560x1600, so scale 1"
start_program "$quorvex" --data-dir "$game" --scale 2
soon "the window" "1280 800" size
grep -qx "\[Main\] A window at scale 2 would not fit the screen (1600x1000); using scale 1" "$log" ||
  fail "no message that the scale was lowered"
stop_program
