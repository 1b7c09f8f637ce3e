// The arithmetic of the tests' scalar models, written out plainly over the four value types, and
// the comparisons the tests of the LAPACK helpers share: a complex product is
// (ar*br - ai*bi, ar*bi + ai*br), differences and sums part by part, a real times a complex part
// by part; every operation rounded in the element precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "vek_test.hpp"

namespace model {

template <class T>
T mul(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else
    return a * b;
}
template <class T>
T add(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return T{a.re + b.re, a.im + b.im};
  else
    return a + b;
}
template <class T>
T sub(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return T{a.re - b.re, a.im - b.im};
  else
    return a - b;
}
template <class T>
T conj(T a, bool c = true) {
  if constexpr (vt::is_complex<T>)
    return c ? T{a.re, -a.im} : a;
  else
    return a;
}
template <class T>
T scale(T a, vt::real_of<T> s) {
  if constexpr (vt::is_complex<T>)
    return T{a.re * s, a.im * s};
  else
    return a * s;
}

// Every entry bit for bit (up to count entries).
template <class T>
::testing::AssertionResult same(const std::vector<T>& a, const std::vector<T>& b, size_t count = SIZE_MAX) {
  for (size_t i = 0; i < std::min(count, a.size()); ++i)
    if (!vt::same_bits(a[i], b[i]))
      return ::testing::AssertionFailure() << "entry " << i << ": " << vt::hex(a[i]) << " vs " << vt::hex(b[i]);
  return ::testing::AssertionSuccess();
}

// The largest difference of two arrays relative to the largest magnitude of the second.
template <class T>
double rel_diff(const std::vector<T>& a, const std::vector<T>& b) {
  double worst = 0, scale = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    worst = std::max(worst, std::abs(std::complex<double>(vt::re(a[i]) - vt::re(b[i]), vt::im(a[i]) - vt::im(b[i]))));
    scale = std::max(scale, std::abs(std::complex<double>(vt::re(b[i]), vt::im(b[i]))));
  }
  return worst / std::max(scale, 1e-300);
}

// count values of T with every part uniform in [-1, 1), from the seed.
template <class T>
std::vector<T> random_values(size_t count, uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<T> v(count);
  rng.fill(v.data(), count);
  return v;
}

}  // namespace model
