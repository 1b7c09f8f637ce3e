#!/usr/bin/env python3
"""Tests of tools/bench_compare.py, the summary of tools/bench-compare.sh, on small results files
beside this file (trig_*.json: our transforms and FFTW's, repetitions with their aggregates, times
in several units, a benchmark each side ran alone; coo_*.json: the sparse program's unmarked
names of ours beside Eigen's). Each test writes a runs.tsv as the script does, runs the summary as
a program and reads its output and exit status; no output may hold a Python traceback."""
import importlib.util
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "bench_compare.py")
TRIG = ("vek_bench_trig", "kind0/fwd/(4096|8192)")
COO = ("vek_bench_coo", "BM_mv_")


def load_module():
    spec = importlib.util.spec_from_file_location("bench_compare", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Folder:
    """A results folder in the layout of tools/bench-compare.sh: one run is (program, filter, side,
    results, log, status), results being the name of a fixture file, None (no file written) or
    the text to write; log is the text of the program's output."""

    def __init__(self, runs):
        self.path = tempfile.mkdtemp(prefix="bench_compare_test_")
        lines = []
        for i, (program, filt, side, results, log, status) in enumerate(runs):
            stem = f"{i}.{program}.{side}.1"
            if results is not None:
                target = os.path.join(self.path, stem + ".json")
                if results.endswith(".json") and os.path.isfile(os.path.join(HERE, results)):
                    shutil.copy(os.path.join(HERE, results), target)
                else:
                    with open(target, "w") as f:
                        f.write(results)
            with open(os.path.join(self.path, stem + ".log"), "w") as f:
                f.write(log)
            lines.append("\t".join([program, filt, side, "1", str(status), stem + ".json", stem + ".log"]))
        with open(os.path.join(self.path, "runs.tsv"), "w") as f:
            f.write("".join(l + "\n" for l in lines))

    def summary(self):
        return summarise(self.path)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def summarise(folder):
    p = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True, text=True, timeout=60)
    return p.returncode, p.stdout, p.stderr


def run(prog_filter, side, results, log="", status=0):
    return (prog_filter[0], prog_filter[1], side, results, log, status)


def row(out, name):
    """The words of the summary's row for a benchmark (name, who, base, unit, current, unit, ratio)."""
    for line in out.splitlines():
        words = line.split()
        if words and words[0] == name:
            return words
    return None


