// Shared fixtures of the packed and band triangular tests (test_tp_*.cpp, test_tb_*.cpp): strided
// vectors with sentinels in their gaps, the packed index, values where association shows, and the
// complex arithmetic of the scalar models, written out in plain float, double and long double.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vek_test.hpp"

namespace tpt {

using vt::i64;

template <class T>
using part = vt::real_of<T>;

// n elements of a vector with increment inc in a guarded buffer; the gaps hold a sentinel.
template <class T>
struct strided {
  i64 n, inc;
  vt::Guarded<T> buf;
  static T sentinel() { return vt::make<T>(-777.25, 555.5); }
  strided(i64 n_, i64 inc_, size_t offset = 0)
      : n(n_), inc(inc_), buf(size_t(n_ == 0 ? 1 : 1 + (n_ - 1) * std::abs(inc_)), offset) {
    for (size_t i = 0; i < buf.size(); ++i) put(i64(i), sentinel());
  }
  // Elements move by memcpy: x may lie at an address that is not a multiple of its size.
  T read(i64 p) const {
    T v;
    std::memcpy(&v, buf.data() + p, sizeof(T));
    return v;
  }
  void put(i64 p, T v) { std::memcpy(buf.data() + p, &v, sizeof(T)); }
  i64 pos(i64 i) const { return inc > 0 ? (i - 1) * inc : (n - i) * -inc; }  // 1-based element i
  T* at(i64 i) { return buf.data() + pos(i); }
  void set(const std::vector<T>& v) {
    for (i64 i = 1; i <= n; ++i) put(pos(i), v[i - 1]);
  }
  std::vector<T> get() const {
    std::vector<T> v(n);
    for (i64 i = 1; i <= n; ++i) v[i - 1] = read(pos(i));
    return v;
  }
  bool gaps_intact() const {
    std::vector<bool> used(buf.size());
    for (i64 i = 1; i <= n; ++i) used[pos(i)] = true;
    for (size_t i = 0; i < buf.size(); ++i)
      if (!used[i] && !vt::same_bits(read(i64(i)), sentinel())) return false;
    return buf.canaries_intact();
  }
};

// Packed position (0-based) of A(i, j), 1-based indices inside the triangle.
inline i64 ppos(bool upper, i64 n, i64 i, i64 j) {
  return upper ? (i - 1) + j * (j - 1) / 2 : (i - 1) + (j - 1) * (2 * n - j) / 2;
}

// Values where the association of a sum shows: 1, 2^-30, +-2^30 and random ones (each part).
template <class T>
T tricky(vt::Rng& rng) {
  auto p = [&] {
    const double u = rng.uniform(0, 1);
    if (u < 0.2) return 1.0;
    if (u < 0.4) return std::ldexp(1.0, -30);
    if (u < 0.5) return std::ldexp(1.0, 30);
    if (u < 0.6) return -std::ldexp(1.0, 30);
    return rng.uniform(-2, 2);
  };
  const double re = p();
  return vt::make<T>(re, vt::is_complex<T> ? p() : 0.0);
}

// ---- complex arithmetic of the models ----
template <class C>
C cmul(C a, C b) {
  return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class C>
C cadd(C a, C b) {
  return C{a.re + b.re, a.im + b.im};
}
template <class C>
C csub(C a, C b) {
  return C{a.re - b.re, a.im - b.im};
}
template <class C>
C cconj(C a) {
  return C{a.re, -a.im};
}
// The quotient v / d: single complex in double, double complex in long double, each part rounded
// once.
template <class C>
C cdiv(C v, C d) {
  using W = std::conditional_t<sizeof(C) == 8, double, long double>;
  volatile W dr = d.re, di = d.im, vr = v.re, vi = v.im;
  volatile W s = dr * dr + di * di;
  volatile W re = (vr * dr + vi * di) / s, im = (vi * dr - vr * di) / s;
  return C{part<C>(re), part<C>(im)};
}
template <class T>
bool same(T a, T b) {
  return vt::same_bits(a, b);
}

const i64 incs[] = {1, -1, 2, -3};

}  // namespace tpt
