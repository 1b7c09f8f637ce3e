// What the scaling of C and the plain GEMM of both real precisions share: the reading of an option
// character, element access that assumes no alignment, a compile-time unroller, the beta pass over
// one column of C (every element replaced by beta*C, or set to +0.0 without being read), and the
// update form of the plain GEMM (op(A) = A), whose order of accumulation is the same in both.
//
// T is double or float; a vector (simd<T>) holds 2 or 4 lanes of it in 16 bytes.
//
// The beta pass is element-wise: each element is touched once and independently, so the vector
// width, the alignment peel and the unrolling below change no bit of the result.
//
// Update form (NN, NT). Per column j, beta is applied first (beta = 0 stores +0.0 without reading
// C, beta = 1 does nothing, anything else, NaN included, gives beta*C). Then, for l in increasing
// order, t = alpha*b(l, j) is rounded once and C(i, j) += t*A(i, l) for every row: every element is
// the plain column loop (...((c0 + t(0)*A(i, 0)) + t(1)*A(i, 1)) + ...), whatever the steps of
// inner indices, the column pairs, the row peels and vector widths. One element may take another
// order, where the caller asks for it (update_rules::peel): when n is odd, m >= 3 and C(0, n-1)
// lies 8 bytes past a 16-byte boundary, that element (the row peeled to align the lone column)
// adds the eight products of each step of eight as
// ((((C + p1) + p2) + p3) + p4) + (((p5 + p6) + p7) + p8).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dgemm_pack.hpp"
#include "common/gemm_common.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::dgemm_scale {

// Forces the small helpers inline so that the blocks of sums stay in registers.
#define DGEMM_SCALE_INLINE inline __attribute__((always_inline))

// 16-byte vectors of the element type, and their lane-wise arithmetic.
using dgemm_pack::simd;
using dgemm_pack::vadd;
using dgemm_pack::vmul;

using vek::as_stored;

// Scalar elements move through vek::load and vek::store (common/unaligned.hpp): the operands may
// lie off their element grid, and a misaligned element is never dereferenced as such.

// Position of an address within its 16-byte line: 0 on a boundary, a multiple of the element size
// inside the line, anything else when the address is off the element grid.
DGEMM_SCALE_INLINE unsigned phase16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }

// Elements from p up to the next 16-byte boundary (0 on one); 0 as well when p is off the element
// grid, since no number of elements then reaches a boundary.
template <class T>
DGEMM_SCALE_INLINE i64 elements_to_boundary(const T* p) {
  const unsigned ph = phase16(p);
  return ph % sizeof(T) == 0 ? static_cast<i64>(((16u - ph) & 15u) / sizeof(T)) : 0;
}

// Calls f(std::integral_constant<int, 0>) .. f(std::integral_constant<int, N-1>) in order: the
// index is a constant in every call, so arrays of vectors indexed by it stay in registers.
template <int N, class F>
DGEMM_SCALE_INLINE void unroll(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

// A prefetch hint for the element elems past p: the address may lie past the end of the operand
// (nothing is read from it), so it is formed as an integer.
template <class T>
DGEMM_SCALE_INLINE void prefetch(const T* p, i64 elems) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + sizeof(T) * elems), _MM_HINT_T0);
}

// Two double lanes from two addresses, and back; neither needs more than 8-byte alignment.
DGEMM_SCALE_INLINE __m128d load_pair(const double* p0, const double* p1) {
  return _mm_loadh_pd(_mm_loadl_pd(_mm_setzero_pd(), p0), p1);
}
DGEMM_SCALE_INLINE double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
DGEMM_SCALE_INLINE void store_pair(double* p0, double* p1, __m128d v) {
  vek::store(p0, _mm_cvtsd_f64(v));
  vek::store(p1, lane1(v));
}

