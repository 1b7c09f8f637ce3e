// The unblocked TRMM on a triangle in packed column storage, double and single precision (one
// template; w = 16 bytes / element size partial sums: 2 in double, 4 in single).
//
// Left side: B := alpha*B first by the GEMM engine's mscale (not for alpha 1), then the product
// with factor 1, column by column. The first n - n mod 4 columns take the four-column path, the
// rest the single-column path; they differ here:
//   - no transpose: the four-column path applies two rows per step, each updated element
//     receiving (x*A(i, k) + y*A(i, k+1)) + B(i, j); the single-column path one row per step, in
//     the reference order;
//   - transposed: the rows go in pairs; their products are summed by rule G (four-column path,
//     reference element in A) or rule U (single-column path, reference element in B). Both are
//     the sequential sum unless the reference is element-aligned and the sum long enough; then q
//     products up to its 16-byte boundary go first, one at a time, and the rest into w partial
//     sums starting (s, 0, ...): rule G one product per partial sum and group of w, combined as
//     u1 + u2 (w 2) or (u1 + u3) + (u2 + u4) (w 4); rule U blocks of 8 cut into vectors of w,
//     the first and third vector to one set and the second and fourth to a second set for the
//     upper row of a pair (both to the first for the lower row), the sets added lane by lane
//     and combined as in rule G; the remaining products one at a time.
// Right side: alpha goes into every multiplier, A(k, j)*alpha, and the diagonal factor
// A(k, k)*alpha (alpha on a unit diagonal); the reference loop orders, no zero multiplier
// skipped. Every product and addition is rounded on its own in the element type. uplo 'U'/'u'
// upper, else lower; transa 'N'/'n' as stored, else transposed; diag 'U'/'u' unit.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;

VEK_INLINE void mscale(const i64* m, const i64* n, const double* alpha, double* b, const i64* ldb) {
  vek_blas_qj_dgemm_mscale(m, n, alpha, b, ldb);
}
VEK_INLINE void mscale(const i64* m, const i64* n, const float* alpha, float* b, const i64* ldb) {
  vek_blas_qj_sgemm_mscale(m, n, alpha, b, ldb);
}

template <class T>
struct packed {
  const T* ap;
  i64 order;
  bool upper;
  const T* at(i64 i, i64 j) const {  // A(i, j) of the stored triangle, counted from 0
    return upper ? ap + i + j * (j + 1) / 2 : ap + i + j * (2 * order - j - 1) / 2;
  }
  T operator()(i64 i, i64 j) const { return *at(i, j); }
};

// Elements from address e up to its next 16-byte boundary, or -1 when e is not element-aligned.
template <class T>
i64 peel_of(const void* e) {
  const auto address = reinterpret_cast<std::uintptr_t>(e);
  if (address % sizeof(T) != 0) return -1;
  return i64((16 - address % 16) % 16 / sizeof(T));
}

// The grouped sums over products p(0) .. p(c-1).
template <class T, class P>
T rule_g(T s, i64 c, const void* e, P p) {
  constexpr int w = 16 / sizeof(T);
  const i64 q = peel_of<T>(e);
  i64 k = 0;
  if (q >= 0 && c >= w && c >= q + w) {
    for (; k < q; ++k) s = s + p(k);
    T u[w] = {};
    u[0] = s;
    for (; k + w <= c; k += w)
      for (int l = 0; l < w; ++l) u[l] = u[l] + p(k + l);
    if constexpr (w == 2)
      s = u[0] + u[1];
    else
      s = (u[0] + u[2]) + (u[1] + u[3]);
  }
  for (; k < c; ++k) s = s + p(k);
  return s;
}

