#!/bin/sh
# Runs the long and hostile inputs once each through the program, then the
# fuzzers for a bounded time, one worker each, from the checked-in corpus.
# Fails on any crash, sanitizer report, leak, out-of-memory or timeout.
#
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]
#   BUILD_DIR configured with the fuzz preset
set -eu
cd "$(dirname "$0")/.."
build=$1
seconds=${2:-60}
work=$build/fuzz-work
rm -rf "$work"
mkdir -p "$work"
python3 fuzz/seeds.py "$work/seeds"

# Whole megabytes, beyond what the fuzzers' harnesses take: through the
# program itself, built with the sanitizers.
for input in "$work"/seeds/hostile/*; do
  if ! "$build/numerica" < "$input" > /dev/null 2> "$work/hostile.log"; then
    cat "$work/hostile.log"
    echo "fuzz: $input failed" >&2
    exit 1
  fi
done

fuzz/campaign.sh "$seconds" 1 "$build"
