// The direct one-dimensional convolution and correlation entries: every output bit for bit
// against the scalar model of the member tables over strides, shifts and decimations; the
// designed fixtures whose values show one order; the argument checks in table order; the copy
// rules and the scratch blocks through the core's counting allocator.
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conv_model.hpp"
#include "support/vek_test.hpp"

namespace {

using cm::i64;
using cm::op;
using cm::pair;

template <class E>
using entry_fn = int(const E*, int, const E*, int, E*, int, int, int, int, int, int);
template <class E>
using entry_nd_fn = int(const E*, int, const E*, int, E*, int, int, int, int, int);

const char* pair_name(pair p) {
  switch (p) {
    case pair::cc: return "cc";
    case pair::cz: return "cz";
    case pair::dd: return "dd";
    case pair::sd: return "sd";
    case pair::ss: return "ss";
    case pair::zz: return "zz";
  }
  return "";
}
template <pair P>
entry_fn<typename cm::types<P>::elem>* entry(op o) {
  const std::string name = std::string("vek_conv_qj_") + pair_name(P) + "direct_1d_" + (o == op::conv ? "conv" : "corr") + "_de";
  return vt::fn<entry_fn<typename cm::types<P>::elem>>(name.c_str());
}

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// Values over many binades, so that a different grouping shows in the last bits.
template <class E>
E random_value(vt::Rng& rng) {
  auto part = [&] { return rng.uniform() * std::ldexp(1.0, int(rng.uniform(-12, 12))); };
  if constexpr (vt::is_complex<E>) {
    const double re = part(), im = part();
    return vt::make<E>(re, im);
  } else {
    return E(part());
  }
}

// A strided layout of the element-order vector e: element k at k*s (s > 0) or (n-1-k)*(-s).
template <class E>
std::vector<E> lay_out(const std::vector<E>& e, i64 s) {
  const i64 n = i64(e.size());
  std::vector<E> buf(size_t(s == 0 ? 1 : (n - 1) * std::abs(s) + 1), vt::make<E>(-7.0, 3.0));
  for (i64 k = 0; k < n; ++k) buf[size_t(s > 0 ? k * s : (n - 1 - k) * -s)] = e[k];
  return buf;
}

struct shape {
  int xshape, yshape;
};
const shape shapes[] = {{1, 1}, {1, 9}, {3, 10}, {4, 4}, {5, 5}, {6, 12}, {8, 6}, {2, 9},
                        {9, 2}, {17, 40}, {40, 17}, {13, 13}, {64, 150}};
const int strides[][2] = {{1, 1}, {2, 1}, {1, 2}, {-1, 1}, {1, -3}, {0, 1}, {1, 0}, {-1, -3}, {2, 2}};

template <pair P>
void check_against_model(op o) {
  using E = typename cm::types<P>::elem;
  auto* f = entry<P>(o);
  vt::Rng rng(P == pair::cc ? 1 : P == pair::cz ? 2 : P == pair::dd ? 3 : P == pair::sd ? 4 : P == pair::ss ? 5 : 6);
  int calls = 0, failures = 0;
  for (const shape& sh : shapes)
    for (const auto& st : strides)
      for (int dec : {1, 2, 3, 12})
        for (int offset : {0, 1, 5})
          for (int zwant : {3, 5, 9, 1000}) {
            if (++calls, emulated() && calls % 11 != 0) continue;
            const i64 first = o == op::conv ? 0 : 1 - sh.xshape;
            const i64 last = o == op::conv ? sh.xshape + sh.yshape - 2 : sh.yshape - 1;
            const i64 start = first + offset;
            if (start > last) continue;
            const int zshape = int(std::min<i64>(zwant, (last - start) / dec + 1));
            std::vector<E> x(sh.xshape), y(sh.yshape);
            for (E& v : x) v = random_value<E>(rng);
            for (E& v : y) v = random_value<E>(rng);
            if (st[0] == 0) x.assign(x.size(), x[0]);
            if (st[1] == 0) y.assign(y.size(), y[0]);
            const std::vector<E> xb = lay_out(x, st[0]), yb = lay_out(y, st[1]);
            const int zstride = (calls & 1) ? -2 : 1;
            std::vector<E> zb(size_t((zshape - 1) * std::abs(zstride) + 1), vt::make<E>(99.0, -99.0));
            ASSERT_EQ(f(xb.data(), st[0], yb.data(), st[1], zb.data(), zstride, sh.xshape, sh.yshape, int(start), zshape,
                        dec),
                      0);
            const std::vector<E> want = cm::entry<P>(o, x, st[0], y, st[1], start, zshape, dec);
            for (i64 i = 0; i < zshape; ++i) {
              const i64 at = zstride > 0 ? i * zstride : (zshape - 1 - i) * -zstride;
              if (!vt::same_bits(zb[size_t(at)], want[size_t(i)]) && ++failures <= 5)
                ADD_FAILURE() << pair_name(P) << (o == op::conv ? " conv" : " corr") << " x " << sh.xshape << "/"
                              << st[0] << " y " << sh.yshape << "/" << st[1] << " start " << start << " dec " << dec
                              << " zshape " << zshape << " output " << i << ": " << vt::hex(zb[size_t(at)])
                              << " want " << vt::hex(want[size_t(i)]);
            }
            // Elements between the outputs keep their contents.
            if (zstride == -2)
              for (i64 i = 1; i < i64(zb.size()); i += 2) EXPECT_TRUE(vt::same_bits(zb[size_t(i)], vt::make<E>(99.0, -99.0)));
          }
  EXPECT_EQ(failures, 0);
}

TEST(DirectOneDimensional, EveryMemberMatchesTheModelBitForBit) {
  vt::NoLeakedBlocks blocks;
  for (op o : {op::conv, op::corr}) {
    check_against_model<pair::cc>(o);
    check_against_model<pair::cz>(o);
    check_against_model<pair::dd>(o);
    check_against_model<pair::sd>(o);
    check_against_model<pair::ss>(o);
    check_against_model<pair::zz>(o);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

// Runs the member's correlation (or convolution) on real data given as doubles.
template <pair P>
std::vector<double> run_real(op o, const std::vector<double>& xd, int xstride, const std::vector<double>& yd,
                             int ystride, int start, int zshape, int dec) {
  using E = typename cm::types<P>::elem;
  std::vector<E> x, y;
  for (double v : xd) x.push_back(vt::make<E>(v));
  for (double v : yd) y.push_back(vt::make<E>(v));
  std::vector<E> z(static_cast<size_t>(zshape));
  EXPECT_EQ(entry<P>(o)(x.data(), xstride, y.data(), ystride, z.data(), 1, int(xd.size()), int(yd.size()), start,
                        zshape, dec),
            0);
  std::vector<double> out;
  for (const E& v : z) out.push_back(double(vt::re(v)));
  return out;
}

// The values the order of each member decides, from the designed fixtures.
TEST(DirectOneDimensional, DesignedFixturesShowEachOrder) {
  const double t30 = std::ldexp(1.0, 30), t60 = std::ldexp(1.0, 60), tm30 = std::ldexp(1.0, -30);
  using V = std::vector<double>;
  // cc: the group of four shares all four products: (2^30 - 2^30) + (1 + 1) = 2; alone, left to
  // right, 1; with a zero y stride (in place: y long against the work) a running sum, 1.
  EXPECT_EQ(run_real<pair::cc>(op::corr, {t30, 1, -t30, 1}, 1, V(7, 1.0), 1, 0, 4, 1), V(4, 2.0));
  EXPECT_EQ(run_real<pair::cc>(op::corr, {t30, 1, -t30, 1}, 1, V(7, 1.0), 1, 0, 3, 1), V(3, 1.0));
  EXPECT_EQ(run_real<pair::cc>(op::corr, {t30, 1, -t30, 1}, 1, V(9, 1.0), 0, 0, 4, 1), V(4, 1.0));
  // One output alone of five products: the four-element scheme keeps the 1 apart (cc 1), the
  // double running sum loses it against 2^60 (cz 0); with 2^30 both keep it; y stride 2 changes
  // nothing.
  const V y60 = {t60, 1, -t60, 0, 0}, y30 = {t30, 1, -t30, 0, 0};
  EXPECT_EQ(run_real<pair::cc>(op::corr, V(5, 1.0), 1, y60, 1, 0, 1, 1), V{1.0});
  EXPECT_EQ(run_real<pair::cz>(op::corr, V(5, 1.0), 1, y60, 1, 0, 1, 1), V{0.0});
  EXPECT_EQ(run_real<pair::cc>(op::corr, V(5, 1.0), 1, y30, 1, 0, 1, 1), V{1.0});
  EXPECT_EQ(run_real<pair::cz>(op::corr, V(5, 1.0), 1, y30, 1, 0, 1, 1), V{1.0});
  {
    V y2;
    for (double v : y60) y2.insert(y2.end(), {v, 5.0});
    std::vector<vek_complex8> x(5, vek_complex8{1, 0}), y, z(1);
    for (double v : y2) y.push_back(vek_complex8{float(v), 0});
    ASSERT_EQ(entry<pair::cc>(op::corr)(x.data(), 1, y.data(), 2, z.data(), 1, 5, 5, 0, 1, 1), 0);
    EXPECT_EQ(z[0].re, 1.0f);
  }
  // cz: (head + common) + tail in double, 2^-30 stored; cc 0; both 1 for output 3.
  EXPECT_EQ(run_real<pair::cz>(op::corr, {tm30, 1, -1}, 1, V(4, 1.0), 1, -1, 4, 1),
            (V{0.0, double(float(tm30)), double(float(tm30)), 1.0}));
  EXPECT_EQ(run_real<pair::cc>(op::corr, {tm30, 1, -1}, 1, V(4, 1.0), 1, -1, 4, 1)[1], 0.0);
  EXPECT_EQ(run_real<pair::cc>(op::corr, {tm30, 1, -1}, 1, V(4, 1.0), 1, -1, 4, 1)[3], 1.0);
  // The head before the tail: output 1 is 0 (the tail first would give 1).
  EXPECT_EQ(run_real<pair::cc>(op::corr, V(8, 1.0), 1, {1, t30, 0, 0, -t30, 0}, 1, -2, 4, 1)[1], 0.0);
  EXPECT_EQ(run_real<pair::cz>(op::corr, V(8, 1.0), 1, {1, t60, 0, 0, -t60, 0}, 1, -2, 4, 1)[1], 0.0);
  // A group without common range: 2, 11, 20, 9 in every member.
  const V nine = {1, 2, 3, 4, 5, 6, 7, 8, 9}, want = {2, 11, 20, 9};
  EXPECT_EQ(run_real<pair::cc>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  EXPECT_EQ(run_real<pair::cz>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  EXPECT_EQ(run_real<pair::dd>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  EXPECT_EQ(run_real<pair::sd>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  EXPECT_EQ(run_real<pair::ss>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  EXPECT_EQ(run_real<pair::zz>(op::corr, {1, 2}, 1, nine, 1, -1, 4, 3), want);
  // sd: products summing to 1 + 2^-30 in double store 1.0 (one rounding, at the end).
  EXPECT_EQ(run_real<pair::sd>(op::corr, {1, tm30}, 1, {1, 1}, 1, 0, 1, 1), V{1.0});
  // The worked examples: (1, 2, 3) * (1, 1) trades places; the correlation of (1, 2) and (1, 2, 3).
  EXPECT_EQ(run_real<pair::ss>(op::conv, {1, 2, 3}, 1, {1, 1}, 1, 0, 4, 1), (V{1, 3, 5, 3}));
  EXPECT_EQ(run_real<pair::dd>(op::conv, {1, 2, 3}, 1, {1, 1}, 1, 0, 4, 1), (V{1, 3, 5, 3}));
  EXPECT_EQ(run_real<pair::zz>(op::conv, {1, 2, 3}, -1, {1, 1}, 0, 0, 4, 1), (V{3, 5, 3, 1}));
  EXPECT_EQ(run_real<pair::ss>(op::corr, {1, 2}, 1, {1, 2, 3}, 1, -1, 4, 1), (V{2, 5, 8, 3}));
  EXPECT_EQ(run_real<pair::cz>(op::corr, {1, 2}, 1, {1, 2, 3}, 1, -1, 4, 1), (V{2, 5, 8, 3}));
}

// The single-precision real entries without decimation give the bits of decimation 1.
TEST(DirectOneDimensional, SingleRealWithoutDecimationEqualsDecimationOne) {
  auto* conv_nd = vt::fn<entry_nd_fn<float>>("vek_conv_qj_ssdirect_1d_conv_nd");
  auto* corr_nd = vt::fn<entry_nd_fn<float>>("vek_conv_qj_ssdirect_1d_corr_nd");
  vt::Rng rng(8);
  for (int xs : {1, 2, -1, 0})
    for (int n : {3, 9, 20}) {
      std::vector<float> x(size_t(n * 2)), y(64);
      rng.fill(x.data(), x.size());
      rng.fill(y.data(), y.size());
      std::vector<float> a(40), b(40);
      for (op o : {op::conv, op::corr}) {
        const int start = o == op::conv ? 2 : -1, zshape = o == op::conv ? 30 : 25;
        auto* de = entry<pair::ss>(o);
        auto* nd = o == op::conv ? conv_nd : corr_nd;
        ASSERT_EQ(de(x.data(), xs, y.data(), 2, a.data(), 1, n, 30, start, zshape, 1), 0);
        ASSERT_EQ(nd(x.data(), xs, y.data(), 2, b.data(), 1, n, 30, start, zshape), 0);
        for (int i = 0; i < zshape; ++i) EXPECT_BITEQ(a[i], b[i]) << i;
        // Without a decimation the last output limit still holds.
        const int last = o == op::conv ? n + 30 - 1 : 30;
        EXPECT_EQ(nd(x.data(), xs, y.data(), 2, b.data(), 1, n, 30, start, last - start + 1), -2303);
      }
    }
}

// The checks in table order, the limits exactly (32-bit sums that wrap are still refused).
TEST(DirectOneDimensional, ArgumentChecksInTableOrder) {
  double x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 3, 4}, z[8] = {};
  for (op o : {op::conv, op::corr}) {
    auto* f = entry<pair::dd>(o);
    const int first = o == op::conv ? 0 : 1 - 3, last = o == op::conv ? 3 + 4 - 2 : 4 - 1;
    EXPECT_EQ(f(nullptr, 1, y, 1, z, 1, 0, 4, 0, 1, 1), -2331);  // x before its length
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 0, 4, 0, 1, 1), -2311);
    EXPECT_EQ(f(x, 1, nullptr, 1, z, 1, 3, 0, 0, 1, 1), -2332);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 0, 0, 1, 1), -2312);
    EXPECT_EQ(f(x, 1, y, 1, nullptr, 1, 3, 4, 0, 0, 1), -2333);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, 0, 0, 1), -2313);
    EXPECT_EQ(f(x, 1, y, 1, z, 0, 3, 4, first, 1, 0), -2323);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first - 1, 1, 0), -2302);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, last + 1, 1, 1), -2302);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first, 1, 0), -2303);  // decimation 0, even for one output
    EXPECT_EQ(f(x, 0, y, 0, z, 1, 3, 4, last, 1, 1), 0);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first, last - first + 1, 1), 0);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first, last - first + 2, 1), -2303);
    // start + (zshape - 1) * decimation wraps in 32 bits to a small value: still refused.
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, last, 2, 2147483647), -2303);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first, 65537, 65536), -2303);
  }
  // Nothing is written by a refused call.
  double w[4] = {7, 7, 7, 7};
  EXPECT_EQ(entry<pair::dd>(op::conv)(x, 1, y, 1, w, 1, 3, 4, 6, 1, 1), -2302);
  for (double v : w) EXPECT_EQ(v, 7.0);
}

