#!/usr/bin/python3
"""The zero-based CSR products against scipy.sparse on the same matrices, in the same run.

usage: /usr/bin/python3 bench/bench_csr0_scipy.py [BUILD_DIR] [--cpu N] [--reps R]

As bench_csr_scipy.py (whose matrices, pinning, timing and loading it uses): per matrix, the
median of R repetitions of

  ng d   y := 0.5*y + A*x    by dcsr0ng__c__mvout_par over all rows (32-bit and 64-bit builds)
         against scipy's csr_matvec (y += A*x, the loop behind A @ x without its allocation);
  ng z   the same in double complex;
  tg d   y := 0.5*y + A^T*x  by dcsr0tg__c__mvout_par against scipy's csc_matvec on the same
         arrays (y += A^T*x).

Ratio printed: scipy's time / ours (above 1: ours faster).
"""
import argparse
import os
import sys

import numpy as np
from scipy.sparse import _sparsetools

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_csr_scipy import BUILDS, Vek, banded, idlest_cpu, p, power_law, random_rows, timed  # noqa: E402


def bench(vek, name, A, reps, rng):
    m = A.shape[0]
    ip, ix = A.indptr.astype(np.int32), A.indices.astype(np.int32)
    for letter, code, t in (('d', 'ng__c', np.float64), ('z', 'ng__c', np.complex128), ('d', 'tg__c', np.float64)):
        data = A.data.astype(t)
        x = rng.uniform(-1, 1, m).astype(t)
        y0 = rng.uniform(-1, 1, m).astype(t)
        if letter == 'z':
            data = data + 1j * rng.uniform(-1, 1, A.nnz)
            x = x + 1j * rng.uniform(-1, 1, m)
        alpha, beta = np.array([1.0], t), np.array([0.5], t)
        res = {}
        for bits, (prefix, it) in BUILDS.items():
            f = vek.kernel(f'{prefix}{letter}csr0{code}__mvout_par', 12)
            cols = A.indices.astype(it)
            rb, re = A.indptr[:-1].astype(it), A.indptr[1:].astype(it)
            one, mm = np.array([1], it), np.array([m], it)
            y = y0.copy()
            args = [p(one), p(mm), p(mm), p(mm), p(alpha), p(data), p(cols), p(rb), p(re), p(x), p(y), p(beta)]
            res[bits] = timed(lambda: f(*args), reps)[0]
        y = y0.copy()
        peer = _sparsetools.csr_matvec if code == 'ng__c' else _sparsetools.csc_matvec
        sc = timed(lambda: peer(m, m, ip, ix, data, x, y), reps)[0]
        line = f'{letter}{code[:2]} {name:9s} nnz={A.nnz:8d}'
        for bits in (32, 64):
            line += f'  ours{bits} {res[bits] * 1e3:7.3f} ms (x{sc / res[bits]:.2f})'
        print(line + f'  scipy {sc * 1e3:7.3f} ms', flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=15)
    a = ap.parse_args()
    cpu = a.cpu if a.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    print(f'pinned to processor {cpu}; times are the best of {a.reps}; (xR) = scipy time / ours')
    vek = Vek(a.build)
    rng = np.random.default_rng(1)
    for name, A in (('banded', banded(200000, rng)), ('random', random_rows(250000, np.full(250000, 8), rng)),
                    ('powerlaw', power_law(200000, rng))):
        bench(vek, name, A, a.reps, rng)


if __name__ == '__main__':
    main()
