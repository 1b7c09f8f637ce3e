// The normalized cross-correlation of two real single-float sequences over a window of lags, its
// work-buffer size query (which also answers for 64f, 32fc and 64fc), and the allocating entry.
//
//   r(lag) = sum over n with 0 <= n < len1 and 0 <= n + lag < len2 of src1[n] * src2[n + lag]
//   dst[j] = r(low_lag + j), j = 0 .. dst_len-1
//
// Lags outside -(len1-1) .. len2-1 give 0. Full index k = lag + len1 - 1 runs over 0 .. L-1,
// L = len1 + len2 - 1; Ns and Nl are the shorter and the longer length. Normalization 1 multiplies
// the computed outputs by the single-float 1/Ns, normalization 2 divides each by its overlap count
// min(k + 1, Ns, L - k) (multiplying by 1/Ns where the count is Ns).
//
// Methods: the direct one runs the single-float building blocks over up to three stretches of the
// window (growing overlap, full overlap, shrinking overlap), in increasing lag order; the FFT
// method runs on the library's power-of-two real FFT. The automatic choice takes the direct method
// while t = Ns * dst_len / Nl (single precision, truncated) stays at most 383.
//
// Every length, lag, index and byte sum is formed in 64 bits: low_lag may be anything from INT_MIN
// to INT_MAX - dst_len, and a work buffer that would exceed INT_MAX bytes is refused with -6.
#include <cstdint>
#include <cstring>

#include "primitives/fft/fft.h"
#include "primitives/ps_corr.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::ps::corr {
namespace {

// ---- the FFT method ----
// The record is built afresh in the caller's buffer on every call (scale flag 2: the inverse
// divided by N) and simply abandoned. Whole method: x = src1 and y = src2 behind len1 - 1 zeros
// in N >= L points; conj(X) Y transformed back holds the correlation at every full index.
// Sectioned method (overlap-save, the longer at least three times the shorter and the window
// starting within the first Ns full indices): the shorter's spectrum once, then segments of
// M = 2^(c+1) points, each giving M - Ns + 1 outputs; with src2 the shorter the sequence runs
// backwards and the window is reversed at the end.
status fft_size_query(int data_type, int order, areas& a) {
  int object = 0, init = 0, work = 0;
  status st = bad_code;
  switch (data_type) {
    case type_32f: st = zq_zorsFFTGetSize_R_32f(order, 2, 0, &object, &init, &work); break;
    case type_64f: st = zq_zorsFFTGetSize_R_64f(order, 2, 0, &object, &init, &work); break;
    case type_32fc: st = zq_zorsFFTGetSize_C_32fc(order, 2, 0, &object, &init, &work); break;
    case type_64fc: st = zq_zorsFFTGetSize_C_64fc(order, 2, 0, &object, &init, &work); break;
    default: break;
  }
  a.object = a.init = a.work = 0;
  if (st != ok) return st;
  a.object = object, a.init = init, a.work = work;
  return ok;
}

status by_fft(const float* src1, i64 len1, const float* src2, i64 len2, float* dst, i64 count, i64 offset,
              std::uint8_t* buffer, const areas& sizes, const transform& plan) {
  std::uint8_t* init = buffer + sizes.object;
  std::uint8_t* work_at = init + sizes.init;
  std::uint8_t* work = sizes.work > 0 ? work_at : nullptr;
  // The data at the next 64-byte boundary (the buffer may have any alignment; the size's 64 bytes
  // of slack leave room).
  float* data =
      reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(work_at + sizes.work) + 63) & ~std::uintptr_t(63));
  vek_fft_spec_32f* r = nullptr;
  if (const status st = zq_zorsFFTInit_R_32f(&r, plan.order, 2, 0, buffer, sizes.init > 0 ? init : nullptr); st != ok)
    return st;
  const i64 n = i64{1} << plan.order;
  const i64 lags = len1 + len2 - 1;
  auto zero = [](float* p, i64 c) {
    if (c > 0) std::memset(p, 0, static_cast<std::size_t>(c) * sizeof(float));
  };
  auto copy = [](float* to, const float* from, i64 c) {
    if (c > 0) std::memcpy(to, from, static_cast<std::size_t>(c) * sizeof(float));
  };
  if (!plan.sectioned) {
    float* x = data;
    float* y = data + n;
    copy(x, src1, len1);
    zero(x + len1, n - len1);
    zero(y, len1 - 1);
    copy(y + len1 - 1, src2, len2);
    zero(y + lags, n - lags);
    if (const status st = zq_zorsFFTFwd_RToPack_32f(x, x, r, work); st < 0) return st;
    if (const status st = zq_zorsFFTFwd_RToPack_32f(y, y, r, work); st < 0) return st;
    zq_zorsMulPackConj_32f_I(y, x, static_cast<int>(n));
    const status st = zq_zorsFFTInv_PackToR_32f(x, y, r, work);
    if (st < 0) return st;
    copy(dst, y + offset, count);
    return st;
  }
  const bool short_first = len1 < len2;
  const float* sh = short_first ? src1 : src2;
  const float* lg = short_first ? src2 : src1;
  const i64 ns = short_first ? len1 : len2, nl = short_first ? len2 : len1;
  const i64 step = n - ns + 1;
  const i64 s0 = short_first ? offset : lags - count - offset;
  float* spectrum = data;
  float* seg = data + n;
  float* saved = data + 2 * n;
  copy(spectrum, sh, ns);
  zero(spectrum + ns, n - ns);
  if (const status st = zq_zorsFFTFwd_RToPack_32f(spectrum, spectrum, r, work); st < 0) return st;
  copy(saved, spectrum, n);
  status st = ok;
  bool first = true;
  for (i64 p = 0; p < lags && p < s0 + count; p += step) {
    if (p + step <= s0) continue;  // no requested output in this segment
    const i64 take = lags - p < n ? lags - p : n;
    for (i64 t = 0; t < take; ++t) {
      const i64 at = p - ns + 1 + t;
      seg[t] = at >= 0 && at < nl ? lg[at] : 0.0f;
    }
    zero(seg + take, n - take);
    if (st = zq_zorsFFTFwd_RToPack_32f(seg, seg, r, work); st < 0) return st;
    if (!first) copy(spectrum, saved, n);
    first = false;
    zq_zorsMulPackConj_32f_I(seg, spectrum, static_cast<int>(n));
    if (st = zq_zorsFFTInv_PackToR_32f(spectrum, seg, r, work); st < 0) return st;
    for (i64 i = 0; i < step; ++i)
      if (p + i >= s0 && p + i < s0 + count) dst[p + i - s0] = seg[i];
  }
  if (!short_first) zq_zorsFlip_32f(dst, dst, static_cast<int>(count));
  return st;
}

