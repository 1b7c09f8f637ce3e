// The single-precision instantiation of the left-side recursion (tri_left_recursion.hpp), shared
// by the solve and the multiply: split 16 / (m/32)*16 / 128, leaves of 16 rows, chunks of 1000
// columns, the coupling GEMM through the single-precision entry with beta 1.
#pragma once

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/tri_left_recursion.hpp"

namespace vek::strsm {

inline void sgemm_update(const char* ta, i64 m, i64 n, i64 k, const float* alpha, const float* a, i64 lda,
                         const float* b, i64 ldb, float* c, i64 ldc) {
  static constexpr float one = 1.0f;
  vek_blas_qj_xsgemm(ta, "N", &m, &n, &k, alpha, a, &lda, b, &ldb, &one, c, &ldc);
}

using left_leaf_fn = void(const char*, const int64_t*, const int64_t*, const float*, const int64_t*, float*,
                          const int64_t*);

template <tri::left_order Order, bool SplitTop, bool Transposed, left_leaf_fn* Leaf>
struct left_rule {
  using value = float;
  using context = const char*;  // the diag letter
  static constexpr bool split_top = SplitTop, transposed = Transposed;
  static constexpr tri::left_order order = Order;
  static constexpr i64 leaf_rows = 16, chunk_cols = 1000;
  static i64 split(i64 m) { return tri::split_16_128(m); }
  static void leaf(const char* const& diag, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
    Leaf(diag, &m, &n, a, &lda, b, &ldb);
  }
  static constexpr auto gemm = sgemm_update;
};

template <class Rule>
void run_left(const char* diag, const int64_t* m, const int64_t* n, const float* a, const int64_t* lda, float* b,
              const int64_t* ldb) {
  tri::left_recursion<Rule>::run(diag, *m, *n, a, *lda, b, *ldb);
}

}  // namespace vek::strsm
