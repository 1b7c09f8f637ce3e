// Diagonal CSR matrix-vector products (sequential) of both column bases, both integer builds.
//
//   nd_n, cd_n  y := beta*y + alpha*op(D)*x with D the stored diagonal: the beta pass over
//               y_1..y_n, then for r = 1..m and every entry (c, v) of row r in storage order whose
//               column is the row's own (c = r one-based, c = r - 1 zero-based): u := alpha*v'
//               (v' = conj(v) in cd), y_r := y_r + u*x_r. Entries off the
//               diagonal are skipped without arithmetic; several diagonal entries of a row all add.
//   nd_u        the beta pass, then the core's axpy y_1..y_m += alpha*x_1..x_m as the last action;
//               the matrix is not read.
//
// These kinds are for square matrices (m = n); the core passes them no other.
#pragma once

#include <cstdint>

#include "spblas/kernel/default/mv/csr_mv_common.hpp"

// The core's axpy dispatchers: y(1..n) += alpha*x(1..n), all arguments by address.
extern "C" {
void vek_blas_saxpy(const std::int64_t*, const float*, const float*, const std::int64_t*, float*, const std::int64_t*);
void vek_blas_daxpy(const std::int64_t*, const double*, const double*, const std::int64_t*, double*, const std::int64_t*);
void vek_blas_caxpy(const std::int64_t*, const vek_complex8*, const vek_complex8*, const std::int64_t*, vek_complex8*,
                    const std::int64_t*);
void vek_blas_zaxpy(const std::int64_t*, const vek_complex16*, const vek_complex16*, const std::int64_t*, vek_complex16*,
                    const std::int64_t*);
void vek_blas_lp64_saxpy(const std::int32_t*, const float*, const float*, const std::int32_t*, float*, const std::int32_t*);
void vek_blas_lp64_daxpy(const std::int32_t*, const double*, const double*, const std::int32_t*, double*,
                         const std::int32_t*);
void vek_blas_lp64_caxpy(const std::int32_t*, const vek_complex8*, const vek_complex8*, const std::int32_t*, vek_complex8*,
                         const std::int32_t*);
void vek_blas_lp64_zaxpy(const std::int32_t*, const vek_complex16*, const vek_complex16*, const std::int32_t*,
                         vek_complex16*, const std::int32_t*);
}

namespace vek::csr::diagonal {

// The axpy of the value type and the build's integer width.
inline void core_axpy(const std::int64_t* m, const float* a, const float* x, const std::int64_t* one, float* y) { vek_blas_saxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int64_t* m, const double* a, const double* x, const std::int64_t* one, double* y) { vek_blas_daxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int64_t* m, const vek_complex8* a, const vek_complex8* x, const std::int64_t* one, vek_complex8* y) { vek_blas_caxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int64_t* m, const vek_complex16* a, const vek_complex16* x, const std::int64_t* one, vek_complex16* y) { vek_blas_zaxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int32_t* m, const float* a, const float* x, const std::int32_t* one, float* y) { vek_blas_lp64_saxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int32_t* m, const double* a, const double* x, const std::int32_t* one, double* y) { vek_blas_lp64_daxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int32_t* m, const vek_complex8* a, const vek_complex8* x, const std::int32_t* one, vek_complex8* y) { vek_blas_lp64_caxpy(m, a, x, one, y, one); }
inline void core_axpy(const std::int32_t* m, const vek_complex16* a, const vek_complex16* x, const std::int32_t* one, vek_complex16* y) { vek_blas_lp64_zaxpy(m, a, x, one, y, one); }

// nd_n (entries as stored) and cd_n (conjugated).
template <class T, class B, entries E>
void stored_diagonal(CSR_MV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  beta_pass(load(n), load(beta), y);
  const I rows_count = load(m);
  if (rows_count <= 0) return;
  const rows<I> R(row_begin, row_end);
  const T a = load(alpha);
  for (I r = 1; r <= rows_count; ++r) {
    const I k = R.count(r);
    if (k <= 0) continue;
    const I p0 = R.first(r), end = p0 + k;
    for (I p = p0; p < end; ++p) {
      if (load(column_indices, p) != column_of_row<column_base<B>>(r)) continue;
      const T u = mul(a, conj_if<conjugated(E)>(load(values, p)));
      store(y, r - 1, add(load(y, r - 1), mul(u, load(x, r - 1))));
    }
  }
}

// nd_u.
template <class T, class B>
void unit_diagonal(CSR_MV_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  beta_pass(load(n), load(beta), y);
  const I one = 1;
  core_axpy(m, alpha, x, &one, y);
}

}  // namespace vek::csr::diagonal
