#!/bin/sh
# Times the one-shot filter, `numerica M N` with 100,000 entries on stdin,
# against the same entries piped into the dialogue, for a few base pairs;
# the two take turns for 21 rounds and each gets the median of its rounds.
#
# Usage: bench/one_shot.sh [BUILD_DIR]   (such as the bench preset's)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/bench}
python3 - "$build/numerica" "$build" <<'PY'
import os, statistics, subprocess, sys, time
program, build = sys.argv[1:]
for m, n in [(10, 2), (16, 10), (7, 36)]:
    entries = os.path.join(build, f"entries_{m}_{n}.txt")
    if not os.path.exists(entries):
        with open(entries, "wb") as out:
            subprocess.run([sys.executable, "bench/make_batch.py", "100000",
                            "--pair", str(m), str(n)], stdout=out, check=True)
    dialogue = entries + ".dialogue"
    with open(entries, "rb") as f, open(dialogue, "wb") as out:
        out.write(f"{m} {n}\n".encode() + f.read() + b"\n0 0\n")
    runs = {"one-shot": ([program, str(m), str(n)], entries),
            "dialogue": ([program], dialogue)}
    wall = {name: [] for name in runs}
    cpu = {name: [] for name in runs}
    for _ in range(21):
        for name, (args, stdin) in runs.items():
            with open(stdin, "rb") as f, open(os.devnull, "wb") as out:
                start = time.perf_counter()
                child = subprocess.Popen(args, stdin=f, stdout=out)
                _, status, usage = os.wait4(child.pid, 0)
                wall[name].append(time.perf_counter() - start)
                cpu[name].append(usage.ru_utime + usage.ru_stime)
                assert status == 0, args
    print(f"{m}→{n}: " + ", ".join(
        f"{name} {statistics.median(wall[name]) * 1000:.1f} ms wall "
        f"{statistics.median(cpu[name]) * 1000:.1f} ms CPU" for name in runs))
PY
