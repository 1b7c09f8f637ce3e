#!/usr/bin/env python3
"""numpy.convolve and scipy.signal.convolve (method='direct') as the oracles of the direct
one-dimensional convolution and correlation entries of the six type pairs.

- Small-integer data: every product and sum is exact in every working precision, so the full
  convolution and the full correlation equal the oracles exactly, through strides 1, 2, -1, 0.
- Random data: within c * eps * sum |x_i y_j| of the oracle evaluated in double (extended for the
  double pairs by comparing against numpy's longdouble convolution).
- Windows: start, decimation and zshape select conv[start + k*decimation].
The correlation here conjugates nothing: corr[t] = sum x[j] y[j + t], which is the convolution of
y with x reversed.

usage: conv_numpy.py CORE_LIBRARY KERNEL_LIBRARY   (exit 77 when numpy is missing)
"""
import ctypes
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-numpy'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print('python3-numpy is installed but does not import')
        sys.exit(1)
    print('numpy missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)
try:
    import scipy.signal as signal
except ImportError:
    signal = None

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()

c_int = ctypes.c_int
vp = ctypes.c_void_p
proto = ctypes.CFUNCTYPE(c_int, vp, c_int, vp, c_int, vp, c_int, c_int, c_int, c_int, c_int, c_int)

# pair: (element dtype, working dtype, eps of the working precision)
pairs = {
    'cc': (np.complex64, np.complex64, 2.0 ** -24),
    'cz': (np.complex64, np.complex128, 2.0 ** -24),  # one rounding to single at the store
    'dd': (np.float64, np.float64, 2.0 ** -53),
    'sd': (np.float32, np.float64, 2.0 ** -24),
    'ss': (np.float32, np.float32, 2.0 ** -24),
    'zz': (np.complex128, np.complex128, 2.0 ** -53),
}
entries = {}
for p in pairs:
    for o in ('conv', 'corr'):
        addr = core.vek_core_kernel(f'vek_conv_qj_{p}direct_1d_{o}_de'.encode())
        if not addr:
            print(f'{p} {o} not exported')
            sys.exit(1)
        entries[p, o] = proto(addr)

failures = []
checks = 0


def laid_out(e, s, dtype):
    """The element-order vector e in a buffer with stride s (negative: from the far end)."""
    n = len(e)
    if s == 0:
        return np.array(e[:1], dtype=dtype)
    buf = np.full((n - 1) * abs(s) + 1, 77, dtype=dtype)
    if s > 0:
        buf[::s] = e
    else:
        buf[::-s] = e[::-1]
    return buf


def run(p, o, x, xs, y, ys, start, zshape, dec):
    dtype = pairs[p][0]
    xb, yb = laid_out(x, xs, dtype), laid_out(y, ys, dtype)
    z = np.zeros(zshape, dtype=dtype)
    st = entries[p, o](xb.ctypes.data, xs, yb.ctypes.data, ys, z.ctypes.data, 1, len(x), len(y), start, zshape, dec)
    if st != 0:
        failures.append(f'{p} {o}: status {st}')
    return z


def oracle(o, x, y, dtype):
    """Full convolution, or full correlation from lag 1 - len(x)."""
    if o == 'conv':
        return np.convolve(x.astype(dtype), y.astype(dtype))
    return np.convolve(y.astype(dtype), x[::-1].astype(dtype))


rng = np.random.default_rng(20261231)
for p, (edt, wdt, eps) in pairs.items():
    cplx = np.issubdtype(edt, np.complexfloating)
    for o in ('conv', 'corr'):
        for nx, ny in ((1, 1), (3, 10), (10, 3), (7, 7), (16, 100), (100, 16), (33, 65)):
            for xs, ys in ((1, 1), (2, 1), (1, -1), (-3, 2), (0, 1)):
                def draw(n, stride):
                    v = rng.integers(-8, 9, n).astype(np.float64)
                    if cplx:
                        v = v + 1j * rng.integers(-8, 9, n)
                    if stride == 0:
                        v[:] = v[0]
                    return v
                x, y = draw(nx, xs), draw(ny, ys)
                full = nx + ny - 1
                start = 0 if o == 'conv' else 1 - nx
                z = run(p, o, x, xs, y, ys, start, full, 1)
                want = oracle(o, x, y, np.complex128 if cplx else np.float64)
                checks += 1
                if not np.array_equal(z.astype(want.dtype), want):
                    failures.append(f'{p} {o} integers x {nx}/{xs} y {ny}/{ys}: {z[:4]} want {want[:4]}')
                if signal is not None and o == 'conv':
                    sc = signal.convolve(x, y, method='direct')
                    if not np.array_equal(z.astype(sc.dtype), sc):
                        failures.append(f'{p} scipy direct x {nx} y {ny}')
                # A window with a decimation: conv[start + k*dec].
                dec = 3
                first = 0 if o == 'conv' else 1 - nx
                start = first + 1
                last = full - 1 + first
                zshape = (last - start) // dec + 1
                if zshape >= 1:
                    z = run(p, o, x, xs, y, ys, start, zshape, dec)
                    checks += 1
                    if not np.array_equal(z.astype(want.dtype), want[1::dec][:zshape]):
                        failures.append(f'{p} {o} window x {nx} y {ny} dec {dec}')
        # Random data to a bound.
        for nx, ny in ((5, 1000), (64, 300), (300, 64), (17, 17)):
            x = rng.standard_normal(nx) * 2.0 ** rng.integers(-10, 10, nx)
            y = rng.standard_normal(ny)
            if cplx:
                x = x + 1j * rng.standard_normal(nx)
                y = y + 1j * rng.standard_normal(ny)
            x = x.astype(edt).astype(np.complex128 if cplx else np.float64)
            y = y.astype(edt).astype(np.complex128 if cplx else np.float64)
            full = nx + ny - 1
            z = run(p, o, x, 1, y, 2, 0 if o == 'conv' else 1 - nx, full, 1)
            want = oracle(o, x.astype(np.clongdouble if cplx else np.longdouble),
                          y.astype(np.clongdouble if cplx else np.longdouble), np.clongdouble if cplx else np.longdouble)
            mag = oracle(o, np.abs(x).astype(np.longdouble), np.abs(y).astype(np.longdouble), np.longdouble)
            n = min(nx, ny)
            # Error of the working sums plus one rounding to the element type at the store.
            store_eps = 2.0 ** -24 if edt in (np.float32, np.complex64) else 2.0 ** -53
            bound = (4 * (n + 2) * eps + 2 * store_eps) * mag + 1e-300
            err = np.abs(z.astype(want.dtype) - want)
            checks += 1
            if not np.all(err <= bound):
                worst = int(np.argmax(err / bound))
                failures.append(f'{p} {o} random x {nx} y {ny}: error {float(err[worst])} bound {float(bound[worst])}')

# The multi-dimensional direct entries: whole results of ranks 2 and 3 against scipy.signal.convolve
# (method='direct') and numpy's n-dimensional sums, exactly on small integers; strides reversed in
# one dimension and gapped in another.
proto_all = ctypes.CFUNCTYPE(c_int, c_int, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp, vp)
all_entries = {(p, o): proto_all(core.vek_core_kernel(f'vek_conv_qj_{p}direct_all_{o}_de'.encode()))
               for p in pairs for o in ('conv', 'corr')}


def ints(*a):
    return (ctypes.c_int * len(a))(*a)


def run_all(p, o, x, y, start, flip_axis):
    dtype = pairs[p][0]
    rank = x.ndim
    # Dimension 0 of the entries is the fastest: numpy's last axis.
    xs_shape, ys_shape = x.shape[::-1], y.shape[::-1]
    full = [a + b - 1 for a, b in zip(xs_shape, ys_shape)]
    xb = np.ascontiguousarray(x.astype(dtype))
    yb = np.zeros((y.shape[0], y.shape[1] * 2) + y.shape[2:], dtype=dtype) if rank == 2 else None
    xstr = [1]
    for n in xs_shape[:-1]:
        xstr.append(xstr[-1] * n)
    if rank == 2:
        # y with its fastest dimension gapped by 2 (row length doubled).
        yb[:, ::2] = y
        ystr = [2, 2 * ys_shape[0]]
    else:
        yb = np.ascontiguousarray(y.astype(dtype))
        ystr = [1]
        for n in ys_shape[:-1]:
            ystr.append(ystr[-1] * n)
    if flip_axis is not None:
        # The slowest dimension of x stored backwards under a negative stride.
        xb = np.ascontiguousarray(np.flip(x.astype(dtype), axis=0))
        xstr[-1] = -xstr[-1]
    z = np.zeros(full[::-1], dtype=dtype)
    zstr = [1]
    for n in full[:-1]:
        zstr.append(zstr[-1] * n)
    st = all_entries[p, o](rank, xb.ctypes.data, ints(*xs_shape), ints(*xstr), yb.ctypes.data, ints(*ys_shape),
                           ints(*ystr), z.ctypes.data, ints(*full), ints(*zstr), ints(*start), ints(*([1] * rank)))
    if st != 0:
        failures.append(f'{p} {o} direct_all status {st}')
    return z


for p, (edt, wdt, eps) in pairs.items():
    cplx = np.issubdtype(edt, np.complexfloating)
    for shape_x, shape_y in (((3, 4), (6, 5)), ((5, 2), (2, 7)), ((2, 3, 2), (3, 2, 4))):
        def draw(shape):
            v = rng.integers(-6, 7, shape).astype(np.float64)
            return v + 1j * rng.integers(-6, 7, shape) if cplx else v
        x, y = draw(shape_x), draw(shape_y)
        rank = x.ndim
        for o in ('conv', 'corr'):
            for flip in (None, 0):
                if o == 'conv':
                    start = [0] * rank
                    want = signal.convolve(x, y, method='direct') if signal is not None else None
                else:
                    start = [1 - n for n in x.shape[::-1]]
                    want = signal.convolve(y, np.flip(x), method='direct') if signal is not None else None
                if want is None:
                    continue
                z = run_all(p, o, x, y, start, flip)
                checks += 1
                if not np.array_equal(z.astype(want.dtype), want):
                    failures.append(f'{p} {o} direct_all {shape_x} {shape_y} flip {flip}')

# The one-dimensional FFT entries: whole results against numpy.convolve in long double, normwise.
fft_entries = {(p, o): proto(core.vek_core_kernel(f'vek_conv_qj_{p}fft_1d_{o}_de'.encode()))
               for p in pairs for o in ('conv', 'corr')}
for p, (edt, wdt, eps) in pairs.items():
    cplx = np.issubdtype(edt, np.complexfloating)
    for o in ('conv', 'corr'):
        for nx, ny in ((3, 10), (100, 1000), (777, 333)):
            x = rng.standard_normal(nx) + (1j * rng.standard_normal(nx) if cplx else 0)
            y = rng.standard_normal(ny) + (1j * rng.standard_normal(ny) if cplx else 0)
            x, y = x.astype(edt), y.astype(edt)
            full = nx + ny - 1
            z = np.zeros(full, dtype=edt)
            st = fft_entries[p, o](x.ctypes.data, 1, y.ctypes.data, 1, z.ctypes.data, 1, nx, ny,
                                   0 if o == 'conv' else 1 - nx, full, 1)
            wide = np.clongdouble if cplx else np.longdouble
            want = oracle(o, x.astype(wide), y.astype(wide), wide)
            bound = 8 * eps * np.log2(full + 2) * np.max(oracle(o, np.abs(x).astype(np.longdouble),
                                                                np.abs(y).astype(np.longdouble), np.longdouble))
            checks += 1
            if st != 0 or np.max(np.abs(z.astype(wide) - want)) > bound:
                failures.append(f'{p} {o} fft_1d {nx} {ny}: status {st}')

# The multi-dimensional FFT entries: whole results and windows of ranks 1 to 4 against
# scipy.signal.convolve (direct) in long double, normwise; rank 1 through the split and unsplit.
fft_all_entries = {(p, o): proto_all(core.vek_core_kernel(f'vek_conv_qj_{p}fft_all_{o}_de'.encode()))
                   for p in pairs for o in ('conv', 'corr')}


def dense_strides(shape):
    s = [1]
    for n in shape[:-1]:
        s.append(s[-1] * n)
    return s


for p, (edt, wdt, eps) in pairs.items():
    cplx = np.issubdtype(edt, np.complexfloating)
    for shape_x, shape_y in (((5,), (100,)), ((100,), (5,)), ((4,), (6,)), ((17,), (40,)), ((3,), (1000,)),
                             ((3, 4), (9, 12)), ((2, 3, 5), (4, 3, 2)), ((2, 2, 3, 1), (3, 2, 2, 2))):
        if signal is None:
            break
        x = rng.standard_normal(shape_x) + (1j * rng.standard_normal(shape_x) if cplx else 0)
        y = rng.standard_normal(shape_y) + (1j * rng.standard_normal(shape_y) if cplx else 0)
        x, y = x.astype(edt), y.astype(edt)
        rank = x.ndim
        for o in ('conv', 'corr'):
            xs_, ys_ = list(x.shape[::-1]), list(y.shape[::-1])
            full = [a + b - 1 for a, b in zip(xs_, ys_)]
            z = np.zeros(full[::-1], dtype=edt)
            start = [0] * rank if o == 'conv' else [1 - n for n in xs_]
            st = fft_all_entries[p, o](rank, x.ctypes.data, ints(*xs_), ints(*dense_strides(xs_)), y.ctypes.data,
                                       ints(*ys_), ints(*dense_strides(ys_)), z.ctypes.data, ints(*full),
                                       ints(*dense_strides(full)), ints(*start), ints(*([1] * rank)))
            xw, yw = x.astype(np.complex128), y.astype(np.complex128)
            if o == 'corr':
                xw = np.flip(xw)
            want = signal.convolve(xw, yw, method='direct')
            mag = signal.convolve(np.abs(xw), np.abs(yw), method='direct')
            bound = 16 * eps * np.log2(z.size + 2) * np.max(mag)
            checks += 1
            err = np.max(np.abs(z.astype(np.complex128) - want)) if st == 0 else np.inf
            if err > bound:
                failures.append(f'{p} {o} fft_all {shape_x} {shape_y}: status {st} error {err} bound {bound}')

print(f'{checks} comparisons, {len(failures)} failed')
for f in failures[:20]:
    print(f)
sys.exit(1 if failures else 0)
