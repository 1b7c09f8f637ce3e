// BSR block solves: block-times-vector kernels, row and column substitutions of both forms and
// the division by the block diagonal.
//
// - Bit for bit against scalar models of each routine's fixed order, every member of both builds
//   from the member table: block sizes 1 to 9 and 16 (the stack vector's bound lies at 8), one
//   vector and 2, 8, 9, 17 right-hand sides with ldx above column_count and the padding untouched,
//   NaN in every stored value a sweep never reads, missing diagonal blocks and empty block rows,
//   pointer arrays from 0 and from 1 alike, index arrays copied to buffers of their exact size.
// - Oracles: the reference ?trsv_ / ?trsm_ (libblas64) on the densified triangle and a residual
//   through ?gemm_; quotients formed in long double for the division by the block diagonal.
// - The worked examples and edge cases, one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bsrsv_testing.hpp"
#include "oracles/oracles.hpp"

namespace {

using namespace bsrsv_testing;

template <class T>
struct BsrSolve : ::testing::Test {};
using value_types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(BsrSolve, value_types);

// ---- random storage ----

struct shape {
  i64 m = 5, lb = 2;
  int form = 1;
  double missing = 0.0;  // probability that a block row has no diagonal block
  double empty = 0.0;    // probability that a block row is empty
  double density = 0.5;  // probability of each off-diagonal block
  i64 base = 0;          // block_row_begin[0]
  int gap = 0;           // unowned positions after each block row
};

template <class T>
blocks<T> random_blocks(vt::Rng& rng, const shape& s) {
  blocks<T> A;
  A.m = s.m, A.lb = s.lb, A.form = s.form;
  const i64 lb = s.lb, b2 = lb * lb;
  i64 pos = s.base;
  for (i64 i = 0; i < s.m; ++i) {
    std::vector<i64> row;
    if (rng.uniform(0, 1) >= s.empty) {
      for (i64 k = 0; k < s.m; ++k)
        if (k == i ? rng.uniform(0, 1) >= s.missing : rng.uniform(0, 1) < s.density) row.push_back(k);
    }
    const double scale = 0.4 / static_cast<double>(lb * std::max<size_t>(row.size(), 1));
    A.begin.push_back(pos);
    for (i64 k : row) {
      A.cols.push_back(k + s.form);
      const size_t at = A.values.size();
      A.values.resize(at + static_cast<size_t>(b2));
      for (i64 r = 0; r < lb; ++r)
        for (i64 c = 0; c < lb; ++c) {
          T& v = A.values[at + static_cast<size_t>(s.form == 1 ? c * lb + r : r * lb + c)];
          if (k == i && r == c) {
            const double sign = rng.uniform(-1, 1) < 0 ? -1 : 1;
            v = make<T>(sign * rng.uniform(1.5, 2.5), rng.uniform(-0.5, 0.5));
          } else {
            v = make<T>((k == i ? 0.3 / static_cast<double>(lb) : scale) * rng.uniform(-1, 1), scale * rng.uniform(-1, 1));
          }
        }
      ++pos;
    }
    A.end.push_back(pos);
    for (int g = 0; g < s.gap; ++g) {
      A.cols.push_back(s.form);
      A.values.insert(A.values.end(), static_cast<size_t>(b2), nan_v<T>());
      ++pos;
    }
  }
  return A;
}

// Every stored value that the sweep of (kind, flag, unit) never reads set to NaN: blocks that
// take no part, the unused triangle of each diagonal block, whole diagonal blocks with a unit
// diagonal.
template <class T>
blocks<T> poisoned(blocks<T> A, const std::string& kind, bool flag, bool unit) {
  std::vector<char> used(A.values.size(), 0);
  const i64 lb = A.lb;
  auto whole = [&](i64 p) {
    for (i64 e = 0; e < lb * lb; ++e) used[static_cast<size_t>(p * lb * lb + e)] = 1;
  };
  // The part of diagonal block p: lower (r >= c) or upper (r <= c).
  auto part = [&](i64 p, bool lower) {
    for (i64 r = 0; r < lb; ++r)
      for (i64 c = 0; c < lb; ++c)
        if (lower ? r >= c : r <= c) used[static_cast<size_t>(A.at(p, r, c))] = 1;
  };
  for (i64 i = 0; i < A.m; ++i) {
    const i64 F = A.F(i), L1 = A.L1(i);
    if (kind == "row") {
      i64 q = F;
      while (q < L1 && A.col(q) < i) ++q;
      const bool stored = q < L1 && A.col(q) == i;
      if (flag) {
        for (i64 p = F; p < q; ++p) whole(p);
        if (stored && !unit) part(q, true);
      } else {
        if (stored && !unit) part(q, false);
        for (i64 p = stored ? q + 1 : q; p < L1; ++p) whole(p);
      }
    } else if (flag) {
      if (L1 <= F) continue;
      i64 q = F;
      while (q < L1 && A.col(q) < i) ++q;
      const bool stored = q < L1 && A.col(q) == i;
      if (stored && !unit) part(q, false);
      for (i64 p = stored ? q + 1 : q; p < L1; ++p) whole(p);
    } else {
      i64 P = L1 <= F ? F - 1 : L1 - 1;
      while (P >= F && A.col(P) > i) --P;
      const bool stored = P >= F && A.col(P) == i;
      if (stored && !unit) part(P, true);
      for (i64 p = stored ? P - 1 : P; p >= F; --p) whole(p);
    }
  }
  for (size_t e = 0; e < used.size(); ++e)
    if (!used[e]) A.values[e] = nan_v<T>();
  return A;
}

// x of a call: rows of ldx for the row-major array, columns of ldx for the column-major one.
inline size_t x_size(int form, i64 n, i64 cc, i64 ldx) {
  if (cc == 1) return static_cast<size_t>(n);
  return static_cast<size_t>(form == 1 ? ldx * cc : ldx * n);
}

template <class T>
std::vector<T> random_x(vt::Rng& rng, size_t n) {
  std::vector<T> v(n);
  rng.fill(v.data(), n, -1, 1);
  return v;
}

// ---- the models, every member, both builds ----

TYPED_TEST(BsrSolve, SolvesMatchTheModel) {
  using T = TypeParam;
  vt::Rng rng(4501);
  for (const std::string kind : {"row", "col"})
    for (int form : {1, 0}) {
      const member M = member_of<T>(kind, form);
      for (i64 lb : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16})
        for (i64 m : {1, 5}) {
          shape s;
          s.m = m, s.lb = lb, s.form = form, s.base = rng.uniform(0, 1) < 0.5 ? 0 : 1, s.gap = m > 1 ? 1 : 0;
          s.missing = 0.25, s.empty = 0.15;
          const blocks<T> raw = random_blocks<T>(rng, s);
          for (int flag : {1, 0})
            for (int nonunit : {1, 0}) {
              const blocks<T> A = poisoned(raw, kind, flag, nonunit == 0);
              const blocks<T> A1 = A.rebased(A.begin[0] == 0 ? 1 : -1);
              for (i64 cc : {1, 2, 8, 9, 17}) {
                const i64 n = m * lb;
                const i64 ldx = form == 1 ? n + 3 : cc + 2;
                const std::vector<T> x0 = random_x<T>(rng, x_size(form, n, cc, ldx));
                std::vector<T> want = x0;
                model_solve(kind, flag, nonunit, cc, A, want.data(), ldx);
                vt::Guarded<T> g64(x0.size(), 8), g32(x0.size(), 8);
                g64.assign(x0);
                g32.assign(x0);
                call_solve<T, b64>(M, flag, nonunit, m, cc, A, g64.data(), ldx);
                call_solve<T, b32>(M, flag, nonunit, m, cc, A1, g32.data(), ldx);
                const std::string what = M.name("") + " lb=" + std::to_string(lb) + " m=" + std::to_string(m) +
                                         " cc=" + std::to_string(cc) + " flag=" + std::to_string(flag) +
                                         " nonunit=" + std::to_string(nonunit);
                expect_same_all(g64.values(), want, what + " ilp64");
                expect_same_all(g32.values(), want, what + " lp64, other pointer base");
                EXPECT_TRUE(g64.canaries_intact() && g32.canaries_intact()) << what;
              }
            }
        }
    }
}

