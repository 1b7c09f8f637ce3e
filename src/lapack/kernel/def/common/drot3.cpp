// A reflector of order 3 from the right on rows of three double vectors: rot3 in
// lapack/kernel/small_updates.hpp (the increments are not read).
#include "lapack/kernel/small_updates.hpp"

VEK_API void vek_lapack_ps_qj_drot3(const vek::i64* n, double* x, const vek::i64*, double* y, const vek::i64*,
                                    double* z, const vek::i64*, const double* tau, const double* v2, const double* v3) {
  vek::lapack::rot3(n, x, y, z, tau, v2, v3);
}
