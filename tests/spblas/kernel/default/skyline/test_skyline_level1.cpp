// The stand-in core's level-1 routines that the skyline kernels call: the dots vek_blas_sdot,
// vek_blas_ddot and their 32-bit forms vek_blas_lp64_{s,d}dot and vek_blas_lp64_{c,z}dotu, and the
// axpy dispatchers of both integer widths, which compute y := alpha*x + y for alpha = 0 too.
//
// - The dots: the library's own dot at the same addresses, bit for bit, in both integer widths;
//   exact on small integers; the reference ?dot_ / ?dotu_ (libblas64) to a bound with positive,
//   negative and zero increments; zero for n <= 0.
// - The axpys: real ones bit for bit against the scalar fl(fl(alpha*x) + y), complex ones bit for
//   bit against the library's `_a` kernel at the same addresses and to a bound against the plain
//   formula; long vectors that the threading layer cuts into runs included, every increment sign,
//   both integer widths; alpha = 0 with infinities (NaN) and -0 (+0) in the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "oracles/oracles.hpp"
#include "skyline_testing.hpp"

namespace {

using namespace skyline_testing;
using vt::i64;

template <class T>
class CoreLevel1 : public ::testing::Test {};
using value_types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(CoreLevel1, value_types);

// The dot of the 32-bit width: vek_blas_lp64_sdot, _ddot, _cdotu, _zdotu.
template <class T>
T dot32(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  const std::int32_t n32 = static_cast<std::int32_t>(n), ix = static_cast<std::int32_t>(incx),
                     iy = static_cast<std::int32_t>(incy);
  if constexpr (std::is_same_v<T, float>) return vek_blas_lp64_sdot(&n32, x, &ix, y, &iy);
  else if constexpr (std::is_same_v<T, double>) return vek_blas_lp64_ddot(&n32, x, &ix, y, &iy);
  else {
    T r = nan_v<T>();
    if constexpr (std::is_same_v<T, vek_complex8>) vek_blas_lp64_cdotu(&r, &n32, x, &ix, y, &iy);
    else vek_blas_lp64_zdotu(&r, &n32, x, &ix, y, &iy);
    return r;
  }
}
// The dot of the 64-bit width: vek_blas_sdot, vek_blas_ddot, the library's ?dotu.
template <class T>
T dot64(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  if constexpr (std::is_same_v<T, float>) return vek_blas_sdot(&n, x, &incx, y, &incy);
  else if constexpr (std::is_same_v<T, double>) return vek_blas_ddot(&n, x, &incx, y, &incy);
  else {
    using fn = void(T*, const i64*, const T*, const i64*, const T*, const i64*);
    T r = nan_v<T>();
    vt::fn<fn>(std::is_same_v<T, vek_complex8> ? "vek_blas_qj_cdotu" : "vek_blas_qj_zdotu")(&r, &n, x, &incx, y, &incy);
    return r;
  }
}
// The library's own dot (the real x?dot) at the same addresses.
template <class T>
T library_dot(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  if constexpr (vt::is_complex<T>) {
    return dot64(n, x, incx, y, incy);
  } else {
    using fn = T(const i64*, const T*, const i64*, const T*, const i64*);
    return vt::fn<fn>(std::is_same_v<T, float> ? "vek_blas_qj_xsdot" : "vek_blas_qj_xddot")(&n, x, &incx, y, &incy);
  }
}
// The reference dot (libblas64): ?dot_ returns the value, ?dotu_ returns the complex pair.
template <class T>
T reference_dot(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  if constexpr (std::is_same_v<T, float>) {
    return oracle::get<float(const i64*, const float*, const i64*, const float*, const i64*)>(oracle::lib::ref64, "sdot_")(
        &n, x, &incx, y, &incy);
  } else if constexpr (std::is_same_v<T, double>) {
    return oracle::get<double(const i64*, const double*, const i64*, const double*, const i64*)>(oracle::lib::ref64,
                                                                                                  "ddot_")(&n, x, &incx, y, &incy);
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    const f77_complex8 r = oracle::get<f77_complex8(const i64*, const T*, const i64*, const T*, const i64*)>(
        oracle::lib::ref64, "cdotu_")(&n, x, &incx, y, &incy);
    return T{r.re, r.im};
  } else {
    const f77_complex16 r = oracle::get<f77_complex16(const i64*, const T*, const i64*, const T*, const i64*)>(
        oracle::lib::ref64, "zdotu_")(&n, x, &incx, y, &incy);
    return T{r.re, r.im};
  }
}

TYPED_TEST(CoreLevel1, DotsAreTheLibrarysInBothWidthsAndAgreeWithTheReference) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  vt::Rng rng(71);
  const R eps = std::numeric_limits<R>::epsilon();
  for (i64 n : {0, -3, 1, 2, 7, 64, 1001})
    for (i64 incx : {1, 2, -1, -3, 0})
      for (i64 incy : {1, -2, 3})
        for (size_t shift : {size_t{0}, size_t{8}}) {
          const i64 nn = std::max<i64>(n, 0);
          const size_t lx = static_cast<size_t>(1 + (nn > 0 ? (nn - 1) * std::llabs(incx) : 0));
          const size_t ly = static_cast<size_t>(1 + (nn > 0 ? (nn - 1) * std::llabs(incy) : 0));
          vt::Guarded<T> x(lx, shift), y(ly, shift);
          rng.fill(x.data(), lx);
          rng.fill(y.data(), ly);
          const T got = dot64(n, x.data(), incx, y.data(), incy);
          EXPECT_BITEQ(got, library_dot(n, x.data(), incx, y.data(), incy));
          EXPECT_BITEQ(dot32(n, x.data(), incx, y.data(), incy), got) << "n=" << n;
          if (n <= 0) {
            EXPECT_EQ(vt::re(got), 0.0);
            EXPECT_EQ(vt::im(got), 0.0);
            continue;
          }
          const T want = reference_dot(n, x.data(), incx, y.data(), incy);
          const double bound = 4.0 * static_cast<double>(n) * eps * 2 * static_cast<double>(n);
          EXPECT_LE(mag(sub_v(got, want)), bound) << "n=" << n << " incx=" << incx << " incy=" << incy;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
        }
  // Small integers sum exactly, whatever the order.
  std::vector<T> x(300), y(300);
  for (size_t k = 0; k < x.size(); ++k) {
    x[k] = make<T>(static_cast<double>(k % 7) - 3, static_cast<double>(k % 5) - 2);
    y[k] = make<T>(static_cast<double>(k % 11) - 5, static_cast<double>(k % 3) - 1);
  }
  T exact = make<T>(0, 0);
  for (size_t k = 0; k < x.size(); ++k) exact = add_v(exact, mul_v(x[k], y[k]));
  EXPECT_BITEQ(dot32(300, x.data(), 1, y.data(), 1), exact);
}

