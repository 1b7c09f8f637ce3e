// Declarations of the extended-precision general and band matrix-vector exports: every C form
// and twin generated from the member tables.
#pragma once

#include "xblas/kernel/default/matvec_members.hpp"
#include "xblas/kernel/default/xblas_api.hpp"

// Enumeration values of the published standard.
namespace vek::xblas {
// The C forms take order as a plain int, so the compiler rejects no other value. vek::xblas::sym
// declares its own pair with the same values; keep the two in step.
inline constexpr int order_row = 101, order_col = 102;
// For a real matrix the conjugate transpose equals the transpose, so 112 and 113 then denote the
// same op(A).
inline constexpr int trans_none = 111, trans_trans = 112, trans_conj = 113;
}  // namespace vek::xblas

// For dgemv_d_s alpha is a double passed by value; for cgemv_c_s it is a const vek_complex8*.
#define VEK_XBLAS_GEMV_ARGS(T, A, X)                                                                            \
  int order, int trans, vek::i64 m, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda,      \
      const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_GEMV_REFS(T, A, X)                                                                           \
  const int* trans, const vek::i64* m, const vek::i64* n, const T* alpha, const A* a, const vek::i64* lda,     \
      const X* x, const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
// Differs from the gemv list only by kl and ku, placed between n and alpha.
#define VEK_XBLAS_GBMV_ARGS(T, A, X)                                                                           \
  int order, int trans, vek::i64 m, vek::i64 n, vek::i64 kl, vek::i64 ku, vek::xblas::scalar_arg<T> alpha,     \
      const A* a, vek::i64 lda, const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
#define VEK_XBLAS_GBMV_REFS(T, A, X)                                                                           \
  const int* trans, const vek::i64* m, const vek::i64* n, const vek::i64* kl, const vek::i64* ku,              \
      const T* alpha, const A* a, const vek::i64* lda, const X* x, const vek::i64* incx, const T* beta, T* y, \
      const vek::i64* incy

// Declares the C form (BLAS) and its twin (blas), whose names differ only in case. prec comes last
// in both _x forms. The plain pair sits inside VEK_XBLAS_IF_##forms, which expands to nothing for
// x_only, so dgemv gets only its two _x names. Every declaration brings its own semicolon, since
// table lines have none.
#define VEK_XBLAS_DECLARE_MATVEC(FAMILY, name, T, A, X, forms)                                        \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_##FAMILY##_ARGS(T, A, X), int prec);            \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_##FAMILY##_REFS(T, A, X), const int* prec);     \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_##FAMILY##_ARGS(T, A, X));     \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_##FAMILY##_REFS(T, A, X));)
#define VEK_XBLAS_DECLARE_GEMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_MATVEC(GEMV, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_GBMV(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_MATVEC(GBMV, name, T, A, X, forms)

// Each table has 12 plain_and_x and 4 x_only lines, giving 12*4 + 4*2 = 56 declarations.
VEK_XBLAS_GEMV_MEMBERS(VEK_XBLAS_DECLARE_GEMV)
VEK_XBLAS_GBMV_MEMBERS(VEK_XBLAS_DECLARE_GBMV)