TEST(DirectOneDimensional, StubsHaveNoKernel) {
  for (const char* p : {"cc", "cz", "dd", "sd", "zz"})
    for (const char* o : {"conv", "corr"}) {
      const std::string name = std::string("vek_conv_qj_") + p + "direct_1d_" + o + "_nd";
      EXPECT_EQ(vt::fn<entry_nd_fn<double>>(name.c_str())(nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0), -2000)
          << name;
    }
}

// The copy rules, seen through the counting allocator: blocks of the element size times the
// length, aligned to 128, released before the entry returns.
TEST(DirectOneDimensional, CopyRulesAndScratchBlocks) {
  std::vector<double> x(8, 1.0), y(40, 1.0), z(40);
  auto calls = [] { return vek_core_test_malloc_calls(); };
  auto* conv = entry<pair::dd>(op::conv);
  auto* corr = entry<pair::dd>(op::corr);
  // Convolution: the reversed copy always; y (stride 2, 10 elements) packed when 7 * 3 > 20, not
  // when 6 * 3 = 18.
  i64 c0 = calls();
  ASSERT_EQ(conv(x.data(), 1, y.data(), 2, z.data(), 1, 3, 10, 0, 7, 1), 0);
  EXPECT_EQ(calls() - c0, 2);
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 10 * 8);
  EXPECT_EQ(vek_core_test_malloc_last_alignment(), 128);
  c0 = calls();
  ASSERT_EQ(conv(x.data(), 1, y.data(), 2, z.data(), 1, 3, 10, 0, 6, 1), 0);
  EXPECT_EQ(calls() - c0, 1);
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 3 * 8);
  c0 = calls();
  ASSERT_EQ(conv(x.data(), 1, y.data(), 1, z.data(), 1, 3, 10, 0, 12, 1), 0);  // stride 1: never packed
  EXPECT_EQ(calls() - c0, 1);
  // Correlation: in place when 2 * 10 > 4 * 3, whatever the strides; dense copies of the strided
  // inputs when 20 <= 30 and 6 <= 100.
  c0 = calls();
  ASSERT_EQ(corr(x.data(), 2, y.data(), 2, z.data(), 1, 3, 10, 0, 4, 1), 0);
  EXPECT_EQ(calls() - c0, 0);
  c0 = calls();
  ASSERT_EQ(corr(x.data(), 2, y.data(), 2, z.data(), 1, 3, 10, 0, 10, 1), 0);
  EXPECT_EQ(calls() - c0, 2);
  EXPECT_EQ(vek_core_test_malloc_last_bytes(), 10 * 8);
  c0 = calls();
  ASSERT_EQ(corr(x.data(), 1, y.data(), 1, z.data(), 1, 3, 10, 0, 10, 1), 0);
  EXPECT_EQ(calls() - c0, 0);
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

