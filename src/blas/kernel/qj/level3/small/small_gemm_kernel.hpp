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
// of the loops that visit C (alignment peel, vector steps, column pairs, column blocks) decides the
// speed only, never a result.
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

#include "common/serv.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::small_gemm {

// The per-element helpers are always inlined and their loops over the depth fully unrolled, so
// that the K values of op(B) and of op(A) live in registers, not in stack arrays.
#define SMALL_GEMM_INLINE inline __attribute__((always_inline))
#define SMALL_GEMM_UNROLL _Pragma("GCC unroll 10")

// The caller's matrices need no alignment at all, not even that of their element type: every
// scalar access goes through load and store of common/unaligned.hpp (one plain move once
// compiled).

// ---- one element at a time, or one element per lane of a 16-byte vector ----

template <class T>
struct scalar {
  using V = T;
  static V add(V x, V y) { return x + y; }
  static V mul(V x, V y) { return x * y; }
};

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

// ---- the loop layouts of each precision ----

// How the fixed-depth product walks C:
//   columns:       column by column, for A as stored (op(A) then runs down the columns of A); in
//                  each column single rows up to a 16-byte boundary of C, then steps of
//                  vectors_per_step aligned vectors of rows, single vectors, and the rows left over
//                  one at a time;
//   column_pairs:  columns two at a time, each row forming its element of the first column and then
//                  that of the second, so that every op(A) value read serves both; an odd last
//                  column alone; no vectors;
//   column_blocks: blocks of as many columns as a vector has lanes; each row of a block is one
//                  vector whose lanes are its columns, op(A)(i, l) broadcast to all of them and the
//                  block's op(B) values loaded once (contiguous when B is transposed, else one from
//                  each column); the columns left over one at a time.
// The walk, the steps and the peels decide only how fast C is formed: every element goes through
// its own formula wherever it lies.
enum class walk { columns, column_pairs, column_blocks };

template <class T>
struct layout;

// The column-block walk pays for gathering C from its columns when a depth of 8 or more keeps the
// vector of row values long enough in use, and, in double precision, always when A is transposed:
// a broadcast op(A) value is one load, where a pair of rows would need two.
template <>
struct layout<double> {
  static constexpr int vectors_per_step(int K) { return K <= 4 ? 4 : 1; }
  static constexpr walk walk_for(int K, bool trans_a, bool trans_b, bool alpha_one) {
    return trans_a || K >= 8 ? walk::column_blocks : walk::columns;
  }
};