TYPED_TEST(BsrSolve, BlockTimesVectorMatchesTheModel) {
  using T = TypeParam;
  vt::Rng rng(4502);
  for (int form : {1, 0}) {
    const member M = member_of<T>("bv", form);
    for (i64 lb : {-1, 0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24}) {
      const i64 l = std::max<i64>(lb, 0);
      const std::vector<T> values = random_x<T>(rng, static_cast<size_t>(3 * l * l + 1));
      const std::vector<T> x = random_x<T>(rng, static_cast<size_t>(4 * l + 3));
      const std::vector<T> acc0 = random_x<T>(rng, static_cast<size_t>(l + 1));
      const i64 bo = 2 * l * l, xo = 3 + l;
      std::vector<T> want = acc0;
      if (lb > 0) model_bv(form, lb, values.data() + bo, x.data() + xo, want.data());
      vt::Guarded<T> a64(acc0.size(), 8), a32(acc0.size(), 8);
      a64.assign(acc0);
      a32.assign(acc0);
      call_bv<T, b64>(M, lb, bo, xo, values.data(), x.data(), a64.data());
      call_bv<T, b32>(M, lb, bo, xo, values.data(), x.data(), a32.data());
      expect_same_all(a64.values(), want, M.name("") + " lb=" + std::to_string(lb));
      expect_same_all(a32.values(), want, M.name("") + " lp64 lb=" + std::to_string(lb));
      EXPECT_TRUE(a64.canaries_intact() && a32.canaries_intact());
    }
  }
}

