#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the one-based CSR matrix-vector kernels.

usage: csr_mv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them: the stand-in core is loaded, it loads the kernel
library and hands out entries by name. Random CSR matrices from scipy.sparse (real and complex,
with empty rows) are multiplied by the general kinds (ng, tg, sg, cg), the diagonal kinds (nd_n,
cd_n, nd_u), the three-array product and the one-pass symmetric product of both integer builds,
directly and through the stand-in threading layer, and compared with scipy's products to a bound
of a few eps times the row length times |A||x|.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run (it installs python3-scipy); when the package is installed but does not
import, the test fails.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, scalar, sp  # noqa: E402

GATHER, GATHER3, SCATTER = 0, 1, 2
TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
core = open_core('vek_core_spblas_mv_run', [ctypes.c_void_p, ctypes.c_int, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 10)


def bound_of(absA, x, y0, alpha, beta, t):
    eps = np.finfo(t).eps
    lengths = np.asarray((absA != 0).sum(axis=1)).ravel()
    terms = abs(alpha) * (absA @ np.abs(x)) + abs(beta) * np.abs(y0)
    return 8 * eps * (lengths + 4) * terms + 1e-30


def random_matrix(rng, m, n, density, t):
    """A random m x n CSR matrix of type t, sorted columns, about one row in ten empty."""
    A = sp.random(m, n, density=density, format='csr', random_state=rng, dtype=np.float64)
    keep = (rng.uniform(0, 1, m) > 0.1).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz)
    if np.issubdtype(t, np.complexfloating):
        data = data + 1j * rng.uniform(-1, 1, A.nnz)
    return sp.csr_matrix((data.astype(t), A.indices.copy(), A.indptr.copy()), shape=A.shape)


def general(rng):
    for letter, t in TYPES.items():
        cplx = letter in 'cz'
        for bits, (prefix, it) in BUILDS.items():
            A = random_matrix(rng, 300, 220, 0.03, t)
            m, n = A.shape
            cols = (A.indices + 1).astype(it)
            rb = (A.indptr[:-1] + 1).astype(it)
            re = (A.indptr[1:] + 1).astype(it)
            alpha = scalar(0.75 - 0.25j if cplx else 0.75, t)
            beta = scalar(-1.5 + 0.5j if cplx else -1.5, t)
            kinds = [('ng__f', False, lambda M: M, GATHER), ('tg__f', True, lambda M: M.T, SCATTER)]
            if cplx:
                kinds += [('sg__f', False, lambda M: M.conj(), GATHER), ('cg__f', True, lambda M: M.conj().T, SCATTER)]
            for code, scatter, op, cls in kinds:
                name = f'{prefix}{letter}csr1{code}__mvout_par'
                k = kernel(name, 12)
                if k is None:
                    continue
                B = sp.csr_matrix(op(A))
                xlen, ylen = (m, n) if scatter else (n, m)
                x = rng.uniform(-1, 1, xlen).astype(t)
                y0 = rng.uniform(-1, 1, ylen).astype(t)
                if cplx:
                    x = (x + 1j * rng.uniform(-1, 1, xlen)).astype(t)
                want = (alpha[0] * (B @ x) + beta[0] * y0).astype(np.complex128 if cplx else np.float64)
                bound = bound_of(abs(B), x, y0, alpha[0], beta[0], t)
                one, last, mm, nn = scalar(1, it), scalar(m, it), scalar(m, it), scalar(n, it)
                y = y0.copy()
                k[1](ptr(one), ptr(last), ptr(mm), ptr(nn), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re), ptr(x), ptr(y), ptr(beta))
                check(name, y, want, bound)
                y = y0.copy()
                rc = core.vek_core_spblas_mv_run(k[0], cls, letter.encode(), bits, 4, ptr(mm), ptr(nn), ptr(alpha), ptr(A.data),
                                                 ptr(cols), ptr(rb), ptr(re), ptr(x), ptr(y), ptr(beta))
                if rc != 0:
                    failures.append(f'{name}: threaded run answered {rc}')
                check(name + ' (4 threads)', y, want, 2 * bound)


