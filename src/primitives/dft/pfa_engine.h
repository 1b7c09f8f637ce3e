// Declarations of the prime-factor DFT engine: the plan builders, the four drivers and every
// first-pass and twiddle-pass kernel, both precisions (pfa_engine.cpp). Records are passed as
// void*: their layout is vek::dft::dft_spec<R> (dft_spec.hpp). Twiddle tables are passed as void*
// because their entries take the form of the stage (single values, two-lane pairs, four-lane
// groups). Radices 2 to 5 take their counts as 64-bit values, the other kernels as 32-bit ones.
#pragma once

#include <cstdint>

#include "common/vek_kernel_types.h"

extern "C" {
// Plans and runs discrete Fourier transforms whose length splits into small factors. A builder
// fills the plan record for length n, and the drivers then take that record as const along with a
// separate work buffer. Inside a transform, a first pass computes many short DFTs from strided
// input, and each twiddle pass joins p sub-transforms of length m into one of length p·m. The
// macros stamp out the same set of declarations per direction and precision; C linkage has no
// overloading, so radix, direction and precision are all spelled into the name.
int zq_ownsInitAllocDftPrimeFact_64f(void* spec, int n, const void* base, int base_length);
// The plan goes in as void*, so the compiler accepts a 32f plan handed to a 64f driver; callers
// must pair builder and driver by suffix. C linkage also leaves parameter types out of the symbol,
// so a signature changed here but not at its definition can still link.
int zq_ownsInitAllocDftPrimeFact_32f(void* spec, int n, const void* base, int base_length);

// Prime computes one block of count DFTs of q points for radices without a kernel of their own. In
// generic_first_pass, transform k reads src[k·stride + t·count·stride] and writes dst[k·q + s]:
// with q = 17, count = 3 and stride = 2, transform 1 reads 2, 8, 14, … and fills dst[17] to
// dst[33]. Its scratch holds q complex values. Fact handles a single block of p·m values, and
// generic_fact_pass needs scratch for p values, or for 2·p (double, m even) or 4·p (single, m a
// multiple of 4), because it gathers a whole lane group first.
#define VEK_PFA_DECLARE_DIR(Dir, T, C)                                                                           \
  void zq_ownscDft##Dir##_PrimeFact_##T(const void* spec, const C* src, C* dst, void* buffer);                   \
  void zq_ownscDft##Dir##_Prime_##T(const C* src, int stride, C* dst, int q, int count, const void* direct,      \
                                    void* scratch);                                                              \
  void zq_ownscDft##Dir##_Fact_##T(const C* src, C* dst, int p, int m, const void* direct, const void* twiddles, \
                                   void* scratch);
// Prime takes one index entry per block, the input position where that block starts. In
// first_pass, with radix 3, count = 2, stride = 3 and index[1] = 1, transform 1 of block 1 reads
// src 4, 10 and 16 and writes values 9 to 11. In fact_pass, blocks = 0 and blocks = 1 both process
// one block but differ in output: for double and m = 4, 1 keeps the lane layout for a following
// pass, while 0 writes plain interleaved values. For an odd m the two give the same result.
#define VEK_PFA_DECLARE_WIDE(Dir, P, T, C)                                                                          \
  void zq_ownscDft##Dir##_Prime##P##_##T(const C* src, std::int64_t stride, C* dst, std::int64_t count, int blocks, \
                                         const int* index);                                                         \
  void zq_ownscDft##Dir##_Fact##P##_##T(const C* src, C* dst, std::int64_t m, std::int64_t blocks, const void* tw);
// The radix fixes the layout that first_pass writes: lanes when it is a multiple of 2 (double) or
// 4 (single). So 8 and 16 give lanes in both precisions, 6 only in double, and 7, 11 and 13 in
// neither. A twiddle pass picks its input layout from m alone, so the order of factors matters: in
// single precision, radix 6 followed by 2 would write interleaved at m = 6 and then be read as
// lanes at m = 12.
#define VEK_PFA_DECLARE_PRIME(Dir, P, T, C) \
  void zq_ownscDft##Dir##_Prime##P##_##T(const C* src, int stride, C* dst, int count, int blocks, const int* index);
