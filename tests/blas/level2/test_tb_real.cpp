// Real band triangular multiply and solve, vek_blas_qj_{s,d}tb{mv,sv}.
//
//   - bit for bit against a scalar model of the fixed orders (the column-form pairs of the unit
//     stride with their phases, the row-form pairs of the solve with the single-precision second
//     accumulators, the strided eight-sum blocks whose plan the model reads from
//     tri_packed_band.hpp), band widths 0..n+2, increments 1, -1, 2, -3, every letter in lower
//     case as well, NaN in the corner of the band array, in the rows past k+1 (lda > k+1) and on a
//     unit diagonal, sentinels between strided elements;
//   - bit for bit against the reference BLAS where the orders agree (multiply: upper N on both
//     strides, lower N on the general stride; solve: N on both strides), no zero in x; every other
//     case to a bound (products c*n*eps*|A||x|, solves by residual);
//   - the fixtures written out from the formulas, the eight-sum blocks at 7, 8, 9, 16, 17 rows;
//   - edge cases: n = 0 with invalid pointers, x(j) = 0 against an infinite A, a zero pivot.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "oracles/oracles.hpp"
#include "page_guard.hpp"
#include "test_tp_support.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace tpb = vek::tpb;
using tpt::incs;
using tpt::strided;
using tpt::tricky;

template <class R>
using tb_fn = void(const char*, const char*, const char*, const i64*, const i64*, const R*, const i64*, R*, const i64*);
template <class R>
using tb_ref = void(const char*, const char*, const char*, const i64*, const i64*, const R*, const i64*, R*, const i64*,
                    size_t, size_t, size_t);

template <class R>
constexpr char tl = sizeof(R) == 8 ? 'd' : 's';
template <class R>
tb_fn<R>* ours(const char* op) {
  return vt::fn<tb_fn<R>>((std::string("vek_blas_qj_") + tl<R> + op).c_str());
}
template <class R>
tb_ref<R>* reference(const char* op) {
  return oracle::get<tb_ref<R>>(oracle::lib::ref64, (std::string(1, tl<R>) + op + "_").c_str());
}

// A band triangle in an lda x n array; every position outside the band (the corner, the rows past
// k+1, the diagonal of a unit one) holds NaN.
template <class R>
struct band {
  i64 n, k, lda;
  bool upper;
  vt::Guarded<R> a;
  band(i64 n_, i64 k_, i64 lda_, bool up) : n(n_), k(k_), lda(lda_), upper(up), a(size_t(std::max<i64>(1, lda_ * n_))) {
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::numeric_limits<R>::quiet_NaN();
  }
  i64 pos(i64 i, i64 j) const { return (upper ? k + i - j : i - j) + (j - 1) * lda; }
  bool in(i64 i, i64 j) const { return upper ? (i <= j && i >= j - k && i >= 1) : (i >= j && i <= j + k && i <= n); }
  R A(i64 i, i64 j) const { return a[pos(i, j)]; }
  R& set(i64 i, i64 j) { return a[pos(i, j)]; }
  i64 lo(i64 j) const { return std::max<i64>(1, j - k); }
  i64 hi(i64 j) const { return std::min<i64>(n, j + k); }
};

// Fills the band: off-diagonal values from gen, diagonal in [1, 2] with a random sign (NaN stays
// when unit).
template <class R, class Gen>
void fill(band<R>& b, bool unit, vt::Rng& rng, Gen gen) {
  for (i64 j = 1; j <= b.n; ++j)
    for (i64 i = b.upper ? b.lo(j) : j; i <= (b.upper ? j : b.hi(j)); ++i) {
      if (i == j) {
        if (!unit) b.set(i, j) = R((rng.uniform() < 0 ? -1 : 1) * rng.uniform(1, 2));
      } else {
        b.set(i, j) = gen();
      }
    }
}

// ---- the model ----

