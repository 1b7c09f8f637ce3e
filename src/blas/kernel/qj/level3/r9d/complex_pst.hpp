// The plain complex GEMM, C := alpha*op(A)*op(B) + beta*C, computed on the caller's unpacked
// column-major operands: no work memory, no copy of A or B, no call to another kernel. One
// template over the element type (vek_complex8, vek_complex16) serves both precisions.
//
// The two option letters (and, for three of the nine combinations, whether beta is zero) choose
// one of three forms:
//
//   transa  transb  form
//   N       any     column update: beta pass, then per column steps of 8, 4, 2, 1 values of l,
//                   each step adding A(:, l)*t_l with t_l = alpha*op(B)(l, j) formed first
//   T       C       column update along the rows of A: beta pass, steps of 2 and 1,
//                   t_l = alpha*conj(B(j, l)), products A(l, i)*t_l (A not conjugated)
//   T, C    N       dot products, rows in fours (then a pair), the odd last row in a pass of its
//                   own: C := beta*C + alpha*s, or alpha*s without reading C when beta is zero
//   T, C    T, C    beta non-zero: dot products, rows in pairs, then the odd last row
//                   beta zero: tiled; C zeroed, the products accumulated into C in tiles of 64
//                   rows by 66 columns by 66 values of l (columns in fours, then single), then
//                   C := alpha*C
//
// Order of operations, element by element: every sum is one running sum in increasing order of l,
// one addition at a time, started from C after its beta pass (column update), from +0 (dot
// product) or from the zeroed C (tiled). So the steps, row groups, tiles and vector widths change
// no bit, and neither does the alignment of any operand; the loops are free to walk several rows
// and columns at once (sharing loads of A and B) and to take each column's beta pass right before
// its first product. Alpha multiplies the elements of op(B)
// in the column-update forms and the finished sum in the others. Conjugation flips the sign of an
// element's imaginary part before it enters a product. Scalar tests compare both parts: beta is
// zero when both parts equal 0 (-0 included, NaN not), one when they equal 1 and 0; alpha is never
// tested. With beta zero, C is never read. k < 1 leaves the beta part (and, in the dot and tiled
// forms, alpha times a zero sum).
#pragma once

#include <algorithm>
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/complex_mscale.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"

