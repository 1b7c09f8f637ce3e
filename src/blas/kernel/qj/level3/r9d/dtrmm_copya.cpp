// Packing of a left-side leaf's diagonal block (order m, a multiple of 4 up to 64) for the TRMM
// register kernels.
//
// Whatever the triangle and transposition, the block is stored as the upper triangle T of op(A)
// in walk order: T(k, l) = op(A)(k, l) for an effective-upper block (walked top-down) and
// op(A)(m-1-k, m-1-l) for an effective-lower one (walked bottom-up), k <= l. Row block r (walk
// rows k0 = 4r to 4r+3) holds a 12-value head
//   T(k0,k0) 0 | T(k0,k0+1) T(k0+1,k0+1) | T(k0,k0+2) T(k0+1,k0+2) | T(k0+2,k0+2) 0 |
//   T(k0,k0+3) T(k0+1,k0+3) | T(k0+2,k0+3) T(k0+3,k0+3)
// and then, for each later walk column l, the four values T(k0..k0+3, l). A unit diagonal is
// stored as 1.0 and A's diagonal is not read then; the other triangle of A is never read. Row
// block r takes 12 + 4(m-4r-4) values, the block m(m+2)/2; nothing else is written.
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;

struct walked_triangle {
  const double* a;
  i64 lda, m;
  bool reversed, transposed, unit;

  // T(k, l), k < l: op(A) at the walk indices.
  double off(i64 k, i64 l) const {
    if (reversed) {
      k = m - 1 - k;
      l = m - 1 - l;
    }
    return transposed ? a[l + k * lda] : a[k + l * lda];
  }
  double diagonal(i64 k) const {
    if (unit) return 1.0;
    const i64 s = reversed ? m - 1 - k : k;
    return a[s + s * lda];
  }
};

}  // namespace

VEK_API void vek_blas_qj_dtrmm_copya(const char* uplo, const char* transa, const char* diag, const int64_t* m,
                                     const double* a, const int64_t* lda, double* a_buf, int64_t, int64_t,
                                     int64_t) {
  namespace o = vek::opt;
  const i64 order = *m;
  const bool upper = o::decode_uplo_l_else_u(uplo) == o::uplo::upper;
  const bool transposed = o::decode_trans<o::trans_rule::n_else_t>(transa) != o::trans::n;
  const walked_triangle t{a, *lda, order, upper == transposed, transposed, o::decode_diag(diag) == o::diag::unit};

  double* dst = a_buf;
  for (i64 k0 = 0; k0 + 4 <= order; k0 += 4) {
    const double head[12] = {t.diagonal(k0),         0.0,
                             t.off(k0, k0 + 1),      t.diagonal(k0 + 1),
                             t.off(k0, k0 + 2),      t.off(k0 + 1, k0 + 2),
                             t.diagonal(k0 + 2),     0.0,
                             t.off(k0, k0 + 3),      t.off(k0 + 1, k0 + 3),
                             t.off(k0 + 2, k0 + 3),  t.diagonal(k0 + 3)};
    for (double v : head) *dst++ = v;
    for (i64 l = k0 + 4; l < order; ++l)
      for (i64 i = 0; i < 4; ++i) *dst++ = t.off(k0 + i, l);
  }
}
