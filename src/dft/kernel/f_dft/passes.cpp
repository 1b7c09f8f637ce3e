// Batched one-dimensional transforms through gathered row blocks, and the two-dimensional complex
// pass. One template per family over precision; the exported names are instantiations.
//
// Batched copy: blocks of 2^e rows are gathered into one aligned block, each block row is
// transformed in place by the node's 1-D function (row 0 first), and the block is scattered back;
// the remainder goes in blocks of 2^(e-1), ..., 1 rows. The first non-zero status of a row stops
// the run: that block is not scattered (in place its rows keep their old values, out of place its
// output rows are not written) and the status is returned.
#include "common/scratch.hpp"
#include "dft/kernel/f_dft/engine.hpp"
#include "dft/kernel/node_internal.hpp"

namespace vek::dft {

// Strides and distances count complex elements. The same array may serve as input and output when
// strides and distances agree, because a block is gathered completely before any of it is written
// back. The exponent e must not be negative, as it is used as a shift.
template <class R>
int32_t batched_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node, int64_t count,
                     int64_t idist, int64_t odist, int32_t e, void* work) {
  using E = engine<R>;
  const int64_t n = node->length;
  const int64_t h = int64_t{1} << e;
  vek::scratch block(static_cast<size_t>(h * n * E::bytes), block_alignment());
  if (!block) return status_memory;
  unsigned char* b = static_cast<unsigned char*>(block.get());
  int64_t t = 0;
  auto run = [&](int64_t rows) -> int32_t {
    // Block rows are packed n elements apart without padding, so h * n elements hold the largest
    // block and the smaller ones use its start.
    E::gather(n, rows, b, n, at(in, t * idist, E::bytes), is, idist);
    for (int64_t i = 0; i < rows; ++i)
      if (int32_t s = fn(b + i * n * E::bytes, b + i * n * E::bytes, node, work)) return s;
    E::scatter(n, rows, b, n, at(out, t * odist, E::bytes), os, odist);
    // Advances after the scatter, and both the input and the output offset of the next block are
    // derived from it.
    t += rows;
    return 0;
  };
  while (t + h <= count)
    if (int32_t s = run(h)) return s;
  // Fewer than h rows are left here, so each smaller power of two is needed at most once. With
  // count = 23 and e = 3 the blocks are 8, 8, 4, 2 and 1. For e = 0 the loop is not entered, as
  // single rows have already covered everything.
  for (int64_t rows = h / 2; rows >= 1; rows /= 2)
    if (count - t >= rows)
      if (int32_t s = run(rows)) return s;
  return 0;
}

// Picks the exponent e for batched_copy. In double, 100 rows of length 16 give 2, so 4 rows at a
// time, and length 64 gives 3. In single precision fewer than 64 rows always give 3, while 100
// rows of length 64 give 4, so 16 at a time.
template <class R> int32_t mult_exponent(int64_t howmany, int64_t n) {
  if constexpr (engine<R>::is_double) return (howmany > 16384 || n > 32) ? 3 : 2;
  else return (howmany < 64 || (howmany <= 32768 && n <= 32)) ? 3 : 4;
}

// Transforms the n1 rows of the first dimension, then the n0 columns of the second, all in place.
// Each function is called with the node of its own dimension but with the same work pointer, so
// that buffer has to suit both. A non-zero status stops the run and leaves the rows finished
// earlier transformed.
template <class R>
int32_t pass_2d(void* data, const int64_t* s0p, const int64_t* s1p, kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node,
                void* work) {
  using E = engine<R>;
  dft_node* next = node->next;
  // Without a second node the plane has one row, and the function ends after the first loop.
  const int64_t n0 = node->length, n1 = next ? next->length : 1;
  const int64_t s0 = *s0p, s1 = *s1p;
  // Holds one row or one column, whichever is longer, since the double-precision column loop below
  // uses it again.
  vek::scratch block(static_cast<size_t>((n0 > n1 ? n0 : n1) * E::bytes), block_alignment());
  if (!block) return status_memory;
  void* b = block.get();
  const uint64_t plane = static_cast<uint64_t>(n0 * n1 * E::bytes);
  bool direct;
  if constexpr (E::is_double)
    direct = node->uses_primitives == 1 ? (s0 == 1 && node->ordering != ordered) : (s0 == 1 && cache_bytes_unsigned() > plane);
  else
    direct = s0 == 1 && cache_bytes_unsigned() > plane;
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    void* row = at(data, i1 * s1, E::bytes);
    if (direct) {
      if (int32_t s = f0(row, row, node, work)) return s;
    } else {
      // A single row is moved, so zero is passed for both distances between rows.
      E::gather(n0, 1, b, 0, row, s0, 0);
      if (int32_t s = f0(b, b, node, work)) return s;
      E::scatter(n0, 1, b, 0, row, s0, 0);
    }
  }
  if (n1 <= 1) return 0;
  if constexpr (E::is_double) {
    // With unit stride the columns are neighbours, one element apart, and go through batched_copy
    // four at a time. Other strides take the loop below, one column at a time.
    if (s0 == 1) return batched_copy<R>(data, s1, data, s1, f1, next, n0, 1, 1, 2, work);
    for (int64_t i0 = 0; i0 < n0; ++i0) {
      void* col = at(data, i0 * s0, E::bytes);
      E::gather(n1, 1, b, 0, col, s1, 0);
      if (int32_t s = f1(b, b, next, work)) return s;
      E::scatter(n1, 1, b, 0, col, s1, 0);
    }
    return 0;
  } else {
    // Single precision batches the columns for any s0, eight at a time, with s0 as the distance
    // between them.
    return batched_copy<R>(data, s1, data, s1, f1, next, n0, s0, s0, 3, work);
  }
}

