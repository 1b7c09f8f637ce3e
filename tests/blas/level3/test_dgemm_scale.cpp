// Scaling of C (vek_blas_qj_dgemm_mscale) and the plain double-precision GEMM
// (vek_blas_qj_dgemm_pst).
//
// Every call is compared bit for bit (NaN matching any NaN) with a plain scalar model written from
// the rules the routines follow, reading the operands' real addresses where the rules depend on
// them:
//   - mscale: C := beta*C, or +0.0 without reading C when beta compares equal to zero;
//   - pst, m or n not positive: nothing; k <= 0: only the beta pass (beta = 1 leaves C, beta = 0
//     stores +0.0, anything else gives beta*C);
//   - pst, update form (NN, NT): beta pass, then for each column and each l in increasing order
//     t = alpha*b(l, j) once and C(i, j) += t*A(i, l); except, for odd n, m >= 3 and C(0, n-1) at 8
//     bytes past a 16-byte boundary, that element adds the products of each step of eight as
//     ((((C + p1) + p2) + p3) + p4) + (((p5 + p6) + p7) + p8);
//   - pst, dot form (TN, TT): split sums whose step, partial count and peel depend on the block
//     an element falls in and on the address of its peel column (TN), or group sums of four
//     split-summed without peel (TT); then beta*C + alpha*s, or alpha*s for beta = 0.
// The sweeps cover every size 0..11 of m and n with k 0..40 in all four cases and every spelling
// of the options, operands placed on, half-way into and off the 16-byte grid, leading dimensions
// of both parities, and the listed alphas and betas; the rows below m and the columns beyond n
// must stay untouched. The reference BLAS checks the same products within a rounding-error bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using pst_fn = decltype(vek_blas_qj_dgemm_pst);
using mscale_fn = decltype(vek_blas_qj_dgemm_mscale);

const double qnan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double snan = std::numeric_limits<double>::signaling_NaN();

pst_fn* pst() {
  static pst_fn* f = VEK_FN(vek_blas_qj_dgemm_pst);
  return f;
}
mscale_fn* mscale() {
  static mscale_fn* f = VEK_FN(vek_blas_qj_dgemm_mscale);
  return f;
}
pst_fn* oracle_dgemm() {
  static pst_fn* f = oracle::get<pst_fn>(oracle::lib::ref64, "dgemm_");
  return f;
}

bool same(double x, double y) { return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y)); }
unsigned phase16(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15u); }
bool as_stored(char t) { return t == 'N' || t == 'n'; }

// ======================================================================================
// The model
// ======================================================================================

