// Two-dimensional real passes of the complex storage: one transform of an N2 x N1 real array and
// its conjugate-even half, N2 rows of c = N1/2 + 1 complex values. The node given is the first
// (halved) dimension, its `next` the second. Strides count elements of their own array: A, B on
// the input (first dimension, rows), C, D on the output.
//
// Forward: every row through the first node's real forward function (which writes X_0 .. X_h, CCS
// order), strided rows gathered into scratch and scattered as c complex values; then the c
// columns of N2 complex values through the second node's complex forward function in blocks
// (the complex engine's batched copies). The staged form (`_tmp`) lays the rows in the caller's
// buffer, one after another, and runs the columns from there into the output.
// Backward: the c columns of the input through the second node's complex backward function into
// a work array of N2 rows of c complex values (so the whole input is read before the output is
// written, whatever the two arrays share), then every work row through the first node's real
// backward function and its N1 reals scattered to the output. Out of place the real rows read the
// Perm positions (`real_codelet_format`, the adapters' rows of rank 2), so each work row is moved
// to Perm first: X_h to place 1 for even N1, the pairs one place down for odd N1.
//
// The passes move elements only; every value a 1-D function sees is moved there bit for bit. The
// first non-zero status ends a pass; blocks are released on every path.
#include <algorithm>

#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

template <class R>
int32_t rows_forward(void* in, unsigned char* rows, int64_t row_pitch, int64_t A, int64_t B, dft_node* node,
                     unsigned char* scratch, void* work) {
  using F = facts<R>;
  const int64_t n1 = node->length, n2 = node->next->length;
  const kernel_1d_fn f = F::template fn<way::forward>(node);
  auto* x = static_cast<unsigned char*>(in);
  for (int64_t i = 0; i < n2; ++i) {
    unsigned char* src = x + i * B * F::rbytes;
    unsigned char* dst = rows + i * row_pitch * F::cbytes;
    if (A != 1) {
      F::gather_r(n1, 1, scratch, 0, src, A, 0);
      src = scratch;
    }
    if (const int32_t s = f(src, dst, node, work)) return s;
  }
  return 0;
}

// Takes the row block of strided rows into `row` (none for unit strides); false when refused.
template <class R> bool row_block(vek::scratch& row, int64_t A, int64_t n1) {
  if (A == 1) return true;
  row.adopt(vek_serv_allocate(static_cast<size_t>((n1 + 2) * facts<R>::rbytes), static_cast<size_t>(block_alignment())));
  return static_cast<bool>(row);
}

// The staged forward pass: rows into `staging` (N2 rows of c complex values), columns from there
// to the output.
template <class R>
int32_t forward_staged(void* in, void* out, int64_t A, int64_t B, int64_t C, int64_t D, void* staging, dft_node* node,
                       void* work) {
  using F = facts<R>;
  const int64_t n1 = node->length, c = n1 / 2 + 1;
  vek::scratch row;
  if (!row_block<R>(row, A, n1)) return status_memory;
  auto* st = static_cast<unsigned char*>(staging);
  if (const int32_t s = rows_forward<R>(in, st, c, A, B, node, row.as<unsigned char>(), work)) return s;
  dft_node* second = node->next;
  return F::columns_out(st, c, out, D, F::template cfn<way::forward>(second), second, c, 1, C, F::column_exponent, work);
}

