// The norms of general, symmetric and Hermitian matrices: bit for bit against scalar models of the
// fixed partial-sum orders, against reference LAPACK (bit for bit where its order is the same:
// "M", "F", and the real infinity-norm; to a bound for the others), and the edge cases.
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;

template <class T>
using lange_fn = R_of<T>(const char*, const i64*, const i64*, const T*, const i64*, R_of<T>*);
template <class T>
using lansy_fn = R_of<T>(const char*, const char*, const i64*, const T*, const i64*, R_of<T>*);
template <class T>
using ref_lange_fn = R_of<T>(const char*, const i64*, const i64*, const T*, const i64*, R_of<T>*, size_t);
template <class T>
using ref_lansy_fn = R_of<T>(const char*, const char*, const i64*, const T*, const i64*, R_of<T>*, size_t, size_t);
// Updates scale and sumsq in place so that scale^2 * sumsq grows by the squares of the vector's
// entries; the models chain calls over the columns, starting from (0, 1), which stands for a sum
// of 0.
template <class T>
using ref_lassq_fn = void(const i64*, const T*, const i64*, R_of<T>*, R_of<T>*);

template <class T>
lange_fn<T>* lange() {
  return vt::fn<lange_fn<T>>((std::string("vek_lapack_ps_qj_x") + vt::value<T>::letter + "lange").c_str());
}
template <class T>
lansy_fn<T>* lansy(bool herm) {
  return vt::fn<lansy_fn<T>>(
      (std::string("vek_lapack_ps_qj_x") + vt::value<T>::letter + (herm ? "lanhe" : "lansy")).c_str());
}

// ---- the models ----
// Magnitude: sign cleared; complex moduli unscaled in double (single) or 80-bit (double), rounded once.
float mag(float x) { return std::fabs(x); }
double mag(double x) { return std::fabs(x); }
// The product of two 24-bit significands fits a double exactly, so only the sum, the root and the
// final conversion round. The volatile locals make each result settle in its own type before the
// next step.
float mag(vek_complex8 x) {
  volatile double s = double(x.re) * double(x.re) + double(x.im) * double(x.im);
  volatile double r = std::sqrt(double(s));
  return float(r);
}
// The wider exponent range holds squares that would leave the range of a double: 1e300 squared is
// 1e600.
double mag(vek_complex16 x) {
  volatile long double s = (long double)x.re * x.re + (long double)x.im * x.im;
  volatile long double r = std::sqrt((long double)s);
  return double(r);
}

// The order of the additions decides the last bits, so it is spelled out: in single, lanes 0 and
// 2, lanes 1 and 3, then the two halves; in double, just the two lanes.
template <class R>
R lanes_summed(const R* l) {
  if constexpr (sizeof(R) == 8)
    return l[0] + l[1];
  else
    return (l[0] + l[2]) + (l[1] + l[3]);
}

// lange's one-norm column sum: eight vector partials per main step of 8*L rows, combined
// ((p1+p2)+(p3+p4))+((p5+p6)+(p7+p8)) lane by lane, one-vector steps into that vector, the rest
// into a scalar, the sum scalar + lanes.
template <class T>
R_of<T> model_column_sum(const T* a, i64 m) {
  using R = R_of<T>;
  // A 16-byte vector holds 4 floats or 2 doubles, so a main step takes 32 rows in single and 16 in
  // double. With m = 67 in single, two main steps reach row 64, no whole vector fits in the last
  // three rows, and these go to the scalar sum.
  constexpr int L = 16 / sizeof(R);
  R p[8][L] = {}, acc[L] = {};
  i64 i = 0;
  for (; i + 8 * L <= m; i += 8 * L)
    for (int k = 0; k < 8; ++k)
      for (int l = 0; l < L; ++l) p[k][l] = p[k][l] + mag(a[i + k * L + l]);
  if (m >= 8 * L)
    for (int l = 0; l < L; ++l)
      acc[l] = ((p[0][l] + p[1][l]) + (p[2][l] + p[3][l])) + ((p[4][l] + p[5][l]) + (p[6][l] + p[7][l]));
  for (; i + L <= m; i += L)
    for (int l = 0; l < L; ++l) acc[l] = acc[l] + mag(a[i + l]);
  // The leftover rows have a sum of their own, joined to the lanes only at the end; adding them to
  // the lane total one by one could round differently.
  R r = 0;
  for (; i < m; ++i) r = r + mag(a[i]);
  return r + lanes_summed(acc);
}

