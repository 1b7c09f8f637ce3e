"""What the scipy oracle scripts of the CSR kernels share: the import of numpy and scipy (exit 77,
a skip for ctest, only when scipy is missing and the dependency script was not run), the stand-in
core loaded from the command line with the kernel library behind it, entries by name, and the
comparison of a result with scipy's to a bound, failures kept for the end."""
import ctypes
import subprocess
import sys

try:
    import numpy as np
    import scipy.sparse as sp
except ImportError as e:
    installed = subprocess.run(['dpkg-query', '-W', '-f=${Status}', 'python3-scipy'], capture_output=True, text=True)
    if 'install ok installed' in installed.stdout:
        print(f'python3-scipy is installed but does not import: {e}')
        sys.exit(1)
    print('scipy missing (tools/install-deps.sh not run): skipped')
    sys.exit(77)

BUILDS = {64: ('vek_spblas_qj_', np.int64), 32: ('vek_spblas_lp64_qj_', np.int32)}
failures = []
checks = [0]


core = None  # the stand-in core, once open_core has run


def open_core(run_name, run_argtypes):
    """Opens the core named by argv[1], has it load the kernel library of argv[2], and sets the
    argument types of its threaded runner run_name."""
    global core
    core = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
    core.vek_core_load.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.argtypes = [ctypes.c_char_p]
    core.vek_core_kernel.restype = ctypes.c_void_p
    run = getattr(core, run_name)
    run.argtypes = run_argtypes
    run.restype = ctypes.c_int
    if core.vek_core_load(sys.argv[2].encode()) != 0:
        print('the core could not load the kernel library')
        sys.exit(1)
    return core


def kernel(name, nargs):
    """(address, callable of nargs pointers) of an entry, or None with the failure noted."""
    addr = core.vek_core_kernel(name.encode())
    if not addr:
        failures.append(f'{name}: not found')
        return None
    return addr, ctypes.CFUNCTYPE(None, *([ctypes.c_void_p] * nargs))(addr)


def ptr(a):
    return ctypes.c_void_p(a.ctypes.data)


def scalar(v, t):
    return np.array([v], dtype=t)


def check(name, got, want, bound):
    """Notes the first element (a vector's or a matrix's) whose error is not within its bound."""
    checks[0] += 1
    err = np.abs(got - want)
    bad = np.argwhere(~(err <= bound))
    if bad.size:
        at = tuple(bad[0])
        where = f'{at[0] + 1}' if len(at) == 1 else f'({at[0] + 1}, {at[1] + 1})'
        failures.append(f'{name}: element {where}: got {got[at]} want {want[at]} (error {err[at]}, bound {bound[at]})')


def shuffle_rows(rng, A, data):
    """A's pattern with the given values, the columns of every row in random order."""
    indices = A.indices.copy()
    for i in range(A.shape[0]):
        lo, hi = A.indptr[i], A.indptr[i + 1]
        perm = rng.permutation(hi - lo)
        indices[lo:hi] = indices[lo:hi][perm]
    return sp.csr_matrix((data, indices, A.indptr.copy()), shape=A.shape)


def open_mm_core():
    return open_core('vek_core_spblas_mm_run', [ctypes.c_void_p, ctypes.c_char, ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 13)


def run_mm_kind(letter, code, A, Op, per_thread, B, C0, alpha, beta):
    """C := alpha*op(A)*B + beta*C by the kind code of type letter, both integer builds, directly
    and (per-thread kinds) through the threading layer on four threads, against scipy's product."""
    m, k = A.shape
    rows, n = Op.shape[0], B.shape[1]
    eps = np.finfo(np.float64).eps
    Op = sp.csr_matrix(Op)
    want = alpha[0] * (Op @ B) + beta[0] * C0
    absOp = abs(Op)
    lengths = np.asarray((absOp != 0).sum(axis=1)).ravel()
    bound = 8 * eps * (lengths[:, None] + 4) * (abs(alpha[0]) * (absOp @ np.abs(B)) + abs(beta[0]) * np.abs(C0)) + 1e-300
    Bf = np.asfortranarray(B)
    for bits, (prefix, it) in BUILDS.items():
        cols = (A.indices + 1).astype(it)
        rb = (A.indptr[:-1] + 1).astype(it)
        re = (A.indptr[1:] + 1).astype(it)
        mm, nn, kk = scalar(m, it), scalar(n, it), scalar(k, it)
        ldb, ldc = scalar(B.shape[0], it), scalar(rows, it)
        name = f'{prefix}{letter}csr1{code}__mmout_{"par" if per_thread else "seq"}'
        kern = kernel(name, 15 if per_thread else 13)
        if kern is None:
            continue
        C = np.asfortranarray(C0.copy())
        if per_thread:
            one = scalar(1, it)
            kern[1](ptr(one), ptr(nn), ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bf), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        else:
            kern[1](ptr(mm), ptr(nn), ptr(kk), ptr(alpha), ptr(A.data), ptr(cols), ptr(rb), ptr(re),
                    ptr(Bf), ptr(ldb), ptr(C), ptr(ldc), ptr(beta))
        check(name, C, want, bound)
        if per_thread:
            C = np.asfortranarray(C0.copy())
            rc = core.vek_core_spblas_mm_run(kern[0], letter.encode(), bits, 4, ptr(mm), ptr(nn), ptr(kk), ptr(alpha),
                                             ptr(A.data), ptr(cols), ptr(rb), ptr(re), ptr(Bf), ptr(ldb), ptr(C), ptr(ldc),
                                             ptr(beta))
            if rc != 0:
                failures.append(f'{name}: threaded run answered {rc}')
            check(name + ' (4 threads)', C, want, bound)
