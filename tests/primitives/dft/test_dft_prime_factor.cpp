// The prime-factor DFT engine:
// - through the records' public transforms (interleaved, split, real odd and even, Bluestein with a
//   nested prime-factor record, out of order at the digit-reversed positions), in and out of place,
//   caller buffer and none, against FFTW in long double; forward then inverse = N times the input;
// - the worked plans (radix order, remaining lengths, block counts, index tables, work sizes,
//   shared direct tables) and every twiddle table against the base table in the form of its stage,
//   the slots outside the form poisoned with NaN before the transform runs;
// - the kernels by direct calls: unit twiddles give the plain p-point DFT, block count 0 equals 1
//   on interleaved data, forward then inverse = p times the input, the constants against their
//   rules (single: the nearest floats are the doubles rounded);
// - unaligned data gives the aligned bits; one record on 8 threads gives the same bits; every
//   allocation of every builder failing in turn: −9, nothing live.
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "dft_testing.hpp"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/dft/pfa_constants.hpp"
#include "primitives/dft/pfa_engine.h"

namespace {

template <class R>
using cx = vek::complex_t<R>;
using u8 = std::uint8_t;
template <class R>
using P = dt::record_ops<R>;

template <class R>
class PrimeFactor : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PrimeFactor, Precisions);

template <class R>
struct record {
  void* p = nullptr;
  decltype(P<R>::free_c()) release;
  record(decltype(P<R>::init_c()) init, decltype(P<R>::free_c()) rel, int n) : release(rel) {
    EXPECT_EQ(init(&p, n, 8, 0), 0) << n;
  }
  ~record() {
    if (p) release(p);
  }
  const dt::dft_spec<R>* spec() const { return static_cast<const dt::dft_spec<R>*>(p); }
};

template <class R>
std::vector<int> complex_lengths() {
  if (sizeof(R) == 8) {
    std::vector<int> v = {51, 105, 323, 1001, 1155, 20, 24, 40, 48, 60, 70, 500, 504, 578, 960, 97, 1201};
    if (!dt::emulated()) v.insert(v.end(), {3468, 4998, 6720, 12274, 3001, 2187, 3125, 10800});
    return v;
  }
  std::vector<int> v = {42, 84, 204, 596, 2000, 2001, 20, 60, 97, 1201};
  if (!dt::emulated()) v.insert(v.end(), {3001, 6720});
  return v;
}

