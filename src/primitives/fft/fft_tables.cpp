// The table builders of the power-of-two FFT: the quarter-wave base sine tables, the twiddle tables
// of the in-cache kernels, the natural-order, swap-pair and two-level bit-reversal tables, and the
// recombination tables of real records, both precisions.
//
// Every twiddle and recombination coefficient is a copy, with a sign, of one base-table entry
// (chosen by quadrant), or its product with 0.5 where the forward recombination table folds the
// halves in; libm is called only by the base builder of orders above 10. Each builder returns the
// address behind what it reserves, aligned upwards to 64 bytes where the layout says so.
#include <cmath>
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_engine.hpp"

namespace vek::fft {
namespace {

template <class T>
T* align64(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 63) & ~std::uintptr_t(63));
}

template <class R>
const R* fixed_table();
template <>
const double* fixed_table<double>() {
  return fft_fix_twiddle_table_64f;
}
template <>
const float* fixed_table<float>() {
  return fft_fix_twiddle_table_32f;
}

template <class R>
R* base_table(int order, R* dst) {
  if (order < 0) return dst;  // no table: nothing is written
  const std::int64_t n = std::int64_t(1) << order;
  const std::int64_t q = n / 4;
  if (order > 10) {
    const double step = 6.283185307179586 / double(n);
    for (std::int64_t j = 0; j <= n / 8; ++j) dst[j] = R(std::sin(double(j) * step));
    for (std::int64_t j = n / 8 + 1; j <= q; ++j) dst[j] = R(std::cos(double(q - j) * step));
  } else {
    const R* fixed = fixed_table<R>();
    for (std::int64_t j = 0; j < q; ++j) dst[j] = fixed[j << (10 - order)];
    dst[q] = R(1);
  }
  return align64(dst + q + 1);
}

template <class R>
R* twiddle_table(int order, const R* base, int base_order, R* dst) {
  const std::int64_t n = std::int64_t(1) << order;
  if (n <= 8) return dst;
  constexpr int W = sse::lanes<R>;
  const std::int64_t nb = std::int64_t(1) << base_order, q = nb / 4;
  R* out = dst;
  for_each_twiddled_stage<R>(order, [&](int rad, std::size_t span) {
    const std::int64_t s = rad * std::int64_t(span), stride = nb / s;
    for (std::int64_t k = 0; k < std::int64_t(span); k += W)
      for (int d = 1; d < rad; ++d) {
        for (int l = 0; l < W; ++l) out[l] = root(base, q, d * (k + l) * stride).re;
        for (int l = 0; l < W; ++l) out[W + l] = root(base, q, d * (k + l) * stride).im;
        out += 2 * W;
      }
  });
  return dst + 2 * n;
}

// rev_b(i).
std::int64_t rev(std::int64_t i, int b) {
  std::int64_t r = 0;
  for (int k = 0; k < b; ++k) r |= ((i >> k) & 1) << (b - 1 - k);
  return r;
}

std::int32_t* bitrev_norm(int order, std::int32_t* dst) {
  if (order < 2) return dst;
  const std::int64_t b = std::int64_t(1) << (order - 2);
  for (std::int64_t i = 0; i < b; ++i) dst[i] = std::int32_t(2 * rev(i, order - 2));
  dst[b] = 0;
  return align64(dst + b + 1);
}

std::int32_t* bitrev_pairs(int order, std::int32_t* dst) {
  if (order < 2) return dst;
  const int bits = order - 2;
  const std::int64_t b = std::int64_t(1) << bits;
  std::int64_t at = 0;
  for (std::int64_t k = 1; k < b; ++k)
    if (k < rev(k, bits)) {
      dst[at++] = std::int32_t(4 * k);
      dst[at++] = std::int32_t(4 * rev(k, bits));
    }
  dst[at] = 0;
  std::int64_t down = b - 1;
  for (std::int64_t k = 1; k < b; ++k)
    if (k == rev(k, bits)) dst[down--] = std::int32_t(4 * k);
  dst[b] = 0;
  return align64(dst + b + 1);
}

std::int32_t* bitrev_large(int order, int half_width, std::int32_t* dst) {
  if (order < 2) return dst;  // as the other bit-reversal builders: nothing written
  const int bits = order - 2 * half_width;
  const std::int64_t c = std::int64_t(1) << bits;
  for (std::int64_t i = 0; i < c; ++i) dst[i] = std::int32_t(rev(i, bits) << half_width);
  return bitrev_pairs(2 * half_width, dst + c);
}

// sin and cos of 2 pi k / N (N = 2^order) from a base table of order b >= order.
template <class R>
struct angles {
  const R* base;
  std::int64_t q, stride;
  R sin(std::int64_t k) const { return base[k * stride]; }
  R cos(std::int64_t k) const { return base[q - k * stride]; }
};
template <class R>
angles<R> angles_of(int order, const R* base, int base_order) {
  return {base, (std::int64_t(1) << base_order) / 4, std::int64_t(1) << (base_order - order)};
}

// Large form of both recombination tables (N of 2^17 and more): 256 fine pairs W(r), r = 1..512,
// then the coarse entries W(512 m), interleaved.
template <class R>
R* recombination_large(int order, const angles<R>& a, R* dst) {
  R* out = dst;
  for (std::int64_t r = 1; r <= 512; r += 2) {
    out[0] = a.cos(r);
    out[1] = a.cos(r + 1);
    out[2] = -a.sin(r);
    out[3] = -a.sin(r + 1);
    out += 4;
  }
  const std::int64_t coarse = (std::int64_t(1) << order) / 2048;
  for (std::int64_t m = 0; m < coarse; ++m) {
    out[0] = a.cos(512 * m);
    out[1] = -a.sin(512 * m);
    out += 2;
  }
  return align64(out);
}

