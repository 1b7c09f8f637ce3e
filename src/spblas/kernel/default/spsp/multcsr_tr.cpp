// Transposed sparse product through a dense strip, C = op(A)^T*B (op conjugates A's values in the
// complex members when conjugate_flag is nonzero), A m by n with sorted rows, B m by k, C n by k;
// and its two strip kernels, mcsr_trnnz (which slots of the strip an entry reaches) and mcsr_trans
// (the strip's values).
//
// C is formed by strips of strip_width rows (the last takes the remainder) held densely, column-
// major with leading dimension strip_width, and read out row by row in ascending column, so every
// row of C comes out sorted. Each row of A keeps a cursor that moves forward from strip to strip.
// Order of the arithmetic: each slot starts at zero and accumulates slot + a*b over the rows i of
// A and B ascending, A's entries of row i in position order, B's entries of row i in position
// order. The value passes drop slots that compare equal to zero (complex: both parts); the counting
// pass counts every slot reached and leaves complete row pointers.
//
// Requests: 0 single pass against a capacity (conversion_info = one more than the row of C that
// did not fit), 2 fill from position 1 (C's pointers written, not read), any other value the
// counting pass. Memory, in this order: row_cursor (m integers), the strip buffer (strip rows * k
// integers for the count, values otherwise); a refused block reports -1 and writes nothing else.
#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

// The strip's entries of row i of A, from its cursor: positions cursor .. answer - 1, each with a
// column inside strip_first .. strip_last (the run stops at the first column outside, a column
// before the strip being a row out of order).
template <class I>
VEK_INLINE int64_t strip_run(const I* a_columns, int64_t cursor, int64_t row_end, int64_t strip_first,
                             int64_t strip_last) {
  int64_t p = cursor;
  while (p < row_end && wide(a_columns[p - 1]) <= strip_last && wide(a_columns[p - 1]) >= strip_first) ++p;
  return p;
}

// Visits, for each row i of A with entries in the strip, each such entry (column j, position pa)
// and each entry of B's row i (position pb): f(r = j - strip_first, l, pa, pb). Advances the cursors.
template <class I, class F>
VEK_INLINE void strip_walk(int64_t m, int64_t strip_first, int64_t strip_last, const I* a_columns,
                           const I* a_pointers, const I* b_columns, const I* b_pointers, I* row_cursor, F&& f) {
  for (int64_t i = 1; i <= m; ++i) {
    const int64_t p = wide(row_cursor[i - 1]), e = wide(a_pointers[i]);
    if (p >= e) continue;
    const int64_t stop = strip_run(a_columns, p, e, strip_first, strip_last);
    for (int64_t pa = p; pa < stop; ++pa) {
      const int64_t r = wide(a_columns[pa - 1]) - strip_first;
      for (int64_t pb = wide(b_pointers[i - 1]); pb < wide(b_pointers[i]); ++pb)
        f(r, wide(b_columns[pb - 1]), pa, pb);
    }
    row_cursor[i - 1] = static_cast<I>(stop);
  }
}

template <class T, class I>
void mcsr_trnnz(const I* m, const I* strip_width, const I* strip_first, const I* strip_last, const T* /*a_values*/,
                const I* a_columns, const I* a_pointers, const T* /*b_values*/, const I* b_columns,
                const I* b_pointers, I* row_cursor, I* strip_buffer) {
  const int64_t ld = wide(*strip_width);
  strip_walk(wide(*m), wide(*strip_first), wide(*strip_last), a_columns, a_pointers, b_columns, b_pointers,
             row_cursor, [&](int64_t r, int64_t l, int64_t, int64_t) VEK_INLINE_LAMBDA {
               strip_buffer[r + (l - 1) * ld] = 1;
             });
}

template <class T, class I>
void mcsr_trans(const I* conjugate_flag, const I* m, const I* strip_width, const I* strip_first,
                const I* strip_last, const T* a_values, const I* a_columns, const I* a_pointers, const T* b_values,
                const I* b_columns, const I* b_pointers, T* strip_buffer, I* row_cursor) {
  const int64_t ld = wide(*strip_width);
  const bool conjugate = is_complex_v<T> && wide(*conjugate_flag) != 0;
  strip_walk(wide(*m), wide(*strip_first), wide(*strip_last), a_columns, a_pointers, b_columns, b_pointers,
             row_cursor, [&](int64_t r, int64_t l, int64_t pa, int64_t pb) VEK_INLINE_LAMBDA {
               T& slot = strip_buffer[r + (l - 1) * ld];
               slot = add(slot, mul(conj_when(a_values[pa - 1], conjugate), b_values[pb - 1]));
             });
}

