// Bluestein's method inside a DFT record.
// - set-up: the convolution length (the preferred 2^a·3^b·5^c length not below 2n − 1, else the
//   power of two), the chirp copied bit for bit from the table of 2n roots at j² mod 2n, the kernel
//   b's spectrum (against FFTW, times 1/M) in the spectrum array, the caller's table used when it
//   holds 2n roots, the nested record (a prime-factor plan, or the power-of-two FFT) and the work
//   size, and the record's clean-up releasing what is stored;
//   a failing chirp-spectrum allocation answers −9 with the chirp stored;
// - the four transforms of both precisions on records built here with a nested length that the
//   direct method serves (M ≤ 90) and on records of the set-up (M a power of two), against FFTW: interleaved (forward, inverse = forward with the
//   indices 1 … n−1 reversed, in place), split, real forward to Perm and back (n times the input).
#include <bit>
#include <cstdint>
#include <vector>

#include "dft_testing.hpp"

namespace {

template <class R>
using cx = vek::complex_t<R>;

template <class R>
struct prec;
template <>
struct prec<double> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_64f)
  DT_ENTRY(setup, zq_ownsInitAllocDftConv_64f)
  DT_ENTRY(c, zq_ownscDft_Conv_64fc)
  DT_ENTRY(cr, zq_ownscDft_Conv_64f)
  DT_ENTRY(rf, zq_ownsrDftFwd_Conv_64f)
  DT_ENTRY(ri, zq_ownsrDftInv_Conv_64f)
  DT_ENTRY(init_c, zq_zorsDFTInitAlloc_C_64fc)
  DT_ENTRY(fwd_c, zq_zorsDFTFwd_CToC_64fc)
  DT_ENTRY(size_c, zq_zorsDFTGetBufSize_C_64fc)
  DT_ENTRY(free_c, zq_zorsDFTFree_C_64fc)
  static constexpr int kc = 16, kcr = 17, kr = 18;
};
template <>
struct prec<float> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_32f)
  DT_ENTRY(setup, zq_ownsInitAllocDftConv_32f)
  DT_ENTRY(c, zq_ownscDft_Conv_32fc)
  DT_ENTRY(cr, zq_ownscDft_Conv_32f)
  DT_ENTRY(rf, zq_ownsrDftFwd_Conv_32f)
  DT_ENTRY(ri, zq_ownsrDftInv_Conv_32f)
  DT_ENTRY(init_c, zq_zorsDFTInitAlloc_C_32fc)
  DT_ENTRY(fwd_c, zq_zorsDFTFwd_CToC_32fc)
  DT_ENTRY(size_c, zq_zorsDFTGetBufSize_C_32fc)
  DT_ENTRY(free_c, zq_zorsDFTFree_C_32fc)
  static constexpr int kc = 13, kcr = 14, kr = 15;
};

// A cleared record block from the primitives' allocator, released with the interleaved Free.
template <class R>
dt::dft_spec<R>* fresh_record(int n) {
  auto* r = reinterpret_cast<dt::dft_spec<R>*>(VEK_FN(zq_zorsMalloc_8u)(sizeof(dt::dft_spec<R>)));
  std::memset(r, 0, sizeof(*r));
  r->kind = prec<R>::kc;
  r->length = n;
  return r;
}

template <class R>
class Bluestein : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Bluestein, Precisions);

