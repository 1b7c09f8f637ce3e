// What the tests of the extended-precision symmetric and Hermitian matrix-vector members share:
// every member of the six tables as a callable record, a problem (the arguments of one call), the
// family facts the tests read (checks, storage, mirror, combination order), and a literal scalar
// model of each member's sequence, one output at a time, written with the double-double
// operations of common/double_double.hpp from the routines' contract rather than from their engine.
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
#include "xblas/kernel/default/symmetric_rows.hpp"

namespace st {

using vek::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
namespace dd = vek::dd;

// The type in which a C form takes alpha and beta. `pass` shows both cases: an address for a
// complex T, the value itself for a real one.
template <class T>
using arg = vek::xblas::scalar_arg<T>;

// Turns a scalar into the C forms' argument. For a complex T the result points at v itself, so v
// must outlive the call. The ARGS macros meet this by passing the problem's own alpha and beta,
// not temporaries.
template <class T>
arg<T> pass(const T& v) {
  if constexpr (vt::is_complex<T>)
    return &v;
  else
    return v;
}

// Builds a T from double parts, narrowing each to T's real type. A real T drops im, so shared code
// can hand over both parts whatever T is.
template <class T>
T value_of(double re, double im = 0) {
  if constexpr (vt::is_complex<T>)
    return T{static_cast<vt::real_of<T>>(re), static_cast<vt::real_of<T>>(im)};
  else
    return static_cast<T>(re);
}
// Puts NaN in both parts of a complex value, so a stray read of either part can show up in the
// result.
template <class T>
T nan_of() {
  double q = std::numeric_limits<double>::quiet_NaN();
  return value_of<T>(q, q);
}
// A real T also uses up two draws and discards one, so the generator advances equally for real and
// complex elements.
template <class T>
T rnd(vt::Rng& g) {
  return value_of<T>(g.uniform(), g.uniform());
}

// One enumerator for each member table. The predicates below turn it into the facts that the
// storage mapping and the model branch on, so a new family has to be placed in each of them.
enum class fam { symv, symv2, hemv, hemv2, spmv, hpmv };
using form = ::xt::form;

inline bool packed(fam f) { return f == fam::spmv || f == fam::hpmv; }
inline bool hermitian(fam f) { return f == fam::hemv || f == fam::hemv2 || f == fam::hpmv; }
inline bool two_part(fam f) { return f == fam::symv2 || f == fam::hemv2; }
// q + p (beta*y first) in the general combination.
inline bool beta_first(fam f) { return f == fam::symv || f == fam::hemv; }
// alpha = 1 takes the sum itself.
inline bool unit_alpha(fam f) { return !two_part(f); }
// The default branch stands for hpmv, so an enumerator added without its own case would be
// reported under that name.
inline const char* family_name(fam f) {
  switch (f) {
    case fam::symv: return "symv";
    case fam::symv2: return "symv2";
    case fam::hemv: return "hemv";
    case fam::hemv2: return "hemv2";
    case fam::spmv: return "spmv";
    default: return "hpmv";
  }
}

// The arguments of one call: a holds the whole stored array (lda*n or n(n+1)/2 elements), x and
// tail their strided layouts (tail only for two-part members), y its strided layout.
template <class T, class A, class X>
struct problem {
  int order = 102, uplo = 121;
  i64 n = 0;
  T alpha{}, beta{};
  std::vector<A> a;
  i64 lda = 1;
  std::vector<X> x, tail;
  i64 incx = 1;
  std::vector<T> y;
  i64 incy = 1;
};

// Ties one table entry to what the model needs to reproduce it: the family picks storage and
// combination order, and the two operand flags pick how the extended products are formed.
template <class T, class A, class X>
struct member {
  std::string name;
  fam family = fam::symv;
  bool x_first = false;           // the table's operand order of the extended products
  bool rounded_diagonal = false;  // the Hermitian diagonal's extended products rounded to double
  bool has_plain = false;
  // The problem is passed non-const because y is both input and output. Run `model` before the
  // call or on a copy, since it starts from p.y. The int is prec, which the plain forms ignore.
  std::function<void(problem<T, A, X>&, form, int)> call;
};

// ---- the members as records ----

#define ST_SYMV_ARGS(p)                                                                                             \
  p.order, p.uplo, p.n, ::st::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.incx, ::st::pass(p.beta), p.y.data(), \
      p.incy
// The twins' list has no order argument, so p.order never reaches them, although `position` and
// `model` still read it. Scalars go by address whether real or complex, so `pass` is not needed
// here.
#define ST_SYMV_REFS(p) &p.uplo, &p.n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &p.incx, &p.beta, p.y.data(), &p.incy
#define ST_SYMV2_ARGS(p)                                                                                               \
  p.order, p.uplo, p.n, ::st::pass(p.alpha), p.a.data(), p.lda, p.x.data(), p.tail.data(), p.incx, ::st::pass(p.beta), \
      p.y.data(), p.incy
#define ST_SYMV2_REFS(p) \
  &p.uplo, &p.n, &p.alpha, p.a.data(), &p.lda, p.x.data(), p.tail.data(), &p.incx, &p.beta, p.y.data(), &p.incy
#define ST_SPMV_ARGS(p) \
  p.order, p.uplo, p.n, ::st::pass(p.alpha), p.a.data(), p.x.data(), p.incx, ::st::pass(p.beta), p.y.data(), p.incy
#define ST_SPMV_REFS(p) &p.uplo, &p.n, &p.alpha, p.a.data(), p.x.data(), &p.incx, &p.beta, p.y.data(), &p.incy
// These aliases give each family a name that ST_RECORD can build by token pasting. They take no
// parameters themselves: ST_HEMV_ARGS(p) first becomes ST_SYMV_ARGS(p), which is then expanded in
// turn.
#define ST_HEMV_ARGS ST_SYMV_ARGS
#define ST_HEMV_REFS ST_SYMV_REFS
#define ST_HEMV2_ARGS ST_SYMV2_ARGS
#define ST_HEMV2_REFS ST_SYMV2_REFS
#define ST_HPMV_ARGS ST_SPMV_ARGS
#define ST_HPMV_REFS ST_SPMV_REFS

// Defines record_<nm>(), which builds a fresh record on each call. The table's O column is
// compared as text: x_a sets x_first, a_x_rounded_diagonal sets rounded_diagonal, and any other
// spelling leaves both false, meaning matrix element first. The alias P_ is needed because the
// commas in problem<T, A, X> would otherwise split the macro argument.
#define ST_RECORD(FAMILY, f, nm, T, A, X, forms, O)                          \
  inline ::st::member<T, A, X> record_##nm() {                               \
    ::st::member<T, A, X> r;                                                 \
    r.name = #nm;                                                            \
    r.family = ::st::fam::f;                                                 \
    r.x_first = std::string(#O) == "x_a";                                    \
    r.rounded_diagonal = std::string(#O) == "a_x_rounded_diagonal";          \
    using P_ = ::st::problem<T, A, X>;                                       \
    XT_BIND_FORMS(r, P_, nm, forms, ST_##FAMILY##_ARGS, ST_##FAMILY##_REFS); \
    return r;                                                                \
  }
#define ST_SYMV_RECORD(...) ST_RECORD(SYMV, symv, __VA_ARGS__)
#define ST_SYMV2_RECORD(...) ST_RECORD(SYMV2, symv2, __VA_ARGS__)
#define ST_HEMV_RECORD(...) ST_RECORD(HEMV, hemv, __VA_ARGS__)
#define ST_HEMV2_RECORD(...) ST_RECORD(HEMV2, hemv2, __VA_ARGS__)
#define ST_SPMV_RECORD(...) ST_RECORD(SPMV, spmv, __VA_ARGS__)
#define ST_HPMV_RECORD(...) ST_RECORD(HPMV, hpmv, __VA_ARGS__)

// Each table expands here into its record functions, inside namespace st. ST_VISIT_ONE calls them
// unqualified, so ST_FOR_EACH_MEMBER has to be used where those names are visible.
VEK_XBLAS_SYMV_MEMBERS(ST_SYMV_RECORD)
VEK_XBLAS_SYMV2_MEMBERS(ST_SYMV2_RECORD)
VEK_XBLAS_HEMV_MEMBERS(ST_HEMV_RECORD)
VEK_XBLAS_HEMV2_MEMBERS(ST_HEMV2_RECORD)
VEK_XBLAS_SPMV_MEMBERS(ST_SPMV_RECORD)
VEK_XBLAS_HPMV_MEMBERS(ST_HPMV_RECORD)

// f(record) for every member of every table.
#define ST_VISIT_ONE(nm, T, A, X, forms, O) st_visit_(record_##nm());
#define ST_FOR_EACH_MEMBER(visit)         \
  do {                                    \
    auto&& st_visit_ = visit;             \
    VEK_XBLAS_SYMV_MEMBERS(ST_VISIT_ONE)  \
    VEK_XBLAS_SYMV2_MEMBERS(ST_VISIT_ONE) \
    VEK_XBLAS_HEMV_MEMBERS(ST_VISIT_ONE)  \
    VEK_XBLAS_HEMV2_MEMBERS(ST_VISIT_ONE) \
    VEK_XBLAS_SPMV_MEMBERS(ST_VISIT_ONE)  \
    VEK_XBLAS_HPMV_MEMBERS(ST_VISIT_ONE)  \
  } while (0)

// ---- storage ----

// Position of A(i, j) in the stored array and whether the element is read conjugated (Hermitian
// members: the side the mirror names).
struct place {
  i64 pos;
  bool conj;
};
// Maps both (i, j) and (j, i) to the one stored element by working with the larger index p and the
// smaller q. For order 102, uplo 121 and lda 4, A(2, 0) gives p = 2, q = 0 and position 8, where
// A(0, 2) is stored. A Hermitian family gets conj = true there, because j < i lies outside the
// upper triangle.
inline place position(fam f, int order, int uplo, i64 n, i64 lda, i64 i, i64 j) {
  // Upper by columns and lower by rows share one layout: the larger index selects the line and the
  // smaller one the place within it. The other two combinations share the opposite layout.
  bool first = (order == 102 && uplo == 121) || (order == 101 && uplo == 122);
  i64 p = std::max(i, j), q = std::min(i, j);
  i64 pos;
  if (!packed(f))
    pos = first ? p * lda + q : q * lda + p;
  else
    pos = first ? p * (p + 1) / 2 + q : q * n - q * (q - 1) / 2 + (p - q);
  // Depends on uplo alone, not on order, because i and j are the matrix's own row and column. The
  // diagonal never gets conj; its imaginary part is dropped by diag_real instead.
  bool conj = hermitian(f) && (uplo == 122 ? j > i : j < i);
  return {pos, conj};
}
inline i64 stored_size(fam f, i64 n, i64 lda) { return packed(f) ? n * (n + 1) / 2 : lda * n; }

// Element k of a strided vector of n elements.
inline i64 at(i64 n, i64 inc, i64 k) { return (inc < 0 ? (1 - n) * inc : 0) + k * inc; }

// ---- the model ----

enum class body { single, dbl, extra };

// Chooses the model's arithmetic from prec. 211 follows the output's own precision, so T = c16
// gives dbl and T = c8 gives single, while 212 and 213 give dbl for every T. An unknown prec
// returns false and leaves b unchanged, so check the result before using b.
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
// The body for calls without prec; it makes the same choice as `body_for` does for 211.
template <class T>
body plain_body() {
  return std::is_same_v<vt::real_of<T>, float> ? body::single : body::dbl;
}

template <class R>
struct cx {
  R re, im;
};
// Widens or narrows to the working type R and gives a real value a zero imaginary part, so real
// and complex operands can share the code below.
template <class R, class V>
cx<R> as_cx(V v) {
  if constexpr (vt::is_complex<V>)
    return {static_cast<R>(v.re), static_cast<R>(v.im)};
  else
    return {static_cast<R>(v), R(0)};
}

// The case a call takes, in the order every family tests it.
enum class which { zero, beta_only, alpha_only, sum_only, sum_plus_beta, general };
// Alpha is tested before beta, so alpha = 0 settles the case whatever the sum would be. Beta = 1
// has no case of its own and still multiplies y. Alpha = 1 with beta = 0 gives sum_only, but
// alpha_only in the two-part families, where a unit alpha is not singled out.
template <class T>
which case_of(fam f, T alpha, T beta) {
  // The comparison is by value, so -0 counts as zero, while a NaN scalar matches neither test and
  // ends in a case that multiplies by it.
  auto z = [](T v) { return as_cx<double>(v).re == 0 && as_cx<double>(v).im == 0; };
  auto o = [](T v) { return as_cx<double>(v).re == 1 && as_cx<double>(v).im == 0; };
  bool unit = unit_alpha(f) && o(alpha);
  if (z(alpha)) return z(beta) ? which::zero : which::beta_only;
  if (z(beta)) return unit ? which::sum_only : which::alpha_only;
  return unit ? which::sum_plus_beta : which::general;
}

// Plain bodies in the working real type W: an element of A (conjugated, or the diagonal's real
// part) times an element of x, as the contract writes the term.
template <class W, class A, class X>
cx<W> plain_term(A a, X x, bool conj, bool diag_real) {
  cx<W> av = as_cx<W>(a), xv = as_cx<W>(x);
  if (conj) av.im = -av.im;
  // The stored imaginary part of a Hermitian diagonal is never used, so the NaN that
  // `random_problem` puts there cannot reach the sum.
  if (diag_real) {
    if constexpr (vt::is_complex<X>) return {av.re * xv.re, av.re * xv.im};
    return {av.re * xv.re, W(0)};
  }
  if constexpr (vt::is_complex<A> && vt::is_complex<X>)
    return {av.re * xv.re - av.im * xv.im, av.re * xv.im + av.im * xv.re};
  else if constexpr (vt::is_complex<A>)
    return {av.re * xv.re, av.im * xv.re};
  else
    return {av.re * xv.re, av.re * xv.im};
}

// Extended body: the contract's double-double term (matrix element first unless x_first).
template <class A, class X>
dd::cdd extra_term(A a, X x, bool conj, bool diag_real, bool x_first, bool rounded_diagonal = false) {
  cx<double> av = as_cx<double>(a), xv = as_cx<double>(x);
  if (conj) av.im = -av.im;
  // The product of two floats has at most 48 significant bits and so fits a double's 53 without
  // rounding. Otherwise the product needs an error term, and `two_product` takes its operands in
  // the table's order.
  bool exact = std::is_same_v<vt::real_of<A>, float> && std::is_same_v<vt::real_of<X>, float>;
  auto prod = [&](double u, double v) {
    return exact ? dd::exact_single_product(u, v) : x_first ? dd::two_product(v, u) : dd::two_product(u, v);
  };
  constexpr bool zero_im = !vt::is_complex<X>;
  // Here the diagonal products are rounded to double and given a zero tail, unlike the branch
  // below, which keeps their error terms.
  if (diag_real && rounded_diagonal) return {{xv.re * av.re, 0.0}, {xv.im * av.re, 0.0}};
  if (diag_real) return {prod(av.re, xv.re), zero_im ? dd::dd{0.0, 0.0} : prod(av.re, xv.im)};
  if constexpr (vt::is_complex<A> && vt::is_complex<X>) {
    if (exact)  // zdd_mul_c: two_sum then fast_two_sum of the exact products
      return {dd::exact_sum(av.re * xv.re, (-av.im) * xv.im), dd::exact_sum(av.re * xv.im, av.im * xv.re)};
    // Swapping u and v also swaps the two imaginary products: a.im*x.re is added first when the
    // matrix element leads, x.im*a.re when x does.
    cx<double> u = x_first ? xv : av, v = x_first ? av : xv;  // zdd_mul(u, v)
    return {dd::add(dd::two_product(u.re, v.re), dd::neg(dd::two_product(u.im, v.im))),
            dd::add(dd::two_product(u.im, v.re), dd::two_product(u.re, v.im))};
  } else if constexpr (vt::is_complex<A>) {
    return {prod(av.re, xv.re), prod(av.im, xv.re)};
  } else {
    return {prod(av.re, xv.re), prod(av.re, xv.im)};
  }
}

// True when neither matrix nor vector is complex. The sum's imaginary part is then left out of the
// arithmetic instead of being accumulated as zeros, even if T is complex.
template <class T, class A, class X>
constexpr bool real_sum = !vt::is_complex<A> && !vt::is_complex<X>;

// The model's y for a problem in body b.
template <class T, class A, class X>
std::vector<T> model(const member<T, A, X>& mb, const problem<T, A, X>& p, body b) {
  // Starting from a copy of p.y keeps the gaps between strided elements, so the whole array can be
  // compared with what the call left behind.
  std::vector<T> y = p.y;
  fam f = mb.family;
  which c = case_of(f, p.alpha, p.beta);
  constexpr bool cplx = vt::is_complex<T>;
  constexpr bool rs = real_sum<T, A, X>;
  for (i64 i = 0; i < p.n; ++i) {
    T& out = y[at(p.n, p.incy, i)];
    // Stores zero without reading the old y, so a NaN there does not survive.
    if (c == which::zero) {
      out = T{};
      continue;
    }
    // The argument's value is unused; its type selects W, float or double, for every step up to
    // the final store.
    auto run_plain = [&](auto w) {
      using W = decltype(w);
      cx<W> h{0, 0}, t{0, 0};
      // With alpha = 0 neither a nor x is read, so NaN in them has no effect on the result.
      if (c != which::beta_only)
        for (i64 j = 0; j < p.n; ++j) {
          place pl = position(f, p.order, p.uplo, p.n, p.lda, i, j);
          bool dr = hermitian(f) && i == j;
          cx<W> th = plain_term<W>(p.a[pl.pos], p.x[at(p.n, p.incx, j)], pl.conj, dr);
          h.re = h.re + th.re;
          if (!rs) h.im = h.im + th.im;
          // The x and tail sums are kept apart over the whole row and joined once after the loop.
          // Adding the tail into h term by term would round differently.
          if (two_part(f)) {
            cx<W> tt = plain_term<W>(p.a[pl.pos], p.tail[at(p.n, p.incx, j)], pl.conj, dr);
            t.re = t.re + tt.re;
            if (!rs) t.im = t.im + tt.im;
          }
        }
      cx<W> s = h;
      if (two_part(f)) s = {h.re + t.re, rs ? W(0) : h.im + t.im};
      // out still holds the old y here. It is overwritten only at the end, and no other output
      // depends on it, so working in place is sound.
      cx<W> al = as_cx<W>(p.alpha), be = as_cx<W>(p.beta), yv = as_cx<W>(out);
      cx<W> pr, q;
      if (!cplx) {
        pr = {s.re * al.re, 0};
        q = {yv.re * be.re, 0};
      } else {
        // A real sum takes just two products with a complex alpha. The full formula would add
        // terms with a zero factor, which turn into NaN when alpha has an infinite part.
        if (rs)
          pr = {al.re * s.re, al.im * s.re};
        else
          pr = {al.re * s.re - al.im * s.im, al.re * s.im + al.im * s.re};
        // q is computed in every case but used only where beta is nonzero, so with beta = 0 a NaN
        // in y stays out of the result.
        q = {be.re * yv.re - be.im * yv.im, be.re * yv.im + be.im * yv.re};
      }
      cx<W> r;
      auto add2 = [&](cx<W> u, cx<W> v) { return cx<W>{u.re + v.re, u.im + v.im}; };
      switch (c) {
        case which::beta_only: r = q; break;
        case which::alpha_only: r = pr; break;
        case which::sum_only: r = {s.re, rs ? W(0) : s.im}; break;
        case which::sum_plus_beta: {
          cx<W> sc{s.re, rs ? W(0) : s.im};
          r = beta_first(f) ? add2(q, sc) : add2(sc, q);
          break;
        }
        default: r = beta_first(f) ? add2(q, pr) : add2(pr, q);
      }
      // Narrowing to T happens only here. A float output computed in the double body is therefore
      // rounded to float once, after the last addition.
      out = value_of<T>(r.re, r.im);
    };
    if (b == body::single)
      run_plain(0.0f);
    else if (b == body::dbl)
      run_plain(0.0);
    else {
      // The extended body takes the same steps as run_plain, but carries each sum as a head and
      // tail pair and follows the member's operand flags in its products.
      dd::cdd h{}, t{};
      if (c != which::beta_only)
        for (i64 j = 0; j < p.n; ++j) {
          place pl = position(f, p.order, p.uplo, p.n, p.lda, i, j);
          bool dr = hermitian(f) && i == j;
          dd::cdd th = extra_term(p.a[pl.pos], p.x[at(p.n, p.incx, j)], pl.conj, dr, mb.x_first, mb.rounded_diagonal);
          h.re = dd::add(h.re, th.re);
          if (!rs) h.im = dd::add(h.im, th.im);
          if (two_part(f)) {
            dd::cdd tt =
                extra_term(p.a[pl.pos], p.tail[at(p.n, p.incx, j)], pl.conj, dr, mb.x_first, mb.rounded_diagonal);
            t.re = dd::add(t.re, tt.re);
            if (!rs) t.im = dd::add(t.im, tt.im);
          }
        }
      dd::cdd s = h;
      if (two_part(f)) s = {dd::add(h.re, t.re), rs ? dd::dd{} : dd::add(h.im, t.im)};
      cx<double> al = as_cx<double>(p.alpha), be = as_cx<double>(p.beta), yv = as_cx<double>(out);
      // When y and beta are both single precision their products are exact in double, so the
      // `exact_` helpers are used below in place of `two_product`.
      bool exact_beta = std::is_same_v<vt::real_of<T>, float>;
      dd::cdd pr, q;
      if (!cplx) {
        pr = {dd::times_double(s.re, al.re), {}};
        q = {exact_beta ? dd::exact_single_product(yv.re, be.re) : dd::two_product(yv.re, be.re), {}};
      } else {
        if (rs)
          pr = {dd::times_double(s.re, al.re), dd::times_double(s.re, al.im)};
        else
          pr = {dd::add(dd::times_double(s.re, al.re), dd::neg(dd::times_double(s.im, al.im))),
                dd::add(dd::times_double(s.im, al.re), dd::times_double(s.re, al.im))};
        if (exact_beta)
          q = {dd::exact_sum(yv.re * be.re, -(yv.im * be.im)), dd::exact_sum(yv.re * be.im, yv.im * be.re)};
        else
          q = {dd::add(dd::two_product(yv.re, be.re), dd::neg(dd::two_product(yv.im, be.im))),
               dd::add(dd::two_product(yv.im, be.re), dd::two_product(yv.re, be.im))};
      }
      auto add2 = [&](dd::cdd u, dd::cdd v) { return dd::cdd{dd::add(u.re, v.re), dd::add(u.im, v.im)}; };
      dd::cdd r;
      switch (c) {
        case which::beta_only: r = q; break;
        case which::alpha_only: r = pr; break;
        case which::sum_only: r = {s.re, rs ? dd::dd{0.0, 0.0} : s.im}; break;
        case which::sum_plus_beta: {
          dd::cdd sc{s.re, rs ? dd::dd{0.0, 0.0} : s.im};
          r = beta_first(f) ? add2(q, sc) : add2(sc, q);
          break;
        }
        default: r = beta_first(f) ? add2(q, pr) : add2(pr, q);
      }
      // Only the heads are stored, narrowed to T's real type; the tails are dropped.
      out = value_of<T>(r.re.head, r.im.head);
    }
  }
  return y;
}

// ---- problems ----

// A random call of size n: the stored array of the family's size with NaN in every element the
// call must not read (the other triangle of a full array, the imaginary part of a Hermitian
// diagonal), x and y with their gaps NaN too.
template <class T, class A, class X>
problem<T, A, X> random_problem(fam f, vt::Rng& g, i64 n, int order, int uplo, i64 incx, i64 incy, i64 lda_extra = 1) {
  problem<T, A, X> p;
  p.order = order, p.uplo = uplo, p.n = n, p.incx = incx, p.incy = incy;
  // lda_extra leaves unused elements after each line of a full array. They keep their NaN, so a
  // read past the n-th element of a line can be noticed.
  p.lda = packed(f) ? 0 : n + lda_extra;
  // At least one element is allocated, so a.data() points at real storage even when n = 0.
  i64 size = std::max<i64>(1, stored_size(f, n, p.lda));
  p.a.assign(size, nan_of<A>());
  for (i64 i = 0; i < n; ++i)
    for (i64 j = 0; j < n; ++j) {
      place pl = position(f, order, uplo, n, p.lda, i, j);
      // Each mirrored pair is drawn once, from i >= j. `position` sends it to whichever triangle
      // uplo stores, and the other triangle keeps its NaN.
      if (i >= j) p.a[pl.pos] = rnd<A>(g);
    }
  // This has to follow the random fill, which also writes the imaginary parts of the diagonal.
  if constexpr (vt::is_complex<A>)
    if (hermitian(f))
      for (i64 i = 0; i < n; ++i) p.a[position(f, order, uplo, n, p.lda, i, i).pos].im = std::nanf("");
  auto fill = [&](auto& v, i64 inc, auto make) {
    // For n = 3 and inc = -2 this allocates 5 elements, and `at` puts element 0 at position 4 and
    // element 2 at position 0.
    v.assign(1 + (n - 1) * std::abs(inc), nan_of<typename std::decay_t<decltype(v)>::value_type>());
    for (i64 k = 0; k < n; ++k) v[at(n, inc, k)] = make();
  };
  fill(p.x, incx, [&] { return rnd<X>(g); });
  // The 1e-9 factor keeps the tail small beside x, like the low part of a two-part vector.
  if (two_part(f)) fill(p.tail, incx, [&] { return value_of<X>(g.uniform() * 1e-9, g.uniform() * 1e-9); });
  fill(p.y, incy, [&] { return rnd<T>(g); });
  // Neither scalar is 0 or 1 for a real or complex T, so `case_of` returns general. Set alpha and
  // beta afterwards to reach the other cases. All four parts are exact in float.
  p.alpha = value_of<T>(1.25, -0.5);
  p.beta = value_of<T>(-0.75, 0.25);
  return p;
}

// Equal bits, or both zeros.
template <class T>
bool same_up_to_zero_sign(T a, T b) {
  // Each part is judged separately, so (1, -0) matches (1, +0).
  if constexpr (vt::is_complex<T>)
    return same_up_to_zero_sign(a.re, b.re) && same_up_to_zero_sign(a.im, b.im);
  else
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}
// Stricter than ==: +0 and -0 differ, while two NaNs with the same bits are equal.
template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
// Comparing bytes lets the NaN gaps match themselves, which == would never allow, and so reveals a
// write between the strided elements. The empty test avoids passing memcmp a possibly null
// pointer.
template <class T>
bool same_vectors(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace st
