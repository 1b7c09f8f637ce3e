// Double-complex gemv driver: y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H: the shared
// complex scheme with two paths, direct and blocked copy. There is no element-misaligned path:
// unit increments with a, x or y at an address that is not a multiple of 8 also go through the
// blocked copy path. What is particular to double-complex values:
//   - three register kernels chosen by the operation alone: every column of a double-complex
//     matrix starts at the first column's remainder modulo 16 whatever lda is;
//   - buffer copies and a beta step that move elements as bytes, so that a y whose address is not
//     a multiple of 8 is never accessed through a misaligned pointer.
//
// For A^T and A^H with m <= 1000 both paths give the same values (those kernels form every dot
// product in one fixed order). For A the kernel's grouping of the additions follows the remainders
// of y and a modulo 16, so the direct path (the caller's y) and the blocked path (an aligned
// buffer) may differ in the last bits; 128 is a multiple of the 4-column group, so the blocking
// itself does not regroup the columns.
#include <cstring>

#include "blas/kernel/qj/level2/gemv_complex_beta.hpp"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "blas/kernel/qj/level2/gemv_complex_scheme.hpp"
#include "blas/kernel/qj/level2/gemv_z.h"

namespace vek::gemv_z {
namespace {

using c16 = vek_complex16;

// ---- what the double-complex type adds to the shared scheme ----
struct double_complex {
  using value = c16;
  static constexpr bool element_misaligned_path = false;

  static gemv_complex::kernel_fn<c16>* kernel_for(opt::trans o, i64 /*lda*/) {
    switch (o) {
      case opt::trans::n: return vek_blas_qj_zgemv_n;
      case opt::trans::t: return vek_blas_qj_zgemv_t;
      case opt::trans::c: break;
    }
    return vek_blas_qj_zgemv_c;
  }

  static void beta_step(i64 len, const c16& beta, c16* ys, i64 inc) { gemv_z::beta_step(len, beta, ys, inc); }

  // Two elements per step, then a last single one; the vector side is moved as bytes.
  static void gather(c16* buf, const c16* v, i64 inc, i64 count) {
    i64 k = 0;
    for (; k + 2 <= count; k += 2) {
      const c16 e0 = load(v + k * inc), e1 = load(v + (k + 1) * inc);
      buf[k] = e0;
      buf[k + 1] = e1;
    }
    if (k < count) buf[k] = load(v + k * inc);
  }
  static void scatter(c16* v, i64 inc, const c16* buf, i64 count) {
    i64 k = 0;
    for (; k + 2 <= count; k += 2) {
      store(v + k * inc, buf[k]);
      store(v + (k + 1) * inc, buf[k + 1]);
    }
    if (k < count) store(v + k * inc, buf[k]);
  }
};

}  // namespace
}  // namespace vek::gemv_z

VEK_API void vek_blas_qj_xzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                                const int64_t* incx, const vek_complex16* beta, vek_complex16* y,
                                const int64_t* incy, int64_t /*trans_len*/) {
  vek::gemv_complex::gemv<vek::gemv_z::double_complex>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
