// What the complex triangular multiply and solve use of the complex GEMM engine and the level-1
// kernels, per value type: the descriptor operations and loop engine of kernel-table entry 0
// (register rows mr, depth unroll kr), the chunk of rows of the right-side walks, the GEMM entry
// of the left recursion, the scaling and the core's axpy of the right-side kernels.
//
// The left recursion (tri_left_recursion.hpp) is instantiated here too: split 8 / (m/16)*8 /
// 128, leaves of 8 rows, chunks of 1000 columns, the coupling GEMM through the entry with beta 1
// and the letter "N", "T" or "C".
#pragma once

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "blas/kernel/qj/level3/r9d/tri_left_recursion.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

extern "C" void vek_blas_caxpy(const int64_t* n, const vek_complex8* alpha, const vek_complex8* x, const int64_t* incx,
                               vek_complex8* y, const int64_t* incy);
extern "C" void vek_blas_zaxpy(const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                               const int64_t* incx, vek_complex16* y, const int64_t* incy);

namespace vek::ctri {

template <class C>
struct engine;

template <>
struct engine<vek_complex8> {
  using value = vek_complex8;
  static constexpr i64 mr = 4, kr = 2, chunk_rows = 192;
  // The right solves' order exception of the forward members holds on the rows solved alone.
  static constexpr bool exception_every_row = false;
  // Its exported pieces take any descriptor: one that cannot hold the chunk runs the kernel.
  static constexpr bool checks_piece_descriptor = true;
  static int32_t api_support() { return vek_blas_qj_cgemm_api_support(); }
  static int32_t get_kernel(int32_t index, gemm_kernel_desc* d) { return vek_blas_qj_cgemm_get_kernel(index, d); }
  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_cgemm_zero_desc(d); }
  static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc* d) {
    vek_blas_qj_cgemm_set_blks_size(mb, nb, kb, d);
  }
  static void mscale(const i64* m, const i64* n, const value* s, value* c, const i64* ldc) {
    vek_blas_qj_cgemm_mscale(m, n, s, c, ldc);
  }
  static void par(const char* ta, const char* tb, i64 m, i64 n, i64 k, const value* alpha, const value* a, i64 lda,
                  const value* b, i64 ldb, const value* beta, value* c, i64 ldc, int32_t strategy,
                  gemm_kernel_desc* d) {
    vek_blas_qj_xcgemm_par(ta, tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc, strategy, d);
  }
  // C := alpha*op(A)*B + C.
  static void gemm(const char* ta, i64 m, i64 n, i64 k, const value* alpha, const value* a, i64 lda, const value* b,
                   i64 ldb, value* c, i64 ldc) {
    static constexpr value one{1, 0};
    vek_blas_qj_xcgemm(ta, "N", &m, &n, &k, alpha, a, &lda, b, &ldb, &one, c, &ldc);
  }
  static void scal(i64 m, value factor, value* x) {
    const i64 inc = 1;
    vek_blas_qj_cscal(&m, &factor, x, &inc);
  }
  static void axpy(i64 m, value t, const value* x, value* y) {
    const i64 inc = 1;
    vek_blas_caxpy(&m, &t, x, &inc, y, &inc);
  }
};

template <>
struct engine<vek_complex16> {
  using value = vek_complex16;
  static constexpr i64 mr = 2, kr = 2, chunk_rows = 192;
  // The right solves' order exception of the forward members holds on every row.
  static constexpr bool exception_every_row = true;
  // Its exported pieces take any descriptor: one that cannot hold the chunk runs the kernel.
  static constexpr bool checks_piece_descriptor = true;
  static int32_t api_support() { return vek_blas_qj_zgemm_api_support(); }
  static int32_t get_kernel(int32_t index, gemm_kernel_desc* d) { return vek_blas_qj_zgemm_get_kernel(index, d); }
  static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_zgemm_zero_desc(d); }
  static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc* d) {
    vek_blas_qj_zgemm_set_blks_size(mb, nb, kb, d);
  }
  static void mscale(const i64* m, const i64* n, const value* s, value* c, const i64* ldc) {
    vek_blas_qj_zgemm_mscale(m, n, s, c, ldc);
  }
  static void par(const char* ta, const char* tb, i64 m, i64 n, i64 k, const value* alpha, const value* a, i64 lda,
                  const value* b, i64 ldb, const value* beta, value* c, i64 ldc, int32_t strategy,
                  gemm_kernel_desc* d) {
    vek_blas_qj_xzgemm_par(ta, tb, &m, &n, &k, alpha, a, &lda, b, &ldb, beta, c, &ldc, strategy, d);
  }
  // C := alpha*op(A)*B + C.
  static void gemm(const char* ta, i64 m, i64 n, i64 k, const value* alpha, const value* a, i64 lda, const value* b,
                   i64 ldb, value* c, i64 ldc) {
    static constexpr value one{1, 0};
    vek_blas_qj_xzgemm(ta, "N", &m, &n, &k, alpha, a, &lda, b, &ldb, &one, c, &ldc);
  }
  static void scal(i64 m, value factor, value* x) {
    const i64 inc = 1;
    vek_blas_qj_zscal(&m, &factor, x, &inc);
  }
  static void axpy(i64 m, value t, const value* x, value* y) {
    const i64 inc = 1;
    vek_blas_zaxpy(&m, &t, x, &inc, y, &inc);
  }
};

template <class C>
using left_leaf_fn = void(const char*, const int64_t*, const int64_t*, const C*, const int64_t*, C*, const int64_t*);

// op(A) of a left member: the triangle as stored, and A, A^T or A^H.
enum class left_op_a { n, t, c };

template <class C, tri::left_order Order, bool Upper, left_op_a Op, left_leaf_fn<C>* Leaf>
struct left_rule {
  using value = C;
  using context = const char*;  // the diag letter
  static constexpr bool transposed = Op != left_op_a::n;
  // The split part (done first by a solve, last by a multiply) is the top for op(A) lower.
  static constexpr bool split_top = Upper == transposed;
  static constexpr const char* coupling_letter = Op == left_op_a::c ? "C" : "T";
  static constexpr tri::left_order order = Order;
  static constexpr i64 leaf_rows = 8, chunk_cols = 1000;
  static i64 split(i64 m) { return tri::split_8_128(m); }
  static void leaf(const char* const& diag, i64 m, i64 n, const C* a, i64 lda, C* b, i64 ldb) {
    Leaf(diag, &m, &n, a, &lda, b, &ldb);
  }
  static void gemm(const char* ta, i64 m, i64 n, i64 k, const C* alpha, const C* a, i64 lda, const C* b, i64 ldb, C* c,
                   i64 ldc) {
    engine<C>::gemm(ta, m, n, k, alpha, a, lda, b, ldb, c, ldc);
  }
};

template <class Rule>
void run_left(const char* diag, const int64_t* m, const int64_t* n, const typename Rule::value* a, const int64_t* lda,
              typename Rule::value* b, const int64_t* ldb) {
  tri::left_recursion<Rule>::run(diag, *m, *n, a, *lda, b, *ldb);
}

}  // namespace vek::ctri
