// The core's dispatchers hand slices of one vector to the x-entries on several real threads at
// once; the result must equal one whole call bit for bit, whatever the increments.
#include <vector>

#include "vek/blas.h"
#include "vek_test.hpp"

namespace {

// Every exit from a test, including the early return of a failed ASSERT, runs the destructor. It
// sets the count back to 0, the default, and not to whatever was set before.
struct ThreadCount {
  explicit ThreadCount(int n) { vek_thr_set_num_threads(n); }
  ~ThreadCount() { vek_thr_set_num_threads(0); }
};

struct IncCase {
  int64_t incx, incy;
};

class SlicedEntries : public ::testing::TestWithParam<IncCase> {};

TEST_P(SlicedEntries, DaxpyOnSlicesEqualsOneCall) {
  const auto [incx, incy] = GetParam();
  const int64_t n = 50001;
  vt::Rng rng(3);
  // A strided vector spans (n - 1) * |inc| + 1 elements, so this size covers it for either sign:
  // incy = -3 reaches index 150000 of 150004 elements. With incx = 0 the one element x[0] remains.
  std::vector<double> x(n * std::abs(incx) + 1), y(n * std::abs(incy) + 1);
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  // axpy updates y in place, so the reference needs its own copy taken before either call.
  std::vector<double> whole = y;
  const double alpha = -1.25;
  VEK_FN(vek_blas_qj_xdaxpy)(&n, &alpha, x.data(), &incx, whole.data(), &incy);
  ThreadCount threads(7);
  vek_blas_daxpy(&n, &alpha, x.data(), &incx, y.data(), &incy);
  // The loop covers the whole buffer, so with |incy| > 1 a stray write between the strided
  // elements fails too.
  for (size_t i = 0; i < y.size(); ++i) ASSERT_BITEQ(y[i], whole[i]) << "at " << i;
}

TEST_P(SlicedEntries, ZaxpyAndZcopyOnSlicesEqualOneCall) {
  const auto [incx, incy] = GetParam();
  const int64_t n = 30011;
  vt::Rng rng(4);
  std::vector<vek_complex16> x(n * std::abs(incx) + 1), y(n * std::abs(incy) + 1), c(y.size());
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  // c and cwhole start equal, so the elements zcopy skips still compare equal.
  std::vector<vek_complex16> whole = y, cwhole = c;
  const vek_complex16 alpha{0.5, -2.0};
  VEK_FN(vek_blas_qj_xzaxpy)(&n, &alpha, x.data(), &incx, whole.data(), &incy);
  VEK_FN(vek_blas_qj_xzcopy)(&n, x.data(), &incx, cwhole.data(), &incy);
  ThreadCount threads(5);
  vek_blas_zaxpy(&n, &alpha, x.data(), &incx, y.data(), &incy);
  vek_blas_zcopy(&n, x.data(), &incx, c.data(), &incy);
  for (size_t i = 0; i < y.size(); ++i) {
    ASSERT_BITEQ(y[i].re, whole[i].re) << "at " << i;
    ASSERT_BITEQ(y[i].im, whole[i].im) << "at " << i;
    ASSERT_BITEQ(c[i].re, cwhole[i].re) << "at " << i;
    ASSERT_BITEQ(c[i].im, cwhole[i].im) << "at " << i;
  }
}

TEST(SlicedEntriesLp64, CaxpyWith32BitArguments) {
  const int32_t n = 20000, inc = 1;
  // The x-entry reads its integers through 64-bit pointers, the lp64 entry through 32-bit ones,
  // hence both widths.
  const int64_t n64 = n, inc64 = 1;
  vt::Rng rng(5);
  std::vector<vek_complex8> x(n), y(n);
  rng.fill(x.data(), n);
  rng.fill(y.data(), n);
  std::vector<vek_complex8> whole = y;
  const vek_complex8 alpha{1.5f, 0.25f};
  VEK_FN(vek_blas_qj_xcaxpy)(&n64, &alpha, x.data(), &inc64, whole.data(), &inc64);
  ThreadCount threads(4);
  vek_blas_lp64_caxpy(&n, &alpha, x.data(), &inc, y.data(), &inc);
  for (int i = 0; i < n; ++i) {
    ASSERT_BITEQ(y[i].re, whole[i].re);
    ASSERT_BITEQ(y[i].im, whole[i].im);
  }
}

// Unequal and negative pairs make x and y offsets of a slice differ. Only incx is ever 0: with
// incy = 0 all slices would update one element.
INSTANTIATE_TEST_SUITE_P(Increments, SlicedEntries,
                         ::testing::Values(IncCase{1, 1}, IncCase{-1, -1}, IncCase{2, 3}, IncCase{-2, 1}, IncCase{1, -3},
                                           IncCase{0, 1}));

}  // namespace
