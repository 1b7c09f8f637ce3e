// Solves with the factors of tridiagonal matrices: gtts2 (LU with partial pivoting, in the
// layout of ?GTTRF) and ptts2 (L*D*L**T, U**H*D*U or L*D*L**H, in the layout of ?PTTRF).
//
// Scratch: only with four or more right-hand sides, one block vek_serv_allocate(bytes, 128) of
// reciprocals of the diagonal, released on every path; a refused block selects the division
// path. On the scratch path columns are swept four at a time, each row step applied to the four
// columns before the next row; the columns left over (NRHS mod 4) go one at a time.
//
// Orders of the roundings (fixed; every product rounded, no fused multiply-add):
// - gtts2, no transpose: lower sweep b(i+1) - DL(i)*b(i) (after an interchange, with the new b(i));
//   upper sweep ((b(i) - DU(i)*b(i+1)) - DU2(i)*b(i+2)) then the diagonal removed. Transposed:
//   ((b(i) - op(DU(i-1))*b(i-1)) - op(DU2(i-2))*b(i-2)) then the diagonal removed; lower sweep
//   b(i) - op(DL(i))*b(i+1). Removing the diagonal divides (real: x / D(i); complex: the
//   unscaled quotient of trsv_quotient.hpp, in double for single complex, 80-bit for double
//   complex) or multiplies by R(i) = 1/op(D(i)) (complex: formed in 80-bit, kept as a double
//   complex; single complex multiplies its widened bracket in double and rounds once).
//   Single complex, scratch path: the single columns of the no-transpose solve divide at row N-1;
//   the four-column groups of the transposed lower sweep form the interchange row
//   b(i) - op(DL(i))*t in double and round once.
// - ptts2: forward b(i) - b(i-1)*f(i-1); b(N) / D(N) or b(N)*R(N); backward
//   b(i) / D(i) - b(i+1)*g(i) or b(i)*R(i) - b(i+1)*g(i); complex by real part by part.
#pragma once

#include <type_traits>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"

