// The real reductions: dot products (single, double, single vectors summed in double), sums of
// absolute values and Euclidean norms.
//
// Each reduction fixes its rounding: the number of partial sums, which position joins which sum
// (positions counted from the lowest address on the contiguous path, in element order on the
// strided one), the block ladder and the combination order. The models below state those rules
// plainly, one term at a time, and every kernel must equal its model bit for bit over every
// offset of x and y within 16 bytes (and off the element grid, which takes the strided path),
// positive, negative and zero increments, and lengths across every block boundary. The
// reference BLAS sums in another order and is matched within a rounding-error bound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// ---- reading a vector as the paths walk it ----

template <class T>
T get(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

unsigned off16(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15u); }
bool aligned_to(const void* p, unsigned bytes) { return reinterpret_cast<std::uintptr_t>(p) % bytes == 0; }
bool unit_pair(i64 incx, i64 incy) { return (incx == 1 && incy == 1) || (incx == -1 && incy == -1); }

// Terms in the order a contiguous walk visits them: upward from the given address.
template <class T>
std::vector<T> upward(const T* x, i64 n) {
  std::vector<T> v(n);
  for (i64 p = 0; p < n; ++p) v[p] = get(x + p);
  return v;
}

// Element order: element 0 of a negative increment lies at the highest address.
template <class T>
std::vector<T> element_order(const T* x, i64 n, i64 inc) {
  std::vector<T> v(n);
  const i64 start = inc < 0 ? (1 - n) * inc : 0;
  for (i64 p = 0; p < n; ++p) v[p] = get(x + start + p * inc);
  return v;
}

// Strided ladder: blocks of four (offset j into S(j mod sums)), then at most one block of two
// (S0, S1) and one single term into S0.
template <class A>
void strided_ladder(const std::vector<A>& t, A* s, int sums) {
  const i64 n = static_cast<i64>(t.size());
  i64 p = 0;
  for (; n - p >= 4; p += 4)
    for (int j = 0; j < 4; ++j) s[j % sums] += t[p + j];
  if (n - p >= 2) {
    s[0] += t[p];
    s[1 % sums] += t[p + 1];
    p += 2;
  }
  if (n - p == 1) s[0] += t[p];
}

// ---- models ----

double model_ddot(i64 n, const double* x, i64 incx, const double* y, i64 incy) {
  if (n <= 0) return 0;
  double s[4] = {0, 0, 0, 0};
  if (unit_pair(incx, incy) && aligned_to(x, 8) && aligned_to(y, 8)) {
    auto a = upward(x, n), b = upward(y, n);
    for (i64 p = 0; p < n; ++p) s[p % 4] += a[p] * b[p];
  } else {
    auto a = element_order(x, n, incx), b = element_order(y, n, incy);
    std::vector<double> t(n);
    for (i64 p = 0; p < n; ++p) t[p] = a[p] * b[p];
    strided_ladder(t, s, 4);
  }
  return (s[0] + s[1]) + (s[2] + s[3]);
}

float model_sdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return 0;
  if (unit_pair(incx, incy) && aligned_to(y, 4)) {
    auto a = upward(x, n), b = upward(y, n);
    float s[8] = {};
    for (i64 p = 0; p < n; ++p) s[p % 8] += a[p] * b[p];
    float r = s[0];
    for (int k = 1; k < 8; ++k) r = r + s[k];
    return r;
  }
  auto a = element_order(x, n, incx), b = element_order(y, n, incy);
  float s[2] = {};
  for (i64 p = 0; p < n; ++p) s[p % 2] += a[p] * b[p];
  return s[0] + s[1];
}

// Element order always; eight sums A0 A1 B0 B1 C0 C1 D0 D1 over the first 8*floor(n/8) products
// when n >= 8 and both increments are nonzero, the rest added one at a time.
double model_dsdot(i64 n, double t0, const float* x, i64 incx, const float* y, i64 incy) {
  auto a = element_order(x, n, incx), b = element_order(y, n, incy);
  auto prod = [&](i64 p) { return double(a[p]) * double(b[p]); };
  double t = t0;
  i64 p = 0;
  if (n >= 8 && incx != 0 && incy != 0) {
    double s[8] = {t0, 0, 0, 0, 0, 0, 0, 0};
    for (; p < n / 8 * 8; ++p) s[p % 8] += prod(p);
    t = ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
  }
  for (; p < n; ++p) t += prod(p);
  return t;
}

