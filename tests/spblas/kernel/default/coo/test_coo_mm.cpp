// One-based COO matrix times column-major dense matrix, every member of both integer builds: the
// export list against the member list, bit for bit against the scalar model (pre-pass, the
// general kind's pair order, the groupings of each build), the densified operator through the
// reference gemm, column splits, where the builds may differ, and the edge cases of beta, empty
// ranges, zero alpha and the pair rule.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "spblas/kernel/default/coo/coo_testing.hpp"
#include "vek/spblas_coo.h"

namespace {

using namespace coo_testing;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

template <class F> void for_each_member(F&& f) {
  for (const member& M : mm_members()) {
    SCOPED_TRACE(M.mm_name<b64>());
    switch (M.t) {
      case 's': f(M, float{}); break;
      case 'd': f(M, double{}); break;
      case 'c': f(M, vek_complex8{}); break;
      default: f(M, vek_complex16{}); break;
    }
  }
}

template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                     const i64*, const T*, T*, const i64*, size_t, size_t);

// C := alpha*D*B + beta*C, the reference BLAS ?gemm_ (64-bit integers), D column-major m x m.
template <class T>
void ref_gemm(i64 m, i64 n, T alpha, const std::vector<T>& D, const T* b, i64 ldb, T beta, T* c, i64 ldc) {
  static const std::string name = std::string(1, vt::value<T>::letter) + "gemm_";
  auto* f = oracle::get<gemm_fn<T>>(oracle::lib::ref64, name.c_str());
  const char nn = 'N';
  f(&nn, &nn, &m, &n, &m, &alpha, D.data(), &m, b, &ldb, &beta, c, &ldc, 1, 1);
}

// A problem: m x m, n dense columns; one-based kinds column-major with three guard rows (ld =
// m + 3), zero-based kinds row-major with three guard columns (ld = n + 3); NaN in the guards.
template <class T>
struct problem {
  i64 m, n, base, ld;
  coo<T> A;
  std::vector<T> b, c0;
  i64 at(i64 i, i64 j) const { return base == 1 ? i + j * ld : i * ld + j; }
  problem(vt::Rng& rng, i64 m_, i64 n_, i64 count, i64 base_) : m(m_), n(n_), base(base_), ld(base_ == 1 ? m_ + 3 : n_ + 3) {
    A = random_coo<T>(rng, m, count, base);
    const i64 size = base == 1 ? ld * n : ld * m;
    b = random_vector<T>(rng, size), c0 = random_vector<T>(rng, size);
    for (i64 e = 0; e < size; ++e) {
      const bool guard = base == 1 ? e % ld >= m : e % ld >= n;
      if (guard) b[e] = make<T>(nan_v, nan_v), c0[e] = make<T>(nan_v, nan_v);
    }
  }
  // Column j (zero-based) of a dense matrix of the problem's layout, rows 0..m-1.
  std::vector<T> column(const T* d, i64 j) const {
    std::vector<T> v(static_cast<size_t>(m));
    for (i64 i = 0; i < m; ++i) v[i] = d[at(i, j)];
    return v;
  }
};

TEST(CooMm, ExportListIsTheMemberList) {
  std::set<std::string> names;
  for (const member& M : mm_members()) names.insert(M.mm_name<b64>()), names.insert(M.mm_name<b32>());
#define COO_WORK_NAME(t) \
  names.insert(std::string("vek_spblas_qj_") + #t + "coo1ng__c__mmout_par"), \
      names.insert(std::string("vek_spblas_lp64_qj_") + #t + "coo1ng__c__mmout_par");
  VEK_COO_MM1_WORK_MEMBERS(COO_WORK_NAME)
#undef COO_WORK_NAME
  EXPECT_EQ(names.size(), 176u + 168u);
  std::set<std::string> listed;
  for (const char* list : {"spblas_coo_mm.txt", "spblas_coo_mm0.txt"}) {
    std::ifstream in(VT_EXPECTED_EXPORTS_DIR + list);
    ASSERT_TRUE(in.good()) << list;
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) listed.insert(line);
  }
  EXPECT_EQ(names, listed);
}

// Counts around the pair rule (2m and 2m + 1, m = 19), odd and even; ranges whole, inner and of
// one column; beta of every class.
TEST(CooMm, EveryMemberFollowsItsOrderBitForBit) {
  vt::Rng rng(54);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    for (i64 count : {0, 1, 37, 38, 39, 120}) {
      problem<T> P(rng, 19, 5, count, M.base);
      const T alpha = make<T>(0.75, -1.25);
      const T betas[] = {T{}, make<T>(-0.0, 0.0), make<T>(1.5, 0.5), make<T>(0.0, nan_v), make<T>(1.0, 0.0)};
      const std::pair<i64, i64> ranges[] = {{1, 5}, {2, 4}, {3, 3}, {4, 3}};
      for (const T& beta : betas)
        for (auto [first, last] : ranges)
          for (int bits : {64, 32}) {
            vt::Guarded<T> c(P.c0.size());
            c.assign(P.c0);
            if (bits == 64) call_mm<T, b64>(M, P.A, first, last, P.m, P.m, alpha, P.b.data(), P.ld, c.data(), P.ld, beta);
            else call_mm<T, b32>(M, P.A, first, last, P.m, P.m, alpha, P.b.data(), P.ld, c.data(), P.ld, beta);
            ASSERT_TRUE(c.canaries_intact());
            auto want = P.c0;
            model_mm<T>(M, bits, P.A, first, last, P.m, P.m, alpha, P.b.data(), P.ld, want.data(), P.ld, beta, P.m);
            ASSERT_TRUE(same_bits_all(c.data(), want.data(), static_cast<i64>(want.size())))
                << bits << " count " << count << " range " << first << ".." << last << " beta " << vt::hex(beta);
          }
    }
  });
}

