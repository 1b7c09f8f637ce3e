// The general band products y := alpha*op(A)*x + beta*y, m by n, kl sub- and ku super-diagonals,
// in the four value types, one template. General band storage: A(i, j) (from 0) at element
// (ku+i-j) + j*lda; column j holds rows max(0, j-ku)..min(m-1, j+kl), and only those are read.
//
// After the shared prologue (symv_common.hpp), columns run in increasing order on both paths:
//   - op(A) = A: t = alpha*x(j), then y(i) := y(i) + t*A(i, j) for the column's rows in increasing
//     order, so every y(i) receives its column terms in increasing column order (the same bits on
//     the contiguous and the general path, and those of a column-pair sweep);
//   - op(A) = A^T or A^H: s = the sum of A(i, j)*x(i) (conj(A(i, j))*x(i)) in increasing row order,
//     one running sum from +0 (real values on the contiguous path with at least four registers of
//     rows: first 2L partial sums over the rows of each residue modulo 2L, L the lanes of a
//     register, added in lane order, then the remaining rows); then y(j) := y(j) + alpha*s, also
//     for an empty row range.
// Double values with op(A) = A on the contiguous path and a narrow band (kl + ku <= 16) take the
// same terms row-wise instead: the rows whose columns i-kl..i+ku all exist go in groups of eight,
// four registers of two rows each kept in registers across the group's columns, which add t*A(i, j)
// to every row of the register in increasing column order (the first and the last column of a
// register reach one of its rows only and add to that lane alone); the other rows one by one,
// y(i) := y(i) + t(j)*A(i, j) for j = max(0, i-kl)..min(n-1, i+ku). t(j) = alpha*x(j) is formed
// again wherever it is used (the same product every time). Every y(i) thus gets the bits of the
// column sweep; each y(i) is read and written once, and A, x only inside the band and vector.
// m <= 0, n <= 0, kl < 0 or ku < 0 returns before anything is read or written. The letter: 'N'
// or 'n' the matrix; real: every other byte its transpose; complex: 'T' or 't' the transpose,
// every other byte the conjugate transpose.
#include "blas/kernel/qj/level2/symv_common.hpp"
#include "common/sse.hpp"
#include "blas/kernel/qj/level2/symv_family.h"

namespace {
using namespace vek;
using namespace vek::symv;

template <class T, class X, class Y>
void band_columns(opt::trans o, i64 m, i64 n, i64 kl, i64 ku, T alpha, const T* a, i64 lda, X x, Y y) {
  for (i64 j = 0; j < n; ++j) {
    const T* col = a + j * lda + (ku - j);
    const i64 lo = std::max<i64>(0, j - ku), hi = std::min(m, j + kl + 1);
    if (o == opt::trans::n) {
      const T t = mul(alpha, x(j));
      i64 i = lo;
      if constexpr (!is_complex_v<T> && Y::inc_is_unit) {
        // Each lane does the scalar element update.
        constexpr int L = sse::lanes<T>;
        const sse::reg<T> tv = sse::splat(t);
        for (; i + L <= hi; i += L)
          sse::storeu(y.at(i), sse::add(sse::loadu(y.at(i)), sse::mul(tv, sse::loadu(col + i))));
      }
      for (; i < hi; ++i) y.put(i, add(y(i), mul(t, vek::load(col, i))));
    } else {
      T s = zero_of<T>();
      i64 i = lo;
      if constexpr (!is_complex_v<T> && X::inc_is_unit) {
        // Two registers of partial sums over the rows of each residue modulo 2L, added in lane
        // order after the loop, then the remaining rows one by one.
        constexpr int L = sse::lanes<T>;
        if (hi - lo >= 4 * L) {
          sse::reg<T> s0 = sse::zero<T>(), s1 = s0;
          for (; i + 2 * L <= hi; i += 2 * L) {
            s0 = sse::add(s0, sse::mul(sse::loadu(col + i), sse::loadu(x.at(i))));
            s1 = sse::add(s1, sse::mul(sse::loadu(col + i + L), sse::loadu(x.at(i + L))));
          }
          alignas(16) T part[2 * L];
          sse::store(part, s0);
          sse::store(part + L, s1);
          for (int l = 0; l < 2 * L; ++l) s = add(s, part[l]);
        }
      }
      if (o == opt::trans::t)
        for (; i < hi; ++i) s = add(s, mul(vek::load(col, i), x(i)));
      else
        for (; i < hi; ++i) s = add(s, mul_conj(vek::load(col, i), x(i)));
      y.put(j, add(y(j), mul(alpha, s)));
    }
  }
}

// The narrowest bands that the row-wise form serves (kl + ku at most this).
constexpr i64 row_form_width = 16;

// y(i) := y(i) + alpha*x(j)*A(i, j) over the columns of row i, in increasing column order.
template <class T>
VEK_INLINE void band_row(i64 i, i64 n, i64 kl, i64 ku, T alpha, const T* a, i64 lda, const T* x, T* y) {
  T v = vek::load(y, i);
  for (i64 j = std::max<i64>(0, i - kl), e = std::min(n - 1, i + ku); j <= e; ++j)
    v = add(v, mul(mul(alpha, vek::load(x, j)), vek::load(a, (ku + i - j) + j * lda)));
  vek::store(y, i, v);
}

// op(A) = A, double, unit increments, kl + ku <= row_form_width: the row-wise form above. Rows
// i..i+7 go together when columns i-kl..i+7+ku exist and i+7 < m; register r holds rows i+2r and
// i+2r+1. At column offset c (column i-kl+c+2r for register r) the register's element pair lies
// at (ku+kl-c) + (i-kl+c)*lda + 2r*lda: band rows ku+kl-c and ku+kl-c+1 of that column. Offset 0
// reaches only the first row of a register (band row ku+kl), offset kl+ku+1 only the second
// (band row 0); those two add to one lane and read one element.
void band_rows_n(i64 m, i64 n, i64 kl, i64 ku, double alpha, const double* a, i64 lda, const double* x, double* y) {
  constexpr int R = 4, rows = 2 * R;
  const i64 w = kl + ku, first = std::min(m, kl), last = std::max(first, std::min(m, n - ku) - rows + 1);
  for (i64 i = 0; i < first; ++i) band_row(i, n, kl, ku, alpha, a, lda, x, y);
  i64 i = first;
  // t(i-kl) .. t(i-kl+w+1+2(R-1)): every multiplier of the group, formed once per group.
  alignas(16) double t[row_form_width + 2 + 2 * (R - 1)];
  for (; i < last; i += rows) {
    const double* xs = x + (i - kl);
    for (i64 c = 0; c < w + 2 + 2 * (R - 1); ++c) t[c] = mul(alpha, vek::load(xs, c));
    const double* base = a + (ku + kl) + (i - kl) * lda;  // offset 0, register 0
    sse::d2 v[R];
    static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
      v[r] = sse::loadu(y + i + 2 * r);
      // Offset 0: the first row only.
      // (A's element read as raw bytes into both lanes: the arrays may lie off the 8-byte grid, and
      // mul_low takes its second operand's low lane only.)
      v[r] = sse::add_low(v[r], sse::mul_low(sse::load_low(t + 2 * r), sse::splat(vek::load(base + 2 * r * lda))));
    });
    const double* p = base + (lda - 1);
    for (i64 c = 1; c <= w; ++c, p += lda - 1)
      static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
        v[r] = sse::add(v[r], sse::mul(sse::load_dup(t + c + 2 * r), sse::loadu(p + 2 * r * lda)));
      });
    // Offset w+1: the second row only (band row 0, one element past the pair's start).
    static_for<R>([&](auto r) VEK_INLINE_LAMBDA {
      // (The element in both lanes; the low lane's sum is discarded by move_low.)
      const sse::d2 hi = sse::splat(vek::load(p + 2 * r * lda + 1));
      v[r] = sse::move_low(sse::add(v[r], sse::mul(sse::load_dup(t + w + 1 + 2 * r), hi)), v[r]);
      sse::storeu(y + i + 2 * r, v[r]);
    });
  }
  for (; i < m; ++i) band_row(i, n, kl, ku, alpha, a, lda, x, y);
}

