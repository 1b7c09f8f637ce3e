// COO matrix-vector products, every member of both integer builds: the export list against the
// member list, bit for bit against the scalar model of each kind's order, the densified operator
// through the reference gemv, where the two builds may and may not differ, the index identities
// and the edge cases (empty shares, ignored entries, alpha = 0, the unit term, 64-bit offsets),
// and the stand-in runner's entry splits.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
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

template <class F> void for_type(char t, F&& f) {
  switch (t) {
    case 's': f(float{}); break;
    case 'd': f(double{}); break;
    case 'c': f(vek_complex8{}); break;
    default: f(vek_complex16{}); break;
  }
}

template <class F> void for_each_member(F&& f) {
  for (const member& M : mv_members()) {
    SCOPED_TRACE(M.name<b64>());
    for_type(M.t, [&](auto tag) { f(M, tag); });
  }
}

// The unit diagonal kind reaches the core's axpy, whose own rounding is its business.
// Equal values, +0 and -0 alike (a sum of private outputs starts at +0).
template <class T>
::testing::AssertionResult same_values(const T* a, const T* b, i64 n) {
  for (i64 i = 0; i < n; ++i)
    if (!(re_of(a[i]) == re_of(b[i]) && im_of(a[i]) == im_of(b[i])))
      return ::testing::AssertionFailure() << "element " << i << ": " << vt::hex(a[i]) << " vs " << vt::hex(b[i]);
  return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult agrees(const member& M, const T* got, const T* want, i64 n) {
  if (!(M.k == 'd' && M.unit())) return same_bits_all(got, want, n);
  std::vector<double> b(static_cast<size_t>(n));
  for (i64 i = 0; i < n; ++i) b[i] = 8 * std::numeric_limits<vt::real_of<T>>::epsilon() * (mag(want[i]) + 4);
  return within(got, want, b, n);
}

const char* expected_dir() {
  static const std::string d = [] {
    return VT_EXPECTED_EXPORTS_DIR;
  }();
  return d.c_str();
}

TEST(CooMv, ExportListIsTheMemberList) {
  std::set<std::string> names;
  for (const member& M : mv_members()) names.insert(M.name<b64>()), names.insert(M.name<b32>());
  EXPECT_EQ(names.size(), 336u);
  std::ifstream in(std::string(expected_dir()) + "spblas_coo_mv.txt");
  ASSERT_TRUE(in.good());
  std::set<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  EXPECT_EQ(names, listed);
}

// Random matrices with repeats, diagonal entries and both triangles; a range that starts and ends
// inside the entries; odd counts.
TEST(CooMv, EveryMemberFollowsItsOrderBitForBit) {
  vt::Rng rng(40);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    for (i64 count : {0, 1, 2, 7, 301}) {
      const i64 m = 29;
      const auto A = random_coo<T>(rng, m, count, M.base);
      const auto x = random_vector<T>(rng, m), y0 = random_vector<T>(rng, m);
      const T alpha = make<T>(0.75, -1.25);
      const std::pair<i64, i64> ranges[] = {{1, count}, {std::min<i64>(3, count), count - 2}};
      for (auto [first, last] : ranges) {
        const auto check = [&](auto build, int bits) {
          using B = decltype(build);
          vt::Guarded<T> y(static_cast<size_t>(m));
          y.assign(y0);
          call_mv<T, B>(M, A, first, last, m, alpha, x.data(), y.data());
          ASSERT_TRUE(y.canaries_intact());
          auto want = y0;
          model_mv<T>(M, bits, A, first, last, m, alpha, x.data(), want.data());
          EXPECT_TRUE(agrees(M, y.data(), want.data(), m)) << "count " << count << " range " << first << ".." << last;
        };
        check(b64{}, 64);
        check(b32{}, 32);
      }
    }
  });
}

