/* Forced into a private build of the SYRK/HERK recursion sources for the call-order test: the
   recursion routines and plain kernels that the test records become weak, so the test's own
   definitions of the same names sit between the routines, and each keeps a second, strong name
   (lib_...) for the built routine itself, which the test's definitions call after recording.
   The real source is built with VEK_RECORD_REAL_SYRK, the complex one without. */
#ifndef VEK_SYRK_RECORDED_NAMES_H
#define VEK_SYRK_RECORDED_NAMES_H

/* The aliases need no prototype of the real type: only the address is taken over. */
#define VEK_RECORDED_PRAGMA(x) _Pragma(#x)
#define VEK_RECORD(name) VEK_RECORDED_PRAGMA(weak name) extern "C" void lib_##name() __attribute__((alias(#name)));

#if defined(VEK_RECORD_REAL_SYRK)
VEK_RECORD(vek_blas_qj_dsyrk_l_1)
VEK_RECORD(vek_blas_qj_dsyrk_l_2)
VEK_RECORD(vek_blas_qj_dsyrk_u_1)
VEK_RECORD(vek_blas_qj_dsyrk_u_2)
VEK_RECORD(vek_blas_qj_dsyrk_pst)
VEK_RECORD(vek_blas_qj_dsyrk_4k)
#else
VEK_RECORD(vek_blas_qj_zherk_l_1)
VEK_RECORD(vek_blas_qj_zherk_l_2)
VEK_RECORD(vek_blas_qj_zherk_u_1)
VEK_RECORD(vek_blas_qj_zherk_u_2)
VEK_RECORD(vek_blas_qj_zherk_pst)
#endif

#endif
