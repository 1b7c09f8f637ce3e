// The symmetric and Hermitian band products y := alpha*A*x + beta*y: dsbmv, ssbmv (real), chbmv,
// zhbmv (complex), one template. After the shared prologue (symv_common.hpp: quick returns, beta
// step) the columns run as follows.
//
// Real values: the general path one column at a time; the contiguous path in column pairs, in two
// column ranges (upper: the columns whose band reaches row 1, 1..min(n, k), and the rest; lower: the
// columns whose band holds k rows below the diagonal, 1..n-k, in pairs, then the last columns one at
// a time), with the order of every update and of the dot sums that group_columns states.
//
// Complex values: the bits of the plain column loop on every path, column j in increasing order
// with t = alpha*x(j) and s from +0, the rows in increasing order:
//   upper: y(i) := y(i) + t*A(i, j) and s := s + conj(A(i, j))*x(i) for the rows above the
//     diagonal, then y(j) := (y(j) + t*Re A(j, j)) + alpha*s;
//   lower: y(j) := y(j) + t*Re A(j, j), then the rows below the diagonal as above, then
//     y(j) := y(j) + alpha*s.
// The loop runs four columns at a time (then single columns): one sweep over the rows that all four
// bands hold reads x(i) and updates y(i) once for the four columns, adding their terms in column
// order; the rows that only some of the four hold, and the rows of the group itself (whose own
// column must finish first: upper, y(j+r) is final for column j+r before columns j+r+1.. add to it;
// lower, the terms of columns j..j+r-1 precede the diagonal term of column j+r), run row by row in
// the loop's order. Each element of y and each s thus receives exactly the loop's operations, in
// the loop's order, with the register forms of symv_common.hpp (term_reg, conj_dot_reg) rounding
// as mul and mul_conj. Only band elements are read; the imaginary part of a diagonal element never.
#include "blas/kernel/qj/level2/symv_common.hpp"
#include "blas/kernel/qj/level2/symv_family.h"

namespace {
using namespace vek;
using namespace vek::symv;

// Columns 0..n-1 of a Hermitian band matrix in groups of G, then single columns, in the plain
// column loop's order (see above).
template <int G, class T, class X, class Y>
void hermitian_band_columns(opt::uplo u, i64 n, i64 k, const band_cols<const T>& A, T alpha, X x, Y y) {
  using V = sse::reg<part_t<T>>;
  auto group = [&](i64 j, auto width) VEK_INLINE_LAMBDA {
    constexpr int W = decltype(width)::value;
    const T* col[W];
    T t[W], s[W];
    V tv[W], tsw[W], sv[W];
    static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
      col[c] = A.col(j + c);
      t[c] = mul(alpha, x(j + c));
      tv[c] = load_value(&t[c]);
      tsw[c] = sse::swap_parts(tv[c]);
      sv[c] = sse::zero<part_t<T>>();
    });
    // Row i of the group's columns lo_c..hi_c-1, in column order.
    auto row = [&](i64 i, auto lo_c, auto hi_c) VEK_INLINE_LAMBDA {
      const V xv = load_value(x.at(i));
      V yv = load_value(y.at(i));
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
        if (c >= lo_c && c < hi_c) {
          const V av = load_value(col[c] + i);
          yv = sse::add(yv, term_reg<term::t_a>(av, tv[c], tsw[c]));
          sv[c] = sse::add(sv[c], conj_dot_reg(av, xv));
        }
      });
      store_value(y.at(i), yv);
    };
    using all_lo = std::integral_constant<int, 0>;
    using all_hi = std::integral_constant<int, W>;
    if (u == opt::uplo::upper) {
      // Rows above the group: row i belongs to column c when i >= j+c-k.
      const i64 lo = std::max<i64>(0, j - k), full = std::max<i64>(lo, j + W - 1 - k);
      for (i64 i = lo; i < std::min(full, j); ++i) row(i, all_lo{}, std::min<i64>(W, i - j + k + 1));
      for (i64 i = full; i < j; ++i) row(i, all_lo{}, all_hi{});
      // Column j+r ends with its diagonal and its sum; then row j+r of the later columns.
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        store_value(&s[r], sv[r]);
        y.put(j + r, add(add(y(j + r), diagonal_term(col[r] + j + r, t[r])), mul(alpha, s[r])));
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c > r && c - r <= k) row(j + r, c, std::integral_constant<int, c + 1>{});
        });
      });
    } else {
      // Row j+r of the earlier columns, then its diagonal term.
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c < r && r - c <= k) row(j + r, c, std::integral_constant<int, c + 1>{});
        });
        y.put(j + r, add(y(j + r), diagonal_term(col[r] + j + r, t[r])));
      });
      // Rows below the group: row i belongs to column c when i <= j+c+k.
      const i64 end = std::min(n, j + W + k), full = std::min(end, j + k + 1);
      for (i64 i = j + W; i < full; ++i) row(i, all_lo{}, all_hi{});
      for (i64 i = std::max(full, j + W); i < end; ++i) row(i, i - j - k, all_hi{});
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
        store_value(&s[c], sv[c]);
        y.put(j + c, add(y(j + c), mul(alpha, s[c])));
      });
    }
  };
  i64 j = 0;
  if constexpr (G > 1)
    for (; j + G <= n; j += G) group(j, std::integral_constant<int, G>{});
  for (; j < n; ++j) group(j, std::integral_constant<int, 1>{});
}

template <class T>
void band_product(const char* uplo, const i64* n, const i64* k, const T* alpha, const T* a, const i64* lda,
                  const T* x, const i64* incx, const T* beta, T* y, const i64* incy) {
  const i64 nn = *n, kk = *k;
  if (nn == 0) return;
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), nn, y, *incy)) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  const band_cols<const T> A{a, *lda, kk, u};
  on_path(nn, x, *incx, y, *incy, [&](auto xv, auto yv) {
    if constexpr (is_complex_v<T>) {
      hermitian_band_columns<4>(u, nn, kk, A, al, xv, yv);
    } else if constexpr (!decltype(xv)::inc_is_unit) {
      group_columns<1, term::t_a>(u, 0, nn, nn, kk, A, al, xv, yv);
    } else if (u == opt::uplo::upper) {
      const i64 m = std::min(nn, kk);
      group_columns<2, term::t_a>(u, 0, m, nn, kk, A, al, xv, yv);
      group_columns<2, term::t_a>(u, m, nn, nn, kk, A, al, xv, yv);
    } else {
      const i64 p = std::max<i64>(0, nn - kk);
      group_columns<2, term::t_a>(u, 0, p, nn, kk, A, al, xv, yv);
      group_columns<1, term::t_a>(u, p, nn, nn, kk, A, al, xv, yv);
    }
  });
}
}  // namespace

#define VEK_BAND_PRODUCT(name, T, ...)                                                               \
  VEK_API void name(const char* uplo, const int64_t* n, const int64_t* k, const T* alpha, const T* a,        \
                    const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y,               \
                    const int64_t* incy __VA_ARGS__) {                                                       \
    band_product<T>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy);                                      \
  }

extern "C" {
VEK_BAND_PRODUCT(vek_blas_qj_dsbmv, double)
VEK_BAND_PRODUCT(vek_blas_qj_ssbmv, float)
VEK_BAND_PRODUCT(vek_blas_qj_chbmv, vek_complex8, , int64_t)
VEK_BAND_PRODUCT(vek_blas_qj_zhbmv, vek_complex16, , int64_t)
}
