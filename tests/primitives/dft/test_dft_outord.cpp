// The out-of-order DFT's kernels and drivers, both precisions, on plans built here as the
// prime-factor plan builder lays them out (block counts by the depth-first threshold, twiddles
// looked up at digit-reversed block indices):
// - first-pass prime kernels (3, 5, 7, 11, 13 and the generic one) against FFTW; forward then
//   inverse = p times the input; in place = out of place;
// - factor passes: unit twiddles give the plain r-point DFT; forward then inverse = r times the
//   input; the generic kernel on block 0 = the same with unit twiddles; blockCount 0 and
//   out-of-place calls leave other blocks untouched;
// - whole chains (19 → 17, 4; 5 → 3, 3, 4, 2; lengths from 5000) against FFTW at the
//   digit-reversed indices, forward then inverse = N times the input, in place and out of place,
//   depth-first = breadth-first bit for bit;
// - the lane-split reorder.
#include <cstdint>
#include <vector>

#include "dft_testing.hpp"

namespace {

// Tests the out-of-order DFT in two layers: single kernels called directly, then the forward and
// inverse drivers run on a plan assembled here. A forward chain starts with the first-pass prime
// and applies the radices from last to first, leaving the spectrum digit-reversed; the inverse
// walks the same stages backwards and returns natural order without scaling. The plan keeps alive
// the tables its record points to, maps storage positions to frequencies for the FFTW comparison,
// and replays the chain kernel by kernel to give the bits the driver must match.
template <class R>
using cx = vek::complex_t<R>;

using prime_fn64 = decltype(&zq_ownscDftOutOrdFwd_Prime3_64fc);
using prime_fn32 = decltype(&zq_ownscDftOutOrdFwd_Prime3_32fc);
using fact_fn64 = decltype(&zq_ownscDftOutOrdFwd_Fact2_64fc);
using fact_fn32 = decltype(&zq_ownscDftOutOrdFwd_Fact2_32fc);

template <class R>
struct prec;
// One macro body serves both precisions because the entry names differ in their suffix alone.
// prime() and fact() return nullptr for a size without a kernel of its own, so callers test the
// size first and go to gprime() or gfact() otherwise. Sizes 2 and 4 exist as factors but not as
// first-pass primes.
#define DT_OUTORD_PREC(R, T)                                                                                       \
  template <>                                                                                                      \
  struct prec<R> {                                                                                                 \
    using prime_fn = decltype(&zq_ownscDftOutOrdFwd_Prime3_##T);                                                   \
    using fact_fn = decltype(&zq_ownscDftOutOrdFwd_Fact2_##T);                                                     \
    static prime_fn prime(int p, bool inv) {                                                                       \
      switch (p) {                                                                                                 \
        case 3: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime3_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime3_##T);    \
        case 5: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime5_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime5_##T);    \
        case 7: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime7_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime7_##T);    \
        case 11: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime11_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime11_##T); \
        case 13: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime13_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime13_##T); \
      }                                                                                                            \
      return nullptr;                                                                                              \
    }                                                                                                              \
    static fact_fn fact(int r, bool inv) {                                                                         \
      switch (r) {                                                                                                 \
        case 2: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact2_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact2_##T);      \
        case 3: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact3_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact3_##T);      \
        case 4: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact4_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact4_##T);      \
        case 5: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact5_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact5_##T);      \
        case 7: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact7_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact7_##T);      \
        case 11: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact11_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact11_##T);   \
        case 13: return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact13_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact13_##T);   \
      }                                                                                                            \
      return nullptr;                                                                                              \
    }                                                                                                              \
    static auto gprime(bool inv) {                                                                                 \
      return inv ? VEK_FN(zq_ownscDftOutOrdInv_Prime_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Prime_##T);                \
    }                                                                                                              \
    static auto gfact(bool inv) {                                                                                  \
      return inv ? VEK_FN(zq_ownscDftOutOrdInv_Fact_##T) : VEK_FN(zq_ownscDftOutOrdFwd_Fact_##T);                  \
    }                                                                                                              \
    static auto driver(bool inv) {                                                                                 \
      return inv ? VEK_FN(zq_ownscDftInv_OutOrd_##T) : VEK_FN(zq_ownscDftFwd_OutOrd_##T);                          \
    }                                                                                                              \
    DT_ENTRY(reord, zq_ownscDftReord_##T)                                                                          \
  };
DT_OUTORD_PREC(double, 64fc)
DT_OUTORD_PREC(float, 32fc)
#undef DT_OUTORD_PREC

template <class R>
void* base_table(int n) {
  // The choice is an ordinary conditional, so both calls are compiled for either R.
  return sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftBase_64f)(n) : VEK_FN(zq_ownsCreateTabDftBase_32f)(n);
}
template <class R>
void* direct_table(int n) {
  // The roots are needed just while the direct table is built; releasing them here relies on the
  // direct table not pointing into them. The caller owns the returned table and frees it with
  // zq_zorsFree.
  void* b = base_table<R>(n);
  void* t = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftDir_64f)(n, b, n) : VEK_FN(zq_ownsCreateTabDftDir_32f)(n, b, n);
  VEK_FN(zq_zorsFree)(b);
  return t;
}
// Covers the factor kernels. As a test for a first-pass prime it holds as long as p is not 2 or 4,
// for which prime() returns nullptr.
bool dedicated(int r) { return r == 2 || r == 3 || r == 4 || r == 5 || r == 7 || r == 11 || r == 13; }

// A plan of radices r_0 … r_a and the first-pass prime p, laid out as the plan builder does.
template <class R>
struct plan {
  // Holds raw pointers into twiddles and tables, so it may be used only while this plan is alive.
  dt::dft_spec<R> rec{};
  std::vector<std::vector<cx<R>>> twiddles;
  // Direct tables that came from the library's allocator and need zq_zorsFree; the twiddles above
  // release themselves.
  std::vector<void*> tables;
  // n starts at 1 because the constructor multiplies the radices into it; a is the index of the
  // last radix, the one that runs right after the prime pass.
  int n = 1, p = 0, a = 0;
  plan(std::vector<int> radices, int prime) : p(prime), a(static_cast<int>(radices.size()) - 1) {
    for (int r : radices) n *= r;
    n *= p;
    rec.last_pair = a;
    // Compared below with the points left in one sub-transform, so the same chain can get
    // different block counts in double and single.
    const int T = sizeof(R) == 8 ? 500 : 2000;
    int rest = n, earlier = 1;
    for (int j = 0; j <= a; ++j) {
      rest /= radices[j];
      // The three lengths of a stage satisfy earlier · radix · rest = n. For radices 4, 17 and
      // prime 19 (n = 1292), stage 0 gets rest 323 and earlier 1, stage 1 gets rest 19 and earlier
      // 4.
      rec.stages[j] = {radices[j], rest, earlier, 0, nullptr, nullptr};
      earlier *= radices[j];
    }
    // The prime pass sits one slot after the radices; its direct table is filled in further down,
    // and only for p above 13.
    rec.stages[a + 1].radix = p;
    // u is the length of the sub-transform that stage j splits and v the number of blocks it
    // handles per call. While u exceeds T, v is held back, so the next stage works on one
    // sub-transform at a time. Radices 2, 4, 3, 7, 11 in double: u = 1848 keeps v at 1, then 168
    // is below 500, and stages 4 to 0 get the counts 1, 1, 7, 21, 84. In single 1848 is below 2000
    // and they get 1, 11, 77, 231, 924.
    int u = n / p, v = 1;
    for (int j = a; j >= 0; --j) {
      rec.stages[j].block_count = v;
      // Stage 1 multiplies v whatever the length, so stage 0 takes all the blocks that one block
      // of stage 1 produces.
      if (u <= T || j == 1) v *= radices[j];
      u /= radices[j];
    }
    const auto* base = static_cast<const cx<R>*>(base_table<R>(n));
    twiddles.resize(a + 1);
    // rho[b] is the frequency index already resolved for block b. After the prime pass, block b
    // simply holds frequency b.
    std::vector<int> rho(p);
    for (int b = 0; b < p; ++b) rho[b] = b;
    for (int j = a; j >= 0; --j) {
      const int r = radices[j], B = rec.stages[j].remaining_length, L = rec.stages[j].earlier_product;
      // Dedicated kernels take r − 1 twiddles per block, as the root for k = 0 is 1; the generic
      // kernel's table keeps that entry and has r per block.
      const bool ded = dedicated(r);
      auto& t = twiddles[j];
      // The index stays below n, since k < r, rho[b] < B and r · L · B = n. With radices 4, 17 and
      // prime 19, stage 1 has L = 4, so block 2 and k = 3 take root 3 · 4 · 2 = 24.
      for (int b = 0; b < B; ++b)
        for (int k = ded ? 1 : 0; k < r; ++k) t.push_back(base[int64_t(k) * L * rho[b] % n]);
      // Taken after the last push_back, because growth would move the data; the outer vector was
      // sized beforehand for the same reason.
      rec.stages[j].twiddle_table = t.data();
      if (!ded) tables.push_back(rec.stages[j].direct_table = direct_table<R>(r));
      // Block i splits into r blocks stored side by side, and output k adds k · B to its
      // frequency. Continuing the example, block 2 with k = 3 becomes block 17 · 2 + 3 = 37 with
      // frequency 2 + 3 · 19 = 59, which stage 0 then uses with L = 1.
      std::vector<int> next(B * r);
      for (int i = 0; i < B; ++i)
        for (int k = 0; k < r; ++k) next[r * i + k] = rho[i] + k * B;
      rho = next;
    }
    // A prime up to 13 must have a dedicated first-pass kernel, since no direct table is made for
    // it.
    if (p > 13) tables.push_back(rec.stages[a + 1].direct_table = direct_table<R>(p));
    // The twiddles were copied out by value, so the roots can go; the cast only removes the const
    // added above.
    VEK_FN(zq_zorsFree)(const_cast<cx<R>*>(base));
  }
  ~plan() {
    for (void* t : tables) VEK_FN(zq_zorsFree)(t);
  }
  // The natural index held at storage position P.
  int64_t index_at(int64_t P) const {
    // Peels off digits from the slowest-varying one: the prime's first, then radix a down to radix
    // 0, while mult grows from p. For radices 4, 17 and prime 19 (c = 68), P = 75 gives 1 with
    // remainder 7; 7 / 4 = 1 adds 19, and the remaining 3 adds 3 · 323, so K = 989.
    const int c = n / p;
    int64_t K = P / c, rem = P % c, mult = p;
    for (int j = a; j >= 0; --j) {
      const int G = rec.stages[j].earlier_product;
      K += mult * (rem / G);
      rem %= G;
      mult *= rec.stages[j].radix;
    }
    return K;
  }
  // Breadth-first through the kernels, whatever the length.
  void breadth_first(bool inv, const cx<R>* src, cx<R>* dst, void* scratch) const {
    // Blocks within a stage do not depend on one another, so finishing each stage before starting
    // the next must give the same bits as any depth-first order.
    const int c = n / p;
    auto prime = [&](const cx<R>* s, cx<R>* d) {
      if (dedicated(p))
        prec<R>::prime(p, inv)(s, d, c);
      else
        prec<R>::gprime(inv)(s, d, p, c, rec.stages[a + 1].direct_table, scratch);
    };
    // g is the distance between the inputs of one butterfly, so a block spans radix · g values.
    // The dedicated kernel takes the whole range of blocks in one call, the generic one a single
    // block index.
    auto stage = [&](int j, const cx<R>* s, cx<R>* d, int g, int count) {
      const dt::dft_stage& st = rec.stages[j];
      const auto* tw = static_cast<const cx<R>*>(st.twiddle_table);
      if (dedicated(st.radix))
        prec<R>::fact(st.radix, inv)(s, d, g, 0, count, tw);
      else
        for (int b = 0; b < count; ++b) prec<R>::gfact(inv)(s, d, st.radix, g, b, st.direct_table, tw, scratch);
    };
    if (!inv) {
      prime(src, dst);
      // count · radix · g = n holds at each stage. With 4, 17 and prime 19, stage 1 runs 19 blocks
      // at g = 4 and stage 0 runs 323 blocks at g = 1.
      int count = p, g = c;
      for (int j = a; j >= 0; --j) {
        g /= rec.stages[j].radix;
        stage(j, dst, dst, g, count);
        count *= rec.stages[j].radix;
      }
    } else {
      // The forward order reversed: g grows from 1 back to c and the prime pass comes last. Only
      // stage 0 reads src, so a separate source keeps its contents.
      int g = 1;
      for (int j = 0; j <= a; ++j) {
        stage(j, j == 0 ? src : dst, dst, g, n / (g * rec.stages[j].radix));
        g *= rec.stages[j].radix;
      }
      prime(dst, dst);
    }
  }
};

template <class R>
class OutOrd : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(OutOrd, Precisions);

TYPED_TEST(OutOrd, PrimeKernels) {
  using R = TypeParam;
  vt::Rng rng(21);
  vt::NoLeakedBlocks nl;
  for (int p : {3, 5, 7, 11, 13, 17, 19, 23, 13}) {
    static int round = 0;
    const bool generic = p > 13 || round++ == 8;  // the last 13 through the generic kernel
    void* tab = direct_table<R>(p);
    std::vector<R> scratch(2 * p);
    // c transforms lie interleaved, with transform i at i, i + c, i + 2c and so on. For p = 3 and
    // c = 6, transform 2 uses positions 2, 8 and 14, for input and output alike.
    for (int c : {1, 6}) {
      std::vector<cx<R>> x(p * c), y(p * c), z(p * c), w(p * c);
      rng.fill(x.data(), p * c);
      auto run = [&](bool inv, const cx<R>* s, cx<R>* d) {
        if (generic)
          prec<R>::gprime(inv)(s, d, p, c, tab, scratch.data());
        else
          prec<R>::prime(p, inv)(s, d, c);
      };
      for (bool inv : {false, true}) {
        run(inv, x.data(), y.data());
        for (int i = 0; i < c; ++i) {
          std::vector<dt::lcx> v(p);
          for (int m = 0; m < p; ++m) v[m] = dt::lcx(x[i + m * c].re, x[i + m * c].im);
          // The forward transform has the negative exponent and the inverse the positive one.
          const auto ref = dt::dft(v, inv ? 1 : -1);
          EXPECT_LE(dt::rel_error(ref, [&](int k) { return dt::lcx(y[i + k * c].re, y[i + k * c].im); }),
                    dt::bound<R>(p))
              << p << " c " << c;
        }
        z = x;
        run(inv, z.data(), z.data());
        ASSERT_TRUE(dt::same(z.data(), y.data(), p * c));
      }
      // The loop above ended with the inverse, so y has to be filled with the forward result
      // again.
      run(false, x.data(), y.data());
      run(true, y.data(), w.data());
      std::vector<dt::lcx> want(p * c);
      // Neither direction divides by p, hence the factor on the round trip.
      for (int i = 0; i < p * c; ++i) want[i] = dt::lcx(x[i].re, x[i].im) * (long double)p;
      EXPECT_LE(dt::rel_error(want, [&](int i) { return dt::lcx(w[i].re, w[i].im); }), dt::bound<R>(p));
    }
    VEK_FN(zq_zorsFree)(tab);
  }
}

// The dedicated radices hold their decimal constants (single: rounded to float): the transform of
// a unit impulse at input 1 yields output k = (C[k], N[k]) exactly, in the first-pass and the factor
// kernels (block 0, unit twiddles).
TYPED_TEST(OutOrd, DedicatedConstants) {
  using R = TypeParam;
  // For each prime, the (p − 1) / 2 cosines of 2πk/p come first, then as many negated sines of the
  // same angles.
  const std::vector<std::pair<int, std::vector<double>>> consts = {
      {3, {-0.5, -0.8660254037844386}},
      {5, {0.30901699437494745, -0.8090169943749473, -0.9510565162951535, -0.5877852522924732}},
      {7,
       {0.6234898018587336, -0.22252093395631434, -0.900968867902419, -0.7818314824680298, -0.9749279121818236,
        -0.43388373911755823}},
      {11,
       {0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285, -0.9594929736144974,
        -0.5406408174555976, -0.9096319953545183, -0.9898214418809328, -0.7557495743542583, -0.28173255684142967}},
      {13,
       {0.8854560256532099, 0.5680647467311559, 0.120536680255323, -0.35460488704253545, -0.7485107481711012,
        -0.970941817426052, -0.4647231720437685, -0.8229838658936564, -0.992708874098054, -0.9350162426854148,
        -0.6631226582407952, -0.23931566428755768}}};
  for (const auto& [p, v] : consts) {
    const int h = (p - 1) / 2;
    // One nonzero input of exactly 1 and unit twiddles leave nothing to round, so each output is
    // the kernel's own constant and can be compared bit for bit.
    std::vector<cx<R>> x(p, cx<R>{0, 0}), y(p), z(p), tw(p - 1, cx<R>{1, 0});
    x[1] = {1, 0};
    prec<R>::prime(p, false)(x.data(), y.data(), 1);
    prec<R>::fact(p, false)(x.data(), z.data(), 1, 0, 1, tw.data());
    for (int k = 1; k <= h; ++k) {
      // With p = 5 and h = 2, k = 2 reads v[1] = −0.809… and v[3] = −0.587…. Here n is the
      // imaginary part, not a length. Outputs above h repeat these values with the sine's sign
      // flipped and are not compared.
      const R c = static_cast<R>(v[k - 1]), n = static_cast<R>(v[h + k - 1]);
      EXPECT_BITEQ(y[k].re, c) << p << " " << k;
      EXPECT_BITEQ(y[k].im, n) << p << " " << k;
      EXPECT_BITEQ(z[k].re, c) << p << " " << k;
      EXPECT_BITEQ(z[k].im, n) << p << " " << k;
    }
  }
}

TYPED_TEST(OutOrd, FactorPasses) {
  using R = TypeParam;
  vt::Rng rng(22);
  vt::NoLeakedBlocks nl;
  for (int r : {2, 3, 4, 5, 7, 11, 13, 17, 19}) {
    const bool ded = dedicated(r);
    void* tab = ded ? nullptr : direct_table<R>(r);
    std::vector<R> scratch(2 * r);
    // Twiddles per block, matching the two table layouts: dedicated kernels leave out the entry
    // for k = 0.
    const int per = ded ? r - 1 : r;
    for (int len : {1, 3}) {
      const int blocks = 4, n = blocks * r * len;
      // Block 0 unit twiddles, the others random points on the unit circle.
      std::vector<cx<R>> tw(blocks * per);
      for (int b = 0; b < blocks; ++b)
        for (int t = 0; t < per; ++t) {
          // Any angle will do because the inverse undoes the forward's twiddles, but the modulus
          // must be 1 or the round trip would not be r times the input.
          const double ang = b == 0 ? 0 : rng.uniform(0, 6.283185307179586);
          tw[b * per + t] = {R(std::cos(ang)), R(-std::sin(ang))};
        }
      std::vector<cx<R>> x(n), y(n), z(n), back(n);
      rng.fill(x.data(), n);
      auto run = [&](bool inv, const cx<R>* s, cx<R>* d, int first, int count) {
        if (ded)
          prec<R>::fact(r, inv)(s, d, len, first, count, tw.data());
        else
          for (int b = first; b < first + count; ++b)
            prec<R>::gfact(inv)(s, d, r, len, b, tab, tw.data(), scratch.data());
      };
      // Block 0 with unit twiddles: the plain r-point DFT of each butterfly.
      for (bool inv : {false, true}) {
        run(inv, x.data(), y.data(), 0, 1);
        for (int j = 0; j < len; ++j) {
          std::vector<dt::lcx> v(r);
          // Butterfly j takes every len-th value from j on: with r = 4, len = 3 and j = 1 these
          // are 1, 4, 7 and 10.
          for (int k = 0; k < r; ++k) v[k] = dt::lcx(x[j + k * len].re, x[j + k * len].im);
          const auto ref = dt::dft(v, inv ? 1 : -1);
          EXPECT_LE(dt::rel_error(ref, [&](int k) { return dt::lcx(y[j + k * len].re, y[j + k * len].im); }),
                    dt::bound<R>(r))
              << r << " len " << len;
        }
      }
      // Forward then inverse over all blocks: r times the input; in place = out of place.
      run(false, x.data(), y.data(), 0, blocks);
      z = x;
      run(false, z.data(), z.data(), 0, blocks);
      ASSERT_TRUE(dt::same(z.data(), y.data(), n)) << r;
      run(true, y.data(), back.data(), 0, blocks);
      std::vector<dt::lcx> want(n);
      for (int i = 0; i < n; ++i) want[i] = dt::lcx(x[i].re, x[i].im) * (long double)r;
      EXPECT_LE(dt::rel_error(want, [&](int i) { return dt::lcx(back[i].re, back[i].im); }), dt::bound<R>(r)) << r;
      // Blocks 1 and 2 only, out of place: blocks 0 and 3 of the destination keep their contents,
      // and the values equal those of the whole run.
      std::vector<cx<R>> part(n, cx<R>{R(9), R(9)});
      run(false, x.data(), part.data(), 1, 2);
      for (int i = 0; i < n; ++i) {
        // A block covers r · len consecutive values; with r = 4 and len = 3, block 1 is 12 … 23
        // and block 2 is 24 … 35.
        const int b = i / (r * len);
        if (b == 1 || b == 2)
          ASSERT_TRUE(dt::same(&part[i], &y[i], 1));
        else
          ASSERT_TRUE(part[i].re == R(9) && part[i].im == R(9));
      }
      if (ded) {
        std::vector<cx<R>> none(n, cx<R>{R(9), R(9)});
        // A zero count and a negative one must both return without writing. The generic kernel
        // takes a block index instead of a count, so this applies to dedicated radices alone.
        prec<R>::fact(r, false)(x.data(), none.data(), len, 0, 0, tw.data());
        prec<R>::fact(r, true)(x.data(), none.data(), len, 0, -1, tw.data());
        for (auto& v : none) ASSERT_TRUE(v.re == R(9) && v.im == R(9));
      } else {
        // The generic forward kernel skips block 0's twiddles: the same bits as the first-pass
        // kernel, which has none.
        std::vector<cx<R>> g(r * len), h(r * len);
        prec<R>::gfact(false)(x.data(), g.data(), r, len, 0, tab, tw.data(), scratch.data());
        prec<R>::gprime(false)(x.data(), h.data(), r, len, tab, scratch.data());
        ASSERT_TRUE(dt::same(g.data(), h.data(), r * len));
      }
    }
    if (tab) VEK_FN(zq_zorsFree)(tab);
  }
}

// Radices are listed from stage 0 up, the reverse of the forward order: {4, 17} with prime 19 runs
// 19, then 17, then 4.
struct chain {
  std::vector<int> radices;
  int prime;
};

TYPED_TEST(OutOrd, ChainsAgainstFftwAtDigitReversedIndices) {
  using R = TypeParam;
  vt::Rng rng(23);
  vt::NoLeakedBlocks nl;
  std::vector<chain> chains = {{{4, 17}, 19}, {{2, 4, 3, 3}, 5}, {{2, 3, 7, 11}, 13}, {{4, 4, 5, 5}, 5}};
  // The chains above have n / p = 68, 72, 462 and 400, below both thresholds. The added ones have
  // 1848, 1140 and 4620: all three pass 500, so double holds back block counts, while in single
  // only 4620 passes 2000.
  if (!dt::emulated())
    chains.insert(chains.end(), {{{2, 4, 3, 7, 11}, 13}, {{4, 3, 5, 19}, 17}, {{4, 3, 5, 7, 11}, 13}});
  for (const chain& ch : chains) {
    const plan<R> pl(ch.radices, ch.prime);
    const int n = pl.n;
    // The kernel tests give a generic radix r 2r reals of scratch; this covers sizes up to 32, and
    // the largest here is 19.
    std::vector<R> scratch(2 * 32);
    std::vector<cx<R>> x(n), y(n), z(n), back(n), model(n);
    rng.fill(x.data(), n);
    prec<R>::driver(false)(&pl.rec, x.data(), y.data(), scratch.data());
    const auto ref = dt::dft(dt::widen<R>(x.data(), n), -1);
    std::vector<dt::lcx> want(n);
    // Puts the natural-order reference into the driver's storage order, so position P is compared
    // with frequency index_at(P).
    for (int P = 0; P < n; ++P) want[P] = ref[pl.index_at(P)];
    EXPECT_LE(dt::rel_error(want, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(n)) << n;
    // The driver's order (depth-first above the threshold) gives the breadth-first bits.
    pl.breadth_first(false, x.data(), model.data(), scratch.data());
    ASSERT_TRUE(dt::same(y.data(), model.data(), n)) << "forward, n = " << n;
    z = x;
    prec<R>::driver(false)(&pl.rec, z.data(), z.data(), scratch.data());
    ASSERT_TRUE(dt::same(z.data(), y.data(), n));
    // Inverse: natural order, N times the input; out of place leaves its source alone.
    const std::vector<cx<R>> keep(y);
    prec<R>::driver(true)(&pl.rec, y.data(), back.data(), scratch.data());
    ASSERT_TRUE(dt::same(y.data(), keep.data(), n));
    std::vector<dt::lcx> nx(n);
    for (int i = 0; i < n; ++i) nx[i] = dt::lcx(x[i].re, x[i].im) * (long double)n;
    EXPECT_LE(dt::rel_error(nx, [&](int i) { return dt::lcx(back[i].re, back[i].im); }), dt::bound<R>(n)) << n;
    pl.breadth_first(true, keep.data(), model.data(), scratch.data());
    ASSERT_TRUE(dt::same(back.data(), model.data(), n)) << "inverse, n = " << n;
    // Has to come last, because the in-place inverse overwrites the spectrum in y.
    prec<R>::driver(true)(&pl.rec, y.data(), y.data(), scratch.data());
    ASSERT_TRUE(dt::same(y.data(), back.data(), n));
  }
}

TYPED_TEST(OutOrd, LaneSplitReorder) {
  using R = TypeParam;
  // A group is g reals followed by g imaginary parts, two 16-byte vectors in all, and n is always
  // a multiple of g here.
  constexpr int g = sizeof(R) == 8 ? 2 : 4;  // complex values per group
  for (int offset : {0, 1}) {                // 16-byte aligned, and one real past it
    for (int n : {0, g, 3 * g, 17 * g}) {
      // One complex value past n serves as a guard; the 8 spare reals cover rounding up to 16
      // bytes and the offset.
      std::vector<R> store(2 * (n + 1) + 8);
      R* f = reinterpret_cast<R*>((reinterpret_cast<uintptr_t>(store.data()) + 15) & ~uintptr_t(15)) + offset;
      auto* d = reinterpret_cast<cx<R>*>(f);
      for (int i = 0; i < 2 * (n + 1); ++i) f[i] = R(i);
      prec<R>::reord()(d, n);
      for (int v = 0; v < n; ++v) {
        // Each real was set to its own index, so the result shows where it came from. In single, v
        // = 5 is lane 1 of group 1, and its parts come from reals 9 and 13.
        const int grp = v / g, lane = v % g;
        ASSERT_EQ(d[v].re, R(2 * g * grp + lane));
        ASSERT_EQ(d[v].im, R(2 * g * grp + g + lane));
      }
      ASSERT_EQ(d[n].re, R(2 * n));  // past the groups: untouched
      ASSERT_EQ(d[n].im, R(2 * n + 1));
      // Twice restores the double layout's input (exchanging the middle two reals of each group).
      if (sizeof(R) == 8) {
        prec<R>::reord()(d, n);
        for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(f[i], R(i));
      }
    }
  }
}

}  // namespace
