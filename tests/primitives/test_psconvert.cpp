// The element conversions against oracles nobody here wrote: the compiler's own integer and
// _Float16 conversions, exact long-double scaling and rounding, 128-bit integer arithmetic, and
// the processor's F16C conversions where it has them natively. Every float-to-integer kernel runs
// under every caller rounding control, with and without denormals-are-zero, and must hand the
// caller's MXCSR back unchanged.
#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include <immintrin.h>
#include <xmmintrin.h>

#include "primitives/ps_common.hpp"
#include "primitives/ps_convert.hpp"
#include "vek_test.hpp"

extern "C" {
// The by-mode kernels take count, mode and scale factor after the two pointers, while the Fin
// kernels take only count and scale factor. All of them are plain ints, so swapped arguments still
// compile; the lambdas in check_family put the two forms into one order.
void zq_ownzorsCnvrt_32f8s_Sfs(const float*, std::int8_t*, int, int, int);
void zq_ownzorsCnvrt_32f8u_Sfs(const float*, std::uint8_t*, int, int, int);
void zq_ownzorsCnvrt_32f16s_Sfs(const float*, std::int16_t*, int, int, int);
void zq_ownzorsCnvrt_32f16u_Sfs(const float*, std::uint16_t*, int, int, int);
void zq_ownzorsCnvrt_32f32s_Sfs(const float*, std::int32_t*, int, int, int);
void zq_ownzorsCnvrt_64f32s_Sfs(const double*, std::int32_t*, int, int, int);
void zq_ownzorsCnvrtFin_32f8s_Sfs(const float*, std::int8_t*, int, int);
void zq_ownzorsCnvrtFin_32f8u_Sfs(const float*, std::uint8_t*, int, int);
void zq_ownzorsCnvrtFin_32f16s_Sfs(const float*, std::int16_t*, int, int);
void zq_ownzorsCnvrtFin_32f16u_Sfs(const float*, std::uint16_t*, int, int);
void zq_ownzorsCnvrtFin_32f32s_Sfs(const float*, std::int32_t*, int, int);
void zq_ownzorsCnvrtFin_64f32s_Sfs(const double*, std::int32_t*, int, int);
// The two ints are the count and the scale factor. The test passes only factors from 1 to 32, so
// nothing here covers a zero or negative shift.
void zq_ownsConvert_64s32s_SfPosFin_J5(const std::int64_t*, std::int32_t*, int, int);
void zq_ownzorsCnvrt_8s32f(const std::int8_t*, float*, int);
void zq_ownzorsCnvrt_8u32f(const std::uint8_t*, float*, int);
void zq_ownzorsCnvrt_16s32f(const std::int16_t*, float*, int);
void zq_ownzorsCnvrt_16u32f(const std::uint16_t*, float*, int);
void zq_ownzorsCnvrt_32s32f(const std::int32_t*, float*, int);
void zq_ownzorsCnvrt_32s64f(const std::int32_t*, double*, int);
// Half values cross this boundary as 16-bit patterns, not as _Float16, so tests convert them with
// hbits and h_of. The trailing ints are count and mode; zq_ownzorsCnvrt_16f16s_Asm adds a scale
// factor after the mode.
void zq_ownzorsCnvrt_16s16f(const std::int16_t*, std::uint16_t*, int, int);
void zq_ownzorsCnvrt_16f32f(const std::uint16_t*, float*, int);
void zq_ownzorsCnvrt_32f16f_Asm(const float*, std::uint16_t*, int, int);
void zq_ownzorsCnvrt_16f16s_Asm(const std::uint16_t*, std::int16_t*, int, int, int);
}

namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;

// Only the presence of the variable counts, so setting it to an empty value also selects the
// shorter sweeps and skips the native F16C test.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

float f_of(u32 b) {
  float x;
  std::memcpy(&x, &b, 4);
  return x;
}
u32 bits(float x) {
  u32 b;
  std::memcpy(&b, &x, 4);
  return b;
}
std::uint16_t hbits(_Float16 h) {
  std::uint16_t b;
  std::memcpy(&b, &h, 2);
  return b;
}
_Float16 h_of(std::uint16_t b) {
  _Float16 h;
  std::memcpy(&h, &b, 2);
  return h;
}

// The caller's MXCSR for the scope; the word is checked against the kernel's exit.
struct CallerCsr {
  // The member initializer runs before the constructor body, so it captures the old word before
  // the new one is loaded. Only MXCSR changes; x87 long double arithmetic has its own control
  // word.
  unsigned saved = _mm_getcsr();
  explicit CallerCsr(unsigned word) { _mm_setcsr(word); }
  ~CallerCsr() { _mm_setcsr(saved); }
};
// All exceptions masked, rounding to nearest, no sticky flags and denormals kept. The rounding
// words below are OR-ed into it and select, in order, nearest, down, up and toward zero.
constexpr unsigned kDefaultCsr = 0x1F80;
constexpr unsigned kRoundings[] = {0x0000, 0x2000, 0x4000, 0x6000};
constexpr unsigned kDaz = 0x0040;

