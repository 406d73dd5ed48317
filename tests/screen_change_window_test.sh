#!/usr/bin/env bash
# The screen changes size (a monitor unplugged, the resolution changed), in a window and while
# fullscreen: the window fits the new screen with its frame, grows back toward the player's size
# when the screen does, and the picture always fills its window's letterbox, Alt+Enter there and
# back included. bands (tests/guest/bands.asm) draws 16 bands of 25 lines, the first black.
# Usage: screen_change_window_test.sh QUORVEX X11_WINDOW BANDS_EXE
set -euo pipefail
quorvex=$1 probe=$2 bands=$3

source "$(dirname "$0")/x_session.sh"
x_session 1600x1200 openbox resizable
game_session
cp "$bands" "$game/QRXSYS.EXE"

size() { "$probe" picture "$window" | sed -n 's/^window //p'; }
width() { size | cut -d' ' -f1; }
screen() { xrandr -s "$1x$2" 2>/dev/null; screen_w=$1 screen_h=$2; }
# "fills" when the picture lies in the letterbox of the window as it is, to a pixel: as wide as
# the window or as tall, centred, its first band black.
fills() {
  "$probe" picture "$window" | awk '
    /^window/ {w = $2; h = $3}
    /^picture/ {x = $2; y = $3; pw = $4; ph = $5}
    function near(a, b) { return a - b <= 1 && b - a <= 1 }
    END {
      shown_w = (w * 400 <= h * 640) ? w : h * 640 / 400
      shown_h = shown_w * 400 / 640
      top = (h - shown_h) / 2
      if (near(pw, shown_w) && near(x, (w - shown_w) / 2) && near(y, top + shown_h / 16) &&
          near(y + ph, top + shown_h))
        print "fills"
      else
        printf "picture at %d,%d %dx%d in a %dx%d window\n", x, y, pw, ph, w, h
    }'
}
settled_window() {
  soon "$1: the window and its frame on the screen" inside framed_inside "$screen_w" "$screen_h"
  soon "$1: the picture" fills fills
}
toggle_fullscreen() { xdotool key alt+Return; }

screen 1600 1200
start_program "$quorvex" --data-dir "$game" --scale 2
soon "the window at scale 2" "1280 800" size

echo "--- the screen shrinks under the window"
screen 1024 768
settled_window "1024x768"
read -r small_w _ <<<"$(size)"
toggle_fullscreen
soon "fullscreen" "1024 768" size
soon "fullscreen picture" fills fills
toggle_fullscreen
settled_window "1024x768, back from fullscreen"

echo "--- the screen grows: the window grows back toward the player's size"
screen 1600 1200
settled_window "1600x1200"
soon "the player's size" "1280 800" size

echo "--- the screen shrinks while fullscreen"
toggle_fullscreen
soon "fullscreen" "1600 1200" size
screen 1024 768
soon "fullscreen on the smaller screen" "1024 768" size
soon "fullscreen picture" fills fills
toggle_fullscreen
settled_window "1024x768, left fullscreen"
soon "the window as the screen allows" "$small_w" width
stop_program
echo "PASS"