// lansy's run: main steps of eight entries into two vector partials (even and odd vectors), the
// running sum in lane 1 of the first; the rest one by one; work gets every magnitude.
template <class T>
R_of<T> model_run(const T* a, i64 n, R_of<T> s, R_of<T>* work) {
  using R = R_of<T>;
  constexpr int L = 16 / sizeof(R);
  i64 i = 0;
  if (n >= 8) {
    // Eight entries are two vectors in single and four in double, where v % 2 sends vectors 0 and
    // 2 to the first partial and 1 and 3 to the second. The incoming s is placed before any entry
    // is added, so it takes part in the rounding from the start.
    R part[2][L] = {};
    part[0][0] = s;
    for (; i + 8 <= n; i += 8)
      for (int v = 0; v < 8 / L; ++v)
        for (int l = 0; l < L; ++l) {
          const R t = mag(a[i + v * L + l]);
          part[v % 2][l] = part[v % 2][l] + t;
          // Each stored entry also stands for its mirror image, so the same magnitude goes to the
          // other row's sum.
          work[i + v * L + l] = work[i + v * L + l] + t;
        }
    R sum[L];
    for (int l = 0; l < L; ++l) sum[l] = part[0][l] + part[1][l];
    s = lanes_summed(sum);
  }
  for (; i < n; ++i) {
    const R t = mag(a[i]);
    s = s + t;
    work[i] = work[i] + t;
  }
  return s;
}

// A NaN sum replaces the value, and once the value is NaN no comparison s > value holds, so only
// another NaN can follow it: the result stays NaN whatever comes later.
template <class R>
void keep(R& value, R s) {
  if (s > value || std::isnan(s)) value = s;
}

template <class T>
R_of<T> model_lange(char norm, i64 m, i64 n, const T* a, i64 lda, R_of<T>* work) {
  using R = R_of<T>;
  // Only exact zeros return here. Negative sizes go on, and for 'I' that matters: with m > 0 and n
  // < 0 work is still cleared before the empty column loop.
  if (m == 0 || n == 0) return 0;
  // Clearing bit 0x20 folds letters to upper case but turns the digit '1' (0x31) into 0x11, so the
  // test for '1' looks at norm itself.
  const char up = norm & ~0x20;
  R value = 0;
  if (up == 'M') {
    bool nan = false;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        const R t = mag(a[i + j * lda]);
        // std::max(value, t) keeps value when t is NaN, so NaN is tracked in a flag of its own.
        nan = nan || std::isnan(t);
        value = std::max(value, t);
      }
    return nan ? std::numeric_limits<R>::quiet_NaN() : value;
  }
  if (up == 'O' || norm == '1') {
    for (i64 j = 0; j < n; ++j) keep(value, model_column_sum(a + j * lda, m));
    return value;
  }
  if (up == 'I') {
    if (m <= 0) return 0;
    for (i64 i = 0; i < m; ++i) work[i] = 0;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) work[i] = work[i] + mag(a[i + j * lda]);
    for (i64 i = 0; i < m; ++i) keep(value, work[i]);
    return value;
  }
  if (up == 'F' || up == 'E') {
    R scale = 0, sumsq = 1;
    const i64 one = 1;
    auto* lassq = lapack_oracle::get<T, ref_lassq_fn<T>>("lassq");
    for (i64 j = 0; j < n; ++j)
      if (m > 0) lassq(&m, a + j * lda, &one, &scale, &sumsq);
    return scale * std::sqrt(sumsq);
  }
  return 0;
}

