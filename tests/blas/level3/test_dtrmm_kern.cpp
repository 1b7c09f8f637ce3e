// Tests of the left-side TRMM pieces: the diagonal-block packing against its worked layouts and
// the walk-order table, the two register kernels bit for bit against a scalar model of their
// order (on blocks packed here from the layout, not by the library's packer), and the plain
// routine: bit for bit against the reference dtrmm_ (alpha 1, data without exact zeros, since the
// reference skips zero multipliers) where its order is the reference's, and against a scalar
// model of the grouped sums of the left-transposed cases at both alignments of B.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "dtrsm_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace dt = dtrsm_testing;
const double nan_v = std::numeric_limits<double>::quiet_NaN();
const double inf_v = std::numeric_limits<double>::infinity();

// A dense m x m array: triangle entries random, magnitude 0.25 to 1 with random sign (no exact
// zeros), NaN in the other triangle and, for a unit diagonal, on the diagonal.
std::vector<double> tri(vt::Rng& rng, i64 m, i64 lda, bool upper, bool unit) {
  std::vector<double> a(size_t(std::max<i64>(lda * m, 1)), nan_v);
  for (i64 j = 0; j < m; ++j)
    for (i64 i = 0; i < m; ++i) {
      if (i == j && unit) continue;
      if (i == j || (i < j) == upper) {
        const double v = rng.uniform(0.25, 1.0);
        a[i + j * lda] = rng.uniform() < 0 ? -v : v;
      }
    }
  return a;
}
std::vector<double> dense(vt::Rng& rng, size_t count) {
  std::vector<double> b(count);
  for (auto& v : b) {
    const double x = rng.uniform(0.25, 1.0);
    v = rng.uniform() < 0 ? -x : x;
  }
  return b;
}

// op(A)(i, j) counted from 0.
double op_a(const std::vector<double>& a, i64 lda, bool trans, i64 i, i64 j) {
  return trans ? a[j + i * lda] : a[i + j * lda];
}
bool effective_upper(char uplo, char trans) { return (uplo == 'U') == (trans == 'N'); }

// The walked triangle T(k, l), k <= l, straight from the table of walk orders.
double walked(const std::vector<double>& a, i64 lda, i64 m, char uplo, char trans, bool unit, i64 k, i64 l) {
  if (k == l && unit) return 1.0;
  if (uplo == 'U' && trans == 'N') return a[k + l * lda];
  if (uplo == 'L' && trans == 'T') return a[l + k * lda];
  if (uplo == 'L' && trans == 'N') return a[(m - 1 - k) + (m - 1 - l) * lda];
  return a[(m - 1 - l) + (m - 1 - k) * lda];
}

// The packed block built from the layout, value by value.
std::vector<double> layout(const std::vector<double>& a, i64 lda, i64 m, char uplo, char trans, bool unit) {
  std::vector<double> p;
  auto T = [&](i64 k, i64 l) { return walked(a, lda, m, uplo, trans, unit, k, l); };
  for (i64 k0 = 0; k0 + 4 <= m; k0 += 4) {
    for (double v : {T(k0, k0), 0.0, T(k0, k0 + 1), T(k0 + 1, k0 + 1), T(k0, k0 + 2), T(k0 + 1, k0 + 2),
                     T(k0 + 2, k0 + 2), 0.0, T(k0, k0 + 3), T(k0 + 1, k0 + 3), T(k0 + 2, k0 + 3),
                     T(k0 + 3, k0 + 3)})
      p.push_back(v);
    for (i64 l = k0 + 4; l < m; ++l)
      for (i64 i = 0; i < 4; ++i) p.push_back(T(k0 + i, l));
  }
  return p;
}

std::vector<double> run_copya(const std::vector<double>& a, i64 lda, i64 m, const char* uplo, const char* trans,
                              const char* diag, size_t room) {
  vt::Guarded<double> buf(room);
  for (size_t i = 0; i < room; ++i) buf[i] = -7.0;
  VEK_FN(vek_blas_qj_dtrmm_copya)(uplo, trans, diag, &m, a.data(), &lda, buf.data(), 1, 1, 1);
  EXPECT_TRUE(buf.canaries_intact());
  return buf.values();
}

