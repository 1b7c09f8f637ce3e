// The threading layer's symmetric rank-1 and rank-2 updates and triangular multiply against the
// kernel library's whole entries, at random thread counts: the rank-1 updates bit for bit, the
// multiply bit for bit on one thread (one band is the whole entry's walk) and to rounding on more
// (a band adds the rest of its panel in one product), the rank-2 updates to rounding; both triangles, increments 1, -1, 2, -3, n from 1
// to 300; the gaps of a strided vector and the rest of the array are never written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/trmv.h"
#include "vek/blas2_par.h"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

struct ThreadCount {
  explicit ThreadCount(int n) { vek_thr_set_num_threads(n); }
  ~ThreadCount() { vek_thr_set_num_threads(0); }
};

const std::vector<i64> sizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 33, 64, 65, 100, 129, 200, 300};
const i64 increments[] = {1, -1, 2, -3};

template <class T>
T nan_of() {
  const vt::real_of<T> q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  return vt::make<T>(q, q);
}

// |v| in double (quick under emulation, where long double is slow); a bound's factor only.
template <class T>
double modulus(const T& v) {
  return std::hypot(double(vt::re(v)), double(vt::im(v)));
}

template <class T>
bool same(const T& a, const T& b) {
  return vt::same_bits(a, b);
}

// A strided vector of n random elements with NaN in its gaps.
template <class T>
std::vector<T> spread(vt::Rng& rng, i64 n, i64 inc) {
  std::vector<T> v(size_t(1 + (n - 1) * std::abs(inc)), nan_of<T>());
  for (size_t i = 0; i < v.size(); i += size_t(std::abs(inc))) v[i] = vt::make<T>(rng.uniform(0.25, 2), rng.uniform(-1, 1));
  return v;
}

template <class T>
void updates() {
  constexpr bool dbl = std::is_same_v<T, double>;
  using syr_fn = void(const char*, const i64*, const T*, const T*, const i64*, T*, const i64*);
  using syr2_fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*);
  syr_fn *whole1, *thr1;
  syr2_fn *whole2, *thr2;
  if constexpr (dbl) {
    whole1 = VEK_FN(vek_blas_qj_xdsyr);
    whole2 = VEK_FN(vek_blas_qj_xdsyr2);
    thr1 = vek_thr_dsyr;
    thr2 = vek_thr_dsyr2;
  } else {
    whole1 = VEK_FN(vek_blas_qj_xssyr);
    whole2 = VEK_FN(vek_blas_qj_xssyr2);
    thr1 = vek_thr_ssyr;
    thr2 = vek_thr_ssyr2;
  }
  const double eps = std::numeric_limits<T>::epsilon();
  vt::Rng rng(dbl ? 29 : 30);
  for (char u : {'U', 'l'})
    for (i64 n : sizes)
      for (i64 inc : increments) {
        const i64 lda = n + 3;
        std::vector<T> a0(size_t(lda * n));
        rng.fill(a0.data(), a0.size());
        auto x = spread<T>(rng, n, inc), y = spread<T>(rng, n, -inc);
        x[size_t((n / 2) * std::abs(inc))] = T(0);  // a skipped column, inside some band
        const T alpha = T(-0.8125);
        const i64 incy = -inc;
        ThreadCount threads(1 + int(rng.uniform(0, 1) * 8));
        auto w1 = a0, t1 = a0, w2 = a0, t2 = a0;
        const auto x0 = x, y0 = y;
        whole1(&u, &n, &alpha, x.data(), &inc, w1.data(), &lda);
        thr1(&u, &n, &alpha, x.data(), &inc, t1.data(), &lda);
        whole2(&u, &n, &alpha, x.data(), &inc, y.data(), &incy, w2.data(), &lda);
        thr2(&u, &n, &alpha, x.data(), &inc, y.data(), &incy, t2.data(), &lda);
        for (size_t p = 0; p < a0.size(); ++p) {
          ASSERT_TRUE(same(t1[p], w1[p])) << "syr " << u << " n=" << n << " inc=" << inc << " p=" << p;
          const i64 i = i64(p) % lda, j = i64(p) / lda;
          const bool inside = i < n && (u == 'U' ? i <= j : i >= j);
          if (!inside) ASSERT_TRUE(same(t2[p], a0[p])) << "syr2 wrote outside at p=" << p;
          else
            ASSERT_LE(std::fabs(double(t2[p]) - double(w2[p])), 8 * eps * (std::fabs(double(a0[p])) + 8))
                << "syr2 " << u << " n=" << n << " inc=" << inc << " p=" << p;
        }
        for (size_t i = 0; i < x.size(); ++i) ASSERT_TRUE(same(x[i], x0[i]) && same(y[i], y0[i]));
      }
}

TEST(Blas2Slices, DoubleRankUpdatesMatchTheWholeEntry) { updates<double>(); }
TEST(Blas2Slices, SingleRankUpdatesMatchTheWholeEntry) { updates<float>(); }

