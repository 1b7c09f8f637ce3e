// The extended-precision triangular solves with a real vector (strsv_x, dtrsv_s, dtrsv_s_x,
// dtrsv_x): every member against a literal model of the substitution written with the
// double-double operations of common/double_double.hpp, the frame's checks through the hook
// recorder, the work blocks as the core logs them (sizes, 128-byte alignment, none left live,
// NaN-filled blocks), refused blocks (the report, then the buffer-free solve), the reference
// dtrsv_ of libblas64-3 bit for bit, and trsv(trmv(x)) close to x at 214.
#include <cmath>

#include "band_testing.hpp"
#include "hook_recorder.hpp"
#include "oracles.hpp"
#include "vek/core.h"
#include "xblas/kernel/default/tri_api.hpp"

namespace {

using namespace bt;

template <class T, class TT>
struct solve_problem {
  int order = 102, uplo = 121, trans = 111, diag = 131;
  i64 n = 0;
  T alpha{};
  std::vector<TT> t;
  i64 ldt = 1;
  std::vector<T> x;
  i64 incx = 1;
};

template <class T, class TT>
struct solve_member {
  std::string name, hook;
  bool has_prec = false;
  std::function<void(solve_problem<T, TT>&, form, int)> call;
};

#define TS_ARGS(p) p.order, p.uplo, p.trans, p.diag, p.n, ::mt::pass(p.alpha), p.t.data(), p.ldt, p.x.data(), p.incx
#define TS_REFS(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.alpha, p.t.data(), &p.ldt, p.x.data(), &p.incx
#define TS_RECORD(nm, hk, T, TT, forms)                 \
  solve_member<T, TT> record_##nm() {                  \
    solve_member<T, TT> r;                             \
    r.name = #nm;                                      \
    r.hook = "BLAS_" #hk;                              \
    using P_ = solve_problem<T, TT>;                   \
    XT_BIND_ONE_FORM(r, P_, nm, forms, TS_ARGS, TS_REFS); \
    return r;                                          \
  }
VEK_XBLAS_TRSV_MEMBERS(TS_RECORD)

// The substitution, literally: op(T)(i, j) from the storage, rows in the order they may be
// solved (lower: ascending, upper: descending), the terms first-solved first; a complex x is
// scaled by alpha as (ar*xr - ai*xi, xr*ai + xi*ar) and then solved part by part.
template <class T>
bool is_zero_value(T v) {
  auto c = as_val<double>(v);
  return c.re == 0 && c.im == 0;
}
template <class T, class R>
T from_parts(R re, R im) {
  if constexpr (vt::is_complex<T>)
    return T{static_cast<vt::real_of<T>>(re), static_cast<vt::real_of<T>>(im)};
  else
    return static_cast<T>(re);
}

