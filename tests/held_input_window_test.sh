#!/usr/bin/env bash
# What the game sees held, across the host's own boxes and loads, in a real window under Xvfb
# driven with xdotool: fast-forward ends with its key released over a box, and after a load the
# game sees every key and button up that was held when the state was saved. input_log
# (tests/guest/input_log.asm) logs each frame, each keyboard byte and each change of the mouse.
# Usage: held_input_window_test.sh QUORVEX INPUT_LOG_EXE
set -euo pipefail
quorvex=$1 guest=$2

source "$(dirname "$0")/x_session.sh"
x_session 1280x800 openbox
game_session
cp "$guest" "$game/QRXSYS.EXE"

said() { grep -c "$1" "$log" || true; }
frame() { printf '%d' "0x$(sed -n 's/^\[DOS stdout\] F //p' "$log" | tail -n 1)"; }
# What the game logged of a kind (K or M) after the last load.
since_load() {
  awk -v kind="[DOS stdout] $1 " '/^\[Main\] Loaded frame /{got=""; next}
    index($0, kind) == 1 {got = got substr($0, length(kind) + 1) " "} END {printf "%s", got}' "$log"
}
# The keyboard bytes the game logged, and those after the first N of them.
key_count() { grep -c '^\[DOS stdout\] K ' "$log" || true; }
keys_since() { sed -n 's/^\[DOS stdout\] K //p' "$log" | tail -n "+$(($1 + 1))" | tr '\n' ' '; }
# The game's frames in one second: about 60, and 20 times that while fast-forward runs.
frames_a_second() {
  local before
  before=$(frame)
  sleep 1
  echo $(($(frame) - before))
}
normal_speed() {
  local rate
  rate=$(frames_a_second)
  [ "$rate" -lt 150 ] || fail "$1: the game ran $rate frames a second"
}

start_program "$quorvex" --data-dir "$game"
soon "the game runs" 1 said "^\[DOS stdout\] F 0010"

echo "--- fast-forward ends when its key is released over the quit box or the menu"
for box in Escape F11; do
  xdotool keydown grave
  sleep 0.5
  xdotool key "$box"
  sleep 0.3
  xdotool keyup grave
  sleep 0.3
  xdotool key Escape
  sleep 0.3
  normal_speed "after \` was released over $box"
done
[ "$(said '^\[Main\] Fast-forward ran')" -eq 2 ] || fail "fast-forward did not end twice"

echo "--- a key held across the quit box and the menu comes up once for the game"
for box in Escape F11; do
  before=$(key_count)
  xdotool keydown s
  soon "S down" "1F " keys_since "$before"
  xdotool key "$box"
  sleep 0.3
  xdotool key "$box"
  sleep 0.3
  xdotool keyup s
  # Escape's own release reaches the game after the box, as every release does; S's second does not.
  expected="1F 9F "
  [ "$box" = Escape ] && expected="1F 9F 81 "
  soon "S across $box" "$expected" keys_since "$before"
  sleep 0.5
  expect "S across $box, and nothing after" "$(keys_since "$before")" "$expected"
done

echo "--- keys pressed together reach the game's own keyboard handler in the same frames"
before=$(key_count)
xdotool key --delay 0 q w e r t y u i
soon "16 bytes" 16 bash -c "echo \$((\$(grep -c '^\[DOS stdout\] K ' '$log') - $before))"
# The frames from the one before the first byte to the one before the last: one a byte would be 16.
read -r first last < <(awk -v skip="$before" '/^\[DOS stdout\] F /{frame = $4}
  /^\[DOS stdout\] K /{if (++k == skip + 1) first = frame; last = frame} END {print first, last}' "$log")
span=$((16#$last - 16#$first))
[ "$span" -le 6 ] || fail "16 bytes took $span frames"

echo "--- a key held for another window is not the game's when the focus comes back, nor its repeats"
xmessage -title other "another window" >/dev/null 2>&1 &
other_pid=$!
other=$(wait_for_window '^other$')
xdotool windowactivate --sync "$other"
before=$(key_count)
xdotool keydown a
sleep 1  # long enough for the window system's auto-repeat
xdotool windowactivate --sync "$window"
sleep 1
xdotool keyup a
sleep 0.3
xdotool key b
soon "only the key pressed in the game's window" "30 B0 " keys_since "$before"
kill "$other_pid"

echo "--- a key held at a save is up after the load"
xdotool keydown Right
soon "Right down" 1 said "^\[DOS stdout\] K 4D$"
xdotool key Insert
soon "a quick save" 1 said "^\[Main\] Saved frame [0-9]* to Quick$"
xdotool keyup Right
sleep 0.3
xdotool key Home
soon "a quick load" 1 said "^\[Main\] Loaded frame [0-9]* from Quick$"
soon "Right released for the loaded game" "CD " since_load K

echo "--- a mouse button held at a save is up after the load, and stays up"
xdotool mousemove --window "$window" 100 100; settle
xdotool mousedown 1; settle
xdotool key Insert
soon "a second quick save" 2 said "^\[Main\] Saved frame [0-9]* to Quick$"
xdotool mouseup 1; settle
xdotool key Home
soon "a second quick load" 2 said "^\[Main\] Loaded frame [0-9]* from Quick$"
sleep 0.5
xdotool mousemove --window "$window" 300 200; settle
# The buttons of each change of the mouse the game saw since the load: the release, then the move.
buttons() { since_load M | awk '{for (i = 1; i <= NF; i += 3) printf "%s ", $i}'; }
soon "the game saw the button up, and up as the pointer moved" "0000 0000 " buttons

xdotool key Escape Return
expect_exit "quit" 0
echo "PASS"