TEST(CooMv, DensifiedOperatorAgainstReferenceGemv) {
  vt::Rng rng(41);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    const i64 m = 47, count = 400;
    const auto A = random_coo<T>(rng, m, count, M.base);
    const auto x = random_vector<T>(rng, m), y0 = random_vector<T>(rng, m);
    const T alpha = make<T>(-1.5, 0.5), one = make<T>(1.0);
    const i64 first = M.positions() ? 11 : 1, last = M.positions() ? 390 : count;
    const auto D = dense_op(M, A, m, first - 1, last);
    auto want = y0;
    ref_gemv<T>('N', m, m, alpha, D, x.data(), one, want.data());
    // Repeats and mirrors put more terms in a row than its nonzeros: four times the usual bound.
    const auto b = bounds(D, m, m, x.data(), alpha, one, y0.data());
    std::vector<double> bound(b.size());
    for (i64 i = 0; i < m; ++i) bound[i] = 4 * b[i];
    for (int bits : {64, 32}) {
      std::vector<T> y = y0;
      if (bits == 64) call_mv<T, b64>(M, A, first, last, m, alpha, x.data(), y.data());
      else call_mv<T, b32>(M, A, first, last, m, alpha, x.data(), y.data());
      EXPECT_TRUE(within(y.data(), want.data(), bound, m)) << bits;
    }
  });
}

// The builds group alike except for the off-diagonal terms of the mirrored kinds and the terms of
// the unit triangular kinds; values spread over many binades make the two groupings round apart.
TEST(CooMv, BuildsDifferExactlyWhereTheirGroupingsDo) {
  vt::Rng rng(42);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    const i64 m = 31, count = 500;
    auto A = random_coo<T>(rng, m, count, M.base);
    for (auto& v : A.values) v = make<T>(vt::re(v) * 3.3, vt::im(v) * 1.7);
    const auto x = random_vector<T>(rng, m);
    const T alpha = make<T>(0.1, 0.3);
    std::vector<T> y64(static_cast<size_t>(m), T{}), y32 = y64;
    call_mv<T, b64>(M, A, 1, count, m, alpha, x.data(), y64.data());
    call_mv<T, b32>(M, A, 1, count, m, alpha, x.data(), y32.data());
    const bool differ = M.mirrored() || (M.k == 't' && M.unit());
    if (differ) {
      EXPECT_FALSE(same_bits_all(y64.data(), y32.data(), m)) << "the groupings should round apart";
      auto want32 = std::vector<T>(static_cast<size_t>(m), T{});
      model_mv<T>(M, 32, A, 1, count, m, alpha, x.data(), want32.data());
      EXPECT_TRUE(same_bits_all(y32.data(), want32.data(), m));
      // On diagonal entries alone the builds agree.
      coo<T> Dg;
      Dg.base = A.base;
      for (i64 p = 0; p < count; ++p)
        if (A.rows[p] == A.cols[p]) Dg.rows.push_back(A.rows[p]), Dg.cols.push_back(A.cols[p]), Dg.values.push_back(A.values[p]);
      std::fill(y64.begin(), y64.end(), T{}), std::fill(y32.begin(), y32.end(), T{});
      call_mv<T, b64>(M, Dg, 1, Dg.count(), m, alpha, x.data(), y64.data());
      call_mv<T, b32>(M, Dg, 1, Dg.count(), m, alpha, x.data(), y32.data());
      EXPECT_TRUE(same_bits_all(y64.data(), y32.data(), m));
    } else {
      EXPECT_TRUE(same_bits_all(y64.data(), y32.data(), m));
    }
  });
}

