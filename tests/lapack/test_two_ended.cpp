// Two-ended tridiagonal LU, its solves and its driver: the factors bit for bit against a model
// of the pivot formulas; each solve order bit for bit against scalar models, with the grouping of
// the columns; the driver's one-column pass against factorization plus interleaved solve; solutions
// against reference ?GTSV on diagonally dominant systems; the edge cases.
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_models.hpp"
#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;

template <class T>
using trf_fn = void(const i64*, T*, T*, const T*, i64*);
template <class T>
using trs_fn = void(const char*, const i64*, const i64*, const T*, const T*, const T*, T*, const i64*, i64*);
template <class T>
using sv_fn = void(const i64*, const i64*, T*, T*, const T*, T*, const i64*, i64*);
template <class T>
using ref_gtsv_fn = void(const i64*, const i64*, T*, T*, T*, T*, const i64*, i64*);

template <class T>
trf_fn<T>* trf() {
  return vt::fn<trf_fn<T>>((std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + "dttrfb").c_str());
}
template <class T>
trs_fn<T>* trs() {
  return vt::fn<trs_fn<T>>((std::string("vek_lapack_ps_qj_x") + vt::value<T>::letter + "dttrsb").c_str());
}
template <class T>
sv_fn<T>* sv() {
  return vt::fn<sv_fn<T>>((std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + "dtsvb").c_str());
}

// ---- model arithmetic ----
float mr(float p) { return 1.0f / p; }
double mr(double p) { return 1.0 / p; }
vek_complex8 mr(vek_complex8 p) {
  volatile double x = p.re, y = p.im;
  volatile double s = x * x + y * y;
  volatile double re = (1.0 * x + 0.0 * y) / s, im = (0.0 * x - 1.0 * y) / s;
  return {float(re), float(im)};
}
vek_complex16 mr(vek_complex16 p) {
  volatile long double x = p.re, y = p.im;
  volatile long double t = 1.0L / (x * x + y * y);
  volatile long double re = (1.0L * x + 0.0L * y) * t, im = (0.0L * x - 1.0L * y) * t;
  return {double(re), double(double(im))};
}

// The factors from the pivot formulas (positions from 1 mapped to index - 1).
template <class T>
void model_factor(i64 n, std::vector<T>& dl, std::vector<T>& d, const std::vector<T>& du) {
  const i64 c = n / 2 + 1;
  std::vector<T> p(d);
  for (i64 i = 1; i <= c - 2; ++i) {
    dl[i - 1] = model::mul(dl[i - 1], mr(p[i - 1]));
    p[i] = model::sub(p[i], model::mul(dl[i - 1], du[i - 1]));
  }
  for (i64 k = n; k >= c + 2; --k) {
    dl[k - 2] = model::mul(dl[k - 2], mr(p[k - 1]));
    p[k - 2] = model::sub(p[k - 2], model::mul(dl[k - 2], du[k - 2]));
  }
  // Last pivot: top term first for odd N, bottom term first for even N.
  T top{}, bottom{};
  const bool has_top = c >= 2, has_bottom = c + 1 <= n;
  if (has_top) dl[c - 2] = model::mul(dl[c - 2], mr(p[c - 2]));
  if (has_bottom) dl[c - 1] = model::mul(dl[c - 1], mr(p[c]));
  if (has_top) top = model::mul(dl[c - 2], du[c - 2]);
  if (has_bottom) bottom = model::mul(dl[c - 1], du[c - 1]);
  T pc = p[c - 1];
  if (n % 2 == 1) {
    if (has_top) pc = model::sub(pc, top);
    if (has_bottom) pc = model::sub(pc, bottom);
  } else {
    if (has_bottom) pc = model::sub(pc, bottom);
    if (has_top) pc = model::sub(pc, top);
  }
  p[c - 1] = pc;
  for (i64 i = 0; i < n; ++i) d[i] = mr(p[i]);
}