TEST(CooMm, DensifiedOperatorAgainstReferenceGemm) {
  vt::Rng rng(55);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    for (i64 count : {30, 300}) {
      problem<T> P(rng, 24, 6, count, M.base);
      const T alpha = make<T>(-1.5, 0.5), beta = make<T>(0.5, -0.25);
      const auto D = dense_op(M, P.A, P.m, 0, count);
      // Column-major copies for the reference.
      std::vector<T> Bc, Cc;
      for (i64 j = 0; j < P.n; ++j) {
        const auto bj = P.column(P.b.data(), j), cj = P.column(P.c0.data(), j);
        Bc.insert(Bc.end(), bj.begin(), bj.end()), Cc.insert(Cc.end(), cj.begin(), cj.end());
      }
      auto want = Cc;
      ref_gemm<T>(P.m, P.n, alpha, D, Bc.data(), P.m, beta, want.data(), P.m);
      for (int bits : {64, 32}) {
        auto c = P.c0;
        if (bits == 64) call_mm<T, b64>(M, P.A, 1, P.n, P.m, P.m, alpha, P.b.data(), P.ld, c.data(), P.ld, beta);
        else call_mm<T, b32>(M, P.A, 1, P.n, P.m, P.m, alpha, P.b.data(), P.ld, c.data(), P.ld, beta);
        for (i64 j = 0; j < P.n; ++j) {
          const auto bnd = bounds(D, P.m, P.m, Bc.data() + j * P.m, alpha, beta, Cc.data() + j * P.m);
          std::vector<double> wide(bnd.size());
          for (size_t i = 0; i < bnd.size(); ++i) wide[i] = 4 * bnd[i];
          const auto got = P.column(c.data(), j);
          EXPECT_TRUE(within(got.data(), want.data() + j * P.m, wide, P.m)) << bits << " column " << j + 1;
        }
      }
    }
  });
}

// Columns never interact: 1..3 and 4..n equal 1..n bit for bit.
TEST(CooMm, ColumnSplitsEqualOneCall) {
  vt::Rng rng(56);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    problem<T> P(rng, 15, 7, 80, M.base);
    const T alpha = make<T>(1.25, 0.5), beta = make<T>(-0.5, 0.0);
    auto one = P.c0, split = P.c0;
    call_mm<T, b32>(M, P.A, 1, 7, P.m, P.m, alpha, P.b.data(), P.ld, one.data(), P.ld, beta);
    call_mm<T, b32>(M, P.A, 1, 3, P.m, P.m, alpha, P.b.data(), P.ld, split.data(), P.ld, beta);
    call_mm<T, b32>(M, P.A, 4, 7, P.m, P.m, alpha, P.b.data(), P.ld, split.data(), P.ld, beta);
    EXPECT_TRUE(same_bits_all(one.data(), split.data(), static_cast<i64>(one.size())));
  });
}