// ---- every 8- and 16-bit input widened ----

template <class S, class D>
void widen_all(void (*kernel)(const S*, D*, int)) {
  // The counter is a long because a counter of type S would wrap after its maximum and the loop
  // would not end.
  std::vector<S> src;
  for (long v = std::numeric_limits<S>::min(); v <= std::numeric_limits<S>::max(); ++v) src.push_back(S(v));
  // Each offset moves the source by whole elements and shortens the count to match, so the 256
  // byte values run as 256, 255 and 253 elements. That varies both the source alignment and the
  // length of the tail.
  for (int off : {0, 1, 3}) {
    std::vector<D> dst(src.size() - off);
    kernel(src.data() + off, dst.data(), int(dst.size()));
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_BITEQ(dst[i], static_cast<D>(src[i + off]));
  }
}

TEST(PsConvert, EverySmallIntegerWidensExactly) {
  widen_all(VEK_FN(zq_ownzorsCnvrt_8s32f));
  widen_all(VEK_FN(zq_ownzorsCnvrt_8u32f));
  widen_all(VEK_FN(zq_ownzorsCnvrt_16s32f));
  widen_all(VEK_FN(zq_ownzorsCnvrt_16u32f));
}

TEST(PsConvert, ThirtyTwoBitIntegersToFloatRoundByTheCallersControl) {
  vt::Rng rng(7);
  // 16777217 is 2^24 + 1, halfway between two floats: nearest and downward give 16777216, upward
  // gives 16777218. 33554435 lies between 33554432 and 33554436, so it also separates the modes.
  std::vector<std::int32_t> src = {16777217, -16777217, INT_MAX, INT_MIN, 0, 1, -1, 33554435};
  for (int i = 0; i < 4000; ++i) src.push_back(std::int32_t(rng.engine()()));
  std::vector<float> f(src.size());
  std::vector<double> d(src.size());
  const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
  for (int m : modes) {
    std::fesetround(m);
    VEK_FN(zq_ownzorsCnvrt_32s32f)(src.data(), f.data(), int(src.size()));
    VEK_FN(zq_ownzorsCnvrt_32s64f)(src.data(), d.data(), int(src.size()));
    for (size_t i = 0; i < src.size(); ++i) {
      // The volatile read keeps the compiler from folding the cast or moving it to where another
      // rounding mode is in force. The double cast needs no such care, since a double holds every
      // 32-bit integer exactly.
      volatile std::int32_t v = src[i];
      ASSERT_BITEQ(f[i], static_cast<float>(v)) << "mode " << m << " value " << src[i];
      ASSERT_BITEQ(d[i], static_cast<double>(src[i]));
    }
  }
  // Nearest is restored before leaving the test because the mode outlives it. The array f still
  // holds the results of the last mode, toward zero, which takes 16777217 down to 16777216.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(f[0], 16777216.0f);
}

// ---- float to integer against exact scaling in long double ----

enum class Rnd { toward_zero, nearest_even, half_away };

// The limits are held as long double so that hi + 1 and lo - 1 in the oracle stay exact even for
// 32-bit destinations.
template <class D>
struct range {
  static constexpr long double lo = std::numeric_limits<D>::min(), hi = std::numeric_limits<D>::max();
};

// x * 2^-sf rounded and saturated, computed exactly: long double holds every float and double
// scaled by 2^-1100 .. 2^1100 without rounding.
template <class D, class S>
i64 oracle(S x, int sf, Rnd r) {
  const long double lo = range<D>::lo, hi = range<D>::hi;
  // NaN gives 0 in the by-mode roundings. With halves away from zero it gives the destination
  // maximum, with two exceptions: unsigned 16-bit still gives 0, and float to 32-bit follows the
  // sign of the NaN.
  if (std::isnan(x)) {
    if (r != Rnd::half_away || std::is_same_v<D, std::uint16_t>) return 0;
    if (std::is_same_v<D, std::int32_t> && std::is_same_v<S, float>) return std::signbit(x) ? INT_MIN : INT_MAX;
    return i64(hi);
  }
  // The clamp sits one unit outside the range so that fractions near the limits still reach the
  // rounding step: for an unsigned byte 255.4 passes unchanged and rounds to 255. It also makes
  // infinities finite, so v - q below is never infinity minus infinity.
  long double v = std::ldexp(static_cast<long double>(x), -sf);
  if (v > hi + 1) v = hi + 1;
  if (v < lo - 1) v = lo - 1;
  long double q;
  switch (r) {
    case Rnd::toward_zero: q = std::trunc(v); break;
    case Rnd::half_away: q = std::round(v); break;
    default: {
      // Ties to even are built from floor so the result doesn't depend on the current rounding
      // mode. For -2.5 the floor is -3 and the fraction 0.5; -3 is odd, so q becomes -2. For -3.5
      // the floor -4 is even and stays.
      q = std::floor(v);
      const long double d = v - q;
      if (d > 0.5L || (d == 0.5L && std::fmod(q, 2.0L) != 0)) q += 1;
    }
  }
  return i64(q < lo ? lo : q > hi ? hi : q);
}

