#!/usr/bin/python3
"""The direct one-dimensional convolution entries against numpy.convolve (full mode) in the same
process, one pinned processor.

usage: /usr/bin/python3 bench/bench_conv_direct.py [BUILD_DIR] [--cpu N] [--reps R] [--sizes 1e5,1e6]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so. Signals of 1e5 and
1e6 elements, kernels of 3 to 64 elements; dd, ss, cc and zz against numpy's float64, float32,
complex64 and complex128; sd and cz against numpy on the widened data (float64, complex128).
Printed: the median time of ours and of numpy, their ratio (numpy / ours: above 1 ours faster) and
our GFLOP/s (2 flops per real product term, 8 per complex term).
"""
import argparse
import ctypes
import os
import statistics
import time

import numpy as np

ap = argparse.ArgumentParser()
ap.add_argument('build', nargs='?', default='build/bench')
ap.add_argument('--cpu', type=int, default=None)
ap.add_argument('--reps', type=int, default=7)
ap.add_argument('--sizes', default='1e5,1e6')
args = ap.parse_args()
if args.cpu is not None:
    os.sched_setaffinity(0, {args.cpu})
else:
    os.sched_setaffinity(0, {sorted(os.sched_getaffinity(0))[-1]})

lib = os.path.join(args.build, 'lib')
core = ctypes.CDLL(os.path.abspath(os.path.join(lib, 'libvek_core.so')), mode=ctypes.RTLD_GLOBAL)
core.vek_core_load.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.restype = ctypes.c_void_p
assert core.vek_core_load(os.path.abspath(os.path.join(lib, 'libvek_qj.so')).encode()) == 0
c_int, vp = ctypes.c_int, ctypes.c_void_p
proto = ctypes.CFUNCTYPE(c_int, vp, c_int, vp, c_int, vp, c_int, c_int, c_int, c_int, c_int, c_int)

pairs = [('dd', np.float64, np.float64), ('ss', np.float32, np.float32), ('cc', np.complex64, np.complex64),
         ('zz', np.complex128, np.complex128), ('sd', np.float32, np.float64), ('cz', np.complex64, np.complex128)]


def median(f):
    f()
    ts = []
    for _ in range(args.reps):
        t0 = time.perf_counter()
        f()
        ts.append(time.perf_counter() - t0)
    return statistics.median(ts)


rng = np.random.default_rng(1)
for size in (int(float(s)) for s in args.sizes.split(',')):
    for name, edt, peer_dt in pairs:
        f = proto(core.vek_core_kernel(f'vek_conv_qj_{name}direct_1d_conv_de'.encode()))
        cplx = np.issubdtype(edt, np.complexfloating)
        for k in (3, 4, 8, 16, 32, 64):
            y = rng.standard_normal(size).astype(edt)
            x = rng.standard_normal(k).astype(edt)
            if cplx:
                y = (y + 1j * rng.standard_normal(size)).astype(edt)
                x = (x + 1j * rng.standard_normal(k)).astype(edt)
            full = size + k - 1
            z = np.empty(full, edt)
            ours = median(lambda: f(x.ctypes.data, 1, y.ctypes.data, 1, z.ctypes.data, 1, k, size, 0, full, 1))
            xp, yp = x.astype(peer_dt), y.astype(peer_dt)
            theirs = median(lambda: np.convolve(xp, yp))
            flops = (8 if cplx else 2) * k * size
            print(f'{name} n {size:8d} k {k:3d}: ours {ours * 1e3:8.3f} ms  numpy {theirs * 1e3:8.3f} ms  '
                  f'x{theirs / ours:5.2f}  {flops / ours / 1e9:6.2f} GFLOP/s', flush=True)
