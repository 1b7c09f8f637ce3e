// The right-side double multiply: the kernels dtrmm_rln, _rlt, _run, _rut bit for bit against a
// model of their sums (every n from 1 to 17, both diagonal letters in both cases, B off the
// 16-byte grid and off the element grid, ldb with and without padding) and bit for bit against
// the reference dtrmm_ where the orders agree (rln and rut for every n, run and rlt for n > 8) on
// data without zeros; the routes of n = 1 and 2 and the empty sizes. The blocked pieces
// dtrmm_*_r on a work buffer filled with NaN beforehand (nothing left in it may reach the
// product): n <= 4 is the kernel itself, wider blocks agree with the reference within the product
// bound over one and two row chunks, m <= 0 writes nothing.
#include <cmath>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "test_dtrmm_support.hpp"
#include "test_strmm_right_model.hpp"

namespace {

using vt::i64;
namespace dt = dtrmm_testing;
using strmm_right_testing::RightKernel;

using right_fn = void(const char*, const i64*, const i64*, const double*, const double*, const i64*, double*,
                      const i64*);
using piece_fn = void(const char*, const i64*, const i64*, const double*, const double*, const i64*, double*,
                      const i64*, gemm_kernel_desc*);

const RightKernel kernels[] = {
    {"vek_blas_qj_dtrmm_rln", false, false},
    {"vek_blas_qj_dtrmm_rlt", false, true},
    {"vek_blas_qj_dtrmm_run", true, false},
    {"vek_blas_qj_dtrmm_rut", true, true},
};

right_fn* kernel(const char* name) { return vt::fn<right_fn>(name); }

TEST(DtrmmRightKernel, AgainstModelAndReference) {
  strmm_right_testing::check_against_model_and_reference<double>(kernels, {0, 1, 2, 3, 8, 9, 17, 33},
                                                                 {1.0, 1.5, -0.75}, {0, 8, 4});
}

// Besides the shared routes: n = 1, non-unit, is one scaling by alpha*A(0, 0).
TEST(DtrmmRightKernel, RoutesAndEmptySizes) {
  strmm_right_testing::check_routes_and_empty_sizes<double>(kernels);
  vt::Rng rng(2);
  for (const RightKernel& r : kernels) {
    const i64 m = 9, ld = 9, lda = 2, n = 1;
    const std::vector<double> a = dt::triangle<double>(rng, 2, lda, r.upper, false);
    std::vector<double> b0(9);
    dt::fill_nonzero(rng, b0.data(), b0.size());
    std::vector<double> c = b0;
    const double alpha = 0.7;
    kernel(r.name)("N", &m, &n, &alpha, a.data(), &lda, c.data(), &ld);
    for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(c[i], (alpha * a[0]) * b0[i]);
  }
}

// The descriptor as the entry prepares it for the right side: kernel-table entry 0, blocks
// (512, 0, 128), the A buffer of 512 x 128 values; the buffer filled with NaN.
struct RightWork {
  gemm_kernel_desc d;
  void* block = nullptr;
  RightWork() {
    VEK_FN(vek_blas_qj_dgemm_zero_desc)(&d);
    VEK_FN(vek_blas_qj_dgemm_get_kernel)(0, &d);
    VEK_FN(vek_blas_qj_dgemm_set_blks_size)(512, 0, 128, &d);
    const i64 mb = 512, nb = 0, kb = 128;
    d.get_bufs_size(GEMM_BUFS_A, GEMM_SIZE_CLAMPED, &mb, &nb, &kb, &d);
    d.get_bufs(GEMM_BUFS_A, &block, &d);
    poison();
  }
  void poison() {
    double* p = static_cast<double*>(d.a_buf);
    for (i64 i = 0; i < 512 * 128; ++i) p[i] = dt::nan_v<double>;
  }
  ~RightWork() { VEK_FN(vek_blas_qj_dgemm_free_bufs)(block); }
};

TEST(DtrmmRightPiece, AgainstReferenceOnAPoisonedBuffer) {
  vt::Rng rng(3);
  RightWork w;
  ASSERT_NE(w.d.a_buf, nullptr);
  for (const RightKernel& r : kernels)
    for (i64 n : {1, 3, 4, 5, 6, 9, 10, 13, 64, 127, 128})
      for (i64 m : {1, 7, 600})
        for (char d : vt::diag_letters) {
          if (dt::emulated() && m * n > 20000) continue;
          const std::string name = std::string(r.name) + "_r";
          const bool unit = d == 'U';
          const i64 lda = n + 3, ldb = m + 1;
          const std::vector<double> a = dt::triangle<double>(rng, n, lda, r.upper, unit);
          std::vector<double> b0(static_cast<size_t>(ldb * n));
          dt::fill_nonzero(rng, b0.data(), b0.size());
          std::vector<double> b = b0;
          const double alpha = -1.25;
          const char diag[2] = {d, 0};
          w.poison();
          vt::fn<piece_fn>(name.c_str())(diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, &w.d);
          SCOPED_TRACE(name + " diag " + d + " n " + std::to_string(n) + " m " + std::to_string(m));
          if (n <= 4) {
            std::vector<double> k = b0;
            kernel(r.name)(diag, &m, &n, &alpha, a.data(), &lda, k.data(), &ldb);
            for (size_t i = 0; i < b.size(); ++i) ASSERT_BITEQ(b[i], k[i]) << "element " << i;
            continue;
          }
          const dt::Case p{'R', r.upper ? 'U' : 'L', r.trans ? 'T' : 'N', d, m, n, alpha};
          EXPECT_EQ(dt::product_breaks(b.data(), b0.data(), p, ldb, a.data(), lda), 0);
          for (i64 j = 0; j < n; ++j) EXPECT_BITEQ(b[m + j * ldb], b0[m + j * ldb]);  // the row below m
        }
  // n > 4 and m <= 0: nothing written.
  for (const RightKernel& r : kernels) {
    const i64 m = 0, n = 9, lda = 9, ldb = 1;
    const std::vector<double> a = dt::triangle<double>(rng, n, lda, r.upper, false);
    std::vector<double> b(9, 5.0);
    const double alpha = 2.0;
    vt::fn<piece_fn>((std::string(r.name) + "_r").c_str())("N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb, &w.d);
    EXPECT_EQ(b, std::vector<double>(9, 5.0));
  }
}

}  // namespace
