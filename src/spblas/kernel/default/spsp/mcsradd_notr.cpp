// Sparse sum C = A + beta*B for the rows of one range, in the three requests (0 single pass
// against a capacity, 1 count, 2 fill). The three pointer arrays are relative to the range: slot
// l - 1 starts local row l = r - range_first + 1. Requests 0 and 1 may first sort the rows of A
// (sort_request 1), of B (2) or of both (3, A's row first) with the row sort of the conversions.
//
// Order of the arithmetic: each of B's values is multiplied by beta first (the complex product
// (br*bbr - bi*bbi, br*bbi + bi*bbr) with beta on the left, no conjugation), and where the columns
// of the two rows meet A's value is added to that product: beta*b + a, two roundings. A's values
// outside the meeting columns are copied. No entry is dropped, exact zeros included.
//
// Memory: none. Reads and writes only the rows of its range.
#include "spblas/kernel/default/converters/converters.hpp"
#include "spblas/kernel/default/spsp/merge.hpp"

namespace vek::spsp {

template <class T, class I>
void mcsradd_notr(const I* range_first, const I* range_last, const I* product_request, const I* sort_request,
                  T* a_values, I* a_columns, const I* a_pointers, const T* beta_in, T* b_values, I* b_columns,
                  const I* b_pointers, T* c_values, I* c_columns, I* c_pointers, const I* capacity,
                  I* conversion_info) {
  const int64_t first = wide(*range_first), last = wide(*range_last);
  const int64_t request = wide(*product_request), sort = wide(*sort_request);
  const int64_t rows = last - first + 1;
  const T beta = *beta_in;
  // Local row numbers throughout: slot l - 1 of each pointer array starts local row l.
  const row_range<I> a = row_range<I>::absolute(a_pointers), b = row_range<I>::absolute(b_pointers);
  const row_slots<I> c = row_slots<I>::absolute(c_pointers);
  *conversion_info = 0;
  auto b_row = [&](int64_t l) VEK_INLINE_LAMBDA {
    return csr_row<T, I>{b_values, b_columns, b.begin(l), b.stop(l)};
  };

  // Sorts local row l of A and/or B in place, as sort_request asks.
  auto sort_row = [&](int64_t l) VEK_INLINE_LAMBDA {
    const I row = static_cast<I>(l);
    if (sort == 1 || sort == 3) spconv::sortrow<T, I>(&row, &row, a_pointers, a_columns, a_values);
    if (sort == 2 || sort == 3) spconv::sortrow<T, I>(&row, &row, b_pointers, b_columns, b_values);
  };

  if (request == 0) {
    const int64_t cap = capacity_of(capacity);
    // The range's own start slot: relative slot 0.
    c.start(1) = 1;
    int64_t g = 1;
    for (int64_t l = 1; l <= rows; ++l) {
      sort_row(l);
      if (!merge_row<true, true>(a_values, a_columns, a.begin(l), a.stop(l), beta, b_row(l), c_values, c_columns, g, cap)) {
        *conversion_info = static_cast<I>(l);
        return;
      }
      c.end(l) = static_cast<I>(g);
    }
  } else if (request == 1) {
    for (int64_t l = 1; l <= rows; ++l) {
      sort_row(l);
      int64_t g = 0;
      merge_row<false, false>(a_values, a_columns, a.begin(l), a.stop(l), beta, b_row(l), c_values, c_columns, g, 0);
      c.end(l) = static_cast<I>(g);
    }
  } else if (request == 2) {
    for (int64_t l = 1; l <= rows; ++l) {
      int64_t g = wide(c.start(l));
      merge_row<false, true>(a_values, a_columns, a.begin(l), a.stop(l), beta, b_row(l), c_values, c_columns, g, 0);
    }
  }
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_mcsradd_notr(T, I)                                                                      \
  const I *range_first, const I *range_last, const I *product_request, const I *sort_request, T *a_values,    \
      I *a_columns, const I *a_pointers, const T *beta, T *b_values, I *b_columns, const I *b_pointers,       \
      T *c_values, I *c_columns, I *c_pointers, const I *capacity, I *conversion_info
#define VEK_SPSP_ARGS_mcsradd_notr                                                                               \
  range_first, range_last, product_request, sort_request, a_values, a_columns, a_pointers, beta, b_values,      \
      b_columns, b_pointers, c_values, c_columns, c_pointers, capacity, conversion_info

VEK_SPSP_ALL(mcsradd_notr)
