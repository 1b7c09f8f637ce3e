// The real update kernels: y := alpha*x + y, y := alpha*x + beta*y and x := alpha*x.
//
// Every element is one fixed sequence of rounded operations, so each kernel must equal a plain
// element-by-element model bit for bit on every path: all offsets of x and y within 16 bytes (and
// addresses off the element grid, which take the strided path), every length across the peel and
// block boundaries, positive, negative and zero increments. The reference BLAS computes the same
// single rounded operations for axpy and scal and is matched bit for bit as well.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// ---- the models: one element at a time in increasing i, quick returns as stated ----

i64 first(i64 n, i64 inc) { return inc < 0 ? (1 - n) * inc : 0; }

template <class T>
void model_axpy(i64 n, T a, const T* x, i64 incx, T* y, i64 incy) {
  if (n <= 0 || a == T(0)) return;
  for (i64 i = 0, ix = first(n, incx), iy = first(n, incy); i < n; ++i, ix += incx, iy += incy) {
    const T ax = a * x[ix];
    y[iy] = ax + y[iy];
  }
}

template <class T>
void model_axpby(i64 n, T a, const T* x, i64 incx, T b, T* y, i64 incy) {
  if (n <= 0 || (a == T(0) && b == T(1))) return;
  for (i64 i = 0, ix = first(n, incx), iy = first(n, incy); i < n; ++i, ix += incx, iy += incy) {
    const T ax = a * x[ix];
    if (b == T(0)) {
      y[iy] = ax;
    } else {
      const T by = b * y[iy];
      y[iy] = ax + by;
    }
  }
}

template <class T>
void model_scal(i64 n, T a, T* x, i64 incx, bool unit_alpha_returns) {
  if (n <= 0 || (unit_alpha_returns && a == T(1))) return;
  for (i64 i = 0, ix = first(n, incx); i < n; ++i, ix += incx) x[ix] = a * x[ix];
}

// ---- the kernels of one precision ----

template <class T> struct Prec;

template <> struct Prec<float> {
  static auto axpy() { return VEK_FN(vek_blas_qj_xsaxpy); }
  static auto axpby() { return VEK_FN(vek_blas_qj_saxpby); }
  static auto scal() { return VEK_FN(vek_blas_qj_sscal); }
  static constexpr i64 axpy_block = 64, axpby_block = 32, scal_block = 32;
  static constexpr bool scal_unit_alpha_returns = false;
  static constexpr const char* ref_axpy = "saxpy_";
  static constexpr const char* ref_scal = "sscal_";
  static constexpr const char* peer_axpby = "saxpby_";
  // Byte offsets past a 64-byte boundary: the four offsets within 16 bytes, then one off the
  // element grid (such a vector takes the strided path even with unit increments).
  static constexpr size_t offsets[] = {0, 4, 8, 12, 2};
  static constexpr size_t few_offsets[] = {0, 12, 2};
  static float signalling_nan() { return std::bit_cast<float>(0x7f800001u); }
  static bool is_quiet(float v) { return (std::bit_cast<uint32_t>(v) & 0x00400000u) != 0; }
};

template <> struct Prec<double> {
  static auto axpy() { return VEK_FN(vek_blas_qj_xdaxpy); }
  static auto axpby() { return VEK_FN(vek_blas_qj_daxpby); }
  static auto scal() { return VEK_FN(vek_blas_qj_dscal); }
  static constexpr i64 axpy_block = 64, axpby_block = 16, scal_block = 32;
  static constexpr bool scal_unit_alpha_returns = true;
  static constexpr const char* ref_axpy = "daxpy_";
  static constexpr const char* ref_scal = "dscal_";
  static constexpr const char* peer_axpby = "daxpby_";
  static constexpr size_t offsets[] = {0, 8, 4};
  static constexpr size_t few_offsets[] = {0, 8, 4};
  static double signalling_nan() { return std::bit_cast<double>(0x7ff0000000000001ull); }
  static bool is_quiet(double v) { return (std::bit_cast<uint64_t>(v) & 0x0008000000000000ull) != 0; }
};

// ---- sweeps ----

struct Inc {
  i64 x, y;
};

