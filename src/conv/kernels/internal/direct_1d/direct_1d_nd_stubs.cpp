// The entries without a decimation of the pairs that have none: each reads no argument and answers
// that the variant has no kernel.
#include "common/vek_types.hpp"

#define VEK_CONV_DIRECT_STUB(pair, op)                                                                    \
  VEK_API int vek_conv_qj_##pair##direct_1d_##op##_nd(const void*, int, const void*, int, void*, int, int, \
                                                      int, int, int) {                                    \
    return -2000;                                                                                         \
  }

VEK_CONV_DIRECT_STUB(cc, conv)
VEK_CONV_DIRECT_STUB(cc, corr)
VEK_CONV_DIRECT_STUB(cz, conv)
VEK_CONV_DIRECT_STUB(cz, corr)
VEK_CONV_DIRECT_STUB(dd, conv)
VEK_CONV_DIRECT_STUB(dd, corr)
VEK_CONV_DIRECT_STUB(sd, conv)
VEK_CONV_DIRECT_STUB(sd, corr)
VEK_CONV_DIRECT_STUB(zz, conv)
VEK_CONV_DIRECT_STUB(zz, corr)