TYPED_TEST(BsrSolve, DiagonalDivisionMatchesTheModel) {
  using T = TypeParam;
  vt::Rng rng(4503);
  for (int form : {1, 0}) {
    const member M = member_of<T>("inv", form);
    for (i64 lb : {1, 2, 3, 7, 8, 9, 16, 17})
      for (i64 m : {1, 4}) {
        shape s;
        s.m = m, s.lb = lb, s.form = form, s.base = 1, s.missing = 0.2, s.gap = 1;
        const blocks<T> A = random_blocks<T>(rng, s);
        const blocks<T> A0 = A.rebased(-1);
        for (i64 cc : {-1, 0, 1, 2, 3, 8, 9, 17}) {
          if (form == 1 && cc > 1) continue;
          const i64 n = m * lb, ldx = cc + 2;
          const size_t size = form == 1 || cc == 1 ? static_cast<size_t>(n) : static_cast<size_t>(n * ldx);
          const std::vector<T> x0 = random_x<T>(rng, size);
          std::vector<T> want = x0;
          const i64 arg = form == 1 ? (cc == 0 ? 0 : -1) : cc;  // one-based: nonunit_flag 0 or -1
          model_inv(form, m, arg, A, want.data(), ldx);
          vt::Guarded<T> g64(size, 8), g32(size, 8);
          g64.assign(x0);
          g32.assign(x0);
          call_inv<T, b64>(M, m, arg, A, g64.data(), ldx);
          call_inv<T, b32>(M, m, arg, A0, g32.data(), ldx);
          const std::string what = M.name("") + " lb=" + std::to_string(lb) + " cc=" + std::to_string(cc);
          expect_same_all(g64.values(), want, what);
          expect_same_all(g32.values(), want, what + " lp64");
          EXPECT_TRUE(g64.canaries_intact() && g32.canaries_intact()) << what;
        }
      }
  }
}

// Quotients formed in long double: every entry of a stored diagonal within one rounding (two for
// the single-precision refined path).
TYPED_TEST(BsrSolve, DiagonalDivisionAgreesWithLongDouble) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  vt::Rng rng(4504);
  for (int form : {1, 0}) {
    const member M = member_of<T>("inv", form);
    shape s;
    s.m = 6, s.lb = 9, s.form = form;
    const blocks<T> A = random_blocks<T>(rng, s);
    const i64 cc = form == 1 ? 1 : 11, n = s.m * s.lb, ldx = form == 1 ? 1 : cc;
    const std::vector<T> x0 = random_x<T>(rng, static_cast<size_t>(n * cc));
    std::vector<T> x = x0;
    call_inv<T, b64>(M, s.m, form == 1 ? 1 : cc, A, x.data(), ldx);
    for (i64 i = 0; i < s.m; ++i) {
      i64 p = A.F(i);
      while (A.col(p) != i) ++p;
      for (i64 j = 0; j < s.lb; ++j)
        for (i64 k = 0; k < cc; ++k) {
          const size_t e = static_cast<size_t>((i * s.lb + j) * ldx + k);
          const T d = A.values[static_cast<size_t>(p * s.lb * s.lb + j * (s.lb + 1))];
          const long double dr = re_of(d), di = im_of(d), xr = re_of(x0[e]), xi = im_of(x0[e]);
          const long double den = dr * dr + di * di;
          const long double qr = (xr * dr + xi * di) / den, qi = (xi * dr - xr * di) / den;
          const long double tol = 4 * std::numeric_limits<R>::epsilon() * (std::fabs(qr) + std::fabs(qi));
          EXPECT_LE(std::fabs(re_of(x[e]) - qr), tol) << M.name("") << " " << e;
          EXPECT_LE(std::fabs(im_of(x[e]) - qi), tol) << M.name("") << " " << e;
        }
    }
  }
}

// ---- identities ----

// The one-based solves take several right-hand sides column by column: each column equals a call
// with that column alone.
TYPED_TEST(BsrSolve, OneBasedColumnsEqualSingleCalls) {
  using T = TypeParam;
  vt::Rng rng(4505);
  for (const std::string kind : {"row", "col"}) {
    const member M = member_of<T>(kind, 1);
    for (i64 lb : {3, 9}) {
      shape s;
      s.m = 6, s.lb = lb, s.form = 1;
      const blocks<T> A = random_blocks<T>(rng, s);
      for (int flag : {1, 0}) {
        const i64 n = s.m * lb, ldx = n + 1, cc = 4;
        const std::vector<T> x0 = random_x<T>(rng, static_cast<size_t>(ldx * cc));
        std::vector<T> all = x0;
        call_solve<T, b64>(M, flag, 1, s.m, cc, A, all.data(), ldx);
        for (i64 j = 0; j < cc; ++j) {
          std::vector<T> one(x0.begin() + j * ldx, x0.begin() + j * ldx + n);
          call_solve<T, b32>(M, flag, 1, s.m, 1, A, one.data(), 1);
          expect_same_all(std::vector<T>(all.begin() + j * ldx, all.begin() + j * ldx + n), one,
                          M.name("") + " column " + std::to_string(j));
        }
      }
    }
  }
}

// ---- the reference BLAS ----

template <class T>
using trsv_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*, size_t,
                     size_t, size_t);
template <class T>
using trsm_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                     const i64*, T*, const i64*, size_t, size_t, size_t, size_t);
template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*, size_t, size_t);

// The dense n x n triangle (column-major) that the sweep reads: every value of the poisoned storage
// that is not NaN, the diagonal 1 when unit.
template <class T>
std::vector<T> densify(const blocks<T>& A, bool unit) {
  const i64 lb = A.lb, n = A.m * lb;
  std::vector<T> D(static_cast<size_t>(n * n), T{});
  for (i64 i = 0; i < A.m; ++i)
    for (i64 p = A.F(i); p < A.L1(i); ++p)
      for (i64 r = 0; r < lb; ++r)
        for (i64 c = 0; c < lb; ++c) {
          const T v = A.el(p, r, c);
          if (!is_nan_v(v)) D[static_cast<size_t>((A.col(p) * lb + c) * n + i * lb + r)] = v;
        }
  if (unit)
    for (i64 r = 0; r < n; ++r) D[static_cast<size_t>(r * n + r)] = make<T>(1, 0);
  return D;
}