template <class S>
std::vector<S> interesting_values(int sf, vt::Rng& rng) {
  const S inf = std::numeric_limits<S>::infinity();
  const S nan = std::numeric_limits<S>::quiet_NaN();
  // The fixed list holds ties, values at and just past the integer limits, signed zeros,
  // infinities, both NaN signs and subnormals. These are not multiplied by 2^sf, so under large
  // factors they test overflow and underflow of the scaling instead.
  std::vector<S> v = {S(0),         S(-0.0),     S(0.5),      S(-0.5),      S(1.5),      S(-1.5),
                      S(2.5),       S(-2.5),     S(3.5),      S(0.49999997), S(-0.49999997), S(127.5),
                      S(128),       S(-128.5),   S(255.5),    S(256),       S(32767.5),  S(-32768.5),
                      S(65535.5),   S(65536),    S(2147483520.0), S(2147483648.0), S(-2147483648.0),
                      S(-3.0e9),    S(3.0e9),    S(1e30),     inf,         -inf,        nan,
                      -nan,         std::numeric_limits<S>::max(), std::numeric_limits<S>::lowest(),
                      std::numeric_limits<S>::denorm_min(), -std::numeric_limits<S>::denorm_min(),
                      std::numeric_limits<S>::min()};
  // These need more than 24 significant bits, so a float would round them to a power of two or
  // another neighbour. As a double, 2147483647.5 truncates to INT_MAX, while rounding to nearest
  // goes past it and must saturate.
  if constexpr (std::is_same_v<S, double>) {
    v.push_back(1e300);
    v.push_back(-1e300);
    v.push_back(2147483647.5);
    v.push_back(-2147483648.5);
    v.push_back(-2147483648.4);
  }
  // Values whose scaled magnitude lands on and near every destination range, halves included.
  for (int i = 0; i < 300; ++i) {
    // The exponent runs from 0 to 33, so magnitudes reach past the 32-bit range. Rounding mag * 2
    // and halving gives a multiple of one half: 2.6 becomes 5.2, then 5, then 2.5.
    const double mag = std::ldexp(1.0, int(rng.engine()() % 34)) * rng.uniform(-1, 1);
    const double half = std::round(mag * 2) / 2;
    for (double y : {mag, half}) {
      // Multiplying by 2^sf here cancels the kernel's 2^-sf, which brings the result back near y.
      // Where the product overflows S it is dropped; infinity is already in the fixed list.
      const S x = S(std::ldexp(static_cast<long double>(y), sf));
      if (std::isfinite(x)) v.push_back(x);
    }
  }
  return v;
}

template <class S, class D>
struct FloatKernel {
  const char* name;
  void (*by_mode)(const S*, D*, int, int, int);
  void (*fin)(const S*, D*, int, int);
};

