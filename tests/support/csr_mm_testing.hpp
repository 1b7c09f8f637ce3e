// Helpers of the sparse CSR matrix-matrix tests (on top of csr_testing.hpp): dense column-major
// B and C, the reference gemm on the densified op(A), error bounds, and calls of both integer
// builds of a kernel by name (as the core finds them).
//
//   dense_mat<T> Bm(rows, cols, ld); Bm.randomize(rng); Bm.at(i, j)   (one-based i, j)
//   ref_gemm(trans, m, k, n, alpha, D, Bm, beta, Cm)   Cm := beta Cm + alpha op(D) Bm, D m x k,
//                                                    through the reference BLAS ?gemm_ (ref64)
//   mm_bounds(opD, rows, inner, Bm, alpha, beta, C0)  per-element bounds for that product
//   within_mm(got, want, bounds, first, last)     columns first..last compared to the bounds
//   same_columns(a, b, first, last)               bit-equal over columns first..last
//   call_mm_par<T, B>(code, A, first, last, n, k, alpha, Bm, Cm, beta[, m])
//   call_mm_seq<T, B>(code, A, n, k, alpha, Bm, Cm, beta[, m])
//   run_mm_threads<T, B>(code, threads, A, n, k, alpha, Bm, Cm, beta)   the stand-in runner
//
// T is double or vek_complex16 (float types work too); B is b64 or b32 from csr_testing.hpp.
#pragma once

#include <string>
#include <vector>

#include "csr_testing.hpp"
#include "vek/spblas_mm.h"

namespace csr_mm_testing {

using namespace csr_testing;

// A dense column-major rows x cols matrix with leading dimension ld >= rows; the padding rows are
// filled with a NaN marker so that reads or writes outside the matrix show.
template <class T>
struct dense_mat {
  i64 rows = 0, cols = 0, ld = 1;
  std::vector<T> a;
  dense_mat() = default;
  dense_mat(i64 r, i64 c, i64 ld_ = -1) : rows(r), cols(c), ld(ld_ < 0 ? std::max<i64>(r, 1) : ld_) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    a.assign(static_cast<size_t>(ld * std::max<i64>(c, 1)), make<T>(nan, nan));
    for (i64 j = 1; j <= c; ++j)
      for (i64 i = 1; i <= r; ++i) at(i, j) = T{};
  }
  T& at(i64 i, i64 j) { return a[static_cast<size_t>((i - 1) + (j - 1) * ld)]; }
  const T& at(i64 i, i64 j) const { return a[static_cast<size_t>((i - 1) + (j - 1) * ld)]; }
  T* col(i64 j) { return a.data() + (j - 1) * ld; }
  const T* col(i64 j) const { return a.data() + (j - 1) * ld; }
  void randomize(vt::Rng& rng, double lo = -1.0, double hi = 1.0) {
    for (i64 j = 1; j <= cols; ++j) rng.fill(col(j), static_cast<size_t>(rows), lo, hi);
  }
  void fill(T v) {
    for (i64 j = 1; j <= cols; ++j)
      for (i64 i = 1; i <= rows; ++i) at(i, j) = v;
  }
  // Contiguous rows x cols copy (leading dimension rows).
  std::vector<T> packed() const {
    std::vector<T> p;
    for (i64 j = 1; j <= cols; ++j)
      for (i64 i = 1; i <= rows; ++i) p.push_back(at(i, j));
    return p;
  }
};

template <class T>
dense_mat<T> random_mat(vt::Rng& rng, i64 rows, i64 cols, i64 ld = -1) {
  dense_mat<T> d(rows, cols, ld);
  d.randomize(rng);
  return d;
}

// ---- the reference gemm ----
template <class T>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                     const T*, const i64*, const T*, T*, const i64*, size_t, size_t);

// Cm := beta Cm + alpha op(D) Bm for the column-major m x k matrix D; trans 'N', 'T' or 'C'.
template <class T>
void ref_gemm(char trans, i64 m, i64 k, T alpha, const std::vector<T>& D, const dense_mat<T>& Bm, T beta,
              dense_mat<T>& Cm) {
  static const std::string name = std::string(1, vt::value<T>::letter) + "gemm_";
  auto* f = oracle::get<gemm_fn<T>>(oracle::lib::ref64, name.c_str());
  const char nt = 'N';
  const i64 rows = trans == 'N' ? m : k, inner = trans == 'N' ? k : m, n = Bm.cols;
  const i64 lda = std::max<i64>(1, m), ldb = Bm.ld, ldc = Cm.ld;
  if (rows < 1 || n < 1) return;
  std::vector<T> Dz = D;
  if (Dz.empty()) Dz.push_back(T{});
  f(&trans, &nt, &rows, &n, &inner, &alpha, Dz.data(), &lda, Bm.a.data(), &ldb, &beta, Cm.a.data(), &ldc, 1, 1);
}