namespace vek::lapack {

// ---- gtts2 ----

// The entry type of gtts2's reciprocals: the real type itself, double complex for both complex types.
template <class T>
using gt_recip_t = std::conditional_t<is_complex_v<T>, vek_complex16, T>;

enum class removal { divide, reciprocal };

template <class T>
struct gt_factors {
  i64 n;
  const T *dl, *d, *du, *du2;
  const i64* ipiv;
  const gt_recip_t<T>* r;
};

VEK_INLINE vek_complex16 widen(vek_complex8 x) { return vek_complex16{x.re, x.im}; }
VEK_INLINE vek_complex8 narrow(vek_complex16 x) {
  return vek_complex8{static_cast<float>(x.re), static_cast<float>(x.im)};
}

// x ⊘ op(D(i)): a division, or the product with the reciprocal R(i).
template <removal M, bool Conj, class T>
VEK_INLINE T remove_diagonal(const gt_factors<T>& f, T x, i64 i) {
  if constexpr (M == removal::divide) {
    if constexpr (is_complex_v<T>)
      return quotient(x, conj_if<Conj>(f.d[i]));
    else
      return x / f.d[i];
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    return narrow(mul(widen(x), f.r[i]));
  } else {
    return mul(x, f.r[i]);
  }
}

// The no-transpose sweeps over K columns at once. Row1Divides: row N-1 divides even on the
// reciprocal path (the single columns of the complex members).
template <int K, removal M, bool Row1Divides, class T>
void gt_solve_n(const gt_factors<T>& f, T* const* col) {
  const i64 n = f.n;
  for (i64 i = 0; i + 1 < n; ++i) {
    const T l = f.dl[i];
    if (f.ipiv[i] == i + 1) {
      for (int c = 0; c < K; ++c) col[c][i + 1] = sub(col[c][i + 1], mul(l, col[c][i]));
    } else {
      for (int c = 0; c < K; ++c) {
        T* b = col[c];
        const T t = b[i];
        b[i] = b[i + 1];
        b[i + 1] = sub(t, mul(l, b[i]));
      }
    }
  }
  for (int c = 0; c < K; ++c) col[c][n - 1] = remove_diagonal<M, false>(f, col[c][n - 1], n - 1);
  if (n > 1) {
    constexpr removal M1 = Row1Divides ? removal::divide : M;
    for (int c = 0; c < K; ++c) {
      T* b = col[c];
      b[n - 2] = remove_diagonal<M1, false>(f, sub(b[n - 2], mul(f.du[n - 2], b[n - 1])), n - 2);
    }
  }
  for (i64 i = n - 3; i >= 0; --i) {
    const T u1 = f.du[i], u2 = f.du2[i];
    for (int c = 0; c < K; ++c) {
      T* b = col[c];
      b[i] = remove_diagonal<M, false>(f, sub(sub(b[i], mul(u1, b[i + 1])), mul(u2, b[i + 2])), i);
    }
  }
}

// The transposed (Conj: conjugate-transposed) sweeps over K columns. WideSwap: the interchange
// row of the lower sweep formed in double (single complex, four-column groups).
template <int K, removal M, bool Conj, bool WideSwap, class T>
void gt_solve_t(const gt_factors<T>& f, T* const* col) {
  const i64 n = f.n;
  for (int c = 0; c < K; ++c) col[c][0] = remove_diagonal<M, Conj>(f, col[c][0], 0);
  if (n > 1) {
    const T u = conj_if<Conj>(f.du[0]);
    for (int c = 0; c < K; ++c) col[c][1] = remove_diagonal<M, Conj>(f, sub(col[c][1], mul(u, col[c][0])), 1);
  }
  for (i64 i = 2; i < n; ++i) {
    const T u1 = conj_if<Conj>(f.du[i - 1]), u2 = conj_if<Conj>(f.du2[i - 2]);
    for (int c = 0; c < K; ++c) {
      T* b = col[c];
      b[i] = remove_diagonal<M, Conj>(f, sub(sub(b[i], mul(u1, b[i - 1])), mul(u2, b[i - 2])), i);
    }
  }
  for (i64 i = n - 2; i >= 0; --i) {
    const T l = conj_if<Conj>(f.dl[i]);
    if (f.ipiv[i] == i + 1) {
      for (int c = 0; c < K; ++c) col[c][i] = sub(col[c][i], mul(l, col[c][i + 1]));
    } else {
      for (int c = 0; c < K; ++c) {
        T* b = col[c];
        const T t = b[i + 1];
        if constexpr (WideSwap)
          b[i + 1] = narrow(sub(widen(b[i]), mul(widen(l), widen(t))));
        else
          b[i + 1] = sub(b[i], mul(l, t));
        b[i] = t;
      }
    }
  }
}

VEK_INLINE vek_complex16 widen_complex(vek_complex16 x) { return x; }
VEK_INLINE vek_complex16 widen_complex(vek_complex8 x) { return widen(x); }

enum class gt_system { n, t, c };

// Every column of B: the division path column by column, or on the scratch path the single
// columns first, then the groups of four.
template <gt_system S, removal M, class T>
void gt_columns(const gt_factors<T>& f, T* b, i64 nrhs, i64 ldb) {
  constexpr bool cx = is_complex_v<T>;
  constexpr bool conj = S == gt_system::c;
  const i64 groups = M == removal::reciprocal ? nrhs / 4 : 0;
  for (i64 j = 4 * groups; j < nrhs; ++j) {
    T* col[1] = {b + j * ldb};
    if constexpr (S == gt_system::n)
      gt_solve_n<1, M, cx && M == removal::reciprocal>(f, col);
    else
      gt_solve_t<1, M, conj, false>(f, col);
  }
  for (i64 g = 0; g < groups; ++g) {
    T* col[4];
    for (int c = 0; c < 4; ++c) col[c] = b + (4 * g + c) * ldb;
    if constexpr (S == gt_system::n)
      gt_solve_n<4, M, false>(f, col);
    else
      gt_solve_t<4, M, conj, std::is_same_v<T, vek_complex8>>(f, col);
  }
}

template <gt_system S, class T>
void gt_solve(gt_factors<T>& f, T* b, i64 nrhs, i64 ldb, vek::scratch& work) {
  if (!work) return gt_columns<S, removal::divide>(f, b, nrhs, ldb);
  auto* r = work.as<gt_recip_t<T>>();
  for (i64 i = 0; i < f.n; ++i) {
    if constexpr (is_complex_v<T>)
      r[i] = quotient(vek_complex16{1, 0}, widen_complex(conj_if<S == gt_system::c>(f.d[i])));
    else
      r[i] = T(1) / f.d[i];
  }
  f.r = r;
  gt_columns<S, removal::reciprocal>(f, b, nrhs, ldb);
}

template <class T>
void gtts2(const i64* itrans, const i64* n_, const i64* nrhs_, const T* dl, const T* d, const T* du, const T* du2,
           const i64* ipiv, T* b, const i64* ldb) {
  const i64 n = *n_, nrhs = *nrhs_;
  if (n <= 0 || nrhs == 0) return;
  vek::scratch work;
  if (nrhs >= 4) work.adopt(vek_serv_allocate(static_cast<size_t>(n) * sizeof(gt_recip_t<T>), 128));
  if (nrhs < 0) return;
  gt_factors<T> f{n, dl, d, du, du2, ipiv, nullptr};
  if (*itrans == 0)
    gt_solve<gt_system::n>(f, b, nrhs, *ldb, work);
  else if (*itrans == 1 || !is_complex_v<T>)
    gt_solve<gt_system::t>(f, b, nrhs, *ldb, work);
  else
    gt_solve<gt_system::c>(f, b, nrhs, *ldb, work);
}

// ---- ptts2 ----

enum class pt_form { real, upper, lower };  // L*D*L**T; U**H*D*U; L*D*L**H

template <class T, class R>
VEK_INLINE T divide_by(T x, R d) {
  if constexpr (is_complex_v<T>)
    return T{x.re / d, x.im / d};
  else
    return x / d;
}

// The three steps of one group of K columns; M: divide by D or multiply by R.
template <int K, removal M, pt_form F, class T, class R>
void pt_solve(i64 n, const R* d, const R* r, const T* e, T* const* col) {
  for (i64 i = 1; i < n; ++i) {
    const T fm = conj_if<F == pt_form::upper>(e[i - 1]);
    for (int c = 0; c < K; ++c) col[c][i] = sub(col[c][i], mul(col[c][i - 1], fm));
  }
  const auto scaled = [&](T x, i64 i) VEK_INLINE_LAMBDA {
    if constexpr (M == removal::divide)
      return divide_by(x, d[i]);
    else
      return mul(x, r[i]);
  };
  for (int c = 0; c < K; ++c) col[c][n - 1] = scaled(col[c][n - 1], n - 1);
  for (i64 i = n - 2; i >= 0; --i) {
    const T g = conj_if<F == pt_form::lower>(e[i]);
    for (int c = 0; c < K; ++c) col[c][i] = sub(scaled(col[c][i], i), mul(col[c][i + 1], g));
  }
}

VEK_INLINE void scale_row(const i64* n, const float* s, float* x, const i64* inc) { vek_blas_sscal(n, s, x, inc); }
VEK_INLINE void scale_row(const i64* n, const double* s, double* x, const i64* inc) { vek_blas_dscal(n, s, x, inc); }
VEK_INLINE void scale_row(const i64* n, const float* s, vek_complex8* x, const i64* inc) {
  vek_blas_csscal(n, s, x, inc);
}
VEK_INLINE void scale_row(const i64* n, const double* s, vek_complex16* x, const i64* inc) {
  vek_blas_zdscal(n, s, x, inc);
}

template <pt_form F, class T>
void ptts2(const i64* n_, const i64* nrhs_, const real_t<T>* d, const T* e, T* b, const i64* ldb_) {
  using R = real_t<T>;
  const i64 n = *n_, nrhs = *nrhs_, ldb = *ldb_;
  if (n <= 0) return;
  if (n == 1) {
    const R s = R(1) / d[0];
    return scale_row(nrhs_, &s, b, ldb_);
  }
  if (nrhs <= 0) return;
  vek::scratch work;
  if (nrhs >= 4) work.adopt(vek_serv_allocate(static_cast<size_t>(n) * sizeof(R), 128));
  if (!work) {
    for (i64 j = 0; j < nrhs; ++j) {
      T* col[1] = {b + j * ldb};
      pt_solve<1, removal::divide, F>(n, d, static_cast<const R*>(nullptr), e, col);
    }
    return;
  }
  R* r = work.as<R>();
  for (i64 i = 0; i < n; ++i) r[i] = R(1) / d[i];
  const i64 groups = nrhs / 4;
  for (i64 g = 0; g < groups; ++g) {
    T* col[4];
    for (int c = 0; c < 4; ++c) col[c] = b + (4 * g + c) * ldb;
    pt_solve<4, removal::reciprocal, F>(n, d, r, e, col);
  }
  for (i64 j = 4 * groups; j < nrhs; ++j) {
    T* col[1] = {b + j * ldb};
    pt_solve<1, removal::reciprocal, F>(n, d, r, e, col);
  }
}

}  // namespace vek::lapack
