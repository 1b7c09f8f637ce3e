// The shared body of the symmetric, Hermitian and band level-2 kernels of the four value types.
//
// Products y := alpha*A*x + beta*y share one prologue: nothing to do for an empty problem or for
// alpha zero with beta one (exact tests, vek::is_zero / vek::is_one: -0.0 is zero, a NaN part is
// neither); then the gemv drivers' beta step (only when beta is not one; beta zero stores +0
// without reading y); then a return when alpha is zero. No product tests an element of x.
//
// Every symmetric and Hermitian product, in full, packed or band storage, is the column-group walk
// of one template (group_columns): the columns of a range are taken G at a time (G = 4, 2 or 1 by
// kernel and path), then the columns left over one at a time, all in increasing order. For a
// group of columns j..j+G-1 with multipliers t_c = alpha*x(j+c) and dot accumulators s_c:
//   upper: s_c starts with the in-group rows above the diagonal (rows j..j+c-1, increasing); one
//     sweep over the rows above the group in increasing order updates
//     y(i) := (((y(i) + a_0*t_0) + a_1*t_1) + ...) and s_c := s_c + conj(a_c)*x(i); then, for
//     r = 0..G-1, y(j+r) := ((y(j+r) + d_r*t_r) + the in-group terms of the columns right of r in
//     increasing column order) + alpha*s_r;
//   lower: for r = 0..G-1, y(j+r) := (y(j+r) + the in-group terms of the columns left of r in
//     increasing column order) + d_r*t_r; s_c starts with the in-group rows below the diagonal
//     (increasing); one sweep over the rows below the group as above; then y(j+c) := y(j+c) +
//     alpha*s_c, c = 0..G-1.
// s_c starts at its first term (or at +0 when the group holds none) and adds the later terms one
// by one in increasing row order; on the contiguous path of the real kernels the rows outside the
// group that every column of the group holds run in registers, and each column adds those rows as
// one partial sum per register lane (the rows of one residue modulo the lane count), added into
// s_c in lane order after the sweep. The y updates are the same in every lane and on every path. A stored element a
// contributes a*t (full and packed storage) or t*a (band storage) to y and conj(a)*x(i) to s; a
// diagonal element contributes (d*Re t, d*Im t) with d its real part only (the imaginary part of
// a Hermitian diagonal is never read). In band storage a column's rows are those of its band, so
// a group row or in-group element outside the band is neither read nor added.
//
// Vectors: element i (from 0) at p[i*inc], p the address of element 0 (the highest address of the
// vector for a negative increment). Elements may lie at any byte address and move through
// common/unaligned.hpp.
#pragma once

#include <algorithm>
#include <type_traits>

#include "blas/kernel/qj/level2/gemv_complex_beta.hpp"
#include "blas/kernel/qj/level2/gemv_real_common.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::symv {

// ---- vectors ----

// A strided vector seen from element 0; Unit fixes the increment at 1 (the contiguous paths).
template <class T, bool Unit>
struct vec {
  static constexpr bool inc_is_unit = Unit;
  T* p;
  i64 step;
  VEK_INLINE i64 inc() const { return Unit ? 1 : step; }
  VEK_INLINE std::remove_const_t<T> operator()(i64 i) const { return vek::load(p, i * inc()); }
  VEK_INLINE void put(i64 i, std::remove_const_t<T> v) const { vek::store(p, i * inc(), v); }
  VEK_INLINE T* at(i64 i) const { return p + i * inc(); }
};

// Element 0 of a vector of len elements given by its lowest address and increment.
template <bool Unit, class T>
VEK_INLINE vec<T, Unit> walk(T* lowest, i64 len, i64 inc) {
  return {lowest + start_offset(len, inc), inc};
}

// ---- column access: col(j)[i] is A(i, j) (from 0) inside column j's stored rows ----

template <class T>
struct full_cols {
  T* a;
  i64 lda;
  VEK_INLINE T* col(i64 j) const { return a + j * lda; }
};
template <class T>
struct packed_cols {
  T* ap;
  i64 n;
  opt::uplo u;
  // Column j starts after the j columns before it: j(j+1)/2 elements (upper), jn - j(j-1)/2
  // (lower, whose first stored row is j).
  VEK_INLINE T* col(i64 j) const {
    return u == opt::uplo::upper ? ap + j * (j + 1) / 2 : ap + (j * n - j * (j - 1) / 2) - j;
  }
};
// Symmetric band storage, k off-diagonals: upper A(i, j) in band row k+i-j, lower in band row i-j.
template <class T>
struct band_cols {
  T* a;
  i64 lda, k;
  opt::uplo u;
  VEK_INLINE T* col(i64 j) const { return u == opt::uplo::upper ? a + j * lda + (k - j) : a + j * lda - j; }
};

// ---- terms ----