// Split sum of x with step S, W partial sums and peel p; the plain sum from +0.0 when seq is set or
// there are fewer than p + S terms.
double split_sum(const std::vector<double>& x, int p, int S, int W, bool seq) {
  const int K = static_cast<int>(x.size());
  double s = 0.0;
  if (seq || K < p + S) {
    for (double v : x) s = s + v;
    return s;
  }
  double P[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int l = 0;
  for (; l < p; ++l) P[0] = P[0] + x[l];
  const int dealt_end = p + S * ((K - p) / S);
  for (; l < dealt_end; ++l) P[(l - p) % W] = P[(l - p) % W] + x[l];
  if (W == 2) s = P[0] + P[1];
  else if (W == 4) s = (P[0] + P[2]) + (P[1] + P[3]);
  else s = ((P[0] + P[2]) + (P[4] + P[6])) + ((P[1] + P[3]) + (P[5] + P[7]));
  for (; l < K; ++l) s = s + x[l];
  return s;
}

// Operands of one call: values (as the routine sees them) and the addresses they lie at.
struct operands {
  char ta, tb;
  i64 m, n, k;
  double alpha, beta;
  std::vector<double> a;
  const double* a_at;
  i64 lda;
  std::vector<double> b;
  const double* b_at;
  i64 ldb;
  const double* c_at;
  i64 ldc;
};

// The model of pst applied to C (the values of the caller's C, laid out like it).
void model_pst(const operands& o, std::vector<double>& C) {
  const i64 m = o.m, n = o.n, k = o.k, lda = o.lda, ldb = o.ldb, ldc = o.ldc;
  if (m <= 0 || n <= 0) return;
  auto c = [&](i64 i, i64 j) -> double& { return C[i + j * ldc]; };
  auto A = [&](i64 r, i64 col) { return o.a[r + col * lda]; };  // as stored
  auto B = [&](i64 r, i64 col) { return o.b[r + col * ldb]; };  // as stored
  const double alpha = o.alpha, beta = o.beta;
  if (k <= 0) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i)
        if (beta == 0.0) c(i, j) = 0.0;
        else if (beta != 1.0) c(i, j) = beta * c(i, j);
    return;
  }
  const bool ta = !as_stored(o.ta), tb = !as_stored(o.tb);
  if (!ta) {
    auto bl = [&](i64 l, i64 j) { return tb ? B(j, l) : B(l, j); };
    const bool grouped = n % 2 == 1 && m >= 3 && phase16(o.c_at + (n - 1) * ldc) == 8;
    for (i64 j = 0; j < n; ++j) {
      for (i64 i = 0; i < m; ++i)
        if (beta == 0.0) c(i, j) = 0.0;
        else if (beta != 1.0) c(i, j) = beta * c(i, j);
      for (i64 l = 0; l < k; ++l) {
        const double t = alpha * bl(l, j);
        for (i64 i = 0; i < m; ++i) {
          if (grouped && i == 0 && j == n - 1) continue;
          c(i, j) = c(i, j) + t * A(i, l);
        }
      }
    }
    if (grouped) {
      const i64 j = n - 1;
      double x = c(0, j);
      i64 l = 0;
      for (; l + 8 <= k; l += 8) {
        double p[8];
        for (int q = 0; q < 8; ++q) p[q] = (alpha * bl(l + q, j)) * A(0, l + q);
        x = ((((x + p[0]) + p[1]) + p[2]) + p[3]) + (((p[4] + p[5]) + p[6]) + p[7]);
      }
      for (; l < k; ++l) x = x + (alpha * bl(l, j)) * A(0, l);
      c(0, j) = x;
    }
    return;
  }
  for (i64 j = 0; j < n; ++j) {
    for (i64 i = 0; i < m; ++i) {
      double s;
      if (!tb) {
        std::vector<double> x(k);
        for (i64 l = 0; l < k; ++l) x[l] = A(l, i) * B(l, j);
        const double* peel_col;
        int S, W;
        const bool pair_col = j < 2 * (n / 2);
        const i64 m4 = 4 * (m / 4);
        if (pair_col && i < 2 * (m / 2)) {
          peel_col = o.a_at + (i | 1) * lda, S = 2, W = 2;
        } else if (pair_col) {
          peel_col = o.a_at + i * lda, S = 8, W = j % 2 == 0 ? 4 : 2;
        } else if (i < m4) {
          peel_col = o.b_at + j * ldb, S = 2, W = 2;
        } else if (m % 4 >= 2 && i < m4 + 2) {
          peel_col = o.b_at + j * ldb, S = 8, W = i == m4 ? 4 : 2;
        } else {
          peel_col = o.b_at + j * ldb, S = 8, W = 8;
        }
        const unsigned ph = phase16(peel_col);
        s = split_sum(x, ph == 8 ? 1 : 0, S, W, (ph & 7u) != 0);
      } else {
        const i64 G = k / 4;
        auto u = [&](i64 l) { return A(l, i) * B(j, l); };
        std::vector<double> g(G);
        for (i64 q = 0; q < G; ++q) g[q] = ((u(4 * q) + u(4 * q + 1)) + u(4 * q + 2)) + u(4 * q + 3);
        const bool pair_col = j < 2 * (n / 2);
        s = split_sum(g, 0, pair_col ? 2 : 8, pair_col ? 2 : 4, false);
        for (i64 l = 4 * G; l < k; ++l) s = s + u(l);
      }
      c(i, j) = beta == 0.0 ? alpha * s : beta * c(i, j) + alpha * s;
    }
  }
}

// ======================================================================================
// Running one call
// ======================================================================================