// The four areas of the FFT method for a window that starts at full index s.offset; the status of
// the FFT's size query is not used (an order it cannot take fails when the record is built).
areas fft_areas(const shape& s, const transform& plan) {
  areas a{};
  fft_size_query(type_32f, plan.order, a);
  a.data = plan.data_elements * static_cast<i64>(sizeof(float));
  a.object = round64(a.object);
  a.init = round64(a.init);
  a.work = round64(a.work);
  a.data = round64(a.data);
  return a;
}

// ---- the direct method ----
// The window's outputs cover lags lo .. lo + count - 1 (all within -(len1-1) .. len2-1); out points
// at the output of lag lo. Each stretch of the lag axis that meets the window is one call of a
// building block.
void direct(const float* src1, i64 len1, const float* src2, i64 len2, float* out, i64 lo, i64 count) {
  const i64 hi = lo + count - 1;
  auto at = [&](i64 lag) { return out + (lag - lo); };
  // The part of the stretch first .. last inside the window, or false.
  auto part = [&](i64 first, i64 last, i64& from, i64& to) {
    from = first > lo ? first : lo;
    to = last < hi ? last : hi;
    return from <= to;
  };
  i64 from, to;
  if (len1 <= len2) {
    if (part(-(len1 - 1), -1, from, to)) {
      const i64 e = -to;
      zq_ownFirstTriangle_32f(src1 + e, src2, static_cast<int>(len1 - e), at(-e), static_cast<int>(to - from + 1));
    }
    if (part(0, len2 - len1 - 1, from, to))
      zq_ownForwFilter_32f(src2 + from, src1, static_cast<int>(len1), at(from), static_cast<int>(to - from + 1));
    if (part(len2 - len1, len2 - 1, from, to))
      zq_ownLastTriangle_32f(src2 + from, src1, static_cast<int>(len2 - from), at(from),
                             static_cast<int>(to - from + 1));
  } else {
    if (part(-(len1 - 1), -(len1 - len2) - 1, from, to)) {
      const i64 e = -to;
      zq_ownFirstTriangle_32f(src1 + e, src2, static_cast<int>(len1 - e), at(-e), static_cast<int>(to - from + 1));
    }
    if (part(-(len1 - len2), -1, from, to))
      zq_ownBackFilter_32f(src1 - from, src2, static_cast<int>(len2), at(from), static_cast<int>(to - from + 1));
    if (part(0, len2 - 1, from, to))
      zq_ownLastTriangle_32f(src2 + from, src1, static_cast<int>(len2 - from), at(from),
                             static_cast<int>(to - from + 1));
  }
}

// ---- normalization by the overlap count ----
void by_overlap(float* out, i64 count, const shape& s) {
  const float inv_ns = 1.0f / static_cast<float>(s.ns);
  for (i64 m = 0; m < count; ++m) {
    const i64 k = s.offset + m;
    if (k < s.ns - 1)
      out[m] = out[m] / static_cast<float>(k + 1);
    else if (k <= s.nl - 1)
      out[m] = out[m] * inv_ns;
    else
      out[m] = out[m] / static_cast<float>(s.lags - k);
  }
}

