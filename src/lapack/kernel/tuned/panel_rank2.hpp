// Rank-2 updates of a panel: A := A + alpha*x*y^H + conj(alpha)*y*x^H (Hermitian members, whose
// panel diagonal then loses its imaginary part, set to +0) or A := A + alpha*x*y^T + alpha*y*x^T
// (symmetric members), on the panel's stored triangle only. Members: dsyr2_nb, ssyr2_nb, cher2_nb,
// zher2_nb.
//
// Column j's multipliers: symmetric t1 = alpha*y(j), t2 = alpha*x(j); Hermitian
// t1 = alpha*conj(y(j)) = (ar*yr + ai*yi, ai*yr - ar*yi), t2 = conj(alpha*x(j)). With
// p1 = x(i)*t1 and p2 = y(i)*t2 an entry is formed as F1 = (A + p1) + p2, F2 = (p1 + p2) + A or
// F3 = (A + p2) + p1.
// Plain path: one column at a time (upper j = n-1 down to n-nb, rows 0..j; lower j = 0 up to
// nb-1, rows j..n-1), F1 everywhere.
// Blocked path (cbwr answer 1), members with `fixed_forms`: columns in pairs (upper (n-2, n-1),
// (n-4, n-3), ...; lower (0, 1), (2, 3), ...), then the odd column, F1 on every row:
//   upper pair (j0, j0+1), rows 0..j0 of both columns, then the corner A(j0+1, j0+1):
//     aligned and offset classes: F2 on every row, corner F1;
//     general class: F1, the last row j0 F2 when the row count j0+1 is odd, corner F3;
//   lower pair: the corner A(j0, j0) F2 first, then rows j0+1..n-1 of both columns: F1, except
//     F2 on the row the aligned class peels (j0+1) and on the last row when the count after the
//     peel is odd.
// The members without fixed forms (ssyr2_nb, zher2_nb) leave the association of their blocked
// path free and form every entry with F1 there too.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/panel_common.hpp"

namespace vek::lapack::tuned {

struct rank2_rules {
  bool fixed_forms;  // the blocked path's forms F1/F2/F3 by position
};

enum class form : std::uint8_t { f1, f2, f3 };

template <class T>
VEK_INLINE T rank2_entry(T a, T p1, T p2, form f) {
  if (f == form::f1) return add(add(a, p1), p2);
  if (f == form::f2) return add(add(p1, p2), a);
  return add(add(a, p2), p1);
}

template <class T>
VEK_INLINE void rank2_multipliers(T alpha, T xj, T yj, T& t1, T& t2) {
  if constexpr (is_complex_v<T>) {
    t1 = T{alpha.re * yj.re + alpha.im * yj.im, alpha.im * yj.re - alpha.re * yj.im};
    t2 = T{alpha.re * xj.re - alpha.im * xj.im, -alpha.re * xj.im - alpha.im * xj.re};
  } else {
    t1 = alpha * yj;
    t2 = alpha * xj;
  }
}

// The imaginary part of a Hermitian panel's diagonal entry becomes +0.
template <class T>
VEK_INLINE void make_real(T& v) {
  if constexpr (is_complex_v<T>) v.im = 0;
}

template <class T, rank2_rules Rules>
void panel_rank2(const char* uplo, const i64* n_arg, const i64* nb_arg, const T* alpha_arg, const T* x, const T* y,
                 T* a, const i64* lda_arg) {
  const i64 n = *n_arg;
  if (n < 1 || *nb_arg < 1) return;
  const i64 nb = panel_width(n, *nb_arg), lda = *lda_arg;
  const T alpha = *alpha_arg;
  const bool blocked = blocked_allowed();
  const bool upper = panel_triangle(uplo) == opt::uplo::upper;
  auto col = [&](i64 j) VEK_INLINE_LAMBDA { return a + j * lda; };
  // Rows lo..hi-1 of column j, each entry in form f.
  auto rows = [&](i64 j, i64 lo, i64 hi, T t1, T t2, form f) VEK_INLINE_LAMBDA {
    T* c = col(j);
    if (f == form::f1) {
      for (i64 i = lo; i < hi; ++i) c[i] = add(add(c[i], mul(x[i], t1)), mul(y[i], t2));
    } else {
      for (i64 i = lo; i < hi; ++i) c[i] = rank2_entry(c[i], mul(x[i], t1), mul(y[i], t2), f);
    }
  };
  auto one_column = [&](i64 j) VEK_INLINE_LAMBDA {
    T t1, t2;
    rank2_multipliers(alpha, x[j], y[j], t1, t2);
    if (upper)
      rows(j, 0, j + 1, t1, t2, form::f1);
    else
      rows(j, j, n, t1, t2, form::f1);
    make_real(col(j)[j]);
  };

  if (!blocked || !Rules.fixed_forms) {
    // The plain order; the blocked path of the members with free association gives the same
    // entries, so it shares this loop.
    if (upper)
      for (i64 j = n - 1; j >= n - nb; --j) one_column(j);
    else
      for (i64 j = 0; j < nb; ++j) one_column(j);
    return;
  }

  const align_class cls = class_of_8(lda, a, x, y);
  const i64 pairs = nb / 2;
  for (i64 p = 0; p < pairs; ++p) {
    const i64 j0 = upper ? n - 2 - 2 * p : 2 * p, j1 = j0 + 1;
    T t1a, t2a, t1b, t2b;
    rank2_multipliers(alpha, x[j0], y[j0], t1a, t2a);
    rank2_multipliers(alpha, x[j1], y[j1], t1b, t2b);
    if (upper) {
      const i64 count = j0 + 1;
      if (cls != align_class::general) {
        rows(j0, 0, count, t1a, t2a, form::f2);
        rows(j1, 0, count, t1b, t2b, form::f2);
        rows(j1, j1, j1 + 1, t1b, t2b, form::f1);
      } else {
        const i64 even = count & ~i64{1};
        rows(j0, 0, even, t1a, t2a, form::f1);
        rows(j1, 0, even, t1b, t2b, form::f1);
        rows(j0, even, count, t1a, t2a, form::f2);
        rows(j1, even, count, t1b, t2b, form::f2);
        rows(j1, j1, j1 + 1, t1b, t2b, form::f3);
      }
    } else {
      rows(j0, j0, j0 + 1, t1a, t2a, form::f2);
      i64 lo = j1;
      if (cls == align_class::aligned && lo < n) {  // row j1 is odd: peeled
        rows(j0, lo, lo + 1, t1a, t2a, form::f2);
        rows(j1, lo, lo + 1, t1b, t2b, form::f2);
        ++lo;
      }
      const i64 vec_end = lo + ((n - lo) & ~i64{1});
      rows(j0, lo, vec_end, t1a, t2a, form::f1);
      rows(j1, lo, vec_end, t1b, t2b, form::f1);
      rows(j0, vec_end, n, t1a, t2a, form::f2);
      rows(j1, vec_end, n, t1b, t2b, form::f2);
    }
    make_real(col(j0)[j0]);
    make_real(col(j1)[j1]);
  }
  if (nb & 1) one_column(upper ? n - nb : nb - 1);
}

}  // namespace vek::lapack::tuned
