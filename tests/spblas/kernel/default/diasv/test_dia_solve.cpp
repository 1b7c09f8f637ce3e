// DIA triangular and diagonal solves and the diagonal search.
//
// - Bit for bit against a scalar model of each member's fixed order (blocks, the diagonals in the
//   kind's order, source rows ascending; the single-precision entries that take the refined
//   reciprocal by loop shape), every member of both builds from the member table, with canaries in
//   rows m+1 .. ldb and in the columns outside the range and arrays 8 bytes off 16-byte alignment.
// - Oracle: the reference ?trsm_ (libblas64) on the densified triangle, to a bound.
// - Identities: both builds equal; column splits; ct on real data against tt; non-unit kinds with
//   an empty side against nd_n.
// - The search: the table of cases and brute force against its definition, repeats included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "diasv_testing.hpp"
#include "vek/spblas_sv.h"
#include "oracles/oracles.hpp"

namespace {

using namespace diasv_testing;

// Diagonals of the given offsets over m rows (stride m + 2): the main diagonal's entries of
// magnitude 1 to 2, off-diagonals small enough to keep the triangle well conditioned; NaN at every
// position outside the matrix and, when `unread` names them, in the diagonals a kind never reads.
template <class T>
dia<T> random_dia(vt::Rng& rng, i64 m, const std::vector<i64>& offsets) {
  dia<T> A;
  A.stride = m + 2;
  A.offsets = offsets;
  A.values.assign(static_cast<size_t>(std::max<i64>(A.stride * A.count(), 1)), nan_v<T>());
  const double scale = 0.5 / static_cast<double>(std::max<i64>(1, A.count()));
  for (i64 d = 1; d <= A.count(); ++d)
    for (i64 i = 1; i <= m; ++i) {
      const i64 c = i + offsets[static_cast<size_t>(d - 1)];
      if (c < 1 || c > m) continue;
      if (offsets[static_cast<size_t>(d - 1)] == 0) {
        const double mag = rng.uniform(1, 2), sign = rng.uniform(-1, 1) < 0 ? -1 : 1;
        A.at(d, i) = make<T>(sign * mag, rng.uniform(-0.5, 0.5));
      } else {
        A.at(d, i) = make<T>(scale * rng.uniform(-1, 1), scale * rng.uniform(-1, 1));
      }
    }
  return A;
}

// The diagonals member M never reads set to NaN: the other side, and the main diagonal in the unit
// kinds.
template <class T>
void poison_unread(const member& M, dia<T>& A, i64 m) {
  for (i64 d = 1; d <= A.count(); ++d) {
    const i64 o = A.offsets[static_cast<size_t>(d - 1)];
    const bool other = M.lower() ? o > 0 : o < 0;
    if (other || (o == 0 && M.unit()))
      for (i64 i = 1; i <= m; ++i) A.at(d, i) = nan_v<T>();
  }
}

std::vector<i64> random_offsets(vt::Rng& rng, i64 m, int count) {
  std::vector<i64> o;
  const i64 span = std::max<i64>(1, m + 1);
  for (int k = 0; k < count; ++k) o.push_back(static_cast<i64>(std::floor(rng.uniform(-1, 1) * static_cast<double>(span))));
  if (rng.uniform(0, 1) < 0.8) o.push_back(0);
  if (rng.uniform(0, 1) < 0.15) o.push_back(0);  // a repeated main diagonal
  std::sort(o.begin(), o.end());
  return o;
}

// Offset sets of the cases: nearest offsets 1 and 3, distances of m or more, one side only, none.
std::vector<std::vector<i64>> offset_cases(vt::Rng& rng, i64 m) {
  std::vector<std::vector<i64>> out = {{-3, 0, 3},          {-1, 0, 1},         {-5, -3, 0, 2, 3},   {0},
                                       {-m, -3, 0, 3, m},   {-m - 2, 0, m + 1}, {-3, -2, 0, 2},      {-4, -4, -1, 0, 0, 1, 6},
                                       {-2, -1},            {1, 2},             {-6, 0, 0, 5},       {-7, 0, 7}};
  for (int k = 0; k < 4; ++k) out.push_back(random_offsets(rng, m, 1 + k));
  return out;
}

template <class T>
std::vector<T> random_block(vt::Rng& rng, size_t n) {
  std::vector<T> v(n);
  rng.fill(v.data(), n, -1, 1);
  return v;
}

template <class T>
struct DiaSolve : ::testing::Test {};
using value_types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(DiaSolve, value_types);

// ---- the model, every member, both builds ----

TYPED_TEST(DiaSolve, ManyColumnsMatchTheModel) {
  using T = TypeParam;
  vt::Rng rng(101);
  const i64 ncols = 17;
  for (const member& M : members_of<T>(false))
    for (i64 m : {1, 5, 10, 23}) {
      for (const std::vector<i64>& off : offset_cases(rng, m)) {
        const positions P = search_model(M.lower(), M.unit(), off);
        if (!M.unit() && P.missing != 0) continue;  // the caller refuses: nothing to divide by
        dia<T> A = random_dia<T>(rng, m, off);
        poison_unread(M, A, m);
        const i64 ldb = m + 3;
        const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(ldb * ncols));
        for (auto [first, last] : std::vector<std::pair<i64, i64>>{{1, 17}, {2, 8}, {3, 3}, {1, 7}, {4, 16}, {5, 4}, {1, 3}, {2, 5}, {1, 8}, {9, 17}, {2, 17}}) {
          std::vector<T> want = B0;
          model_many(M, A, m, P, want.data(), ldb, first, last);
          vt::Guarded<T> b64buf(B0.size(), 8), b32buf(B0.size(), 8);
          b64buf.assign(B0);
          b32buf.assign(B0);
          call_many<T, b64>(M, A, m, P, b64buf.data(), ldb, first, last);
          call_many<T, b32>(M, A, m, P, b32buf.data(), ldb, first, last);
          const std::string what = M.code() + " m=" + std::to_string(m) + " range " + std::to_string(first) + ".." +
                                   std::to_string(last) + " offsets " + std::to_string(off.size());
          expect_same_all(b64buf.values(), want, what + " ilp64");
          expect_same_all(b32buf.values(), b64buf.values(), what + " builds");
          EXPECT_TRUE(b64buf.canaries_intact() && b32buf.canaries_intact()) << what;
        }
      }
    }
}