template <class S, class D>
void check_kernel(const char* name, Rnd r, const std::function<void(const S*, D*, int, int)>& run) {
  // The fixed seed gives every kernel the same value sequence, so a failure can be repeated for
  // one kernel alone.
  vt::Rng rng(11);
  // The factors straddle the limits of a single-precision multiplier: 2^127 is finite but 2^128 is
  // not, and 2^-149 is the smallest subnormal while 2^-150 rounds to zero. The factors of 1100 go
  // beyond the double range too.
  for (int sf : {-200, -128, -127, 0, 1, 149, 150, 1100, -1100, 3, -2}) {
    const std::vector<S> values = interesting_values<S>(sf, rng);
    // Three spare elements leave room for the largest offset, so the copy below stays in bounds.
    std::vector<S> src(values.size() + 3);
    for (unsigned rc : kRoundings) {
      for (unsigned daz : {0u, kDaz}) {
        for (int off : {0, 1, 2, 3}) {
          std::memcpy(src.data() + off, values.data(), values.size() * sizeof(S));
          std::vector<D> dst(values.size() + 1, D(0x5A));
          const unsigned word = kDefaultCsr | rc | daz | 0x1;  // the invalid flag set beforehand
          unsigned after;
          {
            // The inner scope ends before any assertion, so the oracle and the test framework run
            // under the test's own control word.
            CallerCsr csr(word);
            run(src.data() + off, dst.data(), int(values.size()), sf);
            after = _mm_getcsr();
          }
          // The whole word is compared, so sticky flags raised by the kernel count as a change
          // just as a different rounding control does.
          ASSERT_EQ(after, word) << name << " changed the caller's MXCSR, sf " << sf;
          // The oracle takes neither rc nor daz, so the answer must be the same under all eight
          // settings. At sf -200 the smallest float subnormal, 2^-149, becomes 2^51 and must
          // saturate; a kernel that let denormals-are-zero act on it would return 0.
          for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(i64(dst[i]), oracle<D>(values[i], sf, r))
                << name << " sf " << sf << " rc " << std::hex << rc << " daz " << daz << std::dec << " x "
                << vt::hex(values[i]);
          ASSERT_EQ(dst[values.size()], D(0x5A)) << name << " wrote past the end";
        }
      }
    }
  }
  // Lengths 1 to 9 cover every tail.
  for (int n = 1; n <= 9; ++n) {
    std::vector<S> src(n);
    for (int i = 0; i < n; ++i) src[i] = S(i * 3.5 - 7);
    std::vector<D> dst(n + 1, D(0x5A));
    run(src.data(), dst.data(), n, 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(i64(dst[i]), oracle<D>(src[i], 0, r)) << name << " n " << n;
    ASSERT_EQ(dst[n], D(0x5A));
  }
}

template <class S, class D>
void check_family(const char* name, void (*by_mode)(const S*, D*, int, int, int), void (*fin)(const S*, D*, int, int)) {
  // For these kernels 0 truncates and any other mode tested means ties to even, the odd values 5
  // and -1 included. The public function differs: there -1 and 7 round halves away from zero.
  for (int mode : {0, 1, 5, -1}) {
    const Rnd r = mode == 0 ? Rnd::toward_zero : Rnd::nearest_even;
    check_kernel<S, D>(name, r, [&](const S* s, D* d, int n, int sf) { by_mode(s, d, n, mode, sf); });
  }
  check_kernel<S, D>(name, Rnd::half_away, [&](const S* s, D* d, int n, int sf) { fin(s, d, n, sf); });
}

TEST(PsConvert, FloatToIntegerAgainstExactScaling) {
  check_family("32f8s", VEK_FN(zq_ownzorsCnvrt_32f8s_Sfs), VEK_FN(zq_ownzorsCnvrtFin_32f8s_Sfs));
  check_family("32f8u", VEK_FN(zq_ownzorsCnvrt_32f8u_Sfs), VEK_FN(zq_ownzorsCnvrtFin_32f8u_Sfs));
  check_family("32f16s", VEK_FN(zq_ownzorsCnvrt_32f16s_Sfs), VEK_FN(zq_ownzorsCnvrtFin_32f16s_Sfs));
  check_family("32f16u", VEK_FN(zq_ownzorsCnvrt_32f16u_Sfs), VEK_FN(zq_ownzorsCnvrtFin_32f16u_Sfs));
  check_family("32f32s", VEK_FN(zq_ownzorsCnvrt_32f32s_Sfs), VEK_FN(zq_ownzorsCnvrtFin_32f32s_Sfs));
  check_family("64f32s", VEK_FN(zq_ownzorsCnvrt_64f32s_Sfs), VEK_FN(zq_ownzorsCnvrtFin_64f32s_Sfs));
}

TEST(PsConvert, NamedEdgeCases) {
  auto k16u = VEK_FN(zq_ownzorsCnvrt_32f16u_Sfs);
  // 65535.5 is an exact float tie; it goes to the even 65536 and then saturates to 65535. The
  // negative input must clamp to 0 and not wrap.
  const float in16u[] = {-5.0f, 70000.0f, 3.0e9f, INFINITY, 65535.5f};
  std::uint16_t out16u[5];
  k16u(in16u, out16u, 5, 1, 0);
  EXPECT_EQ(out16u[0], 0);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(out16u[i], 65535);
  auto k32s = VEK_FN(zq_ownzorsCnvrt_32f32s_Sfs);
  // 2147483520 is 2^31 - 128, the largest float below 2^31, so it must come through unchanged
  // while 2^31 itself saturates.
  const float in32[] = {2147483648.0f, INFINITY, -3.0e9f, 2147483520.0f};
  std::int32_t out32[4];
  k32s(in32, out32, 4, 1, 0);
  EXPECT_EQ(out32[0], INT_MAX);
  EXPECT_EQ(out32[1], INT_MAX);
  EXPECT_EQ(out32[2], INT_MIN);
  EXPECT_EQ(out32[3], 2147483520);
  // NaN first and last among neighbours that keep their values.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float in8[] = {nan, 3.0f, -4.0f, 5.0f, 6.0f, nan};
  std::int8_t out8s[6];
  std::uint8_t out8u[6];
  VEK_FN(zq_ownzorsCnvrt_32f8s_Sfs)(in8, out8s, 6, 1, 0);
  VEK_FN(zq_ownzorsCnvrt_32f8u_Sfs)(in8, out8u, 6, 1, 0);
  const int want_s[] = {0, 3, -4, 5, 6, 0}, want_u[] = {0, 3, 0, 5, 6, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out8s[i], want_s[i]);
    EXPECT_EQ(out8u[i], want_u[i]);
  }
  // The faults of scale factors beyond the single-precision range: 0 stays 0, -inf saturates
  // negative, doubles scale by their own range.
  const float zi[] = {0.0f, -INFINITY};
  // A single float multiplier would fail both cases: 2^128 overflows to infinity and 0 times
  // infinity is NaN, while 2^-150 underflows to 0 and -infinity times 0 is NaN.
  std::int16_t o16[2];
  VEK_FN(zq_ownzorsCnvrt_32f16s_Sfs)(zi, o16, 1, 1, -128);
  EXPECT_EQ(o16[0], 0);
  VEK_FN(zq_ownzorsCnvrt_32f16s_Sfs)(zi + 1, o16 + 1, 1, 1, 150);
  EXPECT_EQ(o16[1], -32768);
  const double big[] = {1e300};
  std::int32_t ob;
  VEK_FN(zq_ownzorsCnvrt_64f32s_Sfs)(big, &ob, 1, 1, 150);
  EXPECT_EQ(ob, INT_MAX);
}