// A Hermitian diagonal is real by definition, so its stored imaginary part is not looked at.
template <class T>
R_of<T> diag_mag(const T& d, bool herm) {
  if constexpr (vt::is_complex<T>)
    if (herm) return std::fabs(d.re);
  return mag(d);
}

template <class T>
R_of<T> model_lansy(char norm, bool upper, bool herm, i64 n, const T* a, i64 lda, R_of<T>* work) {
  using R = R_of<T>;
  if (n == 0) return 0;
  const char up = norm & ~0x20;
  auto at = [&](i64 i, i64 j) { return a + i + j * lda; };
  R value = 0;
  if (up == 'M') {
    bool nan = false;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) {
        const R t = i == j ? diag_mag(*at(i, j), herm) : mag(*at(i, j));
        nan = nan || std::isnan(t);
        value = std::max(value, t);
      }
    return nan ? std::numeric_limits<R>::quiet_NaN() : value;
  }
  // A symmetric or Hermitian matrix has equal row and column sums of magnitudes, so the one-norm
  // and the infinity-norm are one computation.
  if (up == 'I' || up == 'O' || norm == '1') {
    if (upper) {
      // No clearing is needed: column j adds only to work[0..j-1], set by earlier columns, and
      // then sets work[j]. The sums are final only after the last column, hence the separate loop
      // for the maximum. For rows (1, -2) and (-2, 4): work[0] = 1, then 1 + 2 = 3, work[1] = 2 +
      // 4 = 6, result 6.
      for (i64 j = 0; j < n; ++j) work[j] = model_run(at(0, j), j, R(0), work) + diag_mag(*at(j, j), herm);
      for (i64 i = 0; i < n; ++i) keep(value, work[i]);
      return value;
    }
    // Here work[j] gathers the entries left of the diagonal before column j is reached, so it must
    // start at 0. A column's sum is complete when its run ends and can be compared at once.
    for (i64 i = 0; i < n; ++i) work[i] = 0;
    for (i64 j = 0; j < n; ++j)
      keep(value, model_run(at(j + 1, j), n - j - 1, work[j] + diag_mag(*at(j, j), herm), work + j + 1));
    return value;
  }
  if (up == 'F' || up == 'E') {
    R scale = 0, sumsq = 1;
    const i64 one = 1;
    auto* lassq = lapack_oracle::get<T, ref_lassq_fn<T>>("lassq");
    for (i64 j = 0; j < n; ++j) {
      const i64 count = upper ? j : n - j - 1;
      if (count > 0) lassq(&count, upper ? at(0, j) : at(j + 1, j), &one, &scale, &sumsq);
    }
    // Doubling sumsq counts every off-diagonal entry twice, once for each triangle, before the
    // diagonal is added once. With n = 1 it becomes 2 while scale is still 0, so it adds nothing
    // to the norm.
    sumsq = sumsq + sumsq;
    if (herm) {
      for (i64 i = 0; i < n; ++i) {
        const R d = vt::re(*at(i, i));
        // A zero entry is skipped, as with scale still 0 it would give 0 / 0. A NaN passes this
        // test, fails t > scale and enters sumsq through the other branch, so the norm becomes
        // NaN.
        if (d != 0) {
          const R t = std::fabs(d);
          if (t > scale) {
            const R r = scale / t;
            // Moving to the larger t keeps scale^2 * sumsq: the old sum is multiplied by (scale /
            // t)^2 and the new entry counts 1. From scale = 0, sumsq = 2 and t = 3 it gives sumsq
            // = 1, scale = 3.
            sumsq = (sumsq * r) * r + 1;
            scale = t;
          } else {
            sumsq = sumsq + (t / scale) * (t / scale);
          }
        }
      }
    } else if (n > 0) {
      const i64 step = lda + 1;
      lassq(&n, a, &step, &scale, &sumsq);
    }
    return scale * std::sqrt(sumsq);
  }
  return 0;
}