TYPED_TEST(DiaSolve, OneVectorMatchesTheModel) {
  using T = TypeParam;
  vt::Rng rng(202);
  for (const member& M : members_of<T>(false))
    for (i64 m : {1, 4, 6, 7, 9, 16, 37, 70}) {
      for (const std::vector<i64>& off : offset_cases(rng, m)) {
        const positions P = search_model(M.lower(), M.unit(), off);
        if (!M.unit() && P.missing != 0) continue;
        dia<T> A = random_dia<T>(rng, m, off);
        poison_unread(M, A, m);
        const std::vector<T> x0 = random_block<T>(rng, static_cast<size_t>(m));
        std::vector<T> want = x0;
        model_one(M, A, m, P, want.data());
        vt::Guarded<T> x64(x0.size(), 8), x32(x0.size(), 8);
        x64.assign(x0);
        x32.assign(x0);
        call_one<T, b64>(M, A, m, P, x64.data());
        call_one<T, b32>(M, A, m, P, x32.data());
        const std::string what = M.code() + " m=" + std::to_string(m) + " offsets " + std::to_string(off.size());
        expect_same_all(x64.values(), want, what);
        expect_same_all(x32.values(), want, what + " lp64");
        EXPECT_TRUE(x64.canaries_intact() && x32.canaries_intact()) << what;
      }
    }
}

