// The small Cholesky and Bunch-Kaufman factorizations: the own loops bit for bit against a model
// of their order (successive subtractions in ascending k), every size against reference ?POTF2 and
// ?SYTF2 to a bound (values, info, ipiv), ?SYTRS solving with the kernels' factors, the threshold
// of each member seen through the core's entry counters, and the edge cases.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lapack_models.hpp"
#include "lapack_oracle.hpp"
#include "vek/blas2.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

template <class T>
using potrf_fn = void(const char*, const i64*, T*, const i64*, i64*);
template <class R>
using sytrf_fn = void(const char*, const i64*, R*, const i64*, i64*, i64*);
// The reference routines end with a size_t, the Fortran length of the UPLO string; the kernels'
// own types above have no such argument.
template <class T>
using potf2_fn = void(const char*, const i64*, T*, const i64*, i64*, size_t);
template <class R>
using sytf2_fn = void(const char*, const i64*, R*, const i64*, i64*, i64*, size_t);
template <class R>
using sytrs_fn = void(const char*, const i64*, const i64*, const R*, const i64*, const i64*, R*, const i64*, i64*,
                      size_t);

template <class T>
potrf_fn<T>* potrf(bool lower) {
  // The triangle is part of the symbol, as in vek_lapack_ps_qj_dpotrf_l_small, which is why the
  // tests may pass any uplo, even null.
  return vt::fn<potrf_fn<T>>(
      (std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + (lower ? "potrf_l_small" : "potrf_u_small")).c_str());
}
template <class R>
sytrf_fn<R>* sytrf(bool lower) {
  return vt::fn<sytrf_fn<R>>(
      (std::string("vek_lapack_ps_qj_") + vt::value<R>::letter + (lower ? "sytrf_l_small" : "sytrf_u_small")).c_str());
}

// Threshold of each member and the core entry whose calls show the core path.
struct potrf_member {
  i64 threshold;      // n at or above it takes the core path (0: none)
  const char* entry;  // counted entry that only the core path calls ("" for gemv)
};
template <class T>
potrf_member member(bool lower) {
  // These numbers repeat the switch points of the kernels and have to change together with them.
  // The single upper member has threshold 0 and stays in its own loops at every size.
  const char l = vt::value<T>::letter;
  if (l == 'c') return lower ? potrf_member{50, "cdotc"} : potrf_member{50, "cdotc"};
  if (l == 'd') return lower ? potrf_member{40, ""} : potrf_member{50, ""};
  if (l == 's') return lower ? potrf_member{50, "sscal"} : potrf_member{0, "sscal"};
  return lower ? potrf_member{40, "zher"} : potrf_member{40, "zdotc"};
}

// A Hermitian positive definite matrix with a strongly dominant real diagonal; the other triangle
// holds NaN, which no kernel may read.
template <class T>
std::vector<T> spd(i64 n, i64 lda, bool lower, uint64_t seed) {
  vt::Rng rng(seed);
  // Everything starts as NaN, the padding rows included, and only the stored triangle is filled
  // in.
  std::vector<T> a(lda * n, vt::make<T>(nan_value, nan_value));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i) {
      if (lower ? i < j : i > j) continue;
      T v;
      rng.fill(&v, 1);
      // The complex diagonal gets an imaginary part of 3, which the factorization has to ignore
      // and replace by zero.
      if (i == j) v = vt::make<T>(n + 1.0 + rng.uniform(0, 1), vt::is_complex<T> ? 3.0 : 0.0);
      a[i + j * lda] = v;
    }
  return a;
}

