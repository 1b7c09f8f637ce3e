// The real copy, swap and plane rotation kernels.
//
// All three work element by element, so every path must give exactly what the element-by-element
// definition gives, visited in element order (a negative increment starts at the highest
// address; an increment of zero reuses element 0 each time). The models below do just that on
// copies of the arrays, and the kernels must match them bit for bit over every offset within 16
// bytes (and off the element grid), positive, negative and zero increments, and lengths across
// the block boundaries, writing nothing outside the touched elements. Copy and swap move random
// bit patterns, NaNs of both kinds among them, which must arrive unchanged.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class T>
using word_t = typename vt::value<T>::bits;

i64 first(i64 n, i64 inc) { return inc < 0 ? (1 - n) * inc : 0; }
i64 extent(i64 n, i64 inc) { return std::max<i64>(1, n * std::max<i64>(1, std::abs(inc))); }

// ---- models on plain arrays of bit patterns ----

template <class W>
void model_copy(i64 n, const std::vector<W>& x, i64 incx, std::vector<W>& y, i64 incy) {
  for (i64 i = 0, ix = first(n, incx), iy = first(n, incy); i < n; ++i, ix += incx, iy += incy) y[iy] = x[ix];
}

template <class W>
void model_swap(i64 n, std::vector<W>& x, i64 incx, std::vector<W>& y, i64 incy) {
  for (i64 i = 0, ix = first(n, incx), iy = first(n, incy); i < n; ++i, ix += incx, iy += incy) std::swap(x[ix], y[iy]);
}

template <class T>
T from_bits(word_t<T> w) {
  T v;
  std::memcpy(&v, &w, sizeof v);
  return v;
}
template <class T>
word_t<T> to_bits(T v) {
  word_t<T> w;
  std::memcpy(&w, &v, sizeof w);
  return w;
}

template <class T>
void model_rot(i64 n, std::vector<word_t<T>>& x, i64 incx, std::vector<word_t<T>>& y, i64 incy, T c, T s) {
  for (i64 i = 0, ix = first(n, incx), iy = first(n, incy); i < n; ++i, ix += incx, iy += incy) {
    const T a = from_bits<T>(x[ix]), b = from_bits<T>(y[iy]);
    const T ca = c * a, sb = s * b, cb = c * b, sa = s * a;
    x[ix] = to_bits<T>(ca + sb);
    y[iy] = to_bits<T>(cb - sa);
  }
}

// ---- guarded arrays of bit patterns ----

template <class T>
struct Arr {
  using W = word_t<T>;
  vt::Guarded<W> buf;
  Arr(i64 count, size_t offset) : buf(count, offset) {}
  T* data() { return reinterpret_cast<T*>(buf.data()); }
  std::vector<W> bits() const { return buf.values(); }
  void set(const std::vector<W>& v) { buf.assign(v); }
};

template <class W>
std::vector<W> random_bits(vt::Rng& rng, i64 count) {
  std::vector<W> v(count);
  for (auto& w : v) w = static_cast<W>(rng.engine()());
  return v;
}

template <class T>
std::vector<word_t<T>> random_values(vt::Rng& rng, i64 count) {
  std::vector<word_t<T>> v(count);
  for (auto& w : v) w = to_bits<T>(static_cast<T>(rng.uniform(-4, 4)));
  return v;
}

const i64 kIncs[] = {1, -1, 2, -3, 0};

// Unit pairs take the unit-stride path with its peel and blocks: long sweep. Everything else is
// element by element: shorter.
std::vector<i64> lengths_for(i64 incx, i64 incy) {
  const bool unit = (incx == 1 && incy == 1) || (incx == -1 && incy == -1);
  std::vector<i64> v;
  for (i64 n = 0; n <= (unit ? 100 : 24); ++n) v.push_back(n);
  if (unit)
    for (i64 n : {127, 131, 200}) v.push_back(n);
  return v;
}

enum class Fill { bits, values };

