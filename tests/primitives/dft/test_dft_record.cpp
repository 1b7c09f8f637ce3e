// The DFT records of the primitives: builders, work-size queries, releases and the twenty
// transforms, and the out-of-order record's operations, both precisions.
// - method choice and record fields by length (codelets, direct, recombination, the nested
//   power-of-two FFT and its work size, Bluestein's method and its work size); every length to
//   4096 builds;
// - every transform, layout and scale flag against FFTW in long double, forward then inverse,
//   in place and out of place, with a null and with a caller buffer; in place = out of place and
//   split = interleaved bit for bit; writes stay inside the output;
// - CCSToR in place ignores src[1] and src[N+1]; Pack input in place;
// - argument errors in the order record, kind, source, destination; wrong and cleared records;
// - the k-th allocation failing for every k of every builder, and a transform's own buffer.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dft_testing.hpp"
#include "primitives/dft/dft_plan.hpp"

namespace {

template <class R>
using cx = vek::complex_t<R>;
using u8 = std::uint8_t;

template <class R>
using prec = dt::record_ops<R>;

template <class R>
double fwd_factor(int flag, int n) {
  return flag == 1 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
}
template <class R>
double inv_factor(int flag, int n) {
  return flag == 2 ? 1.0 / n : flag == 4 ? 1.0 / std::sqrt(double(n)) : 1.0;
}

// The nested FFT record of a DFT record.
template <class R>
const vek::fft::fft_spec<R>* fft_of(const dt::dft_spec<R>* s) {
  return static_cast<const vek::fft::fft_spec<R>*>(s->fft);
}

template <class R>
class Record : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Record, Precisions);

// The longest length the sweeps compute: complex up to the direct limit, real even up to twice it.
template <class R>
int sweep_max() {
  return dt::emulated() ? 40 : prec<R>::direct_max;
}

// Every length up to last, then longer ones of the nested FFT (powers of two) and of Bluestein's
// method (primes, 3·7919 with its remainder above the limit, 4998 planned as a failed factorisation).
template <class R>
std::vector<int> sweep_lengths(int last) {
  std::vector<int> v;
  for (int n = 1; n <= last; ++n) v.push_back(n);
  for (int n : {97, 128, 256, 1009, 1024}) v.push_back(n);
  if (!dt::representatives_only()) v.insert(v.end(), {4096, 4099, 4998, 3 * 7919, 1 << 15});
  return v;
}

