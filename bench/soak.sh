#!/usr/bin/env bash
# Plays the demo release for a long time and prints what its memory, speed and sound did:
#   headless: 1,000,000 frames with scripted clicks that go round the menu (a round, a save, a
#             load, again), the resident memory sampled against the frame count;
#   windowed: 10 minutes in a real window under Xvfb with random keys, pointer moves and clicks
#             from a fixed seed, the memory and processor time sampled; then back to the menu,
#             whose tune must still sound, and Quit.
# Usage: bench/soak.sh [HEADLESS_FRAMES [WINDOWED_SECONDS]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames_wanted=${1:-1000000} seconds_wanted=${2:-600}
bash "$root/scripts/build.sh" "$root/build" >/dev/null
release=$root/build/demo/release probe=$root/build/tests/x11_window audio=$root/build/tests/audio_probe

source "$root/tests/x_session.sh"
x_session 1600x1000 openbox
game_session
# Installed as a player installs it: the program finds the demo's patch beside itself.
mkdir -p "$work/runtime/patches"
cp "$root/build/quorvex" "$work/runtime/"
cp "$release/patches/"*.bps "$work/runtime/patches/"
quorvex=$work/runtime/quorvex
"$quorvex" --install "$release/original" >/dev/null
game=$QUORVEX_HOME/game

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null || true; }
peak() { sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null || true; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || true; }
word_at() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }

echo "== Headless: $frames_wanted frames of the demo release with scripted clicks"
# The title and the briefing, then every 2,000 frames: Play, a click that ends the round's
# last screen, Save progress, Load progress.
clicks=(--test-click 320,200,150 --test-click 320,200,250)
for ((at = 400; at + 2000 <= frames_wanted; at += 2000)); do
  clicks+=(--test-click "320,166,$at" --test-click "320,200,$((at + 1100))"
           --test-click "320,196,$((at + 1300))" --test-click "320,228,$((at + 1500))")
done
started=$(date +%s.%N)
: >"$work/samples"
: >"$work/headless.log"
"$quorvex" --data-dir "$game" --headless-test "$frames_wanted" "${clicks[@]}" >"$work/headless.log" 2>&1 &
app=$!
while kill -0 "$app" 2>/dev/null; do
  frame=$(tail -n 1 "$work/headless.log" | sed -n 's/^\[Headless\] frame=\([0-9]*\).*/\1/p')
  kb=$(rss "$app") high=$(peak "$app")
  [ -n "$frame" ] && [ -n "$kb" ] && echo "$frame $kb $high" >>"$work/samples"
  # Often while the first thousands of frames go by (about 70 a millisecond), then less.
  if [ "${frame:-0}" -lt 5000 ]; then sleep 0.002; else sleep 0.05; fi
done
wait "$app" || fail "the headless run ended with status $?"
app=
elapsed=$(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
# The first sample at or past each mark, and the last.
awk -v total="$frames_wanted" -v seconds="$elapsed" '
  BEGIN { n = split("1000 10000 100000 250000 500000 750000", marks, " "); m = 1 }
  { while (m <= n && $1 >= marks[m]) { printf "frame %7d: resident %6.1f MB\n", $1, $2 / 1024; m++ } last = $0 }
  END { split(last, f, " ")
        printf "frame %7d: resident %6.1f MB (last sample); peak %.1f MB\n", f[1], f[2] / 1024, f[3] / 1024
        printf "frames per second: %.0f (%d frames in %.1f s)\n", total / seconds, total, seconds }' "$work/samples"
echo "rounds played: $(word_at "$game/SAVE1.QRX" 8), stars caught: $(word_at "$game/SAVE1.QRX" 4)"

echo "== Windowed: $seconds_wanted seconds under Xvfb with random input (seed 1)"
export SDL_AUDIO_DRIVER=disk SDL_AUDIO_DISK_OUTPUT_FILE=$work/windowed.raw
start_program "$quorvex" --data-dir "$game" --scale 1
at() { "$probe" pixel "$window" "$1" "$2"; }
# The menu's chosen item lies on a blue bar.
in_menu() {
  local item
  for item in 0 1 2 3; do [ "$(at 200 $((164 + 32 * item)))" = 0000aa ] && return 0; done
  return 1
}
# Keys and a pointer that never reach Quit: Up but not Down, and the pointer above its item.
keys=(Up Left Right Return space p s l Up Left Right)
RANDOM=1
begun=$SECONDS ticks_at_start=$(cpu_ticks "$app") minute=0
printf '%8s %12s\n' seconds "resident MB"
while ((SECONDS - begun < seconds_wanted)); do
  kill -0 "$app" 2>/dev/null || fail "the game ended during the random input"
  case $((RANDOM % 4)) in
    0) xdotool key "${keys[RANDOM % ${#keys[@]}]}" ;;
    1) xdotool mousemove --window "$window" $((RANDOM % 640)) $((RANDOM % 250)) ;;
    2) xdotool mousemove --window "$window" $((RANDOM % 640)) $((RANDOM % 250)) click 1 ;;
    3) held=Right
       ((RANDOM % 2)) && held=Left
       xdotool keydown "$held"; sleep 0.$((RANDOM % 9)); xdotool keyup "$held" ;;
  esac
  sleep 0.$((RANDOM % 3))
  if (((SECONDS - begun) / 60 > minute)); then
    minute=$(((SECONDS - begun) / 60))
    awk -v s=$((SECONDS - begun)) -v kb="$(rss "$app")" 'BEGIN { printf "%8d %12.1f\n", s, kb / 1024 }'
  fi
done
seconds_run=$((SECONDS - begun)) ticks=$(($(cpu_ticks "$app") - ticks_at_start))
awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" -v s="$seconds_run" -v kb="$(rss "$app")" -v high="$(peak "$app")" \
  'BEGIN { printf "after %d s: resident %.1f MB, peak %.1f MB; processor %.1f%% of one core\n", s, kb / 1024, high / 1024, 100 * t / hz / s }'

# Back to the menu (a round ends by itself), where the tune plays; then Q, the hot key of Quit.
for _ in $(seq 60); do in_menu && break; xdotool key Return; sleep 0.5; done
in_menu || fail "the game never came back to its menu"
sleep 17
xdotool key q
expect_exit "Quit from the menu" 0
length=$("$audio" "$work/windowed.raw" length)
echo "sound recorded: $length s"
# The tune's notes over two turns of its loop (eight seconds each) before the quit: no note
# stuck, none lost.
read -r -a notes <<<"$("$audio" "$work/windowed.raw" tones $((length - 17)) $((length - 1)) 659.26 698.46 880 987.77 1046.5 | tr '\n' ' ')"
echo "the menu's tune at the end, E5 F5 A5 B5 C6 above their surroundings: ${notes[*]} dB"
for level in "${notes[@]}"; do [ "$level" -ge 10 ] || fail "the tune no longer sounds right"; done
echo "no crash, the tune sounds at the end"
