// The double-complex TRSM: the entry vek_blas_qj_xztrsm and the unblocked vek_blas_qj_ztrsm_pst
// over every side, uplo, transa ('C' and lower case included) and diag within the residual bound
// and beside the reference ztrsm_; the x87 extended quotient on range cases; the four partial
// sums of the transposed single columns and of the unblocked left-transposed rows against a
// model; unit leaves, general loops, the unit lut leaf, the unrolled run and the unit unblocked
// solve bit for bit with the reference; the transpose and conjugate twins of the right solves and
// of the left transposed leaves; the order exception of run, rlt and rlc on every row against a
// model; alpha values, forced failure of every block.
#define VEK_CTRI_TEST_VALUE vek_complex16
#include "test_ctrsm_support.hpp"

namespace {

using namespace ctri_testing;

std::vector<std::pair<i64, i64>> shapes() {
  if (emulated()) return {{1, 3}, {9, 4}, {17, 5}, {130, 3}, {5, 1}, {4, 2}, {6, 5}, {3, 9}, {200, 10}, {2, 131}};
  return {{1, 3}, {8, 5}, {9, 4}, {17, 6}, {40, 3},  {129, 5}, {300, 7},  {3, 1001}, {4, 1}, {5, 2},
          {7, 4}, {6, 5}, {4, 8}, {5, 9},  {3, 130}, {2, 301}, {400, 12}, {193, 9},  {0, 9}, {9, 0}};
}

TEST(Xztrsm, AllCombinationsAgainstReferenceAndBound) {
  vt::Rng rng(71);
  check_all_combinations(VEK_FN(vek_blas_qj_xztrsm), ref_trsm(), solve_breaks, shapes(), rng);
}

TEST(Xztrsm, UnblockedAllCombinationsAgainstReferenceAndBound) {
  vt::Rng rng(72);
  check_all_combinations(VEK_FN(vek_blas_qj_ztrsm_pst), ref_trsm(), solve_breaks,
                         {{1, 3}, {9, 4}, {17, 6}, {6, 5}, {3, 12}, {0, 4}}, rng);
}

TEST(Xztrsm, AlphaValues) {
  vt::Rng rng(17);
  check_alpha_values(VEK_FN(vek_blas_qj_xztrsm), solve_breaks, rng);
}

TEST(Xztrsm, NegativeAndEmptySizes) {
  vt::Rng rng(2);
  check_empty_sizes(VEK_FN(vek_blas_qj_xztrsm), rng);
}

TEST(Xztrsm, ForcedFailureKeepsTheResult) {
  vt::Rng rng(23);
  check_forced_failure(VEK_FN(vek_blas_qj_xztrsm), solve_breaks, rng);
}

TEST(Xztrsm, RightSideIndependentOfPlacementAndChunks) {
  vt::Rng rng(31);
  check_right_independence(VEK_FN(vek_blas_qj_xztrsm), rng, kind::solve);
}

// The quotient in the 80-bit format keeps the range: (1e300)/(1e300 + 1e300i) = 0.5 - 0.5i,
// 1/1e-200 = 1e200, (5e-200)/(3e-200 + 4e-200i) = 0.6 - 0.8i, at widths 1, 3 and 9 on the right
// and in the left leaves and the unblocked solve (the general loops multiply by the reciprocal,
// itself the extended quotient rounded to double).
TEST(Xztrsm, ExtendedQuotientKeepsTheRange) {
  struct Q {
    C v, d, want;
  };
  const Q cases[] = {{cx(1e300, 0), cx(1e300, 1e300), cx(0.5, -0.5)},
                     {cx(1, 0), cx(1e-200, 0), cx(1e200, 0)},
                     {cx(5e-200, 0), cx(3e-200, 4e-200), cx(0.6, -0.8)}};
  for (const Q& q : cases)
    for (i64 n : {1, 3, 9})
      for (blas3_fn* f : {VEK_FN(vek_blas_qj_xztrsm), VEK_FN(vek_blas_qj_ztrsm_pst)})
        for (char side : {'R', 'L'}) {
          // A diagonal matrix of q.d, B all q.v.
          const i64 m = side == 'R' ? 2 : n, k = n, lda = k, ldb = m;
          std::vector<C> a(static_cast<size_t>(k * k), cx(0, 0)), b(static_cast<size_t>(m * n), q.v);
          for (i64 i = 0; i < k; ++i) a[i + i * lda] = q.d;
          const C one = cx(1, 0);
          f(&side, "U", "N", "N", &m, &n, &one, a.data(), &lda, b.data(), &ldb);
          for (const C& x : b) {
            EXPECT_NEAR(x.re, q.want.re, 4e-16 * std::fabs(q.want.re)) << side << " n " << n;
            EXPECT_NEAR(x.im, q.want.im, 4e-16 * std::fabs(q.want.im) + 1e-300) << side << " n " << n;
          }
        }
}

C sub(C x, C y) { return C{x.re - y.re, x.im - y.im}; }
C add(C x, C y) { return C{x.re + y.re, x.im + y.im}; }
C mul(C x, C y) { return C{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
// The x87 quotient: every operation in the 64-bit significand, each part rounded to double once.
C quot(C v, C d) {
  const long double dr = d.re, di = d.im, vr = v.re, vi = v.im, s = dr * dr + di * di;
  volatile long double re = (vr * dr + vi * di) / s, im = (vi * dr - vr * di) / s;
  return C{static_cast<double>(re), static_cast<double>(im)};
}
// s minus the terms t(0..L-1): four partial sums from L = 4 on, the rest in turn.
template <class T>
C four_sums(C s, T term, i64 terms) {
  if (terms < 4) {
    for (i64 j = 0; j < terms; ++j) s = sub(s, term(j));
    return s;
  }
  C p[4] = {s, cx(0, 0), cx(0, 0), cx(0, 0)};
  i64 j = 0;
  for (; j + 4 <= terms; j += 4)
    for (int r = 0; r < 4; ++r) p[r] = sub(p[r], term(j + r));
  s = add(add(add(p[0], p[1]), p[2]), p[3]);
  for (; j < terms; ++j) s = sub(s, term(j));
  return s;
}

// The single column of llt (row 0 last) and lut (row m-1 last) for odd m: the last row's terms in
// four partial sums, every other row in turn, the upper row of a pair taking its partner last.
TEST(Xztrsm, TransposedSingleColumnsTakeFourPartialSums) {
  vt::Rng rng(19);
  for (bool upper : {false, true})
    for (char diag : {'N', 'U'})
      for (i64 m : {3, 5, 9, 11, 17}) {
        const Problem p{'L', upper ? 'U' : 'L', 'T', diag, m, 1, cx(1, 0)};
        Data d(rng, p, 1, 8);
        const bool unit = diag == 'U';
        auto A = [&](i64 i, i64 k) { return d.a[i + k * d.lda]; };
        auto div = [&](C s, i64 i) { return unit ? s : quot(s, A(i, i)); };
        std::vector<C> x = d.b0;
        if (!upper) {
          for (i64 pr = m - 2; pr >= (m & 1); pr -= 2) {
            C s1 = x[pr + 1], s0 = x[pr];
            for (i64 k = pr + 2; k < m; ++k) {
              s0 = sub(s0, mul(A(k, pr), x[k]));
              s1 = sub(s1, mul(A(k, pr + 1), x[k]));
            }
            x[pr + 1] = div(s1, pr + 1);
            x[pr] = div(sub(s0, mul(A(pr + 1, pr), x[pr + 1])), pr);
          }
          if (m & 1)
            x[0] = div(four_sums(
                           x[0], [&](i64 j) { return mul(A(1 + j, 0), x[1 + j]); }, m - 1),
                       0);
        } else {
          for (i64 pr = 0; pr + 1 < m; pr += 2) {
            C s0 = x[pr], s1 = x[pr + 1];
            for (i64 k = 0; k < pr; ++k) {
              s0 = sub(s0, mul(A(k, pr), x[k]));
              s1 = sub(s1, mul(A(k, pr + 1), x[k]));
            }
            x[pr] = div(s0, pr);
            x[pr + 1] = div(sub(s1, mul(A(pr, pr + 1), x[pr])), pr + 1);
          }
          if (m & 1)
            x[m - 1] = div(four_sums(
                               x[m - 1], [&](i64 j) { return mul(A(j, m - 1), x[j]); }, m - 1),
                           m - 1);
        }
        left_fn* f = upper ? VEK_FN(vek_blas_qj_ztrsm_lut) : VEK_FN(vek_blas_qj_ztrsm_llt);
        f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        for (i64 i = 0; i < m; ++i) {
          ASSERT_BITEQ(d.b[i].re, x[i].re) << describe(p) << " row " << i;
          ASSERT_BITEQ(d.b[i].im, x[i].im) << describe(p) << " row " << i;
        }
      }
}

// The unblocked left-transposed solve: alpha*b first, the terms in four partial sums from four
// terms on (A^T), one at a time (A^H), then the quotient.
TEST(Xztrsm, UnblockedLeftTransposedRowsTakeFourPartialSums) {
  vt::Rng rng(29);
  for (char trans : {'T', 'C'})
    for (bool upper : {false, true})
      for (char diag : {'N', 'U'}) {
        const i64 m = 11, n = 2;
        const Problem p{'L', upper ? 'U' : 'L', trans, diag, m, n, cx(1, 0)};
        Data d(rng, p, 1, 8);
        auto c = [&](i64 k, i64 i) {
          C v = d.a[k + i * d.lda];
          if (trans == 'C') v.im = -v.im;
          return v;
        };
        std::vector<C> x = d.b0;
        for (i64 j = 0; j < n; ++j) {
          C* bj = x.data() + j * d.ldb;
          for (i64 step = 0; step < m; ++step) {
            const i64 i = upper ? step : m - 1 - step, k0 = upper ? 0 : i + 1, count = upper ? i : m - 1 - i;
            C t = mul(p.alpha, bj[i]);
            auto term = [&](i64 q) { return mul(c(k0 + q, i), bj[k0 + q]); };
            if (trans == 'T')
              t = four_sums(t, term, count);
            else
              for (i64 q = 0; q < count; ++q) t = sub(t, term(q));
            if (diag == 'N') t = quot(t, c(i, i));
            bj[i] = t;
          }
        }
        run_entry(p, d, VEK_FN(vek_blas_qj_ztrsm_pst));
        for (size_t q = 0; q < x.size(); ++q) {
          ASSERT_BITEQ(d.b[q].re, x[q].re) << describe(p) << " at " << q;
          ASSERT_BITEQ(d.b[q].im, x[q].im) << describe(p) << " at " << q;
        }
      }
}

// Unit leaves lln, lun, luc and the unit general loops of the right side: the reference's order.
TEST(Xztrsm, UnitPathsBitForBitWithReference) {
  auto* const ref = ref_trsm();
  vt::Rng rng(37);
  struct K {
    left_fn* f;
    char uplo, trans;
  };
  const K leaves[] = {{VEK_FN(vek_blas_qj_ztrsm_lln), 'L', 'N'},
                      {VEK_FN(vek_blas_qj_ztrsm_lun), 'U', 'N'},
                      {VEK_FN(vek_blas_qj_ztrsm_luc), 'U', 'C'}};
  for (const K& k : leaves)
    for (i64 m : {1, 2, 5, 8})
      for (i64 n : {1, 5}) {
        const Problem p{'L', k.uplo, k.trans, 'U', m, n, cx(1, 0)};
        Data d(rng, p, 1, 8);
        k.f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        const std::vector<C> got = d.b.values();
        d.restore();
        run_entry(p, d, ref);
        for (size_t q = 0; q < got.size(); ++q) {
          ASSERT_BITEQ(got[q].re, d.b[q].re) << describe(p) << " at " << q;
          ASSERT_BITEQ(got[q].im, d.b[q].im) << describe(p) << " at " << q;
        }
      }
  struct G {
    right_fn* f;
    char uplo, trans;
  };
  const G general[] = {{VEK_FN(vek_blas_qj_ztrsm_rln), 'L', 'N'},
                       {VEK_FN(vek_blas_qj_ztrsm_rut), 'U', 'T'},
                       {VEK_FN(vek_blas_qj_ztrsm_run), 'U', 'N'},
                       {VEK_FN(vek_blas_qj_ztrsm_rlt), 'L', 'T'}};
  for (const G& g : general)
    for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
      const Problem p{'R', g.uplo, g.trans, 'U', 13, 12, alpha};
      Data d(rng, p, 1, 8);
      g.f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
      const std::vector<C> got = d.b.values();
      d.restore();
      run_entry(p, d, ref);
      for (size_t q = 0; q < got.size(); ++q) {
        ASSERT_BITEQ(got[q].re, d.b[q].re) << describe(p) << " at " << q;
        ASSERT_BITEQ(got[q].im, d.b[q].im) << describe(p) << " at " << q;
      }
    }
}

// The unit lut leaf on every row but the single-column last row of odd m >= 9 (its four partial
// sums); the unrolled run outside its exception (alpha one, n >= 4, last column); the unblocked
// solve over every case with a unit diagonal but the left-transposed rows of four terms or more:
// the reference's order, bit for bit.
TEST(Xztrsm, UnitLeafUnrolledAndUnblockedBitForBitWithReference) {
  auto* const ref = ref_trsm();
  vt::Rng rng(41);
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 9, 11, 17})
    for (i64 n : {1, 3, 4, 5, 9}) {
      const Problem p{'L', 'U', 'T', 'U', m, n, cx(1, 0)};
      Data d(rng, p, 1, 8);
      VEK_FN(vek_blas_qj_ztrsm_lut)(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
      const std::vector<C> got = d.b.values();
      d.restore();
      run_entry(p, d, ref);
      const i64 single_from = n - n % 4;
      expect_same_bits(
          got, d.b.values(), p, d.ldb,
          [&](i64 i, i64 j) { return m % 2 == 1 && m >= 9 && j >= single_from && i == m - 1; }, "lut");
    }
  for (i64 n = 1; n <= 8; ++n)
    for (C alpha : {cx(1, 0), cx(0.5, 2)})
      for (size_t offset : {size_t(0), size_t(8)}) {
        const Problem p{'R', 'U', 'N', 'U', 7, n, alpha};
        Data d(rng, p, 1, offset);
        VEK_FN(vek_blas_qj_ztrsm_run)(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        const std::vector<C> got = d.b.values();
        d.restore();
        run_entry(p, d, ref);
        const bool exception = alpha.re == 1 && alpha.im == 0 && n >= 4;
        expect_same_bits(
            got, d.b.values(), p, d.ldb, [&](i64, i64 j) { return exception && j == n - 1; }, "run");
      }
  for (auto [m, n] : std::vector<std::pair<i64, i64>>{{9, 5}, {6, 11}, {13, 4}})
    for (C alpha : {cx(1, 0), cx(0.5, 2)})
      for (const Problem& q : all_letters(m, n, alpha, 1)) {
        if (!is_unit(q.diag)) continue;
        const Problem& p = q;
        Data d(rng, p, 1, 8);
        run_entry(p, d, VEK_FN(vek_blas_qj_ztrsm_pst));
        const std::vector<C> got = d.b.values();
        d.restore();
        run_entry(p, d, ref);
        const bool summed = is_left(p.side) && op_of(p.trans) == 1;
        expect_same_bits(
            got, d.b.values(), p, d.ldb,
            [&](i64 i, i64) { return summed && (is_upper(p.uplo) ? i : p.m - 1 - i) >= 4; }, "pst");
      }
}

// The right solves of one system through two members: rut(U) = rln(U^T), run(U) = rlt(U^T) up to
// width 8 (the straight-line cases); the conjugate twins ruc(U) = rut(conj U), rlc(L) = rlt(conj L)
// up to width 4 and from 9 on (the straight-line cases of ruc and rlc end at 4); on the left
// luc(U) = lut(conj U) and llc(L) = llt(conj L) but for the row the transposed single column sums
// in four parts.
TEST(Xztrsm, TransposeAndConjugateTwinsBitForBit) {
  vt::Rng rng(43);
  struct Twin {
    right_fn *f, *g;
    char uplo;
    twin_of w;  // what g gets in place of A
  };
  const Twin right[] = {{VEK_FN(vek_blas_qj_ztrsm_rut), VEK_FN(vek_blas_qj_ztrsm_rln), 'U', twin_of::transpose},
                        {VEK_FN(vek_blas_qj_ztrsm_run), VEK_FN(vek_blas_qj_ztrsm_rlt), 'U', twin_of::transpose},
                        {VEK_FN(vek_blas_qj_ztrsm_ruc), VEK_FN(vek_blas_qj_ztrsm_rut), 'U', twin_of::conjugate},
                        {VEK_FN(vek_blas_qj_ztrsm_rlc), VEK_FN(vek_blas_qj_ztrsm_rlt), 'L', twin_of::conjugate}};
  const std::vector<i64> widths =
      emulated() ? std::vector<i64>{1, 2, 3, 4, 5, 8, 9, 12} : std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17};
  int q = 0;
  for (const Twin& t : right) {
    for (i64 n : widths)
      for (char diag : {'N', 'U'})
        for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
          // The general paths walk the columns differently; rlc and ruc are straight-line to width 4.
          if (t.w == twin_of::transpose ? n > 8 : n > 4 && n <= 8) continue;
          const Problem p{'R', t.uplo, 'N', diag, 7, n, alpha};
          const std::string what = "right twin " + std::to_string(q);
          expect_right_twins(t.f, t.g, t.w, p, rng, no_skip, what.c_str());
        }
    ++q;
  }
  struct LeftTwin {
    left_fn *f, *g;
    char uplo;
  };
  const LeftTwin left[] = {{VEK_FN(vek_blas_qj_ztrsm_luc), VEK_FN(vek_blas_qj_ztrsm_lut), 'U'},
                           {VEK_FN(vek_blas_qj_ztrsm_llc), VEK_FN(vek_blas_qj_ztrsm_llt), 'L'}};
  for (const LeftTwin& t : left)
    for (i64 m : {1, 2, 3, 5, 8, 9, 11, 17})
      for (i64 n : {1, 4, 5})
        for (char diag : {'N', 'U'}) {
          const Problem p{'L', t.uplo, 'C', diag, m, n, cx(1, 0)};
          const i64 single_from = n - n % 4, last = is_upper(p.uplo) ? m - 1 : 0;
          expect_left_twins(
              t.f, t.g, twin_of::conjugate, p, rng,
              [&](i64 i, i64 j) { return m % 2 == 1 && m >= 9 && j >= single_from && i == last; }, "left twin");
        }
}

