#!/usr/bin/env python3
"""The whole program on one long answer, beside baselines from the same run.

The entry: 10^7 binary digits (fixed seed), answered in base 10. Its answer
has 10^7 digits and its fraction line about 6 * 10^6, all by GMP's route.
The programs take turns, each round; for each, the min and median wall time
and peak memory (maximum resident set) over the rounds:

- numerica: the program, its radix text on the hardware's threads;
- numerica_gmp_text: the same program with GMP's single-threaded mpz_get_str
  for every number (the program before the threads);
- numerica_gmp_work: GMP's own single-threaded work for the same output
  (reading the entry, three mpz_get_str), no dialogue.

Usage: bench/big_answer.py BUILD_DIR [ROUNDS]   (the bench preset's build)
"""
import os
import random
import statistics
import subprocess
import sys
import time


def entry(path):
    if os.path.exists(path):
        return
    rng = random.Random(19)
    bits = "1" + "".join(rng.choice("01") for _ in range(10**7 - 2)) + "1"
    with open(path, "w") as f:
        f.write("2 10\n" + bits + "\n\n0 0\n")


def run(program, path):
    """Wall seconds and peak memory (KB) of one run; its output."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        child = subprocess.Popen([program], stdin=stdin, stdout=subprocess.PIPE)
        out = child.stdout.read()
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{program} failed with {child.returncode}")
    return seconds, usage.ru_maxrss, out


def main():
    build = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    path = os.path.join(build, "big_answer.txt")
    entry(path)
    programs = {
        "numerica": os.path.join(build, "numerica"),
        "numerica_gmp_text": os.path.join(build, "bench", "numerica_gmp_text"),
        "numerica_gmp_work": os.path.join(build, "bench", "numerica_gmp_work"),
    }
    # The same bytes first: the two programs alike, GMP's lines within them.
    outs = {name: run(program, path)[2] for name, program in programs.items()}
    if outs["numerica"] != outs["numerica_gmp_text"]:
        sys.exit("the two programs' outputs differ")
    fraction, answer = outs["numerica_gmp_work"].split(b"\n")[:2]
    if (fraction + b"\n" not in outs["numerica"] or
            b" 0." + answer + b"\n" not in outs["numerica"]):
        sys.exit("GMP's lines are not the program's")

    times = {name: [] for name in programs}
    peaks = {name: [] for name in programs}
    for _ in range(rounds):
        for name, program in programs.items():
            seconds, peak, _ = run(program, path)
            times[name].append(seconds)
            peaks[name].append(peak)
    work = times["numerica_gmp_work"]
    print(f"{os.cpu_count()} cores, {rounds} rounds")
    print("| program | min s | median s | min : GMP's work | median : GMP's work"
          " | peak MB (max) |")
    print("|---|---|---|---|---|---|")
    for name in programs:
        t = times[name]
        print(f"| {name} | {min(t):.2f} | {statistics.median(t):.2f} "
              f"| {min(t) / min(work):.2f} "
              f"| {statistics.median(t) / statistics.median(work):.2f} "
              f"| {max(peaks[name]) / 1024:.0f} |")


if __name__ == "__main__":
    main()
