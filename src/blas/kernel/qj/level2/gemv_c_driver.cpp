// The single-complex gemv driver y := alpha*op(A)*x + beta*y, op(A) = A, A^T or A^H: the shared
// complex scheme (quick returns, beta step, direct, blocked copy and element-misaligned paths)
// with what is particular to single-complex values:
//   - six register kernels, chosen by op and by the parity of lda;
//   - buffer copies that move two elements per aligned 16-byte access on the buffer side;
//   - a beta step that fills zeros as one block when y has more than 12 elements and scales 8
//     elements per step, aligned after a one-element peel when y is 8 bytes past 16;
//   - the element-misaligned path: any of a, x, y not at a multiple of 8 bytes (tested before
//     the increments): plain column loops on the strided vectors, with unaligned accesses.
// For op(A) = A all three paths give every y element the same operations: y_i + A(i, j)*(alpha*x_j)
// for j ascending. For the transposes the kernels form their dot products in their own order, and
// the element-misaligned path in the order given at misaligned_trans.
#include <cstring>

#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_c_simd.hpp"
#include "blas/kernel/qj/level2/gemv_complex_beta.hpp"
#include "blas/kernel/qj/level2/gemv_complex_scheme.hpp"

namespace vek::gemv_c {
namespace {


// ---- element-misaligned path ----
// Every access is unaligned or 8 bytes wide at any float-aligned address.

// op(A) = A: for each column j, t = alpha*x_j, then y_i := y_i + A(i, j)*t for every row (no
// column is skipped for a zero t). Columns are walked four at a time with each y element updated
// by the four columns in ascending order, which gives every element the operations of the plain
// column loop; with incy = 0 (every row updating the same element) columns go one at a time.
template <int W>
void misaligned_columns_n(i64 m, f4 al, f4 al_sw, const c8* a, i64 lda, const c8* xs, i64 incx, c8* ys, i64 incy) {
  const c8* col[W];
  f4 t[W], t_sw[W];
  static_for<W>([&](auto k) VEK_INLINE_LAMBDA {
    col[k] = a + k * lda;
    arrange(mul_dup(sse::load_pair(xs + k * incx), al, al_sw), t[k], t_sw[k]);
  });
  i64 i = 0;
  if (incy == 1) {
    for (; m - i >= 2; i += 2) {
      f4 yv = sse::loadu(fp(ys + i));
      static_for<W>([&](auto k) VEK_INLINE_LAMBDA { yv = sse::add(yv, mul_dup(sse::loadu(fp(col[k] + i)), t[k], t_sw[k])); });
      sse::storeu(fp(ys + i), yv);
    }
  } else if (incy != 0) {
    for (; m - i >= 2; i += 2) {
      c8* y0 = ys + i * incy;
      c8* y1 = y0 + incy;
      f4 yv = load_apart(y0, y1);
      static_for<W>([&](auto k) VEK_INLINE_LAMBDA { yv = sse::add(yv, mul_dup(sse::loadu(fp(col[k] + i)), t[k], t_sw[k])); });
      store_apart(y0, y1, yv);
    }
  }
  for (; i < m; ++i) {
    c8* yp = ys + i * incy;
    f4 yv = sse::load_pair(yp);
    static_for<W>([&](auto k) VEK_INLINE_LAMBDA { yv = sse::add(yv, mul_dup(sse::load_pair(col[k] + i), t[k], t_sw[k])); });
    sse::store_pair(yp, yv);
  }
}

void misaligned_notrans(i64 m, i64 n, c8 alpha, const c8* a, i64 lda, const c8* xs, i64 incx, c8* ys, i64 incy) {
  f4 al, al_sw;
  arrange_scalar(alpha, al, al_sw);
  i64 j = 0;
  if (incy != 0)
    for (; n - j >= 4; j += 4) misaligned_columns_n<4>(m, al, al_sw, a + j * lda, lda, xs + j * incx, incx, ys, incy);
  for (; j < n; ++j) misaligned_columns_n<1>(m, al, al_sw, a + j * lda, lda, xs + j * incx, incx, ys, incy);
}

// op(A) = A^T (Conj false) or A^H (Conj true): for each column j, s = sum over i of A(i, j)*x_i
// (of conj(A(i, j))*x_i), then y_j := y_j + alpha*s. The column sum, starting from +0.0:
//   - when incx is not 0, the column's first element lies at a multiple of 8 bytes, and m is at
//     least 8 plus the peel (1 when that element is 8 bytes past a multiple of 16, else 0): two
//     partial sums, the peeled element into the first; then 8 elements per step, those at even
//     distance from the end of the peel into the first, those at odd distance into the second,
//     each in order; after the last full step the two are added, and the remaining (fewer than 8)
//     elements are added to that sum in order;
//   - otherwise one running sum in row order.
// The products are A(i, j)*x_i with the complex formula; the conjugate is the product with the
// imaginary part of A negated, which rounds to (ar*xr + ai*xi, ar*xi - ai*xr).
template <bool Conj>
void misaligned_trans(i64 m, i64 n, c8 alpha, const c8* a, i64 lda, const c8* xs, i64 incx, c8* ys, i64 incy) {
  f4 al, al_sw;
  arrange_scalar(alpha, al, al_sw);
  const f4 conj_mask = Conj ? sse::conj_mask<float>() : sse::zero<float>();
  // Product of A elements (pair or low half) with the x elements in the same lanes.
  auto prod = [&](f4 av, f4 xv) VEK_INLINE_LAMBDA { return mul_dup(sse::bit_xor(av, conj_mask), xv, sse::swap_parts(xv)); };
  auto x_at = [&](i64 i) VEK_INLINE_LAMBDA { return xs + i * incx; };

  for (i64 j = 0; j < n; ++j) {
    const c8* c = a + j * lda;
    const i64 peel = on16(c) ? 0 : 1;
    f4 s = sse::zero<float>();
    i64 i = 0;
    if (incx != 0 && gemv_complex::on8(c) && m >= 8 + peel) {
      f4 acc = sse::zero<float>();  // (first partial sum | second partial sum)
      if (peel) {
        acc = merge_low(acc, sse::add(acc, prod(sse::load_pair(c), sse::load_pair(x_at(0)))));
        i = 1;
      }
      for (; m - i >= 8; i += 8)
        static_for<4>([&](auto r) VEK_INLINE_LAMBDA {
          const i64 e = i + 2 * r;
          const f4 xv = incx == 1 ? sse::loadu(fp(x_at(e))) : load_apart(x_at(e), x_at(e + 1));
          acc = sse::add(acc, prod(sse::load(fp(c + e)), xv));
        });
      s = sse::add(acc, sse::movehl(acc, acc));
    }
    for (; i < m; ++i) s = sse::add(s, prod(sse::load_pair(c + i), sse::load_pair(x_at(i))));
    c8* yp = ys + j * incy;
    sse::store_pair(yp, sse::add(sse::load_pair(yp), mul_dup(s, al, al_sw)));
  }
}

// ---- what the single-complex type adds to the shared scheme ----
struct single_complex {
  using value = c8;
  static constexpr bool element_misaligned_path = true;

