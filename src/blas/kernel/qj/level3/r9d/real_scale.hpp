// What the scaling of C and the plain GEMM of both real precisions share: the reading of an option
// character, element access that assumes no alignment, a compile-time unroller, the beta pass over
// one column of C (every element replaced by beta*C, or set to +0.0 without being read), and the
// update form of the plain GEMM (op(A) = A), whose order of accumulation is the same in both.
//
// T is double or float; a register (sse::reg<T>) holds 2 or 4 lanes of it.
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
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "common/gemm_common.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_scale {

using real_pack::transpose_lanes;

using vek::as_stored;
using vek::decode_real_trans;

// Scalar elements move through vek::load and vek::store (common/unaligned.hpp): the operands may
// lie off their element grid, and a misaligned element is never dereferenced as such.

// Position of an address within its 16-byte line: 0 on a boundary, a multiple of the element size
// inside the line, anything else when the address is off the element grid.
VEK_INLINE unsigned phase16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }

// Elements from p up to the next 16-byte boundary (0 on one); 0 as well when p is off the element
// grid, since no number of elements then reaches a boundary.
template <class T>
VEK_INLINE i64 elements_to_boundary(const T* p) {
  const unsigned ph = phase16(p);
  return ph % sizeof(T) == 0 ? static_cast<i64>(((16u - ph) & 15u) / sizeof(T)) : 0;
}

// A prefetch hint for the element elems past p: the address may lie past the end of the operand
// (nothing is read from it), so it is formed as an integer.
template <class T>
VEK_INLINE void prefetch(const T* p, i64 elems) {
  sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(p) + sizeof(T) * elems);
}

// Two double lanes from two addresses, and back; neither needs more than 8-byte alignment.
VEK_INLINE sse::d2 load_pair(const double* p0, const double* p1) {
  return sse::load_high_half(sse::load_low_half(sse::zero<double>(), p0), p1);
}
VEK_INLINE double lane1(sse::d2 v) { return sse::low(sse::unpackhi(v, v)); }
VEK_INLINE void store_pair(double* p0, double* p1, sse::d2 v) {
  vek::store(p0, sse::low(v));
  vek::store(p1, lane1(v));
}

// A vector whose lane h is p[h*stride], and back.
VEK_INLINE sse::d2 gather(const double* p, i64 stride) { return load_pair(p, p + stride); }
VEK_INLINE sse::f4 gather(const float* p, i64 stride) {
  const sse::f4 lo = sse::unpacklo(sse::set_low(vek::load(p)), sse::set_low(vek::load(p + stride)));
  const sse::f4 hi = sse::unpacklo(sse::set_low(vek::load(p + 2 * stride)), sse::set_low(vek::load(p + 3 * stride)));
  return sse::movelh(lo, hi);
}
VEK_INLINE void scatter(double* p, i64 stride, sse::d2 v) { store_pair(p, p + stride, v); }
VEK_INLINE void scatter(float* p, i64 stride, sse::f4 v) {
  vek::store(p, sse::low(v));
  vek::store(p + stride, sse::low(sse::shuffle<1, 1, 1, 1>(v, v)));
  vek::store(p + 2 * stride, sse::low(sse::movehl(v, v)));
  vek::store(p + 3 * stride, sse::low(sse::shuffle<3, 3, 3, 3>(v, v)));
}

// ---- the beta pass over one column ----

