// The sparse format conversions: CSR to and from COO, CSC, DIA, skyline, dense storage and BSR,
// the row sort that the COO conversion calls, and the zeroing they share.
//
// Each conversion is one function template over the value type T and the index type I of the
// build (std::int64_t for vek_spblas_qj_, std::int32_t for vek_spblas_lp64_qj_); the source unit
// of a conversion and value type exports both builds with one line:
//
//   VEK_CONVERT(csrcoo, d)   // vek_spblas_qj_vek_dcsrcoo and vek_spblas_lp64_qj_vek_dcsrcoo
//
// Every position into an array (p - base, i + l * stride, r * lda + c, k * block_stride) is
// formed in 64 bits in both builds, so a 32-bit build reaches every element of an array whose
// positions exceed 2^31; every integer written keeps the build's width. Values are moved bit for
// bit; the only test on a value is the IEEE comparison with zero of is_zero (-0.0 is zero, a NaN
// is not, a complex value is zero only when both parts are).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/serv.h"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::spconv {

using std::int64_t;

// Positions are 64-bit whatever the build.
template <class I>
VEK_INLINE int64_t wide(I v) {
  return static_cast<int64_t>(v);
}

// Sets x[0 .. n-1] to all bits zero as one block fill; n <= 0 writes nothing.
template <class T>
VEK_INLINE void zeros(T* x, int64_t n) {
  if (n > 0) std::memset(static_cast<void*>(x), 0, static_cast<std::size_t>(n) * sizeof(T));
}

