// Batched real 1-D transforms: blocks of transforms gathered into rows of an aligned scratch, the
// node's 1-D function run on each row in place, the block scattered back.
//
// - Side by side (the packed-format drivers, distance 1): one transposing row copy per block of
//   2^e transforms (rows n + 2 reals apart, so every row takes a CCS spectrum in place), the rest
//   through the copies of its own width, or one gather and scatter for a single transform; any
//   other distances go one transform at a time through row 0.
// - The rows of the complex-storage drivers: blocks of 2^e and then power-of-two pieces (largest
//   first) through the strided gathers and scatters; real rows of pitch o = 2(n/2 + 1) reals,
//   spectra of n/2 + 1 complex values; complex rows of n complex values.
// Every row's status is looked at: the first non-zero one ends the batch at once and nothing of
// its block is scattered (earlier blocks stay written). Rows and blocks only move elements, so a
// batch gives the bits of the function run on each transform alone.
#include <algorithm>

#include "common/scratch.hpp"
#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

// Runs fn on rows 0 .. k - 1 (pitch in bytes); the first non-zero status, or 0.
int32_t run_rows(kernel_1d_fn fn, dft_node* node, unsigned char* rows, int64_t k, int64_t pitch_bytes, void* work) {
  for (int64_t r = 0; r < k; ++r) {
    unsigned char* row = rows + r * pitch_bytes;
    if (const int32_t s = fn(row, row, node, work)) return s;
  }
  return 0;
}

template <class R>
int32_t side_by_side(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node, int64_t howmany,
                     int64_t idist, int64_t odist, int32_t direction, void* scratch, int32_t e, void* work) {
  using F = facts<R>;
  const layout l = direction == 0 ? decode<way::forward>(node) : decode<way::backward>(node);
  const int64_t g = l.gathered, s = l.scattered, pitch = l.n + 2;
  auto* rows = static_cast<unsigned char*>(scratch);
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  if (idist != 1 || odist != 1) {
    for (int64_t t = 0; t < howmany; ++t) {
      F::gather_r(g, 1, rows, 0, x, is, 0);
      if (const int32_t st = fn(rows, rows, node, work)) return st;
      F::scatter_r(s, 1, rows, 0, y, os, 0);
      x += idist * F::rbytes, y += odist * F::rbytes;
    }
    return 0;
  }
  if (e < 1 || (int64_t{1} << e) > F::widest) return status_internal;
  const int64_t B = int64_t{1} << e;
  const int64_t full = howmany >> e, rest = howmany - full * B;
  auto block = [&](int64_t k) -> int32_t {
    if (k == 1) F::gather_r(g, 1, rows, 0, x, is, 0);
    else F::rows[k](x, &is, &g, pitch, rows);
    if (const int32_t st = run_rows(fn, node, rows, k, pitch * F::rbytes, work)) return st;
    if (k == 1) F::scatter_r(s, 1, rows, 0, y, os, 0);
    else F::rows_back[k](y, &os, &s, pitch, rows, node);
    x += k * F::rbytes, y += k * F::rbytes;
    return 0;
  };
  for (int64_t b = 0; b < full; ++b)
    if (const int32_t st = block(B)) return st;
  if (rest > 0) return block(rest);
  return 0;
}

template <class R>
int32_t side_by_side_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int32_t direction, int64_t howmany,
                          void* work) {
  using F = facts<R>;
  const int64_t n = node->length;
  const int32_t e = F::exponent(howmany, n);
  const int64_t B = std::max<int64_t>(0, std::min<int64_t>(int64_t{1} << e, howmany));
  vek::scratch rows(static_cast<size_t>((B * (n + 2) + 128) * F::rbytes), static_cast<size_t>(block_alignment()));
  if (!rows) return status_memory;
  if (node->placement == inplace)
    return side_by_side<R>(in, node->input_stride, in, node->input_stride, fn, node, howmany, node->input_distance,
                           node->input_distance, direction, rows.get(), e, work);
  return side_by_side<R>(in, node->input_stride, out, node->output_stride, fn, node, howmany, node->input_distance,
                         node->output_distance, direction, rows.get(), e, work);
}

// ---- rows of the complex-storage drivers ----

enum class rows_kind { real_to_spectrum, spectrum_to_real, complex_rows };

// What one row gathers and scatters: counts and pitches in the elements of each move.
template <class R> struct row_moves {
  rows_fn gather;
  int64_t gcount, gpitch;
  rows_back_fn scatter;
  int64_t scount, spitch;
  int64_t row_bytes;    // pitch of the rows in bytes
  int64_t block_bytes;  // the reservation per row
};

template <class R, rows_kind K> row_moves<R> moves_of(int64_t n) {
  using F = facts<R>;
  const int64_t w = n / 2 + 1, o = 2 * w;
  if constexpr (K == rows_kind::real_to_spectrum)
    return {F::gather_r, n, o, F::scatter_c, w, w, o * F::rbytes, o * F::cbytes};
  else if constexpr (K == rows_kind::spectrum_to_real)
    return {F::gather_c, w, w, F::scatter_r, n, o, o * F::rbytes, o * F::cbytes};
  else
    return {F::gather_c, n, n, F::scatter_c, n, n, n * F::cbytes, n * F::cbytes};
}

