// The plain double-precision GEMM, C := alpha*op(A)*op(B) + beta*C, computed on the operands
// where they lie: no packing, no work memory, all four transpose cases. It is the fallback of the
// blocked engine for products below one register block and whenever the engine has no work block.
//
// The rounding of every element is fixed by the order of accumulation, which this file follows
// exactly:
//
// Update form (op(A) = A: NN, NT). Per column j, beta is applied first (beta = 0 stores +0.0
// without reading C, beta = 1 does nothing, anything else, NaN included, gives beta*C). Then, for
// l in increasing order, t = alpha*b(l, j) is rounded once and C(i, j) += t*A(i, l) for every row.
// The inner dimension is cut into steps of eight and one last step of the k mod 8 indices left
// (with at most 3 rows, the column pairs instead stay in registers over blocks of 64 indices);
// every row takes its products in increasing l, so the steps, column pairs and vector widths
// change no bit. One element differs: when n is odd, m >= 3 and C(0, n-1) lies 8
// bytes past a 16-byte boundary, that element (the row peeled to align the lone column) adds the
// eight products of each step of eight as ((((C + p1) + p2) + p3) + p4) + (((p5 + p6) + p7) + p8).
//
// Dot form (op(A) = A transposed: TN, TT). Each element is s = sum over l of A(l, i)*b(l, j),
// then C := beta*C + alpha*s (two rounded products, one addition), or alpha*s stored without
// reading C when beta is zero. The sum is a split sum, fixed by a step S, W partial sums and a
// peel p: p = 1 when the peel column starts 8 bytes past a 16-byte boundary, 0 on a boundary; a
// peel column off the 8-byte grid, or fewer than p + S terms, gives the plain sequential sum from
// +0.0. Otherwise P(0) takes the first p terms, the next S*floor((K-p)/S) terms are dealt out by
// position (term p + 1 + r + W*q to P(r)), the partial sums are combined pairwise as
//   W = 2: P0 + P1;  W = 4: (P0 + P2) + (P1 + P3);
//   W = 8: ((P0 + P2) + (P4 + P6)) + ((P1 + P3) + (P5 + P7)),
// and the remaining terms are added one at a time. Two-lane vectors hold (P0, P1), (P2, P3), ...,
// so the combination above is lane-wise additions of pairs followed by one horizontal addition.
//   TN: the blocks, peel columns and (S, W) are those of tn_form below.
//   TT: the products are first summed in groups of four consecutive l; the group sums are split-
//   summed without peel (S = 2, W = 2 in column pairs; S = 8, W = 4 in the last column), then the
//   k mod 4 remaining products are added one at a time.
//
// For k <= 0 only the beta pass is made, in both forms: C unchanged for beta = 1, +0.0 for
// beta = 0, beta*C otherwise. (The dot form's formula would give beta*C + alpha*0 instead, which
// turns -0.0 into +0.0 and yields a negative zero for beta = 0 with a negative alpha.)
#include <algorithm>

#include "blas/kernel/qj/level3/r9d/real_scale.hpp"

