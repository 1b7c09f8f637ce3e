// The exported stage kernels with which an outside caller splits one complex FFT of length L = 8n
// over threads, both precisions: a CoreMT call computes W of the eight sub-transforms of the
// stride-8 decimations (W = 2 in double, residues r and r + 1; W = 4 in single, residues h0 to
// h0 + 3) with the stage engine of the in-cache kernels, left in the pair-split layout one after
// another; a Fact8_Last call runs the last radix-8 stage over a range of columns of the eight
// sub-transforms and writes natural order. Nothing here scales.
//
// Order of operations: the in-cache kernels' plans, butterflies and twiddle products (the
// interleaved CoreMT first stage applies its odd roots to the sums, the split one to the parts);
// Fact8_Last multiplies block q (natural order) by entry q of its record and applies the odd roots
// to the sums.
//
// Where the sub-transforms go (CoreMT, interleaved): into the destination when it differs from
// the source (through the buffer when it is not 16-byte aligned); into the buffer whenever the
// destination is the source, at every alignment, so that the source, which the other calls of the
// same transform still read, is never written. Fact8_Last writes nothing for a count of 0 or less
// and does an odd count's last column alone, never touching columns outside its range.
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_engine.hpp"

namespace vek::fft {
namespace {

VEK_INLINE bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

// The first stage of every sequence s (block s of the work area); load(s, positions) gives one
// value per lane of sequence s.
template <class R, dir D, odd_roots O, class Load>
VEK_INLINE void core_first(R* work, std::size_t n, int order, const std::int32_t* br, Load load) {
  constexpr int W = sse::lanes<R>;
  for (int s = 0; s < W; ++s) {
    R* block = work + 2 * std::size_t(s) * n;
    auto seq = [&](std::size_t i) VEK_INLINE_LAMBDA {
      std::size_t at[W];
      for (int l = 0; l < W; ++l) at[l] = i + l;
      return load(s, at);
    };
    if constexpr (sizeof(R) == 8) {
      if (first_radix<R>(order) == 8) {
        first_stage_norm<R, 8, D, O>(block, n, br, seq);
        continue;
      }
    }
    first_stage_norm<R, 4, D, O>(block, n, br, seq);
  }
}

template <class R, dir D>
void core_c(const R* src, R* dst, std::size_t n, const R* tw, const std::int32_t* br, R* buf) {
  using V = sse::reg<R>;
  const int order = log2_of(n);
  R* work = dst != src && aligned16(dst) ? dst : buf;
  core_first<R, D, odd_roots::sums_first>(work, n, order, br, [src](int s, const std::size_t* at) VEK_INLINE_LAMBDA {
    std::size_t p[sse::lanes<R>];
    for (int l = 0; l < sse::lanes<R>; ++l) p[l] = s + 8 * at[l];
    return gather_points(src, p);
  });
  if (work == buf && dst != src)
    later_stages<R, D>(work, order, tw, [dst](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { work_layout<R>::storeu_unit(dst, p, v); },
                       sse::lanes<R>);
  else
    later_stages<R, D>(work, order, tw, [work](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { work_layout<R>::store_unit(work, p, v); },
                       sse::lanes<R>);
}

template <class R, dir D>
void core_cr(const R* sr, const R* si, R* work, std::size_t n, const R* tw, const std::int32_t* br) {
  using V = sse::reg<R>;
  const int order = log2_of(n);
  core_first<R, D, odd_roots::products_first>(work, n, order, br, [sr, si](int s, const std::size_t* at) VEK_INLINE_LAMBDA {
    std::size_t p[sse::lanes<R>];
    for (int l = 0; l < sse::lanes<R>; ++l) p[l] = s + 8 * at[l];
    return cx<V>{gather_reals(sr, p), gather_reals(si, p)};
  });
  later_stages<R, D>(work, order, tw, [work](std::size_t p, cx<V> v) VEK_INLINE_LAMBDA { work_layout<R>::store_unit(work, p, v); },
                     sse::lanes<R>);
}

// The last radix-8 stage over columns 0 .. count - 1; put(k, j, value, lanes) stores the first
// `lanes` columns of output j of the unit at column k.
template <class R, dir D, class Put>
VEK_INLINE void fact8_last(const R* src, std::size_t m, std::int64_t count, const R* t8, Put put) {
  using L = work_layout<R>;
  using V = sse::reg<R>;
  constexpr int W = L::W;
  for (std::int64_t k = 0; k < count; k += W, t8 += 7 * 2 * W) {
    cx<V> u[8], x[8];
    u[0] = L::load_unit(src, std::size_t(k));
    for (int q = 1; q < 8; ++q) {
      const cx<V> w{sse::load(t8 + (q - 1) * 2 * W), sse::load(t8 + (q - 1) * 2 * W + W)};
      u[q] = twiddle<D>(L::load_unit(src, q * m + std::size_t(k)), w);
    }
    radix8<D, odd_roots::sums_first>(u, x);
    const int lanes = count - k < W ? int(count - k) : W;
    for (int j = 0; j < 8; ++j) put(std::size_t(k) + j * m, x[j], lanes);
  }
}

template <class R, dir D>
void fact8_c(const R* src, R* dst, std::size_t m, std::int64_t count, const R* t8) {
  using V = sse::reg<R>;
  fact8_last<R, D>(src, m, count, t8, [dst](std::size_t at, cx<V> v, int lanes) VEK_INLINE_LAMBDA {
    if (lanes == sse::lanes<R>) return scatter_interleaved(dst, at, v);
    alignas(16) R re[sse::lanes<R>], im[sse::lanes<R>];
    sse::store(re, v.re);
    sse::store(im, v.im);
    for (int l = 0; l < lanes; ++l) dst[2 * (at + l)] = re[l], dst[2 * (at + l) + 1] = im[l];
  });
}

template <class R, dir D>
void fact8_cr(const R* src, R* dr, R* di, std::size_t m, std::int64_t count, const R* t8) {
  using V = sse::reg<R>;
  fact8_last<R, D>(src, m, count, t8, [dr, di](std::size_t at, cx<V> v, int lanes) VEK_INLINE_LAMBDA {
    if (lanes == sse::lanes<R>) {
      sse::storeu(dr + at, v.re);
      sse::storeu(di + at, v.im);
      return;
    }
    alignas(16) R re[sse::lanes<R>], im[sse::lanes<R>];
    sse::store(re, v.re);
    sse::store(im, v.im);
    for (int l = 0; l < lanes; ++l) dr[at + l] = re[l], di[at + l] = im[l];
  });
}

}  // namespace
}  // namespace vek::fft

using vek::fft::dir;

// One line per member: the four kernels of a precision and direction.
#define VEK_FFT_STAGE_KERNELS(R, C, CR, Dname, d)                                                                   \
  VEK_API void zq_zors_cFft##Dname##_CoreMT_##C(const R* src, R* dst, std::size_t n, const R* tw,                 \
                                                 const std::int32_t* br, R* buf) {                                 \
    vek::fft::core_c<R, dir::d>(src, dst, n, tw, br, buf);                                                         \
  }                                                                                                                \
  VEK_API void zq_zors_crFft##Dname##_CoreMT_##CR(const R* sr, const R* si, R* work, std::size_t n, const R* tw,  \
                                                   const std::int32_t* br) {                                       \
    vek::fft::core_cr<R, dir::d>(sr, si, work, n, tw, br);                                                         \
  }                                                                                                                \
  VEK_API void zq_zors_cFft##Dname##_Fact8_Last_##C(const R* src, R* dst, std::size_t m, std::int64_t count,      \
                                                     const R* t8) {                                                \
    vek::fft::fact8_c<R, dir::d>(src, dst, m, count, t8);                                                          \
  }                                                                                                                \
  VEK_API void zq_zors_crFft##Dname##_Fact8_Last_##CR(const R* src, R* dr, R* di, std::size_t m, int count,       \
                                                       const R* t8) {                                              \
    vek::fft::fact8_cr<R, dir::d>(src, dr, di, m, count, t8);                                                      \
  }

VEK_FFT_STAGE_KERNELS(double, 64fc, 64f, Fwd, fwd)
VEK_FFT_STAGE_KERNELS(double, 64fc, 64f, Inv, inv)
VEK_FFT_STAGE_KERNELS(float, 32fc, 32f, Fwd, fwd)
VEK_FFT_STAGE_KERNELS(float, 32fc, 32f, Inv, inv)
