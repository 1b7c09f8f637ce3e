// The stand-in threading layer's runner of the CSR matrix-vector bodies: its row split, the
// private outputs of the scatter classes (the windowed one included), the square-only guard and
// the refusal of unknown classes, letters and widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csr_testing.hpp"

namespace {

using namespace csr_testing;

// The windowed symmetric kind through the runner: every range [f, l] gets x + f - 1, a private
// window of n - f + 1 elements and n' = n - f + 1; the first range the caller's y. Equal, bit for
// bit, to the same calls made one after the other and added in range order, and no call writes
// past y.
template <class T, class B> void check_window(int threads) {
  SCOPED_TRACE(std::string(B::prefix) + vt::value<T>::letter + " threads " + std::to_string(threads));
  vt::Rng rng(51);
  gen_options o;
  o.m = o.n = 29, o.min_len = 0, o.max_len = 7, o.diagonal = true;
  o.allow = [](i64 r, i64 c) { return c >= r; };  // upper triangle
  const auto A = random_csr<T>(o, rng);
  const auto x = random_vector<T>(rng, A.n), y0 = random_vector<T>(rng, A.n);
  const T alpha = make<T>(0.5, 1.0), beta = make<T>(-2.0, 0.5);
  vt::Guarded<T> y(static_cast<size_t>(A.n));
  y.assign(y0);
  ASSERT_EQ(0, (run_threads<T, B>("nsunf", VEK_SPBLAS_MV_SCATTER_WINDOW | VEK_SPBLAS_MV_SQUARE, threads, A, alpha, x.data(),
                                  y.data(), beta)));
  ASSERT_TRUE(y.canaries_intact());
  std::vector<T> want = y0;
  for (int t = 0; t < threads; ++t) {
    const i64 f = A.m * t / threads + 1, l = A.m * (t + 1) / threads;
    if (t == 0) {
      call_par<T, B>("nsunf", A, f, l, alpha, x.data(), want.data(), beta, A.n);
      continue;
    }
    vt::Guarded<T> w(static_cast<size_t>(A.n - f + 1));
    w.assign(std::vector<T>(w.size(), make<T>(7.0)));  // zeroed by the beta pass (beta 0)
    call_par<T, B>("nsunf", A, f, l, alpha, x.data() + (f - 1), w.data(), T{}, A.n - f + 1);
    ASSERT_TRUE(w.canaries_intact());
    for (size_t k = 0; k < w.size(); ++k) want[f - 1 + k] = add_v(want[f - 1 + k], w[k]);
  }
  EXPECT_TRUE(same_bits_all(y.data(), want.data(), A.n));
  // and the symmetric product it stands for, to rounding
  const auto Dl = dense(A, [](i64 r, i64 c) { return c > r; });
  auto D = dense(A, [](i64 r, i64 c) { return c >= r; });
  const auto Dt = transposed(Dl, A.n, A.n);
  for (size_t k = 0; k < D.size(); ++k) D[k] = add_v(D[k], Dt[k]);
  auto ref = y0;
  ref_gemv<T>('N', A.n, A.n, alpha, D, x.data(), beta, ref.data());
  EXPECT_TRUE(within(y.data(), ref.data(), bounds(D, A.n, A.n, x.data(), alpha, beta, y0.data()), A.n));
}
TEST(CsrMvRunner, WindowedScatter) {
  for (int threads : {1, 2, 5}) {
    check_window<double, b64>(threads);
    check_window<double, b32>(threads);
    check_window<vek_complex16, b32>(threads);
    check_window<float, b64>(threads);
  }
}

TEST(CsrMvRunner, RefusesWhatItCannotRun) {
  vt::Rng rng(3);
  gen_options o;
  o.m = 4, o.n = 5;
  const auto A = random_csr<double>(o, rng);
  const auto x = random_vector<double>(rng, 5);
  std::vector<double> y(5, 1.0);
  EXPECT_EQ(-2, (run_threads<double, b64>("ng__f", VEK_SPBLAS_MV_GATHER | VEK_SPBLAS_MV_SQUARE, 2, A, 1.0, x.data(), y.data(), 0.0)));
  EXPECT_EQ(-1, (run_threads<double, b64>("ng__f", 9, 2, A, 1.0, x.data(), y.data(), 0.0)));
  for (double v : y) EXPECT_EQ(v, 1.0);  // nothing was called
  const int64_t m = 4, n = 5;
  const double a = 1.0;
  EXPECT_EQ(-1, vek_core_spblas_mv_run(nullptr, VEK_SPBLAS_MV_GATHER, 'q', 64, 1, &m, &n, &a, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, &a));
  EXPECT_EQ(-1, vek_core_spblas_mv_run(nullptr, VEK_SPBLAS_MV_GATHER, 'd', 16, 1, &m, &n, &a, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, &a));
}

// More threads than rows, and no rows at all: a scatter kind still runs its beta pass once.
TEST(CsrMvRunner, FewRows) {
  vt::Rng rng(8);
  gen_options o;
  o.m = 3, o.n = 6;
  const auto A = random_csr<double>(o, rng);
  const auto x = random_vector<double>(rng, 3);
  std::vector<double> y(6, 2.0), want(6, 2.0);
  ASSERT_EQ(0, (run_threads<double, b32>("tg__f", VEK_SPBLAS_MV_SCATTER, 16, A, 1.0, x.data(), y.data(), 3.0)));
  std::vector<double> parts(6, 2.0);
  call_par<double, b32>("tg__f", A, 1, 1, 1.0, x.data(), parts.data(), 3.0);
  for (i64 r = 2; r <= 3; ++r) {
    std::vector<double> p(6, 0.0);
    call_par<double, b32>("tg__f", A, r, r, 1.0, x.data(), p.data(), 0.0);
    for (int k = 0; k < 6; ++k) parts[k] += p[k];
  }
  EXPECT_TRUE(same_bits_all(y.data(), parts.data(), 6));
  csr<double> E = from_rows<double>(6, {});
  std::vector<double> ye(6, 2.0);
  ASSERT_EQ(0, (run_threads<double, b64>("tg__f", VEK_SPBLAS_MV_SCATTER, 4, E, 1.0, x.data(), ye.data(), 3.0)));
  for (double v : ye) EXPECT_EQ(v, 6.0);
}

}  // namespace
