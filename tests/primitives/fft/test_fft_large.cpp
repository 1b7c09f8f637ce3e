// The blocked large-order FFT of both precisions through its entries and its exported pieces:
// - accuracy against FFTW in long double: complex orders 17 to 20 (single 18 to 20), real orders
//   18 to 20 (single 19 and 20; their complex transforms are blocked), interleaved, split, real
//   into Perm, from Perm and CCS, two scale flags an order in turn (every flag twice over four
//   orders), in place and out of place; relative RMS error within 3 eps log2 N. Under emulation,
//   where the long double oracle is too slow, only the round trip below.
// - orders 21 to 27 (single 28), complex and real of twice the length, only with VEK_FFT_LARGE=1
//   (or the highest order to run; gigabytes of memory): bins summed directly in long double, the
//   round trip, in place equal to out of place.
// - bit relations: in place with data off 16-byte alignment and no buffer equals the aligned
//   out-of-place call; the split entries equal the interleaved ones; an out-of-place source is
//   kept.
// - forward then inverse (scaled by 1/N) returns the input, complex and real, every build.
// - the plan's worked sizes and its first level-table unit; forced allocation failures (-9,
//   nothing left live).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_oracle.hpp"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

using fo::ld;

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }
// VEK_FFT_LARGE=1 opts in to every order; a value of 21 or more to the orders up to it.
int opted_top(int top) {
  const char* v = std::getenv("VEK_FFT_LARGE");
  if (!v) return 0;
  const int t = std::atoi(v);
  return t == 1 ? top : t > 20 ? std::min(t, top) : 0;
}

template <class R>
struct prec;
template <>
struct prec<double> {
  static constexpr const char* c = "64fc";
  static constexpr const char* r = "64f";
  static constexpr int first = 17, top = 27;
};
template <>
struct prec<float> {
  static constexpr const char* c = "32fc";
  static constexpr const char* r = "32f";
  static constexpr int first = 18, top = 28;
};

template <class R>
using spec_t = vek::fft::fft_spec<R>;

template <class F>
F* named(const char* stem, const char* suffix) {
  return vt::fn<F>((std::string(stem) + suffix).c_str());
}

// A record made by InitAlloc (stem "C_" + c suffix, "C_" + r suffix for split, "R_" + r suffix).
template <class R>
struct record {
  spec_t<R>* r = nullptr;
  std::string free_name;
  record(const char* kind, const char* suffix, int order, int flag) {
    using init_fn = int(spec_t<R>**, int, int, int);
    EXPECT_EQ(named<init_fn>((std::string("zq_zorsFFTInitAlloc_") + kind).c_str(), suffix)(&r, order, flag, 0), 0)
        << kind << suffix << " order " << order;
    free_name = std::string("zq_zorsFFTFree_") + kind + suffix;
  }
  ~record() {
    if (r) vt::fn<int(spec_t<R>*)>(free_name.c_str())(r);
  }
};

template <class R>
std::vector<R> random_values(size_t n, uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<R> v(n);
  rng.fill(v.data(), n);
  return v;
}

ld scale_of(int flag, bool inverse, ld n) {
  if (flag == 4) return 1 / std::sqrt(n);
  if ((flag == 1 && !inverse) || (flag == 2 && inverse)) return 1 / n;
  return 1;
}

template <class R>
void expect_close(const std::vector<R>& got, const std::vector<ld>& ref, ld scale, int order, const char* what) {
  std::vector<ld> want(ref);
  for (ld& v : want) v *= scale;
  const ld bound = 3 * std::numeric_limits<R>::epsilon() * order;
  EXPECT_LE(fo::rms_error(got, want), bound) << what << " order " << order;
}

template <class R>
bool same_bits(const R* a, const R* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(R)) == 0;
}

const int flags[] = {1, 2, 4, 8};
// Two scale flags per order, in turn, so that consecutive orders cover all four twice.
std::vector<int> flags_of(int n) { return {flags[n % 4], flags[(n + 1) % 4]}; }

