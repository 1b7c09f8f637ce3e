// Declarations of the power-of-two FFT: the record that fixes a transform, its life cycle, the compute
// entries, the table builders and the exported kernels, both precisions. The fixed order-10 sine
// tables are imported from the core.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vek_types.hpp"

extern "C" {
// 257 is 2^10 / 4 + 1, the count of a quarter period of 1024 points with both ends included. The
// element type has to match the definition exactly: C linkage puts no type in the symbol, so the
// linker would not notice a mismatch.
extern const double fft_fix_twiddle_table_64f[257];
extern const float fft_fix_twiddle_table_32f[257];
}

namespace vek::fft {

// Statuses of the entries and builders.
enum : int { ok = 0, null_pointer = -8, no_memory = -9, bad_order = -15, bad_scale = -16, bad_kind = -17 };

// Record kinds.
enum : int { kind_none = 0, kind_c_32fc = 4, kind_c_32f = 5, kind_r_32f = 6, kind_c_64fc = 7, kind_c_64f = 8, kind_r_64f = 9 };

// The record's fixed part (136 bytes at a 64-byte boundary; the tables follow it). One layout
// for both precisions; the scale is of the precision (a float leaves four bytes of padding).
template <class R>
struct fft_spec {
  // One of the kind_ values. The interleaved, split and real plans of one precision share one C++
  // type, so the compiler accepts any of the three where another is wanted; this value is what
  // tells them apart.
  std::int32_t kind;
  // The length as a power of two: 10 means 1024 points.
  std::int32_t order;
  // There is one scale for both directions, so whether it applies is kept per direction, here and
  // in the next field.
  std::int32_t fwd_scaled;
  std::int32_t inv_scaled;
  // The width of R moves the integers that follow: with a double, pref_code is at byte 24, with a
  // float at byte 20. The records of the two precisions are therefore not interchangeable, even
  // for reading an integer field.
  R scale;
  std::int32_t pref_code;
  std::int32_t work_bytes;
  std::int32_t owned;
  // Brings the double layout to byte 40, where the pointers begin. In the float layout this field
  // ends at byte 36 and the compiler adds four bytes, so the pointers start at 40 in both
  // precisions.
  std::int32_t bitrev_table_pad;
  // The type does not show which of the two table formats this is. The natural-order kernels want
  // one entry per block of 16 elements, the swap-pair kernels two zero-terminated lists, and
  // neither family checks what it is given.
  const std::int32_t* bitrev_table;
  // This and the other table members are absolute addresses. As the tables follow the record in
  // its block, a byte copy of the record would still point into the original block and must not
  // outlive it.
  const R* twiddle_table;
  const void* spare[2];  // read only on a large-order path no order reaches; left null
  const R* real_rec_table;
  const R* ccs_rec_table;
  // With 8-byte pointers this array ends at byte 112 in both precisions, which leaves 24 bytes
  // below fixed_bytes.
  const R* level_twiddles[3];
};
// The tables are placed by this constant and not by sizeof, so their offset stays put when the
// struct grows within it. 136 is 2 * 64 + 8, so the first byte after the fixed part is not on a
// 64-byte boundary.
inline constexpr int fixed_bytes = 136;
// An upper bound, not an equality: three more 8-byte pointers would still pass. It does not notice
// fields that are reordered, so code that relies on offsets needs its own check.
static_assert(sizeof(fft_spec<double>) <= fixed_bytes && sizeof(fft_spec<float>) <= fixed_bytes);

}  // namespace vek::fft

using vek_fft_spec_64f = vek::fft::fft_spec<double>;
using vek_fft_spec_32f = vek::fft::fft_spec<float>;