// The strided sums, from the plan the kernels use: start s, products p[0..c) in walk order.
template <class R>
R strided_model(R s, const std::vector<R>& p, bool subtract) {
  constexpr tpb::strided_plan plan = tpb::strided_plan_of<R>;
  auto step = [&](R t, R v) { return subtract ? t - v : t + v; };
  const i64 c = i64(p.size()), blocks = c / 8;
  if (blocks > 0) {
    R sums[8] = {s, 0, 0, 0, 0, 0, 0, 0};
    for (i64 q = 0; q < 8 * blocks; ++q) sums[q % 8] = step(sums[q % 8], p[q]);
    if (plan.how == tpb::combine::chain) {
      s = sums[0];
      for (int q = 1; q < 8; ++q) s = s + sums[q];
    } else {
      R P[2], lane[2];
      for (int l = 0; l < 2; ++l) {
        P[l] = (sums[0 + l] + sums[2 + l]) + (sums[4 + l] + sums[6 + l]);
        lane[l] = P[l];
      }
      s = lane[0] + lane[1];
    }
  }
  if (plan.rest == tpb::leftover::same_way)
    for (i64 q = 8 * blocks; q < c; ++q) s = step(s, p[q]);
  else
    for (i64 q = c - 1; q >= 8 * blocks; --q) s = step(s, p[q]);
  return s;
}

// A unit-stride row-form sum: start s, the products p in ascending row order, x(first row) at
// x_lo in the kernel's array: a lead-in one at a time up to the 16-byte boundary of x, one
// partial sum per lane over whole registers (s in the first), combined l1 + l2 (double) or
// (l1 + l3) + (l2 + l4) (single), the rest one at a time.
template <class R>
R lanes_model(R s, const std::vector<R>& p, const R* x_lo) {
  constexpr i64 L = 16 / sizeof(R);
  const i64 rows = i64(p.size());
  const auto u = reinterpret_cast<std::uintptr_t>(x_lo);
  i64 lead = rows, body = 0;
  if (u % sizeof(R) == 0) {
    const i64 pl = i64((16 - u % 16) % 16 / sizeof(R));
    if (rows >= pl + 2 * L) {
      lead = pl;
      body = (rows - pl) / L * L;
    }
  }
  i64 q = 0;
  for (; q < lead; ++q) s = s + p[q];
  if (body > 0) {
    R l[4] = {s, 0, 0, 0};
    for (i64 e = 0; e < body; ++e, ++q) l[e % L] = l[e % L] + p[q];
    s = L == 2 ? l[0] + l[1] : (l[0] + l[2]) + (l[1] + l[3]);
  }
  for (; q < rows; ++q) s = s + p[q];
  return s;
}

template <class R>
void multiply_model(const band<R>& b, bool row, bool unit, bool unit_stride, std::vector<R>& xv,
                    const R* x1 = nullptr) {
  const i64 n = b.n, k = b.k, m = std::min(n, k), d = n - k;
  auto X = [&](i64 i) -> R& { return xv[i - 1]; };
  auto A = [&](i64 i, i64 j) { return b.A(i, j); };
  auto scale = [&](i64 j) {
    if (!unit) X(j) = X(j) * A(j, j);
  };
  auto column = [&](i64 j) {
    const R t = X(j);
    if (b.upper)
      for (i64 i = b.lo(j); i < j; ++i) X(i) = X(i) + A(i, j) * t;
    else
      for (i64 i = j + 1; i <= b.hi(j); ++i) X(i) = X(i) + A(i, j) * t;
    scale(j);
  };
  if (!row) {
    if (b.upper || !unit_stride) {
      // The upper pairs give every element the general-stride operations in the same order.
      if (b.upper)
        for (i64 j = 1; j <= n; ++j) column(j);
      else
        for (i64 j = n; j >= 1; --j) column(j);
      return;
    }
    // Lower, unit stride: phase 1 pairs among the last m columns take the higher column first,
    // phase 2 pairs among the full columns the lower column first.
    i64 j = n;
    for (i64 p = 0; p < m / 2; ++p, j -= 2) {
      const R t1 = X(j - 1), t2 = X(j);
      for (i64 i = j + 1; i <= n; ++i) X(i) = (X(i) + A(i, j) * t2) + A(i, j - 1) * t1;
      scale(j);
      scale(j - 1);
      X(j) = X(j) + A(j, j - 1) * t1;
    }
    if (m % 2 == 1) column(j);
    if (d >= 2)
      for (i64 jj = d; jj >= 2; jj -= 2) {
        const R t1 = X(jj - 1), t2 = X(jj);
        if (k >= 1) X(jj + k) = X(jj + k) + A(jj + k, jj) * t2;
        for (i64 i = jj + 1; i <= jj + k - 1; ++i) X(i) = (X(i) + A(i, jj - 1) * t1) + A(i, jj) * t2;
        scale(jj);
        scale(jj - 1);
        if (k >= 1) X(jj) = X(jj) + A(jj, jj - 1) * t1;
      }
    if (d >= 1 && d % 2 == 1) column(1);
    return;
  }
  const std::vector<R> x0 = xv;
  auto result = [&](i64 j) {
    R s = unit ? x0[j - 1] : A(j, j) * x0[j - 1];
    std::vector<R> p;
    if (unit_stride) {
      const i64 r0 = b.upper ? b.lo(j) : j + 1, r1 = b.upper ? j - 1 : b.hi(j);
      for (i64 i = r0; i <= r1; ++i) p.push_back(A(i, j) * x0[i - 1]);
      s = lanes_model(s, p, x1 + (r0 - 1));
    } else {
      if (b.upper)
        for (i64 i = j - 1; i >= b.lo(j); --i) p.push_back(A(i, j) * x0[i - 1]);
      else
        for (i64 i = j + 1; i <= b.hi(j); ++i) p.push_back(A(i, j) * x0[i - 1]);
      s = strided_model(s, p, false);
    }
    X(j) = s;
  };
  for (i64 j = 1; j <= n; ++j) result(j);
}

