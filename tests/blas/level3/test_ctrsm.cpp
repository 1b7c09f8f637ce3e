// The single-complex TRSM: the entry vek_blas_qj_xctrsm and the unblocked vek_blas_qj_ctrsm_pst
// over every side, uplo, transa ('C' and lower case included) and diag within the residual
// bound, beside the reference ctrsm_; TRSM(TRMM(B)) = B to rounding; exact Gaussian-integer
// fixtures giving exactly alpha*X; the right general loops of rln and rut bit for bit with the
// reference for unit and real diagonals; the left recursion's leading block equal to the call of
// its own size; alpha values, sentinels, forced failure of every block.
#include "test_ctrsm_support.hpp"

namespace {

using namespace ctri_testing;

std::vector<std::pair<i64, i64>> shapes() {
  if (emulated()) return {{1, 3}, {9, 4}, {17, 5}, {130, 3}, {5, 1}, {4, 2}, {6, 5}, {3, 9}, {200, 10}, {2, 131}};
  return {{1, 3}, {8, 5}, {9, 4},   {17, 6},  {40, 3},   {128, 2}, {129, 5}, {300, 7},  {3, 1001}, {4, 1},
          {5, 2}, {7, 4}, {6, 5},   {4, 8},   {5, 9},    {3, 130}, {2, 301}, {400, 12}, {193, 9},  {0, 9}};
}

TEST(Xctrsm, AllCombinationsAgainstReferenceAndBound) {
  vt::Rng rng(71);
  check_all_combinations(VEK_FN(vek_blas_qj_xctrsm), ref_trsm(), solve_breaks, shapes(), rng);
  check_all_combinations(VEK_FN(vek_blas_qj_ctrsm_pst), ref_trsm(), solve_breaks, shapes(), rng);
}

TEST(Xctrsm, AlphaValues) {
  vt::Rng rng(17);
  check_alpha_values(VEK_FN(vek_blas_qj_xctrsm), solve_breaks, rng);
  check_alpha_values(VEK_FN(vek_blas_qj_ctrsm_pst), solve_breaks, rng);
}

TEST(Xctrsm, NegativeAndEmptySizes) {
  vt::Rng rng(2);
  check_empty_sizes(VEK_FN(vek_blas_qj_xctrsm), rng);
  check_empty_sizes(VEK_FN(vek_blas_qj_ctrsm_pst), rng);
}

TEST(Xctrsm, ForcedFailureKeepsTheResult) {
  vt::Rng rng(23);
  check_forced_failure(VEK_FN(vek_blas_qj_xctrsm), solve_breaks, rng);
}

TEST(Xctrsm, RightSideIndependentOfPlacementAndChunks) {
  vt::Rng rng(31);
  check_right_independence(VEK_FN(vek_blas_qj_xctrsm), rng, kind::solve);
}

TEST(Xctrsm, UndoesTheMultiply) {
  auto* const trsm = VEK_FN(vek_blas_qj_xctrsm);
  auto* const trmm = VEK_FN(vek_blas_qj_xctrmm);
  vt::Rng rng(8);
  for (auto [m, n] : std::vector<std::pair<i64, i64>>{{9, 17}, {140, 6}, {7, 150}})
    for (const Problem& p : all_letters(m, n, cx(0.5, 2), 0)) {
      Data d(rng, p);
      run_entry(p, d, trmm);
      Problem inv = p;
      const C a = p.alpha;
      const double m2 = double(a.re) * a.re + double(a.im) * a.im;
      inv.alpha = cx(a.re / m2, -a.im / m2);  // 1/alpha
      run_entry(inv, d, trsm);
      for (i64 j = 0; j < p.n; ++j)
        for (i64 i = 0; i < p.m; ++i) {
          const cd g = wide(d.b[i + j * d.ldb]), w = wide(d.b0[i + j * d.ldb]);
          EXPECT_LE(mag(g - w), 1e-4 * (1 + mag(w))) << describe(p) << " at " << i << "," << j;
        }
    }
}

// Gaussian-integer X, a triangle with diagonal in {+-1, +-i, +-2, +-2i, 1+-i}: B = op(A)*X/alpha
// formed exactly, and every path (chunks, blocks, fallback) gives exactly X.
TEST(Xctrsm, ExactFixturesOnEveryPath) {
  auto* const trmm_ref = oracle::get<blas3_fn>(oracle::lib::ref64, "ctrmm_");
  vt::Rng rng(6);
  const C diag_values[] = {cx(1, 0), cx(-1, 0), cx(0, 1), cx(0, -1), cx(2, 0), cx(0, 2), cx(1, 1), cx(1, -1)};
  const std::vector<std::pair<i64, i64>> sizes = emulated() ? std::vector<std::pair<i64, i64>>{{9, 17}, {20, 9}}
                                                            : std::vector<std::pair<i64, i64>>{{9, 17}, {130, 9}, {20, 140}, {197, 12}};
  for (blas3_fn* ours : {VEK_FN(vek_blas_qj_xctrsm), VEK_FN(vek_blas_qj_ctrsm_pst)})
    for (auto [m, n] : sizes)
      for (bool fail : {false, true})
        for (const Problem& p : all_letters(m, n, cx(1, 0), 2)) {
          Data d(rng, p);
          // Unit-modulus-free values so that the products stay Gaussian integers of small size.
          for (i64 j = 0; j < d.k; ++j)
            for (i64 i = 0; i < d.k; ++i) {
              C& v = d.a[i + j * d.lda];
              if (std::isnan(v.re)) continue;
              v = i == j ? diag_values[(i + j) % 4] : cx(std::floor(rng.uniform(-1, 2)), std::floor(rng.uniform(-1, 2)));
            }
          if (d.k > 40) {  // keep the exact right-hand sides below 2^24 for long columns
            for (i64 j = 0; j < d.k; ++j)
              for (i64 i = 0; i < d.k; ++i)
                if (i != j && !std::isnan(d.a[i + j * d.lda].re) && (i + 2 * j) % 7 != 0) d.a[i + j * d.lda] = cx(0, 0);
          }
          std::vector<C> x(d.b.size());
          for (auto& v : x) v = cx(std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4)));
          d.b.assign(x);
          const C one = cx(1, 0);
          trmm_ref(&p.side, &p.uplo, &p.trans, &p.diag, &p.m, &p.n, &one, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          // A unit diagonal reads nothing there: NaN again on the diagonal for the solve.
          d.b0 = d.b.values();
          if (fail) vek_core_test_fail_allocation(0, 1);
          run_entry(p, d, ours);
          vek_core_test_fail_allocation(0, 0);
          i64 differ = 0;
          for (i64 j = 0; j < p.n; ++j)
            for (i64 i = 0; i < p.m; ++i) {
              const C g = d.b[i + j * d.ldb], w = x[i + j * d.ldb];
              differ += !(g.re == w.re && g.im == w.im);  // exact in value; a zero may take either sign
            }
          EXPECT_EQ(differ, 0) << describe(p) << (fail ? " with every allocation refused" : "");
        }
}

