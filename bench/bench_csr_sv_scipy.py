#!/usr/bin/python3
"""The CSR triangular solves against scipy.sparse.linalg.spsolve_triangular on the same triangles,
in one process and one run.

usage: /usr/bin/python3 bench/bench_csr_sv_scipy.py [BUILD_DIR] [--cpu N] [--reps R]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so; the stand-in core is
loaded and hands out the kernels by name. The process pins itself to one processor (--cpu, else
the idlest over one second) and times, per triangle, the median of R repetitions, the two sides
alternating:

  one vector   dcsr1ntlnf__svout_seq and dcsr0ntlnc__svout_seq (64-bit build) against
               spsolve_triangular(L, b, lower=True) (which checks and copies its operands);
  8 vectors    dcsr1ntlnf__smout_par (C by columns) and dcsr0ntlnc__smout_par (C by rows) against
               spsolve_triangular(L, B).

Triangles as bench_csr_sv.cpp builds them (lower, diagonal last, 1.3 to 1.4 million entries):
banded (12 sub-diagonals), random (16 random columns per row), power-law (row lengths ~ 1/rank).
Also printed: the share of a numpy read sweep's bandwidth that our one-vector solve reaches on the
compulsory bytes (values, columns, row bounds, x read and written).

Ratio printed: scipy's time / ours (above 1: ours faster).
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import numpy as np
import scipy.sparse as sp
from scipy.sparse.linalg import spsolve_triangular

from bench_csr_scipy import idlest_cpu  # the same choice of processor


def triangle(kind, m, rng):
    rows, cols = [], []
    for i in range(m):
        if kind == 'banded':
            c = np.arange(max(0, i - 12), i)
        elif i == 0:
            c = np.zeros(0, dtype=np.int64)
        else:
            n = 16 if kind == 'random' else min(m // 4, 1 + 60000 // (1 + rng.integers(m))) + 8
            c = np.unique(rng.integers(0, i, n))
        rows.append(np.full(len(c) + 1, i))
        cols.append(np.append(c, i))
    r, c = np.concatenate(rows), np.concatenate(cols)
    v = rng.uniform(-1, 1, len(r)) / 17
    v[r == c] = 2.0
    L = sp.csr_matrix((v, (r, c)), shape=(m, m))
    L.sort_indices()
    return L


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=15)
    args = ap.parse_args()
    cpu = args.cpu if args.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    lib = os.path.abspath(args.build)
    core = ctypes.CDLL(os.path.join(lib, 'lib/libvek_core.so'), mode=ctypes.RTLD_GLOBAL)
    core.vek_core_load.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.restype = ctypes.c_void_p
    if core.vek_core_load(os.path.join(lib, 'lib/libvek_qj.so').encode()) != 0:
        raise SystemExit('the core could not load the kernel library')

    def fn(name, n):
        return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * n))(core.vek_core_kernel(name.encode()))

    P = lambda a: ctypes.c_void_p(a.ctypes.data)  # noqa: E731
    sv = {b: fn(f'vek_spblas_qj_dcsr{b}ntln{"f" if b == 1 else "c"}__svout_seq', 7) for b in (1, 0)}
    sm = {b: fn(f'vek_spblas_qj_dcsr{b}ntln{"f" if b == 1 else "c"}__smout_par', 11) for b in (1, 0)}
    rng = np.random.default_rng(5)
    print(f'cpu {cpu}; ratio = scipy time / ours (above 1: ours faster)')
    print(f'{"triangle":10} {"nnz":>9} {"solve":18} {"ours ms":>9} {"scipy ms":>9} {"ratio":>7} {"bound%":>7}')
    for kind, m in (('banded', 100000), ('random', 80000), ('powerlaw', 80000)):
        L = triangle(kind, m, rng)
        b = rng.uniform(-1, 1, m)
        B = rng.uniform(-1, 1, (m, 8))
        mm, one, k8, alpha = (np.array([v], dtype=np.int64) for v in (m, 1, 8, 1))
        alpha = np.array([1.0])
        rb, re = L.indptr[:-1].astype(np.int64), L.indptr[1:].astype(np.int64)
        cols = {1: (L.indices + 1).astype(np.int64), 0: L.indices.astype(np.int64)}
        nbytes = L.nnz * 16 + m * 16 + m * 16
        sweep = np.ones(nbytes // 8)
        t_sweep = min(timeit(lambda: sweep.sum()) for _ in range(5))
        for base in (1, 0):
            x = b.copy()
            ldc = np.array([m if base == 1 else 8], dtype=np.int64)
            C = np.asfortranarray(B.copy()) if base == 1 else np.ascontiguousarray(B.copy())

            def ours_one():
                x[:] = b
                sv[base](P(mm), P(alpha), P(L.data), P(cols[base]), P(rb), P(re), P(x))

            def ours_many():
                C[:] = B
                sm[base](P(one), P(k8), P(mm), P(k8), P(alpha), P(L.data), P(cols[base]), P(rb), P(re), P(C), P(ldc))

            for label, ours, peer in ((f'csr{base} one vector', ours_one, lambda: spsolve_triangular(L, b, lower=True)),
                                      (f'csr{base} 8 vectors', ours_many, lambda: spsolve_triangular(L, B, lower=True))):
                to, tp = [], []
                for _ in range(args.reps):
                    to.append(timeit(ours))
                    tp.append(timeit(peer))
                o, p = statistics.median(to), statistics.median(tp)
                share = f'{100 * t_sweep / o:6.1f}' if 'one' in label else '      '
                print(f'{kind:10} {L.nnz:9d} {label:18} {o * 1e3:9.2f} {p * 1e3:9.2f} {p / o:7.2f} {share}')


def timeit(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


if __name__ == '__main__':
    main()
