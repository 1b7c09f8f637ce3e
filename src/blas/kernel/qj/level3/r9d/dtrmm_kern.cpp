// The left-side TRMM register kernels: the columns of an m-row block of B (m a multiple of 4,
// at most 64) replaced by T times their old values, T the packed diagonal block of
// vek_blas_qj_dtrmm_copya (upper in walk order). dtrmm_lu walks B's rows top-down from b,
// dtrmm_ll bottom-up from b (b is then the block's last row); otherwise they are one algorithm.
//
// Per group of 4 columns the old values w(k, c) are first copied into the strip copy (64 bytes
// per walk row: slot c holds w(k, c) twice), so every product reads old values and B is written
// once per row block. A row block's 16 results are eight pair sums (rows k0, k0+1 and rows k0+2,
// k0+3 for each column). Order of each result, every product and addition rounded on its own:
// the diagonal term first (rows k0 and k0+2: T(k,k)*w, or w itself on a unit diagonal; rows k0+1
// and k0+3: 0.0 + T(k,k)*w), then the terms of walk columns k+1, k+2, ..., m-1 in increasing
// order. No stored zero of the head is multiplied. Columns past the last whole group of 4 are
// not touched.
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace sse = vek::sse;
using sse::d2;

enum class walk { top_down, bottom_up };

template <walk W>
VEK_INLINE double* row(double* b, i64 k) {
  return W == walk::top_down ? b + k : b - k;
}

template <walk W>
void multiply_block(i64 m, i64 n, const double* a_buf, void* scratch_buf, double* b, i64 ldb, bool unit) {
  double* strip = static_cast<double*>(scratch_buf);
  for (i64 g = 0; g + 4 <= n; g += 4) {
    double* bg = b + g * ldb;
    for (i64 k = 0; k < m; ++k)
      vek::static_for<4>([&](auto c) VEK_INLINE_LAMBDA {
        sse::store(strip + 8 * k + 2 * c, sse::splat(*row<W>(bg + c * ldb, k)));
      });

    const double* h = a_buf;
    for (i64 k0 = 0; k0 < m; k0 += 4) {
      const double* w = strip + 8 * k0;  // slot (k0 + i, c) at w + 8i + 2c
      d2 upper[4], lower[4];             // rows k0, k0+1 and rows k0+2, k0+3
      const d2 zero = sse::zero<double>();
      vek::static_for<4>([&](auto c) VEK_INLINE_LAMBDA {
        const d2 w0 = sse::load(w + 2 * c), w1 = sse::load(w + 8 + 2 * c);
        const d2 w2 = sse::load(w + 16 + 2 * c), w3 = sse::load(w + 24 + 2 * c);
        // (T(k0,k0)*w0 or w0, 0.0) and (T(k0+2,k0+2)*w2 or w2, 0.0): the diagonal terms of rows
        // k0 and k0+2 and the start of rows k0+1 and k0+3; the head's zeros are not read.
        d2 u = unit ? sse::move_low(zero, w0) : sse::mul_low(sse::set_low(h[0]), w0);
        d2 l = unit ? sse::move_low(zero, w2) : sse::mul_low(sse::set_low(h[6]), w2);
        u = sse::add(u, sse::mul(sse::load(h + 2), w1));
        u = sse::add(u, sse::mul(sse::load(h + 4), w2));
        u = sse::add(u, sse::mul(sse::load(h + 8), w3));
        l = sse::add(l, sse::mul(sse::load(h + 10), w3));
        upper[c] = u;
        lower[c] = l;
      });
      const double* t = h + 12;
      for (i64 l = k0 + 4; l < m; ++l, t += 4) {
        const d2 t01 = sse::load(t), t23 = sse::load(t + 2);
        vek::static_for<4>([&](auto c) VEK_INLINE_LAMBDA {
          const d2 s = sse::load(strip + 8 * l + 2 * c);
          upper[c] = sse::add(upper[c], sse::mul(t01, s));
          lower[c] = sse::add(lower[c], sse::mul(t23, s));
        });
      }
      vek::static_for<4>([&](auto c) VEK_INLINE_LAMBDA {
        double* col = bg + c * ldb;
        sse::store_low(row<W>(col, k0), upper[c]);
        sse::store_high(row<W>(col, k0 + 1), upper[c]);
        sse::store_low(row<W>(col, k0 + 2), lower[c]);
        sse::store_high(row<W>(col, k0 + 3), lower[c]);
      });
      h = t;
    }
  }
}

}  // namespace

VEK_API void vek_blas_qj_dtrmm_lu(VEK_DTRMM_KERNEL_ARGS) {
  multiply_block<walk::top_down>(*m, *n, a_buf, scratch_buf, b, *ldb, *unit_flag != 0);
}

VEK_API void vek_blas_qj_dtrmm_ll(VEK_DTRMM_KERNEL_ARGS) {
  multiply_block<walk::bottom_up>(*m, *n, a_buf, scratch_buf, b, *ldb, *unit_flag != 0);
}
