// The extended-precision triangular solves with a complex matrix, full (ctrsv_x, ztrsv_c,
// ztrsv_c_x, ztrsv_x) and band (ctbsv_x, ztbsv_c, ztbsv_c_x, ztbsv_x): every member in every
// path against a literal model of the substitution (the scaled complex division written out step
// by step here, the double-double operations those of common/double_double.hpp), the reference
// ?trsv_ and ?tbsv_ of libblas64-3 with a unit diagonal, prec 214 against __float128, the
// division's thresholds and edge values, and the work blocks as the core logs them (sizes,
// 128-byte alignment, head block released first, refused requests with the buffer-free solve).
#include <array>
#include <cmath>
#include <cstring>

#include "band_testing.hpp"
#include "hook_recorder.hpp"
#include "oracles.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/tri_api.hpp"

namespace {

using namespace bt;

template <class T, class TT>
struct cproblem {
  int order = 102, uplo = 121, trans = 111, diag = 131;
  i64 n = 0, k = -1;  // k < 0: the full solve; otherwise the band solve with k off-diagonals
  T alpha{};
  std::vector<TT> t;
  i64 ldt = 1;
  std::vector<T> x;
  i64 incx = 1;
};

template <class T, class TT>
struct crecord {
  std::string name, hook;
  bool has_prec = false, band = false;
  std::function<void(cproblem<T, TT>&, form, int)> call;
};

#define CS_FULL_ARGS(p) p.order, p.uplo, p.trans, p.diag, p.n, &p.alpha, p.t.data(), p.ldt, p.x.data(), p.incx
#define CS_FULL_REFS(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.alpha, p.t.data(), &p.ldt, p.x.data(), &p.incx
#define CS_BAND_ARGS(p) \
  p.order, p.uplo, p.trans, p.diag, p.n, p.k, &p.alpha, p.t.data(), p.ldt, p.x.data(), p.incx
#define CS_BAND_REFS(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.k, &p.alpha, p.t.data(), &p.ldt, p.x.data(), &p.incx
#define CS_RECORD(kind, nm, hk, T, TT, forms)                               \
  crecord<T, TT> record_##nm() {                                            \
    crecord<T, TT> r;                                                       \
    r.name = #nm;                                                           \
    r.hook = "BLAS_" #hk;                                                   \
    r.band = std::string(#kind) == "BAND";                                  \
    using P_ = cproblem<T, TT>;                                             \
    XT_BIND_ONE_FORM(r, P_, nm, forms, CS_##kind##_ARGS, CS_##kind##_REFS); \
    return r;                                                               \
  }
#define CS_FULL_RECORD(nm, hk, T, TT, forms) CS_RECORD(FULL, nm, hk, T, TT, forms)
#define CS_BAND_RECORD(nm, T, TT, forms) CS_RECORD(BAND, nm, nm, T, TT, forms)
VEK_XBLAS_TRSV_COMPLEX_MEMBERS(CS_FULL_RECORD)
VEK_XBLAS_TBSV_COMPLEX_MEMBERS(CS_BAND_RECORD)

// ---- the model ----

// The scaling sets: large threshold, small threshold, factor up; down is always 1/16.
struct scale_set {
  double big, small, up;
};
constexpr scale_set single_scaling{0x1.fffffep+123, 0x1p-101, 0x1p+49};
constexpr scale_set double_scaling{0x1.fffffffffffffp+1019, 0x1p-968, 0x1p+107};
constexpr scale_set extra_scaling{0x1.fffffffffffffp+1019, 0x1p-917, 0x1p+209};
template <class V>
constexpr scale_set scaling_of() {
  return std::is_same_v<V, float> ? single_scaling : double_scaling;
}
double bigger(double p, double q) { return std::fabs(p) > std::fabs(q) ? std::fabs(p) : std::fabs(q); }

// (a + ib) / (c + id), single or double numerator: scale each operand by its own type's set, the
// ratio a single quotient only for a single numerator, Smith's two branches, then g.
template <class N, class D>
std::array<N, 2> model_divide(N a, N b, D c, D d) {
  constexpr scale_set sn = scaling_of<N>(), sd = scaling_of<D>();
  double mn = bigger(a, b), md = bigger(c, d);
  double ac = std::fabs(double(c)), ad = std::fabs(double(d));
  double g = 1.0;
  if (mn > sn.big) a = a * N(0.0625), b = b * N(0.0625), g = 16.0;
  if (md > sd.big) c = c * D(0.0625), d = d * D(0.0625), g = g * 0.0625;
  if (mn < sn.small) a = N(double(a) * sn.up), b = N(double(b) * sn.up), g = g / sn.up;
  if (md < sd.small) c = D(double(c) * sd.up), d = D(double(d) * sd.up), g = g * sd.up;
  double re, im;
  if (ac > ad) {
    double r = std::is_same_v<N, float> ? double(D(d / c)) : double(d) / double(c);
    double t = 1.0 / (double(c) + double(d) * r);
    re = (double(b) * r + double(a)) * t;
    im = (double(b) - double(a) * r) * t;
  } else {
    double r = std::is_same_v<N, float> ? double(D(c / d)) : double(c) / double(d);
    double t = 1.0 / (double(d) + double(c) * r);
    re = (double(a) * r + double(b)) * t;
    im = (double(b) * r - double(a)) * t;
  }
  return {N(re * g), N(im * g)};
}

// The same for a double-double numerator.
template <class D>
dd::cdd model_divide_dd(dd::dd a, dd::dd b, D c, D d) {
  constexpr scale_set sd = scaling_of<D>();
  double mn = bigger(a.head, b.head), md = bigger(c, d);
  double ac = std::fabs(double(c)), ad = std::fabs(double(d));
  double g = 1.0;
  if (mn > extra_scaling.big) a = dd::div_double(a, 16.0), b = dd::div_double(b, 16.0), g = 16.0;
  if (md > sd.big) c = c * D(0.0625), d = d * D(0.0625), g = g * 0.0625;
  if (mn < extra_scaling.small)
    a = dd::times_double(a, extra_scaling.up), b = dd::times_double(b, extra_scaling.up), g = g / extra_scaling.up;
  if (md < sd.small) c = D(double(c) * sd.up), d = D(double(d) * sd.up), g = g * sd.up;
  double cw = c, dw = d;
  dd::dd den, x, y;
  if (ac > ad) {
    double r = dw / cw;
    dd::dd p = dd::two_product(r, dw);
    dd::dd s = dd::two_sum(p.head, cw);
    den = dd::renormalise(s.head, s.tail + p.tail);
    x = dd::add(dd::times_double(b, r), a);
    y = dd::add(b, dd::neg(dd::times_double(a, r)));
  } else {
    double r = cw / dw;
    dd::dd p = dd::two_product(r, cw);
    dd::dd s = dd::two_sum(p.head, dw);
    den = dd::renormalise(s.head, s.tail + p.tail);
    x = dd::add(dd::times_double(a, r), b);
    y = dd::add(dd::times_double(b, r), dd::neg(a));
  }
  dd::cdd q{dd::div_dd(x, den), dd::div_dd(y, den)};
  if (g != 1.0) q = {dd::times_double(q.re, g), dd::times_double(q.im, g)};
  return q;
}

template <class T, class TT>
i64 stored_at(const cproblem<T, TT>& p, i64 i, i64 j) {
  if (p.k < 0) return p.order == 101 ? i * p.ldt + j : i + j * p.ldt;
  if (p.order == 102) return p.uplo == 121 ? (p.k + i - j) + j * p.ldt : (i - j) + j * p.ldt;
  return p.uplo == 121 ? (j - i) + i * p.ldt : (p.k + j - i) + i * p.ldt;
}

// The substitution, literally: rows in solving order, the terms of a row the rows solved before
// it (all of them, or the last k), first-solved first, op(T) read conjugated for 113 (and 191 in
// the band solves).
template <class T, class TT>
std::vector<T> cmodel(const crecord<T, TT>& mb, const cproblem<T, TT>& p, int prec) {
  using RX = vt::real_of<T>;
  using RT = vt::real_of<TT>;
  std::vector<T> x = p.x;
  const i64 n = p.n;
  if (n <= 0) return x;
  auto xat = [&](i64 i) -> T& { return x[(p.incx < 0 ? (1 - n) * p.incx : 0) + i * p.incx]; };
  if (p.alpha.re == 0 && p.alpha.im == 0) {
    for (i64 i = 0; i < n; ++i) xat(i) = T{};
    return x;
  }
  const bool band = p.k >= 0, single_x = std::is_same_v<RX, float>;
  if (band && p.k == 0) {
    if (p.alpha.re == 1 && p.alpha.im == 0 && p.diag == 132) return x;
    if (mb.has_prec) prec = single_x ? 211 : 212;
  }
  body b;
  if (!body_for<T>(mb.has_prec, prec, b)) return x;
  bool transposed = band ? (p.trans == 112 || p.trans == 113) : p.trans != 111;
  bool conj = p.trans == 113 || (band && p.trans == 191);
  bool lower = (p.uplo == 122) != transposed;
  auto row = [&](i64 s) { return lower ? s : n - 1 - s; };
  auto stored = [&](i64 i, i64 j) {
    TT v = p.t[stored_at(p, i, j)];
    if (conj) v.im = -v.im;
    return v;
  };
  auto op = [&](i64 i, i64 j) { return transposed ? stored(j, i) : stored(i, j); };
  const i64 reach = band ? p.k : n;
  auto first_term = [&](i64 s) { return s - std::min(s, reach); };
  auto run_plain = [&](auto zero) {
    using R = decltype(zero);
    std::vector<std::array<R, 2>> w(n);
    for (i64 i = 0; i < n; ++i) w[i] = {R(xat(i).re), R(xat(i).im)};
    R ar = R(p.alpha.re), ai = R(p.alpha.im);
    for (i64 s = 0; s < n; ++s) {
      i64 i = row(s);
      R xr = w[i][0], xi = w[i][1];
      R vr = ar * xr - ai * xi, vi = xr * ai + xi * ar;
      for (i64 m = first_term(s); m < s; ++m) {
        i64 j = row(m);
        TT e = op(i, j);
        R tr = R(e.re), ti = R(e.im), yr = w[j][0], yi = w[j][1];
        R pr = yr * tr - yi * ti, pi = yr * ti + yi * tr;
        vr = vr - pr;
        vi = vi - pi;
      }
      if (p.diag == 131) {
        TT d = op(i, i);
        auto q = model_divide<R, RT>(vr, vi, d.re, d.im);
        vr = q[0], vi = q[1];
      }
      w[i] = {vr, vi};
    }
    for (i64 i = 0; i < n; ++i) xat(i) = T{RX(w[i][0]), RX(w[i][1])};
  };
  if (b == body::single) {
    run_plain(0.0f);
  } else if (b == body::dbl) {
    run_plain(0.0);
  } else {
    std::vector<dd::cdd> w(n);
    for (i64 i = 0; i < n; ++i) w[i] = {{double(xat(i).re), 0.0}, {double(xat(i).im), 0.0}};
    double ar = p.alpha.re, ai = p.alpha.im;
    for (i64 s = 0; s < n; ++s) {
      i64 i = row(s);
      dd::cdd v;
      double xr = w[i].re.head, xi = w[i].im.head;
      if (!band) {
        v.re = dd::add(dd::times_double(w[i].re, ar), dd::neg(dd::times_double(w[i].im, ai)));
        v.im = dd::add(dd::times_double(w[i].im, ar), dd::times_double(w[i].re, ai));
      } else if (single_x) {
        v.re = dd::exact_sum(xr * ar, -(xi * ai));
        v.im = dd::exact_sum(xr * ai, xi * ar);
      } else {
        v.re = dd::add(dd::two_product(xr, ar), dd::neg(dd::two_product(xi, ai)));
        v.im = dd::add(dd::two_product(xi, ar), dd::two_product(xr, ai));
      }
      for (i64 m = first_term(s); m < s; ++m) {
        i64 j = row(m);
        TT e = op(i, j);
        double tr = e.re, ti = e.im;
        dd::cdd y = w[j];
        dd::dd pr = dd::add(dd::times_double(y.re, tr), dd::neg(dd::times_double(y.im, ti)));
        dd::dd pi = band ? dd::add(dd::times_double(y.re, ti), dd::times_double(y.im, tr))
                         : dd::add(dd::times_double(y.im, tr), dd::times_double(y.re, ti));
        v.re = dd::add(v.re, dd::neg(pr));
        v.im = dd::add(v.im, dd::neg(pi));
      }
      if (p.diag == 131) {
        TT d = op(i, i);
        v = model_divide_dd<RT>(v.re, v.im, d.re, d.im);
      }
      w[i] = v;
    }
    for (i64 i = 0; i < n; ++i) xat(i) = T{RX(w[i].re.head), RX(w[i].im.head)};
  }
  return x;
}

// A well-conditioned triangle in full (k < 0) or band storage: a dominant complex diagonal,
// small off-diagonal entries, NaN everywhere the solve must not read (the other triangle, the
// unused band positions, a unit diagonal).
template <class T, class TT>
cproblem<T, TT> random_problem(vt::Rng& g, int order, int uplo, int trans, int diag, i64 n, i64 k, i64 incx) {
  using RT = vt::real_of<TT>;
  cproblem<T, TT> p;
  p.order = order, p.uplo = uplo, p.trans = trans, p.diag = diag, p.n = n, p.k = k, p.incx = incx;
  p.ldt = k < 0 ? n + 2 : k + 2;
  RT q = std::numeric_limits<RT>::quiet_NaN();
  p.t.assign(n * p.ldt, TT{q, q});
  i64 reach = k < 0 ? n : k;
  double scale = 1.0 / double(std::min(n, reach + 1));
  for (i64 i = 0; i < n; ++i)
    for (i64 j = 0; j < n; ++j) {
      bool in = uplo == 121 ? (j > i && j - i <= reach) : (i > j && i - j <= reach);
      if (in) p.t[stored_at(p, i, j)] = TT{RT((g.uniform() - 0.5) * scale), RT((g.uniform() - 0.5) * scale)};
      if (i == j && diag == 131) p.t[stored_at(p, i, i)] = TT{RT(1.5 + g.uniform()), RT(g.uniform() - 0.5)};
    }
  p.x.resize(1 + (n - 1) * std::abs(incx));
  for (auto& v : p.x) v = T{vt::real_of<T>(g.uniform() - 0.5), vt::real_of<T>(g.uniform() - 0.5)};
  p.alpha = T{vt::real_of<T>(1.25), vt::real_of<T>(-0.75)};
  return p;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

struct shape {
  i64 n, k, incx;
};

template <class T, class TT>
void against_model(const crecord<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(87);
  vt::NoLeakedBlocks no_leak;
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  std::vector<shape> shapes = mb.band ? std::vector<shape>{{23, 4, -3}, {9, 1, 1}, {12, 11, 2}, {5, 0, 1}, {1, 0, -1},
                                                          {11, 3, -2}, {10, 2, 1}}
                                      : std::vector<shape>{{9, -1, 1}, {14, -1, -2}, {1, -1, 1}, {7, -1, 3}, {3, -1, -1}};
  std::vector<int> transes = mb.band ? std::vector<int>{111, 112, 113, 191} : std::vector<int>{111, 112, 113};
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (int trans : transes)
        for (int diag : {131, 132})
          for (shape sh : shapes)
            for (int prec : precs)
              for (form f : {form::c, form::twin}) {
                if (f == form::twin && order == 101) continue;
                auto p = random_problem<T, TT>(g, order, uplo, trans, diag, sh.n, sh.k, sh.incx);
                std::vector<T> want = cmodel(mb, p, prec);
                mb.call(p, f, prec);
                EXPECT_TRUE(same_bits(p.x, want)) << order << " " << uplo << " " << trans << " " << diag << " n "
                                                  << sh.n << " k " << sh.k << " prec " << prec;
              }
}

#define CS_MODEL(nm, ...) \
  TEST(XblasComplexSolveModel, nm) { against_model(record_##nm()); }
VEK_XBLAS_TRSV_COMPLEX_MEMBERS(CS_MODEL)

// Past a few hundred rows the walk that reads op(T) down the columns of T runs as a column
// sweep: a triangle stored in one order and its transpose stored in the other are the same
// op(T), read down the columns in one and along the rows in the other, and give the same bits.
template <class T, class TT>
void storage_orders_agree(const crecord<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(89);
  vt::NoLeakedBlocks no_leak;
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212} : std::vector<int>{0};
  const i64 n = 520;
  for (int uplo : {121, 122})
    for (int trans : {111, 112, 113})
      for (auto [diag, incx] : {std::pair<int, i64>{131, 1}, {132, -2}})
        for (int prec : precs) {
          auto p = random_problem<T, TT>(g, 102, uplo, trans, diag, n, -1, incx);
          auto q = p;
          q.order = 101;
          for (i64 i = 0; i < n; ++i)
            for (i64 j = 0; j < n; ++j) q.t[stored_at(q, i, j)] = p.t[stored_at(p, i, j)];
          mb.call(p, form::c, prec);
          mb.call(q, form::c, prec);
          EXPECT_TRUE(same_bits(p.x, q.x)) << uplo << " " << trans << " " << diag << " " << incx << " prec " << prec;
        }
}

#define CS_ORDERS(nm, ...) \
  TEST(XblasComplexSolveLarge, nm) { storage_orders_agree(record_##nm()); }
VEK_XBLAS_TRSV_COMPLEX_MEMBERS(CS_ORDERS)
VEK_XBLAS_TBSV_COMPLEX_MEMBERS(CS_MODEL)

// The paths that must agree: the prec-less member = its _x form at 211 and 213.
TEST(XblasComplexSolveModel, PathsThatAgree) {
  vt::Rng g(88);
  auto c = record_ztrsv_c(), cx = record_ztrsv_c_x();
  for (int trans : {111, 113}) {
    auto p = random_problem<c16, c8>(g, 101, 122, trans, 131, 11, -1, -2);
    auto q = p, r = p;
    c.call(p, form::c, 0);
    cx.call(q, form::c, 211);
    cx.call(r, form::c, 213);
    EXPECT_TRUE(same_bits(p.x, q.x));
    EXPECT_TRUE(same_bits(p.x, r.x));
  }
}

// A band with k = n - 1 is the full solve in every member, storage, trans and path, up to zero
// signs: the start values coincide (the tails of x are zero, and two single factors multiply
// exactly), and the imaginary part of a product adds the same two terms in the other order.
template <class T, class TT>
void band_equals_full(const crecord<T, TT>& full, const crecord<T, TT>& band) {
  SCOPED_TRACE(band.name);
  vt::Rng g(94);
  std::vector<int> precs = full.has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (int trans : {111, 112, 113})
        for (int diag : {131, 132})
          for (int prec : precs) {
            auto p = random_problem<T, TT>(g, order, uplo, trans, diag, 10, -1, -2);
            auto b = p;
            b.k = p.n - 1, b.ldt = p.n;
            using RT = vt::real_of<TT>;
            b.t.assign(b.n * b.ldt, TT{RT(NAN), RT(NAN)});
            for (i64 i = 0; i < p.n; ++i)
              for (i64 j = 0; j < p.n; ++j)
                if (uplo == 121 ? j >= i : j <= i) b.t[stored_at(b, i, j)] = p.t[stored_at(p, i, j)];
            full.call(p, form::c, prec);
            band.call(b, form::c, prec);
            for (size_t i = 0; i < p.x.size(); ++i) {
              EXPECT_EQ(p.x[i].re, b.x[i].re) << order << uplo << trans << diag << " " << prec << " " << i;
              EXPECT_EQ(p.x[i].im, b.x[i].im) << order << uplo << trans << diag << " " << prec << " " << i;
            }
          }
}

TEST(XblasComplexSolveModel, FullBandEqualsFullSolve) {
  band_equals_full(record_ctrsv_x(), record_ctbsv_x());
  band_equals_full(record_ztrsv_c(), record_ztbsv_c());
  band_equals_full(record_ztrsv_c_x(), record_ztbsv_c_x());
  band_equals_full(record_ztrsv_x(), record_ztbsv_x());
}

// trsv(trmv(x)) = x closely at 214, with a complex alpha undone by its inverse.
TEST(XblasComplexSolveModel, SolveUndoesProduct) {
  vt::Rng g(95);
  const i64 n = 30;
  for (int trans : {111, 113}) {
    auto p = random_problem<c16, c16>(g, 102, 121, trans, 131, n, -1, 1);
    std::vector<c16> x0 = p.x;
    c16 alpha{0.5, 0.5}, inverse{1, -1};
    VEK_FN(vek_xblas_qj_BLAS_ztrmv_x)(102, 121, trans, 131, n, &alpha, p.t.data(), p.ldt, p.x.data(), 1, 214);
    VEK_FN(vek_xblas_qj_BLAS_ztrsv_x)(102, 121, trans, 131, n, &inverse, p.t.data(), p.ldt, p.x.data(), 1, 214);
    for (i64 i = 0; i < n; ++i) {
      EXPECT_NEAR(p.x[i].re, x0[i].re, 8 * n * 0x1p-53);
      EXPECT_NEAR(p.x[i].im, x0[i].im, 8 * n * 0x1p-53);
    }
  }
}

// ---- the reference BLAS ----

using ref_trsv = void(const char*, const char*, const char*, const i64*, const void*, const i64*, void*, const i64*,
                      size_t, size_t, size_t);
using ref_tbsv = void(const char*, const char*, const char*, const i64*, const i64*, const void*, const i64*, void*,
                      const i64*, size_t, size_t, size_t);

// With alpha 1 and a unit diagonal the reference solves subtract the same complex products in the
// same order ('N' column by column, first-solved first; 'T' by dot products in the same order):
// equal up to zero signs. ctrsv_x at 211 is ctrsv_, the double members ztrsv_ (a single T
// widened), ctrsv_x at 212 ztrsv_ on the widened data rounded once; the band members likewise,
// with the rings wrapping (n = 23, k = 4, incx = -3).
TEST(XblasComplexSolveOracles, UnitDiagonalAgainstReference) {
  vt::Rng g(89);
  auto ctrsv = oracle::get<ref_trsv>(oracle::lib::ref64, "ctrsv_");
  auto ztrsv = oracle::get<ref_trsv>(oracle::lib::ref64, "ztrsv_");
  auto ctbsv = oracle::get<ref_tbsv>(oracle::lib::ref64, "ctbsv_");
  auto ztbsv = oracle::get<ref_tbsv>(oracle::lib::ref64, "ztbsv_");
  auto widen = [](const auto& v) {
    std::vector<c16> w;
    for (auto e : v) w.push_back(c16{e.re, e.im});
    return w;
  };
  auto expect_parts = [](const auto& got, const auto& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].re, decltype(got[i].re)(want[i].re)) << i;
      EXPECT_EQ(got[i].im, decltype(got[i].im)(want[i].im)) << i;
    }
  };
  for (bool band : {false, true})
    for (int uplo : {121, 122})
      for (int trans : {111, 112}) {
        const char* u = uplo == 121 ? "U" : "L";
        const char* tr = trans == 111 ? "N" : "T";
        i64 n = band ? 23 : 40, k = band ? 4 : -1, incx = band ? -3 : 2;
        auto p = random_problem<c8, c8>(g, 102, uplo, trans, 132, n, k, incx);
        p.alpha = c8{1, 0};
        auto reference = [&](auto* t, auto* x, bool single) {
          if (band)
            (single ? ctbsv : ztbsv)(u, tr, "U", &p.n, &p.k, t, &p.ldt, x, &p.incx, 1, 1, 1);
          else
            (single ? ctrsv : ztrsv)(u, tr, "U", &p.n, t, &p.ldt, x, &p.incx, 1, 1, 1);
        };
        // Single: ctrsv_x / ctbsv_x at 211 against the single reference.
        std::vector<c8> ws = p.x;
        reference(p.t.data(), ws.data(), true);
        auto q = p;
        (band ? record_ctbsv_x() : record_ctrsv_x()).call(q, form::c, 211);
        expect_parts(q.x, ws);
        // Double: the reference on the widened data; ctrsv_x at 212 rounds it once.
        std::vector<c16> wt = widen(p.t), wx = widen(p.x);
        reference(wt.data(), wx.data(), false);
        q = p;
        (band ? record_ctbsv_x() : record_ctrsv_x()).call(q, form::c, 212);
        expect_parts(q.x, wx);
        cproblem<c16, c8> zc{p.order, p.uplo, p.trans, p.diag, p.n, p.k, c16{1, 0}, p.t, p.ldt, widen(p.x), p.incx};
        (band ? record_ztbsv_c() : record_ztrsv_c()).call(zc, form::twin, 0);
        expect_parts(zc.x, wx);
        cproblem<c16, c16> zz{p.order, p.uplo, p.trans, p.diag, p.n, p.k, c16{1, 0}, wt, p.ldt, widen(p.x), p.incx};
        (band ? record_ztbsv_x() : record_ztrsv_x()).call(zz, form::c, 212);
        expect_parts(zz.x, wx);
      }
}

// ---- prec 214 against __float128 ----

struct q128 {
  __float128 re, im;
};
q128 qmul(q128 a, q128 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
q128 qdiv(q128 a, q128 b) {
  __float128 den = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / den, (a.im * b.re - a.re * b.im) / den};
}

// The solution in binary128 of the same system (the model's walk, every operation in binary128):
// the result is within half an ulp of its type plus the chain bound of the double-double solve.
// Smith's division is as exact as its ratio r: the diagonal entries here are (c, s*c) with s one
// of 0, 1/2, -1/4, 1 and -2, so that r is exact in both branches (a general complex diagonal
// keeps the double error of r, about 2^-53 relative, in its quotient).
template <class T, class TT>
void extra_against_quad(const crecord<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(90);
  using RX = vt::real_of<T>;
  for (int trans : {111, 112, 113})
    for (int uplo : {121, 122}) {
      i64 n = 17, k = mb.band ? 5 : -1;
      auto p = random_problem<T, TT>(g, 101, uplo, trans, 131, n, k, -1);
      for (i64 i = 0; i < n; ++i) {
        static constexpr double ratios[] = {0, 0.5, -0.25, 1, -2};
        auto& d = p.t[stored_at(p, i, i)];
        d.im = d.re * vt::real_of<TT>(ratios[i % 5]);
      }
      bool transposed = mb.band ? (trans == 112 || trans == 113) : trans != 111;
      bool lower = (uplo == 122) != transposed;
      auto xat = [&](std::vector<T>& v, i64 i) -> T& { return v[(n - 1 - i)]; };
      auto op = [&](i64 i, i64 j) {
        TT e = transposed ? p.t[stored_at(p, j, i)] : p.t[stored_at(p, i, j)];
        return q128{e.re, trans == 113 ? -__float128(e.im) : __float128(e.im)};
      };
      std::vector<q128> w(n);
      for (i64 i = 0; i < n; ++i) w[i] = {xat(p.x, i).re, xat(p.x, i).im};
      q128 alpha{p.alpha.re, p.alpha.im};
      i64 reach = mb.band ? k : n;
      for (i64 s = 0; s < n; ++s) {
        i64 i = lower ? s : n - 1 - s;
        q128 v = qmul(alpha, w[i]);
        for (i64 m = s - std::min(s, reach); m < s; ++m) {
          i64 j = lower ? m : n - 1 - m;
          q128 pr = qmul(w[j], op(i, j));
          v = {v.re - pr.re, v.im - pr.im};
        }
        w[i] = qdiv(v, op(i, i));
      }
      mb.call(p, form::c, 214);
      __float128 biggest = 0;
      for (auto v : w) biggest = std::max(biggest, std::max(v.re < 0 ? -v.re : v.re, v.im < 0 ? -v.im : v.im));
      for (i64 i = 0; i < n; ++i) {
        for (int part = 0; part < 2; ++part) {
          __float128 want = part ? w[i].im : w[i].re;
          RX got = part ? xat(p.x, i).im : xat(p.x, i).re;
          RX near = RX(want);
          double half_ulp = 0.5 * (std::nextafter(std::fabs(near), RX(INFINITY)) - std::fabs(near));
          __float128 err = __float128(got) - want;
          if (err < 0) err = -err;
          EXPECT_LE(double(err), half_ulp + double(biggest) * n * 0x1p-100) << i << " " << part;
        }
      }
    }
}

#define CS_QUAD(nm, T, ...)                                                                   \
  TEST(XblasComplexSolveQuad, nm) {                                                           \
    auto r = record_##nm();                                                                   \
    if (r.has_prec) extra_against_quad(r);                                                    \
  }
VEK_XBLAS_TRSV_COMPLEX_MEMBERS(CS_QUAD)
VEK_XBLAS_TBSV_COMPLEX_MEMBERS(CS_QUAD)

// Cancellation kept by the tails separates 214 from 212: 2^53 + 1 is held as (2^53, 1) before
// 2^53 is subtracted; the ring of the band solve keeps 1/49 to double-double.
TEST(XblasComplexSolveQuad, TailsSeparateExtraFromDouble) {
  const double big = 0x1p53;
  for (int prec : {212, 214}) {
    std::vector<c16> t(9, c16{NAN, NAN});
    t[3] = {0, 0}, t[6] = {0, 1}, t[7] = {1, 0};  // order 101 lower: T(1,0), T(2,0), T(2,1)
    std::vector<c16> x{{0, 1}, {big, 0}, {big, 0}};
    c16 one{1, 0};
    VEK_FN(vek_xblas_qj_BLAS_ztrsv_x)(101, 122, 111, 132, 3, &one, t.data(), 3, x.data(), 1, prec);
    EXPECT_EQ(x[2].re, prec == 214 ? 1.0 : 0.0);
    EXPECT_EQ(x[1].re, big);
    std::vector<c8> tc{{NAN, NAN}, {NAN, NAN}, {NAN, NAN}, {0, 0}, {NAN, NAN}, {NAN, NAN}, {-1, 0}, {1, 0}, {NAN, NAN}};
    std::vector<c16> y{{1, 0}, {big, 0}, {big, 0}};
    VEK_FN(vek_xblas_qj_BLAS_ztrsv_c_x)(101, 122, 111, 132, 3, &one, tc.data(), 3, y.data(), 1, prec);
    EXPECT_EQ(y[2].re, prec == 214 ? 1.0 : 0.0);
    std::vector<c16> tb{{49, 0}, {49, 0}, {1, 0}, {NAN, NAN}};
    std::vector<c16> z{{1, 0}, {1, 0}};
    VEK_FN(vek_xblas_qj_BLAS_ztbsv_x)(102, 122, 111, 131, 2, 1, &one, tb.data(), 2, z.data(), 1, prec);
    EXPECT_EQ(z[0].re, 0.02040816326530612);
    EXPECT_EQ(z[1].re, prec == 214 ? 0.0 : 1.1102230246251565e-16);
  }
}

// ---- the division's values ----

// One diagonal division through n = 1 (full) or the first row of n = 2, k = 1 (band): the member,
// prec, trans, x_0, T_00, and the quotient expected.
struct division_case {
  const char* member;
  int prec, trans;
  double xr, xi, tr, ti;
  double wr, wi;
  int zero_sign = 0;    // -1: the real part must be -0; +1: +0
  bool close = false;   // within an ulp rather than exact (a quotient not given to the bit)
};

template <class T, class TT>
void run_division(const crecord<T, TT>& mb, const division_case& c, int diag, double& re, double& im) {
  cproblem<T, TT> p;
  p.diag = diag, p.trans = c.trans, p.order = 102, p.uplo = 122;
  p.alpha = T{1, 0};
  using RX = vt::real_of<T>;
  using RT = vt::real_of<TT>;
  if (mb.band) {
    p.n = 2, p.k = 1, p.ldt = 2;
    p.t = {TT{RT(c.tr), RT(c.ti)}, TT{0, 0}, TT{1, 0}, TT{NAN, NAN}};
    p.x = {T{RX(c.xr), RX(c.xi)}, T{0, 0}};
  } else {
    p.n = 1, p.ldt = 1;
    p.t = {TT{RT(c.tr), RT(c.ti)}};
    p.x = {T{RX(c.xr), RX(c.xi)}};
  }
  mb.call(p, form::c, c.prec);
  re = p.x[0].re, im = p.x[0].im;
}

void division_of(const division_case& c, int diag, double& re, double& im) {
  std::string m = c.member;
#define CS_DIVISION(nm, ...) \
  if (m == #nm) return run_division(record_##nm(), c, diag, re, im);
  VEK_XBLAS_TRSV_COMPLEX_MEMBERS(CS_DIVISION)
  VEK_XBLAS_TBSV_COMPLEX_MEMBERS(CS_DIVISION)
  FAIL() << m;
}

TEST(XblasComplexDivision, Values) {
  const double tiny = 0x1p-1074, nan = NAN;
  const double third_re = 0.3, third_im = -0.09999999999999999;
  const float third_re_f = 0.30000001192092896f, third_im_f = -0.10000000149011612f;
  std::vector<division_case> cases = {
      // Divisor 1: the numerator unchanged.
      {"ztrsv_x", 212, 111, 0.1, 0.3, 1, 0, 0.1, 0.3},
      {"ztrsv_c", 0, 111, 0.1, 0.3, 1, 0, 0.1, 0.3},
      // |c| = |d| takes the second branch: (2 + 0i) / (1 + 1i) = 1 - 1i.
      {"ztrsv_x", 212, 111, 2, 0, 1, 1, 1, -1},
      {"ctrsv_x", 211, 111, 2, 0, 1, 1, 1, -1},
      {"ztrsv_x", 214, 111, 2, 0, 1, 1, 1, -1},
      {"ctbsv_x", 214, 111, 2, 0, 1, 1, 1, -1},
      // Conjugation: 1 / conj(0 + 1i) = -0 + 1i; 1 / (0 + 1i) = 0 - 1i.
      {"ztrsv_x", 212, 113, 1, 0, 0, 1, -0.0, 1, -1},
      {"ztrsv_x", 214, 113, 1, 0, 0, 1, -0.0, 1, -1},
      {"ctrsv_x", 211, 113, 1, 0, 0, 1, -0.0, 1, -1},
      {"ztrsv_c_x", 214, 113, 1, 0, 0, 1, -0.0, 1, -1},
      {"ztbsv_x", 212, 191, 1, 0, 0, 1, -0.0, 1, -1},
      {"ztrsv_x", 212, 112, 1, 0, 0, 1, 0, -1, +1},
      {"ztbsv_c", 0, 111, 2, 0, 1, 1, 1, -1},
      {"ztbsv_c", 0, 191, 2, 0, 1, 1, 1, 1},
      // 1 / (3 + 1i): a single divisor gives the double quotient when the numerator is double.
      {"ztrsv_x", 212, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztrsv_c", 0, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztrsv_c_x", 211, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztbsv_c", 0, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztbsv_c_x", 212, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztrsv_x", 214, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztbsv_x", 214, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztrsv_c_x", 214, 111, 1, 0, 3, 1, third_re, third_im},
      {"ztbsv_c_x", 214, 111, 1, 0, 3, 1, third_re, third_im},
      {"ctrsv_x", 211, 111, 1, 0, 3, 1, third_re_f, third_im_f},
      {"ctrsv_x", 212, 111, 1, 0, 3, 1, third_re_f, third_im_f},
      {"ctbsv_x", 214, 111, 1, 0, 3, 1, third_re_f, third_im_f},
      // Large single operands: both scaled by 1/16, g = 1.
      {"ctrsv_x", 211, 111, 3e38, 0, 3e38, 0, 1, 0},
      {"ztbsv_c_x", 214, 111, 1, 0, 3e38, 0, 3.333333327224716e-39, 0},
      // Double operands scaled by the double set: the smallest double divides 1e-300 finitely,
      // and (1e38, 2^-1074) / 1 keeps its imaginary part.
      {"ztrsv_x", 212, 111, 1e-300, 0, tiny, 0, std::ldexp(1e-300, 1074), 0},
      {"ztbsv_x", 212, 111, 1e38, tiny, 1, 0, 1e38, tiny},
      {"ztrsv_x", 212, 111, 1e38, tiny, 1, 0, 1e38, tiny},
      {"ztbsv_c_x", 212, 111, 1e38, tiny, 1, 0, 1e38, tiny},
      // Small values at 214: both operands scaled, g = 1.
      {"ztrsv_x", 214, 111, 1e-290, 1e-290, 1e-300, 3e-300, 4e9, -2e9},
      {"ztbsv_x", 214, 111, 1e-300, 0, 4, 0, 2.5e-301, 0},
      {"ztbsv_x", 214, 111, 1, 0, 1e-300, 0, 9.999999999999999e299, 0},
      {"ztrsv_x", 214, 111, 1, 1, 1e299, 1, 1e-299, 1e-299},
      // Large values at 214 keep their quotient (the guarded split and the scaled numerator).
      {"ztrsv_x", 214, 111, 1.5e307, 1, 2, 0, 7.5e306, 0.5},
      {"ztrsv_c_x", 214, 111, 1.5e307, 1, 2, 0, 7.5e306, 0.5},
      {"ztbsv_x", 214, 111, 1, 0, 1.3e300, 0, 7.692307692307693e-301, 0},
      {"ztbsv_x", 214, 111, 1, 0, 1e301, 0, 1e-301, 0, 0, true},
      {"ztbsv_x", 214, 111, 1, 0, 0, 1e301, 0, -1e-301, 0, true},
      {"ztrsv_x", 214, 111, 2e300, 0, 2, 0, 1e300, 0},
      // Zero divisors: NaN in both parts, at every precision; an infinite part gives zeros for a
      // finite numerator, at 214 as at 212.
      {"ztrsv_x", 212, 111, 1, 1, 0, 0, nan, nan},
      {"ztrsv_x", 214, 111, 1, 1, 0, 0, nan, nan},
      {"ctbsv_x", 211, 111, 1, 1, 0, 0, nan, nan},
      {"ztbsv_c_x", 214, 111, 1, 1, 0, 0, nan, nan},
      {"ztrsv_x", 212, 111, 1, 1, INFINITY, 0, 0, 0},
      {"ztrsv_x", 214, 111, 1, 1, INFINITY, 0, 0, 0},
      {"ztbsv_c_x", 214, 111, 1, 1, 0, INFINITY, 0, 0},
  };
  // A magnitude equal to a large threshold is not scaled, the next one up is: a subnormal
  // imaginary part survives the first and vanishes in the 1/16 of the second.
  const double dth = 0x1.fffffffffffffp+1019, dnext = std::nextafter(dth, INFINITY);
  cases.push_back({"ztrsv_x", 212, 111, dth, tiny, 1, 0, dth, tiny});
  cases.push_back({"ztrsv_x", 212, 111, dnext, tiny, 1, 0, dnext, 0});
  const float fth = 0x1.fffffep+123f, fnext = std::nextafter(fth, float(INFINITY)), ftiny = 0x1p-149f;
  cases.push_back({"ctrsv_x", 211, 111, fth, ftiny, 1, 0, fth, ftiny});
  cases.push_back({"ctrsv_x", 211, 111, fnext, ftiny, 1, 0, fnext, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.prec) + " " + std::to_string(c.xr) + "/" +
                 std::to_string(c.tr) + "," + std::to_string(c.ti));
    double re, im;
    division_of(c, 131, re, im);
    if (std::isnan(c.wr)) {
      EXPECT_TRUE(std::isnan(re) && std::isnan(im)) << re << " " << im;
      continue;
    }
    if (c.close) {
      EXPECT_NEAR(re, c.wr, std::fabs(c.wr) * 0x1p-52) << re;
      EXPECT_NEAR(im, c.wi, std::fabs(c.wi) * 0x1p-52) << im;
    } else {
      EXPECT_EQ(re, c.wr) << re;
      EXPECT_EQ(im, c.wi) << im;
    }
    if (c.zero_sign) EXPECT_EQ(std::signbit(re), c.zero_sign < 0);
  }
  // A unit diagonal is never read, whatever it holds: (1e301, 0) at 214 comes back unchanged.
  double re, im;
  division_of({"ztrsv_x", 214, 111, 1e301, 0, nan, nan, 0, 0}, 132, re, im);
  EXPECT_EQ(re, 1e301);
  EXPECT_EQ(im, 0);
  division_of({"ztrsv_c_x", 214, 111, 0x1.ffffffcp+996, 0, nan, nan, 0, 0}, 132, re, im);
  EXPECT_EQ(re, 0x1.ffffffcp+996);
}

// Worked systems: n = 1 with alpha = 2 - 1i, x = 1 + 2i, T = 0.5 + 0.25i (the conjugate divides
// 4 + 3i exactly into 4 + 8i; the stored diagonal gives the doubles nearest 8.8 + 1.6i; a unit
// diagonal leaves 4 + 3i); n = 2, row-major lower T = [[2, .], [1 + 1i, 1i]], x = (2, 3 + 1i):
// trans 111 gives (1, -2i), trans 113 (the conjugate transpose, solved backward) (-2i, -1 + 3i).
TEST(XblasComplexDivision, WorkedSystems) {
  for (int prec : {212, 214}) {
    SCOPED_TRACE(prec);
    c16 alpha{2, -1};
    std::vector<c16> t{{0.5, 0.25}};
    for (int trans : {111, 112, 113})
      for (int diag : {131, 132}) {
        std::vector<c16> x{{1, 2}};
        VEK_FN(vek_xblas_qj_BLAS_ztrsv_x)(102, 121, trans, diag, 1, &alpha, t.data(), 1, x.data(), 1, prec);
        if (diag == 132) {
          EXPECT_EQ(x[0].re, 4);
          EXPECT_EQ(x[0].im, 3);
        } else if (trans == 113) {
          EXPECT_EQ(x[0].re, 4);
          EXPECT_EQ(x[0].im, 8);
        } else {
          EXPECT_NEAR(x[0].re, 8.8, 0x1p-49);
          EXPECT_NEAR(x[0].im, 1.6, 0x1p-51);
        }
      }
    c16 one{1, 0};
    std::vector<c16> t2{{2, 0}, {NAN, NAN}, {1, 1}, {0, 1}};
    std::vector<c8> t2c{{2, 0}, {NAN, NAN}, {1, 1}, {0, 1}};
    for (int trans : {111, 113}) {
      std::vector<c16> want = trans == 111 ? std::vector<c16>{{1, 0}, {0, -2}} : std::vector<c16>{{0, -2}, {-1, 3}};
      std::vector<c16> x{{2, 0}, {3, 1}}, y = x;
      VEK_FN(vek_xblas_qj_BLAS_ztrsv_x)(101, 122, trans, 131, 2, &one, t2.data(), 2, x.data(), 1, prec);
      VEK_FN(vek_xblas_qj_BLAS_ztrsv_c_x)(101, 122, trans, 131, 2, &one, t2c.data(), 2, y.data(), 1, prec);
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(x[i].re, want[i].re) << trans << " " << i;
        EXPECT_EQ(x[i].im, want[i].im) << trans << " " << i;
        EXPECT_EQ(y[i].re, want[i].re) << trans << " " << i;
        EXPECT_EQ(y[i].im, want[i].im) << trans << " " << i;
      }
    }
  }
}

// A zero diagonal makes its element NaN and every later row that reads it; the call completes,
// and the blocks are released.
TEST(XblasComplexDivision, ZeroDiagonalSpreads) {
  vt::NoLeakedBlocks no_leak;
  vt::Rng g(91);
  for (int prec : {211, 212, 214}) {
    auto p = random_problem<c8, c8>(g, 102, 122, 111, 131, 5, -1, 1);
    p.t[0] = {0, 0};
    record_ctrsv_x().call(p, form::c, prec);
    for (auto v : p.x) EXPECT_TRUE(std::isnan(v.re) && std::isnan(v.im)) << prec;
    auto b = random_problem<c16, c16>(g, 102, 122, 111, 131, 5, 1, 1);
    b.t[stored_at(b, 0, 0)] = {0, 0};
    record_ztbsv_x().call(b, form::c, prec);
    for (auto v : b.x) EXPECT_TRUE(std::isnan(v.re) && std::isnan(v.im)) << prec;
  }
}

// ---- the work blocks ----

// Every request the core logged since `first`: (bytes, alignment).
std::vector<std::pair<int64_t, int>> requests_since(int64_t first) {
  std::vector<std::pair<int64_t, int>> r;
  for (int64_t c = first + 1; c <= vek_core_test_allocations(); ++c)
    r.push_back({vek_core_test_allocation_bytes(c), vek_core_test_allocation_alignment(c)});
  return r;
}

// The blocks of each path: at 214 a head and a tail block of 16n (full) or 16k (band) bytes,
// 128-byte aligned, released head first; ctrsv_x and ctbsv_x at 212 one block of 16n or 16k
// bytes; the double-vector members at 211 to 213 none. NaN-filled blocks change nothing.
TEST(XblasComplexSolveBlocks, SizesAlignmentAndReleaseOrder) {
  vt::Rng g(92);
  vt::NoLeakedBlocks no_leak;
  const i64 n = 23, k = 4;
  for (int fill : {0, 0xff}) {
    vek_core_test_fill_allocations(fill);
    auto run = [&](auto mb, auto problem, int prec, i64 bytes, int blocks) {
      SCOPED_TRACE(mb.name + " " + std::to_string(prec) + " fill " + std::to_string(fill));
      auto want = cmodel(mb, problem, prec);
      int64_t before = vek_core_test_allocations();
      vek_core_test_release_log_reset();
      mb.call(problem, form::c, prec);
      auto req = requests_since(before);
      ASSERT_EQ(int(req.size()), blocks);
      for (auto [b, a] : req) {
        EXPECT_EQ(b, bytes);
        EXPECT_EQ(a, 128);
      }
      ASSERT_EQ(vek_core_test_release_log_size(), blocks);
      for (int i = 0; i < blocks; ++i) EXPECT_EQ(vek_core_test_release_log_entry(i), before + 1 + i);
      EXPECT_TRUE(same_bits(problem.x, want));
    };
    run(record_ztrsv_x(), random_problem<c16, c16>(g, 102, 121, 113, 131, n, -1, -3), 214, 16 * n, 2);
    run(record_ctrsv_x(), random_problem<c8, c8>(g, 101, 122, 112, 131, n, -1, 2), 214, 16 * n, 2);
    run(record_ctrsv_x(), random_problem<c8, c8>(g, 101, 122, 112, 131, n, -1, 2), 212, 16 * n, 1);
    run(record_ztrsv_c_x(), random_problem<c16, c8>(g, 102, 122, 111, 131, n, -1, 1), 212, 0, 0);
    run(record_ztbsv_x(), random_problem<c16, c16>(g, 102, 121, 113, 131, n, k, -3), 214, 16 * k, 2);
    run(record_ztbsv_c_x(), random_problem<c16, c8>(g, 101, 121, 191, 131, n, k, -3), 214, 16 * k, 2);
    run(record_ctbsv_x(), random_problem<c8, c8>(g, 101, 122, 111, 131, n, k, -3), 214, 16 * k, 2);
    run(record_ctbsv_x(), random_problem<c8, c8>(g, 102, 122, 112, 131, n, k, -3), 212, 16 * k, 1);
    run(record_ztbsv_x(), random_problem<c16, c16>(g, 102, 121, 111, 131, n, k, -3), 213, 0, 0);
    run(record_ctbsv_x(), random_problem<c8, c8>(g, 102, 122, 112, 131, n, 0, -3), 214, 0, 0);
  }
  vek_core_test_fill_allocations(0);
}

// A refused request: the first, the second or both at 214, the one block at 212. Both requests
// of 214 are still made; one report under the allocator's name; no block left; then the solve on
// the member's buffer-free path (211 for a single-complex x, 212 for a double-complex x).
TEST(XblasComplexSolveBlocks, RefusedRequestsFallBack) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  vt::Rng g(93);
  vt::NoLeakedBlocks no_leak;
  struct case_ {
    int nth, all, prec;
  };
  auto run = [&](auto mb, auto problem, case_ c, int fallback, i64 bytes) {
    SCOPED_TRACE(mb.name + " " + std::to_string(c.nth) + std::to_string(c.all) + " " + std::to_string(c.prec));
    auto want = cmodel(mb, problem, fallback);
    hook.clear();
    int64_t before = vek_core_test_allocations();
    vek_core_test_release_log_reset();
    vek_core_test_fail_allocation(c.nth, c.all);
    mb.call(problem, form::c, c.prec);
    vek_core_test_fail_allocation(0, 0);
    auto req = requests_since(before);
    ASSERT_EQ(req.size(), c.prec == 214 ? 2u : 1u);
    // Only the block that was granted is released: the tail when the head was refused, the head
    // when the tail was.
    if (c.prec == 214 && !c.all) {
      ASSERT_EQ(vek_core_test_release_log_size(), 1);
      EXPECT_EQ(vek_core_test_release_log_entry(0), before + (c.nth == 1 ? 2 : 1));
    } else {
      EXPECT_EQ(vek_core_test_release_log_size(), 0);
    }
    for (auto [b, a] : req) {
      EXPECT_EQ(b, bytes);
      EXPECT_EQ(a, 128);
    }
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.last().name, "blas_malloc");
    EXPECT_EQ(hook.last().code, 0);
    EXPECT_EQ(hook.last().value, 0);
    EXPECT_STREQ(hook.last().format, "malloc failed.\n");
    EXPECT_TRUE(same_bits(problem.x, want));
  };
  const i64 n = 13, k = 3;
  for (case_ c : {case_{1, 0, 214}, {2, 0, 214}, {0, 1, 214}, {1, 0, 212}}) {
    run(record_ctrsv_x(), random_problem<c8, c8>(g, 102, 121, 113, 131, n, -1, -1), c, 211, 16 * n);
    run(record_ctbsv_x(), random_problem<c8, c8>(g, 102, 122, 191, 131, n, k, 2), c, 211, 16 * k);
    if (c.prec != 214) continue;
    run(record_ztrsv_x(), random_problem<c16, c16>(g, 101, 122, 112, 131, n, -1, 1), c, 212, 16 * n);
    run(record_ztbsv_c_x(), random_problem<c16, c8>(g, 101, 121, 113, 131, n, k, -2), c, 212, 16 * k);
  }
}

// The frame's reports for the complex members: the full solves (0, 0) under the name without _x,
// the band solves by argument position under their own name.
TEST(XblasComplexSolveChecks, Reports) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  c16 alpha{2, 0};
  std::vector<c16> t(16, c16{1, 0}), x(4, c16{1, 1});
  auto before = x;
  hook.clear();
  VEK_FN(vek_xblas_qj_BLAS_ztrsv_c_x)(102, 121, 191, 131, 3, &alpha, reinterpret_cast<c8*>(t.data()), 3, x.data(), 1, 212);
  ASSERT_EQ(hook.count(), 1);
  EXPECT_EQ(hook.last().name, "BLAS_ztrsv_c");
  EXPECT_EQ(hook.last().code, 0);
  EXPECT_EQ(x[0].re, before[0].re);
  hook.clear();
  VEK_FN(vek_xblas_qj_BLAS_ztbsv_x)(102, 121, 110, 131, 3, 1, &alpha, t.data(), 2, x.data(), 1, 212);
  ASSERT_EQ(hook.count(), 1);
  EXPECT_EQ(hook.last().name, "BLAS_ztbsv_x");
  EXPECT_EQ(hook.last().code, -3);
  EXPECT_EQ(hook.last().value, 110);
  hook.clear();
  VEK_FN(vek_xblas_qj_BLAS_ctbsv_x)(102, 121, 111, 131, 3, -2, reinterpret_cast<c8*>(&alpha), reinterpret_cast<c8*>(t.data()),
                                    2, reinterpret_cast<c8*>(x.data()), 1, 212);
  ASSERT_EQ(hook.count(), 1);
  EXPECT_EQ(hook.last().name, "BLAS_ctbsv_x");
  EXPECT_EQ(hook.last().code, -6);
  EXPECT_EQ(hook.last().value, -2);
  hook.clear();
  VEK_FN(vek_xblas_qj_BLAS_ztbsv_c_x)(102, 121, 111, 131, 3, 1, &alpha, reinterpret_cast<c8*>(t.data()), 2, x.data(), 1,
                                      215);
  ASSERT_EQ(hook.count(), 1);
  EXPECT_EQ(hook.last().name, "BLAS_ztbsv_c_x");
  EXPECT_EQ(hook.last().code, -12);
  EXPECT_EQ(hook.last().value, 215);
  EXPECT_EQ(x[0].re, before[0].re);
}

}  // namespace
