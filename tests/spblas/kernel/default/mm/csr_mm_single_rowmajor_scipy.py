#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the single-precision one-based CSR matrix-matrix kernels
(column-major B and C) and of the zero-based kernels with row-major B and C in all four types.

usage: csr_mm_single_rowmajor_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them (the stand-in core loads the kernel library and
hands out entries by name). A random CSR matrix holding both triangles and most of the diagonal
(unsorted rows, about one row in ten empty) is multiplied by every kind of both integer builds;
op(A) is built with scipy (tril/triu, diagonal, conjugate, transpose) and the result compared with
scipy's product, computed in double precision, to a bound of a few eps of the value type times
the row length times |A||B|.

Exit status 77 (a skip for ctest) only when scipy is missing and the dependency script was not run.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_mm_core, ptr, scalar, shuffle_rows, sp  # noqa: E402

open_mm_core()

TYPES = {'s': (np.float32, False), 'd': (np.float64, False), 'c': (np.complex64, True), 'z': (np.complex128, True)}


def random_matrix(rng, m, k, dtype, cx):
    A = sp.random(m, k, density=0.08, format='csr', random_state=rng, dtype=np.float64)
    A = sp.csr_matrix(A + sp.eye(m, k))
    keep = (rng.uniform(0, 1, m) > 0.1).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz) + (1j * rng.uniform(-1, 1, A.nnz) if cx else 0)
    return shuffle_rows(rng, A, data.astype(dtype))


def op_matrices(A, cx, layout):
    """(code, op(A), per-thread?) for every kind of a real or complex type."""
    m = A.shape[0]
    L, U = sp.tril(A, -1, format='csr'), sp.triu(A, 1, format='csr')
    D, I = sp.diags(A.diagonal()), sp.identity(m, dtype=A.dtype)
    f = layout
    out = [(f'nal_{f}', L - L.T, True), (f'nau_{f}', U - U.T, True), (f'nd_n{f}', D, False), (f'nd_u{f}', I, False)]
    if cx:
        out += [(f'cal_{f}', (L - L.T).conj(), True), (f'cau_{f}', (U - U.T).conj(), True), (f'cd_n{f}', D.conj(), False)]
    for tri, S in (('l', L), ('u', U)):
        for dg, Dg in (('n', D), ('u', I)):
            T = S + Dg
            out += [(f'ns{tri}{dg}{f}', S + S.T + Dg, True), (f'nt{tri}{dg}{f}', T, True), (f'tt{tri}{dg}{f}', T.T, True)]
            if cx:
                Dc = Dg.conj() if dg == 'n' else I
                out += [(f'cs{tri}{dg}{f}', (S + S.T).conj() + Dc, True), (f'nh{tri}{dg}{f}', S + S.conj().T + Dg, True),
                        (f'th{tri}{dg}{f}', (S + S.conj().T).conj() + Dc, True), (f'st{tri}{dg}{f}', S.conj() + Dc, True),
                        (f'ct{tri}{dg}{f}', S.conj().T + Dc, True)]
    return out


def general(A, cx, layout):
    f = layout
    out = [(f'ng__{f}', A, True), (f'tg__{f}', A.T, True)]
    if cx:
        out += [(f'sg__{f}', A.conj(), True), (f'cg__{f}', A.conj().T, True)]
    return out


def run_kind(letter, code, A, Op, per_thread, B, C0, alpha, beta, zero_based):
    dtype, cx = TYPES[letter]
    m, k = A.shape
    rows, n = Op.shape[0], B.shape[1]
    eps = np.finfo(dtype).eps
    Op = sp.csr_matrix(Op).astype(np.complex128 if cx else np.float64)
    want = complex(alpha[0]) * (Op @ B.astype(Op.dtype)) + complex(beta[0]) * C0.astype(Op.dtype)
    if not cx:
        want = want.real
    absOp = abs(Op)
    lengths = np.asarray((absOp != 0).sum(axis=1)).ravel()
    bound = 8 * eps * (lengths[:, None] + 4) * (abs(alpha[0]) * (absOp @ np.abs(B)) + abs(beta[0]) * np.abs(C0)) + 1e-30
    shift = 0 if zero_based else 1
    Bl = np.ascontiguousarray(B) if zero_based else np.asfortranarray(B)
    for bits, (prefix, it) in BUILDS.items():
        cols = (A.indices + shift).astype(it)
        rb = (A.indptr[:-1] + shift).astype(it)
        re = (A.indptr[1:] + shift).astype(it)
        mm, nn, kk = scalar(m, it), scalar(n, it), scalar(k, it)
        ldb = scalar(n if zero_based else B.shape[0], it)
        ldc = scalar(n if zero_based else rows, it)
        name = f'{prefix}{letter}csr{0 if zero_based else 1}{code}__mmout_{"par" if per_thread else "seq"}'
        kern = kernel(name, 15 if per_thread else 13)
        if kern is None:
            continue
        C = np.ascontiguousarray(C0.copy()) if zero_based else np.asfortranarray(C0.copy())
        if per_thread:
            one = scalar(1, it)
            last = scalar(m if zero_based and code.startswith(('ng', 'sg')) else n, it)
            kern[1](ptr(one), ptr(last), ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bl), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        else:
            kern[1](ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bl), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        check(name, C, want, bound)


def run(rng):
    for letter, (dtype, cx) in TYPES.items():
        for zero_based in (False, True):
            if not zero_based and letter in 'dz':
                continue  # the one-based double kinds have their own scipy script
            layout = 'c' if zero_based else 'f'
            m, k, n = 90, 70, 9
            for square in (False, True):
                kk = m if square else k
                A = random_matrix(rng, m, kk, dtype, cx)
                kinds = op_matrices(A, cx, layout) if square else general(A, cx, layout)
                alpha = scalar(0.75 - 1.25j if cx else 0.75, dtype)
                beta = scalar(-0.5 + 0.25j if cx else -0.5, dtype)
                for code, Op, per_thread in kinds:
                    inner = Op.shape[1]
                    B = (rng.uniform(-1, 1, (inner, n)) + (1j * rng.uniform(-1, 1, (inner, n)) if cx else 0)).astype(dtype)
                    C0 = (rng.uniform(-1, 1, (Op.shape[0], n)) + (1j * rng.uniform(-1, 1, (Op.shape[0], n)) if cx else 0)).astype(dtype)
                    run_kind(letter, code, A, Op, per_thread, B, C0, alpha, beta, zero_based)


run(np.random.default_rng(2039))
for f in failures:
    print(f)
print(f'{checks[0]} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
