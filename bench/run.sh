#!/usr/bin/env bash
# Builds the benchmark programs and prints, for each, guest instructions per second (best of
# three runs) and host instructions per guest instruction counted by callgrind, which is
# repeatable on a busy machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh" "$root/build" > /dev/null
bench="$root/build/bench"

best_of_three() {
  for _ in 1 2 3; do "$bench/quorvex_cpu_bench" "$1"; done | sort -t' ' -k6 -gr | head -n 1
}

# Boots a benchmark folder's QRXSYS.EXE headless in the real program, frames and all, prints the
# program's last lines and then the user CPU seconds of the run (the best of three), which a busy
# machine disturbs less than the wall clock.
headless_seconds() {
  local best="" seconds
  TIMEFORMAT=%U
  for _ in 1 2 3; do
    seconds=$( { time "$root/build/quorvex" --data-dir "$1" --headless-test "$2" > "$bench/headless.log" 2>&1; } 2>&1 )
    best=$(awk -v a="$seconds" -v b="${best:-$seconds}" 'BEGIN { print (a < b) ? a : b }')
  done
  grep -E '^\[DOS' "$bench/headless.log" | tail -n 3 >&2
  echo "$best"
}

echo "== ALU loop (mixed 16/32-bit ALU, shifts, MUL/DIV, loads/stores, PUSH/POP, CALL/RET, branches)"
echo "processor alone:"
best_of_three "$bench/alu_loop.bin"
echo "booted headless by the real program (116 million instructions):"
seconds=$(headless_seconds "$bench/alu_loop" 100000)
awk -v s="$seconds" 'BEGIN { printf "instructions per second: %.1f million (%.3f s user)\n", 116e6 / s / 1e6, s }'

echo "== REP STOSW/MOVSD over RAM (98,304,000 elements)"
echo "processor alone:"
line=$(best_of_three "$bench/rep_string.bin")
echo "$line"
seconds=$(echo "$line" | awk '{print $4}')
awk -v s="$seconds" 'BEGIN { printf "elements per second: %.1f million\n", 98304000 / s / 1e6 }'
echo "booted headless by the real program:"
seconds=$(headless_seconds "$bench/rep_string" 100000)
awk -v s="$seconds" 'BEGIN { printf "elements per second: %.1f million (%.3f s user)\n", 98304000 / s / 1e6, s }'

# Each repeated string form alone: 65,536,000 elements, processor alone and booted headless.
string_forms=(stosb stosw stosd movsb movsw_wrapping movsd lodsb lodsw lodsd repne_scasb repe_scasb repe_scasw
  repe_cmpsb repe_cmpsw)
echo "== Repeated string forms, million elements per second of processor time (65,536,000 each)"
printf '%-16s %16s %16s\n' form "processor alone" "booted headless"
for form in "${string_forms[@]}"; do
  alone=$(best_of_three "$bench/string_$form.bin" | awk '{print $4}')
  headless=$(headless_seconds "$bench/string_$form" 100000 2>/dev/null)
  awk -v f="$form" -v a="$alone" -v h="$headless" \
    'BEGIN { printf "%-16s %16.0f %16.0f\n", f, 65536000 / a / 1e6, 65536000 / h / 1e6 }'
done

echo "== VGA write path: planar drawing through the window, headless, 1,000 frames of 120,000 instructions"
seconds=$(headless_seconds "$bench/planar_draw" 1000)
awk -v s="$seconds" 'BEGIN { printf "instructions per second: %.1f million (%.3f s user)\n", 120e6 / s / 1e6, s }'
echo "== VGA fills and copies: REP STOSW rectangles, write mode 1 REP MOVSB, headless, 1,000 frames"
seconds=$(headless_seconds "$bench/planar_fill_copy" 1000)
awk -v s="$seconds" 'BEGIN { printf "instructions per second: %.1f million (%.3f s user)\n", 120e6 / s / 1e6, s }'

echo "== Frame composition"
"$bench/quorvex_compose_bench"
echo "== Mixer, ten sounding voices"
"$bench/quorvex_mixer_bench" 2>/dev/null
echo "== Saved states: the whole machine saved and loaded (the load checks it in a machine apart first)"
"$bench/quorvex_state_bench"
echo "== Installer, a release of about 20 MB"
"$bench/quorvex_install_bench" "$root/build/quorvex"

callgrind_host_instructions() {
  local log
  log=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bench/quorvex_cpu_bench" "$@" > /dev/null 2> "$log"
  grep -oE 'refs: +[0-9,]+' "$log" | tr -dc '0-9'
  rm -f "$log"
}

if command -v valgrind > /dev/null; then
  echo "== callgrind (repeatable)"
  host=$(callgrind_host_instructions "$bench/alu_loop.bin" 2000000)
  awk -v h="$host" 'BEGIN { printf "ALU loop: %.1f host instructions per guest instruction\n", h / 2000000 }'
  # 6 set-up instructions and 14 per pass: 1,406 instructions are 100 passes of 49,152 elements.
  host=$(callgrind_host_instructions "$bench/rep_string.bin" 1406)
  awk -v h="$host" 'BEGIN { printf "REP string: %.2f host instructions per element\n", h / 4915200 }'
  # 100 passes of 32,768 elements, the few instructions around them included.
  for form in "${string_forms[@]}"; do
    host=$(callgrind_host_instructions "$bench/string_${form}_100.bin")
    awk -v f="$form" -v h="$host" 'BEGIN { printf "%s: %.2f host instructions per element\n", f, h / 3276800 }'
  done
fi
