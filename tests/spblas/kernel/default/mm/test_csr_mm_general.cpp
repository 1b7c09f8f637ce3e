// General CSR matrix-matrix kinds (d ng; z ng, sg, tg, cg): the reference gemm on the densified
// op(A), a literal scalar model of the cost model and of every sweep bit for bit, each branch of the
// cost model forced by the shape at its boundaries, column j against the matrix-vector kernel, the
// two builds, disjoint column ranges through the stand-in threading layer, and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "csr_mm_testing.hpp"
#include "spblas/kernel/default/mm/csr_mm_common.hpp"

namespace {

using namespace csr_mm_testing;
using z16 = vek_complex16;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

template <class T> bool zero_beta(T b) { return re_of(b) == 0.0 && im_of(b) == 0.0; }

// ---------------------------------------------------------------------------------------------
// Literal scalar model
// ---------------------------------------------------------------------------------------------

enum class Sweep { columns, rows, blocked };
struct Plan {
  Sweep sweep;
  i64 v, nblk;
};

// The cost model step by step; v < 1 takes one block of all rows.
Plan model_plan(double wa, i64 wb, i64 m, i64 n, i64 last_end, i64 first, i64 last) {
  const float avgf = static_cast<float>(last_end - 1) / static_cast<float>(m);
  const double avg = avgf;
  const double vd = 1.7e7 / (wa * avg + static_cast<double>(wb * n)) * 0.25;
  Plan p{};
  p.v = static_cast<i64>(vd);
  p.nblk = p.v >= 1 && m / p.v >= 2 ? m / p.v : 1;
  if (p.v < 1) p.v = m;
  const double S = (static_cast<double>(wb) * avg + wa * static_cast<double>(n)) * static_cast<double>(m);
  const i64 ncols = last - first + 1;
  const float R = static_cast<float>(wb * m * ncols) /
                  static_cast<float>(static_cast<i64>(static_cast<double>(static_cast<i64>(wa) * m) * avg));
  p.sweep = S < 1.7e7 ? Sweep::columns : (R < 0.5 ? Sweep::rows : Sweep::blocked);
  return p;
}

enum class Sum { eight, two, four, running };

// A sum over the products e in stored order, optionally from a starting value (lane 0 / s).
template <class T> T model_sum(Sum s, const std::vector<T>& e, T start = T{}) {
  const i64 cnt = static_cast<i64>(e.size());
  T r = start;
  switch (s) {
    case Sum::running:
      for (const T& x : e) r = add_v(r, x);
      return r;
    case Sum::two: {
      if (cnt >= 2) {
        T l0 = start, l1{};
        for (i64 t = 0; t < cnt / 2 * 2; ++t) (t % 2 ? l1 : l0) = add_v(t % 2 ? l1 : l0, e[t]);
        r = add_v(l0, l1);
      }
      if (cnt % 2) r = add_v(r, e[cnt - 1]);
      return r;
    }
    case Sum::four: {
      const i64 q = cnt / 4;
      if (q >= 1) {
        T P[4] = {};
        for (i64 t = 0; t < 4 * q; ++t) P[t % 4] = add_v(P[t % 4], e[t]);
        r = add_v(add_v(add_v(P[0], P[1]), P[2]), P[3]);
      }
      for (i64 t = 4 * q; t < cnt; ++t) r = add_v(r, e[t]);
      return r;
    }
    case Sum::eight: {
      const i64 q = cnt / 8;
      if (q >= 1) {
        T P[8] = {};
        for (i64 t = 0; t < 8 * q; ++t) P[t % 8] = add_v(P[t % 8], e[t]);
        r = P[0];
        for (int t = 1; t < 8; ++t) r = add_v(r, P[t]);
      }
      for (i64 t = cnt - 1; t >= 8 * q; --t) r = add_v(r, e[t]);
      return r;
    }
  }
  return r;
}

template <class T> std::vector<T> products(const csr<T>& A, i64 r, const dense_mat<T>& Bm, i64 j, bool conj) {
  std::vector<T> e;
  for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
    e.push_back(mul_v(conj ? conj_v(A.values[p]) : A.values[p], Bm.at(A.cols[p], j)));
  return e;
}

struct Schemes {
  Sum sweep, pair, odd, zero_rows;
  double wa;
  i64 wb;
};
template <class T> Schemes schemes_of(bool wide, bool conj) {
  if constexpr (std::is_same_v<T, double>)
    return wide ? Schemes{Sum::eight, Sum::two, Sum::running, Sum::two, 12.0, 20}
                : Schemes{Sum::two, Sum::two, Sum::two, Sum::two, 12.0, 20};
  else
    return conj ? Schemes{Sum::running, Sum::running, Sum::running, Sum::running, 20.0, 36}
                : Schemes{Sum::four, Sum::running, Sum::four, Sum::running, 20.0, 36};
}

// ng / sg as the order prescribes; `force` overrides the cost model's sweep.
template <class T>
void model_rows(const csr<T>& A, i64 first, i64 last, i64 n, T alpha, const dense_mat<T>& Bm, dense_mat<T>& Cm, T beta,
                bool wide, bool conj, int force = -1) {
  const i64 m = A.m;
  if (m < 1) return;
  const Schemes sc = schemes_of<T>(wide, conj);
  Plan p = model_plan(sc.wa, sc.wb, m, n, A.row_end[m - 1], first, last);
  if (force >= 0) p.sweep = static_cast<Sweep>(force);
  if (last < first) return;
  const bool bz = zero_beta(beta);
  auto update = [&](i64 i, i64 j, T s) {
    Cm.at(i, j) = bz ? mul_v(alpha, s) : add_v(mul_v(beta, Cm.at(i, j)), mul_v(alpha, s));
  };
  if (p.sweep == Sweep::columns) {
    for (i64 j = first; j <= last; ++j)
      for (i64 i = 1; i <= m; ++i) update(i, j, model_sum(sc.sweep, products(A, i, Bm, j, conj)));
  } else if (p.sweep == Sweep::blocked) {
    for (i64 b = 1; b <= p.nblk; ++b)
      for (i64 j = first; j <= last; ++j)
        for (i64 i = (b - 1) * p.v + 1; i <= (b == p.nblk ? m : b * p.v); ++i)
          update(i, j, model_sum(sc.sweep, products(A, i, Bm, j, conj)));
  } else if (!bz) {
    const i64 ncols = last - first + 1;
    for (i64 i = 1; i <= m; ++i) {
      for (i64 j = first; j + 1 < first + ncols / 2 * 2 + 1 && j + 1 <= last; j += 2) {
        const T s0 = model_sum(sc.pair, products(A, i, Bm, j, conj));
        const T s1 = model_sum(sc.pair, products(A, i, Bm, j + 1, conj));
        update(i, j, s0);
        update(i, j + 1, s1);
      }
      if (ncols % 2) update(i, last, model_sum(sc.odd, products(A, i, Bm, last, conj)));
    }
  } else {  // zero, sum into the zeros, scale
    for (i64 j = first; j <= last; ++j)
      for (i64 i = 1; i <= m; ++i) Cm.at(i, j) = T{};
    for (i64 i = 1; i <= m; ++i)
      for (i64 j = first; j <= last; ++j)
        if (A.count(i) > 0) Cm.at(i, j) = model_sum(sc.zero_rows, products(A, i, Bm, j, conj), Cm.at(i, j));
    for (i64 j = first; j <= last; ++j)
      for (i64 i = 1; i <= m; ++i) Cm.at(i, j) = mul_v(alpha, Cm.at(i, j));
  }
}

// tg / cg.
template <class T>
void model_scatter(const csr<T>& A, i64 first, i64 last, i64 k, T alpha, const dense_mat<T>& Bm, dense_mat<T>& Cm, T beta,
                   bool conj) {
  if (last < first) return;
  const bool bz = zero_beta(beta);
  for (i64 j = first; j <= last; ++j)
    for (i64 r = 1; r <= k; ++r) Cm.at(r, j) = bz ? T{} : mul_v(beta, Cm.at(r, j));
  if (k < 1) return;
  for (i64 j = first; j <= last; ++j)
    for (i64 i = 1; i <= A.m; ++i) {
      if (A.count(i) <= 0) continue;
      const T t = mul_v(alpha, Bm.at(i, j));
      for (i64 p = A.first(i); p < A.first(i) + A.count(i); ++p) {
        const T a = conj ? conj_v(A.values[p]) : A.values[p];
        Cm.at(A.cols[p], j) = add_v(Cm.at(A.cols[p], j), mul_v(a, t));
      }
    }
}

// ---------------------------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------------------------

struct Kind {
  char t;            // 'd' or 'z'
  const char* code;  // ng__f, ...
  bool transposed, conj;
};
const Kind kinds[] = {{'d', "ng__f", false, false}, {'z', "ng__f", false, false}, {'z', "sg__f", false, true},
                      {'z', "tg__f", true, false},  {'z', "cg__f", true, true}};

template <class T, class B>
void run_kernel(const Kind& kd, const csr<T>& A, i64 first, i64 last, i64 n, i64 k, T alpha, const dense_mat<T>& Bm,
                dense_mat<T>& Cm, T beta) {
  call_mm_par<T, B>(kd.code, A, first, last, n, k, alpha, Bm, Cm, beta);
}
template <class T>
void run_model(const Kind& kd, bool wide, const csr<T>& A, i64 first, i64 last, i64 n, i64 k, T alpha,
               const dense_mat<T>& Bm, dense_mat<T>& Cm, T beta) {
  if (kd.transposed) model_scatter(A, first, last, k, alpha, Bm, Cm, beta, kd.conj);
  else model_rows(A, first, last, n, alpha, Bm, Cm, beta, wide, kd.conj);
}

// A random case: A is m x k (rows x columns of A), B and C with padded leading dimensions.
struct Case {
  i64 m, k, n, first, last;
  int min_len, max_len;
  bool duplicates;
  i64 base;
  double beta_re, beta_im;
};

template <class T> struct Operands {
  csr<T> A;
  dense_mat<T> Bm, C0;
  i64 crow;
};

template <class T> Operands<T> make_operands(const Kind& kd, const Case& c, vt::Rng& rng) {
  gen_options o;
  o.m = c.m;
  o.n = c.k;
  o.min_len = c.min_len;
  o.max_len = c.max_len;
  o.duplicates = c.duplicates;
  o.sorted = false;
  o.base = c.base;
  o.empty_rows = 0.1;
  Operands<T> op;
  op.A = random_csr<T>(o, rng);
  const i64 brow = kd.transposed ? c.m : c.k;
  op.crow = kd.transposed ? c.k : c.m;
  // n may be huge (it only feeds the cost model): allocate the range and two columns beyond it.
  const i64 cols = std::max<i64>(1, std::min<i64>(c.n, c.last + 2));
  op.Bm = random_mat<T>(rng, brow, cols, brow + 3);
  op.C0 = random_mat<T>(rng, op.crow, cols, op.crow + 2);
  if (c.beta_re == 0.0 && c.beta_im == 0.0) op.C0.fill(make<T>(nan_v, nan_v));  // must never be read
  return op;
}

template <class T> T beta_of(const Case& c) { return make<T>(c.beta_re, c.beta_im); }

const Case oracle_cases[] = {
    // m, k, n, first, last, lens, dup, base, beta
    {17, 13, 5, 1, 5, 0, 9, false, 1, 0.5, -0.25},
    {17, 13, 5, 2, 4, 0, 9, true, 1, 0.0, 0.0},
    {40, 30, 7, 3, 7, 5, 20, false, 5, -1.5, 0.0},
    {1, 1, 1, 1, 1, 1, 1, false, 1, 1.0, 0.0},
    {9, 25, 4, 1, 4, 0, 3, true, 0, 0.0, 0.0},
};

// ---------------------------------------------------------------------------------------------
// Oracle: reference gemm on the densified op(A)
// ---------------------------------------------------------------------------------------------

template <class T, class B> void check_oracle(const Kind& kd) {
  vt::Rng rng(11);
  for (const Case& c : oracle_cases) {
    SCOPED_TRACE(std::string(kd.code) + " m=" + std::to_string(c.m) + " range " + std::to_string(c.first) + ".." +
                 std::to_string(c.last));
    auto op = make_operands<T>(kd, c, rng);
    const T alpha = make<T>(0.75, -1.25), beta = beta_of<T>(c);
    if (zero_beta(beta)) op.C0.fill(T{});  // the reference would multiply the NaN markers by zero
    const std::vector<T> D = dense(op.A, {}, kd.conj && !kd.transposed);  // m x k (conj for sg)
    std::vector<T> opD = kd.transposed ? transposed(dense(op.A, {}, kd.conj), c.m, c.k) : D;
    dense_mat<T> want = op.C0, got = op.C0;
    // gemm over the range only: a view of B and C restricted to columns first..last.
    dense_mat<T> Bs(op.Bm.rows, c.last - c.first + 1, op.Bm.ld), Cs(op.crow, c.last - c.first + 1, op.C0.ld),
        C0s = Cs;
    for (i64 j = c.first; j <= c.last; ++j)
      for (i64 i = 1; i <= op.Bm.rows; ++i) Bs.at(i, j - c.first + 1) = op.Bm.at(i, j);
    for (i64 j = c.first; j <= c.last; ++j)
      for (i64 i = 1; i <= op.crow; ++i) Cs.at(i, j - c.first + 1) = C0s.at(i, j - c.first + 1) = op.C0.at(i, j);
    ref_gemm<T>(kd.transposed ? (kd.conj ? 'C' : 'T') : 'N', c.m, c.k, alpha,
                kd.transposed ? dense(op.A) : D, Bs, beta, Cs);
    run_kernel<T, B>(kd, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, got, beta);
    const auto bnd = mm_bounds(opD, op.crow, kd.transposed ? c.m : c.k, Bs, alpha, beta, &C0s);
    for (i64 j = c.first; j <= c.last; ++j) {
      auto r = within(got.col(j), Cs.col(j - c.first + 1), bnd[static_cast<size_t>(j - c.first)], op.crow);
      EXPECT_TRUE(r) << "column " << j;
    }
    // Columns outside the range and the padding rows stay as they were.
    for (i64 j = 1; j <= got.cols; ++j)
      if (j < c.first || j > c.last) EXPECT_TRUE(same_columns(got, op.C0, j, j));
    for (i64 j = 1; j <= got.cols; ++j)
      for (i64 i = op.crow + 1; i <= got.ld; ++i) EXPECT_TRUE(std::isnan(re_of(got.at(i, j))));
  }
}

TEST(CsrMmGeneral, ReferenceGemmBothBuilds) {
  for (const Kind& kd : kinds) {
    if (kd.t == 'd') {
      check_oracle<double, b64>(kd);
      check_oracle<double, b32>(kd);
    } else {
      check_oracle<z16, b64>(kd);
      check_oracle<z16, b32>(kd);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Scalar model bit for bit
// ---------------------------------------------------------------------------------------------

template <class T, class B> void check_model(const Kind& kd, const Case& c, std::uint64_t seed) {
  vt::Rng rng(seed);
  auto op = make_operands<T>(kd, c, rng);
  const T alpha = make<T>(-0.625, 0.375), beta = beta_of<T>(c);
  dense_mat<T> want = op.C0, got = op.C0;
  run_model(kd, B::bits == 64, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, want, beta);
  run_kernel<T, B>(kd, op.A, c.first, c.last, c.n, c.k, alpha, op.Bm, got, beta);
  EXPECT_TRUE(same_columns(got, want, 1, got.cols)) << kd.t << kd.code << " bits " << B::bits << " m=" << c.m;
}

template <class T> void check_model_both(const Kind& kd, const Case& c, std::uint64_t seed) {
  check_model<T, b64>(kd, c, seed);
  check_model<T, b32>(kd, c, seed);
}

// Shapes for each sweep: small S (column); large n with long rows against a narrow range (row);
// large n with short rows (blocked, v rows per block with a remainder).
const Case model_cases[] = {
    {23, 19, 6, 1, 6, 0, 13, true, 1, 0.5, 0.25},       // column sweep
    {23, 19, 6, 2, 6, 0, 13, false, 3, 0.0, 0.0},       // column sweep, beta zero, odd range
    {30, 40, 300000, 5, 7, 24, 36, false, 1, 2.0, 0.0},  // row sweep, odd range
    {30, 40, 300000, 5, 8, 24, 36, true, 1, 0.0, -0.0},  // row sweep, beta zero
    {30, 40, 300000, 5, 5, 24, 36, false, 1, 1.0, 0.0},  // row sweep, one column
    {50, 19, 30356, 1, 3, 0, 2, true, 1, 1.0, 0.0},      // blocked, v = 7, remainder
    {50, 19, 30356, 2, 3, 0, 2, false, 1, 0.0, 0.0},     // blocked, beta zero
    // Columns in groups (double pairs, complex one at a time): ranges of 1, 2, 3 and 5 columns
    // (a group less one, a group, one more, two groups and one) in the column and the blocked
    // sweep; rows of 0..40 entries reach each scheme's unrolled parts more than once (one and
    // several groups of eight).
    {23, 19, 6, 4, 4, 0, 13, false, 1, 0.5, 0.25},       // column sweep, one column
    {23, 19, 6, 3, 4, 0, 13, true, 1, 0.0, 0.0},         // column sweep, one pair, beta zero
    {21, 60, 5, 1, 5, 0, 40, true, 1, -1.5, 0.5},        // column sweep, two pairs and one, long rows
    {50, 19, 30356, 1, 5, 0, 2, false, 1, 0.5, -0.5},    // blocked, two pairs and one
    {50, 19, 30356, 4, 4, 0, 2, true, 1, 2.0, 0.0},      // blocked, one column
};

TEST(CsrMmGeneral, ScalarModelEverySweep) {
  std::uint64_t seed = 100;
  bool seen[3] = {};
  for (const Case& c : model_cases)
    for (const Kind& kd : kinds) {
      if (kd.t == 'd') {  // which sweeps the cases reach (same matrix as check_model builds)
        vt::Rng rng(seed + 1);
        auto op = make_operands<double>(kd, c, rng);
        seen[static_cast<int>(model_plan(12.0, 20, c.m, c.n, op.A.row_end.back(), c.first, c.last).sweep)] = true;
      }
      // The transposed kinds need the C columns of the range only; keep n small for them.
      Case cc = c;
      if (kd.transposed) cc.n = std::min<i64>(c.n, 9), cc.last = std::min(cc.last, cc.n), cc.first = std::min(cc.first, cc.last);
      if (kd.t == 'd') check_model_both<double>(kd, cc, ++seed);
      else check_model_both<z16>(kd, cc, ++seed);
    }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// ---------------------------------------------------------------------------------------------
// The cost model's branches forced by the shape
// ---------------------------------------------------------------------------------------------

// m rows of `len` entries each (columns drawn from 1..k), plus `extra` entries in the last row.
template <class T> csr<T> fixed_rows(i64 m, i64 k, int len, int extra, vt::Rng& rng) {
  csr<T> A;
  A.m = m;
  A.n = k;
  auto& g = rng.engine();
  std::uniform_int_distribution<i64> col(1, k);
  i64 pos = 1;
  for (i64 r = 1; r <= m; ++r) {
    A.row_begin.push_back(pos);
    const int l = len + (r == m ? extra : 0);
    for (int t = 0; t < l; ++t) {
      A.cols.push_back(col(g));
      A.values.push_back(T{});
      // Wide magnitudes make the summation order visible in the bits.
      rng.fill(&A.values.back(), 1, -1.0, 1.0);
      A.values.back() = mul_v(A.values.back(), make<T>(std::ldexp(1.0, static_cast<int>(col(g) % 40))));
    }
    pos += l;
    A.row_end.push_back(pos);
  }
  return A;
}

struct Boundary {
  const char* what;
  char t;
  i64 m, n, first, last;
  int len, extra;
  Sweep expect;
  bool distinguishable;  // the sweep and its neighbour give different bits (64-bit build, beta != 0)
  Sweep neighbour;
};

// d: S = (20 avg + 12 n) m, R = 20 m ncols / trunc(12 m avg); z: S = (36 avg + 20 n) m,
// R = 36 m ncols / trunc(20 m avg).
const Boundary boundaries[] = {
    {"d S = 1.7e7 exactly: row sweep", 'd', 500, 2820, 1, 2, 8, 0, Sweep::rows, true, Sweep::columns},
    {"d S just below 1.7e7: column sweep", 'd', 499, 2820, 1, 2, 8, 0, Sweep::columns, true, Sweep::rows},
    {"d R = 0.5 exactly: blocked sweep", 'd', 500, 3000, 2, 4, 10, 0, Sweep::blocked, true, Sweep::rows},
    {"d R just below 0.5: row sweep", 'd', 500, 3000, 2, 4, 10, 1, Sweep::rows, true, Sweep::blocked},
    {"d v = 0 (n > 212,500): one block", 'd', 10, 212500, 1, 1, 1, 0, Sweep::blocked, false, Sweep::columns},
    {"d m not divisible by v", 'd', 50, 30356, 1, 2, 1, 0, Sweep::blocked, false, Sweep::columns},
    {"z S = 1.7e7 exactly: row sweep", 'z', 500, 1682, 3, 4, 10, 0, Sweep::rows, true, Sweep::columns},
    {"z S just below 1.7e7: column sweep", 'z', 499, 1682, 3, 4, 10, 0, Sweep::columns, true, Sweep::rows},
    {"z R = 0.5 exactly: blocked sweep", 'z', 500, 2000, 1, 5, 18, 0, Sweep::blocked, true, Sweep::rows},
    {"z R just below 0.5: row sweep", 'z', 500, 2000, 1, 5, 18, 1, Sweep::rows, true, Sweep::blocked},
    {"z v = 0 (n > 212,500): one block", 'z', 10, 212500, 1, 1, 1, 0, Sweep::blocked, false, Sweep::columns},
};

template <class T, class B> void check_boundary(const Boundary& bd) {
  SCOPED_TRACE(std::string(bd.what) + " bits " + std::to_string(B::bits));
  vt::Rng rng(77);
  const i64 k = 16;
  const csr<T> A = fixed_rows<T>(bd.m, k, bd.len, bd.extra, rng);
  const Schemes sc = schemes_of<T>(B::bits == 64, false);
  const Plan p = model_plan(sc.wa, sc.wb, bd.m, bd.n, A.row_end.back(), bd.first, bd.last);
  ASSERT_EQ(static_cast<int>(p.sweep), static_cast<int>(bd.expect));
  // The library's own cost model takes the same decision.
  const auto lp = vek::csr::mm_cost_model(static_cast<std::int64_t>(sc.wa), sc.wb, bd.m, bd.n, A.row_end.back(),
                                          bd.first, bd.last);
  EXPECT_EQ(static_cast<int>(lp.sweep), static_cast<int>(bd.expect));
  EXPECT_EQ(lp.nblk, p.nblk);
  const dense_mat<T> Bm = random_mat<T>(rng, k, bd.last, k);
  const dense_mat<T> C0 = random_mat<T>(rng, bd.m, bd.last, bd.m);
  const T alpha = make<T>(1.5, -0.5);
  for (const T beta : {make<T>(0.5, 0.25), make<T>(0.0, 0.0)}) {
    dense_mat<T> got = C0, want = C0, other = C0;
    call_mm_par<T, B>("ng__f", A, bd.first, bd.last, bd.n, k, alpha, Bm, got, beta);
    model_rows(A, bd.first, bd.last, bd.n, alpha, Bm, want, beta, B::bits == 64, false);
    EXPECT_TRUE(same_columns(got, want, 1, bd.last)) << "beta " << re_of(beta);
    if (bd.distinguishable && B::bits == 64 && !zero_beta(beta)) {
      model_rows(A, bd.first, bd.last, bd.n, alpha, Bm, other, beta, true, false, static_cast<int>(bd.neighbour));
      EXPECT_FALSE(same_columns(got, other, bd.first, bd.last)) << "the neighbouring sweep gives the same bits";
    }
  }
}

TEST(CsrMmGeneral, CostModelBranchesForcedByShape) {
  for (const Boundary& bd : boundaries) {
    if (bd.t == 'd') {
      check_boundary<double, b64>(bd);
      check_boundary<double, b32>(bd);
    } else {
      check_boundary<z16, b64>(bd);
      check_boundary<z16, b32>(bd);
    }
  }
}

TEST(CsrMmGeneral, CostModelBlocks) {
  using vek::csr::mm_cost_model;
  // d, avg 1, n 30356: v = trunc(4.25e6 / 607132) = 7; 50 rows -> 7 blocks, the last of 8 rows.
  auto p = mm_cost_model(12, 20, 50, 30356, 51, 1, 2);
  EXPECT_EQ(p.sweep, vek::csr::mm_sweep::blocked);
  EXPECT_EQ(p.v, 7);
  EXPECT_EQ(p.nblk, 7);
  // Fewer than 2v rows: one block.
  p = mm_cost_model(12, 20, 13, 30356, 14, 1, 2);
  EXPECT_EQ(p.nblk, 1);
  // Denominator exactly 4.25e6 (avg 0, n 212,500): v = 1; just above it v would be 0 -> one block
  // of all rows instead of a division by zero.
  p = mm_cost_model(12, 20, 10, 212500, 1, 1, 1);
  EXPECT_EQ(p.v, 1);
  EXPECT_EQ(p.nblk, 10);
  p = mm_cost_model(12, 20, 10, 212500, 11, 1, 1);
  EXPECT_EQ(p.nblk, 1);
  EXPECT_EQ(p.v, 10);
  p = mm_cost_model(20, 36, 10, 200000, 11, 1, 1);  // z: 20 + 7.2e6 > 4.25e6
  EXPECT_EQ(p.nblk, 1);
  // No entries: avg 0, R infinite; S alone decides between the column and the blocked sweep.
  p = mm_cost_model(12, 20, 100, 5, 1, 1, 5);
  EXPECT_EQ(p.sweep, vek::csr::mm_sweep::columns);
  EXPECT_TRUE(std::isinf(p.r));
  p = mm_cost_model(12, 20, 100000, 20, 1, 1, 5);
  EXPECT_EQ(p.sweep, vek::csr::mm_sweep::blocked);
  // Integer products in 64 bits in the 32-bit build too: 20 m ncols beyond 2^31.
  p = mm_cost_model(12, 20, 2000000, 2, 2000000 * 100 + 1, 1, 100);
  EXPECT_FLOAT_EQ(p.r, static_cast<float>(20.0 * 2000000 * 100) / static_cast<float>(12.0 * 2000000 * 100));
}

// ---------------------------------------------------------------------------------------------
// Edge cases
// ---------------------------------------------------------------------------------------------

template <class T, class B> void check_edges(const Kind& kd) {
  SCOPED_TRACE(std::string(1, kd.t) + kd.code + " bits " + std::to_string(B::bits));
  vt::Rng rng(5);
  const Case c{12, 9, 4, 1, 4, 0, 6, true, 1, 0.5, 0.0};
  auto op = make_operands<T>(kd, c, rng);
  const T alpha = make<T>(0.5, 1.0);
  // An empty range writes nothing, whatever beta.
  for (const T beta : {make<T>(0.0, 0.0), make<T>(2.0, 0.0)}) {
    dense_mat<T> got = op.C0;
    run_kernel<T, B>(kd, op.A, 3, 2, c.n, c.k, alpha, op.Bm, got, beta);
    EXPECT_TRUE(same_columns(got, op.C0, 1, got.cols));
  }
  // beta -0 (and (-0, +0)) is zero: NaNs in C do not survive.
  {
    dense_mat<T> got = op.C0;
    got.fill(make<T>(nan_v, nan_v));
    run_kernel<T, B>(kd, op.A, 1, 4, c.n, c.k, alpha, op.Bm, got, make<T>(-0.0, 0.0));
    for (i64 j = 1; j <= 4; ++j)
      for (i64 i = 1; i <= op.crow; ++i) EXPECT_FALSE(is_nan_v(got.at(i, j))) << i << "," << j;
  }
  // beta 1 is not special: a NaN in C stays; (0, NaN) is not zero.
  if constexpr (vt::is_complex<T>) {
    dense_mat<T> got = op.C0;
    run_kernel<T, B>(kd, op.A, 2, 2, c.n, c.k, alpha, op.Bm, got, make<T>(0.0, nan_v));
    for (i64 i = 1; i <= op.crow; ++i) EXPECT_TRUE(is_nan_v(got.at(i, 2)));
  }
  {
    dense_mat<T> got = op.C0, want = op.C0;
    got.at(1, 3) = want.at(1, 3) = make<T>(nan_v, 0.0);
    run_kernel<T, B>(kd, op.A, 3, 3, c.n, c.k, alpha, op.Bm, got, make<T>(1.0, 0.0));
    EXPECT_TRUE(is_nan_v(got.at(1, 3)));
  }
  if (!kd.transposed) {
    // m < 1 returns at once: the row arrays are not read at all.
    dense_mat<T> got = op.C0;
    using I = typename B::I;
    const I f = 1, l = 4, m0 = 0, n = 4, k = 9, ldb = static_cast<I>(op.Bm.ld), ldc = static_cast<I>(got.ld);
    const T beta = make<T>(0.0, 0.0);
    mm_par_kernel<T, B>(kd.code)(&f, &l, &m0, &n, &k, &alpha, op.A.values.data(), nullptr, nullptr, nullptr,
                                 op.Bm.a.data(), &ldb, got.a.data(), &ldc, &beta);
    EXPECT_TRUE(same_columns(got, op.C0, 1, got.cols));
    // No entries (row_end(m) = 1): alpha*0 everywhere with beta zero, NaN when alpha is infinite.
    const csr<T> E = from_rows<T>(9, std::vector<std::vector<std::pair<i64, T>>>(12));
    for (const i64 big_n : {i64{4}, i64{2000000}}) {  // column sweep, blocked sweep
      dense_mat<T> g2 = op.C0;
      run_kernel<T, B>(kd, E, 1, 4, big_n, 9, make<T>(inf_v, 0.0), op.Bm, g2, beta);
      for (i64 j = 1; j <= 4; ++j)
        for (i64 i = 1; i <= 12; ++i) EXPECT_TRUE(is_nan_v(g2.at(i, j)));
      dense_mat<T> g3 = op.C0, w3 = op.C0;
      run_kernel<T, B>(kd, E, 1, 4, big_n, 9, alpha, op.Bm, g3, make<T>(0.5, 0.0));
      model_rows(E, 1, 4, big_n, alpha, op.Bm, w3, make<T>(0.5, 0.0), B::bits == 64, kd.conj);
      EXPECT_TRUE(same_columns(g3, w3, 1, g3.cols));
    }
  } else {
    // m < 1 still scales rows 1..k of the range; k < 1 leaves C untouched.
    const csr<T> E = from_rows<T>(9, {});
    dense_mat<T> got = op.C0, want = op.C0;
    run_kernel<T, B>(kd, E, 2, 3, c.n, c.k, alpha, op.Bm, got, make<T>(0.5, -2.0));
    model_scatter(E, 2, 3, c.k, alpha, op.Bm, want, make<T>(0.5, -2.0), kd.conj);
    EXPECT_TRUE(same_columns(got, want, 1, got.cols));
    dense_mat<T> g2 = op.C0;
    run_kernel<T, B>(kd, op.A, 1, 4, c.n, 0, alpha, op.Bm, g2, make<T>(0.0, 0.0));
    EXPECT_TRUE(same_columns(g2, op.C0, 1, g2.cols));
  }
}

TEST(CsrMmGeneral, EdgeCases) {
  for (const Kind& kd : kinds) {
    if (kd.t == 'd') {
      check_edges<double, b64>(kd);
      check_edges<double, b32>(kd);
    } else {
      check_edges<z16, b64>(kd);
      check_edges<z16, b32>(kd);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Column j against the matrix-vector kernel of the same kind
// ---------------------------------------------------------------------------------------------

template <class T, class B> void check_against_mv(const Kind& kd, bool same_order) {
  SCOPED_TRACE(std::string(1, kd.t) + kd.code + " bits " + std::to_string(B::bits));
  vt::Rng rng(21);
  const Case c{31, 17, 5, 1, 5, 0, 14, false, 1, 0.75, -0.5};  // small S: the column sweep
  auto op = make_operands<T>(kd, c, rng);
  const T alpha = make<T>(-1.25, 0.5), beta = beta_of<T>(c);
  dense_mat<T> got = op.C0;
  run_kernel<T, B>(kd, op.A, 1, 5, c.n, c.k, alpha, op.Bm, got, beta);
  const std::vector<T> opD = kd.transposed ? transposed(dense(op.A, {}, kd.conj), c.m, c.k) : dense(op.A, {}, kd.conj);
  for (i64 j = 1; j <= 5; ++j) {
    std::vector<T> y(op.C0.col(j), op.C0.col(j) + op.crow);
    call_par<T, B>(kd.code, op.A, 1, c.m, alpha, op.Bm.col(j), y.data(), beta, kd.transposed ? c.k : c.n);
    if (same_order) {
      EXPECT_TRUE(same_bits_all(got.col(j), y.data(), op.crow)) << "column " << j;
    } else {
      const auto b = bounds(opD, op.crow, kd.transposed ? c.m : c.k, op.Bm.col(j), alpha, beta, op.C0.col(j));
      EXPECT_TRUE(within(got.col(j), y.data(), b, op.crow)) << "column " << j;
    }
  }
}

TEST(CsrMmGeneral, ColumnAgainstMatrixVectorKernel) {
  // Same orders: z ng (four-way sums in the column sweep), z tg and cg (the same scatter).
  // Tolerance: d ng (eight-way / two-lane here, other loops there), z sg (running sums here).
  for (const Kind& kd : kinds) {
    const bool same = kd.t == 'z' && std::string(kd.code) != "sg__f";
    if (kd.t == 'd') {
      check_against_mv<double, b64>(kd, false);
      check_against_mv<double, b32>(kd, false);
    } else {
      check_against_mv<z16, b64>(kd, same);
      check_against_mv<z16, b32>(kd, same);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Disjoint column ranges on real threads = one whole call; the two builds
// ---------------------------------------------------------------------------------------------

template <class T, class B> void check_threads(const Kind& kd) {
  SCOPED_TRACE(std::string(1, kd.t) + kd.code + " bits " + std::to_string(B::bits));
  vt::Rng rng(31);
  // The column sweep does not depend on the range width, so every split takes the same sweep.
  const Case c{40, 23, 11, 1, 11, 0, 12, true, 2, 0.25, 0.5};
  auto op = make_operands<T>(kd, c, rng);
  const T alpha = make<T>(0.5, 0.125), beta = beta_of<T>(c);
  dense_mat<T> whole = op.C0;
  run_kernel<T, B>(kd, op.A, 1, c.n, c.n, c.k, alpha, op.Bm, whole, beta);
  for (int threads : {1, 2, 3, 7, 20}) {
    dense_mat<T> got = op.C0;
    const int rc = run_mm_threads<T, B>(kd.code, threads, op.A, c.n, c.k, alpha, op.Bm, got, beta);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(same_columns(got, whole, 1, got.cols)) << threads << " threads";
  }
}

TEST(CsrMmGeneral, ThreadedRangesEqualOneCall) {
  for (const Kind& kd : kinds) {
    if (kd.t == 'd') {
      check_threads<double, b64>(kd);
      check_threads<double, b32>(kd);
    } else {
      check_threads<z16, b64>(kd);
      check_threads<z16, b32>(kd);
    }
  }
  EXPECT_EQ(vek_core_spblas_mm_run(nullptr, 'q', 64, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            -1);
}

TEST(CsrMmGeneral, BuildsBitEqualExceptNamedDifferences) {
  vt::Rng rng(41);
  // Double complex: every kind and sweep the same in both builds.
  for (const Kind& kd : kinds) {
    if (kd.t != 'z') continue;
    for (const Case& c0 : model_cases) {
      Case c = c0;
      if (kd.transposed) c.n = std::min<i64>(c.n, 9), c.last = std::min(c.last, c.n), c.first = std::min(c.first, c.last);
      auto op = make_operands<z16>(kd, c, rng);
      dense_mat<z16> g64 = op.C0, g32 = op.C0;
      run_kernel<z16, b64>(kd, op.A, c.first, c.last, c.n, c.k, make<z16>(1.5, 2), op.Bm, g64, beta_of<z16>(c));
      run_kernel<z16, b32>(kd, op.A, c.first, c.last, c.n, c.k, make<z16>(1.5, 2), op.Bm, g32, beta_of<z16>(c));
      EXPECT_TRUE(same_columns(g64, g32, 1, g64.cols)) << kd.code;
    }
  }
  // Double ng: equal in the row sweep's column pairs and with beta zero; the column sweep of long
  // rows (eight-way against two-lane) differs.
  const Kind& dng = kinds[0];
  struct DCase {
    Case c;
    bool equal;
  };
  const DCase dcases[] = {{{30, 40, 300000, 5, 8, 24, 36, false, 1, 2.0, 0.0}, true},
                          {{30, 40, 300000, 5, 7, 24, 36, false, 1, 0.0, 0.0}, true},
                          {{60, 19, 4, 1, 4, 16, 40, false, 1, 2.0, 0.0}, false}};
  for (const DCase& dc : dcases) {
    vt::Rng r2(43);
    auto op = make_operands<double>(dng, dc.c, r2);
    for (auto& v : op.A.values) v *= std::ldexp(1.0, static_cast<int>(r2.uniform(0, 40)));
    dense_mat<double> g64 = op.C0, g32 = op.C0;
    run_kernel<double, b64>(dng, op.A, dc.c.first, dc.c.last, dc.c.n, dc.c.k, 1.5, op.Bm, g64, beta_of<double>(dc.c));
    run_kernel<double, b32>(dng, op.A, dc.c.first, dc.c.last, dc.c.n, dc.c.k, 1.5, op.Bm, g32, beta_of<double>(dc.c));
    const auto same = same_columns(g64, g32, 1, g64.cols);
    EXPECT_EQ(static_cast<bool>(same), dc.equal) << dc.c.last << same.message();
  }
}

}  // namespace