class Classification(unittest.TestCase):
    # (program, benchmark name, whose), read from the names the programs in bench/ register
    CASES = [
        ("vek_bench_trig", "vek/d/kind0/fwd/8192/at520/manual_time", "ours"),
        ("vek_bench_trig", "fftw/s/kind3/bwd/4096/at0/manual_time", "peer"),
        ("vek_bench_poisson", "vek/2d/DDPP/threads:1", "ours"),
        ("vek_bench_poisson", "fftw/sphere/1024x512", "peer"),
        ("vek_bench_dgemm", "dgemm/1000x1000x1000/ours", "ours"),
        ("vek_bench_dgemm", "dgemm/1000x1000x1000/openblas", "peer"),
        ("vek_bench_tp_tb", "dtpmv/LN/n=2000/inc=1/ours_f/real_time", "ours"),
        ("vek_bench_dft", "c64/1024/fftw_nosimd", "peer"),
        ("vek_bench_dft_real", "ours<false>/1024", "ours"),
        ("vek_bench_dft_fast", "cube_fftw_measure_d/32", "peer"),
        ("vek_bench_dft_fast", "cube_general_d/32", "ours"),
        ("vek_bench_fft", "conv/fftw_once/1000x1000", "peer"),
        ("vek_bench_coo", "BM_mv_ng64/3", "ours"),
        ("vek_bench_coo", "BM_mv_sym_eigen/3", "peer"),
        ("vek_bench_coosv", "BM_one_vector<i32>/1", "ours"),
        ("vek_bench_csr0_mv", "(BM_eigen_ng<double, i64>)/0", "peer"),
        ("vek_bench_csr0_mv", "BM_streaming_add", "peer"),
        ("vek_bench_csr_mv", "BM_free32<chain_rows<0>>/1", "peer"),
        ("vek_bench_csr_sv", "BM_paired_sv/0/1/iterations:1", "?"),
        ("vek_bench_dia", "BM_csr_mv_ng/2", "ours"),
        ("vek_bench_diasv", "BM_bound_diagonal", "peer"),
        ("vek_bench_skyline", "BM_skysv/64/1", "ours"),
        ("vek_bench_complex_kern", "vek_blas_qj_zgemm_ker0_full/64x64x256", "ours"),
        ("vek_bench_complex_kern", "peak/mulpd+addpd/6", "peer"),
        ("vek_bench_complex_vyr_kern", "zgemm_vyr/220x64x256/0_1/real_time", "ours"),
        ("vek_bench_pscorr", "zq_zorsCrossCorrNorm_32f/32x8192/real_time", "ours"),
        ("vek_bench_psconv", "ownConv_32f/4000x32/repeats:3/real_time", "ours"),
        ("vek_bench_psconv", "peak_64f/6+6/repeats:3/real_time", "peer"),
        ("vek_bench_lapack_helpers", "ref/dgtts2", "peer"),
        ("vek_bench_lapack_tuned", "ours_blocked/dlasr/100", "ours"),
        ("vek_bench_lapack_tuned", "stream_read/1048576", "peer"),
        ("vek_bench_level1", "stream/classic-triad/16M", "peer"),
        ("vek_bench_xblas", "ddot_x/212/1000", "ours"),
        ("vek_bench_xblas", "our ddot/1000", "ours"),
        ("vek_bench_xblas", "libqd dd_real/1000", "peer"),
        ("vek_bench_xblas", "reference ddot_/1000", "peer"),
        ("vek_bench_dtrsm_kern", "left/ll/64/8", "ours"),
        ("vek_bench_dtrsm_kern", "left/restore-only/64/8", "peer"),
        ("vek_bench_dtrmm", "dgemm_equal_flops/L/1000x1000/real_time", "ours"),
        ("vek_bench_trmv_trsv", "dmv_thr/ln/n=2000/threads=2/real_time", "ours"),
        ("vek_bench_band", "dsbmv_U/n4000/k16/before", "peer"),
        # a name without a marker in a program the rule does not know
        ("vek_bench_new", "BM_something/1", "?"),
        ("vek_bench_gemv", "sgemv/N/360x360", "?"),
    ]

    def test_names(self):
        whose = load_module().whose
        for program, name, expected in self.CASES:
            with self.subTest(program=program, name=name):
                self.assertEqual(whose(program, name), expected)