template <class T, class P>
T rule_u(T s, i64 c, const void* e, int sets, P p) {
  constexpr int w = 16 / sizeof(T), vectors = 8 / w;
  const i64 q = peel_of<T>(e);
  i64 k = 0;
  if (q >= 0 && c >= 8 && c >= q + 8) {
    for (; k < q; ++k) s = s + p(k);
    T u[2][w] = {};
    u[0][0] = s;
    for (; k + 8 <= c; k += 8)
      for (int v = 0; v < vectors; ++v)
        for (int l = 0; l < w; ++l) {
          T& acc = u[sets == 2 ? v % 2 : 0][l];
          acc = acc + p(k + w * v + l);
        }
    if (sets == 2)
      for (int l = 0; l < w; ++l) u[0][l] = u[0][l] + u[1][l];
    if constexpr (w == 2)
      s = u[0][0] + u[0][1];
    else
      s = (u[0][0] + u[0][2]) + (u[0][1] + u[0][3]);
  }
  for (; k < c; ++k) s = s + p(k);
  return s;
}

template <class T>
struct left_column {
  const packed<T>& A;
  i64 m;
  bool nonunit;
  T* b;  // the column

  void upper_notrans_pairs() const {
    i64 k = 0;
    for (; k + 2 <= m; k += 2) {
      const T x = b[k], y = b[k + 1];
      for (i64 i = 0; i < k; ++i) b[i] = (x * A(i, k) + y * A(i, k + 1)) + b[i];
      b[k] = nonunit ? x * A(k, k) + y * A(k, k + 1) : x + y * A(k, k + 1);
      if (nonunit) b[k + 1] = y * A(k + 1, k + 1);
    }
    if (k < m) single_upper_step(k);
  }
  void single_upper_step(i64 k) const {
    const T x = b[k];
    for (i64 i = 0; i < k; ++i) b[i] = x * A(i, k) + b[i];
    if (nonunit) b[k] = x * A(k, k);
  }
  void upper_notrans_single() const {
    for (i64 k = 0; k < m; ++k) single_upper_step(k);
  }
  void lower_notrans_pairs() const {
    i64 k = m - 1;
    for (; k >= 1; k -= 2) {
      const T x = b[k - 1], y = b[k];
      for (i64 i = k + 1; i < m; ++i) b[i] = (x * A(i, k - 1) + y * A(i, k)) + b[i];
      b[k] = nonunit ? y * A(k, k) + x * A(k, k - 1) : y + x * A(k, k - 1);
      if (nonunit) b[k - 1] = x * A(k - 1, k - 1);
    }
    if (k == 0) single_lower_step(0);
  }
  void single_lower_step(i64 k) const {
    const T x = b[k];
    if (nonunit) b[k] = x * A(k, k);
    for (i64 i = k + 1; i < m; ++i) b[i] = x * A(i, k) + b[i];
  }
  void lower_notrans_single() const {
    for (i64 k = m - 1; k >= 0; --k) single_lower_step(k);
  }

  void upper_trans(bool four) const {
    i64 r = m - 2;
    for (; r >= 0; r -= 2) {
      const i64 i = r + 1;
      const auto pr = [&](i64 k) { return A(k, r) * b[k]; };
      const auto pi = [&](i64 k) { return A(k, i) * b[k]; };
      const T sr = four ? rule_g(T(0), r, A.at(0, i), pr) : rule_u(T(0), r, b, 2, pr);
      const T si = four ? rule_g(T(0), r, A.at(0, i), pi) : rule_u(T(0), r, b, 1, pi);
      const T x = b[r];
      const T tail = A(r, i) * x + si;
      b[r] = nonunit ? A(r, r) * b[r] + sr : b[r] + sr;
      b[i] = nonunit ? A(i, i) * b[i] + tail : b[i] + tail;
    }
    if (r == -1) b[0] = nonunit ? A(0, 0) * b[0] + T(0) : b[0] + T(0);
  }
  void lower_trans(bool four) const {
    i64 r = 0;
    for (; r + 2 <= m; r += 2) {
      const i64 i = r + 1;
      const T sr0 = nonunit ? A(r, r) * b[r] + A(i, r) * b[i] : b[r] + A(i, r) * b[i];
      const T si0 = nonunit ? A(i, i) * b[i] : b[i];
      const i64 c = m - r - 2;
      const auto pr = [&](i64 k) { return A(r + 2 + k, r) * b[r + 2 + k]; };
      const auto pi = [&](i64 k) { return A(r + 2 + k, i) * b[r + 2 + k]; };
      const void* ea = c > 0 ? static_cast<const void*>(A.at(r + 2, i)) : nullptr;
      const T sr = four ? rule_g(sr0, c, ea, pr) : rule_u(sr0, c, b + r + 2, 2, pr);
      const T si = four ? rule_g(si0, c, ea, pi) : rule_u(si0, c, b + r + 2, 1, pi);
      b[r] = sr;
      b[i] = si;
    }
    if (r < m && nonunit) b[r] = A(r, r) * b[r];
  }
};