// The FFT sizes of one data type: its automatic threshold (none for 64fc), its element bytes.
struct type_rule {
  int threshold;  // -1: always the FFT
  int element_bytes;
};
bool rule_of(int data_type, type_rule& r) {
  switch (data_type) {
    case type_32f: r = {383, 4}; return true;
    case type_64f: r = {511, 8}; return true;
    case type_32fc: r = {255, 8}; return true;
    case type_64fc: r = {-1, 16}; return true;
    default: return false;
  }
}

}  // namespace
}  // namespace vek::ps::corr

using namespace vek::ps;
using namespace vek::ps::corr;
using vek::i64;

VEK_API int zq_zorsCrossCorrNorm_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dst_len,
                                     int low_lag, int alg, int norm, std::uint8_t* buffer) {
  if (!src1 || !src2 || !dst || !buffer) return null_pointer;
  if (len1 <= 0 || len2 <= 0 || dst_len <= 0) return bad_size;
  if (alg != alg_auto && alg != alg_direct && alg != alg_fft) return bad_code;
  const shape s = shape_of(len1, len2, low_lag);
  const bool fft =
      alg == alg_fft || (alg == alg_auto && fft_by_size(static_cast<int>(s.ns), static_cast<int>(s.nl), dst_len, 383));

  // Zero fill: the lags below -(len1-1), then those above len2-1; what stays is the computed
  // window, from full index s.offset on.
  const i64 first_lag = -(i64{len1} - 1);
  i64 below = first_lag - low_lag;
  below = below < 0 ? 0 : (below > dst_len ? dst_len : below);
  if (below > 0) zq_zorsZero_32f(dst, static_cast<int>(below));
  const i64 start = low_lag > first_lag ? i64{low_lag} : first_lag;
  const i64 rest = dst_len - below;
  i64 count = len2 - start;
  count = count < 0 ? 0 : (count > rest ? rest : count);
  if (rest - count > 0) zq_zorsZero_32f(dst + below + count, static_cast<int>(rest - count));
  if (count <= 0) return ok;
  float* out = dst + below;

  status st = ok;
  if (fft) {
    const transform plan = transform_of(s);
    const areas sizes = fft_areas(s, plan);
    if (buffer_bytes(sizes) < 0) return bad_size;
    st = by_fft(src1, len1, src2, len2, out, count, s.offset, buffer, sizes, plan);
  } else {
    direct(src1, len1, src2, len2, out, start, count);
  }
  if (st < 0) return st;

  switch (norm) {
    case norm_none: break;
    case norm_by_ns: zq_zorsMulC_32f(out, 1.0f / static_cast<float>(s.ns), out, static_cast<int>(count)); break;
    case norm_by_overlap: by_overlap(out, count, s); break;
    default: return bad_code;
  }
  return st;
}

VEK_API int zq_zorsCrossCorrNormGetBufferSize(int data_type, int alg, int len1, int len2, int dst_len, int low_lag,
                                              int* buffer_size) {
  if (!buffer_size) return null_pointer;
  if (len1 <= 0 || len2 <= 0 || dst_len <= 0) return bad_size;
  if (static_cast<unsigned>(alg) > 2u) return bad_code;
  type_rule rule;
  if (!rule_of(data_type, rule)) {
    *buffer_size = 0;
    return bad_code;
  }
  const shape s = shape_of(len1, len2, low_lag);
  const bool fft = rule.threshold < 0 || alg == alg_fft ||
      (alg == alg_auto && fft_by_size(static_cast<int>(s.ns), static_cast<int>(s.nl), dst_len, rule.threshold));
  if (!fft) {
    *buffer_size = 64;
    return ok;
  }
  *buffer_size = 0;
  const transform plan = transform_of(s);
  areas a{};
  const status st = fft_size_query(data_type, plan.order, a);
  if (st != ok) return st;
  a.data = plan.data_elements * rule.element_bytes;
  const i64 total = buffer_bytes(a);
  if (total < 0) return bad_size;
  *buffer_size = static_cast<int>(total);
  return ok;
}

VEK_API int zq_zorsCrossCorr_32f(const float* src1, int len1, const float* src2, int len2, float* dst, int dst_len,
                                 int low_lag) {
  int bytes = 0;
  const status st = zq_zorsCrossCorrNormGetBufferSize(type_32f, alg_auto, len1, len2, dst_len, low_lag, &bytes);
  if (st != ok) return st;
  std::uint8_t* buffer = zq_zorsMalloc_8u(bytes);
  if (!buffer) return no_work_memory_corr;
  const status result =
      zq_zorsCrossCorrNorm_32f(src1, len1, src2, len2, dst, dst_len, low_lag, alg_auto, norm_none, buffer);
  zq_zorsFree(buffer);
  return result;
}
