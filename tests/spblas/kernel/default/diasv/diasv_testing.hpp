// Helpers of the DIA solve tests: the member list as data, calls of both integer builds by name,
// a scalar model of each member's fixed order, and the diagonal search written from its
// definition.
//
//   member M{'s', 'n', 'l', 'n', false}     one line of diasv_members.hpp (diagonal: op n or c)
//   search_model(lower, unit, offsets)       the five outputs of the search
//   model_many<T>(M, A, m, pos, B, ldb, first, last)     columns first..last, the many-column rules
//   model_one<T>(M, A, m, pos, x)  and model_diagonal<T>(M, A, m, n, B, ldb)
//   call_many<T, Bld>(...), call_one<T, Bld>(...), call_diag_many / call_diag_one, call_search
//
// The model divides single-precision entries on the refined path with the estimate instruction
// itself (so an emulator's exact estimate is modelled too) and divides exactly when
// 0 < |d| < 2^-126 or 2^125 <= |d| < infinity.
#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/dia/dia_testing.hpp"
#include "spblas/kernel/default/diasv/diasv_members.hpp"
#include "vek_test.hpp"

namespace diasv_testing {

using namespace csr_testing;
using vt::i64;

// ---- storage: the DIA product tests' arrays (stride, offsets, values by row) ----
using dia_testing::dia;
using dia_testing::nan_v;

// ---- members ----
struct member {
  char v, op, tri, dg;
  bool diagonal;
  bool lower() const { return tri == 'l'; }
  bool unit() const { return dg == 'u'; }
  bool trans() const { return op != 'n'; }
  bool conj() const { return op == 'c'; }
  bool forward() const { return trans() != lower(); }
  std::string code() const {
    return diagonal ? std::string{v} + "dia1" + op + "d_n" : std::string{v} + "dia1" + op + "t" + tri + dg;
  }
  std::string name(const char* prefix, const char* form) const { return std::string(prefix) + code() + "f__" + form; }
};
#define DIASV_C(x) #x[0]
#define DIASV_TRI(V, op, tri, dg) member{DIASV_C(V), DIASV_C(op), DIASV_C(tri), DIASV_C(dg), false},
#define DIASV_DIAG(V, op) member{DIASV_C(V), DIASV_C(op), '_', 'n', true},
inline const member tri_members[] = {VEK_DIASV_TRI_MEMBERS(DIASV_TRI)};
inline const member diag_members[] = {VEK_DIASV_DIAG_MEMBERS(DIASV_DIAG)};
#undef DIASV_TRI
#undef DIASV_DIAG

template <class T>
std::vector<member> members_of(bool diagonal) {
  std::vector<member> out;
  if (diagonal) {
    for (const member& M : diag_members)
      if (M.v == vt::value<T>::letter) out.push_back(M);
  } else {
    for (const member& M : tri_members)
      if (M.v == vt::value<T>::letter) out.push_back(M);
  }
  return out;
}

// ---- the search, from its definition ----
struct positions {
  i64 of, ol, tf, tl, missing;
  bool operator==(const positions&) const = default;
};
inline positions search_model(bool lower, bool unit, const std::vector<i64>& off) {
  const i64 count = static_cast<i64>(off.size());
  i64 p = count + 1;
  for (i64 k = count; k >= 1; --k)
    if (off[static_cast<size_t>(k - 1)] >= 0) p = k;
  const bool found = p <= count && off[static_cast<size_t>(p - 1)] == 0;
  const i64 missing = !unit && !found ? -1 : 0;
  if (lower) return {1, p - 1, 1, p, missing};
  i64 f;
  if (unit && p <= count && !found) {
    f = p;
  } else if (found) {
    // The first later position with a positive offset, count when none.
    f = count;
    for (i64 k = count; k > p; --k)
      if (off[static_cast<size_t>(k - 1)] > 0) f = k;
  } else {
    f = std::min(p + 1, count);
  }
  return {f, count, p, count, missing};
}

// ---- arithmetic of the model ----
inline float estimate(float d) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d))); }
inline float refined_quotient(float x, float d) {
  const float a = std::fabs(d);
  if ((a > 0 && a < 0x1p-126f) || (a >= 0x1p125f && a <= std::numeric_limits<float>::max())) return x / d;
  const volatile float e = estimate(d);
  const volatile float de = d * e;
  const volatile float dee = de * e;
  const volatile float ee = e + e;
  const volatile float u = ee - dee;
  return x * u;
}
template <class T>
T model_quotient(T x, T g, bool refined) {
  if constexpr (std::is_same_v<T, float>) {
    return refined ? refined_quotient(x, g) : x / g;
  } else if constexpr (std::is_same_v<T, double>) {
    return x / g;
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    const double xr = x.re, xi = x.im, gr = g.re, gi = g.im;
    const double s = gr * gr + gi * gi;
    return T{static_cast<float>((xr * gr + xi * gi) / s), static_cast<float>((xi * gr - xr * gi) / s)};
  } else {
    const long double xr = x.re, xi = x.im, gr = g.re, gi = g.im;
    const long double s = gr * gr + gi * gi;
    const long double r = 1.0L / s;
    return T{static_cast<double>(r * (xr * gr + xi * gi)), static_cast<double>(r * (xi * gr - xr * gi))};
  }
}
// t - w*x with the product (wr*xr - wi*xi, wr*xi + wi*xr).
template <class T>
T model_step(T t, T w, T x) {
  return sub_v(t, mul_v(w, x));
}
template <class T>
T cj(T v, bool c) {
  return c ? conj_v(v) : v;
}