// ---------------------------------------------------------------------------------------------
// Row sort
// ---------------------------------------------------------------------------------------------
//
// Rows first..last (one-based, inclusive) sorted by ascending column: an insertion sort that moves
// an entry down past every left neighbour of strictly greater column, so equal columns keep their
// order. The pointers are zero-based exactly when row_pointers[0] is 0: a one-based pointer array
// never holds 0 there, whatever range of rows a call is given, so disjoint ranges of one matrix
// read the same positions.
template <class T, class I>
void sortrow(const I* first_row, const I* last_row, const I* row_pointers, I* column_indices, T* values) {
  const int64_t first = wide(*first_row), last = wide(*last_row);
  const int64_t base = wide(row_pointers[0]) == 0 ? 0 : 1;
  for (int64_t row = first; row <= last; ++row) {
    const int64_t begin = wide(row_pointers[row - 1]) - base, end = wide(row_pointers[row]) - base;
    for (int64_t p = begin + 1; p < end; ++p) {
      const I col = column_indices[p];
      if (!(column_indices[p - 1] > col)) continue;  // already in place
      const T val = values[p];
      int64_t q = p;
      for (; q > begin && column_indices[q - 1] > col; --q) {
        column_indices[q] = column_indices[q - 1];
        values[q] = values[q - 1];
      }
      column_indices[q] = col;
      values[q] = val;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CSR - COO
// ---------------------------------------------------------------------------------------------
template <class T, class I>
void csrcoo(const I* job, const I* n_in, T* csr_values, I* column_indices, I* row_pointers, I* entry_count,
            T* coo_values, I* row_indices, I* coo_columns, I* info) {
  const int64_t n = wide(*n_in), b = wide(job[1]), c = wide(job[2]);
  const int64_t fill = wide(job[5]), capacity = wide(job[4]);
  if (job[0] == 0) {
    const int64_t nnz = wide(row_pointers[n > 0 ? n : 0]) - wide(row_pointers[0]);
    if (nnz > capacity) {
      *info = 1;
      return;
    }
    if (fill < 1 || fill > 3) {
      *info = 2;
      return;
    }
    *info = 0;
    if (fill == 3) std::copy(csr_values, csr_values + std::max<int64_t>(nnz, 0), coo_values);
    if (fill >= 2)
      for (int64_t k = 0; k < nnz; ++k) coo_columns[k] = static_cast<I>(wide(column_indices[k]) + (c - b));
    for (int64_t i = 0; i < n; ++i) {
      const I row = static_cast<I>(i + c);
      const int64_t end = wide(row_pointers[i + 1]) - b;
      for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) row_indices[p] = row;
    }
    *entry_count = static_cast<I>(nnz);
    return;
  }
  const int64_t e = wide(*entry_count);
  *info = 0;
  if (fill == 2) {
    for (int64_t k = 0; k < e; ++k) {
      column_indices[k] = static_cast<I>(wide(coo_columns[k]) - (c - b));
      csr_values[k] = coo_values[k];
    }
    return;
  }
  // A stable counting sort by row inside row_pointers: counts, then the next free position of
  // each row (counted from b), then shifted back into the pointers.
  for (int64_t i = 0; i <= n; ++i) row_pointers[i] = 0;
  for (int64_t k = 0; k < e; ++k) ++row_pointers[wide(row_indices[k]) - c];
  int64_t s = b;
  for (int64_t i = 0; i <= n; ++i) {
    const int64_t t = wide(row_pointers[i]);
    row_pointers[i] = static_cast<I>(s);
    s += t;
  }
  for (int64_t k = 0; k < e; ++k) {
    const int64_t r = wide(row_indices[k]) - c, p = wide(row_pointers[r]);
    if (fill == 0 && k + 1 > capacity) {
      *info = 1;
      return;
    }
    if (fill != 1) {
      csr_values[p - b] = coo_values[k];
      column_indices[p - b] = static_cast<I>(wide(coo_columns[k]) - (c - b));
    }
    row_pointers[r] = static_cast<I>(p + 1);
  }
  for (int64_t i = n; i >= 1; --i) row_pointers[i] = row_pointers[i - 1];
  row_pointers[0] = static_cast<I>(b);
  if (job[0] == 2 && n > 0) {
    const I one = 1;
    sortrow<T, I>(&one, n_in, row_pointers, column_indices, csr_values);
  }
}

// ---------------------------------------------------------------------------------------------
// CSR - CSC
// ---------------------------------------------------------------------------------------------
//
// One counting transpose serves both directions: the output pointer array is cleared, counts the
// entries of each output line, becomes the start of each line, advances as the input lines are
// scattered in order, and is shifted back into pointers. Any integer is a base.
template <bool WithValues, class T, class I>
void transpose_counting(int64_t n, const T* in_values, const I* in_indices, const I* in_pointers, int64_t in_base,
                        T* out_values, I* out_indices, I* out_pointers, int64_t out_base) {
  if (n < 0) n = 0;
  for (int64_t k = 0; k <= n; ++k) out_pointers[k] = 0;
  for (int64_t line = 0; line < n; ++line) {
    const int64_t end = wide(in_pointers[line + 1]) - in_base;
    for (int64_t p = wide(in_pointers[line]) - in_base; p < end; ++p) ++out_pointers[wide(in_indices[p]) - in_base + 1];
  }
  out_pointers[0] = 0;
  for (int64_t k = 1; k <= n; ++k) out_pointers[k] = static_cast<I>(wide(out_pointers[k]) + wide(out_pointers[k - 1]));
  for (int64_t line = 0; line < n; ++line) {
    const I index = static_cast<I>(line + out_base);
    const int64_t end = wide(in_pointers[line + 1]) - in_base;
    for (int64_t p = wide(in_pointers[line]) - in_base; p < end; ++p) {
      const int64_t target = wide(in_indices[p]) - in_base, q = wide(out_pointers[target]);
      out_indices[q] = index;
      if constexpr (WithValues) out_values[q] = in_values[p];
      out_pointers[target] = static_cast<I>(q + 1);
    }
  }
  for (int64_t k = n; k >= 1; --k) out_pointers[k] = static_cast<I>(wide(out_pointers[k - 1]) + out_base);
  out_pointers[0] = static_cast<I>(out_base);
}

template <class T, class I>
void csrcsc(const I* job, const I* n_in, T* csr_values, I* column_indices, I* row_pointers, T* csc_values,
            I* csc_rows, I* column_pointers, I* info) {
  *info = 0;
  const int64_t n = wide(*n_in), b1 = wide(job[1]), b2 = wide(job[2]);
  const bool values = job[5] != 0;
  if (job[0] == 0) {
    if (values) transpose_counting<true>(n, csr_values, column_indices, row_pointers, b1, csc_values, csc_rows, column_pointers, b2);
    else transpose_counting<false>(n, csr_values, column_indices, row_pointers, b1, csc_values, csc_rows, column_pointers, b2);
  } else {
    if (values) transpose_counting<true>(n, csc_values, csc_rows, column_pointers, b2, csr_values, column_indices, row_pointers, b1);
    else transpose_counting<false>(n, csc_values, csc_rows, column_pointers, b2, csr_values, column_indices, row_pointers, b1);
  }
}

// ---------------------------------------------------------------------------------------------
// CSR - DIA
// ---------------------------------------------------------------------------------------------
//
// The work array holds one counter per diagonal (offset k - (n - 1) at entry k). After the
// choice it becomes the map from an offset to the first stored diagonal that has it (or -1), so
// the fill finds an entry's diagonal at once; an offset outside the map (a column the caller
// left outside the matrix) is searched in the list as it stands. The running remainder counts go
// straight into remainder_row_pointers. Its size is max(2n - 1, n + 1) entries; a matrix of no
// rows is converted without it.
template <class T, class I>
void csrdia(const I* job, const I* n_in, T* csr_values, I* column_indices, I* row_pointers,
            T* diagonal_values, const I* stride_in, I* offsets, I* diagonal_count, T* remainder_values,
            I* remainder_columns, I* remainder_row_pointers, I* info) {
  const int64_t n = wide(*n_in), b = wide(job[1]), stride = wide(*stride_in);
  if (job[0] != 0) {
    const int64_t count = wide(*diagonal_count);
    const bool keep_zeros = job[5] != 0;
    int64_t j = 0;
    row_pointers[0] = static_cast<I>(b);
    for (int64_t i = 0; i < n; ++i) {
      for (int64_t l = 0; l < count; ++l) {
        const int64_t col = i + wide(offsets[l]);
        if (col < 0 || col >= n) continue;
        const T v = diagonal_values[i + l * stride];
        if (keep_zeros || !is_zero(v)) {
          csr_values[j] = v;
          column_indices[j] = static_cast<I>(col + b);
          ++j;
        }
      }
      row_pointers[i + 1] = static_cast<I>(b + j);
    }
    return;
  }
  const int64_t r = wide(job[2]);
  const bool automatic = job[5] / 10 != 0, remainder = job[5] % 10 != 0;
  const int64_t span = n > 0 ? 2 * n - 1 : 0;
  scratch work;
  I* map = nullptr;
  if (n > 0) {
    work.adopt(vek_serv_allocate(static_cast<std::size_t>(std::max(span, n + 1)) * sizeof(I), 128));
    if (!work) {
      *info = -1;
      return;
    }
    map = work.as<I>();
  }
  int64_t count = 0;
  if (automatic) {
    for (int64_t k = 0; k < span; ++k) map[k] = 0;
    for (int64_t i = 0; i < n; ++i) {
      const int64_t end = wide(row_pointers[i + 1]) - b;
      for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) ++map[wide(column_indices[p]) - b - i + n - 1];
    }
    // The fullest diagonal first; among equal counts the first counter met (the smallest offset).
    for (;;) {
      int64_t best = 0, best_count = 0;
      for (int64_t k = 0; k < span; ++k)
        if (wide(map[k]) > best_count) best_count = wide(map[k]), best = k;
      if (best_count < 1) break;
      offsets[count++] = static_cast<I>(best - (n - 1));
      map[best] = static_cast<I>(-best_count);
    }
  } else {
    count = wide(*diagonal_count);
  }
  for (int64_t l = 0; l < count; ++l) zeros(diagonal_values + l * stride, stride);
  for (int64_t k = 0; k < span; ++k) map[k] = -1;
  for (int64_t l = count - 1; l >= 0; --l) {
    const int64_t d = wide(offsets[l]);
    if (d > -n && d < n) map[d + n - 1] = static_cast<I>(l);
  }
  int64_t j = 0;
  if (remainder) remainder_row_pointers[0] = static_cast<I>(r);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t end = wide(row_pointers[i + 1]) - b;
    for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) {
      const int64_t col = wide(column_indices[p]) - b, d = col - i;
      int64_t l = -1;
      if (d > -n && d < n) {
        l = wide(map[d + n - 1]);
      } else {
        for (int64_t m = 0; m < count; ++m)
          if (wide(offsets[m]) == d) {
            l = m;
            break;
          }
      }
      if (l >= 0) {
        diagonal_values[i + l * stride] = csr_values[p];
      } else if (remainder) {
        remainder_values[j] = csr_values[p];
        remainder_columns[j] = static_cast<I>(col + r);
        ++j;
      }
    }
    if (remainder) remainder_row_pointers[i + 1] = static_cast<I>(r + j);
  }
  *diagonal_count = static_cast<I>(count);
}

