// The straight-line FFT codelets of 1 to 32 points on interleaved complex data (src, dst[, scale]),
// double (64fc) and single (32fc) precision, forward and inverse, plain and scaled.
//
// Every member reads its N complex values into registers before it stores the first result, so dst
// may equal src; it touches nothing else.
// - Double members: one complex value per register, the shared-products twiddles (fft_core.hpp). The
//   members of 4 to 32 points move whole 16-byte values when src and dst are both 16-byte aligned,
//   and each double apart otherwise; the arithmetic is the same on both paths.
// - Single members: the packed-pairs twiddles. Up to 8 points one complex value in the low half of
//   a register, moved as one 8-byte unit at any 4-byte alignment; the members of 16 and 32 points
//   hold two values per register (transform_pairs) and move whole 16-byte vectors when src and dst are
//   both 16-byte aligned, unaligned 16-byte reads and 8-byte writes otherwise. Both arrangements
//   do the same operations on every value.
// - Length 1 copies the bits (NaN payloads too); the scaled members multiply each output by the
//   scale as their last operation, except the single 16-point members, which scale the operands of
//   the last butterflies.
#include <cstring>

#include "primitives/fft_small/fft_core.hpp"
#include "primitives/fft_small/fft_small.h"

namespace vek::fft_small {
namespace {

template <bool Aligned>
VEK_INLINE d2 load_value(const double* p) {
  if constexpr (Aligned)
    return sse::load(p);
  else
    return sse::load_halves(p);
}
template <bool Aligned>
VEK_INLINE f4 load_value(const float* p) {
  return sse::load_pair(p);
}
template <bool Aligned>
VEK_INLINE void store_value(double* p, d2 v) {
  if constexpr (Aligned)
    sse::store(p, v);
  else
    sse::store_halves(p, v);
}
template <bool Aligned>
VEK_INLINE void store_value(float* p, f4 v) {
  sse::store_pair(p, v);
}

template <class R, int N, dir D, scaling Sc, bool Aligned>
VEK_INLINE void run(const R* src, R* dst, R scale) {
  using V = sse::reg<R>;
  constexpr bool dbl = sizeof(R) == 8;
  constexpr method M = dbl ? method::shared_products : method::packed_pairs;
  constexpr scale_at where = Sc == scaling::plain       ? scale_at::none
                             : !dbl && N == 16          ? scale_at::last_butterfly
                                                        : scale_at::outputs;
  V x[N];
  static_for<N>([&](auto k) VEK_INLINE_LAMBDA { x[k] = load_value<Aligned>(src + 2 * k); });
  transform_to<N, D, M, where>(
      x,
      [&](auto k, V v) VEK_INLINE_LAMBDA {
        store_value<Aligned>(dst + 2 * k, where == scale_at::outputs ? times(v, scale) : v);
      },
      scale);
}

// The single members of 16 and 32 points with two complex values per register (transform_pairs).
template <int N, dir D, scaling Sc, bool Aligned>
VEK_INLINE void run_pairs(const float* src, float* dst, float scale) {
  constexpr int Q = N / 4;
  constexpr scale_at where = Sc == scaling::plain ? scale_at::none
                             : N == 16            ? scale_at::last_butterfly
                                                  : scale_at::outputs;
  f4 p[N / 2], X[N / 2];
  static_for<N / 2>([&](auto i) VEK_INLINE_LAMBDA {
    p[i] = Aligned ? sse::load(src + 4 * i) : sse::loadu(src + 4 * i);
  });
  transform_pairs<N, D, method::packed_pairs, where>(p, X, scale);
  static_for<N / 2>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int m = 2 * (decltype(i)::value / Q), q = decltype(i)::value % Q;
    f4 v = where == scale_at::outputs ? times(X[i], scale) : X[i];
    float* at = dst + 2 * (m + 4 * q);
    if constexpr (Aligned)
      sse::store(at, v);
    else
      sse::store_halves(at, v);
  });
}

template <class R, int N, dir D, scaling Sc>
VEK_INLINE void member(const R* src, R* dst, R scale) {
  if constexpr (N == 1) {
    if constexpr (Sc == scaling::plain) {
      R v[2];
      std::memcpy(v, src, sizeof v);
      std::memcpy(dst, v, sizeof v);
    } else {
      R re = src[0] * scale, im = src[1] * scale;
      dst[0] = re;
      dst[1] = im;
    }
  } else if constexpr (sizeof(R) == 4 && N >= 16) {
    if (all_16_byte_aligned(src, dst))
      run_pairs<N, D, Sc, true>(src, dst, scale);
    else
      run_pairs<N, D, Sc, false>(src, dst, scale);
  } else if constexpr (sizeof(R) == 8 && N >= 4) {
    if (all_16_byte_aligned(src, dst))
      run<R, N, D, Sc, true>(src, dst, scale);
    else
      run<R, N, D, Sc, false>(src, dst, scale);
  } else {
    run<R, N, D, Sc, false>(src, dst, scale);
  }
}

}  // namespace
}  // namespace vek::fft_small

VEK_FFT_SMALL_INTERLEAVED(VEK_FFT_SMALL_DEFINE)