// Where the operands lie: byte offsets past a 64-byte boundary and leading-dimension padding.
struct placement {
  size_t off_a = 0, off_b = 0, off_c = 0;
  i64 pad_a = 0, pad_b = 0, pad_c = 0;
};

// How C is filled before the call.
enum class c_fill { random, specials };

struct call {
  char ta = 'N', tb = 'N';
  i64 m = 0, n = 0, k = 0;
  double alpha = 1.0, beta = 1.0;
  placement at;
  c_fill fill = c_fill::random;
  bool oracle = true;
};

std::string describe(const call& cl) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "pst(%c%c m=%lld n=%lld k=%lld alpha=%g beta=%g; A +%zu pad %lld, B +%zu pad %lld, C +%zu pad %lld)",
                cl.ta, cl.tb, (long long)cl.m, (long long)cl.n, (long long)cl.k, cl.alpha, cl.beta, cl.at.off_a,
                (long long)cl.at.pad_a, cl.at.off_b, (long long)cl.at.pad_b, cl.at.off_c, (long long)cl.at.pad_c);
  return buf;
}

// The result of one call of pst: C after the call, and the model's C.
struct outcome {
  std::vector<double> got, want;
};

// A prepared call: operand buffers filled from rng at their placements; run() calls pst and checks
// the model, the untouched parts of C, every canary and (optionally) the reference BLAS.
class pst_case {
 public:
  pst_case(const call& cl, vt::Rng& rng)
      : cl_(cl),
        rows_a_(as_stored(cl.ta) ? cl.m : cl.k),
        cols_a_(as_stored(cl.ta) ? cl.k : cl.m),
        rows_b_(as_stored(cl.tb) ? cl.k : cl.n),
        cols_b_(as_stored(cl.tb) ? cl.n : cl.k),
        lda_(std::max<i64>(rows_a_, 1) + cl.at.pad_a),
        ldb_(std::max<i64>(rows_b_, 1) + cl.at.pad_b),
        ldc_(std::max<i64>(cl.m, 1) + cl.at.pad_c),
        a_(static_cast<size_t>(lda_ * std::max<i64>(cols_a_, 0)), cl.at.off_a),
        b_(static_cast<size_t>(ldb_ * std::max<i64>(cols_b_, 0)), cl.at.off_b),
        c_(static_cast<size_t>(ldc_ * (std::max<i64>(cl.n, 0) + 1)), cl.at.off_c) {
    std::vector<double> v(a_.size());
    rng.fill(v.data(), v.size());
    a_.assign(v);
    v.resize(b_.size());
    rng.fill(v.data(), v.size());
    b_.assign(v);
    v.resize(c_.size());
    rng.fill(v.data(), v.size());
    if (cl.fill == c_fill::specials) {
      const double special[] = {qnan, inf, -inf, -0.0, snan};
      for (size_t q = 0; q < v.size(); ++q)
        if (q % 2 == 0) v[q] = special[(q / 2) % 5];
    }
    c_.assign(v);
  }

  std::vector<double> a_values() const { return a_.values(); }
  std::vector<double> b_values() const { return b_.values(); }
  vt::Guarded<double>& a() { return a_; }
  vt::Guarded<double>& b() { return b_; }
  vt::Guarded<double>& c() { return c_; }
  i64 lda() const { return lda_; }
  i64 ldb() const { return ldb_; }
  i64 ldc() const { return ldc_; }

  operands model_operands() const {
    return operands{cl_.ta, cl_.tb, cl_.m,    cl_.n,       cl_.k,    cl_.alpha, cl_.beta, a_.values(),
                    a_.data(), lda_,  b_.values(), b_.data(), ldb_, c_.data(), ldc_};
  }

  // Calls pst and checks everything; fills out with C after the call and the model's C.
  ::testing::AssertionResult run(outcome* out = nullptr) {
    const std::vector<double> before = c_.values();
    std::vector<double> want = before;
    model_pst(model_operands(), want);

    const char ta = cl_.ta, tb = cl_.tb;
    pst()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta, c_.data(),
          &ldc_);
    const std::vector<double> got = c_.values();
    if (out) *out = outcome{got, want};

