// The members of the extended-precision level-1 families, one line each. Every C form, twin,
// routine_name text, declaration and the export list are generated from these tables.
//
//   axpby:  M(name, T, X, forms)        y := alpha*x + beta*y
//   sum:    M(name, T)                  sum := x_0 + ... + x_(n-1)   (the _x form only)
//   dot:    M(name, T, X, Y, forms)     r := alpha*(x.y) + beta*r
//   waxpby: M(name, T, X, Y, forms)     w := alpha*x + beta*y
//
// T is the output's and the scalars' type; forms is x_only (only name_x exists) or plain_and_x
// (name computes as name_x at the output's own precision). The _x form's exported name is
// vek_xblas_qj_BLAS_<name>_x.
#pragma once

#include "common/vek_types.hpp"

#define VEK_XBLAS_AXPBY_MEMBERS(M)                  \
  M(saxpby, float, float, x_only)                   \
  M(daxpby, double, double, x_only)                 \
  M(daxpby_s, double, float, plain_and_x)           \
  M(caxpby, vek_complex8, vek_complex8, x_only)     \
  M(caxpby_s, vek_complex8, float, plain_and_x)     \
  M(zaxpby, vek_complex16, vek_complex16, x_only)   \
  M(zaxpby_c, vek_complex16, vek_complex8, plain_and_x) \
  M(zaxpby_d, vek_complex16, double, plain_and_x)

#define VEK_XBLAS_SUM_MEMBERS(M) \
  M(ssum, float)                 \
  M(dsum, double)                \
  M(csum, vek_complex8)          \
  M(zsum, vek_complex16)

// The 16 type combinations of the routines with two input vectors (dot and waxpby), op the
// operation's name: M(<t>op[_<tx>_<ty>], T, X, Y, forms).
#define VEK_XBLAS_TWO_INPUT_MEMBERS(M, op)                                   \
  M(s##op, float, float, float, x_only)                                     \
  M(d##op, double, double, double, x_only)                                  \
  M(d##op##_d_s, double, double, float, plain_and_x)                        \
  M(d##op##_s_d, double, float, double, plain_and_x)                        \
  M(d##op##_s_s, double, float, float, plain_and_x)                         \
  M(c##op, vek_complex8, vek_complex8, vek_complex8, x_only)                \
  M(c##op##_c_s, vek_complex8, vek_complex8, float, plain_and_x)            \
  M(c##op##_s_c, vek_complex8, float, vek_complex8, plain_and_x)            \
  M(c##op##_s_s, vek_complex8, float, float, plain_and_x)                   \
  M(z##op, vek_complex16, vek_complex16, vek_complex16, x_only)             \
  M(z##op##_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x)    \
  M(z##op##_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x)   \
  M(z##op##_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x)   \
  M(z##op##_d_d, vek_complex16, double, double, plain_and_x)                \
  M(z##op##_d_z, vek_complex16, double, vek_complex16, plain_and_x)         \
  M(z##op##_z_d, vek_complex16, vek_complex16, double, plain_and_x)

#define VEK_XBLAS_DOT_MEMBERS(M) VEK_XBLAS_TWO_INPUT_MEMBERS(M, dot)
#define VEK_XBLAS_WAXPBY_MEMBERS(M) VEK_XBLAS_TWO_INPUT_MEMBERS(M, waxpby)

// Expands its arguments only for members that have a plain form.
#define VEK_XBLAS_IF_plain_and_x(...) __VA_ARGS__
#define VEK_XBLAS_IF_x_only(...)

namespace vek::xblas {
// How a C form takes alpha and beta: real scalars by value, complex ones by address.
template <class T> struct scalar_arg_of { using type = T; };
template <> struct scalar_arg_of<vek_complex8> { using type = const vek_complex8*; };
template <> struct scalar_arg_of<vek_complex16> { using type = const vek_complex16*; };
template <class T> using scalar_arg = typename scalar_arg_of<T>::type;
}  // namespace vek::xblas
