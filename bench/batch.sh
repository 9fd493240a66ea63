#!/bin/sh
# Times the whole program on a piped batch of typical entries, beside
# baselines in the same run: cat copying the same bytes, the program built
# with the simple long-division writer and, if given, another build of the
# program (an earlier commit, built the same way).
#
# Usage: bench/batch.sh [BUILD_DIR [BASELINE_BUILD_DIR]]
#   (builds with -DNUMERICA_BUILD_BENCHMARKS=ON, such as the bench preset's)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
baseline=${2:-}
batch=$build/batch.txt
[ -f "$batch" ] || python3 bench/make_batch.py 100000 > "$batch"

set -- cat "$build/numerica" "$build/bench/numerica_long_division"
[ -z "$baseline" ] || set -- "$@" "$baseline/numerica"

# Every build must give the same bytes before their times mean anything.
"$build/numerica" < "$batch" > "$build/batch.out"
shift
for program in "$@"; do
  "$program" < "$batch" | cmp - "$build/batch.out"
done

# On a shared machine the load drifts: the programs take turns, round after
# round, and each gets the median of its rounds, in wall-clock and in CPU
# time.
python3 - "$batch" cat "$@" <<'PY'
import os, statistics, subprocess, sys, time
batch, programs = sys.argv[1], sys.argv[2:]
wall = {p: [] for p in programs}
cpu = {p: [] for p in programs}
for _ in range(21):
    for program in programs:
        with open(batch, "rb") as entries, open(os.devnull, "wb") as out:
            start = time.perf_counter()
            child = subprocess.Popen([program], stdin=entries, stdout=out)
            _, status, usage = os.wait4(child.pid, 0)
            wall[program].append(time.perf_counter() - start)
            cpu[program].append(usage.ru_utime + usage.ru_stime)
            assert status == 0, program
for program in programs:
    print(f"{statistics.median(wall[program]) * 1000:8.1f} ms wall "
          f"{statistics.median(cpu[program]) * 1000:8.1f} ms CPU  {program}")
PY
