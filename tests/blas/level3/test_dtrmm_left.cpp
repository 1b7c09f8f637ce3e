// Tests of the four left-side recursions of the double multiply (B already scaled, so alpha 1):
// against the reference dtrmm_ to a bound m*eps*|A||B| over the leaf, split and chunk shapes, with
// NaN in the other triangle and on a unit diagonal, ldb > m with sentinel rows, and the work
// areas between canaries.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "dtrsm_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace dt = dtrsm_testing;
using left_fn = decltype(vek_blas_qj_dtrmm_lln_r);

// One routine under test and the case it computes. The letters pick both the triangle filled with
// numbers and the reference call, so they must match the named routine, or it would read the NaN
// side.
struct member {
  const char* name;
  char uplo, trans;
};
const member members[] = {{"vek_blas_qj_dtrmm_lln_r", 'L', 'N'},
                          {"vek_blas_qj_dtrmm_llt_r", 'L', 'T'},
                          {"vek_blas_qj_dtrmm_lun_r", 'U', 'N'},
                          {"vek_blas_qj_dtrmm_lut_r", 'U', 'T'}};

void check(const member& mb, char diag, i64 m, i64 n, vt::Rng& rng) {
  // Different strides for A and B, so a routine that mixes them up gives wrong values; B gets two
  // padding rows per column.
  const i64 lda = m + 3, ldb = m + 2;
  const auto a = dt::triangle(rng, m, lda, mb.uplo == 'U', diag == 'U');
  std::vector<double> b0(size_t(ldb * n));
  for (auto& v : b0) v = rng.uniform(-1.0, 1.0);
  vt::Guarded<double> b(b0.size());
  b.assign(b0);
  // Room for one packed diagonal block of order 64: m * (m + 2) / 2 = 64 * 66 / 2 = 2112 values,
  // and 8 * 64 = 512 of scratch. Larger m must reuse both areas.
  vt::Guarded<double> a_buf(2112), scratch(512);
  const char d[2] = {diag, 0};
  vt::fn<left_fn>(mb.name)(d, &m, &n, a.data(), &lda, b.data(), &ldb, a_buf.data(), nullptr, scratch.data(), 1);
  EXPECT_TRUE(b.canaries_intact() && a_buf.canaries_intact() && scratch.canaries_intact());
  auto want = b0;
  const char s[2] = {'L', 0}, u[2] = {mb.uplo, 0}, t[2] = {mb.trans, 0};
  const double one = 1.0;
  dt::oracle_trmm()(s, u, t, d, &m, &n, &one, a.data(), &lda, want.data(), &ldb);
  const auto got = b.values();
  // The bound grows with m: for m = 300 it is 4 * 300 * 2.3e-16, about 2.8e-13.
  EXPECT_LT(dt::rel_error(got.data(), want.data(), m, n, ldb, ldb), 4.0 * double(m) * 2.3e-16)
      << mb.name << " diag " << diag << " m " << m << " n " << n;
  // The error above covers only m rows, and the canaries only the ends of the buffer, so the
  // padding between columns is compared here.
  for (i64 j = 0; j < n; ++j)
    for (i64 i = m; i < ldb; ++i) ASSERT_BITEQ(got[size_t(i + j * ldb)], b0[size_t(i + j * ldb)]);
}

TEST(DtrmmLeft, EveryMemberMatchesTheReference) {
  vt::Rng rng(41);
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (const auto& mb : members)
    for (char diag : {'N', 'U', 'n', 'u'})
      for (i64 m : {1, 3, 4, 7, 9, 63, 64, 65, 127, 128, 129, 300})
        for (i64 n : {1, 4, 9, 63}) check(mb, diag, m, n, rng);
  // Orders just past 128 and 512, with many columns.
  for (const auto& mb : members) {
    check(mb, 'N', 129, 1001, rng);
    // Skipping this also skips its random draws, so later members then get different data.
    if (!emulated) check(mb, 'U', 513, 1001, rng);
  }
}

TEST(DtrmmLeft, NoColumnsLeaveBAlone) {
  vt::Rng rng(42);
  for (const auto& mb : members)
    for (i64 n : {0, -1}) {
      // An order above 64, so the empty sizes are tried on more than one diagonal block.
      const i64 m = 70, lda = 70, ldb = 70;
      const auto a = dt::triangle(rng, m, lda, mb.uplo == 'U', false);
      std::vector<double> b(size_t(ldb * 2), 3.5);
      vt::Guarded<double> a_buf(2112), scratch(512);
      vt::fn<left_fn>(mb.name)("N", &m, &n, a.data(), &lda, b.data(), &ldb, a_buf.data(), nullptr, scratch.data(),
                               1);
      for (double v : b) EXPECT_EQ(v, 3.5);
    }
}

}  // namespace
