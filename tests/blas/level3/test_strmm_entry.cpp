// The single-precision TRMM entry vek_blas_qj_xstrmm: all sixteen combinations with lower-case
// letters and C against the reference strmm within the product bound; the right side with at most
// 8 columns bit for bit against the kernels' model (and the reference where the orders agree);
// the sizes where the blocking changes on both sides, the left under both kernel sets; alpha 0,
// -0, 1, 2 and NaN; sentinels below row m; B off every boundary; an infinity in one column that
// must not reach the columns that do not depend on it; forced failure of the work block (refused
// outright or refused by the check after it was allocated) and of each engine block.
#include <cctype>
#include <cmath>

#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "test_strmm_right_model.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;
namespace rt = strmm_right_testing;

struct Case {
  char side, uplo, trans, diag;
  i64 m, n;
  float alpha;
  size_t offset;
};

// Entries of the product that break |got - alpha*op(A)B| <= c*k*eps*|alpha|*(|op(A)||B|); NaN
// where the exact product is not finite is required to be NaN or infinite as well.
i64 product_breaks(const float* got, const float* b0, const Case& p, i64 ldb, const float* a, i64 lda) {
  const bool left = p.side == 'L' || p.side == 'l';
  const bool upper = p.uplo == 'U' || p.uplo == 'u';
  const bool trans = !(p.trans == 'N' || p.trans == 'n');
  const bool unit = p.diag == 'U' || p.diag == 'u';
  const i64 k = left ? p.m : p.n;
  const std::vector<double> op = st::dense_op(a, k, lda, upper, trans, unit);
  const double eps = std::ldexp(1.0, -24);
  i64 breaks = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      double s = 0, mag = 0;
      for (i64 l = 0; l < k; ++l) {
        const double o = left ? op[i + l * k] : op[l + j * k];
        const double bv = left ? st::getf(b0, l + j * ldb) : st::getf(b0, i + l * ldb);
        s += o * bv;
        mag += std::fabs(o * bv);
      }
      const double want = p.alpha * s, g = st::getf(got, i + j * ldb);
      if (!(std::fabs(g - want) <= 4.0 * k * eps * std::fabs(p.alpha) * mag + 1e-30)) ++breaks;
    }
  return breaks;
}

void run(const Case& p, vt::Rng& rng, bool check_bound = true) {
  const bool left = p.side == 'L' || p.side == 'l';
  const bool upper = p.uplo == 'U' || p.uplo == 'u';
  const bool trans = !(p.trans == 'N' || p.trans == 'n');
  const bool unit = p.diag == 'U' || p.diag == 'u';
  SCOPED_TRACE(st::letters(p.side, p.uplo, p.trans, p.diag) + " m " + std::to_string(p.m) + " n " +
               std::to_string(p.n) + " alpha " + std::to_string(p.alpha) + " offset " + std::to_string(p.offset));
  const i64 k = left ? p.m : p.n, lda = std::max<i64>(k, 1) + 1;
  const std::vector<float> a = st::triangle(rng, k, lda, upper, unit);
  const i64 ldb = std::max<i64>(p.m, 1) + 2;
  const size_t count = static_cast<size_t>(ldb * std::max<i64>(p.n, 1));
  st::RawB b(count, p.offset);
  st::fill_nonzero(rng, b.data(), count);
  std::vector<float> b0 = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) b0[i + j * ldb] = st::nan_f;  // sentinels below row m
  b.assign(b0);
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  {
    vt::NoLeakedBlocks no_leak;
    VEK_FN(vek_blas_qj_xstrmm)(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, b.data(), &ldb);
  }
  EXPECT_TRUE(b.canaries_intact());
  const std::vector<float> got = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) ASSERT_TRUE(std::isnan(got[i + j * ldb]));
  if (!left && p.n <= 8) {
    std::vector<float> want = b0;
    const rt::RightKernel rk{"", upper, trans};
    rt::model(rk, unit, p.m, p.n, p.alpha, a.data(), lda, want.data(), ldb);
    for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], want[i]) << "element " << i;
    if (rk.lower_op()) {
      std::vector<float> ref = b0;
      const char ru[2] = {upper ? 'U' : 'L', 0}, rtr[2] = {trans ? 'T' : 'N', 0}, rd[2] = {unit ? 'U' : 'N', 0};
      st::ref_trmm()("R", ru, rtr, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
      for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], ref[i]) << "reference, element " << i;
    }
    return;
  }
  if (check_bound) {
    EXPECT_EQ(product_breaks(got.data(), b0.data(), p, ldb, a.data(), lda), 0);
  } else {
    // The large shapes against the reference.
    std::vector<float> ref = b0;
    const char rs[2] = {left ? 'L' : 'R', 0}, ru[2] = {upper ? 'U' : 'L', 0}, rtr[2] = {trans ? 'T' : 'N', 0},
               rd[2] = {unit ? 'U' : 'N', 0};
    st::ref_trmm()(rs, ru, rtr, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
    double err = 0;
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) err = std::max(err, std::fabs(double(got[i + j * ldb]) - ref[i + j * ldb]));
    EXPECT_LE(err, 4e-6 * std::sqrt(double(k)) * std::max(1.0f, std::fabs(p.alpha)) * 8);
  }
}

