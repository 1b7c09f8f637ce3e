#!/usr/bin/env python3
"""scipy.sparse.linalg.spsolve_triangular as a second oracle of the COO triangular and diagonal
solves with one right-hand side.

usage: coosv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them (the stand-in core loads the kernel library and
hands out entries by name). A diagonally dominant random COO matrix holding both triangles, with
repeated positions (diagonal ones included) in shuffled storage order, is handed whole to every
kind of both index bases and both integer builds; scipy solves the kind's triangle (conjugated for
the s kinds; repeats summed, as its conversion to CSR sums them; the diagonal of a unit kind
replaced by ones). The diagonal kinds are compared with b divided by the summed diagonal. Bound:
16 m eps |T| |x|.

Exit status 77 only when scipy is missing and the dependency script was not run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, sp  # noqa: E402

try:
    from scipy.sparse.linalg import spsolve_triangular
except ImportError as e:
    print(f'scipy.sparse.linalg missing ({e}): skipped')
    sys.exit(77)

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
open_core('vek_core_spblas_coo_mv_run', [ctypes.c_void_p, ctypes.c_int, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 10)

KINDS = [('d', '_', 'n'), ('t', 'l', 'n'), ('t', 'l', 'u'), ('t', 'u', 'n'), ('t', 'u', 'u')]


def random_coo(rng, m, t):
    complex_ = np.dtype(t).kind == 'c'
    def vals(n, lo, hi):
        v = rng.uniform(lo, hi, n)
        if complex_:
            v = v + 1j * rng.uniform(lo, hi, n)
        return v
    n_off = 8 * m
    rows = np.concatenate([np.arange(m), np.arange(0, m, 3), rng.integers(0, m, n_off)])
    cols = np.concatenate([np.arange(m), np.arange(0, m, 3), rng.integers(0, m, n_off)])
    values = np.concatenate([vals(m, 3.0, 4.0), vals(len(range(0, m, 3)), 1.0, 2.0), vals(n_off, -0.2, 0.2)])
    perm = rng.permutation(len(rows))
    return rows[perm], cols[perm], values[perm].astype(t)


def run(rng):
    m = 97
    for t, tp in TYPES.items():
        eps = np.finfo(tp).eps
        rows, cols, values = random_coo(rng, m, tp)
        b = (rng.uniform(-1, 1, m) + (1j * rng.uniform(-1, 1, m) if t in 'cz' else 0)).astype(tp)
        for op in ('ns' if t in 'cz' else 'n'):
            v = np.conj(values) if op == 's' else values
            A = sp.coo_matrix((v.astype(np.complex128 if t in 'cz' else np.float64), (rows, cols)), shape=(m, m)).tocsr()
            for k, tri, dia in KINDS:
                if k == 'd':
                    want = b / A.diagonal()
                    T = sp.diags(A.diagonal())
                else:
                    T = sp.tril(A, -1) if tri == 'l' else sp.triu(A, 1)
                    T = (T + (sp.identity(m) if dia == 'u' else sp.diags(A.diagonal()))).tocsr()
                    T.sort_indices()
                    want = spsolve_triangular(T, b.astype(T.dtype), lower=(tri == 'l'), unit_diagonal=(dia == 'u'))
                bound = 16 * m * eps * (abs(T) @ np.abs(want) + 1)
                for bits, (prefix, it) in BUILDS.items():
                    for base, layout in ((0, 'c'), (1, 'f')):
                        name = f'{prefix}{t}coo{base}{op}{k}{tri}{dia}{layout}__svout_seq'
                        f = kernel(name, 9)
                        if f is None:
                            continue
                        r, c = (rows + base).astype(it), (cols + base).astype(it)
                        mm, n = np.array([m], dtype=it), np.array([len(rows)], dtype=it)
                        x = b.copy()
                        f[1](ptr(mm), None, None, ptr(values), ptr(r), ptr(c), ptr(n), None, ptr(x))
                        check(name, x, want, bound)


run(np.random.default_rng(5641))
if failures:
    print("\n".join(failures[:40]))
    print(f'{len(failures)} failures')
    sys.exit(1)
print(f'scipy oracle: {checks[0]} COO solves agree')