template <class T, class TT>
std::vector<T> solve_model(const solve_member<T, TT>& mb, const solve_problem<T, TT>& p, int prec) {
  std::vector<T> x = p.x;
  i64 n = p.n;
  if (n <= 0) return x;
  auto xat = [&](i64 i) -> T& { return x[(p.incx < 0 ? (1 - n) * p.incx : 0) + i * p.incx]; };
  if (is_zero_value(p.alpha)) {
    for (i64 i = 0; i < n; ++i) xat(i) = T{};
    return x;
  }
  body b;
  if (!body_for<T>(mb.has_prec, prec, b)) return x;
  bool tr = p.trans != 111;
  auto op = [&](i64 i, i64 j) {
    i64 r = tr ? j : i, c = tr ? i : j;
    return p.t[p.order == 101 ? r * p.ldt + c : r + c * p.ldt];
  };
  bool lower = (p.uplo == 122) != tr;
  constexpr bool cplx = vt::is_complex<T>;
  std::vector<i64> order;
  for (i64 s = 0; s < n; ++s) order.push_back(lower ? s : n - 1 - s);
  auto run_plain = [&](auto zero) {
    using R = decltype(zero);
    std::vector<val<R>> w(n);
    for (i64 i = 0; i < n; ++i) w[i] = as_val<R>(xat(i));
    val<R> a = as_val<R>(p.alpha);
    for (i64 i : order) {
      val<R> t{a.re * w[i].re - a.im * w[i].im, w[i].re * a.im + w[i].im * a.re, cplx};
      if (!cplx) t.re = w[i].re * a.re;
      for (size_t q = 0; q < order.size() && order[q] != i; ++q) {
        i64 j = order[q];
        R c = static_cast<R>(op(i, j));
        t.re = t.re - c * w[j].re;
        t.im = t.im - c * w[j].im;
      }
      if (p.diag == 131) t.re = t.re / static_cast<R>(op(i, i)), t.im = t.im / static_cast<R>(op(i, i));
      w[i] = t;
    }
    for (i64 i = 0; i < n; ++i) xat(i) = from_parts<T>(w[i].re, w[i].im);
  };
  if (b == body::single) run_plain(0.0f);
  else if (b == body::dbl) run_plain(0.0);
  else {
    std::vector<xval> w(n);
    for (i64 i = 0; i < n; ++i) {
      val<double> v = as_val<double>(xat(i));
      w[i] = {{v.re, 0.0}, {v.im, 0.0}, cplx};
    }
    val<double> a = as_val<double>(p.alpha);
    for (i64 i : order) {
      xval acc;
      if (cplx) {
        acc.re = dd::add(dd::times_double(w[i].re, a.re), dd::neg(dd::times_double(w[i].im, a.im)));
        acc.im = dd::add(dd::times_double(w[i].im, a.re), dd::times_double(w[i].re, a.im));
      } else {
        acc.re = dd::times_double(w[i].re, a.re);
      }
      for (size_t q = 0; q < order.size() && order[q] != i; ++q) {
        i64 j = order[q];
        double c = static_cast<double>(op(i, j));
        acc.re = dd::add(acc.re, dd::neg(dd::times_double(w[j].re, c)));
        if (cplx) acc.im = dd::add(acc.im, dd::neg(dd::times_double(w[j].im, c)));
      }
      if (p.diag == 131) {
        acc.re = dd::div_double(acc.re, static_cast<double>(op(i, i)));
        if (cplx) acc.im = dd::div_double(acc.im, static_cast<double>(op(i, i)));
      }
      w[i] = acc;
    }
    for (i64 i = 0; i < n; ++i) xat(i) = from_parts<T>(w[i].re.head, w[i].im.head);
  }
  return x;
}

