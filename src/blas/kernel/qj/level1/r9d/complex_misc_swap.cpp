// Exchange of two complex vectors. Bit patterns move unchanged: elements travel as raw bytes,
// never through floating-point arithmetic.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_misc.hpp"

namespace vek::cplx {
namespace {

// One element at a time in element order, both vectors walked as strided vectors. With an
// increment of zero this is the element-by-element definition: a shared y[0] is exchanged with
// each x_i in turn.
template <class C>
void swap_elements(i64 n, C* x, i64 incx, C* y, i64 incy) {
  x += start_offset(n, incx);
  y += start_offset(n, incy);
  for (i64 i = 0; i < n; ++i) {
    const C a = load(x + i * incx), b = load(y + i * incy);
    store(x + i * incx, b);
    store(y + i * incy, a);
  }
}

// Both vectors walked upward from the given addresses, 16 bytes per register at any alignment,
// then a last 8-byte element.
void swap_run(i64 n, vek_complex8* x, vek_complex8* y) {
  i64 i = 0;
  for (; i + 4 <= n; i += 4) {
    const sse::f4 a0 = loadu_parts<float>(x + i), a1 = loadu_parts<float>(x + i + 2);
    const sse::f4 b0 = loadu_parts<float>(y + i), b1 = loadu_parts<float>(y + i + 2);
    sse::storeu_as(x + i, b0);
    sse::storeu_as(x + i + 2, b1);
    sse::storeu_as(y + i, a0);
    sse::storeu_as(y + i + 2, a1);
  }
  for (; i + 2 <= n; i += 2) {
    const sse::f4 a = loadu_parts<float>(x + i), b = loadu_parts<float>(y + i);
    sse::storeu_as(x + i, b);
    sse::storeu_as(y + i, a);
  }
  if (i < n) {
    const vek_complex8 a = load(x + i), b = load(y + i);
    store(x + i, b);
    store(y + i, a);
  }
}

// Unit strides, single complex: the vector loop above.
void swap_unit(const i64* np, vek_complex8* x, const i64*, vek_complex8* y, const i64*) { swap_run(*np, x, y); }

// Unit strides, double complex: 2n doubles exchanged by the real swap with the caller's
// increments.
void swap_unit(const i64* np, vek_complex16* x, const i64* incxp, vek_complex16* y, const i64* incyp) {
  const i64 reals = 2 * *np;
  vek_blas_qj_xdswap(&reals, reinterpret_cast<double*>(x), incxp, reinterpret_cast<double*>(y), incyp);
}

template <class C>
void swap(const i64* np, C* x, const i64* incxp, C* y, const i64* incyp) {
  const i64 n = *np;
  if (n <= 0) return;
  const i64 incx = *incxp, incy = *incyp;
  if (unit_pair(incx, incy))
    swap_unit(np, x, incxp, y, incyp);
  else
    swap_elements(n, x, incx, y, incy);
}

}  // namespace
}  // namespace vek::cplx

VEK_API void vek_blas_qj_xcswap(const vek_int* n, vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { vek::cplx::swap(n, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzswap(const vek_int* n, vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { vek::cplx::swap(n, x, incx, y, incy); }
