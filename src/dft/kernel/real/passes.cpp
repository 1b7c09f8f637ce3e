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
// Backward: first the columns of the half spectrum, into a work array laid out as the row
// functions read it: in place CCS rows (the output itself when C = 1, otherwise a zeroed block of
// N2 rows of 2h + 2 reals), out of place Perm rows in the output (`real_codelet_format`, the
// adapters' rows of rank 2). Column 0 and, for even N1, the Nyquist column are real columns: their
// half spectrum (CCS in place, Perm out of place) through the second node's real backward
// function. The interior columns go through the complex column transforms. Then every row through
// the first node's real backward function. In place the caller hands over only layouts where the
// work array never overwrites input still to be read (the columns are read whole before they are
// written, each in its own places).
//
// The passes move elements only; every value a 1-D function sees is moved there bit for bit. The
// first non-zero status ends a pass; blocks are released on every path.
#include <algorithm>
#include <cstring>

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

// Lays the half spectrum of one row or column (n complex values X_0 .. X_h at element stride s)
// out in Perm: Re X_0, Re X_h for even n, then the pairs of X_1 .. X_(n-1)/2.
template <class R> void perm_of(R* t, const unsigned char* x, int64_t s, int64_t n) {
  const R* v = reinterpret_cast<const R*>(x);
  const int64_t first = n % 2 == 0 ? 2 : 1;
  t[0] = v[0];
  if (n % 2 == 0 && n >= 2) t[1] = v[2 * (n / 2) * s];
  for (int64_t k = 1; k <= (n - 1) / 2; ++k) {
    t[first + 2 * (k - 1)] = v[2 * k * s];
    t[first + 2 * (k - 1) + 1] = v[2 * k * s + 1];
  }
}

// The backward pass of the complex storage. The column results go to a work array in the layout
// the row functions read: in place CCS rows (the output itself when C = 1, else a zeroed block of
// rows of 2h + 2 reals), out of place Perm rows in the output. Column 0 and, for even N1, the
// Nyquist column are real columns (the second node's real backward function on the column's half
// spectrum); the interior columns go through the complex column transforms; then every row.
template <class R>
int32_t backward_pass(void* in, void* out, const int64_t* Ap, const int64_t* Bp, const int64_t* Cp, const int64_t* Dp,
                      dft_node* node, void* work) {
  using F = facts<R>;
  const int64_t A = *Ap, B = *Bp, C = *Cp, D = *Dp;
  dft_node* second = node->next;
  const int64_t n1 = node->length, n2 = second->length, h = n1 / 2, c = h + 1;
  const bool in_place = node->placement == inplace;
  const bool own_work = in_place && C != 1 && n1 >= 2 && n2 >= 2;
  const int64_t block_complex = std::max({F::widest * n2, c + 1, n2 + 1});
  vek::scratch block(static_cast<size_t>(block_complex * F::cbytes), block_alignment());
  if (!block) return status_memory;
  vek::scratch work_array;
  if (own_work) {
    work_array.adopt(vek_serv_allocate(static_cast<size_t>(c * n2 * F::cbytes), block_alignment()));
    if (!work_array) return status_memory;
    std::memset(work_array.get(), 0, static_cast<size_t>(c * n2 * F::cbytes));
  }
  R* z = block.as<R>();
  auto* x = static_cast<unsigned char*>(in);
  R* y = static_cast<R*>(out);
  // The work array: base, element stride, row distance, offset of the interior columns, place of
  // the Nyquist column.
  R* wk = y;
  int64_t ws = C, wd = D, wb = 2, wny = 2 * h;
  if (own_work) {
    wk = work_array.as<R>(), ws = 1, wd = 2 * c;
  } else if (!in_place && n1 > 1) {
    wb = n1 % 2 == 0 ? 2 : 1, wny = 1;
  }
  const kernel_1d_fn row = F::template fn<way::backward>(node);
  if (n2 <= 1) {
    R* t = C == 1 ? y : z;
    if (!in_place) perm_of<R>(t, x, A, n1);
    else if (!(A == 1 && static_cast<void*>(t) == in)) F::gather_c(c, 1, t, 0, x, A, 0);
    const int32_t s = row(t, t, node, work);
    if (s == 0 && C != 1) F::scatter_r(n1, 1, z, 0, y, C, 0);
    return s;
  }
  const kernel_1d_fn column = F::template fn<way::backward>(second);
  auto real_column = [&](int64_t k, int64_t pos) -> int32_t {
    const unsigned char* src = x + k * A * F::cbytes;
    if (in_place) F::gather_c(n2, 1, z, 0, src, B, 0);
    else perm_of<R>(z, src, B, n2);
    if (const int32_t s = column(z, z, second, work)) return s;
    F::scatter_r(n2, 1, z, 0, wk + pos * ws, wd, 0);
    return 0;
  };
  if (const int32_t s = real_column(0, 0)) return s;
  if (const int32_t s = F::complex_columns(x, wk, &A, &B, &ws, &wd, node, F::template cfn<way::backward>(second), z,
                                                work, 1, wb, (n1 - 1) / 2))
    return s;
  if (n1 % 2 == 0)
    if (const int32_t s = real_column(h, wny)) return s;
  if (n1 <= 1) return 0;
  for (int64_t i = 0; i < n2; ++i) {
    int32_t s;
    if (own_work) {
      R* t = wk + i * wd;
      s = row(t, t, node, work);
      if (s == 0) F::scatter_r(n1, 1, t, 0, y + i * D, C, 0);
    } else if (C == 1) {
      s = row(y + i * D, y + i * D, node, work);
    } else {
      F::gather_r(n1, 1, z, 0, y + i * D, C, 0);
      s = row(z, z, node, work);
      if (s == 0) F::scatter_r(n1, 1, z, 0, y + i * D, C, 0);
    }
    if (s) return s;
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