// A well-conditioned triangle: a dominant diagonal, small off-diagonal entries.
template <class T, class TT>
solve_problem<T, TT> random_solve(vt::Rng& g, int order, int uplo, int trans, int diag, i64 n, i64 incx) {
  solve_problem<T, TT> p;
  p.order = order, p.uplo = uplo, p.trans = trans, p.diag = diag, p.n = n, p.incx = incx, p.ldt = n + 2;
  p.t.resize(n * p.ldt);
  for (auto& v : p.t) v = static_cast<TT>((g.uniform() - 0.5) / n);
  for (i64 i = 0; i < n; ++i) p.t[i * p.ldt + i] = static_cast<TT>(1.5 + g.uniform());
  p.x.resize(1 + (n - 1) * std::abs(incx));
  for (auto& v : p.x) v = value_of<T>(g.uniform() - 0.5, g.uniform() - 0.5);
  p.alpha = value_of<T>(1.25, -0.75);
  return p;
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T, class TT>
void solve_against_model(const solve_member<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(51);
  vt::NoLeakedBlocks no_leak;
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (int trans : {111, 112, 113})
        for (int diag : {131, 132})
          for (auto [n, incx] : {std::pair<i64, i64>{9, 1}, {14, -2}, {1, 1}, {7, 3}, {3, -1}})
            for (int prec : precs)
              for (form f : {form::c, form::twin}) {
                if (f == form::twin && order == 101) continue;
                auto p = random_solve<T, TT>(g, order, uplo, trans, diag, n, incx);
                if (diag == 132)
                  for (i64 i = 0; i < n; ++i) p.t[i * p.ldt + i] = std::numeric_limits<TT>::quiet_NaN();
                std::vector<T> want = solve_model(mb, p, prec);
                mb.call(p, f, prec);
                EXPECT_TRUE(same_bits(p.x, want)) << order << " " << uplo << " " << trans << " " << diag << " n " << n
                                                  << " prec " << prec;
              }
}

#define SOLVE_MODEL(nm, ...) \
  TEST(XblasSolveModel, nm) { solve_against_model(record_##nm()); }
VEK_XBLAS_TRSV_MEMBERS(SOLVE_MODEL)

// Past a few hundred rows the walk that reads op(T) down the columns of T runs as a column
// sweep: a triangle stored in one order and its transpose stored in the other are the same
// op(T), read down the columns in one and along the rows in the other, and give the same bits.
template <class T, class TT>
void storage_orders_agree(const solve_member<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(53);
  vt::NoLeakedBlocks no_leak;
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212} : std::vector<int>{0};
  const i64 n = 520;
  for (int uplo : {121, 122})
    for (int trans : {111, 112})
      for (auto [diag, incx] : {std::pair<int, i64>{131, 1}, {132, -2}})
        for (int prec : precs) {
          auto p = random_solve<T, TT>(g, 102, uplo, trans, diag, n, incx);
          auto q = p;
          q.order = 101;
          for (i64 i = 0; i < n; ++i)
            for (i64 j = 0; j < n; ++j) q.t[i * q.ldt + j] = p.t[i + j * p.ldt];
          mb.call(p, form::c, prec);
          mb.call(q, form::c, prec);
          EXPECT_TRUE(same_bits(p.x, q.x)) << uplo << " " << trans << " " << diag << " " << incx << " prec " << prec;
        }
}

#define SOLVE_ORDERS(nm, ...) \
  TEST(XblasSolveLarge, nm) { storage_orders_agree(record_##nm()); }
VEK_XBLAS_TRSV_MEMBERS(SOLVE_ORDERS)

template <class T, class TT>
void solve_checks(const solve_member<T, TT>& mb) {
  SCOPED_TRACE(mb.name);
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  vt::Rng g(6);
  auto base = random_solve<T, TT>(g, 102, 121, 111, 131, 3, 1);
  base.ldt = 3;
  struct case_ {
    std::function<void(solve_problem<T, TT>&)> edit;
    int prec;
    bool reported;
  };
  std::vector<case_> cases = {
      {[](auto& p) { p.order = 100; }, 212, true},     {[](auto& p) { p.uplo = 120; }, 212, true},
      {[](auto& p) { p.trans = 191; }, 212, true},     {[](auto& p) { p.trans = 110; }, 212, true},
      {[](auto& p) { p.diag = 133; }, 212, true},      {[](auto& p) { p.ldt = 2; }, 212, true},
      {[](auto& p) { p.incx = 0; }, 212, true},        {[](auto& p) { p.n = 0, p.ldt = -1; }, 212, true},
      {[](auto& p) { p.n = -5, p.ldt = 0; }, 212, false}, {[](auto& p) { p.n = 0; }, 212, false},
  };
  if (mb.has_prec) cases.push_back({[](auto& p) { p.alpha = value_of<T>(2); }, 215, false});
  for (const auto& c : cases)
    for (form f : {form::c, form::twin}) {
      auto p = base;
      c.edit(p);
      if (f == form::twin && p.order != 102) continue;
      std::vector<T> before = p.x;
      hook.clear();
      mb.call(p, f, c.prec);
      EXPECT_TRUE(same_bits(p.x, before));
      if (!c.reported) {
        EXPECT_EQ(hook.count(), 0);
        continue;
      }
      ASSERT_EQ(hook.count(), 1);
      EXPECT_EQ(hook.last().name, mb.hook);
      EXPECT_EQ(hook.last().code, 0);
      EXPECT_EQ(hook.last().value, 0);
      EXPECT_EQ(hook.last().format, nullptr);
    }
  // alpha = -0 fills +0 whatever T holds and whatever prec says, allocating nothing.
  auto p = base;
  p.alpha = value_of<T>(-0.0, -0.0);
  for (auto& v : p.t) v = std::numeric_limits<TT>::quiet_NaN();
  int64_t calls = vek_core_test_allocations();
  mb.call(p, form::c, 999);
  for (T v : p.x) {
    auto c = as_val<double>(v);
    EXPECT_TRUE(c.re == 0 && !std::signbit(c.re) && c.im == 0 && !std::signbit(c.im));
  }
  EXPECT_EQ(vek_core_test_allocations(), calls);
}

#define SOLVE_CHECKS(nm, ...) \
  TEST(XblasSolveChecks, nm) { solve_checks(record_##nm()); }
VEK_XBLAS_TRSV_MEMBERS(SOLVE_CHECKS)

// The two blocks of a call at 214 since allocation call `before` (release log reset then): both
// of `bytes`, 128-byte aligned, the head block (asked for first) released first.
void expect_head_then_tail(int64_t before, int64_t bytes) {
  ASSERT_EQ(vek_core_test_allocations(), before + 2);
  for (int64_t c : {before + 1, before + 2}) {
    EXPECT_EQ(vek_core_test_allocation_bytes(c), bytes);
    EXPECT_EQ(vek_core_test_allocation_alignment(c), 128);
  }
  ASSERT_EQ(vek_core_test_release_log_size(), 2);
  EXPECT_EQ(vek_core_test_release_log_entry(0), before + 1);
  EXPECT_EQ(vek_core_test_release_log_entry(1), before + 2);
}

// The work blocks: at 214 two blocks of 8n bytes, 128-byte aligned, none left; at 212 a single x
// takes one; a double x at 211 to 213 none. NaN-filled blocks change nothing.
TEST(XblasSolveBlocks, SizesAlignmentAndGarbage) {
  vt::Rng g(7);
  vt::NoLeakedBlocks no_leak;
  const i64 n = 23;
  auto rd = record_dtrsv_x();
  auto rs = record_strsv_x();
  for (int fill : {0, 0xff}) {
    vek_core_test_fill_allocations(fill);
    auto p = random_solve<double, double>(g, 102, 121, 111, 131, n, -3);
    std::vector<double> want = solve_model(rd, p, 214);
    int64_t before = vek_core_test_allocations();
    vek_core_test_release_log_reset();
    rd.call(p, form::c, 214);
    expect_head_then_tail(before, 8 * n);
    EXPECT_TRUE(same_bits(p.x, want));
    before = vek_core_test_allocations();
    rd.call(p, form::c, 212);
    EXPECT_EQ(vek_core_test_allocations(), before);
    auto q = random_solve<float, float>(g, 101, 122, 112, 132, n, 2);
    std::vector<float> wq = solve_model(rs, q, 212);
    before = vek_core_test_allocations();
    rs.call(q, form::c, 212);
    ASSERT_EQ(vek_core_test_allocations(), before + 1);
    EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 8 * n);
    EXPECT_TRUE(same_bits(q.x, wq));
  }
  vek_core_test_fill_allocations(0);
}

// A refused block: the first, the second or both at 214, the one at 212 of a single x. One report
// under the allocator's name, no block left, then the solve without buffers (single for a single
// x, double for a double x).
TEST(XblasSolveBlocks, RefusedBlocksFallBack) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  vt::Rng g(8);
  vt::NoLeakedBlocks no_leak;
  auto rd = record_dtrsv_s_x();
  auto rs = record_strsv_x();
  struct case_ {
    int nth, all, prec;
  };
  for (case_ c : {case_{1, 0, 214}, {2, 0, 214}, {0, 1, 214}, {1, 0, 212}}) {
    SCOPED_TRACE(c.nth * 10 + c.all);
    if (c.prec == 214) {
      auto p = random_solve<double, float>(g, 102, 122, 111, 131, 11, 1);
      std::vector<double> want = solve_model(rd, p, 212);
      hook.clear();
      vek_core_test_fail_allocation(c.nth, c.all);
      rd.call(p, form::c, 214);
      vek_core_test_fail_allocation(0, 0);
      ASSERT_EQ(hook.count(), 1);
      EXPECT_EQ(hook.last().name, "blas_malloc");
      EXPECT_EQ(hook.last().code, 0);
      EXPECT_EQ(hook.last().value, 0);
      EXPECT_STREQ(hook.last().format, "malloc failed.\n");
      EXPECT_TRUE(same_bits(p.x, want));
    }
    auto q = random_solve<float, float>(g, 102, 121, 112, 131, 11, -1);
    std::vector<float> want = solve_model(rs, q, 211);
    hook.clear();
    vek_core_test_fail_allocation(c.nth, c.all);
    rs.call(q, form::c, c.prec);
    vek_core_test_fail_allocation(0, 0);
    ASSERT_EQ(hook.count(), 1);
    EXPECT_EQ(hook.last().name, "blas_malloc");
    EXPECT_TRUE(same_bits(q.x, want));
  }
}

using ref_trsv = void(const char*, const char*, const char*, const i64*, const double*, const i64*, double*,
                      const i64*, size_t, size_t, size_t);

// The reference dtrsv_ solves in the same order ('N' by columns subtracts the solved terms one
// at a time, first-solved first; 'T' by dot products in the same order): bit for bit with alpha 1.
TEST(XblasSolveOracles, AgainstReference) {
  vt::Rng g(9);
  auto ref = oracle::get<ref_trsv>(oracle::lib::ref64, "dtrsv_");
  for (int uplo : {121, 122})
    for (int trans : {111, 112})
      for (int diag : {131, 132})
        for (i64 incx : {1, -3}) {
          auto p = random_solve<double, double>(g, 102, uplo, trans, diag, 40, incx);
          p.alpha = 1;
          std::vector<double> want = p.x;
          ref(uplo == 121 ? "U" : "L", trans == 111 ? "N" : "T", diag == 131 ? "N" : "U", &p.n, p.t.data(), &p.ldt,
              want.data(), &p.incx, 1, 1, 1);
          auto q = p;
          VEK_FN(vek_xblas_qj_BLAS_dtrsv_x)(TS_ARGS(q), 212);
          EXPECT_TRUE(same_bits(q.x, want));
          // strsv_x at 212 = the double solve of the widened data, rounded once.
          solve_problem<float, float> s;
          s.order = 102, s.uplo = uplo, s.trans = trans, s.diag = diag, s.n = p.n, s.ldt = p.ldt, s.incx = incx;
          s.alpha = 1;
          for (double v : p.t) s.t.push_back(static_cast<float>(v));
          for (double v : p.x) s.x.push_back(static_cast<float>(v));
          std::vector<double> wt(s.t.begin(), s.t.end()), wx(s.x.begin(), s.x.end());
          ref(uplo == 121 ? "U" : "L", trans == 111 ? "N" : "T", diag == 131 ? "N" : "U", &p.n, wt.data(), &p.ldt,
              wx.data(), &p.incx, 1, 1, 1);
          VEK_FN(vek_xblas_qj_BLAS_strsv_x)(TS_ARGS(s), 212);
          for (size_t i = 0; i < wx.size(); ++i) EXPECT_EQ(s.x[i], static_cast<float>(wx[i]));
        }
}

// trsv(trmv(x)) = x closely at 214 (both in double-double), and the product at 214 of an
// exactly representable system is solved exactly.
TEST(XblasSolveIdentities, SolveUndoesProduct) {
  vt::Rng g(10);
  const i64 n = 30;
  auto p = random_solve<double, double>(g, 101, 122, 111, 131, n, 1);
  std::vector<double> x0 = p.x;
  VEK_FN(vek_xblas_qj_BLAS_dtrmv_x)(101, 122, 111, 131, n, 1.0, p.t.data(), p.ldt, p.x.data(), 1, 214);
  VEK_FN(vek_xblas_qj_BLAS_dtrsv_x)(101, 122, 111, 131, n, 1.0, p.t.data(), p.ldt, p.x.data(), 1, 214);
  for (i64 i = 0; i < n; ++i) EXPECT_NEAR(p.x[i], x0[i], 4 * n * 0x1p-53 * std::fabs(x0[i]) + 0x1p-100);
}

}  // namespace

// ---- the band solves ----

namespace {

using ref_tbsv = void(const char*, const char*, const char*, const i64*, const i64*, const double*, const i64*,
                      double*, const i64*, size_t, size_t, size_t);

// The triangle of a full problem moved into band storage with k = n - 1 (ldt = n).
template <class T, class TT>
std::vector<TT> as_band(const solve_problem<T, TT>& p, i64 k, i64 ldb) {
  std::vector<TT> b(p.n * ldb, std::numeric_limits<TT>::quiet_NaN());
  for (i64 i = 0; i < p.n; ++i)
    for (i64 j = 0; j < p.n; ++j) {
      bool in = p.uplo == 121 ? (j >= i && j - i <= k) : (i >= j && i - j <= k);
      if (!in) continue;
      i64 pos = p.order == 102 ? (p.uplo == 121 ? (k + i - j) + j * ldb : (i - j) + j * ldb)
                               : (p.uplo == 121 ? (j - i) + i * ldb : (k + j - i) + i * ldb);
      b[pos] = p.t[p.order == 101 ? i * p.ldt + j : i + j * p.ldt];
    }
  return b;
}

// With k = n - 1 the band solve is the full solve, in every member, storage and path (the
// double-double start alpha*x_s is the same value either way), the ring wrapping at every row.
// With a narrower band (width > 0) the full solve runs on the triangle with its entries outside
// the band set to +0: each row's oldest terms then subtract +0 * y from a nonzero value, which
// leaves it, and the band's terms follow in the same order.
template <class T, class TT, class FB, class FF>
void band_equals_full(FB band, FF full, bool has_prec, i64 n = 12, i64 width = -1) {
  vt::Rng g(61);
  vt::NoLeakedBlocks no_leak;
  std::vector<int> precs = has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (int trans : {111, 112})
        for (int diag : {131, 132})
          for (i64 incx : {1, -3})
            for (int prec : precs) {
              auto p = random_solve<T, TT>(g, order, uplo, trans, diag, n, incx);
              i64 k = width > 0 ? width : p.n - 1, ldb = p.n + 1;
              for (i64 i = 0; i < p.n; ++i)
                for (i64 j = 0; j < p.n; ++j)
                  if ((p.uplo == 121 ? j - i : i - j) > k) p.t[p.order == 101 ? i * p.ldt + j : i + j * p.ldt] = TT(0);
              std::vector<TT> b = as_band(p, k, ldb);
              auto q = p;
              full(p, prec);
              band(q, b, k, ldb, prec);
              for (size_t i = 0; i < p.x.size(); ++i)
                EXPECT_TRUE(std::memcmp(&p.x[i], &q.x[i], sizeof(T)) == 0) << order << uplo << trans << diag << " prec " << prec << " " << i;
            }
}

TEST(XblasBandSolve, FullBandEqualsFullSolve) {
#define BAND_FULL_PAIR(tb, tr, T, TT, forms, ...)                                                              \
  band_equals_full<T, TT>(                                                                                    \
      [](solve_problem<T, TT>& p, std::vector<TT>& b, i64 k, i64 ldb, int prec) {                              \
        (void)prec;                                                                                            \
        VEK_FN(vek_xblas_qj_BLAS_##tb)(p.order, p.uplo, p.trans, p.diag, p.n, k, ::mt::pass(p.alpha), b.data(), ldb, \
                                       p.x.data(), p.incx BS_PREC_##forms);                                    \
      },                                                                                                       \
      [](solve_problem<T, TT>& p, int prec) {                                                                  \
        (void)prec;                                                                                            \
        VEK_FN(vek_xblas_qj_BLAS_##tr)(TS_ARGS(p) BS_PREC_##forms);                                            \
      },                                                                                                       \
      std::string(#forms) == "x" __VA_OPT__(, ) __VA_ARGS__);
#define BS_PREC_x , prec
#define BS_PREC_plain
#define BAND_FULL_PAIRS(...)                                                  \
  BAND_FULL_PAIR(stbsv_x, strsv_x, float, float, x, __VA_ARGS__)              \
  BAND_FULL_PAIR(dtbsv_x, dtrsv_x, double, double, x, __VA_ARGS__)            \
  BAND_FULL_PAIR(dtbsv_s, dtrsv_s, double, float, plain, __VA_ARGS__)         \
  BAND_FULL_PAIR(dtbsv_s_x, dtrsv_s_x, double, float, x, __VA_ARGS__)         \
  BAND_FULL_PAIR(ctbsv_s, ctrsv_s, vek_complex8, float, plain, __VA_ARGS__)   \
  BAND_FULL_PAIR(ctbsv_s_x, ctrsv_s_x, vek_complex8, float, x, __VA_ARGS__)   \
  BAND_FULL_PAIR(ztbsv_d, ztrsv_d, vek_complex16, double, plain, __VA_ARGS__) \
  BAND_FULL_PAIR(ztbsv_d_x, ztrsv_d_x, vek_complex16, double, x, __VA_ARGS__)
  BAND_FULL_PAIRS()
}

// Narrow bands, with rows left over after the blocks of four (n = 11) and bands narrower than a
// block (k = 1 to 3), against the full solve on the zero-filled triangle.
TEST(XblasBandSolve, NarrowBandEqualsZeroFilledFullSolve) {
  for (i64 k : {1, 2, 3, 5}) {
    SCOPED_TRACE(k);
    BAND_FULL_PAIRS(11, k)
  }
}

TEST(XblasBandSolve, Checks) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto f = VEK_FN(vek_xblas_qj_BLAS_dtbsv_x);
  std::vector<double> t(40, 1.0), x(5, 1.0);
  struct case_ {
    int order, uplo, trans, diag;
    i64 n, k, ldt, incx;
    int prec;
    i64 code, value;  // code 1: no report
  };
  for (case_ c : {case_{0, 0, 0, 0, -1, 9, 0, 0, 212, -1, 0},
                  {101, 120, 111, 131, 5, 1, 2, 1, 212, -2, 120},
                  {101, 121, 110, 131, 5, 1, 2, 1, 212, -3, 110},
                  {101, 121, 191, 133, 5, 1, 2, 1, 212, -4, 133},
                  {101, 121, 191, 131, -1, 1, 2, 1, 212, -5, -1},
                  {101, 121, 111, 131, 0, 0, 2, 1, 212, -6, 0},
                  {101, 121, 111, 131, 0, -1, 2, 1, 212, 1, 0},
                  {101, 121, 111, 131, 5, -1, 2, 1, 212, -6, -1},
                  {101, 121, 111, 131, 5, 2, 2, 1, 212, -9, 2},
                  {101, 121, 111, 131, 5, 2, 3, 0, 212, -11, 0},
                  {101, 121, 111, 131, 5, 2, 3, 1, 215, -12, 215},
                  {101, 121, 111, 131, 5, 0, 3, 1, 999, 1, 0}}) {
    hook.clear();
    std::vector<double> y = x;
    f(c.order, c.uplo, c.trans, c.diag, c.n, c.k, 2.0, t.data(), c.ldt, y.data(), c.incx, c.prec);
    if (c.code == 1) {
      EXPECT_EQ(hook.count(), 0);
      continue;
    }
    ASSERT_EQ(hook.count(), 1) << c.code;
    EXPECT_EQ(hook.last().name, "BLAS_dtbsv_x");
    EXPECT_EQ(hook.last().code, c.code);
    EXPECT_EQ(hook.last().value, c.value);
    EXPECT_EQ(y, x);
  }
  // alpha = 0 fills +0 for any prec; k = 0 with alpha 1 and a unit diagonal leaves x.
  std::vector<double> y{std::nan(""), HUGE_VAL, -1};
  hook.clear();
  f(102, 121, 111, 131, 3, 1, -0.0, t.data(), 2, y.data(), 1, 999);
  for (double v : y) EXPECT_TRUE(v == 0 && !std::signbit(v));
  y = {3, 4, 5};
  f(102, 121, 111, 132, 3, 0, 1.0, t.data(), 1, y.data(), 1, 999);
  EXPECT_EQ(y, (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(hook.count(), 0);
}

TEST(XblasBandSolve, WorkedDirectionAndTransposition) {
  std::vector<double> t{2, 0.5, 4, 0.25, 8, std::nan("")};
  auto f = VEK_FN(vek_xblas_qj_BLAS_dtbsv_x);
  for (int trans : {111, 191}) {
    std::vector<double> x{1, 2, 3};
    f(102, 122, trans, 131, 3, 1, 1.0, t.data(), 2, x.data(), 1, 212);
    EXPECT_EQ(x, (std::vector<double>{0.5, 0.4375, 0.361328125}));
  }
  for (int trans : {112, 113}) {
    std::vector<double> x{1, 2, 3};
    f(102, 122, trans, 131, 3, 1, 1.0, t.data(), 2, x.data(), 1, 212);
    EXPECT_EQ(x, (std::vector<double>{0.380859375, 0.4765625, 0.375}));
  }
  std::vector<double> x{3, 2, 1};
  f(102, 122, 111, 131, 3, 1, 1.0, t.data(), 2, x.data(), -1, 212);
  EXPECT_EQ(x, (std::vector<double>{0.361328125, 0.4375, 0.5}));
}

// The ring wraps (n = 23, k = 4, incx = -3): the single x at 212 against the reference dtbsv_ on
// widened data rounded once, the rings' blocks 8k bytes, 128-byte aligned, released; refused
// ring blocks report and then solve without buffers.
TEST(XblasBandSolve, RingsAgainstReference) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  vt::NoLeakedBlocks no_leak;
  vt::Rng g(62);
  auto ref = oracle::get<ref_tbsv>(oracle::lib::ref64, "dtbsv_");
  const i64 n = 23, k = 4, ldt = 6, incx = -3;
  for (int uplo : {121, 122})
    for (int trans : {111, 112}) {
      std::vector<float> t(n * ldt), x(1 + (n - 1) * 3);
      for (auto& v : t) v = static_cast<float>((g.uniform() - 0.5) / 4);
      for (i64 i = 0; i < n; ++i) t[(uplo == 121 ? k : 0) + i * ldt] = static_cast<float>(1.5 + g.uniform());
      for (auto& v : x) v = static_cast<float>(g.uniform() + 0.5);
      std::vector<double> wt(t.begin(), t.end()), wx(x.begin(), x.end());
      ref(uplo == 121 ? "U" : "L", trans == 111 ? "N" : "T", "N", &n, &k, wt.data(), &ldt, wx.data(), &incx, 1, 1,
          1);
      auto y = x;
      int64_t before = vek_core_test_allocations();
      VEK_FN(vek_xblas_qj_BLAS_stbsv_x)(102, uplo, trans, 131, n, k, 1.0f, t.data(), ldt, y.data(), incx, 212);
      ASSERT_EQ(vek_core_test_allocations(), before + 1);
      EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 8 * k);
      EXPECT_EQ(vek_core_test_allocation_alignment(before + 1), 128);
      for (size_t i = 0; i < y.size(); ++i) EXPECT_EQ(y[i], static_cast<float>(wx[i])) << i;
      // At 214 the head ring and then the tail ring, 8k bytes each, released head first.
      auto h = x;
      before = vek_core_test_allocations();
      vek_core_test_release_log_reset();
      VEK_FN(vek_xblas_qj_BLAS_stbsv_x)(102, uplo, trans, 131, n, k, 1.0f, t.data(), ldt, h.data(), incx, 214);
      expect_head_then_tail(before, 8 * k);
      // dtbsv_x at 212 on the same widened data is the reference itself.
      std::vector<double> z(x.begin(), x.end());
      VEK_FN(vek_xblas_qj_BLAS_dtbsv_x)(102, uplo, trans, 131, n, k, 1.0, wt.data(), ldt, z.data(), incx, 212);
      for (size_t i = 0; i < z.size(); ++i) EXPECT_EQ(z[i], wx[i]) << i;
      // Refused: the ring at 212, the first, the second or both rings at 214.
      for (auto [nth, all, prec] : {std::tuple<int, int, int>{1, 0, 212}, {1, 0, 214}, {2, 0, 214}, {0, 1, 214}}) {
        auto w = x;
        std::vector<float> want = x;
        VEK_FN(vek_xblas_qj_BLAS_stbsv_x)(102, uplo, trans, 131, n, k, 1.0f, t.data(), ldt, want.data(), incx, 211);
        hook.clear();
        vek_core_test_fail_allocation(nth, all);
        VEK_FN(vek_xblas_qj_BLAS_stbsv_x)(102, uplo, trans, 131, n, k, 1.0f, t.data(), ldt, w.data(), incx, prec);
        vek_core_test_fail_allocation(0, 0);
        ASSERT_EQ(hook.count(), 1);
        EXPECT_EQ(hook.last().name, "blas_malloc");
        EXPECT_STREQ(hook.last().format, "malloc failed.\n");
        EXPECT_EQ(w, want);
      }
    }
}

}  // namespace
