// Helpers of the zero-based CSR matrix-vector tests, on top of csr_testing.hpp: the matrices are
// kept with one-based columns (csr<T>) and passed with every column lowered by one; calls of both
// integer builds by the zero-based names; the kinds as a table with the operator each one applies
// (densified for the reference gemv) and a scalar model of the order each one fixes; the runner of
// the stand-in threading layer for the zero-based arrangements.
//
//   const kind0& k = ...;                      a row of kinds0<T>()
//   op_matrix(k, A)                            column-major op(A) as the kind defines it
//   model0<T, B>(k, A, first, last, alpha, x, y, beta, n)   y after one call, in the fixed order
//   call0<T, B>(k, A, first, last, alpha, x, y, beta, n)    one call of the kernel
#pragma once

#include <string>
#include <vector>

#include "csr_testing.hpp"

// The stand-in's runner of the zero-based arrangements (platform/threading/spblas_par.cpp).
extern "C" int vek_core_spblas_mv0_run(void* kernel, void* reduction, int arrangement, char value, int index_bits,
                                       int calls, std::int64_t block_length, const void* m, const void* k,
                                       const void* alpha, const void* values, const void* column_indices,
                                       const void* row_begin, const void* row_end, const void* x, void* y,
                                       const void* beta);

namespace csr0_testing {

using namespace csr_testing;

// The value types and builds of the typed tests.
template <class T_, class B_> struct pair_of {
  using T = T_;
  using B = B_;
};
using all_pairs = ::testing::Types<pair_of<float, b64>, pair_of<double, b64>, pair_of<vek_complex8, b64>,
                                   pair_of<vek_complex16, b64>, pair_of<float, b32>, pair_of<double, b32>,
                                   pair_of<vek_complex8, b32>, pair_of<vek_complex16, b32>>;

enum arrangement { gather = 0, whole = 1, lower_blocks = 2, upper_blocks = 3, upper_relative = 4 };

// ---- the kinds ----
enum class family { rows, tri_rows, scatter, mirrored, tri_scatter, diagonal };
enum class mirror { none, symmetric, hermitian, antisymmetric };
enum class sum_form { plain, grouped, grouped_negated };

struct kind0 {
  std::string code;
  family fam;
  bool conj = false;        // entries conjugated (sg, cg, cs, ca, st, ct, cd; th in the own row)
  bool lower = true;        // triangle letter l
  bool unit = false;        // diagonal letter u
  mirror mir = mirror::none;
  bool windowed = false;    // nsun: x and y from row range_first
  bool seq = false;         // __mvout_seq
};

template <class T> std::vector<kind0> kinds0() {
  constexpr bool cx = vt::is_complex<T>;
  std::vector<kind0> k;
  k.push_back({"ng__c", family::rows});
  k.push_back({"tg__c", family::scatter});
  k.push_back({"nal_c", family::mirrored, false, true, false, mirror::antisymmetric});
  k.push_back({"nau_c", family::mirrored, false, false, false, mirror::antisymmetric});
  auto four = [&](const std::string& op, family f, bool conj, mirror mr, bool seq) {
    for (const char* s : {"lnc", "luc", "unc", "uuc"}) {
      const bool lower = s[0] == 'l', unit = s[1] == 'u';
      k.push_back(kind0{op + s, f, conj, lower, unit, mr, op == "ns" && !lower && !unit, seq});
    }
  };
  four("ns", family::mirrored, false, mirror::symmetric, false);
  four("nt", family::tri_rows, false, mirror::none, false);
  four("tt", family::tri_scatter, false, mirror::none, true);
  k.push_back({"nd_nc", family::diagonal, false, true, false, mirror::none, false, true});
  k.push_back({"nd_uc", family::diagonal, false, true, true, mirror::none, false, true});
  if constexpr (cx) {
    k.push_back({"sg__c", family::rows, true});
    k.push_back({"cg__c", family::scatter, true});
    k.push_back({"cal_c", family::mirrored, true, true, false, mirror::antisymmetric});
    k.push_back({"cau_c", family::mirrored, true, false, false, mirror::antisymmetric});
    four("cs", family::mirrored, true, mirror::symmetric, false);
    four("nh", family::mirrored, false, mirror::hermitian, false);
    four("th", family::mirrored, true, mirror::hermitian, false);
    four("st", family::tri_rows, true, mirror::none, false);
    four("ct", family::tri_scatter, true, mirror::none, true);
    k.push_back({"cd_nc", family::diagonal, true, true, false, mirror::none, false, true});
  }
  return k;
}

inline bool is_scatter(const kind0& k) { return k.fam == family::scatter || k.fam == family::mirrored; }
inline bool is_square(const kind0& k) { return k.fam != family::rows && k.fam != family::scatter; }

// ---- calls ----
template <class T, class B> std::string name0(const kind0& k) {
  return std::string(B::prefix) + vt::value<T>::letter + "csr0" + k.code + (k.seq ? "__mvout_seq" : "__mvout_par");
}

// The index arrays at the build's width with zero-based columns.
template <class I>
struct index_arrays0 {
  std::vector<I> cols, rb, re;
  template <class T>
  explicit index_arrays0(const csr<T>& A) : rb(narrow<I>(A.row_begin)), re(narrow<I>(A.row_end)) {
    for (i64 c : A.cols) cols.push_back(static_cast<I>(c - 1));
    if (cols.empty()) cols.push_back(0);
  }
};

// One call: a per-thread kind over first..last with n as its fourth argument (the windowed kinds
// get x and y as given: the caller advances them), or a sequential kind (first, last unused) with
// m = A.m and n.
template <class T, class B>
void call0(const kind0& k, const csr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y, T beta, i64 n) {
  using I = typename B::I;
  index_arrays0<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), m = static_cast<I>(A.m), nn = static_cast<I>(n);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  if (k.seq) {
    vt::fn<seq_fn<T, I>>(name0<T, B>(k).c_str())(&m, &nn, &alpha, vals, ix.cols.data(), ix.rb.data(), ix.re.data(), x, y,
                                                 &beta);
  } else {
    vt::fn<par_fn<T, I>>(name0<T, B>(k).c_str())(&f, &l, &m, &nn, &alpha, vals, ix.cols.data(), ix.rb.data(),
                                                 ix.re.data(), x, y, &beta);
  }
}

