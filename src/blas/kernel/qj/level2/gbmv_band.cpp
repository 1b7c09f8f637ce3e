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
// m <= 0 or n <= 0 returns before anything is read or written. The letter: 'N' or 'n' the matrix;
// real: every other byte its transpose; complex: 'T' or 't' the transpose, every other byte the
// conjugate transpose.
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

template <class T>
void gbmv(const char* trans, const i64* m, const i64* n, const i64* kl, const i64* ku, const T* alpha, const T* a,
          const i64* lda, const T* x, const i64* incx, const T* beta, T* y, const i64* incy) {
  const opt::trans o = is_complex_v<T> ? opt::decode_trans<opt::trans_rule::n_t_else_c>(trans)
                                       : opt::decode_trans<opt::trans_rule::n_else_t>(trans);
  const i64 rows = *m, cols = *n;
  if (rows <= 0 || cols <= 0) return;  // an empty (or negative) shape: nothing read, y untouched
  const i64 lenx = o == opt::trans::n ? cols : rows, leny = o == opt::trans::n ? rows : cols;
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), leny, y, *incy)) return;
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
