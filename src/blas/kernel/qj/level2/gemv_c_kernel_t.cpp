// Register kernels of the single-complex gemv for op(A) = A^T and A^H: y[j] := y[j] + alpha*s_j
// with s_j the dot product of column j with x (of the conjugated column for A^H), on an m-by-n
// block stored by columns, x and y of unit stride, beta already applied by the driver.
//
// Columns go in groups of 4, then at most one group of 2 and one of 1; each group makes one pass
// over the rows from x[0]. A column keeps two four-lane accumulators, both starting at +0.0:
//   x-real accumulator       (Srr, Sir | Srr, Sir)   sums of ar*xr and ai*xr
//   x-imaginary accumulator  (Sri, Sii | Sri, Sii)   sums of ar*xi and ai*xi
// whose lanes 0-1 (the leading half) take the even row of every row pair and lanes 2-3 (the
// trailing half) the odd row. When the group's first column lies 8 bytes past a multiple of 16
// (p = 1) row 0 is done alone into the leading half, which aligns the column for the pairs; the
// last row, when m - p is odd, also goes alone into the leading half. So the leading half holds
// the peeled row and the rows i >= p with i - p even, the trailing half the rows with i - p odd,
// each of the eight sums adding its products in increasing row order. At the end of the group:
// each half is reduced to one complex value (Srr - Sii, Sir + Sri), for A^H (Srr + Sii, Sri - Sir);
// the two halves are added; alpha is applied; the result is added into y[j].
//
// The results depend on p (through the split of the rows into halves), not on the alignment of x
// or y, the path or the lda parity: x is read as aligned pairs when it shares a's remainder
// modulo 16 (matched path) and by 8-byte halves otherwise (mismatched path), and with an odd lda
// the columns at an odd distance from the group's first column are read with assembled loads.
#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_c_simd.hpp"

namespace vek::gemv_c {
namespace {

// The two accumulators of one column.
struct sums {
  f4 xr, xi;
};

// One group of W columns starting at column pointer a, on all m rows, adding into y[0 .. W-1].
template <int W, bool Conj, bool OddLda, bool AlignedX>
void t_group(i64 m, const c8* alpha, const c8* a, i64 lda, const c8* x, c8* y) {
  const c8* col[W];
  sums s[W];
  static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
    col[k] = a + k * lda;
    s[k].xr = sse::zero<float>();
    s[k].xi = sse::zero<float>();
  });

