// The multi-dimensional convolution and correlation through padded DFTs: what the pieces ask of
// the transform interface (lengths by the padding rule, real or complex transforms, settings and
// scale), the splits of rank 1, the blocks in their order, every failure (-2001, -2800) with
// nothing left live and z untouched, the checks, and the result against the direct method.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/vek_test.hpp"
#include "vek/dft.h"

namespace {

using i64 = std::int64_t;

template <class E>
using all_fn = int(int, const E*, const int*, const int*, const E*, const int*, const int*, E*, const int*,
                   const int*, const int*, const int*);

template <class E>
all_fn<E>* entry(const char* pair, const char* method, bool conv) {
  const std::string n = std::string("vek_conv_qj_") + pair + method + (conv ? "_conv_de" : "_corr_de");
  return vt::fn<all_fn<E>>(n.c_str());
}

std::vector<std::string> dft_log() {
  std::vector<std::string> lines;
  for (i64 i = 0; i < vek_core_test_dft_log_size(); ++i) lines.push_back(vek_core_test_dft_log_line(i));
  return lines;
}
std::vector<std::string> creations() {
  std::vector<std::string> c;
  for (const std::string& l : dft_log())
    if (l.rfind("create", 0) == 0) c.push_back(l);
  return c;
}

struct problem {
  std::vector<int> xn, yn;
  std::vector<int> strides(const std::vector<int>& n) const {
    std::vector<int> s(n.size());
    int t = 1;
    for (size_t d = 0; d < n.size(); ++d) {
      s[d] = t;
      t *= n[d];
    }
    return s;
  }
  std::vector<int> full() const {
    std::vector<int> f(xn.size());
    for (size_t d = 0; d < xn.size(); ++d) f[d] = xn[d] + yn[d] - 1;
    return f;
  }
  size_t count(const std::vector<int>& n) const {
    size_t t = 1;
    for (int v : n) t *= size_t(v);
    return t;
  }
  // Runs the whole convolution (or correlation) of method through pair; z returned.
  template <class E>
  int run(const char* pair, const char* method, bool conv, std::vector<E>& z, unsigned seed = 1) const {
    vt::Rng rng(seed);
    std::vector<E> x(count(xn)), y(count(yn));
    rng.fill(x.data(), x.size());
    rng.fill(y.data(), y.size());
    const std::vector<int> f = full(), xs = strides(xn), ys = strides(yn), zs = strides(f), one(xn.size(), 1);
    std::vector<int> start(xn.size());
    for (size_t d = 0; d < xn.size(); ++d) start[d] = conv ? 0 : 1 - xn[d];
    z.assign(count(f), vt::make<E>(7.0, 7.0));
    return entry<E>(pair, method, conv)(int(xn.size()), x.data(), xn.data(), xs.data(), y.data(), yn.data(),
                                        ys.data(), z.data(), f.data(), zs.data(), start.data(), one.data());
  }
};

std::string scale_of(double points) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "set 5 %.17g", 1.0 / points);
  return buf;
}

