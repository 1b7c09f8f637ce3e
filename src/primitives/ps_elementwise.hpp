// What the element-wise primitives share: their exported names, the copy and zero entries they
// hand special cases to, and the pieces of every sweep (alignment tests, the choice of store, the
// dispatch of a loop body on the alignment of its operands).
//
// Every sweep has the same shape: single elements until the destination reaches a 16-byte
// boundary (when its address lies on its element grid at all), vector passes whose loads are
// aligned where the source is aligned too, and the last elements one at a time. A pass whose
// stores bypass the caches is followed by a store fence, so the written data is ordered before any
// later store of the thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "primitives/ps_common.hpp"
#include "primitives/ps_copy_zero.hpp"  // the copy and zero entries the special cases go to

namespace vek::ps {

// Whether p lies on a 16-byte boundary; on a multiple of n bytes.
VEK_INLINE bool on16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }
VEK_INLINE bool on(const void* p, std::uintptr_t n) { return reinterpret_cast<std::uintptr_t>(p) % n == 0; }

// The kind of store a pass makes.
enum class put { unaligned, aligned, streaming };

template <put P, class R>
VEK_INLINE void store_by(R* p, sse::reg<R> v) {
  if constexpr (P == put::streaming)
    sse::stream(p, v);
  else
    sse::store<P == put::aligned>(p, v);
}

// f(std::bool_constant<b>...) for the run-time flags b: one instantiation of a loop body per
// alignment case, so that every access in it is of one fixed kind.
template <class F>
VEK_INLINE void with_flags(F&& f) {
  f();
}
template <class F, class... B>
VEK_INLINE void with_flags(F&& f, bool b, B... rest) {
  if (b)
    with_flags([&](auto... c) VEK_INLINE_LAMBDA { f(std::true_type{}, c...); }, rest...);
  else
    with_flags([&](auto... c) VEK_INLINE_LAMBDA { f(std::false_type{}, c...); }, rest...);
}

// The public entries' checks, pointers before lengths: -8 for a null pointer, -6 for a length
// below 1, else 0.
template <class... P>
VEK_INLINE status check_args(int len, const P*... p) {
  if (((p == nullptr) || ...)) return null_pointer;
  if (len < 1) return bad_size;
  return ok;
}

}  // namespace vek::ps

extern "C" {
// Complex products.
int zq_zorsMul_32fc(const vek_complex8* src1, const vek_complex8* src2, vek_complex8* dst, int len);
int zq_zorsMul_64fc(const vek_complex16* src1, const vek_complex16* src2, vek_complex16* dst, int len);
int zq_zorsMul_32fc_I(const vek_complex8* src, vek_complex8* srcDst, int len);
int zq_zorsMul_64fc_I(const vek_complex16* src, vek_complex16* srcDst, int len);
void zq_ownsMul_32fc(const vek_complex8* src1, const vek_complex8* src2, vek_complex8* dst, int len);
void zq_ownsMul_64fc(const vek_complex16* src1, const vek_complex16* src2, vek_complex16* dst, int len);
void zq_ownsMul_32fc_I(const vek_complex8* src, vek_complex8* srcDst, int len);
void zq_ownsMul_64fc_I(const vek_complex16* src, vek_complex16* srcDst, int len);
void zq_ownps_Mpy3_32fc(const vek_complex8* a, const vek_complex8* b, vek_complex8* dst, int count);
void zq_ownps_Mpy3_64fc(const vek_complex16* a, const vek_complex16* b, vek_complex16* dst, int count);
void zq_ownps_Mpy2_32fc(const vek_complex8* a, vek_complex8* srcDst, int count);
void zq_ownps_Mpy2_64fc(const vek_complex16* a, vek_complex16* srcDst, int count);

// Products with a real constant.
int zq_zorsMulC_32f(const float* src, float factor, float* dst, int len);
int zq_zorsMulC_32f_I(float factor, float* srcDst, int len);
int zq_zorsMulC_64f_I(double factor, double* srcDst, int len);
void zq_ownsMulC_32f(const float* src, float factor, float* dst, int len);
void zq_ownsMulC_32f_I(float factor, float* srcDst, int len);
void zq_ownsMulC_64f_I(double factor, double* srcDst, int len);

// Spectrum products of real signals.
int zq_zorsMulPerm_32f(const float* src1, const float* src2, float* dst, int len);
int zq_zorsMulPerm_64f(const double* src1, const double* src2, double* dst, int len);
int zq_zorsMulPerm_32f_I(const float* src, float* srcDst, int len);
int zq_zorsMulPerm_64f_I(const double* src, double* srcDst, int len);
int zq_zorsMulPackConj_32f_I(const float* src, float* srcDst, int len);

// Conjugation.
int zq_zorsConj_32fc(const vek_complex8* src, vek_complex8* dst, int len);
int zq_zorsConj_64fc(const vek_complex16* src, vek_complex16* dst, int len);
void zq_ownsConj_32fc_J5(const vek_complex8* src, vek_complex8* dst, int len);
void zq_ownsConj_64fc_J5(const vek_complex16* src, vek_complex16* dst, int len);
void zq_ownsConj_32fc_I_J5(vek_complex8* srcDst, int len);
void zq_ownsConj_64fc_I_J5(vek_complex16* srcDst, int len);
void zq_ownsConj_16sc_J5(const vek::ps::c16s* src, vek::ps::c16s* dst, int len);
void zq_ownsConj_16sc_I_J5(vek::ps::c16s* srcDst, int len);
void zq_ownsConjExtend_16sc_J5(const vek::ps::c16s* src, vek::ps::c16s* dst, vek::ps::c16s* ext, int len);

// Reversal.
int zq_zorsFlip_32f(const float* src, float* dst, int len);
int zq_zorsFlip_32f_I(float* srcDst, int len);
void zq_ownsFlip_8u_J5(const std::uint8_t* src, std::uint8_t* dst, int len);
void zq_ownsFlip_16u_J5(const std::uint16_t* src, std::uint16_t* dst, int len);
void zq_ownsFlip_32f_J5(const float* src, float* dst, int len);
void zq_ownsFlip_8u_I_J5(std::uint8_t* srcDst, int len);
void zq_ownsFlip_16u_I_J5(std::uint16_t* srcDst, int len);
void zq_ownsFlip_32f_I_J5(float* srcDst, int len);
}
