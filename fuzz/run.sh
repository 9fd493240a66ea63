#!/bin/sh
# Runs each fuzzer for a bounded time from seeds taken from the test tables,
# after running the long and hostile inputs once each. Fails on any crash,
# sanitizer report, leak, out-of-memory or timeout.
#
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
#   BUILD_DIR configured with -DNUMERICA_BUILD_FUZZERS=ON -DNUMERICA_SANITIZE=ON
set -eu
cd "$(dirname "$0")/.."
build=$1
seconds=${2:-60}
work=$build/fuzz-work
rm -rf "$work"
mkdir -p "$work"
python3 fuzz/seeds.py "$work/seeds"

limits="-timeout=60 -rss_limit_mb=4096"
# shellcheck disable=SC2086
"$build/fuzz/dialogue_fuzz" $limits "$work"/seeds/hostile/*

for target in dialogue radix; do
  mkdir -p "$work/corpus-$target"
  log=$work/$target.log
  # shellcheck disable=SC2086
  if ! "$build/fuzz/${target}_fuzz" $limits -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$work/$target-" \
      "$work/corpus-$target" "$work/seeds/$target" > "$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; the input is saved as $work/$target-*" >&2
    exit 1
  fi
  tail -n 6 "$log"
done