template <class R>
void solve_model(const band<R>& b, bool row, bool unit, bool unit_stride, std::vector<R>& xv) {
  const i64 n = b.n, k = b.k, d = n - k;
  auto X = [&](i64 i) -> R& { return xv[i - 1]; };
  auto A = [&](i64 i, i64 j) { return b.A(i, j); };
  auto q = [&](R t, i64 j) { return unit ? t : t / A(j, j); };
  if (!row) {
    // Both strides: every x(i) takes its subtractions in column order away from the diagonal.
    if (b.upper)
      for (i64 j = n; j >= 1; --j) {
        X(j) = q(X(j), j);
        for (i64 i = j - 1; i >= b.lo(j); --i) X(i) = X(i) - X(j) * A(i, j);
      }
    else
      for (i64 j = 1; j <= n; ++j) {
        X(j) = q(X(j), j);
        for (i64 i = j + 1; i <= b.hi(j); ++i) X(i) = X(i) - X(j) * A(i, j);
      }
    return;
  }
  if (!unit_stride) {
    auto result = [&](i64 j) {
      std::vector<R> p;
      if (b.upper)
        for (i64 i = b.lo(j); i < j; ++i) p.push_back(A(i, j) * X(i));
      else
        for (i64 i = b.hi(j); i > j; --i) p.push_back(A(i, j) * X(i));
      X(j) = q(strided_model(X(j), p, true), j);
    };
    if (b.upper)
      for (i64 j = 1; j <= n; ++j) result(j);
    else
      for (i64 j = n; j >= 1; --j) result(j);
    return;
  }
  auto alone = [&](i64 j) {
    R t = X(j);
    for (i64 i = b.upper ? b.lo(j) : j + 1; i <= (b.upper ? j - 1 : b.hi(j)); ++i) t = t - A(i, j) * X(i);
    X(j) = q(t, j);
  };
  if (b.upper) {
    for (i64 j = 1; j <= std::min(n, k); ++j) alone(j);
    if (d >= 2)
      for (i64 p = 0, j = k + 1; p < d / 2; ++p, j += 2) {
        R t1 = X(j), t2 = X(j + 1);
        for (i64 i = j - k + 1; i <= j - 1; ++i) {
          t1 = t1 - A(i, j) * X(i);
          t2 = t2 - A(i, j + 1) * X(i);
        }
        if (k >= 1) t1 = t1 - A(j - k, j) * X(j - k);
        X(j) = q(t1, j);
        if (k >= 1) t2 = t2 - A(j, j + 1) * X(j);
        X(j + 1) = q(t2, j + 1);
      }
    if (d >= 1 && d % 2 == 1) alone(n);
  } else {
    for (i64 j = n; j >= std::max<i64>(d + 1, 1); --j) alone(j);
    if (d >= 2)
      for (i64 p = 0, j = d; p < d / 2; ++p, j -= 2) {
        R t1 = X(j), t2 = X(j - 1);
        if (k >= 1) t1 = t1 - A(j + k, j) * X(j + k);
        const i64 shared = k - 1;  // rows j+k-1 down to j+1
        if (sizeof(R) == 4 && shared >= 2) {
          R u1 = 0, u2 = 0;
          i64 i = j + k - 1;
          for (i64 h = 0; h < shared / 2; ++h, i -= 2) {
            t1 = t1 - A(i, j) * X(i);
            t2 = t2 - A(i, j - 1) * X(i);
            u1 = u1 - A(i - 1, j) * X(i - 1);
            u2 = u2 - A(i - 1, j - 1) * X(i - 1);
          }
          t1 = t1 + u1;
          t2 = t2 + u2;
          if (shared % 2 == 1) {
            t1 = t1 - A(j + 1, j) * X(j + 1);
            t2 = t2 - A(j + 1, j - 1) * X(j + 1);
          }
        } else {
          for (i64 i = j + k - 1; i >= j + 1; --i) {
            t1 = t1 - A(i, j) * X(i);
            t2 = t2 - A(i, j - 1) * X(i);
          }
        }
        X(j) = q(t1, j);
        if (k >= 1) t2 = t2 - A(j, j - 1) * X(j);
        X(j - 1) = q(t2, j - 1);
      }
    if (d >= 1 && d % 2 == 1) alone(1);
  }
}

