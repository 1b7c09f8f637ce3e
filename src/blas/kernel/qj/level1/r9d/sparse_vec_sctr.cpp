// Scatter of a sparse vector into the dense elements it names, y[indx[i]-1] := x[i], for s, d,
// c and z. Values move as bit patterns; the stores run in increasing i, so the last occurrence
// of a repeated index is the one that stays.
#include "blas/kernel/qj/level1/r9d/sparse_vec.hpp"

namespace vek::sparse {
namespace {

template <class T>
inline void sctr(const vek_int* nz, const T* x, const vek_int* indx, T* y) {
  const i64 n = *nz;
  for (i64 i = 0; i < n; ++i) store(y, dense_pos(indx, i), load(x, i));
}

}  // namespace
}  // namespace vek::sparse

using vek::sparse::sctr;
using c8 = vek_complex8;
using c16 = vek_complex16;

VEK_API void vek_blas_qj_ssctr(const vek_int* nz, const float* x, const vek_int* indx, float* y) { sctr(nz, x, indx, y); }
VEK_API void vek_blas_qj_dsctr(const vek_int* nz, const double* x, const vek_int* indx, double* y) { sctr(nz, x, indx, y); }
VEK_API void vek_blas_qj_csctr(const vek_int* nz, const c8* x, const vek_int* indx, c8* y) { sctr(nz, x, indx, y); }
VEK_API void vek_blas_qj_zsctr(const vek_int* nz, const c16* x, const vek_int* indx, c16* y) { sctr(nz, x, indx, y); }