// Complex order n: interleaved and split, both directions, every flag.
template <class R>
void complex_order(int n) {
  const size_t len = size_t(1) << n;
  const std::vector<R> x = random_values<R>(2 * len, 500 + n);
  const std::vector<ld> xl(x.begin(), x.end());
  // The inverse sums are the forward ones at the negated frequencies: X_inv[k] = X_fwd[-k mod N].
  const std::vector<ld> ref_f = fo::complex_dft(xl, false);
  std::vector<ld> ref_i(2 * len);
  for (size_t k = 0; k < len; ++k) {
    const size_t j = (len - k) % len;
    ref_i[2 * k] = ref_f[2 * j];
    ref_i[2 * k + 1] = ref_f[2 * j + 1];
  }
  using cfn = int(const R*, R*, const spec_t<R>*, std::uint8_t*);
  using crfn = int(const R*, const R*, R*, R*, const spec_t<R>*, std::uint8_t*);
  for (int flag : flags_of(n)) {
    record<R> rec("C_", prec<R>::c, n, flag), split("C_", prec<R>::r, n, flag);
    int bufsize = 0;
    vt::fn<int(const spec_t<R>*, int*)>((std::string("zq_zorsFFTGetBufSize_C_") + prec<R>::c).c_str())(rec.r, &bufsize);
    std::vector<std::uint8_t> buf(size_t(bufsize) + 3);
    for (int inv = 0; inv < 2; ++inv) {
      const char* stem = inv ? "zq_zorsFFTInv_CToC_" : "zq_zorsFFTFwd_CToC_";
      // Aligned, out of place, the caller's buffer at an odd offset.
      vt::Guarded<R> src(2 * len), dst(2 * len);
      src.assign(x);
      ASSERT_EQ(named<cfn>(stem, prec<R>::c)(src.data(), dst.data(), rec.r, buf.data() + 3), 0);
      const std::vector<R> got(dst.data(), dst.data() + 2 * len);
      EXPECT_TRUE(same_bits(src.data(), x.data(), 2 * len)) << "source kept, order " << n;
      expect_close(got, inv ? ref_i : ref_f, scale_of(flag, inv, ld(len)), n, stem);
      // In place, off 16-byte alignment, no buffer: the same bits.
      vt::Guarded<R> io(2 * len, sizeof(R));
      io.assign(x);
      ASSERT_EQ(named<cfn>(stem, prec<R>::c)(io.data(), io.data(), rec.r, nullptr), 0);
      EXPECT_TRUE(same_bits(io.data(), got.data(), 2 * len)) << "in place, order " << n << " flag " << flag;
      EXPECT_TRUE(src.canaries_intact() && dst.canaries_intact() && io.canaries_intact());
      // Split: out of place for the real parts, in place for the imaginary parts; the same bits.
      vt::Guarded<R> sr(len, sizeof(R)), si(len), dr(len);
      for (size_t k = 0; k < len; ++k) sr[k] = x[2 * k], si[k] = x[2 * k + 1];
      ASSERT_EQ(named<crfn>(stem, prec<R>::r)(sr.data(), si.data(), dr.data(), si.data(), split.r, nullptr), 0);
      bool same = true;
      for (size_t k = 0; k < len && same; ++k)
        same = std::memcmp(&dr[k], &got[2 * k], sizeof(R)) == 0 && std::memcmp(&si[k], &got[2 * k + 1], sizeof(R)) == 0;
      EXPECT_TRUE(same) << "split equals interleaved, order " << n << " flag " << flag;
      EXPECT_TRUE(sr.canaries_intact() && si.canaries_intact() && dr.canaries_intact());
    }
  }
}

