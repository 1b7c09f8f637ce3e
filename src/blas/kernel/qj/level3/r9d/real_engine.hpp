// The rules record of the shared GEMM entry and loop engine (gemm_engine.hpp) for the real value
// types, written once: what the engine needs of a type's routines (small-matrix dispatcher, plain
// GEMM, scaling of C, descriptor operations, strategy choice, exported loop engine) and the packed
// formats of its two kernel sets, which the engine reads only on its path without buffers, where
// it reads operands that a caller packed.
//
// The two precisions differ only in the loaded descriptor (register block 4 x 4 x 4 in double,
// 8 x 4 x 4 in single, the block-size rules, the strategy masks, the scratch multiplier) and in
// the shape of a packed A panel: 4 rows in natural order (double, both sets), 8 rows in natural
// order (single, plain set) or in the lane order 0, 2, 1, 3, 4, 6, 5, 7 (single, vyr set).
#pragma once

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/gemm_engine.hpp"
#include "blas/kernel/qj/level3/r9d/real_kern.hpp"
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "common/vek_types.hpp"

// The routines of the real types (gemm_engine.hpp).
VEK_GEMM_TYPE_API(d, double)
VEK_GEMM_TYPE_API(s, float)

namespace vek::real_gemm {

using gemm_engine::gemm_args;


// The shapes of a real type's packed A panels in the plain and the vyr set.
template <class T>
struct a_shapes;
template <>
struct a_shapes<double> {
  using plain = real_pack::a_widths;
  using vyr = real_pack::a_widths;
};
template <>
struct a_shapes<float> {
  using plain = real_pack::a8_widths;
  using vyr = real_pack::a8_vyr_widths;
};

// The rules record of the shared loop engine for a real type.
template <class T>
struct rules : gemm_engine::type_api<T> {
  using value = T;

  // The small-matrix road: m and n at most 10, k from 1 to 10, beta exactly 1.
  static constexpr i64 small_min_mn = 1, small_max_mn = 10, small_max_k = 10;
  // The plain GEMM below one register block of the loaded set (which also keeps k <= 0 out of the
  // engine).
  static bool takes_plain(const gemm_kernel_desc& d, i64 m, i64 n, i64 k) { return m < d.mr || n < d.nr || k < d.kr; }

  // Packed formats of the two kernel sets (entry 0 plain, entry 1 vyr), as the packers write them:
  // row r of an A panel in the lane of the set's shape; the last, partial B panel of rc columns rc
  // values wide in the plain set, 2 (rc = 1, 2) or 4 (rc = 3) in the vyr set.
  static i64 a_lane(i32 set, i64 r) {
    const int row = static_cast<int>(r);
    return set == 1 ? real_pack::source_lane<typename a_shapes<T>::vyr>(row)
                    : real_pack::source_lane<typename a_shapes<T>::plain>(row);
  }
  static i64 b_tail_width(i32 set, i64 rc) {
    return set == 1 ? real_kern::vyr_set::tail_width(rc) : real_kern::plain_set::tail_width(rc);
  }
};

}  // namespace vek::real_gemm

// ---- exported names of one real type ----

// The thirteen GEMM arguments of type T.
#define VEK_REAL_GEMM_ARGS(T)                                                                                   \
  const char *transa, const char *transb, const vek_int *m, const vek_int *n, const vek_int *k, const T *alpha, \
      const T *a, const vek_int *lda, const T *b, const vek_int *ldb, const T *beta, T *c, const vek_int *ldc

// The GEMM entry of type T (prefix p).
#define VEK_REAL_ENTRY_EXPORT(p, T)                                                                              \
  VEK_API void vek_blas_qj_x##p##gemm(VEK_REAL_GEMM_ARGS(T)) {                                                   \
    vek::gemm_engine::entry<vek::real_gemm::rules<T>>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc}); \
  }

// The loop engine of type T (prefix p).
#define VEK_REAL_ENGINE_EXPORT(p, T)                                                                             \
  VEK_API int32_t vek_blas_qj_x##p##gemm_par(VEK_REAL_GEMM_ARGS(T), int32_t strategy, gemm_kernel_desc* desc) {  \
    return vek::gemm_engine::engine<vek::real_gemm::rules<T>>(                                                   \
        {transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc}, strategy, desc);                         \
  }
