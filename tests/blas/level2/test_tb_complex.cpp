// Complex band triangular multiply and solve: the full routines vek_blas_qj_{c,z}tb{mv,sv}_f, the
// level-1 solves vek_blas_qj_{c,z}tbsv_vial1 and the entries vek_blas_qj_{c,z}tb{mv,sv}.
//
//   - the full routines bit for bit against a scalar model (plain float, double, long double
//     written here) of their orders: the lower no-transpose pairs, the two-at-a-time strided sums,
//     the pairs of the transposed unit stride and the four partial sums of the double-complex
//     transpose; band widths 0..n+2, increments 1, -1, 2, -3, lower-case letters, NaN in the
//     corner, the rows past k+1 and on a unit diagonal, sentinels between strided elements;
//   - the full routines bit for bit against the reference BLAS where the orders agree (multiply N
//     except the lower unit-stride pairs; solve N with a unit diagonal), every case to a bound;
//   - the level-1 paths bit for bit against the same sequence of calls of the level-1 kernels made
//     here by name, under both kernel sets;
//   - routing: each entry equals, bit for bit, the routine its table names, on both sides of every
//     threshold (63/64, 255/256, n 1000/1001 with k 500/501), and the tables say what the
//     thresholds say;
//   - the core's letter comparisons (vek_serv_lsame) the full solves make, in order, and that the
//     full multiply and the level-1 solve make none;
//   - quotients at (1e-30, 0) and (1e200, 1e200) finite, a zero pivot (NaN, NaN), -0 turned into +0
//     by the transposed level-1 multiply at k = 0, n = 0 with invalid pointers, x(j) = 0 with Inf.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "oracles/oracles.hpp"
#include "page_guard.hpp"
#include "test_tp_support.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace tpb = vek::tpb;
using namespace tpt;

template <class C>
using tb_fn = void(const char*, const char*, const char*, const i64*, const i64*, const C*, const i64*, C*, const i64*);
template <class C>
using tb_ref = void(const char*, const char*, const char*, const i64*, const i64*, const C*, const i64*, C*, const i64*,
                    size_t, size_t, size_t);
template <class C>
using axpy_fn = void(const i64*, const C*, const C*, const i64*, C*, const i64*);
template <class C>
using dot_fn = void(C*, const i64*, const C*, const i64*, const C*, const i64*);

template <class C>
constexpr bool single = sizeof(C) == 8;
template <class C>
constexpr char tl = single<C> ? 'c' : 'z';

template <class C>
tb_fn<C>* ours(const std::string& op) {
  return vt::fn<tb_fn<C>>((std::string("vek_blas_qj_") + tl<C> + op).c_str());
}
template <class C>
tb_ref<C>* reference(const char* op) {
  return oracle::get<tb_ref<C>>(oracle::lib::ref64, (std::string(1, tl<C>) + op + "_").c_str());
}

template <class C>
struct band {
  i64 n, k, lda;
  bool upper;
  vt::Guarded<C> a;
  band(i64 n_, i64 k_, i64 lda_, bool up) : n(n_), k(k_), lda(lda_), upper(up), a(size_t(std::max<i64>(1, lda_ * n_))) {
    const part<C> nan = std::numeric_limits<part<C>>::quiet_NaN();
    for (size_t i = 0; i < a.size(); ++i) a[i] = C{nan, nan};
  }
  i64 pos(i64 i, i64 j) const { return (upper ? k + i - j : i - j) + (j - 1) * lda; }
  bool in(i64 i, i64 j) const { return upper ? (i <= j && i >= j - k && i >= 1) : (i >= j && i <= j + k && i <= n); }
  C A(i64 i, i64 j) const { return a[pos(i, j)]; }
  C& set(i64 i, i64 j) { return a[pos(i, j)]; }
  i64 lo(i64 j) const { return upper ? std::max<i64>(1, j - k) : j + 1; }
  i64 hi(i64 j) const { return upper ? j - 1 : std::min<i64>(n, j + k); }
};

template <class C, class Gen>
void fill(band<C>& b, bool unit, vt::Rng& rng, Gen gen) {
  for (i64 j = 1; j <= b.n; ++j) {
    if (!unit) b.set(j, j) = C{part<C>((rng.uniform() < 0 ? -1 : 1) * rng.uniform(1, 2)), part<C>(rng.uniform(-1, 1))};
    for (i64 i = b.lo(j); i <= b.hi(j); ++i) b.set(i, j) = gen();
  }
}

struct opts {
  bool upper, row, conj, unit, unit_stride;
};

// ---- the model of the full routines ----

// Single complex, unit stride: start t, the products p in ascending row order, x(first row) at x_lo
// in the kernel's array: a lead-in of at most one row to the 16-byte boundary of x, then two
// partial values (t over the first row of every pair, zero over the second) added first + second,
// the rest one at a time.
template <class C>
C clanes(C t, const std::vector<C>& p, const C* x_lo, bool subtract = false) {
  auto step = [&](C a, C b) { return subtract ? csub(a, b) : cadd(a, b); };
  const i64 rows = i64(p.size());
  const auto u = reinterpret_cast<std::uintptr_t>(x_lo);
  const i64 lead = u % 16 == 0 ? 0 : 1;
  i64 q = 0;
  if (u % 8 == 0 && rows >= lead + 4) {
    for (; q < lead; ++q) t = step(t, p[q]);
    C pv[2] = {t, C{}};
    const i64 body = (rows - q) / 2 * 2;
    for (i64 e = 0; e < body; ++e, ++q) pv[e % 2] = step(pv[e % 2], p[q]);
    t = cadd(pv[0], pv[1]);
  }
  for (; q < rows; ++q) t = step(t, p[q]);
  return t;
}

