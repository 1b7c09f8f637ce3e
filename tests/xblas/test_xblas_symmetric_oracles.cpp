// The extended-precision symmetric and Hermitian matrix-vector members against oracles nobody here
// wrote: the reference BLAS of libblas64-3 (?symv_, ?hemv_, ?spmv_, ?hpmv_) and liblapack64-3
// (csymv_, zsymv_, cspmv_, zspmv_), opened by full path, bit for bit up to the sign of zero with
// uplo 'U', alpha 1 and beta 0 (where their column sweep adds each row's terms in the row order:
// the diagonal and the terms before it meet in one commutative sum, the later ones one by one),
// mixed types through widened copies, a real x as (x, 0), a float output of the double path as
// their double result rounded once; __float128 for the double-double path (within half an ulp plus
// a small multiple of n 2^-104 times the magnitudes of the terms); rows that cancel exactly (lost
// at 212, kept at 214); the worked values; and the range cases the guarded double-double
// sequences mend (the split limit, DBL_MAX, infinities).
#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "oracles.hpp"
#include "symmetric_testing.hpp"

namespace {

using namespace st;

const int kPrecs[] = {211, 212, 213, 214};

template <class R>
using ref_full = void(const char*, const i64*, const R*, const R*, const i64*, const R*, const i64*, const R*, R*,
                      const i64*, size_t);
template <class R>
using ref_packed = void(const char*, const i64*, const R*, const R*, const R*, const i64*, const R*, R*, const i64*,
                        size_t);

void* lapack_symbol(const char* name) {
  static void* lib = oracle::lapack(oracle::lib::ref64);  // bound to the reference BLAS
  if (!lib) ADD_FAILURE() << "liblapack64 missing: " << oracle::lapack_path(oracle::lib::ref64);
  return lib ? dlsym(lib, name) : nullptr;
}

template <class R>
char letter() {
  if constexpr (std::is_same_v<R, float>) return 's';
  else if constexpr (std::is_same_v<R, double>) return 'd';
  else if constexpr (std::is_same_v<R, c8>) return 'c';
  else return 'z';
}

template <class R, class V>
R widen_to(V v) {
  cx<double> c = as_cx<double>(v);
  return value_of<R>(c.re, c.im);
}

// The reference's y for a problem (order 102, uplo 121, alpha 1, beta 0, unit increments): R is
// the reference's element type, complex where any of T, A, X is.
template <class R, class T, class A, class X>
std::vector<R> reference(fam f, const problem<T, A, X>& p) {
  std::vector<R> a(p.a.size()), x(p.n), y(p.n);
  for (size_t k = 0; k < p.a.size(); ++k) a[k] = widen_to<R>(p.a[k]);
  for (i64 k = 0; k < p.n; ++k) x[k] = widen_to<R>(p.x[k]);
  R one = value_of<R>(1, 0), zero = value_of<R>(0, 0);
  i64 inc = 1;
  std::string name = std::string(1, letter<R>()) + (hermitian(f) ? "he" : "sy");
  if (packed(f)) name = std::string(1, letter<R>()) + (hermitian(f) ? "hpmv_" : "spmv_");
  else name += "mv_";
  bool from_lapack = vt::is_complex<R> && !hermitian(f);
  void* sym = from_lapack ? lapack_symbol(name.c_str()) : oracle::need(oracle::lib::ref64, name.c_str());
  if (!sym) return y;
  if (packed(f))
    reinterpret_cast<ref_packed<R>*>(sym)("U", &p.n, &one, a.data(), x.data(), &inc, &zero, y.data(), &inc, 1);
  else
    reinterpret_cast<ref_full<R>*>(sym)("U", &p.n, &one, a.data(), &p.lda, x.data(), &inc, &zero, y.data(), &inc, 1);
  return y;
}

template <class T, class A, class X>
using ref_type = std::conditional_t<vt::is_complex<T> || vt::is_complex<A> || vt::is_complex<X>, c16, double>;
template <class T>
using single_ref_type = std::conditional_t<vt::is_complex<T>, c8, float>;

template <class T, class A, class X>
void against_reference(const member<T, A, X>& mb) {
  if (two_part(mb.family)) return;
  vt::Rng g(41);
  for (i64 n : {1, 4, 17, 64}) {
    auto p = random_problem<T, A, X>(mb.family, g, n, 102, 121, 1, 1, 3);
    p.alpha = value_of<T>(1, 0), p.beta = value_of<T>(0, 0);
    using R = ref_type<T, A, X>;
    std::vector<R> ref = reference<R>(mb.family, p);
    bool nonzero = false;
    for (const R& v : ref) nonzero = nonzero || as_cx<double>(v).re != 0;
    EXPECT_TRUE(nonzero) << mb.name << " the reference computed nothing";
    auto check = [&](form fm, int prec, const auto& expected, const char* what) {
      auto q = p;
      mb.call(q, fm, prec);
      for (i64 k = 0; k < n; ++k) {
        T want = widen_to<T>(expected[k]);
        EXPECT_TRUE(same_up_to_zero_sign(q.y[k], want)) << mb.name << " " << what << " prec " << prec << " n " << n << " k " << k;
      }
    };
    // The double path: 212 everywhere, and 211 for double outputs.
    check(form::x, 212, ref, "double path");
    check(form::twin_x, 213, ref, "double path");
    if (!std::is_same_v<vt::real_of<T>, float>) {
      check(form::x, 211, ref, "double path");
      if (mb.has_plain) check(form::plain, 0, ref, "plain");
    }
    // The single path of a float output: the single reference on the (single) data.
    if constexpr (std::is_same_v<vt::real_of<T>, float>) {
      using S = single_ref_type<T>;
      using RS = std::conditional_t<vt::is_complex<R>, c8, float>;
      static_assert(std::is_same_v<S, RS> || vt::is_complex<RS>);
      std::vector<RS> single = reference<RS>(mb.family, p);
      check(form::x, 211, single, "single path");
      if (mb.has_plain) check(form::plain, 0, single, "plain single");
    }
  }
}

TEST(XblasSymmetricOracles, ReferenceBlasBitForBit) {
  auto visit = [&](const auto& mb) { against_reference(mb); };
  ST_FOR_EACH_MEMBER(visit);
}

// ---- the double-double path against __float128 ----

using q128 = __float128;
inline q128 qabs(q128 v) { return v < 0 ? -v : v; }
struct cq {
  q128 re, im;
};

template <class T, class A, class X>
void against_float128(const member<T, A, X>& mb) {
  vt::Rng g(43);
  fam f = mb.family;
  for (i64 n : {3, 16, 50}) {
    auto p = random_problem<T, A, X>(f, g, n, 101, 122, -1, 2);
    // Terms of widely spread magnitudes.
    for (auto& v : p.a) {
      cx<double> c = as_cx<double>(v);
      double s = std::ldexp(1.0, static_cast<int>(g.uniform() * 60) - 30);
      v = value_of<A>(c.re * s, c.im * s);
    }
    p.alpha = value_of<T>(1.5, -0.75), p.beta = value_of<T>(-0.5, 0.25);
    auto q = p;
    mb.call(q, form::x, 214);
    for (i64 i = 0; i < n; ++i) {
      cq s{0, 0}, mag{0, 0};
      q128 rounded = 0;  // the rounded diagonal products' magnitudes (one member rounds them)
      for (i64 j = 0; j < n; ++j) {
        place pl = position(f, p.order, p.uplo, n, p.lda, i, j);
        cx<double> a = as_cx<double>(p.a[pl.pos]);
        if (pl.conj) a.im = -a.im;
        if (hermitian(f) && i == j) a.im = 0;
        if (!vt::is_complex<A>) a.im = 0;
        auto add_x = [&](const X& xe) {
          cx<double> x = as_cx<double>(xe);
          if (!vt::is_complex<X>) x.im = 0;
          s.re += q128(a.re) * x.re - q128(a.im) * x.im;
          s.im += q128(a.re) * x.im + q128(a.im) * x.re;
          mag.re += qabs(q128(a.re) * x.re) + qabs(q128(a.im) * x.im);
          mag.im += qabs(q128(a.re) * x.im) + qabs(q128(a.im) * x.re);
          if (mb.rounded_diagonal && i == j) rounded += qabs(q128(a.re) * x.re) + qabs(q128(a.re) * x.im);
        };
        add_x(p.x[at(n, p.incx, j)]);
        if (two_part(f)) add_x(p.tail[at(n, p.incx, j)]);
      }
      cx<double> al = as_cx<double>(p.alpha), be = as_cx<double>(p.beta), y0 = as_cx<double>(p.y[at(n, p.incy, i)]);
      if (!vt::is_complex<T>) al.im = be.im = y0.im = 0;
      cq r{q128(al.re) * s.re - q128(al.im) * s.im + (q128(be.re) * y0.re - q128(be.im) * y0.im),
           q128(al.re) * s.im + q128(al.im) * s.re + (q128(be.re) * y0.im + q128(be.im) * y0.re)};
      q128 bound_mag = (qabs(q128(al.re)) + qabs(q128(al.im))) * (mag.re + mag.im) + 4 * (qabs(q128(y0.re)) + qabs(q128(y0.im)));
      cx<double> got = as_cx<double>(q.y[at(n, p.incy, i)]);
      auto check = [&](double v, q128 exact, const char* part) {
        bool single = std::is_same_v<vt::real_of<T>, float>;
        q128 ulp = single ? q128(std::ldexp(1.0f, std::ilogb(static_cast<float>(static_cast<double>(exact))) - 23))
                          : q128(std::ldexp(1.0, std::ilogb(static_cast<double>(exact)) - 52));
        if (exact == 0) ulp = 0;
        // Half an ulp of the stored type (a float output rounds the head once more: up to the
        // double half ulp on top), plus the double-double error of the whole computation.
        q128 tol = ulp * (single ? q128(0.5) + q128(std::ldexp(1.0, -29)) : q128(0.5)) +
                   q128(64) * n * q128(std::ldexp(1.0, -104)) * bound_mag +
                   (qabs(q128(al.re)) + qabs(q128(al.im))) * rounded * q128(std::ldexp(1.0, -52));
        EXPECT_LE(qabs(q128(v) - exact), tol) << mb.name << " n " << n << " row " << i << " " << part << " got " << v
                                               << " exact " << static_cast<double>(exact);
      };
      check(got.re, r.re, "re");
      if (vt::is_complex<T>) check(got.im, r.im, "im");
    }
  }
}

TEST(XblasSymmetricOracles, DoubleDoubleWithinItsBound) {
  auto visit = [&](const auto& mb) { against_float128(mb); };
  ST_FOR_EACH_MEMBER(visit);
}

// ---- cancellation, worked values, range ----

// Row 0 = (big, 1, -big) against x = (1, 1, 1): 212 loses the 1, 214 keeps it.
template <class T, class A, class X>
void cancelling_row(const member<T, A, X>& mb) {
  bool single_data = std::is_same_v<vt::real_of<A>, float> || std::is_same_v<vt::real_of<X>, float>;
  double big = single_data ? 0x1p60 : 1e16;
  vt::Rng g(1);
  auto p = random_problem<T, A, X>(mb.family, g, 3, 102, 121, 1, 1);
  for (i64 i = 0; i < 3; ++i)
    for (i64 j = i; j < 3; ++j) p.a[position(mb.family, 102, 121, 3, p.lda, i, j).pos] = value_of<A>(0, 0);
  p.a[position(mb.family, 102, 121, 3, p.lda, 0, 0).pos] = value_of<A>(big, 0);
  p.a[position(mb.family, 102, 121, 3, p.lda, 0, 1).pos] = value_of<A>(1, 0);
  p.a[position(mb.family, 102, 121, 3, p.lda, 0, 2).pos] = value_of<A>(-big, 0);
  for (i64 k = 0; k < 3; ++k) {
    p.x[k] = value_of<X>(1, 0);
    if (!p.tail.empty()) p.tail[k] = X{};
  }
  p.alpha = value_of<T>(1, 0), p.beta = value_of<T>(0, 0);
  for (int prec : kPrecs) {
    auto q = p;
    mb.call(q, form::x, prec);
    double want = prec == 214 ? 1 : 0;
    EXPECT_EQ(as_cx<double>(q.y[0]).re, want) << mb.name << " prec " << prec;
  }
}

TEST(XblasSymmetricOracles, CancellingRowsHoldOnlyAt214) {
  auto visit = [&](const auto& mb) { cancelling_row(mb); };
  ST_FOR_EACH_MEMBER(visit);
}

template <class F>
F* fn(const char* name) {
  return reinterpret_cast<F*>(vt::kernel_or_die(name));
}

TEST(XblasSymmetricOracles, WorkedValues) {
  // dsymv_x: alpha 1, beta 1, y0 = 1e16 after the cancelling row: 1e16; alpha 2: 1e16 + 2.
  auto dsymv = fn<void(int, int, i64, double, const double*, i64, const double*, i64, double, double*, i64, int)>(
      "vek_xblas_qj_BLAS_dsymv_x");
  double a[9] = {1e16, 0, 0, 1, 0, 0, -1e16, 0, 0}, x[3] = {1, 1, 1};
  for (double alpha : {1.0, 2.0}) {
    double y[3] = {1e16, 0, 0};
    dsymv(102, 121, 3, alpha, a, 3, x, 1, 1.0, y, 1, 214);
    EXPECT_EQ(y[0], alpha == 1 ? 1e16 : 1.0000000000000002e16);
  }
  // The packed Hermitian example: four storages of one array, x real.
  auto zhpmv = fn<void(int, int, i64, const c16*, const c16*, const double*, i64, const c16*, c16*, i64, int)>(
      "vek_xblas_qj_BLAS_zhpmv_z_d_x");
  const c16 ap[6] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 3}, {6, 0}};
  const double xr[3] = {1, 10, 100};
  struct expect {
    int order, uplo;
    c16 y[3];
  } rows[] = {{102, 121, {{421, 10}, {532, 299}, {654, -30}}},
              {101, 122, {{421, -10}, {532, -299}, {654, 30}}},
              {102, 122, {{321, -210}, {542, -299}, {653, 32}}},
              {101, 121, {{321, 210}, {542, 299}, {653, -32}}}};
  c16 one{1, 0}, zero{0, 0};
  for (const auto& r : rows)
    for (int prec : kPrecs) {
      c16 y[3] = {{NAN, NAN}, {NAN, NAN}, {NAN, NAN}};
      zhpmv(r.order, r.uplo, 3, &one, ap, xr, 1, &zero, y, 1, prec);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(y[k].re, r.y[k].re) << r.order << " " << r.uplo << " " << prec << " " << k;
        EXPECT_EQ(y[k].im, r.y[k].im) << r.order << " " << r.uplo << " " << prec << " " << k;
      }
    }
  // hemv: n = 2 with NaN in the diagonal's imaginary parts and the other triangle.
  auto zhemv = fn<void(int, int, i64, const c16*, const c16*, i64, const c16*, i64, const c16*, c16*, i64, int)>(
      "vek_xblas_qj_BLAS_zhemv_x");
  const c16 h[4] = {{2, NAN}, {NAN, NAN}, {1, 0.5}, {3, NAN}}, hx[2] = {{1, 1}, {1, 1}};
  for (int prec : kPrecs) {
    c16 y[2];
    zhemv(102, 121, 2, &one, h, 2, hx, 1, &zero, y, 1, prec);
    EXPECT_EQ(y[0].re, 2.5);
    EXPECT_EQ(y[0].im, 3.5);
    EXPECT_EQ(y[1].re, 4.5);
    EXPECT_EQ(y[1].im, 3.5);
  }
  // The rounded diagonal of zhpmv_z_c_x at 214: -2^-53 where the exact products give 0.
  auto zhpmvc = fn<void(int, int, i64, const c16*, const c16*, const c8*, i64, const c16*, c16*, i64, int)>(
      "vek_xblas_qj_BLAS_zhpmv_z_c_x");
  const double e = 0x1p-30;
  const c16 lp[3] = {{1 + e, 0}, {-(1 + e), 0}, {1, 0}};
  const c8 cxv[2] = {{1 + 0x1p-23f, 0}, {1 + 0x1p-23f, 0}};
  for (int prec : {212, 214}) {
    c16 y[2];
    zhpmvc(102, 122, 2, &one, lp, cxv, 1, &zero, y, 1, prec);
    EXPECT_EQ(y[0].re, prec == 214 ? -0x1p-53 : 0.0) << prec;
    EXPECT_EQ(y[1].re, prec == 214 ? -(0x1p-30 + 0x1p-53) : -0x1p-30) << prec;
  }
}

