// COO triangular and diagonal solves with one right-hand side, and the triangle fill.
//
// - Bit for bit against a scalar model of each member's order (row groups walked forward for a
//   lower kind, backward for an upper one; four partial sums or even and odd sums over blocks of
//   eight; the divisor the sum of a row's diagonal copies in storage order, +0 without one; the
//   quotient in the value type, in double for single complex, in long double for double complex),
//   on the fast path and, with the core refusing blocks, on the fallback (one running sum in
//   storage order). Every member of both builds, from the member table.
// - Oracle: the densified triangle solved by the reference ?trsv_ (libblas64), to a bound.
// - The fill against a model of its contents, the fixtures of the contract, identities, every
//   allocation refused alone and all at once with no block left, sizes past 2^31.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

#include "lapack/lapack_models.hpp"
#include "oracles/oracles.hpp"
#include "spblas/kernel/default/coosv/coosv_members.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using i32 = std::int32_t;

struct member {
  char t, b, op, k, tri, dia;
  bool many = false;  // a many-right-hand-side body
  bool diagonal() const { return k == 'd'; }
  bool lower() const { return tri == 'l'; }
  bool unit() const { return dia == 'u'; }
  bool conj() const { return op == 's'; }
  std::string code() const {
    return std::string{t} + "coo" + b + op + k + tri + dia + (b == '0' ? 'c' : 'f');
  }
  std::string name(bool lp64) const {
    return std::string(lp64 ? "vek_spblas_lp64_qj_" : "vek_spblas_qj_") + code() + (many ? "__smout_par" : "__svout_seq");
  }
};
#define COOSV_STR(x) #x[0]
#define COOSV_MEMBER(t, b, op, k, tri, dia) \
  member{COOSV_STR(t), COOSV_STR(b), COOSV_STR(op), COOSV_STR(k), COOSV_STR(tri), COOSV_STR(dia)},
const member all_members[] = {VEK_COOSV_SV_MEMBERS(COOSV_MEMBER)};
const member all_many_members[] = {VEK_COOSV_SM_MEMBERS(COOSV_MEMBER)};

template <class T>
std::vector<member> members_of(bool many = false) {
  std::vector<member> out;
  for (member m : many ? std::vector<member>(std::begin(all_many_members), std::end(all_many_members))
                       : std::vector<member>(std::begin(all_members), std::end(all_members)))
    if (m.t == vt::value<T>::letter) m.many = many, out.push_back(m);
  return out;
}

// ---- arithmetic of the model (products, sums, conjugates: lapack_models.hpp) ----
template <class T>
T cdiv(T y, T d) {
  if constexpr (std::is_same_v<T, vek_complex16>) {
    const long double q = (long double)d.re * d.re + (long double)d.im * d.im;
    const long double g = 1.0L / q;
    return T{double(((long double)y.re * d.re + (long double)y.im * d.im) * g),
             double(((long double)y.im * d.re - (long double)y.re * d.im) * g)};
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    const double dr = d.re, di = d.im, yr = y.re, yi = y.im;
    return T{float((dr * yr + di * yi) / (dr * dr + di * di)), float((dr * yi - di * yr) / (di * di + dr * dr))};
  } else {
    return y / d;
  }
}
template <class T>
double absv(const T& v) {
  return std::abs(std::complex<double>(double(vt::re(v)), double(vt::im(v))));
}

// ---- COO matrices ----
template <class T>
struct coo {
  i64 m = 0;
  std::vector<T> values;
  std::vector<i64> rows, cols;  // zero-based
  i64 count() const { return i64(values.size()); }
};

// Entries in both triangles, one diagonal entry per row (a second copy in some rows), rows of up
// to about twenty entries, in shuffled storage order.
template <class T>
coo<T> random_coo(vt::Rng& rng, i64 m, i64 per_row, bool repeats) {
  coo<T> a;
  a.m = m;
  const auto val = [&](double lo, double hi) { return vt::make<T>(rng.uniform(lo, hi), rng.uniform(lo, hi)); };
  for (i64 i = 0; i < m; ++i) {
    a.rows.push_back(i), a.cols.push_back(i), a.values.push_back(val(2.0, 3.0));
    if (repeats && i % 3 == 1) a.rows.push_back(i), a.cols.push_back(i), a.values.push_back(val(1.0, 2.0));
    const i64 n = i64(rng.uniform(0.0, double(per_row)));
    for (i64 e = 0; e < n; ++e) {
      a.rows.push_back(i);
      a.cols.push_back(std::min<i64>(m - 1, i64(rng.uniform(0.0, double(m)))));
      a.values.push_back(val(-1.0 / double(per_row), 1.0 / double(per_row)));
      if (a.cols.back() == i) a.cols.back() = (i + 1) % m;
    }
  }
  // Shuffle the storage order.
  for (i64 p = a.count() - 1; p > 0; --p) {
    const i64 q = i64(rng.uniform(0.0, double(p + 1))) % (p + 1);
    std::swap(a.rows[p], a.rows[q]), std::swap(a.cols[p], a.cols[q]), std::swap(a.values[p], a.values[q]);
  }
  return a;
}

