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
import ctypes
import subprocess
import sys

try:
    import numpy as np
    import scipy.sparse as sp
except ImportError as e:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-scipy'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print(f'python3-scipy is installed but does not import: {e}')
        sys.exit(1)
    print('scipy missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)

BUILDS = {64: ('vek_spblas_qj_', np.int64), 32: ('vek_spblas_lp64_qj_', np.int32)}
failures = []
checks = [0]

core = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
core.vek_core_load.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.restype = ctypes.c_void_p
core.vek_core_spblas_mm_run.argtypes = [ctypes.c_void_p, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 13
core.vek_core_spblas_mm_run.restype = ctypes.c_int
if core.vek_core_load(sys.argv[2].encode()) != 0:
    print('the core could not load the kernel library')
    sys.exit(1)


def kernel(name, nargs):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return addr, ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * nargs))(addr)


def ptr(a):
    return ctypes.c_void_p(a.ctypes.data)


def scalar(v, t):
    return np.array([v], dtype=t)


def check(name, got, want, bound):
    checks[0] += 1
    err = np.abs(got - want)
    bad = np.argwhere(~(err <= bound))
    if bad.size:
        i, j = bad[0]
        failures.append(f'{name}: element ({i + 1}, {j + 1}): got {got[i, j]} want {want[i, j]} '
                        f'(error {err[i, j]}, bound {bound[i, j]})')


def random_matrix(rng, m, k):
    """Real m x k CSR with both triangles and most of the diagonal, rows shuffled, some empty."""
    A = sp.random(m, k, density=0.08, format='csr', random_state=rng, dtype=np.float64)
    A = sp.csr_matrix(A + sp.eye(m, k) * 0.5)
    keep = (rng.uniform(0, 1, m) > 0.1).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz)
    indices = A.indices.copy()
    for i in range(m):  # unsorted rows
        lo, hi = A.indptr[i], A.indptr[i + 1]
        perm = rng.permutation(hi - lo)
        indices[lo:hi] = indices[lo:hi][perm]
    return sp.csr_matrix((data.astype(np.float64), indices, A.indptr.copy()), shape=A.shape)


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


def run_kind(code, A, Op, per_thread, B, C0, alpha, beta):
    m, k = A.shape
    rows, n = Op.shape[0], B.shape[1]
    eps = np.finfo(np.float64).eps
    Op = sp.csr_matrix(Op)
    want = alpha[0] * (Op @ B) + beta[0] * C0
    absOp = abs(Op)
    lengths = np.asarray((absOp != 0).sum(axis=1)).ravel()
    bound = 8 * eps * (lengths[:, None] + 4) * (abs(alpha[0]) * (absOp @ np.abs(B)) + abs(beta[0]) * np.abs(C0)) + 1e-300
    Bf = np.asfortranarray(B)
    for bits, (prefix, it) in BUILDS.items():
        cols = (A.indices + 1).astype(it)
        rb = (A.indptr[:-1] + 1).astype(it)
        re = (A.indptr[1:] + 1).astype(it)
        mm, nn, kk = scalar(m, it), scalar(n, it), scalar(k, it)
        ldb, ldc = scalar(B.shape[0], it), scalar(rows, it)
        name = f'{prefix}dcsr1{code}__mmout_{"par" if per_thread else "seq"}'
        kern = kernel(name, 15 if per_thread else 13)
        if kern is None:
            continue
        C = np.asfortranarray(C0.copy())
        if per_thread:
            one = scalar(1, it)
            kern[1](ptr(one), ptr(nn), ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bf), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        else:
            kern[1](ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bf), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        check(name, C, want, bound)
        if per_thread:
            C = np.asfortranarray(C0.copy())
            rc = core.vek_core_spblas_mm_run(kern[0], b'd', bits, 4, ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data),
                                             ptr(cols), ptr(rb), ptr(re), ptr(Bf), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
            if rc != 0:
                failures.append(f'{name}: threaded run answered {rc}')
            check(name + ' (4 threads)', C, want, bound)


def run(rng):
    m, n = 120, 9
    alpha, beta = scalar(-1.375, np.float64), scalar(0.625, np.float64)
    A = random_matrix(rng, m, m)
    B = rng.uniform(-1, 1, (m, n))
    C0 = rng.uniform(-1, 1, (m, n))
    for code, Op, per_thread in op_matrices(A):
        run_kind(code, A, Op, per_thread, B, C0, alpha, beta)
    # tg on a rectangular matrix: B has m rows, C has k.
    k = 77
    R = random_matrix(rng, m, k)
    run_kind('tg__f', R, R.T, True, B, rng.uniform(-1, 1, (k, n)), alpha, beta)


run(np.random.default_rng(2027))
for f in failures:
    print(f)
print(f'{checks[0]} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
