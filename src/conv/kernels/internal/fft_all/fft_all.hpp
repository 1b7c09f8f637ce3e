// Convolution and correlation of arrays of one to seven dimensions through zero-padded DFTs of the
// core's transform interface: the driver, the piece computation (`basic_cc_via_dfti`), the size
// rules and the data movers, one template over the type pair and the kind; every unit that
// includes it gets its own copy.
//
// The driver checks as the direct multi-dimensional entries do (rank from 1), takes one result
// buffer of the full result (extent xshape + yshape - 1 per dimension, internal type, dimension 0
// fastest), fills it by one piece over the whole operands, or at rank 1, when one operand is long
// against the other, as the overlap-add of pieces of the longer operand (each piece's result is a
// full power of two 2*least_pow2 of the shorter extent), and copies the window
// first_index + i*decimation into z (first_index = start, or start + xshape - 1 for a
// correlation, whose x enters mirrored over its whole extent).
//
// A piece: transform lengths from its result extent (rank 1 and 2 the next power of two, rank 3 a
// multiple of 4, rank 4 even, above that the extent itself), both blocks packed at the low corner
// of cleared padded arrays, one descriptor created, set, committed, used for two forward
// transforms and one backward transform with the scale 1/points (a double, whatever the
// precision), freed; the spectra multiplied element by element as (ar*br - ai*bi, ar*bi + ai*br);
// the block of the result extent stored (one piece) or added (the pieces of a split) into the
// result buffer. Real data of rank 1 and 2 take real transforms (conjugate-even spectra stored as
// complex values, out of place; both spectra cleared first, so the product over every element reads
// nothing unwritten);
// real data of rank 3 and up travel as complex values with zero imaginary parts. Every transform
// answer outside class 0 is -2800 (a failed free too, after the block was stored); a refused
// block is -2001. Sizes, byte counts and positions are formed in 64 bits and a product that does
// not fit is refused with -2001 before anything is taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/scratch.hpp"
#include "common/serv.h"
#include "conv/kernels/internal/direct_all/direct_all.hpp"
#include "conv/kernels/internal/fft_1d/fft_1d.hpp"

namespace vek::conv {
namespace {

using u64 = std::uint64_t;

// ---- the size rules ----

VEK_INLINE bool should_align_to_pow2(int rank) { return rank < 3; }
VEK_INLINE bool should_align_to_div4(int rank) { return rank == 3; }
VEK_INLINE bool should_align_to_even(int rank) { return rank == 4; }
VEK_INLINE bool use_split_algorithm(int rank) { return rank < 2; }
VEK_INLINE bool spot_is_tiny(i32 length) { return length < 3; }
VEK_INLINE u64 least_pow2(u64 n) {
  u64 v = 1;
  while (v < n) v <<= 1;
  return v;
}
VEK_INLINE u64 least_even(u64 n) { return (n + 1) & ~u64(1); }
VEK_INLINE u64 least_div4(u64 n) { return (n + 3) & ~u64(3); }

template <type_pair P, operation O>
struct fft_all {
  using elem = typename pair_types<P>::elem;
  using work = typename pair_types<P>::work;  // the result buffer's element
  using real = real_t<work>;                  // the transform precision
  using cplx = complex_t<real>;
  static constexpr bool real_data = !is_complex_v<elem>;
  static VEK_INLINE bool use_real_dfti(int rank) { return real_data && rank < 3; }

  // ---- the movers ----

  // Runs f(i) over every index vector of extents n (rank dimensions), dimension 0 fastest.
  template <class F>
  static VEK_INLINE void each_index(int rank, const u64* n, F&& f) {
    for (int d = 0; d < rank; ++d)
      if (n[d] == 0) return;
    u64 i[max_dims] = {};
    for (;;) {
      f(i);
      int d = 0;
      for (; d < rank; ++d) {
        if (++i[d] < n[d]) break;
        i[d] = 0;
      }
      if (d == rank) return;
    }
  }

  // The block (origin, length) of the operand, mirrored over the whole operand when asked, widened,
  // at the low corner of a padded array of complex (Complex) or real elements.
  template <bool Complex, class T>
  static void pack(int rank, T* padded, const i64* padded_stride, const elem* operand, const i32* shape,
                   const i32* stride, const u64* origin, const u64* length, bool reverse) {
    each_index(rank, length, [&](const u64* i) VEK_INLINE_LAMBDA {
      i64 src = 0, dst = 0;
      for (int d = 0; d < rank; ++d) {
        const i64 s = stride[d], j = i64(origin[d] + i[d]), far = i64(shape[d]) - 1 - j;
        src += s >= 0 ? (reverse ? far : j) * s : (reverse ? j : far) * -s;
        dst += i64(i[d]) * padded_stride[d];
      }
      const elem e = operand[src];
      if constexpr (Complex) {
        if constexpr (real_data)
          padded[dst] = cplx{real(e), real(0)};
        else
          padded[dst] = cplx{real(e.re), real(e.im)};
      } else if constexpr (real_data) {
        padded[dst] = real(e);
      }
    });
  }

