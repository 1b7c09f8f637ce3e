// Diagonal CSR matrix-vector kinds nd_n, cd_n and nd_u: the reference gemv on the densified
// diagonal, the update order bit for bit, both builds, and the edge cases of the beta pass,
// repeated and missing diagonal entries, m < n and the unit kind's use of the core's axpy.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"

namespace {

using namespace csr_testing;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();

// The prescribed order: the beta pass, then y_r := y_r + (alpha*v')*x_r per diagonal entry in
// storage order.
template <class T>
std::vector<T> model(const csr<T>& A, i64 m, i64 n, T alpha, const T* x, std::vector<T> y, T beta, bool conj) {
  const bool bz = re_of(beta) == 0 && im_of(beta) == 0;
  for (i64 k = 0; k < n; ++k) y[k] = bz ? T{} : mul_v(y[k], beta);
  for (i64 r = 1; r <= m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
      if (A.cols[p] == r) y[r - 1] = add_v(y[r - 1], mul_v(mul_v(alpha, conj ? conj_v(A.values[p]) : A.values[p]), x[r - 1]));
  return y;
}

template <class T, class B> void check_stored() {
  vt::Rng rng(3 + B::bits);
  gen_options o;
  o.m = o.n = 41, o.min_len = 0, o.max_len = 7, o.duplicates = true, o.sorted = false, o.base = 0, o.gap = 1;
  o.diagonal = true;  // most rows hold their diagonal; duplicates may add a second one
  auto A = random_csr<T>(o, rng);
  A.row_end[4] = A.row_begin[4];  // an empty row
  std::vector<const char*> codes = {"nd_nf"};
  if (vt::is_complex<T>) codes.push_back("cd_nf");
  for (const char* code : codes) {
    SCOPED_TRACE(std::string(B::prefix) + vt::value<T>::letter + code);
    const bool conj = std::string(code) == "cd_nf";
    const auto x = random_vector<T>(rng, A.n), y0 = random_vector<T>(rng, A.n);
    const T alpha = make<T>(-0.5, 1.5), beta = make<T>(2.0, 0.5);
    vt::Guarded<T> y(static_cast<size_t>(A.n));
    y.assign(y0);
    call_seq<T, B>(code, A, alpha, x.data(), y.data(), beta);
    ASSERT_TRUE(y.canaries_intact());
    const auto D = dense(A, [](i64 r, i64 c) { return r == c; }, conj);
    auto want = y0;
    ref_gemv<T>('N', A.m, A.n, alpha, D, x.data(), beta, want.data());
    EXPECT_TRUE(within(y.data(), want.data(), bounds(D, A.m, A.n, x.data(), alpha, beta, y0.data()), A.n));
    const auto bits = model(A, A.m, A.n, alpha, x.data(), y0, beta, conj);
    EXPECT_TRUE(same_bits_all(y.data(), bits.data(), A.n));
    // Through the stand-in core, which passes square matrices only.
    std::vector<T> y2 = y0;
    ASSERT_EQ(0, (run_seq_core<T, B>(code, VEK_SPBLAS_MV_SQUARE, A, alpha, x.data(), y2.data(), beta)));
    EXPECT_TRUE(same_bits_all(y2.data(), bits.data(), A.n));
    csr<T> wide = A;
    wide.n = A.n + 1;
    EXPECT_EQ(-2, (run_seq_core<T, B>(code, VEK_SPBLAS_MV_SQUARE, wide, alpha, x.data(), y2.data(), beta)));
  }
}
TEST(CsrMvDiagonal, StoredDiagonal) {
  check_stored<float, b64>();
  check_stored<float, b32>();
  check_stored<double, b64>();
  check_stored<double, b32>();
  check_stored<vek_complex8, b64>();
  check_stored<vek_complex8, b32>();
  check_stored<vek_complex16, b64>();
  check_stored<vek_complex16, b32>();
}

// Rows by hand: two diagonal entries (both added, earlier first), none, diagonal amid others in
// any order; n > m scales only; n <= 0 skips the beta pass; beta zero clears NaN.
template <class T, class B> void check_fixture() {
  const T a = make<T>(1.0, 2.0), b = make<T>(1e8, 0.0), c = make<T>(-1e8, 0.0), d = make<T>(3.0, -1.0);
  const auto A = from_rows<T>(4, {{{1, b}, {3, a}, {1, c}, {1, a}}, {{1, d}, {3, d}}, {{3, d}, {2, a}}});
  const std::vector<T> x = {make<T>(1.0, 1.0), make<T>(2.0, 0.0), make<T>(-1.0, 0.5)};
  const T one = make<T>(1.0);
  std::vector<T> y(4, make<T>(nan_v, nan_v));
  call_seq<T, B>("nd_nf", A, one, x.data(), y.data(), make<T>(0.0, -0.0), 3, 4);
  EXPECT_TRUE(same_bits_all(y.data(), model(A, 3, 4, one, x.data(), std::vector<T>(4, T{}), T{}, false).data(), 4));
  EXPECT_BITEQ(y[1], T{});   // row 2 has no diagonal entry
  EXPECT_BITEQ(y[3], T{});   // n > m: zeroed only
  // n = 0: no beta pass, the products still reach y_1..y_m
  std::vector<T> y1(4, make<T>(5.0));
  call_seq<T, B>("nd_nf", A, one, x.data(), y1.data(), make<T>(nan_v), 3, 0);
  EXPECT_TRUE(same_bits_all(y1.data(), model(A, 3, 0, one, x.data(), std::vector<T>(4, make<T>(5.0)), T{}, false).data(), 4));
  EXPECT_BITEQ(y1[1], make<T>(5.0));
  // m = 0: the beta pass only
  std::vector<T> y2(4, make<T>(2.0));
  call_seq<T, B>("nd_nf", A, one, x.data(), y2.data(), make<T>(3.0), 0, 4);
  for (const T& v : y2) EXPECT_BITEQ(v, mul_v(make<T>(2.0), make<T>(3.0)));
}
TEST(CsrMvDiagonal, FixtureRows) {
  check_fixture<float, b64>();
  check_fixture<double, b32>();
  check_fixture<vek_complex8, b32>();
  check_fixture<vek_complex16, b64>();
}

// nd_u: beta pass over n, then y_1..y_m += alpha*x through the core's axpy; the matrix arrays are
// not read (null here).
template <class T, class B> void check_unit() {
  SCOPED_TRACE(std::string(B::prefix) + vt::value<T>::letter);
  using I = typename B::I;
  vt::Rng rng(11);
  auto* f = seq_kernel<T, B>("nd_uf");
  for (auto [m, n] : {std::pair<i64, i64>{9, 9}, {5, 9}, {9, 0}, {0, 7}, {3000, 3000}}) {
    const auto x = random_vector<T>(rng, std::max<i64>(m, 1));
    auto y0 = random_vector<T>(rng, std::max(m, n));
    y0[0] = make<T>(nan_v, nan_v);
    const T alpha = make<T>(0.25, -2.0);
    for (T beta : {T{}, make<T>(-1.5, 0.5)}) {
      vt::Guarded<T> y(y0.size());
      y.assign(y0);
      const I mi = static_cast<I>(m), ni = static_cast<I>(n);
      f(&mi, &ni, &alpha, nullptr, nullptr, nullptr, nullptr, x.data(), y.data(), &beta);
      ASSERT_TRUE(y.canaries_intact());
      const bool bz = re_of(beta) == 0;
      for (i64 i = 0; i < std::max(m, n); ++i) {
        T want = y0[i];
        if (i < n) want = bz ? T{} : mul_v(want, beta);
        if (i < m) {
          // the axpy's own rounding is its business: compare to a tolerance
          const T t = add_v(want, mul_v(alpha, x[i]));
          const double tol = 8 * std::numeric_limits<vt::real_of<T>>::epsilon() * (mag(want) + mag(alpha) * mag(x[i]));
          if (is_nan_v(t)) {
            EXPECT_TRUE(is_nan_v(y[i])) << i;
          } else {
            EXPECT_NEAR(re_of(y[i]), re_of(t), tol) << i;
            EXPECT_NEAR(im_of(y[i]), im_of(t), tol) << i;
          }
        } else {
          EXPECT_BITEQ(y[i], want) << i;
        }
      }
    }
  }
}
TEST(CsrMvDiagonal, UnitDiagonalUsesAxpy) {
  check_unit<float, b64>();
  check_unit<float, b32>();
  check_unit<double, b64>();
  check_unit<double, b32>();
  check_unit<vek_complex8, b64>();
  check_unit<vek_complex8, b32>();
  check_unit<vek_complex16, b64>();
  check_unit<vek_complex16, b32>();
}

}  // namespace
