#!/usr/bin/python3
"""The one-based CSR products against scipy.sparse on the same matrices, in the same run.

usage: /usr/bin/python3 bench/bench_csr_scipy.py [BUILD_DIR] [--cpu N] [--reps R]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so; the stand-in core is
loaded and hands out the kernels by name, as the core does. The process pins itself to one
processor (--cpu, else the idlest over one second, as tools/bench-common.sh chooses) and times, per
matrix, the best and the median of R repetitions of:

  matrix-vector  y := 0.5*y + A*x by dcsr1ng__f__mvout_par over all rows (32-bit and 64-bit
                 builds) against scipy's own CSR matrix-vector loop (csr_matvec, y += A*x, the
                 kernel behind A @ x without its allocation) and A @ x;
  matrix-matrix  C := 0.5*C + A*B by dcsr1ng / zcsr1ng__f__mmout_par over all columns (32-bit build)
                 against scipy's A @ B (B column-major as ours; scipy's product allocates C).

Matrices as bench_csr_mv.cpp builds them: banded (13 diagonals), random (8 random columns per
row) and power-law (row lengths ~ 1/rank, shuffled), 1.4 to 2.6 million entries; the matrix of
bench_csr_mm.cpp (20,000 rows of 8 random columns) for the matrix-matrix products.

Ratio printed: scipy's time / ours (above 1: ours faster).
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

import numpy as np
import scipy.sparse as sp
from scipy.sparse import _sparsetools


def idlest_cpu():
    def sample():
        out = {}
        with open('/proc/stat') as f:
            for line in f:
                if line.startswith('cpu') and line[3].isdigit():
                    v = line.split()
                    out[int(v[0][3:])] = int(v[4]) + int(v[5])
        return out
    a = sample()
    time.sleep(1)
    b = sample()
    allowed = os.sched_getaffinity(0)
    return max((c for c in b if c in allowed), key=lambda c: b[c] - a.get(c, 0))


def timed(f, reps):
    f()  # warm
    ts = []
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t0)
    return min(ts), statistics.median(ts)


def banded(m, rng):
    rows, cols = [], []
    for d in range(-6, 7):
        i = np.arange(max(0, -d), min(m, m - d))
        rows.append(i), cols.append(i + d)
    r, c = np.concatenate(rows), np.concatenate(cols)
    return sp.csr_matrix((rng.uniform(-1, 1, r.size), (r, c)), shape=(m, m))


def random_rows(m, lengths, rng):
    r = np.repeat(np.arange(m), lengths)
    c = rng.integers(0, m, r.size)
    A = sp.csr_matrix((rng.uniform(-1, 1, r.size), (r, c)), shape=(m, m))
    A.sum_duplicates()
    A.sort_indices()
    return A


def power_law(m, rng):
    lengths = np.minimum(m, 1 + 40000 // (1 + np.arange(m))) + 4
    rng.shuffle(lengths)
    return random_rows(m, lengths, rng)


class Vek:
    def __init__(self, build):
        lib = os.path.join(os.path.abspath(build), 'lib')
        self.core = ctypes.CDLL(os.path.join(lib, 'libvek_core.so'), mode=ctypes.RTLD_GLOBAL)
        self.core.vek_core_load.argtypes = [ctypes.c_char_p]
        self.core.vek_core_kernel.argtypes = [ctypes.c_char_p]
        self.core.vek_core_kernel.restype = ctypes.c_void_p
        if self.core.vek_core_load(os.path.join(lib, 'libvek_qj.so').encode()) != 0:
            sys.exit('the core could not load the kernel library')

    def kernel(self, name, nargs):
        addr = self.core.vek_core_kernel(name.encode())
        if not addr:
            sys.exit(f'{name}: not found')
        return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * nargs))(addr)


def p(a):
    return ctypes.c_void_p(a.ctypes.data)


BUILDS = {32: ('vek_spblas_lp64_qj_', np.int32), 64: ('vek_spblas_qj_', np.int64)}


def bench_mv(vek, name, A, reps, rng):
    m = A.shape[0]
    x = rng.uniform(-1, 1, m)
    y0 = rng.uniform(-1, 1, m)
    alpha, beta = np.array([1.0]), np.array([0.5])
    res = {}
    for bits, (prefix, it) in BUILDS.items():
        f = vek.kernel(prefix + 'dcsr1ng__f__mvout_par', 12)
        cols = (A.indices + 1).astype(it)
        rb, re = (A.indptr[:-1] + 1).astype(it), (A.indptr[1:] + 1).astype(it)
        one, mm = np.array([1], it), np.array([m], it)
        y = y0.copy()
        args = [p(one), p(mm), p(mm), p(mm), p(alpha), p(A.data), p(cols), p(rb), p(re), p(x), p(y), p(beta)]
        res[f'ng{bits}'] = timed(lambda: f(*args), reps)
    ip, ix = A.indptr.astype(np.int32), A.indices.astype(np.int32)
    y = y0.copy()
    res['csr_matvec'] = timed(lambda: _sparsetools.csr_matvec(m, m, ip, ix, A.data, x, y), reps)
    A32 = sp.csr_matrix((A.data, ix, ip), shape=A.shape)
    res['A@x'] = timed(lambda: A32 @ x, reps)
    sc = res['csr_matvec'][1]
    line = f'mv {name:9s} nnz={A.nnz:8d}'
    for k in ('ng32', 'ng64'):
        line += f'  {k} {res[k][1] * 1e3:7.3f} ms (x{sc / res[k][1]:.2f})'
    line += f'  scipy csr_matvec {sc * 1e3:7.3f} ms, A@x {res["A@x"][1] * 1e3:7.3f} ms'
    print(line, flush=True)


def bench_mm(vek, A, n, letter, reps, rng):
    m = A.shape[0]
    t = np.complex128 if letter == 'z' else np.float64
    data = A.data.astype(t)
    if letter == 'z':
        data = data + 1j * rng.uniform(-1, 1, A.nnz)
    S = sp.csr_matrix((data, A.indices.astype(np.int32), A.indptr.astype(np.int32)), shape=A.shape)
    B = np.asfortranarray(rng.uniform(-1, 1, (m, n)).astype(t))
    C = np.asfortranarray(rng.uniform(-1, 1, (m, n)).astype(t))
    prefix, it = BUILDS[32]
    f = vek.kernel(f'{prefix}{letter}csr1ng__f__mmout_par', 15)
    cols, rb, re = (S.indices + 1).astype(it), (S.indptr[:-1] + 1).astype(it), (S.indptr[1:] + 1).astype(it)
    one, mm, nn = np.array([1], it), np.array([m], it), np.array([n], it)
    alpha, beta = np.array([1.0], t), np.array([0.5], t)
    args = [p(one), p(nn), p(mm), p(nn), p(mm), p(alpha), p(S.data), p(cols), p(rb), p(re), p(B), p(mm), p(C), p(mm), p(beta)]
    ours = timed(lambda: f(*args), reps)
    theirs = timed(lambda: S @ B, reps)
    print(f'mm {letter} n={n:3d}  ng32 {ours[1] * 1e3:7.3f} ms  scipy A@B {theirs[1] * 1e3:7.3f} ms  (x{theirs[1] / ours[1]:.2f})',
          flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=15)
    ap.add_argument('--only', choices=['mv', 'mm'])
    a = ap.parse_args()
    cpu = a.cpu if a.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    print(f'pinned to processor {cpu}; times are medians of {a.reps}; (xR) = scipy time / ours')
    vek = Vek(a.build)
    rng = np.random.default_rng(1)
    if a.only != 'mm':
        for name, A in (('banded', banded(200000, rng)), ('random', random_rows(250000, np.full(250000, 8), rng)),
                        ('powerlaw', power_law(200000, rng))):
            bench_mv(vek, name, A, a.reps, rng)
    if a.only != 'mv':
        A = random_rows(20000, np.full(20000, 8), rng)
        for letter in ('d', 'z'):
            for n in (8, 32, 128):
                bench_mm(vek, A, n, letter, max(3, a.reps // 3), rng)


if __name__ == '__main__':
    main()
