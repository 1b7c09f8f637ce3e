#!/usr/bin/env python3
"""Exact oracles of the extended-precision level-1 routines: Python's fractions (and mpmath for
the ill-conditioned dots) against every dot, sum, axpby and waxpby member, the members read from
the library's member tables (src/xblas/kernel/default/members.hpp).

usage: xblas_exact.py CORE_LIBRARY KERNEL_LIBRARY

- prec 214: a double result lies within half an ulp of the exact value plus 8 (n + 2) 2^-104
  times the sum of the magnitudes of its terms; a single result allows for the double rounding
  (half a single ulp plus one double ulp more). The single products of swaxpby_x and saxpby_x
  are exact and so is their sum: the result is the exact value rounded to double, then to single.
- prec 212: the real double members equal, bit for bit, a model of the sequential double chain
  written here with Python's floats.
- Dots made of exactly cancelling pairs (condition up to 1e30): 0 at 212, the exact value within
  the bound at 214.

Exit status 77 (a skip for ctest) only when mpmath is missing because the repository's dependency
script was not run (it installs python3-mpmath); installed but not importable fails the test.
"""
import ctypes
import math
import os
import random
import re
import struct
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import python_oracle  # noqa: E402

mpmath = python_oracle.require('mpmath', 'python3-mpmath')
core = python_oracle.open_core()

failures = []
checks = [0]

here = os.path.dirname(os.path.abspath(__file__))
members_src = open(os.path.join(here, '..', '..', 'src', 'xblas', 'kernel', 'default', 'members.hpp')).read()


def table(macro):
    """The members of a family's table; the two-input families expand the shared combinations."""
    op = {'VEK_XBLAS_DOT_MEMBERS': 'dot', 'VEK_XBLAS_WAXPBY_MEMBERS': 'waxpby'}.get(macro)
    head = '#define VEK_XBLAS_TWO_INPUT_MEMBERS(M, op)' if op else '#define ' + macro + '(M)'
    body = members_src.split(head)[1].split('\n\n')[0]
    rows = [tuple(a.strip() for a in m.split(',')) for m in re.findall(r'M\(([^)]*)\)', body)]
    if op:
        rows = [(r[0].replace('##op##', op).replace('##op', op),) + r[1:] for r in rows]
    return rows


class Kind:
    def __init__(self, ctype, complex_, single):
        self.ctype, self.complex, self.single = ctype, complex_, single


KINDS = {'float': Kind(ctypes.c_float, False, True), 'double': Kind(ctypes.c_double, False, False),
         'vek_complex8': Kind(ctypes.c_float, True, True), 'vek_complex16': Kind(ctypes.c_double, True, False)}
I64 = ctypes.c_int64
I32 = ctypes.c_int
P = ctypes.c_void_p


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def value(rng, kind, lo=-12, hi=12):
    def part():
        v = math.ldexp(rng.uniform(1, 2), rng.randint(lo, hi)) * rng.choice((1, -1))
        return f32(v) if kind.single else v
    return (part(), part()) if kind.complex else (part(), 0.0)


def array(kind, vals):
    flat = [p for v in vals for p in (v if kind.complex else v[:1])]
    return (kind.ctype * max(1, len(flat)))(*flat)


def read(kind, arr, i=0):
    return (arr[2 * i], arr[2 * i + 1]) if kind.complex else (arr[i], 0.0)


def fn(name, argtypes):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return ctypes.CFUNCTYPE(None, *argtypes)(addr)


def scalar(kind, v):
    """A C form's alpha or beta: by value for a real type, by address for a complex one."""
    if kind.complex:
        return ctypes.cast((kind.ctype * 2)(*v), P)
    return kind.ctype(v[0])


def scalar_type(kind):
    return P if kind.complex else kind.ctype


def F(v):
    return (Fraction(v[0]), Fraction(v[1]))


def cmul(a, b):
    return (a[0] * b[0] - a[1] * b[1], a[0] * b[1] + a[1] * b[0])


def mag(v):
    return abs(v[0]) + abs(v[1])


def ulp_half(v, single):
    if v == 0:
        return Fraction(0)
    e = math.frexp(float(v))[1]
    return Fraction(2) ** (e - (24 if single else 53)) / 2 * 2  # half an ulp, for binade [2^(e-1), 2^e)


