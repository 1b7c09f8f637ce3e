// Helpers of the sparse CSR matrix-vector tests: a random CSR generator, densification of op(A)
// with masks for the reference gemv, error bounds, and calls of both integer builds of a kernel
// by name (as the core finds them).
//
//   gen_options o; o.m = 30; o.n = 20; o.min_len = 0; o.max_len = 9; o.duplicates = true; ...
//   csr<double> A = random_csr<double>(o, rng);
//   dense(A, keep, conj)            column-major m x n sum of the kept (conjugated) entries
//   transposed(D, m, n)             n x m transpose of a dense matrix
//   ref_gemv(trans, m, n, alpha, D, x, beta, y)   the reference BLAS ?gemv_ (ref64)
//   bounds(D, m, n, x, alpha, beta, y0)           per-row error bounds for y = beta y0 + alpha D x
//   call_par<T, B>(code, A, first, last, alpha, x, y, beta[, n])
//   call_seq<T, B>(code, A, alpha, x, y, beta[, m, n])
//   run_threads<T, B>(code, cls, threads, A, alpha, x, y, beta)   through the stand-in threading layer
//   run_seq_core<T, B>(code, flags, A, alpha, x, y, beta)          a sequential kernel through the stand-in
//
// T is float, double, vek_complex8 or vek_complex16; B is b64 (vek_spblas_qj_) or b32
// (vek_spblas_lp64_qj_). Index arrays are kept as 64-bit and narrowed for the 32-bit build.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "oracles.hpp"
#include "vek/spblas.h"
#include "vek_test.hpp"

namespace csr_testing {

using vt::i64;

// ---- value types ----
// Type facts (real part, complex or not, letter) and making values come from vt::value / vt::make;
// the parts are read as double so that error bounds are formed in double for every type.
using vt::make;
template <class T> double re_of(const T& v) { return vt::re(v); }
template <class T> double im_of(const T& v) { return vt::im(v); }
// |re| + |im|: an upper bound of the modulus, enough for error bounds.
template <class T> double mag(const T& v) { return std::fabs(re_of(v)) + std::fabs(im_of(v)); }
template <class T> T conj_v(T v) {
  if constexpr (vt::is_complex<T>) v.im = -v.im;
  return v;
}
template <class T> T add_v(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re + b.re, a.im + b.im};
  else return a + b;
}
template <class T> T sub_v(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re - b.re, a.im - b.im};
  else return a - b;
}
// The kernels' product: (ar*br - ai*bi, ar*bi + ai*br), each product rounded.
template <class T> T mul_v(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else return a * b;
}
template <class T> bool is_nan_v(const T& v) { return std::isnan(re_of(v)) || std::isnan(im_of(v)); }

template <class T> std::vector<T> random_vector(vt::Rng& rng, i64 count, double lo = -1.0, double hi = 1.0) {
  std::vector<T> v(static_cast<size_t>(std::max<i64>(count, 0)));
  if (!v.empty()) rng.fill(v.data(), v.size(), lo, hi);
  return v;
}

// ---- CSR matrices ----
template <class T>
struct csr {
  i64 m = 0, n = 0;
  std::vector<T> values;
  std::vector<i64> cols;       // one-based
  std::vector<i64> row_begin;  // positions, base row_begin[0]
  std::vector<i64> row_end;
  i64 base() const { return row_begin.empty() ? 0 : row_begin[0]; }
  // Zero-based offset of the first entry of row r (one-based) and its entry count.
  i64 first(i64 r) const { return row_begin[r - 1] - base(); }
  i64 count(i64 r) const { return row_end[r - 1] - row_begin[r - 1]; }
};

struct gen_options {
  i64 m = 16, n = 16;
  int min_len = 0, max_len = 8;  // row lengths drawn uniformly from this range
  std::vector<int> lengths;      // explicit row lengths (overrides min/max when not empty)
  double empty_rows = 0.0;       // probability that a row is forced empty
  bool duplicates = false;       // columns may repeat within a row
  bool sorted = true;            // ascending columns within a row; else shuffled
  i64 base = 1;                  // row_begin[0]
  int gap = 0;                   // unused positions left after every row (rows not contiguous)
  bool diagonal = false;         // every row r <= n gets an entry in column r
  std::function<bool(i64, i64)> allow;  // (row, column) may hold an entry; default: all
  double lo = -1.0, hi = 1.0;    // value range of real and imaginary parts
};

