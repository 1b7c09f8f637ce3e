// Scaling of C (vek_blas_qj_sgemm_mscale) and the plain single-precision GEMM
// (vek_blas_qj_sgemm_pst).
//
// Every call is compared bit for bit (NaN matching any NaN) with a plain scalar model of the
// rounding order the routines promise, which depends on no address:
//   - mscale: C := beta*C, or +0.0 without reading C when beta compares equal to zero;
//   - pst, m or n not positive: nothing; k <= 0: only the beta pass (beta = 1 leaves C, beta = 0
//     stores +0.0, anything else gives beta*C);
//   - pst, update form (NN, NT): beta pass, then for each column and each l in increasing order
//     t = alpha*b(l, j) once and C(i, j) += t*A(i, l);
//   - pst, dot form (TN, TT): four partial sums P(r) of the products of l = r mod 4 over the first
//     4*floor(k/4) terms, s = (P0 + P2) + (P1 + P3), the k mod 4 last products added one at a
//     time; then beta*C + alpha*s, or alpha*s for beta = 0.
// The sweeps cover every size 0..13 of m and n with k 0..40 in all four cases and every spelling
// of the options, operands placed anywhere in the 16-byte line (also off the 4-byte grid), leading
// dimensions of every residue mod 4, and the listed alphas and betas; the rows below m and the
// columns beyond n must stay untouched. The reference BLAS checks the same products within a
// rounding-error bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using pst_fn = decltype(vek_blas_qj_sgemm_pst);
using mscale_fn = decltype(vek_blas_qj_sgemm_mscale);

const float qnan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
const float snan = std::numeric_limits<float>::signaling_NaN();
const float denormal = 1e-40f;

pst_fn* pst() {
  static pst_fn* f = VEK_FN(vek_blas_qj_sgemm_pst);
  return f;
}
mscale_fn* mscale() {
  static mscale_fn* f = VEK_FN(vek_blas_qj_sgemm_mscale);
  return f;
}
pst_fn* oracle_sgemm() {
  static pst_fn* f = oracle::get<pst_fn>(oracle::lib::ref64, "sgemm_");
  return f;
}

bool same(float x, float y) { return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y)); }
bool as_stored(char t) { return t == 'N' || t == 'n'; }

// ======================================================================================
// The model
// ======================================================================================

// The dot form's sum of the products x(0) .. x(K-1).
float four_partial_sum(const std::vector<float>& x) {
  const size_t K = x.size(), K4 = K / 4 * 4;
  float P[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t l = 0; l < K4; ++l) P[l % 4] = P[l % 4] + x[l];
  float s = (P[0] + P[2]) + (P[1] + P[3]);
  for (size_t l = K4; l < K; ++l) s = s + x[l];
  return s;
}

// The plain sequential sum from +0.0, the order the dot form must NOT take (to tell them apart).
float sequential_sum(const std::vector<float>& x) {
  float s = 0.0f;
  for (float v : x) s = s + v;
  return s;
}

// One call: options, sizes, scalars, and the values of A and B with their leading dimensions.
struct operands {
  char ta, tb;
  i64 m, n, k;
  float alpha, beta;
  std::vector<float> a;
  i64 lda;
  std::vector<float> b;
  i64 ldb;
  i64 ldc;
};

