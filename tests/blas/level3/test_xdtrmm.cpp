// The double-precision TRMM entry vek_blas_qj_xdtrmm: all sixteen combinations with lower-case
// letters and C against the reference dtrmm_ within the product bound; the shapes where the
// blocking changes on both sides; the right side with at most 8 columns bit for bit against the
// kernels' model (and the reference where the orders agree); alpha 0, -0, 1, 0.7 and NaN; NaN in
// the other triangle and on a unit diagonal; sentinels below row m; B 8 bytes off and the
// kernel-set switch change no bit; an infinity in any one column reaches only the columns that
// depend on it; forced failure of the work block (refused outright or by the check) and of each
// engine block: B still multiplied, nothing left live.
#include <cmath>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "test_dtrmm_support.hpp"
#include "test_strmm_right_model.hpp"

namespace {

using vt::i64;
namespace dt = dtrmm_testing;
namespace rt = strmm_right_testing;
using dt::Case;

enum class check { bound, reference };

// Runs one case on B with ldb = m + 2 (sentinel NaN rows below m) at a byte offset; returns B.
std::vector<double> run(const Case& p, vt::Rng& rng, check how = check::bound, size_t offset = 0,
                        const std::vector<double>* given_a = nullptr) {
  SCOPED_TRACE(p.text() + " offset " + std::to_string(offset));
  const i64 k = p.order(), lda = std::max<i64>(k, 1) + 1;
  const std::vector<double> a = given_a ? *given_a : dt::triangle<double>(rng, k, lda, p.upper(), p.unit());
  const i64 ldb = std::max<i64>(p.m, 1) + 2;
  const size_t count = static_cast<size_t>(ldb * std::max<i64>(p.n, 1));
  vt::Guarded<double> b(count, offset);
  std::vector<double> b0(count);
  dt::fill_nonzero(rng, b0.data(), count);
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) b0[i + j * ldb] = dt::nan_v<double>;
  b.assign(b0);
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  {
    vt::NoLeakedBlocks no_leak;
    VEK_FN(vek_blas_qj_xdtrmm)(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, b.data(), &ldb);
  }
  EXPECT_TRUE(b.canaries_intact());
  const std::vector<double> got = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) EXPECT_TRUE(std::isnan(got[i + j * ldb]));
  const char rs[2] = {p.left() ? 'L' : 'R', 0}, ru[2] = {p.upper() ? 'U' : 'L', 0},
             rtr[2] = {p.transposed() ? 'T' : 'N', 0}, rd[2] = {p.unit() ? 'U' : 'N', 0};
  if (!p.left() && p.n <= 8) {
    std::vector<double> want = b0;
    const rt::RightKernel rk{"", p.upper(), p.transposed()};
    rt::model(rk, p.unit(), p.m, p.n, p.alpha, a.data(), lda, want.data(), ldb);
    for (size_t i = 0; i < count; ++i) EXPECT_BITEQ(got[i], want[i]) << "element " << i;
    if (rk.lower_op()) {
      std::vector<double> ref = b0;
      dt::ref_trmm<double>()("R", ru, rtr, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
      for (size_t i = 0; i < count; ++i) EXPECT_BITEQ(got[i], ref[i]) << "reference, element " << i;
    }
    return got;
  }
  if (how == check::bound) {
    EXPECT_EQ(dt::product_breaks(got.data(), b0.data(), p, ldb, a.data(), lda), 0);
  } else {
    std::vector<double> ref = b0;
    dt::ref_trmm<double>()(rs, ru, rtr, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
    double err = 0;
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) err = std::max(err, std::fabs(got[i + j * ldb] - ref[i + j * ldb]));
    EXPECT_LE(err, 8 * std::sqrt(double(k)) * 2.2e-16 * std::max(1.0, std::fabs(p.alpha)));
  }
  return got;
}

TEST(Xdtrmm, AllCombinationsAgainstReference) {
  vt::Rng rng(2);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{1, 1}, {8, 5}, {9, 5}, {16, 9}, {5, 8}, {7, 9}, {40, 13}, {33, 130}, {130, 33}, {65, 129}};
  for (char side : {'L', 'l', 'R', 'r'})
    for (char uplo : {'U', 'u', 'L', 'l'})
      for (char trans : {'N', 'n', 'T', 'C', 'c'})
        for (char diag : {'N', 'n', 'U', 'u'})
          for (Shape sh : shapes) {
            // Under emulation the larger shapes once per combination of upper-case letters, the
            // small ones with every letter.
            if (dt::emulated() && sh.m * sh.n > 100 &&
                (std::islower(side) || std::islower(uplo) || std::islower(trans) || trans == 'C' || diag == 'n'))
              continue;
            run({side, uplo, trans, diag, sh.m, sh.n, 1.5}, rng);
          }
}