TEST(PsConvert, PublicNarrowing) {
  auto conv = VEK_FN(zq_zorsConvert_32f16s_Sfs);
  auto widen = VEK_FN(zq_zorsConvert_16s32f);
  float f[3] = {1, 2, 3};
  std::int16_t s[3] = {7, 7, 7};
  // A null pointer with length 0 reports -8 and not -6, which fixes the order of the checks:
  // pointers first, then length.
  EXPECT_EQ(conv(f, nullptr, 0, 1, 0), -8);
  EXPECT_EQ(conv(nullptr, s, 3, 1, 0), -8);
  EXPECT_EQ(conv(f, s, 0, 1, 0), -6);
  EXPECT_EQ(conv(f, s, -5, 1, 0), -6);
  EXPECT_EQ(widen(nullptr, f, 0), -8);
  EXPECT_EQ(widen(s, f, 0), -6);
  // The rejected calls above must not have written anything, so both arrays still hold their
  // initial values.
  EXPECT_EQ(s[0], 7);
  EXPECT_EQ(f[0], 1.0f);
  struct Case {
    float x;
    int mode, sf, want;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Mode 0 truncates, 1 takes ties to even, and the others tested round halves away from zero.
  // With sf 3, 20 becomes 2.5, which gives 2 in mode 1 and 3 in mode 2; with sf -2, 0.75 becomes
  // 3.
  const Case cases[] = {
      {2.5f, 1, 0, 2},       {3.5f, 1, 0, 4},         {-2.5f, 1, 0, -2},    {2.7f, 0, 0, 2},
      {-2.7f, 0, 0, -2},     {2.5f, 2, 0, 3},         {-2.5f, 2, 0, -3},    {0.49999997f, 2, 0, 0},
      {2.5f, -1, 0, 3},      {-2.5f, 7, 0, -3},       {40000.0f, 0, 0, 32767}, {40000.0f, 1, 0, 32767},
      {40000.0f, 2, 0, 32767}, {-40000.0f, 2, 0, -32768}, {INFINITY, 1, 0, 32767}, {-INFINITY, 0, 0, -32768},
      {nan, 0, 0, 0},        {nan, 1, 0, 0},          {nan, 2, 0, 32767},   {20.0f, 1, 3, 2},
      {20.0f, 2, 3, 3},      {0.75f, 1, -2, 3},       {1e30f, 1, 150, 0},   {-1e30f, 2, 1100, 0},
  };
  for (const Case& c : cases) {
    for (unsigned rc : kRoundings) {
      CallerCsr csr(kDefaultCsr | rc);
      std::int16_t out = 99;
      ASSERT_EQ(conv(&c.x, &out, 1, c.mode, c.sf), 0);
      EXPECT_EQ(out, c.want) << c.x << " mode " << c.mode << " sf " << c.sf << " rc " << rc;
      EXPECT_EQ(_mm_getcsr() & 0x6000u, rc) << "the caller's rounding control";
    }
  }
  std::vector<std::int16_t> all;
  for (int v = -32768; v <= 32767; ++v) all.push_back(std::int16_t(v));
  std::vector<float> wide(all.size());
  ASSERT_EQ(widen(all.data(), wide.data(), int(all.size())), 0);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(wide[i], float(all[i]));
}

// ---- 64-bit to 32-bit integers ----

TEST(PsConvert, SixtyFourToThirtyTwoAgainstWideIntegers) {
  auto k = VEK_FN(zq_ownsConvert_64s32s_SfPosFin_J5);
  // With a shift of 1, 4294967295 becomes 2147483647.5, rounds away to 2147483648 and saturates.
  // The extremes of the 64-bit range check that adding the rounding half or negating does not
  // wrap.
  const std::int64_t named[] = {3, -3, 5, -5, 4294967295LL, -4294967297LL, INT64_MAX, INT64_MIN};
  std::int32_t out[8];
  k(named, out, 8, 1);
  const std::int32_t want[] = {2, -2, 3, -3, INT_MAX, INT_MIN, INT_MAX, INT_MIN};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], want[i]) << i;
  vt::Rng rng(5);
  std::vector<std::int64_t> src(1001);
  std::vector<std::int32_t> dst(src.size());
  for (int sf = 1; sf <= 32; ++sf) {
    // The random right shift of 0 to 39 bits spreads the magnitudes, so both saturated and
    // in-range results occur across the shifts.
    for (auto& v : src) v = std::int64_t(rng.engine()()) >> (rng.engine()() % 40);
    k(src.data(), dst.data(), int(src.size()), sf);
    for (size_t i = 0; i < src.size(); ++i) {
      // 128 bits are needed because negating INT64_MIN or adding the half to INT64_MAX would
      // overflow 64. Working on the magnitude makes halves symmetric: -5 with shift 1 gives (5 +
      // 1) >> 1 = 3, then -3.
      const __int128 s = src[i];
      const __int128 m = s < 0 ? -s : s;
      __int128 q = (m + (__int128{1} << (sf - 1))) >> sf;  // halves away from zero
      if (s < 0) q = -q;
      const std::int32_t w = q > INT_MAX ? INT_MAX : q < INT_MIN ? INT_MIN : std::int32_t(q);
      ASSERT_EQ(dst[i], w) << src[i] << " sf " << sf;
    }
  }
}