// One column, no transpose; interleaved or sweep order (1-based B(i) = b[i-1]).
template <class T>
void model_solve_n(bool inter, i64 n, const T* dl, const T* d, const T* du, T* b) {
  const i64 h = n / 2;
  auto B = [&](i64 i) -> T& { return b[i - 1]; };
  auto DL = [&](i64 i) { return dl[i - 1]; };
  auto D = [&](i64 i) { return d[i - 1]; };
  auto DU = [&](i64 i) { return du[i - 1]; };
  if (inter) {
    for (i64 j = 1; j <= h; ++j) {
      B(j + 1) = model::sub(B(j + 1), model::mul(DL(j), B(j)));
      B(n + 1 - j) = model::mul(B(n + 1 - j), D(n + 1 - j));
      B(n - j) = model::sub(B(n - j), model::mul(DU(n - j), B(n + 1 - j)));
    }
    B(n - h) = model::mul(B(n - h), D(n - h));
    for (i64 j = 1; j <= n - h - 1; ++j) {
      B(h + 1 + j) = model::sub(B(h + 1 + j), model::mul(DL(h + j), B(h + j)));
      const i64 i = n - h - j;
      B(i) = model::mul(model::sub(B(i), model::mul(DU(i), B(i + 1))), D(i));
    }
    return;
  }
  for (i64 j = 1; j <= h; ++j) B(j + 1) = model::sub(B(j + 1), model::mul(DL(j), B(j)));
  B(n) = model::mul(B(n), D(n));
  for (i64 k = n; k >= 2; --k) B(k - 1) = model::mul(model::sub(B(k - 1), model::mul(DU(k - 1), B(k))), D(k - 1));
  for (i64 k = h + 1; k <= n - 1; ++k) B(k + 1) = model::sub(B(k + 1), model::mul(DL(k), B(k)));
}

template <class T>
void model_solve_t(bool cj, i64 n, const T* dl, const T* d, const T* du, T* b) {
  const i64 h = n / 2;
  auto B = [&](i64 i) -> T& { return b[i - 1]; };
  auto f = [&](const T* a, i64 i) { return model::conj(a[i - 1], cj); };
  for (i64 k = n; k >= h + 2; --k) B(k - 1) = model::sub(B(k - 1), model::mul(f(du, k - 1), B(k)));
  B(1) = model::mul(B(1), f(d, 1));
  for (i64 i = 2; i <= n; ++i) B(i) = model::mul(model::sub(B(i), model::mul(f(dl, i - 1), B(i - 1))), f(d, i));
  for (i64 i = h; i >= 1; --i) B(i) = model::sub(B(i), model::mul(f(du, i), B(i + 1)));
}

// Which order column j of an NRHS-column no-transpose solve takes.
bool interleaved_column(i64 nrhs, i64 j) {
  if (nrhs == 1) return true;
  const i64 q = nrhs / 8, r = nrhs - 8 * q;
  return j >= 8 * q && r <= 3;
}

template <class T>
struct system {
  i64 n;
  std::vector<T> dl, d, du;
};

// A diagonally dominant system (or any: dominant = false).
template <class T>
system<T> make_system(i64 n, uint64_t seed, bool dominant = true) {
  system<T> s{n, std::vector<T>(std::max<i64>(n - 1, 1)), std::vector<T>(std::max<i64>(n, 1)),
              std::vector<T>(std::max<i64>(n - 1, 1))};
  vt::Rng rng(seed);
  rng.fill(s.dl.data(), s.dl.size());
  rng.fill(s.du.data(), s.du.size());
  rng.fill(s.d.data(), s.d.size());
  if (dominant)
    for (auto& x : s.d) {
      if constexpr (vt::is_complex<T>)
        x.re = x.re + (x.re < 0 ? -3 : 3);
      else
        x = x + (x < 0 ? -3 : 3);
    }
  return s;
}

template <class T>
class TwoEnded : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(TwoEnded, Types);

const i64 orders[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 33, 100, 101};

TYPED_TEST(TwoEnded, FactorsMatchPivotFormulas) {
  using T = TypeParam;
  for (i64 n : orders) {
    auto s = make_system<T>(n, n, n % 3 != 0);
    auto dl = s.dl, d = s.d;
    model_factor(n, dl, d, s.du);
    auto du0 = s.du;
    i64 info = -9;
    trf<T>()(&n, s.dl.data(), s.d.data(), s.du.data(), &info);
    EXPECT_EQ(info, 0) << n;
    EXPECT_TRUE(model::same(s.d, d)) << n;
    EXPECT_TRUE(model::same(s.dl, dl, n - 1)) << n;
    EXPECT_TRUE(model::same(s.du, du0)) << n;
  }
}

