#!/usr/bin/env bash
# Host instructions per guest instruction of the peer benchmark's ALU program (alu.asm with its
# common.inc, from the folder given), counted by callgrind in the real program booted headless:
# repeatable on a busy machine, so a change that slows the interpreter shows without a quiet one.
# The start-up, measured on the folder's empty.asm, is subtracted.
# Usage: bench/peer_alu.sh PEER_BENCH_FOLDER [QUORVEX]
set -euo pipefail
peer=$(cd "${1:?usage: bench/peer_alu.sh PEER_BENCH_FOLDER [QUORVEX]}" && pwd)
root="$(cd "$(dirname "$0")/.." && pwd)"
quorvex=${2:-}
if [ -z "$quorvex" ]; then
  bash "$root/scripts/build.sh" "$root/build" > /dev/null
  quorvex="$root/build/quorvex"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every pass of the loop runs 46 instructions; set-up, checksum and exit 2,740.
iterations=200000
guest_instructions=$((iterations * 46 + 2740))

host_instructions() {
  mkdir -p "$work/$1"
  nasm -f bin -I"$peer/" -DFMT_EXE "${@:3}" "$peer/$2" -o "$work/$1/QRXSYS.EXE"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$quorvex" --data-dir "$work/$1" \
    --headless-test 1000000 > "$work/$1.out" 2> "$work/$1.log"
  grep -q 'checksum' "$work/$1.out" "$work/$1.log" || { echo "$2 printed no checksum" >&2; exit 1; }
  grep -oE 'refs: +[0-9,]+' "$work/$1.log" | tr -dc '0-9'
}

alu=$(host_instructions alu alu.asm -DITERS=$iterations)
empty=$(host_instructions empty empty.asm)
awk -v a="$alu" -v e="$empty" -v g="$guest_instructions" \
  'BEGIN { printf "peer ALU program: %.2f host instructions per guest instruction\n", (a - e) / g }'