template <class C>
void multiply_model(const band<C>& b, opts o, std::vector<C>& xv, const C* x1) {
  const i64 n = b.n, k = b.k, d = n - k;
  auto X = [&](i64 i) -> C& { return xv[i - 1]; };
  auto op = [&](i64 i, i64 j) { return (o.row && o.conj) ? cconj(b.A(i, j)) : b.A(i, j); };
  auto P = [&](i64 i, i64 j, C v) { return cmul(v, op(i, j)); };
  auto e = [&](i64 j, C t) { return o.unit ? t : P(j, j, t); };
  if (!o.row) {
    auto column = [&](i64 j) {
      const C t = X(j);
      for (i64 i = b.lo(j); i <= b.hi(j); ++i) X(i) = cadd(X(i), P(i, j, t));
      X(j) = e(j, t);
    };
    if (b.upper) {
      for (i64 j = 1; j <= n; ++j) column(j);
    } else if (!o.unit_stride) {
      for (i64 j = n; j >= 1; --j) column(j);
    } else {
      for (i64 j = n; j >= std::max<i64>(1, d + 1); --j) column(j);
      for (i64 j = d; j >= 2; j -= 2) {
        const C t0 = X(j - 1), t1 = X(j);
        X(j - 1) = e(j - 1, t0);
        X(j) = e(j, t1);
        for (i64 i = j + 1; i <= j + k - 1; ++i) X(i) = cadd(cadd(X(i), P(i, j - 1, t0)), P(i, j, t1));
        if (k >= 1) {
          X(j + k) = cadd(X(j + k), P(j + k, j, t1));
          X(j) = cadd(X(j), P(j, j - 1, t0));
        }
      }
      if (d >= 1 && d % 2 == 1) column(1);
    }
    return;
  }
  const std::vector<C> x0 = xv;
  auto x = [&](i64 i) { return x0[i - 1]; };
  // Which columns of the unit stride are done alone (outside the pairs).
  auto alone = [&](i64 j) {
    if (b.upper) return j <= std::min(n, k) || (d > 0 && d % 2 == 1 && j == k + 1);
    return j >= std::max<i64>(1, d + 1) || (d > 0 && d % 2 == 1 && j == d);
  };
  for (i64 j = 1; j <= n; ++j) {
    C t = e(j, x(j));
    const i64 lo = b.lo(j), hi = b.hi(j), rows = hi - lo + 1;
    if (!o.unit_stride) {
      // Outward from the diagonal, two at a time, the farthest row last when odd.
      const i64 s = b.upper ? -1 : 1;
      i64 i = b.upper ? j - 1 : j + 1;
      for (i64 q = 0; q < rows / 2; ++q, i += 2 * s) t = cadd(t, cadd(P(i, j, x(i)), P(i + s, j, x(i + s))));
      if (rows % 2 == 1) t = cadd(t, P(i, j, x(i)));
    } else if (!single<C> && !o.conj && alone(j) && rows >= 4) {
      C s[4] = {t, {}, {}, {}};
      i64 i = lo;
      for (; i + 3 <= hi; i += 4)
        for (int r = 0; r < 4; ++r) s[r] = cadd(s[r], P(i + r, j, x(i + r)));
      t = cadd(cadd(cadd(s[0], s[1]), s[2]), s[3]);
      for (; i <= hi; ++i) t = cadd(t, P(i, j, x(i)));
    } else if (single<C>) {
      std::vector<C> p;
      for (i64 i = lo; i <= hi; ++i) p.push_back(P(i, j, x(i)));
      t = clanes(t, p, x1 + (lo - 1));
    } else {
      for (i64 i = lo; i <= hi; ++i) t = cadd(t, P(i, j, x(i)));
    }
    X(j) = t;
  }
}

