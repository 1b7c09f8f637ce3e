// CSR triangular and diagonal solves, every kind of the four value types, one-based (csr1 ... f,
// C by columns) and zero-based (csr0 ... c, C by rows), both integer builds, one vector and many
// right-hand sides.
//
// - Bit for bit against the scalar model of csr_sv_testing.hpp (search, stretch, row order,
//   summation lanes, finish, quotient), on matrices that store both triangles with rows of 0 to 20
//   entries per side (every lane boundary), some without their diagonal (unit kinds).
// - Oracle: the densified op(T) solved by the 64-bit-integer reference ?trsv_ (one vector) and
//   ?trsm_ (many; the row-major C as the transposed problem from the right), within
//   64·m·eps·‖T‖·‖x‖.
// - Identities: both builds, both bases, row_begin[0] = 0, 1, 5; conjugated kinds and their
//   partners on conj(A); ranges split over real threads; the work vector against the path
//   without it; a one-column range against the one-vector solve where the orders agree.
// - Edge cases: missing divisors in the first, last and an empty row (read fences under the
//   sanitizers); NaN on the diagonal of the unit kinds and in the unused triangle; the unit
//   bidiagonal without its diagonal; m = 0 and empty ranges; m one past a block; the fixtures of
//   the complex quotient; the overflowing reciprocal of a subnormal divisor.
#include <complex>
#include <limits>
#include <thread>

#include "vek/spblas_sv.h"

#include "csr_sv_testing.hpp"
#include "oracles/oracles.hpp"

