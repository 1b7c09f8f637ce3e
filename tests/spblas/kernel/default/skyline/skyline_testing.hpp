// Helpers of the skyline tests: the member list as data, skyline matrices and their dense forms,
// calls of both integer builds by name, and a scalar model of each member's fixed order.
//
//   sky<T> A = random_sky<T>(rng, m, max_len, base)   profiles of random lengths 1 .. min(i, max_len)
//   A.lengths / A.ptr / A.values                       pointers from `base`, values profile by profile
//   dense_operator(code, A, agree, nonunit)            the m x m column-major matrix op that the
//                                                      product adds: C + alpha*op*B
//   dense_triangle(A, nonunit)                         R: row i holds profile i (lower, column-major)
//   call_product<T, Bld>(code, oa, ob, nonunit, m, n, alpha, A, B, ldb, C, ldc)
//   call_solve<T, Bld>(oa, ob, nonunit, m, A, x)
//   model_product / model_solve                         the order of the kernels, with the core's
//                                                      dots of the 64-bit build, the scalar real
//                                                      axpy and the core's complex axpy
//
// The model reads profiles the way the kernels do: a profile of length 0 or less is empty with a
// missing diagonal (its dot and axpy counts are 0, a non-unit solve divides by zero).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/diasv/diasv_testing.hpp"
#include "spblas/kernel/default/skyline/skyline_members.hpp"
#include "vek/blas.h"
#include "vek_test.hpp"