template <class R>
void run_model_sweep(bool solve) {
  vt::Rng rng(solve ? 7 : 5);
  auto* f = ours<R>(solve ? "tbsv" : "tbmv");
  struct L {
    char u, t, d;
  };
  const L lets[] = {{'U', 'N', 'N'}, {'u', 'n', 'u'}, {'L', 'N', 'N'}, {'l', 'n', 'u'},
                    {'U', 'T', 'N'}, {'u', 'c', 'u'}, {'L', 't', 'n'}, {'l', 'C', 'U'}};
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (i64 n : {1, 2, 3, 4, 5, 6, 7, 9, 12, 19, 26}) {
    for (i64 k = 0; k <= n + 2; ++k) {
      if (emulated && n > 12 && k % 3 != 0) continue;
      for (const L& l : lets)
        for (i64 inc : incs) {
          const bool upper = l.u == 'U' || l.u == 'u', unit = l.d == 'U' || l.d == 'u';
          const bool row = !(l.t == 'N' || l.t == 'n');
          const i64 lda = k + 1 + (inc == 2 ? 2 : 0);
          band<R> b(n, k, lda, upper);
          fill(b, unit, rng, [&] { return solve ? tricky<R>(rng) / R(4 * (k + 1)) : tricky<R>(rng); });
          std::vector<R> x0(n);
          for (auto& v : x0) v = tricky<R>(rng);
          strided<R> x(n, inc, size_t(4 * ((n + k) % 4)));  // x at every offset within 16 bytes
          x.set(x0);
          {
            vt::ReadFence<R> fence(b.a);
            f(&l.u, &l.t, &l.d, &n, &k, b.a.data(), &lda, x.buf.data(), &inc);
          }
          std::vector<R> want = x0;
          if (solve)
            solve_model(b, row, unit, inc == 1, want);
          else
            multiply_model(b, row, unit, inc == 1, want, x.at(1));
          const auto got = x.get();
          for (i64 i = 0; i < n; ++i)
            ASSERT_TRUE(vt::same_bits(got[i], want[i]))
                << (solve ? "tbsv " : "tbmv ") << l.u << l.t << l.d << " n=" << n << " k=" << k << " inc=" << inc
                << " i=" << i + 1 << ": " << vt::hex(got[i]) << " want " << vt::hex(want[i]);
          ASSERT_TRUE(x.gaps_intact());
          ASSERT_TRUE(b.a.canaries_intact());
        }
    }
  }
}

TEST(TbReal, MultiplyMatchesModelBitForBitFloat) { run_model_sweep<float>(false); }
TEST(TbReal, MultiplyMatchesModelBitForBitDouble) { run_model_sweep<double>(false); }
TEST(TbReal, SolveMatchesModelBitForBitFloat) { run_model_sweep<float>(true); }
TEST(TbReal, SolveMatchesModelBitForBitDouble) { run_model_sweep<double>(true); }

