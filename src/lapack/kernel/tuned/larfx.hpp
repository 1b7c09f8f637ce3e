// Application of one elementary reflector H = I - tau*v*v^H (real: v*v^T) to C in place, from the
// left (C := H*C, order m) or the right (C := C*H, order n), with straight-line code for the small
// orders of each member and the core's gemv and rank-1 update for every other order.
//
// tau == 0 (every part; -0 counts, a NaN does not): return before anything is read.
// Order 1:  complex t = (1 - q.re, 0 - q.im), q = conj(v1)*(v1*tau); real t = 1 - (tau*v1)*v1;
//           row 1 (left) or column 1 (right) of C is multiplied by t.
// Order r >= 2, left:  w_k = conj(v_k), T_k = tau*v_k; per column j:
//           S = (((w_1*C(1,j) + w_2*C(2,j)) + ...) + w_r*C(r,j)), then C(k,j) -= T_k*S.
// Order r >= 2, right: T_k = tau*conj(v_k); per row i:
//           S = ((v_1*C(i,1) + v_2*C(i,2)) + ...), then C(i,k) -= T_k*S.
// Every complex product is (ar*br - ai*bi, ar*bi + ai*br), each part rounded once; tau is never
// conjugated. work is touched only on the general path.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/tuned/core_calls.hpp"

extern "C" int vek_serv_lsame(const char* a, const char* b, int la, int lb);

