// The threading layer's runners of the BSR kernels: block-row ranges of the general bodies on one
// y at 1, 3 and 5 threads give the bits of one call followed by alpha*t + beta*y; the symmetric
// bodies with private outputs give one call's result exactly on small integers and its bits on one
// thread; the column loop of the one-column kernels equals a call per column; the row-major
// kernels' strided single column equals a call on contiguous copies and touches nothing else.
#include <gtest/gtest.h>

#include "bsr_testing.hpp"
#include "vek/spblas_bsr.h"

using namespace bsr_testing;

namespace {

template <class T>
T times(T a, T b) {
  return mul_(a, b);
}

// One call of the body over block rows 1..m, then the runner's combination, done here.
template <class T, class I>
std::vector<T> one_call(const member& M, const bsr<T>& A, T alpha, T beta, const std::vector<T>& x,
                        const std::vector<T>& y0) {
  std::vector<T> y = y0;
  const i64 rows = A.mb * A.lb;
  if (M.kind == 'g') {
    std::vector<T> t(static_cast<size_t>(rows));
    call<T, I>(M, A, 1, A.mb, alpha, x.data(), t.data());
    const bool beta_zero = vt::re(beta) == 0 && vt::im(beta) == 0;
    for (i64 k = 0; k < rows; ++k) y[k] = beta_zero ? times(alpha, t[k]) : add_(times(alpha, t[k]), times(beta, y[k]));
    return y;
  }
  for (auto& v : y) v = times(beta, v);
  call<T, I>(M, A, 1, A.mb, alpha, x.data(), y.data());
  return y;
}

template <class T, class I>
void mv_ranges(char t) {
  vt::Rng rng(4700 + t + sizeof(I));
  for (const member& M : members_of(t))
    for (i64 lb : {1, 2, 3, 4, 7})
      for (bool integers : {true, false}) {
        shape s;
        s.mb = 11, s.nb = M.kind == 'g' ? 8 : 11, s.lb = lb, s.form = M.form, s.base = 2, s.gap = 1;
        s.integers = integers;
        bsr<T> A = random_bsr<T>(rng, s);
        poison_unread(A, M.kind);
        const i64 rows = s.mb * lb;
        std::vector<T> x = random_vector<T>(rng, s.nb * lb), y0 = random_vector<T>(rng, rows);
        if (integers)
          for (auto* v : {&x, &y0})
            for (auto& e : *v) e = make<T>(std::floor(4 * vt::re(e)), std::floor(4 * vt::im(e)));
        const T alpha = integers ? make<T>(2, -1) : make<T>(0.75, 0.5), beta = integers ? make<T>(-1, 2) : make<T>(0.5, -0.25);
        const std::vector<T> want = one_call<T, I>(M, A, alpha, beta, x, y0);
        const int kind = M.kind == 'g' ? VEK_SPBLAS_BSR_GENERAL : M.kind == 'l' ? VEK_SPBLAS_BSR_LOWER : VEK_SPBLAS_BSR_UPPER;
        void* kernel = vt::kernel_or_die(M.name(sizeof(I) == 8 ? 64 : 32).c_str());
        const I m = static_cast<I>(s.mb), lbi = static_cast<I>(lb);
        const std::vector<I> cols = as_indices<I>(A.cols), bg = as_indices<I>(A.begin), e = as_indices<I>(A.end);
        for (int threads : {1, 3, 5}) {
          vt::Guarded<T> y(static_cast<size_t>(rows), 8);
          y.assign(y0);
          ASSERT_EQ(vek_core_spblas_bsr_mv_run(kernel, kind, t, sizeof(I) * 8, threads, &m, &lbi, &alpha, A.values.data(),
                                               cols.data(), bg.data(), e.data(), x.data(), y.data(), &beta),
                    0);
          ASSERT_TRUE(y.canaries_intact());
          const std::vector<T> got = y.values();
          // The general bodies own their rows: the bits of one call at every split. The symmetric
          // ones add private outputs: one call's bits on one thread, its values exactly on small
          // integers (a private zero added to -0 gives +0).
          if (M.kind == 'g' || threads == 1) {
            for (i64 k = 0; k < rows; ++k)
              ASSERT_TRUE(vt::same_bits(got[k], want[k])) << M.name(sizeof(I) * 8) << " lb " << lb << " threads " << threads
                                                           << " element " << k;
          } else if (integers) {
            for (i64 k = 0; k < rows; ++k)
              ASSERT_TRUE(vt::re(got[k]) == vt::re(want[k]) && vt::im(got[k]) == vt::im(want[k]))
                  << M.name(sizeof(I) * 8) << " lb " << lb << " threads " << threads << " element " << k;
          } else {
            for (i64 k = 0; k < rows; ++k)
              ASSERT_LE(mag(sub_v(got[k], want[k])), 1e-4 * (1 + mag(want[k]))) << M.name(sizeof(I) * 8) << " " << k;
          }
        }
      }
}
TEST(BsrRunner, MvRangesSingle) { mv_ranges<float, std::int64_t>('s'); }
TEST(BsrRunner, MvRangesDouble) { mv_ranges<double, std::int32_t>('d'); }
TEST(BsrRunner, MvRangesComplex8) { mv_ranges<vek_complex8, std::int32_t>('c'); }
TEST(BsrRunner, MvRangesComplex16) { mv_ranges<vek_complex16, std::int64_t>('z'); }

// beta = 0 reads no element of y: NaN there does not reach the result.
TEST(BsrRunner, MvBetaZeroReadsNoY) {
  vt::Rng rng(4710);
  for (char kind : {'g', 'l', 'u'}) {
    const member M{'d', 0, kind};
    shape s;
    s.mb = 7, s.nb = 7, s.lb = 3, s.form = 0;
    bsr<double> A = random_bsr<double>(rng, s);
    poison_unread(A, kind);
    const std::vector<double> x = random_vector<double>(rng, 21);
    std::vector<double> y(21, NAN);
    const double alpha = 1.5, beta = 0;
    const std::int64_t m = 7, lb = 3;
    const std::vector<std::int64_t> cols = as_indices<std::int64_t>(A.cols), bg = as_indices<std::int64_t>(A.begin),
                                    e = as_indices<std::int64_t>(A.end);
    const int k = kind == 'g' ? VEK_SPBLAS_BSR_GENERAL : kind == 'l' ? VEK_SPBLAS_BSR_LOWER : VEK_SPBLAS_BSR_UPPER;
    ASSERT_EQ(vek_core_spblas_bsr_mv_run(vt::kernel_or_die(M.name(64).c_str()), k, 'd', 64, 3, &m, &lb, &alpha,
                                         A.values.data(), cols.data(), bg.data(), e.data(), x.data(), y.data(), &beta),
              0);
    for (double v : y) EXPECT_FALSE(std::isnan(v)) << kind;
  }
  const std::int64_t m = 1, lb = 1;
  double d = 0;
  EXPECT_EQ(vek_core_spblas_bsr_mv_run(nullptr, 7, 'd', 64, 1, &m, &lb, &d, &d, &m, &m, &m, &d, &d, &d), -1);
  EXPECT_EQ(vek_core_spblas_bsr_mv_run(nullptr, 0, 'q', 64, 1, &m, &lb, &d, &d, &m, &m, &m, &d, &d, &d), -1);
  EXPECT_EQ(vek_core_spblas_bsr_mv_run(nullptr, 0, 'd', 16, 1, &m, &lb, &d, &d, &m, &m, &m, &d, &d, &d), -1);
}

// The one-column kernels: the runner's loop over n columns equals one call per column.
TEST(BsrRunner, MmColumnLoop) {
  vt::Rng rng(4720);
  shape s;
  s.mb = 5, s.nb = 5, s.lb = 3, s.form = 1, s.base = 1;
  bsr<double> A = random_bsr<double>(rng, s);
  poison_unread(A, 'l');
  // The unit diagonal reads no value of a diagonal block, the skew-symmetric kernel no diagonal.
  bsr<double> U = A;
  for (i64 i = 1; i <= A.mb; ++i)
    for (i64 p = A.first(i); p < A.last(i); ++p)
      if (A.col0(p) == i - 1)
        for (i64 k = 0; k < 9; ++k) {
          U.values[p * 9 + k] = NAN;
          if (k % 4 == 0) A.values[p * 9 + k] = NAN;
        }
  const std::int64_t rows = 15, n = 3, ld = 17, m = 5, lb = 3;
  const std::vector<double> b = random_vector<double>(rng, ld * n), c0 = random_vector<double>(rng, ld * n);
  const double alpha = 0.75;
  const std::vector<std::int64_t> cols = as_indices<std::int64_t>(A.cols), bg = as_indices<std::int64_t>(A.begin),
                                  e = as_indices<std::int64_t>(A.end);
  const std::int64_t op = 0, tri = 1, dg = 0;
  const void* flags[3] = {&op, &tri, &dg};
  for (const char* kind : {"diag", "skew", "tr"}) {
    const int count = std::string(kind) == "tr" ? 3 : 1;
    const void* const* fl = std::string(kind) == "tr" ? flags : std::string(kind) == "diag" ? flags + 2 : flags + 1;
    void* kernel = vt::kernel_or_die((std::string("vek_spblas_qj_dbsrmm") + kind).c_str());
    std::vector<double> got = c0, want = c0;
    const double* values = std::string(kind) == "skew" ? A.values.data() : U.values.data();
    ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_ONE_COLUMN, 'd', 64, count, fl, &m, &n, &lb, &alpha,
                                         values, cols.data(), bg.data(), e.data(), b.data(), &ld, rows,
                                         got.data(), &ld, rows),
              0);
    const std::int64_t one = 1;
    for (std::int64_t j = 0; j < n; ++j)
      ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_WHOLE, 'd', 64, count, fl, &m, &one, &lb, &alpha,
                                           values, cols.data(), bg.data(), e.data(), b.data() + j * ld, &ld,
                                           rows, want.data() + j * ld, &ld, rows),
                0);
    for (size_t k = 0; k < got.size(); ++k) ASSERT_TRUE(vt::same_bits(got[k], want[k])) << kind << " " << k;
    EXPECT_FALSE(std::any_of(got.begin(), got.end(), [](double v) { return std::isnan(v); })) << kind;
  }
}