template <class T>
bool same_bits_all(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The axpy of width W (64 or 32) of the value type.
template <class T>
void axpy(int width, i64 n, T a, const T* x, i64 incx, T* y, i64 incy) {
  if (width == 64) {
    if constexpr (std::is_same_v<T, float>) vek_blas_saxpy(&n, &a, x, &incx, y, &incy);
    else if constexpr (std::is_same_v<T, double>) vek_blas_daxpy(&n, &a, x, &incx, y, &incy);
    else if constexpr (std::is_same_v<T, vek_complex8>) vek_blas_caxpy(&n, &a, x, &incx, y, &incy);
    else vek_blas_zaxpy(&n, &a, x, &incx, y, &incy);
  } else {
    const std::int32_t n32 = static_cast<std::int32_t>(n), ix = static_cast<std::int32_t>(incx),
                       iy = static_cast<std::int32_t>(incy);
    if constexpr (std::is_same_v<T, float>) vek_blas_lp64_saxpy(&n32, &a, x, &ix, y, &iy);
    else if constexpr (std::is_same_v<T, double>) vek_blas_lp64_daxpy(&n32, &a, x, &ix, y, &iy);
    else if constexpr (std::is_same_v<T, vek_complex8>) vek_blas_lp64_caxpy(&n32, &a, x, &ix, y, &iy);
    else vek_blas_lp64_zaxpy(&n32, &a, x, &ix, y, &iy);
  }
}

TYPED_TEST(CoreLevel1, AxpyIsThePlainFormulaForEveryAlpha) {
  using T = TypeParam;
  vt::Rng rng(72);
  const double inf = std::numeric_limits<double>::infinity();
  // The longest vector is cut into runs for several threads; under emulation a shorter one (two
  // runs) keeps the program quick.
  const i64 longest = std::getenv("VEK_EMULATED") ? 5000 : 20000;
  for (int width : {64, 32})
    for (i64 n : {i64{0}, i64{1}, i64{5}, i64{33}, longest})
      for (i64 incx : {1, -2})
        for (i64 incy : {1, 3, -1})
          for (int alpha_case = 0; alpha_case < 3; ++alpha_case) {
            const size_t lx = static_cast<size_t>(1 + std::max<i64>(n - 1, 0) * std::llabs(incx));
            const size_t ly = static_cast<size_t>(1 + std::max<i64>(n - 1, 0) * std::llabs(incy));
            std::vector<T> x(lx), y(ly);
            rng.fill(x.data(), lx);
            rng.fill(y.data(), ly);
            // Special operands: an infinity in x, a -0 in y (alpha = 0 must still turn them into
            // NaN and +0).
            x[0] = make<T>(inf, 0);
            y[ly - 1] = make<T>(-0.0, -0.0);
            const T a = alpha_case == 0 ? make<T>(0, 0) : alpha_case == 1 ? make<T>(-0.0, 0) : make<T>(1.25, -0.5);
            std::vector<T> want = y;
            for (i64 k = 0; k < n; ++k) {
              const i64 ex = incx >= 0 ? k * incx : (n - 1 - k) * -incx;
              const i64 ey = incy >= 0 ? k * incy : (n - 1 - k) * -incy;
              T& e = want[static_cast<size_t>(ey)];
              e = add_v(mul_v(a, x[static_cast<size_t>(ex)]), e);
            }
            std::vector<T> lib = y;
            if constexpr (vt::is_complex<T>) {
              // The complex forms are the library's _a kernel at the same addresses (its order of
              // additions follows their alignment), and the plain formula to a bound.
              using fn = void(const i64*, const T*, const T*, const i64*, T*, const i64*);
              vt::fn<fn>(std::is_same_v<T, vek_complex8> ? "vek_blas_qj_xcaxpy_a" : "vek_blas_qj_xzaxpy_a")(
                  &n, &a, x.data(), &incx, lib.data(), &incy);
            }
            axpy(width, n, a, x.data(), incx, y.data(), incy);
            if constexpr (vt::is_complex<T>) {
              EXPECT_TRUE(same_bits_all(y, lib)) << "width " << width << " n=" << n;
              const double eps = std::numeric_limits<vt::real_of<T>>::epsilon();
              for (size_t e = 0; e < y.size(); ++e) {
                if (is_nan_v(want[e]) || std::isinf(vt::re(want[e])) || std::isinf(vt::im(want[e]))) {
                  EXPECT_EQ(is_nan_v(y[e]), is_nan_v(want[e])) << e;
                  continue;
                }
                EXPECT_LE(mag(sub_v(y[e], want[e])), 8 * eps * (mag(want[e]) + 2)) << e;
                if (vt::re(want[e]) == 0) EXPECT_EQ(std::signbit(vt::re(y[e])), std::signbit(vt::re(want[e]))) << e;
              }
              continue;
            }
            EXPECT_TRUE(same_bits_all(y, want)) << "width " << width << " n=" << n << " incx=" << incx
                                                << " incy=" << incy << " alpha case " << alpha_case;
          }
}

}  // namespace
