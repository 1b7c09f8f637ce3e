// Argument checks of every extended-precision level-1 member, C form and twin: the report's name,
// position and value, that only the first failing check reports, that the checks come before the
// quick returns, that a prec outside 211 to 214 ends the call silently whatever else is wrong,
// and that a reported call leaves its output bit for bit as it was.
#include <cstring>
#include <string>
#include <vector>

#include "hook_recorder.hpp"
#include "vek_test.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

namespace {

using vek::i64;
// The type in which a C form takes alpha and beta: an address for a complex T, the value itself
// for a real one, as pass() below supplies.
template <class T> using arg = vek::xblas::scalar_arg<T>;

// A value with every byte 0x5a, used as the mark an output holds before a call. It is set bytewise
// so that the later memcmp can detect a change in any bit, for real and complex T alike.
template <class T> T filled() {
  T v;
  std::memset(&v, 0x5a, sizeof v);
  return v;
}
// For a complex T this returns the address of v, so v must outlive the call. The callers pass a
// local of the test or a parameter of the lambda making the call, never a temporary.
template <class T> arg<T> pass(const T& v) {
  if constexpr (vt::is_complex<T>) return &v; else return v;
}
// The scalar 1, with a zero imaginary part for a complex T. As beta it selects the case where a
// dot of length 0 leaves its result alone.
template <class T> T one() {
  if constexpr (vt::is_complex<T>) return T{1, 0}; else return T(1);
}

// What a call should report: code is minus the position of the rejected argument in the C form,
// and value is that argument's value. For a dot, {-5, 0} says that the fifth argument, incx, was
// 0.
struct expect {
  i64 code, value;  // code 0: no report
};

// One call through the recorder: the report it makes (if any) and whether out kept its bytes.
template <class O, class F>
void check(xt::hook_recorder& hook, const std::string& name, const O& before, const O* out, expect e, F call,
           const char* what) {
  // Dropping earlier reports makes the count below belong to this call alone. The caller must have
  // stored before in *out already, since the last check compares the two.
  hook.clear();
  call();
  SCOPED_TRACE(name + ": " + what);
  if (e.code == 0) {
    EXPECT_EQ(hook.count(), 0);
  } else {
    // Fatal, because the lines after it read the last report. A count of 2 would mean that
    // checking went on after the first failure.
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.last().name, name);
    EXPECT_EQ(hook.last().code, e.code);
    EXPECT_EQ(hook.last().value, e.value);
    EXPECT_EQ(hook.last().format, nullptr);
  }
  // Applies to silent calls as well as reported ones, so a case that is meant to write its output
  // cannot go through this function.
  EXPECT_EQ(std::memcmp(&before, out, sizeof(O)), 0) << "output written";
}

// The cases of one dot member, given a call (conj, n, incx, incy, beta, out, prec) -> void.
template <class T, class Call>
void dot_cases(xt::hook_recorder& hook, const std::string& name, bool has_prec, Call call) {
  std::vector<T> outs(1);
  T before = filled<T>();
  // Restores the mark before every call, so a write made by one case cannot show up in the next.
  // conj is held at 192 throughout, as none of these cases is about it.
  auto run = [&](expect e, const char* what, i64 n, i64 incx, i64 incy, T beta, int prec) {
    outs[0] = before;
    check(hook, name, before, outs.data(), e, [&] { call(192, n, incx, incy, beta, outs.data(), prec); }, what);
  };
  // beta = 2 keeps the cases below away from the quick return for n = 0 with beta = 1, which is
  // asked for by name where it is wanted.
  T two = one<T>();
  if constexpr (vt::is_complex<T>) two.re = 2; else two = 2;
  // Positions in the dot: n is 2, incx 5, incy 8. Here n and both increments are bad and only n is
  // reported.
  run({-2, -1}, "n < 0 with incx = 0", -1, 0, 0, two, 212);
  // An empty vector does not excuse a zero increment.
  run({-5, 0}, "n = 0 with incx = 0", 0, 0, 1, two, 212);
  run({-5, 0}, "incx and incy 0", 3, 0, 0, two, 212);
  // Without the bad incy this call would return at once and leave the result as it was; the report
  // shows that the increments are tested first.
  run({-8, 0}, "n = 0, incy = 0, beta = 1", 0, 1, 0, one<T>(), 212);
  // The value reported is the n that was passed, not a fixed -1.
  run({-2, -7}, "n = -7", -7, 1, 1, two, 214);
  // n and both increments are bad too, yet nothing is reported. This differs from the band
  // products, which report a bad prec as -13. Members without a prec argument skip these cases,
  // since the same arguments would then report n.
  if (has_prec)
    for (int p : {0, 210, 215, 999}) run({0, 0}, "bad prec", -1, 0, 0, two, p);
  run({0, 0}, "n = 0, beta = 1: untouched", 0, 1, 1, one<T>(), 212);
}

