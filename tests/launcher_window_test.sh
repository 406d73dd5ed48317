#!/usr/bin/env bash
# The launcher in a real window under Xvfb, used as a player would: xdotool moves and clicks, the
# system's folder dialog is SDL's zenity back end with a stand-in zenity that answers with the
# folder the test chose (or nothing, as a cancelled dialog does). What the player sees is read back
# from the screen; what stays is read from the per-user folder.
# Usage: launcher_window_test.sh QUORVEX X11_WINDOW LAUNCHER_RELEASE GAME_EXE
set -euo pipefail
quorvex=$1 probe=$2 make_release=$3 game_exe=$4

source "$(dirname "$0")/x_session.sh"
x_session 1600x1000 openbox

# The program as a player unpacks it, with patches beside it that turn the small release in
# "copy" into a game whose QRXSYS.EXE draws the demo's picture; "wrong" holds only part of it.
mkdir -p "$work/program" "$work/home" "$work/bin" "$work/wrong"
cp "$quorvex" "$work/program/quorvex"
"$make_release" "$work/copy" "$work/program/patches" "$game_exe"
cp "$work/copy/QRX.EXE" "$work/wrong/"
# SDL asks "zenity --version" first, then for a folder; the answer file holds the folder to pick.
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
[ "\$1" = --version ] && exit 0
echo asked >>"$work/asked"
answer=\$(cat "$work/answer")
[ -n "\$answer" ] || exit 1
printf '%s\n' "\$answer"
STUB
chmod +x "$work/bin/zenity"

export PATH="$work/bin:$PATH" QUORVEX_HOME="$work/home"
export SDL_FILE_DIALOG_DRIVER=zenity SDL_RENDER_DRIVER=software SDL_AUDIO_DRIVER=dummy

# The launcher draws a 640x400 picture at twice its size: positions here are in the picture.
at() { "$probe" pixel "$window" $((2 * $1 + 1)) $((2 * $2 + 1)); }
click_at() { xdotool mousemove --window "$window" $((2 * $1 + 1)) $((2 * $2 + 1)); settle; xdotool click 1; }
# Whether a line of text (16 pixels high from its top) shows any pixel of the colour.
line_has() { [ "$("$probe" count "$window" 0 $((2 * $1)) 1280 32 "$2")" -gt 0 ] && echo yes || echo no; }
size() { "$probe" picture "$1" | sed -n 's/^window //p'; }
asked() { cat "$work/asked" 2>/dev/null | wc -l; }

# The button fills, and points inside each clear of its label.
normal=5a0f0c disabled=2a1a16 accent=c89c48
folder_button="78 238" scale_button="222 278" display_button="222 310" play_button="446 238"
status_line=346 panel_line=162
error=ff8a7a installed=8fd18a

find_window() {  # the visible window called "Quorvex II" of the given size
  window=
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name '^Quorvex II$' 2>/dev/null); do
      [ "$(size "$id")" = "$1" ] && { window=$id; return 0; }
    done
    sleep 0.1
  done
  local seen=
  for id in $(xdotool search --name '^Quorvex II$' 2>/dev/null); do seen+=" $id:$(size "$id" | tr ' ' x)"; done
  local state="it has ended"
  kill -0 "$app" 2>/dev/null && state="it is still running"
  fail "no $1 window (windows called Quorvex II:${seen:- none}; $state)"
}

start() {
  "$work/program/quorvex" "$@" >"$log" 2>&1 &
  app=$!
  find_window "1280 800"
  # Nothing is lit while the pointer stays out of the buttons.
  xdotool mousemove --window "$window" 10 10
  # The window can be there a moment before its first picture is.
  for _ in $(seq 50); do [ "$(at $play_button)" != 000000 ] && break; sleep 0.1; done
}

echo "--- a wrong folder, the right one, a cancelled dialog; the scale and display buttons; Escape"
start --scale 4
expect "Play before any install" "$(at $play_button)" $disabled

echo "$work/wrong" >"$work/answer"
click_at $folder_button
soon "the wrong folder's message" yes line_has $status_line $error
expect "Play after a wrong folder" "$(at $play_button)" $disabled

echo "$work/copy" >"$work/answer"
click_at $folder_button
soon "the installed message" yes line_has $status_line $installed
expect "the panel's installed line" "$(line_has $panel_line $installed)" yes
expect "Play once installed" "$(at $play_button)" $accent
[ -f "$work/home/game/install.ok" ] || fail "no install marker"
cmp -s "$work/home/game/QRXSYS.EXE" "$game_exe" || fail "QRXSYS.EXE is not the patched game"

# A cancelled dialog leaves everything as it was.
: >"$work/answer"
before=$(asked)
click_at $folder_button
soon "the cancelled dialog" $((before + 1)) asked
sleep 0.5
expect "message after a cancelled dialog" "$(line_has $status_line $installed)" yes
expect "no error after a cancelled dialog" "$(line_has $status_line $error)" no

# From 4 the scale goes round to 1; with fullscreen on, a click on it does nothing.
click_at $scale_button
click_at $display_button
soon "scale disabled in fullscreen" $disabled at $scale_button
click_at $scale_button
sleep 0.3
click_at $display_button
soon "scale enabled in a window" $normal at $scale_button

# A press on Play released beside it does not play.
xdotool mousemove --window "$window" 1000 480; settle
xdotool mousedown 1 mousemove --window "$window" 1000 700; settle
xdotool mouseup 1
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "a press on Play released outside it started the game"
expect "Play still there" "$(size "$window")" "1280 800"

xdotool key Escape
expect_exit "Escape" 0
expect "settings after Escape" "$(cat "$work/home/launcher.cfg")" "$(printf 'scale 1\nfullscreen 0')"
grep -q '^\[' "$log" && fail "the launcher booted something: $(cat "$log")"

echo "--- the next start remembers the scale; Return plays in a window of that scale"
start --scale 3 --fullscreen
expect "Play when installed" "$(at $play_button)" $accent
xdotool key Return
find_window "640 400"
soon "the game's picture" yes bash -c '[ "$(sed -n "s/^colours //p" <<<"$("$0" picture "$1")")" -ge 10 ] && echo yes' \
  "$probe" "$window"
"$probe" close "$window"
expect_exit "closing the game" 0

echo "--- a click on Play"
start
click_at $play_button
find_window "640 400"
"$probe" close "$window"
expect_exit "closing the game" 0
expect "settings after playing" "$(cat "$work/home/launcher.cfg")" "$(printf 'scale 1\nfullscreen 0')"

echo "--- no folder dialog on this system: the launcher says so, and Play stays as it was"
before=$(asked)
SDL_FILE_DIALOG_DRIVER=none start
click_at $folder_button
soon "the message that no dialog opened" yes line_has $status_line $error
expect "the stand-in never asked" "$(asked)" "$before"
expect "Play still there" "$(at $play_button)" $accent
grep -q "^\[Launcher\] The folder dialog could not open: " "$log" || fail "no reason on the terminal"
xdotool key Escape
expect_exit "Escape" 0
echo "all passed"