// A vector whose lane h is p[h*stride], and back.
DGEMM_SCALE_INLINE __m128d gather(const double* p, i64 stride) { return load_pair(p, p + stride); }
DGEMM_SCALE_INLINE __m128 gather(const float* p, i64 stride) {
  const __m128 lo = _mm_unpacklo_ps(_mm_set_ss(vek::load(p)), _mm_set_ss(vek::load(p + stride)));
  const __m128 hi = _mm_unpacklo_ps(_mm_set_ss(vek::load(p + 2 * stride)), _mm_set_ss(vek::load(p + 3 * stride)));
  return _mm_movelh_ps(lo, hi);
}
DGEMM_SCALE_INLINE void scatter(double* p, i64 stride, __m128d v) { store_pair(p, p + stride, v); }
DGEMM_SCALE_INLINE void scatter(float* p, i64 stride, __m128 v) {
  vek::store(p, _mm_cvtss_f32(v));
  vek::store(p + stride, _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))));
  vek::store(p + 2 * stride, _mm_cvtss_f32(_mm_movehl_ps(v, v)));
  vek::store(p + 3 * stride, _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))));
}

// ---- the beta pass over one column ----

// Rows [0, m) of the column at c, which lies on a 16-byte boundary when Aligned: +0.0 stored
// when Zero (nothing read), beta*C otherwise. Four vectors of rows per iteration, then one vector,
// then the rows left one at a time.
template <class T, bool Zero, bool Aligned>
DGEMM_SCALE_INLINE void scale_rows(i64 m, T beta, T* c) {
  using S = simd<T>;
  constexpr int lanes = S::n;
  const typename S::V bv = S::set1(beta);
  const typename S::V zero = S::zero();
  i64 i = 0;
  for (; i + 4 * lanes <= m; i += 4 * lanes) {
    unroll<4>([&](auto r) {
      T* p = c + i + lanes * r;
      S::template store<Aligned>(p, Zero ? zero : vmul(bv, S::template load<Aligned>(p)));
    });
  }
  for (; i + lanes <= m; i += lanes)
    S::template store<Aligned>(c + i, Zero ? zero : vmul(bv, S::template load<Aligned>(c + i)));
  for (; i < m; ++i) vek::store(c + i, Zero ? T(0) : beta * vek::load(c + i));
}

// One column of m >= 0 rows: the rows before the first 16-byte boundary are peeled one at a time,
// so that the rest is walked with aligned access; a column off the element grid is walked with
// unaligned access.
template <class T, bool Zero>
inline void scale_column(i64 m, T beta, T* c) {
  const i64 peel = std::min(m, elements_to_boundary(c));
  for (i64 i = 0; i < peel; ++i) vek::store(c + i, Zero ? T(0) : beta * vek::load(c + i));
  c += peel;
  m -= peel;
  if (m <= 0) return;
  if (phase16(c) == 0) scale_rows<T, Zero, true>(m, beta, c);
  else scale_rows<T, Zero, false>(m, beta, c);
}

// The m by n block at c: beta*C, or +0.0 without reading C when beta compares equal to zero
// (+0.0 and -0.0; a NaN is not zero and gives NaN everywhere). No shortcut for beta = 1.
template <class T>
inline void scale_block(i64 m, i64 n, T beta, T* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  if (beta == T(0)) {
    for (i64 j = 0; j < n; ++j) scale_column<T, true>(m, beta, c + j * ldc);
  } else {
    for (i64 j = 0; j < n; ++j) scale_column<T, false>(m, beta, c + j * ldc);
  }
}

// The beta pass of the plain GEMM over one column: beta = 1 leaves the column alone.
template <class T>
inline void beta_pass(i64 m, T beta, T* c) {
  if (beta == T(0)) scale_column<T, true>(m, beta, c);
  else if (beta != T(1)) scale_column<T, false>(m, beta, c);
}

// ======================================================================================
// The plain GEMM's arguments and its update form
// ======================================================================================

// The arguments of the plain GEMM, read once from their addresses.
template <class T>
struct pst_args {
  i64 m, n, k;
  T alpha, beta;
  const T* a;
  i64 lda;
  const T* b;
  i64 ldb;
  T* c;
  i64 ldc;
};

// The order in which the peeled first row of a lone column takes the products of a step of eight
// (see the top of the file): one at a time like every other row, or grouped.
enum class peel_order { sequential, grouped };

// b(l, j): B(l, j) as stored, B(j, l) when B is transposed.
template <bool TransB, class T>
DGEMM_SCALE_INLINE T b_at(const pst_args<T>& g, i64 l, i64 j) {
  return TransB ? vek::load(g.b + j + l * g.ldb) : vek::load(g.b + l + j * g.ldb);
}

