// Double-precision gemv driver: y := alpha*op(A)*x + beta*y, op(A) = A or A^T.
//
// After the quick returns and the beta step the product is added along one of three paths:
//   - direct: unit increments, every array at a multiple of 8 bytes: one register-kernel call on
//     the whole problem;
//   - blocked copy: other increments: column blocks of 128 columns by row chunks of 1000 rows, the
//     parts of x and y copied to two 16-byte aligned stack buffers with unit stride, one kernel
//     call per block and chunk;
//   - element-misaligned: x, a or y not at a multiple of 8 bytes: plain loops on the strided
//     vectors, every element moved bytewise.
// The kernel is chosen by the operation and the parity of lda.
//
// For op(A) = A every path gives each y element the same sequence of roundings: y + a*(alpha*x_j)
// for j ascending. For op(A) = A^T the kernels' lane split and the row chunks of the blocked path
// (each chunk's sum scaled by alpha and added to y on its own) shape the result, so paths may
// differ in the last bits.
#include "blas/kernel/qj/level2/gemv_blocked.hpp"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_real_common.hpp"

namespace {

using vek::i64;
using namespace vek::gemv_real;
using vek::load;
using vek::store;

using kernel_fn = vek::gemv_blocked::kernel_fn<double>;

// The blocked copy path's copies: plain element moves (every array lies at a multiple of 8 bytes
// on that path).
struct real_double {
  using value = double;
  static void gather(double* buf, const double* v, i64 inc, i64 count) {
    for (i64 k = 0; k < count; ++k) buf[k] = v[k * inc];
  }
  static void scatter(double* v, i64 inc, const double* buf, i64 count) {
    for (i64 k = 0; k < count; ++k) v[k * inc] = buf[k];
  }
};

// Element-misaligned path, op(A) = A: column by column, temp = alpha*x_j, then y_i += temp*a(i, j).
void misaligned_n(i64 m, i64 n, double alpha, const double* a, i64 lda, const double* xs, i64 incx, double* ys,
                  i64 incy) {
  for (i64 j = 0; j < n; ++j) {
    const double temp = alpha * load(xs, j * incx);
    const i64 col = j * lda;
    i64 i = 0;
    for (; i + 2 <= m; i += 2) {
      const double y0 = load(ys, i * incy) + temp * load(a, col + i);
      store(ys, i * incy, y0);
      const double y1 = load(ys, (i + 1) * incy) + temp * load(a, col + i + 1);
      store(ys, (i + 1) * incy, y1);
    }
    if (i < m) store(ys, i * incy, load(ys, i * incy) + temp * load(a, col + i));
  }
}

// Column sum of the element-misaligned transpose. A column that starts at a multiple of 8 bytes
// with at least p + 8 rows (p = 1 when it starts 8 bytes past a 16-byte boundary) is summed the
// way a two-lane loop over aligned pairs would: the peel row into the low lane of s0, then blocks
// of 8 rows spread over the lanes of s0..s3 two rows each, combined as (s0 + s1) + (s2 + s3), low
// lane plus high lane, and the remaining rows added one at a time. Any other column is one running
// sum in row order.
double misaligned_column_sum(i64 m, const double* a, i64 col, const double* xs, i64 incx) {
  const std::uintptr_t start = addr(a) + std::uintptr_t(col * i64(sizeof(double)));
  const i64 p = (start & 15) == 8 ? 1 : 0;
  if ((start & 7) != 0 || m < p + 8) {
    double s = 0.0;
    for (i64 i = 0; i < m; ++i) s = s + load(a, col + i) * load(xs, i * incx);
    return s;
  }
  double lo[4] = {0.0, 0.0, 0.0, 0.0}, hi[4] = {0.0, 0.0, 0.0, 0.0};
  if (p) lo[0] = lo[0] + load(a, col) * load(xs, 0);
  i64 i = p;
  for (; m - i >= 8; i += 8) {
    for (int k = 0; k < 4; ++k) {
      lo[k] = lo[k] + load(a, col + i + 2 * k) * load(xs, (i + 2 * k) * incx);
      hi[k] = hi[k] + load(a, col + i + 2 * k + 1) * load(xs, (i + 2 * k + 1) * incx);
    }
  }
  double s = ((lo[0] + lo[1]) + (lo[2] + lo[3])) + ((hi[0] + hi[1]) + (hi[2] + hi[3]));
  for (; i < m; ++i) s = s + load(a, col + i) * load(xs, i * incx);
  return s;
}

void misaligned_t(i64 m, i64 n, double alpha, const double* a, i64 lda, const double* xs, i64 incx, double* ys,
                  i64 incy) {
  for (i64 j = 0; j < n; ++j) {
    const double s = misaligned_column_sum(m, a, j * lda, xs, incx);
    store(ys, j * incy, alpha * s + load(ys, j * incy));
  }
}

}  // namespace

VEK_API void vek_blas_qj_xdgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                                const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                                const double* beta, double* y, const int64_t* incy, int64_t /*trans_len*/) {
  const bool notrans = decode_op(trans) == vek::opt::trans::n;
  const i64 rows = *m, cols = *n;
  const double al = *alpha, be = *beta;
  if (quick_return(rows, cols, al, be)) return;

  const i64 lenx = notrans ? cols : rows, leny = notrans ? rows : cols;
  const i64 ix = *incx, iy = *incy;
  const double* xs = x + vek::start_offset(lenx, ix);  // logical element 0 of x
  double* ys = y + vek::start_offset(leny, iy);        // logical element 0 of y

  if (be != 1.0) beta_step(leny, be, ys, iy);
  if (al == 0.0) return;

  if (((addr(x) | addr(a) | addr(y)) & 7) != 0) {
    if (notrans)
      misaligned_n(rows, cols, al, a, *lda, xs, ix, ys, iy);
    else
      misaligned_t(rows, cols, al, a, *lda, xs, ix, ys, iy);
    return;
  }

  const bool odd = (*lda & 1) != 0;
  kernel_fn* kern = notrans ? (odd ? vek_blas_qj_dgemv_n_odd : vek_blas_qj_dgemv_n_even)
                            : (odd ? vek_blas_qj_dgemv_t_odd : vek_blas_qj_dgemv_t_even);
  if (ix == 1 && iy == 1) {
    kern(m, n, alpha, a, lda, x, y);
  } else if (notrans) {
    vek::gemv_blocked::blocked<real_double, true>(kern, rows, cols, alpha, a, lda, xs, ix, ys, iy);
  } else {
    vek::gemv_blocked::blocked<real_double, false>(kern, rows, cols, alpha, a, lda, xs, ix, ys, iy);
  }
}
