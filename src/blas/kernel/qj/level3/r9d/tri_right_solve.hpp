// The blocked right-side triangular solve X*op(A) = alpha*B on a GEMM engine, for any value type.
//
// Walk: diagonal blocks of `block_cols` columns in solve order (tri_span.hpp), row chunks of
// `chunk_rows` rows inside each block. A chunk of block J is solved by the block piece, packed
// once times -1 into the work block (the 8-row panel layout of the engine's copy_a_n, which puts
// column j of the packed block at offset mr*j of every panel), and subtracted from every later
// block K, nearest first, by one loop-strategy-8 engine call
//     B_K := alpha_J*B_K + (-X_J)*op(A block),
// alpha_J being the caller's alpha for the first block in solve order and 1 after it, so alpha
// enters every column exactly once.
//
// The block piece does the same inside a block with steps of `step_cols` columns: for each step
// in solve order one strategy-8 call B_step := alpha*B_step - X_solved*op(A) over all solved
// columns of the block at once, the small-n kernel on the step (with alpha on the first step of a
// chunk, 1 after it), and the packing of the step for the steps after it.
//
// Parameters (struct `Engine`):
//   using value = T;
//   static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc*);
//   static int32_t api_support();
//   static int32_t get_kernel(int32_t index, gemm_kernel_desc*);
//   static void par(const char* ta, const char* tb, i64 m, i64 n, i64 k, const T* alpha,
//                   const T* a, i64 lda, const T* b, i64 ldb, const T* beta, T* c, i64 ldc,
//                   int32_t strategy, gemm_kernel_desc*);   its status is not needed: strategy 8
//                   completes the product without buffers when its own block is refused
//   static constexpr i64 chunk_rows;    optional: rows of a chunk (and of the work block), else
//                                       right_chunk_rows
// and (struct `Member`, one per triangle and transposition):
//   static constexpr bool forward;      solve order from column 0 (upper with A, lower with A^T)
//   static constexpr bool transposed;   the update reads A transposed
//   static constexpr bool conjugated;   optional: ... and conjugated (the engine's "C")
//   static void kernel(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda,
//                      T* b, i64 ldb);  the small-n kernel, any n
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/tri_span.hpp"
#include "common/gemm_desc.h"
#include "common/scratch.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"

namespace vek::tri {

inline constexpr i64 right_chunk_rows = 1024, right_block_cols = 128, right_step_cols = 4;

// Rows of one chunk of the blocked walks: the engine's own choice, else `fallback`.
template <class Engine>
constexpr i64 chunk_rows_of(i64 fallback) {
  if constexpr (requires { Engine::chunk_rows; })
    return Engine::chunk_rows;
  else
    return fallback;
}

// The engine's letter for the coupling block of a member: "N" as stored, "T" transposed, "C"
// conjugate-transposed.
template <class Member>
constexpr const char* coupling_letter() {
  if constexpr (requires { Member::conjugated; })
    if (Member::conjugated) return "C";
  return Member::transposed ? "T" : "N";
}

// Whether a descriptor can take the packed chunk of a blocked piece: a packing operation, an A
// area, panels of mr rows holding `cols` columns rounded up to `k_round`, and bytes for the
// panels of `rows` rows. An engine that sets `checks_piece_descriptor` has its pieces run the
// kernel on the whole block instead when the descriptor cannot (a direct call may pass any).
template <class T>
bool holds_chunk(const gemm_kernel_desc* d, i64 mr, i64 rows, i64 cols, i64 k_round) {
  if (d == nullptr || d->a_buf == nullptr || d->copy_a_n == nullptr || mr <= 0) return false;
  const i64 k = (cols + k_round - 1) / k_round * k_round;
  if (d->a_panel_len < mr * k) return false;
  const i64 panels = (rows + mr - 1) / mr;
  return d->a_bytes >= panels * d->a_panel_len * static_cast<i64>(sizeof(T));
}
template <class Engine>
constexpr bool checks_piece_descriptor() {
  if constexpr (requires { Engine::checks_piece_descriptor; })
    return Engine::checks_piece_descriptor;
  else
    return false;
}

// The block of A that an update of `target` columns by `solved` columns reads: A(solved, target)
// as stored, A(target, solved) used transposed.
template <class T>
const T* coupling_at(const T* a, i64 lda, bool transposed, i64 solved, i64 target) {
  return transposed ? a + target + solved * lda : a + solved + target * lda;
}

// The descriptor and work block of the blocked solve: kernel-table entry 0, blocks preset to
// (1024, 0, 128), one A buffer of 1024 x 128 elements taken through the descriptor and held by
// `work`. False when the engine offers no strategy 8 or no usable block came (a refused block
// that is not null is still released by the guard); the caller then solves without blocking.
template <class Engine>
bool take_work_block(gemm_kernel_desc* d, scratch& work, const char* name) {
  if (Engine::api_support() == 0) return false;
  Engine::get_kernel(0, d);
  if ((d->strategies & GEMM_STRATEGY_8) == 0) return false;
  constexpr i64 rows = chunk_rows_of<Engine>(right_chunk_rows);
  Engine::set_blks_size(rows, 0, right_block_cols, d);
  const i64 mb = rows, nb = 0, kb = right_block_cols;
  d->get_bufs_size(GEMM_BUFS_A, GEMM_SIZE_CLAMPED, &mb, &nb, &kb, d);
  void* block = nullptr;
  d->get_bufs(GEMM_BUFS_A, &block, d);
  work.adopt(block);
  return vek_serv_check_ptr(block, name) == 0 && d->a_buf != nullptr;
}

template <class Engine, class Member>
struct right_solve {
  using T = typename Engine::value;
  static constexpr T minus_one = T(-1), one = T(1);
  static constexpr i64 chunk_rows = chunk_rows_of<Engine>(right_chunk_rows);