// ---- half precision ----

TEST(PsConvert, EveryHalfToSingle) {
  std::vector<std::uint16_t> h(65536);
  for (int i = 0; i < 65536; ++i) h[i] = std::uint16_t(i);
  std::vector<float> f(65536);
  for (unsigned daz : {0u, kDaz}) {
    CallerCsr csr(kDefaultCsr | daz);
    VEK_FN(zq_ownzorsCnvrt_16f32f)(h.data(), f.data(), 65536);
  }
  for (int i = 0; i < 65536; ++i) {
    const float want = static_cast<float>(h_of(h[i]));
    if (std::isnan(want)) {
      // Quiet, sign and the ten payload bits kept.
      ASSERT_TRUE(std::isnan(f[i]));
      // The payload moves up by 13 bits, the difference between 23 and 10 fraction bits, and the
      // quiet bit is forced on: the signalling half 0x7C01 must become 0x7FC02000.
      ASSERT_EQ(bits(f[i]), 0x7FC00000u | (u32(i & 0x8000) << 16) | (u32(i & 0x3FF) << 13)) << i;
    } else {
      ASSERT_BITEQ(f[i], want) << "half " << i;
    }
  }
  EXPECT_EQ(f[0x3C00], 1.0f);
  EXPECT_EQ(f[0x0001], std::ldexp(1.0f, -24));
  EXPECT_EQ(bits(f[0xFE00]), 0xFFC00000u);
}