// The zero-based row-major kinds equal the one-based column-major kinds of the same kind on indices
// one larger and the same dense matrices in the other layout, bit for bit (the general kinds when
// N <= 2m, where the one-based kinds take one entry at a time too).
TEST(CooMm, BothLayoutsAgree) {
  vt::Rng rng(62);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    if (M.base != 0) return;
    member F = M;
    F.base = 1;
    problem<T> P(rng, 11, 6, 21, 0);  // row-major, 21 <= 2m entries
    const T alpha = make<T>(-0.75, 0.5), beta = make<T>(0.25, 1.0);
    auto c0 = P.c0;
    call_mm<T, b64>(M, P.A, 2, 5, P.m, P.m, alpha, P.b.data(), P.ld, c0.data(), P.ld, beta);
    // The same problem column-major, leading dimension m.
    std::vector<T> bf(static_cast<size_t>(P.m * P.n)), cf(bf.size());
    for (i64 i = 0; i < P.m; ++i)
      for (i64 j = 0; j < P.n; ++j) bf[i + j * P.m] = P.b[P.at(i, j)], cf[i + j * P.m] = P.c0[P.at(i, j)];
    call_mm<T, b64>(F, shifted(P.A, 1), 2, 5, P.m, P.m, alpha, bf.data(), P.m, cf.data(), P.m, beta);
    for (i64 i = 0; i < P.m; ++i)
      for (i64 j = 0; j < P.n; ++j) EXPECT_TRUE(vt::same_bits(c0[P.at(i, j)], cf[i + j * P.m])) << i << ", " << j;
  });
}

// The builds differ in the symmetric and Hermitian off-diagonal terms and in the general kind's
// same-row pairs (N > 2m); everywhere else they agree bit for bit.
TEST(CooMm, BuildsDifferExactlyWhereTheirGroupingsDo) {
  vt::Rng rng(57);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    problem<T> P(rng, 6, 4, 200, M.base);  // many same-row pairs at m = 6
    for (auto& v : P.A.values) v = make<T>(vt::re(v) * 3.3, vt::im(v) * 1.7);
    const T alpha = make<T>(0.1, 0.3), beta = make<T>(0.5, 0.0);
    auto c64 = P.c0, c32 = P.c0;
    call_mm<T, b64>(M, P.A, 1, 4, P.m, P.m, alpha, P.b.data(), P.ld, c64.data(), P.ld, beta);
    call_mm<T, b32>(M, P.A, 1, 4, P.m, P.m, alpha, P.b.data(), P.ld, c32.data(), P.ld, beta);
    const bool differ = (M.k == 'g' && M.base == 1) || M.k == 's' || M.k == 'h';
    EXPECT_EQ(!differ, same_bits_all(c64.data(), c32.data(), static_cast<i64>(c64.size())));
  });
}

// The pair rule by hand (double, m = 2, one column, c = 1 in row 1): entries 1 and 2 in row 1 with
// -2^60 and 2^60. At N = 2m + 1 they are one pair: (c + p2) + p1 = 0 in the 64-bit build,
// (p1 + p2) + c = 1 in the 32-bit build; at N = 2m one after the other, (c + p1) + p2 = 0 in both.
// Entries 2 and 3 in one row belong to different pairs and are never joined; an odd last entry
// comes after the pairs.
TEST(CooMm, EntryPairsByPosition) {
  const member M{'d', 1, 'n', 'g', '_', '_'};
  const double big = std::ldexp(1.0, 60);
  const double b[2] = {1.0, 1.0};
  auto run = [&](const coo<double>& A, int bits) {
    double c[2] = {1.0, 0.0};
    if (bits == 64) call_mm<double, b64>(M, A, 1, 1, 2, 2, 1.0, b, 2, c, 2, 1.0);
    else call_mm<double, b32>(M, A, 1, 1, 2, 2, 1.0, b, 2, c, 2, 1.0);
    return c[0];
  };
  coo<double> A;
  A.base = 1, A.rows = {1, 1, 2, 2, 2}, A.cols = {1, 1, 1, 1, 1}, A.values = {-big, big, 1.0, 1.0, 1.0};
  EXPECT_EQ(run(A, 64), 0.0);
  EXPECT_EQ(run(A, 32), 1.0);
  coo<double> B = A;  // N = 4 = 2m: one entry at a time
  B.rows.pop_back(), B.cols.pop_back(), B.values.pop_back();
  EXPECT_EQ(run(B, 64), 0.0);
  EXPECT_EQ(run(B, 32), 0.0);
  // Entries 2 and 3 in row 1, N = 5: pairs (1, 2) rows 2, 1 and (3, 4) rows 1, 2 are never joined.
  coo<double> C;
  C.base = 1, C.rows = {2, 1, 1, 2, 1}, C.cols = {1, 1, 1, 1, 1}, C.values = {1.0, -big, big, 1.0, 0.5};
  EXPECT_EQ(run(C, 64), 0.5);  // ((1 - 2^60) + 2^60) + 0.5
  EXPECT_EQ(run(C, 32), 0.5);
}