TYPED_TEST(BsrSolve, AgreesWithReferenceTrsvAndTrsm) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  vt::Rng rng(4506);
  const std::string l(1, vt::value<T>::letter);
  auto* trsv = oracle::get<trsv_fn<T>>(oracle::lib::ref64, (l + "trsv_").c_str());
  auto* trsm = oracle::get<trsm_fn<T>>(oracle::lib::ref64, (l + "trsm_").c_str());
  auto* gemm = oracle::get<gemm_fn<T>>(oracle::lib::ref64, (l + "gemm_").c_str());
  for (const std::string kind : {"row", "col"})
    for (int form : {1, 0}) {
      const member M = member_of<T>(kind, form);
      for (i64 lb : {2, 4, 7, 9}) {
        shape s;
        s.m = 7, s.lb = lb, s.form = form, s.base = 1, s.density = 0.6;
        const blocks<T> raw = random_blocks<T>(rng, s);
        for (int flag : {1, 0})
          for (int nonunit : {1, 0}) {
            const bool unit = nonunit == 0;
            const blocks<T> A = poisoned(raw, kind, flag, unit);
            const std::vector<T> D = densify(A, unit);
            const i64 n = s.m * lb, one = 1;
            // row: lower for a nonzero flag, trans N; col: upper for a nonzero flag, trans T.
            const char uplo = (kind == "row") == (flag != 0) ? 'L' : 'U', tr = kind == "row" ? 'N' : 'T',
                       dg = unit ? 'U' : 'N';
            for (i64 cc : {1, 5}) {
              const i64 ldx = form == 1 ? n + 2 : cc + 1;
              const std::vector<T> x0 = random_x<T>(rng, x_size(form, n, cc, ldx));
              std::vector<T> got = x0;
              call_solve<T, b64>(M, flag, nonunit, s.m, cc, A, got.data(), ldx);
              // B and X column-major n x cc.
              auto el = [&](const std::vector<T>& v, i64 r, i64 j) {
                return cc == 1 ? v[static_cast<size_t>(r)]
                               : v[static_cast<size_t>(form == 1 ? j * ldx + r : r * ldx + j)];
              };
              std::vector<T> b(static_cast<size_t>(n * cc)), want, xs(static_cast<size_t>(n * cc));
              for (i64 j = 0; j < cc; ++j)
                for (i64 r = 0; r < n; ++r) {
                  b[static_cast<size_t>(j * n + r)] = el(x0, r, j);
                  xs[static_cast<size_t>(j * n + r)] = el(got, r, j);
                }
              want = b;
              const T o = make<T>(1, 0), mo = make<T>(-1, 0);
              if (cc == 1) {
                trsv(&uplo, &tr, &dg, &n, D.data(), &n, want.data(), &one, 1, 1, 1);
              } else {
                const char side = 'L';
                trsm(&side, &uplo, &tr, &dg, &n, &cc, &o, D.data(), &n, want.data(), &n, 1, 1, 1, 1);
              }
              double big = 1, err = 0;
              for (size_t e = 0; e < want.size(); ++e) {
                big = std::max(big, mag(want[e]));
                err = std::max(err, mag(sub_v(xs[e], want[e])));
              }
              const std::string what = M.name("") + " lb=" + std::to_string(lb) + " flag=" + std::to_string(flag) +
                                       " nonunit=" + std::to_string(nonunit) + " cc=" + std::to_string(cc);
              EXPECT_LE(err, 16.0 * static_cast<double>(n) * std::numeric_limits<R>::epsilon() * big) << what;
              // Residual op(D) X - B through ?gemm_.
              const char nt = 'N';
              std::vector<T> res = b;
              gemm(&tr, &nt, &n, &cc, &n, &o, D.data(), &n, xs.data(), &n, &mo, res.data(), &n, 1, 1);
              double rmax = 0;
              for (const T& v : res) rmax = std::max(rmax, mag(v));
              EXPECT_LE(rmax, 16.0 * static_cast<double>(n) * std::numeric_limits<R>::epsilon() * big) << what;
            }
          }
      }
    }
}

// ---- edge cases ----

// One case of the table: a routine, its flags, the matrix by rows, x before and after. Values are
// real; each case runs in every value type and both builds.
struct edge {
  const char* what;
  std::string kind;
  int form;
  i64 tri, nonunit, cc, ldx, lb;
  std::vector<std::vector<std::pair<i64, std::vector<double>>>> rows;
  std::vector<double> x, want;
  i64 base = 0;
  i64 m = -1000;  // block_row_count when not the number of rows
};

using R_ = std::vector<std::vector<std::pair<i64, std::vector<double>>>>;

