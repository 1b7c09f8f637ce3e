// Euclidean norms of complex vectors: scnrm2 (single complex, squares summed in double) and
// dznrm2 (double complex, the one-pass scaled sum of squares of the real norm).
#include <cmath>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_misc.hpp"
#include "blas/kernel/qj/level1/r9d/real_reduce_nrm2.hpp"

namespace vek::cplx {
namespace {

// scnrm2. Each part is widened to double and squared there, which is exact, so nothing needs
// scaling. Sixteen double sums form eight pairs V0 .. V7, one register each holding
// (sum of xr², sum of xi²); which pair an element joins depends on the path and is part of the
// result. R = ((V0 + V1) + (V2 + V3)) + ((V4 + V5) + (V6 + V7)) over the real sums, I likewise
// over the imaginary ones, and the norm is sqrt(R + I) rounded to single.
float scnrm2(i64 n, const vek_complex8* x, i64 incx) {
  if (n <= 0) return 0.0f;
  sse::d2 v[8];
  for (auto& p : v) p = sse::zero<double>();
  auto add_square = [&v](int j, sse::d2 parts) { v[j] = sse::add(v[j], sse::mul(parts, parts)); };
  auto one = [&](int j, const vek_complex8* p) { add_square(j, sse::widen_low(sse::load_pair(p))); };
  // Two consecutive elements into the pairs j and j + 1.
  auto two = [&](int j, const vek_complex8* p) {
    const sse::f4 q = loadu_parts<float>(p);
    add_square(j, sse::widen_low(q));
    add_square(j + 1, sse::widen_low(sse::movehl(q, q)));
  };
  if (incx == 1 || incx == -1) {
    // Walked from the given address up, whatever the alignment; positions count from there.
    const bool on8 = on_boundary(x, 8);
    if (on8 && !on_boundary(x, 16)) {
      one(0, x);
      ++x;
      --n;
    }
    // Blocks of 32, 16 and 8 send the element at block offset j to V(j mod 8): in effect
    // consecutive groups of eight; a block of 4 goes to V0 .. V3.
    i64 i = 0;
    for (; i + 8 <= n; i += 8) {
      two(0, x + i);
      two(2, x + i + 2);
      two(4, x + i + 4);
      two(6, x + i + 6);
    }
    if (i + 4 <= n) {
      two(0, x + i);
      two(2, x + i + 2);
      i += 4;
    }
    if (on8) {
      // then a block of 2 into V0 and V1 and a single element into V0
      if (i + 2 <= n) {
        two(0, x + i);
        i += 2;
      }
      if (i < n) one(0, x + i);
    } else {
      // off an 8-byte boundary the last (at most three) elements go one at a time into V0
      for (; i < n; ++i) one(0, x + i);
    }
  } else if (incx != 0) {
    // Strided: position p into V(p mod 4) in groups of four; then a pair into V0 and V1 and a
    // last single element into V0.
    x += start_offset(n, incx);
    i64 i = 0;
    for (; i + 4 <= n; i += 4)
      for (int j = 0; j < 4; ++j) one(j, x + (i + j) * incx);
    if (i + 2 <= n) {
      one(0, x + i * incx);
      one(1, x + (i + 1) * incx);
      i += 2;
    }
    if (i < n) one(0, x + i * incx);
  } else {
    // One running pair of sums.
    for (i64 i = 0; i < n; ++i) one(0, x);
  }
  const sse::d2 ri = sse::add(sse::add(sse::add(v[0], v[1]), sse::add(v[2], v[3])),
                                sse::add(sse::add(v[4], v[5]), sse::add(v[6], v[7])));
  return static_cast<float>(std::sqrt(lane0(ri) + lane1(ri)));
}

// dznrm2: the elements at offsets 0, |incx|, 2·|incx|, ... (from the lowest address up), each
// feeding its real part and then its imaginary part through the scaled update; the result is
// scale · sqrt(ssq). An element is one (re, im) pair of the shared update's pairwise walk.
double dznrm2(i64 n, const vek_complex16* x, i64 incx) {
  if (n <= 0) return 0.0;
  const i64 step = incx < 0 ? -incx : incx;
  double scale = 0.0, ssq = 1.0;
  scaled_ssq_pairs(n, [x, step](i64 k) { return loadu_parts<double>(x + k * step); }, scale, ssq);
  return scale * std::sqrt(ssq);
}

}  // namespace
}  // namespace vek::cplx

VEK_API float vek_blas_qj_scnrm2(const vek_int* n, const vek_complex8* x, const vek_int* incx) { return *n <= 0 ? 0.0f : vek::cplx::scnrm2(*n, x, *incx); }
VEK_API double vek_blas_qj_dznrm2(const vek_int* n, const vek_complex16* x, const vek_int* incx) { return *n <= 0 ? 0.0 : vek::cplx::dznrm2(*n, x, *incx); }
