// Rules shared by the pieces of the double-precision triangular solve: the option letters as
// enumerations, the subnormal-diagonal test, addressing of op(A), and the update GEMM of the
// recursions.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace vek::dtrsm {

using opt::diag;
using opt::side;
using opt::trans;
using opt::uplo;

// transa: N as stored, T transposed, every other letter (C included) the transpose as well, but
// kept apart from T: the recursions hand the letter C to their update GEMMs for it, and the
// entry's `trans` flag is set for T alone. The conjugate-transpose rule of the complex families
// draws exactly this line, so its enumerator c stands here for "transposed, not by T".
VEK_INLINE trans decode_transa(const char* transa) { return opt::decode_trans<opt::trans_rule::n_t_else_c>(transa); }

// The flags of the level routines back into the enumerations: notrans, else T when the trans
// flag is set, else the other transposing letter.
VEK_INLINE trans trans_of_flags(std::uint8_t notrans, std::uint8_t trans_flag) {
  return notrans != 0 ? trans::n : trans_flag != 0 ? trans::t : trans::c;
}
VEK_INLINE uplo uplo_of_flag(std::uint8_t upper) { return upper != 0 ? uplo::upper : uplo::lower; }
VEK_INLINE bool is_upper(uplo u) { return u == uplo::upper; }
VEK_INLINE bool is_notrans(trans t) { return t == trans::n; }

// The letters the exported pieces read, for the calls made with an enumeration in hand.
VEK_INLINE const char* letter(side s) { return s == side::left ? "L" : "R"; }
VEK_INLINE const char* letter(uplo u) { return u == uplo::upper ? "U" : "L"; }
VEK_INLINE const char* letter(trans t) { return t == trans::n ? "N" : t == trans::t ? "T" : "C"; }
VEK_INLINE const char* letter(diag d) { return d == diag::unit ? "U" : "N"; }
// The transposition letter of the leaves: N or T, the leaves know no other.
VEK_INLINE const char* leaf_letter(trans t) { return t == trans::n ? "N" : "T"; }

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
inline void plain_solve(side s, uplo u, const char* tc, diag d, i64 m, i64 n, const double* a, i64 lda, double* b,
                        i64 ldb) {
  vek_blas_qj_dtrsm_pst(letter(s), letter(u), tc, letter(d), &m, &n, &one, a, &lda, b, &ldb);
}

// The plain GEMM C := C - op(A)*B without buffers.
inline void plain_update(const char* ta, i64 m, i64 n, i64 k, const double* a, i64 lda, const double* b, i64 ldb,
                         double* c, i64 ldc) {
  if (m <= 0 || n <= 0) return;
  vek_blas_qj_dgemm_pst(ta, "N", &m, &n, &k, &minus_one, a, &lda, b, &ldb, &one, c, &ldc);
}

// What both leaves read first: the triangle, transposition and diagonal from the level flags and
// the diagonal letter, once, and the subnormal test over the k diagonal entries of the block (k
// rows on the left, k columns on the right). A non-unit diagonal with a subnormal entry sends the
// whole m by n piece to the unblocked solve, and solved says so.
struct leaf_options {
  uplo ul;
  trans tr;
  diag dg;
  bool up, nt;
  const char* tc;  // the leaves' transposition letter, N or T
  i64 nonunit;     // the register kernels' flag
  bool solved;
};
inline leaf_options start_leaf(side s, const std::uint8_t* upper, const std::uint8_t* notrans,
                               const std::uint8_t* trans_flag, const char* diag_letter, i64 k, i64 m, i64 n,
                               const double* a, i64 lda, double* b, i64 ldb) {
  leaf_options o;
  o.ul = uplo_of_flag(*upper);
  o.tr = trans_of_flags(*notrans, *trans_flag);
  o.dg = opt::decode_diag(diag_letter);
  o.up = is_upper(o.ul);
  o.nt = is_notrans(o.tr);
  o.tc = leaf_letter(o.tr);
  o.nonunit = o.dg == diag::unit ? 0 : 1;
  o.solved = o.nonunit && subnormal_diagonal(a, lda, k);
  if (o.solved) plain_solve(s, o.ul, o.tc, o.dg, m, n, a, lda, b, ldb);
  return o;
}

using kernel_fn = void(VEK_DTRSM_KERNEL_ARGS);

}  // namespace vek::dtrsm
