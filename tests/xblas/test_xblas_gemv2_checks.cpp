// The argument checks of the two-sum matrix-vector members through the error hook: for every
// member and every form (the twins with their member's positions), each check's position and
// value, only the first failure reported, y untouched by a rejected call, the silent returns
// (a prec outside 211 to 214 in gemv2 and gbmv2, m = 0 in ge_sum_mv) and the reported prec of
// ge_sum_mv (-14, its 32 bits zero-extended).
#include <functional>
#include <string>
#include <vector>

#include "gemv2_testing.hpp"
#include "hook_recorder.hpp"

namespace {

using namespace m2;

// Each case is a set of changes to the valid baseline call in check_member, with the one report it
// must cause. Where a case breaks two arguments and expects a report, it pins the order of the
// checks, since only the earlier position may come back.
struct check_case {
  const char* what;
  std::function<void(int& order, i64& m, i64& n, i64& kl, i64& ku, i64& lda, i64& ldb, i64& incx, i64& incy,
                     int& trans)>
      set;
  int prec;          // for the _x forms
  i64 code, value;   // code 0: no report
  bool order_fixed;  // the case needs an order other than 102 (the twins cannot pass it)
};

using S = std::function<void(int&, i64&, i64&, i64&, i64&, i64&, i64&, i64&, i64&, int&)>;
// The body is a single macro argument, so its assignments are separated by semicolons; a bare
// comma would split it.
#define SET(body) [](int& order, i64& m, i64& n, i64& kl, i64& ku, i64& lda, i64& ldb, i64& incx, i64& incy, \
                     int& trans) {                                                                            \
  (void)order, (void)m, (void)n, (void)kl, (void)ku, (void)lda, (void)ldb, (void)incx, (void)incy, (void)trans; \
  body;                                                                                                       \
}

std::vector<check_case> cases_of(family fam) {
  // In column-major order lda is held against m whatever trans is: lda = 3 would do for n = 3 but
  // fails m = 5 with trans 112. Order 103 falls under the same rule, and the order itself is not
  // reported.
  if (fam == family::gemv2)
    return {
        {"m < 0 before n", SET(m = -1; n = 0), 212, -3, -1, false},
        {"n = 0", SET(n = 0), 212, -4, 0, false},
        {"n < 0", SET(n = -2), 214, -4, -2, false},
        {"incx = 0", SET(incx = 0; incy = 0), 214, -10, 0, false},
        {"incy = 0", SET(incy = 0), 211, -13, 0, false},
        {"row-major lda < n", SET(order = 101; m = 5; n = 3; lda = 2), 212, -7, 2, true},
        {"row-major lda = n", SET(order = 101; m = 5; n = 3; lda = 3), 212, 0, 0, true},
        {"column-major lda < m", SET(m = 5; n = 3; lda = 3; trans = 112), 214, -7, 3, false},
        {"other order lda < m", SET(order = 103; m = 5; n = 3; lda = 4), 212, -7, 4, true},
        {"prec 215 silent", SET(m = -1), 215, 0, 0, false},
        {"prec 0 silent", SET(m = -1), 0, 0, 0, false},
        {"m = 0 not reported", SET(m = 0; lda = 1; trans = 111), 212, 0, 0, false},
    };
  // The baseline has m = 3, n = 2 and kl = ku = 1, so the least lda is kl + ku + 1 = 3 and lda = 2
  // fails. An empty dimension is caught through its band width: with m = 0, kl = 1 is already too
  // large, and that 1 is the value reported.
  if (fam == family::gbmv2)
    return {
        {"order", SET(order = 7), 212, -1, 7, true},
        {"negative order zero-extended", SET(order = -1), 212, -1, 4294967295LL, true},
        {"trans", SET(trans = 0), 214, -2, 0, false},
        {"m < 0", SET(m = -1), 212, -3, -1, false},
        {"n < 0", SET(n = -1), 212, -4, -1, false},
        {"kl < 0", SET(kl = -1), 212, -5, -1, false},
        {"m = 0 fails kl", SET(m = 0), 212, -5, 1, false},
        {"kl >= m", SET(kl = 4), 214, -5, 4, false},
        {"ku >= n", SET(ku = 3), 212, -6, 3, false},
        {"n = 0 fails ku", SET(n = 0), 212, -6, 1, false},
        {"lda = kl + ku", SET(lda = 2), 211, -9, 2, false},
        {"incx = 0", SET(incx = 0; incy = 0), 212, -12, 0, false},
        {"incy = 0", SET(incy = 0), 214, -15, 0, false},
        {"prec 210 silent", SET(order = 7; m = -1), 210, 0, 0, true},
        {"prec 215 silent", SET(trans = 5), 215, 0, 0, false},
    };
  // Here prec is checked ahead of the return for m = 0, and a bad one is reported instead of
  // ignored. In row-major order the baseline n = 2 is the least lda and ldb; with both at 1 only
  // lda's -6 comes back.
  return {
      {"prec before m = 0", SET(m = 0), 210, -14, 210, false},
      {"prec -1 zero-extended", SET((void)0), -1, -14, 4294967295LL, false},
      {"m = 0 silent", SET(m = 0; order = 0; lda = 0; incx = 0), 212, 0, 0, true},
      {"m < 0 with n = 0 silent", SET(m = -1; n = 0), 212, 0, 0, false},
      {"m < 0", SET(m = -1; n = 3), 214, -2, -1, false},
      {"order before m", SET(m = -1; n = 3; order = 7), 212, -1, 7, true},
      {"n < 0", SET(n = -1), 212, -3, -1, false},
      {"row-major lda", SET(order = 101; lda = 1; ldb = 1), 212, -6, 1, true},
      {"row-major ldb", SET(order = 101; lda = 2; ldb = 1), 212, -11, 1, true},
      {"column-major lda", SET(lda = 2), 214, -6, 2, false},
      {"column-major lda = m < n", SET(m = 2; n = 3; lda = 2; ldb = 2), 214, 0, 0, false},
      {"incx before incy", SET(incx = 0; incy = 0), 212, -8, 0, false},
      {"incy", SET(incy = 0), 211, -13, 0, false},
  };
}

