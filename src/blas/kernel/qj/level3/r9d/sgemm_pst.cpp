// The plain single-precision GEMM, C := alpha*op(A)*op(B) + beta*C, computed on the operands where
// they lie: no packing, no work memory, all four transpose cases. It is the fallback of the blocked
// engine for products below one register block and whenever the engine has no work block.
//
// Every element is rounded in one fixed order, which depends neither on where the operands lie
// nor on how B is stored (NN and NT give the same bits on the same values, and so do TN and TT):
//
// Update form (op(A) = A: NN, NT), shared with the double precision (real_scale.hpp) without its
// grouped element. Per column j, beta is applied first (beta = 0 stores +0.0 without reading C,
// beta = 1 does nothing, anything else, NaN included, gives beta*C); then, for l in increasing
// order, t = alpha*b(l, j) is rounded once and C(i, j) += t*A(i, l) for every row.
//
// Dot form (op(A) = A transposed: TN, TT). Each element is s = sum over l of x(l) =
// A(l, i)*b(l, j), each product rounded, summed as four partial sums: with G = floor(k/4),
// P(r) = x(r) + x(4 + r) + ... + x(4(G-1) + r) in increasing l from +0.0, for r = 0 .. 3; then
// s = (P(0) + P(2)) + (P(1) + P(3)), to which x(4G) .. x(k-1) are added one at a time. The four
// lanes of a vector of products over four consecutive l are those partial sums. Then
// C := beta*C + alpha*s (two rounded products, one addition; beta = 1 still multiplies), or alpha*s
// stored without reading C when beta is zero.
//
// For k <= 0 only the beta pass is made, in both forms: C unchanged for beta = 1, +0.0 for
// beta = 0, beta*C otherwise. (The dot form's formula would give beta*C + alpha*0 instead, which
// turns -0.0 into +0.0, yields a negative zero for beta = 0 with a negative alpha and NaN for an
// infinite alpha, and would make the result of an empty product depend on transa.)
#include <algorithm>

#include "blas/kernel/qj/level3/r9d/real_scale.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

namespace vek::real_scale {
namespace {

using args = pst_args<float>;
using V = sse::f4;

// The update form takes every element in the plain column order, and keeps the columns in
// registers up to 7 rows (below two vectors of rows).
constexpr update_rules rules{peel_order::sequential, 7};

// ======================================================================================
// Dot form
// ======================================================================================

// Lane q of the result is (P(0) + P(2)) + (P(1) + P(3)) of the partial sums held in v[q].
VEK_INLINE V combine4(V v0, V v1, V v2, V v3) {
  const V t01 = sse::add(sse::unpacklo(v0, v1), sse::unpackhi(v0, v1));  // P0+P2, P0+P2, P1+P3, P1+P3
  const V t23 = sse::add(sse::unpacklo(v2, v3), sse::unpackhi(v2, v3));
  return sse::add(sse::movelh(t01, t23), sse::movehl(t23, t01));
}

// Lane h of v as a scalar.
template <int H>
VEK_INLINE float lane(V v) {
  return sse::low(sse::shuffle<H, H, H, H>(v, v));
}

// The sums of a block of NA rows (from i) by NB columns (from j) of C, numbered q = ia + NA*ib as C
// stores them, travel four to a vector: vector w holds sums 4w .. 4w+3 (lanes past the last sum
// hold a discarded zero).
template <int NA, int NB>
struct block_lanes {
  static constexpr int sums = NA * NB;
  static constexpr int vectors = (sums + 3) / 4;
  static constexpr int ia(int q) { return q % NA; }
  static constexpr int ib(int q) { return q / NA; }
  static constexpr bool used(int q) { return q < sums; }
};

// The NA x NB block of dot products at rows i, columns j of C, over the whole of k in the order of
// the top of the file, then stored into C. B is read down its columns (TN) or across its rows (TT).
template <bool TransB, int NA, int NB>
VEK_INLINE void dot_block(const args& g, i64 i, i64 j) {
  using P = block_lanes<NA, NB>;
  const i64 k = g.k, lda = g.lda, ldb = g.ldb, ldc = g.ldc;
  const i64 k4 = 4 * (k / 4);
  const float* ac[NA];  // column i + ia of A: row i + ia of op(A)
  static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA { ac[ia] = g.a + (i + ia) * lda; });