TYPED_TEST(Record, MethodChoiceAndFields) {
  using R = TypeParam;
  using P = prec<R>;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  // How the work size follows from the method: the nested FFT's answer, or Bluestein's
  // M values plus the nested record's work size plus 64.
  enum class via { own, fft, bluestein };
  struct row {
    int n;
    int status;  // of the complex builders
    bool direct;
    bool prime_factor;
    int work;  // complex work size (via::own), else the conv length M (via::bluestein)
    via how = via::own;
  };
  const int e = sizeof(cx<R>);
  // A prime-factor plan without a radix above 13 needs N values and 128 bytes.
  std::vector<row> rows = {{1, 0, false, false, 0},
                           {2, 0, false, false, 0},
                           {16, 0, false, false, 0},
                           {17, 0, true, false, 17 * e + 64},
                           {24, 0, false, true, 24 * e + 128},
                           {P::direct_max, 0, false, true, P::direct_max * e + 128},
                           {sizeof(R) == 8 ? 89 : 47, 0, true, false, (sizeof(R) == 8 ? 89 : 47) * e + 64},
                           {1155, 0, false, true, 1155 * e + 128},
                           {32, 0, false, false, 0, via::fft},
                           {1024, 0, false, false, 0, via::fft},
                           // Bluestein of 256 or 128 points (a power of two), and of 200 points
                           {sizeof(R) == 8 ? 101 : 53, 0, false, false, sizeof(R) == 8 ? 256 : 128, via::bluestein},
                           {97, 0, false, false, 200, via::bluestein},
                           {sizeof(R) == 8 ? 67108865 : 134217729, -6, false, false, 0}};
  for (const row& r : rows) {
    for (auto init : {P::init_c(), P::init_cr(), P::init_o()}) {
      void* rec = reinterpret_cast<void*>(1);
      ASSERT_EQ(init(&rec, r.n, 8, 0), r.status) << r.n;
      if (r.status) {
        EXPECT_EQ(rec, reinterpret_cast<void*>(1));
        EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
        continue;
      }
      auto* s = static_cast<dt::dft_spec<R>*>(rec);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(rec) % 64, 0u);
      EXPECT_EQ(s->length, r.n);
      EXPECT_EQ(s->direct_table != nullptr, r.direct) << r.n;
      int want_work = r.work;
      if (r.how == via::fft) {
        ASSERT_NE(s->fft, nullptr) << r.n;
        int fft_size = -1;
        ASSERT_EQ(s->kind == P::kcr ? P::fft_size_cr()(fft_of(s), &fft_size) : P::fft_size_c()(fft_of(s), &fft_size), 0);
        want_work = fft_size;
      } else if (r.how == via::bluestein) {
        EXPECT_EQ(s->conv_length, r.work) << r.n;
        ASSERT_NE(s->conv_dft, nullptr) << r.n;
        want_work = r.work * e + s->conv_dft->work_size + 64;
      }
      EXPECT_EQ(s->work_size, want_work) << r.n;
      EXPECT_EQ(s->uses_fft, r.how == via::fft ? 1 : 0);
      EXPECT_EQ(s->fft != nullptr, r.how == via::fft);
      EXPECT_EQ(s->prime_factor, r.prime_factor ? 1 : 0) << r.n;
      EXPECT_EQ(s->conv_length != 0, r.how == via::bluestein) << r.n;
      if (r.n == 24) {  // 6·4 becomes (4, 6); single 2·4·3 becomes 8·3, then (3, 8)
        EXPECT_EQ(s->stages[0].radix, sizeof(R) == 8 ? 4 : 3);
        EXPECT_EQ(s->stages[1].radix, sizeof(R) == 8 ? 6 : 8);
      }
      const int k = s->kind;
      EXPECT_TRUE(k == P::kc || k == P::kcr || k == P::ko);
      int size = -1;
      auto query = k == P::kc ? P::size_c() : k == P::kcr ? P::size_cr() : P::size_o();
      EXPECT_EQ(query(rec, &size), 0);
      EXPECT_EQ(size, want_work);
      EXPECT_EQ((k == P::kc ? P::free_c() : k == P::kcr ? P::free_cr() : P::free_o())(rec), 0);
    }
  }
  // The real kind: odd lengths by themselves, even ones through half the length.
  struct rrow {
    int n, status, work;
    bool rec_tables;
  };
  const int re = sizeof(R);
  for (const rrow& r : std::vector<rrow>{{1, 0, 0, false},
                                         {15, 0, 0, false},
                                         {16, 0, 0, false},
                                         {17, 0, 17 * re + 64, false},
                                         {18, 0, 0, true},
                                         {30, 0, 0, true},
                                         {32, 0, -1, false},
                                         {34, 0, 17 * e + 64, true},
                                         {105, 0, 105 * e + 128, false},
                                         {2 * P::direct_max, 0, P::direct_max * e + 128, true},
                                         {182, 0, 91 * e + 128, true},
                                         {sizeof(R) == 8 ? 206 : 106, 0, -2, true},  // N/2 prime: Bluestein
                                         {1009, 0, -2, false}}) {
    void* rec = nullptr;
    ASSERT_EQ(P::init_r()(&rec, r.n, 8, 0), r.status) << r.n;
    if (r.status) continue;
    auto* s = static_cast<dt::dft_spec<R>*>(rec);
    // work −1: the nested real FFT's answer; −2: Bluestein's (of N, or of N/2 for even N).
    if (r.work == -1) {
      int fft_size = -1;
      ASSERT_NE(s->fft, nullptr);
      ASSERT_EQ(P::fft_size_r()(fft_of(s), &fft_size), 0);
      EXPECT_EQ(s->work_size, fft_size) << r.n;
    } else if (r.work == -2) {
      ASSERT_NE(s->conv_dft, nullptr) << r.n;
      EXPECT_EQ(s->work_size, s->conv_length * e + s->conv_dft->work_size + 64) << r.n;
    } else {
      EXPECT_EQ(s->work_size, r.work) << r.n;
    }
    EXPECT_EQ(s->fwd_rec_table != nullptr, r.rec_tables) << r.n;
    EXPECT_EQ(s->inv_rec_table != nullptr, r.rec_tables) << r.n;
    EXPECT_EQ(P::free_r()(rec), 0);
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

// Every length up to 4096 builds for every kind (codelets, direct, nested FFT, Bluestein), and its
// release leaves nothing allocated.
TYPED_TEST(Record, EveryLengthBuildsOrIsRefusedCleanly) {
  using R = TypeParam;
  using P = prec<R>;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  for (int n = 1; n <= (dt::representatives_only() ? 300 : 4096); ++n) {
    struct op {
      decltype(P::init_c()) init;
      decltype(P::free_c()) release;
    };
    for (const op& o : {op{P::init_c(), P::free_c()}, op{P::init_cr(), P::free_cr()}, op{P::init_o(), P::free_o()},
                        op{P::init_r(), P::free_r()}}) {
      void* rec = nullptr;
      ASSERT_EQ(o.init(&rec, n, 4, 0), 0) << n;
      ASSERT_EQ(o.release(rec), 0);
      ASSERT_EQ(vek_core_test_zor_live_blocks(), live) << n;
    }
  }
}

// The scale of each flag: 1/N in the record's precision (single: from N as a float), 1/sqrt(N) in
// double (single: then rounded), 0 when neither direction is scaled.
TYPED_TEST(Record, ScaleValues) {
  using R = TypeParam;
  using P = prec<R>;
  vt::NoLeakedBlocks nl;
  for (int n : {1, 3, 17, 20, 49}) {
    for (int flag : {1, 2, 4, 8}) {
      for (auto [init, release] : {std::pair{P::init_c(), P::free_c()}, {P::init_r(), P::free_r()}}) {
        void* rec = nullptr;
        ASSERT_EQ(init(&rec, n, flag, 7), 0);
        const auto* s = static_cast<const dt::dft_spec<R>*>(rec);
        const R want = flag == 8 ? R(0)
            : flag == 4          ? static_cast<R>(1.0 / std::sqrt(double(n)))
                                 : R(1) / static_cast<R>(n);
        EXPECT_BITEQ(s->scale, want) << n << " " << flag;
        EXPECT_EQ(s->forward_scaled, flag == 1 || flag == 4);
        EXPECT_EQ(s->inverse_scaled, flag == 2 || flag == 4);
        EXPECT_EQ(s->pref_code, 7);
        release(rec);
      }
    }
  }
}

TYPED_TEST(Record, ArgumentErrors) {
  using R = TypeParam;
  using P = prec<R>;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  void* rec = nullptr;
  EXPECT_EQ(P::init_c()(nullptr, 8, 8, 0), -8);
  EXPECT_EQ(P::init_r()(&rec, 0, 8, 0), -6);
  EXPECT_EQ(P::init_cr()(&rec, -4, 8, 0), -6);
  for (int flag : {0, 3, 16, -1, 5})
    for (auto init : {P::init_c(), P::init_cr(), P::init_r(), P::init_o()}) EXPECT_EQ(init(&rec, 20, flag, 0), -16);
  EXPECT_EQ(rec, nullptr);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);

  void *c = nullptr, *r = nullptr, *o = nullptr;
  ASSERT_EQ(P::init_c()(&c, 20, 8, 0), 0);
  ASSERT_EQ(P::init_r()(&r, 20, 8, 0), 0);
  ASSERT_EQ(P::init_o()(&o, 20, 8, 0), 0);
  int size = 7;
  EXPECT_EQ(P::size_c()(c, nullptr), -8);
  EXPECT_EQ(P::size_c()(nullptr, &size), -8);
  EXPECT_EQ(P::size_c()(r, &size), -17);
  EXPECT_EQ(P::size_o()(c, &size), -17);
  EXPECT_EQ(P::size_c()(o, &size), -17);
  EXPECT_EQ(P::free_r()(c), -17);
  EXPECT_EQ(P::free_o()(c), -17);
  EXPECT_EQ(P::free_c()(nullptr), -8);
  EXPECT_EQ(size, 7);
  // The interleaved and real operations read the record at the next 64-byte boundary.
  EXPECT_EQ(P::size_c()(static_cast<u8*>(c) - 5, &size), 0);
  EXPECT_EQ(size, 20 * int(sizeof(cx<R>)) + 128);

  std::vector<cx<R>> x(22), y(22);
  std::vector<R> a(22), b(22);
  // record, kind, source, destination.
  EXPECT_EQ(P::fwd_c()(nullptr, nullptr, nullptr, nullptr), -8);
  EXPECT_EQ(P::fwd_c()(nullptr, nullptr, r, nullptr), -17);
  EXPECT_EQ(P::fwd_c()(nullptr, y.data(), c, nullptr), -8);
  EXPECT_EQ(P::inv_c()(x.data(), nullptr, c, nullptr), -8);
  EXPECT_EQ(P::fwd_o()(x.data(), y.data(), c, nullptr), -17);
  EXPECT_EQ(P::fwd_c()(x.data(), y.data(), o, nullptr), -17);
  EXPECT_EQ(P::fwd_cr()(a.data(), a.data(), b.data(), b.data(), c, nullptr), -17);
  EXPECT_EQ(P::fwd_perm()(a.data(), b.data(), c, nullptr), -17);
  EXPECT_EQ(P::inv_ccs()(nullptr, b.data(), r, nullptr), -8);
  EXPECT_EQ(P::fwd_pack()(a.data(), nullptr, r, nullptr), -8);
  // A record whose kind was cleared, as Free leaves it.
  std::vector<u8> cleared(sizeof(dt::dft_spec<R>) + 64, 0);
  void* z = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(cleared.data()) + 63) & ~uintptr_t(63));
  EXPECT_EQ(P::fwd_c()(x.data(), y.data(), z, nullptr), -17);
  EXPECT_EQ(P::free_c()(z), -17);
  EXPECT_EQ(P::free_c()(c), 0);
  EXPECT_EQ(P::free_r()(r), 0);
  EXPECT_EQ(P::free_o()(o), 0);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

