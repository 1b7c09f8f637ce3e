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
  check_against_model_and_reference<float>(right_kernels, {0, 1, 3, 4, 7, 8, 13, 33}, {1.0f, 1.5f, -0.75f},
                                           {0, 4, 8, 12, 2});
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

TEST(StrmmRightKernel, RoutesAndEmptySizes) { check_routes_and_empty_sizes<float>(right_kernels); }

}  // namespace