// ---- life cycle and compute, one precision: R, the interleaved and the split/real suffixes ----
#define VEK_FFT_ENTRY_DECLS(R, C, CR)                                                                                \
  VEK_API int zq_zorsFFTGetSize_C_##C(int order, int flag, int hint, int* spec_bytes, int* init_bytes, int* work_bytes); \
  VEK_API int zq_zorsFFTGetSize_R_##CR(int order, int flag, int hint, int* spec_bytes, int* init_bytes, int* work_bytes); \
  VEK_API int zq_zorsFFTInit_C_##C(vek::fft::fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem,      \
                                   std::uint8_t* init);                                                               \
  VEK_API int zq_zorsFFTInit_R_##CR(vek::fft::fft_spec<R>** out, int order, int flag, int hint, std::uint8_t* mem,     \
                                    std::uint8_t* init);                                                              \
  VEK_API int zq_zorsFFTInitAlloc_C_##C(vek::fft::fft_spec<R>** out, int order, int flag, int hint);                   \
  VEK_API int zq_zorsFFTInitAlloc_C_##CR(vek::fft::fft_spec<R>** out, int order, int flag, int hint);                  \
  VEK_API int zq_zorsFFTInitAlloc_R_##CR(vek::fft::fft_spec<R>** out, int order, int flag, int hint);                  \
  VEK_API int zq_zorsFFTFree_C_##C(vek::fft::fft_spec<R>* spec);                                                       \
  VEK_API int zq_zorsFFTFree_C_##CR(vek::fft::fft_spec<R>* spec);                                                      \
  VEK_API int zq_zorsFFTFree_R_##CR(vek::fft::fft_spec<R>* spec);                                                      \
  VEK_API int zq_zorsFFTGetBufSize_C_##C(const vek::fft::fft_spec<R>* spec, int* size);                                \
  VEK_API int zq_zorsFFTGetBufSize_C_##CR(const vek::fft::fft_spec<R>* spec, int* size);                               \
  VEK_API int zq_zorsFFTGetBufSize_R_##CR(const vek::fft::fft_spec<R>* spec, int* size);                               \
  VEK_API int zq_zorsFFTFwd_CToC_##C(const R* src, R* dst, const vek::fft::fft_spec<R>* spec, std::uint8_t* buf);     \
  VEK_API int zq_zorsFFTInv_CToC_##C(const R* src, R* dst, const vek::fft::fft_spec<R>* spec, std::uint8_t* buf);     \
  VEK_API int zq_zorsFFTFwd_CToC_##CR(const R* sr, const R* si, R* dr, R* di, const vek::fft::fft_spec<R>* spec,      \
                                      std::uint8_t* buf);                                                             \
  VEK_API int zq_zorsFFTInv_CToC_##CR(const R* sr, const R* si, R* dr, R* di, const vek::fft::fft_spec<R>* spec,      \
                                      std::uint8_t* buf);                                                             \
  VEK_API int zq_zorsFFTFwd_RToPerm_##CR(const R* src, R* dst, const vek::fft::fft_spec<R>* spec, std::uint8_t* buf); \
  VEK_API int zq_zorsFFTInv_PermToR_##CR(const R* src, R* dst, const vek::fft::fft_spec<R>* spec, std::uint8_t* buf); \
  VEK_API int zq_zorsFFTInv_CCSToR_##CR(const R* src, R* dst, const vek::fft::fft_spec<R>* spec, std::uint8_t* buf);
// Split complex (the C_ entries with the CR suffix) has InitAlloc, Free and GetBufSize but no
// GetSize or Init, so placing a plan in the caller's own memory is declared just for the
// interleaved and real kinds. Interleaved arrays are passed as R*, two reals per point: order 10
// takes 2048 of them.
VEK_FFT_ENTRY_DECLS(double, 64fc, 64f)
VEK_FFT_ENTRY_DECLS(float, 32fc, 32f)
#undef VEK_FFT_ENTRY_DECLS
// The Pack forms are single precision only.
VEK_API int zq_zorsFFTFwd_RToPack_32f(const float* src, float* dst, const vek_fft_spec_32f* spec, std::uint8_t* buf);
VEK_API int zq_zorsFFTInv_PackToR_32f(const float* src, float* dst, const vek_fft_spec_32f* spec, std::uint8_t* buf);