template <class R>
int32_t forward_pass(void* in, void* out, const int64_t* Ap, const int64_t* Bp, const int64_t* Cp, const int64_t* Dp,
                     dft_node* node, void* work) {
  using F = facts<R>;
  const int64_t A = *Ap, B = *Bp, C = *Cp, D = *Dp;
  const int64_t n1 = node->length, n2 = node->next->length, c = n1 / 2 + 1;
  dft_node* second = node->next;
  if (C != 1) {
    // Rows through a dense staging block, then the columns from there.
    vek::scratch staging(static_cast<size_t>(c * n2 * F::cbytes), static_cast<size_t>(block_alignment()));
    if (!staging) return status_memory;
    return forward_staged<R>(in, out, A, B, C, D, staging.get(), node, work);
  }
  vek::scratch row;
  if (!row_block<R>(row, A, n1)) return status_memory;
  if (const int32_t s = rows_forward<R>(in, static_cast<unsigned char*>(out), D, A, B, node, row.as<unsigned char>(), work))
    return s;
  if (n2 <= 1) return 0;
  return F::columns(out, D, F::template cfn<way::forward>(second), second, c, 1, F::column_exponent, work);
}

// Moves a CCS row of N1 to Perm in place.
template <class R> void ccs_to_perm(R* row, int64_t n1) {
  if (n1 < 2) return;
  if (n1 % 2 == 0) {
    row[1] = row[n1];
  } else {
    for (int64_t p = 1; p < n1; ++p) row[p] = row[p + 1];
  }
}

template <class R>
int32_t backward_pass(void* in, void* out, const int64_t* Ap, const int64_t* Bp, const int64_t* Cp, const int64_t* Dp,
                      dft_node* node, void* work) {
  using F = facts<R>;
  const int64_t A = *Ap, B = *Bp, C = *Cp, D = *Dp;
  const int64_t n1 = node->length, n2 = node->next->length, c = n1 / 2 + 1;
  dft_node* second = node->next;
  vek::scratch rows(static_cast<size_t>(c * n2 * F::cbytes), static_cast<size_t>(block_alignment()));
  if (!rows) return status_memory;
  auto* w = rows.as<unsigned char>();
  if (n2 > 1) {
    if (const int32_t s = F::columns_out(in, B, w, c, F::template cfn<way::backward>(second), second, c, A, 1,
                                         F::column_exponent, work))
      return s;
  } else {
    F::gather_c(c, 1, w, 0, in, A, 0);
  }
  const kernel_1d_fn f = F::template fn<way::backward>(node);
  const bool perm = node->placement != inplace;
  auto* y = static_cast<unsigned char*>(out);
  for (int64_t i = 0; i < n2; ++i) {
    unsigned char* row = w + i * c * F::cbytes;
    if (perm) ccs_to_perm(reinterpret_cast<R*>(row), n1);
    if (const int32_t s = f(row, row, node, work)) return s;
    F::scatter_r(n1, 1, row, 0, y + i * D * F::rbytes, C, 0);
  }
  return 0;
}

}  // namespace

#define VEK_REAL_COMPLEX_PASSES(fwd, bwd, R)                                                                          \
  VEK_API int32_t vek_dft_qj_x##fwd##dft2d(void* i, void* o, const int64_t* a, const int64_t* b, const int64_t* c,  \
                                           const int64_t* d, dft_node* q, void* w) {                                 \
    return forward_pass<R>(i, o, a, b, c, d, q, w);                                                                  \
  }                                                                                                                  \
  VEK_API int32_t vek_dft_qj_x##fwd##dft2d_tmp(void* i, void* o, const int64_t* a, const int64_t* b, const int64_t* c, \
                                               const int64_t*, void* staging, dft_node* q, void* w) {                \
    return forward_staged<R>(i, o, *a, *b, q->output_stride, q->next->output_stride, staging, q, w);                 \
  }                                                                                                                  \
  VEK_API int32_t vek_dft_qj_x##bwd##dft2d(void* i, void* o, const int64_t* a, const int64_t* b, const int64_t* c,  \
                                           const int64_t* d, dft_node* q, void* w) {                                 \
    return backward_pass<R>(i, o, a, b, c, d, q, w);                                                                 \
  }
VEK_REAL_COMPLEX_PASSES(dzz, zzd, double)
VEK_REAL_COMPLEX_PASSES(scc, ccs, float)
#undef VEK_REAL_COMPLEX_PASSES
