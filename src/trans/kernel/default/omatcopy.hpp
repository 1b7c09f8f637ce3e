// Out-of-place scaled copy and transposition, B := alpha·op(A), one template per layer: the size
// gate of the entries, the serial dispatcher, the line-by-line non-transposing kernel and the
// transposing kernel by recursive halving down to blocks of at most 4 × 4 (with unit strides the
// halving stops at blocks that fit the first-level cache, walked in cache-line tiles; the elements
// and their values are the same, see "the cache-line walk" below).
//
// The kernels see the row-major case only: A is m lines of n elements, element j of line i at
// A + i·lda + j·stridea. The non-transposing kernels write it to B + i·ldb + j·strideb, the
// transposing ones to B + j·ldb + i·strideb. Column-major storage is the same call with the
// dimensions exchanged.
#pragma once

#include <algorithm>

#include "trans/kernel/default/trans_common.hpp"

namespace vek::trans {

// ---- the threading layer's entries, by type ----
inline void omatcopy2_par(char o, char t, u64 r, u64 c, float al, const float* a, u64 lda, u64 sa, float* b, u64 ldb, u64 sb) {
  vek_trans_vek_somatcopy2_par(o, t, r, c, al, a, lda, sa, b, ldb, sb);
}
inline void omatcopy2_par(char o, char t, u64 r, u64 c, double al, const double* a, u64 lda, u64 sa, double* b, u64 ldb, u64 sb) {
  vek_trans_vek_domatcopy2_par(o, t, r, c, al, a, lda, sa, b, ldb, sb);
}
inline void omatcopy2_par(char o, char t, u64 r, u64 c, vek_complex8 al, const vek_complex8* a, u64 lda, u64 sa, vek_complex8* b, u64 ldb, u64 sb) {
  vek_trans_vek_comatcopy2_par(o, t, r, c, al, a, lda, sa, b, ldb, sb);
}
inline void omatcopy2_par(char o, char t, u64 r, u64 c, vek_complex16 al, const vek_complex16* a, u64 lda, u64 sa, vek_complex16* b, u64 ldb, u64 sb) {
  vek_trans_vek_zomatcopy2_par(o, t, r, c, al, a, lda, sa, b, ldb, sb);
}

// ---- non-transposing kernels: B(i, j) = alpha·op(A(i, j)), always multiplied ----
template <class T, bool Conj>
void omatcopy_n(u64 m, u64 n, T alpha, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  constexpr int k = per_reg<T>;
  const elementwise<T, apply::scale, Conj> f(alpha);
  for (u64 i = 0; i < m; ++i) {
    const T* ai = a + i * lda;
    T* bi = b + i * ldb;
    if (sa == 1 && sb == 1) {
      u64 j = 0;
      for (; j + 4 * k <= n; j += 4 * k) {
        const vreg<T> v0 = vload(ai + j), v1 = vload(ai + j + k);
        const vreg<T> v2 = vload(ai + j + 2 * k), v3 = vload(ai + j + 3 * k);
        vstore(bi + j, f(v0));
        vstore(bi + j + k, f(v1));
        vstore(bi + j + 2 * k, f(v2));
        vstore(bi + j + 3 * k, f(v3));
      }
      for (; j < n; ++j) bi[j] = f(ai[j]);
    } else {
      for (u64 j = 0; j < n; ++j) bi[j * sb] = f(ai[j * sa]);
    }
  }
}

// ---- transposing kernels ----
// A leaf of M × N elements (M, N ≤ 4) with unit strides: A(i, j) goes to B + j·ldb + i. Whole
// k × k squares go through registers (transposed there), the rest element by element; every
// trip count is a constant.
template <int M, int N, class T, class F>
VEK_INLINE void leaf_fixed(const F& f, const T* a, u64 lda, T* b, u64 ldb) {
  constexpr int k = per_reg<T>, mv = M / k * k, nv = N / k * k;
  for (int i = 0; i < mv; i += k)
    for (int j = 0; j < nv; j += k) {
      vreg<T> r[k];
      for (int l = 0; l < k; ++l) r[l] = vload(a + (i + l) * lda + j);
      vtranspose<T>(r);
      for (int l = 0; l < k; ++l) vstore(b + (j + l) * ldb + i, f(r[l]));
    }
  if constexpr (k == 2) {
    // An odd last element of a pair of lines goes to B as one pair; the pairs of an odd last
    // line go to B one half each.
    if constexpr (N % 2 != 0)
      for (int i = 0; i < mv; i += 2)
        vstore(b + (N - 1) * ldb + i, f(load_pair(a + i * lda + N - 1, a + (i + 1) * lda + N - 1)));
    if constexpr (M % 2 != 0)
      for (int j = 0; j < nv; j += 2) {
        const vreg<T> v = f(vload(a + (M - 1) * lda + j));
        store_half<false>(b + j * ldb + M - 1, v);
        store_half<true>(b + (j + 1) * ldb + M - 1, v);
      }
    if constexpr (M % 2 != 0 && N % 2 != 0) b[(N - 1) * ldb + M - 1] = f(a[(M - 1) * lda + N - 1]);
  } else {
    for (int i = 0; i < M; ++i)
      for (int j = (i < mv ? nv : 0); j < N; ++j) b[j * ldb + i] = f(a[i * lda + j]);
  }
}

// The halving of an M × N block (M, N ≤ 8) with unit strides, resolved at compile time: the same
// splits in the same order as the run-time recursion, down to the leaves.
template <int M, int N, class T, class F>
VEK_INLINE void block_fixed(const F& f, const T* a, u64 lda, T* b, u64 ldb) {
  if constexpr (M > 4 || N > 4) {
    if constexpr (N >= M) {
      constexpr int h = N / 2;
      block_fixed<M, h>(f, a, lda, b, ldb);
      block_fixed<M, N - h>(f, a + h, lda, b + h * ldb, ldb);
    } else {
      constexpr int h = M / 2;
      block_fixed<h, N>(f, a, lda, b, ldb);
      block_fixed<M - h, N>(f, a + h * lda, lda, b + h, ldb);
    }
  } else {
    leaf_fixed<M, N>(f, a, lda, b, ldb);
  }
}

// The halving step of the block routines: while the block is larger than Limit on a side, split
// the longer side (the elements of each line when n >= m, else the lines) in two, hand the first
// part to `first` and go on with the second; m, n, a and b are left describing what remains.
template <u64 Limit, class T, class Part>
VEK_INLINE void halve_while_above(u64& m, u64& n, const T*& a, u64 lda, u64 sa, T*& b, u64 ldb, u64 sb,
                                  const Part& first) {
  while (m > Limit || n > Limit) {
    if (n >= m) {
      const u64 h = n / 2;
      first(m, h, a, b);
      a += h * sa;
      b += h * ldb;
      n -= h;
    } else {
      const u64 h = m / 2;
      first(h, n, a, b);
      a += h * lda;
      b += h * sb;
      m -= h;
    }
  }
}

// A block of at most 8 × 8: with unit strides the compile-time halving of its shape (the lines
// of A and of B run on in the neighbouring blocks, and are asked for ahead: a hint only, nothing
// is read from it); otherwise the same halving at run time, element by element.
template <class T, class F>
void transpose_block8(u64 m, u64 n, const F& f, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  if (sa == 1 && sb == 1) {
    for (u64 i = 0; i < m; ++i) sse::prefetch_t0(a + i * lda + 16);
    for (u64 j = 0; j < n; ++j) sse::prefetch_t0(b + j * ldb + 16);
    switch (m * 16 + n) {
#define VEK_B(M, N) \
  case M * 16 + N: block_fixed<M, N>(f, a, lda, b, ldb); return;
#define VEK_ROW(M) VEK_B(M, 1) VEK_B(M, 2) VEK_B(M, 3) VEK_B(M, 4) VEK_B(M, 5) VEK_B(M, 6) VEK_B(M, 7) VEK_B(M, 8)
      VEK_ROW(1) VEK_ROW(2) VEK_ROW(3) VEK_ROW(4) VEK_ROW(5) VEK_ROW(6) VEK_ROW(7) VEK_ROW(8)
#undef VEK_ROW
#undef VEK_B
      default: return;  // an empty block
    }
  }
  halve_while_above<4>(m, n, a, lda, sa, b, ldb, sb,
                       [&](u64 pm, u64 pn, const T* pa, T* pb) { transpose_block8(pm, pn, f, pa, lda, sa, pb, ldb, sb); });
  for (u64 i = 0; i < m; ++i)
    for (u64 j = 0; j < n; ++j) b[j * ldb + i * sb] = f(a[i * lda + j * sa]);
}

// The recursive block routine: while the block is larger than 4 × 4, split the longer side (the
// elements of each line when n ≥ m, else the lines) in two, finish the first part, go on with the
// second. Once a block is at most 8 × 8 the rest of its halving is taken in one piece.
template <class T, class F>
void transpose_rec(u64 m, u64 n, const F& f, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  halve_while_above<8>(m, n, a, lda, sa, b, ldb, sb,
                       [&](u64 pm, u64 pn, const T* pa, T* pb) { transpose_rec(pm, pn, f, pa, lda, sa, pb, ldb, sb); });
  transpose_block8(m, n, f, a, lda, sa, b, ldb, sb);
}

// ---- the cache-line walk of unit-stride transpositions ----
// With unit element strides the halving above stops at blocks that fit the first-level cache (at
// most 16 KiB: 64 × 64 floats, 40 × 40 doubles or single-complex, 32 × 32 double-complex) and
// each block is walked in tiles of one cache line by one cache line: a tile reads E whole lines of
// A (E elements in 64 bytes) and writes E whole lines of B, and the tiles of a block go tile row by
// tile row, so each line of A in the block is read front to back and each line of B written front
// to back. The splits of the halving fall on cache-line boundaries (the half rounded up to the next
// boundary: of A's first line when the elements of each line are split, of B's first line when the
// lines are), so that no line of B is shared by two blocks except at the matrix's own edges. Large
// destinations whose lines all start on the same boundary are written with streaming stores, whole
// lines at a time; the elements, the values and the memory touched are those of the halving above,
// only the order in which the elements move and the store instruction differ.

// The cache choices of the walk, in one place.
struct transpose_rules {
  u64 line_bytes;         // the cache line: the side of a tile, in bytes
  u64 block_bytes;        // a block is a square of whole tiles of at most this many bytes
  u64 lines_in_flight;    // A's lines asked for ahead of the tile being read, over the tile's lines
  u64 stream_from_bytes;  // destinations of at least this many bytes bypass the caches
};
inline constexpr transpose_rules transpose_cache{
    .line_bytes = 64, .block_bytes = 16384, .lines_in_flight = 32, .stream_from_bytes = u64(4) << 20};

// Elements of T in one cache line (the side of a tile), the side of a block, and how far ahead
// along each line of A the walk asks for data (the tile's E lines times this many bytes ahead keep
// lines_in_flight lines on their way).
template <class T>
inline constexpr u64 line_elems = transpose_cache.line_bytes / sizeof(T);
template <class T>
constexpr u64 largest_block_side() {
  u64 side = line_elems<T>;
  while ((side + line_elems<T>) * (side + line_elems<T>) * sizeof(T) <= transpose_cache.block_bytes)
    side += line_elems<T>;
  return side;
}
template <class T>
inline constexpr u64 block_side = largest_block_side<T>();
template <class T>
inline constexpr u64 prefetch_ahead_bytes = transpose_cache.lines_in_flight * transpose_cache.line_bytes / line_elems<T>;

// Elements from p to the next cache-line boundary (0 when p lies on one, or when p lies off its
// element grid, where no element starts on a boundary).
template <class T>
inline u64 to_line(const T* p) {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  if (addr % sizeof(T) != 0) return 0;
  return (transpose_cache.line_bytes - addr % transpose_cache.line_bytes) % transpose_cache.line_bytes / sizeof(T);
}

// How a tile stores its lines of B: ordinary stores, or streaming ones (whole aligned lines only).
enum class store_kind { cached, streaming };

// One tile: E lines of E elements from A (i0..i0+E-1) to E lines of B. Each group of k lines of B
// is filled front to back from k × k squares transposed in registers. The walk along a group stays
// a loop: unrolled whole, the tile's streaming stores leave in one burst that waits on the
// write-combining buffers (a quarter slower for double-complex beyond the caches).
template <store_kind S, class T, class F>
VEK_INLINE void line_tile(const F& f, const T* a, u64 lda, T* b, u64 ldb) {
  constexpr int k = per_reg<T>, e = static_cast<int>(line_elems<T>);
  for (int j = 0; j < e; j += k)
#pragma GCC unroll 1
    for (int i = 0; i < e; i += k) {
      vreg<T> r[k];
      for (int l = 0; l < k; ++l) r[l] = vload(a + (i + l) * lda + j);
      vtranspose<T>(r);
      for (int l = 0; l < k; ++l) {
        if constexpr (S == store_kind::streaming)
          sse::stream_as(b + (j + l) * ldb + i, f(r[l]));
        else
          vstore(b + (j + l) * ldb + i, f(r[l]));
      }
    }
}

// A block of at most block_side lines of as many elements: the tiles whose lines of A and of B
// lie whole in the block, tile row by tile row; the strips before the first boundary and after
// the last one through the halving above.
template <store_kind S, class T, class F>
void tile_walk(u64 m, u64 n, const F& f, const T* a, u64 lda, T* b, u64 ldb) {
  constexpr u64 e = line_elems<T>;
  const u64 i0 = std::min(m, to_line(b)), j0 = std::min(n, to_line(a));
  if (i0 > 0) transpose_rec(i0, n, f, a, lda, u64(1), b, ldb, u64(1));
  u64 i = i0;
  for (; i + e <= m; i += e) {
    const T* ai = a + i * lda;
    T* bi = b + i;
    if (j0 > 0) transpose_rec(e, j0, f, ai, lda, u64(1), bi, ldb, u64(1));
    u64 j = j0;
    for (; j + e <= n; j += e) {
      for (u64 l = 0; l < e; ++l)
        sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(ai + l * lda + j) + prefetch_ahead_bytes<T>);
      line_tile<S>(f, ai + j, lda, bi + j * ldb, ldb);
    }
    if (j < n) transpose_rec(e, n - j, f, ai + j, lda, u64(1), bi + j * ldb, ldb, u64(1));
  }
  if (i < m) transpose_rec(m - i, n, f, a + i * lda, lda, u64(1), b + i, ldb, u64(1));
}