namespace {

using namespace svt;

template <class T>
class CsrSolve : public ::testing::Test {};
using Types = ::testing::Types<float, double, c8, c16>;
TYPED_TEST_SUITE(CsrSolve, Types);

constexpr bool kBases[] = {true, false};  // one-based, zero-based

// One vector through the kernel of build I.
template <class T, class I>
std::vector<T> solve_one(const kind& k, bool one_based, const csr<T>& a, T alpha, std::vector<T> x, i64 b0 = 0) {
  arrays<T, I> arr(a, one_based, b0);
  vt::Guarded<T> g(x.size());
  g.assign(x);
  {
    vt::ReadFence<T> f1(arr.values), f3(g);
    vt::ReadFence<I> f2(arr.cols);
    run_one<T, I>(k, one_based, arr, a.m, alpha, g.data());
  }
  EXPECT_TRUE(g.canaries_intact() && arr.values.canaries_intact() && arr.cols.canaries_intact()) << k.code;
  return g.values();
}

// Many right-hand sides: C of m rows and n right-hand sides (ldc = extra + rows of the layout),
// columns first..last solved; everything outside them holds NaN and must stay as it was.
template <class T, class I>
std::vector<T> solve_many(const kind& k, bool one_based, const csr<T>& a, T alpha, const std::vector<T>& c, i64 n,
                          i64 ldc, i64 first, i64 last) {
  arrays<T, I> arr(a, one_based, 0);
  vt::Guarded<T> g(c.size());
  g.assign(c);
  run_many<T, I>(k, one_based, arr, a.m, n, first, last, alpha, g.data(), ldc);
  EXPECT_TRUE(g.canaries_intact()) << k.code;
  return g.values();
}

// A dense C for m rows and n right-hand sides in the layout of the base, NaN outside the
// elements (rows 0..m-1, right-hand sides 1..n).
template <class T>
std::vector<T> make_c(bool one_based, i64 m, i64 n, i64 ldc, std::uint64_t seed) {
  const T nan = num<T>::make(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
  std::vector<T> c(size_t(one_based ? ldc * n : ldc * m), nan);
  auto v = random_vector<T>(size_t(m * n), seed);
  for (i64 j = 1; j <= n; ++j)
    for (i64 r = 0; r < m; ++r) c[size_t(at(one_based, r, j, ldc))] = v[size_t((j - 1) * m + r)];
  return c;
}
template <class T>
std::vector<T> column(bool one_based, const std::vector<T>& c, i64 m, i64 j, i64 ldc) {
  std::vector<T> x(static_cast<size_t>(m));
  for (i64 r = 0; r < m; ++r) x[size_t(r)] = c[size_t(at(one_based, r, j, ldc))];
  return x;
}

template <class T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    if (!same_value(got[i], want[i])) {
      ADD_FAILURE() << what << ": element " << i << ": got " << vt::hex(got[i]) << " want " << vt::hex(want[i]);
      return;
    }
}

template <class T>
T alpha_of() {
  return num<T>::make(0.75, -0.5);
}

// ---- bit for bit against the model ----

TYPED_TEST(CsrSolve, OneVectorMatchesModelBitForBit) {
  using T = TypeParam;
  for (std::uint64_t seed : {1u, 2u}) {
    for (bool drop : {false, true}) {
      const auto a = random_matrix<T>(47, 20, seed, drop);
      const auto b = random_vector<T>(47, seed + 10);
      for (const kind& k : kinds_of(num<T>::complex)) {
        if (drop && !k.unit()) continue;
        std::vector<T> want = b;
        model(k, a, alpha_of<T>(), how{}, want);
        for (bool one : kBases) {
          expect_same(solve_one<T, i64>(k, one, a, alpha_of<T>(), b), want, k.code + (one ? " csr1 ilp64" : " csr0 ilp64"));
          expect_same(solve_one<T, i32>(k, one, a, alpha_of<T>(), b), want, k.code + (one ? " csr1 lp64" : " csr0 lp64"));
        }
      }
    }
  }
}

TYPED_TEST(CsrSolve, ManyMatchesModelBitForBitOnBothPaths) {
  using T = TypeParam;
  const i64 m = 41, n = 19;
  for (auto [first, last, drop] : {std::tuple<i64, i64, bool>{2, 5, false}, {2, 5, true}, {1, 6, false}, {3, 3, false},
                                   {2, 19, false}, {1, 8, false}, {4, 5, false}}) {
    const auto a = random_matrix<T>(m, 20, 7, drop);
    for (const kind& k : kinds_of(num<T>::complex)) {
      if (drop && !k.unit()) continue;
      for (bool one : kBases) {
        const i64 ldc = one ? m + 3 : n + 2;
        const auto c = make_c<T>(one, m, n, ldc, 99);
        for (bool work : {true, false}) {
          std::vector<T> want = c;
          for (i64 j = first; j <= last; ++j) {
            auto x = column(one, c, m, j, ldc);
            model(k, a, alpha_of<T>(), how{true, !one, work}, x);
            for (i64 r = 0; r < m; ++r) want[size_t(at(one, r, j, ldc))] = x[size_t(r)];
          }
          const std::string what = k.code + (one ? " csr1" : " csr0") + (work ? "" : " without work vector");
          vt::NoLeakedBlocks leaks;
          if (!work) vek_core_test_fail_allocation(0, 1);
          const auto g64 = solve_many<T, i64>(k, one, a, alpha_of<T>(), c, n, ldc, first, last);
          const auto g32 = solve_many<T, i32>(k, one, a, alpha_of<T>(), c, n, ldc, first, last);
          vek_core_test_fail_allocation(0, 0);
          expect_same(g64, want, what + " ilp64");
          expect_same(g32, want, what + " lp64");
        }
      }
    }
  }
}

// ---- the reference BLAS ----

template <class T>
using std_t = std::conditional_t<num<T>::complex, std::complex<vt::real_of<T>>, T>;
template <class T>
using trsv_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*, size_t,
                     size_t, size_t);
template <class T>
using trsm_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                     const i64*, T*, const i64*, size_t, size_t, size_t, size_t);
template <class T>
std::string letter() {
  return std::string(1, vt::value<T>::letter);
}

// The triangle of kind k densified by columns (lda = m): conjugated for the s kinds (the
// reference has no conjugate-only operation), unit diagonal left to the reference.
template <class T>
std::vector<T> dense_triangle(const kind& k, const csr<T>& a) {
  std::vector<T> d(size_t(a.m * a.m), num<T>::zero());
  for (i64 i = 0; i < a.m; ++i)
    for (i64 p = a.begin[size_t(i)]; p < a.end[size_t(i)]; ++p) {
      const i64 c = a.cols[size_t(p)];
      if (k.lower() ? c <= i : c >= i) d[size_t(c * a.m + i)] = k.op() == 's' ? num<T>::conj(a.values[size_t(p)]) : a.values[size_t(p)];
    }
  return d;
}
inline const char* trans_of(const kind& k) { return k.op() == 't' ? "T" : k.op() == 'c' ? "C" : "N"; }

