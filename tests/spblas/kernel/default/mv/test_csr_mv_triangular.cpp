// Triangular CSR matrix-vector kernels: the row kinds nt/st (per-thread share of rows) and the
// sequential kinds tt/ct, every triangle and diagonal letter, every value type, both integer builds.
//
// - Oracle: op(T) densified (triangle mask, unit diagonal, conjugate, transpose) and multiplied by
//   the 64-bit-integer reference ?gemv_, within eps * sum |a||x| * row length.
// - Bit for bit against a scalar model of the fixed summation order: the positional lanes of the
//   row kinds (s, z: groups of 4 into 4 lanes; d: groups of 8 into 8 lanes; c: groups of 8 into
//   even/odd lanes), the storage-order scatter of the sequential kinds. Excluded entries (the other
//   triangle, the stored diagonal of the unit kinds) are skipped, so they have no effect at all:
//   NaN and Inf there, or in x at their columns, change nothing.
// - Identities: disjoint shares = one whole call; the 64-bit and 32-bit builds give the same bits;
//   the index base of row_begin does not matter.
// - Edge cases: empty shares and rows, row lengths around the group boundaries, beta = -0 and NaN,
//   alpha = 0 with Inf in x, repeated columns (also within one scatter pair), unsorted rows.
// Every matrix is square (the core hands these kinds square matrices only).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using i32 = std::int32_t;
using c8 = vek_complex8;
using c16 = vek_complex16;

// ---- arithmetic of the model (each operation rounded on its own) ----

// The type facts (real type, complex or not, making a value, its parts) come from vt::value; the
// operations are the model's own.
template <class T> struct num {
  using real = vt::real_of<T>;
  static constexpr bool complex = vt::is_complex<T>;
  static T make(double re, double im = 0) { return vt::make<T>(re, im); }
  static T add(T a, T b) {
    if constexpr (complex) return T{a.re + b.re, a.im + b.im};
    else return a + b;
  }
  static T mul(T a, T b) {
    if constexpr (complex) return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    else return a * b;
  }
  static T conj(T a) {
    if constexpr (complex) return T{a.re, -a.im};
    else return a;
  }
  static bool zero(T a) {
    if constexpr (complex) return a.re == real(0) && a.im == real(0);
    else return a == real(0);
  }
  static double re(T a) { return vt::re(a); }
  static double im(T a) { return vt::im(a); }
  static double abs1(T a) { return std::fabs(re(a)) + std::fabs(im(a)); }
  static bool nan_somewhere(T a) { return std::isnan(vt::re(a)) || std::isnan(vt::im(a)); }
};

// Equal bits, part by part, where a NaN equals any NaN (the order of the operands of a commutative
// operation, which decides a NaN's payload, is not part of the kernels' contract).
template <class T>
bool same_value(const T& a, const T& b) {
  using N = num<T>;
  auto part = [](double x, double y) {
    if (std::isnan(x) && std::isnan(y)) return true;
    return std::memcmp(&x, &y, sizeof x) == 0;
  };
  return part(N::re(a), N::re(b)) && part(N::im(a), N::im(b));
}

// ---- kinds ----

struct Kind {
  char op;     // n, s: row kinds; t, c: sequential kinds
  bool lower;  // triangle letter l (true) or u
  bool unit;   // diagonal letter u (true) or n
  bool seq() const { return op == 't' || op == 'c'; }
  bool conj() const { return op == 's' || op == 'c'; }
  std::string code() const {
    return std::string{op, 't', lower ? 'l' : 'u', unit ? 'u' : 'n', 'f'};
  }
  bool used(i64 c, i64 r) const {
    if (lower) return unit ? c < r : c <= r;
    return unit ? c > r : c >= r;
  }
};

template <class T>
std::vector<Kind> kinds_of() {
  std::vector<char> ops = {'n', 't'};
  if (num<T>::complex) ops = {'n', 's', 't', 'c'};
  std::vector<Kind> ks;
  for (char op : ops)
    for (bool lower : {true, false})
      for (bool unit : {false, true}) ks.push_back({op, lower, unit});
  return ks;
}

template <class T, class I>
using par_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*,
                    const I*, const T*, T*, const T*);
template <class T, class I>
using seq_fn = void(const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                    T*, const T*);

template <class T>
std::string kernel_name(const Kind& k, bool lp64) {
  return std::string(lp64 ? "vek_spblas_lp64_qj_" : "vek_spblas_qj_") + vt::value<T>::letter + "csr1" + k.code() +
         (k.seq() ? "__mvout_seq" : "__mvout_par");
}

// ---- matrices ----

// A square CSR matrix of order n with 64-bit indices; rows may have gaps between them and the
// positions count from `base`.
template <class T>
struct Csr {
  i64 n = 0;
  std::vector<T> val;
  std::vector<i64> col, rb, re;
  i64 count(i64 r) const { return re[r - 1] - rb[r - 1]; }
  i64 first(i64 r) const { return rb[r - 1] - rb[0]; }
};