TYPED_TEST(Record, ComplexTransformsAgainstFftw) {
  using R = TypeParam;
  using P = prec<R>;
  vt::Rng rng(11);
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  for (int n : sweep_lengths<R>(sweep_max<R>())) {
    for (int flag : {1, 2, 4, 8}) {
      void *c = nullptr, *s = nullptr, *o = nullptr;
      ASSERT_EQ(P::init_c()(&c, n, flag, 0), 0);
      ASSERT_EQ(P::init_cr()(&s, n, flag, 0), 0);
      ASSERT_EQ(P::init_o()(&o, n, flag, 0), 0);
      int size = 0;
      P::size_c()(c, &size);
      std::vector<u8> buf(size + 1);
      std::vector<cx<R>> x(n), y(n + 1), z(n), w(n);
      rng.fill(x.data(), n);
      const cx<R> canary = {R(12345), R(-7)};
      y[n] = canary;
      ASSERT_EQ(P::fwd_c()(x.data(), y.data(), c, buf.data() + 1), 0);
      EXPECT_TRUE(dt::same(&y[n], &canary, 1));
      const auto ref = dt::dft(dt::widen<R>(x.data(), n), -1);
      const double ff = fwd_factor<R>(flag, n), fi = inv_factor<R>(flag, n);
      EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(y[i].re, y[i].im) / (long double)ff; }), dt::bound<R>(n))
          << n << " flag " << flag;
      // Null buffer, in place, the out-of-order record (natural order here) and split: the same bits.
      z = x;
      ASSERT_EQ(P::fwd_c()(z.data(), z.data(), c, nullptr), 0);
      ASSERT_TRUE(dt::same(z.data(), y.data(), n)) << n;
      ASSERT_EQ(P::fwd_o()(x.data(), w.data(), o, nullptr), 0);
      // (From 5000 points, single 2000, a factorisable out-of-order record computes in digit-reversed
      // order, compared at those positions by the prime-factor tests.)
      const bool natural = n < (sizeof(R) == 8 ? 5000 : 2000) || static_cast<dt::dft_spec<R>*>(o)->prime_factor == 0;
      if (natural) ASSERT_TRUE(dt::same(w.data(), y.data(), n)) << n;
      std::vector<R> re(n), im(n), ore(n), oim(n);
      for (int i = 0; i < n; ++i) re[i] = x[i].re, im[i] = x[i].im;
      // (The split and interleaved codelets of N ≤ 16, the split and interleaved power-of-two FFTs
      // and the split and interleaved prime-factor kernels are separate members with their own
      // groupings: there the two agree to rounding; the direct DFT and Bluestein's method give both
      // the same bits.)
      const bool separate_members = n <= 16 || std::has_single_bit(unsigned(n)) ||
                                    static_cast<dt::dft_spec<R>*>(s)->prime_factor == 1;
      auto same_as_y = [&](const std::vector<R>& a, const std::vector<R>& b, const std::vector<cx<R>>& v) {
        if (!separate_members) {
          for (int i = 0; i < n; ++i)
            if (!vt::same_bits(a[i], v[i].re) || !vt::same_bits(b[i], v[i].im)) return false;
          return true;
        }
        long double e = 0, d = 0;
        for (int i = 0; i < n; ++i)
          e += std::norm(dt::lcx(a[i], b[i]) - dt::lcx(v[i].re, v[i].im)), d += std::norm(dt::lcx(v[i].re, v[i].im));
        return std::sqrt(e / d) <= dt::bound<R>(n);
      };
      ASSERT_EQ(P::fwd_cr()(re.data(), im.data(), ore.data(), oim.data(), s, nullptr), 0);
      ASSERT_TRUE(same_as_y(ore, oim, y)) << n << " flag " << flag;
      // The inverse returns the input times N·ff·fi.
      ASSERT_EQ(P::inv_c()(y.data(), z.data(), c, buf.data()), 0);
      const long double back = (long double)n * ff * fi;
      std::vector<dt::lcx> want(n);
      for (int i = 0; i < n; ++i) want[i] = dt::lcx(x[i].re, x[i].im) * back;
      EXPECT_LE(dt::rel_error(want, [&](int i) { return dt::lcx(z[i].re, z[i].im); }), dt::bound<R>(n)) << n;
      ASSERT_EQ(P::inv_o()(y.data(), w.data(), o, buf.data()), 0);
      if (natural) ASSERT_TRUE(dt::same(w.data(), z.data(), n)) << n;
      for (int i = 0; i < n; ++i) ore[i] = y[i].re, oim[i] = y[i].im;
      ASSERT_EQ(P::inv_cr()(ore.data(), oim.data(), re.data(), im.data(), s, buf.data()), 0);
      ASSERT_TRUE(same_as_y(re, im, z)) << n;
      ASSERT_EQ(P::inv_cr()(ore.data(), oim.data(), ore.data(), oim.data(), s, nullptr), 0);
      ASSERT_TRUE(dt::same(ore.data(), re.data(), n) && dt::same(oim.data(), im.data(), n)) << n;
      P::free_c()(c);
      P::free_cr()(s);
      P::free_o()(o);
    }
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