// Runs kernel(n, x, incx, y, incy) and model(n, xbits, incx, ybits, incy) on the same starting
// arrays for every offset pair, increment pair and length, and compares both arrays whole.
template <class T, class Kernel, class Model>
void sweep(std::initializer_list<size_t> offsets, Fill fill, Kernel kernel, Model model) {
  using W = word_t<T>;
  vt::Rng rng(21);
  for (size_t ox : offsets)
    for (size_t oy : offsets)
      for (i64 incx : kIncs)
        for (i64 incy : kIncs) {
          const std::vector<i64> ns = lengths_for(incx, incy);
          const i64 nmax = ns.back();
          Arr<T> x(extent(nmax, incx), ox), y(extent(nmax, incy), oy);
          auto make = [&](i64 count) { return fill == Fill::bits ? random_bits<W>(rng, count) : random_values<T>(rng, count); };
          const std::vector<W> x0 = make(x.buf.size()), y0 = make(y.buf.size());
          for (i64 n : ns) {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " incx=" << incx << " incy=" << incy << " offx=" << ox
                                              << " offy=" << oy);
            std::vector<W> xv = x0, yv = y0;
            x.set(xv);
            y.set(yv);
            kernel(n, x.data(), incx, y.data(), incy);
            model(n, xv, incx, yv, incy);
            EXPECT_TRUE(x.bits() == xv);
            EXPECT_TRUE(y.bits() == yv);
            EXPECT_TRUE(x.buf.canaries_intact());
            EXPECT_TRUE(y.buf.canaries_intact());
            if (::testing::Test::HasFailure()) return;
          }
        }
}

const auto kFloatOffsets = {size_t{0}, size_t{4}, size_t{8}, size_t{12}, size_t{2}};
const auto kDoubleOffsets = {size_t{0}, size_t{8}, size_t{4}};

// ---- copy ----

TEST(RealMoveCopy, ScopyMovesBitsOnEveryPath) {
  auto f = VEK_FN(vek_blas_qj_xscopy);
  sweep<float>(
      kFloatOffsets, Fill::bits, [&](i64 n, float* x, i64 incx, float* y, i64 incy) { f(&n, x, &incx, y, &incy); },
      [](i64 n, auto& x, i64 incx, auto& y, i64 incy) { model_copy(n, x, incx, y, incy); });
}

TEST(RealMoveCopy, DcopyMovesBitsOnEveryPath) {
  auto f = VEK_FN(vek_blas_qj_xdcopy);
  sweep<double>(
      kDoubleOffsets, Fill::bits, [&](i64 n, double* x, i64 incx, double* y, i64 incy) { f(&n, x, &incx, y, &incy); },
      [](i64 n, auto& x, i64 incx, auto& y, i64 incy) { model_copy(n, x, incx, y, incy); });
}

TEST(RealMoveCopy, ZeroOutputIncrementKeepsTheLastElement) {
  auto s = VEK_FN(vek_blas_qj_xscopy);
  auto d = VEK_FN(vek_blas_qj_xdcopy);
  const i64 n = 5, zero = 0;
  for (i64 incx : {1, -1, 2}) {
    vt::Guarded<float> xf(10), yf(1);
    vt::Guarded<double> xd(10), yd(1);
    for (int i = 0; i < 10; ++i) xf[i] = float(i + 1), xd[i] = i + 1;
    s(&n, xf.data(), &incx, yf.data(), &zero);
    d(&n, xd.data(), &incx, yd.data(), &zero);
    // Element n - 1 lies at the highest used position for a positive increment, at x[0] for a
    // negative one.
    const int last = incx > 0 ? int((n - 1) * incx) : 0;
    EXPECT_BITEQ(yf[0], xf[last]) << "incx=" << incx;
    EXPECT_BITEQ(yd[0], xd[last]) << "incx=" << incx;
    EXPECT_TRUE(yf.canaries_intact());
    EXPECT_TRUE(yd.canaries_intact());
  }
}

TEST(RealMoveCopy, SignallingNaNArrivesUnchanged) {
  auto s = VEK_FN(vek_blas_qj_xscopy);
  auto d = VEK_FN(vek_blas_qj_xdcopy);
  const std::uint32_t snan32 = 0x7fa00001u, nsnan32 = 0xff800123u;
  const std::uint64_t snan64 = 0x7ff4000000000001ull, nsnan64 = 0xfff0000000000abcull;
  for (i64 inc : {1, -1, 3}) {
    for (i64 n : {1, 7, 40}) {
      vt::Guarded<std::uint32_t> xf(n * 3), yf(n * 3);
      vt::Guarded<std::uint64_t> xd(n * 3), yd(n * 3);
      for (i64 i = 0; i < n * 3; ++i) {
        xf[i] = i % 2 ? snan32 : nsnan32;
        xd[i] = i % 2 ? snan64 : nsnan64;
        yf[i] = 0;
        yd[i] = 0;
      }
      s(&n, reinterpret_cast<float*>(xf.data()), &inc, reinterpret_cast<float*>(yf.data()), &inc);
      d(&n, reinterpret_cast<double*>(xd.data()), &inc, reinterpret_cast<double*>(yd.data()), &inc);
      const i64 step = std::abs(inc);
      for (i64 k = 0; k < n; ++k) {
        EXPECT_EQ(yf[k * step], xf[k * step]);
        EXPECT_EQ(yd[k * step], xd[k * step]);
      }
    }
  }
}