struct Shape {
  i64 n;
  std::vector<i64> lens;  // row lengths, cycled over the rows (negative: an empty row stored as end < begin)
  bool repeats = false;   // columns drawn with replacement
  i64 base = 1;
  bool gaps = false;      // unused slots between rows
};

template <class T>
Csr<T> random_csr(vt::Rng& rng, const Shape& s) {
  Csr<T> a;
  a.n = s.n;
  i64 pos = s.base;
  std::vector<i64> cols_all(std::size_t(s.n));
  for (i64 c = 0; c < s.n; ++c) cols_all[std::size_t(c)] = c + 1;
  for (i64 r = 1; r <= s.n; ++r) {
    const i64 want = s.lens[std::size_t(r - 1) % s.lens.size()];
    if (s.gaps && r % 3 == 0) {
      for (int g = 0; g < 2; ++g) {  // a gap filled with poison that no row reaches
        a.val.push_back(num<T>::make(std::numeric_limits<double>::quiet_NaN(), 1));
        a.col.push_back(1 << 30);
        ++pos;
      }
    }
    a.rb.push_back(pos);
    if (want < 0) {
      a.re.push_back(pos + want);
      continue;
    }
    std::vector<i64> cols;
    if (s.repeats) {
      for (i64 j = 0; j < want; ++j) cols.push_back(1 + i64(rng.engine()() % uint64_t(s.n)));
    } else {
      std::shuffle(cols_all.begin(), cols_all.end(), rng.engine());
      cols.assign(cols_all.begin(), cols_all.begin() + std::min(want, s.n));
    }
    for (i64 c : cols) {
      T v;
      rng.fill(&v, 1);
      a.val.push_back(v);
      a.col.push_back(c);
      ++pos;
    }
    a.re.push_back(pos);
  }
  return a;
}

// The same matrix with its positions counted from base.
template <class T>
Csr<T> rebased(Csr<T> a, i64 base) {
  const i64 shift = base - a.rb[0];
  for (auto& e : a.rb) e += shift;
  for (auto& e : a.re) e += shift;
  return a;
}

template <class T>
std::vector<T> random_vec(vt::Rng& rng, i64 n) {
  std::vector<T> v(std::size_t(std::max<i64>(n, 0)));
  rng.fill(v.data(), v.size());
  return v;
}

// ---- calling the kernels ----

template <class I>
std::vector<I> narrow(const std::vector<i64>& v) {
  return std::vector<I>(v.begin(), v.end());
}

// One call of a row kind over rows first..last (m and n get values no kernel may rely on).
template <class T>
void call_par(const Kind& k, bool lp64, const Csr<T>& a, i64 first, i64 last, T alpha, const T* x,
              T* y, T beta) {
  const std::string name = kernel_name<T>(k, lp64);
  const i64 junk = -77;
  if (lp64) {
    auto f = vt::fn<par_fn<T, i32>>(name.c_str());
    const i32 f32 = i32(first), l32 = i32(last), j32 = i32(junk);
    auto col = narrow<i32>(a.col), rb = narrow<i32>(a.rb), re = narrow<i32>(a.re);
    f(&f32, &l32, &j32, &j32, &alpha, a.val.data(), col.data(), rb.data(), re.data(), x, y, &beta);
  } else {
    auto f = vt::fn<par_fn<T, i64>>(name.c_str());
    f(&first, &last, &junk, &junk, &alpha, a.val.data(), a.col.data(), a.rb.data(), a.re.data(), x, y, &beta);
  }
}

// One call of a sequential kind: rows 1..m, beta over y_1..y_n.
template <class T>
void call_seq(const Kind& k, bool lp64, const Csr<T>& a, i64 m, i64 n, T alpha, const T* x, T* y,
              T beta) {
  const std::string name = kernel_name<T>(k, lp64);
  if (lp64) {
    auto f = vt::fn<seq_fn<T, i32>>(name.c_str());
    const i32 m32 = i32(m), n32 = i32(n);
    auto col = narrow<i32>(a.col), rb = narrow<i32>(a.rb), re = narrow<i32>(a.re);
    f(&m32, &n32, &alpha, a.val.data(), col.data(), rb.data(), re.data(), x, y, &beta);
  } else {
    auto f = vt::fn<seq_fn<T, i64>>(name.c_str());
    f(&m, &n, &alpha, a.val.data(), a.col.data(), a.rb.data(), a.re.data(), x, y, &beta);
  }
}

// The whole product: a row kind over all rows in one share, a sequential kind with m = n.
template <class T>
std::vector<T> run_whole(const Kind& k, bool lp64, const Csr<T>& a, T alpha, const std::vector<T>& x,
                         const std::vector<T>& y0, T beta) {
  vt::Guarded<T> y(y0.size());
  y.assign(y0);
  if (k.seq()) call_seq(k, lp64, a, a.n, a.n, alpha, x.data(), y.data(), beta);
  else call_par(k, lp64, a, 1, a.n, alpha, x.data(), y.data(), beta);
  EXPECT_TRUE(y.canaries_intact()) << kernel_name<T>(k, lp64) << " wrote outside y";
  return y.values();
}