// The model of pst applied to C (the values of the caller's C, laid out like it); sum is the
// dot form's summation.
void model_pst(const operands& o, std::vector<float>& C, float (*sum)(const std::vector<float>&) = four_partial_sum) {
  const i64 m = o.m, n = o.n, k = o.k, lda = o.lda, ldb = o.ldb, ldc = o.ldc;
  if (m <= 0 || n <= 0) return;
  auto c = [&](i64 i, i64 j) -> float& { return C[static_cast<size_t>(i + j * ldc)]; };
  auto A = [&](i64 r, i64 col) { return o.a[static_cast<size_t>(r + col * lda)]; };  // as stored
  auto B = [&](i64 r, i64 col) { return o.b[static_cast<size_t>(r + col * ldb)]; };  // as stored
  const bool ta = !as_stored(o.ta), tb = !as_stored(o.tb);
  auto bl = [&](i64 l, i64 j) { return tb ? B(j, l) : B(l, j); };
  const float alpha = o.alpha, beta = o.beta;
  auto beta_pass = [&](i64 j) {
    for (i64 i = 0; i < m; ++i)
      if (beta == 0.0f) c(i, j) = 0.0f;
      else if (beta != 1.0f) c(i, j) = beta * c(i, j);
  };
  if (k <= 0) {
    for (i64 j = 0; j < n; ++j) beta_pass(j);
    return;
  }
  if (!ta) {
    for (i64 j = 0; j < n; ++j) {
      beta_pass(j);
      for (i64 l = 0; l < k; ++l) {
        const float t = alpha * bl(l, j);
        for (i64 i = 0; i < m; ++i) c(i, j) = c(i, j) + t * A(i, l);
      }
    }
    return;
  }
  std::vector<float> x(static_cast<size_t>(k));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      for (i64 l = 0; l < k; ++l) x[static_cast<size_t>(l)] = A(l, i) * bl(l, j);
      const float s = sum(x);
      c(i, j) = beta == 0.0f ? alpha * s : beta * c(i, j) + alpha * s;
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
  float alpha = 1.0f, beta = 1.0f;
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

// C after the call, and the model's C.
struct outcome {
  std::vector<float> got, want;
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
    std::vector<float> v(a_.size());
    rng.fill(v.data(), v.size());
    a_.assign(v);
    v.resize(b_.size());
    rng.fill(v.data(), v.size());
    b_.assign(v);
    v.resize(c_.size());
    rng.fill(v.data(), v.size());
    if (cl.fill == c_fill::specials) {
      const float special[] = {qnan, inf, -inf, -0.0f, snan};
      for (size_t q = 0; q < v.size(); ++q)
        if (q % 2 == 0) v[q] = special[(q / 2) % 5];
    }
    c_.assign(v);
  }

  vt::Guarded<float>& a() { return a_; }
  vt::Guarded<float>& b() { return b_; }
  vt::Guarded<float>& c() { return c_; }
  i64 lda() const { return lda_; }
  i64 ldb() const { return ldb_; }
  i64 ldc() const { return ldc_; }

  operands model_operands() const {
    return operands{cl_.ta, cl_.tb, cl_.m, cl_.n, cl_.k, cl_.alpha, cl_.beta, a_.values(), lda_, b_.values(), ldb_, ldc_};
  }

  // Calls pst and checks everything; fills out with C after the call and the model's C.
  ::testing::AssertionResult run(outcome* out = nullptr) {
    const std::vector<float> before = c_.values();
    std::vector<float> want = before;
    model_pst(model_operands(), want);

    const char ta = cl_.ta, tb = cl_.tb;
    pst()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta, c_.data(),
          &ldc_);
    const std::vector<float> got = c_.values();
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
  ::testing::AssertionResult check_oracle(const std::vector<float>& before, const std::vector<float>& got) {
    std::vector<float> ref = before;
    const char ta = as_stored(cl_.ta) ? 'N' : 'T', tb = as_stored(cl_.tb) ? 'N' : 'T';
    const i64 ldc = ldc_;
    oracle_sgemm()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta,
                   ref.data(), &ldc);
    const std::vector<float> av = a_.values(), bv = b_.values();
    const double eps = std::numeric_limits<float>::epsilon();
    for (i64 j = 0; j < cl_.n; ++j) {
      for (i64 i = 0; i < cl_.m; ++i) {
        const size_t q = static_cast<size_t>(i + j * ldc_);
        double mag = 0.0;
        for (i64 l = 0; l < cl_.k; ++l) {
          const double x = as_stored(cl_.ta) ? av[static_cast<size_t>(i + l * lda_)] : av[static_cast<size_t>(l + i * lda_)];
          const double y = as_stored(cl_.tb) ? bv[static_cast<size_t>(l + j * ldb_)] : bv[static_cast<size_t>(j + l * ldb_)];
          mag += std::fabs(x * y);
        }
        const double bound = 2.0 * (std::max<i64>(cl_.k, 0) + 4) * eps *
                                 (std::fabs(double(cl_.alpha)) * mag + std::fabs(double(cl_.beta) * before[q])) +
                             1e-37;
        if (std::isnan(ref[q]) || std::isnan(got[q])) {
          if (std::isnan(ref[q]) != std::isnan(got[q]))
            return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                                 << ", reference " << ref[q];
          continue;
        }
        if (!(std::fabs(double(got[q]) - double(ref[q])) <= bound))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                               << ", reference " << ref[q] << " beyond " << bound;
      }
    }
    return ::testing::AssertionSuccess();
  }

  call cl_;
  i64 rows_a_, cols_a_, rows_b_, cols_b_, lda_, ldb_, ldc_;
  vt::Guarded<float> a_, b_, c_;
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
  float beta;
};

