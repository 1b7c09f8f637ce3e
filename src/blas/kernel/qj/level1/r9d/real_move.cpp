// Real copy, swap and plane rotation. Each works element by element, so every path gives the
// same values; the paths differ in speed only. Copy and swap move bit patterns as unsigned words
// and never reinterpret a value (a signalling NaN arrives unchanged).
//
// Increments 1,1 and -1,-1 pair the same elements, so both take the unit-stride path, walking
// upward from the given addresses. Every other pair, zero increments included, goes element by
// element in element order (a negative increment starts at the highest address), which is what
// the element-by-element definition gives when an increment is zero: a copy into incy = 0 leaves
// the last element, a swap with incy = 0 exchanges y_0 with each x_i in turn.
#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/real_reduce_lanes.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::real_move {
namespace {

using real_reduce::elements_to_boundary;
using real_reduce::offset16;
using real_reduce::on_natural_boundary;
using real_reduce::unit_pair;

template <class T>
using word_t = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// Element-wise operations on the unit-stride path: one element at a time, or one 16-byte vector
// of elements at a time (x read as it lies, y stored aligned when AlignedY).
template <class T>
struct copy_op {
  using W = word_t<T>;
  static void one(const T* x, T* y) { store(reinterpret_cast<W*>(y), load(reinterpret_cast<const W*>(x))); }
  template <bool AlignedY>
  static void vec(const T* x, T* y) {
    const sse::i4 v = sse::loadu_i4(x);
    if constexpr (AlignedY)
      sse::store_i4(y, v);
    else
      sse::storeu_i4(y, v);
  }
};

// Both loads of an element (or vector) come before both of its stores.
template <class T>
struct swap_op {
  using W = word_t<T>;
  static void one(T* x, T* y) {
    const W a = load(reinterpret_cast<const W*>(x));
    const W b = load(reinterpret_cast<const W*>(y));
    store(reinterpret_cast<W*>(x), b);
    store(reinterpret_cast<W*>(y), a);
  }
  template <bool AlignedY>
  static void vec(T* x, T* y) {
    const sse::i4 a = sse::loadu_i4(x);
    if constexpr (AlignedY) {
      const sse::i4 b = sse::load_i4(y);
      sse::storeu_i4(x, b);
      sse::store_i4(y, a);
    } else {
      const sse::i4 b = sse::loadu_i4(y);
      sse::storeu_i4(x, b);
      sse::storeu_i4(y, a);
    }
  }
};

// x' = c*x + s*y and y' = c*y - s*x: each product rounded, then one addition or subtraction.
template <class T>
struct rot_op {
  T c, s;
  void one(T* x, T* y) const {
    const T a = load(x), b = load(y);
    store(x, c * a + s * b);
    store(y, c * b - s * a);
  }
  template <bool AlignedY>
  void vec(T* x, T* y) const {
    const sse::reg<T> vc = sse::splat(c), vs = sse::splat(s);
    const sse::reg<T> a = sse::loadu(x);
    const sse::reg<T> b = sse::load<AlignedY>(y);
    sse::storeu(x, sse::add(sse::mul(vc, a), sse::mul(vs, b)));
    sse::store<AlignedY>(y, sse::sub(sse::mul(vc, b), sse::mul(vs, a)));
  }
};

// Unit-stride walk over n elements: single elements until y reaches a 16-byte boundary (when y
// lies on its natural boundary), then four vectors per step, single vectors, and the last
// elements one at a time.
template <class T, bool AlignedY, class X, class Op>
inline i64 vectors(i64 n, i64 i, X* x, T* y, const Op& op) {
  constexpr i64 per = 16 / sizeof(T);
  for (; n - i >= 4 * per; i += 4 * per) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) op.template vec<AlignedY>(x + i + k * per, y + i + k * per);
  }
  for (; n - i >= per; i += per) op.template vec<AlignedY>(x + i, y + i);
  return i;
}

template <class T, class X, class Op>
inline void unit_stride(i64 n, X* x, T* y, const Op& op) {
  i64 i = 0;
  if (on_natural_boundary(y)) {
    const i64 head = n < elements_to_boundary(y) ? n : elements_to_boundary(y);
    for (; i < head; ++i) op.one(x + i, y + i);
  }
  i = offset16(y + i) == 0 ? vectors<T, true>(n, i, x, y, op) : vectors<T, false>(n, i, x, y, op);
  for (; i < n; ++i) op.one(x + i, y + i);
}

// Element order, with the start offsets of negative increments.
template <class T, class X, class Op>
inline void element_order(i64 n, X* x, i64 incx, T* y, i64 incy, const Op& op) {
  X* x0 = x + start_offset(n, incx);
  T* y0 = y + start_offset(n, incy);
  for (i64 i = 0; i < n; ++i) op.one(x0 + i * incx, y0 + i * incy);
}

template <class T, class X, class Op>
void elementwise(i64 n, X* x, i64 incx, T* y, i64 incy, const Op& op) {
  if (n <= 0) return;
  if (unit_pair(incx, incy))
    unit_stride(n, x, y, op);
  else
    element_order(n, x, incx, y, incy, op);
}

}  // namespace
}  // namespace vek::real_move

using namespace vek::real_move;

// clang-format off
VEK_API void vek_blas_qj_xscopy(const vek_int* n, const float* x, const vek_int* incx, float* y, const vek_int* incy) { elementwise(*n, x, *incx, y, *incy, copy_op<float>{}); }
VEK_API void vek_blas_qj_xdcopy(const vek_int* n, const double* x, const vek_int* incx, double* y, const vek_int* incy) { elementwise(*n, x, *incx, y, *incy, copy_op<double>{}); }
VEK_API void vek_blas_qj_xsswap(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy) { elementwise(*n, x, *incx, y, *incy, swap_op<float>{}); }
VEK_API void vek_blas_qj_xdswap(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy) { elementwise(*n, x, *incx, y, *incy, swap_op<double>{}); }
VEK_API void vek_blas_qj_xsrot(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy, const float* c, const float* s) { elementwise(*n, x, *incx, y, *incy, rot_op<float>{*c, *s}); }
VEK_API void vek_blas_qj_xdrot(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy, const double* c, const double* s) { elementwise(*n, x, *incx, y, *incy, rot_op<double>{*c, *s}); }
// clang-format on
