// Tests of the small-order TRMM (triangles of order 1 to 8, alpha folded into the coefficients):
// bit for bit against a scalar model of its order in every order, side, triangle, transposition
// and form, with B at 16-byte, 8-byte and unaligned addresses and sentinel rows below m; close to
// the reference dtrmm_; and its early returns.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "dtrsm_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace dt = dtrsm_testing;
const double nan_v = std::numeric_limits<double>::quiet_NaN();

// Every element starts as NaN and only the stored triangle is overwritten, so a read of the
// opposite triangle, of a unit diagonal or of the rows from k to lda - 1 turns the result into
// NaN.
std::vector<double> tri(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<double> a(size_t(std::max<i64>(lda * k, 1)), nan_v);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i)
      if ((i == j && !unit) || (i != j && (i < j) == upper)) a[size_t(i + j * lda)] = rng.uniform(-1.0, 1.0);
  return a;
}

// The stated order, one element at a time.
std::vector<double> model(char side, char uplo, char trans, char diag, i64 m, i64 n, double alpha,
                          const std::vector<double>& a, i64 lda, std::vector<double> b, i64 ldb) {
  const bool left = side == 'L' || side == 'l';
  const bool nt = trans == 'N' || trans == 'n';
  // Tells whether op(A), not A, is upper: a transposition swaps the triangles. With uplo 'L' and
  // trans 'T' both sides of the outer comparison are false, so up is true.
  const bool up = ((uplo == 'U' || uplo == 'u') == nt);
  const bool unit = diag == 'U' || diag == 'u';
  const i64 k = left ? m : n;
  if (k < 1 || k > 8) return b;
  // Here the diagonal term is the old element itself, with no multiplication. For another alpha a
  // unit diagonal has the coefficient alpha, and the stored diagonal is not read in either case.
  const bool one_unit = unit && alpha == 1.0;
  auto opa = [&](i64 i, i64 j) { return nt ? a[size_t(i + j * lda)] : a[size_t(j + i * lda)]; };
  auto t = [&](i64 i, i64 j) {
    // alpha is multiplied into the coefficient before B comes in. Rounding (a * alpha) * b can
    // differ in the last bit from alpha * (a * b), which a bitwise comparison would report.
    if (i == j) return unit ? alpha : alpha == 1.0 ? opa(i, i) : opa(i, i) * alpha;
    return alpha == 1.0 ? opa(i, j) : opa(i, j) * alpha;
  };
  const i64 lines = left ? n : m;
  for (i64 s = 0; s < lines; ++s) {
    // A line is a column of B on the left and a row on the right. The reference it returns serves
    // both the load and the store.
    auto x = [&](i64 l) -> double& { return left ? b[size_t(l + s * ldb)] : b[size_t(s + l * ldb)]; };
    // Results go to y while old keeps the inputs, since a later element may still need a value
    // that an update in place would have replaced.
    std::vector<double> old(static_cast<size_t>(k)), y(static_cast<size_t>(k));
    for (i64 l = 0; l < k; ++l) old[size_t(l)] = x(l);
    for (i64 i = 0; i < k; ++i) {
      // Element i sums over the nonzero part of row i of op(A) on the left, or of column i on the
      // right. That part starts at the diagonal for left with upper and for right with lower, and
      // ends there otherwise. With k = 4 and i = 1 the range is 1 to 3 in the first case and 0 to
      // 1 in the second.
      const bool first = left == up;
      const i64 lo = first ? i : 0, hi = first ? k - 1 : i;
      double acc = 0;
      for (i64 l = lo; l <= hi; ++l) {
        double term;
        if (one_unit && l == i)
          term = old[size_t(i)];
        else
          term = left ? t(i, l) * old[size_t(l)] : old[size_t(l)] * t(l, i);
        // The first term is assigned, not added to zero: 0.0 + -0.0 is +0.0, which would lose the
        // sign of a negative zero.
        acc = l == lo ? term : acc + term;
      }
      y[size_t(i)] = acc;
    }
    for (i64 l = 0; l < k; ++l) x(l) = y[size_t(l)];
  }
  return b;
}

// B as bytes at an offset, so that unaligned starts are possible.
struct bytes_b {
  std::vector<unsigned char> raw;
  size_t offset;
  // The 64 spare bytes cover the at most 31 that at() skips to reach a 32-byte boundary; off is
  // added on top.
  bytes_b(const std::vector<double>& v, size_t off) : raw(v.size() * 8 + 64 + off), offset(off) {
    std::memcpy(at(), v.data(), v.size() * 8);
  }
  unsigned char* at() {
    auto p = reinterpret_cast<std::uintptr_t>(raw.data());
    // Rounds up to a 32-byte boundary, then applies the offset. An address with remainder 16 skips
    // 16 bytes; the outer remainder turns a skip of 32 into 0 when the address is already aligned.
    return raw.data() + ((32 - p % 32) % 32) + offset;
  }
  // Copies bytes because at offset 4 the data is not aligned for a double.
  std::vector<double> values(size_t count) {
    std::vector<double> v(count);
    std::memcpy(v.data(), at(), count * 8);
    return v;
  }
};

// Works on a private copy of b0 and returns the whole buffer, rows below m included, so a caller
// can also see writes outside the m x n part. The kernel takes m, n and alpha by pointer but lda
// and ldb by value.
std::vector<double> run(char side, char uplo, char trans, char diag, i64 m, i64 n, double alpha,
                        const std::vector<double>& a, i64 lda, const std::vector<double>& b0, i64 ldb, size_t off) {
  bytes_b b(b0, off);
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
  VEK_FN(vek_blas_qj_dtrmm_sm_01_08)(s, u, t, d, &m, &n, &alpha, lda, a.data(), ldb,
                                     reinterpret_cast<double*>(b.at()));
  return b.values(b0.size());
}

