#!/usr/bin/env python3
"""Summarises the runs of tools/bench-compare.sh.

    bench_compare.py FOLDER

FOLDER holds runs.tsv, written by the script: one line per run of a program, with tab-separated
fields program, filter, side (base or current), round, exit status, results file and log file
(file names relative to FOLDER). For each program and filter, every benchmark that both sides ran
gets a row: the median real time of the base and the current build over all rounds and
repetitions (aggregates left out) and their ratio, current / base (below 1 is faster).

Each row says whose code it times, decided by the benchmark's name. The name is cut into words at
every character that is not a letter or a digit ("BM_eigen_ng<double, i64>" gives bm, eigen, ng,
double, i64) and compared without case; the first rule that holds decides:

  ?     a word is paired: the benchmark times our kernel and a peer's back to back (its time is
        neither's);
  peer  a word names another library or a yardstick built into the program: openblas, eigen,
        scipy, ref, reference, glibc, std, libqd, qd, before (an earlier build of ours loaded
        from VEK_BENCH_BEFORE: the same file on both sides), a word starting with fftw (fftw,
        fftwf, fftw_nosimd ...), stream (stream, stream_read, streaming add) or peak, or the words
        bound, restore (the copy-back-only runs) and free32 (the order-free row loops of
        vek_bench_csr_mv);
  ours  a word is ours, our, mine, vek or zq (our exported names begin vek_ or zq_);
  ours  the program is one whose names carry no marker for our own kernels and whose every
        unmarked benchmark calls one (OURS_WHEN_UNMARKED below, read from the sources in bench/:
        the sparse programs' BM_ names, the extended-precision members' "ddot_x/212", the
        convolutions' "Convolve_direct_32f", the DTRSM kernels' "left/ll", our DGEMM's
        "dgemm_equal_flops", the threaded slices' "dmv_thr" ...);
  ?     otherwise: the name does not say.

Rows marked ? are listed but left out of both geometric means. The geometric mean of current / base
is printed over our rows and, apart, over the peers' rows. Both builds run the same peer library,
so a peer's ratio shows the noise of the run.

Benchmarks that only one side ran are listed by name and side. A run that exited with a non-zero
status, gave no results file or an empty or unreadable one, matched no benchmark or reported a
benchmark's error, and a program with nothing to compare, is reported by name on a line of its own
starting with "error:"; the exit status is then 1 (2 when FOLDER holds no runs.tsv).
"""
import collections
import json
import math
import os
import re
import statistics
import sys

PEER_WORDS = {"openblas", "eigen", "scipy", "ref", "reference", "glibc", "std", "libqd", "qd", "before",
              "bound", "restore", "free32"}
PEER_PREFIXES = ("fftw", "stream", "peak")
OUR_WORDS = {"ours", "our", "mine", "vek", "zq"}
MIXED_WORDS = {"paired"}
OURS_WHEN_UNMARKED = {
    "vek_bench_bsrsv", "vek_bench_complex_vyr_kern", "vek_bench_coo", "vek_bench_coosv", "vek_bench_csr0_mv",
    "vek_bench_csr_mm", "vek_bench_csr_mv", "vek_bench_csr_sv", "vek_bench_dia", "vek_bench_diasv",
    "vek_bench_dft_fast", "vek_bench_dft_smallradix", "vek_bench_dtrmm", "vek_bench_dtrsm_kern",
    "vek_bench_psconv", "vek_bench_skyline", "vek_bench_symv", "vek_bench_trmv_trsv", "vek_bench_xblas",
    "vek_bench_xblas_band_tri", "vek_bench_xblas_gemm", "vek_bench_xblas_gemv", "vek_bench_xblas_gemv2",
    "vek_bench_xblas_symv",
}

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
FIELDS = ("program", "filter", "side", "round", "status", "results", "log")
SIDES = ("base", "current")


def whose(program, name):
    """"ours", "peer" or "?" for a benchmark of the program, by the rule of the module's head."""
    words = [w for w in re.split(r"[^0-9a-z]+", name.lower()) if w]
    if any(w in MIXED_WORDS for w in words):
        return "?"
    if any(w in PEER_WORDS or w.startswith(PEER_PREFIXES) for w in words):
        return "peer"
    if any(w in OUR_WORDS for w in words):
        return "ours"
    if program in OURS_WHEN_UNMARKED:
        return "ours"
    return "?"


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.4g} {unit}"
    return f"{ns:.4g} ns"


def read_runs(folder):
    """The runs of runs.tsv as dictionaries, or None when there is none."""
    path = os.path.join(folder, "runs.tsv")
    if not os.path.isfile(path):
        return None
    runs = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) != len(FIELDS):
                continue
            runs.append(dict(zip(FIELDS, parts)))
    return runs


def log_hint(folder, run):
    """A line of the run's log worth quoting: Google Benchmark's own complaint, else the last line."""
    path = os.path.join(folder, run["log"]) if run["log"] else ""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = [l.strip() for l in f if l.strip()]
    except OSError:
        return ""
    for l in lines:
        if l.startswith("Failed to match any benchmarks"):
            return l
    return lines[-1][:200] if lines else ""


