// Sparse product by rows, C = A*B for rows range_first .. range_last, in the three requests:
// 0 a single pass against a capacity, 1 the count of each row, 2 the fill of rows whose start
// positions the caller has set. All three pointer arrays are indexed by the row's own number.
//
// Order of the arithmetic: for each row of A in ascending order, A's entries in position order,
// and for each the entries of B's selected row in position order; the first contribution to a
// column of a result row stores a*b, each later one is added to the stored value (c + a*b, the
// complex product (ar*br - ai*bi, ar*bi + ai*br) added part by part). Nothing is conjugated and
// exact zeros keep their entries.
//
// Memory: one marker array of k integers (2k for the count) from vek_serv_allocate, cleared once
// at entry (the core's blocks hold anything) and afterwards only where a row set it.
#pragma once

#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

// The products of row i into C from position g on, with marker[l - 1] the position of column l
// in the row being built. With Checked, a new entry whose position would pass `capacity` is not
// stored and the walk answers false.
template <bool Checked, class T, class I>
VEK_INLINE bool product_row(int64_t i, const T* a_values, const I* a_columns, row_range<I> a, const T* b_values,
                            const I* b_columns, row_range<I> b, T* c_values, I* c_columns, I* marker, int64_t& g,
                            int64_t capacity) {
  for (int64_t pa = a.begin(i); pa < a.stop(i); ++pa) {
    const T av = a_values[pa - 1];
    const int64_t j = wide(a_columns[pa - 1]);
    for (int64_t pb = b.begin(j); pb < b.stop(j); ++pb) {
      const int64_t l = wide(b_columns[pb - 1]);
      const T product = mul(av, b_values[pb - 1]);
      const int64_t at = wide(marker[l - 1]);
      if (at != 0) {
        c_values[at - 1] = add(c_values[at - 1], product);
        continue;
      }
      if constexpr (Checked) {
        if (g > capacity) return false;
      }
      c_columns[g - 1] = static_cast<I>(l);
      c_values[g - 1] = product;
      marker[l - 1] = static_cast<I>(g);
      ++g;
    }
  }
  return true;
}

// Puts back to 0 the marker entries of the columns stored at positions from .. to - 1.
template <class I>
VEK_INLINE void unmark(I* marker, const I* c_columns, int64_t from, int64_t to) {
  for (int64_t p = from; p < to; ++p) marker[wide(c_columns[p - 1]) - 1] = 0;
}

template <class T, class I>
void mcsr_notr(const I* range_first, const I* range_last, const I* k_in, const I* product_request,
               const I* /*sort_request*/, const T* a_values, const I* a_columns, const I* a_pointers,
               const T* b_values, const I* b_columns, const I* b_pointers, T* c_values, I* c_columns,
               I* c_pointers, const I* capacity, const I* position_offset, const I* /*split_count*/,
               I* conversion_info) {
  const int64_t first = wide(*range_first), last = wide(*range_last), k = wide(*k_in);
  const int64_t request = wide(*product_request);
  const int64_t marker_entries = request == 1 ? 2 * k : k;
  scratch marker_block;
  I* marker = obtain<I>(marker_block, marker_entries);
  if (marker == nullptr) {
    *conversion_info = -1;
    return;
  }
  *conversion_info = 0;
  clear(marker, marker_entries);
  const row_range<I> a = row_range<I>::absolute(a_pointers), b = row_range<I>::absolute(b_pointers);
  const row_slots<I> c = row_slots<I>::absolute(c_pointers);

  if (request == 0) {
    const int64_t cap = capacity_of(capacity);
    int64_t g = wide(*position_offset) + 1;
    // The range's own start slot, whatever row the range begins at.
    c.start(first) = static_cast<I>(g);
    for (int64_t i = first; i <= last; ++i) {
      const int64_t row_start = g;
      if (!product_row<true>(i, a_values, a_columns, a, b_values, b_columns, b, c_values, c_columns, marker, g, cap)) {
        *conversion_info = static_cast<I>(i);
        return;
      }
      unmark(marker, c_columns, row_start, g);
      c.end(i) = static_cast<I>(g);
    }
    return;
  }

  if (request == 1) {
    I* flags = marker;
    I* listed = marker + k;
    for (int64_t i = first; i <= last; ++i) {
      int64_t count = 0;
      for (int64_t pa = a.begin(i); pa < a.stop(i); ++pa) {
        const int64_t j = wide(a_columns[pa - 1]);
        for (int64_t pb = b.begin(j); pb < b.stop(j); ++pb) {
          const int64_t l = wide(b_columns[pb - 1]);
          if (flags[l - 1] != 0) continue;
          flags[l - 1] = 1;
          listed[count++] = static_cast<I>(l);
        }
      }
      for (int64_t t = 0; t < count; ++t) flags[wide(listed[t]) - 1] = 0;
      c.end(i) = static_cast<I>(count);
    }
    return;
  }

  // Every other request is the fill.
  for (int64_t i = first; i <= last; ++i) {
    const int64_t row_start = wide(c.start(i));
    int64_t g = row_start;
    product_row<false>(i, a_values, a_columns, a, b_values, b_columns, b, c_values, c_columns, marker, g, 0);
    unmark(marker, c_columns, row_start, g);
  }
}

}  // namespace vek::spsp