// The padding rule by rank: an extent of 9 becomes 16 (ranks 1, 2), 12 (3), 10 (4), 9 (5 up);
// 1 becomes 1, 4, 2, 1. Lengths are listed last dimension first; the scale is 1/points.
TEST(FftAll, PaddingRealOrComplexAndSettings) {
  struct row {
    std::vector<int> xn, yn;
    const char* pair;
    std::string create;
    std::vector<std::string> settings;
  };
  const row rows[] = {
      {{5}, {5}, "dd", "create d 33 1 16", {"set 11 44", "set 21 57", "set 10 39", scale_of(16)}},
      {{5, 1}, {5, 1}, "ss", "create s 33 2 1 16", {"set 11 44", "set 21 57", "set 10 39", scale_of(16)}},
      {{5, 1, 1}, {5, 1, 1}, "sd", "create d 32 3 4 4 12", {scale_of(192)}},
      {{5, 1, 1, 1}, {5, 1, 1, 1}, "dd", "create d 32 4 2 2 2 10", {scale_of(80)}},
      {{5, 1, 1, 1, 1}, {5, 1, 1, 1, 1}, "zz", "create d 32 5 1 1 1 1 9", {scale_of(9)}},
      {{2, 3}, {4, 2}, "cc", "create s 32 2 4 8", {scale_of(32)}},
  };
  for (const row& r : rows) {
    const problem p{r.xn, r.yn};
    vek_core_test_dft_log_reset();
    const int64_t live = vek_core_test_dft_live_descriptors();
    int st;
    if (std::string(r.pair) == "dd") {
      std::vector<double> z;
      st = p.run<double>("dd", "fft_all", true, z);
    } else if (std::string(r.pair) == "ss" || std::string(r.pair) == "sd") {
      std::vector<float> z;
      st = p.run<float>(r.pair, "fft_all", false, z);
    } else if (std::string(r.pair) == "cc") {
      std::vector<vek_complex8> z;
      st = p.run<vek_complex8>("cc", "fft_all", true, z);
    } else {
      std::vector<vek_complex16> z;
      st = p.run<vek_complex16>("zz", "fft_all", false, z);
    }
    ASSERT_EQ(st, 0) << r.create;
    std::vector<std::string> want = {r.create};
    want.insert(want.end(), r.settings.begin(), r.settings.end());
    EXPECT_EQ(dft_log(), want);
    EXPECT_EQ(vek_core_test_dft_live_descriptors(), live);
  }
}

// The split of rank 1: pieces of the longer operand of 2*least_pow2(shorter) - shorter + 1.
TEST(FftAll, SplitsOfRankOne) {
  struct row {
    int xn, yn;
    size_t pieces;
    std::string first, last;
  };
  const row rows[] = {
      {5, 100, 9, "create d 33 1 16", "create d 33 1 8"},     {100, 5, 9, "create d 33 1 16", "create d 33 1 8"},
      {4, 6, 2, "create d 33 1 8", "create d 33 1 4"},        {3, 1000, 167, "create d 33 1 8", "create d 33 1 8"},
      {2, 1000, 1, "create d 33 1 1024", "create d 33 1 1024"}, {17, 40, 1, "create d 33 1 64", "create d 33 1 64"},
  };
  for (const row& r : rows) {
    const problem p{{r.xn}, {r.yn}};
    vek_core_test_dft_log_reset();
    std::vector<double> z;
    ASSERT_EQ(p.run<double>("dd", "fft_all", true, z), 0);
    const auto c = creations();
    ASSERT_EQ(c.size(), r.pieces) << r.xn << " " << r.yn;
    EXPECT_EQ(c.front(), r.first);
    EXPECT_EQ(c.back(), r.last);
    // The overlap-add of the pieces against sums in long double, normwise.
    vt::Rng rng(1);
    std::vector<double> x(size_t(r.xn)), y(size_t(r.yn));
    rng.fill(x.data(), x.size());
    rng.fill(y.data(), y.size());
    long double worst = 0;
    for (int k = 0; k < r.xn + r.yn - 1; ++k) {
      long double s = 0;
      for (int j = 0; j < r.xn; ++j)
        if (k - j >= 0 && k - j < r.yn) s += (long double)x[size_t(j)] * y[size_t(k - j)];
      worst = std::max(worst, std::fabs(s - z[size_t(k)]));
    }
    EXPECT_LT(double(worst), 1e-13 * std::sqrt(double(r.xn) * r.yn)) << r.xn << " " << r.yn;
  }
}