const std::vector<edge>& edge_table() {
  static const std::vector<edge> t = {
      // Row solves, one-based.
      {"1 ldx 3", "row", 1, 1, 1, 2, 3, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 5, 99, 4, 10, 77}, {1, 1, 99, 2, 2, 77}},
      {"1 pointers from 1", "row", 1, 1, 1, 2, 3, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 5, 99, 4, 10, 77}, {1, 1, 99, 2, 2, 77}, 1},
      {"1 tridiagonal fwd", "row", 1, 1, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {4, 7, 9}, {1, 1, 1}},
      {"1 tridiagonal bwd", "row", 1, 0, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {5, 6, 6}, {1, 1, 1}},
      {"1 block fwd", "row", 1, 1, 1, 1, 1, 2, R_{{{0, {2, 3, std::nan(""), 4}}}}, {4, 10}, {2, 1}},
      {"1 block bwd", "row", 1, 0, 1, 1, 1, 2, R_{{{0, {2, std::nan(""), 5, 4}}}}, {12, 8}, {1, 2}},
      {"1 unit bwd", "row", 1, 0, 0, 1, 1, 1, R_{{{0, {5}}, {1, {2}}}, {{1, {9}}}}, {1, 1}, {-1, 1}},
      {"1 unit bwd no diag", "row", 1, 0, 0, 1, 1, 1, R_{{{1, {2}}}, {}}, {1, 1}, {-1, 1}},
      {"1 unit fwd", "row", 1, 1, 0, 1, 1, 1, R_{{}, {{0, {3}}}}, {1, 5}, {1, 2}},
      {"1 unit bwd left only", "row", 1, 0, 0, 1, 1, 1, R_{{{0, {5}}, {1, {2}}}, {{0, {9}}}}, {1, 1}, {-1, 1}},
      {"1 whole blocks", "row", 1, 1, 1, 1, 1, 2, R_{{{0, {1, 0, 0, 1}}}, {{0, {1, 2, 3, 4}}, {1, {1, 0, 0, 1}}}}, {1, 1, 5, 7}, {1, 1, 1, 1}},
      {"1 flag 2 and -1", "row", 1, 2, -1, 1, 1, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 10}, {1, 2.25}},
      {"1 m 0", "row", 1, 1, 1, 1, 1, 1, R_{{{0, {2}}}}, {2}, {2}, 0, 0},
      {"1 cc 0", "row", 1, 1, 1, 0, 1, 1, R_{{{0, {2}}}}, {2}, {2}},
      {"1 cc -1", "row", 1, 1, 1, -1, 1, 1, R_{{{0, {2}}}}, {2}, {2}},
      // Row solves, zero-based.
      {"0 scalar", "row", 0, 1, 1, 1, 1, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 9}, {1, 2}},
      {"0 ldx 3", "row", 0, 1, 1, 2, 3, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 4, 99, 9, 10, 77}, {1, 2, 99, 2, 2, 77}},
      {"0 pointers from 2", "row", 0, 1, 1, 1, 1, 1, R_{{{0, {2}}}, {{0, {1}}, {1, {4}}}}, {2, 9}, {1, 2}, 2},
      {"0 tridiagonal fwd", "row", 0, 1, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {4, 7, 9}, {1, 1, 1}},
      {"0 tridiagonal bwd", "row", 0, 0, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {5, 6, 6}, {1, 1, 1}},
      {"0 block fwd", "row", 0, 1, 1, 1, 1, 2, R_{{{0, {2, std::nan(""), 5, 4}}}}, {4, 14}, {2, 1}},
      {"0 block bwd", "row", 0, 0, 1, 1, 1, 2, R_{{{0, {2, 3, std::nan(""), 4}}}}, {8, 8}, {1, 2}},
      {"0 whole blocks", "row", 0, 1, 1, 1, 1, 2, R_{{{0, {1, 0, 0, 1}}}, {{0, {1, 2, 3, 4}}, {1, {1, 0, 0, 1}}}}, {1, 1, 4, 8}, {1, 1, 1, 1}},
      {"0 whole blocks cc 2", "row", 0, 1, 1, 2, 2, 2, R_{{{0, {1, 0, 0, 1}}}, {{0, {1, 2, 3, 4}}, {1, {1, 0, 0, 1}}}}, {1, 1, 1, 1, 4, 4, 8, 8}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"0 unit bwd", "row", 0, 0, 0, 1, 1, 1, R_{{{0, {5}}, {1, {2}}}, {{1, {9}}}}, {1, 1}, {-1, 1}},
      {"0 unit fwd", "row", 0, 1, 0, 1, 1, 1, R_{{}, {{0, {3}}}}, {1, 5}, {1, 2}},
      {"0 unit bwd left only", "row", 0, 0, 0, 1, 1, 1, R_{{{0, {5}}, {1, {2}}}, {{0, {9}}}}, {1, 1}, {-1, 1}},
      // A diagonal block stored before a block left of it: the search stops at it, the later block
      // takes no part in the forward sweep.
      {"0 unit fwd misplaced", "row", 0, 1, 0, 1, 1, 1, R_{{{0, {5}}}, {{1, {9}}, {0, {2}}}}, {1, 1}, {1, 1}},
      {"0 fwd misplaced", "row", 0, 1, 1, 1, 1, 1, R_{{{0, {2}}}, {{1, {4}}, {0, {1}}}}, {2, 8}, {1, 2}},
      {"0 scalar off-diagonal", "row", 0, 1, 1, 1, 1, 1, R_{{{0, {1}}}, {{0, {2}}, {1, {1}}}}, {1, 5}, {1, 3}},
      {"0 scalar off-diagonal cc 2", "row", 0, 1, 1, 2, 2, 1, R_{{{0, {1}}}, {{0, {2}}, {1, {1}}}}, {1, 1, 5, 5}, {1, 1, 3, 3}},
      {"0 flags 5 and -1", "row", 0, 5, -1, 1, 1, 1, R_{{{0, {1}}}, {{0, {2}}, {1, {1}}}}, {1, 5}, {1, 3}},
      // Column solves, one-based.
      {"1c upper", "col", 1, 1, 1, 1, 1, 1, R_{{{0, {2}}, {1, {3}}}, {{1, {4}}}}, {2, 7}, {1, 1}},
      {"1c block upper", "col", 1, 1, 1, 1, 1, 2, R_{{{0, {2, std::nan(""), 3, 4}}}}, {4, 10}, {2, 1}},
      {"1c block lower", "col", 1, 0, 1, 1, 1, 2, R_{{{0, {2, 3, std::nan(""), 4}}}}, {8, 8}, {1, 2}},
      {"1c tridiagonal bwd", "col", 1, 0, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {6, 8, 6}, {1, 1, 1}},
      {"1c tridiagonal fwd", "col", 1, 1, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {4, 6, 7}, {1, 1, 1}},
      {"1c unit bwd", "col", 1, 0, 0, 1, 1, 1, R_{{{0, {5}}}, {{0, {2}}, {1, {9}}}, {{0, {1}}, {1, {3}}, {2, {7}}}}, {1, 1, 1}, {4, -2, 1}},
      {"1c unit bwd no diag", "col", 1, 0, 0, 1, 1, 1, R_{{}, {{0, {2}}}, {{0, {1}}, {1, {3}}}}, {1, 1, 1}, {4, -2, 1}},
      {"1c unit bwd left only", "col", 1, 0, 0, 1, 1, 1, R_{{}, {{0, {2}}}, {{0, {1}}}}, {1, 1, 1}, {-2, 1, 1}},
      {"1c empty row fwd", "col", 1, 1, 1, 1, 1, 1, R_{{{0, {2}}, {2, {1}}}, {}, {{2, {4}}}}, {2, 5, 5}, {1, 5, 1}},
      {"1c ldx 3", "col", 1, 1, 1, 2, 3, 1, R_{{{0, {2}}, {1, {3}}}, {{1, {4}}}}, {2, 7, 99, 4, 14, 77}, {1, 1, 99, 2, 2, 77}},
      // Column solves, zero-based.
      {"0c upper", "col", 0, 1, 1, 1, 1, 1, R_{{{0, {2}}, {1, {3}}}, {{1, {4}}}}, {2, 7}, {1, 1}},
      {"0c block upper", "col", 0, 1, 1, 1, 1, 2, R_{{{0, {2, 3, std::nan(""), 4}}}}, {4, 10}, {2, 1}},
      {"0c block lower", "col", 0, 0, 1, 1, 1, 2, R_{{{0, {2, std::nan(""), 3, 4}}}}, {8, 8}, {1, 2}},
      {"0c tridiagonal bwd", "col", 0, 0, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {6, 8, 6}, {1, 1, 1}},
      {"0c tridiagonal fwd", "col", 0, 1, 1, 1, 1, 1, R_{{{0, {4}}, {1, {1}}}, {{0, {2}}, {1, {5}}, {2, {1}}}, {{1, {3}}, {2, {6}}}}, {4, 6, 7}, {1, 1, 1}},
      {"0c unit bwd", "col", 0, 0, 0, 1, 1, 1, R_{{{0, {5}}}, {{0, {2}}, {1, {9}}}, {{0, {1}}, {1, {3}}, {2, {7}}}}, {1, 1, 1}, {4, -2, 1}},
      {"0c unit bwd left only", "col", 0, 0, 0, 1, 1, 1, R_{{}, {{0, {2}}}, {{0, {1}}}}, {1, 1, 1}, {-2, 1, 1}},
      {"0c empty row fwd", "col", 0, 1, 1, 1, 1, 1, R_{{{0, {2}}, {2, {1}}}, {}, {{2, {4}}}}, {2, 5, 5}, {1, 5, 1}},
      {"0c cc 3 ldx 5", "col", 0, 1, 1, 3, 5, 1, R_{{{0, {2}}, {1, {3}}}, {{1, {4}}}}, {2, 4, 6, 98, 99, 7, 14, 21, 97, 96}, {1, 2, 3, 98, 99, 1, 2, 3, 97, 96}},
      // Division by the block diagonal (nonunit_flag or column_count in the tri field).
      {"1i diagonal after", "inv", 1, -1, 0, 0, 0, 2, R_{{{1, {9, 9, 9, 9}}, {0, {2, 7, 7, 4}}}, {{1, {5, 1, 1, 8}}}}, {2, 4, 5, 8}, {1, 1, 1, 1}},
      {"1i flag 0", "inv", 1, 0, 0, 0, 0, 1, R_{{{0, {2}}}}, {2}, {2}},
      {"0i cc 3 ldx 5", "inv", 0, 3, 0, 0, 5, 1, R_{{{0, {2}}}, {{1, {4}}}}, {2, 4, 6, 98, 99, 4, 8, 12, 97, 96}, {1, 2, 3, 98, 99, 1, 2, 3, 97, 96}},
      {"0i cc 1 ldx 7", "inv", 0, 1, 0, 0, 7, 1, R_{{{0, {2}}}, {{1, {4}}}}, {2, 4}, {1, 1}},
      {"0i cc 0", "inv", 0, 0, 0, 0, 1, 1, R_{{{0, {2}}}}, {2}, {2}},
      {"0i cc -2", "inv", 0, -2, 0, 0, 1, 1, R_{{{0, {2}}}}, {2}, {2}},
      {"0i lb 0", "inv", 0, 1, 0, 0, 1, 0, R_{{{0, {}}}}, {2}, {2}},
  };
  return t;
}

