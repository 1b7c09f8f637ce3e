// Declarations of the arbitrary-length DFT's exported kernels and of the primitives they call,
// for the record code of this folder and for the tests. Records are passed as void*: their layout
// is vek::dft::dft_spec<R> (dft_spec.hpp).
#pragma once

#include <cstdint>

#include "common/vek_kernel_types.h"

extern "C" {
// Primitives used by the builders and transforms.
std::uint8_t* zq_zorsMalloc_8u(int len);
// Takes void*, so byte blocks from zq_zorsMalloc_8u, tables and other typed storage all pass
// without a cast.
void zq_zorsFree(void* block);
int zq_zorsZero_8u(std::uint8_t* dst, int len);
int zq_zorsZero_64fc(vek_complex16* dst, int len);
int zq_zorsZero_32fc(vek_complex8* dst, int len);
int zq_zorsConj_64fc(const vek_complex16* src, vek_complex16* dst, int len);
int zq_zorsConj_32fc(const vek_complex8* src, vek_complex8* dst, int len);
int zq_zorsMul_64fc(const vek_complex16* a, const vek_complex16* b, vek_complex16* d, int n);
int zq_zorsMul_32fc(const vek_complex8* a, const vek_complex8* b, vek_complex8* d, int n);
// Unlike the four-argument product, b is both the second factor and the destination, being the
// only pointer not const; a caller who still needs b must copy it first.
int zq_zorsMul_64fc_I(const vek_complex16* a, vek_complex16* b, int n);
int zq_zorsMul_32fc_I(const vek_complex8* a, vek_complex8* b, int n);
// Works on reals, so an array of n complex values has to be passed as 2n doubles. The out-of-order
// kernels apply no 1/n: at p = 3, c = 1 the forward prime pass turns (1, 0, 0) into (1, 1, 1) and
// the inverse one into (3, 0, 0), which a factor of 1/3 restores.
int zq_zorsMulC_64f_I(double factor, double* srcDst, int len);
int zq_zorsMulC_32f_I(float factor, float* srcDst, int len);

// Root tables.
void* zq_ownsCreateTabDftBase_64f(int n);
void* zq_ownsCreateTabDftBase_32f(int n);
// The generic odd butterfly reads a direct table with root q at index q, for q = 1 to r−1, as
// (cos, −sin)(2πq/r). It steps q = m·k mod r by subtraction: r = 17, m = 8 gives 8, 16, then 24 −
// 17 = 7. One table serves both directions, since the inverse only swaps outputs m and r−m.
void* zq_ownsCreateTabDftDir_64f(int n, const void* base, int base_length);
void* zq_ownsCreateTabDftDir_32f(int n, const void* base, int base_length);
// No base length is passed here, unlike the direct-table builders, so the arguments give no way to
// check that base is large enough for n; the caller has to ensure it.
void* zq_ownsCreateTabDftFwdRec_64f(int n, const void* base);
void* zq_ownsCreateTabDftFwdRec_32f(int n, const void* base);
void* zq_ownsCreateTabDftInvRec_64f(int n, const void* base);
void* zq_ownsCreateTabDftInvRec_32f(int n, const void* base);

// Direct DFT.
void zq_ownscDft_Dir_64fc(const vek_complex16* src, vek_complex16* dst, std::int64_t n, std::int64_t dir,
                          const void* table, void* scratch);
void zq_ownscDft_Dir_32fc(const vek_complex8* src, vek_complex8* dst, std::int64_t n, std::int64_t dir,
                          const void* table, void* scratch);
// The split form takes n and dir as int, the interleaved form as 64-bit integers. With C linkage
// the linker does not compare parameter types, so a change of width must be made in the
// declaration and the definition together.
void zq_ownscDft_Dir_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n, int dir,
                         const void* table, void* scratch);
void zq_ownscDft_Dir_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n, int dir,
                         const void* table, void* scratch);
void zq_ownsrDftFwd_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch);
void zq_ownsrDftFwd_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch);
void zq_ownsrDftInv_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch);
void zq_ownsrDftInv_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch);

// Real recombination of even lengths.
void zq_ownsrDftFwdRecombine_64f(double* data, int m, const void* table);
void zq_ownsrDftFwdRecombine_32f(float* data, int m, const void* table);
// Reads a const src and writes dst, whereas the forward recombination overwrites its single data
// array, so a caller who needs the forward input afterwards must keep a copy.
void zq_ownsrDftInvRecombine_64f(const double* src, double* dst, int m, const void* table);
void zq_ownsrDftInvRecombine_32f(const float* src, float* dst, int m, const void* table);

// Bluestein's method.
int zq_ownsInitAllocDftConv_64f(void* record, int n, const void* base, int base_length);
// Bluestein's method rewrites the product jk as (j² + k² − (k−j)²)/2, e.g. j = 2, k = 3 gives (4 +
// 9 − 1)/2 = 6, which turns the DFT into a convolution. A cyclic convolution needs at least 2n−1
// points, 133 for n = 67, or wrapped terms spoil the result.
int zq_ownsInitAllocDftConv_32f(void* record, int n, const void* base, int base_length);
int zq_ownscDft_Conv_64fc(const void* record, const vek_complex16* src, vek_complex16* dst, int n, int dir, void* work);
int zq_ownscDft_Conv_32fc(const void* record, const vek_complex8* src, vek_complex8* dst, int n, int dir, void* work);
// The split forms take no n, so the length can come only from the record; the interleaved forms
// receive it as an argument.
int zq_ownscDft_Conv_64f(const void* record, const double* srcRe, const double* srcIm, double* dstRe, double* dstIm,
                         int dir, void* work);
