// The one-pass scaled sum of squares behind the double-precision Euclidean norms (dnrm2, and
// dznrm2 on the real and imaginary parts in turn). Header-only: nothing here is exported.
//
// The running pair (scale, ssq) stands for scale^2 * ssq; it starts at scale = 0, ssq = 1 and the
// norm is scale * sqrt(ssq) once every value has been through the update, in order.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/sse.hpp"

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
  const sse::d2 sign_clear = sse::abs_mask<double>();
  auto one_by_one = [&](sse::d2 v) {
    scaled_ssq_update(sse::low(v), scale, ssq);
    scaled_ssq_update(sse::low(sse::dup_im(v)), scale, ssq);
  };
  std::int64_t i = 0;
  for (; pairs - i >= 4; i += 4) {
    sse::d2 v[4], a[4];
    for (int j = 0; j < 4; ++j) {
      v[j] = pair(i + j);
      a[j] = sse::bit_and(v[j], sign_clear);
    }
    const sse::d2 s = sse::splat(scale);
    const sse::d2 fits = sse::bit_and(sse::bit_and(sse::cmp_le(a[0], s), sse::cmp_le(a[1], s)),
                                      sse::bit_and(sse::cmp_le(a[2], s), sse::cmp_le(a[3], s)));
    if (scale > 0 && scale < HUGE_VAL && sse::movemask(fits) == 3) {
      for (int j = 0; j < 4; ++j) {
        const sse::d2 r = sse::div(a[j], s);
        const sse::d2 q = sse::mul(r, r);
        ssq = ssq + sse::low(q);
        ssq = ssq + sse::low(sse::dup_im(q));
      }
    } else {
      for (int j = 0; j < 4; ++j) one_by_one(v[j]);
    }
  }
  for (; i < pairs; ++i) one_by_one(pair(i));
}

}  // namespace vek
