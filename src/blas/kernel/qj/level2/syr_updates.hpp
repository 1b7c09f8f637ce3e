// The symmetric and Hermitian rank-1 and rank-2 updates, full and packed storage, one template per
// operation over the value type and the column access (symv_common.hpp). Columns run one at a
// time in increasing order; rows in increasing order.
//
// Real (syr, syr2, spr, spr2, and the slice bodies of syr and syr2):
//   - a column whose x(j) is zero (rank 1), or whose x(j) and y(j) are both zero (rank 2), is
//     skipped, not even read; a NaN is not zero. Every path tests, the contiguous upper path of the
//     rank-1 slice body included, so that slices reproduce the whole entry bit for bit;
//   - rank 1: t = alpha*x(j), a(i, j) := a(i, j) + x(i)*t;
//   - rank 2: t1 = alpha*y(j), t2 = alpha*x(j), a(i, j) := (a(i, j) + x(i)*t1) + y(i)*t2, except the
//     diagonal of the unpaired last column of a lower full-storage update on the contiguous path
//     (the width odd, columns taken in pairs from the first): a(n, n) := a(n, n) +
//     ((2*x(n))*y(n))*alpha.
// A slice body of width n with column offset c works on vectors of m = n + c elements: upper, its
// column k is the whole column c+k (rows 0..c+k, scalars x(c+k), y(c+k)); lower, the column whose
// diagonal is row k of the slice (rows k..m-1, scalars x(k), y(k)).
//
// Hermitian (her, her2, hpr, hpr2): after the quick returns every diagonal imaginary part becomes
// +0, skipped columns included; only the real part of a diagonal is read.
//   - rank 1: t = (alpha*Re x(j), alpha*(-Im x(j))); the off-diagonal rows gain x(i)*t, on the
//     contiguous path (incx = 1) through one level-1 axpy call per updated column (count 0
//     included), in that kernel's order; the diagonal real part becomes
//     (Re x(j)*Re t - Im x(j)*Im t) + Re a(j, j);
//   - rank 2: t1 = conj(y(j))*alpha, t2 = conj(x(j)*alpha); off-diagonal (a + x(i)*t1) + y(i)*t2
//     on the contiguous path, (x(i)*t1 + y(i)*t2) + a on the general path; the diagonal real part
//     ((Re x(j)*Re t1 - Im x(j)*Im t1) + Re a(j, j)) + (Re y(j)*Re t2 - Im y(j)*Im t2).
//   Upper triangles write the diagonal after the column's other rows, lower triangles before.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/gemv_complex_lanes.hpp"
#include "blas/kernel/qj/level2/symv_common.hpp"
#include "common/sse.hpp"