// The multipliers of one step of L inner indices for NC columns: t(l, c) = alpha*b(l0 + l, j + c),
// rounded once, as scalars and as vectors holding the scalar in every lane.
template <class T, int L, int NC>
struct multipliers {
  T s[L][NC];
  typename simd<T>::V v[L][NC];
};

template <bool TransB, int L, int NC, class T>
DGEMM_SCALE_INLINE multipliers<T, L, NC> form_multipliers(const pst_args<T>& g, i64 l0, i64 j) {
  multipliers<T, L, NC> t;
  unroll<L>([&](auto l) {
    unroll<NC>([&](auto c) {
      t.s[l][c] = g.alpha * b_at<TransB>(g, l0 + l, j + c);
      t.v[l][c] = simd<T>::set1(t.s[l][c]);
    });
  });
  return t;
}

// Row i of the columns cc: C(i, c) += t(l, c)*A(i, l) for l = 0 .. L-1 in order (a points at the
// step's first column of A).
template <class T, int L, int NC>
DGEMM_SCALE_INLINE void update_row(const multipliers<T, L, NC>& t, const T* a, i64 lda, T* const (&cc)[NC], i64 i) {
  unroll<NC>([&](auto c) {
    T x = vek::load(cc[c] + i);
    unroll<L>([&](auto l) { x = x + t.s[l][c] * vek::load(a + i + l * lda); });
    vek::store(cc[c] + i, x);
  });
}

// The peeled first row of a lone column in the grouped order, in a step of eight: the first four
// products join C one at a time, the last four are summed on their own and then added.
template <class T>
DGEMM_SCALE_INLINE void update_row_grouped(const multipliers<T, 8, 1>& t, const T* a, i64 lda, T* c) {
  T p[8];
  unroll<8>([&](auto l) { p[l] = t.s[l][0] * vek::load(a + l * lda); });
  const T head = (((vek::load(c) + p[0]) + p[1]) + p[2]) + p[3];
  const T tail = ((p[4] + p[5]) + p[6]) + p[7];
  vek::store(c, head + tail);
}

// Rows i, i+1, ... in blocks of R (R/lanes vectors per column), while a whole block fits below
// end. Each vector of each column takes the step's products in increasing l. Returns the first
// row left.
template <int L, int NC, int R, bool Aligned, class T>
DGEMM_SCALE_INLINE i64 update_rows(const multipliers<T, L, NC>& t, const T* a, i64 lda, T* const (&cc)[NC], i64 i,
                                   i64 end) {
  using S = simd<T>;
  constexpr int per_col = R / S::n;
  T* col[NC];
  unroll<NC>([&](auto c) { col[c] = cc[c]; });
  for (; i + R <= end; i += R) {
    typename S::V x[NC][per_col];
    unroll<NC>([&](auto c) {
      unroll<per_col>([&](auto r) { x[c][r] = S::template load<Aligned>(col[c] + i + S::n * r); });
    });
    unroll<L>([&](auto l) {
      const T* al = a + i + l * lda;
      unroll<per_col>([&](auto r) {
        const typename S::V av = S::template load<false>(al + S::n * r);
        unroll<NC>([&](auto c) { x[c][r] = vadd(x[c][r], vmul(t.v[l][c], av)); });
      });
    });
    unroll<NC>([&](auto c) {
      unroll<per_col>([&](auto r) { S::template store<Aligned>(col[c] + i + S::n * r, x[c][r]); });
    });
  }
  return i;
}

// How the rows of a column set are walked: the rows peeled one at a time so that the last column
// of the set is 16-byte aligned after them, whether the first of them takes the grouped order, and
// whether every column of the set is then 16-byte aligned.
struct row_plan {
  i64 peel;
  bool grouped, aligned;
};

template <peel_order Order, int NC, class T>
DGEMM_SCALE_INLINE row_plan plan_rows(const pst_args<T>& g, T* const (&cc)[NC]) {
  const unsigned ph = phase16(cc[NC - 1]);
  row_plan plan;
  plan.peel = std::min(g.m, elements_to_boundary(cc[NC - 1]));
  plan.grouped = Order == peel_order::grouped && NC == 1 && ph == 8 && g.m >= 3;
  plan.aligned = ph % sizeof(T) == 0 && (NC == 1 || g.ldc % simd<T>::n == 0);
  return plan;
}

