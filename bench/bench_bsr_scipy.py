#!/usr/bin/python3
"""The BSR products against scipy.sparse's compiled bsr loops on the same matrices, in one run.

usage: /usr/bin/python3 bench/bench_bsr_scipy.py [BUILD_DIR] [--cpu N] [--reps R]

Per block size lb = 2, 3, 4, 8 and pattern (block-banded, random block columns), about 1.2e6
stored values, double precision, 32-bit integer build, one thread; best of R:

  ng1 / ng0  y := A*x by dbsr1ng__f__gemvout_par / dbsr0ng__c__gemvout_par against scipy's
             bsr_matvec (y += A*x, the loop behind A @ x without its allocation);
  sl0        y += alpha*A*x by dbsr0nslnc__mvout_par on the lower block triangle against
             bsr_matvec on the full symmetric matrix;
  gen0 n     C += alpha*A*B by cspblas_dbsrmmgen (row-major B, C) against bsr_matvecs, n = 8, 32;
  gen1 n     the one-based kernel (column-major B, C) against the same;
  sym0 n     C += alpha*S*B by cspblas_dbsrmmsym on the lower block triangle of S against
             bsr_matvecs on the full symmetric matrix, n = 8, 32;
  tr0 n      C += alpha*L*B by cspblas_dbsrmmtr (lower, stored diagonal) against bsr_matvecs on L.

Ratio printed: scipy's time / ours (above 1: ours faster). "bound" is the time numpy takes to sum
an array as large as the bytes a matrix-vector product reads (values, indices, x, y), in the same
run: a streaming-read estimate.
"""
import argparse
import os
import sys

import numpy as np
import scipy.sparse as sp
from scipy.sparse import _sparsetools

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_csr_scipy import Vek, idlest_cpu, p, timed  # noqa: E402

STORED = 1_200_000