  // b(l, j + ib): down column j + ib of B, or across row l of B.
  auto b_at = [&](i64 l, int ib) VEK_INLINE_LAMBDA {
    return TransB ? vek::load(g.b + (j + ib) + l * ldb) : vek::load(g.b + l + (j + ib) * ldb);
  };

  // The partial sums: lane r of acc[q] is P(r) of sum q.
  V acc[4 * P::vectors];
  static_for<4 * P::vectors>([&](auto q) VEK_INLINE_LAMBDA { acc[q] = sse::zero<float>(); });
  for (i64 l = 0; l < k4; l += 4) {
    V bv[NB];
    if constexpr (!TransB) {
      static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA { bv[ib] = sse::loadu(g.b + l + (j + ib) * ldb); });
    } else if constexpr (NB == 2) {
      // Columns j and j+1 of op(B) are 8 neighbouring bytes of each row of B.
      const float* r = g.b + j + l * ldb;
      const V x01 = sse::load_high_half(sse::load_low_half(sse::zero<float>(), r), r + ldb);                // b(l, j), b(l, j+1), b(l+1, j), ..
      const V x23 = sse::load_high_half(sse::load_low_half(sse::zero<float>(), r + 2 * ldb), r + 3 * ldb);  // .. the same for l+2, l+3
      bv[0] = sse::shuffle<0, 2, 0, 2>(x01, x23);
      bv[1] = sse::shuffle<1, 3, 1, 3>(x01, x23);
    } else {
      bv[0] = gather(g.b + j + l * ldb, ldb);
    }
    static_for<NA>([&](auto ia) VEK_INLINE_LAMBDA {
      const V av = sse::loadu(ac[ia] + l);
      static_for<NB>([&](auto ib) VEK_INLINE_LAMBDA {
        V& x = acc[ia + NA * ib];
        x = sse::add(x, sse::mul(av, bv[ib]));
      });
    });
  }

  // The combined partial sums, four sums to a vector (nothing to combine below four terms).
  V s[P::vectors];
  static_for<P::vectors>([&](auto w) VEK_INLINE_LAMBDA {
    s[w] = k4 == 0 ? sse::zero<float>() : combine4(acc[4 * w], acc[4 * w + 1], acc[4 * w + 2], acc[4 * w + 3]);
  });

  // The k mod 4 last terms, one at a time, every sum of a vector at once.
  for (i64 l = k4; l < k; ++l) {
    static_for<P::vectors>([&](auto w) VEK_INLINE_LAMBDA {
      constexpr int q0 = 4 * w;
      V av, bv;
      if constexpr (NA >= 4) {
        // Four neighbouring rows of one column of C.
        av = gather(ac[P::ia(q0)] + l, lda);
        bv = sse::splat(b_at(l, P::ib(q0)));
      } else {
        auto a_lane = [&](auto h) { return P::used(q0 + h) ? vek::load(ac[P::ia(q0 + h)] + l) : 0.0f; };
        auto b_lane = [&](auto h) { return P::used(q0 + h) ? b_at(l, P::ib(q0 + h)) : 0.0f; };
        av = sse::set_lanes(a_lane(std::integral_constant<int, 0>{}), a_lane(std::integral_constant<int, 1>{}),
                         a_lane(std::integral_constant<int, 2>{}), a_lane(std::integral_constant<int, 3>{}));
        bv = sse::set_lanes(b_lane(std::integral_constant<int, 0>{}), b_lane(std::integral_constant<int, 1>{}),
                         b_lane(std::integral_constant<int, 2>{}), b_lane(std::integral_constant<int, 3>{}));
      }
      s[w] = sse::add(s[w], sse::mul(av, bv));
    });
  }

