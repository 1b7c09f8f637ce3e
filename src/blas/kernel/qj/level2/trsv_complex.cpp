// Complex triangular solve of one diagonal block, x := inv(op(A))*x: the twelve single-complex
// kernels vek_blas_qj_ctrsv_<uplo><op><diag> and the twelve double-complex ones
// vek_blas_qj_ztrsv_<uplo><op><diag>, from one template over (type, triangle, op, diagonal).
//
// Products: x_j*A(i,j) in the column form and op(A(i,j))*x_i in the dot form, op(a) = a for t and
// conj(a) (the sign of the imaginary part flipped) for c, each complex product four rounded
// products, a difference and a sum; every update subtracts the rounded product part by part.
// Divisions by op(A(j,j)) are the quotients of trsv_quotient.hpp; unit kernels make none and never
// read the diagonal. No x_j is tested for zero.
//
// Column form (ln?, un?): x_j := x_j / A(j,j), then x_i -= x_j*A(i,j) over the column's other rows;
// each x_i receives its updates in column order, so the grouping of rows changes no bit.
//
// Dot form, single complex: each dot keeps two lanes. The running value stands in lane 1, lane 2
// starts at zero; the rows of the vector part (after the peel) go alternately to lane 1 and lane 2
// in loop order; then lane 2 is added to lane 1 and the rows after the vector part are subtracted
// one at a time. Which rows form the vector part is fixed per loop:
//   - incx = 1, lower (lt?, lc?): pairs of columns (j, j-1) for j = n, n-2, ..., each pair one sweep
//     over the rows n..j+1, 4 rows a step, no peel; then x_j, s2 -= op(A(j,j-1))*x_j, x_{j-1}. An
//     odd n leaves column 1 last, rows 2..n ascending, 8 rows a step after a peel on x_2.
//   - incx = 1, upper (ut?, uc?): pairs (j, j+1) for j = 1, 3, ..., rows 1..j-1, 4 a step after a
//     peel on &A(1,j+1); an odd n leaves column n, rows 1..n-1, 8 a step after a peel on x_1.
//   - other incx: one column at a time (lower n..1 over rows n..j+1; upper 1..n over rows 1..j-1),
//     8 rows a step; lower without peel, upper after a peel on &A(1,j).
// A peel is 0 rows for a 16-byte aligned reference, 1 row for one 8 bytes past, and no vector part
// at all otherwise; no vector part either when the rows are fewer than the step's minimum or the
// peel plus one step.
//
// Dot form, double complex: one column at a time for every increment, each sum taking its terms in
// the order in which the unknowns were solved (upper ascending, lower descending), the reference's
// order, one term at a time.
//
// The sums run in registers (trmv_lanes.hpp; two single-complex values in an f4, one
// double-complex value in a d2, products as addsub(dup_re(p)*q, dup_im(p)*swap(q)) in vek::mul's
// operand order), each lane taking the rows given above. The single-complex column update with a
// unit increment goes 8 rows a trip after a peel that aligns the first x it updates.
//
// Elements may lie at any byte address: scalar steps use unaligned element access, and a vector
// loop that reads x aligned runs only after its alignment test.
#include <cstdint>

#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level2/trsv_family.hpp"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "blas/kernel/qj/level2/trmv_lanes.hpp"
#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;

template <class C>
VEK_INLINE C ld(const C* p, i64 i) {
  return vek::load(p, i);
}
template <class C>
VEK_INLINE void st(C* p, i64 i, C v) {
  vek::store(p, i, v);
}

template <trans O, class C>
VEK_INLINE C op_of(C a) {
  if constexpr (O == trans::c) {
    return vek::conj(a);
  } else {
    return a;
  }
}

using vek::trmv::split;
using vek::trmv::split_of;
namespace sse = vek::sse;
VEK_INLINE i64 peel_of(const void* p) { return vek::trmv::peel_8(p); }

template <class C>
using reg = vek::trmv::reg_of<C>;

// op(a) of a register of complex values: conj flips the imaginary lanes' signs.
template <trans O, class V>
VEK_INLINE V op_reg(V a) {
  if constexpr (O == trans::c) {
    return sse::conj(a);
  } else {
    return a;
  }
}

