// The small-matrix real GEMM kernel: C := alpha*op(A)*op(B) + beta*C, with the sum over the inner
// dimension written out for one fixed depth K, for matrices too small to be worth packing.
//
// The fixed-depth formula applies when beta = 1, k = K and alpha != 0. With
// p_l = op(A)(i, l)*op(B)(l, j), l = 1 .. K:
//   alpha = 1:          C(i, j) := (...((C(i, j) + p_1) + p_2) + ...) + p_K
//   alpha != 1, K >= 2: C(i, j) := C(i, j) + alpha*((...(p_1 + p_2) + ...) + p_K)
//   alpha != 1, K = 1:  C(i, j) := C(i, j) + op(A)(i, 1)*(alpha*op(B)(1, j))
// Every product and every sum is one rounded operation in the element type, never fused and never
// widened. A vector lane carries one element of C through exactly these operations, so the layout
// of the loops that visit C (register tiles of rows by columns, part-filled vectors for the last
// rows, the local table of a transposed A) decides the speed only, never a result.
//
// Every other call is the general product:
//   - alpha = 0 or an empty depth: C := beta*C, where beta = 1 leaves C alone and beta = 0 stores
//     +0.0 without reading C; A and B are not read;
//   - any other beta, or a depth other than K: s := (...(p_1 + p_2) + ...) + p_k over the given k,
//     then C(i, j) := alpha*s + beta*C(i, j), or alpha*s when beta = 0 (C is then not read).
// Scalar tests are ordered comparisons: a NaN alpha or beta is neither 0 nor 1.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/small/small_family.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::small_gemm {

// The caller's matrices need no alignment at all, not even that of their element type: every
// scalar access goes through load and store of common/unaligned.hpp (one plain move once
// compiled), every vector access through the unaligned or half-register forms.

template <class T>
using reg = sse::reg<T>;

using small::problem;
using small::trans;

// ---- the fixed-depth formula ----

// The fixed-depth loops work on tiles of C (small_family.hpp): RV vectors of rows (or, for a last
// few rows, one partly filled vector) by WC columns. The op(A) vector of a row group is loaded
// once per term and shared by the WC columns; the op(B) values of a column block are broadcast
// once into a small local table and shared by every row tile of the block. A lane carries one
// element of C through exactly its own operations in its own order, so the layout decides the
// speed only, never a result.
//
// Both alpha forms run the same chain: the running form starts it from C, the scaled form from
// -0.0, which gives back the first product bit for bit (-0.0 + p = p for every p, zeros of either
// sign included), so that its sum is (...(p_1 + p_2) + ...) + p_K as written; the scaled form then
// adds alpha times the sum to C. For K = 1 with alpha != 1 the table holds alpha*op(B)(1, j),
// formed once per column, and the running chain applies.
using small::max_block;

// The rows of a partly filled vector: Part = 0 is a whole vector, else the first Part lanes only,
// read and written without touching the memory of the other lanes. Those lanes repeat the rows
// that are there, so that they raise no floating-point exception flag the real rows do not.
template <int Part>
VEK_INLINE sse::f4 load_part(const float* p) {
  if constexpr (Part == 1)
    return sse::splat(vek::load(p));
  else
    return sse::movelh(sse::load_pair(p), sse::load_pair(p));
}
template <int Part>
VEK_INLINE sse::d2 load_part(const double* p) {
  return sse::splat(vek::load(p));
}
template <int Part>
VEK_INLINE void store_part(float* p, sse::f4 v) {
  if constexpr (Part == 1)
    vek::store(p, sse::low(v));
  else
    sse::store_pair(p, v);
}
template <int Part>
VEK_INLINE void store_part(double* p, sse::d2 v) {
  vek::store(p, sse::low(v));
}

// Lanes 0 .. L-1 from p[0], p[stride], p[2*stride], ...: one vector of rows of a transposed A.
VEK_INLINE sse::f4 gather(const float* p, i64 stride) {
  return sse::set_lanes(vek::load(p), vek::load(p + stride), vek::load(p + 2 * stride), vek::load(p + 3 * stride));
}
VEK_INLINE sse::d2 gather(const double* p, i64 stride) { return sse::set_lanes(vek::load(p), vek::load(p + stride)); }
// p[0], p[stride], ... for the first n < lanes lanes, zeros in the others.
VEK_INLINE sse::d2 partial_gather(const double* p, i64, i64) { return sse::set_low(vek::load(p)); }
VEK_INLINE sse::f4 partial_gather(const float* p, i64 stride, i64 n) {
  const float x0 = vek::load(p);
  const float x1 = n > 1 ? vek::load(p + stride) : 0.0f;
  const float x2 = n > 2 ? vek::load(p + 2 * stride) : 0.0f;
  return sse::set_lanes(x0, x1, x2, 0.0f);
}

