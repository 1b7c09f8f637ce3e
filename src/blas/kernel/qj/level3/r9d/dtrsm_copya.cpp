// Packing of one diagonal triangle of order k (at most 32) for the TRSM register kernels.
//
// The triangle T is taken in solve order (its row 0 is solved first) and padded with zeros to
// K = 4*ceil(k/4). It is stored as pairs of equal doubles, panel after panel of four rows: panel
// p holds first the rectangle T(4p..4p+3, 0..4p-1), column by column, each column from row 4p
// down, then the 4 x 4 diagonal triangle column by column from the diagonal down. Diagonal
// positions hold 1.0/T(i, i) (non-unit) or 1.0 (unit). Panel p starts at pair 8p^2 + 2p, and
// the whole triangle takes K(K+1)/2 pairs.
//
// T comes from the stored block through one of four walks: forward or backward (rows and columns
// both reversed), as stored or transposed. On the left T is op(A), on the right the transpose
// of op(A).
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

namespace {

using vek::i64;

struct triangle_walk {
  const double* a;
  i64 lda, k;
  bool backward, swapped, unit;

  // T(i, j), j < i < k.
  double entry(i64 i, i64 j) const {
    if (backward) {
      i = k - 1 - i;
      j = k - 1 - j;
    }
    return swapped ? a[j + i * lda] : a[i + j * lda];
  }
  // Diagonal position i < k.
  double diagonal(i64 i) const {
    if (unit) return 1.0;
    const i64 s = backward ? k - 1 - i : i;
    return 1.0 / a[s + s * lda];
  }
  // Position (i, j) of the padded triangle, j <= i.
  double value(i64 i, i64 j) const {
    if (i >= k || j >= k) return 0.0;
    return i == j ? diagonal(i) : entry(i, j);
  }
};

inline void put(double*& dst, double v) {
  dst[0] = v;
  dst[1] = v;
  dst += 2;
}

}  // namespace

VEK_API void vek_blas_qj_dtrsm_copya(const char* side, const char* uplo, const char* transa, const char* diag,
                                     const int64_t* k, const double* a, const int64_t* lda, double* packed) {
  namespace t = vek::dtrsm;
  const i64 order = *k;
  if (order <= 0) return;
  const bool left = vek::opt::decode_side(side) == t::side::left;
  const bool upper = t::is_upper(vek::opt::decode_uplo(uplo)), notrans = t::is_notrans(t::decode_transa(transa));
  const bool unit = vek::opt::decode_diag(diag) == t::diag::unit;
  // Forward when row 0 of T is the first row (left) or column (right) of op(A).
  const bool forward = left ? (upper != notrans) : (upper == notrans);
  const triangle_walk w{a, *lda, order, !forward, left ? !notrans : notrans, unit};

  double* dst = packed;
  const i64 panels = (order + 3) / 4;
  for (i64 p = 0; p < panels; ++p) {
    const i64 r0 = 4 * p;
    for (i64 j = 0; j < r0; ++j)
      for (i64 i = r0; i < r0 + 4; ++i) put(dst, w.value(i, j));
    for (i64 j = r0; j < r0 + 4; ++j)
      for (i64 i = j; i < r0 + 4; ++i) put(dst, w.value(i, j));
  }
}