namespace vek::real_scale {
namespace {

// The update form (NN, NT) is the shared one of real_scale.hpp, with the grouped order of the
// peeled element and columns in registers up to 3 rows; the dot form below is this precision's own.
using gemm_args = pst_args<double>;
constexpr update_rules rules{peel_order::grouped, 3};

VEK_INLINE sse::d2 add(sse::d2 x, sse::d2 y) { return sse::add(x, y); }
VEK_INLINE sse::d2 mul(sse::d2 x, sse::d2 y) { return sse::mul(x, y); }

// ======================================================================================
// Dot form
// ======================================================================================

// Rows of C per pass over the columns: all of them, unless B is small enough to stay in cache
// while the rows are taken in chunks whose columns of A stay there too (then A is read from memory
// once instead of once per column pair). A multiple of 8, so that no block of rows is cut.
i64 rows_per_pass(const gemm_args& g) {
  if (8 * g.n * g.k > (i64{1} << 18)) return g.m;
  return std::max<i64>(8, ((i64{1} << 14) / g.k) & ~i64{7});
}

// C(i, j) := beta*C(i, j) + alpha*s, or alpha*s without reading C when beta is zero; two lanes.
VEK_INLINE sse::d2 dot_result(const gemm_args& g, sse::d2 old_c, sse::d2 s) {
  const sse::d2 as = mul(sse::splat(g.alpha), s);
  return g.beta == 0.0 ? as : add(mul(sse::splat(g.beta), old_c), as);
}

// Number of partial sums of the sum at (ia, ib) of a block.
struct two_partials {
  static constexpr int of(int, int) { return 2; }
};
struct four_then_two {  // 4 for the first sum of the block, 2 for the second
  static constexpr int of(int ia, int ib) { return ia + ib == 0 ? 4 : 2; }
};
struct eight_partials {
  static constexpr int of(int, int) { return 8; }
};

// The partial sums held as pairs v[0] = (P0, P1), v[1] = (P2, P3), ... reduced to the two values
// whose sum is the combination in the fixed order: (P0, P1), (P0 + P2, P1 + P3), or
// ((P0 + P2) + (P4 + P6), (P1 + P3) + (P5 + P7)).
template <int W>
VEK_INLINE sse::d2 reduce(const sse::d2 (&v)[4]) {
  if constexpr (W == 2) return v[0];
  else if constexpr (W == 4) return add(v[0], v[1]);
  else return add(add(v[0], v[1]), add(v[2], v[3]));
}

// The sums of a block travel in pairs, two sums to a vector: along the rows when the block has an
// even number of rows (then the pair is two neighbours of one column of C), otherwise along the
// columns. A block of one sum carries it in both lanes.
template <int NA, int NB>
struct lane_pairs {
  static constexpr bool single = NA * NB == 1;
  static constexpr bool by_rows = NA % 2 == 0;
  static constexpr int count = single ? 1 : NA * NB / 2;
  static constexpr int ia(int q, int h) { return by_rows ? 2 * (q / NB) + h : 0; }
  static constexpr int ib(int q, int h) { return by_rows ? q % NB : (single ? 0 : 2 * q + h); }
};

// TN: the NA x NB sums of rows i.. and columns j.. of C, s(ia, ib) = sum over l < k of
// A(l, i+ia)*B(l, j+ib), formed in one pass over l as split sums of step S, with Widths::of(ia, ib)
// partial sums and the peel set by peel_col; then stored into C.
template <int NA, int NB, int S, class Widths>
VEK_INLINE void tn_block(const gemm_args& g, i64 i, i64 j, const double* peel_col) {
  using P = lane_pairs<NA, NB>;
  const i64 k = g.k;
  const double* ac[NA];
  const double* bc[NB];
  static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA { ac[ia] = g.a + (i + ia) * g.lda; });
  static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA { bc[ib] = g.b + (j + ib) * g.ldb; });

  // The two lanes of term l of pair q.
  auto terms = [&](auto q, i64 l) VEK_INLINE_LAMBDA {
    constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
    const sse::d2 av = a0 == a1 ? sse::splat(vek::load(ac[a0] + l)) : load_pair(ac[a0] + l, ac[a1] + l);
    const sse::d2 bv = b0 == b1 ? sse::splat(vek::load(bc[b0] + l)) : load_pair(bc[b0] + l, bc[b1] + l);
    return mul(av, bv);
  };

