#!/usr/bin/env python3
"""mpmath as the oracle of the double-complex solves' division: every element of a diagonal solve
is the quotient v/d computed in the 80-bit format, each operation rounded to its 64-bit
significand, each part rounded to double once:

    s = dr*dr + di*di,  re = (vr*dr + vi*di)/s,  im = (vi*dr - vr*di)/s.

Random quotients with parts spread over many binades, through xztrsm and ztrsm_pst on both sides
(1 x 1 systems: the leaf and width-one paths divide directly), compared bit for bit. Quotients
whose parts would be subnormal are not drawn (the model's last rounding is to normal doubles).

usage: ztrsm_quotient_mpmath.py CORE_LIBRARY KERNEL_LIBRARY
Exit status 77 only when mpmath is missing because the dependency script was not run.
"""
import ctypes
import os
import random
import subprocess
import sys

try:
    import mpmath
except ImportError as e:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-mpmath'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print(f'python3-mpmath is installed but does not import: {e}')
        sys.exit(1)
    print('mpmath missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()

c_char_p = ctypes.c_char_p
i64p = ctypes.POINTER(ctypes.c_int64)
dp = ctypes.POINTER(ctypes.c_double)
solve_args = [c_char_p, c_char_p, c_char_p, c_char_p, i64p, i64p, dp, dp, i64p, dp, i64p]


def fn(name):
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        print(f'{name} is not exported')
        sys.exit(1)
    return ctypes.CFUNCTYPE(None, *solve_args)(addr)


solvers = {name: fn(name) for name in ('vek_blas_qj_xztrsm', 'vek_blas_qj_ztrsm_pst')}

ctx = mpmath.MPContext()
ctx.prec = 64  # the x87 significand; every operation below rounds to nearest, ties to even


def model(v, d):
    vr, vi, dr, di = (ctx.mpf(x) for x in (*v, *d))
    s = ctx.fadd(ctx.fmul(dr, dr), ctx.fmul(di, di))
    re = ctx.fdiv(ctx.fadd(ctx.fmul(vr, dr), ctx.fmul(vi, di)), s)
    im = ctx.fdiv(ctx.fsub(ctx.fmul(vi, dr), ctx.fmul(vr, di)), s)
    return float(re), float(im)  # one rounding of each part to double


def part(rng, lo, hi):
    return rng.choice((-1.0, 1.0)) * rng.uniform(1.0, 2.0) * 2.0 ** rng.randint(lo, hi)


def normal_or_zero(x):
    return x == 0.0 or 2.0 ** -1021 < abs(x) < 2.0 ** 1023


rng = random.Random(1234)
cases = []
while len(cases) < 600:
    # Narrow and wide exponent spreads; a quarter of the cases with one part of d far below the other.
    span = rng.choice((4, 60, 400))
    v = (part(rng, -span, span), part(rng, -span, span))
    d = [part(rng, -span, span), part(rng, -span, span)]
    if rng.random() < 0.25:
        d[rng.randint(0, 1)] *= 2.0 ** -rng.randint(20, 80)
    want = model(v, d)
    if all(normal_or_zero(w) and w != 0.0 for w in want):
        cases.append((v, tuple(d), want))

one = (ctypes.c_double * 2)(1.0, 0.0)
m = ctypes.c_int64(1)
lda = ctypes.c_int64(1)
a = (ctypes.c_double * 2)()
b = (ctypes.c_double * 2)()
failures = 0
for name, solve in solvers.items():
    for side in (b'L', b'R'):
        for uplo in (b'U', b'L'):
            for v, d, want in cases:
                a[0], a[1] = d
                b[0], b[1] = v
                solve(side, uplo, b'N', b'N', ctypes.byref(m), ctypes.byref(m), one, a, ctypes.byref(lda), b,
                      ctypes.byref(lda))
                if (b[0], b[1]) != want:
                    failures += 1
                    if failures <= 10:
                        print(f'{name} {side.decode()}{uplo.decode()}: ({v[0]!r}, {v[1]!r}) / ({d[0]!r}, {d[1]!r}) '
                              f'gave ({b[0]!r}, {b[1]!r}), want ({want[0]!r}, {want[1]!r})')
checked = len(cases) * len(solvers) * 4
print(f'{checked} quotients checked, {failures} differ')
sys.exit(1 if failures else 0)
