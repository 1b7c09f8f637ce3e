// The 16-byte registers of the edition (SSE2, SSE3, SSSE3) and one name per instruction sequence.
//
// Every kernel that works on vector registers uses these names; a file that needs something more
// builds it from them next to its use. The rules:
// - Nothing here fuses or reorders arithmetic. add(a, b) is one addition with a as the first
//   operand, mul(a, b) one multiplication; the order and the operands of each rounding are part of
//   what a kernel promises, so they stay visible at the call.
// - Lane j of a register is the element at the j-th lowest address once the register is stored.
//   set_lanes takes its arguments in that order (the _mm_set_* intrinsics take them reversed).
// - Loads and stores name their alignment: load/store need a 16-byte boundary, loadu/storeu take
//   any address, load<Aligned>/store<Aligned> choose at compile time. The half-register forms
//   that take a typed pointer (load_low, load_dup, store_low, store_high, load_halves, ...) need
//   an address on the element grid: the compiler's headers dereference the element pointer. The
//   eight-byte forms on void pointers (load_pair, store_pair, store_low_pair, store_high_pair,
//   load_high_half of an f4) move raw bytes and take any address.
// - Complex lanes are (re, im) pairs: two single-complex values in an f4, one double-complex value
//   in a d2. swap_parts, dup_re, dup_im and conj_mask work on those pairs.
//
// The types are the compiler's own vector types, so the operators of GCC's vector extension stay
// available; the kernels do not use them, since they hide which instruction a line becomes.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>
#include <tmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"

namespace vek::sse {

using f4 = __m128;   // four floats, or two single-complex values
using d2 = __m128d;  // two doubles, or one double-complex value
using i4 = __m128i;  // integer lanes (masks, 64-bit moves)

// ---- the register of an element type ----

template <class R>
struct reg_of;
template <>
struct reg_of<float> {
  using type = f4;
};
template <>
struct reg_of<double> {
  using type = d2;
};
// The register that holds lanes of R (float or double).
template <class R>
using reg = typename reg_of<R>::type;
// The element type of a register. Found through overloads rather than a class template, since a
// vector type as a template argument loses its attributes.
float elem_fn(f4);
double elem_fn(d2);
template <class V>
using elem = decltype(elem_fn(V{}));
// Lanes of R in one register: 4 floats, 2 doubles.
template <class R>
inline constexpr int lanes = static_cast<int>(16 / sizeof(R));

// ---- making registers ----

template <class R>
VEK_INLINE reg<R> zero() {
  if constexpr (sizeof(R) == 4)
    return _mm_setzero_ps();
  else
    return _mm_setzero_pd();
}
VEK_INLINE f4 splat(float x) { return _mm_set1_ps(x); }
VEK_INLINE d2 splat(double x) { return _mm_set1_pd(x); }
// Lanes in address order: x0 is lane 0.
VEK_INLINE f4 set_lanes(float x0, float x1, float x2, float x3) { return _mm_set_ps(x3, x2, x1, x0); }
VEK_INLINE d2 set_lanes(double x0, double x1) { return _mm_set_pd(x1, x0); }
// x in lane 0, zeros in the others.
VEK_INLINE f4 set_low(float x) { return _mm_set_ss(x); }
VEK_INLINE d2 set_low(double x) { return _mm_set_sd(x); }
// A register with the sign bit alone in every lane (-0.0): xor with it negates, andnot with it
// takes the absolute value.
template <class R>
VEK_INLINE reg<R> sign_mask() {
  return splat(R(-0.0));
}
// The sign bit in the imaginary lane of every complex pair: xor with it conjugates.
template <class R>
VEK_INLINE reg<R> conj_mask() {
  if constexpr (sizeof(R) == 4)
    return _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f);
  else
    return _mm_set_pd(-0.0, 0.0);
}
// The lanes whose bit is set in Keep all ones, the others zero (bit j for lane j).
template <class R, unsigned Keep>
VEK_INLINE reg<R> lane_mask() {
  if constexpr (sizeof(R) == 4)
    return _mm_castsi128_ps(_mm_set_epi32(Keep & 8 ? -1 : 0, Keep & 4 ? -1 : 0, Keep & 2 ? -1 : 0, Keep & 1 ? -1 : 0));
  else
    return _mm_castsi128_pd(_mm_set_epi64x(Keep & 2 ? -1 : 0, Keep & 1 ? -1 : 0));
}