// The entries a member never reads get NaN values.
template <class T>
coo<T> poisoned(const member& k, coo<T> a) {
  const T nan = vt::make<T>(std::nan(""), std::nan(""));
  for (i64 p = 0; p < a.count(); ++p) {
    const i64 r = a.rows[p], c = a.cols[p];
    const bool used = k.diagonal() ? r == c : r == c ? !k.unit() : k.lower() ? c < r : c > r;
    if (!used) a.values[p] = nan;
  }
  return a;
}

// ---- the model ----
template <class T>
T sum_terms(const std::vector<T>& t, bool even_odd) {
  T s = vt::make<T>(0.0, 0.0);
  size_t i = 0;
  const size_t n = t.size();
  if (!even_odd && n >= 4) {
    T p[4] = {s, s, s, s};
    for (; i + 4 <= n; i += 4)
      for (int j = 0; j < 4; ++j) p[j] = model::add(p[j], t[i + j]);
    s = model::add(model::add(model::add(p[0], p[1]), p[2]), p[3]);
  } else if (even_odd && n >= 8) {
    T e = s, o = s;
    for (; i + 8 <= n; i += 8)
      for (int j = 0; j < 8; j += 2) e = model::add(e, t[i + j]), o = model::add(o, t[i + j + 1]);
    s = model::add(e, o);
  }
  for (; i < n; ++i) s = model::add(s, t[i]);
  return s;
}

// Whether a member sums in even and odd sums over blocks of eight.
bool even_odd_of(const member& k, bool lp64) {
  if (k.t != 'c') return false;
  if (k.many) return !lp64 && k.b == '1';
  if (!lp64) return true;
  return k.b == '0' && k.conj() && !k.diagonal();
}

template <class T>
std::vector<T> model(const member& k, bool lp64, bool fallback, const coo<T>& a, std::vector<T> x) {
  const i64 m = a.m, n = a.count();
  const auto w = [&](i64 p) { return k.conj() ? model::conj(a.values[p]) : a.values[p]; };
  // Divisors: the sum of the row's diagonal copies in storage order; met tells a row that has one.
  std::vector<T> d(static_cast<size_t>(std::max<i64>(m, 1)));
  std::vector<bool> met(d.size(), false);
  for (i64 p = 0; p < n; ++p)
    if (a.rows[p] == a.cols[p]) {
      const i64 r = a.rows[p];
      if (r >= i64(d.size())) d.resize(size_t(r + 1)), met.resize(size_t(r + 1), false);
      d[r] = met[r] ? model::add(d[r], w(p)) : w(p);
      met[r] = true;
    }
  if (k.diagonal()) {
    for (size_t r = 0; r < d.size(); ++r)
      if (met[r]) x[r] = cdiv(x[r], d[r]);
    return x;
  }
  const auto inside = [&](i64 p) { return k.lower() ? a.cols[p] < a.rows[p] : a.cols[p] > a.rows[p]; };
  for (i64 s = 0; s < m; ++s) {
    const i64 i = k.lower() ? s : m - 1 - s;
    std::vector<T> terms;
    for (i64 p = 0; p < n; ++p)
      if (a.rows[p] == i && inside(p)) terms.push_back(model::mul(w(p), x[size_t(a.cols[p])]));
    T sum;
    if (fallback) {
      sum = vt::make<T>(0.0, 0.0);
      for (const T& t : terms) sum = model::add(sum, t);
    } else {
      if (!k.lower()) std::reverse(terms.begin(), terms.end());
      sum = sum_terms(terms, even_odd_of(k, lp64));
    }
    const T r = model::sub(x[size_t(i)], sum);
    x[size_t(i)] = k.unit() ? r : cdiv(r, met[size_t(i)] ? d[size_t(i)] : vt::make<T>(0.0, 0.0));
  }
  return x;
}

// ---- calls ----
template <class T, class I>
using sv_fn = void(const I*, const void*, const void*, const T*, const I*, const I*, const I*, const void*, T*);

template <class T, class I>
void call(const member& k, const coo<T>& a, T* x, i64 count = -1) {
  const I m = I(a.m), n = I(count < 0 ? a.count() : count);
  const i64 base = k.b == '1' ? 1 : 0;
  std::vector<I> r(a.rows.size()), c(a.cols.size());
  for (size_t p = 0; p < r.size(); ++p) r[p] = I(a.rows[p] + base), c[p] = I(a.cols[p] + base);
  auto* f = vt::fn<sv_fn<T, I>>(k.name(sizeof(I) == 4).c_str());
  f(&m, nullptr, nullptr, a.values.data(), r.data(), c.data(), &n, nullptr, x);
}