// Interleaved and split, forward and inverse, in place and out, caller buffer and none.
TYPED_TEST(PrimeFactor, ComplexTransformsAgainstFftw) {
  using R = TypeParam;
  vt::Rng rng(31);
  vt::NoLeakedBlocks nl;
  for (int n : complex_lengths<R>()) {
    record<R> c(P<R>::init_c(), P<R>::free_c(), n), s(P<R>::init_cr(), P<R>::free_cr(), n);
    ASSERT_TRUE(c.p && s.p);
    const bool bluestein = c.spec()->conv_length != 0;
    EXPECT_EQ(c.spec()->prime_factor, bluestein ? 0 : 1) << n;
    if (bluestein) EXPECT_EQ(c.spec()->conv_dft->prime_factor, 1) << n;
    int size = 0;
    P<R>::size_c()(c.p, &size);
    int ssize = 0;
    P<R>::size_cr()(s.p, &ssize);
    EXPECT_EQ(size, ssize);
    std::vector<u8> buf(size + 64 + 16);
    // A canary after the work size, from the first 64-byte boundary of buf + 1.
    u8* b1 = buf.data() + 1;
    u8* aligned = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(b1) + 63) & ~uintptr_t(63));
    const size_t tail = aligned - buf.data() + size;
    for (size_t i = tail; i < buf.size(); ++i) buf[i] = 0xA5;
    std::vector<cx<R>> x(n), y(n), z(n), back(n);
    rng.fill(x.data(), n);
    ASSERT_EQ(P<R>::fwd_c()(x.data(), y.data(), c.p, b1), 0);
    for (size_t i = tail; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xA5) << n;
    const auto ref = dt::dft(dt::widen<R>(x.data(), n), -1);
    EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(n, bluestein ? 16 : 8))
        << n;
    z = x;
    ASSERT_EQ(P<R>::fwd_c()(z.data(), z.data(), c.p, nullptr), 0);
    ASSERT_TRUE(dt::same(z.data(), y.data(), n)) << n;
    ASSERT_EQ(P<R>::inv_c()(y.data(), back.data(), c.p, b1), 0);
    std::vector<dt::lcx> nx(n);
    for (int i = 0; i < n; ++i) nx[i] = dt::lcx(x[i].re, x[i].im) * (long double)n;
    EXPECT_LE(dt::rel_error(nx, [&](int i) { return dt::lcx(back[i].re, back[i].im); }), dt::bound<R>(n, 16)) << n;
    // Split (its own kernels, their own groupings): against FFTW, in place equal to out of place,
    // inverse of forward N times the input.
    std::vector<R> re(n), im(n), ore(n), oim(n), bre(n), bim(n);
    for (int i = 0; i < n; ++i) re[i] = x[i].re, im[i] = x[i].im;
    ASSERT_EQ(P<R>::fwd_cr()(re.data(), im.data(), ore.data(), oim.data(), s.p, nullptr), 0);
    EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(ore[i], oim[i]); }), dt::bound<R>(n, bluestein ? 16 : 8))
        << n;
    std::vector<R> zre = re, zim = im;
    ASSERT_EQ(P<R>::fwd_cr()(zre.data(), zim.data(), zre.data(), zim.data(), s.p, b1), 0);
    ASSERT_TRUE(dt::same(zre.data(), ore.data(), n) && dt::same(zim.data(), oim.data(), n)) << n;
    ASSERT_EQ(P<R>::inv_cr()(ore.data(), oim.data(), bre.data(), bim.data(), s.p, b1), 0);
    EXPECT_LE(dt::rel_error(nx, [&](int i) { return dt::lcx(bre[i], bim[i]); }), dt::bound<R>(n, 16)) << n;
    ASSERT_EQ(P<R>::inv_cr()(ore.data(), oim.data(), ore.data(), oim.data(), s.p, nullptr), 0);
    ASSERT_TRUE(dt::same(ore.data(), bre.data(), n) && dt::same(oim.data(), bim.data(), n)) << n;
  }
}

// Real odd lengths through the engine's real drivers, real even ones through the half-length plan.
TYPED_TEST(PrimeFactor, RealTransformsAgainstFftw) {
  using R = TypeParam;
  vt::Rng rng(37);
  vt::NoLeakedBlocks nl;
  std::vector<int> lengths =
      sizeof(R) == 8 ? std::vector<int>{267, 495, 525, 1155, 1000} : std::vector<int>{141, 1989, 2025, 1000};
  if (!dt::emulated()) lengths.insert(lengths.end(), {2187, 2565, 10800});
  for (int n : lengths) {
    record<R> r(P<R>::init_r(), P<R>::free_r(), n);
    ASSERT_TRUE(r.p);
    EXPECT_EQ(r.spec()->prime_factor, 1) << n;
    std::vector<R> x(n), y(n), z(n), back(n);
    rng.fill(x.data(), n);
    ASSERT_EQ(P<R>::fwd_perm()(x.data(), y.data(), r.p, nullptr), 0);
    const auto X = dt::real_dft(x.data(), n);
    std::vector<dt::lcx> half(X.begin(), X.begin() + n / 2 + 1);
    EXPECT_LE(dt::rel_error(half, [&](int k) { return dt::perm_value(y.data(), n, k); }), dt::bound<R>(n)) << n;
    z = x;
    ASSERT_EQ(P<R>::fwd_perm()(z.data(), z.data(), r.p, nullptr), 0);
    ASSERT_TRUE(dt::same(z.data(), y.data(), n)) << n;
    ASSERT_EQ(P<R>::inv_perm()(y.data(), back.data(), r.p, nullptr), 0);
    EXPECT_LE(dt::real_rel_error(dt::times_n(x.data(), n), [&](int i) { return back[i]; }), dt::bound<R>(n, 16)) << n;
    ASSERT_EQ(P<R>::inv_perm()(y.data(), y.data(), r.p, nullptr), 0);
    ASSERT_TRUE(dt::same(y.data(), back.data(), n)) << n;
  }
}

