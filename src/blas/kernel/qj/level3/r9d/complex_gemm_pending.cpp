// Placeholders for the complex GEMM routines still being written: weak definitions that the
// real ones override at link time, so the library loads while the parts arrive. Removed once
// every routine below has its own source.
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"

// Gives the complex GEMM entry points linkable bodies that do no arithmetic: a call returns at
// once with a fixed status or nothing, and C, the packing buffers and the descriptors keep their
// contents. The one write through an argument is the null handle stored by the two get_bufs
// routines. No state is shared and no call order is needed. The single complex set comes first and
// the double complex set repeats it with the other element type. The macro below marks each symbol
// weak, so a strong definition of the same name wins without a duplicate-symbol error, and exports
// it even under hidden default visibility.
#define W __attribute__((weak, visibility("default")))

// The 13 GEMM arguments in their usual order: transa, transb, m, n, k, alpha, a, lda, b, ldb,
// beta, c, ldc. Scalars go by pointer too. Routine-specific arguments such as scratch or b_layout
// follow this list, so its length and order must agree with the kernels that the drivers call. C
// linkage puts no parameter types in the symbol name, so the linker cannot catch a mismatch.
#define ARGS(T) const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*, const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*
// Matrix and scalar pointers are untyped here, unlike in ARGS, so one list serves both element
// types.
#define EXTARGS int32_t, const char*, const void*, const void*, const void*, const int64_t*, const int64_t*, const void*, const int64_t*, void* const*, const int64_t*, const void*
extern "C" {
// C stays as it was even for a zero beta, since no argument is read.
W void vek_blas_qj_xcgemm(ARGS(vek_complex8)) {}
W int32_t vek_blas_qj_xcgemm_par(ARGS(vek_complex8), int32_t, gemm_kernel_desc*) { return 1; }
W void vek_blas_qj_cgemm_pst(ARGS(vek_complex8)) {}
W void vek_blas_qj_cgemm_mscale(const int64_t*, const int64_t*, const vek_complex8*, vek_complex8*, const int64_t*) {}
// A const object at namespace scope has internal linkage in C++, even inside an extern "C" block,
// and a weak symbol must be external; the explicit extern is therefore required on these tables.
// The empty braces zero-initialize both entries.
W extern const gemm_kernel_entry vek_qj_c_all_gemm_ker[2] = {};
W extern const int32_t vek_qj_c_opt_gemm_ker[2] = {0, 1};
W void vek_blas_qj_cgemm_zero_desc(gemm_kernel_desc*) {}
W void vek_blas_qj_cgemm_get_optimal_kernel(gemm_kernel_desc*) {}
W int32_t vek_blas_qj_cgemm_get_kernel(int32_t, gemm_kernel_desc*) { return 1; }
// Nothing is stored through the pointer, so the caller's integer keeps its earlier value.
W void vek_blas_qj_cgemm_num_kernels(int32_t*) {}
W int32_t vek_blas_qj_cgemm_api_support(void) { return 0; }
W void vek_blas_qj_cgemm_set_blks_size(int64_t, int64_t, int64_t, gemm_kernel_desc*) {}
W int32_t vek_blas_qj_cgemm_get_kernel_version(ARGS(vek_complex8), gemm_kernel_desc*) { return 2; }
W void vek_blas_qj_cgemm_get_blks_size(const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) {}
W void vek_blas_qj_cgemm_get_blks_size_vyr(const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) {}
W int32_t vek_blas_qj_cgemm_get_bufs_size(int32_t, int32_t, const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) { return 1; }
// Stores null before returning 1, so the caller never holds an indeterminate handle. The handle
// pointer itself must be valid, as it is written without a check.
W int32_t vek_blas_qj_cgemm_get_bufs(int32_t, void** h, gemm_kernel_desc*) { *h = nullptr; return 1; }
// Ignores its argument, so the null handle from get_bufs can be passed here.
W void vek_blas_qj_cgemm_free_bufs(void*) {}
W int32_t vek_blas_qj_cgemm_copya_ext(EXTARGS) { return 1; }
W int32_t vek_blas_qj_cgemm_copyb_ext(EXTARGS) { return 1; }
// The twelve copy routines from here on share one seven-parameter signature and differ only in
// name. The one non-const matrix pointer is the destination, and it is left unwritten.
W void vek_blas_qj_cgemm_copyan(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copyat(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copyac(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copyan_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copyat_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copyac_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybn(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybt(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybc(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybn_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybt_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
W void vek_blas_qj_cgemm_copybc_vyr(const int64_t*, const int64_t*, const vek_complex8*, const int64_t*, vek_complex8*, const int64_t*, const vek_complex8*) {}
// The driver macro in complex_kern_driver.hpp defines this name and the next for p = c, with
// scratch and b_layout as the last two arguments. Expanding it in this source would be a
// redefinition, because weak linkage resolves clashes only between object files.
W void vek_blas_qj_cgemm_ker0(ARGS(vek_complex8), void*, int32_t) {}
W void vek_blas_qj_cgemm_ker0_vyr(ARGS(vek_complex8), void*, int32_t) {}
// Takes b_layout but no scratch, matching remainder_fn. The driver reaches it for rows beyond the
// whole blocks of 4: m = 7 gives a block of 4 and a call with 3 rows.
W void vek_blas_qj_cgemm_ker0_pst(ARGS(vek_complex8), int32_t) {}
W void vek_blas_qj_cgemm_vyr_ker0_pst(ARGS(vek_complex8), int32_t) {}
// The driver calls this pair through a register_fn pointer, so scratch must stay the only extra
// argument. It picks the general kernel at k = 128 and the full one for other k.
W void vek_blas_qj_cgemm_ker0_full(ARGS(vek_complex8), void*) {}
W void vek_blas_qj_cgemm_ker0_general(ARGS(vek_complex8), void*) {}
// The driver chooses between these two by the alignment of C. With c on a 16-byte boundary and ldc
// = 5, the second column starts 40 bytes on, 8 past a boundary, so 0_1 is taken.
W void vek_blas_qj_cgemm_vyr_ker0_0_0(ARGS(vek_complex8), void*) {}
W void vek_blas_qj_cgemm_vyr_ker0_0_1(ARGS(vek_complex8), void*) {}
W void vek_blas_qj_xzgemm(ARGS(vek_complex16)) {}
W int32_t vek_blas_qj_xzgemm_par(ARGS(vek_complex16), int32_t, gemm_kernel_desc*) { return 1; }
W void vek_blas_qj_zgemm_pst(ARGS(vek_complex16)) {}
W void vek_blas_qj_zgemm_mscale(const int64_t*, const int64_t*, const vek_complex16*, vek_complex16*, const int64_t*) {}
// Needs the explicit extern for the same linkage reason as the single complex table.
W extern const gemm_kernel_entry vek_qj_z_all_gemm_ker[2] = {};
W extern const int32_t vek_qj_z_opt_gemm_ker[2] = {0, 1};
W void vek_blas_qj_zgemm_zero_desc(gemm_kernel_desc*) {}
W void vek_blas_qj_zgemm_get_optimal_kernel(gemm_kernel_desc*) {}
W int32_t vek_blas_qj_zgemm_get_kernel(int32_t, gemm_kernel_desc*) { return 1; }
W void vek_blas_qj_zgemm_num_kernels(int32_t*) {}
W int32_t vek_blas_qj_zgemm_api_support(void) { return 0; }
W void vek_blas_qj_zgemm_set_blks_size(int64_t, int64_t, int64_t, gemm_kernel_desc*) {}
W int32_t vek_blas_qj_zgemm_get_kernel_version(ARGS(vek_complex16), gemm_kernel_desc*) { return 2; }
W void vek_blas_qj_zgemm_get_blks_size(const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) {}
W void vek_blas_qj_zgemm_get_blks_size_vyr(const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) {}
W int32_t vek_blas_qj_zgemm_get_bufs_size(int32_t, int32_t, const int64_t*, const int64_t*, const int64_t*, gemm_kernel_desc*) { return 1; }
// Same contract as the single complex version: a valid handle pointer is required and receives
// null.
W int32_t vek_blas_qj_zgemm_get_bufs(int32_t, void** h, gemm_kernel_desc*) { *h = nullptr; return 1; }
W void vek_blas_qj_zgemm_free_bufs(void*) {}
W int32_t vek_blas_qj_zgemm_copya_ext(EXTARGS) { return 1; }
W int32_t vek_blas_qj_zgemm_copyb_ext(EXTARGS) { return 1; }
W void vek_blas_qj_zgemm_copyan(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copyat(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copyac(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copyan_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copyat_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copyac_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybn(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybt(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybc(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybn_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybt_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_copybc_vyr(const int64_t*, const int64_t*, const vek_complex16*, const int64_t*, vek_complex16*, const int64_t*, const vek_complex16*) {}
W void vek_blas_qj_zgemm_ker0(ARGS(vek_complex16), void*, int32_t) {}
W void vek_blas_qj_zgemm_ker0_vyr(ARGS(vek_complex16), void*, int32_t) {}
// Double complex blocks have 2 rows, so the driver passes at most one row here: m = 5 gives a
// block of 4 and a remainder of 1.
W void vek_blas_qj_zgemm_ker0_pst(ARGS(vek_complex16), int32_t) {}
W void vek_blas_qj_zgemm_vyr_ker0_pst(ARGS(vek_complex16), int32_t) {}
W void vek_blas_qj_zgemm_ker0_full(ARGS(vek_complex16), void*) {}
W void vek_blas_qj_zgemm_ker0_general(ARGS(vek_complex16), void*) {}
// Here the address of c alone decides, because 16-byte elements keep each column at the same
// alignment whatever ldc is.
W void vek_blas_qj_zgemm_vyr_ker0_0_0(ARGS(vek_complex16), void*) {}
W void vek_blas_qj_zgemm_vyr_ker0_0_1(ARGS(vek_complex16), void*) {}
}
