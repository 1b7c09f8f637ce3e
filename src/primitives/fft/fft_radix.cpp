// The in-cache radix-4/8 kernels of the power-of-two FFT, interleaved and split complex, double and
// single precision, forward and inverse, natural-order (Norm: the bit-reversal gathered by the
// first stage through the table) and plain (input already in bit-reversed order). Unnormalised.
// The arithmetic is fft_engine.hpp's; where the radix-8 first stage applies its odd roots to the
// sums (interleaved kernels, the double split plain kernels, the double 8-point path) or to the
// parts (the split Norm kernels) is fixed here.
//
// Work array: interleaved Norm kernels use the destination when it is 16-byte aligned and distinct
// from the source, else the work buffer; interleaved plain kernels a 16-byte-aligned data array
// itself, else the work buffer; the split kernels always the work buffer. Every step reads all its
// inputs before it writes, so a unit of the pair-split layout and the interleaved values it holds
// occupy the same bytes and the last stage may deliver in place.
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_engine.hpp"

namespace vek::fft {
namespace {

VEK_INLINE bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

template <class R, dir D, class Load>
VEK_INLINE void run_first_norm(R* work, std::size_t n, int order, const std::int32_t* br, odd_roots o, Load load) {
  if constexpr (sizeof(R) == 8) {
    if (first_radix<R>(order) == 8) {
      if (o == odd_roots::sums_first)
        first_stage_norm<R, 8, D, odd_roots::sums_first>(work, n, br, load);
      else
        first_stage_norm<R, 8, D, odd_roots::products_first>(work, n, br, load);
      return;
    }
  }
  first_stage_norm<R, 4, D, odd_roots::sums_first>(work, n, br, load);
}

template <class R, dir D, class Load>
VEK_INLINE void run_first_plain(R* work, std::size_t n, int order, Load load) {
  if constexpr (sizeof(R) == 8) {
    if (first_radix<R>(order) == 8) {
      first_stage_plain<R, 8, D, odd_roots::sums_first>(work, n, load);
      return;
    }
  }
  first_stage_plain<R, 4, D, odd_roots::sums_first>(work, n, load);
}

template <class R, dir D>
void c_norm(const R* src, R* dst, std::size_t n, const R* tw, const std::int32_t* br, R* buf) {
  using V = sse::reg<R>;
  if (n == 8) {
    cx<R> u[8], x[8];
    for (int d = 0; d < 8; ++d) u[d] = {src[2 * d], src[2 * d + 1]};
    eight_points<R, D>(u, x);
    for (int k = 0; k < 8; ++k) {
      dst[2 * k] = x[k].re;
      dst[2 * k + 1] = x[k].im;
    }
    return;
  }
  const int order = log2_of(n);
  R* work = dst != src && aligned16(dst) ? dst : buf;
  run_first_norm<R, D>(work, n, order, br, odd_roots::sums_first,
                       [src](std::size_t i) VEK_INLINE_LAMBDA { return gather_interleaved(src, i); });
  later_stages<R, D>(work, order, tw, [dst](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { scatter_interleaved(dst, p, v); });
}

template <class R, dir D>
void c_plain(R* data, std::size_t n, const R* tw, R* buf, int layout) {
  using V = sse::reg<R>;
  const int order = log2_of(n);
  R* work = aligned16(data) ? data : buf;
  run_first_plain<R, D>(work, n, order, [data](const std::size_t* at) VEK_INLINE_LAMBDA { return gather_points(data, at); });
  if (layout == 1)
    later_stages<R, D>(work, order, tw, [data](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { scatter_interleaved(data, p, v); });
  else
    later_stages<R, D>(work, order, tw,
                       [data](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { work_layout<R>::storeu_unit(data, p, v); });
}

template <class R, dir D>
void cr_norm(const R* sr, const R* si, R* dr, R* di, int len, const R* tw, const std::int32_t* br, R* buf) {
  using V = sse::reg<R>;
  const std::size_t n = std::size_t(len);
  if (n == 8) {
    cx<R> u[8], x[8];
    for (int d = 0; d < 8; ++d) u[d] = {sr[d], si[d]};
    eight_points<R, D>(u, x);
    for (int k = 0; k < 8; ++k) {
      dr[k] = x[k].re;
      di[k] = x[k].im;
    }
    return;
  }
  const int order = log2_of(n);
  run_first_norm<R, D>(buf, n, order, br, odd_roots::products_first, [sr, si](std::size_t i) VEK_INLINE_LAMBDA {
    return cx<V>{sse::loadu(sr + i), sse::loadu(si + i)};
  });
  later_stages<R, D>(buf, order, tw, [dr, di](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA {
    sse::storeu(dr + p, v.re);
    sse::storeu(di + p, v.im);
  });
}

template <class R, dir D>
void cr_plain(R* re, R* im, int len, const R* tw, R* buf) {
  using V = sse::reg<R>;
  const std::size_t n = std::size_t(len);
  const int order = log2_of(n);
  run_first_plain<R, D>(buf, n, order, [re, im](const std::size_t* at) VEK_INLINE_LAMBDA {
    return cx<V>{gather_reals(re, at), gather_reals(im, at)};
  });
  later_stages<R, D>(buf, order, tw, [re, im](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA {
    sse::storeu(re + p, v.re);
    sse::storeu(im + p, v.im);
  });
}

}  // namespace
}  // namespace vek::fft

using vek::fft::dir;

// One line per member: name, precision, direction.
#define VEK_FFT_RADIX_C(norm, plain, R, d)                                                                 \
  VEK_API void norm(const R* src, R* dst, std::size_t n, const R* tw, const std::int32_t* br, R* work) {   \
    vek::fft::c_norm<R, dir::d>(src, dst, n, tw, br, work);                                                \
  }                                                                                                        \
  VEK_API void plain(R* data, std::size_t n, const R* tw, R* work, int layout) {                           \
    vek::fft::c_plain<R, dir::d>(data, n, tw, work, layout);                                               \
  }
#define VEK_FFT_RADIX_CR(norm, plain, R, d)                                                                \
  VEK_API void norm(const R* sr, const R* si, R* dr, R* di, int n, const R* tw, const std::int32_t* br,    \
                    R* work) {                                                                             \
    if (n <= 0) return; /* no element: nothing is read or written */                                       \
    vek::fft::cr_norm<R, dir::d>(sr, si, dr, di, n, tw, br, work);                                         \
  }                                                                                                        \
  VEK_API void plain(R* re, R* im, int n, const R* tw, R* work) {                                          \
    if (n <= 0) return; /* no element: nothing is read or written */                                       \
    vek::fft::cr_plain<R, dir::d>(re, im, n, tw, work);                                                    \
  }

VEK_FFT_RADIX_C(zq_zors_cRadix4FwdNorm_64fc, zq_zors_cRadix4Fwd_64fc, double, fwd)
VEK_FFT_RADIX_C(zq_zors_cRadix4InvNorm_64fc, zq_zors_cRadix4Inv_64fc, double, inv)
VEK_FFT_RADIX_C(zq_zors_cRadix4FwdNorm_32fc, zq_zors_cRadix4Fwd_32fc, float, fwd)
VEK_FFT_RADIX_C(zq_zors_cRadix4InvNorm_32fc, zq_zors_cRadix4Inv_32fc, float, inv)
VEK_FFT_RADIX_CR(zq_zors_crRadix4FwdNorm_64f, zq_zors_crRadix4Fwd_64f, double, fwd)
VEK_FFT_RADIX_CR(zq_zors_crRadix4InvNorm_64f, zq_zors_crRadix4Inv_64f, double, inv)
VEK_FFT_RADIX_CR(zq_zors_crRadix4FwdNorm_32f, zq_zors_crRadix4Fwd_32f, float, fwd)
VEK_FFT_RADIX_CR(zq_zors_crRadix4InvNorm_32f, zq_zors_crRadix4Inv_32f, float, inv)