template <class T>
std::vector<T> solve(const member& k, bool lp64, const coo<T>& a, std::vector<T> x) {
  if (lp64)
    call<T, i32>(k, a, x.data());
  else
    call<T, i64>(k, a, x.data());
  return x;
}

template <class T>
std::vector<T> random_vector(vt::Rng& rng, i64 m) {
  std::vector<T> x(static_cast<size_t>(m));
  for (auto& v : x) v = vt::make<T>(rng.uniform(-1.0, 1.0), rng.uniform(-1.0, 1.0));
  return x;
}

struct refuse_all {
  refuse_all() { vek_core_test_fail_allocation(0, 1); }
  ~refuse_all() { vek_core_test_fail_allocation(0, 0); }
};

template <class T>
class CooSolve : public ::testing::Test {};
using value_types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(CooSolve, value_types);

// Every member of both builds, fast path and fallback, against the model, the entries it never
// reads set to NaN; rows long enough for both sum rules.
TYPED_TEST(CooSolve, EveryMemberMatchesTheModelBitForBit) {
  using T = TypeParam;
  vt::Rng rng(41);
  for (bool repeats : {false, true}) {
    const auto a0 = random_coo<T>(rng, 37, 40, repeats);
    const auto x = random_vector<T>(rng, a0.m);
    for (const member& k : members_of<T>()) {
      const auto a = poisoned(k, a0);
      for (bool lp64 : {false, true}) {
        vt::NoLeakedBlocks nothing_live;
        EXPECT_TRUE(model::same(solve(k, lp64, a, x), model(k, lp64, false, a, x))) << k.name(lp64);
        refuse_all r;
        EXPECT_TRUE(model::same(solve(k, lp64, a, x), model(k, lp64, true, a, x))) << k.name(lp64) << " fallback";
      }
    }
  }
}

// Each request refused alone: the fallback's result when the call made that request, the fast
// path's otherwise; never a block left live.
TYPED_TEST(CooSolve, EachRefusedRequestTakesTheFallback) {
  using T = TypeParam;
  vt::Rng rng(7);
  const auto a = random_coo<T>(rng, 19, 9, true);
  const auto x = random_vector<T>(rng, a.m);
  for (const member& k : members_of<T>()) {
    for (bool lp64 : {false, true}) {
      const i64 before = vek_core_test_allocations();
      (void)solve(k, lp64, a, x);
      const i64 requests = vek_core_test_allocations() - before;
      EXPECT_EQ(requests, k.diagonal() ? 1 : k.unit() ? 4 : 6) << k.name(lp64);
      for (i64 n = 1; n <= requests; ++n) {
        vt::NoLeakedBlocks nothing_live;
        vek_core_test_fail_allocation(int(n), 0);
        const auto got = solve(k, lp64, a, x);
        vek_core_test_fail_allocation(0, 0);
        EXPECT_TRUE(model::same(got, model(k, lp64, true, a, x))) << k.name(lp64) << " refused request " << n;
      }
    }
  }
}

// The densified triangle solved by the reference ?trsv_.
template <class T>
using std_t = std::conditional_t<vt::is_complex<T>, std::complex<vt::real_of<T>>, T>;
template <class S>
using trsv_fn = void(const char*, const char*, const char*, const i64*, const S*, const i64*, S*, const i64*, size_t,
                     size_t, size_t);

TYPED_TEST(CooSolve, AgreesWithReferenceTrsv) {
  using T = TypeParam;
  using S = std_t<T>;
  auto* trsv = oracle::get<trsv_fn<S>>(oracle::lib::ref64, (std::string(1, vt::value<T>::letter) + "trsv_").c_str());
  vt::Rng rng(3);
  const auto a = random_coo<T>(rng, 61, 12, true);
  const i64 m = a.m, one = 1;
  const auto b = random_vector<T>(rng, m);
  for (const member& k : members_of<T>()) {
    if (k.diagonal()) continue;
    std::vector<T> dense(size_t(m * m), vt::make<T>(0.0, 0.0));
    for (i64 p = 0; p < a.count(); ++p) {
      const i64 r = a.rows[p], c = a.cols[p];
      if (k.lower() ? c > r : c < r) continue;
      if (r == c && k.unit()) continue;
      T& e = dense[size_t(c * m + r)];
      e = model::add(e, k.conj() ? model::conj(a.values[p]) : a.values[p]);
    }
    auto want = b;
    trsv(k.lower() ? "L" : "U", "N", k.unit() ? "U" : "N", &m, reinterpret_cast<const S*>(dense.data()), &m,
         reinterpret_cast<S*>(want.data()), &one, 1, 1, 1);
    double big = 0;
    for (auto& v : want) big = std::max(big, absv(v));
    const double tol = 8.0 * double(m) * double(std::numeric_limits<vt::real_of<T>>::epsilon()) * (1 + big);
    for (bool lp64 : {false, true})
      for (bool fallback : {false, true}) {
        std::vector<T> got;
        if (fallback) {
          refuse_all r;
          got = solve(k, lp64, a, b);
        } else {
          got = solve(k, lp64, a, b);
        }
        for (i64 i = 0; i < m; ++i)
          ASSERT_LE(absv(model::sub(got[size_t(i)], want[size_t(i)])), tol) << k.name(lp64) << " row " << i;
      }
  }
}