// ---- tables ----
VEK_API double* zq_zors_initTabTwdBase_64f(int order, double* dst);
VEK_API float* zq_zors_initTabTwdBase_32f(int order, float* dst);
// base comes with its own order because a pointer does not tell how long the table is. The fixed
// tables above go with base_order 10, whatever the order of the table being built.
VEK_API double* zq_zors_initTabTwd_L1_64f(int order, const double* base, int base_order, double* dst);
VEK_API float* zq_zors_initTabTwd_L1_32f(int order, const float* base, int base_order, float* dst);
// The natural-order kernels read N/16 entries, where entry m is 8 times the bit reversal of m in n
// - 4 bits. For N = 64 that is 0, 16, 8, 24, which the kernels divide by 8 to get the blocks 0, 2,
// 1, 3.
VEK_API std::int32_t* zq_zors_initTabBitRevNorm(int order, std::int32_t* dst);
// The swap-pair kernels read pairs (4m, 4c) up to a zero, then the self-reversed 4m up to a second
// zero. For N = 16 that is 4, 8, 0, 12, 0: m = 1 pairs with 2, and 3 is its own reversal. m = 0
// cannot be listed, since 0 ends a list, so the kernels handle it themselves.
VEK_API std::int32_t* zq_zors_initTabBitRev(int order, std::int32_t* dst);
VEK_API std::int32_t* zq_zors_initTabBitRevLarge(int order, int half_width, std::int32_t* dst);
VEK_API double* zq_zors_initTabTwdRealRec_64f(int order, const double* base, int base_order, double* dst);
VEK_API double* zq_zors_initTabTwdCcsRec_64f(int order, const double* base, int base_order, double* dst);
VEK_API float* zq_zors_initTabTwdRealRec_32f(int order, const float* base, int base_order, float* dst);
VEK_API float* zq_zors_initTabTwdCcsRec_32f(int order, const float* base, int base_order, float* dst);

// ---- recombination, double ----
VEK_API void zq_zors_cRealRecombine_64f(double* data, int m, int unused, const double* table);
VEK_API void zq_zors_cCcsRecombine_64f(const double* src, double* dst, int m, int unused, const double* table);
// The single forms lack the unused argument that the double forms have before the table, so code
// written for both precisions cannot use one argument list.
VEK_API void zq_zors_cRealRecombine_32f(float* data, int m, const float* table);
VEK_API void zq_zors_cCcsRecombine_32f(const float* src, float* dst, int m, const float* table);

// ---- permutations ----
VEK_API void zq_zors_BitRev1_S(float* x, int n, const std::int32_t* t);
// n counts complex elements, not floats. A pair of blocks is exchanged once, from its lower block;
// within a block that maps to itself, the test i < j stops a second exchange from undoing the
// first. For N = 16, elements 1 and 8 are swapped at i = 1 and skipped at i = 8.
VEK_API void zq_zors_BitRev1_C(void* x, int n, const std::int32_t* t);
// For n = 8 the kernel swaps 1 with 4 and 3 with 6 and returns before it reads t. The table counts
// from n = 16 on.
VEK_API void zq_zors_BitRev1_D(double* x, int n, const std::int32_t* t);
// Elements of 16 bytes, moved by memcpy, so x needs no particular alignment.
VEK_API void zq_zors_BitRev1_Z(void* x, int n, const std::int32_t* t);
VEK_API void zq_zors_BitRev2_S(const float* s, float* d, int n, const std::int32_t* t);
// s and d must not overlap. With s equal to d and N = 16, element 1 would be written to place 8
// before element 8 had been read, and that value would be lost. Use the BitRev1 form to work in
// place.
VEK_API void zq_zors_BitRev2_C(const void* s, void* d, int n, const std::int32_t* t);
VEK_API void zq_zors_BitRev2_D(const double* s, double* d, int n, const std::int32_t* t);
VEK_API void zq_zors_BitRev2_Z(const void* s, void* d, int n, const std::int32_t* t);
// The loops end at the table's zeros, not at n, which supplies just the half offset N/2. The table
// must therefore be built for the same order: one for a larger order would swap past the end of x.
// Below n = 4 nothing moves and t is not read, but n = 4 already reads both terminating zeros.
VEK_API void zq_zors_BitRev1_4(void* x, int n, const std::int32_t* t);
VEK_API void zq_zors_BitRev1_8(void* x, int n, const std::int32_t* t);
// Unlike the in-place form, this one also has to copy the elements that stay where they are. For N
// = 16 and the self-reversed m = 3 it copies 6 and 15 and crosses 7 with 14. Lengths below 8 are
// done without the table.
VEK_API void zq_zors_BitRev2_4(const void* s, void* d, int n, const std::int32_t* t);
// The source must be a separate array here too: the cross step writes d[i] before it reads s[i],
// so in place the old value would be gone.
VEK_API void zq_zors_BitRev2_8(const void* s, void* d, int n, const std::int32_t* t);
VEK_API void zq_zors_sBitRev1_Blk(void* x, int n, const std::int32_t* t);
VEK_API void zq_zors_cBitRev1_Blk(void* x, int n, const std::int32_t* t);
// The same 8-byte exchange as the c form above; the two differ in name and not in effect.
VEK_API void zq_zors_dBitRev1_Blk(void* x, int n, const std::int32_t* t);
// The one swap-pair kernel for 16-byte elements; BitRev1_4, BitRev1_8 and their out-of-place forms
// stop at 8 bytes.
VEK_API void zq_zors_zBitRev1_Blk(void* x, int n, const std::int32_t* t);

