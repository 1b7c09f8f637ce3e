// Per-thread body of the square in-place transposition, single-precision.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_simatcopy_square_t_team(uint64_t n, float* ab, uint64_t lda, int32_t thread_index,
                                                  int32_t thread_count) {
  vek::trans::imatcopy_square_t_team(n, ab, lda, thread_index, thread_count);
}