def diagonal(rng):
    for letter, t in TYPES.items():
        cplx = letter in 'cz'
        for bits, (prefix, it) in BUILDS.items():
            A = random_matrix(rng, 150, 150, 0.05, t) + sp.diags(rng.uniform(1, 2, 150)).astype(t)
            A = sp.csr_matrix(A, dtype=t)
            A.sort_indices()
            n = A.shape[0]
            cols = (A.indices + 1).astype(it)
            rb = A.indptr[:-1].astype(it)  # base 0 positions
            re = A.indptr[1:].astype(it)
            alpha = scalar(2.0 - 1.0j if cplx else 2.0, t)
            beta = scalar(0.5 + 0.25j if cplx else 0.5, t)
            x = rng.uniform(-1, 1, n).astype(t)
            y0 = rng.uniform(-1, 1, n).astype(t)
            D = sp.diags(A.diagonal())
            kinds = [('nd_nf', D), ('nd_uf', sp.identity(n))] + ([('cd_nf', D.conj())] if cplx else [])
            for code, op in kinds:
                name = f'{prefix}{letter}csr1{code}__mvout_seq'
                k = kernel(name, 10)
                if k is None:
                    continue
                nn = scalar(n, it)
                y = y0.copy()
                k[1](ptr(nn), ptr(nn), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re), ptr(x), ptr(y), ptr(beta))
                want = alpha[0] * (op @ x) + beta[0] * y0
                check(name, y, want, bound_of(abs(sp.csr_matrix(op)), x, y0, alpha[0], beta[0], t))


def three_array(rng):
    for bits, (prefix, it) in BUILDS.items():
        A = random_matrix(rng, 400, 300, 0.04, np.float64)
        m, n = A.shape
        x = rng.uniform(-1, 1, n)
        name = f'{prefix}dcsr1ng__f__gemvout_par'
        k = kernel(name, 12 if bits == 64 else 11)
        if k is not None:
            cols = (A.indices + 1).astype(it)
            rp = (A.indptr + 1).astype(it)
            y = np.full(m, np.nan)
            one, last = scalar(1, it), scalar(m, it)
            args = [ptr(one), ptr(last), None, None, None, ptr(A.data), ptr(cols), ptr(rp), None, ptr(x), ptr(y)]
            k[1](*(args + ([None] if bits == 64 else [])))
            check(name, y, A @ x, bound_of(abs(A), x, np.zeros(m), 1.0, 0.0, np.float64))
        # one-pass symmetric product on the lower triangle (diagonal last) and the upper one
        S = random_matrix(rng, 250, 250, 0.05, np.float64)
        S = sp.csr_matrix(S + S.T + sp.diags(rng.uniform(1, 2, 250)))
        full = S
        x = rng.uniform(-1, 1, 250)
        y0 = rng.uniform(-1, 1, 250)
        name = f'{prefix}dcsrsymmvs'
        k = kernel(name, 9)
        if k is None:
            continue
        for flag, part, cb in ((1, sp.tril(S, format='csr'), 1), (0, sp.triu(S, format='csr'), 0)):
            part.sort_indices()
            cols = (part.indices + cb).astype(it)
            rp = part.indptr.astype(it)
            y = y0.copy()
            fl, nn, base = scalar(flag, it), scalar(250, it), scalar(cb, it)
            k[1](ptr(fl), ptr(nn), ptr(part.data), ptr(cols), ptr(rp), ptr(x), ptr(y), None, ptr(base))
            check(f'{name} flag {flag}', y, y0 + full @ x, bound_of(abs(full), x, y0, 1.0, 1.0, np.float64))


rng = np.random.default_rng(2026)
general(rng)
diagonal(rng)
three_array(rng)
if failures:
    print('\n'.join(failures[:40]))
    print(f'{len(failures)} failures')
    sys.exit(1)
print(f'scipy oracle: {checks[0]} products agree')