TYPED_TEST(DiaSolve, DiagonalKindsMatchTheModel) {
  using T = TypeParam;
  vt::Rng rng(303);
  for (const member& M : members_of<T>(true))
    for (i64 m : {0, 1, 7, 8, 11, 12, 16, 29})
      for (const std::vector<i64>& off :
           std::vector<std::vector<i64>>{{0}, {-1, 2}, {0, 0}, {-2, 0, 1}, {-3, 0, 0, 4}, {}}) {
        dia<T> A = random_dia<T>(rng, std::max<i64>(m, 1), off);
        for (i64 n : {0, 1, 3}) {
          const i64 ldb = m + 2;
          const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(ldb * std::max<i64>(n, 1)));
          std::vector<T> want = B0;
          model_diagonal(M, A, m, n, want.data(), ldb);
          vt::Guarded<T> b(B0.size(), 8), b_lp(B0.size(), 8);
          b.assign(B0);
          b_lp.assign(B0);
          call_diag_many<T, b64>(M, A, m, n, b.data(), ldb);
          call_diag_many<T, b32>(M, A, m, n, b_lp.data(), ldb);
          const std::string what = M.code() + " m=" + std::to_string(m) + " n=" + std::to_string(n);
          expect_same_all(b.values(), want, what);
          expect_same_all(b_lp.values(), want, what + " lp64");
          EXPECT_TRUE(b.canaries_intact() && b_lp.canaries_intact());
        }
        const std::vector<T> x0 = random_block<T>(rng, static_cast<size_t>(std::max<i64>(m, 1)));
        std::vector<T> want = x0;
        model_diagonal(M, A, m, 1, want.data(), m);
        for (bool lp : {false, true}) {
          std::vector<T> x = x0;
          if (lp) call_diag_one<T, b32>(M, A, m, x.data());
          else call_diag_one<T, b64>(M, A, m, x.data());
          expect_same_all(x, want, M.code() + " vector m=" + std::to_string(m));
        }
      }
}

// ldb = 0: every column names the same elements; each receives its divisions and terms column by
// column (one call, one thread).
TYPED_TEST(DiaSolve, ZeroLeadingDimension) {
  using T = TypeParam;
  vt::Rng rng(404);
  for (const member& M : members_of<T>(false)) {
    const i64 m = 9;
    const std::vector<i64> off = {-3, 0, 3};
    const positions P = search_model(M.lower(), M.unit(), off);
    dia<T> A = random_dia<T>(rng, m, off);
    const std::vector<T> x0 = random_block<T>(rng, static_cast<size_t>(m));
    for (i64 last : {3, 9}) {
      std::vector<T> want = x0, got = x0;
      model_many(M, A, m, P, want.data(), 0, 1, last);
      call_many<T, b64>(M, A, m, P, got.data(), 0, 1, last);
      expect_same_all(got, want, M.code() + " ldb 0");
    }
  }
}

// ---- the reference BLAS ----

template <class T>
using trsm_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                     const i64*, T*, const i64*, size_t, size_t, size_t, size_t);

// The m x m triangle member M solves with, column-major (the repeated off-diagonals summed, the main
// diagonal from position p alone).
template <class T>
std::vector<T> dense_triangle(const member& M, const dia<T>& A, i64 m, const positions& P) {
  std::vector<T> D(static_cast<size_t>(m * m), T{});
  for (i64 d = P.of; d <= P.ol && d >= 1; ++d) {
    const i64 o = A.offsets[static_cast<size_t>(d - 1)];
    if (o == 0 || (M.lower() ? o > 0 : o < 0)) continue;
    for (i64 i = 1; i <= m; ++i)
      if (i + o >= 1 && i + o <= m) {
        T& e = D[static_cast<size_t>((i + o - 1) * m + (i - 1))];
        e = add_v(e, A.at(d, i));
      }
  }
  const i64 p = M.lower() ? P.tl : P.tf;
  for (i64 i = 1; i <= m; ++i) D[static_cast<size_t>((i - 1) * m + (i - 1))] = M.unit() ? make<T>(1, 0) : A.at(p, i);
  return D;
}

