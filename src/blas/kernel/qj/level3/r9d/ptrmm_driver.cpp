// The packed-storage TRMM drivers of both precisions: B := alpha*op(A)*B (side 'L'/'l') or
// alpha*B*op(A), A a triangle of order N (m on the left, n on the right) in packed column storage
// (upper: A(i, j), i <= j, at i + j(j+1)/2; lower: A(i, j), i >= j, at i + j(2N-j-1)/2; indices
// from 0).
//
// n <= 0 returns; alpha = 0 (either sign) clears B without reading it or A; m or n below 4, or a
// refused work area, goes to the plain packed routine. Otherwise the drivers do no arithmetic of
// their own: the triangle is cut into diagonal blocks of 128, walked so that the range of B a block
// couples with (rows on the left, columns on the right) is already final: forward for an
// effectively upper op(A) on the left and an effectively lower one on the right, backward
// otherwise. For each block the coupling strip of op(A) is unpacked into the work area piece by
// piece (left: 512 receiving rows, 1024 in single; right: 1000 receiving columns) and added by
// GEMM with beta 1 while the block's own rows or columns of B are still the inputs; then the
// diagonal block is unpacked as a dense square and applied by the full-storage TRMM. The left
// side runs in column chunks of 1000, every chunk unpacking its pieces again; the right side uses
// each strip for B's rows in chunks of 512 (1024 in single). On the left with m above 1024 (2048
// in single) every strip product goes to the loop engine with strategy 4 and one descriptor.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "blas/kernel/qj/level3/r9d/tri_span.hpp"
#include "common/options.hpp"
#include "common/scratch.hpp"

