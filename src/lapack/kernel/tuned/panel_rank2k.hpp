// Rank-2k updates of a panel: C := C - A*B^H - B*A^H (Hermitian members) or C - A*B^T - B*A^T
// (symmetric members), on the panel's stored triangle only, the factor fixed at -1 and C never
// scaled. Members: dsyr2k_nb, ssyr2k_nb, cher2k_nb, zher2k_nb.
//
// Every entry (i, j) receives, for l = 0, 1, ..., k-1 in ascending order,
//   C(i,j) := C(i,j) - A(i,l)*conj(B(j,l)), then C(i,j) := C(i,j) - B(i,l)*conj(A(j,l)),
// each product ((qr*ur - qi*ui, qi*ur + qr*ui) for complex) and each subtraction rounded once; the
// row sweeps take l in groups of four and then the k mod 4 remaining values, which keeps that
// sequence. The diagonal's imaginary part is kept.
// The one exception, in the real members' aligned classes (`fold_class`): the column pairs of
// those classes ((n-2, n-1), ... upper; (0, 1), ... lower) fold the diagonal entry their shared
// rows do not reach (upper C(j0+1, j0+1), lower C(j0, j0)) as d := d + t(l+3) + t(l+2) + t(l+1) +
// t(l) per group, one addition at a time, then d := d + t(l) for each remaining l, with
// t(m) = ((-B(j,m)) - B(j,m))*A(j,m).
// No argument beyond the thirteenth, nor trans, alpha or beta, is read; nothing is called.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/panel_common.hpp"

namespace vek::lapack::tuned {

enum class fold_class : std::uint8_t {
  never,     // complex members: every class gives the same entries
  parity_8,  // double: even leading dimensions and a, b, c all 0 or all 8 mod 16
  phase_4,   // single: leading dimensions multiples of 4, a, b, c one phase mod 16 (a multiple of 4)
};

template <fold_class F>
VEK_INLINE bool folds(i64 lda, i64 ldb, i64 ldc, const void* a, const void* b, const void* c) {
  const auto m = [](const void* v) VEK_INLINE_LAMBDA { return reinterpret_cast<std::uintptr_t>(v) & 15u; };
  if constexpr (F == fold_class::never) {
    return false;
  } else if constexpr (F == fold_class::parity_8) {
    return class_of_8((lda | ldb | ldc), a, b, c) != align_class::general;
  } else {
    if ((lda | ldb | ldc) & 3) return false;
    return m(a) == m(b) && m(b) == m(c) && (m(a) & 3) == 0;
  }
}

// Rows lo..hi-1 of column j receive the values l of [l0, l1).
template <class T>
VEK_INLINE void rank2k_rows(const T* a, i64 lda, const T* b, i64 ldb, T* cj, i64 j, i64 lo, i64 hi, i64 l0, i64 l1) {
  for (i64 l = l0; l < l1; ++l) {
    const T* al = a + l * lda;
    const T* bl = b + l * ldb;
    const T bj = conj(bl[j]), aj = conj(al[j]);
    for (i64 i = lo; i < hi; ++i) cj[i] = sub(sub(cj[i], mul(al[i], bj)), mul(bl[i], aj));
  }
}

// The same with four values of l per sweep, each entry still taking them in ascending order.
template <class T>
VEK_INLINE void rank2k_rows4(const T* a, i64 lda, const T* b, i64 ldb, T* cj, i64 j, i64 lo, i64 hi, i64 l) {
  const T* a0 = a + l * lda;
  const T* a1 = a0 + lda;
  const T* a2 = a1 + lda;
  const T* a3 = a2 + lda;
  const T* b0 = b + l * ldb;
  const T* b1 = b0 + ldb;
  const T* b2 = b1 + ldb;
  const T* b3 = b2 + ldb;
  const T bj0 = conj(b0[j]), bj1 = conj(b1[j]), bj2 = conj(b2[j]), bj3 = conj(b3[j]);
  const T aj0 = conj(a0[j]), aj1 = conj(a1[j]), aj2 = conj(a2[j]), aj3 = conj(a3[j]);
  for (i64 i = lo; i < hi; ++i) {
    T v = cj[i];
    v = sub(sub(v, mul(a0[i], bj0)), mul(b0[i], aj0));
    v = sub(sub(v, mul(a1[i], bj1)), mul(b1[i], aj1));
    v = sub(sub(v, mul(a2[i], bj2)), mul(b2[i], aj2));
    v = sub(sub(v, mul(a3[i], bj3)), mul(b3[i], aj3));
    cj[i] = v;
  }
}

template <class T, fold_class F>
void panel_rank2k(const char* uplo, const i64* n_arg, const i64* k_arg, const i64* nb_arg, const T* a,
                  const i64* lda_arg, const T* b, const i64* ldb_arg, T* c, const i64* ldc_arg) {
  const i64 n = *n_arg, k = *k_arg;
  if (n < 1 || k < 1 || *nb_arg < 1) return;
  const i64 nb = panel_width(n, *nb_arg), lda = *lda_arg, ldb = *ldb_arg, ldc = *ldc_arg;
  const bool upper = panel_triangle(uplo) == opt::uplo::upper;
  const bool fold = folds<F>(lda, ldb, ldc, a, b, c);
  const i64 k4 = k & ~i64{3};
  const i64 pairs = fold ? nb / 2 : 0;
  for (i64 q = 0; q < nb; ++q) {
    const i64 j = upper ? n - 1 - q : q;
    // the folded corner: the later column of an upper pair, the earlier of a lower one
    const bool corner = q < 2 * pairs && (q & 1) == 0;
    const i64 lo = upper ? 0 : j, hi = upper ? j + 1 : n;
    const i64 rlo = corner && !upper ? lo + 1 : lo, rhi = corner && upper ? hi - 1 : hi;
    T* cj = c + j * ldc;
    if constexpr (sizeof(T) == 16) {
      // double complex: eight multipliers of a group would not stay in registers; one value of l
      // per sweep gives each entry the same sequence
      rank2k_rows(a, lda, b, ldb, cj, j, rlo, rhi, 0, k);
    } else {
      for (i64 l = 0; l < k4; l += 4) rank2k_rows4(a, lda, b, ldb, cj, j, rlo, rhi, l);
      rank2k_rows(a, lda, b, ldb, cj, j, rlo, rhi, k4, k);
    }
    if constexpr (F != fold_class::never) {
      if (corner) {
        T d = cj[j];
        auto term = [&](i64 m) VEK_INLINE_LAMBDA {
          const T bm = b[j + m * ldb];
          return ((-bm) - bm) * a[j + m * lda];
        };
        for (i64 l = 0; l < k4; l += 4) {
          d = d + term(l + 3);
          d = d + term(l + 2);
          d = d + term(l + 1);
          d = d + term(l);
        }
        for (i64 l = k4; l < k; ++l) d = d + term(l);
        cj[j] = d;
      }
    }
  }
}

}  // namespace vek::lapack::tuned
