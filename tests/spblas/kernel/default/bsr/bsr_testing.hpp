// Helpers of the BSR matrix-vector tests: random BSR storage (any pointer base, gaps between
// block rows, repeated and unsorted blocks, NaN in every value a member never reads), calls of
// both integer builds by name, and a scalar model of each member's order of additions, written
// from the members' descriptions (one function per kind and storage form, the member's schemes as
// letters).
//
//   bsr<T> A = random_bsr<T>(rng, shape);       shape: block rows, block columns, lb, base, ...
//   member M = members()[k];                     t, form (1 or 0), kind (g, l, u)
//   call<T, I>(M, A, first, last, alpha, x, y)   x and y as the member addresses them
//   model<T>(M, A, first, last, alpha, x, y)     the same in plain arithmetic
#pragma once

#include <cmath>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "spblas/kernel/default/bsr/bsr_members.hpp"

namespace bsr_testing {

using namespace csr_testing;
using vt::i64;

template <class T> T nan_v() {
  const double q = std::numeric_limits<double>::quiet_NaN();
  return make<T>(q, q);
}

struct member {
  char t;     // value letter
  int form;   // 1: one-based column-major blocks, 0: zero-based row-major blocks
  char kind;  // g general, l lower symmetric, u upper symmetric
  std::string code() const {
    if (kind == 'g') return form == 1 ? "ng__f" : "ng__c";
    return std::string("ns") + kind + "n" + (form == 1 ? "f" : "c");
  }
  std::string name(int bits) const {
    return std::string(bits == 64 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_") + t + "bsr" + char('0' + form) +
           code() + "__" + (kind == 'g' ? "gemv" : "mv") + "out_par";
  }
  bool from_range() const { return kind == 'u'; }
};

inline std::vector<member> members_of(char t) {
  std::vector<member> v;
  for (int f : {1, 0})
    for (char k : {'g', 'l', 'u'}) v.push_back(member{t, f, k});
  return v;
}

// ---- storage ----
template <class T>
struct bsr {
  i64 mb = 0, nb = 0, lb = 0;
  int form = 1;
  std::vector<T> values;       // lb*lb per stored position (gaps included)
  std::vector<i64> cols;       // as stored: one-based (form 1) or zero-based (form 0)
  std::vector<i64> begin, end;  // positions, base begin[0]
  i64 first(i64 i) const { return begin[i - 1] - begin[0]; }
  i64 last(i64 i) const { return end[i - 1] - begin[0]; }
  i64 col0(i64 p) const { return cols[p] - form; }  // zero-based
  i64 at(i64 p, i64 r, i64 c) const { return p * lb * lb + (form == 1 ? r + c * lb : r * lb + c); }
  T v(i64 p, i64 r, i64 c) const { return values[at(p, r, c)]; }
};

struct shape {
  i64 mb = 6, nb = 6, lb = 3;
  int form = 1;
  i64 base = 1;
  int gap = 0;
  int max_len = 4;
  bool duplicates = true;
  bool sorted = false;
  double empty_rows = 0.15;
  double lo = -1.0, hi = 1.0;
  bool integers = false;  // small integer values in [-4, 4]
};

template <class T>
bsr<T> random_bsr(vt::Rng& rng, const shape& s) {
  gen_options o;
  o.m = s.mb;
  o.n = s.nb;
  o.min_len = 0;
  o.max_len = s.max_len;
  o.duplicates = s.duplicates;
  o.sorted = s.sorted;
  o.empty_rows = s.empty_rows;
  o.base = s.base;
  o.gap = s.gap;
  csr<double> P = random_csr<double>(o, rng);
  bsr<T> A;
  A.mb = s.mb, A.nb = s.nb, A.lb = s.lb, A.form = s.form;
  A.begin = P.row_begin, A.end = P.row_end;
  const i64 bb = s.lb * s.lb;
  A.cols.resize(P.cols.size());
  A.values.assign(std::max<size_t>(P.cols.size() * static_cast<size_t>(std::max<i64>(bb, 0)), 1), nan_v<T>());
  std::vector<bool> owned(P.cols.size(), false);
  for (i64 i = 1; i <= s.mb; ++i)
    for (i64 p = P.first(i); p < P.first(i) + P.count(i); ++p) owned[p] = true;
  for (size_t p = 0; p < P.cols.size(); ++p) {
    A.cols[p] = P.cols[p] - 1 + s.form;
    if (!owned[p]) continue;  // a gap: NaN values, never read
    for (i64 e = 0; e < bb; ++e) {
      T& v = A.values[p * bb + e];
      if (s.integers) {
        const double re = static_cast<double>(static_cast<int>(rng.uniform(0, 9)) - 4);
        const double im = static_cast<double>(static_cast<int>(rng.uniform(0, 9)) - 4);
        v = make<T>(re, im);
      } else {
        rng.fill(&v, 1, s.lo, s.hi);
      }
    }
  }
  return A;
}

// The symmetric members read only one side of the block diagonal, and of a diagonal block only
// its used triangle: every other value becomes NaN.
template <class T>
void poison_unread(bsr<T>& A, char kind) {
  if (kind == 'g') return;
  for (i64 i = 1; i <= A.mb; ++i)
    for (i64 p = A.first(i); p < A.last(i); ++p) {
      const i64 iz = i - 1, jz = A.col0(p);
      const bool unused = kind == 'l' ? jz > iz : jz < iz;
      for (i64 r = 0; r < A.lb; ++r)
        for (i64 c = 0; c < A.lb; ++c)
          if (unused || (jz == iz && (kind == 'l' ? c > r : c < r))) A.values[A.at(p, r, c)] = nan_v<T>();
    }
}

// ---- calls ----
template <class T, class I>
using kernel_fn = void(const I*, const I*, const void*, const I*, const void*, const T*, const I*, const I*, const I*,
                       const T*, T*);

template <class I>
std::vector<I> as_indices(const std::vector<i64>& v) {
  std::vector<I> out(v.size());
  for (size_t k = 0; k < v.size(); ++k) out[k] = static_cast<I>(v[k]);
  if (out.empty()) out.push_back(0);
  return out;
}

// One call; x and y are the member's vectors (for the upper kinds already advanced by the caller).
template <class T, class I>
void call(const member& M, const bsr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y) {
  auto* f = reinterpret_cast<kernel_fn<T, I>*>(vt::kernel_or_die(M.name(sizeof(I) == 8 ? 64 : 32).c_str()));
  const I f1 = static_cast<I>(first), l1 = static_cast<I>(last), lb = static_cast<I>(A.lb);
  const std::vector<I> cols = as_indices<I>(A.cols), b = as_indices<I>(A.begin), e = as_indices<I>(A.end);
  f(&f1, &l1, nullptr, &lb, M.kind == 'g' ? nullptr : &alpha, A.values.data(), cols.data(), b.data(), e.data(), x, y);
}

// ---- the model ----
template <class T> T add_(T a, T b) { return add_v(a, b); }
template <class T> T mul_(T a, T b) { return mul_v(a, b); }

// General product of block rows first .. last.
template <class T>
void model_general(const member& M, const bsr<T>& A, i64 first, i64 last, const T* x, T* y) {
  const i64 lb = A.lb;
  if (last < first || lb < 1) return;
  // Zero-based d and c members sum a block row's blocks as even and odd.
  const bool even_odd = M.form == 0 && (M.t == 'd' || M.t == 'c');
  for (i64 i = first; i <= last; ++i) {
    const i64 p0 = A.first(i), p1 = A.last(i), n = std::max<i64>(p1 - p0, 0);
    T* yi = y + (i - 1) * lb;
    if (lb >= 2 && lb <= 6) {
      for (i64 r = 0; r < lb; ++r) {
        auto term = [&](i64 p) {
          const T* xj = x + A.col0(p) * lb;
          T t = mul_(A.v(p, r, 0), xj[0]);
          for (i64 c = 1; c < lb; ++c) t = add_(t, mul_(A.v(p, r, c), xj[c]));
          return t;
        };
        T s = T{};
        i64 k = 0;
        if (even_odd) {
          T e = T{}, o = T{};
          for (; k + 1 < n; k += 2) e = add_(e, term(p0 + k)), o = add_(o, term(p0 + k + 1));
          s = n >= 2 ? add_(e, o) : T{};
        }
        for (; k < n; ++k) s = add_(s, term(p0 + k));
        yi[r] = s;
      }
    } else {
      for (i64 r = 0; r < lb; ++r) yi[r] = T{};
      for (i64 p = p0; p < p1; ++p)
        for (i64 c = 0; c < lb; ++c)
          for (i64 r = 0; r < lb; ++r) yi[r] = add_(yi[r], mul_(A.v(p, r, c), x[A.col0(p) * lb + c]));
    }
  }
}

// A row sum of n terms: from the left, or split into W sums over the first G*floor(n/G) terms.
template <class T, class F>
T split_sum(i64 n, int W, int G, F term) {
  T s = T{};
  i64 q = 0;
  if (W > 1 && n >= G) {
    std::vector<T> part(static_cast<size_t>(W), T{});
    for (; q < n / G * G; ++q) part[q % W] = add_(part[q % W], term(q));
    if (W == 2) s = add_(part[0], part[1]);
    if (W == 4) s = add_(add_(part[0], part[2]), add_(part[1], part[3]));
    if (W == 8)
      s = add_(add_(add_(part[0], part[4]), add_(part[2], part[6])), add_(add_(part[1], part[5]), add_(part[3], part[7])));
  }
  for (; q < n; ++q) s = add_(s, term(q));
  return s;
}

// One entry y plus terms t(q) = (alpha*v)*x by a scheme: "1" one at a time, "P" alpha pairs,
// "5" split 5, "6" tree 6, "Q" split 6 with an alpha pair, "E" even onto y and odd apart (n >= 8).
template <class T, class Tf, class Pf>
T entry_sum(char scheme, T y, i64 n, T alpha, Tf t, Pf p) {
  switch (scheme) {
    case 'P': {
      i64 q = 0;
      for (; q + 1 < n; q += 2) y = add_(y, mul_(alpha, add_(p(q), p(q + 1))));
      if (q < n) y = add_(y, t(q));
      return y;
    }
    case '5': return add_(add_(add_(add_(y, t(0)), t(2)), add_(t(1), t(3))), t(4));
    case '6': return add_(y, add_(add_(add_(t(0), t(2)), t(4)), add_(add_(t(1), t(3)), t(5))));
    case 'Q': return add_(add_(add_(add_(y, t(0)), t(2)), add_(t(1), t(3))), mul_(alpha, add_(p(4), p(5))));
    case 'E': {
      i64 q = 0;
      if (n >= 8) {
        T o = T{};
        for (; q < n / 8 * 8; q += 2) y = add_(y, t(q)), o = add_(o, t(q + 1));
        y = add_(y, o);
      }
      for (; q < n; ++q) y = add_(y, t(q));
      return y;
    }
    default:
      for (i64 q = 0; q < n; ++q) y = add_(y, t(q));
      return y;
  }
}

// The symmetric schemes of a member: row (gather) schemes for lb 5, 6, generic; column (scatter)
// schemes for lb 5, 6; diagonal split (ways, group) and whether lb 5, 6 split.
struct sym_schemes {
  char row5, row6, rowg, col5, col6;
  int ways, group;
  bool split_sized;
};
inline sym_schemes schemes_of(const member& M) {
  const bool lower = M.kind == 'l';
  if (M.form == 1) {
    const char g = M.t == 'c' ? 'E' : '1';
    return {g, g, g, '1', '1', M.t == 'c' ? 2 : 1, 4, true};
  }
  if (lower) {
    switch (M.t) {
      case 'd': return {'5', '6', '1', '5', '6', 4, 8, false};
      case 's': return {'5', 'Q', 'P', '1', '1', 8, 8, false};
      case 'c': return {'5', '6', '1', '5', '6', 2, 4, false};
      default: return {'1', '1', 'P', '1', '1', 1, 8, false};
    }
  }
  switch (M.t) {
    case 'd': return {'1', '1', '1', '1', '1', 4, 8, true};
    case 's': return {'P', '1', 'P', '1', '1', 8, 8, true};
    case 'c': return {'1', '1', '1', '1', '1', 2, 4, true};
    default: return {'P', 'P', 'P', '1', '1', 1, 8, true};
  }
}

// The symmetric product, from the members' descriptions. x and y are addressed as the member
// addresses them (for upper kinds from block row `first`).
template <class T>
void model_symmetric(const member& M, const bsr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y) {
  const i64 lb = A.lb;
  if (last < first || lb < 1) return;
  const bool lower = M.kind == 'l', one = M.form == 1;
  const i64 origin = M.from_range() ? first - 1 : 0;
  const sym_schemes S = schemes_of(M);
  const bool real = M.t == 's' || M.t == 'd';
  // S(r, c) of a diagonal block from the used triangle.
  auto sv = [&](i64 p, i64 r, i64 c) {
    const i64 lo = std::min(r, c), hi = std::max(r, c);
    return lower ? A.v(p, hi, lo) : A.v(p, lo, hi);
  };
  for (i64 i = first; i <= last; ++i) {
    const i64 iz = i - 1;
    const T* xi = x + (iz - origin) * lb;
    T* yi = y + (iz - origin) * lb;
    for (i64 p = A.first(i); p < A.last(i); ++p) {
      const i64 jz = A.col0(p);
      if (lower ? jz > iz : jz < iz) continue;
      const T* xj = x + (jz - origin) * lb;
      T* yj = y + (jz - origin) * lb;
      if (lb >= 2 && lb <= 4) {
        if (jz != iz) {
          for (i64 r = 0; r < lb; ++r) {
            T s = mul_(A.v(p, r, 0), xj[0]);
            for (i64 c = 1; c < lb; ++c) s = add_(s, mul_(A.v(p, r, c), xj[c]));
            yi[r] = add_(yi[r], mul_(alpha, s));
          }
          for (i64 c = 0; c < lb; ++c) {
            T s = mul_(A.v(p, 0, c), xi[0]);
            for (i64 r = 1; r < lb; ++r) s = add_(s, mul_(A.v(p, r, c), xi[r]));
            yj[c] = add_(yj[c], mul_(alpha, s));
          }
        } else {
          std::vector<T> sums(static_cast<size_t>(lb));
          for (i64 r = 0; r < lb; ++r) {
            std::vector<i64> order;
            for (i64 q = 0; q < lb; ++q) order.push_back(lb == 3 ? (r + 1 + q) % 3 : q);
            T s = mul_(sv(p, r, order[0]), xi[order[0]]);
            for (i64 q = 1; q < lb; ++q) s = add_(s, mul_(sv(p, r, order[q]), xi[order[q]]));
            sums[r] = s;
          }
          for (i64 r = 0; r < lb; ++r) yi[r] = add_(yi[r], mul_(alpha, sums[r]));
        }
        continue;
      }
      const bool sized = lb == 5 || lb == 6;
      if (jz == iz) {
        const bool split = !sized || S.split_sized;
        if (one) {
          // Column c: its entries on the used side apply to their rows and to row c.
          for (i64 c = 0; c < lb; ++c) {
            const i64 r0 = lower ? c + 1 : 0, n = lower ? lb - 1 - c : c;
            const T t = mul_(alpha, xi[c]);
            for (i64 q = 0; q < n; ++q) yi[r0 + q] = add_(yi[r0 + q], mul_(A.v(p, r0 + q, c), t));
            const T s = split_sum<T>(n, split ? S.ways : 1, S.group,
                                     [&](i64 q) { return mul_(mul_(alpha, A.v(p, r0 + q, c)), xi[r0 + q]); });
            if (n > 0 || real) yi[c] = add_(yi[c], s);
            yi[c] = add_(yi[c], mul_(mul_(alpha, A.v(p, c, c)), xi[c]));
          }
        } else {
          // Row l: its entries on the used side apply to their columns and to entry l.
          for (i64 l = 0; l < lb; ++l) {
            const i64 c0 = lower ? 0 : l + 1, n = lower ? l : lb - 1 - l;
            const T s = split_sum<T>(n, split ? S.ways : 1, S.group,
                                     [&](i64 q) { return mul_(mul_(alpha, A.v(p, l, c0 + q)), xi[c0 + q]); });
            for (i64 q = 0; q < n; ++q) yi[c0 + q] = add_(yi[c0 + q], mul_(mul_(alpha, xi[l]), A.v(p, l, c0 + q)));
            if (n > 0) yi[l] = add_(yi[l], s);
            yi[l] = add_(yi[l], mul_(mul_(alpha, A.v(p, l, l)), xi[l]));
          }
        }
        continue;
      }
      const char row = lb == 5 ? S.row5 : lb == 6 ? S.row6 : S.rowg;
      const char col = lb == 5 ? S.col5 : lb == 6 ? S.col6 : '1';
      if (one) {
        // First y_i += B*(alpha*x_j) column by column, then y_j(c) gathers (alpha*B(r,c))*x_i(r).
        for (i64 c = 0; c < lb; ++c) {
          const T t = mul_(alpha, xj[c]);
          for (i64 r = 0; r < lb; ++r) yi[r] = add_(yi[r], mul_(A.v(p, r, c), t));
        }
        for (i64 c = 0; c < lb; ++c)
          yj[c] = entry_sum<T>(
              row, yj[c], lb, alpha, [&](i64 r) { return mul_(mul_(alpha, A.v(p, r, c)), xi[r]); },
              [&](i64 r) { return mul_(A.v(p, r, c), xi[r]); });
      } else {
        // Row part t_c = (alpha*A(r,c))*x_j(c) into y_i(r); column part u_r = A(r,c)*(alpha*x_i(r)).
        for (i64 r = 0; r < lb; ++r)
          yi[r] = entry_sum<T>(
              row, yi[r], lb, alpha, [&](i64 c) { return mul_(mul_(alpha, A.v(p, r, c)), xj[c]); },
              [&](i64 c) { return mul_(A.v(p, r, c), xj[c]); });
        for (i64 c = 0; c < lb; ++c)
          yj[c] = entry_sum<T>(
              col, yj[c], lb, alpha, [&](i64 r) { return mul_(A.v(p, r, c), mul_(alpha, xi[r])); },
              [&](i64 r) { return mul_(A.v(p, r, c), xi[r]); });
      }
    }
  }
}

template <class T>
void model(const member& M, const bsr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y) {
  if (M.kind == 'g') model_general(M, A, first, last, x, y);
  else model_symmetric(M, A, first, last, alpha, x, y);
}

// The dense m x n (column-major, element-wise) matrix the member multiplies: the general matrix,
// or the symmetric one built from the used triangle and the used triangles of diagonal blocks.
template <class T>
std::vector<T> dense_of(const member& M, const bsr<T>& A) {
  const i64 lb = A.lb, m = A.mb * lb, n = (M.kind == 'g' ? A.nb : A.mb) * lb;
  std::vector<T> D(static_cast<size_t>(m * n), T{});
  auto put = [&](i64 r, i64 c, T v) { D[r + c * m] = add_(D[r + c * m], v); };
  for (i64 i = 1; i <= A.mb; ++i)
    for (i64 p = A.first(i); p < A.last(i); ++p) {
      const i64 iz = i - 1, jz = A.col0(p);
      if (M.kind == 'l' && jz > iz) continue;
      if (M.kind == 'u' && jz < iz) continue;
      for (i64 r = 0; r < lb; ++r)
        for (i64 c = 0; c < lb; ++c) {
          const T v = A.v(p, r, c);
          if (M.kind == 'g') {
            put(iz * lb + r, jz * lb + c, v);
          } else if (jz != iz) {
            put(iz * lb + r, jz * lb + c, v);
            put(jz * lb + c, iz * lb + r, v);
          } else if (M.kind == 'l' ? c <= r : c >= r) {
            put(iz * lb + r, iz * lb + c, v);
            if (c != r) put(iz * lb + c, iz * lb + r, v);
          }
        }
    }
  return D;
}

}  // namespace bsr_testing