// ---- the scalar model ----

template <class T> struct lanes_of { static constexpr int group = 4, lanes = 4; };
template <> struct lanes_of<double> { static constexpr int group = 8, lanes = 8; };
template <> struct lanes_of<c8> { static constexpr int group = 8, lanes = 2; };

template <class T>
T join(const std::vector<T>& s) {
  using N = num<T>;
  if (s.size() == 2) return N::add(s[0], s[1]);
  if (s.size() == 4) return N::add(N::add(N::add(s[0], s[1]), s[2]), s[3]);
  return N::add(N::add(N::add(s[0], s[2]), N::add(s[4], s[6])), N::add(N::add(s[1], s[3]), N::add(s[5], s[7])));
}

template <class T>
std::vector<T> model(const Kind& k, const Csr<T>& a, i64 first, i64 last, T alpha,
                     const std::vector<T>& x, std::vector<T> y, T beta) {
  using N = num<T>;
  auto v_of = [&](i64 p) { return k.conj() ? N::conj(a.val[std::size_t(p)]) : a.val[std::size_t(p)]; };
  if (!k.seq()) {
    constexpr int G = lanes_of<T>::group, L = lanes_of<T>::lanes;
    for (i64 r = first; r <= last; ++r) {
      const i64 cnt = a.count(r), p0 = a.first(r);
      T s = N::make(0);
      if (cnt > 0) {
        const i64 whole = cnt / G * G;
        std::vector<T> lane(L, N::make(0));
        for (i64 j = 0; j < whole; ++j) {
          const i64 c = a.col[std::size_t(p0 + j)];
          if (k.used(c, r)) lane[std::size_t(j % L)] = N::add(lane[std::size_t(j % L)], N::mul(v_of(p0 + j), x[std::size_t(c - 1)]));
        }
        s = join(lane);
        for (i64 j = whole; j < cnt; ++j) {
          const i64 c = a.col[std::size_t(p0 + j)];
          if (k.used(c, r)) s = N::add(s, N::mul(v_of(p0 + j), x[std::size_t(c - 1)]));
        }
      }
      if (k.unit) s = N::add(s, x[std::size_t(r - 1)]);
      T& yr = y[std::size_t(r - 1)];
      yr = N::zero(beta) ? N::mul(alpha, s) : N::add(N::mul(beta, yr), N::mul(alpha, s));
    }
    return y;
  }
  for (auto& e : y) e = N::zero(beta) ? N::make(0) : N::mul(e, beta);
  for (i64 r = 1; r <= a.n; ++r) {
    const T t = N::mul(alpha, x[std::size_t(r - 1)]);
    for (i64 j = 0; j < a.count(r); ++j) {
      const i64 p = a.first(r) + j, c = a.col[std::size_t(p)];
      if (k.used(c, r)) y[std::size_t(c - 1)] = N::add(y[std::size_t(c - 1)], N::mul(v_of(p), t));
    }
    if (k.unit) y[std::size_t(r - 1)] = N::add(y[std::size_t(r - 1)], t);
  }
  return y;
}

template <class T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  int shown = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!same_value(got[i], want[i]) && shown++ < 3)
      ADD_FAILURE() << what << ": element " << i << " is " << vt::hex(got[i]) << ", expected " << vt::hex(want[i]);
  }
}

// ---- the oracle ----

template <class T>
using gemv_ref_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                         const i64*, const T*, T*, const i64*, std::size_t);

template <class T>
const char* gemv_name() {
  static const std::string name = std::string(1, vt::value<T>::letter) + "gemv_";
  return name.c_str();
}