// Per-element bounds for C = beta C0 + alpha opD Bm, opD the column-major rows x inner matrix
// already transposed / conjugated as needed.
template <class T>
std::vector<std::vector<double>> mm_bounds(const std::vector<T>& opD, i64 rows, i64 inner, const dense_mat<T>& Bm,
                                           T alpha, T beta, const dense_mat<T>* C0) {
  std::vector<std::vector<double>> b;
  for (i64 j = 1; j <= Bm.cols; ++j)
    b.push_back(bounds(opD, rows, inner, Bm.col(j), alpha, beta, C0 ? C0->col(j) : nullptr));
  return b;
}

template <class T>
::testing::AssertionResult within_mm(const dense_mat<T>& got, const dense_mat<T>& want,
                                     const std::vector<std::vector<double>>& b, i64 first, i64 last) {
  for (i64 j = first; j <= last; ++j) {
    auto r = within(got.col(j), want.col(j), b[static_cast<size_t>(j - 1)], got.rows);
    if (!r) return r << " in column " << j;
  }
  return ::testing::AssertionSuccess();
}

// Bit-equal over columns first..last, padding rows included (so stray writes show).
template <class T>
::testing::AssertionResult same_columns(const dense_mat<T>& a, const dense_mat<T>& b, i64 first, i64 last) {
  for (i64 j = first; j <= last; ++j) {
    auto r = same_bits_all(a.col(j), b.col(j), a.ld);
    if (!r) return r << " in column " << j;
  }
  return ::testing::AssertionSuccess();
}

// ---- calling the kernels of both builds ----
template <class T, class I>
using mm_par_fn = void(const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*,
                       const I*, const T*, const I*, T*, const I*, const T*);
template <class T, class I>
using mm_seq_fn = void(const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                       const I*, T*, const I*, const T*);

template <class T, class B> mm_par_fn<T, typename B::I>* mm_par_kernel(const std::string& code) {
  return vt::fn<mm_par_fn<T, typename B::I>>(kernel_name<T, B>(code, "mmout_par").c_str());
}
template <class T, class B> mm_seq_fn<T, typename B::I>* mm_seq_kernel(const std::string& code) {
  return vt::fn<mm_seq_fn<T, typename B::I>>(kernel_name<T, B>(code, "mmout_seq").c_str());
}

// One per-thread call over the dense columns first..last; m defaults to A.m.
template <class T, class B>
void call_mm_par(const std::string& code, const csr<T>& A, i64 first, i64 last, i64 n, i64 k, T alpha,
                 const dense_mat<T>& Bm, dense_mat<T>& Cm, T beta, i64 m_arg = -1) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I f = static_cast<I>(first), l = static_cast<I>(last), m = static_cast<I>(m_arg < 0 ? A.m : m_arg),
          nn = static_cast<I>(n), kk = static_cast<I>(k), ldb = static_cast<I>(Bm.ld), ldc = static_cast<I>(Cm.ld);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  mm_par_kernel<T, B>(code)(&f, &l, &m, &nn, &kk, &alpha, vals, ix.cols.data(), ix.rb.data(), ix.re.data(),
                            Bm.a.data(), &ldb, Cm.a.data(), &ldc, &beta);
}

// One sequential call over all n columns.
template <class T, class B>
void call_mm_seq(const std::string& code, const csr<T>& A, i64 n, i64 k, T alpha, const dense_mat<T>& Bm,
                 dense_mat<T>& Cm, T beta, i64 m_arg = -1) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(m_arg < 0 ? A.m : m_arg), nn = static_cast<I>(n), kk = static_cast<I>(k),
          ldb = static_cast<I>(Bm.ld), ldc = static_cast<I>(Cm.ld);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  mm_seq_kernel<T, B>(code)(&m, &nn, &kk, &alpha, vals, ix.cols.data(), ix.rb.data(), ix.re.data(), Bm.a.data(), &ldb,
                            Cm.a.data(), &ldc, &beta);
}

// The whole product through the stand-in threading layer with `threads` calls on disjoint column
// ranges of the one C; answers the runner's status.
template <class T, class B>
int run_mm_threads(const std::string& code, int threads, const csr<T>& A, i64 n, i64 k, T alpha,
                   const dense_mat<T>& Bm, dense_mat<T>& Cm, T beta) {
  using I = typename B::I;
  index_arrays<I> ix(A);
  const I m = static_cast<I>(A.m), nn = static_cast<I>(n), kk = static_cast<I>(k), ldb = static_cast<I>(Bm.ld),
          ldc = static_cast<I>(Cm.ld);
  const T* vals = A.values.empty() ? &alpha : A.values.data();
  void* kern = reinterpret_cast<void*>(mm_par_kernel<T, B>(code));
  return vek_core_spblas_mm_run(kern, vt::value<T>::letter, B::bits, threads, &m, &nn, &kk, &alpha, vals,
                                ix.cols.data(), ix.rb.data(), ix.re.data(), Bm.a.data(), &ldb, Cm.a.data(), &ldc,
                                &beta);
}

}  // namespace csr_mm_testing