// K sums s[k] minus op(a(k, r))*x(r) over the rows r = 0..m-1 of one loop. Single complex: the
// two-lane sums of trmv_lanes.hpp with the split sp, ra(k, r) and rx(r) the registers of rows r
// and r+1 (row r in lane 1). Double complex: one term at a time in loop order, each value in its
// register (ra, rx of row r alone); sp is not used.
template <trans O, int K, class C, class FA, class FX, class FRA, class FRX>
VEK_INLINE void lane_dots(C (&s)[K], i64 m, split sp, FA a, FX x, FRA ra, FRX rx) {
  using V = reg<C>;
  if constexpr (sizeof(C) == 8) {
    vek::trmv::lane_sums<K, 1, 2, false>(
        s, m, sp, [&](int k, i64 r) VEK_INLINE_LAMBDA { return vek::mul(op_of<O>(ld(a(k, r), 0)), ld(x(r), 0)); },
        [&](i64 r, V* v) VEK_INLINE_LAMBDA {
          const V xv = rx(r), xs = sse::swap_parts(xv);
          for (int k = 0; k < K; ++k) v[k] = vek::gemv_complex::mul_dup(op_reg<O>(ra(k, r)), xv, xs);
        });
  } else {
    V t[K];
    for (int k = 0; k < K; ++k) t[k] = vek::trmv::splat_cx(s[k]);
    for (i64 r = 0; r < m; ++r) {
      const V xv = rx(r), xs = sse::swap_parts(xv);
      for (int k = 0; k < K; ++k) t[k] = sse::sub(t[k], vek::gemv_complex::mul_dup(op_reg<O>(ra(k, r)), xv, xs));
    }
    for (int k = 0; k < K; ++k) sse::storeu_as(&s[k], t[k]);
  }
}

template <trans O, diag D, class C>
VEK_INLINE C solve_by(C t, const C* diag_elem) {
  if constexpr (D == diag::non_unit) {
    return vek::quotient(t, op_of<O>(ld(diag_elem, 0)));
  } else {
    return t;
  }
}

// The column form, both complex types: x_i -= x_j*A(i,j) over the column's rows. Single complex
// with a unit increment: 8 rows a trip (four registers) after a peel that aligns the first x
// updated, x then read and written aligned; other increments one row at a time. Double complex:
// each row in its register.
template <uplo U, diag D, class C>
void column_form(i64 n, const C* a, i64 lda, C* x1, i64 inc) {
  using V = reg<C>;
  constexpr bool lanes = sizeof(C) == 8;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + (i - 1) + (j - 1) * lda; };
  auto X = [&](i64 k) VEK_INLINE_LAMBDA { return x1 + (k - 1) * inc; };
  auto column = [&](i64 j, i64 lo, i64 hi) VEK_INLINE_LAMBDA {
    C xj = solve_by<trans::n, D>(ld(X(j), 0), A(j, j));
    st(X(j), 0, xj);
    const i64 m = hi - lo + 1;
    if (m <= 0) return;
    const V tv = vek::trmv::splat_cx(xj);
    auto one = [&](i64 i) VEK_INLINE_LAMBDA { st(X(i), 0, vek::sub(ld(X(i), 0), vek::mul(xj, ld(A(i, j), 0)))); };
    auto prod = [&](i64 i) VEK_INLINE_LAMBDA {
      const V av = vek::trmv::load_cx(A(i, j));
      return vek::gemv_complex::mul_dup(tv, av, sse::swap_parts(av));
    };
    i64 e = 0;
    if constexpr (lanes) {
      split sp = inc == 1 ? split_of(m, 8, 8, peel_of(X(lo))) : split{0, 0};
      if (sp.vend > sp.p) {
        for (; e < sp.p; ++e) one(lo + e);
        for (; e < sp.vend; e += 2) {
          float* p = reinterpret_cast<float*>(X(lo + e));
          sse::store(p, sse::sub(sse::load(p), prod(lo + e)));
        }
      }
      for (; e < m; ++e) one(lo + e);
    } else {
      for (; e < m; ++e) sse::storeu_as(X(lo + e), sse::sub(vek::trmv::load_cx(X(lo + e)), prod(lo + e)));
    }
  };
  if constexpr (U == uplo::lower) {
    for (i64 j = 1; j <= n; ++j) column(j, j + 1, n);
  } else {
    for (i64 j = n; j >= 1; --j) column(j, 1, j - 1);
  }
}