int zq_ownscDft_Conv_32f(const void* record, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                         int dir, void* work);
int zq_ownsrDftFwd_Conv_64f(const void* record, const double* src, double* dst, void* work);
int zq_ownsrDftFwd_Conv_32f(const void* record, const float* src, float* dst, void* work);
int zq_ownsrDftInv_Conv_64f(const void* record, const double* src, double* dst, void* work);
int zq_ownsrDftInv_Conv_32f(const void* record, const float* src, float* dst, void* work);

// Public builders, queries, releases and transforms.
int zq_zorsDFTInitAlloc_C_64fc(void** out, int n, int flag, int pref);
int zq_zorsDFTInitAlloc_C_64f(void** out, int n, int flag, int pref);
int zq_zorsDFTInitAlloc_R_64f(void** out, int n, int flag, int pref);
int zq_zorsDFTInitAlloc_C_32fc(void** out, int n, int flag, int pref);
int zq_zorsDFTInitAlloc_C_32f(void** out, int n, int flag, int pref);
int zq_zorsDFTInitAlloc_R_32f(void** out, int n, int flag, int pref);
int zq_zorsDFTGetBufSize_C_64fc(const void* record, int* size);
int zq_zorsDFTGetBufSize_C_64f(const void* record, int* size);
int zq_zorsDFTGetBufSize_R_64f(const void* record, int* size);
int zq_zorsDFTGetBufSize_C_32fc(const void* record, int* size);
int zq_zorsDFTGetBufSize_C_32f(const void* record, int* size);
int zq_zorsDFTGetBufSize_R_32f(const void* record, int* size);
// The record arrives as void*, so the compiler cannot catch one of the wrong precision or kind.
// Since the layout depends on R, a record must go back to the operations of the family that built
// it.
int zq_zorsDFTFree_C_64fc(void* record);
int zq_zorsDFTFree_C_64f(void* record);
int zq_zorsDFTFree_R_64f(void* record);
int zq_zorsDFTFree_C_32fc(void* record);
int zq_zorsDFTFree_C_32f(void* record);
int zq_zorsDFTFree_R_32f(void* record);
int zq_zorsDFTFwd_CToC_64fc(const vek_complex16* src, vek_complex16* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_CToC_64fc(const vek_complex16* src, vek_complex16* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_CToC_32fc(const vek_complex8* src, vek_complex8* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_CToC_32fc(const vek_complex8* src, vek_complex8* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_CToC_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, const void* record,
                           std::uint8_t* buf);
int zq_zorsDFTInv_CToC_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, const void* record,
                           std::uint8_t* buf);
int zq_zorsDFTFwd_CToC_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, const void* record,
                           std::uint8_t* buf);
int zq_zorsDFTInv_CToC_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, const void* record,
                           std::uint8_t* buf);
// The spectrum of a real signal is conjugate-symmetric, so n reals can hold it: for n = 4, bins 0
// and 2 are real and bin 3 is the conjugate of bin 1, giving 1 + 1 + 2 reals. The inverse must be
// the one named for the same layout, as nothing in the data tells the layouts apart.
int zq_zorsDFTFwd_RToPerm_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_RToPack_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_RToCCS_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_PermToR_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_PackToR_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_CCSToR_64f(const double* src, double* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_RToPerm_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_RToPack_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTFwd_RToCCS_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_PermToR_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_PackToR_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTInv_CCSToR_32f(const float* src, float* dst, const void* record, std::uint8_t* buf);

// The out-of-order record's operations.
int zq_zorsDFTOutOrdInitAlloc_C_64fc(void** out, int n, int flag, int pref);
int zq_zorsDFTOutOrdInitAlloc_C_32fc(void** out, int n, int flag, int pref);
// For a radix without a dedicated kernel, the driver uses its buffer to hold S_k and D_k, 4 reals
// for each k up to (r−1)/2. Radix 17 thus needs 32 reals, 256 bytes in double or 128 in single;
// dedicated odd radices keep these pairs on the stack.
int zq_zorsDFTOutOrdGetBufSize_C_64fc(const void* record, int* size);
int zq_zorsDFTOutOrdGetBufSize_C_32fc(const void* record, int* size);
int zq_zorsDFTOutOrdFree_C_64fc(void* record);
int zq_zorsDFTOutOrdFree_C_32fc(void* record);
// The driver runs the prime pass, then the stages from last_pair down to 0, and does not sort the
// result. With p = 3 and one radix-2 stage (n = 6), dst holds bins 0, 3, 1, 4, 2, 5. It only reads
// the record, so calls can share one, but simultaneous calls need separate buffers.
int zq_zorsDFTOutOrdFwd_CToC_64fc(const vek_complex16* src, vek_complex16* dst, const void* record, std::uint8_t* buf);
// The driver expects bins in the order the forward driver leaves them: it runs stage 0 upwards and
// the prime pass last, so no permutation is needed between the two. Bin-by-bin products work
// directly on that order, provided both spectra come from the same factorisation.
int zq_zorsDFTOutOrdInv_CToC_64fc(const vek_complex16* src, vek_complex16* dst, const void* record, std::uint8_t* buf);
// The driver's passes work with src equal to dst because a butterfly loads its inputs before
// storing. A shifted overlap breaks this: one butterfly's outputs would land on inputs that a
// later one has yet to read.
int zq_zorsDFTOutOrdFwd_CToC_32fc(const vek_complex8* src, vek_complex8* dst, const void* record, std::uint8_t* buf);
int zq_zorsDFTOutOrdInv_CToC_32fc(const vek_complex8* src, vek_complex8* dst, const void* record, std::uint8_t* buf);
}
