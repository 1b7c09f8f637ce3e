// What the tests of the extended-precision gemm, symm and hemm members share: every member of the
// three tables as a callable record, and a scalar model of one element's sequence written with
// the double-double operations of common/double_double.hpp, read from the routines' contract
// (the terms in increasing l into one accumulator per part, then alpha, beta and the old element
// as each body combines them) rather than from their engine.
#pragma once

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
#include "xblas/kernel/default/matmul.hpp"

namespace mmt {

using vek::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
namespace dd = vek::dd;
using dd::guard;

using mt::form;
using mt::nan_of;
using mt::pass;
using mt::rnd;
using mt::value_of;

template <class T>
double re_of(T v) {
  if constexpr (vt::is_complex<T>)
    return v.re;
  else
    return v;
}
template <class T>
double im_of(T v) {
  if constexpr (vt::is_complex<T>)
    return v.im;
  else
    return 0;
}
// Bit for bit, part by part; a NaN part matches any NaN (payloads and signs are not fixed).
template <class R>
bool same_part(R a, R b) {
  return (a != a && b != b) || std::memcmp(&a, &b, sizeof(R)) == 0;
}
template <class T>
bool same(const T& a, const T& b) {
  if constexpr (vt::is_complex<T>)
    return same_part(a.re, b.re) && same_part(a.im, b.im);
  else
    return same_part(a, b);
}
template <class T>
bool same_all(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

// ---- the model of one element ----

enum class path { single, dbl, extra };
enum class body { zero, zero_beta0, copy, one, general, general_beta0 };

template <class T>
bool path_for(int prec, path& p) {
  bool single_out = std::is_same_v<vt::real_of<T>, float>;
  if (prec == 211)
    p = single_out ? path::single : path::dbl;
  else if (prec == 212 || prec == 213)
    p = path::dbl;
  else if (prec == 214)
    p = path::extra;
  else
    return false;
  return true;
}
template <class T>
path plain_path() {
  return std::is_same_v<vt::real_of<T>, float> ? path::single : path::dbl;
}
// The body alpha and beta select (both parts compared with 0 and 1).
template <class T>
body body_for(T alpha, T beta) {
  auto zero = [](T v) { return re_of(v) == 0 && im_of(v) == 0; };
  bool one = re_of(alpha) == 1 && im_of(alpha) == 0;
  if (zero(alpha)) return zero(beta) ? body::zero_beta0 : body::zero;
  if (one) return zero(beta) ? body::copy : body::one;
  return zero(beta) ? body::general_beta0 : body::general;
}

template <class T>
T make_out(double re, double im) {
  return value_of<T>(re, im);
}

// The working paths: W the working type; every operation one rounded operation of W, written in
// the order of the contract.
template <class W, class T, class A, class B>
T model_plain(body bd, const std::vector<A>& xs, const std::vector<B>& ys, T c, T alpha, T beta) {
  constexpr bool ca = vt::is_complex<A>, cb = vt::is_complex<B>, ct = vt::is_complex<T>;
  constexpr bool real_sum = !ca && !cb;
  W sr = 0, si = 0;
  for (size_t l = 0; l < xs.size(); ++l) {
    W xr = W(re_of(xs[l])), xi = W(im_of(xs[l])), yr = W(re_of(ys[l])), yi = W(im_of(ys[l]));
    if constexpr (ca && cb) {
      W pr = xr * yr - xi * yi;
      W pi = xr * yi + xi * yr;
      sr = sr + pr;
      si = si + pi;
    } else if constexpr (ca) {
      sr = sr + xr * yr;
      si = si + xi * yr;
    } else if constexpr (cb) {
      sr = sr + xr * yr;
      si = si + xr * yi;
    } else {
      sr = sr + xr * yr;
    }
  }
  W ar = W(re_of(alpha)), ai = W(im_of(alpha)), br = W(re_of(beta)), bi = W(im_of(beta));
  W cr = W(re_of(c)), ci = W(im_of(c));
  if constexpr (!ct) {
    switch (bd) {
      case body::zero: return T(cr * br);
      case body::zero_beta0: return T(0);
      case body::copy: return T(sr);
      case body::one: return T(cr * br + sr);
      case body::general_beta0: return T(sr * ar);
      default: {
        W t = sr * ar;
        W u = cr * br;
        return T(t + u);
      }
    }
  } else {
    W tr, ti;
    if (real_sum) {
      tr = ar * sr;
      ti = ai * sr;
    } else {
      tr = sr * ar - si * ai;
      ti = sr * ai + si * ar;
    }
    W ur = br * cr - bi * ci;
    W ui = cr * bi + ci * br;
    switch (bd) {
      case body::zero: return make_out<T>(ur, ui);
      case body::zero_beta0: return make_out<T>(0, 0);
      case body::copy: return make_out<T>(sr, real_sum ? W(0) : si);
      case body::one: return make_out<T>(ur + sr, real_sum ? ui + W(0) : ui + si);
      case body::general_beta0: return make_out<T>(tr, ti);
      default: return make_out<T>(tr + ur, ti + ui);
    }
  }
}

// The extra path with the sequences G; b_first: the element of B is the first factor of each
// two-product of a term.
template <guard G, class T, class A, class B>
T model_extra_g(body bd, bool b_first, const std::vector<A>& xs, const std::vector<B>& ys, T c, T alpha, T beta) {
  constexpr bool ca = vt::is_complex<A>, cb = vt::is_complex<B>, ct = vt::is_complex<T>;
  constexpr bool real_sum = !ca && !cb;
  constexpr bool exact = std::is_same_v<vt::real_of<A>, float> && std::is_same_v<vt::real_of<B>, float>;
  constexpr bool single_c = std::is_same_v<vt::real_of<T>, float>;
  auto tp = [&](double p, double q) { return dd::two_product<G>(p, q); };
  dd::dd sr{0.0, 0.0}, si{0.0, 0.0};
  for (size_t l = 0; l < xs.size(); ++l) {
    double xr = re_of(xs[l]), xi = im_of(xs[l]), yr = re_of(ys[l]), yi = im_of(ys[l]);
    if constexpr (ca && cb) {
      dd::dd pr, pi;
      if (exact) {
        dd::dd s1 = dd::two_sum<G>(xr * yr, (-xi) * yi), s2 = dd::two_sum<G>(xr * yi, xi * yr);
        pr = dd::renormalise<G>(s1.head, s1.tail);
        pi = dd::renormalise<G>(s2.head, s2.tail);
      } else if (b_first) {
        pr = dd::add<G>(tp(yr, xr), dd::neg(tp(yi, xi)));
        pi = dd::add<G>(tp(yi, xr), tp(yr, xi));
      } else {
        pr = dd::add<G>(tp(xr, yr), dd::neg(tp(xi, yi)));
        pi = dd::add<G>(tp(xi, yr), tp(xr, yi));
      }
      sr = dd::add<G>(sr, pr);
      si = dd::add<G>(si, pi);
    } else if constexpr (ca || cb) {
      double f = ca ? yr : xr;                      // the real factor
      double g1 = ca ? xr : yr, g2 = ca ? xi : yi;  // the complex factor's parts
      bool real_first = ca ? b_first : !b_first;    // the real factor first
      if (exact) {
        sr = dd::add<G>(sr, dd::dd{ca ? g1 * f : f * g1, 0.0});
        si = dd::add<G>(si, dd::dd{ca ? g2 * f : f * g2, 0.0});
      } else {
        sr = dd::add<G>(sr, real_first ? tp(f, g1) : tp(g1, f));
        si = dd::add<G>(si, real_first ? tp(f, g2) : tp(g2, f));
      }
    } else {
      if (exact)
        sr = dd::add<G>(sr, dd::dd{xr * yr, 0.0});
      else
        sr = dd::add<G>(sr, b_first ? tp(yr, xr) : tp(xr, yr));
    }
  }
  double ar = re_of(alpha), ai = im_of(alpha), br = re_of(beta), bi = im_of(beta);
  double cr = re_of(c), ci = im_of(c);
  if constexpr (!ct) {
    dd::dd u = single_c ? dd::dd{cr * br, 0.0} : tp(cr, br);
    switch (bd) {
      case body::zero: return T(cr * br);
      case body::zero_beta0: return T(0);
      case body::copy: return T(sr.head);
      case body::one: return T(dd::add<G>(u, sr).head);
      case body::general_beta0: return T(dd::times_double<G>(sr, ar).head);
      default: return T(dd::add<G>(dd::times_double<G>(sr, ar), u).head);
    }
  } else {
    dd::dd tr, ti;
    if (real_sum) {
      tr = dd::times_double<G>(sr, ar);
      ti = dd::times_double<G>(sr, ai);
    } else {
      tr = dd::add<G>(dd::times_double<G>(sr, ar), dd::neg(dd::times_double<G>(si, ai)));
      ti = dd::add<G>(dd::times_double<G>(si, ar), dd::times_double<G>(sr, ai));
    }
    dd::dd ur, ui;
    if (single_c) {
      dd::dd s1 = dd::two_sum<G>(br * cr, (-ci) * bi), s2 = dd::two_sum<G>(cr * bi, ci * br);
      ur = dd::renormalise<G>(s1.head, s1.tail);
      ui = dd::renormalise<G>(s2.head, s2.tail);
    } else {
      ur = dd::add<G>(tp(cr, br), dd::neg(tp(ci, bi)));
      ui = dd::add<G>(tp(ci, br), tp(cr, bi));
    }
    switch (bd) {
      case body::zero: return make_out<T>(ur.head, ui.head);
      case body::zero_beta0: return make_out<T>(0, 0);
      case body::copy: return make_out<T>(sr.head, real_sum ? 0.0 : si.head);
      case body::one:
        return make_out<T>(dd::add<G>(ur, sr).head, dd::add<G>(ui, real_sum ? dd::dd{0.0, 0.0} : si).head);
      case body::general_beta0: return make_out<T>(tr.head, ti.head);
      default: return make_out<T>(dd::add<G>(tr, ur).head, dd::add<G>(ti, ui).head);
    }
  }
}

template <class T>
bool any_nan(T v) {
  return re_of(v) != re_of(v) || im_of(v) != im_of(v);
}

// One element on path p: the plain sequences, and the guarded ones where the plain extra
// sequence stores a NaN.
template <class T, class A, class B>
T model_element(path p, body bd, bool b_first, const std::vector<A>& xs, const std::vector<B>& ys, T c, T alpha,
                T beta) {
  if (p == path::single) {
    if constexpr (std::is_same_v<vt::real_of<T>, float>) return model_plain<float>(bd, xs, ys, c, alpha, beta);
  }
  if (p == path::dbl) return model_plain<double>(bd, xs, ys, c, alpha, beta);
  T v = model_extra_g<guard::off>(bd, b_first, xs, ys, c, alpha, beta);
  if (any_nan(v)) v = model_extra_g<guard::on>(bd, b_first, xs, ys, c, alpha, beta);
  return v;
}

// ---- the members as records ----

template <class T, class A, class B>
struct gemm_args {
  int order = 102, transa = 111, transb = 111;
  i64 m = 0, n = 0, k = 0;
  T alpha{}, beta{};
  std::vector<A> a;
  i64 lda = 1;
  std::vector<B> b;
  i64 ldb = 1;
  std::vector<T> c;
  i64 ldc = 1;
};
template <class T, class A, class B>
struct symm_args {
  int order = 102, side = 141, uplo = 121;
  i64 m = 0, n = 0;
  T alpha{}, beta{};
  std::vector<A> a;
  i64 lda = 1;
  std::vector<B> b;
  i64 ldb = 1;
  std::vector<T> c;
  i64 ldc = 1;
};

template <class P>
struct record {
  std::string name;
  bool b_first = false;
  bool has_plain = false;
  std::function<void(P&, form, int)> call;
};

#define MMT_GEMM_ARGS(p)                                                                                 \
  p.order, p.transa, p.transb, p.m, p.n, p.k, ::mt::pass(p.alpha), p.a.data(), p.lda, p.b.data(), p.ldb, \
      ::mt::pass(p.beta), p.c.data(), p.ldc
#define MMT_GEMM_REFS(p) \
  &p.transa, &p.transb, &p.m, &p.n, &p.k, &p.alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &p.beta, p.c.data(), &p.ldc
#define MMT_SYMM_ARGS(p)                                                                                            \
  p.order, p.side, p.uplo, p.m, p.n, ::mt::pass(p.alpha), p.a.data(), p.lda, p.b.data(), p.ldb, ::mt::pass(p.beta), \
      p.c.data(), p.ldc
#define MMT_SYMM_REFS(p) \
  &p.side, &p.uplo, &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &p.beta, p.c.data(), &p.ldc
#define MMT_HEMM_ARGS MMT_SYMM_ARGS
#define MMT_HEMM_REFS MMT_SYMM_REFS

#define MMT_RECORD(FAMILY, args, nm, T, A, B, forms, F)                       \
  inline ::mmt::record<::mmt::args<T, A, B>> record_##nm() {                  \
    using P = ::mmt::args<T, A, B>;                                           \
    ::mmt::record<P> r;                                                       \
    r.name = #nm;                                                             \
    r.b_first = std::string(#F) == "b_a";                                     \
    XT_BIND_FORMS(r, P, nm, forms, MMT_##FAMILY##_ARGS, MMT_##FAMILY##_REFS); \
    return r;                                                                 \
  }
#define MMT_GEMM_RECORD(...) MMT_RECORD(GEMM, gemm_args, __VA_ARGS__)
#define MMT_SYMM_RECORD(...) MMT_RECORD(SYMM, symm_args, __VA_ARGS__)
#define MMT_HEMM_RECORD(...) MMT_RECORD(HEMM, symm_args, __VA_ARGS__)

VEK_XBLAS_GEMM_MEMBERS(MMT_GEMM_RECORD)
VEK_XBLAS_SYMM_MEMBERS(MMT_SYMM_RECORD)
VEK_XBLAS_HEMM_MEMBERS(MMT_HEMM_RECORD)

// f(record) for every member of a table.
#define MMT_EACH_ITEM(nm, T, A, B, forms, F) f(record_##nm());
#define MMT_FOR_EACH(TABLE) TABLE(MMT_EACH_ITEM)

}  // namespace mmt