// The own loops' order: every target element loses conj(a)*x one product at a time, ascending k.
template <class T>
void potrf_model(i64 n, std::vector<T>& a, i64 lda, bool lower, i64& info) {
  using R = R_of<T>;
  auto A = [&](i64 i, i64 j) -> T& { return a[i + j * lda]; };
  for (i64 j = 0; j < n; ++j) {
    for (i64 t = j; t < n; ++t) {
      // One loop serves both triangles: t runs down column j for the lower factor and along row j
      // for the upper one, starting with the diagonal itself.
      T& e = lower ? A(t, j) : A(j, t);
      for (i64 k = 0; k < j; ++k) {
        const T c = lower ? A(j, k) : A(k, j);
        const T x = lower ? A(t, k) : A(k, t);
        // Each product is rounded and subtracted on its own; summing the products first would give
        // other bits. For the lower matrix with 4, 2, 5 the first column becomes 2, 1, then 5 -
        // 1*1 = 4 gives the last pivot 2.
        e = model::sub(e, model::mul(model::conj(c), x));
      }
    }
    const R d = vt::re(A(j, j));
    // Written as a negated comparison so that a NaN pivot fails as well as a zero or negative one.
    // The failing value stays on the diagonal with its imaginary part cleared, and info is its
    // 1-based position.
    if (!(d > 0)) {
      A(j, j) = vt::make<T>(d, 0);
      info = j + 1;
      return;
    }
    const R s = std::sqrt(d);
    A(j, j) = vt::make<T>(s, 0);
    // The column is multiplied by the rounded reciprocal, not divided by s, and the bit comparison
    // depends on it.
    const R r = R(1) / s;
    for (i64 t = j + 1; t < n; ++t) {
      T& e = lower ? A(t, j) : A(j, t);
      e = model::scale(e, r);
    }
  }
}

// Declared early because a Potrf test below also factors symmetric matrices.
template <class R>
std::vector<R> symmetric(i64 n, i64 lda, bool lower, uint64_t seed);

template <class T>
class Potrf : public ::testing::Test {};
using AllTypes = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Potrf, AllTypes);

TYPED_TEST(Potrf, OwnLoopsFollowTheirOrderAndCoreMatchesPotf2) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* ref = lapack_oracle::get<T, potf2_fn<T>>("potf2");
  for (bool lower : {true, false}) {
    auto* f = potrf<T>(lower);
    const potrf_member mem = member<T>(lower);
    // The pairs 39, 40 and 49, 50 lie on both sides of the switch points in member().
    for (i64 n : {1, 2, 3, 4, 5, 7, 8, 9, 16, 19, 20, 33, 39, 40, 49, 50, 64}) {
      const i64 lda = n + 3;
      auto a = spd<T>(n, lda, lower, 100 + n), m = a, r = a;
      i64 info = 0, minfo = 0, rinfo = 0;
      f(nullptr, &n, a.data(), &lda, &info);  // uplo is not read
      ref(lower ? "L" : "U", &n, r.data(), &lda, &rinfo, 1);
      EXPECT_EQ(info, 0) << n;
      EXPECT_EQ(rinfo, 0);
      // the reference leaves the other triangle alone too: compare only the stored one
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < n; ++i)
          if (lower ? i < j : i > j) r[i + j * lda] = a[i + j * lda] = vt::make<T>(0, 0);
      EXPECT_LT(model::rel_diff(a, r), 64 * std::numeric_limits<R>::epsilon()) << n << " lower " << lower;
      // From the threshold on, the work goes through the core, whose order the model does not
      // describe, so only the bound against the reference applies there.
      const bool own = mem.threshold == 0 || n < mem.threshold;
      if (own) {
        potrf_model<T>(n, m, lda, lower, minfo);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < n; ++i)
            if (lower ? i < j : i > j) m[i + j * lda] = vt::make<T>(0, 0);
        EXPECT_TRUE(model::same(a, m)) << n << " lower " << lower;
      }
    }
  }
}

