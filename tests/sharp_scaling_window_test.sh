#!/usr/bin/env bash
# Square pixels at sizes that are no whole multiple of the picture (fullscreen on an 800x600
# screen, 1.25 times; a 700x438 window): every row of what the window shows is one line of the
# picture or one blend of two neighbours across its whole width, never line k left of a seam and
# line k+1 right of it. bands (tests/guest/bands.asm) draws each line in one colour.
# Usage: sharp_scaling_window_test.sh QUORVEX X11_WINDOW PNG_PROBE BANDS_EXE
set -euo pipefail
quorvex=$1 probe=$2 png=$3 bands=$4

source "$(dirname "$0")/x_session.sh"
x_session 800x600 openbox
game_session
cp "$bands" "$game/QRXSYS.EXE"
shots=$QUORVEX_HOME/screenshots

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
# The window's picture as a screenshot: its size, and the rows whose pixels are not all alike.
rows_with_a_seam() {
  xdotool key F12
  soon "screenshot $1" 1 grep -c "Screenshot saved to $shots/quorvex-000$1.png" "$log"
  echo "$("$png" "$shots/quorvex-000$1-window.png" size) $("$png" "$shots/quorvex-000$1-window.png" mixed_rows 2)"
}

echo "--- fullscreen on 800x600: the picture 800x500"
start_program "$quorvex" --data-dir "$game" --fullscreen
soon "fullscreen" "800 600" size
sleep 0.5
expect "rows with a seam" "$(rows_with_a_seam 1)" "800 500 0"
stop_program

echo "--- a 700x438 window"
start_program "$quorvex" --data-dir "$game" --scale 1
xdotool windowsize "$window" 700 438
soon "the window" "700 438" size
sleep 0.5
expect "rows with a seam" "$(rows_with_a_seam 2)" "700 438 0"
stop_program
echo "PASS"