template <class C>
void solve_model(const band<C>& b, opts o, std::vector<C>& xv, const C* x1) {
  const i64 n = b.n, k = b.k, m = std::min(n, k);
  auto X = [&](i64 i) -> C& { return xv[i - 1]; };
  auto op = [&](i64 i, i64 j) { return o.conj ? cconj(b.A(i, j)) : b.A(i, j); };
  auto P = [&](i64 i, i64 j, C v) { return cmul(op(i, j), v); };
  auto q = [&](C t, i64 j) { return o.unit ? t : cdiv(t, op(j, j)); };
  if (k == 0) {
    for (i64 j = 1; j <= n; ++j) X(j) = q(X(j), j);
    return;
  }
  if (!o.row) {
    for (i64 c = 1; c <= n; ++c) {
      const i64 j = b.upper ? n + 1 - c : c;
      X(j) = q(X(j), j);
      for (i64 i = b.lo(j); i <= b.hi(j); ++i) X(i) = csub(X(i), cmul(b.A(i, j), X(j)));
    }
    return;
  }
  auto alone = [&](i64 j, bool farthest_first) {
    C t = X(j);
    const i64 lo = b.lo(j), hi = b.hi(j);
    if (farthest_first && !b.upper) {
      for (i64 i = hi; i >= lo; --i) t = csub(t, P(i, j, X(i)));
    } else if (o.unit_stride && !single<C> && !o.conj && hi - lo + 1 >= 4) {
      C s[4] = {t, {}, {}, {}};
      i64 i = lo;
      for (; i + 3 <= hi; i += 4)
        for (int r = 0; r < 4; ++r) s[r] = csub(s[r], P(i + r, j, X(i + r)));
      t = cadd(cadd(cadd(s[0], s[1]), s[2]), s[3]);
      for (; i <= hi; ++i) t = csub(t, P(i, j, X(i)));
    } else if (o.unit_stride && single<C>) {
      std::vector<C> p;
      for (i64 i = lo; i <= hi; ++i) p.push_back(P(i, j, X(i)));
      t = clanes(t, p, x1 + (lo - 1), true);
    } else {
      for (i64 i = lo; i <= hi; ++i) t = csub(t, P(i, j, X(i)));
    }
    X(j) = q(t, j);
  };
  if (!o.unit_stride) {
    for (i64 c = 1; c <= n; ++c) alone(b.upper ? c : n + 1 - c, true);
    return;
  }
  if (b.upper) {
    for (i64 j = 1; j <= m; ++j) alone(j, false);
    for (i64 j = k + 1; j + 1 <= n; j += 2) {
      C t1 = X(j), t2 = X(j + 1);
      if (single<C>) {
        std::vector<C> p1, p2;
        for (i64 i = j - k + 1; i <= j - 1; ++i) {
          p1.push_back(P(i, j, X(i)));
          p2.push_back(P(i, j + 1, X(i)));
        }
        t1 = clanes(t1, p1, x1 + (j - k), true);
        t2 = clanes(t2, p2, x1 + (j - k), true);
      } else {
        for (i64 i = j - k + 1; i <= j - 1; ++i) {
          t1 = csub(t1, P(i, j, X(i)));
          t2 = csub(t2, P(i, j + 1, X(i)));
        }
      }
      t1 = csub(t1, P(j - k, j, X(j - k)));
      X(j) = q(t1, j);
      t2 = csub(t2, P(j, j + 1, X(j)));
      X(j + 1) = q(t2, j + 1);
    }
    if ((n - m) % 2 == 1) alone(n, false);
  } else {
    for (i64 j = n; j >= n - m + 1; --j) alone(j, false);
    for (i64 j = n - k; j >= 2; j -= 2) {
      C t1 = X(j), t2 = X(j - 1);
      t1 = csub(t1, P(j + k, j, X(j + k)));
      for (i64 i = j + k - 1; i >= j + 1; --i) {
        t1 = csub(t1, P(i, j, X(i)));
        t2 = csub(t2, P(i, j - 1, X(i)));
      }
      X(j) = q(t1, j);
      t2 = csub(t2, P(j, j - 1, X(j)));
      X(j - 1) = q(t2, j - 1);
    }
    if ((n - m) % 2 == 1) alone(1, false);
  }
}

struct L {
  char u, t, d;
};
const L lets[] = {{'U', 'N', 'N'}, {'u', 'n', 'u'}, {'L', 'N', 'N'}, {'l', 'n', 'u'}, {'U', 'T', 'N'}, {'u', 'c', 'u'},
                  {'L', 't', 'n'}, {'l', 'C', 'U'}, {'U', 'c', 'n'}, {'L', 'x', 'N'}, {'u', 't', 'U'}};
opts opts_of(const L& l, i64 inc) {
  const bool row = !(l.t == 'N' || l.t == 'n');
  return {l.u == 'U' || l.u == 'u', row, row && !(l.t == 'T' || l.t == 't'), l.d == 'U' || l.d == 'u', inc == 1};
}

template <class C>
void run_model_sweep(bool solve) {
  vt::Rng rng(solve ? 71 : 73);
  auto* f = ours<C>(solve ? "tbsv_f" : "tbmv_f");
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (i64 n : {1, 2, 3, 4, 5, 6, 7, 9, 12, 17})
    for (i64 k = 0; k <= n + 2; ++k) {
      if (emulated && n > 9 && k % 3 != 0) continue;
      for (const L& l : lets)
        for (i64 inc : incs) {
          const opts o = opts_of(l, inc);
          const i64 lda = k + 1 + (inc == 2 ? 1 : 0);
          band<C> b(n, k, lda, o.upper);
          fill(b, o.unit, rng, [&] {
            C v = tricky<C>(rng);
            return solve ? C{v.re / part<C>(4 * (k + 1)), v.im / part<C>(4 * (k + 1))} : v;
          });
          std::vector<C> x0(n);
          for (auto& v : x0) v = tricky<C>(rng);
          strided<C> x(n, inc, size_t(4 * ((n + k) % 4)));  // x at every offset within 16 bytes
          x.set(x0);
          {
            vt::ReadFence<C> fence(b.a);
            f(&l.u, &l.t, &l.d, &n, &k, b.a.data(), &lda, x.buf.data(), &inc);
          }
          auto want = x0;
          if (solve)
            solve_model(b, o, want, x.at(1));
          else
            multiply_model(b, o, want, x.at(1));
          const auto got = x.get();
          for (i64 i = 0; i < n; ++i)
            ASSERT_TRUE(same(got[i], want[i]))
                << (solve ? "tbsv_f " : "tbmv_f ") << l.u << l.t << l.d << " n=" << n << " k=" << k << " inc=" << inc
                << " i=" << i + 1 << ": " << vt::hex(got[i]) << " want " << vt::hex(want[i]);
          ASSERT_TRUE(x.gaps_intact());
          ASSERT_TRUE(b.a.canaries_intact());
        }
    }
}