// An empty range touches nothing whatever beta; beta = 0 clears NaN in rows 1..r and leaves the
// guard rows; alpha = 0 still forms the terms, so an infinite b reaches c as NaN; N = 0 leaves the
// pre-pass and the unit term.
TEST(CooMm, EdgeCases) {
  vt::Rng rng(58);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    problem<T> P(rng, 9, 3, 25, M.base);
    for (auto& v : P.c0) v = make<T>(nan_v, inf_v);
    auto c = P.c0;
    call_mm<T, b64>(M, P.A, 3, 2, P.m, P.m, make<T>(1.0), P.b.data(), P.ld, c.data(), P.ld, T{});
    EXPECT_TRUE(same_bits_all(c.data(), P.c0.data(), static_cast<i64>(c.size())));
    // beta = -0, alpha = 0, no entries: +0 in rows 0..m-1 (plus the unit kinds' 0*b), guards kept.
    coo<T> none;
    none.base = M.base;
    call_mm<T, b32>(M, none, 1, 3, P.m, P.m, T{}, P.b.data(), P.ld, c.data(), P.ld, make<T>(-0.0, 0.0));
    for (i64 e = 0; e < static_cast<i64>(c.size()); ++e) {
      const bool guard = M.base == 1 ? e % P.ld >= P.m : e % P.ld >= P.n;
      if (guard) EXPECT_TRUE(vt::same_bits(c[e], P.c0[e])) << e;
      else EXPECT_TRUE(re_of(c[e]) == 0 && im_of(c[e]) == 0) << e;
    }
    // alpha = 0 with b infinite: every element an admitted entry reaches is NaN.
    if (M.k == 'd' && M.unit()) return;
    coo<T> one;
    one.base = M.base;
    const i64 b0 = M.base;
    const bool low = M.tri != 'u';
    one.rows = {(low ? 2 : 0) + b0}, one.cols = {(low ? 0 : 2) + b0}, one.values = {make<T>(1.0, 1.0)};
    if (M.k == 'd') one.rows = {1 + b0}, one.cols = {1 + b0};
    std::vector<T> b(P.b.size(), make<T>(inf_v)), cc(P.c0.size(), make<T>(1.0));
    call_mm<T, b64>(M, one, 1, 1, P.m, P.m, T{}, b.data(), P.ld, cc.data(), P.ld, make<T>(1.0));
    EXPECT_TRUE(is_nan_v(cc[P.at(one.rows[0] - b0, 0)]));
  });
}

// The groupings show at the edge of the range (zero-based kinds): in double precision alpha =
// 2^1000, one off-diagonal entry 2^-1000 and B(k, j) = 2^100 give infinity at C(r, j) in the 64-bit
// symmetric build (alpha*B first overflows) and 2^100 in the 32-bit build (alpha*v = 1 first); in
// single precision alpha = 1e30, v = 1e-30, B(k, j) = 1e30 likewise (Hermitian: NaN imaginary).
TEST(CooMm, OverflowShowsTheGrouping) {
  for (char kind : {'s', 'h'}) {
    const member M{kind == 'h' ? 'z' : 'd', 0, 'n', kind, 'l', 'n'};
    coo<vek_complex16> Az;
    coo<double> Ad;
    Ad.rows = {2}, Ad.cols = {0}, Ad.values = {std::ldexp(1.0, -1000)};
    Az.rows = {2}, Az.cols = {0}, Az.values = {{std::ldexp(1.0, -1000), 0.0}};
    for (int bits : {64, 32}) {
      if (kind == 's') {
        std::vector<double> b(3, 0.0), c(3, 5.0);
        b[0] = std::ldexp(1.0, 100);
        const double alpha = std::ldexp(1.0, 1000);
        if (bits == 64) call_mm<double, b64>(M, Ad, 1, 1, 3, 3, alpha, b.data(), 1, c.data(), 1, 0.0);
        else call_mm<double, b32>(M, Ad, 1, 1, 3, 3, alpha, b.data(), 1, c.data(), 1, 0.0);
        EXPECT_EQ(c[2], bits == 64 ? inf_v : std::ldexp(1.0, 100)) << bits;
        EXPECT_EQ(c[0], 0.0);
      } else {
        std::vector<vek_complex16> b(3, {0.0, 0.0}), c(3, {5.0, 5.0});
        b[0] = {std::ldexp(1.0, 100), 0.0};
        const vek_complex16 alpha{std::ldexp(1.0, 1000), 0.0};
        if (bits == 64) call_mm<vek_complex16, b64>(M, Az, 1, 1, 3, 3, alpha, b.data(), 1, c.data(), 1, {0.0, 0.0});
        else call_mm<vek_complex16, b32>(M, Az, 1, 1, 3, 3, alpha, b.data(), 1, c.data(), 1, {0.0, 0.0});
        if (bits == 64) {
          EXPECT_TRUE(std::isinf(c[2].re) && std::isnan(c[2].im)) << c[2].re << " " << c[2].im;
        } else {
          EXPECT_EQ(c[2].re, std::ldexp(1.0, 100));
          EXPECT_EQ(c[2].im, 0.0);
        }
      }
    }
  }
  // Single precision, 1e30 and 1e-30.
  const member M{'s', 0, 'n', 's', 'u', 'u'};
  coo<float> A;
  A.rows = {0}, A.cols = {2}, A.values = {1e-30f};
  for (int bits : {64, 32}) {
    std::vector<float> b(3, 0.0f), c(3, 0.0f);
    b[2] = 1e30f;
    if (bits == 64) call_mm<float, b64>(M, A, 1, 1, 0, 3, 1e30f, b.data(), 1, c.data(), 1, 0.0f);
    else call_mm<float, b32>(M, A, 1, 1, 0, 3, 1e30f, b.data(), 1, c.data(), 1, 0.0f);
    const float one = 1e30f * 1e-30f;
    if (bits == 64) EXPECT_TRUE(std::isinf(c[0]));
    else EXPECT_EQ(c[0], one * 1e30f);
  }
}

