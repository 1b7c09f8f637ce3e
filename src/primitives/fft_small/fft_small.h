// Declarations of the exported straight-line FFT codelets, made from the member lists.
#pragma once

#include "common/vek_types.hpp"
#include "primitives/fft_small/fft_members.hpp"

// The parameter lists of the three forms, plain and scaled.
#define VEK_FFT_SMALL_PARAMS_c_plain(R) const R *src, R *dst
#define VEK_FFT_SMALL_PARAMS_c_scaled(R) const R *src, R *dst, R scale
#define VEK_FFT_SMALL_PARAMS_r_plain(R) const R *src, R *dst
#define VEK_FFT_SMALL_PARAMS_r_scaled(R) const R *src, R *dst, R scale
#define VEK_FFT_SMALL_PARAMS_cr_plain(R) const R *srcRe, const R *srcIm, R *dstRe, R *dstIm
#define VEK_FFT_SMALL_PARAMS_cr_scaled(R) const R *srcRe, const R *srcIm, R *dstRe, R *dstIm, R scale
// The arguments the definitions pass on; a plain member passes the scale 1, which it never uses.
#define VEK_FFT_SMALL_ARGS_c_plain src, dst, 1
#define VEK_FFT_SMALL_ARGS_c_scaled src, dst, scale
#define VEK_FFT_SMALL_ARGS_r_plain src, dst, 1
#define VEK_FFT_SMALL_ARGS_r_scaled src, dst, scale
#define VEK_FFT_SMALL_ARGS_cr_plain srcRe, srcIm, dstRe, dstIm, 1
#define VEK_FFT_SMALL_ARGS_cr_scaled srcRe, srcIm, dstRe, dstIm, scale

// The definition of one exported member: each source of a form defines its members with its own
// vek::fft_small::member<R, N, direction, scaling>(arguments..., scale).
#define VEK_FFT_SMALL_DEFINE(name, form, R, n, d, s)                                             \
  VEK_API void name(VEK_FFT_SMALL_PARAMS_##form##_##s(R)) {                                      \
    vek::fft_small::member<R, n, vek::fft_small::dir::d, vek::fft_small::scaling::s>(            \
        VEK_FFT_SMALL_ARGS_##form##_##s);                                                        \
  }

#define VEK_FFT_SMALL_DECLARE(name, form, R, n, d, s) VEK_API void name(VEK_FFT_SMALL_PARAMS_##form##_##s(R));
VEK_FFT_SMALL_MEMBERS(VEK_FFT_SMALL_DECLARE)
#undef VEK_FFT_SMALL_DECLARE