namespace vek::complex_pst {

using namespace complex_ops;

// The option letters, decoded once at the entry (vek::opt): N/n as stored, T/t transposed, every
// other byte conjugate transposed.
using op = opt::trans;

// The arguments, read once from their addresses.
template <class E>
struct args {
  i64 m, n, k;
  E alpha, beta;
  const E* a;
  i64 lda;
  const E* b;
  i64 ldb;
  E* c;
  i64 ldc;
};

// The element at p broadcast over a vector, conjugated when Conj.
template <class E, bool Conj>
VEK_INLINE reg<E> load_bcast(const E* p) {
  const reg<E> v = bcast(p);
  if constexpr (Conj) return sse::conj(v);
  else return v;
}

// A vector of consecutive rows of a column of op(A): A stored as is (Strided false: the rows are
// consecutive elements) or transposed (Strided true: one row every lda elements). Half: one row.
template <class E, bool Strided, bool Half, bool Conj = false>
VEK_INLINE reg<E> load_rows(const E* p, i64 lda) {
  reg<E> v;
  if constexpr (Half || !Strided || per_reg<E> == 1) v = load_elems<Half>(p);
  else v = gather(p, p + lda);
  if constexpr (Conj) v = sse::conj(v);
  return v;
}

// Address of row r of column l of op(A) (without the conjugation) and of op(B)(l, j).
template <bool TransA, class E>
VEK_INLINE const E* a_at(const args<E>& g, i64 r, i64 l) {
  return TransA ? g.a + l + r * g.lda : g.a + r + l * g.lda;
}
template <op TB, class E>
VEK_INLINE const E* b_at(const args<E>& g, i64 l, i64 j) {
  return TB == op::n ? g.b + l + j * g.ldb : g.b + j + l * g.ldb;
}

// ---- beta pass of the column-update forms ----

template <class E>
VEK_INLINE void beta_column(const args<E>& g, const scalar_split<E>& beta, E* c) {
  if (is_zero(g.beta)) complex_scale::zero_column(g.m, c);
  else if (!is_one(g.beta)) complex_scale::scale_column(g.m, beta, c);
}

// ---- column update ----

// One step of S terms l0 .. l0+S-1 into the NC columns from j: t_q = alpha*op(B)(l0+q, j') formed
// first, then every row i takes C(i, j') + p_1 + ... + p_S in order, p_q = op(A)(i, l0+q)*t_q.
// ARows: op(A) is A transposed, read along its rows (transa T with transb C). The columns of a
// group share the loads of A; U vectors of rows per iteration.
template <class E, op TB, bool ARows, int S, int NC, int U>
CPLX_KERNEL inline void update_step(const args<E>& g_in, const scalar_split<E>& alpha, i64 l0, i64 j) {
  using V = reg<E>;
  // A copy the stores into C cannot alias, so that the sizes and addresses stay in registers.
  const args<E> g = g_in;
  V tre[S][NC], tim[S][NC];
  if constexpr (per_reg<E> == 2 && TB == op::n && S >= 2) {
    // Single complex, B as stored: two consecutive elements of a column of B per vector. (Lane
    // for lane the same products as one element at a time.)
    static_for<S / 2>([&](auto h) {
      constexpr int q = 2 * h;
      static_for<NC>([&](auto cc) {
        const V t = mul_split(load_elems(b_at<TB>(g, l0 + q, j + cc)), alpha.re, alpha.im);
        tre[q][cc] = sse::broadcast<0>(t);
        tim[q][cc] = sse::broadcast<1>(t);
        tre[q + 1][cc] = sse::broadcast<2>(t);
        tim[q + 1][cc] = sse::broadcast<3>(t);
      });
    });
  } else if constexpr (per_reg<E> == 2 && TB != op::n && NC == 2) {
    // Single complex, B transposed: the elements of a column pair are neighbours in a column of B.
    static_for<S>([&](auto q) {
      V b = load_elems(b_at<TB>(g, l0 + q, j));
      if constexpr (TB == op::c) b = sse::conj(b);
      const V t = mul_split(b, alpha.re, alpha.im);
      tre[q][0] = sse::broadcast<0>(t);
      tim[q][0] = sse::broadcast<1>(t);
      tre[q][1] = sse::broadcast<2>(t);
      tim[q][1] = sse::broadcast<3>(t);
    });
  } else {
    static_for<S>([&](auto q) {
      static_for<NC>([&](auto cc) {
        const V t = mul_split(load_bcast<E, TB == op::c>(b_at<TB>(g, l0 + q, j + cc)), alpha.re, alpha.im);
        tre[q][cc] = dup_re(t);
        tim[q][cc] = dup_im(t);
      });
    });
  }
  E* c = g.c + j * g.ldc;
  const i64 lda = g.lda, ldc = g.ldc;
  for_rows<E, U>(0, g.m, [&](i64 i, auto nvec, auto half) VEK_INLINE_LAMBDA {
    constexpr int NV = decltype(nvec)::value;
    constexpr bool H = decltype(half)::value;
    V x[NC][NV];
    static_for<NC>([&](auto cc) {
      static_for<NV>([&](auto r) { x[cc][r] = load_elems<H>(c + i + r * per_reg<E> + cc * ldc); });
    });
    static_for<S>([&](auto q) {
      V av[NV], sa[NV];
      static_for<NV>([&](auto r) {
        av[r] = load_rows<E, ARows, H>(a_at<ARows>(g, i + r * per_reg<E>, l0 + q), lda);
        sa[r] = sse::swap_parts(av[r]);
      });
      static_for<NC>([&](auto cc) {
        static_for<NV>([&](auto r) { x[cc][r] = sse::add(x[cc][r], mul_split(av[r], sa[r], tre[q][cc], tim[q][cc])); });
      });
    });
    static_for<NC>([&](auto cc) {
      static_for<NV>([&](auto r) { store_elems<H>(c + i + r * per_reg<E> + cc * ldc, x[cc][r]); });
    });
  });
}

// transa N, for the NC columns from j: the beta pass, then floor(g/2) steps of eight and (g odd)
// one of four over the first k4 = 4*floor(k/4) values of l, then a step of two and one of one for
// the rest.
template <class E, op TB, int NC>
inline void column_update_group(const args<E>& g, const scalar_split<E>& alpha,
                                const scalar_split<E>& beta, i64 j) {
  const i64 k = std::max<i64>(g.k, 0), k4 = 4 * (k / 4);
  static_for<NC>([&](auto cc) { beta_column(g, beta, g.c + (j + cc) * g.ldc); });
  i64 l = 0;
  for (; l + 8 <= k4; l += 8) update_step<E, TB, false, 8, NC, 2>(g, alpha, l, j);
  if (l < k4) {
    update_step<E, TB, false, 4, NC, 2>(g, alpha, l, j);
    l += 4;
  }
  if (k - l >= 2) {
    update_step<E, TB, false, 2, NC, 2>(g, alpha, l, j);
    l += 2;
  }
  if (l < k) update_step<E, TB, false, 1, NC, 2>(g, alpha, l, j);
}

// transa T, transb C, for the NC columns from j: the beta pass, then steps of two and (k odd)
// one of one.
template <class E, int NC>
inline void column_update_rows_group(const args<E>& g, const scalar_split<E>& alpha,
                                     const scalar_split<E>& beta, i64 j) {
  const i64 k = std::max<i64>(g.k, 0);
  static_for<NC>([&](auto cc) { beta_column(g, beta, g.c + (j + cc) * g.ldc); });
  i64 l = 0;
  for (; l + 2 <= k; l += 2) update_step<E, op::c, true, 2, NC, 2>(g, alpha, l, j);
  if (l < k) update_step<E, op::c, true, 1, NC, 2>(g, alpha, l, j);
}

// The column-update forms, the columns in pairs and then the last one alone.
template <class E, op TB, bool ARows>
void column_update(const args<E>& g) {
  const scalar_split<E> alpha(g.alpha), beta(g.beta);
  i64 j = 0;
  for (; j + 2 <= g.n; j += 2) {
    if constexpr (ARows) column_update_rows_group<E, 2>(g, alpha, beta, j);
    else column_update_group<E, TB, 2>(g, alpha, beta, j);
  }
  if (j < g.n) {
    if constexpr (ARows) column_update_rows_group<E, 1>(g, alpha, beta, j);
    else column_update_group<E, TB, 1>(g, alpha, beta, j);
  }
}

// ---- dot products ----

// NV vectors of rows from i (one row when Half) of the NC columns from j: s = sum over l of
// op(A)(i, l)*op(B)(l, j) from +0, then C := beta*C + alpha*s, or alpha*s when beta is zero. The
// columns share the loads of A.
template <class E, bool ConjA, op TB, int NC, int NV, bool Half>
[[gnu::flatten]] inline void dot_rows(const args<E>& g_in, const scalar_split<E>& alpha,
                                      const scalar_split<E>& beta, bool beta_zero, i64 i, i64 j) {
  using V = reg<E>;
  const args<E> g = g_in;
  V s[NC][NV];
  static_for<NC>([&](auto cc) { static_for<NV>([&](auto r) { s[cc][r] = zero<E>(); }); });
  const i64 lda = g.lda;
  // The term l, with op(B)(l, j + cc) given as its two parts broadcast.
  auto term = [&](i64 l, const V (&bre)[NC], const V (&bim)[NC]) VEK_INLINE_LAMBDA {
    V av[NV], sa[NV];
    static_for<NV>([&](auto r) {
      av[r] = load_rows<E, true, Half, ConjA>(a_at<true>(g, i + r * per_reg<E>, l), lda);
      sa[r] = sse::swap_parts(av[r]);
    });
    static_for<NC>([&](auto cc) {
      static_for<NV>([&](auto r) { s[cc][r] = sse::add(s[cc][r], mul_split(av[r], sa[r], bre[cc], bim[cc])); });
    });
  };
  i64 l = 0;
  constexpr bool b_pairs = per_reg<E> == 2 && (TB == op::n || NC == 2);
  if constexpr (b_pairs) {
    // Single complex: two neighbouring elements of B per load, two terms at a time (B as stored:
    // l and l + 1 of one column; B transposed: the column pair at one l).
    for (; l + 2 <= g.k; l += 2) {
      V bre[2][NC], bim[2][NC];
      if constexpr (TB == op::n) {
        static_for<NC>([&](auto cc) {
          const V b = load_elems(b_at<TB>(g, l, j + cc));
          bre[0][cc] = sse::broadcast<0>(b);
          bim[0][cc] = sse::broadcast<1>(b);
          bre[1][cc] = sse::broadcast<2>(b);
          bim[1][cc] = sse::broadcast<3>(b);
        });
      } else {
        static_for<2>([&](auto h) {
          V b = load_elems(b_at<TB>(g, l + h, j));
          if constexpr (TB == op::c) b = sse::conj(b);
          bre[h][0] = sse::broadcast<0>(b);
          bim[h][0] = sse::broadcast<1>(b);
          bre[h][1] = sse::broadcast<2>(b);
          bim[h][1] = sse::broadcast<3>(b);
        });
      }
      term(l, bre[0], bim[0]);
      term(l + 1, bre[1], bim[1]);
    }
  }
  for (; l < g.k; ++l) {
    V bre[NC], bim[NC];
    static_for<NC>([&](auto cc) { bcast_parts<TB == op::c>(b_at<TB>(g, l, j + cc), bre[cc], bim[cc]); });
    term(l, bre, bim);
  }
  static_for<NC>([&](auto cc) {
    E* c = g.c + i + (j + cc) * g.ldc;
    static_for<NV>([&](auto r) {
      const V as = mul_split(s[cc][r], alpha.re, alpha.im);
      E* cp = c + r * per_reg<E>;
      if (beta_zero) store_elems<Half>(cp, as);
      else store_elems<Half>(cp, sse::add(mul_split(load_elems<Half>(cp), beta.re, beta.im), as));
    });
  });
}

// The rows of the dot-product forms for the NC columns from j, taken in vectors: Body, the rows
// [0, end) (end even) in groups of four, then the pair left when end/2 is odd; Last, the last row
// m - 1 alone (half a vector in single complex). Each element is finished on its own, so neither
// the grouping of rows nor that of columns changes a bit; they only share the loads of A and B.
enum class rows { body, last };

template <class E, bool ConjA, op TB, rows Rows, int NC>
inline void dot_columns(const args<E>& g, const scalar_split<E>& alpha, const scalar_split<E>& beta,
                        bool beta_zero, i64 end, i64 j) {
  constexpr int four = 4 / per_reg<E>, pair = 2 / per_reg<E>;
  if constexpr (Rows == rows::last) {
    dot_rows<E, ConjA, TB, NC, 1, (per_reg<E> > 1)>(g, alpha, beta, beta_zero, g.m - 1, j);
  } else {
    i64 i = 0;
    for (; i + 4 <= end; i += 4) dot_rows<E, ConjA, TB, NC, four, false>(g, alpha, beta, beta_zero, i, j);
    if (i + 2 <= end) dot_rows<E, ConjA, TB, NC, pair, false>(g, alpha, beta, beta_zero, i, j);
  }
}

// All columns, in pairs and then the last one alone.
template <class E, bool ConjA, op TB, rows Rows>
inline void dot_sweep(const args<E>& g, const scalar_split<E>& alpha, const scalar_split<E>& beta,
                      bool beta_zero, i64 end) {
  i64 j = 0;
  for (; j + 2 <= g.n; j += 2) dot_columns<E, ConjA, TB, Rows, 2>(g, alpha, beta, beta_zero, end, j);
  if (j < g.n) dot_columns<E, ConjA, TB, Rows, 1>(g, alpha, beta, beta_zero, end, j);
}

// transa T or C, transb N: per column, the rows in fours over m2 = 2*floor(m/2) rows, then the
// pair left when m2/2 is odd; when m is odd, a second pass over the columns for the last row.
template <class E, bool ConjA>
void dot_fours(const args<E>& g) {
  const scalar_split<E> alpha(g.alpha), beta(g.beta);
  const bool beta_zero = is_zero(g.beta);
  const i64 m2 = 2 * (g.m / 2);
  if (m2 > 0) dot_sweep<E, ConjA, op::n, rows::body>(g, alpha, beta, beta_zero, m2);
  if (m2 < g.m) dot_sweep<E, ConjA, op::n, rows::last>(g, alpha, beta, beta_zero, m2);
}

// transa T or C, transb T or C, beta non-zero: per column, the row pairs (in fours where they
// can), then the last row.
template <class E, bool ConjA, op TB>
void dot_pairs(const args<E>& g) {
  const scalar_split<E> alpha(g.alpha), beta(g.beta);
  const i64 m2 = 2 * (g.m / 2);
  i64 j = 0;
  for (; j + 2 <= g.n; j += 2) {
    dot_columns<E, ConjA, TB, rows::body, 2>(g, alpha, beta, false, m2, j);
    if (m2 < g.m) dot_columns<E, ConjA, TB, rows::last, 2>(g, alpha, beta, false, m2, j);
  }
  if (j < g.n) {
    dot_columns<E, ConjA, TB, rows::body, 1>(g, alpha, beta, false, m2, j);
    if (m2 < g.m) dot_columns<E, ConjA, TB, rows::last, 1>(g, alpha, beta, false, m2, j);
  }
}

// ---- tiled form ----

constexpr i64 tile_rows = 64, tile_cols = 66, tile_depth = 66;

// NV vectors of rows from i (one row when Half) of the NC columns from j take the products of
// l = l0 .. l1-1 in order, held in registers over the stretch.
template <class E, bool ConjA, bool ConjB, int NC, int NV, bool Half>
[[gnu::flatten]] inline void tile_update(const args<E>& g, i64 i, i64 j, i64 l0, i64 l1) {
  using V = reg<E>;
  E* c = g.c + i + j * g.ldc;
  const i64 ldc = g.ldc, lda = g.lda;
  V x[NC][NV];
  static_for<NC>([&](auto q) {
    static_for<NV>([&](auto r) { x[q][r] = load_elems<Half>(c + r * per_reg<E> + q * ldc); });
  });
  for (i64 l = l0; l < l1; ++l) {
    V av[NV], sa[NV];
    static_for<NV>([&](auto r) {
      av[r] = load_rows<E, true, Half, ConjA>(a_at<true>(g, i + r * per_reg<E>, l), lda);
      sa[r] = sse::swap_parts(av[r]);
    });
    auto add_column = [&](auto q, V bre, V bim) VEK_INLINE_LAMBDA {
      static_for<NV>([&](auto r) { x[q][r] = sse::add(x[q][r], mul_split(av[r], sa[r], bre, bim)); });
    };
    if constexpr (per_reg<E> == 2 && NC % 2 == 0) {
      // Single complex: the elements of a column pair are neighbours in a column of B.
      static_for<NC / 2>([&](auto p) {
        V b = load_elems(b_at<op::t>(g, l, j + 2 * p));
        if constexpr (ConjB) b = sse::conj(b);
        add_column(std::integral_constant<int, 2 * p>{}, sse::broadcast<0>(b), sse::broadcast<1>(b));
        add_column(std::integral_constant<int, 2 * p + 1>{}, sse::broadcast<2>(b), sse::broadcast<3>(b));
      });
    } else {
      static_for<NC>([&](auto q) {
        V bre, bim;
        bcast_parts<ConjB>(b_at<op::t>(g, l, j + q), bre, bim);
        add_column(q, bre, bim);
      });
    }
  }
  static_for<NC>([&](auto q) {
    static_for<NV>([&](auto r) { store_elems<Half>(c + r * per_reg<E> + q * ldc, x[q][r]); });
  });
}

// transa T or C, transb T or C, beta zero: C zeroed (not read), the tiles column block by l block
// by row block, inside a tile the columns in groups of four and then one at a time, then every
// element multiplied by alpha.
template <class E, bool ConjA, bool ConjB>
void tiled(const args<E>& g) {
  for (i64 j = 0; j < g.n; ++j) complex_scale::zero_column(g.m, g.c + j * g.ldc);
  for (i64 jb = 0; jb < g.n; jb += tile_cols) {
    const i64 je = std::min(g.n, jb + tile_cols);
    for (i64 lb = 0; lb < g.k; lb += tile_depth) {
      const i64 le = std::min(g.k, lb + tile_depth);
      for (i64 ib = 0; ib < g.m; ib += tile_rows) {
        const i64 ie = std::min(g.m, ib + tile_rows);
        i64 j = jb;
        for (; j + 4 <= je; j += 4) {
          for_rows<E, 2>(ib, ie, [&](i64 i, auto nvec, auto half) VEK_INLINE_LAMBDA {
            tile_update<E, ConjA, ConjB, 4, decltype(nvec)::value, decltype(half)::value>(g, i, j, lb, le);
          });
        }
        for (; j < je; ++j) {
          for_rows<E, 4>(ib, ie, [&](i64 i, auto nvec, auto half) VEK_INLINE_LAMBDA {
            tile_update<E, ConjA, ConjB, 1, decltype(nvec)::value, decltype(half)::value>(g, i, j, lb, le);
          });
        }
      }
    }
  }
  complex_scale::scale_block(g.m, g.n, g.alpha, g.c, g.ldc);
}

// ---- entry ----

template <class E, bool ConjA, op TB>
inline void dot_or_tiled(const args<E>& g) {
  if (is_zero(g.beta)) tiled<E, ConjA, TB == op::c>(g);
  else dot_pairs<E, ConjA, TB>(g);
}

template <class E, bool ConjA>
inline void transposed_a(const args<E>& g, op tb) {
  switch (tb) {
    case op::n: return dot_fours<E, ConjA>(g);
    case op::t: return dot_or_tiled<E, ConjA, op::t>(g);
    case op::c: return dot_or_tiled<E, ConjA, op::c>(g);
  }
}

template <class E>
inline void pst(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const E* alpha,
                const E* a, const i64* lda, const E* b, const i64* ldb, const E* beta, E* c, const i64* ldc) {
  const op ta = opt::decode_trans<opt::trans_rule::n_t_else_c>(transa);
  const op tb = opt::decode_trans<opt::trans_rule::n_t_else_c>(transb);
  if (*n < 1 || *m < 1) return;
  const args<E> g{*m, *n, *k, vek::load(alpha), vek::load(beta), a, *lda, b, *ldb, c, *ldc};
  if (ta == op::n) {
    switch (tb) {
      case op::n: return column_update<E, op::n, false>(g);
      case op::t: return column_update<E, op::t, false>(g);
      case op::c: return column_update<E, op::c, false>(g);
    }
  } else if (ta == op::t) {
    if (tb == op::c) return column_update<E, op::c, true>(g);
    return transposed_a<E, false>(g, tb);
  } else {
    return transposed_a<E, true>(g, tb);
  }
}

}  // namespace vek::complex_pst
