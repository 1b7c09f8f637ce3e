// The straight-line FFT codelets of 1 to 32 points, one line per exported member:
//   X(name, form, R, N, direction, scaling)
// form c: interleaved complex (src, dst[, scale]); cr: split complex (srcRe, srcIm, dstRe, dstIm[,
// scale]); r: real signal, forward into and inverse from the Perm layout (src, dst[, scale]).
// R is the element type (the scale is an R), N the length, direction fwd or inv (the lengths 1
// and 2 serve both directions and are listed as fwd), scaling plain or scaled (every output the
// transform's times scale). The exports, their declarations and the codelet tables all come from
// these lists.
#pragma once

// Feeds one row per exported codelet to a macro X chosen by the user, so prototypes, function
// bodies and table slots are all generated from the same rows. Rows follow each other with no
// separator, so X must end its own declaration or definition. The form, direction and scaling
// tokens are pasted into macro names or qualified as enumerators, so they must be spelled exactly
// like those. Row order carries no meaning, because tables select a codelet by form, element type,
// length, direction and scaling; that combination must stay unique, since a repeat would
// specialize member_fn twice.
#define VEK_FFT_SMALL_INTERLEAVED(X) \
  X(zq_zors_cFFT_1_64fc,           c,  double, 1,  fwd, plain) \
  X(zq_zors_cFFT_1_scale_64fc,     c,  double, 1,  fwd, scaled) \
  X(zq_zors_cFFT_2_64fc,           c,  double, 2,  fwd, plain) \
  X(zq_zors_cFFT_2_scale_64fc,     c,  double, 2,  fwd, scaled) \
  X(zq_zors_cFFTfwd_4_64fc,        c,  double, 4,  fwd, plain) \
  X(zq_zors_cFFTfwd_4_scale_64fc,  c,  double, 4,  fwd, scaled) \
  X(zq_zors_cFFTinv_4_64fc,        c,  double, 4,  inv, plain) \
  X(zq_zors_cFFTinv_4_scale_64fc,  c,  double, 4,  inv, scaled) \
  X(zq_zors_cFFTfwd_8_64fc,        c,  double, 8,  fwd, plain) \
  X(zq_zors_cFFTfwd_8_scale_64fc,  c,  double, 8,  fwd, scaled) \
  X(zq_zors_cFFTinv_8_64fc,        c,  double, 8,  inv, plain) \
  X(zq_zors_cFFTinv_8_scale_64fc,  c,  double, 8,  inv, scaled) \
  X(zq_zors_cFFTfwd_16_64fc,       c,  double, 16, fwd, plain) \
  X(zq_zors_cFFTfwd_16_scale_64fc, c,  double, 16, fwd, scaled) \
  X(zq_zors_cFFTinv_16_64fc,       c,  double, 16, inv, plain) \
  X(zq_zors_cFFTinv_16_scale_64fc, c,  double, 16, inv, scaled) \
  X(zq_zors_cFFTfwd_32_64fc,       c,  double, 32, fwd, plain) \
  X(zq_zors_cFFTfwd_32_scale_64fc, c,  double, 32, fwd, scaled) \
  X(zq_zors_cFFTinv_32_64fc,       c,  double, 32, inv, plain) \
  X(zq_zors_cFFTinv_32_scale_64fc, c,  double, 32, inv, scaled) \
  X(zq_zors_cFFT_1_32fc,           c,  float,  1,  fwd, plain) \
  X(zq_zors_cFFT_1_scale_32fc,     c,  float,  1,  fwd, scaled) \
  X(zq_zors_cFFT_2_32fc,           c,  float,  2,  fwd, plain) \
  X(zq_zors_cFFT_2_scale_32fc,     c,  float,  2,  fwd, scaled) \
  X(zq_zors_cFFTfwd_4_32fc,        c,  float,  4,  fwd, plain) \
  X(zq_zors_cFFTfwd_4_scale_32fc,  c,  float,  4,  fwd, scaled) \
  X(zq_zors_cFFTinv_4_32fc,        c,  float,  4,  inv, plain) \
  X(zq_zors_cFFTinv_4_scale_32fc,  c,  float,  4,  inv, scaled) \
  X(zq_zors_cFFTfwd_8_32fc,        c,  float,  8,  fwd, plain) \
  X(zq_zors_cFFTfwd_8_scale_32fc,  c,  float,  8,  fwd, scaled) \
  X(zq_zors_cFFTinv_8_32fc,        c,  float,  8,  inv, plain) \
  X(zq_zors_cFFTinv_8_scale_32fc,  c,  float,  8,  inv, scaled) \
  X(zq_zors_cFFTfwd_16_32fc,       c,  float,  16, fwd, plain) \
  X(zq_zors_cFFTfwd_16_scale_32fc, c,  float,  16, fwd, scaled) \
  X(zq_zors_cFFTinv_16_32fc,       c,  float,  16, inv, plain) \
  X(zq_zors_cFFTinv_16_scale_32fc, c,  float,  16, inv, scaled) \
  X(zq_zors_cFFTfwd_32_32fc,       c,  float,  32, fwd, plain) \
  X(zq_zors_cFFTfwd_32_scale_32fc, c,  float,  32, fwd, scaled) \
  X(zq_zors_cFFTinv_32_32fc,       c,  float,  32, inv, plain) \
  X(zq_zors_cFFTinv_32_scale_32fc, c,  float,  32, inv, scaled)