// NaNs of different sign or payload count as equal; everything else must agree in each bit, the
// sign of a zero included.
template <class R>
::testing::AssertionResult same_or_both_nan(R a, R b) {
  if (std::isnan(a) && std::isnan(b)) return ::testing::AssertionSuccess();
  if (vt::same_bits(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << vt::hex(a) << " vs " << vt::hex(b);
}

template <class R>
::testing::AssertionResult close(R got, R want, double rel) {
  if (std::isnan(got) && std::isnan(want)) return ::testing::AssertionSuccess();
  if (std::fabs(double(got) - double(want)) <= rel * std::fabs(double(want))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << want;
}

template <class T>
class Norms : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Norms, Types);

// The accepted letters in both cases and the digit 1, then three characters that select no norm,
// for which the models return 0.
const char letters[] = {'M', 'm', 'O', 'o', '1', 'I', 'i', 'F', 'f', 'E', 'e', 'X', '2', 'N'};

template <class T>
std::vector<T> random_matrix(i64 lda, i64 n, uint64_t seed) {
  std::vector<T> a(std::max<i64>(lda * n, 1));
  vt::Rng rng(seed);
  rng.fill(a.data(), a.size(), -4.0, 4.0);
  return a;
}

// Every letter, M = 1 to 40 across the vector steps and a few wide ones: the model bit for bit,
// WORK only written by "I", nothing outside the matrix read or written.
TYPED_TEST(Norms, GeneralMatchesModel) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = lange<T>();
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 67, 130}) {
    for (i64 n : {1, 3}) {
      const i64 lda = m + 3;
      auto data = random_matrix<T>(lda, n, 7 * m + n);
      vt::Guarded<T> a(lda * n, 8);
      a.assign(data);
      for (char c : letters) {
        vt::Guarded<R> work(m);
        // Kernel and model start from the same filler, so the bitwise comparison of WORK also
        // fails if a letter that should leave it alone writes to it.
        std::vector<R> wm(m, R(-7));
        for (i64 i = 0; i < m; ++i) work[i] = R(-7);
        R got;
        {
          // The fence lives only for the kernel call; the model reads data, the separate copy.
          vt::ReadFence<T> fence(a);
          got = f(&c, &m, &n, a.data(), &lda, work.data());
        }
        const R want = model_lange(c, m, n, data.data(), lda, wm.data());
        EXPECT_TRUE(same_or_both_nan(got, want)) << c << " m=" << m << " n=" << n;
        for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(work[i], wm[i]) << c << " m=" << m;
        EXPECT_TRUE(work.canaries_intact());
        EXPECT_TRUE(a.canaries_intact());
      }
    }
  }
}

// Reference LAPACK: "M" and "F" bit for bit, the real "I" too (the same column order); "O" and the
// complex "I" to a bound (another summation order, another modulus).
TYPED_TEST(Norms, GeneralAgainstReference) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = lange<T>();
  auto* ref = lapack_oracle::get<T, ref_lange_fn<T>>("lange");
  const double eps = std::numeric_limits<R>::epsilon();
  for (i64 m : {1, 6, 19, 40, 101}) {
    for (i64 n : {1, 2, 13}) {
      const i64 lda = m + 1;
      auto a = random_matrix<T>(lda, n, 31 * m + n);
      for (char c : {'M', 'O', 'I', 'F'}) {
        std::vector<R> w1(m), w2(m);
        const R got = f(&c, &m, &n, a.data(), &lda, w1.data());
        const R want = ref(&c, &m, &n, a.data(), &lda, w2.data(), 1);
        if (c == 'M' || c == 'F' || (c == 'I' && !vt::is_complex<T>))
          EXPECT_BITEQ(got, want) << c << " m=" << m << " n=" << n;
        else
          EXPECT_TRUE(close(got, want, 4.0 * (m + 2) * eps)) << c << " m=" << m << " n=" << n;
      }
    }
  }
}

