// Exported double-complex structured CSR matrix-matrix kernels of both integer builds:
// anti-symmetric (nal, nau, cal, cau), diagonal (nd_n, cd_n, nd_u), symmetric (ns, cs), Hermitian
// (nh, th) and triangular (nt, st, tt, ct), every triangle and diagonal letter. Algorithms in
// csr_mm_zkinds.hpp (nd_u in csr_mm_common.hpp).
#include "spblas/kernel/default/mm/csr_mm_zkinds.hpp"

using namespace vek::csr::flags;
using vek::csr::unit_diagonal;
using vek::csr::zmm::antisymmetric;
using vek::csr::zmm::hermitian;
using vek::csr::zmm::stored_diagonal;
using vek::csr::zmm::symmetric;
using vek::csr::zmm::triangular_gather;
using vek::csr::zmm::triangular_scatter;

// Binds the double-complex templates to exported names, one line per combination of flags, with no
// macro over the value letter, so a change here affects z alone. The lines fall into families that
// share a template: within a family the triangle and diagonal flags run through their
// combinations, and the conjugation or transposition flag separates one family from its sibling.
// The 36 per-thread kernels take a column range, so a caller can split the columns of C among
// threads, while the 3 diagonal kernels do all n columns in one call. Each line yields one
// function per integer build, 78 in total.
VEK_CSR_PAR(mm, z, nal_f, antisymmetric, entries::as_stored, uplo::lower)
VEK_CSR_PAR(mm, z, nau_f, antisymmetric, entries::as_stored, uplo::upper)
VEK_CSR_PAR(mm, z, cal_f, antisymmetric, entries::conjugated, uplo::lower)
VEK_CSR_PAR(mm, z, cau_f, antisymmetric, entries::conjugated, uplo::upper)

VEK_CSR_SEQ(mm, z, nd_nf, stored_diagonal, entries::as_stored)
VEK_CSR_SEQ(mm, z, cd_nf, stored_diagonal, entries::conjugated)
VEK_CSR_SEQ(mm, z, nd_uf, unit_diagonal)

VEK_CSR_PAR(mm, z, nslnf, symmetric, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, nsluf, symmetric, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, nsunf, symmetric, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, nsuuf, symmetric, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, cslnf, symmetric, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, csluf, symmetric, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, csunf, symmetric, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, csuuf, symmetric, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, nhlnf, hermitian, trans::n, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, nhluf, hermitian, trans::n, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, nhunf, hermitian, trans::n, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, nhuuf, hermitian, trans::n, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, thlnf, hermitian, trans::t, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, thluf, hermitian, trans::t, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, thunf, hermitian, trans::t, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, thuuf, hermitian, trans::t, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, ntlnf, triangular_gather, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, ntluf, triangular_gather, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, ntunf, triangular_gather, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, ntuuf, triangular_gather, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, stlnf, triangular_gather, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, stluf, triangular_gather, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, stunf, triangular_gather, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, stuuf, triangular_gather, entries::conjugated, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, ttlnf, triangular_scatter, entries::as_stored, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, ttluf, triangular_scatter, entries::as_stored, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, ttunf, triangular_scatter, entries::as_stored, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, ttuuf, triangular_scatter, entries::as_stored, uplo::upper, diag::unit)

VEK_CSR_PAR(mm, z, ctlnf, triangular_scatter, entries::conjugated, uplo::lower, diag::non_unit)
VEK_CSR_PAR(mm, z, ctluf, triangular_scatter, entries::conjugated, uplo::lower, diag::unit)
VEK_CSR_PAR(mm, z, ctunf, triangular_scatter, entries::conjugated, uplo::upper, diag::non_unit)
VEK_CSR_PAR(mm, z, ctuuf, triangular_scatter, entries::conjugated, uplo::upper, diag::unit)
