#!/usr/bin/env bash
# Builds the BPS applier's fuzz target (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs it for a bounded time, seeded from the real patches of tests/data/bps. A crash,
# a leak, an input running past the timeout or memory past the limit ends it non-zero, with the
# report and the input that caused it (build-fuzz/artifacts/).
# Usage: scripts/fuzz.sh [seconds]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
out=build-fuzz

bash scripts/setup.sh  # clang-14 and libFuzzer's runtime among the rest

mkdir -p "$out/corpus" "$out/artifacts"
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -Isrc \
  fuzz/bps_fuzz.cpp src/launcher/bps.cpp src/launcher/crc32.cpp -o "$out/bps_fuzz"

# Each fixture pair in the target's input form: the source length (u16, little-endian), the source,
# the patch.
for patch in tests/data/bps/*.bps; do
  source="${patch%.bps}.source"
  size=$(stat -c %s "$source")
  {
    printf "\\x$(printf %02x $((size & 0xFF)))\\x$(printf %02x $((size >> 8)))"
    cat "$source" "$patch"
  } > "$out/corpus/seed-$(basename "${patch%.bps}")"
done

# The slowest honest input builds a megabyte, in well under a second.
log="$out/fuzz.log"
if "$out/bps_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -artifact_prefix="$out/artifacts/" "$out/corpus" > "$log" 2>&1; then
  echo "[fuzz] $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
else
  status=$?
  tail -n 60 "$log"
  echo "[fuzz] failed (status $status); full log in $log"
  exit "$status"
fi
