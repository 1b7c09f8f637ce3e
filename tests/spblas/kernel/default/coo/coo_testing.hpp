// Helpers of the COO product tests: random COO matrices, the member list of the matrix-vector
// family as data, calls of both integer builds by name, the scalar model of every kind's order and
// the densified operator for the reference gemv.
//
//   coo<T> A = random_coo<T>(rng, m, count, base);   entries anywhere in m x m, repeats included
//   member M{'d', 1, 'n', 's', 'l', 'u'}               one line of coo_mv_members.hpp
//   call_mv<T, B>(M, A, first, last, m, alpha, x, y)    one call of the member's kernel
//   model_mv<T>(M, bits, A, first, last, m, alpha, x, y) the member's order in plain arithmetic
//   dense_op<T>(M, A, m)                                 column-major op(A) the call applies
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/coo/coo_members.hpp"

namespace coo_testing {

using namespace csr_testing;
using vt::i64;

// The default entry_count of a call: the matrix's own.
inline constexpr i64 own_count = std::numeric_limits<i64>::min();

template <class T>
struct coo {
  i64 base = 0;
  std::vector<T> values;
  std::vector<i64> rows, cols;  // as stored (counted from base)
  i64 count() const { return static_cast<i64>(values.size()); }
};

// count entries at random positions of an m x m matrix (rows and columns base .. base + m - 1),
// about one in eight a repeat of an earlier (row, column) pair, one in six on the diagonal.
template <class T>
coo<T> random_coo(vt::Rng& rng, i64 m, i64 count, i64 base, double lo = -1.0, double hi = 1.0) {
  coo<T> A;
  A.base = base;
  auto& g = rng.engine();
  std::uniform_int_distribution<i64> idx(0, std::max<i64>(m - 1, 0));
  std::uniform_int_distribution<int> pick(0, 47);
  for (i64 p = 0; p < count; ++p) {
    i64 r = idx(g), c = idx(g);
    const int k = pick(g);
    if (k < 6 && p > 0) {
      const i64 q = std::uniform_int_distribution<i64>(0, p - 1)(g);
      r = A.rows[q] - base, c = A.cols[q] - base;
    } else if (k < 14) {
      c = r;
    }
    A.rows.push_back(r + base), A.cols.push_back(c + base);
    A.values.push_back(T{});
    rng.fill(&A.values.back(), 1, lo, hi);
  }
  return A;
}

template <class T> coo<T> shifted(coo<T> A, i64 by) {
  for (auto& r : A.rows) r += by;
  for (auto& c : A.cols) c += by;
  A.base += by;
  return A;
}

// ---- the members ----
struct member {
  char t;   // value letter
  int base; // 0 or 1
  char op;  // n or s
  char k;   // g d a h s t
  char tri; // l u _
  char dia; // n u _
  bool seq() const { return k == 'd'; }
  bool conj() const { return op == 's'; }
  bool unit() const { return dia == 'u'; }
  bool lower() const { return tri == 'l'; }
  bool mirrored() const { return k == 'a' || k == 'h' || k == 's'; }
  // The call takes the positions range_first..range_last (otherwise all entry_count entries).
  bool positions() const { return mirrored() || (k == 'g' && base == 1); }
  std::string code() const {
    return std::string(1, op) + k + tri + dia + (base == 0 ? 'c' : 'f');
  }
  template <class B> std::string mm_name() const {
    return std::string(B::prefix) + t + "coo" + char('0' + base) + code() + "__mmout_par";
  }
  template <class B> std::string name() const {
    return std::string(B::prefix) + t + "coo" + char('0' + base) + code() + (seq() ? "__mvout_seq" : "__mvout_par");
  }
};

inline const std::vector<member>& mv_members() {
#define COO_TESTING_MEMBER(t, b, op, k, tri, dia) member{#t[0], b, #op[0], #k[0], #tri[0], #dia[0]},
  static const std::vector<member> all = {VEK_COO_MV_MEMBERS(COO_TESTING_MEMBER)};
#undef COO_TESTING_MEMBER
  return all;
}

inline const std::vector<member>& mm_members() {
#define COO_TESTING_MEMBER(t, b, op, k, tri, dia) member{#t[0], b, #op[0], #k[0], #tri[0], #dia[0]},
  static const std::vector<member> all = {VEK_COO_MM1_MEMBERS(COO_TESTING_MEMBER) VEK_COO_MM0_MEMBERS(COO_TESTING_MEMBER)};
#undef COO_TESTING_MEMBER
  return all;
}

template <class T, class I>
using coo_mm_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                       const I*, T*, const I*, const T*);
template <class T, class I>
using coo_par_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);
template <class T, class I>
using coo_seq_fn = void(const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);

// The index arrays of A at the build's width, never empty (data() stays valid).
template <class I> struct coo_index {
  std::vector<I> rows, cols;
  template <class T> explicit coo_index(const coo<T>& A) : rows(narrow<I>(A.rows)), cols(narrow<I>(A.cols)) {
    rows.push_back(0), cols.push_back(0);
  }
};