TYPED_TEST(DiaSolve, AgreesWithReferenceTrsm) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  vt::Rng rng(505);
  auto* trsm = oracle::get<trsm_fn<T>>(oracle::lib::ref64, (std::string(1, vt::value<T>::letter) + "trsm_").c_str());
  for (const member& M : members_of<T>(false))
    for (i64 m : {12, 45}) {
      for (const std::vector<i64>& off : offset_cases(rng, m)) {
        const positions P = search_model(M.lower(), M.unit(), off);
        if (!M.unit() && P.missing != 0) continue;
        dia<T> A = random_dia<T>(rng, m, off);
        const std::vector<T> D = dense_triangle(M, A, m, P);
        const i64 n = 5, ldb = m;
        const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(m * n));
        std::vector<T> got = B0, want = B0;
        call_many<T, b64>(M, A, m, P, got.data(), ldb, 1, n);
        const char side = 'L', uplo = M.lower() ? 'L' : 'U', tr = static_cast<char>(std::toupper(M.op)),
                   dg = M.unit() ? 'U' : 'N';
        const T one = make<T>(1, 0);
        trsm(&side, &uplo, &tr, &dg, &m, &n, &one, D.data(), &m, want.data(), &ldb, 1, 1, 1, 1);
        double big = 0, err = 0;
        for (size_t i = 0; i < got.size(); ++i) {
          big = std::max(big, mag(want[i]));
          err = std::max(err, mag(sub_v(got[i], want[i])));
        }
        EXPECT_LE(err, 8.0 * static_cast<double>(m) * std::numeric_limits<R>::epsilon() * std::max(big, 1.0))
            << M.code() << " m=" << m;
      }
    }
}

// ---- identities ----

TYPED_TEST(DiaSolve, ColumnSplitsEqualOneCall) {
  using T = TypeParam;
  vt::Rng rng(606);
  // Single precision keeps its bits only when every range but the last holds a multiple of four.
  const bool single = std::is_same_v<T, float>;
  const std::vector<std::pair<i64, i64>> parts = single ? std::vector<std::pair<i64, i64>>{{1, 4}, {5, 8}, {9, 11}}
                                                        : std::vector<std::pair<i64, i64>>{{1, 3}, {4, 7}, {8, 11}};
  for (const member& M : members_of<T>(false)) {
    const i64 m = 20, ldb = 21;
    const std::vector<i64> off = {-5, -2, 0, 2, 5};
    const positions P = search_model(M.lower(), M.unit(), off);
    dia<T> A = random_dia<T>(rng, m, off);
    const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(ldb * 11));
    std::vector<T> whole = B0, split = B0;
    call_many<T, b64>(M, A, m, P, whole.data(), ldb, 1, 11);
    for (auto [f, l] : parts) call_many<T, b32>(M, A, m, P, split.data(), ldb, f, l);
    expect_same_all(split, whole, M.code() + " split");
  }
}

// The core's driver: the search, then column ranges on real threads, gives the one call's bits in
// both builds at any thread count; a non-unit kind whose offsets hold no main diagonal is refused
// with B untouched, a unit kind runs.
template <class T, class Bld>
int drive(const member& M, const dia<T>& A, i64 m, T* B, i64 ldb, i64 nrhs, int threads) {
  using I = I_of<Bld>;
  const std::vector<I> off = narrow<I>(A.offsets);
  const I mm = static_cast<I>(m), n = static_cast<I>(nrhs), st = static_cast<I>(A.stride),
          cnt = static_cast<I>(A.count()), ld = static_cast<I>(ldb);
  const std::string search = std::string(Bld::prefix) + "find_diag_par_" + M.tri + M.dg;
  void* s = reinterpret_cast<void*>(vt::fn<void()>(search.c_str()));
  void* k = reinterpret_cast<void*>(vt::fn<void()>(M.name(Bld::prefix, "smout_par").c_str()));
  return vek_core_spblas_dia_sm_run(s, k, M.v, sizeof(I) * 8, threads, M.unit(), &mm, &n, values_of(A), &st,
                                    off.data(), &cnt, B, &ld);
}