def load_results(folder, run):
    """(benchmarks, problem): the non-aggregate benchmarks of a run's results file, or why none."""
    path = os.path.join(folder, run["results"])
    if not os.path.isfile(path):
        return [], "no results file"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError as e:
        return [], f"results file unreadable ({e.strerror})"
    if not text.strip():
        return [], "empty results file"
    try:
        data = json.loads(text)
    except ValueError:
        return [], "results file is not Google Benchmark JSON"
    if not isinstance(data, dict) or not isinstance(data.get("benchmarks"), list):
        return [], "results file is not Google Benchmark JSON"
    found = [b for b in data["benchmarks"]
             if isinstance(b, dict) and isinstance(b.get("name"), str) and b.get("run_type") != "aggregate"]
    if not found:
        return [], "no benchmarks in the results file"
    return found, None


def summarise(folder, out=sys.stdout):
    """Prints the summary of FOLDER; returns the exit status."""
    runs = read_runs(folder)
    if runs is None:
        print(f"error: no runs.tsv in {folder} (it is written by tools/bench-compare.sh)", file=out)
        return 2
    if not runs:
        print(f"error: no runs listed in {os.path.join(folder, 'runs.tsv')}", file=out)
        return 1

    groups = collections.OrderedDict()  # (program, filter) -> name -> side -> [ns]
    errors = []
    failed = collections.OrderedDict()  # (program, filter, name, side) -> message
    for run in runs:
        key = (run["program"], run["filter"])
        times = groups.setdefault(key, collections.OrderedDict())
        label = f"{run['program']} '{run['filter']}'"
        side, rnd = run["side"], run["round"]
        if run["status"] != "0":
            hint = log_hint(folder, run)
            errors.append(f"{label}: the {side} build's program exited with status {run['status']} in round {rnd}"
                          + (f": {hint}" if hint else "") + f" (log {os.path.join(folder, run['log'])})")
        found, problem = load_results(folder, run)
        if problem:
            hint = log_hint(folder, run)
            if hint.startswith("Failed to match"):
                problem += "; the filter matched no benchmark"
            errors.append(f"{label}: no results from the {side} build in round {rnd}: {problem}"
                          + (f" ({hint})" if hint else ""))
            continue
        for b in found:
            name = b["name"]
            if b.get("error_occurred"):
                failed.setdefault((run["program"], run["filter"], name, side), b.get("error_message", ""))
                continue
            scale = UNIT_NS.get(b.get("time_unit", "ns"))
            t = b.get("real_time")
            if scale is None or not isinstance(t, (int, float)) or not math.isfinite(t) or t <= 0:
                failed.setdefault((run["program"], run["filter"], name, side), "no usable real_time")
                continue
            times.setdefault(name, {s: [] for s in SIDES})[side].append(t * scale)
    for (prog, filt, name, side), message in failed.items():
        errors.append(f"{prog} '{filt}': {name} failed on the {side} side" + (f": {message}" if message else ""))

    ratios = {"ours": [], "peer": [], "?": []}
    one_sided = []
    for (prog, filt), times in groups.items():
        rows = []
        for name, t in times.items():
            if t["base"] and t["current"]:
                b, c = statistics.median(t["base"]), statistics.median(t["current"])
                rows.append((name, whose(prog, name), b, c))
            else:
                one_sided.append((prog, "base" if t["base"] else "current", name))
        if not rows:
            errors.append(f"{prog} '{filt}': nothing to compare (no benchmark that both builds ran)")
            continue
        width = max(len(r[0]) for r in rows + [("benchmark",)])
        print(f"{prog} '{filt}'", file=out)
        print(f"  {'benchmark':<{width}}  {'who':<4}  {'base':>11}  {'current':>11}  current/base", file=out)
        for name, who, b, c in rows:
            ratios[who].append(c / b)
            print(f"  {name:<{width}}  {who:<4}  {show_time(b):>11}  {show_time(c):>11}  {c / b:8.3f}", file=out)
        print(file=out)

    for who, what in (("ours", "our benchmarks"), ("peer", "peers' benchmarks (the run's noise)")):
        if ratios[who]:
            print(f"geometric mean of current/base over {len(ratios[who])} {what}: "
                  f"{statistics.geometric_mean(ratios[who]):.3f}", file=out)
        else:
            print(f"geometric mean of current/base over {what}: none compared", file=out)
    if ratios["?"]:
        print(f"{len(ratios['?'])} rows marked ? (the name says neither ours nor a peer's) are in neither mean",
              file=out)
    if one_sided:
        print("\nran on one side only:", file=out)
        for prog, side, name in one_sided:
            print(f"  {prog}  {side} only  {name}", file=out)
    if errors:
        print(file=out)
        for e in errors:
            print(f"error: {e}", file=out)
        return 1
    return 0


def main(argv):
    if len(argv) != 2:
        print("usage: bench_compare.py FOLDER", file=sys.stderr)
        return 2
    try:
        return summarise(argv[1])
    except Exception as e:  # a summary must end in a message, never in a traceback
        print(f"error: the summary of {argv[1]} failed: {type(e).__name__}: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
