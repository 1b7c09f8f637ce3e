// What the models of the left-side single-complex TRMM and TRSM column kernels share: the
// kernels' arithmetic (rounded products, the widened quotient), the two-lane summation with its
// decision address, and the sweep over diagonals, sizes, leading dimensions and placements that
// compares a kernel with its model bit for bit.
#ifndef VEK_TEST_CTR_LEFT_MODEL_HPP
#define VEK_TEST_CTR_LEFT_MODEL_HPP

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "vek_test.hpp"

namespace ctr_left_model {

using i64 = std::int64_t;
using C = vek_complex8;
using kernel_t = void(VEK_CTRI_LEFT_ARGS(C));

// The kernels' arithmetic: four rounded products, then one difference and one sum; conjugation
// flips the sign of the imaginary part.
inline C mul(C x, C y) {
  const float rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
  return {rr - ii, ri + ir};
}
inline C add(C x, C y) { return {x.re + y.re, x.im + y.im}; }
inline C conj(C x) { return {x.re, -x.im}; }

inline C sub(C x, C y) { return {x.re - y.re, x.im - y.im}; }

// The widened quotient s/d: both in double, q = dr*dr + di*di, each part's numerator over q, each
// part rounded once to single.
inline C divide(C s, C d) {
  const double sr = s.re, si = s.im, dr = d.re, di = d.im;
  const double q = dr * dr + di * di;
  return {float((sr * dr + si * di) / q), float((si * dr - sr * di) / q)};
}

// The two-lane summation: terms t[0..L) applied to s (added, or subtracted when `minus`), split
// by the decision address x and the minimum M; the second partial value starts at +0 and the two
// are added at the end.
inline C two_lane(C s, const std::vector<C>& t, std::uintptr_t x, i64 minimum, bool minus = false) {
  const i64 L = static_cast<i64>(t.size());
  auto apply = [&](C v, C term) { return minus ? sub(v, term) : add(v, term); };
  auto plain = [&](C v, i64 from) {
    for (i64 q = from; q < L; ++q) v = apply(v, t[q]);
    return v;
  };
  if (L < minimum || x % 8 != 0) return plain(s, 0);
  const i64 h = x % 16 == 8 ? 1 : 0;
  if (L < minimum + h) return plain(s, 0);
  if (h) s = apply(s, t[0]);
  C u[2] = {s, {0.0f, 0.0f}};
  const i64 v = (L - h) - ((L - h) % minimum);
  for (i64 q = 0; q < v; ++q) u[q % 2] = apply(u[q % 2], t[h + q]);
  return plain(add(u[0], u[1]), h + v);
}

inline bool same_bits(C x, C y) { return std::memcmp(&x, &y, sizeof(C)) == 0; }

// One kernel call as the model sees it: the kernel's A, and B on entry at the kernel's own
// addresses (the decisions read them).
struct call {
  bool unit;
  i64 m, n, lda, ldb;
  const C* a;
  const C* b;
};

// Every (diag, m, n, lda, ldb, placement of A and B) of a sweep: A's unread triangle (and a unit
// diagonal) NaN, rows of B past m NaN; model(call) gives B', compared bit for bit with the
// kernel's. `lower` names the triangle the kernel reads; `well_conditioned` gives the diagonal a
// modulus of 1 to 2 and the rest entries below 1/m (for solves).
template <class Model>
void sweep(const char* name, bool lower, bool well_conditioned, Model model) {
  auto* const kernel = vt::fn<kernel_t>(name);
  ASSERT_NE(kernel, nullptr) << name;
  const bool quick = std::getenv("VEK_EMULATED") != nullptr;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  vt::Rng rng(4096);
  const std::vector<i64> orders =
      quick ? std::vector<i64>{1, 2, 5, 8, 11} : std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  for (bool unit : {false, true})
    for (i64 m : orders)
      for (i64 n : {5, 9})
        for (i64 lda_extra : {0, 1})
          for (i64 ldb_extra : {0, 1})
            for (size_t a_off : {0, 8, 4})
              for (size_t b_off : {0, 8, 4}) {
                const i64 lda = m + lda_extra, ldb = m + ldb_extra;
                vt::Guarded<C> a(static_cast<size_t>(lda * m), a_off), b(static_cast<size_t>(ldb * (n - 1) + m), b_off);
                const double scale = well_conditioned ? 1.0 / double(m) : 1.0;
                for (i64 k = 0; k < m; ++k)
                  for (i64 i = 0; i < lda; ++i) {
                    const bool off = i < m && (lower ? i > k : i < k);
                    if (off)
                      a[i + k * lda] = {float(scale * rng.uniform()), float(scale * rng.uniform())};
                    else if (i == k && !unit)
                      a[i + k * lda] = well_conditioned ? C{float(1.0 + rng.uniform(0, 1)), float(0.5 * rng.uniform())}
                                                        : C{float(rng.uniform()), float(rng.uniform())};
                    else
                      a[i + k * lda] = {nan, nan};
                  }
                for (size_t e = 0; e < b.size(); ++e) b[e] = {float(rng.uniform()), float(rng.uniform())};
                for (i64 j = 0; j + 1 < n; ++j)
                  for (i64 i = m; i < ldb; ++i) b[i + j * ldb] = {nan, nan};  // rows past m: untouched
                // The signs of zero: a(0,0) = 1 and b(0,j) = (-0, -0) make a bare diagonal product
                // (+0, -0), whose sign some paths change by adding +0.
                if (lda_extra == 1 && !unit) {
                  a[0] = {1.0f, 0.0f};
                  for (i64 j = 0; j < n; ++j) b[j * ldb] = {-0.0f, -0.0f};
                }
                const std::vector<C> before = b.values();
                std::vector<C> want;
                {
                  vt::Guarded<C> at(b.size(), b_off);
                  at.assign(before);
                  want = model(call{unit, m, n, lda, ldb, a.data(), at.data()});
                }
                const char d = unit ? 'U' : 'N';
                kernel(&d, &m, &n, a.data(), &lda, b.data(), &ldb);
                ASSERT_TRUE(b.canaries_intact()) << name;
                for (size_t e = 0; e < want.size(); ++e)
                  ASSERT_TRUE(same_bits(b[e], want[e]))
                      << name << " diag " << d << " m " << m << " n " << n << " lda " << lda << " ldb " << ldb << " A+"
                      << a_off << " B+" << b_off << " element (" << e % ldb << ", " << e / ldb << "): got (" << b[e].re
                      << ", " << b[e].im << "), model (" << want[e].re << ", " << want[e].im << ")";
              }
}

}  // namespace ctr_left_model

#endif