// op(B)(l, j + c), broadcast, for the columns of one block.
template <class T, int K>
struct b_block {
  reg<T> v[K][max_block];
};

template <int K, trans OpB, int WC, class T>
VEK_INLINE void broadcast_b(const problem<T>& x, i64 j, bool scale, b_block<T, K>& bb) {
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int l = 0; l < K; ++l) {
      T v = small::op_b<OpB>(x, l, j + c);
      if (K == 1 && scale) v = x.alpha * v;
      bb.v[l][c] = sse::splat(v);
    }
  }
}

// What the tile loops read, as plain values: the stores to C go through memcpy, which may alias
// anything, so only a copy that no pointer reaches keeps its fields in registers across them.
// a is the first row of op(A) as columns (the caller's A as stored, or the local table of a
// transposed A), lda the distance of its terms.
template <class T>
struct tile_args {
  const T* a;
  i64 lda;
  T* c;
  i64 ldc;
  reg<T> alpha;
  bool running;  // C starts the chain (unit alpha, and K = 1); else the sum is scaled and added
};

template <bool AlignedA, int Part, class T>
VEK_INLINE reg<T> load_a(const T* p) {
  if constexpr (Part != 0)
    return load_part<Part>(p);
  else
    return sse::load<AlignedA>(p);
}
template <int Part, class T>
VEK_INLINE reg<T> load_c(const T* p) {
  if constexpr (Part != 0)
    return load_part<Part>(p);
  else
    return sse::loadu(p);
}
template <int Part, class T>
VEK_INLINE void store_c(T* p, reg<T> v) {
  if constexpr (Part != 0)
    store_part<Part>(p, v);
  else
    sse::storeu(p, v);
}

// One tile: rows i .. (RV vectors, or Part rows), columns j .. j + WC - 1 of the block.
template <int K, bool AlignedA, int RV, int WC, int Part, class T>
VEK_INLINE void tile(const tile_args<T>& t, i64 i, i64 j, const b_block<T, K>& bb) {
  using V = reg<T>;
  constexpr i64 L = sse::lanes<T>;
  T* cp = t.c + i + j * t.ldc;
  const T* ap = t.a + i;
  const bool running = t.running;
  V acc[RV][WC];
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r) acc[r][c] = running ? load_c<Part>(cp + r * L + c * t.ldc) : sse::splat(T(-0.0));
  }
#pragma GCC unroll 10
  for (int l = 0; l < K; ++l) {
    V av[RV];
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r) av[r] = load_a<AlignedA, Part>(ap + r * L + l * t.lda);
#pragma GCC unroll 10
    for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
      for (int r = 0; r < RV; ++r) acc[r][c] = sse::add(acc[r][c], sse::mul(av[r], bb.v[l][c]));
    }
  }
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r) {
      V v = acc[r][c];
      if (!running) v = sse::add(load_c<Part>(cp + r * L + c * t.ldc), sse::mul(t.alpha, v));
      store_c<Part>(cp + r * L + c * t.ldc, v);
    }
  }
}

// Every row of the block's columns j .. j + WC - 1, cut as small::row_tiles cuts them.
template <int K, bool AlignedA, int WC, class T>
__attribute__((noinline)) void block_rows(const tile_args<T>& t, i64 m, i64 j, const b_block<T, K>& bb) {
  small::row_tiles<sse::lanes<T>>(m, [&](auto rv, auto part, i64 i) VEK_INLINE_LAMBDA {
    tile<K, AlignedA, rv, WC, part>(t, i, j, bb);
  });
}

// All columns for the rows of t, in the blocks of small::column_blocks; the op(B) values of
// each block are broadcast once. With ldc = 0 every column is the same storage: the columns then
// go one at a time, each finished before the next reads it.
template <int K, trans OpB, bool AlignedA, class T>
VEK_INLINE void column_blocks(const problem<T>& x, const tile_args<T>& t, i64 m, bool scale_b) {
  b_block<T, K> bb;
  small::column_blocks(x.n, x.ldc != 0, [&](auto wc, i64 j) VEK_INLINE_LAMBDA {
    broadcast_b<K, OpB, wc>(x, j, scale_b, bb);
    block_rows<K, AlignedA, wc>(t, m, j, bb);
  });
}

// A transposed A is read by rows; panels of up to panel_rows rows of op(A) are first copied into
// a local table, term by term, so that the tiles load whole aligned vectors of rows from it.
inline constexpr i64 panel_rows = 16;

