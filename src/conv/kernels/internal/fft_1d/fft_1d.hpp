// One-dimensional convolution and correlation through the primitives' linear convolution, one
// template over the type pair and the kind; every unit that includes it gets its own copy.
//
// The entry checks its arguments as the direct one-dimensional entries do (the same order and
// codes, the limits exact), gathers into dense blocks what the primitive cannot read as it is
// (strided operands, operands widened to double, the reversed x of a correlation, the real and
// imaginary parts of complex operands), runs zq_zorsConv_32f or _64f once (real pairs) or four
// times (complex pairs: re*re, im*im subtracted, re*im, im*re added, in this order), and copies
// the window start + i*decimation of the full result into z. dd and ss read unit-stride operands
// in place and write a full result that exactly fills a unit-stride z there directly.
//
// Blocks come from vek_serv_malloc (alignment 128), the x blocks, the y blocks, the result buffer
// and the term block in this order, and go back in the reverse order on every path. Every
// nonzero answer of the primitive is -2800 (its own statuses include the lengths its FFT cannot
// serve), and so is a full length above 2^31 - 1, which its 32-bit lengths cannot carry: refused
// before any block is taken. After a failed direct write z holds what the primitive stored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/scratch.hpp"
#include "conv/kernels/internal/direct_1d/direct_1d.hpp"
#include "primitives/ps_conv.hpp"

namespace vek::conv {

inline constexpr int status_fft_failed = -2800;

namespace {

template <type_pair P, operation O>
struct fft_1d {
  using elem = typename pair_types<P>::elem;
  using work = typename pair_types<P>::work;
  using real = real_t<work>;  // the primitive's element
  static constexpr bool complex = is_complex_v<elem>;

  static VEK_INLINE int conv(const real* a, i64 na, const real* b, i64 nb, real* dst) {
    if constexpr (sizeof(real) == 4)
      return zq_zorsConv_32f(a, int(na), b, int(nb), dst);
    else
      return zq_zorsConv_64f(a, int(na), b, int(nb), dst);
  }

  // Element i of the vector (base, n, s), widened, into position i (n-1-i when reversed); complex
  // parts into the two blocks.
  static void gather(real* re, real* im, const elem* base, i64 n, i64 s, bool reversed) {
    const strided<elem> v(base, n, s);
    for (i64 i = 0; i < n; ++i) {
      const i64 at = reversed ? n - 1 - i : i;
      const elem e = v[i];
      if constexpr (complex) {
        re[at] = real(e.re);
        im[at] = real(e.im);
      } else {
        re[at] = real(e);
      }
    }
  }

  static int entry(const elem* x, i32 xstride, const elem* y, i32 ystride, elem* z, i32 zstride, i32 xshape,
                   i32 yshape, i32 start, i32 zshape, i32 decimation) {
    if (const int st = member<P, O>::check(x, xshape, y, yshape, z, zshape, zstride, start, decimation,
                                           decimation_arg::given))
      return st;
    const i64 nx = xshape, ny = yshape, full = nx + ny - 1;
    if (full > 2147483647) return status_fft_failed;
    const i64 first = O == operation::conv ? i64(start) : i64(start) + nx - 1;
    const size_t rs = sizeof(real);
    const strided<elem> zv(z, zshape, zstride);
    elem* const z0 = const_cast<elem*>(zv.first);
    if constexpr (!complex) {
      // The x side: in place for a unit-stride convolution of dd or ss; otherwise gathered (widened
      // for sd, reversed for a correlation).
      const bool widen_all = P == type_pair::sd;
      const bool x_in_place = !widen_all && O == operation::conv && xstride == 1;
      const bool y_in_place = !widen_all && ystride == 1;
      heap_scratch xb, yb, rb;
      const real* xs = reinterpret_cast<const real*>(x);
      const real* ys = reinterpret_cast<const real*>(y);
      if (!x_in_place) {
        if (!xb.acquire(size_t(nx) * rs, 128)) return status_no_memory;
        gather(xb.as<real>(), nullptr, x, nx, xstride, O == operation::corr);
        xs = xb.as<real>();
      }
      if (!y_in_place) {
        if (!yb.acquire(size_t(ny) * rs, 128)) return status_no_memory;
        gather(yb.as<real>(), nullptr, y, ny, ystride, false);
        ys = yb.as<real>();
      }
      const bool direct_write = !widen_all && zstride == 1 && i64(zshape) == full;
      real* dst = reinterpret_cast<real*>(z);
      if (!direct_write) {
        if (!rb.acquire(size_t(full) * rs, 128)) return status_no_memory;
        dst = rb.as<real>();
      }
      if (conv(xs, nx, ys, ny, dst) != 0) return status_fft_failed;
      if (!direct_write)
        for (i64 i = 0; i < zshape; ++i) z0[i * i64(zstride)] = elem(dst[first + i * i64(decimation)]);
      return status_ok;
    } else {
      heap_scratch xr(size_t(nx) * rs, 128);
      if (!xr) return status_no_memory;
      heap_scratch xi(size_t(nx) * rs, 128);
      if (!xi) return status_no_memory;
      heap_scratch yr(size_t(ny) * rs, 128);
      if (!yr) return status_no_memory;
      heap_scratch yi(size_t(ny) * rs, 128);
      if (!yi) return status_no_memory;
      heap_scratch rr(size_t(full) * rs, 128);
      if (!rr) return status_no_memory;
      heap_scratch ri(size_t(full) * rs, 128);
      if (!ri) return status_no_memory;
      heap_scratch term(size_t(full) * rs, 128);
      if (!term) return status_no_memory;
      gather(xr.as<real>(), xi.as<real>(), x, nx, xstride, O == operation::corr);
      gather(yr.as<real>(), yi.as<real>(), y, ny, ystride, false);
      real* re = rr.as<real>();
      real* im = ri.as<real>();
      real* t = term.as<real>();
      if (conv(xr.as<real>(), nx, yr.as<real>(), ny, re) != 0) return status_fft_failed;
      if (conv(xi.as<real>(), nx, yi.as<real>(), ny, t) != 0) return status_fft_failed;
      for (i64 k = 0; k < full; ++k) re[k] = re[k] - t[k];
      if (conv(xr.as<real>(), nx, yi.as<real>(), ny, im) != 0) return status_fft_failed;
      if (conv(xi.as<real>(), nx, yr.as<real>(), ny, t) != 0) return status_fft_failed;
      for (i64 k = 0; k < full; ++k) im[k] = im[k] + t[k];
      using part = part_t<elem>;
      for (i64 i = 0; i < zshape; ++i) {
        const i64 j = first + i * i64(decimation);
        z0[i * i64(zstride)] = elem{part(re[j]), part(im[j])};
      }
      return status_ok;
    }
  }
};

}  // namespace
}  // namespace vek::conv

#define VEK_CONV_FFT_1D(pair, op)                                                                             \
  VEK_API int vek_conv_qj_##pair##fft_1d_##op##_de(                                                           \
      const ::vek::conv::fft_1d<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* x, int xstride, \
      const ::vek::conv::fft_1d<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* y, int ystride, \
      ::vek::conv::fft_1d<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* z, int zstride,       \
      int xshape, int yshape, int start, int zshape, int decimation) {                                           \
    return ::vek::conv::fft_1d<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::entry(                 \
        x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, decimation);                          \
  }
