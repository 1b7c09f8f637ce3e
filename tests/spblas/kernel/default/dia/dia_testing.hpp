// Helpers of the DIA product tests: random DIA storage, the member list of the family as data,
// calls of both integer builds by name, the scalar model of each kind's tile and diagonal order,
// and the densified operator op(A) that a member applies (for the reference ?gemv_/?gemm_).
//
//   dia<T> A = random_dia<T>(rng, rows, offsets);     NaN at every position outside the matrix
//   member M{'z', 'c', 's', 'l', 'u'}                  one line of dia_members.hpp
//   call_mv<T, B>(M, A, m, k, alpha, x, y)             one call of the member's kernel
//   model_mv<T>(M, A, m, k, alpha, x, y)               the member's order in plain arithmetic
//   call_mm<T, B>(M, A, first, last, m, k, alpha, b, ldb, c, ldc) and model_mm<T>(...)
//   dense_op<T>(M, A, m, k)                            column-major m x k op(A) the member applies
#pragma once

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/dia/dia_members.hpp"
#include "vek/blas.h"

namespace dia_testing {

using namespace csr_testing;
using vt::i64;

template <class T>
struct dia {
  i64 stride = 0;
  std::vector<i64> offsets;
  std::vector<T> values;  // stride * offsets.size()
  i64 count() const { return static_cast<i64>(offsets.size()); }
  T& at(i64 d, i64 i) { return values[static_cast<size_t>((d - 1) * stride + (i - 1))]; }
  const T& at(i64 d, i64 i) const { return values[static_cast<size_t>((d - 1) * stride + (i - 1))]; }
};

template <class T> T nan_v() {
  const double q = std::numeric_limits<double>::quiet_NaN();
  return make<T>(q, q);
}

// Diagonals of the given offsets over a stored matrix of `rows` rows and `cols` columns, values
// random where row and column lie inside, NaN elsewhere (the kernels never read those).
template <class T>
dia<T> random_dia(vt::Rng& rng, i64 rows, i64 cols, const std::vector<i64>& offsets, i64 stride = -1) {
  dia<T> A;
  A.stride = stride < 0 ? rows : stride;
  A.offsets = offsets;
  A.values.assign(static_cast<size_t>(std::max<i64>(A.stride * A.count(), 1)), nan_v<T>());
  for (i64 d = 1; d <= A.count(); ++d)
    for (i64 i = 1; i <= std::min(rows, A.stride); ++i) {
      const i64 c = i + A.offsets[static_cast<size_t>(d - 1)];
      if (c >= 1 && c <= cols) rng.fill(&A.at(d, i), 1);
    }
  return A;
}

// ---- the members ----
struct member {
  char t;    // value letter
  char op;   // n, t or c
  char k;    // g d t s a h
  char tri;  // l u _
  char dia;  // n u _
  bool unit() const { return dia == 'u'; }
  bool lower() const { return tri == 'l'; }
  bool mirrored() const { return k == 's' || k == 'a' || k == 'h'; }
  // The offset in op(A) is the stored one negated (t and c general and triangular, t skew).
  bool negates() const { return op != 'n' && !(k == 's' || k == 'h' || (k == 'a' && op == 'c')); }
  std::string code() const { return std::string{op, k, tri, dia}; }
  std::string name(const char* prefix, const char* form) const {
    return std::string(prefix) + t + "dia1" + code() + "f__" + form + "out_par";
  }
  // Whether stored offset o takes part.
  bool admits(i64 o) const {
    const i64 f = (k == 'a' && negates()) ? -o : o;
    switch (k) {
      case 'g': return true;
      case 'd': return o == 0;
      case 'a': return lower() ? f < 0 : f > 0;
      default:
        if (unit()) return lower() ? f < 0 : f > 0;
        return lower() ? f <= 0 : f >= 0;
    }
  }
  // Conjugation of the direct term, the mirrored term and the main diagonal.
  bool conj_direct() const { return op == 'c' || (k == 'h' && op == 't'); }
  bool conj_mirror() const { return op == 'c' || (k == 'h' && op == 'n'); }
  bool conj_main() const { return op == 'c'; }
};

#define DIA_TESTING_MEMBER(t, op, k, tri, dia) member{#t[0], #op[0], #k[0], #tri[0], #dia[0]},
inline const std::vector<member>& all_members() {
  static const std::vector<member> list = {VEK_DIA_MEMBERS(DIA_TESTING_MEMBER)};
  return list;
}
template <class T> std::vector<member> members_of() {
  std::vector<member> out;
  for (const member& M : all_members())
    if (M.t == vt::value<T>::letter) out.push_back(M);
  return out;
}

template <class T, class I>
using mv_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);
template <class T, class I>
using mm_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                   const I*, const void*, T*, const I*);

