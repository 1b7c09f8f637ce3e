// What the tests of the extended-precision general and band matrix-vector members share: every
// member of the two tables as a callable record, a problem (the arguments of one call), and a
// scalar model of each member's sequence written with the double-double operations of
// common/double_double.hpp, read from the routines' contract rather than from their engine.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "common/double_double.hpp"
#include "member_forms.hpp"
#include "vek_test.hpp"
#include "xblas/kernel/default/matvec_api.hpp"

namespace mt {

using vek::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
namespace dd = vek::dd;
using dd::guard;

template <class T>
using arg = vek::xblas::scalar_arg<T>;

template <class T>
arg<T> pass(const T& v) {
  if constexpr (vt::is_complex<T>)
    return &v;
  else
    return v;
}

template <class T>
T nan_of() {
  auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  if constexpr (vt::is_complex<T>)
    return T{q, q};
  else
    return q;
}
template <class T>
T value_of(double re, double im = 0) {
  if constexpr (vt::is_complex<T>)
    return T{static_cast<vt::real_of<T>>(re), static_cast<vt::real_of<T>>(im)};
  else
    return static_cast<T>(re);
}
template <class T>
T rnd(vt::Rng& g) {
  return value_of<T>(g.uniform(), g.uniform());
}

using form = ::xt::form;

// The arguments of one call. a holds the whole stored array, x and y their strided layouts.
template <class T, class A, class X>
struct problem {
  int order = 102, trans = 112;
  i64 m = 0, n = 0, kl = 0, ku = 0;
  T alpha{}, beta{};
  std::vector<A> a;
  i64 lda = 1;
  std::vector<X> x;
  i64 incx = 1;
  std::vector<T> y;
  i64 incy = 1;
  i64 lenx() const { return trans == 111 && (order == 101 || order == 102) ? n : m; }
  i64 leny() const { return trans == 111 && (order == 101 || order == 102) ? m : n; }
};

template <class T, class A, class X>
struct member {
  std::string name;
  bool band = false;
  bool x_first = false;  // the table's operand order of the extended products
  bool has_plain = false;
  std::function<void(problem<T, A, X>&, form, int)> call;
};

// ---- the members as records ----

// The arguments of a problem as each form takes them.
#define MT_GEMV_ARGS(p)                                                                                       \
  p.order, p.trans, p.m, p.n, ::mt::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.incx, ::mt::pass(p.beta), \
      p.y.data(), p.incy
#define MT_GEMV_REFS(p) \
  &p.trans, &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &p.incx, &p.beta, p.y.data(), &p.incy
#define MT_GBMV_ARGS(p)                                                                               \
  p.order, p.trans, p.m, p.n, p.kl, p.ku, ::mt::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.incx, \
      ::mt::pass(p.beta), p.y.data(), p.incy
#define MT_GBMV_REFS(p) \
  &p.trans, &p.m, &p.n, &p.kl, &p.ku, &p.alpha, p.a.data(), &p.lda, p.x.data(), &p.incx, &p.beta, p.y.data(), &p.incy

#define MT_RECORD(FAMILY, is_band, nm, T, A, X, forms, O)                    \
  inline ::mt::member<T, A, X> record_##nm() {                               \
    ::mt::member<T, A, X> r;                                                 \
    r.name = #nm;                                                            \
    r.band = is_band;                                                        \
    r.x_first = std::string(#O) == "x_a";                                    \
    using P_ = ::mt::problem<T, A, X>;                                       \
    XT_BIND_FORMS(r, P_, nm, forms, MT_##FAMILY##_ARGS, MT_##FAMILY##_REFS); \
    return r;                                                                \
  }
#define MT_GEMV_RECORD(...) MT_RECORD(GEMV, false, __VA_ARGS__)
#define MT_GBMV_RECORD(...) MT_RECORD(GBMV, true, __VA_ARGS__)

VEK_XBLAS_GEMV_MEMBERS(MT_GEMV_RECORD)
VEK_XBLAS_GBMV_MEMBERS(MT_GBMV_RECORD)

// ---- the model ----

enum class body { single, dbl, extra };

// The body prec selects for an output of type T (false: outside 211 to 214).
template <class T>
bool body_for(int prec, body& b) {
  bool single_out = std::is_same_v<vt::real_of<T>, float>;
  if (prec == 211)
    b = single_out ? body::single : body::dbl;
  else if (prec == 212 || prec == 213)
    b = body::dbl;
  else if (prec == 214)
    b = body::extra;
  else
    return false;
  return true;
}
template <class T>
body plain_body() {
  return std::is_same_v<T, c8> ? body::single : body::dbl;
}

// Complex values of any precision in the model, parts spelled out.
template <class R>
struct cx {
  R re, im;
};
template <class R, class V>
cx<R> as_cx(V v) {
  if constexpr (vt::is_complex<V>)
    return {static_cast<R>(v.re), static_cast<R>(v.im)};
  else
    return {static_cast<R>(v), R(0)};
}

// One output's sum in the plain bodies (W the working real type): real when both factors are.
template <class W>
struct plain_sum {
  W re = 0, im = 0;
};
struct extra_sum {
  dd::dd re{0.0, 0.0}, im{0.0, 0.0};
};

// The pairs (element of A, element of x) of output k, in term order, A conjugated where op does.
template <class T, class A, class X>
struct term_pairs {
  std::vector<A> a;
  std::vector<X> x;
};

template <class T, class A, class X>
term_pairs<T, A, X> pairs_of(const member<T, A, X>& mb, const problem<T, A, X>& p, i64 k) {
  term_pairs<T, A, X> r;
  i64 lenx = p.lenx();
  auto xat = [&](i64 t) { return p.x[(p.incx < 0 ? (1 - lenx) * p.incx : 0) + t * p.incx]; };
  bool conj = p.trans == 113 && vt::is_complex<A>;
  auto push = [&](A av, X xv) {
    if constexpr (vt::is_complex<A>)
      if (conj) av.im = -av.im;
    r.a.push_back(av);
    r.x.push_back(xv);
  };
  if (!mb.band) {
    bool rows = (p.order == 101 || p.order == 102) && p.trans == 111;
    for (i64 t = 0; t < lenx; ++t) {
      i64 i = rows ? k : t, j = rows ? t : k;  // element (i, j) of A
      i64 pos = p.order == 101 ? i * p.lda + j : p.order == 102 ? i + j * p.lda : j * p.lda + i;
      push(p.a[pos], xat(t));
    }
  } else {
    bool rows = p.trans == 111;
    i64 lo = rows ? std::max<i64>(0, k - p.kl) : std::max<i64>(0, k - p.ku);
    i64 hi = rows ? std::min(p.n - 1, k + p.ku) : std::min(p.m - 1, k + p.kl);
    for (i64 t = lo; t <= hi; ++t) {
      i64 i = rows ? k : t, j = rows ? t : k;
      i64 pos = p.order == 102 ? (p.ku + i - j) + j * p.lda : (p.kl + j - i) + i * p.lda;
      push(p.a[pos], xat(t));
    }
  }
  return r;
}

template <class T>
bool is_zero_value(T v) {
  if constexpr (vt::is_complex<T>)
    return v.re == 0 && v.im == 0;
  else
    return v == 0;
}
template <class T>
bool is_one_value(T v) {
  if constexpr (vt::is_complex<T>)
    return v.re == 1 && v.im == 0;
  else
    return v == 1;
}
template <class T>
bool any_nan(T v) {
  if constexpr (vt::is_complex<T>)
    return v.re != v.re || v.im != v.im;
  else
    return v != v;
}

// Output k by the contract, in body b, with the double-double operations of guard G.
template <guard G, class T, class A, class X>
T model_output(const member<T, A, X>& mb, body b, const problem<T, A, X>& p, i64 k, T y_old) {
  using R = vt::real_of<T>;
  constexpr bool cT = vt::is_complex<T>, cA = vt::is_complex<A>, cX = vt::is_complex<X>;
  constexpr bool complex_sum = cA || cX;
  constexpr bool single_inputs = std::is_same_v<vt::real_of<A>, float> && std::is_same_v<vt::real_of<X>, float>;
  constexpr bool single_out = std::is_same_v<R, float>;
  const bool z_band = mb.band && std::is_same_v<T, c16>;

  // the case
  bool a0 = is_zero_value(p.alpha), b0 = is_zero_value(p.beta), a1 = is_one_value(p.alpha);
  if (a0 && b0) return T{};
  bool sum_only = !mb.band && b0 && a1;
  auto tp = [](double u, double v) { return dd::two_product<G>(u, v); };

  if (b == body::single || b == body::dbl) {
    using W = std::conditional_t<std::is_same_v<T, float> || std::is_same_v<T, c8>, float, double>;
    // in the double body every value is widened first
    auto run = [&](auto w_tag) -> T {
      using V = decltype(w_tag);
      cx<V> al = as_cx<V>(p.alpha), be = as_cx<V>(p.beta), y = as_cx<V>(y_old);
      cx<V> q{be.re * y.re - be.im * y.im, be.re * y.im + be.im * y.re};
      V qr = y.re * be.re;  // the real output's q
      if (a0) {
        if constexpr (cT)
          return value_of<T>(q.re, q.im);
        else
          return value_of<T>(qr);
      }
      auto pr = pairs_of(mb, p, k);
      plain_sum<V> s;
      for (size_t t = 0; t < pr.a.size(); ++t) {
        cx<V> av = as_cx<V>(pr.a[t]), xv = as_cx<V>(pr.x[t]);
        if constexpr (cA && cX) {
          if (z_band) {
            s.re = s.re + (xv.re * av.re - xv.im * av.im);
            s.im = s.im + (xv.re * av.im + xv.im * av.re);
          } else {
            s.re = s.re + (av.re * xv.re - av.im * xv.im);
            s.im = s.im + (av.re * xv.im + av.im * xv.re);
          }
        } else if constexpr (cA) {
          s.re = s.re + av.re * xv.re;
          s.im = s.im + av.im * xv.re;
        } else if constexpr (cX) {
          s.re = s.re + av.re * xv.re;
          s.im = s.im + av.re * xv.im;
        } else {
          s.re = s.re + av.re * xv.re;
        }
      }
      if constexpr (cT) {
        cx<V> pv = complex_sum ? cx<V>{al.re * s.re - al.im * s.im, al.re * s.im + al.im * s.re}
                               : cx<V>{al.re * s.re, al.im * s.re};
        if (sum_only) return value_of<T>(s.re, complex_sum ? s.im : V(0));
        if (b0) return value_of<T>(pv.re, pv.im);
        return value_of<T>(pv.re + q.re, pv.im + q.im);
      } else {
        if (sum_only) return value_of<T>(s.re);
        if (b0) return value_of<T>(s.re * al.re);
        return value_of<T>(s.re * al.re + qr);
      }
    };
    if (b == body::single) return run(W{});
    return run(double{});
  }

  // extra
  cx<double> al = as_cx<double>(p.alpha), be = as_cx<double>(p.beta), y = as_cx<double>(y_old);
  extra_sum q;
  if constexpr (cT) {
    if (single_out) {
      q.re = dd::exact_sum<G>(be.re * y.re, -(be.im * y.im));
      q.im = dd::exact_sum<G>(be.re * y.im, be.im * y.re);
    } else if (mb.band) {
      q.re = dd::add<G>(tp(be.re, y.re), dd::neg(tp(be.im, y.im)));
      q.im = dd::add<G>(tp(be.re, y.im), tp(be.im, y.re));
    } else {
      q.re = dd::add<G>(tp(y.re, be.re), dd::neg(tp(y.im, be.im)));
      q.im = dd::add<G>(tp(y.re, be.im), tp(y.im, be.re));
    }
  } else {
    q.re = single_out ? dd::dd{y.re * be.re, 0.0} : tp(y.re, be.re);
  }
  if (a0) {
    if constexpr (cT)
      return value_of<T>(q.re.head, q.im.head);
    else
      return value_of<T>(q.re.head);
  }
  auto pr = pairs_of(mb, p, k);
  extra_sum s;
  for (size_t t = 0; t < pr.a.size(); ++t) {
    cx<double> av = as_cx<double>(pr.a[t]), xv = as_cx<double>(pr.x[t]);
    // f and g: the first and second factor of the member's products
    cx<double> f = mb.x_first ? xv : av, g = mb.x_first ? av : xv;
    bool f_complex = mb.x_first ? cX : cA, g_complex = mb.x_first ? cA : cX;
    dd::dd tre, tim{0.0, 0.0};
    if (single_inputs) {
      if (f_complex && g_complex) {
        tre = dd::exact_sum<G>(f.re * g.re, -(f.im * g.im));
        tim = dd::exact_sum<G>(f.re * g.im, f.im * g.re);
      } else {
        tre = {f.re * g.re, 0.0};
        if (f_complex) tim = {f.im * g.re, 0.0};
        if (g_complex) tim = {f.re * g.im, 0.0};
      }
    } else if (f_complex && g_complex) {
      tre = dd::add<G>(tp(f.re, g.re), dd::neg(tp(f.im, g.im)));
      tim = dd::add<G>(tp(f.re, g.im), tp(f.im, g.re));
    } else {
      tre = tp(f.re, g.re);
      if (f_complex) tim = tp(f.im, g.re);
      if (g_complex) tim = tp(f.re, g.im);
    }
    s.re = dd::add<G>(s.re, tre);
    if (complex_sum) s.im = dd::add<G>(s.im, tim);
  }
  if constexpr (cT) {
    if (sum_only) return value_of<T>(s.re.head, complex_sum ? s.im.head : 0.0);
    extra_sum pv;
    if (complex_sum) {
      pv.re = dd::add<G>(dd::times_double<G>(s.re, al.re), dd::neg(dd::times_double<G>(s.im, al.im)));
      pv.im = dd::add<G>(dd::times_double<G>(s.im, al.re), dd::times_double<G>(s.re, al.im));
    } else {
      pv.re = dd::times_double<G>(s.re, al.re);
      pv.im = dd::times_double<G>(s.re, al.im);
    }
    if (b0) return value_of<T>(pv.re.head, pv.im.head);
    return value_of<T>(dd::add<G>(pv.re, q.re).head, dd::add<G>(pv.im, q.im).head);
  } else {
    if (sum_only) return value_of<T>(s.re.head);
    dd::dd pv = dd::times_double<G>(s.re, al.re);
    if (b0) return value_of<T>(pv.head);
    return value_of<T>(dd::add<G>(pv, q.re).head);
  }
}

// y after the call by the contract (the argument checks are tested apart): an extended output
// that the plain sequences turn into NaN is the guarded sequences' value.
template <class T, class A, class X>
std::vector<T> model(const member<T, A, X>& mb, body b, const problem<T, A, X>& p) {
  std::vector<T> y = p.y;
  i64 leny = p.leny();
  if (mb.band && is_zero_value(p.alpha) && is_one_value(p.beta)) return y;
  for (i64 k = 0; k < leny; ++k) {
    T& out = y[(p.incy < 0 ? (1 - leny) * p.incy : 0) + k * p.incy];
    T old = out;
    T v = model_output<guard::off>(mb, b, p, k, old);
    if (b == body::extra && any_nan(v)) v = model_output<guard::on>(mb, b, p, k, old);
    out = v;
  }
  return y;
}

// ---- problems ----

// Elements of a strided vector of len elements at increment inc, NaN between them.
template <class V>
std::vector<V> strided_vector(vt::Rng& g, i64 len, i64 inc) {
  i64 span = len == 0 ? 1 : (len - 1) * (inc < 0 ? -inc : inc) + 1;
  std::vector<V> v(span, nan_of<V>());
  i64 s = inc < 0 ? (1 - len) * inc : 0;
  for (i64 k = 0; k < len; ++k) v[s + k * inc] = rnd<V>(g);
  return v;
}

// A random general problem; stored positions outside A's m-by-n elements hold NaN.
template <class T, class A, class X>
problem<T, A, X> general_problem(vt::Rng& g, int order, int trans, i64 m, i64 n, i64 incx, i64 incy, i64 pad = 2) {
  problem<T, A, X> p;
  p.order = order, p.trans = trans, p.m = m, p.n = n, p.incx = incx, p.incy = incy;
  bool known = order == 101 || order == 102;
  p.lda = (order == 101 ? n : m) + pad;
  if (p.lda < 1) p.lda = 1;
  i64 lines = order == 101 ? m : n;
  p.a.assign(std::max<i64>(1, lines * p.lda), nan_of<A>());
  for (i64 i = 0; i < m; ++i)
    for (i64 j = 0; j < n; ++j) p.a[order == 101 ? i * p.lda + j : i + j * p.lda] = rnd<A>(g);
  (void)known;
  p.x = strided_vector<X>(g, p.lenx(), incx);
  p.y = strided_vector<T>(g, p.leny(), incy);
  p.alpha = rnd<T>(g);
  p.beta = rnd<T>(g);
  return p;
}

// A random band problem; every stored position outside the band holds NaN.
template <class T, class A, class X>
problem<T, A, X> band_problem(vt::Rng& g, int order, int trans, i64 m, i64 n, i64 kl, i64 ku, i64 incx, i64 incy,
                              i64 pad = 1) {
  problem<T, A, X> p;
  p.order = order, p.trans = trans, p.m = m, p.n = n, p.kl = kl, p.ku = ku, p.incx = incx, p.incy = incy;
  p.lda = kl + ku + 1 + pad;
  i64 lines = order == 101 ? m : n;
  p.a.assign(std::max<i64>(1, lines * p.lda), nan_of<A>());
  for (i64 i = 0; i < m; ++i)
    for (i64 j = std::max<i64>(0, i - kl); j <= std::min(n - 1, i + ku); ++j)
      p.a[order == 102 ? (ku + i - j) + j * p.lda : (kl + j - i) + i * p.lda] = rnd<A>(g);
  p.x = strided_vector<X>(g, p.lenx(), incx);
  p.y = strided_vector<T>(g, p.leny(), incy);
  p.alpha = rnd<T>(g);
  p.beta = rnd<T>(g);
  return p;
}

template <class T>
::testing::AssertionResult same_vectors(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0) {
      auto r = ::testing::AssertionFailure()
          << "element " << i << ": " << vt::hex(got[i]) << " != " << vt::hex(want[i]);
      return r;
    }
  return ::testing::AssertionSuccess();
}

}  // namespace mt
