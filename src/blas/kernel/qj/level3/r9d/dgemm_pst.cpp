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

#include "blas/kernel/qj/level3/r9d/dgemm_scale.hpp"

namespace vek::dgemm_scale {
namespace {

struct gemm_args {
  i64 m, n, k;
  double alpha, beta;
  const double* a;
  i64 lda;
  const double* b;
  i64 ldb;
  double* c;
  i64 ldc;
};

DGEMM_SCALE_INLINE __m128d add(__m128d x, __m128d y) { return _mm_add_pd(x, y); }
DGEMM_SCALE_INLINE __m128d mul(__m128d x, __m128d y) { return _mm_mul_pd(x, y); }

// The beta pass of the plain GEMM over one column: beta = 1 leaves the column alone.
inline void beta_pass(i64 m, double beta, double* c) {
  if (beta == 0.0) scale_column<true>(m, beta, c);
  else if (beta != 1.0) scale_column<false>(m, beta, c);
}

// ======================================================================================
// Update form
// ======================================================================================

// b(l, j): B(l, j) as stored, B(j, l) when B is transposed.
template <bool TransB>
DGEMM_SCALE_INLINE double b_at(const gemm_args& g, i64 l, i64 j) {
  return TransB ? get(g.b + j + l * g.ldb) : get(g.b + l + j * g.ldb);
}

// The multipliers of one step of L inner indices for NC columns: t(l, c) = alpha*b(l0 + l, j + c),
// rounded once, as scalars and as doubled pairs.
template <int L, int NC>
struct multipliers {
  double s[L][NC];
  __m128d v[L][NC];
};

template <bool TransB, int L, int NC>
DGEMM_SCALE_INLINE multipliers<L, NC> form_multipliers(const gemm_args& g, i64 l0, i64 j) {
  multipliers<L, NC> t;
  unroll<L>([&](auto l) {
    unroll<NC>([&](auto c) {
      t.s[l][c] = g.alpha * b_at<TransB>(g, l0 + l, j + c);
      t.v[l][c] = _mm_set1_pd(t.s[l][c]);
    });
  });
  return t;
}

// Row i of the columns cc: C(i, c) += t(l, c)*A(i, l) for l = 0 .. L-1 in order (a points at the
// step's first column of A).
template <int L, int NC>
DGEMM_SCALE_INLINE void update_row(const multipliers<L, NC>& t, const double* a, i64 lda, double* const (&cc)[NC],
                                   i64 i) {
  unroll<NC>([&](auto c) {
    double x = get(cc[c] + i);
    unroll<L>([&](auto l) { x = x + t.s[l][c] * get(a + i + l * lda); });
    put(cc[c] + i, x);
  });
}

// The peeled first row of a lone column that starts 8 bytes past a 16-byte boundary, in a step of
// eight: the first four products join C one at a time, the last four are summed on their own and
// then added.
DGEMM_SCALE_INLINE void update_row_grouped(const multipliers<8, 1>& t, const double* a, i64 lda, double* c) {
  double p[8];
  unroll<8>([&](auto l) { p[l] = t.s[l][0] * get(a + l * lda); });
  const double head = (((get(c) + p[0]) + p[1]) + p[2]) + p[3];
  const double tail = ((p[4] + p[5]) + p[6]) + p[7];
  put(c, head + tail);
}

// Rows i, i+1, ... in blocks of R (R/2 pairs per column), while a whole block fits below end.
// Each pair of each column takes the step's products in increasing l. Returns the first row left.
template <int L, int NC, int R, bool Aligned>
DGEMM_SCALE_INLINE i64 update_rows(const multipliers<L, NC>& t, const double* a, i64 lda, double* const (&cc)[NC], i64 i,
                                   i64 end) {
  double* col[NC];
  unroll<NC>([&](auto c) { col[c] = cc[c]; });
  for (; i + R <= end; i += R) {
    __m128d x[NC][R / 2];
    unroll<NC>([&](auto c) { unroll<R / 2>([&](auto r) { x[c][r] = load2<Aligned>(col[c] + i + 2 * r); }); });
    unroll<L>([&](auto l) {
      const double* al = a + i + l * lda;
      unroll<R / 2>([&](auto r) {
        const __m128d av = _mm_loadu_pd(al + 2 * r);
        unroll<NC>([&](auto c) { x[c][r] = add(x[c][r], mul(t.v[l][c], av)); });
      });
    });
    unroll<NC>([&](auto c) { unroll<R / 2>([&](auto r) { store2<Aligned>(col[c] + i + 2 * r, x[c][r]); }); });
  }
  return i;
}

// How the rows of a column set are walked: a peel of row 0 when the last column of the set starts
// 8 bytes past a 16-byte boundary (after it, that column is aligned), whether the peeled row is the
// one with the grouped order, and whether every column of the set is then 16-byte aligned.
struct row_plan {
  bool peel, grouped, aligned;
};

template <int NC>
DGEMM_SCALE_INLINE row_plan plan_rows(const gemm_args& g, double* const (&cc)[NC]) {
  const unsigned ph = phase16(cc[NC - 1]);
  row_plan plan;
  plan.peel = ph == 8;
  plan.grouped = NC == 1 && ph == 8 && g.m >= 3;
  plan.aligned = (ph & 7u) == 0 && (NC == 1 || (g.ldc & 1) == 0);
  return plan;
}

// One step: L inner indices from l0, for the NC columns from j.
template <bool TransB, int L, int NC>
[[gnu::flatten]] void update_step(const gemm_args& g, i64 l0, i64 j, double* const (&cc)[NC], row_plan plan) {
  const multipliers<L, NC> t = form_multipliers<TransB, L, NC>(g, l0, j);
  const double* a = g.a + l0 * g.lda;
  i64 i = 0;
  if (plan.peel) {
    if constexpr (L == 8 && NC == 1) {
      if (plan.grouped) update_row_grouped(t, a, g.lda, cc[0]);
      else update_row<L, NC>(t, a, g.lda, cc, 0);
    } else {
      update_row<L, NC>(t, a, g.lda, cc, 0);
    }
    i = 1;
  }
  if (plan.aligned) {
    i = update_rows<L, NC, 8, true>(t, a, g.lda, cc, i, g.m);
    i = update_rows<L, NC, 2, true>(t, a, g.lda, cc, i, g.m);
  } else {
    i = update_rows<L, NC, 8, false>(t, a, g.lda, cc, i, g.m);
    i = update_rows<L, NC, 2, false>(t, a, g.lda, cc, i, g.m);
  }
  if (i < g.m) update_row<L, NC>(t, a, g.lda, cc, i);
}

// The NC columns from j: beta pass, then the steps of eight in increasing l, then the k mod 8
// remaining inner indices in one last step (the steps of four, two and one that it stands for
// give the same bits: every row still takes its products in increasing l, and the grouped order
// belongs to the steps of eight only).
template <bool TransB, int NC>
void update_columns(const gemm_args& g, i64 j) {
  double* cc[NC];
  unroll<NC>([&](auto c) { cc[c] = g.c + (j + c) * g.ldc; });
  unroll<NC>([&](auto c) { beta_pass(g.m, g.beta, cc[c]); });
  const row_plan plan = plan_rows<NC>(g, cc);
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

// A prefetch hint for the element elems past p: the address may lie past the end of the operand
// (nothing is read from it), so it is formed as an integer.
DGEMM_SCALE_INLINE void prefetch(const double* p, i64 elems) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + 8 * elems), _MM_HINT_T0);
}

