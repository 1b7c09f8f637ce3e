// Per-precision facts of the real engine: element sizes, the node's real 1-D slots, the gathers
// and scatters of reals and of complex values, the transposing row copies by width and the block
// exponents of the batched paths.
#pragma once

#include <cstdint>

#include "dft/kernel/real/real_engine.hpp"
#include "dft/kernel/real/row_copies.hpp"

namespace vek::dft::real {

using rows_fn = void (*)(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
using rows_back_fn = void (*)(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);
using row_copy_fn = void (*)(void*, const int64_t*, const int64_t*, int64_t, void*);
using row_back_fn = void (*)(void*, const int64_t*, const int64_t*, int64_t, void*, dft_node*);

using columns_fn = int32_t (*)(void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int32_t, void*);
using columns_out_fn = int32_t (*)(void*, int64_t, void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int64_t,
                                   int32_t, void*);

// The primary template has no body, so a type other than double or float stops at compile time.
// Shared templates reach everything as facts<R>, so a member they use needs the same name and a
// compatible signature in both specializations.
template <class R> struct facts;

template <> struct facts<double> {
  // Strides and distances count elements, and the drivers turn them into byte offsets with these
  // two. cbytes has to stay twice rbytes, since the layout tests such as G == 2 * H rest on it: a
  // distance of 10 reals and one of 5 complex values are both 80 bytes.
  static constexpr int64_t rbytes = 8, cbytes = 16;
  // The last valid index of rows and rows_back, so it changes together with both tables.
  static constexpr int widest = 8;
  template <way W> static kernel_1d_fn fn(const dft_node* q) { return W == way::forward ? q->d1d_forward : q->d1d_backward; }
  // Arguments are elements per row, row count, dense destination, its row distance, source, source
  // element stride and source row distance. Single-row calls pass 0 for both row distances, which
  // then play no part.
  static constexpr rows_fn gather_r = vek_dft_qj_gather_d_d;
  // The dense side stays first although it is now the source; swapping the two pointers would
  // reverse the copy.
  static constexpr rows_back_fn scatter_r = vek_dft_qj_scatter_d_d;
  // Counts and strides here are complex elements: a row of length n = 8 moves n / 2 + 1 = 5
  // values, 80 bytes, not 10.
  static constexpr rows_fn gather_c = vek_dft_qj_gather_z_z;
  static constexpr rows_back_fn scatter_c = vek_dft_qj_scatter_z_z;
  // The higher-rank drivers take this from the node of the dimension being transformed, not from
  // the first node, and pass that same node on to columns.
  template <way W> static kernel_1d_fn cfn(const dft_node* q) { return W == way::forward ? q->z1d_forward : q->z1d_backward; }
  static constexpr columns_fn columns = vek_dft_qj_xzdft1d_copy;
  static constexpr columns_out_fn columns_out = vek_dft_qj_xzdft1d_out_copy;
  // Equals log2 of widest: 1 << 3 is 8.
  static constexpr int32_t column_exponent = 3;
  // The conjugate-even column transforms: real input (packed rows) and complex input.
  static constexpr auto real_columns = vek_dft_qj_d_complex_for_real_by_row;
  static constexpr auto complex_columns = vek_dft_qj_zd_complex_for_real_by_row;
  // The row copies of width k at index k (0 and 1 unused).
  static constexpr row_copy_fn rows[] = {nullptr, nullptr, vek_dft_qj_dft_row_ddcopy_2, vek_dft_qj_dft_row_ddcopy_3,
                                         vek_dft_qj_dft_row_ddcopy_4, vek_dft_qj_dft_row_ddcopy_5,
                                         vek_dft_qj_dft_row_ddcopy_6, vek_dft_qj_dft_row_ddcopy_7,
                                         vek_dft_qj_dft_row_ddcopy_8};
  // Same indexing as rows, but each entry takes the node as an extra last argument. Indices 0 and
  // 1 are null and must not be called.
  static constexpr row_back_fn rows_back[] = {
      nullptr, nullptr, vek_dft_qj_dft_row_ddcopy_back_2, vek_dft_qj_dft_row_ddcopy_back_3,
      vek_dft_qj_dft_row_ddcopy_back_4, vek_dft_qj_dft_row_ddcopy_back_5, vek_dft_qj_dft_row_ddcopy_back_6,
      vek_dft_qj_dft_row_ddcopy_back_7, vek_dft_qj_dft_row_ddcopy_back_8};
  // Block exponent of the batched paths: 3 for long batches or lengths above 32, else 2.
  static int32_t exponent(int64_t howmany, int64_t n) { return (howmany > 16384 || n > 32) ? 3 : 2; }
};

template <> struct facts<float> {
  // A distance of 10 reals and one of 5 complex values are both 40 bytes, the same 2 to 1 ratio as
  // in double.
  static constexpr int64_t rbytes = 4, cbytes = 8;
  static constexpr int widest = 16;
  template <way W> static kernel_1d_fn fn(const dft_node* q) { return W == way::forward ? q->s1d_forward : q->s1d_backward; }
  static constexpr rows_fn gather_r = vek_dft_qj_gather_s_s;
  static constexpr rows_back_fn scatter_r = vek_dft_qj_scatter_s_s;
  static constexpr rows_fn gather_c = vek_dft_qj_gather_c_c;
  static constexpr rows_back_fn scatter_c = vek_dft_qj_scatter_c_c;
  template <way W> static kernel_1d_fn cfn(const dft_node* q) { return W == way::forward ? q->c1d_forward : q->c1d_backward; }
  static constexpr columns_fn columns = vek_dft_qj_xcdft1d_copy;
  static constexpr columns_out_fn columns_out = vek_dft_qj_xcdft1d_out_copy;
  // Follows widest as in double: 1 << 4 is 16.
  static constexpr int32_t column_exponent = 4;
  static constexpr auto real_columns = vek_dft_qj_c_complex_for_real_by_row;
  static constexpr auto complex_columns = vek_dft_qj_cs_complex_for_real_by_row;
  // Seventeen entries, so index 16 is the last and matches widest.
  static constexpr row_copy_fn rows[] = {
      nullptr, nullptr, vek_dft_qj_dft_row_sscopy_2, vek_dft_qj_dft_row_sscopy_3, vek_dft_qj_dft_row_sscopy_4,
      vek_dft_qj_dft_row_sscopy_5, vek_dft_qj_dft_row_sscopy_6, vek_dft_qj_dft_row_sscopy_7,
      vek_dft_qj_dft_row_sscopy_8, vek_dft_qj_dft_row_sscopy_9, vek_dft_qj_dft_row_sscopy_10,
      vek_dft_qj_dft_row_sscopy_11, vek_dft_qj_dft_row_sscopy_12, vek_dft_qj_dft_row_sscopy_13,
      vek_dft_qj_dft_row_sscopy_14, vek_dft_qj_dft_row_sscopy_15, vek_dft_qj_dft_row_sscopy_16};
  static constexpr row_back_fn rows_back[] = {
      nullptr, nullptr, vek_dft_qj_dft_row_sscopy_back_2, vek_dft_qj_dft_row_sscopy_back_3,
      vek_dft_qj_dft_row_sscopy_back_4, vek_dft_qj_dft_row_sscopy_back_5, vek_dft_qj_dft_row_sscopy_back_6,
      vek_dft_qj_dft_row_sscopy_back_7, vek_dft_qj_dft_row_sscopy_back_8, vek_dft_qj_dft_row_sscopy_back_9,
      vek_dft_qj_dft_row_sscopy_back_10, vek_dft_qj_dft_row_sscopy_back_11, vek_dft_qj_dft_row_sscopy_back_12,
      vek_dft_qj_dft_row_sscopy_back_13, vek_dft_qj_dft_row_sscopy_back_14, vek_dft_qj_dft_row_sscopy_back_15,
      vek_dft_qj_dft_row_sscopy_back_16};
  // 4 for batches of at least 64 that are long or of lengths above 32, else 3.
  static int32_t exponent(int64_t howmany, int64_t n) { return (howmany >= 64 && (howmany > 32768 || n > 32)) ? 4 : 3; }
};

// The two-dimensional passes of each precision: complex storage (forward, its staged form,
// backward) and the packed formats.
template <class R> struct planes;
template <> struct planes<double> {
  static constexpr auto forward = vek_dft_qj_xdzzdft2d;
  // Takes a staging buffer just before the node, which the caller allocates with (n1 / 2 + 1) * n2
  // complex elements and reuses for each transform of the batch.
  static constexpr auto forward_tmp = vek_dft_qj_xdzzdft2d_tmp;
  static constexpr auto backward = vek_dft_qj_xzzddft2d;
  // Both stride pairs count reals, unlike forward, whose output pair counts complex elements. In
  // place, the driver passes the same pair for input and output.
  static constexpr auto packed_forward = vek_dft_qj_xdzdft2d;
  static constexpr auto packed_backward = vek_dft_qj_xzddft2d;
};
template <> struct planes<float> {
  static constexpr auto forward = vek_dft_qj_xsccdft2d;
  static constexpr auto forward_tmp = vek_dft_qj_xsccdft2d_tmp;
  static constexpr auto backward = vek_dft_qj_xccsdft2d;
  static constexpr auto packed_forward = vek_dft_qj_xscdft2d;
  static constexpr auto packed_backward = vek_dft_qj_xcsdft2d;
};

// Rank 3 and above of the complex storage (nd_drivers.cpp).
template <class R> int32_t nd_forward(dft_node* q, void* in, void* out, int64_t howmany, void* w, bool in_place);
// Needs no in_place flag because both cases run from a dense copy of the batch. Lengths 4, 3, 2
// give c = 3, dense strides 1, 3, 9 and 9 * 2 = 18 complex elements per transform, so memory grows
// with howmany.
template <class R> int32_t nd_backward(dft_node* q, void* in, void* out, int64_t howmany, void* w);

}  // namespace vek::dft::real
