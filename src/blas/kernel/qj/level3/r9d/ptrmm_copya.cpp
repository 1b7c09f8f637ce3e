// Unpacking of one piece of a triangle in packed column storage into a dense column-major panel,
// for both precisions. A strip (kind != 0) lies inside the stored triangle: panel column q takes
// `rows` consecutive stored elements from offset k_q of src, with k_1 = 0 and
// k_{q+1} = k_q + a + (q-1) (upper) or k_q + a - (q-1) (lower). A diagonal block (kind 0, rows =
// cols = b) becomes the whole square: the block's triangle, zeros in the other triangle, and the
// diagonal as stored or 1 for a unit diagonal (whose stored values are then not read). Values
// move unchanged. uplo 'U'/'u' upper, else lower; diag 'U'/'u' unit, else non-unit.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;

template <class T>
void unpack(const char* uplo, const char* diag, std::int32_t kind, i64 a, i64 rows, i64 cols, const T* src, T* dst,
            i64 ldd) {
  namespace o = vek::opt;
  const bool upper = o::decode_uplo(uplo) == o::uplo::upper;
  const bool unit = o::decode_diag(diag) == o::diag::unit;
  i64 k = 0;
  for (i64 q = 0; q < cols; ++q) {
    T* d = dst + q * ldd;
    const T* s = src + k;
    if (kind != 0) {
      for (i64 i = 0; i < rows; ++i) d[i] = s[i];
    } else if (upper) {
      for (i64 i = 0; i < q; ++i) d[i] = s[i];
      d[q] = unit ? T(1) : s[q];
      for (i64 i = q + 1; i < rows; ++i) d[i] = T(0);
    } else {
      for (i64 i = 0; i < q; ++i) d[i] = T(0);
      d[q] = unit ? T(1) : s[0];
      for (i64 i = q + 1; i < rows; ++i) d[i] = s[i - q];
    }
    k += upper ? a + q : a - q;
  }
}

}  // namespace

VEK_API void vek_blas_qj_dptrmm_copya(const char* uplo, const char* diag, int32_t kind, int64_t a, int64_t rows,
                                      int64_t cols, const double* src, double* dst, int64_t ldd) {
  unpack(uplo, diag, kind, a, rows, cols, src, dst, ldd);
}

VEK_API void vek_blas_qj_sptrmm_copya(const char* uplo, const char* diag, int32_t kind, int64_t a, int64_t rows,
                                      int64_t cols, const float* src, float* dst, int64_t ldd) {
  unpack(uplo, diag, kind, a, rows, cols, src, dst, ldd);
}
