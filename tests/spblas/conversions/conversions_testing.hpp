// The sparse format conversions as the tests reach them: the argument lists of both integer
// builds, the entries by name, and small helpers for the tables of cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace conv_testing {

template <class T, class I>
struct api {
  using csrcoo = void(const I*, const I*, T*, I*, I*, I*, T*, I*, I*, I*);
  using csrcsc = void(const I*, const I*, T*, I*, I*, T*, I*, I*, I*);
  using csrdia = void(const I*, const I*, T*, I*, I*, T*, const I*, I*, I*, T*, I*, I*, I*);
  using csrsky = void(const I*, const I*, T*, I*, I*, T*, I*, I*);
  using dnscsr = void(const I*, const I*, const I*, T*, const I*, T*, I*, I*, I*);
  using csrbsr = void(const I*, const I*, const I*, const I*, T*, I*, I*, T*, I*, I*, I*);
  using sortrow = void(const I*, const I*, const I*, I*, T*);
  using zeros = void(T*, const I*);

  static std::string prefix() { return sizeof(I) == 8 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_"; }
  static std::string conversion(const char* conv) { return prefix() + "vek_" + vt::value<T>::letter + conv; }
  template <class F>
  static F* get(const std::string& name) {
    return vt::fn<F>(name.c_str());
  }
  static csrcoo* coo() { return get<csrcoo>(conversion("csrcoo")); }
  static csrcsc* csc() { return get<csrcsc>(conversion("csrcsc")); }
  static csrdia* dia() { return get<csrdia>(conversion("csrdia")); }
  static csrsky* sky() { return get<csrsky>(conversion("csrsky")); }
  static dnscsr* dns() { return get<dnscsr>(conversion("dnscsr")); }
  static csrbsr* bsr() { return get<csrbsr>(conversion("csrbsr")); }
  // sortrow and zeros skip conversion(), since their names carry no second "vek_" before the type
  // letter.
  static sortrow* sort() { return get<sortrow>(prefix() + vt::value<T>::letter + "sortrow"); }
  static zeros* zero() { return get<zeros>(prefix() + vt::value<T>::letter + "zeros"); }
};

// A job array of the build's width (entries past those given are 0).
template <class I>
std::vector<I> job(std::initializer_list<long long> entries) {
  // Room for eight entries; the writes below are unchecked, so callers must pass no more than
  // that.
  std::vector<I> j(8, 0);
  size_t k = 0;
  for (long long e : entries) j[k++] = static_cast<I>(e);
  return j;
}

template <class I>
std::vector<I> ints(std::initializer_list<long long> v) {
  std::vector<I> out;
  for (long long e : v) out.push_back(static_cast<I>(e));
  return out;
}

template <class T>
std::vector<T> reals(std::initializer_list<double> v) {
  std::vector<T> out;
  // A complex T gets -e as its second part: 2 becomes the pair 2, -2, and 0 becomes 0, -0.0.
  for (double e : v) out.push_back(vt::make<T>(e, vt::is_complex<T> ? -e : 0.0));
  return out;
}

template <class T>
bool same_values(const std::vector<T>& a, const std::vector<T>& b) {
  // Sizes must match first, because the loop indexes b by a's length.
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (!vt::same_bits(a[k], b[k])) return false;
  return true;
}

// Widens either build's indices so that one long long table can serve both.
template <class I>
std::vector<long long> wide(const std::vector<I>& v) {
  return std::vector<long long>(v.begin(), v.end());
}

// The two builds as the template argument of a typed test.
struct ilp64 {
  using index = std::int64_t;
};
struct lp64 {
  using index = std::int32_t;
};

}  // namespace conv_testing