// One-based = zero-based with every index one larger; sg(A) = ng(conj A).
TEST(CooMv, IndexBaseAndConjugationIdentities) {
  vt::Rng rng(43);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    const i64 m = 23, count = 121;
    const auto A = random_coo<T>(rng, m, count, M.base);
    const auto x = random_vector<T>(rng, m), y0 = random_vector<T>(rng, m);
    const T alpha = make<T>(1.25, 0.5);
    std::vector<T> y = y0;
    // The general kinds take every entry zero-based and the range one-based: compare on all.
    const i64 first = M.k == 'g' ? 1 : 2, last = M.k == 'g' ? count : count - 1;
    call_mv<T, b64>(M, A, first, last, m, alpha, x.data(), y.data());
    if (M.base == 1) {
      member Z = M;
      Z.base = 0;
      std::vector<T> z = y0;
      call_mv<T, b64>(Z, shifted(A, -1), first, last, m, alpha, x.data(), z.data());
      EXPECT_TRUE(agrees(M, y.data(), z.data(), m));
    }
    if (M.conj()) {
      member N = M;
      N.op = 'n';
      if (N.k == 'h') return;
      auto C = A;
      for (auto& v : C.values) v = conj_v(v);
      std::vector<T> z = y0;
      call_mv<T, b32>(N, C, 2, count - 1, m, alpha, x.data(), z.data());
      std::vector<T> y32 = y0;
      call_mv<T, b32>(M, A, 2, count - 1, m, alpha, x.data(), y32.data());
      EXPECT_TRUE(same_bits_all(y32.data(), z.data(), m));
    }
  });
}

// Empty shares: a zero or negative entry_count, a range with last < first. The stored-diagonal
// kinds leave y alone; the unit kinds still add alpha*x over the first m elements, exactly once,
// at m = 3, 8, 9, 15, 16, 17 (around the eight-element turns), and nothing beyond.
TEST(CooMv, EmptySharesAndTheUnitTerm) {
  vt::Rng rng(44);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    const auto A = random_coo<T>(rng, 20, 12, M.base);
    for (i64 m : {0, 3, 8, 9, 15, 16, 17}) {
      const i64 len = 20;
      const auto x = random_vector<T>(rng, len), y0 = random_vector<T>(rng, len);
      const T alpha = make<T>(-0.625, 2.0);
      for (auto [first, last, count] : {std::tuple<i64, i64, i64>{1, 0, 0}, {5, 4, -3}, {9, 2, -1}}) {
        vt::Guarded<T> y(static_cast<size_t>(len));
        y.assign(y0);
        call_mv<T, b64>(M, A, first, last, m, alpha, x.data(), y.data(), count);
        ASSERT_TRUE(y.canaries_intact());
        for (i64 i = 0; i < len; ++i) {
          const bool unit = M.unit() && M.k != 'a' && i < m;
          const T want = unit ? add_v(y0[i], mul_v(alpha, x[i])) : y0[i];
          if (M.k == 'd') EXPECT_TRUE(agrees(M, &y[i], &want, 1)) << "m " << m << " element " << i;
          else EXPECT_BITEQ(y[i], want) << "m " << m << " element " << i;
        }
      }
    }
  });
}

// Entries a kind ignores carry NaN values and indices far outside x and y: the comparison alone
// decides, nothing they name is read.
TEST(CooMv, IgnoredEntriesAreNeverFollowed) {
  vt::Rng rng(45);
  const i64 far = 1'000'000'000;
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    if (M.k == 'g') return;
    const i64 m = 13;
    auto A = random_coo<T>(rng, m, 40, M.base);
    // Rows and columns that the kind never admits: the other triangle (or off the diagonal), and a
    // diagonal entry for the kinds that ignore the diagonal.
    const i64 b = M.base;
    std::vector<std::pair<i64, i64>> bad;
    if (M.k == 'd') bad = {{b, far}, {far, b}};
    else bad = {M.lower() ? std::pair<i64, i64>{b, far} : std::pair<i64, i64>{far, b}};
    if (M.k == 'a' || M.unit()) bad.push_back({far, far});
    if (M.k == 'd' && M.unit()) bad = {{far, far}, {b, far}};
    coo<T> B = A;
    for (auto [r, c] : bad)
      for (int k = 0; k < 3; ++k) {
        const size_t at = static_cast<size_t>(k * 13 + 1);
        B.rows.insert(B.rows.begin() + at, r), B.cols.insert(B.cols.begin() + at, c);
        B.values.insert(B.values.begin() + at, make<T>(nan_v, nan_v));
      }
    const auto x = random_vector<T>(rng, m), y0 = random_vector<T>(rng, m);
    const T alpha = make<T>(0.5, 0.25);
    vt::Guarded<T> y(static_cast<size_t>(m));
    y.assign(y0);
    call_mv<T, b32>(M, B, 1, B.count(), m, alpha, x.data(), y.data());
    ASSERT_TRUE(y.canaries_intact());
    auto want = y0;
    model_mv<T>(M, 32, B, 1, B.count(), m, alpha, x.data(), want.data());
    EXPECT_TRUE(agrees(M, y.data(), want.data(), m));
    for (i64 i = 0; i < m; ++i) EXPECT_FALSE(is_nan_v(y[i])) << i;
  });
}

