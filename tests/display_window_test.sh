#!/usr/bin/env bash
# The picture at odd window sizes and in 4:3, Alt+Enter in the quit box, keys released for the
# game when the keyboard goes elsewhere, and a typed flood, in a real window under Xvfb driven with
# xdotool. frame_count (tests/guest/frame_count.asm) whitens the picture's top line from the left;
# input_log logs the frames and the keyboard bytes the game receives; the demo's stripes and text
# show what 4:3 does to lines.
# Usage: display_window_test.sh QUORVEX X11_WINDOW PNG_PROBE GUEST_DIR DEMO
set -euo pipefail
quorvex=$1 probe=$2 png=$3 guests=$4 demo=$5

source "$(dirname "$0")/x_session.sh"
x_session 1600x1000 openbox
game_session

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
lit() { "$probe" picture "$window" | sed -n 's/^picture //p'; }
white_in_row() { "$probe" count "$window" 0 "$1" "$2" 1 ffffff; }
pixel() { "$probe" pixel "$window" "$1" "$2"; }
frames() { grep -c '^\[DOS stdout\] F ' "$log" || true; }
keys() { sed -n 's/^\[DOS stdout\] K //p' "$log" | tr '\n' ' '; }
keys_since() { local all; all=$(keys); echo "${all#"$1"}"; }

