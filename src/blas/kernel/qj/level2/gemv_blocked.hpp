// The blocked copy path of the gemv drivers of every value type, written once over a traits struct
// T of the value type:
//   value                      the element type (double, vek_complex8, vek_complex16);
//   gather(buf, v, inc, count)  logical elements v[k*inc], k < count, into buf[k];
//   scatter(v, inc, buf, count) and back.
// The register kernels take unit strides only, so a call with any other increment goes through two
// 16-byte aligned stack buffers: the part of x and the part of y that one kernel call reads and
// writes. xs and ys point at logical element 0 of x and y: the highest address for a negative
// increment, so element k of a vector is v[k*inc] whatever the sign of inc.
#pragma once

#include "common/vek_types.hpp"

namespace vek::gemv_blocked {

// A register kernel: (m, n, alpha, a, lda, x, y), all by address, x and y of unit stride; it adds
// alpha*op(block)*x into y for the m-by-n block stored at a with leading dimension lda.
template <class C> using kernel_fn = void(const i64*, const i64*, const C*, const C*, const i64*, const C*, C*);

inline constexpr i64 column_block = 128;  // columns per block; the column-block buffer's length
inline constexpr i64 row_chunk = 1000;    // rows per chunk; the row-chunk buffer's length

// The blocked copy path. Columns go in blocks of 128, rows in chunks of 1000; the kernel sees the
// block A(i0.., j0..) with the caller's lda and alpha, and the two buffers as its x and y. The
// vector indexed by columns (x for op(A) = A, y for the transposes) passes through the
// column-block buffer, the one indexed by rows through the row-chunk buffer; copies move values
// unchanged, only the kernel multiplies by alpha. y is copied back from its buffer once it is
// complete:
//   - YByRows (op(A) = A): after every chunk, so y is read and written once per column block and
//     every y element receives the column blocks in ascending order; x is read once in all;
//   - otherwise: after the last chunk of the block, each chunk having added alpha times its
//     partial product in ascending chunk order; y is read and written once, x once per block.
template <class T, bool YByRows>
void blocked(kernel_fn<typename T::value>* kernel, i64 m, i64 n, const typename T::value* alpha,
             const typename T::value* a, const i64* lda, const typename T::value* xs, i64 incx,
             typename T::value* ys, i64 incy) {
  using C = typename T::value;
  alignas(16) C colbuf[column_block];
  alignas(16) C rowbuf[row_chunk];
  const C* const vcol = YByRows ? xs : ys;
  const i64 inc_col = YByRows ? incx : incy;
  const C* const vrow = YByRows ? ys : xs;
  const i64 inc_row = YByRows ? incy : incx;
  const i64 ld = *lda;
  for (i64 j0 = 0; j0 < n; j0 += column_block) {
    const i64 nb = n - j0 < column_block ? n - j0 : column_block;
    T::gather(colbuf, vcol + j0 * inc_col, inc_col, nb);
    for (i64 i0 = 0; i0 < m; i0 += row_chunk) {
      const i64 mb = m - i0 < row_chunk ? m - i0 : row_chunk;
      T::gather(rowbuf, vrow + i0 * inc_row, inc_row, mb);
      if constexpr (YByRows) {
        kernel(&mb, &nb, alpha, a + i0 + j0 * ld, lda, colbuf, rowbuf);
        T::scatter(ys + i0 * incy, incy, rowbuf, mb);
      } else {
        kernel(&mb, &nb, alpha, a + i0 + j0 * ld, lda, rowbuf, colbuf);
      }
    }
    if constexpr (!YByRows) T::scatter(ys + j0 * incy, incy, colbuf, nb);
  }
}

}  // namespace vek::gemv_blocked
