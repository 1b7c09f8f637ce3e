// The double-complex TRMM: the entry vek_blas_qj_xztrmm over every side, uplo, transa ('C' and
// lower case included) and diag within the product bound and beside the reference ztrmm_; the
// right kernels and the left kernels bit for bit against the reference where the orders agree;
// the pair sums of the left update groups against a model; alpha values, sentinels, forced
// failure of every block; n = 1 through zscal under both processor answers; the conjugate
// twins of the kernels.
#define VEK_CTRI_TEST_VALUE vek_complex16
#include "test_ctrsm_support.hpp"

namespace {

using namespace ctri_testing;

std::vector<std::pair<i64, i64>> shapes() {
  if (emulated()) return {{1, 3}, {9, 4}, {17, 5}, {130, 3}, {5, 1}, {4, 2}, {6, 5}, {3, 9}, {200, 10}, {2, 131}};
  return {{1, 3}, {8, 5}, {9, 4}, {17, 6}, {40, 3},  {129, 5}, {300, 7},  {3, 1001}, {4, 1}, {5, 2},
          {7, 4}, {6, 5}, {4, 8}, {5, 9},  {3, 130}, {2, 301}, {400, 12}, {193, 9},  {0, 9}, {9, 0}};
}

TEST(Xztrmm, AllCombinationsAgainstReferenceAndBound) {
  vt::Rng rng(71);
  check_all_combinations(VEK_FN(vek_blas_qj_xztrmm), ref_trmm(), product_breaks, shapes(), rng);
}

TEST(Xztrmm, AlphaValues) {
  vt::Rng rng(17);
  check_alpha_values(VEK_FN(vek_blas_qj_xztrmm), product_breaks, rng);
}

TEST(Xztrmm, NegativeAndEmptySizes) {
  vt::Rng rng(2);
  check_empty_sizes(VEK_FN(vek_blas_qj_xztrmm), rng);
}

TEST(Xztrmm, ForcedFailureKeepsTheResult) {
  vt::Rng rng(23);
  check_forced_failure(VEK_FN(vek_blas_qj_xztrmm), product_breaks, rng);
}

TEST(Xztrmm, RightSideIndependentOfPlacementAndChunks) {
  vt::Rng rng(31);
  check_right_independence(VEK_FN(vek_blas_qj_xztrmm), rng, kind::product);
}

// rln, rut, ruc at every n (the n = 2 axpy case aside), run, rlt, rlc at n > 8: the reference's
// order term for term, bit for bit on finite data without zero parts.
TEST(Xztrmm, RightKernelsBitForBitWithReference) {
  auto* const ref = ref_trmm();
  struct K {
    const char* name;
    right_fn* f;
    char uplo, trans;
    bool general_only;
  };
  const K kernels[] = {{"rln", VEK_FN(vek_blas_qj_ztrmm_rln), 'L', 'N', false},
                       {"rut", VEK_FN(vek_blas_qj_ztrmm_rut), 'U', 'T', false},
                       {"ruc", VEK_FN(vek_blas_qj_ztrmm_ruc), 'U', 'C', false},
                       {"run", VEK_FN(vek_blas_qj_ztrmm_run), 'U', 'N', true},
                       {"rlt", VEK_FN(vek_blas_qj_ztrmm_rlt), 'L', 'T', true},
                       {"rlc", VEK_FN(vek_blas_qj_ztrmm_rlc), 'L', 'C', true}};
  vt::Rng rng(9);
  for (const K& k : kernels)
    for (i64 n : {1, 2, 3, 4, 5, 8, 9, 10, 17})
      for (char diag : {'N', 'U'})
        for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
          if (k.general_only && n <= 8) continue;
          if (n == 2 && diag == 'U' && alpha.re == 1 && alpha.im == 0) continue;  // the core's axpy
          const Problem p{'R', k.uplo, k.trans, diag, 13, n, alpha};
          Data d(rng, p, 1, 8);
          k.f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          const std::vector<C> got = d.b.values();
          d.restore();
          run_entry(p, d, ref);
          for (size_t q = 0; q < got.size(); ++q) {
            ASSERT_BITEQ(got[q].re, d.b[q].re) << k.name << " " << describe(p) << " at " << q;
            ASSERT_BITEQ(got[q].im, d.b[q].im) << k.name << " " << describe(p) << " at " << q;
          }
        }
}

