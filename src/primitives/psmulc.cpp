// Products with a real constant: dst[k] = src[k] * factor (single precision, out of place) and
// srcDst[k] = srcDst[k] * factor (single and double precision, in place).
//
// Each element is one rounded product, the array element first, whatever the path.
//
// The checked entries hand the special factors on before any arithmetic: a factor equal to 1 copies
// (out of place) or returns at once without touching memory (in place), so every bit pattern,
// signalling NaNs included, stays as it was; a factor equal to 0 of either sign zeroes the
// destination, +0.0 everywhere whatever the source holds. A NaN factor is no special case.
//
// The kernels' sweep: fewer than singles_below elements one at a time; otherwise, when the
// destination lies on its element grid, single elements until it is on 16 bytes, then passes of two
// registers (8 floats, 4 doubles), then the last elements one at a time. Out of place, the passes
// store past the caches when the source is on 16 bytes too and more than 16,384 passes remain, and
// end with a store fence; in place, each pass hints the line 64 bytes ahead toward the first-level
// cache only (non-temporal prefetch) when the passes cover more elements than prefetch_over.
#include "common/unaligned.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::ps {
namespace {

struct scale_rules {
  i64 singles_below;
  i64 stream_over;    // passes; 0: never
  i64 prefetch_over;  // elements covered by the passes; 0: never
};
constexpr scale_rules scale_32f{.singles_below = 11, .stream_over = 16384, .prefetch_over = 0};
constexpr scale_rules scale_32f_in_place{.singles_below = 11, .stream_over = 0, .prefetch_over = 262144};
constexpr scale_rules scale_64f_in_place{.singles_below = 5, .stream_over = 0, .prefetch_over = 131072};

template <class R>
VEK_INLINE void scale_one(const R* s, R f, R* d) {
  vek::store(d, vek::load(s) * f);
}

template <bool AlS, put P, bool Prefetch, class R>
VEK_INLINE void scale_passes(const R* s, sse::reg<R> f, R* d, i64 passes) {
  constexpr int L = sse::lanes<R>;
  for (i64 i = 0; i < passes; ++i, s += 2 * L, d += 2 * L) {
    if constexpr (Prefetch) sse::prefetch_nta_at(reinterpret_cast<std::uintptr_t>(s) + 64);
    const auto v0 = sse::load<AlS>(s), v1 = sse::load<AlS>(s + L);
    store_by<P>(d, sse::mul(v0, f));
    store_by<P>(d + L, sse::mul(v1, f));
  }
}

template <class R>
void scale(const R* s, R f, R* d, i64 n, const scale_rules& rule) {
  constexpr i64 per_pass = 2 * sse::lanes<R>;
  i64 k = 0;
  if (n >= rule.singles_below) {
    if (on(d, sizeof(R)))
      for (; !on16(d + k); ++k) scale_one(s + k, f, d + k);
    const i64 passes = (n - k) / per_pass;
    const bool stream = rule.stream_over > 0 && passes > rule.stream_over && on16(s + k) && on16(d + k);
    const bool prefetch = rule.prefetch_over > 0 && passes * per_pass > rule.prefetch_over;
    with_flags(
        [&](auto al_s, auto al_d, auto st, auto pf) VEK_INLINE_LAMBDA {
          constexpr put P = st ? put::streaming : al_d ? put::aligned : put::unaligned;
          scale_passes<al_s, P, pf>(s + k, sse::splat(f), d + k, passes);
          if constexpr (P == put::streaming) sse::store_fence();
        },
        on16(s + k), on16(d + k), stream, prefetch);
    k += passes * per_pass;
  }
  for (; k < n; ++k) scale_one(s + k, f, d + k);
}

}  // namespace
}  // namespace vek::ps

using vek::ps::check_args;

VEK_API void zq_ownsMulC_32f(const float* src, float factor, float* dst, int len) {
  vek::ps::scale(src, factor, dst, len, vek::ps::scale_32f);
}
VEK_API void zq_ownsMulC_32f_I(float factor, float* srcDst, int len) {
  vek::ps::scale(srcDst, factor, srcDst, len, vek::ps::scale_32f_in_place);
}
VEK_API void zq_ownsMulC_64f_I(double factor, double* srcDst, int len) {
  vek::ps::scale(srcDst, factor, srcDst, len, vek::ps::scale_64f_in_place);
}

VEK_API int zq_zorsMulC_32f(const float* src, float factor, float* dst, int len) {
  if (const int st = check_args(len, src, dst); st != vek::ps::ok) return st;
  if (factor == 1.0f) return zq_zorsCopy_32f(src, dst, len);
  if (factor == 0.0f) return zq_zorsZero_32f(dst, len);
  zq_ownsMulC_32f(src, factor, dst, len);
  return vek::ps::ok;
}

// The in-place entries of both precisions, with their zero entries.
#define VEK_PS_SCALE_IN_PLACE(name, kernel, R, zero)    \
  VEK_API int name(R factor, R* srcDst, int len) {      \
    const int st = check_args(len, srcDst);             \
    if (st != vek::ps::ok || factor == R(1)) return st; \
    if (factor == R(0)) return zero(srcDst, len);       \
    kernel(factor, srcDst, len);                        \
    return vek::ps::ok;                                 \
  }
VEK_PS_SCALE_IN_PLACE(zq_zorsMulC_32f_I, zq_ownsMulC_32f_I, float, zq_zorsZero_32f)
VEK_PS_SCALE_IN_PLACE(zq_zorsMulC_64f_I, zq_ownsMulC_64f_I, double, zq_zorsZero_64f)