template <class T>
void gbmv(const char* trans, const i64* m, const i64* n, const i64* kl, const i64* ku, const T* alpha, const T* a,
          const i64* lda, const T* x, const i64* incx, const T* beta, T* y, const i64* incy) {
  const opt::trans o = is_complex_v<T> ? opt::decode_trans<opt::trans_rule::n_t_else_c>(trans)
                                       : opt::decode_trans<opt::trans_rule::n_else_t>(trans);
  const i64 rows = *m, cols = *n;
  // An empty (or negative) shape or a negative band width: nothing read, y untouched.
  if (rows <= 0 || cols <= 0 || *kl < 0 || *ku < 0) return;
  const i64 lenx = o == opt::trans::n ? cols : rows, leny = o == opt::trans::n ? rows : cols;
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), leny, y, *incy)) return;
  if constexpr (std::is_same_v<T, double>)
    if (o == opt::trans::n && *incx == 1 && *incy == 1 && *kl + *ku <= row_form_width) {
      band_rows_n(rows, cols, *kl, *ku, al, a, *lda, x, y);
      return;
    }
  if (*incx == 1 && *incy == 1)
    band_columns(o, rows, cols, *kl, *ku, al, a, *lda, walk<true>(x, lenx, 1), walk<true>(y, leny, 1));
  else
    band_columns(o, rows, cols, *kl, *ku, al, a, *lda, walk<false>(x, lenx, *incx), walk<false>(y, leny, *incy));
}
}  // namespace

#define VEK_GBMV(name, T)                                                                                  \
  VEK_API void name(const char* trans, const int64_t* m, const int64_t* n, const int64_t* kl,               \
                    const int64_t* ku, const T* alpha, const T* a, const int64_t* lda, const T* x,           \
                    const int64_t* incx, const T* beta, T* y, const int64_t* incy) {                         \
    gbmv<T>(trans, m, n, kl, ku, alpha, a, lda, x, incx, beta, y, incy);                                     \
  }

extern "C" {
VEK_GBMV(vek_blas_qj_dgbmv, double)
VEK_GBMV(vek_blas_qj_sgbmv, float)
VEK_GBMV(vek_blas_qj_cgbmv, vek_complex8)
VEK_GBMV(vek_blas_qj_zgbmv, vek_complex16)
}