TYPED_TEST(Potrf, FailureStateAndInfo) {
  using T = TypeParam;
  auto* ref = lapack_oracle::get<T, potf2_fn<T>>("potf2");
  for (bool lower : {true, false}) {
    auto* f = potrf<T>(lower);
    // The small orders fail in the own loops and 55 fails beyond every threshold; 45 lies on the
    // core path only for the members that switch at 40.
    for (i64 n : {3, 6, 45, 55}) {
      const i64 lda = n;
      auto a = spd<T>(n, lda, lower, 7 + n);
      // The element at index (2, 2) is the third pivot, hence the expected info of 3.
      a[2 + 2 * lda] = vt::make<T>(-50.0 * n, 1.0);  // third leading minor indefinite
      auto r = a, before = a;
      i64 info = 0, rinfo = 0;
      f("L", &n, a.data(), &lda, &info);
      ref(lower ? "L" : "U", &n, r.data(), &lda, &rinfo, 1);
      EXPECT_EQ(info, 3) << n;
      EXPECT_EQ(rinfo, 3);
      EXPECT_EQ(vt::im(a[2 + 2 * lda]), 0.0);
      EXPECT_LT(vt::re(a[2 + 2 * lda]), 0.0);
      // later columns (rows) are as passed, except on the right-looking path of the double complex
      // lower kernel, whose earlier steps have updated the trailing triangle
      const bool right_looking = vt::value<T>::letter == 'z' && lower && n >= 40;
      for (i64 j = 3; j < n && !right_looking; ++j)
        for (i64 i = j; i < n; ++i) {
          // (i, j) names a lower element; the upper kernel stores the same entry mirrored at (j,
          // i).
          const i64 p = lower ? i + j * lda : j + i * lda;
          EXPECT_TRUE(vt::same_bits(a[p], before[p])) << n << " " << i << " " << j;
        }
    }
  }
}

TYPED_TEST(Potrf, EdgeCases) {
  using T = TypeParam;
  for (bool lower : {true, false}) {
    auto* f = potrf<T>(lower);
    // n <= 0 reads and writes nothing
    for (i64 n : {0, -1}) {
      // The null matrix would fault if it were read, and 77 must survive: the kernels do not clear
      // info.
      i64 info = 77, lda = 1;
      f("L", &n, nullptr, &lda, &info);
      EXPECT_EQ(info, 77);
    }
    // n = 1
    struct Case {
      double re, im, want_re;
      i64 info;
    };
    // 4 + 7i gives the root 2 and leaves info at 5, which shows that success does not write it. 0
    // and -1 stay on the diagonal, lose their imaginary part and set info to 1.
    for (Case c : {Case{4.0, 7.0, 2.0, 5}, Case{0.0, 1.0, 0.0, 1}, Case{-1.0, 1.0, -1.0, 1}}) {
      const i64 n = 1, lda = 1;
      T a = vt::make<T>(c.re, c.im);
      i64 info = 5;
      f("U", &n, &a, &lda, &info);
      EXPECT_EQ(info, c.info);
      EXPECT_EQ(vt::re(a), c.want_re);
      EXPECT_EQ(vt::im(a), 0.0);
    }
    {
      const i64 n = 1, lda = 1;
      // NaN is not greater than zero, so it has to be reported as a failed pivot instead of
      // passing into the root.
      T a = vt::make<T>(nan_value, 2.0);
      i64 info = 0;
      f("U", &n, &a, &lda, &info);
      EXPECT_EQ(info, 1);
      EXPECT_TRUE(std::isnan(vt::re(a)));
    }
  }
}

TYPED_TEST(Potrf, ThresholdsSwitchToTheCore) {
  using T = TypeParam;
  for (bool lower : {true, false}) {
    auto* f = potrf<T>(lower);
    const potrf_member mem = member<T>(lower);
    if (mem.threshold == 0) continue;
    // One order on each side of the switch: the last that stays in the own loops and the first
    // that goes to the core.
    for (i64 n : {mem.threshold - 1, mem.threshold}) {
      const i64 lda = n;
      auto a = spd<T>(n, lda, lower, 3);
      i64 info = 0;
      // Members without a named entry are observed through gemv recording, which must be on before
      // the kernel runs and is turned off after the count is read.
      vek_core_test_record_gemv(1);
      // Entry counters are cumulative, so the calls of this run are a difference.
      const i64 before = mem.entry[0] ? vek_core_test_entry_calls(mem.entry) : 0;
      f("L", &n, a.data(), &lda, &info);
      const i64 calls = mem.entry[0] ? vek_core_test_entry_calls(mem.entry) - before : vek_core_test_gemv_calls();
      vek_core_test_record_gemv(0);
      EXPECT_EQ(info, 0);
      const bool core = n >= mem.threshold;
      EXPECT_EQ(calls > 0, core) << n << " lower " << lower;
    }
  }
}