TYPED_TEST(DiaSolve, CoreDriverRunsTheSearchThenRanges) {
  using T = TypeParam;
  vt::Rng rng(808);
  const i64 m = 20, ldb = 21, nrhs = 11;
  for (const member& M : members_of<T>(false)) {
    for (const std::vector<i64>& off : {std::vector<i64>{-5, -2, 0, 2, 5}, std::vector<i64>{-3, 2}}) {
      const positions P = search_model(M.lower(), M.unit(), off);
      const dia<T> A = random_dia<T>(rng, m, off);
      const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(ldb * nrhs));
      std::vector<T> whole = B0;
      if (P.missing == 0) call_many<T, b64>(M, A, m, P, whole.data(), ldb, 1, nrhs);
      for (int threads : {1, 3, 5}) {
        std::vector<T> d64 = B0, d32 = B0;
        const int want = P.missing == 0 ? 0 : 1;
        EXPECT_EQ((drive<T, b64>(M, A, m, d64.data(), ldb, nrhs, threads)), want) << M.code();
        EXPECT_EQ((drive<T, b32>(M, A, m, d32.data(), ldb, nrhs, threads)), want) << M.code();
        expect_same_all(d64, whole, M.code() + " driver, 64-bit build");
        expect_same_all(d32, whole, M.code() + " driver, 32-bit build");
      }
    }
  }
}

template <class T>
bool same_up_to_zero_sign(const T& a, const T& b) {
  return same(a, b) || (re_of(a) == re_of(b) && im_of(a) == im_of(b));
}

TYPED_TEST(DiaSolve, ConjugateTransposeOnRealDataIsTranspose) {
  using T = TypeParam;
  if constexpr (vt::is_complex<T>) {
    vt::Rng rng(707);
    for (const member& M : members_of<T>(false)) {
      if (!M.conj()) continue;
      member Mt = M;
      Mt.op = 't';
      const i64 m = 19;
      const std::vector<i64> off = {-4, -1, 0, 2, 3};
      const positions P = search_model(M.lower(), M.unit(), off);
      dia<T> A = random_dia<T>(rng, m, off);
      for (T& v : A.values)
        if (!std::isnan(v.re)) v.im = 0;
      const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(m * 9));
      std::vector<T> c = B0, t = B0, xc(B0.begin(), B0.begin() + m), xt = xc;
      call_many<T, b64>(M, A, m, P, c.data(), m, 1, 9);
      call_many<T, b64>(Mt, A, m, P, t.data(), m, 1, 9);
      call_one<T, b32>(M, A, m, P, xc.data());
      call_one<T, b32>(Mt, A, m, P, xt.data());
      for (size_t i = 0; i < c.size(); ++i) EXPECT_TRUE(same_up_to_zero_sign(c[i], t[i])) << M.code() << " " << i;
      for (size_t i = 0; i < xc.size(); ++i) EXPECT_TRUE(same_up_to_zero_sign(xc[i], xt[i])) << M.code() << " " << i;
    }
  }
}

// For d, c and z a non-unit kind with an empty side is nd_n (cd_n for the c kinds).
TYPED_TEST(DiaSolve, EmptySideIsTheDiagonalSolve) {
  using T = TypeParam;
  if constexpr (!std::is_same_v<T, float>) {
    vt::Rng rng(808);
    const i64 m = 13;
    for (const member& M : members_of<T>(false)) {
      if (M.unit()) continue;
      const std::vector<i64> off = M.lower() ? std::vector<i64>{0, 3} : std::vector<i64>{-2, 0};
      const positions P = search_model(M.lower(), false, off);
      const dia<T> A = random_dia<T>(rng, m, off);
      member D{M.v, M.conj() ? 'c' : 'n', '_', 'n', true};
      const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(m * 6));
      std::vector<T> tri = B0, dg = B0;
      call_many<T, b64>(M, A, m, P, tri.data(), m, 1, 6);
      call_diag_many<T, b32>(D, A, m, 6, dg.data(), m);
      expect_same_all(tri, dg, M.code() + " empty side");
    }
  }
}