// y := beta*y + alpha*op(T)*x through the reference gemv on the densified op(T), and each
// element's error bound.
template <class T>
void oracle_product(const Kind& k, const Csr<T>& a, T alpha, const std::vector<T>& x, const std::vector<T>& y0,
                    T beta, std::vector<T>& y, std::vector<double>& bound) {
  using N = num<T>;
  const i64 n = a.n;
  std::vector<T> d(std::size_t(n * n), N::make(0));
  std::vector<double> terms(std::size_t(n), 0.0);
  auto at = [&](i64 i, i64 j) -> T& { return d[std::size_t((j - 1) * n + (i - 1))]; };
  for (i64 r = 1; r <= n; ++r) {
    for (i64 j = 0; j < a.count(r); ++j) {
      const i64 p = a.first(r) + j, c = a.col[std::size_t(p)];
      if (!k.used(c, r)) continue;
      const T v = k.conj() ? N::conj(a.val[std::size_t(p)]) : a.val[std::size_t(p)];
      T& e = k.seq() ? at(c, r) : at(r, c);
      e = N::add(e, v);
      terms[std::size_t((k.seq() ? c : r) - 1)] += 1;
    }
    if (k.unit) at(r, r) = N::make(1);
  }
  y = y0;
  const i64 one = 1;
  oracle::get<gemv_ref_fn<T>>(oracle::lib::ref64, gemv_name<T>())("N", &n, &n, &alpha, d.data(), &n, x.data(), &one,
                                                                  &beta, y.data(), &one, 1);
  const double eps = std::numeric_limits<typename N::real>::epsilon();
  bound.assign(std::size_t(n), 0.0);
  for (i64 i = 1; i <= n; ++i) {
    double s = N::zero(beta) ? 0.0 : N::abs1(beta) * N::abs1(y0[std::size_t(i - 1)]);
    for (i64 j = 1; j <= n; ++j) s += N::abs1(alpha) * N::abs1(at(i, j)) * N::abs1(x[std::size_t(j - 1)]);
    bound[std::size_t(i - 1)] = 8 * eps * (terms[std::size_t(i - 1)] + 4) * s;
  }
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> s = {
      {24, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 20, 24}},
      {37, {9, 3, 0, 17, 8, 4, 12}, true, 0, true},  // repeated columns, base 0, gaps between rows
      {16, {16, 16, 7, -2, 5}, false, 1000},         // full rows, an end-before-begin row, base 1000
  };
  return s;
}

template <class T>
T scalar(double re, double im) {
  return num<T>::make(re, im);
}

// Every kind against the reference gemv on several matrices holding both triangles.
template <class T>
void check_oracle() {
  using N = num<T>;
  vt::Rng rng(7);
  for (const Kind& k : kinds_of<T>()) {
    for (const Shape& s : shapes()) {
      const Csr<T> a = random_csr<T>(rng, s);
      const auto x = random_vec<T>(rng, a.n);
      const auto y0 = random_vec<T>(rng, a.n);
      for (T beta : {scalar<T>(0.75, -0.5), scalar<T>(0, 0)}) {
        const T alpha = scalar<T>(-1.25, 0.5);
        const auto got = run_whole(k, false, a, alpha, x, y0, beta);
        std::vector<T> want;
        std::vector<double> bound;
        oracle_product(k, a, alpha, x, y0, beta, want, bound);
        for (i64 i = 0; i < a.n; ++i) {
          const double err = std::fabs(N::re(got[std::size_t(i)]) - N::re(want[std::size_t(i)])) +
                             std::fabs(N::im(got[std::size_t(i)]) - N::im(want[std::size_t(i)]));
          EXPECT_LE(err, bound[std::size_t(i)]) << kernel_name<T>(k, false) << " n=" << a.n << " element " << i;
        }
      }
    }
  }
}

TEST(CsrMvTriangular, MatchesReferenceGemvSingle) { check_oracle<float>(); }
TEST(CsrMvTriangular, MatchesReferenceGemvDouble) { check_oracle<double>(); }
TEST(CsrMvTriangular, MatchesReferenceGemvSingleComplex) { check_oracle<c8>(); }
TEST(CsrMvTriangular, MatchesReferenceGemvDoubleComplex) { check_oracle<c16>(); }

// Every kind, both builds, bit for bit against the model: row lengths 0..24 (around the groups of
// 4 and 8), both triangles stored, unsorted, repeated columns, gaps between rows, positions counted
// from 0, 1, 1000 and 4711, and the beta values that matter (random, +0 and -0 over a y of NaNs,
// NaN).
template <class T>
void check_model() {
  using N = num<T>;
  vt::Rng rng(11);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Kind& k : kinds_of<T>()) {
    for (const Shape& s : shapes()) {
      const Csr<T> a = random_csr<T>(rng, s);
      const auto x = random_vec<T>(rng, a.n);
      auto y0 = random_vec<T>(rng, a.n);
      const T alpha = scalar<T>(0.625, -1.5);
      for (T beta : {scalar<T>(-0.375, 2.0), scalar<T>(0, 0), scalar<T>(-0.0, -0.0), scalar<T>(nan, 0)}) {
        auto yin = y0;
        if (N::zero(beta)) std::fill(yin.begin(), yin.end(), scalar<T>(nan, nan));
        const auto want = model(k, a, 1, a.n, alpha, x, yin, beta);
        for (bool lp64 : {false, true}) {
          expect_same(run_whole(k, lp64, a, alpha, x, yin, beta), want, kernel_name<T>(k, lp64));
          for (i64 base : {0, 1, 4711})
            expect_same(run_whole(k, lp64, rebased(a, base), alpha, x, yin, beta), want,
                        kernel_name<T>(k, lp64) + " positions from " + std::to_string(base));
        }
        if (N::zero(beta))
          for (const T& e : want) EXPECT_FALSE(N::nan_somewhere(e)) << kernel_name<T>(k, false) << ": NaN from y reached the result";
      }
    }
  }
}

