#!/usr/bin/env python3
"""scipy.sparse.linalg.spsolve_triangular as a second oracle of the DIA triangular solves, and
numpy's division as the oracle of the diagonal solves.

usage: diasv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

Random DIA storage (ascending offsets with a repeated off-diagonal, NaN wherever a row or column
falls outside the matrix and on the side a kind never reads) is solved by every kind of every value
type in both integer builds, many right-hand sides and one vector, with the positions of the
library's own diagonal search, and compared with spsolve_triangular on scipy's dia_matrix of the
triangle, to a bound of a few eps times m times the size of the solution. scipy's dia_matrix holds
a diagonal by column, the kernels' storage by row, so the data is moved by the offset on the way.

Exit status 77 (a skip for ctest) only when scipy is missing and the dependency script was not
run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, sp  # noqa: E402
import scipy.sparse.linalg as spla  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
open_core('vek_core_spblas_mv_run', [ctypes.c_void_p] * 2)

REAL_KINDS = [(op, t, d) for op in 'nt' for t in 'lu' for d in 'nu']
COMPLEX_KINDS = REAL_KINDS + [('c', t, d) for t in 'lu' for d in 'nu']


def triangle(values, offsets, n, tri, dia, main):
    """The triangle a kind solves with, by scipy from the stored diagonals (values by row)."""
    T = sp.csr_matrix((n, n), dtype=np.complex128)
    for d, o in enumerate(offsets):
        if (o < 0) if tri == 'l' else (o > 0):
            data = np.zeros((1, n), dtype=np.complex128)
            for i in range(n):
                if 0 <= i + o < n:
                    data[0, i + o] = values[d, i]
            T = T + sp.dia_matrix((data, [o]), shape=(n, n)).tocsr()
    diag = np.ones(n) if dia == 'u' else values[main - 1, :n]
    return sp.csr_matrix(T + sp.diags(diag.astype(np.complex128), format='csr'))


def main():
    rng = np.random.default_rng(43)
    n, w = 37, 6
    offsets = [-7, -3, -3, 0, 0, 2, 5, 40]
    for letter, t in TYPES.items():
        complex_type = letter in 'cz'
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
                    values[d, i] = (rng.uniform(1, 2) * rng.choice([-1, 1])) if o == 0 else 0.15 * rand(1)[0]
        B0 = np.asfortranarray(rand(n, w))
        for kind in (COMPLEX_KINDS if complex_type else REAL_KINDS):
            op, tri, dia = kind
            code = f'{op}t{tri}{dia}'
            for bits, (prefix, it) in BUILDS.items():
                offs = np.array(offsets, dtype=it)
                count = np.array([len(offsets)], dtype=it)
                pos = np.zeros(5, dtype=it)
                s = kernel(f'{prefix}find_diag_par_{tri}{dia}', 7)
                if not s:
                    continue
                s[1](ptr(offs), ptr(count), *(ctypes.c_void_p(pos.ctypes.data + k * pos.itemsize) for k in range(5)))
                if pos[4] != 0:
                    failures.append(f'{prefix}{code}: search reports no main diagonal')
                    continue
                main_pos = pos[3] if tri == 'l' else pos[2]
                vals = values.copy()
                for d, o in enumerate(offsets):  # the side never read and, in the unit kinds, the main diagonal
                    if ((o > 0) if tri == 'l' else (o < 0)) or (o == 0 and dia == 'u'):
                        vals[d, :] = np.nan
                T = triangle(values.astype(np.complex128), offsets, n, tri, dia, main_pos)
                Op = {'n': T, 't': T.T, 'c': T.conj().T}[op]
                op_lower = (tri == 'l') == (op == 'n')
                want = spla.spsolve_triangular(sp.csr_matrix(Op), B0.astype(np.complex128), lower=op_lower)
                bound = 16 * n * eps * (np.abs(want).max(axis=0)[None, :] + 1)
                storage = np.asfortranarray(vals.T)  # stride n, one column per stored diagonal
                one, size, width = (np.array([v], dtype=it) for v in (1, n, w))
                f = kernel(f'{prefix}{letter}dia1{code}f__smout_par', 13)
                if f:
                    B = B0.copy(order='F')
                    f[1](ptr(one), ptr(width), ptr(size), ptr(storage), ptr(size), ptr(offs), None, ptr(B), ptr(size),
                         ptr(pos[0:1]), ptr(pos[1:2]), ptr(pos[2:3]), ptr(pos[3:4]))
                    check(f'{prefix}{letter}dia1{code} smout', B.astype(np.complex128), want, bound)
                g = kernel(f'{prefix}{letter}dia1{code}f__svout_seq', 9)
                if g:
                    x = B0[:, 0].copy()
                    g[1](ptr(size), ptr(storage), ptr(size), ptr(offs), ptr(x), ptr(pos[0:1]), ptr(pos[1:2]),
                         ptr(pos[2:3]), ptr(pos[3:4]))
                    check(f'{prefix}{letter}dia1{code} svout', x.astype(np.complex128), want[:, 0], bound[0, 0])
        # The diagonal kinds: every column divided by both stored main diagonals in turn.
        for op in ('nc' if complex_type else 'n'):
            mains = [values[d, :].astype(np.complex128) for d, o in enumerate(offsets) if o == 0]
            want = B0.astype(np.complex128)
            for g_ in mains:
                want = want / (np.conj(g_) if op == 'c' else g_)[:, None]
            bound = 8 * eps * np.abs(want) + 1e-30
            storage = np.asfortranarray(values.T)
            for bits, (prefix, it) in BUILDS.items():
                offs = np.array(offsets, dtype=it)
                size, width, count = (np.array([v], dtype=it) for v in (n, w, len(offsets)))
                f = kernel(f'{prefix}{letter}dia1{op}d_nf__smout_seq', 8)
                if f:
                    B = B0.copy(order='F')
                    f[1](ptr(size), ptr(width), ptr(storage), ptr(size), ptr(offs), ptr(count), ptr(B), ptr(size))
                    check(f'{prefix}{letter}dia1{op}d_n smout', B.astype(np.complex128), want, bound)
    for f in failures[:20]:
        print(f)
    print(f'{checks[0]} checks, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
