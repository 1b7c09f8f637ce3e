// Per-thread bodies of the real multi-dimensional transforms: the threading layer cuts one
// transform into disjoint slices (rows, interior conjugate-even columns, slabs) and runs one body
// per slice; the serial drivers run the same passes on the whole transform in the same order.
//
// - Row bodies (`_c_`): m rows of the first dimension through its real function. In place at
//   element stride s and row distance d: unit strides run the function on the row where it lies;
//   otherwise the row is gathered into scratch, transformed there and scattered back. The packed
//   forward rows gather N1 reals and scatter the spectrum's places (CCS: N1 + 2, N1 + 1 for odd
//   N1; else N1); the packed backward rows the reverse (N1 + 2 only where the rows hold CCS: in
//   place with the CCS layout; out of place they hold Perm); the rows of the complex storage's
//   work array N1 and N1. The out-of-place rows of the complex storage (N1 reals in, c complex
//   values out) go straight into the output row for a contiguous output, through scratch for a
//   strided one or when the output block exceeds the cache (power-of-two N1).
// - Column bodies (`_r_`): m interior columns through the conjugate-even column transforms (the
//   threading layer points the arrays at the slice's first column, offsets 0).
// - Plane bodies (`2_nd_out_par`): the two-dimensional pass on every plane of a slab of h indices
//   of the last dimension.
// - Line bodies (`1_nd_out_par`): batched complex transforms along dimension k over the c columns
//   of every line of a slab (the last dimension, or the one before it when k is the last); the
//   batched copies take their own scratch, so the bodies take none for them.
//
// Bodies move elements only; every value a 1-D function sees is moved there bit for bit, so any
// split into slices gives the bits of the serial drivers. The first non-zero status ends a body
// (status 1: a block refused); blocks are released on every path; the nodes are only read.
#include <algorithm>

#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

using i64 = int64_t;

enum class rows { packed_forward, packed_backward, work };

// Reals a row body gathers and scatters per row.
template <rows K> void row_counts(const dft_node* q, i64& gathered, i64& scattered) {
  const i64 n1 = q->length;
  const bool ccs = effective_format(q) == format::ccs;
  gathered = scattered = n1;
  if (K == rows::packed_forward && ccs) scattered = ccs_written(n1);
  if (K == rows::packed_backward && ccs && q->placement == inplace) gathered = n1 + 2;
}

template <class R, rows K>
void row_pass(void* data, const i64* sp, const i64* dp, const i64* mp, kernel_1d_fn fn, dft_node* node, int32_t* status,
              void* work) {
  using F = facts<R>;
  const i64 s = *sp, d = *dp, m = *mp;
  auto* x = static_cast<unsigned char*>(data);
  *status = 0;
  if (s == 1) {
    for (i64 i = 0; i < m; ++i) {
      unsigned char* row = x + i * d * F::rbytes;
      if (const int32_t st = fn(row, row, node, work)) {
        *status = st;
        return;
      }
    }
    return;
  }
  i64 g, o;
  row_counts<K>(node, g, o);
  vek::scratch block(static_cast<size_t>((node->length + 2) * F::cbytes), block_alignment());
  if (!block) {
    *status = status_memory;
    return;
  }
  for (i64 i = 0; i < m; ++i) {
    unsigned char* row = x + i * d * F::rbytes;
    F::gather_r(g, 1, block.get(), 0, row, s, 0);
    if (const int32_t st = fn(block.get(), block.get(), node, work)) {
      *status = st;
      return;
    }
    F::scatter_r(o, 1, block.get(), 0, row, s, 0);
  }
}

template <class R> bool power_of_two(i64 n) { return n > 0 && (n & (n - 1)) == 0; }

