#!/usr/bin/env bash
# The program in a real window under Xvfb: the demo's picture appears letterboxed inside a window
# of another shape, and closing the window ends the run with status 0.
# Usage: window_test.sh QUORVEX X11_WINDOW DEMO_FOLDER
set -euo pipefail
quorvex=$1 probe=$2 demo=$3

source "$(dirname "$0")/x_session.sh"
x_session 1280x800

start_program "$quorvex" --data-dir "$demo" --scale 1

# 1000x400: the 640x400 picture keeps its shape, centred between two 180-pixel black bars.
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1000 400
sleep 1.5
report=$("$probe" picture "$window")
echo "$report"
grep -qx 'window 1000 400' <<<"$report"
grep -Eq '^picture 180 0 640 (39[0-9]|400)$' <<<"$report"
colours=$(sed -n 's/^colours //p' <<<"$report")
[ "$colours" -ge 10 ]

"$probe" close "$window"
expect_exit "closing the window" 0
