#!/usr/bin/env python3
"""Exact oracles of the extended-precision matrix-vector routines with real double data: Python's
fractions for dgemv2_x (a two-part x), dge_sum_mv_x, dsymv_x (full storage, both triangles),
dsbmv_x and dtrsv_x, with mpmath at 300 bits checking the fractions on the ill-conditioned rows.

usage: xblas_exact_matvec.py CORE_LIBRARY KERNEL_LIBRARY

- prec 214: every output lies within half an ulp of the exact value of its row plus
  8 (k + 2) 2^-104 times the sum of the magnitudes of its k terms (the products, beta*y, the
  right-hand side). A triangular solve, which carries x in 104 bits, against the exact solution X
  within half an ulp plus the componentwise bound 8 (n + 2) 2^-104 (|T^-1| |T| |X|)_i.
- Rows of exactly cancelling pairs (A_ij x_j = -A_ik x_k, condition to 1e30) around a small term
  keep that term at 214 and lose it at 212.

Exit status 77 (a skip for ctest) only when mpmath is missing because the repository's dependency
script was not run (it installs python3-mpmath); installed but not importable fails the test.
"""
import ctypes
import math
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import python_oracle  # noqa: E402

mpmath = python_oracle.require('mpmath', 'python3-mpmath')
core = python_oracle.open_core()

COL, ROW = 102, 101
NO_TRANS, TRANS = 111, 112
UPPER, LOWER = 121, 122
NON_UNIT = 131
DOUBLE, EXTRA = 212, 214
D, I64, INT, P = ctypes.c_double, ctypes.c_int64, ctypes.c_int, ctypes.c_void_p

failures = []
checks = [0]
mpmath.mp.prec = 300


def fn(name, argtypes):
    addr = core.vek_core_kernel(('vek_xblas_qj_BLAS_' + name).encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *argtypes)(addr)


gemv2 = fn('dgemv2_x', [INT, INT, I64, I64, D, P, I64, P, P, I64, D, P, I64, INT])
ge_sum_mv = fn('dge_sum_mv_x', [INT, I64, I64, D, P, I64, P, I64, D, P, I64, P, I64, INT])
symv = fn('dsymv_x', [INT, INT, I64, D, P, I64, P, I64, D, P, I64, INT])
sbmv = fn('dsbmv_x', [INT, INT, I64, I64, D, P, I64, P, I64, D, P, I64, INT])
trsv = fn('dtrsv_x', [INT, INT, INT, INT, I64, D, P, I64, P, I64, INT])
if failures:
    print('\n'.join(failures))
    sys.exit(1)


def half_ulp(v):
    if v == 0:
        return Fraction(0)
    e = math.frexp(float(v))[1]  # |v| in [2^(e-1), 2^e)
    return Fraction(2) ** (e - 54)


def within(what, got, exact, terms, k):
    checks[0] += 1
    bound = half_ulp(exact) + 8 * (k + 2) * Fraction(2) ** -104 * terms
    if abs(Fraction(got) - exact) > bound:
        failures.append(f'{what}: {got!r} against {float(exact)!r} (error {float(abs(Fraction(got) - exact)):.3g}, '
                        f'bound {float(bound):.3g})')


def number(rng, lo=-8, hi=8):
    return math.ldexp(rng.uniform(1, 2), rng.randint(lo, hi)) * rng.choice((1, -1))


def doubles(vals):
    return (D * max(1, len(vals)))(*vals)


def check_rows(what, y, rows):
    """rows[i] = (exact value, sum of magnitudes, term count) of output i."""
    for i, (exact, terms, k) in enumerate(rows):
        within(f'{what} y[{i}]', y[i], exact, terms, k)