template <class T, class Bld>
std::vector<T> run_edge(const edge& e) {
  const blocks<T> A = from_rows<T>(e.form, e.lb, e.rows, e.base);
  const i64 m = e.m == -1000 ? A.m : e.m;
  const member M = member_of<T>(e.kind, e.form);
  std::vector<T> x;
  for (double v : e.x) x.push_back(make<T>(v, 0));
  if (e.kind == "inv") call_inv<T, Bld>(M, m, e.tri, A, x.data(), e.ldx);
  else call_solve<T, Bld>(M, e.tri, e.nonunit, m, e.cc, A, x.data(), e.ldx);
  return x;
}

TYPED_TEST(BsrSolve, EdgeCaseTable) {
  using T = TypeParam;
  for (const edge& e : edge_table()) {
    std::vector<T> want;
    for (double v : e.want) want.push_back(make<T>(v, 0));
    expect_same_all(run_edge<T, b64>(e), want, std::string(e.what) + " ilp64");
    expect_same_all(run_edge<T, b32>(e), want, std::string(e.what) + " lp64");
  }
}

// The block-times-vector examples: lb 2 with (1, 2, 3, 4) and v = (1, 1); lb 0 touches nothing;
// complex i times i adds -1.
TYPED_TEST(BsrSolve, BlockTimesVectorExamples) {
  using T = TypeParam;
  const std::vector<T> b = {make<T>(1, 0), make<T>(2, 0), make<T>(3, 0), make<T>(4, 0)};
  const std::vector<T> v = {make<T>(1, 0), make<T>(1, 0)};
  for (int form : {1, 0}) {
    const member M = member_of<T>("bv", form);
    std::vector<T> acc = {make<T>(0, 0), make<T>(0, 0)};
    call_bv<T, b32>(M, 2, 0, 0, b.data(), v.data(), acc.data());
    const std::vector<T> want = form == 1 ? std::vector<T>{make<T>(4, 0), make<T>(6, 0)}
                                          : std::vector<T>{make<T>(3, 0), make<T>(7, 0)};
    expect_same_all(acc, want, M.name(""));
    std::vector<T> keep = {make<T>(5, 0)};
    call_bv<T, b64>(M, 0, 0, 0, b.data(), v.data(), keep.data());
    call_bv<T, b64>(M, -3, 0, 0, b.data(), v.data(), keep.data());
    expect_same_all(keep, {make<T>(5, 0)}, M.name("") + " lb <= 0");
    if constexpr (vt::is_complex<T>) {
      const T i1 = make<T>(0, 1);
      std::vector<T> a = {make<T>(2, 0)};
      call_bv<T, b64>(M, 1, 0, 0, &i1, &i1, a.data());
      expect_same_all(a, {make<T>(1, 0)}, M.name("") + " i*i");
    }
  }
}