// ---------------------------------------------------------------------------------------------
// CSR - skyline
// ---------------------------------------------------------------------------------------------
//
// Lower triangle: profile i is row i from its smallest column at or below the diagonal through
// the diagonal (height 1 when the row has none), so every entry at or below the diagonal has its
// place in its own row's profile whatever the order of the row; sorted rows give the profile of
// their first entry. Upper triangle: profile c is column c from its topmost stored row.
template <class T, class I>
void csrsky(const I* job, const I* n_in, T* csr_values, I* column_indices, I* row_pointers, T* skyline_values,
            I* skyline_pointers, I* info) {
  const int64_t n = wide(*n_in), b = wide(job[1]), s = wide(job[2]);
  const bool upper = job[3] != 0;
  if (job[0] == 0) {
    const bool pointers_only = job[5] != 0;
    if (upper) {
      for (int64_t k = 0; k <= n; ++k) skyline_pointers[k] = 1;
      for (int64_t i = 0; i < n; ++i) {
        const int64_t end = wide(row_pointers[i + 1]) - b;
        for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) {
          const int64_t c = wide(column_indices[p]) - b;
          if (c >= i && wide(skyline_pointers[c + 1]) < c - i + 1) skyline_pointers[c + 1] = static_cast<I>(c - i + 1);
        }
      }
      skyline_pointers[0] = static_cast<I>(s);
      for (int64_t k = 1; k <= n; ++k)
        skyline_pointers[k] = static_cast<I>(wide(skyline_pointers[k - 1]) + wide(skyline_pointers[k]));
      if (pointers_only) return;
      const int64_t count = wide(skyline_pointers[n > 0 ? n : 0]) - s;
      if (count > wide(job[4])) {
        *info = 1;
        return;
      }
      *info = 0;
      zeros(skyline_values, count);
      for (int64_t i = 0; i < n; ++i) {
        const int64_t end = wide(row_pointers[i + 1]) - b;
        for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) {
          const int64_t c = wide(column_indices[p]) - b;
          if (c >= i) skyline_values[(wide(skyline_pointers[c + 1]) - s) - 1 - (c - i)] = csr_values[p];
        }
      }
      return;
    }
    // Built one-based first, rebased to s at the end.
    skyline_pointers[0] = 1;
    for (int64_t i = 0; i < n; ++i) {
      int64_t lowest = i + 1;
      const int64_t end = wide(row_pointers[i + 1]) - b;
      for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) lowest = std::min(lowest, wide(column_indices[p]) - b);
      const int64_t h = lowest <= i ? i - lowest + 1 : 1;
      skyline_pointers[i + 1] = static_cast<I>(wide(skyline_pointers[i]) + h);
    }
    auto rebase = [&] {
      for (int64_t k = 0; k <= std::max<int64_t>(n, 0); ++k) skyline_pointers[k] = static_cast<I>(wide(skyline_pointers[k]) - 1 + s);
    };
    if (pointers_only) return rebase();
    const int64_t count = wide(skyline_pointers[n > 0 ? n : 0]) - 1;
    if (count > wide(job[4])) {
      *info = 1;
      return;
    }
    *info = 0;
    zeros(skyline_values, count);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t end = wide(row_pointers[i + 1]) - b, last = wide(skyline_pointers[i + 1]) - 1 - 1;
      for (int64_t p = wide(row_pointers[i]) - b; p < end; ++p) {
        const int64_t c = wide(column_indices[p]) - b;
        if (c <= i) skyline_values[last - (i - c)] = csr_values[p];
      }
    }
    return rebase();
  }
  if (!upper) {
    int64_t j = 0;
    row_pointers[0] = static_cast<I>(b);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t start = wide(skyline_pointers[i]) - s, len = wide(skyline_pointers[i + 1]) - wide(skyline_pointers[i]);
      for (int64_t t = 0; t < len; ++t) {
        const T v = skyline_values[start + t];
        if (is_zero(v)) continue;
        csr_values[j] = v;
        column_indices[j] = static_cast<I>(i - len + 1 + t + b);
        ++j;
      }
      row_pointers[i + 1] = static_cast<I>(b + j);
    }
    return;
  }
  for (int64_t k = 0; k <= std::max<int64_t>(n, 0); ++k) row_pointers[k] = 0;
  for (int64_t col = 0; col < n; ++col) {
    const int64_t start = wide(skyline_pointers[col]) - s, len = wide(skyline_pointers[col + 1]) - wide(skyline_pointers[col]);
    for (int64_t t = 0; t < len; ++t)
      if (!is_zero(skyline_values[start + t])) ++row_pointers[col - len + 1 + t + 1];
  }
  row_pointers[0] = static_cast<I>(b);
  for (int64_t k = 1; k <= n; ++k) row_pointers[k] = static_cast<I>(wide(row_pointers[k - 1]) + wide(row_pointers[k]));
  for (int64_t col = 0; col < n; ++col) {
    const int64_t start = wide(skyline_pointers[col]) - s, len = wide(skyline_pointers[col + 1]) - wide(skyline_pointers[col]);
    for (int64_t t = 0; t < len; ++t) {
      const T v = skyline_values[start + t];
      if (is_zero(v)) continue;
      const int64_t row = col - len + 1 + t, q = wide(row_pointers[row]) - b;
      csr_values[q] = v;
      column_indices[q] = static_cast<I>(col + b);
      row_pointers[row] = static_cast<I>(q + b + 1);
    }
  }
  for (int64_t k = n; k >= 1; --k) row_pointers[k] = row_pointers[k - 1];
  row_pointers[0] = static_cast<I>(b);
}