TEST(TbComplex, FullMultiplyMatchesModelSingle) { run_model_sweep<vek_complex8>(false); }
TEST(TbComplex, FullMultiplyMatchesModelDouble) { run_model_sweep<vek_complex16>(false); }
TEST(TbComplex, FullSolveMatchesModelSingle) { run_model_sweep<vek_complex8>(true); }
TEST(TbComplex, FullSolveMatchesModelDouble) { run_model_sweep<vek_complex16>(true); }

// The full routines' register sums (the transposed forms on both strides, the column pairs and the
// double-complex four partial sums) bit for bit against the model on longer runs than the sweep
// above: widths of every count of rows modulo two and four, the pairs with and without the row
// only their first column reaches, odd and even n, with the band array and x each placed against
// a no-access page on either side, the band at byte shifts 0 and 8 (elements 8 bytes off 16) and
// x at every offset within 16 bytes on the unit stride.
template <class C>
void guarded_full(bool solve) {
  vt::Rng rng(solve ? 917 : 919);
  auto* f = ours<C>(solve ? "tbsv_f" : "tbmv_f");
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  struct shape {
    i64 n, k;
  };
  std::vector<shape> shapes;
  for (i64 n : {30, 31, 32, 33})
    for (i64 k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 29, 30, 31, 40}) shapes.push_back({n, k});
  const L forms[] = {{'U', 'T', 'N'}, {'L', 'T', 'U'}, {'U', 'C', 'U'},
                     {'L', 'C', 'N'}, {'U', 'N', 'N'}, {'L', 'N', 'U'}};
  for (const auto& [n, k] : shapes)
    for (const L& l : forms)
      for (i64 inc : {1, -1, 2})
        for (vt::page_side side : vt::page_sides)
          for (size_t shift : {size_t(0), size_t(8)}) {
            if (emulated && (shift != 0 || k % 2 == 0)) continue;
            const opts o = opts_of(l, inc);
            const i64 lda = k + 1;
            band<C> b(n, k, lda, o.upper);
            fill(b, o.unit, rng, [&] {
              C v = tricky<C>(rng);
              return solve ? C{v.re / part<C>(4 * (k + 1)), v.im / part<C>(4 * (k + 1))} : v;
            });
            vt::PageGuarded<unsigned char> a(b.a.size() * sizeof(C), side, shift);
            std::memcpy(a.data(), b.a.data(), b.a.size() * sizeof(C));
            std::vector<C> x0(n);
            for (auto& v : x0) v = tricky<C>(rng);
            const i64 len = 1 + (n - 1) * std::abs(inc);
            vt::PageGuarded<unsigned char> xb(size_t(len) * sizeof(C), side, inc == 1 ? (shift * 3 + n) % 16 : shift);
            C* xp = reinterpret_cast<C*>(static_cast<void*>(xb.data()));
            auto pos = [&](i64 i) { return inc > 0 ? (i - 1) * inc : (n - i) * -inc; };
            for (i64 i = 1; i <= n; ++i) std::memcpy(xp + pos(i), &x0[size_t(i - 1)], sizeof(C));
            f(&l.u, &l.t, &l.d, &n, &k, reinterpret_cast<const C*>(static_cast<const void*>(a.data())), &lda, xp, &inc);
            auto want = x0;
            if (solve)
              solve_model(b, o, want, xp);
            else
              multiply_model(b, o, want, xp);
            for (i64 i = 1; i <= n; ++i) {
              C got;
              std::memcpy(&got, xp + pos(i), sizeof(C));
              ASSERT_TRUE(same(got, want[size_t(i - 1)]))
                  << (solve ? "tbsv_f " : "tbmv_f ") << l.u << l.t << l.d << " n=" << n << " k=" << k << " inc=" << inc
                  << " shift=" << shift << " i=" << i << ": " << vt::hex(got) << " want "
                  << vt::hex(want[size_t(i - 1)]);
            }
            ASSERT_TRUE(a.canaries_intact());
            ASSERT_TRUE(xb.canaries_intact());
          }
}

TEST(TbComplex, FullMultiplyGuardedSingle) { guarded_full<vek_complex8>(false); }
TEST(TbComplex, FullMultiplyGuardedDouble) { guarded_full<vek_complex16>(false); }
TEST(TbComplex, FullSolveGuardedSingle) { guarded_full<vek_complex8>(true); }
TEST(TbComplex, FullSolveGuardedDouble) { guarded_full<vek_complex16>(true); }

// ---- the reference BLAS ----