// ---- the general kinds on row-major work copies ----

template <class T, class I>
using work_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                     const I*, const void*, const void*, T*, T*);

template <class T, class B>
void call_work(const coo<T>& A, i64 first, i64 last, i64 m, i64 k, T alpha, const T* b, i64 ldb, T* work, T* acc) {
  using I = typename B::I;
  coo_index<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), mm = static_cast<I>(m), kk = static_cast<I>(k),
          n = static_cast<I>(A.count()), lb = static_cast<I>(ldb);
  const std::string name = std::string(B::prefix) + vt::value<T>::letter + "coo1ng__c__mmout_par";
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  vt::fn<work_fn<T, I>>(name.c_str())(&f, &l, &mm, &kk, &alpha, vals, ix.rows.data(), ix.cols.data(), &n, b, &lb, nullptr,
                                      nullptr, work, acc);
}

// The columns of a range (1 = range_first) in which the 64-bit build adds a same-row pair's second
// term first, as the kinds' table gives them.
template <class T> bool second_first(int bits, i64 width, i64 col) {
  if (bits != 64) return false;
  switch (vt::value<T>::letter) {
    case 's': return (width == 6 && col >= 5) || (width == 9 && col == 9) || (width == 10 && col >= 9);
    case 'd': return width == 9 && col == 9;
    case 'c': return width == 9 && col == 9;
    default: return width == 2 || width == 4 || width == 6 || width == 8 || width == 9 || width == 10;
  }
}

// The model: W = rows 1..k of b row-major (R = last), the pairs and the odd entry into X, work =
// X column-major with leading dimension M = max(m, k).
template <class T>
void model_work(int bits, const coo<T>& A, i64 first, i64 last, i64 m, i64 k, T a, const T* b, i64 ldb, std::vector<T>& work,
                std::vector<T>& X) {
  const i64 R = last, M = std::max(m, k), width = last - first + 1, n = A.count();
  auto W = [&](i64 row, i64 j) { return b[(row - 1) + (j - 1) * ldb]; };
  auto x = [&](i64 row, i64 j) -> T& { return X[(row - 1) * R + (j - 1)]; };
  auto s_of = [&](i64 e) { return mul_v(a, A.values[e]); };
  if (width > 0) {
    for (i64 e = 0; e + 1 < n; e += 2) {
      const T s1 = s_of(e), s2 = s_of(e + 1);
      for (i64 j = first; j <= last; ++j) {
        const T t1 = mul_v(s1, W(A.cols[e], j)), t2 = mul_v(s2, W(A.cols[e + 1], j));
        if (A.rows[e] == A.rows[e + 1]) {
          T& v = x(A.rows[e], j);
          v = second_first<T>(bits, width, j - first + 1) ? add_v(add_v(v, t2), t1) : add_v(add_v(v, t1), t2);
        } else {
          x(A.rows[e], j) = add_v(x(A.rows[e], j), t1);
          x(A.rows[e + 1], j) = add_v(x(A.rows[e + 1], j), t2);
        }
      }
    }
    if (n % 2)
      for (i64 j = first; j <= last; ++j) x(A.rows[n - 1], j) = add_v(x(A.rows[n - 1], j), mul_v(s_of(n - 1), W(A.cols[n - 1], j)));
  }
  for (i64 i = 1; i <= M; ++i)
    for (i64 j = 1; j <= R; ++j) work[(i - 1) + (j - 1) * M] = x(i, j);
}

