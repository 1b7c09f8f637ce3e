// The right-side multiply kernels in their own words, shared by the kernel and entry tests of
// both precisions.
#pragma once

#include <initializer_list>

#include "test_dtrmm_support.hpp"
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

// ---- the kernel checks of both precisions ----

template <class T>
using right_kernel_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, T*, const i64*);

// Every n from 1 to 17 under both diagonal letters in both cases, the given row counts, alphas
// and byte offsets of B, ldb with and without padding: bit for bit against the model, and against
// the reference where the orders agree (the column loops of all four, the straight-line
// lower-effective cases rln and rut) on data without zeros.
template <class T>
void check_against_model_and_reference(const RightKernel (&kernels)[4], std::initializer_list<i64> ms,
                                       std::initializer_list<T> alphas, std::initializer_list<size_t> offsets) {
  namespace dt = dtrmm_testing;
  vt::Rng rng(1);
  for (const RightKernel& r : kernels)
    for (char d : {'N', 'n', 'U', 'u'})
      for (i64 n = 1; n <= 17; ++n)
        for (i64 m : ms)
          for (T alpha : alphas)
            for (size_t offset : offsets)
              for (i64 pad : {0, 1}) {
                const bool unit = d == 'U' || d == 'u';
                const i64 lda = n + 1, ldb = std::max<i64>(m, 1) + pad;
                const std::vector<T> a = dt::triangle<T>(rng, n, lda, r.upper, unit);
                const size_t count = static_cast<size_t>(ldb * n);
                vt::Guarded<T> b(count, offset);  // any byte offset; read and written by memcpy
                std::vector<T> b0(count);
                dt::fill_nonzero(rng, b0.data(), count);
                b.assign(b0);
                const char diag[2] = {d, 0};
                vt::fn<right_kernel_fn<T>>(r.name)(diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
                ASSERT_TRUE(b.canaries_intact());
                const std::vector<T> got = b.values();
                std::vector<T> want = b0;
                model(r, unit, m, n, alpha, a.data(), lda, want.data(), ldb);
                SCOPED_TRACE(std::string(r.name) + " diag " + d + " n " + std::to_string(n) + " m " +
                             std::to_string(m) + " offset " + std::to_string(offset));
                for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], want[i]) << "element " << i;
                if (n > 8 || r.lower_op()) {
                  std::vector<T> ref = b0;
                  const char ru[2] = {r.upper ? 'U' : 'L', 0}, rt[2] = {r.trans ? 'T' : 'N', 0};
                  dt::ref_trmm<T>()("R", ru, rt, diag, &m, &n, &alpha, a.data(), &lda, ref.data(), &ldb);
                  for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], ref[i]) << "reference, element " << i;
                }
              }
}

// n <= 0 reads and writes nothing; with a unit diagonal and alpha 1, n = 1 leaves B alone and
// n = 2 adds into the dependent column only; m = 0 with n > 8 writes nothing.
template <class T>
void check_routes_and_empty_sizes(const RightKernel (&kernels)[4]) {
  namespace dt = dtrmm_testing;
  vt::Rng rng(2);
  for (const RightKernel& r : kernels) {
    auto kernel = vt::fn<right_kernel_fn<T>>(r.name);
    for (i64 n : {0, -3}) {
      std::vector<T> b(8, T(3));
      const i64 m = 8, ld = 8;
      kernel("N", &m, &n, nullptr, nullptr, &ld, b.data(), &ld);
      EXPECT_EQ(b, std::vector<T>(8, T(3)));
    }
    const T one = T(1);
    const i64 m = 9, ld = 9, lda = 2;
    std::vector<T> b(18);
    dt::fill_nonzero(rng, b.data(), b.size());
    const std::vector<T> b0 = b;
    const std::vector<T> a = dt::triangle<T>(rng, 2, lda, r.upper, true);
    i64 n = 1;
    kernel("U", &m, &n, &one, a.data(), &lda, b.data(), &ld);
    EXPECT_EQ(b, b0);
    n = 2;
    kernel("u", &m, &n, &one, a.data(), &lda, b.data(), &ld);
    const i64 kept = r.lower_op() ? 1 : 0;
    const T t = r.upper ? a[0 + lda] : a[1];
    for (i64 i = 0; i < m; ++i) {
      EXPECT_BITEQ(b[i + kept * ld], b0[i + kept * ld]);
      EXPECT_BITEQ(b[i + (1 - kept) * ld], t * b0[i + kept * ld] + b0[i + (1 - kept) * ld]);
    }
    const i64 m0 = 0, n12 = 12, lda12 = 12, ldb1 = 1;
    const std::vector<T> a12 = dt::triangle<T>(rng, 12, lda12, r.upper, false);
    std::vector<T> bb(12, T(5));
    const T two = T(2);
    kernel("N", &m0, &n12, &two, a12.data(), &lda12, bb.data(), &ldb1);
    EXPECT_EQ(bb, std::vector<T>(12, T(5)));
  }
}

}  // namespace strmm_right_testing