// Small integers with power-of-two diagonals split into two copies: b = T·x is exact, and so is
// every step of the solve on both paths; the s kinds solve conj(T).
TYPED_TEST(CooSolve, ExactSystemsWithRepeatedDiagonalsSolveExactly) {
  using T = TypeParam;
  vt::Rng rng(11);
  const i64 m = 23;
  for (const member& k : members_of<T>()) {
    coo<T> a;
    a.m = m;
    std::vector<T> x(static_cast<size_t>(m)), diag(static_cast<size_t>(m));
    for (i64 i = 0; i < m; ++i) {
      x[size_t(i)] = vt::make<T>(double(int(rng.uniform(-8, 8))), double(int(rng.uniform(-8, 8))));
      // 2 = 1 + 1, stored as two copies; 4 in one copy.
      if (i % 2) {
        a.rows.insert(a.rows.end(), {i, i}), a.cols.insert(a.cols.end(), {i, i});
        a.values.insert(a.values.end(), {vt::make<T>(1.0), vt::make<T>(1.0)});
        diag[size_t(i)] = vt::make<T>(2.0);
      } else {
        a.rows.push_back(i), a.cols.push_back(i), a.values.push_back(vt::make<T>(4.0));
        diag[size_t(i)] = vt::make<T>(4.0);
      }
    }
    if (!k.diagonal())
      for (i64 e = 0; e < 3 * m; ++e) {
        const i64 i = i64(rng.uniform(0, double(m))) % m, c = i64(rng.uniform(0, double(m))) % m;
        if (i == c) continue;
        a.rows.push_back(k.lower() == (c < i) ? i : c), a.cols.push_back(k.lower() == (c < i) ? c : i);
        a.values.push_back(vt::make<T>(double(int(rng.uniform(-3, 3))), double(int(rng.uniform(-3, 3)))));
      }
    // b = op(T)·x.
    std::vector<T> b(size_t(m), vt::make<T>(0.0, 0.0));
    for (i64 i = 0; i < m; ++i) b[size_t(i)] = k.unit() ? x[size_t(i)] : model::mul(diag[size_t(i)], x[size_t(i)]);
    for (i64 p = 0; p < a.count(); ++p)
      if (a.rows[p] != a.cols[p]) {
        const T v = k.conj() ? model::conj(a.values[p]) : a.values[p];
        b[size_t(a.rows[p])] = model::add(b[size_t(a.rows[p])], model::mul(v, x[size_t(a.cols[p])]));
      }
    for (bool lp64 : {false, true}) {
      const auto got = solve(k, lp64, a, b);
      for (i64 i = 0; i < m; ++i) {
        EXPECT_EQ(vt::re(got[size_t(i)]), vt::re(x[size_t(i)])) << k.name(lp64) << " row " << i;
        EXPECT_EQ(vt::im(got[size_t(i)]), vt::im(x[size_t(i)])) << k.name(lp64) << " row " << i;
      }
      refuse_all r;
      EXPECT_TRUE(model::same(solve(k, lp64, a, b), got)) << k.name(lp64) << " fallback";
    }
  }
}

// The s kinds on b are the conjugates of the n kinds on conj(b), bit for bit; the two builds of
// the double-complex members agree bit for bit.
TYPED_TEST(CooSolve, ConjugateKindsAndBuildsAgree) {
  using T = TypeParam;
  if constexpr (vt::is_complex<T>) {
    vt::Rng rng(5);
    const auto a = random_coo<T>(rng, 29, 20, true);
    const auto b = random_vector<T>(rng, a.m);
    std::vector<T> cb(b.size());
    for (size_t i = 0; i < b.size(); ++i) cb[i] = model::conj(b[i]);
    for (const member& k : members_of<T>()) {
      if (!k.conj()) continue;
      member n = k;
      n.op = 'n';
      for (bool lp64 : {false, true}) {
        if (k.t == 'c' && even_odd_of(k, lp64) != even_odd_of(n, lp64)) continue;
        const auto s = solve(k, lp64, a, b);
        auto c = solve(n, lp64, a, cb);
        for (auto& v : c) v = model::conj(v);
        EXPECT_TRUE(model::same(s, c)) << k.name(lp64);
      }
    }
    if constexpr (std::is_same_v<T, vek_complex16>)
      for (const member& k : members_of<T>()) EXPECT_TRUE(model::same(solve(k, false, a, b), solve(k, true, a, b))) << k.code();
  }
}

