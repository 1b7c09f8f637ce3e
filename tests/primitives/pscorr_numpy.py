#!/usr/bin/env python3
"""numpy as the oracle of the direct correlation: the forward filters of the five element kinds and
the normalized cross-correlation, against numpy.correlate.

usage: pscorr_numpy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them: the stand-in core is loaded, it loads the kernel
library and hands out entries by name. Small-integer data must come out exactly; random data within
eps * n * sum |a||b| (eps of the output type, n the products of each part's sum: the dot-product
bound, whatever the order of the additions).

Exit status 77 (a skip for ctest) only when numpy is missing and the repository's dependency
script was not run (it installs python3-numpy); when the package is installed but does not import,
the test fails.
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

failures = []
checks = [0]

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()


def kernel(name, restype, argtypes):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(restype, *argtypes)(addr)


def ptr(a):
    return ctypes.c_void_p(a.ctypes.data)


def check(name, got, want, bound):
    checks[0] += 1
    err = np.abs(got.astype(np.complex128) - want)
    bad = np.argwhere(~(err <= bound))
    if bad.size:
        i = bad[0][0]
        failures.append(f'{name}: output {i}: got {got[i]} want {want[i]} (error {err[i]}, bound {bound[i]})')


# Element kinds: suffix, input dtype, output dtype, products per part of a complex sum.
KINDS = [('32f', np.float32, np.float32, 1), ('64f', np.float64, np.float64, 1),
         ('32fc', np.complex64, np.complex64, 2), ('64fc', np.complex128, np.complex128, 2),
         ('16s32f', np.int16, np.float32, 1)]
I = ctypes.c_int
P = ctypes.c_void_p


def data(rng, n, t, small):
    if t == np.int16:
        return (rng.integers(-4, 5, n) if small else rng.integers(-32768, 32768, n)).astype(t)
    draw = (lambda: rng.integers(-4, 5, n).astype(np.float64)) if small else (lambda: rng.uniform(-1, 1, n))
    v = draw()
    if np.issubdtype(t, np.complexfloating):
        v = v + 1j * draw()
    return v.astype(t)


def forward_filters(rng):
    for suffix, tin, tout, parts in KINDS:
        fwd = kernel(f'zq_ownForwFilter_{suffix}', None, [P, P, I, P, I])
        if fwd is None:
            continue
        eps = np.finfo(tout).eps
        for n in (1, 2, 7, 32, 33, 64, 100):
            for count in (1, 3, 8, 33, 100, 257):
                for small in (True, False):
                    a = data(rng, n + count - 1, tin, small)
                    b = data(rng, n, tin, small)
                    wide = a.astype(np.complex128)
                    # numpy.correlate(a, b, 'valid')[j] = sum_i a[i + j] * conj(b[i])
                    want = np.correlate(wide, b.astype(np.complex128), 'valid')
                    mag = np.correlate(np.abs(wide.real) + np.abs(wide.imag),
                                       np.abs(b.astype(np.complex128).real) + np.abs(b.astype(np.complex128).imag), 'valid')
                    dst = np.full(count, np.nan, dtype=tout)
                    fwd(ptr(a), ptr(b), n, ptr(dst), count)
                    bound = np.zeros(count) if small else eps * parts * n * mag
                    check(f'zq_ownForwFilter_{suffix} n={n} count={count} small={small}', dst, want, bound)


def cross_correlation(rng):
    corr = kernel('zq_zorsCrossCorrNorm_32f', ctypes.c_int, [P, I, P, I, P, I, I, I, I, P])
    if corr is None:
        return
    work = np.zeros(64, dtype=np.uint8)
    eps = np.finfo(np.float32).eps
    for len1, len2 in ((3, 5), (5, 3), (40, 40), (33, 300), (300, 33), (64, 65), (1, 50)):
        for small in (True, False):
            s1 = data(rng, len1, np.float32, small)
            s2 = data(rng, len2, np.float32, small)
            # numpy.correlate(s2, s1, 'full')[k] = sum_n s1[n] * s2[n + k - (len1 - 1)]: full index k
            full = np.correlate(s2.astype(np.float64), s1.astype(np.float64), 'full')
            mag = np.correlate(np.abs(s2.astype(np.float64)), np.abs(s1.astype(np.float64)), 'full')
            total = len1 + len2 - 1
            for low, dst_len in ((-(len1 - 1), total), (-(len1 - 1) - 4, total + 9), (0, min(total, 17)), (-len1 // 2, total // 3 + 1)):
                want = np.zeros(dst_len)
                bnd = np.zeros(dst_len)
                for j in range(dst_len):
                    k = low + j + len1 - 1
                    if 0 <= k < total:
                        want[j], bnd[j] = full[k], mag[k]
                dst = np.full(dst_len, np.nan, dtype=np.float32)
                st = corr(ptr(s1), len1, ptr(s2), len2, ptr(dst), dst_len, low, 1, 0, ptr(work))
                if st != 0:
                    failures.append(f'zq_zorsCrossCorrNorm_32f {len1}x{len2}: status {st}')
                    continue
                bound = np.zeros(dst_len) if small else eps * min(len1, len2) * bnd
                check(f'zq_zorsCrossCorrNorm_32f {len1}x{len2} low={low} len={dst_len} small={small}', dst, want, bound)


rng = np.random.default_rng(2027)
forward_filters(rng)
cross_correlation(rng)
for f in failures[:20]:
    print(f)
print(f'{checks[0]} comparisons, {len(failures)} failures')
sys.exit(1 if failures else 0)
