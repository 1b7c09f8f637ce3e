// The plain unblocked complex solve, for any complex type: B := alpha*inv(op(A))*B or
// alpha*B*inv(op(A)), in place, with the column loops of tri_plain_solve.hpp for the left side
// with A and both right sides (products with the factor first, the left update b(i) - x*a(i,k)),
// and these rules:
//   - no update is skipped for a zero multiplier; every division is the widened quotient
//     (trsv_quotient.hpp), on both sides, and no reciprocal is formed;
//   - left side with A^T or A^H: every entry starts as alpha*b(i,j), also when alpha is one, and
//     its terms op(a(k,i))*b(k,j), in ascending k, are subtracted by the rule `pst_sums`:
//       two_lane: the two-lane sum (complex_tri_sum.hpp) with the address of the first term's b
//         element and the minimum 8 (the single-complex solve);
//       four_partial: with A^T, the four partial sums of complex_tri_sum.hpp; with A^H one term
//         at a time (the double-complex solve);
//   - alpha exactly zero stores zeros over B without reading A; m = 0 or n = 0 returns first.
// The letters are compared through the core's vek_serv_lsame, four calls on entry in the order
// side 'L', transa 'T', diag 'N', uplo 'U', and transa 'N' once after the early exits. The
// diagonal follows the family's one rule: 'U' or 'u' is a unit diagonal, any other letter reads it.
#pragma once

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "blas/kernel/qj/level3/r9d/complex_tri_sum.hpp"
#include "blas/kernel/qj/level3/r9d/tri_plain_solve.hpp"
#include "common/options.hpp"
#include "common/serv.h"

namespace vek::ctri {

enum class pst_sums { two_lane, four_partial };

template <class C, pst_sums Sums>
struct plain_solver {
  using solve_args = vek::tri::plain_args<C>;
  using columns = vek::tri::plain_solve<C, vek::tri::product_order::factor_first>;
  using columns_conj = vek::tri::plain_solve<C, vek::tri::product_order::factor_first, true>;

  static bool same(const char* option, const char* letter) { return vek_serv_lsame(option, letter, 1, 1) != 0; }

  template <bool Conj>
  static void left_trans(const solve_args& s, bool upper) {
    for (i64 j = 0; j < s.n; ++j) {
      C* const bj = s.col(j);
      for (i64 step = 0; step < s.m; ++step) {
        const i64 i = upper ? step : s.m - 1 - step;
        const i64 k0 = upper ? 0 : i + 1, count = upper ? i : s.m - 1 - i;
        const C* const ai = s.a + i * s.lda;
        C t = vek::mul(s.alpha, bj[i]);
        auto term = [&](i64 q) VEK_INLINE_LAMBDA { return vek::mul(vek::conj_if<Conj>(ai[k0 + q]), bj[k0 + q]); };
        if constexpr (Sums == pst_sums::two_lane)
          t = two_lane_sum<sum_op::subtract>(t, term, count, address_of(bj + k0), 8);
        else if constexpr (Conj)
          for (i64 q = 0; q < count; ++q) t = sub(t, term(q));
        else
          t = four_partial_sum<sum_op::subtract>(t, term, count);
        if (s.nonunit) t = vek::quotient(t, vek::conj_if<Conj>(ai[i]));
        bj[i] = t;
      }
    }
  }

  static void run(VEK_CTRI_ENTRY_ARGS(C)) {
    const bool left = same(side, "L");
    const bool no_conj = same(transa, "T");
    same(diag, "N");  // the comparison keeps its place; the unit rule is the family's, below
    const bool nonunit = vek::opt::decode_diag(*diag) == vek::opt::diag::non_unit;
    const bool upper = same(uplo, "U");
    const i64 M = *m, N = *n;
    if (M == 0 || N == 0) return;
    const C al = *alpha;
    if (vek::is_zero(al)) {
      for (i64 j = 0; j < N; ++j)
        for (i64 i = 0; i < M; ++i) b[i + j * *ldb] = vek::zero_of<C>();
      return;
    }
    const solve_args s{M, N, *lda, *ldb, al, a, b, nonunit};
    const bool notrans = same(transa, "N");
    if (left) {
      if (notrans)
        columns::left_notrans(s, upper);
      else if (no_conj)
        left_trans<false>(s, upper);
      else
        left_trans<true>(s, upper);
    } else {
      if (notrans)
        columns::right_notrans(s, upper);
      else if (no_conj)
        columns::right_trans(s, upper);
      else
        columns_conj::right_trans(s, upper);
    }
  }
};

}  // namespace vek::ctri
