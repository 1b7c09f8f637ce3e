// The scheme of the complex gemv drivers y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H,
// written once over a value type's traits T:
//   - the option letter, decoded once (vek::opt, N as stored, T transposed, every other byte the
//     conjugate transpose), the exact scalar tests (vek::is_zero, vek::is_one) and the quick
//     returns (m = 0 or below; n = 0 or below, where nothing is read and y keeps its values; alpha
//     zero with beta one);
//   - the beta step, once over y, then a return when alpha is zero;
//   - the choice of path: the direct path (unit increments, a, x and y at multiples of 8 bytes:
//     one register-kernel call on the caller's whole problem), the blocked copy path (every other
//     case, through two 16-byte aligned stack buffers, since the kernels take unit strides only)
//     and, for a type that has one, the element-misaligned path (any of a, x, y not at a multiple
//     of 8 bytes, tested before the increments).
//
// What differs by value type is left to T, a struct of static members:
//   value                      the complex type (vek_complex8, vek_complex16);
//   element_misaligned_path    whether the type has that path (then T::misaligned serves it);
//   kernel_for(op, lda)        the register kernel of an operation (and, where it matters, of the
//                              parity of lda);
//   beta_step(len, beta, ys, inc)          y := beta*y over the len logical elements from ys;
//   gather(buf, v, inc, count)             logical elements v[k*inc], k < count, into buf[k];
//   scatter(v, inc, buf, count)            and back;
//   misaligned(op, m, n, alpha, a, lda, xs, incx, ys, incy)   the element-misaligned path.
// xs and ys always point at logical element 0 of x and y: the highest address for a negative
// increment, so element k of a vector is v[k*inc] whatever the sign of inc.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level2/gemv_blocked.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_complex {

// The complex families' reading of the option letter: 'N' or 'n': A; 'T' or 't': A^T; every other
// byte (C and c included): A^H.
inline opt::trans decode_op(const char* trans) { return opt::decode_trans<opt::trans_rule::n_t_else_c>(trans); }

// Elements at any address move as bytes (vek::load, vek::store): a vector whose address is not a
// multiple of its part size is never read or written through a misaligned pointer.

inline bool on8(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 7) == 0; }

using gemv_blocked::blocked;
using gemv_blocked::kernel_fn;

// The driver: every argument by address, as the exported entries take them.
template <class T>
void gemv(const char* trans, const i64* m, const i64* n, const typename T::value* alpha,
          const typename T::value* a, const i64* lda, const typename T::value* x, const i64* incx,
          const typename T::value* beta, typename T::value* y, const i64* incy) {
  using C = typename T::value;
  const opt::trans o = decode_op(trans);
  const i64 rows = *m, cols = *n;
  if (rows <= 0 || cols <= 0) return;  // an empty (or negative) shape: nothing read, y untouched
  const C al = load(alpha), be = load(beta);
  if (is_zero(al) && is_one(be)) return;

  const i64 ix = *incx, iy = *incy;
  const i64 lenx = o == opt::trans::n ? cols : rows;
  const i64 leny = o == opt::trans::n ? rows : cols;
  const C* xs = x + start_offset(lenx, ix);
  C* ys = y + start_offset(leny, iy);

  if (!is_one(be)) T::beta_step(leny, be, ys, iy);
  if (is_zero(al)) return;

  const bool on8_all = on8(a) && on8(x) && on8(y);
  if constexpr (T::element_misaligned_path) {
    if (!on8_all) {
      T::misaligned(o, rows, cols, al, a, *lda, xs, ix, ys, iy);
      return;
    }
  }
  kernel_fn<C>* kernel = T::kernel_for(o, *lda);
  if (ix == 1 && iy == 1 && on8_all) kernel(m, n, alpha, a, lda, x, y);
  else if (o == opt::trans::n) blocked<T, true>(kernel, rows, cols, alpha, a, lda, xs, ix, ys, iy);
  else blocked<T, false>(kernel, rows, cols, alpha, a, lda, xs, ix, ys, iy);
}

}  // namespace vek::gemv_complex