template <class T, class B>
void call_mv(const member& M, const dia<T>& A, i64 m, i64 k, T alpha, const T* x, T* y, i64 count = -1) {
  using I = typename B::I;
  const std::vector<I> offs = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I f = 1, l = 1, mi = static_cast<I>(m), ki = static_cast<I>(k), st = static_cast<I>(A.stride),
          n = static_cast<I>(count < 0 ? A.count() : count);
  vt::fn<mv_fn<T, I>>(M.name(B::prefix, "mv").c_str())(&f, &l, &mi, &ki, &alpha, A.values.data(), &st, offs.data(), &n, x,
                                                       y);
}

template <class T, class B>
void call_mm(const member& M, const dia<T>& A, i64 first, i64 last, i64 m, i64 k, T alpha, const T* b, i64 ldb, T* c,
             i64 ldc) {
  using I = typename B::I;
  const std::vector<I> offs = narrow<I>(A.offsets.empty() ? std::vector<i64>{0} : A.offsets);
  const I f = static_cast<I>(first), l = static_cast<I>(last), mi = static_cast<I>(m), ki = static_cast<I>(k),
          st = static_cast<I>(A.stride), n = static_cast<I>(A.count()), lb = static_cast<I>(ldb),
          lc = static_cast<I>(ldc);
  vt::fn<mm_fn<T, I>>(M.name(B::prefix, "mm").c_str())(&f, &l, &mi, &ki, &alpha, A.values.data(), &st, offs.data(), &n,
                                                       b, &lb, nullptr, c, &lc);
}

// The core's axpy of the value type, 64-bit integers: the unit step of the model.
inline void axpy(i64 n, float a, const float* x, float* y) { const int64_t one = 1; vek_blas_saxpy(&n, &a, x, &one, y, &one); }
inline void axpy(i64 n, double a, const double* x, double* y) { const int64_t one = 1; vek_blas_daxpy(&n, &a, x, &one, y, &one); }
inline void axpy(i64 n, vek_complex8 a, const vek_complex8* x, vek_complex8* y) { const int64_t one = 1; vek_blas_caxpy(&n, &a, x, &one, y, &one); }
inline void axpy(i64 n, vek_complex16 a, const vek_complex16* x, vek_complex16* y) { const int64_t one = 1; vek_blas_zaxpy(&n, &a, x, &one, y, &one); }

template <class T> T cj(bool c, T v) { return c ? conj_v(v) : v; }

// The tiles of op(A) as the contract cuts them: f(rf, rl, cf, cl).
template <class F> void tiles(i64 m, i64 k, F f) {
  const i64 tr = std::min<i64>(m, 20000), tc = std::min<i64>(k, 5000);
  for (i64 it = 0; it < m / tr; ++it)
    for (i64 jt = 0; jt < k / tc; ++jt)
      f(it * tr + 1, it + 1 == m / tr ? m : (it + 1) * tr, jt * tc + 1, jt + 1 == k / tc ? k : (jt + 1) * tc);
}

