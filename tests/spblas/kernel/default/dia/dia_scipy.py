#!/usr/bin/env python3
"""scipy.sparse.dia_matrix as a second oracle of the DIA matrix-vector and matrix-matrix kernels.

usage: dia_scipy.py CORE_LIBRARY KERNEL_LIBRARY

Random DIA storage (repeated offsets, offsets partly or wholly outside the matrix, NaN wherever a
row or column falls outside) is multiplied by every kind of every value type and both integer
builds, and compared with the product of scipy's dia_matrix of the operator the kind stands for
(tril/triu of the stored diagonals the kind uses, the mirrors, conj, the identity of the unit kinds)
to a bound of a few eps times |op(A)||x|. scipy's dia_matrix holds a diagonal by column; the
kernels' storage holds it by row, so the data is moved by the offset on the way.

Exit status 77 (a skip for ctest) only when scipy is missing and the dependency script was not
run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, scalar, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
open_core('vek_core_spblas_mv_run', [ctypes.c_void_p] * 2)

REAL_KINDS = ([('n', 'g', '_', '_'), ('t', 'g', '_', '_'), ('n', 'd', '_', 'n')]
              + [(op, 'a', t, '_') for op in 'nt' for t in 'lu']
              + [(op, 't', t, d) for op in 'nt' for t in 'lu' for d in 'nu']
              + [('n', 's', t, d) for t in 'lu' for d in 'nu'])
COMPLEX_KINDS = REAL_KINDS + ([('c', 'g', '_', '_'), ('c', 'd', '_', 'n')] + [('c', 'a', t, '_') for t in 'lu']
                              + [('c', k, t, d) for k in 'ts' for t in 'lu' for d in 'nu']
                              + [(op, 'h', t, d) for op in 'nt' for t in 'lu' for d in 'nu'])


def negates(op, k):
    return op != 'n' and not (k in 'sh' or (k == 'a' and op == 'c'))


def used(op, k, tri, dia, o):
    f = -o if (k == 'a' and negates(op, k)) else o
    if k == 'g':
        return True
    if k == 'd':
        return o == 0
    if k == 'a' or dia == 'u':
        return f < 0 if tri == 'l' else f > 0
    return f <= 0 if tri == 'l' else f >= 0


def operator(values, offsets, rows, cols, kind):
    """op(A) of the kind, built by scipy from the used stored diagonals (values by row)."""
    op, k, tri, dia = kind
    keep = [d for d, o in enumerate(offsets) if used(op, k, tri, dia, o)]
    A = sp.csr_matrix((rows, cols), dtype=values.dtype)
    for d in keep:
        o = offsets[d]
        data = np.zeros((1, cols), dtype=values.dtype)
        for i in range(rows):
            if 0 <= i + o < cols:
                data[0, i + o] = values[d, i]
        A = A + sp.dia_matrix((data, [o]), shape=(rows, cols)).tocsr()
    eye = sp.identity(rows, dtype=values.dtype, format='csr')
    if k in 'gd':
        S = A
    elif k == 't':
        S = A + eye if dia == 'u' else A
    else:
        strict = A - sp.diags(A.diagonal(), format='csr')
        main = eye if dia == 'u' else sp.diags(A.diagonal(), format='csr')
        mirror = {'s': strict.T, 'h': strict.conj().T, 'a': -strict.T}[k]
        S = strict + mirror + (0 * eye if k == 'a' else main)
    if op == 'n':
        return sp.csr_matrix(S)
    if op == 't':
        return sp.csr_matrix(S.T)
    return sp.csr_matrix(S.conj() if k in 'sa' else S.conj().T)


def main():
    rng = np.random.default_rng(42)
    n = 23
    offsets = [-3, 2, 0, -30, -1, 5, 0, 1, -3, 24, 9]
    for letter, t in TYPES.items():
        complex_type = letter in 'cz'
        kinds = COMPLEX_KINDS if complex_type else REAL_KINDS
        eps = np.finfo(t).eps

        def rand(*shape):
            v = rng.uniform(-1, 1, shape)
            if complex_type:
                v = v + 1j * rng.uniform(-1, 1, shape)
            return v.astype(t)
        values = np.full((len(offsets), n), np.nan, dtype=t)
        for d, o in enumerate(offsets):
            for i in range(n):
                if 0 <= i + o < n:
                    values[d, i] = rand(1)[0]
        alpha = scalar(0.75 - 0.5j if complex_type else 0.75, t)
        x, y0 = rand(n), rand(n)
        w = 6
        B, C0 = np.asfortranarray(rand(n, w)), np.asfortranarray(rand(n, w))
        for kind in kinds:
            code = ''.join(kind)
            Op = operator(values.astype(np.complex128 if complex_type else np.float64), offsets, n, n, kind)
            absOp = abs(Op)
            lengths = np.asarray((absOp != 0).sum(axis=1)).ravel() + 2
            want_y = y0 + alpha[0] * (Op @ x)
            bound_y = 8 * eps * lengths * (abs(alpha[0]) * (absOp @ np.abs(x)) + np.abs(y0)) + 1e-30
            want_c = C0 + alpha[0] * (Op @ B)
            bound_c = 8 * eps * lengths[:, None] * (abs(alpha[0]) * (absOp @ np.abs(B)) + np.abs(C0)) + 1e-30
            vals = np.asfortranarray(values.T)  # stride n, one column per stored diagonal
            for bits, (prefix, it) in BUILDS.items():
                # The integer arguments, kept alive across the calls.
                one, size, width, count = (np.array([v], dtype=it) for v in (1, n, w, len(offsets)))
                offs = np.array(offsets, dtype=it)
                f = kernel(f'{prefix}{letter}dia1{code}f__mvout_par', 11)
                if f:
                    y = y0.copy()
                    f[1](ptr(one), ptr(one), ptr(size), ptr(size), ptr(alpha), ptr(vals), ptr(size), ptr(offs), ptr(count),
                         ptr(x), ptr(y))
                    check(f'{prefix}{letter}dia1{code} mv', y.astype(np.complex128), want_y, bound_y)
                g = kernel(f'{prefix}{letter}dia1{code}f__mmout_par', 14)
                if g:
                    C = C0.copy(order='F')
                    g[1](ptr(one), ptr(width), ptr(size), ptr(size), ptr(alpha), ptr(vals), ptr(size), ptr(offs), ptr(count),
                         ptr(B), ptr(size), None, ptr(C), ptr(size))
                    check(f'{prefix}{letter}dia1{code} mm', C.astype(np.complex128), want_c, bound_c)
    for f in failures[:20]:
        print(f)
    print(f'{checks[0]} checks, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
