// Per-thread body of the square in-place transposition, double-complex.
#include "trans/kernel/default/imatcopy.hpp"

VEK_API void vek_trans_qj_vek_zimatcopy_square_t_team(uint64_t n, vek_complex16* ab, uint64_t lda, int32_t thread_index,
                                                  int32_t thread_count) {
  vek::trans::imatcopy_square_t_team(n, ab, lda, thread_index, thread_count);
}