  // The register kernel of an operation and lda parity.
  static gemv_complex::kernel_fn<c8>* kernel_for(opt::trans o, i64 lda) {
    const bool even = lda % 2 == 0;
    switch (o) {
      case opt::trans::n: return even ? vek_blas_qj_cgemv_n_even : vek_blas_qj_cgemv_n_odd;
      case opt::trans::t: return even ? vek_blas_qj_cgemv_t_even : vek_blas_qj_cgemv_t_odd;
      case opt::trans::c: break;
    }
    return even ? vek_blas_qj_cgemv_c_even : vek_blas_qj_cgemv_c_odd;
  }

  static void beta_step(i64 len, c8 beta, c8* ys, i64 inc) { gemv_c::beta_step(len, beta, ys, inc); }

  // Two elements per aligned 16-byte store or load on the buffer side while the increment is not
  // 0 and two elements remain, then a last single element.
  static void gather(c8* buf, const c8* v, i64 inc, i64 count) {
    i64 k = 0;
    if (inc != 0)
      for (; count - k >= 2; k += 2) sse::store(fp(buf + k), load_apart(v + k * inc, v + (k + 1) * inc));
    for (; k < count; ++k) sse::store_pair(buf + k, sse::load_pair(v + k * inc));
  }
  static void scatter(c8* v, i64 inc, const c8* buf, i64 count) {
    i64 k = 0;
    if (inc != 0)
      for (; count - k >= 2; k += 2) store_apart(v + k * inc, v + (k + 1) * inc, sse::load(fp(buf + k)));
    for (; k < count; ++k) sse::store_pair(v + k * inc, sse::load_pair(buf + k));
  }

  static void misaligned(opt::trans o, i64 m, i64 n, c8 alpha, const c8* a, i64 lda, const c8* xs, i64 incx,
                         c8* ys, i64 incy) {
    switch (o) {
      case opt::trans::n: misaligned_notrans(m, n, alpha, a, lda, xs, incx, ys, incy); break;
      case opt::trans::t: misaligned_trans<false>(m, n, alpha, a, lda, xs, incx, ys, incy); break;
      case opt::trans::c: misaligned_trans<true>(m, n, alpha, a, lda, xs, incx, ys, incy); break;
    }
  }
};

}  // namespace
}  // namespace vek::gemv_c

VEK_API void vek_blas_qj_xcgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                                const vek_complex8* a, const int64_t* lda, const vek_complex8* x,
                                const int64_t* incx, const vek_complex8* beta, vek_complex8* y,
                                const int64_t* incy, int64_t /*trans_len*/) {
  vek::gemv_complex::gemv<vek::gemv_c::single_complex>(trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