// Left kernels, one column: llt, llc, lun, lln at either diagonal, lut, luc with a unit one, bit
// for bit with the reference at B 0 or 8 bytes off 16 (no order depends on an address).
TEST(Xztrmm, LeftSingleColumnsBitForBitWithReference) {
  auto* const ref = ref_trmm();
  struct K {
    left_fn* f;
    char uplo, trans;
    bool unit_only;
  };
  const K kernels[] = {{VEK_FN(vek_blas_qj_ztrmm_lln), 'L', 'N', false},
                       {VEK_FN(vek_blas_qj_ztrmm_lun), 'U', 'N', false},
                       {VEK_FN(vek_blas_qj_ztrmm_llt), 'L', 'T', false},
                       {VEK_FN(vek_blas_qj_ztrmm_llc), 'L', 'C', false},
                       {VEK_FN(vek_blas_qj_ztrmm_lut), 'U', 'T', true},
                       {VEK_FN(vek_blas_qj_ztrmm_luc), 'U', 'C', true}};
  vt::Rng rng(3);
  for (const K& k : kernels)
    for (size_t offset : {0, 8})
      for (i64 m : {1, 2, 5, 8, 9})
        for (char diag : {'N', 'U'}) {
          if (k.unit_only && diag == 'N') continue;
          const Problem p{'L', k.uplo, k.trans, diag, m, 1, cx(1, 0)};
          Data d(rng, p, 1, offset);
          k.f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          const std::vector<C> got = d.b.values();
          d.restore();
          run_entry(p, d, ref);
          for (size_t q = 0; q < got.size(); ++q) {
            ASSERT_BITEQ(got[q].re, d.b[q].re) << describe(p) << " at " << q;
            ASSERT_BITEQ(got[q].im, d.b[q].im) << describe(p) << " at " << q;
          }
        }
}

// The conjugate twins of the multiply: rlc(L) = rlt(conj L), ruc(U) = rut(conj U),
// llc(L) = llt(conj L), luc(U) = lut(conj U), bit for bit.
TEST(Xztrmm, ConjugateTwinsBitForBit) {
  vt::Rng rng(21);
  struct Twin {
    right_fn *f, *g;
    char uplo;
  };
  const Twin right[] = {{VEK_FN(vek_blas_qj_ztrmm_rlc), VEK_FN(vek_blas_qj_ztrmm_rlt), 'L'},
                        {VEK_FN(vek_blas_qj_ztrmm_ruc), VEK_FN(vek_blas_qj_ztrmm_rut), 'U'}};
  for (const Twin& t : right)
    for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17})
      for (char diag : {'N', 'U'})
        for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
          const Problem p{'R', t.uplo, 'C', diag, 7, n, alpha};
          expect_right_twins(t.f, t.g, twin_of::conjugate, p, rng, no_skip, "right twin");
        }
  struct LeftTwin {
    left_fn *f, *g;
    char uplo;
  };
  const LeftTwin left[] = {{VEK_FN(vek_blas_qj_ztrmm_llc), VEK_FN(vek_blas_qj_ztrmm_llt), 'L'},
                           {VEK_FN(vek_blas_qj_ztrmm_luc), VEK_FN(vek_blas_qj_ztrmm_lut), 'U'}};
  for (const LeftTwin& t : left)
    for (i64 m : {1, 2, 3, 5, 8, 9, 11, 17})
      for (i64 n : {1, 4, 5})
        for (char diag : {'N', 'U'}) {
          const Problem p{'L', t.uplo, 'C', diag, m, n, cx(1, 0)};
          expect_left_twins(t.f, t.g, twin_of::conjugate, p, rng, no_skip, "left twin");
        }
}