// The diagonal term (d*Re t, d*Im t), d the real part of the stored diagonal; for real values d*t.
// Only the real part of a complex diagonal element is loaded.
template <class T>
VEK_INLINE T diagonal_term(const T* d, T t) {
  if constexpr (is_complex_v<T>) {
    const part_t<T> r = vek::load(reinterpret_cast<const part_t<T>*>(static_cast<const void*>(d)));
    return {r * t.re, r * t.im};
  } else {
    return vek::load(d) * t;
  }
}

// How a stored element enters y: a*t in full and packed storage, t*a in band storage.
enum class term { a_t, t_a };
template <term O, class T>
VEK_INLINE T column_term(T a, T t) {
  if constexpr (O == term::a_t)
    return mul(a, t);
  else
    return mul(t, a);
}

// One complex value in the low pair of a register, at any byte address: 16 bytes unaligned for
// double complex, 8 bytes (movq, the upper lanes zero) for single complex.
VEK_INLINE sse::d2 load_value(const vek_complex16* p) { return sse::loadu(reinterpret_cast<const double*>(static_cast<const void*>(p))); }
VEK_INLINE void store_value(vek_complex16* p, sse::d2 v) { sse::storeu(reinterpret_cast<double*>(static_cast<void*>(p)), v); }
VEK_INLINE sse::f4 load_value(const vek_complex8* p) { return sse::load_pair(p); }
VEK_INLINE void store_value(vek_complex8* p, sse::f4 v) { sse::store_pair(p, v); }

// column_term in the low pair of a register (one complex value; the other lanes of a
// single-complex register hold zeros and do not matter): a*t = addsub(dup_re(a)*t, dup_im(a)*swap(t)) or t*a =
// addsub(dup_re(t)*a, dup_im(t)*swap(a)), the products and the sums of mul in its operand order.
template <term O, class V>
VEK_INLINE V term_reg(V a, V t, V t_sw) {
  if constexpr (O == term::a_t)
    return sse::addsub(sse::mul(sse::dup_re(a), t), sse::mul(sse::dup_im(a), t_sw));
  else
    return sse::addsub(sse::mul(sse::dup_re(t), a), sse::mul(sse::dup_im(t), sse::swap_parts(a)));
}
// conj(a)*x = (ar*xr + ai*xi, ar*xi - ai*xr) in the low pair of a register: (ar*xr, ar*xi) plus
// (ai*xi, -(ai*xr)), which rounds as mul_conj.
template <class V>
VEK_INLINE V conj_dot_reg(V a, V x) {
  return sse::add(sse::mul(sse::dup_re(a), x), sse::conj(sse::mul(sse::dup_im(a), sse::swap_parts(x))));
}

// s := s + p, or s := p for the first term.
template <class T>
VEK_INLINE void accumulate(T& s, bool& first, T p) {
  s = first ? p : add(s, p);
  first = false;
}

// ---- the column-group walk ----

