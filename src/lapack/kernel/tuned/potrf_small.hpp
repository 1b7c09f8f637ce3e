// Unblocked left-looking Cholesky factorization of a small positive definite matrix, in place, on
// one triangle: A = L*L^H (lower) or U^H*U (upper), real or complex.
//
// Step J (column J of L, row J of U, 0-based j here):
//   1. every target element t (rows j..n-1 of column j, or columns j..n-1 of row j) loses its
//      products one at a time in ascending k: t := ((t - p_0) - p_1) - ... - p_(j-1), each product
//      rounded before it is subtracted; p_k = conj(a)*x with a the element of row (column) j and
//      x the other factor, formed as (ar*xr + ai*xi, ar*xi - ai*xr) (vek::mul_conj);
//   2. d = Re A(j, j); unless d > 0 (false for a NaN) A(j, j) := d (complex: (d, 0)), info := j+1,
//      and the call returns: the elements of step j have had step 1 only;
//   3. s = sqrt(d) in the element precision, A(j, j) := s (complex: (s, 0));
//   4. r = 1/s, and the elements after the diagonal are multiplied by r, both parts.
// At and above each member's threshold step 1 (and for some members step 4) goes to the core's
// generic BLAS entries, whose rounding then decides; the table of members is `potrf_rules`.
// info is written only on failure. The other strict triangle is never touched.
#pragma once

#include <cmath>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/complex_lanes.hpp"
#include "lapack/kernel/tuned/core_calls.hpp"