// The table at tw must have the form that form_of gives for this radix, m and precision, since
// nothing in the call describes it. For double, radix 7 and even m, columns share entries in pairs
// with six rows each, row 0 being left out. Column 3 is lane 1 of the second pair, which starts at
// real 24, so its row 1 twiddle has its real part at 25 and its imaginary part at 27.
#define VEK_PFA_DECLARE_FACT(Dir, P, T, C) \
  void zq_ownscDft##Dir##_Fact##P##_##T(const C* src, C* dst, int m, int blocks, const void* tw);
// Radices 6, 8 and 16 get a first pass but no twiddle pass, so a plan can use them only as its
// first factor. A new dedicated radix needs its entry here as well as its definitions. The inner
// macros expand where this one is used, not where it is defined, so they must stay defined until
// the last use below.
#define VEK_PFA_DECLARE(Dir, T, C)                                                                                     \
  VEK_PFA_DECLARE_DIR(Dir, T, C)                                                                                       \
  VEK_PFA_DECLARE_WIDE(Dir, 2, T, C)                                                                                   \
  VEK_PFA_DECLARE_WIDE(Dir, 3, T, C)                                                                                   \
  VEK_PFA_DECLARE_WIDE(Dir, 4, T, C) VEK_PFA_DECLARE_WIDE(Dir, 5, T, C) VEK_PFA_DECLARE_PRIME(Dir, 6, T, C)            \
      VEK_PFA_DECLARE_PRIME(Dir, 7, T, C) VEK_PFA_DECLARE_PRIME(Dir, 8, T, C) VEK_PFA_DECLARE_PRIME(Dir, 11, T, C)     \
          VEK_PFA_DECLARE_PRIME(Dir, 13, T, C) VEK_PFA_DECLARE_PRIME(Dir, 16, T, C) VEK_PFA_DECLARE_FACT(Dir, 7, T, C) \
              VEK_PFA_DECLARE_FACT(Dir, 11, T, C) VEK_PFA_DECLARE_FACT(Dir, 13, T, C)
// The suffix and the value type are separate arguments and must agree: 64fc with vek_complex16,
// 32fc with vek_complex8. Both directions can read the same twiddle tables, because the inverse
// butterflies multiply by the conjugate of each entry. The pass templates in pfa_kernels.hpp apply
// no 1/n factor, so their forward and inverse passes alone return the input multiplied by n.
VEK_PFA_DECLARE(Fwd, 64fc, vek_complex16)
VEK_PFA_DECLARE(Inv, 64fc, vek_complex16)
VEK_PFA_DECLARE(Fwd, 32fc, vek_complex8)
VEK_PFA_DECLARE(Inv, 32fc, vek_complex8)
#undef VEK_PFA_DECLARE

// The split-complex drivers and the real-input drivers of odd lengths (forward into Perm, inverse
// from Perm), on the same plans.
#define VEK_PFA_DECLARE_PORTS(F, R)                                                                               \
  void zq_ownscrDftFwd_PrimeFact_##F(const void* spec, const R* sre, const R* sim, R* dre, R* dim, void* buffer); \
  void zq_ownscrDftInv_PrimeFact_##F(const void* spec, const R* sre, const R* sim, R* dre, R* dim, void* buffer); \
  void zq_ownsrDftFwd_PrimeFact_##F(const void* spec, const R* src, R* dst, void* buffer);                        \
  void zq_ownsrDftInv_PrimeFact_##F(const void* spec, const R* src, R* dst, void* buffer);
VEK_PFA_DECLARE_PORTS(64f, double)
VEK_PFA_DECLARE_PORTS(32f, float)
#undef VEK_PFA_DECLARE_PORTS

// The real kernels of odd lengths: first passes (real samples to Perm blocks), combining passes,
// splitting passes and last inverse passes (Perm blocks to real samples), pfa_real.cpp.
#define VEK_PFA_DECLARE_REAL_FIXED(P, F, R)                                                                           \
  void zq_ownsrDftFwd_Prime##P##_##F(const R* src, int stride, R* dst, int transforms, int blocks, const int* index); \
  void zq_ownsrDftInv_Prime##P##_##F(const R* src, int stride, R* dst, int transforms, int blocks, const int* index); \
  void zq_ownsrDftFwd_Fact##P##_##F(const R* src, R* dst, int w, int blocks, const void* tw);                         \
  void zq_ownsrDftInv_Fact##P##_##F(const R* src, R* dst, int w, int blocks, const void* tw);