    if (!a_.canaries_intact() || !b_.canaries_intact() || !c_.canaries_intact())
      return ::testing::AssertionFailure() << describe(cl_) << ": wrote outside the operands";
    for (i64 j = 0; j <= std::max<i64>(cl_.n, 0); ++j) {
      for (i64 i = 0; i < ldc_; ++i) {
        const size_t q = static_cast<size_t>(i + j * ldc_);
        const bool inside = i < cl_.m && j < cl_.n;
        if (!inside && !vt::same_bits(got[q], before[q]))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j
                                               << ") outside the block changed";
        if (inside && !same(got[q], want[q]))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << vt::hex(got[q])
                                               << ", model " << vt::hex(want[q]);
      }
    }
    if (cl_.oracle && cl_.fill == c_fill::random && cl_.m > 0 && cl_.n > 0) return check_oracle(before, got);
    return ::testing::AssertionSuccess();
  }

 private:
  // The reference BLAS on the same operands, within a rounding-error bound per element.
  ::testing::AssertionResult check_oracle(const std::vector<double>& before, const std::vector<double>& got) {
    std::vector<double> ref = before;
    const char ta = as_stored(cl_.ta) ? 'N' : 'T', tb = as_stored(cl_.tb) ? 'N' : 'T';
    const i64 ldc = ldc_;
    oracle_dgemm()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta,
                   ref.data(), &ldc);
    const std::vector<double> av = a_.values(), bv = b_.values();
    const double eps = std::numeric_limits<double>::epsilon();
    for (i64 j = 0; j < cl_.n; ++j) {
      for (i64 i = 0; i < cl_.m; ++i) {
        const size_t q = static_cast<size_t>(i + j * ldc_);
        double mag = 0.0;
        for (i64 l = 0; l < cl_.k; ++l) {
          const double x = as_stored(cl_.ta) ? av[i + l * lda_] : av[l + i * lda_];
          const double y = as_stored(cl_.tb) ? bv[l + j * ldb_] : bv[j + l * ldb_];
          mag += std::fabs(x * y);
        }
        const double bound =
            2.0 * (std::max<i64>(cl_.k, 0) + 4) * eps * (std::fabs(cl_.alpha) * mag + std::fabs(cl_.beta * before[q]));
        if (std::isnan(ref[q]) || std::isnan(got[q])) {
          if (std::isnan(ref[q]) != std::isnan(got[q]))
            return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                                 << ", reference " << ref[q];
          continue;
        }
        if (!(std::fabs(got[q] - ref[q]) <= bound))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                               << ", reference " << ref[q] << " beyond " << bound;
      }
    }
    return ::testing::AssertionSuccess();
  }

  call cl_;
  i64 rows_a_, cols_a_, rows_b_, cols_b_, lda_, ldb_, ldc_;
  vt::Guarded<double> a_, b_, c_;
};

::testing::AssertionResult run_pst(const call& cl, vt::Rng& rng, outcome* out = nullptr) {
  pst_case pc(cl, rng);
  return pc.run(out);
}

// ======================================================================================
// mscale
// ======================================================================================

struct scale_case {
  i64 m, n, pad;
  size_t off;
  double beta;
};

