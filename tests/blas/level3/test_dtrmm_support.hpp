// Shared pieces of the double TRMM tests and of the packed drivers' tests in both precisions: the
// reference BLAS (64-bit integers) by full path, well-conditioned triangles with NaN outside the
// triangle (and on a unit diagonal), data without zeros, the dense op(A), the product bound
// |got - alpha*op(A)B| <= c*k*eps*|alpha|*(|op(A)||B|) against a long double product, and the
// packing of a triangle into packed column storage.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace dtrmm_testing {

using vt::i64;

template <class T>
using blas3_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*, const T*,
                      const i64*, T*, const i64*);

template <class T>
blas3_fn<T>* ref_trmm() {
  return oracle::get<blas3_fn<T>>(oracle::lib::ref64, std::is_same_v<T, double> ? "dtrmm_" : "strmm_");
}

template <class T>
inline const T nan_v = std::numeric_limits<T>::quiet_NaN();

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }
inline bool is(char c, char upper_letter) { return (c & 0xDF) == upper_letter; }

struct Case {
  char side, uplo, trans, diag;
  i64 m, n;
  double alpha;
  bool left() const { return is(side, 'L'); }
  bool upper() const { return is(uplo, 'U'); }
  bool transposed() const { return !is(trans, 'N'); }
  bool unit() const { return is(diag, 'U'); }
  i64 order() const { return left() ? m : n; }
  std::string text() const {
    return std::string({side, uplo, trans, diag}) + " m " + std::to_string(m) + " n " + std::to_string(n) + " alpha " +
           std::to_string(alpha);
  }
};

// Order k, leading dimension lda: diagonal entries of magnitude 1 to 2 with random signs,
// off-diagonal entries of magnitude at most 1/k, none zero; NaN elsewhere and on a unit diagonal.
template <class T>
std::vector<T> triangle(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<T> a(static_cast<size_t>(std::max<i64>(lda * k, 1)), nan_v<T>);
  const double off = 1.0 / static_cast<double>(std::max<i64>(k, 1));
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      T& v = a[i + j * lda];
      if (i == j)
        v = unit ? nan_v<T> : static_cast<T>((rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(1.0, 2.0));
      else if ((i < j) == upper)
        v = static_cast<T>(off * (rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.05, 1.0));
    }
  return a;
}

// Values in (-1, -1/16] or [1/16, 1): never zero, so the reference skips no multiplier.
template <class T>
void fill_nonzero(vt::Rng& rng, T* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const T v = static_cast<T>((rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.0625, 1.0));
    std::memcpy(p + i, &v, sizeof v);
  }
}

template <class T>
T get(const T* p, i64 i) {
  T v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// Entries of the product that break the bound; where the exact product is not finite the entry
// must not be finite either.
template <class T>
i64 product_breaks(const T* got, const T* b0, const Case& p, i64 ldb, const T* a, i64 lda, double c = 4.0) {
  const i64 k = p.order();
  std::vector<long double> op(static_cast<size_t>(k * k), 0.0L);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      long double v = 0;
      if (i == j)
        v = p.unit() ? 1.0L : a[i + j * lda];
      else if ((i < j) == p.upper())
        v = a[i + j * lda];
      (p.transposed() ? op[j + i * k] : op[i + j * k]) = v;
    }
  const double eps = std::numeric_limits<T>::epsilon() / 2;
  i64 breaks = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      long double s = 0, mag = 0;
      for (i64 l = 0; l < k; ++l) {
        const long double o = p.left() ? op[i + l * k] : op[l + j * k];
        const long double bv = p.left() ? get(b0, l + j * ldb) : get(b0, i + l * ldb);
        s += o * bv;
        mag += std::fabs(o * bv);
      }
      const long double want = p.alpha * s, g = get(got, i + j * ldb);
      if (!std::isfinite(want)) {
        if (std::isfinite(g)) ++breaks;
        continue;
      }
      if (!(std::fabs(g - want) <= c * k * eps * std::fabs(p.alpha) * mag + 1e-300L)) ++breaks;
    }
  return breaks;
}

// The triangle of order k (leading dimension lda) in packed column storage; the diagonal of a
// unit triangle is stored as NaN, which no routine may read.
template <class T>
std::vector<T> packed(const std::vector<T>& a, i64 k, i64 lda, bool upper) {
  std::vector<T> ap;
  for (i64 j = 0; j < k; ++j)
    for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : k); ++i) ap.push_back(a[i + j * lda]);
  if (ap.empty()) ap.push_back(nan_v<T>);
  return ap;
}

}  // namespace dtrmm_testing