// m and n over the block and chunk edges of both sides, against the reference.
TEST(Xdtrmm, ShapesAcrossTheBlockEdges) {
  vt::Rng rng(3);
  const i64 sizes[] = {0, 1, 4, 8, 9, 63, 64, 65, 127, 128, 129, 300, 513, 1001};
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'})
        for (i64 m : sizes)
          for (i64 n : sizes) {
            const i64 k = side == 'L' ? m : n, other = side == 'L' ? n : m;
            const double work = double(k) * double(k) * double(other);
            if (work > (dt::emulated() ? 5e5 : 6e7)) continue;
            if (work > 2e7 && (m + n + uplo + trans) % 3 != 0) continue;  // the biggest once in three
            run({side, uplo, trans, (m + n) % 2 ? 'U' : 'N', m, n, -0.7}, rng, check::reference);
          }
}

TEST(Xdtrmm, AlphaValues) {
  vt::Rng rng(4);
  for (char side : vt::side_letters)
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (i64 n : {3, 8, 20, 133})
          for (double alpha : {1.0, 0.7}) run({side, uplo, trans, 'U', 19, n, alpha}, rng);
  // 0 and -0: +0 everywhere, NaN cleared, A not read, rows below m kept.
  for (double zero : {0.0, -0.0})
    for (const char* side : {"L", "R"}) {
      const i64 m = 10, n = 20, ldb = 11, lda = 20;
      std::vector<double> b(static_cast<size_t>(ldb * n), dt::nan_v<double>);
      for (i64 j = 0; j < n; ++j) b[10 + j * ldb] = 9.0;
      VEK_FN(vek_blas_qj_xdtrmm)(side, "L", "N", "N", &m, &n, &zero, nullptr, &lda, b.data(), &ldb);
      for (i64 j = 0; j < n; ++j) {
        for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[i + j * ldb], 0.0);
        EXPECT_EQ(b[10 + j * ldb], 9.0);
      }
    }
  // NaN: multiplied in on both sides, on every path.
  for (char side : vt::side_letters)
    for (i64 n : {3, 20, 140}) {
      const i64 m = 12, ld = 140;
      const std::vector<double> a = dt::triangle<double>(rng, 140, ld, false, false);
      std::vector<double> b(static_cast<size_t>(ld * n));
      dt::fill_nonzero(rng, b.data(), b.size());
      const double alpha = dt::nan_v<double>;
      const char s[2] = {side, 0};
      VEK_FN(vek_blas_qj_xdtrmm)(s, "L", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) EXPECT_TRUE(std::isnan(b[i + j * ld]));
    }
}