template <class T>
void multiply() {
  using trmv_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*);
  const char letter = vt::value<T>::letter;
  auto* whole = vt::fn<trmv_fn>((std::string("vek_blas_qj_x") + letter + "trmv").c_str());
  trmv_fn* thr;
  if constexpr (std::is_same_v<T, float>) thr = vek_thr_strmv;
  else if constexpr (std::is_same_v<T, double>) thr = vek_thr_dtrmv;
  else if constexpr (std::is_same_v<T, vek_complex8>) thr = vek_thr_ctrmv;
  else thr = vek_thr_ztrmv;
  vt::Rng rng(28);
  for (i64 n : sizes)
    for (char u : {'u', 'L'})
      for (char t : {'n', 'T', 'c'})
        for (char d : {'n', 'u'})
          for (i64 inc : increments) {
            // Keeps the sweep quick, and quicker under emulation.
            if (n > 100 && (d == 'u' || std::abs(inc) == 3)) continue;
            if (std::getenv("VEK_EMULATED") && (n > 65 || (n > 9 && (d == 'u' || t == 'c')))) continue;
            const i64 lda = n + 2;
            std::vector<T> a(size_t(lda * n));
            rng.fill(a.data(), a.size());
            const auto a0 = a;
            auto x = spread<T>(rng, n, inc), xt = x;
            const int count = 1 + int(rng.uniform(0, 1) * 8);
            ThreadCount threads(count);
            // |A||x| per entry over the whole row or column: a bound for the rounding of any grouping.
            std::vector<double> mag(size_t(n), 0.0);
            for (i64 i = 0; i < n; ++i)
              for (i64 k = 0; k < n; ++k) {
                const T e = t == 'n' ? a[size_t(i + k * lda)] : a[size_t(k + i * lda)];
                const T v = x[size_t(inc > 0 ? k * inc : (k - n + 1) * inc)];
                mag[size_t(i)] += (modulus(e) + 1) * modulus(v);
              }
            whole(&u, &t, &d, &n, a.data(), &lda, x.data(), &inc);
            thr(&u, &t, &d, &n, a.data(), &lda, xt.data(), &inc);
            const double eps = std::numeric_limits<vt::real_of<T>>::epsilon();
            for (size_t p = 0; p < x.size(); ++p) {
              if (p % size_t(std::abs(inc)) != 0 || count == 1 || n == 1) {
                ASSERT_TRUE(same(xt[p], x[p])) << letter << u << t << d << " n=" << n << " inc=" << inc << " at " << p;
                continue;
              }
              const i64 i = inc > 0 ? i64(p) / inc : n - 1 + i64(p) / inc;
              ASSERT_LE(std::abs(vt::wide(xt[p]) - vt::wide(x[p])), 4 * n * eps * mag[size_t(i)])
                  << letter << u << t << d << " n=" << n << " inc=" << inc << " at " << p;
            }
            for (size_t p = 0; p < a.size(); ++p) ASSERT_TRUE(same(a[p], a0[p]));
          }
}

TEST(Blas2Slices, TrmvOfFourTypesMatchesTheWholeEntry) {
  multiply<float>();
  multiply<double>();
  multiply<vek_complex8>();
  multiply<vek_complex16>();
}

// n <= 0 reads nothing; an increment of zero goes to the whole entry unsplit.
TEST(Blas2Slices, EmptyAndUnsplitCalls) {
  const i64 zero = 0, neg = -3, lda = 1, inc = 1;
  const double alpha = 1;
  vek_thr_dsyr("U", &zero, &alpha, nullptr, &inc, nullptr, &lda);
  vek_thr_dsyr2("L", &neg, &alpha, nullptr, &inc, nullptr, &inc, nullptr, &lda);
  vek_thr_ztrmv("U", "N", "N", &zero, nullptr, &lda, nullptr, &inc);
  const i64 n = 3, ld = 3, inc0 = 0;
  ThreadCount threads(3);
  std::vector<double> a(9, 1.0), w = a, x = {2.0};
  vek_thr_dsyr("U", &n, &alpha, x.data(), &inc0, a.data(), &ld);
  VEK_FN(vek_blas_qj_xdsyr)("U", &n, &alpha, x.data(), &inc0, w.data(), &ld);
  for (size_t p = 0; p < a.size(); ++p) EXPECT_TRUE(same(a[p], w[p]));
}

// The bands cover 0..n once, in order, none empty, for every profile and count.
TEST(Blas2Slices, BandsPartitionTheEntries) {
  for (i64 n : {1, 2, 3, 7, 64, 300, 100000})
    for (int bands = 1; bands <= 64 && bands <= n; ++bands)
      for (int heavy : {0, 1}) {
        EXPECT_EQ(vek_thr_band_start(n, bands, heavy, 0), 0);
        EXPECT_EQ(vek_thr_band_start(n, bands, heavy, bands), n);
        for (int i = 0; i < bands; ++i)
          ASSERT_LT(vek_thr_band_start(n, bands, heavy, i), vek_thr_band_start(n, bands, heavy, i + 1))
              << n << " " << bands << " " << heavy << " " << i;
      }
  // The heavy end gets the narrower band.
  EXPECT_LT(vek_thr_band_start(1000, 2, 1, 1), 500);
  EXPECT_GT(vek_thr_band_start(1000, 2, 0, 1), 500);
}

}  // namespace