// The cr token selects the parameter and argument lists with four array pointers. For example, the
// row of zq_zors_crFFTfwd_4_scale_64f pastes cr and scaled into
// VEK_FFT_SMALL_PARAMS_cr_scaled(double), giving srcRe, srcIm, dstRe, dstIm and a double scale,
// and its body calls member<double, 4, dir::fwd, scaling::scaled> with those five arguments. A
// plain row has no scale parameter and passes 1 instead. Each of the four arrays holds N elements
// of R, where an interleaved row has 2N in one array. These rows can be defined only where a
// member template taking four pointers and a scale is visible.
#define VEK_FFT_SMALL_SPLIT(X) \
  X(zq_zors_crFFT_1_64f,           cr, double, 1,  fwd, plain) \
  X(zq_zors_crFFT_1_scale_64f,     cr, double, 1,  fwd, scaled) \
  X(zq_zors_crFFT_2_64f,           cr, double, 2,  fwd, plain) \
  X(zq_zors_crFFT_2_scale_64f,     cr, double, 2,  fwd, scaled) \
  X(zq_zors_crFFTfwd_4_64f,        cr, double, 4,  fwd, plain) \
  X(zq_zors_crFFTfwd_4_scale_64f,  cr, double, 4,  fwd, scaled) \
  X(zq_zors_crFFTinv_4_64f,        cr, double, 4,  inv, plain) \
  X(zq_zors_crFFTinv_4_scale_64f,  cr, double, 4,  inv, scaled) \
  X(zq_zors_crFFTfwd_8_64f,        cr, double, 8,  fwd, plain) \
  X(zq_zors_crFFTfwd_8_scale_64f,  cr, double, 8,  fwd, scaled) \
  X(zq_zors_crFFTinv_8_64f,        cr, double, 8,  inv, plain) \
  X(zq_zors_crFFTinv_8_scale_64f,  cr, double, 8,  inv, scaled) \
  X(zq_zors_crFFTfwd_16_64f,       cr, double, 16, fwd, plain) \
  X(zq_zors_crFFTfwd_16_scale_64f, cr, double, 16, fwd, scaled) \
  X(zq_zors_crFFTinv_16_64f,       cr, double, 16, inv, plain) \
  X(zq_zors_crFFTinv_16_scale_64f, cr, double, 16, inv, scaled) \
  X(zq_zors_crFFTfwd_32_64f,       cr, double, 32, fwd, plain) \
  X(zq_zors_crFFTfwd_32_scale_64f, cr, double, 32, fwd, scaled) \
  X(zq_zors_crFFTinv_32_64f,       cr, double, 32, inv, plain) \
  X(zq_zors_crFFTinv_32_scale_64f, cr, double, 32, inv, scaled) \
  X(zq_zors_crFFT_1_32f,           cr, float,  1,  fwd, plain) \
  X(zq_zors_crFFT_1_scale_32f,     cr, float,  1,  fwd, scaled) \
  X(zq_zors_crFFT_2_32f,           cr, float,  2,  fwd, plain) \
  X(zq_zors_crFFT_2_scale_32f,     cr, float,  2,  fwd, scaled) \
  X(zq_zors_crFFTfwd_4_32f,        cr, float,  4,  fwd, plain) \
  X(zq_zors_crFFTfwd_4_scale_32f,  cr, float,  4,  fwd, scaled) \
  X(zq_zors_crFFTinv_4_32f,        cr, float,  4,  inv, plain) \
  X(zq_zors_crFFTinv_4_scale_32f,  cr, float,  4,  inv, scaled) \
  X(zq_zors_crFFTfwd_8_32f,        cr, float,  8,  fwd, plain) \
  X(zq_zors_crFFTfwd_8_scale_32f,  cr, float,  8,  fwd, scaled) \
  X(zq_zors_crFFTinv_8_32f,        cr, float,  8,  inv, plain) \
  X(zq_zors_crFFTinv_8_scale_32f,  cr, float,  8,  inv, scaled) \
  X(zq_zors_crFFTfwd_16_32f,       cr, float,  16, fwd, plain) \
  X(zq_zors_crFFTfwd_16_scale_32f, cr, float,  16, fwd, scaled) \
  X(zq_zors_crFFTinv_16_32f,       cr, float,  16, inv, plain) \
  X(zq_zors_crFFTinv_16_scale_32f, cr, float,  16, inv, scaled) \
  X(zq_zors_crFFTfwd_32_32f,       cr, float,  32, fwd, plain) \
  X(zq_zors_crFFTfwd_32_scale_32f, cr, float,  32, fwd, scaled) \
  X(zq_zors_crFFTinv_32_32f,       cr, float,  32, inv, plain) \
  X(zq_zors_crFFTinv_32_scale_32f, cr, float,  32, inv, scaled)

