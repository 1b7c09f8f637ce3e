// Serial dispatcher of the single-complex out-of-place copy and transposition.
#include "trans/kernel/default/omatcopy.hpp"

// Runs on the calling thread whatever the matrix size, since the size gate sits in omatcopy2; a
// trans or ordering that fails to parse leaves B unwritten.
VEK_API void vek_trans_qj_vek_comatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols, vek_complex8 alpha,
                                         const vek_complex8* a, uint64_t lda, uint64_t stridea, vek_complex8* b, uint64_t ldb,
                                         uint64_t strideb) {
  vek::trans::omatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