def within(name, got, exact, terms, n, single):
    checks[0] += 1
    for part in (0, 1):
        g, x = Fraction(got[part]), exact[part]
        bound = ulp_half(x, single) + 8 * (n + 2) * Fraction(2) ** -104 * terms
        if single:
            bound += ulp_half(x, False) * 2 + ulp_half(x, True)
        if not abs(g - x) <= bound:
            failures.append(f'{name}: part {part}: got {got[part]!r}, exact {float(x)!r}, error {float(abs(g - x)):.3g} > {float(bound):.3g}')


rng = random.Random(20261231)

# ---- dot ----
for name, t, tx, ty, forms in table('VEK_XBLAS_DOT_MEMBERS'):
    T, X, Y = KINDS[t], KINDS[tx], KINDS[ty]
    routine = 'vek_xblas_qj_BLAS_' + name + '_x'
    f = fn(routine, [I32, I64, scalar_type(T), P, I64, scalar_type(T), P, I64, P, I32])
    if not f:
        continue
    for trial in range(40):
        n = rng.choice((1, 2, 3, 8, 31))
        conj = rng.choice((191, 192))
        x = [value(rng, X) for _ in range(n)]
        y = [value(rng, Y) for _ in range(n)]
        alpha, beta, r0 = value(rng, T, -3, 3), value(rng, T, -3, 3), value(rng, T)
        s = (Fraction(0), Fraction(0))
        m = Fraction(0)
        for xi, yi in zip(x, y):
            xv = F(xi)
            if X.complex and conj == 191:
                xv = (xv[0], -xv[1])
            p = cmul(xv, F(yi))
            s = (s[0] + p[0], s[1] + p[1])
            m += mag(xi) * mag(yi)
        a_s = cmul(s, F(alpha)) if (X.complex or Y.complex) or not T.complex else (F(alpha)[0] * s[0], F(alpha)[1] * s[0])
        b_r = cmul(F(r0), F(beta))
        exact = (a_s[0] + b_r[0], a_s[1] + b_r[1])
        terms = mag(alpha) * m + mag(beta) * mag(r0)
        r = array(T, [r0])
        f(conj, n, scalar(T, alpha), array(X, x), 1, scalar(T, beta), array(Y, y), 1, r, 214)
        within(f'{routine} n={n}', read(T, r), exact, Fraction(terms), n, T.single)
        if t == 'double':  # prec 212 against the double chain
            acc = 0.0
            for xi, yi in zip(x, y):
                acc = acc + xi[0] * yi[0]
            want = acc * alpha[0] + r0[0] * beta[0]
            r = array(T, [r0])
            f(conj, n, scalar(T, alpha), array(X, x), 1, scalar(T, beta), array(Y, y), 1, r, 212)
            checks[0] += 1
            if r[0] != want:
                failures.append(f'{routine} at 212: {r[0]!r} != model {want!r}')

# ---- sums ----
for name, t in table('VEK_XBLAS_SUM_MEMBERS'):
    T = KINDS[t]
    routine = 'vek_xblas_qj_BLAS_' + name + '_x'
    f = fn(routine, [I64, P, I64, P, I32])
    for trial in range(40):
        n = rng.choice((1, 2, 5, 40))
        x = [value(rng, T, -30, 30) for _ in range(n)]
        exact = (sum(Fraction(v[0]) for v in x), sum(Fraction(v[1]) for v in x))
        out = array(T, [(0.0, 0.0)])
        f(n, array(T, x), 1, out, 214)
        within(f'{routine} n={n}', read(T, out), exact, sum(Fraction(mag(v)) for v in x), n, T.single)
        out = array(T, [(0.0, 0.0)])
        f(n, array(T, x), 1, out, 212)
        acc = [0.0, 0.0]
        for v in x:
            acc = [acc[0] + v[0], acc[1] + v[1]]
        want = (f32(acc[0]), f32(acc[1])) if T.single else tuple(acc)
        checks[0] += 1
        if read(T, out)[:2 if T.complex else 1] != want[:2 if T.complex else 1]:
            failures.append(f'{routine} at 212: {read(T, out)} != model {want}')

# ---- waxpby and axpby ----
def check_elements(routine, name, T, alpha, x, beta, y, got, n):
    """Element i of alpha x + beta y against its exact value; the single routines' exact products
    and exact sum make their result the exact value rounded to double, then to single."""
    for i in range(n):
        ax, by = cmul(F(alpha), F(x[i])), cmul(F(beta), F(y[i]))
        exact = (ax[0] + by[0], ax[1] + by[1])
        g = read(T, got, i)
        within(f'{routine} element {i}', g, exact, Fraction(mag(alpha) * mag(x[i]) + mag(beta) * mag(y[i])), 1, T.single)
        if name in ('swaxpby', 'saxpby'):
            checks[0] += 1
            if g[0] != f32(float(exact[0])):
                failures.append(f'{routine} element {i}: {g[0]!r} is not the exact value rounded twice')


