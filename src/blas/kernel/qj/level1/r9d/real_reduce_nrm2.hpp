// The one-pass scaled sum of squares behind the double-precision Euclidean norms (dnrm2, and
// dznrm2 on the real and imaginary parts in turn). Header-only: nothing here is exported.
//
// The running pair (scale, ssq) stands for scale^2 * ssq; it starts at scale = 0, ssq = 1 and the
// norm is scale * sqrt(ssq) once every value has been through the update, in order.
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace vek {

// Folds the value v into (scale, ssq). A zero leaves the pair alone; anything else, NaN included,
// goes through the update. A magnitude above the scale becomes the new scale and rescales ssq;
// one equal to the scale adds exactly 1, which is what (a / scale)^2 gives for every finite scale,
// and which keeps two infinities from forming inf / inf = NaN; a smaller one adds (a / scale)^2.
// A NaN fails both comparisons and turns ssq into NaN, which the result then carries.
template <class T>
inline void scaled_ssq_update(T v, T& scale, T& ssq) {
  if (v == T(0)) return;
  const T a = std::fabs(v);
  if (a > scale) {
    const T r = scale / a;
    ssq = (ssq * r) * r + T(1);
    scale = a;
  } else if (a == scale) {
    ssq = ssq + T(1);
  } else {
    const T r = a / scale;
    ssq = ssq + r * r;
  }
}

// Folds 2 * pairs doubles into (scale, ssq) in order: pair(i) returns values 2i (low lane) and
// 2i + 1 (high lane). The result is bit for bit that of scaled_ssq_update on each value in turn.
//
// Most values leave the scale alone, and then the update is ssq + (a / scale)^2 whatever a is: a
// zero adds exactly 0 (ssq >= 1), a magnitude equal to a finite scale adds exactly 1. So when the
// scale is positive and finite and all eight magnitudes of a block of four pairs are at most the
// scale (a NaN fails that test), the quotients are formed two at a time and only the additions to
// ssq stay one after the other; any other block goes through the one-value update.
template <class PairLoad>
inline void scaled_ssq_pairs(std::int64_t pairs, const PairLoad& pair, double& scale, double& ssq) {
  const __m128d sign_clear = _mm_castsi128_pd(_mm_srli_epi64(_mm_set1_epi32(-1), 1));
  auto one_by_one = [&](__m128d v) {
    scaled_ssq_update(_mm_cvtsd_f64(v), scale, ssq);
    scaled_ssq_update(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v)), scale, ssq);
  };
  std::int64_t i = 0;
  for (; pairs - i >= 4; i += 4) {
    __m128d v[4], a[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = pair(i + j);
      a[j] = _mm_and_pd(v[j], sign_clear);
    }
    const __m128d s = _mm_set1_pd(scale);
    const __m128d fits = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(a[0], s), _mm_cmple_pd(a[1], s)),
                                    _mm_and_pd(_mm_cmple_pd(a[2], s), _mm_cmple_pd(a[3], s)));
    if (scale > 0 && scale < HUGE_VAL && _mm_movemask_pd(fits) == 3) {
      for (int j = 0; j < 4; ++j) {
        const __m128d r = _mm_div_pd(a[j], s);
        const __m128d q = _mm_mul_pd(r, r);
        ssq = ssq + _mm_cvtsd_f64(q);
        ssq = ssq + _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
      }
    } else {
      for (int j = 0; j < 4; ++j) one_by_one(v[j]);
    }
  }
  for (; i < pairs; ++i) one_by_one(pair(i));
}

}  // namespace vek