  sse::d2 s[P::count];
  const unsigned ph = phase16(peel_col);
  const i64 p = ph == 8 ? 1 : 0;
  i64 l = 0;
  if ((ph & 7u) != 0 || k < p + S) {
    // The plain sequential sums from +0.0.
    static_for<P::count>([&](auto q) VEK_INLINE_LAMBDA { s[q] = sse::zero<double>(); });
  } else {
    sse::d2 v[NA][NB][4];
    static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA {
      static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA {
        static_for<4>([&](auto h) VEK_INLINE_LAMBDA { v[ia][ib][h] = sse::zero<double>(); });
        // The peeled first term joins P0, which starts at +0.0.
        if (p != 0) v[ia][ib][0] = sse::set_low(0.0 + vek::load(ac[ia]) * vek::load(bc[ib]));
      });
    });
    // Whole steps: term l goes to P((l - p) mod W), i.e. pair h of the step to v[h mod (W/2)].
    const i64 end = p + S * ((k - p) / S);
    for (l = p; l < end; l += S) {
      static_for<S / 2>([&](auto h) VEK_INLINE_LAMBDA {
        sse::d2 av[NA], bv[NB];
        static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA { av[ia] = sse::loadu(ac[ia] + l + 2 * h); });
        static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA { bv[ib] = sse::loadu(bc[ib] + l + 2 * h); });
        static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA {
          static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA {
            constexpr int pairs = Widths::of(ia, ib) / 2;
            sse::d2& acc = v[ia][ib][h % pairs];
            acc = add(acc, mul(av[ia], bv[ib]));
          });
        });
      });
    }
    // Combination: each sum's two reduced values added, two sums side by side.
    static_for<P::count>([&](auto q) VEK_INLINE_LAMBDA {
      constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
      const sse::d2 r0 = reduce<Widths::of(a0, b0)>(v[a0][b0]);
      const sse::d2 r1 = reduce<Widths::of(a1, b1)>(v[a1][b1]);
      s[q] = add(sse::unpacklo(r0, r1), sse::unpackhi(r0, r1));
    });
  }
  // The terms left (all of them for the sequential sums), one at a time.
  for (; l < k; ++l) static_for<P::count>([&](auto q) VEK_INLINE_LAMBDA { s[q] = add(s[q], terms(q, l)); });

  static_for<P::count>([&](auto q) VEK_INLINE_LAMBDA {
    constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
    double* c0 = g.c + (i + a0) + (j + b0) * g.ldc;
    double* c1 = g.c + (i + a1) + (j + b1) * g.ldc;
    if constexpr (P::single) {
      vek::store(c0, sse::low(dot_result(g, sse::set_low(g.beta == 0.0 ? 0.0 : vek::load(c0)), s[q])));
    } else if constexpr (P::by_rows) {
      const sse::d2 old_c = g.beta == 0.0 ? sse::zero<double>() : sse::loadu(c0);
      sse::storeu(c0, dot_result(g, old_c, s[q]));
    } else {
      const sse::d2 old_c = g.beta == 0.0 ? sse::zero<double>() : load_pair(c0, c1);
      store_pair(c0, c1, dot_result(g, old_c, s[q]));
    }
  });
}

// TN: op(A) = A^T read down columns of A, B read down its columns.
//   column pairs: 2 x 2 blocks, peel column the block's second column of A, S = 2, W = 2; the last
//     row of an odd m: peel column its column of A, S = 8, W = 4 (first column) and 2 (second);
//   the last column of an odd n, peel column that column of B: blocks of eight rows and one of
//     four with S = 2, W = 2; then a pair of rows with S = 8, W = 4 (first row) and 2 (second);
//     then the last row of an odd m with S = 8, W = 8.
// The rows may be taken in chunks (a multiple of 8 rows each): a block never straddles two.

// TN, rows [r0, r1) of the column pair from j.
[[gnu::flatten]] void tn_column_pair(const gemm_args& g, i64 j, i64 r0, i64 r1) {
  i64 i = r0;
  for (; i + 2 <= r1; i += 2) tn_block<2, 2, 2, two_partials>(g, i, j, g.a + (i + 1) * g.lda);
  if (i < r1) tn_block<1, 2, 8, four_then_two>(g, i, j, g.a + i * g.lda);
}