// Real order n: into Perm, from Perm, from CCS.
template <class R>
void real_order(int n) {
  const size_t len = size_t(1) << n;
  const std::vector<R> x = random_values<R>(len, 900 + n);
  const std::vector<ld> perm = fo::real_to_perm(std::vector<ld>(x.begin(), x.end()));
  const std::vector<R> perm_r(perm.begin(), perm.end());
  const std::vector<ld> back = fo::perm_to_real(std::vector<ld>(perm_r.begin(), perm_r.end()));
  using rfn = int(const R*, R*, const spec_t<R>*, std::uint8_t*);
  for (int flag : flags_of(n)) {
    record<R> rec("R_", prec<R>::r, n, flag);
    vt::Guarded<R> src(len), dst(len);
    src.assign(x);
    ASSERT_EQ(named<rfn>("zq_zorsFFTFwd_RToPerm_", prec<R>::r)(src.data(), dst.data(), rec.r, nullptr), 0);
    const std::vector<R> got(dst.data(), dst.data() + len);
    expect_close(got, perm, scale_of(flag, false, ld(len)), n, "RToPerm");
    vt::Guarded<R> io(len, sizeof(R));
    io.assign(x);
    ASSERT_EQ(named<rfn>("zq_zorsFFTFwd_RToPerm_", prec<R>::r)(io.data(), io.data(), rec.r, nullptr), 0);
    EXPECT_TRUE(same_bits(io.data(), got.data(), len)) << "RToPerm in place, order " << n;
    // From Perm, in place; from CCS (positions 1 and N + 1 NaN, never read), out of place.
    io.assign(perm_r);
    ASSERT_EQ(named<rfn>("zq_zorsFFTInv_PermToR_", prec<R>::r)(io.data(), io.data(), rec.r, nullptr), 0);
    const std::vector<R> inv(io.data(), io.data() + len);
    expect_close(inv, back, scale_of(flag, true, ld(len)), n, "PermToR");
    vt::Guarded<R> ccs(len + 2), out(len);
    ccs[0] = perm_r[0];
    ccs[1] = std::numeric_limits<R>::quiet_NaN();
    for (size_t k = 2; k < len; ++k) ccs[k] = perm_r[k];
    ccs[len] = perm_r[1];
    ccs[len + 1] = std::numeric_limits<R>::quiet_NaN();
    ASSERT_EQ(named<rfn>("zq_zorsFFTInv_CCSToR_", prec<R>::r)(ccs.data(), out.data(), rec.r, nullptr), 0);
    EXPECT_TRUE(same_bits(out.data(), inv.data(), len)) << "CCSToR equals PermToR, order " << n;
    EXPECT_TRUE(src.canaries_intact() && dst.canaries_intact() && io.canaries_intact() && ccs.canaries_intact() &&
                out.canaries_intact());
  }
}

template <class R>
void orders_match_fftw() {
  if (emulated()) GTEST_SKIP() << "long double oracle too slow under emulation; the round trip runs instead";
  for (int n = prec<R>::first; n <= 20; ++n) {
    complex_order<R>(n);
    if (n + 1 <= 20) real_order<R>(n + 1);
  }
}

// Bins of the complex forward transform summed directly in long double (the angle reduced
// exactly, j k mod N), for the orders FFTW's long double plans would need too much memory for.
template <class R>
ld direct_bin(const std::vector<R>& x, size_t len, size_t k, ld* im) {
  ld re = 0, ii = 0;
  const ld step = 2 * 3.14159265358979323846264338327950288L / ld(len);
  for (size_t j = 0; j < len; ++j) {
    const ld a = step * ld((j * k) & (len - 1));
    const ld c = std::cos(a), s = -std::sin(a);
    re += ld(x[2 * j]) * c - ld(x[2 * j + 1]) * s;
    ii += ld(x[2 * j]) * s + ld(x[2 * j + 1]) * c;
  }
  *im = ii;
  return re;
}

template <class R>
void large_orders_spot_checked() {
  const int top = opted_top(prec<R>::top);
  if (top == 0) GTEST_SKIP() << "orders 21 and up: set VEK_FFT_LARGE=1 (or the highest order)";
  using cfn = int(const R*, R*, const spec_t<R>*, std::uint8_t*);
  for (int n = 21; n <= top; ++n) {
    const size_t len = size_t(1) << n;
    std::vector<R> x = random_values<R>(2 * len, 77 + n), y(2 * len), z(2 * len);
    record<R> rec("C_", prec<R>::c, n, 2);
    ASSERT_EQ(named<cfn>("zq_zorsFFTFwd_CToC_", prec<R>::c)(x.data(), y.data(), rec.r, nullptr), 0);
    ld norm = 0;
    for (R v : x) norm += ld(v) * ld(v);
    const ld bound = 3 * std::numeric_limits<R>::epsilon() * n * std::sqrt(norm);
    for (size_t k : {size_t(0), size_t(1), len / 2 + 3, len - 1, size_t(12345) % len}) {
      ld im;
      const ld re = direct_bin(x, len, k, &im);
      EXPECT_LE(std::hypot(ld(y[2 * k]) - re, ld(y[2 * k + 1]) - im), bound) << "order " << n << " bin " << k;
    }
    // The inverse, scaled by 1/N, returns the input; in place it gives the same bits.
    ASSERT_EQ(named<cfn>("zq_zorsFFTInv_CToC_", prec<R>::c)(y.data(), z.data(), rec.r, nullptr), 0);
    EXPECT_LE(fo::rms_error(z, std::vector<ld>(x.begin(), x.end())), 3 * std::numeric_limits<R>::epsilon() * n) << n;
    ASSERT_EQ(named<cfn>("zq_zorsFFTInv_CToC_", prec<R>::c)(y.data(), y.data(), rec.r, nullptr), 0);
    EXPECT_TRUE(same_bits(y.data(), z.data(), 2 * len)) << "in place, order " << n;
    // The real transform of twice the length, there and back.
    record<R> real("R_", prec<R>::r, n + 1, 2);
    ASSERT_EQ(named<cfn>("zq_zorsFFTFwd_RToPerm_", prec<R>::r)(x.data(), y.data(), real.r, nullptr), 0);
    ASSERT_EQ(named<cfn>("zq_zorsFFTInv_PermToR_", prec<R>::r)(y.data(), y.data(), real.r, nullptr), 0);
    EXPECT_LE(fo::rms_error(y, std::vector<ld>(x.begin(), x.end())), 3 * std::numeric_limits<R>::epsilon() * n) << n;
  }
}
TEST(FftLargeDouble, OptInOrdersSpotChecked) { large_orders_spot_checked<double>(); }
TEST(FftLargeSingle, OptInOrdersSpotChecked) { large_orders_spot_checked<float>(); }
TEST(FftLargeDouble, OrdersMatchFftwInLongDouble) { orders_match_fftw<double>(); }
TEST(FftLargeSingle, OrdersMatchFftwInLongDouble) { orders_match_fftw<float>(); }

