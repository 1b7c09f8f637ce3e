// What the tests of the extended-precision symmetric and Hermitian band products share: every
// member of the two tables as a callable record, a problem (the arguments of one call), and a
// literal row-at-a-time model of each member's sequence written with the double-double
// operations of common/double_double.hpp, read from the routines' contract: the matrix element
// of row i and column c is found from the storage formula of its (order, uplo) pair, the terms
// are taken left to right, and the combination follows the member's operand roles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "common/double_double.hpp"
#include "matvec_testing.hpp"
#include "vek_test.hpp"
#include "xblas/kernel/default/band_api.hpp"

namespace bt {

using vek::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
namespace dd = vek::dd;
using dd::guard;

// The argument passing, values and random draws of the matrix-vector tests.
using mt::nan_of;
using mt::pass;
using mt::rnd;
using mt::value_of;

template <class T, class A, class X>
struct problem {
  int order = 102, uplo = 121;
  i64 n = 0, k = 0;
  T alpha{}, beta{};
  std::vector<A> a;
  i64 lda = 1;
  std::vector<X> x;
  i64 incx = 1;
  std::vector<T> y;
  i64 incy = 1;
};

using form = ::xt::c_or_twin;

template <class T, class A, class X>
struct member {
  std::string name, hook;
  bool hermitian = false, has_prec = false, x_first = false, beta_first = false;
  std::function<void(problem<T, A, X>&, form, int)> call;
};

#define BT_ARGS(p)                                                                                             \
  p.order, p.uplo, p.n, p.k, ::mt::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.incx, ::mt::pass(p.beta), \
      p.y.data(), p.incy
#define BT_REFS(p) &p.uplo, &p.n, &p.k, &p.alpha, p.a.data(), &p.lda, p.x.data(), &p.incx, &p.beta, p.y.data(), &p.incy
#define BT_RECORD(herm, nm, hk, T, A, X, forms, first_factor, roles)   \
  inline ::bt::member<T, A, X> record_##nm() {                         \
    ::bt::member<T, A, X> r;                                           \
    r.name = #nm;                                                      \
    r.hook = "BLAS_" #hk;                                              \
    r.hermitian = herm;                                                \
    r.x_first = std::string(#first_factor) == "x";                     \
    r.beta_first = std::string(#roles) == "beta_y";                    \
    using P_ = ::bt::problem<T, A, X>;                                 \
    XT_BIND_ONE_FORM(r, P_, nm, forms, BT_ARGS, BT_REFS);              \
    return r;                                                          \
  }
#define BT_SBMV_RECORD(...) BT_RECORD(false, __VA_ARGS__)
#define BT_HBMV_RECORD(...) BT_RECORD(true, __VA_ARGS__)
VEK_XBLAS_SBMV_MEMBERS(BT_SBMV_RECORD)
VEK_XBLAS_HBMV_MEMBERS(BT_HBMV_RECORD)

// ---- the model ----

enum class body { single, dbl, extra };

template <class T>
bool body_for(bool has_prec, int prec, body& b) {
  bool single_out = std::is_same_v<vt::real_of<T>, float>;
  if (!has_prec) b = single_out ? body::single : body::dbl;
  else if (prec == 211) b = single_out ? body::single : body::dbl;
  else if (prec == 212 || prec == 213) b = body::dbl;
  else if (prec == 214) b = body::extra;
  else return false;
  return true;
}

// A value of any type in the model: its parts and whether it is complex.
template <class R>
struct val {
  R re = 0, im = 0;
  bool cplx = false;
};
template <class R, class V>
val<R> as_val(V v) {
  if constexpr (vt::is_complex<V>)
    return {static_cast<R>(v.re), static_cast<R>(v.im), true};
  else
    return {static_cast<R>(v), R(0), false};
}

// The element read for row i, column c of the band, and whether the term uses its conjugate.
template <class T, class A, class X>
i64 position(const problem<T, A, X>& p, i64 i, i64 c) {
  i64 pp = std::min(i, c), q = std::max(i, c);
  // Column-major upper and row-major lower: stretch q, slot k + p - q; the others: stretch p,
  // slot q - p.
  bool layout_u = (p.order == 102) == (p.uplo == 121);
  return layout_u ? (p.k + pp - q) + q * p.lda : (q - pp) + pp * p.lda;
}
template <class T, class A, class X>
A element(const problem<T, A, X>& p, i64 i, i64 c, bool hermitian, bool& conj) {
  i64 pos = position(p, i, c);
  // The stored triangle: upper holds row <= column in column-major and row-major alike.
  bool stored_upper = p.uplo == 121;
  conj = hermitian && c != i && (stored_upper ? c < i : c > i);
  return p.a[pos];
}

template <class R>
val<R> plain_term(val<R> a, val<R> x) {
  if (a.cplx && x.cplx) return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re, true};
  if (a.cplx) return {a.re * x.re, a.im * x.re, true};
  if (x.cplx) return {a.re * x.re, a.re * x.im, true};
  return {a.re * x.re, 0, false};
}

// The Hermitian diagonal term: the real part d of the stored element times x.
template <class R>
val<R> x_diag(R d, val<R> x) {
  return {d * x.re, d * x.im, x.cplx};
}

struct xval {
  dd::dd re{0.0, 0.0}, im{0.0, 0.0};
  bool cplx = false;
};

// An extended product f*g, f first; exact when both factors were single.
inline xval extra_term(val<double> f, val<double> g, bool exact) {
  auto prod = [&](double u, double v) { return exact ? dd::dd{u * v, 0.0} : dd::two_product(u, v); };
  if (f.cplx && g.cplx) {
    if (exact)
      return {dd::exact_sum(f.re * g.re, -(f.im * g.im)), dd::exact_sum(f.re * g.im, f.im * g.re), true};
    return {dd::add(dd::two_product(f.re, g.re), dd::neg(dd::two_product(f.im, g.im))),
            dd::add(dd::two_product(f.im, g.re), dd::two_product(f.re, g.im)), true};
  }
  if (f.cplx) return {prod(f.re, g.re), prod(f.im, g.re), true};
  if (g.cplx) return {prod(f.re, g.re), prod(f.re, g.im), true};
  return {prod(f.re, g.re), dd::dd{0.0, 0.0}, false};
}

template <class T, class A, class X>
std::vector<T> model(const member<T, A, X>& mb, const problem<T, A, X>& p, int prec) {
  std::vector<T> y = p.y;
  body b;
  if (!body_for<T>(mb.has_prec, prec, b) || p.n <= 0) return y;
  constexpr bool cy = vt::is_complex<T>;
  auto is0 = [](T v) { return as_val<double>(v).re == 0 && as_val<double>(v).im == 0; };
  auto is1 = [](T v) { return as_val<double>(v).re == 1 && as_val<double>(v).im == 0; };
  bool a0 = is0(p.alpha), a1 = is1(p.alpha), b0 = is0(p.beta);
  if (a0 && is1(p.beta)) return y;
  i64 n = p.n;
  auto yat = [&](i64 i) -> T& { return y[(p.incy < 0 ? (1 - n) * p.incy : 0) + i * p.incy]; };
  auto xat = [&](i64 i) { return p.x[(p.incx < 0 ? (1 - n) * p.incx : 0) + i * p.incx]; };
  bool exact_terms = std::is_same_v<vt::real_of<A>, float> && std::is_same_v<vt::real_of<X>, float>;
  bool exact_beta = std::is_same_v<vt::real_of<T>, float>;
  auto store = [&](i64 i, auto re, auto im) {
    if constexpr (cy)
      yat(i) = T{static_cast<vt::real_of<T>>(re), static_cast<vt::real_of<T>>(im)};
    else
      yat(i) = static_cast<T>(re);
  };
  for (i64 i = 0; i < n; ++i) {
    if (a0 && b0) {
      store(i, 0.0, 0.0);
      continue;
    }
    i64 lo = std::max<i64>(0, i - p.k), hi = std::min(n - 1, i + p.k);
    auto run_plain = [&](auto zero) {
      using R = decltype(zero);
      val<R> s{0, 0, false};
      if (!a0) {
        for (i64 c = lo; c <= hi; ++c) {
          bool cj;
          val<R> av = as_val<R>(element(p, i, c, mb.hermitian, cj)), xv = as_val<R>(xat(c));
          if (cj) av.im = -av.im;
          if (mb.hermitian && c == i) {
            val<R> t = x_diag(av.re, xv);
            s.re = s.re + t.re;
            if (xv.cplx) s.im = s.im + t.im;
            s.cplx = s.cplx || av.cplx || xv.cplx;
            continue;
          }
          val<R> t = plain_term(av, xv);
          s.re = s.re + t.re;
          s.im = s.im + t.im;
          s.cplx = t.cplx;
        }
      }
      val<R> al = as_val<R>(p.alpha), be = as_val<R>(p.beta), yo = as_val<R>(yat(i));
      R qre = be.re * yo.re - be.im * yo.im, qim = yo.re * be.im + yo.im * be.re;
      if (!cy) qre = yo.re * be.re;
      R pre, pim;
      if (s.cplx) {
        pre = s.re * al.re - s.im * al.im;
        pim = s.re * al.im + s.im * al.re;
      } else {
        pre = s.re * al.re;
        pim = s.re * al.im;
      }
      if (a0) return store(i, qre, qim);
      if (a1 && b0) return store(i, s.re, s.cplx ? s.im : R(0));
      if (a1) return store(i, qre + s.re, qim + (s.cplx ? s.im : R(0)));
      if (b0) return store(i, pre, pim);
      store(i, qre + pre, qim + pim);
    };
    if (b == body::single) {
      run_plain(0.0f);
      continue;
    }
    if (b == body::dbl) {
      run_plain(0.0);
      continue;
    }
    // extra
    xval s;
    if (!a0) {
      for (i64 c = lo; c <= hi; ++c) {
        bool cj;
        val<double> av = as_val<double>(element(p, i, c, mb.hermitian, cj)), xv = as_val<double>(xat(c));
        if (cj) av.im = -av.im;
        xval t;
        if (mb.hermitian && c == i) {
          val<double> d{av.re, 0, false};
          t = mb.x_first ? extra_term(xv, d, exact_terms) : extra_term(d, xv, exact_terms);
          s.re = dd::add(s.re, t.re);
          s.im = dd::add(s.im, t.im);
          s.cplx = true;
          continue;
        }
        t = mb.x_first ? extra_term(xv, av, exact_terms) : extra_term(av, xv, exact_terms);
        s.re = dd::add(s.re, t.re);
        s.im = dd::add(s.im, t.im);
        s.cplx = t.cplx;
      }
    }
    val<double> al = as_val<double>(p.alpha), be = as_val<double>(p.beta), yo = as_val<double>(yat(i));
    xval q;
    if (!cy)
      q.re = exact_beta ? dd::dd{yo.re * be.re, 0.0} : dd::two_product(yo.re, be.re);
    else if (mb.beta_first)
      q = extra_term(be, yo, exact_beta);
    else
      q = extra_term(yo, be, exact_beta);
    xval pa;
    if (s.cplx) {
      pa.re = dd::add(dd::times_double(s.re, al.re), dd::neg(dd::times_double(s.im, al.im)));
      pa.im = dd::add(dd::times_double(s.im, al.re), dd::times_double(s.re, al.im));
    } else {
      pa.re = dd::times_double(s.re, al.re);
      pa.im = dd::times_double(s.re, al.im);
    }
    xval r;
    if (a0) r = q;
    else if (a1 && b0) r = s;
    else if (a1) r = {dd::add(q.re, s.re), dd::add(q.im, s.im)};
    else if (b0) r = pa;
    else r = {dd::add(q.re, pa.re), dd::add(q.im, pa.im)};
    store(i, r.re.head, r.im.head);
  }
  return y;
}

}  // namespace bt
