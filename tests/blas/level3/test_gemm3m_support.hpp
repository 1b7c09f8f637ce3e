// What the tests of the three-multiplication GEMM and of the real-by-complex GEMM share: one
// problem C := alpha*op(A)*op(B) + beta*C with seeded operands (A complex or real), the reference
// zgemm_/cgemm_ of the 64-bit-integer reference BLAS with a real A promoted to complex (+0
// imaginary parts), the comparison against it within a bound per element, and small helpers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace g3t {

using vt::i64;

template <class C>
using ref_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const C*, const C*, const i64*,
                    const C*, const i64*, const C*, C*, const i64*, size_t, size_t);

template <class C>
ref_fn<C>* reference_gemm() {
  return oracle::get<ref_fn<C>>(oracle::lib::ref64, sizeof(C) == 16 ? "zgemm_" : "cgemm_");
}

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

template <class R>
bool same_value(R x, R y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}
template <class C>
bool same_complex(C x, C y) {
  return same_value(x.re, y.re) && same_value(x.im, y.im);
}
template <class C>
bool is(C v, double re, double im) {
  return v.re == re && v.im == im;
}

// The core's test controls cleared before and after.
struct Reset {
  Reset() { vek_core_test_reset(); }
  ~Reset() { vek_core_test_reset(); }
};

// f() with the nth allocation from now on refused (0: the next vek_serv_check_ptr refuses its
// block instead), normal service restored afterwards.
template <class F>
auto refusing(int nth, const F& f) {
  if (nth == 0)
    vek_core_test_refuse_checks(1);
  else
    vek_core_test_fail_allocation(nth, 0);
  auto result = f();
  vek_core_test_refuse_checks(0);
  vek_core_test_fail_allocation(0, 0);
  return result;
}

// Typed-test names from the traits' name.
struct type_name {
  template <class P>
  static std::string GetName(int) {
    return P::name;
  }
};

// op(A) m x k (A of element type TA), op(B) k x n, C m x n, leading dimensions pad rows longer.
template <class TA, class C>
struct problem {
  using R = vt::real_of<C>;
  char ta, tb;
  i64 m, n, k, lda, ldb, ldc;
  C alpha, beta;
  std::vector<TA> a;
  std::vector<C> b, c;
  problem(char ta_, char tb_, i64 m_, i64 n_, i64 k_, C alpha_, C beta_, uint64_t seed, i64 pad = 3)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_), alpha(alpha_), beta(beta_) {
    const i64 ar = vt::transposed(ta) ? k : m, ac = vt::transposed(ta) ? m : k;
    const i64 br = vt::transposed(tb) ? n : k, bc = vt::transposed(tb) ? k : n;
    lda = std::max<i64>(ar, 1) + pad;
    ldb = std::max<i64>(br, 1) + pad;
    ldc = std::max<i64>(m, 1) + pad;
    a.resize(size_t(lda * std::max<i64>(ac, 1)));
    b.resize(size_t(ldb * std::max<i64>(bc, 1)));
    c.resize(size_t(ldc * std::max<i64>(n, 1)));
    vt::Rng rng(seed);
    rng.fill(a.data(), a.size());
    rng.fill(b.data(), b.size());
    rng.fill(c.data(), c.size());
  }
  // op(A)(i, l): conjugated for C when A is complex.
  TA op_a(i64 i, i64 l) const {
    const TA x = vt::transposed(ta) ? a[size_t(l + lda * i)] : a[size_t(i + lda * l)];
    if constexpr (std::is_same_v<TA, C>)
      return vt::conjugated(ta) ? C{x.re, -x.im} : x;
    else
      return x;
  }
  C op_b(i64 l, i64 j) const {
    const C x = vt::transposed(tb) ? b[size_t(j + ldb * l)] : b[size_t(l + ldb * j)];
    return vt::conjugated(tb) ? C{x.re, -x.im} : x;
  }
  std::string describe() const {
    return std::string(1, ta) + tb + " m=" + std::to_string(m) + " n=" + std::to_string(n) + " k=" +
           std::to_string(k) + " alpha=(" + std::to_string(alpha.re) + "," + std::to_string(alpha.im) + ") beta=(" +
           std::to_string(beta.re) + "," + std::to_string(beta.im) + ")";
  }
  template <class F>
  std::vector<C> run(F* f) const {
    std::vector<C> out = c;
    const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
    f(sa, sb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, out.data(), &ldc);
    return out;
  }
  std::vector<C> reference() const {
    std::vector<C> ac(a.size());
    for (size_t e = 0; e < a.size(); ++e) {
      if constexpr (std::is_same_v<TA, C>)
        ac[e] = a[e];
      else
        ac[e] = C{a[e], 0};
    }
    std::vector<C> out = c;
    const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
    reference_gemm<C>()(sa, sb, &m, &n, &k, &alpha, ac.data(), &lda, b.data(), &ldb, &beta, out.data(), &ldc, 1, 1);
    return out;
  }
  // got within product_bound(i, j) + 8*u*|beta||C(i, j)| of the reference (or of ref) in each
  // part, and the rows below m of C untouched.
  template <class Bound>
  void expect_near_reference(const std::vector<C>& got, const Bound& product_bound) const {
    expect_near(got, reference(), product_bound);
  }
  template <class Bound>
  void expect_near(const std::vector<C>& got, const std::vector<C>& ref, const Bound& product_bound) const {
    const double u = std::numeric_limits<R>::epsilon();
    const double bmag = std::fabs(beta.re) + std::fabs(beta.im);
    int bad = 0;
    for (i64 j = 0; j < n && bad < 5; ++j)
      for (i64 i = 0; i < ldc && bad < 5; ++i) {
        const size_t e = size_t(i + ldc * j);
        if (i >= m) {
          if (!vt::same_bits(got[e], c[e])) ++bad, ADD_FAILURE() << "row " << i << " outside C written; " << describe();
          continue;
        }
        const double cm = std::fabs(double(c[e].re)) + std::fabs(double(c[e].im));
        const double bound = product_bound(i, j) + 8 * u * bmag * cm + 1e-300;
        if (!(std::fabs(double(got[e].re) - double(ref[e].re)) <= bound) ||
            !(std::fabs(double(got[e].im) - double(ref[e].im)) <= bound)) {
          ++bad;
          ADD_FAILURE() << "(" << i << "," << j << ") got (" << got[e].re << "," << got[e].im << ") reference ("
                        << ref[e].re << "," << ref[e].im << ") bound " << bound << "; " << describe();
        }
      }
  }
};

}  // namespace g3t