// At 214 a factor from 0x1.ffffffcp+996 up, DBL_MAX and infinities give the true result or the
// double path's infinity, never NaN.
TEST(XblasSymmetricOracles, RangeEdgesAt214) {
  auto dsymv = fn<void(int, int, i64, double, const double*, i64, const double*, i64, double, double*, i64, int)>(
      "vek_xblas_qj_BLAS_dsymv_x");
  auto zsymv = fn<void(int, int, i64, const c16*, const c16*, i64, const c16*, i64, const c16*, c16*, i64, int)>(
      "vek_xblas_qj_BLAS_zsymv_x");
  auto cspmv = fn<void(int, int, i64, const c8*, const c8*, const float*, i64, const c8*, c8*, i64, int)>(
      "vek_xblas_qj_BLAS_cspmv_c_s_x");
  double inf = INFINITY;
  for (double v : {0x1.ffffffcp+996, 1.5e300, DBL_MAX, -DBL_MAX, inf, -inf}) {
    for (double alpha : {1.0, 0.5}) {
      double a = v, x = 1, y = 3;
      dsymv(102, 121, 1, alpha, &a, 1, &x, 1, 0.0, &y, 1, 214);
      double want = alpha * v;
      EXPECT_EQ(y, want) << v << " alpha " << alpha;
      double plain = 3;
      dsymv(102, 121, 1, alpha, &a, 1, &x, 1, 0.0, &plain, 1, 212);
      EXPECT_EQ(y, plain) << v;
    }
    c16 za{v, 0}, zx{1, 0}, zy{3, 3}, zd{3, 3}, one{1, 0}, zero{0, 0};
    zsymv(102, 121, 1, &one, &za, 1, &zx, 1, &zero, &zy, 1, 214);
    zsymv(102, 121, 1, &one, &za, 1, &zx, 1, &zero, &zd, 1, 212);
    EXPECT_EQ(zy.re, v) << v;
    // The imaginary part of inf*(1, 0) is inf*0 + 0*1, NaN in the double path as well.
    if (std::isfinite(v)) EXPECT_EQ(zy.im, 0.0) << v;
    else EXPECT_TRUE(std::isnan(zy.im) && std::isnan(zd.im)) << v;
  }
  // beta*y with y at the split limit and beyond.
  for (double v : {1.5e300, DBL_MAX, inf}) {
    double a = 1, x = 1, y = v;
    dsymv(102, 121, 1, 0.0, &a, 1, &x, 1, 1.0 / 3, &y, 1, 214);
    EXPECT_EQ(y, v * (1.0 / 3)) << v;
  }
  // A single-complex member with an infinite element: (inf, 0) as in the double path.
  c8 ca{INFINITY, 0}, cy{5, 5}, cone{1, 0}, czero{0, 0};
  float cxs = 1;
  cspmv(102, 121, 1, &cone, &ca, &cxs, 1, &czero, &cy, 1, 214);
  EXPECT_EQ(cy.re, INFINITY);
  EXPECT_EQ(cy.im, 0.0f);
  // An overflowing product is the double path's infinity.
  double big = 1e200, y = 0;
  dsymv(102, 121, 1, 1.0, &big, 1, &big, 1, 0.0, &y, 1, 214);
  EXPECT_EQ(y, inf);
}

}  // namespace