// The whole product through the stand-in runner (reduction: a split name or empty).
template <class T, class B>
int run0(const kind0& k, int arr, const std::string& reduction, int calls, i64 block, const csr<T>& A, T alpha,
         const T* x, T* y, T beta) {
  using I = typename B::I;
  index_arrays0<I> ix(A);
  const I m = static_cast<I>(A.m), n = static_cast<I>(A.n);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  void* kern = reinterpret_cast<void*>(vt::fn<par_fn<T, I>>(name0<T, B>(k).c_str()));
  void* red = reduction.empty() ? nullptr
                                : reinterpret_cast<void*>(vt::fn<void()>((std::string(B::prefix) + vt::value<T>::letter +
                                                                          "split" + reduction).c_str()));
  return vek_core_spblas_mv0_run(kern, red, arr, vt::value<T>::letter, B::bits, calls, block, &m, &n, &alpha, vals,
                                 ix.cols.data(), ix.rb.data(), ix.re.data(), x, y, &beta);
}

// ---- op(A) as each kind defines it (one-based r, c; the result is rows x cols column-major) ----
template <class T>
std::vector<T> op_matrix(const kind0& k, const csr<T>& A) {
  const bool transposes = k.fam == family::scatter || k.fam == family::tri_scatter;
  const i64 rows = transposes ? A.n : A.m, cols = transposes ? A.m : A.n;
  std::vector<T> M(static_cast<size_t>(rows * cols), T{});
  auto at = [&](i64 i, i64 j) -> T& { return M[static_cast<size_t>((i - 1) + (j - 1) * rows)]; };
  auto in_tri = [&](i64 r, i64 c, bool with_diag) { return k.lower ? (with_diag ? c <= r : c < r) : (with_diag ? c >= r : c > r); };
  for (i64 r = 1; r <= A.m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
      const i64 c = A.cols[p];
      const T v = A.values[p], cv = k.conj ? conj_v(v) : v;
      switch (k.fam) {
        case family::rows: at(r, c) = add_v(at(r, c), cv); break;
        case family::scatter: at(c, r) = add_v(at(c, r), cv); break;
        case family::tri_rows:
          if (in_tri(r, c, !k.unit)) at(r, c) = add_v(at(r, c), cv);
          break;
        case family::tri_scatter:
          if (in_tri(r, c, !k.unit)) at(c, r) = add_v(at(c, r), cv);
          break;
        case family::diagonal:
          if (!k.unit && c == r) at(r, r) = add_v(at(r, r), cv);
          break;
        case family::mirrored: {
          // own-row value and mirror value of an entry
          T own = cv, mir = cv;
          if (k.mir == mirror::hermitian) own = k.conj ? conj_v(v) : v, mir = k.conj ? v : conj_v(v);
          if (k.mir == mirror::antisymmetric) mir = sub_v(T{}, cv);
          if (in_tri(r, c, false)) {
            at(r, c) = add_v(at(r, c), own);
            at(c, r) = add_v(at(c, r), mir);
          } else if (c == r && !k.unit && k.mir != mirror::antisymmetric) {
            at(r, r) = add_v(at(r, r), own);
          }
          break;
        }
      }
    }
  const bool identity = k.unit && k.fam != family::rows && k.fam != family::scatter && k.mir != mirror::antisymmetric;
  if (identity)
    for (i64 i = 1; i <= std::min(rows, cols); ++i) at(i, i) = add_v(at(i, i), make<T>(1, 0));
  return M;
}