template <class T>
double bound(const std::vector<T>& x, i64 m) {
  double s = 0;
  for (auto& v : x) s = std::max(s, num<T>::abs(v));
  return 64.0 * double(m) * double(std::numeric_limits<vt::real_of<T>>::epsilon()) * (1 + s) * 3;
}

TYPED_TEST(CsrSolve, AgreesWithReferenceTrsvAndTrsm) {
  using T = TypeParam;
  using S = std_t<T>;
  const i64 m = 53, n = 5;
  const auto a = random_matrix<T>(m, 12, 3);
  auto* trsv = oracle::get<trsv_fn<S>>(oracle::lib::ref64, (letter<T>() + "trsv_").c_str());
  auto* trsm = oracle::get<trsm_fn<S>>(oracle::lib::ref64, (letter<T>() + "trsm_").c_str());
  const i64 one_i = 1, mm = m;
  for (const kind& k : kinds_of(num<T>::complex)) {
    if (k.diagonal()) continue;
    const auto dense = dense_triangle(k, a);
    const char* uplo = k.lower() ? "L" : "U";
    const char* dg = k.unit() ? "U" : "N";
    const auto b = random_vector<T>(size_t(m), 5);
    auto want = b;
    trsv(uplo, trans_of(k), dg, &mm, reinterpret_cast<const S*>(dense.data()), &mm, reinterpret_cast<S*>(want.data()),
         &one_i, 1, 1, 1);
    const double tol = bound(want, m);
    for (bool one : kBases) {
      const auto got = solve_one<T, i64>(k, one, a, T{}, b);
      for (i64 i = 0; i < m; ++i)
        ASSERT_LE(num<T>::abs(num<T>::sub(got[size_t(i)], want[size_t(i)])), tol) << k.code << " one vector, row " << i;
      // Many right-hand sides: 1..n of C. By columns: op(T)·X = B from the left. By rows, C is
      // the n x m matrix X^T with leading dimension ldc: X^T·op(T)^T = B^T from the right, where
      // op^T of n is t, of t is n, of c is conj (the s form, conjugated densified), of s is c.
      const i64 ldc = one ? m + 1 : n + 3;
      const auto c = make_c<T>(one, m, n, ldc, 17);
      auto ref = c;
      const S alpha1 = S(1);
      const i64 nn = n;
      if (one) {
        trsm("L", uplo, trans_of(k), dg, &mm, &nn, &alpha1, reinterpret_cast<const S*>(dense.data()), &mm,
             reinterpret_cast<S*>(ref.data()), &ldc, 1, 1, 1, 1);
      } else {
        const char op = k.op();
        kind kt = k;
        kt.code[0] = op == 'n' ? 't' : op == 't' ? 'n' : op == 'c' ? 's' : 'c';
        const auto dense_t = dense_triangle(kt, a);
        trsm("R", uplo, trans_of(kt), dg, &nn, &mm, &alpha1, reinterpret_cast<const S*>(dense_t.data()), &mm,
             reinterpret_cast<S*>(ref.data()), &ldc, 1, 1, 1, 1);
      }
      const auto got_many = solve_many<T, i64>(k, one, a, T{}, c, n, ldc, 1, n);
      for (i64 j = 1; j <= n; ++j)
        for (i64 r = 0; r < m; ++r) {
          const size_t e = size_t(at(one, r, j, ldc));
          ASSERT_LE(num<T>::abs(num<T>::sub(got_many[e], ref[e])), tol) << k.code << (one ? " csr1" : " csr0")
                                                                        << " rhs " << j << " row " << r;
        }
    }
  }
}

// ---- identities ----

TYPED_TEST(CsrSolve, IndexBaseOfRowBeginDoesNotMatter) {
  using T = TypeParam;
  const auto a = random_matrix<T>(30, 9, 11);
  const auto b = random_vector<T>(30, 12);
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      const auto ref = solve_one<T, i32>(k, one, a, alpha_of<T>(), b, 0);
      for (i64 b0 : {1, 5}) expect_same(solve_one<T, i32>(k, one, a, alpha_of<T>(), b, b0), ref, k.code);
    }
}