// Each column's order follows the grouping rule; every letter; the reference solve to a bound.
TYPED_TEST(TwoEnded, SolvesMatchModels) {
  using T = TypeParam;
  using R = R_of<T>;
  constexpr bool cx = vt::is_complex<T>;
  for (i64 n : orders) {
    const auto a = make_system<T>(n, 50 + n);
    auto f = a;
    i64 info = 0;
    trf<T>()(&n, f.dl.data(), f.d.data(), f.du.data(), &info);
    ASSERT_EQ(info, 0);
    for (char trans : {'N', 'n', 'T', 't', 'C', 'c'}) {
      const char up = trans & ~0x20;
      const bool tr = up != 'N', cj = cx && up == 'C';
      // The transposed solve takes the superdiagonal of A fourth and the factored DL sixth.
      const T* arg4 = tr ? a.du.data() : f.dl.data();
      const T* arg6 = tr ? f.dl.data() : a.du.data();
      for (i64 nrhs : {1, 2, 3, 4, 7, 8, 9, 11, 12, 16, 19}) {
        const i64 ldb = n + 1;
        std::vector<T> b0(ldb * nrhs);
        vt::Rng(n + nrhs).fill(b0.data(), b0.size());
        vt::Guarded<T> b(b0.size(), 8);
        b.assign(b0);
        trs<T>()(&trans, &n, &nrhs, arg4, f.d.data(), arg6, b.data(), &ldb, &info);
        EXPECT_EQ(info, 0);
        EXPECT_TRUE(b.canaries_intact());
        std::vector<T> want = b0;
        for (i64 j = 0; j < nrhs; ++j) {
          if (tr)
            model_solve_t(cj, n, arg4, f.d.data(), arg6, want.data() + j * ldb);
          else
            model_solve_n(interleaved_column(nrhs, j), n, arg4, f.d.data(), arg6, want.data() + j * ldb);
        }
        const auto got = b.values();
        EXPECT_TRUE(model::same(got, want)) << "n=" << n << " trans=" << trans << " nrhs=" << nrhs;
        // Reference: ?GTSV on A, A^T (sub- and superdiagonal exchanged) or A^H (also conjugated).
        if (nrhs == 3) {
          auto dl = tr ? a.du : a.dl, du = tr ? a.dl : a.du, d = a.d;
          for (auto* v : {&dl, &d, &du})
            for (auto& x : *v) x = model::conj(x, cj);
          std::vector<T> x = b0;
          i64 rinfo = 0;
          lapack_oracle::get<T, ref_gtsv_fn<T>>("gtsv")(&n, &nrhs, dl.data(), d.data(), du.data(), x.data(), &ldb,
                                                        &rinfo);
          ASSERT_EQ(rinfo, 0);
          EXPECT_LT(model::rel_diff(got, x), 50 * std::numeric_limits<R>::epsilon()) << "n=" << n << " trans=" << trans;
        }
      }
    }
  }
}

// Odd N: any split of the columns over calls gives the same bits; even N differs only on row C.
TYPED_TEST(TwoEnded, ColumnSplitsAndOrders) {
  using T = TypeParam;
  for (i64 n : {7, 8, 33, 34}) {
    auto f = make_system<T>(n, n);
    i64 info = 0;
    trf<T>()(&n, f.dl.data(), f.d.data(), f.du.data(), &info);
    const i64 nrhs = 11, ldb = n;  // a group of eight, then three columns interleaved
    std::vector<T> b0(ldb * nrhs);
    vt::Rng(n).fill(b0.data(), b0.size());
    std::vector<T> whole = b0, split = b0;
    trs<T>()("N", &n, &nrhs, f.dl.data(), f.d.data(), f.du.data(), whole.data(), &ldb, &info);
    for (i64 j = 0; j < nrhs; ++j) {
      const i64 one = 1;
      trs<T>()("N", &n, &one, f.dl.data(), f.d.data(), f.du.data(), split.data() + j * ldb, &ldb, &info);
    }
    if (n % 2 == 1) {
      EXPECT_TRUE(model::same(whole, split)) << n;
    } else {
      // Columns 1 to 8 went in sweep order: only row C and the rows computed from it may differ,
      // and every column agrees to rounding.
      double worst = model::rel_diff(whole, split);
      EXPECT_LT(worst, 1e2 * std::numeric_limits<R_of<T>>::epsilon());
      for (i64 j = 8; j < nrhs; ++j)
        for (i64 i = 0; i < n; ++i) EXPECT_TRUE(vt::same_bits(whole[i + j * ldb], split[i + j * ldb]));
    }
  }
}

// The driver: one column in one pass equals factorization plus interleaved solve bit for bit;
// several columns equal factorization plus the grouped solve.
TYPED_TEST(TwoEnded, DriverEqualsFactorAndSolve) {
  using T = TypeParam;
  for (i64 n : orders) {
    for (i64 nrhs : {1, 2, 5, 9}) {
      const auto a = make_system<T>(n, 7 * n + nrhs);
      const i64 ldb = n;
      std::vector<T> b0(ldb * nrhs);
      vt::Rng(n * nrhs).fill(b0.data(), b0.size());
      auto s1 = a;
      auto b1 = b0;
      i64 info1 = -1, info2 = -1;
      sv<T>()(&n, &nrhs, s1.dl.data(), s1.d.data(), s1.du.data(), b1.data(), &ldb, &info1);
      auto s2 = a;
      auto b2 = b0;
      trf<T>()(&n, s2.dl.data(), s2.d.data(), s2.du.data(), &info2);
      trs<T>()("No transpose", &n, &nrhs, s2.dl.data(), s2.d.data(), s2.du.data(), b2.data(), &ldb, &info2);
      EXPECT_EQ(info1, 0);
      EXPECT_TRUE(model::same(b1, b2)) << n << " " << nrhs;
      EXPECT_TRUE(model::same(s1.d, s2.d)) << n;
      EXPECT_TRUE(model::same(s1.dl, s2.dl, n - 1)) << n;
    }
  }
}