TEST(CsrMvTriangular, MatchesModelBitForBitSingle) { check_model<float>(); }
TEST(CsrMvTriangular, MatchesModelBitForBitDouble) { check_model<double>(); }
TEST(CsrMvTriangular, MatchesModelBitForBitSingleComplex) { check_model<c8>(); }
TEST(CsrMvTriangular, MatchesModelBitForBitDoubleComplex) { check_model<c16>(); }

// Excluded entries are skipped: NaN or Inf values there, placed before, between and after the used
// entries, leave every result bit as it is with finite values there. For the row kinds the
// elements of x that only excluded entries address may be Inf or NaN too.
template <class T>
void check_excluded_ignored() {
  using N = num<T>;
  vt::Rng rng(13);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (const Kind& k : kinds_of<T>()) {
    // Random matrix, every excluded value poisoned.
    Csr<T> a = random_csr<T>(rng, shapes()[0]);
    Csr<T> poisoned = a;
    int flip = 0;
    for (i64 r = 1; r <= a.n; ++r)
      for (i64 j = 0; j < a.count(r); ++j) {
        const std::size_t p = std::size_t(a.first(r) + j);
        if (!k.used(a.col[p], r)) poisoned.val[p] = (flip++ % 2) ? scalar<T>(nan, 1) : scalar<T>(inf, -inf);
      }
    const auto x = random_vec<T>(rng, a.n);
    const auto y0 = random_vec<T>(rng, a.n);
    const T alpha = scalar<T>(1.5, 0.25), beta = scalar<T>(0.5, -0.5);
    const auto clean = run_whole(k, false, a, alpha, x, y0, beta);
    for (bool lp64 : {false, true})
      expect_same(run_whole(k, lp64, poisoned, alpha, x, y0, beta), clean, kernel_name<T>(k, lp64) + " poisoned values");
    for (const T& e : clean) EXPECT_FALSE(N::nan_somewhere(e));

    if (k.seq()) continue;
    // Row 5 of a matrix of order 10: used entries on its side of the diagonal, excluded ones on
    // the other side (columns that no used entry reaches, with x = Inf/NaN there) and, for the
    // unit kinds, the diagonal itself; excluded entries first, between and last.
    const i64 r = 5;
    std::vector<i64> used_cols = k.lower ? std::vector<i64>{1, 2, 3, 4} : std::vector<i64>{6, 7, 8, 9, 10};
    if (!k.unit) used_cols.push_back(r);
    const std::vector<i64> excl_cols = k.lower ? std::vector<i64>{7, 10, 6} : std::vector<i64>{2, 1, 3};
    std::vector<i64> order = {excl_cols[0], used_cols[0], used_cols[1], excl_cols[1]};
    for (std::size_t u = 2; u < used_cols.size(); ++u) order.push_back(used_cols[u]);
    order.push_back(excl_cols[2]);
    if (k.unit) order.insert(order.begin() + 2, r);  // the stored diagonal is excluded as well
    Csr<T> one;
    one.n = 10;
    for (i64 rr = 1; rr <= 10; ++rr) {
      one.rb.push_back(i64(one.val.size()) + 1);
      if (rr == r)
        for (i64 c : order) {
          one.col.push_back(c);
          one.val.push_back(k.used(c, r) ? scalar<T>(double(c), -0.5 * double(c)) : scalar<T>(nan, inf));
        }
      one.re.push_back(i64(one.val.size()) + 1);
    }
    std::vector<T> xs(10);
    for (i64 c = 1; c <= 10; ++c) xs[std::size_t(c - 1)] = scalar<T>(0.5 + double(c), 0.25);
    for (i64 c : excl_cols) xs[std::size_t(c - 1)] = (c % 2) ? scalar<T>(inf, 0) : scalar<T>(nan, nan);
    for (bool lp64 : {false, true}) {
      std::vector<T> y(10, scalar<T>(3, 3));
      call_par(k, lp64, one, r, r, alpha, xs.data(), y.data(), beta);
      EXPECT_FALSE(N::nan_somewhere(y[std::size_t(r - 1)])) << kernel_name<T>(k, lp64) << " row with poisoned excluded entries";
      expect_same(y, model(k, one, r, r, alpha, xs, std::vector<T>(10, scalar<T>(3, 3)), beta), kernel_name<T>(k, lp64));
    }
  }
}

TEST(CsrMvTriangular, ExcludedEntriesHaveNoEffectSingle) { check_excluded_ignored<float>(); }
TEST(CsrMvTriangular, ExcludedEntriesHaveNoEffectDouble) { check_excluded_ignored<double>(); }
TEST(CsrMvTriangular, ExcludedEntriesHaveNoEffectSingleComplex) { check_excluded_ignored<c8>(); }
TEST(CsrMvTriangular, ExcludedEntriesHaveNoEffectDoubleComplex) { check_excluded_ignored<c16>(); }

