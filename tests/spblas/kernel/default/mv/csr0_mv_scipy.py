#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the zero-based CSR matrix-vector kernels.

usage: csr0_mv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them: the stand-in core loads the kernel library and
hands out entries by name. Random square matrices from scipy.sparse with entries in both
triangles, stored with gaps between the rows and positions counted from 5, are multiplied by
every kind of both integer builds (per-thread kinds over the whole range, sequential kinds once,
the scatter kinds also through the stand-in runner's whole, lower and upper arrangements, which
complete the product with the library's reductions) and compared with scipy's product on a
three-array copy without the gaps, to a bound of a few eps times the row length times |A||x|.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, scalar, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
WHOLE, LOWER, UPPER, UPPER_RELATIVE = 1, 2, 3, 4
core = open_core('vek_core_spblas_mv0_run', [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_char, ctypes.c_int,
                                             ctypes.c_int, ctypes.c_int64] + [ctypes.c_void_p] * 10)


def bound_of(absA, x, y0, alpha, beta, t):
    eps = np.finfo(t).eps
    lengths = np.asarray((absA != 0).sum(axis=1)).ravel()
    terms = abs(alpha) * (absA @ np.abs(x)) + abs(beta) * np.abs(y0)
    return 8 * eps * (lengths + 4) * terms + 1e-30


def operators(A, cplx):
    """(code, op(A), scatter arrangement or None, sequential) of every kind of the value type."""
    n = A.shape[0]
    I = sp.identity(n, format='csr')
    D = sp.diags(A.diagonal())
    Ls, Us = sp.tril(A, -1), sp.triu(A, 1)
    tri = {'ln': sp.tril(A), 'lu': Ls + I, 'un': sp.triu(A), 'uu': Us + I}
    sym = {'ln': Ls + Ls.T + D, 'lu': Ls + Ls.T + I, 'un': Us + Us.T + D, 'uu': Us + Us.T + I}
    her = {'ln': Ls + Ls.conj().T + D, 'lu': Ls + Ls.conj().T + I, 'un': Us + Us.conj().T + D, 'uu': Us + Us.conj().T + I}
    ops = [('ng__c', A, None, False), ('tg__c', A.T, WHOLE, False), ('nal_c', Ls - Ls.T, LOWER, False),
           ('nau_c', Us - Us.T, UPPER, False), ('nd_nc', D, None, True), ('nd_uc', I, None, True)]
    for s in ('ln', 'lu', 'un', 'uu'):
        ops += [(f'ns{s}c', sym[s], LOWER if s[0] == 'l' else (UPPER_RELATIVE if s == 'un' else UPPER), False),
                (f'nt{s}c', tri[s], None, False), (f'tt{s}c', tri[s].T, None, True)]
    if cplx:
        ops += [('sg__c', A.conj(), None, False), ('cg__c', A.conj().T, WHOLE, False),
                ('cal_c', (Ls - Ls.T).conj(), LOWER, False), ('cau_c', (Us - Us.T).conj(), UPPER, False),
                ('cd_nc', D.conj(), None, True)]
        for s in ('ln', 'lu', 'un', 'uu'):
            arr = LOWER if s[0] == 'l' else UPPER
            ops += [(f'cs{s}c', sym[s].conj(), arr, False), (f'nh{s}c', her[s], arr, False),
                    (f'th{s}c', her[s].conj(), arr, False), (f'st{s}c', tri[s].conj(), None, False),
                    (f'ct{s}c', tri[s].conj().T, None, True)]
    return ops


def with_gaps(A, it, base, gap, t):
    """values, zero-based columns, row_begin, row_end of A with gap unused (NaN) positions after
    every row and positions counted from base."""
    vals, cols, rb, re = [], [], [], []
    pos = base
    for i in range(A.shape[0]):
        lo, hi = A.indptr[i], A.indptr[i + 1]
        rb.append(pos)
        vals.extend(A.data[lo:hi])
        cols.extend(A.indices[lo:hi])
        pos += hi - lo
        re.append(pos)
        vals.extend([np.nan] * gap)
        cols.extend([0] * gap)
        pos += gap
    return np.array(vals, dtype=t), np.array(cols, dtype=it), np.array(rb, dtype=it), np.array(re, dtype=it)


def run_all(rng):
    for letter, t in TYPES.items():
        cplx = letter in 'cz'
        n = 160
        A = sp.random(n, n, density=0.06, format='csr', random_state=rng, dtype=np.float64)
        A = sp.csr_matrix(A + sp.diags(rng.uniform(1, 2, n)))
        data = rng.uniform(-1, 1, A.nnz)
        if cplx:
            data = data + 1j * rng.uniform(-1, 1, A.nnz)
        A = sp.csr_matrix((data.astype(t), A.indices.copy(), A.indptr.copy()), shape=A.shape)
        perm_rows = rng.permutation(n)  # unsorted columns within some rows
        for i in perm_rows[:40]:
            lo, hi = A.indptr[i], A.indptr[i + 1]
            p = rng.permutation(hi - lo)
            A.indices[lo:hi] = A.indices[lo:hi][p]
            A.data[lo:hi] = A.data[lo:hi][p]
        alpha = scalar(0.75 - 0.25j if cplx else 0.75, t)
        beta = scalar(-1.5 + 0.5j if cplx else -1.5, t)
        x = rng.uniform(-1, 1, n).astype(t)
        y0 = rng.uniform(-1, 1, n).astype(t)
        if cplx:
            x = (x + 1j * rng.uniform(-1, 1, n)).astype(t)
            y0 = (y0 + 1j * rng.uniform(-1, 1, n)).astype(t)
        for bits, (prefix, it) in BUILDS.items():
            vals, cols, rb, re = with_gaps(A, it, 5, 2, t)
            nn = scalar(n, it)
            for code, op, arr, seq in operators(A, cplx):
                name = f'{prefix}{letter}csr0{code}__mvout_{"seq" if seq else "par"}'
                k = kernel(name, 10 if seq else 12)
                if k is None:
                    continue
                op = sp.csr_matrix(op)
                want = alpha[0] * (op @ x) + beta[0] * y0
                bound = bound_of(abs(op), x, y0, alpha[0], beta[0], t)
                y = y0.copy()
                if seq:
                    k[1](ptr(nn), ptr(nn), ptr(alpha), ptr(vals), ptr(cols), ptr(rb), ptr(re), ptr(x), ptr(y), ptr(beta))
                else:
                    one = scalar(1, it)
                    k[1](ptr(one), ptr(nn), ptr(nn), ptr(nn), ptr(alpha), ptr(vals), ptr(cols), ptr(rb), ptr(re),
                         ptr(x), ptr(y), ptr(beta))
                check(name, y, want, bound)
                if arr is None:
                    continue
                red = {WHOLE: '_par', LOWER: '_syml_par', UPPER: '_symu_par', UPPER_RELATIVE: '_symu_par'}[arr]
                reduction = kernel(f'{prefix}{letter}split{red}', 6)
                if reduction is None:
                    continue
                for calls, block in ((4, 0), (5, 30)):
                    y = y0.copy()
                    rc = core.vek_core_spblas_mv0_run(k[0], reduction[0], arr, letter.encode(), bits, calls, block,
                                                      ptr(nn), ptr(nn), ptr(alpha), ptr(vals), ptr(cols), ptr(rb),
                                                      ptr(re), ptr(x), ptr(y), ptr(beta))
                    if rc != 0:
                        failures.append(f'{name}: arrangement {arr} answered {rc}')
                    check(f'{name} ({calls} calls, arrangement {arr})', y, want, 2 * bound)


rng = np.random.default_rng(2027)
run_all(rng)
if failures:
    print('\n'.join(failures[:40]))
    print(f'{len(failures)} failures')
    sys.exit(1)
print(f'scipy oracle: {checks[0]} products agree')
