// A reflector of order 2 from the right on rows of two double vectors: rot2 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_drot2(const vek::i64* n, double* x, const vek::i64*, double* y, const vek::i64*,
                                    const double* tau, const double* v) {
  vek::lapack::rot2(n, x, y, tau, v);
}