// Runs the cases on up to four entry points: the C form and the twin with prec, then the plain C
// form and twin where the table's forms column provides them. The twin takes every argument by
// address but must report under the C form's name. The plain lambdas drop the prec they are
// handed. x and y are never walked by a correct member, as every case ends at a check, at a bad
// prec or at n = 0, so four zeros are enough.
#define DOT_CHECKS(name, T, X, Y, forms)                                                                      \
  TEST(XblasChecks, Dot_##name) {                                                                              \
    xt::hook_recorder hook;                                                                                    \
    ASSERT_TRUE(hook.bound());                                                                                 \
    X x[4] = {};                                                                                               \
    Y y[4] = {};                                                                                               \
    T alpha = one<T>();                                                                                        \
    auto cx = VEK_FN(vek_xblas_qj_BLAS_##name##_x);                                                            \
    auto tx = VEK_FN(vek_xblas_qj_blas_##name##_x);                                                            \
    dot_cases<T>(hook, "BLAS_" #name "_x", true, [&](int conj, i64 n, i64 ix, i64 iy, T beta, T* r, int p) {  \
      cx(conj, n, pass(alpha), x, ix, pass(beta), y, iy, r, p);                                                \
    });                                                                                                        \
    dot_cases<T>(hook, "BLAS_" #name "_x", true, [&](int conj, i64 n, i64 ix, i64 iy, T beta, T* r, int p) {  \
      tx(&conj, &n, &alpha, x, &ix, &beta, y, &iy, r, &p);                                                     \
    });                                                                                                        \
    VEK_XBLAS_IF_##forms(auto cp = VEK_FN(vek_xblas_qj_BLAS_##name); auto tp = VEK_FN(vek_xblas_qj_blas_##name); \
      dot_cases<T>(hook, "BLAS_" #name, false, [&](int conj, i64 n, i64 ix, i64 iy, T beta, T* r, int) {       \
        cp(conj, n, pass(alpha), x, ix, pass(beta), y, iy, r);                                                 \
      });                                                                                                      \
      dot_cases<T>(hook, "BLAS_" #name, false, [&](int conj, i64 n, i64 ix, i64 iy, T beta, T* r, int) {       \
        tp(&conj, &n, &alpha, x, &ix, &beta, y, &iy, r);                                                       \
      });)                                                                                                     \
  }
VEK_XBLAS_DOT_MEMBERS(DOT_CHECKS)