TYPED_TEST(Norms, GeneralEdgeCases) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = lange<T>();
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  // The 2-by-2 matrix with rows (1, -2) and (3, 4), column-major.
  {
    const T a[4] = {vt::make<T>(1), vt::make<T>(3), vt::make<T>(-2), vt::make<T>(4)};
    const i64 two = 2;
    R w[2];
    // Column sums 4 and 6, row sums 3 and 7, squares 1 + 9 + 4 + 16 = 30; 'x' selects no norm.
    struct {
      char c;
      double want;
    } table[] = {{'M', 4}, {'O', 6}, {'1', 6}, {'I', 7}, {'F', std::sqrt(30.0)}, {'x', 0}};
    for (auto& e : table) EXPECT_EQ(f(&e.c, &two, &two, a, &two, w), R(e.want)) << e.c;
  }
  // Empty matrices: 0 for every letter and WORK untouched; negative dimensions.
  for (char c : letters) {
    for (auto mn : {std::pair<i64, i64>{0, 3}, {3, 0}, {0, 0}}) {
      R w[3] = {R(9), R(9), R(9)};
      const T a[1] = {vt::make<T>(5)};
      EXPECT_EQ(f(&c, &mn.first, &mn.second, a, &mn.first, w), R(0));
      EXPECT_EQ(w[0], R(9));
    }
  }
  {
    const i64 m = 3, n = -1, lda = 3;
    R w[3] = {R(9), R(9), R(9)};
    const T a[3] = {};
    // The row sums are cleared although no column follows; with negative m, below, WORK keeps its
    // 9.
    EXPECT_EQ(f("I", &m, &n, a, &lda, w), R(0));
    for (R x : w) EXPECT_EQ(x, R(0));
    const i64 m2 = -2, n2 = 5;
    R w2[1] = {R(9)};
    for (char c : letters) EXPECT_EQ(f(&c, &m2, &n2, a, &lda, w2), R(0));
    EXPECT_EQ(w2[0], R(9));
  }
  // One NaN (at any of 37 rows) or one +inf.
  const i64 m = 37, n = 2, lda = 37;
  // Rows 0, 5 and 36 of the first column, 3 and 36 of the second. Of 37 rows the main steps take
  // 32 in either precision, the one-vector steps 4 and the scalar loop the last, so both the main
  // and the scalar part are hit.
  for (i64 pos : {0, 5, 36, 40, 73}) {
    std::vector<T> a(m * n, vt::make<T>(0.5, -0.25));
    std::vector<R> w(m);
    a[pos] = vt::make<T>(nan, 1);
    for (char c : {'M', 'O', 'I'}) EXPECT_TRUE(std::isnan(f(&c, &m, &n, a.data(), &lda, w.data()))) << c << pos;
    a[pos] = vt::make<T>(inf, 0);
    for (char c : {'M', 'O', 'I'}) EXPECT_EQ(f(&c, &m, &n, a.data(), &lda, w.data()), inf) << c << pos;
    if constexpr (vt::is_complex<T>) {
      // The unscaled modulus adds inf and NaN, so the result is NaN, where hypot would give inf.
      a[pos] = vt::make<T>(inf, nan);
      for (char c : {'M', 'O', 'I'}) EXPECT_TRUE(std::isnan(f(&c, &m, &n, a.data(), &lda, w.data()))) << c << pos;
    }
  }
  if constexpr (vt::is_complex<T>) {
    const i64 one = 1;
    R w[1];
    const T a = vt::make<T>(3, 4);
    for (char c : {'M', 'O', 'I'}) EXPECT_EQ(f(&c, &one, &one, &a, &one, w), R(5));
    // Moduli whose squares leave the single or double range.
    const double big = sizeof(R) == 4 ? 2e38 : 1e300, tiny = sizeof(R) == 4 ? 1e-30 : 1e-300;
    // 2e38 squared is 4e76, beyond single but not double; 1e300 squared needs the 80-bit range;
    // the tiny values would square to 0 in their own precision. The modulus itself, about 2.83e38,
    // still fits single.
    for (double x : {big, tiny}) {
      std::vector<T> col(40, vt::make<T>(x, x));
      const i64 rows = 40;
      const R want = R(x * std::sqrt(2.0));
      // 'O' stays out: forty moduli of 2.83e38 add up past the single range, while each row of 'I'
      // has just one entry.
      for (char c : {'M', 'I'}) {
        std::vector<R> wv(rows);
        EXPECT_TRUE(close(f(&c, &rows, &one, col.data(), &rows, wv.data()), want, 1e-6)) << c << x;
      }
    }
  }
}

