// Exported complex structured CSR matrix-matrix kernels of both integer builds, single (c) and
// double (z) complex:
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

// The members of one complex type (value letter).
#define VEK_CSR_MM_COMPLEX_KINDS(letter) \
  VEK_CSR_PAR(mm, letter, nal_f, antisymmetric, entries::as_stored, uplo::lower)                         \
  VEK_CSR_PAR(mm, letter, nau_f, antisymmetric, entries::as_stored, uplo::upper)                         \
  VEK_CSR_PAR(mm, letter, cal_f, antisymmetric, entries::conjugated, uplo::lower)                        \
  VEK_CSR_PAR(mm, letter, cau_f, antisymmetric, entries::conjugated, uplo::upper)                        \
                                                                                                    \
  VEK_CSR_SEQ(mm, letter, nd_nf, stored_diagonal, entries::as_stored)                                    \
  VEK_CSR_SEQ(mm, letter, cd_nf, stored_diagonal, entries::conjugated)                                   \
  VEK_CSR_SEQ(mm, letter, nd_uf, unit_diagonal)                                                          \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, nslnf, symmetric, entries::as_stored, uplo::lower, diag::non_unit)             \
  VEK_CSR_PAR(mm, letter, nsluf, symmetric, entries::as_stored, uplo::lower, diag::unit)                 \
  VEK_CSR_PAR(mm, letter, nsunf, symmetric, entries::as_stored, uplo::upper, diag::non_unit)             \
  VEK_CSR_PAR(mm, letter, nsuuf, symmetric, entries::as_stored, uplo::upper, diag::unit)                 \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, cslnf, symmetric, entries::conjugated, uplo::lower, diag::non_unit)            \
  VEK_CSR_PAR(mm, letter, csluf, symmetric, entries::conjugated, uplo::lower, diag::unit)                \
  VEK_CSR_PAR(mm, letter, csunf, symmetric, entries::conjugated, uplo::upper, diag::non_unit)            \
  VEK_CSR_PAR(mm, letter, csuuf, symmetric, entries::conjugated, uplo::upper, diag::unit)                \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, nhlnf, hermitian, trans::n, uplo::lower, diag::non_unit)                       \
  VEK_CSR_PAR(mm, letter, nhluf, hermitian, trans::n, uplo::lower, diag::unit)                           \
  VEK_CSR_PAR(mm, letter, nhunf, hermitian, trans::n, uplo::upper, diag::non_unit)                       \
  VEK_CSR_PAR(mm, letter, nhuuf, hermitian, trans::n, uplo::upper, diag::unit)                           \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, thlnf, hermitian, trans::t, uplo::lower, diag::non_unit)                       \
  VEK_CSR_PAR(mm, letter, thluf, hermitian, trans::t, uplo::lower, diag::unit)                           \
  VEK_CSR_PAR(mm, letter, thunf, hermitian, trans::t, uplo::upper, diag::non_unit)                       \
  VEK_CSR_PAR(mm, letter, thuuf, hermitian, trans::t, uplo::upper, diag::unit)                           \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, ntlnf, triangular_gather, entries::as_stored, uplo::lower, diag::non_unit)     \
  VEK_CSR_PAR(mm, letter, ntluf, triangular_gather, entries::as_stored, uplo::lower, diag::unit)         \
  VEK_CSR_PAR(mm, letter, ntunf, triangular_gather, entries::as_stored, uplo::upper, diag::non_unit)     \
  VEK_CSR_PAR(mm, letter, ntuuf, triangular_gather, entries::as_stored, uplo::upper, diag::unit)         \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, stlnf, triangular_gather, entries::conjugated, uplo::lower, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, stluf, triangular_gather, entries::conjugated, uplo::lower, diag::unit)        \
  VEK_CSR_PAR(mm, letter, stunf, triangular_gather, entries::conjugated, uplo::upper, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, stuuf, triangular_gather, entries::conjugated, uplo::upper, diag::unit)        \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, ttlnf, triangular_scatter, entries::as_stored, uplo::lower, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, ttluf, triangular_scatter, entries::as_stored, uplo::lower, diag::unit)        \
  VEK_CSR_PAR(mm, letter, ttunf, triangular_scatter, entries::as_stored, uplo::upper, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, ttuuf, triangular_scatter, entries::as_stored, uplo::upper, diag::unit)        \
                                                                                                    \
  VEK_CSR_PAR(mm, letter, ctlnf, triangular_scatter, entries::conjugated, uplo::lower, diag::non_unit)   \
  VEK_CSR_PAR(mm, letter, ctluf, triangular_scatter, entries::conjugated, uplo::lower, diag::unit)       \
  VEK_CSR_PAR(mm, letter, ctunf, triangular_scatter, entries::conjugated, uplo::upper, diag::non_unit)   \
  VEK_CSR_PAR(mm, letter, ctuuf, triangular_scatter, entries::conjugated, uplo::upper, diag::unit)

// Turns a few function templates into a table of exported kernels by binding compile-time flags:
// each entry ties one name to one template plus its conjugation or transposition, triangle and
// diagonal choice, so no flag is tested from the argument list at run time. A per-thread entry
// takes a column range and updates only those columns of C, while the three diagonal entries are
// sequential and cover columns 1..n in one call. The macro holds 39 entries, 36 per-thread and 3
// sequential. Each entry is exported for both integer builds, so this expansion yields 78
// functions for c and the next yields 78 for z.
VEK_CSR_MM_COMPLEX_KINDS(c)
VEK_CSR_MM_COMPLEX_KINDS(z)