::testing::AssertionResult run_mscale(const scale_case& sc, vt::Rng& rng) {
  const i64 ldc = std::max<i64>(sc.m, 1) + sc.pad;
  const i64 cols = std::max<i64>(sc.n, 0) + 1;
  vt::Guarded<float> c(static_cast<size_t>(ldc * cols), sc.off);
  std::vector<float> v(c.size());
  rng.fill(v.data(), v.size());
  const float special[] = {qnan, inf, -inf, -0.0f, 0.0f, denormal};
  for (size_t q = 0; q < v.size(); q += 3) v[q] = special[(q / 3) % 6];
  c.assign(v);
  mscale()(&sc.m, &sc.n, &sc.beta, c.data(), &ldc);
  const std::vector<float> got = c.values();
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
      const float want = sc.beta == 0.0f ? 0.0f : sc.beta * v[q];
      if (!same(got[q], want))
        return ::testing::AssertionFailure() << what << ": C(" << i << ", " << j << ") = " << vt::hex(got[q])
                                             << ", want " << vt::hex(want);
    }
  }
  return ::testing::AssertionSuccess();
}

// Rows across every peel (0 to 3 rows before a 16-byte boundary), vector and unrolled-block
// boundary; n = 3 and n = 5 around a group of four columns; C anywhere in the line, off the 4-byte
// grid included.
TEST(SgemmScaleMscale, EveryElementScaledOrClearedAcrossShapesAndPlacements) {
  vt::Rng rng(11);
  const float betas[] = {0.0f, -0.0f, 1.0f, 2.5f, -1.5f, qnan, inf, denormal};
  const i64 ms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 15, 16, 17, 19, 20, 33, 36};
  int failures = 0;
  for (i64 m : ms)
    for (i64 n = 0; n <= 5; ++n)
      for (i64 pad : {0, 1, 2, 3})
        for (size_t off : {0u, 4u, 8u, 12u, 2u})
          for (float beta : betas) {
            auto r = run_mscale({m, n, pad, off, beta}, rng);
            EXPECT_TRUE(r);
            if (!r && ++failures > 5) return;
          }
}

// No shortcut for beta = 1: every element is multiplied, which a signalling NaN shows by coming
// back quiet, while the other elements keep their bits.
TEST(SgemmScaleMscale, UnitBetaStillMultiplies) {
  vt::Guarded<float> c(10, 4);
  const float vals[] = {snan, 1.5f, -0.0f, snan, inf, 3.0f, denormal, snan, -2.0f, snan};
  for (int q = 0; q < 10; ++q) c[q] = vals[q];
  const i64 m = 5, n = 2, ldc = 5;
  const float beta = 1.0f;
  mscale()(&m, &n, &beta, c.data(), &ldc);
  for (int q = 0; q < 10; ++q) {
    if (std::isnan(vals[q])) EXPECT_FALSE(vt::same_bits(c[q], vals[q])) << "element " << q << " was not multiplied";
    else EXPECT_BITEQ(c[q], vals[q]);
  }
  EXPECT_TRUE(c.canaries_intact());
}

TEST(SgemmScaleMscale, EmptyOrNegativeSizesTouchNothing) {
  vt::Rng rng(12);
  for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}, {3, -2}, {0, 0}})
    for (float beta : {0.0f, qnan, 2.0f}) EXPECT_TRUE(run_mscale({m, n, 1, 8, beta}, rng));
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