float model_sdsdot(i64 n, float sb, const float* x, i64 incx, const float* y, i64 incy) {
  if (n <= 0) return sb;
  return float(model_dsdot(n, double(sb), x, incx, y, incy));
}

double model_xdsdot(i64 n, const float* x, i64 incx, const float* y, i64 incy) {
  return n <= 0 ? 0.0 : model_dsdot(n, 0.0, x, incx, y, incy);
}

float absf(float v) { return std::fabs(v); }
double absd(double v) { return std::fabs(v); }

// Contiguous ladder shared by sasum, dasum and snrm2 (terms already formed): the first `head`
// terms into S0, then blocks of 32 while 32 remain and at most one block each of 16, 8, 4, 2 down
// to `smallest`; the term at offset j of a block joins S(j mod sums) in blocks of 32 and 16 and
// S(j) in smaller ones (for dasum's eight sums the two agree in a block of 8); the rest into S0.
template <class A>
void contiguous_ladder(const std::vector<A>& t, i64 head, A* s, int sums, int smallest) {
  const i64 n = static_cast<i64>(t.size());
  i64 i = 0;
  for (; i < head; ++i) s[0] += t[i];
  for (; n - i >= 32; i += 32)
    for (int j = 0; j < 32; ++j) s[j % sums] += t[i + j];
  for (int b = 16; b >= smallest; b /= 2) {
    if (n - i < b) continue;
    for (int j = 0; j < b; ++j) s[b == 16 ? j % sums : j] += t[i + j];
    i += b;
  }
  for (; i < n; ++i) s[0] += t[i];
}

i64 head_to_16(const void* x, i64 n, unsigned elem) {
  if (!aligned_to(x, elem)) return n;
  return std::min<i64>(n, ((16 - off16(x)) % 16) / elem);
}

float model_sasum(i64 n, const float* x, i64 incx) {
  if (n <= 0) return 0;
  if (incx == 1 || incx == -1) {
    auto a = upward(x, n);
    for (auto& v : a) v = absf(v);
    float s[16] = {};
    contiguous_ladder(a, head_to_16(x, n, 4), s, 16, 4);
    float t[4];
    for (int l = 0; l < 4; ++l) t[l] = ((s[l] + s[l + 4]) + s[l + 8]) + s[l + 12];
    return (t[0] + t[1]) + (t[2] + t[3]);
  }
  float r = 0;
  for (float v : element_order(x, n, incx)) r += absf(v);
  return r;
}

double model_dasum(i64 n, const double* x, i64 incx) {
  if (n <= 0) return 0;
  if ((incx == 1 || incx == -1) && aligned_to(x, 8)) {
    auto a = upward(x, n);
    for (auto& v : a) v = absd(v);
    double s[8] = {};
    contiguous_ladder(a, off16(x) == 8 ? 1 : 0, s, 8, 2);
    return ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
  }
  auto a = element_order(x, n, incx);
  for (auto& v : a) v = absd(v);
  if (incx == 0) {
    double r = 0;
    for (double v : a) r += v;
    return r;
  }
  double s[4] = {};
  strided_ladder(a, s, 4);
  return (s[0] + s[2]) + (s[1] + s[3]);
}

float model_snrm2(i64 n, const float* x, i64 incx) {
  if (n <= 0) return 0;
  auto sq = [](float v) { return double(v) * double(v); };
  if (incx == 1 || incx == -1) {
    auto a = upward(x, n);
    std::vector<double> t(n);
    for (i64 i = 0; i < n; ++i) t[i] = sq(a[i]);
    double s[16] = {};
    contiguous_ladder(t, head_to_16(x, n, 4), s, 16, 2);
    double h[2];
    for (int o = 0; o < 2; ++o)
      h[o] = ((s[o] + s[o + 2]) + (s[o + 4] + s[o + 6])) + ((s[o + 8] + s[o + 10]) + (s[o + 12] + s[o + 14]));
    return float(std::sqrt(h[0] + h[1]));
  }
  auto a = element_order(x, n, incx);
  std::vector<double> t(n);
  for (i64 i = 0; i < n; ++i) t[i] = sq(a[i]);
  if (incx == 0) {
    double r = 0;
    for (double v : t) r += v;
    return float(std::sqrt(r));
  }
  double s[4] = {};
  strided_ladder(t, s, 4);
  return float(std::sqrt((s[0] + s[1]) + (s[2] + s[3])));
}