// TN, rows [r0, r1) of the last column j of an odd n.
[[gnu::flatten]] void tn_lone_column(const gemm_args& g, i64 j, i64 r0, i64 r1) {
  const i64 m = g.m, m4 = 4 * (m / 4), top = std::min(r1, m4);
  const double* peel_col = g.b + j * g.ldb;
  i64 i = r0;
  for (; i + 8 <= top; i += 8) tn_block<8, 1, 2, two_partials>(g, i, j, peel_col);
  if (i + 4 <= top) {
    tn_block<4, 1, 2, two_partials>(g, i, j, peel_col);
    i += 4;
  }
  if (r1 == m) {
    if (m - i >= 2) {
      tn_block<2, 1, 8, four_then_two>(g, i, j, peel_col);
      i += 2;
    }
    if (m - i >= 1) tn_block<1, 1, 8, eight_partials>(g, i, j, peel_col);
  }
}

void tn_form(const gemm_args& g) {
  const i64 chunk = rows_per_pass(g);
  for (i64 r0 = 0; r0 < g.m; r0 += chunk) {
    const i64 r1 = std::min(g.m, r0 + chunk);
    i64 j = 0;
    for (; j + 2 <= g.n; j += 2) tn_column_pair(g, j, r0, r1);
    if (j < g.n) tn_lone_column(g, j, r0, r1);
  }
}

// N vectors of products of one inner index.
template <int N>
struct products {
  sse::d2 v[N];
};

// TT: N vectors of two independent sums each. u(l) gives the products of inner index l. The
// products are summed in groups of four, g(q) = ((u(4q) + u(4q+1)) + u(4q+2)) + u(4q+3); the
// groups are split-summed with step S and W partial sums, no peel (fewer than S groups: summed in
// order from +0.0); then the k mod 4 remaining products are added one at a time.
template <int S, int W, int N, class Products>
VEK_INLINE products<N> tt_lanes(i64 k, Products u) {
  const i64 groups = k / 4;
  auto group = [&](i64 q) VEK_INLINE_LAMBDA {
    const i64 l = 4 * q;
    products<N> x = u(l);
    static_for<3>([&](auto h) VEK_INLINE_LAMBDA {
      const products<N> y = u(l + 1 + h);
      static_for<N>([&](auto r) VEK_INLINE_LAMBDA { x.v[r] = add(x.v[r], y.v[r]); });
    });
    return x;
  };
  products<N> sum;
  static_for<N>([&](auto r) VEK_INLINE_LAMBDA { sum.v[r] = sse::zero<double>(); });
  i64 q = 0;
  if (groups >= S) {
    sse::d2 part[W][N];
    static_for<W>([&](auto w) VEK_INLINE_LAMBDA { static_for<N>([&](auto r) VEK_INLINE_LAMBDA { part[w][r] = sse::zero<double>(); }); });
    for (; q + S <= groups; q += S) {
      static_for<S>([&](auto h) VEK_INLINE_LAMBDA {
        const products<N> x = group(q + h);
        static_for<N>([&](auto r) VEK_INLINE_LAMBDA { part[h % W][r] = add(part[h % W][r], x.v[r]); });
      });
    }
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA {
      if constexpr (W == 2) sum.v[r] = add(part[0][r], part[1][r]);
      else sum.v[r] = add(add(part[0][r], part[2][r]), add(part[1][r], part[3][r]));
    });
  }
  for (; q < groups; ++q) {
    const products<N> x = group(q);
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA { sum.v[r] = add(sum.v[r], x.v[r]); });
  }
  for (i64 l = 4 * groups; l < k; ++l) {
    const products<N> x = u(l);
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA { sum.v[r] = add(sum.v[r], x.v[r]); });
  }
  return sum;
}