// The half of x by the compiler's conversion under the given rounding, and the kernel's answer
// allowed one unit off where the result is subnormal (rounded twice).
void check_single_to_half(u32 first, u32 step, i64 count) {
  auto k = VEK_FN(zq_ownzorsCnvrt_32f16f_Asm);
  constexpr int block = 4096;
  std::vector<float> src(block);
  std::vector<std::uint16_t> dst(block);
  for (int mode : {1, 0}) {
    for (i64 done = 0; done < count; done += block) {
      const int n = int(std::min<i64>(block, count - done));
      for (int i = 0; i < n; ++i) src[i] = f_of(first + u32(done + i) * step);
      k(src.data(), dst.data(), n, mode);
      // The mode is changed only after the kernel has run, so the kernel sees nearest throughout
      // and must take its rounding from its argument.
      std::fesetround(mode ? FE_TONEAREST : FE_TOWARDZERO);
      for (int i = 0; i < n; ++i) {
        const float x = src[i];
        const std::uint16_t sign = std::uint16_t((bits(x) >> 16) & 0x8000);
        std::uint16_t want;
        if (std::isnan(x)) {
          // A nonzero mode turns every NaN into 0x7FFF plus the sign. Mode 0 sets the quiet bit
          // and keeps the top ten payload bits, so 0x7FC00000 becomes 0x7E00.
          want = mode ? std::uint16_t(0x7FFF | sign) : std::uint16_t((((bits(x) | 0x400000u) >> 13) & 0x7FFF) | sign);
        } else {
          volatile float vx = x;
          want = hbits(static_cast<_Float16>(vx));
        }
        // The difference is taken without the sign bits, and the sign is compared separately. A
        // zero exponent field in the expected half covers zero as well as subnormals, so the
        // one-unit allowance applies there too.
        const int diff = int(dst[i] & 0x7FFF) - int(want & 0x7FFF);
        const bool subnormal = (want & 0x7C00) == 0;
        if (dst[i] != want && !(subnormal && (dst[i] & 0x8000) == (want & 0x8000) && std::abs(diff) <= 1)) {
          // FAIL returns from the function, so nearest must be restored first or later tests would
          // inherit the changed mode.
          std::fesetround(FE_TONEAREST);
          FAIL() << "single " << std::hex << bits(x) << " mode " << mode << ": " << dst[i] << " want " << want;
        }
      }
      std::fesetround(FE_TONEAREST);
    }
  }
}

TEST(PsConvert, SinglesToHalfAgainstTheCompiler) {
  // The compiler's conversion is a library routine: a dense sample of all singles (every 1021st
  // pattern, an odd step through every exponent and sign), and everything around the half range.
  check_single_to_half(0, emulated() ? 65521u : 1021u, emulated() ? 65536 : 4206600);
  // The first pattern is 2^-25, a tie between 0 and the smallest half that goes to the even 0; the
  // next patterns up must round to 2^-24.
  check_single_to_half(0x33000000u, 1, 1 << 16);  // around the smallest half subnormal
  // The first pattern is 65504, the largest finite half. The run crosses 65520, where rounding to
  // nearest starts to overflow, and 65536, 8192 patterns in.
  check_single_to_half(0x477FE000u, 1, 1 << 14);  // around the largest half and its overflow
  check_single_to_half(0xC77FE000u, 1, 1 << 14);
  const float named[] = {65519.0f, 65520.0f, 1.0e9f, std::ldexp(1.0f, -24), std::ldexp(1.0f, -25), NAN};
  std::uint16_t out[6];
  VEK_FN(zq_ownzorsCnvrt_32f16f_Asm)(named, out, 6, 1);
  const std::uint16_t near[] = {0x7BFF, 0x7C00, 0x7C00, 0x0001, 0x0000, 0x7FFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], near[i]) << i;
  // Truncation stops finite overflow at the largest half, 0x7BFF, while a true infinity stays
  // 0x7C00.
  const float tz[] = {65520.0f, 1.0e9f, INFINITY, f_of(0x7FC00000u)};
  VEK_FN(zq_ownzorsCnvrt_32f16f_Asm)(tz, out, 4, 0);
  const std::uint16_t trunc[] = {0x7BFF, 0x7BFF, 0x7C00, 0x7E00};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], trunc[i]) << i;
}

// The target attribute enables F16C for this function alone, so the rest of the file runs on
// processors without it; callers must test the processor first. The immediate selects the
// rounding, so MXCSR's rounding control has no effect.
__attribute__((target("f16c"))) std::uint16_t f16c_half(float x, bool nearest) {
  const __m128i h = nearest ? _mm_cvtps_ph(_mm_set_ss(x), _MM_FROUND_TO_NEAREST_INT) : _mm_cvtps_ph(_mm_set_ss(x), _MM_FROUND_TO_ZERO);
  return std::uint16_t(_mm_cvtsi128_si32(h));
}

TEST(PsConvert, SinglesToHalfAgainstF16c) {
  if (emulated() || !__builtin_cpu_supports("f16c")) GTEST_SKIP() << "no native F16C";
  auto k = VEK_FN(zq_ownzorsCnvrt_32f16f_Asm);
  constexpr int block = 1 << 16;
  std::vector<float> src(block);
  std::vector<std::uint16_t> dst(block);
  for (int mode : {1, 0}) {
    // Every 61st single pattern: about 70 million per mode.
    for (u32 start = 0; start < 61u * 65536u * 1072u; start += 61u * block) {
      // The patterns do not wrap: the loop bound 61 * 65536 * 1072 is 4285530112, just under 2^32,
      // so all but the very top of the negative NaNs is sampled.
      for (int i = 0; i < block; ++i) src[i] = f_of(start + 61u * u32(i));
      k(src.data(), dst.data(), block, mode);
      for (int i = 0; i < block; ++i) {
        if (std::isnan(src[i])) continue;  // F16C keeps payloads; the kernel's NaN rule differs
        const std::uint16_t want = f16c_half(src[i], mode != 0);
        const int diff = int(dst[i] & 0x7FFF) - int(want & 0x7FFF);
        if (dst[i] != want && !((want & 0x7C00) == 0 && std::abs(diff) <= 1))
          FAIL() << std::hex << bits(src[i]) << " mode " << mode << ": " << dst[i] << " want " << want;
      }
    }
  }
}