// One pass with a running scale, from the lowest address upward; an element equal to the scale
// adds exactly 1.
double model_dnrm2(i64 n, const double* x, i64 incx) {
  if (n <= 0) return 0;
  if (n == 1) return absd(get(x));
  const i64 step = incx < 0 ? -incx : incx;
  double scale = 0, ssq = 1;
  for (i64 k = 0; k < n; ++k) {
    const double v = get(x + k * step);
    if (v == 0) continue;
    const double a = absd(v);
    if (a > scale) {
      const double r = scale / a;
      ssq = (ssq * r) * r + 1;
      scale = a;
    } else if (a == scale) {
      ssq = ssq + 1;
    } else {
      const double r = a / scale;
      ssq = ssq + r * r;
    }
  }
  return scale * std::sqrt(ssq);
}

// ---- sweeps ----

const i64 kIncs[] = {1, -1, 2, -3, 0};

std::vector<i64> lengths() {
  std::vector<i64> v;
  for (i64 n = 0; n <= 100; ++n) v.push_back(n);
  for (i64 n : {127, 128, 131, 160, 191, 257}) v.push_back(n);
  return v;
}

i64 extent(i64 n, i64 inc) { return std::max<i64>(1, n * std::max<i64>(1, std::abs(inc))); }

// A guarded vector of random values at a byte offset, filled without assuming alignment.
template <class T>
struct Vec {
  vt::Guarded<T> buf;
  Vec(i64 count, size_t offset, vt::Rng& rng, double lo = -1, double hi = 1) : buf(count, offset) {
    std::vector<T> v(count);
    rng.fill(v.data(), v.size(), lo, hi);
    buf.assign(v);
  }
  T* data() { return buf.data(); }
};

template <class T>
T eps() {
  return std::numeric_limits<T>::epsilon();
}

// Sweeps a two-vector reduction over offsets, increments and lengths; check(n, x, incx, y, incy)
// compares one call.
template <class T, class Check>
void sweep_pair(std::initializer_list<size_t> offsets, Check check) {
  vt::Rng rng(7);
  const i64 nmax = 257;
  for (size_t ox : offsets)
    for (size_t oy : offsets)
      for (i64 incx : kIncs)
        for (i64 incy : kIncs) {
          Vec<T> x(extent(nmax, incx), ox, rng), y(extent(nmax, incy), oy, rng);
          for (i64 n : lengths()) {
            SCOPED_TRACE(::testing::Message() << "n=" << n << " incx=" << incx << " incy=" << incy << " offx=" << ox
                                              << " offy=" << oy);
            check(n, x.data(), incx, y.data(), incy);
            if (::testing::Test::HasFailure()) return;
          }
        }
}

template <class T, class Check>
void sweep_one(std::initializer_list<size_t> offsets, Check check, double lo = -1, double hi = 1) {
  vt::Rng rng(11);
  const i64 nmax = 257;
  for (size_t ox : offsets)
    for (i64 incx : kIncs) {
      Vec<T> x(extent(nmax, incx), ox, rng, lo, hi);
      for (i64 n : lengths()) {
        SCOPED_TRACE(::testing::Message() << "n=" << n << " incx=" << incx << " offx=" << ox);
        check(n, x.data(), incx);
        if (::testing::Test::HasFailure()) return;
      }
    }
}

template <class T>
double abs_dot(i64 n, const T* x, i64 incx, const T* y, i64 incy) {
  auto a = element_order(x, std::max<i64>(n, 0), incx), b = element_order(y, std::max<i64>(n, 0), incy);
  double s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += std::fabs(double(a[i]) * double(b[i]));
  return s;
}

const auto kDoubleOffsets = {size_t{0}, size_t{8}, size_t{4}};
const auto kFloatOffsets = {size_t{0}, size_t{4}, size_t{8}, size_t{12}, size_t{2}};

// ---- dot products ----

TEST(RealReduceDot, DdotMatchesItsRuleOnEveryPath) {
  auto ddot = VEK_FN(vek_blas_qj_xddot);
  auto ref = oracle::get<decltype(vek_blas_qj_xddot)>(oracle::lib::ref64, "ddot_");
  sweep_pair<double>(kDoubleOffsets, [&](i64 n, double* x, i64 incx, double* y, i64 incy) {
    const double got = ddot(&n, x, &incx, y, &incy);
    EXPECT_BITEQ(got, model_ddot(n, x, incx, y, incy));
    const double bound = 2 * (n + 1) * eps<double>() * abs_dot(n, x, incx, y, incy);
    EXPECT_LE(std::fabs(got - ref(&n, x, &incx, y, &incy)), bound);
  });
}

