// Shared pieces of the symmetric, Hermitian and band kernel tests: random symmetric or Hermitian
// matrices, their full, packed and band storages with NaN in every position a kernel must not read
// (the other triangle, the imaginary parts of a Hermitian diagonal, band corners and rows beyond
// the band, the packed tail), strided vectors with NaN between their elements, and the rounding
// bound against the reference BLAS.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level2/symv_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace symt {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;
template <class T>
using R = vt::real_of<T>;

template <class T>
T nan_value() {
  const R<T> q = std::numeric_limits<R<T>>::quiet_NaN();
  return vt::make<T>(q, q);
}
template <class T>
bool is_nan(const T& v) {
  return std::isnan(vt::re(v)) || std::isnan(vt::im(v));
}
template <class T>
double mag(const T& v) {
  return std::fabs(double(vt::re(v))) + std::fabs(double(vt::im(v)));
}
template <class T>
T conj_of(const T& v) {
  if constexpr (vt::is_complex<T>)
    return T{v.re, -v.im};
  else
    return v;
}

// A random n-by-n symmetric (Hermitian) matrix, column major, zero outside the band of width k;
// the values avoid exact zeros; a Hermitian diagonal is real.
template <class T>
std::vector<T> random_matrix(vt::Rng& rng, i64 n, i64 k) {
  std::vector<T> m(size_t(n * n), vt::make<T>(0, 0));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i <= j; ++i) {
      if (j - i > k) continue;
      T v = vt::make<T>(rng.uniform(0.25, 1.0) * (rng.uniform() < 0 ? -1 : 1), rng.uniform(0.25, 1.0));
      if (i == j) v = vt::make<T>(vt::re(v), 0);
      m[size_t(i + j * n)] = v;
      m[size_t(j + i * n)] = conj_of(v);
    }
  return m;
}

enum class storage { full, packed, band };

// The uplo triangle of m in a storage, NaN everywhere else; a Hermitian diagonal gets a NaN
// imaginary part. lda counts elements (ignored for packed storage, which gets a 3-element NaN
// tail).
template <class T>
std::vector<T> store(const std::vector<T>& m, i64 n, i64 k, storage s, bool upper, i64 lda) {
  const T poison = nan_value<T>();
  auto diag = [&](T v) {
    if constexpr (vt::is_complex<T>) v.im = poison.im;
    return v;
  };
  std::vector<T> a;
  if (s == storage::packed) {
    a.assign(size_t(n * (n + 1) / 2 + 3), poison);
    size_t p = 0;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) a[p++] = i == j ? diag(m[size_t(i + j * n)]) : m[size_t(i + j * n)];
    return a;
  }
  a.assign(size_t(std::max<i64>(1, lda * std::max<i64>(n, 1))), poison);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i) {
      if (upper ? i > j : i < j) continue;
      if (s == storage::band && std::abs(i - j) > k) continue;
      const i64 row = s == storage::full ? i : upper ? k + i - j : i - j;
      a[size_t(row + j * lda)] = i == j ? diag(m[size_t(i + j * n)]) : m[size_t(i + j * n)];
    }
  return a;
}

// A strided vector of the logical values v (element 0 at the far end for a negative increment),
// with fill in the gaps.
template <class T>
std::vector<T> spread(const std::vector<T>& v, i64 inc, T fill) {
  const i64 n = i64(v.size());
  std::vector<T> out(size_t(std::max<i64>(1, 1 + (n - 1) * std::abs(inc))), fill);
  for (i64 i = 0; i < n; ++i) out[size_t(inc > 0 ? i * inc : (i - n + 1) * inc)] = v[size_t(i)];
  return out;
}
template <class T>
std::vector<T> gather(const std::vector<T>& s, i64 n, i64 inc) {
  std::vector<T> v(static_cast<size_t>(n));
  for (i64 i = 0; i < n; ++i) v[size_t(i)] = s[size_t(inc > 0 ? i * inc : (i - n + 1) * inc)];
  return v;
}
template <class T>
std::vector<T> random_vector(vt::Rng& rng, i64 n) {
  std::vector<T> v(static_cast<size_t>(n));
  for (auto& e : v) e = vt::make<T>(rng.uniform(0.25, 1.0) * (rng.uniform() < 0 ? -1 : 1), rng.uniform(-1.0, 1.0));
  return v;
}

template <class T>
double eps() {
  return std::numeric_limits<R<T>>::epsilon();
}

// A guarded copy of v at a byte offset.
template <class T>
struct placed {
  vt::Guarded<T> g;
  placed(const std::vector<T>& v, size_t offset) : g(v.size(), offset) { g.assign(v); }
  T* data() { return g.data(); }
  std::vector<T> values() const { return g.values(); }
};

}  // namespace symt
