// Two-dimensional real passes of the packed formats: one transform of an N2 x N1 real array whose
// spectrum keeps the packed layout in both dimensions. The node given is the first dimension, its
// `next` the second; A, B are the input's element stride and row distance, C, D the output's.
//
// Layout (forward result; the backward input): every row in the node's packed format; the two
// real columns (k1 = 0 and, for even N1, k1 = N1/2) each hold a 1-D packed spectrum along the
// rows (CCS: N2 + 2 rows); every interior column pair (Re, Im of X(k1, .), 0 < k1 < N1/2) holds
// the N2 complex values of a full complex transform along the rows. Per format:
//   format | reals per row o | real Nyquist column m | first interior column k0
//   CCS    | N1 + 2          | N1                    | 2
//   Pack   | N1              | N1 - 1                | 1
//   Perm   | N1              | 1                     | 2 (even N1), 1 (odd)
// Forward: rows (first node's real forward), then the real columns (second node's real
// forward) and the interior columns (second node's complex forward through the column
// transforms).
// Backward: the interior columns (complex backward) and the real columns (real backward) into the
// output, then every row (first node's real backward). Out of place with CCS the real functions of
// rank 2 read Perm (`real_codelet_format`, the adapters' rows), so the output rows are laid out in
// Perm and the CCS columns are moved to Perm before their transform.
//
// Elements only move; the first non-zero status ends a pass; the one scratch block is released on
// every path.
#include <algorithm>
#include <cstring>

#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

struct places {
  int64_t o, m, k0;  // reals per row, Nyquist column, first interior column
};
places places_of(format f, int64_t n1) {
  if (f == format::ccs) return {n1 + 2, n1, 2};
  if (f == format::pack) return {n1, n1 - 1, 1};
  return {n1, 1, n1 % 2 == 0 ? 2 : 1};
}

// Moves a CCS sequence of n (at stride s) to Perm in place.
template <class R> void ccs_to_perm(R* v, int64_t n, int64_t s) {
  if (n < 2) return;
  if (n % 2 == 0) {
    v[s] = v[n * s];
  } else {
    for (int64_t p = 1; p < n; ++p) v[p * s] = v[(p + 1) * s];
  }
}

// One block for rows, real columns and the column transforms' vectors.
template <class R> int64_t block_reals(int64_t n1, int64_t n2) {
  return std::max(2 * (std::max(n1, n2) + 2), 2 * facts<R>::widest * n2);
}

template <class R>
int32_t forward_pass(void* in, void* out, const int64_t* Ap, const int64_t* Bp, const int64_t* Cp, const int64_t* Dp,
                     dft_node* node, void* work) {
  using F = facts<R>;
  const int64_t A = *Ap, B = *Bp, C = *Cp, D = *Dp;
  dft_node* second = node->next;
  const int64_t n1 = node->length, n2 = second->length;
  const format fmt = effective_format(node);
  const places pl = places_of(fmt, n1);
  vek::scratch block(static_cast<size_t>(block_reals<R>(n1, n2) * F::rbytes), static_cast<size_t>(block_alignment()));
  if (!block) return status_memory;
  R* z = block.as<R>();
  R* x = static_cast<R*>(in);
  R* y = static_cast<R*>(out);
  const kernel_1d_fn row = F::template fn<way::forward>(node);
  for (int64_t i = 0; i < n2; ++i) {
    R* src = x + i * B;
    R* dst = y + i * D;
    int32_t s;
    if (C != 1) {
      F::gather_r(n1, 1, z, 0, src, A, 0);
      s = row(z, z, node, work);
      if (s == 0) F::scatter_r(fmt == format::ccs ? ccs_written(n1) : n1, 1, z, 0, dst, C, 0);
    } else if (src == dst) {
      s = row(src, src, node, work);
    } else if (A == 1) {
      s = row(src, dst, node, work);
    } else {
      F::gather_r(n1, 1, dst, 0, src, A, 0);
      s = row(dst, dst, node, work);
    }
    if (s) return s;
  }
  if (n2 <= 1) return 0;
  const kernel_1d_fn col = F::template fn<way::forward>(second);
  const int64_t kept = fmt == format::ccs ? ccs_written(n2) : n2;
  auto real_column = [&](int64_t at) -> int32_t {
    F::gather_r(n2, 1, z, 0, y + at * C, D, 0);
    if (const int32_t s = col(z, z, second, work)) return s;
    F::scatter_r(kept, 1, z, 0, y + at * C, D, 0);
    return 0;
  };
  if (const int32_t s = real_column(0)) return s;
  if (n1 % 2 == 0)
    if (const int32_t s = real_column(pl.m)) return s;
  return F::real_columns(y, y, &C, &D, &C, &D, node, F::template cfn<way::forward>(second), z, work, pl.k0, pl.k0,
                              (n1 - 1) / 2);
}

