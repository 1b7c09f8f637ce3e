// Shared by the transposition and addition tests: the four value types behind one set of helpers,
// the element arithmetic written out plainly (the scalar model the kernels must match bit for
// bit), value fills with and without special values, and the OpenBLAS extensions used as oracles.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "oracles.hpp"
#include "trans/kernel/default/trans.h"
#include "vek_test.hpp"

namespace tt {

using u64 = std::uint64_t;

// The value types' facts (part type, complex or not, BLAS letter) come from vt::value.
using vt::make;

// ---- the model's arithmetic ----
template <class R> R mul(R a, R x) requires std::is_floating_point_v<R> { return a * x; }
inline vek_complex8 mul(vek_complex8 a, vek_complex8 x) { return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re}; }
inline vek_complex16 mul(vek_complex16 a, vek_complex16 x) { return {a.re * x.re - a.im * x.im, a.re * x.im + a.im * x.re}; }
template <class R> R add(R a, R b) requires std::is_floating_point_v<R> { return a + b; }
inline vek_complex8 add(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
inline vek_complex16 add(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }
template <class T> T conj(T x) {
  if constexpr (vt::is_complex<T>) {
    auto im = x.im;
    using P = decltype(im);
    using U = std::conditional_t<sizeof(P) == 4, std::uint32_t, std::uint64_t>;
    U bits;
    std::memcpy(&bits, &im, sizeof bits);
    bits ^= U(1) << (8 * sizeof(U) - 1);
    std::memcpy(&im, &bits, sizeof bits);
    return T{x.re, im};
  } else {
    return x;
  }
}
template <class T> bool is_one(T a) {
  if constexpr (vt::is_complex<T>) return a.re == 1 && a.im == 0;
  else return a == 1;
}

inline char up(char c) { return static_cast<char>(c & ~0x20); }

// Operation of a transposition letter for the type: 'N', 'R', 'T', 'C' or 0 when invalid (real
// types read R as N and C as T).
template <class T> char op_of(char trans) { return vt::matop_of(trans, vt::is_complex<T>); }
inline bool transposes(char o) { return o == 'T' || o == 'C'; }
inline bool conjugates(char o) { return o == 'R' || o == 'C'; }

// ---- values ----
template <class T>
std::vector<T> random_values(u64 count, std::uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<T> v(count);
  rng.fill(v.data(), count, -2.0, 2.0);
  return v;
}

// Bit patterns that arithmetic would change: a NaN with a payload, negative zero, infinities.
template <class T>
void sprinkle_specials(std::vector<T>& v) {
  using P = vt::real_of<T>;
  using U = std::conditional_t<sizeof(P) == 4, std::uint32_t, std::uint64_t>;
  U nan_bits = sizeof(P) == 4 ? U(0x7fc12345u) : U(0x7ff8000000abcdefull);
  P nan;
  std::memcpy(&nan, &nan_bits, sizeof nan);
  const P specials[] = {nan, P(-0.0), std::numeric_limits<P>::infinity(), -std::numeric_limits<P>::infinity(), P(0.0)};
  P* p = reinterpret_cast<P*>(v.data());
  const u64 parts = v.size() * sizeof(T) / sizeof(P);
  for (u64 i = 0; i < parts; i += 7) p[i] = specials[(i / 7) % 5];
}

template <class T>
::testing::AssertionResult same_array(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (u64 i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0)
      return ::testing::AssertionFailure() << "element " << i << ": got " << vt::hex(got[i]) << ", want " << vt::hex(want[i]);
  return ::testing::AssertionSuccess();
}

// Values equal within a relative tolerance (zeros of either sign equal), for peers whose rounding
// may differ (a fused multiply-add in a complex product).
template <class T>
::testing::AssertionResult near_array(const std::vector<T>& got, const std::vector<T>& want, double tol) {
  using P = vt::real_of<T>;
  const P* g = reinterpret_cast<const P*>(got.data());
  const P* w = reinterpret_cast<const P*>(want.data());
  const u64 parts = got.size() * sizeof(T) / sizeof(P);
  for (u64 i = 0; i < parts; ++i) {
    const double d = std::fabs(double(g[i]) - double(w[i]));
    if (!(d <= tol * (1.0 + std::fabs(double(w[i])))))
      return ::testing::AssertionFailure() << "part " << i << ": got " << g[i] << ", want " << w[i];
  }
  return ::testing::AssertionSuccess();
}

template <class T> double tolerance() { return sizeof(vt::real_of<T>) == 4 ? 1e-6 : 1e-14; }

// ---- OpenBLAS extensions (Fortran interface, 32-bit integers, scalars by address) ----
template <class T>
using ob_omatcopy = void(const char*, const char*, const int*, const int*, const T*, const T*, const int*, T*, const int*);
template <class T>
using ob_imatcopy = void(const char*, const char*, const int*, const int*, const T*, T*, const int*, const int*);
template <class T>
using ob_geadd = void(const int*, const int*, const T*, const T*, const int*, const T*, T*, const int*);

template <class T>
ob_omatcopy<T>* openblas_omatcopy() {
  const std::string name = std::string(1, vt::value<T>::letter) + "omatcopy_";
  return oracle::get<ob_omatcopy<T>>(oracle::lib::openblas, name.c_str());
}
template <class T>
ob_imatcopy<T>* openblas_imatcopy() {
  const std::string name = std::string(1, vt::value<T>::letter) + "imatcopy_";
  return oracle::get<ob_imatcopy<T>>(oracle::lib::openblas, name.c_str());
}
template <class T>
ob_geadd<T>* openblas_geadd() {
  const std::string name = std::string(1, vt::value<T>::letter) + "geadd_";
  return oracle::get<ob_geadd<T>>(oracle::lib::openblas, name.c_str());
}

// The library's entries of one type, found by name through the loader.
template <class T>
void* entry(const std::string& suffix) {
  const std::string name = "vek_trans_qj_vek_" + std::string(1, vt::value<T>::letter) + suffix;
  return vt::kernel_or_die(name.c_str());
}
template <class T>
void* sq_entry(const std::string& suffix) {
  const std::string name = "vek_trans_qj_" + std::string(1, vt::value<T>::letter) + suffix;
  return vt::kernel_or_die(name.c_str());
}

template <class T> using omatcopy_fn = void(char, char, u64, u64, T, const T*, u64, T*, u64);
template <class T> using omatcopy2_fn = void(char, char, u64, u64, T, const T*, u64, u64, T*, u64, u64);
template <class T> using imatcopy_fn = void(char, char, u64, u64, T, T*, u64, u64);
template <class T> using omatadd_fn = void(char, char, char, u64, u64, T, const T*, u64, T, const T*, u64, T*, u64);
template <class T> using sqtrans_fn = std::int32_t(T*, u64, u64);
template <class T> using team_fn = void(u64, T*, u64, std::int32_t, std::int32_t);

using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;

struct TypeNames {
  template <class T>
  static std::string GetName(int) {
    return std::string(1, vt::value<T>::letter);
  }
};

}  // namespace tt