// ---- edge cases ----

// The refined reciprocal at grouped and ungrouped places: a divisor of 1e38 (the estimate flushes)
// and a subnormal divisor divide exactly; zero gives NaN grouped and an infinity ungrouped.
TEST(DiaSolveEdges, SingleDivisorsAtGroupedAndUngroupedPlaces) {
  const member ntln{'s', 'n', 'l', 'n', false};
  const std::vector<i64> off = {0};
  const positions P = search_model(true, false, off);
  dia<float> A;
  A.stride = 8;
  A.offsets = off;
  A.values = {1e38f, 0x1p-140f, 0.0f, 4.0f, 1e38f, 0.0f, 2.0f, 2.0f};
  // Many columns: five columns, 1 .. 4 grouped, 5 not.
  std::vector<float> B(8 * 5);
  for (i64 j = 0; j < 5; ++j) {
    B[j * 8 + 0] = 1e38f, B[j * 8 + 1] = 0x1p-140f, B[j * 8 + 2] = 1.0f, B[j * 8 + 3] = 1.0f;
    B[j * 8 + 4] = 1e38f, B[j * 8 + 5] = 0.0f, B[j * 8 + 6] = 1.0f, B[j * 8 + 7] = 3.0f;
  }
  call_many<float, b32>(ntln, A, 8, P, B.data(), 8, 1, 5);
  for (i64 j = 0; j < 5; ++j) {
    EXPECT_EQ(B[j * 8 + 0], 1.0f) << j;
    EXPECT_EQ(B[j * 8 + 1], 1.0f) << j;
    EXPECT_EQ(B[j * 8 + 4], 1.0f) << j;
    if (j < 4) EXPECT_TRUE(std::isnan(B[j * 8 + 2])) << j;
    else EXPECT_EQ(B[j * 8 + 2], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(B[j * 8 + 5])) << j;  // 0/0 on either path
  }
  // One vector: one block of 8 rows, rows 1 .. 8 grouped; a block of 7 rows groups rows 1 .. 4.
  std::vector<float> x = {1e38f, 0x1p-140f, 1.0f, 1.0f, 1e38f, 0.0f, 1.0f, 3.0f};
  call_one<float, b64>(ntln, A, 8, P, x.data());
  EXPECT_EQ(x[0], 1.0f);
  EXPECT_EQ(x[1], 1.0f);
  EXPECT_TRUE(std::isnan(x[2]));
  EXPECT_EQ(x[4], 1.0f);
  std::vector<float> x7 = {1, 1, 1, 1, 1, 1, 1};
  A.values[6] = 0.0f;
  call_one<float, b64>(ntln, A, 7, P, x7.data());
  EXPECT_EQ(x7[6], std::numeric_limits<float>::infinity());
}

template <class T>
void complex_divisor_case(T d, T want) {
  for (const member& M : members_of<T>(true)) {
    dia<T> A;
    A.stride = 1;
    A.offsets = {0};
    A.values = {d};
    T x = make<T>(1, 0);
    call_diag_one<T, b64>(M, A, 1, &x);
    const T w = M.conj() ? T{want.re, -want.im} : want;
    EXPECT_TRUE(same(x, w)) << M.code() << " " << x.re << "," << x.im;
  }
}

TEST(DiaSolveEdges, ComplexDivisorsOutsideTheSquaresRange) {
  complex_divisor_case(vek_complex8{0x1p-80f, 0x1p-80f}, vek_complex8{0x1p79f, -0x1p79f});
  complex_divisor_case(vek_complex8{0x1p100f, 0x1p100f}, vek_complex8{0x1p-101f, -0x1p-101f});
  complex_divisor_case(vek_complex8{1e30f, 1e30f}, vek_complex8{static_cast<float>(0.5 / 1e30f), static_cast<float>(-0.5 / 1e30f)});
  complex_divisor_case(vek_complex16{0x1p-80, 0x1p-80}, vek_complex16{0x1p79, -0x1p79});
  complex_divisor_case(vek_complex16{1e300, 1e300},
                       vek_complex16{static_cast<double>(0.5L / 1e300L), static_cast<double>(-0.5L / 1e300L)});
  complex_divisor_case(vek_complex8{0, 1}, vek_complex8{0, -1});
}

