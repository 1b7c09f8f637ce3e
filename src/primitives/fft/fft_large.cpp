// The blocked large-order FFT, both precisions, interleaved and split complex, forward and inverse:
// a full bit reversal of the input into the destination, then per level of the plan
// (fft_large.hpp) the in-cache transforms of its rows and radix-4/8 block passes over its columns,
// one tile of the work buffer at a time. Natural order in and out; rows of the innermost level are
// scaled after their in-cache transform when the record scales the direction (so every element
// exactly once), nothing else scales.
//
// Order of operations: the in-cache kernels' (their plans, butterflies and twiddle products); a
// block pass is one later stage of the stage engine over the tile (the legs in bit-reversed
// order, products with the run's twiddles, the odd eighth roots applied to the parts), except the
// last radix-4 pass of a level, whose run holds P = T1 and Q = T2 for the first half of its columns
// only: T3 = P Q formed as (Pr Qr - Pi Qi, Pi Qr + Pr Qi), and for the second half
// P' = ((Pr + Pi) c, (Pi - Pr) c), c = 0.7071067811865475 (single 0.70710683), Q' = -i Q
// (exact), T3' = P' Q'; the inverse multiplies by the conjugates of the same values.
//
// Memory: the destination and the work buffer (one or two bit-reversal tiles, the in-cache
// kernels' buffer, the column tile, in turn); the source is only read; the record only read.
#include <cstdint>
#include <type_traits>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_engine.hpp"
#include "primitives/fft/fft_large.hpp"
#include "primitives/ps_copy_zero.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::fft {
namespace {

// ---- block passes ----
template <class R, dir D>
void last_radix4(R* tile, std::size_t u, const R* tw) {
  using L = work_layout<R>;
  using V = sse::reg<R>;
  constexpr int W = L::W;
  const std::size_t half = u / 2;
  const V c = root_c<V>();
  for (int second = 0; second < 2; ++second) {
    const R* t = tw;
    for (std::size_t j = 0; j < half; j += W, t += 4 * W) {
      cx<V> p{sse::load(t), sse::load(t + W)}, q{sse::load(t + 2 * W), sse::load(t + 3 * W)};
      if (second) {
        p = {v_mul(v_add(p.re, p.im), c), v_mul(v_sub(p.im, p.re), c)};
        q = rot<dir::fwd>(q);
      }
      const cx<V> w3 = twiddle<dir::fwd>(p, q);
      const std::size_t k = second * half + j;
      cx<V> y[4], x[4];
      y[0] = L::load_unit(tile, k);
      y[2] = twiddle<D>(L::load_unit(tile, u + k), q);
      y[1] = twiddle<D>(L::load_unit(tile, 2 * u + k), p);
      y[3] = twiddle<D>(L::load_unit(tile, 3 * u + k), w3);
      radix4<D>(y, x);
      for (int e = 0; e < 4; ++e) L::store_unit(tile, e * u + k, x[e]);
    }
  }
}

template <class R, dir D>
void fact4(R* tile, std::size_t u, std::size_t t, const R* tw) {
  if (t == 1) return last_radix4<R, D>(tile, u, tw);
  stage<R, 4, D>(tile, 4 * u * t, u, tw, [tile](std::size_t p, cx<sse::reg<R>> v) VEK_INLINE_LAMBDA {
    work_layout<R>::store_unit(tile, p, v);
  });
}

template <class R, dir D>
void fact8(R* tile, std::size_t u, std::size_t t, const R* tw) {
  stage<R, 8, D>(tile, 8 * u * t, u, tw, [tile](std::size_t p, cx<sse::reg<R>> v) VEK_INLINE_LAMBDA {
    work_layout<R>::store_unit(tile, p, v);
  });
}

// ---- copies between data rows (any element alignment) and tiles (16-byte aligned) ----
// Complex elements of 2 reals; a row of cols elements moves as whole registers.
template <class R>
void blk_merge(const R* src, R* tile, std::size_t stride, std::size_t rows, std::size_t cols) {
  constexpr int W = sse::lanes<R>;
  for (std::size_t r = 0; r < rows; ++r, src += 2 * stride, tile += 2 * cols)
    for (std::size_t i = 0; i < 2 * cols; i += 2 * W) {
      sse::store(tile + i, sse::loadu(src + i));
      sse::store(tile + i + W, sse::loadu(src + i + W));
    }
}
template <class R>
void blk_split(R* dst, const R* tile, std::size_t stride, std::size_t rows, std::size_t cols, int mode) {
  using L = work_layout<R>;
  constexpr int W = sse::lanes<R>;
  for (std::size_t r = 0; r < rows; ++r, dst += 2 * stride, tile += 2 * cols)
    for (std::size_t i = 0; i < cols; i += W) {
      if (mode == 1) {
        scatter_interleaved(dst, i, L::load_unit(tile, i));
      } else {
        sse::storeu(dst + 2 * i, sse::load(tile + 2 * i));
        sse::storeu(dst + 2 * i + W, sse::load(tile + 2 * i + W));
      }
    }
}
template <class R>
void cr_merge(const R* re, const R* im, R* tile, std::size_t stride, std::size_t rows, std::size_t cols) {
  using L = work_layout<R>;
  constexpr int W = sse::lanes<R>;
  for (std::size_t r = 0; r < rows; ++r, re += stride, im += stride, tile += 2 * cols)
    for (std::size_t i = 0; i < cols; i += W) L::store_unit(tile, i, {sse::loadu(re + i), sse::loadu(im + i)});
}
template <class R>
void cr_split(R* re, R* im, const R* tile, std::size_t stride, std::size_t rows, std::size_t cols) {
  using L = work_layout<R>;
  constexpr int W = sse::lanes<R>;
  for (std::size_t r = 0; r < rows; ++r, re += stride, im += stride, tile += 2 * cols)
    for (std::size_t i = 0; i < cols; i += W) {
      const cx<sse::reg<R>> v = L::load_unit(tile, i);
      sse::storeu(re + i, v.re);
      sse::storeu(im + i, v.im);
    }
}

// ---- the kernels of one precision, by overload ----
void mul_c(double s, double* p, std::size_t n) { zq_zorsMulC_64f_I(s, p, int(n)); }
void mul_c(float s, float* p, std::size_t n) { zq_zorsMulC_32f_I(s, p, int(n)); }
template <dir D>
void row_c(double* x, std::size_t h, const double* tw, double* w) {
  (D == dir::fwd ? zq_zors_cRadix4Fwd_64fc : zq_zors_cRadix4Inv_64fc)(x, h, tw, w, 0);
}
template <dir D>
void row_c(float* x, std::size_t h, const float* tw, float* w) {
  (D == dir::fwd ? zq_zors_cRadix4Fwd_32fc : zq_zors_cRadix4Inv_32fc)(x, h, tw, w, 0);
}
template <dir D>
void row_cr(double* re, double* im, std::size_t h, const double* tw, double* w) {
  (D == dir::fwd ? zq_zors_crRadix4Fwd_64f : zq_zors_crRadix4Inv_64f)(re, im, int(h), tw, w);
}
template <dir D>
void row_cr(float* re, float* im, std::size_t h, const float* tw, float* w) {
  (D == dir::fwd ? zq_zors_crRadix4Fwd_32f : zq_zors_crRadix4Inv_32f)(re, im, int(h), tw, w);
}
// Whole-array bit reversal with the natural-order table: complex elements, one real array.
void rev_c(const double* s, double* d, std::size_t n, const std::int32_t* t) {
  if (s == d)
    zq_zors_BitRev1_Z(d, int(n), t);
  else
    zq_zors_BitRev2_Z(s, d, int(n), t);
}
void rev_c(const float* s, float* d, std::size_t n, const std::int32_t* t) {
  if (s == d)
    zq_zors_BitRev1_C(d, int(n), t);
  else
    zq_zors_BitRev2_C(s, d, int(n), t);
}
void rev_real(double* d, std::size_t n, const std::int32_t* t) { zq_zors_BitRev1_D(d, int(n), t); }
void rev_real(float* d, std::size_t n, const std::int32_t* t) { zq_zors_BitRev1_S(d, int(n), t); }
// Reversal of one tile in place with the swap table: complex elements, reals.
void tile_rev_c(double* x, std::size_t n, const std::int32_t* s) { zq_zors_zBitRev1_Blk(x, int(n), s); }
void tile_rev_c(float* x, std::size_t n, const std::int32_t* s) { zq_zors_cBitRev1_Blk(x, int(n), s); }
void tile_rev_real(double* x, std::size_t n, const std::int32_t* s) { zq_zors_dBitRev1_Blk(x, int(n), s); }
void tile_rev_real(float* x, std::size_t n, const std::int32_t* s) { zq_zors_sBitRev1_Blk(x, int(n), s); }

template <class R, dir D>
bool scaled_in(const fft_spec<R>* r) {
  return D == dir::fwd ? r->fwd_scaled == 1 : r->inv_scaled == 1;
}

// ---- phase 1: bit reversal by tiles ----
// The two-level reversal of an array of `count` items of E reals (E = 2: complex elements; E = 1:
// reals moved as pairs) with row length w items (the tile is w x w): tile i (rows w apart,
// N / w items) maps onto tile F[i] / w and is reversed in place; gathered with blk_merge.
// Out of place moves every tile once from the source, in place exchanges the pairs.
template <class R, int E, class TileRev>
void two_level(const R* src, R* dst, std::size_t count, const std::int32_t* table, R* work, TileRev tile_rev) {
  constexpr std::size_t w = std::size_t(1) << large_rules<R>::half_width;
  const std::size_t tile = w * w, tiles = count / tile;
  const std::int32_t* swaps = table + tiles;
  // Items as complex elements of the copies: E = 2 one each, E = 1 two per element.
  const std::size_t stride = count / w * E / 2, cols = w * E / 2;
  R* second = work + E * tile;
  auto gather = [&](const R* from, std::size_t at, R* into) {
    blk_merge(from + E * at, into, stride, w, cols);
    tile_rev(into, tile, swaps);
  };
  auto scatter = [&](std::size_t at, const R* from) { blk_split(dst + E * at, from, stride, w, cols, 0); };
  for (std::size_t i = 0; i < tiles; ++i) {
    const std::size_t f = std::size_t(table[i]), at = w * i;
    if (src != dst) {
      gather(src, f, work);
      scatter(at, work);
    } else if (f > at) {
      gather(dst, at, work);
      gather(dst, f, second);
      scatter(f, work);
      scatter(at, second);
    } else if (f == at) {
      gather(dst, at, work);
      scatter(at, work);
    }
  }
}

template <class R>
void reverse_c(const fft_spec<R>* r, const R* src, R* dst, int n, R* work) {
  const std::size_t count = std::size_t(1) << n;
  if (n < large_rules<R>::two_level_from) return rev_c(src, dst, count, r->bitrev_table);
  if (src != dst && n >= large_rules<R>::copy_first_from) {
    // The whole source first, then the exchanges in place: the source is read once, in order.
    const std::size_t bytes = 2 * sizeof(R) * count, piece = std::size_t(large_rules<R>::copy_piece);
    const auto* from = reinterpret_cast<const std::uint8_t*>(src);
    auto* to = reinterpret_cast<std::uint8_t*>(dst);
    for (std::size_t at = 0; at < bytes; at += piece) zq_zorsCopy_8u(from + at, to + at, int(piece));
    src = dst;
  }
  two_level<R, 2>(src, dst, count, r->bitrev_table, work,
                  [](R* x, std::size_t k, const std::int32_t* s) { tile_rev_c(x, k, s); });
}

template <class R>
void reverse_real(const fft_spec<R>* r, const R* src, R* dst, int n, R* work) {
  const std::size_t count = std::size_t(1) << n;
  if (n < large_rules<R>::two_level_from) {
    if (src != dst)
      zq_zorsCopy_8u(reinterpret_cast<const std::uint8_t*>(src), reinterpret_cast<std::uint8_t*>(dst),
                     int(sizeof(R) * count));
    return rev_real(dst, count, r->bitrev_table);
  }
  two_level<R, 1>(src, dst, count, r->bitrev_table, work,
                  [](R* x, std::size_t k, const std::int32_t* s) { tile_rev_real(x, k, s); });
}

// ---- phase 2: the levels ----
// The passes of one tile; the level's twiddles advance by the runs they read.
template <class R, dir D>
const R* tile_passes(R* tile, const level_plan& p, std::size_t m, const R* tw) {
  std::size_t t = std::size_t(1) << p.blk, u = m;
  for (int s = 0; s < p.passes; ++s) {
    if (p.radix[s] == 4) {
      t /= 4;
      fact4<R, D>(tile, u, t, tw);
      tw += 2 * (t == 1 ? u : 3 * u);
      u *= 4;
    } else {
      t /= 8;
      fact8<R, D>(tile, u, t, tw);
      tw += 2 * 7 * u;
      u *= 8;
    }
  }
  return tw;
}

// The nesting of levels a plan holds: its own level, and one more for every row order above the
// in-cache kernel's. The record has one table of level twiddles per depth: every plan fits, and a
// level nests a further one only while a table is left for it.
template <class R>
constexpr int levels_of(int n) {
  int levels = 1;
  for (int sub = plan_of<R>(n).sub; sub > large_rules<R>::in_cache; sub = plan_of<R>(sub).sub) ++levels;
  return levels;
}
template <class R>
inline constexpr int level_slots = int(std::extent_v<decltype(fft_spec<R>::level_twiddles)>);
template <class R>
constexpr bool every_plan_fits() {
  // The plan's tables cover the orders 9 to 8 + their length.
  for (int n = large_rules<R>::first; n <= 8 + int(std::extent_v<decltype(large_rules<R>::blk_order)>); ++n)
    if (levels_of<R>(n) > level_slots<R>) return false;
  return true;
}
static_assert(every_plan_fits<double>() && every_plan_fits<float>());

// One level of order n on interleaved data (bit-reversed in, natural order out); at depth 0 the
// tiles are delivered interleaved, in a nested level they stay in the pair-split layout.
template <class R, dir D>
void level_c(const fft_spec<R>* r, R* data, int n, int depth, R* work) {
  const level_plan p = plan_of<R>(n);
  const std::size_t h = std::size_t(1) << p.sub, rows = std::size_t(1) << p.blk, m = std::size_t(1) << (p.buf - p.blk);
  for (std::size_t j = 0; j < rows; ++j) {
    R* row = data + 2 * j * h;
    if (p.sub <= large_rules<R>::in_cache) {
      row_c<D>(row, h, r->twiddle_table, work);
      if (scaled_in<R, D>(r)) mul_c(r->scale, row, 2 * h);
    } else if (depth + 1 < level_slots<R>) {
      level_c<R, D>(r, row, p.sub, depth + 1, work);
    }
  }
  const R* tw = r->level_twiddles[depth];
  for (std::size_t col = 0; col < h; col += m) {
    blk_merge(data + 2 * col, work, h, rows, m);
    tw = tile_passes<R, D>(work, p, m, tw);
    blk_split(data + 2 * col, work, h, rows, m, depth == 0 ? 1 : 0);
  }
}

template <class R, dir D>
void level_cr(const fft_spec<R>* r, R* re, R* im, int n, int depth, R* work) {
  const level_plan p = plan_of<R>(n);
  const std::size_t h = std::size_t(1) << p.sub, rows = std::size_t(1) << p.blk, m = std::size_t(1) << (p.buf - p.blk);
  for (std::size_t j = 0; j < rows; ++j) {
    R *row_re = re + j * h, *row_im = im + j * h;
    if (p.sub <= large_rules<R>::in_cache) {
      row_cr<D>(row_re, row_im, h, r->twiddle_table, work);
      if (scaled_in<R, D>(r)) {
        mul_c(r->scale, row_re, h);
        mul_c(r->scale, row_im, h);
      }
    } else if (depth + 1 < level_slots<R>) {
      level_cr<R, D>(r, row_re, row_im, p.sub, depth + 1, work);
    }
  }
  const R* tw = r->level_twiddles[depth];
  for (std::size_t col = 0; col < h; col += m) {
    cr_merge(re + col, im + col, work, h, rows, m);
    tw = tile_passes<R, D>(work, p, m, tw);
    cr_split(re + col, im + col, work, h, rows, m);
  }
}

template <class R, dir D>
void large_c(const fft_spec<R>* r, const R* src, R* dst, int n, R* work) {
  reverse_c(r, src, dst, n, work);
  level_c<R, D>(r, dst, n, 0, work);
}

template <class R, dir D>
void large_cr(const fft_spec<R>* r, const R* sr, const R* si, R* dr, R* di, int n, R* work) {
  reverse_real(r, sr, dr, n, work);
  reverse_real(r, si, di, n, work);
  level_cr<R, D>(r, dr, di, n, 0, work);
}

}  // namespace
}  // namespace vek::fft

