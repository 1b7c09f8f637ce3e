// The twelve processor-variant entries of the complex level-1 kernels. Each asks the processor
// on every call and runs the _vyr build on class 2 with the feature set, the _wep build
// otherwise; only the double-complex operations have a _vyr build.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_entries.hpp"

using vek::entries::run_variant;

// single complex: the _wep build for every answer
VEK_API void vek_blas_qj_cdotu(vek_complex8* r, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy) { run_variant<vek_blas_qj_cdotu_wep, vek_blas_qj_cdotu_wep>(r, n, x, incx, y, incy); }
// The conjugated dot takes (RR + II, RI - IR): for x = (1, 2) and y = (3, 4) the products are RR =
// 3, II = 8, RI = 4, IR = 6, which gives (11, -2), where cdotu gives (-5, 10). With n <= 0 the
// kernel still stores zero through r.
VEK_API void vek_blas_qj_xcdotc(vek_complex8* r, const vek_int* n, const vek_complex8* x, const vek_int* incx, const vek_complex8* y, const vek_int* incy) { run_variant<vek_blas_qj_xcdotc_wep, vek_blas_qj_xcdotc_wep>(r, n, x, incx, y, incy); }
// alpha and beta share one pointer type and are forwarded by position, so exchanging them here
// would still compile and scale the wrong vector.
VEK_API void vek_blas_qj_caxpby(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, const vek_complex8* beta, vek_complex8* y, const vek_int* incy) { run_variant<vek_blas_qj_caxpby_wep, vek_blas_qj_caxpby_wep>(n, alpha, x, incx, beta, y, incy); }
VEK_API void vek_blas_qj_cscal(const vek_int* n, const vek_complex8* alpha, vek_complex8* x, const vek_int* incx) { run_variant<vek_blas_qj_cscal_wep, vek_blas_qj_cscal_wep>(n, alpha, x, incx); }
VEK_API void vek_blas_qj_xcaxpy(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { run_variant<vek_blas_qj_xcaxpy_wep, vek_blas_qj_xcaxpy_wep>(n, alpha, x, incx, y, incy); }
// Takes the same argument list as xcaxpy, so the compiler would not notice if the kernel without
// _a were named here.
VEK_API void vek_blas_qj_xcaxpy_a(const vek_int* n, const vek_complex8* alpha, const vek_complex8* x, const vek_int* incx, vek_complex8* y, const vek_int* incy) { run_variant<vek_blas_qj_xcaxpy_a_wep, vek_blas_qj_xcaxpy_a_wep>(n, alpha, x, incx, y, incy); }

// double complex
VEK_API void vek_blas_qj_zdotc(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { run_variant<vek_blas_qj_zdotc_wep, vek_blas_qj_zdotc_vyr>(r, n, x, incx, y, incy); }
// The builds can differ in the last bits: for strides other than 1, _vyr combines each element's
// products before summing, while _wep keeps separate sums of RR, II, RI and IR until the end.
VEK_API void vek_blas_qj_zdotu(vek_complex16* r, const vek_int* n, const vek_complex16* x, const vek_int* incx, const vek_complex16* y, const vek_int* incy) { run_variant<vek_blas_qj_zdotu_wep, vek_blas_qj_zdotu_vyr>(r, n, x, incx, y, incy); }
// The order of the template arguments matters: the first build runs when the processor test fails,
// and swapping the two would still compile.
VEK_API void vek_blas_qj_xzaxpy(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { run_variant<vek_blas_qj_xzaxpy_wep, vek_blas_qj_xzaxpy_vyr>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_xzaxpy_a(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, vek_complex16* y, const vek_int* incy) { run_variant<vek_blas_qj_xzaxpy_a_wep, vek_blas_qj_xzaxpy_a_vyr>(n, alpha, x, incx, y, incy); }
VEK_API void vek_blas_qj_zaxpby(const vek_int* n, const vek_complex16* alpha, const vek_complex16* x, const vek_int* incx, const vek_complex16* beta, vek_complex16* y, const vek_int* incy) { run_variant<vek_blas_qj_zaxpby_wep, vek_blas_qj_zaxpby_vyr>(n, alpha, x, incx, beta, y, incy); }
// Only pointers are copied on the way through run_variant, so the chosen kernel works on the
// caller's x itself.
VEK_API void vek_blas_qj_zscal(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx) { run_variant<vek_blas_qj_zscal_wep, vek_blas_qj_zscal_vyr>(n, alpha, x, incx); }