// Forward then inverse with the inverse scaled by 1/N returns the input, at the first blocked
// complex order and the first blocked real order; the split entries give the interleaved bits.
template <class R>
void round_trip() {
  const int n = prec<R>::first;
  const size_t len = size_t(1) << n;
  const ld bound = 3 * std::numeric_limits<R>::epsilon() * n;
  const std::vector<R> x = random_values<R>(2 * len, 31);
  const std::vector<ld> xl(x.begin(), x.end());
  using cfn = int(const R*, R*, const spec_t<R>*, std::uint8_t*);
  using crfn = int(const R*, const R*, R*, R*, const spec_t<R>*, std::uint8_t*);
  record<R> rec("C_", prec<R>::c, n, 2), split("C_", prec<R>::r, n, 2);
  std::vector<R> y(2 * len), z(2 * len), re(len), im(len);
  ASSERT_EQ(named<cfn>("zq_zorsFFTFwd_CToC_", prec<R>::c)(x.data(), y.data(), rec.r, nullptr), 0);
  for (size_t k = 0; k < len; ++k) re[k] = x[2 * k], im[k] = x[2 * k + 1];
  ASSERT_EQ(named<crfn>("zq_zorsFFTFwd_CToC_", prec<R>::r)(re.data(), im.data(), re.data(), im.data(), split.r, nullptr), 0);
  bool same = true;
  for (size_t k = 0; k < len && same; ++k) same = re[k] == y[2 * k] && im[k] == y[2 * k + 1];
  EXPECT_TRUE(same) << "split equals interleaved";
  ASSERT_EQ(named<cfn>("zq_zorsFFTInv_CToC_", prec<R>::c)(y.data(), z.data(), rec.r, nullptr), 0);
  EXPECT_LE(fo::rms_error(z, xl), bound);
  record<R> real("R_", prec<R>::r, n + 1, 2);
  ASSERT_EQ(named<cfn>("zq_zorsFFTFwd_RToPerm_", prec<R>::r)(x.data(), y.data(), real.r, nullptr), 0);
  ASSERT_EQ(named<cfn>("zq_zorsFFTInv_PermToR_", prec<R>::r)(y.data(), y.data(), real.r, nullptr), 0);
  EXPECT_LE(fo::rms_error(y, xl), bound);
}
TEST(FftLargeDouble, RoundTrip) { round_trip<double>(); }
TEST(FftLargeSingle, RoundTrip) { round_trip<float>(); }