namespace vek::lapack::tuned {

struct larfx_rules {
  int left_max;   // largest order with straight-line code on the left side
  int right_max;  // on the right side
};

template <class T>
VEK_INLINE T order_one_factor(T v1, T tau) {
  if constexpr (is_complex_v<T>) {
    const T q = mul_conj(v1, mul(v1, tau));
    return T{part_t<T>(1) - q.re, part_t<T>(0) - q.im};
  } else {
    return T(1) - (tau * v1) * v1;
  }
}

// Two lines side by side in one register: for double one element of each, for single complex one
// complex value of each. `adjacent`: the two lines' elements lie next to each other (the right
// side's rows), else each half is moved on its own.
template <class T>
struct line_pair;
template <>
struct line_pair<double> {
  using V = sse::d2;
  static VEK_INLINE V load(const double* p0, const double* p1, bool adjacent) {
    return adjacent ? sse::loadu(p0) : sse::load_high_half(sse::load_low(p0), p1);
  }
  static VEK_INLINE void store(double* p0, double* p1, V v, bool adjacent) {
    if (adjacent) {
      sse::storeu(p0, v);
    } else {
      sse::store_low(p0, v);
      sse::store_high(p1, v);
    }
  }
  // w*v and v*w lane by lane: one rounded product each
  static VEK_INLINE V times(double w, V v) { return sse::mul(sse::splat(w), v); }
};
template <>
struct line_pair<vek_complex8> {
  using V = sse::f4;
  static VEK_INLINE V load(const vek_complex8* p0, const vek_complex8* p1, bool adjacent) {
    return adjacent ? sse::loadu(reinterpret_cast<const float*>(p0)) : sse::load_high_half(sse::load_pair(p0), p1);
  }
  static VEK_INLINE void store(vek_complex8* p0, vek_complex8* p1, V v, bool adjacent) {
    if (adjacent) {
      sse::storeu(reinterpret_cast<float*>(p0), v);
    } else {
      sse::store_pair(p0, v);
      sse::store_high_pair(p1, v);
    }
  }
  // w*v for each complex v: (vr*wr - vi*wi, vi*wr + vr*wi), the products of vek::mul(w, v)
  static VEK_INLINE V times(vek_complex8 w, V v) {
    return sse::addsub(sse::mul(v, sse::splat(w.re)), sse::mul(sse::swap_parts(v), sse::splat(w.im)));
  }
};

// Rows (left) or columns (right) of C of one straight-line order R: `count` lines of R elements,
// element k of line l at c[k*step + l*stride]. Lines go in pairs through line_pair, a last odd
// line alone; every element receives the same operations either way.
template <int R, class T>
VEK_INLINE void reflect_lines(const T* w, const T* tv, T* c, i64 count, i64 step, i64 stride) {
  using P = line_pair<T>;
  const bool adjacent = stride == 1;
  i64 l = 0;
  for (; count - l >= 2; l += 2) {
    T* l0 = c + l * stride;
    T* l1 = l0 + stride;
    typename P::V v[R];
    if constexpr (std::is_same_v<T, double>) {
      if (step == 1) {
        // double columns: two rows of each column in one load, regrouped by row with unpacks
        static_for<R / 2>([&](auto h) VEK_INLINE_LAMBDA {
          const sse::d2 a = sse::loadu(l0 + 2 * h), b = sse::loadu(l1 + 2 * h);
          v[2 * h] = sse::unpacklo(a, b);
          v[2 * h + 1] = sse::unpackhi(a, b);
        });
        if constexpr (R % 2) v[R - 1] = P::load(l0 + R - 1, l1 + R - 1, false);
        sse::d2 s = P::times(w[0], v[0]);
        static_for<R - 1>([&](auto k) VEK_INLINE_LAMBDA { s = sse::add(s, P::times(w[k + 1], v[k + 1])); });
        static_for<R>([&](auto k) VEK_INLINE_LAMBDA { v[k] = sse::sub(v[k], P::times(tv[k], s)); });
        static_for<R / 2>([&](auto h) VEK_INLINE_LAMBDA {
          sse::storeu(l0 + 2 * h, sse::unpacklo(v[2 * h], v[2 * h + 1]));
          sse::storeu(l1 + 2 * h, sse::unpackhi(v[2 * h], v[2 * h + 1]));
        });
        if constexpr (R % 2) P::store(l0 + R - 1, l1 + R - 1, v[R - 1], false);
        continue;
      }
    }
    static_for<R>([&](auto k) VEK_INLINE_LAMBDA { v[k] = P::load(l0 + k * step, l1 + k * step, adjacent); });
    typename P::V s = P::times(w[0], v[0]);
    static_for<R - 1>([&](auto k) VEK_INLINE_LAMBDA { s = sse::add(s, P::times(w[k + 1], v[k + 1])); });
    static_for<R>([&](auto k) VEK_INLINE_LAMBDA {
      P::store(l0 + k * step, l1 + k * step, sse::sub(v[k], P::times(tv[k], s)), adjacent);
    });
  }
  for (; l < count; ++l) {
    T* line = c + l * stride;
    T s = mul(w[0], line[0]);
    static_for<R - 1>([&](auto k) VEK_INLINE_LAMBDA { s = add(s, mul(w[k + 1], line[(k + 1) * step])); });
    static_for<R>([&](auto k) VEK_INLINE_LAMBDA { line[k * step] = sub(line[k * step], mul(tv[k], s)); });
  }
}

template <int R, class T>
VEK_INLINE void unrolled(bool left, i64 m, i64 n, const T* v, T tau, T* c, i64 ldc) {
  if constexpr (R == 1) {
    const T t = order_one_factor(v[0], tau);
    const i64 count = left ? n : m, stride = left ? ldc : 1;
    for (i64 l = 0; l < count; ++l) c[l * stride] = mul(t, c[l * stride]);
  } else {
    T w[R], tv[R];
    for (int k = 0; k < R; ++k) {
      if (left) {
        w[k] = conj(v[k]);
        tv[k] = mul(tau, v[k]);
      } else {
        w[k] = v[k];
        tv[k] = mul(tau, conj(v[k]));
      }
    }
    if (left)
      reflect_lines<R>(w, tv, c, n, 1, ldc);
    else
      reflect_lines<R>(w, tv, c, m, ldc, 1);
  }
}

template <class T, larfx_rules Rules>
void larfx(const char* side, const i64* m_arg, const i64* n_arg, const T* v, const T* tau_arg, T* c, const i64* ldc_arg,
           T* work) {
  const T tau = *tau_arg;
  if (is_zero(tau)) return;
  const bool left = vek_serv_lsame(side, "L", 1, 1) != 0;
  const i64 m = *m_arg, n = *n_arg, ldc = *ldc_arg;
  const i64 order = left ? m : n;
  const int max = left ? Rules.left_max : Rules.right_max;
  if (order >= 1 && order <= max) {
    bool done = false;
    static_for<10>([&](auto i) VEK_INLINE_LAMBDA {
      constexpr int r = decltype(i)::value + 1;
      if (!done && order == r) {
        unrolled<r>(left, m, n, v, tau, c, ldc);
        done = true;
      }
    });
    return;
  }
  const T one = one_of<T>(), zero = zero_of<T>(), minus_tau = neg(tau);
  const i64 unit = 1;
  if constexpr (is_complex_v<T>) {
    if (left) {
      vek_blas_cgemv("Conjugate transpose", m_arg, n_arg, &one, c, ldc_arg, v, &unit, &zero, work, &unit, 19);
      vek_blas_cgerc(m_arg, n_arg, &minus_tau, v, &unit, work, &unit, c, ldc_arg);
    } else {
      vek_blas_cgemv("No transpose", m_arg, n_arg, &one, c, ldc_arg, v, &unit, &zero, work, &unit, 12);
      vek_blas_cgerc(m_arg, n_arg, &minus_tau, work, &unit, v, &unit, c, ldc_arg);
    }
  } else {
    if (left) {
      vek_blas_dgemv("Transpose", m_arg, n_arg, &one, c, ldc_arg, v, &unit, &zero, work, &unit, 9);
      vek_blas_dger(m_arg, n_arg, &minus_tau, v, &unit, work, &unit, c, ldc_arg);
    } else {
      vek_blas_dgemv("No transpose", m_arg, n_arg, &one, c, ldc_arg, v, &unit, &zero, work, &unit, 12);
      vek_blas_dger(m_arg, n_arg, &minus_tau, work, &unit, v, &unit, c, ldc_arg);
    }
  }
}

}  // namespace vek::lapack::tuned
