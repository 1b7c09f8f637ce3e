#!/usr/bin/env python3
"""scipy.sparse as a second oracle of the COO matrix-vector and matrix-matrix kernels.

usage: coo_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them (the stand-in core loads the kernel library and
hands out entries by name). Random COO matrices with repeated (row, column) pairs, in random
order, are multiplied by every kind of both index bases and both integer builds and compared with
scipy's coo_matrix products of the operator each kind stands for (tril/triu, the mirrors, conj,
the identity of the unit kinds) to a bound of a few eps times |op(A)||x|. The real general kinds at
alpha = 1 and y = 0 must equal scipy's product bit for bit: both add the entries' products in
position order. The matrix-matrix kernels (one-based column-major, zero-based row-major, and the
one-based general work-copy form through the stand-in driver) are compared with scipy's
alpha*op(A) @ B + beta*C on the same operators.

Exit status 77 (a skip for ctest) only when scipy is missing and the dependency script was not
run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, scalar, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
core = open_core('vek_core_spblas_coo_mv_run', [ctypes.c_void_p, ctypes.c_int, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 10)
work_run = core.vek_core_spblas_coo_mm_work_run
work_run.argtypes = [ctypes.c_void_p, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 13
work_run.restype = ctypes.c_int

# (op, kind, triangle, diagonal) of every member, and the types each exists for.
KINDS = ([('n', 'g', '_', '_'), ('s', 'g', '_', '_'), ('n', 'd', '_', 'n'), ('s', 'd', '_', 'n'), ('n', 'd', '_', 'u')]
         + [(op, 'a', t, '_') for op in 'ns' for t in 'lu']
         + [('n', 'h', t, d) for t in 'lu' for d in 'nu']
         + [(op, k, t, d) for op in 'ns' for k in 'st' for t in 'lu' for d in 'nu'])


def operator(A, op, k, tri, dia):
    """The matrix a kind applies: scipy's own construction from the COO matrix A."""
    n = A.shape[0]
    if op == 's':
        A = A.conj()
    if k == 'g':
        return A
    if k == 'd':
        return sp.identity(n, dtype=A.dtype) if dia == 'u' else sp.diags(A.diagonal())
    strict = sp.tril(A, -1) if tri == 'l' else sp.triu(A, 1)
    unit = sp.identity(n, dtype=A.dtype) if dia == 'u' else sp.diags(A.diagonal())
    if k == 't':
        return strict + unit
    if k == 'a':
        return strict - strict.T
    mirror = strict.T.conj() if k == 'h' else strict.T
    return strict + mirror + unit