// ---- radix-4/8 kernels ----
VEK_API void zq_zors_cRadix4FwdNorm_64fc(const double* src, double* dst, std::size_t n, const double* tw,
                                         const std::int32_t* br, double* work);
VEK_API void zq_zors_cRadix4InvNorm_64fc(const double* src, double* dst, std::size_t n, const double* tw,
                                         const std::int32_t* br, double* work);
// Works on a single array and takes no bit-reversal table, where the Norm forms take src, dst and
// br. Passing the arguments of one form to the other does not fit.
VEK_API void zq_zors_cRadix4Fwd_64fc(double* data, std::size_t n, const double* tw, double* work, int layout);
VEK_API void zq_zors_cRadix4Inv_64fc(double* data, std::size_t n, const double* tw, double* work, int layout);
VEK_API void zq_zors_cRadix4FwdNorm_32fc(const float* src, float* dst, std::size_t n, const float* tw,
                                         const std::int32_t* br, float* work);
VEK_API void zq_zors_cRadix4InvNorm_32fc(const float* src, float* dst, std::size_t n, const float* tw,
                                         const std::int32_t* br, float* work);
VEK_API void zq_zors_cRadix4Fwd_32fc(float* data, std::size_t n, const float* tw, float* work, int layout);
VEK_API void zq_zors_cRadix4Inv_32fc(float* data, std::size_t n, const float* tw, float* work, int layout);
// The split kernels take the count as int, the interleaved ones as std::size_t, so a shared count
// is narrowed here and must fit an int.
VEK_API void zq_zors_crRadix4FwdNorm_64f(const double* sr, const double* si, double* dr, double* di, int n,
                                         const double* tw, const std::int32_t* br, double* work);
VEK_API void zq_zors_crRadix4InvNorm_64f(const double* sr, const double* si, double* dr, double* di, int n,
                                         const double* tw, const std::int32_t* br, double* work);
VEK_API void zq_zors_crRadix4Fwd_64f(double* re, double* im, int n, const double* tw, double* work);
VEK_API void zq_zors_crRadix4Inv_64f(double* re, double* im, int n, const double* tw, double* work);
VEK_API void zq_zors_crRadix4FwdNorm_32f(const float* sr, const float* si, float* dr, float* di, int n,
                                         const float* tw, const std::int32_t* br, float* work);
VEK_API void zq_zors_crRadix4InvNorm_32f(const float* sr, const float* si, float* dr, float* di, int n,
                                         const float* tw, const std::int32_t* br, float* work);
VEK_API void zq_zors_crRadix4Fwd_32f(float* re, float* im, int n, const float* tw, float* work);
VEK_API void zq_zors_crRadix4Inv_32f(float* re, float* im, int n, const float* tw, float* work);

// ---- stage kernels of a transform split over threads (L = 8n) ----
#define VEK_FFT_STAGE_DECLS(R, C, CR, Dname)                                                                        \
  VEK_API void zq_zors_cFft##Dname##_CoreMT_##C(const R* src, R* dst, std::size_t n, const R* tw,                 \
                                                 const std::int32_t* br, R* buf);                                  \
  VEK_API void zq_zors_crFft##Dname##_CoreMT_##CR(const R* sr, const R* si, R* work, std::size_t n, const R* tw,  \
                                                   const std::int32_t* br);                                        \
  VEK_API void zq_zors_cFft##Dname##_Fact8_Last_##C(const R* src, R* dst, std::size_t m, std::int64_t count,      \
                                                     const R* t8);                                                 \
  VEK_API void zq_zors_crFft##Dname##_Fact8_Last_##CR(const R* src, R* dr, R* di, std::size_t m, int count,       \
                                                       const R* t8);