// Two lanes from two addresses, and back; neither needs more than 8-byte alignment.
DGEMM_SCALE_INLINE __m128d load_pair(const double* p0, const double* p1) {
  return _mm_loadh_pd(_mm_loadl_pd(_mm_setzero_pd(), p0), p1);
}
DGEMM_SCALE_INLINE double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
DGEMM_SCALE_INLINE void store_pair(double* p0, double* p1, __m128d v) {
  put(p0, _mm_cvtsd_f64(v));
  put(p1, lane1(v));
}

// Few rows (R = m <= 3, below any vector of rows): 2*NP columns from j held in registers over the
// inner indices [l0, l1), the lanes of a pair being two neighbouring columns, (C(i, j), C(i, j+1)).
// For each l the multipliers (alpha*b(l, j), alpha*b(l, j+1)) are formed once and every row adds
// its products: the same order, element by element, as the steps above.
template <bool TransB, int R, int NP>
[[gnu::flatten]] void update_few_rows(const gemm_args& g, i64 j, i64 l0, i64 l1) {
  double* c = g.c + j * g.ldc;
  const i64 ldc = g.ldc, lda = g.lda, ldb = g.ldb;
  __m128d x[R][NP];
  unroll<R>([&](auto i) {
    unroll<NP>([&](auto q) { x[i][q] = load_pair(c + i + 2 * q * ldc, c + i + (2 * q + 1) * ldc); });
  });
  const __m128d alpha = _mm_set1_pd(g.alpha);
  const double* b = TransB ? g.b + j : g.b + j * ldb;
  const double* a = g.a + l0 * lda;
  for (i64 l = l0; l < l1; ++l, a += lda) {
    // A transposed B is read across its rows, one cache line per inner index: ask early for the
    // line the columns eight to the right will use (a hint; nothing is read there).
    if constexpr (TransB) prefetch(b, 8 + l * ldb);
    __m128d t[NP];
    unroll<NP>([&](auto q) {
      const __m128d bp = TransB ? _mm_loadu_pd(b + 2 * q + l * ldb) : load_pair(b + l + 2 * q * ldb, b + l + (2 * q + 1) * ldb);
      t[q] = mul(alpha, bp);
    });
    unroll<R>([&](auto i) {
      const __m128d av = _mm_set1_pd(get(a + i));
      unroll<NP>([&](auto q) { x[i][q] = add(x[i][q], mul(t[q], av)); });
    });
  }
  unroll<R>([&](auto i) {
    unroll<NP>([&](auto q) { store_pair(c + i + 2 * q * ldc, c + i + (2 * q + 1) * ldc, x[i][q]); });
  });
}

