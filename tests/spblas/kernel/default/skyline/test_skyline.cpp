// Skyline products (one triangle, skew-symmetric, symmetric) and the skyline triangular solve.
//
// - Bit for bit against a scalar model of each member's fixed order (profiles ascending, columns
//   inside, the core's dot of each profile and the axpy in the order of the calls), every
//   member of both builds from the member table, with canaries around C and in rows m+1 .. ldc,
//   NaN in every diagonal a call never reads, and arrays 8 bytes off 16-byte alignment.
// - Oracles: the reference ?gemm_ (libblas64) with the densified operator for the products, ?trsv_
//   on the densified triangle for the solve, to a bound.
// - Identities: both builds equal; pointer bases 0, 1 and 5 agree; the flags read only for being
//   zero (and the orientation pair only for agreeing).
// - Edge cases: small matrices with their results written out.
// - The export list: the member table's names (VEK_WRITE_EXPORT_LISTS=1 writes it from the table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "oracles/oracles.hpp"
#include "skyline_testing.hpp"

namespace {

using namespace skyline_testing;

template <class T>
class Skyline : public ::testing::Test {};
using value_types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Skyline, value_types);

// The orientation pairs and non-unit flags of the sweeps: agreeing (0, 0), (1, 1), (-5, 7) and
// differing (0, 1), (9, 0) pairs; non-unit flags 0, 1 and -2.
struct flags {
  i64 oa, ob, nonunit;
  bool agree() const { return (oa != 0) == (ob != 0); }
};
const flags flag_table[] = {{0, 0, 1}, {1, 1, 0}, {-5, 7, -2}, {0, 1, 1}, {9, 0, 0}, {0, 3, -2}, {4, -2, 0}};

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The values of A with NaN in every diagonal that a call with these flags never reads.
template <class T>
std::vector<T> values_for(const std::string& kind, sky<T> A, i64 nonunit) {
  if (kind == "mmkk" || nonunit == 0)
    for (i64 i = 1; i <= A.m; ++i) A.diagonal(i) = nan_v<T>();
  return A.values;
}

// One product of member `kind` on A through build Bld, C with ldc = m + 3 inside canaries (rows
// m+1 .. ldc hold NaN and must stay so), B with ldb = m + 2, arrays at byte offset `shift` from a
// 64-byte boundary. Returns C (ldc x n).
template <class T, class Bld>
std::vector<T> run_product(const std::string& kind, const flags& F, const sky<T>& A, const std::vector<T>& vals, i64 n,
                           T alpha, const std::vector<T>& B, const std::vector<T>& C0, size_t shift) {
  const i64 m = A.m, ldb = m + 2, ldc = m + 3;
  vt::Guarded<T> v(std::max<size_t>(vals.size(), 1), shift), b(B.size(), shift), c(C0.size(), shift);
  v.assign(vals), b.assign(B), c.assign(C0);
  call_product<T, Bld>(kind, F.oa, F.ob, F.nonunit, m, n, alpha, v.data(), A.ptr, b.data(), ldb, c.data(), ldc);
  EXPECT_TRUE(c.canaries_intact() && v.canaries_intact() && b.canaries_intact()) << kind;
  EXPECT_TRUE(same(b.values(), B)) << "B written";
  return c.values();
}

