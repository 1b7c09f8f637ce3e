// Transposed sparse product by column strips, C = op(A)^T*B with A and B m by n and m by k, in
// the three requests of the product by rows. op conjugates A's values in the complex members
// when conjugate_flag is 1 (any other value: the plain transpose).
//
// The columns of A are taken in strips of strip_width (the last strip takes the remainder; a width
// above n makes one strip of n rows). For each strip the transposed strip of A is formed (its row
// t lists, ascending, the rows of A holding column strip_first - 1 + t) and handed with B to the
// product by rows, whose result rows are the strip's rows of C; the strip's rows are then sorted
// by column when sort_request is 0 to 3. Each row of C is therefore the product by rows'
// traversal: the entries (i, r) of A in ascending i, within each B's row i in position order, the
// first contribution stored, later ones added.
//
// Memory, in this order: row_cursor and row_strip_counts (m integers each), strip_row_pointers
// (the largest strip's rows + 1), then per strip with entries strip_column_indices and, unless
// counting, strip_values; the product by rows asks for its marker after those. All released on
// every path. conversion_info: -1 for a refused integer array (or one the product by rows could
// not get), -3 for refused strip values, a row number within its strip when the capacity runs out.
#include "spblas/kernel/default/converters/converters.hpp"
#include "spblas/kernel/default/spsp/mcsr_notr.hpp"