// ---- the reference BLAS ----

template <class R>
void run_reference(bool solve) {
  vt::Rng rng(solve ? 17 : 15);
  auto* f = ours<R>(solve ? "tbsv" : "tbmv");
  auto* g = reference<R>(solve ? "tbsv" : "tbmv");
  const double eps = std::numeric_limits<R>::epsilon();
  for (const char* u = "UuLl"; *u; ++u)
    for (const char* t = "NnTtCc"; *t; ++t)
      for (const char* d = "NnUu"; *d; ++d)
        for (i64 n : {1, 5, 10, 23})
          for (i64 k : {i64(0), i64(1), i64(3), i64(9), n - 1, n + 1})
            for (i64 inc : incs) {
              if (k < 0) continue;
              const bool upper = *u == 'U' || *u == 'u', unit = *d == 'U' || *d == 'u';
              const bool row = !(*t == 'N' || *t == 'n');
              const i64 lda = k + 2;
              band<R> b(n, k, lda, upper);
              fill(b, false, rng,
                   [&] { return R(rng.uniform(0.1, 1) / double(k + 1)) * (rng.uniform() < 0 ? -1 : 1); });
              // The reference reads the stored diagonal as given for a unit diagonal never; our
              // NaN elsewhere stays unread by both.
              std::vector<R> x0(n);
              for (auto& v : x0) v = R(rng.uniform(0.5, 1)) * (rng.uniform() < 0 ? -1 : 1);
              strided<R> a(n, inc), c(n, inc);
              a.set(x0);
              c.set(x0);
              f(u, t, d, &n, &k, b.a.data(), &lda, a.buf.data(), &inc);
              g(u, t, d, &n, &k, b.a.data(), &lda, c.buf.data(), &inc, 1, 1, 1);
              ASSERT_TRUE(a.gaps_intact());
              const auto got = a.get(), ref = c.get();
              const bool exact = !row && (solve || upper || inc != 1);
              auto opA = [&](i64 i, i64 j) -> long double {
                const i64 r = row ? j : i, cc = row ? i : j;
                if (!b.in(r, cc)) return 0;
                if (r == cc && unit) return 1;
                return b.A(r, cc);
              };
              for (i64 i = 1; i <= n; ++i) {
                if (exact) {
                  ASSERT_TRUE(vt::same_bits(got[i - 1], ref[i - 1]))
                      << *u << *t << *d << " n=" << n << " k=" << k << " inc=" << inc << " i=" << i;
                  continue;
                }
                long double bound = 0, resid = 0;
                const auto& v = solve ? got : x0;
                for (i64 j = 1; j <= n; ++j) {
                  resid += opA(i, j) * v[j - 1];
                  bound += std::fabs(opA(i, j) * v[j - 1]);
                }
                if (solve) {
                  resid -= x0[i - 1];
                  bound += std::fabs(x0[i - 1]);
                  ASSERT_LE(std::fabs(resid), 4 * (k + 1) * eps * bound)
                      << *u << *t << *d << n << ' ' << k << ' ' << inc;
                } else {
                  ASSERT_LE(std::fabs((long double)got[i - 1] - ref[i - 1]), 4 * (k + 1) * eps * bound)
                      << *u << *t << *d << n << ' ' << k << ' ' << inc;
                }
              }
            }
}

TEST(TbReal, MultiplyAgainstReferenceFloat) { run_reference<float>(false); }
TEST(TbReal, MultiplyAgainstReferenceDouble) { run_reference<double>(false); }
TEST(TbReal, SolveAgainstReferenceFloat) { run_reference<float>(true); }
TEST(TbReal, SolveAgainstReferenceDouble) { run_reference<double>(true); }

// ---- fixtures written out from the formulas ----

template <class R>
struct fx {
  band<R> b;
  std::vector<R> x;
  fx(i64 n, i64 k, bool upper, vt::Rng& rng) : b(n, k, k + 1, upper), x(n) {
    fill(b, false, rng, [&] { return tricky<R>(rng); });
    for (auto& v : x) v = tricky<R>(rng);
  }
  R A(i64 i, i64 j) const { return b.A(i, j); }
  R X(i64 i) const { return x[i - 1]; }
  std::vector<R> run(const char* op, char t, i64 inc) const {
    strided<R> s(b.n, inc);
    s.set(x);
    const char u = b.upper ? 'U' : 'L', d = 'N';
    ours<R>(op)(&u, &t, &d, &b.n, &b.k, b.a.data(), &b.lda, s.buf.data(), &inc);
    return s.get();
  }
};

