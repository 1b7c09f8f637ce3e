// The one-pass kernels: small tridiagonal solver against reference ?GTSV bit for bit (INFO and
// the partial elimination included), lartv against ?LARTV and cspr against CSPR bit for bit,
// rot2/rot3 and the scaled triangle updates against models of their orders, and the edge cases.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_models.hpp"
#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;

template <class T>
std::string name(const char* stem) {
  // The symbol is the fixed prefix, the precision letter and the stem, so the float "gtsv_small"
  // becomes vek_lapack_ps_qj_sgtsv_small.
  return std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + stem;
}
// ---- gtsv_small ----
template <class R>
class GtsvSmall : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GtsvSmall, RealTypes);

TYPED_TEST(GtsvSmall, MatchesReference) {
  using R = TypeParam;
  using fn = void(const i64*, const i64*, R*, R*, R*, R*, const i64*, i64*);
  auto* f = vt::fn<fn>(name<R>("gtsv_small").c_str());
  auto* ref = lapack_oracle::get<R, fn>("gtsv");
  struct Case {
    i64 n;
    int zero_at;
  };  // zero_at: a step whose D and DL are both set to 0 (-1: none)
  // With zero_at 0 the first step finds both pivot candidates zero, so the factorization stops
  // there with INFO = 1. Case{9, 8} clears the last D, which has no DL beside it.
  for (Case c : {Case{1, -1}, Case{1, 0}, Case{2, -1}, Case{3, -1}, Case{4, -1}, Case{9, -1}, Case{40, -1}, Case{9, 3},
                 Case{9, 8}, Case{5, 0}}) {
    for (i64 nrhs : {0, 1, 3, 4}) {
      // One spare row per column: the comparisons cover the whole vector, so a write past row n
      // shows up as a difference.
      const i64 n = c.n, ldb = n + 1;
      vt::Rng rng(n * 10 + nrhs + c.zero_at);
      // Lengths are at least 1, so n = 1 still has valid arrays and nrhs = 0 still has one column
      // of b that must come back untouched.
      std::vector<R> dl(std::max<i64>(n - 1, 1)), d(n), du(std::max<i64>(n - 1, 1)), b(ldb * std::max<i64>(nrhs, 1));
      rng.fill(dl.data(), dl.size(), -2, 2);
      rng.fill(d.data(), d.size(), -2, 2);
      rng.fill(du.data(), du.size(), -2, 2);
      rng.fill(b.data(), b.size(), -2, 2);
      if (c.zero_at >= 0) {
        d[c.zero_at] = 0;
        // Negative zero equals zero but has other bits, so a pivot test has to compare values.
        if (c.zero_at < n - 1) dl[c.zero_at] = -0.0f;
      }
      if (n >= 3) d[1] = dl[1];  // a tie: no interchange
      auto dl2 = dl, d2 = d, du2 = du, b2 = b;
      const auto b0 = b;
      // The reference sets INFO itself, so a kernel that did not write it would leave -1 and fail
      // the comparison.
      i64 info = -1, rinfo = -1;
      f(&n, &nrhs, dl.data(), d.data(), du.data(), b.data(), &ldb, &info);
      ref(&n, &nrhs, dl2.data(), d2.data(), du2.data(), b2.data(), &ldb, &rinfo);
      EXPECT_EQ(info, rinfo) << n << " " << nrhs;
      EXPECT_TRUE(model::same(dl, dl2)) << n << " " << nrhs;
      EXPECT_TRUE(model::same(d, d2));
      EXPECT_TRUE(model::same(du, du2));
      // The reference runs its back substitution once even with NRHS = 0 (a loop tested at its end).
      if (nrhs > 0) EXPECT_TRUE(model::same(b, b2)) << n << " " << nrhs;
      if (nrhs == 0) EXPECT_TRUE(model::same(b, b0)) << n;
    }
  }
  // N = 0: nothing read or written.
  const i64 zero = 0, one = 1;
  // INFO is the one output written for N = 0: the preset 5 must turn into 0.
  i64 info = 5;
  f(&zero, &one, nullptr, nullptr, nullptr, nullptr, &one, &info);
  EXPECT_EQ(info, 0);
}

