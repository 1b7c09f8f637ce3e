// The complex GEMM, single complex (cgemm, vek_complex8) and double complex (zgemm,
// vek_complex16), written once over the element type.
//
// The loop engine is the shared engine of gemm_engine.hpp run on a complex rules record: the
// rules name the type's routines (small-matrix dispatcher, plain GEMM, scaling, descriptor
// operations, loop engine), bring the complex scalar operations and describe the packed formats
// for the engine's path without buffers. The descriptor operations are the shared ones of
// gemm_desc_ops.hpp with the complex block-size rules. The macros at the end define the exported
// names of one type from these templates; each source file instantiates one group for one type.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/gemm_desc_ops.hpp"
#include "blas/kernel/qj/level3/r9d/gemm_engine.hpp"
#include "blas/kernel/qj/level3/small/complex_small_gemm.h"
#include "common/gemm_desc.h"
#include "common/vek_types.hpp"

// The routines of the complex types (gemm_engine.hpp).
VEK_GEMM_TYPE_API(c, vek_complex8)
VEK_GEMM_TYPE_API(z, vek_complex16)

namespace vek::complex_gemm {

using gemm_engine::gemm_args;

// Scalar operations on complex elements {re, im}: a product is re = x.re*y.re - x.im*y.im, im =
// x.re*y.im + x.im*y.re, each product rounded, no fused multiply-add; conjugation flips the sign
// of the imaginary part. Zero and one are tested part by part with ordered comparisons, so a NaN
// part is neither and -0 counts as 0.
template <class T>
struct complex_arith {
  static constexpr T zero() { return T{0, 0}; }
  static constexpr T one() { return T{1, 0}; }
  static bool is_zero(const T& x) { return x.re == 0 && x.im == 0; }
  static bool is_one(const T& x) { return x.re == 1 && x.im == 0; }
  static T conj(const T& x) { return T{x.re, -x.im}; }
  // alpha*x in the A packers' order: (ar*xr - xi*ai, ar*xi + xr*ai).
  static T scaled(const T& alpha, const T& x) {
    return T{alpha.re * x.re - x.im * alpha.im, alpha.re * x.im + x.re * alpha.im};
  }
  // s + a*b in the kernels' step order: ((s.re + ar*br) - ai*bi, (s.im + ar*bi) + ai*br).
  static T add_product(const T& s, const T& a, const T& b) {
    return T{(s.re + a.re * b.re) - a.im * b.im, (s.im + a.re * b.im) + a.im * b.re};
  }
  static T add(const T& x, const T& y) { return T{x.re + y.re, x.im + y.im}; }
};


// The rules record of the shared loop engine for a complex type.
template <class T>
struct rules : gemm_engine::type_api<T> {
  using value = T;
  using arith = complex_arith<T>;
  static constexpr bool complex_values = true;

  // Packed formats of the two kernel sets (entry 0 plain, entry 1 vyr): rows keep their order in
  // an A panel; an odd last B column is a panel one element wide in the plain set and two wide
  // (the column and a zero) in the vyr set.
  static i64 a_lane(i32, i64 r) { return r; }
  static i64 b_tail_width(i32 set, i64) { return set == 1 ? 2 : 1; }

  // The small-matrix road: 3 <= m, n <= 10, 1 <= k <= 10 and beta exactly 1 + 0i.
  static constexpr i64 small_min_mn = 3, small_max_mn = 10, small_max_k = 10;
  // The plain GEMM below the loaded set's minimum sizes.
  static bool takes_plain(const gemm_kernel_desc& d, i64 m, i64 n, i64 k) {
    return m < d.min_m || n < d.min_n || k < d.min_k;
  }
};

}  // namespace vek::complex_gemm

// ---- exported names of one complex type ----

// Unnamed parameters of the thirteen GEMM arguments.
#define VEK_CGEMM_UNNAMED(T)                                                                                   \
  const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*, const int64_t*, \
      const T*, const int64_t*, const T*, T*, const int64_t*
#define VEK_CGEMM_EXT_UNNAMED                                                                                   \
  const char*, const void*, const void*, const void*, const int64_t*, const int64_t*, const void*, const int64_t*, \
      void* const*, const int64_t*, const void*

// The descriptor operations of type T (prefix p), with the block limits `lim`
// (a vek::gemm_desc::complex_limits).
#define VEK_COMPLEX_DESC_EXPORTS(p, T, lim)                                                                          \
  VEK_GEMM_DESC_TABLE_EXPORTS(p)                                                                                     \
  /* Every complex product runs with loop strategy 2; no argument is read. */                                      \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_kernel_version(VEK_CGEMM_UNNAMED(T), gemm_kernel_desc*) {               \
    return GEMM_STRATEGY_2;                                                                                          \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_get_blks_size(const int64_t* m, const int64_t* n, const int64_t* k,            \
                                                   gemm_kernel_desc* d) {                                            \
    vek::gemm_desc::complex_plain_blocks(lim, m, n, k, d);                                                           \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_get_blks_size_vyr(const int64_t*, const int64_t* n, const int64_t* k,          \
                                                       gemm_kernel_desc* d) {                                        \
    vek::gemm_desc::complex_vyr_blocks(lim, n, k, d);                                                                \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_bufs_size(int32_t code, int32_t mode, const int64_t* m,                 \
                                                      const int64_t* n, const int64_t* k, gemm_kernel_desc* d) {    \
    return vek::gemm_desc::size_buffers<static_cast<int>(sizeof(T))>(code, mode, m, n, k, d);                        \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_bufs(int32_t code, void** handle, gemm_kernel_desc* d) {                \
    return vek::gemm_desc::complex_carve_buffers(code, handle, d);                                                   \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_copya_ext(int32_t op, VEK_CGEMM_EXT_UNNAMED) {                              \
    return vek::gemm_desc::complex_ext_answer(op);                                                                   \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_copyb_ext(int32_t op, VEK_CGEMM_EXT_UNNAMED) {                              \
    return vek::gemm_desc::complex_ext_answer(op);                                                                   \
  }

// The loop engine of type T (prefix p).
#define VEK_COMPLEX_ENGINE_EXPORT(p, T)                                                                              \
  VEK_API int32_t vek_blas_qj_x##p##gemm_par(VEK_CGEMM_ARGS(T), int32_t strategy, gemm_kernel_desc* desc) {         \
    return vek::gemm_engine::engine<vek::complex_gemm::rules<T>>(                                                    \
        {transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc}, strategy, desc);                             \
  }

// The GEMM entry of type T (prefix p).
#define VEK_COMPLEX_ENTRY_EXPORT(p, T)                                                                               \
  VEK_API void vek_blas_qj_x##p##gemm(VEK_CGEMM_ARGS(T)) {                                                           \
    vek::gemm_engine::entry<vek::complex_gemm::rules<T>>({transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc}); \
  }
