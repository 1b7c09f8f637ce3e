// The members of the extended-precision triangular (trmv) and packed triangular (tpmv) products,
// one line each, and their declarations. Every C form, twin, routine_name text and the export
// list are generated from these tables.
//
//   M(name, T, TT, forms, first)
//
// T is the type of x and alpha, TT that of the elements of the matrix; forms is plain (no prec:
// the path the member's row names) or x (prec as a last argument); first the first factor of
// each extended product of a vector element and a matrix element (x or a).
#pragma once

#include "xblas/kernel/default/band_api.hpp"

namespace vek::xblas {
inline constexpr int diag_non_unit = 131, diag_unit = 132;
}  // namespace vek::xblas

#define VEK_XBLAS_TRMV_MEMBERS(M)                            \
  M(dtrmv_s, double, float, plain, x)                        \
  M(dtrmv_s_x, double, float, x, x)                          \
  M(dtrmv_x, double, double, x, x)                           \
  M(strmv_x, float, float, x, x)                             \
  M(ctrmv_s, vek_complex8, float, plain, a)                  \
  M(ctrmv_s_x, vek_complex8, float, x, a)                    \
  M(ctrmv_x, vek_complex8, vek_complex8, x, x)               \
  M(ztrmv_c, vek_complex16, vek_complex8, plain, x)          \
  M(ztrmv_c_x, vek_complex16, vek_complex8, x, x)            \
  M(ztrmv_d, vek_complex16, double, plain, a)                \
  M(ztrmv_d_x, vek_complex16, double, x, a)                  \
  M(ztrmv_x, vek_complex16, vek_complex16, x, x)

#define VEK_XBLAS_TPMV_MEMBERS(M)                            \
  M(dtpmv_s, double, float, plain, a)                        \
  M(dtpmv_s_x, double, float, x, a)                          \
  M(dtpmv_x, double, double, x, a)                           \
  M(stpmv_x, float, float, x, a)                             \
  M(ctpmv_s, vek_complex8, float, plain, a)                  \
  M(ctpmv_s_x, vek_complex8, float, x, a)                    \
  M(ctpmv_x, vek_complex8, vek_complex8, x, x)               \
  M(ztpmv_c, vek_complex16, vek_complex8, plain, x)          \
  M(ztpmv_c_x, vek_complex16, vek_complex8, x, x)            \
  M(ztpmv_d, vek_complex16, double, plain, a)                \
  M(ztpmv_d_x, vek_complex16, double, x, a)                  \
  M(ztpmv_x, vek_complex16, vek_complex16, x, a)

#define VEK_XBLAS_TRMV_ARGS(T, TT)                                                                           \
  int order, int uplo, int trans, int diag, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const TT* t,       \
      vek::i64 ldt, T* x, vek::i64 incx
#define VEK_XBLAS_TRMV_REFS(T, TT)                                                                           \
  const int* uplo, const int* trans, const int* diag, const vek::i64* n, const T* alpha, const TT* t,       \
      const vek::i64* ldt, T* x, const vek::i64* incx
#define VEK_XBLAS_TPMV_ARGS(T, TT) \
  int order, int uplo, int trans, int diag, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const TT* tp, T* x, vek::i64 incx
#define VEK_XBLAS_TPMV_REFS(T, TT)                                                                           \
  const int* uplo, const int* trans, const int* diag, const vek::i64* n, const T* alpha, const TT* tp, T* x, \
      const vek::i64* incx

#define VEK_XBLAS_DECLARE_TRMV(name, T, TT, forms, first_factor)                                      \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TRMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms);      \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TRMV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms);
#define VEK_XBLAS_DECLARE_TPMV(name, T, TT, forms, first_factor)                                      \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TPMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms);      \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TPMV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms);

VEK_XBLAS_TRMV_MEMBERS(VEK_XBLAS_DECLARE_TRMV)
VEK_XBLAS_TPMV_MEMBERS(VEK_XBLAS_DECLARE_TPMV)

