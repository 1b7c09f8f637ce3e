// Zeroing of an array of one value type, as one block fill of n elements, both integer builds
// (the count has the build's width).
#include "spblas/kernel/default/converters/converters.hpp"

#define VEK_ZEROS_ONE(name, I, t)                                                   \
  VEK_API void name(VEK_CONVERT_VALUE_##t* x, const I* n) { ::vek::spconv::zeros(x, static_cast<std::int64_t>(*n)); }
#define VEK_ZEROS(t)                                         \
  VEK_ZEROS_ONE(vek_spblas_qj_##t##zeros, std::int64_t, t)   \
  VEK_ZEROS_ONE(vek_spblas_lp64_qj_##t##zeros, std::int32_t, t)

VEK_ZEROS(s)
VEK_ZEROS(d)
VEK_ZEROS(c)
VEK_ZEROS(z)