template <class T, class A, class X>
void check_member(const member<T, A, X>& mb, xt::hook_recorder& rec) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(7);
  for (const check_case& c : cases_of(mb.fam)) {
    SCOPED_TRACE(c.what);
    for (mt::form f : {mt::form::x, mt::form::twin_x, mt::form::plain, mt::form::twin_plain}) {
      bool twin = f == mt::form::twin_x || f == mt::form::twin_plain;
      bool plain = f == mt::form::plain || f == mt::form::twin_plain;
      if (plain && !mb.has_plain) continue;
      // The twins take no order and act as order 102, so a case built on another order would reach
      // them as a different call.
      if (twin && c.order_fixed) continue;
      // A plain form has no prec: its cases are those with a valid prec.
      if (plain && (c.prec < 211 || c.prec > 214)) continue;
      int order = 102, trans = 111;
      // These values pass the checks of all three families (lda = 3 equals both m and kl + ku +
      // 1), so a report can come only from what c.set changes.
      i64 m = 3, n = 2, kl = 1, ku = 1, lda = 3, ldb = 3, incx = 1, incy = 1;
      c.set(order, m, n, kl, ku, lda, ldb, incx, incy, trans);
      problem<T, A, X> p;
      p.fam = mb.fam, p.order = order, p.trans = trans, p.m = m, p.n = n, p.kl = kl, p.ku = ku;
      p.lda = lda, p.ldb = ldb, p.incx = incx, p.incy = incy;
      // Room for the largest walk of any case; the values do not matter to the checks.
      p.a.assign(64, mt::rnd<A>(g));
      p.b.assign(64, mt::rnd<A>(g));
      p.x.assign(16, mt::rnd<X>(g));
      p.x2.assign(16, mt::rnd<X>(g));
      p.y.assign(16, mt::rnd<T>(g));
      p.alpha = mt::value_of<T>(2);
      p.beta = mt::value_of<T>(3);
      std::vector<T> before = p.y;
      rec.clear();
      mb.call(p, f, c.prec);
      // The twins report under the C name too, and ge_sum_mv is reported without _x even from its
      // _x form.
      std::string name = "BLAS_" + mb.name + (mb.fam != family::sum_mv && !plain ? "_x" : "");
      if (c.code == 0) {
        EXPECT_EQ(rec.count(), 0) << "form " << int(f);
      } else {
        // This is an ASSERT because the lines below read the last record. On failure it leaves
        // check_member, so the member's remaining cases are skipped.
        ASSERT_EQ(rec.count(), 1) << "form " << int(f);
        EXPECT_EQ(rec.last().name, name);
        EXPECT_EQ(rec.last().code, c.code) << "form " << int(f);
        EXPECT_EQ(rec.last().value, c.value) << "form " << int(f);
        EXPECT_EQ(rec.last().format, nullptr);
        EXPECT_TRUE(mt::same_vectors(p.y, before));
      }
      // With prec out of range y must stay as it was even when nothing is reported. Accepted calls
      // may write y, so the no-report branch cannot ask this of every case.
      if (c.prec < 211 || c.prec > 214) EXPECT_TRUE(mt::same_vectors(p.y, before));
    }
  }
}

TEST(XblasGemv2Checks, EveryCheckOfEveryMember) {
  xt::hook_recorder rec;
  ASSERT_TRUE(rec.bound());
  for_each_member([&](auto mb) { check_member(mb, rec); });
}

}  // namespace
