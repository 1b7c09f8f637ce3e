// Blocked triangular solve x := inv(op(A))*x of the four value types: vek_blas_qj_strsv,
// vek_blas_qj_xdtrsv, vek_blas_qj_ctrsv and vek_blas_qj_ztrsv, one template.
//
// The triangle is cut into diagonal blocks of 32, aligned to the corner where the substitution
// starts; a short block of n mod 32 rows, if any, is solved last at the far end. Each block is
// solved by the kernel of one block named by the three options; the coupling between blocks goes to
// the core's vek_blas_?gemv with alpha = -1 and beta = 1 and the caller's own trans letter:
//  - no transpose: after every full block, its 32 columns times the block's solution are taken off
//    all rows not yet solved (also when none is left: an update with m = 0);
//  - transposed: before every block but the first, all solved rows times the block's columns are
//    taken off the block.
// Pieces of x go to the update at their lowest address; a kernel gets the address its convention
// asks for (trsv_family.hpp). The addresses are formed as integers, so the empty y of the last
// no-transpose update, which may lie one element past x, is never a pointer stepped outside x.
// Nothing is allocated; the only arithmetic is in the kernels and the core's products.
#include <cstdint>

#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level2/trsv_family.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;

template <class T>
using kernel_fn = void(const i64*, const T*, const i64*, T*, const i64*);
template <class T>
using gemv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                     const T*, T*, const i64*, i64);

// Per type: the kernels by [uplo][op][diag] (uplo lower 0, upper 1; op n 0, t 1, c 2), the core's
// product, the trans rule.
template <class T>
struct family;

#define VEK_TRSV_KERNELS(t, o)                                                                        \
  {                                                                                                   \
    {vek_blas_qj_##t##trsv_l##o##n, vek_blas_qj_##t##trsv_l##o##u}, {                                 \
      vek_blas_qj_##t##trsv_u##o##n, vek_blas_qj_##t##trsv_u##o##u                                    \
    }                                                                                                 \
  }

template <>
struct family<double> {
  static constexpr auto rule = vek::opt::trans_rule::n_else_t;
  static constexpr kernel_fn<double>* kernels[3][2][2] = {VEK_TRSV_KERNELS(d, n), VEK_TRSV_KERNELS(d, t),
                                                         VEK_TRSV_KERNELS(d, t)};
  static constexpr gemv_fn<double>* gemv = vek_blas_dgemv;
};
template <>
struct family<float> {
  static constexpr auto rule = vek::opt::trans_rule::n_else_t;
  static constexpr kernel_fn<float>* kernels[3][2][2] = {VEK_TRSV_KERNELS(s, n), VEK_TRSV_KERNELS(s, t),
                                                        VEK_TRSV_KERNELS(s, t)};
  static constexpr gemv_fn<float>* gemv = vek_blas_sgemv;
};

template <>
struct family<vek_complex8> {
  static constexpr auto rule = vek::opt::trans_rule::n_t_else_c;
  static constexpr kernel_fn<vek_complex8>* kernels[3][2][2] = {VEK_TRSV_KERNELS(c, n), VEK_TRSV_KERNELS(c, t),
                                                               VEK_TRSV_KERNELS(c, c)};
  static constexpr gemv_fn<vek_complex8>* gemv = vek_blas_cgemv;
};
template <>
struct family<vek_complex16> {
  static constexpr auto rule = vek::opt::trans_rule::n_t_else_c;
  static constexpr kernel_fn<vek_complex16>* kernels[3][2][2] = {VEK_TRSV_KERNELS(z, n), VEK_TRSV_KERNELS(z, t),
                                                                VEK_TRSV_KERNELS(z, c)};
  static constexpr gemv_fn<vek_complex16>* gemv = vek_blas_zgemv;
};

