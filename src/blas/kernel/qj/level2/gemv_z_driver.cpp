// Double-complex gemv driver: y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H.
//
// Quick returns (m = 0; n = 0; alpha zero with beta one), then the beta step on y, then a return
// if alpha is zero, then one of two paths:
//   - direct: incy = 1, incx = 1 and a, x, y at multiples of 8 bytes: one register-kernel call on
//     the caller's whole problem;
//   - blocked copy: every other case (other increments, or any of the arrays at an address that
//     is not a multiple of 8): column blocks of 128 by row chunks of 1000 through two 16-byte
//     aligned stack buffers.
// The kernel follows from the operation alone: every column of a double-complex matrix starts at
// the first column's remainder modulo 16 whatever lda is.
//
// For A^T and A^H with m <= 1000 both paths give the same values (those kernels form every dot
// product in one fixed order). For A the kernel's grouping of the additions follows the remainders
// of y and a modulo 16, so the direct path (the caller's y) and the blocked path (an aligned
// buffer) may differ in the last bits; 128 is a multiple of the 4-column group, so the blocking
// itself does not regroup the columns.
#include "blas/kernel/qj/level2/gemv_z.h"
#include "blas/kernel/qj/level2/gemv_z_scheme.hpp"

namespace {

using vek::i64;
using c16 = vek_complex16;
using namespace vek::gemv_cx;

enum class op { n, t, c };

inline op classify(char t) {
  if (t == 'N' || t == 'n') return op::n;
  if (t == 'T' || t == 't') return op::t;
  return op::c;
}

inline bool on8(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0; }

}  // namespace

VEK_API void vek_blas_qj_xzgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                                const int64_t* incx, const vek_complex16* beta, vek_complex16* y,
                                const int64_t* incy, int64_t /*trans_len*/) {
  const op o = classify(*trans);
  const i64 rows = *m, cols = *n;
  if (rows == 0 || cols == 0) return;
  const c16 al = load(alpha), be = load(beta);
  if (is_zero(al) && is_one(be)) return;

  const i64 lenx = o == op::n ? cols : rows, leny = o == op::n ? rows : cols;
  const i64 ix = *incx, iy = *incy;
  const c16* xs = x + vek::start_offset(lenx, ix);  // logical element 0 of x
  c16* ys = y + vek::start_offset(leny, iy);        // logical element 0 of y

  if (!is_one(be)) beta_step(leny, be, ys, iy);
  if (is_zero(al)) return;

  kernel_fn<c16>* kern = o == op::n ? vek_blas_qj_zgemv_n : o == op::t ? vek_blas_qj_zgemv_t : vek_blas_qj_zgemv_c;
  if (iy == 1 && ix == 1 && on8(a) && on8(x) && on8(y)) {
    kern(m, n, alpha, a, lda, x, y);
  } else if (o == op::n) {
    blocked_n(kern, rows, cols, alpha, a, lda, xs, ix, ys, iy);
  } else {
    blocked_t(kern, rows, cols, alpha, a, lda, xs, ix, ys, iy);
  }
}
