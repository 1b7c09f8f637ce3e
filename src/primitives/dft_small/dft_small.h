// The small-length DFT codelets (lengths 3, 5, 6, 7 and 9 to 15): the one member list.
//
// Every exported codelet is one line of VEK_DFT_SMALL_MEMBERS, X(name, kind, N, dir, scaling, R, E):
// kind c (interleaved complex), cr (split complex) or r (real, Perm spectrum); N the length; dir
// fwd or inv; scaling plain or scaled; R the real type (the scale's type); E the element type of
// the arrays. The library defines the members from this list (one source per kind), the
// declarations below come from it, and the export check and the tests read it too.
//
// Calling forms (nothing returned, nothing checked, dst may equal src):
//   c:  (const E* src, E* dst[, R scale])                       N complex values each
//   cr: (const R* srcRe, const R* srcIm, R* dstRe, R* dstIm[, R scale])   N reals per array
//   r:  (const R* src, R* dst[, R scale])                        N reals; the spectrum in Perm
#pragma once

#include "common/vek_kernel_types.h"

// The lengths, each handed to F with the trailing arguments.
#define VEK_DFT_SMALL_LENGTHS(F, ...)                                                              \
  F(3, __VA_ARGS__) F(5, __VA_ARGS__) F(6, __VA_ARGS__) F(7, __VA_ARGS__) F(9, __VA_ARGS__)          \
  F(10, __VA_ARGS__) F(11, __VA_ARGS__) F(12, __VA_ARGS__) F(13, __VA_ARGS__) F(14, __VA_ARGS__)     \
  F(15, __VA_ARGS__)

// The four members of one length of a kind. The split-complex scaled inverse members carry the
// prefix zq_ownscDFTinv_ (no r): that is their name.
#define VEK_DFT_SMALL_C_OF(N, R, T, X)                                                             \
  X(zq_ownscDFTfwd_##N##_##T, c, N, fwd, plain, R, VEK_DFT_SMALL_CPLX_##T)                          \
  X(zq_ownscDFTfwd_##N##_scale_##T, c, N, fwd, scaled, R, VEK_DFT_SMALL_CPLX_##T)                   \
  X(zq_ownscDFTinv_##N##_##T, c, N, inv, plain, R, VEK_DFT_SMALL_CPLX_##T)                          \
  X(zq_ownscDFTinv_##N##_scale_##T, c, N, inv, scaled, R, VEK_DFT_SMALL_CPLX_##T)
#define VEK_DFT_SMALL_CR_OF(N, R, T, X)                                                            \
  X(zq_ownscrDFTfwd_##N##_##T, cr, N, fwd, plain, R, R)                                             \
  X(zq_ownscrDFTfwd_##N##_scale_##T, cr, N, fwd, scaled, R, R)                                      \
  X(zq_ownscrDFTinv_##N##_##T, cr, N, inv, plain, R, R)                                             \
  X(zq_ownscDFTinv_##N##_scale_##T, cr, N, inv, scaled, R, R)
#define VEK_DFT_SMALL_R_OF(N, R, T, X)                                                             \
  X(zq_ownsrDFTfwd_##N##_##T, r, N, fwd, plain, R, R)                                               \
  X(zq_ownsrDFTfwd_##N##_scale_##T, r, N, fwd, scaled, R, R)                                        \
  X(zq_ownsrDFTinv_##N##_##T, r, N, inv, plain, R, R)                                               \
  X(zq_ownsrDFTinv_##N##_scale_##T, r, N, inv, scaled, R, R)
#define VEK_DFT_SMALL_CPLX_64fc vek_complex16
#define VEK_DFT_SMALL_CPLX_32fc vek_complex8

// The members of each kind and precision, one source of the library each.
#define VEK_DFT_SMALL_C64_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_C_OF, double, 64fc, X)
#define VEK_DFT_SMALL_CR64_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_CR_OF, double, 64f, X)
#define VEK_DFT_SMALL_CR32_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_CR_OF, float, 32f, X)
#define VEK_DFT_SMALL_R64_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_R_OF, double, 64f, X)
#define VEK_DFT_SMALL_R32_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_R_OF, float, 32f, X)
#define VEK_DFT_SMALL_C32_MEMBERS(X) VEK_DFT_SMALL_LENGTHS(VEK_DFT_SMALL_C_OF, float, 32fc, X)

// Every member.
#define VEK_DFT_SMALL_MEMBERS(X)                                                                    \
  VEK_DFT_SMALL_C64_MEMBERS(X) VEK_DFT_SMALL_CR64_MEMBERS(X) VEK_DFT_SMALL_CR32_MEMBERS(X) VEK_DFT_SMALL_R64_MEMBERS(X) \
      VEK_DFT_SMALL_C32_MEMBERS(X) VEK_DFT_SMALL_R32_MEMBERS(X)

// The calling forms by kind and scaling.
#define VEK_DFT_SMALL_PARAMS_c_plain(R, E) (const E* src, E* dst)
#define VEK_DFT_SMALL_PARAMS_c_scaled(R, E) (const E* src, E* dst, R scale)
#define VEK_DFT_SMALL_PARAMS_cr_plain(R, E) (const R* srcRe, const R* srcIm, R* dstRe, R* dstIm)
#define VEK_DFT_SMALL_PARAMS_cr_scaled(R, E) (const R* srcRe, const R* srcIm, R* dstRe, R* dstIm, R scale)
#define VEK_DFT_SMALL_PARAMS_r_plain(R, E) (const R* src, R* dst)
#define VEK_DFT_SMALL_PARAMS_r_scaled(R, E) (const R* src, R* dst, R scale)
#define VEK_DFT_SMALL_PARAMS(kind, scaling, R, E) VEK_DFT_SMALL_PARAMS_##kind##_##scaling(R, E)

#ifdef __cplusplus
extern "C" {
#endif
#define VEK_DFT_SMALL_DECLARE(name, kind, N, dir, scaling, R, E) void name VEK_DFT_SMALL_PARAMS(kind, scaling, R, E);
VEK_DFT_SMALL_MEMBERS(VEK_DFT_SMALL_DECLARE)
#undef VEK_DFT_SMALL_DECLARE
#ifdef __cplusplus
}
#endif