// One call of the member's kernel; count defaults to A.count() (own_count). The unread integer argument gets
// a value no kernel may use.
template <class T, class B>
void call_mv(const member& M, const coo<T>& A, i64 first, i64 last, i64 m, T alpha, const T* x, T* y, i64 count = own_count) {
  using I = typename B::I;
  coo_index<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), mm = static_cast<I>(m), junk = static_cast<I>(-77),
          n = static_cast<I>(count == own_count ? A.count() : count);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  const std::string name = M.name<B>();
  if (M.seq())
    vt::fn<coo_seq_fn<T, I>>(name.c_str())(&mm, &junk, &alpha, vals, ix.rows.data(), ix.cols.data(), &n, x, y);
  else
    vt::fn<coo_par_fn<T, I>>(name.c_str())(&f, &l, &mm, &junk, &alpha, vals, ix.rows.data(), ix.cols.data(), &n, x, y);
}

// One call of the matrix-matrix member on columns first..last.
template <class T, class B>
void call_mm(const member& M, const coo<T>& A, i64 first, i64 last, i64 m, i64 k, T alpha, const T* b, i64 ldb, T* c,
             i64 ldc, T beta) {
  using I = typename B::I;
  coo_index<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), mm = static_cast<I>(m), kk = static_cast<I>(k),
          n = static_cast<I>(A.count()), lb = static_cast<I>(ldb), lc = static_cast<I>(ldc);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  vt::fn<coo_mm_fn<T, I>>(M.mm_name<B>().c_str())(&f, &l, &mm, &kk, &alpha, vals, ix.rows.data(), ix.cols.data(), &n, b,
                                                  &lb, c, &lc, &beta);
}

// ---- the scalar model ----
//
// Entry by entry as the kinds prescribe. Which strictly off-diagonal terms multiply alpha by the
// element of x (or b) first, by operation and build: the symmetric and Hermitian kinds in the
// 64-bit build of both operations; the antisymmetric kinds in the 64-bit matrix-vector build
// only; the unit triangular kinds in the 64-bit matrix-vector build and in both matrix-matrix
// builds.
struct x_first {
  bool mirror, antisymmetric, unit_triangle;
};
inline x_first mv_groups(int bits) { return {bits == 64, bits == 64, bits == 64}; }
inline x_first mm_groups(int bits) { return {bits == 64, false, true}; }

template <class T>
void model_entries(const member& M, x_first G, const coo<T>& A, i64 first, i64 last, i64 m, T a, const T* x, T* y,
                   i64 count = own_count) {
  if (count == own_count) count = A.count();
  i64 p0 = 0, end = count;
  if (M.positions()) {
    p0 = first - 1, end = last;
    if (last < first) end = p0;
  }
  if (M.k == 'd' && M.unit()) {
    for (i64 i = 0; i < m; ++i) y[i] = add_v(y[i], mul_v(a, x[i]));
    return;
  }
  const i64 b = M.base;
  const bool x_first_unit_tri = G.unit_triangle, x_first_mirror = M.k == 'a' ? G.antisymmetric : G.mirror;
  for (i64 p = p0; p < end; ++p) {
    const i64 r = A.rows[p], c = A.cols[p];
    T v = M.conj() ? conj_v(A.values[p]) : A.values[p];
    const i64 yr = r - b, xc = c - b;
    switch (M.k) {
      case 'g':
        y[yr] = add_v(y[yr], mul_v(mul_v(v, a), x[xc]));
        break;
      case 'd':
        if (r == c) y[yr] = add_v(y[yr], mul_v(mul_v(v, a), x[xc]));
        break;
      case 't': {
        const bool in = M.lower() ? (M.unit() ? c < r : c <= r) : (M.unit() ? c > r : c >= r);
        if (!in) break;
        if (M.unit() && x_first_unit_tri) y[yr] = add_v(y[yr], mul_v(v, mul_v(a, x[xc])));
        else y[yr] = add_v(y[yr], mul_v(mul_v(v, a), x[xc]));
        break;
      }
      default: {  // a, h, s
        if (r == c) {
          if (M.k != 'a' && !M.unit()) y[yr] = add_v(y[yr], mul_v(mul_v(v, a), x[yr]));
          break;
        }
        if (M.lower() ? !(c < r) : !(c > r)) break;
        const T w = M.k == 'h' ? conj_v(v) : v;
        T t1, t2;
        if (x_first_mirror) {
          t1 = mul_v(v, mul_v(a, x[xc]));
          t2 = mul_v(w, mul_v(a, x[yr]));
        } else {
          t1 = mul_v(mul_v(v, a), x[xc]);
          t2 = mul_v(mul_v(w, a), x[yr]);
        }
        y[yr] = add_v(y[yr], t1);
        y[xc] = M.k == 'a' ? sub_v(y[xc], t2) : add_v(y[xc], t2);
      }
    }
  }
  if (M.unit() && M.k != 'a')
    for (i64 i = 0; i < m; ++i) y[i] = add_v(y[i], mul_v(a, x[i]));
}