TYPED_TEST(TwoEnded, EdgeCases) {
  using T = TypeParam;
  using R = R_of<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  const T one = vt::make<T>(1), zero = vt::make<T>(0);
  i64 info = -5;
  // N = 0: INFO = 0, nothing touched (null arrays).
  {
    const i64 n = 0, nrhs = 3, ldb = 1;
    trf<T>()(&n, nullptr, nullptr, nullptr, &info);
    EXPECT_EQ(info, 0);
    info = -5;
    sv<T>()(&n, &nrhs, nullptr, nullptr, nullptr, nullptr, &ldb, &info);
    EXPECT_EQ(info, 0);
  }
  // The 2-by-2 matrix of ones: INFO = 2, D = (1, 0), DL = (1).
  {
    const i64 n = 2;
    std::vector<T> dl{one}, d{one, one}, du{one};
    trf<T>()(&n, dl.data(), d.data(), du.data(), &info);
    EXPECT_EQ(info, 2);
    EXPECT_TRUE(vt::same_bits(d[0], one) && vt::same_bits(d[1], zero) && vt::same_bits(dl[0], one));
  }
  // Pivot failures in the order of examination, for the factorization and the driver.
  struct {
    i64 n;
    std::vector<double> d;
    i64 info;
    bool top_done;
  } table[] = {{1, {0}, 1, false},          {1, {-0.0}, 1, false},
               {4, {0, 1, 1, 0}, 1, false}, {5, {2, 3, 3, 3, 0}, 5, true},
               {3, {4, 4, 0}, 3, true},     {1, {1e300 * 1e300 * 0}, 1, false}};
  for (auto& e : table) {
    auto s = make_system<T>(e.n, 3);
    for (i64 i = 0; i < e.n; ++i) s.d[i] = vt::make<T>(e.d[i]);
    if (e.n == 1 && e.d[0] != 0) s.d[0] = vt::make<T>(nan);
    for (i64 nrhs : {1, 2}) {
      auto f = s;
      std::vector<T> b(e.n * nrhs, vt::make<T>(0.5, 0.5));
      const auto b0 = b;
      sv<T>()(&e.n, &nrhs, f.dl.data(), f.d.data(), f.du.data(), b.data(), &e.n, &info);
      EXPECT_EQ(info, e.info) << e.n;
      if (nrhs == 2) EXPECT_TRUE(model::same(b, b0));
      EXPECT_EQ(!vt::same_bits(f.d[0], s.d[0]), e.top_done) << e.n;
      auto g = s;
      trf<T>()(&e.n, g.dl.data(), g.d.data(), g.du.data(), &info);
      EXPECT_EQ(info, e.info);
      EXPECT_TRUE(model::same(g.d, f.d));
      EXPECT_TRUE(model::same(g.dl, f.dl));
    }
  }
  // An infinite real pivot is accepted with the reciprocal 0; a complex one gives NaN parts.
  {
    const i64 n = 1, nrhs = 1;
    T d = vt::make<T>(inf), b = vt::make<T>(2);
    trf<T>()(&n, nullptr, &d, nullptr, &info);
    EXPECT_EQ(info, 0);
    if constexpr (vt::is_complex<T>)
      EXPECT_TRUE(std::isnan(d.re) && std::isnan(d.im));
    else
      EXPECT_EQ(d, R(0));
    d = vt::make<T>(4);
    sv<T>()(&n, &nrhs, nullptr, &d, nullptr, &b, &n, &info);
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(vt::same_bits(b, vt::make<T>(0.5)));
  }
  // Unknown letters, NRHS 0 or negative: INFO = 0 and B unchanged.
  {
    auto f = make_system<T>(5, 1);
    const i64 n = 5, ldb = 5;
    trf<T>()(&n, f.dl.data(), f.d.data(), f.du.data(), &info);
    std::vector<T> b(10, vt::make<T>(1, 2));
    const auto b0 = b;
    for (char c : {'X', 'x', 'R', ' ', char(0xCE), char(0xD4)}) {
      const i64 nrhs = 2;
      info = 7;
      trs<T>()(&c, &n, &nrhs, f.dl.data(), f.d.data(), f.du.data(), b.data(), &ldb, &info);
      EXPECT_EQ(info, 0);
    }
    for (i64 nrhs : {0, -3})
      for (char c : {'N', 'T', 'C'})
        trs<T>()(&c, &n, &nrhs, f.dl.data(), f.d.data(), f.du.data(), b.data(), &ldb, &info);
    EXPECT_TRUE(model::same(b, b0));
  }
}

}  // namespace
