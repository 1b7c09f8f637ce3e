// The unblocked triangular multiply without alpha: B := op(A)*B or B := B*op(A), in place,
// without work memory. The loop orders are those of the reference DTRMM with alpha 1, except:
//   - no update is skipped for a zero multiplier (a zero times Inf or NaN gives NaN);
//   - right side, op(A) = A: column j is scaled by its diagonal entry (1 on a unit diagonal)
//     before its updates; op(A) = A': column k is scaled after them, unless the diagonal is unit
//     or A(k, k) is exactly 1;
//   - left side, op(A) = A': the dot product of row i starts from B(i, j)*A(i, i) (or B(i, j))
//     and takes the c products A(k, i)*B(k, j) in increasing k, one at a time, unless c >= 8 and
//     the first B element e of the sum is 8-byte aligned: then q = 0 (e 16-byte aligned) or 1
//     products come first one at a time, and when at least 8 remain, whole groups of 8 go into
//     four pairs of partial sums starting (t, 0), (0, 0), (0, 0), (0, 0), pair p taking products
//     2p+1 and 2p+2 of each group; the pairs are combined as (first + second) + (third + fourth),
//     the two lanes added, and the last (c - q) mod 8 products added one at a time.
// Every product and addition is rounded on its own. diag 'U' or 'u' is a unit diagonal.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;

struct operands {
  i64 m, n, lda, ldb;
  const double* a;
  double* b;
  bool nonunit;
  double A(i64 i, i64 j) const { return a[i + j * lda]; }
  double* col(i64 j) const { return b + j * ldb; }
};

// t + sum of x[s*k] * y[k] for k = 0 .. c-1 (x strided by s, y contiguous) by the grouping rule.
double dot_by_rule(double t, const double* x, i64 s, const double* y, i64 c) {
  const auto address = reinterpret_cast<std::uintptr_t>(y);
  i64 k = 0;
  if (c >= 8 && address % 8 == 0) {
    const i64 q = address % 16 == 0 ? 0 : 1;
    if (c >= q + 8) {
      for (; k < q; ++k) t = t + x[k * s] * y[k];
      double lo[4] = {t, 0.0, 0.0, 0.0}, hi[4] = {0.0, 0.0, 0.0, 0.0};
      for (; k + 8 <= c; k += 8)
        for (int p = 0; p < 4; ++p) {
          lo[p] = lo[p] + x[(k + 2 * p) * s] * y[k + 2 * p];
          hi[p] = hi[p] + x[(k + 2 * p + 1) * s] * y[k + 2 * p + 1];
        }
      const double u = (lo[0] + lo[1]) + (lo[2] + lo[3]);
      const double v = (hi[0] + hi[1]) + (hi[2] + hi[3]);
      t = u + v;
    }
  }
  for (; k < c; ++k) t = t + x[k * s] * y[k];
  return t;
}

// y := x*f + y over m elements.
void add_multiple(double* y, const double* x, double f, i64 m) {
  for (i64 i = 0; i < m; ++i) y[i] = f * x[i] + y[i];
}
void scale(double* y, double f, i64 m) {
  for (i64 i = 0; i < m; ++i) y[i] = f * y[i];
}

void left_notrans(const operands& o, bool upper) {
  for (i64 j = 0; j < o.n; ++j) {
    double* bj = o.col(j);
    if (upper) {
      for (i64 k = 0; k < o.m; ++k) {
        const double t = bj[k];
        add_multiple(bj, o.a + k * o.lda, t, k);
        if (o.nonunit) bj[k] = t * o.A(k, k);
      }
    } else {
      for (i64 k = o.m - 1; k >= 0; --k) {
        const double t = bj[k];
        if (o.nonunit) bj[k] = o.A(k, k) * t;
        add_multiple(bj + k + 1, o.a + k + 1 + k * o.lda, t, o.m - k - 1);
      }
    }
  }
}

void left_trans(const operands& o, bool upper) {
  for (i64 j = 0; j < o.n; ++j) {
    double* bj = o.col(j);
    if (upper) {
      for (i64 i = o.m - 1; i >= 0; --i) {
        const double t = o.nonunit ? bj[i] * o.A(i, i) : bj[i];
        bj[i] = dot_by_rule(t, o.a + i * o.lda, 1, bj, i);
      }
    } else {
      for (i64 i = 0; i < o.m; ++i) {
        const double t = o.nonunit ? bj[i] * o.A(i, i) : bj[i];
        bj[i] = dot_by_rule(t, o.a + i + 1 + i * o.lda, 1, bj + i + 1, o.m - i - 1);
      }
    }
  }
}

void right_notrans(const operands& o, bool upper) {
  for (i64 s = 0; s < o.n; ++s) {
    const i64 j = upper ? o.n - 1 - s : s;
    double* bj = o.col(j);
    scale(bj, o.nonunit ? o.A(j, j) : 1.0, o.m);
    const i64 k0 = upper ? 0 : j + 1, k1 = upper ? j : o.n;
    for (i64 k = k0; k < k1; ++k) add_multiple(bj, o.col(k), o.A(k, j), o.m);
  }
}

void right_trans(const operands& o, bool upper) {
  for (i64 s = 0; s < o.n; ++s) {
    const i64 k = upper ? s : o.n - 1 - s;
    double* bk = o.col(k);
    const i64 j0 = upper ? 0 : k + 1, j1 = upper ? k : o.n;
    for (i64 j = j0; j < j1; ++j) add_multiple(o.col(j), bk, o.A(j, k), o.m);
    if (o.nonunit && !(o.A(k, k) == 1.0)) scale(bk, o.A(k, k), o.m);
  }
}

}  // namespace

VEK_API void vek_blas_qj_dtrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                   const int64_t* m, const int64_t* n, const double* a, const int64_t* lda,
                                   double* b, const int64_t* ldb, int64_t, int64_t, int64_t, int64_t) {
  namespace o = vek::opt;
  if (*n <= 0) return;
  const operands ops{*m, *n, *lda, *ldb, a, b, o::decode_diag(diag) == o::diag::non_unit};
  const bool upper = o::decode_uplo(uplo) == o::uplo::upper;
  const bool notrans = o::decode_trans<o::trans_rule::n_else_t>(transa) == o::trans::n;
  if (o::decode_side(side) == o::side::left) {
    if (notrans)
      left_notrans(ops, upper);
    else
      left_trans(ops, upper);
  } else {
    if (notrans)
      right_notrans(ops, upper);
    else
      right_trans(ops, upper);
  }
}