TEST(RealReduceDot, SdotMatchesItsRuleOnEveryPath) {
  auto sdot = VEK_FN(vek_blas_qj_xsdot);
  auto ref = oracle::get<decltype(vek_blas_qj_xsdot)>(oracle::lib::ref64, "sdot_");
  sweep_pair<float>(kFloatOffsets, [&](i64 n, float* x, i64 incx, float* y, i64 incy) {
    const float got = sdot(&n, x, &incx, y, &incy);
    EXPECT_BITEQ(got, model_sdot(n, x, incx, y, incy));
    const double bound = 2 * (n + 1) * double(eps<float>()) * abs_dot(n, x, incx, y, incy);
    EXPECT_LE(std::fabs(double(got) - double(ref(&n, x, &incx, y, &incy))), bound);
  });
}

TEST(RealReduceDot, SdsdotAndDsdotMatchTheirRuleOnEveryPath) {
  auto sdsdot = VEK_FN(vek_blas_qj_sdsdot);
  auto dsdot = VEK_FN(vek_blas_qj_xdsdot);
  auto ref_sds = oracle::get<decltype(vek_blas_qj_sdsdot)>(oracle::lib::ref64, "sdsdot_");
  auto ref_ds = oracle::get<decltype(vek_blas_qj_xdsdot)>(oracle::lib::ref64, "dsdot_");
  const float sb = 0.375f;
  sweep_pair<float>(kFloatOffsets, [&](i64 n, float* x, i64 incx, float* y, i64 incy) {
    const float got_sds = sdsdot(&n, &sb, x, &incx, y, &incy);
    const double got_ds = dsdot(&n, x, &incx, y, &incy);
    EXPECT_BITEQ(got_sds, model_sdsdot(n, sb, x, incx, y, incy));
    EXPECT_BITEQ(got_ds, model_xdsdot(n, x, incx, y, incy));
    const double mag = abs_dot(n, x, incx, y, incy);
    EXPECT_LE(std::fabs(got_ds - ref_ds(&n, x, &incx, y, &incy)), 2 * (n + 1) * eps<double>() * mag);
    const float r = ref_sds(&n, &sb, x, &incx, y, &incy);
    EXPECT_LE(std::fabs(double(got_sds) - double(r)),
              double(eps<float>()) * std::fabs(double(r)) + 2 * (n + 2) * eps<double>() * (mag + sb));
  });
}

TEST(RealReduceDot, QuickReturnReadsNothing) {
  auto ddot = VEK_FN(vek_blas_qj_xddot);
  auto sdot = VEK_FN(vek_blas_qj_xsdot);
  auto sdsdot = VEK_FN(vek_blas_qj_sdsdot);
  auto dsdot = VEK_FN(vek_blas_qj_xdsdot);
  const i64 one = 1;
  // A signalling NaN sb comes back with its bits: it is returned, not converted.
  const std::uint32_t snan_bits = 0x7fa00001u;
  float sb;
  std::memcpy(&sb, &snan_bits, 4);
  for (i64 n : {0, -1, -7}) {
    EXPECT_BITEQ(ddot(&n, nullptr, &one, nullptr, &one), 0.0);
    EXPECT_BITEQ(sdot(&n, nullptr, &one, nullptr, &one), 0.0f);
    EXPECT_BITEQ(dsdot(&n, nullptr, &one, nullptr, &one), 0.0);
    EXPECT_BITEQ(sdsdot(&n, &sb, nullptr, &one, nullptr, &one), sb);
    const float plain = -2.5f;
    EXPECT_BITEQ(sdsdot(&n, &plain, nullptr, &one, nullptr, &one), plain);
  }
}

TEST(RealReduceDot, DdotOfThreeGroupsByPath) {
  auto ddot = VEK_FN(vek_blas_qj_xddot);
  // Products 1e16, 1, -1e16: contiguous gives (p0 + p1) + p2 = 0, stride 2 gives
  // (p0 + p2) + p1 = 1.
  const double prod[3] = {1e16, 1, -1e16};
  vt::Guarded<double> x(5), y(5), xs(5), ys(5);
  for (int i = 0; i < 5; ++i) x[i] = y[i] = xs[i] = ys[i] = 0;
  for (int i = 0; i < 3; ++i) {
    x[i] = 1;
    y[i] = prod[i];
    xs[2 * i] = 1;
    ys[2 * i] = prod[i];
  }
  const i64 n = 3, one = 1, two = 2;
  EXPECT_BITEQ(ddot(&n, x.data(), &one, y.data(), &one), 0.0);
  EXPECT_BITEQ(ddot(&n, xs.data(), &two, ys.data(), &two), 1.0);
}