  // The block of extent out_length at the low corner of the padded array stored (Add false) or
  // added into the result buffer from out_origin on; the complex arrays of real data give their
  // real parts.
  template <bool Add, class T>
  static void copy_out(int rank, const T* padded, const i64* padded_stride, work* result, const i64* full_stride,
                       const u64* out_origin, const u64* out_length) {
    each_index(rank, out_length, [&](const u64* i) VEK_INLINE_LAMBDA {
      i64 p = 0, k = 0;
      for (int d = 0; d < rank; ++d) {
        p += i64(i[d]) * padded_stride[d];
        k += i64(out_origin[d] + i[d]) * full_stride[d];
      }
      // Complex data never comes from a real padded array (those paths run for real data only),
      // so that instance keeps the zero it starts with.
      work v{};
      if constexpr (real_data) {
        if constexpr (std::is_same_v<T, cplx>)
          v = padded[p].re;
        else
          v = padded[p];
      } else if constexpr (std::is_same_v<T, cplx>) {
        v = padded[p];
      }
      result[k] = Add ? add(result[k], v) : v;
    });
  }

  // The outputs into z, each converted once; dimension rank-1 outermost, dimension 0 innermost, so
  // that of two outputs on one element of z the later one stays.
  static void runpack(int rank, const work* result, const i64* full_stride, elem* z, const i32* zshape,
                      const i32* zstride, const i64* first_index, const i32* decimation) {
    u64 n[max_dims];
    for (int d = 0; d < rank; ++d) n[d] = u64(zshape[d]);
    each_index(rank, n, [&](const u64* i) VEK_INLINE_LAMBDA {
      i64 k = 0, off = 0;
      for (int d = 0; d < rank; ++d) {
        const i64 ii = i64(i[d]);
        k += (first_index[d] + i64(decimation[d]) * ii) * full_stride[d];
        off += zstride[d] >= 0 ? ii * zstride[d] : (i64(zshape[d]) - 1 - ii) * -i64(zstride[d]);
      }
      z[off] = round_to<elem>(result[k]);
    });
  }

  // ---- the piece ----

  static VEK_INLINE bool ok(int64_t status) { return vek_dft_dftierrorclass(status, 0) != 0; }

  // a * b, or false when it passes 64 bits.
  static VEK_INLINE bool times(u64 a, u64 b, u64& r) { return !__builtin_mul_overflow(a, b, &r); }

