// Real update kernels: y := alpha*x + y (axpy), y := alpha*x + beta*y (axpby) and x := alpha*x
// (scal), in single and double precision.
//
// Each element is computed by the same rounded operations on every path: axpy stores
// fl(fl(alpha*x) + y), axpby fl(fl(alpha*x) + fl(beta*y)) or fl(alpha*x) when beta is zero, scal
// fl(alpha*x). The kernels differ only in their quick returns and in the block sizes of their
// paths (real_update.hpp), so each operation is written once over the value type and the six
// entries are one line each.
#include "blas/kernel/qj/level1/r9d/real_update.hpp"

#include "blas/kernel/qj/level1/level1.h"

namespace vek::real_update {
namespace {

// ---- element operations, each on one element or on a vector of them ----

template <class T> struct axpy_op {
  using V = sse::reg<T>;
  static constexpr bool reads_y = true;
  T a;
  V va;
  explicit axpy_op(T alpha) : a(alpha), va(sse::splat(alpha)) {}
  T operator()(T x, T y) const {
    const T ax = a * x;
    return ax + y;
  }
  V operator()(V x, V y) const { return sse::add(sse::mul(va, x), y); }
};

template <class T> struct axpby_op {
  using V = sse::reg<T>;
  static constexpr bool reads_y = true;
  T a, b;
  V va, vb;
  axpby_op(T alpha, T beta) : a(alpha), b(beta), va(sse::splat(alpha)), vb(sse::splat(beta)) {}
  T operator()(T x, T y) const {
    const T ax = a * x;
    const T by = b * y;
    return ax + by;
  }
  V operator()(V x, V y) const { return sse::add(sse::mul(va, x), sse::mul(vb, y)); }
};

// y := alpha*x without reading y: axpby with beta zero, and scal with y the vector x itself.
template <class T> struct scaled_op {
  using V = sse::reg<T>;
  static constexpr bool reads_y = false;
  T a;
  V va;
  explicit scaled_op(T alpha) : a(alpha), va(sse::splat(alpha)) {}
  T operator()(T x, T) const { return a * x; }
  V operator()(V x, V) const { return sse::mul(va, x); }
};

// ---- the three operations; every scalar test comes before x or y is read ----

template <class T, plan P>
void axpy(const i64* n, const T* alpha, const T* x, const i64* incx, T* y, const i64* incy) {
  const T a = *alpha;
  if (*n <= 0 || a == T(0)) return;  // -0 is zero too; a NaN alpha is not
  update<T, P>(*n, x, *incx, y, *incy, axpy_op<T>(a));
}

template <class T, plan P>
void axpby(const i64* n, const T* alpha, const T* x, const i64* incx, const T* beta, T* y, const i64* incy) {
  const T a = *alpha, b = *beta;
  if (*n <= 0 || (a == T(0) && b == T(1))) return;
  if (b == T(0))
    update<T, P>(*n, x, *incx, y, *incy, scaled_op<T>(a));  // y is only stored
  else
    update<T, P>(*n, x, *incx, y, *incy, axpby_op<T>(a, b));
}

// UnitAlphaReturns: alpha = 1 leaves x untouched instead of multiplying it.
template <class T, plan P, bool UnitAlphaReturns>
void scal(const i64* n, const T* alpha, T* x, const i64* incx) {
  const T a = *alpha;
  if (*n <= 0 || (UnitAlphaReturns && a == T(1))) return;
  update<T, P>(*n, x, *incx, x, *incx, scaled_op<T>(a));
}

// ---- paths of each kernel ----
// The single-precision kernels and daxpby: blocks while a whole block remains, then vectors; the
// shifted case steps by a group of two vectors. daxpy and dscal: a main block followed by a
// halving ladder, and strided vectors gathered in pairs.

constexpr plan saxpy_plan{.block = 64, .ladder = 64, .shifted_block = 64, .shifted_ladder = 64, .group = 8,
                          .reversed_unit = false, .paired_strided = false};
constexpr plan daxpy_plan{.block = 64, .ladder = 8, .shifted_block = 32, .shifted_ladder = 2, .group = 2,
                          .reversed_unit = true, .paired_strided = true};
constexpr plan saxpby_plan{.block = 32, .ladder = 32, .shifted_block = 32, .shifted_ladder = 32, .group = 8,
                           .reversed_unit = false, .paired_strided = false};
constexpr plan daxpby_plan{.block = 16, .ladder = 16, .shifted_block = 16, .shifted_ladder = 16, .group = 4,
                           .reversed_unit = false, .paired_strided = false};
// scal's x always shares its own offset: only the aligned case is used.
constexpr plan sscal_plan{.block = 32, .ladder = 32, .shifted_block = 32, .shifted_ladder = 32, .group = 4,
                          .reversed_unit = false, .paired_strided = false};
constexpr plan dscal_plan{.block = 32, .ladder = 2, .shifted_block = 32, .shifted_ladder = 2, .group = 2,
                          .reversed_unit = true, .paired_strided = true};

}  // namespace
}  // namespace vek::real_update

using namespace vek::real_update;

// clang-format off
VEK_API void vek_blas_qj_xsaxpy(const vek_int* n, const float* alpha, const float* x, const vek_int* incx, float* y, const vek_int* incy) { axpy<float, saxpy_plan>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xdaxpy(const vek_int* n, const double* alpha, const double* x, const vek_int* incx, double* y, const vek_int* incy) { axpy<double, daxpy_plan>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_saxpby(const vek_int* n, const float* alpha, const float* x, const vek_int* incx, const float* beta, float* y, const vek_int* incy) { axpby<float, saxpby_plan>(n, alpha, x, incx, beta, y, incy); }
VEK_API void vek_blas_qj_daxpby(const vek_int* n, const double* alpha, const double* x, const vek_int* incx, const double* beta, double* y, const vek_int* incy) { axpby<double, daxpby_plan>(n, alpha, x, incx, beta, y, incy); }
VEK_API void vek_blas_qj_sscal(const vek_int* n, const float* alpha, float* x, const vek_int* incx) { scal<float, sscal_plan, false>(n, alpha, x, incx); }
VEK_API void vek_blas_qj_dscal(const vek_int* n, const double* alpha, double* x, const vek_int* incx) { scal<double, dscal_plan, true>(n, alpha, x, incx); }
// clang-format on
