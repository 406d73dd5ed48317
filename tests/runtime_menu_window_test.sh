#!/usr/bin/env bash
# The runtime menu, the slots, screenshots and fast-forward in a real window under Xvfb, driven
# with xdotool as a player would. frame_count (tests/guest/frame_count.asm) whitens one more byte
# of the top lines every frame, so the white pixels on screen tell how far the game has run;
# input_log logs the keys the game receives.
# Usage: runtime_menu_window_test.sh QUORVEX X11_WINDOW PNG_PROBE GUEST_DIR
set -euo pipefail
quorvex=$1 probe=$2 png=$3 guests=$4

source "$(dirname "$0")/x_session.sh"
x_session 1600x1000 openbox
game_session
shots=$QUORVEX_HOME/screenshots
states=$QUORVEX_HOME/states

pixel() { "$probe" pixel "$window" "$1" "$2"; }
white() { "$probe" count "$window" 0 0 640 400 ffffff; }  # at scale 1
window_size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
said() { grep -c "$1" "$log" || true; }
keys() { sed -n 's/^\[DOS stdout\] K //p' "$log" | tr '\n' ' '; }
# Waits up to five seconds for the game's white to pass the given count.
white_passes() {
  for _ in $(seq 50); do [ "$(white)" -gt "$1" ] && return 0; sleep 0.1; done
  fail "the game did not go on past $1 white pixels"
}

start() {
  cp "$guests/$1.exe" "$game/QRXSYS.EXE"
  scale=${2:-1}
  start_program "$quorvex" --data-dir "$game" --scale "$scale"
}
open_menu() {
  xdotool key F11
  soon "the menu shows" 5a0f0c pixel $((45 * scale)) $((30 * scale))
}

echo "--- the menu pauses the game; screenshots of the game from it; a save to the quick slot"
start frame_count
white_passes 400
open_menu
xdotool key F12
soon "a screenshot" 1 said "^\[Main\] Screenshot saved to $shots/quorvex-0001.png$"
sleep 0.5
xdotool key F12
soon "a second screenshot" 1 said "^\[Main\] Screenshot saved to $shots/quorvex-0002.png$"
expect "the frame's size" "$("$png" "$shots/quorvex-0001.png" size)" "640 400"
expect "the window's size" "$("$png" "$shots/quorvex-0001-window.png" size)" "640 400"
expect "the window at scale 1 shows the frame" "$("$png" "$shots/quorvex-0001.png" same "$shots/quorvex-0001-window.png")" same
expect "the game stood still between the shots" "$("$png" "$shots/quorvex-0001.png" same "$shots/quorvex-0002.png")" same
paused=$("$png" "$shots/quorvex-0001.png" count 0 0 640 400 ffffff)
black=$("$png" "$shots/quorvex-0001.png" count 0 0 640 400 000000)
[ "$paused" -gt 400 ] && [ $((paused % 8)) -eq 0 ] || fail "the shot holds $paused white pixels"
expect "the shot holds the game's white and black only, no menu" "$((paused + black))" 256000

xdotool key Down Return
soon "saved to Quick" 1 said "^\[Main\] Saved frame [0-9]* to Quick$"
saved=$(sed -n 's/^\[Main\] Saved frame \([0-9]*\) to Quick$/\1/p' "$log")
[ -s "$states/quick.state" ] || fail "no quick.state"
xdotool key Escape
white_passes "$paused"

echo "--- a load from the menu brings the saved picture back, and keeps the game before it"
sleep 2
ahead=$(white)
open_menu
xdotool key Down Down Return
soon "loaded" 1 said "^\[Main\] Loaded frame $saved from Quick$"
back=$(white)
[ "$back" -lt "$ahead" ] || fail "after the load $back white pixels, before it $ahead"
[ -s "$states/before-load.state" ] || fail "no before-load.state"

echo "--- the mouse: a slot picked and saved to, the music turned down, Resume"
open_menu
xdotool mousemove --window "$window" 400 71; settle; xdotool click 1
settle
xdotool mousemove --window "$window" 100 76; settle; xdotool click 1
soon "saved to Slot 1" 1 said "^\[Main\] Saved frame [0-9]* to Slot 1$"
[ -s "$states/slot1.state" ] || fail "no slot1.state"
xdotool mousemove --window "$window" 200 142; settle; xdotool click 1
soon "the music level kept" "music_volume 90" head -n 1 "$QUORVEX_HOME/preferences.cfg"

echo "--- 4:3 from the menu reshapes the window and is kept; square again"
xdotool key Down Down Right
soon "a 4:3 window" "640 480" window_size
soon "4:3 kept" 1 grep -c "^aspect 1$" "$QUORVEX_HOME/preferences.cfg"
xdotool key Left
soon "a square window" "640 400" window_size
xdotool mousemove --window "$window" 100 54; settle; xdotool click 1
resumed=$(white)
white_passes "$resumed"

echo "--- Insert saves to the quick slot and Home loads it while the game runs"
xdotool key Insert
soon "a quick save" 2 said "^\[Main\] Saved frame [0-9]* to Quick$"
xdotool key Home
soon "a quick load" 2 said "^\[Main\] Loaded frame [0-9]* from Quick$"

echo "--- fast-forward while \` is held"
xdotool keydown grave
sleep 1.5
xdotool keyup grave
soon "fast-forward ended" 1 said "^\[Main\] Fast-forward ran"
read -r ran hosts < <(sed -n 's/^\[Main\] Fast-forward ran \([0-9]*\) frames in \([0-9]*\) host frames$/\1 \2/p' "$log")
[ "$hosts" -gt 0 ] && [ "$ran" -ge $((4 * hosts)) ] || fail "fast-forward ran $ran frames in $hosts host frames"

echo "--- Quit in the menu asks as Escape does"
open_menu
xdotool key Up Return
soon "the quit box" c89c48 pixel 182 218
xdotool key Return
expect_exit "quit from the menu" 0

echo "--- a screenshot of a window at scale 2 holds the picture as the window shows it"
start frame_count 2
sleep 1
open_menu
xdotool key F12
soon "a screenshot" 1 said "^\[Main\] Screenshot saved to $shots/quorvex-0003.png$"
expect "the window's size" "$("$png" "$shots/quorvex-0003-window.png" size)" "1280 800"
frame_white=$("$png" "$shots/quorvex-0003.png" count 0 0 640 400 ffffff)
[ "$frame_white" -gt 0 ] || fail "no white in the frame"
expect "each pixel 2 by 2" "$("$png" "$shots/quorvex-0003.png" same "$shots/quorvex-0003-window.png" 2)" same
expect "every pixel four times" "$("$png" "$shots/quorvex-0003-window.png" count 0 0 1280 800 ffffff)" "$((4 * frame_white))"
xdotool key Escape Escape Return
expect_exit "quit" 0

echo "--- keys reach the game while it runs fast"
start input_log
soon "the game runs" 1 said "^\[DOS stdout\] F 0010"
xdotool keydown grave key a keyup grave
soon "A while fast" "1E 9E " keys
xdotool key Escape Return
expect_exit "quit" 0
echo "PASS"