// In the split pair, CoreMT reads sr and si but has one writable array, and Fact8_Last reads one
// array and writes dr and di, so the data between the two stages lies in a single array. With L =
// 8n, a transform of 4096 points has n = 512.
VEK_FFT_STAGE_DECLS(double, 64fc, 64f, Fwd)
VEK_FFT_STAGE_DECLS(double, 64fc, 64f, Inv)
VEK_FFT_STAGE_DECLS(float, 32fc, 32f, Fwd)
VEK_FFT_STAGE_DECLS(float, 32fc, 32f, Inv)
#undef VEK_FFT_STAGE_DECLS

// ---- the blocked large-order plan (complex orders from 17, single from 18) ----
#define VEK_FFT_LARGE_DECLS(R, C, CR)                                                                                \
  VEK_API void zq_zors_cFftFwd_Large_##C(const vek::fft::fft_spec<R>* spec, const R* src, R* dst, int order, R* work); \
  VEK_API void zq_zors_cFftInv_Large_##C(const vek::fft::fft_spec<R>* spec, const R* src, R* dst, int order, R* work); \
  VEK_API void zq_zors_crFftFwd_Large_##CR(const vek::fft::fft_spec<R>* spec, const R* sr, const R* si, R* dr, R* di, \
                                           int order, R* work);                                                      \
  VEK_API void zq_zors_crFftInv_Large_##CR(const vek::fft::fft_spec<R>* spec, const R* sr, const R* si, R* dr, R* di, \
                                           int order, R* work);                                                      \
  VEK_API void zq_zors_cFftFwd_Fact4_##C(R* tile, const R* unused, int u, int t, const R* tw);                       \
  VEK_API void zq_zors_cFftInv_Fact4_##C(R* tile, const R* unused, int u, int t, const R* tw);                       \
  VEK_API void zq_zors_cFftFwd_Fact8_##C(R* tile, const R* unused, int u, int t, const R* tw);                       \
  VEK_API void zq_zors_cFftInv_Fact8_##C(R* tile, const R* unused, int u, int t, const R* tw);                       \
  VEK_API void zq_zors_cFft_BlkMerge_##C(const R* src, R* tile, int stride, int rows, int cols);                     \
  VEK_API void zq_zors_cFft_BlkSplit_##C(R* dst, const R* tile, int stride, int rows, int cols, int mode);           \
  VEK_API void zq_zors_crFft_BlkMerge_##CR(const R* re, const R* im, R* tile, int stride, int rows, int cols);       \
  VEK_API void zq_zors_crFft_BlkSplit_##CR(R* re, R* im, const R* tile, int stride, int rows, int cols);
VEK_FFT_LARGE_DECLS(double, 64fc, 64f)
VEK_FFT_LARGE_DECLS(float, 32fc, 32f)
#undef VEK_FFT_LARGE_DECLS
VEK_API void zq_zors_getSizeTwd_Large_64f(int order, int* spec_bytes, int* init_bytes, int* work_bytes);
// The name has getSizes where the double form has getSize, so pasting a precision suffix onto one
// stem does not reach both.
VEK_API void zq_zors_getSizesTwd_Large_32f(int order, int* spec_bytes, int* init_bytes, int* work_bytes);
// Unlike the other table builders, this one receives the record, and not as const, so it has to
// run before the plan is handed to the compute entries, which take it as const.
VEK_API double* zq_zors_initTabTwd_Large_64f(vek::fft::fft_spec<double>* spec, int order, const double* base,
                                             int base_order, std::int32_t* dst, std::uint8_t* scratch);
VEK_API float* zq_zors_initTabTwd_Large_32f(vek::fft::fft_spec<float>* spec, int order, const float* base,
                                            int base_order, std::int32_t* dst, std::uint8_t* scratch);