// The member's matrix-vector order, one rounded operation at a time.
template <class T>
void model_mv(const member& M, const dia<T>& A, i64 m, i64 k, T alpha, const T* x, T* y) {
  if (M.k == 'd') {
    for (i64 d = 1; d <= A.count(); ++d) {
      if (A.offsets[d - 1] != 0) continue;
      for (i64 r = 1; r <= m; ++r)
        y[r - 1] = add_v(y[r - 1], mul_v(mul_v(x[r - 1], alpha), cj(M.conj_main(), A.at(d, r))));
    }
    return;
  }
  if (m <= 0 || k <= 0) return;
  if (M.unit()) axpy(m, alpha, x, y);
  tiles(m, k, [&](i64 rf, i64 rl, i64 cf, i64 cl) {
    for (i64 d = 1; d <= A.count(); ++d) {
      const i64 o = A.offsets[d - 1], dl = M.negates() ? -o : o;
      if (!M.admits(o)) continue;
      const i64 lo = std::max(rf, cf - dl), hi = std::min(rl, cl - dl);
      const auto val = [&](i64 r) { return A.at(d, M.negates() ? r + dl : r); };
      for (i64 r = lo; r <= hi; ++r) {
        const T t = mul_v(cj(dl == 0 ? M.conj_main() : M.conj_direct(), val(r)), alpha);
        y[r - 1] = add_v(y[r - 1], mul_v(t, x[r - 1 + dl]));
      }
      if (!M.mirrored() || dl == 0) continue;
      for (i64 r = lo; r <= hi; ++r) {
        const T p = mul_v(mul_v(cj(M.conj_mirror(), val(r)), alpha), x[r - 1]);
        y[r - 1 + dl] = M.k == 'a' ? sub_v(y[r - 1 + dl], p) : add_v(y[r - 1 + dl], p);
      }
    }
  });
}

// The member's matrix-matrix order: rows, then columns one at a time, the mirrored term right
// after the direct one.
template <class T>
void model_mm(const member& M, const dia<T>& A, i64 first, i64 last, i64 m, i64 k, T alpha, const T* b, i64 ldb, T* c,
              i64 ldc) {
  const auto B = [&](i64 i, i64 j) { return b[(i - 1) + (j - 1) * ldb]; };
  const auto C = [&](i64 i, i64 j) -> T& { return c[(i - 1) + (j - 1) * ldc]; };
  if (M.k == 'd') {
    for (i64 d = 1; d <= A.count(); ++d) {
      if (A.offsets[d - 1] != 0) continue;
      for (i64 r = 1; r <= m; ++r)
        for (i64 j = first; j <= last; ++j)
          C(r, j) = add_v(C(r, j), mul_v(mul_v(cj(M.conj_main(), A.at(d, r)), alpha), B(r, j)));
    }
    return;
  }
  if (m <= 0 || k <= 0 || last < first) return;
  if (M.unit())
    for (i64 j = first; j <= last; ++j) axpy(m, alpha, b + (j - 1) * ldb, &C(1, j));
  tiles(m, k, [&](i64 rf, i64 rl, i64 cf, i64 cl) {
    for (i64 d = 1; d <= A.count(); ++d) {
      const i64 o = A.offsets[d - 1], dl = M.negates() ? -o : o;
      if (!M.admits(o)) continue;
      for (i64 r = std::max(rf, cf - dl); r <= std::min(rl, cl - dl); ++r) {
        const T v = A.at(d, M.negates() ? r + dl : r);
        const T t = mul_v(cj(dl == 0 ? M.conj_main() : M.conj_direct(), v), alpha);
        const T u = mul_v(cj(M.conj_mirror(), v), alpha);
        for (i64 j = first; j <= last; ++j) {
          C(r, j) = add_v(C(r, j), mul_v(t, B(r + dl, j)));
          if (!M.mirrored() || dl == 0) continue;
          const T p = mul_v(u, B(r, j));
          C(r + dl, j) = M.k == 'a' ? sub_v(C(r + dl, j), p) : add_v(C(r + dl, j), p);
        }
      }
    }
  });
}