template <class C>
void run_reference(bool solve, const std::string& which) {
  vt::Rng rng(solve ? 81 : 83);
  auto* f = ours<C>((solve ? "tbsv" : "tbmv") + which);
  auto* g = reference<C>(solve ? "tbsv" : "tbmv");
  const double eps = std::numeric_limits<part<C>>::epsilon();
  using W = std::complex<long double>;
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  // Every uplo and trans letter in both cases, the diag letters in turn.
  for (int ui = 0; ui < 4; ++ui)
    for (int ti = 0; ti < 6; ++ti)
      for (i64 n : {1, 6, 19, 70})
        for (i64 k : {i64(0), i64(1), i64(4), n - 1, n + 1})
          for (i64 inc : incs) {
            if (emulated && n == 70) continue;
            const char* u = "UuLl" + ui;
            const char* t = "NnTtCc" + ti;
            const char* d = "NnUu" + (ui + ti + int(k)) % 4;
            const L l{*u, *t, *d};
            const opts o = opts_of(l, inc);
            const i64 lda = k + 2;
            band<C> b(n, k, lda, o.upper);
            fill(b, false, rng, [&] {
              return C{part<C>(rng.uniform(-1, 1) / double(k + 1)), part<C>(rng.uniform(-1, 1) / double(k + 1))};
            });
            std::vector<C> x0(n);
            for (auto& v : x0) v = C{part<C>(rng.uniform(0.5, 1)), part<C>(rng.uniform(-1, -0.5))};
            strided<C> a(n, inc), c(n, inc);
            a.set(x0);
            c.set(x0);
            f(u, t, d, &n, &k, b.a.data(), &lda, a.buf.data(), &inc);
            g(u, t, d, &n, &k, b.a.data(), &lda, c.buf.data(), &inc, 1, 1, 1);
            ASSERT_TRUE(a.gaps_intact());
            const auto got = a.get(), ref = c.get();
            const bool exact = which == "_f" && !o.row && (solve ? o.unit : (o.upper || inc != 1));
            auto opA = [&](i64 i, i64 j) -> W {
              const i64 r = o.row ? j : i, cc = o.row ? i : j;
              if (!b.in(r, cc)) return 0;
              if (r == cc && o.unit) return 1;
              const C v = b.A(r, cc);
              return W(v.re, o.conj ? -v.im : v.im);
            };
            for (i64 i = 1; i <= n; ++i) {
              if (exact) {
                ASSERT_TRUE(same(got[i - 1], ref[i - 1]))
                    << *u << *t << *d << " n=" << n << " k=" << k << " inc=" << inc << " i=" << i;
                continue;
              }
              long double bound = 0;
              W resid = 0;
              const auto& v = solve ? got : x0;
              for (i64 j = 1; j <= n; ++j) {
                resid += opA(i, j) * W(v[j - 1].re, v[j - 1].im);
                bound += std::abs(opA(i, j)) * std::abs(W(v[j - 1].re, v[j - 1].im));
              }
              if (solve) {
                resid -= W(x0[i - 1].re, x0[i - 1].im);
                bound += std::abs(W(x0[i - 1].re, x0[i - 1].im));
                ASSERT_LE(std::abs(resid), 8 * (k + 2) * eps * bound) << *u << *t << *d << n << ' ' << k << ' ' << inc;
              } else {
                ASSERT_LE(std::abs(W(got[i - 1].re, got[i - 1].im) - W(ref[i - 1].re, ref[i - 1].im)),
                          8 * (k + 2) * eps * bound)
                    << *u << *t << *d << n << ' ' << k << ' ' << inc;
              }
            }
          }
}

TEST(TbComplex, FullAgainstReferenceSingle) {
  run_reference<vek_complex8>(false, "_f");
  run_reference<vek_complex8>(true, "_f");
}
TEST(TbComplex, FullAgainstReferenceDouble) {
  run_reference<vek_complex16>(false, "_f");
  run_reference<vek_complex16>(true, "_f");
}
TEST(TbComplex, EntriesAgainstReferenceSingle) {
  run_reference<vek_complex8>(false, "");
  run_reference<vek_complex8>(true, "");
  run_reference<vek_complex8>(true, "_vial1");
}
TEST(TbComplex, EntriesAgainstReferenceDouble) {
  run_reference<vek_complex16>(false, "");
  run_reference<vek_complex16>(true, "");
  run_reference<vek_complex16>(true, "_vial1");
}

// ---- the level-1 paths: the same calls of the level-1 kernels, made here ----

template <class C>
struct l1 {
  axpy_fn<C>* axpy = vt::fn<axpy_fn<C>>(single<C> ? "vek_blas_qj_xcaxpy_a" : "vek_blas_qj_xzaxpy_a");
  dot_fn<C>* dotu = vt::fn<dot_fn<C>>(single<C> ? "vek_blas_qj_cdotu" : "vek_blas_qj_zdotu");
  dot_fn<C>* dotc = vt::fn<dot_fn<C>>(single<C> ? "vek_blas_qj_xcdotc" : "vek_blas_qj_zdotc");
};

