// Exported double-complex structured CSR matrix-matrix kernels of both integer builds:
// anti-symmetric (nal, nau, cal, cau), diagonal (nd_n, cd_n, nd_u), symmetric (ns, cs), Hermitian
// (nh, th) and triangular (nt, st, tt, ct), every triangle and diagonal letter. Algorithms in
// csr_mm_zkinds.hpp.
#include "spblas/kernel/default/mm/csr_mm_zkinds.hpp"

namespace {
using vek::csr::zmm::antisymmetric;
using vek::csr::zmm::mirrored;
using vek::csr::zmm::stored_diagonal;
using vek::csr::zmm::triangular_gather;
using vek::csr::zmm::triangular_scatter;
using vek::csr::zmm::unit_diagonal;
}  // namespace

// antisymmetric<T, B, Conj, Lower>
VEK_CSR_MM_PAR(z, nal_f, antisymmetric, false, true)
VEK_CSR_MM_PAR(z, nau_f, antisymmetric, false, false)
VEK_CSR_MM_PAR(z, cal_f, antisymmetric, true, true)
VEK_CSR_MM_PAR(z, cau_f, antisymmetric, true, false)

VEK_CSR_MM_SEQ(z, nd_nf, stored_diagonal, false)
VEK_CSR_MM_SEQ(z, cd_nf, stored_diagonal, true)
VEK_CSR_MM_SEQ(z, nd_uf, unit_diagonal)

// mirrored<T, B, RowConj, MirrorConj, Lower, Unit>: the four triangle/diagonal members of one
// operation.
#define VEK_ZCSR_MM_MIRRORED(op, kind, row_conj, mirror_conj)                     \
  VEK_CSR_MM_PAR(z, op##kind##lnf, mirrored, row_conj, mirror_conj, true, false)  \
  VEK_CSR_MM_PAR(z, op##kind##luf, mirrored, row_conj, mirror_conj, true, true)   \
  VEK_CSR_MM_PAR(z, op##kind##unf, mirrored, row_conj, mirror_conj, false, false) \
  VEK_CSR_MM_PAR(z, op##kind##uuf, mirrored, row_conj, mirror_conj, false, true)

VEK_ZCSR_MM_MIRRORED(n, s, false, false)
VEK_ZCSR_MM_MIRRORED(c, s, true, true)
VEK_ZCSR_MM_MIRRORED(n, h, false, true)
VEK_ZCSR_MM_MIRRORED(t, h, true, false)

// triangular_gather / triangular_scatter<T, B, Conj, Lower, Unit>
#define VEK_ZCSR_MM_TRIANGULAR(op, form, conj)                 \
  VEK_CSR_MM_PAR(z, op##tlnf, form, conj, true, false)         \
  VEK_CSR_MM_PAR(z, op##tluf, form, conj, true, true)          \
  VEK_CSR_MM_PAR(z, op##tunf, form, conj, false, false)        \
  VEK_CSR_MM_PAR(z, op##tuuf, form, conj, false, true)

VEK_ZCSR_MM_TRIANGULAR(n, triangular_gather, false)
VEK_ZCSR_MM_TRIANGULAR(s, triangular_gather, true)
VEK_ZCSR_MM_TRIANGULAR(t, triangular_scatter, false)
VEK_ZCSR_MM_TRIANGULAR(c, triangular_scatter, true)