def gemv2_case(rng, m, n, trans, order, alpha, beta):
    a = [number(rng) for _ in range(m * n)]
    head = [number(rng) for _ in range(n if trans == NO_TRANS else m)]
    tail = [h * number(rng, -60, -50) for h in head]
    y0 = [number(rng) for _ in range(m if trans == NO_TRANS else n)]
    lda = n if order == ROW else m
    at = (lambda i, j: a[i * lda + j]) if order == ROW else (lambda i, j: a[i + j * lda])
    rows = []
    for r in range(len(y0)):
        terms, total = [Fraction(beta) * Fraction(y0[r])], Fraction(0)
        for c in range(len(head)):
            e = at(r, c) if trans == NO_TRANS else at(c, r)
            terms += [Fraction(alpha) * Fraction(e) * Fraction(head[c]), Fraction(alpha) * Fraction(e) * Fraction(tail[c])]
        total = sum(terms)
        rows.append((total, sum(abs(t) for t in terms), len(terms)))
    y = doubles(y0)
    gemv2(order, trans, m, n, alpha, doubles(a), lda, doubles(head), doubles(tail), 1, beta, y, 1, EXTRA)
    check_rows(f'dgemv2_x {m}x{n} trans {trans} order {order}', y, rows)


def ge_sum_mv_case(rng, m, n, order, alpha, beta):
    a = [number(rng) for _ in range(m * n)]
    b = [number(rng) for _ in range(m * n)]
    x = [number(rng) for _ in range(n)]
    ld = n if order == ROW else m
    at = (lambda v, i, j: v[i * ld + j]) if order == ROW else (lambda v, i, j: v[i + j * ld])
    rows = []
    for r in range(m):
        terms = [Fraction(alpha) * Fraction(at(a, r, c)) * Fraction(x[c]) for c in range(n)]
        terms += [Fraction(beta) * Fraction(at(b, r, c)) * Fraction(x[c]) for c in range(n)]
        rows.append((sum(terms), sum(abs(t) for t in terms), len(terms)))
    y = doubles([0.0] * m)
    ge_sum_mv(order, m, n, alpha, doubles(a), ld, doubles(x), 1, beta, doubles(b), ld, y, 1, EXTRA)
    check_rows(f'dge_sum_mv_x {m}x{n} order {order}', y, rows)


def symmetric(rng, n):
    s = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i + 1):
            s[i][j] = s[j][i] = number(rng)
    return s


def symv_case(rng, n, uplo, alpha, beta):
    s = symmetric(rng, n)
    # Column-major storage of the named triangle only; the other holds NaN, which must never be read.
    a = [float('nan')] * (n * n)
    for j in range(n):
        for i in range(n):
            if (uplo == LOWER and i >= j) or (uplo == UPPER and i <= j):
                a[i + j * n] = s[i][j]
    x = [number(rng) for _ in range(n)]
    y0 = [number(rng) for _ in range(n)]
    rows = []
    for r in range(n):
        terms = [Fraction(beta) * Fraction(y0[r])] + [Fraction(alpha) * Fraction(s[r][c]) * Fraction(x[c]) for c in range(n)]
        rows.append((sum(terms), sum(abs(t) for t in terms), len(terms)))
    y = doubles(y0)
    symv(COL, uplo, n, alpha, doubles(a), n, doubles(x), 1, beta, y, 1, EXTRA)
    check_rows(f'dsymv_x n {n} uplo {uplo}', y, rows)


def sbmv_case(rng, n, k, alpha, beta):
    s = symmetric(rng, n)
    # Lower band, column-major: column j holds s[j + d][j] at row d, d = 0..k.
    ld = k + 1
    a = [float('nan')] * (ld * n)
    for j in range(n):
        for d in range(ld):
            if j + d < n:
                a[d + j * ld] = s[j + d][j]
    x = [number(rng) for _ in range(n)]
    y0 = [number(rng) for _ in range(n)]
    rows = []
    for r in range(n):
        terms = [Fraction(beta) * Fraction(y0[r])]
        terms += [Fraction(alpha) * Fraction(s[r][c]) * Fraction(x[c]) for c in range(n) if abs(r - c) <= k]
        rows.append((sum(terms), sum(abs(t) for t in terms), len(terms)))
    y = doubles(y0)
    sbmv(COL, LOWER, n, k, alpha, doubles(a), ld, doubles(x), 1, beta, y, 1, EXTRA)
    check_rows(f'dsbmv_x n {n} k {k}', y, rows)