template <class T>
void model_mv(const member& M, int bits, const coo<T>& A, i64 first, i64 last, i64 m, T a, const T* x, T* y,
              i64 count = own_count) {
  model_entries(M, mv_groups(bits), A, first, last, m, a, x, y, count);
}

// The matrix-matrix model: the output pre-pass over rows 0..r-1 of the columns first-1..last-1
// (r = k for the triangular kinds), then every column as one matrix-vector update with the
// matrix-matrix groupings, all entries; the one-based general kind by position pairs when N > 2m.
// Element (i, j) (zero-based) is at i + j*ld (one-based kinds, column-major) or i*ld + j
// (zero-based kinds, row-major); B and C have `rows` rows.
template <class T>
void model_mm(const member& M, int bits, const coo<T>& A, i64 first, i64 last, i64 m, i64 k, T a, const T* b, i64 ldb,
              T* c, i64 ldc, T beta, i64 rows) {
  if (last < first) return;
  const auto at = [&](i64 i, i64 j, i64 ld) { return M.base == 1 ? i + j * ld : i * ld + j; };
  const i64 pre = M.k == 't' ? k : m;
  const bool clear = re_of(beta) == 0 && im_of(beta) == 0;
  for (i64 j = first - 1; j < last; ++j)
    for (i64 i = 0; i < pre; ++i) {
      T& e = c[at(i, j, ldc)];
      e = clear ? T{} : mul_v(e, beta);
    }
  const i64 n = A.count(), base = A.base;
  std::vector<T> bj(static_cast<size_t>(rows)), cj(static_cast<size_t>(rows));
  for (i64 j = first - 1; j < last; ++j) {
    for (i64 i = 0; i < rows; ++i) bj[i] = b[at(i, j, ldb)], cj[i] = c[at(i, j, ldc)];
    if (M.k != 'g') {
      model_entries(M, mm_groups(bits), A, 1, n, m, a, bj.data(), cj.data(), n);
    } else {
      auto term = [&](i64 e) { return mul_v(mul_v(a, M.conj() ? conj_v(A.values[e]) : A.values[e]), bj[A.cols[e] - base]); };
      if (M.base == 1 && n > 2 * m) {
        for (i64 q = 0; q + 1 < n; q += 2) {
          const i64 r1 = A.rows[q] - base, r2 = A.rows[q + 1] - base;
          const T p1 = term(q), p2 = term(q + 1);
          if (r1 == r2) cj[r1] = bits == 64 ? add_v(add_v(cj[r1], p2), p1) : add_v(add_v(p1, p2), cj[r1]);
          else cj[r1] = add_v(cj[r1], p1), cj[r2] = add_v(cj[r2], p2);
        }
        if (n % 2) cj[A.rows[n - 1] - base] = add_v(cj[A.rows[n - 1] - base], term(n - 1));
      } else {
        for (i64 e = 0; e < n; ++e) cj[A.rows[e] - base] = add_v(cj[A.rows[e] - base], term(e));
      }
    }
    for (i64 i = 0; i < rows; ++i) c[at(i, j, ldc)] = cj[i];
  }
}

// ---- the densified operator ----
//
// Column-major m x m: the sum of the terms every taken entry adds (positions p0..end-1), with the
// mirrors, and the identity of order m for the unit kinds.
template <class T>
std::vector<T> dense_op(const member& M, const coo<T>& A, i64 m, i64 p0, i64 end) {
  std::vector<T> D(static_cast<size_t>(m * m), T{});
  auto at = [&](i64 r, i64 c) -> T& { return D[static_cast<size_t>(r + c * m)]; };
  for (i64 p = p0; p < end; ++p) {
    const i64 r = A.rows[p] - A.base, c = A.cols[p] - A.base;
    const T v = M.conj() ? conj_v(A.values[p]) : A.values[p];
    const bool diag = r == c, low = c < r;
    switch (M.k) {
      case 'g': at(r, c) = add_v(at(r, c), v); break;
      case 'd': if (diag && !M.unit()) at(r, c) = add_v(at(r, c), v); break;
      case 't':
        if ((diag && !M.unit()) || (!diag && low == M.lower())) at(r, c) = add_v(at(r, c), v);
        break;
      default:
        if (diag) {
          if (M.k != 'a' && !M.unit()) at(r, c) = add_v(at(r, c), v);
        } else if (low == M.lower()) {
          at(r, c) = add_v(at(r, c), v);
          const T w = M.k == 'h' ? conj_v(v) : M.k == 'a' ? sub_v(T{}, v) : v;
          at(c, r) = add_v(at(c, r), w);
        }
    }
  }
  if (M.unit() && M.k != 'a')
    for (i64 i = 0; i < m; ++i) at(i, i) = add_v(at(i, i), make<T>(1.0));
  return D;
}

}  // namespace coo_testing
