// Element conversions between the primitives' types: floating point to 8-, 16- and 32-bit
// integers with a power-of-two scale factor, a rounding mode and saturation; integers to floating
// point; 64-bit to 32-bit integers with a scale factor; half precision to and from single
// precision and 16-bit integers.
//
// Float to integer. A converted element is x * 2^-sf, rounded, then saturated to the destination
// range; NaN gives 0 (the rounding-mode kernels) or the value of the kernel's table (halving away
// from zero). For -127 <= sf <= 149 the scaling is one multiplication by 2^-sf in the source
// precision; beyond that range it is two multiplications by powers of two that are each normal in
// the source precision, so that 0 stays 0, an infinity keeps its sign and every finite value
// scales as the exact product does. The products are exact wherever the result can be nonzero
// and unsaturated, so the result is the exact scaled value rounded once.
// - Rounding toward zero is the truncating conversion; to nearest with ties to even is the
//   conversion under MXCSR's rounding field set to nearest for the kernel's duration; halves away
//   from zero are formed from the truncated magnitude and its exact fraction, so they hold under
//   any rounding control.
// - MXCSR: a kernel that writes it (rounding field to nearest, denormals-are-zero off, so that
//   subnormal inputs keep their values) writes back the exact word it found at entry before it
//   returns; all flags its own conversions raise are dropped with it. The accesses are fenced
//   (volatile, with a memory clobber): no load of the source may rise above the first write and
//   no store of the destination sink below the last, and this file builds with -frounding-math.
//
// Integer to float, the half-precision conversions and 64-bit to 32-bit integers neither read nor
// write MXCSR; where they round (32s to 32f, the multiplication of single to half) they round by
// the caller's rounding control.
//
// Memory: each kernel reads len source elements and writes len destination elements; source and
// destination must not overlap.
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "primitives/ps_common.hpp"
#include "primitives/ps_convert.hpp"

namespace vek::ps {
namespace {

using s8 = std::int8_t;
using sse::d2;
using sse::f4;
using sse::i4;

// ---- MXCSR ----

constexpr unsigned rounding_field = 0x6000;  // 00 nearest, 11 toward zero
constexpr unsigned denormals_are_zero = 0x0040;

VEK_INLINE unsigned read_mxcsr() {
  unsigned w;
  asm volatile("stmxcsr %0" : "=m"(w) : : "memory");
  return w;
}
VEK_INLINE void write_mxcsr(unsigned w) { asm volatile("ldmxcsr %0" : : "m"(w) : "memory"); }

// For its scope: denormals-are-zero off and, when asked, the rounding field to nearest; at its
// end the entry word back, exactly.
class mxcsr_scope {
 public:
  explicit mxcsr_scope(bool to_nearest) : entry_(read_mxcsr()) {
    unsigned w = entry_ & ~denormals_are_zero;
    if (to_nearest) w &= ~rounding_field;
    if (w != entry_) write_mxcsr(w);
  }
  ~mxcsr_scope() { write_mxcsr(entry_); }
  mxcsr_scope(const mxcsr_scope&) = delete;
  mxcsr_scope& operator=(const mxcsr_scope&) = delete;