TEST(FftLargeDouble, PlanSizes) {
  auto sz = VEK_FN(zq_zors_getSizeTwd_Large_64f);
  struct Case {
    int order, spec, init, work;
  };
  const Case cases[] = {
      {17, (1 << 20) + (1 << 17) + (1 << 15) + 128, 0, 1 << 15},
      {18, (1 << 21) + (1 << 10) + 1088 + (1 << 16) + 64, 0, 1 << 16},
      {20, (1 << 23) + (1 << 12) + 1088 + (1 << 17) + 64, 0, 1 << 17},
      {25, (1 << 28) + (1 << 20) + (1 << 17) + (1 << 15) + 1152, 0, 1 << 17},
  };
  for (const Case& c : cases) {
    int s = -1, i = -1, w = -1;
    sz(c.order, &s, &i, &w);
    EXPECT_EQ(s, c.spec) << c.order;
    EXPECT_EQ(i, c.init) << c.order;
    EXPECT_EQ(w, c.work) << c.order;
  }
  // The record's size query adds the header, the base table and the slack.
  int s, i, w;
  ASSERT_EQ(VEK_FN(zq_zorsFFTGetSize_C_64fc)(17, 1, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, (1 << 20) + (1 << 17) + (1 << 15) + 128 + 256);
  EXPECT_EQ(i, 2 * (1 << 17) + 128);
  EXPECT_EQ(w, (1 << 15) + 64);
  // A real record of order 18 plans its complex order 17, plus two large recombination tables.
  ASSERT_EQ(VEK_FN(zq_zorsFFTGetSize_R_64f)(18, 2, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, (1 << 20) + (1 << 17) + (1 << 15) + 128 + 2 * ((16 * 128 + 8255) & ~63) + 256);
  EXPECT_EQ(i, 2 * (1 << 18) + 128);
  EXPECT_EQ(w, (1 << 15) + 64);
  // Double order 17: the first unit of the level table holds (1, cos(2 pi / 8192)) and
  // (-0, -sin(2 pi / 8192)).
  record<double> rec("C_", "64fc", 17, 8);
  const double* t = rec.r->level_twiddles[0];
  EXPECT_EQ(t[0], 1.0);
  EXPECT_NEAR(t[1], std::cos(2 * M_PI / 8192), 1e-16);
  EXPECT_TRUE(t[2] == 0 && std::signbit(t[2]));
  EXPECT_NEAR(t[3], -std::sin(2 * M_PI / 8192), 1e-18);
  EXPECT_EQ(rec.r->level_twiddles[1], nullptr);
}

TEST(FftLargeSingle, PlanSizes) {
  auto sz = VEK_FN(zq_zors_getSizesTwd_Large_32f);
  int s = -1, i = -1, w = -1;
  sz(18, &s, &i, &w);
  EXPECT_EQ(s, (1 << 20) + (1 << 18) + (1 << 17) + 128);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(w, 1 << 17);
  // The record's size queries: complex 18, and real 19 on the complex order 18.
  int rs, ri, rw;
  ASSERT_EQ(VEK_FN(zq_zorsFFTGetSize_C_32fc)(18, 2, 0, &rs, &ri, &rw), 0);
  EXPECT_EQ(rs, s + 256);
  EXPECT_EQ(ri, (1 << 18) + 64 + 64);
  EXPECT_EQ(rw, (1 << 17) + 64);
  ASSERT_EQ(VEK_FN(zq_zorsFFTGetSize_R_32f)(19, 2, 0, &rs, &ri, &rw), 0);
  EXPECT_EQ(rs, s + 2 * ((1 << 10) + 8192) + 256);
  EXPECT_EQ(ri, (1 << 19) + 64 + 64);
  EXPECT_EQ(rw, (1 << 17) + 64);
  sz(19, &s, &i, &w);
  EXPECT_EQ(w, 1 << 18);  // the in-cache order 15 needs more than the 64 KiB of two tiles
  sz(26, &s, &i, &w);     // one nested level of order 18: in-cache order 14
  EXPECT_EQ(s, (1 << 28) + (1 << 20) + (1 << 17) + 64 + 4 * (1 << 14) + 4160);
}

template <class R>
void allocation_failures() {
  const int64_t live = vek_core_test_zor_live_blocks();
  using init_fn = int(spec_t<R>**, int, int, int);
  const int n = prec<R>::first;
  for (int nth = 1; nth <= 2; ++nth) {
    spec_t<R>* r = nullptr;
    vek_core_test_zor_fail(nth, 0);
    const int st = named<init_fn>("zq_zorsFFTInitAlloc_C_", prec<R>::c)(&r, n, 1, 0);
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(st, -9);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
  }
  {
    record<R> rec("C_", prec<R>::c, n, 1);
    std::vector<R> x(size_t(2) << n, R(1)), y(size_t(2) << n, R(7));
    vek_core_test_zor_fail(1, 0);
    const int st = named<int(const R*, R*, const spec_t<R>*, std::uint8_t*)>("zq_zorsFFTFwd_CToC_", prec<R>::c)(
        x.data(), y.data(), rec.r, nullptr);
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(st, -9);
    for (R v : y) ASSERT_EQ(v, R(7));
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}
TEST(FftLargeDouble, AllocationFailuresLeaveNothingLive) { allocation_failures<double>(); }
TEST(FftLargeSingle, AllocationFailuresLeaveNothingLive) { allocation_failures<float>(); }

}  // namespace