// ---- swap ----

TEST(RealMoveSwap, SswapExchangesBitsOnEveryPath) {
  auto f = VEK_FN(vek_blas_qj_xsswap);
  sweep<float>(
      kFloatOffsets, Fill::bits, [&](i64 n, float* x, i64 incx, float* y, i64 incy) { f(&n, x, &incx, y, &incy); },
      [](i64 n, auto& x, i64 incx, auto& y, i64 incy) { model_swap(n, x, incx, y, incy); });
}

TEST(RealMoveSwap, DswapExchangesBitsOnEveryPath) {
  auto f = VEK_FN(vek_blas_qj_xdswap);
  sweep<double>(
      kDoubleOffsets, Fill::bits, [&](i64 n, double* x, i64 incx, double* y, i64 incy) { f(&n, x, &incx, y, &incy); },
      [](i64 n, auto& x, i64 incx, auto& y, i64 incy) { model_swap(n, x, incx, y, incy); });
}

TEST(RealMoveSwap, ZeroIncrementExchangesInTurn) {
  auto s = VEK_FN(vek_blas_qj_xsswap);
  auto d = VEK_FN(vek_blas_qj_xdswap);
  const i64 n = 3, one = 1, zero = 0;
  float xf[3] = {1, 2, 3}, yf[1] = {9};
  double xd[3] = {1, 2, 3}, yd[1] = {9};
  s(&n, xf, &one, yf, &zero);
  d(&n, xd, &one, yd, &zero);
  // x = (y_0, x_0, x_1), y_0 = x_2.
  EXPECT_EQ(xf[0], 9);
  EXPECT_EQ(xf[1], 1);
  EXPECT_EQ(xf[2], 2);
  EXPECT_EQ(yf[0], 3);
  EXPECT_EQ(xd[0], 9);
  EXPECT_EQ(xd[1], 1);
  EXPECT_EQ(xd[2], 2);
  EXPECT_EQ(yd[0], 3);
}

// The complex swap hands 2n reals of 16-byte elements to dswap: any 8-byte aligned placement,
// long vectors, both directions.
TEST(RealMoveSwap, DswapOfInterleavedPairs) {
  auto f = VEK_FN(vek_blas_qj_xdswap);
  vt::Rng rng(4);
  for (i64 n : {2, 6, 64, 130, 1000})
    for (size_t ox : {0, 8})
      for (size_t oy : {0, 8})
        for (i64 inc : {1, -1}) {
          vt::Guarded<double> x(n, ox), y(n, oy);
          std::vector<double> a(n), b(n);
          rng.fill(a.data(), n);
          rng.fill(b.data(), n);
          x.assign(a);
          y.assign(b);
          f(&n, x.data(), &inc, y.data(), &inc);
          EXPECT_TRUE(x.values() == b) << "n=" << n << " offsets " << ox << "," << oy << " inc=" << inc;
          EXPECT_TRUE(y.values() == a) << "n=" << n << " offsets " << ox << "," << oy << " inc=" << inc;
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
        }
}

// ---- rotation ----