namespace skyline_testing {

using namespace csr_testing;
using vt::i64;

// ---- members ----
#define SKY_NAME(V, kind) std::string(#V) + "sky" #kind,
#define SKY_VALUE(V) VEK_SKYLINE_MEMBERS(SKY_NAME, V)
// The codes <letter>sky<kind> of every member, e.g. "dskymmgk".
inline const std::vector<std::string> member_codes = {VEK_SKYLINE_VALUES(SKY_VALUE)};
#undef SKY_VALUE
#undef SKY_NAME

template <class T>
std::vector<std::string> codes_of() {
  std::vector<std::string> out;
  for (const std::string& c : member_codes)
    if (c[0] == vt::value<T>::letter) out.push_back(c.substr(4));  // "mmgk", "mmkk", "mmsk", "svk"
  return out;
}

template <class T>
T nan_v() {
  const auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  return make<T>(q, q);
}

// ---- storage ----
template <class T>
struct sky {
  i64 m = 0;
  std::vector<i64> ptr;  // m + 1 entries
  std::vector<T> values;
  i64 len(i64 i) const { return ptr[static_cast<size_t>(i)] - ptr[static_cast<size_t>(i - 1)]; }
  i64 start(i64 i) const { return ptr[static_cast<size_t>(i - 1)] - ptr[0]; }
  // The value of profile i at index c of the other dimension (profile of length >= 1).
  T& at(i64 i, i64 c) { return values[static_cast<size_t>(start(i) + c - (i - len(i) + 1))]; }
  T& diagonal(i64 i) { return at(i, i); }
};

// Profiles of lengths 1 .. min(i, max_len), off-diagonal values of magnitude <= 0.5/max_len and
// diagonals of magnitude 1 to 2 with either sign (a well-conditioned triangle); pointers from base.
template <class T>
sky<T> random_sky(vt::Rng& rng, i64 m, i64 max_len, i64 base) {
  sky<T> A;
  A.m = m;
  A.ptr.push_back(base);
  for (i64 i = 1; i <= m; ++i) {
    const i64 top = std::min(i, max_len);
    const i64 len = 1 + static_cast<i64>(rng.uniform(0, 1) * static_cast<double>(top - 1) + 0.5);
    A.ptr.push_back(A.ptr.back() + std::min(len, top));
  }
  A.values.resize(static_cast<size_t>(A.ptr.back() - base));
  const double scale = 0.5 / static_cast<double>(std::max<i64>(1, max_len));
  for (i64 i = 1; i <= m; ++i) {
    for (i64 c = i - A.len(i) + 1; c < i; ++c)
      A.at(i, c) = make<T>(scale * rng.uniform(-1, 1), scale * rng.uniform(-1, 1));
    const double sign = rng.uniform(-1, 1) < 0 ? -1 : 1;
    A.diagonal(i) = make<T>(sign * rng.uniform(1, 2), rng.uniform(-0.5, 0.5));
  }
  return A;
}

// Dense m x m column-major R: row i holds profile i; the diagonal only when `diagonal` is set.
template <class T>
std::vector<T> dense_triangle(sky<T>& A, bool diagonal) {
  const i64 m = A.m;
  std::vector<T> R(static_cast<size_t>(m * m), make<T>(0, 0));
  for (i64 i = 1; i <= m; ++i)
    for (i64 c = i - A.len(i) + 1; c <= i; ++c)
      if (c < i || diagonal) R[static_cast<size_t>((c - 1) * m + (i - 1))] = A.at(i, c);
  return R;
}

// The matrix that member `code` applies: C := C + alpha*op*B.
template <class T>
std::vector<T> dense_operator(const std::string& code, sky<T>& A, bool agree, bool nonunit) {
  const i64 m = A.m;
  const std::vector<T> R = dense_triangle(A, nonunit && code != "mmkk");
  const std::vector<T> Rs = dense_triangle(A, false);
  std::vector<T> M(static_cast<size_t>(m * m));
  auto el = [m](const std::vector<T>& X, i64 r, i64 c) { return X[static_cast<size_t>(c * m + r)]; };
  for (i64 r = 0; r < m; ++r)
    for (i64 c = 0; c < m; ++c) {
      T v;
      if (code == "mmgk") v = agree ? el(R, r, c) : el(R, c, r);
      else if (code == "mmkk") v = agree ? sub_v(el(Rs, r, c), el(Rs, c, r)) : sub_v(el(Rs, c, r), el(Rs, r, c));
      else v = add_v(el(R, r, c), el(Rs, c, r));
      M[static_cast<size_t>(c * m + r)] = v;
    }
  return M;
}

// ---- calls by name ----
template <class T, class I>
using mmgk_fn = void(const I*, const void*, const I*, const I*, const I*, const I*, const T*, const T*, const I*,
                     const T*, const I*, T*, const I*);
template <class T, class I>
using mmkk_fn = void(const I*, const void*, const I*, const I*, const I*, const T*, const T*, const I*, const T*,
                     const I*, T*, const I*);
template <class T, class I>
using mmsk_fn = void(const void*, const I*, const I*, const I*, const T*, const T*, const I*, const T*, const I*, T*,
                     const I*);
template <class T, class I>
using svk_fn = void(const I*, const void*, const I*, const I*, const I*, const T*, const I*, T*);

template <class T, class Bld>
std::string name_of(const std::string& kind) {
  return std::string(Bld::prefix) + vt::value<T>::letter + "sky" + kind;
}

// The unread slot gets an address that must not be dereferenced (null).
template <class T, class Bld>
void call_product(const std::string& kind, i64 oa, i64 ob, i64 nonunit, i64 m, i64 n, T alpha, const T* values,
                  const std::vector<i64>& ptr, const T* B, i64 ldb, T* C, i64 ldc) {
  using I = typename Bld::I;
  const I oa_ = static_cast<I>(oa), ob_ = static_cast<I>(ob), nu = static_cast<I>(nonunit), m_ = static_cast<I>(m),
          n_ = static_cast<I>(n), lb = static_cast<I>(ldb), lc = static_cast<I>(ldc);
  const std::vector<I> p = narrow<I>(ptr);
  const std::string name = name_of<T, Bld>(kind);
  if (kind == "mmgk")
    vt::fn<mmgk_fn<T, I>>(name.c_str())(&oa_, nullptr, &m_, &n_, &ob_, &nu, &alpha, values, p.data(), B, &lb, C, &lc);
  else if (kind == "mmkk")
    vt::fn<mmkk_fn<T, I>>(name.c_str())(&oa_, nullptr, &m_, &n_, &ob_, &alpha, values, p.data(), B, &lb, C, &lc);
  else
    vt::fn<mmsk_fn<T, I>>(name.c_str())(nullptr, &m_, &n_, &nu, &alpha, values, p.data(), B, &lb, C, &lc);
}

template <class T, class Bld>
void call_solve(i64 oa, i64 ob, i64 nonunit, i64 m, const T* values, const std::vector<i64>& ptr, T* x) {
  using I = typename Bld::I;
  const I oa_ = static_cast<I>(oa), ob_ = static_cast<I>(ob), nu = static_cast<I>(nonunit), m_ = static_cast<I>(m);
  const std::vector<I> p = narrow<I>(ptr);
  vt::fn<svk_fn<T, I>>(name_of<T, Bld>("svk").c_str())(&oa_, nullptr, &ob_, &nu, &m_, values, p.data(), x);
}

// ---- the model ----

// The core's dot of the 64-bit build: vek_blas_sdot, vek_blas_ddot, the library's ?dotu.
template <class T>
T core_dot(i64 n, const T* x, const T* y) {
  const i64 one = 1;
  if constexpr (std::is_same_v<T, float>) {
    return vek_blas_sdot(&n, x, &one, y, &one);
  } else if constexpr (std::is_same_v<T, double>) {
    return vek_blas_ddot(&n, x, &one, y, &one);
  } else {
    using fn = void(T*, const i64*, const T*, const i64*, const T*, const i64*);
    T r;
    vt::fn<fn>(std::is_same_v<T, vek_complex8> ? "vek_blas_qj_cdotu" : "vek_blas_qj_zdotu")(&r, &n, x, &one, y, &one);
    return r;
  }
}
// y[k] := a*x[k] + y[k]: for real values fl(fl(a*x) + y) here; complex values through the core's
// axpy (the library's order of additions, which follows the 16-byte alignment of x and y, so the
// model's y must lie as the kernel's does).
template <class T>
void model_axpy(i64 n, T a, const T* x, T* y) {
  if constexpr (vt::is_complex<T>) {
    const i64 one = 1;
    if constexpr (std::is_same_v<T, vek_complex8>) vek_blas_caxpy(&n, &a, x, &one, y, &one);
    else vek_blas_zaxpy(&n, &a, x, &one, y, &one);
  } else {
    for (i64 k = 0; k < n; ++k) y[k] = a * x[k] + y[k];
  }
}
template <class T>
T negate(T v) {
  if constexpr (vt::is_complex<T>) return T{-v.re, -v.im};
  else return -v;
}

struct prof {
  i64 start, off, first;
  bool has_diagonal;
};
inline prof profile_of(const std::vector<i64>& ptr, i64 i) {
  const i64 s = ptr[static_cast<size_t>(i - 1)] - ptr[0];
  const i64 len = ptr[static_cast<size_t>(i)] - ptr[static_cast<size_t>(i - 1)];
  const i64 off = len >= 1 ? len - 1 : 0;
  return {s, off, i - off, len >= 1};
}

template <class T>
void model_product(const std::string& kind, bool agree, bool nonunit, i64 m, i64 n, T alpha, const T* values,
                   const std::vector<i64>& ptr, const T* B, i64 ldb, T* C, i64 ldc) {
  if (m <= 0) return;
  const T s = agree ? alpha : negate(alpha);
  for (i64 i = 1; i <= m; ++i) {
    const prof P = profile_of(ptr, i);
    const T* p = values + P.start;
    const i64 k_full = P.has_diagonal ? P.off + 1 : 0;
    for (i64 j = 0; j < n; ++j) {
      const T* b = B + j * ldb;
      T* c = C + j * ldc;
      const i64 f = P.first - 1;
      if (kind == "mmgk") {
        const i64 k = nonunit ? k_full : P.off;
        if (agree) c[i - 1] = add_v(c[i - 1], mul_v(core_dot(k, b + f, p), alpha));
        else model_axpy(k, mul_v(alpha, b[i - 1]), p, c + f);
      } else if (kind == "mmkk") {
        if (P.off == 0) continue;
        c[i - 1] = add_v(c[i - 1], mul_v(core_dot(P.off, b + f, p), s));
        model_axpy(P.off, mul_v(negate(s), b[i - 1]), p, c + f);
      } else {
        c[i - 1] = add_v(c[i - 1], mul_v(core_dot(nonunit ? k_full : P.off, b + f, p), alpha));
        model_axpy(P.off, mul_v(alpha, b[i - 1]), p, c + f);
      }
    }
  }
}

// The quotients of the solve: exact for s and d, c through double, z through long double with the
// reciprocal first (the DIA solves' model, which divides the same way off its refined path).
template <class T>
T model_quotient(T x, T d) {
  return diasv_testing::model_quotient(x, d, false);
}

template <class T>
void model_solve(bool agree, bool nonunit, i64 m, const T* values, const std::vector<i64>& ptr, T* x) {
  if (m <= 0) return;
  auto diag = [&](const prof& P) { return P.has_diagonal ? values[P.start + P.off] : make<T>(0, 0); };
  if (agree) {
    for (i64 i = 1; i <= m; ++i) {
      const prof P = profile_of(ptr, i);
      T v = sub_v(x[i - 1], core_dot(P.off, x + (P.first - 1), values + P.start));
      if (nonunit) v = model_quotient(v, diag(P));
      x[i - 1] = v;
    }
  } else {
    for (i64 i = m; i >= 1; --i) {
      const prof P = profile_of(ptr, i);
      T v = x[i - 1];
      if (nonunit) v = model_quotient(v, diag(P));
      model_axpy(P.off, negate(v), values + P.start, x + (P.first - 1));
      x[i - 1] = v;
    }
  }
}

}  // namespace skyline_testing