  // C := beta*C + alpha*s, or alpha*s without reading C.
  const bool read_c = g.beta != 0.0f;
  const V alpha = sse::splat(g.alpha), beta = sse::splat(g.beta);
  static_for<P::vectors>([&](auto w) VEK_INLINE_LAMBDA {
    constexpr int q0 = 4 * w;
    float* c0 = g.c + (i + P::ia(q0)) + (j + P::ib(q0)) * ldc;
    const V as = sse::mul(alpha, s[w]);
    if constexpr (NA >= 4) {
      // Four neighbouring rows of one column.
      const V r = read_c ? sse::add(sse::mul(beta, sse::loadu(c0)), as) : as;
      sse::storeu(c0, r);
    } else if constexpr (NA == 2) {
      // Row pairs of one column (NB = 1) or of two (NB = 2).
      V old = sse::zero<float>();
      if (read_c) {
        old = sse::load_low_half(old, c0);
        if constexpr (NB == 2) old = sse::load_high_half(old, c0 + ldc);
      }
      const V r = read_c ? sse::add(sse::mul(beta, old), as) : as;
      sse::store_pair(c0, r);
      if constexpr (NB == 2) sse::store_high_pair(c0 + ldc, r);
    } else {
      // One row: the sums of its NB columns, ldc apart.
      V old = sse::zero<float>();
      if (read_c) old = NB == 2 ? sse::set_lanes(vek::load(c0), vek::load(c0 + ldc), 0.0f, 0.0f) : sse::set_low(vek::load(c0));
      const V r = read_c ? sse::add(sse::mul(beta, old), as) : as;
      vek::store(c0, sse::low(r));
      if constexpr (NB == 2) vek::store(c0 + ldc, lane<1>(r));
    }
  });
}

// Rows of C per pass over the columns: chunks whose rows of op(A) (k floats each) fill about 64 KB,
// so that they stay in cache while every column of B meets them, and A is read from memory once.
// A multiple of 8, so that no block of rows is cut.
i64 rows_per_pass(const args& g) { return std::max<i64>(8, ((i64{1} << 14) / g.k) & ~i64{7}); }

// Rows [r0, r1) of every column: column pairs in blocks of 4, 2 and 1 rows (each column of A is
// read once per pair), then the last column of an odd n in blocks of 8, 4, 2 and 1 rows.
template <bool TransB>
[[gnu::flatten]] void dot_rows(const args& g, i64 r0, i64 r1) {
  i64 j = 0;
  for (; j + 2 <= g.n; j += 2) {
    i64 i = r0;
    for (; i + 4 <= r1; i += 4) dot_block<TransB, 4, 2>(g, i, j);
    if (i + 2 <= r1) {
      dot_block<TransB, 2, 2>(g, i, j);
      i += 2;
    }
    if (i < r1) dot_block<TransB, 1, 2>(g, i, j);
  }
  if (j < g.n) {
    i64 i = r0;
    for (; i + 8 <= r1; i += 8) dot_block<TransB, 8, 1>(g, i, j);
    if (i + 4 <= r1) {
      dot_block<TransB, 4, 1>(g, i, j);
      i += 4;
    }
    if (i + 2 <= r1) {
      dot_block<TransB, 2, 1>(g, i, j);
      i += 2;
    }
    if (i < r1) dot_block<TransB, 1, 1>(g, i, j);
  }
}

// Depths below this take the short-depth form (the values of a column of B it broadcasts stay in
// registers).
constexpr int short_depth = 8;