// Widths 1 to 12 from column 1 and from column 3, with many same-row pairs, odd and even counts;
// both builds bit for bit against the model; the builds differ only in the listed columns.
TEST(CooMmWorkCopy, EveryWidthFollowsItsOrderBitForBit) {
  vt::Rng rng(59);
  const auto run = [&](auto tag) {
    using T = decltype(tag);
    SCOPED_TRACE(vt::value<T>::letter);
    for (i64 count : {0, 1, 2, 3, 40, 41})
      for (i64 first : {1, 3})
        for (i64 width = 0; width <= 12; ++width) {
          const i64 m = 5, k = 5, last = first + width - 1, R = std::max<i64>(last, 0), ldb = k + 2;
          auto A = random_coo<T>(rng, 5, count, 1);
          for (auto& v : A.values) v = make<T>(vt::re(v) * 1e3, vt::im(v) * 1e-3);
          const auto b = random_vector<T>(rng, ldb * std::max<i64>(R, 1));
          const auto acc0 = random_vector<T>(rng, std::max<i64>(m, k) * std::max<i64>(R, 1));
          const T alpha = make<T>(0.3, -0.7);
          std::vector<std::vector<T>> got;
          for (int bits : {64, 32}) {
            vt::Guarded<T> work(acc0.size()), acc(acc0.size());
            acc.assign(acc0);
            if (bits == 64) call_work<T, b64>(A, first, last, m, k, alpha, b.data(), ldb, work.data(), acc.data());
            else call_work<T, b32>(A, first, last, m, k, alpha, b.data(), ldb, work.data(), acc.data());
            ASSERT_TRUE(work.canaries_intact() && acc.canaries_intact());
            std::vector<T> want_work(acc0.size()), X = acc0;
            model_work<T>(bits, A, first, last, m, k, alpha, b.data(), ldb, want_work, X);
            const i64 used = std::max<i64>(m, k) * R;
            ASSERT_TRUE(same_bits_all(acc.data(), X.data(), used)) << bits << " width " << width << " count " << count;
            ASSERT_TRUE(same_bits_all(work.data(), want_work.data(), used)) << bits << " width " << width;
            got.emplace_back(work.data(), work.data() + used);
          }
          bool listed = false;
          for (i64 j = 1; j <= width; ++j) listed = listed || second_first<T>(64, width, j);
          if (!listed) EXPECT_TRUE(same_bits_all(got[0].data(), got[1].data(), static_cast<i64>(got[0].size())));
        }
  };
  run(float{});
  run(double{});
  run(vek_complex8{});
  run(vek_complex16{});
}

// Same-row pair 1-2 with X = 1, t1 = 2^p, t2 = 1 (p the significand width, so 2^p + 1 is a tie
// that rounds to 2^p): (X + t1) + t2 = 2^p, (X + t2) + t1 = 2^p + 2. The 64-bit build's listed
// columns give the second, every other column the first.
TEST(CooMmWorkCopy, SecondTermFirstOnlyInTheListedColumns) {
  const auto run = [&](auto tag, i64 width) {
    using T = decltype(tag);
    using R = vt::real_of<T>;
    const R big = std::ldexp(R(1), std::numeric_limits<R>::digits);
    coo<T> A;
    A.base = 1, A.rows = {1, 1}, A.cols = {1, 2}, A.values = {make<T>(big), make<T>(1.0)};
    const i64 ldb = 2, M = 2;
    std::vector<T> b(static_cast<size_t>(ldb * width), make<T>(1.0)), work(static_cast<size_t>(M * width));
    for (int bits : {64, 32}) {
      std::vector<T> acc(static_cast<size_t>(M * width), make<T>(1.0));
      if (bits == 64) call_work<T, b64>(A, 1, width, 2, 2, make<T>(1.0), b.data(), ldb, work.data(), acc.data());
      else call_work<T, b32>(A, 1, width, 2, 2, make<T>(1.0), b.data(), ldb, work.data(), acc.data());
      for (i64 j = 1; j <= width; ++j) {
        const double want = second_first<T>(bits, width, j) ? double(big) + 2 : double(big);
        EXPECT_EQ(re_of(acc[j - 1]), want) << bits << " width " << width << " column " << j;
      }
    }
  };
  for (i64 w : {2, 3, 6, 8, 9, 10}) run(float{}, w), run(double{}, w), run(vek_complex8{}, w), run(vek_complex16{}, w);
}

