#!/bin/sh
# Folds what the campaigns found into the checked-in corpus, keeping a small
# set of inputs with the same coverage (libFuzzer's greedy set cover).
#
# Usage: fuzz/merge_corpus.sh [BUILD_DIR]   (default build/fuzz)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
for target in dialogue command_line radix long; do
  merged=$build/campaign/merged-$target
  rm -rf "$merged"
  mkdir -p "$merged" "$build/campaign/corpus/$target"
  "$build/fuzz/${target}_fuzz" -set_cover_merge=1 "$merged" \
    "fuzz/corpus/$target" "$build/campaign/corpus/$target" \
    > "$build/campaign/merge-$target.log" 2>&1
  rm -rf "fuzz/corpus/$target"
  mv "$merged" "fuzz/corpus/$target"
  echo "$target: $(find "fuzz/corpus/$target" -type f | wc -l) inputs," \
    "$(cat "fuzz/corpus/$target"/* | wc -c) bytes"
done
