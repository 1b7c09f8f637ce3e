// Complex conjugation.
//
// Single and double complex: the sign bit of every imaginary part is inverted by an exclusive-or,
// nothing else changes (real parts and NaN payloads pass as they are, an imaginary +0 becomes -0),
// so every path gives the same bits. The array is swept as a stream of parts: single parts until
// the destination is on 16 bytes, passes of four registers whose mask flips the lanes that hold
// imaginary parts (the odd lanes when the pass starts on a real part, the even lanes when it starts
// on an imaginary one, as a destination on half an element has it), then the last parts singly.
// A destination off even the grid of its parts goes element by element.
//
// 16-bit complex: the imaginary part becomes its bitwise complement plus one, added with signed
// saturation, so -32768 becomes 32767 and every other value its negative; the real part stays.
// Single elements until the destination is on 16 bytes, passes of 16 elements, single elements.
// The extension kernel walks src from its last element to its first, copying each to the same
// position of dst and writing its conjugate to the next position of ext.
//
// In place, src and dst are the same array; otherwise they must not overlap.
#include <cstring>

#include "common/unaligned.hpp"
#include "primitives/ps_elementwise.hpp"

namespace vek::ps {
namespace {

// The bits of a part of type R.
template <class R>
using bits_t = std::conditional_t<sizeof(R) == 4, std::uint32_t, std::uint64_t>;
template <class R>
inline constexpr bits_t<R> part_sign = bits_t<R>{1} << (8 * sizeof(R) - 1);

// Part p of the stream, conjugated where p is an imaginary part.
template <class R>
VEK_INLINE void conj_part(const R* s, R* d, i64 p) {
  const bits_t<R> b = vek::load_as<bits_t<R>>(s + p);
  vek::store_as<bits_t<R>>(d, p, p % 2 ? b ^ part_sign<R> : b);
}

template <bool AlS, bool AlD, class R>
VEK_INLINE void conj_passes(const R* s, R* d, sse::reg<R> mask, i64 passes) {
  constexpr int L = sse::lanes<R>;
  for (i64 i = 0; i < passes; ++i, s += 4 * L, d += 4 * L) {
    const auto v0 = sse::load<AlS>(s), v1 = sse::load<AlS>(s + L);
    const auto v2 = sse::load<AlS>(s + 2 * L), v3 = sse::load<AlS>(s + 3 * L);
    sse::store<AlD>(d, sse::bit_xor(v0, mask));
    sse::store<AlD>(d + L, sse::bit_xor(v1, mask));
    sse::store<AlD>(d + 2 * L, sse::bit_xor(v2, mask));
    sse::store<AlD>(d + 3 * L, sse::bit_xor(v3, mask));
  }
}

template <class R>
void conj(const complex_t<R>* cs, complex_t<R>* cd, i64 n) {
  const R* s = reinterpret_cast<const R*>(cs);
  R* d = reinterpret_cast<R*>(cd);
  const i64 parts = 2 * n;
  i64 p = 0;
  if (on(d, sizeof(R))) {
    for (; p < parts && !on16(d + p); ++p) conj_part(s, d, p);
    constexpr i64 per_pass = 4 * sse::lanes<R>;
    const i64 passes = (parts - p) / per_pass;
    const auto mask = p % 2 ? sse::swap_parts(sse::conj_mask<R>()) : sse::conj_mask<R>();
    with_flags([&](auto al_s) VEK_INLINE_LAMBDA { conj_passes<al_s, true>(s + p, d + p, mask, passes); },
               on16(s + p));
    p += passes * per_pass;
  }
  for (; p < parts; ++p) conj_part(s, d, p);
}

// ---- 16-bit complex ----

VEK_INLINE c16s conj_16sc(c16s v) {
  const int im = static_cast<std::int16_t>(~v.im) + 1;
  return {v.re, static_cast<std::int16_t>(im > 32767 ? 32767 : im)};
}
VEK_INLINE void conj_16sc_one(const c16s* s, c16s* d) { vek::store(d, conj_16sc(vek::load(s))); }

// The four elements of a register conjugated: complement the imaginary halves, add one to them
// with saturation.
VEK_INLINE sse::i4 conj_16sc(sse::i4 v) {
  const sse::i4 im_bits = sse::splat_i32(static_cast<std::int32_t>(0xFFFF0000u));
  const sse::i4 im_one = sse::splat_i32(0x00010000);
  return sse::adds_i16(sse::bit_xor(v, im_bits), im_one);
}

template <bool AlS>
VEK_INLINE void conj_16sc_passes(const c16s* s, c16s* d, i64 passes) {
  for (i64 i = 0; i < passes; ++i, s += 16, d += 16) {
    sse::i4 v[4];
    static_for<4>([&](auto j) VEK_INLINE_LAMBDA {
      v[j] = AlS ? sse::load_i4(s + 4 * j) : sse::loadu_i4(s + 4 * j);
    });
    static_for<4>([&](auto j) VEK_INLINE_LAMBDA { sse::store_i4(d + 4 * j, conj_16sc(v[j])); });
  }
}

void conj_16sc(const c16s* s, c16s* d, i64 n) {
  i64 k = 0;
  if (on(d, sizeof(c16s))) {
    for (; k < n && !on16(d + k); ++k) conj_16sc_one(s + k, d + k);
    const i64 passes = (n - k) / 16;
    with_flags([&](auto al_s) VEK_INLINE_LAMBDA { conj_16sc_passes<al_s>(s + k, d + k, passes); }, on16(s + k));
    k += passes * 16;
  }
  for (; k < n; ++k) conj_16sc_one(s + k, d + k);
}

// dst = src, ext = the conjugates of src in reverse order; four elements a step from the end of src.
void conj_extend_16sc(const c16s* s, c16s* d, c16s* ext, i64 n) {
  i64 j = n;  // elements of src not yet walked: [0, j)
  for (; j >= 4; j -= 4) {
    const sse::i4 v = sse::loadu_i4(s + j - 4);
    sse::storeu_i4(d + j - 4, v);
    sse::storeu_i4(ext + (n - j), conj_16sc(sse::shuffle32<3, 2, 1, 0>(v)));
  }
  for (; j > 0; --j) {
    const c16s v = vek::load(s + j - 1);
    vek::store(d + j - 1, v);
    vek::store(ext + (n - j), conj_16sc(v));
  }
}

}  // namespace
}  // namespace vek::ps