#define VEK_PFA_DECLARE_REAL(F, R)                                                                                     \
  VEK_PFA_DECLARE_REAL_FIXED(3, F, R)                                                                                  \
  VEK_PFA_DECLARE_REAL_FIXED(5, F, R)                                                                                  \
  VEK_PFA_DECLARE_REAL_FIXED(7, F, R)                                                                                  \
  VEK_PFA_DECLARE_REAL_FIXED(11, F, R)                                                                                 \
  VEK_PFA_DECLARE_REAL_FIXED(13, F, R)                                                                                 \
  void zq_ownsrDftFwd_Prime_##F(const R* src, int stride, R* dst, int p, int count, const void* direct,                \
                                void* scratch);                                                                        \
  void zq_ownsrDftInv_Prime_##F(const R* src, int stride, R* dst, int p, int count, const void* direct,                \
                                void* scratch);                                                                        \
  void zq_ownsrDftFwd_Fact_##F(const R* src, R* dst, int p, int m, const void* direct, const void* tw, void* scratch); \
  void zq_ownsrDftInv_Fact_##F(const R* src, R* dst, int p, int m, const void* direct, const void* tw, void* scratch);
VEK_PFA_DECLARE_REAL(64f, double)
VEK_PFA_DECLARE_REAL(32f, float)
#undef VEK_PFA_DECLARE_REAL
#undef VEK_PFA_DECLARE_REAL_FIXED

// The split-complex first passes (two input arrays through the index table into the work area)
// and last passes (stage-0 twiddles, into two output arrays) of every radix, pfa_split.cpp.
#define VEK_PFA_DECLARE_SPLIT_PRIME(Dir, P, F, R)                                                                 \
  void zq_ownscrDft##Dir##_Prime##P##_##F(const R* sre, const R* sim, int stride, R* work, int count, int blocks, \
                                          const int* index);
#define VEK_PFA_DECLARE_SPLIT_FACT(Dir, P, F, R) \
  void zq_ownscrDft##Dir##_Fact##P##_##F(const R* work, R* dre, R* dim, int count, const R* tw);
#define VEK_PFA_DECLARE_SPLIT(Dir, F, R)                                                                          \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 2, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 3, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 4, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 5, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 6, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 7, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 8, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 11, F, R)                                                                      \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 13, F, R)                                                                      \
  VEK_PFA_DECLARE_SPLIT_PRIME(Dir, 16, F, R)                                                                      \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 2, F, R)                                                                        \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 3, F, R)                                                                        \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 4, F, R)                                                                        \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 5, F, R)                                                                        \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 7, F, R)                                                                        \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 11, F, R)                                                                       \
  VEK_PFA_DECLARE_SPLIT_FACT(Dir, 13, F, R)                                                                       \
  void zq_ownscrDft##Dir##_Prime_##F(const R* sre, const R* sim, int stride, R* dst, int p, int count,            \
                                     const void* direct, void* scratch);                                          \
  void zq_ownscrDft##Dir##_Fact_##F(const R* work, R* dre, R* dim, int p, int m, const void* direct, const R* tw, \
                                    void* scratch);
VEK_PFA_DECLARE_SPLIT(Fwd, 64f, double)
VEK_PFA_DECLARE_SPLIT(Inv, 64f, double)
VEK_PFA_DECLARE_SPLIT(Fwd, 32f, float)
VEK_PFA_DECLARE_SPLIT(Inv, 32f, float)
#undef VEK_PFA_DECLARE_SPLIT
#undef VEK_PFA_DECLARE_SPLIT_FACT
#undef VEK_PFA_DECLARE_SPLIT_PRIME
#undef VEK_PFA_DECLARE_FACT
#undef VEK_PFA_DECLARE_PRIME
#undef VEK_PFA_DECLARE_WIDE
#undef VEK_PFA_DECLARE_DIR
}