// ---- the scalar model of each kind's order ----
// Lanes of the positional row sums: (group, lanes) per value type.
template <class T> constexpr int group_of() { return std::is_same_v<T, double> || std::is_same_v<T, vek_complex8> ? 8 : 4; }
template <class T> constexpr int lanes_of() { return std::is_same_v<T, double> ? 8 : std::is_same_v<T, vek_complex8> ? 2 : 4; }

template <class T> T join(const std::vector<T>& s) {
  if (s.size() == 2) return add_v(s[0], s[1]);
  if (s.size() == 4) return add_v(add_v(add_v(s[0], s[1]), s[2]), s[3]);
  return add_v(add_v(add_v(s[0], s[2]), add_v(s[4], s[6])), add_v(add_v(s[1], s[3]), add_v(s[5], s[7])));
}

// The positional sum of row r over the entries with keep(c), products term(p): an excluded entry
// keeps its position and adds nothing.
template <class T, class K, class P>
T positional(const csr<T>& A, i64 r, K keep, P term) {
  const i64 p0 = A.first(r), n = std::max<i64>(A.count(r), 0);
  const int G = group_of<T>(), L = lanes_of<T>();
  T s{};
  i64 q = 0;
  if (n >= G) {
    std::vector<T> lane(static_cast<size_t>(L), T{});
    for (; q < n - n % G; ++q)
      if (keep(A.cols[p0 + q])) lane[static_cast<size_t>(q % L)] = add_v(lane[static_cast<size_t>(q % L)], term(p0 + q));
    s = join(lane);
  }
  for (; q < n; ++q)
    if (keep(A.cols[p0 + q])) s = add_v(s, term(p0 + q));
  return s;
}

inline bool beta_is_zero(double re, double im) { return re == 0 && im == 0; }
template <class T> T neg_v(T v) {
  if constexpr (vt::is_complex<T>) return T{-v.re, -v.im};
  else return -v;
}

