#!/usr/bin/env bash
# The fuzz targets (fuzz/NAME_fuzz.cpp), built by clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/.
#   scripts/fuzz.sh replay
#       runs every input of every stored corpus (fuzz/corpus/NAME/) once: what the test run does.
#   scripts/fuzz.sh run SECONDS [--merge] [NAME...]
#       fuzzes each target (all by default) for SECONDS, starting from its stored corpus. New
#       inputs gather in build-fuzz/corpus/NAME; --merge then adds to fuzz/corpus/NAME those that
#       reach code the stored ones do not. A crash, a leak, an input running 10 s or 2 GiB of
#       memory ends the run non-zero, with the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-fuzz
targets=(bps loader machine blocks paths audio state)
# The longest input each target is given: room for a program, a patch or a song, and no more.
declare -A max_len=([bps]=8192 [loader]=8192 [machine]=4096 [blocks]=4096 [paths]=512 [audio]=16384 [state]=1500000)

usage() {
  echo "usage: scripts/fuzz.sh replay | run SECONDS [--merge] [NAME...]" >&2
  exit 2
}
mode="${1:-}"
merge=0
case "$mode" in
replay) ;;
run)
  [[ "${2:-}" =~ ^[0-9]+$ ]] || usage
  seconds="$2"
  shift 2
  if [[ "${1:-}" == --merge ]]; then
    merge=1
    shift
  fi
  (($# > 0)) && targets=("$@")
  for name in "${targets[@]}"; do
    [[ -v "max_len[$name]" ]] || { echo "[fuzz] no target named $name" >&2; exit 2; }
  done
  ;;
*) usage ;;
esac

bash scripts/build.sh "$out" -DQUORVEX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ "$mode" == replay ]]; then
  (cd "$out" && ctest --output-on-failure -j2)
  exit 0
fi

for name in "${targets[@]}"; do
  fuzzer="$out/fuzz/${name}_fuzz"
  mkdir -p "$out/corpus/$name" "$out/artifacts"
  log="$out/fuzz-$name.log"
  # Stdout carries the guest's own DOS output; the reports go to stderr.
  if "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$name]}" \
      -close_fd_mask=1 -artifact_prefix="$out/artifacts/$name-" "$out/corpus/$name" "fuzz/corpus/$name" \
      > "$log" 2>&1; then
    echo "[fuzz] $name: $(grep -a -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
  else
    status=$?
    tail -n 60 "$log"
    echo "[fuzz] $name failed (status $status); full log in $log"
    exit "$status"
  fi
  if ((merge)); then
    "$fuzzer" -merge=1 -use_counters=0 -max_len="${max_len[$name]}" -close_fd_mask=1 "fuzz/corpus/$name" "$out/corpus/$name" \
      > "$out/merge-$name.log" 2>&1
    echo "[fuzz] $name: $(grep -a -E 'MERGE-OUTER: [0-9]+ new files' "$out/merge-$name.log" || tail -n 1 "$out/merge-$name.log")"
  fi
done
