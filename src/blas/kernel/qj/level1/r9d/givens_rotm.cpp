// Application of a modified Givens rotation: srotm, drotm.
//
// For each pair (w, z) = (x[i], y[i]), both read before either is written, the flag of
// param = (flag, h11, h21, h12, h22) selects one of three forms:
//   flag > 0            x = h11*w + z        y = z*h22 - w
//   flag < 0 (not -2)   x = h11*w + h12*z    y = w*h21 + z*h22
//   flag 0 or NaN       x = h12*z + w        y = w*h21 + z
// Every product and sum is rounded once, never fused, and each element depends only on its own
// pair, so the vector path of contiguous data gives the same bits as the element-by-element
// path of strided data. The forms are written once over a type V that is either the element type
// or a register of elements (the registers of common/sse.hpp carry the compiler's lane-wise
// operators, one rounded operation each). The forms stay on those operators: written with the
// sse:: functions, the loops compile with other operand orders, and another NaN payload survives
// when an entry of H and an element are both NaN.
#include "blas/kernel/qj/level1/level1.h"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

namespace sse = vek::sse;
using vek::i64;
using vek::load;
using vek::store;

template <class V>
struct Entries {
  V h11, h21, h12, h22;
};

struct PositiveFlag {
  template <class V>
  static void apply(const Entries<V>& h, V w, V z, V& xo, V& yo) {
    xo = h.h11 * w + z;
    yo = z * h.h22 - w;
  }
};
struct FullMatrix {
  template <class V>
  static void apply(const Entries<V>& h, V w, V z, V& xo, V& yo) {
    xo = h.h11 * w + h.h12 * z;
    yo = w * h.h21 + z * h.h22;
  }
};
struct UnitDiagonal {
  template <class V>
  static void apply(const Entries<V>& h, V w, V z, V& xo, V& yo) {
    xo = h.h12 * z + w;
    yo = w * h.h21 + z;
  }
};

template <class T, class Form>
void apply_rotation(i64 n, T* x, i64 incx, T* y, i64 incy, const Entries<T>& h) {
  if (incx == 1 && incy == 1) {
    using V = sse::reg<T>;
    constexpr i64 w = sse::lanes<T>;
    const Entries<V> hv{sse::splat(h.h11), sse::splat(h.h21), sse::splat(h.h12), sse::splat(h.h22)};
    i64 i = 0;
    // Two vectors per step; all four inputs are loaded before any result is stored.
    for (; i + 2 * w <= n; i += 2 * w) {
      const V w0 = sse::loadu(x + i), w1 = sse::loadu(x + i + w);
      const V z0 = sse::loadu(y + i), z1 = sse::loadu(y + i + w);
      V a0, b0, a1, b1;
      Form::apply(hv, w0, z0, a0, b0);
      Form::apply(hv, w1, z1, a1, b1);
      sse::storeu(x + i, a0);
      sse::storeu(x + i + w, a1);
      sse::storeu(y + i, b0);
      sse::storeu(y + i + w, b1);
    }
    for (; i + w <= n; i += w) {
      V a, b;
      Form::apply(hv, sse::loadu(x + i), sse::loadu(y + i), a, b);
      sse::storeu(x + i, a);
      sse::storeu(y + i, b);
    }
    for (; i < n; ++i) {
      T a, b;
      Form::apply(h, load(x + i), load(y + i), a, b);
      store(x + i, a);
      store(y + i, b);
    }
    return;
  }
  // Strided, negative or zero increments: one pair at a time in the order i = 0, 1, ..., so that
  // with an increment of zero each step reads what the previous one stored.
  const i64 kx = vek::start_offset(n, incx);
  const i64 ky = vek::start_offset(n, incy);
  for (i64 i = 0; i < n; ++i) {
    T* px = x + (kx + i * incx);
    T* py = y + (ky + i * incy);
    T a, b;
    Form::apply(h, load(px), load(py), a, b);
    store(px, a);
    store(py, b);
  }
}

template <class T>
void rotm(const vek::i64* pn, T* x, const vek::i64* pincx, T* y, const vek::i64* pincy, const T* param) {
  const i64 n = *pn;
  const T flag = load(param);
  if (n <= 0 || flag + 2 == 0) return;
  const Entries<T> h{load(param + 1), load(param + 2), load(param + 3), load(param + 4)};
  const i64 incx = *pincx, incy = *pincy;
  if (flag > 0)
    apply_rotation<T, PositiveFlag>(n, x, incx, y, incy, h);
  else if (flag < 0)
    apply_rotation<T, FullMatrix>(n, x, incx, y, incy, h);
  else
    apply_rotation<T, UnitDiagonal>(n, x, incx, y, incy, h);
}

}  // namespace

VEK_API void vek_blas_qj_srotm(const vek_int* n, float* x, const vek_int* incx, float* y, const vek_int* incy, const float* param) { rotm(n, x, incx, y, incy, param); }
VEK_API void vek_blas_qj_drotm(const vek_int* n, double* x, const vek_int* incx, double* y, const vek_int* incy, const double* param) { rotm(n, x, incx, y, incy, param); }
