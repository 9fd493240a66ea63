#!/usr/bin/env python3
"""Ratios of the radix text's benchmark to GMP's in the same run.

Usage: numerica_radix_text_bench --benchmark_repetitions=N
           --benchmark_enable_random_interleaving=true
           --benchmark_format=json > out.json
       bench/radix_text_table.py out.json
Prints, per number (digits, base), GMP's min and median time and, for each
other benchmark of the same number, its times and its ratios to GMP's.
"""
import collections
import json
import sys

BASELINES = {"BM_Gmp": "BM_Split", "BM_GmpNearThreshold": "BM_SplitNearThreshold",
             "BM_GmpBelowThreshold": "BM_SplitBelowThreshold",
             "BM_PaddedInPlace": "BM_Padded"}


def main():
    runs = json.load(open(sys.argv[1]))["benchmarks"]
    times = collections.defaultdict(dict)
    for run in runs:
        if run.get("aggregate_name") not in ("median", "min"):
            continue
        name, digits, base, *rest = run["run_name"].split("/")
        threads = rest[0] if rest and rest[0].isdigit() else ""
        times[(name, int(digits), int(base), threads)][run["aggregate_name"]] = \
            run["real_time"]
    print("| benchmark | digits | base | threads | min ms | median ms "
          "| min : baseline | median : baseline |")
    print("|---|---|---|---|---|---|---|---|")
    for (name, digits, base, threads), t in sorted(
            times.items(), key=lambda item: (item[0][1], item[0][2], item[0][0])):
        baseline = next((b for b, s in BASELINES.items() if s == name), None)
        ratios = ["", ""]
        b = times.get((baseline, digits, base, threads)) or \
            times.get((baseline, digits, base, ""))
        if baseline is not None and b:
            ratios = ["%.2f" % (t["min"] / b["min"]),
                      "%.2f" % (t["median"] / b["median"])]
        threads = {"0": "hardware", "": ""}.get(threads, threads)
        print("| %s | %s | %d | %s | %.3g | %.3g | %s | %s |" % (
            name, f"{digits:,}", base, threads, t["min"], t["median"], *ratios))


if __name__ == "__main__":
    main()
