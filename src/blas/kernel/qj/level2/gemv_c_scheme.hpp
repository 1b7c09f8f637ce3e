// The scheme of the complex gemv drivers, written once for a complex value type C: the option
// character, the exact scalar tests, and the blocked copy path that serves every increment other
// than 1 through two 16-byte aligned stack buffers and the register kernels (which take unit
// strides only). The moves of elements between a strided vector and a buffer are overloads per
// value type (gather, scatter), so that each type moves its elements in 16-byte units.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level2/gemv_c_simd.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_c {

enum class op { notrans, trans, conjtrans };

// 'N' or 'n': A; 'T' or 't': A^T; every other character (C and c included): A^H.
inline op classify(const char* trans) {
  const char t = *trans;
  if (t == 'N' || t == 'n') return op::notrans;
  if (t == 'T' || t == 't') return op::trans;
  return op::conjtrans;
}

// Exact comparisons: -0.0 counts as zero, a NaN part makes a value neither zero nor one.
template <class C> inline bool is_zero(const C& v) { return v.re == 0 && v.im == 0; }
template <class C> inline bool is_one(const C& v) { return v.re == 1 && v.im == 0; }

// A register kernel: (m, n, alpha, a, lda, x, y), all by address, x and y of unit stride.
template <class C> using kernel_fn = void(const i64*, const i64*, const C*, const C*, const i64*, const C*, C*);

inline constexpr i64 column_block = 128;  // columns per block; the column-block buffer's length
inline constexpr i64 row_chunk = 1000;    // rows per chunk; the row-chunk buffer's length

// ---- single complex: element moves between a strided vector and an aligned buffer ----
// Two elements per aligned 16-byte store or load on the buffer side while the increment is not 0
// and two elements remain, then a last single element. Element k of the vector is v[k*inc].
inline void gather(vek_complex8* buf, const vek_complex8* v, i64 inc, i64 count) {
  i64 k = 0;
  if (inc != 0)
    for (; count - k >= 2; k += 2) st2a(buf + k, ld2s(v + k * inc, v + (k + 1) * inc));
  for (; k < count; ++k) st1(buf + k, ld1(v + k * inc));
}
inline void scatter(vek_complex8* v, i64 inc, const vek_complex8* buf, i64 count) {
  i64 k = 0;
  if (inc != 0)
    for (; count - k >= 2; k += 2) st2s(v + k * inc, v + (k + 1) * inc, ld2a(buf + k));
  for (; k < count; ++k) st1(v + k * inc, ld1(buf + k));
}

// ---- the blocked copy path ----
// xs and ys point at logical element 0 of x and y (the highest address for a negative increment).
// Columns in blocks of 128, rows in chunks of 1000; the kernel sees the block A(i0.., j0..) with
// the caller's lda and alpha, and unit-stride buffers for x and y.

// op(A) = A: x block copied once per column block (not scaled); y chunk copied in, updated by the
// kernel and copied back, so every y element receives its columns in ascending order.
template <class C>
void blocked_notrans(kernel_fn<C>* kernel, i64 m, i64 n, const C* alpha, const C* a, const i64* lda,
                     const C* xs, i64 incx, C* ys, i64 incy) {
  alignas(16) C colbuf[column_block];
  alignas(16) C rowbuf[row_chunk];
  const i64 ld = *lda;
  for (i64 j0 = 0; j0 < n; j0 += column_block) {
    const i64 nb = n - j0 < column_block ? n - j0 : column_block;
    gather(colbuf, xs + j0 * incx, incx, nb);
    for (i64 i0 = 0; i0 < m; i0 += row_chunk) {
      const i64 mb = m - i0 < row_chunk ? m - i0 : row_chunk;
      gather(rowbuf, ys + i0 * incy, incy, mb);
      kernel(&mb, &nb, alpha, a + i0 + j0 * ld, lda, colbuf, rowbuf);
      scatter(ys + i0 * incy, incy, rowbuf, mb);
    }
  }
}

// op(A) = A^T or A^H: y block held in the column-block buffer across the row chunks, each kernel
// call adding alpha times its chunk's partial product (in ascending chunk order), then copied back.
template <class C>
void blocked_trans(kernel_fn<C>* kernel, i64 m, i64 n, const C* alpha, const C* a, const i64* lda,
                   const C* xs, i64 incx, C* ys, i64 incy) {
  alignas(16) C colbuf[column_block];
  alignas(16) C rowbuf[row_chunk];
  const i64 ld = *lda;
  for (i64 j0 = 0; j0 < n; j0 += column_block) {
    const i64 nb = n - j0 < column_block ? n - j0 : column_block;
    gather(colbuf, ys + j0 * incy, incy, nb);
    for (i64 i0 = 0; i0 < m; i0 += row_chunk) {
      const i64 mb = m - i0 < row_chunk ? m - i0 : row_chunk;
      gather(rowbuf, xs + i0 * incx, incx, mb);
      kernel(&mb, &nb, alpha, a + i0 + j0 * ld, lda, rowbuf, colbuf);
    }
    scatter(ys + j0 * incy, incy, colbuf, nb);
  }
}

}  // namespace vek::gemv_c
