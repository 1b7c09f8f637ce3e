#!/usr/bin/env python3
"""scipy.sparse as the oracle of the sparse format conversions.

usage: conversions_scipy.py CORE_LIBRARY KERNEL_LIBRARY

The conversions are reached as the core reaches them: the stand-in core loads the kernel library
and hands out entries by name. Random CSR matrices (four value types, empty rows, columns in any
order where the conversion allows it) are converted by both integer builds and compared exactly,
bit for bit, with scipy.sparse: tocoo and tocsr (COO to CSR with the row sort), tocsc, todia
(offsets as a set, the matrix through its dense form), tobsr (blocks matched by block column),
construction from a dense array and toarray, and the skyline through its dense lower or upper
triangle. The two builds must give identical outputs.

Exit status 77 (a skip for ctest) only when scipy is missing and the repository's dependency
script was not run.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'kernel', 'default'))
import csr_scipy_support as support  # noqa: E402
from csr_scipy_support import BUILDS, failures, np, scalar, sp  # noqa: E402

TYPES = {'s': np.float32, 'd': np.float64, 'c': np.complex64, 'z': np.complex128}
checks = [0]

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import python_oracle  # noqa: E402

core = python_oracle.open_core()
support.core = core


kept = []  # every array handed to a call, alive until the end (the calls take temporaries)


def ptr(a):
    kept.append(a)
    return ctypes.c_void_p(a.ctypes.data)


def fn(name, nargs):
    k = support.kernel(name, nargs)
    return None if k is None else k[1]


def bits(a):
    a = np.ascontiguousarray(a)
    return a.view(np.uint8)


def same(name, got, want):
    """Exact comparison: equal shapes and equal bits (values) or equal integers (indices)."""
    checks[0] += 1
    got, want = np.asarray(got), np.asarray(want)
    if got.shape != want.shape:
        failures.append(f'{name}: shape {got.shape}, want {want.shape}')
        return
    if got.dtype.kind in 'fc':
        ok = np.array_equal(bits(got.astype(want.dtype)), bits(want))
    else:
        ok = np.array_equal(got.astype(np.int64), want.astype(np.int64))
    if not ok:
        at = np.argwhere(got != want)
        failures.append(f'{name}: differs first at {at[0] if at.size else "?"}: got {got.ravel()[:8]} want {want.ravel()[:8]}')


def random_csr(rng, m, n, density, t, shuffle=True):
    """Random m x n CSR of type t without duplicates, about one row in eight empty, the columns of
    each row in random order when shuffle."""
    A = sp.random(m, n, density=density, format='csr', random_state=rng, dtype=np.float64)
    keep = (rng.uniform(0, 1, m) > 0.125).astype(np.float64)
    A = sp.csr_matrix(sp.diags(keep) @ A)
    A.eliminate_zeros()
    A.sort_indices()
    data = rng.uniform(-1, 1, A.nnz)
    if np.issubdtype(t, np.complexfloating):
        data = data + 1j * rng.uniform(-1, 1, A.nnz)
    B = sp.csr_matrix((data.astype(t), A.indices.copy(), A.indptr.copy()), shape=A.shape)
    if shuffle:
        B = support.shuffle_rows(rng, B, B.data)
        B.has_sorted_indices = False
    return B


def csr_arrays(A, it, base):
    return A.data.copy(), (A.indices + base).astype(it), (A.indptr + base).astype(it)


def job(it, *entries):
    j = np.zeros(8, dtype=it)
    j[:len(entries)] = entries
    return j


results = {}  # (conversion, letter, case) -> outputs of the 64-bit build, compared with the 32-bit one


def both_builds_agree(key, outputs):
    if key in results:
        for k, (a, b) in enumerate(zip(results[key], outputs)):
            same(f'{key}: output {k}, 32-bit against 64-bit', b, a)
    else:
        results[key] = outputs


def coo(rng):
    for letter, t in TYPES.items():
        A = random_csr(rng, 70, 70, 0.08, t)
        for bits_, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}vek_{letter}csrcoo', 10)
            if f is None:
                continue
            for b, c in ((0, 0), (1, 0), (0, 1), (1, 1)):
                a, ja, ia = csr_arrays(A, it, b)
                nnz = A.nnz
                e = scalar(-7, it)
                vals, rows, cols = np.zeros(nnz, t), np.zeros(nnz, it), np.zeros(nnz, it)
                info = scalar(-9, it)
                f(ptr(job(it, 0, b, c, 0, nnz, 3)), ptr(scalar(70, it)), ptr(a), ptr(ja), ptr(ia), ptr(e),
                  ptr(vals), ptr(rows), ptr(cols), ptr(info))
                C = A.tocoo()
                name = f'{prefix}vek_{letter}csrcoo to COO, bases {b} {c}'
                same(name + ' status', info, [0])
                same(name + ' count', e, [nnz])
                same(name + ' rows', rows - c, C.row)
                same(name + ' columns', cols - c, C.col)
                same(name + ' values', vals, C.data)
                both_builds_agree(('coo', letter, b, c), [vals, rows, cols])
                # Back, from the entries in a random order, with the row sort: scipy's sorted CSR.
                perm = rng.permutation(nnz)
                a2, ja2, ia2 = np.zeros(nnz, t), np.zeros(nnz, it), np.zeros(71, it)
                f(ptr(job(it, 2, b, c, 0, nnz, 0)), ptr(scalar(70, it)), ptr(a2), ptr(ja2), ptr(ia2),
                  ptr(scalar(nnz, it)), ptr(vals[perm].copy()), ptr(rows[perm].copy()), ptr(cols[perm].copy()), ptr(info))
                S = sp.coo_matrix((C.data[perm], (C.row[perm], C.col[perm])), shape=A.shape).tocsr()
                S.sort_indices()
                name = f'{prefix}vek_{letter}csrcoo to sorted CSR, bases {b} {c}'
                same(name + ' status', info, [0])
                same(name + ' pointers', ia2 - b, S.indptr)
                same(name + ' columns', ja2 - b, S.indices)
                same(name + ' values', a2, S.data)
                both_builds_agree(('coo back', letter, b, c), [a2, ja2, ia2])


def csc(rng):
    for letter, t in TYPES.items():
        A = random_csr(rng, 64, 64, 0.1, t)
        want = A.tocsc()
        want.sort_indices()
        for bits_, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}vek_{letter}csrcsc', 9)
            if f is None:
                continue
            for b1, b2 in ((0, 0), (1, 0), (0, 1), (5, 5), (1, -3)):
                a, ja, ia = csr_arrays(A, it, b1)
                vals, rows, ptrs = np.zeros(A.nnz, t), np.zeros(A.nnz, it), np.zeros(65, it)
                info = scalar(-9, it)
                f(ptr(job(it, 0, b1, b2, 0, 0, 1)), ptr(scalar(64, it)), ptr(a), ptr(ja), ptr(ia), ptr(vals),
                  ptr(rows), ptr(ptrs), ptr(info))
                name = f'{prefix}vek_{letter}csrcsc bases {b1} {b2}'
                same(name + ' status', info, [0])
                same(name + ' pointers', ptrs - b2, want.indptr)
                same(name + ' rows', rows - b2, want.indices)
                same(name + ' values', vals, want.data)
                both_builds_agree(('csc', letter, b1, b2), [vals, rows, ptrs])
                # Back: every row sorted by column.
                a2, ja2, ia2 = np.zeros(A.nnz, t), np.zeros(A.nnz, it), np.zeros(65, it)
                f(ptr(job(it, 1, b1, b2, 0, 0, 1)), ptr(scalar(64, it)), ptr(a2), ptr(ja2), ptr(ia2), ptr(vals),
                  ptr(rows), ptr(ptrs), ptr(info))
                S = A.copy()
                S.sort_indices()
                same(name + ' back, pointers', ia2, ia)
                same(name + ' back, columns', ja2 - b1, S.indices)
                same(name + ' back, values', a2, S.data)


def dia(rng):
    for letter, t in TYPES.items():
        n = 50
        # A band with a few diagonals of different fill plus scattered entries.
        D = np.zeros((n, n), dtype=t)
        for off, fill in ((0, 1.0), (-1, 0.9), (2, 0.7), (-5, 0.5), (11, 0.3)):
            for i in range(n):
                j = i + off
                if 0 <= j < n and rng.uniform() < fill:
                    D[i, j] = t(rng.uniform(-1, 1) + (1j * rng.uniform(-1, 1) if letter in 'cz' else 0))
        A = sp.csr_matrix(D)
        want = A.todia()
        counts = {int(o): int(np.count_nonzero(np.diagonal(D, o))) for o in want.offsets}
        order = sorted(counts, key=lambda o: (-counts[o], o))
        for bits_, (prefix, it) in BUILDS.items():
            f = fn(f'{prefix}vek_{letter}csrdia', 13)
            if f is None:
                continue
            for b in (0, 1):
                a, ja, ia = csr_arrays(A, it, b)
                stride = n + 3
                vals = np.full(stride * (2 * n - 1), 7, dtype=t)
                offs, count = np.zeros(2 * n - 1, it), scalar(-4, it)
                info = scalar(-9, it)
                f(ptr(job(it, 0, b, 0, 0, 0, 10)), ptr(scalar(n, it)), ptr(a), ptr(ja), ptr(ia), ptr(vals),
                  ptr(scalar(stride, it)), ptr(offs), ptr(count), None, None, None, ptr(info))
                name = f'{prefix}vek_{letter}csrdia base {b}'
                same(name + ' status untouched', info, [-9])
                k = int(count[0])
                same(name + ' offsets as a set', np.sort(offs[:k]), np.sort(want.offsets))
                same(name + ' offsets by count, then offset', offs[:k], order)
                R = np.zeros((n, n), dtype=t)
                for l in range(k):
                    for i in range(n):
                        j = i + int(offs[l])
                        if 0 <= j < n:
                            R[i, j] = vals[i + l * stride]
                same(name + ' dense form', R, want.toarray())
                both_builds_agree(('dia', letter, b), [vals[:k * stride], offs[:k]])


def bsr(rng):
    for letter, t in TYPES.items():
        for lb in (2, 3, 4):
            n = 12 * lb
            A = random_csr(rng, n, n, 0.06, t)
            want = A.tobsr(blocksize=(lb, lb))
            want.sort_indices()
            for bits_, (prefix, it) in BUILDS.items():
                f = fn(f'{prefix}vek_{letter}csrbsr', 11)
                if f is None:
                    continue
                for b, c in ((0, 0), (1, 1), (0, 1)):
                    a, ja, ia = csr_arrays(A, it, b)
                    nb = want.indices.size
                    bs = lb * lb + 1
                    vals, bcols, bptr = np.zeros(nb * bs, t), np.zeros(nb, it), np.zeros(n // lb + 1, it)
                    info = scalar(-9, it)
                    f(ptr(job(it, 0, b, c, 0, 0, 1)), ptr(scalar(n, it)), ptr(scalar(lb, it)), ptr(scalar(bs, it)),
                      ptr(a), ptr(ja), ptr(ia), ptr(vals), ptr(bcols), ptr(bptr), ptr(info))
                    name = f'{prefix}vek_{letter}csrbsr lb {lb} bases {b} {c}'
                    same(name + ' status', info, [0])
                    same(name + ' block row pointers', bptr - c, want.indptr)
                    for I in range(n // lb):
                        ours = {int(bcols[q]) - c: q for q in range(bptr[I] - c, bptr[I + 1] - c)}
                        theirs = {int(want.indices[q]): q for q in range(want.indptr[I], want.indptr[I + 1])}
                        if sorted(ours) != sorted(theirs):
                            failures.append(f'{name}: block row {I}: block columns {sorted(ours)} want {sorted(theirs)}')
                            continue
                        for j, q in ours.items():
                            blk = vals[q * bs:q * bs + lb * lb].reshape(lb, lb)
                            if c != 0:
                                blk = blk.T
                            same(f'{name} block ({I}, {j})', blk, want.data[theirs[j]])
                    both_builds_agree(('bsr', letter, lb, b, c), [vals, bcols, bptr])


def dense(rng):
    for letter, t in TYPES.items():
        for m, n in ((30, 30), (40, 17), (13, 35)):
            D = np.zeros((m, n), dtype=t)
            mask = rng.uniform(0, 1, (m, n)) < 0.2
            D[mask] = rng.uniform(-1, 1, mask.sum()).astype(t)
            D[0, 0] = -0.0
            for bits_, (prefix, it) in BUILDS.items():
                f = fn(f'{prefix}vek_{letter}dnscsr', 9)
                if f is None:
                    continue
                for layout, b, part in ((0, 0, 2), (1, 1, 2), (0, 1, 0), (1, 0, 1)):
                    lda = (n if layout == 0 else m) + 2
                    store = np.zeros((m if layout == 0 else n, lda), dtype=t)
                    if layout == 0:
                        store[:, :n] = D
                    else:
                        store[:, :m] = D.T
                    P = D if part == 2 else (np.tril(D) if part == 0 else np.triu(D))
                    want = sp.csr_matrix(P)
                    want.sort_indices()
                    a, ja, ia = np.zeros(m * n, t), np.zeros(m * n, it), np.zeros(m + 1, it)
                    info = scalar(-9, it)
                    f(ptr(job(it, 0, layout, b, part, m * n, 1)), ptr(scalar(m, it)), ptr(scalar(n, it)), ptr(store),
                      ptr(scalar(lda, it)), ptr(a), ptr(ja), ptr(ia), ptr(info))
                    name = f'{prefix}vek_{letter}dnscsr {m}x{n} layout {layout} base {b} part {part}'
                    same(name + ' status', info, [0])
                    same(name + ' pointers', ia - b, want.indptr)
                    k = want.nnz
                    same(name + ' columns', ja[:k] - b, want.indices)
                    same(name + ' values', a[:k], want.data)
                    both_builds_agree(('dns', letter, m, n, layout, b, part), [a[:k], ja[:k], ia])
                    # Back into a cleared array of the same layout: scipy's toarray.
                    back = np.full_like(store, 3)
                    f(ptr(job(it, 1, layout, b, part)), ptr(scalar(m, it)), ptr(scalar(n, it)), ptr(back),
                      ptr(scalar(lda, it)), ptr(a), ptr(ja), ptr(ia), ptr(info))
                    got = back[:, :n] if layout == 0 else back[:, :m].T
                    full = want.toarray()
                    part_mask = np.ones((m, n), bool) if part == 2 else (np.tril(np.ones((m, n), bool)) if part == 0 else np.triu(np.ones((m, n), bool)))
                    same(name + ' back, status', info, [0])
                    same(name + ' back, the part', got[part_mask], full[part_mask])
                    same(name + ' back, outside the part', got[~part_mask], np.full((~part_mask).sum(), 3, t))


def skyline(rng):
    for letter, t in TYPES.items():
        n = 40
        A = random_csr(rng, n, n, 0.1, t)
        for upper in (0, 1):
            tri = sp.triu(A) if upper else sp.tril(A)
            want = tri.toarray()
            for bits_, (prefix, it) in BUILDS.items():
                f = fn(f'{prefix}vek_{letter}csrsky', 8)
                if f is None:
                    continue
                for b, s in ((0, 0), (1, 1), (1, 0)):
                    a, ja, ia = csr_arrays(A, it, b)
                    cap = n * (n + 1) // 2
                    vals, ptrs, info = np.full(cap, 9, t), np.zeros(n + 1, it), scalar(-9, it)
                    f(ptr(job(it, 0, b, s, upper, cap, 0)), ptr(scalar(n, it)), ptr(a), ptr(ja), ptr(ia), ptr(vals),
                      ptr(ptrs), ptr(info))
                    name = f'{prefix}vek_{letter}csrsky {"upper" if upper else "lower"} bases {b} {s}'
                    same(name + ' status', info, [0])
                    R = np.zeros((n, n), dtype=t)
                    for k in range(n):
                        ln = int(ptrs[k + 1] - ptrs[k])
                        for q in range(ln):
                            other = k - ln + 1 + q
                            v = vals[ptrs[k] - s + q]
                            if upper:
                                R[other, k] = v
                            else:
                                R[k, other] = v
                    same(name + ' dense triangle', R, want)
                    both_builds_agree(('sky', letter, upper, b, s), [vals, ptrs])
                    # Back: the triangle's CSR, rows sorted, zeros of the profiles left out.
                    a2, ja2, ia2 = np.zeros(cap, t), np.zeros(cap, it), np.zeros(n + 1, it)
                    f(ptr(job(it, 1, b, s, upper)), ptr(scalar(n, it)), ptr(a2), ptr(ja2), ptr(ia2), ptr(vals), ptr(ptrs),
                      ptr(info))
                    S = sp.csr_matrix(want)
                    S.sort_indices()
                    same(name + ' back, pointers', ia2 - b, S.indptr)
                    same(name + ' back, columns', ja2[:S.nnz] - b, S.indices)
                    same(name + ' back, values', a2[:S.nnz], S.data)


rng = np.random.default_rng(20261231)
coo(rng)
csc(rng)
dia(rng)
bsr(rng)
dense(rng)
skyline(rng)
for f in failures[:40]:
    print(f)
print(f'{checks[0]} checks, {len(failures)} failures')
sys.exit(1 if failures else 0)