// Each row reads and writes N values of R, in both directions. The rows of lengths 1 and 2 must
// stay fwd: table_of asks for dir::fwd in slots 0 and 1 of the inverse tables too, and inverse()
// hands those lengths to forward(). From length 4 on the two directions compute different things
// and both rows are needed. A plain round trip multiplies the signal by N: (1, 2, 3, 4) goes
// forward to (10, -2, -2, 2), and the inverse gives (4, 8, 12, 16), so a caller wanting the input
// back can pass 1/4 to one scaled member.
#define VEK_FFT_SMALL_REAL(X) \
  X(zq_zors_rFFT_1_64f,           r,  double, 1,  fwd, plain) \
  X(zq_zors_rFFT_1_scale_64f,     r,  double, 1,  fwd, scaled) \
  X(zq_zors_rFFT_2_64f,           r,  double, 2,  fwd, plain) \
  X(zq_zors_rFFT_2_scale_64f,     r,  double, 2,  fwd, scaled) \
  X(zq_zors_rFFTfwd_4_64f,        r,  double, 4,  fwd, plain) \
  X(zq_zors_rFFTfwd_4_scale_64f,  r,  double, 4,  fwd, scaled) \
  X(zq_zors_rFFTinv_4_64f,        r,  double, 4,  inv, plain) \
  X(zq_zors_rFFTinv_4_scale_64f,  r,  double, 4,  inv, scaled) \
  X(zq_zors_rFFTfwd_8_64f,        r,  double, 8,  fwd, plain) \
  X(zq_zors_rFFTfwd_8_scale_64f,  r,  double, 8,  fwd, scaled) \
  X(zq_zors_rFFTinv_8_64f,        r,  double, 8,  inv, plain) \
  X(zq_zors_rFFTinv_8_scale_64f,  r,  double, 8,  inv, scaled) \
  X(zq_zors_rFFTfwd_16_64f,       r,  double, 16, fwd, plain) \
  X(zq_zors_rFFTfwd_16_scale_64f, r,  double, 16, fwd, scaled) \
  X(zq_zors_rFFTinv_16_64f,       r,  double, 16, inv, plain) \
  X(zq_zors_rFFTinv_16_scale_64f, r,  double, 16, inv, scaled) \
  X(zq_zors_rFFTfwd_32_64f,       r,  double, 32, fwd, plain) \
  X(zq_zors_rFFTfwd_32_scale_64f, r,  double, 32, fwd, scaled) \
  X(zq_zors_rFFTinv_32_64f,       r,  double, 32, inv, plain) \
  X(zq_zors_rFFTinv_32_scale_64f, r,  double, 32, inv, scaled) \
  X(zq_zors_rFFT_1_32f,           r,  float,  1,  fwd, plain) \
  X(zq_zors_rFFT_1_scale_32f,     r,  float,  1,  fwd, scaled) \
  X(zq_zors_rFFT_2_32f,           r,  float,  2,  fwd, plain) \
  X(zq_zors_rFFT_2_scale_32f,     r,  float,  2,  fwd, scaled) \
  X(zq_zors_rFFTfwd_4_32f,        r,  float,  4,  fwd, plain) \
  X(zq_zors_rFFTfwd_4_scale_32f,  r,  float,  4,  fwd, scaled) \
  X(zq_zors_rFFTinv_4_32f,        r,  float,  4,  inv, plain) \
  X(zq_zors_rFFTinv_4_scale_32f,  r,  float,  4,  inv, scaled) \
  X(zq_zors_rFFTfwd_8_32f,        r,  float,  8,  fwd, plain) \
  X(zq_zors_rFFTfwd_8_scale_32f,  r,  float,  8,  fwd, scaled) \
  X(zq_zors_rFFTinv_8_32f,        r,  float,  8,  inv, plain) \
  X(zq_zors_rFFTinv_8_scale_32f,  r,  float,  8,  inv, scaled) \
  X(zq_zors_rFFTfwd_16_32f,       r,  float,  16, fwd, plain) \
  X(zq_zors_rFFTfwd_16_scale_32f, r,  float,  16, fwd, scaled) \
  X(zq_zors_rFFTinv_16_32f,       r,  float,  16, inv, plain) \
  X(zq_zors_rFFTinv_16_scale_32f, r,  float,  16, inv, scaled) \
  X(zq_zors_rFFTfwd_32_32f,       r,  float,  32, fwd, plain) \
  X(zq_zors_rFFTfwd_32_scale_32f, r,  float,  32, fwd, scaled) \
  X(zq_zors_rFFTinv_32_32f,       r,  float,  32, inv, plain) \
  X(zq_zors_rFFTinv_32_scale_32f, r,  float,  32, inv, scaled)
// Joins the three lists for uses that treat every form alike: the prototypes, and the member_fn
// specializations, which take each function's address and so need the prototypes first.
// Definitions expand one list per source instead, because each form has its own member template.
// The 120 rows fill 144 table slots, as the 24 rows of lengths 1 and 2 appear in both a forward
// and an inverse table. Removing a row that a table uses stops table_of from compiling. A row of a
// new length is declared and specialized here, but enters no table until table_of names it and its
// array size grows.
#define VEK_FFT_SMALL_MEMBERS(X) VEK_FFT_SMALL_INTERLEAVED(X) VEK_FFT_SMALL_SPLIT(X) VEK_FFT_SMALL_REAL(X)
