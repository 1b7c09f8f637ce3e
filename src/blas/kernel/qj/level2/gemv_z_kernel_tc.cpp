// Register kernels of the double-complex gemv for op(A) = A^T and A^H: y[j] := y[j] + alpha*d_j
// on an m-by-n block stored by columns, x and y of unit stride, beta already applied.
//
// Every column forms four real sums over its rows,
//   Srr = sum ar*xr, Sii = sum ai*xi, Sri = sum ar*xi, Sir = sum ai*xr,
// each started by the product of row 0 (not from zero) and added one rounded addition per row in
// increasing row order. At the end of the column group each column combines them once,
//   A^T: d = (Srr - Sii, Sri + Sir);   A^H: d = (Srr + Sii, Sri - Sir),
// applies alpha as (dr*alr - di*ali, di*alr + dr*ali) and adds that into y[j] (one aligned 16-byte
// access when y lies at a multiple of 16, two 8-byte halves otherwise). The conjugate enters only
// through the combination: the row loops of both kernels are the same.
//
// The two-lane registers hold the four sums in one of three pairings, chosen once per call by the
// addresses of x (tested first) and a; every lane takes exactly one of the four sums, so the result
// does not depend on the path, the column grouping (4, then 2, then 1) or the row steps:
//   x, a at 16:        A element whole, x as (xr, xi) and swapped: (Srr, Sii), (Sri, Sir);
//   x at 16, a not:    ar, ai loaded alone and duplicated, x whole: (Srr, Sri), (Sir, Sii);
//   x not, a at 16:    A element whole, xr, xi loaded alone and duplicated: (Srr, Sir), (Sri, Sii);
//   neither:           ar, ai duplicated, x as two 8-byte parts: (Srr, Sri), (Sir, Sii).
#include "blas/kernel/qj/level2/gemv_z.h"
#include "blas/kernel/qj/level2/gemv_z_simd.hpp"

namespace vek::gemv_z {
namespace {

enum class pairing { whole_whole, split_a, split_x, split_both };

// The two products of row i of one column that join the column's two sums.
template <pairing P>
struct row_terms {
  d2 x0, x1;  // the arrangements of x_i this pairing needs

