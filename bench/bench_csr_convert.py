#!/usr/bin/python3
"""The sparse format conversions against scipy.sparse and against a copy of their bytes, on the
same matrices in the same run.

usage: /usr/bin/python3 bench/bench_csr_convert.py [BUILD_DIR] [--cpu N] [--reps R]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so; the stand-in core
loads the kernel library and hands out the conversions by name. The process pins itself to one
processor (as bench_csr_scipy.py does) and times the median of R repetitions of each conversion
(double values, 32-bit and 64-bit builds), of scipy's conversion of the same matrix where it has
one, and of the yardstick: one copy (numpy.copyto) moving as many bytes as the conversion reads
plus writes, in one buffer of half that size read and written.

Matrices: banded (13 diagonals), random (8 random columns per row) and power-law (row lengths
~ 1/rank) of 1.4 to 2.6 million entries as bench_csr_scipy.py builds them; a blocked matrix of
dense 4 x 4 blocks for BSR; a 4000 x 4000 dense array at 10% density.

Printed: ours in ms, (yardstick / ours: 1 is copy speed, the target is at least 0.67) and [scipy /
ours: above 1 ours faster].
"""
import argparse
import ctypes
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_csr_scipy import BUILDS, Vek, banded, idlest_cpu, p, power_law, random_rows  # noqa: E402

import numpy as np  # noqa: E402
import scipy.sparse as sp  # noqa: E402

REPS = [9]


def median(f):
    f()
    ts = []
    for _ in range(REPS[0]):
        t0 = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t0)
    return statistics.median(ts)