// alpha = 0 is no shortcut: an infinite x at an admitted entry's column turns its row into NaN.
TEST(CooMv, ZeroAlphaStillFormsEveryTerm) {
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    if (M.k == 'd' && M.unit()) return;  // the core's axpy, outside the family
    const i64 b = M.base, m = 4;
    coo<T> A;
    A.base = b;
    // (2, 0) below the diagonal, or (0, 2) above it, and a diagonal entry (1, 1).
    const bool low = M.tri != 'u';
    A.rows = {(low ? 2 : 0) + b, 1 + b}, A.cols = {(low ? 0 : 2) + b, 1 + b};
    A.values = {make<T>(1.0, 1.0), make<T>(2.0, 0.0)};
    std::vector<T> x = {make<T>(1.0), make<T>(inf_v), make<T>(inf_v), make<T>(1.0)};
    if (low) x[0] = make<T>(inf_v), x[2] = make<T>(1.0);
    std::vector<T> y(4, make<T>(1.0));
    const T zero{};
    call_mv<T, b64>(M, A, 1, 2, m, zero, x.data(), y.data());
    auto want = std::vector<T>(4, make<T>(1.0));
    model_mv<T>(M, 64, A, 1, 2, m, zero, x.data(), want.data());
    EXPECT_TRUE(same_bits_all(y.data(), want.data(), m));
    const i64 r = low ? 2 : 0;
    if (M.k != 'd') EXPECT_TRUE(is_nan_v(y[r]));
    if (M.k == 'd' && !M.unit()) EXPECT_TRUE(is_nan_v(y[1]));
  });
}

// Fixed cases of the Parts: the update order of a repeated row, a conjugated imaginary value, the
// antisymmetric subtraction and the Hermitian mirror.
TEST(CooMv, HandWorkedCases) {
  // ng, repeats of one row: (1e16 + 1) - 1e16 in position order is 0 for doubles.
  {
    const member M{'d', 1, 'n', 'g', '_', '_'};
    coo<double> A;
    A.base = 1, A.rows = {2, 2, 2}, A.cols = {1, 1, 1}, A.values = {1e16, 1.0, -1e16};
    const std::vector<double> x = {1.0};
    std::vector<double> y = {7.0, 0.0};
    call_mv<double, b64>(M, A, 1, 3, 2, 1.0, x.data(), y.data());
    EXPECT_EQ(y[1], 0.0);
    EXPECT_EQ(y[0], 7.0);
    y = {7.0, 0.0};
    call_mv<double, b64>(M, A, 2, 3, 2, 1.0, x.data(), y.data());  // positions 2..3 only
    EXPECT_EQ(y[1], -1e16 + 1.0);
  }
  // sg with value i*b: y(r) gains alpha*(-i*b)*x(c).
  {
    const member M{'z', 0, 's', 'g', '_', '_'};
    coo<vek_complex16> A;
    A.rows = {1}, A.cols = {0}, A.values = {{0.0, 3.0}};
    const std::vector<vek_complex16> x = {{2.0, 0.0}};
    std::vector<vek_complex16> y(2, vek_complex16{0.0, 0.0});
    call_mv<vek_complex16, b32>(M, A, 99, -5, 0, vek_complex16{1.0, 0.0}, x.data(), y.data());
    EXPECT_EQ(y[1].re, 0.0);
    EXPECT_EQ(y[1].im, -6.0);
  }
  // nal, zero-based, entry v at (2, 0): y[2] += alpha*v*x[0], y[0] -= alpha*v*x[2].
  // nhl, entry v at (2, 0): y[2] += alpha*v*x[0], y[0] += alpha*conj(v)*x[2].
  for (char k : {'a', 'h'}) {
    const member M{'c', 0, 'n', k, 'l', k == 'a' ? '_' : 'n'};
    coo<vek_complex8> A;
    A.rows = {2}, A.cols = {0}, A.values = {{1.0f, 2.0f}};
    const std::vector<vek_complex8> x = {{1.0f, 0.0f}, {5.0f, 5.0f}, {0.0f, 1.0f}};
    std::vector<vek_complex8> y(3, vek_complex8{0.0f, 0.0f});
    call_mv<vek_complex8, b64>(M, A, 1, 1, 3, vek_complex8{2.0f, 0.0f}, x.data(), y.data());
    EXPECT_EQ(y[2].re, 2.0f);
    EXPECT_EQ(y[2].im, 4.0f);
    // antisymmetric: -(2*(1+2i)*i) = 4 - 2i; Hermitian: 2*(1-2i)*i = 4 + 2i
    EXPECT_EQ(y[0].re, 4.0f);
    EXPECT_EQ(y[0].im, k == 'a' ? -2.0f : 2.0f);
    EXPECT_EQ(y[1].re, 0.0f);
  }
}