template <class T>
void plain_packed(const char* side, const char* uplo, const char* transa, const char* diag, const i64* m,
                  const i64* n, const T* alpha, const T* ap, T* b, const i64* ldb) {
  namespace o = vek::opt;
  const i64 N = *n, M = *m, ld = *ldb;
  if (N <= 0) return;
  const bool left = o::decode_side(side) == o::side::left;
  const bool upper = o::decode_uplo(uplo) == o::uplo::upper;
  const bool notrans = o::decode_trans<o::trans_rule::n_else_t>(transa) == o::trans::n;
  const bool nonunit = o::decode_diag(diag) == o::diag::non_unit;
  const T al = *alpha;
  if (left) {
    if (!(al == T(1))) mscale(m, n, alpha, b, ldb);
    const packed<T> A{ap, M, upper};
    const i64 grouped = N - N % 4;
    for (i64 j = 0; j < N; ++j) {
      const left_column<T> col{A, M, nonunit, b + j * ld};
      const bool four = j < grouped;
      if (notrans && upper)
        four ? col.upper_notrans_pairs() : col.upper_notrans_single();
      else if (notrans)
        four ? col.lower_notrans_pairs() : col.lower_notrans_single();
      else if (upper)
        col.upper_trans(four);
      else
        col.lower_trans(four);
    }
    return;
  }
  const packed<T> A{ap, N, upper};
  const auto col = [&](i64 j) { return b + j * ld; };
  const auto scale = [&](i64 j, T f) {
    for (i64 i = 0; i < M; ++i) col(j)[i] = f * col(j)[i];
  };
  const auto update = [&](i64 j, i64 k, T t) {  // column j := t*column k + column j
    for (i64 i = 0; i < M; ++i) col(j)[i] = t * col(k)[i] + col(j)[i];
  };
  const auto factor = [&](i64 k) { return nonunit ? A(k, k) * al : al; };
  if (notrans && upper) {
    for (i64 j = N - 1; j >= 0; --j) {
      scale(j, factor(j));
      for (i64 k = 0; k < j; ++k) update(j, k, A(k, j) * al);
    }
  } else if (notrans) {
    for (i64 j = 0; j < N; ++j) {
      scale(j, factor(j));
      for (i64 k = j + 1; k < N; ++k) update(j, k, A(k, j) * al);
    }
  } else if (upper) {
    for (i64 k = 0; k < N; ++k) {
      for (i64 j = 0; j < k; ++j) update(j, k, A(j, k) * al);
      const T f = factor(k);
      if (!(f == T(1))) scale(k, f);
    }
  } else {
    for (i64 k = N - 1; k >= 0; --k) {
      for (i64 j = k + 1; j < N; ++j) update(j, k, A(j, k) * al);
      scale(k, factor(k));
    }
  }
}

}  // namespace

VEK_API void vek_blas_qj_dptrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                    const int64_t* m, const int64_t* n, const double* alpha, const double* ap,
                                    double* b, const int64_t* ldb) {
  plain_packed(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
}

VEK_API void vek_blas_qj_sptrmm_pst(const char* side, const char* uplo, const char* transa, const char* diag,
                                    const int64_t* m, const int64_t* n, const float* alpha, const float* ap,
                                    float* b, const int64_t* ldb) {
  plain_packed(side, uplo, transa, diag, m, n, alpha, ap, b, ldb);
}
