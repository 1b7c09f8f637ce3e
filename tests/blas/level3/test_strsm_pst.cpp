// The plain single-precision solve strsm_pst: against the reference strsm (64-bit integers) in
// all sixteen side, uplo, transa and diag combinations with lower-case letters and C, bit for bit
// where both take the same order (left with A; left transposed below eight terms; right with a
// unit diagonal; data without zeros), elsewhere to the residual bound; alpha's special values,
// NaN in the other triangle and on a unit diagonal, B off every boundary, empty sizes.
#include "test_strsm_support.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;

struct Problem {
  char side, uplo, trans, diag;
  i64 m, n;
  float alpha;
  i64 ldb_pad;
  size_t offset;
};

bool same_order_as_reference(const Problem& p) {
  const bool left = vt::is_left(p.side), trans = vt::transposed(p.trans);
  if (left && !trans) return true;
  if (left) return p.m <= 8;
  return vt::is_unit(p.diag);
}

void run(const Problem& p, vt::Rng& rng) {
  SCOPED_TRACE(st::letters(p.side, p.uplo, p.trans, p.diag) + " m " + std::to_string(p.m) + " n " +
               std::to_string(p.n) + " alpha " + std::to_string(p.alpha) + " offset " + std::to_string(p.offset));
  const bool left = vt::is_left(p.side), upper = vt::is_upper(p.uplo), unit = vt::is_unit(p.diag);
  const i64 k = left ? p.m : p.n, lda = std::max<i64>(k, 1) + 2;
  const std::vector<float> a = st::triangle(rng, k, lda, upper, unit);
  const i64 ldb = std::max<i64>(p.m, 1) + p.ldb_pad;
  const size_t count = static_cast<size_t>(ldb * std::max<i64>(p.n, 1));
  st::RawB b(count, p.offset);
  st::fill_nonzero(rng, b.data(), count);
  const std::vector<float> b0 = b.values();
  std::vector<float> ref = b0;
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  VEK_FN(vek_blas_qj_strsm_pst)(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, b.data(), &ldb);
  // The reference reads the letters its own way: hand it the upper-case ones.
  const char rs[2] = {left ? 'L' : 'R', 0}, ru[2] = {upper ? 'U' : 'L', 0},
             rt[2] = {vt::transposed(p.trans) ? 'T' : 'N', 0}, rd[2] = {unit ? 'U' : 'N', 0};
  st::ref_trsm()(rs, ru, rt, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
  EXPECT_TRUE(b.canaries_intact());
  const std::vector<float> got = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) ASSERT_BITEQ(got[i + j * ldb], b0[i + j * ldb]);
  if (same_order_as_reference(p)) {
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) ASSERT_BITEQ(got[i + j * ldb], ref[i + j * ldb]) << i << "," << j;
  } else {
    EXPECT_EQ(st::residual_breaks(got.data(), b0.data(), p.m, p.n, ldb, p.alpha, a.data(), lda, left, upper,
                                  vt::transposed(p.trans), unit),
              0);
  }
}

TEST(StrsmPst, AllCombinationsAgainstReference) {
  vt::Rng rng(1);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{1, 1}, {3, 5}, {8, 7}, {9, 4}, {17, 12}, {40, 33}, {5, 40}};
  for (char side : {'L', 'l', 'R', 'r'})
    for (char uplo : {'U', 'u', 'L', 'l'})
      for (char trans : {'N', 'n', 'T', 't', 'C', 'c'})
        for (char diag : {'N', 'n', 'U', 'u'})
          for (Shape sh : shapes)
            for (float alpha : {1.0f, 2.0f, -0.75f})
              run({side, uplo, trans, diag, sh.m, sh.n, alpha, (sh.m + sh.n) % 3, static_cast<size_t>(sh.m % 4 * 4)},
                  rng);
}

TEST(StrsmPst, UnalignedB) {
  vt::Rng rng(2);
  for (char side : vt::side_letters)
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (char diag : vt::diag_letters)
          for (size_t offset : {0, 2, 4, 8, 12, 13})
            run({side, uplo, trans, diag, 21, 19, 1.5f, 1, offset}, rng);
}

TEST(StrsmPst, AlphaZeroClearsWithoutReading) {
  for (float zero : {0.0f, -0.0f}) {
    const i64 m = 3, n = 2, ldb = 4, lda = 3;
    std::vector<float> b(8, st::nan_f);
    b[3] = 9.0f;
    b[7] = 9.0f;
    const float* no_a = nullptr;  // A is not read
    VEK_FN(vek_blas_qj_strsm_pst)("R", "L", "T", "N", &m, &n, &zero, no_a, &lda, b.data(), &ldb);
    for (i64 j = 0; j < n; ++j) {
      for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[i + j * ldb], 0.0f);
      EXPECT_EQ(b[3 + j * ldb], 9.0f);
    }
  }
}

TEST(StrsmPst, NaNAlphaAndUnreadTriangle) {
  vt::Rng rng(3);
  // NaN alpha is neither 0 nor 1: every entry becomes NaN.
  for (char side : vt::side_letters)
    for (char trans : {'N', 'T'}) {
      const i64 m = 5, n = 4, lda = 5, ldb = 5;
      const bool left = side == 'L';
      const std::vector<float> a = st::triangle(rng, left ? m : n, lda, false, false);
      std::vector<float> b(20);
      st::fill_nonzero(rng, b.data(), b.size());
      const float alpha = st::nan_f;
      const char s[2] = {side, 0}, t[2] = {trans, 0};
      VEK_FN(vek_blas_qj_strsm_pst)(s, "L", t, "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
      for (float v : b) EXPECT_TRUE(std::isnan(v));
    }
  // The other triangle and a unit diagonal hold NaN (st::triangle): the alpha 1 and alpha 2 runs
  // of AllCombinationsAgainstReference would turn NaN otherwise; check one case explicitly.
  const i64 m = 6, n = 6, ld = 6;
  const std::vector<float> a = st::triangle(rng, 6, ld, true, true);
  std::vector<float> b(36);
  st::fill_nonzero(rng, b.data(), b.size());
  const float one = 1.0f;
  VEK_FN(vek_blas_qj_strsm_pst)("R", "U", "N", "U", &m, &n, &one, a.data(), &ld, b.data(), &ld);
  for (float v : b) EXPECT_FALSE(std::isnan(v));
}

TEST(StrsmPst, EmptyAndNegativeSizes) {
  for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}, {3, -1}})
    for (float alpha : {0.0f, 2.0f}) {
      std::vector<float> b(16, 7.0f);
      const float a[16] = {2, 0, 0, 0, 1, 2, 0, 0, 1, 1, 2, 0, 1, 1, 1, 2};
      const i64 ld = 4;
      for (const char* side : {"L", "R"}) {
        VEK_FN(vek_blas_qj_strsm_pst)(side, "U", "N", "N", &m, &n, &alpha, a, &ld, b.data(), &ld);
        EXPECT_EQ(b, std::vector<float>(16, 7.0f));
      }
    }
}

}  // namespace
