// Register kernels of the single-complex gemv for op(A) = A: y := y + alpha*A*x on an m-by-n
// block stored by columns, x and y of unit stride, beta already applied by the driver.
//
// Columns go in groups of 4, then at most one group of 2 and one of 1. At the start of a group
// t_k = x_k*alpha is formed once per column and held twice across a register; one pass over the
// rows then adds the group's columns into y, so that every y element receives
//   y_i + A(i, 0)*t_0 + A(i, 1)*t_1 + ...   added left to right in ascending column order,
// whatever the alignment of a and y, the lda parity or the row step. The alignment only decides
// how memory is touched: a one-row peel brings the group's first column to a multiple of 16 bytes;
// y is then accessed with aligned pairs when it shares a's remainder modulo 16 (matched path) and
// as 8-byte halves otherwise (mismatched path). With an odd lda the columns at an odd distance
// from the group's first column lie 8 bytes off its alignment and are read with assembled loads.
#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_c_simd.hpp"

namespace vek::gemv_c {
namespace {

// One group of W columns starting at column pointer a (the group's first column), on all m rows.
// OddLda: the columns at an odd distance from the first are shifted by 8 bytes. AlignedY: y is
// 16-byte aligned once the first column is (matched path).
template <int W, bool OddLda, bool AlignedY>
void n_group(i64 m, const c8* alpha, const c8* a, i64 lda, const c8* x, c8* y) {
  const c8* col[W];
  f4 t[W], t_sw[W];  // x_k*alpha in both arrangements
  f4 al, al_sw;
  arrange(sse::load_pair(alpha), al, al_sw);
  static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
    col[k] = a + k * lda;
    arrange(mul_dup(sse::load_pair(x + k), al, al_sw), t[k], t_sw[k]);  // x_k*alpha
  });

  i64 i = 0;
  if (!on16(col[0])) {  // the first row alone, with 8-byte accesses
    f4 yv = sse::load_pair(y);
    static_for<W>([&](auto k) VEK_INLINE_LAMBDA { yv = sse::add(yv, mul_dup(sse::load_pair(col[k]), t[k], t_sw[k])); });
    sse::store_pair(y, yv);
    i = 1;
  }

  // One step of Rows rows at row i: the pairs of y in turn, each loaded once, receiving the
  // products of the group's columns in ascending column order, and stored once.
  auto step = [&](auto rows_c) VEK_INLINE_LAMBDA {
    constexpr int Rows = decltype(rows_c)::value;
    auto cs = group_steps<Rows, OddLda>(col, i);
    static_for<Rows / 2>([&](auto r_c) VEK_INLINE_LAMBDA {
      constexpr int R = decltype(r_c)::value;
      f4 yv = load_y<AlignedY>(y + i + 2 * R);
      static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
        yv = sse::add(yv, mul_dup(std::get<k>(cs).template pair<R>(), t[k], t_sw[k]));
      });
      store_y<AlignedY>(y + i + 2 * R, yv);
    });
  };

  for (; m - i >= 8; i += 8) {
    if constexpr (W == 4) static_for<4>([&](auto k) VEK_INLINE_LAMBDA { prefetch_ahead(col[k] + i); });
    step(std::integral_constant<int, 8>{});
  }
  if (m - i >= 4) {
    step(std::integral_constant<int, 4>{});
    i += 4;
  }
  if (m - i >= 2) {
    step(std::integral_constant<int, 2>{});
    i += 2;
  }
  if (m - i >= 1) {  // the last row alone, with 8-byte accesses
    f4 yv = sse::load_pair(y + i);
    static_for<W>([&](auto k) VEK_INLINE_LAMBDA { yv = sse::add(yv, mul_dup(sse::load_pair(col[k] + i), t[k], t_sw[k])); });
    sse::store_pair(y + i, yv);
  }
}

template <bool OddLda, bool AlignedY>
void n_columns(i64 m, i64 n, const c8* alpha, const c8* a, i64 lda, const c8* x, c8* y) {
  i64 j = 0;
  for (; n - j >= 4; j += 4) n_group<4, OddLda, AlignedY>(m, alpha, a + j * lda, lda, x + j, y);
  if (n - j >= 2) {
    n_group<2, OddLda, AlignedY>(m, alpha, a + j * lda, lda, x + j, y);
    j += 2;
  }
  if (n - j >= 1) n_group<1, OddLda, AlignedY>(m, alpha, a + j * lda, lda, x + j, y);
}

// Every group's first column lies an even number of columns after column 0, so it shares a's
// remainder modulo 16 for either lda parity: the path is decided once, on a and y.
template <bool OddLda>
void n_kernel(const i64* m, const i64* n, const c8* alpha, const c8* a, const i64* lda, const c8* x, c8* y) {
  if ((addr(a) & 15) == (addr(y) & 15)) n_columns<OddLda, true>(*m, *n, alpha, a, *lda, x, y);
  else n_columns<OddLda, false>(*m, *n, alpha, a, *lda, x, y);
}

}  // namespace
}  // namespace vek::gemv_c

using vek::gemv_c::n_kernel;

VEK_API void vek_blas_qj_cgemv_n_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                      const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                      vek_complex8* y) { n_kernel<false>(m, n, alpha, a, lda, x, y); }
VEK_API void vek_blas_qj_cgemv_n_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                     const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                     vek_complex8* y) { n_kernel<true>(m, n, alpha, a, lda, x, y); }