namespace {

using vek::i64;

template <class T>
struct packed_rules;

template <>
struct packed_rules<double> {
  static constexpr std::size_t area_bytes = 1024000;
  static constexpr i64 piece_rows = 512, engine_above = 1024;
  static constexpr auto mscale = vek_blas_qj_dgemm_mscale;
  static constexpr auto plain = vek_blas_qj_dptrmm_pst;
  static constexpr auto api_support = vek_blas_qj_dgemm_api_support;
  static constexpr auto zero_desc = vek_blas_qj_dgemm_zero_desc;
  static constexpr auto optimal_kernel = vek_blas_qj_dgemm_get_optimal_kernel;
  static constexpr auto unpack = vek_blas_qj_dptrmm_copya;
  static constexpr auto gemm = vek_blas_qj_xdgemm;
  static constexpr auto gemm_par = vek_blas_qj_xdgemm_par;
  static constexpr auto trmm = vek_blas_qj_xdtrmm;
};

template <>
struct packed_rules<float> {
  static constexpr std::size_t area_bytes = 524288;
  static constexpr i64 piece_rows = 1024, engine_above = 2048;
  static constexpr auto mscale = vek_blas_qj_sgemm_mscale;
  static constexpr auto plain = vek_blas_qj_sptrmm_pst;
  static constexpr auto api_support = vek_blas_qj_sgemm_api_support;
  static constexpr auto zero_desc = vek_blas_qj_sgemm_zero_desc;
  static constexpr auto optimal_kernel = vek_blas_qj_sgemm_get_optimal_kernel;
  static constexpr auto unpack = vek_blas_qj_sptrmm_copya;
  static constexpr auto gemm = vek_blas_qj_xsgemm;
  static constexpr auto gemm_par = vek_blas_qj_xsgemm_par;
  static constexpr auto trmm = vek_blas_qj_xstrmm;
};

constexpr i64 diag_block = 128, piece_cols = 1000, chunk_cols = 1000;

template <class T>
void packed_trmm(const char* side, const char* uplo, const char* transa, const char* diag, const i64* m,
                 const i64* n, const T* alpha, const T* ap, T* b, const i64* ldb) {
  namespace o = vek::opt;
  using P = packed_rules<T>;
  if (*n <= 0) return;
  if (*alpha == T(0)) {
    P::mscale(m, n, alpha, b, ldb);
    return;
  }
  if (*m < 4 || *n < 4) {
    P::plain(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
    return;
  }
  vek::scratch area(P::area_bytes, 128);
  if (!area) {
    P::plain(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
    return;
  }
  const bool descriptor_ok = P::api_support() == 1;
  const bool left = o::decode_side(*side) == o::side::left;
  const bool upper = o::decode_uplo(*uplo) == o::uplo::upper;
  const bool trans = o::transposes(o::decode_trans<o::trans_rule::n_else_t>(*transa));
  const bool effective_upper = upper != trans;
  const i64 N = left ? *m : *n, ld = *ldb;
  T* const w_area = area.as<T>();
  const T one = T(1);

  gemm_kernel_desc desc;
  const bool engine = left && descriptor_ok && *m > P::engine_above;
  if (engine) {
    P::zero_desc(&desc);
    P::optimal_kernel(&desc);
  }
  // C := alpha*op(A)*op(B) + C, by the GEMM entry or the loop engine.
  auto product = [&](const char* ta, const char* tb, i64 rows, i64 cols, i64 depth, const T* a, i64 lda,
                     const T* bb, i64 ldbb, T* c) {
    if (engine)
      P::gemm_par(ta, tb, &rows, &cols, &depth, alpha, a, &lda, bb, &ldbb, &one, c, &ld, 4, &desc);
    else
      P::gemm(ta, tb, &rows, &cols, &depth, alpha, a, &lda, bb, &ldbb, &one, c, &ld);
  };
  // The stored element A(i, j) and the column-advance base of a piece starting in column j.
  auto stored = [&](i64 i, i64 j) { return ap + (upper ? i + j * (j + 1) / 2 : i + j * (2 * N - j - 1) / 2); };
  auto strip_base = [&](i64 j) { return upper ? j + 1 : N - (j + 1); };
  auto unpack_strip = [&](i64 i, i64 j, i64 rows, i64 cols) {
    P::unpack(uplo, diag, 1, strip_base(j), rows, cols, stored(i, j), w_area, rows);
  };
  auto unpack_diagonal = [&](i64 p, i64 w) {
    P::unpack(uplo, diag, 0, upper ? p + 1 : N - p, w, w, stored(p, p), w_area, w);
  };

  const bool block_forward = left == effective_upper;
  const i64 blocks = (N + diag_block - 1) / diag_block;
  if (left) {
    // Pieces of the receiving rows from the top for an effectively upper op(A), else from the
    // bottom; the strip op(A)(piece, block) is A(piece, block) as stored, or A(block, piece).
    for (i64 jc = 0; jc < *n; jc += chunk_cols) {
      const i64 nc = *n - jc < chunk_cols ? *n - jc : chunk_cols;
      for (i64 q = 0; q < blocks; ++q) {
        const vek::tri::block_span blk = vek::tri::span_of_block(q, diag_block, N, block_forward);
        const i64 p = blk.s, bw = blk.w;
        const i64 pieces = (blk.done_n + P::piece_rows - 1) / P::piece_rows;
        for (i64 t = 0; t < pieces; ++t) {
          const vek::tri::block_span pc = vek::tri::span_of_block(t, P::piece_rows, blk.done_n, effective_upper);
          const i64 s = blk.done0 + pc.s, w = pc.w;
          if (trans) {
            unpack_strip(p, s, bw, w);
            product("T", "N", w, nc, bw, w_area, bw, b + p + jc * ld, ld, b + s + jc * ld);
          } else {
            unpack_strip(s, p, w, bw);
            product("N", "N", w, nc, bw, w_area, w, b + p + jc * ld, ld, b + s + jc * ld);
          }
        }
        unpack_diagonal(p, bw);
        P::trmm(side, uplo, transa, diag, &bw, &nc, alpha, w_area, &bw, b + p + jc * ld, ldb);
      }
    }
    return;
  }
  // Right side: pieces of the receiving columns from the right end for the lower transposed
  // case, else from their left end; the strip op(A)(block, piece) is A(block, piece) as stored,
  // or A(piece, block) used transposed. Each strip serves B's rows in chunks.
  const bool piece_forward = upper || !trans;
  for (i64 q = 0; q < blocks; ++q) {
    const vek::tri::block_span blk = vek::tri::span_of_block(q, diag_block, N, block_forward);
    const i64 p = blk.s, bw = blk.w;
    const i64 pieces = (blk.done_n + piece_cols - 1) / piece_cols;
    for (i64 t = 0; t < pieces; ++t) {
      const vek::tri::block_span pc = vek::tri::span_of_block(t, piece_cols, blk.done_n, piece_forward);
      const i64 s = blk.done0 + pc.s, w = pc.w;
      if (trans)
        unpack_strip(s, p, w, bw);
      else
        unpack_strip(p, s, bw, w);
      for (i64 rr = 0; rr < *m; rr += P::piece_rows) {
        const i64 r = *m - rr < P::piece_rows ? *m - rr : P::piece_rows;
        product("N", trans ? "T" : "N", r, w, bw, b + rr + p * ld, ld, w_area, trans ? w : bw, b + rr + s * ld);
      }
    }
    unpack_diagonal(p, bw);
    P::trmm(side, uplo, transa, diag, m, &bw, alpha, w_area, &bw, b + p * ld, ldb);
  }
}

}  // namespace

VEK_API void vek_blas_qj_xdptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                 const int64_t* m, const int64_t* n, const double* alpha, const double* ap, double* b,
                                 const int64_t* ldb) {
  packed_trmm(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
}

VEK_API void vek_blas_qj_xsptrmm(const char* side, const char* uplo, const char* transa, const char* diag,
                                 const int64_t* m, const int64_t* n, const float* alpha, const float* ap, float* b,
                                 const int64_t* ldb) {
  packed_trmm(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
}