// Every block refused in turn (-2001: the result buffer and the two complex arrays of a complex
// pair) and every transform operation failed in turn (-2800, a failed free included): nothing
// live afterwards, z untouched.
TEST(FftAll, FailuresLeaveNothingLive) {
  struct row {
    problem p;
    int blocks;
    std::vector<std::pair<const char*, int>> operations;
  };
  const row rows[] = {
      {{{5}, {9}}, 3, {{"create", 1}, {"set", 1}, {"commit", 1}, {"compute", 3}, {"free", 1}}},
      {{{3, 4, 2}, {5, 3, 2}}, 3, {{"create", 1}, {"set", 1}, {"commit", 1}, {"compute", 3}, {"free", 1}}},
  };
  for (const row& r : rows) {
    const int64_t descriptors = vek_core_test_dft_live_descriptors();
    auto untouched = [](const std::vector<vek_complex16>& z) {
      for (const auto& v : z)
        if (v.re != 7.0 || v.im != 7.0) return false;
      return true;
    };
    for (int k = 1; k <= r.blocks; ++k) {
      std::vector<vek_complex16> z;
      vek_core_test_fail_malloc(k, 0);
      const int st = r.p.run<vek_complex16>("zz", "fft_all", true, z);
      vek_core_test_fail_malloc(0, 0);
      EXPECT_EQ(st, -2001) << k;
      EXPECT_TRUE(untouched(z)) << k;
      EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
    }
    for (const auto& [op, calls] : r.operations)
      for (int k = 1; k <= calls; ++k) {
        std::vector<vek_complex16> z;
        vek_core_test_dft_fail_nth(op, k);
        const int st = r.p.run<vek_complex16>("zz", "fft_all", false, z);
        vek_core_test_dft_fail_nth(nullptr, 0);
        if (std::string(op) == "set" && k > 1) continue;  // the complex case makes one setting
        EXPECT_EQ(st, -2800) << op << " " << k;
        EXPECT_TRUE(untouched(z)) << op << " " << k;
        EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
        EXPECT_EQ(vek_core_test_dft_live_descriptors(), descriptors) << op;
      }
  }
  // The real case of rank 1: four settings, the real arrays.
  const problem p{{5}, {9}};
  for (int k = 1; k <= 4; ++k) {
    std::vector<double> z;
    vek_core_test_dft_fail_nth("set", k);
    EXPECT_EQ(p.run<double>("dd", "fft_all", true, z), -2800) << k;
    vek_core_test_dft_fail_nth(nullptr, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
  }
  for (int k = 1; k <= 5; ++k) {
    std::vector<double> z;
    vek_core_test_fail_malloc(k, 0);
    EXPECT_EQ(p.run<double>("dd", "fft_all", true, z), -2001) << k;
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
  }
}

TEST(FftAll, Checks) {
  double x[8] = {}, y[8] = {}, z[8] = {};
  const int one[8] = {1, 1, 1, 1, 1, 1, 1, 1}, zero[8] = {};
  auto* f = entry<double>("dd", "fft_all", true);
  for (int rank : {0, 8, -1}) EXPECT_EQ(f(rank, nullptr, one, one, y, one, one, z, one, one, zero, one), -2301);
  const int bad[2] = {1, 0}, z0[2] = {0, 1};
  EXPECT_EQ(f(2, x, bad, one, nullptr, one, one, z, one, one, zero, one), -2332);
  // zshape[0] of 0 is seen before xshape[1] of 0.
  EXPECT_EQ(f(2, x, bad, one, y, one, one, z, z0, one, zero, one), -2313);
  const int st2[1] = {1}, dec_max[1] = {2147483647}, zn2[1] = {2};
  EXPECT_EQ(f(1, x, one, one, y, one, one, z, one, one, st2, one), -2302);
  EXPECT_EQ(f(1, x, one, one, y, one, one, z, zn2, one, zero, dec_max), -2303);
  const int zs0[1] = {0};
  EXPECT_EQ(f(1, x, one, one, y, one, one, z, one, zs0, zero, one), -2323);
  EXPECT_EQ(f(1, x, one, one, y, one, one, z, one, one, zero, one), 0);
}

}  // namespace