template <bool TransB, int NP>
void update_few_rows_of(const gemm_args& g, i64 j, i64 l0, i64 l1) {
  switch (g.m) {
    case 1: update_few_rows<TransB, 1, NP>(g, j, l0, l1); break;
    case 2: update_few_rows<TransB, 2, NP>(g, j, l0, l1); break;
    default: update_few_rows<TransB, 3, NP>(g, j, l0, l1); break;
  }
}

// Columns in pairs, then the last one alone when n is odd. With at most 3 rows the pairs go four
// or two columns at a time in registers, over blocks of inner indices (so that a transposed B,
// read across its rows, is walked a few cache lines at a time); every column has had its beta
// pass before its first product.
template <bool TransB>
void update_form(const gemm_args& g) {
  const i64 paired = 2 * (g.n / 2);
  if (g.m <= 3) {
    constexpr i64 depth_block = 64;
    for (i64 j = 0; j < paired; ++j) beta_pass(g.m, g.beta, g.c + j * g.ldc);
    for (i64 l0 = 0; l0 < g.k; l0 += depth_block) {
      const i64 l1 = std::min(g.k, l0 + depth_block);
      i64 j = 0;
      for (; j + 4 <= paired; j += 4) update_few_rows_of<TransB, 2>(g, j, l0, l1);
      if (j < paired) update_few_rows_of<TransB, 1>(g, j, l0, l1);
    }
  } else {
    for (i64 j = 0; j < paired; j += 2) update_columns<TransB, 2>(g, j);
  }
  if (paired < g.n) update_columns<TransB, 1>(g, paired);
}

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
DGEMM_SCALE_INLINE __m128d dot_result(const gemm_args& g, __m128d old_c, __m128d s) {
  const __m128d as = mul(_mm_set1_pd(g.alpha), s);
  return g.beta == 0.0 ? as : add(mul(_mm_set1_pd(g.beta), old_c), as);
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
DGEMM_SCALE_INLINE __m128d reduce(const __m128d (&v)[4]) {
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
DGEMM_SCALE_INLINE void tn_block(const gemm_args& g, i64 i, i64 j, const double* peel_col) {
  using P = lane_pairs<NA, NB>;
  const i64 k = g.k;
  const double* ac[NA];
  const double* bc[NB];
  unroll<NA>([&](auto ia) { ac[ia] = g.a + (i + ia) * g.lda; });
  unroll<NB>([&](auto ib) { bc[ib] = g.b + (j + ib) * g.ldb; });

  // The two lanes of term l of pair q.
  auto terms = [&](auto q, i64 l) __attribute__((always_inline)) {
    constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
    const __m128d av = a0 == a1 ? _mm_set1_pd(get(ac[a0] + l)) : load_pair(ac[a0] + l, ac[a1] + l);
    const __m128d bv = b0 == b1 ? _mm_set1_pd(get(bc[b0] + l)) : load_pair(bc[b0] + l, bc[b1] + l);
    return mul(av, bv);
  };

  __m128d s[P::count];
  const unsigned ph = phase16(peel_col);
  const i64 p = ph == 8 ? 1 : 0;
  i64 l = 0;
  if ((ph & 7u) != 0 || k < p + S) {
    // The plain sequential sums from +0.0.
    unroll<P::count>([&](auto q) { s[q] = _mm_setzero_pd(); });
  } else {
    __m128d v[NA][NB][4];
    unroll<NA>([&](auto ia) {
      unroll<NB>([&](auto ib) {
        unroll<4>([&](auto h) { v[ia][ib][h] = _mm_setzero_pd(); });
        // The peeled first term joins P0, which starts at +0.0.
        if (p != 0) v[ia][ib][0] = _mm_set_sd(0.0 + get(ac[ia]) * get(bc[ib]));
      });
    });
    // Whole steps: term l goes to P((l - p) mod W), i.e. pair h of the step to v[h mod (W/2)].
    const i64 end = p + S * ((k - p) / S);
    for (l = p; l < end; l += S) {
      unroll<S / 2>([&](auto h) {
        __m128d av[NA], bv[NB];
        unroll<NA>([&](auto ia) { av[ia] = _mm_loadu_pd(ac[ia] + l + 2 * h); });
        unroll<NB>([&](auto ib) { bv[ib] = _mm_loadu_pd(bc[ib] + l + 2 * h); });
        unroll<NA>([&](auto ia) {
          unroll<NB>([&](auto ib) {
            constexpr int pairs = Widths::of(ia, ib) / 2;
            __m128d& acc = v[ia][ib][h % pairs];
            acc = add(acc, mul(av[ia], bv[ib]));
          });
        });
      });
    }
    // Combination: each sum's two reduced values added, two sums side by side.
    unroll<P::count>([&](auto q) {
      constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
      const __m128d r0 = reduce<Widths::of(a0, b0)>(v[a0][b0]);
      const __m128d r1 = reduce<Widths::of(a1, b1)>(v[a1][b1]);
      s[q] = add(_mm_unpacklo_pd(r0, r1), _mm_unpackhi_pd(r0, r1));
    });
  }
  // The terms left (all of them for the sequential sums), one at a time.
  for (; l < k; ++l) unroll<P::count>([&](auto q) { s[q] = add(s[q], terms(q, l)); });

  unroll<P::count>([&](auto q) {
    constexpr int a0 = P::ia(q, 0), a1 = P::ia(q, 1), b0 = P::ib(q, 0), b1 = P::ib(q, 1);
    double* c0 = g.c + (i + a0) + (j + b0) * g.ldc;
    double* c1 = g.c + (i + a1) + (j + b1) * g.ldc;
    if constexpr (P::single) {
      put(c0, _mm_cvtsd_f64(dot_result(g, _mm_set_sd(g.beta == 0.0 ? 0.0 : get(c0)), s[q])));
    } else if constexpr (P::by_rows) {
      const __m128d old_c = g.beta == 0.0 ? _mm_setzero_pd() : _mm_loadu_pd(c0);
      _mm_storeu_pd(c0, dot_result(g, old_c, s[q]));
    } else {
      const __m128d old_c = g.beta == 0.0 ? _mm_setzero_pd() : load_pair(c0, c1);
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
  __m128d v[N];
};

// TT: N vectors of two independent sums each. u(l) gives the products of inner index l. The
// products are summed in groups of four, g(q) = ((u(4q) + u(4q+1)) + u(4q+2)) + u(4q+3); the
// groups are split-summed with step S and W partial sums, no peel (fewer than S groups: summed in
// order from +0.0); then the k mod 4 remaining products are added one at a time.
template <int S, int W, int N, class Products>
DGEMM_SCALE_INLINE products<N> tt_lanes(i64 k, Products u) {
  const i64 groups = k / 4;
  auto group = [&](i64 q) __attribute__((always_inline)) {
    const i64 l = 4 * q;
    products<N> x = u(l);
    unroll<3>([&](auto h) {
      const products<N> y = u(l + 1 + h);
      unroll<N>([&](auto r) { x.v[r] = add(x.v[r], y.v[r]); });
    });
    return x;
  };
  products<N> sum;
  unroll<N>([&](auto r) { sum.v[r] = _mm_setzero_pd(); });
  i64 q = 0;
  if (groups >= S) {
    __m128d part[W][N];
    unroll<W>([&](auto w) { unroll<N>([&](auto r) { part[w][r] = _mm_setzero_pd(); }); });
    for (; q + S <= groups; q += S) {
      unroll<S>([&](auto h) {
        const products<N> x = group(q + h);
        unroll<N>([&](auto r) { part[h % W][r] = add(part[h % W][r], x.v[r]); });
      });
    }
    unroll<N>([&](auto r) {
      if constexpr (W == 2) sum.v[r] = add(part[0][r], part[1][r]);
      else sum.v[r] = add(add(part[0][r], part[2][r]), add(part[1][r], part[3][r]));
    });
  }
  for (; q < groups; ++q) {
    const products<N> x = group(q);
    unroll<N>([&](auto r) { sum.v[r] = add(sum.v[r], x.v[r]); });
  }
  for (i64 l = 4 * groups; l < k; ++l) {
    const products<N> x = u(l);
    unroll<N>([&](auto r) { sum.v[r] = add(sum.v[r], x.v[r]); });
  }
  return sum;
}

// TT, a column pair: each of R rows from i forms its two sums (lanes: columns j, j+1) with S = 2,
// W = 2; the R rows share the loads of B.
template <int R>
DGEMM_SCALE_INLINE void tt_pair_rows(const gemm_args& g, i64 i, i64 j) {
  const double* a = g.a + i * g.lda;
  const double* bj = g.b + j;
  const i64 lda = g.lda, ldb = g.ldb;
  const products<R> s = tt_lanes<2, 2, R>(g.k, [&](i64 l) __attribute__((always_inline)) {
    prefetch(bj, 8 + l * ldb);  // the line of the pairs to come (a hint; nothing is read there)
    const __m128d bv = _mm_loadu_pd(bj + l * ldb);
    products<R> x;
    unroll<R>([&](auto r) { x.v[r] = mul(_mm_set1_pd(get(a + r * lda + l)), bv); });
    return x;
  });
  unroll<R>([&](auto r) {
    double* c0 = g.c + i + r + j * g.ldc;
    double* c1 = c0 + g.ldc;
    const __m128d old_c = g.beta == 0.0 ? _mm_setzero_pd() : load_pair(c0, c1);
    store_pair(c0, c1, dot_result(g, old_c, s.v[r]));
  });
}

// TT, the last column of an odd n: each row one sum with S = 8, W = 4; R = 2 rows at a time (the
// lanes), or the last row alone.
template <int R>
DGEMM_SCALE_INLINE void tt_lone_rows(const gemm_args& g, i64 i, i64 j) {
  const double* a0 = g.a + i * g.lda;
  const double* a1 = R == 2 ? a0 + g.lda : a0;
  const double* bj = g.b + j;
  const i64 ldb = g.ldb;
  const products<1> s = tt_lanes<8, 4, 1>(g.k, [&](i64 l) __attribute__((always_inline)) {
    return products<1>{{mul(load_pair(a0 + l, a1 + l), _mm_set1_pd(get(bj + l * ldb)))}};
  });
  double* c0 = g.c + i + j * g.ldc;
  if constexpr (R == 2) {
    const __m128d old_c = g.beta == 0.0 ? _mm_setzero_pd() : _mm_loadu_pd(c0);
    _mm_storeu_pd(c0, dot_result(g, old_c, s.v[0]));
  } else {
    put(c0, _mm_cvtsd_f64(dot_result(g, _mm_set_sd(g.beta == 0.0 ? 0.0 : get(c0)), s.v[0])));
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

}  // namespace
}  // namespace vek::dgemm_scale

VEK_API void vek_blas_qj_dgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                   const vek_int* k, const double* alpha, const double* a, const vek_int* lda,
                                   const double* b, const vek_int* ldb, const double* beta, double* c,
                                   const vek_int* ldc) {
  using namespace vek::dgemm_scale;
  const gemm_args g{*m, *n, *k, *alpha, *beta, a, *lda, b, *ldb, c, *ldc};
  if (g.m <= 0 || g.n <= 0) return;
  if (g.k <= 0) {
    // Nothing to add: only beta acts, in both forms.
    for (vek::i64 j = 0; j < g.n; ++j) beta_pass(g.m, g.beta, g.c + j * g.ldc);
    return;
  }
  const bool a_as_stored = as_stored(transa), b_as_stored = as_stored(transb);
  if (a_as_stored) {
    if (b_as_stored) update_form<false>(g);
    else update_form<true>(g);
  } else {
    if (b_as_stored) tn_form(g);
    else tt_form(g);
  }
}
