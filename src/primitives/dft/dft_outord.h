// Declarations of the out-of-order DFT's drivers, first-pass prime kernels, twiddled factor passes
// and the lane-split reorder (dft_outord.cpp), for the record code and the tests.
#pragma once

#include "common/vek_kernel_types.h"

extern "C" {
// Each driver runs a whole transform from an untyped record and an untyped work buffer. They
// return no status, so arguments have to be checked before the call.
void zq_ownscDftFwd_OutOrd_64fc(const void* plan, const vek_complex16* src, vek_complex16* dst, void* buffer);
void zq_ownscDftInv_OutOrd_64fc(const void* plan, const vek_complex16* src, vek_complex16* dst, void* buffer);
void zq_ownscDftFwd_OutOrd_32fc(const void* plan, const vek_complex8* src, vek_complex8* dst, void* buffer);
void zq_ownscDftInv_OutOrd_32fc(const void* plan, const vek_complex8* src, vek_complex8* dst, void* buffer);

// P and T are pasted into the names: P = 3 with T = 64fc declares zq_ownscDftOutOrdFwd_Prime3_64fc
// and its inverse. C must be the complex type that belongs to suffix T, since the macro does not
// check the pairing.
#define VEK_DFT_OUTORD_DECLARE_DEDICATED(P, T, C)                        \
  void zq_ownscDftOutOrdFwd_Prime##P##_##T(const C* src, C* dst, int c); \
  void zq_ownscDftOutOrdInv_Prime##P##_##T(const C* src, C* dst, int c);
// The radix is fixed by the name, so only the twiddles tw and the range first, count are passed
// beside the length.
#define VEK_DFT_OUTORD_DECLARE_FACT(P, T, C)                                                                 \
  void zq_ownscDftOutOrdFwd_Fact##P##_##T(const C* src, C* dst, int len, int first, int count, const C* tw); \
  void zq_ownscDftOutOrdInv_Fact##P##_##T(const C* src, C* dst, int len, int first, int count, const C* tw);
// For these the radix is a run-time argument, p or r, which is why they also take the dir table
// and a scratch area that the fixed-radix kernels do without.
#define VEK_DFT_OUTORD_DECLARE_GENERIC(T, C)                                                                    \
  void zq_ownscDftOutOrdFwd_Prime_##T(const C* src, C* dst, int p, int c, const void* dir, void* scratch);      \
  void zq_ownscDftOutOrdInv_Prime_##T(const C* src, C* dst, int p, int c, const void* dir, void* scratch);      \
  void zq_ownscDftOutOrdFwd_Fact_##T(const C* src, C* dst, int r, int len, int b, const void* dir, const C* tw, \
                                     void* scratch);                                                            \
  void zq_ownscDftOutOrdInv_Fact_##T(const C* src, C* dst, int r, int len, int b, const void* dir, const C* tw, \
                                     void* scratch);
// One use declares 28 functions: five primes and seven factor radices, two directions each, plus
// the four generic ones. Radices 2 and 4 have a factor pass only.
#define VEK_DFT_OUTORD_DECLARE(T, C)                                                         \
  VEK_DFT_OUTORD_DECLARE_DEDICATED(3, T, C)                                                  \
  VEK_DFT_OUTORD_DECLARE_DEDICATED(5, T, C) VEK_DFT_OUTORD_DECLARE_DEDICATED(7, T, C)        \
      VEK_DFT_OUTORD_DECLARE_DEDICATED(11, T, C) VEK_DFT_OUTORD_DECLARE_DEDICATED(13, T, C)  \
          VEK_DFT_OUTORD_DECLARE_FACT(2, T, C) VEK_DFT_OUTORD_DECLARE_FACT(3, T, C)          \
              VEK_DFT_OUTORD_DECLARE_FACT(4, T, C) VEK_DFT_OUTORD_DECLARE_FACT(5, T, C)      \
                  VEK_DFT_OUTORD_DECLARE_FACT(7, T, C) VEK_DFT_OUTORD_DECLARE_FACT(11, T, C) \
                      VEK_DFT_OUTORD_DECLARE_FACT(13, T, C) VEK_DFT_OUTORD_DECLARE_GENERIC(T, C)
// Expanded inside the extern "C" block, so the pasted names are also the link names.
VEK_DFT_OUTORD_DECLARE(64fc, vek_complex16)
VEK_DFT_OUTORD_DECLARE(32fc, vek_complex8)
#undef VEK_DFT_OUTORD_DECLARE
#undef VEK_DFT_OUTORD_DECLARE_GENERIC
#undef VEK_DFT_OUTORD_DECLARE_FACT
#undef VEK_DFT_OUTORD_DECLARE_DEDICATED

void zq_ownscDftReord_64fc(vek_complex16* data, int n);
// Takes a single non-const pointer: the n points are reordered in place.
void zq_ownscDftReord_32fc(vek_complex8* data, int n);
}
