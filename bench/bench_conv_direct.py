#!/usr/bin/python3
"""The direct one-dimensional convolution entries against numpy.convolve (full mode) in the same
process, one pinned processor.

usage: /usr/bin/python3 bench/bench_conv_direct.py [BUILD_DIR] [--cpu N] [--reps R] [--sizes 1e5,1e6]

BUILD_DIR (default build/bench) holds lib/libvek_core.so and lib/libvek_qj.so. Signals of 1e5 and
1e6 elements, kernels of 3 to 64 elements; dd, ss, cc and zz against numpy's float64, float32,
complex64 and complex128; sd and cz against numpy on the widened data (float64, complex128).
Printed: the median time of ours and of numpy, their ratio (numpy / ours: above 1 ours faster) and
our GFLOP/s (2 flops per real product term, 8 per complex term).

With --multi: the multi-dimensional direct entries (2-D 512^2 with kernels 3^2 to 15^2, 3-D 64^3 with
3^3 and 5^3, full convolution) against scipy.signal.convolve(method='direct') on the same data.

With --fft: the one-dimensional FFT entries (signal 1e6, kernels 1e3 to 1e5) and the
multi-dimensional ones (1-D through the split, 2-D 2000^2 with 25^2 and 1000^2 with 1000^2) against
scipy.signal.fftconvolve and oaconvolve, dd, ss and zz; whole calls timed.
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
ap.add_argument('--multi', action='store_true', help='the multi-dimensional direct entries against scipy direct')
ap.add_argument('--fft', action='store_true', help='the FFT entries against scipy.signal.fftconvolve / oaconvolve')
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
if args.fft:
    import scipy.signal as signal
    proto_all = ctypes.CFUNCTYPE(c_int, c_int, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp)

    def ints(*a):
        return (ctypes.c_int * len(a))(*a)

    def dense(shape):
        s = [1]
        for n in shape[:-1]:
            s.append(s[-1] * n)
        return ints(*s)

    cases = [((1000000,), (1000,)), ((1000000,), (10000,)), ((1000000,), (100000,)), ((2000, 2000), (25, 25)),
             ((1000, 1000), (1000, 1000))]
    for name, edt, peer_dt in (p for p in pairs if p[0] in ('dd', 'ss', 'zz')):
        cplx = np.issubdtype(edt, np.complexfloating)
        f1 = proto(core.vek_core_kernel(f'vek_conv_qj_{name}fft_1d_conv_de'.encode()))
        fa = proto_all(core.vek_core_kernel(f'vek_conv_qj_{name}fft_all_conv_de'.encode()))
        for big, small in cases:
            y = rng.standard_normal(big).astype(edt)
            x = rng.standard_normal(small).astype(edt)
            if cplx:
                y = (y + 1j * rng.standard_normal(big)).astype(edt)
                x = (x + 1j * rng.standard_normal(small)).astype(edt)
            full = tuple(a + b - 1 for a, b in zip(big, small))
            z = np.empty(full, edt)
            r = len(big)
            xs_, ys_, zs_ = small[::-1], big[::-1], full[::-1]
            args_ = (r, x.ctypes.data, ints(*xs_), dense(xs_), y.ctypes.data, ints(*ys_), dense(ys_), z.ctypes.data,
                     ints(*zs_), dense(zs_), ints(*([0] * r)), ints(*([1] * r)))
            reps = args.reps
            args.reps = 3
            ours_all = median(lambda: fa(*args_))
            line = f'{name} fft {"x".join(map(str, big))} * {"x".join(map(str, small))}: fft_all {ours_all * 1e3:9.2f} ms'
            if r == 1:
                ours_1d = median(lambda: f1(x.ctypes.data, 1, y.ctypes.data, 1, z.ctypes.data, 1, small[0], big[0], 0,
                                            full[0], 1))
                line += f'  fft_1d {ours_1d * 1e3:9.2f} ms'
            xp, yp = x.astype(peer_dt), y.astype(peer_dt)
            fc = median(lambda: signal.fftconvolve(yp, xp))
            oa = median(lambda: signal.oaconvolve(yp, xp))
            args.reps = reps
            line += f'  scipy fftconvolve {fc * 1e3:9.2f} ms (x{fc / ours_all:5.2f})  oaconvolve {oa * 1e3:9.2f} ms (x{oa / ours_all:5.2f})'
            print(line, flush=True)
    raise SystemExit(0)
if args.multi:
    import scipy.signal as signal
    proto_all = ctypes.CFUNCTYPE(c_int, c_int, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp)

    def ints(*a):
        return (ctypes.c_int * len(a))(*a)

    def dense(shape):
        s = [1]
        for n in shape[:-1]:
            s.append(s[-1] * n)
        return ints(*s)

    for name, edt, peer_dt in pairs:
        f = proto_all(core.vek_core_kernel(f'vek_conv_qj_{name}direct_all_conv_de'.encode()))
        cplx = np.issubdtype(edt, np.complexfloating)
        for big, k in (((512, 512), 3), ((512, 512), 7), ((512, 512), 15), ((64, 64, 64), 3), ((64, 64, 64), 5)):
            kshape = (k,) * len(big)
            y = rng.standard_normal(big).astype(edt)
            x = rng.standard_normal(kshape).astype(edt)
            if cplx:
                y = (y + 1j * rng.standard_normal(big)).astype(edt)
                x = (x + 1j * rng.standard_normal(kshape)).astype(edt)
            full = tuple(a + b - 1 for a, b in zip(big, kshape))
            z = np.empty(full, edt)
            r = len(big)
            xs_, ys_, zs_ = kshape[::-1], big[::-1], full[::-1]
            args_ = (r, x.ctypes.data, ints(*xs_), dense(xs_), y.ctypes.data, ints(*ys_), dense(ys_), z.ctypes.data,
                     ints(*zs_), dense(zs_), ints(*([0] * r)), ints(*([1] * r)))
            ours = median(lambda: f(*args_))
            xp, yp = x.astype(peer_dt), y.astype(peer_dt)
            theirs = median(lambda: signal.convolve(yp, xp, method='direct'))
            flops = (8 if cplx else 2) * x.size * y.size
            print(f'{name} direct {"x".join(map(str, big))} * {k}^{r}: ours {ours * 1e3:9.3f} ms  scipy '
                  f'{theirs * 1e3:9.3f} ms  x{theirs / ours:6.2f}  {flops / ours / 1e9:6.2f} GFLOP/s', flush=True)
    raise SystemExit(0)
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
