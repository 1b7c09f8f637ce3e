// Sparse products into a dense column-major result, and the dense block update that combines
// private results:
//   csrmultd_ker    C = op(A)*B for rows range_first .. range_last of A (and of C),
//   csrmultd_ker_t  C = op(A)^T*B over all m rows of A and B (row i of A goes with row i of B),
//   matcopy         target := alpha*target + source, or source alone when alpha is zero.
// op(A) conjugates A's values in the complex members when conjugate_flag is nonzero.
//
// Order of the arithmetic: the clearing first (the only use of k, and of n in the transposed
// form), then each entry of C accumulates c + a*b in the order of the loops: rows ascending, A's
// entries of a row in position order, the entries of B's row in position order. matcopy forms
// alpha*target first and adds source to it, column by column from the first row on.
//
// Memory: none; entry (r, l) of C, both from 1, is element (r - 1) + (l - 1)*ldc, formed in 64 bits.
#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

VEK_INLINE int64_t dense_at(int64_t r, int64_t l, int64_t ld) { return (r - 1) + (l - 1) * ld; }

// Sets rows from .. to of columns 1 .. k of c to zero.
template <class T>
VEK_INLINE void clear_rows(T* c, int64_t ld, int64_t from, int64_t to, int64_t k) {
  for (int64_t l = 1; l <= k; ++l)
    for (int64_t r = from; r <= to; ++r) c[dense_at(r, l, ld)] = zero_of<T>();
}

// c(r, l) += a*b for the entries (l, b) of row j of B.
template <class T, class I>
VEK_INLINE void add_row_products(T* c, int64_t ld, int64_t r, T a, const T* b_values, const I* b_columns,
                                 row_range<I> b, int64_t j) {
  for (int64_t pb = b.begin(j); pb < b.stop(j); ++pb) {
    T& entry = c[dense_at(r, wide(b_columns[pb - 1]), ld)];
    entry = add(entry, mul(a, b_values[pb - 1]));
  }
}

template <class T, class I>
void csrmultd_ker(const I* conjugate_flag, const I* range_first, const I* range_last, const I* k_in,
                  const T* a_values, const I* a_columns, const I* a_pointers, const T* b_values, const I* b_columns,
                  const I* b_pointers, T* c, const I* ldc) {
  const int64_t first = wide(*range_first), last = wide(*range_last), ld = wide(*ldc);
  if (last < first) return;
  const bool conjugate = *conjugate_flag != 0;
  clear_rows(c, ld, first, last, wide(*k_in));
  const row_range<I> a = row_range<I>::absolute(a_pointers), b = row_range<I>::absolute(b_pointers);
  for (int64_t r = first; r <= last; ++r)
    for (int64_t pa = a.begin(r); pa < a.stop(r); ++pa)
      add_row_products(c, ld, r, conj_when(a_values[pa - 1], conjugate), b_values, b_columns, b,
                       wide(a_columns[pa - 1]));
}

template <class T, class I>
void csrmultd_ker_t(const I* conjugate_flag, const I* m_in, const I* n_in, const I* k_in, const T* a_values,
                    const I* a_columns, const I* a_pointers, const T* b_values, const I* b_columns,
                    const I* b_pointers, T* c, const I* ldc) {
  const int64_t m = wide(*m_in), n = wide(*n_in), k = wide(*k_in), ld = wide(*ldc);
  const bool conjugate = *conjugate_flag != 0;
  if (k > 0 && n > 0) clear_rows(c, ld, 1, n, k);
  const row_range<I> a = row_range<I>::absolute(a_pointers), b = row_range<I>::absolute(b_pointers);
  // Row i of B sits where row i of A does: B's pointers are read at the same row numbers.
  for (int64_t i = 1; i <= m; ++i)
    for (int64_t pa = a.begin(i); pa < a.stop(i); ++pa)
      add_row_products(c, ld, wide(a_columns[pa - 1]), conj_when(a_values[pa - 1], conjugate), b_values, b_columns,
                       b, i);
}

template <class T, class I>
void matcopy(const I* m_in, const I* n_in, T* target, const I* ld_target, const T* source, const I* ld_source,
             const T* alpha_in) {
  const int64_t m = wide(*m_in), n = wide(*n_in), ldt = wide(*ld_target), lds = wide(*ld_source);
  if (m <= 0 || n <= 0) return;
  const T alpha = *alpha_in;
  if (is_zero(alpha)) {
    // target is not read: whatever it held, NaN included, is overwritten.
    for (int64_t j = 1; j <= n; ++j)
      for (int64_t i = 1; i <= m; ++i) target[dense_at(i, j, ldt)] = source[dense_at(i, j, lds)];
    return;
  }
  for (int64_t j = 1; j <= n; ++j)
    for (int64_t i = 1; i <= m; ++i) {
      T& t = target[dense_at(i, j, ldt)];
      t = add(mul(alpha, t), source[dense_at(i, j, lds)]);
    }
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_csrmultd_ker(T, I)                                                                 \
  const I *conjugate_flag, const I *range_first, const I *range_last, const I *k, const T *a_values,     \
      const I *a_columns, const I *a_pointers, const T *b_values, const I *b_columns, const I *b_pointers, \
      T *c, const I *ldc
#define VEK_SPSP_ARGS_csrmultd_ker \
  conjugate_flag, range_first, range_last, k, a_values, a_columns, a_pointers, b_values, b_columns, b_pointers, c, ldc
#define VEK_SPSP_PARAMS_csrmultd_ker_t(T, I)                                                                   \
  const I *conjugate_flag, const I *m, const I *n, const I *k, const T *a_values, const I *a_columns,        \
      const I *a_pointers, const T *b_values, const I *b_columns, const I *b_pointers, T *c, const I *ldc
#define VEK_SPSP_ARGS_csrmultd_ker_t \
  conjugate_flag, m, n, k, a_values, a_columns, a_pointers, b_values, b_columns, b_pointers, c, ldc
#define VEK_SPSP_PARAMS_matcopy(T, I) \
  const I *m, const I *n, T *target, const I *ld_target, const T *source, const I *ld_source, const T *alpha
#define VEK_SPSP_ARGS_matcopy m, n, target, ld_target, source, ld_source, alpha

VEK_SPSP_ALL(csrmultd_ker)
VEK_SPSP_ALL(csrmultd_ker_t)
VEK_SPSP_ALL(matcopy)
