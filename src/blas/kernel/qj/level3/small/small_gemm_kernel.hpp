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

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::small_gemm {

// The tile helpers are always inlined and their loops over the depth, the rows and the columns of
// a tile fully unrolled, so that the tile of C lives in registers, not in a stack array.
#define SMALL_GEMM_INLINE inline __attribute__((always_inline))
#define SMALL_GEMM_UNROLL _Pragma("GCC unroll 10")

// The caller's matrices need no alignment at all, not even that of their element type: every
// scalar access goes through load and store of common/unaligned.hpp (one plain move once
// compiled).

// ---- 16-byte vectors ----

template <class T>
struct simd;

template <>
struct simd<float> {
  using V = __m128;
  static constexpr i64 lanes = 4;
  static V add(V x, V y) { return _mm_add_ps(x, y); }
  static V mul(V x, V y) { return _mm_mul_ps(x, y); }
  static V splat(float v) { return _mm_set1_ps(v); }
  static V zero() { return _mm_setzero_ps(); }
  static V load(const float* p) { return _mm_load_ps(p); }
  static V loadu(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V v) { _mm_store_ps(p, v); }
  static void storeu(float* p, V v) { _mm_storeu_ps(p, v); }
  // Lanes 0 .. 3 from p[0], p[stride], p[2*stride], p[3*stride]. The element forms are named
  // with vek:: here, since the members load and store would hide them.
  static V gather(const float* p, i64 stride) {
    return _mm_set_ps(vek::load(p + 3 * stride), vek::load(p + 2 * stride), vek::load(p + stride), vek::load(p));
  }
  // Writes lane r to p[r*stride], lane 0 first.
  static void scatter(float* p, i64 stride, V v) {
    alignas(16) float t[4];
    _mm_store_ps(t, v);
    for (int r = 0; r < 4; ++r) vek::store(p + r * stride, t[r]);
  }
};

template <>
struct simd<double> {
  using V = __m128d;
  static constexpr i64 lanes = 2;
  static V add(V x, V y) { return _mm_add_pd(x, y); }
  static V mul(V x, V y) { return _mm_mul_pd(x, y); }
  static V splat(double v) { return _mm_set1_pd(v); }
  static V zero() { return _mm_setzero_pd(); }
  static V load(const double* p) { return _mm_load_pd(p); }
  static V loadu(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, V v) { _mm_store_pd(p, v); }
  static void storeu(double* p, V v) { _mm_storeu_pd(p, v); }
  static V gather(const double* p, i64 stride) { return _mm_set_pd(vek::load(p + stride), vek::load(p)); }
  static void scatter(double* p, i64 stride, V v) {
    alignas(16) double t[2];
    _mm_store_pd(t, v);
    vek::store(p, t[0]);
    vek::store(p + stride, t[1]);
  }
};

// ---- the problem ----

// The loops take the problem by value: the stores to C go through memcpy, which may alias any
// object, so only a copy that no pointer reaches keeps its fields in registers across them.
template <class T>
struct problem {
  i64 m, n;
  T alpha;
  const T* a;
  i64 lda;
  const T* b;
  i64 ldb;
  T* c;
  i64 ldc;
};

// op(A)(i, l) and op(B)(l, j), indices from 0.
template <bool TransA, class T>
inline T op_a(const problem<T>& x, i64 i, i64 l) {
  return TransA ? load(x.a + l + i * x.lda) : load(x.a + i + l * x.lda);
}
template <bool TransB, class T>
inline T op_b(const problem<T>& x, i64 l, i64 j) {
  return TransB ? load(x.b + j + l * x.ldb) : load(x.b + l + j * x.ldb);
}

// ---- the fixed-depth formula ----

// The fixed-depth loops work on tiles of C: RV vectors of rows (or, for a last few rows, one
// partly filled vector) by WC columns, all of whose elements stay in registers while the K terms
// are added. The op(A) vector of a row group is loaded once per term and shared by the WC
// columns; the op(B) values of a column block are broadcast once into a small local table and
// shared by every row tile of the block. A lane carries one element of C through exactly its own
// operations in its own order, so the layout decides the speed only, never a result.
//
// Both alpha forms run the same chain: the running form starts it from C, the scaled form from
// -0.0, which gives back the first product bit for bit (-0.0 + p = p for every p, zeros of either
// sign included), so that its sum is (...(p_1 + p_2) + ...) + p_K as written; the scaled form then
// adds alpha times the sum to C. For K = 1 with alpha != 1 the table holds alpha*op(B)(1, j),
// formed once per column, and the running chain applies.
inline constexpr int max_block = 4;

// The rows of a partly filled vector: Part = 0 is a whole vector, else the first Part lanes only,
// read and written without touching the memory of the other lanes. Those lanes repeat the rows
// that are there, so that they raise no floating-point exception flag the real rows do not.
template <class T>
struct part;
template <>
struct part<float> {
  template <int Part>
  static __m128 load(const float* p) {
    if constexpr (Part == 1) return _mm_set1_ps(vek::load(p));
    else return _mm_movelh_ps(load8(p), load8(p));
  }
  template <int Part>
  static void store(float* p, __m128 v) {
    if constexpr (Part == 1) vek::store(p, _mm_cvtss_f32(v));
    else store8(p, v);
  }
};
template <>
struct part<double> {
  template <int Part>
  static __m128d load(const double* p) { return _mm_set1_pd(vek::load(p)); }
  template <int Part>
  static void store(double* p, __m128d v) { vek::store(p, _mm_cvtsd_f64(v)); }
};

// p[0], p[stride], ... for the first n < lanes lanes, zeros in the others.
SMALL_GEMM_INLINE __m128d partial_gather(const double* p, i64, i64) { return _mm_set_sd(vek::load(p)); }
SMALL_GEMM_INLINE __m128 partial_gather(const float* p, i64 stride, i64 n) {
  const float x0 = vek::load(p);
  const float x1 = n > 1 ? vek::load(p + stride) : 0.0f;
  const float x2 = n > 2 ? vek::load(p + 2 * stride) : 0.0f;
  return _mm_set_ps(0.0f, x2, x1, x0);
}

// op(B)(l, j + c), broadcast, for the columns of one block.
template <class T, int K>
struct b_block {
  typename simd<T>::V v[K][max_block];
};

template <int K, bool TransB, int WC, class T>
SMALL_GEMM_INLINE void broadcast_b(const problem<T>& x, i64 j, bool scale, b_block<T, K>& bb) {
  using W = simd<T>;
  SMALL_GEMM_UNROLL
  for (int c = 0; c < WC; ++c) {
    SMALL_GEMM_UNROLL
    for (int l = 0; l < K; ++l) {
      T v = op_b<TransB>(x, l, j + c);
      if (K == 1 && scale) v = x.alpha * v;
      bb.v[l][c] = W::splat(v);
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
  typename simd<T>::V alpha;
  bool running;  // C starts the chain (unit alpha, and K = 1); else the sum is scaled and added
};

template <class W, bool AlignedA, int Part, class T>
SMALL_GEMM_INLINE typename W::V load_a(const T* p) {
  if constexpr (Part != 0) return part<T>::template load<Part>(p);
  else if constexpr (AlignedA) return W::load(p);
  else return W::loadu(p);
}
template <class W, int Part, class T>
SMALL_GEMM_INLINE typename W::V load_c(const T* p) {
  if constexpr (Part != 0) return part<T>::template load<Part>(p);
  else return W::loadu(p);
}
template <class W, int Part, class T>
SMALL_GEMM_INLINE void store_c(T* p, typename W::V v) {
  if constexpr (Part != 0) part<T>::template store<Part>(p, v);
  else W::storeu(p, v);
}

// One tile: rows i .. (RV vectors, or Part rows), columns j .. j + WC - 1 of the block.
template <int K, bool AlignedA, int RV, int WC, int Part, class T>
SMALL_GEMM_INLINE void tile(const tile_args<T>& t, i64 i, i64 j, const b_block<T, K>& bb) {
  using W = simd<T>;
  using V = typename W::V;
  constexpr i64 L = W::lanes;
  T* cp = t.c + i + j * t.ldc;
  const T* ap = t.a + i;
  const bool running = t.running;
  V acc[RV][WC];
  SMALL_GEMM_UNROLL
  for (int c = 0; c < WC; ++c) {
    SMALL_GEMM_UNROLL
    for (int r = 0; r < RV; ++r) acc[r][c] = running ? load_c<W, Part>(cp + r * L + c * t.ldc) : W::splat(T(-0.0));
  }
  SMALL_GEMM_UNROLL
  for (int l = 0; l < K; ++l) {
    V av[RV];
    SMALL_GEMM_UNROLL
    for (int r = 0; r < RV; ++r) av[r] = load_a<W, AlignedA, Part>(ap + r * L + l * t.lda);
    SMALL_GEMM_UNROLL
    for (int c = 0; c < WC; ++c) {
      SMALL_GEMM_UNROLL
      for (int r = 0; r < RV; ++r) acc[r][c] = W::add(acc[r][c], W::mul(av[r], bb.v[l][c]));
    }
  }
  SMALL_GEMM_UNROLL
  for (int c = 0; c < WC; ++c) {
    SMALL_GEMM_UNROLL
    for (int r = 0; r < RV; ++r) {
      V v = acc[r][c];
      if (!running) v = W::add(load_c<W, Part>(cp + r * L + c * t.ldc), W::mul(t.alpha, v));
      store_c<W, Part>(cp + r * L + c * t.ldc, v);
    }
  }
}

// Every row of the block's columns j .. j + WC - 1: tiles of two vectors, then one, then the rows
// left over in partly filled vectors (two and then one in single precision).
template <int K, bool AlignedA, int WC, class T>
__attribute__((noinline)) void block_rows(const tile_args<T>& t, i64 m, i64 j, const b_block<T, K>& bb) {
  constexpr i64 L = simd<T>::lanes;
  i64 i = 0;
  for (; i + 2 * L <= m; i += 2 * L) tile<K, AlignedA, 2, WC, 0>(t, i, j, bb);
  if (i + L <= m) {
    tile<K, AlignedA, 1, WC, 0>(t, i, j, bb);
    i += L;
  }
  if constexpr (L == 4) {
    if (i + 2 <= m) {
      tile<K, AlignedA, 1, WC, 2>(t, i, j, bb);
      i += 2;
    }
  }
  if (i < m) tile<K, AlignedA, 1, WC, 1>(t, i, j, bb);
}

// All columns for the rows of t: blocks of four columns, then one of the three, two or one left;
// the op(B) values of each block are broadcast once. With ldc = 0 every column is the same
// storage: the columns then go one at a time, each finished before the next reads it.
template <int K, bool TransB, bool AlignedA, class T>
SMALL_GEMM_INLINE void column_blocks(const problem<T>& x, const tile_args<T>& t, i64 m, bool scale_b) {
  b_block<T, K> bb;
  const i64 n = x.n;
  i64 j = 0;
  if (x.ldc != 0) {
    for (; j + 4 <= n; j += 4) {
      broadcast_b<K, TransB, 4>(x, j, scale_b, bb);
      block_rows<K, AlignedA, 4>(t, m, j, bb);
    }
    switch (n - j) {
      case 3:
        broadcast_b<K, TransB, 3>(x, j, scale_b, bb);
        block_rows<K, AlignedA, 3>(t, m, j, bb);
        return;
      case 2:
        broadcast_b<K, TransB, 2>(x, j, scale_b, bb);
        block_rows<K, AlignedA, 2>(t, m, j, bb);
        return;
      default: break;
    }
  }
  for (; j < n; ++j) {
    broadcast_b<K, TransB, 1>(x, j, scale_b, bb);
    block_rows<K, AlignedA, 1>(t, m, j, bb);
  }
}

// A transposed A is read by rows; panels of up to panel_rows rows of op(A) are first copied into
// a local table, term by term, so that the tiles load whole aligned vectors of rows from it.
inline constexpr i64 panel_rows = 16;

// Rows 0 .. rows-1 of a transposed A (row r at a + r*lda, its terms contiguous) into the table,
// term l at panel + l*panel_rows. The table is written in whole aligned vectors, the lanes past
// the last row zero, so that the tiles' loads of it come straight from those stores.
template <int K, class T>
SMALL_GEMM_INLINE void pack_rows(const T* a, i64 lda, i64 rows, T* panel) {
  using W = simd<T>;
  constexpr i64 L = W::lanes;
  const i64 whole = rows / L * L;
  for (i64 r = 0; r < whole; r += L) {
    SMALL_GEMM_UNROLL
    for (int l = 0; l < K; ++l) W::store(panel + r + l * panel_rows, W::gather(a + l + r * lda, lda));
  }
  const i64 left = rows - whole;
  if (left == 0) return;
  const T* ar = a + whole * lda;
  SMALL_GEMM_UNROLL
  for (int l = 0; l < K; ++l) W::store(panel + whole + l * panel_rows, partial_gather(ar + l, lda, left));
}

template <int K, bool TransA, bool TransB, class T>
void fixed_depth_product(const problem<T>& x) {
  using W = simd<T>;
  const bool alpha_one = x.alpha == T(1);
  const bool running = alpha_one || K == 1;
  const bool scale_b = K == 1 && !alpha_one;
  const typename W::V alphav = W::splat(x.alpha);
  if constexpr (!TransA) {
    const tile_args<T> t{x.a, x.lda, x.c, x.ldc, alphav, running};
    column_blocks<K, TransB, false>(x, t, x.m, scale_b);
  } else {
    alignas(16) T panel[K * panel_rows];
    for (i64 i0 = 0; i0 < x.m; i0 += panel_rows) {
      const i64 rows = x.m - i0 < panel_rows ? x.m - i0 : panel_rows;
      pack_rows<K>(x.a + i0 * x.lda, x.lda, rows, panel);
      const tile_args<T> t{panel, panel_rows, x.c + i0, x.ldc, alphav, running};
      column_blocks<K, TransB, true>(x, t, rows, scale_b);
    }
  }
}

// ---- general product and scaling by beta ----

// alpha*op(A)*op(B) + beta*C over any depth k >= 1, one element at a time.
template <bool TransA, bool TransB, class T>
void general_product(const problem<T> x, i64 k, T beta) {
  for (i64 j = 0; j < x.n; ++j) {
    T* cj = x.c + j * x.ldc;
    for (i64 i = 0; i < x.m; ++i) {
      T s = op_a<TransA>(x, i, 0) * op_b<TransB>(x, 0, j);
      for (i64 l = 1; l < k; ++l) s = s + op_a<TransA>(x, i, l) * op_b<TransB>(x, l, j);
      const T t = x.alpha * s;
      if (beta == T(0))
        store(cj + i, t);
      else
        store(cj + i, t + beta * load(cj + i));
    }
  }
}

// C := C*beta for the m by n block; beta = 0 stores +0.0 without reading C; beta = 1 returns.
template <class T>
void scale_by_beta(const problem<T> x, T beta) {
  using W = simd<T>;
  constexpr i64 lanes = W::lanes;
  if (beta == T(1)) return;
  const typename W::V bv = W::splat(beta);
  for (i64 j = 0; j < x.n; ++j) {
    T* cj = x.c + j * x.ldc;
    i64 i = 0;
    if (beta == T(0)) {
      // Stores that need no alignment.
      for (; i + lanes <= x.m; i += lanes) W::storeu(cj + i, W::zero());
      for (; i < x.m; ++i) store(cj + i, T(0));
      continue;
    }
    const std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(cj);
    if (addr % sizeof(T) == 0) {
      // Single elements up to a 16-byte boundary, then aligned vectors.
      i64 peel = addr % 16 == 0 ? 0 : static_cast<i64>((16 - addr % 16) / sizeof(T));
      if (peel > x.m) peel = x.m;
      for (; i < peel; ++i) store(cj + i, load(cj + i) * beta);
      for (; i + lanes <= x.m; i += lanes) W::store(cj + i, W::mul(W::load(cj + i), bv));
    }
    for (; i < x.m; ++i) store(cj + i, load(cj + i) * beta);
  }
}

// ---- the kernel ----

// Runs body<TransA, TransB>() for the form chosen by the two option answers.
template <class Body>
inline void by_form(bool trans_a, bool trans_b, Body&& body) {
  if (!trans_a) {
    if (!trans_b)
      body.template operator()<false, false>();
    else
      body.template operator()<false, true>();
  } else {
    if (!trans_b)
      body.template operator()<true, false>();
    else
      body.template operator()<true, true>();
  }
}

// Whether the option character at p is N or n: the answer of the core's letter comparison,
// formed here. Setting bit 5 maps exactly the two cases of a letter onto the lower-case one and
// no other byte onto it. Two calls into the core would cost as much as a whole 2 x 2 x 2 product.
inline bool is_n(const char* p) { return (*p | 0x20) == 'n'; }

// One out-of-line body per type and depth, entered by the exported kernel and the dispatcher alike.
template <class T, int K>
__attribute__((noinline)) void kernel(const char* transa, const char* transb, const i64* m, const i64* n,
                                      const i64* k, const T* alpha, const T* a, const i64* lda, const T* b,
                                      const i64* ldb, const T* beta, T* c, const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  // The option letters are read before anything else, even when there is nothing to do.
  const bool trans_a = !is_n(transa);
  const bool trans_b = !is_n(transb);
  if (*m <= 0 || *n <= 0) return;
  const problem<T> x{*m, *n, *alpha, a, *lda, b, *ldb, c, *ldc};
  const i64 depth = *k;
  const T bt = *beta;
  // A negative depth, which the core never passes, counts as empty.
  if (x.alpha == T(0) || depth <= 0) {
    scale_by_beta(x, bt);
  } else if (bt == T(1) && depth == K) {
    by_form(trans_a, trans_b, [&]<bool TA, bool TB>() { fixed_depth_product<K, TA, TB>(x); });
  } else {
    by_form(trans_a, trans_b, [&]<bool TA, bool TB>() { general_product<TA, TB>(x, depth, bt); });
  }
}

#undef SMALL_GEMM_INLINE
#undef SMALL_GEMM_UNROLL

}  // namespace vek::small_gemm