// Column j's band part and the matching part of x, as the level-1 paths hand them over.
template <class C>
void level1_model(const band<C>& b, opts o, bool solve, strided<C>& x) {
  l1<C> k1;
  const i64 n = b.n, one = 1, inc = x.inc;
  auto col = [&](i64 j) {
    const i64 lo = b.lo(j), hi = b.hi(j), len = std::max<i64>(0, hi - lo + 1);
    const C* part = b.a.data() + (j - 1) * b.lda + (b.upper ? b.k + lo - j : lo - j);
    C* xs = hi < lo ? x.at(j) : (inc > 0 ? x.at(lo) : x.at(hi));
    return std::make_tuple(len, part, xs);
  };
  auto op = [&](i64 j) { return o.conj ? cconj(b.A(j, j)) : b.A(j, j); };
  const bool up_walk = solve ? (!o.row) != b.upper : (!o.row) == b.upper;
  for (i64 c = 1; c <= n; ++c) {
    const i64 j = up_walk ? c : n + 1 - c;
    auto [len, part, xs] = col(j);
    if (!o.row) {
      if (solve) {
        if (!o.unit) *x.at(j) = cdiv(*x.at(j), b.A(j, j));
        const C alpha{-x.at(j)->re, -x.at(j)->im};
        k1.axpy(&len, &alpha, part, &one, xs, &inc);
      } else {
        k1.axpy(&len, x.at(j), part, &one, xs, &inc);
        if (!o.unit) *x.at(j) = cmul(*x.at(j), b.A(j, j));
      }
    } else {
      C dot;
      (o.conj ? k1.dotc : k1.dotu)(&dot, &len, part, &one, xs, &inc);
      if (solve) {
        const C t = csub(*x.at(j), dot);
        *x.at(j) = o.unit ? t : cdiv(t, op(j));
      } else {
        const C s = o.unit ? *x.at(j) : cmul(*x.at(j), op(j));
        *x.at(j) = cadd(s, dot);
      }
    }
  }
}

// Runs `entry` on a problem and returns whether it matched the full routine, the level-1 model, or
// both (bit for bit).
template <class C>
struct outcome {
  bool full, level1;
};
template <class C>
outcome<C> route_of(bool solve, const std::string& entry, const L& l, i64 n, i64 k, i64 inc, vt::Rng& rng) {
  const opts o = opts_of(l, inc);
  band<C> b(n, k, k + 1, o.upper);
  // Values where the orders of the two paths round apart and a solve stays bounded.
  fill(b, o.unit, rng, [&] {
    const double s = solve ? 1.0 / double(k + 1) : 1.0;
    return C{part<C>(rng.uniform(-1, 1) * s), part<C>(rng.uniform(-1, 1) * s)};
  });
  std::vector<C> x0(n);
  for (auto& v : x0) v = C{part<C>(rng.uniform(-1, 1)), part<C>(rng.uniform(-1, 1))};
  strided<C> e(n, inc), f(n, inc), m(n, inc);
  e.set(x0);
  f.set(x0);
  m.set(x0);
  const i64 lda = k + 1;
  ours<C>(entry)(&l.u, &l.t, &l.d, &n, &k, b.a.data(), &lda, e.buf.data(), &inc);
  ours<C>(std::string(solve ? "tbsv" : "tbmv") + "_f")(&l.u, &l.t, &l.d, &n, &k, b.a.data(), &lda, f.buf.data(), &inc);
  level1_model(b, o, solve, m);
  const auto ge = e.get(), gf = f.get(), gm = m.get();
  outcome<C> r{true, true};
  for (i64 i = 0; i < n; ++i) {
    r.full = r.full && same(ge[i], gf[i]);
    r.level1 = r.level1 && same(ge[i], gm[i]);
  }
  EXPECT_TRUE(e.gaps_intact());
  return r;
}

template <class C>
void level1_paths() {
  vt::Rng rng(91);
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (int set = 0; set < 2; ++set) {
    vt::ScopedCpu cpu(set == 0 ? 1 : 2, set == 0 ? 0 : 1);
    for (size_t li = 0; li < std::size(lets); ++li)
      for (i64 inc : incs)
        for (i64 k : {0, 1, 3, 8, 70}) {
          const L& l = lets[li];
          if (emulated && (k == 1 || k == 8 || inc == -1 || (li + size_t(k)) % 2 == 1)) continue;
          const i64 n = 300;  // beyond every small-problem threshold
          const opts o = opts_of(l, inc);
          for (bool solve : {false, true}) {
            const std::string entry = solve ? "tbsv_vial1" : "tbmv";
            // The multiply entry runs its loops here unless its table sends the call to the full
            // routine (ctbmv: upper no-transpose below 256 is not this size).
            const auto r = route_of<C>(solve, entry, l, n, k, inc, rng);
            EXPECT_TRUE(r.level1) << entry << ' ' << l.u << l.t << l.d << " k=" << k << " inc=" << inc << " set=" << set
                                  << " row=" << o.row;
          }
        }
  }
}

TEST(TbComplex, Level1PathsSingle) { level1_paths<vek_complex8>(); }
TEST(TbComplex, Level1PathsDouble) { level1_paths<vek_complex16>(); }

// ---- routing ----