  static int basic_cc_via_dfti(int rank, const elem* x, const i32* xshape, const i32* xstride, const u64* x_origin,
                               const u64* x_length, const elem* y, const i32* yshape, const i32* ystride,
                               const u64* y_origin, const u64* y_length, work* result, const i64* full_shape,
                               const i64* full_stride, const u64* out_origin, const u64* out_length, int kind,
                               int store_mode) {
    (void)full_shape;
    const bool real_case = use_real_dfti(rank);
    u64 padded_shape[max_dims], padded_total = 1;
    i64 padded_stride[max_dims], dft_lengths[max_dims];
    padded_stride[0] = 1;
    for (int d = 0; d < rank; ++d) {
      const u64 len = out_length[d];
      padded_shape[d] = should_align_to_pow2(rank)   ? least_pow2(len)
                        : should_align_to_div4(rank) ? least_div4(len)
                        : should_align_to_even(rank) ? least_even(len)
                                                     : len;
      if (!times(padded_total, padded_shape[d], padded_total)) return status_no_memory;
      if (d > 0) padded_stride[d] = padded_stride[d - 1] * i64(padded_shape[d - 1]);
      dft_lengths[rank - 1 - d] = i64(padded_shape[d]);
    }
    u64 complex_bytes, real_bytes;
    if (!times(padded_total, sizeof(cplx), complex_bytes) || !times(padded_total, sizeof(real), real_bytes))
      return status_no_memory;
    heap_scratch xs(size_t(complex_bytes), 128);
    if (!xs) return status_no_memory;
    heap_scratch ys(size_t(complex_bytes), 128);
    if (!ys) return status_no_memory;
    heap_scratch xr, yr;
    if (real_case) {
      if (!xr.acquire(size_t(real_bytes), 128)) return status_no_memory;
      if (!yr.acquire(size_t(real_bytes), 128)) return status_no_memory;
    }
    cplx* const x_spectrum = xs.as<cplx>();
    cplx* const y_spectrum = ys.as<cplx>();
    real* const x_signal = xr.as<real>();
    real* const y_signal = yr.as<real>();
    // The spectra are cleared in the real case too: the forward transforms write them in the
    // interface's default layout, wherever that puts the conjugate-even half, and the product then
    // runs over every element without reading one that nobody wrote.
    for (u64 k = 0; k < padded_total; ++k) x_spectrum[k] = y_spectrum[k] = cplx{real(0), real(0)};
    if (real_case) {
      for (u64 k = 0; k < padded_total; ++k) x_signal[k] = y_signal[k] = real(0);
      pack<false>(rank, x_signal, padded_stride, x, xshape, xstride, x_origin, x_length, kind != 0);
      pack<false>(rank, y_signal, padded_stride, y, yshape, ystride, y_origin, y_length, false);
    } else {
      pack<true>(rank, x_spectrum, padded_stride, x, xshape, xstride, x_origin, x_length, kind != 0);
      pack<true>(rank, y_spectrum, padded_stride, y, yshape, ystride, y_origin, y_length, false);
    }

    vek_dft_handle h = nullptr;
    const int32_t domain = real_case ? 33 : 32;
    int64_t st;
    if constexpr (sizeof(real) == 4)
      st = rank == 1 ? vek_dft_dfticreatedescriptor_s_1d(&h, domain, dft_lengths[0])
                     : vek_dft_dfticreatedescriptor_s_md(&h, domain, rank, dft_lengths);
    else
      st = rank == 1 ? vek_dft_dfticreatedescriptor_d_1d(&h, domain, dft_lengths[0])
                     : vek_dft_dfticreatedescriptor_d_md(&h, domain, rank, dft_lengths);
    if (!ok(st)) return status_fft_failed;
    // From here the descriptor goes back on every path.
    auto fail = [&]() {
      vek_dft_dftifreedescriptor(&h);
      return status_fft_failed;
    };
    if (real_case) {
      if (!ok(vek_dft_dftisetvalue(h, 11, 44))) return fail();
      if (!ok(vek_dft_dftisetvalue(h, 21, 57))) return fail();
      if (!ok(vek_dft_dftisetvalue(h, 10, 39))) return fail();
    }
    if (!ok(vek_dft_dftisetvalue(h, 5, 1.0 / double(padded_total)))) return fail();
    if (!ok(vek_dft_dfticommitdescriptor(h))) return fail();
    if (real_case) {
      if (!ok(vek_dft_dfticomputeforward(h, x_signal, x_spectrum))) return fail();
      if (!ok(vek_dft_dfticomputeforward(h, y_signal, y_spectrum))) return fail();
    } else {
      if (!ok(vek_dft_dfticomputeforward(h, x_spectrum))) return fail();
      if (!ok(vek_dft_dfticomputeforward(h, y_spectrum))) return fail();
    }
    for (u64 k = 0; k < padded_total; ++k) y_spectrum[k] = mul(x_spectrum[k], y_spectrum[k]);
    if (real_case) {
      if (!ok(vek_dft_dfticomputebackward(h, y_spectrum, y_signal))) return fail();
    } else {
      if (!ok(vek_dft_dfticomputebackward(h, y_spectrum))) return fail();
    }
    if (real_case) {
      if (store_mode == 1)
        copy_out<false>(rank, y_signal, padded_stride, result, full_stride, out_origin, out_length);
      else
        copy_out<true>(rank, y_signal, padded_stride, result, full_stride, out_origin, out_length);
    } else {
      if (store_mode == 1)
        copy_out<false>(rank, y_spectrum, padded_stride, result, full_stride, out_origin, out_length);
      else
        copy_out<true>(rank, y_spectrum, padded_stride, result, full_stride, out_origin, out_length);
    }
    if (!ok(vek_dft_dftifreedescriptor(&h))) return status_fft_failed;
    return status_ok;
  }

  // ---- the driver ----