template <class R, rows_kind K>
int32_t strided_rows(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node, int64_t howmany,
                     int64_t idist, int64_t odist, int32_t e, void* work) {
  using F = facts<R>;
  const row_moves<R> m = moves_of<R, K>(node->length);
  if (e < 0 || e > 16) return status_internal;
  const int64_t B = int64_t{1} << e;
  vek::scratch rows(static_cast<size_t>(B * m.block_bytes), static_cast<size_t>(block_alignment()));
  if (!rows) return status_memory;
  auto* x = static_cast<unsigned char*>(in);
  auto* y = static_cast<unsigned char*>(out);
  const int64_t in_bytes = K == rows_kind::real_to_spectrum ? F::rbytes : F::cbytes;
  const int64_t out_bytes = K == rows_kind::spectrum_to_real ? F::rbytes : F::cbytes;
  auto block = [&](int64_t k) -> int32_t {
    m.gather(m.gcount, k, rows.get(), m.gpitch, x, is, idist);
    if (const int32_t st = run_rows(fn, node, rows.as<unsigned char>(), k, m.row_bytes, work)) return st;
    m.scatter(m.scount, k, rows.get(), m.spitch, y, os, odist);
    x += k * idist * in_bytes, y += k * odist * out_bytes;
    return 0;
  };
  int64_t left = howmany;
  for (; left >= B; left -= B)
    if (const int32_t st = block(B)) return st;
  for (int64_t k = B / 2; k >= 1; k /= 2)
    if (left >= k) {
      if (const int32_t st = block(k)) return st;
      left -= k;
    }
  return 0;
}

template <class R, rows_kind K>
int32_t strided_rows_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, void* work) {
  // The output keeps its own stride and distance (in its own units) also in place.
  return strided_rows<R, K>(in, node->input_stride, out, node->output_stride, fn, node, howmany, node->input_distance,
                            node->output_distance, facts<R>::exponent(howmany, node->length), work);
}

}  // namespace

VEK_API int32_t vek_dft_qj_xddft_out_mult(dft_node* q, void* in, void* out, kernel_1d_fn fn, int32_t d, int64_t h, void* w) {
  return side_by_side_mult<double>(q, in, out, fn, d, h, w);
}
VEK_API int32_t vek_dft_qj_xsdft_out_mult(dft_node* q, void* in, void* out, kernel_1d_fn fn, int32_t d, int64_t h, void* w) {
  return side_by_side_mult<float>(q, in, out, fn, d, h, w);
}
VEK_API int32_t vek_dft_qj_xddft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* q,
                                            int64_t h, int64_t id, int64_t od, int32_t d, void* s, int32_t e, void* w) {
  return side_by_side<double>(in, is, out, os, fn, q, h, id, od, d, s, e, w);
}
VEK_API int32_t vek_dft_qj_xsdft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* q,
                                            int64_t h, int64_t id, int64_t od, int32_t d, void* s, int32_t e, void* w) {
  return side_by_side<float>(in, is, out, os, fn, q, h, id, od, d, s, e, w);
}

#define VEK_REAL_ROWS(name, R, K)                                                                                    \
  VEK_API int32_t vek_dft_qj_x##name##dft_out_mult(dft_node* q, void* in, void* out, kernel_1d_fn fn, int64_t h,    \
                                                   void* w) {                                                       \
    return strided_rows_mult<R, rows_kind::K>(q, in, out, fn, h, w);                                               \
  }                                                                                                                 \
  VEK_API int32_t vek_dft_qj_x##name##dft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn,  \
                                                     dft_node* q, int64_t h, int64_t id, int64_t od, void*, int32_t e, \
                                                     void* w) {                                                     \
    return strided_rows<R, rows_kind::K>(in, is, out, os, fn, q, h, id, od, e, w);                                 \
  }
VEK_REAL_ROWS(dz, double, real_to_spectrum)
VEK_REAL_ROWS(sc, float, real_to_spectrum)
VEK_REAL_ROWS(zd, double, spectrum_to_real)
VEK_REAL_ROWS(cs, float, spectrum_to_real)
#undef VEK_REAL_ROWS

// Complex rows of n values; transform t is written t complex values after the output.
VEK_API int32_t vek_dft_qj_xzddft1d_copy(void* in, void* out, int64_t is, int64_t os, kernel_1d_fn fn, dft_node* q,
                                         int64_t h, int64_t id, void*, int32_t e, void* w) {
  return strided_rows<double, rows_kind::complex_rows>(in, is, out, os, fn, q, h, id, 1, e, w);
}
VEK_API int32_t vek_dft_qj_xcsdft1d_copy(void* in, void* out, int64_t is, int64_t os, kernel_1d_fn fn, dft_node* q,
                                         int64_t h, int64_t id, void*, int32_t e, void* w) {
  return strided_rows<float, rows_kind::complex_rows>(in, is, out, os, fn, q, h, id, 1, e, w);
}