// Forward rows of the complex storage: N1 reals (stride A, distance B) to c complex values
// (stride C, distance D).
template <class R>
void row_out_pass(void* in, void* out, const i64* Ap, const i64* Bp, const i64* Cp, const i64* Dp, const i64* mp,
                  kernel_1d_fn fn, dft_node* node, int32_t* status, void* work) {
  using F = facts<R>;
  const i64 A = *Ap, B = *Bp, C = *Cp, D = *Dp, m = *mp;
  const i64 n1 = node->length, n2 = node->next ? node->next->length : 1, c = n1 / 2 + 1;
  bool large = false;
  if (power_of_two<R>(n1)) {
    const uint64_t answer = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(vek_serv_get_cache_size(0))));
    large = static_cast<uint64_t>(n2) * static_cast<uint64_t>(n1) * static_cast<uint64_t>(F::cbytes) >= answer;
  }
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  *status = 0;
  vek::scratch block;
  const bool staged = C != 1 || large;
  if (staged) {
    block.adopt(vek_serv_allocate(static_cast<size_t>((c + 1) * F::cbytes), block_alignment()));
    if (!block) {
      *status = status_memory;
      return;
    }
  }
  for (i64 i = 0; i < m; ++i) {
    unsigned char* src = x + i * B * F::rbytes;
    unsigned char* dst = y + i * D * F::cbytes;
    int32_t st;
    if (!staged && A == 1) {
      st = fn(src, dst, node, work);
    } else if (!staged) {
      F::gather_r(n1, 1, dst, 0, src, A, 0);
      st = fn(dst, dst, node, work);
    } else {
      F::gather_r(n1, 1, block.get(), 0, src, A, 0);
      st = fn(block.get(), block.get(), node, work);
      if (st == 0) F::scatter_c(c, 1, block.get(), 0, dst, C, 0);
    }
    if (st) {
      *status = st;
      return;
    }
  }
}

enum class columns { real, complex };

// Interior columns from (input, A, B) to (output, C, D); scratch for the widest block on unit
// strides, one column (and, for the complex input, a margin of one alignment) otherwise.
template <class R, columns K>
int32_t column_pass(void* in, void* out, i64 A, i64 B, i64 C, i64 D, i64 m, kernel_1d_fn fn, dft_node* node, void* work) {
  using F = facts<R>;
  const i64 n2 = node->next->length;
  const bool unit = A == 1 && C == 1;
  const int align = block_alignment();
  const i64 complex_elements = unit ? F::widest * n2 : (K == columns::complex ? n2 + align : n2);
  vek::scratch block(static_cast<size_t>(complex_elements * F::cbytes), align);
  if (!block) return status_memory;
  if constexpr (K == columns::real) return F::real_columns(in, out, &A, &B, &C, &D, node, fn, block.get(), work, 0, 0, m);
  else return F::complex_columns(in, out, &A, &B, &C, &D, node, fn, block.get(), work, 0, 0, m);
}

// ---- rank 3 and above ----

constexpr int max_rank = 32;

struct dims {
  int r = 0;
  const dft_node* node[max_rank];
  bool read(const dft_node* q) {
    r = q->committed_rank;
    if (r < 2 || r > max_rank) return false;
    const dft_node* p = q;
    for (int k = 0; k < r; ++k, p = p->next) {
      if (!p) return false;
      node[k] = p;
    }
    return true;
  }
  i64 n(int k) const { return node[k]->length; }
};

// Calls f(a, b) for every index tuple of the dimensions k in [first, r) with skip[k] false, k's
// bound bound[k], a and b the offsets along the input and output strides (odometer, lowest
// dimension fastest); the first non-zero answer ends the walk.
template <class Fn> int32_t odometer(const dims& g, int first, const bool* skip, const i64* bound, Fn f) {
  i64 idx[max_rank] = {};
  i64 a = 0, b = 0;
  for (int k = first; k < g.r; ++k)
    if (!skip[k] && bound[k] <= 0) return 0;
  for (;;) {
    if (const int32_t s = f(a, b)) return s;
    int k = first;
    for (; k < g.r; ++k) {
      if (skip[k]) continue;
      const i64 is = g.node[k]->input_stride, os = g.node[k]->output_stride;
      if (++idx[k] < bound[k]) {
        a += is, b += os;
        break;
      }
      a -= is * (bound[k] - 1), b -= os * (bound[k] - 1);
      idx[k] = 0;
    }
    if (k == g.r) return 0;
  }
}

