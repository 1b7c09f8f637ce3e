// The members of the extended-precision general (gemv) and band (gbmv) matrix-vector families,
// one line each. Every C form, twin, routine_name text, declaration and the export list are
// generated from these tables.
//
//   M(name, T, A, X, forms, terms)
//
// T is the type of y, alpha and beta; A and X those of the elements of A and x. forms is x_only
// (only name_x exists) or plain_and_x (name computes as name_x at the output's own precision:
// single for a single-complex y, double otherwise). terms is the operand order of each extended
// product of a matrix element and a vector element: a_x (the element of A first) or x_a.
#pragma once

#include "xblas/kernel/default/members.hpp"

#define VEK_XBLAS_GEMV_MEMBERS(M)                                            \
  M(dgemv_d_s, double, double, float, plain_and_x, a_x)                      \
  M(dgemv_s_d, double, float, double, plain_and_x, a_x)                      \
  M(dgemv_s_s, double, float, float, plain_and_x, a_x)                       \
  M(dgemv, double, double, double, x_only, a_x)                              \
  M(cgemv_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)          \
  M(cgemv_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)          \
  M(cgemv_s_s, vek_complex8, float, float, plain_and_x, a_x)                 \
  M(cgemv, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)            \
  M(zgemv_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)  \
  M(zgemv_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, x_a) \
  M(zgemv_d_d, vek_complex16, double, double, plain_and_x, a_x)              \
  M(zgemv_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)       \
  M(zgemv_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x) \
  M(zgemv_z_d, vek_complex16, vek_complex16, double, plain_and_x, x_a)       \
  M(zgemv, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)         \
  M(sgemv, float, float, float, x_only, a_x)

#define VEK_XBLAS_GBMV_MEMBERS(M)                                            \
  M(dgbmv_d_s, double, double, float, plain_and_x, x_a)                      \
  M(dgbmv_s_d, double, float, double, plain_and_x, x_a)                      \
  M(dgbmv_s_s, double, float, float, plain_and_x, x_a)                       \
  M(dgbmv, double, double, double, x_only, x_a)                              \
  M(cgbmv_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)          \
  M(cgbmv_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)          \
  M(cgbmv_s_s, vek_complex8, float, float, plain_and_x, a_x)                 \
  M(cgbmv, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)            \
  M(zgbmv_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, x_a)  \
  M(zgbmv_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, x_a) \
  M(zgbmv_d_d, vek_complex16, double, double, plain_and_x, x_a)              \
  M(zgbmv_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)       \
  M(zgbmv_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x) \
  M(zgbmv_z_d, vek_complex16, vek_complex16, double, plain_and_x, x_a)       \
  M(zgbmv, vek_complex16, vek_complex16, vek_complex16, x_only, x_a)         \
  M(sgbmv, float, float, float, x_only, a_x)
