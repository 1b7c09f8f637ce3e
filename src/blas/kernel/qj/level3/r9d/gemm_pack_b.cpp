// Packing of B blocks for both kernel sets, double and single precision: values copied bit for bit
// into micro-panels of 4 columns, the last partial micro-panel as wide as the set's rule (plain:
// n mod 4 lanes; vyr: 2 or 4 lanes, the added lanes +0.0).
//
// "N" blocks: op(B)(l, j) = b[l + j*ldb], so the 4 lanes of a micro-panel are 4 stored columns
// walked along the depth. "T" blocks: op(B)(l, j) = b[j + l*ldb], so the lanes of one k-step are
// consecutive in stored column l.
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

namespace vek::real_pack {
namespace {

template <walk W, class Widths, class T>
void copy_b(const i64* k, const i64* n, const T* b, const i64* ldb, T* dst, const i64* L) {
  const i64 kk = *k, nn = *n;
  if (kk <= 0 || nn <= 0) return;
  real_block<W, Widths>(nn, kk, b, *ldb, dst, *L, copy_values{});
}

}  // namespace
}  // namespace vek::real_pack

using namespace vek::real_pack;

// The seventh argument (the place of alpha) is never read. The _0 and _1 names are further entry
// points of the plain packers.
#define VEK_PACK_B_FAMILY(COPY_B, P)                                                                  \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybn)     { copy_b<walk::columns, plain_b_widths>(k, n, b, ldb, dst, panel_len); } \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybn_0)   { copy_b<walk::columns, plain_b_widths>(k, n, b, ldb, dst, panel_len); } \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybn_1)   { copy_b<walk::columns, plain_b_widths>(k, n, b, ldb, dst, panel_len); } \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybn_vyr) { copy_b<walk::columns, vyr_b_widths>(k, n, b, ldb, dst, panel_len); }   \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybt)     { copy_b<walk::runs, plain_b_widths>(k, n, b, ldb, dst, panel_len); }    \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybt_0)   { copy_b<walk::runs, plain_b_widths>(k, n, b, ldb, dst, panel_len); }    \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybt_1)   { copy_b<walk::runs, plain_b_widths>(k, n, b, ldb, dst, panel_len); }    \
  VEK_API COPY_B(vek_blas_qj_##P##gemm_copybt_vyr) { copy_b<walk::runs, vyr_b_widths>(k, n, b, ldb, dst, panel_len); }

// clang-format off
VEK_PACK_B_FAMILY(VEK_DGEMM_COPY_B, d)
VEK_PACK_B_FAMILY(VEK_SGEMM_COPY_B, s)
// clang-format on
#undef VEK_PACK_B_FAMILY
