// Declarations of the extended-precision two-sum matrix-vector exports (gemv2, gbmv2,
// ge_sum_mv): every C form and twin generated from the member tables.
#pragma once

#include "xblas/kernel/default/matvec2_members.hpp"
#include "xblas/kernel/default/matvec_api.hpp"

// The list carries no outer parentheses or trailing comma, because VEK_XBLAS_DECLARE_MATVEC
// appends ", int prec" to it for the _x form. Both parts of x share incx. scalar_arg makes alpha
// and beta values for real T and pointers for complex T.
#define VEK_XBLAS_GEMV2_ARGS(T, A, X)                                                                        \
  int order, int trans, vek::i64 m, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda,   \
      const X* head_x, const X* tail_x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
// A twin takes alpha and beta as const T* for real and complex T alike, so scalar_arg is not
// needed. It has no order parameter.
#define VEK_XBLAS_GEMV2_REFS(T, A, X)                                                                       \
  const int* trans, const vek::i64* m, const vek::i64* n, const T* alpha, const A* a, const vek::i64* lda,  \
      const X* head_x, const X* tail_x, const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
// m, n, kl and ku are four adjacent i64 values, so a caller that swaps two of them still compiles.
#define VEK_XBLAS_GBMV2_ARGS(T, A, X)                                                                       \
  int order, int trans, vek::i64 m, vek::i64 n, vek::i64 kl, vek::i64 ku, vek::xblas::scalar_arg<T> alpha,  \
      const A* a, vek::i64 lda, const X* head_x, const X* tail_x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, \
      T* y, vek::i64 incy
#define VEK_XBLAS_GBMV2_REFS(T, A, X)                                                                       \
  const int* trans, const vek::i64* m, const vek::i64* n, const vek::i64* kl, const vek::i64* ku,           \
      const T* alpha, const A* a, const vek::i64* lda, const X* head_x, const X* tail_x, const vek::i64* incx, \
      const T* beta, T* y, const vek::i64* incy
// There is no trans, and beta scales B*x rather than y, which is why b and ldb follow it and y is
// purely an output.
#define VEK_XBLAS_GE_SUM_MV_ARGS(T, A, X)                                                                   \
  int order, vek::i64 m, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const A* a, vek::i64 lda, const X* x, \
      vek::i64 incx, vek::xblas::scalar_arg<T> beta, const A* b, vek::i64 ldb, T* y, vek::i64 incy
#define VEK_XBLAS_GE_SUM_MV_REFS(T, A, X)                                                                   \
  const vek::i64* m, const vek::i64* n, const T* alpha, const A* a, const vek::i64* lda, const X* x,        \
      const vek::i64* incx, const T* beta, const A* b, const vek::i64* ldb, T* y, const vek::i64* incy

// Adapts a six-column table line to the shared declarer. terms is dropped because operand order
// changes the arithmetic, not the signature. The token GEMV2 is pasted into VEK_XBLAS_GEMV2_ARGS
// and _REFS, so those names must match it.
#define VEK_XBLAS_DECLARE_GEMV2(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_MATVEC(GEMV2, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_GBMV2(name, T, A, X, forms, terms) VEK_XBLAS_DECLARE_MATVEC(GBMV2, name, T, A, X, forms)
#define VEK_XBLAS_DECLARE_GE_SUM_MV(name, T, A, X, forms, terms) \
  VEK_XBLAS_DECLARE_MATVEC(GE_SUM_MV, name, T, A, X, forms)

// An x_only line such as sgemv2 yields two declarations, a plain_and_x line such as dgemv2_d_s
// four.
VEK_XBLAS_GEMV2_MEMBERS(VEK_XBLAS_DECLARE_GEMV2)
VEK_XBLAS_GBMV2_MEMBERS(VEK_XBLAS_DECLARE_GBMV2)
VEK_XBLAS_GE_SUM_MV_MEMBERS(VEK_XBLAS_DECLARE_GE_SUM_MV)