TEST(Xstrmm, AllCombinationsAgainstReference) {
  vt::Rng rng(2);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{1, 1}, {16, 5}, {17, 9}, {5, 8}, {7, 9}, {40, 13}, {33, 130}, {130, 33}};
  for (char side : {'L', 'l', 'R', 'r'})
    for (char uplo : {'U', 'u', 'L', 'l'})
      for (char trans : {'N', 'n', 'T', 'C', 'c'})
        for (char diag : {'N', 'n', 'U', 'u'})
          for (Shape sh : shapes) {
            // Under emulation the large shapes once per combination of upper-case letters.
            if (st::emulated() && sh.m * sh.n > 1000 && (std::islower(side) || std::islower(uplo) || diag == 'n'))
              continue;
            run({side, uplo, trans, diag, sh.m, sh.n, 1.5f, static_cast<size_t>(sh.n % 4 * 4)}, rng);
          }
}

TEST(Xstrmm, RightSideShapes) {
  vt::Rng rng(3);
  const i64 ns[] = {0, 4, 5, 8, 9, 128, 129, 300, 301};
  const i64 ms[] = {0, 1, 511, 512, 513, 1024, 1025, 2000};
  for (char uplo : vt::uplo_letters)
    for (char trans : {'N', 'T'})
      for (i64 n : ns)
        for (i64 m : ms) {
          if (st::emulated() && m * n > 20000) continue;
          if (m * n > 200000 && (n + m) % 2 == 1) continue;  // the biggest shapes once per triangle pair
          run({'R', uplo, trans, (m + n) % 2 ? 'U' : 'N', m, n, 2.0f, static_cast<size_t>(m % 3 * 4)}, rng,
              m * n * n < 20000000);
        }
}

TEST(Xstrmm, LeftSideShapesUnderBothKernelSets) {
  vt::Rng rng(4);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{16, 1000}, {17, 1001}, {33, 1000}, {128, 1001}, {129, 1000}, {200, 1001}, {300, 2500}};
  for (int haskql : {1, 0}) {
    vt::ScopedCpu cpu(-1, haskql);
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (Shape sh : shapes) {
          if (st::emulated() && sh.m > 33) continue;
          if (sh.m == 300 && haskql == 0) continue;
          run({'L', uplo, trans, 'N', sh.m, sh.n, -2.0f, 0}, rng, false);
        }
  }
}

TEST(Xstrmm, AlphaValuesAndMisalignedB) {
  vt::Rng rng(5);
  for (char side : vt::side_letters)
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (i64 n : {3, 8, 20, 133})
          for (float alpha : {1.0f, 2.0f})
            for (size_t offset : {size_t(0), size_t(2)}) run({side, uplo, trans, 'U', 19, n, alpha, offset}, rng);
  // 0 and -0: +0 everywhere, NaN cleared, A not read.
  for (float zero : {0.0f, -0.0f})
    for (const char* side : {"L", "R"}) {
      const i64 m = 3, n = 20, ldb = 4, lda = 20;
      std::vector<float> b(static_cast<size_t>(ldb * n), st::nan_f);
      for (i64 j = 0; j < n; ++j) b[3 + j * ldb] = 9.0f;
      VEK_FN(vek_blas_qj_xstrmm)(side, "L", "N", "N", &m, &n, &zero, nullptr, &lda, b.data(), &ldb);
      for (i64 j = 0; j < n; ++j) {
        for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[i + j * ldb], 0.0f);
        EXPECT_EQ(b[3 + j * ldb], 9.0f);
      }
    }
  // NaN: multiplied in on both sides.
  for (char side : vt::side_letters)
    for (i64 n : {3, 20, 140}) {
      const i64 m = 7, ld = 140;
      const std::vector<float> a = st::triangle(rng, 140, ld, false, false);
      std::vector<float> b(static_cast<size_t>(ld * n));
      st::fill_nonzero(rng, b.data(), b.size());
      const float alpha = st::nan_f;
      const char s[2] = {side, 0};
      VEK_FN(vek_blas_qj_xstrmm)(s, "L", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) EXPECT_TRUE(std::isnan(b[i + j * ld]));
    }
}

