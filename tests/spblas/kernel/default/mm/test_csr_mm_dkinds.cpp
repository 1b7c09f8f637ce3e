// The double real CSR matrix-matrix kinds: tg, ns (l/u, n/u), nt, tt, na (l/u) per-thread kernels
// and the nd_n / nd_u sequential kernels, both integer builds.
//
// - Oracle: op(A) densified as the kind reads it (triangle, mirror, unit diagonal, transpose) times
//   B through the 64-bit-integer reference dgemm_, within a few eps per term.
// - Bit for bit against a plain scalar model of the fixed orders (one entry at a time, the
//   four-pair sum written out from its definition). Entries outside the used triangle are skipped,
//   so NaN or Inf stored there never reaches C.
// - Column j of C against the matrix-vector kernel of the same kind on column j: bit for bit where
//   the orders coincide (tg, ns non-unit, tt, nd), within the oracle's bounds otherwise.
// - Identities: disjoint column ranges (direct calls and the stand-in runner's threads) = one whole
//   call; both builds bit-equal; row_begin(1) != 1 and gaps between rows change nothing.
// - Edge cases: empty range, beta = 0 / -0 over NaN in C, empty rows of the unit kinds, duplicate
//   columns in the paired scatter, m = 0, the nal single entry, nd_n with an off-diagonal entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "csr_mm_testing.hpp"
#include "csr_testing.hpp"
#include "vek_test.hpp"

