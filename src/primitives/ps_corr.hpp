// The correlation primitives: the four building blocks of each element kind (the growing overlap,
// the full overlap walked forward or backward, the shrinking overlap), the normalized
// cross-correlation over them, and the arithmetic of its work buffer, written inline here so that
// the entries and the tests read the same rules.
//
// Buffer arithmetic is 64-bit throughout: lengths, lags, full indices, transform lengths and byte
// sums. A buffer whose total exceeds what the int of the size query can carry is refused (-6, size
// 0) rather than reported wrapped.
#pragma once

#include <climits>
#include <cstdint>

#include "primitives/ps_common.hpp"

extern "C" {
// The building blocks (no checks, no allocation): a the sliding sequence, b the taps, n the tap
// count, then the output (the first output; for the first triangle the highest one) and count.
#define VEK_CORR_BLOCKS(kind, in_t, out_t)                                                    \
  void zq_ownForwFilter_##kind(const in_t* a, const in_t* b, int n, out_t* dst, int count);   \
  void zq_ownBackFilter_##kind(const in_t* a, const in_t* b, int n, out_t* dst, int count);   \
  void zq_ownLastTriangle_##kind(const in_t* a, const in_t* b, int n, out_t* dst, int count); \
  void zq_ownFirstTriangle_##kind(const in_t* a, const in_t* b, int n, out_t* last, int count);
VEK_CORR_BLOCKS(32f, float, float)
VEK_CORR_BLOCKS(64f, double, double)
VEK_CORR_BLOCKS(32fc, vek_complex8, vek_complex8)
VEK_CORR_BLOCKS(64fc, vek_complex16, vek_complex16)
VEK_CORR_BLOCKS(16s32f, std::int16_t, float)
#undef VEK_CORR_BLOCKS

int zq_zorsCrossCorrNorm_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dst_len,
                             int low_lag, int alg, int norm, std::uint8_t* buffer);
int zq_zorsCrossCorrNormGetBufferSize(int data_type, int alg, int len1, int len2, int dst_len, int low_lag,
                                      int* buffer_size);
int zq_zorsCrossCorr_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dst_len,
                         int low_lag);

// Entries of the other primitives that the correlation calls.
int zq_zorsZero_32f(float* dst, int len);
int zq_zorsMulC_32f(const float* src, float factor, float* dst, int len);
}

namespace vek::ps::corr {

// Data-type codes of the size query.
inline constexpr int type_32f = 13, type_32fc = 14, type_64f = 19, type_64fc = 20;
// Algorithm codes and normalizations.
inline constexpr int alg_auto = 0, alg_direct = 1, alg_fft = 2;
inline constexpr int norm_none = 0, norm_by_ns = 1, norm_by_overlap = 2;

// The lengths of one correlation: Ns and Nl the shorter and longer length, L the number of lags
// with at least one product, and offset the full index of the first lag that the window computes.
struct shape {
  i64 ns, nl, lags;
  i64 offset;
};
inline shape shape_of(i64 len1, i64 len2, i64 low_lag) {
  const i64 ns = len1 < len2 ? len1 : len2, nl = len1 < len2 ? len2 : len1;
  const i64 first = low_lag + len1 - 1;
  return {ns, nl, len1 + len2 - 1, first > 0 ? first : 0};
}

// Direct or FFT for the automatic choice: t = Ns * dst_len / Nl in single precision, product first,
// then quotient, truncated toward zero and compared with the type's threshold. t truncates to at
// most threshold exactly when t < threshold + 1, which needs no conversion of a large t to an int.
inline bool fft_by_size(int ns, int nl, int dst_len, int threshold) {
  const float product = static_cast<float>(ns) * static_cast<float>(dst_len);
  const float t = product / static_cast<float>(nl);
  return !(t < static_cast<float>(threshold) + 1.0f);
}

// The FFT method's transform: the whole method transforms N = 2^m >= L points, two arrays of N;
// the sectioned one (overlap-save, when the longer sequence is at least three times the shorter
// and the window starts within the first Ns full indices) M = 2^(c+1) points, c >= 1 the smallest
// with 2^c >= 2 Ns, three arrays of M.
struct transform {
  bool sectioned;
  int order;
  i64 data_elements;
};
inline int order_at_least(i64 points) {
  int m = 0;
  while ((i64{1} << m) < points) ++m;
  return m;
}
inline transform transform_of(const shape& s) {
  if (s.nl >= 3 * s.ns && s.offset <= s.ns) {
    int c = 1;
    while ((i64{1} << c) < 2 * s.ns) ++c;
    return {true, c + 1, 3 * (i64{1} << (c + 1))};
  }
  const int m = order_at_least(s.lags);
  return {false, m, 2 * (i64{1} << m)};
}

// The four areas of the work buffer (the FFT record, its initialisation buffer, the transforms'
// work buffer, the data), each rounded up to 64 bytes.
struct areas {
  i64 object, init, work, data;
};
inline i64 round64(i64 bytes) { return (bytes + 63) & ~i64{63}; }
// The bytes the caller must supply: the four areas and 64 bytes of slack for the alignment of the
// first; -1 when that exceeds INT_MAX.
inline i64 buffer_bytes(const areas& a) {
  const i64 total = round64(a.object) + round64(a.init) + round64(a.work) + round64(a.data) + 64;
  return total > INT_MAX ? -1 : total;
}

}  // namespace vek::ps::corr
