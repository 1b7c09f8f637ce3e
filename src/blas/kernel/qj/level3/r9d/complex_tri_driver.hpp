// The entries of the complex triangular multiply and solve, for any complex type.
//
// The descriptor is zeroed first on every call; n < 0 returns; alpha exactly zero (either sign,
// no NaN part) stores zeros over B through mscale without reading A or B. Letters: side 'L' left,
// uplo 'U' upper, transa 'N', then 'T', every other letter the conjugate transpose.
// Left: B is scaled by alpha once (unless alpha is exactly one) and the recursion of the case
// multiplies or solves in place.
// Right: up to 8 columns go to the case's kernel with the caller's alpha, before any work block;
// wider problems run the blocked walk over kernel-table entry 0 and one work block (the walks of
// tri_right_multiply.hpp and tri_right_solve.hpp). When the block cannot be had (the engine
// offers no strategy 8, or the core refuses or withholds the block), the kernel's general loop
// takes the whole problem in place without memory, so B always receives its result; a refused
// block that is not null is released by the guard.
#pragma once

#include "blas/kernel/qj/level3/r9d/complex_tri_engine.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_right_multiply.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_right_solve.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"

namespace vek::ctri {

enum class family { multiply, solve };

using rln = member<false, false, false>;
using rlt = member<false, true, false>;
using rlc = member<false, true, true>;
using run = member<true, false, false>;
using rut = member<true, true, false>;
using ruc = member<true, true, true>;

template <class C, family F, class Member>
struct right_case {
  using E = engine<C>;
  static void side(const char* diag, i64 m, i64 n, const C* alpha, const C* a, i64 lda, C* b, i64 ldb,
                   gemm_kernel_desc* d) {
    if constexpr (F == family::multiply) {
      right_multiply<E, Member>::right_side(diag, m, n, alpha, a, lda, b, ldb, d, "xtrmm");
    } else {
      using S = right_solve<E, Member>;
      using K = right_solve_kernels<E, Member>;
      if (n <= 8) {
        K::kernel(diag, m, n, alpha, a, lda, b, ldb);
        return;
      }
      scratch work;
      if (!tri::take_work_block<E>(d, work, "xtrsm")) {
        K::kernel(diag, m, n, alpha, a, lda, b, ldb);
        return;
      }
      S::blocked(diag, m, n, alpha, a, lda, b, ldb, d);
    }
  }
};

// Left: the recursion of (upper, op) from the table Left[upper][op].
template <class C, family F>
void entry(const char* side, const char* uplo, const char* transa, const char* diag, const i64* m, const i64* n,
           const C* alpha, const C* a, const i64* lda, C* b, const i64* ldb, left_leaf_fn<C>* const (&left)[2][3]) {
  using E = engine<C>;
  gemm_kernel_desc desc;
  E::zero_desc(&desc);
  if (*n < 0) return;
  if (is_zero(*alpha)) {
    E::mscale(m, n, alpha, b, ldb);
    return;
  }
  const bool upper = opt::decode_uplo(*uplo) == opt::uplo::upper;
  const opt::trans t = opt::decode_trans<opt::trans_rule::n_t_else_c>(*transa);
  if (opt::decode_side(*side) == opt::side::left) {
    if (!is_one(*alpha)) E::mscale(m, n, alpha, b, ldb);
    left[upper ? 1 : 0][static_cast<int>(t)](diag, m, n, a, lda, b, ldb);
    return;
  }
  auto* const right = upper ? (t == opt::trans::n       ? right_case<C, F, run>::side
                                   : t == opt::trans::t ? right_case<C, F, rut>::side
                                                        : right_case<C, F, ruc>::side)
                            : (t == opt::trans::n       ? right_case<C, F, rln>::side
                                   : t == opt::trans::t ? right_case<C, F, rlt>::side
                                                        : right_case<C, F, rlc>::side);
  right(diag, *m, *n, alpha, a, *lda, b, *ldb, &desc);
}

}  // namespace vek::ctri