TEST(DtrmmCopya, WorkedExamplesOfOrderEight) {
  const i64 m = 8, lda = 9;
  std::vector<double> a(size_t(lda * m));
  for (i64 j = 0; j < m; ++j)
    for (i64 i = 0; i < m; ++i) a[i + j * lda] = 10.0 * double(i) + double(j) + 0.5;  // A(i, j)
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  const std::vector<double> upper_nonunit = {
      A(0, 0), 0, A(0, 1), A(1, 1), A(0, 2), A(1, 2), A(2, 2), 0, A(0, 3), A(1, 3), A(2, 3), A(3, 3),
      A(0, 4), A(1, 4), A(2, 4), A(3, 4), A(0, 5), A(1, 5), A(2, 5), A(3, 5), A(0, 6), A(1, 6), A(2, 6), A(3, 6),
      A(0, 7), A(1, 7), A(2, 7), A(3, 7),
      A(4, 4), 0, A(4, 5), A(5, 5), A(4, 6), A(5, 6), A(6, 6), 0, A(4, 7), A(5, 7), A(6, 7), A(7, 7)};
  const std::vector<double> lower_unit = {
      1.0, 0, A(7, 6), 1.0, A(7, 5), A(6, 5), 1.0, 0, A(7, 4), A(6, 4), A(5, 4), 1.0,
      A(7, 3), A(6, 3), A(5, 3), A(4, 3), A(7, 2), A(6, 2), A(5, 2), A(4, 2), A(7, 1), A(6, 1), A(5, 1), A(4, 1),
      A(7, 0), A(6, 0), A(5, 0), A(4, 0),
      1.0, 0, A(3, 2), 1.0, A(3, 1), A(2, 1), 1.0, 0, A(3, 0), A(2, 0), A(1, 0), 1.0};
  for (auto [u, t, d, want] : {std::tuple{"U", "N", "N", &upper_nonunit}, std::tuple{"u", "n", "x", &upper_nonunit},
                               std::tuple{"L", "N", "U", &lower_unit}, std::tuple{"l", "n", "u", &lower_unit}}) {
    const auto got = run_copya(a, lda, m, u, t, d, 44);
    for (size_t i = 0; i < 40; ++i) EXPECT_BITEQ(got[i], (*want)[i]) << u << t << d << " at " << i;
    for (size_t i = 40; i < 44; ++i) EXPECT_BITEQ(got[i], -7.0) << "written past the block";
  }
}

TEST(DtrmmCopya, EveryCaseFollowsTheWalkTable) {
  vt::Rng rng(3);
  for (i64 m : {4, 8, 12, 64})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T', 'C'})
        for (bool unit : {false, true}) {
          const i64 lda = m + 3;
          const auto a = tri(rng, m, lda, uplo == 'U', unit);  // NaN outside: must not be read
          const char tc = trans == 'C' ? 'T' : trans;
          const auto want = layout(a, lda, m, uplo, tc, unit);
          ASSERT_EQ(want.size(), size_t(m * (m + 2) / 2));
          const char u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {unit ? 'U' : 'N', 0};
          const auto got = run_copya(a, lda, m, u, t, d, want.size() + 8);
          for (size_t i = 0; i < want.size(); ++i)
            ASSERT_BITEQ(got[i], want[i]) << m << uplo << trans << unit << " at " << i;
          for (size_t i = want.size(); i < got.size(); ++i) EXPECT_BITEQ(got[i], -7.0);
        }
}

