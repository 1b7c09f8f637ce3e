#!/usr/bin/python3
"""The sparse-sparse kernels against scipy.sparse on the same matrices, in the same run.

usage: /usr/bin/python3 bench/bench_spsp_scipy.py [BUILD_DIR] [--cpu N] [--reps R]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so; the stand-in core
hands out the kernels by name. One thread, pinned (--cpu, else the idlest processor). Per matrix
(banded, random, power-law; about a million entries), best of R repetitions, the allocation of the
result arrays counted on both sides:

  A*A       dmcsr_notr: count, prefix sums, allocation, fill (both phases timed apart) and the
            single pass into arrays of a capacity from the count, against scipy's A @ A;
  A^T*A     dmultcsr_trom (count + fill, unsorted, and sorted rows) against scipy's A.T @ A (the
            dense strip of dmultcsr_tr only below 20,000 rows: each strip scans every row);
  A + B     dmcsradd_notr single pass against scipy's A + 0.5*B;
  A + B^T   dmcsradd_tr single pass against scipy's A + 0.5*B.T;
  dense     dcsrmultd_ker (A*B into a dense result, B with 64 columns) against (A @ B).toarray();
  LDL^T     vek_ildlt_sv with 1x1 pivots, a factor of about a million entries, against scipy's two
            spsolve_triangular calls with the same unit factor and the diagonal division.

Ratio printed: scipy's time / ours (above 1: ours faster).
"""
import argparse
import ctypes
import os
import sys
import time

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_csr_scipy import Vek, banded, idlest_cpu, power_law, random_rows  # noqa: E402

kept = []  # the scalars of the calls in flight: ctypes gets their addresses only


def p(a):
    kept.append(a)
    if len(kept) > 4096:
        del kept[:2048]
    return ctypes.c_void_p(a.ctypes.data)


def best(f, reps):
    f()
    ts = []
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t0)
    return min(ts)


def one_based(A, it):
    return A.data.copy(), (A.indices + 1).astype(it), (A.indptr + 1).astype(it)


def s(v, it=np.int32):
    return np.array([v], dtype=it)


def row(name, ours, peer, extra=''):
    print(f'{name:<42} ours {ours * 1e3:9.2f} ms   scipy {peer * 1e3:9.2f} ms   ratio {peer / ours:6.2f}  {extra}')