TYPED_TEST(Bluestein, SetUpTablesAndTheNestedRecord) {
  using R = TypeParam;
  using P = prec<R>;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  for (auto [n, m] :
       {std::pair{53, 128}, {97, 200}, {101, 256}, {1009, 2048}, {1201, 2560}, {3001, 6144}, {4099, 16384}}) {
    const bool pow2 = std::has_single_bit(unsigned(m));
    for (bool caller_table : {false, true}) {
      auto* rec = fresh_record<R>(n);
      auto* base2 = static_cast<cx<R>*>(P::base()(2 * n));
      // The requests of the nested record of M points and of its first transform (whose buffer it
      // allocates), counted on their own.
      int64_t nested_calls = vek_core_test_zor_calls();
      void* probe = nullptr;
      ASSERT_EQ(P::init_c()(&probe, m, 8, 0), 0);
      std::vector<cx<R>> scratch_b(m);
      ASSERT_EQ(P::fwd_c()(scratch_b.data(), scratch_b.data(), probe, nullptr), 0);
      nested_calls = vek_core_test_zor_calls() - nested_calls;
      int nested_size = 0;
      P::size_c()(probe, &nested_size);
      P::free_c()(probe);
      const int64_t calls = vek_core_test_zor_calls();
      ASSERT_EQ(P::setup()(rec, n, base2, caller_table ? 2 * n : n), 0);
      // Chirp, spectrum, (the table of 2n roots), the nested record and its first transform.
      EXPECT_EQ(vek_core_test_zor_calls() - calls, (caller_table ? 2 : 3) + nested_calls);
      EXPECT_EQ(rec->conv_length, m);
      ASSERT_NE(rec->conv_dft, nullptr);
      EXPECT_EQ(rec->conv_dft->length, m);
      // A power of two through the FFT records, a preferred length through a prime-factor plan.
      EXPECT_EQ(rec->conv_dft->uses_fft, pow2 ? 1 : 0) << n;
      if (!pow2) EXPECT_EQ(rec->conv_dft->prime_factor, 1) << n;
      EXPECT_EQ(rec->work_size, nested_size + m * int(sizeof(cx<R>)) + 64);
      ASSERT_TRUE(rec->chirp && rec->chirp_spectrum);
      std::vector<dt::lcx> b(m, dt::lcx(0, 0));
      for (int j = 0; j < n; ++j) {
        const int k = static_cast<int>((int64_t(j) * j) % (2 * n));
        ASSERT_TRUE(dt::same(&rec->chirp[j], &base2[k], 1)) << n << " " << j;
        b[j] = dt::lcx(rec->chirp[j].re, -rec->chirp[j].im);
        if (j) b[m - j] = b[j];
      }
      // The spectrum of b (zero between n and M − n), times 1/M.
      auto ref = dt::dft(b, -1);
      for (auto& v : ref) v /= (long double)m;
      EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(rec->chirp_spectrum[i].re, rec->chirp_spectrum[i].im); }),
                dt::bound<R>(m))
          << n;
      EXPECT_EQ(P::free_c()(rec), 0);
      VEK_FN(zq_zorsFree)(base2);
    }
  }
  // The chirp spectrum's allocation failing: −9, the chirp already stored.
  auto* rec = fresh_record<R>(97);
  vek_core_test_zor_fail(2, 0);
  EXPECT_EQ(P::setup()(rec, 97, nullptr, 97), -9);
  vek_core_test_zor_fail(0, 0);
  EXPECT_NE(rec->chirp, nullptr);
  EXPECT_EQ(rec->chirp_spectrum, nullptr);
  EXPECT_EQ(P::free_c()(rec), 0);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

// A Bluestein record of n points with the nested length m, built step by step as the set-up does.
template <class R>
dt::dft_spec<R>* bluestein_record(int n, int m, int kind) {
  using P = prec<R>;
  auto* rec = fresh_record<R>(n);
  rec->conv_length = m;
  auto* base2 = static_cast<cx<R>*>(P::base()(2 * n));
  rec->chirp = reinterpret_cast<cx<R>*>(VEK_FN(zq_zorsMalloc_8u)(n * sizeof(cx<R>)));
  rec->chirp_spectrum = reinterpret_cast<cx<R>*>(VEK_FN(zq_zorsMalloc_8u)(m * sizeof(cx<R>)));
  for (int j = 0; j < n; ++j) rec->chirp[j] = base2[(int64_t(j) * j) % (2 * n)];
  VEK_FN(zq_zorsFree)(base2);
  cx<R>* b = rec->chirp_spectrum;
  for (int j = 0; j < m; ++j) b[j] = {0, 0};
  for (int j = 0; j < n; ++j) b[j] = b[(m - j) % m] = {rec->chirp[j].re, -rec->chirp[j].im};
  void* nested = nullptr;
  EXPECT_EQ(P::init_c()(&nested, m, 8, 0), 0);
  rec->conv_dft = static_cast<dt::dft_spec<R>*>(nested);
  EXPECT_EQ(P::fwd_c()(b, b, nested, nullptr), 0);
  for (int j = 0; j < m; ++j) b[j] = {b[j].re * (R(1) / R(m)), b[j].im * (R(1) / R(m))};
  int size = 0;
  P::size_c()(nested, &size);
  rec->work_size = size + m * int(sizeof(cx<R>)) + 64;
  rec->kind = kind;
  return rec;
}