C add(C x, C y) { return C{x.re + y.re, x.im + y.im}; }
C mul(C x, C y) { return C{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

// The update groups of lun and lln: the rows beyond a pair take b + (p0 + p1), the two products
// of the pair added first; the model below is the upper and lower update of one column, any m.
TEST(Xztrmm, LeftUpdateGroupsTakePairSums) {
  vt::Rng rng(13);
  for (bool upper : {true, false})
    for (char diag : {'N', 'U'})
      for (i64 m : {2, 5, 8, 9}) {
        const Problem p{'L', upper ? 'U' : 'L', 'N', diag, m, 4, cx(1, 0)};
        Data d(rng, p, 1, 8);
        const bool unit = diag == 'U';
        auto A = [&](i64 i, i64 k) { return d.a[i + k * d.lda]; };
        std::vector<C> want = d.b0;
        for (i64 j = 0; j < 4; ++j) {
          C* b = want.data() + j * d.ldb;
          if (upper) {
            for (i64 r = 0; r + 1 < m; r += 2) {
              const C x0 = b[r], x1 = b[r + 1];
              for (i64 i = 0; i < r; ++i) b[i] = add(b[i], add(mul(A(i, r), x0), mul(A(i, r + 1), x1)));
              b[r] = unit ? add(x0, mul(A(r, r + 1), x1)) : add(mul(A(r, r), x0), mul(A(r, r + 1), x1));
              if (!unit) b[r + 1] = mul(A(r + 1, r + 1), x1);
            }
            if (m & 1) {
              const C x = b[m - 1];
              for (i64 i = 0; i < m - 1; ++i) b[i] = add(b[i], mul(A(i, m - 1), x));
              if (!unit) b[m - 1] = mul(A(m - 1, m - 1), x);
            }
          } else {
            for (i64 r = m - 2; r >= (m & 1); r -= 2) {
              const C x0 = b[r], x1 = b[r + 1];
              for (i64 i = r + 2; i < m; ++i) b[i] = add(b[i], add(mul(A(i, r), x0), mul(A(i, r + 1), x1)));
              b[r + 1] = unit ? add(x1, mul(A(r + 1, r), x0)) : add(mul(A(r + 1, r), x0), mul(A(r + 1, r + 1), x1));
              if (!unit) b[r] = mul(A(r, r), x0);
            }
            if (m & 1) {
              const C x = b[0];
              for (i64 i = 1; i < m; ++i) b[i] = add(b[i], mul(A(i, 0), x));
              if (!unit) b[0] = mul(A(0, 0), x);
            }
          }
        }
        left_fn* f = upper ? VEK_FN(vek_blas_qj_ztrmm_lun) : VEK_FN(vek_blas_qj_ztrmm_lln);
        f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        for (size_t q = 0; q < want.size(); ++q) {
          ASSERT_BITEQ(d.b[q].re, want[q].re) << describe(p) << " at " << q;
          ASSERT_BITEQ(d.b[q].im, want[q].im) << describe(p) << " at " << q;
        }
      }
}

// n = 1 goes through zscal: alpha (1, 0) with a non-unit (1, 0) diagonal is skipped by the plain
// build and multiplied by the processor build, which turns an infinity's zero part into NaN.
TEST(Xztrmm, OneColumnThroughZscalUnderBothProcessorAnswers) {
  const R inf = std::numeric_limits<R>::infinity();
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    const C a[1] = {cx(1, 0)};
    const i64 m = 3, n = 1, lda = 1, ldb = 3;
    C b[3] = {C{inf, 0}, cx(2, -1), cx(0.25, 3)};
    const C alpha = cx(1, 0);
    VEK_FN(vek_blas_qj_xztrmm)("R", "L", "N", "N", &m, &n, &alpha, a, &lda, b, &ldb);
    EXPECT_EQ(b[0].re, inf);
    EXPECT_EQ(std::isnan(b[0].im), haskql != 0) << "haskql " << haskql;
    EXPECT_EQ(b[1].re, 2.0);
    EXPECT_EQ(b[2].im, 3.0);
  }
}

}  // namespace
