/* The fixed order-10 sine tables the core supplies to the power-of-two FFT: 257 values
   sin(2 pi j / 1024), j = 0 .. 256, correctly rounded, entries 0 and 256 exactly 0 and 1. */
#ifndef VEK_FFT_FIXED_H
#define VEK_FFT_FIXED_H

#ifdef __cplusplus
extern "C" {
#endif

extern const double fft_fix_twiddle_table_64f[257];
extern const float fft_fix_twiddle_table_32f[257];

#ifdef __cplusplus
}
#endif

#endif