// The natural index held at storage position q of an out-of-order result.
template <class R>
int64_t natural_index(const dt::dft_spec<R>* s, int64_t q) {
  const int a = s->last_pair, p = s->stages[a].remaining_length;
  const int64_t n = int64_t(s->stages[0].radix) * s->stages[0].remaining_length, c = n / p;
  int64_t k = q / c, rem = q % c, mult = p;
  for (int j = a; j >= 0; --j) {
    const int g = s->stages[j].earlier_product;
    k += mult * (rem / g);
    rem %= g;
    mult *= s->stages[j].radix;
  }
  return k;
}

TYPED_TEST(PrimeFactor, OutOfOrderAtDigitReversedPositions) {
  using R = TypeParam;
  vt::Rng rng(41);
  vt::NoLeakedBlocks nl;
  for (int n : {6006, sizeof(R) == 8 ? 5005 : 2002}) {
    record<R> o(P<R>::init_o(), P<R>::free_o(), n);
    ASSERT_TRUE(o.p);
    ASSERT_EQ(o.spec()->out_of_order, 1);
    ASSERT_EQ(o.spec()->prime_factor, 1);
    EXPECT_EQ(o.spec()->index_table, nullptr);
    std::vector<cx<R>> x(n), y(n), back(n);
    rng.fill(x.data(), n);
    ASSERT_EQ(P<R>::fwd_o()(x.data(), y.data(), o.p, nullptr), 0);
    const auto ref = dt::dft(dt::widen<R>(x.data(), n), -1);
    std::vector<dt::lcx> want(n);
    for (int q = 0; q < n; ++q) want[q] = ref[natural_index(o.spec(), q)];
    EXPECT_LE(dt::rel_error(want, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(n)) << n;
    ASSERT_EQ(P<R>::inv_o()(y.data(), back.data(), o.p, nullptr), 0);
    std::vector<dt::lcx> nx(n);
    for (int i = 0; i < n; ++i) nx[i] = dt::lcx(x[i].re, x[i].im) * (long double)n;
    EXPECT_LE(dt::rel_error(nx, [&](int i) { return dt::lcx(back[i].re, back[i].im); }), dt::bound<R>(n, 16)) << n;
  }
}

// The slots of T(k, r) in the form of an ordinary stage, written out from the table of forms:
// {re, im} in reals, or {-1, -1} when the form does not hold the entry.
template <class R>
std::pair<int64_t, int64_t> form_slot(int p, int m, int k, int r) {
  const bool full = p > 13;
  const int rows = full ? p : p - 1, row = full ? r : r - 1;
  if (!full && r == 0) return {-1, -1};
  auto column = [&](int kk) {
    return std::pair<int64_t, int64_t>{2 * (int64_t(kk) * rows + row), 2 * (int64_t(kk) * rows + row) + 1};
  };
  auto lanes = [&](int w, int kk) {  // w-lane entry of columns w·c … at slot w·c·rows + w·row
    const int64_t slot = int64_t(w) * (kk / w) * rows + int64_t(w) * row;
    return std::pair<int64_t, int64_t>{2 * slot + kk % w, 2 * slot + w + kk % w};
  };
  if (sizeof(R) == 8) {
    if (m % 2 == 0) return lanes(2, k);
    if (full) return column(k);
    if (p == 3 || p == 5) {
      if (k == 0) return {-1, -1};
      const int64_t slot = int64_t(rows) + 2 * ((k - 1) / 2) * int64_t(rows) + 2 * row;
      return {2 * slot + (k - 1) % 2, 2 * slot + 2 + (k - 1) % 2};
    }
    return column(k);
  }
  if (m % 4 == 0) return lanes(4, k);
  if (full) return column(k);
  int64_t slot;
  if (m % 4 == 2) {
    slot = 2 * (int64_t(k / 2) * rows + row) + k % 2;
  } else {
    if (k == 0) return {-1, -1};
    slot = int64_t(rows) + 2 * (int64_t((k - 1) / 2) * rows + row) + (k - 1) % 2;
  }
  return {2 * slot, 2 * slot + 1};
}

// The worked plans, and every table against the base table with the rest poisoned.
TYPED_TEST(PrimeFactor, PlansAndTablesInTheirForms) {
  using R = TypeParam;
  vt::NoLeakedBlocks nl;
  vt::Rng rng(43);
  constexpr int E = sizeof(cx<R>);
  struct worked {
    int n;
    std::vector<int> radices;
    std::vector<int> blocks;
    std::vector<int> index;
    int work;
  };
  std::vector<worked> plans = {{20, {5, 4}, {1}, {0}, 20 * E + 128},
                               {105, {3, 5, 7}, {1, 3}, {0, 1, 2}, 105 * E + 128}};
  if (sizeof(R) == 8) {
    plans.push_back({578, {17, 17, 2}, {1, 1}, {0}, (578 + 34) * E + 128});
    plans.push_back({960, {5, 4, 3, 16}, {1, 1, 4}, {0, 5, 10, 15}, 960 * E + 128});
  } else {
    plans.push_back({42, {7, 6}, {1}, {0}, 42 * E + 128});
    plans.push_back({84, {7, 3, 4}, {1, 7}, {0, 1, 2, 3, 4, 5, 6}, 84 * E + 128});
    plans.push_back({204,
                     {17, 3, 4},
                     {1, 17},
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                     (204 + 4 * 17) * E + 128});
  }
  for (const worked& w : plans) {
    {
      record<R> c(P<R>::init_c(), P<R>::free_c(), w.n);
      ASSERT_TRUE(c.p);
      auto* s = const_cast<dt::dft_spec<R>*>(c.spec());
      ASSERT_EQ(s->prime_factor, 1);
      const int L = s->last_pair + 1;
      {
        ASSERT_EQ(L + 1, int(w.radices.size())) << w.n;
        for (int i = 0; i <= L; ++i) EXPECT_EQ(s->stages[i].radix, w.radices[i]) << w.n << " " << i;
        for (int i = 0; i < L; ++i) EXPECT_EQ(s->stages[i].block_count, w.blocks[i]) << w.n << " " << i;
        const int B = s->stages[L - 1].block_count;
        for (int j = 0; j < B; ++j) EXPECT_EQ(s->index_table[j], w.index[j]) << w.n << " " << j;
        EXPECT_EQ(s->work_size, w.work) << w.n;
      }
      if (w.n == 578) EXPECT_EQ(s->stages[0].direct_table, s->stages[1].direct_table);
      // Every table: the held entries are base entries, the rest NaN.
      void* base = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftBase_64f)(w.n) : VEK_FN(zq_ownsCreateTabDftBase_32f)(w.n);
      const auto* bt = static_cast<const cx<R>*>(base);
      for (int i = 0; i < L; ++i) {
        const dt::dft_stage& st = s->stages[i];
        const int p = st.radix, m = st.remaining_length;
        EXPECT_EQ(int64_t(m) * st.earlier_product * p, w.n);
        auto* t = static_cast<R*>(st.twiddle_table);
        std::vector<char> held(2 * size_t(p) * m, 0);
        for (int k = 0; k < m; ++k)
          for (int r = 0; r < p; ++r) {
            const auto [a, b] = form_slot<R>(p, m, k, r);
            if (a < 0) continue;
            held[a] = held[b] = 1;
            const cx<R> v = bt[int64_t(st.earlier_product) * r * k];
            ASSERT_TRUE(vt::same_bits(t[a], v.re) && vt::same_bits(t[b], v.im))
                << w.n << " stage " << i << " " << k << " " << r;
          }
        for (size_t j = 0; j < held.size(); ++j)
          if (!held[j]) t[j] = std::numeric_limits<R>::quiet_NaN();
      }
      VEK_FN(zq_zorsFree)(base);
      std::vector<cx<R>> x(w.n), y(w.n);
      rng.fill(x.data(), w.n);
      ASSERT_EQ(P<R>::fwd_c()(x.data(), y.data(), c.p, nullptr), 0);
      const auto ref = dt::dft(dt::widen<R>(x.data(), w.n), -1);
      EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(w.n)) << w.n;
    }
  }
  // Out-of-order plans: the digit-order column form, no index table, no buffer below radix 14.
  {
    const int n = sizeof(R) == 8 ? 6006 : 2002;
    record<R> o(P<R>::init_o(), P<R>::free_o(), n);
    ASSERT_TRUE(o.p);
    EXPECT_EQ(o.spec()->work_size, 0);
    EXPECT_EQ(o.spec()->index_table, nullptr);
  }
}