// On the entries of a full matrix A = L + D + U, ntln adds alpha*(L + D)*x and ntuu alpha*(U + I)*x:
// together alpha*(A + I)*x.
TEST(CooMv, TriangularHalvesMakeTheWholeMatrix) {
  vt::Rng rng(46);
  const i64 m = 40, count = 600;
  for (int base : {0, 1}) {
    const auto A = random_coo<double>(rng, m, count, base);
    const auto x = random_vector<double>(rng, m);
    std::vector<double> y(static_cast<size_t>(m), 0.0);
    const double alpha = 0.7;
    call_mv<double, b64>(member{'d', base, 'n', 't', 'l', 'n'}, A, 1, 0, m, alpha, x.data(), y.data());
    call_mv<double, b64>(member{'d', base, 'n', 't', 'u', 'u'}, A, 1, 0, m, alpha, x.data(), y.data());
    auto D = dense_op(member{'d', base, 'n', 'g', '_', '_'}, A, m, 0, count);
    for (i64 i = 0; i < m; ++i) D[static_cast<size_t>(i + i * m)] += 1.0;
    std::vector<double> want(static_cast<size_t>(m), 0.0);
    ref_gemv<double>('N', m, m, alpha, D, x.data(), 0.0, want.data());
    EXPECT_TRUE(within(y.data(), want.data(), bounds<double>(D, m, m, x.data(), alpha, 0.0, nullptr), m));
  }
}

// Element offsets are formed in 64 bits: in the 32-bit build an index of 3e8 names a double at
// 2.4e9 bytes, past 2^31. x and y are reserved address space of which only the pages touched exist.
TEST(CooMv, OffsetsBeyondTwoToTheThirtyOne) {
  const i64 far = 300'000'000;
  const size_t bytes = static_cast<size_t>(far + 2) * sizeof(double);
  void* px = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  void* py = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(px, MAP_FAILED);
  ASSERT_NE(py, MAP_FAILED);
  auto* x = static_cast<double*>(px);
  auto* y = static_cast<double*>(py);
  for (int base : {0, 1}) {
    x[far] = 3.0, x[1] = 5.0, y[far] = 1.0, y[1] = 2.0;
    coo<double> A;
    // (far, far) = 2 and (far, 1) = 4.
    A.base = base, A.rows = {far + base, far + base}, A.cols = {far + base, 1 + base}, A.values = {2.0, 4.0};
    call_mv<double, b32>(member{'d', base, 'n', 'g', '_', '_'}, A, 1, 2, 0, 1.0, x, y);
    EXPECT_EQ(y[far], 1.0 + 6.0 + 20.0);
    EXPECT_EQ(y[1], 2.0);
    y[far] = 1.0, y[1] = 2.0;
    call_mv<double, b32>(member{'d', base, 'n', 's', 'l', 'n'}, A, 1, 2, 0, 1.0, x, y);
    EXPECT_EQ(y[far], 1.0 + 6.0 + 20.0);
    EXPECT_EQ(y[1], 2.0 + 12.0);  // the mirror of (far, 1): 4*3
  }
  munmap(px, bytes);
  munmap(py, bytes);
}