template <class T>
void trsv_blocked(const char* puplo, const char* ptrans, const char* pdiag, const i64* pn, const T* a,
                  const i64* plda, T* x, const i64* pincx) {
  const uplo u = vek::opt::decode_uplo(puplo);
  const trans o = vek::opt::decode_trans<family<T>::rule>(ptrans);
  const diag d = vek::opt::decode_diag(pdiag);
  const i64 n = *pn;
  if (n <= 0) return;
  const i64 lda = *plda, inc = *pincx;
  kernel_fn<T>* kernel = family<T>::kernels[static_cast<int>(o)][u == uplo::upper][d == diag::unit];
  gemv_fn<T>* gemv = family<T>::gemv;
  const auto conv = vek::trsv::convention_of(u, o);

  // Addresses as integers: element k of x, the lowest address of x(p..q), A(i, j).
  const std::uintptr_t xb = reinterpret_cast<std::uintptr_t>(x), ab = reinterpret_cast<std::uintptr_t>(a);
  const i64 sz = sizeof(T);
  auto elem = [&](i64 k) { return reinterpret_cast<T*>(xb + ((inc > 0 ? k - 1 : k - n) * inc) * sz); };
  auto base = [&](i64 p, i64 q) { return elem(inc > 0 ? p : q); };
  auto at = [&](i64 i, i64 j) { return reinterpret_cast<const T*>(ab + ((i - 1) + (j - 1) * lda) * sz); };
  auto solve = [&](i64 order, i64 p, i64 q) {
    kernel(&order, at(p, p), plda, conv == vek::trsv::x_convention::strided ? base(p, q) : elem(p), pincx);
  };
  // -1 with a positive zero imaginary part for the complex types.
  T minus_one;
  if constexpr (vek::is_complex_v<T>) {
    minus_one = vek::make_complex<T>(-1, 0);
  } else {
    minus_one = -1;
  }
  const T one = vek::one_of<T>();
  auto update = [&](i64 m, i64 k, const T* s, const T* xs, T* y) {
    gemv(ptrans, &m, &k, &minus_one, s, plda, xs, pincx, &one, y, pincx, 1);
  };
  constexpr i64 bs = vek::trsv::block;
  const i64 nb = n / bs, rem = n - bs * nb;

  if (o == trans::n) {
    if (u == uplo::upper) {
      for (i64 j = 1; j <= nb; ++j) {
        i64 k = n - bs * j + 1;
        solve(bs, k, k + bs - 1);
        update(k - 1, bs, at(1, k), base(k, k + bs - 1), base(1, k - 1));
      }
      if (rem > 0) solve(rem, 1, rem);
    } else {
      for (i64 j = 1; j <= nb; ++j) {
        i64 i = bs * (j - 1) + 1;
        solve(bs, i, i + bs - 1);
        update(n - bs * j, bs, at(i + bs, i), base(i, i + bs - 1), base(i + bs, n));
      }
      if (rem > 0) solve(rem, bs * nb + 1, n);
    }
  } else {
    if (u == uplo::upper) {
      for (i64 i = 1; i <= n; i += bs) {
        i64 last = i + bs - 1 < n ? i + bs - 1 : n;
        if (i > 1) update(i - 1, last - i + 1, at(1, i), base(1, i - 1), base(i, last));
        solve(last - i + 1, i, last);
      }
    } else {
      for (i64 r = n; r >= 1; r -= bs) {
        i64 f = r - bs + 1 > 1 ? r - bs + 1 : 1;
        if (r < n) update(n - r, r - f + 1, at(r + 1, f), base(r + 1, n), base(f, r));
        solve(r - f + 1, f, r);
      }
    }
  }
}

}  // namespace

#define VEK_TRSV_DRIVER(name, T)                                                                            \
  VEK_API void name(const char* uplo, const char* trans, const char* diag, const i64* n, const T* a,        \
                    const i64* lda, T* x, const i64* incx) {                                                \
    trsv_blocked<T>(uplo, trans, diag, n, a, lda, x, incx);                                                 \
  }

VEK_TRSV_DRIVER(vek_blas_qj_strsv, float)
VEK_TRSV_DRIVER(vek_blas_qj_xdtrsv, double)
VEK_TRSV_DRIVER(vek_blas_qj_ctrsv, vek_complex8)
VEK_TRSV_DRIVER(vek_blas_qj_ztrsv, vek_complex16)