 private:
  unsigned entry_;
};

// ---- the destination types ----

// The saturation range of a destination type.
template <class D>
struct int_range {
  static constexpr int lo = std::numeric_limits<D>::min(), hi = std::numeric_limits<D>::max();
};

enum class rounding { toward_zero, nearest_even, half_away };

// ---- the scaling factors ----

// 2^e, for e from -149 to 127 (float) or -1074 to 1023 (double), from its bits: no rounding.
VEK_INLINE float pow2(float, int e) {
  const std::uint32_t b = e >= -126 ? std::uint32_t(e + 127) << 23 : std::uint32_t{1} << (e + 149);
  float x;
  std::memcpy(&x, &b, 4);
  return x;
}
VEK_INLINE double pow2(double, int e) {
  const std::uint64_t b = e >= -1022 ? std::uint64_t(e + 1023) << 52 : std::uint64_t{1} << (e + 1074);
  double x;
  std::memcpy(&x, &b, 8);
  return x;
}

enum class scaling { none, once, twice };

// The scaling of one call: none for sf = 0; one factor 2^-sf for -127 <= sf <= 149; otherwise two
// factors whose product is 2^-sf, with sf first clamped to where every finite nonzero source value
// already gives 0 or saturates (|sf| up to twice the largest normal exponent of S).
template <class S>
struct factors {
  scaling kind = scaling::none;
  S first = 1, second = 1;
  explicit factors(int sf) {
    if (sf == 0) return;
    if (sf >= -127 && sf <= 149) {
      kind = scaling::once;
      first = pow2(S{}, -sf);
      return;
    }
    constexpr int limit = sizeof(S) == 4 ? 254 : 2044;
    const int c = sf < -limit ? -limit : sf > limit ? limit : sf;
    kind = scaling::twice;
    first = pow2(S{}, -(c / 2));
    second = pow2(S{}, -(c - c / 2));
  }
};

template <scaling Sc, class V>
VEK_INLINE V scale(V x, V first, V second) {
  if constexpr (Sc != scaling::none) x = sse::mul(x, first);
  if constexpr (Sc == scaling::twice) x = sse::mul(x, second);
  return x;
}

VEK_INLINE f4 select(f4 mask, f4 a, f4 b) { return sse::bit_or(sse::bit_and(mask, a), sse::bit_andnot(mask, b)); }
VEK_INLINE d2 select(d2 mask, d2 a, d2 b) { return sse::bit_or(sse::bit_and(mask, a), sse::bit_andnot(mask, b)); }
VEK_INLINE i4 select(i4 mask, i4 a, i4 b) { return sse::bit_or(sse::bit_and(mask, a), sse::bit_andnot(mask, b)); }

// ---- four scaled floats to four 32-bit integers within D's range ----

// What a NaN lane becomes before the rounding, so that it rounds to the kernel's NaN result:
// 0 for the rounding-mode kernels; for halving away from zero the upper bound (0 for 16u), and
// for 32s 2^31 with the NaN's sign, which the saturation turns into 2147483647 or -2147483648.
template <class D, rounding Rnd, class R>
constexpr R nan_stand_in() {
  if constexpr (Rnd != rounding::half_away || std::is_same_v<D, u16>)
    return R(0);
  else if constexpr (std::is_same_v<D, s32> && sizeof(R) == 4)
    return R(2147483648.0);
  else
    return R(int_range<D>::hi);
}

template <class D, rounding Rnd>
VEK_INLINE i4 round_lanes(f4 x) {
  const f4 ord = sse::cmp_ord(x, x);
  if constexpr (std::is_same_v<D, s32> && Rnd == rounding::half_away)
    x = select(ord, x, sse::bit_or(sse::splat(nan_stand_in<D, Rnd, float>()), sse::bit_and(x, sse::sign_mask<float>())));
  else
    x = select(ord, x, sse::splat(nan_stand_in<D, Rnd, float>()));
  if constexpr (std::is_same_v<D, s32>) {
    // The conversions give 0x80000000 from 2^31 up; complementing those lanes gives 2147483647.
    const f4 two31 = sse::splat(2147483648.0f);
    if constexpr (Rnd == rounding::half_away) {
      const i4 sign = sse::shift_right_arith32<31>(sse::as_i4(x));
      const f4 a = sse::bit_andnot(sse::sign_mask<float>(), x);
      i4 t = sse::to_i32_trunc(a);
      const f4 frac = sse::sub(a, sse::to_f32(t));  // exact: a below 2^31 minus its integer part
      t = sse::sub_i32(t, sse::as_i4(sse::cmp_ge(frac, sse::splat(0.5f))));
      const i4 r = sse::sub_i32(sse::bit_xor(t, sign), sign);
      return select(sse::as_i4(sse::cmp_ge(a, two31)), sse::bit_xor(sse::splat_i32(INT_MAX), sign), r);
    } else {
      const i4 r = Rnd == rounding::toward_zero ? sse::to_i32_trunc(x) : sse::to_i32(x);
      return sse::bit_xor(r, sse::as_i4(sse::cmp_ge(x, two31)));
    }
  } else {
    // The bounds are integers, so clamping before the rounding is saturating after it.
    x = sse::min(sse::max(x, sse::splat(float(int_range<D>::lo))), sse::splat(float(int_range<D>::hi)));
    if constexpr (Rnd == rounding::half_away) {
      const i4 sign = sse::shift_right_arith32<31>(sse::as_i4(x));
      const f4 a = sse::bit_andnot(sse::sign_mask<float>(), x);
      i4 t = sse::to_i32_trunc(a);
      const f4 frac = sse::sub(a, sse::to_f32(t));
      t = sse::sub_i32(t, sse::as_i4(sse::cmp_ge(frac, sse::splat(0.5f))));
      return sse::sub_i32(sse::bit_xor(t, sign), sign);
    } else {
      return Rnd == rounding::toward_zero ? sse::to_i32_trunc(x) : sse::to_i32(x);
    }
  }
}

// Two scaled doubles to two 32-bit integers in lanes 0 and 1 (lanes 2 and 3 zero). The clamp to
// the 32-bit range is exact in double precision, and so is adding one half below 2^52.
template <rounding Rnd>
VEK_INLINE i4 round_lanes(d2 x) {
  const d2 ord = sse::cmp_ord(x, x);
  x = select(ord, x, sse::splat(nan_stand_in<s32, Rnd, double>()));
  x = sse::min(sse::max(x, sse::splat(-2147483648.0)), sse::splat(2147483647.0));
  if constexpr (Rnd == rounding::half_away) {
    const d2 sign = sse::bit_and(x, sse::sign_mask<double>());
    const d2 a = sse::bit_andnot(sse::sign_mask<double>(), x);
    return sse::to_i32_trunc(sse::bit_or(sse::add(a, sse::splat(0.5)), sign));
  } else {
    return Rnd == rounding::toward_zero ? sse::to_i32_trunc(x) : sse::to_i32(x);
  }
}

template <class D, rounding Rnd, scaling Sc>
VEK_INLINE i4 convert4(const float* p, const factors<float>& k) {
  return round_lanes<D, Rnd>(scale<Sc>(sse::loadu(p), sse::splat(k.first), sse::splat(k.second)));
}
template <class D, rounding Rnd, scaling Sc>
VEK_INLINE i4 convert4(const double* p, const factors<double>& k) {
  const d2 f = sse::splat(k.first), s = sse::splat(k.second);
  const i4 lo = round_lanes<Rnd>(scale<Sc>(sse::loadu(p), f, s));
  const i4 hi = round_lanes<Rnd>(scale<Sc>(sse::loadu(p + 2), f, s));
  return sse::unpacklo_64(lo, hi);
}

// Four 32-bit lanes, already within D's range, narrowed and stored.
template <class D>
VEK_INLINE void store4(D* p, i4 r) {
  if constexpr (std::is_same_v<D, s32>) {
    sse::storeu_i4(p, r);
  } else if constexpr (std::is_same_v<D, s16>) {
    sse::store_pair(p, sse::as_f4(sse::pack_s16(r, r)));
  } else if constexpr (std::is_same_v<D, u16>) {
    // No unsigned 32-to-16 pack before SSE4.1: shift the range down by 32768, pack signed, and
    // flip the top bit back.
    const i4 packed = sse::pack_s16(sse::sub_i32(r, sse::splat_i32(32768)), r);
    sse::store_pair(p, sse::as_f4(sse::bit_xor(packed, sse::splat_i32(int(0x80008000u)))));
  } else if constexpr (std::is_same_v<D, s8>) {
    const i4 w = sse::pack_s16(r, r);
    sse::store_low32(p, sse::pack_s8(w, w));
  } else {
    const i4 w = sse::pack_s16(r, r);
    sse::store_low32(p, sse::pack_u8(w, w));
  }
}

template <class S, class D, rounding Rnd, scaling Sc>
void convert_loop(const S* src, D* dst, i64 len, const factors<S>& k) {
  i64 i = 0;
  for (; i + 4 <= len; i += 4) store4(dst + i, convert4<D, Rnd, Sc>(src + i, k));
  if (i < len) {
    // The last one to three elements through the same lanes, from and to local copies.
    const i64 n = len - i;
    S in[4] = {};
    D out[4];
    std::memcpy(in, src + i, static_cast<std::size_t>(n) * sizeof(S));
    store4(out, convert4<D, Rnd, Sc>(in, k));
    std::memcpy(dst + i, out, static_cast<std::size_t>(n) * sizeof(D));
  }
}

// The float-to-integer kernels: one loop for each scaling, under the MXCSR their rounding needs.
template <class S, class D, rounding Rnd>
void convert_scaled(const S* src, D* dst, int len, int sf) {
  const factors<S> k(sf);
  const mxcsr_scope csr(Rnd == rounding::nearest_even);
  switch (k.kind) {
    case scaling::none: convert_loop<S, D, Rnd, scaling::none>(src, dst, len, k); break;
    case scaling::once: convert_loop<S, D, Rnd, scaling::once>(src, dst, len, k); break;
    case scaling::twice: convert_loop<S, D, Rnd, scaling::twice>(src, dst, len, k); break;
  }
}

// Rounding mode 0 toward zero, any other value to nearest with ties to even.
template <class S, class D>
void convert_by_mode(const S* src, D* dst, int len, int mode, int sf) {
  if (mode == 0)
    convert_scaled<S, D, rounding::toward_zero>(src, dst, len, sf);
  else
    convert_scaled<S, D, rounding::nearest_even>(src, dst, len, sf);
}

// ---- integers to floating point ----

// Exact for 8- and 16-bit sources and for 32s to double; 32s to float rounds by the caller's
// rounding control.
template <class S, class D>
void widen(const S* src, D* dst, int len) {
  for (i64 i = 0; i < len; ++i) dst[i] = static_cast<D>(src[i]);
}

// ---- 64-bit to 32-bit integers, s / 2^sf with halves away from zero, 1 <= sf <= 32 ----

void narrow_64s32s(const std::int64_t* src, s32* dst, int len, int sf) {
  const __int128 half = __int128{1} << (sf - 1);
  for (i64 i = 0; i < len; ++i) {
    const __int128 s = src[i];
    // Exact in 128 bits: 2^(sf-1) - 1, one more for s >= 0, then the arithmetic shift.
    const __int128 r = (s + half - 1 + (s >= 0 ? 1 : 0)) >> sf;
    dst[i] = r > INT_MAX ? INT_MAX : r < INT_MIN ? INT_MIN : static_cast<s32>(r);
  }
}

// ---- half precision ----

VEK_INLINE std::uint32_t bits_of(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, 4);
  return b;
}
VEK_INLINE float float_of(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, 4);
  return x;
}

