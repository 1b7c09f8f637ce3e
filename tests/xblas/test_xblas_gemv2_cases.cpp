// The worked cases of the two-sum matrix-vector members: cancellations lost at 212 and kept at
// 214, exact single products, the double rounding of a single output, zero signs of real sums in
// complex outputs, the range cases the guarded double-double sequences mend (an operand of 2^997
// or 2^1000, an infinite alpha: the true result or the double path's infinity instead of NaN),
// the operands a case must not read (NaN-filled y at beta = 0, NaN-filled matrix and vector at
// alpha = 0, in every member), and ge_sum_mv's empty sums at n = 0.
#include <cmath>
#include <limits>
#include <vector>

#include "gemv2_testing.hpp"

namespace {

using namespace m2;
using mt::value_of;

const double inf = std::numeric_limits<double>::infinity();

// A general call with order 102 and unit increments.
template <class T, class A, class X>
problem<T, A, X> dense(int trans, i64 m, i64 n, std::vector<A> a, std::vector<X> h, std::vector<X> t, T alpha,
                       T beta, std::vector<T> y) {
  problem<T, A, X> p;
  p.fam = family::gemv2, p.order = 102, p.trans = trans, p.m = m, p.n = n, p.lda = std::max<i64>(1, m);
  p.a = a, p.x = h, p.x2 = t, p.alpha = alpha, p.beta = beta, p.y = y;
  return p;
}

template <class T, class A, class X>
T first_after(const member<T, A, X>& mb, problem<T, A, X> p, int prec) {
  mb.call(p, prec == 0 ? mt::form::plain : mt::form::x, prec);
  return p.y[0];
}

TEST(XblasGemv2Cases, RealDoubleMembers) {
  pinned_mxcsr nearest;
  auto mb = record_dgemv2();
  double e60 = 0x1p-60;
  auto c = dense<double, double, double>(111, 1, 3, {1, 1, 1}, {1, e60, -1}, {0, 0, 0}, 1.0, 0.0, {7});
  for (int prec : {211, 212, 213}) EXPECT_EQ(first_after(mb, c, prec), 0.0);
  EXPECT_EQ(first_after(mb, c, 214), e60);
  auto u = dense<double, double, double>(111, 1, 1, {1}, {1}, {e60}, 1.0, 1.0, {-1});
  EXPECT_EQ(first_after(mb, u, 212), 0.0);
  EXPECT_EQ(first_after(mb, u, 214), e60);
  auto ss = record_dgemv2_s_s();
  float f = 1 + 0x1p-23f;
  auto s = dense<double, float, float>(111, 1, 1, {f}, {f}, {0}, 1.0, 0.0, {0});
  for (int prec : {0, 211, 212, 213, 214}) EXPECT_EQ(first_after(ss, s, prec), 1 + 0x1p-22 + 0x1p-46);
}

// The plain double-double split overflows at 0x1.ffffffcp+996 and every infinity makes its error
// terms NaN; the guarded sequences give the true result or the double path's infinity.
TEST(XblasGemv2Cases, RangeCasesAreMended) {
  pinned_mxcsr nearest;
  auto mb = record_dgemv2();
  auto big = dense<double, double, double>(111, 1, 1, {0x1p997}, {1}, {0}, 1.0, 0.0, {0});
  EXPECT_EQ(first_after(mb, big, 212), 0x1p997);
  EXPECT_EQ(first_after(mb, big, 214), 0x1p997);
  big.a = {0x1p996};
  EXPECT_EQ(first_after(mb, big, 214), 0x1p996);
  auto y = dense<double, double, double>(111, 1, 1, {1}, {1}, {0}, 1.0, 1.0, {0x1p1000});
  EXPECT_EQ(first_after(mb, y, 212), 0x1p1000);
  EXPECT_EQ(first_after(mb, y, 214), 0x1p1000);
  auto al = dense<double, double, double>(111, 1, 1, {1}, {1}, {1}, inf, 0.0, {0});
  EXPECT_EQ(first_after(mb, al, 212), inf);
  EXPECT_EQ(first_after(mb, al, 214), inf);

  // Double-complex: the scale body with y = 2^1000 keeps it; a cancellation of 2^53 keeps 1.
  auto z = record_zgemv2();
  auto zs = dense<c16, c16, c16>(111, 1, 1, {{1, 0}}, {{1, 0}}, {{0, 0}}, {0, 0}, {1, 0}, {{0x1p1000, 0}});
  for (int prec : {212, 214}) {
    c16 r = first_after(z, zs, prec);
    EXPECT_EQ(r.re, 0x1p1000);
    EXPECT_EQ(r.im, 0.0);
  }
  auto zc = dense<c16, c16, c16>(111, 1, 3, {{1, 0}, {1, 0}, {1, 0}}, {{0x1p53, 0}, {1, 0}, {-0x1p53, 0}},
                                 {{0, 0}, {0, 0}, {0, 0}}, {1, 0}, {0, 0}, {{5, 5}});
  EXPECT_EQ(first_after(z, zc, 212).re, 0.0);
  EXPECT_EQ(first_after(z, zc, 214).re, 1.0);

  // ge_sum_mv: 2^995 * 32 scaled by 2.
  for (auto sm : {record_dge_sum_mv()}) {
    problem<double, double, double> p;
    p.fam = family::sum_mv, p.order = 102, p.m = 1, p.n = 1, p.lda = p.ldb = 1;
    p.a = {0x1p995}, p.b = {1}, p.x = {32}, p.y = {0}, p.alpha = 1, p.beta = 0;
    EXPECT_EQ(first_after(sm, p, 214), 0x1p1000);
    p.alpha = 2;
    EXPECT_EQ(first_after(sm, p, 212), 0x1p1001);
    EXPECT_EQ(first_after(sm, p, 214), 0x1p1001);
  }
  // gbmv2 with y = 2^1000 and beta = 1, alpha = 1.
  {
    auto gb = record_dgbmv2();
    problem<double, double, double> p;
    p.fam = family::gbmv2, p.order = 102, p.trans = 111, p.m = 1, p.n = 1, p.lda = 1;
    p.a = {1}, p.x = {1}, p.x2 = {0}, p.y = {0x1p1000}, p.alpha = 1, p.beta = 1;
    EXPECT_EQ(first_after(gb, p, 214), 0x1p1000);
    p.a = {0x1p997}, p.beta = 0;
    EXPECT_EQ(first_after(gb, p, 214), 0x1p997);
  }
}

TEST(XblasGemv2Cases, ComplexWorkedValues) {
  pinned_mxcsr nearest;
  // The head of a single output rounds twice: 1 + 2^-24 is a midpoint and goes to even.
  auto css = record_cgemv2_s_s();
  auto d = dense<c8, float, float>(111, 1, 3, {1, 1, 1}, {1, 0x1p-24f, 0x1p-80f}, {0, 0, 0}, {1, 0}, {0, 0},
                                   {{9, 9}});
  for (int prec : {211, 212, 214}) {
    c8 r = first_after(css, d, prec);
    EXPECT_EQ(r.re, 1.0f);
    EXPECT_FALSE(std::signbit(r.im));
  }
  // Real sums in a complex output: the imaginary part of alpha = 1 is +0 plus beta*y's.
  auto zdd = record_zgemv2_d_d();
  auto e = dense<c16, double, double>(112, 0, 1, {}, {}, {}, {1, 0}, {1, -0.0}, {{1, -0.0}});
  e.a = {0}, e.x = {0}, e.x2 = {0};
  for (int prec : {0, 212, 214}) {
    c16 r = first_after(zdd, e, prec);
    EXPECT_EQ(r.re, 1.0);
    EXPECT_FALSE(std::signbit(r.im)) << prec;
  }
  // zge_sum_mv_c_z: 3*d - 1 with d the double nearest 1/3 is lost at 212, -2^-54 at 214.
  auto cz = record_zge_sum_mv_c_z();
  problem<c16, c8, c16> p;
  p.fam = family::sum_mv, p.order = 101, p.m = 1, p.n = 2, p.lda = p.ldb = 2;
  p.a = {{3, 0}, {-1, 0}}, p.b = p.a, p.x = {{1.0 / 3, 0}, {1, 0}}, p.y = {{7, 7}};
  p.alpha = {1, 0}, p.beta = {0, 0};
  EXPECT_EQ(first_after(cz, p, 212).re, 0.0);
  EXPECT_EQ(first_after(cz, p, 214).re, -0x1p-54);
}

// ge_sum_mv with n = 0 and m > 0: every output is the empty sum, +0 in every part.
template <class T, class A, class X>
void empty_sums(const member<T, A, X>& mb) {
  if (mb.fam != family::sum_mv) return;
  SCOPED_TRACE(mb.name);
  for (int prec : {0, 211, 214}) {
    if (prec == 0 && !mb.has_plain) continue;
    problem<T, A, X> p;
    p.fam = family::sum_mv, p.order = 102, p.m = 3, p.n = 0, p.lda = p.ldb = 3, p.incy = -2;
    p.a.assign(1, nan_of<A>()), p.b = p.a, p.x.assign(1, nan_of<X>());
    p.y.assign(5, nan_of<T>());
    p.alpha = value_of<T>(2), p.beta = value_of<T>(3);
    mb.call(p, prec == 0 ? mt::form::plain : mt::form::x, prec);
    for (int i = 0; i < 5; ++i) {
      T want = i % 2 ? nan_of<T>() : T{};
      EXPECT_TRUE(same_values(std::vector<T>{p.y[i]}, std::vector<T>{want})) << "element " << i;
    }
  }
}

// Operands a case does not read, filled with NaN: y at beta = 0 (and always in ge_sum_mv), the
// matrix and the vector at alpha = 0 (A at alpha = 0 and B at beta = 0 in ge_sum_mv). The result
// is the model's on clean operands, and finite.
template <class T, class A, class X>
void unread_operands(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(21);
  for (int cls = 0; cls < 3; ++cls) {
    problem<T, A, X> p = random_problem<T, A, X>(g, mb.fam, 102, 112, 6, 5, 2, 1, 1, -1);
    p.alpha = cls == 0 ? T{} : value_of<T>(1.5, 0.25);
    p.beta = cls == 1 ? T{} : cls == 2 ? value_of<T>(2, -1) : value_of<T>(0.5, 2);
    if (mb.fam == family::sum_mv && cls == 2) p.alpha = value_of<T>(-0.0);
    problem<T, A, X> q = p;
    if (p.fam == family::sum_mv || mt::is_zero_value(p.beta)) {
      for (auto& v : q.y) v = nan_of<T>();
      p.y = q.y;
    }
    if (mt::is_zero_value(p.alpha)) {
      for (auto& v : q.a) v = nan_of<A>();
      if (p.fam != family::sum_mv) {
        for (auto& v : q.x) v = nan_of<X>();
        q.x2 = q.x;
      }
    }
    if (p.fam == family::sum_mv && mt::is_zero_value(p.beta))
      for (auto& v : q.b) v = nan_of<A>();
    for (int prec : {211, 212, 214}) {
      problem<T, A, X> r = q;
      mb.call(r, mt::form::x, prec);
      body b;
      mt::body_for<T>(prec, b);
      EXPECT_TRUE(same_values(r.y, model(mb, b, p))) << "class " << cls << " prec " << prec;
      i64 leny = p.leny();
      for (i64 k = 0; k < leny; ++k)
        EXPECT_FALSE(mt::any_nan(at(r.y, leny, r.incy, k))) << "class " << cls << " prec " << prec << " at " << k;
    }
  }
}

TEST(XblasGemv2Cases, EmptySumsOfGeSumMvAreStored) {
  for_each_member([](auto mb) { empty_sums(mb); });
}

TEST(XblasGemv2Cases, OperandsTheCaseDoesNotReadStayUnread) {
  pinned_mxcsr nearest;
  for_each_member([](auto mb) { unread_operands(mb); });
}

}  // namespace