// The fixtures of the contract.
TEST(CooSolveFixtures, ComplexCases) {
  using C = vek_complex8;
  using Z = vek_complex16;
  const auto find = [](char t, char b, char op, char k, char tri, char dia) {
    return member{t, b, op, k, tri, dia};
  };
  for (char b : {'0', '1'})
    for (bool lp64 : {false, true}) {
      coo<C> d1{1, {C{0, 1}}, {0}, {0}};
      EXPECT_TRUE(model::same(solve(find('c', b, 'n', 'd', '_', 'n'), lp64, d1, {C{1, 0}}), {C{0, -1}}));
      EXPECT_TRUE(model::same(solve(find('c', b, 's', 'd', '_', 'n'), lp64, d1, {C{1, 0}}), {C{0, 1}}));
      coo<C> l2{2, {C{1, 0}, C{1, 0}, C{0, 1}}, {0, 1, 1}, {0, 1, 0}};
      EXPECT_TRUE(model::same(solve(find('c', b, 'n', 't', 'l', 'n'), lp64, l2, {C{1, 0}, C{0, 0}}), {C{1, 0}, C{0, -1}}));
      EXPECT_TRUE(model::same(solve(find('c', b, 's', 't', 'l', 'n'), lp64, l2, {C{1, 0}, C{0, 0}}), {C{1, 0}, C{0, 1}}));
      coo<C> big{1, {C{0x1p100f, 0}}, {0}, {0}};
      EXPECT_TRUE(model::same(solve(find('c', b, 'n', 't', 'l', 'n'), lp64, big, {C{0x1p100f, 0x1p100f}}), {C{1, 1}}));
      coo<Z> huge{1, {Z{0x1p600, 0}}, {0}, {0}};
      EXPECT_TRUE(model::same(solve(find('z', b, 'n', 't', 'u', 'n'), lp64, huge, {Z{0x1p600, 0x1p600}}), {Z{1, 1}}));
      coo<Z> q{1, {Z{3, 4}}, {0}, {0}};
      EXPECT_TRUE(model::same(solve(find('z', b, 'n', 't', 'l', 'n'), lp64, q, {Z{1, 2}}), {Z{0.44, 0.08}}));
      coo<Z> zero{1, {Z{0, 0}}, {0}, {0}};
      for (char k : {'d', 't'}) {
        const auto r = solve(find('z', b, 'n', k, k == 'd' ? '_' : 'l', 'n'), lp64, zero, {Z{1, 2}});
        EXPECT_TRUE(std::isnan(r[0].re) && std::isnan(r[0].im));
      }
    }
}

// Rows without a stored diagonal: the triangular kinds divide by +0 on both paths, the diagonal
// kinds leave the row alone.
TEST(CooSolveFixtures, RowWithoutDiagonalDividesByZero) {
  coo<double> a{3, {2.0, 1.0, 4.0}, {0, 2, 2}, {0, 0, 2}};  // row 1 holds nothing
  for (char b : {'0', '1'})
    for (bool lp64 : {false, true})
      for (bool fallback : {false, true}) {
        std::vector<double> got;
        if (fallback) {
          refuse_all r;
          got = solve(member{'d', b, 'n', 't', 'l', 'n'}, lp64, a, {2.0, 3.0, 5.0});
        } else {
          got = solve(member{'d', b, 'n', 't', 'l', 'n'}, lp64, a, {2.0, 3.0, 5.0});
        }
        EXPECT_EQ(got[0], 1.0);
        EXPECT_EQ(got[1], std::numeric_limits<double>::infinity());
        EXPECT_EQ(got[2], 1.0);
        EXPECT_TRUE(model::same(solve(member{'d', b, 'n', 'd', '_', 'n'}, lp64, a, {2.0, 3.0, 5.0}), {1.0, 3.0, 1.25}));
      }
}

// m = 0 and entry_count = 0 change nothing (the unit and diagonal kinds) and release everything.
TEST(CooSolveFixtures, EmptyProblems) {
  vt::NoLeakedBlocks nothing_live;
  coo<float> none{4, {}, {}, {}};
  for (const member& k : members_of<float>()) {
    for (bool lp64 : {false, true}) {
      const std::vector<float> b{1, 2, 3, 4};
      if (k.unit() || k.diagonal()) EXPECT_TRUE(model::same(solve(k, lp64, none, b), b)) << k.name(lp64);
      coo<float> zero_m{0, {2.0f}, {0}, {0}};
      if (!k.diagonal()) EXPECT_TRUE(model::same(solve(k, lp64, zero_m, b), b)) << k.name(lp64);
    }
  }
}