// Half to single, exact, by integer rebiasing: normal halves get 112 added to their exponent,
// infinity and NaN all eight exponent bits (a NaN comes out quiet, sign and payload kept), and a
// subnormal m * 2^-24 is formed from the integer m, so that no subnormal single value is ever an
// operand and the caller's denormals-are-zero setting cannot touch the result.
VEK_INLINE float half_to_float(u16 h) {
  const std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
  const std::uint32_t exponent = h & 0x7C00u, mantissa = h & 0x03FFu;
  if (exponent == 0) {
    float m = static_cast<float>(mantissa);
    asm("" : "+x"(m));
    return float_of(bits_of(m * float_of(0x33800000u)) | sign);  // 2^-24: exact, normal
  }
  if (exponent == 0x7C00u) return float_of(sign | 0x7F800000u | (mantissa << 13) | (mantissa ? 0x00400000u : 0u));
  return float_of(sign | ((std::uint32_t(h & 0x7FFFu) << 13) + (112u << 23)));
}

// Single to half: the magnitude clamped, multiplied by 2^-112 (magnitudes below 2^-14 become the
// single subnormals whose bits are the half's), then the 13 low bits dropped, rounding to nearest
// with ties to even, or truncating. Subnormal results round twice.
VEK_INLINE u16 float_to_half(float x, bool to_nearest) {
  const std::uint32_t sign = (bits_of(x) >> 16) & 0x8000u;
  float m = float_of(bits_of(x) & 0x7FFFFFFFu);
  std::uint32_t h;
  if (to_nearest) {
    m = m != m ? m : m < 65536.0f ? m : 65536.0f;
    asm("" : "+x"(m));
    const std::uint32_t b = bits_of(m * float_of(0x07800000u));
    h = (b + 0x0FFFu + ((b >> 13) & 1u)) >> 13;
    if (h > 0x7FFFu) h = 0x7FFFu;
  } else {
    const bool finite = (bits_of(x) & 0x7F800000u) != 0x7F800000u;
    const float bound = finite ? float_of(0x477FFFFFu) : 65536.0f;
    m = m != m ? m : m < bound ? m : bound;
    asm("" : "+x"(m));
    h = (bits_of(m * float_of(0x07800000u)) >> 13) & 0x7FFFu;
  }
  return static_cast<u16>(h | sign);
}