TYPED_TEST(CsrSolve, ConjugatedKindsEqualTheirPartnersOnConjA) {
  using T = TypeParam;
  if constexpr (num<T>::complex) {
    const auto a = random_matrix<T>(33, 10, 21);
    auto ca = a;
    for (auto& v : ca.values) v = num<T>::conj(v);
    const auto b = random_vector<T>(33, 22);
    for (const kind& k : kinds_of(true)) {
      if (!k.conjugated()) continue;
      kind partner = k;
      partner.code[0] = k.diagonal() || k.op() == 's' ? 'n' : 't';
      for (bool one : kBases) {
        // The diagonal kind cd conjugates only the divisor: conj(D) is the diagonal of conj(A).
        expect_same(solve_one<T, i64>(k, one, a, alpha_of<T>(), b), solve_one<T, i64>(partner, one, ca, alpha_of<T>(), b),
                    k.code);
        const i64 m = 33, n = 3, ldc = one ? m : n;
        const auto c = make_c<T>(one, m, n, ldc, 23);
        expect_same(solve_many<T, i64>(k, one, a, alpha_of<T>(), c, n, ldc, 1, n),
                    solve_many<T, i64>(partner, one, ca, alpha_of<T>(), c, n, ldc, 1, n), k.code + " many");
      }
    }
  }
}

// The threading layer's runner: ranges on real threads equal one call; with the work vector of
// one thread refused, that thread's range takes the other path: the same bits as running the
// ranges in turn with that range's allocation refused.
TYPED_TEST(CsrSolve, RunnerSplitsAndRefusesOneThread) {
  using T = TypeParam;
  const i64 m = 48, n = 9;
  const auto a = random_matrix<T>(m, 6, 41);
  const char letter = vt::value<T>::letter;
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      const i64 ldc = one ? m + 1 : n + 1;
      const auto c = make_c<T>(one, m, n, ldc, 35);
      arrays<T, i64> arr(a, one, 0);
      auto* const f = many_fn<T, i64>(k, one);
      const T alpha = alpha_of<T>();
      const auto whole = solve_many<T, i64>(k, one, a, alpha, c, n, ldc, 1, n);
      for (int refused : {-1, 1}) {
        std::vector<T> ran = c, want = c;
        vt::NoLeakedBlocks leaks;
        ASSERT_EQ(vek_core_spblas_sm_run(reinterpret_cast<void*>(f), letter, 64, 3, refused, &m, &n, &alpha,
                                         arr.values.data(), arr.cols.data(), arr.begin.data(), arr.end.data(),
                                         ran.data(), &ldc),
                  0);
        for (i64 t = 0; t < 3; ++t) {
          if (t == refused) vek_core_test_fail_allocation(0, 1);
          call_many<T, i64>(f, arr, m, n, n * t / 3 + 1, n * (t + 1) / 3, alpha, want.data(), ldc);
          if (t == refused) vek_core_test_fail_allocation(0, 0);
        }
        expect_same(ran, want, k.code + (refused < 0 ? " runner" : " runner, one thread refused"));
        if (refused < 0) expect_same(ran, whole, k.code + " runner against one call");
      }
    }
}

