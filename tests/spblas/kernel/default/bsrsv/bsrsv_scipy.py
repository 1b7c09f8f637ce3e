#!/usr/bin/env python3
"""scipy.sparse bsr_matrix with spsolve_triangular as a second oracle of the zero-based BSR block
solves, and numpy's division as the oracle of the zero-based division by the block diagonal.

usage: bsrsv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The zero-based form's row-major blocks are scipy's own layout: the arrays (data, indices, indptr)
of a bsr_matrix pass to the kernels unchanged. A random block pattern holding both triangles is
solved by every value type in both integer builds, A X = B by block rows (lower for a nonzero
triangle flag) and A^T X = B by block columns (A upper for a nonzero flag), with a stored and with
a unit diagonal, one vector and several right-hand sides, and compared with spsolve_triangular on
the scalar triangle of the same matrix, to a bound of a few eps times n times the size of the
solution.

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


def random_bsr(rng, m, lb, t):
    """m x m blocks of lb, every diagonal block and about half the others, diagonals dominant."""
    complex_type = np.issubdtype(t, np.complexfloating)
    indptr, indices, blocks = [0], [], []
    for i in range(m):
        cols = sorted({i} | {k for k in range(m) if k != i and rng.uniform() < 0.5})
        for k in cols:
            b = rng.uniform(-1, 1, (lb, lb)) * (0.4 / (lb * len(cols)))
            if complex_type:
                b = b + 1j * rng.uniform(-1, 1, (lb, lb)) * (0.4 / (lb * len(cols)))
            if k == i:
                b = b * 0.5 + np.diag(rng.uniform(1.5, 2.5, lb) * rng.choice([-1, 1], lb))
            blocks.append(b)
            indices.append(k)
        indptr.append(len(indices))
    data = np.array(blocks, dtype=t)
    return sp.bsr_matrix((data, np.array(indices), np.array(indptr)), shape=(m * lb, m * lb)), data, indices, indptr


def main():
    rng = np.random.default_rng(45)
    for letter, t in TYPES.items():
        eps = np.finfo(t).eps
        for lb in (1, 3, 4, 8):
            m = 9
            n = m * lb
            A, data, indices, indptr = random_bsr(rng, m, lb, t)
            dense = A.toarray().astype(np.complex128)
            values = np.ascontiguousarray(data)
            for kind in ('bsr', 'bsc'):
                for flag in (1, 0):
                    for nonunit in (1, 0):
                        # row solves: A lower for flag 1; column solves: A upper for flag 1, then A^T.
                        lower_part = (kind == 'bsr') == (flag == 1)
                        tri = np.tril(dense) if lower_part else np.triu(dense)
                        if nonunit == 0:  # a unit diagonal: the diagonal blocks are identity blocks
                            tri = tri.copy()
                            for i in range(m):
                                tri[i * lb:(i + 1) * lb, i * lb:(i + 1) * lb] = np.eye(lb)
                        op = tri if kind == 'bsr' else tri.T
                        op_lower = (kind == 'bsr') == lower_part
                        for cc in (1, 5):
                            ldx = cc + 2 if cc > 1 else 1
                            b = rng.uniform(-1, 1, (n, cc))
                            if letter in 'cz':
                                b = b + 1j * rng.uniform(-1, 1, (n, cc))
                            want = spla.spsolve_triangular(sp.csr_matrix(op), b.astype(np.complex128),
                                                           lower=op_lower, unit_diagonal=(nonunit == 0))
                            want = want.reshape(n, cc)
                            bound = np.full(want.shape, 16 * n * eps * (np.abs(want).max() + 1))
                            for bits, (prefix, it) in BUILDS.items():
                                f = kernel(f'{prefix}{letter}{kind}_cspblas_gauss', 11)
                                if not f:
                                    continue
                                cols = np.array(indices, dtype=it)
                                begin = np.array(indptr[:-1], dtype=it)
                                end = np.array(indptr[1:], dtype=it)
                                x = np.zeros((n, ldx), dtype=t)
                                x[:, :cc] = b.astype(t)
                                x[:, cc:] = 7
                                args = [np.array([v], dtype=it) for v in (flag, nonunit, m, cc, lb, ldx)]
                                f[1](ptr(args[0]), ptr(args[1]), ptr(args[2]), ptr(args[3]), ptr(args[4]),
                                     ptr(values), ptr(cols), ptr(begin), ptr(end), ptr(x), ptr(args[5]))
                                name = f'{prefix}{letter}{kind}_cspblas_gauss lb={lb} flag={flag} nonunit={nonunit} cc={cc}'
                                got = x[:, :cc].astype(np.complex128) if cc > 1 else x.reshape(-1)[:n, None].astype(np.complex128)
                                check(name, got, want, bound)
                                if cc > 1 and not np.all(x[:, cc:] == 7):
                                    failures.append(f'{name}: padding written')
            # The division by the block diagonal, several columns of a row-major array.
            cc = 6
            diag = np.concatenate([np.diag(data[indptr[i] + indices[indptr[i]:indptr[i + 1]].index(i)])
                                   for i in range(m)])
            b = rng.uniform(-1, 1, (n, cc)).astype(t)
            want = b.astype(np.complex128) / diag.astype(np.complex128)[:, None]
            for bits, (prefix, it) in BUILDS.items():
                f = kernel(f'{prefix}{letter}bsr_cspblas_invdiag', 9)
                if not f:
                    continue
                cols = np.array(indices, dtype=it)
                begin = np.array(indptr[:-1], dtype=it)
                end = np.array(indptr[1:], dtype=it)
                x = b.copy()
                args = [np.array([v], dtype=it) for v in (m, cc, lb, cc)]
                f[1](ptr(args[0]), ptr(args[1]), ptr(args[2]), ptr(values), ptr(cols), ptr(begin), ptr(end), ptr(x),
                     ptr(args[3]))
                check(f'{prefix}{letter}bsr_cspblas_invdiag lb={lb}', x.astype(np.complex128), want,
                      4 * eps * np.abs(want) + 1e-30)
    for f in failures[:20]:
        print(f)
    print(f'{checks[0]} checks, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