// m > k with ldb = k: rows k+1..m of b do not exist. b ends at a page that may not be read; the
// result still holds every row of the accumulator.
TEST(CooMmWorkCopy, BEndingAtAGuardPageWhenMExceedsK) {
  const long page = sysconf(_SC_PAGESIZE);
  const i64 m = 7, k = 3, R = 4;
  void* region = mmap(nullptr, static_cast<size_t>(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  ASSERT_EQ(0, mprotect(static_cast<char*>(region) + page, static_cast<size_t>(page), PROT_NONE));
  double* b = reinterpret_cast<double*>(static_cast<char*>(region) + page) - k * R;
  for (i64 i = 0; i < k * R; ++i) b[i] = double(i + 1);
  coo<double> A;
  A.base = 1, A.rows = {7, 1, 4}, A.cols = {3, 1, 2}, A.values = {2.0, -1.0, 0.5};
  std::vector<double> work(static_cast<size_t>(m * R)), acc(static_cast<size_t>(m * R), 1.0);
  call_work<double, b64>(A, 2, R, m, k, 1.0, b, k, work.data(), acc.data());
  std::vector<double> want_work(work.size()), X(acc.size(), 1.0);
  model_work<double>(64, A, 2, R, m, k, 1.0, b, k, want_work, X);
  EXPECT_TRUE(same_bits_all(work.data(), want_work.data(), m * R));
  EXPECT_TRUE(same_bits_all(acc.data(), X.data(), m * R));
  munmap(region, static_cast<size_t>(2 * page));
}

// ---- the stand-in runners ----

template <class T, class B>
int run_columns(const member& M, int threads, const coo<T>& A, i64 m, i64 k, i64 n, T alpha, const T* b, i64 ldb, T* c,
                i64 ldc, T beta) {
  using I = typename B::I;
  coo_index<I> ix(A);
  const I mm = static_cast<I>(m), kk = static_cast<I>(k), nn = static_cast<I>(n), cnt = static_cast<I>(A.count()),
          lb = static_cast<I>(ldb), lc = static_cast<I>(ldc);
  void* f = reinterpret_cast<void*>(vt::fn<coo_mm_fn<T, I>>(M.mm_name<B>().c_str()));
  return vek_core_spblas_coo_mm_run(f, M.k == 'g' ? VEK_SPBLAS_COO_MM_GENERAL : VEK_SPBLAS_COO_MM_SQUARE,
                                    vt::value<T>::letter, B::bits, threads, &mm, &kk, &nn, &alpha,
                                    A.values.empty() ? &alpha : A.values.data(), ix.rows.data(), ix.cols.data(), &cnt, b,
                                    &lb, c, &lc, &beta);
}

// Column ranges on real threads share one C and give the bits of one call; the square kinds are
// refused for m != k.
TEST(CooMmRunner, ColumnSplitsOnThreadsEqualOneCall) {
  vt::Rng rng(60);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    problem<T> P(rng, 13, 9, 90, M.base);
    const T alpha = make<T>(0.5, 1.5), beta = make<T>(-1.0, 0.25);
    auto one = P.c0;
    call_mm<T, b64>(M, P.A, 1, P.n, P.m, P.m, alpha, P.b.data(), P.ld, one.data(), P.ld, beta);
    for (int threads : {2, 4}) {
      auto c = P.c0;
      ASSERT_EQ(0, (run_columns<T, b64>(M, threads, P.A, P.m, P.m, P.n, alpha, P.b.data(), P.ld, c.data(), P.ld, beta)));
      EXPECT_TRUE(same_bits_all(c.data(), one.data(), static_cast<i64>(c.size()))) << threads;
    }
    auto c = P.c0;
    EXPECT_EQ(M.k == 'g' ? 0 : -2,
              (run_columns<T, b32>(M, 2, P.A, P.m, P.m - 1, P.n, alpha, P.b.data(), P.ld, c.data(), P.ld, beta)));
    if (M.k != 'g') EXPECT_TRUE(same_bits_all(c.data(), P.c0.data(), static_cast<i64>(c.size())));
  });
}

