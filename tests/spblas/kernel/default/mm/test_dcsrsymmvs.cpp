// The one-pass symmetric product dcsrsymmvs (y := y + A*x, one triangle stored): bit for bit
// against the gather/scatter order, the reference gemv on the mirrored dense matrix, both builds,
// both diagonal positions, both column bases, block boundaries of the row walk and the edges.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"

namespace {

using namespace csr_testing;

using symm64 = void(const int64_t*, const int64_t*, const double*, const int64_t*, const int64_t*, const double*, double*,
                    const void*, const int64_t*);
using symm32 = void(const int32_t*, const int32_t*, const double*, const int32_t*, const int32_t*, const double*, double*,
                    const void*, const int32_t*);

struct tri {
  i64 n;
  std::vector<i64> rp, cols;  // zero-based positions; columns in base cb
  std::vector<double> values;
  i64 cb;
};

// One triangle of a random symmetric matrix: lower (diagonal last) or upper (diagonal first),
// ascending columns; some rows without their diagonal, some empty.
tri random_triangle(vt::Rng& rng, i64 n, bool lower, i64 cb, int max_off) {
  tri t{n, {0}, {}, {}, cb};
  auto& g = rng.engine();
  for (i64 i = 0; i < n; ++i) {
    std::vector<i64> cs;
    const i64 lo = lower ? 0 : i + 1, hi = lower ? i : n;  // strict triangle [lo, hi)
    std::vector<i64> pool;
    for (i64 c = lo; c < hi; ++c) pool.push_back(c);
    std::shuffle(pool.begin(), pool.end(), g);
    const int k = std::uniform_int_distribution<int>(0, max_off)(g);
    cs.assign(pool.begin(), pool.begin() + std::min<size_t>(pool.size(), static_cast<size_t>(k)));
    if (std::uniform_int_distribution<int>(0, 4)(g) != 0) cs.push_back(i);  // diagonal in 4 of 5 rows
    std::sort(cs.begin(), cs.end());
    for (i64 c : cs) t.cols.push_back(c + cb), t.values.push_back(rng.uniform());
    t.rp.push_back(static_cast<i64>(t.cols.size()));
  }
  if (t.cols.empty()) t.cols.push_back(cb), t.values.push_back(0);
  return t;
}

std::vector<double> model(const tri& t, bool lower, const double* x, std::vector<double> y) {
  for (i64 i = 0; i < t.n; ++i) {
    i64 p = t.rp[i], q = t.rp[i + 1];
    if (p >= q) {
      y[i] = 0.0 + y[i];
      continue;
    }
    if (lower && t.cols[q - 1] - t.cb == i) y[i] = t.values[q - 1] * x[i] + y[i], --q;
    if (!lower && t.cols[p] - t.cb == i) y[i] = t.values[p] * x[i] + y[i], ++p;
    const i64 k = q - p, blocked = k >= 8 ? k / 8 * 8 : 0;
    double even = 0, odd = 0, s = 0;
    for (i64 e = p; e < q; ++e) {
      const i64 j = t.cols[e] - t.cb;
      const double g = x[j] * t.values[e];
      y[j] = t.values[e] * x[i] + y[j];
      if (e - p < blocked) ((e - p) % 2 ? odd : even) = ((e - p) % 2 ? odd : even) + g;
      else {
        if (e - p == blocked && blocked > 0) s = even + odd;
        s = s + g;
      }
    }
    if (blocked > 0 && blocked == k) s = even + odd;
    y[i] = s + y[i];
  }
  return y;
}

void call(int bits, const tri& t, bool lower, const double* x, double* y, i64 n_arg) {
  if (bits == 64) {
    const int64_t flag = lower ? 7 : 0, n = n_arg, cb = t.cb;
    vt::fn<symm64>("vek_spblas_qj_dcsrsymmvs")(&flag, &n, t.values.data(), t.cols.data(), t.rp.data(), x, y, nullptr, &cb);
  } else {
    const int32_t flag = lower ? -1 : 0, n = static_cast<int32_t>(n_arg), cb = static_cast<int32_t>(t.cb);
    const auto c = narrow<int32_t>(t.cols), rp = narrow<int32_t>(t.rp);
    vt::fn<symm32>("vek_spblas_lp64_qj_dcsrsymmvs")(&flag, &n, t.values.data(), c.data(), rp.data(), x, y, nullptr, &cb);
  }
}

std::vector<double> dense_sym(const tri& t) {
  std::vector<double> D(static_cast<size_t>(t.n * t.n), 0.0);
  for (i64 i = 0; i < t.n; ++i)
    for (i64 p = t.rp[i]; p < t.rp[i + 1]; ++p) {
      const i64 j = t.cols[p] - t.cb;
      D[i + j * t.n] += t.values[p];
      if (j != i) D[j + i * t.n] += t.values[p];
    }
  return D;
}

TEST(CsrSymmvs, OrderOracleBuildsBases) {
  vt::Rng rng(31);
  for (bool lower : {true, false})
    for (i64 cb : {0, 1}) {
      SCOPED_TRACE(std::string(lower ? "lower" : "upper") + " cb=" + std::to_string(cb));
      const tri t = random_triangle(rng, 57, lower, cb, 20);
      const auto x = random_vector<double>(rng, t.n), y0 = random_vector<double>(rng, t.n);
      const auto want = model(t, lower, x.data(), y0);
      for (int bits : {64, 32}) {
        vt::Guarded<double> y(t.n);
        y.assign(y0);
        call(bits, t, lower, x.data(), y.data(), t.n);
        ASSERT_TRUE(y.canaries_intact());
        EXPECT_TRUE(same_bits_all(y.data(), want.data(), t.n)) << bits;
      }
      auto ref = y0;
      const auto D = dense_sym(t);
      ref_gemv<double>('N', t.n, t.n, 1.0, D, x.data(), 1.0, ref.data());
      EXPECT_TRUE(within(want.data(), ref.data(), bounds(D, t.n, t.n, x.data(), 1.0, 1.0, y0.data()), t.n));
    }
}

// Lower and upper storage of the same matrix agree to rounding; cb 0 and 1 exactly.
TEST(CsrSymmvs, LowerUpperAndBases) {
  vt::Rng rng(37);
  const tri lo = random_triangle(rng, 40, true, 1, 12);
  // the upper triangle of the same matrix: transpose the lower one
  tri up{lo.n, {0}, {}, {}, 0};
  for (i64 i = 0; i < lo.n; ++i) {
    for (i64 r = i; r < lo.n; ++r)
      for (i64 p = lo.rp[r]; p < lo.rp[r + 1]; ++p)
        if (lo.cols[p] - 1 == i) up.cols.push_back(r), up.values.push_back(lo.values[p]);
    up.rp.push_back(static_cast<i64>(up.cols.size()));
  }
  const auto x = random_vector<double>(rng, lo.n);
  std::vector<double> a(lo.n, 0.0), b(lo.n, 0.0);
  call(64, lo, true, x.data(), a.data(), lo.n);
  call(32, up, false, x.data(), b.data(), up.n);
  const auto D = dense_sym(lo);
  EXPECT_TRUE(within(a.data(), b.data(), bounds(D, lo.n, lo.n, x.data(), 1.0, 0.0, (const double*)nullptr), lo.n));
  tri lo0 = lo;
  for (auto& c : lo0.cols) --c;
  lo0.cb = 0;
  std::vector<double> c(lo.n, 0.0);
  call(64, lo0, true, x.data(), c.data(), lo.n);
  EXPECT_TRUE(same_bits_all(a.data(), c.data(), lo.n));
}

// Edges: n <= 0 leaves y alone; a lower row whose last entry is off the diagonal has no diagonal;
// adjacent equal columns (a legal repeat) both scatter; blocks of 30000 rows change nothing.
TEST(CsrSymmvs, Edges) {
  tri t{3, {0, 1, 3, 6}, {0, 0, 1, 0, 1, 1}, {2.0, 3.0, 5.0, 7.0, 11.0, 13.0}, 0};
  // row 0: diag 2; row 1: (0: 3), diag 5; row 2: (0: 7), (1: 11), (1: 13) last is column 1, not 2
  const std::vector<double> x = {1.0, 10.0, 100.0};
  for (int bits : {64, 32}) {
    std::vector<double> y(3, 0.5);
    call(bits, t, true, x.data(), y.data(), 0);
    call(bits, t, true, x.data(), y.data(), -3);
    for (double v : y) EXPECT_EQ(v, 0.5);
    call(bits, t, true, x.data(), y.data(), 3);
    const auto want = model(t, true, x.data(), std::vector<double>(3, 0.5));
    EXPECT_TRUE(same_bits_all(y.data(), want.data(), 3)) << bits;
    // y1 gets 3*1 (gathered) + 5*10 + 11*100 + 13*100 (both repeated entries scattered)
    EXPECT_EQ(y[1], 0.5 + 3.0 + 50.0 + 1100.0 + 1300.0);
    EXPECT_EQ(y[2], 0.5 + 7.0 + 110.0 + 130.0);
  }
  // block boundaries: n = 30001 and 60001 tridiagonal-ish (lower, diagonal last)
  for (i64 n : {30001, 60001}) {
    tri b{n, {0}, {}, {}, 1};
    for (i64 i = 0; i < n; ++i) {
      if (i > 0) b.cols.push_back(i), b.values.push_back(-1.0 / (1 + i % 7));
      b.cols.push_back(i + 1), b.values.push_back(2.0 + i % 3);
      b.rp.push_back(static_cast<i64>(b.cols.size()));
    }
    vt::Rng rng(41);
    const auto xx = random_vector<double>(rng, n);
    std::vector<double> y(n, 0.0);
    call(32, b, true, xx.data(), y.data(), n);
    EXPECT_TRUE(same_bits_all(y.data(), model(b, true, xx.data(), std::vector<double>(n, 0.0)).data(), n));
  }
}

}  // namespace
