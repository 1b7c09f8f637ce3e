// Declarations of the extended-precision level-1 exports: the frame's hook, query and work
// buffers, and every C form and twin generated from the member tables.
#pragma once

#include "xblas/kernel/default/members.hpp"

// Enumeration values of the published standard.
namespace vek::xblas {
inline constexpr int conj_conj = 191;
// arith_of gives 213 the same arithmetic as 212, and turns 211 into double arithmetic when the
// output is double, so the four values lead to three arithmetics at most.
inline constexpr int prec_single = 211, prec_double = 212, prec_indigenous = 213, prec_extra = 214;
}  // namespace vek::xblas

// The report helper passes the argument position negated as code, so a bad third argument arrives
// as -3, with the offending value beside it and a null form.
VEK_API void vek_xblas_qj_BLAS_error(const char* routine_name, vek::i64 code, vek::i64 value, const char* form, ...);
VEK_API vek::i64 vek_xblas_qj_BLAS_fpinfo_x(int query, int prec);
VEK_API vek::i64 vek_xblas_qj_blas_fpinfo_x(const int* query, const int* prec);
VEK_API void* vek_xblas_qj_blas_malloc(std::uint64_t bytes);
VEK_API void vek_xblas_qj_blas_free(void* block);

// The list stops before prec, so the plain and the _x declaration can share it and the latter
// appends prec last. A real scalar comes by value and a complex one by address, through
// scalar_arg.
#define VEK_XBLAS_AXPBY_ARGS(T, X) \
  vek::i64 n, vek::xblas::scalar_arg<T> alpha, const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, T* y, vek::i64 incy
// The twin takes every argument by address, in the same order as the C form.
#define VEK_XBLAS_AXPBY_REFS(T, X) \
  const vek::i64* n, const T* alpha, const X* x, const vek::i64* incx, const T* beta, T* y, const vek::i64* incy
#define VEK_XBLAS_SUM_ARGS(T) vek::i64 n, const T* x, vek::i64 incx, T* sum
#define VEK_XBLAS_SUM_REFS(T) const vek::i64* n, const T* x, const vek::i64* incx, T* sum
// Here y is const and has its own type Y, unlike in the axpby list, where y has the output type
// and is writable.
#define VEK_XBLAS_DOT_ARGS(T, X, Y)                                                                     \
  int conj, vek::i64 n, vek::xblas::scalar_arg<T> alpha, const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, \
      const Y* y, vek::i64 incy, T* r
#define VEK_XBLAS_DOT_REFS(T, X, Y)                                                                      \
  const int* conj, const vek::i64* n, const T* alpha, const X* x, const vek::i64* incx, const T* beta, const Y* y, \
      const vek::i64* incy, T* r
// The result goes to w, which has an increment of its own, so x and y are both const.
#define VEK_XBLAS_WAXPBY_ARGS(T, X, Y)                                                             \
  vek::i64 n, vek::xblas::scalar_arg<T> alpha, const X* x, vek::i64 incx, vek::xblas::scalar_arg<T> beta, \
      const Y* y, vek::i64 incy, T* w, vek::i64 incw
#define VEK_XBLAS_WAXPBY_REFS(T, X, Y)                                                                \
  const vek::i64* n, const T* alpha, const X* x, const vek::i64* incx, const T* beta, const Y* y, \
      const vek::i64* incy, T* w, const vek::i64* incw

// The _x pair is declared for each row, while the token in forms picks the VEK_XBLAS_IF_ macro
// that keeps or drops the plain pair. The commas of the two declarations lie inside their
// parameter parentheses, so that macro receives them as one argument.
#define VEK_XBLAS_DECLARE_AXPBY(name, T, X, forms)                                                       \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_AXPBY_ARGS(T, X), int prec);                      \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_AXPBY_REFS(T, X), const int* prec);               \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_AXPBY_ARGS(T, X));               \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_AXPBY_REFS(T, X));)
// Sums have no forms column: only the _x pair is declared here.
#define VEK_XBLAS_DECLARE_SUM(name, T)                                              \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_SUM_ARGS(T), int prec); \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_SUM_REFS(T), const int* prec);
#define VEK_XBLAS_DECLARE_DOT(name, T, X, Y, forms)                                                \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_DOT_ARGS(T, X, Y), int prec);               \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_DOT_REFS(T, X, Y), const int* prec);        \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_DOT_ARGS(T, X, Y));        \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_DOT_REFS(T, X, Y));)
#define VEK_XBLAS_DECLARE_WAXPBY(name, T, X, Y, forms)                                              \
  VEK_API void vek_xblas_qj_BLAS_##name##_x(VEK_XBLAS_WAXPBY_ARGS(T, X, Y), int prec);             \
  VEK_API void vek_xblas_qj_blas_##name##_x(VEK_XBLAS_WAXPBY_REFS(T, X, Y), const int* prec);      \
  VEK_XBLAS_IF_##forms(VEK_API void vek_xblas_qj_BLAS_##name(VEK_XBLAS_WAXPBY_ARGS(T, X, Y));      \
                       VEK_API void vek_xblas_qj_blas_##name(VEK_XBLAS_WAXPBY_REFS(T, X, Y));)

// Each table applies the macro it is given to its rows, so the macro's parameters must match the
// row's columns in number and order. The semicolons come from the macros.
VEK_XBLAS_AXPBY_MEMBERS(VEK_XBLAS_DECLARE_AXPBY)
VEK_XBLAS_SUM_MEMBERS(VEK_XBLAS_DECLARE_SUM)
VEK_XBLAS_DOT_MEMBERS(VEK_XBLAS_DECLARE_DOT)
VEK_XBLAS_WAXPBY_MEMBERS(VEK_XBLAS_DECLARE_WAXPBY)