// waxpby: -4, -7, -9 in that order, before n <= 0; w untouched.
template <class T, class Call>
void waxpby_cases(xt::hook_recorder& hook, const std::string& name, bool has_prec, Call call) {
  std::vector<T> w(1);
  T before = filled<T>();
  // Only n, the three increments and prec vary; alpha and beta stay at 1 in the callers. w is
  // marked afresh each time.
  auto run = [&](expect e, const char* what, i64 n, i64 ix, i64 iy, i64 iw, int prec) {
    w[0] = before;
    check(hook, name, before, w.data(), e, [&] { call(n, ix, iy, iw, w.data(), prec); }, what);
  };
  // All three increments are 0 and only the first, at position 4, is reported.
  run({-4, 0}, "incx = 0 first", 0, 0, 0, 0, 212);
  // incy and incw are both 0, so the report of position 7 shows incy going first; the negative n
  // does not hide it.
  run({-7, 0}, "incy = 0", -3, 1, 0, 0, 214);
  // incy = -1 passes: only a zero increment is refused.
  run({-9, 0}, "incw = 0", 0, 1, -1, 0, 211);
  run({0, 0}, "n = 0", 0, 1, 1, 1, 212);
  // A negative n is no error here, unlike in the dot, where it is reported as -2.
  run({0, 0}, "n < 0", -5, 1, 1, 1, 214);
  // n = 1 would be a real call, but the bad prec ends it before the three zero increments are
  // noticed.
  if (has_prec)
    for (int p : {0, 210, 215}) run({0, 0}, "bad prec", 1, 0, 0, 0, p);
}
// Same plan as the dot macro: C form and twin with prec, then the plain pair where it exists. The
// lambdas reorder the arguments, as the member takes w ahead of incw.
#define WAXPBY_CHECKS(name, T, X, Y, forms)                                                             \
  TEST(XblasChecks, Waxpby_##name) {                                                                    \
    xt::hook_recorder hook;                                                                             \
    ASSERT_TRUE(hook.bound());                                                                          \
    X x[4] = {};                                                                                        \
    Y y[4] = {};                                                                                        \
    T alpha = one<T>(), beta = one<T>();                                                                \
    auto cx = VEK_FN(vek_xblas_qj_BLAS_##name##_x);                                                     \
    auto tx = VEK_FN(vek_xblas_qj_blas_##name##_x);                                                     \
    waxpby_cases<T>(hook, "BLAS_" #name "_x", true, [&](i64 n, i64 ix, i64 iy, i64 iw, T* w, int p) {  \
      cx(n, pass(alpha), x, ix, pass(beta), y, iy, w, iw, p);                                           \
    });                                                                                                 \
    waxpby_cases<T>(hook, "BLAS_" #name "_x", true, [&](i64 n, i64 ix, i64 iy, i64 iw, T* w, int p) {  \
      tx(&n, &alpha, x, &ix, &beta, y, &iy, w, &iw, &p);                                                \
    });                                                                                                 \
    VEK_XBLAS_IF_##forms(auto cp = VEK_FN(vek_xblas_qj_BLAS_##name); auto tp = VEK_FN(vek_xblas_qj_blas_##name); \
      waxpby_cases<T>(hook, "BLAS_" #name, false, [&](i64 n, i64 ix, i64 iy, i64 iw, T* w, int) {      \
        cp(n, pass(alpha), x, ix, pass(beta), y, iy, w, iw);                                            \
      });                                                                                               \
      waxpby_cases<T>(hook, "BLAS_" #name, false, [&](i64 n, i64 ix, i64 iy, i64 iw, T* w, int) {      \
        tp(&n, &alpha, x, &ix, &beta, y, &iy, w, &iw);                                                  \
      });)                                                                                              \
  }
VEK_XBLAS_WAXPBY_MEMBERS(WAXPBY_CHECKS)