// y after one call of kind k over rows first..last (per-thread kinds) or the whole matrix
// (sequential kinds), n the fourth argument. x and y are indexed absolutely (the windowed kinds
// are modelled on whole vectors: call them with first = 1 or compare the window).
template <class T>
std::vector<T> model0(const kind0& k, const csr<T>& A, i64 first, i64 last, T alpha, const std::vector<T>& x,
                      std::vector<T> y, T beta, i64 n) {
  const bool bz = beta_is_zero(re_of(beta), im_of(beta));
  auto prepare = [&](i64 count) {
    for (i64 j = 0; j < count; ++j) y[j] = bz ? T{} : mul_v(y[j], beta);
  };
  auto cj = [&](T v) { return k.conj ? conj_v(v) : v; };
  auto in_tri = [&](i64 r, i64 c, bool with_diag) { return k.lower ? (with_diag ? c <= r : c < r) : (with_diag ? c >= r : c > r); };
  auto all = [](i64) { return true; };
  if (k.seq) first = 1, last = A.m;
  switch (k.fam) {
    case family::rows:
      for (i64 r = first; r <= last; ++r) {
        const T s = positional(A, r, all, [&](i64 p) { return mul_v(cj(A.values[p]), x[A.cols[p] - 1]); });
        y[r - 1] = bz ? mul_v(alpha, s) : add_v(mul_v(beta, y[r - 1]), mul_v(alpha, s));
      }
      break;
    case family::tri_rows:
      if (k.unit && last >= first)
        for (i64 r = first; r <= last; ++r) y[r - 1] = bz ? T{} : mul_v(beta, y[r - 1]);
      for (i64 r = first; r <= last; ++r) {
        const T s = positional(A, r, [&](i64 c) { return in_tri(r, c, !k.unit); },
                               [&](i64 p) { return mul_v(cj(A.values[p]), x[A.cols[p] - 1]); });
        if (k.unit) y[r - 1] = sub_v(add_v(y[r - 1], mul_v(alpha, s)), mul_v(alpha, sub_v(T{}, x[r - 1])));
        else y[r - 1] = bz ? mul_v(alpha, s) : add_v(mul_v(beta, y[r - 1]), mul_v(alpha, s));
      }
      break;
    case family::scatter:
      prepare(n);
      for (i64 r = first; r <= last; ++r) {
        const T w = mul_v(x[r - 1], alpha);
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
          y[A.cols[p] - 1] = add_v(y[A.cols[p] - 1], mul_v(cj(A.values[p]), w));
      }
      break;
    case family::tri_scatter:
      prepare(n);
      for (i64 r = 1; r <= A.m; ++r) {
        const T t = mul_v(alpha, x[r - 1]);
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
          if (in_tri(r, A.cols[p], !k.unit)) y[A.cols[p] - 1] = add_v(y[A.cols[p] - 1], mul_v(cj(A.values[p]), t));
        if (k.unit) y[r - 1] = add_v(y[r - 1], t);
      }
      break;
    case family::diagonal:
      prepare(n);
      if (k.unit) {
        for (i64 r = 1; r <= A.m; ++r) y[r - 1] = add_v(y[r - 1], mul_v(alpha, x[r - 1]));
        break;
      }
      for (i64 r = 1; r <= A.m; ++r)
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
          if (A.cols[p] == r) y[r - 1] = add_v(y[r - 1], mul_v(mul_v(alpha, cj(A.values[p])), x[r - 1]));
      break;
    case family::mirrored: {
      prepare(n);
      // the gather form of an entry in its own row and the form mirrored into y at its column
      auto own = [&](T v) { return k.mir == mirror::hermitian ? (k.conj ? conj_v(v) : v) : cj(v); };
      auto mir = [&](T v) { return k.mir == mirror::hermitian ? (k.conj ? v : conj_v(v)) : cj(v); };
      const bool stored = !k.unit && k.mir != mirror::antisymmetric;
      const sum_form form = !stored ? sum_form::grouped
                            : (k.mir == mirror::symmetric && !k.conj) ? sum_form::plain
                                                                       : sum_form::grouped_negated;
      for (i64 r = first; r <= last; ++r) {
        const T w = mul_v(alpha, x[r - 1]);
        auto keep = [&](i64 c) { return in_tri(r, c, false) || (stored && c == r); };
        T s{};
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
          const i64 c = A.cols[p];
          if (form == sum_form::plain && keep(c)) s = add_v(s, mul_v(own(A.values[p]), x[c - 1]));
          if (in_tri(r, c, false)) {
            const T term = mul_v(mir(A.values[p]), w);
            y[c - 1] = k.mir == mirror::antisymmetric ? sub_v(y[c - 1], term) : add_v(y[c - 1], term);
          }
        }
        if (form != sum_form::plain)
          s = positional(A, r, keep, [&](i64 p) { return mul_v(own(A.values[p]), x[A.cols[p] - 1]); });
        if (form == sum_form::grouped_negated) {
          y[r - 1] = sub_v(y[r - 1], mul_v(alpha, neg_v(s)));
        } else {
          y[r - 1] = add_v(y[r - 1], mul_v(alpha, s));
          if (k.unit) y[r - 1] = add_v(y[r - 1], w);
        }
      }
      break;
    }
  }
  return y;
}

}  // namespace csr0_testing