TEST(RealReduceDot, SdotOfNineAddsTheNinthToTheFirst) {
  auto sdot = VEK_FN(vek_blas_qj_xsdot);
  // p0 = 2^24 and p8 = 1 share S0 (2^24 + 1 rounds back to 2^24); p1 = -2^24 then cancels it.
  // A running sum would give 1.
  vt::Guarded<float> x(9), y(9);
  for (int i = 0; i < 9; ++i) x[i] = 1, y[i] = 0;
  y[0] = 16777216.0f;
  y[1] = -16777216.0f;
  y[8] = 1.0f;
  const i64 n = 9, one = 1;
  EXPECT_BITEQ(sdot(&n, x.data(), &one, y.data(), &one), 0.0f);
}

// Unit increments: the same data at any alignment the contiguous path accepts gives the same
// bits, and increments -1, -1 count positions from the lowest address like +1, +1.
template <class T, class F>
void same_bits_across_placements(F dot, std::initializer_list<size_t> x_offsets, std::initializer_list<size_t> y_offsets) {
  vt::Rng rng(3);
  for (i64 n : {1, 2, 3, 5, 17, 33, 64, 99, 131}) {
    std::vector<T> a(n), b(n);
    rng.fill(a.data(), n);
    rng.fill(b.data(), n);
    const i64 one = 1, minus = -1;
    bool have = false;
    T first{};
    for (size_t ox : x_offsets)
      for (size_t oy : y_offsets) {
        vt::Guarded<T> x(n, ox), y(n, oy);
        x.assign(a);
        y.assign(b);
        const T up = dot(&n, x.data(), &one, y.data(), &one);
        const T down = dot(&n, x.data(), &minus, y.data(), &minus);
        EXPECT_BITEQ(up, down) << "n=" << n << " offsets " << ox << "," << oy;
        if (!have) first = up, have = true;
        EXPECT_BITEQ(up, first) << "n=" << n << " offsets " << ox << "," << oy;
      }
  }
}

TEST(RealReduceDot, UnitStrideResultIgnoresAlignmentAndDirection) {
  same_bits_across_placements<double>(VEK_FN(vek_blas_qj_xddot), {0, 8, 24}, {0, 8, 40});
  same_bits_across_placements<float>(VEK_FN(vek_blas_qj_xsdot), {0, 2, 4, 8, 12, 13}, {0, 4, 8, 12});
}

TEST(RealReduceDot, DsdotPartialSumsStartAtEight) {
  auto dsdot = VEK_FN(vek_blas_qj_xdsdot);
  auto sdsdot = VEK_FN(vek_blas_qj_sdsdot);
  const i64 one = 1, zero = 0;
  vt::Guarded<float> x(20), y(20);
  auto reset = [&] {
    for (int i = 0; i < 20; ++i) x[i] = 0, y[i] = 1;
  };
  // Products 2^53, 1, 0, 1, 0 ...: with eight sums A1 and B1 hold the two ones and t = 2^53 + 2;
  // a running sum loses each 1 against 2^53 (ties to even).
  reset();
  x[0] = 0x1p53f;
  x[1] = 1;
  x[3] = 1;
  i64 n = 8;
  EXPECT_BITEQ(dsdot(&n, x.data(), &one, y.data(), &one), 0x1p53 + 2);
  n = 7;
  EXPECT_BITEQ(dsdot(&n, x.data(), &one, y.data(), &one), 0x1p53);
  // sb starts A0: sb = 2^53 and p0 = 2^29 make A0 = 2^53 + 2^29, a tie between two singles;
  // the ones in A1 and B1 lift the eight-sum total just above it (rounded up to 2^53 + 2^30),
  // while a running sum loses them and the tie rounds to even (2^53).
  reset();
  const float sb = 0x1p53f;
  x[0] = 0x1p29f;
  x[1] = 1;
  x[3] = 1;
  n = 8;
  EXPECT_BITEQ(sdsdot(&n, &sb, x.data(), &one, y.data(), &one), 0x1p53f + 0x1p30f);
  n = 7;
  EXPECT_BITEQ(sdsdot(&n, &sb, x.data(), &one, y.data(), &one), 0x1p53f);
  // With n = 20 and an increment of zero it is again a running sum of n copies of x_0 * y_0.
  n = 20;
  double run_big = 0x1p53;
  for (int i = 0; i < 20; ++i) run_big += 0x1p29;
  EXPECT_BITEQ(sdsdot(&n, &sb, x.data(), &zero, y.data(), &one), float(run_big));
  x[0] = 0.1f;
  double run = 0;
  for (int i = 0; i < 20; ++i) run += double(0.1f);
  EXPECT_BITEQ(dsdot(&n, x.data(), &zero, y.data(), &one), run);
  const float sb0 = 0.25f;
  double run_sb = 0.25;
  for (int i = 0; i < 20; ++i) run_sb += double(0.1f);
  EXPECT_BITEQ(sdsdot(&n, &sb0, x.data(), &zero, y.data(), &zero), float(run_sb));
}

