#!/usr/bin/env python3
"""numpy as the oracle of the direct linear convolution.

usage: conv_numpy.py CORE_LIBRARY KERNEL_LIBRARY

The entries are reached as the core reaches them: the stand-in core is loaded, it loads the kernel
library and hands out entries by name. zq_zorsConvolve_32f/_64f (direct hint, and the automatic
choice where it takes the direct method), zq_zorsConv_32f/_64f and the accumulating kernels
zq_ownConv_32f/_64f are compared with numpy.convolve: exactly on small-integer data (every product
and partial sum is an integer below 2^24), and within eps * (sum |a||b|) times a small factor on
random data. Lengths cover the chunk boundary of the longer sequence (4095, 4096, 4097) and a
shorter sequence of length 1, both operand orders and offset outputs.

Exit status 77 (a skip for ctest) only when numpy is missing and the repository's dependency
script was not run (it installs python3-numpy).
"""
import ctypes
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError as e:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-numpy'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print(f'python3-numpy is installed but does not import: {e}')
        sys.exit(1)
    print('numpy missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()

failures = []
checks = [0]
P, I = ctypes.c_void_p, ctypes.c_int


def entry(name, restype, *argtypes):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        print(f'{name}: not found')
        sys.exit(1)
    return ctypes.CFUNCTYPE(restype, *argtypes)(addr)


def ptr(a):
    return ctypes.c_void_p(a.ctypes.data)


ENTRIES = {}
for tag, t in (('32f', np.float32), ('64f', np.float64)):
    ENTRIES[t] = (entry(f'zq_zorsConvolve_{tag}', I, P, I, P, I, P, I, P),
                  entry(f'zq_zorsConv_{tag}', I, P, I, P, I, P),
                  entry(f'zq_ownConv_{tag}', None, P, I, P, I, P))


def check(name, got, want, bound):
    checks[0] += 1
    err = np.abs(got.astype(np.float64) - want)
    bad = np.argwhere(~(err <= bound))
    if bad.size:
        k = bad[0][0]
        failures.append(f'{name}: output {k}: got {got[k]!r} want {want[k]!r} (error {err[k]}, bound {bound[k]})')


def run_all(t, a, b, exact, label):
    convolve, conv, own = ENTRIES[t]
    m = len(a) + len(b) - 1
    want = np.convolve(a.astype(np.float64), b.astype(np.float64))
    if exact:
        bound = np.zeros(m)
    else:
        scale = np.convolve(np.abs(a).astype(np.float64), np.abs(b).astype(np.float64))
        bound = 4 * np.finfo(t).eps * scale * 8 + 1e-300
    buf = np.zeros(64, dtype=np.uint8)
    for offset in (0, 1):
        # dst placed one element past an aligned start too: the kernels peel to alignment.
        store = np.full(m + 2, np.nan, dtype=t)
        dst = store[offset:offset + m]
        hints = [1] if (m >= 512 and min(len(a), len(b)) >= 64) else [1, 0]
        for hint in hints:
            dst[:] = np.nan
            st = convolve(ptr(a), len(a), ptr(b), len(b), ptr(dst), hint, ptr(buf))
            if st != 0:
                failures.append(f'{label} hint {hint}: status {st}')
            check(f'{label} Convolve hint {hint} offset {offset}', dst, want, bound)
            if not np.isnan(store[offset + m]) or (offset and not np.isnan(store[0])):
                failures.append(f'{label}: wrote outside dst')
        if 0 in hints:
            dst[:] = np.nan
            st = conv(ptr(a), len(a), ptr(b), len(b), ptr(dst))
            if st != 0:
                failures.append(f'{label} Conv: status {st}')
            check(f'{label} Conv offset {offset}', dst, want, bound)
        # The kernel adds into what the destination holds.
        acc = np.zeros(m + 2, dtype=t)[offset:offset + m]
        acc[:] = 1
        own(ptr(a), len(a), ptr(b), len(b), ptr(acc))
        check(f'{label} ownConv offset {offset}', acc, want + 1, bound + (0 if exact else np.finfo(t).eps * 4))


rng = np.random.default_rng(2024)
SHAPES = [(1, 1), (1, 5), (7, 3), (8, 8), (9, 4), (33, 32), (100, 37), (448, 64), (200, 400), (511, 1), (1000, 63),
          (4095, 1), (4096, 1), (4097, 1), (4095, 17), (4096, 33), (4097, 40), (5000, 1), (8193, 5), (12000, 63),
          (3, 4097), (64, 300), (3000, 100), (700, 257), (256, 32), (255, 32)]
for t in (np.float32, np.float64):
    for la, lb in SHAPES:
        for exact in (True, False):
            if exact:
                a = rng.integers(-8, 9, la).astype(t)
                b = rng.integers(-8, 9, lb).astype(t)
            else:
                a = rng.uniform(-1, 1, la).astype(t)
                b = rng.uniform(-1, 1, lb).astype(t)
            label = f'{np.dtype(t).name} {la}x{lb} {"exact" if exact else "random"}'
            run_all(t, a, b, exact, label)
            run_all(t, b, a, exact, label + ' swapped')

print(f'{checks[0]} checks, {len(failures)} failures')
for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