enum class rec_kind { forward, inverse };

// Double precision: the small form holds the pairs (k, k + 1), k odd, as (re k, re k+1, im k,
// im k+1): forward (0.5 cos, 0.5 - 0.5 sin), inverse (cos, -sin); from order 17 the large form.
template <rec_kind K>
double* rec_table_64f(int order, const double* base, int base_order, double* dst) {
  if (order < 0) return dst;  // no table: nothing is read or written
  const angles<double> a = angles_of(order, base, base_order);
  const std::int64_t n = std::int64_t(1) << order, k4 = n / 4;
  if (order >= 17) return recombination_large(order, a, dst);
  auto re = [&](std::int64_t k) { return K == rec_kind::forward ? 0.5 * a.cos(k) : a.cos(k); };
  auto im = [&](std::int64_t k) { return K == rec_kind::forward ? 0.5 - 0.5 * a.sin(k) : -a.sin(k); };
  if (n <= 8) {
    // Below 16 points, k = 0 .. N/4 - 1 interleaved per k; room for two entries.
    for (std::int64_t k = 0; k < k4; ++k) dst[2 * k] = re(k), dst[2 * k + 1] = im(k);
    return align64(dst + 4);
  }
  double* out = dst;
  for (std::int64_t k = 1; k < k4; k += 2, out += 4) {
    out[0] = re(k);
    out[1] = re(k + 1);
    out[2] = im(k);
    out[3] = im(k + 1);
  }
  return align64(out);
}

// Single precision: entries (re, im) for k = 1 .. N/4 with the pairs swapped (k = 2, 1, 4, 3,
// ...); the forward entry (0.5 cos, 0.5 - 0.5 sin), the imaginary part formed in double and
// rounded once; from N = 2^19 the two-level form: fine j = 1 .. 1024 (so swapped), then the
// coarse W(1024 c), neither halved.
template <rec_kind K>
float* rec_table_32f(int order, const float* base, int base_order, float* dst) {
  if (order < 0) return dst;  // no table: nothing is read or written
  const angles<float> a = angles_of(order, base, base_order);
  const std::int64_t n = std::int64_t(1) << order;
  const bool large = order >= 19;
  const std::int64_t count = large ? 1024 : n / 4;
  auto put = [&](float* e, std::int64_t k) {
    if (K == rec_kind::forward && !large) {
      e[0] = 0.5f * a.cos(k);
      e[1] = float(0.5 - 0.5 * double(a.sin(k)));
    } else {
      e[0] = a.cos(k);
      e[1] = -a.sin(k);
    }
  };
  for (std::int64_t k = 1; k <= count; ++k) put(dst + 2 * (k % 2 == 0 ? k - 2 : k), k);
  float* out = dst + 2 * count;
  if (large) {
    for (std::int64_t c = 0; c < n / 4096; ++c) {
      out[0] = a.cos(1024 * c);
      out[1] = -a.sin(1024 * c);
      out += 2;
    }
  }
  return align64(out);
}

}  // namespace
}  // namespace vek::fft

VEK_API double* zq_zors_initTabTwdBase_64f(int order, double* dst) { return vek::fft::base_table(order, dst); }
VEK_API float* zq_zors_initTabTwdBase_32f(int order, float* dst) { return vek::fft::base_table(order, dst); }
VEK_API double* zq_zors_initTabTwd_L1_64f(int order, const double* base, int base_order, double* dst) {
  return vek::fft::twiddle_table(order, base, base_order, dst);
}
VEK_API float* zq_zors_initTabTwd_L1_32f(int order, const float* base, int base_order, float* dst) {
  return vek::fft::twiddle_table(order, base, base_order, dst);
}
VEK_API std::int32_t* zq_zors_initTabBitRevNorm(int order, std::int32_t* dst) { return vek::fft::bitrev_norm(order, dst); }
VEK_API std::int32_t* zq_zors_initTabBitRev(int order, std::int32_t* dst) { return vek::fft::bitrev_pairs(order, dst); }
VEK_API std::int32_t* zq_zors_initTabBitRevLarge(int order, int half_width, std::int32_t* dst) {
  return vek::fft::bitrev_large(order, half_width, dst);
}
VEK_API double* zq_zors_initTabTwdRealRec_64f(int order, const double* base, int base_order, double* dst) {
  return vek::fft::rec_table_64f<vek::fft::rec_kind::forward>(order, base, base_order, dst);
}
VEK_API double* zq_zors_initTabTwdCcsRec_64f(int order, const double* base, int base_order, double* dst) {
  return vek::fft::rec_table_64f<vek::fft::rec_kind::inverse>(order, base, base_order, dst);
}
VEK_API float* zq_zors_initTabTwdRealRec_32f(int order, const float* base, int base_order, float* dst) {
  return vek::fft::rec_table_32f<vek::fft::rec_kind::forward>(order, base, base_order, dst);
}
VEK_API float* zq_zors_initTabTwdCcsRec_32f(int order, const float* base, int base_order, float* dst) {
  return vek::fft::rec_table_32f<vek::fft::rec_kind::inverse>(order, base, base_order, dst);
}