// The factorizations never ask the reproducibility question.
TYPED_TEST(Potrf, NeverAskTheReproducibilityMode) {
  using T = TypeParam;
  const int64_t before = vek_core_test_cbwr_calls();
  for (bool lower : {true, false})
    for (i64 n : {5, 60}) {
      auto a = spd<T>(n, n, lower, 1);
      i64 info = 0;
      potrf<T>(lower)("L", &n, a.data(), &n, &info);
    }
  if constexpr (!vt::is_complex<T>) {
    for (bool lower : {true, false}) {
      const i64 n = 6;
      auto a = symmetric<T>(n, n, lower, 2);
      std::vector<i64> ipiv(n);
      i64 info = 0;
      sytrf<T>(lower)("L", &n, a.data(), &n, ipiv.data(), &info);
    }
  }
  EXPECT_EQ(vek_core_test_cbwr_calls(), before);
}

TEST(Potrf, SingleComplexUpperScalesThroughTheCoreAtEverySize) {
  auto* f = potrf<vek_complex8>(false);
  for (i64 n : {1, 2, 10, 60}) {
    auto a = spd<vek_complex8>(n, n, false, 9);
    i64 info = 0;
    const i64 before = vek_core_test_entry_calls("csscal");
    f("U", &n, a.data(), &n, &info);
    // Each row but the last has elements to the right of its diagonal to scale, which makes n - 1
    // calls, and none for n = 1.
    EXPECT_EQ(vek_core_test_entry_calls("csscal") - before, n - 1);
  }
}

TEST(Potrf, SingleComplexLowerOrganisationsAgree) {
  auto* f = potrf<vek_complex8>(true);
  const i64 n19 = 19, n20 = 20, lda = 20;
  auto a20 = spd<vek_complex8>(20, lda, true, 4);
  // The leading 19 by 19 block of a lower factor depends only on the same block of the matrix, so
  // orders 19 and 20 must agree there bit for bit if both do the same operations. Row 19 exists
  // only in the larger run and is left out.
  auto a19 = a20;
  i64 info = 0;
  f("L", &n19, a19.data(), &lda, &info);
  f("L", &n20, a20.data(), &lda, &info);
  for (i64 j = 0; j < 19; ++j)
    for (i64 i = j; i < 19; ++i) EXPECT_BITEQ(a19[i + j * lda], a20[i + j * lda]) << i << " " << j;
}

// ---- Bunch-Kaufman ----

template <class R>
std::vector<R> symmetric(i64 n, i64 lda, bool lower, uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<R> a(lda * n, R(nan_value));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i)
      if (lower ? i >= j : i <= j) a[i + j * lda] = R(rng.uniform(-1, 1));
  return a;
}

template <class R>
class Sytrf : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Sytrf, RealTypes);

TYPED_TEST(Sytrf, MatchesSytf2AndSolves) {
  using R = TypeParam;
  auto* ref = lapack_oracle::get<R, sytf2_fn<R>>("sytf2");
  auto* trs = lapack_oracle::get<R, sytrs_fn<R>>("sytrs");
  for (bool lower : {true, false}) {
    auto* f = sytrf<R>(lower);
    for (i64 n : {1, 2, 3, 5, 8, 13, 17, 30, 44, 45, 59, 60, 64}) {
      const i64 lda = n + 2;
      auto a = symmetric<R>(n, lda, lower, 50 + n), r = a, a0 = a;
      // The two fill values differ, so an entry that both routines left unwritten would still fail
      // the comparison.
      std::vector<i64> ipiv(n, -99), rpiv(n, -98);
      i64 info = 0, rinfo = 0;
      f(nullptr, &n, a.data(), &lda, ipiv.data(), &info);  // uplo is not read
      ref(lower ? "L" : "U", &n, r.data(), &lda, rpiv.data(), &rinfo, 1);
      EXPECT_EQ(info, rinfo) << n;
      EXPECT_EQ(ipiv, rpiv) << n << " lower " << lower;
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < n; ++i)
          if (lower ? i < j : i > j) r[i + j * lda] = a[i + j * lda] = 0;
      EXPECT_LT(model::rel_diff(a, r), 1e4 * std::numeric_limits<R>::epsilon()) << n << " lower " << lower;
      // solve A x = b with the kernel's factors; the residual of the original matrix
      const i64 nrhs = 1, ldb = n;
      std::vector<R> b(n), x(n);
      for (i64 i = 0; i < n; ++i) b[i] = R(1 + i % 3);
      x = b;
      i64 sinfo = 0;
      trs(lower ? "L" : "U", &n, &nrhs, a.data(), &lda, ipiv.data(), x.data(), &ldb, &sinfo, 1);
      double worst = 0, bnorm = 0, xnorm = 0;
      for (i64 i = 0; i < n; ++i) {
        double s = 0;
        for (i64 k = 0; k < n; ++k) {
          // Only one triangle of the original holds numbers, so an element from the other one is
          // read at its mirrored position.
          const i64 p = (lower ? i >= k : i <= k) ? i + k * lda : k + i * lda;
          s += double(a0[p]) * x[k];
        }
        worst = std::max(worst, std::fabs(s - b[i]));
        bnorm = std::max(bnorm, double(std::fabs(b[i])));
        xnorm = std::max(xnorm, double(std::fabs(x[i])));
      }
      // No element of the matrix exceeds 1 in size, so n * xnorm bounds the product A x, and the
      // quotient is a relative backward error.
      EXPECT_LT(worst / (bnorm + n * xnorm), 1e3 * std::numeric_limits<R>::epsilon()) << n;
    }
  }
}