// The rows go from in to out, and the second dimension is then done in place on out. The input is
// therefore not needed after the first loop, and the input strides matter there alone.
template <class R>
int32_t pass_2d_out(void* in, void* out, const int64_t* is0p, const int64_t* is1p, const int64_t* os0p,
                    const int64_t* os1p, kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node, void* work) {
  using E = engine<R>;
  dft_node* next = node->next;
  const int64_t n0 = node->length, n1 = next ? next->length : 1;
  const int64_t is0 = *is0p, is1 = *is1p, os0 = *os0p, os1 = *os1p;
  vek::scratch block(static_cast<size_t>((n0 > n1 ? n0 : n1) * E::bytes), block_alignment());
  if (!block) return status_memory;
  void* b = block.get();
  const uint64_t plane = static_cast<uint64_t>(n0 * n1 * E::bytes);
  // Unlike pass_2d, this test looks at neither uses_primitives nor the ordering. A row length that
  // is not a power of two goes direct whatever the plane's size, provided both strides are 1; a
  // power of two also needs a plane smaller than the cache.
  const bool direct = is0 == 1 && os0 == 1 && (!is_pow2(static_cast<uint64_t>(n0)) || cache_bytes_unsigned() > plane);
  for (int64_t i1 = 0; i1 < n1; ++i1) {
    void* irow = at(in, i1 * is1, E::bytes);
    void* orow = at(out, i1 * os1, E::bytes);
    if (direct) {
      if (int32_t s = f0(irow, orow, node, work)) return s;
    } else {
      E::gather(n0, 1, b, 0, irow, is0, 0);
      if (int32_t s = f0(b, b, node, work)) return s;
      E::scatter(n0, 1, b, 0, orow, os0, 0);
    }
  }
  if (n1 <= 1) return 0;
  // Four columns at a time for double with unit output stride, eight in the other cases.
  const int32_t e = E::is_double ? (os0 == 1 ? 2 : 3) : 3;
  return batched_copy<R>(out, os1, out, os1, f1, next, n0, os0, os0, e, work);
}

// engine.hpp only declares these templates, so other sources link against the instantiations made
// here. A further precision would need its own lines as well as an engine specialisation.
template int32_t batched_copy<double>(void*, int64_t, void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int64_t,
                                      int32_t, void*);
template int32_t batched_copy<float>(void*, int64_t, void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int64_t,
                                     int32_t, void*);
template int32_t pass_2d<double>(void*, const int64_t*, const int64_t*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
template int32_t pass_2d<float>(void*, const int64_t*, const int64_t*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
template int32_t pass_2d_out<double>(void*, void*, const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                     kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
template int32_t pass_2d_out<float>(void*, void*, const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                                    kernel_1d_fn, kernel_1d_fn, dft_node*, void*);

}  // namespace vek::dft

using namespace vek::dft;

// The in-place forms hand the same pointer, stride and distance to batched_copy twice. The mult
// forms read the layout from the node, and dft_mult uses the input stride and distance for both
// sides, so the node's output layout has no effect there. The copy forms take e from the caller
// unchecked, while the mult forms get it from mult_exponent.
#define VEK_DFT_PASSES(p, R)                                                                                          \
  VEK_API int32_t vek_dft_qj_x##p##dft1d_copy(void* data, int64_t stride, kernel_1d_fn fn, dft_node* node,            \
                                              int64_t count, int64_t distance, int32_t e, void* work) {               \
    return batched_copy<R>(data, stride, data, stride, fn, node, count, distance, distance, e, work);                 \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##dft1d_out_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn,       \
                                                  dft_node* node, int64_t count, int64_t idist, int64_t odist,        \
                                                  int32_t e, void* work) {                                            \
    return batched_copy<R>(in, is, out, os, fn, node, count, idist, odist, e, work);                                  \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##dft_mult(dft_node* node, void* data, kernel_1d_fn fn, int64_t howmany, void* work) { \
    return batched_copy<R>(data, node->input_stride, data, node->input_stride, fn, node, howmany,                     \
                           node->input_distance, node->input_distance, mult_exponent<R>(howmany, node->length), work); \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##dft_out_mult(dft_node* node, void* in, void* out, kernel_1d_fn fn, int64_t howmany, \
                                                void* work) {                                                         \
    return batched_copy<R>(in, node->input_stride, out, node->output_stride, fn, node, howmany, node->input_distance,  \
                           node->output_distance, mult_exponent<R>(howmany, node->length), work);                     \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##dft2d(void* data, const int64_t* s0, const int64_t* s1, kernel_1d_fn f0,            \
                                         kernel_1d_fn f1, dft_node* node, void* work) {                               \
    return pass_2d<R>(data, s0, s1, f0, f1, node, work);                                                              \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##dft2d_out(void* in, void* out, const int64_t* is0, const int64_t* is1,             \
                                             const int64_t* os0, const int64_t* os1, kernel_1d_fn f0, kernel_1d_fn f1, \
                                             dft_node* node, void* work) {                                            \
    return pass_2d_out<R>(in, out, is0, is1, os0, os1, f0, f1, node, work);                                           \
  }
VEK_DFT_PASSES(z, double)
VEK_DFT_PASSES(c, float)
#undef VEK_DFT_PASSES