// ---- the stand-in runner ----

template <class T, class B>
int run_coo(const member& M, int cls, int threads, const coo<T>& A, i64 m, T alpha, const T* x, T* y, T beta) {
  using I = typename B::I;
  coo_index<I> ix(A);
  const I mm = static_cast<I>(m), n = static_cast<I>(m), count = static_cast<I>(A.count());
  void* k = reinterpret_cast<void*>(vt::fn<coo_par_fn<T, I>>(M.name<B>().c_str()));
  return vek_core_spblas_coo_mv_run(k, cls, vt::value<T>::letter, B::bits, threads, &mm, &n, &alpha,
                                    A.values.empty() ? &alpha : A.values.data(), ix.rows.data(), ix.cols.data(), &count,
                                    x, y, &beta);
}

// Entry splits over real threads equal one call to rounding (exactly, for integers); kinds that
// take every entry run once; the unit term is added once; beta is the runner's.
TEST(CooMv, RunnerSplitsEntriesAndRunsOnceKindsOnce) {
  vt::Rng rng(47);
  for_each_member([&](const member& M, auto tag) {
    using T = decltype(tag);
    if (M.seq()) return;
    const int cls = !M.positions() ? VEK_SPBLAS_COO_ONCE : M.unit() ? VEK_SPBLAS_COO_POSITIONS_UNIT : VEK_SPBLAS_COO_POSITIONS;
    const i64 m = 33, count = 257;
    // Small integers: every sum exact, so the split sums equal one call bit for bit.
    auto A = random_coo<T>(rng, m, count, M.base);
    for (auto& v : A.values) v = make<T>(std::round(vt::re(v) * 8), std::round(vt::im(v) * 8));
    std::vector<T> x(static_cast<size_t>(m)), y0(static_cast<size_t>(m));
    for (i64 i = 0; i < m; ++i) x[i] = make<T>(double(i % 7) - 3, double(i % 3)), y0[i] = make<T>(double(i % 5), 1.0);
    const T alpha = make<T>(2.0, -1.0), beta = make<T>(-1.0, 0.0);
    for (int threads : {1, 3, 4}) {
      std::vector<T> y = y0;
      ASSERT_EQ(0, (run_coo<T, b64>(M, cls, threads, A, m, alpha, x.data(), y.data(), beta)));
      std::vector<T> want(static_cast<size_t>(m));
      for (i64 i = 0; i < m; ++i) want[i] = mul_v(y0[i], beta);
      model_mv<T>(M, 64, A, 1, count, m, alpha, x.data(), want.data());
      if (threads == 1 || cls == VEK_SPBLAS_COO_ONCE) EXPECT_TRUE(same_bits_all(y.data(), want.data(), m)) << threads;
      else EXPECT_TRUE(same_values(y.data(), want.data(), m)) << threads << " threads";
    }
    // beta = 0 clears NaN; random values split over four threads agree with one call to rounding.
    const auto R = random_coo<T>(rng, m, count, M.base);
    const auto xr = random_vector<T>(rng, m);
    std::vector<T> y(static_cast<size_t>(m), make<T>(nan_v, nan_v)), one(static_cast<size_t>(m), T{});
    ASSERT_EQ(0, (run_coo<T, b32>(M, cls, 4, R, m, alpha, xr.data(), y.data(), T{})));
    call_mv<T, b32>(M, R, 1, count, m, alpha, xr.data(), one.data());
    const auto D = dense_op(M, R, m, 0, count);
    EXPECT_TRUE(within(y.data(), one.data(), bounds<T>(D, m, m, xr.data(), alpha, T{}, nullptr), m));
  });
  // An unknown class or letter calls nothing.
  const member M{'d', 0, 'n', 'g', '_', '_'};
  coo<double> A;
  double y = 1.0;
  EXPECT_EQ(-1, (run_coo<double, b64>(M, 7, 1, A, 1, 1.0, &y, &y, 1.0)));
}

}  // namespace
