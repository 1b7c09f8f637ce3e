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

#define VEK_XBLAS_DOT_MEMBERS(M)                                      \
  M(sdot, float, float, float, x_only)                                \
  M(ddot, double, double, double, x_only)                             \
  M(ddot_d_s, double, double, float, plain_and_x)                     \
  M(ddot_s_d, double, float, double, plain_and_x)                     \
  M(ddot_s_s, double, float, float, plain_and_x)                      \
  M(cdot, vek_complex8, vek_complex8, vek_complex8, x_only)           \
  M(cdot_c_s, vek_complex8, vek_complex8, float, plain_and_x)         \
  M(cdot_s_c, vek_complex8, float, vek_complex8, plain_and_x)         \
  M(cdot_s_s, vek_complex8, float, float, plain_and_x)                \
  M(zdot, vek_complex16, vek_complex16, vek_complex16, x_only)        \
  M(zdot_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x) \
  M(zdot_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x) \
  M(zdot_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x) \
  M(zdot_d_d, vek_complex16, double, double, plain_and_x)             \
  M(zdot_d_z, vek_complex16, double, vek_complex16, plain_and_x)      \
  M(zdot_z_d, vek_complex16, vek_complex16, double, plain_and_x)

#define VEK_XBLAS_WAXPBY_MEMBERS(M)                                      \
  M(swaxpby, float, float, float, x_only)                                \
  M(dwaxpby, double, double, double, x_only)                             \
  M(dwaxpby_d_s, double, double, float, plain_and_x)                     \
  M(dwaxpby_s_d, double, float, double, plain_and_x)                     \
  M(dwaxpby_s_s, double, float, float, plain_and_x)                      \
  M(cwaxpby, vek_complex8, vek_complex8, vek_complex8, x_only)           \
  M(cwaxpby_c_s, vek_complex8, vek_complex8, float, plain_and_x)         \
  M(cwaxpby_s_c, vek_complex8, float, vek_complex8, plain_and_x)         \
  M(cwaxpby_s_s, vek_complex8, float, float, plain_and_x)                \
  M(zwaxpby, vek_complex16, vek_complex16, vek_complex16, x_only)        \
  M(zwaxpby_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x) \
  M(zwaxpby_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x) \
  M(zwaxpby_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x) \
  M(zwaxpby_d_d, vek_complex16, double, double, plain_and_x)             \
  M(zwaxpby_d_z, vek_complex16, double, vek_complex16, plain_and_x)      \
  M(zwaxpby_z_d, vek_complex16, vek_complex16, double, plain_and_x)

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