# A guest by name, or a program by its path.
start() {
  local guest=$1
  shift
  [[ $guest == */* ]] || guest=$guests/$guest.exe
  cp "$guest" "$game/QRXSYS.EXE"
  start_program "$quorvex" --data-dir "$game" "$@"
}

echo "--- every line shows at odd window sizes"
start frame_count --scale 1
sleep 1
for case in "641 401 0" "700 438 0" "700 500 31"; do
  read -r w h top <<<"$case"
  xdotool windowsize "$window" "$w" "$h"
  soon "window ${w}x$h" "$w $h" size
  sleep 0.3
  [ "$(white_in_row "$top" "$w")" -gt 0 ] || fail "${w}x$h: the picture's top line is not at row $top"
  [ "$top" -eq 0 ] || expect "${w}x$h: black above the picture" "$(white_in_row $((top - 1)) "$w")" 0
done
stop_program

echo "--- 4:3: the window is 640x480 at scale 1, the top line shows, and the option is for that run"
start frame_count --scale 1 --aspect 4:3
soon "a 4:3 window" "640 480" size
sleep 0.5
[[ "$(lit)" =~ ^0\ 0\  ]] || fail "4:3: the lit part starts at $(lit)"
stop_program
! grep -qx "aspect 1" "$QUORVEX_HOME/preferences.cfg" 2>/dev/null || fail "the option was kept"
start frame_count --scale 1
soon "square again without the option" "640 400" size
stop_program

echo "--- 4:3 keeps every line's colour: a window shot's rows against the frame's"
start "$demo" --scale 2 --aspect 4:3
soon "a 4:3 window at scale 2" "1280 960" size
xdotool key F12
soon "a screenshot" 1 grep -c "Screenshot saved" "$log"
shots=$QUORVEX_HOME/screenshots
"$png" "$shots/quorvex-0001.png" rows >"$work/frame_rows"
"$png" "$shots/quorvex-0001-window.png" rows >"$work/window_rows"
expect "the window shot's size" "$("$png" "$shots/quorvex-0001-window.png" size)" "1280 960"
# Each window row well inside a run of equal lines of the frame is that line, twice as wide (to a
# thousandth: the smooth step may touch a column's edges); rows where lines change blend them. In all, the picture's light is 2 x 2.4 times the frame's.
awk -v lines=400 -v rows=960 '
  NR == FNR { frame[FNR - 1] = $1; total_frame += $1; next }
  {
    y = FNR - 1; total_window += $1
    r = int((y + 0.5) * lines / rows)
    if (r > 1 && r < lines - 2 && frame[r - 2] == frame[r] && frame[r - 1] == frame[r] &&
        frame[r + 1] == frame[r] && frame[r + 2] == frame[r]) {
      checked++
      d = $1 - 2 * frame[r]
      if (d * 1000 > 2 * frame[r] || -d * 1000 > 2 * frame[r]) { print "row " y " sums " $1 ", its line " r " sums " frame[r]; bad++ }
    }
  }
  END {
    ratio = total_window / total_frame
    if (checked < 600 || bad > 0 || ratio < 4.79 || ratio > 4.81) {
      print "checked " checked " rows, " bad + 0 " differ, light ratio " ratio; exit 1
    }
  }' "$work/frame_rows" "$work/window_rows" || fail "4:3 changed the picture's lines"
stop_program

echo "--- square pixels again, and kept"
start frame_count --scale 1 --aspect square
soon "square again" "640 400" size
stop_program

echo "--- integer scaling in fullscreen: the picture twice over, centred, each pixel 2 by 2"
start "$demo" --scale 1 --fullscreen --integer-scaling
soon "fullscreen" "1600 1000" size
expect "the picture's place" "$(pixel 159 500) $(pixel 1440 500) $(pixel 800 99) $(pixel 800 900)" "000000 000000 000000 000000"
xdotool key F12
soon "a screenshot" 1 grep -c "Screenshot saved to $shots/quorvex-0002.png" "$log"
expect "the window shot's size" "$("$png" "$shots/quorvex-0002-window.png" size)" "1280 800"
expect "each pixel 2 by 2" "$("$png" "$shots/quorvex-0002.png" same "$shots/quorvex-0002-window.png" 2)" same
stop_program

echo "--- Alt+Enter in the quit box toggles fullscreen and never quits"
start input_log --scale 1
for _ in $(seq 100); do [ "$(frames)" -ge 10 ] && break; sleep 0.1; done
xdotool key Escape
soon "the quit box" c89c48 pixel 182 218
xdotool key alt+Return
soon "fullscreen from the box" "1600 1000" size
kill -0 "$app" || fail "Alt+Enter in the quit box ended the game"
xdotool key alt+Return
soon "a window again" "640 400" size
kill -0 "$app" || fail "Alt+Enter in the quit box ended the game"
xdotool key Escape
frames_back=$(frames)
for _ in $(seq 50); do [ "$(frames)" -gt "$frames_back" ] && break; sleep 0.1; done
[ "$(frames)" -gt "$frames_back" ] || fail "the game did not go on after the box"

echo "--- keys held when the box opens or the focus leaves are released for the game"
before=$(keys)
xdotool keydown a
soon "A down" "1E " keys_since "$before"
# The box freezes the game: the release queued as it opened arrives when it closes, before the
# release of the Escape that closed it. A's own release inside the box goes nowhere.
xdotool key Escape
soon "the quit box" c89c48 pixel 182 218
xdotool keyup a key Escape
soon "A released, then Escape" "1E 9E 81 " keys_since "$before"
before=$(keys)
xdotool keydown Left
soon "Left down" "4B " keys_since "$before"
xdotool windowminimize --sync "$window"
soon "Left released as the focus leaves" "4B CB " keys_since "$before"
xdotool keyup Left
xdotool windowactivate --sync "$window"
sleep 0.5
xdotool key b
soon "nothing of Left when the focus is back; B reaches the game" "4B CB 30 B0 " keys_since "$before"

echo "--- a typed flood: the game is never far behind the keys"
xdotool type --delay 1 "$(printf 'q%.0s' $(seq 300))"
typed=$(frames)
sleep 3
# The frame of the last key byte the game received, counted from the frames logged before it.
last=$(awk '/^\[DOS stdout\] F /{f++} /^\[DOS stdout\] K /{k=f} END{print k}' "$log")
echo "the last key byte reached the game $((last - typed)) frames after the typing ended"
[ $((last - typed)) -le 30 ] || fail "the last key reached the game $((last - typed)) frames after the typing ended"
stop_program
echo "PASS"