TYPED_TEST(Skyline, ProductsMatchTheModelBitForBitInBothBuilds) {
  using T = TypeParam;
  vt::Rng rng(61);
  for (const std::string& kind : codes_of<T>()) {
    if (kind == "svk") continue;
    for (i64 m : {1, 2, 7, 40})
      for (i64 n : {1, 3})
        for (const flags& F : flag_table)
          for (size_t shift : {size_t{0}, size_t{8}}) {
            const i64 base = static_cast<i64>(shift) / 4 + (m % 3);  // pointers from 0 to 4
            sky<T> A = random_sky<T>(rng, m, m == 40 ? 9 : m, base);
            const std::vector<T> vals = values_for(kind, A, F.nonunit);
            const i64 ldb = m + 2, ldc = m + 3;
            std::vector<T> B = random_vector<T>(rng, ldb * n), C0 = random_vector<T>(rng, ldc * n);
            for (i64 j = 0; j < n; ++j)
              for (i64 r = m; r < ldc; ++r) C0[static_cast<size_t>(j * ldc + r)] = nan_v<T>();
            const T alpha = make<T>(rng.uniform(-2, 2), rng.uniform(-2, 2));
            const std::vector<T> got = run_product<T, b64>(kind, F, A, vals, n, alpha, B, C0, shift);
            const std::vector<T> got32 = run_product<T, b32>(kind, F, A, vals, n, alpha, B, C0, shift);
            // The model reads the same values and B (the dots' order may depend on alignment).
            vt::Guarded<T> v(std::max<size_t>(vals.size(), 1), shift), b(B.size(), shift);
            v.assign(vals), b.assign(B);
            vt::Guarded<T> want(C0.size(), shift);
            want.assign(C0);
            model_product(kind, F.agree(), F.nonunit != 0, m, n, alpha, v.data(), A.ptr, b.data(), ldb, want.data(),
                          ldc);
            EXPECT_TRUE(same(got, want.values())) << kind << " m=" << m << " n=" << n << " flags " << F.oa << "," << F.ob << ","
                                         << F.nonunit << " shift " << shift;
            EXPECT_TRUE(same(got32, got)) << "builds differ: " << kind << " m=" << m;
          }
  }
}

TYPED_TEST(Skyline, SolveMatchesTheModelBitForBitInBothBuilds) {
  using T = TypeParam;
  vt::Rng rng(62);
  for (i64 m : {1, 2, 9, 50})
    for (const flags& F : flag_table)
      for (size_t shift : {size_t{0}, size_t{8}}) {
        sky<T> A = random_sky<T>(rng, m, m == 50 ? 12 : m, static_cast<i64>(shift) / 8 * 5);
        const std::vector<T> vals = values_for("svk", A, F.nonunit);
        const std::vector<T> x0 = random_vector<T>(rng, m);
        vt::Guarded<T> v(vals.size(), shift);
        v.assign(vals);
        std::vector<std::vector<T>> got;
        for (int build = 0; build < 2; ++build) {
          vt::Guarded<T> x(x0.size(), shift);
          x.assign(x0);
          if (build == 0) call_solve<T, b64>(F.oa, F.ob, F.nonunit, m, v.data(), A.ptr, x.data());
          else call_solve<T, b32>(F.oa, F.ob, F.nonunit, m, v.data(), A.ptr, x.data());
          EXPECT_TRUE(x.canaries_intact() && v.canaries_intact());
          got.push_back(x.values());
        }
        vt::Guarded<T> want(x0.size(), shift);
        want.assign(x0);
        model_solve(F.agree(), F.nonunit != 0, m, v.data(), A.ptr, want.data());
        EXPECT_TRUE(same(got[0], want.values())) << "m=" << m << " flags " << F.oa << "," << F.ob << "," << F.nonunit;
        EXPECT_TRUE(same(got[1], got[0])) << "builds differ, m=" << m;
      }
}

// ---- oracles ----

template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*);
template <class T>
using trsv_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*);

