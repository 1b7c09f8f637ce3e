// What the CSR triangular-solve tests share: the kinds by their letters, a CSR matrix held with
// zero-based columns and handed to a kernel in either base and build, the kernels by name, and a
// scalar model of every kind written from the kinds' rules (search, stretch, row order, summation
// lanes, finish, complex quotient), one operation at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vek_test.hpp"

namespace svt {

using vt::i64;
using i32 = std::int32_t;
using c8 = vek_complex8;
using c16 = vek_complex16;

// ---- arithmetic of the model (each operation rounded on its own) ----
template <class T>
struct num {
  using real = vt::real_of<T>;
  static constexpr bool complex = vt::is_complex<T>;
  static T make(double re, double im = 0) { return vt::make<T>(re, im); }
  static T zero() { return make(0, 0); }
  static T add(T a, T b) {
    if constexpr (complex) return T{a.re + b.re, a.im + b.im};
    else return a + b;
  }
  static T sub(T a, T b) {
    if constexpr (complex) return T{a.re - b.re, a.im - b.im};
    else return a - b;
  }
  static T mul(T a, T b) {
    if constexpr (complex) return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    else return a * b;
  }
  static T neg(T a) {
    if constexpr (complex) return T{-a.re, -a.im};
    else return -a;
  }
  static T conj(T a) {
    if constexpr (complex) return T{a.re, -a.im};
    else return a;
  }
  // t / e: real division; z through the 80-bit reciprocal of the squared modulus; c in double.
  static T div(T t, T e) {
    if constexpr (!complex) {
      return t / e;
    } else if constexpr (sizeof(real) == 8) {
      long double u = t.re, w = t.im, g = e.re, h = e.im;
      long double s = g * g;
      s = s + h * h;
      long double r = 1.0L / s;
      long double a = u * g, b = w * h, c = w * g, d = u * h;
      return T{double((a + b) * r), double((c - d) * r)};
    } else {
      double u = t.re, w = t.im, g = e.re, h = e.im;
      double s = g * g + h * h;
      return T{float((u * g + w * h) / s), float((w * g - u * h) / s)};
    }
  }
  static double re(T a) { return vt::re(a); }
  static double im(T a) { return vt::im(a); }
  static double abs(T a) { return std::hypot(re(a), im(a)); }
};

// Equal bits part by part, any NaN equal to any NaN.
template <class T>
bool same_value(const T& a, const T& b) {
  auto part = [](double x, double y) {
    if (std::isnan(x) && std::isnan(y)) return true;
    return std::memcmp(&x, &y, sizeof x) == 0;
  };
  return part(num<T>::re(a), num<T>::re(b)) && part(num<T>::im(a), num<T>::im(b));
}

// ---- kinds ----
struct kind {
  std::string code;  // four letters: operation, matrix, triangle, diagonal
  char op() const { return code[0]; }
  bool diagonal() const { return code[1] == 'd'; }
  bool lower() const { return code[2] == 'l'; }
  bool unit() const { return code[3] == 'u'; }
  bool conjugated() const { return op() == 's' || op() == 'c'; }
  bool gather() const { return op() == 'n' || op() == 's'; }
};
inline std::vector<kind> kinds_of(bool complex) {
  std::vector<kind> k;
  for (const char* c : {"nd_n", "ntln", "ntlu", "ntun", "ntuu", "ttln", "ttlu", "ttun", "ttuu"}) k.push_back({c});
  if (complex)
    for (const char* c : {"cd_n", "stln", "stlu", "stun", "stuu", "ctln", "ctlu", "ctun", "ctuu"}) k.push_back({c});
  return k;
}

// ---- matrices ----
// m x m, rows by CSR with zero-based columns and zero-based positions.
template <class T>
struct csr {
  i64 m = 0;
  std::vector<T> values;
  std::vector<i64> cols;
  std::vector<i64> begin, end;  // per row
  void add_row(const std::vector<std::pair<i64, T>>& entries) {
    begin.push_back(static_cast<i64>(values.size()));
    for (auto& [c, v] : entries) {
      cols.push_back(c);
      values.push_back(v);
    }
    end.push_back(static_cast<i64>(values.size()));
    m = static_cast<i64>(begin.size());
  }
};

// A random matrix with both triangles stored: row i holds up to max_len entries on each side
// (lengths drawn so that every count from 0 to max_len occurs), its diagonal unless drop_diagonal,
// off-diagonal values of magnitude below 1 / max_len and diagonal values of magnitude 1.5 to 2.5,
// so that every triangle is well conditioned.
template <class T>
csr<T> random_matrix(i64 m, int max_len, std::uint64_t seed, bool drop_diagonal = false) {
  vt::Rng rng(seed);
  csr<T> a;
  const double off = 1.0 / (max_len + 1);
  for (i64 i = 0; i < m; ++i) {
    std::vector<i64> lo, hi;
    const i64 reach = 3 * i64(max_len) + 3;  // candidates near the diagonal keep large m cheap
    for (i64 c = std::max<i64>(0, i - reach); c < i; ++c) lo.push_back(c);
    for (i64 c = i + 1; c < std::min(m, i + 1 + reach); ++c) hi.push_back(c);
    std::shuffle(lo.begin(), lo.end(), rng.engine());
    std::shuffle(hi.begin(), hi.end(), rng.engine());
    const size_t nl = std::min<size_t>(lo.size(), static_cast<size_t>((i * 7 + seed) % (max_len + 1)));
    const size_t nh = std::min<size_t>(hi.size(), static_cast<size_t>((i * 5 + seed / 3) % (max_len + 1)));
    std::vector<i64> c(lo.begin(), lo.begin() + nl);
    c.insert(c.end(), hi.begin(), hi.begin() + nh);
    if (!drop_diagonal) c.push_back(i);
    std::sort(c.begin(), c.end());
    std::vector<std::pair<i64, T>> row;
    for (i64 col : c) {
      if (col == i) {
        const double mag = rng.uniform(1.5, 2.5), ph = rng.uniform(0, 6.283185307179586);
        const double sgn = rng.uniform() < 0 ? -1 : 1;
        row.push_back({col, num<T>::complex ? num<T>::make(mag * std::cos(ph), mag * std::sin(ph))
                                            : num<T>::make(sgn * mag)});
      } else {
        row.push_back({col, num<T>::make(off * rng.uniform(), off * rng.uniform())});
      }
    }
    a.add_row(row);
  }
  return a;
}

template <class T>
std::vector<T> random_vector(size_t n, std::uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<T> v(n);
  for (auto& x : v) x = num<T>::make(rng.uniform(), rng.uniform());
  return v;
}

// The arrays of a matrix as one build and base hand them to a kernel: columns shifted to the
// base, positions offset by b0 (row_begin[0] = b0 for a first row at position 0).
template <class T, class I>
struct arrays {
  vt::Guarded<T> values;
  vt::Guarded<I> cols;
  std::vector<I> begin, end;
  arrays(const csr<T>& a, bool one_based, i64 b0)
      : values(std::max<size_t>(a.values.size(), 0)), cols(std::max<size_t>(a.cols.size(), 0)) {
    for (size_t p = 0; p < a.values.size(); ++p) {
      values[p] = a.values[p];
      cols[p] = static_cast<I>(a.cols[p] + (one_based ? 1 : 0));
    }
    for (i64 i = 0; i < a.m; ++i) {
      begin.push_back(static_cast<I>(a.begin[static_cast<size_t>(i)] + b0));
      end.push_back(static_cast<I>(a.end[static_cast<size_t>(i)] + b0));
    }
    if (begin.empty()) {  // m = 0: the kernels read no row, but a row array must exist
      begin.push_back(static_cast<I>(b0));
      end.push_back(static_cast<I>(b0));
    }
  }
};

// ---- kernels by name ----
template <class I>
std::string prefix() {
  return sizeof(I) == 8 ? "vek_spblas_qj_" : "vek_spblas_lp64_qj_";
}
template <class T, class I>
std::string name_of(const kind& k, bool one_based, bool many) {
  return prefix<I>() + vt::value<T>::letter + "csr" + (one_based ? "1" : "0") + k.code + (one_based ? "f" : "c") +
         (many ? "__smout_par" : "__svout_seq");
}
template <class T, class I>
using sv_fn = void(const I*, const T*, const T*, const I*, const I*, const I*, T*);
template <class T, class I>
using sm_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, T*,
                   const I*);

