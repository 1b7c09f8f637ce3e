// The C forms and twins of the triangular-product tables, generated from their member lines.
#pragma once

#include "xblas/kernel/default/band_define.hpp"
#include "xblas/kernel/default/tri_rows.hpp"
#include "xblas/kernel/default/tri_walk.hpp"

// Expands one table line into the exported C form, a thin shell that passes its arguments to
// trmv_entry with the element types and the first factor fixed at compile time. The body uses t,
// ldt, x and incx by the names VEK_XBLAS_TRMV_ARGS declares, so the two must change together. No
// comma stands before the prec macro: it has to bring its own for x and add no parameter for
// plain.
#define VEK_XBLAS_DEFINE_TRMV(name, T, TT, forms, first_factor)                                            \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TRMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms) {          \
    using namespace vek::xblas::tri;                                                                       \
    trmv_entry<member<T, TT, first::first_factor>>("BLAS_" #name, VEK_XBLAS_BAND_IS_PLAIN_##forms,          \
                                                   VEK_XBLAS_BAND_PREC_VALUE_##forms, order, uplo, trans,   \
                                                   diag, n, alpha, t, ldt, x, incx);                        \
  }
// Packed storage has no leading dimension, so tp goes straight to x here and no ldt is passed.
#define VEK_XBLAS_DEFINE_TPMV(name, T, TT, forms, first_factor)                                            \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TPMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms) {          \
    using namespace vek::xblas::tri;                                                                       \
    tpmv_entry<member<T, TT, first::first_factor>>("BLAS_" #name, VEK_XBLAS_BAND_IS_PLAIN_##forms,          \
                                                   VEK_XBLAS_BAND_PREC_VALUE_##forms, order, uplo, trans,   \
                                                   diag, n, alpha, tp, x, incx);                            \
  }

// A twin reads its enumerations, sizes and a real alpha from their addresses, hands a complex
// alpha and the arrays on unchanged, and calls its C form by the exported name with order 102.
#define VEK_XBLAS_TWIN_TRMV(name, T, TT, forms, first_factor)                                              \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TRMV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms) {      \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *uplo, *trans, *diag, *n, vek::xblas::scalar_from_ref(alpha), \
                             t, *ldt, x, *incx VEK_XBLAS_BAND_PREC_PASS_##forms);                           \
  }
// Every scalar address is read before the C form checks anything, so all of them must be valid
// even when n is 0.
#define VEK_XBLAS_TWIN_TPMV(name, T, TT, forms, first_factor)                                              \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TPMV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms) {      \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *uplo, *trans, *diag, *n, vek::xblas::scalar_from_ref(alpha), \
                             tp, x, *incx VEK_XBLAS_BAND_PREC_PASS_##forms);                                \
  }

// The hook, not the name, becomes the reported text, so dtrsv_s and dtrsv_s_x both report as
// BLAS_dtrsv_s. Unlike the products, alpha is unwrapped here, because trsv_entry takes it as a
// plain T.
#define VEK_XBLAS_DEFINE_TRSV(name, hook, T, TT, forms)                                                    \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TRMV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms) {          \
    using namespace vek::xblas::solve;                                                                     \
    trsv_entry<member<T, TT>>("BLAS_" #hook, VEK_XBLAS_BAND_IS_PLAIN_##forms,                               \
                              VEK_XBLAS_BAND_PREC_VALUE_##forms, order, uplo, trans, diag, n,               \
                              vek::xblas::scalar_value<T>(alpha), t, ldt, x, incx);                         \
  }
// The solve has the argument list of trmv, so its twin is reused. The hook is dropped, since the
// call goes by exported name, and the final x only fills first_factor, which the twin's body never
// uses.
#define VEK_XBLAS_TWIN_TRSV(name, hook, T, TT, forms) VEK_XBLAS_TWIN_TRMV(name, T, TT, forms, x)

// The argument order matters: tbsv_entry reports errors by position in this list, for example k as
// 6, ldt as 9 and prec as 12.
#define VEK_XBLAS_DEFINE_TBSV(name, T, TT, forms)                                                         \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_TBSV_ARGS(T, TT) VEK_XBLAS_BAND_PREC_##forms) {         \
    using namespace vek::xblas::solve;                                                                    \
    tbsv_entry<member<T, TT>>("BLAS_" #name, VEK_XBLAS_BAND_IS_PLAIN_##forms,                              \
                              VEK_XBLAS_BAND_PREC_VALUE_##forms, order, uplo, trans, diag, n, k,           \
                              vek::xblas::scalar_value<T>(alpha), t, ldt, x, incx);                        \
  }
// Without an order argument k is fifth here, yet a bad k is still reported as 6, the C form's
// position.
#define VEK_XBLAS_TWIN_TBSV(name, T, TT, forms)                                                           \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_TBSV_REFS(T, TT) VEK_XBLAS_BAND_PREC_REF_##forms) {     \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *uplo, *trans, *diag, *n, *k,                        \
                             vek::xblas::scalar_from_ref(alpha), t, *ldt, x, *incx VEK_XBLAS_BAND_PREC_PASS_##forms); \
  }