// Complex: the imaginary unit as the one block divides without conjugation; an off-diagonal i;
// division by (1e200, 1e200) and (1e20, 1e20) without overflow in every solve and division.
TYPED_TEST(BsrSolve, ComplexCases) {
  using T = TypeParam;
  if constexpr (vt::is_complex<T>) {
    const double big = std::is_same_v<T, vek_complex16> ? 1e200 : 1e20;
    for (const std::string kind : {"row", "col", "inv"})
      for (int form : {1, 0}) {
        const member M = member_of<T>(kind, form);
        for (int flag : {1, 0}) {
          blocks<T> A = from_rows<T>(form, 1, R_{{{0, {0}}}});
          A.values[0] = make<T>(0, 1);
          std::vector<T> x = {make<T>(1, 0)};
          if (kind == "inv") call_inv<T, b64>(M, 1, 1, A, x.data(), 1);
          else call_solve<T, b64>(M, flag, 1, 1, 1, A, x.data(), 1);
          expect_same_all(x, {make<T>(0, -1)}, M.name("") + " 1/i");
          A.values[0] = make<T>(big, big);
          x = {make<T>(big, 0)};
          if (kind == "inv") call_inv<T, b32>(M, 1, 1, A, x.data(), 1);
          else call_solve<T, b32>(M, flag, 1, 1, 1, A, x.data(), 1);
          expect_same_all(x, {make<T>(0.5, -0.5)}, M.name("") + " large divisor");
        }
      }
    // Off-diagonal i in the row solves: b = (1, 1) gives (1, 1 - i), one vector and two columns.
    for (int form : {1, 0}) {
      const member M = member_of<T>("row", form);
      blocks<T> A = from_rows<T>(form, 1, R_{{{0, {1}}}, {{0, {0}}, {1, {1}}}});
      A.values[1] = make<T>(0, 1);
      std::vector<T> x = {make<T>(1, 0), make<T>(1, 0)};
      call_solve<T, b64>(M, 1, 1, 2, 1, A, x.data(), 1);
      expect_same_all(x, {make<T>(1, 0), make<T>(1, -1)}, M.name("") + " off-diagonal i");
      std::vector<T> x2(4, make<T>(1, 0));
      call_solve<T, b64>(M, 1, 1, 2, 2, A, x2.data(), 2);
      const T a = make<T>(1, 0), b = make<T>(1, -1);
      expect_same_all(x2, form == 1 ? std::vector<T>{a, b, a, b} : std::vector<T>{a, a, b, b},
                      M.name("") + " off-diagonal i, two columns");
    }
  }
}