  static int driver(int rank, const elem* x, const i32* xshape, const i32* xstride, const elem* y, const i32* yshape,
                    const i32* ystride, elem* z, const i32* zshape, const i32* zstride, const i32* start,
                    const i32* decimation) {
    if (const int st = check_all<O>(1, rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation)) return st;
    const int kind = O == operation::conv ? 0 : 1;
    i64 first_index[max_dims], full_shape[max_dims], full_stride[max_dims];
    u64 total = 1;
    for (int d = 0; d < rank; ++d) {
      first_index[d] = O == operation::conv ? i64(start[d]) : i64(start[d]) + xshape[d] - 1;
      full_shape[d] = i64(xshape[d]) + yshape[d] - 1;
      full_stride[d] = d == 0 ? 1 : full_stride[d - 1] * full_shape[d - 1];
      if (!times(total, u64(full_shape[d]), total)) return status_no_memory;
    }
    u64 bytes;
    if (!times(total, sizeof(work), bytes)) return status_no_memory;
    heap_scratch buffer(size_t(bytes), 128);
    if (!buffer) return status_no_memory;
    work* const result = buffer.as<work>();

    static constexpr u64 zero_origin[max_dims] = {};
    u64 x_length[max_dims], y_length[max_dims], out_length[max_dims];
    u64 x_piece[max_dims], y_piece[max_dims];
    bool cut = false;
    for (int d = 0; d < rank; ++d) {
      const u64 nx = u64(xshape[d]), ny = u64(yshape[d]);
      x_length[d] = x_piece[d] = nx;
      y_length[d] = y_piece[d] = ny;
      out_length[d] = nx + ny - 1;
      if (use_split_algorithm(rank)) {
        u64 xp = 2 * least_pow2(ny) - ny + 1, yp = 2 * least_pow2(nx) - nx + 1;
        if (spot_is_tiny(xshape[d])) yp = ny;
        if (spot_is_tiny(yshape[d])) xp = nx;
        if (yp < ny) {
          y_piece[d] = yp;
          cut = true;
        } else if (xp < nx) {
          x_piece[d] = xp;
          cut = true;
        }
      }
    }
    int st = status_ok;
    if (!cut) {
      st = basic_cc_via_dfti(rank, x, xshape, xstride, zero_origin, x_length, y, yshape, ystride, zero_origin,
                             y_length, result, full_shape, full_stride, zero_origin, out_length, kind, 1);
    } else {
      for (u64 k = 0; k < total; ++k) result[k] = zero_of<work>();
      u64 count[max_dims], index[max_dims] = {};
      for (int d = 0; d < rank; ++d) {
        const u64 nx = u64(xshape[d]), ny = u64(yshape[d]);
        count[d] = x_piece[d] < nx ? (nx + x_piece[d] - 1) / x_piece[d]
                   : y_piece[d] < ny ? (ny + y_piece[d] - 1) / y_piece[d]
                                     : 1;
      }
      for (;;) {
        u64 x_origin[max_dims], y_origin[max_dims], out_origin[max_dims];
        for (int d = 0; d < rank; ++d) {
          const u64 nx = u64(xshape[d]), ny = u64(yshape[d]);
          x_origin[d] = y_origin[d] = 0;
          x_length[d] = nx;
          y_length[d] = ny;
          if (x_piece[d] < nx) {
            x_origin[d] = x_piece[d] * index[d];
            x_length[d] = index[d] + 1 == count[d] ? nx - x_origin[d] : x_piece[d];
          } else if (y_piece[d] < ny) {
            y_origin[d] = y_piece[d] * index[d];
            y_length[d] = index[d] + 1 == count[d] ? ny - y_origin[d] : y_piece[d];
          }
          out_origin[d] = x_origin[d] + y_origin[d];
          out_length[d] = x_length[d] + y_length[d] - 1;
        }
        st = basic_cc_via_dfti(rank, x, xshape, xstride, x_origin, x_length, y, yshape, ystride, y_origin, y_length,
                               result, full_shape, full_stride, out_origin, out_length, kind, 2);
        if (st != status_ok) break;
        int d = 0;
        for (; d < rank; ++d) {
          if (++index[d] < count[d]) break;
          index[d] = 0;
        }
        if (d == rank) break;
      }
    }
    if (st == status_ok) runpack(rank, result, full_stride, z, zshape, zstride, first_index, decimation);
    return st;
  }
};

}  // namespace
}  // namespace vek::conv

#define VEK_CONV_FFT_ALL(pair, op)                                                                               \
  VEK_API int vek_conv_qj_##pair##fft_all_##op##_de(                                                             \
      int rank, const ::vek::conv::fft_all<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* x,    \
      const int* xshape, const int* xstride,                                                                     \
      const ::vek::conv::fft_all<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* y,              \
      const int* yshape, const int* ystride,                                                                     \
      ::vek::conv::fft_all<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* z, const int* zshape, \
      const int* zstride, const int* start, const int* decimation) {                                             \
    return ::vek::conv::fft_all<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::driver(                \
        rank, x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start, decimation);                    \
  }
