// The standalone double-precision SYRK kernel and its work-buffer pair.
//
// vek_blas_qj_dsyrk_n4: C := alpha*op(A)*op(A)' + beta*C on the uplo triangle, with no GEMM call,
// no copy and no work memory. The upper triangle with k = 4 and n a positive multiple of 4 takes
// the rank-4 path: four columns of C at a time, rows 0 to j0 of each block first, then the six
// remaining elements of every diagonal block in six passes; the term of (i, j) is
// ((x0*y0 + x1*y1) + x2*y2) + x3*y3, and each element is written once: alpha*s (C unread) for
// beta 0, C + alpha*s for beta 1, alpha*s + beta*C otherwise. Every other call runs the reference
// loops: trans N, column by column, beta applied to the column first, then for each l with
// A(j, l) nonzero temp = alpha*A(j, l) and C(i, j) += temp*A(i, l); transposed, each element's dot
// product summed in increasing l, then alpha*temp (beta 0) or beta*C + alpha*temp.
//
// vek_blas_qj_dsyrk_getbufs asks the core for the wanted number of bytes at alignment 128 and
// answers the address rounded to the next 4,096-byte boundary above it (4,096 bytes above when it
// is already on one): a caller that wants b usable bytes asks for b + 4,096. A refused request
// stores and answers null.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/options.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;

void scale_column(double* col, i64 lo, i64 hi, double beta) {
  if (beta == 0.0)
    for (i64 i = lo; i < hi; ++i) col[i] = 0.0;
  else if (beta != 1.0)
    for (i64 i = lo; i < hi; ++i) col[i] = beta * col[i];
}

void rank4_upper(bool tr, i64 n, double alpha, const double* a, i64 lda, double beta, double* c, i64 ldc) {
  // x(i, l): term l of row i of op(A).
  auto x = [&](i64 i, int l) { return tr ? a[l + i * lda] : a[i + l * lda]; };
  auto put = [&](i64 i, i64 j) {
    const double s = ((x(i, 0) * x(j, 0) + x(i, 1) * x(j, 1)) + x(i, 2) * x(j, 2)) + x(i, 3) * x(j, 3);
    double& e = c[i + j * ldc];
    if (beta == 0.0)
      e = alpha * s;
    else if (beta == 1.0)
      e = e + alpha * s;
    else
      e = alpha * s + beta * e;
  };
  for (i64 j0 = 0; j0 < n; j0 += 4)
    for (i64 j = j0; j < j0 + 4; ++j)
      for (i64 i = 0; i <= j0; ++i) put(i, j);
  static constexpr int rest[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
  for (const auto& e : rest)
    for (i64 j0 = 0; j0 < n; j0 += 4) put(j0 + e[0], j0 + e[1]);
}

void reference_loops(bool upper, bool tr, i64 n, i64 k, double alpha, const double* a, i64 lda, double beta,
                     double* c, i64 ldc) {
  for (i64 j = 0; j < n; ++j) {
    const i64 lo = upper ? 0 : j, hi = upper ? j + 1 : n;
    double* col = c + j * ldc;
    if (!tr) {
      scale_column(col, lo, hi, beta);
      for (i64 l = 0; l < k; ++l) {
        const double ajl = a[j + l * lda];
        if (ajl == 0.0) continue;
        const double temp = alpha * ajl;
        for (i64 i = lo; i < hi; ++i) col[i] = col[i] + temp * a[i + l * lda];
      }
    } else {
      for (i64 i = lo; i < hi; ++i) {
        double temp = 0.0;
        for (i64 l = 0; l < k; ++l) temp = temp + a[l + i * lda] * a[l + j * lda];
        col[i] = beta == 0.0 ? alpha * temp : beta * col[i] + alpha * temp;
      }
    }
  }
}

}  // namespace

VEK_API void vek_blas_qj_dsyrk_n4(VEK_SYRK_ARGS(double, double)) {
  const bool upper = opt::decode_uplo(uplo) == opt::uplo::upper;
  const i64 order = *n, depth = *k, ldcc = *ldc;
  if (order <= 0) return;
  const double al = *alpha, be = *beta;
  if ((al == 0.0 || depth == 0) && be == 1.0) return;
  if (al == 0.0) {
    for (i64 j = 0; j < order; ++j) scale_column(c + j * ldcc, upper ? 0 : j, upper ? j + 1 : order, be);
    return;
  }
  const bool tr = opt::transposes(opt::decode_trans<opt::trans_rule::n_else_t>(trans));
  if (upper && depth == 4 && order % 4 == 0) return rank4_upper(tr, order, al, a, *lda, be, c, ldcc);
  reference_loops(upper, tr, order, depth, al, a, *lda, be, c, ldcc);
}

VEK_API void* vek_blas_qj_dsyrk_getbufs(void** aligned, void** raw, uint64_t bytes) {
  void* block = vek_serv_allocate(bytes, 128);
  *raw = block;
  void* start = nullptr;
  if (block != nullptr) start = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) & ~uintptr_t{4095}) + 4096);
  *aligned = start;
  return start;
}

VEK_API void vek_blas_qj_dsyrk_freebufs(void* raw) { vek_serv_deallocate(raw); }
