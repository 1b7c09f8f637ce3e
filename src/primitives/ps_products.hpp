// Element-wise complex products d[k] = a[k] * b[k] (or a[k] * conj(b[k])) over arrays of
// interleaved (re, im) pairs, for single and double complex values.
//
// Order of roundings, the same for every element whichever path it takes: with a = (ar, ai) and
// b = (br, bi),
//   re = ar*br - ai*bi,   im = ai*br + ar*bi,
// four rounded products, then one rounded difference and one rounded sum, the first operand's
// product first in each (the interleaved form: a times the duplicated real parts of b, add-subtract
// the pair-swapped a times the duplicated imaginary parts). A single element goes through the same
// register formula as a pass, so a vector pass and a single element agree bit for bit, NaN
// payloads included. The conjugating form negates bi first (exactly), which gives
//   re = ar*br + ai*bi,   im = ai*br - ar*bi.
//
// Memory: reads len elements of a and b, writes len elements of d; d may be b (the in-place forms).
// The streaming stores of the large sweeps are followed by a store fence.
#pragma once

#include "common/sse.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::ps {

// How a kernel runs its sweep.
struct product_rules {
  i64 singles_below;  // fewer elements than this go one at a time
  bool align_dst;     // single elements first until d is on 16 bytes (when d is on a whole element)
  // Stores bypass the caches when more passes than this remain (0: never) and:
  enum class stream_if { never, dst_and_a_source_on16, dst_on16_src_on8 } stream_when;
  i64 stream_over;
};

// The pair products behind the spectrum products: the destination aligned first, cached stores.
inline constexpr product_rules pair_rules{
    .singles_below = 0, .align_dst = true, .stream_when = product_rules::stream_if::never, .stream_over = 0};

// Whether the second operand is conjugated.
enum class second { plain, conjugated };

// The product of the complex values in a and b (two single-complex pairs, or one double-complex).
template <second B, class V>
VEK_INLINE V complex_product(V a, V b) {
  if constexpr (B == second::conjugated) b = sse::conj(b);
  return sse::addsub(sse::mul(a, sse::dup_re(b)), sse::mul(sse::swap_parts(a), sse::dup_im(b)));
}

// One element at any address.
template <second B, class R>
VEK_INLINE void product_one(const R* a, const R* b, R* d) {
  if constexpr (sizeof(R) == 4)
    sse::store_pair(d, complex_product<B>(sse::load_pair(a), sse::load_pair(b)));
  else
    sse::storeu_as(d, complex_product<B>(sse::loadu_as<R>(a), sse::loadu_as<R>(b)));
}

// passes of two registers from the parts arrays a, b, d.
template <second B, bool AlA, bool AlB, put P, class R>
VEK_INLINE void product_passes(const R* a, const R* b, R* d, i64 passes) {
  constexpr int L = sse::lanes<R>;
  for (i64 i = 0; i < passes; ++i, a += 2 * L, b += 2 * L, d += 2 * L) {
    const auto a0 = sse::load<AlA>(a), a1 = sse::load<AlA>(a + L);
    const auto b0 = sse::load<AlB>(b), b1 = sse::load<AlB>(b + L);
    store_by<P>(d, complex_product<B>(a0, b0));
    store_by<P>(d + L, complex_product<B>(a1, b1));
  }
}

template <second B, class R>
void complex_products(const complex_t<R>* ca, const complex_t<R>* cb, complex_t<R>* cd, i64 n,
                      const product_rules& rule) {
  using C = complex_t<R>;
  const R* a = reinterpret_cast<const R*>(ca);
  const R* b = reinterpret_cast<const R*>(cb);
  R* d = reinterpret_cast<R*>(cd);
  constexpr i64 per_pass = 32 / sizeof(C);  // two registers
  i64 k = 0;
  if (n < rule.singles_below) {
    for (; k < n; ++k) product_one<B>(a + 2 * k, b + 2 * k, d + 2 * k);
    return;
  }
  if (rule.align_dst && on(d, sizeof(C)))
    for (; k < n && !on16(d + 2 * k); ++k) product_one<B>(a + 2 * k, b + 2 * k, d + 2 * k);
  const i64 passes = (n - k) / per_pass;
  const R *pa = a + 2 * k, *pb = b + 2 * k;
  R* pd = d + 2 * k;
  using S = product_rules::stream_if;
  bool stream = rule.stream_when != S::never && passes > rule.stream_over && on16(pd);
  if (rule.stream_when == S::dst_and_a_source_on16) stream = stream && (on16(pa) || on16(pb));
  if (rule.stream_when == S::dst_on16_src_on8) stream = stream && on(pa, 8);
  with_flags(
      [&](auto al_a, auto al_b, auto al_d, auto st) VEK_INLINE_LAMBDA {
        constexpr put P = st ? put::streaming : al_d ? put::aligned : put::unaligned;
        product_passes<B, al_a, al_b, P>(pa, pb, pd, passes);
        if constexpr (P == put::streaming) sse::store_fence();
      },
      on16(pa), on16(pb), on16(pd), stream);
  for (k += passes * per_pass; k < n; ++k) product_one<B>(a + 2 * k, b + 2 * k, d + 2 * k);
}

}  // namespace vek::ps
