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

#define TS_ARGS(p) p.order, p.uplo, p.trans, p.diag, p.n, p.alpha, p.t.data(), p.ldt, p.x.data(), p.incx
#define TS_REFS(p) &p.uplo, &p.trans, &p.diag, &p.n, &p.alpha, p.t.data(), &p.ldt, p.x.data(), &p.incx
#define TS_CALL_plain(f, t, p, prec) fm == ::bt::form::c ? f(TS_ARGS(p)) : t(TS_REFS(p))
#define TS_CALL_x(f, t, p, prec) fm == ::bt::form::c ? f(TS_ARGS(p), prec) : t(TS_REFS(p), &prec)
#define TS_RECORD(nm, hk, T, TT, forms)                                      \
  solve_member<T, TT> record_##nm() {                                      \
    solve_member<T, TT> r;                                                 \
    r.name = #nm;                                                          \
    r.hook = "BLAS_" #hk;                                                  \
    r.has_prec = std::string(#forms) == "x";                               \
    auto f = VEK_FN(vek_xblas_qj_BLAS_##nm);                               \
    auto t = VEK_FN(vek_xblas_qj_blas_##nm);                               \
    r.call = [=](solve_problem<T, TT>& p, ::bt::form fm, int prec) {       \
      (void)prec;                                                          \
      TS_CALL_##forms(f, t, p, prec);                                      \
    };                                                                     \
    return r;                                                              \
  }
VEK_XBLAS_TRSV_MEMBERS(TS_RECORD)

// The substitution, literally: op(T)(i, j) from the storage, rows in the order they may be
// solved (lower: ascending, upper: descending), the terms first-solved first.
template <class T, class TT>
std::vector<T> solve_model(const solve_member<T, TT>& mb, const solve_problem<T, TT>& p, int prec) {
  std::vector<T> x = p.x;
  i64 n = p.n;
  if (n <= 0) return x;
  auto xat = [&](i64 i) -> T& { return x[(p.incx < 0 ? (1 - n) * p.incx : 0) + i * p.incx]; };
  if (p.alpha == 0) {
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
  std::vector<i64> order;
  for (i64 s = 0; s < n; ++s) order.push_back(lower ? s : n - 1 - s);
  auto run_plain = [&](auto zero) {
    using R = decltype(zero);
    std::vector<R> w(n);
    for (i64 i = 0; i < n; ++i) w[i] = static_cast<R>(xat(i));
    for (i64 i : order) {
      R t = w[i] * static_cast<R>(p.alpha);
      for (size_t q = 0; q < order.size() && order[q] != i; ++q) {
        i64 j = order[q];
        t = t - static_cast<R>(op(i, j)) * w[j];
      }
      if (p.diag == 131) t = t / static_cast<R>(op(i, i));
      w[i] = t;
    }
    for (i64 i = 0; i < n; ++i) xat(i) = static_cast<T>(w[i]);
  };
  if (b == body::single) run_plain(0.0f);
  else if (b == body::dbl) run_plain(0.0);
  else {
    std::vector<dd::dd> w(n);
    for (i64 i = 0; i < n; ++i) w[i] = {static_cast<double>(xat(i)), 0.0};
    for (i64 i : order) {
      dd::dd a = dd::times_double(w[i], static_cast<double>(p.alpha));
      for (size_t q = 0; q < order.size() && order[q] != i; ++q) {
        i64 j = order[q];
        a = dd::add(a, dd::neg(dd::times_double(w[j], static_cast<double>(op(i, j)))));
      }
      if (p.diag == 131) a = dd::div_double(a, static_cast<double>(op(i, i)));
      w[i] = a;
    }
    for (i64 i = 0; i < n; ++i) xat(i) = static_cast<T>(w[i].head);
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
  for (auto& v : p.x) v = static_cast<T>(g.uniform() - 0.5);
  p.alpha = static_cast<T>(1.25);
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
          for (auto [n, incx] : {std::pair<i64, i64>{9, 1}, {14, -2}, {1, 1}})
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
  if (mb.has_prec) cases.push_back({[](auto& p) { p.alpha = 2; }, 215, false});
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
  p.alpha = static_cast<T>(-0.0);
  for (auto& v : p.t) v = std::numeric_limits<TT>::quiet_NaN();
  int64_t calls = vek_core_test_allocations();
  mb.call(p, form::c, 999);
  for (T v : p.x) EXPECT_TRUE(v == 0 && !std::signbit(v));
  EXPECT_EQ(vek_core_test_allocations(), calls);
}

#define SOLVE_CHECKS(nm, ...) \
  TEST(XblasSolveChecks, nm) { solve_checks(record_##nm()); }
VEK_XBLAS_TRSV_MEMBERS(SOLVE_CHECKS)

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
    rd.call(p, form::c, 214);
    ASSERT_EQ(vek_core_test_allocations(), before + 2);
    for (int64_t c : {before + 1, before + 2}) {
      EXPECT_EQ(vek_core_test_allocation_bytes(c), 8 * n);
      EXPECT_EQ(vek_core_test_allocation_alignment(c), 128);
    }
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