TEST(TbComplex, RouteTablesSayTheThresholds) {
  using tpb::to_full;
  // ctbmv: n < 64; upper no-transpose below 256; n > 1000 with k > 500.
  EXPECT_TRUE(to_full(tpb::ctbmv_routes, 63, 5, false, false));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 64, 5, false, false));
  EXPECT_TRUE(to_full(tpb::ctbmv_routes, 255, 5, true, true));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 256, 5, true, true));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 255, 5, false, true));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 255, 5, true, false));
  EXPECT_TRUE(to_full(tpb::ctbmv_routes, 1001, 501, false, false));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 1001, 500, false, false));
  EXPECT_FALSE(to_full(tpb::ctbmv_routes, 1000, 900, false, false));
  // ctbsv: n < 64; no-transpose below 256 on either triangle; the wide band.
  EXPECT_TRUE(to_full(tpb::ctbsv_routes, 255, 5, false, true));
  EXPECT_FALSE(to_full(tpb::ctbsv_routes, 256, 5, false, true));
  EXPECT_FALSE(to_full(tpb::ctbsv_routes, 300, 5, true, false));
  EXPECT_TRUE(to_full(tpb::ctbsv_routes, 1001, 501, true, false));
  EXPECT_FALSE(to_full(tpb::ctbsv_routes, 1001, 500, true, false));
  // ztbmv: n < 64 only.
  EXPECT_TRUE(to_full(tpb::ztbmv_routes, 63, 5, true, true));
  EXPECT_FALSE(to_full(tpb::ztbmv_routes, 64, 5, true, true));
  EXPECT_FALSE(to_full(tpb::ztbmv_routes, 1001, 501, true, true));
  // ztbsv: n < 64; the wide band.
  EXPECT_TRUE(to_full(tpb::ztbsv_routes, 63, 5, false, false));
  EXPECT_FALSE(to_full(tpb::ztbsv_routes, 64, 5, false, true));
  EXPECT_FALSE(to_full(tpb::ztbsv_routes, 1000, 900, false, false));
  EXPECT_TRUE(to_full(tpb::ztbsv_routes, 1001, 501, false, false));
  EXPECT_FALSE(to_full(tpb::ztbsv_routes, 1001, 500, false, false));
}

// Each entry, on both sides of every threshold, gives the bits of the routine its table names; the
// cases are chosen where the full routine and the level-1 path differ, so that the test sees which
// one ran.
template <class C>
void routing() {
  vt::Rng rng(97);
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  struct probe {
    bool solve;
    L l;
    i64 n, k;
  };
  std::vector<probe> probes;
  for (bool solve : {false, true}) {
    for (i64 n : {63, 64}) probes.push_back({solve, {'l', 't', 'n'}, n, 9});
    // The double-complex level-1 update rounds like the full routine's, so its probes transpose.
    for (i64 n : {255, 256}) {
      probes.push_back({solve, {'u', single<C> ? 'n' : 't', 'n'}, n, 9});
      probes.push_back({solve, {'L', single<C> ? 'N' : 'C', 'N'}, n, 9});
    }
    if (!emulated)
      for (i64 n : {1000, 1001})
        for (i64 k : {500, 501}) probes.push_back({solve, {'U', 'T', 'N'}, n, k});
  }
  for (const probe& p : probes)
    for (i64 inc : {i64(1), i64(-2)}) {
      const bool upper = p.l.u == 'U' || p.l.u == 'u', no_trans = p.l.t == 'N' || p.l.t == 'n';
      const bool want_full = single<C> ? (p.solve ? tpb::to_full(tpb::ctbsv_routes, p.n, p.k, upper, no_trans)
                                                  : tpb::to_full(tpb::ctbmv_routes, p.n, p.k, upper, no_trans))
                                       : (p.solve ? tpb::to_full(tpb::ztbsv_routes, p.n, p.k, upper, no_trans)
                                                  : tpb::to_full(tpb::ztbmv_routes, p.n, p.k, upper, no_trans));
      const auto r = route_of<C>(p.solve, p.solve ? "tbsv" : "tbmv", p.l, p.n, p.k, inc, rng);
      EXPECT_TRUE(want_full ? r.full : r.level1)
          << (p.solve ? "tbsv " : "tbmv ") << p.l.u << p.l.t << p.l.d << " n=" << p.n << " k=" << p.k << " inc=" << inc
          << " full=" << r.full << " level1=" << r.level1;
      // The data tell the two apart (otherwise the probe would say nothing).
      EXPECT_FALSE(r.full && r.level1) << "indistinct probe n=" << p.n << " k=" << p.k;
    }
}

TEST(TbComplex, RoutingSingle) { routing<vek_complex8>(); }
TEST(TbComplex, RoutingDouble) { routing<vek_complex16>(); }

// ---- the core's letter comparisons ----

// The calls of vek_serv_lsame the last call made on this thread, as (option, literal) pairs.
std::vector<std::pair<char, char>> lsame_calls_made() {
  std::vector<std::pair<char, char>> v;
  for (int64_t i = 0; i < vek_core_test_lsame_calls(); ++i) {
    const int e = vek_core_test_lsame_call(i);
    v.emplace_back(char(e & 0xff), char(e >> 8 & 0xff));
  }
  return v;
}