// The many-column and one-vector walks. refined(r, lo, L, j, n) says whether entry (r, column
// index j of n) of a block lo .. lo + L - 1 takes the refined path.
template <class T, class Refined>
void model_walk(const member& M, const dia<T>& A, i64 m, const positions& P, T* B, i64 ldb, i64 j0, i64 n,
                Refined&& refined) {
  if (m <= 0 || n < 1) return;
  const bool lower = M.lower();
  const i64 q = lower ? P.ol : P.of;
  const bool holds = q != 0 && P.of <= P.ol;
  i64 b = m;
  if (holds && A.offsets[static_cast<size_t>(q - 1)] != 0)
    b = lower ? -A.offsets[static_cast<size_t>(q - 1)] : A.offsets[static_cast<size_t>(q - 1)];
  i64 nb = m / b;
  if (m - nb * b > 0) ++nb;
  const i64 p = lower ? P.tl : P.tf;
  auto el = [&](i64 r, i64 j) -> T& { return B[(j0 + j - 1) * ldb + (r - 1)]; };
  for (i64 k = 1; k <= nb; ++k) {
    i64 lo, hi;
    if (M.forward()) lo = (k - 1) * b + 1, hi = k == nb ? m : k * b;
    else hi = m - (k - 1) * b, lo = k == nb ? 1 : m - k * b + 1;
    if (!M.unit())
      for (i64 r = lo; r <= hi; ++r)
        for (i64 j = 0; j < n; ++j)
          el(r, j) = model_quotient(el(r, j), cj(A.at(p, r), M.conj()), refined(r, lo, hi - lo + 1, j, n));
    if (k == nb || !holds) continue;
    std::vector<i64> ds;
    for (i64 d = P.of; d <= P.ol; ++d) ds.push_back(d);
    if (M.trans() && lower) std::reverse(ds.begin(), ds.end());
    for (i64 d : ds) {
      const i64 o = A.offsets[static_cast<size_t>(d - 1)];
      for (i64 s = lo; s <= hi; ++s) {
        const i64 t = M.trans() ? s + o : s - o;
        if (t < 1 || t > m) continue;
        const T w = cj(M.trans() ? A.at(d, s) : A.at(d, t), M.conj());
        for (i64 j = 0; j < n; ++j) el(t, j) = model_step(el(t, j), w, el(s, j));
      }
    }
  }
}

template <class T>
void model_many(const member& M, const dia<T>& A, i64 m, const positions& P, T* B, i64 ldb, i64 first, i64 last) {
  model_walk(M, A, m, P, B, ldb, first, last - first + 1,
             [](i64, i64, i64, i64 j, i64 n) { return std::is_same_v<T, float> && j < n / 4 * 4; });
}
template <class T>
void model_one(const member& M, const dia<T>& A, i64 m, const positions& P, T* x) {
  model_walk(M, A, m, P, x, 0, 1, 1,
             [](i64 r, i64 lo, i64 L, i64, i64) { return std::is_same_v<T, float> && r - lo < L / 4 * 4; });
}
template <class T>
void model_diagonal(const member& M, const dia<T>& A, i64 m, i64 n, T* B, i64 ldb) {
  for (i64 d = 1; d <= A.count(); ++d) {
    if (A.offsets[static_cast<size_t>(d - 1)] != 0 || n < 1 || m < 1) continue;
    for (i64 j = 0; j < n; ++j)
      for (i64 r = 1; r <= m; ++r) {
        T& e = B[j * ldb + r - 1];
        e = model_quotient(e, cj(A.at(d, r), M.conj()), std::is_same_v<T, float> && r - 1 < m / 8 * 8);
      }
  }
}

// ---- calls by name ----
template <class T, class I>
using many_fn = void(const I*, const I*, const I*, const T*, const I*, const I*, const void*, T*, const I*, const I*,
                     const I*, const I*, const I*);