// The work-copy driver: every call its own work and accumulator (beta*C row-major), the result
// taken from work, for m = k, m > k and m < k on one and three threads, against the reference gemm;
// the rows of c below m are not touched.
TEST(CooMmRunner, WorkCopyDriver) {
  vt::Rng rng(61);
  const auto run = [&](auto tag) {
    using T = decltype(tag);
    SCOPED_TRACE(vt::value<T>::letter);
    for (auto [m, k] : {std::pair<i64, i64>{12, 12}, {14, 9}, {8, 11}}) {
      const i64 n = 10, ldb = k + 1, ldc = m + 2;
      coo<T> A;
      A.base = 1;
      auto& g = rng.engine();
      for (int e = 0; e < 70; ++e) {
        A.rows.push_back(std::uniform_int_distribution<i64>(1, m)(g));
        A.cols.push_back(std::uniform_int_distribution<i64>(1, k)(g));
        A.values.push_back(T{});
        rng.fill(&A.values.back(), 1);
      }
      const auto b = random_vector<T>(rng, ldb * n), c0 = random_vector<T>(rng, ldc * n);
      const T alpha = make<T>(0.75, -0.5), beta = make<T>(1.5, 0.5);
      // Reference: D is m x k here; embed in max(m, k) square.
      const i64 s = std::max(m, k);
      std::vector<T> D(static_cast<size_t>(s * s), T{}), Bs(static_cast<size_t>(s * n), T{}), Cs(static_cast<size_t>(s * n), T{});
      for (i64 e = 0; e < A.count(); ++e) {
        T& d = D[(A.rows[e] - 1) + (A.cols[e] - 1) * s];
        d = add_v(d, A.values[e]);
      }
      for (i64 j = 0; j < n; ++j) {
        for (i64 i = 0; i < k; ++i) Bs[i + j * s] = b[i + j * ldb];
        for (i64 i = 0; i < m; ++i) Cs[i + j * s] = c0[i + j * ldc];
      }
      auto want = Cs;
      ref_gemm<T>(s, n, alpha, D, Bs.data(), s, beta, want.data(), s);
      for (int bits : {64, 32})
        for (int threads : {1, 3}) {
          auto c = c0;
          using I64 = b64::I;
          using I32 = b32::I;
          int rc;
          const std::string name = std::string(bits == 64 ? b64::prefix : b32::prefix) + vt::value<T>::letter + "coo1ng__c__mmout_par";
          if (bits == 64) {
            coo_index<I64> ix(A);
            const I64 mm = m, kk = k, nn = n, cnt = A.count(), lb = ldb, lc = ldc;
            rc = vek_core_spblas_coo_mm_work_run(vt::fn<void>(name.c_str()), vt::value<T>::letter, 64, threads, &mm, &kk, &nn,
                                                 &alpha, A.values.data(), ix.rows.data(), ix.cols.data(), &cnt, b.data(), &lb,
                                                 c.data(), &lc, &beta);
          } else {
            coo_index<I32> ix(A);
            const I32 mm = static_cast<I32>(m), kk = static_cast<I32>(k), nn = static_cast<I32>(n),
                      cnt = static_cast<I32>(A.count()), lb = static_cast<I32>(ldb), lc = static_cast<I32>(ldc);
            rc = vek_core_spblas_coo_mm_work_run(vt::fn<void>(name.c_str()), vt::value<T>::letter, 32, threads, &mm, &kk, &nn,
                                                 &alpha, A.values.data(), ix.rows.data(), ix.cols.data(), &cnt, b.data(), &lb,
                                                 c.data(), &lc, &beta);
          }
          ASSERT_EQ(rc, 0);
          for (i64 j = 0; j < n; ++j) {
            std::vector<T> got(static_cast<size_t>(m));
            for (i64 i = 0; i < m; ++i) got[i] = c[i + j * ldc];
            const auto bnd = bounds(D, s, s, Bs.data() + j * s, alpha, beta, Cs.data() + j * s);
            std::vector<double> wide(static_cast<size_t>(m));
            for (i64 i = 0; i < m; ++i) wide[i] = 4 * bnd[i];
            EXPECT_TRUE(within(got.data(), want.data() + j * s, wide, m)) << bits << " threads " << threads << " column " << j;
            for (i64 i = m; i < ldc; ++i) EXPECT_TRUE(vt::same_bits(c[i + j * ldc], c0[i + j * ldc]));
          }
        }
    }
  };
  run(float{});
  run(double{});
  run(vek_complex8{});
  run(vek_complex16{});
}

}  // namespace