// The refined reciprocal: in the zero-based column solve's array path (column_count 9) and in the
// division by the block diagonal (lb 9, column_count 9), entries 0 to 7 are x*u with u from the
// estimate instruction, entry 8 x/d; a zero divisor gives NaN on the refined path, an infinity
// on the exact one; a subnormal divisor and one of 1e38 are divided exactly.
TEST(BsrSolveSingle, RefinedReciprocalPositions) {
  const float ds[] = {3.0f, 7.0f, 0.1f, 1e38f, 0x1p-140f, 0.0f};
  for (float d : ds) {
    const float xv = 1.0f;
    const float refined = refined_quotient(xv, d), exact = xv / d;
    // Column solve, zero-based, m = 1, lb = 1, column_count 9, ldx 10.
    blocks<float> A = from_rows<float>(0, 1, R_{{{0, {0}}}});
    A.values[0] = d;
    std::vector<float> x(10, xv);
    x[9] = 42.0f;
    call_solve<float, b64>(member_of<float>("col", 0), 1, 1, 1, 9, A, x.data(), 10);
    for (int j = 0; j < 9; ++j) EXPECT_TRUE(same(x[j], j < 8 ? refined : exact)) << d << " col entry " << j;
    EXPECT_EQ(x[9], 42.0f);
    // Division, zero-based, column_count 9.
    std::vector<float> y(10, xv);
    y[9] = 42.0f;
    call_inv<float, b32>(member_of<float>("inv", 0), 1, 9, A, y.data(), 10);
    for (int j = 0; j < 9; ++j) EXPECT_TRUE(same(y[j], j < 8 ? refined : exact)) << d << " inv entry " << j;
    EXPECT_EQ(y[9], 42.0f);
    // Division, one-based, lb 9: the nine diagonal entries all d.
    blocks<float> B = from_rows<float>(1, 9, R_{{{0, std::vector<double>(81, 0.5)}}});
    for (int j = 0; j < 9; ++j) B.values[static_cast<size_t>(j * 10)] = d;
    std::vector<float> z(9, xv);
    call_inv<float, b64>(member_of<float>("inv", 1), 1, 1, B, z.data(), 1);
    for (int j = 0; j < 9; ++j) EXPECT_TRUE(same(z[j], j < 8 ? refined : exact)) << d << " inv1 entry " << j;
    if (d == 0.0f) {
      EXPECT_TRUE(std::isnan(x[0]));
      EXPECT_EQ(x[8], std::numeric_limits<float>::infinity());
    }
    if (d == 1e38f || d == 0x1p-140f) {
      EXPECT_TRUE(same(x[0], exact)) << d;
    }
  }
}

// A missing diagonal block with the non-unit flag: the block row is divided by zero (infinities,
// NaN for a zero entry) and its other blocks still apply; nothing outside the row is read (the
// index arrays have their exact sizes; the sanitizer run sees any read beyond them).
TYPED_TEST(BsrSolve, MissingDiagonalDividesByZero) {
  using T = TypeParam;
  for (const std::string kind : {"row", "col"})
    for (int form : {1, 0})
      for (int flag : {1, 0}) {
        const member M = member_of<T>(kind, form);
        // Row 0 holds only its diagonal, row 1 only a block left of the diagonal (the last row:
        // a search past it would leave the arrays), and the other way round.
        for (const R_& rows : {R_{{{0, {2}}}, {{0, {1}}}}, R_{{{1, {1}}}, {{1, {2}}}}, R_{{}, {{1, {2}}}}}) {
          const blocks<T> A = from_rows<T>(form, 1, rows);
          std::vector<T> x = {make<T>(1, 0), make<T>(1, 0)};
          call_solve<T, b64>(M, flag, 1, 2, 1, A, x.data(), 1);
          std::vector<T> want = {make<T>(1, 0), make<T>(1, 0)};
          model_solve(kind, flag, 1, 1, A, want.data(), 1);
          expect_same_all(x, want, M.name("") + " missing diagonal");
          // The forward column solves pass over an empty block row.
          if (kind == "col" && flag == 1 && rows[0].empty()) continue;
          bool any_inf = false;
          for (const T& v : x) any_inf |= std::isinf(re_of(v)) || is_nan_v(v);
          EXPECT_TRUE(any_inf) << M.name("");
        }
      }
}

// ---- the export list ----

TEST(BsrSolveExports, ListMatchesTheMemberTable) {
  std::vector<std::string> names;
  for (const member& M : all_members)
    for (const char* prefix : {b64::prefix, b32::prefix}) names.push_back(M.name(prefix));
  std::vector<std::string> generated(std::begin(all_names), std::end(all_names));
  std::sort(names.begin(), names.end());
  std::sort(generated.begin(), generated.end());
  EXPECT_EQ(names, generated);
  std::ifstream in(std::string(VEK_BSRSV_SOURCE_DIR) + "/tests/exports/expected/spblas_bsrsv.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') listed.push_back(line);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(names.size(), 64u);
  EXPECT_EQ(listed, names);
}

}  // namespace
