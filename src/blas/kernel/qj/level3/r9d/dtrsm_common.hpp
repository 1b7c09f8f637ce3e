// Rules shared by the pieces of the double-precision triangular solve: option letters, the
// subnormal-diagonal test, addressing of op(A), and the update GEMM of the recursions.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "common/vek_types.hpp"

namespace vek::dtrsm {

// Option letters, first character only, either case.
inline bool letter_is(const char* opt, char upper_case) { return (*opt & ~0x20) == upper_case; }
inline bool is_left(const char* side) { return letter_is(side, 'L'); }
inline bool is_upper(const char* uplo) { return letter_is(uplo, 'U'); }
inline bool is_notrans(const char* transa) { return letter_is(transa, 'N'); }
// One diag rule for every routine of the solve: 'U' or 'u' is a unit diagonal, any other letter a
// non-unit diagonal.
inline bool is_unit(const char* diag) { return letter_is(diag, 'U'); }

// Exponent field 0 and fraction not 0. Zeros, normal numbers, infinities and NaNs are not.
inline bool is_subnormal(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7ff0000000000000ull) == 0 && (bits & 0x000fffffffffffffull) != 0;
}

// True when one of the k diagonal entries a[i + i*lda] is subnormal.
inline bool subnormal_diagonal(const double* a, i64 lda, i64 k) {
  for (i64 i = 0; i < k; ++i)
    if (is_subnormal(a[i + i * lda])) return true;
  return false;
}

// Address of op(A)(i, j) in the stored matrix: A(i, j) as stored, or A(j, i) for the transpose.
inline const double* op_at(const double* a, i64 lda, bool notrans, i64 i, i64 j) {
  return notrans ? a + i + j * lda : a + j + i * lda;
}

inline double* at(double* b, i64 ldb, i64 i, i64 j) { return b + i + j * ldb; }
inline const double* at(const double* a, i64 lda, i64 i, i64 j) { return a + i + j * lda; }

inline constexpr double one = 1.0;
inline constexpr double minus_one = -1.0;

// C := C - op(A)*op(B) through the loop engine with the descriptor's preset strategy and block
// sizes left to the engine. With strategies 2 and 4 the engine always delivers C; should it still
// refuse the update, it is made without buffers.
inline void update(const char* ta, const char* tb, i64 m, i64 n, i64 k, const double* a, i64 lda, const double* b,
                   i64 ldb, double* c, i64 ldc, gemm_kernel_desc* desc) {
  if (m <= 0 || n <= 0) return;
  vek_blas_qj_dgemm_set_blks_size(0, 0, 0, desc);
  if (vek_blas_qj_xdgemm_par(ta, tb, &m, &n, &k, &minus_one, a, &lda, b, &ldb, &one, c, &ldc,
                             desc->preset_strategy, desc) != 0)
    vek_blas_qj_dgemm_pst(ta, tb, &m, &n, &k, &minus_one, a, &lda, b, &ldb, &one, c, &ldc);
}

// The unblocked solve on one piece, alpha 1.
inline void plain_solve(const char* side, bool upper, const char* tc, const char* diag, i64 m, i64 n,
                        const double* a, i64 lda, double* b, i64 ldb) {
  vek_blas_qj_dtrsm_pst(side, upper ? "U" : "L", tc, diag, &m, &n, &one, a, &lda, b, &ldb);
}

// The plain GEMM C := C - op(A)*B without buffers.
inline void plain_update(const char* ta, i64 m, i64 n, i64 k, const double* a, i64 lda, const double* b, i64 ldb,
                         double* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  vek_blas_qj_dgemm_pst(ta, "N", &m, &n, &k, &minus_one, a, &lda, b, &ldb, &one, c, &ldc);
}

using kernel_fn = void(VEK_DTRSM_KERNEL_ARGS);

}  // namespace vek::dtrsm
