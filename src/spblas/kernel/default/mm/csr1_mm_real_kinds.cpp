// The real CSR matrix-matrix kinds of both integer builds, float (s) and double (d): tg, the
// symmetric, triangular, transposed triangular and anti-symmetric per-thread kernels, and the two
// diagonal sequential kernels. Algorithms in csr_mm_real_kinds.hpp (nd_u in csr_mm_common.hpp).
#include "spblas/kernel/default/mm/csr_mm_real_kinds.hpp"

using namespace vek::csr::flags;
using vek::csr::unit_diagonal;
using vek::csr::mm_kinds::antisymmetric_kernel;
using vek::csr::mm_kinds::stored_diagonal;
using vek::csr::mm_kinds::symmetric_kernel;
using vek::csr::mm_kinds::transposed_general;
using vek::csr::mm_kinds::transposed_triangular;
using vek::csr::mm_kinds::triangular_kernel;

// The members of one real type (value letter).
#define VEK_CSR_MM_REAL_KINDS(letter)                                                   \
  VEK_CSR_PAR(mm, letter, tg__f, transposed_general)                                    \
                                                                                   \
  VEK_CSR_PAR(mm, letter, nslnf, symmetric_kernel, uplo::lower, diag::non_unit)         \
  VEK_CSR_PAR(mm, letter, nsluf, symmetric_kernel, uplo::lower, diag::unit)             \
  VEK_CSR_PAR(mm, letter, nsunf, symmetric_kernel, uplo::upper, diag::non_unit)         \
  VEK_CSR_PAR(mm, letter, nsuuf, symmetric_kernel, uplo::upper, diag::unit)             \
                                                                                   \
  VEK_CSR_PAR(mm, letter, ntlnf, triangular_kernel, uplo::lower, diag::non_unit)        \
  VEK_CSR_PAR(mm, letter, ntluf, triangular_kernel, uplo::lower, diag::unit)            \
  VEK_CSR_PAR(mm, letter, ntunf, triangular_kernel, uplo::upper, diag::non_unit)        \
  VEK_CSR_PAR(mm, letter, ntuuf, triangular_kernel, uplo::upper, diag::unit)            \
                                                                                   \
  VEK_CSR_PAR(mm, letter, ttlnf, transposed_triangular, uplo::lower, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, ttluf, transposed_triangular, uplo::lower, diag::unit)        \
  VEK_CSR_PAR(mm, letter, ttunf, transposed_triangular, uplo::upper, diag::non_unit)    \
  VEK_CSR_PAR(mm, letter, ttuuf, transposed_triangular, uplo::upper, diag::unit)        \
                                                                                   \
  VEK_CSR_PAR(mm, letter, nal_f, antisymmetric_kernel, uplo::lower)                     \
  VEK_CSR_PAR(mm, letter, nau_f, antisymmetric_kernel, uplo::upper)                     \
                                                                                   \
  VEK_CSR_SEQ(mm, letter, nd_nf, stored_diagonal)                                       \
  VEK_CSR_SEQ(mm, letter, nd_uf, unit_diagonal)

// Instantiates one list of 17 real kernels per value type, 15 per-thread and 2 sequential, each
// exported for both integer builds, so this line yields 34 functions for float and the next yields
// 34 for double. Entries that share a template differ only in the triangle and diagonal flags
// fixed at compile time. There is no conjugation flag, as conjugating a real value changes
// nothing, which leaves one plain and one transposed form of the triangular product. The
// per-thread entries work on the caller's column range, and the two diagonal ones run over columns
// 1..n.
VEK_CSR_MM_REAL_KINDS(s)
VEK_CSR_MM_REAL_KINDS(d)
