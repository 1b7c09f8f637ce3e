// The single-complex TRMM: the entry vek_blas_qj_xctrmm over every side, uplo, transa ('C' and
// lower case included) and diag within the product bound of the exact product and beside the
// reference ctrmm_; the right kernels' general loops and unrolled cases and the left kernels'
// single columns bit for bit against the reference where the orders agree; exact Gaussian-integer
// fixtures; alpha 0, -0, (1, -0), NaN; sentinels past m; forced failure of every block.
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "test_ctrsm_support.hpp"

namespace {

using namespace ctri_testing;

std::vector<std::pair<i64, i64>> shapes() {
  if (emulated()) return {{1, 3}, {9, 4}, {17, 5}, {130, 3}, {5, 1}, {4, 2}, {6, 5}, {3, 9}, {200, 10}, {2, 131}};
  return {{1, 3},  {8, 5},  {9, 4},  {17, 6},  {40, 3}, {129, 5}, {300, 7}, {3, 1001}, {4, 1}, {5, 2},
          {7, 4},  {6, 5},  {4, 8},  {5, 9},   {3, 130}, {2, 301}, {400, 12}, {193, 9}, {0, 9}, {9, 0}};
}

TEST(Xctrmm, AllCombinationsAgainstReferenceAndBound) {
  vt::Rng rng(71);
  check_all_combinations(VEK_FN(vek_blas_qj_xctrmm), ref_trmm(), product_breaks, shapes(), rng);
}

TEST(Xctrmm, AlphaValues) {
  vt::Rng rng(17);
  check_alpha_values(VEK_FN(vek_blas_qj_xctrmm), product_breaks, rng);
}

TEST(Xctrmm, NegativeAndEmptySizes) {
  vt::Rng rng(2);
  check_empty_sizes(VEK_FN(vek_blas_qj_xctrmm), rng);
}

TEST(Xctrmm, ForcedFailureKeepsTheResult) {
  vt::Rng rng(23);
  check_forced_failure(VEK_FN(vek_blas_qj_xctrmm), product_breaks, rng);
}

TEST(Xctrmm, RightSideIndependentOfPlacementAndChunks) {
  vt::Rng rng(31);
  check_right_independence(VEK_FN(vek_blas_qj_xctrmm), rng, kind::product);
}

// B with Gaussian-integer entries and a triangle whose diagonal is in {+-1, +-i, +-2, +-2i, 1+-i}:
// every product and sum is exact below 2^24, so every path gives exactly the product.
TEST(Xctrmm, ExactFixturesOnEveryPath) {
  auto* const ours = VEK_FN(vek_blas_qj_xctrmm);
  auto* const ref = ref_trmm();
  vt::Rng rng(5);
  const C diag_values[] = {cx(1, 0), cx(-1, 0), cx(0, 1), cx(0, -1), cx(2, 0), cx(0, 2), cx(1, 1), cx(1, -1)};
  const std::vector<std::pair<i64, i64>> sizes = emulated() ? std::vector<std::pair<i64, i64>>{{9, 17}, {20, 9}}
                                                            : std::vector<std::pair<i64, i64>>{{9, 17}, {130, 9}, {20, 140}, {197, 12}};
  for (auto [m, n] : sizes)
    for (const Problem& p : all_letters(m, n, cx(1, 1), 1)) {
      Data d(rng, p);
      for (i64 j = 0; j < d.k; ++j)
        for (i64 i = 0; i < d.k; ++i) {
          C& v = d.a[i + j * d.lda];
          if (std::isnan(v.re)) continue;
          v = i == j ? diag_values[(i + 3 * j) % 8] : cx(std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4)));
        }
      for (size_t q = 0; q < d.b.size(); ++q) d.b[q] = cx(std::floor(rng.uniform(-8, 9)), std::floor(rng.uniform(-8, 9)));
      d.b0 = d.b.values();
      run_entry(p, d, ours);
      const std::vector<C> got = d.b.values();
      d.restore();
      run_entry(p, d, ref);
      const std::vector<C> want = d.b.values();
      i64 differ = 0;
      for (size_t q = 0; q < got.size(); ++q) differ += std::memcmp(&got[q], &want[q], sizeof(C)) != 0;
      EXPECT_EQ(differ, 0) << describe(p);
    }
}

