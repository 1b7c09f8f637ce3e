/* Exports of the Hermitian matrix products (HEMM): the two entries and the double-complex loops
   without work memory. Twelve arguments, every one by address; nothing after them is read. */
#ifndef VEK_HEMM_FAMILY_H
#define VEK_HEMM_FAMILY_H

#include "blas/kernel/qj/level3/r9d/symm_family.h"

#ifdef __cplusplus
extern "C" {
#endif

void vek_blas_qj_xchemm(VEK_SYMM_ARGS(vek_complex8));
void vek_blas_qj_xzhemm(VEK_SYMM_ARGS(vek_complex16));
void vek_blas_qj_zhemm_nobufs(VEK_SYMM_ARGS(vek_complex16));

#ifdef __cplusplus
}
#endif

#endif
