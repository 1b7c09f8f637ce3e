// Argument checks of every extended-precision general and band matrix-vector member, C form and
// twin, through the hook recorder: every check's position and value, that only the first failing
// check reports, the routine name (the _x kept), that a prec outside 211 to 214 ends the call
// silently even when every other argument is bad, and that a reported call leaves y as it was.
#include <cstring>
#include <string>
#include <vector>

#include "hook_recorder.hpp"
#include "matvec_testing.hpp"

namespace {

using namespace mt;

struct expect {
  i64 code, value;  // code 0: no report
};

template <class T, class A, class X>
void run_case(xt::hook_recorder& hook, const member<T, A, X>& mb, form f, int prec, problem<T, A, X> p, expect e,
              const char* what) {
  std::vector<T> before = p.y;
  hook.clear();
  mb.call(p, f, prec);
  bool x_form = f == form::x || f == form::twin_x;
  std::string name = "BLAS_" + mb.name + (x_form ? "_x" : "");
  SCOPED_TRACE(::testing::Message() << name << ": " << what << " prec " << prec);
  if (e.code == 0) {
    EXPECT_EQ(hook.count(), 0);
  } else {
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.last().name, name);
    EXPECT_EQ(hook.last().code, e.code);
    EXPECT_EQ(hook.last().value, e.value);
    EXPECT_EQ(hook.last().format, nullptr);
    EXPECT_TRUE(same_vectors(p.y, before)) << "y written";
  }
}

// A valid call of 4-by-3 shape whose arrays cover every change below.
template <class T, class A, class X>
problem<T, A, X> base_problem(bool band) {
  vt::Rng g(3);
  problem<T, A, X> p;
  p.order = 102, p.trans = 111, p.m = 4, p.n = 3, p.kl = 1, p.ku = 1, p.lda = band ? 3 : 4;
  p.a.assign(64, value_of<A>(0.5, 0.25));
  p.x.assign(64, value_of<X>(1, 0.5));
  p.y.assign(64, value_of<T>(2, 1));
  p.alpha = value_of<T>(1.5, 0.5);
  p.beta = value_of<T>(0.5, -1);
  return p;
}

// One change of the valid call and the report it must make.
template <class T, class A, class X>
struct check_row {
  const char* what;
  std::function<void(problem<T, A, X>&)> set;
  expect e;
  bool twin_ok;  // the twin can express it (its order is always 102)
};

// Every row through every form of the member at two precisions, then a bad prec (which must end
// the call silently) on a call whose other arguments are all bad.
template <class T, class A, class X>
void run_rows(const member<T, A, X>& mb, const std::vector<check_row<T, A, X>>& rows, int prec0, int prec1,
              const std::function<void(problem<T, A, X>&)>& all_bad) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto change = [&](const std::function<void(problem<T, A, X>&)>& f) {
    auto p = base_problem<T, A, X>(mb.band);
    f(p);
    return p;
  };
  for (const auto& r : rows)
    for (form f : {form::x, form::twin_x, form::plain, form::twin_plain}) {
      if ((f == form::plain || f == form::twin_plain) && !mb.has_plain) continue;
      if ((f == form::twin_x || f == form::twin_plain) && !r.twin_ok) continue;
      run_case(hook, mb, f, prec0, change(r.set), r.e, r.what);
      if (f == form::x || f == form::twin_x) run_case(hook, mb, f, prec1, change(r.set), r.e, r.what);
    }
  for (int prec : {0, 210, 215, -1, 1000})
    for (form f : {form::x, form::twin_x}) run_case(hook, mb, f, prec, change(all_bad), {0, 0}, "bad prec");
}

