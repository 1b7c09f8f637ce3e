// Shared pieces of the single-precision TRSM tests: well-conditioned triangles with NaN outside
// the triangle, the reference BLAS (64-bit integers) as oracle, the residual bound of a solve,
// and B held as raw floats at any byte offset.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace strsm_testing {

using vt::i64;
// strsm_ / strmm_: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb.
using blas3_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const float*,
                      const float*, const i64*, float*, const i64*);
using left_fn = void(const char*, const i64*, const i64*, const float*, const i64*, float*, const i64*);

inline const float nan_f = std::numeric_limits<float>::quiet_NaN();

inline blas3_fn* ref_trsm() { return oracle::get<blas3_fn>(oracle::lib::ref64, "strsm_"); }
inline blas3_fn* ref_trmm() { return oracle::get<blas3_fn>(oracle::lib::ref64, "strmm_"); }

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// A triangle of order k (leading dimension lda): diagonal entries of magnitude 1 to 2 with random
// signs, off-diagonal entries of magnitude at most 1/k, none exactly zero; NaN outside the
// triangle and, for a unit diagonal, on the diagonal.
inline std::vector<float> triangle(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<float> a(static_cast<size_t>(std::max<i64>(lda * k, 1)), nan_f);
  const double off = 1.0 / static_cast<double>(std::max<i64>(k, 1));
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      float& v = a[i + j * lda];
      if (i == j)
        v = unit ? nan_f : static_cast<float>((rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(1.0, 2.0));
      else if ((i < j) == upper)
        v = static_cast<float>(off * (rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.05, 1.0));
    }
  return a;
}

// Random values in (-1, -1/16] or [1/16, 1): never zero, so the reference skips no multiplier.
inline void fill_nonzero(vt::Rng& rng, float* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const float v = static_cast<float>((rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.0625, 1.0));
    std::memcpy(p + i, &v, sizeof v);
  }
}

// op(A) as a dense double matrix (unit diagonal as 1, zero outside the triangle).
inline std::vector<double> dense_op(const float* a, i64 k, i64 lda, bool upper, bool trans, bool unit) {
  std::vector<double> d(static_cast<size_t>(k * k), 0.0);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      double v = 0;
      if (i == j)
        v = unit ? 1.0 : a[i + j * lda];
      else if ((i < j) == upper)
        v = a[i + j * lda];
      (trans ? d[j + i * k] : d[i + j * k]) = v;
    }
  return d;
}

inline float getf(const float* p, i64 i) {
  float v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// The residual of a solve: |op(A)X - alpha*B| <= c*k*eps*(|op(A)||X|) + eps*|alpha*B| for every
// entry (left: op(A)*X, right: X*op(A)); the count of entries that break it.
inline i64 residual_breaks(const float* x, const float* b0, i64 m, i64 n, i64 ldb, float alpha, const float* a,
                           i64 lda, bool left, bool upper, bool trans, bool unit, double c = 4.0) {
  const i64 k = left ? m : n;
  const std::vector<double> op = dense_op(a, k, lda, upper, trans, unit);
  const double eps = std::ldexp(1.0, -24);
  i64 breaks = 0;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      double s = 0, mag = 0;
      for (i64 l = 0; l < k; ++l) {
        const double o = left ? op[i + l * k] : op[l + j * k];
        const double xv = left ? getf(x, l + j * ldb) : getf(x, i + l * ldb);
        s += o * xv;
        mag += std::fabs(o * xv);
      }
      const double rhs = static_cast<double>(alpha) * getf(b0, i + j * ldb);
      const double r = std::fabs(s - rhs);
      if (!(r <= c * static_cast<double>(k) * eps * mag + 2 * eps * std::fabs(rhs))) ++breaks;
    }
  return breaks;
}

// The left-side recursion in its own words: split 16 up to 32 rows, (m/32)*16 up to 128, then
// 128; leaves of at most 16 rows; chunks of 1000 columns; the coupling through the library's
// sgemm. Solve: the split part, the update with alpha -1, the rest. Multiply: the rest, the update
// with alpha 1, the split part. The split part lies at the top rows when split_top.
inline void model_left_recursion(bool solve, bool split_top, bool trans, left_fn* leaf, const char* diag, i64 m,
                                 i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  auto* const sgemm = VEK_FN(vek_blas_qj_xsgemm);
  std::function<void(i64, i64, const float*, float*)> part = [&](i64 rows, i64 cols, const float* ad, float* bd) {
    if (rows <= 16) {
      leaf(diag, &rows, &cols, ad, &lda, bd, &ldb);
      return;
    }
    const i64 s = rows > 128 ? 128 : rows <= 32 ? 16 : rows / 32 * 16, r = rows - s;
    const i64 f0 = split_top ? 0 : r, r0 = split_top ? s : 0;
    const float alpha = solve ? -1.0f : 1.0f, one = 1.0f;
    const float* coupling = trans ? ad + f0 + r0 * lda : ad + r0 + f0 * lda;
    if (solve) part(s, cols, ad + f0 * (lda + 1), bd + f0);
    if (!solve) part(r, cols, ad + r0 * (lda + 1), bd + r0);
    sgemm(trans ? "T" : "N", "N", &r, &cols, &s, &alpha, coupling, &lda, bd + f0, &ldb, &one, bd + r0, &ldb);
    if (solve) part(r, cols, ad + r0 * (lda + 1), bd + r0);
    if (!solve) part(s, cols, ad + f0 * (lda + 1), bd + f0);
  };
  for (i64 c = 0; c < n; c += 1000) part(m, std::min<i64>(1000, n - c), a, b + c * ldb);
}

inline std::string letters(char side, char uplo, char trans, char diag) {
  return std::string("side ") + side + " uplo " + uplo + " trans " + trans + " diag " + diag;
}

// B as raw floats placed `offset` bytes past a 64-byte boundary (any offset, 4-byte misaligned
// included), with canaries around it.
struct RawB {
  vt::Guarded<unsigned char> raw;
  size_t count;
  RawB(size_t n, size_t offset) : raw(n * sizeof(float), offset), count(n) {}
  float* data() { return reinterpret_cast<float*>(raw.data()); }
  std::vector<float> values() const {
    std::vector<float> v(count);
    if (count) std::memcpy(v.data(), raw.data(), count * sizeof(float));
    return v;
  }
  void assign(const std::vector<float>& v) {
    if (!v.empty()) std::memcpy(raw.data(), v.data(), v.size() * sizeof(float));
  }
  bool canaries_intact() const { return raw.canaries_intact(); }
};

}  // namespace strsm_testing