using vek::fft::dir;

// One line per precision: its interleaved and split suffixes.
#define VEK_FFT_LARGE(R, C, CR)                                                                                    \
  VEK_API void zq_zors_cFftFwd_Large_##C(const vek::fft::fft_spec<R>* r, const R* src, R* dst, int n, R* work) {   \
    vek::fft::large_c<R, dir::fwd>(r, src, dst, n, work);                                                          \
  }                                                                                                                \
  VEK_API void zq_zors_cFftInv_Large_##C(const vek::fft::fft_spec<R>* r, const R* src, R* dst, int n, R* work) {   \
    vek::fft::large_c<R, dir::inv>(r, src, dst, n, work);                                                          \
  }                                                                                                                \
  VEK_API void zq_zors_crFftFwd_Large_##CR(const vek::fft::fft_spec<R>* r, const R* sr, const R* si, R* dr, R* di, \
                                           int n, R* work) {                                                       \
    vek::fft::large_cr<R, dir::fwd>(r, sr, si, dr, di, n, work);                                                   \
  }                                                                                                                \
  VEK_API void zq_zors_crFftInv_Large_##CR(const vek::fft::fft_spec<R>* r, const R* sr, const R* si, R* dr, R* di, \
                                           int n, R* work) {                                                       \
    vek::fft::large_cr<R, dir::inv>(r, sr, si, dr, di, n, work);                                                   \
  }                                                                                                                \
  VEK_API void zq_zors_cFftFwd_Fact4_##C(R* tile, const R*, int u, int t, const R* tw) {                           \
    vek::fft::fact4<R, dir::fwd>(tile, std::size_t(u), std::size_t(t), tw);                                        \
  }                                                                                                                \
  VEK_API void zq_zors_cFftInv_Fact4_##C(R* tile, const R*, int u, int t, const R* tw) {                           \
    vek::fft::fact4<R, dir::inv>(tile, std::size_t(u), std::size_t(t), tw);                                        \
  }                                                                                                                \
  VEK_API void zq_zors_cFftFwd_Fact8_##C(R* tile, const R*, int u, int t, const R* tw) {                           \
    vek::fft::fact8<R, dir::fwd>(tile, std::size_t(u), std::size_t(t), tw);                                        \
  }                                                                                                                \
  VEK_API void zq_zors_cFftInv_Fact8_##C(R* tile, const R*, int u, int t, const R* tw) {                           \
    vek::fft::fact8<R, dir::inv>(tile, std::size_t(u), std::size_t(t), tw);                                        \
  }                                                                                                                \
  VEK_API void zq_zors_cFft_BlkMerge_##C(const R* src, R* tile, int stride, int rows, int cols) {                  \
    vek::fft::blk_merge(src, tile, std::size_t(stride), std::size_t(rows), std::size_t(cols));                     \
  }                                                                                                                \
  VEK_API void zq_zors_cFft_BlkSplit_##C(R* dst, const R* tile, int stride, int rows, int cols, int mode) {        \
    vek::fft::blk_split(dst, tile, std::size_t(stride), std::size_t(rows), std::size_t(cols), mode);               \
  }                                                                                                                \
  VEK_API void zq_zors_crFft_BlkMerge_##CR(const R* re, const R* im, R* tile, int stride, int rows, int cols) {    \
    vek::fft::cr_merge(re, im, tile, std::size_t(stride), std::size_t(rows), std::size_t(cols));                   \
  }                                                                                                                \
  VEK_API void zq_zors_crFft_BlkSplit_##CR(R* re, R* im, const R* tile, int stride, int rows, int cols) {          \
    vek::fft::cr_split(re, im, tile, std::size_t(stride), std::size_t(rows), std::size_t(cols));                   \
  }

VEK_FFT_LARGE(double, 64fc, 64f)
VEK_FFT_LARGE(float, 32fc, 32f)