template <class C, uplo U, trans O, diag D>
void trsv_block(const i64* pn, const C* a, const i64* plda, C* xarg, const i64* pincx) {
  // Single complex sums its dots in two lanes; double complex one term at a time.
  constexpr bool lanes = sizeof(C) == 8;
  const i64 n = *pn;
  if (n <= 0) return;
  const i64 lda = *plda, inc = *pincx;
  C* x1 = vek::trsv::convention_of(U, O) == vek::trsv::x_convention::strided ? xarg + vek::start_offset(n, inc) : xarg;
  if constexpr (O == trans::n) {
    column_form<U, D>(n, a, lda, x1, inc);
    return;
  } else {
    auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + (i - 1) + (j - 1) * lda; };
    auto X = [&](i64 k) VEK_INLINE_LAMBDA { return x1 + (k - 1) * inc; };
    auto Av = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return ld(A(i, j), 0); };
    auto Xv = [&](i64 k) VEK_INLINE_LAMBDA { return ld(X(k), 0); };
    // Registers of rows in loop order: ascending (rows k, k+1 of x or of column j, contiguous);
    // gathered in the loop's order (descending rows, or a strided x); x aligned at k.
    auto up_A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return vek::trmv::load_cx(A(i, j)); };
    auto up_X = [&](i64 k) VEK_INLINE_LAMBDA { return vek::trmv::load_cx(X(k)); };
    auto up_Xa = [&](i64 k) VEK_INLINE_LAMBDA { return vek::trmv::load_cx_peeled(X(k)); };
    auto gather_X = [&](i64 k, i64 dir) VEK_INLINE_LAMBDA {
      if constexpr (lanes) {
        return vek::trmv::gather_pair(X(k), X(k + dir));
      } else {
        return up_X(k);
      }
    };
    auto down_A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA {
      if constexpr (lanes) {
        return vek::trmv::gather_pair(A(i, j), A(i - 1, j));
      } else {
        return up_A(i, j);
      }
    };
    // The rows n..n-m+1 of columns j0, j0-1, ... descending, x read by rx.
    auto descending = [&](auto& s, i64 j0, i64 m, split sp, auto rx) VEK_INLINE_LAMBDA {
      lane_dots<O>(
          s, m, sp, [&](int k, i64 r) VEK_INLINE_LAMBDA { return A(n - r, j0 - k); },
          [&](i64 r) VEK_INLINE_LAMBDA { return X(n - r); },
          [&](int k, i64 r) VEK_INLINE_LAMBDA { return down_A(n - r, j0 - k); }, rx);
    };
    // The rows lo..lo+m-1 of columns j0, j0+1, ... ascending (lo = 1 or 2), x read by rx.
    auto ascending = [&](auto& s, i64 j0, i64 lo, i64 m, split sp, auto rx) VEK_INLINE_LAMBDA {
      lane_dots<O>(
          s, m, sp, [&](int k, i64 r) VEK_INLINE_LAMBDA { return A(lo + r, j0 + k); },
          [&](i64 r) VEK_INLINE_LAMBDA { return X(lo + r); },
          [&](int k, i64 r) VEK_INLINE_LAMBDA { return up_A(lo + r, j0 + k); }, rx);
    };
    if (lanes && inc == 1) {
      if constexpr (U == uplo::lower) {
        i64 j = n;
        for (; j >= 2; j -= 2) {
          const i64 m = n - j;
          C s[2] = {Xv(j), Xv(j - 1)};
          descending(s, j, m, split_of(m, 4, 4, 0), [&](i64 r) VEK_INLINE_LAMBDA { return gather_X(n - r, -1); });
          C xj = solve_by<O, D>(s[0], A(j, j));
          s[1] = vek::sub(s[1], vek::mul(op_of<O>(Av(j, j - 1)), xj));
          C xq = solve_by<O, D>(s[1], A(j - 1, j - 1));
          st(X(j), 0, xj);
          st(X(j - 1), 0, xq);
        }
        if (j == 1) {
          const i64 m = n - 1;
          C s[1] = {Xv(1)};
          ascending(s, 1, 2, m, split_of(m, 8, 8, n >= 2 ? peel_of(X(2)) : 0),
                    [&](i64 r) VEK_INLINE_LAMBDA { return up_Xa(2 + r); });
          st(X(1), 0, solve_by<O, D>(s[0], A(1, 1)));
        }
      } else {
        i64 j = 1;
        for (; j + 1 <= n; j += 2) {
          const i64 m = j - 1;
          C s[2] = {Xv(j), Xv(j + 1)};
          ascending(s, j, 1, m, split_of(m, 4, 4, peel_of(A(1, j + 1))),
                    [&](i64 r) VEK_INLINE_LAMBDA { return up_X(1 + r); });
          C xj = solve_by<O, D>(s[0], A(j, j));
          s[1] = vek::sub(s[1], vek::mul(op_of<O>(Av(j, j + 1)), xj));
          C xq = solve_by<O, D>(s[1], A(j + 1, j + 1));
          st(X(j), 0, xj);
          st(X(j + 1), 0, xq);
        }
        if (j == n) {
          const i64 m = n - 1;
          C s[1] = {Xv(n)};
          ascending(s, n, 1, m, split_of(m, 8, 8, peel_of(X(1))), [&](i64 r) VEK_INLINE_LAMBDA { return up_Xa(1 + r); });
          st(X(n), 0, solve_by<O, D>(s[0], A(n, n)));
        }
      }
    } else {
      if constexpr (U == uplo::lower) {
        for (i64 j = n; j >= 1; --j) {
          const i64 m = n - j;
          C s[1] = {Xv(j)};
          descending(s, j, m, lanes ? split_of(m, 8, 8, 0) : split{0, 0},
                     [&](i64 r) VEK_INLINE_LAMBDA { return gather_X(n - r, -1); });
          st(X(j), 0, solve_by<O, D>(s[0], A(j, j)));
        }
      } else {
        for (i64 j = 1; j <= n; ++j) {
          const i64 m = j - 1;
          C s[1] = {Xv(j)};
          ascending(s, j, 1, m, lanes ? split_of(m, 8, 8, peel_of(A(1, j))) : split{0, 0},
                    [&](i64 r) VEK_INLINE_LAMBDA { return gather_X(1 + r, 1); });
          st(X(j), 0, solve_by<O, D>(s[0], A(j, j)));
        }
      }
    }
  }
}

}  // namespace