class Summary(unittest.TestCase):
    def folder(self, runs):
        f = Folder(runs)
        self.addCleanup(f.close)
        return f

    def summary(self, runs):
        rc, out, err = self.folder(runs).summary()
        self.assertNotIn("Traceback", out + err)
        return rc, out, err

    def test_rows_of_ours_and_peers_and_one_sided(self):
        rc, out, _ = self.summary([
            run(TRIG, "base", "trig_base.json"), run(TRIG, "current", "trig_current.json"),
            run(COO, "base", "coo_base.json"), run(COO, "current", "coo_current.json"),
        ])
        self.assertEqual(rc, 0, out)
        # (name, whose, current / base): times in different units, the median of the repetitions
        # without their aggregate
        expected = [
            ("vek/d/kind0/fwd/8192/at0/manual_time", "ours", 22.0 / 20.0),
            ("fftw/d/kind0/fwd/8192/at0/manual_time", "peer", 30.3 / 30.0),
            ("vek/d/kind0/fwd/8192/at520/manual_time", "ours", 21.0 / 20.0),
            ("BM_mv_ng64/0", "ours", 1.8 / 2.0),
            ("BM_mv_eigen/0", "peer", 1.0),
        ]
        for name, who, ratio in expected:
            with self.subTest(name=name):
                words = row(out, name)
                self.assertIsNotNone(words, out)
                self.assertEqual(words[1], who)
                self.assertAlmostEqual(float(words[-1]), ratio, places=3)
        self.assertIsNone(row(out, "vek/d/kind0/fwd/8192/at520/manual_time_mean"), out)
        ours = math.exp(sum(math.log(r) for _, w, r in expected if w == "ours") / 3)
        peers = math.exp(sum(math.log(r) for _, w, r in expected if w == "peer") / 2)
        self.assertIn(f"geometric mean of current/base over 3 our benchmarks: {ours:.3f}", out)
        self.assertIn(f"geometric mean of current/base over 2 peers' benchmarks (the run's noise): {peers:.3f}", out)
        self.assertIn("vek_bench_trig  base only  vek/d/kind0/fwd/4096\n", out)
        self.assertIn("vek_bench_trig  current only  vek/d/kind0/fwd/8192/at1040/manual_time\n", out)
        self.assertIsNone(row(out, "vek/d/kind0/fwd/4096"))
        self.assertNotIn("error:", out)

    def test_runs_without_results(self):
        # (what the base run left, the reason its error line must give)
        cases = [
            (None, "no results file"),
            ("", "empty results file"),
            ("timings follow\n", "results file is not Google Benchmark JSON"),
            ("[]", "results file is not Google Benchmark JSON"),
            (json.dumps({"context": {}, "benchmarks": []}), "no benchmarks in the results file"),
        ]
        for results, message in cases:
            with self.subTest(results=results):
                rc, out, _ = self.summary([run(TRIG, "base", results), run(TRIG, "current", "trig_current.json"),
                                           run(COO, "base", "coo_base.json"), run(COO, "current", "coo_current.json")])
                self.assertEqual(rc, 1, out)
                lines = out.splitlines()
                self.assertIn(f"error: vek_bench_trig '{TRIG[1]}': no results from the base build in round 1: {message}\n",
                              out)
                self.assertIn(f"error: vek_bench_trig '{TRIG[1]}': nothing to compare (no benchmark that both builds ran)",
                              lines)
                # the other program is still compared
                self.assertEqual(row(out, "BM_mv_ng64/0")[1], "ours")

    def test_filter_that_matches_nothing(self):
        flt = ("vek_bench_trig", "^no-such-benchmark$")
        said = "Failed to match any benchmarks against regex: ^no-such-benchmark$\n"
        for results, status in (("", 0), (None, 0), (None, 1)):
            with self.subTest(results=results, status=status):
                rc, out, _ = self.summary([run(flt, "base", results, said, status),
                                           run(flt, "current", results, said, status)])
                self.assertEqual(rc, 1, out)
                errors = [l for l in out.splitlines() if l.startswith("error: ")]
                self.assertIn("error: vek_bench_trig '^no-such-benchmark$': nothing to compare "
                              "(no benchmark that both builds ran)", errors)
                for side in ("base", "current"):
                    self.assertTrue(any(f"no results from the {side} build" in l and "the filter matched no benchmark" in l
                                        and said.strip() in l for l in errors), out)
                    if status:
                        self.assertTrue(any(f"the {side} build's program exited with status {status}" in l
                                            for l in errors), out)
                self.assertIn("geometric mean of current/base over our benchmarks: none compared", out)

    def test_failed_benchmark_and_exit_status(self):
        with open(os.path.join(HERE, "coo_base.json")) as f:
            data = json.load(f)
        data["benchmarks"][0].update(error_occurred=True, error_message="kernel missing")
        rc, out, _ = self.summary([run(COO, "base", json.dumps(data)),
                                   run(COO, "current", "coo_current.json", "no vek_spblas_qj_dcoo\n", 3)])
        self.assertEqual(rc, 1, out)
        self.assertIn(f"error: vek_bench_coo '{COO[1]}': BM_mv_ng64/0 failed on the base side: kernel missing", out)
        self.assertIn(f"error: vek_bench_coo '{COO[1]}': the current build's program exited with status 3 in round 1: "
                      "no vek_spblas_qj_dcoo", out)
        self.assertIn("vek_bench_coo  current only  BM_mv_ng64/0\n", out)
        self.assertEqual(row(out, "BM_mv_eigen/0")[1], "peer")

    def test_folder_without_runs(self):
        empty = tempfile.mkdtemp(prefix="bench_compare_test_")
        self.addCleanup(shutil.rmtree, empty, True)
        rc, out, err = summarise(empty)
        self.assertEqual(rc, 2)
        self.assertNotIn("Traceback", out + err)
        self.assertIn(f"error: no runs.tsv in {empty}", out)


if __name__ == "__main__":
    unittest.main()
