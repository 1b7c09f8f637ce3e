// The extended-precision level-1 routines: every member against its identities (213 = 212,
// plain = _x at the output's precision, twin = C form, a negative increment = the reversed
// vector, w aliased to x or y), the dot products bit for bit against the reference BLAS where the
// order is the same, the worked values and edge cases of each family, the check order and every
// error position, and the range faults of the double-double arithmetic mended.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "hook_recorder.hpp"
#include "oracles.hpp"
#include "vek_test.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

namespace {

using vek::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
template <class T> using arg = vek::xblas::scalar_arg<T>;

// The C forms take a real scalar by value and a complex one by address. For complex types the
// result points at the caller's object, which must live until the call returns.
template <class T> arg<T> pass(const T& v) {
  if constexpr (vt::is_complex<T>) return &v; else return v;
}
template <class T> T rnd(vt::Rng& g) {
  // Braces evaluate their elements from left to right, so the real part is drawn before the
  // imaginary part and the sequence for a seed is fixed.
  if constexpr (vt::is_complex<T>) return T{static_cast<vt::real_of<T>>(g.uniform()), static_cast<vt::real_of<T>>(g.uniform())};
  else return static_cast<T>(g.uniform());
}
template <class T> std::vector<T> rnd_vec(vt::Rng& g, size_t n) {
  std::vector<T> v(n);
  for (auto& e : v) e = rnd<T>(g);
  return v;
}
// Elements i of n at increment inc, laid out as the strided-vector rule says.
template <class T> std::vector<T> spread(const std::vector<T>& v, i64 inc, T fill) {
  // With inc = -2 and v = {a, b, c} the result has (3 - 1) * 2 + 1 = 5 elements: c at 0, b at 2, a
  // at 4, and fill at 1 and 3. An empty v still gives one element, so data() points at real
  // storage.
  i64 n = static_cast<i64>(v.size()), a = inc < 0 ? -inc : inc;
  std::vector<T> out(n == 0 ? 1 : (n - 1) * a + 1, fill);
  for (i64 i = 0; i < n; ++i) out[inc > 0 ? i * a : (n - 1 - i) * a] = v[i];
  return out;
}
template <class T> T nan_of() {
  auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  if constexpr (vt::is_complex<T>) return T{q, q}; else return q;
}
template <class T> T one() { if constexpr (vt::is_complex<T>) return T{1, 0}; else return T(1); }
template <class T> T zero() { return T{}; }

// The tests use the index as well as the value: results are kept by position, so 0 is 211, 1 is
// 212, 2 is 213 and 3 is 214. Reordering this array would break the comparisons between
// precisions.
const int precs[] = {211, 212, 213, 214};

// ---- dot ----
template <class T, class X, class Y> struct dot_member {
  // x and tx are the C form and the twin with prec. p and tp are the same pair without it and stay
  // null for a member that has no plain form, so they are tested before use.
  const char* name;
  void (*x)(int, i64, arg<T>, const X*, i64, arg<T>, const Y*, i64, T*, int);
  void (*tx)(const int*, const i64*, const T*, const X*, const i64*, const T*, const Y*, const i64*, T*, const int*);
  void (*p)(int, i64, arg<T>, const X*, i64, arg<T>, const Y*, i64, T*);
  void (*tp)(const int*, const i64*, const T*, const X*, const i64*, const T*, const Y*, const i64*, T*);
};

// The C form at unit increments gives the base result for each prec and conj, and every other way
// of making the same call must reproduce it bit for bit. The base itself is not judged here; the
// reference and worked-value tests do that.
template <class T, class X, class Y> void dot_identities(const dot_member<T, X, Y>& m) {
  SCOPED_TRACE(m.name);
  vt::Rng g(3);
  for (i64 n : {0, 1, 2, 7, 33}) {
    auto x = rnd_vec<X>(g, n), y = rnd_vec<Y>(g, n);
    T alpha = rnd<T>(g), beta = rnd<T>(g), r0 = rnd<T>(g);
    for (int conj : {191, 192}) {
      T by[5];
      for (int k = 0; k < 4; ++k) {
        by[k] = r0;
        // r is read as well as written (r := beta * r + alpha * sum), so each call that is to be
        // compared starts from the same r0.
        m.x(conj, n, pass(alpha), x.data(), 1, pass(beta), y.data(), 1, &by[k], precs[k]);
        // the twin, and negative increments over spread copies
        T t = r0;
        i64 one_inc = 1;
        m.tx(&conj, &n, &alpha, x.data(), &one_inc, &beta, y.data(), &one_inc, &t, &precs[k]);
        EXPECT_BITEQ(t, by[k]);
        for (i64 ix : {-1, 2, -3})
          for (i64 iy : {1, -2}) {
            // The gaps between the strided elements hold NaN, so a walk that steps on a wrong
            // element changes the result. A negative increment stores the elements backwards,
            // which must give the same sum in the same order.
            auto xs = spread(x, ix, nan_of<X>()), ys = spread(y, iy, nan_of<Y>());
            T s = r0;
            m.x(conj, n, pass(alpha), xs.data(), ix, pass(beta), ys.data(), iy, &s, precs[k]);
            EXPECT_BITEQ(s, by[k]) << ix << " " << iy;
          }
      }
      // Index 2 is prec 213 and index 1 is 212: the two must agree for single outputs as well as
      // double ones.
      EXPECT_BITEQ(by[2], by[1]);
      if (m.p) {
        T pl = r0, tw = r0;
        m.p(conj, n, pass(alpha), x.data(), 1, pass(beta), y.data(), 1, &pl);
        i64 one_inc = 1;
        m.tp(&conj, &n, &alpha, x.data(), &one_inc, &beta, y.data(), &one_inc, &tw);
        // A plain form works at the precision of its output: it must equal 211 where T is built on
        // float and 212 where it is built on double.
        EXPECT_BITEQ(pl, by[(std::is_same_v<vt::real_of<T>, float> ? 0 : 1)]);
        EXPECT_BITEQ(tw, pl);
      }
    }
  }
}

// The plain pointers start out null, and the macro picked by the forms tag decides whether they
// are filled in. The two assignments are joined by a semicolon, so they pass through that macro as
// one argument.
#define DOT_CASE(name, T, X, Y, forms)                                                                         \
  TEST(XblasDot, Identities_##name) {                                                                          \
    dot_member<T, X, Y> m{#name, VEK_FN(vek_xblas_qj_BLAS_##name##_x), VEK_FN(vek_xblas_qj_blas_##name##_x), \
                          nullptr, nullptr};                                                                   \
    VEK_XBLAS_IF_##forms(m.p = VEK_FN(vek_xblas_qj_BLAS_##name); m.tp = VEK_FN(vek_xblas_qj_blas_##name);)    \
    dot_identities(m);                                                                                         \
  }
// The member list expands DOT_CASE once per entry, so a member added to the list gets its own test
// without a change here.
VEK_XBLAS_DOT_MEMBERS(DOT_CASE)

// ---- waxpby and axpby ----
template <class T, class X, class Y> struct waxpby_member {
  void (*x)(i64, arg<T>, const X*, i64, arg<T>, const Y*, i64, T*, i64, int);
  void (*tx)(const i64*, const T*, const X*, const i64*, const T*, const Y*, const i64*, T*, const i64*, const int*);
  void (*p)(i64, arg<T>, const X*, i64, arg<T>, const Y*, i64, T*, i64);
  void (*tp)(const i64*, const T*, const X*, const i64*, const T*, const Y*, const i64*, T*, const i64*);
};
// Follows the scheme of dot_identities with a vector result: w at unit increments is the base for
// each prec, and the twin, strided, aliased, one-element and plain calls are compared with it
// element by element.
template <class T, class X, class Y> void waxpby_identities(const waxpby_member<T, X, Y>& m) {
  vt::Rng g(5);
  for (i64 n : {1, 2, 9}) {
    auto x = rnd_vec<X>(g, n);
    auto y = rnd_vec<Y>(g, n);
    T alpha = rnd<T>(g), beta = rnd<T>(g);
    std::vector<T> w[4];
    for (int k = 0; k < 4; ++k) {
      w[k].assign(n, nan_of<T>());
      m.x(n, pass(alpha), x.data(), 1, pass(beta), y.data(), 1, w[k].data(), 1, precs[k]);
      std::vector<T> t(n, nan_of<T>());
      i64 u = 1;
      m.tx(&n, &alpha, x.data(), &u, &beta, y.data(), &u, t.data(), &u, &precs[k]);
      for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(t[i], w[k][i]);
      for (i64 inc : {-1, 2}) {
        // x and w walk in opposite directions here while y keeps increment 1, so a routine that
        // used one vector's increment or starting point for another would be caught.
        auto xs = spread(x, inc, nan_of<X>());
        auto ws = spread(std::vector<T>(n, nan_of<T>()), -inc, nan_of<T>());
        m.x(n, pass(alpha), xs.data(), inc, pass(beta), y.data(), 1, ws.data(), -inc, precs[k]);
        // Undoes the layout of w, whose increment is -inc. For inc = -1 element i is at i; for inc
        // = 2 and n = 9 element 0 is at (9 - 1) * 2 = 16 and element 8 at 0.
        for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(ws[-inc > 0 ? i * inc * -1 : (n - 1 - i) * inc], w[k][i]);
      }
      // w the very vector x or y
      if constexpr (std::is_same_v<X, T>) {
        // The same storage serves as input x and output w, so each element must be read before it
        // is overwritten. Only members whose x has the output's type can be called this way, hence
        // the compile-time test.
        auto a = x;
        m.x(n, pass(alpha), a.data(), 1, pass(beta), y.data(), 1, a.data(), 1, precs[k]);
        for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(a[i], w[k][i]);
      }
      if constexpr (std::is_same_v<Y, T>) {
        auto a = y;
        m.x(n, pass(alpha), x.data(), 1, pass(beta), a.data(), 1, a.data(), 1, precs[k]);
        for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(a[i], w[k][i]);
      }
    }
    for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(w[2][i], w[1][i]);
    // a vector's elements are those of one element at a time (steps of two elements included)
    for (int k = 0; k < 4; ++k)
      for (i64 i = 0; i < n; ++i) {
        // Each element is computed again by a call with n = 1 and must match its value in the long
        // call. With n = 9 this covers both elements of a two-element step and the odd one left at
        // the end.
        T one_w = nan_of<T>();
        m.x(1, pass(alpha), &x[i], 1, pass(beta), &y[i], 1, &one_w, 1, precs[k]);
        EXPECT_BITEQ(one_w, w[k][i]) << i;
      }
    if (m.p) {
      std::vector<T> pl(n), tw(n);
      i64 u = 1;
      m.p(n, pass(alpha), x.data(), 1, pass(beta), y.data(), 1, pl.data(), 1);
      m.tp(&n, &alpha, x.data(), &u, &beta, y.data(), &u, tw.data(), &u);
      for (i64 i = 0; i < n; ++i) {
        EXPECT_BITEQ(pl[i], w[(std::is_same_v<vt::real_of<T>, float> ? 0 : 1)][i]);
        EXPECT_BITEQ(tw[i], pl[i]);
      }
    }
  }
}
#define WAXPBY_CASE(name, T, X, Y, forms)                                                                           \
  TEST(XblasWaxpby, Identities_##name) {                                                                            \
    SCOPED_TRACE(#name);                                                                                            \
    waxpby_member<T, X, Y> m{VEK_FN(vek_xblas_qj_BLAS_##name##_x), VEK_FN(vek_xblas_qj_blas_##name##_x), nullptr, \
                             nullptr};                                                                              \
    VEK_XBLAS_IF_##forms(m.p = VEK_FN(vek_xblas_qj_BLAS_##name); m.tp = VEK_FN(vek_xblas_qj_blas_##name);)         \
    waxpby_identities(m);                                                                                           \
  }
VEK_XBLAS_WAXPBY_MEMBERS(WAXPBY_CASE)

template <class T, class X> struct axpby_member {
  void (*x)(i64, arg<T>, const X*, i64, arg<T>, T*, i64, int);
  void (*tx)(const i64*, const T*, const X*, const i64*, const T*, T*, const i64*, const int*);
  void (*p)(i64, arg<T>, const X*, i64, arg<T>, T*, i64);
  void (*tp)(const i64*, const T*, const X*, const i64*, const T*, T*, const i64*);
};
// axpby is waxpby with w = y, the beta term added first (the same value: (+) is commutative);
// its results must equal waxpby's of the same types, element for element.
template <class T, class X> void axpby_identities(const axpby_member<T, X>& m,
                                                  void (*wx)(i64, arg<T>, const X*, i64, arg<T>, const T*, i64, T*, i64, int)) {
  // waxpby, covered by its own tests, serves as the expected value here. Since axpby overwrites y,
  // each call below works on a fresh copy of y, while the waxpby call reads the original.
  vt::Rng g(9);
  for (i64 n : {1, 2, 9}) {
    auto x = rnd_vec<X>(g, n);
    auto y = rnd_vec<T>(g, n);
    T alpha = rnd<T>(g), beta = rnd<T>(g);
    std::vector<T> r[4];
    for (int k = 0; k < 4; ++k) {
      r[k] = y;
      m.x(n, pass(alpha), x.data(), 1, pass(beta), r[k].data(), 1, precs[k]);
      std::vector<T> w(n);
      wx(n, pass(alpha), x.data(), 1, pass(beta), y.data(), 1, w.data(), 1, precs[k]);
      for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(r[k][i], w[i]);
      auto t = y;
      i64 u = 1;
      m.tx(&n, &alpha, x.data(), &u, &beta, t.data(), &u, &precs[k]);
      for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(t[i], r[k][i]);
      auto xs = spread(x, -2, nan_of<X>());
      auto ys = spread(y, -1, nan_of<T>());
      m.x(n, pass(alpha), xs.data(), -2, pass(beta), ys.data(), -1, precs[k]);
      // ys was laid out for increment -1, so logical element i comes back at n - 1 - i.
      for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(ys[n - 1 - i], r[k][i]);
    }
    for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(r[2][i], r[1][i]);
    if (m.p) {
      auto pl = y, tw = y;
      i64 u = 1;
      m.p(n, pass(alpha), x.data(), 1, pass(beta), pl.data(), 1);
      m.tp(&n, &alpha, x.data(), &u, &beta, tw.data(), &u);
      for (i64 i = 0; i < n; ++i) {
        EXPECT_BITEQ(pl[i], r[(std::is_same_v<vt::real_of<T>, float> ? 0 : 1)][i]);
        EXPECT_BITEQ(tw[i], pl[i]);
      }
    }
  }
}
// wname is the waxpby member with the same x type whose y has the output type, as dwaxpby_s_d is
// for daxpby_s. The pointer type of wx in axpby_identities demands that y type, so a wrong pairing
// does not compile.
#define AXPBY_CASE(name, wname, T, X, forms)                                                                  \
  TEST(XblasAxpby, Identities_##name) {                                                                       \
    axpby_member<T, X> m{VEK_FN(vek_xblas_qj_BLAS_##name##_x), VEK_FN(vek_xblas_qj_blas_##name##_x), nullptr, \
                         nullptr};                                                                            \
    VEK_XBLAS_IF_##forms(m.p = VEK_FN(vek_xblas_qj_BLAS_##name); m.tp = VEK_FN(vek_xblas_qj_blas_##name);)   \
    axpby_identities(m, VEK_FN(vek_xblas_qj_BLAS_##wname##_x));                                               \
  }
AXPBY_CASE(saxpby, swaxpby, float, float, x_only)
AXPBY_CASE(daxpby, dwaxpby, double, double, x_only)
AXPBY_CASE(daxpby_s, dwaxpby_s_d, double, float, plain_and_x)
AXPBY_CASE(caxpby, cwaxpby, c8, c8, x_only)
AXPBY_CASE(caxpby_s, cwaxpby_s_c, c8, float, plain_and_x)
AXPBY_CASE(zaxpby, zwaxpby, c16, c16, x_only)
AXPBY_CASE(zaxpby_c, zwaxpby_c_z, c16, c8, plain_and_x)
AXPBY_CASE(zaxpby_d, zwaxpby_d_z, c16, double, plain_and_x)

// ---- bit for bit against the reference BLAS (the same sequential order) ----
TEST(XblasDot, MatchesReferenceDots) {
  using sdot_t = float(const i64*, const float*, const i64*, const float*, const i64*);
  using ddot_t = double(const i64*, const double*, const i64*, const double*, const i64*);
  using cdot_t = f77_complex8(const i64*, const c8*, const i64*, const c8*, const i64*);
  using zdot_t = f77_complex16(const i64*, const c16*, const i64*, const c16*, const i64*);
  auto sdot = oracle::get<sdot_t>(oracle::lib::ref64, "sdot_");
  auto ddot = oracle::get<ddot_t>(oracle::lib::ref64, "ddot_");
  auto cdotu = oracle::get<cdot_t>(oracle::lib::ref64, "cdotu_");
  auto cdotc = oracle::get<cdot_t>(oracle::lib::ref64, "cdotc_");
  auto zdotu = oracle::get<zdot_t>(oracle::lib::ref64, "zdotu_");
  auto zdotc = oracle::get<zdot_t>(oracle::lib::ref64, "zdotc_");
  // Equality is otherwise exact: there is no tolerance, and a NaN on either side fails the test.
  auto eq = [](auto a, auto b) { return a == b; };  // up to the sign of zero
  vt::Rng g(21);
  for (i64 n : {1, 4, 5, 6, 17, 100}) {
    for (i64 inc : {1, 2}) {
      auto xs = rnd_vec<float>(g, n * inc), ys = rnd_vec<float>(g, n * inc);
      auto xd = rnd_vec<double>(g, n * inc), yd = rnd_vec<double>(g, n * inc);
      auto xc = rnd_vec<c8>(g, n * inc), yc = rnd_vec<c8>(g, n * inc);
      auto xz = rnd_vec<c16>(g, n * inc), yz = rnd_vec<c16>(g, n * inc);
      float rs = 3;
      // alpha = 1 and beta = 0 reduce the routine to a bare dot product, and the 3 already in r
      // must vanish from the result. prec is 211 here and 212 for double, so that both sides
      // accumulate in the same precision.
      VEK_FN(vek_xblas_qj_BLAS_sdot_x)(192, n, 1.0f, xs.data(), inc, 0.0f, ys.data(), inc, &rs, 211);
      EXPECT_TRUE(eq(rs, sdot(&n, xs.data(), &inc, ys.data(), &inc)));
      double rd = 3;
      VEK_FN(vek_xblas_qj_BLAS_ddot_x)(192, n, 1.0, xd.data(), inc, 0.0, yd.data(), inc, &rd, 212);
      EXPECT_TRUE(eq(rd, ddot(&n, xd.data(), &inc, yd.data(), &inc)));
      // a mixed member on widened copies
      std::vector<double> xw(xs.begin(), xs.end());
      // Every float converts to double exactly, so ddot on the widened x sees the same numbers as
      // the mixed member and must give the same result.
      double rm = 3;
      VEK_FN(vek_xblas_qj_BLAS_ddot_s_d)(192, n, 1.0, xs.data(), inc, 0.0, yd.data(), inc, &rm);
      EXPECT_TRUE(eq(rm, ddot(&n, xw.data(), &inc, yd.data(), &inc)));
      c8 one8{1, 0}, zero8{0, 0};
      c16 one16{1, 0}, zero16{0, 0};
      for (int conj : {191, 192}) {
        c8 rc{3, 3};
        VEK_FN(vek_xblas_qj_BLAS_cdot_x)(conj, n, &one8, xc.data(), inc, &zero8, yc.data(), inc, &rc, 211);
        // conj 191 conjugates x, as the reference's dotc does with its first vector; 192
        // corresponds to dotu.
        f77_complex8 oc = conj == 191 ? cdotc(&n, xc.data(), &inc, yc.data(), &inc) : cdotu(&n, xc.data(), &inc, yc.data(), &inc);
        EXPECT_TRUE(eq(rc.re, oc.re) && eq(rc.im, oc.im)) << n;
        c16 rz{3, 3};
        VEK_FN(vek_xblas_qj_BLAS_zdot_x)(conj, n, &one16, xz.data(), inc, &zero16, yz.data(), inc, &rz, 212);
        f77_complex16 oz = conj == 191 ? zdotc(&n, xz.data(), &inc, yz.data(), &inc) : zdotu(&n, xz.data(), &inc, yz.data(), &inc);
        EXPECT_TRUE(eq(rz.re, oz.re) && eq(rz.im, oz.im)) << n;
        std::vector<c16> xcw(xc.size());
        for (size_t i = 0; i < xc.size(); ++i) xcw[i] = c16{xc[i].re, xc[i].im};
        c16 rcz{3, 3};
        VEK_FN(vek_xblas_qj_BLAS_zdot_c_z)(conj, n, &one16, xc.data(), inc, &zero16, yz.data(), inc, &rcz);
        f77_complex16 ocz = conj == 191 ? zdotc(&n, xcw.data(), &inc, yz.data(), &inc) : zdotu(&n, xcw.data(), &inc, yz.data(), &inc);
        EXPECT_TRUE(eq(rcz.re, ocz.re) && eq(rcz.im, ocz.im)) << n;
      }
    }
  }
}

// ---- worked values ----
const double e30 = std::ldexp(1.0, -30), e29 = std::ldexp(1.0, -29), e60 = std::ldexp(1.0, -60);
// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so the last term is a
// tie that rounds to even and is lost in single but kept in double. Likewise (1 + 2^-30)^2 = 1 +
// 2^-29 + 2^-60 loses 2^-60 in double and keeps it in double-double.
const float f12 = std::ldexp(1.0f, -12), f11 = std::ldexp(1.0f, -11), f24 = std::ldexp(1.0f, -24);

TEST(XblasWorked, Dot) {
  auto ddot = VEK_FN(vek_xblas_qj_BLAS_ddot_x);
  auto sdot = VEK_FN(vek_xblas_qj_BLAS_sdot_x);
  auto zdot = VEK_FN(vek_xblas_qj_BLAS_zdot_x);
  // Doubles near 1e16 are 2 apart, so 1e16 + 1 is a tie that goes back to 1e16, and subtracting
  // 1e16 leaves 0. Only the double-double sum at 214 still holds the 1.
  double x1[3] = {1e16, 1, -1e16}, y1[3] = {1, 1, 1};
  for (int p : precs) {
    double r = 7;
    ddot(192, 3, 1.0, x1, 1, 0.0, y1, 1, &r, p);
    EXPECT_EQ(r, p == 214 ? 1.0 : 0.0) << p;
  }
  double x2[2] = {1 + e30, -1}, y2[2] = {1 + e30, 1 + e29};
  for (int p : precs) {
    double r = 7;
    ddot(192, 2, 1.0, x2, 1, 0.0, y2, 1, &r, p);
    EXPECT_EQ(r, p == 214 ? e60 : 0.0) << p;
  }
  float x3[2] = {1 + f12, -1}, y3[2] = {1 + f12, 1 + f11};
  for (int p : precs) {
    float r = 7;
    sdot(192, 2, 1.0f, x3, 1, 0.0f, y3, 1, &r, p);
    EXPECT_EQ(r, p == 211 ? 0.0f : f24) << p;
  }
  // With x conjugated the terms are (1-2i)(1+i) = 3-i and (3-4i)(1+i) = 7-i, which sum to 10-2i.
  // Times alpha = i that is 2+10i, and adding beta * r = 5+6i gives 7+16i.
  c16 zx[2] = {{1, 2}, {3, 4}}, zy[2] = {{1, 1}, {1, 1}}, alpha{0, 1}, beta{1, 0}, a1{1, 0}, b0{0, 0};
  c16 x34{3, 4};
  for (int p : precs) {
    c16 r{5, 6};
    zdot(191, 2, &alpha, zx, 1, &beta, zy, 1, &r, p);
    EXPECT_EQ(r.re, 7.0);
    EXPECT_EQ(r.im, 16.0);
    // Only 191 conjugates; 0 and 193 are neither reported nor special and act like 192.
    // (1-2i)(3+4i) = 11-2i shows that x is the conjugated factor, since conjugating y would give
    // 11+2i.
    for (int conj : {191, 192, 0, 193}) {
      c16 s{9, 9};
      zdot(conj, 1, &a1, zx, 1, &b0, &x34, 1, &s, p);
      EXPECT_EQ(s.re, conj == 191 ? 11.0 : -5.0) << conj;
      EXPECT_EQ(s.im, conj == 191 ? -2.0 : 10.0) << conj;
    }
  }
  // n = 0: beta = 1 leaves r (even with a NaN alpha); beta = 2 doubles it; an infinite alpha gives NaN
  for (int p : precs) {
    // r is carried through the three calls: 3 stays 3, then doubles to 6, and the last call
    // multiplies an infinite alpha by the empty sum 0, which is NaN. The early return therefore
    // depends on beta = 1 and not on n = 0 alone.
    double r = 3;
    ddot(192, 0, NAN, x1, 1, 1.0, y1, 1, &r, p);
    EXPECT_EQ(r, 3.0);
    ddot(192, 0, 1.0, x1, 1, 2.0, y1, 1, &r, p);
    EXPECT_EQ(r, 6.0);
    ddot(192, 0, INFINITY, x1, 1, 2.0, y1, 1, &r, p);
    EXPECT_TRUE(std::isnan(r));
  }
  // beta = 1, alpha = 0 (or -0): the vectors are not read; beta != 1 with alpha = 0 reads them
  double inf2[2] = {INFINITY, INFINITY};
  for (int p : precs)
    for (double a0 : {0.0, -0.0}) {
      vt::Guarded<double> nanv(4);
      for (int i = 0; i < 4; ++i) nanv[i] = NAN;
      double r = 3;
      ddot(192, 4, a0, nanv.data(), 1, 1.0, nanv.data(), 1, &r, p);
      EXPECT_EQ(r, 3.0);
      // With beta = 0.5 there is no early return: the sum of the infinite x is infinite, and 0
      // times it is NaN. A shortcut for alpha = 0 alone would change this result.
      ddot(192, 2, a0, inf2, 1, 0.5, y1, 1, &r, p);
      EXPECT_TRUE(std::isnan(r));
    }
  // zdot_d_d with alpha = i and beta = 0 stores (0, x.y); zdot_d_z and cdot_s_c ignore conj
  double dx[2] = {1.5, 2}, dy[2] = {3, -1};
  c16 ai{0, 1}, r{1, 1};
  // The sum is 1.5 * 3 + 2 * -1 = 2.5, and alpha = i moves it wholly into the imaginary part.
  VEK_FN(vek_xblas_qj_BLAS_zdot_d_d)(191, 2, &ai, dx, 1, &b0, dy, 1, &r);
  EXPECT_EQ(r.re, 0.0);
  EXPECT_EQ(r.im, 2.5);
  c16 yz[2] = {{1, 2}, {3, -4}}, r1{0, 0}, r2{0, 0};
  VEK_FN(vek_xblas_qj_BLAS_zdot_d_z_x)(191, 2, &a1, dx, 1, &b0, yz, 1, &r1, 214);
  VEK_FN(vek_xblas_qj_BLAS_zdot_d_z_x)(192, 2, &a1, dx, 1, &b0, yz, 1, &r2, 214);
  EXPECT_BITEQ(r1, r2);
  // an infinite alpha_im with a finite sum reaches only r_im in cdot_s_s and zdot_d_d
  for (int p : precs) {
    // The sum of two real vectors is real, so alpha must be applied part by part. Treating the sum
    // as a complex number with imaginary part 0 would form infinity * 0 and put NaN into the real
    // part.
    c16 ainf{1, INFINITY}, rr{0, 0};
    VEK_FN(vek_xblas_qj_BLAS_zdot_d_d_x)(192, 2, &ainf, dx, 1, &b0, dy, 1, &rr, p);
    EXPECT_TRUE(std::isfinite(rr.re)) << p;
    float sx[2] = {1.5f, 2}, sy[2] = {3, -1};
    c8 cinf{1, INFINITY}, c0{0, 0}, rc{0, 0};
    VEK_FN(vek_xblas_qj_BLAS_cdot_s_s_x)(192, 2, &cinf, sx, 1, &c0, sy, 1, &rc, p);
    EXPECT_TRUE(std::isfinite(rc.re)) << p;
    EXPECT_EQ(rc.re, 2.5f);
  }
}

TEST(XblasWorked, SumAxpbyWaxpby) {
  auto dsum = VEK_FN(vek_xblas_qj_BLAS_dsum_x);
  double x[3] = {1e16, 1, -1e16};
  for (int p : precs) {
    double s = 9;
    dsum(3, x, 1, &s, p);
    EXPECT_EQ(s, p == 214 ? 1.0 : 0.0);
    float fx[3] = {1, f24, f24}, fs = 0;
    VEK_FN(vek_xblas_qj_BLAS_ssum_x)(3, fx, 1, &fs, p);
    // A sum kept in single would drop each 2^-24 as a tie to even and end at 1. The value 1 +
    // 2^-23 is expected at 211 too, so ssum must accumulate in more than single at every prec.
    EXPECT_EQ(fs, 1 + 2 * f24);
    c16 zx[2] = {{1, 2}, {3, -4}}, zs{9, 9};
    VEK_FN(vek_xblas_qj_BLAS_zsum_x)(2, zx, 1, &zs, p);
    EXPECT_EQ(zs.re, 4.0);
    EXPECT_EQ(zs.im, -2.0);
    // sum has no beta: with n = 0 it still stores a zero over what was there, unlike the n = 0 dot
    // with beta = 1, which leaves r alone.
    zs = c16{9, 9};
    VEK_FN(vek_xblas_qj_BLAS_zsum_x)(0, zx, 1, &zs, p);
    EXPECT_BITEQ(zs, (c16{0, 0}));
  }
  // The sum starts from +0, and +0 + -0 is +0, so the sign of a lone -0 does not survive. The
  // bitwise comparison is needed, as == cannot tell the two zeros apart.
  double m0 = -0.0, s = 5;
  dsum(1, &m0, 1, &s, 212);
  EXPECT_BITEQ(s, 0.0);
  double x5[5] = {1, 100, 2, 200, 4};
  // Three elements at increment -2 are 4, 2 and 1, in that order; the 100 and 200 lie in the gaps
  // and would show in the sum if read.
  dsum(3, x5, -2, &s, 212);
  EXPECT_EQ(s, 7.0);
  // axpby and waxpby: the single ties and the double-double's exact sum
  for (int p : precs) {
    // alpha * x is (1 + 2^-12)^2 and beta * y removes 1 + 2^-11, which leaves 2^-24 if the product
    // was not rounded to single. The double lines below repeat this with 2^-30 and leave 2^-60 at
    // 214 alone.
    float fy = 1 + f11, fw = 0, fx = 1 + f12;
    VEK_FN(vek_xblas_qj_BLAS_saxpby_x)(1, 1 + f12, &fx, 1, -1.0f, &fy, 1, p);
    EXPECT_EQ(fy, p == 211 ? 0.0f : f24);
    float fy2 = 1 + f11;
    VEK_FN(vek_xblas_qj_BLAS_swaxpby_x)(1, 1 + f12, &fx, 1, -1.0f, &fy2, 1, &fw, 1, p);
    EXPECT_EQ(fw, p == 211 ? 0.0f : f24);
    double dy = 1 + e29, dx = 1 + e30, dw = 0;
    VEK_FN(vek_xblas_qj_BLAS_daxpby_x)(1, 1 + e30, &dx, 1, -1.0, &dy, 1, p);
    EXPECT_EQ(dy, p == 214 ? e60 : 0.0);
    double dy2 = 1 + e29;
    VEK_FN(vek_xblas_qj_BLAS_dwaxpby_x)(1, 1 + e30, &dx, 1, -1.0, &dy2, 1, &dw, 1, p);
    EXPECT_EQ(dw, p == 214 ? e60 : 0.0);
    c8 alpha{1, 2}, beta{0, 1}, y{4, 5};
    float three = 3;
    // alpha * x = 3+6i and beta * y = i(4+5i) = -5+4i, so y becomes -2+10i.
    VEK_FN(vek_xblas_qj_BLAS_caxpby_s_x)(1, &alpha, &three, 1, &beta, &y, 1, p);
    EXPECT_EQ(y.re, -2.0f);
    EXPECT_EQ(y.im, 10.0f);
  }
  // alpha = 0, beta = 1: y untouched, x not read; a z beta of 1 + 1e-300i runs
  c16 a0{0, 0}, b1{1, 0}, b1e{1, 1e-300}, y{2, 3};
  vt::Guarded<c16> nanx(1);
  nanx[0] = c16{NAN, NAN};
  VEK_FN(vek_xblas_qj_BLAS_zaxpby_x)(1, &a0, nanx.data(), 1, &b1, &y, 1, 214);
  EXPECT_BITEQ(y, (c16{2, 3}));
  // beta must equal 1 in both parts for the early return. The tiny imaginary part makes the loop
  // run, and 0 * NaN from x then reaches y.
  VEK_FN(vek_xblas_qj_BLAS_zaxpby_x)(1, &a0, nanx.data(), 1, &b1e, &y, 1, 214);
  EXPECT_TRUE(std::isnan(y.re));
  // beta = 0 still reads y: 0 * NaN
  double yn = NAN, one = 1;
  // There is no shortcut for beta = 0 in axpby, so a caller must not pass a y that was never set.
  // The gemv2 members differ: they leave y unread at beta = 0.
  VEK_FN(vek_xblas_qj_BLAS_daxpby_x)(1, 1.0, &one, 1, 0.0, &yn, 1, 212);
  EXPECT_TRUE(std::isnan(yn));
}

// ---- the range faults of the double-double arithmetic, mended ----
// A huge or infinite element in either lane of a two-element step is redone alone.
TEST(XblasRange, RedoneElementsInTwoElementSteps) {
  auto waxpby = VEK_FN(vek_xblas_qj_BLAS_dwaxpby_x);
  auto axpby = VEK_FN(vek_xblas_qj_BLAS_daxpby_x);
  // Five elements make two pairs and one left over, so the odd value visits both lanes of each
  // pair and the single tail step.
  for (int at = 0; at < 5; ++at)
    for (double odd : {2e300, -1.5e308, HUGE_VAL}) {
      double x[5] = {0.5, -1.25, 3, 1e-3, 7}, y[5] = {1, 2, -3, 4, 0.25}, w[5];
      x[at] = odd;
      waxpby(5, 0.75, x, 1, -0.5, y, 1, w, 1, 214);
      double yy[5];
      // axpby writes into its y, so it gets a copy; y itself is still needed for the one-element
      // calls below.
      std::memcpy(yy, y, sizeof y);
      axpby(5, 0.75, x, 1, -0.5, yy, 1, 214);
      for (int i = 0; i < 5; ++i) {
        double one = 0, want = 0.75 * x[i] + -0.5 * y[i];
        // The expected value is the same routine on one element. A neighbour of the odd value must
        // come out exactly as if that value were not in its pair.
        waxpby(1, 0.75, &x[i], 1, -0.5, &y[i], 1, &one, 1, 214);
        EXPECT_BITEQ(w[i], one) << at << " " << i;
        EXPECT_BITEQ(yy[i], one) << at << " " << i;
        EXPECT_FALSE(std::isnan(w[i]));
        if (i == at) EXPECT_EQ(w[i], want);  // the huge term dominates: its rounded value
      }
    }
}

TEST(XblasRange, HugeFactorsAndInfinitiesAt214) {
  // 2e300 lies above 2^997, about 1.34e300, where the split of a factor into halves overflows and
  // would turn the error term into NaN, although the product itself is only about 2.
  double x = 2e300, y = 1e-300;
  for (int p : {212, 214}) {
    double r = 0;
    VEK_FN(vek_xblas_qj_BLAS_ddot_x)(192, 1, 1.0, &x, 1, 0.0, &y, 1, &r, p);
    EXPECT_EQ(r, 2e300 * 1e-300) << p;  // the double path: 2; no longer NaN at 214
    double yy = 0;
    VEK_FN(vek_xblas_qj_BLAS_daxpby_x)(1, 1.0, &x, 1, 0.0, &yy, 1, p);
    EXPECT_EQ(yy, 2e300) << p;
  }
  // exact at 214: huge factors keep their error terms
  double hx[2] = {1e300 * (1 + e30), -1e300}, hy[2] = {1 + e30, 1 + 2 * e30};
  double r = 0;
  VEK_FN(vek_xblas_qj_BLAS_ddot_x)(192, 2, 1.0, hx, 1, 0.0, hy, 1, &r, 214);
  // A product of two doubles needs at most 106 bits and __float128 holds 113, so both products are
  // exact. Their leading parts cancel, which leaves a difference that a sum of rounded products
  // would get wrong.
  __float128 exact = static_cast<__float128>(hx[0]) * hy[0] + static_cast<__float128>(hx[1]) * hy[1];
  EXPECT_EQ(r, static_cast<double>(exact));
  // infinite inputs give the double path's infinity
  double inf = INFINITY, one = 1, w = 0;
  // In a double-double addition the error term of an infinite sum comes from infinity minus
  // infinity, which is NaN. The result must be the infinity that prec 212 gives, not that NaN.
  VEK_FN(vek_xblas_qj_BLAS_dwaxpby_x)(1, 1.0, &inf, 1, 1.0, &one, 1, &w, 1, 214);
  EXPECT_EQ(w, INFINITY);
  VEK_FN(vek_xblas_qj_BLAS_dwaxpby_x)(1, 1.0, &inf, 1, 1.0, &one, 1, &w, 1, 212);
  EXPECT_EQ(w, INFINITY);
  double xs[3] = {1, -INFINITY, 2}, s = 0;
  VEK_FN(vek_xblas_qj_BLAS_dsum_x)(3, xs, 1, &s, 214);
  EXPECT_EQ(s, -INFINITY);
  double xi[2] = {INFINITY, 1}, yi[2] = {1, 1};
  VEK_FN(vek_xblas_qj_BLAS_ddot_x)(192, 2, 1.0, xi, 1, 0.0, yi, 1, &r, 214);
  EXPECT_EQ(r, INFINITY);
  // a true NaN stays NaN, and opposite infinities give NaN as in double
  double xn[2] = {INFINITY, -INFINITY};
  VEK_FN(vek_xblas_qj_BLAS_ddot_x)(192, 2, 1.0, xn, 1, 0.0, yi, 1, &r, 214);
  EXPECT_TRUE(std::isnan(r));
  // complex: a huge part of a z element
  c16 zx{2e300, 1}, zy{1e-300, 0}, a1{1, 0}, b0{0, 0}, zr{0, 0};
  // (2e300 + i) * 1e-300 has a real part of about 2 and an imaginary part of 1e-300. Mending the
  // huge part must leave the tiny one exact.
  VEK_FN(vek_xblas_qj_BLAS_zdot_x)(192, 1, &a1, &zx, 1, &b0, &zy, 1, &zr, 214);
  EXPECT_EQ(zr.re, 2e300 * 1e-300);
  EXPECT_EQ(zr.im, 1e-300);
}

}  // namespace
