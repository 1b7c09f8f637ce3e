// The zero-based CSR matrix-matrix kernels with row-major dense operands, both integer builds:
// the real kinds of float (s) and double (d), the complex kinds of single (c) and double (z)
// complex. Algorithms in csr0_mm_row_major.hpp.
#include "spblas/kernel/default/mm/csr0_mm_row_major.hpp"

using namespace vek::csr::flags;
using vek::csr::row_major::antisymmetric;
using vek::csr::row_major::hermitian;
using vek::csr::row_major::rows_general;
using vek::csr::row_major::stored_diagonal;
using vek::csr::row_major::symmetric;
using vek::csr::row_major::transposed_general;
using vek::csr::row_major::transposed_triangular;
using vek::csr::row_major::triangular;
using vek::csr::row_major::unit_diagonal;

// The kinds of every value type (value letter).
#define VEK_CSR0_MM_KINDS(letter)                                                            \
  VEK_CSR0_MM_PAR(letter, ng__c, rows_general, entries::as_stored)                              \
  VEK_CSR0_MM_PAR(letter, tg__c, transposed_general, entries::as_stored)                        \
                                                                                             \
  VEK_CSR0_MM_PAR(letter, nslnc, symmetric, entries::as_stored, uplo::lower, diag::non_unit)    \
  VEK_CSR0_MM_PAR(letter, nsluc, symmetric, entries::as_stored, uplo::lower, diag::unit)        \
  VEK_CSR0_MM_PAR(letter, nsunc, symmetric, entries::as_stored, uplo::upper, diag::non_unit)    \
  VEK_CSR0_MM_PAR(letter, nsuuc, symmetric, entries::as_stored, uplo::upper, diag::unit)        \
                                                                                             \
  VEK_CSR0_MM_PAR(letter, nal_c, antisymmetric, entries::as_stored, uplo::lower)                \
  VEK_CSR0_MM_PAR(letter, nau_c, antisymmetric, entries::as_stored, uplo::upper)                \
                                                                                             \
  VEK_CSR0_MM_PAR(letter, ntlnc, triangular, entries::as_stored, uplo::lower, diag::non_unit)   \
  VEK_CSR0_MM_PAR(letter, ntluc, triangular, entries::as_stored, uplo::lower, diag::unit)       \
  VEK_CSR0_MM_PAR(letter, ntunc, triangular, entries::as_stored, uplo::upper, diag::non_unit)   \
  VEK_CSR0_MM_PAR(letter, ntuuc, triangular, entries::as_stored, uplo::upper, diag::unit)       \
                                                                                             \
  VEK_CSR0_MM_PAR(letter, ttlnc, transposed_triangular, entries::as_stored, uplo::lower, diag::non_unit) \
  VEK_CSR0_MM_PAR(letter, ttluc, transposed_triangular, entries::as_stored, uplo::lower, diag::unit)     \
  VEK_CSR0_MM_PAR(letter, ttunc, transposed_triangular, entries::as_stored, uplo::upper, diag::non_unit) \
  VEK_CSR0_MM_PAR(letter, ttuuc, transposed_triangular, entries::as_stored, uplo::upper, diag::unit)     \
                                                                                             \
  VEK_CSR0_MM_SEQ(letter, nd_nc, stored_diagonal, entries::as_stored)                           \
  VEK_CSR0_MM_SEQ(letter, nd_uc, unit_diagonal)