// The halving of a unit-stride block down to block_side, the splits on cache-line boundaries.
template <store_kind S, class T, class F>
void transpose_lines(u64 m, u64 n, const F& f, const T* a, u64 lda, T* b, u64 ldb) {
  constexpr u64 side = block_side<T>;
  while (m > side || n > side) {
    if (n >= m) {
      const u64 h = n / 2 + to_line(a + n / 2);
      transpose_lines<S>(m, h, f, a, lda, b, ldb);
      a += h;
      b += h * ldb;
      n -= h;
    } else {
      const u64 h = m / 2 + to_line(b + m / 2);
      transpose_lines<S>(h, n, f, a, lda, b, ldb);
      a += h * lda;
      b += h;
      m -= h;
    }
  }
  tile_walk<S>(m, n, f, a, lda, b, ldb);
}

// The transposition by one of the two walks: the cache-line walk for unit strides (streaming when
// the destination is large and every line of B starts on the same boundary), the element-stride
// halving otherwise.
template <class T, class F>
void transpose(u64 m, u64 n, const F& f, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  if (sa != 1 || sb != 1) {
    transpose_rec(m, n, f, a, lda, sa, b, ldb, sb);
    return;
  }
  const bool whole_lines = ldb * sizeof(T) % transpose_cache.line_bytes == 0 &&
                           reinterpret_cast<std::uintptr_t>(b) % sizeof(T) == 0;
  if (whole_lines && m * n * sizeof(T) >= transpose_cache.stream_from_bytes) {
    transpose_lines<store_kind::streaming>(m, n, f, a, lda, b, ldb);
    sse::store_fence();
  } else {
    transpose_lines<store_kind::cached>(m, n, f, a, lda, b, ldb);
  }
}

