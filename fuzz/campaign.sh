#!/bin/bash
# Runs the fuzz targets at once, JOBS workers each, for SECONDS, from the
# checked-in corpus, the seeds of the test tables and what earlier campaigns
# in the same build found. Each worker keeps its own log. At the end prints,
# per target, the executions, the coverage and what was found; fails if any
# worker met a crash, a sanitizer report, a leak, an out-of-memory or a
# timeout.
#
# Usage: fuzz/campaign.sh SECONDS JOBS [BUILD_DIR]
#   BUILD_DIR (default build/fuzz) configured with the fuzz preset
#   Under BUILD_DIR/campaign/: corpus/TARGET (kept from run to run) and
#   run-TIME/ with each worker's log TARGET-N.log and its findings TARGET-N-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=$1
jobs=$2
build=${3:-build/fuzz}
targets="dialogue command_line radix long"

run=$build/campaign/run-$(date +%Y%m%d-%H%M%S)
mkdir -p "$run"
python3 fuzz/seeds.py "$run/seeds"

pids=()
for target in $targets; do
  corpus=$build/campaign/corpus/$target
  mkdir -p "$corpus"
  # Mutate within the harness's cap: longer inputs would be executions that
  # test nothing.
  cap=$(sed -nE 's/.*kMaxInputBytes = ([0-9 +]+);.*/\1/p' "fuzz/${target}_fuzz.cc")
  for worker in $(seq "$jobs"); do
    # New units go to the first folder only: the checked-in corpus stays put.
    # A long entry must be answered in seconds even under the sanitizers.
    timeout=30
    [ "$target" = long ] && timeout=10
    dict=()
    [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
    "$build/fuzz/${target}_fuzz" "${dict[@]}" \
      -max_len=$((cap)) -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$run/$target-$worker-" \
      "$corpus" "fuzz/corpus/$target" "$run/seeds/$target" \
      > "$run/$target-$worker.log" 2>&1 &
    pids+=($!)
  done
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done

# The sum of one statistic over a target's workers.
sum() {
  cat "$run/$1"-*.log | awk -v key="stat::$2:" '$1 == key { s += $2 } END { print s + 0 }'
}

for target in $targets; do
  echo "== $target: $jobs worker(s), $seconds s"
  echo "executions: $(sum "$target" number_of_executed_units)"
  echo "executions per second, per worker:" \
    "$(cat "$run/$target"-*.log | awk '$1 == "stat::average_exec_per_sec:" { print $2 }' | tr '\n' ' ')"
  echo "slowest input: $(cat "$run/$target"-*.log |
    awk '$1 == "stat::slowest_unit_time_sec:" && $2 > s { s = $2 } END { print s + 0 }') s"
  # Coverage of the whole corpus now, every worker's finds together.
  replay=$("$build/fuzz/${target}_fuzz" -runs=0 "$build/campaign/corpus/$target" \
    "fuzz/corpus/$target" "$run/seeds/$target" 2>&1)
  echo "coverage: $(echo "$replay" | grep -m 1 INITED | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+')"
  found=$(find "$run" -maxdepth 1 -name "$target-*-*" -type f | sort)
  reports=$(cat "$run/$target"-*.log | grep -E '^(==[0-9]+== ?)?ERROR:|^SUMMARY:' || true)
  if [ -z "$found$reports" ]; then
    echo "found: nothing"
  else
    echo "found:"
    [ -z "$found" ] || echo "$found"
    [ -z "$reports" ] || echo "$reports"
  fi
done
echo "logs: $run"
if [ "$failed" -ne 0 ]; then
  grep -l -E '^(==[0-9]+== ?)?ERROR:|^SUMMARY:' "$run"/*.log |
    while IFS= read -r log; do
      echo "== $log"
      tail -n 60 "$log"
    done
fi
exit "$failed"