TYPED_TEST(Skyline, ProductsAgreeWithReferenceGemm) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  auto* gemm = oracle::get<gemm_fn<T>>(oracle::lib::ref64, (std::string(1, vt::value<T>::letter) + "gemm_").c_str());
  vt::Rng rng(63);
  const R eps = std::numeric_limits<R>::epsilon();
  for (const std::string& kind : codes_of<T>()) {
    if (kind == "svk") continue;
    for (const flags& F : flag_table) {
      const i64 m = 33, n = 4, ldb = m + 2, ldc = m + 3;
      sky<T> A = random_sky<T>(rng, m, 10, 1);
      const std::vector<T> M = dense_operator(kind, A, F.agree(), F.nonunit != 0);
      std::vector<T> B = random_vector<T>(rng, ldb * n), C0 = random_vector<T>(rng, ldc * n);
      const T alpha = make<T>(rng.uniform(-2, 2), rng.uniform(-2, 2)), one = make<T>(1, 0);
      const std::vector<T> got = run_product<T, b64>(kind, F, A, values_for(kind, A, F.nonunit), n, alpha, B, C0, 0);
      std::vector<T> want = C0;
      gemm("N", "N", &m, &n, &m, &alpha, M.data(), &m, B.data(), &ldb, &one, want.data(), &ldc);
      for (i64 j = 0; j < n; ++j)
        for (i64 r = 0; r < m; ++r) {
          double scale = mag(C0[static_cast<size_t>(j * ldc + r)]);
          for (i64 k = 0; k < m; ++k)
            scale += mag(alpha) * mag(M[static_cast<size_t>(k * m + r)]) * mag(B[static_cast<size_t>(j * ldb + k)]);
          const size_t e = static_cast<size_t>(j * ldc + r);
          const double err = mag(sub_v(got[e], want[e]));
          EXPECT_LE(err, 4.0 * 12 * eps * scale) << kind << " row " << r << " col " << j;
        }
    }
  }
}

TYPED_TEST(Skyline, SolveAgreesWithReferenceTrsv) {
  using T = TypeParam;
  using R = vt::real_of<T>;
  auto* trsv = oracle::get<trsv_fn<T>>(oracle::lib::ref64, (std::string(1, vt::value<T>::letter) + "trsv_").c_str());
  vt::Rng rng(64);
  const R eps = std::numeric_limits<R>::epsilon();
  for (const flags& F : flag_table) {
    const i64 m = 60, one = 1;
    sky<T> A = random_sky<T>(rng, m, 15, 0);
    const std::vector<T> L = dense_triangle(A, true);
    const std::vector<T> x0 = random_vector<T>(rng, m);
    std::vector<T> got = x0, want = x0;
    const std::vector<T> vals = values_for("svk", A, F.nonunit);
    call_solve<T, b64>(F.oa, F.ob, F.nonunit, m, vals.data(), A.ptr, got.data());
    const char* diag = F.nonunit != 0 ? "N" : "U";
    trsv("L", F.agree() ? "N" : "T", diag, &m, L.data(), &m, want.data(), &one);
    double top = 0;
    for (const T& v : want) top = std::max(top, mag(v));
    for (i64 i = 0; i < m; ++i)
      EXPECT_LE(mag(sub_v(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)])), 64.0 * m * eps * (top + 1))
          << "row " << i << " flags " << F.oa << "," << F.ob << "," << F.nonunit;
  }
}

// ---- identities ----

TYPED_TEST(Skyline, PointerBasesAgree) {
  using T = TypeParam;
  vt::Rng rng(65);
  const i64 m = 17, n = 2;
  sky<T> A = random_sky<T>(rng, m, 6, 0);
  const std::vector<T> B = random_vector<T>(rng, (m + 2) * n), C0 = random_vector<T>(rng, (m + 3) * n);
  const T alpha = make<T>(0.75, -0.5);
  for (const std::string& kind : codes_of<T>()) {
    for (const flags& F : flag_table) {
      std::vector<std::vector<T>> results;
      for (i64 base : {0, 1, 5, -3}) {
        sky<T> S = A;
        for (i64& p : S.ptr) p += base;
        if (kind == "svk") {
          std::vector<T> x(B.begin(), B.begin() + m);
          call_solve<T, b32>(F.oa, F.ob, F.nonunit, m, S.values.data(), S.ptr, x.data());
          results.push_back(x);
        } else {
          results.push_back(run_product<T, b32>(kind, F, S, S.values, n, alpha, B, C0, 0));
        }
      }
      for (size_t k = 1; k < results.size(); ++k) EXPECT_TRUE(same(results[k], results[0])) << kind << " base " << k;
    }
  }
}

