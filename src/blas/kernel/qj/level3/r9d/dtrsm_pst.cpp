// The unblocked triangular solve: B := alpha*inv(op(A))*B or B := alpha*B*inv(op(A)), on the
// operands in place, without work memory. It follows the loop orders of the reference DTRSM
// for all eight side, uplo and transa cases, with these differences:
//   - no step is skipped for a zero entry of B or A: every update is carried out;
//   - left side, op(A) = A: B is multiplied by alpha first (when alpha is not 1), then solved;
//   - right side: a column is divided by its diagonal entry element by element;
//   - the left-transpose inner products are summed sequentially in ascending (upper) or
//     descending (lower) row order of the solved entries, starting from alpha*B(i, j).
// diag 'U' or 'u' is a unit diagonal, any other letter a non-unit diagonal.
#include "blas/kernel/qj/level3/r9d/dtrsm_common.hpp"

namespace {

using vek::i64;

struct solve_args {
  i64 m, n, lda, ldb;
  double alpha;
  const double* a;
  double* b;
  bool nonunit;
  double A(i64 i, i64 j) const { return a[i + j * lda]; }
  double* col(i64 j) const { return b + j * ldb; }
};

void scale_column(double* c, i64 m, double alpha) {
  for (i64 i = 0; i < m; ++i) c[i] = alpha * c[i];
}

// Column-oriented updates of the left side, op(A) = A.
void left_notrans(const solve_args& s, bool upper) {
  if (!(s.alpha == 1.0))
    for (i64 j = 0; j < s.n; ++j) scale_column(s.col(j), s.m, s.alpha);
  for (i64 j = 0; j < s.n; ++j) {
    double* bj = s.col(j);
    if (upper) {
      for (i64 k = s.m - 1; k >= 0; --k) {
        if (s.nonunit) bj[k] = bj[k] / s.A(k, k);
        const double x = bj[k];
        const double* ak = s.a + k * s.lda;
        for (i64 i = 0; i < k; ++i) bj[i] = bj[i] - x * ak[i];
      }
    } else {
      for (i64 k = 0; k < s.m; ++k) {
        if (s.nonunit) bj[k] = bj[k] / s.A(k, k);
        const double x = bj[k];
        const double* ak = s.a + k * s.lda;
        for (i64 i = k + 1; i < s.m; ++i) bj[i] = bj[i] - x * ak[i];
      }
    }
  }
}

// Inner products of the left side, op(A) = transpose of A.
void left_trans(const solve_args& s, bool upper) {
  for (i64 j = 0; j < s.n; ++j) {
    double* bj = s.col(j);
    if (upper) {
      for (i64 i = 0; i < s.m; ++i) {
        const double* ai = s.a + i * s.lda;
        double t = s.alpha * bj[i];
        for (i64 k = 0; k < i; ++k) t = t - ai[k] * bj[k];
        if (s.nonunit) t = t / ai[i];
        bj[i] = t;
      }
    } else {
      for (i64 i = s.m - 1; i >= 0; --i) {
        const double* ai = s.a + i * s.lda;
        double t = s.alpha * bj[i];
        for (i64 k = i + 1; k < s.m; ++k) t = t - ai[k] * bj[k];
        if (s.nonunit) t = t / ai[i];
        bj[i] = t;
      }
    }
  }
}

void divide_column(double* c, i64 m, double d) {
  for (i64 i = 0; i < m; ++i) c[i] = c[i] / d;
}

// c := c - t*x.
void axpy_down(double* c, const double* x, i64 m, double t) {
  for (i64 i = 0; i < m; ++i) c[i] = c[i] - t * x[i];
}

// Right side, op(A) = A: column j takes the solved columns on the near side of it.
void right_notrans(const solve_args& s, bool upper) {
  for (i64 step = 0; step < s.n; ++step) {
    const i64 j = upper ? step : s.n - 1 - step;
    double* bj = s.col(j);
    if (!(s.alpha == 1.0)) scale_column(bj, s.m, s.alpha);
    const i64 k0 = upper ? 0 : j + 1, k1 = upper ? j : s.n;
    for (i64 k = k0; k < k1; ++k) axpy_down(bj, s.col(k), s.m, s.A(k, j));
    if (s.nonunit) divide_column(bj, s.m, s.A(j, j));
  }
}

// Right side, op(A) = transpose of A: column k, once solved, updates the columns on its far side.
void right_trans(const solve_args& s, bool upper) {
  for (i64 step = 0; step < s.n; ++step) {
    const i64 k = upper ? s.n - 1 - step : step;
    double* bk = s.col(k);
    if (s.nonunit) divide_column(bk, s.m, s.A(k, k));
    const i64 j0 = upper ? 0 : k + 1, j1 = upper ? k : s.n;
    for (i64 j = j0; j < j1; ++j) axpy_down(s.col(j), bk, s.m, s.A(j, k));
    if (!(s.alpha == 1.0)) scale_column(bk, s.m, s.alpha);
  }
}

}  // namespace

VEK_API void vek_blas_qj_dtrsm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                   const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                                   const int64_t* lda, double* b, const int64_t* ldb) {
  namespace t = vek::dtrsm;
  const i64 M = *m, N = *n;
  if (M <= 0 || N <= 0) return;
  const double al = *alpha;
  if (al == 0.0) {
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < M; ++i) b[i + j * *ldb] = 0.0;
    return;
  }
  const solve_args s{M, N, *lda, *ldb, al, a, b, vek::opt::decode_diag(diag) == t::diag::non_unit};
  const bool upper = t::is_upper(vek::opt::decode_uplo(uplo)), notrans = t::is_notrans(t::decode_transa(transa));
  if (vek::opt::decode_side(side) == t::side::left) {
    if (notrans)
      left_notrans(s, upper);
    else
      left_trans(s, upper);
  } else {
    if (notrans)
      right_notrans(s, upper);
    else
      right_trans(s, upper);
  }
}