::testing::AssertionResult run_mscale(const scale_case& sc, vt::Rng& rng) {
  const i64 ldc = std::max<i64>(sc.m, 1) + sc.pad;
  const i64 cols = std::max<i64>(sc.n, 0) + 1;
  vt::Guarded<double> c(static_cast<size_t>(ldc * cols), sc.off);
  std::vector<double> v(c.size());
  rng.fill(v.data(), v.size());
  const double special[] = {qnan, inf, -inf, -0.0, 0.0};
  for (size_t q = 0; q < v.size(); q += 4) v[q] = special[(q / 4) % 5];
  c.assign(v);
  mscale()(&sc.m, &sc.n, &sc.beta, c.data(), &ldc);
  const std::vector<double> got = c.values();
  char what[128];
  std::snprintf(what, sizeof what, "mscale(m=%lld n=%lld beta=%g ldc=%lld, C +%zu)", (long long)sc.m, (long long)sc.n,
                sc.beta, (long long)ldc, sc.off);
  if (!c.canaries_intact()) return ::testing::AssertionFailure() << what << ": wrote outside C";
  for (i64 j = 0; j < cols; ++j) {
    for (i64 i = 0; i < ldc; ++i) {
      const size_t q = static_cast<size_t>(i + j * ldc);
      const bool inside = i < sc.m && j < sc.n;
      if (!inside) {
        if (!vt::same_bits(got[q], v[q]))
          return ::testing::AssertionFailure() << what << ": C(" << i << ", " << j << ") outside the block changed";
        continue;
      }
      const double want = sc.beta == 0.0 ? 0.0 : sc.beta * v[q];
      if (!same(got[q], want))
        return ::testing::AssertionFailure() << what << ": C(" << i << ", " << j << ") = " << vt::hex(got[q])
                                             << ", want " << vt::hex(want);
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(DgemmScaleMscale, EveryElementScaledOrClearedAcrossShapesAndPlacements) {
  vt::Rng rng(11);
  const double betas[] = {0.0, -0.0, 1.0, 2.5, -1.5, qnan, inf, 1e-310};
  const i64 ms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 33};
  int failures = 0;
  for (i64 m : ms)
    for (i64 n = 0; n <= 5; ++n)
      for (i64 pad : {0, 1, 2})
        for (size_t off : {0u, 8u, 4u})
          for (double beta : betas) {
            auto r = run_mscale({m, n, pad, off, beta}, rng);
            EXPECT_TRUE(r);
            if (!r && ++failures > 5) return;
          }
}

// No shortcut for beta = 1: every element is multiplied, which a signalling NaN shows by coming
// back quiet, while the other elements keep their bits.
TEST(DgemmScaleMscale, UnitBetaStillMultiplies) {
  vt::Guarded<double> c(6, 8);
  const double vals[] = {snan, 1.5, -0.0, snan, inf, 3.0};
  for (int q = 0; q < 6; ++q) c[q] = vals[q];
  const i64 m = 3, n = 2, ldc = 3;
  const double beta = 1.0;
  mscale()(&m, &n, &beta, c.data(), &ldc);
  for (int q = 0; q < 6; ++q) {
    if (std::isnan(vals[q])) EXPECT_FALSE(vt::same_bits(c[q], vals[q])) << "element " << q << " was not multiplied";
    else EXPECT_BITEQ(c[q], vals[q]);
  }
  EXPECT_TRUE(c.canaries_intact());
}

TEST(DgemmScaleMscale, EmptyOrNegativeSizesTouchNothing) {
  vt::Rng rng(12);
  for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}, {3, -2}, {0, 0}})
    for (double beta : {0.0, qnan, 2.0}) EXPECT_TRUE(run_mscale({m, n, 1, 8, beta}, rng));
}

// ======================================================================================
// pst
// ======================================================================================

struct form {
  const char* name;
  char ta, tb;
  const char* spellings_a;
  const char* spellings_b;
};
const form forms[] = {
    {"NN", 'N', 'N', "Nn", "Nn"},
    {"NT", 'N', 'T', "Nn", "TtCc"},
    {"TN", 'T', 'N', "TtCc", "Nn"},
    {"TT", 'T', 'T', "TtCc", "TtCc"},
};

void PrintTo(const form& f, std::ostream* os) { *os << f.name; }

class DgemmScalePstForm : public ::testing::TestWithParam<form> {};

// Placements drawn for the sweeps: mostly on or half-way into the 16-byte grid, sometimes off the
// 8-byte grid (the sequential rule of the dot form), leading dimensions of both parities.
placement draw_placement(vt::Rng& rng) {
  const size_t offs[] = {0, 8, 0, 8, 0, 8, 4, 12};
  auto pick = [&](auto& arr) { return arr[rng.engine()() % (sizeof arr / sizeof arr[0])]; };
  const i64 pads[] = {0, 1, 0, 1, 2, 3};
  placement p;
  p.off_a = pick(offs), p.off_b = pick(offs), p.off_c = pick(offs);
  p.pad_a = pick(pads), p.pad_b = pick(pads), p.pad_c = pick(pads);
  return p;
}