// ---- edge cases ----

// A matrix from its profiles written out, pointers from 1.
template <class T>
sky<T> from_profiles(const std::vector<std::vector<T>>& profiles) {
  sky<T> A;
  A.m = static_cast<i64>(profiles.size());
  A.ptr.push_back(1);
  for (const auto& p : profiles) {
    A.ptr.push_back(A.ptr.back() + static_cast<i64>(p.size()));
    A.values.insert(A.values.end(), p.begin(), p.end());
  }
  return A;
}

TYPED_TEST(Skyline, NothingHappensForEmptySizes) {
  using T = TypeParam;
  vt::Rng rng(66);
  sky<T> A = random_sky<T>(rng, 5, 3, 0);
  const std::vector<T> B = random_vector<T>(rng, 7 * 3), C0 = random_vector<T>(rng, 8 * 3);
  for (const std::string& kind : codes_of<T>()) {
    if (kind == "svk") continue;
    for (i64 m : {0, -1})
      for (int build = 0; build < 2; ++build) {
        std::vector<T> C = C0;
        // m <= 0: nothing is read, not even the pointers.
        if (build == 0) call_product<T, b64>(kind, 1, 1, 1, m, 3, make<T>(1, 0), nullptr, {0}, nullptr, 7, C.data(), 8);
        else call_product<T, b32>(kind, 1, 1, 1, m, 3, make<T>(1, 0), nullptr, {0}, nullptr, 7, C.data(), 8);
        EXPECT_TRUE(same(C, C0)) << kind;
      }
    for (i64 n : {0, -2}) {
      std::vector<T> C = C0;
      const T inf = make<T>(std::numeric_limits<double>::infinity(), 0);
      call_product<T, b64>(kind, 1, 1, 1, 5, n, inf, A.values.data(), A.ptr, B.data(), 7, C.data(), 8);
      EXPECT_TRUE(same(C, C0)) << kind << " n=" << n;
    }
  }
  std::vector<T> x = random_vector<T>(rng, 3), x0 = x;
  call_solve<T, b64>(0, 0, 1, 0, nullptr, {0}, x.data());
  call_solve<T, b32>(0, 1, 1, -4, nullptr, {0}, x.data());
  EXPECT_TRUE(same(x, x0));
}

