// The inner-product sums of the single-precision triangular kernels, in the order their vector
// paths take.
//
// s := s0 (op) t(0) (op) ... (op) t(K-1), t(j) = a[j]*b[j], every product rounded first, where (op)
// is a subtraction (the solves) or an addition (the multiplies). The order of the operations
// follows the vector path that the address `ref` of the sum's reference element allows:
//   - K < W, ref not a multiple of 4 bytes, or K < q + W: one term at a time, in order;
//   - otherwise q = (16 - ref mod 16)/4 peel terms one at a time (q = 0 on a 16-byte boundary),
//     then blocks of W terms into lane sums (lane 0 starting from the running value, the others
//     from +0), the lanes added pairwise, and the last (K - q) mod W terms one at a time.
// Width 4: one set of four lanes, s = (L0 + L2) + (L1 + L3).
// Width 8, two sets: V takes terms j..j+3 of each block, U terms j+4..j+7; w = V + U lane by
// lane, s = (w0 + w2) + (w1 + w3), which is ((r0 + r4) + (r2 + r6)) + ((r1 + r5) + (r3 + r7)) over
// eight running sums r0..r7.
// Width 8, one set: the four lanes take terms j..j+3 and then j+4..j+7 of each block,
// s = (L0 + L2) + (L1 + L3). The lanes here are the lanes of the sum's own order; a kernel may
// run four such sums side by side in the lanes of a vector.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::tri {

enum class lane_op { subtract, add };

// The sum over any value V (a float, or a vector of four floats holding the sums of four columns
// that share the reference element, lane by lane): term(j) gives t(j), zero the +0 of V, op the
// operations on V.
template <int W, lane_op Op, bool TwoSets, class V, class Ops, class Term>
VEK_INLINE V lane_sum_of(V s, Term term, i64 k, std::uintptr_t ref) {
  static_assert(W == 4 || W == 8);
  auto step = [](V x, V p) VEK_INLINE_LAMBDA { return Op == lane_op::subtract ? Ops::sub(x, p) : Ops::add(x, p); };
  bool one_by_one = k < W || ref % 4 != 0;
  i64 q = 0;
  if (!one_by_one) {
    q = ref % 16 == 0 ? 0 : static_cast<i64>((16 - ref % 16) / 4);
    one_by_one = k < q + W;
  }
  if (one_by_one) {
    for (i64 j = 0; j < k; ++j) s = step(s, term(j));
    return s;
  }
  const i64 e = k - (k - q) % W;
  for (i64 j = 0; j < q; ++j) s = step(s, term(j));
  const V z = Ops::zero();
  if constexpr (W == 4 || !TwoSets) {
    V l[4] = {s, z, z, z};
    for (i64 j = q; j < e; j += W)
      for (int h = 0; h < W; h += 4)
        for (int i = 0; i < 4; ++i) l[i] = step(l[i], term(j + h + i));
    s = Ops::add(Ops::add(l[0], l[2]), Ops::add(l[1], l[3]));
  } else {
    V v[4] = {s, z, z, z}, u[4] = {z, z, z, z};
    for (i64 j = q; j < e; j += 8)
      for (int i = 0; i < 4; ++i) {
        v[i] = step(v[i], term(j + i));
        u[i] = step(u[i], term(j + 4 + i));
      }
    V w[4];
    for (int i = 0; i < 4; ++i) w[i] = Ops::add(v[i], u[i]);
    s = Ops::add(Ops::add(w[0], w[2]), Ops::add(w[1], w[3]));
  }
  for (i64 j = e; j < k; ++j) s = step(s, term(j));
  return s;
}

struct float_ops {
  static VEK_INLINE float zero() { return 0.0f; }
  static VEK_INLINE float add(float a, float b) { return a + b; }
  static VEK_INLINE float sub(float a, float b) { return a - b; }
};
struct f4_ops {
  static VEK_INLINE sse::f4 zero() { return sse::zero<float>(); }
  static VEK_INLINE sse::f4 add(sse::f4 a, sse::f4 b) { return sse::add(a, b); }
  static VEK_INLINE sse::f4 sub(sse::f4 a, sse::f4 b) { return sse::sub(a, b); }
};

// One column: t(j) = a[j]*b[j], b at any byte address.
template <int W, lane_op Op, bool TwoSets = true>
inline float lane_sum(float s, const float* a, const float* b, i64 k, std::uintptr_t ref) {
  auto term = [&](i64 j) VEK_INLINE_LAMBDA { return a[j] * vek::load(b, j); };
  return lane_sum_of<W, Op, TwoSets, float, float_ops>(s, term, k, ref);
}

inline std::uintptr_t address_of(const float* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace vek::tri