template <class T>
void rot_sweep(decltype(vek_blas_qj_xsrot)* fs, decltype(vek_blas_qj_xdrot)* fd, std::initializer_list<size_t> offsets,
               std::initializer_list<size_t> few_offsets) {
  // c and s of a true rotation over every placement, then one of another sign and a pair that
  // is not a rotation (the formula holds for any c, s) over fewer placements.
  const T cs[][2] = {{T(0.6), T(0.8)}, {T(-0.28), T(0.96)}, {T(1.5), T(-0.25)}};
  for (auto& p : cs) {
    const T c = p[0], s = p[1];
    SCOPED_TRACE(::testing::Message() << "c=" << c << " s=" << s);
    sweep<T>(
        &p == &cs[0] ? offsets : few_offsets, Fill::values,
        [&](i64 n, T* x, i64 incx, T* y, i64 incy) {
          if constexpr (std::is_same_v<T, float>)
            fs(&n, x, &incx, y, &incy, &c, &s);
          else
            fd(&n, x, &incx, y, &incy, &c, &s);
        },
        [&](i64 n, auto& x, i64 incx, auto& y, i64 incy) { model_rot<T>(n, x, incx, y, incy, c, s); });
  }
}

TEST(RealMoveRot, SrotMatchesTheFormulaOnEveryPath) {
  rot_sweep<float>(VEK_FN(vek_blas_qj_xsrot), nullptr, kFloatOffsets, {0, 4, 2});
}

TEST(RealMoveRot, DrotMatchesTheFormulaOnEveryPath) {
  rot_sweep<double>(nullptr, VEK_FN(vek_blas_qj_xdrot), kDoubleOffsets, {0, 8});
}

// The reference BLAS computes the same single rounded operations.
TEST(RealMoveRot, AgreesWithTheReference) {
  auto fs = VEK_FN(vek_blas_qj_xsrot);
  auto fd = VEK_FN(vek_blas_qj_xdrot);
  auto rs = oracle::get<decltype(vek_blas_qj_xsrot)>(oracle::lib::ref64, "srot_");
  auto rd = oracle::get<decltype(vek_blas_qj_xdrot)>(oracle::lib::ref64, "drot_");
  vt::Rng rng(8);
  const float cf = 0.6f, sf = -0.8f;
  const double cd = 0.28, sd = 0.96;
  for (i64 n : {1, 5, 33, 100})
    for (i64 incx : {1, -2})
      for (i64 incy : {1, 3}) {
        const i64 lx = extent(n, incx), ly = extent(n, incy);
        std::vector<float> xf(lx), yf(ly);
        std::vector<double> xd(lx), yd(ly);
        rng.fill(xf.data(), lx);
        rng.fill(yf.data(), ly);
        rng.fill(xd.data(), lx);
        rng.fill(yd.data(), ly);
        auto xf2 = xf, yf2 = yf;
        auto xd2 = xd, yd2 = yd;
        fs(&n, xf.data(), &incx, yf.data(), &incy, &cf, &sf);
        rs(&n, xf2.data(), &incx, yf2.data(), &incy, &cf, &sf);
        fd(&n, xd.data(), &incx, yd.data(), &incy, &cd, &sd);
        rd(&n, xd2.data(), &incx, yd2.data(), &incy, &cd, &sd);
        for (i64 i = 0; i < lx; ++i) {
          EXPECT_NEAR(xf[i], xf2[i], 4 * std::numeric_limits<float>::epsilon());
          EXPECT_NEAR(xd[i], xd2[i], 4 * std::numeric_limits<double>::epsilon());
        }
        for (i64 i = 0; i < ly; ++i) {
          EXPECT_NEAR(yf[i], yf2[i], 4 * std::numeric_limits<float>::epsilon());
          EXPECT_NEAR(yd[i], yd2[i], 4 * std::numeric_limits<double>::epsilon());
        }
      }
}

// ---- quick return ----

TEST(RealMoveQuickReturn, NothingIsTouchedForEmptyVectors) {
  const i64 one = 1;
  const float c = 1, s = 0;
  const double cd = 1, sd = 0;
  for (i64 n : {0, -1, -5}) {
    VEK_FN(vek_blas_qj_xscopy)(&n, nullptr, &one, nullptr, &one);
    VEK_FN(vek_blas_qj_xdcopy)(&n, nullptr, &one, nullptr, &one);
    VEK_FN(vek_blas_qj_xsswap)(&n, nullptr, &one, nullptr, &one);
    VEK_FN(vek_blas_qj_xdswap)(&n, nullptr, &one, nullptr, &one);
    VEK_FN(vek_blas_qj_xsrot)(&n, nullptr, &one, nullptr, &one, &c, &s);
    VEK_FN(vek_blas_qj_xdrot)(&n, nullptr, &one, nullptr, &one, &cd, &sd);
  }
  SUCCEED();
}

}  // namespace
