/* Exports of the single-precision GEMM engine (declared by gemm_real.h). */
#ifndef VEK_SGEMM_H
#define VEK_SGEMM_H

#include "blas/kernel/qj/level3/r9d/gemm_real.h"

#ifdef __cplusplus
extern "C" {
#endif

VEK_REAL_GEMM_DECLS(s, float)

#ifdef __cplusplus
}
#endif

/* The calling forms by name, as the definitions spell them. */
#define VEK_SGEMM_COPY_A(name) VEK_REAL_COPY_A(float, name)
#define VEK_SGEMM_COPY_B(name) VEK_REAL_COPY_B(float, name)
#define VEK_SGEMM_COPY_EXT(name) VEK_REAL_COPY_EXT(float, name)
#define VEK_SGEMM_DRIVER(name) VEK_REAL_DRIVER(float, name)
#define VEK_SGEMM_REMAINDER(name) VEK_REAL_REMAINDER(float, name)
#define VEK_SGEMM_REGISTER(name) VEK_REAL_REGISTER(float, name)

#endif