// The general loops of rln and rut (left-looking from the last column, right-looking from the
// last column) take the reference's order; with a unit diagonal or real diagonal entries the
// reciprocal is the reference's too.
TEST(Xctrsm, RightGeneralLoopsBitForBitWithReference) {
  auto* const ref = ref_trsm();
  vt::Rng rng(10);
  struct K {
    right_fn* f;
    char uplo, trans;
  };
  const K kernels[] = {{VEK_FN(vek_blas_qj_ctrsm_rln), 'L', 'N'}, {VEK_FN(vek_blas_qj_ctrsm_rut), 'U', 'T'}};
  for (const K& k : kernels)
    for (i64 n : {9, 12, 20})
      for (char diag : {'U', 'N'})
        for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
          const Problem p{'R', k.uplo, k.trans, diag, 11, n, alpha};
          Data d(rng, p, 1, 4);
          if (diag == 'N')
            for (i64 j = 0; j < n; ++j) d.a[j + j * d.lda] = cx(j % 2 ? 2.0 : -0.5, 0);
          k.f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          const std::vector<C> got = d.b.values();
          d.restore();
          run_entry(p, d, ref);
          for (size_t q = 0; q < got.size(); ++q) {
            ASSERT_BITEQ(got[q].re, d.b[q].re) << describe(p) << " at " << q;
            ASSERT_BITEQ(got[q].im, d.b[q].im) << describe(p) << " at " << q;
          }
        }
}