// B(j, i) = alpha·op(A(i, j)). With alpha one the elements move unchanged (conjugate
// transposition only flips the sign of each imaginary part); otherwise each is multiplied.
template <class T, bool Conj>
void omatcopy_t(u64 m, u64 n, T alpha, const T* a, u64 lda, u64 sa, T* b, u64 ldb, u64 sb) {
  if (is_one(alpha)) {
    const elementwise<T, Conj ? apply::conj : apply::move, false> f(alpha);
    transpose(m, n, f, a, lda, sa, b, ldb, sb);
  } else {
    const elementwise<T, apply::scale, Conj> f(alpha);
    transpose(m, n, f, a, lda, sa, b, ldb, sb);
  }
}

// ---- serial dispatcher ----
template <class T>
void omatcopy2_seq(char ordering, char trans, u64 rows, u64 cols, T alpha, const T* a, u64 lda, u64 sa, T* b,
                   u64 ldb, u64 sb) {
  op o;
  if (!parse_op<T>(trans, o)) return;
  u64 m, n;
  if (!row_major_view(ordering, rows, cols, m, n)) return;
  switch (o) {
    case op::n: omatcopy_n<T, false>(m, n, alpha, a, lda, sa, b, ldb, sb); break;
    case op::r: omatcopy_n<T, true>(m, n, alpha, a, lda, sa, b, ldb, sb); break;
    case op::t: omatcopy_t<T, false>(m, n, alpha, a, lda, sa, b, ldb, sb); break;
    case op::c: omatcopy_t<T, true>(m, n, alpha, a, lda, sa, b, ldb, sb); break;
  }
}

// ---- size gate of both entry forms ----
template <class T>
void omatcopy2(char ordering, char trans, u64 rows, u64 cols, T alpha, const T* a, u64 lda, u64 sa, T* b, u64 ldb,
               u64 sb) {
  if (rows == 0 || cols == 0) return;
  if (rows > 16 && cols > 16 && rows * sizeof(T) * cols > 32768) {
    omatcopy2_par(ordering, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
    return;
  }
  omatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, sa, b, ldb, sb);
}

}  // namespace vek::trans
