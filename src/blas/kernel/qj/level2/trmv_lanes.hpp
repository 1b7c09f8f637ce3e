// Lane sums of the triangular kernels' dot loops (trmv and trsv), in SSE registers.
//
// A dot loop of m rows in loop order r = 0..m-1 runs its rows [p, vend) as the vector part. A
// register holds G consecutive rows of the loop in its lanes, row r of a register in lane 1 (G = 4
// floats, 2 doubles, 2 single-complex values). A trip of `Step` rows is Step / G registers; the
// e-th register of a trip goes into accumulator e % Acc. The running sum s (the diagonal or
// triangle term and the peel rows [0, p) already added one at a time) stands in lane 1 of the
// first accumulator, every other lane starts at zero. After the vector part the accumulators are
// combined lane by lane ((A1 + A2) + (A3 + A4) for four, A1 + A2 for two), then the lanes as
// lane 1 + lane 2 (two lanes) or (lane 1 + lane 3) + (lane 2 + lane 4) (four lanes), and the rows
// from vend on are added one at a time. Every lane's sum thus takes its rows in loop order, and
// every value is rounded as the same scalar sum would be. Add false subtracts every term instead.
//
// Several sums over the same rows (the columns of a group, the rows of a trsv pair) run in one
// sweep: each has its own accumulators, seeded from its own running value.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::trmv {

namespace sse = vek::sse;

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

// Whether p lies on a 16-byte boundary (the choice between aligned and unaligned loads, which
// changes no bit).
VEK_INLINE bool aligned_16(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }

// ---- the register of a sum's lanes ----

// floats and single-complex values in an f4, doubles and double-complex values in a d2.
template <class T>
using reg_of = sse::reg<real_t<T>>;
// Values of T in one register.
template <class T>
constexpr int per_reg = 16 / static_cast<int>(sizeof(T));

// s in lane 1, zeros in the other lanes.
VEK_INLINE sse::f4 seed(float s) { return sse::set_low(s); }
VEK_INLINE sse::d2 seed(double s) { return sse::set_low(s); }
VEK_INLINE sse::f4 seed(vek_complex8 s) { return sse::load_pair(&s); }

// The lanes of v added: lane 1 + lane 2, or (lane 1 + lane 3) + (lane 2 + lane 4).
template <class T>
VEK_INLINE T lane_total(reg_of<T> v) {
  if constexpr (std::is_same_v<T, double>) {
    return sse::low(sse::add_low(v, sse::unpackhi(v, v)));
  } else if constexpr (std::is_same_v<T, float>) {
    const sse::f4 h = sse::add(v, sse::movehl(v, v));  // (l1 + l3, l2 + l4, ...)
    return sse::low(sse::add_low(h, sse::shuffle<1, 1, 1, 1>(h, h)));
  } else {
    static_assert(std::is_same_v<T, vek_complex8>, "two-lane complex sums are single complex");
    T t;
    sse::store_pair(&t, sse::add(v, sse::movehl(v, v)));
    return t;
  }
}

// s[k] (+ or -) term over the rows of one loop for K sums at once, by the split sp:
//   term(k, r): the scalar term of sum k at row r (peel and tail rows);
//   vterms(r, v): v[k] = the register of sum k's terms at rows r..r+G-1, row r in lane 1.
template <int K, int Acc, int Step, bool Add, class T, class FS, class FV>
VEK_INLINE void lane_sums(T (&s)[K], i64 m, split sp, FS term, FV vterms) {
  using V = reg_of<T>;
  constexpr int G = per_reg<T>;
  static_assert(Step % (G * Acc) == 0, "a trip fills every accumulator alike");
  auto acc_s = [](T a, T b) VEK_INLINE_LAMBDA { return Add ? vek::add(a, b) : vek::sub(a, b); };
  auto acc_v = [](V a, V b) VEK_INLINE_LAMBDA { return Add ? sse::add(a, b) : sse::sub(a, b); };
  i64 r = 0;
  if (sp.vend > sp.p) {
    for (; r < sp.p; ++r)
      for (int k = 0; k < K; ++k) s[k] = acc_s(s[k], term(k, r));
    V a[K][Acc];
    for (int k = 0; k < K; ++k) {
      a[k][0] = seed(s[k]);
      for (int e = 1; e < Acc; ++e) a[k][e] = sse::zero<real_t<T>>();
    }
    for (; r < sp.vend; r += Step) {
      vek::static_for<Step / G>([&](auto e) VEK_INLINE_LAMBDA {
        constexpr int ev = decltype(e)::value;
        V v[K];
        vterms(r + ev * G, v);
        for (int k = 0; k < K; ++k) a[k][ev % Acc] = acc_v(a[k][ev % Acc], v[k]);
      });
    }
    for (int k = 0; k < K; ++k) {
      V t = a[k][0];
      if constexpr (Acc == 4) {
        t = sse::add(sse::add(a[k][0], a[k][1]), sse::add(a[k][2], a[k][3]));
      } else if constexpr (Acc == 2) {
        t = sse::add(a[k][0], a[k][1]);
      }
      s[k] = lane_total<T>(t);
    }
  }
  for (; r < m; ++r)
    for (int k = 0; k < K; ++k) s[k] = acc_s(s[k], term(k, r));
}

// One sum: s (+ or -) term(r) over the loop, vterm(r) the register of rows r..r+G-1.
template <int Acc, int Step, bool Add, class T, class FS, class FV>
VEK_INLINE T lane_sum(T s0, i64 m, split sp, FS term, FV vterm) {
  T s[1] = {s0};
  lane_sums<1, Acc, Step, Add>(
      s, m, sp, [&](int, i64 r) VEK_INLINE_LAMBDA { return term(r); },
      [&](i64 r, reg_of<T>* v) VEK_INLINE_LAMBDA { v[0] = vterm(r); });
  return s[0];
}

// ---- complex registers ----

// Two single-complex values from two addresses (any byte address), the first in lane 1.
VEK_INLINE sse::f4 gather_pair(const vek_complex8* p0, const vek_complex8* p1) {
  return sse::load_high_half(sse::load_pair(p0), p1);
}
// Two consecutive single-complex values at any byte address; one double-complex value.
VEK_INLINE sse::f4 load_cx(const vek_complex8* p) { return sse::loadu_as<float>(p); }
VEK_INLINE sse::d2 load_cx(const vek_complex16* p) { return sse::loadu_as<double>(p); }
// The same where a peel has brought a single-complex address to a 16-byte boundary (an aligned
// load); double-complex values are never peeled and load at any address.
VEK_INLINE sse::f4 load_cx_peeled(const vek_complex8* p) { return sse::load(reinterpret_cast<const float*>(p)); }
VEK_INLINE sse::d2 load_cx_peeled(const vek_complex16* p) { return load_cx(p); }
// The single-complex value t in both lanes; the double-complex value t in its register.
VEK_INLINE sse::f4 splat_cx(vek_complex8 t) {
  const sse::f4 v = sse::load_pair(&t);
  return sse::movelh(v, v);
}
VEK_INLINE sse::d2 splat_cx(vek_complex16 t) { return sse::set_lanes(t.re, t.im); }

}  // namespace vek::trmv
