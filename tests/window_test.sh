#!/usr/bin/env bash
# The program in a real window under Xvfb: the demo's picture appears letterboxed inside a window
# of another shape, and closing the window ends the run with status 0.
# Usage: window_test.sh QUORVEX X11_WINDOW DEMO_FOLDER
set -euo pipefail
quorvex=$1 probe=$2 demo=$3

display=":$((100 + $$ % 400))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
log=$(mktemp)
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  echo "--- program output"; cat "$log"; rm -f "$log"
}
trap cleanup EXIT
# In a sanitizer build, leak checking stays with the headless runs: the system's D-Bus library,
# which SDL loads for a window, leaks at exit in ways no suppression file matches reliably.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

"$quorvex" --data-dir "$demo" --scale 1 >"$log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quorvex II$' | head -n 1)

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
status=0
wait "$app" || status=$?
app=
echo "exit status $status"
[ "$status" -eq 0 ]