// Ranges of right-hand sides on real threads (disjoint, one C) equal one call over all of them;
// a thread whose work vector is refused takes the other path: bit-equal for the unit and complex
// lower kinds, the model's division for the real ntln.
TYPED_TEST(CsrSolve, ThreadSplitsEqualOneCallAndMixedPathsAgree) {
  using T = TypeParam;
  const i64 m = 64, n = 11;
  const auto a = random_matrix<T>(m, 8, 31);
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      const i64 ldc = one ? m + 1 : n + 1;
      const auto c = make_c<T>(one, m, n, ldc, 33);
      const auto whole = solve_many<T, i64>(k, one, a, alpha_of<T>(), c, n, ldc, 1, n);
      arrays<T, i64> arr(a, one, 0);
      std::vector<T> split = c;
      auto* const f = many_fn<T, i64>(k, one);
      {
        std::vector<std::thread> threads;
        for (i64 r : {0, 1, 2, 3}) {
          const i64 lo = n * r / 4 + 1, hi = n * (r + 1) / 4;
          threads.emplace_back([&, lo, hi] { call_many<T, i64>(f, arr, m, n, lo, hi, alpha_of<T>(), split.data(), ldc); });
        }
        for (auto& t : threads) t.join();
      }
      expect_same(split, whole, k.code + " split over threads");
      if (!(k.gather() && k.lower())) continue;
      // Mixed: the first range without the work vector, the second with it.
      std::vector<T> mixed = c;
      vt::NoLeakedBlocks leaks;
      vek_core_test_fail_allocation(1, 0);
      run_many<T, i64>(k, one, arr, m, n, 1, 4, alpha_of<T>(), mixed.data(), ldc);
      vek_core_test_fail_allocation(0, 0);
      run_many<T, i64>(k, one, arr, m, n, 5, n, alpha_of<T>(), mixed.data(), ldc);
      if (k.unit() || num<T>::complex) {
        expect_same(mixed, whole, k.code + " mixed paths");
      } else {
        std::vector<T> want = whole;
        for (i64 j = 1; j <= 4; ++j) {
          auto x = column(one, c, m, j, ldc);
          model(k, a, alpha_of<T>(), how{true, !one, false}, x);
          for (i64 r = 0; r < m; ++r) want[size_t(at(one, r, j, ldc))] = x[size_t(r)];
        }
        expect_same(mixed, want, k.code + " mixed paths");
      }
    }
}

// A one-column range gives the one-vector solve wherever the two orders agree: every kind but the
// non-unit n, s (reciprocal) and, by rows, the real upper n, s of type d (four lanes).
TYPED_TEST(CsrSolve, OneColumnRangeEqualsOneVectorWhereOrdersAgree) {
  using T = TypeParam;
  const i64 m = 37;
  const auto a = random_matrix<T>(m, 20, 41);
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      if (k.gather() && !k.unit()) continue;
      if (!one && std::is_same_v<T, double> && k.gather() && !k.lower()) continue;
      const auto c = make_c<T>(one, m, 3, one ? m : 3, 43);
      const auto got = solve_many<T, i64>(k, one, a, alpha_of<T>(), c, 3, one ? m : 3, 2, 2);
      expect_same(column(one, got, m, 2, one ? m : 3),
                  solve_one<T, i64>(k, one, a, alpha_of<T>(), column(one, c, m, 2, one ? m : 3)), k.code);
    }
}

// ---- edge cases ----

TYPED_TEST(CsrSolve, NothingHappensForEmptyProblemsAndTheWorkVectorIsStillTaken) {
  using T = TypeParam;
  const auto a = random_matrix<T>(6, 3, 51);
  csr<T> empty;
  const auto b = random_vector<T>(6, 52);
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      expect_same(solve_one<T, i64>(k, one, empty, alpha_of<T>(), b), b, k.code + " m = 0");
      const auto c = make_c<T>(one, 6, 4, one ? 6 : 4, 53);
      for (auto [mm, f, l] : {std::tuple<i64, i64, i64>{0, 1, 4}, {-1, 1, 4}, {6, 3, 2}}) {
        vt::NoLeakedBlocks leaks;
        const i64 before = vek_core_test_allocations();
        arrays<T, i32> arr(a, one, 0);
        auto g = c;
        run_many<T, i32>(k, one, arr, mm, 4, f, l, alpha_of<T>(), g.data(), one ? 6 : 4);
        expect_same(g, c, k.code + " empty");
        EXPECT_EQ(vek_core_test_allocations() - before, (k.gather() && k.lower() && !k.diagonal()) ? 1 : 0) << k.code;
        if (k.gather() && k.lower() && !k.diagonal()) {
          EXPECT_EQ(vek_core_test_allocation_bytes(vek_core_test_allocations()), i64(4 * sizeof(T)));
          EXPECT_EQ(vek_core_test_allocation_alignment(vek_core_test_allocations()), 128);
        }
      }
    }
}