// ---- many right-hand sides ----
template <class T, class I>
using sm_fn = void(const I*, const I*, const I*, const void*, const void*, const T*, const I*, const I*, const I*, T*,
                   const I*);

// B of m rows and nrhs columns with leading dimension ld: row-major for the zero-based kinds,
// column-major for the one-based ones; every element set, the padding included.
struct layout {
  bool row_major;
  i64 ld;
  size_t at(i64 i, i64 j) const { return size_t(row_major ? i * ld + j : j * ld + i); }
};

template <class T, class I>
void call_many(const member& k, const coo<T>& a, std::vector<T>& b, i64 ld, i64 first, i64 last) {
  const I f = I(first), l = I(last), m = I(a.m), n = I(a.count()), ldb = I(ld);
  const i64 base = k.b == '1' ? 1 : 0;
  std::vector<I> r(a.rows.size()), c(a.cols.size());
  for (size_t p = 0; p < r.size(); ++p) r[p] = I(a.rows[p] + base), c[p] = I(a.cols[p] + base);
  auto* fn = vt::fn<sm_fn<T, I>>(k.name(sizeof(I) == 4).c_str());
  fn(&f, &l, &m, nullptr, nullptr, a.values.data(), r.data(), c.data(), &n, b.data(), &ldb);
}
template <class T>
void solve_many(const member& k, bool lp64, const coo<T>& a, std::vector<T>& b, i64 ld, i64 first, i64 last) {
  if (lp64)
    call_many<T, i32>(k, a, b, ld, first, last);
  else
    call_many<T, i64>(k, a, b, ld, first, last);
}

// The model: every column of the range solved as one vector by the member's rules.
template <class T>
std::vector<T> model_many(const member& k, bool lp64, bool fallback, const coo<T>& a, std::vector<T> b, layout L,
                          i64 first, i64 last) {
  for (i64 j = first - 1; j < last; ++j) {
    std::vector<T> x(size_t(a.m));
    for (i64 i = 0; i < a.m; ++i) x[size_t(i)] = b[L.at(i, j)];
    x = model(k, lp64, fallback, a, x);
    for (i64 i = 0; i < a.m; ++i) b[L.at(i, j)] = x[size_t(i)];
  }
  return b;
}

// Every many-right-hand-side member of both builds, fast path and fallback, on columns 2..4 of
// five with a padded leading dimension: the model in the range, every other element untouched;
// two calls over 2..2 and 3..4 on threads of their own give the one call's bits.
TYPED_TEST(CooSolve, EveryManyMemberMatchesTheModelBitForBit) {
  using T = TypeParam;
  vt::Rng rng(43);
  const i64 nrhs = 5;
  for (bool repeats : {false, true}) {
    const auto a0 = random_coo<T>(rng, 29, 30, repeats);
    for (const member& k : members_of<T>(true)) {
      const auto a = poisoned(k, a0);
      const layout L{k.b == '0', k.b == '0' ? nrhs + 3 : a.m + 2};
      const auto b = random_vector<T>(rng, L.row_major ? a.m * L.ld : nrhs * L.ld);
      for (bool lp64 : {false, true}) {
        vt::NoLeakedBlocks nothing_live;
        auto got = b;
        solve_many(k, lp64, a, got, L.ld, 2, 4);
        const auto want = model_many(k, lp64, false, a, b, L, 2, 4);
        EXPECT_TRUE(model::same(got, want)) << k.name(lp64);
        auto split = b;
        std::thread one([&] { solve_many(k, lp64, a, split, L.ld, 2, 2); });
        std::thread two([&] { solve_many(k, lp64, a, split, L.ld, 3, 4); });
        one.join(), two.join();
        EXPECT_TRUE(model::same(split, want)) << k.name(lp64) << " split";
        refuse_all r;
        got = b;
        solve_many(k, lp64, a, got, L.ld, 2, 4);
        EXPECT_TRUE(model::same(got, model_many(k, lp64, true, a, b, L, 2, 4))) << k.name(lp64) << " fallback";
      }
    }
  }
}

// A column of a many-right-hand-side body is the one-vector member's result where their sum rules
// coincide; an empty range changes nothing, yet a triangular kind still asks for and releases its
// blocks.
TYPED_TEST(CooSolve, ManyBodiesAgreeWithOneVectorAndEmptyRanges) {
  using T = TypeParam;
  vt::Rng rng(45);
  const auto a = random_coo<T>(rng, 31, 24, false);
  const auto x = random_vector<T>(rng, a.m);
  for (member k : members_of<T>(true)) {
    for (bool lp64 : {false, true}) {
      member one = k;
      one.many = false;
      const bool has_one = vt::is_complex<T> || !k.conj();
      if (has_one && even_odd_of(one, lp64) == even_odd_of(k, lp64)) {
        auto b = x;  // one column: ld = m (column-major) or 1 (row-major)
        solve_many(k, lp64, a, b, k.b == '0' ? 1 : a.m, 1, 1);
        EXPECT_TRUE(model::same(b, solve(one, lp64, a, x))) << k.name(lp64);
      }
      vt::NoLeakedBlocks nothing_live;
      auto b = x;
      const i64 before = vek_core_test_allocations();
      solve_many(k, lp64, a, b, k.b == '0' ? 1 : a.m, 3, 2);
      EXPECT_EQ(vek_core_test_allocations() - before, k.diagonal() ? 0 : k.unit() ? 4 : 5) << k.name(lp64);
      EXPECT_TRUE(model::same(b, x)) << k.name(lp64);
    }
  }
}