namespace {

using namespace csr_mm_testing;
using Mat = dense_mat<double>;
using A_t = csr<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class fam { tg, ns, nt, tt, na, ndn, ndu };

struct Kind {
  const char* code;
  fam f;
  bool lower, unit;
  bool seq() const { return f == fam::ndn || f == fam::ndu; }
  bool transposed() const { return f == fam::tg || f == fam::tt; }
  // Whether entry (r, c) takes part (for ns and na: the strict triangle that is mirrored).
  bool used(i64 r, i64 c) const {
    switch (f) {
      case fam::tg: return true;
      case fam::ns:
      case fam::na: return lower ? c < r : c > r;
      case fam::nt:
      case fam::tt: return lower ? (unit ? c < r : c <= r) : (unit ? c > r : c >= r);
      case fam::ndn: return c == r;
      case fam::ndu: return false;
    }
    return false;
  }
};

const std::vector<Kind> kKinds = {
    {"tg__f", fam::tg, false, false}, {"nslnf", fam::ns, true, false}, {"nsluf", fam::ns, true, true},
    {"nsunf", fam::ns, false, false}, {"nsuuf", fam::ns, false, true}, {"ntlnf", fam::nt, true, false},
    {"ntluf", fam::nt, true, true},   {"ntunf", fam::nt, false, false}, {"ntuuf", fam::nt, false, true},
    {"ttlnf", fam::tt, true, false},  {"ttluf", fam::tt, true, true},  {"ttunf", fam::tt, false, false},
    {"ttuuf", fam::tt, false, true},  {"nal_f", fam::na, true, false}, {"nau_f", fam::na, false, false},
    {"nd_nf", fam::ndn, false, false}, {"nd_uf", fam::ndu, false, true},
};

// Rows of C the kind covers.
i64 c_rows(const Kind& K, const A_t& A) { return K.transposed() ? A.n : A.m; }

// ---- the scalar model ----

// The four-pair sum from s0 over the used entries of row r (holes at the excluded offsets).
double four_pair(const Kind& K, const A_t& A, i64 r, const double* bj, double alpha, double s0) {
  const i64 p0 = A.first(r), cnt = A.count(r);
  auto e = [&](i64 t, double& acc) {
    const i64 c = A.cols[p0 + t];
    if (K.used(r, c)) acc = acc + (A.values[p0 + t] * alpha) * bj[c - 1];
  };
  double s = s0;
  i64 t = 0;
  if (cnt >= 8) {
    double q[4][2] = {{s0, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (; t + 8 <= cnt; t += 8)
      for (int g = 0; g < 4; ++g) e(t + 2 * g, q[g][0]), e(t + 2 * g + 1, q[g][1]);
    const double l0 = (q[0][0] + q[1][0]) + (q[2][0] + q[3][0]);
    const double l1 = (q[0][1] + q[1][1]) + (q[2][1] + q[3][1]);
    s = l0 + l1;
  }
  for (; t < cnt; ++t) e(t, s);
  return s;
}

void model(const Kind& K, const A_t& A, i64 first, i64 last, double alpha, const Mat& B, Mat& C, double beta) {
  if (last < first) return;
  const i64 rows = c_rows(K, A), m = A.m;
  for (i64 j = first; j <= last; ++j)
    for (i64 i = 1; i <= rows; ++i) C.at(i, j) = beta == 0 ? 0.0 : C.at(i, j) * beta;
  auto entries = [&](i64 r, auto&& f) {
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) f(A.cols[p], A.values[p]);
  };
  switch (K.f) {
    case fam::tg:
    case fam::tt:
      for (i64 j = first; j <= last; ++j)
        for (i64 r = 1; r <= m; ++r) {
          const double t = B.at(r, j) * alpha;
          entries(r, [&](i64 c, double v) {
            if (K.used(r, c)) C.at(c, j) = v * t + C.at(c, j);
          });
          if (K.unit) C.at(r, j) = t + C.at(r, j);
        }
      break;
    case fam::ns:
      for (i64 j = first; j <= last; ++j)
        for (i64 r = 1; r <= m; ++r) {
          double s = 0;
          const double t = B.at(r, j) * alpha;
          entries(r, [&](i64 c, double v) {
            if (K.used(r, c)) C.at(c, j) = t * v + C.at(c, j), s = s + v * B.at(c, j);
            else if (c == r && !K.unit) s = s + v * B.at(r, j);
          });
          C.at(r, j) = (K.unit ? B.at(r, j) + s : s) * alpha + C.at(r, j);
        }
      break;
    case fam::nt:
      for (i64 r = 1; r <= m; ++r)
        for (i64 j = first; j <= last; ++j) {
          if (A.count(r) > 0) C.at(r, j) = four_pair(K, A, r, B.col(j), alpha, C.at(r, j));
          if (K.unit) C.at(r, j) = C.at(r, j) + B.at(r, j) * alpha;
        }
      break;
    case fam::na:
      for (i64 r = 1; r <= m; ++r)
        for (i64 j = first; j <= last; ++j)
          if (A.count(r) > 0) C.at(r, j) = four_pair(K, A, r, B.col(j), alpha, C.at(r, j));
      for (i64 j = first; j <= last; ++j)
        for (i64 r = 1; r <= m; ++r)
          entries(r, [&](i64 c, double v) {
            if (K.used(r, c)) C.at(c, j) = C.at(c, j) - B.at(r, j) * (v * alpha);
          });
      break;
    case fam::ndn:
      for (i64 j = first; j <= last; ++j)
        for (i64 r = 1; r <= m; ++r)
          entries(r, [&](i64 c, double v) {
            if (c == r) C.at(r, j) = (v * alpha) * B.at(r, j) + C.at(r, j);
          });
      break;
    case fam::ndu:
      for (i64 j = first; j <= last; ++j)
        for (i64 r = 1; r <= m; ++r) C.at(r, j) = C.at(r, j) + alpha * B.at(r, j);
      break;
  }
}

// ---- op(A) densified as the kind reads it: rows x inner, column-major ----
std::vector<double> op_dense(const Kind& K, const A_t& A, i64& rows, i64& inner) {
  rows = c_rows(K, A);
  inner = K.transposed() ? A.m : A.n;
  std::vector<double> D(static_cast<size_t>(rows * inner), 0.0);
  auto at = [&](i64 i, i64 j) -> double& { return D[static_cast<size_t>((i - 1) + (j - 1) * rows)]; };
  for (i64 r = 1; r <= A.m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
      const i64 c = A.cols[p];
      const double v = A.values[p];
      switch (K.f) {
        case fam::tg: at(c, r) += v; break;
        case fam::tt: if (K.used(r, c)) at(c, r) += v; break;
        case fam::nt: if (K.used(r, c)) at(r, c) += v; break;
        case fam::ns:
          if (K.used(r, c)) at(r, c) += v, at(c, r) += v;
          else if (c == r && !K.unit) at(r, r) += v;
          break;
        case fam::na: if (K.used(r, c)) at(r, c) += v, at(c, r) -= v; break;
        case fam::ndn: if (c == r) at(r, r) += v; break;
        case fam::ndu: break;
      }
    }
  if (K.unit)
    for (i64 i = 1; i <= rows; ++i) at(i, i) = 1.0;
  return D;
}

// ---- calling the kernel of one build ----
template <class Bd>
void call(const Kind& K, const A_t& A, i64 first, i64 last, i64 n, double alpha, const Mat& B, Mat& C, double beta) {
  if (K.seq()) call_mm_seq<double, Bd>(K.code, A, n, A.n, alpha, B, C, beta);
  else call_mm_par<double, Bd>(K.code, A, first, last, n, A.n, alpha, B, C, beta);
}
void call_build(int bits, const Kind& K, const A_t& A, i64 first, i64 last, i64 n, double alpha, const Mat& B,
                Mat& C, double beta) {
  if (bits == 64) call<b64>(K, A, first, last, n, alpha, B, C, beta);
  else call<b32>(K, A, first, last, n, alpha, B, C, beta);
}

struct Case {
  i64 m, k, n;  // A is m x k (k = m for the square kinds), B and C have n columns
  int min_len, max_len;
  double empty_rows;
  bool duplicates, sorted;
  i64 base;
  int gap;
  double alpha, beta;
};

const std::vector<Case> kCases = {
    {13, 13, 5, 0, 20, 0.2, false, false, 1, 0, 1.25, -0.75},
    {24, 24, 8, 6, 17, 0.0, false, true, 1, 0, -0.5, 0.0},
    {9, 9, 3, 0, 9, 0.3, true, false, 5, 2, 2.0, 1.0},
    {1, 1, 4, 0, 3, 0.0, false, false, 1, 0, 0.75, -0.0},
    {40, 40, 7, 8, 25, 0.1, false, false, 3, 1, -1.5, 0.5},
};

A_t make_matrix(const Kind& K, const Case& cs, vt::Rng& rng, i64 k_override = -1) {
  gen_options o;
  o.m = cs.m;
  o.n = K.f == fam::tg ? (k_override > 0 ? k_override : cs.k) : cs.m;
  o.min_len = cs.min_len;
  o.max_len = cs.max_len;
  o.empty_rows = cs.empty_rows;
  o.duplicates = cs.duplicates;
  o.sorted = cs.sorted;
  o.base = cs.base;
  o.gap = cs.gap;
  o.diagonal = true;  // stored diagonal entries exercise every diagonal rule
  return random_csr<double>(o, rng);
}

Mat random_c(vt::Rng& rng, i64 rows, i64 n) { return random_mat<double>(rng, rows, n, rows + 3); }

// ---- tests ----

TEST(CsrMmDkinds, WholeProductMatchesReferenceDgemmAndModel) {
  vt::Rng rng(901);
  for (const Kind& K : kKinds)
    for (const Case& cs : kCases) {
      SCOPED_TRACE(std::string(K.code) + " m=" + std::to_string(cs.m));
      const A_t A = make_matrix(K, cs, rng, K.f == fam::tg ? cs.m + 3 : -1);
      i64 rows, inner;
      const std::vector<double> D = op_dense(K, A, rows, inner);
      const Mat B = random_mat<double>(rng, inner, cs.n, inner + 2);
      Mat C0 = random_c(rng, rows, cs.n);
      if (cs.beta == 0) C0.fill(kNaN);  // never read on the zero path
      Mat want = C0;
      if (cs.beta == 0) want.fill(0.0);
      ref_gemm('N', rows, inner, cs.alpha, D, B, cs.beta, want);
      const auto bnd = mm_bounds(D, rows, inner, B, cs.alpha, cs.beta, cs.beta == 0 ? nullptr : &C0);
      Mat mod = C0;
      model(K, A, 1, cs.n, cs.alpha, B, mod, cs.beta);
      for (int bits : {64, 32}) {
        SCOPED_TRACE(bits);
        Mat got = C0;
        call_build(bits, K, A, 1, cs.n, cs.n, cs.alpha, B, got, cs.beta);
        EXPECT_TRUE(within_mm(got, want, bnd, 1, cs.n));
        if (K.f != fam::ndu) EXPECT_TRUE(same_columns(got, mod, 1, cs.n));  // nd_u: the core's axpy
      }
    }
}

TEST(CsrMmDkinds, ColumnsMatchTheMatrixVectorKernels) {
  vt::Rng rng(902);
  for (const Kind& K : kKinds)
    for (const Case& cs : kCases) {
      SCOPED_TRACE(std::string(K.code) + " m=" + std::to_string(cs.m));
      const A_t A = make_matrix(K, cs, rng, K.f == fam::tg ? cs.m + 2 : -1);
      i64 rows, inner;
      const std::vector<double> D = op_dense(K, A, rows, inner);
      const Mat B = random_mat<double>(rng, inner, cs.n);
      const Mat C0 = random_c(rng, rows, cs.n);
      auto bnd2 = mm_bounds(D, rows, inner, B, cs.alpha, cs.beta, &C0);
      for (auto& col : bnd2)
        for (double& e : col) e *= 2;  // both results within the bound of the exact value
      // tg, ns (stored diagonal), tt and nd form the same terms in the same order as their
      // matrix-vector kernels.
      const bool same_order = K.f == fam::tg || K.f == fam::tt || K.f == fam::ndn || K.f == fam::ndu ||
                              (K.f == fam::ns && !K.unit);
      for (int bits : {64, 32}) {
        Mat got = C0;
        call_build(bits, K, A, 1, cs.n, cs.n, cs.alpha, B, got, cs.beta);
        Mat mv = C0;
        for (i64 j = 1; j <= cs.n; ++j) {
          const double* x = B.col(j);
          double* y = mv.col(j);
          if (K.seq() || K.f == fam::tt) {
            if (bits == 64) call_seq<double, b64>(K.code, A, cs.alpha, x, y, cs.beta);
            else call_seq<double, b32>(K.code, A, cs.alpha, x, y, cs.beta);
          } else {
            if (bits == 64) call_par<double, b64>(K.code, A, 1, A.m, cs.alpha, x, y, cs.beta, rows);
            else call_par<double, b32>(K.code, A, 1, A.m, cs.alpha, x, y, cs.beta, rows);
          }
        }
        if (same_order) EXPECT_TRUE(same_columns(got, mv, 1, cs.n)) << bits;
        else EXPECT_TRUE(within_mm(mv, got, bnd2, 1, cs.n)) << bits;
      }
    }
}

TEST(CsrMmDkinds, DisjointRangesAndThreadsEqualOneCallAndBuildsAgree) {
  vt::Rng rng(903);
  const Case cs{30, 30, 11, 0, 19, 0.15, false, false, 2, 1, -0.625, 1.5};
  for (const Kind& K : kKinds) {
    SCOPED_TRACE(K.code);
    const A_t A = make_matrix(K, cs, rng);
    const i64 rows = c_rows(K, A);
    const Mat B = random_mat<double>(rng, K.transposed() ? A.m : A.n, cs.n);
    const Mat C0 = random_c(rng, rows, cs.n);
    Mat whole64 = C0, whole32 = C0;
    call_build(64, K, A, 1, cs.n, cs.n, cs.alpha, B, whole64, cs.beta);
    call_build(32, K, A, 1, cs.n, cs.n, cs.alpha, B, whole32, cs.beta);
    EXPECT_TRUE(same_columns(whole64, whole32, 1, cs.n));
    // Rebasing the positions changes nothing.
    Mat rebase = C0;
    call_build(64, K, rebased(A, 1000), 1, cs.n, cs.n, cs.alpha, B, rebase, cs.beta);
    EXPECT_TRUE(same_columns(whole64, rebase, 1, cs.n));
    if (K.seq()) continue;
    for (int bits : {64, 32}) {
      Mat parts = C0;
      const i64 cuts[] = {0, 1, 4, 5, 9, 11};
      for (size_t p = 0; p + 1 < std::size(cuts); ++p)
        call_build(bits, K, A, cuts[p] + 1, cuts[p + 1], cs.n, cs.alpha, B, parts, cs.beta);
      EXPECT_TRUE(same_columns(parts, whole64, 1, cs.n)) << bits;
      for (int threads : {3, 11}) {
        Mat thr = C0;
        const int st = bits == 64 ? run_mm_threads<double, b64>(K.code, threads, A, cs.n, A.n, cs.alpha, B, thr, cs.beta)
                                  : run_mm_threads<double, b32>(K.code, threads, A, cs.n, A.n, cs.alpha, B, thr, cs.beta);
        EXPECT_EQ(st, 0);
        EXPECT_TRUE(same_columns(thr, whole64, 1, cs.n)) << bits << " threads " << threads;
      }
    }
  }
}

TEST(CsrMmDkinds, EmptyRangeWritesNothingAndBetaZeroOverwritesNaN) {
  vt::Rng rng(904);
  const Case cs{10, 10, 4, 1, 12, 0.0, false, false, 1, 0, 1.0, 1.0};
  for (const Kind& K : kKinds) {
    SCOPED_TRACE(K.code);
    if (K.seq()) continue;
    const A_t A = make_matrix(K, cs, rng);
    const i64 rows = c_rows(K, A);
    const Mat B = random_mat<double>(rng, K.transposed() ? A.m : A.n, cs.n);
    for (int bits : {64, 32}) {
      Mat C = random_c(rng, rows, cs.n);
      C.at(1, 2) = kNaN;
      const Mat C0 = C;
      call_build(bits, K, A, 3, 2, cs.n, 2.0, B, C, 0.0);
      EXPECT_TRUE(same_columns(C, C0, 1, cs.n));
      // beta = -0 over a C of NaNs: no NaN survives in the covered columns, the others untouched.
      Mat N(rows, cs.n, rows + 1);
      N.fill(kNaN);
      const Mat N0 = N;
      call_build(bits, K, A, 2, 3, cs.n, 2.0, B, N, -0.0);
      for (i64 j = 2; j <= 3; ++j)
        for (i64 i = 1; i <= rows; ++i) EXPECT_FALSE(std::isnan(N.at(i, j))) << i << "," << j;
      EXPECT_TRUE(same_columns(N, N0, 1, 1));
      EXPECT_TRUE(same_columns(N, N0, 4, 4));
    }
  }
  for (const char* code : {"nd_nf", "nd_uf"}) {
    const Kind K = *std::find_if(kKinds.begin(), kKinds.end(), [&](const Kind& k) { return k.code == std::string(code); });
    const A_t A = make_matrix(K, cs, rng);
    const Mat B = random_mat<double>(rng, A.m, cs.n);
    Mat N(A.m, cs.n);
    N.fill(kNaN);
    call_build(32, K, A, 1, cs.n, cs.n, 1.0, B, N, 0.0);
    for (i64 j = 1; j <= cs.n; ++j)
      for (i64 i = 1; i <= A.m; ++i) EXPECT_FALSE(std::isnan(N.at(i, j))) << code;
  }
}

// Entries outside the used triangle (and stored diagonals of the unit / anti-symmetric kinds)
// take no part: NaN and Inf there change nothing.
TEST(CsrMmDkinds, ExcludedEntriesHaveNoEffect) {
  vt::Rng rng(905);
  const Case cs{17, 17, 3, 0, 17, 0.0, false, false, 1, 0, 0.875, -1.25};
  for (const Kind& K : kKinds) {
    if (K.f == fam::tg || K.f == fam::ndu) continue;
    SCOPED_TRACE(K.code);
    A_t A = make_matrix(K, cs, rng);
    A_t poisoned = A;
    int hits = 0;
    for (i64 r = 1; r <= A.m; ++r)
      for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
        const i64 c = A.cols[p];
        const bool keep = K.used(r, c) || (c == r && K.f == fam::ns && !K.unit);
        if (!keep) poisoned.values[p] = (hits++ % 2) ? kNaN : kInf;
      }
    ASSERT_GT(hits, 0);
    const Mat B = random_mat<double>(rng, A.m, cs.n);
    const Mat C0 = random_c(rng, A.m, cs.n);
    for (int bits : {64, 32}) {
      Mat clean = C0, dirty = C0;
      call_build(bits, K, A, 1, cs.n, cs.n, cs.alpha, B, clean, cs.beta);
      call_build(bits, K, poisoned, 1, cs.n, cs.n, cs.alpha, B, dirty, cs.beta);
      EXPECT_TRUE(same_columns(clean, dirty, 1, cs.n)) << bits;
    }
  }
}

// Hand-made fixtures.
TEST(CsrMmDkinds, Fixtures) {
  const double alpha = 2.0;
  Mat B(3, 2);
  B.at(1, 1) = 1, B.at(2, 1) = 10, B.at(3, 1) = 100, B.at(1, 2) = -1, B.at(2, 2) = 3, B.at(3, 2) = 0.5;
  const Kind& nal = kKinds[13];
  const Kind& nd_n = kKinds[15];
  const Kind& ntlu = kKinds[6];
  const Kind& tg = kKinds[0];
  for (int bits : {64, 32}) {
    // nal with one entry v = 3 at (2, 1): C(2, j) gains alpha*v*B(1, j), C(1, j) loses alpha*v*B(2, j).
    {
      const A_t A = from_rows<double>(3, {{}, {{1, 3.0}}, {}});
      Mat C(3, 2);
      call_build(bits, nal, A, 1, 2, 2, alpha, B, C, 0.0);
      EXPECT_EQ(C.at(2, 1), 6.0);
      EXPECT_EQ(C.at(1, 1), -60.0);
      EXPECT_EQ(C.at(3, 1), 0.0);
      EXPECT_EQ(C.at(2, 2), -6.0);
      EXPECT_EQ(C.at(1, 2), -18.0);
    }
    // nd_n with an off-diagonal entry only: C becomes beta*C.
    {
      const A_t A = from_rows<double>(3, {{{2, 5.0}}, {}, {{1, 7.0}}});
      Mat C(3, 2);
      C.fill(4.0);
      call_build(bits, nd_n, A, 1, 2, 2, alpha, B, C, 0.5);
      for (i64 j = 1; j <= 2; ++j)
        for (i64 i = 1; i <= 3; ++i) EXPECT_EQ(C.at(i, j), 2.0);
    }
    // ntlu with empty rows: C := beta*C + alpha*B.
    {
      const A_t A = from_rows<double>(3, {{}, {}, {}});
      Mat C(3, 2);
      C.fill(1.0);
      call_build(bits, ntlu, A, 1, 2, 2, alpha, B, C, -1.0);
      for (i64 j = 1; j <= 2; ++j)
        for (i64 i = 1; i <= 3; ++i) EXPECT_EQ(C.at(i, j), -1.0 + 2.0 * B.at(i, j));
    }
    // tg with a repeated column inside one scatter pair: both terms arrive.
    {
      const A_t A = from_rows<double>(2, {{{2, 1.0}, {2, 2.0}, {1, 4.0}, {1, 8.0}}, {}, {}});
      Mat C(2, 1);
      call_build(bits, tg, A, 1, 1, 1, 1.0, B, C, 0.0);
      EXPECT_EQ(C.at(2, 1), 3.0);
      EXPECT_EQ(C.at(1, 1), 12.0);
    }
  }
}

// m = 0: only the beta pass over the covered rows (k for the transposed kinds), A is not read.
TEST(CsrMmDkinds, NoRows) {
  for (const Kind& K : kKinds) {
    SCOPED_TRACE(K.code);
    A_t A = from_rows<double>(0, {});
    A.n = K.f == fam::tg ? 3 : 0;
    const i64 rows = c_rows(K, A);
    Mat B(std::max<i64>(rows, 1), 2), C(std::max<i64>(rows, 1), 2);
    C.fill(2.0);
    for (int bits : {64, 32}) {
      Mat got = C;
      call_build(bits, K, A, 1, 2, 2, 1.0, B, got, 3.0);
      for (i64 j = 1; j <= 2; ++j)
        for (i64 i = 1; i <= C.rows; ++i) EXPECT_EQ(got.at(i, j), i <= rows ? 6.0 : 2.0);
    }
  }
}

}  // namespace
