// The members of the extended-precision symmetric band (sbmv) and Hermitian band (hbmv) products,
// one line each, and their declarations. Every C form, twin, routine_name text and the export
// list are generated from these tables.
//
//   M(name, hook, T, A, X, forms, first_factor, roles)
//
// name is the exported routine (vek_xblas_qj_BLAS_<name>, twin vek_xblas_qj_blas_<name>); hook the
// routine_name text the error hook receives (the Hermitian _x members drop their _x). T is the
// type of y, alpha and beta; A and X those of the elements of A and x. forms is plain (no prec:
// the output's own precision) or x (prec as a last argument). first is the first factor of an
// extended term (a: the element of A, x: the element of x); beta the operand roles of the
// extended beta*y (y_beta: the old element first, beta_y: beta first).
#pragma once

#include "xblas/kernel/default/matvec_api.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

namespace vek::xblas {
inline constexpr int uplo_upper = 121, uplo_lower = 122;
}  // namespace vek::xblas

#define VEK_XBLAS_SBMV_MEMBERS(M)                                                             \
  M(dsbmv_d_s, dsbmv_d_s, double, double, float, plain, a, y_beta)                            \
  M(dsbmv_s_d, dsbmv_s_d, double, float, double, plain, a, y_beta)                            \
  M(dsbmv_s_s, dsbmv_s_s, double, float, float, plain, a, y_beta)                             \
  M(dsbmv_d_s_x, dsbmv_d_s_x, double, double, float, x, a, y_beta)                            \
  M(dsbmv_s_d_x, dsbmv_s_d_x, double, float, double, x, a, y_beta)                            \
  M(dsbmv_s_s_x, dsbmv_s_s_x, double, float, float, x, a, y_beta)                             \
  M(dsbmv_x, dsbmv_x, double, double, double, x, a, y_beta)                                   \
  M(ssbmv_x, ssbmv_x, float, float, float, x, a, y_beta)                                      \
  M(csbmv_c_s, csbmv_c_s, vek_complex8, vek_complex8, float, plain, a, y_beta)                \
  M(csbmv_s_c, csbmv_s_c, vek_complex8, float, vek_complex8, plain, a, y_beta)                \
  M(csbmv_s_s, csbmv_s_s, vek_complex8, float, float, plain, a, y_beta)                       \
  M(csbmv_c_s_x, csbmv_c_s_x, vek_complex8, vek_complex8, float, x, a, y_beta)                \
  M(csbmv_s_c_x, csbmv_s_c_x, vek_complex8, float, vek_complex8, x, a, y_beta)                \
  M(csbmv_s_s_x, csbmv_s_s_x, vek_complex8, float, float, x, a, y_beta)                       \
  M(csbmv_x, csbmv_x, vek_complex8, vek_complex8, vek_complex8, x, a, y_beta)                 \
  M(zsbmv_c_c, zsbmv_c_c, vek_complex16, vek_complex8, vek_complex8, plain, a, y_beta)        \
  M(zsbmv_c_z, zsbmv_c_z, vek_complex16, vek_complex8, vek_complex16, plain, a, y_beta)       \
  M(zsbmv_d_d, zsbmv_d_d, vek_complex16, double, double, plain, a, y_beta)                    \
  M(zsbmv_d_z, zsbmv_d_z, vek_complex16, double, vek_complex16, plain, a, y_beta)             \
  M(zsbmv_z_c, zsbmv_z_c, vek_complex16, vek_complex16, vek_complex8, plain, a, y_beta)       \
  M(zsbmv_z_d, zsbmv_z_d, vek_complex16, vek_complex16, double, plain, a, y_beta)             \
  M(zsbmv_x, zsbmv_x, vek_complex16, vek_complex16, vek_complex16, x, a, y_beta)              \
  M(zsbmv_c_c_x, zsbmv_c_c_x, vek_complex16, vek_complex8, vek_complex8, x, a, y_beta)        \
  M(zsbmv_c_z_x, zsbmv_c_z_x, vek_complex16, vek_complex8, vek_complex16, x, x, y_beta)       \
  M(zsbmv_z_c_x, zsbmv_z_c_x, vek_complex16, vek_complex16, vek_complex8, x, a, y_beta)       \
  M(zsbmv_d_d_x, zsbmv_d_d_x, vek_complex16, double, double, x, a, y_beta)                    \
  M(zsbmv_d_z_x, zsbmv_d_z_x, vek_complex16, double, vek_complex16, x, a, y_beta)             \
  M(zsbmv_z_d_x, zsbmv_z_d_x, vek_complex16, vek_complex16, double, x, x, y_beta)

#define VEK_XBLAS_HBMV_MEMBERS(M)                                                             \
  M(chbmv_c_s, chbmv_c_s, vek_complex8, vek_complex8, float, plain, a, beta_y)                \
  M(chbmv_c_s_x, chbmv_c_s, vek_complex8, vek_complex8, float, x, a, beta_y)                  \
  M(chbmv_x, chbmv, vek_complex8, vek_complex8, vek_complex8, x, a, beta_y)                   \
  M(zhbmv_c_c, zhbmv_c_c, vek_complex16, vek_complex8, vek_complex8, plain, a, beta_y)        \
  M(zhbmv_c_c_x, zhbmv_c_c, vek_complex16, vek_complex8, vek_complex8, x, a, beta_y)          \
  M(zhbmv_c_z, zhbmv_c_z, vek_complex16, vek_complex8, vek_complex16, plain, a, beta_y)       \
  M(zhbmv_c_z_x, zhbmv_c_z, vek_complex16, vek_complex8, vek_complex16, x, a, beta_y)         \
  M(zhbmv_x, zhbmv, vek_complex16, vek_complex16, vek_complex16, x, a, beta_y)                \
  M(zhbmv_z_c, zhbmv_z_c, vek_complex16, vek_complex16, vek_complex8, plain, a, beta_y)       \
  M(zhbmv_z_c_x, zhbmv_z_c, vek_complex16, vek_complex16, vek_complex8, x, a, beta_y)         \
  M(zhbmv_z_d, zhbmv_z_d, vek_complex16, vek_complex16, double, plain, a, beta_y)             \
  M(zhbmv_z_d_x, zhbmv_z_d, vek_complex16, vek_complex16, double, x, x, y_beta)

// The argument lists: C form (order first, sizes and enumerations by value) and twin (no order,
// everything by address), with prec last for the x forms.
#define VEK_XBLAS_BAND_ARGS(T, A, X)                                                                      \
  int order, int uplo, vek::i64 n, vek::i64 k, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda, \
      const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_BAND_REFS(T, A, X)                                                                          \
  const int* uplo, const vek::i64* n, const vek::i64* k, const T* alpha, const A* a, const vek::i64* lda,     \
      const X* x, const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
#define VEK_XBLAS_BAND_PREC_plain
#define VEK_XBLAS_BAND_PREC_x , int prec
#define VEK_XBLAS_BAND_PREC_REF_plain
#define VEK_XBLAS_BAND_PREC_REF_x , const int* prec

#define VEK_XBLAS_DECLARE_BAND(name, hook, T, A, X, forms, first_factor, roles)                                   \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_BAND_ARGS(T, A, X) VEK_XBLAS_BAND_PREC_##forms);        \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_BAND_REFS(T, A, X) VEK_XBLAS_BAND_PREC_REF_##forms);

VEK_XBLAS_SBMV_MEMBERS(VEK_XBLAS_DECLARE_BAND)
VEK_XBLAS_HBMV_MEMBERS(VEK_XBLAS_DECLARE_BAND)
