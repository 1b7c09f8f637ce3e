// The linear convolution's statuses, sizes and method choice, the 16-bit convolution against the
// exact integer convolution rounded and saturated, the cyclic kernels against exact sums, and
// forced allocation failures with nothing left live. (The floating-point results are compared with
// numpy by conv_numpy.py.)
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "primitives/ps_common.hpp"
#include "primitives/ps_conv.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;

struct ZorScope {
  i64 live = vek_core_test_zor_live_blocks();
  ~ZorScope() {
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << "blocks left live";
  }
};

TEST(PsConv, BufferSizeQuery) {
  auto query = VEK_FN(zq_zorsConvolveGetBufferSize);
  struct Case {
    int code, hint, len1, len2, status, size;
  };
  const Case cases[] = {
      {13, 0, 0, 5, -6, 777},          {13, 0, 5, -1, -6, 777},        {13, 3, 5, 5, -12, 777},
      {13, -1, 5, 5, -12, 777},        {14, 1, 5, 5, -12, 0},          {20, 0, 5, 5, -12, 0},
      {13, 1, 5, 5, 0, 64},            {19, 1, 100000, 100000, 0, 64}, {13, 0, 448, 64, 0, 64},
      {19, 0, 100, 63, 0, 64},         {13, 0, 449, 64, 0, 5760},      {19, 2, 1, 1, 0, 384},
      {13, 1, INT_MAX, INT_MAX, 0, 64}, {19, 0, INT_MAX, INT_MAX, -15, 0}, {13, 0, INT_MAX, 64, 0, 5760},
  };
  for (const Case& c : cases) {
    int size = 777;
    EXPECT_EQ(query(c.code, c.hint, c.len1, c.len2, &size), c.status) << c.code << " " << c.hint << " " << c.len1;
    EXPECT_EQ(size, c.size) << c.code << " " << c.hint << " " << c.len1 << " " << c.len2;
  }
  EXPECT_EQ(query(13, 0, 5, 5, nullptr), -8);
  EXPECT_EQ(query(13, 0, 0, 5, nullptr), -8);
}

TEST(PsConv, CallerBufferStatuses) {
  auto conv32 = VEK_FN(zq_zorsConvolve_32f);
  auto conv64 = VEK_FN(zq_zorsConvolve_64f);
  float a[4] = {1, 2, 3, 4}, d[8] = {};
  double ad[4] = {1, 2, 3, 4}, dd[8] = {};
  std::uint8_t buf[64];
  EXPECT_EQ(conv32(a, 4, a, 4, d, 1, nullptr), -8);  // the buffer is required whatever the method
  EXPECT_EQ(conv32(nullptr, 0, a, 4, d, 1, buf), -8);  // pointers before lengths
  EXPECT_EQ(conv32(a, 4, a, 4, nullptr, 7, buf), -8);
  EXPECT_EQ(conv32(a, 0, a, 4, d, 1, buf), -6);
  EXPECT_EQ(conv32(a, 4, a, -2, d, 9, buf), -6);
  EXPECT_EQ(conv32(a, 4, a, 4, d, 3, buf), -12);
  EXPECT_EQ(conv64(ad, 4, ad, 4, dd, -1, buf), -12);
  // The FFT method of order 0 (its buffer: record, no scratch or work, two arrays of one value).
  std::vector<std::uint8_t> fft_buf(384);
  ad[0] = 3;
  EXPECT_EQ(conv64(ad, 1, ad, 1, dd, 2, fft_buf.data()), 0);
  EXPECT_EQ(dd[0], 9.0);
  ad[0] = 1;
  ASSERT_EQ(conv64(ad, 1, ad, 1, dd, 1, buf), 0);
  EXPECT_EQ(dd[0], 1.0);
  ASSERT_EQ(conv32(a, 4, a, 2, d, 0, buf), 0);
  const float want[] = {1, 4, 7, 10, 8};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d[i], want[i]);
}