// 16-bit integer to half: the exact single value, its 13 low bits rounded away (to nearest with
// ties to even, or truncated), the exponent rebiased by 112; 0 stays 0 and nothing overflows.
VEK_INLINE u16 s16_to_half(s16 v, bool to_nearest) {
  const std::uint32_t sign = v < 0 ? 0x8000u : 0u;
  const std::uint32_t mag = static_cast<std::uint32_t>(v < 0 ? -int(v) : int(v));
  if (mag == 0) return static_cast<u16>(sign);
  std::uint32_t p = bits_of(static_cast<float>(mag));  // exact: at most 2^15
  if (to_nearest) p += 0x0FFFu + ((p >> 13) & 1u);
  return static_cast<u16>(((p - (112u << 23)) >> 13) | sign);
}

// Half to 16-bit integer: value * 2^-sf, truncated (mode 0) or rounded by the caller's rounding
// control, saturated; NaN gives 0 and an infinity saturates by its sign. The half's value is
// exact in single precision and so is its product with 2^-sf for |sf| <= 64; beyond, every
// finite input already gives 0 (sf > 16) or saturates (sf < -39) at the clamped factor.
void half_to_s16(const u16* src, s16* dst, int len, int mode, int sf) {
  const int c = sf < -64 ? -64 : sf > 64 ? 64 : sf;
  const float k = pow2(0.0f, -c);
  for (i64 i = 0; i < len; ++i) {
    float x = half_to_float(src[i]);
    if (x != x) x = 0.0f;
    x *= k;
    x = x < -32768.0f ? -32768.0f : x > 32767.0f ? 32767.0f : x;
    const f4 v = sse::set_low(x);
    dst[i] = static_cast<s16>(_mm_cvtsi128_si32(mode == 0 ? sse::to_i32_trunc(v) : sse::to_i32(v)));
  }
}

}  // namespace
}  // namespace vek::ps