// The full solves ask the core about trans against T and then diag against N on every call with
// n != 0, and about uplo against U on the transposed band paths (k != 0, trans neither N nor n);
// n = 0 asks nothing. The entries make the same calls when they take the full solve (n < 64);
// the full multiply and the level-1 solve read their letters themselves.
template <class C>
void letters_asked() {
  vt::Rng rng(31);
  for (const char* op : {"tbsv_f", "tbsv", "tbmv_f", "tbsv_vial1"})
    for (char u : {'U', 'u', 'L', 'l'})
      for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'x'})
        for (char d : {'N', 'n', 'U', 'u'})
          for (i64 n : {0, 3})
            for (i64 k : {0, 2})
              for (i64 inc : {1, -2}) {
                const bool upper = u == 'U' || u == 'u', unit = d == 'U' || d == 'u';
                const i64 lda = k + 1;
                band<C> b(std::max<i64>(n, 1), k, lda, upper);
                fill(b, unit, rng, [&] {
                  return C{part<C>(rng.uniform(-0.25, 0.25)), part<C>(rng.uniform(-0.25, 0.25))};
                });
                strided<C> x(size_t(std::max<i64>(n, 1)), inc);
                std::vector<C> x0(size_t(std::max<i64>(n, 1)));
                for (auto& v : x0) v = tricky<C>(rng);
                x.set(x0);
                vek_core_test_lsame_log_reset();
                ours<C>(op)(&u, &t, &d, &n, &k, b.a.data(), &lda, x.buf.data(), &inc);
                std::vector<std::pair<char, char>> want;
                const bool asks = n != 0 && (std::string(op) == "tbsv_f" || std::string(op) == "tbsv");
                if (asks) {
                  want = {{t, 'T'}, {d, 'N'}};
                  if (k != 0 && t != 'N' && t != 'n') want.push_back({u, 'U'});
                }
                EXPECT_EQ(lsame_calls_made(), want)
                    << op << " " << u << t << d << " n=" << n << " k=" << k << " inc=" << inc;
              }
}

TEST(TbComplex, FullSolveAsksTheCoreForItsLettersSingle) { letters_asked<vek_complex8>(); }
TEST(TbComplex, FullSolveAsksTheCoreForItsLettersDouble) { letters_asked<vek_complex16>(); }

// ---- quotients and edge cases ----

template <class C>
void edges() {
  const i64 zero = 0, one = 1, k1 = 1;
  C* bad = reinterpret_cast<C*>(std::uintptr_t(8));
  for (const char* op : {"tbmv", "tbsv", "tbmv_f", "tbsv_f", "tbsv_vial1"})
    ours<C>(op)("U", "N", "N", &zero, &k1, bad, &one, bad, &one);

  const part<C> big = single<C> ? part<C>(1e-30) : part<C>(1e200);
  const C dd = single<C> ? C{big, 0} : C{big, big};
  for (const char* op : {"tbsv_f", "tbsv_vial1"})
    for (const char* t : {"N", "T", "C"})
      for (i64 k : {0, 1}) {
        band<C> b(1, k, k + 1, true);
        b.set(1, 1) = dd;
        std::vector<C> x = {C{1, 0}};
        const i64 n = 1, lda = k + 1;
        ours<C>(op)("U", t, "N", &n, &k, b.a.data(), &lda, x.data(), &one);
        EXPECT_TRUE(std::isfinite(x[0].re) && std::isfinite(x[0].im)) << op << t;
        EXPECT_TRUE(same(x[0], cdiv(C{1, 0}, t[0] == 'C' ? cconj(dd) : dd))) << op << t;
        // A zero pivot gives (NaN, NaN).
        b.set(1, 1) = C{0, 0};
        x = {C{1, 2}};
        ours<C>(op)("U", t, "N", &n, &k, b.a.data(), &lda, x.data(), &one);
        EXPECT_TRUE(std::isnan(x[0].re) && std::isnan(x[0].im)) << op << t;
      }
  // The transposed level-1 multiply at k = 0 adds a zero dot: -0 comes back +0 (the full routine
  // keeps it).
  {
    const i64 n = 64, k = 0, lda = 1;
    band<C> b(n, 0, 1, false);
    std::vector<C> x(n, C{part<C>(-0.0), part<C>(-0.0)});
    ours<C>("tbmv")("L", "T", "U", &n, &k, b.a.data(), &lda, x.data(), &one);
    EXPECT_TRUE(same(x[5], C{0, 0}));
    std::vector<C> y(n, C{part<C>(-0.0), part<C>(-0.0)});
    ours<C>("tbmv_f")("L", "T", "U", &n, &k, b.a.data(), &lda, y.data(), &one);
    EXPECT_TRUE(same(y[5], C{part<C>(-0.0), part<C>(-0.0)}));
  }
  // x(j) = 0 still has its column applied.
  const part<C> inf = std::numeric_limits<part<C>>::infinity();
  for (const char* op : {"tbmv_f", "tbsv_f", "tbsv_vial1"})
    for (i64 inc : incs) {
      band<C> b(2, 1, 2, true);
      b.set(1, 1) = C{1, 0};
      b.set(2, 2) = C{1, 0};
      b.set(1, 2) = C{inf, 0};
      const i64 n = 2, lda = 2;
      strided<C> x(2, inc);
      x.set({C{1, 0}, C{0, 0}});
      ours<C>(op)("U", "N", "N", &n, &k1, b.a.data(), &lda, x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[0].re)) << op << inc;
    }
}

TEST(TbComplex, EdgesSingle) { edges<vek_complex8>(); }
TEST(TbComplex, EdgesDouble) { edges<vek_complex16>(); }

}  // namespace