// ---- sums of absolute values ----

TEST(RealReduceAsum, SasumMatchesItsRuleOnEveryPath) {
  auto sasum = VEK_FN(vek_blas_qj_sasum);
  auto ref = oracle::get<decltype(vek_blas_qj_sasum)>(oracle::lib::ref64, "sasum_");
  sweep_one<float>(kFloatOffsets, [&](i64 n, float* x, i64 incx) {
    const float got = sasum(&n, x, &incx);
    EXPECT_BITEQ(got, model_sasum(n, x, incx));
    // The reference answers 0 for increments <= 0.
    if (incx > 0) {
      const double bound = 2 * (n + 1) * double(eps<float>()) * double(ref(&n, x, &incx));
      EXPECT_LE(std::fabs(double(got) - double(ref(&n, x, &incx))), bound);
    }
  });
}

TEST(RealReduceAsum, DasumMatchesItsRuleOnEveryPath) {
  auto dasum = VEK_FN(vek_blas_qj_dasum);
  auto ref = oracle::get<decltype(vek_blas_qj_dasum)>(oracle::lib::ref64, "dasum_");
  sweep_one<double>(kDoubleOffsets, [&](i64 n, double* x, i64 incx) {
    const double got = dasum(&n, x, &incx);
    EXPECT_BITEQ(got, model_dasum(n, x, incx));
    if (incx > 0) EXPECT_LE(std::fabs(got - ref(&n, x, &incx)), 2 * (n + 1) * eps<double>() * ref(&n, x, &incx));
  });
}

TEST(RealReduceAsum, NegativeUnitIncrementEqualsPositive) {
  auto sasum = VEK_FN(vek_blas_qj_sasum);
  auto dasum = VEK_FN(vek_blas_qj_dasum);
  vt::Rng rng(5);
  const i64 one = 1, minus = -1;
  for (i64 n : {3, 17, 45, 100}) {
    for (size_t off : {0, 4, 8, 12, 2}) {
      vt::Guarded<float> x(n, off);
      std::vector<float> v(n);
      rng.fill(v.data(), n);
      x.assign(v);
      EXPECT_BITEQ(sasum(&n, x.data(), &one), sasum(&n, x.data(), &minus));
    }
    for (size_t off : {0, 8}) {
      vt::Guarded<double> x(n, off);
      std::vector<double> v(n);
      rng.fill(v.data(), n);
      x.assign(v);
      EXPECT_BITEQ(dasum(&n, x.data(), &one), dasum(&n, x.data(), &minus));
    }
  }
}

TEST(RealReduceAsum, SignBitIsClearedAndNaNStays) {
  auto sasum = VEK_FN(vek_blas_qj_sasum);
  auto dasum = VEK_FN(vek_blas_qj_dasum);
  const i64 one = 1, two = 2;
  for (i64 n : {2, 9, 40}) {
    vt::Guarded<float> xf(2 * n);
    vt::Guarded<double> xd(2 * n);
    for (i64 i = 0; i < 2 * n; ++i) xf[i] = -0.0f, xd[i] = -0.0;
    EXPECT_BITEQ(sasum(&n, xf.data(), &one), 0.0f);
    EXPECT_BITEQ(dasum(&n, xd.data(), &one), 0.0);
    EXPECT_BITEQ(dasum(&n, xd.data(), &two), 0.0);
    xf[n / 2] = -std::numeric_limits<float>::quiet_NaN();
    xd[n / 2] = -std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(sasum(&n, xf.data(), &one)));
    EXPECT_TRUE(std::isnan(dasum(&n, xd.data(), &one)));
  }
}