def bench_matrix(vek, label, A, reps, rng):
    m = A.shape[0]
    it = np.int32
    av, ac, ap = one_based(A, it)
    B = sp.csr_matrix(A, copy=True)
    B.data = rng.uniform(-1, 1, B.nnz)
    B = sp.csr_matrix(B[rng.permutation(m)])  # rows shuffled: a different pattern
    B.sort_indices()
    bv, bc, bp = one_based(B, it)
    print(f'-- {label}: {m} rows, {A.nnz} entries')

    mult = vek.kernel('vek_spblas_lp64_qj_dmcsr_notr', 18)
    info, unused = s(0), s(0)

    def count():
        cp = np.empty(m + 1, it)
        mult(p(s(1)), p(s(m)), p(s(m)), p(s(1)), p(unused), p(av), p(ac), p(ap), p(av), p(ac), p(ap),
             None, None, p(cp), None, p(s(0)), p(unused), p(info))
        cp[0] = 1
        np.cumsum(cp, out=cp)
        return cp
    cp = count()
    nnz = int(cp[-1]) - 1

    def fill(cp=cp):
        cv, cc = np.empty(nnz), np.empty(nnz, it)
        mult(p(s(1)), p(s(m)), p(s(m)), p(s(2)), p(unused), p(av), p(ac), p(ap), p(av), p(ac), p(ap),
             p(cv), p(cc), p(cp), None, p(s(0)), p(unused), p(info))

    def single():
        cv, cc, cq = np.empty(nnz), np.empty(nnz, it), np.empty(m + 1, it)
        mult(p(s(1)), p(s(m)), p(s(m)), p(s(0)), p(unused), p(av), p(ac), p(ap), p(av), p(ac), p(ap),
             p(cv), p(cc), p(cq), p(s(nnz)), p(s(0)), p(unused), p(info))
    t_count, t_fill, t_single = best(count, reps), best(fill, reps), best(single, reps)
    t_peer = best(lambda: A @ A, reps)
    row('A*A count + fill', t_count + t_fill, t_peer, f'(count {t_count * 1e3:.1f} ms, fill {t_fill * 1e3:.1f} ms)')
    row('A*A single pass', t_single, t_peer)

    trom = vek.kernel('vek_spblas_lp64_qj_dmultcsr_trom', 19)

    def trom_run(sort):
        cp = np.empty(m + 1, it)
        split = s(1)
        trom(p(s(0)), p(s(m)), p(s(m)), p(s(m)), p(s(1)), p(s(sort)), p(s(4096)), p(av), p(ac), p(ap), p(av), p(ac),
             p(ap), None, None, p(cp), None, p(split), p(info))
        total = int(cp[-1]) - 1
        cv, cc = np.empty(total), np.empty(total, it)
        trom(p(s(0)), p(s(m)), p(s(m)), p(s(m)), p(s(2)), p(s(sort)), p(s(4096)), p(av), p(ac), p(ap), p(av), p(ac),
             p(ap), p(cv), p(cc), p(cp), None, p(split), p(info))
    t_peer = best(lambda: A.T @ A, reps)
    row('A^T*A strips (count + fill, unsorted)', best(lambda: trom_run(-1), reps), t_peer)
    row('A^T*A strips (count + fill, sorted)', best(lambda: trom_run(0), reps), t_peer)
    tr = vek.kernel('vek_spblas_lp64_qj_dmultcsr_tr', 17)

    def tr_run():
        cp = np.empty(m + 1, it)
        tr(p(s(0)), p(s(m)), p(s(m)), p(s(m)), p(s(1)), p(s(64)), p(av), p(ac), p(ap), p(av), p(ac), p(ap),
           None, None, p(cp), None, p(info))
        total = int(cp[-1]) - 1
        cv, cc = np.empty(total), np.empty(total, it)
        tr(p(s(0)), p(s(m)), p(s(m)), p(s(m)), p(s(2)), p(s(64)), p(av), p(ac), p(ap), p(av), p(ac), p(ap),
           p(cv), p(cc), p(cp), None, p(info))
    if m <= 20000:  # every strip scans all rows and clears its strip: for small matrices only
        row('A^T*A dense strip (count + fill)', best(tr_run, max(1, reps // 3)), t_peer)

    add = vek.kernel('vek_spblas_lp64_qj_dmcsradd_notr', 16)
    beta = np.array([0.5])
    cap = A.nnz + B.nnz

    def add_run():
        cv, cc, cq = np.empty(cap), np.empty(cap, it), np.empty(m + 1, it)
        add(p(s(1)), p(s(m)), p(s(0)), p(s(0)), p(av), p(ac), p(ap), p(beta), p(bv), p(bc), p(bp), p(cv), p(cc),
            p(cq), p(s(cap)), p(info))
    row('A + 0.5*B single pass', best(add_run, reps), best(lambda: A + 0.5 * B, reps))
    add_tr = vek.kernel('vek_spblas_lp64_qj_dmcsradd_tr', 18)

    def add_tr_run():
        cv, cc, cq = np.empty(cap), np.empty(cap, it), np.empty(m + 1, it)
        add_tr(p(s(0)), p(s(m)), p(s(m)), p(s(0)), p(s(0)), p(av), p(ac), p(ap), p(beta), p(bv), p(bc), p(bp),
               p(cv), p(cc), p(cq), p(s(cap)), p(s(64)), p(info))
    row('A + 0.5*B^T single pass', best(add_tr_run, reps), best(lambda: A + 0.5 * B.T, reps))

    k = 64
    D = sp.random(m, k, density=0.1, format='csr', random_state=1)
    dv, dc, dp = one_based(D, it)
    dense = vek.kernel('vek_spblas_lp64_qj_dcsrmultd_ker', 12)

    def dense_run():
        c = np.empty((m, k), order='F')
        dense(p(s(0)), p(s(1)), p(s(m)), p(s(k)), p(av), p(ac), p(ap), p(dv), p(dc), p(dp), p(c), p(s(m)))
    row(f'A*B dense result (B {m}x{k})', best(dense_run, reps), best(lambda: (A @ D).toarray(), reps))


def bench_ldlt(vek, reps, rng):
    n = 200000
    L = sp.random(n, n, density=5 / n, format='csc', random_state=3)
    L = sp.csc_matrix(sp.tril(L, -1))
    L.data = rng.uniform(-0.2, 0.2, L.nnz)
    L.sort_indices()
    d = rng.uniform(1, 2, n)
    b0 = rng.uniform(-1, 1, n)
    lv, lr, lp = L.data.copy(), L.indices.astype(np.int32), L.indptr.astype(np.int32)
    mask = np.zeros(n // 32 + 1, np.int32)
    f = vek.kernel('vek_spblas_lp64_qj_vek_ildlt_sv', 11)

    def ours():
        b, x, mode = b0.copy(), np.empty(n), s(2)
        f(p(s(n)), p(lv), p(lp), p(lr), p(d), None, None, p(mask), p(b), p(x), p(mode))
    Lu = sp.csr_matrix(L + sp.eye(n))
    Lt = sp.csr_matrix(Lu.T)

    def peer():
        y = spla.spsolve_triangular(Lu, b0, lower=True, unit_diagonal=True)
        spla.spsolve_triangular(Lt, y / d, lower=False, unit_diagonal=True)
    print(f'-- LDL^T solve: n {n}, {L.nnz} entries')
    row('LDL^T solve (1x1 pivots)', best(ours, reps), best(peer, max(1, reps // 3)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--reps', type=int, default=5)
    args = ap.parse_args()
    cpu = args.cpu if args.cpu is not None else idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    print(f'pinned to processor {cpu}')
    vek = Vek(args.build)
    rng = np.random.default_rng(7)
    bench_matrix(vek, 'banded (13 diagonals)', banded(80000, rng), args.reps, rng)
    bench_matrix(vek, 'random (8 per row)', random_rows(120000, np.full(120000, 8), rng), args.reps, rng)
    bench_matrix(vek, 'power-law', power_law(100000, rng), args.reps, rng)
    bench_ldlt(vek, args.reps, rng)


main()