// Column offsets (j - 1)·ldb of the one-based kinds are formed in 64 bits: with ldb = 2^30 in
// the 32-bit build, column 3 starts 2^31 elements into B (a reserved mapping, never touched
// outside the solved column).
TEST(CooSolveMany, ColumnOffsetsPast2To31) {
  const size_t bytes = (size_t(1) << 31) * sizeof(float) + (size_t(1) << 20);
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  float* b = static_cast<float*>(map);
  const i64 offset = i64(1) << 31;
  b[offset] = 6.0f, b[offset + 1] = 10.0f;
  coo<float> a{2, {2.0f, 1.0f, 4.0f}, {0, 1, 1}, {0, 0, 1}};
  std::vector<i32> r{1, 2, 2}, c{1, 1, 2};
  const i32 f = 3, l = 3, m = 2, n = 3, ld = i32(1) << 30;
  vt::fn<sm_fn<float, i32>>("vek_spblas_lp64_qj_scoo1ntlnf__smout_par")(&f, &l, &m, nullptr, nullptr, a.values.data(),
                                                                       r.data(), c.data(), &n, b, &ld);
  EXPECT_EQ(b[offset], 3.0f);
  EXPECT_EQ(b[offset + 1], 1.75f);
  munmap(map, bytes);
}

// ---- the fill ----
template <class I>
using fill_n_fn = void(const I*, const I*, const I*, const I*, I*, I*, I*, I*, I*);
template <class I>
using fill_u_fn = void(const I*, const I*, const I*, const I*, I*, I*, I*, I*);

struct fill_member {
  char b, tri, dia;
  std::string name(bool lp64) const {
    return std::string(lp64 ? "vek_spblas_lp64_qj_" : "vek_spblas_qj_") + "scoofill_" + (b == '0' ? "0" : "") +
           "coo2csr_data_" + tri + dia;
  }
};
#define COOSV_FILL(b, tri, dia) fill_member{COOSV_STR(b), COOSV_STR(tri), COOSV_STR(dia)},
const fill_member fill_members[] = {VEK_COOSV_FILL_MEMBERS(COOSV_FILL)};

struct fill_out {
  std::vector<i64> diag, counts, lists;
  i64 listed = -1, info = -1;
};

template <class I>
fill_out run_fill(const fill_member& f, i64 m, const std::vector<i64>& rows0, const std::vector<i64>& cols0) {
  const i64 base = f.b == '1' ? 1 : 0;
  std::vector<I> r, c;
  for (size_t p = 0; p < rows0.size(); ++p) r.push_back(I(rows0[p] + base)), c.push_back(I(cols0[p] + base));
  const I mm = I(m), n = I(r.size());
  std::vector<I> diag(size_t(m), I(-3)), counts(size_t(m), 0), lists(r.size() + 1, I(-5));
  I listed = -1, info = 7;  // info must survive success
  const bool lp64 = sizeof(I) == 4;
  if (f.dia == 'n')
    vt::fn<fill_n_fn<I>>(f.name(lp64).c_str())(&mm, r.data(), c.data(), &n, diag.data(), counts.data(), &listed,
                                                 lists.data(), &info);
  else
    vt::fn<fill_u_fn<I>>(f.name(lp64).c_str())(&mm, r.data(), c.data(), &n, counts.data(), &listed, lists.data(), &info);
  fill_out o;
  o.diag.assign(diag.begin(), diag.end()), o.counts.assign(counts.begin(), counts.end());
  o.lists.assign(lists.begin(), lists.end()), o.listed = listed, o.info = info;
  return o;
}

fill_out fill_model(const fill_member& f, i64 m, const std::vector<i64>& rows, const std::vector<i64>& cols) {
  fill_out o;
  o.diag.assign(size_t(m), -3), o.counts.assign(size_t(m), 0), o.lists.assign(rows.size() + 1, -5);
  o.info = 7;
  std::vector<std::vector<i64>> groups(static_cast<size_t>(m));
  for (size_t p = 0; p < rows.size(); ++p) {
    const bool in = f.tri == 'l' ? cols[p] < rows[p] : cols[p] > rows[p];
    if (in) groups[size_t(rows[p])].push_back(i64(p) + 1), o.counts[size_t(rows[p])]++;
    else if (f.dia == 'n' && rows[p] == cols[p]) o.diag[size_t(rows[p])] = i64(p) + 1;
  }
  size_t s = 0;
  for (auto& g : groups)
    for (i64 p : g) o.lists[s++] = p;
  o.listed = i64(s);
  return o;
}