// The right-side general loops (n > 8) and the unrolled cases of rln, rut and ruc follow the
// reference's order term for term: bit for bit on finite data without zero parts.
TEST(Xctrmm, RightKernelsBitForBitWithReference) {
  auto* const ref = ref_trmm();
  struct K {
    const char* name;
    right_fn* f;
    char uplo, trans;
    bool general_only;
  };
  const K kernels[] = {{"rln", VEK_FN(vek_blas_qj_ctrmm_rln), 'L', 'N', false},
                       {"rut", VEK_FN(vek_blas_qj_ctrmm_rut), 'U', 'T', false},
                       {"ruc", VEK_FN(vek_blas_qj_ctrmm_ruc), 'U', 'C', false},
                       {"run", VEK_FN(vek_blas_qj_ctrmm_run), 'U', 'N', true},
                       {"rlt", VEK_FN(vek_blas_qj_ctrmm_rlt), 'L', 'T', true},
                       {"rlc", VEK_FN(vek_blas_qj_ctrmm_rlc), 'L', 'C', true}};
  vt::Rng rng(9);
  for (const K& k : kernels)
    for (i64 n : {2, 3, 4, 5, 8, 9, 10, 17})
      for (char diag : {'N', 'U'})
        for (C alpha : {cx(1, 0), cx(0.5, 2)}) {
          if (k.general_only && n <= 8) continue;
          if (n == 2 && diag == 'U' && alpha.re == 1 && alpha.im == 0) continue;  // the core's axpy
          const Problem p{'R', k.uplo, k.trans, diag, 13, n, alpha};
          Data d(rng, p, 1, 4);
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

// Single columns of the left kernels with B 4 bytes off 8 (every sum in plain order) and A
// likewise: lln, lun, llt, llc, and lut, luc with a unit diagonal, bit for bit with the reference.
TEST(Xctrmm, LeftSingleColumnsBitForBitWithReference) {
  auto* const ref = ref_trmm();
  struct K {
    left_fn* f;
    char uplo, trans;
    bool unit_only;
  };
  const K kernels[] = {{VEK_FN(vek_blas_qj_ctrmm_lln), 'L', 'N', false}, {VEK_FN(vek_blas_qj_ctrmm_lun), 'U', 'N', false},
                       {VEK_FN(vek_blas_qj_ctrmm_llt), 'L', 'T', false}, {VEK_FN(vek_blas_qj_ctrmm_llc), 'L', 'C', false},
                       {VEK_FN(vek_blas_qj_ctrmm_lut), 'U', 'T', true},  {VEK_FN(vek_blas_qj_ctrmm_luc), 'U', 'C', true}};
  vt::Rng rng(3);
  for (const K& k : kernels)
    for (i64 m : {1, 2, 5, 8})
      for (char diag : {'N', 'U'}) {
        if (k.unit_only && diag == 'N') continue;
        const Problem p{'L', k.uplo, k.trans, diag, m, 1, cx(1, 0)};
        Data d(rng, p, 1, 4);
        vt::Guarded<C> ag(d.a.size(), 4);
        ag.assign(d.a);
        k.f(&p.diag, &p.m, &p.n, ag.data(), &d.lda, d.b.data(), &d.ldb);
        const std::vector<C> got = d.b.values();
        d.restore();
        run_entry(p, d, ref);
        for (size_t q = 0; q < got.size(); ++q) {
          ASSERT_BITEQ(got[q].re, d.b[q].re) << describe(p) << " at " << q;
          ASSERT_BITEQ(got[q].im, d.b[q].im) << describe(p) << " at " << q;
        }
      }
}

// Conjugate twins: op(A) = A^H on the element-wise conjugate of A is op(A) = A^T on A, bit for
// bit, for the multiply and the solve, on every path of both sides that the two share (the
// right-side solve with A^H has straight-line cases up to n = 4 only, with A^T up to 8).
TEST(Xctrmm, ConjugateTwins) {
  vt::Rng rng(41);
  for (blas3_fn* f : {VEK_FN(vek_blas_qj_xctrmm), VEK_FN(vek_blas_qj_xctrsm), VEK_FN(vek_blas_qj_ctrsm_pst)})
    for (auto [m, n] : std::vector<std::pair<i64, i64>>{{7, 3}, {9, 6}, {21, 9}, {140, 13}, {11, 140}})
      for (char side : {'L', 'R'})
        for (char uplo : {'L', 'U'})
          for (char diag : {'N', 'U'}) {
            if (f == VEK_FN(vek_blas_qj_xctrsm) && side == 'R' && n > 4 && n <= 8) continue;
            const Problem t{side, uplo, 'T', diag, m, n, cx(0.5, 2)};
            Data d(rng, t);
            run_entry(t, d, f);
            const std::vector<C> want = d.b.values();
            d.restore();
            for (C& v : d.a) v.im = -v.im;
            const Problem c{side, uplo, 'C', diag, m, n, t.alpha};
            run_entry(c, d, f);
            EXPECT_EQ(std::memcmp(d.b.data(), want.data(), want.size() * sizeof(C)), 0) << describe(c);
          }
}

// A NaN on the diagonal of one column reaches only the columns that depend on it: in the blocked
// pieces the engine's zero padding of an odd depth never meets a packed column that holds it.
TEST(Xctrmm, DiagonalNaNStaysInItsColumn) {
  auto* const ours = VEK_FN(vek_blas_qj_xctrmm);
  vt::Rng rng(43);
  for (i64 n : {9, 11, 13, 130})
    for (auto [uplo, trans] : std::vector<std::pair<char, char>>{{'U', 'N'}, {'L', 'T'}, {'L', 'C'}, {'L', 'N'},
                                                                  {'U', 'T'}, {'U', 'C'}}) {
      const Problem p{'R', uplo, trans, 'N', 7, n, cx(1, 0)};
      Data d(rng, p);
      d.a[5 + 5 * d.lda] = C{nan_f, 0.0f};
      run_entry(p, d, ours);
      // op(A) upper: column 5 feeds columns 5..n-1 only through A(5, j), j > 5, not A(5,5);
      // only column 5 itself multiplies A(5,5).
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < p.m; ++i) {
          const C v = d.b[i + j * d.ldb];
          EXPECT_EQ(j == 5, std::isnan(v.re) || std::isnan(v.im)) << describe(p) << " at " << i << "," << j;
        }
    }
}

// The left side takes the GEMM entry's processor choice: both answers give the product.
TEST(Xctrmm, LeftSideUnderBothProcessorAnswers) {
  vt::Rng rng(47);
  for (int haskql : {1, 0}) {
    vt::ScopedCpu cpu(-1, haskql);
    for (blas3_fn* f : {VEK_FN(vek_blas_qj_xctrmm), VEK_FN(vek_blas_qj_xctrsm)})
      for (auto [m, n] : std::vector<std::pair<i64, i64>>{{17, 1001}, {129, 30}, {33, 40}})
        for (const Problem& p : all_letters(m, n, cx(-2, 1), haskql)) {
          if (!is_left(p.side)) continue;
          if (emulated() && m > 33) continue;
          Data d(rng, p);
          run_entry(p, d, f);
          const bool solve = f != VEK_FN(vek_blas_qj_xctrmm);
          const i64 breaks = solve ? solve_breaks(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda)
                                   : product_breaks(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda);
          EXPECT_EQ(breaks, 0) << describe(p) << " haskql " << haskql;
        }
  }
}

// A blocked piece called with a descriptor that cannot hold its chunk (no A area, a panel length
// below mr times the columns, too few bytes) runs its kernel on the whole block: the kernel's bits.
TEST(Xctrmm, PiecesWithAnUnusableDescriptorRunTheKernel) {
  using piece_fn = void(const char*, const i64*, const i64*, const C*, const C*, const i64*, C*, const i64*,
                        gemm_kernel_desc*);
  struct K {
    piece_fn* piece;
    right_fn* kernel;
    char uplo, trans;
  };
  const K members[] = {
      {VEK_FN(vek_blas_qj_ctrmm_rln_r), VEK_FN(vek_blas_qj_ctrmm_rln), 'L', 'N'},
      {VEK_FN(vek_blas_qj_ctrmm_rlt_r), VEK_FN(vek_blas_qj_ctrmm_rlt), 'L', 'T'},
      {VEK_FN(vek_blas_qj_ctrmm_rlc_r), VEK_FN(vek_blas_qj_ctrmm_rlc), 'L', 'C'},
      {VEK_FN(vek_blas_qj_ctrmm_run_r), VEK_FN(vek_blas_qj_ctrmm_run), 'U', 'N'},
      {VEK_FN(vek_blas_qj_ctrmm_rut_r), VEK_FN(vek_blas_qj_ctrmm_rut), 'U', 'T'},
      {VEK_FN(vek_blas_qj_ctrmm_ruc_r), VEK_FN(vek_blas_qj_ctrmm_ruc), 'U', 'C'},
      {VEK_FN(vek_blas_qj_ctrsm_rln_r), VEK_FN(vek_blas_qj_ctrsm_rln), 'L', 'N'},
      {VEK_FN(vek_blas_qj_ctrsm_rlt_r), VEK_FN(vek_blas_qj_ctrsm_rlt), 'L', 'T'},
      {VEK_FN(vek_blas_qj_ctrsm_rlc_r), VEK_FN(vek_blas_qj_ctrsm_rlc), 'L', 'C'},
      {VEK_FN(vek_blas_qj_ctrsm_run_r), VEK_FN(vek_blas_qj_ctrsm_run), 'U', 'N'},
      {VEK_FN(vek_blas_qj_ctrsm_rut_r), VEK_FN(vek_blas_qj_ctrsm_rut), 'U', 'T'},
      {VEK_FN(vek_blas_qj_ctrsm_ruc_r), VEK_FN(vek_blas_qj_ctrsm_ruc), 'U', 'C'}};
  vt::Rng rng(53);
  std::vector<C> small(64);
  for (const K& k : members)
    for (int fault = 0; fault < 3; ++fault) {
      const Problem p{'R', k.uplo, k.trans, 'N', 9, 40, cx(0.5, 2)};
      Data d(rng, p);
      gemm_kernel_desc desc;
      std::memset(&desc, 0, sizeof desc);
      VEK_FN(vek_blas_qj_cgemm_get_kernel)(0, &desc);
      desc.a_buf = fault == 0 ? nullptr : small.data();
      desc.a_panel_len = fault == 1 ? 4 * 39 : 4 * 40;
      desc.a_bytes = fault == 2 ? 64 * 8 : 1 << 20;
      if (fault == 2) desc.a_buf = small.data();
      k.piece(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb, &desc);
      const std::vector<C> got = d.b.values();
      d.restore();
      k.kernel(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
      EXPECT_EQ(std::memcmp(got.data(), d.b.data(), got.size() * sizeof(C)), 0) << describe(p) << " fault " << fault;
    }
}

}  // namespace