template <class R>
void fixtures() {
  vt::Rng rng(3);
  const bool single = sizeof(R) == 4;
  for (int rep = 0; rep < 20; ++rep) {
    {  // n = 4, k = 3, upper, column form, incx = 1: x(1)*A(1,1) formed first.
      fx<R> f(4, 3, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.X(i); };
      EXPECT_TRUE(vt::same_bits(f.run("tbmv", 'N', 1)[0],
                                ((x(1) * A(1, 1) + A(1, 2) * x(2)) + A(1, 3) * x(3)) + A(1, 4) * x(4)));
    }
    {  // n = 6, k = 2, lower, column form: the full-column pairs take the lower column first.
      fx<R> f(6, 2, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.X(i); };
      EXPECT_TRUE(vt::same_bits(f.run("tbmv", 'N', 1)[4], (x(5) * A(5, 5) + A(5, 3) * x(3)) + A(5, 4) * x(4)));
      EXPECT_TRUE(vt::same_bits(f.run("tbmv", 'N', 2)[4], (x(5) * A(5, 5) + A(5, 4) * x(4)) + A(5, 3) * x(3)));
    }
    {  // Row form, general stride, three band rows.
      fx<R> f(4, 3, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.X(i); };
      const R s = A(4, 4) * x(4);
      const R far_first = ((s + A(1, 4) * x(1)) + A(2, 4) * x(2)) + A(3, 4) * x(3);
      const R near_first = ((s + A(3, 4) * x(3)) + A(2, 4) * x(2)) + A(1, 4) * x(1);
      EXPECT_TRUE(vt::same_bits(f.run("tbmv", 'T', 2)[3], single ? far_first : near_first));
      const R t = x(4);
      const R sfar = (((t - A(1, 4) * x(1)) - A(2, 4) * x(2)) - A(3, 4) * x(3));
      const R snear = (((t - A(3, 4) * x(3)) - A(2, 4) * x(2)) - A(1, 4) * x(1));
      // The solve needs the solved x(1..3): check with the values the routine produced.
      const auto z = f.run("tbsv", 'T', 2);
      auto Z = [&](i64 i) { return z[i - 1]; };
      const R zfar = (((t - A(1, 4) * Z(1)) - A(2, 4) * Z(2)) - A(3, 4) * Z(3)) / A(4, 4);
      const R znear = (((t - A(3, 4) * Z(3)) - A(2, 4) * Z(2)) - A(1, 4) * Z(1)) / A(4, 4);
      (void)sfar;
      (void)snear;
      EXPECT_TRUE(vt::same_bits(Z(4), single ? znear : zfar));
    }
    {  // Upper, column form, n = 3, k = 2, both strides.
      fx<R> f(3, 2, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.X(i); };
      const R y3 = x(3) / A(3, 3);
      const R y2 = (x(2) - y3 * A(2, 3)) / A(2, 2);
      const R y1 = ((x(1) - y3 * A(1, 3)) - y2 * A(1, 2)) / A(1, 1);
      for (i64 inc : incs) {
        const auto z = f.run("tbsv", 'N', inc);
        EXPECT_TRUE(vt::same_bits(z[2], y3) && vt::same_bits(z[1], y2) && vt::same_bits(z[0], y1)) << inc;
      }
    }
    {  // Lower, row form, incx = 1, k = 3: the pair (j-1, j) = (2, 3) of n = 7 (d = 4).
      fx<R> f(7, 3, false, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      const auto z = f.run("tbsv", 'T', 1);
      auto Y = [&](i64 i) { return z[i - 1]; };
      const i64 j = 4;
      const R two = ((f.X(j) - A(j + 3, j) * Y(j + 3)) - A(j + 2, j) * Y(j + 2)) + (R(0) - A(j + 1, j) * Y(j + 1));
      const R one = ((f.X(j) - A(j + 3, j) * Y(j + 3)) - A(j + 2, j) * Y(j + 2)) - A(j + 1, j) * Y(j + 1);
      EXPECT_TRUE(vt::same_bits(Y(j), (single ? two : one) / A(j, j)));
    }
    {  // Upper, row form, incx = 1, n = 3, k = 1: column 1 alone, then the pair (2, 3).
      fx<R> f(3, 1, true, rng);
      auto A = [&](i64 i, i64 j) { return f.A(i, j); };
      auto x = [&](i64 i) { return f.X(i); };
      const auto z = f.run("tbsv", 'T', 1);
      const R y1 = x(1) / A(1, 1), y2 = (x(2) - A(1, 2) * y1) / A(2, 2), y3 = (x(3) - A(2, 3) * y2) / A(3, 3);
      EXPECT_TRUE(vt::same_bits(z[0], y1) && vt::same_bits(z[1], y2) && vt::same_bits(z[2], y3));
    }
  }
}

TEST(TbReal, FixturesFloat) { fixtures<float>(); }
TEST(TbReal, FixturesDouble) { fixtures<double>(); }

// The eight-sum blocks, written out for 8 and 9 band rows of the multiply (lower, general stride):
// single precision chains eight scalars and then takes the leftover farthest-first, double
// precision combines (P + Q) + (R + S) by lane.
template <class R>
void eight_sums() {
  vt::Rng rng(11);
  for (int rep = 0; rep < 20; ++rep)
    for (i64 rows : {7, 8, 9, 16, 17}) {
      const i64 n = rows + 1, k = rows;
      fx<R> f(n, k, false, rng);
      const auto got = f.run("tbmv", 'T', -1);
      R p[17];
      for (i64 q = 0; q < rows; ++q) p[q] = f.A(q + 2, 1) * f.X(q + 2);
      const R s0 = f.A(1, 1) * f.X(1);
      R want;
      if (rows < 8) {
        want = s0;
        if (sizeof(R) == 4)
          for (i64 q = rows - 1; q >= 0; --q) want = want + p[q];
        else
          for (i64 q = 0; q < rows; ++q) want = want + p[q];
      } else {
        R s[8] = {s0, 0, 0, 0, 0, 0, 0, 0};
        for (i64 q = 0; q < rows / 8 * 8; ++q) s[q % 8] = s[q % 8] + p[q];
        if (sizeof(R) == 4)
          want = ((((((s[0] + s[1]) + s[2]) + s[3]) + s[4]) + s[5]) + s[6]) + s[7];
        else
          want = ((s[0] + s[2]) + (s[4] + s[6])) + ((s[1] + s[3]) + (s[5] + s[7]));
        if (rows % 8 == 1) want = want + p[rows - 1];
      }
      EXPECT_TRUE(vt::same_bits(got[0], want)) << rows << ": " << vt::hex(got[0]) << " want " << vt::hex(want);
    }
}

TEST(TbReal, EightSumBlocksFloat) { eight_sums<float>(); }
TEST(TbReal, EightSumBlocksDouble) { eight_sums<double>(); }

// ---- edge cases ----

template <class R>
void edges() {
  const i64 zero = 0, one = 1, k1 = 1;
  R* bad = reinterpret_cast<R*>(std::uintptr_t(8));
  for (const char* op : {"tbmv", "tbsv"}) ours<R>(op)("U", "N", "N", &zero, &k1, bad, &one, bad, &one);

  const R inf = std::numeric_limits<R>::infinity();
  for (const char* op : {"tbmv", "tbsv"})
    for (i64 inc : incs) {
      // Upper, k = 1, n = 2: A(1,2) = Inf. Column form with x(2) = 0, row form with x(1) = 0.
      band<R> b(2, 1, 2, true);
      b.set(1, 1) = 1;
      b.set(2, 2) = 1;
      b.set(1, 2) = inf;
      const i64 n = 2, lda = 2;
      strided<R> x(2, inc);
      x.set({R(1), R(0)});
      ours<R>(op)("U", "N", "N", &n, &k1, b.a.data(), &lda, x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[0])) << op << inc;
      x.set({R(0), R(1)});
      ours<R>(op)("u", "t", "n", &n, &k1, b.a.data(), &lda, x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[1])) << op << inc;
    }
  // A zero pivot with a zero right-hand side gives NaN (the reference skips the column: 0).
  for (const char* t : {"N", "T"})
    for (i64 inc : incs) {
      band<R> b(2, 1, 2, false);
      b.set(1, 1) = 0;
      b.set(2, 1) = 1;
      b.set(2, 2) = 2;
      const i64 n = 2, lda = 2;
      strided<R> x(2, inc);
      x.set({t[0] == 'N' ? R(0) : R(0.5), R(1)});
      ours<R>("tbsv")("L", t, "N", &n, &k1, b.a.data(), &lda, x.buf.data(), &inc);
      EXPECT_TRUE(std::isnan(x.get()[0])) << t << inc;
    }
}

