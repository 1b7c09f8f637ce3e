// The beta step y := beta*y of the complex gemv drivers, shared with the other complex level-2
// products: beta zero stores (+0, +0) without reading y (NaN and infinities in y are replaced); any
// other beta multiplies each element once, y*beta = (yr*br - yi*bi, yr*bi + yi*br), four rounded
// products, then the difference and the sum. The loop shapes only change how memory is touched.
#pragma once

#include <cstring>

#include "blas/kernel/qj/level2/gemv_c_simd.hpp"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "blas/kernel/qj/level2/gemv_complex_scheme.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"

namespace vek::gemv_c {

// A scalar argument in both arrangements of mul_dup.
VEK_INLINE void arrange_scalar(c8 v, f4& both, f4& both_sw) { arrange(sse::set_lanes(v.re, v.im, 0.0f, 0.0f), both, both_sw); }

// The beta step over the len logical elements of y from ys. beta = 0 stores (+0, +0) without
// reading y; any other beta multiplies each element once, y*beta = (yr*br - yi*bi, yr*bi + yi*br).
// The contiguous loops only change how memory is touched, never the values.
inline void beta_step(i64 len, c8 beta, c8* ys, i64 inc) {
  const bool zero = is_zero(beta);
  f4 b, b_sw;
  arrange_scalar(beta, b, b_sw);
  if (inc == 1) {
    if (zero) {
      if (len > 12) {
        std::memset(static_cast<void*>(ys), 0, std::size_t(len) * sizeof(c8));
      } else {
        for (i64 k = 0; k < len; ++k) sse::store_pair(ys + k, sse::zero<float>());
      }
      return;
    }
    i64 k = 0;
    if (gemv_complex::on8(ys)) {
      // One element alone when y is 8 bytes past a multiple of 16, then 8 per step aligned.
      const i64 peel = on16(ys) ? 0 : 1;
      if (len >= 8 + peel) {
        if (peel) sse::store_pair(ys, mul_dup(sse::load_pair(ys), b, b_sw));
        for (k = peel; len - k >= 8; k += 8)
          static_for<4>([&](auto r) VEK_INLINE_LAMBDA {
            sse::store(fp(ys + k + 2 * r), mul_dup(sse::load(fp(ys + k + 2 * r)), b, b_sw));
          });
      }
    } else {
      // Elements off their natural alignment: unaligned accesses, 8 per step.
      for (; len - k >= 8; k += 8)
        static_for<4>([&](auto r) VEK_INLINE_LAMBDA {
          sse::storeu(fp(ys + k + 2 * r), mul_dup(sse::loadu(fp(ys + k + 2 * r)), b, b_sw));
        });
    }
    for (; k < len; ++k) sse::store_pair(ys + k, mul_dup(sse::load_pair(ys + k), b, b_sw));
    return;
  }
  // Any other increment: element by element along the walk from ys.
  for (i64 k = 0; k < len; ++k) {
    c8* p = ys + k * inc;
    sse::store_pair(p, zero ? sse::zero<float>() : mul_dup(sse::load_pair(p), b, b_sw));
  }
}

}  // namespace vek::gemv_c

namespace vek::gemv_z {

using c16 = vek_complex16;

// y*b = (yr*br - yi*bi, yr*bi + yi*br), the four products rounded, then the difference and the sum:
// (yr, yr)*(br, bi) and (yi, yi)*(bi, br) in the lanes.
inline c16 times(const c16& y, const c16& b) {
  c16 r;
  sse::storeu(&r.re, gemv_complex::mul_dup(sse::loadu(&y.re), sse::loadu(&b.re), sse::set_lanes(b.im, b.re)));
  return r;
}

// The beta step over the len logical elements of y from ys. beta zero stores (+0, +0) without
// reading y, so NaN and infinities in y are replaced; any other beta multiplies each element
// once. The loop shapes only change how memory is touched, never the values.
inline void beta_step(i64 len, const c16& beta, c16* ys, i64 inc) {
  const bool zero = is_zero(beta);
  if (inc == 1) {
    if (zero) {
      if (len > 6) {
        std::memset(static_cast<void*>(ys), 0, std::size_t(len) * sizeof(c16));
      } else {
        for (i64 k = 0; k < len; ++k) store(ys + k, c16{0, 0});
      }
      return;
    }
    i64 k = 0;
    for (; k + 8 <= len; k += 8) {
      c16 v[8];
      std::memcpy(static_cast<void*>(v), ys + k, sizeof v);
      for (int e = 0; e < 8; ++e) v[e] = times(v[e], beta);
      std::memcpy(static_cast<void*>(ys + k), v, sizeof v);
    }
    for (; k < len; ++k) store(ys + k, times(load(ys + k), beta));
    return;
  }
  // Along the walk, two elements per step.
  i64 k = 0;
  for (; k + 2 <= len; k += 2) {
    c16* p0 = ys + k * inc;
    c16* p1 = p0 + inc;
    store(p0, zero ? c16{0, 0} : times(load(p0), beta));
    store(p1, zero ? c16{0, 0} : times(load(p1), beta));
  }
  if (k < len) {
    c16* p = ys + k * inc;
    store(p, zero ? c16{0, 0} : times(load(p), beta));
  }
}

}  // namespace vek::gemv_z
