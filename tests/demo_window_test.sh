#!/usr/bin/env bash
# The whole way a player goes, in real windows under Xvfb, with the demo release: the launcher,
# the folder dialog (SDL's zenity back end, answered by a stand-in), the install, Play, the title
# with its music, the spoken briefing, the menu with keyboard and mouse, a round, a save, Escape
# and the quit box; a second start that finds the save; a reinstall that keeps it. Sound goes to
# SDL's disk audio driver and is checked for the tune's notes and the clips' samples; screenshots
# of the still moments are checked against goldens (QUORVEX_BLESS=1 writes them anew).
# Usage: demo_window_test.sh QUORVEX X11_WINDOW PNG_PROBE AUDIO_PROBE RELEASE_DIR GOLDEN_DIR
set -euo pipefail
quorvex=$1 probe=$2 png=$3 audio=$4 release=$5 goldens=$6

source "$(dirname "$0")/x_session.sh"
x_session 1600x1000 openbox

# The program as a player unpacks it, the demo's English patch beside it, a player's copy.
runtime=$work/runtime copy="$work/Quorvex II demo" home=$work/home
mkdir -p "$runtime/patches" "$home" "$work/bin"
cp "$quorvex" "$runtime/quorvex"
cp "$release/patches/"*.bps "$runtime/patches/"
cp -r "$release/original" "$copy"
cat >"$work/bin/zenity" <<STUB
#!/bin/sh
[ "\$1" = --version ] && exit 0
printf '%s\n' "$copy"
STUB
chmod +x "$work/bin/zenity"
export PATH="$work/bin:$PATH" QUORVEX_HOME=$home
export SDL_FILE_DIALOG_DRIVER=zenity SDL_RENDER_DRIVER=software SDL_AUDIO_DRIVER=disk
game=$home/game shots=$home/screenshots

# Both the launcher and the game draw a 640x400 picture at twice its size: positions here are in
# the picture.
at() { "$probe" pixel "$window" $((2 * $1 + 1)) $((2 * $2 + 1)); }
point_at() { xdotool mousemove --window "$window" $((2 * $1 + 1)) $((2 * $2 + 1)); settle; }
click_at() { point_at "$1" "$2"; xdotool click 1; }
# How many pixels of a band of picture lines have the colour.
lit_in() { "$probe" count "$window" 0 $((2 * $1)) 1280 $((2 * $2)) "$3"; }
word_at() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
shot_count=0
# A screenshot of the frame, checked against the golden of that name.
shot_is() {
  shot_count=$((shot_count + 1))
  local shot
  shot=$(printf '%s/quorvex-%04d.png' "$shots" "$shot_count")
  xdotool key F12
  soon "screenshot $shot_count" 1 grep -c "Screenshot saved to $shot" "$log"
  if [ -n "${QUORVEX_BLESS:-}" ]; then
    cp "$shot" "$goldens/$1.png"
    echo "blessed $goldens/$1.png"
    return
  fi
  [ -f "$goldens/$1.png" ] || fail "no golden $1.png; run with QUORVEX_BLESS=1"
  expect "the $1 picture" "$("$png" "$shot" same "$goldens/$1.png")" same
}
# The launcher, its sound recorded into the named file.
start_launcher() {
  export SDL_AUDIO_DISK_OUTPUT_FILE=$work/$1.raw
  start_program "$runtime/quorvex"
  for _ in $(seq 50); do [ "$(at 446 238)" != 000000 ] && break; sleep 0.1; done
}
# Play leaves the launcher's window for the game's: the game's is searched once it has drawn.
play() {
  xdotool key Return
  sleep 1.5
  window=$(wait_for_window '^Quorvex II$')
  soon "the title" yes title_shows
}
# "yes" when a band of picture lines shows the colour: the title's name, the briefing's lines,
# the welcome back, the paddle.
shows() { [ "$(lit_in "$1" "$2" "$3")" -gt 0 ] && echo yes || echo no; }
# The launcher's panel says the game is installed in green.
launcher_installed() { shows 162 16 8fd18a; }
title_shows() { shows 72 24 ffff55; }
briefing_shows() { shows 140 16 ffffff; }
# The menu's chosen item lies on a blue bar.
chosen_item() {
  local item
  for item in 0 1 2 3; do [ "$(at 200 $((164 + 32 * item)))" = 0000aa ] && { echo "$item"; return; }; done
  echo none
}