TEST(TbReal, EdgeCasesFloat) { edges<float>(); }
TEST(TbReal, EdgeCasesDouble) { edges<double>(); }

// ---- the row-form solve pairs on the unit stride, against guarded pages ----

// The unit-stride transposed solve (its pairs taken two at a time on wide bands where four full
// columns follow one another) bit for bit against the model, for n and k such that every count of
// pairs modulo two, the short bands (k = 0..5), the widths around the two-pair threshold and one
// or two groups of six pairs come up, with the band array and x each placed against a
// no-access page on either side and x at every offset within 16 bytes (the end side of an array
// lies at the page boundary only at offset zero).
template <class R>
void guarded_row_pairs() {
  vt::Rng rng(913);
  struct shape {
    i64 n, k;
  };
  std::vector<shape> shapes;
  for (i64 n : {9, 10, 11, 12, 29, 30, 31, 32})
    for (i64 k : {0, 1, 2, 3, 4, 5, 8, 13}) shapes.push_back({n, k});
  // Wide bands, where the pairs go two at a time: 0..3 pairs beyond the first two, every odd one.
  for (i64 k : {127, 128, 129, 130, 131})
    for (i64 extra = 3; extra <= 10; ++extra) shapes.push_back({k + extra, k});
  // And where the double-precision upper pairs go six at a time: one or two groups of twelve full
  // columns, the columns left in pairs and the odd one.
  for (i64 k : {127, 128, 133})
    for (i64 extra : {11, 12, 13, 14, 17, 23, 24, 25, 26, 27, 30}) shapes.push_back({k + extra, k});
  for (const auto& [n, k] : shapes)
    for (bool upper : {true, false})
      for (bool unit : {false, true})
        for (vt::page_side side : vt::page_sides)
          for (size_t shift : {size_t(0), size_t(1), size_t(4), size_t(8), size_t(12)}) {
            const i64 lda = k + 1, one = 1;
            band<R> b(n, k, lda, upper);
            fill(b, unit, rng, [&] { return tricky<R>(rng) / R(4 * (k + 1)); });
            vt::PageGuarded<unsigned char> a(b.a.size() * sizeof(R), side, shift);
            std::memcpy(a.data(), b.a.data(), b.a.size() * sizeof(R));
            std::vector<R> x0(n);
            for (auto& v : x0) v = tricky<R>(rng);
            vt::PageGuarded<unsigned char> x(size_t(n) * sizeof(R), side, (shift * 3) % 16);
            std::memcpy(x.data(), x0.data(), size_t(n) * sizeof(R));
            const char u = upper ? 'U' : 'L', t = 'T', d = unit ? 'U' : 'N';
            ours<R>("tbsv")(&u, &t, &d, &n, &k, reinterpret_cast<const R*>(static_cast<void*>(a.data())), &lda,
                            reinterpret_cast<R*>(static_cast<void*>(x.data())), &one);
            std::vector<R> want = x0, got(n);
            solve_model(b, true, unit, true, want);
            std::memcpy(got.data(), x.data(), size_t(n) * sizeof(R));
            for (i64 i = 0; i < n; ++i)
              ASSERT_TRUE(vt::same_bits(got[i], want[i]))
                  << u << t << d << " n=" << n << " k=" << k << " shift=" << shift << " i=" << i + 1 << ": "
                  << vt::hex(got[i]) << " want " << vt::hex(want[i]);
            ASSERT_TRUE(a.canaries_intact());
            ASSERT_TRUE(x.canaries_intact());
          }
}

TEST(TbReal, RowSolvePairsGuardedFloat) { guarded_row_pairs<float>(); }
TEST(TbReal, RowSolvePairsGuardedDouble) { guarded_row_pairs<double>(); }

}  // namespace