// Left side, op(A) lower, m > 128: the leading 128 rows are solved first by exactly the call of
// that size, so they agree bit for bit.
TEST(Xctrsm, LeftLeadingBlockEqualsItsOwnCall) {
  auto* const ours = VEK_FN(vek_blas_qj_xctrsm);
  vt::Rng rng(12);
  for (const Problem& p : all_letters(300, 7, cx(0.5, 2), 0)) {
    const bool op_lower = is_upper(p.uplo) == (op_of(p.trans) != 0);
    if (!is_left(p.side) || !op_lower) continue;
    Data d(rng, p);
    run_entry(p, d, ours);
    const std::vector<C> whole = d.b.values();
    d.restore();
    Problem q = p;
    q.m = 128;
    ours(&q.side, &q.uplo, &q.trans, &q.diag, &q.m, &q.n, &q.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
    for (i64 j = 0; j < p.n; ++j)
      EXPECT_EQ(std::memcmp(&d.b[j * d.ldb], &whole[j * d.ldb], 128 * sizeof(C)), 0) << describe(p);
  }
}

// The straight-line cases of run, rlt and rlc with a unit diagonal and alpha one: the rows that
// the vector form solves in pairs subtract in ascending k, as the reference does, bit for bit;
// the rows solved alone (the peeled row by the top of the last column, and the row after the
// last pair) subtract the term of column n-2 first in the last column.
TEST(Xctrsm, RightOrderExceptionOfTheRowsSolvedAlone) {
  auto* const ref = ref_trsm();
  struct K {
    right_fn* f;
    char uplo, trans;
    i64 widest;
  };
  const K kernels[] = {{VEK_FN(vek_blas_qj_ctrsm_run), 'U', 'N', 8},
                       {VEK_FN(vek_blas_qj_ctrsm_rlt), 'L', 'T', 8},
                       {VEK_FN(vek_blas_qj_ctrsm_rlc), 'L', 'C', 4}};
  vt::Rng rng(13);
  for (const K& k : kernels)
    for (i64 n = 4; n <= k.widest; ++n)
      for (size_t offset : {size_t(0), size_t(8), size_t(4)}) {
        const Problem p{'R', k.uplo, k.trans, 'U', 7, n, cx(1, 0)};
        Data d(rng, p, 0, offset);
        k.f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
        const std::vector<C> got = d.b.values();
        d.restore();
        run_entry(p, d, ref);
        const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(d.b.data() + (n - 1) * d.ldb);
        const i64 peel = top % 16 == 8 ? 1 : 0;
        const bool pairs = top % 8 == 0;
        const i64 end = p.m - (p.m - peel) % 2;
        auto c = [&](i64 kk, i64 j) {  // op(A)(kk, j)
          const C v = k.trans == 'N' ? d.a[kk + j * d.lda] : d.a[j + kk * d.lda];
          return k.trans == 'C' ? C{v.re, -v.im} : v;
        };
        auto msub = [](C s, C a, C x) {  // s - a*x in the kernels' rounding
          const float re = a.re * x.re - a.im * x.im, im = a.re * x.im + a.im * x.re;
          return C{s.re - re, s.im - im};
        };
        for (i64 i = 0; i < p.m; ++i) {
          const bool alone = !pairs || i < peel || i >= end;
          for (i64 j = 0; j < n; ++j) {
            C want = d.b[i + j * d.ldb];
            if (alone && j == n - 1) {
              C s = d.b0[i + j * d.ldb];
              s = msub(s, c(n - 2, j), d.b[i + (n - 2) * d.ldb]);
              for (i64 kk = 0; kk < n - 2; ++kk) s = msub(s, c(kk, j), d.b[i + kk * d.ldb]);
              want = s;
            }
            const C g = got[i + j * d.ldb];
            ASSERT_BITEQ(g.re, want.re) << describe(p) << " offset " << offset << " row " << i << " col " << j;
            ASSERT_BITEQ(g.im, want.im) << describe(p) << " offset " << offset << " row " << i << " col " << j;
          }
        }
      }
}

// Outside the order exception a row gives the same bits whether the straight-line case solves it
// in a group of registers, in one register or alone (m = 13 against thirteen calls with m = 1),
// and whatever the placement of B.
TEST(Xctrsm, RightStraightLineRowsIndependentOfTheirGrouping) {
  vt::Rng rng(14);
  const right_fn* const kernels[] = {VEK_FN(vek_blas_qj_ctrsm_rln), VEK_FN(vek_blas_qj_ctrsm_rlt),
                                     VEK_FN(vek_blas_qj_ctrsm_rlc), VEK_FN(vek_blas_qj_ctrsm_run),
                                     VEK_FN(vek_blas_qj_ctrsm_rut), VEK_FN(vek_blas_qj_ctrsm_ruc)};
  const char letters[][2] = {{'L', 'N'}, {'L', 'T'}, {'L', 'C'}, {'U', 'N'}, {'U', 'T'}, {'U', 'C'}};
  for (int q = 0; q < 6; ++q)
    for (i64 n = 1; n <= 8; ++n)
      for (char diag : {'N', 'U'})
        for (size_t offset : {size_t(0), size_t(4), size_t(8)}) {
          const Problem p{'R', letters[q][0], letters[q][1], diag, 13, n, cx(0.5, 2)};
          Data d(rng, p, 0, offset);
          kernels[q](&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          const std::vector<C> whole = d.b.values();
          d.restore();
          const i64 one_row = 1;
          for (i64 i = 0; i < p.m; ++i)
            kernels[q](&p.diag, &one_row, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data() + i, &d.ldb);
          EXPECT_EQ(std::memcmp(d.b.data(), whole.data(), whole.size() * sizeof(C)), 0)
              << describe(p) << " offset " << offset;
        }
}

// The update-form leaves sum every element in the order of a single column where the Parts say
// so (lln always, lun with a read diagonal): five identical columns (a group of four and a single
// one) come out identical, at any placement of B.
TEST(Xctrsm, LeftUpdateLeavesGroupEqualsSingleColumn) {
  vt::Rng rng(15);
  for (left_fn* f : {VEK_FN(vek_blas_qj_ctrsm_lln), VEK_FN(vek_blas_qj_ctrsm_lun)})
    for (char diag : {'N', 'U'})
      for (i64 m : {1, 5, 6, 8})
        for (size_t offset : {size_t(0), size_t(4), size_t(8)}) {
          const bool upper = f == VEK_FN(vek_blas_qj_ctrsm_lun);
          if (upper && diag == 'U') continue;
          const Problem p{'L', upper ? 'U' : 'L', 'N', diag, m, 5, cx(1, 0)};
          Data d(rng, p, 1, offset);
          for (i64 j = 1; j < 5; ++j)
            for (i64 i = 0; i < m; ++i) d.b[i + j * d.ldb] = d.b[i];
          f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
          for (i64 j = 1; j < 5; ++j)
            EXPECT_EQ(std::memcmp(d.b.data() + j * d.ldb, d.b.data(), m * sizeof(C)), 0) << describe(p) << " column " << j;
        }
}

}  // namespace
