#!/usr/bin/env python3
"""scipy.sparse.linalg.spsolve_triangular as a second oracle of the CSR triangular solves, and
mpmath at 64-bit precision as the oracle of the double-complex quotient.

usage: csr_sv_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The kernels are reached as the core reaches them (the stand-in core loads the kernel library and
hands out entries by name). A diagonally dominant random matrix storing both triangles is handed
whole to every triangular kind of both bases and both integer builds, one vector and four
right-hand sides (C by columns for the one-based kinds, by rows for the zero-based ones); scipy
solves the extracted triangle with sorted columns: the transposed kinds through its transpose, the
conjugated ones through its conjugate. Bound: 16 m eps |T| |x|.

The z quotient is checked bit for bit against mpmath computing the same steps at a 64-bit
significand (s = g*g + h*h, r = 1/s, ((u*g + w*h)*r, (w*g - u*h)*r), each rounded once to double),
and the c quotient against numpy's double arithmetic, on random and range-edge operands: the
one-row non-unit lower solve returns x / d.

Exit status 77 only when scipy or mpmath is missing and the dependency script was not run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from csr_scipy_support import BUILDS, check, checks, failures, kernel, np, open_core, ptr, scalar, sp  # noqa: E402

try:
    import mpmath
    from scipy.sparse.linalg import spsolve_triangular
except ImportError as e:
    print(f'mpmath or scipy.sparse.linalg missing ({e}): skipped')
    sys.exit(77)

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
core = open_core('vek_core_spblas_mm_run', [ctypes.c_void_p, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 13)


def random_matrix(rng, m, t):
    """Both triangles stored, sorted columns, diagonal dominant in rows and columns."""
    A = sp.random(m, m, density=8.0 / m, format='csr', random_state=rng, dtype=np.float64)
    A.data = rng.uniform(-1, 1, A.nnz) / 8
    if np.issubdtype(t, np.complexfloating):
        A = A + 1j * sp.csr_matrix((rng.uniform(-1, 1, A.nnz) / 8, A.indices, A.indptr), shape=A.shape)
    A = sp.csr_matrix(A - sp.diags(A.diagonal()) + sp.diags(rng.uniform(1.5, 2.5, m) * rng.choice([-1, 1], m)))
    A.sort_indices()
    return sp.csr_matrix(A.astype(t))


def kinds(complex_):
    ops = 'ntsc' if complex_ else 'nt'
    return [f'{o}t{u}{d}' for o in ops for u in 'lu' for d in 'nu']


def oracle_solve(A, kind, b):
    op, lower, unit = kind[0], kind[2] == 'l', kind[3] == 'u'
    T = sp.tril(A, format='csr') if lower else sp.triu(A, format='csr')
    if op in 'sc':
        T = T.conj()
    if op in 'tc':
        T, lower = sp.csr_matrix(T.T), not lower
    T.sort_indices()
    return spsolve_triangular(T, b.astype(np.complex128 if np.iscomplexobj(b) else np.float64), lower=lower,
                              unit_diagonal=unit)


def solves(rng):
    m, nrhs = 300, 4
    for t, tp in TYPES.items():
        A = random_matrix(rng, m, tp)
        eps = np.finfo(tp).eps
        absT = abs(A)
        for kind in kinds(t in 'cz'):
            b = rng.uniform(-1, 1, m).astype(tp)
            B = rng.uniform(-1, 1, (m, nrhs)).astype(tp)
            if t in 'cz':
                b = (b + 1j * rng.uniform(-1, 1, m)).astype(tp)
                B = (B + 1j * rng.uniform(-1, 1, (m, nrhs))).astype(tp)
            want = oracle_solve(A, kind, b)
            want_many = oracle_solve(A, kind, B)
            bound = 16 * m * eps * (absT @ np.abs(want) + 1)
            bound_many = 16 * m * eps * (absT @ np.abs(want_many) + 1)
            for bits, (prefix, it) in BUILDS.items():
                rp = A.indptr.astype(it)
                rb, re = rp[:-1].copy(), rp[1:].copy()  # kept alive across the calls
                mm = scalar(m, it)
                alpha = scalar(1, tp)
                for base, conv in ((1, 'f'), (0, 'c')):
                    cols = (A.indices + base).astype(it)
                    name = f'{prefix}{t}csr{base}{kind}{conv}'
                    k = kernel(name + '__svout_seq', 7)
                    if k is not None:
                        x = b.copy()
                        k[1](ptr(mm), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re), ptr(x))
                        check(name + '__svout_seq', x, want, bound)
                    k = kernel(name + '__smout_par', 11)
                    if k is not None:
                        C = np.asfortranarray(B.copy()) if base == 1 else np.ascontiguousarray(B.copy())
                        ldc = scalar(m if base == 1 else nrhs, it)
                        f, l, n = scalar(1, it), scalar(nrhs, it), scalar(nrhs, it)
                        k[1](ptr(f), ptr(l), ptr(mm), ptr(n), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb),
                             ptr(re), ptr(C), ptr(ldc))
                        check(name + '__smout_par', np.asarray(C), want_many, bound_many)


def z_model(t, e):
    """The z quotient in the kernels' steps at a 64-bit significand."""
    with mpmath.workprec(64):
        u, w, g, h = (mpmath.mpf(float(v)) for v in (t.real, t.imag, e.real, e.imag))
        s = g * g + h * h
        r = 1 / s
        return complex(float((u * g + w * h) * r), float((w * g - u * h) * r))


def c_model(t, e):
    u, w, g, h = (np.float64(v) for v in (t.real, t.imag, e.real, e.imag))
    s = g * g + h * h
    return np.complex64(complex(np.float32((u * g + w * h) / s), np.float32((w * g - u * h) / s)))


def quotients(rng):
    edges = [1e300, 1e-300, 1e200, 3e-200, 1.0, 2.0 ** 600, 1e-150, 7e150]
    pairs = []
    for _ in range(400):
        pairs.append((complex(*rng.uniform(-4, 4, 2)), complex(*rng.uniform(-4, 4, 2))))
    for a in edges:
        for b in edges:
            if 1e-280 < a / b < 1e280:
                pairs.append((complex(a, -b / 3), complex(b, a * 0 + b / 7)))
                pairs.append((complex(a, a), complex(b, b)))
    for bits, (prefix, it) in BUILDS.items():
        for t, tp, model in (('z', np.complex128, z_model), ('c', np.complex64, c_model)):
            k = kernel(f'{prefix}{t}csr1ntlnf__svout_seq', 7)
            if k is None:
                continue
            one, rb, re, col = scalar(1, it), scalar(1, it), scalar(2, it), scalar(1, it)
            for num, den in pairs:
                if t == 'c':
                    if not (1e-30 < abs(num) < 1e30 and 1e-30 < abs(den) < 1e30):
                        continue
                num, den = tp(num), tp(den)
                x = np.array([num], dtype=tp)
                d = np.array([den], dtype=tp)
                k[1](ptr(one), ptr(d), ptr(d), ptr(col), ptr(rb), ptr(re), ptr(x))
                want = tp(model(num, den))
                checks[0] += 1
                if x[0].tobytes() != want.tobytes():
                    failures.append(f'{prefix}{t} quotient {num} / {den}: got {x[0]!r} want {want!r}')


rng = np.random.default_rng(4838)
solves(rng)
quotients(rng)
if failures:
    print("\n".join(failures[:40]))
    print(f'{len(failures)} failures')
    sys.exit(1)
print(f'scipy and mpmath oracles: {checks[0]} solves and quotients agree')