// ---------------------------------------------------------------------------------------------
// Dense - CSR
// ---------------------------------------------------------------------------------------------
//
// The part gives each row r the columns [first, end): lower 0 .. min(r, n - 1), upper r .. n - 1,
// whole 0 .. n - 1. A capacity stop in row r reports r + 1 (one-based, never the 0 of success),
// and the CSR base is 0 or 1, row_pointers[0] included.
struct part_columns {
  int part;  // 0 lower, 1 upper, 2 whole
  int64_t n;
  int64_t first(int64_t r) const { return part == 1 ? r : 0; }
  int64_t end(int64_t r) const { return part == 0 ? std::min(r + 1, n) : n; }
};

template <class T, class I>
void dnscsr(const I* job, const I* m_in, const I* n_in, T* dense, const I* lda_in, T* csr_values, I* column_indices,
            I* row_pointers, I* info) {
  const int64_t m = wide(*m_in), n = wide(*n_in), lda = wide(*lda_in);
  const bool row_major = job[1] == 0;
  const int64_t b = job[2] == 0 ? 0 : 1;
  const int64_t part = wide(job[3]);
  const bool known_part = part >= 0 && part <= 2;
  const part_columns cols{static_cast<int>(part), n};
  auto at = [&](int64_t r, int64_t c) -> T& { return row_major ? dense[r * lda + c] : dense[r + c * lda]; };
  if (job[0] == 0) {
    row_pointers[0] = static_cast<I>(b);
    if (!known_part) {
      *info = 0;
      return;
    }
    const bool store = job[5] != 0;
    const int64_t capacity = wide(job[4]);
    int64_t count = 0;
    // Row r of the part: consecutive elements (row-major) or lda apart (column-major).
    const int64_t step = row_major ? 1 : lda;
    for (int64_t r = 0; r < m; ++r) {
      const int64_t first = cols.first(r), end = cols.end(r);
      const T* element = first < end ? &at(r, first) : nullptr;
      for (int64_t c = first; c < end; ++c, element += step) {
        const T x = *element;
        if (is_zero(x)) continue;
        if (store) {
          if (count >= capacity) {
            *info = static_cast<I>(r + 1);
            return;
          }
          column_indices[count] = static_cast<I>(c + b);
          csr_values[count] = x;
        }
        ++count;
      }
      row_pointers[r + 1] = static_cast<I>(count + b);
    }
    *info = 0;
    return;
  }
  *info = 0;
  if (job[0] != 1) return;
  if (known_part) {
    if (row_major) {
      for (int64_t r = 0; r < m; ++r) {
        const int64_t first = cols.first(r), end = cols.end(r);
        if (end > first) zeros(&dense[r * lda + first], end - first);
      }
    } else {
      // Column c of the part: rows c .. m - 1 (lower), 0 .. min(c, m - 1) (upper), all (whole).
      for (int64_t c = 0; c < n; ++c) {
        const int64_t first = part == 0 ? c : 0, end = part == 1 ? std::min(c + 1, m) : m;
        if (end > first) zeros(&dense[first + c * lda], end - first);
      }
    }
  }
  for (int64_t r = 0; r < m; ++r) {
    const int64_t end = wide(row_pointers[r + 1]) - b;
    for (int64_t p = wide(row_pointers[r]) - b; p < end; ++p) {
      const int64_t c = wide(column_indices[p]) - b;
      if (c < 0 || c >= n) {
        *info = static_cast<I>(r + 1);
        return;
      }
      at(r, c) = csr_values[p];
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CSR - BSR
// ---------------------------------------------------------------------------------------------
//
// Element (k, s) of block q lies at q * block_stride + k * lb + s in row-major blocks (BSR base
// 0) and q * block_stride + k + s * lb in column-major ones (any other base). The marker array
// is indexed by block column: it has an entry for every block column the matrix uses (found in
// one pass before the request) and at least one per block row.
VEK_INLINE int64_t block_element(bool row_major, int64_t lb, int64_t k, int64_t s) {
  return row_major ? k * lb + s : k + s * lb;
}

// The block column of a column: a shift when lb is a power of two and the column is not negative
// (the same quotient), a division otherwise.
struct block_divider {
  int64_t lb;
  int shift = -1;
  explicit block_divider(int64_t size) : lb(size) {
    if ((size & (size - 1)) == 0)
      for (shift = 0; (int64_t{1} << shift) < size; ++shift) {
      }
  }
  VEK_INLINE int64_t operator()(int64_t col) const { return shift >= 0 && col >= 0 ? col >> shift : col / lb; }
};

template <class T, class I>
void csrbsr(const I* job, const I* m_in, const I* lb_in, const I* stride_in, T* csr_values, I* column_indices,
            I* row_pointers, T* block_values, I* block_columns, I* block_row_pointers, I* info) {
  *info = 0;
  const int64_t m = wide(*m_in), lb = wide(*lb_in), bs = wide(*stride_in);
  const int64_t b = wide(job[1]), c = wide(job[2]);
  const bool row_major = c == 0;
  if (job[0] != 0) {
    row_pointers[0] = static_cast<I>(b);
    if (lb < 1) return;
    const bool zeros_out = job[3] == 1, values = job[5] != 0;
    int64_t e = 0;
    for (int64_t blk_row = 0; blk_row < m; ++blk_row) {
      const int64_t q0 = wide(block_row_pointers[blk_row]) - c, q1 = wide(block_row_pointers[blk_row + 1]) - c;
      for (int64_t k = 0; k < lb; ++k) {
        for (int64_t q = q0; q < q1; ++q) {
          const int64_t col0 = lb * (wide(block_columns[q]) - c);
          for (int64_t s = 0; s < lb; ++s) {
            const T v = block_values[q * bs + block_element(row_major, lb, k, s)];
            if (zeros_out && is_zero(v)) continue;
            if (values) csr_values[e] = v;
            column_indices[e] = static_cast<I>(b + col0 + s);
            ++e;
          }
        }
        row_pointers[blk_row * lb + k + 1] = static_cast<I>(b + e);
      }
    }
    return;
  }
  if (lb < 1) {
    *info = 1;
    return;
  }
  const int64_t mode = wide(job[5]);
  const bool count_only = mode == -1, with_values = mode > 0;
  const int64_t nbr = m > 0 ? (m - 1) / lb + 1 : 1;
  const block_divider block_of(lb);
  int64_t markers = nbr, widest = -1;
  for (int64_t r = 0; r < m; ++r) {
    const int64_t end = wide(row_pointers[r + 1]) - b;
    for (int64_t p = wide(row_pointers[r]) - b; p < end; ++p) widest = std::max(widest, wide(column_indices[p]) - b);
  }
  if (widest >= 0) markers = std::max(markers, block_of(widest) + 1);
  scratch work(static_cast<std::size_t>(markers) * (count_only ? 2 : 1) * sizeof(I), 128);
  if (!work) {
    *info = -1;
    return;
  }
  if (bs < lb * lb) {
    *info = 2;
    return;
  }
  I* marker = work.as<I>();
  I* list = count_only ? marker + markers : block_columns;
  block_row_pointers[0] = static_cast<I>(c);
  for (int64_t j = 0; j < markers; ++j) marker[j] = 0;
  int64_t w = 0, total = 0;
  for (int64_t blk_row = 0; blk_row * lb < m; ++blk_row) {
    const int64_t first_block = w;
    for (int64_t k = 0; k < lb && blk_row * lb + k < m; ++k) {
      const int64_t r = blk_row * lb + k, end = wide(row_pointers[r + 1]) - b;
      for (int64_t p = wide(row_pointers[r]) - b; p < end; ++p) {
        const int64_t col = wide(column_indices[p]) - b, j = block_of(col), s = col - j * lb;
        int64_t q = wide(marker[j]) - 1;
        if (q < 0) {
          q = w++;
          marker[j] = static_cast<I>(w);
          list[q] = static_cast<I>(j + c);
          if (with_values) zeros(block_values + q * bs, lb * lb);
        }
        if (with_values) block_values[q * bs + block_element(row_major, lb, k, s)] = csr_values[p];
      }
    }
    for (int64_t q = first_block; q < w; ++q) marker[wide(list[q]) - c] = 0;
    if (count_only) {
      total += w;
      w = 0;
    } else {
      block_row_pointers[blk_row + 1] = static_cast<I>(c + w);
    }
  }
  if (count_only) block_row_pointers[0] = static_cast<I>(total);
}

}  // namespace vek::spconv

// ---------------------------------------------------------------------------------------------
// Export lines
// ---------------------------------------------------------------------------------------------
#define VEK_CONVERT_VALUE_s float
#define VEK_CONVERT_VALUE_d double
#define VEK_CONVERT_VALUE_c vek_complex8
#define VEK_CONVERT_VALUE_z vek_complex16

// The argument lists, all by address, and the names passed on.
#define VEK_CONVERT_PARAMS_csrcoo(T, I)                                                                \
  const I *job, const I *n, T *csr_values, I *column_indices, I *row_pointers, I *entry_count, T *coo_values, \
      I *row_indices, I *coo_columns, I *info
#define VEK_CONVERT_ARGS_csrcoo \
  job, n, csr_values, column_indices, row_pointers, entry_count, coo_values, row_indices, coo_columns, info
#define VEK_CONVERT_PARAMS_csrcsc(T, I) \
  const I *job, const I *n, T *csr_values, I *column_indices, I *row_pointers, T *csc_values, I *csc_rows, I *column_pointers, I *info
#define VEK_CONVERT_ARGS_csrcsc job, n, csr_values, column_indices, row_pointers, csc_values, csc_rows, column_pointers, info
#define VEK_CONVERT_PARAMS_csrdia(T, I)                                                                         \
  const I *job, const I *n, T *csr_values, I *column_indices, I *row_pointers, T *diagonal_values,             \
      const I *diagonal_stride, I *diagonal_offsets, I *diagonal_count, T *remainder_values, I *remainder_columns, \
      I *remainder_row_pointers, I *info
#define VEK_CONVERT_ARGS_csrdia                                                                             \
  job, n, csr_values, column_indices, row_pointers, diagonal_values, diagonal_stride, diagonal_offsets,    \
      diagonal_count, remainder_values, remainder_columns, remainder_row_pointers, info
#define VEK_CONVERT_PARAMS_csrsky(T, I) \
  const I *job, const I *n, T *csr_values, I *column_indices, I *row_pointers, T *skyline_values, I *skyline_pointers, I *info
#define VEK_CONVERT_ARGS_csrsky job, n, csr_values, column_indices, row_pointers, skyline_values, skyline_pointers, info
#define VEK_CONVERT_PARAMS_dnscsr(T, I) \
  const I *job, const I *m, const I *n, T *dense_values, const I *lda, T *csr_values, I *column_indices, I *row_pointers, I *info
#define VEK_CONVERT_ARGS_dnscsr job, m, n, dense_values, lda, csr_values, column_indices, row_pointers, info
#define VEK_CONVERT_PARAMS_csrbsr(T, I)                                                                        \
  const I *job, const I *m, const I *block_size, const I *block_stride, T *csr_values, I *column_indices,     \
      I *row_pointers, T *block_values, I *block_columns, I *block_row_pointers, I *info
#define VEK_CONVERT_ARGS_csrbsr \
  job, m, block_size, block_stride, csr_values, column_indices, row_pointers, block_values, block_columns, block_row_pointers, info
#define VEK_CONVERT_PARAMS_sortrow(T, I) const I *first_row, const I *last_row, const I *row_pointers, I *column_indices, T *values
#define VEK_CONVERT_ARGS_sortrow first_row, last_row, row_pointers, column_indices, values

#define VEK_CONVERT_ONE(name, I, conv, t)                                      \
  VEK_API void name(VEK_CONVERT_PARAMS_##conv(VEK_CONVERT_VALUE_##t, I)) {     \
    ::vek::spconv::conv<VEK_CONVERT_VALUE_##t, I>(VEK_CONVERT_ARGS_##conv);     \
  }
// Both builds of conversion conv for value letter t: vek_spblas_qj_vek_<t><conv> (64-bit
// integers) and vek_spblas_lp64_qj_vek_<t><conv> (32-bit).
#define VEK_CONVERT(conv, t)                                                   \
  VEK_CONVERT_ONE(vek_spblas_qj_vek_##t##conv, std::int64_t, conv, t)          \
  VEK_CONVERT_ONE(vek_spblas_lp64_qj_vek_##t##conv, std::int32_t, conv, t)
// Both builds of the row sort for value letter t: vek_spblas_qj_<t>sortrow and
// vek_spblas_lp64_qj_<t>sortrow.
#define VEK_SORTROW(t)                                                         \
  VEK_CONVERT_ONE(vek_spblas_qj_##t##sortrow, std::int64_t, sortrow, t)        \
  VEK_CONVERT_ONE(vek_spblas_lp64_qj_##t##sortrow, std::int32_t, sortrow, t)
