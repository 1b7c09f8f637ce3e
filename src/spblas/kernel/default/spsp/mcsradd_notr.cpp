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
#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

// The merge of local row l of A and of B into C from position g. With Checked, a merge step whose
// position would pass `capacity`, or a remainder that would, stops the row (nothing of that
// remainder is written) and the merge answers false. With Write false it only counts: g advances
// as it would.
template <bool Checked, bool Write, class T, class I>
VEK_INLINE bool merge_row(int64_t l, const T* a_values, const I* a_columns, row_range<I> a, T beta, const T* b_values,
                          const I* b_columns, row_range<I> b, T* c_values, I* c_columns, int64_t& g,
                          int64_t capacity) {
  int64_t i = a.begin(l), k = b.begin(l);
  const int64_t ia = a.stop(l), kb = b.stop(l);
  while (i < ia && k < kb) {
    if constexpr (Checked) {
      if (g > capacity) return false;
    }
    const I ca = a_columns[i - 1], cb = b_columns[k - 1];
    if (ca < cb) {
      if constexpr (Write) {
        c_columns[g - 1] = ca;
        c_values[g - 1] = a_values[i - 1];
      }
      ++i;
    } else if (cb < ca) {
      if constexpr (Write) {
        c_columns[g - 1] = cb;
        c_values[g - 1] = mul(beta, b_values[k - 1]);
      }
      ++k;
    } else {
      if constexpr (Write) {
        c_columns[g - 1] = cb;
        c_values[g - 1] = add(mul(beta, b_values[k - 1]), a_values[i - 1]);
      }
      ++i;
      ++k;
    }
    ++g;
  }
  const int64_t left = (ia - i) + (kb - k);
  if constexpr (Checked) {
    if (left > 0 && g + left - 1 > capacity) return false;
  }
  if constexpr (Write) {
    for (; i < ia; ++i, ++g) {
      c_columns[g - 1] = a_columns[i - 1];
      c_values[g - 1] = a_values[i - 1];
    }
    for (; k < kb; ++k, ++g) {
      c_columns[g - 1] = b_columns[k - 1];
      c_values[g - 1] = mul(beta, b_values[k - 1]);
    }
  } else {
    g += left;
  }
  return true;
}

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
      if (!merge_row<true, true>(l, a_values, a_columns, a, beta, b_values, b_columns, b, c_values, c_columns, g, cap)) {
        *conversion_info = static_cast<I>(l);
        return;
      }
      c.end(l) = static_cast<I>(g);
    }
  } else if (request == 1) {
    for (int64_t l = 1; l <= rows; ++l) {
      sort_row(l);
      int64_t g = 0;
      merge_row<false, false>(l, a_values, a_columns, a, beta, b_values, b_columns, b, c_values, c_columns, g, 0);
      c.end(l) = static_cast<I>(g);
    }
  } else if (request == 2) {
    for (int64_t l = 1; l <= rows; ++l) {
      int64_t g = wide(c.start(l));
      merge_row<false, true>(l, a_values, a_columns, a, beta, b_values, b_columns, b, c_values, c_columns, g, 0);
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
