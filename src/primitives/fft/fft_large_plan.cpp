// Sizes and tables of the blocked large-order FFT, both precisions.
//
// Table area of a blocked record, from the end of its fixed part, each part after the first at a
// 64-byte boundary: the bit-reversal table (the natural-order table below the two-level order,
// else the two-level table of tiles), the in-cache twiddle table of the innermost row order, then
// the level twiddle tables, innermost level first, a level of order n holding room for N/2
// complex entries (8 N bytes in double, 4 N in single).
//
// A level table holds, tile after tile (tile c covers the columns c0 = c m .. c0 + m - 1), for each
// pass p in order (R_p rows combined before it, reaching the length L_p = h R_p r_p): for rows
// i < R_p, for each pair-split unit of columns k, for e = 1 .. r_p - 1 the unit of
// W_(L_p)^(e (c0 + k + i h)), W_L^j = exp(-2 pi i j / L); the last pass (radix 4) only rows
// i < R_p / 2 and e = 1, 2 (its block pass derives the rest). Each value is a copy, with a sign, of
// the base-table entry j 2^b / L_p (b the base table's order); no sine is evaluated here.
#include <algorithm>
#include <cstdint>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_engine.hpp"
#include "primitives/fft/fft_large.hpp"

namespace vek::fft {
namespace {

// Bytes of one tile and of one level table (N/2 complex entries) of a precision.
template <class R>
constexpr std::int64_t tile_bytes(int t) {
  return 2 * std::int64_t(sizeof(R)) << t;
}
template <class R>
constexpr std::int64_t level_bytes(int n) {
  return std::int64_t(sizeof(R)) << n;
}

template <class R>
void size_step(int n, int depth, std::int64_t& spec, std::int64_t& init, std::int64_t& work) {
  const level_plan p = plan_of<R>(n);
  if (p.sub <= large_rules<R>::in_cache) {
    spec = large_rules<R>::in_cache_table_bytes(p.sub);
    init = 0;
    work = large_rules<R>::in_cache_work_bytes(p.sub);
  } else {
    size_step<R>(p.sub, depth + 1, spec, init, work);
  }
  spec += level_bytes<R>(n);
  work = std::max(work, tile_bytes<R>(p.buf));
}

template <class R>
void large_sizes(int n, int* spec_bytes, int* init_bytes, int* work_bytes) {
  std::int64_t spec = 0, init = 0, work = 0;
  size_step<R>(n, 1, spec, init, work);
  if (n < large_rules<R>::two_level_from) {
    spec += (4 * ((std::int64_t(1) << n) / 4) + 67) & ~63;
  } else {
    spec += large_rules<R>::two_level_bytes(n);
    work = std::max(work, large_rules<R>::two_level_work);
  }
  *spec_bytes = int(spec);
  *init_bytes = int(init);
  *work_bytes = int(work);
}

// The level table of a level of order n at out, from the base table of order b.
template <class R>
void level_table(const level_plan& p, const R* base, int b, R* out) {
  constexpr int W = sse::lanes<R>;
  const std::int64_t h = std::int64_t(1) << p.sub, m = std::int64_t(1) << (p.buf - p.blk);
  const std::int64_t nb = std::int64_t(1) << b, q = nb / 4;
  for (std::int64_t c0 = 0; c0 < h; c0 += m) {
    std::int64_t rows = 1;
    for (int s = 0; s < p.passes; ++s) {
      const int rad = p.radix[s];
      const bool last = s == p.passes - 1;
      const std::int64_t stride = nb / (h * rows * rad);
      const std::int64_t run_rows = last ? rows / 2 : rows;
      const int exps = last ? 2 : rad - 1;
      for (std::int64_t i = 0; i < run_rows; ++i)
        for (std::int64_t k = 0; k < m; k += W)
          for (int e = 1; e <= exps; ++e) {
            for (int l = 0; l < W; ++l) {
              const cx<R> w = root(base, q, e * (c0 + k + l + i * h) * stride);
              out[l] = w.re;
              out[W + l] = w.im;
            }
            out += 2 * W;
          }
      rows *= rad;
    }
  }
}

template <class R>
R* init_step(fft_spec<R>* r, int n, const R* base, int b, int depth, R* at) {
  const level_plan p = plan_of<R>(n);
  R* level;
  if (p.sub <= large_rules<R>::in_cache) {
    r->twiddle_table = at;
    if constexpr (sizeof(R) == 8)
      level = zq_zors_initTabTwd_L1_64f(p.sub, base, b, at);
    else
      level = zq_zors_initTabTwd_L1_32f(p.sub, base, b, at);
    r->work_bytes = int(large_rules<R>::in_cache_work_bytes(p.sub));
  } else {
    level = init_step(r, p.sub, base, b, depth + 1, at);
  }
  r->level_twiddles[depth] = level;
  level_table<R>(p, base, b, level);
  r->work_bytes = int(std::max<std::int64_t>(r->work_bytes, tile_bytes<R>(p.buf)));
  return level + (std::size_t(1) << n);
}

template <class R>
R* large_tables(fft_spec<R>* r, int n, const R* base, int b, std::int32_t* dst) {
  std::int32_t* next = n < large_rules<R>::two_level_from
      ? zq_zors_initTabBitRevNorm(n, dst)
      : zq_zors_initTabBitRevLarge(n, large_rules<R>::half_width, dst);
  R* end = init_step(r, n, base, b, 0, reinterpret_cast<R*>(next));
  if (n >= large_rules<R>::two_level_from)
    r->work_bytes = int(std::max<std::int64_t>(r->work_bytes, large_rules<R>::two_level_work));
  return end;  // on a 64-byte boundary: every level table is a multiple of 64 bytes
}

}  // namespace
}  // namespace vek::fft

VEK_API void zq_zors_getSizeTwd_Large_64f(int order, int* spec_bytes, int* init_bytes, int* work_bytes) {
  vek::fft::large_sizes<double>(order, spec_bytes, init_bytes, work_bytes);
}
VEK_API void zq_zors_getSizesTwd_Large_32f(int order, int* spec_bytes, int* init_bytes, int* work_bytes) {
  vek::fft::large_sizes<float>(order, spec_bytes, init_bytes, work_bytes);
}
VEK_API double* zq_zors_initTabTwd_Large_64f(vek::fft::fft_spec<double>* spec, int order, const double* base,
                                             int base_order, std::int32_t* dst, std::uint8_t*) {
  return vek::fft::large_tables(spec, order, base, base_order, dst);
}
VEK_API float* zq_zors_initTabTwd_Large_32f(vek::fft::fft_spec<float>* spec, int order, const float* base,
                                            int base_order, std::int32_t* dst, std::uint8_t*) {
  return vek::fft::large_tables(spec, order, base, base_order, dst);
}