// Integer lanes: x in every 32-bit lane; x0 in the low and x1 in the high eight bytes.
VEK_INLINE i4 splat_i32(std::int32_t x) { return _mm_set1_epi32(x); }
VEK_INLINE i4 set_i64_lanes(std::int64_t x0, std::int64_t x1) { return _mm_set_epi64x(x1, x0); }

// ---- whole-register loads and stores ----

VEK_INLINE f4 load(const float* p) { return _mm_load_ps(p); }
VEK_INLINE d2 load(const double* p) { return _mm_load_pd(p); }
VEK_INLINE f4 loadu(const float* p) { return _mm_loadu_ps(p); }
VEK_INLINE d2 loadu(const double* p) { return _mm_loadu_pd(p); }
template <bool Aligned, class R>
VEK_INLINE reg<R> load(const R* p) {
  if constexpr (Aligned)
    return load(p);
  else
    return loadu(p);
}
VEK_INLINE void store(float* p, f4 v) { _mm_store_ps(p, v); }
VEK_INLINE void store(double* p, d2 v) { _mm_store_pd(p, v); }
VEK_INLINE void storeu(float* p, f4 v) { _mm_storeu_ps(p, v); }
VEK_INLINE void storeu(double* p, d2 v) { _mm_storeu_pd(p, v); }
template <bool Aligned, class R>
VEK_INLINE void store(R* p, reg<R> v) {
  if constexpr (Aligned)
    store(p, v);
  else
    storeu(p, v);
}
// Sixteen bytes at any address, whatever the pointer's own type (complex arrays, arrays that lie
// off their element grid).
template <class R>
VEK_INLINE reg<R> loadu_as(const void* p) {
  return loadu(static_cast<const R*>(p));
}
VEK_INLINE void storeu_as(void* p, f4 v) { _mm_storeu_ps(static_cast<float*>(p), v); }
VEK_INLINE void storeu_as(void* p, d2 v) { _mm_storeu_pd(static_cast<double*>(p), v); }
// A store that bypasses the caches (16-byte boundary required).
VEK_INLINE void stream(float* p, f4 v) { _mm_stream_ps(p, v); }
VEK_INLINE void stream(double* p, d2 v) { _mm_stream_pd(p, v); }
// The same at a 16-byte boundary whatever the pointer's own type.
VEK_INLINE void stream_as(void* p, f4 v) { _mm_stream_ps(static_cast<float*>(p), v); }
VEK_INLINE void stream_as(void* p, d2 v) { _mm_stream_pd(static_cast<double*>(p), v); }
// Sixteen bytes as an integer register (movdqa, movdqu): bit patterns that move without being
// read as floating-point values.
VEK_INLINE i4 load_i4(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
VEK_INLINE i4 loadu_i4(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
VEK_INLINE void store_i4(void* p, i4 v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
VEK_INLINE void storeu_i4(void* p, i4 v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// ---- partial loads and stores (typed pointers on their element grid; void pointers anywhere) ----

// p[0] in lane 0, zeros in the others (movss, movsd).
VEK_INLINE f4 load_low(const float* p) { return _mm_load_ss(p); }
VEK_INLINE d2 load_low(const double* p) { return _mm_load_sd(p); }
// p[0] in every lane (movddup for doubles; a load and a shuffle for floats).
VEK_INLINE d2 load_dup(const double* p) { return _mm_loaddup_pd(p); }
VEK_INLINE f4 load_dup(const float* p) { return _mm_load1_ps(p); }
// The eight bytes at p in the low half, zeros in the high half (movq): two floats, one
// single-complex value.
VEK_INLINE f4 load_pair(const void* p) { return _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(p))); }
// v with its low eight bytes replaced by those at p (movlps, movlpd).
VEK_INLINE f4 load_low_half(f4 v, const void* p) { return _mm_loadl_pi(v, static_cast<const __m64*>(p)); }
VEK_INLINE d2 load_low_half(d2 v, const double* p) { return _mm_loadl_pd(v, p); }
// v with its high eight bytes replaced by those at p (movhps, movhpd).
VEK_INLINE f4 load_high_half(f4 v, const void* p) { return _mm_loadh_pi(v, static_cast<const __m64*>(p)); }
VEK_INLINE d2 load_high_half(d2 v, const double* p) { return _mm_loadh_pd(v, p); }
// Sixteen bytes read as two eight-byte halves (movq + movhps, movsd + movhpd): for a row that may
// end on an eight-byte boundary of an unmapped page.
VEK_INLINE f4 load_halves(const float* p) { return load_high_half(load_pair(p), p + 2); }
VEK_INLINE d2 load_halves(const double* p) { return load_high_half(load_low(p), p + 1); }
// Lane 0 into p[0] (movss, movsd).
VEK_INLINE void store_low(float* p, f4 v) { _mm_store_ss(p, v); }
VEK_INLINE void store_low(double* p, d2 v) { _mm_store_sd(p, v); }
// The high lane of a d2 into p[0] (movhpd).
VEK_INLINE void store_high(double* p, d2 v) { _mm_storeh_pd(p, v); }
// The low eight bytes into p (movq), the high eight bytes into p (movhps).
VEK_INLINE void store_pair(void* p, f4 v) { _mm_storel_epi64(static_cast<__m128i*>(p), _mm_castps_si128(v)); }
VEK_INLINE void store_high_pair(void* p, f4 v) { _mm_storeh_pi(static_cast<__m64*>(p), v); }
VEK_INLINE void store_halves(float* p, f4 v) {
  store_pair(p, v);
  store_high_pair(p + 2, v);
}
VEK_INLINE void store_halves(double* p, d2 v) {
  store_low(p, v);
  store_high(p + 1, v);
}
// Lane 0 as a scalar.
VEK_INLINE float low(f4 v) { return _mm_cvtss_f32(v); }
VEK_INLINE double low(d2 v) { return _mm_cvtsd_f64(v); }
// The low eight bytes into p (movlps): with store_high_pair, a register stored as two halves the
// way the single-complex kernels write a pair of elements at a multiple of 8 bytes.
VEK_INLINE void store_low_pair(void* p, f4 v) { _mm_storel_pi(static_cast<__m64*>(p), v); }
// The integer-lane store that bypasses the caches (movntdq, 16-byte boundary), for bytes that move
// as raw bits.
VEK_INLINE void stream_i4(void* p, i4 v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }
// Sixteen zero bytes as integer lanes (pxor).
VEK_INLINE i4 zero_i4() { return _mm_setzero_si128(); }
// Orders every earlier store of the thread, the cache-bypassing ones included, before any later
// store (sfence): each loop of stream stores ends with it.
VEK_INLINE void store_fence() { _mm_sfence(); }

// ---- arithmetic, lane by lane, one rounding each ----

VEK_INLINE f4 add(f4 a, f4 b) { return _mm_add_ps(a, b); }
VEK_INLINE d2 add(d2 a, d2 b) { return _mm_add_pd(a, b); }
VEK_INLINE f4 sub(f4 a, f4 b) { return _mm_sub_ps(a, b); }
VEK_INLINE d2 sub(d2 a, d2 b) { return _mm_sub_pd(a, b); }
VEK_INLINE f4 mul(f4 a, f4 b) { return _mm_mul_ps(a, b); }
VEK_INLINE d2 mul(d2 a, d2 b) { return _mm_mul_pd(a, b); }
VEK_INLINE f4 div(f4 a, f4 b) { return _mm_div_ps(a, b); }
VEK_INLINE d2 div(d2 a, d2 b) { return _mm_div_pd(a, b); }
VEK_INLINE f4 sqrt(f4 a) { return _mm_sqrt_ps(a); }
VEK_INLINE d2 sqrt(d2 a) { return _mm_sqrt_pd(a); }
// Even lanes a - b, odd lanes a + b (addsubps, addsubpd): the real and imaginary parts of a
// complex product in one instruction.
VEK_INLINE f4 addsub(f4 a, f4 b) { return _mm_addsub_ps(a, b); }
VEK_INLINE d2 addsub(d2 a, d2 b) { return _mm_addsub_pd(a, b); }
// Sums of neighbouring lanes: (a0 + a1, a2 + a3, b0 + b1, b2 + b3); (a0 + a1, b0 + b1).
VEK_INLINE f4 hadd(f4 a, f4 b) { return _mm_hadd_ps(a, b); }
VEK_INLINE d2 hadd(d2 a, d2 b) { return _mm_hadd_pd(a, b); }
// Lane 0 only, the others of a kept (addss, addsd, mulss, mulsd, subss, subsd).
VEK_INLINE f4 add_low(f4 a, f4 b) { return _mm_add_ss(a, b); }
VEK_INLINE d2 add_low(d2 a, d2 b) { return _mm_add_sd(a, b); }
VEK_INLINE f4 sub_low(f4 a, f4 b) { return _mm_sub_ss(a, b); }
VEK_INLINE d2 sub_low(d2 a, d2 b) { return _mm_sub_sd(a, b); }
VEK_INLINE f4 mul_low(f4 a, f4 b) { return _mm_mul_ss(a, b); }
VEK_INLINE d2 mul_low(d2 a, d2 b) { return _mm_mul_sd(a, b); }
// minps/maxps: the second operand when either is NaN or both are zeros.
VEK_INLINE f4 min(f4 a, f4 b) { return _mm_min_ps(a, b); }
VEK_INLINE d2 min(d2 a, d2 b) { return _mm_min_pd(a, b); }
VEK_INLINE f4 max(f4 a, f4 b) { return _mm_max_ps(a, b); }
VEK_INLINE d2 max(d2 a, d2 b) { return _mm_max_pd(a, b); }
// Differences of neighbouring lanes: (a0 - a1, a2 - a3, b0 - b1, b2 - b3); (a0 - a1, b0 - b1).
VEK_INLINE f4 hsub(f4 a, f4 b) { return _mm_hsub_ps(a, b); }
VEK_INLINE d2 hsub(d2 a, d2 b) { return _mm_hsub_pd(a, b); }
// sqrt(b0) in lane 0, a1 in lane 1 (sqrtsd).
VEK_INLINE d2 sqrt_low(d2 a, d2 b) { return _mm_sqrt_sd(a, b); }
// Lanes 0 and 1 of v widened to double (cvtps2pd): exact.
VEK_INLINE d2 widen_low(f4 v) { return _mm_cvtps_pd(v); }
// The two lanes of v rounded to float (cvtpd2ps, by MXCSR) in lanes 0 and 1; lanes 2 and 3 zero.
VEK_INLINE f4 narrow(d2 v) { return _mm_cvtpd_ps(v); }
// The processor's estimate of 1 / a in every lane (rcpps; relative error at most 1.5 * 2^-12): a
// result below 2^-126 may come out as 0 and a subnormal a may be read as 0, and an emulator may
// return the exact reciprocal, so the bits depend on the processor.
VEK_INLINE f4 rcp(f4 a) { return _mm_rcp_ps(a); }
// The same in lane 0, the others of a kept (rcpss).
VEK_INLINE f4 rcp_low(f4 a) { return _mm_rcp_ss(a); }

// Signed 16-bit lanes added with saturation (paddsw).
VEK_INLINE i4 adds_i16(i4 a, i4 b) { return _mm_adds_epi16(a, b); }
// The products of neighbouring signed 16-bit lanes summed into 32-bit lanes (pmaddwd): lane k is
// a[2k]*b[2k] + a[2k+1]*b[2k+1], exact, except that four -32768 give 2^31, which wraps to
// 0x80000000.
VEK_INLINE i4 madd_i16(i4 a, i4 b) { return _mm_madd_epi16(a, b); }

// ---- bits ----

VEK_INLINE f4 bit_xor(f4 a, f4 b) { return _mm_xor_ps(a, b); }
VEK_INLINE d2 bit_xor(d2 a, d2 b) { return _mm_xor_pd(a, b); }
VEK_INLINE f4 bit_and(f4 a, f4 b) { return _mm_and_ps(a, b); }
VEK_INLINE d2 bit_and(d2 a, d2 b) { return _mm_and_pd(a, b); }
VEK_INLINE f4 bit_or(f4 a, f4 b) { return _mm_or_ps(a, b); }
VEK_INLINE d2 bit_or(d2 a, d2 b) { return _mm_or_pd(a, b); }
// (not a) and b.
VEK_INLINE f4 bit_andnot(f4 a, f4 b) { return _mm_andnot_ps(a, b); }
VEK_INLINE d2 bit_andnot(d2 a, d2 b) { return _mm_andnot_pd(a, b); }
// Every lane's sign flipped, its other bits kept.
template <class V>
VEK_INLINE V negate(V v) {
  return bit_xor(v, sign_mask<elem<V>>());
}
// Every complex pair conjugated: the imaginary lanes' signs flipped.
template <class V>
VEK_INLINE V conj(V v) {
  return bit_xor(v, conj_mask<elem<V>>());
}
// Reinterpretations, no instruction.
VEK_INLINE f4 as_f4(d2 v) { return _mm_castpd_ps(v); }
VEK_INLINE f4 as_f4(i4 v) { return _mm_castsi128_ps(v); }
VEK_INLINE d2 as_d2(f4 v) { return _mm_castps_pd(v); }
VEK_INLINE d2 as_d2(i4 v) { return _mm_castsi128_pd(v); }
VEK_INLINE i4 as_i4(f4 v) { return _mm_castps_si128(v); }
VEK_INLINE i4 as_i4(d2 v) { return _mm_castpd_si128(v); }
// Every bit but the sign bit in every lane: and with it takes the absolute value.
template <class R>
VEK_INLINE reg<R> abs_mask() {
  if constexpr (sizeof(R) == 4)
    return _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  else
    return _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
}

VEK_INLINE i4 bit_xor(i4 a, i4 b) { return _mm_xor_si128(a, b); }
VEK_INLINE i4 bit_and(i4 a, i4 b) { return _mm_and_si128(a, b); }

// ---- comparisons: all ones in a lane where the relation holds ----

VEK_INLINE f4 cmp_eq(f4 a, f4 b) { return _mm_cmpeq_ps(a, b); }
VEK_INLINE d2 cmp_eq(d2 a, d2 b) { return _mm_cmpeq_pd(a, b); }
VEK_INLINE f4 cmp_neq(f4 a, f4 b) { return _mm_cmpneq_ps(a, b); }
VEK_INLINE d2 cmp_neq(d2 a, d2 b) { return _mm_cmpneq_pd(a, b); }
VEK_INLINE f4 cmp_lt(f4 a, f4 b) { return _mm_cmplt_ps(a, b); }
VEK_INLINE d2 cmp_lt(d2 a, d2 b) { return _mm_cmplt_pd(a, b); }
VEK_INLINE f4 cmp_le(f4 a, f4 b) { return _mm_cmple_ps(a, b); }
VEK_INLINE d2 cmp_le(d2 a, d2 b) { return _mm_cmple_pd(a, b); }
VEK_INLINE f4 cmp_gt(f4 a, f4 b) { return _mm_cmpgt_ps(a, b); }
VEK_INLINE d2 cmp_gt(d2 a, d2 b) { return _mm_cmpgt_pd(a, b); }
// Either operand NaN.
VEK_INLINE f4 cmp_unord(f4 a, f4 b) { return _mm_cmpunord_ps(a, b); }
VEK_INLINE d2 cmp_unord(d2 a, d2 b) { return _mm_cmpunord_pd(a, b); }
// Signed 32-bit lanes equal (pcmpeqd).
VEK_INLINE i4 cmp_eq_i32(i4 a, i4 b) { return _mm_cmpeq_epi32(a, b); }
// The lanes' sign bits, lane j in bit j.
VEK_INLINE int movemask(f4 v) { return _mm_movemask_ps(v); }
VEK_INLINE int movemask(d2 v) { return _mm_movemask_pd(v); }

// ---- moving lanes (exact: no rounding) ----

// (a0, b0, a1, b1) and (a2, b2, a3, b3); (a0, b0) and (a1, b1).
VEK_INLINE f4 unpacklo(f4 a, f4 b) { return _mm_unpacklo_ps(a, b); }
VEK_INLINE d2 unpacklo(d2 a, d2 b) { return _mm_unpacklo_pd(a, b); }
VEK_INLINE f4 unpackhi(f4 a, f4 b) { return _mm_unpackhi_ps(a, b); }
VEK_INLINE d2 unpackhi(d2 a, d2 b) { return _mm_unpackhi_pd(a, b); }
// (a0, a1, b0, b1) and (b2, b3, a2, a3).
// The low (high) eight-byte halves of a and b, a's first (punpcklqdq, punpckhqdq).
VEK_INLINE i4 unpacklo_64(i4 a, i4 b) { return _mm_unpacklo_epi64(a, b); }
VEK_INLINE i4 unpackhi_64(i4 a, i4 b) { return _mm_unpackhi_epi64(a, b); }

VEK_INLINE f4 movelh(f4 a, f4 b) { return _mm_movelh_ps(a, b); }
VEK_INLINE f4 movehl(f4 a, f4 b) { return _mm_movehl_ps(a, b); }
// Lanes I0, I1 of a and I2, I3 of b (shufps); lane I0 of a and I1 of b (shufpd).
template <int I0, int I1, int I2, int I3>
VEK_INLINE f4 shuffle(f4 a, f4 b) {
  return _mm_shuffle_ps(a, b, _MM_SHUFFLE(I3, I2, I1, I0));
}
template <int I0, int I1>
VEK_INLINE d2 shuffle(d2 a, d2 b) {
  return _mm_shuffle_pd(a, b, (I1 << 1) | I0);
}
// Lane I of v in every lane.
template <int I>
VEK_INLINE f4 broadcast(f4 v) {
  return shuffle<I, I, I, I>(v, v);
}
template <int I>
VEK_INLINE d2 broadcast(d2 v) {
  if constexpr (I == 0)
    return _mm_movedup_pd(v);
  else
    return _mm_unpackhi_pd(v, v);
}
// The two lanes of a d2 exchanged; the two 8-byte halves of an f4 exchanged.
VEK_INLINE d2 swap_halves(d2 v) { return _mm_shuffle_pd(v, v, 1); }
VEK_INLINE f4 swap_halves(f4 v) { return shuffle<2, 3, 0, 1>(v, v); }
// The lanes in reverse order (element order of a register read backwards).
VEK_INLINE d2 reverse_lanes(d2 v) { return swap_halves(v); }
VEK_INLINE f4 reverse_lanes(f4 v) { return shuffle<3, 2, 1, 0>(v, v); }
// Interleaved pairs (x0, y0, x1, y1, ...) read as two registers a, b split into the xs and the ys,
// each in address order: the real and imaginary parts of a spectrum, a table's cosines and sines.
VEK_INLINE void deinterleave(d2 a, d2 b, d2& xs, d2& ys) {
  xs = unpacklo(a, b);
  ys = unpackhi(a, b);
}
VEK_INLINE void deinterleave(f4 a, f4 b, f4& xs, f4& ys) {
  xs = shuffle<0, 2, 0, 2>(a, b);
  ys = shuffle<1, 3, 1, 3>(a, b);
}
// Lane 0 of b in lane 0 of a (movss, movsd).
VEK_INLINE f4 move_low(f4 a, f4 b) { return _mm_move_ss(a, b); }
VEK_INLINE d2 move_low(d2 a, d2 b) { return _mm_move_sd(a, b); }
// The low eight bytes of v, zeros above (movq between registers).
VEK_INLINE f4 low_pair(f4 v) { return _mm_castsi128_ps(_mm_move_epi64(_mm_castps_si128(v))); }
// The 32-bit words of v in the order I0..I3 (address order, as shuffle), into a new register
// (pshufd): unlike shufps it leaves its source intact, which saves a register copy.
template <int I0, int I1, int I2, int I3, class V>
VEK_INLINE V permute_words(V v) {
  constexpr int imm = _MM_SHUFFLE(I3, I2, I1, I0);
  if constexpr (std::is_same_v<V, i4>)
    return _mm_shuffle_epi32(v, imm);
  else if constexpr (sizeof(elem<V>) == 4)
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), imm));
  else
    return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), imm));
}
// The bytes of v moved Bytes places up (towards higher addresses), zeros in the lowest (pslldq).
template <int Bytes, class V>
VEK_INLINE V shift_up_bytes(V v) {
  if constexpr (sizeof(elem<V>) == 4)
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), Bytes));
  else
    return _mm_castsi128_pd(_mm_slli_si128(_mm_castpd_si128(v), Bytes));
}
// The sixteen bytes that start Bytes bytes into lo, in the 32 bytes lo then hi (palignr): the upper
// 16 - Bytes bytes of lo followed by the lowest Bytes bytes of hi.
template <int Bytes, class V>
VEK_INLINE V align_bytes(V hi, V lo) {
  if constexpr (std::is_same_v<V, i4>)
    return _mm_alignr_epi8(hi, lo, Bytes);
  else if constexpr (sizeof(elem<V>) == 4)
    return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(hi), _mm_castps_si128(lo), Bytes));
  else
    return _mm_castsi128_pd(_mm_alignr_epi8(_mm_castpd_si128(hi), _mm_castpd_si128(lo), Bytes));
}