class SgemmScalePstForm : public ::testing::TestWithParam<form> {};

// Placements drawn for the sweeps: any 4-byte position in the 16-byte line (the peels of 0 to 3
// rows), sometimes off the 4-byte grid, leading dimensions of every residue mod 4.
placement draw_placement(vt::Rng& rng) {
  const size_t offs[] = {0, 4, 8, 12, 0, 4, 8, 12, 2, 6};
  auto pick = [&](auto& arr) { return arr[rng.engine()() % (sizeof arr / sizeof arr[0])]; };
  const i64 pads[] = {0, 1, 2, 3, 0, 4};
  placement p;
  p.off_a = pick(offs), p.off_b = pick(offs), p.off_c = pick(offs);
  p.pad_a = pick(pads), p.pad_b = pick(pads), p.pad_c = pick(pads);
  return p;
}

TEST_P(SgemmScalePstForm, ModelOrderForEverySizeUpTo13ByDepth40) {
  const form f = GetParam();
  vt::Rng rng(100 + f.ta * 3 + f.tb);
  const float alphas[] = {1.0f, -1.0f, 0.75f, 0.0f};
  const float betas[] = {0.0f, -0.0f, 1.0f, 2.5f, qnan};
  int failures = 0;
  for (i64 m = 0; m <= 13; ++m)
    for (i64 n = 0; n <= 13; ++n)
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

TEST_P(SgemmScalePstForm, ModelOrderForLargerShapes) {
  const form f = GetParam();
  vt::Rng rng(200 + f.ta * 3 + f.tb);
  struct shape {
    i64 m, n, k;
  };
  // Beyond the sweep: unrolled blocks of 16 rows with peels (37, 21), several blocks of depth for
  // few rows (3 x 9 by 150, 2 x 11 by 200, 1 x 17 by 130), the rows taken in several chunks in the
  // dot form (61 x 3 by 700, 70 x 5 by 400) and in the short-depth form (150, 131, 262 rows with
  // k < 8), and wider blocks of every kind.
  const shape shapes[] = {{17, 13, 67}, {33, 7, 100}, {64, 65, 9}, {5, 40, 129}, {100, 3, 50}, {3, 100, 33},
                          {2, 2, 1000}, {3, 9, 150},  {2, 11, 200}, {1, 17, 130}, {61, 3, 700}, {70, 5, 400},
                          {37, 6, 21},  {21, 21, 21}, {150, 5, 3},  {131, 3, 7}, {262, 2, 5},  {9, 6, 4}};
  for (const shape& s : shapes)
    for (int rep = 0; rep < 2; ++rep) {
      call cl;
      cl.ta = f.ta, cl.tb = f.tb, cl.m = s.m, cl.n = s.n, cl.k = s.k;
      cl.alpha = rep ? -0.75f : 1.0f;
      cl.beta = rep ? 2.5f : 1.0f;
      cl.at = draw_placement(rng);
      EXPECT_TRUE(run_pst(cl, rng));
    }
}

// With k = 0 only beta acts: C unchanged bit for bit for beta = 1 (signalling NaNs and -0.0
// included), +0.0 for beta = 0 whatever C holds and whatever alpha is, beta*C otherwise (so -0.0
// stays -0.0 for beta = 2.5, where adding alpha*0 would turn it into +0.0, and an infinite alpha
// makes no NaN).
TEST_P(SgemmScalePstForm, ZeroDepthAppliesOnlyBeta) {
  const form f = GetParam();
  vt::Rng rng(300);
  for (i64 k : {0, -1})
    for (float alpha : {0.75f, -1.0f, inf})
      for (float beta : {1.0f, 0.0f, -0.0f, 2.5f, qnan}) {
        call cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = 5, cl.n = 3, cl.k = k, cl.alpha = alpha, cl.beta = beta;
        cl.at.pad_c = 2;
        cl.fill = c_fill::specials;
        pst_case pc(cl, rng);
        const std::vector<float> before = pc.c().values();
        outcome out;
        EXPECT_TRUE(pc.run(&out));
        for (i64 j = 0; j < cl.n; ++j)
          for (i64 i = 0; i < cl.m; ++i) {
            const size_t q = static_cast<size_t>(i + j * pc.ldc());
            const float c0 = before[q];
            if (beta == 1.0f) EXPECT_TRUE(vt::same_bits(out.got[q], c0)) << "beta 1 must leave C alone";
            else if (beta == 0.0f) EXPECT_BITEQ(out.got[q], 0.0f);
            else if (beta == 2.5f) EXPECT_TRUE(same(out.got[q], 2.5f * c0));
            else EXPECT_TRUE(std::isnan(out.got[q]));
          }
      }
}

// beta = 0: C is never read, so NaN and infinities in it vanish; a NaN beta makes every element NaN.
TEST_P(SgemmScalePstForm, ZeroBetaNeverReadsCAndNanBetaPoisons) {
  const form f = GetParam();
  vt::Rng rng(400);
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{1, 1, 1}, {5, 3, 9}, {8, 5, 17}, {11, 7, 4}, {2, 9, 3}, {19, 2, 6}})
    for (float beta : {0.0f, -0.0f, qnan}) {
      call cl;
      cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = -1.0f, cl.beta = beta;
      cl.at.pad_c = 1;
      cl.fill = c_fill::specials;
      pst_case pc(cl, rng);
      outcome out;
      EXPECT_TRUE(pc.run(&out));
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          const float v = out.got[static_cast<size_t>(i + j * pc.ldc())];
          if (beta == 0.0f) EXPECT_TRUE(std::isfinite(v)) << "C(" << i << ", " << j << ") = " << v;
          else EXPECT_TRUE(std::isnan(v));
        }
    }
}

