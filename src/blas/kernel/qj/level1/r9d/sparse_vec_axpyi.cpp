// Sparse update y[indx[i]-1] := a*x[i] + y[indx[i]-1] for s, d, c and z: saxpyi, daxpyi,
// caxpyi, zaxpyi.
#include "blas/kernel/qj/level1/r9d/sparse_vec.hpp"

namespace vek::sparse {
namespace {

// The updates run one at a time in increasing i, each reading the dense element after the
// previous update stored it, so a repeated index accumulates every one of its terms.
// Quick return when a compares equal to zero (every part for complex; a NaN is not zero).
template <class T>
inline void axpyi(const vek_int* nz, const T* a, const T* x, const vek_int* indx, T* y) {
  const i64 n = *nz;
  if (n <= 0) return;
  const T alpha = load(a, 0);
  if (is_zero(alpha)) return;
  for (i64 i = 0; i < n; ++i) {
    const i64 k = dense_pos(indx, i);
    store(y, k, axpyi_update(load(y, k), alpha, load(x, i)));
  }
}

}  // namespace
}  // namespace vek::sparse

using vek::sparse::axpyi;

VEK_API void vek_blas_qj_saxpyi(const vek_int* nz, const float* a, const float* x, const vek_int* indx, float* y) { axpyi(nz, a, x, indx, y); }
VEK_API void vek_blas_qj_daxpyi(const vek_int* nz, const double* a, const double* x, const vek_int* indx, double* y) { axpyi(nz, a, x, indx, y); }
VEK_API void vek_blas_qj_caxpyi(const vek_int* nz, const vek_complex8* a, const vek_complex8* x, const vek_int* indx, vek_complex8* y) { axpyi(nz, a, x, indx, y); }
VEK_API void vek_blas_qj_zaxpyi(const vek_int* nz, const vek_complex16* a, const vek_complex16* x, const vek_int* indx, vek_complex16* y) { axpyi(nz, a, x, indx, y); }