for name, t, tx, ty, forms in table('VEK_XBLAS_WAXPBY_MEMBERS'):
    T, X, Y = KINDS[t], KINDS[tx], KINDS[ty]
    routine = 'vek_xblas_qj_BLAS_' + name + '_x'
    f = fn(routine, [I64, scalar_type(T), P, I64, scalar_type(T), P, I64, P, I64, I32])
    n = 17
    x, y = [value(rng, X) for _ in range(n)], [value(rng, Y) for _ in range(n)]
    alpha, beta = value(rng, T, -3, 3), value(rng, T, -3, 3)
    w = array(T, [(0.0, 0.0)] * n)
    f(n, scalar(T, alpha), array(X, x), 1, scalar(T, beta), array(Y, y), 1, w, 1, 214)
    check_elements(routine, name, T, alpha, x, beta, y, w, n)

for name, t, tx, forms in table('VEK_XBLAS_AXPBY_MEMBERS'):
    T, X = KINDS[t], KINDS[tx]
    routine = 'vek_xblas_qj_BLAS_' + name + '_x'
    f = fn(routine, [I64, scalar_type(T), P, I64, scalar_type(T), P, I64, I32])
    n = 17
    x, y = [value(rng, X) for _ in range(n)], [value(rng, T) for _ in range(n)]
    alpha, beta = value(rng, T, -3, 3), value(rng, T, -3, 3)
    yy = array(T, y)
    f(n, scalar(T, alpha), array(X, x), 1, scalar(T, beta), yy, 1, 214)
    check_elements(routine, name, T, alpha, x, beta, y, yy, n)

# ---- exactly cancelling pairs: a*c - RN(a*c)*1, condition up to 1e30 ----
ddot = fn('vek_xblas_qj_BLAS_ddot_x', [I32, I64, ctypes.c_double, P, I64, ctypes.c_double, P, I64, P, I32])
mpmath.mp.prec = 600
for trial in range(30):
    x, y = [], []
    while len(x) < 2 * rng.choice((1, 2, 5)):
        a, c = rng.uniform(1, 2), rng.uniform(1, 2)
        b = a * c
        if b == 0 or (Fraction(a) * Fraction(c) - Fraction(b)) == 0:
            continue
        x += [a, -b]
        y += [c, 1.0]
    n = len(x)
    exact = sum(Fraction(xi) * Fraction(yi) for xi, yi in zip(x, y))
    exact_mp = mpmath.fsum(mpmath.mpf(xi) * mpmath.mpf(yi) for xi, yi in zip(x, y))
    terms = sum(abs(Fraction(xi) * Fraction(yi)) for xi, yi in zip(x, y))
    checks[0] += 1
    if mpmath.mpf(exact.numerator) / exact.denominator != exact_mp:
        failures.append('fractions and mpmath disagree on a cancelling dot')
    if exact == 0 or terms / abs(exact) > Fraction(10) ** 30:
        continue
    xa, ya = (ctypes.c_double * n)(*x), (ctypes.c_double * n)(*y)
    r = (ctypes.c_double * 1)(5.0)
    ddot(192, n, 1.0, xa, 1, 0.0, ya, 1, r, 212)
    checks[0] += 1
    if r[0] != 0.0:
        failures.append(f'cancelling dot at 212: {r[0]!r}, expected every digit lost (0)')
    ddot(192, n, 1.0, xa, 1, 0.0, ya, 1, r, 214)
    within(f'cancelling dot (condition {float(terms / abs(exact)):.2g})', (r[0], 0.0), (exact, Fraction(0)), terms, n, False)
    checks[0] += 1
    if abs(Fraction(r[0]) - exact) > abs(exact) * Fraction(2) ** -40:
        failures.append(f'cancelling dot at 214: {r[0]!r} lost its digits (exact {float(exact)!r})')

if failures:
    print('\n'.join(failures[:40]))
    print(f'{len(failures)} of {checks[0]} checks failed')
    sys.exit(1)
print(f'{checks[0]} checks passed')