// alpha = 0 is not special: an infinite element of A or B still meets a zero multiplier and
// makes NaN (the update form forms t = 0*Inf; the dot form 0*Inf after the sum).
TEST_P(SgemmScalePstForm, ZeroAlphaStillReadsTheOperands) {
  const form f = GetParam();
  vt::Rng rng(500);
  const i64 m = 5, n = 3, k = 6, i0 = 2, j0 = 1, l0 = 4;
  for (bool in_a : {true, false}) {
    call cl;
    cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = 0.0f, cl.beta = 1.0f;
    cl.oracle = false;
    pst_case pc(cl, rng);
    if (in_a) pc.a()[static_cast<size_t>(as_stored(f.ta) ? i0 + l0 * pc.lda() : l0 + i0 * pc.lda())] = inf;
    else pc.b()[static_cast<size_t>(as_stored(f.tb) ? l0 + j0 * pc.ldb() : j0 + l0 * pc.ldb())] = inf;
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

INSTANTIATE_TEST_SUITE_P(Forms, SgemmScalePstForm, ::testing::ValuesIn(forms),
                         [](const ::testing::TestParamInfo<form>& info) { return std::string(info.param.name); });

// ======================================================================================
// The same product laid out in different ways
// ======================================================================================

// A product given by its values: op(A) (m by k), op(B) (k by n) and C (m by n), column-major
// without padding.
struct product {
  i64 m, n, k;
  float alpha, beta;
  std::vector<float> opa, opb, c;
};

product random_product(i64 m, i64 n, i64 k, float alpha, float beta, vt::Rng& rng) {
  product p{m, n, k, alpha, beta, {}, {}, {}};
  p.opa.resize(static_cast<size_t>(m * k));
  p.opb.resize(static_cast<size_t>(k * n));
  p.c.resize(static_cast<size_t>(m * n));
  rng.fill(p.opa.data(), p.opa.size());
  rng.fill(p.opb.data(), p.opb.size());
  rng.fill(p.c.data(), p.c.size());
  return p;
}

// pst on the product with A and B stored as the options say and every operand at its placement;
// the resulting C (m by n, no padding). Checks the canaries and the padding rows of C.
std::vector<float> run_laid_out(const product& p, char ta, char tb, const placement& at) {
  const bool sa = as_stored(ta), sb = as_stored(tb);
  const i64 m = p.m, n = p.n, k = p.k;
  const i64 ra = sa ? m : k, ca = sa ? k : m, rb = sb ? k : n, cb = sb ? n : k;
  const i64 lda = ra + at.pad_a, ldb = rb + at.pad_b, ldc = m + at.pad_c;
  vt::Guarded<float> a(static_cast<size_t>(lda * ca), at.off_a), b(static_cast<size_t>(ldb * cb), at.off_b),
      c(static_cast<size_t>(ldc * n), at.off_c);
  auto at_ = [](i64 r, i64 col, i64 ld) { return static_cast<size_t>(r + col * ld); };
  for (i64 col = 0; col < ca; ++col)
    for (i64 r = 0; r < ra; ++r) a[at_(r, col, lda)] = sa ? p.opa[at_(r, col, m)] : p.opa[at_(col, r, m)];
  for (i64 col = 0; col < cb; ++col)
    for (i64 r = 0; r < rb; ++r) b[at_(r, col, ldb)] = sb ? p.opb[at_(r, col, k)] : p.opb[at_(col, r, k)];
  const float pad_value = -7.0f;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i) c[at_(i, j, ldc)] = i < m ? p.c[at_(i, j, m)] : pad_value;
  pst()(&ta, &tb, &m, &n, &k, &p.alpha, a.data(), &lda, b.data(), &ldb, &p.beta, c.data(), &ldc);
  EXPECT_TRUE(a.canaries_intact() && b.canaries_intact() && c.canaries_intact());
  std::vector<float> out(static_cast<size_t>(m * n));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i) {
      if (i < m) out[at_(i, j, m)] = c[at_(i, j, ldc)];
      else EXPECT_BITEQ(c[at_(i, j, ldc)], pad_value) << "padding row " << i << " of column " << j;
    }
  return out;
}

