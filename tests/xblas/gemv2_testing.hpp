// What the tests of the two-sum matrix-vector members (gemv2, gbmv2, ge_sum_mv) share: every
// member of the three tables as a callable record, a problem (the arguments of one call), and a
// scalar model of each member's sequence written with the double-double operations of
// common/double_double.hpp, read from the routines' contract rather than from their engine.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "matvec_testing.hpp"
#include "xblas/kernel/default/matvec2_api.hpp"

namespace m2 {

using mt::as_cx;
using mt::body;
using mt::cx;
using mt::extra_sum;
using mt::nan_of;
using mt::pass;
using mt::plain_sum;
using mt::rnd;
using vek::i64;
namespace dd = vek::dd;
using dd::guard;
using c8 = vek_complex8;
using c16 = vek_complex16;

enum class family { gemv2, gbmv2, sum_mv };

// The double-double blocks are error-free in round to nearest only: the tests run with MXCSR
// pinned to its default (round to nearest, every exception masked, no flush to zero).
class pinned_mxcsr {
 public:
  pinned_mxcsr() : saved_(_mm_getcsr()) { _mm_setcsr(0x1F80); }
  ~pinned_mxcsr() { _mm_setcsr(saved_); }
  pinned_mxcsr(const pinned_mxcsr&) = delete;
  pinned_mxcsr& operator=(const pinned_mxcsr&) = delete;