TYPED_TEST(Skyline, SmallCasesGiveTheirWrittenResults) {
  using T = TypeParam;
  constexpr bool cx = vt::is_complex<T>;
  const double inf = std::numeric_limits<double>::infinity();
  const T nan = nan_v<T>();
  auto V = [](double re, double im = 0) { return make<T>(re, im); };
  // One product call: m, n = 1 unless given, ldb = ldc = m.
  auto product = [](const std::string& kind, i64 oa, i64 ob, i64 nu, const sky<T>& A, T alpha, std::vector<T> B,
                    std::vector<T> C, i64 n = 1) {
    call_product<T, b64>(kind, oa, ob, nu, A.m, n, alpha, A.values.data(), A.ptr, B.data(), A.m, C.data(), A.m);
    return C;
  };
  const T p = V(2, cx ? 1 : 0), q = V(-3, cx ? 0.5 : 0), a = V(0.5, cx ? -0.25 : 0);
  const T b1 = V(1.5, cx ? 2 : 0), b2 = V(-0.75, cx ? 1 : 0), c1 = V(0.25), c2 = V(-1);
  const T alpha = V(1.25, cx ? -0.5 : 0);

  // mmgk, nonunit 0, along, profiles of length 1: C + t*alpha with t = 0, an infinite alpha gives
  // NaN; across: the axpy of count 0 writes nothing.
  {
    const sky<T> D = from_profiles<T>({{nan}, {nan}});
    const std::vector<T> C = product("mmgk", 1, 1, 0, D, V(inf), {b1, b2}, {c1, c2});
    EXPECT_TRUE(is_nan_v(C[0]) && is_nan_v(C[1]));
    const std::vector<T> C2 = product("mmgk", 0, 1, 0, D, V(inf), {b1, b2}, {c1, c2});
    EXPECT_TRUE(same(C2, std::vector<T>{c1, c2}));
  }
  // mmgk with the diagonal on a diagonal matrix: along C + (d*b)*alpha, across C + (alpha*b)*d.
  {
    const sky<T> D = from_profiles<T>({{p}, {q}});
    const std::vector<T> along = product("mmgk", 1, 1, 1, D, alpha, {b1, b2}, {c1, c2});
    const std::vector<T> across = product("mmgk", 1, 0, 1, D, alpha, {b1, b2}, {c1, c2});
    EXPECT_BITEQ(along[0], add_v(c1, mul_v(mul_v(b1, p), alpha)));
    EXPECT_BITEQ(along[1], add_v(c2, mul_v(mul_v(b2, q), alpha)));
    EXPECT_BITEQ(across[0], add_v(mul_v(mul_v(alpha, b1), p), c1));
    EXPECT_BITEQ(across[1], add_v(mul_v(mul_v(alpha, b2), q), c2));
  }
  // mmkk on profiles of length 1 leaves C unchanged whatever the diagonal holds (NaN here) and
  // whatever alpha is.
  {
    const sky<T> D = from_profiles<T>({{nan}, {nan}, {nan}});
    const std::vector<T> C = product("mmkk", 1, 1, 0, D, V(inf), {b1, b2, b1}, {c1, c2, c1});
    EXPECT_TRUE(same(C, std::vector<T>{c1, c2, c1}));
  }
  // mmsk, m = 2, profiles (p) and (a, q).
  {
    const sky<T> S = from_profiles<T>({{p}, {a, q}});
    const std::vector<T> C = product("mmsk", 0, 0, 1, S, alpha, {b1, b2}, {c1, c2});
    EXPECT_BITEQ(C[0], add_v(mul_v(mul_v(alpha, b2), a), add_v(c1, mul_v(mul_v(b1, p), alpha))));
    const T b12[] = {b1, b2}, aq[] = {a, q};
    EXPECT_BITEQ(C[1], add_v(c2, mul_v(core_dot(2, b12, aq), alpha)));
    const sky<T> S0 = from_profiles<T>({{nan}, {a, nan}});
    const std::vector<T> C0 = product("mmsk", 0, 0, 0, S0, alpha, {b1, b2}, {c1, c2});
    EXPECT_BITEQ(C0[0], add_v(mul_v(mul_v(alpha, b2), a), add_v(c1, mul_v(V(0), alpha))));
    EXPECT_BITEQ(C0[1], add_v(c2, mul_v(mul_v(b1, a), alpha)));
  }
  // mmkk, m = 2, profile 2 = (a, NaN): agreeing flags C1 += (-alpha*b2)*a... written out.
  {
    const sky<T> K = from_profiles<T>({{nan}, {a, nan}});
    const std::vector<T> C = product("mmkk", 1, 1, 0, K, alpha, {b1, b2}, {c1, c2});
    EXPECT_BITEQ(C[1], add_v(c2, mul_v(mul_v(b1, a), alpha)));
    EXPECT_BITEQ(C[0], add_v(mul_v(mul_v(negate(alpha), b2), a), c1));
    const std::vector<T> D = product("mmkk", 0, 1, 0, K, alpha, {b1, b2}, {c1, c2});
    EXPECT_BITEQ(D[1], add_v(c2, mul_v(mul_v(b1, a), negate(alpha))));
    EXPECT_BITEQ(D[0], add_v(mul_v(mul_v(alpha, b2), a), c1));
  }
  if constexpr (cx) {
    // The imaginary unit off the diagonal stays i in both terms of the symmetric product.
    const sky<T> S = from_profiles<T>({{V(0)}, {V(0, 1), V(0)}});
    const std::vector<T> C = product("mmsk", 0, 0, 1, S, V(1), {V(1), V(2)}, {V(0), V(0)});
    EXPECT_EQ(vt::re(C[1]), 0.0);
    EXPECT_EQ(vt::im(C[1]), 1.0);
    EXPECT_EQ(vt::re(C[0]), 0.0);
    EXPECT_EQ(vt::im(C[0]), 2.0);
  }
  // alpha = 0 still makes every call: an infinite profile value turns C into NaN through the axpy
  // (0*inf) and through the dot (inf*b times 0).
  {
    const sky<T> S = from_profiles<T>({{V(1)}, {V(inf), V(1)}});
    const std::vector<T> across = product("mmgk", 0, 1, 1, S, V(0), {b1, b2}, {c1, c2});
    EXPECT_TRUE(is_nan_v(across[0]));
    const std::vector<T> along = product("mmgk", 1, 1, 1, S, V(0), {b1, b2}, {c1, c2});
    EXPECT_TRUE(is_nan_v(along[1]));
    // A -0 in C takes +0 from the axpy's sum with +0 = (0*b)*1.
    const std::vector<T> z = product("mmgk", 0, 1, 1, from_profiles<T>({{V(1)}, {V(1), V(1)}}), V(0), {b1, b2},
                                     {V(-0.0), V(-0.0)});
    EXPECT_FALSE(std::signbit(vt::re(z[0])));
  }
}

