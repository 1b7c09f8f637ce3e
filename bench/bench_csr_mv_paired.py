#!/usr/bin/python3
"""The one-based CSR matrix-vector products against scipy in paired rounds, by processor time.

usage: /usr/bin/python3 bench/bench_csr_mv_paired.py [BUILD_DIR] [--cpu N] [--rounds R]
                                                     [--baseline OTHER_LIBVEK_QJ.so]

On a shared machine wall-clock medians of back-to-back repetitions drift with the load (another
process takes the core, or the memory bus, for a while). Here every round calls each side once, in an
order shuffled every round, and each call is timed by the thread's own processor time; the figure
printed is the median over the rounds of scipy's time over ours, so a slow stretch costs both sides alike.

Matrices as bench_csr_scipy.py builds them (banded 13 diagonals, random 8 per row, power-law).
Sides per matrix:
  ng32, ng64   dcsr1ng__f__mvout_par, y := 0.5*y + A*x, 32-bit and 64-bit builds, against scipy's
               csr_matvec (y += A*x, 32-bit indices) on the same matrix;
  ns32, ns64   dcsr1nslnf__mvout_par, y := y + S*x with S = A + A^T stored as its lower triangle,
               against csr_matvec on S with both triangles stored (what scipy offers for it);
  nu32, nu64   dcsr1nsunf__mvout_par, y := 0.5*y + S*x from the upper triangle, the same peer.
With --baseline, each kernel also runs from that library (another build of libvek_qj.so, e.g. the
one before a change; its kernels are called directly, by their exported names) and the median of
its time over ours is printed as "old/new".
"""
import argparse
import ctypes
import os
import random
import statistics
import sys
import time

import numpy as np
import scipy.sparse as sp
from scipy.sparse import _sparsetools

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_csr_scipy as common  # noqa: E402


def kernel_of(lib, name):
    return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * 12))(ctypes.cast(getattr(lib, name), ctypes.c_void_p).value)


def sides_of(libs, kernel, L, x, y0, alpha, beta):
    """One call per library and build of `kernel` on L (scipy CSR, zero-based), each on its own y."""
    m = L.shape[0]
    out = {}
    for bits, (prefix, it) in common.BUILDS.items():
        cols = (L.indices + 1).astype(it)
        rb, re = (L.indptr[:-1] + 1).astype(it), (L.indptr[1:] + 1).astype(it)
        one, mm = np.array([1], it), np.array([m], it)
        for tag, lib in libs.items():
            f = kernel_of(lib, prefix + kernel)
            y = y0.copy()
            args = [common.p(v) for v in (one, mm, mm, mm, alpha, L.data, cols, rb, re, x, y, beta)]
            out[(tag, bits)] = lambda f=f, args=args, keep=(cols, rb, re, one, mm, y): f(*args)
    return out


def paired(calls, rounds):
    # The sides run in a new random order every round: what one side leaves in the shared cache
    # (the values and x of the same matrix) then favours no side in particular.
    t = {k: [] for k in calls}
    for f in calls.values():
        f()  # warm
    order = list(calls)
    shuffle = random.Random(7).shuffle
    for _ in range(rounds):
        shuffle(order)
        for k in order:
            f = calls[k]
            t0 = time.thread_time()
            f()
            t[k].append(time.thread_time() - t0)
    return t


def ratio(t, a, b):
    return statistics.median([p / q for p, q in zip(t[a], t[b])])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('build', nargs='?', default='build/bench')
    ap.add_argument('--cpu', type=int)
    ap.add_argument('--rounds', type=int, default=30)
    ap.add_argument('--baseline')
    a = ap.parse_args()
    cpu = a.cpu if a.cpu is not None else common.idlest_cpu()
    os.sched_setaffinity(0, {cpu})
    lib_dir = os.path.join(os.path.abspath(a.build), 'lib')
    ctypes.CDLL(os.path.join(lib_dir, 'libvek_core.so'), mode=ctypes.RTLD_GLOBAL)
    libs = {'new': ctypes.CDLL(os.path.join(lib_dir, 'libvek_qj.so'))}
    if a.baseline:
        libs['old'] = ctypes.CDLL(os.path.abspath(a.baseline))
    print(f'pinned to processor {cpu}; {a.rounds} paired rounds, thread processor time; '
          f'(xR) = median of scipy time / ours')
    rng = np.random.default_rng(1)
    for name, A in (('banded', common.banded(200000, rng)),
                    ('random', common.random_rows(250000, np.full(250000, 8), rng)),
                    ('powerlaw', common.power_law(200000, rng))):
        S = (A + A.T).tocsr()
        S.sort_indices()
        L = sp.tril(S).tocsr()
        L.sort_indices()
        U = sp.triu(S).tocsr()
        U.sort_indices()
        for kind, kernel, M, full, beta in (('ng', 'dcsr1ng__f__mvout_par', A, A, 0.5),
                                            ('ns', 'dcsr1nslnf__mvout_par', L, S, 1.0),
                                            ('nu', 'dcsr1nsunf__mvout_par', U, S, 0.5)):
            m = M.shape[0]
            x, y0 = rng.uniform(-1, 1, m), rng.uniform(-1, 1, m)
            calls = sides_of(libs, kernel, M, x, y0, np.array([1.0]), np.array([beta]))
            ip, ix, ys = full.indptr.astype(np.int32), full.indices.astype(np.int32), y0.copy()
            calls['scipy'] = lambda ip=ip, ix=ix, ys=ys, full=full, x=x, m=m: _sparsetools.csr_matvec(
                m, m, ip, ix, full.data, x, ys)
            t = paired(calls, a.rounds)
            line = f'{kind} {name:9s} nnz={M.nnz:8d}  scipy {statistics.median(t["scipy"]) * 1e3:7.3f} ms'
            for bits in (32, 64):
                line += (f'  {kind}{bits} {statistics.median(t[("new", bits)]) * 1e3:7.3f} ms'
                         f' (x{ratio(t, "scipy", ("new", bits)):.2f}')
                if a.baseline:
                    line += f', old/new {ratio(t, ("old", bits), ("new", bits)):.3f}'
                line += ')'
            print(line, flush=True)


if __name__ == '__main__':
    main()