// The kinds of the complex types only (value letter).
#define VEK_CSR0_MM_COMPLEX_KINDS(letter)                                                     \
  VEK_CSR0_MM_PAR(letter, sg__c, rows_general, entries::conjugated)                              \
  VEK_CSR0_MM_PAR(letter, cg__c, transposed_general, entries::conjugated)                        \
                                                                                              \
  VEK_CSR0_MM_PAR(letter, cslnc, symmetric, entries::conjugated, uplo::lower, diag::non_unit)    \
  VEK_CSR0_MM_PAR(letter, csluc, symmetric, entries::conjugated, uplo::lower, diag::unit)        \
  VEK_CSR0_MM_PAR(letter, csunc, symmetric, entries::conjugated, uplo::upper, diag::non_unit)    \
  VEK_CSR0_MM_PAR(letter, csuuc, symmetric, entries::conjugated, uplo::upper, diag::unit)        \
                                                                                              \
  VEK_CSR0_MM_PAR(letter, nhlnc, hermitian, trans::n, uplo::lower, diag::non_unit)               \
  VEK_CSR0_MM_PAR(letter, nhluc, hermitian, trans::n, uplo::lower, diag::unit)                   \
  VEK_CSR0_MM_PAR(letter, nhunc, hermitian, trans::n, uplo::upper, diag::non_unit)               \
  VEK_CSR0_MM_PAR(letter, nhuuc, hermitian, trans::n, uplo::upper, diag::unit)                   \
  VEK_CSR0_MM_PAR(letter, thlnc, hermitian, trans::t, uplo::lower, diag::non_unit)               \
  VEK_CSR0_MM_PAR(letter, thluc, hermitian, trans::t, uplo::lower, diag::unit)                   \
  VEK_CSR0_MM_PAR(letter, thunc, hermitian, trans::t, uplo::upper, diag::non_unit)               \
  VEK_CSR0_MM_PAR(letter, thuuc, hermitian, trans::t, uplo::upper, diag::unit)                   \
                                                                                              \
  VEK_CSR0_MM_PAR(letter, cal_c, antisymmetric, entries::conjugated, uplo::lower)                \
  VEK_CSR0_MM_PAR(letter, cau_c, antisymmetric, entries::conjugated, uplo::upper)                \
                                                                                              \
  VEK_CSR0_MM_PAR(letter, stlnc, triangular, entries::conjugated, uplo::lower, diag::non_unit)   \
  VEK_CSR0_MM_PAR(letter, stluc, triangular, entries::conjugated, uplo::lower, diag::unit)       \
  VEK_CSR0_MM_PAR(letter, stunc, triangular, entries::conjugated, uplo::upper, diag::non_unit)   \
  VEK_CSR0_MM_PAR(letter, stuuc, triangular, entries::conjugated, uplo::upper, diag::unit)       \
                                                                                              \
  VEK_CSR0_MM_PAR(letter, ctlnc, transposed_triangular, entries::conjugated, uplo::lower, diag::non_unit) \
  VEK_CSR0_MM_PAR(letter, ctluc, transposed_triangular, entries::conjugated, uplo::lower, diag::unit)     \
  VEK_CSR0_MM_PAR(letter, ctunc, transposed_triangular, entries::conjugated, uplo::upper, diag::non_unit) \
  VEK_CSR0_MM_PAR(letter, ctuuc, transposed_triangular, entries::conjugated, uplo::upper, diag::unit)     \
                                                                                              \
  VEK_CSR0_MM_SEQ(letter, cd_nc, stored_diagonal, entries::conjugated)

// Each invocation defines functions at global scope, so a letter may appear once per macro, and
// the unqualified kernel and flag names resolve through the using lines above. The letter is
// pasted into both the symbol and the value type: s with ng__c gives
// vek_spblas_qj_scsr0ng__c__mmout_par, which runs rows_general on VEK_CSR_VALUE_s with
// build_ilp64, plus its lp64 twin. The 18 shared kinds therefore make 36 functions per letter; c
// and z add 25 conjugating or Hermitian kinds, 86 functions each. The unit diagonal has no
// conjugated kind because it never reads the stored values.
VEK_CSR0_MM_KINDS(s)
VEK_CSR0_MM_KINDS(d)
VEK_CSR0_MM_KINDS(c)
VEK_CSR0_MM_COMPLEX_KINDS(c)
VEK_CSR0_MM_KINDS(z)
VEK_CSR0_MM_COMPLEX_KINDS(z)