TEST(DtrmmSmall, EveryCaseFollowsItsOrderAtEveryAlignment) {
  vt::Rng rng(21);
  for (char side : {'L', 'R', 'l', 'r'})
    for (char uplo : {'U', 'L', 'u'})
      for (char trans : {'N', 'T', 'C', 't'})
        for (char diag : {'N', 'U', 'u'})
          for (double alpha : {1.0, 0.7, -2.5})
            for (i64 k = 1; k <= 8; ++k)
              for (i64 other : {1, 2, 3, 8, 9, 17}) {
                const bool left = side == 'L' || side == 'l';
                const i64 m = left ? k : other, n = left ? other : k;
                // Leaves two or three rows past m: on the left with k = 3, other = 8 gives ldb 5
                // and other = 9 gives 6.
                const i64 lda = k + 1, ldb = m + (other % 2) + 2;  // odd and even, rows past m
                const auto a = tri(rng, k, lda, uplo != 'L', diag != 'N');
                std::vector<double> b0(size_t(ldb * n));
                for (auto& v : b0) v = rng.uniform(-1.0, 1.0);
                const auto want = model(side, uplo, trans, diag, m, n, alpha, a, lda, b0, ldb);
                for (size_t off : {0, 8, 4}) {
                  const auto got = run(side, uplo, trans, diag, m, n, alpha, a, lda, b0, ldb, off);
                  // The comparison covers the rows past m too; the model passes them through
                  // unchanged, so a stray write there fails.
                  for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_BITEQ(got[i], want[i]) << dt::letters(side, uplo, trans, diag) << " alpha " << alpha
                                                  << " m " << m << " n " << n << " off " << off << " at " << i;
                }
              }
}

TEST(DtrmmSmall, CloseToTheReference) {
  vt::Rng rng(22);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'})
        for (char diag : {'N', 'U'})
          for (i64 k = 1; k <= 8; ++k) {
            const i64 m = side == 'L' ? k : 11, n = side == 'L' ? 7 : k, lda = k, ldb = m;
            const auto a = tri(rng, k, lda, uplo == 'U', diag == 'U');
            std::vector<double> b0(size_t(ldb * n));
            for (auto& v : b0) v = rng.uniform(-1.0, 1.0);
            auto want = b0;
            const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
            const double alpha = 0.7;
            dt::oracle_trmm()(s, u, t, d, &m, &n, &alpha, a.data(), &lda, want.data(), &ldb);
            const auto got = run(side, uplo, trans, diag, m, n, alpha, a, lda, b0, ldb, 0);
            // The reference may round in another order, so equality is not required; the limit is
            // about 3.7e-15.
            EXPECT_LT(dt::rel_error(got.data(), want.data(), m, n, ldb, ldb), 16 * 2.3e-16);
          }
}

TEST(DtrmmSmall, EarlyReturnsAndSpecialAlphas) {
  vt::Rng rng(23);
  const i64 lda = 9, ldb = 10;
  // One triangle of order 9 serves all the calls below, which use its leading part when their
  // order is smaller.
  const auto a = tri(rng, 9, lda, true, false);
  std::vector<double> b0(size_t(ldb * 10));
  for (auto& v : b0) v = rng.uniform(-1.0, 1.0);
  auto same = [&](const std::vector<double>& got) {
    for (size_t i = 0; i < got.size(); ++i) EXPECT_BITEQ(got[i], b0[i]);
  };
  same(run('L', 'U', 'N', 'N', 0, 5, 0.7, a, lda, b0, ldb, 0));
  same(run('L', 'U', 'N', 'N', 9, 5, 0.7, a, lda, b0, ldb, 0));
  same(run('R', 'U', 'N', 'N', 5, 9, 0.7, a, lda, b0, ldb, 0));
  same(run('L', 'U', 'N', 'N', 4, 0, 0.7, a, lda, b0, ldb, 0));
  same(run('L', 'U', 'N', 'N', 4, -1, 0.7, a, lda, b0, ldb, 0));
  same(run('R', 'U', 'N', 'N', 0, 4, 0.7, a, lda, b0, ldb, 0));
  same(run('R', 'U', 'N', 'N', -2, 4, 0.7, a, lda, b0, ldb, 0));
  // Order 1 with a unit diagonal and alpha 1 is a multiplication by one, so B must keep its bits
  // although A stores a random value on that diagonal.
  same(run('L', 'U', 'N', 'U', 1, 5, 1.0, a, lda, b0, ldb, 0));
  // NaN alpha is not 1: every element becomes NaN.
  const auto got = run('L', 'L', 'T', 'U', 5, 3, nan_v, a, lda, b0, ldb, 0);
  for (i64 j = 0; j < 3; ++j)
    for (i64 i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(got[size_t(i + j * ldb)]));
  // alpha 0 and -0 run the pass: zeros.
  for (double z : {0.0, -0.0}) {
    const auto g0 = run('R', 'U', 'N', 'N', 3, 4, z, a, lda, b0, ldb, 0);
    // Compared by value, so a zero of either sign passes.
    for (i64 j = 0; j < 4; ++j)
      for (i64 i = 0; i < 3; ++i) EXPECT_EQ(g0[size_t(i + j * ldb)], 0.0);
  }
}

}  // namespace