template <class T>
csr<T> random_csr(const gen_options& o, vt::Rng& rng) {
  csr<T> A;
  A.m = o.m;
  A.n = o.n;
  auto& g = rng.engine();
  i64 pos = o.base;
  for (i64 r = 1; r <= o.m; ++r) {
    std::vector<i64> allowed;
    for (i64 c = 1; c <= o.n; ++c)
      if ((!o.allow || o.allow(r, c)) && !(o.diagonal && c == r)) allowed.push_back(c);
    int len = o.lengths.empty() ? std::uniform_int_distribution<int>(o.min_len, o.max_len)(g)
                                : o.lengths[static_cast<size_t>((r - 1) % static_cast<i64>(o.lengths.size()))];
    if (o.empty_rows > 0 && std::uniform_real_distribution<double>(0, 1)(g) < o.empty_rows) len = 0;
    std::vector<i64> row;
    const bool diag = o.diagonal && r <= o.n && len > 0;
    int rest = len - (diag ? 1 : 0);
    if (!allowed.empty() && rest > 0) {
      if (o.duplicates) {
        for (int k = 0; k < rest; ++k)
          row.push_back(allowed[std::uniform_int_distribution<size_t>(0, allowed.size() - 1)(g)]);
      } else {
        std::shuffle(allowed.begin(), allowed.end(), g);
        row.assign(allowed.begin(), allowed.begin() + std::min<size_t>(allowed.size(), static_cast<size_t>(rest)));
      }
    }
    if (diag) row.push_back(r);
    if (o.sorted) std::sort(row.begin(), row.end());
    else std::shuffle(row.begin(), row.end(), g);
    A.row_begin.push_back(pos);
    for (i64 c : row) {
      A.cols.push_back(c);
      A.values.push_back(T{});
      rng.fill(&A.values.back(), 1, o.lo, o.hi);
    }
    pos += static_cast<i64>(row.size());
    A.row_end.push_back(pos);
    for (int k = 0; k < o.gap; ++k) {  // filler positions no row owns
      A.cols.push_back(1);
      A.values.push_back(make<T>(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()));
    }
    pos += o.gap;
  }
  if (o.m == 0) A.row_begin.push_back(o.base), A.row_end.push_back(o.base);
  return A;
}

// The same matrix with every position shifted by delta (so row_begin[0] changes by delta).
template <class T> csr<T> rebased(csr<T> A, i64 delta) {
  for (auto& p : A.row_begin) p += delta;
  for (auto& p : A.row_end) p += delta;
  return A;
}

// Builds a matrix from explicit rows of (column, value) pairs.
template <class T>
csr<T> from_rows(i64 n, const std::vector<std::vector<std::pair<i64, T>>>& rows_, i64 base = 1) {
  csr<T> A;
  A.m = static_cast<i64>(rows_.size());
  A.n = n;
  i64 pos = base;
  for (const auto& row : rows_) {
    A.row_begin.push_back(pos);
    for (const auto& [c, v] : row) A.cols.push_back(c), A.values.push_back(v);
    pos += static_cast<i64>(row.size());
    A.row_end.push_back(pos);
  }
  if (A.m == 0) A.row_begin.push_back(base), A.row_end.push_back(base);
  return A;
}

// Column-major m x n matrix: the sum of conj?(v) over the entries (r, c) with keep(r, c).
template <class T>
std::vector<T> dense(const csr<T>& A, const std::function<bool(i64, i64)>& keep = {}, bool conj = false) {
  std::vector<T> D(static_cast<size_t>(A.m * A.n), T{});
  for (i64 r = 1; r <= A.m; ++r)
    for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p) {
      const i64 c = A.cols[p];
      if (keep && !keep(r, c)) continue;
      T& d = D[static_cast<size_t>((r - 1) + (c - 1) * A.m)];
      d = add_v(d, conj ? conj_v(A.values[p]) : A.values[p]);
    }
  return D;
}

template <class T> std::vector<T> transposed(const std::vector<T>& D, i64 m, i64 n) {
  std::vector<T> t(D.size());
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) t[static_cast<size_t>(j + i * n)] = D[static_cast<size_t>(i + j * m)];
  return t;
}

// ---- the reference gemv ----
template <class T>
using gemv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*,
                     T*, const i64*, size_t);

// y := beta y + alpha op(D) x for the column-major m x n matrix D, trans 'N', 'T' or 'C'.
template <class T>
void ref_gemv(char trans, i64 m, i64 n, T alpha, const std::vector<T>& D, const T* x, T beta, T* y) {
  static const std::string name = std::string(1, vt::value<T>::letter) + "gemv_";
  auto* f = oracle::get<gemv_fn<T>>(oracle::lib::ref64, name.c_str());
  const i64 lda = std::max<i64>(1, m), one = 1;
  f(&trans, &m, &n, &alpha, D.data(), &lda, x, &one, &beta, y, &one, 1);
}

// Per-row bounds for y = beta*y0 + alpha*D*x (D rows x cols, column-major): a few eps times the
// row length times the sum of the magnitudes of the terms.
template <class T>
std::vector<double> bounds(const std::vector<T>& D, i64 rows, i64 cols, const T* x, T alpha, T beta, const T* y0) {
  const double eps = std::numeric_limits<vt::real_of<T>>::epsilon();
  std::vector<double> b(static_cast<size_t>(rows));
  for (i64 i = 0; i < rows; ++i) {
    double s = 0;
    int len = 0;
    for (i64 j = 0; j < cols; ++j) {
      const T& d = D[static_cast<size_t>(i + j * rows)];
      if (mag(d) != 0) ++len, s += mag(d) * mag(x[j]);
    }
    b[static_cast<size_t>(i)] = 4 * eps * (len + 4) * (mag(alpha) * s + (y0 ? mag(beta) * mag(y0[i]) : 0.0)) + 1e-300;
  }
  return b;
}