::testing::AssertionResult same_results(const std::vector<float>& got, const std::vector<float>& ref) {
  for (size_t q = 0; q < got.size(); ++q)
    if (!vt::same_bits(got[q], ref[q]))
      return ::testing::AssertionFailure() << "element " << q << ": " << vt::hex(got[q]) << " against "
                                           << vt::hex(ref[q]);
  return ::testing::AssertionSuccess();
}

// The rounding depends on no address and not on how B is stored: the same values with B as
// stored or transposed, every operand at each 4-byte position of the 16-byte line, leading
// dimensions of every residue mod 4, give the same bits. The shapes take the row peels and
// unrolled blocks (23 rows), the columns in registers (3 rows), the chunks of rows of the dot form
// and its short-depth form (k = 5).
TEST(SgemmScalePst, ResultsDependNeitherOnPlacementNorOnTheStorageOfB) {
  vt::Rng rng(700);
  struct shape {
    i64 m, n, k;
  };
  for (shape s : {shape{23, 7, 29}, shape{3, 13, 70}, shape{45, 5, 600}, shape{150, 6, 5}})
    for (char ta : {'N', 'T'}) {
      const product p = random_product(s.m, s.n, s.k, -0.75f, 2.5f, rng);
      const std::vector<float> ref = run_laid_out(p, ta, 'N', placement{});
      for (char tb : {'N', 'T'})
        for (size_t off : {0u, 4u, 8u, 12u})
          for (i64 pad : {0, 1, 2, 3}) {
            placement at;
            at.off_a = off, at.off_b = (off + 4) % 16, at.off_c = (off + 8) % 16;
            at.pad_a = pad, at.pad_b = (pad + 1) % 4, at.pad_c = (pad + 3) % 4;
            EXPECT_TRUE(same_results(run_laid_out(p, ta, tb, at), ref))
                << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k << ", offsets " << at.off_a << "/"
                << at.off_b << "/" << at.off_c << ", pads " << at.pad_a << "/" << at.pad_b << "/" << at.pad_c;
          }
    }
}