namespace vek::lapack::tuned {

using opt::uplo;

// How step 1 and step 4 run at and above the threshold.
enum class potrf_core : std::uint8_t {
  none,           // every step in the kernel's own loops
  dot_gemv,       // cdotc/zdotc on the conjugated part, then gemv (complex, left-looking)
  gemv_whole,     // one dgemv over the diagonal and the part after it (double)
  scal_only,      // own update, scaling by the core's scal (single real lower)
  right_looking,  // zdscal and zher per column (double complex lower)
};

struct potrf_rules {
  i64 core_from;          // n at or above this takes the core path (0: never)
  potrf_core core;        // what the core path does
  bool core_scal_always;  // step 4 by the core's scal at every n (single complex upper)
};

template <class T, uplo U, potrf_rules Rules>
void potrf_small(const i64* n_arg, T* a, const i64* lda_arg, i64* info) {
  using R = real_t<T>;
  const i64 n = *n_arg, lda = *lda_arg;
  if (n <= 0) return;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA -> T& { return a[i + j * lda]; };
  const bool core_path = Rules.core_from > 0 && n >= Rules.core_from;
  constexpr bool lower = U == uplo::lower;
  // Elements after the diagonal of step j: below it (lower) or right of it (upper).
  const i64 after_inc = lower ? 1 : lda;

  for (i64 j = 0; j < n; ++j) {
    T* diag = &A(j, j);
    // ---- step 1 ----
    const bool own_update = !core_path || Rules.core == potrf_core::none || Rules.core == potrf_core::scal_only;
    if (!own_update) {
      if constexpr (Rules.core == potrf_core::dot_gemv) {
        if (j >= 1) {
          const i64 part_inc = lower ? lda : 1;  // row j left of the diagonal, or column j above it
          T* part = lower ? &A(j, 0) : &A(0, j);
          conjugate_in_place(part, j, part_inc);
          T res;
          core_dotc(&res, &j, part, &part_inc, part, &part_inc);
          *diag = sub(*diag, res);
          const T minus_one{R(-1), R(-0.0)}, one{R(1), R(0)};
          const i64 rest = n - j - 1, unit = 1;
          if constexpr (lower)
            core_gemv("No traspose", &rest, &j, &minus_one, &A(j + 1, 0), &lda, part, &lda, &one, &A(j + 1, j), &unit,
                      11);
          else
            core_gemv("Transpose", &j, &rest, &minus_one, &A(0, j + 1), &lda, part, &unit, &one, &A(j, j + 1), &lda, 9);
          conjugate_in_place(part, j, part_inc);
        }
      } else if constexpr (Rules.core == potrf_core::gemv_whole) {
        if (j >= 1) {
          const double minus_one = -1.0, one = 1.0;
          const i64 rest = n - j, unit = 1;
          if constexpr (lower)
            core_gemv("No traspose", &rest, &j, &minus_one, &A(j, 0), &lda, &A(j, 0), &lda, &one, diag, &unit, 11);
          else
            core_gemv("Transpose", &j, &rest, &minus_one, &A(0, j), &lda, &A(0, j), &unit, &one, diag, &lda, 9);
        }
      }
      // right_looking: the earlier steps have updated the trailing triangle already
    } else if constexpr (lower) {
      // column j: for each earlier column k, every row loses its product; each element still
      // sees its products in ascending k
      T* dst = &A(0, j);
      i64 k = 0;
      for (; j - k >= 4; k += 4) {  // four earlier columns per sweep, subtracted in ascending k
        const T c0 = A(j, k), c1 = A(j, k + 1), c2 = A(j, k + 2), c3 = A(j, k + 3);
        const T *s0 = &A(0, k), *s1 = &A(0, k + 1), *s2 = &A(0, k + 2), *s3 = &A(0, k + 3);
        i64 i = j;
        if constexpr (std::is_same_v<T, vek_complex16>) {
          // one complex value per register: conj(c)*s as (sr*cr - si*(-ci), si*cr + sr*(-ci))
          using namespace sse;
          auto v2 = [](const T& e) VEK_INLINE_LAMBDA { return loadu(reinterpret_cast<const double*>(&e)); };
          const d2 c0v = v2(c0), c1v = v2(c1), c2v = v2(c2), c3v = v2(c3);
          for (; i < n; ++i) {
            double* d = reinterpret_cast<double*>(dst + i);
            d2 v = loadu(d);
            const d2 x0 = v2(s0[i]), x1 = v2(s1[i]), x2 = v2(s2[i]), x3 = v2(s3[i]);
            v = sub(v, z_conj_times(c0v, x0, swap_parts(x0)));
            v = sub(v, z_conj_times(c1v, x1, swap_parts(x1)));
            v = sub(v, z_conj_times(c2v, x2, swap_parts(x2)));
            v = sub(v, z_conj_times(c3v, x3, swap_parts(x3)));
            storeu(d, v);
          }
        }
        for (; i < n; ++i) {
          T v = dst[i];
          v = sub(v, mul_conj(c0, s0[i]));
          v = sub(v, mul_conj(c1, s1[i]));
          v = sub(v, mul_conj(c2, s2[i]));
          v = sub(v, mul_conj(c3, s3[i]));
          dst[i] = v;
        }
      }
      for (; k < j; ++k) {
        const T c = A(j, k);
        const T* src = &A(0, k);
        for (i64 i = j; i < n; ++i) dst[i] = sub(dst[i], mul_conj(c, src[i]));
      }
    } else {
      // row j: each target column runs through the earlier rows in ascending k
      const T* colj = &A(0, j);
      i64 c = j;
      for (; n - c >= 4; c += 4) {  // four independent chains side by side
        T* q0 = &A(0, c);
        T* q1 = q0 + lda;
        T* q2 = q1 + lda;
        T* q3 = q2 + lda;
        T t0 = q0[j], t1 = q1[j], t2 = q2[j], t3 = q3[j];
        for (i64 k = 0; k < j; ++k) {
          const T a = colj[k];
          t0 = sub(t0, mul_conj(a, q0[k]));
          t1 = sub(t1, mul_conj(a, q1[k]));
          t2 = sub(t2, mul_conj(a, q2[k]));
          t3 = sub(t3, mul_conj(a, q3[k]));
        }
        q0[j] = t0, q1[j] = t1, q2[j] = t2, q3[j] = t3;
      }
      for (; c < n; ++c) {
        T* col = &A(0, c);
        T t = col[j];
        for (i64 k = 0; k < j; ++k) t = sub(t, mul_conj(colj[k], col[k]));
        col[j] = t;
      }
    }
    // ---- steps 2 and 3 ----
    const R d = re_of(*diag);
    if (!(d > R(0))) {
      *diag = from_real<T>(d);
      *info = j + 1;
      return;
    }
    const R s = std::sqrt(d);
    *diag = from_real<T>(s);
    // ---- step 4 ----
    if (j == n - 1) continue;
    i64 rest = n - j - 1;
    R r = R(1) / s;
    T* after = lower ? &A(j + 1, j) : &A(j, j + 1);
    const bool by_core = Rules.core_scal_always ||
        (core_path &&
         (Rules.core == potrf_core::scal_only || Rules.core == potrf_core::right_looking ||
          (Rules.core == potrf_core::dot_gemv && lower)));
    if (by_core) {
      core_scal(&rest, &r, after, &after_inc);
    } else {
      for (i64 i = 0; i < rest; ++i) after[i * after_inc] = mul(after[i * after_inc], r);
    }
    if constexpr (Rules.core == potrf_core::right_looking) {
      if (core_path) {
        const double minus_one = -1.0;
        const i64 unit = 1;
        vek_blas_zher("Lower", &rest, &minus_one, after, &unit, &A(j + 1, j + 1), &lda, 5);
      }
    }
  }
}

}  // namespace vek::lapack::tuned
