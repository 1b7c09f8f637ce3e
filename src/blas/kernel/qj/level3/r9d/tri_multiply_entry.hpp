// The entry of the real triangular multiply B := alpha*op(A)*B (left) or alpha*B*op(A) (right),
// shared by both precisions.
//
// n < 0 returns at once; alpha = 0 (either sign; a NaN is not zero) clears B without reading it
// or A. The left side is the precision's own (`Binding::left`). The right side runs the
// right-side multiply (tri_right_multiply.hpp): up to 8 columns go to the small-n kernel before
// any work block is taken; wider problems are blocked over kernel-table entry 0 and one work
// block, and when that block cannot be had (or the engine offers no strategy 8) the small-n
// kernel's column loop multiplies the whole problem in place, so B always receives its product.
//
// Parameters (struct `Binding`):
//   using engine = ...;                     the right-side multiply's engine binding
//   static void zero_desc(gemm_kernel_desc*);
//   static void mscale(m, n, alpha, b, ldb);   B := alpha*B (alpha 0 stores +0 without reading B)
//   static void left(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, upper, transposed, desc);
#pragma once

#include "blas/kernel/qj/level3/r9d/tri_right_multiply.hpp"
#include "common/options.hpp"

namespace vek::tri {

template <class Binding>
void multiply_entry(const char* side, const char* uplo, const char* transa, const char* diag, const i64* m,
                    const i64* n, const typename Binding::engine::value* alpha,
                    const typename Binding::engine::value* a, const i64* lda, typename Binding::engine::value* b,
                    const i64* ldb) {
  using T = typename Binding::engine::value;
  gemm_kernel_desc desc;
  Binding::zero_desc(&desc);
  if (*n < 0) return;
  if (*alpha == T(0)) {
    Binding::mscale(m, n, alpha, b, ldb);
    return;
  }
  const bool left = opt::decode_side(*side) == opt::side::left;
  const bool upper = opt::decode_uplo(*uplo) == opt::uplo::upper;
  const bool trans = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(*transa));
  if (left) {
    Binding::left(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, upper, trans, &desc);
    return;
  }
  namespace mm = multiply_members;
  using E = typename Binding::engine;
  auto* const right = upper ? (trans ? right_multiply<E, mm::rut>::right_side : right_multiply<E, mm::run>::right_side)
                            : (trans ? right_multiply<E, mm::rlt>::right_side : right_multiply<E, mm::rln>::right_side);
  right(diag, *m, *n, alpha, a, *lda, b, *ldb, &desc, "xtrmm");
}

}  // namespace vek::tri