// In single precision a transposed A goes by column pairs while the depth is too short to pay for
// gathering C into four-lane blocks.
template <>
struct layout<float> {
  static constexpr int vectors_per_step(int K) { return K <= 4 ? 2 : 1; }
  static constexpr walk walk_for(int K, bool trans_a, bool trans_b, bool alpha_one) {
    if (trans_a) return (alpha_one ? K >= 5 : K >= 4) ? walk::column_blocks : walk::column_pairs;
    return K >= 8 ? walk::column_blocks : walk::columns;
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

// R independent elements of C (or R vectors of them) through the fixed-depth formula, advanced
// together term by term so that their chains of dependent additions overlap; each still goes
// through exactly its own operations in its own order. a(r, l) and b(r, l) give op(A)(i, l) and
// op(B)(l, j) for the element (or lanes) r; for K = 1 and alpha != 1 b already holds
// alpha*op(B)(1, j) (see load_b_column), so that case is the same chain as alpha = 1.
template <class W, int K, bool AlphaOne, int R, class FA, class FB>
SMALL_GEMM_INLINE void fixed_depth(typename W::V (&c)[R], FA&& a, FB&& b, typename W::V alpha) {
  if constexpr (AlphaOne || K == 1) {
    // C joins right after the first product; the others follow one by one.
    SMALL_GEMM_UNROLL
    for (int l = 0; l < K; ++l) {
      SMALL_GEMM_UNROLL
      for (int r = 0; r < R; ++r) c[r] = W::add(c[r], W::mul(a(r, l), b(r, l)));
    }
  } else {
    // The products are summed left to right; alpha scales the finished sum once.
    typename W::V s[R];
    SMALL_GEMM_UNROLL
    for (int r = 0; r < R; ++r) s[r] = W::mul(a(r, 0), b(r, 0));
    SMALL_GEMM_UNROLL
    for (int l = 1; l < K; ++l) {
      SMALL_GEMM_UNROLL
      for (int r = 0; r < R; ++r) s[r] = W::add(s[r], W::mul(a(r, l), b(r, l)));
    }
    SMALL_GEMM_UNROLL
    for (int r = 0; r < R; ++r) c[r] = W::add(c[r], W::mul(alpha, s[r]));
  }
}

// The K values op(B)(1 .. K, j) of column j, read once per column and reused for all its rows.
template <int K, bool TransB, bool AlphaOne, class T>
SMALL_GEMM_INLINE void load_b_column(const problem<T>& x, i64 j, T (&bj)[K]) {
  SMALL_GEMM_UNROLL
  for (int l = 0; l < K; ++l) bj[l] = op_b<TransB>(x, l, j);
  if constexpr (K == 1 && !AlphaOne) bj[0] = x.alpha * bj[0];
}

// C(i, j) alone, with column j's values of op(B) in bj.
template <int K, bool TransA, bool AlphaOne, class T>
SMALL_GEMM_INLINE void one_element(const problem<T>& x, i64 i, T* cj, const T (&bj)[K]) {
  T c[1] = {load(cj + i)};
  fixed_depth<scalar<T>, K, AlphaOne>(
      c, [&](int, int l) { return op_a<TransA>(x, i, l); }, [&](int, int l) { return bj[l]; }, x.alpha);
  store(cj + i, c[0]);
}

// Column j, rows in increasing order, one at a time.
template <int K, bool TransA, bool TransB, bool AlphaOne, class T>
void one_column(const problem<T> x, i64 j) {
  T bj[K];
  load_b_column<K, TransB, AlphaOne>(x, j, bj);
  T* cj = x.c + j * x.ldc;
  for (i64 i = 0; i < x.m; ++i) one_element<K, TransA, AlphaOne>(x, i, cj, bj);
}

// ---- column walk ----

// Rows i .. i+R*lanes-1 of column cj in R vectors; cj + i is on a 16-byte boundary, and so are the
// columns of A at row i when AlignedA.
template <int K, bool AlphaOne, bool AlignedA, int R, class T>
SMALL_GEMM_INLINE void vector_rows(const problem<T>& x, i64 i, T* cj, const typename simd<T>::V (&bv)[K],
                                   typename simd<T>::V alphav) {
  using W = simd<T>;
  constexpr i64 lanes = W::lanes;
  auto a = [&](int r, int l) {
    const T* p = x.a + i + r * lanes + l * x.lda;
    return AlignedA ? W::load(p) : W::loadu(p);
  };
  typename W::V c[R];
  SMALL_GEMM_UNROLL
  for (int r = 0; r < R; ++r) c[r] = W::load(cj + i + r * lanes);
  fixed_depth<W, K, AlphaOne>(c, a, [&](int, int l) { return bv[l]; }, alphav);
  SMALL_GEMM_UNROLL
  for (int r = 0; r < R; ++r) W::store(cj + i + r * lanes, c[r]);
}

// Rows from .. to-1, to - from a multiple of the vector width: whole steps, then single vectors.
template <int K, bool AlphaOne, bool AlignedA, class T>
SMALL_GEMM_INLINE void vector_steps(const problem<T>& x, i64 from, i64 to, T* cj, const typename simd<T>::V (&bv)[K],
                                    typename simd<T>::V alphav) {
  constexpr int R = layout<T>::vectors_per_step(K);
  constexpr i64 lanes = simd<T>::lanes;
  i64 i = from;
  for (; i + R * lanes <= to; i += R * lanes) vector_rows<K, AlphaOne, AlignedA, R>(x, i, cj, bv, alphav);
  if constexpr (R > 1)
    for (; i < to; i += lanes) vector_rows<K, AlphaOne, AlignedA, 1>(x, i, cj, bv, alphav);
}

template <int K, bool TransA, bool TransB, bool AlphaOne, class T>
void column_walk(const problem<T> x) {
  static_assert(!TransA, "the column walk reads columns of A as stored");
  using W = simd<T>;
  constexpr i64 lanes = W::lanes;
  const typename W::V alphav = W::splat(x.alpha);
  for (i64 j = 0; j < x.n; ++j) {
    T bj[K];
    load_b_column<K, TransB, AlphaOne>(x, j, bj);
    T* cj = x.c + j * x.ldc;
    const std::uintptr_t addr = reinterpret_cast<std::uintptr_t>(cj);
    i64 i = 0;
    // A column whose first element is not on a boundary of its own type can never reach a 16-byte
    // boundary: it goes one element at a time, as does a column too short for the vectors after
    // the peel.
    if (addr % sizeof(T) == 0) {
      const i64 peel = addr % 16 == 0 ? 0 : static_cast<i64>((16 - addr % 16) / sizeof(T));
      if (x.m >= peel + lanes) {
        for (; i < peel; ++i) one_element<K, TransA, AlphaOne>(x, i, cj, bj);
        typename W::V bv[K];
        SMALL_GEMM_UNROLL
        for (int l = 0; l < K; ++l) bv[l] = W::splat(bj[l]);
        const i64 end = peel + lanes * ((x.m - peel) / lanes);
        // When every column of A is on a 16-byte boundary at row peel, so are all its vectors.
        const bool aligned_a = reinterpret_cast<std::uintptr_t>(x.a + peel) % 16 == 0 && x.lda % lanes == 0;
        if (aligned_a)
          vector_steps<K, AlphaOne, true>(x, i, end, cj, bv, alphav);
        else
          vector_steps<K, AlphaOne, false>(x, i, end, cj, bv, alphav);
        i = end;
      }
    }
    for (; i < x.m; ++i) one_element<K, TransA, AlphaOne>(x, i, cj, bj);
  }
}

// ---- column-pair walk ----

template <int K, bool TransA, bool TransB, bool AlphaOne, class T>
void column_pair_walk(const problem<T> x) {
  i64 j = 0;
  // With ldc = 0 the two columns are one and the same storage: then one column at a time.
  for (; j + 1 < x.n && x.ldc != 0; j += 2) {
    T b0[K], b1[K];
    load_b_column<K, TransB, AlphaOne>(x, j, b0);
    load_b_column<K, TransB, AlphaOne>(x, j + 1, b1);
    T* c0 = x.c + j * x.ldc;
    T* c1 = c0 + x.ldc;
    for (i64 i = 0; i < x.m; ++i) {
      T ai[K];
      SMALL_GEMM_UNROLL
      for (int l = 0; l < K; ++l) ai[l] = op_a<TransA>(x, i, l);
      T c[2] = {load(c0 + i), load(c1 + i)};
      fixed_depth<scalar<T>, K, AlphaOne>(
          c, [&](int, int l) { return ai[l]; }, [&](int r, int l) { return r == 0 ? b0[l] : b1[l]; }, x.alpha);
      store(c0 + i, c[0]);
      store(c1 + i, c[1]);
    }
  }
  for (; j < x.n; ++j) one_column<K, TransA, TransB, AlphaOne>(x, j);
}

// ---- column-block walk ----

template <int K, bool TransA, bool TransB, bool AlphaOne, class T>
void column_block_walk(const problem<T> x) {
  using W = simd<T>;
  constexpr i64 lanes = W::lanes;
  i64 j = 0;
  // With ldc = 0 the columns of a block are one and the same storage, which cannot be gathered.
  if (x.n >= lanes && x.ldc != 0) {
    const typename W::V alphav = W::splat(x.alpha);
    for (; j + lanes <= x.n; j += lanes) {
      // op(B)(l, j .. j+lanes-1): contiguous when B is transposed, else one value from each column.
      typename W::V bv[K];
      SMALL_GEMM_UNROLL
      for (int l = 0; l < K; ++l) bv[l] = TransB ? W::loadu(x.b + j + l * x.ldb) : W::gather(x.b + l + j * x.ldb, x.ldb);
      if constexpr (K == 1 && !AlphaOne) bv[0] = W::mul(alphav, bv[0]);
      T* cj = x.c + j * x.ldc;
      for (i64 i = 0; i < x.m; ++i) {
        typename W::V c[1] = {W::gather(cj + i, x.ldc)};
        fixed_depth<W, K, AlphaOne>(
            c, [&](int, int l) { return W::splat(op_a<TransA>(x, i, l)); }, [&](int, int l) { return bv[l]; }, alphav);
        W::scatter(cj + i, x.ldc, c[0]);
      }
    }
  }
  for (; j < x.n; ++j) one_column<K, TransA, TransB, AlphaOne>(x, j);
}

// ---- fixed-depth product ----

template <int K, bool TransA, bool TransB, bool AlphaOne, class T>
void fixed_depth_product(const problem<T>& x) {
  constexpr walk w = layout<T>::walk_for(K, TransA, TransB, AlphaOne);
  if constexpr (w == walk::columns)
    column_walk<K, TransA, TransB, AlphaOne>(x);
  else if constexpr (w == walk::column_pairs)
    column_pair_walk<K, TransA, TransB, AlphaOne>(x);
  else
    column_block_walk<K, TransA, TransB, AlphaOne>(x);
}

template <int K, bool TransA, bool TransB, class T>
void fixed_depth_product(const problem<T>& x) {
  if (x.alpha == T(1))
    fixed_depth_product<K, TransA, TransB, true>(x);
  else
    fixed_depth_product<K, TransA, TransB, false>(x);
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

template <class T, int K>
void kernel(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const T* alpha,
            const T* a, const i64* lda, const T* b, const i64* ldb, const T* beta, T* c, const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  // The option letters are compared before anything else, even when there is nothing to do.
  const bool trans_a = vek_serv_lsame(transa, "N", 1, 1) == 0;
  const bool trans_b = vek_serv_lsame(transb, "N", 1, 1) == 0;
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
