// Row block copies of R = 16, 8, 4, 2 adjacent complex sequences to and from a dense block: the
// general copies (any alignment, dft/kernel/movement.hpp) and the kernels for a 16-byte aligned
// block and data at a multiple of 8 bytes (dft/kernel/row_block.hpp). For the same arguments every
// member of one element size, R and direction leaves the same memory contents.
#include "dft/dft_node.hpp"
#include "dft/kernel/movement.hpp"
#include "dft/kernel/row_block.hpp"

using vek::dft::aligned_row_block;
using vek::dft::general_rows;
using vek::dft::direction;

#define VEK_DFT_ROW_COPY(name, bytes, rows, dirn)                                                  \
  VEK_API void name(void* data, const int64_t* stride, const int64_t* count, void* block) {        \
    general_rows<bytes, rows, direction::dirn>(data, stride, count, block);                        \
  }
#define VEK_DFT_ROW_KERNEL(name, bytes, rows, dirn)                                                \
  VEK_API void name(void* data, const int64_t* stride, const int64_t* count, void* block) {        \
    aligned_row_block<bytes, rows, direction::dirn>(data, stride, count, block);                   \
  }
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_16, 8, 16, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_8, 8, 8, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_4, 8, 4, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_2, 8, 2, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_back_16, 8, 16, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_back_8, 8, 8, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_back_4, 8, 4, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_ccopy_back_2, 8, 2, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_8, 16, 8, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_4, 16, 4, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_2, 16, 2, gather)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_back_8, 16, 8, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_back_4, 16, 4, scatter)
VEK_DFT_ROW_COPY(vek_dft_qj_dft_row_zcopy_back_2, 16, 2, scatter)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_ccopy_16_r_mod8, 8, 16, gather)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_ccopy_8_r_mod8, 8, 8, gather)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_ccopy_back_16_rout_mod8, 8, 16, scatter)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_ccopy_back_8_rout_mod8, 8, 8, scatter)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_zcopy_8_r_mod8, 16, 8, gather)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_zcopy_4_r_mod8, 16, 4, gather)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_zcopy_back_8_rout_mod8, 16, 8, scatter)
VEK_DFT_ROW_KERNEL(vek_dft_qj_dft_row_zcopy_back_4_rout_mod8, 16, 4, scatter)
#undef VEK_DFT_ROW_COPY
#undef VEK_DFT_ROW_KERNEL