template <class T, class A, class X>
void general_checks(const member<T, A, X>& mb) {
  using P = problem<T, A, X>;
  const std::vector<check_row<T, A, X>> rows = {
      {"valid", [](P&) {}, {0, 0}, true},
      {"m < 0", [](P& p) { p.m = -1; }, {-3, -1}, true},
      {"m < 0 and n bad", [](P& p) { p.m = -2, p.n = -5, p.incx = 0; }, {-3, -2}, true},
      {"n = 0", [](P& p) { p.n = 0; }, {-4, 0}, true},
      {"n < 0", [](P& p) { p.n = -7, p.incy = 0; }, {-4, -7}, true},
      {"incx = 0", [](P& p) { p.incx = 0, p.incy = 0, p.lda = 0; }, {-9, 0}, true},
      {"incy = 0", [](P& p) { p.incy = 0, p.lda = 0; }, {-12, 0}, true},
      {"column-major lda < m", [](P& p) { p.lda = 3; }, {-7, 3}, true},
      {"row-major lda < n", [](P& p) { p.order = 101, p.lda = 2; }, {-7, 2}, false},
      {"row-major lda = n < m", [](P& p) { p.order = 101, p.lda = 3; }, {0, 0}, false},
      {"row-major lda < n with m = 0", [](P& p) { p.order = 101, p.m = 0, p.lda = 2; }, {-7, 2}, false},
      {"unknown order lda < m", [](P& p) { p.order = 7, p.lda = 3; }, {-7, 3}, false},
      {"unknown order lda < 0", [](P& p) { p.order = 0, p.lda = -4; }, {-7, -4}, false},
      {"unknown order lda = m", [](P& p) { p.order = 7, p.lda = 4; }, {0, 0}, false},
      {"m = 0", [](P& p) { p.m = 0, p.lda = 1; }, {0, 0}, true},
      {"trans 114 and order 7 are not reported", [](P& p) { p.order = 7, p.trans = 114; }, {0, 0}, false},
  };
  run_rows<T, A, X>(mb, rows, 214, 211, [](P& p) { p.m = -1, p.n = 0, p.incx = 0; });
  // a bad prec on a valid call leaves y too
  for (int prec : {0, 210, 215})
    for (form f : {form::x, form::twin_x}) {
      auto p = base_problem<T, A, X>(false);
      auto before = p.y;
      mb.call(p, f, prec);
      EXPECT_TRUE(same_vectors(p.y, before)) << "bad prec wrote y";
    }
}

template <class T, class A, class X>
void band_checks(const member<T, A, X>& mb) {
  using P = problem<T, A, X>;
  const std::vector<check_row<T, A, X>> rows = {
      {"valid", [](P&) {}, {0, 0}, true},
      {"order 103", [](P& p) { p.order = 103, p.m = -1; }, {-1, 103}, false},
      {"order 0", [](P& p) { p.order = 0, p.trans = 0; }, {-1, 0}, false},
      {"order -1", [](P& p) { p.order = -1; }, {-1, 4294967295LL}, false},
      {"trans 114", [](P& p) { p.trans = 114, p.m = -1; }, {-2, 114}, true},
      {"trans -2", [](P& p) { p.trans = -2; }, {-2, 4294967294LL}, true},
      {"m < 0", [](P& p) { p.m = -1, p.n = -1; }, {-3, -1}, true},
      {"n < 0", [](P& p) { p.n = -1, p.kl = -1; }, {-4, -1}, true},
      {"m = 0", [](P& p) { p.m = 0, p.kl = 0; }, {-5, 0}, true},
      {"kl = m", [](P& p) { p.kl = 4; }, {-5, 4}, true},
      {"kl < 0", [](P& p) { p.kl = -1, p.ku = 9; }, {-5, -1}, true},
      {"n = 0", [](P& p) { p.n = 0; }, {-6, 1}, true},
      {"ku = n", [](P& p) { p.ku = 3, p.lda = 0; }, {-6, 3}, true},
      {"ku < 0", [](P& p) { p.ku = -2; }, {-6, -2}, true},
      {"lda = kl + ku", [](P& p) { p.lda = 2, p.incx = 0; }, {-9, 2}, true},
      {"lda = kl + ku + 1", [](P& p) { p.lda = 3; }, {0, 0}, true},
      {"incx = 0", [](P& p) { p.incx = 0, p.incy = 0; }, {-11, 0}, true},
      {"incy = 0", [](P& p) { p.incy = 0; }, {-14, 0}, true},
  };
  run_rows<T, A, X>(mb, rows, 212, 214, [](P& p) { p.order = 7, p.trans = 0, p.m = -1; });
}

#define MT_GEMV_CHECKS(name, T, A, X, forms, O) \
  TEST(XblasGemvChecks, name) { general_checks(record_##name()); }
VEK_XBLAS_GEMV_MEMBERS(MT_GEMV_CHECKS)
#define MT_GBMV_CHECKS(name, T, A, X, forms, O) \
  TEST(XblasGbmvChecks, name) { band_checks(record_##name()); }
VEK_XBLAS_GBMV_MEMBERS(MT_GBMV_CHECKS)

}  // namespace