  static T* panel(gemm_kernel_desc* d, i64 col) { return static_cast<T*>(d->a_buf) + d->mr * col; }

  static void pack(gemm_kernel_desc* d, i64 h, i64 w, const T* b, i64 ldb, i64 col) {
    d->copy_a_n(&h, &w, b, &ldb, panel(d, col), &d->a_panel_len, &minus_one);
  }

  static void update(gemm_kernel_desc* d, i64 h, i64 w, i64 k, i64 solved0, const T* a, i64 lda, i64 target0,
                     const T* beta, T* c, i64 ldb, i64 panel_col) {
    Engine::set_blks_size(0, 0, 0, d);
    Engine::par("N", coupling_letter<Member>(), h, w, k, &minus_one, panel(d, panel_col), d->a_panel_len,
                coupling_at(a, lda, Member::transposed, solved0, target0), lda, beta, c, ldb, 8, d);
  }

  // One diagonal block of at most 128 columns and any rows.
  static void piece(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda, T* b, i64 ldb,
                    gemm_kernel_desc* d) {
    if (n <= right_step_cols) {
      Member::kernel(diag, m, n, alpha, a, lda, b, ldb);
      return;
    }
    if (m <= 0) return;
    if constexpr (checks_piece_descriptor<Engine>()) {
      if (!holds_chunk<T>(d, d ? d->mr : 0, m < chunk_rows ? m : chunk_rows, n, 2)) {
        Member::kernel(diag, m, n, alpha, a, lda, b, ldb);
        return;
      }
    }
    const i64 steps = (n + right_step_cols - 1) / right_step_cols;
    for (i64 i0 = 0; i0 < m; i0 += chunk_rows) {
      const i64 h = m - i0 < chunk_rows ? m - i0 : chunk_rows;
      T* const bi = b + i0;
      const T* factor = alpha;
      for (i64 q = 0; q < steps; ++q) {
        const block_span st = span_of_block(q, right_step_cols, n, Member::forward);
        if (st.done_n > 0) update(d, h, st.w, st.done_n, st.done0, a, lda, st.s, alpha, bi + st.s * ldb, ldb, st.done0);
        Member::kernel(diag, h, st.w, factor, a + st.s * (lda + 1), lda, bi + st.s * ldb, ldb);
        if (q + 1 < steps) pack(d, h, right_step_cols, bi + st.s * ldb, ldb, st.s);
        factor = &one;
      }
    }
  }

  // The whole solve over a descriptor that holds the work block.
  static void blocked(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda, T* b, i64 ldb,
                      gemm_kernel_desc* d) {
    const i64 blocks = (n + right_block_cols - 1) / right_block_cols;
    for (i64 q = 0; q < blocks; ++q) {
      const block_span J = span_of_block(q, right_block_cols, n, Member::forward);
      const T* const alpha_j = q == 0 ? alpha : &one;
      for (i64 i0 = 0; i0 < m; i0 += chunk_rows) {
        const i64 h = m - i0 < chunk_rows ? m - i0 : chunk_rows;
        T* const bj = b + i0 + J.s * ldb;
        piece(diag, h, J.w, alpha_j, a + J.s * (lda + 1), lda, bj, ldb, d);
        if (q + 1 == blocks) continue;
        pack(d, h, J.w, bj, ldb, 0);
        for (i64 r = q + 1; r < blocks; ++r) {
          const block_span K = span_of_block(r, right_block_cols, n, Member::forward);
          update(d, h, K.w, J.w, J.s, a, lda, K.s, alpha_j, b + i0 + K.s * ldb, ldb, 0);
        }
      }
    }
  }
};

}  // namespace vek::tri