// Failure of the first and of the second block: -2001, nothing live, z untouched.
TEST(DirectOneDimensional, ForcedFailuresReleaseEverything) {
  std::vector<vek_complex8> x(8, vek_complex8{1, 1}), y(40, vek_complex8{1, 2});
  for (pair p : {pair::cc, pair::cz})
    for (op o : {op::conv, op::corr})
      for (int nth : {1, 2}) {
        std::vector<vek_complex8> z(12, vek_complex8{5, 5});
        auto* f = p == pair::cc ? entry<pair::cc>(o) : entry<pair::cz>(o);
        vek_core_test_fail_malloc(nth, 0);
        const int st = f(x.data(), 2, y.data(), 3, z.data(), 1, 3, 10, 0, 10, 1);
        vek_core_test_fail_malloc(0, 0);
        EXPECT_EQ(st, -2001) << nth;
        EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
        for (const vek_complex8& v : z) EXPECT_EQ(v.re, 5.0f);
      }
}

// Offsets formed in 64 bits: y with a stride of 2^30 elements reaches element 2 at 2^31 elements
// (16 GiB) from its address. Only the pages read are mapped.
TEST(DirectOneDimensional, OffsetsPastTwoToThe31) {
  const size_t span = (size_t(1) << 31) * sizeof(double) + 4096;
  void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) GTEST_SKIP() << "no address space for the stride test";
  auto* y = static_cast<double*>(base);
  const size_t page = 4096;
  for (size_t k = 0; k < 3; ++k) {
    char* at = reinterpret_cast<char*>(y + k * (size_t(1) << 30));
    char* p = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1));
    ASSERT_EQ(mprotect(p, page, PROT_READ | PROT_WRITE), 0);
    *reinterpret_cast<double*>(at) = double(k + 1);
  }
  const double x[2] = {10, 100};
  double z[2] = {};
  // Correlation in place (2 * 3 > 2 * 2): z = (x0 y0 + x1 y1, x0 y1 + x1 y2).
  EXPECT_EQ(entry<pair::dd>(op::corr)(x, 1, y, 1 << 30, z, 1, 2, 3, 0, 2, 1), 0);
  EXPECT_EQ(z[0], 10 * 1 + 100 * 2);
  EXPECT_EQ(z[1], 10 * 2 + 100 * 3);
  munmap(base, span);
}

}  // namespace
