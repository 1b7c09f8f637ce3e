// Sparse sum with a transposed operand, C = A + beta*op(B), A and C m by n, B n by m, op(B) the
// transpose (conjugate transpose in the complex members when conjugate_flag is nonzero), in the
// three requests; and the strip placement mcsradd_gloc that lists the rows of op(B).
//
// The columns of B are taken in strips of strip_width (the last takes the remainder; a width
// above m, or below 1, makes one strip of m columns). The placement scans each row of B from its
// cursor and lists, per strip column, the rows of B holding an entry there, ascending, with the
// entries' positions: each list is a row of op(B), merged with the same row of A by the sums' row
// merge (beta*b first, then + a where the columns meet). B's rows must be sorted for the strips
// (sort_request 2 or 3 sorts them); the placement also stops a row at a column before the strip
// or at a column list that is full, so unsorted rows or repeated columns cannot write outside the
// strip arrays (their results are not defined).
//
// Memory, in this order: row_cursor (n integers), strip_counts (max(n, strip columns)),
// strip_rows and, unless counting, strip_positions (n * strip columns each); all released on
// every path; a refused array reports -1 and leaves C untouched.
#include "spblas/kernel/default/converters/converters.hpp"
#include "spblas/kernel/default/spsp/merge.hpp"

namespace vek::spsp {

// Column k (from 0) of the strip lists entry t (from 1) at (t - 1)*ld + k.
VEK_INLINE int64_t strip_at(int64_t k, int64_t t, int64_t ld) { return (t - 1) * ld + k; }

// Places the entries of one strip of B's columns, strip_first .. strip_first + columns - 1.
template <class I>
void place_strip(bool rows_only, int64_t n, int64_t strip_first, int64_t columns, const I* b_columns,
                 const I* b_pointers, I* row_cursor, I* strip_rows, I* strip_positions, I* strip_counts, int64_t ld) {
  const int64_t strip_last = strip_first + columns - 1;
  for (int64_t k = 0; k < columns; ++k) strip_counts[k] = 0;
  for (int64_t i = 1; i <= n; ++i) {
    int64_t j = wide(row_cursor[i - 1]);
    for (; j < wide(b_pointers[i]); ++j) {
      const int64_t c = wide(b_columns[j - 1]);
      if (c > strip_last || c < strip_first) break;
      const int64_t k = c - strip_first, t = wide(strip_counts[k]) + 1;
      if (t > n) break;  // a full list: a row of B repeating a column
      strip_rows[strip_at(k, t, ld)] = static_cast<I>(i);
      if (!rows_only) strip_positions[strip_at(k, t, ld)] = static_cast<I>(j);
      strip_counts[k] = static_cast<I>(t);
    }
    row_cursor[i - 1] = static_cast<I>(j);
  }
}

template <class T, class I>
void mcsradd_gloc(const I* rows_only, const I* n, const I* strip_first, const I* strip_columns, const I* b_columns,
                  const I* b_pointers, I* row_cursor, I* strip_rows, I* strip_positions, I* strip_counts,
                  const I* strip_width) {
  place_strip(wide(*rows_only) == 1, wide(*n), wide(*strip_first), wide(*strip_columns), b_columns, b_pointers,
              row_cursor, strip_rows, strip_positions, strip_counts, wide(*strip_width));
}

// Row k of a strip of op(B): column strip_rows(k, t), value B's value at strip_positions(k, t),
// conjugated when asked.
template <class T, class I>
struct strip_row {
  const T* b_values;
  const I* rows;
  const I* positions;
  int64_t k, count, ld;
  bool conjugate;
  int64_t size() const { return count; }
  I column(int64_t t) const { return rows[strip_at(k, t + 1, ld)]; }
  T value(int64_t t) const { return conj_when(b_values[wide(positions[strip_at(k, t + 1, ld)]) - 1], conjugate); }
};

template <class T, class I>
void mcsradd_tr(const I* conjugate_flag, const I* m_in, const I* n_in, const I* product_request, const I* sort_request,
                T* a_values, I* a_columns, const I* a_pointers, const T* beta_in, T* b_values, I* b_columns,
                const I* b_pointers, T* c_values, I* c_columns, I* c_pointers, const I* capacity,
                const I* strip_width_in, I* conversion_info) {
  const int64_t m = wide(*m_in), n = wide(*n_in), request = wide(*product_request), sort = wide(*sort_request);
  const int64_t asked = wide(*strip_width_in);
  const int64_t width = asked < 1 || asked > m ? (m > 0 ? m : 1) : asked;  // columns per strip
  const bool conjugate = is_complex_v<T> && wide(*conjugate_flag) != 0;
  const T beta = *beta_in;

  scratch cursor_block, counts_block, rows_block, positions_block;
  I* row_cursor = obtain<I>(cursor_block, n);
  I* strip_counts = row_cursor ? obtain<I>(counts_block, n > width ? n : width) : nullptr;
  const bool fits = n <= 0 || width <= std::numeric_limits<int64_t>::max() / n;
  I* strip_rows = strip_counts && fits ? obtain<I>(rows_block, n * width) : nullptr;
  I* strip_positions = nullptr;
  if (strip_rows && request != 1) strip_positions = obtain<I>(positions_block, n * width);
  if (!strip_rows || (request != 1 && !strip_positions)) {
    *conversion_info = -1;
    return;
  }
  *conversion_info = 0;
  for (int64_t i = 0; i < n; ++i) row_cursor[i] = b_pointers[i];
  if (request < 0 || request > 2) return;

  const row_range<I> a = row_range<I>::absolute(a_pointers);
  const row_slots<I> c = row_slots<I>::absolute(c_pointers);
  const int64_t cap = capacity_of(capacity);
  if (request == 0) c.start(1) = 1;
  if (request != 2 && (sort == 2 || sort == 3)) {
    const I first = 1, last = static_cast<I>(n);
    spconv::sortrow<T, I>(&first, &last, b_pointers, b_columns, b_values);
  }
  int64_t g = 1;
  for (int64_t strip_first = 1; strip_first <= m; strip_first += width) {
    const int64_t columns = strip_first + width - 1 <= m ? width : m - strip_first + 1;
    const int64_t strip_last = strip_first + columns - 1;
    if (request != 2 && (sort == 1 || sort == 3)) {
      const I f = static_cast<I>(strip_first), l = static_cast<I>(strip_last);
      spconv::sortrow<T, I>(&f, &l, a_pointers, a_columns, a_values);
    }
    place_strip(request == 1, n, strip_first, columns, b_columns, b_pointers, row_cursor, strip_rows, strip_positions,
                strip_counts, width);
    for (int64_t r = strip_first; r <= strip_last; ++r) {
      const int64_t k = r - strip_first;
      const strip_row<T, I> op_b{b_values, strip_rows, strip_positions, k, wide(strip_counts[k]), width, conjugate};
      if (request == 0) {
        if (!merge_row<true, true>(a_values, a_columns, a.begin(r), a.stop(r), beta, op_b, c_values, c_columns, g,
                                   cap)) {
          *conversion_info = static_cast<I>(r);
          return;
        }
        c.end(r) = static_cast<I>(g);
      } else if (request == 1) {
        int64_t count = 0;
        merge_row<false, false>(a_values, a_columns, a.begin(r), a.stop(r), beta, op_b, c_values, c_columns, count, 0);
        c.end(r) = static_cast<I>(count);
      } else {
        int64_t at = wide(c.start(r));
        merge_row<false, true>(a_values, a_columns, a.begin(r), a.stop(r), beta, op_b, c_values, c_columns, at, 0);
      }
    }
  }
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_mcsradd_tr(T, I)                                                                          \
  const I *conjugate_flag, const I *m, const I *n, const I *product_request, const I *sort_request, T *a_values, \
      I *a_columns, const I *a_pointers, const T *beta, T *b_values, I *b_columns, const I *b_pointers,          \
      T *c_values, I *c_columns, I *c_pointers, const I *capacity, const I *strip_width, I *conversion_info
#define VEK_SPSP_ARGS_mcsradd_tr                                                                                   \
  conjugate_flag, m, n, product_request, sort_request, a_values, a_columns, a_pointers, beta, b_values, b_columns, \
      b_pointers, c_values, c_columns, c_pointers, capacity, strip_width, conversion_info
#define VEK_SPSP_PARAMS_mcsradd_gloc(T, I)                                                                         \
  const I *rows_only, const I *n, const I *strip_first, const I *strip_columns, const I *b_columns,              \
      const I *b_pointers, I *row_cursor, I *strip_rows, I *strip_positions, I *strip_counts, const I *strip_width
#define VEK_SPSP_ARGS_mcsradd_gloc \
  rows_only, n, strip_first, strip_columns, b_columns, b_pointers, row_cursor, strip_rows, strip_positions, strip_counts, strip_width

VEK_SPSP_ALL(mcsradd_tr)
VEK_SPSP_ALL(mcsradd_gloc)