// The small examples where summing and subtracting the other triangle went wrong: a row kind gets
// 1 + 2^p - 2^p = 0 instead of 1, a sequential kind (y_2 + 2^p) - 2^p = 0 instead of 1.
template <class T>
void check_cancellation_example(double big) {
  Csr<T> a;
  a.n = 2;
  a.val = {scalar<T>(1, 0), scalar<T>(big, 0)};
  a.col = {1, 2};
  a.rb = {1, 3};
  a.re = {3, 3};
  const Kind ntln{'n', true, false}, ttln{'t', true, false};
  for (bool lp64 : {false, true}) {
    std::vector<T> y(2, scalar<T>(0, 0));
    const std::vector<T> x(2, scalar<T>(1, 0));
    call_par(ntln, lp64, a, 1, 1, scalar<T>(1, 0), x.data(), y.data(), scalar<T>(0, 0));
    EXPECT_TRUE(same_value(y[0], scalar<T>(1, 0))) << vt::hex(y[0]);
  }
  Csr<T> b;
  b.n = 2;
  b.val = {scalar<T>(big, 0)};
  b.col = {2};
  b.rb = {1, 2};
  b.re = {2, 2};
  for (bool lp64 : {false, true}) {
    std::vector<T> y = {scalar<T>(0, 0), scalar<T>(1, 0)};
    const std::vector<T> x = {scalar<T>(1, 0), scalar<T>(0, 0)};
    call_seq(ttln, lp64, b, 2, 2, scalar<T>(1, 0), x.data(), y.data(), scalar<T>(1, 0));
    EXPECT_TRUE(same_value(y[0], scalar<T>(0, 0))) << vt::hex(y[0]);
    EXPECT_TRUE(same_value(y[1], scalar<T>(1, 0))) << vt::hex(y[1]);
  }
}

TEST(CsrMvTriangular, OtherTriangleDoesNotCancelSmallTerms) {
  check_cancellation_example<float>(16777216.0);
  check_cancellation_example<double>(9007199254740992.0);
  check_cancellation_example<c8>(16777216.0);
  check_cancellation_example<c16>(9007199254740992.0);
}

// Row kinds: shares that split the rows, called one after another on one y, give the bits of a
// single call over all rows; an empty share (last < first) touches nothing, and a share of one
// row only that row's element.
template <class T>
void check_shares() {
  vt::Rng rng(17);
  for (const Kind& k : kinds_of<T>()) {
    if (k.seq()) continue;
    const Csr<T> a = random_csr<T>(rng, shapes()[1]);
    const auto x = random_vec<T>(rng, a.n);
    const auto y0 = random_vec<T>(rng, a.n);
    const T alpha = scalar<T>(0.5, 1.0), beta = scalar<T>(-1.5, 0.125);
    for (bool lp64 : {false, true}) {
      const auto whole = run_whole(k, lp64, a, alpha, x, y0, beta);
      vt::Guarded<T> y(y0.size());
      y.assign(y0);
      const std::vector<i64> cuts = {1, 2, 9, 10, 23, 38};  // shares 1, 2..8, 9, 10..22, 23..37
      for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        call_par(k, lp64, a, cuts[i], cuts[i + 1] - 1, alpha, x.data(), y.data(), beta);
        call_par(k, lp64, a, cuts[i + 1], cuts[i + 1] - 1, alpha, x.data(), y.data(), beta);  // empty share
      }
      expect_same(y.values(), whole, kernel_name<T>(k, lp64) + " in shares");
      EXPECT_TRUE(y.canaries_intact());

      vt::Guarded<T> z(y0.size());
      z.assign(y0);
      call_par(k, lp64, a, 7, 6, alpha, x.data(), z.data(), beta);
      expect_same(z.values(), y0, kernel_name<T>(k, lp64) + " empty share");
      call_par(k, lp64, a, 12, 12, alpha, x.data(), z.data(), beta);
      auto want = y0;
      want[11] = whole[11];
      expect_same(z.values(), want, kernel_name<T>(k, lp64) + " one-row share");
      EXPECT_TRUE(z.canaries_intact());
    }
  }
}

TEST(CsrMvTriangular, SharesEqualWholeCall) {
  check_shares<float>();
  check_shares<double>();
  check_shares<c8>();
  check_shares<c16>();
}

