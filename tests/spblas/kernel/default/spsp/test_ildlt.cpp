// The incomplete L*D*L^T solve: both algorithms bit for bit against literal models of their
// orders (the eight-way backward sum of the 1x1 solve, the term-by-term sums and the scaled 2x2
// pivot of the general solve), every build and entry against each other, the solve modes, and the
// edge cases (n = 0, 1, 2, columns of 7, 8, 9 and 17 entries, n = 1999 .. 2001 and 8001, a pivot
// with e = 0 or 1e-160, the worked 2x2 system).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <vector>

#include "vek_test.hpp"

namespace {

using vt::i64;
using i32 = std::int32_t;

using cscgss64 = void(const i64*, const double*, const i64*, const i64*, double*, double*, const double*);
using cscgss32 = void(const i32*, const double*, const i32*, const i32*, double*, double*, const double*);
template <class M>
using ildlt_fn = void(const i32*, const double*, const i32*, const i32*, const double*, const double*, const void*,
                      const i32*, double*, double*, M*);

struct factor {
  i32 n = 0;
  std::vector<double> values, diag, off;
  std::vector<i32> rows, pointers, mask;
};

// A random factor: pivots of size 2 where `pairs` says so (every third column start when true),
// columns of `len` entries at most (or exactly `exact` when positive), rows below the pivot.
factor random_factor(vt::Rng& rng, i32 n, bool pairs, i64 len, i64 exact = 0) {
  factor f;
  f.n = n;
  f.diag.resize(n);
  f.off.assign(n, 0.0);
  f.mask.assign(n / 32 + 1, 0);
  f.pointers.push_back(0);
  for (i32 j = 0; j < n;) {
    const bool two = pairs && j + 1 < n && j % 3 == 0;
    const i32 below = two ? j + 2 : j + 1;
    const i64 avail = n - below;
    i64 c = exact > 0 ? std::min<i64>(exact, avail) : (avail > 0 ? static_cast<i64>(rng.engine()() % (len + 1)) : 0);
    c = std::min(c, avail);
    std::vector<i32> picked;
    while (static_cast<i64>(picked.size()) < c) {
      i32 r = below + static_cast<i32>(rng.engine()() % static_cast<std::uint64_t>(avail));
      bool seen = false;
      for (i32 x : picked) seen |= x == r;
      if (!seen) picked.push_back(r);
    }
    for (i32 r : picked) {
      f.rows.push_back(r);
      f.values.push_back(rng.uniform(-0.5, 0.5));
      if (two) {
        f.rows.push_back(-1);  // not read
        f.values.push_back(rng.uniform(-0.5, 0.5));
      }
    }
    f.pointers.push_back(static_cast<i32>(f.rows.size()));
    f.diag[j] = rng.uniform(1.0, 3.0);
    if (two) {
      f.pointers.push_back(static_cast<i32>(f.rows.size()));  // the pair's second column is empty
      f.diag[j + 1] = rng.uniform(1.0, 3.0);
      f.off[j] = rng.uniform(-0.9, 0.9);
      f.mask[j / 32] |= static_cast<i32>(1u << (j % 32));
      f.mask[(j + 1) / 32] |= static_cast<i32>(1u << ((j + 1) % 32));
      j += 2;
    } else {
      j += 1;
    }
  }
  return f;
}

// Algorithm B, literally.
void model_1x1(const factor& f, std::vector<double>& b, std::vector<double>& x) {
  const i64 n = f.n;
  for (i64 j = 0; j < n; ++j) {
    const double t = b[j];
    for (i64 p = f.pointers[j]; p < f.pointers[j + 1]; ++p) b[f.rows[p]] = f.values[p] * (-t) + b[f.rows[p]];
    x[j] = b[j] / f.diag[j];
  }
  for (i64 j = n - 1; j >= 0; --j) {
    const i64 from = f.pointers[j], c = f.pointers[j + 1] - from;
    double s = 0;
    i64 q = 0;
    if (c >= 8) {
      double S[8] = {};
      for (; q + 8 <= c; q += 8)
        for (int i = 0; i < 8; ++i) S[i] = S[i] + f.values[from + q + i] * x[f.rows[from + q + i]];
      s = ((S[0] + S[2]) + (S[4] + S[6])) + ((S[1] + S[3]) + (S[5] + S[7]));
    }
    for (; q < c; ++q) s = s + f.values[from + q] * x[f.rows[from + q]];
    x[j] = x[j] - s;
  }
}

bool bit(const factor& f, i64 j) { return (static_cast<std::uint32_t>(f.mask[j / 32]) >> (j % 32)) & 1u; }

// Algorithm A, literally; answers the number of 2x2 pivots.
int model_general(const factor& f, std::vector<double>& b, std::vector<double>& x) {
  const i64 n = f.n;
  int pivots = 0;
  for (i64 j = 0; j < n;) {
    if (!bit(f, j)) {
      const double t = b[j];
      for (i64 p = f.pointers[j]; p < f.pointers[j + 1]; ++p) b[f.rows[p]] = b[f.rows[p]] - f.values[p] * t;
      j += 1;
    } else {
      const double t1 = b[j], t2 = b[j + 1];
      for (i64 p = f.pointers[j]; p < f.pointers[j + 1]; p += 2)
        b[f.rows[p]] = (-(f.values[p] * t1) - f.values[p + 1] * t2) + b[f.rows[p]];
      ++pivots;
      j += 2;
    }
  }
  for (i64 j = n - 1; j >= 0;) {
    if (!bit(f, j)) {
      x[j] = b[j] / f.diag[j];
      for (i64 p = f.pointers[j]; p < f.pointers[j + 1]; ++p) x[j] = x[j] - f.values[p] * x[f.rows[p]];
      j -= 1;
    } else {
      const double a = f.diag[j - 1], d = f.diag[j], e = f.off[j - 1], b1 = b[j - 1], b2 = b[j];
      const double al = d / e, ga = a / e;
      if (e == 0 || !std::isfinite(al * ga)) {
        x[j - 1] = (d * b1 - e * b2) / (a * d - e * e);
        x[j] = (a * b2 - e * b1) / (a * d - e * e);
      } else {
        const double t = (1 / (al * ga - 1)) / e;
        x[j - 1] = (al * b1 - b2) * t;
        x[j] = (ga * b2 - b1) * t;
      }
      for (i64 p = f.pointers[j - 1]; p < f.pointers[j]; p += 2) {
        x[j - 1] = x[j - 1] - f.values[p] * x[f.rows[p]];
        x[j] = x[j] - f.values[p + 1] * x[f.rows[p]];
      }
      j -= 2;
    }
  }
  return pivots;
}

std::vector<double> random_rhs(vt::Rng& rng, i64 n) {
  std::vector<double> b(n);
  for (auto& v : b) v = rng.uniform(-1, 1);
  return b;
}

void expect_bits(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(vt::same_bits(got[i], want[i])) << what << " element " << i;
}

// Every entry and build on factors of many shapes, against the models.
TEST(Ildlt, MatchesModels) {
  vt::Rng rng(2024);
  auto g64 = vt::fn<cscgss64>("vek_spblas_qj_dcscgss");
  auto g32 = vt::fn<cscgss32>("vek_spblas_lp64_qj_dcscgss");
  auto s64 = vt::fn<ildlt_fn<i64>>("vek_spblas_qj_vek_ildlt_sv");
  auto s32 = vt::fn<ildlt_fn<i32>>("vek_spblas_lp64_qj_vek_ildlt_sv");
  struct shape {
    i32 n;
    i64 len, exact;
  };
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  std::vector<shape> shapes = {{0, 3, 0},    {1, 3, 0},  {2, 3, 0},  {20, 7, 7},      {30, 8, 8},
                               {30, 9, 9},   {40, 17, 17}, {1999, 12, 0}, {2000, 12, 0}, {2001, 12, 0}};
  if (!emulated) shapes.push_back({8001, 10, 0});
  for (const shape& s : shapes) {
    for (bool pairs : {false, true}) {
      const factor f = random_factor(rng, s.n, pairs, s.len, s.exact);
      const auto b0 = random_rhs(rng, s.n);
      auto bw = b0;
      std::vector<double> xw(s.n, 0.0);
      const int pivots = model_general(f, bw, xw);
      // General solve, both builds.
      for (int build = 0; build < 2; ++build) {
        auto b = b0;
        std::vector<double> x(s.n, 7.0);
        i64 mode64 = 0;
        i32 mode32 = 0;
        const double reserved = 0;
        if (build == 0)
          s64(&f.n, f.values.data(), f.pointers.data(), f.rows.data(), f.diag.data(), f.off.data(), &reserved,
              f.mask.data(), b.data(), x.data(), &mode64);
        else
          s32(&f.n, f.values.data(), f.pointers.data(), f.rows.data(), f.diag.data(), f.off.data(), nullptr,
              f.mask.data(), b.data(), x.data(), &mode32);
        expect_bits(b, bw, "general b");
        expect_bits(x, xw, "general x");
        EXPECT_EQ(build == 0 ? mode64 : i64{mode32}, pivots == 0 ? 2 : 0) << s.n;
      }
      if (pairs) continue;
      auto bb = b0;
      std::vector<double> xb(s.n, 0.0);
      model_1x1(f, bb, xb);
      // Algorithm B: dcscgss of both builds and the general entry in modes 2 and 7.
      for (int way = 0; way < 4; ++way) {
        auto b = b0;
        std::vector<double> x(s.n, 7.0);
        if (way == 0) {
          std::vector<i64> rows(f.rows.begin(), f.rows.end()), ptrs(f.pointers.begin(), f.pointers.end());
          const i64 n = f.n;
          g64(&n, f.values.data(), rows.data(), ptrs.data(), b.data(), x.data(), f.diag.data());
        } else if (way == 1) {
          g32(&f.n, f.values.data(), f.rows.data(), f.pointers.data(), b.data(), x.data(), f.diag.data());
        } else if (way == 2) {
          i64 mode = 7;
          s64(&f.n, f.values.data(), f.pointers.data(), f.rows.data(), f.diag.data(), nullptr, nullptr, nullptr,
              b.data(), x.data(), &mode);
          EXPECT_EQ(mode, 7);
        } else {
          i32 mode = 2;
          s32(&f.n, f.values.data(), f.pointers.data(), f.rows.data(), f.diag.data(), nullptr, nullptr, nullptr,
              b.data(), x.data(), &mode);
          EXPECT_EQ(mode, 2);
        }
        expect_bits(b, bb, "1x1 b");
        expect_bits(x, xb, "1x1 x");
        // Same b as the general solve; x but for the last bits of the sums.
        expect_bits(b, bw, "1x1 b against general b");
        for (i64 i = 0; i < s.n; ++i) EXPECT_NEAR(x[i], xw[i], 1e-12 * (1 + std::fabs(xw[i])));
      }
    }
  }
}

// Mode 1 leaves everything; n = 0 in mode 0 sets 2; the worked 2x2 system; e = 0 and 1e-160.
TEST(Ildlt, ModesAndPivots) {
  auto s64 = vt::fn<ildlt_fn<i64>>("vek_spblas_qj_vek_ildlt_sv");
  auto s32 = vt::fn<ildlt_fn<i32>>("vek_spblas_lp64_qj_vek_ildlt_sv");
  const i32 two = 2, zero = 0;
  const i32 ptr[3] = {0, 0, 0};
  const i32 mask[1] = {3};
  std::vector<double> b = {1, 2}, x = {9, 9};
  i64 mode = 1;
  const double diag[2] = {4, 3}, off[2] = {1, 0};
  s64(&two, nullptr, ptr, nullptr, diag, off, nullptr, mask, b.data(), x.data(), &mode);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(x, (std::vector<double>{9, 9}));
  i32 mode32 = 0;
  s32(&zero, nullptr, ptr, nullptr, diag, off, nullptr, mask, b.data(), x.data(), &mode32);
  EXPECT_EQ(mode32, 2);
  EXPECT_EQ(x, (std::vector<double>{9, 9}));
  mode = 0;
  s64(&two, nullptr, ptr, nullptr, diag, off, nullptr, mask, b.data(), x.data(), &mode);
  EXPECT_EQ(mode, 0);
  EXPECT_NEAR(x[0], 1.0 / 11, 1e-16);
  EXPECT_NEAR(x[1], 7.0 / 11, 1e-16);
  EXPECT_EQ(b, (std::vector<double>{1, 2}));
  // A regular block with e = 0 and one whose alpha*gamma overflows: the direct solution.
  struct row {
    double a, d, e, b1, b2, x1, x2;
  };
  for (const row& r : {row{4, 2, 0, 1, 1, 0.25, 0.5}, row{1, 2, 1e-160, 1, 1, 1, 0.5}}) {
    std::vector<double> bb = {r.b1, r.b2}, xx(2);
    const double dd[2] = {r.a, r.d}, oo[2] = {r.e, 0};
    i32 md = 0;
    s32(&two, nullptr, ptr, nullptr, dd, oo, nullptr, mask, bb.data(), xx.data(), &md);
    EXPECT_EQ(xx[0], r.x1) << r.e;
    EXPECT_EQ(xx[1], r.x2) << r.e;
  }
}

}  // namespace