def pattern(kind, mb, lb, rng):
    per_row = max(1, STORED // (lb * lb) // mb)
    rows, cols = [], []
    for i in range(mb):
        if kind == 'banded':
            js = np.clip(np.arange(i - per_row // 2, i - per_row // 2 + per_row), 0, mb - 1)
            js = np.unique(js)
        else:
            js = np.unique(rng.integers(0, mb, per_row))
        rows.extend([i] * len(js))
        cols.extend(js)
    rows, cols = np.array(rows), np.array(cols)
    data = rng.uniform(-1, 1, (len(rows), lb, lb))
    indptr = np.zeros(mb + 1, np.int64)
    np.add.at(indptr, rows + 1, 1)
    return sp.bsr_matrix((data, cols, np.cumsum(indptr)), shape=(mb * lb, mb * lb))


def bench(vek, kind, lb, reps, rng):
    mb = 20000 if lb <= 4 else 4000
    A = pattern(kind, mb, lb, rng)
    it = np.int32
    m = mb * lb
    x = rng.uniform(-1, 1, m)
    y = np.zeros(m)
    data0 = np.ascontiguousarray(A.data)
    data1 = np.ascontiguousarray(A.data.transpose(0, 2, 1))
    cols0, cols1 = A.indices.astype(it), (A.indices + 1).astype(it)
    ptr0, ptr1 = A.indptr.astype(it), (A.indptr + 1).astype(it)
    ip, ix = A.indptr.astype(np.int32), A.indices.astype(np.int32)
    one, last, lbv = np.array([1], it), np.array([mb], it), np.array([lb], it)
    alpha = np.array([1.0])
    sc = timed(lambda: _sparsetools.bsr_matvec(mb, mb, lb, lb, ip, ix, data0.ravel(), x, y), reps)[0]
    nbytes = A.data.nbytes + A.indices.size * 4 + 2 * m * 8
    stream = np.ones(nbytes // 8)
    bound = timed(lambda: stream.sum(), reps)[0]
    head = f'{kind:7s} lb {lb} blocks {A.indices.size:7d}'

    def mv(name, data, cols, ptrs):
        f = vek.kernel(name, 11)
        args = [p(one), p(last), None, p(lbv), p(alpha), p(data), p(cols), p(ptrs),
                ctypes_offset(ptrs), p(x), p(y)]
        return timed(lambda: f(*args), reps)[0]

    t1 = mv('vek_spblas_lp64_qj_dbsr1ng__f__gemvout_par', data1, cols1, ptr1)
    t0 = mv('vek_spblas_lp64_qj_dbsr0ng__c__gemvout_par', data0, cols0, ptr0)
    print(f'{head} ng1 x{sc / t1:.2f} (bound/ours {bound / t1:.2f})  ng0 x{sc / t0:.2f} (bound/ours {bound / t0:.2f})'
          f'  scipy {sc * 1e3:.2f} ms', flush=True)
    # The symmetric body on the lower block triangle against scipy on the full matrix.
    L = sp.bsr_matrix(sp.tril(A.tocsr()).tobsr(blocksize=(lb, lb)))
    L.sort_indices()
    S = (L + L.T).tobsr(blocksize=(lb, lb))
    sps = timed(lambda: _sparsetools.bsr_matvec(mb, mb, lb, lb, S.indptr.astype(np.int32), S.indices.astype(np.int32),
                                                np.ascontiguousarray(S.data).ravel(), x, y), reps)[0]
    tl = mv('vek_spblas_lp64_qj_dbsr0nslnc__mvout_par', np.ascontiguousarray(L.data), L.indices.astype(it),
            L.indptr.astype(it))
    print(f'{head} sl0 x{sps / tl:.2f}  scipy(full) {sps * 1e3:.2f} ms', flush=True)
    for n in (8, 32):
        B = rng.uniform(-1, 1, (m, n))
        Bc, Cc = np.ascontiguousarray(B), np.zeros((m, n))
        Bf, Cf = np.asfortranarray(B), np.zeros((m, n), order='F')
        scm = timed(lambda: _sparsetools.bsr_matvecs(mb, mb, n, lb, lb, ip, ix, data0.ravel(), Bc.ravel(), Cc.ravel()),
                    reps)[0]
        f0 = vek.kernel('vek_spblas_lp64_qj_cspblas_dbsrmmgen', 13)
        f1 = vek.kernel('vek_spblas_lp64_qj_dbsrmmgen', 13)
        nn, ldr, ldf = np.array([n], it), np.array([n], it), np.array([m], it)
        t0 = timed(lambda: f0(p(one), p(last), p(nn), p(lbv), p(alpha), p(data0), p(cols0), p(ptr0),
                              ctypes_offset(ptr0), p(Bc), p(ldr), p(Cc), p(ldr)), reps)[0]
        t1 = timed(lambda: f1(p(one), p(last), p(nn), p(lbv), p(alpha), p(data1), p(cols1), p(ptr1),
                              ctypes_offset(ptr1), p(Bf), p(ldf), p(Cf), p(ldf)), reps)[0]
        print(f'{head} mm n={n:2d} gen0 x{scm / t0:.2f}  gen1 x{scm / t1:.2f}  scipy {scm * 1e3:.2f} ms', flush=True)
        Ld, Lc, Lp = np.ascontiguousarray(L.data), L.indices.astype(it), L.indptr.astype(it)
        Sd, Sc, Sp = np.ascontiguousarray(S.data).ravel(), S.indices.astype(np.int32), S.indptr.astype(np.int32)
        Lp32, Lc32 = L.indptr.astype(np.int32), L.indices.astype(np.int32)
        scs = timed(lambda: _sparsetools.bsr_matvecs(mb, mb, n, lb, lb, Sp, Sc, Sd, Bc.ravel(), Cc.ravel()), reps)[0]
        sct = timed(lambda: _sparsetools.bsr_matvecs(mb, mb, n, lb, lb, Lp32, Lc32, Ld.ravel(), Bc.ravel(), Cc.ravel()),
                    reps)[0]
        fs = vek.kernel('vek_spblas_lp64_qj_cspblas_dbsrmmsym', 14)
        ft = vek.kernel('vek_spblas_lp64_qj_cspblas_dbsrmmtr', 15)
        ts = timed(lambda: fs(p(one), p(one), p(last), p(nn), p(lbv), p(alpha), p(Ld), p(Lc), p(Lp), ctypes_offset(Lp),
                              p(Bc), p(ldr), p(Cc), p(ldr)), reps)[0]
        tt = timed(lambda: ft(p(one), p(one), p(one), p(last), p(nn), p(lbv), p(alpha), p(Ld), p(Lc), p(Lp),
                              ctypes_offset(Lp), p(Bc), p(ldr), p(Cc), p(ldr)), reps)[0]
        print(f'{head} mm n={n:2d} sym0 x{scs / ts:.2f} (scipy full {scs * 1e3:.2f} ms)  tr0 x{sct / tt:.2f} '
              f'(scipy {sct * 1e3:.2f} ms)', flush=True)


def ctypes_offset(a):
    import ctypes
    return ctypes.c_void_p(a.ctypes.data + a.itemsize)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=9)
    a = ap.parse_args()
    cpu = a.cpu if a.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    print(f'pinned to processor {cpu}; best of {a.reps}; (xR) = scipy time / ours')
    vek = Vek(a.build)
    rng = np.random.default_rng(44)
    for lb in (2, 3, 4, 8):
        for kind in ('banded', 'random'):
            bench(vek, kind, lb, a.reps, rng)


if __name__ == '__main__':
    main()
