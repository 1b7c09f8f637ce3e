// The complex arithmetic of the triangular kernels in two forms with one sequence of operations:
// `one` works on a single complex value, `lanes` on the complex values of one register (two
// single-complex values, or one double-complex value), rows of one column side by side. A kernel
// writes its row body once over either form, so a row solved in a register gives, bit for bit,
// what it gives alone.
//
// The product c*x has c as the left factor: (cr*xr - ci*xi, cr*xi + ci*xr), four rounded
// products, then the difference and the sum (in the register: the real and imaginary parts of c
// spread over the lanes, x and x with its parts swapped multiplied, one addsub). The quotient v/d
// is the widened quotient of trsv_quotient.hpp; in the single-complex register it runs in two
// double registers: re = dr*vr + di*vi, im = dr*vi - di*vr (the products exact, the second
// subtracted as its negation), each divided by den = dr*dr + di*di and rounded to single.
#pragma once

#include <type_traits>

#include "blas/kernel/qj/level2/trsv_quotient.hpp"
#include "blas/kernel/qj/level3/r9d/complex_tri_sum.hpp"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri {

// A divisor prepared once for many quotients.
template <class C>
struct divisor_of {
  C d{};
  divisor_of() = default;
  explicit divisor_of(C v) : d(v) {}
};

template <class C>
struct one {
  using V = C;
  using coef = C;
  static constexpr int count = 1;
  static VEK_INLINE coef broadcast(C c) { return c; }
  static VEK_INLINE V load(const C* p) { return *p; }
  static VEK_INLINE void store(C* p, V v) { *p = v; }
  static VEK_INLINE V mul(coef c, V x) { return vek::mul(c, x); }
  static VEK_INLINE V add(V a, V b) { return vek::add(a, b); }
  static VEK_INLINE V sub(V a, V b) { return vek::sub(a, b); }
  static VEK_INLINE V quotient(V v, const divisor_of<C>& q) { return vek::quotient(v, q.d); }
};

template <class C>
struct lanes {
  using R = real_t<C>;
  using V = sse::reg<R>;
  struct coef {
    V re, im;
  };
  static constexpr int count = 16 / sizeof(C);
  static VEK_INLINE coef broadcast(C c) { return {sse::splat(c.re), sse::splat(c.im)}; }
  static VEK_INLINE V load(const C* p) { return sse::loadu(reinterpret_cast<const R*>(p)); }
  static VEK_INLINE void store(C* p, V v) { sse::storeu(reinterpret_cast<R*>(p), v); }
  static VEK_INLINE V mul(coef c, V x) { return sse::addsub(sse::mul(c.re, x), sse::mul(c.im, sse::swap_parts(x))); }
  static VEK_INLINE V add(V a, V b) { return sse::add(a, b); }
  static VEK_INLINE V sub(V a, V b) { return sse::sub(a, b); }
  static VEK_INLINE V quotient(V v, const divisor_of<C>& q) {
    if constexpr (std::is_same_v<C, vek_complex8>) {
      const double dr = q.d.re, di = q.d.im;
      const sse::d2 re = sse::splat(dr), im = sse::splat(di), den = sse::splat(dr * dr + di * di);
      auto one_value = [&](sse::d2 w) VEK_INLINE_LAMBDA {
        const sse::d2 n = sse::add(sse::mul(re, w), sse::conj(sse::mul(im, sse::swap_parts(w))));
        return sse::narrow(sse::div(n, den));
      };
      return sse::movelh(one_value(sse::widen_low(v)), one_value(sse::widen_low(sse::movehl(v, v))));
    } else {
      C x;
      store(&x, v);
      return load_one(vek::quotient(x, q.d));
    }
  }
  static VEK_INLINE V load_one(C x) { return load(&x); }
};

// K registers of rows side by side (rows i .. i + K*count - 1 of a column): the same operations
// as `lanes` on each register, K independent chains that hide the latency of the quotients.
template <class C, int K>
struct lanes_group {
  using L = lanes<C>;
  struct V {
    typename L::V r[K];
  };
  using coef = typename L::coef;
  static constexpr int count = K * L::count;
  static VEK_INLINE coef broadcast(C c) { return L::broadcast(c); }
  static VEK_INLINE V load(const C* p) {
    V v;
    for (int k = 0; k < K; ++k) v.r[k] = L::load(p + k * L::count);
    return v;
  }
  static VEK_INLINE void store(C* p, V v) {
    for (int k = 0; k < K; ++k) L::store(p + k * L::count, v.r[k]);
  }
  static VEK_INLINE V mul(coef c, V x) {
    for (int k = 0; k < K; ++k) x.r[k] = L::mul(c, x.r[k]);
    return x;
  }
  static VEK_INLINE V add(V a, V b) {
    for (int k = 0; k < K; ++k) a.r[k] = L::add(a.r[k], b.r[k]);
    return a;
  }
  static VEK_INLINE V sub(V a, V b) {
    for (int k = 0; k < K; ++k) a.r[k] = L::sub(a.r[k], b.r[k]);
    return a;
  }
  static VEK_INLINE V quotient(V v, const divisor_of<C>& q) {
    for (int k = 0; k < K; ++k) v.r[k] = L::quotient(v.r[k], q);
    return v;
  }
};

// Column passes of the general loops, a register of rows at a time and then one row at a time,
// with the same operations: col := f*col, col := col + u*x, col := col - u*x.
template <class C>
void scale_column(C* col, i64 m, C f) {
  using L = lanes<C>;
  const typename L::coef fv = L::broadcast(f);
  i64 i = 0;
  for (; i + L::count <= m; i += L::count) L::store(col + i, L::mul(fv, L::load(col + i)));
  for (; i < m; ++i) col[i] = mul(f, col[i]);
}
template <sum_op Op, class C>
void update_column(C* col, const C* x, i64 m, C u) {
  using L = lanes<C>;
  const typename L::coef uv = L::broadcast(u);
  auto step = [](auto a, auto p) VEK_INLINE_LAMBDA {
    if constexpr (Op == sum_op::add)
      return L::add(a, p);
    else
      return L::sub(a, p);
  };
  i64 i = 0;
  for (; i + L::count <= m; i += L::count) L::store(col + i, step(L::load(col + i), L::mul(uv, L::load(x + i))));
  for (; i < m; ++i) col[i] = apply<Op>(col[i], mul(u, x[i]));
}

}  // namespace vek::ctri