TYPED_TEST(Bluestein, TransformsAgainstFftw) {
  using R = TypeParam;
  using P = prec<R>;
  vt::Rng rng(5);
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  // M = 0: the record as the set-up builds it, over the nested power-of-two FFT.
  std::vector<std::pair<int, int>> cases = {{17, 40}, {20, 39}, {23, 45}, {25, 50}, {53, 0}, {97, 0}, {1009, 0}};
  if (sizeof(R) == 8) cases.insert(cases.end(), {{31, 70}, {44, 90}, {45, 90}});
  if (!dt::emulated()) cases.insert(cases.end(), {{4099, 0}, {3 * 7919, 0}});
  for (auto [n, m_given] : cases) {
    dt::dft_spec<R>* rec = nullptr;
    if (m_given) {
      rec = bluestein_record<R>(n, m_given, P::kc);
    } else {
      rec = fresh_record<R>(n);
      ASSERT_EQ(P::setup()(rec, n, nullptr, n), 0) << n;
    }
    const int m = rec->conv_length;
    std::vector<std::uint8_t> work(rec->work_size + 64);
    auto* w = reinterpret_cast<std::uint8_t*>((reinterpret_cast<uintptr_t>(work.data()) + 63) & ~uintptr_t(63));
    std::vector<cx<R>> x(n), y(n), z(n);
    rng.fill(x.data(), n);
    ASSERT_EQ(P::c()(rec, x.data(), y.data(), n, 1, w), 0);
    const auto ref = dt::dft(dt::widen<R>(x.data(), n), -1);
    EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(m, 16)) << n;
    ASSERT_EQ(P::c()(rec, x.data(), z.data(), n, -1, w), 0);
    for (int k = 0; k < n; ++k) ASSERT_TRUE(dt::same(&z[k], &y[(n - k) % n], 1)) << n << " " << k;
    std::vector<cx<R>> u(x);
    ASSERT_EQ(P::c()(rec, u.data(), u.data(), n, 1, w), 0);
    ASSERT_TRUE(dt::same(u.data(), y.data(), n));
    // Split complex (the same record read as the split kind).
    rec->kind = P::kcr;
    std::vector<R> re(n), im(n), ore(n), oim(n);
    for (int i = 0; i < n; ++i) re[i] = x[i].re, im[i] = x[i].im;
    ASSERT_EQ(P::cr()(rec, re.data(), im.data(), ore.data(), oim.data(), 1, w), 0);
    EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(ore[i], oim[i]); }), dt::bound<R>(m, 16)) << n;
    ASSERT_EQ(P::cr()(rec, re.data(), im.data(), re.data(), im.data(), -1, w), 0);
    for (int k = 0; k < n; ++k) ASSERT_TRUE(re[k] == ore[(n - k) % n] && im[k] == oim[(n - k) % n]);
    // Real, Perm out and back.
    rec->kind = P::kr;
    std::vector<R> s(n), perm(n), back(n);
    rng.fill(s.data(), n);
    ASSERT_EQ(P::rf()(rec, s.data(), perm.data(), w), 0);
    const auto X = dt::real_dft(s.data(), n);
    std::vector<dt::lcx> half(X.begin(), X.begin() + n / 2 + 1);
    EXPECT_LE(dt::rel_error(half, [&](int k) { return dt::perm_value(perm.data(), n, k); }), dt::bound<R>(m, 16)) << n;
    ASSERT_EQ(P::ri()(rec, perm.data(), back.data(), w), 0);
    EXPECT_LE(dt::real_rel_error(dt::times_n(s.data(), n), [&](int i) { return back[i]; }), dt::bound<R>(m, 16)) << n;
    rec->kind = P::kc;
    EXPECT_EQ(P::free_c()(rec), 0);
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

}  // namespace