  // A single row i into the leading half only: the trailing lanes keep their sums untouched.
  auto single_row = [&](i64 i) VEK_INLINE_LAMBDA {
    const f4 xv = sse::load_pair(x + i);
    const f4 xr = sse::dup_re(xv), xi = sse::dup_im(xv);
    static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
      const f4 av = sse::load_pair(col[k] + i);
      s[k].xr = merge_low(s[k].xr, sse::add(s[k].xr, sse::mul(av, xr)));
      s[k].xi = merge_low(s[k].xi, sse::add(s[k].xi, sse::mul(av, xi)));
    });
  };

  i64 i = 0;
  if (!on16(col[0])) {
    single_row(0);
    i = 1;
  }

  // One step of Rows rows at row i: the row pairs in turn; each x pair is expanded once into its
  // real parts and its imaginary parts duplicated, and multiplied with every column's A pair.
  auto step = [&](auto rows_c) VEK_INLINE_LAMBDA {
    constexpr int Rows = decltype(rows_c)::value;
    auto cs = group_steps<Rows, OddLda>(col, i);
    static_for<Rows / 2>([&](auto r_c) VEK_INLINE_LAMBDA {
      constexpr int R = decltype(r_c)::value;
      const f4 xv = load_y<AlignedX>(x + i + 2 * R);
      const f4 xr = sse::dup_re(xv), xi = sse::dup_im(xv);
      static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
        const f4 av = std::get<k>(cs).template pair<R>();
        s[k].xr = sse::add(s[k].xr, sse::mul(av, xr));
        s[k].xi = sse::add(s[k].xi, sse::mul(av, xi));
      });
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
  if (m - i >= 1) single_row(i);

  // Column k's dot product in the low half: each half reduced, then the two halves added.
  auto dot = [&](auto k) VEK_INLINE_LAMBDA {
    f4 u;
    if constexpr (!Conj) {
      // (Srr - Sii, Sir + Sri) in each half.
      u = sse::addsub(s[k].xr, sse::swap_parts(s[k].xi));
    } else {
      // (Sri - Sir, Sii + Srr) in each half, parts exchanged after the halves are added.
      u = sse::addsub(s[k].xi, sse::swap_parts(s[k].xr));
    }
    u = sse::add(u, sse::movehl(u, u));
    if constexpr (Conj) u = sse::swap_parts(u);
    return u;
  };
  // alpha*s for the elements of d: (sr*alr - si*ali, si*alr + sr*ali).
  f4 al, al_sw;
  arrange(sse::load_pair(alpha), al, al_sw);
  if constexpr (W == 1) {
    const f4 d = mul_dup(dot(std::integral_constant<int, 0>{}), al, al_sw);
    sse::store_pair(y, sse::add(sse::load_pair(y), d));
  } else {
    const bool y16 = on16(y);
    static_for<W / 2>([&](auto h) VEK_INLINE_LAMBDA {
      constexpr int K = 2 * decltype(h)::value;
      const f4 d = mul_dup(sse::movelh(dot(std::integral_constant<int, K>{}), dot(std::integral_constant<int, K + 1>{})),
                        al, al_sw);
      if (y16) sse::store(fp(y + K), sse::add(sse::load(fp(y + K)), d));
      else store_halves(y + K, sse::add(load_halves(y + K), d));
    });
  }
}

template <bool Conj, bool OddLda, bool AlignedX>
void t_columns(i64 m, i64 n, const c8* alpha, const c8* a, i64 lda, const c8* x, c8* y) {
  i64 j = 0;
  for (; n - j >= 4; j += 4) t_group<4, Conj, OddLda, AlignedX>(m, alpha, a + j * lda, lda, x, y + j);
  if (n - j >= 2) {
    t_group<2, Conj, OddLda, AlignedX>(m, alpha, a + j * lda, lda, x, y + j);
    j += 2;
  }
  if (n - j >= 1) t_group<1, Conj, OddLda, AlignedX>(m, alpha, a + j * lda, lda, x, y + j);
}

// Every group's first column lies an even number of columns after column 0, so it shares a's
// remainder modulo 16 for either lda parity: the path is decided once, on a and x.
template <bool Conj, bool OddLda>
void t_kernel(const i64* m, const i64* n, const c8* alpha, const c8* a, const i64* lda, const c8* x, c8* y) {
  if ((addr(a) & 15) == (addr(x) & 15)) t_columns<Conj, OddLda, true>(*m, *n, alpha, a, *lda, x, y);
  else t_columns<Conj, OddLda, false>(*m, *n, alpha, a, *lda, x, y);
}

}  // namespace
}  // namespace vek::gemv_c

using vek::gemv_c::t_kernel;

// The four members: template arguments (conjugate the column, odd lda).
VEK_API void vek_blas_qj_cgemv_t_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                      const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                      vek_complex8* y) { t_kernel<false, false>(m, n, alpha, a, lda, x, y); }
VEK_API void vek_blas_qj_cgemv_t_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                     const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                     vek_complex8* y) { t_kernel<false, true>(m, n, alpha, a, lda, x, y); }
VEK_API void vek_blas_qj_cgemv_c_even(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                      const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                      vek_complex8* y) { t_kernel<true, false>(m, n, alpha, a, lda, x, y); }
VEK_API void vek_blas_qj_cgemv_c_odd(const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                     const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                     vek_complex8* y) { t_kernel<true, true>(m, n, alpha, a, lda, x, y); }
