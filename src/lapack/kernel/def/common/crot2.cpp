// A reflector of order 2 from the right on rows of two vek_complex8 vectors: rot2 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_crot2(const vek::i64* n, vek_complex8* x, const vek::i64*, vek_complex8* y,
                                    const vek::i64*, const vek_complex8* tau, const vek_complex8* v) {
  vek::lapack::rot2(n, x, y, tau, v);
}
