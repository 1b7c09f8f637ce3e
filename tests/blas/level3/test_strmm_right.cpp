// The right-side single-precision multiply kernels strmm_rln, _rlt, _run, _rut: bit for bit
// against a model of their sums (the straight-line cases up to n = 8 and the column loops above,
// every n from 1 to 17, both diagonal letters in both cases, B off every boundary and ldb with and
// without a multiple of 4), and bit for bit against the reference strmm where the orders agree
// (the column loops of all four, the straight-line lower-effective cases rln and rut) on data
// without zeros; the unit diagonal with alpha 1 leaves its column alone and the routes of n = 1
// and 2; NaN in the other triangle and on a unit diagonal is never read.
#include <cmath>

#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "test_strmm_right_model.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;

using namespace strmm_right_testing;

TEST(StrmmRightKernel, AgainstModelAndReference) {
  vt::Rng rng(1);
  for (const RightKernel& r : right_kernels)
    for (char d : {'N', 'n', 'U', 'u'})
      for (i64 n = 1; n <= 17; ++n)
        for (i64 m : {0, 1, 3, 4, 7, 8, 13, 33})
          for (float alpha : {1.0f, 1.5f, -0.75f})
            for (size_t offset : {size_t(0), size_t(4), size_t(8), size_t(12), size_t(2)})
              for (i64 pad : {0, 1}) {
                const bool unit = d == 'U' || d == 'u';
                const i64 lda = n + 1, ldb = std::max<i64>(m, 1) + pad;
                const std::vector<float> a = st::triangle(rng, n, lda, r.upper, unit);
                const size_t count = static_cast<size_t>(ldb * n);
                st::RawB b(count, offset);
                st::fill_nonzero(rng, b.data(), count);
                const std::vector<float> b0 = b.values();
                const char diag[2] = {d, 0};
                kernel(r.name)(diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
                ASSERT_TRUE(b.canaries_intact());
                const std::vector<float> got = b.values();
                std::vector<float> want = b0;
                model(r, unit, m, n, alpha, a.data(), lda, want.data(), ldb);
                SCOPED_TRACE(std::string(r.name) + " diag " + d + " n " + std::to_string(n) + " m " +
                             std::to_string(m) + " offset " + std::to_string(offset));
                for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], want[i]) << "element " << i;
                if (n > 8 || r.lower_op()) {
                  std::vector<float> ref = b0;
                  const char ru[2] = {r.upper ? 'U' : 'L', 0}, rt[2] = {r.trans ? 'T' : 'N', 0};
                  st::ref_trmm()("R", ru, rt, diag, &m, &n, &alpha, a.data(), &lda, ref.data(), &ldb);
                  for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], ref[i]) << "reference, element " << i;
                }
              }
}

// Fixtures that tell the straight-line upper order (diagonal last) from the reference's
// (diagonal first): 1 + 2^-24 + 2^-24 rounds to 1 from the left and to 1 + 2^-23 from the right.
TEST(StrmmRightKernel, UpperStraightLineAddsTheDiagonalLast) {
  const float e = std::ldexp(1.0f, -24);
  for (const char* name : {"vek_blas_qj_strmm_run", "vek_blas_qj_strmm_rlt"}) {
    // n = 3, unit, alpha 1: column 2 = b0*t(0,2) + b1*t(1,2) + b2.
    const i64 m = 1, n = 3, lda = 3, ldb = 1;
    std::vector<float> a(9, st::nan_f);
    const bool upper = std::string(name).back() == 'n';
    auto at = [&](i64 k, i64 j) -> float& { return upper ? a[k + j * lda] : a[j + k * lda]; };
    at(0, 1) = 1.0f;
    at(0, 2) = 1.0f;
    at(1, 2) = 1.0f;
    std::vector<float> b = {e, e, 1.0f};
    const float alpha = 1.0f;
    kernel(name)("U", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
    EXPECT_BITEQ(b[2], 1.0f + 2 * e) << name;
    EXPECT_BITEQ(b[0], e) << name;  // the column whose sum is b_0 alone is not written
  }
}

TEST(StrmmRightKernel, RoutesAndEmptySizes) {
  vt::Rng rng(2);
  for (const RightKernel& r : right_kernels) {
    // n <= 0: nothing read or written.
    for (i64 n : {0, -3}) {
      std::vector<float> b(8, 3.0f);
      const i64 m = 8, ld = 8;
      kernel(r.name)("N", &m, &n, nullptr, nullptr, &ld, b.data(), &ld);
      EXPECT_EQ(b, std::vector<float>(8, 3.0f));
    }
    // Unit diagonal, alpha 1, n = 1: untouched; n = 2: only the dependent column changes.
    const float one = 1.0f;
    const i64 m = 9, ld = 9, lda = 2;
    std::vector<float> b(18);
    st::fill_nonzero(rng, b.data(), b.size());
    const std::vector<float> b0 = b;
    const std::vector<float> a = st::triangle(rng, 2, lda, r.upper, true);
    i64 n = 1;
    kernel(r.name)("U", &m, &n, &one, a.data(), &lda, b.data(), &ld);
    EXPECT_EQ(b, b0);
    n = 2;
    kernel(r.name)("u", &m, &n, &one, a.data(), &lda, b.data(), &ld);
    const i64 kept = r.lower_op() ? 1 : 0;
    const float t = r.upper ? a[0 + lda] : a[1];
    for (i64 i = 0; i < m; ++i) {
      EXPECT_BITEQ(b[i + kept * ld], b0[i + kept * ld]);
      EXPECT_BITEQ(b[i + (1 - kept) * ld], t * b0[i + kept * ld] + b0[i + (1 - kept) * ld]);
    }
    // m = 0 with n > 8: nothing written.
    {
      const i64 m0 = 0, n12 = 12, lda12 = 12;
      const std::vector<float> a12 = st::triangle(rng, 12, lda12, r.upper, false);
      std::vector<float> bb(12, 5.0f);
      const float two = 2.0f;
      const i64 ldb1 = 1;
      kernel(r.name)("N", &m0, &n12, &two, a12.data(), &lda12, bb.data(), &ldb1);
      EXPECT_EQ(bb, std::vector<float>(12, 5.0f));
    }
  }
}

}  // namespace