// One step: L inner indices from l0, for the NC columns from j.
template <bool TransB, int L, int NC, class T>
[[gnu::flatten]] void update_step(const pst_args<T>& g, i64 l0, i64 j, T* const (&cc)[NC], row_plan plan) {
  constexpr int lanes = simd<T>::n;
  const multipliers<T, L, NC> t = form_multipliers<TransB, L, NC>(g, l0, j);
  const T* a = g.a + l0 * g.lda;
  i64 i = 0;
  if constexpr (L == 8 && NC == 1) {
    if (plan.grouped) {
      update_row_grouped(t, a, g.lda, cc[0]);
      i = 1;
    }
  }
  for (; i < plan.peel; ++i) update_row<T, L, NC>(t, a, g.lda, cc, i);
  if (plan.aligned) {
    i = update_rows<L, NC, 4 * lanes, true>(t, a, g.lda, cc, i, g.m);
    i = update_rows<L, NC, lanes, true>(t, a, g.lda, cc, i, g.m);
  } else {
    i = update_rows<L, NC, 4 * lanes, false>(t, a, g.lda, cc, i, g.m);
    i = update_rows<L, NC, lanes, false>(t, a, g.lda, cc, i, g.m);
  }
  for (; i < g.m; ++i) update_row<T, L, NC>(t, a, g.lda, cc, i);
}

// The NC columns from j: beta pass, then the steps of eight in increasing l, then the k mod 8
// remaining inner indices in one last step (the steps of four, two and one that it stands for
// give the same bits: every row still takes its products in increasing l, and the grouped order
// belongs to the steps of eight only).
template <peel_order Order, bool TransB, int NC, class T>
void update_columns(const pst_args<T>& g, i64 j) {
  T* cc[NC];
  unroll<NC>([&](auto c) { cc[c] = g.c + (j + c) * g.ldc; });
  unroll<NC>([&](auto c) { beta_pass(g.m, g.beta, cc[c]); });
  const row_plan plan = plan_rows<Order, NC>(g, cc);
  i64 l = 0;
  for (; l + 8 <= g.k; l += 8) update_step<TransB, 8, NC>(g, l, j, cc, plan);
  switch (g.k - l) {
    case 1: update_step<TransB, 1, NC>(g, l, j, cc, plan); break;
    case 2: update_step<TransB, 2, NC>(g, l, j, cc, plan); break;
    case 3: update_step<TransB, 3, NC>(g, l, j, cc, plan); break;
    case 4: update_step<TransB, 4, NC>(g, l, j, cc, plan); break;
    case 5: update_step<TransB, 5, NC>(g, l, j, cc, plan); break;
    case 6: update_step<TransB, 6, NC>(g, l, j, cc, plan); break;
    case 7: update_step<TransB, 7, NC>(g, l, j, cc, plan); break;
    default: break;
  }
}

