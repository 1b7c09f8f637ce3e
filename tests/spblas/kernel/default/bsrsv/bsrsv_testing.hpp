// Helpers of the BSR block solve tests: the member list as data, BSR storage of either form, calls
// of both integer builds by name (index arrays copied into buffers of their exact size, so that
// the sanitizers see any read past them), and scalar models of each routine's fixed order, written
// from the routines' descriptions in plain arithmetic.
//
//   member M                        one line of bsrsv_members.hpp: t, kind (bv row col inv), base
//   blocks<T> A                     m block rows of lb, the form (1 column-major, 0 row-major)
//   call_bv / call_solve / call_inv <T, Bld>(...)       the exported routines by name
//   model_bv / model_solve / model_inv <T>(...)         the same in plain arithmetic
//
// The models divide as the DIA solve models do (diasv_testing.hpp): single-precision entries of the
// refined path with the estimate instruction itself, exactly when 0 < |d| < 2^-126 or
// 2^125 <= |d| < infinity.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/diasv/diasv_testing.hpp"
#include "spblas/kernel/default/bsrsv/bsrsv_members.hpp"
#include "vek_test.hpp"

namespace bsrsv_testing {

using namespace csr_testing;
using vt::i64;

template <class T>
T nan_v() {
  const double q = std::numeric_limits<double>::quiet_NaN();
  return make<T>(q, q);
}

// ---- members ----
struct member {
  char t;
  std::string kind;
  int base;
  std::string name(const char* prefix) const {
    const std::string p(prefix), v(1, t);
    if (kind == "bv") return base == 1 ? p + v + "bsrbv" : p + "cspblas_" + v + "bsrbv";
    if (kind == "row") return p + v + (base == 1 ? "bsr_gauss" : "bsr_cspblas_gauss");
    if (kind == "col") return p + v + (base == 1 ? "bsc_gauss" : "bsc_cspblas_gauss");
    return p + v + (base == 1 ? "bsr_invdiag" : "bsr_cspblas_invdiag");
  }
};
#define BSRSV_MEMBER(t, kind, base) member{#t[0], #kind, base},
inline const member all_members[] = {VEK_BSRSV_MEMBERS(BSRSV_MEMBER)};
#undef BSRSV_MEMBER
#define BSRSV_NAME(t, kind, base) VEK_BSRSV_NAME_STRING(vek_spblas_qj_, t, kind, base), VEK_BSRSV_NAME_STRING(vek_spblas_lp64_qj_, t, kind, base),
inline const char* const all_names[] = {VEK_BSRSV_MEMBERS(BSRSV_NAME)};
#undef BSRSV_NAME

template <class T>
member member_of(const std::string& kind, int base) {
  for (const member& M : all_members)
    if (M.t == vt::value<T>::letter && M.kind == kind && M.base == base) return M;
  return member{'?', kind, base};
}

// ---- storage ----
template <class T>
struct blocks {
  i64 m = 0, lb = 1;
  int form = 1;                // 1: column-major blocks, columns from 1; 0: row-major, from 0
  std::vector<T> values;       // lb*lb per position
  std::vector<i64> cols;       // as stored (with the column base)
  std::vector<i64> begin, end;  // positions from begin[0]
  i64 F(i64 i) const { return begin[static_cast<size_t>(i)] - begin[0]; }
  i64 L1(i64 i) const { return end[static_cast<size_t>(i)] - begin[0]; }
  i64 col(i64 p) const { return cols[static_cast<size_t>(p)] - form; }
  i64 at(i64 p, i64 r, i64 c) const { return p * lb * lb + (form == 1 ? c * lb + r : r * lb + c); }
  T el(i64 p, i64 r, i64 c) const { return values[static_cast<size_t>(at(p, r, c))]; }
  T& el(i64 p, i64 r, i64 c) { return values[static_cast<size_t>(at(p, r, c))]; }
  // Pointer arrays shifted by delta: the same matrix.
  blocks rebased(i64 delta) const {
    blocks B = *this;
    for (i64& v : B.begin) v += delta;
    for (i64& v : B.end) v += delta;
    return B;
  }
};

// Rows given as lists of (zero-based block column, values of the block in storage order).
template <class T>
blocks<T> from_rows(int form, i64 lb, const std::vector<std::vector<std::pair<i64, std::vector<double>>>>& rows,
                    i64 base = 0) {
  blocks<T> A;
  A.m = static_cast<i64>(rows.size());
  A.lb = lb;
  A.form = form;
  i64 pos = base;
  for (const auto& row : rows) {
    A.begin.push_back(pos);
    for (const auto& [k, vals] : row) {
      A.cols.push_back(k + form);
      for (double v : vals) A.values.push_back(make<T>(v, 0));
      ++pos;
    }
    A.end.push_back(pos);
  }
  if (A.begin.empty()) A.begin.push_back(base), A.end.push_back(base);
  return A;
}

// ---- calls by name ----
template <class B> using I_of = typename B::I;

template <class I>
struct index_copy {
  std::vector<I> v;
  explicit index_copy(const std::vector<i64>& src) {
    v.reserve(std::max<size_t>(src.size(), 1));
    for (i64 e : src) v.push_back(static_cast<I>(e));
    if (v.empty()) v.shrink_to_fit();
  }
  const I* data() const { return v.empty() ? nullptr : v.data(); }
};

template <class T, class Bld>
void call_bv(const member& M, i64 lb, i64 block_offset, i64 x_offset, const T* values, const T* x, T* acc) {
  using I = I_of<Bld>;
  const I a = static_cast<I>(lb), b = static_cast<I>(block_offset), c = static_cast<I>(x_offset);
  vt::fn<void(const I*, const I*, const I*, const T*, const T*, T*)>(M.name(Bld::prefix).c_str())(&a, &b, &c, values,
                                                                                                   x, acc);
}

template <class T, class Bld>
void call_solve(const member& M, i64 tri, i64 nonunit, i64 m, i64 cc, const blocks<T>& A, T* x, i64 ldx) {
  using I = I_of<Bld>;
  const index_copy<I> cols(A.cols), beg(A.begin), end(A.end);
  const std::vector<T> vals(A.values.begin(), A.values.end());
  const I a = static_cast<I>(tri), b = static_cast<I>(nonunit), c = static_cast<I>(m), d = static_cast<I>(cc),
          e = static_cast<I>(A.lb), f = static_cast<I>(ldx);
  vt::fn<void(const I*, const I*, const I*, const I*, const I*, const T*, const I*, const I*, const I*, T*, const I*)>(
      M.name(Bld::prefix).c_str())(&a, &b, &c, &d, &e, vals.empty() ? nullptr : vals.data(), cols.data(), beg.data(),
                                   end.data(), x, &f);
}

template <class T, class Bld>
void call_inv(const member& M, i64 m, i64 flag_or_cc, const blocks<T>& A, T* x, i64 ldx) {
  using I = I_of<Bld>;
  const index_copy<I> cols(A.cols), beg(A.begin), end(A.end);
  const std::vector<T> vals(A.values.begin(), A.values.end());
  const I a = static_cast<I>(m), b = static_cast<I>(flag_or_cc), c = static_cast<I>(A.lb), f = static_cast<I>(ldx);
  const T* v = vals.empty() ? nullptr : vals.data();
  if (M.base == 1)
    vt::fn<void(const I*, const I*, const I*, const T*, const I*, const I*, const I*, T*)>(M.name(Bld::prefix).c_str())(
        &a, &b, &c, v, cols.data(), beg.data(), end.data(), x);
  else
    vt::fn<void(const I*, const I*, const I*, const T*, const I*, const I*, const I*, T*, const I*)>(
        M.name(Bld::prefix).c_str())(&a, &b, &c, v, cols.data(), beg.data(), end.data(), x, &f);
}

// ---- model arithmetic ----
// The quotients of the DIA solve models (the same division header): exact, refined with the
// estimate instruction itself, c through double, z through the 80-bit format.
using diasv_testing::refined_quotient;
using diasv_testing::same;
using diasv_testing::expect_same_all;
template <class T>
T quot(T x, T d, bool refined = false) {
  return diasv_testing::model_quotient(x, d, refined);
}
// a - w*b and a + w*b with the product (wr*br - wi*bi, wr*bi + wi*br).
template <class T> T minus(T a, T w, T b) { return sub_v(a, mul_v(w, b)); }
template <class T> T plus(T a, T w, T b) { return add_v(a, mul_v(w, b)); }

// ---- the block-times-vector model ----
// acc[r] += B(r, c) v[c]: column-major column by column; row-major row sums, with the partial sums
// of lb >= 8 in s (H_k = S_k + S_k+4, (H0+H2) + (H1+H3)), d (((S0+S2)+(S4+S6)) + ((S1+S3)+(S5+S7)))
// and c (even + odd).
template <class T>
void model_bv(int form, i64 lb, const T* b, const T* v, T* acc) {
  if (lb <= 0) return;
  const auto B = [&](i64 r, i64 c) { return form == 1 ? b[c * lb + r] : b[r * lb + c]; };
  if (form == 1) {
    for (i64 c = 0; c < lb; ++c)
      for (i64 r = 0; r < lb; ++r) acc[r] = plus(acc[r], B(r, c), v[c]);
    return;
  }
  const i64 n8 = std::is_same_v<T, vek_complex16> ? 0 : lb / 8 * 8;
  for (i64 r = 0; r < lb; ++r) {
    T s = acc[r];
    if (n8 > 0) {
      if constexpr (std::is_same_v<T, vek_complex8>) {
        T e = s, o = T{};
        for (i64 c = 0; c < n8; c += 2) e = plus(e, B(r, c), v[c]), o = plus(o, B(r, c + 1), v[c + 1]);
        s = add_v(e, o);
      } else if constexpr (!vt::is_complex<T>) {
        T S[8] = {};
        S[0] = s;
        for (i64 c = 0; c < n8; ++c) S[c % 8] = plus(S[c % 8], B(r, c), v[c]);
        if constexpr (std::is_same_v<T, double>)
          s = ((S[0] + S[2]) + (S[4] + S[6])) + ((S[1] + S[3]) + (S[5] + S[7]));
        else
          s = ((S[0] + S[4]) + (S[2] + S[6])) + ((S[1] + S[5]) + (S[3] + S[7]));
      }
    }
    for (i64 c = n8; c < lb; ++c) s = plus(s, B(r, c), v[c]);
    acc[r] = s;
  }
}

// ---- the solve models ----
// X(r, j): entry j of unknown r; width W (1 for a vector). refined(j): the entry takes the refined
// reciprocal.
template <class T>
struct xview {
  T* x;
  i64 ld;       // distance between rows (row-major array) or 1 (vector)
  i64 width;
  i64 grouped;  // entries 0 .. grouped-1 of a row divided on the refined path
  T& at(i64 r, i64 j) const { return x[r * ld + j]; }
  void sub(i64 r, T w, i64 s) const {
    for (i64 j = 0; j < width; ++j) at(r, j) = minus(at(r, j), w, at(s, j));
  }
  void div(i64 r, T d) const {
    for (i64 j = 0; j < width; ++j) at(r, j) = quot(at(r, j), d, j < grouped);
  }
};

// A X = B by block rows (the one-based and zero-based row solves), one sweep over the view.
template <class T>
void model_row_sweep(const blocks<T>& A, bool lower, bool unit, const xview<T>& X, bool vector) {
  const i64 m = A.m, lb = A.lb;
  const bool gather = vector && lb <= 8;
  auto apply = [&](i64 i, i64 from, i64 to) {
    if (gather) {
      std::vector<T> work(static_cast<size_t>(lb), T{});
      for (i64 p = from; p < to; ++p) {
        const i64 k = A.col(p);
        model_bv(A.form, lb, &A.values[static_cast<size_t>(p * lb * lb)], &X.at(k * lb, 0), work.data());
      }
      for (i64 t = 0; t < lb; ++t) X.at(i * lb + t, 0) = sub_v(X.at(i * lb + t, 0), work[static_cast<size_t>(t)]);
      return;
    }
    for (i64 p = from; p < to; ++p) {
      const i64 k = A.col(p);
      if (A.form == 1) {
        for (i64 c = 0; c < lb; ++c)
          for (i64 r = 0; r < lb; ++r) X.sub(i * lb + r, A.el(p, r, c), k * lb + c);
      } else {
        for (i64 r = 0; r < lb; ++r)
          for (i64 c = 0; c < lb; ++c) X.sub(i * lb + r, A.el(p, r, c), k * lb + c);
      }
    }
  };
  for (i64 n = 0; n < m; ++n) {
    const i64 i = lower ? n : m - 1 - n;
    const i64 F = A.F(i), L1 = A.L1(i);
    i64 q = F;
    while (q < L1 && A.col(q) < i) ++q;
    if (lower) apply(i, F, q);
    const bool stored = q < L1 && A.col(q) == i;
    const i64 D = q;
    if (!lower) {
      if (stored) ++q;
      apply(i, q, L1);
    }
    if (unit) continue;
    for (i64 n2 = 0; n2 < lb; ++n2) {
      const i64 t = lower ? n2 : lb - 1 - n2;
      if (!stored) {
        X.div(i * lb + t, T{});
        continue;
      }
      if (lower)
        for (i64 s = 0; s < t; ++s) X.sub(i * lb + t, A.el(D, t, s), i * lb + s);
      else
        for (i64 s = t + 1; s < lb; ++s) X.sub(i * lb + t, A.el(D, t, s), i * lb + s);
      X.div(i * lb + t, A.el(D, t, t));
    }
  }
}


// A^T X = B by block columns (the one-based and zero-based column solves), one sweep.
template <class T>
void model_column_sweep(const blocks<T>& A, bool upper, bool unit, const xview<T>& X) {
  const i64 m = A.m, lb = A.lb;
  const bool one = A.form == 1;
  // x_k -= B^T x_i for the block at p.
  auto scatter = [&](i64 i, i64 p) {
    const i64 k = A.col(p);
    for (i64 n = 0; n < lb; ++n) {
      const i64 line = upper ? n : lb - 1 - n;
      for (i64 e = 0; e < lb; ++e) {
        if (one) X.sub(k * lb + line, A.el(p, e, line), i * lb + e);  // s = line, r = e
        else X.sub(k * lb + e, A.el(p, line, e), i * lb + line);      // r = line, c = e
      }
    }
  };
  // D^T y = x_i: the one-based form as differences of terms, the zero-based form by updates.
  auto diagonal = [&](i64 i, i64 D, bool stored) {
    for (i64 n = 0; n < lb; ++n) {
      const i64 h = upper ? n : lb - 1 - n;
      if (!stored) {
        X.div(i * lb + h, T{});
        continue;
      }
      if (one) {
        if (upper)
          for (i64 r = 0; r < h; ++r) X.sub(i * lb + h, A.el(D, r, h), i * lb + r);
        else
          for (i64 r = h + 1; r < lb; ++r) X.sub(i * lb + h, A.el(D, r, h), i * lb + r);
        X.div(i * lb + h, A.el(D, h, h));
      } else {
        X.div(i * lb + h, A.el(D, h, h));
        if (upper)
          for (i64 c = h + 1; c < lb; ++c) X.sub(i * lb + c, A.el(D, h, c), i * lb + h);
        else
          for (i64 c = 0; c < h; ++c) X.sub(i * lb + c, A.el(D, h, c), i * lb + h);
      }
    }
  };
  for (i64 n = 0; n < m; ++n) {
    const i64 i = upper ? n : m - 1 - n;
    const i64 F = A.F(i), L1 = A.L1(i);
    if (upper) {
      if (L1 <= F) continue;
      i64 q = F;
      while (q < L1 && A.col(q) < i) ++q;
      const bool stored = q < L1 && A.col(q) == i;
      if (!unit) diagonal(i, q, stored);
      if (stored) ++q;
      for (i64 p = q; p < L1; ++p) scatter(i, p);
    } else {
      i64 P = L1 - 1;
      if (L1 > F && A.col(L1 - 1) > i)
        while (P >= F && A.col(P) > i) --P;
      if (L1 <= F) P = F - 1;
      const bool stored = P >= F && A.col(P) == i;
      if (!unit) diagonal(i, P, stored);
      for (i64 p = stored ? P - 1 : P; p >= F; --p) scatter(i, p);
    }
  }
}

// The whole call of a row ("row") or column ("col") solve of either form, x as the routine
// addresses it.
template <class T>
void model_solve(const std::string& kind, i64 tri, i64 nonunit, i64 cc, const blocks<T>& A, T* x, i64 ldx) {
  if (A.m <= 0 || A.lb <= 0 || cc <= 0) return;
  const bool flag = tri != 0, unit = nonunit == 0;
  const bool single = std::is_same_v<T, float>;
  auto sweep = [&](const xview<T>& X, bool vector) {
    if (kind == "row") model_row_sweep(A, flag, unit, X, vector);
    else model_column_sweep(A, flag, unit, X);
  };
  if (cc == 1) {
    sweep(xview<T>{x, 1, 1, 0}, true);
  } else if (A.form == 1) {
    for (i64 j = 0; j < cc; ++j) sweep(xview<T>{x + j * ldx, 1, 1, 0}, true);
  } else {
    sweep(xview<T>{x, ldx, cc, kind == "col" && single ? cc / 8 * 8 : 0}, false);
  }
}

// The division by the block diagonal; flag_or_cc is nonunit_flag (one-based) or column_count.
template <class T>
void model_inv(int base, i64 m, i64 flag_or_cc, const blocks<T>& A, T* x, i64 ldx) {
  if (m <= 0 || A.lb <= 0 || flag_or_cc == 0) return;
  const i64 n = base == 1 ? 1 : flag_or_cc;
  if (n < 0) return;
  const i64 lb = A.lb;
  const bool single = std::is_same_v<T, float>;
  for (i64 i = 0; i < m; ++i) {
    i64 p = -1;
    for (i64 q = A.F(i); q < A.L1(i); ++q)
      if (A.col(q) == i) {
        p = q;
        break;
      }
    for (i64 j = 0; j < lb; ++j) {
      const T d = p < 0 ? T{} : A.values[static_cast<size_t>(p * lb * lb + j * (lb + 1))];
      if (n == 1) {
        T& e = x[i * lb + j];
        e = quot(e, d, single && j < lb / 8 * 8);
      } else {
        for (i64 k = 0; k < n; ++k) {
          T& e = x[(i * lb + j) * ldx + k];
          e = quot(e, d, single && k < n / 8 * 8);
        }
      }
    }
  }
}

}  // namespace bsrsv_testing
