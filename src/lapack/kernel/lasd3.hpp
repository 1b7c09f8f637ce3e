// The last stage of one merge of the divide-and-conquer SVD (?LASD3): the K singular values from
// the secular-equation kernel (through its exported name), the weights recomputed from the roots,
// the inner singular vectors, and the block products with the halves' vectors that leave out the
// zero blocks marked by the grouping CTOT. Arguments are checked; a bad one is reported through
// vek_serv_xerbla with its positive number. The poles are guarded as lamc3(x, x) - x, a real call
// so that the compiler cannot fold it.
#pragma once

#include <cmath>

#include "common/inline.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"

extern "C" {
// lasd3 reaches the root finder through these symbols and not through the lasd4 template. delta
// and work are outputs of n entries each, which lasd3 points straight at columns of U and VT.
VEK_API void vek_lapack_ps_qj_slasd4(const vek::i64* n, const vek::i64* i, const float* d, const float* z, float* delta,
                                     const float* rho, float* sigma, float* work, vek::i64* info);
VEK_API void vek_lapack_ps_qj_dlasd4(const vek::i64* n, const vek::i64* i, const double* d, const double* z,
                                     double* delta, const double* rho, double* sigma, double* work, vek::i64* info);
}

namespace vek::lapack {

// The core routines of one precision, under one set of names.
template <class R>
struct core;
// The primary template has no body, so lasd3 for any type other than float and double fails to
// compile. The wrappers fix the letters and their lengths, which lets lasd3 be written once.
template <>
struct core<float> {
  // Six characters, matching the length 6 that lasd3 hands to vek_serv_xerbla; the two must change
  // together.
  static constexpr const char* name = "SLASD3";
  static float lamc3(const float* a, const float* b) { return vek_lapack_slamc3(a, b); }
  static void copy(const i64* n, const float* x, const i64* ix, float* y, const i64* iy) {
    vek_blas_scopy(n, x, ix, y, iy);
  }
  static float nrm2(const i64* n, const float* x, const i64* ix) { return vek_blas_snrm2(n, x, ix); }
  static void lascl(const char* t, const i64* kl, const i64* ku, const float* f, const float* to, const i64* m,
                    const i64* n, float* a, const i64* lda, i64* info) {
    vek_lapack_slascl(t, kl, ku, f, to, m, n, a, lda, info, 1);
  }
  // lasd3 passes the magnitude first and the value that supplies the sign second.
  static float sign(const float* a, const float* b) { return vek_serv_s_sign(a, b); }
  static void gemm(const i64* m, const i64* n, const i64* k, const float* alpha, const float* a, const i64* lda,
                   const float* b, const i64* ldb, const float* beta, float* c, const i64* ldc) {
    vek_blas_sgemm("N", "N", m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
  }
  static void lacpy(const i64* m, const i64* n, const float* a, const i64* lda, float* b, const i64* ldb) {
    vek_lapack_slacpy("F", m, n, a, lda, b, ldb, 1);
  }
  static void lasd4(const i64* n, const i64* i, const float* d, const float* z, float* delta, const float* rho,
                    float* sigma, float* work, i64* info) {
    vek_lapack_ps_qj_slasd4(n, i, d, z, delta, rho, sigma, work, info);
  }
};
template <>
struct core<double> {
  static constexpr const char* name = "DLASD3";
  static double lamc3(const double* a, const double* b) { return vek_lapack_dlamc3(a, b); }
  static void copy(const i64* n, const double* x, const i64* ix, double* y, const i64* iy) {
    vek_blas_dcopy(n, x, ix, y, iy);
  }
  static double nrm2(const i64* n, const double* x, const i64* ix) { return vek_blas_dnrm2(n, x, ix); }
  static void lascl(const char* t, const i64* kl, const i64* ku, const double* f, const double* to, const i64* m,
                    const i64* n, double* a, const i64* lda, i64* info) {
    vek_lapack_dlascl(t, kl, ku, f, to, m, n, a, lda, info, 1);
  }
  static double sign(const double* a, const double* b) { return vek_serv_d_sign(a, b); }
  static void gemm(const i64* m, const i64* n, const i64* k, const double* alpha, const double* a, const i64* lda,
                   const double* b, const i64* ldb, const double* beta, double* c, const i64* ldc) {
    vek_blas_dgemm("N", "N", m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
  }
  static void lacpy(const i64* m, const i64* n, const double* a, const i64* lda, double* b, const i64* ldb) {
    vek_lapack_dlacpy("F", m, n, a, lda, b, ldb, 1);
  }
  static void lasd4(const i64* n, const i64* i, const double* d, const double* z, double* delta, const double* rho,
                    double* sigma, double* work, i64* info) {
    vek_lapack_ps_qj_dlasd4(n, i, d, z, delta, rho, sigma, work, info);
  }
};

// The poles and z are prepared first, then one lasd4 call per root fills column j of U and VT with
// d_i - sigma_j and d_i + sigma_j. The weights and the inner vectors come from those columns. Q
// serves twice: it holds the left inner vectors until U is formed, then the right ones for VT, so
// the two halves cannot be swapped or merged. On return q, z, dsigma and possibly vt2 are
// overwritten.
template <class R>
void lasd3(const i64* nl_, const i64* nr_, const i64* sqre_, const i64* k_, R* d, R* q, const i64* ldq_, R* dsigma,
           R* u, const i64* ldu_, const R* u2, const i64* ldu2_, R* vt, const i64* ldvt_, R* vt2, const i64* ldvt2_,
           const i64* idxc, const i64* ctot, R* z, i64* info) {
  using C = core<R>;
  const i64 nl = *nl_, nr = *nr_, sqre = *sqre_, k = *k_, ldq = *ldq_, ldu = *ldu_, ldu2 = *ldu2_, ldvt = *ldvt_,
            ldvt2 = *ldvt2_;
  i64 code = 0;
  if (nl < 1)
    code = -1;
  else if (nr < 1)
    code = -2;
  else if (sqre != 0 && sqre != 1)
    code = -3;
  // For nl = 2, nr = 3, sqre = 1 this gives n = 6 and m = 7. The second chain of checks runs even
  // if the first found an error, so a later position replaces an earlier one.
  const i64 n = nl + nr + 1, m = n + sqre;
  if (k < 1 || k > n)
    code = -4;
  else if (ldq < k)
    code = -7;
  else if (ldu < n)
    code = -10;
  else if (ldu2 < n)
    code = -12;
  else if (ldvt < m)
    code = -14;
  else if (ldvt2 < m)
    code = -16;
  *info = code;
  if (code != 0) {
    const i64 position = -code;
    vek_serv_xerbla(C::name, &position, 6);
    return;
  }
  // The core takes scalars by address, so the constants need storage.
  static const i64 one = 1, zero = 0;
  static const R r_one = 1, r_zero = 0;
  const i64 n_ = n, m_ = m;
  // Indices run from 1 and columns are contiguous: Q(2, 1) is q[1]. U2 and VT2 give pointers
  // because they mostly mark the start of a block.
  const auto Q = [&](i64 i, i64 j) -> R& { return q[(i - 1) + (j - 1) * ldq]; };
  const auto U = [&](i64 i, i64 j) -> R& { return u[(i - 1) + (j - 1) * ldu]; };
  const auto VT = [&](i64 i, i64 j) -> R& { return vt[(i - 1) + (j - 1) * ldvt]; };
  const auto U2 = [&](i64 i, i64 j) -> const R* { return u2 + (i - 1) + (j - 1) * ldu2; };
  const auto VT2 = [&](i64 i, i64 j) -> R* { return vt2 + (i - 1) + (j - 1) * ldvt2; };

  // One value needs no root finding: it is |z1|, and a negative sign moves into the left vector.
  // With z1 = -3, d1 is 3 and U's column is the negated column of U2. A zero z1 also takes the
  // negating branch.
  if (k == 1) {
    d[0] = std::fabs(z[0]);
    C::copy(&m_, VT2(1, 1), ldvt2_, &VT(1, 1), ldvt_);
    if (z[0] > 0) {
      C::copy(&n_, U2(1, 1), &one, &U(1, 1), &one);
    } else {
      for (i64 i = 1; i <= n; ++i) U(i, 1) = -*U2(i, 1);
    }
    return;
  }
  // With IEEE arithmetic 2x is exact, so the pole keeps its value unless the doubling overflows.
  for (i64 i = 0; i < k; ++i) dsigma[i] = C::lamc3(&dsigma[i], &dsigma[i]) - dsigma[i];
  // The weights are recomputed below without their signs, so the original z waits in Q's first
  // column, which must stay untouched until then.
  C::copy(k_, z, &one, &Q(1, 1), &one);
  // z = (3, 4) gives the norm 5, the scaled z = (0.6, 0.8) and rho = 25.
  R rho = C::nrm2(k_, z, &one);
  C::lascl("G", &zero, &zero, &rho, &r_one, k_, &one, z, k_, info);
  rho = rho * rho;
  for (i64 j = 1; j <= k; ++j) {
    C::lasd4(k_, &j, dsigma, z, &U(1, j), &rho, &d[j - 1], &VT(1, j), info);
    // The first failing root ends the call with its info; U and VT then hold only raw differences
    // and sums.
    if (*info != 0) return;
  }
  const auto DS = [&](i64 i) { return dsigma[i - 1]; };
  // Each U * VT product is d_i^2 - sigma_j^2. The k products are divided by the k - 1 differences
  // d_i^2 - d_j^2 with j other than i, one pair at a time so the running product stays moderate.
  // For k = 3, i = 2 it starts with root 3, then pairs root 1 with pole 1 and root 2 with pole 3.
  for (i64 i = 1; i <= k; ++i) {
    R zi = U(i, k) * VT(i, k);
    for (i64 j = 1; j <= i - 1; ++j) zi = zi * ((U(i, j) * VT(i, j) / (DS(i) - DS(j))) / (DS(j) + DS(i)));
    for (i64 j = i; j <= k - 1; ++j) zi = zi * ((U(i, j) * VT(i, j) / (DS(i) - DS(j + 1))) / (DS(j + 1) + DS(i)));
    const R mag = std::sqrt(std::fabs(zi));
    z[i - 1] = C::sign(&mag, &Q(i, 1));
  }
  for (i64 i = 1; i <= k; ++i) {
    // VT(j, i) becomes z_j / (d_j^2 - sigma_i^2). U must be read here before the next line
    // replaces it.
    VT(1, i) = (z[0] / U(1, i)) / VT(1, i);
    // At a root the sum of z_j^2 / (d_j^2 - sigma_i^2) is -1, which is the first entry of the left
    // vector.
    U(1, i) = -1;
    for (i64 j = 2; j <= k; ++j) {
      VT(j, i) = (z[j - 1] / U(j, i)) / VT(j, i);
      U(j, i) = DS(j) * VT(j, i);
    }
    const R t = C::nrm2(k_, &U(1, i), &one);
    Q(1, i) = U(1, i) / t;
    // idxc holds positions from 1 and reorders the rows to match the grouped columns of U2; row 1
    // stays first.
    for (i64 j = 2; j <= k; ++j) Q(j, i) = U(idxc[j - 1], i) / t;
  }
  const i64 g1 = ctot[0], g2 = ctot[1], g3 = ctot[2];
  if (k == 2) {
    C::gemm(&n_, k_, k_, &r_one, u2, ldu2_, q, ldq_, &r_zero, u, ldu_);
  } else {
    // First column of the third group. With g1 = 2 and g2 = 3 it is 7: column 1 alone, 2-3, 4-6,
    // then 7 onwards.
    const i64 kt = 2 + g1 + g2;
    // The top nl rows use groups 1 and 3 only. The second product has beta = 1 to add to the
    // first; when group 1 is empty, the group 3 product must start from zero instead.
    if (g1 > 0) {
      C::gemm(nl_, k_, &g1, &r_one, U2(1, 2), ldu2_, &Q(2, 1), ldq_, &r_zero, u, ldu_);
      if (g3 > 0) C::gemm(nl_, k_, &g3, &r_one, U2(1, kt), ldu2_, &Q(kt, 1), ldq_, &r_one, u, ldu_);
    } else if (g3 > 0) {
      C::gemm(nl_, k_, &g3, &r_one, U2(1, kt), ldu2_, &Q(kt, 1), ldq_, &r_zero, u, ldu_);
    } else {
      C::lacpy(nl_, k_, u2, ldu2_, u, ldu_);
    }
    // Row nl + 1 is Q's first row as it stands, copied with the two leading dimensions as strides.
    C::copy(k_, &Q(1, 1), ldq_, &U(nl + 1, 1), ldu_);
    const i64 g23 = g2 + g3;
    // The bottom nr rows use groups 2 and 3, which are adjacent, so one product covers both.
    C::gemm(nr_, k_, &g23, &r_one, U2(nl + 2, 2 + g1), ldu2_, &Q(2 + g1, 1), ldq_, &r_zero, &U(nl + 2, 1), ldu_);
  }
  // Q is refilled transposed: row i is now the right vector of root i, ready to multiply VT2 from
  // the left.
  for (i64 i = 1; i <= k; ++i) {
    const R t = C::nrm2(k_, &VT(1, i), &one);
    Q(i, 1) = VT(1, i) / t;
    for (i64 j = 2; j <= k; ++j) Q(i, j) = VT(idxc[j - 1], i) / t;
  }
  if (k == 2) {
    C::gemm(k_, &m_, k_, &r_one, q, ldq_, vt2, ldvt2_, &r_zero, vt, ldvt_);
    return;
  }
  const i64 nl1 = nl + 1, g1p = 1 + g1;
  C::gemm(k_, &nl1, &g1p, &r_one, q, ldq_, vt2, ldvt2_, &r_zero, vt, ldvt_);
  {
    const i64 kt = 2 + g1 + g2;
    // Without a third group kt is k + 1, which may lie past the last row of VT2; the test keeps
    // the block start inside a column.
    if (kt <= ldvt2) C::gemm(k_, &nl1, &g3, &r_one, &Q(1, kt), ldq_, VT2(kt, 1), ldvt2_, &r_one, vt, ldvt_);
  }
  const i64 kt = g1 + 1;
  // Row 1 takes part in the right-hand columns too, so it is copied next to group 2 to make one
  // contiguous block. This overwrites the last entry of group 1, which is allowed only because the
  // left product has already used it. With g1 = 0 row 1 is adjacent already.
  if (kt > 1) {
    for (i64 i = 1; i <= k; ++i) Q(i, kt) = Q(i, 1);
    for (i64 j = nl + 2; j <= m; ++j) *VT2(kt, j) = *VT2(1, j);
  }
  const i64 cols = nr + sqre, depth = 1 + g2 + g3;
  C::gemm(k_, &cols, &depth, &r_one, &Q(1, kt), ldq_, VT2(kt, nl + 2), ldvt2_, &r_zero, &VT(1, nl + 2), ldvt_);
}

}  // namespace vek::lapack
