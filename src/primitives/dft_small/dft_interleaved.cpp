// The interleaved complex DFT codelets zq_ownscDFT{fwd,inv}_<N>[_scale]_64fc and _32fc, both
// precisions from one template.
//
// One complex value per register (real part in lane 0; a float register uses its low half). The
// operations of each member are those of dft_complex.hpp with:
// - every sum leader last: Y_0 = ((s_1 + s_2) + ...) + y_0, A_j = ((C s_1 + C s_2) + ...) + y_0, in
//   the first stage, in every group and in the second stage alike;
// - C z = CC * z with CC = (cos, cos); the sine term of d is swap(d) * SS with SS = (sin, -sin),
//   which is -i sin d; Y_j = A_j + T_j, Y_(p-j) = A_j - T_j;
// - the quarter turn -i f of the 4-point rule as f xor SIGN_IM (the sign of the real lane) with its
//   lanes exchanged: (Im f, -Re f);
// - the rotation of length 9 as CC * y + swap(y) * SS forward, CC * y - swap(y) * SS inverse;
// - a scaled double member multiplies every output, both lanes, by the scale as its last
//   operation, so that it gives the plain output times the scale bit for bit; a scaled float member
//   does the same, except at the lengths 6, 10 and 14, which multiply the two first-stage results
//   of each column by the scale before the final sum and difference.
// The float members perform the double members' operations one for one in float, with the float
// roundings of the constants.
// All N inputs are loaded before the first store (dst may equal src). Double members with both
// pointers on 16-byte boundaries move whole registers; otherwise every element moves as two 8-byte
// halves. Float members move every element as one 8-byte piece (any 4-byte alignment).
#include <cstdint>

#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft_small/dft_complex.hpp"
#include "primitives/dft_small/dft_small.h"

namespace vek::dft_small {
namespace {

// The constant vectors of this module: CC_m_P (the cosine in every lane), SS_m_P (sin, -sin in
// the lanes of each complex pair) and SIGN_IM (the sign bit of each real lane), per precision.
template <class R, int P, int M>
alignas(16) constexpr R cc[4] = {R(cosine(P, M)), R(cosine(P, M)), R(cosine(P, M)), R(cosine(P, M))};
template <class R, int P, int M>
alignas(16) constexpr R ss[4] = {R(sine(P, M)), -R(sine(P, M)), R(sine(P, M)), -R(sine(P, M))};
template <class R>
alignas(16) constexpr R sign_im[4] = {R(-0.0), R(0.0), R(-0.0), R(0.0)};

template <class R>
struct interleaved_ops {
  using V = sse::reg<R>;
  static constexpr bool sums_apart = true;
  V k;  // the scale, in every lane

  VEK_INLINE V add(V a, V b) const { return sse::add(a, b); }
  VEK_INLINE V sub(V a, V b) const { return sse::sub(a, b); }
  template <int P, int M>
  VEK_INLINE V cos(V v) const {
    return sse::mul(sse::load(cc<R, P, M>), v);
  }
  template <int P, int M>
  VEK_INLINE V sine(V d) const {
    return sse::mul(sse::swap_parts(d), sse::load(ss<R, P, M>));
  }
  VEK_INLINE V join_plus(V a, V t) const { return sse::add(a, t); }
  VEK_INLINE V join_minus(V a, V t) const { return sse::sub(a, t); }
  VEK_INLINE V minus_i(V f) const { return sse::swap_parts(sse::bit_xor(f, sse::load(sign_im<R>))); }
  VEK_INLINE V quarter_plus(V b, V f) const { return sse::add(b, minus_i(f)); }
  VEK_INLINE V quarter_minus(V b, V f) const { return sse::sub(b, minus_i(f)); }
  template <int M, dir D>
  VEK_INLINE V rotate(V y) const {
    const V c = sse::mul(sse::load(cc<R, 9, M>), y), s = sse::mul(sse::swap_parts(y), sse::load(ss<R, 9, M>));
    return D == dir::fwd ? sse::add(c, s) : sse::sub(c, s);
  }
  VEK_INLINE V scale(V v) const { return sse::mul(v, k); }
};

// Lengths whose scaled float members scale the first-stage results of each column.
template <class R, int N>
inline constexpr bool scales_columns = sizeof(R) == 4 && (N == 6 || N == 10 || N == 14);

template <class R, scaling S>
struct interleaved_config {
  static constexpr leader lead_first_group = leader::last;
  template <int N>
  static constexpr leader lead_later_groups = leader::last;
  static constexpr leader lead_second_stage = leader::last;
  static constexpr bool scale_inputs = false;
  template <int N>
  static constexpr bool scale_columns = S == scaling::scaled && scales_columns<R, N>;
  template <int N>
  static constexpr bool scale_outputs = S == scaling::scaled && !scales_columns<R, N>;
};

// Double: whole registers (Aligned) or 8-byte halves; float: one 8-byte piece per element.
template <int N, dir D, scaling S, bool Aligned, class R>
VEK_INLINE void run(const R* src, R* dst, sse::reg<R> k) {
  using V = sse::reg<R>;
  V x[N], X[N];
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
    if constexpr (sizeof(R) == 4)
      x[I] = sse::load_pair(src + 2 * I);
    else if constexpr (Aligned)
      x[I] = sse::load(src + 2 * I);
    else
      x[I] = sse::load_halves(src + 2 * I);
  });
  transform<N, D, interleaved_config<R, S>>(interleaved_ops<R>{k}, x, X);
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
    if constexpr (sizeof(R) == 4)
      sse::store_pair(dst + 2 * I, X[I]);
    else if constexpr (Aligned)
      sse::store(dst + 2 * I, X[I]);
    else
      sse::store_halves(dst + 2 * I, X[I]);
  });
}

template <int N, dir D, scaling S, class R, class C>
VEK_INLINE void entry(const C* src, C* dst, R scale) {
  const R* s = reinterpret_cast<const R*>(src);
  R* d = reinterpret_cast<R*>(dst);
  const sse::reg<R> k = sse::splat(scale);
  if constexpr (sizeof(R) == 4)
    run<N, D, S, false>(s, d, k);
  else if (((reinterpret_cast<std::uintptr_t>(src) | reinterpret_cast<std::uintptr_t>(dst)) & 15) == 0)
    run<N, D, S, true>(s, d, k);
  else
    run<N, D, S, false>(s, d, k);
}

}  // namespace
}  // namespace vek::dft_small

#define VEK_DFT_INTERLEAVED_DEFINE(name, kind, N, d, sc, R, E)                                      \
  VEK_API void name VEK_DFT_SMALL_PARAMS(kind, sc, R, E) {                                         \
    vek::dft_small::entry<N, vek::dft_small::dir::d, vek::dft_small::scaling::sc, R>(src, dst, VEK_DFT_SMALL_SCALE_##sc); \
  }
VEK_DFT_SMALL_C64_MEMBERS(VEK_DFT_INTERLEAVED_DEFINE)
VEK_DFT_SMALL_C32_MEMBERS(VEK_DFT_INTERLEAVED_DEFINE)