def yardstick(nbytes):
    half = max(8, int(nbytes) // 2)
    src = np.ones(half, np.uint8)
    dst = np.empty_like(src)
    return median(lambda: np.copyto(dst, src))


def report(what, bits, ours, moved, scipy_time=None):
    y = yardstick(moved)
    line = f'{what:28s} {bits}-bit {ours * 1e3:8.3f} ms  (copy x{y / ours:.2f})'
    if scipy_time is not None:
        line += f'  [scipy {scipy_time * 1e3:8.3f} ms, x{scipy_time / ours:.2f}]'
    print(line, flush=True)


def job(it, *e):
    j = np.zeros(8, it)
    j[:len(e)] = e
    return j


def csr_coo_csc(vek, name, A):
    n, nnz = A.shape[0], A.nnz
    t_coo = median(lambda: A.tocoo(copy=True))
    C = A.tocoo()
    t_back = median(lambda: sp.coo_matrix((C.data, (C.row, C.col)), shape=A.shape).tocsr())
    t_csc = median(lambda: A.tocsc())
    for bits, (prefix, it) in BUILDS.items():
        w = np.dtype(it).itemsize
        ia, ja = A.indptr.astype(it), A.indices.astype(it)
        nn, info, e = np.array([n], it), np.zeros(1, it), np.zeros(1, it)
        vals, rows, cols = np.empty(nnz), np.empty(nnz, it), np.empty(nnz, it)
        f = vek.kernel(prefix + 'vek_dcsrcoo', 10)
        j = job(it, 0, 0, 0, 0, nnz, 3)
        args = [p(j), p(nn), p(A.data), p(ja), p(ia), p(e), p(vals), p(rows), p(cols), p(info)]
        report(f'csr->coo {name}', bits, median(lambda: f(*args)), 2 * nnz * (8 + w) + nnz * w + (n + 1) * w, t_coo)
        a2, ja2, ia2 = np.empty(nnz), np.empty(nnz, it), np.empty(n + 1, it)
        jb = job(it, 1, 0, 0, 0, nnz, 0)
        count = np.array([nnz], it)
        back = [p(jb), p(nn), p(a2), p(ja2), p(ia2), p(count), p(vals), p(rows), p(cols), p(info)]
        report(f'coo->csr {name}', bits, median(lambda: f(*back)), 2 * nnz * (8 + w) + 2 * nnz * w + 3 * (n + 1) * w, t_back)
        # (the arrays behind the pointers must outlive the calls)
        first, sja, sa = np.array([1], it), ja.copy(), A.data.copy()
        rows_sorted = [p(first), p(nn), p(ia), p(sja), p(sa)]
        g = vek.kernel(prefix + 'dsortrow', 5)
        report(f'sortrow (sorted) {name}', bits, median(lambda: g(*rows_sorted)), nnz * (8 + w) + (n + 1) * w)
        h = vek.kernel(prefix + 'vek_dcsrcsc', 9)
        cv, cr, cp = np.empty(nnz), np.empty(nnz, it), np.empty(n + 1, it)
        jc = job(it, 0, 0, 0, 0, 0, 1)
        cargs = [p(jc), p(nn), p(A.data), p(ja), p(ia), p(cv), p(cr), p(cp), p(info)]
        report(f'csr->csc {name}', bits, median(lambda: h(*cargs)), 2 * nnz * (8 + w) + nnz * w + 4 * (n + 1) * w, t_csc)


def csr_dia(vek, A):
    n, nnz = A.shape[0], A.nnz
    t = median(lambda: A.todia())
    for bits, (prefix, it) in BUILDS.items():
        w = np.dtype(it).itemsize
        ia, ja = A.indptr.astype(it), A.indices.astype(it)
        nn, info, count = np.array([n], it), np.zeros(1, it), np.zeros(1, it)
        vals, offs = np.empty(n * 13), np.empty(2 * n, it)
        f = vek.kernel(prefix + 'vek_dcsrdia', 13)
        j = job(it, 0, 0, 0, 0, 0, 10)
        args = [p(j), p(nn), p(A.data), p(ja), p(ia), p(vals), p(nn), p(offs), p(count), None, None, None, p(info)]
        report('csr->dia banded', bits, median(lambda: f(*args)), nnz * (8 + 2 * w) + 2 * n * 13 * 8, t)


def csr_sky(vek, A):
    n = A.shape[0]
    L = sp.tril(A).tocsr()
    L.sort_indices()
    for bits, (prefix, it) in BUILDS.items():
        w = np.dtype(it).itemsize
        ia, ja = L.indptr.astype(it), L.indices.astype(it)
        nn, info, ptrs = np.array([n], it), np.zeros(1, it), np.empty(n + 1, it)
        vals = np.empty(n * 7)
        f = vek.kernel(prefix + 'vek_dcsrsky', 8)
        j = job(it, 0, 0, 0, 0, n * 7, 0)
        args = [p(j), p(nn), p(L.data), p(ja), p(ia), p(vals), p(ptrs), p(info)]
        report('csr->skyline banded lower', bits, median(lambda: f(*args)), L.nnz * (8 + w) + 2 * n * 7 * 8 + 2 * (n + 1) * w)


def blocked(nb, lb, per_row, rng):
    r = np.repeat(np.arange(nb), per_row)
    c = rng.integers(0, nb, r.size)
    B = sp.csr_matrix((np.ones(r.size), (r, c)), shape=(nb, nb))
    B.sum_duplicates()
    K = sp.kron(B, np.ones((lb, lb)), format='csr')
    K.data = rng.uniform(-1, 1, K.nnz)
    K.sort_indices()
    return K


def csr_bsr(vek, A, lb):
    n, nnz = A.shape[0], A.nnz
    W = A.tobsr(blocksize=(lb, lb))
    nblocks = W.indices.size
    t = median(lambda: A.tobsr(blocksize=(lb, lb)))
    for bits, (prefix, it) in BUILDS.items():
        w = np.dtype(it).itemsize
        ia, ja = A.indptr.astype(it), A.indices.astype(it)
        mm, lbb, bs, info = np.array([n], it), np.array([lb], it), np.array([lb * lb], it), np.zeros(1, it)
        vals, cols, ptrs = np.empty(nblocks * lb * lb), np.empty(nblocks, it), np.empty(n // lb + 1, it)
        f = vek.kernel(prefix + 'vek_dcsrbsr', 11)
        j = job(it, 0, 0, 0, 0, 0, 1)
        args = [p(j), p(mm), p(lbb), p(bs), p(A.data), p(ja), p(ia), p(vals), p(cols), p(ptrs), p(info)]
        moved = nnz * (8 + w) + (n + 1) * w + 2 * nblocks * lb * lb * 8 + nblocks * w
        report(f'csr->bsr lb {lb} blocked', bits, median(lambda: f(*args)), moved, t)


def dense_csr(vek, rng):
    m = 4000
    D = np.zeros((m, m))
    mask = rng.uniform(0, 1, (m, m)) < 0.1
    D[mask] = rng.uniform(-1, 1, mask.sum())
    S = sp.csr_matrix(D)
    nnz = S.nnz
    t_in = median(lambda: sp.csr_matrix(D))
    t_out = median(lambda: S.toarray())
    for bits, (prefix, it) in BUILDS.items():
        w = np.dtype(it).itemsize
        mm, info = np.array([m], it), np.zeros(1, it)
        a, ja, ia = np.empty(nnz), np.empty(nnz, it), np.empty(m + 1, it)
        f = vek.kernel(prefix + 'vek_ddnscsr', 9)
        j = job(it, 0, 0, 0, 2, nnz, 1)
        args = [p(j), p(mm), p(mm), p(D), p(mm), p(a), p(ja), p(ia), p(info)]
        report('dense->csr 4000^2 10%', bits, median(lambda: f(*args)), m * m * 8 + nnz * (8 + w) + (m + 1) * w, t_in)
        out = np.empty((m, m))
        jb = job(it, 1, 0, 0, 2)
        bargs = [p(jb), p(mm), p(mm), p(out), p(mm), p(a), p(ja), p(ia), p(info)]
        report('csr->dense 4000^2 10%', bits, median(lambda: f(*bargs)), m * m * 8 + nnz * (8 + w) + (m + 1) * w, t_out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=9)
    a = ap.parse_args()
    REPS[0] = a.reps
    cpu = a.cpu if a.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    print(f'pinned to processor {cpu}; medians of {a.reps}; (copy xR) = yardstick / ours, [scipy xR] = scipy / ours')
    vek = Vek(a.build)
    rng = np.random.default_rng(1)
    band = banded(200000, rng)
    for name, A in (('banded', band), ('random', random_rows(250000, np.full(250000, 8), rng)),
                    ('powerlaw', power_law(200000, rng))):
        csr_coo_csc(vek, name, A)
    csr_dia(vek, band)
    csr_sky(vek, band)
    for lb in (2, 4):
        csr_bsr(vek, blocked(400000 // (4 * lb), lb, 4 * (4 // lb) * 2, rng), lb)
    dense_csr(vek, rng)


if __name__ == '__main__':
    main()
