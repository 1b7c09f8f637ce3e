// Blocked triangular multiply x := op(A)*x and its per-thread slice bodies, four value types, one
// template over (type, block size): vek_blas_qj_x{s,d,c,z}trmv and vek_blas_qj_x{s,d,c,z}trmv_in_thread.
//
// Blocks of B (64 for d and c, 32 for s and z) cut 1..m from the top ([1, B], [B+1, 2B], ..., the
// last short) or from the bottom ([m-B+1, m], ..., the first short), walked so that every product
// reads x values not yet overwritten:
//   upper, N: from the top; x(1..j0-1) += A(1..j0-1, j0..j1) x(j0..j1), then the diagonal block;
//   upper, T: from the bottom; the diagonal block, then x(j0..j1) += op(A(1..j0-1, j0..j1)) x(1..j0-1);
//   lower, N: from the bottom; x(j1+1..n) += A(j1+1..n, j0..j1) x(j0..j1), then the diagonal block;
//   lower, T: from the top; the diagonal block, then x(j0..j1) += op(A(j1+1..n, j0..j1)) x(j1+1..n).
// The products go to the library's x?gemv with alpha = beta = 1, the diagonal blocks to ?trmv_in;
// both get the caller's trans letter, which decides transpose against conjugate transpose. Pieces
// of x are handed at their lowest address with the caller's increment. A slice body makes the same
// walk over its own sw result entries, reading every product's vector from x_copy (increment 1),
// then adds the rest of its panel with one product; a width above n is taken as n, so that a slice
// never reaches past the panel, x or x_copy. Nothing is allocated and nothing copied.
#include <cstdint>

#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_z.h"
#include "blas/kernel/qj/level2/trmv.h"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::uplo;

template <class T>
using kernel_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*, i64,
                       i64, i64);
template <class T>
using gemv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                     const T*, T*, const i64*, i64);

// Per type: the block size, the diagonal-block kernel and the product.
template <class T>
struct family;
template <>
struct family<double> {
  static constexpr i64 block = 64;
  static constexpr kernel_fn<double>* kernel = vek_blas_qj_dtrmv_in;
  static constexpr gemv_fn<double>* gemv = vek_blas_qj_xdgemv;
};
template <>
struct family<float> {
  static constexpr i64 block = 32;
  static constexpr kernel_fn<float>* kernel = vek_blas_qj_strmv_in;
  static constexpr gemv_fn<float>* gemv = vek_blas_qj_xsgemv;
};
template <>
struct family<vek_complex8> {
  static constexpr i64 block = 64;
  static constexpr kernel_fn<vek_complex8>* kernel = vek_blas_qj_ctrmv_in;
  static constexpr gemv_fn<vek_complex8>* gemv = vek_blas_qj_xcgemv;
};
template <>
struct family<vek_complex16> {
  static constexpr i64 block = 32;
  static constexpr kernel_fn<vek_complex16>* kernel = vek_blas_qj_ztrmv_in;
  static constexpr gemv_fn<vek_complex16>* gemv = vek_blas_qj_xzgemv;
};

// The blocks of 1..m, from the top or from the bottom, in walk order: f(j0, j1).
template <class F>
void walk(i64 m, i64 b, bool from_top, F f) {
  if (from_top) {
    for (i64 j0 = 1; j0 <= m; j0 += b) f(j0, j0 + b - 1 < m ? j0 + b - 1 : m);
  } else {
    for (i64 j1 = m; j1 >= 1; j1 -= b) f(j1 - b + 1 > 1 ? j1 - b + 1 : 1, j1);
  }
}

// The product's vector for the driver (a piece of x) or a slice body (a piece of x_copy).
template <class T>
struct operand {
  const T* base;
  i64 len, inc;  // vector of len entries: entry k at its lowest address by the strided rule
  const T* piece(i64 p, i64 q) const { return base + (inc > 0 ? (p - 1) * inc : (q - len) * inc); }
};