// Rows whose search finds no divisor: the first row empty, a middle row holding only entries of
// the other side, the last row with no entry on the searched side. The dividing kinds divide by
// zero (their own arithmetic), read nothing outside the row (the fences) and equal the model.
TYPED_TEST(CsrSolve, MissingDivisorsAreZeroDivisorsAndStayInsideTheRow) {
  using T = TypeParam;
  csr<T> a;
  const T v = num<T>::make(0.25, 0.5), d = num<T>::make(2, 1);
  a.add_row({});
  a.add_row({{0, v}, {1, d}});
  a.add_row({{0, v}, {3, v}});
  a.add_row({{0, v}, {1, v}, {2, v}});
  const auto b = random_vector<T>(4, 61);
  for (const kind& k : kinds_of(num<T>::complex))
    for (bool one : kBases) {
      std::vector<T> want = b;
      model(k, a, alpha_of<T>(), how{}, want);
      expect_same(solve_one<T, i64>(k, one, a, alpha_of<T>(), b), want, k.code);
      expect_same(solve_one<T, i32>(k, one, a, alpha_of<T>(), b), want, k.code);
      if (!k.unit() && !k.gather() && !k.diagonal()) {
        EXPECT_TRUE(std::isinf(num<T>::re(want[0])) || std::isnan(num<T>::re(want[0])) ||
                    std::isinf(num<T>::re(want[3])) || std::isnan(num<T>::re(want[3])))
            << k.code;
      }
      const auto c = make_c<T>(one, 4, 2, one ? 4 : 2, 62);
      for (bool work : {true, false}) {
        std::vector<T> wantc = c;
        for (i64 j = 1; j <= 2; ++j) {
          auto x = column(one, c, 4, j, one ? 4 : 2);
          model(k, a, alpha_of<T>(), how{true, !one, work}, x);
          for (i64 r = 0; r < 4; ++r) wantc[size_t(at(one, r, j, one ? 4 : 2))] = x[size_t(r)];
        }
        if (!work) vek_core_test_fail_allocation(0, 1);
        arrays<T, i64> arr(a, one, 0);
        vt::Guarded<T> g(c.size());
        g.assign(c);
        {
          vt::ReadFence<T> f1(arr.values);
          vt::ReadFence<i64> f2(arr.cols);
          run_many<T, i64>(k, one, arr, 4, 2, 1, 2, alpha_of<T>(), g.data(), one ? 4 : 2);
        }
        vek_core_test_fail_allocation(0, 0);
        expect_same(g.values(), wantc, k.code + " many");
      }
    }
}

// Unit kinds never read a stored diagonal: NaN there gives the result without it; entries of the
// unused triangle, NaN included, change nothing.
TYPED_TEST(CsrSolve, UnitDiagonalAndUnusedTriangleAreNeverRead) {
  using T = TypeParam;
  const T nan = num<T>::make(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN());
  const auto full = random_matrix<T>(40, 15, 71);
  const auto b = random_vector<T>(40, 72);
  for (const kind& k : kinds_of(num<T>::complex)) {
    if (k.diagonal()) continue;
    csr<T> with_nan, kept;  // the other triangle NaN (and NaN diagonal for unit); only the used part
    for (i64 i = 0; i < full.m; ++i) {
      std::vector<std::pair<i64, T>> r1, r2;
      for (i64 p = full.begin[size_t(i)]; p < full.end[size_t(i)]; ++p) {
        const i64 c = full.cols[size_t(p)];
        const T val = full.values[size_t(p)];
        const bool used = k.lower() ? (k.unit() ? c < i : c <= i) : (k.unit() ? c > i : c >= i);
        r1.push_back({c, used ? val : nan});
        if (used) r2.push_back({c, val});
      }
      with_nan.add_row(r1);
      kept.add_row(r2);
    }
    for (bool one : kBases) {
      expect_same(solve_one<T, i64>(k, one, with_nan, T{}, b), solve_one<T, i64>(k, one, kept, T{}, b), k.code);
      const auto c = make_c<T>(one, 40, 3, one ? 40 : 3, 73);
      expect_same(solve_many<T, i64>(k, one, with_nan, T{}, c, 3, one ? 40 : 3, 1, 3),
                  solve_many<T, i64>(k, one, kept, T{}, c, 3, one ? 40 : 3, 1, 3), k.code + " many");
    }
  }
}