// A plan with one radix-17 table across a stage without one, and one with two radix-19 tables.
TYPED_TEST(PrimeFactor, DirectTablesSharedWithTheMostRecent) {
  using R = TypeParam;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  {
    record<R> a(P<R>::init_c(), P<R>::free_c(), 4 * 3 * 17 * 17);
    const auto* s = a.spec();
    ASSERT_EQ(s->stages[0].radix, 17);
    ASSERT_EQ(s->stages[2].radix, 17);
    EXPECT_EQ(s->stages[1].direct_table, nullptr);
    EXPECT_EQ(s->stages[0].direct_table, s->stages[2].direct_table);
  }
  {
    record<R> b(P<R>::init_c(), P<R>::free_c(), 2 * 17 * 19 * 19);
    const auto* s = b.spec();
    ASSERT_EQ(s->stages[0].radix, 19);
    ASSERT_EQ(s->stages[1].radix, 17);
    ASSERT_EQ(s->stages[2].radix, 19);
    EXPECT_NE(s->stages[0].direct_table, s->stages[2].direct_table);
    EXPECT_NE(s->stages[0].direct_table, nullptr);
    EXPECT_NE(s->stages[2].direct_table, nullptr);
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

// Kernels by direct calls, on unit twiddles: m independent p-point DFTs of the columns.
template <class R>
struct kernels;
#define DT_PFA_KERNELS(R, T)                                                                                          \
  template <>                                                                                                         \
  struct kernels<R> {                                                                                                 \
    static auto fact(int p, bool inv) -> void (*)(const cx<R>*, cx<R>*, int, int, const void*) {                      \
      switch (p) {                                                                                                    \
        case 7: return inv ? VEK_FN(zq_ownscDftInv_Fact7_##T) : VEK_FN(zq_ownscDftFwd_Fact7_##T);                     \
        case 11: return inv ? VEK_FN(zq_ownscDftInv_Fact11_##T) : VEK_FN(zq_ownscDftFwd_Fact11_##T);                  \
        case 13: return inv ? VEK_FN(zq_ownscDftInv_Fact13_##T) : VEK_FN(zq_ownscDftFwd_Fact13_##T);                  \
      }                                                                                                               \
      return nullptr;                                                                                                 \
    }                                                                                                                 \
    static auto fact3(bool inv) { return inv ? VEK_FN(zq_ownscDftInv_Fact3_##T) : VEK_FN(zq_ownscDftFwd_Fact3_##T); } \
    static auto prime(bool inv) { return inv ? VEK_FN(zq_ownscDftInv_Prime_##T) : VEK_FN(zq_ownscDftFwd_Prime_##T); } \
  };
DT_PFA_KERNELS(double, 64fc)
DT_PFA_KERNELS(float, 32fc)
#undef DT_PFA_KERNELS

TYPED_TEST(PrimeFactor, KernelsByDirectCalls) {
  using R = TypeParam;
  vt::Rng rng(47);
  // Twiddle passes of odd m on the interleaved layout: block count 0 = 1 in double precision (in
  // single precision block count 0 on data outside the four-lane layout leaves dst untouched), unit
  // twiddles (column form) = the plain DFTs of the columns, forward then inverse = p times.
  for (int p : {7, 11, 13}) {
    for (int m : {1, 3, 5}) {
      const int len = p * m;
      std::vector<cx<R>> tw(len, cx<R>{1, 0}), x(len), y(len), z(len), back(len);
      rng.fill(x.data(), len);
      kernels<R>::fact(p, false)(x.data(), y.data(), m, 1, tw.data());
      kernels<R>::fact(p, false)(x.data(), z.data(), m, 0, tw.data());
      if (sizeof(R) == 8)
        ASSERT_TRUE(dt::same(y.data(), z.data(), len)) << p << " " << m;
      else
        ASSERT_TRUE(dt::same(back.data(), z.data(), len)) << p << " " << m;
      for (int k = 0; k < m; ++k) {
        std::vector<dt::lcx> col(p);
        for (int r = 0; r < p; ++r) col[r] = dt::lcx(x[r * m + k].re, x[r * m + k].im);
        const auto ref = dt::dft(col, -1);
        EXPECT_LE(dt::rel_error(ref, [&](int s) { return dt::lcx(y[s * m + k].re, y[s * m + k].im); }), dt::bound<R>(p))
            << p << " " << m;
      }
      z = y;
      kernels<R>::fact(p, true)(z.data(), z.data(), m, 1, tw.data());
      std::vector<dt::lcx> px(len);
      for (int i = 0; i < len; ++i) px[i] = dt::lcx(x[i].re, x[i].im) * (long double)p;
      EXPECT_LE(dt::rel_error(px, [&](int i) { return dt::lcx(z[i].re, z[i].im); }), dt::bound<R>(p, 16));
    }
  }
  // Several blocks: each block is the same pass (the twiddle pointer restarts per block).
  {
    const int p = 7, m = 3, blocks = 5, len = p * m;
    std::vector<cx<R>> tw(len), x(len * blocks), y(len * blocks), one(len);
    rng.fill(tw.data(), len);
    rng.fill(x.data(), len * blocks);
    kernels<R>::fact(p, false)(x.data(), y.data(), m, blocks, tw.data());
    for (int b = 0; b < blocks; ++b) {
      kernels<R>::fact(p, false)(x.data() + b * len, one.data(), m, 1, tw.data());
      ASSERT_TRUE(dt::same(one.data(), y.data() + b * len, len)) << b;
    }
  }
  // The generic first pass: count 3, stride 2, q = 17: three 17-point DFTs of the strided inputs.
  {
    const int q = 17, count = 3, stride = 2;
    void* base = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftBase_64f)(q) : VEK_FN(zq_ownsCreateTabDftBase_32f)(q);
    void* dir = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftDir_64f)(q, base, q)
                               : VEK_FN(zq_ownsCreateTabDftDir_32f)(q, base, q);
    std::vector<cx<R>> x(q * count * stride), y(q * count), scratch(q);
    rng.fill(x.data(), x.size());
    kernels<R>::prime(false)(x.data(), stride, y.data(), q, count, dir, scratch.data());
    for (int k = 0; k < count; ++k) {
      std::vector<dt::lcx> in(q);
      for (int t = 0; t < q; ++t)
        in[t] = dt::lcx(x[k * stride + t * count * stride].re, x[k * stride + t * count * stride].im);
      const auto ref = dt::dft(in, -1);
      EXPECT_LE(dt::rel_error(ref, [&](int s) { return dt::lcx(y[k * q + s].re, y[k * q + s].im); }), dt::bound<R>(q));
    }
    VEK_FN(zq_zorsFree)(dir);
    VEK_FN(zq_zorsFree)(base);
  }
}

// The exported kernels of one precision, by radix, for a breadth-first model of the drivers.
template <class R>
struct passes;
#define DT_PFA_PASSES(R, T)                                                                                        \
  template <>                                                                                                      \
  struct passes<R> {                                                                                               \
    using C = cx<R>;                                                                                               \
    static void first(int q, const C* src, int stride, C* dst, int count, int blocks, const int* index) {          \
      switch (q) {                                                                                                 \
        case 2: return VEK_FN(zq_ownscDftFwd_Prime2_##T)(src, stride, dst, count, blocks, index);                  \
        case 4: return VEK_FN(zq_ownscDftFwd_Prime4_##T)(src, stride, dst, count, blocks, index);                  \
        case 6: return VEK_FN(zq_ownscDftFwd_Prime6_##T)(src, stride, dst, count, blocks, index);                  \
        case 8: return VEK_FN(zq_ownscDftFwd_Prime8_##T)(src, stride, dst, count, blocks, index);                  \
        case 16: return VEK_FN(zq_ownscDftFwd_Prime16_##T)(src, stride, dst, count, blocks, index);                \
        case 7: return VEK_FN(zq_ownscDftFwd_Prime7_##T)(src, stride, dst, count, blocks, index);                  \
      }                                                                                                            \
      ADD_FAILURE() << "first-pass radix " << q;                                                                   \
    }                                                                                                              \
    static void fact(int p, const C* src, C* dst, int m, int blocks, const void* tw, const void* dir, void* scr) { \
      switch (p) {                                                                                                 \
        case 2: return VEK_FN(zq_ownscDftFwd_Fact2_##T)(src, dst, m, blocks, tw);                                  \
        case 3: return VEK_FN(zq_ownscDftFwd_Fact3_##T)(src, dst, m, blocks, tw);                                  \
        case 4: return VEK_FN(zq_ownscDftFwd_Fact4_##T)(src, dst, m, blocks, tw);                                  \
        case 5: return VEK_FN(zq_ownscDftFwd_Fact5_##T)(src, dst, m, blocks, tw);                                  \
        case 7: return VEK_FN(zq_ownscDftFwd_Fact7_##T)(src, dst, m, blocks, tw);                                  \
        case 11: return VEK_FN(zq_ownscDftFwd_Fact11_##T)(src, dst, m, blocks, tw);                                \
        case 13: return VEK_FN(zq_ownscDftFwd_Fact13_##T)(src, dst, m, blocks, tw);                                \
      }                                                                                                            \
      for (int b = 0; b < (blocks == 0 ? 1 : blocks); ++b)                                                         \
        VEK_FN(zq_ownscDftFwd_Fact_##T)(src + b * p * m, dst + b * p * m, p, m, dir, tw, scr);                     \
    }                                                                                                              \
  };
DT_PFA_PASSES(double, 64fc)
DT_PFA_PASSES(float, 32fc)
#undef DT_PFA_PASSES

// The drivers (depth-first above the threshold) give the bits of the plan run pass by pass over
// the whole array: one first pass through the full digit-reversal table, then each stage's pass
// over all its blocks, the last with block count 0 (or generic and then the reorder).
TYPED_TEST(PrimeFactor, DepthFirstEqualsBreadthFirst) {
  using R = TypeParam;
  vt::Rng rng(59);
  vt::NoLeakedBlocks nl;
  for (int n : {960, 6720, 12274, 4998}) {
    record<R> c(P<R>::init_c(), P<R>::free_c(), n);
    const auto* s = c.spec();
    const int f = s->last_pair, L = f + 1;
    ASSERT_EQ(s->stages[0].direct_table == nullptr, s->stages[0].radix <= 13);
    std::vector<int> index = {0};
    for (int st = L - 2; st >= 0; --st) {
      std::vector<int> next(index.size() * s->stages[st].radix);
      for (int t = 0; t < s->stages[st].radix; ++t)
        for (size_t j = 0; j < index.size(); ++j) next[t * index.size() + j] = s->stages[st].radix * index[j] + t;
      index = next;
    }
    std::vector<cx<R>> x(n), y(n), w(n), scratch(4 * 32);
    rng.fill(x.data(), n);
    ASSERT_EQ(P<R>::fwd_c()(x.data(), y.data(), c.p, nullptr), 0);
    const int q = s->stages[L].radix;
    passes<R>::first(q, x.data(), s->stages[f].earlier_product, w.data(), s->stages[f].radix, int(index.size()),
                     index.data());
    for (int i = f; i >= 0; --i) {
      const dt::dft_stage& st = s->stages[i];
      const bool wide = (sizeof(R) == 8 ? n % 2 : n % 4) == 0;
      const int blocks = i > 0 ? n / (st.radix * st.remaining_length) : (st.radix <= 13 && wide ? 0 : 1);
      passes<R>::fact(st.radix, w.data(), w.data(), st.remaining_length, blocks, st.twiddle_table, st.direct_table,
                      scratch.data());
    }
    if (s->stages[0].radix > 13 && (sizeof(R) == 8 ? n % 2 : n % 4) == 0) {
      if constexpr (sizeof(R) == 8)
        VEK_FN(zq_ownscDftReord_64fc)(w.data(), n);
      else
        VEK_FN(zq_ownscDftReord_32fc)(w.data(), n);
    }
    ASSERT_TRUE(dt::same(w.data(), y.data(), n)) << n;
  }
}

// The constants: single ones are the double ones rounded, and both within rounding of cos/sin.
template <class R, int Q>
void check_constants() {
  using K = vek::dft::pfa::radix_roots<R, Q>;
  using D = vek::dft::pfa::radix_roots<double, Q>;
  const int count = Q % 2 ? (Q - 1) / 2 : Q / 2;
  for (int i = 0; i < count; ++i) {
    const int k = Q % 2 ? i + 1 : i;
    const long double a = 2 * 3.14159265358979323846264338327950288L * k / Q;
    EXPECT_LE(std::fabs((long double)K::c[i] - std::cos(a)), 8 * std::numeric_limits<R>::epsilon()) << Q << " " << k;
    EXPECT_LE(std::fabs((long double)K::s[i] + std::sin(a)), 8 * std::numeric_limits<R>::epsilon()) << Q << " " << k;
    if (sizeof(R) == 4) {
      EXPECT_BITEQ(K::c[i], static_cast<R>(D::c[i])) << Q << " " << k;
      EXPECT_BITEQ(K::s[i], static_cast<R>(D::s[i])) << Q << " " << k;
    }
  }
}
TYPED_TEST(PrimeFactor, ConstantsFollowTheirRules) {
  using R = TypeParam;
  check_constants<R, 3>();
  check_constants<R, 5>();
  check_constants<R, 7>();
  check_constants<R, 11>();
  check_constants<R, 13>();
  check_constants<R, 6>();
  check_constants<R, 8>();
  check_constants<R, 16>();
  EXPECT_BITEQ((vek::dft::pfa::radix_roots<R, 3>::c[0]), R(-0.5));
}

// Unaligned data (8 or 4 bytes off) gives the aligned bits; 8 threads on one record the same bits.
TYPED_TEST(PrimeFactor, AlignmentAndThreadsKeepTheBits) {
  using R = TypeParam;
  vt::Rng rng(53);
  vt::NoLeakedBlocks nl;
  for (int n : {sizeof(R) == 8 ? 960 : 84, 105, 578}) {
    record<R> c(P<R>::init_c(), P<R>::free_c(), n);
    std::vector<cx<R>> x(n), y(n);
    rng.fill(x.data(), n);
    ASSERT_EQ(P<R>::fwd_c()(x.data(), y.data(), c.p, nullptr), 0);
    std::vector<R> xs(2 * n + 2), ys(2 * n + 2);
    std::memcpy(xs.data() + 1, x.data(), n * sizeof(cx<R>));
    ASSERT_EQ(P<R>::fwd_c()(reinterpret_cast<cx<R>*>(xs.data() + 1), reinterpret_cast<cx<R>*>(ys.data() + 1), c.p,
                            nullptr),
              0);
    ASSERT_TRUE(dt::same(reinterpret_cast<cx<R>*>(ys.data() + 1), y.data(), n)) << n;
    std::vector<std::vector<cx<R>>> out(8, std::vector<cx<R>>(n));
    std::vector<std::thread> th;
    for (int t = 0; t < 8; ++t) th.emplace_back([&, t] { P<R>::fwd_c()(x.data(), out[t].data(), c.p, nullptr); });
    for (auto& t : th) t.join();
    for (int t = 0; t < 8; ++t) ASSERT_TRUE(dt::same(out[t].data(), y.data(), n)) << n << " thread " << t;
  }
}

TYPED_TEST(PrimeFactor, EveryAllocationFailing) {
  using R = TypeParam;
  dt::ZorGuard g;
  vt::NoLeakedBlocks nl;
  const int64_t live = vek_core_test_zor_live_blocks();
  struct builder {
    decltype(P<R>::init_c()) init;
    decltype(P<R>::free_c()) release;
    int n;
  };
  std::vector<builder> cases;
  for (int n : {20, 105, 578, 3468, 12274, 960, 97})
    cases.push_back({P<R>::init_c(), P<R>::free_c(), n}), cases.push_back({P<R>::init_cr(), P<R>::free_cr(), n});
  for (int n : {6006, 5005, 2002}) cases.push_back({P<R>::init_o(), P<R>::free_o(), n});
  for (int n : {105, 1000, 525}) cases.push_back({P<R>::init_r(), P<R>::free_r(), n});
  for (const builder& b : cases) {
    int failures = 0;
    EXPECT_EQ(dt::fail_each_allocation(b.init, b.release, b.n, &failures), 0) << b.n;
    EXPECT_GE(failures, 2) << b.n;
    EXPECT_EQ(vek_core_test_zor_live_blocks(), live) << b.n;
  }
}

}  // namespace
