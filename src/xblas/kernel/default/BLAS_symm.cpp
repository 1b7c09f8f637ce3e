// C := alpha*A*B + beta*C (side 141) or alpha*B*A + beta*C (side 142) for a symmetric A of which
// one triangle is stored, every member of the symm table, from the engine of matmul.hpp.
//
// Nothing is reported: every failed check returns silently with C untouched, nothing read.
// Order of the returns: a prec outside 211 to 214 (an _x form); m <= 0 or n <= 0; an order other
// than 101 and 102 or a side other than 141 and 142 (these name no layout of B, C and A, so the
// call returns as on a failed check); ldb < m or ldc < m (order 102), ldb < n or ldc < n
// (order 101); lda < m (side 141) or lda < n (side 142); alpha = 0 with beta = 1.
// The walk: the problem has m_i = m (side 141) or n rows and the other size as columns; row i
// takes its terms l < i from the mirror position of the stored triangle and l >= i from row i
// itself (the first A form, offset lda*max(i, l) + min(i, l), for order 102 with uplo 121 and
// order 101 with uplo 122; the second, max(i, l) + lda*min(i, l), for every other uplo), so only
// the stored triangle is read. An unrecognised uplo takes the second form.
// Side 142 computes element (j, i) of C as the dot product of row i of A with row j of B, the
// element of A the first factor of every product.
#include "xblas/kernel/default/matmul.hpp"

#define VEK_XBLAS_DEFINE_SYMM(name, T, A, B, forms, F)                                                      \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_SYMM_ARGS(T, A, B), int prec) {                       \
    vek::xblas::mm::symm_entry<T, A, B, vek::xblas::mm::mirror::plain>(false, prec, order, side, uplo, m, n, \
                                                                       alpha, a, lda, b, ldb, beta, c, ldc); \
  }                                                                                                         \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_SYMM_ARGS(T, A, B)) {                \
    vek::xblas::mm::symm_entry<T, A, B, vek::xblas::mm::mirror::plain>(true, 0, order, side, uplo, m, n,     \
                                                                       alpha, a, lda, b, ldb, beta, c, ldc); \
  })
VEK_XBLAS_SYMM_MEMBERS(VEK_XBLAS_DEFINE_SYMM)