TEST(Xstrmm, NegativeAndEmptySizes) {
  const std::vector<float> a(144, 2.0f);
  const float alpha = 2.0f;
  for (const char* side : {"L", "R"})
    for (auto [m, n] : {std::pair<i64, i64>{3, -1}, {3, 0}, {0, 3}, {-2, 12}, {0, 12}}) {
      std::vector<float> b(48, 7.0f);
      const i64 ld = 4, lda = 12;
      VEK_FN(vek_blas_qj_xstrmm)(side, "U", "N", "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ld);
      EXPECT_EQ(b, std::vector<float>(48, 7.0f));
    }
  // n < 0 with alpha 0: nothing written either.
  const float zero = 0.0f;
  const i64 m = 3, n = -1, ld = 4;
  std::vector<float> b(48, 7.0f);
  VEK_FN(vek_blas_qj_xstrmm)("R", "U", "N", "N", &m, &n, &zero, a.data(), &ld, b.data(), &ld);
  EXPECT_EQ(b, std::vector<float>(48, 7.0f));
}

// An infinity in one column reaches only the columns that depend on it: with op(A) lower the
// columns at or left of it, with op(A) upper those at or right of it. The others stay finite and
// equal to the product without it, bit for bit.
TEST(Xstrmm, InfinityStaysInItsDependentColumns) {
  vt::Rng rng(8);
  for (char uplo : vt::uplo_letters)
    for (char trans : {'N', 'T'})
      for (char diag : vt::diag_letters)
        for (i64 n : {9, 10, 13, 133, 138})
          for (i64 m : {5, 600}) {
            const bool upper = uplo == 'U', tr = trans == 'T', lower_op = upper == tr;
            const i64 lda = n, ldb = m;
            const std::vector<float> a = st::triangle(rng, n, lda, upper, diag == 'U');
            std::vector<float> b(static_cast<size_t>(m * n));
            st::fill_nonzero(rng, b.data(), b.size());
            const i64 c = lower_op ? 1 : n - 2, r = m / 2;
            std::vector<float> clean = b;
            b[r + c * ldb] = std::numeric_limits<float>::infinity();
            const float alpha = 1.25f;
            const char u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
            VEK_FN(vek_blas_qj_xstrmm)("R", u, t, d, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
            VEK_FN(vek_blas_qj_xstrmm)("R", u, t, d, &m, &n, &alpha, a.data(), &lda, clean.data(), &ldb);
            SCOPED_TRACE(st::letters('R', uplo, trans, diag) + " n " + std::to_string(n) + " m " +
                         std::to_string(m));
            for (i64 j = 0; j < n; ++j) {
              const bool depends = lower_op ? j <= c : j >= c;
              for (i64 i = 0; i < m; ++i) {
                if (depends && i == r) continue;
                ASSERT_TRUE(std::isfinite(b[i + j * ldb])) << "row " << i << " column " << j;
                ASSERT_BITEQ(b[i + j * ldb], clean[i + j * ldb]) << "row " << i << " column " << j;
              }
            }
          }
}

// The work block refused by the allocator (1), each engine block refused (2, 3, ...), every
// allocation refused, or the allocated work block refused by the check: B still multiplied, every
// block given back. n <= 8 takes no block.
TEST(Xstrmm, ForcedAllocationFailureStillMultiplies) {
  vt::Rng rng(6);
  for (int nth : {1, 2, 3, 5, -1, 0})
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (char side : vt::side_letters)
          for (i64 n : {7, 140}) {
            SCOPED_TRACE("allocation " + std::to_string(nth));
            if (nth == 0)
              vek_core_test_refuse_checks(1);
            else
              vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
            run({side, uplo, trans, 'N', 150, n, 1.5f, 0}, rng);
            vek_core_test_fail_allocation(0, 0);
            vek_core_test_refuse_checks(0);
          }
}

// One work block of 512*128*4 + 4096 + 8192 bytes per blocked right-side call; none for n <= 8.
TEST(Xstrmm, OneWorkBlockOfTheRightSize) {
  vt::Rng rng(7);
  const i64 m = 20, ld = 20;
  const std::vector<float> a = st::triangle(rng, 12, ld, true, false);
  std::vector<float> b(static_cast<size_t>(ld * 12));
  st::fill_nonzero(rng, b.data(), b.size());
  const float alpha = 1.0f;
  i64 n = 8;
  int64_t before = vek_core_test_allocations();
  VEK_FN(vek_blas_qj_xstrmm)("R", "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
  EXPECT_EQ(vek_core_test_allocations(), before);
  n = 12;
  before = vek_core_test_allocations();
  VEK_FN(vek_blas_qj_xstrmm)("R", "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
  ASSERT_GT(vek_core_test_allocations(), before);
  EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 274432);
}

}  // namespace