template <class R, way W> int32_t planes_pass(void* in, void* out, const i64* hp, dft_node* node, void* work) {
  using F = facts<R>;
  dims g;
  if (!g.read(node)) return status_internal;
  i64 bound[max_rank];
  bool skip[max_rank] = {};
  for (int k = 0; k < g.r; ++k) bound[k] = g.n(k);
  bound[g.r - 1] = *hp;
  skip[0] = skip[1] = true;
  if (g.r == 2 && *hp <= 0) return 0;
  const i64 ib = W == way::forward ? F::rbytes : F::cbytes, ob = W == way::forward ? F::cbytes : F::rbytes;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  dft_node* second = node->next;
  return odometer(g, 2, skip, bound, [&](i64 a, i64 b) {
    unsigned char* p = x + a * ib;
    unsigned char* q = y + b * ob;
    return W == way::forward
               ? planes<R>::forward(p, q, &node->input_stride, &second->input_stride, &node->output_stride,
                                    &second->output_stride, node, work)
               : planes<R>::backward(p, q, &node->input_stride, &second->input_stride, &node->output_stride,
                                     &second->output_stride, node, work);
  });
}

// Block exponent of the line bodies: whole blocks of adjacent columns when dimension 0 is
// contiguous (single: 16 columns from c = 64 on), one column at a time otherwise.
template <class R> int32_t line_exponent(i64 c, i64 stride0) {
  if (stride0 != 1) return 0;
  if constexpr (sizeof(R) == 8) return 3;
  else return c < 64 ? 3 : 4;
}

template <class R> struct complex_rows;
template <> struct complex_rows<double> {
  static constexpr auto run = vek_dft_qj_xzddft1d_copy;
};
template <> struct complex_rows<float> {
  static constexpr auto run = vek_dft_qj_xcsdft1d_copy;
};

template <class R, way W>
int32_t lines_pass(void* in, void* out, const i64* hp, const i64* kp, dft_node* node, kernel_1d_fn fn, dft_node* qk,
                   void* work) {
  using F = facts<R>;
  dims g;
  if (!g.read(node)) return status_internal;
  const i64 K = *kp;
  if (K < 1 || K >= g.r) return status_internal;
  const int k = static_cast<int>(K);
  const i64 c = g.n(0) / 2 + 1;
  i64 bound[max_rank];
  bool skip[max_rank] = {};
  for (int j = 0; j < g.r; ++j) bound[j] = g.n(j);
  const int slab = k == g.r - 1 ? g.r - 2 : g.r - 1;
  bound[slab] = *hp;
  skip[0] = skip[k] = true;
  if (qk->length == 1) return 0;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  const i64 is0 = node->input_stride, os0 = node->output_stride;
  const i64 isk = g.node[k]->input_stride, osk = g.node[k]->output_stride;
  return odometer(g, 1, skip, bound, [&](i64 a, i64 b) -> int32_t {
    if constexpr (W == way::forward) {
      return F::columns(y + b * F::cbytes, osk, fn, qk, c, os0, line_exponent<R>(c, os0), work);
    } else {
      // Rows of the complex temporary: the output's columns adjacent (distance 1).
      return complex_rows<R>::run(x + a * F::cbytes, y + b * F::cbytes, isk, osk, fn, qk, c, is0, nullptr,
                                  F::column_exponent, work);
    }
  });
}

}  // namespace

extern "C" {

#define VEK_REAL_ROW_BODY(name, R, K)                                                                            \
  VEK_API void vek_dft_qj_##name##2_c_dft(void* data, const i64* s, const i64* d, const i64* m, kernel_1d_fn fn, \
                                          dft_node* q, int32_t* status, void* w) {                              \
    row_pass<R, rows::K>(data, s, d, m, fn, q, status, w);                                                       \
  }
VEK_REAL_ROW_BODY(dz, double, packed_forward)
VEK_REAL_ROW_BODY(zd, double, packed_backward)
VEK_REAL_ROW_BODY(sc, float, packed_forward)
VEK_REAL_ROW_BODY(cs, float, packed_backward)
VEK_REAL_ROW_BODY(zzd, double, work)
VEK_REAL_ROW_BODY(ccs, float, work)
#undef VEK_REAL_ROW_BODY

