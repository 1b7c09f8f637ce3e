// The exported transposing row copies of the batched real transforms, one line of the member list
// each (row_copies.hpp holds the template and the contract).
#include "dft/kernel/real/row_copies.hpp"

#include "common/vek_types.hpp"

using namespace vek::dft::real;

#define VEK_REAL_ROW_COPY_DEF(p, E, K)                                                                          \
  VEK_API void vek_dft_qj_dft_row_##p##copy_##K(void* a, const int64_t* s, const int64_t* c, int64_t pitch,     \
                                                void* scratch) {                                                \
    row_copy<E, K, row_move::gather>(a, s, c, pitch, scratch);                                                  \
  }                                                                                                             \
  VEK_API void vek_dft_qj_dft_row_##p##copy_back_##K(void* a, const int64_t* s, const int64_t* c, int64_t pitch, \
                                                     void* scratch, dft_node*) {                                \
    row_copy<E, K, row_move::scatter>(a, s, c, pitch, scratch);                                                 \
  }
VEK_REAL_ROW_COPIES(VEK_REAL_ROW_COPY_DEF)
#undef VEK_REAL_ROW_COPY_DEF
