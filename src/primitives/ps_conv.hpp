// The linear convolution of the primitives: dst[k] = sum over i of src1[i] * src2[k - i], for
// k = 0 .. len1 + len2 - 2, its work-buffer size query, the allocating entries, the accumulating
// direct kernels and three fixed-size cyclic kernels.
#pragma once

#include <cstdint>

#include "common/vek_kernel_types.h"

extern "C" {
// Bytes of work memory that zq_zorsConvolve_32f (code 13) or _64f (code 19) needs with this hint
// (0 automatic, 1 direct, 2 FFT); 64 for the direct method.
std::int32_t zq_zorsConvolveGetBufferSize(int data_type, int hint, int len1, int len2, int* size);
std::int32_t zq_zorsConvolve_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int hint,
                                 std::uint8_t* buffer);
std::int32_t zq_zorsConvolve_64f(const double* src1, int len1, const double* src2, int len2, double* dst, int hint,
                                 std::uint8_t* buffer);
std::int32_t zq_zorsConv_32f(const float* src1, int len1, const float* src2, int len2, float* dst);
std::int32_t zq_zorsConv_64f(const double* src1, int len1, const double* src2, int len2, double* dst);
std::int32_t zq_zorsConv_16s_Sfs(const std::int16_t* src1, int len1, const std::int16_t* src2, int len2,
                                 std::int16_t* dst, int sf);
// acc[i + j] += a[i] * b[j] for every i < len_a, j < len_b.
void zq_ownConv_32f(const float* a, int len_a, const float* b, int len_b, float* acc);
void zq_ownConv_64f(const double* a, int len_a, const double* b, int len_b, double* acc);
// dst[k] = sum over j of x[j] * h[(k - j) mod n], n = 8 or 4.
void zq_ownConvCyclic8x8_32f(const float* x, const float* h, float* dst);
void zq_ownConvCyclic4x4_32f32fc(const float* x, const vek_complex8* h, vek_complex8* dst);
void zq_ownConvCyclic8x8_16s_Sfs(const std::int16_t* x, const std::int16_t* h, std::int16_t* dst, int sf);
}
