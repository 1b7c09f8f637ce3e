#!/usr/bin/env python3
"""scipy.sparse as the oracle of the sparse-sparse kernels.

usage: spsp_scipy.py CORE_LIBRARY KERNEL_LIBRARY

Random one-based CSR matrices with small integer values (every product and sum exact in all four
value types, so the order of the arithmetic cannot matter) go through both integer builds and are
compared exactly with scipy.sparse: A @ B by the single pass, by count, prefix sums and fill, and
by disjoint row ranges; A + beta*B likewise, with and without the row sorts; the dense products
A @ B, conj(A) @ B, A.T @ B and A.conj().T @ B; alpha*T + S. Values are compared densely (scipy
drops the exact zeros that our kernels keep) and the structure of each result row against the
pattern that the operands' structures give. The two builds must give identical outputs.

Exit status 77 (a skip for ctest) only when scipy is missing and the dependency script was not run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import csr_scipy_support as support  # noqa: E402
from csr_scipy_support import BUILDS, failures, np, scalar, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
checks = [0]

core = ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_GLOBAL)
core.vek_core_load.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.argtypes = [ctypes.c_char_p]
core.vek_core_kernel.restype = ctypes.c_void_p
if core.vek_core_load(sys.argv[2].encode()) != 0:
    print('the core could not load the kernel library')
    sys.exit(1)
support.core = core
# New scratch blocks hold garbage: no kernel may rely on zeroed work memory.
core.vek_core_test_fill_allocations(0xA7)

kept = []


def ptr(a):
    kept.append(a)
    return ctypes.c_void_p(a.ctypes.data)


def fn(name, nargs):
    k = support.kernel(name, nargs)
    return None if k is None else k[1]


def note(ok, what):
    checks[0] += 1
    if not ok:
        failures.append(what)


def rand_csr(rng, m, n, density, t, shuffle=True):
    A = sp.random(m, n, density=density, format='csr', random_state=rng, dtype=np.float64)
    A.data = rng.integers(-4, 5, A.nnz).astype(np.float64)
    A.data[A.data == 0] = 1
    data = A.data.astype(t)
    if np.iscomplexobj(data):
        im = rng.integers(-3, 4, A.nnz)
        data = (A.data + 1j * im).astype(t)
    A = sp.csr_matrix((data, A.indices.copy(), A.indptr.copy()), shape=(m, n))
    if shuffle:
        A = support.shuffle_rows(rng, A, A.data)
    return A


def one_based(A, it):
    return A.data.copy(), (A.indices + 1).astype(it), (A.indptr + 1).astype(it)


def pattern(A):
    P = sp.csr_matrix(A, copy=True)
    P.data = np.ones(P.nnz)
    return P


def rows_of(vals, cols, ptrs, m, k, t):
    """Dense array and the set of columns of each row from one-based arrays."""
    D = np.zeros((m, k), dtype=t)
    sets = []
    for i in range(m):
        lo, hi = ptrs[i] - 1, ptrs[i + 1] - 1
        c = cols[lo:hi] - 1
        sets.append(sorted(c.tolist()))
        np.add.at(D[i], c, vals[lo:hi])
    return D, sets


def pattern_sets(P):
    P = sp.csr_matrix(P)
    P.sort_indices()
    return [sorted(P.indices[P.indptr[i]:P.indptr[i + 1]].tolist()) for i in range(P.shape[0])]


def product_checks(rng, letter, m, n, k, density):
    t = TYPES[letter]
    A = rand_csr(rng, m, n, density, t)
    B = rand_csr(rng, n, k, density, t)
    want = (A @ B).toarray()
    want_sets = pattern_sets(pattern(A) @ pattern(B))
    nnz = sum(len(s) for s in want_sets)
    outputs = {}
    for bits, (prefix, it) in BUILDS.items():
        f = fn(f'{prefix}{letter}mcsr_notr', 18)
        if f is None:
            continue
        av, ac, ap = one_based(A, it)
        bv, bc, bp = one_based(B, it)
        info = np.array([77], dtype=it)
        zero, unused = scalar(0, it), scalar(0, it)

        def call(first, last, req, cv, cc, cp, cap, off):
            f(ptr(scalar(first, it)), ptr(scalar(last, it)), ptr(scalar(k, it)), ptr(scalar(req, it)), ptr(unused),
              ptr(av), ptr(ac), ptr(ap), ptr(bv), ptr(bc), ptr(bp), ptr(cv), ptr(cc), ptr(cp),
              ptr(scalar(cap, it)), ptr(scalar(off, it)), ptr(unused), ptr(info))

        tag = f'{prefix}{letter}mcsr_notr {m}x{n}x{k}'
        # Single pass with the exact capacity.
        cv, cc, cp = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it), np.zeros(m + 1, it)
        call(1, m, 0, cv, cc, cp, nnz, 0)
        note(info[0] == 0, f'{tag}: single pass info {info[0]}')
        D, sets = rows_of(cv, cc, cp, m, k, t)
        note(np.array_equal(D, want), f'{tag}: single pass values differ from A @ B')
        note(sets == want_sets, f'{tag}: single pass structure differs')
        single = (cv.copy(), cc.copy(), cp.copy())
        # Count, prefix sums, fill on two disjoint ranges: the same arrays as the single pass.
        cp2 = np.zeros(m + 1, it)
        half = m // 2
        call(1, half, 1, cv, cc, cp2, 0, 0)
        call(half + 1, m, 1, cv, cc, cp2, 0, 0)
        note(info[0] == 0, f'{tag}: count info {info[0]}')
        cp2[0] = 1
        cp2 = np.cumsum(cp2).astype(it)
        cv2, cc2 = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it)
        call(half + 1, m, 2, cv2, cc2, cp2, 0, 0)
        call(1, half, 2, cv2, cc2, cp2, 0, 0)
        note(np.array_equal(cp2, single[2]) and np.array_equal(cc2, single[1]) and
             np.array_equal(cv2.view(np.uint8), single[0].view(np.uint8)),
             f'{tag}: count and fill differ from the single pass')
        # Single pass by two ranges, the second from the first's end as position offset.
        cp3 = np.zeros(m + 1, it)
        cv3, cc3 = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it)
        call(1, half, 0, cv3, cc3, cp3, nnz, 0)
        call(half + 1, m, 0, cv3, cc3, cp3, nnz, int(cp3[half]) - 1)
        note(np.array_equal(cp3, single[2]) and np.array_equal(cc3, single[1]),
             f'{tag}: single pass by ranges differs from one call')
        # One entry short: the row holding the last entry is reported; rows before it complete.
        if nnz > 0:
            last_row = max(i for i in range(m) if want_sets[i]) + 1
            cp4 = np.full(m + 1, -5, it)
            cv4, cc4 = np.zeros(nnz, t), np.zeros(nnz, it)
            call(1, m, 0, cv4, cc4, cp4, nnz - 1, 0)
            note(info[0] == last_row, f'{tag}: capacity short by one reported {info[0]}, not {last_row}')
            note(np.array_equal(cp4[:last_row], single[2][:last_row]) and cp4[last_row] == -5,
                 f'{tag}: capacity short by one: pointers')
        outputs[bits] = single
    if len(outputs) == 2:
        a, b = outputs[64], outputs[32]
        note(all(np.array_equal(x.view(np.uint8), y.view(np.uint8)) for x, y in ((a[0], b[0]),)) and
             np.array_equal(a[1], b[1]) and np.array_equal(a[2], b[2]), f'{letter}mcsr_notr: builds differ')


def sum_checks(rng, letter, m, n, density, beta):
    t = TYPES[letter]
    for sort in (0, 1, 2, 3):
        A = rand_csr(rng, m, n, density, t, shuffle=sort in (1, 3))
        B = rand_csr(rng, m, n, density, t, shuffle=sort in (2, 3))
        bt = t(beta)
        want = (A + B.multiply(bt)).toarray() if beta != 0 else A.toarray()
        want_sets = pattern_sets(pattern(A) + pattern(B))
        nnz = sum(len(s) for s in want_sets)
        outs = {}
        for bits, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}{letter}mcsradd_notr', 16)
            if f is None:
                continue
            tag = f'{prefix}{letter}mcsradd_notr {m}x{n} sort {sort} beta {beta}'
            info = np.array([77], dtype=it)
            betav = np.array([beta], dtype=t)
            results = []
            for how in ('single', 'count-fill', 'ranges'):
                av, ac, ap = one_based(A, it)
                bv, bc, bp = one_based(B, it)
                cv, cc = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it)
                cp = np.zeros(m + 1, it)

                def call(first, last, req, srt, cap, c_from=0):
                    # The pointer arrays from the range's first row on.
                    f(ptr(scalar(first, it)), ptr(scalar(last, it)), ptr(scalar(req, it)), ptr(scalar(srt, it)),
                      ptr(av), ptr(ac), ctypes.c_void_p(ap.ctypes.data + (first - 1) * ap.itemsize), ptr(betav),
                      ptr(bv), ptr(bc), ctypes.c_void_p(bp.ctypes.data + (first - 1) * bp.itemsize),
                      ctypes.c_void_p(cv.ctypes.data + c_from * cv.itemsize),
                      ctypes.c_void_p(cc.ctypes.data + c_from * cc.itemsize),
                      ctypes.c_void_p(cp.ctypes.data + (0 if c_from else (first - 1) * cp.itemsize)),
                      ptr(scalar(cap, it)), ptr(info))
                if how == 'single':
                    call(1, m, 0, sort, nnz)
                    note(info[0] == 0, f'{tag}: single pass info {info[0]}')
                elif how == 'count-fill':
                    half = m // 3
                    call(1, half, 1, sort, 0)
                    call(half + 1, m, 1, sort, 0)
                    cp[0] = 1
                    cp[:] = np.cumsum(cp)
                    call(half + 1, m, 2, sort, 0)
                    call(1, half, 2, sort, 0)
                else:
                    # Single pass on two ranges, each into its own part of C and its own pointer
                    # array (the single pass numbers positions from 1 and writes its slot 0).
                    half = m // 2
                    call(1, half, 0, sort, nnz)
                    used = int(cp[half]) - 1
                    whole = cp
                    cp = np.full(m - half + 1, -7, it)
                    call(half + 1, m, 0, sort, nnz - used, used)
                    note(cp[0] == 1, f'{tag}: second range start slot {cp[0]}')
                    whole[half + 1:] = cp[1:] + used
                    cp = whole
                D, sets = rows_of(cv, cc, cp, m, n, t)
                note(np.array_equal(D, want), f'{tag} {how}: values differ from A + beta*B')
                if sort == 3:
                    note(sets == want_sets, f'{tag} {how}: structure differs')
                    rows_sorted = all(np.all(np.diff(cc[cp[i] - 1:cp[i + 1] - 1]) > 0) for i in range(m))
                    note(rows_sorted, f'{tag} {how}: rows not sorted')
                results.append((cv.copy(), cc.copy(), cp.copy()))
            note(all(np.array_equal(r[1], results[0][1]) and np.array_equal(r[2], results[0][2]) and
                     np.array_equal(r[0].view(np.uint8), results[0][0].view(np.uint8)) for r in results),
                 f'{tag}: the requests disagree')
            outs[bits] = results[0]
        if len(outs) == 2:
            a, b = outs[64], outs[32]
            note(np.array_equal(a[0].view(np.uint8), b[0].view(np.uint8)) and np.array_equal(a[1], b[1]) and
                 np.array_equal(a[2], b[2]), f'{letter}mcsradd_notr: builds differ')


def dense_checks(rng, letter, m, n, k, density):
    t = TYPES[letter]
    A = rand_csr(rng, m, n, density, t)
    B = rand_csr(rng, n, k, density, t)
    Bt = rand_csr(rng, m, k, density, t)
    outs = {}
    for bits, (prefix, it) in BUILDS.items():
        f = fn(f'{prefix}{letter}csrmultd_ker', 12)
        ft = fn(f'{prefix}{letter}csrmultd_ker_t', 12)
        if f is None or ft is None:
            continue
        av, ac, ap = one_based(A, it)
        bv, bc, bp = one_based(B, it)
        tv, tc, tp = one_based(Bt, it)
        res = []
        for flag in (0, 1, 2):
            conj = flag != 0 and letter in 'cz'
            Aop = A.conj() if conj else A
            # By rows on three disjoint ranges into one C with garbage outside.
            C = np.full((m + 2, k), np.nan, dtype=t, order='F')
            for lo, hi in ((1, m // 3), (m // 3 + 1, 2 * m // 3), (2 * m // 3 + 1, m)):
                f(ptr(scalar(flag, it)), ptr(scalar(lo, it)), ptr(scalar(hi, it)), ptr(scalar(k, it)),
                  ptr(av), ptr(ac), ptr(ap), ptr(bv), ptr(bc), ptr(bp), ptr(C), ptr(scalar(m + 2, it)))
            note(np.array_equal(C[:m], (Aop @ B).toarray()), f'{prefix}{letter}csrmultd_ker flag {flag}: differs from A @ B')
            note(np.all(np.isnan(C[m:])), f'{prefix}{letter}csrmultd_ker: wrote outside its rows')
            # Transposed: two private results over halves of the rows, added with matcopy.
            C1 = np.full((n + 1, k), np.nan, dtype=t, order='F')
            C2 = np.full((n + 1, k), np.nan, dtype=t, order='F')
            half = m // 2
            ft(ptr(scalar(flag, it)), ptr(scalar(half, it)), ptr(scalar(n, it)), ptr(scalar(k, it)),
               ptr(av), ptr(ac), ptr(ap), ptr(tv), ptr(tc), ptr(tp), ptr(C1), ptr(scalar(n + 1, it)))
            ft(ptr(scalar(flag, it)), ptr(scalar(m - half, it)), ptr(scalar(n, it)), ptr(scalar(k, it)),
               ptr(av), ptr(ac), ctypes.c_void_p(ap.ctypes.data + half * ap.itemsize), ptr(tv), ptr(tc),
               ctypes.c_void_p(tp.ctypes.data + half * tp.itemsize), ptr(C2), ptr(scalar(n + 1, it)))
            mc = fn(f'{prefix}{letter}matcopy', 7)
            mc(ptr(scalar(n, it)), ptr(scalar(k, it)), ptr(C1), ptr(scalar(n + 1, it)), ptr(C2),
               ptr(scalar(n + 1, it)), ptr(np.array([1], dtype=t)))
            note(np.array_equal(C1[:n], (Aop.T @ Bt).toarray()),
                 f'{prefix}{letter}csrmultd_ker_t flag {flag}: differs from A.T @ B')
            res.append((C.copy(), C1.copy()))
        outs[bits] = res
    if len(outs) == 2:
        note(all(np.array_equal(x[0].view(np.uint8), y[0].view(np.uint8)) and
                 np.array_equal(x[1].view(np.uint8), y[1].view(np.uint8)) for x, y in zip(outs[64], outs[32])),
             f'{letter}csrmultd: builds differ')


def trom_checks(rng, letter, m, n, k, density):
    """A.T @ B and A.conj().T @ B by column strips of several widths, sorted."""
    t = TYPES[letter]
    A = rand_csr(rng, m, n, density, t, shuffle=False)
    A.sort_indices()
    B = rand_csr(rng, m, k, density, t)
    for conj in (0, 1):
        Aop = A.conj() if conj and letter in 'cz' else A
        want = (Aop.T @ B).toarray()
        want_sets = pattern_sets(pattern(A).T @ pattern(B))
        nnz = sum(len(x) for x in want_sets)
        for bits, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}{letter}multcsr_trom', 19)
            if f is None:
                continue
            av, ac, ap = one_based(A, it)
            bv, bc, bp = one_based(B, it)
            for width in (1, max(n - 1, 1), n, n + 1):
                cv, cc, cp = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it), np.zeros(n + 1, it)
                info, split = np.array([77], it), np.array([1], it)
                f(ptr(scalar(conj, it)), ptr(scalar(m, it)), ptr(scalar(n, it)), ptr(scalar(k, it)), ptr(scalar(0, it)),
                  ptr(scalar(0, it)), ptr(scalar(width, it)), ptr(av), ptr(ac), ptr(ap), ptr(bv), ptr(bc), ptr(bp),
                  ptr(cv), ptr(cc), ptr(cp), ptr(scalar(nnz, it)), ptr(split), ptr(info))
                tag = f'{prefix}{letter}multcsr_trom {m}x{n}x{k} conj {conj} width {width}'
                note(info[0] == 0, f'{tag}: info {info[0]}')
                D, sets = rows_of(cv, cc, cp, n, k, t)
                note(np.array_equal(D, want), f'{tag}: values differ from A.T @ B')
                note(sets == want_sets, f'{tag}: structure differs')
                note(all(np.all(np.diff(cc[cp[i] - 1:cp[i + 1] - 1]) > 0) for i in range(n)), f'{tag}: rows not sorted')


def sum_tr_checks(rng, letter, m, n, density, beta):
    """A + beta*B.T and A + beta*B.conj().T by strips of several widths, all three requests, the rows
    of A and B shuffled and sorted by the routine (sort_request 3)."""
    t = TYPES[letter]
    A = rand_csr(rng, m, n, density, t)
    B = rand_csr(rng, n, m, density, t)
    for conj in (0, 1):
        Bop = B.conj() if conj and letter in 'cz' else B
        want = (A + Bop.T.multiply(t(beta))).toarray() if beta != 0 else A.toarray()
        want_sets = pattern_sets(pattern(A) + pattern(B).T)
        nnz = sum(len(x) for x in want_sets)
        for bits, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}{letter}mcsradd_tr', 18)
            if f is None:
                continue
            for width in (1, max(m - 1, 1), m, m + 3, 0):
                tag = f'{prefix}{letter}mcsradd_tr {m}x{n} conj {conj} beta {beta} width {width}'
                got = []
                for how in ('single', 'count-fill'):
                    av, ac, ap = one_based(A, it)
                    bv, bc, bp = one_based(B, it)
                    cv, cc, cp = np.zeros(max(nnz, 1), t), np.zeros(max(nnz, 1), it), np.zeros(m + 1, it)
                    info = np.array([77], it)

                    def call(req, srt, cap):
                        f(ptr(scalar(conj, it)), ptr(scalar(m, it)), ptr(scalar(n, it)), ptr(scalar(req, it)),
                          ptr(scalar(srt, it)), ptr(av), ptr(ac), ptr(ap), ptr(np.array([beta], t)), ptr(bv), ptr(bc),
                          ptr(bp), ptr(cv), ptr(cc), ptr(cp), ptr(scalar(cap, it)), ptr(scalar(width, it)), ptr(info))
                    if how == 'single':
                        call(0, 3, nnz)
                    else:
                        call(1, 3, 0)
                        cp[0] = 1
                        cp[:] = np.cumsum(cp)
                        call(2, 0, 0)
                    note(info[0] == 0, f'{tag} {how}: info {info[0]}')
                    D, sets = rows_of(cv, cc, cp, m, n, t)
                    note(np.array_equal(D, want), f'{tag} {how}: values differ from A + beta*B.T')
                    note(sets == want_sets, f'{tag} {how}: structure differs')
                    note(all(np.all(np.diff(cc[cp[i] - 1:cp[i + 1] - 1]) > 0) for i in range(m)),
                         f'{tag} {how}: rows not sorted')
                    got.append((cv, cc, cp))
                note(np.array_equal(got[0][1], got[1][1]) and np.array_equal(got[0][2], got[1][2]) and
                     np.array_equal(got[0][0].view(np.uint8), got[1][0].view(np.uint8)), f'{tag}: requests disagree')


def tr_dense_strip_checks(rng, letter, m, n, k, density):
    """A.T @ B and A.conj().T @ B through the dense strip: scipy drops exact zeros as these kernels
    do, so values and structure are compared exactly; the counting pass gives the structural count."""
    t = TYPES[letter]
    A = rand_csr(rng, m, n, density, t, shuffle=False)
    A.sort_indices()
    B = rand_csr(rng, m, k, density, t)
    for conj in (0, 1):
        Aop = A.conj() if conj and letter in 'cz' else A
        W = sp.csr_matrix(Aop.T @ B)
        W.eliminate_zeros()
        W.sort_indices()
        counted = sp.csr_matrix(pattern(A).T @ pattern(B))
        for bits, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}{letter}multcsr_tr', 17)
            if f is None:
                continue
            av, ac, ap = one_based(A, it)
            bv, bc, bp = one_based(B, it)
            for width in (1, 3, n, n + 2):
                tag = f'{prefix}{letter}multcsr_tr {m}x{n}x{k} conj {conj} width {width}'
                for req in (0, 2, 1):
                    cv, cc = np.zeros(max(W.nnz, 1), t), np.zeros(max(W.nnz, 1), it)
                    cp = np.zeros(n + 1, it)
                    info = np.array([77], it)
                    f(ptr(scalar(conj, it)), ptr(scalar(m, it)), ptr(scalar(n, it)), ptr(scalar(k, it)),
                      ptr(scalar(req, it)), ptr(scalar(width, it)), ptr(av), ptr(ac), ptr(ap), ptr(bv), ptr(bc),
                      ptr(bp), ptr(cv), ptr(cc), ptr(cp), ptr(scalar(W.nnz, it)), ptr(info))
                    note(info[0] == 0, f'{tag} request {req}: info {info[0]}')
                    if req == 1:
                        note(np.array_equal(cp, counted.indptr + 1), f'{tag}: counted pointers differ')
                        continue
                    note(np.array_equal(cp, W.indptr + 1), f'{tag} request {req}: pointers differ')
                    note(np.array_equal(cc[:W.nnz], W.indices + 1), f'{tag} request {req}: columns differ')
                    note(np.array_equal(cv[:W.nnz], W.data), f'{tag} request {req}: values differ')


def matcopy_checks(rng, letter):
    t = TYPES[letter]
    alphas = [0, -0.0, 1, -2, np.nan] + ([1j, 0j, 2 - 1j] if letter in 'cz' else [])
    for alpha in alphas:
        for bits, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}{letter}matcopy', 7)
            if f is None:
                continue
            T0 = rng.integers(-5, 6, (6, 4)).astype(t)
            T0[1, 1] = np.nan
            S = rng.integers(-5, 6, (5, 4)).astype(t)
            Tg = np.asfortranarray(T0.copy())
            Sf = np.asfortranarray(S)
            f(ptr(scalar(4, it)), ptr(scalar(4, it)), ptr(Tg), ptr(scalar(6, it)), ptr(Sf), ptr(scalar(5, it)),
              ptr(np.array([alpha], dtype=t)))
            a = t(alpha)
            if a == 0:
                want = S[:4].copy()
            else:
                want = (a * T0[:4]) + S[:4]
            got = Tg[:4]
            same = np.array_equal(got, want, equal_nan=True)
            note(same and np.array_equal(Tg[4:], T0[4:], equal_nan=True),
                 f'{prefix}{letter}matcopy alpha {alpha}: got {got} want {want}')


def ildlt_checks(rng):
    """The incomplete L*D*L^T solve against LAPACK's dgesv (numpy.linalg.solve) on the densified
    L*D*L^T, with b checked to hold L^-1 b; every entry and build."""
    for n in (1, 2, 5, 40, 201):
        for pairs in (False, True):
            L = np.eye(n)
            D = np.zeros((n, n))
            vals, rows, ptrs = [], [], [0]
            mask = np.zeros(n // 32 + 1, dtype=np.uint32)
            j = 0
            while j < n:
                two = pairs and j + 1 < n and j % 3 == 0
                below = j + 2 if two else j + 1
                picked = [r for r in range(below, n) if rng.random() < 0.2]
                for r in picked:
                    v1 = rng.uniform(-0.5, 0.5)
                    L[r, j] = v1
                    rows.append(r)
                    vals.append(v1)
                    if two:
                        v2 = rng.uniform(-0.5, 0.5)
                        L[r, j + 1] = v2
                        rows.append(-1)
                        vals.append(v2)
                ptrs.append(len(rows))
                D[j, j] = rng.uniform(1, 3)
                if two:
                    ptrs.append(len(rows))
                    D[j + 1, j + 1] = rng.uniform(1, 3)
                    D[j, j + 1] = D[j + 1, j] = rng.uniform(-0.9, 0.9)
                    mask[j // 32] |= np.uint32(1 << (j % 32))
                    mask[(j + 1) // 32] |= np.uint32(1 << ((j + 1) % 32))
                    j += 2
                else:
                    j += 1
            b0 = rng.uniform(-1, 1, n)
            want_x = np.linalg.solve(L @ D @ L.T, b0)
            want_y = np.linalg.solve(L, b0)
            diag = np.ascontiguousarray(np.diag(D))
            off = np.zeros(n)
            off[:-1] = np.diag(D, 1)
            lv = np.array(vals + [0.0])
            lr = np.array(rows + [0], dtype=np.int32)
            lp = np.array(ptrs, dtype=np.int32)
            n32 = scalar(n, np.int32)
            entries = [('vek_spblas_qj_vek_ildlt_sv', np.int64), ('vek_spblas_lp64_qj_vek_ildlt_sv', np.int32)]
            for name, mt in entries:
                f = fn(name, 11)
                b, x, mode = b0.copy(), np.zeros(n), np.array([0], dtype=mt)
                f(ptr(n32), ptr(lv), ptr(lp), ptr(lr), ptr(diag), ptr(off), None, ptr(mask.view(np.int32)), ptr(b),
                  ptr(x), ptr(mode))
                tag = f'{name} n {n} pairs {pairs}'
                note(np.allclose(x, want_x, rtol=1e-10, atol=1e-12), f'{tag}: x differs from dgesv')
                note(np.allclose(b, want_y, rtol=1e-10, atol=1e-12), f'{tag}: b is not L^-1 b')
                note(mode[0] == (0 if mask.any() else 2), f'{tag}: mode {mode[0]}')
            if pairs:
                continue
            for name, it in (('vek_spblas_qj_dcscgss', np.int64), ('vek_spblas_lp64_qj_dcscgss', np.int32)):
                f = fn(name, 7)
                b, x = b0.copy(), np.zeros(n)
                f(ptr(scalar(n, it)), ptr(lv), ptr(lr.astype(it)), ptr(lp.astype(it)), ptr(b), ptr(x), ptr(diag))
                note(np.allclose(x, want_x, rtol=1e-10, atol=1e-12), f'{name} n {n}: x differs from dgesv')


def main():
    rng = np.random.default_rng(4646)
    for letter in 'sdcz':
        for (m, n, k, dens) in ((1, 1, 1, 1.0), (7, 5, 6, 0.4), (40, 30, 35, 0.15), (120, 90, 110, 0.05)):
            product_checks(rng, letter, m, n, k, dens)
            dense_checks(rng, letter, m, n, k, dens)
            trom_checks(rng, letter, m, n, k, dens)
            tr_dense_strip_checks(rng, letter, m, n, k, dens)
        for (m, n, dens) in ((1, 1, 1.0), (9, 7, 0.4), (60, 50, 0.1)):
            for beta in (1, -1, 0, 3):
                sum_checks(rng, letter, m, n, dens, beta)
                sum_tr_checks(rng, letter, m, n, dens, beta)
        matcopy_checks(rng, letter)
    ildlt_checks(rng)
    core.vek_core_test_fill_allocations(0)
    if failures:
        for f in failures[:40]:
            print('FAIL', f)
        print(f'{len(failures)} of {checks[0]} checks failed')
        sys.exit(1)
    print(f'all {checks[0]} checks passed')


main()