template <class T, bool Slice>
void trmv_blocked(const char* pu, const char* pt, const char* pd, const i64* pn, const T* a, const i64* plda, T* x,
                  const i64* pincx, const i64* pslice, const T* x_copy) {
  const i64 n = *pn;
  if (n == 0) return;
  const bool upper = vek::opt::decode_uplo(pu) == uplo::upper;
  const bool trans = !vek::opt::letter_is(pt, 'N');
  const i64 lda = *plda, inc = *pincx;
  // The result entries of this call; a slice width above the panel's extent ends at n (the
  // panel holds no rows or columns past it), a negative one computes nothing.
  const i64 sw = Slice ? (*pslice < n ? *pslice : n) : n;
  static constexpr i64 one_inc = 1;
  const T one = vek::one_of<T>();
  auto A = [&](i64 i, i64 j) { return a + (i - 1) + (j - 1) * lda; };
  operand<T> out{x, sw, inc};
  operand<T> in = Slice ? operand<T>{x_copy, n, 1} : operand<T>{x, n, inc};
  const i64* in_inc = Slice ? &one_inc : pincx;
  auto diag_block = [&](i64 j0, i64 j1, const T* blk) {
    i64 nb = j1 - j0 + 1;
    family<T>::kernel(pu, pt, pd, &nb, blk, plda, const_cast<T*>(out.piece(j0, j1)), pincx, 1, 1, 1);
  };
  auto product = [&](i64 m, i64 k, const T* rect, const T* v, T* y) {
    family<T>::gemv(pt, &m, &k, &one, rect, plda, v, in_inc, &one, y, pincx, 1);
  };
  auto res = [&](i64 p, i64 q) { return const_cast<T*>(out.piece(p, q)); };
  const i64 b = family<T>::block;
  // Offset of the slice's triangle in the panel: columns (lower, N) or rows (upper, T).
  const i64 r = n - sw;

  if (n < 0) return;
  if (sw > 0) {
    if (!trans && upper) {
      walk(sw, b, true, [&](i64 j0, i64 j1) {
        if (j0 > 1) product(j0 - 1, j1 - j0 + 1, A(1, j0), in.piece(j0, j1), res(1, j0 - 1));
        diag_block(j0, j1, A(j0, j0));
      });
    } else if (!trans) {
      walk(sw, b, false, [&](i64 j0, i64 j1) {
        if (j1 < sw) product(sw - j1, j1 - j0 + 1, A(j1 + 1, r + j0), in.piece(r + j0, r + j1), res(j1 + 1, sw));
        diag_block(j0, j1, A(j0, r + j0));
      });
    } else if (upper) {
      walk(sw, b, false, [&](i64 j0, i64 j1) {
        diag_block(j0, j1, A(r + j0, j0));
        if (j0 > 1) product(j0 - 1, j1 - j0 + 1, A(r + 1, j0), in.piece(r + 1, r + j0 - 1), res(j0, j1));
      });
    } else {
      walk(sw, b, true, [&](i64 j0, i64 j1) {
        diag_block(j0, j1, A(j0, j0));
        if (j1 < sw) product(sw - j1, j1 - j0 + 1, A(j1 + 1, j0), in.piece(j1 + 1, sw), res(j0, j1));
      });
    }
  }
  if (Slice && r > 0 && sw >= 0) {
    if (!trans && upper) {
      product(sw, r, A(1, sw + 1), in.piece(sw + 1, n), res(1, sw));
    } else if (!trans) {
      product(sw, r, A(1, 1), in.piece(1, r), res(1, sw));
    } else if (upper) {
      product(r, sw, A(1, 1), in.piece(1, r), res(1, sw));
    } else {
      product(r, sw, A(sw + 1, 1), in.piece(sw + 1, n), res(1, sw));
    }
  }
}

}  // namespace

#define VEK_TRMV_DRIVERS(TYPE, T)                                                                                \
  VEK_API void vek_blas_qj_x##TYPE##trmv(const char* uplo, const char* trans, const char* diag, const i64* n,    \
                                         const T* a, const i64* lda, T* x, const i64* incx) {                    \
    trmv_blocked<T, false>(uplo, trans, diag, n, a, lda, x, incx, nullptr, nullptr);                             \
  }                                                                                                              \
  VEK_API void vek_blas_qj_x##TYPE##trmv_in_thread(const char* uplo, const char* trans, const char* diag,        \
                                                   const i64* n, const T* a, const i64* lda, T* x,               \
                                                   const i64* incx, const i64* slice_width, const T* x_copy) {   \
    trmv_blocked<T, true>(uplo, trans, diag, n, a, lda, x, incx, slice_width, x_copy);                          \
  }

VEK_TRMV_DRIVERS(s, float)
VEK_TRMV_DRIVERS(d, double)
VEK_TRMV_DRIVERS(c, vek_complex8)
VEK_TRMV_DRIVERS(z, vek_complex16)