void expect_fill(const fill_out& got, const fill_out& want, const std::string& what) {
  EXPECT_EQ(got.diag, want.diag) << what;
  EXPECT_EQ(got.counts, want.counts) << what;
  EXPECT_EQ(got.lists, want.lists) << what;
  EXPECT_EQ(got.listed, want.listed) << what;
  EXPECT_EQ(got.info, want.info) << what;
}

TEST(CooFill, StableGroupsBothTrianglesBothBasesBothBuilds) {
  // Row 7 (counted from zero) holds positions 2, 5, 7 at columns 5, 0, 2: listed in storage order.
  // Row 3 has two diagonal copies (positions 3 and 9); rows 1, 4, 6 nothing; row 2 upper entries.
  const std::vector<i64> rows{0, 7, 3, 2, 7, 5, 7, 2, 3, 5, 0}, cols{0, 5, 3, 6, 0, 1, 2, 4, 3, 5, 7};
  vt::NoLeakedBlocks nothing_live;
  for (const fill_member& f : fill_members) {
    const auto want = fill_model(f, 9, rows, cols);
    expect_fill(run_fill<i64>(f, 9, rows, cols), want, f.name(false));
    expect_fill(run_fill<i32>(f, 9, rows, cols), want, f.name(true));
    if (f.tri == 'l') {
      i64 start = 0;
      for (int i = 0; i < 7; ++i) start += want.counts[size_t(i)];
      EXPECT_EQ(want.counts[7], 3);
      EXPECT_EQ(std::vector<i64>(want.lists.begin() + start, want.lists.begin() + start + 3), (std::vector<i64>{2, 5, 7}));
    }
    // No entries at all.
    expect_fill(run_fill<i64>(f, 9, {}, {}), fill_model(f, 9, {}, {}), f.name(false) + " empty");
  }
}

TEST(CooFill, EachRefusedRequestReportsFailure) {
  const std::vector<i64> rows{1, 2, 2, 0}, cols{0, 1, 2, 2};
  for (const fill_member& f : fill_members)
    for (int n = 1; n <= 2; ++n) {
      vt::NoLeakedBlocks nothing_live;
      vek_core_test_fail_allocation(n, 0);
      const auto got = run_fill<i64>(f, 3, rows, cols);
      vek_core_test_fail_allocation(n, 0);
      const auto got32 = run_fill<i32>(f, 3, rows, cols);
      vek_core_test_fail_allocation(0, 0);
      EXPECT_EQ(got.info, 1) << f.name(false) << " request " << n;
      if (n == 1) EXPECT_EQ(got.listed, 0);
      EXPECT_EQ(got32.info, 1) << f.name(true) << " request " << n;
    }
}

// Sizes are formed in 64 bits: 4·entry_count of the 32-bit build passes 2^31 (the requests are
// refused, so nothing is read), and a negative count asks for a size no allocator grants.
TEST(CooFill, SizesPast2To31) {
  vt::NoLeakedBlocks nothing_live;
  const i32 m = 0, n = i32(1) << 30;
  i32 counts = 0, listed = -1, info = 0;
  {
    refuse_all r;
    const i64 before = vek_core_test_allocations();
    vt::fn<fill_u_fn<i32>>("vek_spblas_lp64_qj_scoofill_0coo2csr_data_lu")(&m, nullptr, nullptr, &n, &counts, &listed,
                                                                          nullptr, &info);
    EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), i64(1) << 32);
    EXPECT_EQ(info, 1);
    // A solve of order 0 asks for its lists block with 4·entry_count bytes, then scans no row.
    float x = 3.0f;
    const i64 call = vek_core_test_allocations();
    vt::fn<sv_fn<float, i32>>("vek_spblas_lp64_qj_scoo0ntlnc__svout_seq")(&m, nullptr, nullptr, nullptr, nullptr,
                                                                            nullptr, &n, nullptr, &x);
    EXPECT_EQ(vek_core_test_allocation_bytes(call + 3), i64(1) << 32);
    EXPECT_EQ(x, 3.0f);
  }
  const i32 negative = -5;
  info = 0;
  vt::fn<fill_u_fn<i32>>("vek_spblas_lp64_qj_scoofill_0coo2csr_data_lu")(&m, nullptr, nullptr, &negative, &counts,
                                                                        &listed, nullptr, &info);
  EXPECT_EQ(info, 1);
}

}  // namespace