template <class T, class I>
void run_one(const kind& k, bool one_based, const arrays<T, I>& a, i64 m, T alpha, T* x) {
  const I mm = static_cast<I>(m);
  vt::fn<sv_fn<T, I>>(name_of<T, I>(k, one_based, false).c_str())(&mm, &alpha, a.values.data(), a.cols.data(),
                                                                    a.begin.data(), a.end.data(), x);
}
template <class T, class I>
sm_fn<T, I>* many_fn(const kind& k, bool one_based) {
  return vt::fn<sm_fn<T, I>>(name_of<T, I>(k, one_based, true).c_str());
}
template <class T, class I>
void call_many(sm_fn<T, I>* f, const arrays<T, I>& a, i64 m, i64 n, i64 first, i64 last, T alpha, T* c, i64 ldc) {
  const I mm = static_cast<I>(m), nn = static_cast<I>(n), fi = static_cast<I>(first), l = static_cast<I>(last),
          ld = static_cast<I>(ldc);
  f(&fi, &l, &mm, &nn, &alpha, a.values.data(), a.cols.data(), a.begin.data(), a.end.data(), c, &ld);
}
template <class T, class I>
void run_many(const kind& k, bool one_based, const arrays<T, I>& a, i64 m, i64 n, i64 first, i64 last, T alpha, T* c,
              i64 ldc) {
  call_many<T, I>(many_fn<T, I>(k, one_based), a, m, n, first, last, alpha, c, ldc);
}