#define VEK_TRSV_COMPLEX(TYPE, C, NAME, U, O, D)                                                         \
  VEK_API void vek_blas_qj_##TYPE##trsv_##NAME(const i64* n, const C* a, const i64* lda, C* x, const i64* incx) { \
    trsv_block<C, uplo::U, trans::O, diag::D>(n, a, lda, x, incx);                                     \
  }
#define VEK_TRSV_COMPLEX_TYPE(TYPE, C)              \
  VEK_TRSV_COMPLEX(TYPE, C, lnn, lower, n, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, lnu, lower, n, unit)     \
  VEK_TRSV_COMPLEX(TYPE, C, ltn, lower, t, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, ltu, lower, t, unit)     \
  VEK_TRSV_COMPLEX(TYPE, C, lcn, lower, c, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, lcu, lower, c, unit)     \
  VEK_TRSV_COMPLEX(TYPE, C, unn, upper, n, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, unu, upper, n, unit)     \
  VEK_TRSV_COMPLEX(TYPE, C, utn, upper, t, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, utu, upper, t, unit)     \
  VEK_TRSV_COMPLEX(TYPE, C, ucn, upper, c, non_unit) \
  VEK_TRSV_COMPLEX(TYPE, C, ucu, upper, c, unit)

VEK_TRSV_COMPLEX_TYPE(c, vek_complex8)
VEK_TRSV_COMPLEX_TYPE(z, vek_complex16)