template <class T, class I>
using one_fn = void(const I*, const T*, const I*, const I*, T*, const I*, const I*, const I*, const I*);
template <class T, class I>
using diag_many_fn = void(const I*, const I*, const T*, const I*, const I*, const I*, T*, const I*);
template <class T, class I>
using diag_one_fn = void(const I*, const T*, const I*, const I*, const I*, T*);
template <class I>
using search_fn = void(const I*, const I*, I*, I*, I*, I*, I*);

template <class B> using I_of = typename B::I;

template <class T>
const T* values_of(const dia<T>& A) {
  static const T none{};
  return A.values.empty() ? &none : A.values.data();
}

template <class T, class Bld>
void call_many(const member& M, const dia<T>& A, i64 m, const positions& P, T* B, i64 ldb, i64 first, i64 last) {
  using I = I_of<Bld>;
  const std::vector<I> off = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I f = static_cast<I>(first), l = static_cast<I>(last), mm = static_cast<I>(m), st = static_cast<I>(A.stride),
          ld = static_cast<I>(ldb), of = static_cast<I>(P.of), ol = static_cast<I>(P.ol), tf = static_cast<I>(P.tf),
          tl = static_cast<I>(P.tl);
  vt::fn<many_fn<T, I>>(M.name(Bld::prefix, "smout_par").c_str())(&f, &l, &mm, values_of(A), &st, off.data(), nullptr,
                                                                   B, &ld, &of, &ol, &tf, &tl);
}
template <class T, class Bld>
void call_one(const member& M, const dia<T>& A, i64 m, const positions& P, T* x) {
  using I = I_of<Bld>;
  const std::vector<I> off = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I mm = static_cast<I>(m), st = static_cast<I>(A.stride), of = static_cast<I>(P.of), ol = static_cast<I>(P.ol),
          tf = static_cast<I>(P.tf), tl = static_cast<I>(P.tl);
  vt::fn<one_fn<T, I>>(M.name(Bld::prefix, "svout_seq").c_str())(&mm, values_of(A), &st, off.data(), x, &of, &ol, &tf,
                                                                  &tl);
}
template <class T, class Bld>
void call_diag_many(const member& M, const dia<T>& A, i64 m, i64 n, T* B, i64 ldb) {
  using I = I_of<Bld>;
  const std::vector<I> off = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I mm = static_cast<I>(m), nn = static_cast<I>(n), st = static_cast<I>(A.stride), cnt = static_cast<I>(A.count()),
          ld = static_cast<I>(ldb);
  vt::fn<diag_many_fn<T, I>>(M.name(Bld::prefix, "smout_seq").c_str())(&mm, &nn, values_of(A), &st, off.data(), &cnt,
                                                                        B, &ld);
}
template <class T, class Bld>
void call_diag_one(const member& M, const dia<T>& A, i64 m, T* x) {
  using I = I_of<Bld>;
  const std::vector<I> off = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I mm = static_cast<I>(m), st = static_cast<I>(A.stride), cnt = static_cast<I>(A.count());
  vt::fn<diag_one_fn<T, I>>(M.name(Bld::prefix, "svout_seq").c_str())(&mm, values_of(A), &st, off.data(), &cnt, x);
}
template <class Bld>
positions call_search(bool lower, bool unit, const std::vector<i64>& offsets) {
  using I = I_of<Bld>;
  std::vector<I> off = narrow<I>(offsets);
  off.push_back(static_cast<I>(0x5a5a));  // past the end: a search reads no further than count
  const I count = static_cast<I>(offsets.size());
  I out[5] = {-7, -7, -7, -7, -7};
  const std::string name = std::string(Bld::prefix) + "find_diag_par_" + (lower ? "l" : "u") + (unit ? "u" : "n");
  vt::fn<search_fn<I>>(name.c_str())(off.data(), &count, &out[0], &out[1], &out[2], &out[3], &out[4]);
  return {out[0], out[1], out[2], out[3], out[4]};
}

// Bits equal, NaN equal to NaN part by part.
template <class T>
bool same(const T& a, const T& b) {
  if constexpr (vt::is_complex<T>) {
    auto part = [](auto x, auto y) { return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0; };
    return part(a.re, b.re) && part(a.im, b.im);
  } else {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
  }
}

// Every element the same (same()); the first that differs is reported.
template <class T>
void expect_same_all(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    if (!same(got[i], want[i])) {
      ADD_FAILURE() << what << " element " << i << ": " << re_of(got[i]) << "," << im_of(got[i]) << " want "
                    << re_of(want[i]) << "," << im_of(want[i]);
      return;
    }
}

}  // namespace diasv_testing
