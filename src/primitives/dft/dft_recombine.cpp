// The recombination of an even real length N = 2M computed through a complex DFT of M points
// (tables: dft_tables.cpp). Neither kernel scales: the forward one returns X in Perm, the inverse
// one W = 2·Z, whose unnormalised inverse complex DFT read as N reals is N·x.
//
// Forward, in place on Z_0 … Z_{M−1}: positions 0, 1 get a + b, a − b from Z_0 = (a, b); for
// k = 1 … ⌊(M−1)/2⌋ ascending, (a1, b1) = Z_k, (a2, b2) = Z_{M−k}, A = a1 − a2, B = b1 + b2,
// P = α_k·B + β_k·A, Q = β_k·B − α_k·A, X_k = (a2 + P, Q − b2), X_{M−k} = (a1 − P, Q − b1).
// Inverse, src to dst (dst may be src): W_0 = (src_0 + src_1, src_0 − src_1); for the same k,
// (r1, i1) = X_k, (r2, i2) = X_{M−k}, S_r = r1 + r2, D_r = r1 − r2, S_i = i1 + i2, D_i = i1 − i2,
// U = (−s_k)·D_r − c_k·S_i, V = (−s_k)·S_i + c_k·D_r, W_k = (S_r + U, D_i + V),
// W_{M−k} = (S_r − U, V − D_i).
// The middle value of even M: double precision X_{M/2} = (Re Z, −Im Z) (forward, the imaginary
// part negated in place) and W_{M/2} = (2·Re X, −2·Im X) (inverse, a product with (2, −2));
// single precision likewise when M ≡ 2 (mod 4), while for M ≡ 0 (mod 4) its last full step of two
// k runs the general formula at k = M/2 (exact table entries there: α = +0, β = 0, c = +0,
// −s = −1), storing the k value first and the M−k value second. Each k reads its four inputs
// before it stores, and no k touches values another still has to read: in-place calls are safe.
// Every member computes in its own precision.
#include "common/vek_types.hpp"
#include "primitives/dft/dft_entries.h"

namespace vek::dft {
namespace {

// Entry k of a recombination table: (first, second) = (α, β) or (c, −s).
template <class R>
struct rec_view {
  const R* t;
  R first(int k) const {
    if constexpr (sizeof(R) == 8)
      return t[4 * ((k - 1) / 2) + (k - 1) % 2];
    else
      return t[2 * (k - 1)];
  }
  R second(int k) const {
    if constexpr (sizeof(R) == 8)
      return t[4 * ((k - 1) / 2) + 2 + (k - 1) % 2];
    else
      return t[2 * (k - 1) + 1];
  }
};

// The last k of the general formula, and whether the middle value follows by its own rule.
template <class R>
constexpr int general_last(int m) {
  if constexpr (sizeof(R) == 4)
    if (m % 4 == 0) return m / 2;
  return (m - 1) / 2;
}
template <class R>
constexpr bool middle_own_rule(int m) {
  return m % 2 == 0 && general_last<R>(m) < m / 2;
}

template <class R>
void forward_recombine(R* d, int m, const void* table) {
  if (m < 1) return;  // no point: nothing is read or written
  const rec_view<R> tab{static_cast<const R*>(table)};
  const R a = d[0], b = d[1];
  d[0] = a + b;
  d[1] = a - b;
  for (int k = 1; k <= general_last<R>(m); ++k) {
    const R a1 = d[2 * k], b1 = d[2 * k + 1], a2 = d[2 * (m - k)], b2 = d[2 * (m - k) + 1];
    const R al = tab.first(k), be = tab.second(k);
    const R A = a1 - a2, B = b1 + b2;
    const R P = al * B + be * A, Q = be * B - al * A;
    d[2 * k] = a2 + P;
    d[2 * k + 1] = Q - b2;
    d[2 * (m - k)] = a1 - P;
    d[2 * (m - k) + 1] = Q - b1;
  }
  if (middle_own_rule<R>(m)) d[m + 1] = -d[m + 1];
}

template <class R>
void inverse_recombine(const R* s, R* d, int m, const void* table) {
  if (m < 1) return;  // no point: nothing is read or written
  const rec_view<R> tab{static_cast<const R*>(table)};
  const R s0 = s[0], s1 = s[1];
  if (middle_own_rule<R>(m) && sizeof(R) == 8) {
    d[m] = s[m] * R(2);
    d[m + 1] = s[m + 1] * R(-2);
  }
  for (int k = 1; k <= general_last<R>(m); ++k) {
    const R r1 = s[2 * k], i1 = s[2 * k + 1], r2 = s[2 * (m - k)], i2 = s[2 * (m - k) + 1];
    const R c = tab.first(k), ns = tab.second(k);
    const R Sr = r1 + r2, Dr = r1 - r2, Si = i1 + i2, Di = i1 - i2;
    const R U = ns * Dr - c * Si, V = ns * Si + c * Dr;
    d[2 * k] = Sr + U;
    d[2 * k + 1] = Di + V;
    d[2 * (m - k)] = Sr - U;
    d[2 * (m - k) + 1] = V - Di;
  }
  if (middle_own_rule<R>(m) && sizeof(R) == 4) {
    d[m] = s[m] * R(2);
    d[m + 1] = s[m + 1] * R(-2);
  }
  d[0] = s0 + s1;
  d[1] = s0 - s1;
}

}  // namespace
}  // namespace vek::dft

VEK_API void zq_ownsrDftFwdRecombine_64f(double* data, int m, const void* table) {
  vek::dft::forward_recombine<double>(data, m, table);
}
VEK_API void zq_ownsrDftFwdRecombine_32f(float* data, int m, const void* table) {
  vek::dft::forward_recombine<float>(data, m, table);
}
VEK_API void zq_ownsrDftInvRecombine_64f(const double* src, double* dst, int m, const void* table) {
  vek::dft::inverse_recombine<double>(src, dst, m, table);
}
VEK_API void zq_ownsrDftInvRecombine_32f(const float* src, float* dst, int m, const void* table) {
  vek::dft::inverse_recombine<float>(src, dst, m, table);
}
