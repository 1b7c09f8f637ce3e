// Plane rotation of a sparse vector against the dense elements it names: sroti, droti.
#include "blas/kernel/qj/level1/r9d/sparse_vec.hpp"

namespace vek::sparse {
namespace {

// With w = x[i] and z = y[indx[i]-1]: x[i] := c*w + s*z and y[indx[i]-1] := z*c - w*s, one
// element at a time in increasing i, so a repeated index rotates the value that the earlier
// occurrence stored. The identity rotation (c compares equal to 1 and s to 0) returns at once.
template <class T>
inline void roti(const vek_int* nz, T* x, const vek_int* indx, T* y, const T* c, const T* s) {
  const i64 n = *nz;
  if (n <= 0) return;
  const T cv = load(c, 0), sv = load(s, 0);
  if (is_one(cv) && is_zero(sv)) return;
  for (i64 i = 0; i < n; ++i) {
    const i64 k = dense_pos(indx, i);
    const T w = load(x, i), z = load(y, k);
    store(x, i, T(cv * w + sv * z));
    store(y, k, T(z * cv - w * sv));
  }
}

}  // namespace
}  // namespace vek::sparse

using vek::sparse::roti;

VEK_API void vek_blas_qj_sroti(const vek_int* nz, float* x, const vek_int* indx, float* y, const float* c, const float* s) { roti(nz, x, indx, y, c, s); }
VEK_API void vek_blas_qj_droti(const vek_int* nz, double* x, const vek_int* indx, double* y, const double* c, const double* s) { roti(nz, x, indx, y, c, s); }