// The row-major kernels: n = 1 with strides copies the column, calls on contiguous vectors and
// writes back column 0 only; n = 2 is one call.
template <class T, class I>
void strided_column(char t) {
  vt::Rng rng(4730 + t);
  shape s;
  s.mb = 6, s.nb = 6, s.lb = 3, s.form = 0, s.base = 4;
  const bsr<T> G = random_bsr<T>(rng, s);
  bsr<T> U = G;
  poison_unread(U, 'u');
  const i64 rows = 18;
  const I m = 6, lb = 3, ldb = 3, ldc = 4;
  const std::vector<I> cols = as_indices<I>(G.cols), bg = as_indices<I>(G.begin), e = as_indices<I>(G.end);
  const T alpha = make<T>(0.5, 0.25);
  const I op = 1, tri = 0, dg = 1, dflag = 1;
  struct kind_case {
    const char* kind;
    int count;
    std::vector<const void*> flags;
  };
  const std::vector<kind_case> cases = {{"gen", 1, {&op}}, {"diag", 1, {&dg}}, {"sym", 2, {&tri, &dflag}},
                                        {"skew", 1, {&tri}}, {"tr", 3, {&op, &tri, &dg}}};
  for (const auto& kc : cases) {
    // The general kernel reads every stored value, the others only the upper triangle.
    const bsr<T>& A = std::string(kc.kind) == "gen" ? G : U;
    void* kernel = vt::kernel_or_die(
        (std::string(sizeof(I) == 8 ? "vek_spblas_qj_cspblas_" : "vek_spblas_lp64_qj_cspblas_") + t + "bsrmm" + kc.kind).c_str());
    const std::vector<T> b = random_vector<T>(rng, rows * ldb), c0 = random_vector<T>(rng, rows * ldc);
    // The runner's strided call.
    vt::Guarded<T> got(c0.size(), 8);
    got.assign(c0);
    const I n1 = 1;
    ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_ROW_MAJOR, t, sizeof(I) * 8, kc.count, kc.flags.data(),
                                         &m, &n1, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b.data(),
                                         &ldb, rows, got.data(), &ldc, rows),
              0);
    ASSERT_TRUE(got.canaries_intact());
    // The same on contiguous copies, called directly.
    std::vector<T> bc(rows), cc(rows);
    for (i64 x = 0; x < rows; ++x) bc[x] = b[x * ldb], cc[x] = c0[x * ldc];
    const I one = 1;
    ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_ROW_MAJOR, t, sizeof(I) * 8, kc.count, kc.flags.data(),
                                         &m, &n1, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), bc.data(),
                                         &one, rows, cc.data(), &one, rows),
              0);
    const std::vector<T> g = got.values();
    for (i64 x = 0; x < rows; ++x)
      for (i64 j = 0; j < ldc; ++j) {
        const T want = j == 0 ? cc[x] : c0[x * ldc + j];
        ASSERT_TRUE(vt::same_bits(g[x * ldc + j], want)) << kc.kind << " row " << x << " column " << j;
      }
    // n = 2: one call, the same as calling the kernel.
    const I n2 = 2;
    std::vector<T> r2 = c0, d2 = c0;
    ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_ROW_MAJOR, t, sizeof(I) * 8, kc.count, kc.flags.data(),
                                         &m, &n2, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b.data(),
                                         &ldb, rows, r2.data(), &ldc, rows),
              0);
    ASSERT_EQ(vek_core_spblas_bsr_mm_run(kernel, VEK_SPBLAS_BSR_MM_WHOLE, t, sizeof(I) * 8, kc.count, kc.flags.data(), &m,
                                         &n2, &lb, &alpha, A.values.data(), cols.data(), bg.data(), e.data(), b.data(), &ldb,
                                         rows, d2.data(), &ldc, rows),
              0);
    for (size_t k = 0; k < r2.size(); ++k) ASSERT_TRUE(vt::same_bits(r2[k], d2[k])) << kc.kind << " " << k;
  }
}
TEST(BsrRunner, StridedColumnDouble) { strided_column<double, std::int64_t>('d'); }
TEST(BsrRunner, StridedColumnComplex8) { strided_column<vek_complex8, std::int32_t>('c'); }

}  // namespace