using vek::ps::c16s;

VEK_API void zq_ownsConj_32fc_J5(const vek_complex8* src, vek_complex8* dst, int len) { vek::ps::conj<float>(src, dst, len); }
VEK_API void zq_ownsConj_64fc_J5(const vek_complex16* src, vek_complex16* dst, int len) { vek::ps::conj<double>(src, dst, len); }
VEK_API void zq_ownsConj_32fc_I_J5(vek_complex8* srcDst, int len) { vek::ps::conj<float>(srcDst, srcDst, len); }
VEK_API void zq_ownsConj_64fc_I_J5(vek_complex16* srcDst, int len) { vek::ps::conj<double>(srcDst, srcDst, len); }
VEK_API void zq_ownsConj_16sc_J5(const c16s* src, c16s* dst, int len) { vek::ps::conj_16sc(src, dst, len); }
VEK_API void zq_ownsConj_16sc_I_J5(c16s* srcDst, int len) { vek::ps::conj_16sc(srcDst, srcDst, len); }
VEK_API void zq_ownsConjExtend_16sc_J5(const c16s* src, c16s* dst, c16s* ext, int len) {
  vek::ps::conj_extend_16sc(src, dst, ext, len);
}

VEK_API int zq_zorsConj_32fc(const vek_complex8* src, vek_complex8* dst, int len) {
  const int st = vek::ps::check_args(len, src, dst);
  if (st == vek::ps::ok) zq_ownsConj_32fc_J5(src, dst, len);
  return st;
}
VEK_API int zq_zorsConj_64fc(const vek_complex16* src, vek_complex16* dst, int len) {
  const int st = vek::ps::check_args(len, src, dst);
  if (st == vek::ps::ok) zq_ownsConj_64fc_J5(src, dst, len);
  return st;
}
