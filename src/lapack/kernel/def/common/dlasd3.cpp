// The merge step of the divide-and-conquer SVD, double: lasd3 in lapack/kernel/lasd3.hpp.
#include "lapack/kernel/lasd3.hpp"

// Hands the double-precision merge to the shared lasd3 without checking or copying any argument;
// u2 is read-only, but vt2, dsigma and z are writable, so callers cannot count on their contents
// afterwards.
VEK_API void vek_lapack_ps_qj_dlasd3(const vek::i64* nl, const vek::i64* nr, const vek::i64* sqre, const vek::i64* k,
                                     double* d, double* q, const vek::i64* ldq, double* dsigma, double* u,
                                     const vek::i64* ldu, const double* u2, const vek::i64* ldu2, double* vt,
                                     const vek::i64* ldvt, double* vt2, const vek::i64* ldvt2, const vek::i64* idxc,
                                     const vek::i64* ctot, double* z, vek::i64* info) {
  // Many neighbouring arguments share a pointer type, so the compiler would accept a swapped pair;
  // keep this order matched to lasd3.
  vek::lapack::lasd3(nl, nr, sqre, k, d, q, ldq, dsigma, u, ldu, u2, ldu2, vt, ldvt, vt2, ldvt2, idxc, ctot, z, info);
}
