#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the double-complex structured CSR matrix-matrix kernels.

usage: csr_mm_zkinds_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them: the stand-in core is loaded, it loads the kernel
library and hands out entries by name. A random complex CSR matrix holding both triangles and the
diagonal (unsorted rows, about one row in ten empty) is multiplied into a dense column-major B by
every anti-symmetric, diagonal, symmetric, Hermitian and triangular kind of both integer builds,
directly over all columns and, for the per-thread kinds, through the stand-in threading layer on
one shared C; op(A) is built with scipy (tril/triu, diagonal, conjugate, transpose) and the
result compared with scipy's product to a bound of a few eps times the row length times |A||B|.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run (it installs python3-scipy); when the package is installed but does not
import, the test fails.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import checks, failures, np, open_mm_core, run_mm_kind, scalar, shuffle_rows, sp  # noqa: E402

open_mm_core()


def random_matrix(rng, m):
    """Complex m x m CSR with both triangles and most of the diagonal, rows shuffled, some empty."""
    A = sp.random(m, m, density=0.08, format='csr', random_state=rng, dtype=np.float64)
    A = sp.csr_matrix(A + sp.diags((rng.uniform(0, 1, m) > 0.2).astype(np.float64)))
    keep = (rng.uniform(0, 1, m) > 0.1).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz) + 1j * rng.uniform(-1, 1, A.nnz)
    return shuffle_rows(rng, A, data.astype(np.complex128))


def op_matrices(A):
    """(code, op(A) as scipy matrix, per-thread?) for every kind."""
    m = A.shape[0]
    L, U = sp.tril(A, -1, format='csr'), sp.triu(A, 1, format='csr')
    D, I = sp.diags(A.diagonal()), sp.identity(m, dtype=np.complex128)
    out = [('nal_f', L - L.T, True), ('nau_f', U - U.T, True),
           ('cal_f', (L - L.T).conj(), True), ('cau_f', (U - U.T).conj(), True),
           ('nd_nf', D, False), ('cd_nf', D.conj(), False), ('nd_uf', I, False)]
    for tri, S in (('l', L), ('u', U)):
        for dg, Dg in (('n', D), ('u', I)):
            sym = S + S.T + Dg
            her = S + S.conj().T + Dg
            T = S + Dg
            out += [(f'ns{tri}{dg}f', sym, True), (f'cs{tri}{dg}f', sym.conj() if dg == 'n' else (S + S.T).conj() + I, True),
                    (f'nh{tri}{dg}f', her, True),
                    (f'th{tri}{dg}f', her.conj() if dg == 'n' else (S + S.conj().T).conj() + I, True),
                    (f'nt{tri}{dg}f', T, True), (f'st{tri}{dg}f', S.conj() + (Dg.conj() if dg == 'n' else I), True),
                    (f'tt{tri}{dg}f', T.T, True), (f'ct{tri}{dg}f', S.conj().T + (Dg.conj() if dg == 'n' else I), True)]
    return out


def run(rng):
    m, n = 120, 9
    A = random_matrix(rng, m)
    B = (rng.uniform(-1, 1, (m, n)) + 1j * rng.uniform(-1, 1, (m, n))).astype(np.complex128)
    C0 = (rng.uniform(-1, 1, (m, n)) + 1j * rng.uniform(-1, 1, (m, n))).astype(np.complex128)
    alpha = scalar(0.75 - 1.25j, np.complex128)
    beta = scalar(-0.5 + 0.25j, np.complex128)
    for code, Op, per_thread in op_matrices(A):
        run_mm_kind('z', code, A, Op, per_thread, B, C0, alpha, beta)


run(np.random.default_rng(2027))
for f in failures:
    print(f)
print(f'{checks[0]} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
