// The interleaved double-complex DFT codelets zq_ownscDFT{fwd,inv}_<N>[_scale]_64fc.
//
// One complex value per register (real part in lane 0). The operations of each member are those
// of dft_complex.hpp with:
// - every sum leader last: Y_0 = ((s_1 + s_2) + ...) + y_0, A_j = ((C s_1 + C s_2) + ...) + y_0, in
//   the first stage, in every group and in the second stage alike;
// - C z = CC * z with CC = (cos, cos); the sine term of d is swap(d) * SS with SS = (sin, -sin),
//   which is -i sin d; Y_j = A_j + T_j, Y_(p-j) = A_j - T_j;
// - the quarter turn -i f of the 4-point rule as f xor SIGN_IM (the sign of the real lane) with its
//   lanes exchanged: (Im f, -Re f);
// - the rotation of length 9 as CC * y + swap(y) * SS forward, CC * y - swap(y) * SS inverse;
// - a scaled member multiplies every output, both lanes, by the scale as its last operation, so
//   that it gives the plain output times the scale bit for bit.
// All N inputs are loaded before the first store (dst may equal src). Both pointers on 16-byte
// boundaries: whole-register moves; otherwise every element moves as two 8-byte halves; the
// arithmetic is the same.
#include <cstdint>

#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft_small/dft_complex.hpp"
#include "primitives/dft_small/dft_small.h"

namespace vek::dft_small {
namespace {

using sse::d2;

// The constant vectors of this module: CC_m_P, SS_m_P and SIGN_IM.
template <int P, int M>
alignas(16) constexpr double cc[2] = {cosine(P, M), cosine(P, M)};
template <int P, int M>
alignas(16) constexpr double ss[2] = {sine(P, M), -sine(P, M)};
alignas(16) constexpr double sign_im[2] = {-0.0, 0.0};

struct c64_ops {
  using V = d2;
  d2 k;  // the scale, in both lanes

  VEK_INLINE d2 add(d2 a, d2 b) const { return sse::add(a, b); }
  VEK_INLINE d2 sub(d2 a, d2 b) const { return sse::sub(a, b); }
  template <int P, int M>
  VEK_INLINE d2 cos(d2 v) const {
    return sse::mul(sse::load(cc<P, M>), v);
  }
  template <int P, int M>
  VEK_INLINE d2 sine(d2 d) const {
    return sse::mul(sse::swap_parts(d), sse::load(ss<P, M>));
  }
  VEK_INLINE d2 join_plus(d2 a, d2 t) const { return sse::add(a, t); }
  VEK_INLINE d2 join_minus(d2 a, d2 t) const { return sse::sub(a, t); }
  VEK_INLINE d2 minus_i(d2 f) const { return sse::swap_parts(sse::bit_xor(f, sse::load(sign_im))); }
  VEK_INLINE d2 quarter_plus(d2 b, d2 f) const { return sse::add(b, minus_i(f)); }
  VEK_INLINE d2 quarter_minus(d2 b, d2 f) const { return sse::sub(b, minus_i(f)); }
  template <int M, dir D>
  VEK_INLINE d2 rotate(d2 y) const {
    const d2 c = sse::mul(sse::load(cc<9, M>), y), s = sse::mul(sse::swap_parts(y), sse::load(ss<9, M>));
    return D == dir::fwd ? sse::add(c, s) : sse::sub(c, s);
  }
  VEK_INLINE d2 scale(d2 v) const { return sse::mul(v, k); }
};

template <scaling S>
struct c64_config {
  static constexpr leader lead_first_group = leader::last;
  template <int N>
  static constexpr leader lead_later_groups = leader::last;
  static constexpr leader lead_second_stage = leader::last;
  static constexpr bool scale_inputs = false;
  template <int N>
  static constexpr bool scale_columns = false;
  static constexpr bool scale_outputs = S == scaling::scaled;
};

template <int N, dir D, scaling S, bool Aligned>
VEK_INLINE void run(const double* src, double* dst, d2 k) {
  d2 x[N], X[N];
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
    if constexpr (Aligned)
      x[I] = sse::load(src + 2 * I);
    else
      x[I] = sse::load_halves(src + 2 * I);
  });
  transform<N, D, c64_config<S>>(c64_ops{k}, x, X);
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
    if constexpr (Aligned)
      sse::store(dst + 2 * I, X[I]);
    else
      sse::store_halves(dst + 2 * I, X[I]);
  });
}

template <int N, dir D, scaling S>
VEK_INLINE void entry(const vek_complex16* src, vek_complex16* dst, double scale) {
  const double* s = reinterpret_cast<const double*>(src);
  double* d = reinterpret_cast<double*>(dst);
  const d2 k = sse::splat(scale);
  if (((reinterpret_cast<std::uintptr_t>(src) | reinterpret_cast<std::uintptr_t>(dst)) & 15) == 0)
    run<N, D, S, true>(s, d, k);
  else
    run<N, D, S, false>(s, d, k);
}

}  // namespace
}  // namespace vek::dft_small

#define VEK_DFT_C64_DEFINE(name, kind, N, d, sc, R, E)                                              \
  VEK_API void name VEK_DFT_SMALL_PARAMS(kind, sc, R, E) {                                         \
    vek::dft_small::entry<N, vek::dft_small::dir::d, vek::dft_small::scaling::sc>(src, dst, VEK_DFT_SMALL_SCALE_##sc); \
  }
VEK_DFT_SMALL_C64_MEMBERS(VEK_DFT_C64_DEFINE)
