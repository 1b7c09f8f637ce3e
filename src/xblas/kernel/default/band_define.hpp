// The C forms and twins of one band-product table, generated from its member lines; a source
// defines VEK_XBLAS_BAND_MIRROR (symmetric or hermitian) and expands its table with the two
// generators below.
#pragma once

#include "xblas/kernel/default/band_rows.hpp"

#define VEK_XBLAS_BAND_PREC_VALUE_plain 0
#define VEK_XBLAS_BAND_PREC_VALUE_x prec
#define VEK_XBLAS_BAND_IS_PLAIN_plain true
#define VEK_XBLAS_BAND_IS_PLAIN_x false
#define VEK_XBLAS_BAND_PREC_PASS_plain
#define VEK_XBLAS_BAND_PREC_PASS_x , *prec

#define VEK_XBLAS_DEFINE_BAND(mirror_kind, name, hook, T, A, X, forms, first_factor, roles)                      \
  VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_BAND_ARGS(T, A, X) VEK_XBLAS_BAND_PREC_##forms) {              \
    using namespace vek::xblas::band;                                                                          \
    entry<member<T, A, X, mirror::mirror_kind, first::first_factor, beta_roles::roles>>(                         \
        "BLAS_" #hook, VEK_XBLAS_BAND_IS_PLAIN_##forms, VEK_XBLAS_BAND_PREC_VALUE_##forms, order, uplo, n, k,   \
        alpha, a, lda, x, incx, beta, y, incy);                                                                 \
  }

// A twin reads its sizes, enumerations and real scalars from their addresses, hands complex
// scalars and the arrays on unchanged, and calls its C form by the exported name with order 102.
#define VEK_XBLAS_TWIN_BAND(name, hook, T, A, X, forms, first_factor, roles)                              \
  VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_BAND_REFS(T, A, X) VEK_XBLAS_BAND_PREC_REF_##forms) {         \
    vek_xblas_qj_BLAS_##name(vek::xblas::order_col, *uplo, *n, *k, vek::xblas::scalar_from_ref(alpha), a, *lda, \
                             x, *incx, vek::xblas::scalar_from_ref(beta), y,                                    \
                             *incy VEK_XBLAS_BAND_PREC_PASS_##forms);                                           \
  }