// axpby: -4 then -7, before n <= 0 and before alpha = 0 with beta = 1; y untouched.
template <class T, class Call>
void axpby_cases(xt::hook_recorder& hook, const std::string& name, bool has_prec, Call call) {
  std::vector<T> y(1);
  T before = filled<T>();
  // y is both input and output, so the mark is also the data a call would scale; the silent cases
  // must still leave every byte of it alone.
  auto run = [&](expect e, const char* what, i64 n, i64 ix, i64 iy, int prec) {
    y[0] = before;
    check(hook, name, before, y.data(), e, [&] { call(n, ix, iy, y.data(), prec); }, what);
  };
  run({-4, 0}, "n = 0 with incx = 0", 0, 0, 1, 212);
  // Both increments are 0 and n is positive; incx, the earlier one, is the only one reported.
  run({-4, 0}, "incx and incy 0", 3, 0, 0, 214);
  // Position 7 is reported although n = -5 alone would end the call silently.
  run({-7, 0}, "incy = 0", -5, 1, 0, 211);
  run({0, 0}, "n = 0", 0, 1, 1, 212);
  run({0, 0}, "n = -5", -5, 1, 1, 212);
  // With n = 1 and both increments 0, only the prec test can keep this call silent.
  if (has_prec)
    for (int p : {0, 210, 215}) run({0, 0}, "bad prec", 1, 0, 0, p);
}
// There is no local y here, unlike in the macros above: the y handed to the member is the marked
// element owned by axpby_cases, which serves as the output being watched.
#define AXPBY_CHECKS(name, T, X, forms)                                                                  \
  TEST(XblasChecks, Axpby_##name) {                                                                      \
    xt::hook_recorder hook;                                                                              \
    ASSERT_TRUE(hook.bound());                                                                           \
    X x[4] = {};                                                                                         \
    T alpha = one<T>(), beta = one<T>();                                                                 \
    auto cx = VEK_FN(vek_xblas_qj_BLAS_##name##_x);                                                      \
    auto tx = VEK_FN(vek_xblas_qj_blas_##name##_x);                                                      \
    axpby_cases<T>(hook, "BLAS_" #name "_x", true, [&](i64 n, i64 ix, i64 iy, T* y, int p) {            \
      cx(n, pass(alpha), x, ix, pass(beta), y, iy, p);                                                   \
    });                                                                                                  \
    axpby_cases<T>(hook, "BLAS_" #name "_x", true, [&](i64 n, i64 ix, i64 iy, T* y, int p) {            \
      tx(&n, &alpha, x, &ix, &beta, y, &iy, &p);                                                         \
    });                                                                                                  \
    VEK_XBLAS_IF_##forms(auto cp = VEK_FN(vek_xblas_qj_BLAS_##name); auto tp = VEK_FN(vek_xblas_qj_blas_##name); \
      axpby_cases<T>(hook, "BLAS_" #name, false, [&](i64 n, i64 ix, i64 iy, T* y, int) {                 \
        cp(n, pass(alpha), x, ix, pass(beta), y, iy);                                                    \
      });                                                                                                \
      axpby_cases<T>(hook, "BLAS_" #name, false, [&](i64 n, i64 ix, i64 iy, T* y, int) {                 \
        tp(&n, &alpha, x, &ix, &beta, y, &iy);                                                           \
      });)                                                                                               \
  }
VEK_XBLAS_AXPBY_MEMBERS(AXPBY_CHECKS)

// sum: -1 then -3; n = 0 stores 0 only after the checks.
template <class T, class Call>
void sum_cases(xt::hook_recorder& hook, const std::string& name, Call call) {
  std::vector<T> s(1);
  T before = filled<T>();
  auto run = [&](expect e, const char* what, i64 n, i64 ix, int prec) {
    s[0] = before;
    check(hook, name, before, s.data(), e, [&] { call(n, ix, s.data(), prec); }, what);
  };
  // Positions in the sum: n is 1, incx 3. Both are bad and n is reported.
  run({-1, -1}, "n = -1 with incx = 0", -1, 0, 212);
  // If the n = 0 path ran before the increment test, s would be set to 0 and the byte comparison
  // would fail.
  run({-3, 0}, "n = 0 with incx = 0", 0, 0, 214);
  for (int p : {0, 215}) run({0, 0}, "bad prec", -1, 0, p);
  // n = 0 with a good increment stores 0
  s[0] = before;
  // Done by hand because check() demands an unchanged output, while this call has to replace the
  // mark.
  hook.clear();
  call(0, 1, s.data(), 213);
  EXPECT_EQ(hook.count(), 0);
  // A bitwise comparison, so a stored -0 would not pass.
  EXPECT_BITEQ(s[0], T{});
}
// Two runs per row, the C form and the twin with prec. One type serves for both the vector and its
// sum, so the table gives only the name and T.
#define SUM_CHECKS(name, T)                                                                   \
  TEST(XblasChecks, Sum_##name) {                                                             \
    xt::hook_recorder hook;                                                                   \
    ASSERT_TRUE(hook.bound());                                                                \
    T x[4] = {};                                                                              \
    auto cx = VEK_FN(vek_xblas_qj_BLAS_##name##_x);                                           \
    auto tx = VEK_FN(vek_xblas_qj_blas_##name##_x);                                           \
    sum_cases<T>(hook, "BLAS_" #name "_x", [&](i64 n, i64 ix, T* s, int p) { cx(n, x, ix, s, p); }); \
    sum_cases<T>(hook, "BLAS_" #name "_x", [&](i64 n, i64 ix, T* s, int p) { tx(&n, x, &ix, s, &p); }); \
  }
VEK_XBLAS_SUM_MEMBERS(SUM_CHECKS)

}  // namespace