// Columns j0..j1-1 of an n-by-n matrix whose columns hold at most k rows beside the diagonal
// (k >= n for full and packed storage): groups of G, then single columns.
template <int G, term O, class T, class Cols, class X, class Y>
void group_columns(opt::uplo u, i64 j0, i64 j1, i64 n, i64 k, const Cols& A, T alpha, X x, Y y) {
  i64 j = j0;
  auto group = [&](auto width) VEK_INLINE_LAMBDA {
    constexpr int W = decltype(width)::value;
    const T* col[W];
    T t[W], s[W];
    bool first[W];
    static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
      col[c] = A.col(j + c);
      t[c] = mul(alpha, x(j + c));
      s[c] = zero_of<T>();
      first[c] = true;
    });
    auto row = [&](i64 i, auto lo_c, auto hi_c) VEK_INLINE_LAMBDA {
      // Row i of the columns lo_c..hi_c-1 of the group.
      T yi = y(i);
      const T xi = x(i);
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
        if (c >= lo_c && c < hi_c) {
          const T a = vek::load(col[c] + i);
          yi = add(yi, column_term<O>(a, t[c]));
          s[c] = add(s[c], mul_conj(a, xi));
        }
      });
      y.put(i, yi);
    };
    // Rows i0..i1-1, every column of the group. Real values on unit increments run in registers:
    // each lane gives its y(i) the scalar row's sum, and each column keeps one partial dot sum per
    // lane, added into s_c in lane order after the loop.
    auto sweep = [&](i64 i0, i64 i1) VEK_INLINE_LAMBDA {
      i64 i = i0;
      if constexpr (!is_complex_v<T> && X::inc_is_unit && Y::inc_is_unit) {
        constexpr int L = sse::lanes<T>;
        if (i1 - i0 >= 2 * L) {
          sse::reg<T> tv[W], acc[W];
          static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
            tv[c] = sse::splat(t[c]);
            acc[c] = sse::zero<T>();
          });
          for (; i + L <= i1; i += L) {
            const sse::reg<T> xv = sse::loadu(x.at(i));
            sse::reg<T> yv = sse::loadu(y.at(i));
            static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
              const sse::reg<T> av = sse::loadu(col[c] + i);
              yv = sse::add(yv, sse::mul(av, tv[c]));
              acc[c] = sse::add(acc[c], sse::mul(av, xv));
            });
            sse::storeu(y.at(i), yv);
          }
          static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
            alignas(16) T part[L];
            sse::store(part, acc[c]);
            for (int l = 0; l < L; ++l) s[c] = add(s[c], part[l]);
          });
        }
      }
      if constexpr (is_complex_v<T>) {
        // Complex, any increments: one value per register, the scalar row's operations in the
        // scalar row's order (term_reg and conj_dot_reg round as mul and mul_conj).
        using V = sse::reg<part_t<T>>;
        V tv[W], tsw[W], sv[W];
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          tv[c] = load_value(&t[c]);
          tsw[c] = sse::swap_parts(tv[c]);
          sv[c] = load_value(&s[c]);
        });
        for (; i < i1; ++i) {
          const V xv = load_value(x.at(i));
          V yv = load_value(y.at(i));
          static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
            const V av = load_value(col[c] + i);
            yv = sse::add(yv, term_reg<O>(av, tv[c], tsw[c]));
            sv[c] = sse::add(sv[c], conj_dot_reg(av, xv));
          });
          store_value(y.at(i), yv);
        }
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA { store_value(&s[c], sv[c]); });
      }
      for (; i < i1; ++i) row(i, std::integral_constant<int, 0>{}, std::integral_constant<int, W>{});
    };
    if (u == opt::uplo::upper) {
      // In-group rows above the diagonal, inside the band.
      for (int c = 1; c < W; ++c)
        for (int r = std::max<i64>(0, c - k); r < c; ++r) accumulate(s[c], first[c], mul_conj(vek::load(col[c] + j + r), x(j + r)));
      // Rows above the group: row i belongs to column c when i >= j+c-k.
      const i64 lo = std::max<i64>(0, j - k), full = std::max<i64>(lo, j + W - 1 - k);
      for (i64 i = lo; i < std::min(full, j); ++i) {
        const i64 hi = std::min<i64>(W, i - j + k + 1);
        row(i, std::integral_constant<int, 0>{}, hi);
      }
      sweep(full, j);
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        T yv = add(y(j + r), diagonal_term(col[r] + j + r, t[r]));
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c > r && c - r <= k) yv = add(yv, column_term<O>(vek::load(col[c] + j + r), t[c]));
        });
        y.put(j + r, add(yv, mul(alpha, s[r])));
      });
    } else {
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        T yv = y(j + r);
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c < r && r - c <= k) yv = add(yv, column_term<O>(vek::load(col[c] + j + r), t[c]));
        });
        y.put(j + r, add(yv, diagonal_term(col[r] + j + r, t[r])));
      });
      // In-group rows below the diagonal, inside the band.
      for (int c = 0; c + 1 < W; ++c)
        for (int r = c + 1; r < W && r - c <= k; ++r) accumulate(s[c], first[c], mul_conj(vek::load(col[c] + j + r), x(j + r)));
      // Rows below the group: row i belongs to column c when i <= j+c+k.
      const i64 end = std::min(n, j + W + k), full = std::min(end, j + k + 1);
      sweep(j + W, full);
      for (i64 i = std::max(full, j + W); i < end; ++i) {
        const i64 lo = i - j - k;
        row(i, lo, std::integral_constant<int, W>{});
      }
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA { y.put(j + c, add(y(j + c), mul(alpha, s[c]))); });
    }
  };
  if constexpr (G > 1)
    for (; j + G <= j1; j += G) group(std::integral_constant<int, G>{});
  for (; j < j1; ++j) group(std::integral_constant<int, 1>{});
}

// ---- the products' prologue ----

// The gemv drivers' beta step of the value type.
template <class T>
VEK_INLINE void beta_step(i64 len, T beta, T* ys, i64 inc) {
  if constexpr (std::is_same_v<T, vek_complex8>)
    gemv_c::beta_step(len, beta, ys, inc);
  else if constexpr (std::is_same_v<T, vek_complex16>)
    gemv_z::beta_step(len, beta, ys, inc);
  else
    gemv_real::beta_step(len, beta, ys, inc);
}

// The quick returns and the beta step over the leny elements of y; true when nothing is left.
template <class T>
VEK_INLINE bool prologue(bool empty, T alpha, T beta, i64 leny, T* y, i64 incy) {
  if (empty || (is_zero(alpha) && is_one(beta))) return true;
  if (!is_one(beta)) beta_step(leny, beta, y + start_offset(leny, incy), incy);
  return is_zero(alpha);
}

// Runs body(x, y) on the contiguous path (both increments 1) or on the general path.
template <class T, class Body>
VEK_INLINE void on_path(i64 n, const T* x, i64 incx, T* y, i64 incy, Body body) {
  if (incx == 1 && incy == 1)
    body(walk<true>(x, n, 1), walk<true>(y, n, 1));
  else
    body(walk<false>(x, n, incx), walk<false>(y, n, incy));
}

}  // namespace vek::symv