// The m x k operator (column-major) that a member applies, from the stored matrix A (m x k for
// op n, k x m otherwise) by the definition of its kind, not by the loop.
template <class T>
std::vector<T> dense_op(const member& M, const dia<T>& A, i64 m, i64 k) {
  const bool tr = M.op != 'n';
  const i64 sr = tr ? k : m, sc = tr ? m : k;  // stored matrix
  std::vector<T> S(static_cast<size_t>(sr * sc), T{});
  const auto at = [&](i64 i, i64 j) -> T& { return S[static_cast<size_t>((i - 1) + (j - 1) * sr)]; };
  const T one = make<T>(1.0, 0.0);
  const bool square_kind = M.mirrored();
  for (i64 d = 1; d <= A.count(); ++d) {
    const i64 o = A.offsets[d - 1];
    for (i64 i = 1; i <= sr; ++i) {
      const i64 j = i + o;
      if (j < 1 || j > sc) continue;
      const T v = A.at(d, i);
      bool take = false;
      switch (M.k) {
        case 'g': take = true; break;
        case 'd': take = o == 0; break;
        case 'a': take = o != 0 && ((M.op == 't') != M.lower() ? o < 0 : o > 0); break;
        default: take = M.lower() ? (M.unit() ? o < 0 : o <= 0) : (M.unit() ? o > 0 : o >= 0);
      }
      if (!take) continue;
      at(i, j) = add_v(at(i, j), v);
      if (square_kind && o != 0) {
        if (M.k == 's') at(j, i) = add_v(at(j, i), v);
        if (M.k == 'h') at(j, i) = add_v(at(j, i), conj_v(v));
        if (M.k == 'a') at(j, i) = sub_v(at(j, i), v);
      }
    }
  }
  if (M.unit())
    for (i64 i = 1; i <= std::min(sr, sc); ++i) at(i, i) = add_v(at(i, i), one);
  // op: n as built; t the transpose (triangular, general, skew t, Hermitian t); c the conjugate
  // transpose for general and triangular, the conjugate alone for symmetric and skew (their
  // letter applies conj to a matrix whose transpose is itself, or its negation, as the kinds
  // define), the diagonal's conjugate.
  std::vector<T> O(static_cast<size_t>(m * k), T{});
  for (i64 i = 1; i <= m; ++i)
    for (i64 j = 1; j <= k; ++j) {
      T v;
      if (M.op == 'n') v = at(i, j);
      else if (M.op == 't') v = M.k == 'a' ? at(j, i) : at(j, i);
      else if (M.k == 's' || M.k == 'a') v = conj_v(at(i, j));
      else v = conj_v(at(j, i));
      O[static_cast<size_t>((i - 1) + (j - 1) * m)] = v;
    }
  return O;
}

// The emulated run (tools/run-emulated.sh) takes the large sweeps in part.
inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// Every element bit for bit; a part that is NaN on both sides counts as equal whatever its sign
// and payload (the sign a negation leaves on a NaN is the compiler's choice of instruction, which
// differs between the optimised and the sanitizer builds).
template <class T>
bool same_or_both_nan(const T& a, const T& b) {
  if (vt::same_bits(a, b)) return true;
  if constexpr (vt::is_complex<T>) {
    auto part = [](auto x, auto y) { return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y)); };
    return part(a.re, b.re) && part(a.im, b.im);
  } else {
    return std::isnan(a) && std::isnan(b);
  }
}
template <class T>
void expect_same(const std::vector<T>& a, const std::vector<T>& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    ASSERT_TRUE(same_or_both_nan(a[i], b[i])) << what << " element " << i << ": " << vt::hex(a[i]) << " against "
                                              << vt::hex(b[i]);
}

}  // namespace dia_testing