// ---- the complex-capable families ----
template <class T>
class Small : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Small, Types);

TYPED_TEST(Small, LartvMatchesReference) {
  using T = TypeParam;
  using R = R_of<T>;
  using fn = void(const i64*, T*, const i64*, T*, const i64*, const R*, const T*, const i64*);
  auto* f = vt::fn<fn>(name<T>("lartv").c_str());
  auto* ref = lapack_oracle::get<T, fn>("lartv");
  for (i64 n : {0, 1, 5, 17})
    for (auto inc : {std::array<i64, 3>{1, 1, 1}, {2, 1, 3}, {1, 3, 1}}) {
      // n * inc + 1 elements are enough for these positive strides, and the gaps between strided
      // elements are compared too. c and s share inc[2].
      std::vector<T> x(n * inc[0] + 1), y(n * inc[1] + 1), s(n * inc[2] + 1);
      std::vector<R> c(n * inc[2] + 1);
      vt::Rng rng(n + inc[0]);
      rng.fill(x.data(), x.size());
      rng.fill(y.data(), y.size());
      rng.fill(s.data(), s.size());
      // c and s are independent random values, not a normalised rotation: only the arithmetic is
      // compared.
      rng.fill(c.data(), c.size());
      auto x2 = x, y2 = y;
      f(&n, x.data(), &inc[0], y.data(), &inc[1], c.data(), s.data(), &inc[2]);
      ref(&n, x2.data(), &inc[0], y2.data(), &inc[1], c.data(), s.data(), &inc[2]);
      EXPECT_TRUE(model::same(x, x2)) << n;
      EXPECT_TRUE(model::same(y, y2)) << n;
    }
  if constexpr (vt::is_complex<T>) {
    // s = i, c = 0: x becomes i*y and y becomes i*x.
    const i64 one = 1;
    // With x = 2 and y = 3, x becomes c*x + s*y = 3i and y becomes c*y - conj(s)*x = -(-i)*2 = 2i.
    // Without the conjugate y would be -2i, and y must use the old x.
    T x = vt::make<T>(2, 0), y = vt::make<T>(3, 0), s = vt::make<T>(0, 1);
    const R c = 0;
    f(&one, &x, &one, &y, &one, &c, &s, &one);
    EXPECT_EQ(x.re, 0);
    EXPECT_EQ(x.im, 3);
    EXPECT_EQ(y.re, 0);
    EXPECT_EQ(y.im, 2);
  }
}

TYPED_TEST(Small, ReflectorsMatchModel) {
  using T = TypeParam;
  using fn2 = void(const i64*, T*, const i64*, T*, const i64*, const T*, const T*);
  using fn3 = void(const i64*, T*, const i64*, T*, const i64*, T*, const i64*, const T*, const T*, const T*);
  auto* r2 = vt::fn<fn2>(name<T>("rot2").c_str());
  auto* r3 = vt::fn<fn3>(name<T>("rot3").c_str());
  const i64 five = 5;  // increments are not read
  for (i64 n : {-1, 0, 1, 2, 7, 33}) {
    // Two elements past n must keep their values; n = -1 still gives arrays of length 2.
    const size_t len = std::max<i64>(n, 0) + 2;
    std::vector<T> x(len), y(len), z(len), p(3);
    vt::Rng rng(n + 5);
    rng.fill(x.data(), len);
    rng.fill(y.data(), len);
    rng.fill(z.data(), len);
    rng.fill(p.data(), 3);
    auto mx = x, my = y, mz = z;
    auto ax = x, ay = y;
    for (i64 i = 0; i < n; ++i) {
      // p holds tau and then the reflector's entries. The sum x + v*y is formed before the product
      // with tau, because expanding it would round differently.
      const T t = model::mul(p[0], model::add(ax[i], model::mul(p[1], ay[i])));
      ax[i] = model::sub(ax[i], t);
      ay[i] = model::sub(ay[i], model::mul(model::conj(p[1]), t));
      // The y term joins the sum before the z term; the other association could change the last
      // bit.
      const T t3 = model::mul(p[0], model::add(model::add(mx[i], model::mul(p[1], my[i])), model::mul(p[2], mz[i])));
      mx[i] = model::sub(mx[i], t3);
      my[i] = model::sub(my[i], model::mul(model::conj(p[1]), t3));
      mz[i] = model::sub(mz[i], model::mul(model::conj(p[2]), t3));
    }
    // rot2 runs on copies because rot3 below needs x and y in their starting state.
    auto bx = x, by = y;
    r2(&n, bx.data(), &five, by.data(), &five, &p[0], &p[1]);
    EXPECT_TRUE(model::same(bx, ax)) << n;
    EXPECT_TRUE(model::same(by, ay)) << n;
    r3(&n, x.data(), &five, y.data(), &five, z.data(), &five, &p[0], &p[1], &p[2]);
    EXPECT_TRUE(model::same(x, mx)) << n;
    EXPECT_TRUE(model::same(y, my));
    EXPECT_TRUE(model::same(z, mz));
  }
  if constexpr (vt::is_complex<T>) {
    const i64 one = 1;
    // t = 1 * (1 + i*0) = 1, so x becomes 0 and y becomes 0 - conj(i)*1 = i.
    T x = vt::make<T>(1), y = vt::make<T>(0), tau = vt::make<T>(1), v = vt::make<T>(0, 1);
    r2(&one, &x, &one, &y, &one, &tau, &v);
    EXPECT_EQ(x.re, 0);
    EXPECT_EQ(x.im, 0);
    EXPECT_EQ(y.re, 0);
    EXPECT_EQ(y.im, 1);
  }
}