TEST_P(DgemmScalePstForm, ModelOrderForEverySizeUpTo11ByDepth40) {
  const form f = GetParam();
  vt::Rng rng(100 + f.ta * 3 + f.tb);
  const double alphas[] = {1.0, -1.0, 0.75, 0.0};
  const double betas[] = {0.0, -0.0, 1.0, 2.5, qnan};
  int failures = 0;
  for (i64 m = 0; m <= 11; ++m)
    for (i64 n = 0; n <= 11; ++n)
      for (i64 k = 0; k <= 40; ++k) {
        call cl;
        cl.ta = f.spellings_a[rng.engine()() % std::strlen(f.spellings_a)];
        cl.tb = f.spellings_b[rng.engine()() % std::strlen(f.spellings_b)];
        cl.m = m, cl.n = n, cl.k = k;
        cl.alpha = alphas[rng.engine()() % 4];
        cl.beta = betas[rng.engine()() % 5];
        cl.at = draw_placement(rng);
        auto r = run_pst(cl, rng);
        EXPECT_TRUE(r);
        if (!r && ++failures > 5) return;
      }
}

TEST_P(DgemmScalePstForm, ModelOrderForLargerShapes) {
  const form f = GetParam();
  vt::Rng rng(200 + f.ta * 3 + f.tb);
  struct shape {
    i64 m, n, k;
  };
  // Beyond the sweep: several blocks of depth for few rows (3 x 9, 2 x 11, 2 x 2), the rows taken in
  // several chunks in the dot form (61 x 3 by 700, 70 x 5 by 400), and wider blocks of every kind.
  const shape shapes[] = {{17, 13, 67}, {33, 7, 100}, {64, 65, 9},   {5, 40, 129}, {100, 3, 50}, {3, 100, 33},
                          {2, 2, 1000}, {3, 9, 150},  {2, 11, 200}, {61, 3, 700}, {70, 5, 400}};
  for (const shape& s : shapes)
    for (int rep = 0; rep < 2; ++rep) {
      call cl;
      cl.ta = f.ta, cl.tb = f.tb, cl.m = s.m, cl.n = s.n, cl.k = s.k;
      cl.alpha = rep ? -0.75 : 1.0;
      cl.beta = rep ? 2.5 : 1.0;
      cl.at = draw_placement(rng);
      EXPECT_TRUE(run_pst(cl, rng));
    }
}

// With k = 0 only beta acts: C unchanged bit for bit for beta = 1 (signalling NaNs and -0.0
// included), +0.0 for beta = 0 whatever C holds and whatever the sign of alpha, beta*C otherwise
// (so -0.0 stays -0.0 for beta = 2.5, where adding alpha*0 would turn it into +0.0).
TEST_P(DgemmScalePstForm, ZeroDepthAppliesOnlyBeta) {
  const form f = GetParam();
  vt::Rng rng(300);
  for (i64 k : {0, -1})
    for (double alpha : {0.75, -1.0})
      for (double beta : {1.0, 0.0, -0.0, 2.5, qnan}) {
        call cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = 5, cl.n = 3, cl.k = k, cl.alpha = alpha, cl.beta = beta;
        cl.at.pad_c = 2;
        cl.fill = c_fill::specials;
        pst_case pc(cl, rng);
        const std::vector<double> before = pc.c().values();
        outcome out;
        EXPECT_TRUE(pc.run(&out));
        for (i64 j = 0; j < cl.n; ++j)
          for (i64 i = 0; i < cl.m; ++i) {
            const size_t q = static_cast<size_t>(i + j * pc.ldc());
            const double c0 = before[q];
            if (beta == 1.0) EXPECT_TRUE(vt::same_bits(out.got[q], c0)) << "beta 1 must leave C alone";
            else if (beta == 0.0) EXPECT_BITEQ(out.got[q], 0.0);
            else if (beta == 2.5) EXPECT_TRUE(same(out.got[q], 2.5 * c0));
            else EXPECT_TRUE(std::isnan(out.got[q]));
          }
      }
}