// The unit lower bidiagonal stored without its diagonal: every row's single entry (its first and
// only one) is applied by the transposed unit kinds; with the diagonal stored the result is the same.
TYPED_TEST(CsrSolve, UnitBidiagonalWithoutItsDiagonal) {
  using T = TypeParam;
  csr<T> without, with;
  const i64 m = 9;
  for (i64 i = 0; i < m; ++i) {
    const T v = num<T>::make(0.5 + 0.125 * double(i), 0.25);
    if (i == 0) {
      without.add_row({});
      with.add_row({{0, num<T>::make(7)}});
    } else {
      without.add_row({{i - 1, v}});
      with.add_row({{i - 1, v}, {i, num<T>::make(7)}});
    }
  }
  const auto b = random_vector<T>(size_t(m), 81);
  for (const kind& k : kinds_of(num<T>::complex)) {
    if (!(k.lower() && k.unit())) continue;
    for (bool one : kBases) {
      const auto got = solve_one<T, i64>(k, one, without, T{}, b);
      expect_same(got, solve_one<T, i64>(k, one, with, T{}, b), k.code);
      std::vector<T> want = b;  // x_(m-1) = b, then x_(i-1) -= v_i x_i (t) or x_i -= v_i x_(i-1) (n)
      if (k.gather()) {
        for (i64 i = 1; i < m; ++i) {
          const T v = k.conjugated() ? num<T>::conj(without.values[size_t(i - 1)]) : without.values[size_t(i - 1)];
          want[size_t(i)] = num<T>::sub(want[size_t(i)], num<T>::mul(v, want[size_t(i - 1)]));
        }
      } else {
        for (i64 i = m - 1; i >= 1; --i) {
          const T v = k.conjugated() ? num<T>::conj(without.values[size_t(i - 1)]) : without.values[size_t(i - 1)];
          want[size_t(i - 1)] = num<T>::add(want[size_t(i - 1)], num<T>::mul(v, num<T>::neg(want[size_t(i)])));
        }
      }
      expect_same(got, want, k.code + " by hand");
    }
  }
}

// m one past a block (10001 lower n, s; 2001 upper): the blocks change no result.
TYPED_TEST(CsrSolve, OnePastABlockEqualsTheModel) {
  using T = TypeParam;
  for (i64 m : {2001, 4500, 10001}) {
    const auto a = random_matrix<T>(m, 2, 91);
    const auto b = random_vector<T>(size_t(m), 92);
    for (const kind& k : kinds_of(num<T>::complex)) {
      std::vector<T> want = b;
      model(k, a, alpha_of<T>(), how{}, want);
      expect_same(solve_one<T, i64>(k, true, a, alpha_of<T>(), b), want, k.code + " m = " + std::to_string(m));
    }
  }
}