TYPED_TEST(Small, ScaledTriangles) {
  using T = TypeParam;
  using fn2 = void(const char*, const i64*, const i64*, const T*, const i64*, const T*, T*, const i64*, const T*);
  using fn3 = void(const char*, const i64*, const i64*, const T*, const i64*, const T*, T*, const T*);
  auto* l2 = vt::fn<fn2>(name<T>("lacpy2").c_str());
  auto* l3 = vt::fn<fn3>(name<T>("lacpy3").c_str());
  const T alpha = vt::make<T>(0.75, -0.5), beta = vt::make<T>(-1.25, 0.25);
  for (auto mn : {std::pair<i64, i64>{3, 3}, {2, 3}, {3, 2}, {5, 9}, {9, 5}, {0, 3}, {3, 0}})
    for (char uplo : {'U', 'u', 'L', 'l', 'X', 'F'}) {
      // lda and ldb differ, so a kernel that mixed them up would address the wrong elements.
      const i64 m = mn.first, n = mn.second, lda = m + 1, ldb = m + 2;
      // bp has room for the full rectangle although a triangle fills less; the unused tail must
      // stay unchanged.
      std::vector<T> a(lda * std::max<i64>(n, 1)), b(ldb * std::max<i64>(n, 1)), bp(m * n + 1);
      vt::Rng rng(m * 7 + n + uplo);
      rng.fill(a.data(), a.size());
      rng.fill(b.data(), b.size());
      rng.fill(bp.data(), bp.size());
      auto wb = b, wbp = bp;
      // Clearing bit 0x20 turns a lower-case ASCII letter into upper case. 'X' and 'F' match
      // neither triangle, so the model leaves both targets as they were.
      const char up = uplo & ~0x20;
      if (up == 'U' || up == 'L') {
        // The packed position runs on through the columns without gaps: a 3 by 2 lower triangle
        // puts column 0 at positions 0 to 2 and column 1 at 3 and 4.
        size_t next = 0;
        for (i64 j = 0; j < n; ++j) {
          // For a 2 by 3 matrix the upper range of column 2 stops at m and takes both rows, while
          // the lower range of that column is empty.
          const i64 lo = up == 'U' ? 0 : j, hi = up == 'U' ? std::min(m, j + 1) : m;
          for (i64 i = lo; i < hi; ++i) {
            wb[i + j * ldb] = model::add(model::mul(wb[i + j * ldb], beta), model::mul(a[i + j * lda], alpha));
            wbp[next] = model::add(model::mul(wbp[next], beta), model::mul(a[i + j * lda], alpha));
            ++next;
          }
        }
      }
      l2(&uplo, &m, &n, a.data(), &lda, &alpha, b.data(), &ldb, &beta);
      l3(&uplo, &m, &n, a.data(), &lda, &alpha, bp.data(), &beta);
      EXPECT_TRUE(model::same(b, wb)) << uplo << m << n;
      EXPECT_TRUE(model::same(bp, wbp)) << uplo << m << n;
    }
  // beta = 0 is not special: a NaN target stays NaN.
  const i64 one = 1;
  const T a = vt::make<T>(2), one_v = vt::make<T>(1), zero_v = vt::make<T>(0);
  T b = vt::make<T>(std::nan(""));
  l2("U", &one, &one, &a, &one, &one_v, &b, &one, &zero_v);
  EXPECT_TRUE(std::isnan(vt::re(b)));
}

