// One root of the secular equation of the divide-and-conquer SVD, double: lasd4 in
// lapack/kernel/lasd4.hpp.
#include "lapack/kernel/lasd4.hpp"

VEK_API void vek_lapack_ps_qj_dlasd4(const vek::i64* n, const vek::i64* i, const double* d, const double* z,
                                     double* delta, const double* rho, double* sigma, double* work, vek::i64* info) {
  vek::lapack::lasd4(n, i, d, z, delta, rho, sigma, work, info);
}
