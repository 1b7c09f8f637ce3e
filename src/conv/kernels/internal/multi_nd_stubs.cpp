// The forms without a decimation of the multi-dimensional direct, one-dimensional FFT and
// multi-dimensional FFT entries: each reads no argument and answers that the variant has no kernel.
#include "common/vek_types.hpp"

#define VEK_CONV_ND_STUB(pair, method, op) \
  VEK_API int vek_conv_qj_##pair##method##_##op##_nd() { return -2000; }
#define VEK_CONV_ND_STUBS(pair)                 \
  VEK_CONV_ND_STUB(pair, direct_all, conv)      \
  VEK_CONV_ND_STUB(pair, direct_all, corr)      \
  VEK_CONV_ND_STUB(pair, fft_1d, conv)          \
  VEK_CONV_ND_STUB(pair, fft_1d, corr)          \
  VEK_CONV_ND_STUB(pair, fft_all, conv)         \
  VEK_CONV_ND_STUB(pair, fft_all, corr)

VEK_CONV_ND_STUBS(cc)
VEK_CONV_ND_STUBS(cz)
VEK_CONV_ND_STUBS(dd)
VEK_CONV_ND_STUBS(sd)
VEK_CONV_ND_STUBS(ss)
VEK_CONV_ND_STUBS(zz)