// lanes<R> registers of lanes<R> lanes each, transposed in place: lane t of r[j] becomes lane j of
// r[t] (two unpacks for doubles; the shuffle network of _MM_TRANSPOSE4_PS for floats).
VEK_INLINE void transpose_lanes(d2* r) {
  const d2 t = unpacklo(r[0], r[1]);
  r[1] = unpackhi(r[0], r[1]);
  r[0] = t;
}
VEK_INLINE void transpose_lanes(f4* r) {
  const f4 t0 = unpacklo(r[0], r[1]), t1 = unpacklo(r[2], r[3]);
  const f4 t2 = unpackhi(r[0], r[1]), t3 = unpackhi(r[2], r[3]);
  r[0] = movelh(t0, t1);
  r[1] = movehl(t1, t0);
  r[2] = movelh(t2, t3);
  r[3] = movehl(t3, t2);
}

// Byte j of the result is byte ctl[j] of v, or zero where ctl[j] has its top bit set (pshufb).
VEK_INLINE i4 shuffle_bytes(i4 v, i4 ctl) { return _mm_shuffle_epi8(v, ctl); }

// ---- complex pairs ----

// (im, re) of every pair.
VEK_INLINE f4 swap_parts(f4 v) { return shuffle<1, 0, 3, 2>(v, v); }
VEK_INLINE d2 swap_parts(d2 v) { return _mm_shuffle_pd(v, v, 1); }
// (re, re) and (im, im) of every pair (movsldup/movshdup, movddup/unpckhpd).
VEK_INLINE f4 dup_re(f4 v) { return _mm_moveldup_ps(v); }
VEK_INLINE d2 dup_re(d2 v) { return _mm_movedup_pd(v); }
VEK_INLINE f4 dup_im(f4 v) { return _mm_movehdup_ps(v); }
VEK_INLINE d2 dup_im(d2 v) { return _mm_unpackhi_pd(v, v); }

