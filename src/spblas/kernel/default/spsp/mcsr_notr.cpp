// Both builds of the sparse product by rows (mcsr_notr.hpp holds the routine).
#include "spblas/kernel/default/spsp/mcsr_notr.hpp"

// Only the C arrays and conversion_info are writable; scalars too come by pointer.
#define VEK_SPSP_PARAMS_mcsr_notr(T, I)                                                                        \
  const I *range_first, const I *range_last, const I *k, const I *product_request, const I *sort_request,     \
      const T *a_values, const I *a_columns, const I *a_pointers, const T *b_values, const I *b_columns,      \
      const I *b_pointers, T *c_values, I *c_columns, I *c_pointers, const I *capacity,                       \
      const I *position_offset, const I *split_count, I *conversion_info
// The same names in the order mcsr_notr takes them: neighbours such as range_first, range_last and
// k share one type, so a swap would still compile.
#define VEK_SPSP_ARGS_mcsr_notr                                                                                \
  range_first, range_last, k, product_request, sort_request, a_values, a_columns, a_pointers, b_values,      \
      b_columns, b_pointers, c_values, c_columns, c_pointers, capacity, position_offset, split_count,         \
      conversion_info

// Needs both lists above defined first, since their names end in the one given here.
VEK_SPSP_ALL(mcsr_notr)
