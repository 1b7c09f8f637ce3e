// The split-complex DFT codelets zq_ownscrDFTfwd_<N>[_scale]_64f / _32f, zq_ownscrDFTinv_<N>_64f /
// _32f and zq_ownscDFTinv_<N>_scale_64f / _32f (the scaled inverse members carry no r).
//
// Scalar arithmetic in the member's precision, the real parts and the imaginary parts apart, one
// rounding per operation; the constants are scalars of that precision (a float member stores the
// rounding of the double). The operations of each member are those of dft_complex.hpp with:
// - every sum leader first: Y_0 = ((y_0 + s_1) + s_2) + ..., A_j = ((c s_1 + y_0) + c s_2) + ...,
//   except the first-stage groups after group 0 of the scaled members of lengths 10, 14 and 15,
//   which sum leader last: ((s_1 + s_2) + ...) + y_0 and ((c s_1 + c s_2) + ...) + y_0;
// - the sine term of d is s^ d with s^ = -sin stored, on both parts (U_j their signed sum), and
//   Y_j = (Re A_j - Im U_j, Im A_j + Re U_j), Y_(p-j) = (Re A_j + Im U_j, Im A_j - Re U_j);
// - the 4-point rule's b + (-i f) as (Re b + Im f, Im b - Re f), b - (-i f) as (Re b - Im f,
//   Im b + Re f);
// - the rotation of length 9 forward as (c Re y - s^ Im y, s^ Re y + c Im y), inverse as
//   (c Re y + s^ Im y, c Im y - s^ Re y);
// - a scaled member multiplies the leader, the pair sums and the pair differences of its first
//   stage by the scale (scale * v), 2N products, and nothing else: with scale 1 it gives its plain
//   member's output bit for bit except at the lengths 10, 14 and 15.
// All 2N inputs are read before the first store (dstRe may equal srcRe with dstIm equal to srcIm).
#include "common/vek_types.hpp"
#include "primitives/dft_small/dft_complex.hpp"
#include "primitives/dft_small/dft_small.h"

namespace vek::dft_small {
namespace {

template <class R>
struct parts {
  R re, im;
};

template <class R>
struct split_ops {
  using V = parts<R>;
  static constexpr bool sums_apart = false;
  R k;  // the scale

  VEK_INLINE V add(V a, V b) const { return {a.re + b.re, a.im + b.im}; }
  VEK_INLINE V sub(V a, V b) const { return {a.re - b.re, a.im - b.im}; }
  template <int P, int M>
  VEK_INLINE V cos(V v) const {
    return {scalar_cos<R, P, M> * v.re, scalar_cos<R, P, M> * v.im};
  }
  template <int P, int M>
  VEK_INLINE V sine(V d) const {
    return {scalar_nsin<R, P, M> * d.re, scalar_nsin<R, P, M> * d.im};
  }
  VEK_INLINE V join_plus(V a, V u) const { return {a.re - u.im, a.im + u.re}; }
  VEK_INLINE V join_minus(V a, V u) const { return {a.re + u.im, a.im - u.re}; }
  VEK_INLINE V quarter_plus(V b, V f) const { return {b.re + f.im, b.im - f.re}; }
  VEK_INLINE V quarter_minus(V b, V f) const { return {b.re - f.im, b.im + f.re}; }
  template <int M, dir D>
  VEK_INLINE V rotate(V y) const {
    constexpr R c = scalar_cos<R, 9, M>, s = scalar_nsin<R, 9, M>;
    if constexpr (D == dir::fwd)
      return {c * y.re - s * y.im, s * y.re + c * y.im};
    else
      return {c * y.re + s * y.im, c * y.im - s * y.re};
  }
  VEK_INLINE V scale(V v) const { return {k * v.re, k * v.im}; }
};

template <scaling S>
struct split_config {
  static constexpr leader lead_first_group = leader::first;
  template <int N>
  static constexpr leader lead_later_groups = S == scaling::scaled && (N == 10 || N == 14 || N == 15) ? leader::last : leader::first;
  static constexpr leader lead_second_stage = leader::first;
  static constexpr bool scale_inputs = S == scaling::scaled;
  template <int N>
  static constexpr bool scale_columns = false;
  template <int N>
  static constexpr bool scale_outputs = false;
};

template <int N, dir D, scaling S, class R>
VEK_INLINE void entry(const R* src_re, const R* src_im, R* dst_re, R* dst_im, R scale) {
  parts<R> x[N], X[N];
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA { x[I] = {src_re[I], src_im[I]}; });
  transform<N, D, split_config<S>>(split_ops<R>{scale}, x, X);
  static_for<N>([&](auto I) VEK_INLINE_LAMBDA {
    dst_re[I] = X[I].re;
    dst_im[I] = X[I].im;
  });
}

}  // namespace
}  // namespace vek::dft_small

#define VEK_DFT_SPLIT_DEFINE(name, kind, N, d, sc, R, E)                                            \
  VEK_API void name VEK_DFT_SMALL_PARAMS(kind, sc, R, E) {                                         \
    vek::dft_small::entry<N, vek::dft_small::dir::d, vek::dft_small::scaling::sc, R>(srcRe, srcIm, dstRe, dstIm, \
                                                                                     VEK_DFT_SMALL_SCALE_##sc); \
  }
VEK_DFT_SMALL_CR64_MEMBERS(VEK_DFT_SPLIT_DEFINE)
VEK_DFT_SMALL_CR32_MEMBERS(VEK_DFT_SPLIT_DEFINE)
