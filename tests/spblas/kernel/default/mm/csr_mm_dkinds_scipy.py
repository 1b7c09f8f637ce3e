#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the double real structured CSR matrix-matrix kernels.

usage: csr_mm_dkinds_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them: the stand-in core is loaded, it loads the kernel
library and hands out entries by name. A random real CSR matrix holding both triangles and the
diagonal (unsorted rows, about one row in ten empty) is multiplied into a dense column-major B by
the transposed general kind (on a rectangular matrix) and every symmetric, triangular, transposed
triangular, anti-symmetric and diagonal kind of both integer builds, directly over all columns
and, for the per-thread kinds, through the stand-in threading layer on one shared C; op(A) is
built with scipy (tril/triu, diagonal, transpose) and the result compared with scipy's product to
a bound of a few eps times the row length times |A||B|.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run (it installs python3-scipy); when the package is installed but does not
import, the test fails.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import checks, failures, np, open_mm_core, run_mm_kind, scalar, shuffle_rows, sp  # noqa: E402

open_mm_core()


def random_matrix(rng, m, k):
    """Real m x k CSR with both triangles and most of the diagonal, rows shuffled, some empty."""
    A = sp.random(m, k, density=0.08, format='csr', random_state=rng, dtype=np.float64)
    A = sp.csr_matrix(A + sp.eye(m, k) * 0.5)
    keep = (rng.uniform(0, 1, m) > 0.1).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz)
    return shuffle_rows(rng, A, data.astype(np.float64))


def op_matrices(A):
    """(code, op(A) as scipy matrix, per-thread?) for every square kind."""
    m = A.shape[0]
    L, U = sp.tril(A, -1, format='csr'), sp.triu(A, 1, format='csr')
    D, I = sp.diags(A.diagonal()), sp.identity(m, dtype=np.float64)
    out = [('nal_f', L - L.T, True), ('nau_f', U - U.T, True), ('nd_nf', D, False), ('nd_uf', I, False)]
    for tri, S in (('l', L), ('u', U)):
        for dg, Dg in (('n', D), ('u', I)):
            out += [(f'ns{tri}{dg}f', S + S.T + Dg, True), (f'nt{tri}{dg}f', S + Dg, True),
                    (f'tt{tri}{dg}f', (S + Dg).T, True)]
    return out


def run(rng):
    m, n = 120, 9
    alpha, beta = scalar(-1.375, np.float64), scalar(0.625, np.float64)
    A = random_matrix(rng, m, m)
    B = rng.uniform(-1, 1, (m, n))
    C0 = rng.uniform(-1, 1, (m, n))
    for code, Op, per_thread in op_matrices(A):
        run_mm_kind('d', code, A, Op, per_thread, B, C0, alpha, beta)
    # tg on a rectangular matrix: B has m rows, C has k.
    k = 77
    R = random_matrix(rng, m, k)
    run_mm_kind('d', 'tg__f', R, R.T, True, B, rng.uniform(-1, 1, (k, n)), alpha, beta)


run(np.random.default_rng(2027))
for f in failures:
    print(f)
print(f'{checks[0]} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