// Elements spanned by a strided vector of n elements (at least one, so that data() is usable).
size_t extent(i64 n, i64 inc) { return n <= 0 ? 1 : size_t(1 + (n - 1) * std::abs(inc)); }

std::vector<i64> upto(i64 last) {
  std::vector<i64> v;
  for (i64 n = 0; n <= last; ++n) v.push_back(n);
  return v;
}

// Short lengths around the grouped strided steps, and a few across the blocks.
std::vector<i64> strided_lengths(i64 block) {
  std::vector<i64> v = upto(19);
  for (i64 n : {block - 1, block, block + 1, 2 * block + 1, 3 * block + 3}) v.push_back(n);
  return v;
}

template <class T>
::testing::AssertionResult same_elements(const std::vector<T>& got, const std::vector<T>& want) {
  for (size_t i = 0; i < want.size(); ++i)
    if (!vt::same_bits(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": got " << vt::hex(got[i]) << ", want "
                                           << vt::hex(want[i]);
  return ::testing::AssertionSuccess();
}

// Runs kernel(n, x, incx, y, incy) against model(...) on guarded buffers filled at random for
// every combination; y must match the model everywhere, x must be unchanged, and nothing outside
// either array may be written (nor, under the sanitizer, read).
template <class T, class Kernel, class Model, class Offsets>
void sweep_pair(Kernel kernel, Model model, const Offsets& offsets, const std::vector<Inc>& incs,
                const std::vector<i64>& lengths, uint64_t seed) {
  vt::Rng rng(seed);
  for (const Inc inc : incs)
    for (const i64 n : lengths)
      for (const size_t ox : offsets)
        for (const size_t oy : offsets) {
          std::vector<T> xv(extent(n, inc.x)), yv(extent(n, inc.y));
          rng.fill(xv.data(), xv.size());
          rng.fill(yv.data(), yv.size());
          vt::Guarded<T> x(xv.size(), ox), y(yv.size(), oy);
          x.assign(xv);
          y.assign(yv);
          std::vector<T> want = yv;
          model(n, xv.data(), inc.x, want.data(), inc.y);
          {
            vt::ReadFence<T> fx(x), fy(y);
            kernel(n, x.data(), inc.x, y.data(), inc.y);
          }
          ASSERT_TRUE(same_elements(y.values(), want))
              << "n=" << n << " incx=" << inc.x << " incy=" << inc.y << " x offset " << ox << " y offset " << oy;
          ASSERT_TRUE(same_elements(x.values(), xv)) << "x was written, n=" << n;
          ASSERT_TRUE(x.canaries_intact() && y.canaries_intact())
              << "wrote outside the arrays, n=" << n << " incx=" << inc.x << " incy=" << inc.y << " offsets " << ox
              << ", " << oy;
        }
}

template <class T, class Kernel, class Model, class Offsets>
void sweep_one(Kernel kernel, Model model, const Offsets& offsets, const std::vector<i64>& incs,
               const std::vector<i64>& lengths, uint64_t seed) {
  vt::Rng rng(seed);
  for (const i64 inc : incs)
    for (const i64 n : lengths)
      for (const size_t ox : offsets) {
        std::vector<T> xv(extent(n, inc));
        rng.fill(xv.data(), xv.size());
        vt::Guarded<T> x(xv.size(), ox);
        x.assign(xv);
        std::vector<T> want = xv;
        model(n, want.data(), inc);
        {
          vt::ReadFence<T> fx(x);
          kernel(n, x.data(), inc);
        }
        ASSERT_TRUE(same_elements(x.values(), want)) << "n=" << n << " incx=" << inc << " offset " << ox;
        ASSERT_TRUE(x.canaries_intact()) << "wrote outside the array, n=" << n << " incx=" << inc << " offset " << ox;
      }
}

// Unit strides, and (-1, -1), which pairs the same elements.
const std::vector<Inc> unit_incs = {{1, 1}, {-1, -1}};
const std::vector<Inc> strided_incs = {{-1, 1}, {1, -1}, {2, 2}, {-2, -2}, {2, -3}, {-3, 1}, {0, 1}, {1, 0}, {0, 0}, {0, -2}};

// Calls through the by-address argument lists.
template <class T> auto axpy_call(T alpha) {
  return [alpha](i64 n, const T* x, i64 incx, T* y, i64 incy) { Prec<T>::axpy()(&n, &alpha, x, &incx, y, &incy); };
}
template <class T> auto axpby_call(T alpha, T beta) {
  return [alpha, beta](i64 n, const T* x, i64 incx, T* y, i64 incy) {
    Prec<T>::axpby()(&n, &alpha, x, &incx, &beta, y, &incy);
  };
}
template <class T> auto scal_call(T alpha) {
  return [alpha](i64 n, T* x, i64 incx) { Prec<T>::scal()(&n, &alpha, x, &incx); };
}

template <class T> T nan() { return std::numeric_limits<T>::quiet_NaN(); }
template <class T> T inf() { return std::numeric_limits<T>::infinity(); }

using Precisions = ::testing::Types<float, double>;
class Names {
 public:
  template <class T> static std::string GetName(int) { return std::is_same_v<T, float> ? "single" : "double"; }
};

// ======================= axpy =======================

template <class T> class RealUpdateAxpy : public ::testing::Test {};
TYPED_TEST_SUITE(RealUpdateAxpy, Precisions, Names);

TYPED_TEST(RealUpdateAxpy, MatchesModelOnEveryContiguousPath) {
  using T = TypeParam;
  const T alpha = T(-1.37);
  sweep_pair<T>(axpy_call(alpha), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { model_axpy(n, alpha, x, ix, y, iy); },
                Prec<T>::offsets, unit_incs, upto(3 * Prec<T>::axpy_block + 3), 11);
}

TYPED_TEST(RealUpdateAxpy, MatchesModelOnStridedPaths) {
  using T = TypeParam;
  const T alpha = T(0.61);
  sweep_pair<T>(axpy_call(alpha), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { model_axpy(n, alpha, x, ix, y, iy); },
                Prec<T>::few_offsets, strided_incs, strided_lengths(Prec<T>::axpy_block), 12);
}

// A unit alpha is multiplied like any other (here without visible effect on finite values).
TYPED_TEST(RealUpdateAxpy, UnitAlphaMatchesModel) {
  using T = TypeParam;
  sweep_pair<T>(axpy_call(T(1)), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { model_axpy(n, T(1), x, ix, y, iy); },
                Prec<T>::few_offsets, {{1, 1}, {2, -1}}, strided_lengths(Prec<T>::axpy_block), 13);
}

TYPED_TEST(RealUpdateAxpy, MatchesReferenceBlasBitForBit) {
  using T = TypeParam;
  auto ref = oracle::get<std::remove_pointer_t<decltype(Prec<T>::axpy())>>(oracle::lib::ref64, Prec<T>::ref_axpy);
  const T alpha = T(2.3);
  std::vector<Inc> incs = unit_incs;
  incs.insert(incs.end(), strided_incs.begin(), strided_incs.end());
  sweep_pair<T>(axpy_call(alpha), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { ref(&n, &alpha, x, &ix, y, &iy); },
                Prec<T>::few_offsets, incs, strided_lengths(Prec<T>::axpy_block), 14);
}

// Nothing is read before the quick returns: null vectors must not be touched.
TYPED_TEST(RealUpdateAxpy, QuickReturnsReadNothing) {
  using T = TypeParam;
  auto f = Prec<T>::axpy();
  const i64 one = 1;
  for (const i64 n : {i64(0), i64(-1), i64(-100)}) {
    const T alpha = T(3);
    f(&n, &alpha, nullptr, &one, nullptr, &one);
  }
  for (const T alpha : {T(0), T(-0.0)}) {
    const i64 n = 1000;
    f(&n, &alpha, nullptr, &one, nullptr, &one);
  }
}

TYPED_TEST(RealUpdateAxpy, ZeroAlphaLeavesYEvenWhereXIsNotFinite) {
  using T = TypeParam;
  auto f = Prec<T>::axpy();
  const i64 n = 37;
  for (const T alpha : {T(0), T(-0.0)})
    for (const i64 inc : {i64(1), i64(-2)}) {
      std::vector<T> x(extent(n, inc)), y(extent(n, inc));
      vt::Rng(5).fill(y.data(), y.size());
      for (size_t i = 0; i < x.size(); ++i) x[i] = i % 3 == 0 ? nan<T>() : i % 3 == 1 ? inf<T>() : -inf<T>();
      const std::vector<T> before = y;
      f(&n, &alpha, x.data(), &inc, y.data(), &inc);
      EXPECT_TRUE(same_elements(y, before)) << "alpha " << vt::hex(alpha) << " inc " << inc;
    }
}

TYPED_TEST(RealUpdateAxpy, NaNAlphaMakesEveryElementNaN) {
  using T = TypeParam;
  auto f = Prec<T>::axpy();
  const T alpha = nan<T>();
  for (const i64 n : {i64(1), i64(7), i64(130)})
    for (const Inc inc : {Inc{1, 1}, Inc{-1, -1}, Inc{3, -2}}) {
      std::vector<T> x(extent(n, inc.x), T(0)), y(extent(n, inc.y), T(1));
      f(&n, &alpha, x.data(), &inc.x, y.data(), &inc.y);
      for (i64 i = 0; i < n; ++i) EXPECT_TRUE(std::isnan(y[size_t(i * std::abs(inc.y))])) << "n=" << n << " at " << i;
    }
}

// With incy = 0 the single output element takes the n terms one after another. Left to right,
// 1 + u/2 rounds back to 1 (a tie, to even) every time; any other grouping of the small terms
// would carry them above 1.
TYPED_TEST(RealUpdateAxpy, ZeroOutputIncrementAddsTermsLeftToRight) {
  using T = TypeParam;
  auto f = Prec<T>::axpy();
  const T half_ulp = std::numeric_limits<T>::epsilon() / 2;
  const i64 n = 200, incx = 1, incy = 0;
  std::vector<T> x(n, half_ulp);
  x[0] = T(1);
  T y = T(0);
  const T alpha = T(1);
  f(&n, &alpha, x.data(), &incx, &y, &incy);
  EXPECT_BITEQ(y, T(1));
}

TYPED_TEST(RealUpdateAxpy, ReversedIncrementsPairElementsAsStated) {
  using T = TypeParam;
  auto f = Prec<T>::axpy();
  const T alpha = T(-0.77);
  const i64 n = 103, plus = 1, minus = -1;
  std::vector<T> x(n), y(n);
  vt::Rng rng(6);
  rng.fill(x.data(), n);
  rng.fill(y.data(), n);
  // (-1, -1) pairs x[k] with y[k], as (1, 1) does.
  std::vector<T> both_minus = y, both_plus = y, mixed = y;
  f(&n, &alpha, x.data(), &minus, both_minus.data(), &minus);
  f(&n, &alpha, x.data(), &plus, both_plus.data(), &plus);
  EXPECT_TRUE(same_elements(both_minus, both_plus));
  // (-1, 1) walks x backwards: y[k] takes x[n-1-k].
  f(&n, &alpha, x.data(), &minus, mixed.data(), &plus);
  for (i64 k = 0; k < n; ++k) {
    const T ax = alpha * x[size_t(n - 1 - k)];
    EXPECT_BITEQ(mixed[size_t(k)], T(ax + y[size_t(k)])) << "at " << k;
  }
}

// ======================= axpby =======================

template <class T> class RealUpdateAxpby : public ::testing::Test {};
TYPED_TEST_SUITE(RealUpdateAxpby, Precisions, Names);

struct Scalars {
  double alpha, beta;
};

// Ordinary scalars, beta zero (y only stored), alpha zero with beta not one (still 0*x), and the
// unit pair, which is multiplied.
const Scalars axpby_scalars[] = {{-1.37, 0.61}, {0.83, 0.0}, {0.0, -2.5}, {1.0, 1.0}};

TYPED_TEST(RealUpdateAxpby, MatchesModelOnEveryContiguousPath) {
  using T = TypeParam;
  for (const Scalars s : axpby_scalars) {
    SCOPED_TRACE(::testing::Message() << "alpha " << s.alpha << " beta " << s.beta);
    const T a = T(s.alpha), b = T(s.beta);
    sweep_pair<T>(axpby_call(a, b), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { model_axpby(n, a, x, ix, b, y, iy); },
                  Prec<T>::offsets, unit_incs, upto(3 * Prec<T>::axpby_block + 3), 21);
  }
}

TYPED_TEST(RealUpdateAxpby, MatchesModelOnStridedPaths) {
  using T = TypeParam;
  for (const Scalars s : axpby_scalars) {
    SCOPED_TRACE(::testing::Message() << "alpha " << s.alpha << " beta " << s.beta);
    const T a = T(s.alpha), b = T(s.beta);
    sweep_pair<T>(axpby_call(a, b), [&](i64 n, const T* x, i64 ix, T* y, i64 iy) { model_axpby(n, a, x, ix, b, y, iy); },
                  Prec<T>::few_offsets, strided_incs, strided_lengths(Prec<T>::axpby_block), 22);
  }
}

// OpenBLAS may fuse or reorder; it is held to a rounding-error bound only.
TYPED_TEST(RealUpdateAxpby, AgreesWithOpenBlas) {
  using T = TypeParam;
  using Peer = void(const int32_t*, const T*, const T*, const int32_t*, const T*, T*, const int32_t*);
  // The machine may pin OpenBLAS to newer kernels than the processor runs (an emulated older
  // processor): without AVX2, have it load its Core 2 kernels instead.
  if (!__builtin_cpu_supports("avx2")) setenv("OPENBLAS_CORETYPE", "Core2", 1);
  auto peer = oracle::get<Peer>(oracle::lib::openblas, Prec<T>::peer_axpby);
  auto f = Prec<T>::axpby();
  const T eps = std::numeric_limits<T>::epsilon();
  vt::Rng rng(23);
  for (const Scalars s : axpby_scalars)
    for (const Inc inc : {Inc{1, 1}, Inc{2, -3}, Inc{-1, 1}})
      for (const i64 n : {i64(1), i64(5), i64(64), i64(333)}) {
        const T a = T(s.alpha), b = T(s.beta);
        std::vector<T> x(extent(n, inc.x)), y(extent(n, inc.y));
        rng.fill(x.data(), x.size());
        rng.fill(y.data(), y.size());
        std::vector<T> ours = y, theirs = y;
        f(&n, &a, x.data(), &inc.x, &b, ours.data(), &inc.y);
        const int32_t n32 = int32_t(n), ix32 = int32_t(inc.x), iy32 = int32_t(inc.y);
        peer(&n32, &a, x.data(), &ix32, &b, theirs.data(), &iy32);
        for (size_t i = 0; i < y.size(); ++i) {
          const T bound = 2 * eps * (std::abs(a) + std::abs(b)) * T(1.0001) + std::numeric_limits<T>::min();
          ASSERT_LE(std::abs(ours[i] - theirs[i]), bound) << "n=" << n << " at " << i;
        }
      }
}

TYPED_TEST(RealUpdateAxpby, QuickReturnsReadNothing) {
  using T = TypeParam;
  auto f = Prec<T>::axpby();
  const i64 one = 1;
  for (const i64 n : {i64(0), i64(-1), i64(-100)}) {
    const T a = T(3), b = T(0);
    f(&n, &a, nullptr, &one, &b, nullptr, &one);
  }
  for (const T a : {T(0), T(-0.0)}) {
    const i64 n = 1000;
    const T b = T(1);
    f(&n, &a, nullptr, &one, &b, nullptr, &one);
  }
}

TYPED_TEST(RealUpdateAxpby, ZeroAlphaUnitBetaLeavesYAsItWas) {
  using T = TypeParam;
  auto f = Prec<T>::axpby();
  const i64 n = 41, inc = 1;
  const T a = T(-0.0), b = T(1);
  std::vector<T> x(n, inf<T>()), y(n);
  vt::Rng(24).fill(y.data(), n);
  y[3] = Prec<T>::signalling_nan();  // would be quieted by a multiplication
  const std::vector<T> before = y;
  f(&n, &a, x.data(), &inc, &b, y.data(), &inc);
  EXPECT_TRUE(same_elements(y, before));
}

// alpha = 0 with beta = 2 still computes 0*x: y doubles, and an infinite x[i] makes y[i] NaN.
TYPED_TEST(RealUpdateAxpby, ZeroAlphaStillMultipliesX) {
  using T = TypeParam;
  auto f = Prec<T>::axpby();
  const T a = T(0), b = T(2);
  for (const i64 inc : {i64(1), i64(-2)}) {
    const i64 n = 70;
    std::vector<T> x(extent(n, inc), T(0.5)), y(extent(n, inc));
    vt::Rng(25).fill(y.data(), y.size());
    for (size_t i = 0; i < x.size(); i += 9) x[i] = inf<T>();
    const std::vector<T> before = y;
    f(&n, &a, x.data(), &inc, &b, y.data(), &inc);
    for (size_t i = 0; i < y.size(); i += size_t(std::abs(inc))) {
      if (std::isinf(x[i]))
        EXPECT_TRUE(std::isnan(y[i])) << "at " << i;
      else
        EXPECT_BITEQ(y[i], T(2 * before[i])) << "at " << i;
    }
  }
}

// beta = 0 (either sign) stores alpha*x without reading y: NaN and infinity in y disappear.
TYPED_TEST(RealUpdateAxpby, ZeroBetaDoesNotReadY) {
  using T = TypeParam;
  auto f = Prec<T>::axpby();
  const T a = T(-1.9);
  for (const T b : {T(0), T(-0.0)})
    for (const Inc inc : {Inc{1, 1}, Inc{1, 2}, Inc{-1, 0}})
      for (const i64 n : {i64(1), i64(3), i64(50), i64(101)}) {
        std::vector<T> x(extent(n, inc.x)), y(extent(n, inc.y));
        vt::Rng(26).fill(x.data(), x.size());
        for (size_t i = 0; i < y.size(); ++i) y[i] = i % 2 ? nan<T>() : -inf<T>();
        std::vector<T> want = y;
        model_axpby(n, a, x.data(), inc.x, b, want.data(), inc.y);
        f(&n, &a, x.data(), &inc.x, &b, y.data(), &inc.y);
        for (i64 i = 0; i < n; ++i) ASSERT_FALSE(std::isnan(y[size_t(i * std::abs(inc.y))])) << "n=" << n;
        EXPECT_TRUE(same_elements(y, want)) << "n=" << n << " incx " << inc.x << " incy " << inc.y;
      }
}

// ======================= scal =======================

template <class T> class RealUpdateScal : public ::testing::Test {};
TYPED_TEST_SUITE(RealUpdateScal, Precisions, Names);

template <class T> auto scal_model(T alpha) {
  return [alpha](i64 n, T* x, i64 inc) { model_scal(n, alpha, x, inc, Prec<T>::scal_unit_alpha_returns); };
}

TYPED_TEST(RealUpdateScal, MatchesModelOnEveryContiguousPath) {
  using T = TypeParam;
  for (const T alpha : {T(-1.37), T(0), T(1)})
    sweep_one<T>(scal_call(alpha), scal_model(alpha), Prec<T>::offsets, {1, -1}, upto(3 * Prec<T>::scal_block + 3), 31);
}

TYPED_TEST(RealUpdateScal, MatchesModelOnStridedPaths) {
  using T = TypeParam;
  const T alpha = T(0.61);
  sweep_one<T>(scal_call(alpha), scal_model(alpha), Prec<T>::few_offsets, {2, -2, 3, -3, 0},
               strided_lengths(Prec<T>::scal_block), 32);
}

// The reference scal does nothing for non-positive increments; it is compared where it acts.
TYPED_TEST(RealUpdateScal, MatchesReferenceBlasBitForBit) {
  using T = TypeParam;
  auto ref = oracle::get<std::remove_pointer_t<decltype(Prec<T>::scal())>>(oracle::lib::ref64, Prec<T>::ref_scal);
  for (const T alpha : {T(2.3), T(-0.0)})
    sweep_one<T>(scal_call(alpha), [&](i64 n, T* x, i64 inc) { ref(&n, &alpha, x, &inc); }, Prec<T>::few_offsets,
                 {1, 2, 3}, strided_lengths(Prec<T>::scal_block), 33);
}

TYPED_TEST(RealUpdateScal, QuickReturnsReadNothing) {
  using T = TypeParam;
  auto f = Prec<T>::scal();
  const i64 one = 1;
  for (const i64 n : {i64(0), i64(-1), i64(-100)}) {
    const T alpha = T(3);
    f(&n, &alpha, nullptr, &one);
  }
  if constexpr (Prec<T>::scal_unit_alpha_returns) {
    const i64 n = 1000;
    const T alpha = T(1);
    f(&n, &alpha, nullptr, &one);
  }
}

// alpha = 0 is multiplied: finite elements become zeros carrying the product's sign, NaN and
// infinite elements become NaN.
TYPED_TEST(RealUpdateScal, ZeroAlphaIsMultiplied) {
  using T = TypeParam;
  auto f = Prec<T>::scal();
  for (const T alpha : {T(0), T(-0.0)})
    for (const i64 inc : {i64(1), i64(2)}) {
      const i64 n = 45;
      std::vector<T> x(extent(n, inc));
      vt::Rng(34).fill(x.data(), x.size());
      for (size_t i = 0; i < x.size(); i += 5) x[i] = i % 10 ? nan<T>() : -inf<T>();
      const std::vector<T> before = x;
      f(&n, &alpha, x.data(), &inc);
      for (size_t i = 0; i < x.size(); i += size_t(inc)) {
        if (!std::isfinite(before[i])) {
          EXPECT_TRUE(std::isnan(x[i])) << "at " << i;
        } else {
          EXPECT_EQ(x[i], T(0)) << "at " << i;
          EXPECT_EQ(std::signbit(x[i]), std::signbit(alpha) != std::signbit(before[i])) << "at " << i;
        }
      }
    }
}

// sscal multiplies by a unit alpha (a signalling NaN comes out quiet); dscal returns at once and
// leaves even a signalling NaN as it was. Both on the contiguous and the strided path.
TYPED_TEST(RealUpdateScal, UnitAlpha) {
  using T = TypeParam;
  auto f = Prec<T>::scal();
  const T alpha = T(1);
  for (const i64 inc : {i64(1), i64(-1), i64(3)})
    for (const i64 n : {i64(1), i64(6), i64(77)}) {
      std::vector<T> x(extent(n, inc));
      vt::Rng(35).fill(x.data(), x.size());
      for (size_t i = 0; i < x.size(); i += size_t(std::abs(inc))) x[i] = Prec<T>::signalling_nan();
      const std::vector<T> before = x;
      f(&n, &alpha, x.data(), &inc);
      for (size_t i = 0; i < x.size(); i += size_t(std::abs(inc))) {
        ASSERT_TRUE(std::isnan(x[i]));
        if constexpr (Prec<T>::scal_unit_alpha_returns)
          EXPECT_BITEQ(x[i], before[i]) << "at " << i;
        else
          EXPECT_TRUE(Prec<T>::is_quiet(x[i])) << "not multiplied at " << i;
      }
    }
}

// With incx = 0, x[0] is multiplied n times, each time by the previous result.
TYPED_TEST(RealUpdateScal, ZeroIncrementMultipliesFirstElementNTimes) {
  using T = TypeParam;
  auto f = Prec<T>::scal();
  const i64 zero = 0;
  for (const i64 n : {i64(1), i64(2), i64(5), i64(40)}) {
    T x[2] = {T(1), T(7)};
    const T alpha = T(-2);
    f(&n, &alpha, x, &zero);
    EXPECT_BITEQ(x[0], T(std::ldexp(T(n % 2 ? -1 : 1), int(n)))) << "n=" << n;
    EXPECT_BITEQ(x[1], T(7));
  }
  // Each rounding sees the previous rounded value: (1 + u)^n rounded step by step.
  const i64 n = 9;
  const T alpha = T(1) + std::numeric_limits<T>::epsilon() * 3;
  T x = T(1.5), want = x;
  for (i64 i = 0; i < n; ++i) want = alpha * want;
  f(&n, &alpha, &x, &zero);
  EXPECT_BITEQ(x, want);
}

TYPED_TEST(RealUpdateScal, NegativeIncrementScalesTheSameElements) {
  using T = TypeParam;
  auto f = Prec<T>::scal();
  const i64 n = 29;
  const T alpha = T(0.3);
  for (const i64 step : {i64(1), i64(2)}) {
    std::vector<T> up(extent(n, step));
    vt::Rng(36).fill(up.data(), up.size());
    std::vector<T> down = up;
    const i64 neg = -step;
    f(&n, &alpha, up.data(), &step);
    f(&n, &alpha, down.data(), &neg);
    EXPECT_TRUE(same_elements(down, up)) << "step " << step;
  }
}

}  // namespace