// Symmetric and Hermitian: every letter and both triangles, the unstored triangle and (Hermitian)
// the diagonal's imaginary parts full of NaN; the model bit for bit.
TYPED_TEST(Norms, TriangleMatchesModel) {
  using T = TypeParam;
  using R = R_of<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (bool herm : {false, true}) {
    if (herm && !vt::is_complex<T>) continue;
    auto* f = lansy<T>(herm);
    for (i64 n : {1, 2, 3, 7, 8, 9, 10, 16, 17, 25, 40, 66}) {
      const i64 lda = n + 2;
      for (char uplo : {'U', 'u', 'L', 'l', 'x'}) {
        // Anything but U or u means the lower triangle, so 'x' behaves as L.
        const bool upper = (uplo & ~0x20) == 'U';
        auto data = random_matrix<T>(lda, n, 3 * n + uplo);
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < n; ++i)
            if (upper ? i > j : i < j) data[i + j * lda] = vt::make<T>(nan, nan);
        if constexpr (vt::is_complex<T>)
          if (herm)
            for (i64 j = 0; j < n; ++j) data[j + j * lda].im = nan;
        vt::Guarded<T> a(lda * n, 8);
        a.assign(data);
        for (char c : letters) {
          vt::Guarded<R> work(n);
          std::vector<R> wm(n, R(-3));
          for (i64 i = 0; i < n; ++i) work[i] = R(-3);
          R got;
          {
            vt::ReadFence<T> fence(a);
            got = f(&c, &uplo, &n, a.data(), &lda, work.data());
          }
          const R want = model_lansy(c, upper, herm, n, data.data(), lda, wm.data());
          EXPECT_TRUE(same_or_both_nan(got, want)) << c << uplo << " n=" << n << " herm=" << herm;
          // The comparison above accepts two NaNs, so this separate check is what shows that no
          // NaN from the other triangle was picked up.
          EXPECT_FALSE(std::isnan(got)) << c << uplo << " n=" << n;
          for (i64 i = 0; i < n; ++i) ASSERT_BITEQ(work[i], wm[i]) << c << uplo << " n=" << n;
          EXPECT_TRUE(work.canaries_intact());
        }
      }
    }
  }
}

// Reference LAPACK: lansy's "M" and "F" bit for bit; lanhe's "M" bit for bit and its "F" to a bound
// (the reference accumulates the diagonal in another association); the one-norms to a bound.
TYPED_TEST(Norms, TriangleAgainstReference) {
  using T = TypeParam;
  using R = R_of<T>;
  const double eps = std::numeric_limits<R>::epsilon();
  for (bool herm : {false, true}) {
    if (herm && !vt::is_complex<T>) continue;
    auto* f = lansy<T>(herm);
    auto* ref = lapack_oracle::get<T, ref_lansy_fn<T>>(herm ? "lanhe" : "lansy");
    for (i64 n : {1, 5, 12, 33, 100}) {
      const i64 lda = n;
      // Both triangles hold unrelated random values, so reading the wrong one would change the
      // result.
      auto a = random_matrix<T>(lda, n, n + 100 * herm);
      for (char uplo : {'U', 'L'})
        for (char c : {'M', 'O', 'I', 'F'}) {
          std::vector<R> w1(n), w2(n);
          const R got = f(&c, &uplo, &n, a.data(), &lda, w1.data());
          const R want = ref(&c, &uplo, &n, a.data(), &lda, w2.data(), 1, 1);
          if (c == 'M' || (c == 'F' && !herm))
            EXPECT_BITEQ(got, want) << c << uplo << " n=" << n;
          else
            EXPECT_TRUE(close(got, want, 4.0 * (n + 2) * eps)) << c << uplo << " n=" << n;
        }
    }
  }
}

