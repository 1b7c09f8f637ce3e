// Scaled matrix addition, C := alpha·op(A) + beta·op(B): the entry that encodes the pair of
// operations, and one kernel template over the pair, C(i, j) = a1·opX(X) + a2·opY(Y), with X(i, j)
// read at X + i·ldx + j untransposed and at X + j·ldx + i transposed. Every element of C is
// written after both of its operand elements have been read, so C may be an untransposed operand
// with its own leading dimension.
#pragma once

#include "trans/kernel/default/trans_common.hpp"

namespace vek::trans {

template <class T>
inline T add_scaled(T a1, T x, T a2, T y) {
  return add(mul(a1, x), mul(a2, y));
}

// The in-place transposed update of _nt when C holds X: C(i, j) := a2·Y(j, i) + a1·C(i, j), by
// recursive halving (the larger half first), blocks of at most 4 × 4 done column by column.
template <class T>
void omatadd_rec_nt(u64 m, u64 n, const T* y, u64 ldy, T* c, u64 ldc, T a2, T a1) {
  while (m > 4 || n > 4) {
    if (m > n) {
      const u64 first = m - m / 2;
      omatadd_rec_nt(first, n, y, ldy, c, ldc, a2, a1);
      c += first * ldc;
      y += first;
      m -= first;
    } else {
      const u64 first = n - n / 2;
      omatadd_rec_nt(m, first, y, ldy, c, ldc, a2, a1);
      c += first;
      y += first * ldy;
      n -= first;
    }
  }
  for (u64 j = 0; j < n; ++j)
    for (u64 i = 0; i < m; ++i) c[i * ldc + j] = add_scaled(a2, y[j * ldy + i], a1, c[i * ldc + j]);
}

template <class T, op OX, op OY>
void omatadd_kernel(u64 m, u64 n, T a1, const T* x, u64 ldx, T a2, const T* y, u64 ldy, T* c, u64 ldc) {
  if constexpr (OX == op::n && OY == op::t) {
    if (x == c && ldx == ldc) {
      omatadd_rec_nt(m, n, y, ldy, c, ldc, a2, a1);
      return;
    }
  }
  constexpr int k = per_reg<T>;
  const elementwise<T, apply::scale, conjugates(OX)> fx(a1);
  const elementwise<T, apply::scale, conjugates(OY)> fy(a2);
  for (u64 i = 0; i < m; ++i) {
    T* ci = c + i * ldc;
    u64 j = 0;
    if constexpr (!transposes(OX) && !transposes(OY)) {
      const T* xi = x + i * ldx;
      const T* yi = y + i * ldy;
      for (; j + 2 * k <= n; j += 2 * k) {
        const vreg<T> x0 = vload(xi + j), x1 = vload(xi + j + k);
        const vreg<T> y0 = vload(yi + j), y1 = vload(yi + j + k);
        vstore(ci + j, sse::add(fx(x0), fy(y0)));
        vstore(ci + j + k, sse::add(fx(x1), fy(y1)));
      }
    }
    for (; j < n; ++j) {
      const T xe = transposes(OX) ? x[j * ldx + i] : x[i * ldx + j];
      const T ye = transposes(OY) ? y[j * ldy + i] : y[i * ldy + j];
      ci[j] = add(fx(xe), fy(ye));
    }
  }
}

// The entry: the code of the pair of operations (transa 1, 2, 4, 8 for N, T, R, C; transb 0x10 to
// 0x80) selects the kernel and whether the operands enter as (A, B) or exchanged as (B, A).
template <class T>
void omatadd(char ordering, char transa, char transb, u64 rows, u64 cols, T alpha, const T* a, u64 lda, T beta,
             const T* b, u64 ldb, T* c, u64 ldc) {
  if (rows == 0 || cols == 0) return;
  // N, T, R, C as 1, 2, 4, 8, any other letter 0, read by the complex rule for every type (the
  // real table below folds R onto N and C onto T itself, keeping its own choice of operand order).
  const auto code_of = [](char t) -> unsigned {
    op o;
    if (!opt::decode_matop<true>(t, o)) return 0;
    switch (o) {
      case op::n: return 1;
      case op::t: return 2;
      case op::r: return 4;
      case op::c: return 8;
    }
    return 0;
  };
  const unsigned code = code_of(transa) | code_of(transb) << 4;
  // Column-major for C, row-major for every other letter.
  u64 m = rows, n = cols;
  if (opt::decode_order_c_else_r(ordering) == opt::order::col) m = cols, n = rows;
#define VEK_AB(ox, oy) omatadd_kernel<T, op::ox, op::oy>(m, n, alpha, a, lda, beta, b, ldb, c, ldc)
#define VEK_BA(ox, oy) omatadd_kernel<T, op::ox, op::oy>(m, n, beta, b, ldb, alpha, a, lda, c, ldc)
  if constexpr (is_complex_v<T>) {
    switch (code) {
      case 0x11: VEK_AB(n, n); break;
      case 0x21: VEK_AB(n, t); break;
      case 0x41: VEK_BA(r, n); break;
      case 0x81: VEK_AB(n, c); break;
      case 0x12: VEK_BA(n, t); break;
      case 0x22: VEK_BA(t, t); break;
      case 0x42: VEK_BA(r, t); break;
      case 0x82: VEK_AB(t, c); break;
      case 0x14: VEK_AB(r, n); break;
      case 0x24: VEK_AB(r, t); break;
      case 0x44: VEK_AB(r, r); break;
      case 0x84: VEK_AB(r, c); break;
      case 0x18: VEK_BA(n, c); break;
      case 0x28: VEK_BA(t, c); break;
      case 0x48: VEK_BA(r, c); break;
      case 0x88: VEK_AB(c, c); break;
      default: break;
    }
  } else {
    switch (code) {
      case 0x11: case 0x41: case 0x14: case 0x44: VEK_AB(n, n); break;
      case 0x21: case 0x81: case 0x24: case 0x84: VEK_AB(n, t); break;
      case 0x12: case 0x42: case 0x18: case 0x48: VEK_BA(n, t); break;
      case 0x22: VEK_BA(t, t); break;
      case 0x82: case 0x28: case 0x88: VEK_AB(t, t); break;
      default: break;
    }
  }
#undef VEK_AB
#undef VEK_BA
}

}  // namespace vek::trans