// Every character other than 'N' and 'n' means transposed: the spellings of one case give the same
// bits on the same operands.
TEST(SgemmScalePst, OptionSpellingsAgree) {
  vt::Rng rng(800);
  const std::vector<char> as_is = {'N', 'n'};
  const std::vector<char> transposed = {'T', 't', 'C', 'c', 'X', '?'};
  const product p = random_product(7, 5, 19, 0.75f, 2.5f, rng);
  for (bool ta : {false, true})
    for (bool tb : {false, true}) {
      const std::vector<float> ref = run_laid_out(p, ta ? 'T' : 'N', tb ? 'T' : 'N', placement{});
      for (char sa : ta ? transposed : as_is)
        for (char sb : tb ? transposed : as_is)
          EXPECT_TRUE(same_results(run_laid_out(p, sa, sb, placement{}), ref)) << "options " << sa << sb;
    }
}

// The dot form takes four partial sums, not the sequential sum: on enough random data the two
// orders round differently somewhere, and the routine always follows the first.
TEST(SgemmScalePst, DotFormSumsInFourPartialSums) {
  vt::Rng rng(900);
  int differed = 0;
  for (char tb : {'N', 'T'})
    for (int rep = 0; rep < 10; ++rep) {
      call cl;
      cl.ta = 'T', cl.tb = tb, cl.m = 6, cl.n = 5, cl.k = 37, cl.alpha = 1.0f, cl.beta = 1.0f;
      pst_case pc(cl, rng);
      std::vector<float> sequential = pc.c().values();
      model_pst(pc.model_operands(), sequential, sequential_sum);
      outcome out;
      ASSERT_TRUE(pc.run(&out));
      for (size_t q = 0; q < out.got.size(); ++q) differed += !vt::same_bits(out.got[q], sequential[q]);
    }
  EXPECT_GT(differed, 0) << "the data never told the orders apart";
}

// Signed zeros: with products of -0.0 the sums start from +0.0 (a partial sum or a sum of the
// short depth that takes only -0.0 products is +0.0), and the beta pass of beta = 0 stores +0.0.
// Operands made of +0.0, -0.0 and +-1 give zero sums of either sign in every order.
TEST(SgemmScalePst, SignedZerosFollowTheOrder) {
  vt::Rng rng(950);
  const float values[] = {-0.0f, 0.0f, -0.0f, 1.0f, -1.0f, -0.0f};
  int failures = 0;
  for (const form& f : forms)
    for (i64 k = 1; k <= 12; ++k)
      for (float beta : {0.0f, 1.0f, -1.0f})
        for (int rep = 0; rep < 4; ++rep) {
          call cl;
          cl.ta = f.ta, cl.tb = f.tb, cl.m = 9, cl.n = 5, cl.k = k, cl.alpha = rep % 2 ? -1.0f : 1.0f, cl.beta = beta;
          cl.oracle = false;
          pst_case pc(cl, rng);
          for (size_t q = 0; q < pc.a().size(); ++q) pc.a()[q] = values[rng.engine()() % 6];
          for (size_t q = 0; q < pc.b().size(); ++q) pc.b()[q] = values[rng.engine()() % 6];
          for (size_t q = 0; q < pc.c().size(); ++q) pc.c()[q] = rep < 2 ? -0.0f : 0.0f;
          auto r = pc.run();
          EXPECT_TRUE(r);
          if (!r && ++failures > 5) return;
        }
}

// Single row, single column, one step of eight and one of one in the update form; the same product
// in the dot form.
TEST(SgemmScalePst, OneByOneDepthNine) {
  vt::Rng rng(1000);
  for (const form& f : forms) {
    call cl;
    cl.ta = f.ta, cl.tb = f.tb, cl.m = 1, cl.n = 1, cl.k = 9, cl.alpha = -0.75f, cl.beta = 2.5f;
    EXPECT_TRUE(run_pst(cl, rng)) << f.name;
  }
}

TEST(SgemmScalePst, EmptySizesTouchNothing) {
  vt::Rng rng(1100);
  for (const form& f : forms)
    for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {0, 0}, {-1, 3}, {3, -1}})
      for (float beta : {qnan, 0.0f}) {
        call cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = 3, cl.beta = beta;
        cl.at.pad_c = 3;
        EXPECT_TRUE(run_pst(cl, rng));
      }
}

}  // namespace
