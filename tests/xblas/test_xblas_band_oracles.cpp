// The extended-precision band products against oracles nobody here wrote: the reference BLAS of
// libblas64-3 (dsbmv_, zhbmv_ upper, and zgbmv_ 'T' on the expanded band for a complex symmetric
// band), bit for bit up to the sign of zero with alpha 1, beta 0, finite data and no zero in x
// (mixed types through widened copies, float outputs of the double path as the double routine's
// result rounded once); __float128 for the double-double path, within half an ulp plus a small
// multiple of n 2^-104 times the magnitudes of the terms, on rows that cancel.
#include <cmath>
#include <vector>

#include "band_testing.hpp"
#include "oracles.hpp"

namespace {

using namespace bt;

template <class R>
using ref_sbmv = void(const char*, const i64*, const i64*, const R*, const R*, const i64*, const R*, const i64*,
                      const R*, R*, const i64*, size_t);
using ref_zgbmv = void(const char*, const i64*, const i64*, const i64*, const i64*, const c16*, const c16*,
                       const i64*, const c16*, const i64*, const c16*, c16*, const i64*, size_t);

template <class T>
bool same_up_to_zero_sign(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return same_up_to_zero_sign(a.re, b.re) && same_up_to_zero_sign(a.im, b.im);
  else
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

template <class R, class V>
R widen_to(V v) {
  auto c = as_val<double>(v);
  if constexpr (vt::is_complex<R>)
    return R{c.re, c.im};
  else
    return c.re;
}

// A problem column-major upper with values away from zero.
template <class T, class A, class X>
problem<T, A, X> upper_problem(vt::Rng& g, i64 n, i64 k, i64 incx, i64 incy) {
  problem<T, A, X> p;
  p.order = 102;
  p.uplo = 121;
  p.n = n;
  p.k = k;
  p.lda = k + 2;
  auto away = [&]() { return 0.5 + g.uniform() * 0.5 * (g.uniform() < 0.5 ? -1 : 1); };
  p.a.resize(n * p.lda);
  for (auto& v : p.a) v = value_of<A>(g.uniform(), g.uniform());
  p.x.resize(1 + (n - 1) * std::abs(incx));
  for (auto& v : p.x) v = value_of<X>(away(), away());
  p.y.assign(1 + (n - 1) * std::abs(incy), value_of<T>(7, 7));
  p.incx = incx;
  p.incy = incy;
  p.alpha = value_of<T>(1);
  p.beta = value_of<T>(0);
  return p;
}

// The real members at 212 (and their plain forms) = dsbmv_ on widened data.
template <class T, class A, class X>
void real_against_dsbmv(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(21);
  auto ref = oracle::get<ref_sbmv<double>>(oracle::lib::ref64, "dsbmv_");
  for (auto [n, k, incx, incy] : {std::tuple<i64, i64, i64, i64>{40, 5, 1, 1}, {33, 32, -3, 2}, {17, 0, 1, -1}}) {
    auto p = upper_problem<T, A, X>(g, n, k, incx, incy);
    std::vector<double> a(p.a.size()), x(p.x.size()), y(p.y.size(), 7.0);
    for (size_t i = 0; i < a.size(); ++i) a[i] = widen_to<double>(p.a[i]);
    for (size_t i = 0; i < x.size(); ++i) x[i] = widen_to<double>(p.x[i]);
    double one = 1, zero = 0;
    ref("U", &p.n, &p.k, &one, a.data(), &p.lda, x.data(), &p.incx, &zero, y.data(), &p.incy, 1);
    mb.call(p, form::c, 212);
    for (size_t i = 0; i < y.size(); i += std::abs(p.incy))
      EXPECT_TRUE(same_up_to_zero_sign(p.y[i], static_cast<T>(y[i]))) << i;
  }
}
TEST(XblasBandOracles, RealAgainstReference) {
  real_against_dsbmv(record_dsbmv_x());
  real_against_dsbmv(record_dsbmv_d_s_x());
  real_against_dsbmv(record_dsbmv_s_d_x());
  real_against_dsbmv(record_dsbmv_s_s_x());
  real_against_dsbmv(record_dsbmv_s_s());
  real_against_dsbmv(record_ssbmv_x());
}

// The Hermitian members at 212 = zhbmv_ upper on widened data (a real x as (x, 0)).
template <class T, class A, class X>
void hermitian_against_zhbmv(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(22);
  auto ref = oracle::get<ref_sbmv<c16>>(oracle::lib::ref64, "zhbmv_");
  for (auto [n, k, incx, incy] : {std::tuple<i64, i64, i64, i64>{40, 5, 1, 1}, {33, 32, -3, 2}, {17, 0, 1, -1}}) {
    auto p = upper_problem<T, A, X>(g, n, k, incx, incy);
    std::vector<c16> a(p.a.size()), x(p.x.size()), y(p.y.size(), c16{7, 7});
    for (size_t i = 0; i < a.size(); ++i) a[i] = widen_to<c16>(p.a[i]);
    for (size_t i = 0; i < x.size(); ++i) x[i] = widen_to<c16>(p.x[i]);
    c16 one{1, 0}, zero{0, 0};
    ref("U", &p.n, &p.k, &one, a.data(), &p.lda, x.data(), &p.incx, &zero, y.data(), &p.incy, 1);
    mb.call(p, form::c, 212);
    for (size_t i = 0; i < y.size(); i += std::abs(p.incy))
      EXPECT_TRUE(same_up_to_zero_sign(p.y[i], value_of<T>(y[i].re, y[i].im))) << i;
  }
}
TEST(XblasBandOracles, HermitianAgainstReference) {
  hermitian_against_zhbmv(record_zhbmv_x());
  hermitian_against_zhbmv(record_zhbmv_c_c_x());
  hermitian_against_zhbmv(record_zhbmv_c_z_x());
  hermitian_against_zhbmv(record_zhbmv_z_c_x());
  hermitian_against_zhbmv(record_zhbmv_z_c());
  hermitian_against_zhbmv(record_chbmv_x());
}

// A complex symmetric band = zgbmv_ 'T' on the band expanded to both triangles (kl = ku = k):
// row i of the product is column i of the stored general band, its terms in increasing index.
TEST(XblasBandOracles, ComplexSymmetricAgainstGeneralBand) {
  vt::Rng g(23);
  auto ref = oracle::get<ref_zgbmv>(oracle::lib::ref64, "zgbmv_");
  const i64 n = 31, k = 4, ldg = 2 * k + 1;
  auto p = upper_problem<c16, c16, c16>(g, n, k, 1, 1);
  std::vector<c16> gb(n * ldg, c16{0, 0});
  for (i64 i = 0; i < n; ++i)
    for (i64 j = std::max<i64>(0, i - k); j <= std::min(n - 1, i + k); ++j) {
      bool cj;
      gb[(k + i - j) + j * ldg] = element(p, i, j, false, cj);
    }
  std::vector<c16> y(n, c16{7, 7});
  c16 one{1, 0}, zero{0, 0};
  i64 kk = k, one_inc = 1;
  ref("T", &p.n, &p.n, &kk, &kk, &one, gb.data(), &ldg, p.x.data(), &one_inc, &zero, y.data(), &one_inc, 1);
  for (auto mb : {record_zsbmv_x()}) {
    auto q = p;
    mb.call(q, form::c, 212);
    for (i64 i = 0; i < n; ++i) EXPECT_TRUE(same_up_to_zero_sign(q.y[i], y[i])) << i;
  }
}

// prec 214 against __float128 on rows whose terms cancel: within half an ulp of the exact sum
// plus 4 n 2^-104 times the sum of the magnitudes of the terms (the products are exact).
TEST(XblasBandOracles, ExtraAgainstQuad) {
  vt::Rng g(24);
  const i64 n = 60, k = 7, lda = k + 1;
  std::vector<double> a(n * lda), x(n);
  for (auto& v : a) v = std::ldexp(g.uniform() - 0.5, static_cast<int>(g.uniform() * 60) - 30);
  for (auto& v : x) v = std::ldexp(g.uniform() - 0.5, static_cast<int>(g.uniform() * 60) - 30);
  std::vector<double> y(n), y212(n);
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  f(102, 121, n, k, 1.0, a.data(), lda, x.data(), 1, 0.0, y.data(), 1, 214);
  f(102, 121, n, k, 1.0, a.data(), lda, x.data(), 1, 0.0, y212.data(), 1, 212);
  problem<double, double, double> p;
  p.n = n, p.k = k, p.lda = lda, p.a = a;
  int worse = 0;
  for (i64 i = 0; i < n; ++i) {
    __float128 s = 0, mag = 0;
    for (i64 c = std::max<i64>(0, i - k); c <= std::min(n - 1, i + k); ++c) {
      bool cj;
      __float128 t = static_cast<__float128>(element(p, i, c, false, cj)) * x[c];
      s += t;
      mag += t < 0 ? -t : t;
    }
    double exact = static_cast<double>(s);
    __float128 err = static_cast<__float128>(y[i]) - s;
    if (err < 0) err = -err;
    __float128 bound = std::fabs(exact) * 0x1p-53 + 4.0 * n * 0x1p-104 * static_cast<double>(mag);
    EXPECT_LE(static_cast<double>(err), static_cast<double>(bound)) << i;
    worse += static_cast<__float128>(y212[i]) - s != 0;
  }
  EXPECT_GT(worse, 0);  // the double path does round these rows
}

// The 2^53 + 2 fixture: row 0 of layout L takes the terms 2^53, 1, 1; each 1 is lost to even
// rounding in double, both are kept at 214.
TEST(XblasBandOracles, SeparatesExtraFromDouble) {
  std::vector<double> a{0x1p53, 1, 1, 1, 1, 0, 1, 0, 0}, x{1, 1, 1}, y(3);
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  f(102, 122, 3, 2, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, 212);
  EXPECT_EQ(y[0], 0x1p53);
  f(102, 122, 3, 2, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, 214);
  EXPECT_EQ(y[0], 0x1p53 + 2);
}

}  // namespace
