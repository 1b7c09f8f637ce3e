// The element conversions of the primitives that other primitives call: 16-bit integers widened
// to single precision, and single precision narrowed to 16-bit integers with a scale factor, a
// rounding mode and saturation. Both check their arguments and return a status.
#pragma once

#include <cstdint>

extern "C" {
// dst[i] = src[i], exact. -8 for a null pointer, then -6 for len < 1.
std::int32_t zq_zorsConvert_16s32f(const std::int16_t* src, float* dst, int len);
// dst[i] = src[i] * 2^-sf rounded (0 toward zero, 1 to nearest with ties to even, any other value
// halves away from zero) and saturated; NaN gives 0 (32767 halving away). The caller's MXCSR is
// as it was on return.
std::int32_t zq_zorsConvert_32f16s_Sfs(const float* src, std::int16_t* dst, int len, int rounding_mode, int sf);
}