// Rows 0 .. rows-1 of a transposed A (row r at a + r*lda, its terms contiguous) into the table,
// term l at panel + l*panel_rows. The table is written in whole aligned vectors, the lanes past
// the last row zero, so that the tiles' loads of it come straight from those stores.
template <int K, class T>
VEK_INLINE void pack_rows(const T* a, i64 lda, i64 rows, T* panel) {
  constexpr i64 L = sse::lanes<T>;
  const i64 whole = rows / L * L;
  for (i64 r = 0; r < whole; r += L) {
#pragma GCC unroll 10
    for (int l = 0; l < K; ++l) sse::store(panel + r + l * panel_rows, gather(a + l + r * lda, lda));
  }
  const i64 left = rows - whole;
  if (left == 0) return;
  const T* ar = a + whole * lda;
#pragma GCC unroll 10
  for (int l = 0; l < K; ++l) sse::store(panel + whole + l * panel_rows, partial_gather(ar + l, lda, left));
}

template <int K, trans OpA, trans OpB, class T>
void fixed_depth_product(const problem<T>& x) {
  const bool alpha_one = x.alpha == T(1);
  const bool running = alpha_one || K == 1;
  const bool scale_b = K == 1 && !alpha_one;
  const reg<T> alphav = sse::splat(x.alpha);
  if constexpr (OpA == trans::n) {
    const tile_args<T> t{x.a, x.lda, x.c, x.ldc, alphav, running};
    column_blocks<K, OpB, false>(x, t, x.m, scale_b);
  } else {
    alignas(16) T panel[K * panel_rows];
    for (i64 i0 = 0; i0 < x.m; i0 += panel_rows) {
      const i64 rows = x.m - i0 < panel_rows ? x.m - i0 : panel_rows;
      pack_rows<K>(x.a + i0 * x.lda, x.lda, rows, panel);
      const tile_args<T> t{panel, panel_rows, x.c + i0, x.ldc, alphav, running};
      column_blocks<K, OpB, true>(x, t, rows, scale_b);
    }
  }
}

// ---- scaling by beta ----

// C := C*beta for the m by n block; beta = 0 stores +0.0 without reading C; beta = 1 returns.
template <class T>
void scale_by_beta(const problem<T> x, T beta) {
  constexpr i64 lanes = sse::lanes<T>;
  if (beta == T(1)) return;
  const reg<T> bv = sse::splat(beta);
  for (i64 j = 0; j < x.n; ++j) {
    T* cj = x.c + j * x.ldc;
    i64 i = 0;
    if (beta == T(0)) {
      // Stores that need no alignment.
      for (; i + lanes <= x.m; i += lanes) sse::storeu(cj + i, sse::zero<T>());
      for (; i < x.m; ++i) store(cj + i, T(0));
      continue;
    }
    const std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(cj);
    if (addr % sizeof(T) == 0) {
      // Single elements up to a 16-byte boundary, then aligned vectors.
      i64 peel = addr % 16 == 0 ? 0 : static_cast<i64>((16 - addr % 16) / sizeof(T));
      if (peel > x.m) peel = x.m;
      for (; i < peel; ++i) store(cj + i, load(cj + i) * beta);
      for (; i + lanes <= x.m; i += lanes) sse::store(cj + i, sse::mul(sse::load(cj + i), bv));
    }
    for (; i < x.m; ++i) store(cj + i, load(cj + i) * beta);
  }
}

// ---- the kernel ----

// One out-of-line body per type and depth, entered by the exported kernel and the dispatcher alike.
template <class T, int K>
__attribute__((noinline)) void kernel(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k,
                                      const T* alpha, const T* a, const i64* lda, const T* b, const i64* ldb,
                                      const T* beta, T* c, const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  // The option letters are read before anything else, even when there is nothing to do: N means
  // as stored, any other letter transposed. The test is a byte test in place: two calls into the
  // core's letter comparison would cost as much as a whole 2 x 2 x 2 product.
  const trans oa = opt::decode_trans<opt::trans_rule::n_else_t>(transa);
  const trans ob = opt::decode_trans<opt::trans_rule::n_else_t>(transb);
  if (*m <= 0 || *n <= 0) return;
  const problem<T> x{*m, *n, *alpha, a, *lda, b, *ldb, c, *ldc};
  const i64 depth = *k;
  const T bt = *beta;
  // A negative depth, which the core never passes, counts as empty.
  if (x.alpha == T(0) || depth <= 0) {
    scale_by_beta(x, bt);
  } else if (bt == T(1) && depth == K) {
    small::by_case<false>(oa, ob, [&]<trans OA, trans OB>() { fixed_depth_product<K, OA, OB>(x); });
  } else {
    small::by_case<false>(oa, ob, [&]<trans OA, trans OB>() { small::general_product<OA, OB>(x, depth, bt); });
  }
}

}  // namespace vek::small_gemm