using namespace vek::ps;

// ---- the exported kernels ----

#define VEK_CNVRT_MODE(name, S, D) \
  VEK_API void name(const S* src, D* dst, int len, int mode, int sf) { convert_by_mode(src, dst, len, mode, sf); }
#define VEK_CNVRT_FIN(name, S, D) \
  VEK_API void name(const S* src, D* dst, int len, int sf) { convert_scaled<S, D, rounding::half_away>(src, dst, len, sf); }
#define VEK_CNVRT_WIDEN(name, S, D) \
  VEK_API void name(const S* src, D* dst, int len) { widen(src, dst, len); }

VEK_CNVRT_MODE(zq_ownzorsCnvrt_32f8s_Sfs, float, std::int8_t)
VEK_CNVRT_MODE(zq_ownzorsCnvrt_32f8u_Sfs, float, std::uint8_t)
VEK_CNVRT_MODE(zq_ownzorsCnvrt_32f16s_Sfs, float, std::int16_t)
VEK_CNVRT_MODE(zq_ownzorsCnvrt_32f16u_Sfs, float, std::uint16_t)
VEK_CNVRT_MODE(zq_ownzorsCnvrt_32f32s_Sfs, float, std::int32_t)
VEK_CNVRT_MODE(zq_ownzorsCnvrt_64f32s_Sfs, double, std::int32_t)

VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_32f8s_Sfs, float, std::int8_t)
VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_32f8u_Sfs, float, std::uint8_t)
VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_32f16s_Sfs, float, std::int16_t)
VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_32f16u_Sfs, float, std::uint16_t)
VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_32f32s_Sfs, float, std::int32_t)
VEK_CNVRT_FIN(zq_ownzorsCnvrtFin_64f32s_Sfs, double, std::int32_t)

VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_8s32f, std::int8_t, float)
VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_8u32f, std::uint8_t, float)
VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_16s32f, std::int16_t, float)
VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_16u32f, std::uint16_t, float)
VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_32s32f, std::int32_t, float)
VEK_CNVRT_WIDEN(zq_ownzorsCnvrt_32s64f, std::int32_t, double)

VEK_API void zq_ownsConvert_64s32s_SfPosFin_J5(const std::int64_t* src, std::int32_t* dst, int len, int sf) {
  narrow_64s32s(src, dst, len, sf);
}

VEK_API void zq_ownzorsCnvrt_16s16f(const std::int16_t* src, std::uint16_t* dst, int len, int mode) {
  for (vek::i64 i = 0; i < len; ++i) dst[i] = s16_to_half(src[i], mode != 0);
}
VEK_API void zq_ownzorsCnvrt_16f32f(const std::uint16_t* src, float* dst, int len) {
  for (vek::i64 i = 0; i < len; ++i) dst[i] = half_to_float(src[i]);
}
VEK_API void zq_ownzorsCnvrt_32f16f_Asm(const float* src, std::uint16_t* dst, int len, int mode) {
  for (vek::i64 i = 0; i < len; ++i) dst[i] = float_to_half(src[i], mode != 0);
}
VEK_API void zq_ownzorsCnvrt_16f16s_Asm(const std::uint16_t* src, std::int16_t* dst, int len, int mode, int sf) {
  half_to_s16(src, dst, len, mode, sf);
}

// ---- the public operations ----

VEK_API status zq_zorsConvert_16s32f(const std::int16_t* src, float* dst, int len) {
  if (!src || !dst) return null_pointer;
  if (len < 1) return bad_size;
  zq_ownzorsCnvrt_16s32f(src, dst, len);
  return ok;
}

// Modes 0 and 1 go to the rounding-mode kernel; any other value halves away from zero, under
// rounding toward zero set through the core for the call (and left in place when the caller had
// it already).
VEK_API status zq_zorsConvert_32f16s_Sfs(const float* src, std::int16_t* dst, int len, int rounding_mode, int sf) {
  if (!src || !dst) return null_pointer;
  if (len < 1) return bad_size;
  if (rounding_mode == 0 || rounding_mode == 1) {
    zq_ownzorsCnvrt_32f16s_Sfs(src, dst, len, rounding_mode, sf);
  } else {
    const unsigned previous = zor_set_rc_ssx(0x6000u);
    zq_ownzorsCnvrtFin_32f16s_Sfs(src, dst, len, sf);
    if ((previous & 0x6000u) != 0x6000u) zor_set_rc_ssx(previous);
  }
  return ok;
}