TEST(RealReduceAsum, ZeroIncrementIsARunningSum) {
  auto dasum = VEK_FN(vek_blas_qj_dasum);
  auto sasum = VEK_FN(vek_blas_qj_sasum);
  const double v = -(1.0 + 0x1p-52);
  const float vf = -1.1f;
  const i64 zero = 0;
  for (i64 n : {1, 3, 7, 50}) {
    double r = 0;
    float rf = 0;
    for (i64 i = 0; i < n; ++i) r += std::fabs(v), rf += std::fabs(vf);
    EXPECT_BITEQ(dasum(&n, &v, &zero), r);
    EXPECT_BITEQ(sasum(&n, &vf, &zero), rf);
  }
}

TEST(RealReduceAsum, QuickReturnReadsNothing) {
  auto sasum = VEK_FN(vek_blas_qj_sasum);
  auto dasum = VEK_FN(vek_blas_qj_dasum);
  auto snrm2 = VEK_FN(vek_blas_qj_snrm2);
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  const i64 one = 1;
  for (i64 n : {0, -1}) {
    EXPECT_BITEQ(sasum(&n, nullptr, &one), 0.0f);
    EXPECT_BITEQ(dasum(&n, nullptr, &one), 0.0);
    EXPECT_BITEQ(snrm2(&n, nullptr, &one), 0.0f);
    EXPECT_BITEQ(dnrm2(&n, nullptr, &one), 0.0);
  }
}

// ---- Euclidean norms ----

TEST(RealReduceNrm2, Snrm2MatchesItsRuleOnEveryPath) {
  auto snrm2 = VEK_FN(vek_blas_qj_snrm2);
  auto ref = oracle::get<decltype(vek_blas_qj_snrm2)>(oracle::lib::ref64, "snrm2_");
  sweep_one<float>(kFloatOffsets, [&](i64 n, float* x, i64 incx) {
    const float got = snrm2(&n, x, &incx);
    EXPECT_BITEQ(got, model_snrm2(n, x, incx));
    if (incx > 0) {
      const float r = ref(&n, x, &incx);
      EXPECT_LE(std::fabs(double(got) - double(r)), 2 * (n + 2) * double(eps<float>()) * double(r));
    }
  });
}

TEST(RealReduceNrm2, Dnrm2MatchesItsRuleOnEveryPath) {
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  auto ref = oracle::get<decltype(vek_blas_qj_dnrm2)>(oracle::lib::ref64, "dnrm2_");
  // Magnitudes over many binades, so the scale changes often.
  sweep_one<double>(
      kDoubleOffsets,
      [&](i64 n, double* x, i64 incx) {
        const double got = dnrm2(&n, x, &incx);
        EXPECT_BITEQ(got, model_dnrm2(n, x, incx));
        if (incx > 0) {
          const double r = ref(&n, x, &incx);
          EXPECT_LE(std::fabs(got - r), 4 * (n + 1) * eps<double>() * r);
        }
      },
      -1e3, 1e3);
}

// Values that take the update off its common case, at every position of vectors of several
// lengths: zeros, copies of the largest magnitude, a new largest one, NaN, infinities, and
// magnitudes at the ends of the range.
TEST(RealReduceNrm2, Dnrm2SpecialValuesAtEveryPosition) {
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0, -0.0, 7.0, -7.0, 50.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                             1e300, 1e-300, 4.9e-324};
  vt::Rng rng(13);
  for (i64 n : {5, 9, 16, 23}) {
    for (i64 inc : {1, 2, -1, -3}) {
      const i64 len = n * std::abs(inc);
      std::vector<double> base(len);
      rng.fill(base.data(), len, -7.0, 7.0);
      base[0] = 7.0;  // the largest magnitude comes first, so later values mostly keep the scale
      for (double sv : specials)
        for (i64 k = 0; k < n; ++k) {
          vt::Guarded<double> x(len, inc == 2 ? 8 : 0);
          std::vector<double> v = base;
          v[k * std::abs(inc)] = sv;
          if (k + 3 < n) v[(k + 3) * std::abs(inc)] = sv;  // and again, inside the same block or the next
          x.assign(v);
          const double got = dnrm2(&n, x.data(), &inc);
          const double want = model_dnrm2(n, x.data(), inc);
          if (std::isnan(want))
            EXPECT_TRUE(std::isnan(got)) << "n=" << n << " inc=" << inc << " k=" << k << " v=" << sv;
          else
            EXPECT_BITEQ(got, want) << "n=" << n << " inc=" << inc << " k=" << k << " v=" << sv;
        }
    }
  }
}