// beta = 0: C is never read, so NaN and infinities in it vanish; a NaN beta makes every element NaN.
TEST_P(DgemmScalePstForm, ZeroBetaNeverReadsCAndNanBetaPoisons) {
  const form f = GetParam();
  vt::Rng rng(400);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{1, 1, 1}, {5, 3, 9}, {8, 5, 17}, {11, 7, 4}})
    for (double beta : {0.0, -0.0, qnan}) {
      call cl;
      cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = -1.0, cl.beta = beta;
      cl.at.pad_c = 1;
      cl.fill = c_fill::specials;
      pst_case pc(cl, rng);
      outcome out;
      EXPECT_TRUE(pc.run(&out));
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          const double v = out.got[static_cast<size_t>(i + j * pc.ldc())];
          if (beta == 0.0) EXPECT_TRUE(std::isfinite(v)) << "C(" << i << ", " << j << ") = " << v;
          else EXPECT_TRUE(std::isnan(v));
        }
    }
}

// alpha = 0 is not special: an infinite element of A or B still meets a zero multiplier and
// makes NaN (the update form forms t = 0*Inf; the dot form 0*Inf after the sum).
TEST_P(DgemmScalePstForm, ZeroAlphaStillReadsTheOperands) {
  const form f = GetParam();
  vt::Rng rng(500);
  const i64 m = 5, n = 3, k = 6, i0 = 2, j0 = 1, l0 = 4;
  for (bool in_a : {true, false}) {
    call cl;
    cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = 0.0, cl.beta = 1.0;
    cl.oracle = false;
    pst_case pc(cl, rng);
    if (in_a) pc.a()[as_stored(f.ta) ? i0 + l0 * pc.lda() : l0 + i0 * pc.lda()] = inf;
    else pc.b()[as_stored(f.tb) ? l0 + j0 * pc.ldb() : j0 + l0 * pc.ldb()] = inf;
    outcome out;
    EXPECT_TRUE(pc.run(&out));
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        const bool hit = in_a ? i == i0 : j == j0;
        EXPECT_EQ(std::isnan(out.got[static_cast<size_t>(i + j * pc.ldc())]), hit)
            << (in_a ? "Inf in A" : "Inf in B") << ", C(" << i << ", " << j << ")";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, DgemmScalePstForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<form>& info) { return std::string(info.param.name); });

TEST(DgemmScalePst, EmptySizesTouchNothing) {
  vt::Rng rng(600);
  for (const form& f : forms)
    for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {0, 0}})
      for (double beta : {qnan, 0.0}) {
        call cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = 3, cl.beta = beta;
        cl.at.pad_c = 3;
        EXPECT_TRUE(run_pst(cl, rng));
      }
}

// Every character other than 'N' and 'n' means transposed: the spellings of one case give the same
// bits on the same operands.
TEST(DgemmScalePst, OptionSpellingsAgree) {
  vt::Rng rng(700);
  const char as_is[] = {'N', 'n'};
  const char transposed[] = {'T', 't', 'C', 'c', 'X', '?'};
  for (bool ta : {false, true})
    for (bool tb : {false, true}) {
      call cl;
      cl.ta = ta ? 'T' : 'N', cl.tb = tb ? 'T' : 'N', cl.m = 7, cl.n = 5, cl.k = 19, cl.alpha = 0.75, cl.beta = 2.5;
      pst_case first(cl, rng);
      const std::vector<double> c0 = first.c().values();
      outcome ref;
      ASSERT_TRUE(first.run(&ref));
      const i64 lda = first.lda(), ldb = first.ldb(), ldc = first.ldc();
      for (char sa : ta ? std::vector<char>(transposed, transposed + 6) : std::vector<char>(as_is, as_is + 2))
        for (char sb : tb ? std::vector<char>(transposed, transposed + 6) : std::vector<char>(as_is, as_is + 2)) {
          first.c().assign(c0);
          pst()(&sa, &sb, &cl.m, &cl.n, &cl.k, &cl.alpha, first.a().data(), &lda, first.b().data(), &ldb, &cl.beta,
                first.c().data(), &ldc);
          const std::vector<double> got = first.c().values();
          for (size_t q = 0; q < got.size(); ++q)
            ASSERT_TRUE(vt::same_bits(got[q], ref.got[q])) << "options " << sa << sb << ", element " << q;
        }
    }
}

