#!/usr/bin/env python3
"""scipy.linalg as a second oracle of the packed and band triangular solves.

usage: tri_solve_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The entries ?tpsv and ?tbsv of all four types are reached as the core reaches them (the stand-in
core loads the kernel library and hands out entries by name). Each solves op(A) x = b for a
well-conditioned triangle (diagonal of modulus 1 to 2, off-diagonal entries below 1/(k+1)) in
every uplo, trans ('N', 'T', 'C') and diag, increments 1 and -2, and the result is compared with
scipy's solve_triangular on the dense triangle and solve_banded on the band: the two solutions
must agree to a few eps times n.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run (it installs python3-scipy); when the package is installed but does not
import, the test fails.
"""
import ctypes
import os
import subprocess
import sys

try:
    import numpy as np
    import scipy.linalg as la
except ImportError as e:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-scipy'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print(f'python3-scipy is installed but does not import: {e}')
        sys.exit(1)
    print('scipy missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
failures = []
checks = 0


def entry(name, nargs):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * nargs))(addr)


def p(a):
    return ctypes.c_void_p(a.ctypes.data)


def i64(v):
    return np.array([v], dtype=np.int64)


def char(c):
    return ctypes.create_string_buffer(c.encode())


def triangle(rng, n, k, upper, unit, t):
    """A dense n x n triangle of bandwidth k, well conditioned; a unit diagonal is stored as NaN
    so that a read of it shows."""
    cplx = np.issubdtype(t, np.complexfloating)
    a = np.zeros((n, n), dtype=np.complex128 if cplx else np.float64)
    for j in range(n):
        for i in range(n):
            if (i < j if upper else i > j) and abs(i - j) <= k:
                v = rng.uniform(-1, 1) + (1j * rng.uniform(-1, 1) if cplx else 0)
                a[i, j] = v / (k + 1)
        a[j, j] = (1 + rng.uniform(0, 1)) * (np.exp(1j * rng.uniform(0, 6.28)) if cplx else rng.choice([-1, 1]))
    return a.astype(t)


def packed(a, upper):
    n = a.shape[0]
    cols = [a[:j + 1, j] if upper else a[j:, j] for j in range(n)]
    return np.concatenate(cols).astype(a.dtype) if n else np.zeros(0, a.dtype)


def band(a, k, upper):
    """LAPACK band storage of the triangle: (k+1) x n, column-major as the entry reads it."""
    n = a.shape[0]
    ab = np.zeros((k + 1, n), dtype=a.dtype)
    for j in range(n):
        for i in range(max(0, j - k) if upper else j, j + 1 if upper else min(n, j + k + 1)):
            ab[(k + i - j) if upper else (i - j), j] = a[i, j]
    return ab


def op_of(a, trans):
    return a if trans == 'N' else (a.T if trans == 'T' else a.conj().T)


def reference(a, k, upper, trans, unit, b, banded):
    m = op_of(a.astype(np.complex128 if np.iscomplexobj(a) else np.float64), trans).copy()
    if unit:
        np.fill_diagonal(m, 1)
    lower_op = (not upper) if trans == 'N' else upper
    # (scipy's solve_banded takes no system of order 1)
    if banded and m.shape[0] > 1:
        n = m.shape[0]
        ab = np.zeros((k + 1, n), dtype=m.dtype)
        for j in range(n):
            for i in range(j, min(n, j + k + 1)) if lower_op else range(max(0, j - k), j + 1):
                ab[(i - j) if lower_op else (k + i - j), j] = m[i, j]
        return la.solve_banded((k, 0) if lower_op else (0, k), ab, b)
    return la.solve_triangular(m, b, lower=lower_op)


def check(name, got, want, n, t):
    global checks
    checks += 1
    eps = np.finfo(t).eps
    err = np.max(np.abs(got - want)) if n else 0.0
    bound = 16 * eps * (n + 4) * max(1.0, np.max(np.abs(want)) if n else 1.0)
    if not err <= bound:
        failures.append(f'{name}: difference {err:.3e} above {bound:.3e}')


def main():
    rng = np.random.default_rng(20261231)
    for letter, t in TYPES.items():
        tpsv = entry(f'vek_blas_qj_{letter}tpsv', 7)
        tbsv = entry(f'vek_blas_qj_{letter}tbsv', 9)
        for n, k in ((1, 0), (7, 3), (40, 1), (64, 63), (129, 5), (300, 32)):
            for upper in (False, True):
                for trans in 'NTC':
                    for unit in (False, True):
                        for inc in (1, -2):
                            a = triangle(rng, n, k, upper, unit, t)
                            b = (rng.uniform(-1, 1, n) + (1j * rng.uniform(-1, 1, n) if letter in 'cz' else 0)).astype(t)
                            stored = a.copy()
                            if unit:
                                np.fill_diagonal(stored, np.nan)
                            x = np.full(max(1, n * abs(inc)), np.nan, dtype=t)
                            # Element i of x sits at (n-1-i)*|inc| for a negative increment.
                            pos = np.arange(n) * abs(inc)
                            if inc < 0:
                                pos = pos[::-1]
                            args = (char('U' if upper else 'L'), char(trans), char('U' if unit else 'N'))
                            tag = f'{letter} n {n} k {k} {"U" if upper else "L"}{trans}{"U" if unit else "N"} inc {inc}'
                            if tpsv:
                                x[pos] = b
                                ap = packed(stored, upper)
                                nn, ii = i64(n), i64(inc)  # held while the call runs
                                tpsv(*args, p(nn), p(ap), p(x), p(ii))
                                check(f'{letter}tpsv {tag}', x[pos], reference(a, n, upper, trans, unit, b, False), n, t)
                            if tbsv:
                                x[pos] = b
                                ab = np.asfortranarray(band(stored, k, upper))
                                nn, kk, ld, ii = i64(n), i64(k), i64(k + 1), i64(inc)
                                tbsv(*args, p(nn), p(kk), p(ab), p(ld), p(x), p(ii))
                                check(f'{letter}tbsv {tag}', x[pos], reference(a, k, upper, trans, unit, b, True), n, t)
    if failures:
        print(f'{len(failures)} of {checks} checks failed:')
        for f in failures:
            print('  ' + f)
        sys.exit(1)
    print(f'{checks} checks passed')


main()