namespace vek::symv {

// ---- real ----

// Columns 0..width-1 of an update whose vectors hold m = width + offset elements.
template <class T, class Cols, class X>
void real_rank1(opt::uplo u, i64 width, i64 offset, T alpha, X x, const Cols& A) {
  const i64 m = width + offset;
  for (i64 k = 0; k < width; ++k) {
    const i64 jv = u == opt::uplo::upper ? offset + k : k;
    const T xj = x(jv);
    if (is_zero(xj)) continue;
    const T t = mul(alpha, xj);
    T* col = A.col(k);
    const i64 lo = u == opt::uplo::upper ? 0 : jv, hi = u == opt::uplo::upper ? jv + 1 : m;
    i64 i = lo;
    auto one = [&](i64 r) VEK_INLINE_LAMBDA { vek::store(col, r, add(vek::load(col, r), mul(x(r), t))); };
    if constexpr (X::inc_is_unit) {
      // Each lane does the element update of the scalar loop. The column's elements before a
      // 16-byte boundary go singly, so that the column is read and written with aligned accesses
      // (x unaligned), four registers a trip; a column off the element grid stays unaligned.
      constexpr int L = sse::lanes<T>;
      const sse::reg<T> tv = sse::splat(t);
      auto vec = [&](i64 r, auto aligned) VEK_INLINE_LAMBDA {
        constexpr bool al = decltype(aligned)::value;
        sse::store<al>(col + r, sse::add(sse::load<al>(col + r), sse::mul(sse::loadu(x.at(r)), tv)));
      };
      const auto addr = reinterpret_cast<std::uintptr_t>(col + i);
      if (addr % sizeof(T) == 0) {
        for (; i < hi && reinterpret_cast<std::uintptr_t>(col + i) % 16 != 0; ++i) one(i);
        for (; i + 4 * L <= hi; i += 4 * L)
          vek::static_for<4>([&](auto v) VEK_INLINE_LAMBDA { vec(i + decltype(v)::value * L, std::true_type{}); });
        for (; i + L <= hi; i += L) vec(i, std::true_type{});
      } else {
        for (; i + L <= hi; i += L) vec(i, std::false_type{});
      }
    }
    for (; i < hi; ++i) one(i);
  }
}

// Paired: the contiguous full-storage form, whose unpaired last lower column takes its own
// diagonal formula.
enum class pairing { none, paired };

template <pairing P, class T, class Cols, class X, class Y>
void real_rank2(opt::uplo u, i64 width, i64 offset, T alpha, X x, Y y, const Cols& A) {
  const i64 m = width + offset;
  for (i64 k = 0; k < width; ++k) {
    const i64 jv = u == opt::uplo::upper ? offset + k : k;
    const T xj = x(jv), yj = y(jv);
    if (is_zero(xj) && is_zero(yj)) continue;
    const T t1 = mul(alpha, yj), t2 = mul(alpha, xj);
    T* col = A.col(k);
    i64 lo = u == opt::uplo::upper ? 0 : jv;
    const i64 hi = u == opt::uplo::upper ? jv + 1 : m;
    if (P == pairing::paired && u == opt::uplo::lower && width % 2 == 1 && k == width - 1) {
      vek::store(col, jv, add(vek::load(col, jv), mul(mul(mul(T(2), xj), yj), alpha)));
      ++lo;
    }
    i64 i = lo;
    if constexpr (X::inc_is_unit && Y::inc_is_unit) {
      constexpr int L = sse::lanes<T>;
      const sse::reg<T> t1v = sse::splat(t1), t2v = sse::splat(t2);
      for (; i + L <= hi; i += L)
        sse::storeu(col + i, sse::add(sse::add(sse::loadu(col + i), sse::mul(sse::loadu(x.at(i)), t1v)),
                                      sse::mul(sse::loadu(y.at(i)), t2v)));
    }
    for (; i < hi; ++i) vek::store(col, i, add(add(vek::load(col, i), mul(x(i), t1)), mul(y(i), t2)));
  }
}

// ---- Hermitian ----

// The diagonal real part of column j, read and written alone; the imaginary part is set to +0.
template <class C>
VEK_INLINE part_t<C>* real_part(C* p) {
  return reinterpret_cast<part_t<C>*>(static_cast<void*>(p));
}
template <class C>
VEK_INLINE void clear_imaginary(C* d) {
  vek::store(real_part(d) + 1, part_t<C>(0));
}

// The level-1 axpy of the value type.
VEK_INLINE void axpy(i64 count, const vek_complex8* t, const vek_complex8* x, vek_complex8* y) {
  const i64 one = 1;
  vek_blas_qj_xcaxpy(&count, t, x, &one, y, &one);
}
VEK_INLINE void axpy(i64 count, const vek_complex16* t, const vek_complex16* x, vek_complex16* y) {
  const i64 one = 1;
  vek_blas_qj_xzaxpy(&count, t, x, &one, y, &one);
}

template <class C, class Cols, class X>
void hermitian_rank1(opt::uplo u, i64 n, part_t<C> alpha, X x, const Cols& A) {
  for (i64 j = 0; j < n; ++j) {
    C* col = A.col(j);
    C* d = col + j;
    const C xj = x(j);
    if (is_zero(xj)) {
      clear_imaginary(d);
      continue;
    }
    // The multiplier lives in this frame: the level-1 kernel reads it by address.
    const C t{alpha * xj.re, alpha * (-xj.im)};
    auto diagonal = [&] {
      vek::store(real_part(d), (xj.re * t.re - xj.im * t.im) + vek::load(real_part(d)));
      clear_imaginary(d);
    };
    const i64 lo = u == opt::uplo::upper ? 0 : j + 1, hi = u == opt::uplo::upper ? j : n;
    if (u == opt::uplo::lower) diagonal();
    if constexpr (X::inc_is_unit) {
      axpy(hi - lo, &t, x.at(lo), col + lo);
    } else {
      for (i64 i = lo; i < hi; ++i) vek::store(col, i, add(vek::load(col, i), mul(x(i), t)));
    }
    if (u == opt::uplo::upper) diagonal();
  }
}

template <class C, class Cols, class X, class Y>
void hermitian_rank2(opt::uplo u, i64 n, C alpha, X x, Y y, const Cols& A) {
  for (i64 j = 0; j < n; ++j) {
    C* col = A.col(j);
    C* d = col + j;
    const C xj = x(j), yj = y(j);
    if (is_zero(xj) && is_zero(yj)) {
      clear_imaginary(d);
      continue;
    }
    const C t1 = mul(conj(yj), alpha), t2 = conj(mul(xj, alpha));
    auto diagonal = [&] {
      const part_t<C> r = ((xj.re * t1.re - xj.im * t1.im) + vek::load(real_part(d))) + (yj.re * t2.re - yj.im * t2.im);
      vek::store(real_part(d), r);
      clear_imaginary(d);
    };
    const i64 lo = u == opt::uplo::upper ? 0 : j + 1, hi = u == opt::uplo::upper ? j : n;
    if (u == opt::uplo::lower) diagonal();
    // The rows in registers: x(i)*t1 as addsub(dup_re(x)*t1, dup_im(x)*swap(t1)), the products and
    // sums of mul(x(i), t1) in its operand order; the same for y(i)*t2. One value a register
    // (single complex in the low pair), two single-complex values a register on the contiguous
    // path while two rows remain.
    using V = decltype(load_value(col));
    auto row = [&](V a, V xv, V yv, V t1v, V t1s, V t2v, V t2s) VEK_INLINE_LAMBDA {
      const V p1 = gemv_complex::mul_dup(xv, t1v, t1s), p2 = gemv_complex::mul_dup(yv, t2v, t2s);
      if constexpr (X::inc_is_unit && Y::inc_is_unit)
        return sse::add(sse::add(a, p1), p2);
      else
        return sse::add(sse::add(p1, p2), a);
    };
    const V t1v = load_value(&t1), t2v = load_value(&t2);
    i64 i = lo;
    if constexpr (sizeof(C) == 8 && X::inc_is_unit && Y::inc_is_unit) {
      const V t1w = sse::movelh(t1v, t1v), t2w = sse::movelh(t2v, t2v);
      const V t1s = sse::swap_parts(t1w), t2s = sse::swap_parts(t2w);
      for (; i + 2 <= hi; i += 2)
        sse::storeu_as(col + i, row(sse::loadu_as<float>(col + i), sse::loadu_as<float>(x.at(i)),
                                    sse::loadu_as<float>(y.at(i)), t1w, t1s, t2w, t2s));
    }
    const V t1s = sse::swap_parts(t1v), t2s = sse::swap_parts(t2v);
    for (; i < hi; ++i)
      store_value(col + i, row(load_value(col + i), load_value(x.at(i)), load_value(y.at(i)), t1v, t1s, t2v, t2s));
    if (u == opt::uplo::upper) diagonal();
  }
}

// ---- entries ----

// Rank 1 over a column access; unit selects the contiguous path. The slice bodies pass their
// width and column offset, the whole entries offset 0.
template <class T, class Cols>
void rank1_entry(opt::uplo u, i64 width, i64 offset, T alpha, const T* x, i64 incx, const Cols& A) {
  const i64 m = width + offset;
  if (incx == 1)
    real_rank1(u, width, offset, alpha, walk<true>(x, m, 1), A);
  else
    real_rank1(u, width, offset, alpha, walk<false>(x, m, incx), A);
}

template <pairing P, class T, class Cols>
void rank2_entry(opt::uplo u, i64 width, i64 offset, T alpha, const T* x, i64 incx, const T* y, i64 incy,
                 const Cols& A) {
  const i64 m = width + offset;
  if (incx == 1 && incy == 1)
    real_rank2<P>(u, width, offset, alpha, walk<true>(x, m, 1), walk<true>(y, m, 1), A);
  else
    real_rank2<pairing::none>(u, width, offset, alpha, walk<false>(x, m, incx), walk<false>(y, m, incy), A);
}

template <class C, class Cols>
void hermitian_rank1_entry(opt::uplo u, i64 n, part_t<C> alpha, const C* x, i64 incx, const Cols& A) {
  if (incx == 1)
    hermitian_rank1<C>(u, n, alpha, walk<true>(x, n, 1), A);
  else
    hermitian_rank1<C>(u, n, alpha, walk<false>(x, n, incx), A);
}

template <class C, class Cols>
void hermitian_rank2_entry(opt::uplo u, i64 n, C alpha, const C* x, i64 incx, const C* y, i64 incy,
                           const Cols& A) {
  if (incx == 1 && incy == 1)
    hermitian_rank2<C>(u, n, alpha, walk<true>(x, n, 1), walk<true>(y, n, 1), A);
  else
    hermitian_rank2<C>(u, n, alpha, walk<false>(x, n, incx), walk<false>(y, n, incy), A);
}

}  // namespace vek::symv
