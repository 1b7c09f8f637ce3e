// The straight-line FFT codelets of 1 to 32 points on split complex data (srcRe, srcIm, dstRe,
// dstIm[, scale]), double (64f) and single (32f) precision, forward and inverse, plain and scaled.
//
// Sample k is brought together from srcRe[k] and srcIm[k] into one register as (re, im) and
// written back part by part at any element alignment: the double members of 8 points and more move
// two samples of each array with one unaligned 16-byte read or write, the others 8 or 4 bytes. Every member reads
// all 2N inputs before it stores the first result, so the destination arrays may equal the source
// arrays; nothing else is touched.
// - Double members: the arithmetic of the interleaved double members (the shared-products
//   twiddles), so that their results are the same bits.
// - Single members: the block twiddles, two samples per register from 16 points on: every value of
//   the rows m = 1..3 of the radix-4 stage is a full complex product, W^0 included, and the 8-point
//   transforms of the 32-point members form (v +- rot v) before they multiply by sqrt(1/2).
// - Length 1 copies the bits. The scaled members of 4 points multiply the eight first sums and
//   differences by the scale; all others multiply each output as their last operation.
#include <cstring>

#include "primitives/fft_small/fft_core.hpp"
#include "primitives/fft_small/fft_small.h"

namespace vek::fft_small {
namespace {

VEK_INLINE d2 load_value(const double* re, const double* im) { return sse::load_high_half(sse::load_low(re), im); }
VEK_INLINE f4 load_value(const float* re, const float* im) {
  return sse::unpacklo(sse::load_low(re), sse::load_low(im));
}
VEK_INLINE void store_value(double* re, double* im, d2 v) {
  sse::store_low(re, v);
  sse::store_high(im, v);
}
VEK_INLINE void store_value(float* re, float* im, f4 v) {
  sse::store_low(re, v);
  sse::store_low(im, sse::dup_im(v));
}

// The single members of 16 and 32 points with two samples per register (transform_pairs): four
// samples from two 16-byte reads, unpacked into (re, im) pairs; the results (X[m + 4q],
// X[m + 1 + 4q]) written as two 8-byte halves.
template <int N, dir D, scaling Sc>
VEK_INLINE void run_pairs(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float scale) {
  constexpr int Q = N / 4;
  f4 p[N / 2], X[N / 2];
  static_for<N / 4>([&](auto b) VEK_INLINE_LAMBDA {
    f4 re = sse::loadu(src_re + 4 * b), im = sse::loadu(src_im + 4 * b);
    p[2 * b] = sse::unpacklo(re, im);
    p[2 * b + 1] = sse::unpackhi(re, im);
  });
  transform_pairs<N, D, method::blocks, scale_at::none>(p, X, scale);
  static_for<N / 2>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int m = 2 * (decltype(i)::value / Q), q = decltype(i)::value % Q;
    f4 v = Sc == scaling::scaled ? times(X[i], scale) : X[i];
    sse::store_pair(dst_re + m + 4 * q, sse::shuffle<0, 2, 0, 2>(v, v));
    sse::store_pair(dst_im + m + 4 * q, sse::shuffle<1, 3, 1, 3>(v, v));
  });
}

template <class R, int N, dir D, scaling Sc>
VEK_INLINE void member(const R* src_re, const R* src_im, R* dst_re, R* dst_im, R scale) {
  if constexpr (N == 1) {
    if constexpr (Sc == scaling::plain) {
      R re, im;
      std::memcpy(&re, src_re, sizeof re);
      std::memcpy(&im, src_im, sizeof im);
      std::memcpy(dst_re, &re, sizeof re);
      std::memcpy(dst_im, &im, sizeof im);
    } else {
      R re = src_re[0] * scale, im = src_im[0] * scale;
      dst_re[0] = re;
      dst_im[0] = im;
    }
  } else if constexpr (sizeof(R) == 4 && N >= 16) {
    run_pairs<N, D, Sc>(src_re, src_im, dst_re, dst_im, scale);
  } else {
    using V = sse::reg<R>;
    constexpr method M = sizeof(R) == 8 ? method::shared_products : method::blocks;
    constexpr scale_at where = Sc == scaling::plain ? scale_at::none
                               : N == 4             ? scale_at::first_level
                                                    : scale_at::outputs;
    V x[N], X[N];
    if constexpr (sizeof(R) == 8 && N >= 8) {
      // Two samples from two 16-byte reads, (re, im) pairs by unpacking.
      static_for<N / 2>([&](auto i) VEK_INLINE_LAMBDA {
        d2 re = sse::loadu(src_re + 2 * i), im = sse::loadu(src_im + 2 * i);
        x[2 * i] = sse::unpacklo(re, im);
        x[2 * i + 1] = sse::unpackhi(re, im);
      });
    } else {
      static_for<N>([&](auto k) VEK_INLINE_LAMBDA { x[k] = load_value(src_re + k, src_im + k); });
    }
    transform<N, D, M, where>(x, X, scale);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA {
      if constexpr (where == scale_at::outputs) X[k] = times(X[k], scale);
    });
    if constexpr (sizeof(R) == 8 && N >= 8) {
      static_for<N / 2>([&](auto i) VEK_INLINE_LAMBDA {
        sse::storeu(dst_re + 2 * i, sse::unpacklo(X[2 * i], X[2 * i + 1]));
        sse::storeu(dst_im + 2 * i, sse::unpackhi(X[2 * i], X[2 * i + 1]));
      });
    } else {
      static_for<N>([&](auto k) VEK_INLINE_LAMBDA { store_value(dst_re + k, dst_im + k, X[k]); });
    }
  }
}

}  // namespace
}  // namespace vek::fft_small

VEK_FFT_SMALL_SPLIT(VEK_FFT_SMALL_DEFINE)