// The exported right members of routine letter p (c, z) and type T: the kernel and blocked piece
// of the multiply and of the solve, ctrmm_<name>, ctrmm_<name>_r, ctrsm_<name>, ctrsm_<name>_r.
#define VEK_CTRI_RIGHT(p, T, name)                                                                                     \
  VEK_API void vek_blas_qj_##p##trmm_##name(VEK_CTRI_RIGHT_ARGS(T)) {                                                  \
    vek::ctri::right_multiply<vek::ctri::engine<T>, vek::ctri::name>::kernel(diag, *m, *n, alpha, a, *lda, b, *ldb);   \
  }                                                                                                                    \
  VEK_API void vek_blas_qj_##p##trmm_##name##_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc* desc) {                      \
    vek::ctri::right_multiply<vek::ctri::engine<T>, vek::ctri::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb,     \
                                                                            desc);                                     \
  }                                                                                                                    \
  VEK_API void vek_blas_qj_##p##trsm_##name(VEK_CTRI_RIGHT_ARGS(T)) {                                                  \
    vek::ctri::right_solve_kernels<vek::ctri::engine<T>, vek::ctri::name>::kernel(diag, *m, *n, alpha, a, *lda, b,     \
                                                                                  *ldb);                               \
  }                                                                                                                    \
  VEK_API void vek_blas_qj_##p##trsm_##name##_r(VEK_CTRI_RIGHT_ARGS(T), gemm_kernel_desc* desc) {                      \
    vek::ctri::right_solve<vek::ctri::engine<T>, vek::ctri::name>::piece(diag, *m, *n, alpha, a, *lda, b, *ldb, desc); \
  }
#define VEK_CTRI_RIGHT_SET(p, T) \
  VEK_CTRI_RIGHT(p, T, rln)      \
  VEK_CTRI_RIGHT(p, T, rlt)      \
  VEK_CTRI_RIGHT(p, T, rlc)      \
  VEK_CTRI_RIGHT(p, T, run)      \
  VEK_CTRI_RIGHT(p, T, rut)      \
  VEK_CTRI_RIGHT(p, T, ruc)

// The two entries of routine letter p and type T, xptrmm and xptrsm, over the left recursions
// of the letter, [upper][op(A) = A, A^T, A^H].
#define VEK_CTRI_ENTRIES(p, T)                                                                                       \
  namespace {                                                                                                        \
  vek::ctri::left_leaf_fn<T>* const p##trmm_left[2][3] = {{vek_blas_qj_##p##trmm_lln_r, vek_blas_qj_##p##trmm_llt_r, \
                                                           vek_blas_qj_##p##trmm_llc_r},                             \
                                                          {vek_blas_qj_##p##trmm_lun_r, vek_blas_qj_##p##trmm_lut_r, \
                                                           vek_blas_qj_##p##trmm_luc_r}};                            \
  vek::ctri::left_leaf_fn<T>* const p##trsm_left[2][3] = {{vek_blas_qj_##p##trsm_lln_r, vek_blas_qj_##p##trsm_llt_r, \
                                                           vek_blas_qj_##p##trsm_llc_r},                             \
                                                          {vek_blas_qj_##p##trsm_lun_r, vek_blas_qj_##p##trsm_lut_r, \
                                                           vek_blas_qj_##p##trsm_luc_r}};                            \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_x##p##trmm(VEK_CTRI_ENTRY_ARGS(T)) {                                                      \
    vek::ctri::entry<T, vek::ctri::family::multiply>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb,          \
                                                     p##trmm_left);                                                  \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_x##p##trsm(VEK_CTRI_ENTRY_ARGS(T)) {                                                      \
    vek::ctri::entry<T, vek::ctri::family::solve>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb,             \
                                                  p##trsm_left);                                                     \
  }