echo "--- the launcher installs the copy chosen in the folder dialog"
start_launcher first
expect "installed before choosing" "$(launcher_installed)" no
click_at 78 238
soon "the installed message" yes launcher_installed
for name in QRXSYS.EXE A.CHA; do
  cmp -s "$game/$name" "$release/english/$name" || fail "$name is not the English one"
done

echo "--- Play: the title with music, a click, the spoken briefing, Return, the menu"
play
sleep 4.5  # the tune plays under the title
click_at 320 200
soon "the briefing" yes briefing_shows
point_at 639 399
shot_is demo_release_briefing
sleep 6.5  # the whole clip
xdotool key Return
soon "the menu" 0 chosen_item
point_at 639 399
shot_is demo_release_menu

echo "--- the keyboard: Down and Up move the choice; Return plays a round, the arrows move the paddle"
xdotool key Down
soon "Save progress chosen" 1 chosen_item
xdotool key Up
soon "Play chosen" 0 chosen_item
xdotool key Return
soon "the round's paddle" yes shows 368 8 ff5555
xdotool keydown Right
sleep 2
xdotool keyup Right
# The paddle starts in the middle; held Right takes it to the right edge (the last 64 pixels).
expect "the paddle at the right edge" "$("$probe" count "$window" 1152 736 128 16 ff5555)" 2048
# Ten stars fall, then the round's end is shown for a few seconds.
for _ in $(seq 300); do [ "$(chosen_item)" = 0 ] && break; sleep 0.1; done
expect "back in the menu after the round" "$(chosen_item)" 0

echo "--- the mouse saves the progress; Escape, and Return in the quit box, end the game"
click_at 320 200
for _ in $(seq 50); do [ -f "$game/SAVE1.QRX" ] && break; sleep 0.1; done
[ "$(head -c 4 "$game/SAVE1.QRX")" = QRXP ] || fail "no SAVE1.QRX"
expect "rounds saved" "$(word_at "$game/SAVE1.QRX" 8)" 1
cp "$game/SAVE1.QRX" "$work/saved"
xdotool key Escape
soon "the quit box" 5a0f0c at 170 145
xdotool key Return
expect_exit "the quit box's Return" 0

echo "--- what was heard: the title tune's notes, then the briefing's clip alone, sample for sample"
sox "$copy/B_01.VOC" -t raw -e unsigned-integer -b 8 -c 1 "$work/briefing.u8"
briefing=$("$audio" "$work/first.raw" clip "$work/briefing.u8")
[[ $briefing =~ ^clip\ at\ ([0-9.]+)\ gain\ [0-9]+$ ]] || fail "the briefing's clip was not heard: $briefing"
spoken=${BASH_REMATCH[1]} tune=$("$audio" "$work/first.raw" start)
awk "BEGIN { exit !($spoken - $tune > 4) }" || fail "the tune began at $tune s, the briefing at $spoken s"
# The tune's first bars, from the title's first frame: E5, F5, A5, B5 and C6 sound in them,
# D#5 and C#6 never do.
from=$(awk "BEGIN { print $tune + 0.2 }") to=$(awk "BEGIN { print $tune + 3.7 }")
read -r -a notes <<<"$("$audio" "$work/first.raw" tones "$from" "$to" 659.26 698.46 880 987.77 1046.5 | tr '\n' ' ')"
for level in "${notes[@]}"; do [ "$level" -ge 10 ] || fail "the tune's notes: ${notes[*]} dB above their surroundings"; done
read -r -a others <<<"$("$audio" "$work/first.raw" tones "$from" "$to" 622.25 1108.73 | tr '\n' ' ')"
for level in "${others[@]}"; do [ "$level" -le 3 ] || fail "notes not in the tune: ${others[*]} dB"; done

echo "--- the second start finds the save and welcomes the player back"
start_launcher second
expect "installed on the second start" "$(launcher_installed)" yes
play
soon "the welcome" yes shows 250 16 55ff55
xdotool key Return
soon "the briefing" yes briefing_shows
xdotool key Return
soon "the menu on the last choice, Save progress" 1 chosen_item
xdotool key q  # the hot key of Quit
expect_exit "Q in the menu" 0
expect "visits counted" "$(word_at "$game/DATA.ATR" 4)" 2
cmp -s "$game/SAVE1.QRX" "$work/saved" || fail "the second start changed SAVE1.QRX"

echo "--- a reinstall keeps the save"
start_launcher third
click_at 78 238
soon "the installed message" yes launcher_installed
cmp -s "$game/SAVE1.QRX" "$work/saved" || fail "the reinstall lost SAVE1.QRX"
xdotool key Escape
expect_exit "Escape in the launcher" 0
echo "all passed"