// ---- the register pin ----

// Makes the compiler forget what it knows of v's value, so that it keeps v in a register and
// neither folds, hoists nor reassociates the operations around it. Costs no instruction.
template <class V>
VEK_INLINE void pin(V& v) {
  asm("" : "+x"(v));
}
template <class V, class... W>
VEK_INLINE void pin(V& v, W&... w) {
  pin(v);
  pin(w...);
}

// ---- prefetch hints (never fault, whatever the address) ----

VEK_INLINE void prefetch_nta(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_NTA); }
VEK_INLINE void prefetch_t0(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0); }
// A hint for an address that may lie past the end of an operand: formed as an integer, so no
// out-of-bounds pointer is ever made.
VEK_INLINE void prefetch_nta_at(std::uintptr_t a) { _mm_prefetch(reinterpret_cast<const char*>(a), _MM_HINT_NTA); }
VEK_INLINE void prefetch_t0_at(std::uintptr_t a) { _mm_prefetch(reinterpret_cast<const char*>(a), _MM_HINT_T0); }
// Toward the second-level cache (prefetcht1).
VEK_INLINE void prefetch_t1(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T1); }

// ---- integer lanes, conversions between lane types and narrowing packs ----

// Wrapping 32-bit lane subtraction.
VEK_INLINE i4 sub_i32(i4 a, i4 b) { return _mm_sub_epi32(a, b); }
VEK_INLINE i4 bit_or(i4 a, i4 b) { return _mm_or_si128(a, b); }
// ~a & b.
VEK_INLINE i4 bit_andnot(i4 a, i4 b) { return _mm_andnot_si128(a, b); }
// Arithmetic right shift of every 32-bit lane (psrad).
template <int N>
VEK_INLINE i4 shift_right_arith32(i4 v) {
  return _mm_srai_epi32(v, N);
}
// Neither operand NaN; a >= b (false when either is NaN).
VEK_INLINE f4 cmp_ord(f4 a, f4 b) { return _mm_cmpord_ps(a, b); }
VEK_INLINE d2 cmp_ord(d2 a, d2 b) { return _mm_cmpord_pd(a, b); }
VEK_INLINE f4 cmp_ge(f4 a, f4 b) { return _mm_cmpge_ps(a, b); }
VEK_INLINE d2 cmp_ge(d2 a, d2 b) { return _mm_cmpge_pd(a, b); }
// Float lanes to 32-bit integers, rounded by MXCSR (cvtps2dq, cvtpd2dq) or truncated (cvttps2dq,
// cvttpd2dq); NaN and values outside the 32-bit range give 0x80000000. The double forms fill
// lanes 0 and 1 and clear lanes 2 and 3.
VEK_INLINE i4 to_i32(f4 v) { return _mm_cvtps_epi32(v); }
VEK_INLINE i4 to_i32(d2 v) { return _mm_cvtpd_epi32(v); }
VEK_INLINE i4 to_i32_trunc(f4 v) { return _mm_cvttps_epi32(v); }
VEK_INLINE i4 to_i32_trunc(d2 v) { return _mm_cvttpd_epi32(v); }
// 32-bit integer lanes to floats, rounded by MXCSR (cvtdq2ps).
VEK_INLINE f4 to_f32(i4 v) { return _mm_cvtepi32_ps(v); }
// Narrowing with saturation, a's lanes first: 32 to signed 16 bits (packssdw), signed 16 to
// signed 8 (packsswb) and signed 16 to unsigned 8 bits (packuswb).
VEK_INLINE i4 pack_s16(i4 a, i4 b) { return _mm_packs_epi32(a, b); }
VEK_INLINE i4 pack_s8(i4 a, i4 b) { return _mm_packs_epi16(a, b); }
VEK_INLINE i4 pack_u8(i4 a, i4 b) { return _mm_packus_epi16(a, b); }
// The low four bytes of v at any address (movd).
VEK_INLINE void store_low32(void* p, i4 v) {
  const std::int32_t x = _mm_cvtsi128_si32(v);
  __builtin_memcpy(p, &x, 4);
}

}  // namespace vek::sse