TEST(Cspr, MatchesReference) {
  using T = vek_complex8;
  using fn = void(const char*, const i64*, const T*, const T*, const i64*, T*);
  using ref_fn = void(const char*, const i64*, const T*, const T*, const i64*, T*, size_t);
  auto* f = vt::fn<fn>("vek_lapack_ps_qj_cspr");
  // The reference takes a trailing size_t, the Fortran length of the UPLO string, which the
  // kernel's signature does not have; the call below passes 1.
  auto* ref = reinterpret_cast<ref_fn*>(lapack_oracle::need("cspr_"));
  for (i64 n : {0, 1, 3, 8})
    for (i64 incx : {1, 2, -1, -3})
      for (char uplo : {'U', 'u', 'L', 'l'}) {
        // With a negative incx the pointer still names the start of the array and the elements are
        // taken from its far end. ap has one extra element behind the triangle.
        std::vector<T> x(std::max<i64>(n, 1) * (std::abs(incx) + 1)), ap(n * (n + 1) / 2 + 1);
        vt::Rng rng(n + incx + uplo);
        rng.fill(x.data(), x.size());
        rng.fill(ap.data(), ap.size());
        if (n >= 3 && incx == 1) x[1] = T{0, 0};  // a zero x(j) skips column j
        const T alpha{0.5f, -1.5f};
        auto ap2 = ap;
        const auto ap0 = ap;
        f(&uplo, &n, &alpha, x.data(), &incx, ap.data());
        ref(&uplo, &n, &alpha, x.data(), &incx, ap2.data(), 1);
        EXPECT_TRUE(model::same(ap, ap2)) << n << " " << incx << uplo;
        // Any letter but U selects the lower triangle (the reference refuses such letters).
        if (uplo == 'L') {
          auto ap3 = ap0;
          f("x", &n, &alpha, x.data(), &incx, ap3.data());
          EXPECT_TRUE(model::same(ap3, ap));
        }
      }
  // INCX = 0 (which the reference refuses): every x(j) is X(1).
  {
    const i64 n = 4, zero = 0, one = 1;
    const T alpha{1.5f, 0.5f};
    // x1 holds a single element, so with a zero increment the kernel may read nothing beyond it.
    // x4 spells out the same vector with increment 1.
    std::vector<T> x1{T{0.25f, -2}}, x4(4, T{0.25f, -2}), ap(10), ap2;
    vt::Rng(1).fill(ap.data(), ap.size());
    ap2 = ap;
    f("U", &n, &alpha, x1.data(), &zero, ap.data());
    f("U", &n, &alpha, x4.data(), &one, ap2.data());
    EXPECT_TRUE(model::same(ap, ap2));
  }
  // Symmetric, not Hermitian: alpha = 1, x = (i) gives AP(1) - 1; alpha = -0 - 0i does nothing.
  const i64 one = 1;
  // alpha * x * x = i * i = -1 takes AP(1) from 2 to 1; a Hermitian update would use i * conj(i) =
  // 1 and give 3.
  T x{0, 1}, ap{2, 0}, alpha{1, 0}, nz{-0.0f, -0.0f};
  f("U", &one, &alpha, &x, &one, &ap);
  EXPECT_EQ(ap.re, 1);
  EXPECT_EQ(ap.im, 0);
  f("L", &one, &nz, &x, &one, &ap);
  EXPECT_EQ(ap.re, 1);
}

}  // namespace