// The Bunch-Kaufman steps in their order, on whole columns: 1x1 updates A(i,c) - A(i,k)*(r*A(c,k))
// (the upper double blocks of eight: (A(i,k)*r)*A(j,k) above a block), then the multipliers times
// r; 2x2 updates with u, v as the kernels form them.
template <class R>
void sytrf_model(i64 n, std::vector<R>& a, i64 lda, bool lower, std::vector<i64>& ipiv, i64& info) {
  // Indices are 1-based here, so k and kp can be stored in ipiv as they are.
  auto A = [&](i64 i, i64 j) -> R& { return a[(i - 1) + (j - 1) * lda]; };
  const R alpha = R(0.6403882032022076);
  const bool blocks = !lower && sizeof(R) == 8;
  // The lower factorization walks from the first column to the last, the upper one from the last
  // to the first; each pass moves k by the size of its pivot.
  for (i64 k = lower ? 1 : n; lower ? k <= n : k >= 1;) {
    const R absakk = std::fabs(A(k, k));
    R colmax = 0;
    i64 imax = lower ? k + 1 : 1;
    for (i64 i = lower ? k + 1 : 1; i <= (lower ? n : k - 1); ++i)
      if (std::fabs(A(i, k)) > colmax) colmax = std::fabs(A(i, k)), imax = i;
    // Writing the maximum this way makes a NaN diagonal lose to colmax, so a NaN above an
    // otherwise zero column counts as a zero column.
    if ((absakk > colmax ? absakk : colmax) == 0) {
      // Only the first zero column met is recorded and the factorization goes on. For a zero
      // matrix of order 3 that is column 1 in the lower case and 3 in the upper.
      if (info == 0) info = k;
      ipiv[k - 1] = k;
      k += lower ? 1 : -1;
      continue;
    }
    i64 kp = k;
    int order = 1;
    // A diagonal that is large enough against its column is taken as a 1x1 pivot at once. The
    // negated form sends a NaN diagonal on to the row search.
    if (!(absakk >= alpha * colmax)) {
      R rowmax = 0;
      auto at = [&](i64 i, i64 j) {
        return std::fabs(lower ? (i >= j ? A(i, j) : A(j, i)) : (i <= j ? A(i, j) : A(j, i)));
      };
      // The scan of row imax includes column k, so rowmax is at least colmax and the division
      // below has no zero divisor.
      for (i64 j = lower ? k : 1; j <= (lower ? n : k); ++j)
        if (j != imax && at(imax, j) > rowmax) rowmax = at(imax, j);
      if (absakk >= (alpha * colmax) * (colmax / rowmax))
        kp = k;
      else if (std::fabs(A(imax, imax)) >= rowmax * alpha)
        kp = imax;
      else
        kp = imax, order = 2;
    }
    // kk is the column that trades places with kp: k itself for a 1x1 pivot, the second column of
    // the pair for a 2x2 one.
    const i64 kk = lower ? k + order - 1 : k - order + 1;
    if (kp != kk) {
      if (lower) {
        if (order == 2) std::swap(A(k + 1, k), A(kp, k));
        // Between kk and kp only one triangle is stored, so a piece of column kk is exchanged with
        // a piece of row kp.
        for (i64 j = kk + 1; j < kp; ++j) std::swap(A(j, kk), A(kp, j));
        for (i64 i = kp + 1; i <= n; ++i) std::swap(A(i, kk), A(i, kp));
      } else {
        for (i64 i = 1; i < kp; ++i) std::swap(A(i, kk), A(i, kp));
        for (i64 j = kp + 1; j < kk; ++j) std::swap(A(j, kk), A(kp, j));
        if (order == 2) std::swap(A(k - 1, k), A(kp, k));
      }
      std::swap(A(kk, kk), A(kp, kp));
    }
    if (order == 1) {
      ipiv[k - 1] = kp;
      // Lower example with diagonal 1, 4 and 2 below: after the interchange the pivot is 4 and r =
      // 0.25, the other diagonal becomes 1 - 2*(0.25*2) = 0 and the multiplier 2*0.25 = 0.5.
      const R r = R(1) / A(k, k);
      if (lower) {
        for (i64 c = k + 1; c <= n; ++c)
          for (i64 i = c; i <= n; ++i) A(i, c) = A(i, c) - A(i, k) * (r * A(c, k));
        // Column k is scaled only after the trailing update, which needs its unscaled values in
        // both factors.
        for (i64 i = k + 1; i <= n; ++i) A(i, k) = A(i, k) * r;
        k += 1;
      } else {
        for (i64 j = 1; j < k; ++j) {
          // For k = 18 the full blocks cover columns 1 to 16. Column 10 lies in the block that
          // starts at 9, so rows 1 to 8 use the first grouping and rows 9 and 10 the second;
          // column 17 is a remainder and starts its own.
          const i64 first = blocks && j <= (k - 1) / 8 * 8 ? (j - 1) / 8 * 8 + 1 : j;
          for (i64 i = 1; i <= j; ++i)
            A(i, j) = A(i, j) - (i < first ? (A(i, k) * r) * A(j, k) : A(i, k) * (A(j, k) * r));
        }
        for (i64 i = 1; i < k; ++i) A(i, k) = A(i, k) * r;
        k -= 1;
      }
    } else if (lower) {
      // The same negative index in both entries marks a 2x2 pivot; -kp is stored even if no rows
      // were exchanged.
      ipiv[k - 1] = ipiv[k] = -kp;
      if (k < n - 1) {
        // The 2x2 block is inverted after dividing by its off-diagonal b; p, q and w have to be
        // formed in this grouping to reproduce the kernels' rounding.
        const R b = A(k + 1, k), p = A(k + 1, k + 1) / b, q = A(k, k) / b, w = R(1) / (A(k, k) * p - b);
        for (i64 j = k + 2; j <= n; ++j) {
          const R u = (p * A(j, k) - A(j, k + 1)) * w, v = (A(j, k + 1) * q - A(j, k)) * w;
          for (i64 i = j; i <= n; ++i) A(i, j) = (A(i, j) - A(i, k) * u) - A(i, k + 1) * v;
          // The multipliers are stored only after column j is updated, because the row i = j still
          // reads the old values. Later columns read rows further down, which are untouched so
          // far.
          A(j, k) = u, A(j, k + 1) = v;
        }
      }
      k += 2;
    } else {
      ipiv[k - 1] = ipiv[k - 2] = -kp;
      if (k > 2) {
        const R b = A(k - 1, k), p = A(k, k) / b, q = A(k - 1, k - 1) / b, w = R(1) / (A(k - 1, k - 1) * p - b);
        // Columns run downwards here for the same reason: each update reads rows 1 to j, and only
        // rows above j are needed afterwards.
        for (i64 j = k - 2; j >= 1; --j) {
          const R u = (p * A(j, k - 1) - A(j, k)) * w, v = (A(j, k) * q - A(j, k - 1)) * w;
          for (i64 i = 1; i <= j; ++i) A(i, j) = (A(i, j) - A(i, k - 1) * u) - A(i, k) * v;
          A(j, k - 1) = u, A(j, k) = v;
        }
      }
      k -= 2;
    }
  }
}

