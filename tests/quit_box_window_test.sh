#!/usr/bin/env bash
# The quit box and host input in a real window under Xvfb, driven with xdotool as a player would.
# The guest (tests/guest/input_log.asm) logs a line per frame, per keyboard byte it receives and
# per change of the mouse state, so what reached the game, and when, is read from its log; what the
# player sees is read back from the screen. A window manager runs, so fullscreen can take effect.
# Usage: quit_box_window_test.sh QUORVEX X11_WINDOW INPUT_LOG_EXE
set -euo pipefail
quorvex=$1 probe=$2 guest=$3

source "$(dirname "$0")/x_session.sh"
x_session 1280x800 openbox
game=$work
export SDL_AUDIO_DRIVER=dummy  # a real audio stream, as a player has, without a sound card
cp "$guest" "$game/QRXSYS.EXE"

frames() { grep -c '^\[DOS stdout\] F ' "$log" || true; }
keys() { sed -n 's/^\[DOS stdout\] K //p' "$log" | tr '\n' ' '; }
last_mouse() { sed -n 's/^\[DOS stdout\] M //p' "$log" | tail -n 1; }
pixel() { "$probe" pixel "$window" "$1" "$2"; }
size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
last_key() { sed -n 's/^\[DOS stdout\] K //p' "$log" | tail -n 1; }
# The key bytes logged after the given earlier list of them.
keys_since() { local all; all=$(keys); echo "${all#"$1"}"; }
sorted_keys_since() { keys_since "$1" | tr ' ' '\n' | sort | tr '\n' ' '; }

start() {
  "$quorvex" --data-dir "$game" --scale 1 >"$log" 2>&1 &
  app=$!
  for _ in $(seq 100); do [ "$(frames)" -ge 10 ] && break; sleep 0.1; done
  [ "$(frames)" -ge 10 ] || fail "the game does not run"
  # Searched once the game runs, since SDL may replace its first window while it makes the renderer.
  window=$(wait_for_window '^Quorvex II$')
}

# The run ends by itself with status 0, after exactly one more frame than was logged with the box up.
expect_end_after_one_frame() {
  expect_exit "$2" 0
  expect "$2: frames after the box" "$(frames)" "$(($1 + 1))"
}

open_box() {
  xdotool key Escape
  soon "the panel shows" 5a0f0c pixel 170 145
}

echo "--- keys, the box freezing the game, Back, Alt+Enter, Escape then Return"
start
xdotool keydown a; sleep 1.2; xdotool keyup a
soon "the release of A" 9E last_key
held=$(keys)
[[ "$held" =~ ^1E\ 1E\ (1E\ )*9E\ $ ]] || fail "holding A: expected repeated 1E and one 9E, got '$held'"

xdotool mousemove --window "$window" 100 120 mousedown 1
soon "button held" "0001 0064 0078" last_mouse

open_box
frozen=$(frames) before_box=$(keys)
sleep 1
expect "frames with the box up" "$(frames)" "$frozen"
expect "keys at the box" "$(keys)" "$before_box"  # the Escape press never reaches the game

# Nothing in the box but its own keys and a left click on a button: releasing the held button,
# N, and a right click on Quit all do nothing; the pointer over Quit lights it.
xdotool mouseup 1 key n mousemove --window "$window" 245 226; settle
xdotool click 3
soon "Quit hovered" e8c070 pixel 182 218
sleep 0.5
expect "Back not hovered" "$(pixel 332 218)" 5a0f0c
expect "frames after N and a right click" "$(frames)" "$frozen"
expect "keys after N" "$(keys)" "$before_box"
expect "mouse while the box is up" "$(last_mouse)" "0001 0064 0078"

xdotool key Escape
soon "mouse after Back" "0000 00F5 00E2" last_mouse
[ "$(frames)" -gt "$frozen" ] || fail "the game did not resume after Back"
# Only the release of the Escape that went back follows (81h), never a make code.
soon "keys after Back" "81 " keys_since "$before_box"
after_back=$(keys)

# Alt+Enter held past the keyboard's repeat delay toggles once; the game gets Alt's make and
# break and Return's break, never Return's make.
expect "window size" "$(size)" "640 400"
xdotool keydown alt keydown Return
soon "fullscreen size" "1280 800" size
for _ in $(seq 15); do
  sleep 0.1
  expect "fullscreen while Alt+Enter is held" "$(size)" "1280 800"
done
xdotool keyup Return keyup alt
soon "keys of Alt+Enter" " 38 9C B8 " sorted_keys_since "$after_back"
xdotool key alt+Return
soon "windowed size" "640 400" size

# Over the letterbox bars the position is clamped to the picture's edges.
xdotool windowsize "$window" 1000 400
soon "wide window" "1000 400" size
xdotool mousemove --window "$window" 50 200
soon "left of the picture" "0000 0000 00C8" last_mouse
xdotool mousemove --window "$window" 990 399
soon "right of the picture" "0000 027F 018F" last_mouse
xdotool windowsize "$window" 640 600
soon "tall window" "640 600" size
xdotool mousemove --window "$window" 320 550
soon "below the picture" "0000 0140 018F" last_mouse
xdotool windowsize "$window" 640 400
soon "window back" "640 400" size

# Keys outside the table (and not the runtime's own) send nothing; the B after them shows they
# were all handled.
before_ignored=$(keys)
xdotool key Delete End KP_1 period b
soon "keys the game does not use, then B" "30 B0 " keys_since "$before_ignored"

open_box
last=$(frames)
xdotool key Return
expect_end_after_one_frame "$last" "Escape then Return"

echo "--- a left click on Quit"
start
open_box
last=$(frames)
xdotool mousemove --window "$window" 309 237; settle
xdotool click 1
expect_end_after_one_frame "$last" "click on Quit"

echo "--- the window's close button with the box up"
start
open_box
last=$(frames)
"$probe" close "$window"
expect_end_after_one_frame "$last" "close with the box up"
echo "all passed"