TEST(DtrmmCopya, PartialAndTinyOrders) {
  vt::Rng rng(4);
  const auto a = tri(rng, 6, 6, true, false);
  const auto got6 = run_copya(a, 6, 6, "U", "N", "N", 24);
  const auto want6 = layout(a, 6, 6, 'U', 'N', false);
  ASSERT_EQ(want6.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_BITEQ(got6[i], want6[i]);
  for (size_t i = 20; i < 24; ++i) EXPECT_BITEQ(got6[i], -7.0);
  for (i64 m : {0, 1, 3}) {
    const auto got = run_copya(a, 6, m, "U", "N", "N", 8);
    for (double v : got) EXPECT_BITEQ(v, -7.0);
  }
}

// The packing tests for the lower letter: any letter but L or l is the upper triangle.
TEST(DtrmmCopya, AnyLetterButLIsUpper) {
  vt::Rng rng(11);
  const auto a = tri(rng, 8, 8, true, false);
  const auto want = run_copya(a, 8, 8, "U", "N", "N", 40);
  for (const char* u : {"X", "u"}) {
    const auto got = run_copya(a, 8, 8, u, "N", "N", 40);
    for (size_t i = 0; i < 40; ++i) EXPECT_BITEQ(got[i], want[i]) << u;
  }
}

// ---- register kernels ----

// The kernels' order on one column of old values w in walk order (T from the layout function).
std::vector<double> kernel_model(const std::vector<double>& p, i64 m, const std::vector<double>& w, bool unit) {
  std::vector<double> r(static_cast<size_t>(m));
  const double* h = p.data();
  for (i64 k0 = 0; k0 < m; k0 += 4) {
    const double* t = h + 12;
    double s0 = unit ? w[k0] : h[0] * w[k0];
    double s1 = 0.0 + h[3] * w[k0 + 1];
    double s2 = unit ? w[k0 + 2] : h[6] * w[k0 + 2];
    double s3 = 0.0 + h[11] * w[k0 + 3];
    s0 = s0 + h[2] * w[k0 + 1];
    s0 = s0 + h[4] * w[k0 + 2];
    s1 = s1 + h[5] * w[k0 + 2];
    s0 = s0 + h[8] * w[k0 + 3];
    s1 = s1 + h[9] * w[k0 + 3];
    s2 = s2 + h[10] * w[k0 + 3];
    for (i64 l = k0 + 4; l < m; ++l, t += 4) {
      s0 = s0 + t[0] * w[l];
      s1 = s1 + t[1] * w[l];
      s2 = s2 + t[2] * w[l];
      s3 = s3 + t[3] * w[l];
    }
    r[k0] = s0, r[k0 + 1] = s1, r[k0 + 2] = s2, r[k0 + 3] = s3;
    h = t;
  }
  return r;
}

struct kernel_case {
  i64 m, n;
  char uplo, trans;
  bool unit;
};

void check_kernel(const kernel_case& c, vt::Rng& rng, bool poison_head, i64 inf_row = -1) {
  const i64 m = c.m, n = c.n, ldb = m + 5, lda = m + 1;
  const auto a = tri(rng, m, lda, c.uplo == 'U', c.unit);
  auto packed = layout(a, lda, m, c.uplo, c.trans, c.unit);
  vt::Guarded<double> pbuf(packed.size());
  // Head positions the path does not read get NaN: 1 and 7 always, 0 and 6 on the unit path.
  auto model_packed = packed;
  for (i64 k0 = 0, at = 0; k0 < m; at += 12 + 4 * (m - k0 - 4), k0 += 4)
    if (poison_head) {
      for (i64 pos : {1, 7}) packed[size_t(at + pos)] = nan_v;
      if (c.unit)
        for (i64 pos : {0, 6}) packed[size_t(at + pos)] = nan_v;
    }
  pbuf.assign(packed);
  vt::Guarded<double> scratch(static_cast<size_t>(8 * m));
  for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = nan_v;
  const i64 rows = m + 7, total = ldb * (n + 1);
  vt::Guarded<double> b(static_cast<size_t>(total));
  const auto b0 = dense(rng, size_t(total));
  b.assign(b0);
  const bool up = effective_upper(c.uplo, c.trans);
  if (inf_row >= 0)  // walk row inf_row of column 0
    b[size_t(up ? inf_row : m - 1 - inf_row)] = inf_v;
  const auto before = b.values();
  const i64 unit_flag = c.unit ? 1 : 0;
  double* origin = b.data() + (up ? 0 : m - 1);
  if (up)
    VEK_FN(vek_blas_qj_dtrmm_lu)(&m, &n, pbuf.data(), scratch.data(), origin, &ldb, &unit_flag);
  else
    VEK_FN(vek_blas_qj_dtrmm_ll)(&m, &n, pbuf.data(), scratch.data(), origin, &ldb, &unit_flag);
  EXPECT_TRUE(pbuf.canaries_intact() && scratch.canaries_intact() && b.canaries_intact());
  const auto after = b.values();
  (void)rows;
  for (i64 j = 0; j < n + 1; ++j) {
    const bool done = j < n / 4 * 4;
    std::vector<double> w(static_cast<size_t>(m));
    for (i64 k = 0; k < m; ++k) w[size_t(k)] = before[size_t((up ? k : m - 1 - k) + j * ldb)];
    const auto want = done ? kernel_model(model_packed, m, w, c.unit) : w;
    for (i64 k = 0; k < m; ++k) {
      const size_t at = size_t((up ? k : m - 1 - k) + j * ldb);
      ASSERT_BITEQ(after[at], want[size_t(k)]) << "m " << m << " n " << n << " " << c.uplo << c.trans << c.unit
                                              << " col " << j << " walk row " << k;
      if (inf_row >= 0 && j == 0 && done) EXPECT_EQ(std::isinf(after[at]), k <= inf_row) << k;
      if (inf_row >= 0 && j == 0 && done) EXPECT_FALSE(std::isnan(after[at])) << k;
    }
    for (i64 i = m; i < ldb; ++i) ASSERT_BITEQ(after[size_t(i + j * ldb)], before[size_t(i + j * ldb)]);
  }
}

TEST(DtrmmKernels, MatchTheScalarOrderInEveryCase) {
  vt::Rng rng(5);
  for (i64 m : {4, 8, 12, 36, 64})
    for (i64 n : {4, 8, 9, 13})
      for (char uplo : {'U', 'L'})
        for (char trans : {'N', 'T'})
          for (bool unit : {false, true}) check_kernel({m, n, uplo, trans, unit}, rng, true);
}

TEST(DtrmmKernels, FewerThanFourColumnsTouchNothing) {
  vt::Rng rng(6);
  for (i64 n : {-1, 0, 1, 3}) check_kernel({8, n, 'U', 'N', false}, rng, false);
}

TEST(DtrmmKernels, NoStoredZeroIsMultiplied) {
  vt::Rng rng(7);
  for (char uplo : {'U', 'L'})
    for (bool unit : {false, true})
      for (i64 row : {0, 5, 31, 63}) check_kernel({64, 4, uplo, 'N', unit}, rng, false, row);
}

// ---- the plain routine ----

std::vector<double> run_pst(char side, char uplo, char trans, char diag, i64 m, i64 n, const std::vector<double>& a,
                            i64 lda, const std::vector<double>& b0, i64 ldb, size_t offset) {
  vt::Guarded<double> b(b0.size(), offset);
  b.assign(b0);
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
  VEK_FN(vek_blas_qj_dtrmm_pst)(s, u, t, d, &m, &n, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
  EXPECT_TRUE(b.canaries_intact());
  return b.values();
}
std::vector<double> run_reference(char side, char uplo, char trans, char diag, i64 m, i64 n,
                                  const std::vector<double>& a, i64 lda, std::vector<double> b, i64 ldb) {
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
  const double one = 1.0;
  dt::oracle_trmm()(s, u, t, d, &m, &n, &one, a.data(), &lda, b.data(), &ldb);
  return b;
}

// Where the plain routine's order is the reference's: right side, left no-transpose, and the
// left-transposed sums of fewer than 8 products. B at both 8-byte alignments.
TEST(DtrmmPst, ReferenceBitForBitInTheSequentialCases) {
  vt::Rng rng(8);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T', 'C'})
        for (char diag : {'N', 'U'})
          for (auto [m, n] : {std::pair<i64, i64>{1, 1}, {4, 9}, {8, 5}, {9, 8}, {37, 19}, {65, 33}}) {
            const bool left_trans = side == 'L' && trans != 'N';
            if (left_trans && m > 8) continue;
            const i64 k = side == 'L' ? m : n, lda = k + 2, ldb = m + 3;
            const auto a = tri(rng, k, lda, uplo == 'U', diag == 'U');
            const auto b0 = dense(rng, size_t(ldb * n));
            const auto want = run_reference(side, uplo, trans, diag, m, n, a, lda, b0, ldb);
            for (size_t offset : {0, 8}) {
              const auto got = run_pst(side, uplo, trans, diag, m, n, a, lda, b0, ldb, offset);
              for (size_t i = 0; i < got.size(); ++i)
                ASSERT_BITEQ(got[i], want[i]) << dt::letters(side, uplo, trans, diag) << " m " << m << " n " << n
                                              << " offset " << offset << " at " << i;
            }
          }
}

// The grouped sum as the rule states it, on products p[0..c-1] and the first element's address.
double rule_model(double t, const std::vector<double>& p, std::uintptr_t e) {
  const size_t c = p.size();
  if (c < 8 || e % 8 != 0) {
    for (double x : p) t = t + x;
    return t;
  }
  const size_t q = e % 16 == 0 ? 0 : 1;
  if (c < q + 8) {
    for (double x : p) t = t + x;
    return t;
  }
  for (size_t i = 0; i < q; ++i) t = t + p[i];
  double pair[4][2] = {{t, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  const size_t groups = (c - q) / 8;
  for (size_t g = 0; g < groups; ++g)
    for (size_t pr = 0; pr < 4; ++pr)
      for (size_t lane = 0; lane < 2; ++lane)
        pair[pr][lane] = pair[pr][lane] + p[q + 8 * g + 2 * pr + lane];
  const double u = (pair[0][0] + pair[1][0]) + (pair[2][0] + pair[3][0]);
  const double v = (pair[0][1] + pair[1][1]) + (pair[2][1] + pair[3][1]);
  t = u + v;
  for (size_t i = q + 8 * groups; i < c; ++i) t = t + p[i];
  return t;
}

TEST(DtrmmPst, LeftTransposedSumsFollowTheGroupingRule) {
  vt::Rng rng(9);
  for (char uplo : {'U', 'L'})
    for (char diag : {'N', 'U'})
      for (i64 m : {8, 9, 10, 17, 40, 101})
        for (size_t offset : {0, 8}) {
          const i64 n = 3, lda = m + 1, ldb = m + 1;
          const auto a = tri(rng, m, lda, uplo == 'U', diag == 'U');
          const auto b0 = dense(rng, size_t(ldb * n));
          vt::Guarded<double> b(b0.size(), offset);
          b.assign(b0);
          const char u[2] = {uplo, 0}, d[2] = {diag, 0};
          VEK_FN(vek_blas_qj_dtrmm_pst)("L", u, "T", d, &m, &n, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
          const bool upper = uplo == 'U';
          for (i64 j = 0; j < n; ++j) {
            std::vector<double> col(b0.begin() + j * ldb, b0.begin() + j * ldb + m);
            // Upper: rows from the last up, each reading the old rows above; lower: from the first
            // down, reading the old rows below. Both read only entries not yet replaced.
            for (i64 s = 0; s < m; ++s) {
              const i64 i = upper ? m - 1 - s : s;
              const double t = diag == 'U' ? col[size_t(i)] : col[size_t(i)] * a[size_t(i + i * lda)];
              const i64 k0 = upper ? 0 : i + 1, k1 = upper ? i : m;
              std::vector<double> p;
              for (i64 k = k0; k < k1; ++k) p.push_back(a[size_t(k + i * lda)] * col[size_t(k)]);
              const auto e = reinterpret_cast<std::uintptr_t>(b.data() + k0 + j * ldb);
              col[size_t(i)] = rule_model(t, p, e);
            }
            for (i64 i = 0; i < m; ++i)
              ASSERT_BITEQ(b[size_t(i + j * ldb)], col[size_t(i)])
                  << uplo << diag << " m " << m << " offset " << offset << " row " << i;
          }
          // And within rounding of the reference.
          const auto want = run_reference('L', uplo, 'T', diag, m, n, a, lda, b0, ldb);
          const auto got = b.values();
          EXPECT_LT(dt::rel_error(got.data(), want.data(), m, n, ldb, ldb), 4.0 * double(m) * 2.2e-16);
        }
}

TEST(DtrmmPst, EdgeCases) {
  vt::Rng rng(10);
  const i64 lda = 5, ldb = 6;
  const auto b0 = dense(rng, size_t(ldb * 4));
  auto a = tri(rng, 4, lda, true, false);
  // n <= 0 and m = 0 leave B alone.
  for (auto [m, n] : {std::pair<i64, i64>{4, 0}, {4, -1}, {0, 4}}) {
    const auto got = run_pst('L', 'U', 'N', 'N', m, n, a, lda, b0, ldb, 0);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_BITEQ(got[i], b0[i]);
  }
  // Right, transposed, non-unit: a diagonal of exactly 1 skips the scaling, NaN is applied.
  auto a1 = a;
  a1[size_t(2 + 2 * lda)] = 1.0;
  {
    const auto got = run_pst('R', 'U', 'T', 'N', 4, 4, a1, lda, b0, ldb, 0);
    const auto want = run_reference('R', 'U', 'T', 'N', 4, 4, a1, lda, b0, ldb);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_BITEQ(got[i], want[i]);
  }
  a1[size_t(2 + 2 * lda)] = nan_v;
  {
    const auto got = run_pst('r', 'u', 't', 'n', 4, 4, a1, lda, b0, ldb, 0);
    for (i64 i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(got[size_t(i + 2 * ldb)]));
  }
  // A zero multiplier times Inf gives NaN: left no-transpose, B(1, 0) = 0 against A(0, 1) = Inf.
  auto ai = a;
  ai[size_t(0 + 1 * lda)] = inf_v;
  auto bz = b0;
  bz[1] = 0.0;
  const auto got = run_pst('L', 'U', 'N', 'N', 4, 1, ai, lda, bz, ldb, 0);
  EXPECT_TRUE(std::isnan(got[0]));
  // A zero element of A against an infinite column on the right.
  auto az = a;
  az[size_t(0 + 1 * lda)] = 0.0;
  auto binf = b0;
  binf[0] = inf_v;
  const auto got2 = run_pst('R', 'U', 'N', 'N', 4, 4, az, lda, binf, ldb, 0);
  EXPECT_TRUE(std::isnan(got2[size_t(ldb)]));
}

}  // namespace