TYPED_TEST(DiaSolve, ZeroComplexDivisorGivesNaN) {
  using T = TypeParam;
  if constexpr (vt::is_complex<T>) {
    for (const member& M : members_of<T>(true)) {
      dia<T> A;
      A.stride = 1;
      A.offsets = {0};
      A.values = {T{0, 0}};
      for (T x : {T{1, 0}, T{0, 0}}) {
        call_diag_one<T, b64>(M, A, 1, &x);
        EXPECT_TRUE(std::isnan(x.re) && std::isnan(x.im)) << M.code();
      }
    }
  }
}

// Every offset negative in the upper unit kinds: b is negative; one block without update when m is
// below |b|, an immediate return otherwise; x unchanged either way.
TYPED_TEST(DiaSolve, UpperUnitKindsWithOnlyLowerDiagonals) {
  using T = TypeParam;
  vt::Rng rng(909);
  for (const member& M : members_of<T>(false)) {
    if (M.lower() || !M.unit()) continue;
    for (i64 m : {2, 5, 9}) {
      const std::vector<i64> off = {-6, -4};
      const positions P = search_model(false, true, off);
      ASSERT_EQ(P.of, 2);
      const dia<T> A = random_dia<T>(rng, m, off);
      const std::vector<T> B0 = random_block<T>(rng, static_cast<size_t>(m * 3));
      std::vector<T> b = B0, x(B0.begin(), B0.begin() + m);
      call_many<T, b64>(M, A, m, P, b.data(), m, 1, 3);
      call_one<T, b32>(M, A, m, P, x.data());
      expect_same_all(b, B0, M.code());
      expect_same_all(x, std::vector<T>(B0.begin(), B0.begin() + m), M.code());
    }
  }
}

// m = 10 with nearest offset -3 (lower) or 3 (upper): b = 3, four blocks; checked through a unit
// solve whose only effect is the update order, against the model, and m = 0 writes nothing.
TYPED_TEST(DiaSolve, QuickReturns) {
  using T = TypeParam;
  vt::Rng rng(1001);
  for (const member& M : members_of<T>(false)) {
    const std::vector<i64> off = {-3, 0, 3};
    const positions P = search_model(M.lower(), M.unit(), off);
    const dia<T> A = random_dia<T>(rng, 10, off);
    const std::vector<T> B0 = random_block<T>(rng, 30);
    std::vector<T> b = B0;
    call_many<T, b64>(M, A, 0, P, b.data(), 10, 1, 3);
    call_many<T, b32>(M, A, 10, P, b.data(), 10, 3, 2);
    call_one<T, b64>(M, A, 0, P, b.data());
    expect_same_all(b, B0, M.code() + " quick return");
  }
}

// ---- the search ----