template <class T>
::testing::AssertionResult within(const T* got, const T* want, const std::vector<double>& bound, i64 count) {
  for (i64 i = 0; i < count; ++i) {
    const double e = std::fabs(re_of(got[i]) - re_of(want[i])) + std::fabs(im_of(got[i]) - im_of(want[i]));
    if (!(e <= bound[static_cast<size_t>(i)]))
      return ::testing::AssertionFailure() << "element " << i + 1 << ": got " << vt::hex(got[i]) << " want "
                                           << vt::hex(want[i]) << " (error " << e << ", bound " << bound[i] << ")";
  }
  return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult same_bits_all(const T* a, const T* b, i64 count) {
  for (i64 i = 0; i < count; ++i)
    if (!vt::same_bits(a[i], b[i]))
      return ::testing::AssertionFailure() << "element " << i + 1 << ": " << vt::hex(a[i]) << " vs " << vt::hex(b[i]);
  return ::testing::AssertionSuccess();
}

// ---- calling the kernels of both builds ----
struct b64 {
  using I = std::int64_t;
  static constexpr const char* prefix = "vek_spblas_qj_";
  static constexpr int bits = 64;
};
struct b32 {
  using I = std::int32_t;
  static constexpr const char* prefix = "vek_spblas_lp64_qj_";
  static constexpr int bits = 32;
};

template <class T, class I>
using par_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                    T*, const T*);
template <class T, class I>
using seq_fn = void(const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*, const T*);

template <class T, class B> std::string kernel_name(const std::string& code, const char* suffix) {
  return std::string(B::prefix) + vt::value<T>::letter + "csr1" + code + "__" + suffix;
}
template <class T, class B> par_fn<T, typename B::I>* par_kernel(const std::string& code) {
  return vt::fn<par_fn<T, typename B::I>>(kernel_name<T, B>(code, "mvout_par").c_str());
}
template <class T, class B> seq_fn<T, typename B::I>* seq_kernel(const std::string& code) {
  return vt::fn<seq_fn<T, typename B::I>>(kernel_name<T, B>(code, "mvout_seq").c_str());
}

template <class I> std::vector<I> narrow(const std::vector<i64>& v) { return std::vector<I>(v.begin(), v.end()); }

// The index arrays of A at the build's width.
template <class I>
struct index_arrays {
  std::vector<I> cols, rb, re;
  template <class T> explicit index_arrays(const csr<T>& A) : cols(narrow<I>(A.cols)), rb(narrow<I>(A.row_begin)), re(narrow<I>(A.row_end)) {
    if (cols.empty()) cols.push_back(1);  // keep data() valid
  }
};

// One per-thread call over rows first..last; n_arg defaults to A.n (the length the scatter kinds
// scale), m to A.m.
template <class T, class B>
void call_par(const std::string& code, const csr<T>& A, i64 first, i64 last, T alpha, const T* x, T* y, T beta,
              i64 n_arg = -1) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), m = static_cast<I>(A.m),
          n = static_cast<I>(n_arg < 0 ? A.n : n_arg);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  par_kernel<T, B>(code)(&f, &l, &m, &n, &alpha, vals, ix.cols.data(), ix.rb.data(), ix.re.data(), x, y, &beta);
}

// One sequential call; m_arg and n_arg default to A.m and A.n.
template <class T, class B>
void call_seq(const std::string& code, const csr<T>& A, T alpha, const T* x, T* y, T beta, i64 m_arg = -1, i64 n_arg = -1) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(m_arg < 0 ? A.m : m_arg), n = static_cast<I>(n_arg < 0 ? A.n : n_arg);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  seq_kernel<T, B>(code)(&m, &n, &alpha, vals, ix.cols.data(), ix.rb.data(), ix.re.data(), x, y, &beta);
}

// The whole product through the stand-in threading layer with threads calls (cls: one of the
// VEK_SPBLAS_MV_* classes); answers the runner's status.
template <class T, class B>
int run_threads(const std::string& code, int cls, int threads, const csr<T>& A, T alpha, const T* x, T* y, T beta) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(A.m), n = static_cast<I>(A.n);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  void* k = reinterpret_cast<void*>(par_kernel<T, B>(code));
  return vek_core_spblas_mv_run(k, cls, vt::value<T>::letter, B::bits, threads, &m, &n, &alpha, vals, ix.cols.data(),
                                ix.rb.data(), ix.re.data(), x, y, &beta);
}

// One sequential call through the stand-in core (flags: 0 or VEK_SPBLAS_MV_SQUARE); answers its status.
template <class T, class B>
int run_seq_core(const std::string& code, int flags, const csr<T>& A, T alpha, const T* x, T* y, T beta) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(A.m), n = static_cast<I>(A.n);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  void* k = reinterpret_cast<void*>(seq_kernel<T, B>(code));
  return vek_core_spblas_mv_seq(k, flags, vt::value<T>::letter, B::bits, &m, &n, &alpha, vals, ix.cols.data(), ix.rb.data(),
                                ix.re.data(), x, y, &beta);
}

}  // namespace csr_testing