TEST(Xdtrmm, NegativeAndEmptySizes) {
  const std::vector<double> a(144, 2.0);
  const double alpha = 2.0, zero = 0.0;
  for (const char* side : {"L", "R"})
    for (auto [m, n] : {std::pair<i64, i64>{3, -1}, {3, 0}, {12, 0}, {0, 3}, {-2, 12}, {0, 12}}) {
      std::vector<double> b(48, 7.0);
      const i64 ld = 4, lda = 12;
      vt::NoLeakedBlocks no_leak;
      VEK_FN(vek_blas_qj_xdtrmm)(side, "U", "N", "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ld);
      EXPECT_EQ(b, std::vector<double>(48, 7.0));
      if (n < 0) {
        VEK_FN(vek_blas_qj_xdtrmm)(side, "U", "N", "N", &m, &n, &zero, a.data(), &lda, b.data(), &ld);
        EXPECT_EQ(b, std::vector<double>(48, 7.0));
      }
    }
}

// B 8 bytes off its 16-byte grid gives the same bits on the right side and within one left leaf
// (the left transposed cases excepted: their plain sums group by alignment; above one leaf the
// coupling products go through the GEMM entry, whose small-product path groups by the alignment
// of C); the left side under both kernel sets gives the same bits.
TEST(Xdtrmm, AlignmentAndKernelSetChangeNoBit) {
  vt::Rng rng(5);
  struct Shape { i64 m, n; };
  for (Shape sh : {Shape{64, 45}, Shape{67, 45}, Shape{150, 9}, Shape{9, 150}, Shape{300, 131}}) {
    if (dt::emulated() && sh.m * sh.n > 3000) continue;
    for (char side : vt::side_letters)
      for (char uplo : vt::uplo_letters)
        for (char trans : {'N', 'T'}) {
          const Case p{side, uplo, trans, 'N', sh.m, sh.n, 1.25};
          SCOPED_TRACE(p.text());
          const i64 k = p.order(), lda = k + 1;
          const std::vector<double> a = dt::triangle<double>(rng, k, lda, p.upper(), false);
          vt::Rng r1(7), r2(7), r3(7);
          const std::vector<double> base = run(p, r1, check::bound, 0, &a);
          if (!p.left() || (!p.transposed() && p.m <= 64)) {
            const std::vector<double> shifted = run(p, r2, check::bound, 8, &a);
            for (size_t i = 0; i < base.size(); ++i) ASSERT_BITEQ(shifted[i], base[i]) << "element " << i;
          }
          if (p.left()) {
            vt::ScopedCpu cpu(-1, 0);
            const std::vector<double> other = run(p, r3, check::bound, 0, &a);
            for (size_t i = 0; i < base.size(); ++i) ASSERT_BITEQ(other[i], base[i]) << "element " << i;
          }
        }
  }
}

// An infinity in one column reaches only the columns that depend on it (op(A) lower: the columns
// at or left of it; upper: at or right of it); the others equal the product without it, bit for
// bit. Every column in turn, across the 4-column steps and the 128-column blocks.
TEST(Xdtrmm, InfinityStaysInItsDependentColumns) {
  vt::Rng rng(8);
  for (char uplo : vt::uplo_letters)
    for (char trans : {'N', 'T'})
      for (char diag : vt::diag_letters)
        for (i64 n : {10, 13, 133, 138})
          for (i64 m : {5, 600}) {
            if (m > 5 && (n > 13 || dt::emulated())) continue;
            const bool upper = uplo == 'U', tr = trans == 'T', lower_op = upper == tr;
            const i64 lda = n, ldb = m;
            const std::vector<double> a = dt::triangle<double>(rng, n, lda, upper, diag == 'U');
            std::vector<double> clean(static_cast<size_t>(m * n));
            dt::fill_nonzero(rng, clean.data(), clean.size());
            const double alpha = 1.25;
            const char u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
            std::vector<double> want = clean;
            VEK_FN(vek_blas_qj_xdtrmm)("R", u, t, d, &m, &n, &alpha, a.data(), &lda, want.data(), &ldb);
            const i64 r = m / 2;
            for (i64 c = 0; c < n; ++c) {
              std::vector<double> b = clean;
              b[r + c * ldb] = std::numeric_limits<double>::infinity();
              VEK_FN(vek_blas_qj_xdtrmm)("R", u, t, d, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
              SCOPED_TRACE(std::string({'R', uplo, trans, diag}) + " n " + std::to_string(n) + " m " +
                           std::to_string(m) + " infinity in column " + std::to_string(c));
              for (i64 j = 0; j < n; ++j) {
                const bool depends = lower_op ? j <= c : j >= c;
                for (i64 i = 0; i < m; ++i) {
                  if (depends && i == r) continue;
                  ASSERT_BITEQ(b[i + j * ldb], want[i + j * ldb]) << "row " << i << " column " << j;
                }
              }
            }
          }
}

// The work block refused by the allocator (1), each engine block refused (2, 3, 5), every
// allocation refused, the allocated block refused by the check, or the descriptor's kernel set
// switched: B still multiplied, every block given back.
TEST(Xdtrmm, ForcedAllocationFailureStillMultiplies) {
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
            // Under emulation fewer rows: still a left recursion with its GEMMs, and on the right
            // two column blocks with an engine update.
            run({side, uplo, trans, 'N', dt::emulated() ? 40 : 150, n, 1.5}, rng);
            vek_core_test_fail_allocation(0, 0);
            vek_core_test_refuse_checks(0);
          }
}

// The entry's own work block comes first: 512*128*8 + 4096 + 8192 bytes on the blocked right
// side, the A and scratch buffers without a B buffer on the left; none for n <= 8 on the right
// or m <= 8 on the left (the engine calls take their own blocks after it).
TEST(Xdtrmm, OneWorkBlockOfTheRightSize) {
  vt::Rng rng(7);
  const i64 ld = 20;
  const std::vector<double> a = dt::triangle<double>(rng, 20, ld, true, false);
  std::vector<double> b(static_cast<size_t>(ld * 20));
  dt::fill_nonzero(rng, b.data(), b.size());
  const double alpha = 1.0;
  auto blocks_of = [&](const char* side, i64 m, i64 n) {
    const int64_t before = vek_core_test_allocations();
    VEK_FN(vek_blas_qj_xdtrmm)(side, "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
    return vek_core_test_allocations() - before;
  };
  EXPECT_EQ(blocks_of("R", 20, 8), 0);
  EXPECT_EQ(blocks_of("L", 8, 20), 0);
  int64_t before = vek_core_test_allocations();
  EXPECT_GE(blocks_of("R", 20, 12), 1);
  EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 536576);
  before = vek_core_test_allocations();
  EXPECT_GE(blocks_of("L", 12, 20), 1);
  EXPECT_GT(vek_core_test_allocation_bytes(before + 1), 524288);
  EXPECT_LT(vek_core_test_allocation_bytes(before + 1), 560000);
}

}  // namespace
