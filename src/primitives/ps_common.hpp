// What every signal-processing primitive shares: the status codes, the element types behind the
// type tags, and the rule for byte counts.
//
// Public entries (zq_zors...) check their arguments, pointers before lengths, and return a status:
// 0 for success, a negative code for each failure. Kernels (zq_owns...) check nothing. Lengths are
// 32-bit signed element counts; a byte count formed from one is formed in 64 bits, so that no
// length the caller may pass wraps it.
#pragma once

#include <cstdint>

#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"
#include "common/zor.h"

namespace vek::ps {

// The primitive status.
using status = std::int32_t;
inline constexpr status ok = 0;
inline constexpr status no_work_memory_corr = -4;  // zq_zorsCrossCorr_32f's code for a failed allocation
inline constexpr status bad_size = -6;             // a length not positive, or out of its range
inline constexpr status null_pointer = -8;
inline constexpr status no_memory = -9;
inline constexpr status bad_code = -12;            // unknown algorithm or data-type code
inline constexpr status bad_order = -15;           // FFT order out of range (also: FFT method not built)
inline constexpr status bad_flag = -16;            // unknown normalisation flag
inline constexpr status bad_record = -17;          // a specification record of another kind

// Element types of the type tags.
using u8 = std::uint8_t;
using s16 = std::int16_t;
using u16 = std::uint16_t;
using s32 = std::int32_t;
using f32 = float;
using f64 = double;
using c32 = vek_complex8;   // 32fc
using c64 = vek_complex16;  // 64fc
struct c16s {               // 16sc
  std::int16_t re, im;
};

// Bytes of len elements of T, in 64 bits.
template <class T>
constexpr std::int64_t bytes_of(std::int32_t len) {
  return static_cast<std::int64_t>(len) * static_cast<std::int64_t>(sizeof(T));
}

}  // namespace vek::ps

// Declarations of the exported primitives that other primitives call.
extern "C" {
std::uint8_t* zq_zorsMalloc_8u(int len);
float* zq_zorsMalloc_32f(int len);
void zq_zorsFree(void* block);
}