def trsv_case(rng, n, alpha):
    # Lower triangular, column-major, diagonal entries away from zero.
    t = [[0.0] * n for _ in range(n)]
    for i in range(n):
        for j in range(i):
            t[i][j] = number(rng, -3, 3)
        t[i][i] = number(rng, 1, 3)
    a = [float('nan')] * (n * n)
    for j in range(n):
        for i in range(j, n):
            a[i + j * n] = t[i][j]
    b = [number(rng) for _ in range(n)]
    x = doubles(b)
    trsv(COL, LOWER, NO_TRANS, NON_UNIT, n, alpha, doubles(a), n, x, 1, EXTRA)
    # The exact solution, and the componentwise bound of a substitution carried in 104 bits and
    # rounded once: |x - X| <= 1/2 ulp(X) + 8 (n + 2) 2^-104 (|T^-1| |T| |X|)_i.
    T = [[Fraction(v) for v in row] for row in t]
    X = []
    for i in range(n):
        X.append((Fraction(alpha) * Fraction(b[i]) - sum(T[i][j] * X[j] for j in range(i))) / T[i][i])
    inv = [[Fraction(0)] * n for _ in range(n)]  # column c of T^-1 by substitution on e_c
    for c in range(n):
        for i in range(n):
            inv[i][c] = ((1 if i == c else 0) - sum(T[i][j] * inv[j][c] for j in range(c, i))) / T[i][i]
    tx = [sum(abs(T[i][j]) * abs(X[j]) for j in range(i + 1)) for i in range(n)]
    for i in range(n):
        reach = sum(abs(inv[i][j]) * tx[j] for j in range(i + 1))
        within(f'dtrsv_x n {n} row {i}', x[i], X[i], reach, n)


def cancelling_case():
    """Row terms big, -big, small (condition about 1e30): 214 keeps the small term, 212 loses it."""
    big, small = 2.0 ** 60 * 1.2345, 1.0e-40 * 3.0
    for prec, keeps in ((EXTRA, True), (DOUBLE, False)):
        # dgemv2_x: A = [big, 1, -big], head x = [1, small, 1], tail 0.
        y = doubles([0.0])
        gemv2(ROW, NO_TRANS, 1, 3, 1.0, doubles([big, 1.0, -big]), 3, doubles([1.0, small, 1.0]), doubles([0.0] * 3), 1,
              0.0, y, 1, prec)
        exact = Fraction(big) + Fraction(small) - Fraction(big)
        assert mpmath.mpf(big) + mpmath.mpf(small) - mpmath.mpf(big) == mpmath.mpf(float(exact))
        checks[0] += 1
        if (y[0] == float(exact)) != keeps:
            failures.append(f'dgemv2_x cancelling row at prec {prec}: {y[0]!r}')
        # dtrsv_x: row 1 of [[1, 0], [big, 1]] x = [1, fl(big + small)] gives fl(big + small) - big.
        rhs = Fraction(big) + Fraction(small)
        x = doubles([1.0, float(rhs)])
        trsv(COL, LOWER, NO_TRANS, NON_UNIT, 2, 1.0, doubles([1.0, big, float('nan'), 1.0]), 2, x, 1, prec)
        exact = Fraction(float(rhs)) - Fraction(big)
        checks[0] += 1
        if (x[1] == float(exact)) != (keeps or float(exact) == 0.0):
            failures.append(f'dtrsv_x cancelling row at prec {prec}: {x[1]!r} against {float(exact)!r}')


rng = random.Random(2027)
for order in (COL, ROW):
    for trans in (NO_TRANS, TRANS):
        for (m, n) in ((1, 1), (5, 3), (17, 9), (40, 33)):
            gemv2_case(rng, m, n, trans, order, number(rng, -2, 2), number(rng, -2, 2))
    for (m, n) in ((3, 5), (33, 17)):
        ge_sum_mv_case(rng, m, n, order, number(rng, -2, 2), number(rng, -2, 2))
for uplo in (LOWER, UPPER):
    for n in (1, 4, 13, 37):
        symv_case(rng, n, uplo, number(rng, -2, 2), number(rng, -2, 2))
for (n, k) in ((1, 0), (9, 2), (30, 5)):
    sbmv_case(rng, n, k, number(rng, -2, 2), number(rng, -2, 2))
for n in (1, 6, 25):
    trsv_case(rng, n, number(rng, -2, 2))
cancelling_case()

if failures:
    print(f'{len(failures)} of {checks[0]} checks failed')
    print('\n'.join(failures[:40]))
    sys.exit(1)
print(f'{checks[0]} checks against exact values passed')
