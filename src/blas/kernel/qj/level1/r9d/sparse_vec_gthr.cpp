// Gathers of dense elements into a sparse vector: gthr (x[i] := y[indx[i]-1]) and gthrz, which
// also clears each gathered element, for s, d, c and z. Values move as bit patterns.
#include "blas/kernel/qj/level1/r9d/sparse_vec.hpp"

namespace vek::sparse {
namespace {

template <class T>
inline void gthr(const vek_int* nz, const T* y, T* x, const vek_int* indx) {
  const i64 n = *nz;
  for (i64 i = 0; i < n; ++i) store(x, i, load(y, dense_pos(indx, i)));
}

// Each element is read before it is cleared and the next one is read only after that, so the
// first occurrence of a repeated index takes the value and later ones the +0 it left behind.
template <class T>
inline void gthrz(const vek_int* nz, T* y, T* x, const vek_int* indx) {
  const i64 n = *nz;
  const T cleared = zero<T>();
  for (i64 i = 0; i < n; ++i) {
    const i64 k = dense_pos(indx, i);
    store(x, i, load(y, k));
    store(y, k, cleared);
  }
}

}  // namespace
}  // namespace vek::sparse

using vek::sparse::gthr;
using vek::sparse::gthrz;
using c8 = vek_complex8;
using c16 = vek_complex16;

VEK_API void vek_blas_qj_sgthr(const vek_int* nz, const float* y, float* x, const vek_int* indx) { gthr(nz, y, x, indx); }
VEK_API void vek_blas_qj_dgthr(const vek_int* nz, const double* y, double* x, const vek_int* indx) { gthr(nz, y, x, indx); }
VEK_API void vek_blas_qj_cgthr(const vek_int* nz, const c8* y, c8* x, const vek_int* indx) { gthr(nz, y, x, indx); }
VEK_API void vek_blas_qj_zgthr(const vek_int* nz, const c16* y, c16* x, const vek_int* indx) { gthr(nz, y, x, indx); }

VEK_API void vek_blas_qj_sgthrz(const vek_int* nz, float* y, float* x, const vek_int* indx) { gthrz(nz, y, x, indx); }
VEK_API void vek_blas_qj_dgthrz(const vek_int* nz, double* y, double* x, const vek_int* indx) { gthrz(nz, y, x, indx); }
VEK_API void vek_blas_qj_cgthrz(const vek_int* nz, c8* y, c8* x, const vek_int* indx) { gthrz(nz, y, x, indx); }
VEK_API void vek_blas_qj_zgthrz(const vek_int* nz, c16* y, c16* x, const vek_int* indx) { gthrz(nz, y, x, indx); }