// Empty rows: a non-unit row kind stores beta*y_r + alpha*0 (alpha*0 for a zero beta), a unit one
// beta*y_r + alpha*x_r; a non-unit sequential kind does nothing for them, a unit one adds alpha*x_r.
// Sequential kinds with m <= 0 only scale y_1..y_n, with n <= 0 too nothing at all.
template <class T>
void check_empty_and_sizes() {
  using N = num<T>;
  vt::Rng rng(19);
  Csr<T> a;
  a.n = 6;
  for (i64 r = 1; r <= 6; ++r) {  // every row empty: begin = end, or end < begin
    a.rb.push_back(5);
    a.re.push_back(r % 2 ? 5 : 3);
  }
  const auto x = random_vec<T>(rng, 6);
  const auto y0 = random_vec<T>(rng, 6);
  const T alpha = scalar<T>(2.0, -1.0);
  for (const Kind& k : kinds_of<T>()) {
    for (T beta : {scalar<T>(0.5, 0.5), scalar<T>(0, 0)}) {
      std::vector<T> want = y0;
      for (i64 i = 0; i < 6; ++i) {
        T& w = want[std::size_t(i)];
        const T scaled = N::zero(beta) ? N::make(0) : N::mul(beta, w);
        const T term = k.unit ? N::mul(alpha, x[std::size_t(i)]) : N::mul(alpha, N::make(0));
        w = k.seq() ? (k.unit ? N::add(scaled, term) : scaled) : (N::zero(beta) ? term : N::add(scaled, term));
      }
      for (bool lp64 : {false, true}) expect_same(run_whole(k, lp64, a, alpha, x, y0, beta), want, kernel_name<T>(k, lp64));
    }
    if (!k.seq()) continue;
    const Csr<T> b = random_csr<T>(rng, shapes()[0]);
    const auto xb = random_vec<T>(rng, b.n);
    const auto yb = random_vec<T>(rng, b.n);
    for (bool lp64 : {false, true}) {
      for (i64 m : {i64(0), i64(-3)}) {
        vt::Guarded<T> y(yb.size());
        y.assign(yb);
        const T beta = scalar<T>(-2.0, 0.5);
        call_seq(k, lp64, b, m, b.n, alpha, xb.data(), y.data(), beta);
        std::vector<T> want = yb;
        for (auto& e : want) e = N::mul(e, beta);
        expect_same(y.values(), want, kernel_name<T>(k, lp64) + " m <= 0");
        vt::Guarded<T> z(yb.size());
        z.assign(yb);
        call_seq(k, lp64, b, m, 0, alpha, xb.data(), z.data(), beta);
        expect_same(z.values(), yb, kernel_name<T>(k, lp64) + " m, n <= 0");
        EXPECT_TRUE(y.canaries_intact() && z.canaries_intact());
      }
    }
  }
}

// Sequential kinds: every element of y_1..y_n gets its beta operation before any row touches it,
// for m and n shorter than the matrix or equal to it: a call with beta equals, bit for bit, the
// same call with beta one on y already scaled (+0 where beta is zero, nothing past n).
template <class T>
void check_beta_pass_equals_scaling_first() {
  using N = num<T>;
  vt::Rng rng(23);
  const Csr<T> b = random_csr<T>(rng, shapes()[0]);
  const auto x = random_vec<T>(rng, b.n);
  const auto y0 = random_vec<T>(rng, b.n);
  const T alpha = scalar<T>(-1.25, 0.5), one = scalar<T>(1, 0);
  for (const Kind& k : kinds_of<T>()) {
    if (!k.seq()) continue;
    for (T beta : {scalar<T>(0.5, 2.0), scalar<T>(0, 0)})
      for (i64 m : {b.n, b.n / 2, i64(1)})
        for (i64 n : {b.n, b.n / 2, m})
          for (bool lp64 : {false, true}) {
            std::vector<T> scaled = y0;
            for (i64 e = 0; e < n; ++e) scaled[std::size_t(e)] = N::zero(beta) ? N::make(0) : N::mul(y0[std::size_t(e)], beta);
            vt::Guarded<T> y(y0.size()), z(y0.size());
            y.assign(y0);
            z.assign(scaled);
            call_seq(k, lp64, b, m, n, alpha, x.data(), y.data(), beta);
            call_seq(k, lp64, b, m, n, alpha, x.data(), z.data(), one);
            expect_same(y.values(), z.values(),
                        kernel_name<T>(k, lp64) + " m = " + std::to_string(m) + " n = " + std::to_string(n));
            EXPECT_TRUE(y.canaries_intact() && z.canaries_intact());
          }
  }
}

TEST(CsrMvTriangular, BetaPassEqualsScalingFirst) {
  check_beta_pass_equals_scaling_first<float>();
  check_beta_pass_equals_scaling_first<double>();
  check_beta_pass_equals_scaling_first<c8>();
  check_beta_pass_equals_scaling_first<c16>();
}

TEST(CsrMvTriangular, EmptyRowsAndSizes) {
  check_empty_and_sizes<float>();
  check_empty_and_sizes<double>();
  check_empty_and_sizes<c8>();
  check_empty_and_sizes<c16>();
}