// TT, a column pair: each of R rows from i forms its two sums (lanes: columns j, j+1) with S = 2,
// W = 2; the R rows share the loads of B.
template <int R>
VEK_INLINE void tt_pair_rows(const gemm_args& g, i64 i, i64 j) {
  const double* a = g.a + i * g.lda;
  const double* bj = g.b + j;
  const i64 lda = g.lda, ldb = g.ldb;
  const products<R> s = tt_lanes<2, 2, R>(g.k, [&](i64 l) VEK_INLINE_LAMBDA {
    prefetch(bj, 8 + l * ldb);  // the line of the pairs to come (a hint; nothing is read there)
    const sse::d2 bv = sse::loadu(bj + l * ldb);
    products<R> x;
    static_for<R>([&](auto r) VEK_INLINE_LAMBDA { x.v[r] = mul(sse::splat(vek::load(a + r * lda + l)), bv); });
    return x;
  });
  static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
    double* c0 = g.c + i + r + j * g.ldc;
    double* c1 = c0 + g.ldc;
    const sse::d2 old_c = g.beta == 0.0 ? sse::zero<double>() : load_pair(c0, c1);
    store_pair(c0, c1, dot_result(g, old_c, s.v[r]));
  });
}

// TT, the last column of an odd n: each row one sum with S = 8, W = 4; R = 2 rows at a time (the
// lanes), or the last row alone.
template <int R>
VEK_INLINE void tt_lone_rows(const gemm_args& g, i64 i, i64 j) {
  const double* a0 = g.a + i * g.lda;
  const double* a1 = R == 2 ? a0 + g.lda : a0;
  const double* bj = g.b + j;
  const i64 ldb = g.ldb;
  const products<1> s = tt_lanes<8, 4, 1>(g.k, [&](i64 l) VEK_INLINE_LAMBDA {
    return products<1>{{mul(load_pair(a0 + l, a1 + l), sse::splat(vek::load(bj + l * ldb)))}};
  });
  double* c0 = g.c + i + j * g.ldc;
  if constexpr (R == 2) {
    const sse::d2 old_c = g.beta == 0.0 ? sse::zero<double>() : sse::loadu(c0);
    sse::storeu(c0, dot_result(g, old_c, s.v[0]));
  } else {
    vek::store(c0, sse::low(dot_result(g, sse::set_low(g.beta == 0.0 ? 0.0 : vek::load(c0)), s.v[0])));
  }
}

// TT, rows [r0, r1) of the column pair from j, two rows at a time.
[[gnu::flatten]] void tt_column_pair(const gemm_args& g, i64 j, i64 r0, i64 r1) {
  i64 i = r0;
  for (; i + 2 <= r1; i += 2) tt_pair_rows<2>(g, i, j);
  if (i < r1) tt_pair_rows<1>(g, i, j);
}

// TT, rows [r0, r1) of the last column j of an odd n.
[[gnu::flatten]] void tt_lone_column(const gemm_args& g, i64 j, i64 r0, i64 r1) {
  i64 i = r0;
  for (; i + 2 <= r1; i += 2) tt_lone_rows<2>(g, i, j);
  if (i < r1) tt_lone_rows<1>(g, i, j);
}

// TT: op(A) = A^T read down columns of A, op(B) = B^T read across rows of B (stride ldb); rows
// in chunks as in TN.
void tt_form(const gemm_args& g) {
  const i64 chunk = rows_per_pass(g);
  for (i64 r0 = 0; r0 < g.m; r0 += chunk) {
    const i64 r1 = std::min(g.m, r0 + chunk);
    i64 j = 0;
    for (; j + 2 <= g.n; j += 2) tt_column_pair(g, j, r0, r1);
    if (j < g.n) tt_lone_column(g, j, r0, r1);
  }
}

// The dot form of the plain GEMM's shell (real_scale.hpp): TN or TT.
struct dot_form {
  static void form(const gemm_args& g, bool b_transposed) {
    if (b_transposed) tt_form(g);
    else tn_form(g);
  }
};

}  // namespace
}  // namespace vek::real_scale

VEK_API void vek_blas_qj_dgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                   const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                                   const double* b, const vek_int* ldb, const double* beta, double* c,
                                   const vek_int* ldc) {
  using namespace vek::real_scale;
  plain_gemm<rules, dot_form>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