#define VEK_REAL_ROW_OUT_BODY(name, R)                                                                            \
  VEK_API void vek_dft_qj_##name##2_c_out_dft(void* in, void* out, const i64* A, const i64* B, const i64* C,      \
                                              const i64* D, const i64* m, kernel_1d_fn fn, dft_node* q,           \
                                              int32_t* status, void* w) {                                         \
    row_out_pass<R>(in, out, A, B, C, D, m, fn, q, status, w);                                                    \
  }
VEK_REAL_ROW_OUT_BODY(ddz, double)
VEK_REAL_ROW_OUT_BODY(ssc, float)
#undef VEK_REAL_ROW_OUT_BODY

// In-place column bodies: the same stride and distance on both sides.
#define VEK_REAL_COLUMN_BODY(name, R)                                                                              \
  VEK_API void vek_dft_qj_##name##2_r_dft(void* data, const i64* s, const i64* d, const i64* m, kernel_1d_fn fn,   \
                                          dft_node* q, int32_t* status, void* w) {                                \
    *status = column_pass<R, columns::real>(data, data, *s, *d, *s, *d, *m, fn, q, w);                            \
  }
VEK_REAL_COLUMN_BODY(dz, double)
VEK_REAL_COLUMN_BODY(zd, double)
VEK_REAL_COLUMN_BODY(sc, float)
VEK_REAL_COLUMN_BODY(cs, float)
#undef VEK_REAL_COLUMN_BODY

// Out-of-place column bodies: the strides of the two nodes.
#define VEK_REAL_COLUMN_OUT_BODY(name, R, K)                                                                      \
  VEK_API void vek_dft_qj_##name##2_r_out_dft(void* in, void* out, const i64* m, kernel_1d_fn fn, dft_node* q,     \
                                              int32_t* status, void* w) {                                         \
    *status = column_pass<R, columns::K>(in, out, q->input_stride, q->next->input_stride, q->output_stride,        \
                                         q->next->output_stride, *m, fn, q, w);                                   \
  }
VEK_REAL_COLUMN_OUT_BODY(zd, double, real)
VEK_REAL_COLUMN_OUT_BODY(cs, float, real)
VEK_REAL_COLUMN_OUT_BODY(zzd, double, complex)
VEK_REAL_COLUMN_OUT_BODY(ccs, float, complex)
#undef VEK_REAL_COLUMN_OUT_BODY

#define VEK_REAL_PLANE_BODY(name, R, W)                                                                           \
  VEK_API int32_t vek_dft_qj_##name##2_nd_out_par(void* in, void* out, const i64* h, kernel_1d_fn, kernel_1d_fn,  \
                                                  dft_node* q, void* w) {                                         \
    return planes_pass<R, way::W>(in, out, h, q, w);                                                              \
  }
VEK_REAL_PLANE_BODY(ddz, double, forward)
VEK_REAL_PLANE_BODY(ssc, float, forward)
VEK_REAL_PLANE_BODY(zzd, double, backward)
VEK_REAL_PLANE_BODY(ccs, float, backward)
#undef VEK_REAL_PLANE_BODY

// Forward lines in place on the output; backward lines from the input to the output.
#define VEK_REAL_LINE_BODIES(fwd, bwd, R)                                                                          \
  VEK_API int32_t vek_dft_qj_##fwd##1_nd_out_par(void* data, const i64* h, const i64* k, dft_node* q,              \
                                                 kernel_1d_fn fn, dft_node* qk, void* w) {                         \
    return lines_pass<R, way::forward>(data, data, h, k, q, fn, qk, w);                                            \
  }                                                                                                                \
  VEK_API int32_t vek_dft_qj_##bwd##1_nd_out_par(void* in, void* out, const i64* h, const i64* k, dft_node* q,     \
                                                 kernel_1d_fn fn, dft_node* qk, void* w) {                         \
    return lines_pass<R, way::backward>(in, out, h, k, q, fn, qk, w);                                              \
  }
VEK_REAL_LINE_BODIES(ddz, zzd, double)
VEK_REAL_LINE_BODIES(ssc, ccs, float)
#undef VEK_REAL_LINE_BODIES

}  // extern "C"