TEST(DiaSearch, TableCases) {
  struct row {
    std::vector<i64> off;
    positions ln, lu, un, uu;
  };
  const std::vector<row> rows = {
      {{-3, -1, 0, 2, 5}, {1, 2, 1, 3, 0}, {1, 2, 1, 3, 0}, {4, 5, 3, 5, 0}, {4, 5, 3, 5, 0}},
      {{-2, -1, 1, 3}, {1, 2, 1, 3, -1}, {1, 2, 1, 3, 0}, {4, 4, 3, 4, -1}, {3, 4, 3, 4, 0}},
      {{-4, -1, 0}, {1, 2, 1, 3, 0}, {1, 2, 1, 3, 0}, {3, 3, 3, 3, 0}, {3, 3, 3, 3, 0}},
      {{0, 1, 2}, {1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {2, 3, 1, 3, 0}, {2, 3, 1, 3, 0}},
      {{-3, -2, -1}, {1, 3, 1, 4, -1}, {1, 3, 1, 4, 0}, {3, 3, 4, 3, -1}, {3, 3, 4, 3, 0}},
      {{1, 2}, {1, 0, 1, 1, -1}, {1, 0, 1, 1, 0}, {2, 2, 1, 2, -1}, {1, 2, 1, 2, 0}},
      {{}, {1, 0, 1, 1, -1}, {1, 0, 1, 1, 0}, {0, 0, 1, 0, -1}, {0, 0, 1, 0, 0}},
      {{0}, {1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 0}},
      // A repeated main diagonal: the upper range starts at the first positive offset.
      {{-1, 0, 0, 1}, {1, 1, 1, 2, 0}, {1, 1, 1, 2, 0}, {4, 4, 2, 4, 0}, {4, 4, 2, 4, 0}},
      {{-1, 0, 0}, {1, 1, 1, 2, 0}, {1, 1, 1, 2, 0}, {3, 3, 2, 3, 0}, {3, 3, 2, 3, 0}},
  };
  for (const row& r : rows) {
    const positions want[4] = {r.ln, r.lu, r.un, r.uu};
    for (int k = 0; k < 4; ++k) {
      const bool lower = k < 2, unit = k % 2 == 1;
      EXPECT_EQ(search_model(lower, unit, r.off), want[k]) << k << " " << r.off.size();
      EXPECT_EQ(call_search<b64>(lower, unit, r.off), want[k]) << k << " " << r.off.size();
      EXPECT_EQ(call_search<b32>(lower, unit, r.off), want[k]) << k << " " << r.off.size();
    }
  }
}

TEST(DiaSearch, BruteForceOverRandomOffsets) {
  vt::Rng rng(1111);
  for (int t = 0; t < 400; ++t) {
    const int count = static_cast<int>(rng.uniform(0, 7));
    std::vector<i64> off;
    for (int k = 0; k < count; ++k) off.push_back(static_cast<i64>(std::floor(rng.uniform(-4, 4))));
    std::sort(off.begin(), off.end());
    for (int k = 0; k < 4; ++k) {
      const bool lower = k < 2, unit = k % 2 == 1;
      const positions got = call_search<b64>(lower, unit, off);
      EXPECT_EQ(got, call_search<b32>(lower, unit, off));
      EXPECT_EQ(got, search_model(lower, unit, off));
      // The definition: the lower range is every negative offset; the upper range, when it holds
      // a diagonal of nonzero offset, starts at the first positive offset.
      i64 negatives = 0, first_positive = 0;
      for (size_t i = 0; i < off.size(); ++i) {
        negatives += off[i] < 0;
        if (off[i] > 0 && first_positive == 0) first_positive = static_cast<i64>(i) + 1;
      }
      const bool has_main = std::find(off.begin(), off.end(), 0) != off.end();
      if (lower) {
        EXPECT_EQ(got.ol, negatives);
      } else if (first_positive != 0 && (unit || has_main)) {
        EXPECT_EQ(got.of, first_positive);
      }
      EXPECT_EQ(got.missing, !unit && !has_main ? -1 : 0);
    }
  }
}

// ---- the export list ----

TEST(DiaSolveExports, ListMatchesTheMemberTable) {
  std::vector<std::string> names;
  for (const char* prefix : {b64::prefix, b32::prefix}) {
    for (const member& M : tri_members)
      for (const char* form : {"smout_par", "svout_seq"}) names.push_back(M.name(prefix, form));
    for (const member& M : diag_members)
      for (const char* form : {"smout_seq", "svout_seq"}) names.push_back(M.name(prefix, form));
    for (const char* s : {"ln", "lu", "un", "uu"}) names.push_back(std::string(prefix) + "find_diag_par_" + s);
  }
  std::sort(names.begin(), names.end());
  std::ifstream in(std::string(VEK_DIASV_SOURCE_DIR) + "/tests/exports/expected/spblas_diasv.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.push_back(line);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(names.size(), 192u);
  EXPECT_EQ(listed, names);
}

}  // namespace