// Fixtures whose every step is exact or rounds in a known way.
TYPED_TEST(CsrSolve, Fixtures) {
  using T = TypeParam;
  using N = num<T>;
  if constexpr (N::complex) {
    // One row, diagonal (0, 1), x = (1, 0): n and t give (0, -1), s and c give (0, 1); nd with
    // alpha (1, 0) gives (0, -1), cd (0, 1).
    csr<T> one_row;
    one_row.add_row({{0, N::make(0, 1)}});
    for (const kind& k : kinds_of(true)) {
      if (k.unit()) continue;
      const T want = k.conjugated() ? N::make(0, 1) : N::make(0, -1);
      for (bool one : kBases) {
        EXPECT_TRUE(same_value(solve_one<T, i64>(k, one, one_row, N::make(1, 0), {N::make(1, 0)})[0], want)) << k.code;
        const auto c = solve_many<T, i64>(k, one, one_row, N::make(1, 0), {N::make(1, 0), N::make(1, 0)}, 2, 1, 1, 2);
        EXPECT_TRUE(same_value(c[0], want) && same_value(c[1], want)) << k.code;
      }
    }
    // Two rows, lower: g = (2, 0) at (0, 0), a = (1, 1) at (1, 0), h = (0, 1) at (1, 1);
    // b = ((1, 0), (0, 1)): tt gives y1 = (1, 0), y0 = (0, -0.5); ct gives y1 = (-1, 0), y0 = (1, -0.5).
    csr<T> two;
    two.add_row({{0, N::make(2, 0)}});
    two.add_row({{0, N::make(1, 1)}, {1, N::make(0, 1)}});
    const std::vector<T> b = {N::make(1, 0), N::make(0, 1)};
    for (bool one : kBases) {
      auto tt = solve_one<T, i64>({"ttln"}, one, two, T{}, b);
      auto ct = solve_one<T, i64>({"ctln"}, one, two, T{}, b);
      EXPECT_TRUE(same_value(tt[1], N::make(1, 0)) && same_value(tt[0], N::make(0, -0.5)));
      EXPECT_TRUE(same_value(ct[1], N::make(-1, 0)) && same_value(ct[0], N::make(1, -0.5)));
    }
    // Squared moduli beyond the element range: (big, big) dividing (big, 0) gives (0.5, -0.5) in
    // every dividing kind, one vector and many.
    const double bigs[] = {sizeof(vt::real_of<T>) == 8 ? 1e200 : 1e30, sizeof(vt::real_of<T>) == 8 ? std::ldexp(1.0, 600) : std::ldexp(1.0, 70),
                           sizeof(vt::real_of<T>) == 8 ? 1e300 : 3e38};
    for (double big : bigs) {
      csr<T> r;
      r.add_row({{0, N::make(big, big)}});
      for (const kind& k : kinds_of(true)) {
        if (k.unit() || k.diagonal() || k.conjugated()) continue;
        for (bool one : kBases) {
          EXPECT_TRUE(same_value(solve_one<T, i64>(k, one, r, T{}, {N::make(big, 0)})[0], N::make(0.5, -0.5))) << k.code << big;
          // The reciprocal of the many-right-hand-side n kinds: (2^-601, -2^-601) times (2^600, 0).
          if (k.gather() && big != 1e300 && big != 3e38 && big != 1e200 && big != 1e30)
            EXPECT_TRUE(same_value(solve_many<T, i64>(k, one, r, T{}, {N::make(big, 0)}, 1, 1, 1, 1)[0], N::make(0.5, -0.5)))
                << k.code << big;
          else if (!k.gather())
            EXPECT_TRUE(same_value(solve_many<T, i64>(k, one, r, T{}, {N::make(big, 0)}, 1, 1, 1, 1)[0], N::make(0.5, -0.5)))
                << k.code << big;
        }
      }
    }
    // A zero divisor gives NaN in both parts.
    csr<T> zero;
    zero.add_row({{0, N::make(0, 0)}});
    for (const kind& k : kinds_of(true)) {
      if (k.unit()) continue;
      const T x = solve_one<T, i64>(k, true, zero, N::make(1, 0), {N::make(1, 2)})[0];
      EXPECT_TRUE(std::isnan(N::re(x)) && std::isnan(N::im(x))) << k.code;
    }
  } else {
    // nd with alpha = 1 multiplies by the rounded 1/d; with alpha = 0 an infinite x gives NaN.
    csr<T> r;
    r.add_row({{0, N::make(3)}});
    const T inf = std::numeric_limits<T>::infinity();
    for (bool one : kBases) {
      EXPECT_BITEQ((solve_one<T, i64>({"nd_n"}, one, r, T(1), {T(5)})[0]), T(T(1) / T(3)) * T(5));
      EXPECT_TRUE(std::isnan(solve_one<T, i64>({"nd_n"}, one, r, T(0), {inf})[0]));
      EXPECT_BITEQ((solve_one<T, i64>({"ntln"}, one, r, T{}, {T(5)})[0]), T(T(5) / T(3)));
      EXPECT_BITEQ((solve_many<T, i64>({"ntln"}, one, r, T{}, {T(5)}, 1, 1, 1, 1)[0]), T(T(5) * T(T(1) / T(3))));
    }
  }
}

// Kept as the kinds define it: the rounded reciprocal of the real many-right-hand-side ntun (and
// the work-vector ntln) overflows for a subnormal divisor where the one-vector quotient is finite.
TYPED_TEST(CsrSolve, ReciprocalOfASubnormalDivisorOverflows) {
  using T = TypeParam;
  if constexpr (!num<T>::complex) {
    const T tiny = std::numeric_limits<T>::denorm_min() * T(4);
    const T x = std::numeric_limits<T>::min() * T(8);
    csr<T> r;
    r.add_row({{0, tiny}});
    for (const char* code : {"ntun", "ntln"})
      for (bool one : kBases) {
        EXPECT_TRUE(std::isfinite(solve_one<T, i64>({code}, one, r, T{}, {x})[0])) << code;
        EXPECT_TRUE(std::isinf(solve_many<T, i64>({code}, one, r, T{}, {x}, 1, 1, 1, 1)[0])) << code;
      }
  }
}

}  // namespace