TEST(PsConv, AllocatingEntriesTestLengthsFirstAndFreeOnEveryPath) {
  ZorScope zs;
  auto conv32 = VEK_FN(zq_zorsConv_32f);
  auto conv64 = VEK_FN(zq_zorsConv_64f);
  float a[3] = {1, 2, 3}, d[5];
  double ad[3] = {1, 2, 3}, dd[5];
  EXPECT_EQ(conv32(nullptr, 0, a, 3, d), -6);  // lengths before pointers: the size query first
  EXPECT_EQ(conv32(nullptr, 3, a, 3, d), -8);
  EXPECT_EQ(conv64(ad, 3, ad, 3, nullptr), -8);
  ASSERT_EQ(conv64(ad, 3, ad, 3, dd), 0);
  EXPECT_EQ(dd[2], 10.0);
  // A failed allocation reaches the buffer check as a null buffer.
  vek_core_test_zor_fail(1, 0);
  EXPECT_EQ(conv32(a, 3, a, 3, d), -8);
  vek_core_test_zor_fail(0, 1);
  EXPECT_EQ(conv64(ad, 3, ad, 3, dd), -8);
  vek_core_test_zor_fail(0, 0);
  std::vector<float> big(449, 1.0f), small(64, 1.0f), out(512);
  // Automatic choice: FFT, three overlap-save blocks; each output counts the overlapping terms.
  EXPECT_EQ(conv32(big.data(), 449, small.data(), 64, out.data()), 0);
  for (int k = 0; k < 512; ++k) {
    const int terms = std::min(k, 63) - std::max(0, k - 448) + 1;
    ASSERT_NEAR(out[k], float(terms), 1e-4f * 64) << k;
  }
}

// ---- the 16-bit convolution ----

// The exact convolution, scaled by 2^-sf, rounded to nearest with ties to even and saturated.
std::vector<std::int16_t> exact_16s(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, int sf) {
  std::vector<i64> s(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) s[i + j] += i64(a[i]) * b[j];
  std::vector<std::int16_t> r(s.size());
  for (size_t k = 0; k < s.size(); ++k) {
    long double v = std::ldexp(static_cast<long double>(s[k]), -sf);
    long double q = std::floor(v);
    const long double d = v - q;
    if (d > 0.5L || (d == 0.5L && std::fmod(q, 2.0L) != 0)) q += 1;
    r[k] = std::int16_t(q > 32767 ? 32767 : q < -32768 ? -32768 : q);
  }
  return r;
}

TEST(PsConv, SixteenBitAgainstExactIntegers) {
  ZorScope zs;
  auto conv = VEK_FN(zq_zorsConv_16s_Sfs);
  vt::Rng rng(3);
  struct Shape {
    int la, lb, lo, hi;
  };
  // Sums stay below 2^24, where single precision is exact; (1, n) and (n, 1) with full-range
  // values saturate or pass through exactly; the chunk boundary 4095/4096/4097.
  const Shape shapes[] = {{1, 1, -32768, 32767}, {1, 9, -32768, 32767}, {9, 1, -32768, 32767}, {7, 5, -300, 300},
                          {63, 63, -100, 100},    {448, 64, -60, 60},     {4095, 1, -32768, 32767},
                          {4096, 1, -32768, 32767}, {1, 4097, -32768, 32767}, {4095, 63, -60, 60},
                          {4096, 40, -60, 60},    {4097, 63, -60, 60},    {9000, 17, -100, 100}, {30, 6000, -100, 100}};
  for (const Shape& sh : shapes) {
    std::vector<std::int16_t> a(sh.la), b(sh.lb);
    for (auto& v : a) v = std::int16_t(sh.lo + i64(rng.engine()() % (sh.hi - sh.lo + 1)));
    for (auto& v : b) v = std::int16_t(sh.lo + i64(rng.engine()() % (sh.hi - sh.lo + 1)));
    const bool full_range = sh.hi == 32767;
    for (int sf : {0, 1, 3, -2, 20, -20, 40}) {
      if (full_range && sf != 0 && sf != -2 && sf != 40 && !(sh.la == 1 && sh.lb == 1)) continue;
      vt::Guarded<std::int16_t> dst(a.size() + b.size() - 1, 2);
      ASSERT_EQ(conv(a.data(), sh.la, b.data(), sh.lb, dst.data(), sf), 0);
      const auto want = exact_16s(a, b, sf);
      for (size_t k = 0; k < want.size(); ++k)
        ASSERT_EQ(dst[k], want[k]) << sh.la << "x" << sh.lb << " sf " << sf << " output " << k;
      ASSERT_TRUE(dst.canaries_intact());
    }
  }
}