// Few rows (R = m, at most update_rules::few_rows): NV vectors of columns from j, lane h of vector q
// being column j + q*lanes + h, held in registers over the inner indices [l0, l1). For each l the
// multipliers alpha*b(l, column) are formed once per column and every row adds its products: the
// same order, element by element, as the steps above. B as stored is read a square tile at a time
// (lanes inner indices of lanes columns, transposed in registers), then one inner index at a time.
template <bool TransB, int R, int NV, class T>
[[gnu::flatten]] void update_few_rows(const pst_args<T>& g, i64 j, i64 l0, i64 l1) {
  using S = simd<T>;
  using V = typename S::V;
  constexpr int lanes = S::n;
  T* c = g.c + j * g.ldc;
  const i64 ldc = g.ldc, lda = g.lda, ldb = g.ldb;
  V x[R][NV];
  unroll<R>([&](auto i) { unroll<NV>([&](auto q) { x[i][q] = gather(c + i + lanes * q * ldc, ldc); }); });
  const V alpha = S::set1(g.alpha);
  const T* b = TransB ? g.b + j : g.b + j * ldb;
  // Inner index l, with bv[q] = b(l, j + lanes*q + h) in lane h.
  auto add_products = [&](i64 l, const V (&bv)[NV]) __attribute__((always_inline)) {
    V t[NV];
    unroll<NV>([&](auto q) { t[q] = vmul(alpha, bv[q]); });
    const T* al = g.a + l * lda;
    unroll<R>([&](auto i) {
      const V av = S::set1(vek::load(al + i));
      unroll<NV>([&](auto q) { x[i][q] = vadd(x[i][q], vmul(t[q], av)); });
    });
  };
  i64 l = l0;
  if constexpr (!TransB) {
    for (; l + lanes <= l1; l += lanes) {
      V tile[NV][lanes];
      unroll<NV>([&](auto q) {
        unroll<lanes>([&](auto h) { tile[q][h] = S::template load<false>(b + l + (lanes * q + h) * ldb); });
        S::transpose(tile[q]);
      });
      unroll<lanes>([&](auto s) {
        V bv[NV];
        unroll<NV>([&](auto q) { bv[q] = tile[q][s]; });
        add_products(l + s, bv);
      });
    }
  }
  for (; l < l1; ++l) {
    // A transposed B is read across its rows, one cache line per inner index: ask early for the
    // line 64 bytes to the right (a hint; nothing is read there).
    if constexpr (TransB) prefetch(b, 64 / static_cast<i64>(sizeof(T)) + l * ldb);
    V bv[NV];
    unroll<NV>([&](auto q) {
      bv[q] = TransB ? S::template load<false>(b + lanes * q + l * ldb) : gather(b + l + lanes * q * ldb, ldb);
    });
    add_products(l, bv);
  }
  unroll<R>([&](auto i) { unroll<NV>([&](auto q) { scatter(c + i + lanes * q * ldc, ldc, x[i][q]); }); });
}

// What the update form leaves to its precision: the order of the peeled element of a lone column,
// and the most rows it keeps in registers by columns instead of walking them by rows.
struct update_rules {
  peel_order peel;
  int few_rows;
};

// The update form for exactly R rows (R <= few_rows): the columns in vectors, two at a time while
// the R rows of both fit in registers, over blocks of inner indices (so that a transposed B, read
// across its rows, is walked a few cache lines at a time); then the n mod lanes columns left in
// pairs and alone. Every column has had its beta pass before its first product.
template <update_rules Rules, bool TransB, int R, class T>
void update_few_rows_form(const pst_args<T>& g) {
  constexpr int lanes = simd<T>::n;
  constexpr int wide = R <= 3 ? 2 : 1;
  constexpr i64 depth_block = 64;
  const i64 vector_cols = lanes * (g.n / lanes);
  for (i64 j = 0; j < vector_cols; ++j) beta_pass(g.m, g.beta, g.c + j * g.ldc);
  for (i64 l0 = 0; l0 < g.k; l0 += depth_block) {
    const i64 l1 = std::min(g.k, l0 + depth_block);
    i64 j = 0;
    for (; j + wide * lanes <= vector_cols; j += wide * lanes) update_few_rows<TransB, R, wide>(g, j, l0, l1);
    if constexpr (wide == 2) {
      if (j < vector_cols) update_few_rows<TransB, R, 1>(g, j, l0, l1);
    }
  }
  i64 j = vector_cols;
  for (; j + 2 <= g.n; j += 2) update_columns<Rules.peel, TransB, 2>(g, j);
  if (j < g.n) update_columns<Rules.peel, TransB, 1>(g, j);
}

// The update form, C := alpha*A*op(B) + beta*C, for m, n >= 1 and any k (k <= 0: the beta pass
// alone). Up to few_rows rows, the form above for their number; otherwise the columns in pairs,
// then the last one alone when n is odd.
template <update_rules Rules, bool TransB, int R = 1, class T>
void update_form(const pst_args<T>& g) {
  if constexpr (R <= Rules.few_rows) {
    if (g.m == R) return update_few_rows_form<Rules, TransB, R>(g);
    return update_form<Rules, TransB, R + 1>(g);
  } else {
    i64 j = 0;
    for (; j + 2 <= g.n; j += 2) update_columns<Rules.peel, TransB, 2>(g, j);
    if (j < g.n) update_columns<Rules.peel, TransB, 1>(g, j);
  }
}

}  // namespace vek::dgemm_scale