TYPED_TEST(Sytrf, FollowsItsOrderBitForBit) {
  using R = TypeParam;
  for (bool lower : {true, false}) {
    if (sizeof(R) == 4 && !lower) continue;  // the single upper association is free
    auto* f = sytrf<R>(lower);
    for (i64 n : {1, 2, 3, 7, 9, 17, 30, 44, 45, 59, 60}) {
      const i64 lda = n + 1;
      auto a = symmetric<R>(n, lda, lower, 70 + n), m = a;
      // Every third diagonal element is made small against its neighbours, in the matrix and in
      // the model's copy alike.
      for (i64 j = 0; j < n; j += 3) a[j + j * lda] = m[j + j * lda] = R(0.01);  // some 2x2 pivots
      std::vector<i64> ipiv(n), mpiv(n);
      i64 info = 0, minfo = 0;
      f(nullptr, &n, a.data(), &lda, ipiv.data(), &info);
      sytrf_model<R>(n, m, lda, lower, mpiv, minfo);
      EXPECT_EQ(ipiv, mpiv) << n << " lower " << lower;
      EXPECT_EQ(info, minfo);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < n; ++i)
          if (lower ? i >= j : i <= j) EXPECT_BITEQ(a[i + j * lda], m[i + j * lda]) << n << " " << i << " " << j;
    }
  }
}

