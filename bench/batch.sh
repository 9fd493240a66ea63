#!/bin/sh
# Times the whole program on a piped batch of typical entries, beside two
# baselines in the same run: cat copying the same bytes, and the program built
# with the simple long-division writer.
#
# Usage: bench/batch.sh [BUILD_DIR]   (a build with -DNUMERICA_BUILD_BENCHMARKS=ON)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
batch=$build/batch.txt
[ -f "$batch" ] || python3 bench/make_batch.py 100000 > "$batch"

# Both builds must give the same bytes before their times mean anything.
"$build/numerica" < "$batch" > "$build/batch.out"
"$build/bench/numerica_long_division" < "$batch" > "$build/batch.long_division.out"
cmp "$build/batch.out" "$build/batch.long_division.out"

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 2 --runs 20 \
    "cat < $batch > /dev/null" \
    "$build/numerica < $batch > /dev/null" \
    "$build/bench/numerica_long_division < $batch > /dev/null"
else
  for command in cat "$build/numerica" "$build/bench/numerica_long_division"; do
    /usr/bin/time -f "$command: %e s, %M KiB" "$command" < "$batch" > /dev/null
  done
fi
