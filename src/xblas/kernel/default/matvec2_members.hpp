// The members of the extended-precision matrix-vector families with two sums per output, one
// line each: gemv2 and gbmv2 (y := alpha*op(A)*(head_x + tail_x) + beta*y, general and band) and
// ge_sum_mv (y := alpha*A*x + beta*B*x). Every C form, twin, routine_name text, declaration and
// the export list are generated from these tables.
//
//   M(name, T, A, X, forms, terms)
//
// T is the type of y, alpha and beta; A the matrix's (A and B in ge_sum_mv), X the vector's
// (head_x and tail_x in gemv2 and gbmv2). forms is x_only or plain_and_x (members.hpp). terms is
// the operand order of each double-double product of a matrix element and a vector element:
// a_x (the element of the matrix first) or x_a; products of two single values are exact and take
// no order.
#pragma once

#include "xblas/kernel/default/members.hpp"

#define VEK_XBLAS_GEMV2_MEMBERS(M)                                            \
  M(sgemv2, float, float, float, x_only, a_x)                                 \
  M(dgemv2_d_s, double, double, float, plain_and_x, a_x)                      \
  M(dgemv2_s_d, double, float, double, plain_and_x, a_x)                      \
  M(dgemv2_s_s, double, float, float, plain_and_x, a_x)                       \
  M(dgemv2, double, double, double, x_only, a_x)                              \
  M(cgemv2_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)          \
  M(cgemv2_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)          \
  M(cgemv2_s_s, vek_complex8, float, float, plain_and_x, a_x)                 \
  M(cgemv2, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)            \
  M(zgemv2_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)  \
  M(zgemv2_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, a_x) \
  M(zgemv2_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x) \
  M(zgemv2_d_d, vek_complex16, double, double, plain_and_x, a_x)              \
  M(zgemv2_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)       \
  M(zgemv2_z_d, vek_complex16, vek_complex16, double, plain_and_x, x_a)       \
  M(zgemv2, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)

#define VEK_XBLAS_GBMV2_MEMBERS(M)                                            \
  M(sgbmv2, float, float, float, x_only, x_a)                                 \
  M(dgbmv2_d_s, double, double, float, plain_and_x, x_a)                      \
  M(dgbmv2_s_d, double, float, double, plain_and_x, x_a)                      \
  M(dgbmv2_s_s, double, float, float, plain_and_x, x_a)                       \
  M(dgbmv2, double, double, double, x_only, x_a)                              \
  M(cgbmv2_c_s, vek_complex8, vek_complex8, float, plain_and_x, x_a)          \
  M(cgbmv2_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)          \
  M(cgbmv2_s_s, vek_complex8, float, float, plain_and_x, x_a)                 \
  M(cgbmv2, vek_complex8, vek_complex8, vek_complex8, x_only, a_x)            \
  M(zgbmv2_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, a_x)  \
  M(zgbmv2_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, x_a) \
  M(zgbmv2_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x) \
  M(zgbmv2_d_d, vek_complex16, double, double, plain_and_x, x_a)              \
  M(zgbmv2_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)       \
  M(zgbmv2_z_d, vek_complex16, vek_complex16, double, plain_and_x, x_a)       \
  M(zgbmv2, vek_complex16, vek_complex16, vek_complex16, x_only, x_a)

#define VEK_XBLAS_GE_SUM_MV_MEMBERS(M)                                            \
  M(sge_sum_mv, float, float, float, x_only, a_x)                                 \
  M(dge_sum_mv_d_s, double, double, float, plain_and_x, a_x)                      \
  M(dge_sum_mv_s_d, double, float, double, plain_and_x, a_x)                      \
  M(dge_sum_mv_s_s, double, float, float, plain_and_x, a_x)                       \
  M(dge_sum_mv, double, double, double, x_only, a_x)                              \
  M(cge_sum_mv_c_s, vek_complex8, vek_complex8, float, plain_and_x, a_x)          \
  M(cge_sum_mv_s_c, vek_complex8, float, vek_complex8, plain_and_x, a_x)          \
  M(cge_sum_mv_s_s, vek_complex8, float, float, plain_and_x, a_x)                 \
  M(cge_sum_mv, vek_complex8, vek_complex8, vek_complex8, x_only, x_a)            \
  M(zge_sum_mv_c_c, vek_complex16, vek_complex8, vek_complex8, plain_and_x, x_a)  \
  M(zge_sum_mv_c_z, vek_complex16, vek_complex8, vek_complex16, plain_and_x, x_a) \
  M(zge_sum_mv_z_c, vek_complex16, vek_complex16, vek_complex8, plain_and_x, a_x) \
  M(zge_sum_mv_d_d, vek_complex16, double, double, plain_and_x, a_x)              \
  M(zge_sum_mv_d_z, vek_complex16, double, vek_complex16, plain_and_x, a_x)       \
  M(zge_sum_mv_z_d, vek_complex16, vek_complex16, double, plain_and_x, x_a)       \
  M(zge_sum_mv, vek_complex16, vek_complex16, vek_complex16, x_only, a_x)