TYPED_TEST(Skyline, SolveSmallCasesGiveTheirWrittenResults) {
  using T = TypeParam;
  constexpr bool cx = vt::is_complex<T>;
  const T nan = nan_v<T>();
  auto V = [](double re, double im = 0) { return make<T>(re, im); };
  auto solve = [](i64 oa, i64 ob, i64 nu, const sky<T>& A, std::vector<T> x) {
    std::vector<T> x32 = x;
    call_solve<T, b64>(oa, ob, nu, A.m, A.values.data(), A.ptr, x.data());
    call_solve<T, b32>(oa, ob, nu, A.m, A.values.data(), A.ptr, x32.data());
    EXPECT_TRUE(same(x, x32));
    return x;
  };
  const T p = V(2, cx ? 1 : 0), q = V(-3, cx ? 0.5 : 0), a = V(0.5, cx ? -0.25 : 0);
  const T x1 = V(1.5, cx ? 2 : 0), x2 = V(-0.75, cx ? 1 : 0);
  // m = 1: divided by d or left alone, both directions.
  for (i64 ob : {0, 1}) {
    EXPECT_BITEQ(solve(0, ob, 1, from_profiles<T>({{p}}), {x1})[0], model_quotient(x1, p));
    EXPECT_BITEQ(solve(0, ob, 0, from_profiles<T>({{nan}}), {x1})[0], x1);
  }
  // A unit diagonal matrix leaves x unchanged, whatever the diagonal holds.
  for (i64 ob : {0, 5}) {
    const std::vector<T> x = solve(0, ob, 0, from_profiles<T>({{nan}, {nan}, {nan}}), {x1, x2, x1});
    EXPECT_TRUE(same(x, std::vector<T>{x1, x2, x1}));
  }
  // m = 2, profiles (p) and (a, q): forward and backward.
  {
    const sky<T> A = from_profiles<T>({{p}, {a, q}});
    const std::vector<T> f = solve(4, -2, 1, A, {x1, x2});
    const T f1 = model_quotient(x1, p);
    EXPECT_BITEQ(f[0], f1);
    EXPECT_BITEQ(f[1], model_quotient(sub_v(x2, mul_v(f1, a)), q));
    const std::vector<T> b = solve(3, 0, 1, A, {x1, x2});
    const T b2 = model_quotient(x2, q);
    EXPECT_BITEQ(b[1], b2);
    // The axpy step through the core at the kernel's alignments (a vector's first element and the
    // profile's first value).
    std::vector<T> y{x1};
    model_axpy(1, negate(b2), &A.values[1], y.data());
    EXPECT_BITEQ(b[0], model_quotient(y[0], p));
  }
  // A zero diagonal gives the quotient's infinities or NaN and the solve runs on.
  {
    const std::vector<T> x = solve(0, 0, 1, from_profiles<T>({{V(0)}, {V(1), V(1)}}), {V(1), V(1)});
    EXPECT_TRUE(std::isinf(vt::re(x[0])) || is_nan_v(x[0]));
    EXPECT_TRUE(std::isinf(vt::re(x[1])) || is_nan_v(x[1]));
  }
  // A profile of length 0 (pointer 2 equal to pointer 3) is empty with a missing diagonal: no
  // value is read for it (NaN around it stays unread), its count is 0, a unit solve leaves x(2)
  // and a non-unit one divides by zero.
  {
    sky<T> A;
    A.m = 3;
    A.ptr = {1, 2, 2, 4};
    A.values = {p, a, q};
    for (i64 ob : {0, 1}) {
      const std::vector<T> u = solve(0, ob, 0, A, {x1, x2, x1});
      EXPECT_BITEQ(u[1], ob == 0 ? x2 : add_v(mul_v(negate(x1), a), x2));
      const std::vector<T> nu = solve(0, ob, 1, A, {x1, x2, x1});
      EXPECT_BITEQ(nu[1], model_quotient(ob == 0 ? x2 : add_v(mul_v(negate(model_quotient(x1, q)), a), x2), V(0)));
    }
    // Pointers going down (profile 2 of length -1) read the same way; profile 3 starts over at
    // the first position.
    A.ptr = {1, 2, 1, 3};
    A.values = {p, q};
    const std::vector<T> d = solve(0, 0, 0, A, {x1, x2, x1});
    EXPECT_BITEQ(d[1], x2);
    EXPECT_BITEQ(solve(0, 0, 1, A, {x1, x2, x1})[1], model_quotient(x2, V(0)));
  }
  if constexpr (cx) {
    // Forward with the imaginary unit off the diagonal subtracts i*x(1), not its conjugate.
    const std::vector<T> x = solve(0, 0, 0, from_profiles<T>({{V(1)}, {V(0, 1), V(1)}}), {V(1), V(0)});
    EXPECT_EQ(vt::re(x[1]), 0.0);
    EXPECT_EQ(vt::im(x[1]), -1.0);
  }
  if constexpr (std::is_same_v<T, vek_complex8>) {
    // The squared modulus of (1e30, 1e30) is formed in double: (1e30, 0) / d = (0.5, -0.5).
    const std::vector<T> x = solve(0, 0, 1, from_profiles<T>({{V(1e30, 1e30)}}), {V(1e30, 0)});
    EXPECT_EQ(x[0].re, 0.5f);
    EXPECT_EQ(x[0].im, -0.5f);
  }
}

// ---- the export list ----

TEST(SkylineExports, ListMatchesTheMemberTable) {
  std::vector<std::string> names;
  for (const char* prefix : {b64::prefix, b32::prefix})
    for (const std::string& code : member_codes) names.push_back(prefix + code);
  std::sort(names.begin(), names.end());
  const std::string path = std::string(VEK_SKYLINE_SOURCE_DIR) + "/tests/exports/expected/spblas_skyline.txt";
  // VEK_WRITE_EXPORT_LISTS=1 writes the list from the member table (after a change of the table).
  if (const char* w = std::getenv("VEK_WRITE_EXPORT_LISTS"); w && std::string(w) == "1") {
    std::ofstream out(path);
    for (const std::string& n : names) out << n << "\n";
  }
  std::ifstream in(path);
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.push_back(line);
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(listed, names) << "the committed list must be the member table's names, sorted";
}

}  // namespace