def random_coo(rng, n, nnz, t):
    rows = rng.integers(0, n, nnz)
    cols = rng.integers(0, n, nnz)
    rep = rng.integers(0, nnz, nnz // 8)       # repeated pairs
    rows[rep[1::2]] = rows[rep[::2]][:len(rep[1::2])]
    cols[rep[1::2]] = cols[rep[::2]][:len(rep[1::2])]
    diag = rng.integers(0, nnz, nnz // 6)
    cols[diag] = rows[diag]
    data = rng.uniform(-1, 1, nnz)
    if np.issubdtype(t, np.complexfloating):
        data = data + 1j * rng.uniform(-1, 1, nnz)
    return sp.coo_matrix((data.astype(t), (rows, cols)), shape=(n, n))


def call(letter, bits, base, kind, A, alpha, x, y, share_all):
    prefix, it = BUILDS[bits]
    op, k, tri, dia = kind
    code = f'{op}{k}{tri}{dia}{"c" if base == 0 else "f"}'
    seq = k == 'd'
    name = f'{prefix}{letter}coo{base}{code}__mvout_{"seq" if seq else "par"}'
    kern = kernel(name, 9 if seq else 11)
    if kern is None:
        return None
    rows = (A.row + base).astype(it)
    cols = (A.col + base).astype(it)
    n, nnz = scalar(A.shape[0], it), scalar(A.nnz, it)
    first, last, junk = scalar(1, it), scalar(A.nnz, it), scalar(-77, it)
    if seq:
        kern[1](ptr(n), ptr(junk), ptr(alpha), ptr(A.data), ptr(rows), ptr(cols), ptr(nnz), ptr(x), ptr(y))
    else:
        kern[1](ptr(first), ptr(last), ptr(n), ptr(junk), ptr(alpha), ptr(A.data), ptr(rows), ptr(cols), ptr(nnz),
                ptr(x), ptr(y))
    return name


def mm_checks(rng):
    """C := alpha*op(A)*B + beta*C by every matrix-matrix kind of both layouts and builds."""
    for letter, t in TYPES.items():
        cplx = letter in 'cz'
        eps = np.finfo(t).eps
        n, cols = 60, 7
        A = random_coo(rng, n, 500, t)
        B = (rng.uniform(-1, 1, (n, cols)) + (1j * rng.uniform(-1, 1, (n, cols)) if cplx else 0)).astype(t)
        C0 = (rng.uniform(-1, 1, (n, cols)) + (1j * rng.uniform(-1, 1, (n, cols)) if cplx else 0)).astype(t)
        alpha = scalar(0.75 - 0.5j if cplx else 0.75, t)
        beta = scalar(-0.5 + 0.25j if cplx else -0.5, t)
        wide = np.complex128 if cplx else np.float64
        for kind in KINDS:
            op, k, tri, dia = kind
            if op == 's' and not cplx or k == 'h' and not cplx:
                continue
            Op = sp.csr_matrix(operator(A, *kind).astype(wide))
            want = alpha[0] * (Op @ B.astype(wide)) + beta[0] * C0.astype(wide)
            terms = abs(alpha[0]) * (abs(Op) @ np.abs(B)) + abs(beta[0]) * np.abs(C0)
            lengths = np.asarray((abs(Op) != 0).sum(axis=1)).ravel()
            bound = 16 * eps * (lengths[:, None] + 8) * terms + 1e-30
            code = f'{op}{k}{tri}{dia}'
            for bits, (prefix, it) in BUILDS.items():
                for base in (0, 1):
                    name = f'{prefix}{letter}coo{base}{code}{"c" if base == 0 else "f"}__mmout_par'
                    kern = kernel(name, 14)
                    if kern is None:
                        continue
                    order = 'C' if base == 0 else 'F'
                    Bl = np.array(B, order=order)
                    C = np.array(C0, order=order)
                    ld = scalar(cols if base == 0 else n, it)
                    rows, colsi = (A.row + base).astype(it), (A.col + base).astype(it)
                    first, last, mm, nnz = scalar(1, it), scalar(cols, it), scalar(n, it), scalar(A.nnz, it)
                    kern[1](ptr(first), ptr(last), ptr(mm), ptr(mm), ptr(alpha), ptr(A.data), ptr(rows), ptr(colsi),
                            ptr(nnz), ptr(Bl), ptr(ld), ptr(C), ptr(ld), ptr(beta))
                    check(name, C, want, bound)
        # The work-copy general form through the stand-in driver on three threads.
        Op = sp.csr_matrix(A.astype(wide))
        want = alpha[0] * (Op @ B.astype(wide)) + beta[0] * C0.astype(wide)
        terms = abs(alpha[0]) * (abs(Op) @ np.abs(B)) + abs(beta[0]) * np.abs(C0)
        lengths = np.asarray((abs(Op) != 0).sum(axis=1)).ravel()
        bound = 16 * eps * (lengths[:, None] + 8) * terms + 1e-30
        for bits, (prefix, it) in BUILDS.items():
            name = f'{prefix}{letter}coo1ng__c__mmout_par'
            kern = kernel(name, 15)
            if kern is None:
                continue
            Bl = np.array(B, order='F')
            C = np.array(C0, order='F')
            rows, colsi = (A.row + 1).astype(it), (A.col + 1).astype(it)
            mm, nn, nnz, ld = scalar(n, it), scalar(cols, it), scalar(A.nnz, it), scalar(n, it)
            rc = work_run(kern[0], letter.encode(), bits, 3, ptr(mm), ptr(mm), ptr(nn), ptr(alpha), ptr(A.data), ptr(rows),
                          ptr(colsi), ptr(nnz), ptr(Bl), ptr(ld), ptr(C), ptr(ld), ptr(beta))
            if rc != 0:
                failures.append(f'{name}: the driver answered {rc}')
            check(name + ' (work-copy driver, 3 threads)', C, want, bound)


def main():
    rng = np.random.default_rng(40)
    for letter, t in TYPES.items():
        cplx = letter in 'cz'
        eps = np.finfo(t).eps
        n = 150
        A = random_coo(rng, n, 1500, t)
        x = (rng.uniform(-1, 1, n) + (1j * rng.uniform(-1, 1, n) if cplx else 0)).astype(t)
        y0 = (rng.uniform(-1, 1, n) + (1j * rng.uniform(-1, 1, n) if cplx else 0)).astype(t)
        alpha = scalar(0.75 - 0.5j if cplx else 0.75, t)
        for kind in KINDS:
            op, k, tri, dia = kind
            if op == 's' and not cplx or k == 'h' and not cplx:
                continue
            Op = sp.csr_matrix(operator(A, *kind).astype(np.complex128 if cplx else np.float64))
            want = y0.astype(np.complex128 if cplx else np.float64) + alpha[0] * (Op @ x)
            terms = abs(alpha[0]) * (abs(Op) @ np.abs(x)) + np.abs(y0)
            lengths = np.asarray((abs(Op) != 0).sum(axis=1)).ravel()
            bound = 16 * eps * (lengths + 8) * terms + 1e-30
            for bits in (64, 32):
                for base in (0, 1):
                    y = y0.copy()
                    name = call(letter, bits, base, kind, A, alpha, x, y, True)
                    if name:
                        check(name, y, want, bound)
        # Real general kinds at alpha = 1 onto zeros: scipy's coo_matrix @ x bit for bit.
        if not cplx:
            want = A @ x
            for bits in (64, 32):
                for base in (0, 1):
                    y = np.zeros(n, dtype=t)
                    name = call(letter, bits, base, ('n', 'g', '_', '_'), A, scalar(1, t), x, y, True)
                    checks[0] += 1
                    if name and not np.array_equal(y.view(np.uint8), want.astype(t).view(np.uint8)):
                        failures.append(f'{name}: not bit for bit scipy coo_matrix @ x')
    mm_checks(rng)
    for f in failures:
        print(f)
    print(f'{checks[0]} checks, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