template <class T, class I>
void multcsr_tr(const I* conjugate_flag, const I* m_in, const I* n_in, const I* k_in, const I* product_request,
                const I* strip_width_in, const T* a_values, const I* a_columns, const I* a_pointers,
                const T* b_values, const I* b_columns, const I* b_pointers, T* c_values, I* c_columns,
                I* c_pointers, const I* capacity, I* conversion_info) {
  const int64_t m = wide(*m_in), n = wide(*n_in), k = wide(*k_in), request = wide(*product_request);
  // Rows per strip; a width above n (or below 1) makes one strip of all n rows. The buffer's
  // leading dimension is this width.
  const int64_t asked = wide(*strip_width_in);
  const int64_t width = asked < 1 || asked > n ? (n > 0 ? n : 1) : asked;
  const bool values_pass = request == 0 || request == 2;

  scratch cursor_block, strip_block;
  I* row_cursor = obtain<I>(cursor_block, m);
  const bool fits = k <= 0 || width <= std::numeric_limits<int64_t>::max() / k;
  void* strip = nullptr;
  if (fits) strip = values_pass ? static_cast<void*>(obtain<T>(strip_block, width * k))
                                : static_cast<void*>(obtain<I>(strip_block, width * k));
  if (strip == nullptr || (row_cursor == nullptr && m > 0)) {
    *conversion_info = -1;
    return;
  }
  *conversion_info = 0;
  for (int64_t i = 0; i < m; ++i) row_cursor[i] = a_pointers[i];
  const I ld = static_cast<I>(width);

  if (!values_pass) {
    I* flags = static_cast<I*>(strip);
    for (int64_t first = 1; first <= n; first += width) {
      const int64_t last = first + width - 1 <= n ? first + width - 1 : n, h = last - first + 1;
      for (int64_t l = 0; l < k; ++l) clear(flags + l * width, h);
      const I f = static_cast<I>(first), e = static_cast<I>(last);
      mcsr_trnnz<T, I>(m_in, &ld, &f, &e, a_values, a_columns, a_pointers, b_values, b_columns, b_pointers,
                       row_cursor, flags);
      for (int64_t r = 0; r < h; ++r) {
        int64_t count = 0;
        for (int64_t l = 0; l < k; ++l) count += wide(flags[r + l * width]);
        c_pointers[first + r] = static_cast<I>(count);
      }
    }
    c_pointers[0] = 1;
    for (int64_t q = 1; q <= n; ++q) c_pointers[q] = static_cast<I>(c_pointers[q - 1] + c_pointers[q]);
    return;
  }

  T* slots = static_cast<T*>(strip);
  const bool checked = request == 0;
  const int64_t cap = capacity_of(capacity);
  c_pointers[0] = 1;
  int64_t g = 1;
  for (int64_t first = 1; first <= n; first += width) {
    const int64_t last = first + width - 1 <= n ? first + width - 1 : n, h = last - first + 1;
    for (int64_t l = 0; l < k; ++l) clear(slots + l * width, h);
    const I f = static_cast<I>(first), e = static_cast<I>(last);
    mcsr_trans<T, I>(conjugate_flag, m_in, &ld, &f, &e, a_values, a_columns, a_pointers, b_values, b_columns,
                     b_pointers, slots, row_cursor);
    for (int64_t r = 0; r < h; ++r) {
      const int64_t q = first + r;
      for (int64_t l = 1; l <= k; ++l) {
        const T v = slots[r + (l - 1) * width];
        if (is_zero(v)) continue;
        if (checked && g > cap) {
          *conversion_info = static_cast<I>(q + 1);
          return;
        }
        c_columns[g - 1] = static_cast<I>(l);
        c_values[g - 1] = v;
        ++g;
      }
      c_pointers[q] = static_cast<I>(g);
    }
  }
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_multcsr_tr(T, I)                                                                       \
  const I *conjugate_flag, const I *m, const I *n, const I *k, const I *product_request, const I *strip_width, \
      const T *a_values, const I *a_columns, const I *a_pointers, const T *b_values, const I *b_columns,      \
      const I *b_pointers, T *c_values, I *c_columns, I *c_pointers, const I *capacity, I *conversion_info
#define VEK_SPSP_ARGS_multcsr_tr                                                                                \
  conjugate_flag, m, n, k, product_request, strip_width, a_values, a_columns, a_pointers, b_values, b_columns, \
      b_pointers, c_values, c_columns, c_pointers, capacity, conversion_info
#define VEK_SPSP_PARAMS_mcsr_trnnz(T, I)                                                                       \
  const I *m, const I *strip_width, const I *strip_first, const I *strip_last, const T *a_values,            \
      const I *a_columns, const I *a_pointers, const T *b_values, const I *b_columns, const I *b_pointers,   \
      I *row_cursor, I *strip_buffer
#define VEK_SPSP_ARGS_mcsr_trnnz                                                                                \
  m, strip_width, strip_first, strip_last, a_values, a_columns, a_pointers, b_values, b_columns, b_pointers,  \
      row_cursor, strip_buffer
#define VEK_SPSP_PARAMS_mcsr_trans(T, I)                                                                          \
  const I *conjugate_flag, const I *m, const I *strip_width, const I *strip_first, const I *strip_last,         \
      const T *a_values, const I *a_columns, const I *a_pointers, const T *b_values, const I *b_columns,        \
      const I *b_pointers, T *strip_buffer, I *row_cursor
#define VEK_SPSP_ARGS_mcsr_trans                                                                                   \
  conjugate_flag, m, strip_width, strip_first, strip_last, a_values, a_columns, a_pointers, b_values, b_columns, \
      b_pointers, strip_buffer, row_cursor

VEK_SPSP_ALL(multcsr_tr)
VEK_SPSP_ALL(mcsr_trnnz)
VEK_SPSP_ALL(mcsr_trans)
