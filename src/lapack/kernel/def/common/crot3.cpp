// A reflector of order 3 from the right on rows of three vek_complex8 vectors: rot3 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_crot3(const vek::i64* n, vek_complex8* x, const vek::i64*, vek_complex8* y,
                                    const vek::i64*, vek_complex8* z, const vek::i64*, const vek_complex8* tau,
                                    const vek_complex8* v2, const vek_complex8* v3) {
  vek::lapack::rot3(n, x, y, z, tau, v2, v3);
}