// The triangular solves with a real matrix: M(name, hook, T, TT, forms), hook the routine_name
// text (without the _x).
#define VEK_XBLAS_TRSV_MEMBERS(M)                    \
  M(strsv_x, strsv, float, float, x)                 \
  M(dtrsv_s, dtrsv_s, double, float, plain)          \
  M(dtrsv_s_x, dtrsv_s, double, float, x)            \
  M(dtrsv_x, dtrsv, double, double, x)              \
  M(ctrsv_s, ctrsv_s, vek_complex8, float, plain)    \
  M(ctrsv_s_x, ctrsv_s, vek_complex8, float, x)      \
  M(ztrsv_d, ztrsv_d, vek_complex16, double, plain)  \
  M(ztrsv_d_x, ztrsv_d, vek_complex16, double, x)

#define VEK_XBLAS_DECLARE_TRSV(name, hook, T, TT, forms)                                             \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TRMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms);     \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TRMV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms);
VEK_XBLAS_TRSV_MEMBERS(VEK_XBLAS_DECLARE_TRSV)

// The triangular solves with a complex matrix (the scaled complex division on the diagonal), in
// the same form.
#define VEK_XBLAS_TRSV_COMPLEX_MEMBERS(M)                  \
  M(ctrsv_x, ctrsv, vek_complex8, vek_complex8, x)         \
  M(ztrsv_c, ztrsv_c, vek_complex16, vek_complex8, plain)  \
  M(ztrsv_c_x, ztrsv_c, vek_complex16, vek_complex8, x)    \
  M(ztrsv_x, ztrsv, vek_complex16, vek_complex16, x)
VEK_XBLAS_TRSV_COMPLEX_MEMBERS(VEK_XBLAS_DECLARE_TRSV)

// The band triangular solves with a real matrix: M(name, T, TT, forms); the routine_name text
// keeps the _x.
#define VEK_XBLAS_TBSV_MEMBERS(M)          \
  M(stbsv_x, float, float, x)              \
  M(dtbsv_x, double, double, x)            \
  M(dtbsv_s, double, float, plain)         \
  M(dtbsv_s_x, double, float, x)           \
  M(ctbsv_s, vek_complex8, float, plain)   \
  M(ctbsv_s_x, vek_complex8, float, x)     \
  M(ztbsv_d, vek_complex16, double, plain) \
  M(ztbsv_d_x, vek_complex16, double, x)

#define VEK_XBLAS_TBSV_ARGS(T, TT)                                                                             \
  int order, int uplo, int trans, int diag, vek::i64 n, vek::i64 k, vek::xblas::scalar_arg<T> alpha,          \
      const TT* t, vek::i64 ldt, T* x, vek::i64 incx
#define VEK_XBLAS_TBSV_REFS(T, TT)                                                                             \
  const int* uplo, const int* trans, const int* diag, const vek::i64* n, const vek::i64* k, const T* alpha,   \
      const TT* t, const vek::i64* ldt, T* x, const vek::i64* incx
#define VEK_XBLAS_DECLARE_TBSV(name, T, TT, forms)                                                   \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TBSV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms);     \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TBSV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms);
VEK_XBLAS_TBSV_MEMBERS(VEK_XBLAS_DECLARE_TBSV)

// The band triangular solves with a complex matrix, in the same form.
#define VEK_XBLAS_TBSV_COMPLEX_MEMBERS(M)          \
  M(ctbsv_x, vek_complex8, vek_complex8, x)        \
  M(ztbsv_c, vek_complex16, vek_complex8, plain)   \
  M(ztbsv_c_x, vek_complex16, vek_complex8, x)     \
  M(ztbsv_x, vek_complex16, vek_complex16, x)
VEK_XBLAS_TBSV_COMPLEX_MEMBERS(VEK_XBLAS_DECLARE_TBSV)
