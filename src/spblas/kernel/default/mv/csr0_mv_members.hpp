// The member tables of the zero-based CSR matrix-vector family: which kinds each value type
// exports and the template and named flags behind each name. Every line defines the kernel of
// both integer builds (VEK_CSR0_PAR / VEK_CSR0_SEQ, csr_mv_common.hpp); one source per value type
// and mode expands its table:
//
//   VEK_CSR0_MV_PAR_REAL(d)      in dcsr0_mvout_par.cpp: the 12 per-thread kernels of d
//   VEK_CSR0_MV_SEQ_COMPLEX(z)   in zcsr0_mvout_seq.cpp: the 11 sequential kernels of z
//
// Per build: s and d 12 per-thread and 6 sequential kernels, c and z 32 and 11.
#pragma once

#include "spblas/kernel/default/mv/csr_mv_antisymmetric.hpp"
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"
#include "spblas/kernel/default/mv/csr_mv_general.hpp"
#include "spblas/kernel/default/mv/csr_mv_hermitian.hpp"
#include "spblas/kernel/default/mv/csr_mv_symmetric.hpp"
#include "spblas/kernel/default/mv/csr_mv_triangular.hpp"

// The four triangle and diagonal members of one operation and kind (opk: ns, cs, nh, th, nt, st,
// tt, ct), the first flag being the kind's entries or operation flag.
#define VEK_CSR0_TRIANGLES(MODE, ty, opk, kernel, flag)                                \
  VEK_CSR0_##MODE(mv, ty, opk##lnc, kernel, flag, ::vek::opt::uplo::lower, ::vek::opt::diag::non_unit) \
  VEK_CSR0_##MODE(mv, ty, opk##luc, kernel, flag, ::vek::opt::uplo::lower, ::vek::opt::diag::unit)     \
  VEK_CSR0_##MODE(mv, ty, opk##unc, kernel, flag, ::vek::opt::uplo::upper, ::vek::opt::diag::non_unit) \
  VEK_CSR0_##MODE(mv, ty, opk##uuc, kernel, flag, ::vek::opt::uplo::upper, ::vek::opt::diag::unit)

#define VEK_CSR0_AS_STORED ::vek::csr::flags::entries::as_stored
#define VEK_CSR0_CONJUGATED ::vek::csr::flags::entries::conjugated

// Per-thread kernels of every value type: general ng and tg, anti-symmetric na, symmetric ns,
// triangular nt.
#define VEK_CSR0_MV_PAR_COMMON(ty)                                                                  \
  VEK_CSR0_PAR(mv, ty, ng__c, ::vek::csr::general::rows_product, VEK_CSR0_AS_STORED)                \
  VEK_CSR0_PAR(mv, ty, tg__c, ::vek::csr::general::transposed_product, VEK_CSR0_AS_STORED)          \
  VEK_CSR0_PAR(mv, ty, nal_c, ::vek::csr::mirrored::antisymmetric_rows, VEK_CSR0_AS_STORED, ::vek::opt::uplo::lower) \
  VEK_CSR0_PAR(mv, ty, nau_c, ::vek::csr::mirrored::antisymmetric_rows, VEK_CSR0_AS_STORED, ::vek::opt::uplo::upper) \
  VEK_CSR0_TRIANGLES(PAR, ty, ns, ::vek::csr::mirrored::symmetric_rows, VEK_CSR0_AS_STORED)        \
  VEK_CSR0_TRIANGLES(PAR, ty, nt, ::vek::csr::tri::row_kernel, VEK_CSR0_AS_STORED)

#define VEK_CSR0_MV_PAR_REAL(ty) VEK_CSR0_MV_PAR_COMMON(ty)

// The complex types add the conjugated general kinds sg and cg, the conjugated anti-symmetric ca,
// symmetric cs, the Hermitian nh and th and the conjugated triangular st.
#define VEK_CSR0_MV_PAR_COMPLEX(ty)                                                                 \
  VEK_CSR0_MV_PAR_COMMON(ty)                                                                        \
  VEK_CSR0_PAR(mv, ty, sg__c, ::vek::csr::general::rows_product, VEK_CSR0_CONJUGATED)               \
  VEK_CSR0_PAR(mv, ty, cg__c, ::vek::csr::general::transposed_product, VEK_CSR0_CONJUGATED)         \
  VEK_CSR0_PAR(mv, ty, cal_c, ::vek::csr::mirrored::antisymmetric_rows, VEK_CSR0_CONJUGATED, ::vek::opt::uplo::lower) \
  VEK_CSR0_PAR(mv, ty, cau_c, ::vek::csr::mirrored::antisymmetric_rows, VEK_CSR0_CONJUGATED, ::vek::opt::uplo::upper) \
  VEK_CSR0_TRIANGLES(PAR, ty, cs, ::vek::csr::mirrored::symmetric_rows, VEK_CSR0_CONJUGATED)       \
  VEK_CSR0_TRIANGLES(PAR, ty, nh, ::vek::csr::mirrored::hermitian_rows, ::vek::opt::trans::n)      \
  VEK_CSR0_TRIANGLES(PAR, ty, th, ::vek::csr::mirrored::hermitian_rows, ::vek::opt::trans::t)      \
  VEK_CSR0_TRIANGLES(PAR, ty, st, ::vek::csr::tri::row_kernel, VEK_CSR0_CONJUGATED)

// Sequential kernels of every value type: transposed triangular tt, stored and unit diagonal.
#define VEK_CSR0_MV_SEQ_COMMON(ty)                                                                  \
  VEK_CSR0_TRIANGLES(SEQ, ty, tt, ::vek::csr::tri::scatter_kernel, VEK_CSR0_AS_STORED)             \
  VEK_CSR0_SEQ(mv, ty, nd_nc, ::vek::csr::diagonal::stored_diagonal, VEK_CSR0_AS_STORED)            \
  VEK_CSR0_SEQ(mv, ty, nd_uc, ::vek::csr::diagonal::unit_diagonal)

#define VEK_CSR0_MV_SEQ_REAL(ty) VEK_CSR0_MV_SEQ_COMMON(ty)

// The complex types add the conjugate-transposed triangular ct and the conjugated diagonal cd.
#define VEK_CSR0_MV_SEQ_COMPLEX(ty)                                                                 \
  VEK_CSR0_MV_SEQ_COMMON(ty)                                                                        \
  VEK_CSR0_TRIANGLES(SEQ, ty, ct, ::vek::csr::tri::scatter_kernel, VEK_CSR0_CONJUGATED)            \
  VEK_CSR0_SEQ(mv, ty, cd_nc, ::vek::csr::diagonal::stored_diagonal, VEK_CSR0_CONJUGATED)
