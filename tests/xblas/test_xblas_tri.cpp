// The extended-precision triangular products in place (trmv, tpmv): every member against a
// literal model of its walk written with the double-double operations of
// common/double_double.hpp (op(T) read element by element from the storage formulas, the terms in
// the walk's order), the argument checks through the hook recorder, the export list, the
// contract's examples, the reference BLAS (?tpmv_ 'T'/'C' column-major, walks 1 and 3), and the
// identity of trmv and tpmv on the walks they share.
#include <fstream>
#include <set>

#include "band_testing.hpp"
#include "hook_recorder.hpp"
#include "oracles.hpp"
#include "xblas/kernel/default/tri_api.hpp"

namespace {

using namespace bt;

// The arguments of one call, with the matrix type TT apart from the type T of alpha and x. The
// defaults describe a legal shape (column-major 102, upper 121, no transpose 111, non-unit 131),
// so a test sets only what it varies.
template <class T, class TT>
struct tri_problem {
  int order = 102, uplo = 121, trans = 111, diag = 131;
  i64 n = 0;
  T alpha{};
  std::vector<TT> t;  // full (ldt) or packed
  i64 ldt = 1;
  std::vector<T> x;
  i64 incx = 1;
};

// One member under test. The tests hand call the problem, the form and prec, and the product
// overwrites the problem's x; members without a prec argument are run with prec 0.
template <class T, class TT>
struct tri_member {
  std::string name;
  bool packed = false, has_prec = false, x_first = false;
  std::function<void(tri_problem<T, TT>&, form, int)> call;
};

// ARGS lists the arguments for the C form, REFS their addresses for the twin. REFS has no order,
// so the twin exists for column-major only and the tests skip it for order 101.
#define TT_ARGS_TRMV(p) p.order, p.uplo, p.trans, p.diag, p.n, ::mt::pass(p.alpha), p.t.data(), p.ldt, p.x.data(), p.incx
#define TT_REFS_TRMV(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.alpha, p.t.data(), &p.ldt, p.x.data(), &p.incx
#define TT_ARGS_TPMV(p) p.order, p.uplo, p.trans, p.diag, p.n, ::mt::pass(p.alpha), p.t.data(), p.x.data(), p.incx
#define TT_REFS_TPMV(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.alpha, p.t.data(), p.x.data(), &p.incx
// Builds record_nm() from one row of a member table. P_ names the problem type because the comma
// in tri_problem<T, TT> would otherwise split it into two macro arguments. first_factor is
// compared as text to learn whether the member multiplies x by T or T by x.
#define TT_RECORD(F, is_packed, nm, T, TT, forms, first_factor)         \
  tri_member<T, TT> record_##nm() {                                    \
    tri_member<T, TT> r;                                               \
    r.name = #nm;                                                      \
    r.packed = is_packed;                                              \
    r.x_first = std::string(#first_factor) == "x";                     \
    using P_ = tri_problem<T, TT>;                                     \
    XT_BIND_ONE_FORM(r, P_, nm, forms, TT_ARGS_##F, TT_REFS_##F);      \
    return r;                                                          \
  }
#define TT_TRMV_RECORD(...) TT_RECORD(TRMV, false, __VA_ARGS__)
#define TT_TPMV_RECORD(...) TT_RECORD(TPMV, true, __VA_ARGS__)
VEK_XBLAS_TRMV_MEMBERS(TT_TRMV_RECORD)
VEK_XBLAS_TPMV_MEMBERS(TT_TPMV_RECORD)

// ---- the model ----

// Position of T(r, c) of the stored triangle: full storage by order; packed storage line after
// line (column-major upper: column c holds rows 0..c; column-major lower: column c holds rows
// c..n-1; row-major the same with rows and columns exchanged).
template <class T, class TT>
i64 stored_at(const tri_problem<T, TT>& p, bool packed, i64 r, i64 c) {
  // r and c index T itself, not op(T), and must lie in the stored triangle. In the packed
  // formulas, c and 2n - c + 1 always differ in parity, so the halving is exact.
  i64 n = p.n;
  if (!packed) return p.order == 101 ? r * p.ldt + c : r + c * p.ldt;
  bool up = p.uplo == 121;
  // With n = 3, upper T(1,2) lies at 1 + 2*3/2 = 4 and lower T(2,1) at 1 + 1*6/2 = 4. The
  // row-major line below mirrors this with r and c exchanged.
  if (p.order == 102)
    return up ? r + c * (c + 1) / 2 : (r - c) + c * (2 * n - c + 1) / 2;
  return up ? (c - r) + r * (2 * n - r + 1) / 2 : c + r * (r + 1) / 2;
}

// Computes the x a member must leave behind. The result is compared bit for bit, so the order of
// the terms, the working precision and the moment of rounding all have to match, not just the
// mathematical value.
template <class T, class TT>
std::vector<T> tri_model(const tri_member<T, TT>& mb, const tri_problem<T, TT>& p, int prec) {
  std::vector<T> x = p.x;
  body b;
  // A prec for which there is no body means the call does nothing, so x comes back as it was.
  if (!body_for<T>(mb.has_prec, prec, b)) return x;
  i64 n = p.n;
  if (n <= 0) return x;
  // With a negative incx element 0 sits at the far end: n = 12, incx = -3 starts at offset 33 and
  // element 11 lands on offset 0.
  auto xat = [&](std::vector<T>& v, i64 i) -> T& { return v[(p.incx < 0 ? (1 - n) * p.incx : 0) + i * p.incx]; };
  val<double> al = as_val<double>(p.alpha);
  // Alpha -0 compares equal to 0 and takes this path too. Returning here keeps NaN or infinity in
  // T or x out of the result, and T{} writes +0 whatever the sign of the old value.
  if (al.re == 0 && al.im == 0) {
    for (i64 i = 0; i < n; ++i) xat(x, i) = T{};
    return x;
  }
  bool transposed = mb.packed ? p.trans != 111 : p.trans != 111;
  // With a real matrix 113 is a plain transpose.
  bool conj = p.trans == 113 && vt::is_complex<TT>;
  // The shape of op(T), not of the storage: a transpose turns a stored upper triangle into a lower
  // one.
  bool upper = (p.uplo == 121) != transposed;
  bool unit = p.diag == 132;
  // The walk: trmv puts the diagonal last; tpmv first in walks 1 and 3, read from where the
  // line of op(T) lies contiguous from its diagonal: row-major upper or column-major lower with
  // no transpose, or the other two with a transpose... decided by the walk table.
  bool diag_first = false;
  // By this table the diagonal comes first exactly when a row of op(T) is a contiguous packed
  // line: row-major without a transpose, or column-major with one. Column-major upper with trans
  // 112 is walk 3, and its row 2 reads columns 2, 1, 0.
  if (mb.packed) {
    bool n111 = p.trans == 111, row = p.order == 101, up = p.uplo == 121;
    int w = up ? (row ? (n111 ? 1 : 4) : (n111 ? 2 : 3)) : (row ? (n111 ? 3 : 2) : (n111 ? 4 : 1));
    diag_first = w == 1 || w == 3;
  }
  // The product of two floats has at most 48 significant bits and fits a double exactly, so the
  // flag is set only when both x and T are single.
  bool exact = std::is_same_v<vt::real_of<T>, float> && std::is_same_v<vt::real_of<TT>, float>;
  // trmv leaves out the multiplication by alpha = 1, tpmv performs it. The difference shows in
  // complex data: an infinite imaginary part times alpha's zero imaginary part makes the real part
  // NaN.
  bool scale = mb.packed || !(al.re == 1 && al.im == 0);
  // Each term reads this copy and results go to x, so the model does not depend on the order in
  // which elements are overwritten.
  std::vector<T> old = p.x;
  for (i64 step = 0; step < n; ++step) {
    // The order an in-place product needs: row i of an upper op(T) reads only elements i and
    // beyond, so going upwards overwrites nothing a later row still reads. Lower is the reverse.
    i64 i = upper ? step : n - 1 - step;
    std::vector<i64> js;
    // For n = 4 and row 1 of an upper op(T) this gives 1, 2, 3 with the diagonal first and 3, 2, 1
    // with it last. The rounding of the sum depends on it.
    if (diag_first)
      for (i64 j = i; upper ? j < n : j >= 0; j += upper ? 1 : -1) js.push_back(j);
    else
      for (i64 j = upper ? n - 1 : 0; upper ? j >= i : j <= i; j += upper ? -1 : 1) js.push_back(j);
    // Reads op(T)(i, j) by swapping the indices for a transpose, which always lands in the stored
    // triangle. The argument zero only carries the working type R.
    auto tval = [&](i64 j, auto zero) {
      using R = decltype(zero);
      i64 r = transposed ? j : i, c = transposed ? i : j;
      val<R> tv = as_val<R>(p.t[stored_at(p, mb.packed, r, c)]);
      if (conj) tv.im = -tv.im;
      return tv;
    };
    // Single and double bodies share one loop in plain arithmetic; the double-double body follows
    // separately.
    if (b != body::extra) {
      auto run = [&](auto zero) {
        using R = decltype(zero);
        val<R> s{0, 0, vt::is_complex<T>};
        for (i64 j : js) {
          val<R> xv = as_val<R>(xat(old, j));
          if (j == i && unit) {
            // trmv adds a unit diagonal's x_i after the loop, without a product. tpmv instead
            // multiplies by an explicit one at the diagonal's place in the walk. Neither reads the
            // stored diagonal.
            if (!mb.packed) continue;
            val<R> one{1, 0, vt::is_complex<TT>};
            val<R> t = plain_term(xv, one);
            s.re = s.re + t.re, s.im = s.im + t.im;
            continue;
          }
          val<R> t = plain_term(xv, tval(j, zero));
          s.re = s.re + t.re, s.im = s.im + t.im;
        }
        if (!mb.packed && unit) {
          val<R> xv = as_val<R>(xat(old, i));
          s.re = s.re + xv.re, s.im = s.im + xv.im;
        }
        val<R> a = as_val<R>(p.alpha);
        // The scaled parts go to re and im so that the imaginary part is still formed from the
        // unscaled s.re.
        R re = s.re, im = s.im;
        if (scale) {
          if (vt::is_complex<T>)
            re = s.re * a.re - s.im * a.im, im = s.re * a.im + s.im * a.re;
          else
            re = s.re * a.re;
        }
        // The only rounding to the type of x: a float x with the double body is rounded once per
        // element, after scaling.
        if constexpr (vt::is_complex<T>)
          xat(x, i) = T{static_cast<vt::real_of<T>>(re), static_cast<vt::real_of<T>>(im)};
        else
          xat(x, i) = static_cast<T>(re);
      };
      // The type of the literal selects the working precision R inside run.
      if (b == body::single)
        run(0.0f);
      else
        run(0.0);
      continue;
    }
    xval s;
    for (i64 j : js) {
      val<double> xv = as_val<double>(xat(old, j));
      val<double> tv;
      if (j == i && unit) {
        if (!mb.packed) continue;
        tv = {1, 0, vt::is_complex<TT>};
      } else {
        tv = tval(j, 0.0);
      }
      // The factors are passed in the order given by the member's table row.
      xval t = mb.x_first ? extra_term(xv, tv, exact) : extra_term(tv, xv, exact);
      s.re = dd::add(s.re, t.re), s.im = dd::add(s.im, t.im);
    }
    if (!mb.packed && unit) {
      val<double> xv = as_val<double>(xat(old, i));
      // x_i enters as a plain double, not as a head and tail pair.
      s.re = dd::add_double_short(s.re, xv.re), s.im = dd::add_double_short(s.im, xv.im);
    }
    // A copy, because both parts of the complex product below need the unscaled s.
    xval r = s;
    if (scale) {
      if (vt::is_complex<T>) {
        r.re = dd::add(dd::times_double(s.re, al.re), dd::neg(dd::times_double(s.im, al.im)));
        r.im = dd::add(dd::times_double(s.im, al.re), dd::times_double(s.re, al.im));
      } else {
        r.re = dd::times_double(s.re, al.re);
      }
    }
    // Only the head is stored; the tail has done its work in the sum by now.
    if constexpr (vt::is_complex<T>)
      xat(x, i) = T{static_cast<vt::real_of<T>>(r.re.head), static_cast<vt::real_of<T>>(r.im.head)};
    else
      xat(x, i) = static_cast<T>(r.re.head);
  }
  return x;
}

// Fills the whole storage, including the slack element per line (ldt = n + 1) and the opposite
// triangle, so a read from a wrong place changes the result. Alpha stays zero: the caller must set
// it, or the product is only a fill.
template <class T, class TT>
tri_problem<T, TT> random_tri(vt::Rng& g, bool packed, int order, int uplo, int trans, int diag, i64 n, i64 incx) {
  tri_problem<T, TT> p;
  p.order = order, p.uplo = uplo, p.trans = trans, p.diag = diag, p.n = n, p.incx = incx;
  p.ldt = n + 1;
  p.t.resize(packed ? n * (n + 1) / 2 : n * p.ldt);
  for (auto& v : p.t) v = rnd<TT>(g);
  // The gaps between strided elements hold random values as well, so comparing the whole vector
  // also catches a write between elements.
  p.x.resize(1 + (n - 1) * std::abs(incx));
  for (auto& v : p.x) v = rnd<T>(g);
  return p;
}

// Compares representations, so -0 differs from +0 and a NaN equals only the same NaN pattern.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T, class TT>
void tri_against_model(const tri_member<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(31);
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  // One alpha for each path: 1 (trmv does not scale), 0 (the fill) and a general value.
  const T alphas[] = {value_of<T>(1), value_of<T>(0), value_of<T>(-0.75, 1.5)};
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (int trans : {111, 112, 113})
        for (int diag : {131, 132})
          for (auto [n, incx] : {std::pair<i64, i64>{7, 1}, {12, -3}, {1, 2}})
            for (const T& alpha : alphas)
              for (int prec : precs)
                for (form f : {form::c, form::twin}) {
                  if (f == form::twin && order == 101) continue;
                  auto p = random_tri<T, TT>(g, mb.packed, order, uplo, trans, diag, n, incx);
                  p.alpha = alpha;
                  // The model must run before the call, which overwrites p.x.
                  std::vector<T> want = tri_model(mb, p, prec);
                  mb.call(p, f, prec);
                  EXPECT_TRUE(same_bits(p.x, want)) << order << " " << uplo << " " << trans << " " << diag << " n "
                                                    << n << " prec " << prec << " twin " << (f == form::twin);
                }
}

#define TRI_MODEL(nm, ...) \
  TEST(XblasTriModel, nm) { tri_against_model(record_##nm()); }
VEK_XBLAS_TRMV_MEMBERS(TRI_MODEL)
VEK_XBLAS_TPMV_MEMBERS(TRI_MODEL)

// The checks of both families through the hook recorder.
template <class T, class TT>
void tri_checks(const tri_member<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  xt::hook_recorder hook;
  // Without a bound hook the cases that expect no report would pass for nothing.
  ASSERT_TRUE(hook.bound());
  vt::Rng g(4);
  auto base = random_tri<T, TT>(g, mb.packed, 102, 121, 111, 131, 3, 1);
  base.alpha = value_of<T>(2);
  // Each case edits a copy of the legal base problem. When reported is false, code and value are
  // ignored.
  struct case_ {
    std::function<void(tri_problem<T, TT>&)> edit;
    int prec;
    i64 code, value;
    bool reported;
  };
  std::vector<case_> cases;
  if (!mb.packed) {
    // trmv reports most bad arguments as (0, 0) and n <= 0 as -5 with the value of n. The pair n =
    // -3, ldt = -5 gives (0, 0), so ldt is checked before n; ldt = 3 = n is the smallest legal
    // one.
    cases = {{[](auto& p) { p.order = 7; }, 212, 0, 0, true},
             {[](auto& p) { p.uplo = 7; }, 212, 0, 0, true},
             {[](auto& p) { p.trans = 7; }, 212, 0, 0, true},
             {[](auto& p) { p.diag = 7; }, 212, 0, 0, true},
             {[](auto& p) { p.ldt = 2; }, 212, 0, 0, true},
             {[](auto& p) { p.incx = 0; }, 212, 0, 0, true},
             {[](auto& p) { p.n = 0; }, 212, -5, 0, true},
             {[](auto& p) { p.n = -3, p.ldt = -5; }, 212, 0, 0, true},
             {[](auto& p) { p.n = -3; }, 212, -5, -3, true},
             {[](auto& p) { p.ldt = 3; }, 212, 0, 0, false}};
  } else {
    // tpmv reports the negated argument position and the value. n = 0 returns silently even with a
    // bad order, and where two arguments are bad the earlier one is named. Order -1 appears as
    // 4294967295, its unsigned 32-bit value. A bad trans or diag gives no report.
    cases = {{[](auto& p) { p.n = 0, p.order = 7; }, 212, 0, 0, false},
             {[](auto& p) { p.order = 7; }, 212, -1, 7, true},
             {[](auto& p) { p.order = -1, p.uplo = 7; }, 212, -1, 4294967295, true},
             {[](auto& p) { p.uplo = 7; }, 212, -2, 7, true},
             {[](auto& p) { p.uplo = 7, p.incx = 0; }, 212, -2, 7, true},
             {[](auto& p) { p.incx = 0; }, 212, -9, 0, true},
             {[](auto& p) { p.trans = 5, p.diag = 5; }, 212, 0, 0, false}};
  }
  // An unknown prec silences the call even though the order is bad too.
  if (mb.has_prec) cases.push_back({[](auto& p) { p.order = 0; }, 215, 0, 0, false});
  for (const auto& c : cases)
    for (form f : {form::c, form::twin}) {
      auto p = base;
      c.edit(p);
      // Tested after the edit, since a case may change the order and the twin cannot express it.
      if (f == form::twin && p.order != 102) continue;
      std::vector<T> before = p.x;
      hook.clear();
      mb.call(p, f, c.prec);
      if (!c.reported) {
        EXPECT_EQ(hook.count(), 0);
        // No check of x here: some of these calls are legal and do change it.
        continue;
      }
      ASSERT_EQ(hook.count(), 1);
      EXPECT_EQ(hook.last().name, "BLAS_" + mb.name);
      EXPECT_EQ(hook.last().code, c.code);
      EXPECT_EQ(hook.last().value, c.value);
      EXPECT_EQ(hook.last().format, nullptr);
      // A reported call must leave x untouched.
      EXPECT_TRUE(same_bits(p.x, before));
    }
}

#define TRI_CHECKS(nm, ...) \
  TEST(XblasTriChecks, nm) { tri_checks(record_##nm()); }
VEK_XBLAS_TRMV_MEMBERS(TRI_CHECKS)
VEK_XBLAS_TPMV_MEMBERS(TRI_CHECKS)

TEST(XblasTriExports, ListIsTheMemberTables) {
  // Sets make the order of the lines irrelevant, while a name missing on either side still fails.
  std::set<std::string> tables, listed;
#define TRI_NAME(nm, ...)                    \
  tables.insert("vek_xblas_qj_BLAS_" #nm); \
  tables.insert("vek_xblas_qj_blas_" #nm);
  // The export list is shared with the band products and the solves, so their tables have to be
  // included.
  VEK_XBLAS_SBMV_MEMBERS(TRI_NAME)
  VEK_XBLAS_HBMV_MEMBERS(TRI_NAME)
  VEK_XBLAS_TRMV_MEMBERS(TRI_NAME)
  VEK_XBLAS_TPMV_MEMBERS(TRI_NAME)
  VEK_XBLAS_TRSV_MEMBERS(TRI_NAME)
  VEK_XBLAS_TBSV_MEMBERS(TRI_NAME)
  VEK_XBLAS_TRSV_COMPLEX_MEMBERS(TRI_NAME)
  VEK_XBLAS_TBSV_COMPLEX_MEMBERS(TRI_NAME)
  std::ifstream in(VT_EXPECTED_EXPORTS_DIR + "xblas_band_tri.txt");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  EXPECT_EQ(listed, tables);
  for (const std::string& n : tables) EXPECT_NE(vt::kernel_or_die(n.c_str()), nullptr);
}

// ---- examples, oracles, identities ----

TEST(XblasTriExamples, TwoToThe53) {
  // First row of T (1, 1, 2^53): terms from the last column, 2^53, 1, 1.
  std::vector<double> t{1, 0, 0, 1, 1, 0, 0x1p53, 1, 1}, x{1, 1, 1};
  auto f = VEK_FN(vek_xblas_qj_BLAS_dtrmv_x);
  auto y = x;
  // In double, 2^53 + 1 is a tie that rounds back to the even 2^53, and so does the second 1. At
  // 214 the tail holds them and the sum reaches 2^53 + 2.
  f(102, 121, 111, 131, 3, 1.0, t.data(), 3, y.data(), 1, 212);
  EXPECT_EQ(y[0], 0x1p53);
  y = x;
  f(102, 121, 111, 131, 3, 1.0, t.data(), 3, y.data(), 1, 214);
  EXPECT_EQ(y[0], 0x1p53 + 2);
  // Unit diagonal: +0 + x_0 turns -0 into +0.
  double z = -0.0, nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN on the diagonal shows that a unit diagonal is not read.
  f(102, 121, 111, 132, 1, 1.0, &nan, 1, &z, 1, 212);
  EXPECT_EQ(z, 0.0);
  EXPECT_FALSE(std::signbit(z));
}

TEST(XblasTriExamples, ConjugateTranspose) {
  c16 t{0, 1}, one{1, 0};
  for (int prec : {211, 212, 214}) {
    c16 x{1, 0};
    VEK_FN(vek_xblas_qj_BLAS_ztrmv_x)(102, 121, 113, 131, 1, &one, &t, 1, &x, 1, prec);
    EXPECT_EQ(x.re, 0.0);
    EXPECT_EQ(x.im, -1.0);
    // The product was made in place, so x is set again before the next call.
    x = {1, 0};
    VEK_FN(vek_xblas_qj_BLAS_ztpmv_x)(102, 121, 112, 131, 1, &one, &t, &x, 1, prec);
    EXPECT_EQ(x.im, 1.0);
  }
}

// alpha = 0 fills +0 in both families and reads neither T nor x (tpmv included).
TEST(XblasTriExamples, ZeroAlphaReadsNothing) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  std::vector<double> t{inf, nan, nan, inf, nan, nan};
  for (int prec : {212, 214}) {
    std::vector<double> x{nan, inf, -3.0};
    VEK_FN(vek_xblas_qj_BLAS_dtpmv_x)(102, 121, 111, 131, 3, 0.0, t.data(), x.data(), 1, prec);
    for (double v : x) EXPECT_TRUE(v == 0 && !std::signbit(v));
    x = {nan, inf, -3.0};
    std::vector<double> tf(9, nan);
    // Alpha -0 must take the fill as well; multiplying would leave NaN in x.
    VEK_FN(vek_xblas_qj_BLAS_dtrmv_x)(102, 121, 111, 131, 3, -0.0, tf.data(), 3, x.data(), 1, prec);
    for (double v : x) EXPECT_TRUE(v == 0 && !std::signbit(v));
  }
}

// The unit diagonal keeps its place in the packed walks.
TEST(XblasTriExamples, PackedUnitDiagonalInPlace) {
  // Column-major upper (walk 2, diagonal last) and row-major upper (walk 1, diagonal first), first
  // row of T off the diagonal 2^60 and -2^60.
  std::vector<double> col{9, 0x1p60, 9, -0x1p60, 0, 9}, row{9, 0x1p60, -0x1p60, 9, 0, 9};
  for (int prec : {212, 214}) {
    std::vector<double> x{1, 1, 1};
    VEK_FN(vek_xblas_qj_BLAS_dtpmv_x)(101, 121, 111, 132, 3, 1.0, row.data(), x.data(), 1, prec);
    // Diagonal first: 1 + 2^60 loses the 1 in double, and subtracting 2^60 leaves 0; at 214 the
    // tail keeps it. The nines on the stored diagonal must not be read.
    EXPECT_EQ(x[0], prec == 214 ? 1.0 : 0.0);
    x = {1, 1, 1};
    VEK_FN(vek_xblas_qj_BLAS_dtpmv_x)(102, 121, 111, 132, 3, 1.0, col.data(), x.data(), 1, prec);
    // Diagonal last: the two large terms cancel first, so the 1 survives at both precisions.
    EXPECT_EQ(x[0], 1.0);
  }
}

using ref_tpmv = void(const char*, const char*, const char*, const i64*, const double*, double*, const i64*, size_t,
                      size_t, size_t);
using ref_ztpmv = void(const char*, const char*, const char*, const i64*, const c16*, c16*, const i64*, size_t,
                       size_t, size_t);

// Column-major ?tpmv_ 'T' and 'C' are walks 1 and 3: each element's sum in the same order, bit for
// bit up to zero signs with alpha 1 and no zero in x.
TEST(XblasTriOracles, PackedTransposedAgainstReference) {
  vt::Rng g(41);
  auto dref = oracle::get<ref_tpmv>(oracle::lib::ref64, "dtpmv_");
  auto zref = oracle::get<ref_ztpmv>(oracle::lib::ref64, "ztpmv_");
  auto away = [&]() { return (0.5 + 0.5 * g.uniform()) * (g.uniform() < 0.5 ? -1 : 1); };
  for (int uplo : {121, 122})
    for (i64 incx : {1, -3}) {
      const i64 n = 37;
      std::vector<double> tp(n * (n + 1) / 2), x(1 + (n - 1) * 3);
      for (auto& v : tp) v = g.uniform() - 0.5;
      for (auto& v : x) v = away();
      auto want = x, got = x;
      // The reference has no alpha, hence 1.0 in the call below. The three trailing ones are the
      // hidden Fortran lengths of the character arguments.
      dref(uplo == 121 ? "U" : "L", "T", "N", &n, tp.data(), want.data(), &incx, 1, 1, 1);
      VEK_FN(vek_xblas_qj_BLAS_dtpmv_x)(102, uplo, 112, 131, n, 1.0, tp.data(), got.data(), incx, 212);
      // Compares with == and not by bits, because zeros may differ in sign.
      for (size_t i = 0; i < x.size(); ++i) EXPECT_TRUE(got[i] == want[i]) << i;
      std::vector<c16> zt(tp.size()), zx(x.size());
      for (auto& v : zt) v = {g.uniform() - 0.5, g.uniform() - 0.5};
      for (auto& v : zx) v = {away(), away()};
      auto zw = zx, zg = zx;
      c16 one{1, 0};
      zref(uplo == 121 ? "U" : "L", "C", "N", &n, zt.data(), zw.data(), &incx, 1, 1, 1);
      VEK_FN(vek_xblas_qj_BLAS_ztpmv_x)(102, uplo, 113, 131, n, &one, zt.data(), zg.data(), incx, 212);
      for (size_t i = 0; i < zx.size(); ++i) EXPECT_TRUE(zg[i].re == zw[i].re && zg[i].im == zw[i].im) << i;
    }
}

// trmv = tpmv on walks 2 and 4 (diagonal last), the same triangle in full and packed storage; in
// the double-double path too, with alpha other than 1 and a non-unit diagonal.
TEST(XblasTriIdentities, FullEqualsPackedOnWalksTwoAndFour) {
  vt::Rng g(42);
  const i64 n = 19;
  for (auto [uplo, trans] : {std::pair<int, int>{121, 111}, {122, 111}}) {
    std::vector<double> full(n * n, 0), tp(n * (n + 1) / 2);
    i64 q = 0;
    // q runs through the packed triangle column by column, which is the column-major packed order,
    // so both storages hold the same T.
    for (i64 c = 0; c < n; ++c)
      for (i64 r = uplo == 121 ? 0 : c; uplo == 121 ? r <= c : r < n; ++r) full[r + c * n] = tp[q++] = g.uniform() - 0.5;
    std::vector<double> x(n);
    for (auto& v : x) v = g.uniform() - 0.5;
    for (int prec : {212, 214}) {
      auto a = x, b = x;
      // Alpha 0.75 makes trmv scale as tpmv does.
      VEK_FN(vek_xblas_qj_BLAS_dtrmv_x)(102, uplo, trans, 131, n, 0.75, full.data(), n, a.data(), 1, prec);
      VEK_FN(vek_xblas_qj_BLAS_dtpmv_x)(102, uplo, trans, 131, n, 0.75, tp.data(), b.data(), 1, prec);
      EXPECT_TRUE(same_bits(a, b)) << uplo << " " << prec;
    }
  }
}

}  // namespace