// Short depth (K = k below short_depth), where a block's sums would cost more to combine than to
// form: the sums of four neighbouring rows of a column of C travel in the four lanes of a vector
// instead. The rows go in chunks of up to 128 (a multiple of 4): the chunk's values of op(A) are
// first copied, transposed, into a small table on the stack, so that every column of C then reads
// them as vectors, and C is walked down its columns. The same order, element by element: with
// K >= 4 the four partial sums are +0.0 + x(r), combined as (P(0) + P(2)) + (P(1) + P(3)), then
// x(4) .. x(K-1) are added one at a time; with K < 4 the sum runs from +0.0.
template <bool TransB, int K>
[[gnu::flatten]] void short_depth_chunk(const args& g, i64 r0, i64 rows) {
  constexpr i64 max_rows = 128;
  alignas(16) float at[K][max_rows];  // at[l][ii] = op(A)(r0 + ii, l)
  for (i64 ii = 0; ii < rows; ++ii) {
    const float* row = g.a + (r0 + ii) * g.lda;
    static_for<K>([&](auto l) VEK_INLINE_LAMBDA { at[l][ii] = vek::load(row + l); });
  }
  const bool read_c = g.beta != 0.0f;
  const V alpha = sse::splat(g.alpha), beta = sse::splat(g.beta), zero = sse::zero<float>();
  for (i64 j = 0; j < g.n; ++j) {
    V bv[K];
    static_for<K>([&](auto l) VEK_INLINE_LAMBDA { bv[l] = sse::splat(TransB ? vek::load(g.b + j + l * g.ldb) : vek::load(g.b + l + j * g.ldb)); });
    float* c = g.c + r0 + j * g.ldc;
    for (i64 ii = 0; ii < rows; ii += 4) {
      V x[K];
      static_for<K>([&](auto l) VEK_INLINE_LAMBDA { x[l] = sse::mul(sse::load(&at[l][ii]), bv[l]); });
      V s = zero;
      if constexpr (K >= 4)
        s = sse::add(sse::add(sse::add(zero, x[0]), sse::add(zero, x[2])), sse::add(sse::add(zero, x[1]), sse::add(zero, x[3])));
      static_for<K>([&](auto l) VEK_INLINE_LAMBDA {
        if constexpr (K < 4 || l >= 4) s = sse::add(s, x[l]);
      });
      const V as = sse::mul(alpha, s);
      sse::storeu(c + ii, read_c ? sse::add(sse::mul(beta, sse::loadu(c + ii)), as) : as);
    }
  }
}

template <bool TransB, int K>
void short_depth_form(const args& g) {
  constexpr i64 chunk = 128;
  const i64 m4 = 4 * (g.m / 4);
  for (i64 r0 = 0; r0 < m4; r0 += chunk) short_depth_chunk<TransB, K>(g, r0, std::min(chunk, m4 - r0));
  if (m4 < g.m) dot_rows<TransB>(g, m4, g.m);
}

// The short-depth form for K = k, found among 1 .. short_depth - 1.
template <bool TransB, int K = 1>
void short_depth_dispatch(const args& g) {
  if constexpr (K < short_depth) {
    if (g.k == K) return short_depth_form<TransB, K>(g);
    return short_depth_dispatch<TransB, K + 1>(g);
  }
}

// The dot form for m, n, k >= 1: op(A) = A^T read down the columns of A.
template <bool TransB>
void dot_form(const args& g) {
  if (g.k < short_depth) return short_depth_dispatch<TransB>(g);
  const i64 chunk = rows_per_pass(g);
  for (i64 r0 = 0; r0 < g.m; r0 += chunk) dot_rows<TransB>(g, r0, std::min(g.m, r0 + chunk));
}

// The dot form of the plain GEMM's shell (real_scale.hpp): B read down its columns or across its
// rows.
struct dot_forms {
  static void form(const args& g, bool b_transposed) {
    if (b_transposed) dot_form<true>(g);
    else dot_form<false>(g);
  }
};

}  // namespace
}  // namespace vek::real_scale

VEK_API void vek_blas_qj_sgemm_pst(const char* transa, const char* transb, const vek_int* m, const vek_int* n,
                                   const vek_int* k, const float* alpha, const float* a, const vek_int* lda,
                                   const float* b, const vek_int* ldb, const float* beta, float* c,
                                   const vek_int* ldc) {
  using namespace vek::real_scale;
  plain_gemm<rules, dot_forms>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