// alpha is never tested: alpha = 0 with Inf in x at a used column gives NaN (0 * Inf) where that
// column's term lands; elsewhere exact zeros.
template <class T>
void check_alpha_zero() {
  using N = num<T>;
  const double inf = std::numeric_limits<double>::infinity();
  Csr<T> a;  // order 3, lower triangle with diagonal: rows {1}, {1, 2}, {2, 3}
  a.n = 3;
  a.val = {scalar<T>(1, 0), scalar<T>(2, 0), scalar<T>(3, 0), scalar<T>(4, 0), scalar<T>(5, 0)};
  a.col = {1, 1, 2, 2, 3};
  a.rb = {1, 2, 4};
  a.re = {2, 4, 6};
  std::vector<T> x = {scalar<T>(1, 0), scalar<T>(inf, 0), scalar<T>(1, 0)};
  for (bool lp64 : {false, true}) {
    std::vector<T> y(3, scalar<T>(0, 0));
    call_par(Kind{'n', true, false}, lp64, a, 1, 3, scalar<T>(0, 0), x.data(), y.data(), scalar<T>(0, 0));
    EXPECT_FALSE(N::nan_somewhere(y[0]));
    EXPECT_TRUE(N::nan_somewhere(y[1]) && N::nan_somewhere(y[2]));
    // Transposed: row 2's t = 0 * Inf lands in y_1 and y_2, the columns of row 2; y_3 gets only row 3's t = 0.
    std::vector<T> z(3, scalar<T>(0, 0));
    call_seq(Kind{'t', true, false}, lp64, a, 3, 3, scalar<T>(0, 0), x.data(), z.data(), scalar<T>(0, 0));
    EXPECT_TRUE(N::nan_somewhere(z[0]) && N::nan_somewhere(z[1]));
    EXPECT_FALSE(N::nan_somewhere(z[2]));
  }
}

TEST(CsrMvTriangular, AlphaZeroIsNotTested) {
  check_alpha_zero<float>();
  check_alpha_zero<double>();
  check_alpha_zero<c8>();
  check_alpha_zero<c16>();
}

// A column repeated within a row counts twice, in the row kinds and in the sequential kinds,
// also where the two copies fall in one scatter pair (whole groups of 4 and 8 entries).
template <class T>
void check_repeated_columns() {
  const Kind kinds[] = {{'n', true, false}, {'t', true, false}, {'t', false, true}};
  Csr<T> a;  // order 4; row 4 holds column 2 nine times, row 3 columns 1, 1, 3, 3
  a.n = 4;
  a.rb = {1, 1, 1, 5};
  a.re = {1, 1, 5, 14};
  a.col = {1, 1, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  a.val.assign(13, scalar<T>(1, 0));
  const std::vector<T> x(4, scalar<T>(1, 0));
  for (const Kind& k : kinds)
    for (bool lp64 : {false, true}) {
      const auto y = run_whole(k, lp64, a, scalar<T>(1, 0), x, std::vector<T>(4, scalar<T>(0, 0)), scalar<T>(0, 0));
      const double u = k.unit ? 1 : 0;
      if (k.seq()) {  // lower: column sums 2, 9, 2, 0; the upper unit kind uses no entry: 1 + nothing
        const double want[4] = {u + (k.lower ? 2 : 0), u + (k.lower ? 9 : 0), u + (k.lower ? 2 : 0), u};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(same_value(y[std::size_t(i)], scalar<T>(want[i], 0))) << kernel_name<T>(k, lp64) << " y_" << i + 1 << " = " << vt::hex(y[std::size_t(i)]);
      } else {
        EXPECT_TRUE(same_value(y[2], scalar<T>(4, 0))) << vt::hex(y[2]);
        EXPECT_TRUE(same_value(y[3], scalar<T>(9, 0))) << vt::hex(y[3]);
      }
    }
}

TEST(CsrMvTriangular, RepeatedColumnsCountTwice) {
  check_repeated_columns<float>();
  check_repeated_columns<double>();
  check_repeated_columns<c8>();
  check_repeated_columns<c16>();
}

// The operations s and c conjugate the stored values only: with a real x and alpha = beta = 1 the
// imaginary parts flip sign against n and t, and the unit diagonal's x_r enters unconjugated.
TEST(CsrMvTriangular, ConjugationTouchesValuesOnly) {
  Csr<c16> a;
  a.n = 2;
  a.val = {{1, 2}, {3, 4}, {5, 6}};
  a.col = {1, 1, 2};
  a.rb = {1, 2};
  a.re = {2, 4};
  const std::vector<c16> x = {{1, 1}, {2, -1}};
  const std::vector<c16> y0 = {{0, 0}, {0, 0}};
  for (bool lp64 : {false, true}) {
    for (bool seq : {false, true}) {
      const Kind plain{seq ? 't' : 'n', true, true}, conj{seq ? 'c' : 's', true, true};
      Csr<c16> ac = a;
      for (auto& v : ac.val) v.im = -v.im;
      expect_same(run_whole(conj, lp64, a, c16{1, 0}, x, y0, c16{0, 0}), run_whole(plain, lp64, ac, c16{1, 0}, x, y0, c16{0, 0}),
                  kernel_name<c16>(conj, lp64));
    }
  }
}

}  // namespace