TYPED_TEST(Sytrf, EdgeCases) {
  using R = TypeParam;
  auto* lo = sytrf<R>(true);
  auto* up = sytrf<R>(false);
  {  // n <= 0
    const i64 n = 0, lda = 1;
    i64 info = 5, piv = 9;
    lo("L", &n, nullptr, &lda, &piv, &info);
    EXPECT_EQ(info, 5);
    EXPECT_EQ(piv, 9);
  }
  {  // zero matrix of order 3
    const i64 n = 3, lda = 3;
    for (bool lower : {true, false}) {
      std::vector<R> a(9, R(0));
      std::vector<i64> ipiv(3);
      i64 info = 0;
      (lower ? lo : up)("L", &n, a.data(), &lda, ipiv.data(), &info);
      EXPECT_EQ(ipiv, (std::vector<i64>{1, 2, 3}));
      EXPECT_EQ(info, lower ? 1 : 3);
      // The preset -4 stays, because a zero column sets info only when it is still 0.
      i64 kept = -4;
      (lower ? lo : up)("L", &n, a.data(), &lda, ipiv.data(), &kept);
      EXPECT_EQ(kept, -4);
    }
  }
  {  // lower n = 2: interchange, then a zero column
    const i64 n = 2, lda = 2;
    // The arrays are stored by columns, so the NaN sits at row 1, column 2, outside the lower
    // triangle.
    std::vector<R> a{1, 2, R(nan_value), 4};
    std::vector<i64> ipiv(2);
    i64 info = 0;
    lo("L", &n, a.data(), &lda, ipiv.data(), &info);
    EXPECT_EQ(a[0], R(4));
    EXPECT_EQ(a[1], R(0.5));
    EXPECT_EQ(a[3], R(0));
    EXPECT_EQ(ipiv, (std::vector<i64>{2, 2}));
    EXPECT_EQ(info, 2);
  }
  {  // upper n = 2: no interchange, then a zero column
    const i64 n = 2, lda = 2;
    // The pivot 4 beats 2, so r = 0.25: the multiplier is 0.5 and the first diagonal becomes 1 -
    // 2*(2*0.25) = 0, which reports column 1.
    std::vector<R> a{1, R(nan_value), 2, 4};
    std::vector<i64> ipiv(2);
    i64 info = 0;
    up("U", &n, a.data(), &lda, ipiv.data(), &info);
    EXPECT_EQ(a[2], R(0.5));
    EXPECT_EQ(a[0], R(0));
    EXPECT_EQ(a[3], R(4));
    EXPECT_EQ(ipiv, (std::vector<i64>{1, 2}));
    EXPECT_EQ(info, 1);
  }
  {  // lower n = 2: a 2x2 pivot without interchange
    const i64 n = 2, lda = 2;
    // Both diagonals are 0 and the off-diagonal is 1, so neither 1x1 choice passes its test. Row 2
    // is already in place, and with nothing left to update the block stays as it was.
    std::vector<R> a{0, 1, R(nan_value), 0};
    auto before = a;
    std::vector<i64> ipiv(2);
    i64 info = 0;
    lo("L", &n, a.data(), &lda, ipiv.data(), &info);
    EXPECT_EQ(ipiv, (std::vector<i64>{-2, -2}));
    EXPECT_EQ(info, 0);
    EXPECT_EQ(a[0], before[0]);
    EXPECT_EQ(a[1], before[1]);
    EXPECT_EQ(a[3], before[3]);
  }
  {  // ties pick the first row; a NaN below the diagonal never wins; NaN diagonal of a zero column
    const i64 n = 3, lda = 3;
    // 2 and -2 tie in size below a small diagonal, and the reference's choice of row decides the
    // expected ipiv.
    std::vector<R> a{R(0.1), 2, -2, 0, 1, 0, 0, 0, 1};
    std::vector<i64> ipiv(3);
    i64 info = 0;
    lo("L", &n, a.data(), &lda, ipiv.data(), &info);
    std::vector<R> r{R(0.1), 2, -2, 0, 1, 0, 0, 0, 1};
    std::vector<i64> rpiv(3);
    i64 rinfo = 0;
    lapack_oracle::get<R, sytf2_fn<R>>("sytf2")("L", &n, r.data(), &lda, rpiv.data(), &rinfo, 1);
    EXPECT_EQ(ipiv, rpiv);
    std::vector<R> z{R(nan_value), 0, 0, 0, 1, 0, 0, 0, 1};
    info = 0;
    lo("L", &n, z.data(), &lda, ipiv.data(), &info);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(ipiv[0], 1);
  }
}