TEST(PsConvert, EveryShortToHalf) {
  std::vector<std::int16_t> src(65536);
  for (int i = 0; i < 65536; ++i) src[i] = std::int16_t(i - 32768);
  std::vector<std::uint16_t> dst(65536);
  // Mode 3 is there to show that any nonzero mode tested rounds to nearest.
  for (int mode : {1, 0, 3}) {
    VEK_FN(zq_ownzorsCnvrt_16s16f)(src.data(), dst.data(), 65536, mode);
    std::fesetround(mode ? FE_TONEAREST : FE_TOWARDZERO);
    for (int i = 0; i < 65536; ++i) {
      volatile float v = float(src[i]);
      const std::uint16_t want = hbits(static_cast<_Float16>(v));
      if (dst[i] != want) {
        std::fesetround(FE_TONEAREST);
        FAIL() << src[i] << " mode " << mode << ": " << dst[i] << " want " << want;
      }
    }
    std::fesetround(FE_TONEAREST);
  }
  // Halves from 2048 to 4096 are 2 apart, so 2049 ties down to 2048 and 2051 ties up to 2052. Near
  // 32767 the step is 16: nearest gives 32768, truncation 32752, which is 0x77FF.
  const std::int16_t named[] = {2049, 2051, 32767, -32768};
  std::uint16_t out[4];
  VEK_FN(zq_ownzorsCnvrt_16s16f)(named, out, 4, 1);
  EXPECT_EQ(out[0], 0x6800);
  EXPECT_EQ(out[1], 0x6802);
  EXPECT_EQ(out[2], 0x7800);
  EXPECT_EQ(out[3], 0xF800);
  VEK_FN(zq_ownzorsCnvrt_16s16f)(named + 2, out, 1, 0);
  EXPECT_EQ(out[0], 0x77FF);
}

TEST(PsConvert, EveryHalfToShortWithScale) {
  std::vector<std::uint16_t> src(65536);
  for (int i = 0; i < 65536; ++i) src[i] = std::uint16_t(i);
  std::vector<std::int16_t> dst(65536);
  auto k = VEK_FN(zq_ownzorsCnvrt_16f16s_Asm);
  // At sf -39 even the smallest half, 2^-24, becomes 2^15 and saturates. At 17 the largest, 65504,
  // falls just below one half, so nearest gives 0, whereas at 16 it gives 1.
  for (int sf : {-200, -112, -111, -39, -25, -14, -1, 0, 1, 2, 10, 16, 17, 40, 1100}) {
    for (int mode : {0, 1}) {
      for (unsigned rc : kRoundings) {
        if (emulated() && (rc == 0x4000 || rc == 0x6000)) continue;  // half the sweep under the emulator
        {
          // Unlike the single-precision kernels, mode 1 here follows the caller's rounding
          // control, so the expected value below depends on rc.
          CallerCsr csr(kDefaultCsr | rc | kDaz);
          k(src.data(), dst.data(), 65536, mode, sf);
        }
        for (int i = 0; i < 65536; ++i) {
          const _Float16 h = h_of(std::uint16_t(i));
          i64 want;
          if (std::isnan(static_cast<float>(h))) {
            want = 0;
          } else {
            long double v = std::ldexp(static_cast<long double>(h), -sf);
            // 40000 lies well outside the 16-bit range, so the clamp can't change a saturated
            // result, and it keeps v - floor(v) defined for infinities.
            v = std::fmax(std::fmin(v, 40000.0L), -40000.0L);
            long double q;
            // Ties to even come from halving first: 2.5 gives 1.25, rounds to 1 and doubles to 2,
            // while 3.5 gives 1.75, rounds to 2 and doubles to 4.
            if (mode == 0 || rc == 0x6000) q = std::trunc(v);
            else if (rc == 0x2000) q = std::floor(v);
            else if (rc == 0x4000) q = std::ceil(v);
            else q = v - std::floor(v) == 0.5L ? 2 * std::round(v / 2) : std::round(v);
            want = i64(std::fmax(std::fmin(q, 32767.0L), -32768.0L));
          }
          ASSERT_EQ(dst[i], want) << std::hex << i << std::dec << " sf " << sf << " mode " << mode << " rc " << rc;
        }
      }
    }
  }
}

}  // namespace
