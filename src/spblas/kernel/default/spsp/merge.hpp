// The row merge of the sparse sums: row r of A with one row of the second operand (a row of B, or
// a row of op(B) listed by the strips of the transposed sum) into C, by ascending column. An entry
// of A alone is copied, an entry of the second operand alone becomes beta*b, meeting columns give
// beta*b + a (the product first, then A's value added). With Checked, a merge step whose position
// would pass the capacity, or a remainder that would, stops the row (nothing of that remainder is
// written) and the merge answers false; with Write false it only counts (g advances as it would).
#pragma once

#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

// A row of B in position order: positions from .. to - 1.
template <class T, class I>
struct csr_row {
  const T* values;
  const I* columns;
  int64_t from, to;
  int64_t size() const { return to - from; }
  I column(int64_t t) const { return columns[from + t - 1]; }
  T value(int64_t t) const { return values[from + t - 1]; }
};

template <bool Checked, bool Write, class T, class I, class Row>
VEK_INLINE bool merge_row(const T* a_values, const I* a_columns, int64_t a_from, int64_t a_to, T beta, const Row& b,
                          T* c_values, I* c_columns, int64_t& g, int64_t capacity) {
  int64_t i = a_from, k = 0;
  const int64_t kb = b.size();
  while (i < a_to && k < kb) {
    if constexpr (Checked) {
      if (g > capacity) return false;
    }
    const I ca = a_columns[i - 1], cb = b.column(k);
    if (ca < cb) {
      if constexpr (Write) {
        c_columns[g - 1] = ca;
        c_values[g - 1] = a_values[i - 1];
      }
      ++i;
    } else if (cb < ca) {
      if constexpr (Write) {
        c_columns[g - 1] = cb;
        c_values[g - 1] = mul(beta, b.value(k));
      }
      ++k;
    } else {
      if constexpr (Write) {
        c_columns[g - 1] = cb;
        c_values[g - 1] = add(mul(beta, b.value(k)), a_values[i - 1]);
      }
      ++i;
      ++k;
    }
    ++g;
  }
  const int64_t left = (a_to - i) + (kb - k);
  if constexpr (Checked) {
    if (left > 0 && g + left - 1 > capacity) return false;
  }
  if constexpr (Write) {
    for (; i < a_to; ++i, ++g) {
      c_columns[g - 1] = a_columns[i - 1];
      c_values[g - 1] = a_values[i - 1];
    }
    for (; k < kb; ++k, ++g) {
      c_columns[g - 1] = b.column(k);
      c_values[g - 1] = mul(beta, b.value(k));
    }
  } else {
    g += left;
  }
  return true;
}

}  // namespace vek::spsp