TYPED_TEST(Sytrf, CoreCallsAtTheThresholds) {
  using R = TypeParam;
  const bool single = sizeof(R) == 4;
  // lower: double scales through dscal from 45, single updates through ssyr from 60
  const char* entry = single ? "ssyr" : "dscal";
  const i64 threshold = single ? 60 : 45;
  auto* f = sytrf<R>(true);
  for (i64 n : {threshold - 1, threshold}) {
    const i64 lda = n;
    auto a = symmetric<R>(n, lda, true, 11);
    auto b = a;
    // Diagonals from 4 upwards dominate off-diagonals between -1 and 1, which keeps one column per
    // step and makes the number of calls predictable.
    for (i64 i = 0; i < n; ++i) a[i + i * lda] = b[i + i * lda] = R(4 + i);  // 1x1 pivots, no zero column
    std::vector<i64> ipiv(n);
    i64 info = 0;
    const i64 before = vek_core_test_entry_calls(entry);
    f("L", &n, a.data(), &lda, ipiv.data(), &info);
    const i64 calls = vek_core_test_entry_calls(entry) - before;
    // The last column has nothing after it to scale or update, hence n - 1 calls from the
    // threshold on and none below it.
    EXPECT_EQ(calls, n >= threshold ? n - 1 : 0) << n;
  }
  if (single) {  // the upper single kernel scales through sscal at every size
    auto* u = sytrf<R>(false);
    for (i64 n : {2, 5}) {
      // Even a purely diagonal matrix goes through the scaling call: the zeros above each pivot
      // are not skipped.
      std::vector<R> a(n * n, 0);
      for (i64 i = 0; i < n; ++i) a[i + i * n] = R(3 + i);
      std::vector<i64> ipiv(n);
      i64 info = 0;
      const i64 before = vek_core_test_entry_calls("sscal");
      u("U", &n, a.data(), &n, ipiv.data(), &info);
      EXPECT_EQ(vek_core_test_entry_calls("sscal") - before, n - 1);
    }
  }
}

}  // namespace