namespace vek::spsp {

template <class T, class I>
void multcsr_trom(const I* conjugate_flag, const I* m_in, const I* n_in, const I* k_in, const I* product_request,
                  const I* sort_request, const I* strip_width_in, const T* a_values, const I* a_columns,
                  const I* a_pointers, const T* b_values, const I* b_columns, const I* b_pointers, T* c_values,
                  I* c_columns, I* c_pointers, const I* capacity, I* split_count, I* conversion_info) {
  const int64_t m = wide(*m_in), n = wide(*n_in), request = wide(*product_request), sort = wide(*sort_request);
  // A width below 1 is taken as one strip of all n rows, like a width above n.
  const int64_t width = wide(*strip_width_in) < 1 ? n + 1 : wide(*strip_width_in);
  const bool conjugate = is_complex_v<T> && wide(*conjugate_flag) == 1;

  scratch cursor_block, counts_block;
  I* row_cursor = obtain<I>(cursor_block, m);
  I* row_strip_counts = row_cursor ? obtain<I>(counts_block, m) : nullptr;
  if (row_cursor == nullptr || row_strip_counts == nullptr) {
    *conversion_info = -1;
    return;
  }
  for (int64_t i = 0; i < m; ++i) row_cursor[i] = a_pointers[i];

  // Strips of `width` rows of C, the last one taking the remainder; a width above n gives one strip
  // of all n rows.
  const int64_t strips = n <= 0 ? 0 : (width > n ? 1 : n / width);
  const int64_t full = width > n ? n : width;
  const int64_t largest = strips == 0 ? 0 : (strips == 1 ? n : full + n % full);
  scratch pointers_block;
  I* strip_pointers = obtain<I>(pointers_block, largest + 1);
  if (strip_pointers == nullptr) {
    *conversion_info = -1;
    return;
  }

  *conversion_info = 0;
  int64_t running = 0;
  c_pointers[0] = 1;
  if (wide(*split_count) > strips) *split_count = static_cast<I>(strips);
  const bool counted_single_pass = request == 0 && wide(*split_count) >= 4 && m > 8000;
  const row_range<I> a = row_range<I>::absolute(a_pointers);
  const I one = 1;

  for (int64_t s = 1; s <= strips; ++s) {
    const int64_t strip_first = (s - 1) * full + 1;
    const int64_t strip_last = s == strips ? n : s * full;
    const int64_t h = strip_last - strip_first + 1;
    // Count: the entries of each row of A in the strip's columns, from the cursor on. A column
    // before the strip (a row of A out of order) ends the row's run as one past the strip does.
    clear(strip_pointers, h + 1);
    for (int64_t i = 1; i <= m; ++i) {
      int64_t in_strip = 0;
      for (int64_t p = wide(row_cursor[i - 1]); p < a.stop(i); ++p) {
        const int64_t j = wide(a_columns[p - 1]);
        if (j > strip_last || j < strip_first) break;
        ++strip_pointers[j - strip_first + 1];
        ++in_strip;
      }
      row_strip_counts[i - 1] = static_cast<I>(in_strip);
    }
    strip_pointers[0] = 1;
    for (int64_t t = 1; t <= h; ++t) strip_pointers[t] = static_cast<I>(strip_pointers[t] + strip_pointers[t - 1]);
    const int64_t entries = wide(strip_pointers[h]) - 1;
    I* c_strip = c_pointers + (strip_first - 1);  // row t of the strip is row strip_first - 1 + t of C

    if (entries == 0) {
      if (request == 0)
        for (int64_t t = 1; t <= h; ++t) c_strip[t] = c_strip[0];
      else if (request == 1)
        for (int64_t t = 1; t <= h; ++t) c_strip[t] = 0;
      continue;
    }

    scratch columns_block, values_block;
    I* strip_columns = obtain<I>(columns_block, entries);
    if (strip_columns == nullptr) {
      *conversion_info = -1;
      break;
    }
    T* strip_values = nullptr;
    if (request != 1) {
      strip_values = obtain<T>(values_block, entries);
      if (strip_values == nullptr) {
        *conversion_info = -3;
        break;
      }
    }
    // Transpose: rows of A ascending, so each row of the strip lists A's rows in ascending order.
    for (int64_t i = 1; i <= m; ++i) {
      const int64_t from = wide(row_cursor[i - 1]);
      for (int64_t p = from; p < from + wide(row_strip_counts[i - 1]); ++p) {
        const int64_t slot = wide(a_columns[p - 1]) - strip_first;
        const int64_t d = wide(strip_pointers[slot]);
        strip_columns[d - 1] = static_cast<I>(i);
        if (strip_values) strip_values[d - 1] = conj_when(a_values[p - 1], conjugate);
        strip_pointers[slot] = static_cast<I>(d + 1);
      }
    }
    for (int64_t t = h; t >= 1; --t) strip_pointers[t] = strip_pointers[t - 1];
    strip_pointers[0] = 1;
    for (int64_t i = 0; i < m; ++i) row_cursor[i] = static_cast<I>(row_cursor[i] + row_strip_counts[i]);

    const I rows = static_cast<I>(h);
    auto product = [&](int64_t req, int64_t offset, I last_row) VEK_INLINE_LAMBDA {
      const I rq = static_cast<I>(req), off = static_cast<I>(offset);
      mcsr_notr<T, I>(&one, &last_row, k_in, &rq, sort_request, strip_values, strip_columns, strip_pointers, b_values,
                      b_columns, b_pointers, c_values, c_columns, c_strip, capacity, &off, split_count,
                      conversion_info);
    };
    if (counted_single_pass) {
      // Counted, turned into pointers, and filled only as far as the capacity reaches: the first
      // row whose end passes capacity + 1 is reported, as the single pass reports it.
      product(1, 0, rows);
      if (*conversion_info == 0) {
        for (int64_t t = 1; t <= h; ++t) c_strip[t] = static_cast<I>(c_strip[t] + c_strip[t - 1]);
        const int64_t limit = capacity_of(capacity) + 1;
        int64_t fits = 0;
        while (fits < h && wide(c_strip[fits + 1]) <= limit) ++fits;
        if (fits > 0) product(2, 0, static_cast<I>(fits));
        if (*conversion_info == 0 && fits < h) *conversion_info = static_cast<I>(fits + 1);
        running = wide(c_strip[h]) - 1;
      }
    } else if (request == 0) {
      product(0, running, rows);
      running = wide(c_strip[h]) - 1;
    } else {
      product(request, 0, rows);
    }
    if (request != 1) {
      values_block.release();
      if (sort >= 0 && sort <= 3 && *conversion_info == 0) {
        const I f = static_cast<I>(strip_first), l = static_cast<I>(strip_last);
        spconv::sortrow<T, I>(&f, &l, c_pointers, c_columns, c_values);
      }
    }
    if (*conversion_info != 0) break;
  }
  if (request == 1 && *conversion_info == 0) {
    c_pointers[0] = 1;
    for (int64_t r = 1; r <= n; ++r) c_pointers[r] = static_cast<I>(c_pointers[r] + c_pointers[r - 1]);
  }
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_multcsr_trom(T, I)                                                                     \
  const I *conjugate_flag, const I *m, const I *n, const I *k, const I *product_request,                     \
      const I *sort_request, const I *strip_width, const T *a_values, const I *a_columns, const I *a_pointers, \
      const T *b_values, const I *b_columns, const I *b_pointers, T *c_values, I *c_columns, I *c_pointers,  \
      const I *capacity, I *split_count, I *conversion_info
#define VEK_SPSP_ARGS_multcsr_trom                                                                              \
  conjugate_flag, m, n, k, product_request, sort_request, strip_width, a_values, a_columns, a_pointers,        \
      b_values, b_columns, b_pointers, c_values, c_columns, c_pointers, capacity, split_count, conversion_info

VEK_SPSP_ALL(multcsr_trom)