 private:
  unsigned saved_;
};

// The arguments of one call: a (and b) hold the whole stored arrays; x is head_x (ge_sum_mv's x),
// x2 tail_x.
template <class T, class A, class X>
struct problem {
  int order = 102, trans = 112;
  i64 m = 0, n = 0, kl = 0, ku = 0;
  T alpha{}, beta{};
  std::vector<A> a, b;
  i64 lda = 1, ldb = 1;
  std::vector<X> x, x2;
  i64 incx = 1;
  std::vector<T> y;
  i64 incy = 1;
  family fam = family::gemv2;
  bool rows_out() const {
    if (fam == family::sum_mv) return true;
    if (fam == family::gbmv2) return trans == 111;
    return trans == 111 && (order == 101 || order == 102);
  }
  i64 lenx() const { return rows_out() ? n : m; }
  i64 leny() const { return rows_out() ? m : n; }
};

template <class T, class A, class X>
struct member {
  std::string name;
  family fam = family::gemv2;
  bool x_first = false;  // the table's operand order of the double-double products
  bool has_plain = false;
  std::function<void(problem<T, A, X>&, mt::form, int)> call;
};

#define M2_GEMV2_ARGS(p)                                                                               \
  p.order, p.trans, p.m, p.n, ::m2::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.x2.data(), p.incx, \
      ::m2::pass(p.beta), p.y.data(), p.incy
#define M2_GEMV2_REFS(p) \
  &p.trans, &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, p.x.data(), p.x2.data(), &p.incx, &p.beta, p.y.data(), &p.incy
#define M2_GBMV2_ARGS(p)                                                                                           \
  p.order, p.trans, p.m, p.n, p.kl, p.ku, ::m2::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.x2.data(), p.incx, \
      ::m2::pass(p.beta), p.y.data(), p.incy
#define M2_GBMV2_REFS(p)                                                                                       \
  &p.trans, &p.m, &p.n, &p.kl, &p.ku, &p.alpha, p.a.data(), &p.lda, p.x.data(), p.x2.data(), &p.incx, &p.beta, \
      p.y.data(), &p.incy
#define M2_SUM_MV_ARGS(p)                                                                                        \
  p.order, p.m, p.n, ::m2::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.incx, ::m2::pass(p.beta), p.b.data(), \
      p.ldb, p.y.data(), p.incy
#define M2_SUM_MV_REFS(p) \
  &p.m, &p.n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &p.incx, &p.beta, p.b.data(), &p.ldb, p.y.data(), &p.incy

#define M2_RECORD(FAMILY, fam_value, nm, T, A, X, forms, O)                  \
  inline ::m2::member<T, A, X> record_##nm() {                               \
    ::m2::member<T, A, X> r;                                                 \
    r.name = #nm;                                                            \
    r.fam = fam_value;                                                       \
    r.x_first = std::string(#O) == "x_a";                                    \
    using P_ = ::m2::problem<T, A, X>;                                       \
    XT_BIND_FORMS(r, P_, nm, forms, M2_##FAMILY##_ARGS, M2_##FAMILY##_REFS); \
    return r;                                                                \
  }
#define M2_GEMV2_RECORD(...) M2_RECORD(GEMV2, ::m2::family::gemv2, __VA_ARGS__)
#define M2_GBMV2_RECORD(...) M2_RECORD(GBMV2, ::m2::family::gbmv2, __VA_ARGS__)
#define M2_SUM_MV_RECORD(...) M2_RECORD(SUM_MV, ::m2::family::sum_mv, __VA_ARGS__)

VEK_XBLAS_GEMV2_MEMBERS(M2_GEMV2_RECORD)
VEK_XBLAS_GBMV2_MEMBERS(M2_GBMV2_RECORD)
VEK_XBLAS_GE_SUM_MV_MEMBERS(M2_SUM_MV_RECORD)

// ---- the model ----

template <class V>
V at(const std::vector<V>& v, i64 len, i64 inc, i64 k) {
  return v[(inc < 0 ? (1 - len) * inc : 0) + k * inc];
}

// The terms of output k: the matrix element (conjugated where op does) and the vector elements
// it meets (u from x, v from x2, or for ge_sum_mv the element of B in v_mat), in term order.
template <class A, class X>
struct terms_of {
  std::vector<A> a, b;
  std::vector<X> u, v;
};

template <class T, class A, class X>
terms_of<A, X> pairs_of(const problem<T, A, X>& p, i64 k) {
  terms_of<A, X> r;
  i64 lenx = p.lenx();
  bool conj = p.fam != family::sum_mv && p.trans == 113 && vt::is_complex<A>;
  auto push = [&](A av, i64 t) {
    if constexpr (vt::is_complex<A>)
      if (conj) av.im = -av.im;
    r.a.push_back(av);
    r.u.push_back(at(p.x, lenx, p.incx, t));
    if (p.fam != family::sum_mv) r.v.push_back(at(p.x2, lenx, p.incx, t));
  };
  if (p.fam == family::sum_mv) {
    for (i64 j = 0; j < p.n; ++j) {
      i64 pa = p.order == 101 ? k * p.lda + j : k + j * p.lda;
      i64 pb = p.order == 101 ? k * p.ldb + j : k + j * p.ldb;
      push(p.a[pa], j);
      r.b.push_back(p.b[pb]);
    }
  } else if (p.fam == family::gemv2) {
    bool rows = p.rows_out();
    for (i64 t = 0; t < lenx; ++t) {
      i64 i = rows ? k : t, j = rows ? t : k;  // element (i, j) of A
      i64 pos = p.order == 101 ? i * p.lda + j : p.order == 102 ? i + j * p.lda : j * p.lda + i;
      push(p.a[pos], t);
    }
  } else {
    bool rows = p.trans == 111;
    i64 lo = rows ? std::max<i64>(0, k - p.kl) : std::max<i64>(0, k - p.ku);
    i64 hi = rows ? std::min(p.n - 1, k + p.ku) : std::min(p.m - 1, k + p.kl);
    for (i64 t = lo; t <= hi; ++t) {
      i64 i = rows ? k : t, j = rows ? t : k;
      i64 pos = p.order == 102 ? (p.ku + i - j) + j * p.lda : (p.kl + j - i) + i * p.lda;
      push(p.a[pos], t);
    }
  }
  return r;
}

enum class klass { zero, one, other };
template <class T>
klass class_of(T v) {
  return mt::is_zero_value(v) ? klass::zero : mt::is_one_value(v) ? klass::one : klass::other;
}

// Output k by the contract, in body b, with the double-double operations of guard G; y_old is
// the element before the call (unused by ge_sum_mv).
template <guard G, class T, class A, class X>
T model_output(const member<T, A, X>& mb, body b, const problem<T, A, X>& p, i64 k, T y_old) {
  using mt::value_of;
  constexpr bool cT = vt::is_complex<T>, cA = vt::is_complex<A>, cX = vt::is_complex<X>;
  constexpr bool complex_sum = cA || cX;
  constexpr bool single_inputs = std::is_same_v<vt::real_of<A>, float> && std::is_same_v<vt::real_of<X>, float>;
  constexpr bool single_out = std::is_same_v<vt::real_of<T>, float>;
  const family fam = mb.fam;
  klass ca = class_of(p.alpha), cb = class_of(p.beta);
  if (fam == family::gbmv2 && ca == klass::one) ca = klass::other;  // gbmv2 always scales
  if (ca == klass::zero && cb == klass::zero) return T{};
  auto tp = [](double u, double v) { return dd::two_product<G>(u, v); };
  auto td = [](dd::dd s, double c) { return dd::times_double<G>(s, c); };
  auto add = [](dd::dd u, dd::dd v) { return dd::add<G>(u, v); };

  if (b == body::single || b == body::dbl) {
    auto run = [&](auto tag) -> T {
      using V = decltype(tag);
      cx<V> al = as_cx<V>(p.alpha), be = as_cx<V>(p.beta), y = as_cx<V>(y_old);
      // beta*y (gemv2, gbmv2)
      cx<V> q = cT ? cx<V>{be.re * y.re - be.im * y.im, be.re * y.im + be.im * y.re} : cx<V>{y.re * be.re, 0};
      if (fam != family::sum_mv && ca == klass::zero) return cT ? value_of<T>(q.re, q.im) : value_of<T>(q.re);
      auto pr = pairs_of(p, k);
      auto product = [&](A ae, X xe) {
        cx<V> av = as_cx<V>(ae), xv = as_cx<V>(xe);
        if constexpr (cA && cX)
          return cx<V>{av.re * xv.re - av.im * xv.im, av.re * xv.im + av.im * xv.re};
        else if constexpr (cA)
          return cx<V>{av.re * xv.re, av.im * xv.re};
        else
          return cx<V>{av.re * xv.re, av.re * xv.im};
      };
      plain_sum<V> s1, s2;
      for (size_t t = 0; t < pr.a.size(); ++t) {
        if (fam == family::sum_mv) {
          if (ca != klass::zero) {
            cx<V> w = product(pr.a[t], pr.u[t]);
            s1.re = s1.re + w.re, s1.im = s1.im + w.im;
          }
          if (cb != klass::zero) {
            cx<V> w = product(pr.b[t], pr.u[t]);
            s2.re = s2.re + w.re, s2.im = s2.im + w.im;
          }
        } else {
          cx<V> w1 = product(pr.a[t], pr.u[t]), w2 = product(pr.a[t], pr.v[t]);
          s1.re = s1.re + w1.re, s1.im = s1.im + w1.im;
          s2.re = s2.re + w2.re, s2.im = s2.im + w2.im;
        }
      }
      // c times a sum: complex (cr*sr - ci*si, cr*si + ci*sr) (single-complex ge_sum_mv:
      // (sr*cr - si*ci, sr*ci + si*cr)), real sum (cr*s, ci*s), real s*c.
      auto scaled = [&](plain_sum<V> s, cx<V> c) -> cx<V> {
        if constexpr (!cT)
          return {s.re * c.re, 0};
        else if constexpr (complex_sum) {
          if (fam == family::sum_mv && single_out) return {s.re * c.re - s.im * c.im, s.re * c.im + s.im * c.re};
          return {c.re * s.re - c.im * s.im, c.re * s.im + c.im * s.re};
        } else {
          return {c.re * s.re, c.im * s.re};
        }
      };
      auto bare = [&](plain_sum<V> s) -> cx<V> { return {s.re, complex_sum ? s.im : V(0)}; };
      cx<V> r;
      if (fam == family::gemv2) {
        cx<V> side;
        if (ca == klass::one) {
          side = {s1.re + s2.re, complex_sum ? s1.im + s2.im : V(0)};
        } else {
          cx<V> h = scaled(s1, al), u = scaled(s2, al);
          side = {h.re + u.re, h.im + u.im};
        }
        if (cb == klass::zero)
          r = side;
        else if (cT && !complex_sum && ca == klass::one)
          r = {side.re + q.re, q.im + V(0)};
        else
          r = {side.re + q.re, side.im + q.im};
      } else if (fam == family::gbmv2) {
        cx<V> h = scaled(s1, al), u = scaled(s2, al);
        cx<V> side{h.re + u.re, h.im + u.im};
        r = cb == klass::zero ? side : cx<V>{q.re + side.re, q.im + side.im};
      } else {
        cx<V> as = ca == klass::one ? bare(s1) : scaled(s1, al);
        cx<V> bs = cb == klass::one ? bare(s2) : scaled(s2, be);
        if (ca == klass::zero)
          r = bs;
        else if (cb == klass::zero)
          r = as;
        else
          r = {as.re + bs.re, as.im + bs.im};
      }
      return cT ? value_of<T>(r.re, r.im) : value_of<T>(r.re);
    };
    if (b == body::single) return run(float{});
    return run(double{});
  }

  // double-double
  cx<double> al = as_cx<double>(p.alpha), be = as_cx<double>(p.beta), y = as_cx<double>(y_old);
  extra_sum q;
  if (fam != family::sum_mv && cb != klass::zero) {
    bool y_first = fam == family::gemv2;
    if constexpr (cT) {
      if (single_out) {
        q.re = dd::exact_sum<G>(y.re * be.re, -(y.im * be.im));
        q.im = dd::exact_sum<G>(y.im * be.re, y.re * be.im);
      } else {
        cx<double> f = y_first ? y : be, g = y_first ? be : y;
        q.re = add(tp(f.re, g.re), dd::neg(tp(f.im, g.im)));
        q.im = add(tp(f.im, g.re), tp(f.re, g.im));
      }
    } else {
      q.re = single_out ? dd::dd{y.re * be.re, 0.0} : y_first ? tp(y.re, be.re) : tp(be.re, y.re);
    }
  }
  if (fam != family::sum_mv && ca == klass::zero) {
    // gemv2's real members scale y in plain double
    if (!cT && fam == family::gemv2) return value_of<T>(y.re * be.re);
    return cT ? value_of<T>(q.re.head, q.im.head) : value_of<T>(q.re.head);
  }
  auto pr = pairs_of(p, k);
  auto product = [&](A ae, X xe, dd::dd& re, dd::dd& im) {
    cx<double> av = as_cx<double>(ae), xv = as_cx<double>(xe);
    cx<double> f = mb.x_first ? xv : av, g = mb.x_first ? av : xv;
    bool f_complex = mb.x_first ? cX : cA, g_complex = mb.x_first ? cA : cX;
    im = {0.0, 0.0};
    if (single_inputs) {
      if (f_complex && g_complex) {
        re = dd::exact_sum<G>(f.re * g.re, -(f.im * g.im));
        im = dd::exact_sum<G>(f.im * g.re, f.re * g.im);
      } else {
        re = {f.re * g.re, 0.0};
        if (f_complex) im = {f.im * g.re, 0.0};
        if (g_complex) im = {f.re * g.im, 0.0};
      }
    } else if (f_complex && g_complex) {
      re = add(tp(f.re, g.re), dd::neg(tp(f.im, g.im)));
      im = add(tp(f.im, g.re), tp(f.re, g.im));
    } else {
      re = tp(f.re, g.re);
      if (f_complex) im = tp(f.im, g.re);
      if (g_complex) im = tp(f.re, g.im);
    }
  };
  extra_sum s1, s2;
  for (size_t t = 0; t < pr.a.size(); ++t) {
    dd::dd re, im;
    auto take = [&](extra_sum& s) {
      s.re = add(s.re, re);
      if (complex_sum) s.im = add(s.im, im);
    };
    if (fam == family::sum_mv) {
      if (ca != klass::zero) product(pr.a[t], pr.u[t], re, im), take(s1);
      if (cb != klass::zero) product(pr.b[t], pr.u[t], re, im), take(s2);
    } else {
      product(pr.a[t], pr.u[t], re, im), take(s1);
      product(pr.a[t], pr.v[t], re, im), take(s2);
    }
  }
  auto scaled = [&](const extra_sum& s, cx<double> c) -> extra_sum {
    if constexpr (!cT)
      return {td(s.re, c.re), {0.0, 0.0}};
    else if constexpr (complex_sum)
      return {add(td(s.re, c.re), dd::neg(td(s.im, c.im))), add(td(s.im, c.re), td(s.re, c.im))};
    else
      return {td(s.re, c.re), td(s.re, c.im)};
  };
  auto sum2 = [&](const extra_sum& u, const extra_sum& v) -> extra_sum { return {add(u.re, v.re), add(u.im, v.im)}; };
  extra_sum r;
  if (fam == family::gemv2) {
    extra_sum side = ca == klass::one ? sum2(s1, s2) : sum2(scaled(s1, al), scaled(s2, al));
    r = cb == klass::zero ? side : sum2(side, q);
  } else if (fam == family::gbmv2) {
    extra_sum side = sum2(scaled(s1, al), scaled(s2, al));
    r = cb == klass::zero ? side : sum2(q, side);
  } else {
    extra_sum as = ca == klass::one ? s1 : scaled(s1, al);
    extra_sum bs = cb == klass::one ? s2 : scaled(s2, be);
    r = ca == klass::zero ? bs : cb == klass::zero ? as : sum2(as, bs);
  }
  return cT ? value_of<T>(r.re.head, r.im.head) : value_of<T>(r.re.head);
}

// y after the call by the contract (the argument checks are tested apart): a double-double
// output that the plain sequences turn into NaN is the guarded sequences' value, and where that
// is NaN still, the double path's value when it is not NaN.
template <class T, class A, class X>
std::vector<T> model(const member<T, A, X>& mb, body b, const problem<T, A, X>& p) {
  std::vector<T> y = p.y;
  i64 leny = p.leny();
  if (mb.fam == family::gbmv2 && mt::is_zero_value(p.alpha) && mt::is_one_value(p.beta)) return y;
  for (i64 k = 0; k < leny; ++k) {
    T& out = y[(p.incy < 0 ? (1 - leny) * p.incy : 0) + k * p.incy];
    T old = out;
    T v = model_output<guard::off>(mb, b, p, k, old);
    if (b == body::extra && mt::any_nan(v)) v = model_output<guard::on>(mb, b, p, k, old);
    if (b == body::extra && mt::any_nan(v)) {
      T d = model_output<guard::off>(mb, body::dbl, p, k, old);
      if (!mt::any_nan(d)) v = d;
    }
    out = v;
  }
  return y;
}

// Equal bits part by part, a NaN equal to any NaN: which NaN a NaN operand or an error term
// leaves is not part of the contract (a negated product and a product with a negated operand
// differ only there).
template <class R>
bool same_part(R a, R b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}
template <class T>
::testing::AssertionResult same_values(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < got.size(); ++i) {
    bool same;
    if constexpr (vt::is_complex<T>)
      same = same_part(got[i].re, want[i].re) && same_part(got[i].im, want[i].im);
    else
      same = same_part(got[i], want[i]);
    if (!same)
      return ::testing::AssertionFailure() << "element " << i << ": " << vt::hex(got[i]) << " != " << vt::hex(want[i]);
  }
  return ::testing::AssertionSuccess();
}

// ---- problems ----

// A random problem of the member's family; stored positions outside the matrix (or band) and
// between strided elements hold NaN.
template <class T, class A, class X>
problem<T, A, X> random_problem(vt::Rng& g, family fam, int order, int trans, i64 m, i64 n, i64 kl, i64 ku, i64 incx,
                                i64 incy, i64 pad = 1) {
  problem<T, A, X> p;
  p.fam = fam, p.order = order, p.trans = trans, p.m = m, p.n = n, p.kl = kl, p.ku = ku;
  p.incx = incx, p.incy = incy;
  auto fill = [&](std::vector<A>& v, i64& ld) {
    if (fam == family::gbmv2) {
      ld = kl + ku + 1 + pad;
      i64 lines = order == 101 ? m : n;
      v.assign(std::max<i64>(1, lines * ld), nan_of<A>());
      for (i64 i = 0; i < m; ++i)
        for (i64 j = std::max<i64>(0, i - kl); j <= std::min(n - 1, i + ku); ++j)
          v[order == 102 ? (ku + i - j) + j * ld : (kl + j - i) + i * ld] = rnd<A>(g);
    } else {
      ld = std::max<i64>(1, (order == 101 ? n : m) + pad);
      i64 lines = order == 101 ? m : n;
      v.assign(std::max<i64>(1, lines * ld), nan_of<A>());
      for (i64 i = 0; i < m; ++i)
        for (i64 j = 0; j < n; ++j) v[order == 101 ? i * ld + j : i + j * ld] = rnd<A>(g);
    }
  };
  fill(p.a, p.lda);
  if (fam == family::sum_mv) fill(p.b, p.ldb);
  p.x = mt::strided_vector<X>(g, p.lenx(), incx);
  p.x2 = mt::strided_vector<X>(g, p.lenx(), incx);
  p.y = mt::strided_vector<T>(g, p.leny(), incy);
  p.alpha = rnd<T>(g);
  p.beta = rnd<T>(g);
  return p;
}

// Every member of the three tables, called with f for each (its record as argument).
template <class F>
void for_each_member(F&& f) {
#define M2_VISIT(nm, ...) f(record_##nm());
  VEK_XBLAS_GEMV2_MEMBERS(M2_VISIT)
  VEK_XBLAS_GBMV2_MEMBERS(M2_VISIT)
  VEK_XBLAS_GE_SUM_MV_MEMBERS(M2_VISIT)
#undef M2_VISIT
}

}  // namespace m2