TEST(RealReduceNrm2, NegativeUnitIncrementEqualsPositive) {
  auto snrm2 = VEK_FN(vek_blas_qj_snrm2);
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  vt::Rng rng(9);
  const i64 one = 1, minus = -1;
  for (i64 n : {2, 19, 50, 100}) {
    for (size_t off : {0, 4, 8, 12, 2}) {
      vt::Guarded<float> x(n, off);
      std::vector<float> v(n);
      rng.fill(v.data(), n);
      x.assign(v);
      EXPECT_BITEQ(snrm2(&n, x.data(), &one), snrm2(&n, x.data(), &minus));
    }
    vt::Guarded<double> x(n);
    rng.fill(x.data(), n);
    EXPECT_BITEQ(dnrm2(&n, x.data(), &one), dnrm2(&n, x.data(), &minus));
  }
}

TEST(RealReduceNrm2, SingleNormDoesNotOverflow) {
  auto snrm2 = VEK_FN(vek_blas_qj_snrm2);
  const float x[2] = {2e38f, 2e38f};
  const i64 n = 2, one = 1;
  const float r = snrm2(&n, x, &one);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_NEAR(double(r), 2.8284271e38, 1e32);
}

TEST(RealReduceNrm2, DoubleNormSmallCases) {
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  const double neg = -3.5;
  i64 n = 1;
  for (i64 inc : {0, -1, -4, 1, 7}) EXPECT_BITEQ(dnrm2(&n, &neg, &inc), 3.5);
  const double zeros[20] = {0, -0.0, 0, 0, -0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const double three_four[2] = {3, 4};
  const i64 one = 1;
  for (i64 len : {2, 4, 9, 20}) EXPECT_BITEQ(dnrm2(&len, zeros, &one), 0.0) << "n=" << len;
  // Leading zeros are skipped before any scale exists.
  const double late[12] = {0, 0, -0.0, 0, 0, 0, 0, 0, 0, 0, 3, 4};
  n = 12;
  EXPECT_BITEQ(dnrm2(&n, late, &one), 5.0);
  n = 2;
  EXPECT_BITEQ(dnrm2(&n, three_four, &one), 5.0);
  const i64 minus = -1;
  EXPECT_BITEQ(dnrm2(&n, three_four, &minus), 5.0);
}

// Infinities give +Inf (two equal infinities must not form inf / inf); a NaN anywhere gives NaN.
TEST(RealReduceNrm2, InfinityAndNaN) {
  auto dnrm2 = VEK_FN(vek_blas_qj_dnrm2);
  auto snrm2 = VEK_FN(vek_blas_qj_snrm2);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    bool is_nan;
  };
  const Case cases[] = {
      {inf, inf, false}, {-inf, inf, false}, {-inf, -inf, false}, {inf, 1, false}, {1, inf, false},
      {inf, 0, false},   {0, -inf, false},   {nan, 1, true},      {1, nan, true},  {inf, nan, true},
      {nan, inf, true},  {nan, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.a << ", " << c.b << ")");
    const double d[2] = {c.a, c.b};
    const float f[2] = {float(c.a), float(c.b)};
    const i64 n = 2;
    for (i64 inc : {1, -1}) {
      const double r = dnrm2(&n, d, &inc);
      const float rf = snrm2(&n, f, &inc);
      if (c.is_nan) {
        EXPECT_TRUE(std::isnan(r));
        EXPECT_TRUE(std::isnan(rf));
      } else {
        EXPECT_BITEQ(r, inf);
        EXPECT_BITEQ(rf, std::numeric_limits<float>::infinity());
      }
    }
  }
  // Longer vectors on the other paths: infinities among finite values, contiguous and strided.
  vt::Guarded<double> d(60);
  vt::Guarded<float> f(60);
  for (int i = 0; i < 60; ++i) d[i] = 0.5 + i, f[i] = 0.5f + float(i);
  d[12] = d[42] = inf;
  f[12] = f[42] = std::numeric_limits<float>::infinity();
  for (i64 inc : {1, 2, -2, 3}) {
    const i64 n = 60 / std::abs(inc);
    EXPECT_BITEQ(dnrm2(&n, d.data(), &inc), inf) << "inc=" << inc;
    EXPECT_BITEQ(snrm2(&n, f.data(), &inc), std::numeric_limits<float>::infinity()) << "inc=" << inc;
  }
}

}  // namespace