// The update form's one address-dependent element: for odd n, m >= 3 and C(0, n-1) 8 bytes past a
// 16-byte boundary, the grouped order of the steps of eight is taken, and it does round differently
// from the plain column loop on some data; on a boundary, or with m < 3, the plain loop holds.
TEST(DgemmScalePst, PeeledElementOfLoneColumnTakesGroupedOrder) {
  vt::Rng rng(800);
  const i64 n = 3, k = 24, ldc_even = 6;  // C(0, 2) lies 96 bytes past C: same phase as C
  int differed = 0;
  for (char tb : {'N', 'T'})
    for (i64 m : {2, 3, 5})
      for (size_t off : {0u, 8u})
        for (int rep = 0; rep < 40; ++rep) {
          call cl;
          cl.ta = 'N', cl.tb = tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = rep % 2 ? -0.75 : 1.0, cl.beta = 1.0;
          cl.at.off_c = off, cl.at.pad_c = ldc_even - m;
          cl.oracle = false;
          pst_case pc(cl, rng);
          ASSERT_EQ(phase16(pc.c().data() + (n - 1) * pc.ldc()), off);
          // The plain column loop for the element (0, n-1).
          operands o = pc.model_operands();
          const std::vector<double> before = pc.c().values();
          double plain = before[static_cast<size_t>((n - 1) * pc.ldc())];
          for (i64 l = 0; l < k; ++l) {
            const double bl = tb == 'N' ? o.b[l + (n - 1) * o.ldb] : o.b[(n - 1) + l * o.ldb];
            plain = plain + (cl.alpha * bl) * o.a[0 + l * o.lda];
          }
          outcome out;
          ASSERT_TRUE(pc.run(&out));
          const double got = out.got[static_cast<size_t>((n - 1) * pc.ldc())];
          if (off == 0 || m < 3) EXPECT_BITEQ(got, plain) << "m " << m << ", C +" << off;
          else differed += !vt::same_bits(got, plain);
        }
  EXPECT_GT(differed, 0) << "the grouped order never changed a bit: the data does not tell the orders apart";
}

// TN depends on where A lies (the peel moves with the 16-byte phase of the peel column), TT does
// not: the same values placed 0 and 8 bytes past a boundary.
TEST(DgemmScalePst, DotFormPlacementDependence) {
  vt::Rng rng(900);
  int tn_differed = 0;
  for (char tb : {'N', 'T'})
    for (int rep = 0; rep < 30; ++rep) {
      const i64 m = 6, n = 5, k = 27;
      std::vector<double> results[2];
      std::vector<double> a_vals, b_vals, c_vals;
      for (int shift = 0; shift < 2; ++shift) {
        call cl;
        cl.ta = 'T', cl.tb = tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = 1.0, cl.beta = 1.0;
        cl.at.off_a = shift ? 8 : 0, cl.at.off_b = shift ? 8 : 0;
        cl.at.pad_a = 1;  // lda = k + 1 = 28: even, every column of A in the same phase
        cl.at.pad_b = tb == 'N' ? 1 : 0;
        pst_case pc(cl, rng);
        if (shift == 0) {
          a_vals = pc.a_values(), b_vals = pc.b_values(), c_vals = pc.c().values();
        } else {
          pc.a().assign(a_vals), pc.b().assign(b_vals), pc.c().assign(c_vals);
        }
        outcome out;
        ASSERT_TRUE(pc.run(&out));
        results[shift] = out.got;
      }
      bool equal = true;
      for (size_t q = 0; q < results[0].size(); ++q) equal &= vt::same_bits(results[0][q], results[1][q]);
      if (tb == 'T') EXPECT_TRUE(equal) << "TT changed with the placement";
      else tn_differed += !equal;
    }
  EXPECT_GT(tn_differed, 0) << "TN never rounded differently when moved by 8 bytes";
}

}  // namespace
