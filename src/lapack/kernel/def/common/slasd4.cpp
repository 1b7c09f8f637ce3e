// One root of the secular equation of the divide-and-conquer SVD, float: lasd4 in
// lapack/kernel/lasd4.hpp.
#include "lapack/kernel/lasd4.hpp"

VEK_API void vek_lapack_ps_qj_slasd4(const vek::i64* n, const vek::i64* i, const float* d, const float* z, float* delta,
                                     const float* rho, float* sigma, float* work, vek::i64* info) {
  vek::lapack::lasd4(n, i, d, z, delta, rho, sigma, work, info);
}
