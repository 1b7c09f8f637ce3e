// The right-side multiply kernels in their own words, shared by the kernel and entry tests of
// both precisions.
#pragma once

#include "test_strsm_support.hpp"

namespace strmm_right_testing {

using vt::i64;
namespace st = strsm_testing;

using right_fn = void(const char*, const i64*, const i64*, const float*, const float*, const i64*, float*,
                      const i64*);

struct RightKernel {
  const char* name;
  bool upper, trans;
  bool lower_op() const { return upper == trans; }
};
inline const RightKernel right_kernels[] = {
    {"vek_blas_qj_strmm_rln", false, false},
    {"vek_blas_qj_strmm_rlt", false, true},
    {"vek_blas_qj_strmm_run", true, false},
    {"vek_blas_qj_strmm_rut", true, true},
};

inline right_fn* kernel(const char* name) { return vt::fn<right_fn>(name); }

// The sums in their own words. Column j of B*op(A) takes the terms t(k, j)*b_k, multipliers
// alpha*t (t alone for alpha 1), the diagonal term d*b_j (d = alpha*A(j,j), A(j,j) for alpha 1, or
// alpha for a unit diagonal) or b_j itself (unit, alpha 1). op(A) lower: diagonal first, then
// k = j+1 up. op(A) upper, n <= 8: k = 0 up, diagonal last; n > 8: diagonal first, then k = 0 up
// (A upper) or k = j-1 down (A lower, transposed). Columns whose sum is b_j alone stay unwritten.
// Any real type (the double kernels are the same template).
template <class T>
void model(const RightKernel& r, bool unit, i64 m, i64 n, T alpha, const T* a, i64 lda, T* b, i64 ldb) {
  const bool one = alpha == T(1);
  auto t = [&](i64 k, i64 j) { return r.trans ? a[j + k * lda] : a[k + j * lda]; };
  std::vector<i64> order;
  for (i64 i = 0; i < m; ++i) {
    std::vector<T> x(static_cast<size_t>(n));
    for (i64 k = 0; k < n; ++k) std::memcpy(&x[k], b + i + k * ldb, sizeof(T));
    for (i64 j = 0; j < n; ++j) {
      order.clear();
      if (r.lower_op()) {
        for (i64 k = j; k < n; ++k) order.push_back(k);
      } else if (n <= 8) {
        for (i64 k = 0; k <= j; ++k) order.push_back(k);
      } else {
        order.push_back(j);
        if (!r.trans)
          for (i64 k = 0; k < j; ++k) order.push_back(k);
        else
          for (i64 k = j - 1; k >= 0; --k) order.push_back(k);
      }
      if (unit && one && order.size() == 1) continue;
      T s = 0;
      bool first = true;
      for (i64 k : order) {
        T term;
        if (k == j) {
          if (unit)
            term = one ? x[j] : alpha * x[j];
          else
            term = (one ? a[j + j * lda] : alpha * a[j + j * lda]) * x[j];
        } else {
          term = (one ? t(k, j) : alpha * t(k, j)) * x[k];
        }
        s = first ? term : s + term;
        first = false;
      }
      std::memcpy(b + i + j * ldb, &s, sizeof s);
    }
  }
}

}  // namespace strmm_right_testing
