// Lane sums of the triangular kernels' dot loops (trmv and trsv), written out in the value type.
//
// A dot loop of m rows in loop order r = 0..m-1 runs its rows [p, vend) as the vector part: a step
// of `step` rows spreads over `step / L` accumulators of L lanes (row p + e of a step into
// accumulator e / L, lane e % L). The running sum s (the diagonal or triangle term and the peel rows
// already added) stands in lane 1 of the first accumulator, every other lane starts at zero. After
// the vector part the accumulators are combined lane by lane ((A1 + A2) + (A3 + A4) for four,
// A1 + A2 for two), the lanes then as lane 1 + lane 2 (two lanes) or (lane 1 + lane 3) +
// (lane 2 + lane 4) (four lanes), and the rows from vend on are added one at a time. Since the
// SSE realisation of these loops keeps every lane's sum in the same order, this scalar form gives
// the same bits.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::trmv {

// Rows [p, vend) of a loop of m rows form the vector part; vend = 0 when there is none.
struct split {
  i64 p, vend;
};

// The split of a loop of m rows with a step of `step`, at least `minimum` rows, and the peel p of
// its alignment reference (-1: the reference is not element-aligned, the whole loop runs singly).
VEK_INLINE split split_of(i64 m, i64 step, i64 minimum, i64 peel) {
  if (peel < 0 || m < minimum || m < peel + step) return {0, 0};
  return {peel, peel + (m - peel) / step * step};
}

// Peel of a two-lane loop over 8-byte elements keyed on p: 0 at a 16-byte boundary, 1 eight bytes
// past one, -1 otherwise.
VEK_INLINE i64 peel_8(const void* p) {
  auto u = reinterpret_cast<std::uintptr_t>(p) % 16;
  return u == 0 ? 0 : u == 8 ? 1 : -1;
}
// Peel of a four-lane loop over floats: (16 - address mod 16) / 4, -1 when not 4-byte aligned.
VEK_INLINE i64 peel_4(const void* p) {
  auto u = reinterpret_cast<std::uintptr_t>(p);
  if (u % 4 != 0) return -1;
  return static_cast<i64>((16 - u % 16) % 16 / 4);
}

// s + term(r) (Add) or s - term(r) over the loop, with the split sp, L lanes and `step` rows a step.
template <int L, int Step, bool Add, class T, class F>
VEK_INLINE T lane_sum(T s, i64 m, split sp, F term) {
  auto acc = [](T a, T b) VEK_INLINE_LAMBDA { return Add ? vek::add(a, b) : vek::sub(a, b); };
  i64 r = 0;
  if (sp.vend > sp.p) {
    for (; r < sp.p; ++r) s = acc(s, term(r));
    constexpr int nacc = Step / L;
    T a[nacc][L];
    for (int k = 0; k < nacc; ++k)
      for (int l = 0; l < L; ++l) a[k][l] = vek::zero_of<T>();
    a[0][0] = s;
    for (; r < sp.vend; r += Step)
      for (int e = 0; e < Step; ++e) a[e / L][e % L] = acc(a[e / L][e % L], term(r + e));
    T lane[L];
    for (int l = 0; l < L; ++l) {
      if constexpr (nacc == 4) {
        lane[l] = vek::add(vek::add(a[0][l], a[1][l]), vek::add(a[2][l], a[3][l]));
      } else if constexpr (nacc == 2) {
        lane[l] = vek::add(a[0][l], a[1][l]);
      } else {
        lane[l] = a[0][l];
      }
    }
    if constexpr (L == 2) {
      s = vek::add(lane[0], lane[1]);
    } else {
      s = vek::add(vek::add(lane[0], lane[2]), vek::add(lane[1], lane[3]));
    }
  }
  for (; r < m; ++r) s = acc(s, term(r));
  return s;
}

}  // namespace vek::trmv