template <class R>
int32_t backward_pass(void* in, void* out, const int64_t* Ap, const int64_t* Bp, const int64_t* Cp, const int64_t* Dp,
                      dft_node* node, void* work) {
  using F = facts<R>;
  const int64_t A = *Ap, B = *Bp, C = *Cp, D = *Dp;
  dft_node* second = node->next;
  const int64_t n1 = node->length, n2 = second->length;
  const format fmt = effective_format(node);
  const bool perm_rows = fmt == format::ccs && node->placement != inplace;
  const places in_pl = places_of(fmt, n1);
  // The output rows: Perm when the row functions read Perm, the format's own layout otherwise.
  const places out_pl = perm_rows ? places_of(format::perm, n1) : in_pl;
  vek::scratch block(static_cast<size_t>(block_reals<R>(n1, n2) * F::rbytes), static_cast<size_t>(block_alignment()));
  if (!block) return status_memory;
  R* z = block.as<R>();
  R* x = static_cast<R*>(in);
  R* y = static_cast<R*>(out);
  const kernel_1d_fn row = F::template fn<way::backward>(node);
  if (n2 > 1) {
    if (const int32_t s = F::real_columns(x, y, &A, &B, &C, &D, node, F::template cfn<way::backward>(second), z, work,
                                               in_pl.k0, out_pl.k0, (n1 - 1) / 2))
      return s;
    const kernel_1d_fn col = F::template fn<way::backward>(second);
    const int64_t u = fmt == format::ccs ? n2 + 2 : n2;
    auto real_column = [&](int64_t from, int64_t to) -> int32_t {
      F::gather_r(u, 1, z, 0, x + from * A, B, 0);
      if (perm_rows) ccs_to_perm(z, n2, 1);
      if (const int32_t s = col(z, z, second, work)) return s;
      F::scatter_r(n2, 1, z, 0, y + to * C, D, 0);
      return 0;
    };
    if (const int32_t s = real_column(0, 0)) return s;
    if (n1 % 2 == 0)
      if (const int32_t s = real_column(in_pl.m, out_pl.m)) return s;
  }
  if (n1 <= 1 && n2 > 1) return 0;
  // Rows: from the output (the columns' results), or from the input when there is one row.
  const bool one_row = n2 <= 1;
  const int64_t rs = one_row ? A : C;
  const int64_t held = one_row ? (fmt == format::ccs ? n1 + 2 : n1) : (fmt == format::ccs && !perm_rows ? n1 + 2 : n1);
  for (int64_t i = 0; i < n2; ++i) {
    R* src = one_row ? x : y + i * D;
    R* dst = y + i * D;
    int32_t s;
    if (!one_row && C == 1) {
      s = row(dst, dst, node, work);
    } else if (one_row && A == 1 && C == 1 && !perm_rows) {
      s = row(src, dst, node, work);
    } else {
      F::gather_r(held, 1, z, 0, src, rs, 0);
      if (one_row && perm_rows) ccs_to_perm(z, n1, 1);
      s = row(z, z, node, work);
      if (s == 0) F::scatter_r(n1, 1, z, 0, dst, C, 0);
    }
    if (s) return s;
  }
  return 0;
}

}  // namespace

#define VEK_REAL_PACKED_PASSES(fwd, bwd, R)                                                                           \
  VEK_API int32_t vek_dft_qj_x##fwd##dft2d(void* i, void* o, const int64_t* a, const int64_t* b, const int64_t* c,  \
                                           const int64_t* d, dft_node* q, void* w) {                                 \
    return forward_pass<R>(i, o, a, b, c, d, q, w);                                                                  \
  }                                                                                                                  \
  VEK_API int32_t vek_dft_qj_x##bwd##dft2d(void* i, void* o, const int64_t* a, const int64_t* b, const int64_t* c,  \
                                           const int64_t* d, dft_node* q, void* w) {                                 \
    return backward_pass<R>(i, o, a, b, c, d, q, w);                                                                 \
  }
VEK_REAL_PACKED_PASSES(dz, zd, double)
VEK_REAL_PACKED_PASSES(sc, cs, float)
#undef VEK_REAL_PACKED_PASSES
