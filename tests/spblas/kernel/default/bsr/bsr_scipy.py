#!/usr/bin/env python3
"""scipy.sparse.bsr_matrix as the oracle of the BSR matrix-vector bodies and matrix-matrix kernels.

usage: bsr_scipy.py CORE_LIBRARY KERNEL_LIBRARY

scipy's bsr_matrix holds row-major blocks with zero-based block columns: the zero-based members
read its arrays as they are, the one-based members its blocks transposed (column-major) with every
block column and pointer one larger. The general members are compared with A @ x, the symmetric
ones with y0 + alpha * S @ x, S the symmetric matrix built by scipy from the stored block triangle
(the other triangle of each diagonal block NaN, never read). Small-integer data is compared
exactly, random data to a bound of a few eps times |alpha| |A| |x|. Every member, both builds.
The zero-based symmetric, skew-symmetric and triangular matrix-matrix kernels are compared with
C0 + alpha * M @ B, M formed by numpy from scipy's dense matrix by the kinds' rules (the matrix holds
blocks on both sides of the block diagonal; every value a kind never reads is NaN in its arrays).
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, np, ptr, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
EPS = {'s': 2.0 ** -24, 'd': 2.0 ** -53, 'c': 2.0 ** -24, 'z': 2.0 ** -53}

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()


def entry(name):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * 11))(addr)


def random_bsr(rng, mb, nb, lb, t, integers, density, kind):
    """A random bsr_matrix of mb x nb blocks; for the symmetric kinds only the kind's block
    triangle is kept, and in diagonal blocks the other triangle is NaN."""
    dense_pattern = rng.random((mb, nb)) < density
    if kind == 'l':
        dense_pattern = np.tril(dense_pattern)
    elif kind == 'u':
        dense_pattern = np.triu(dense_pattern)
    rows, cols = np.nonzero(dense_pattern)
    nblocks = len(rows)
    dtype = TYPES[t]
    if integers:
        data = rng.integers(-4, 5, size=(nblocks, lb, lb)).astype(dtype)
        if t in 'cz':
            data = data + 1j * rng.integers(-4, 5, size=(nblocks, lb, lb))
    else:
        data = rng.uniform(-1, 1, size=(nblocks, lb, lb)).astype(dtype)
        if t in 'cz':
            data = data + 1j * rng.uniform(-1, 1, size=(nblocks, lb, lb))
    data = data.astype(dtype)
    indptr = np.zeros(mb + 1, dtype=np.int64)
    np.add.at(indptr, rows + 1, 1)
    indptr = np.cumsum(indptr)
    A = sp.bsr_matrix((data, cols.astype(np.int64), indptr), shape=(mb * lb, nb * lb))
    return A


def symmetric_of(A, kind, lb):
    """The symmetric matrix of the stored block triangle (diagonal blocks by their used triangle),
    and the stored data with the unused triangle of diagonal blocks set to NaN."""
    data = A.data.copy()
    mb = A.shape[0] // lb
    for i in range(mb):
        for p in range(A.indptr[i], A.indptr[i + 1]):
            if A.indices[p] == i:
                keep = np.tril(np.ones((lb, lb), bool)) if kind == 'l' else np.triu(np.ones((lb, lb), bool))
                data[p][~keep] = np.nan
    clean = np.where(np.isnan(data.real), 0, data)
    B = sp.bsr_matrix((clean, A.indices, A.indptr), shape=A.shape).tocsr()
    D = sp.diags(B.diagonal())
    S = B + B.T - D
    return S, data


def run(t, form, kind, bits, lb, integers, rng):
    prefix, itype = BUILDS[bits]
    dtype = TYPES[t]
    code = {('g', 1): 'ng__f', ('l', 1): 'nslnf', ('u', 1): 'nsunf',
            ('g', 0): 'ng__c', ('l', 0): 'nslnc', ('u', 0): 'nsunc'}[(kind, form)]
    name = f'{prefix}{t}bsr{form}{code}__{"gemv" if kind == "g" else "mv"}out_par'
    f = entry(name)
    if f is None:
        return
    mb = 9
    nb = 7 if kind == 'g' else mb
    A = random_bsr(rng, mb, nb, lb, t, integers, 0.35, kind)
    if kind == 'g':
        data = A.data.copy()
        want_op = A
    else:
        want_op, data = symmetric_of(A, kind, lb)
    if form == 1:
        data = np.ascontiguousarray(data.transpose(0, 2, 1))
        cols = (A.indices + 1).astype(itype)
        ptrs = (A.indptr + 1).astype(itype)
    else:
        data = np.ascontiguousarray(data)
        cols = A.indices.astype(itype)
        ptrs = A.indptr.astype(itype)
    if data.size == 0:
        data = np.zeros(1, dtype=dtype)
    if integers:
        x = rng.integers(-3, 4, size=nb * lb).astype(dtype)
        y0 = rng.integers(-3, 4, size=mb * lb).astype(dtype)
        alpha = dtype(2 - 1j) if t in 'cz' else dtype(2)
    else:
        x = rng.uniform(-1, 1, size=nb * lb).astype(dtype)
        y0 = rng.uniform(-1, 1, size=mb * lb).astype(dtype)
        alpha = dtype(0.75 + 0.5j) if t in 'cz' else dtype(0.75)
    if t in 'cz':
        x = (x + 1j * rng.integers(-3, 4, size=nb * lb) if integers else x + 1j * rng.uniform(-1, 1, nb * lb)).astype(dtype)
    y = y0.copy()
    first, last = np.array([1], itype), np.array([mb], itype)
    lbv = np.array([lb], itype)
    a = np.array([alpha], dtype)
    f(ptr(first), ptr(last), None, ptr(lbv), None if kind == 'g' else ptr(a), ptr(data), ptr(cols), ptr(ptrs),
      ctypes.c_void_p(ptrs.ctypes.data + ptrs.itemsize), ptr(x), ptr(y))
    wide = np.complex128 if t in 'cz' else np.float64
    op = want_op.astype(wide)
    if kind == 'g':
        want = op @ x.astype(wide)
        bound_base = abs(op) @ abs(x.astype(wide))
    else:
        want = y0.astype(wide) + alpha.astype(wide) * (op @ x.astype(wide))
        bound_base = abs(y0.astype(wide)) + abs(alpha) * (abs(op) @ abs(x.astype(wide)))
    bound = np.zeros(mb * lb) if integers else 4 * (lb * 4 + 8) * EPS[t] * bound_base + 1e-300
    check(f'{name} lb {lb} {"integers" if integers else "random"}', y.astype(wide), want, bound)


def mm_entry(name):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * 13))(addr)


def dense_values(rng, t, size, integers):
    """A dense operand of the given shape: small integers in -3 .. 3 or uniform in (-1, 1), both
    parts for the complex types."""
    dtype = TYPES[t]
    if integers:
        v = rng.integers(-3, 4, size=size).astype(dtype)
        return (v + 1j * rng.integers(-3, 4, size=size)).astype(dtype) if t in 'cz' else v
    v = rng.uniform(-1, 1, size=size).astype(dtype)
    return (v + 1j * rng.uniform(-1, 1, size=size)).astype(dtype) if t in 'cz' else v


def run_mm(t, form, bits, lb, n, op, integers, rng):
    """The general matrix-matrix kernels against A @ B or A.T @ B (one-based: column-major B and
    C; zero-based: row-major, n = 1 as contiguous vectors)."""
    prefix, itype = BUILDS[bits]
    dtype = TYPES[t]
    name = f'{prefix}{"cspblas_" if form == 0 else ""}{t}bsrmmgen'
    f = mm_entry(name)
    if f is None:
        return
    mb, nb = 6, 5
    A = random_bsr(rng, mb, nb, lb, t, integers, 0.4, 'g')
    data = np.ascontiguousarray(A.data.transpose(0, 2, 1) if form == 1 else A.data)
    if data.size == 0:
        data = np.zeros(1, dtype=dtype)
    cols = (A.indices + form).astype(itype)
    ptrs = (A.indptr + form).astype(itype)
    rb, rc = (nb * lb, mb * lb) if op == 1 else (mb * lb, nb * lb)
    B, C0 = dense_values(rng, t, (rb, n), integers), dense_values(rng, t, (rc, n), integers)
    order = 'F' if form == 1 else 'C'
    Bm, Cm = np.array(B, order=order), np.array(C0, order=order)
    ldb = np.array([rb if form == 1 else n], itype)
    ldc = np.array([rc if form == 1 else n], itype)
    alpha = dtype(2 - 1j) if t in 'cz' else dtype(2)
    if not integers:
        alpha = dtype(0.75 + 0.5j) if t in 'cz' else dtype(0.75)
    ints = [np.array([v], itype) for v in (op, mb, n, lb)]
    a = np.array([alpha], dtype)
    f(*[ptr(v) for v in ints], ptr(a), ptr(data), ptr(cols), ptr(ptrs), ctypes.c_void_p(ptrs.ctypes.data + ptrs.itemsize),
      ptr(Bm), ptr(ldb), ptr(Cm), ptr(ldc))
    wide = np.complex128 if t in 'cz' else np.float64
    op_a = (A if op == 1 else A.T).astype(wide)
    want = C0.astype(wide) + alpha.astype(wide) * (op_a @ B.astype(wide))
    bound = np.zeros(want.shape) if integers else 4 * (lb * 4 + 8) * EPS[t] * (
        abs(C0.astype(wide)) + abs(alpha) * (abs(op_a) @ abs(B.astype(wide)))) + 1e-300
    check(f'{name} lb {lb} n {n} op {op} {"integers" if integers else "random"}', Cm.astype(wide), want, bound)


def mm_kind_entry(name, count):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * count))(addr)


def run_mm_kind(t, bits, kind, flags, lb, n, integers, rng):
    """A zero-based sym, skew or tr kernel against the dense matrix of its kind."""
    prefix, itype = BUILDS[bits]
    dtype = TYPES[t]
    name = f'{prefix}cspblas_{t}bsrmm{kind}'
    f = mm_kind_entry(name, 13 + len(flags) - 1)
    if f is None:
        return
    mb = 6
    A = random_bsr(rng, mb, mb, lb, t, integers, 0.5, 'g')
    A.sort_indices()
    D = A.toarray().astype(np.complex128 if t in 'cz' else np.float64)
    rows = np.arange(mb * lb)
    bi, r = np.divmod(rows, lb)
    same_block = bi[:, None] == bi[None, :]
    tri = flags[1] if kind == 'tr' else flags[0]
    lower = tri == 1
    side = (bi[:, None] > bi[None, :]) if lower else (bi[:, None] < bi[None, :])
    strict = (r[:, None] > r[None, :]) if lower else (r[:, None] < r[None, :])
    on_diag = rows[:, None] == rows[None, :]
    O = np.where(side, D, 0)
    Ds = np.where(same_block & strict, D, 0)
    D0 = np.where(on_diag, D, 0)
    # what the kernel reads of each stored block: data entries to keep, the rest NaN
    keep = np.zeros(A.data.shape, bool)
    for i in range(mb):
        for p in range(A.indptr[i], A.indptr[i + 1]):
            J = A.indices[p]
            if (J < i) if lower else (J > i):
                keep[p] = True
            elif J == i:
                rr, cc = np.indices((lb, lb))
                part = (rr > cc) if lower else (rr < cc)
                if kind == 'sym' and flags[1] != 0:
                    keep[p] = part | (rr == cc)
                elif kind == 'skew':
                    keep[p] = part
                elif kind == 'tr' and flags[2] == 1:
                    keep[p] = part | (rr == cc)
    if kind == 'sym':
        M = O + O.T + ((Ds + Ds.T + D0) if flags[1] != 0 else 0)
    elif kind == 'skew':
        M = (O + Ds) - (O + Ds).T
    else:
        T = O + (Ds + D0 if flags[2] == 1 else np.eye(mb * lb))
        M = T if flags[0] == 1 else T.T
    data = np.where(keep, A.data, np.nan).astype(dtype)
    if data.size == 0:
        data = np.zeros(1, dtype=dtype)
    data = np.ascontiguousarray(data)
    cols = A.indices.astype(itype)
    ptrs = (A.indptr + 3).astype(itype)
    ld = n + 1
    B, C0 = dense_values(rng, t, (mb * lb, ld), integers), dense_values(rng, t, (mb * lb, ld), integers)
    if n == 1:
        B, C0 = np.ascontiguousarray(B[:, :1]), np.ascontiguousarray(C0[:, :1])
    Cm = C0.copy()
    alpha = dtype(2 - 1j) if t in 'cz' else dtype(2)
    if not integers:
        alpha = dtype(0.75 + 0.5j) if t in 'cz' else dtype(0.75)
    ints = [np.array([v], itype) for v in list(flags) + [mb, n, lb]]
    a = np.array([alpha], dtype)
    ldv = np.array([ld], itype)
    f(*[ptr(v) for v in ints], ptr(a), ptr(data), ptr(cols), ptr(ptrs), ctypes.c_void_p(ptrs.ctypes.data + ptrs.itemsize),
      ptr(B), ptr(ldv), ptr(Cm), ptr(ldv))
    wide = np.complex128 if t in 'cz' else np.float64
    Bw, Cw = B[:, :n].astype(wide), C0[:, :n].astype(wide)
    want = Cw + alpha.astype(wide) * (M @ Bw)
    bound = np.zeros(want.shape) if integers else 4 * (lb * 8 + 8) * EPS[t] * (
        abs(Cw) + abs(alpha) * (abs(M) @ abs(Bw))) + 1e-300
    check(f'{name} flags {flags} lb {lb} n {n} {"integers" if integers else "random"}', Cm[:, :n].astype(wide), want,
          bound)
    if n != 1 and not np.array_equal(Cm[:, n:], C0[:, n:], equal_nan=True):
        failures.append(f'{name} flags {flags} lb {lb} n {n}: padding of C written')


def main():
    rng = np.random.default_rng(44)
    for t in 'sdcz':
        for form in (1, 0):
            for bits in (64, 32):
                for lb in (1, 2, 3, 4, 8):
                    for n in (1, 3, 8):
                        for op in (1, 0):
                            run_mm(t, form, bits, lb, n, op, True, rng)
                            run_mm(t, form, bits, lb, n, op, False, rng)
    kinds = [('sym', (tri, d)) for tri in (1, 0) for d in (1, 0)] + [('skew', (tri,)) for tri in (1, 2)] + \
        [('tr', (op, tri, d)) for op in (1, 0) for tri in (1, 0) for d in (1, 0)]
    for t in 'sdcz':
        for bits in (64, 32):
            for kind, flags in kinds:
                for lb in (1, 2, 3, 8, 9):
                    for n in (1, 3, 8):
                        run_mm_kind(t, bits, kind, flags, lb, n, True, rng)
                        run_mm_kind(t, bits, kind, flags, lb, n, False, rng)
    for t in 'sdcz':
        for form in (1, 0):
            for kind in 'glu':
                for bits in (64, 32):
                    for lb in (1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17):
                        run(t, form, kind, bits, lb, True, rng)
                        run(t, form, kind, bits, lb, False, rng)
    if failures:
        print('\n'.join(failures[:30]))
        print(f'{len(failures)} of {checks[0]} checks failed')
        return 1
    print(f'{checks[0]} checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
