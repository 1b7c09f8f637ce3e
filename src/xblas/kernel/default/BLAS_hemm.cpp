// C := alpha*H*B + beta*C (side 141) or alpha*B*H + beta*C (side 142) for a Hermitian H given by
// one stored triangle of A, every member of the hemm table: the symm entry of matmul.hpp with the
// mirrored stretch conjugated.
//
// H(x, y) is A(x, y) on the stored side and conj A(y, x) on the other; the diagonal is read in
// full, imaginary part included, and enters as A(x, x) for side 141 with uplo 121 and side 142
// with uplo 122, as conj A(x, x) for the two other pairs: the walk conjugates the leading stretch
// (l < i) for the first two pairs and the trailing stretch, which starts at the diagonal, for the
// others (an unrecognised uplo among them). Checks and returns are those of BLAS_symm.cpp.
#include "xblas/kernel/default/matmul.hpp"

#define VEK_XBLAS_DEFINE_HEMM(name, T, A, B, forms, F)                                                          \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_HEMM_ARGS(T, A, B), int prec) {                           \
    vek::xblas::mm::symm_entry<T, A, B, vek::xblas::mm::mirror::conjugate>(false, prec, order, side, uplo, m, n, \
                                                                           alpha, a, lda, b, ldb, beta, c, ldc); \
  }                                                                                                             \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_HEMM_ARGS(T, A, B)) {                    \
    vek::xblas::mm::symm_entry<T, A, B, vek::xblas::mm::mirror::conjugate>(true, 0, order, side, uplo, m, n,     \
                                                                           alpha, a, lda, b, ldb, beta, c, ldc); \
  })
VEK_XBLAS_HEMM_MEMBERS(VEK_XBLAS_DEFINE_HEMM)