// Rows [0, m) of the column at c, which lies on a 16-byte boundary when Aligned: +0.0 stored
// when Zero (nothing read), beta*C otherwise. Four vectors of rows per iteration, then one vector,
// then the rows left one at a time.
template <class T, bool Zero, bool Aligned>
VEK_INLINE void scale_rows(i64 m, T beta, T* c) {
  constexpr int lanes = sse::lanes<T>;
  const sse::reg<T> bv = sse::splat(beta);
  const sse::reg<T> zero = sse::zero<T>();
  i64 i = 0;
  for (; i + 4 * lanes <= m; i += 4 * lanes) {
    static_for<4>([&](auto r) VEK_INLINE_LAMBDA {
      T* p = c + i + lanes * r;
      sse::store<Aligned>(p, Zero ? zero : sse::mul(bv, sse::load<Aligned>(p)));
    });
  }
  for (; i + lanes <= m; i += lanes)
    sse::store<Aligned>(c + i, Zero ? zero : sse::mul(bv, sse::load<Aligned>(c + i)));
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
VEK_INLINE T b_at(const pst_args<T>& g, i64 l, i64 j) {
  return TransB ? vek::load(g.b + j + l * g.ldb) : vek::load(g.b + l + j * g.ldb);
}

// The multipliers of one step of L inner indices for NC columns: t(l, c) = alpha*b(l0 + l, j + c),
// rounded once, as scalars and as vectors holding the scalar in every lane.
template <class T, int L, int NC>
struct multipliers {
  T s[L][NC];
  sse::reg<T> v[L][NC];
};

template <bool TransB, int L, int NC, class T>
VEK_INLINE multipliers<T, L, NC> form_multipliers(const pst_args<T>& g, i64 l0, i64 j) {
  multipliers<T, L, NC> t;
  static_for<L>([&](auto l) VEK_INLINE_LAMBDA {
    static_for<NC>([&](auto c) VEK_INLINE_LAMBDA {
      t.s[l][c] = g.alpha * b_at<TransB>(g, l0 + l, j + c);
      t.v[l][c] = sse::splat(t.s[l][c]);
    });
  });
  return t;
}

// Row i of the columns cc: C(i, c) += t(l, c)*A(i, l) for l = 0 .. L-1 in order (a points at the
// step's first column of A).
template <class T, int L, int NC>
VEK_INLINE void update_row(const multipliers<T, L, NC>& t, const T* a, i64 lda, T* const (&cc)[NC], i64 i) {
  static_for<NC>([&](auto c) VEK_INLINE_LAMBDA {
    T x = vek::load(cc[c] + i);
    static_for<L>([&](auto l) VEK_INLINE_LAMBDA { x = x + t.s[l][c] * vek::load(a + i + l * lda); });
    vek::store(cc[c] + i, x);
  });
}

// The peeled first row of a lone column in the grouped order, in a step of eight: the first four
// products join C one at a time, the last four are summed on their own and then added.
template <class T>
VEK_INLINE void update_row_grouped(const multipliers<T, 8, 1>& t, const T* a, i64 lda, T* c) {
  T p[8];
  static_for<8>([&](auto l) VEK_INLINE_LAMBDA { p[l] = t.s[l][0] * vek::load(a + l * lda); });
  const T head = (((vek::load(c) + p[0]) + p[1]) + p[2]) + p[3];
  const T tail = ((p[4] + p[5]) + p[6]) + p[7];
  vek::store(c, head + tail);
}

// Rows i, i+1, ... in blocks of R (R/lanes vectors per column), while a whole block fits below
// end. Each vector of each column takes the step's products in increasing l. Returns the first
// row left.
template <int L, int NC, int R, bool Aligned, class T>
VEK_INLINE i64 update_rows(const multipliers<T, L, NC>& t, const T* a, i64 lda, T* const (&cc)[NC], i64 i,
                                   i64 end) {
  constexpr int per_col = R / sse::lanes<T>;
  T* col[NC];
  static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { col[c] = cc[c]; });
  for (; i + R <= end; i += R) {
    sse::reg<T> x[NC][per_col];
    static_for<NC>([&](auto c) VEK_INLINE_LAMBDA {
      static_for<per_col>([&](auto r) VEK_INLINE_LAMBDA { x[c][r] = sse::load<Aligned>(col[c] + i + sse::lanes<T> * r); });
    });
    static_for<L>([&](auto l) VEK_INLINE_LAMBDA {
      const T* al = a + i + l * lda;
      static_for<per_col>([&](auto r) VEK_INLINE_LAMBDA {
        const sse::reg<T> av = sse::load<false>(al + sse::lanes<T> * r);
        static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { x[c][r] = sse::add(x[c][r], sse::mul(t.v[l][c], av)); });
      });
    });
    static_for<NC>([&](auto c) VEK_INLINE_LAMBDA {
      static_for<per_col>([&](auto r) VEK_INLINE_LAMBDA { sse::store<Aligned>(col[c] + i + sse::lanes<T> * r, x[c][r]); });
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
VEK_INLINE row_plan plan_rows(const pst_args<T>& g, T* const (&cc)[NC]) {
  const unsigned ph = phase16(cc[NC - 1]);
  row_plan plan;
  plan.peel = std::min(g.m, elements_to_boundary(cc[NC - 1]));
  plan.grouped = Order == peel_order::grouped && NC == 1 && ph == 8 && g.m >= 3;
  plan.aligned = ph % sizeof(T) == 0 && (NC == 1 || g.ldc % sse::lanes<T> == 0);
  return plan;
}

// One step: L inner indices from l0, for the NC columns from j.
template <bool TransB, int L, int NC, class T>
[[gnu::flatten]] void update_step(const pst_args<T>& g, i64 l0, i64 j, T* const (&cc)[NC], row_plan plan) {
  constexpr int lanes = sse::lanes<T>;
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
  static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { cc[c] = g.c + (j + c) * g.ldc; });
  static_for<NC>([&](auto c) VEK_INLINE_LAMBDA { beta_pass(g.m, g.beta, cc[c]); });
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
  using V = sse::reg<T>;
  constexpr int lanes = sse::lanes<T>;
  T* c = g.c + j * g.ldc;
  const i64 ldc = g.ldc, lda = g.lda, ldb = g.ldb;
  V x[R][NV];
  static_for<R>([&](auto i) VEK_INLINE_LAMBDA { static_for<NV>([&](auto q) VEK_INLINE_LAMBDA { x[i][q] = gather(c + i + lanes * q * ldc, ldc); }); });
  const V alpha = sse::splat(g.alpha);
  const T* b = TransB ? g.b + j : g.b + j * ldb;
  // Inner index l, with bv[q] = b(l, j + lanes*q + h) in lane h.
  auto add_products = [&](i64 l, const V (&bv)[NV]) VEK_INLINE_LAMBDA {
    V t[NV];
    static_for<NV>([&](auto q) VEK_INLINE_LAMBDA { t[q] = sse::mul(alpha, bv[q]); });
    const T* al = g.a + l * lda;
    static_for<R>([&](auto i) VEK_INLINE_LAMBDA {
      const V av = sse::splat(vek::load(al + i));
      static_for<NV>([&](auto q) VEK_INLINE_LAMBDA { x[i][q] = sse::add(x[i][q], sse::mul(t[q], av)); });
    });
  };
  i64 l = l0;
  if constexpr (!TransB) {
    for (; l + lanes <= l1; l += lanes) {
      V tile[NV][lanes];
      static_for<NV>([&](auto q) VEK_INLINE_LAMBDA {
        static_for<lanes>([&](auto h) VEK_INLINE_LAMBDA { tile[q][h] = sse::load<false>(b + l + (lanes * q + h) * ldb); });
        transpose_lanes(tile[q]);
      });
      static_for<lanes>([&](auto s) VEK_INLINE_LAMBDA {
        V bv[NV];
        static_for<NV>([&](auto q) VEK_INLINE_LAMBDA { bv[q] = tile[q][s]; });
        add_products(l + s, bv);
      });
    }
  }
  for (; l < l1; ++l) {
    // A transposed B is read across its rows, one cache line per inner index: ask early for the
    // line 64 bytes to the right (a hint; nothing is read there).
    if constexpr (TransB) prefetch(b, 64 / static_cast<i64>(sizeof(T)) + l * ldb);
    V bv[NV];
    static_for<NV>([&](auto q) VEK_INLINE_LAMBDA {
      bv[q] = TransB ? sse::load<false>(b + lanes * q + l * ldb) : gather(b + l + lanes * q * ldb, ldb);
    });
    add_products(l, bv);
  }
  static_for<R>([&](auto i) VEK_INLINE_LAMBDA { static_for<NV>([&](auto q) VEK_INLINE_LAMBDA { scatter(c + i + lanes * q * ldc, ldc, x[i][q]); }); });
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
  constexpr int lanes = sse::lanes<T>;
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

// ======================================================================================
// The plain GEMM entry
// ======================================================================================

// The plain GEMM with its thirteen arguments, for both real types: nothing for an empty C; for
// k <= 0 only the beta pass, in both forms; otherwise the update form with the precision's Rules
// when op(A) is A as stored, else the precision's dot form, Dot::form(g, b_transposed). The two
// precisions' dot forms sum in orders of their own (dgemm_pst.cpp, sgemm_pst.cpp).
template <update_rules Rules, class Dot, class T>
void plain_gemm(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const T* alpha,
                const T* a, const i64* lda, const T* b, const i64* ldb, const T* beta, T* c, const i64* ldc) {
  const pst_args<T> g{*m, *n, *k, *alpha, *beta, a, *lda, b, *ldb, c, *ldc};
  if (g.m <= 0 || g.n <= 0) return;
  if (g.k <= 0) {
    // Nothing to add: only beta acts, in both forms.
    for (i64 j = 0; j < g.n; ++j) beta_pass(g.m, g.beta, g.c + j * g.ldc);
    return;
  }
  const bool a_as_stored = as_stored(decode_real_trans(transa)), b_as_stored = as_stored(decode_real_trans(transb));
  if (a_as_stored) {
    if (b_as_stored) update_form<Rules, false>(g);
    else update_form<Rules, true>(g);
  } else {
    Dot::form(g, !b_as_stored);
  }
}

}  // namespace vek::real_scale