  explicit row_terms(const c16* xi) {
    if constexpr (P == pairing::whole_whole) {
      x0 = sse::load(dp(xi));
      x1 = sse::swap_parts(x0);
    } else if constexpr (P == pairing::split_a) {
      x0 = sse::load(dp(xi));
    } else if constexpr (P == pairing::split_x) {
      x0 = sse::splat(re_of(xi));
      x1 = sse::splat(im_of(xi));
    } else {
      x0 = load_parts(xi);
    }
  }
  VEK_INLINE void products(const c16* e, d2& p0, d2& p1) const {
    if constexpr (P == pairing::whole_whole || P == pairing::split_x) {
      const d2 a = sse::load(dp(e));
      p0 = sse::mul(a, x0);
      p1 = sse::mul(a, x1);
    } else {
      p0 = sse::mul(sse::splat(re_of(e)), x0);
      p1 = sse::mul(sse::splat(im_of(e)), x0);
    }
  }
};

// The four sums of a column from its two registers.
struct sums {
  double rr, ii, ri, ir;
};
template <pairing P>
inline sums unpack(d2 s0, d2 s1) {
  if constexpr (P == pairing::whole_whole) return {sse::low(s0), high(s0), sse::low(s1), high(s1)};
  else if constexpr (P == pairing::split_x) return {sse::low(s0), high(s1), sse::low(s1), high(s0)};
  else return {sse::low(s0), high(s1), high(s0), sse::low(s1)};  // (Srr, Sri), (Sir, Sii)
}

template <pairing P, bool Conj, int W>
void group(i64 m, const c16* alpha, const c16* a, i64 lda, const c16* x, c16* y) {
  const c16* col[W];
  vek::static_for<W>([&](auto k) { col[k] = a + decltype(k)::value * lda; });

  d2 s0[W], s1[W];
  {  // row 0 sets the sums
    const row_terms<P> t(x);
    vek::static_for<W>([&](auto k) { t.products(col[k], s0[k], s1[k]); });
  }
  auto rows = [&](i64 i, auto rows_c) VEK_INLINE_LAMBDA {
    constexpr int R = decltype(rows_c)::value;
    if constexpr (W == 4 && R == 4) vek::static_for<W>([&](auto k) { prefetch_ahead(col[k] + i); });
    vek::static_for<R>([&](auto r) {
      const i64 row = i + decltype(r)::value;
      const row_terms<P> t(x + row);
      vek::static_for<W>([&](auto k) {
        d2 p0, p1;
        t.products(col[k] + row, p0, p1);
        s0[k] = sse::add(s0[k], p0);
        s1[k] = sse::add(s1[k], p1);
      });
    });
  };
  // Rows 1 .. m-1: steps of 4 (8 first in a group of 2 with a split a and a whole x), then 2, 1.
  i64 i = 1;
  if constexpr (W == 2 && P == pairing::split_a) {
    for (; m - i >= 8; i += 8) rows(i, std::integral_constant<int, 8>{});
  }
  for (; m - i >= 4; i += 4) rows(i, std::integral_constant<int, 4>{});
  if (m - i >= 2) {
    rows(i, std::integral_constant<int, 2>{});
    i += 2;
  }
  if (m - i >= 1) rows(i, std::integral_constant<int, 1>{});

  const c16 al = parts_of(alpha);
  const bool y16 = on16(y);
  vek::static_for<W>([&](auto k) {
    const sums s = unpack<P>(s0[k], s1[k]);
    const double dr = Conj ? s.rr + s.ii : s.rr - s.ii;
    const double di = Conj ? s.ri - s.ir : s.ri + s.ir;
    const double er = dr * al.re - di * al.im;
    const double ei = di * al.re + dr * al.im;
    c16* yj = y + decltype(k)::value;
    if (y16) {
      sse::store(dp(yj), sse::add(sse::load(dp(yj)), sse::set_lanes(er, ei)));
    } else {
      set_part(yj, 0, re_of(yj) + er);
      set_part(yj, 1, im_of(yj) + ei);
    }
  });
}

template <pairing P, bool Conj>
void columns(i64 m, i64 n, const c16* alpha, const c16* a, i64 lda, const c16* x, c16* y) {
  i64 j = 0;
  for (; n - j >= 4; j += 4) group<P, Conj, 4>(m, alpha, a + j * lda, lda, x, y + j);
  if (n - j >= 2) {
    group<P, Conj, 2>(m, alpha, a + j * lda, lda, x, y + j);
    j += 2;
  }
  if (n - j >= 1) group<P, Conj, 1>(m, alpha, a + j * lda, lda, x, y + j);
}

// Every column starts at a's remainder modulo 16, so one test of a serves the whole block.
template <bool Conj>
void kernel_tc(const i64* m_, const i64* n_, const c16* alpha, const c16* a, const i64* lda_, const c16* x, c16* y) {
  const i64 m = *m_, n = *n_, lda = *lda_;
  if (m < 1 || n < 1) return;
  if (on16(x)) {
    if (on16(a)) columns<pairing::whole_whole, Conj>(m, n, alpha, a, lda, x, y);
    else columns<pairing::split_a, Conj>(m, n, alpha, a, lda, x, y);
  } else {
    if (on16(a)) columns<pairing::split_x, Conj>(m, n, alpha, a, lda, x, y);
    else columns<pairing::split_both, Conj>(m, n, alpha, a, lda, x, y);
  }
}

}  // namespace
}  // namespace vek::gemv_z

VEK_API void vek_blas_qj_zgemv_t(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                 const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                                 vek_complex16* y) {
  vek::gemv_z::kernel_tc<false>(m, n, alpha, a, lda, x, y);
}
VEK_API void vek_blas_qj_zgemv_c(const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                                 const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                                 vek_complex16* y) {
  vek::gemv_z::kernel_tc<true>(m, n, alpha, a, lda, x, y);
}
