#!/usr/bin/env python3
"""Summarises the runs of tools/bench-compare.sh: for each benchmark of our library (names with
"/ours"), the median real time of the base and the current build over all rounds and repetitions,
and their ratio."""
import collections
import glob
import json
import os
import statistics
import sys


def main(folder):
    times = collections.defaultdict(lambda: {"base": [], "current": []})
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        prog, side = os.path.basename(path).split(".")[:2]
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" or "/ours" not in b["name"]:
                continue
            times[(prog, b["name"])][side].append(b["real_time"])
    width = max((len(n) for _, n in times), default=10)
    print(f"{'benchmark':<{width}}  {'base':>12}  {'current':>12}  current/base")
    ratios = []
    for (prog, name), t in sorted(times.items()):
        if not t["base"] or not t["current"]:
            continue
        b, c = statistics.median(t["base"]), statistics.median(t["current"])
        ratios.append(c / b)
        print(f"{name:<{width}}  {b:12.1f}  {c:12.1f}  {c / b:8.3f}")
    if ratios:
        print(f"geometric mean of current/base over {len(ratios)} benchmarks: "
              f"{statistics.geometric_mean(ratios):.3f}")


if __name__ == "__main__":
    main(sys.argv[1])