TYPED_TEST(Norms, TriangleEdgeCases) {
  using T = TypeParam;
  using R = R_of<T>;
  const i64 two = 2, zero = 0, minus = -3;
  R w[2];
  // Diagonal (1, 4), off-diagonal -2 (either triangle).
  {
    const T a[4] = {vt::make<T>(1), vt::make<T>(-2), vt::make<T>(-2), vt::make<T>(4)};
    auto* f = lansy<T>(false);
    // The columns sum to 3 and 6; the squares to 1 + 2 * 4 + 16 = 25, with an exact root of 5.
    struct {
      char c;
      double want;
    } table[] = {{'M', 4}, {'I', 6}, {'O', 6}, {'1', 6}, {'F', 5}, {'z', 0}};
    for (char uplo : {'U', 'L'})
      for (auto& e : table) EXPECT_EQ(f(&e.c, &uplo, &two, a, &two, w), R(e.want)) << e.c << uplo;
  }
  if constexpr (vt::is_complex<T>) {
    // Hermitian: diagonal 2 and 5, off-diagonal (3, 4); the symmetric kernel agrees while the
    // diagonal's imaginary parts are 0 and differs once they are not.
    T a[4] = {vt::make<T>(2), vt::make<T>(3, -4), vt::make<T>(3, 4), vt::make<T>(5)};
    // |3 + 4i| = 5, so the columns sum to 2 + 5 = 7 and 5 + 5 = 10, and the squares to 4 + 2 * 25
    // + 25 = 79.
    struct {
      char c;
      double want;
    } table[] = {{'M', 5}, {'O', 10}, {'I', 10}, {'F', std::sqrt(79.0)}};
    for (char uplo : {'U', 'L'})
      for (auto& e : table) {
        EXPECT_TRUE(close(lansy<T>(true)(&e.c, &uplo, &two, a, &two, w), R(e.want), 1e-6)) << e.c << uplo;
        EXPECT_TRUE(close(lansy<T>(false)(&e.c, &uplo, &two, a, &two, w), R(e.want), 1e-6)) << e.c << uplo;
      }
    // |5 + 12i| = 13: the symmetric kernel takes the full modulus, the Hermitian one the real part
    // 5.
    a[3].im = 12;
    EXPECT_EQ(lansy<T>(true)("M", "U", &two, a, &two, w), R(5));
    EXPECT_EQ(lansy<T>(false)("M", "U", &two, a, &two, w), R(13));
    // A NaN real part on the Hermitian diagonal.
    a[0].re = std::numeric_limits<R>::quiet_NaN();
    EXPECT_TRUE(std::isnan(lansy<T>(true)("F", "U", &two, a, &two, w)));
    // 1-by-1: the Frobenius norm is |Re A(1,1)|, 0 for a zero entry.
    const i64 one = 1;
    T s = vt::make<T>(-3, 7);
    EXPECT_EQ(lansy<T>(true)("F", "L", &one, &s, &one, w), R(3));
    s = vt::make<T>(0, 7);
    // No off-diagonal entries and a zero real part leave scale at 0, so the norm is 0 rather than
    // 0 / 0; the 7 is ignored.
    EXPECT_EQ(lansy<T>(true)("F", "L", &one, &s, &one, w), R(0));
  }
  for (bool herm : {false, true}) {
    if (herm && !vt::is_complex<T>) continue;
    const T a[1] = {vt::make<T>(5)};
    for (char c : letters) {
      R wz[1] = {R(9)};
      EXPECT_EQ(lansy<T>(herm)(&c, "U", &zero, a, &two, wz), R(0));
      EXPECT_EQ(lansy<T>(herm)(&c, "L", &minus, a, &two, wz), R(0));
      EXPECT_EQ(wz[0], R(9));
    }
  }
}

}  // namespace