enum class lay { perm, pack, ccs };

// The expected layout of a spectrum of the real signal of length n.
std::vector<long double> layout_of(const std::vector<dt::lcx>& X, int n, lay l) {
  std::vector<long double> v;
  const int h = n / 2;
  if (l == lay::ccs) {
    for (int k = 0; k <= h; ++k) v.push_back(X[k].real()), v.push_back(k == 0 || 2 * k == n ? 0 : X[k].imag());
    return v;
  }
  v.push_back(X[0].real());
  if (n % 2 == 0 && l == lay::perm && n > 1) v.push_back(X[h].real());
  for (int k = 1; k < (n + 1) / 2; ++k) v.push_back(X[k].real()), v.push_back(X[k].imag());
  if (n % 2 == 0 && l == lay::pack && n > 1) v.push_back(X[h].real());
  return v;
}

TYPED_TEST(Record, RealTransformsAgainstFftw) {
  using R = TypeParam;
  using P = prec<R>;
  vt::Rng rng(12);
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  for (int n : sweep_lengths<R>(dt::emulated() ? 48 : 2 * P::direct_max)) {
    for (int flag : {1, 2, 4, 8}) {
      void* r = nullptr;
      ASSERT_EQ(P::init_r()(&r, n, flag, 0), 0) << n;
      int size = 0;
      P::size_r()(r, &size);
      std::vector<u8> buf(size + 64);
      std::vector<R> x(n);
      rng.fill(x.data(), n);
      const auto X = dt::real_dft(x.data(), n);
      const double ff = fwd_factor<R>(flag, n), fi = inv_factor<R>(flag, n);
      for (lay l : {lay::perm, lay::pack, lay::ccs}) {
        auto fwd = l == lay::perm ? P::fwd_perm() : l == lay::pack ? P::fwd_pack() : P::fwd_ccs();
        auto inv = l == lay::perm ? P::inv_perm() : l == lay::pack ? P::inv_pack() : P::inv_ccs();
        const auto want = layout_of(X, n, l);
        const int len = static_cast<int>(want.size());
        std::vector<R> y(len + 2, R(777)), z(len + 2, R(777));
        ASSERT_EQ(fwd(x.data(), y.data(), r, buf.data() + 3), 0);
        EXPECT_LE(dt::real_rel_error(want, [&](int i) { return y[i] / (long double)ff; }), dt::bound<R>(n))
            << n << " flag " << flag << " layout " << int(l);
        EXPECT_EQ(y[len], R(777));
        // In place, null buffer: the same bits.
        std::copy(x.begin(), x.end(), z.begin());
        ASSERT_EQ(fwd(z.data(), z.data(), r, nullptr), 0);
        ASSERT_TRUE(dt::same(z.data(), y.data(), len)) << n << " " << int(l);
        // Inverse: x·N·ff·fi, out of place (source untouched) and in place the same bits.
        std::vector<R> keep(y.begin(), y.end()), back(n + 1, R(777));
        ASSERT_EQ(inv(y.data(), back.data(), r, buf.data()), 0);
        EXPECT_TRUE(dt::same(keep.data(), y.data(), len));
        EXPECT_EQ(back[n], R(777));
        EXPECT_LE(dt::real_rel_error(dt::times_n(x.data(), n, ff * fi), [&](int i) { return back[i]; }),
                  dt::bound<R>(n))
            << n << " flag " << flag << " layout " << int(l);
        ASSERT_EQ(inv(y.data(), y.data(), r, nullptr), 0);
        ASSERT_TRUE(dt::same(y.data(), back.data(), n)) << n << " " << int(l);
        if (l == lay::ccs) {
          // The zero imaginary parts are not read, in place or out of place.
          std::vector<R> c(keep), d(n);
          c[1] = std::numeric_limits<R>::quiet_NaN();
          if (n % 2 == 0) c[n + 1] = std::numeric_limits<R>::quiet_NaN();
          ASSERT_EQ(inv(c.data(), d.data(), r, nullptr), 0);
          ASSERT_TRUE(dt::same(d.data(), back.data(), n)) << n;
          ASSERT_EQ(inv(c.data(), c.data(), r, nullptr), 0);
          ASSERT_TRUE(dt::same(c.data(), back.data(), n)) << "CCSToR in place, n = " << n;
        }
      }
      P::free_r()(r);
    }
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

TYPED_TEST(Record, EveryAllocationFailing) {
  using R = TypeParam;
  using P = prec<R>;
  dt::ZorGuard g;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  struct builder {
    decltype(P::init_c()) init;
    decltype(P::free_c()) release;
    int n;
  };
  std::vector<builder> cases;
  for (int n : {1, 17, 24, P::direct_max, 32, 97, 256, 512, 4096, 1 << 16}) {
    cases.push_back({P::init_c(), P::free_c(), n});
    cases.push_back({P::init_cr(), P::free_cr(), n});
    cases.push_back({P::init_o(), P::free_o(), n});
  }
  for (int n : {17, 18, 30, 34, 2 * P::direct_max, 97, 256, 4096}) cases.push_back({P::init_r(), P::free_r(), n});
  for (const builder& b : cases) {
    int failures = 0;
    const int final_status = dt::fail_each_allocation(b.init, b.release, b.n, &failures);
    EXPECT_GE(failures, 1) << b.n;
    EXPECT_EQ(final_status, 0) << b.n;
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << b.n;
  }
}

TYPED_TEST(Record, OwnBufferFailing) {
  using R = TypeParam;
  using P = prec<R>;
  dt::ZorGuard g;
  vt::NoLeakedBlocks nl;
  void* c = nullptr;
  ASSERT_EQ(P::init_c()(&c, 20, 8, 0), 0);
  const int64_t live = vek_core_test_zor_live_blocks();
  std::vector<cx<R>> x(20), y(20, cx<R>{R(5), R(6)}), keep(y);
  vek_core_test_zor_fail(1, 0);
  EXPECT_EQ(P::fwd_c()(x.data(), y.data(), c, nullptr), -9);
  vek_core_test_zor_fail(0, 0);
  EXPECT_TRUE(dt::same(y.data(), keep.data(), 20));
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
  P::free_c()(c);
}

}  // namespace
