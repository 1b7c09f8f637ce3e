// The general band products dgbmv, sgbmv, cgbmv, zgbmv against the 64-bit-integer reference BLAS:
// every letter in both cases, m != n, kl >= min(m, n), ku >= n, n > m + ku, the ku = 2, kl = 1,
// m = n = 8 case, increments 1, -1, 2, -3 and mixed, lda above its minimum, arrays at odd byte
// addresses, NaN in every band position outside the matrix and between vector elements. op(A) = A
// is compared bit for bit (on both paths: the column terms of every y(i) in increasing column
// order), the transposed forms within n*eps*(|alpha||A||x| + |beta||y|). Also the quick returns
// and the beta step; negative sizes read nothing and leave y as it was.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "page_guard.hpp"

#include "test_symv_support.hpp"

namespace {

using namespace symt;

template <class T>
using gbmv_fn = void(const char*, const i64*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*);
template <class T>
using gbmv_ref = void(const char*, const i64*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                      const T*, const i64*, const T*, T*, const i64*, size_t);

template <class T>
struct fns {
  gbmv_fn<T>* ours;
  gbmv_ref<T>* ref;
};
template <class T>
fns<T> kernels() {
  constexpr char letter = vt::value<T>::letter;
  const std::string ref = std::string(1, letter) + "gbmv_";
  gbmv_fn<T>* ours;
  if constexpr (letter == 'd') ours = VEK_FN(vek_blas_qj_dgbmv);
  else if constexpr (letter == 's') ours = VEK_FN(vek_blas_qj_sgbmv);
  else if constexpr (letter == 'c') ours = VEK_FN(vek_blas_qj_cgbmv);
  else ours = VEK_FN(vek_blas_qj_zgbmv);
  return {ours, oracle::get<gbmv_ref<T>>(oracle::lib::ref64, ref.c_str())};
}

struct shape {
  i64 m, n, kl, ku;
};

template <class T>
void sweep() {
  const auto f = kernels<T>();
  vt::Rng rng(17);
  const T nan = nan_value<T>();
  const shape shapes[] = {{8, 8, 1, 2}, {0, 3, 1, 1}, {3, 0, 1, 1}, {1, 1, 0, 0}, {5, 5, 0, 0}, {7, 4, 2, 1},
                          {4, 7, 1, 2}, {6, 6, 6, 1}, {5, 3, 4, 0}, {3, 5, 0, 5}, {3, 9, 1, 2}, {2, 9, 0, 1},
                          {9, 9, 3, 3}, {17, 13, 4, 2}, {13, 17, 2, 5}, {33, 33, 7, 8}, {1, 6, 0, 0}, {6, 1, 0, 0}};
  const i64 incs[][2] = {{1, 1}, {-1, -1}, {2, -3}, {-3, 2}, {1, 2}, {2, 1}};
  const T scalars[][2] = {{vt::make<T>(1.25, -0.5), vt::make<T>(0.75, 0.25)},
                          {vt::make<T>(-0.5, 1.0), vt::make<T>(0, 0)},
                          {vt::make<T>(0.5, 0.5), vt::make<T>(1, 0)}};
  int counter = 0;
  for (const shape& s : shapes)
    for (char tr : {'N', 'n', 'T', 't', 'C', 'c'})
      for (const auto& inc : incs)
        for (const auto& sc : scalars) {
          const i64 extra = counter % 3, lda = s.kl + s.ku + 1 + extra;
          const size_t off = counter % 2 ? 1 : 0;
          ++counter;
          const bool notrans = tr == 'N' || tr == 'n';
          const i64 lenx = notrans ? s.n : s.m, leny = notrans ? s.m : s.n;
          std::vector<T> A(size_t(std::max<i64>(1, lda * s.n)), nan);
          std::vector<T> dense(size_t(s.m * s.n), vt::make<T>(0, 0));
          for (i64 j = 0; j < s.n; ++j)
            for (i64 i = std::max<i64>(0, j - s.ku); i < std::min(s.m, j + s.kl + 1); ++i) {
              const T v = vt::make<T>(rng.uniform(0.25, 1.0) * (rng.uniform() < 0 ? -1 : 1), rng.uniform(0.25, 1.0));
              A[size_t(s.ku + i - j + j * lda)] = v;
              dense[size_t(i + j * s.m)] = v;
            }
          const auto xv = random_vector<T>(rng, std::max<i64>(lenx, 0)), yv = random_vector<T>(rng, leny);
          const auto X = spread(xv, inc[0], nan);
          auto Y0 = spread(yv, inc[1], nan);
          const bool beta_zero = vt::re(sc[1]) == 0 && vt::im(sc[1]) == 0;
          if (beta_zero && s.m > 0 && s.n > 0) std::fill(Y0.begin(), Y0.end(), nan);
          placed<T> a(A, off), x(X, off), y(Y0, off);
          f.ours(&tr, &s.m, &s.n, &s.kl, &s.ku, &sc[0], a.data(), &lda, x.data(), &inc[0], &sc[1], y.data(), &inc[1]);
          EXPECT_TRUE(a.g.canaries_intact() && x.g.canaries_intact() && y.g.canaries_intact());
          auto Yr = Y0;
          f.ref(&tr, &s.m, &s.n, &s.kl, &s.ku, &sc[0], A.data(), &lda, X.data(), &inc[0], &sc[1], Yr.data(), &inc[1], 1);
          const auto Yo = y.values();
          const std::string what = std::string("trans=") + tr + " m=" + std::to_string(s.m) + " n=" + std::to_string(s.n) +
                                   " kl=" + std::to_string(s.kl) + " ku=" + std::to_string(s.ku) + " incx=" +
                                   std::to_string(inc[0]) + " incy=" + std::to_string(inc[1]);
          for (size_t p = 0; p < Yo.size(); ++p) {
            if (notrans) {
              EXPECT_TRUE(vt::same_bits(Yo[p], Yr[p])) << what << " p=" << p << " " << vt::hex(Yo[p]) << " " << vt::hex(Yr[p]);
              continue;
            }
            if (is_nan(Yr[p])) {
              EXPECT_TRUE(vt::same_bits(Yo[p], Yr[p])) << what << " gap " << p;
              continue;
            }
            double ax = 0;
            // The logical index of position p.
            const i64 i = inc[1] > 0 ? i64(p) / inc[1] : i64(p) / inc[1] + leny - 1;
            for (i64 l = 0; l < s.m; ++l) ax += mag(dense[size_t(l + i * s.m)]) * mag(xv[size_t(l)]);
            const double b = 8.0 * double(s.m + 2) * eps<T>() * (mag(sc[0]) * ax + (beta_zero ? 0 : mag(sc[1]) * mag(yv[size_t(i)])));
            const double d = std::fabs(double(vt::re(Yo[p]) - vt::re(Yr[p]))) + std::fabs(double(vt::im(Yo[p]) - vt::im(Yr[p])));
            EXPECT_LE(d, b + 1e-300) << what << " p=" << p;
          }
          if (::testing::Test::HasFailure()) return;
        }
}

TEST(BandGbmv, AgainstReferenceDouble) { sweep<double>(); }
TEST(BandGbmv, AgainstReferenceFloat) { sweep<float>(); }
TEST(BandGbmv, AgainstReferenceSingleComplex) { sweep<c8>(); }
TEST(BandGbmv, AgainstReferenceDoubleComplex) { sweep<c16>(); }

// alpha = 0 with beta = 1 (also (1, -0)) reads nothing; alpha = 0 with beta = 0 stores +0 over a
// NaN y and reads neither A nor x; an empty matrix leaves y alone even for beta = 0.
template <class T>
void quick_returns() {
  const auto f = kernels<T>();
  const T nan = nan_value<T>();
  const i64 m = 4, n = 3, kl = 1, ku = 1, lda = 3, one = 1, zero_n = 0;
  std::vector<T> A(size_t(lda * n), nan), x(8, nan);
  for (char tr : {'N', 'T', 'C'}) {
    for (T beta : {vt::make<T>(1, 0), vt::make<T>(1, -0.0)}) {
      std::vector<T> y(8, nan);
      const T alpha = vt::make<T>(0, -0.0);
      f.ours(&tr, &m, &n, &kl, &ku, &alpha, A.data(), &lda, x.data(), &one, &beta, y.data(), &one);
      for (auto& e : y) EXPECT_TRUE(vt::same_bits(e, nan));
    }
    std::vector<T> y(8, nan);
    const T zero = vt::make<T>(0, 0);
    f.ours(&tr, &m, &n, &kl, &ku, &zero, A.data(), &lda, x.data(), &one, &zero, y.data(), &one);
    const i64 leny = tr == 'N' ? m : n;
    for (i64 i = 0; i < 8; ++i) EXPECT_TRUE(vt::same_bits(y[size_t(i)], i < leny ? zero : nan));
    std::vector<T> y2(8, nan);
    f.ours(&tr, &zero_n, &n, &kl, &ku, &zero, A.data(), &lda, x.data(), &one, &zero, y2.data(), &one);
    f.ours(&tr, &m, &zero_n, &kl, &ku, &zero, A.data(), &lda, x.data(), &one, &zero, y2.data(), &one);
    for (auto& e : y2) EXPECT_TRUE(vt::same_bits(e, nan));
  }
}

TEST(BandGbmv, QuickReturns) {
  quick_returns<double>();
  quick_returns<float>();
  quick_returns<c8>();
  quick_returns<c16>();
}

// A negative m or n is an empty problem: nothing of A or x is read (both null here) and y keeps
// its bits, in every form and on both paths, for a beta that would scale it and for beta 0.
template <class T>
void negative_sizes() {
  const auto f = kernels<T>();
  vt::Rng rng(23);
  const i64 kl = 1, ku = 2, lda = 4;
  const shape shapes[] = {{-1, 3, kl, ku}, {3, -1, kl, ku}, {-2, -2, kl, ku}, {-1, 0, kl, ku}};
  for (const shape& s : shapes)
    for (char tr : {'N', 'T', 'C'})
      for (i64 inc : {1, -2})
        for (T beta : {vt::make<T>(0.5, 0.25), vt::make<T>(0, 0)}) {
          vt::Guarded<T> y(16);
          std::vector<T> y0(16);
          rng.fill(y0.data(), y0.size());
          y.assign(y0);
          const T alpha = vt::make<T>(1.5, -0.5);
          f.ours(&tr, &s.m, &s.n, &s.kl, &s.ku, &alpha, nullptr, &lda, nullptr, &inc, &beta, y.data(), &inc);
          for (size_t i = 0; i < y0.size(); ++i)
            EXPECT_TRUE(vt::same_bits(y[i], y0[i])) << tr << " m " << s.m << " n " << s.n << " inc " << inc << " at " << i;
          EXPECT_TRUE(y.canaries_intact());
        }
}

TEST(BandGbmv, NegativeSizesReadNothingAndKeepY) {
  negative_sizes<double>();
  negative_sizes<float>();
  negative_sizes<c8>();
  negative_sizes<c16>();
}

// op(A) = A in double on the contiguous path, the bands of the row-wise register form (kl + ku up
// to 16) and just beyond it: every y(i) bit for bit equal to the column sweep written out below
// (t = alpha*x(j), then y(i) := y(i) + t*A(i, j) down the column, columns in increasing order),
// with m = n, m < n and m > n around the groups of eight rows, A, x and y each against a no-access
// page on either side at both 8-byte alignments, NaN in every band position outside the matrix,
// and -0 and infinities among the values (a term added in a lane that is not its row's would turn
// a -0 into +0 or spread a NaN). No NaN is an input value: the compiler may swap the operands of
// an addition or a product, and with two NaN operands the operand order picks the result's bits.
void column_sweep(i64 m, i64 n, i64 kl, i64 ku, double alpha, const std::vector<double>& A, i64 lda,
                  const std::vector<double>& x, std::vector<double>& y) {
  for (i64 j = 0; j < n; ++j) {
    const double t = alpha * x[size_t(j)];
    for (i64 i = std::max<i64>(0, j - ku); i < std::min(m, j + kl + 1); ++i)
      y[size_t(i)] = y[size_t(i)] + t * A[size_t(ku + i - j + j * lda)];
  }
}

TEST(BandGbmv, RowFormBitForBitAgainstTheColumnSweep) {
  const auto f = kernels<double>();
  vt::Rng rng(29);
  const double nan = nan_value<double>(), inf = std::numeric_limits<double>::infinity();
  const i64 bands[][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 2}, {3, 3}, {2, 5}, {4, 4}, {5, 5}, {6, 6},
                          {7, 7}, {8, 8}, {0, 16}, {16, 0}, {9, 7}, {8, 9}, {3, 0}, {0, 4}};
  int counter = 0;
  for (const auto& b : bands)
    for (i64 n : {1, 7, 8, 9, 16, 17, 18, 19, 24, 25, 40, 41, 64, 67})
      for (i64 dm : {0, -3, 5}) {
        const i64 kl = b[0], ku = b[1], m = std::max<i64>(1, n + dm), lda = kl + ku + 1 + (counter / 4) % 2;
        const vt::page_side side = vt::page_sides[counter % 2];
        const size_t shift = (counter / 2) % 2 ? 8 : 0;
        ++counter;
        std::vector<double> A(size_t(lda * n), nan);
        auto value = [&] {
          const double u = rng.uniform();
          if (u < 0.02) return -0.0;
          if (u < 0.03) return inf;
          return rng.uniform(0.25, 1.0) * (rng.uniform() < 0 ? -1 : 1);
        };
        for (i64 j = 0; j < n; ++j)
          for (i64 i = std::max<i64>(0, j - ku); i < std::min(m, j + kl + 1); ++i) A[size_t(ku + i - j + j * lda)] = value();
        std::vector<double> x(static_cast<size_t>(n)), y0(static_cast<size_t>(m));
        for (auto& e : x) e = value();
        for (auto& e : y0) e = value();
        const double alpha = counter % 3 ? 0.75 : -1.5, beta = 1.0;
        // At the end side the alignment follows the element count (n and m run over both parities),
        // at the start side the shift gives it.
        const size_t sh = side == vt::page_side::start ? shift : 0;
        vt::PageGuarded<double> a(A.size(), side, sh), xg(x.size(), side, sh), yg(y0.size(), side, sh);
        a.assign(A);
        xg.assign(x);
        yg.assign(y0);
        const i64 one = 1;
        const char tr = 'N';
        f.ours(&tr, &m, &n, &kl, &ku, &alpha, a.data(), &lda, xg.data(), &one, &beta, yg.data(), &one);
        std::vector<double> y = y0;
        column_sweep(m, n, kl, ku, alpha, A, lda, x, y);
        for (i64 i = 0; i < m; ++i)
          ASSERT_TRUE(vt::same_bits(yg[size_t(i)], y[size_t(i)]))
              << "m=" << m << " n=" << n << " kl=" << kl << " ku=" << ku << " i=" << i << " " << vt::hex(yg[size_t(i)])
              << " " << vt::hex(y[size_t(i)]);
        EXPECT_TRUE(a.canaries_intact() && xg.canaries_intact() && yg.canaries_intact());
      }
}

}  // namespace