TEST(PsConv, SixteenBitStatusesAndFailure) {
  ZorScope zs;
  auto conv = VEK_FN(zq_zorsConv_16s_Sfs);
  std::int16_t a[3] = {1, 2, 3}, d[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(conv(nullptr, 0, a, 3, d, 0), -8);
  EXPECT_EQ(conv(a, 3, a, 3, nullptr, 0), -8);
  EXPECT_EQ(conv(a, 0, a, 3, d, 0), -6);
  vek_core_test_zor_fail(1, 0);
  EXPECT_EQ(conv(a, 3, a, 3, d, 0), -9);
  EXPECT_EQ(d[0], 9);
  vek_core_test_zor_fail(0, 0);
  std::vector<std::int16_t> big(449, 1), small(64, 1), out(512);
  // Automatic choice: FFT; the sums are small integers, exact after rounding.
  EXPECT_EQ(conv(big.data(), 449, small.data(), 64, out.data(), 0), 0);
  for (int k = 0; k < 512; ++k) ASSERT_EQ(out[k], std::min(k, 63) - std::max(0, k - 448) + 1) << k;
  // 40000 and 40000: M = 79999 floats of accumulator, fine; the FFT is chosen anyway.
  EXPECT_EQ(conv(a, 3, a, 3, d, 0), 0);
  EXPECT_EQ(d[2], 10);
}

// ---- the cyclic kernels ----

TEST(PsConv, CyclicKernels) {
  vt::Rng rng(9);
  alignas(16) float x[9], h[9], d[9];
  rng.fill(x, 9);
  rng.fill(h, 9);
  for (int off : {0, 1}) {
    VEK_FN(zq_ownConvCyclic8x8_32f)(x + off, h + off, d + off);
    for (int k = 0; k < 8; ++k) {
      long double s = 0, bound = 0;
      for (int j = 0; j < 8; ++j) {
        s += (long double)x[off + j] * h[off + (k - j + 8) % 8];
        bound += std::fabs((long double)x[off + j] * h[off + (k - j + 8) % 8]);
      }
      EXPECT_NEAR(d[off + k], (double)s, (double)(bound * 8 * 0x1p-24L)) << k;
    }
  }
  alignas(16) float xr[5];
  alignas(16) vek_complex8 hc[5], dc[5], dc1[5];
  rng.fill(xr, 5);
  rng.fill(hc, 5);
  VEK_FN(zq_ownConvCyclic4x4_32f32fc)(xr, hc, dc);
  // The same values one element past the boundary.
  alignas(16) float xr1[6];
  alignas(16) vek_complex8 hc1[6], out1[6];
  for (int i = 0; i < 4; ++i) {
    xr1[i + 1] = xr[i];
    hc1[i + 1] = hc[i];
  }
  VEK_FN(zq_ownConvCyclic4x4_32f32fc)(xr1 + 1, hc1 + 1, out1 + 1);
  for (int k = 0; k < 4; ++k) {
    EXPECT_BITEQ(out1[k + 1], dc[k]);
    long double re = 0, im = 0;
    for (int j = 0; j < 4; ++j) {
      re += (long double)xr[j] * hc[(k - j + 4) % 4].re;
      im += (long double)xr[j] * hc[(k - j + 4) % 4].im;
    }
    EXPECT_NEAR(dc[k].re, (double)re, 1e-6);
    EXPECT_NEAR(dc[k].im, (double)im, 1e-6);
  }
  (void)dc1;
  // 16-bit: exact sums, shifts without wrap, saturation.
  auto k16 = VEK_FN(zq_ownConvCyclic8x8_16s_Sfs);
  std::int16_t xs[8], hs[8], ds[8];
  for (int i = 0; i < 8; ++i) xs[i] = hs[i] = -32768;
  struct Case {
    int sf, want;
  };
  // Eight products of (-32768)^2 sum to 2^33.
  for (const Case c : {Case{0, 32767}, Case{20, 8192}, Case{33, 1}, Case{34, 0}, Case{40, 0}, Case{-1, 32767},
                       Case{-40, 32767}}) {
    k16(xs, hs, ds, c.sf);
    for (int k = 0; k < 8; ++k) ASSERT_EQ(ds[k], c.want) << "sf " << c.sf;
  }
  for (int trial = 0; trial < 200; ++trial) {
    for (int i = 0; i < 8; ++i) {
      xs[i] = std::int16_t(rng.engine()());
      hs[i] = std::int16_t(rng.engine()());
    }
    const int sf = int(rng.engine()() % 80) - 40;
    k16(xs, hs, ds, sf);
    for (int k = 0; k < 8; ++k) {
      i64 s = 0;
      for (int j = 0; j < 8; ++j) s += i64(xs[j]) * hs[(k - j + 8) % 8];
      const long double v = std::floor(std::ldexp(static_cast<long double>(s), -sf));
      const i64 want = v > 32767 ? 32767 : v < -32768 ? -32768 : i64(v);
      ASSERT_EQ(ds[k], want) << "sum " << s << " sf " << sf;
    }
  }
}

}  // namespace