// The order exception of run, rlt and rlc (unit diagonal, alpha one, widths 4 to 8, rlc to 4)
// holds on every row at every placement of B: the last column takes the term of column n-2
// first, then columns 0 to n-3 in ascending order; every other column its terms in ascending k.
TEST(Xztrsm, RightOrderExceptionOnEveryRow) {
  struct K {
    right_fn* f;
    char uplo, trans;
    i64 widest;
  };
  const K kernels[] = {{VEK_FN(vek_blas_qj_ztrsm_run), 'U', 'N', 8},
                       {VEK_FN(vek_blas_qj_ztrsm_rlt), 'L', 'T', 8},
                       {VEK_FN(vek_blas_qj_ztrsm_rlc), 'L', 'C', 4}};
  vt::Rng rng(47);
  for (const K& k : kernels)
    for (i64 n = 4; n <= k.widest; ++n)
      for (size_t offset : {size_t(0), size_t(8)}) {
        const Problem p{'R', k.uplo, k.trans, 'U', 9, n, cx(1, 0)};
        Data d(rng, p, 0, offset);
        k.f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        auto c = [&](i64 kk, i64 j) {  // op(A)(kk, j)
          const C v = k.trans == 'N' ? d.a[kk + j * d.lda] : d.a[j + kk * d.lda];
          return k.trans == 'C' ? C{v.re, -v.im} : v;
        };
        std::vector<C> x = d.b0;
        for (i64 i = 0; i < p.m; ++i) {
          C* const row = x.data() + i;
          auto X = [&](i64 j) -> C& { return row[j * d.ldb]; };
          for (i64 j = 1; j < n; ++j) {
            C s = X(j);
            if (j == n - 1) {
              s = sub(s, mul(c(n - 2, j), X(n - 2)));
              for (i64 kk = 0; kk < n - 2; ++kk) s = sub(s, mul(c(kk, j), X(kk)));
            } else {
              for (i64 kk = 0; kk < j; ++kk) s = sub(s, mul(c(kk, j), X(kk)));
            }
            X(j) = s;
          }
        }
        expect_same_bits(
            d.b.values(), x, p, d.ldb, [](i64, i64) { return false; }, "exception");
      }
}

// Solving what the multiply made gives B back, every case.
TEST(Xztrsm, UndoesTheMultiply) {
  vt::Rng rng(53);
  for (auto [m, n] : std::vector<std::pair<i64, i64>>{{9, 7}, {17, 12}, {130, 5}})
    for (const Problem& p : all_letters(m, n, cx(1, 0), 3)) {
      Data d(rng, p);
      run_entry(p, d, VEK_FN(vek_blas_qj_xztrmm));
      run_entry(p, d, VEK_FN(vek_blas_qj_xztrsm));
      double worst = 0;
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) worst = std::max(worst, mag(wide(d.b[i + j * d.ldb]) - wide(d.b0[i + j * d.ldb])));
      EXPECT_LT(worst, 1e-12) << describe(p);
    }
}

}  // namespace