// ---- the model ----
// How the model solves: one vector, or one right-hand side of a many-right-hand-side call (with
// or without the work vector of the lower n, s kinds), in either base.
struct how {
  bool many = false;
  bool zero_based = false;
  bool work = true;
};

// x (m elements, row i at x[i]) solved in place for kind k.
template <class T>
void model(const kind& k, const csr<T>& a, T alpha, const how& h, std::vector<T>& x) {
  using N = num<T>;
  const i64 m = a.m;
  auto val = [&](i64 p) { return k.conjugated() ? N::conj(a.values[size_t(p)]) : a.values[size_t(p)]; };
  auto col = [&](i64 p) { return a.cols[size_t(p)]; };
  auto row = [&](i64 i) {
    const i64 b = a.begin[size_t(i)], e = std::max(a.end[size_t(i)], b);
    auto fwd = [&] {
      i64 p = b;
      while (p < e && col(p) < i) ++p;
      return p;
    };
    auto bwd = [&] {
      i64 p = e - 1;
      while (p >= b && col(p) > i) --p;
      return p;
    };
    const bool backward = !k.gather() && k.lower() && !k.diagonal();
    const i64 d = backward ? bwd() : fwd();
    const bool inside = d >= b && d < e;
    const T dv = inside ? val(d) : N::zero();
    if (k.diagonal()) {
      const T q = N::div(alpha, dv);
      x[size_t(i)] = N::mul(q, x[size_t(i)]);
      return;
    }
    i64 lo, hi;  // the stretch [lo, hi)
    if (k.gather() && k.lower()) {
      lo = b, hi = d;
    } else if (k.lower()) {
      lo = b;
      hi = !inside ? b : (k.unit() && col(d) != i ? d + 1 : d);
    } else {
      hi = e;
      lo = !inside ? e : (k.unit() && col(d) != i ? d : d + 1);
    }
    if (k.gather()) {
      T s = N::zero();
      int g = 1, lanes = 1;
      if (!k.lower()) {
        if constexpr (std::is_same_v<T, float>) g = 4, lanes = 4;
        else if constexpr (std::is_same_v<T, double>) g = (h.many && h.zero_based) ? 4 : 8, lanes = g;
        else if constexpr (std::is_same_v<T, c8>) g = 8, lanes = 2;
        else g = 4, lanes = 4;
      }
      const i64 cnt = hi - lo;
      i64 p = lo;
      if (g > 1 && cnt >= g) {
        std::vector<T> l(size_t(lanes), N::zero());
        const i64 whole = lo + cnt / g * g;
        for (; p < whole; ++p) l[size_t((p - lo) % lanes)] = N::add(l[size_t((p - lo) % lanes)], N::mul(val(p), x[size_t(col(p))]));
        if (lanes == 2) s = N::add(l[0], l[1]);
        else if (lanes == 4) s = N::add(N::add(N::add(l[0], l[1]), l[2]), l[3]);
        else s = N::add(N::add(N::add(l[0], l[2]), N::add(l[4], l[6])), N::add(N::add(l[1], l[3]), N::add(l[5], l[7])));
      }
      for (; p < hi; ++p) s = N::add(s, N::mul(val(p), x[size_t(col(p))]));
      const T t = N::sub(x[size_t(i)], s);
      if (k.unit()) {
        x[size_t(i)] = t;
      } else {
        const bool recip = h.many && (N::complex || !k.lower() || h.work);
        x[size_t(i)] = recip ? N::mul(t, N::div(N::make(1, 0), dv)) : N::div(t, dv);
      }
    } else {
      if (!k.unit()) x[size_t(i)] = N::div(x[size_t(i)], dv);
      const T w = N::neg(x[size_t(i)]);
      if (k.lower())
        for (i64 p = hi - 1; p >= lo; --p) x[size_t(col(p))] = N::add(x[size_t(col(p))], N::mul(val(p), w));
      else
        for (i64 p = lo; p < hi; ++p) x[size_t(col(p))] = N::add(x[size_t(col(p))], N::mul(val(p), w));
    }
  };
  const bool ascending = k.diagonal() || (k.gather() == k.lower());
  if (ascending)
    for (i64 i = 0; i < m; ++i) row(i);
  else
    for (i64 i = m - 1; i >= 0; --i) row(i);
}

// The many-right-hand-side element (r, j) (r zero-based row, j one-based right-hand side).
inline i64 at(bool one_based, i64 r, i64 j, i64 ldc) { return one_based ? (j - 1) * ldc + r : r * ldc + (j - 1); }

}  // namespace svt
