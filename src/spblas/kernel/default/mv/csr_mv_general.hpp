// General CSR matrix-vector products of both column bases (one-based family, zero-based family),
// both integer builds. Below, column c is element c - base of x (row kinds) or y (scatter kinds).
//
//   row kinds      ng (op = A), sg (op = conj(A), complex only)
//                  y_r := beta*y_r + alpha*S_r for the rows r of the share, y_r not read when beta
//                  is zero; nothing is written for an empty share.
//   scatter kinds  tg (op = A^T), cg (op = A^H, complex only)
//                  the beta pass over y_1..y_n first (n the fourth argument, empty share or not),
//                  then for each row r of the share with entries: w := x_r*alpha and
//                  y_c := y_c + v'*w for its entries in storage order.
//
// Row sums S_r (csr_mv_common.hpp):
//   s   loop Q (four partial sums over groups of four)
//   d   one-based: loop Q when the share's average row length is at most 8, loop O (eight partial
//       sums over blocks of eight) when it is 9 or more; the average is (row_end[last] -
//       row_begin[first]) / (rows of the share), truncating, at the build's width, and taken once
//       per call. Zero-based: loop O for every share (family_rules::double_rows)
//   c   loop E (even and odd partial sums over blocks of eight)
//   z   loop Q with complex partial sums
//
// The scatter kinds update two entries per step, reading both targets before writing either when
// their columns differ and one after the other when they are equal, so every target receives its
// terms in position order and a column repeated within a row counts once per occurrence: the bits
// of one entry at a time.
#pragma once

#include <type_traits>

#include "common/sse.hpp"
#include "spblas/kernel/default/mv/csr_mv_common.hpp"

namespace vek::csr::general {

// Loop O for doubles with the four two-lane accumulators in SSE2 registers: lane 0 of P_j holds
// the partial sum of offsets 2j (mod 8), lane 1 that of offsets 2j + 1. Each lane is one IEEE
// double operation, so the sums are exactly those of the scalar loop.
template <int Base, class I>
VEK_INLINE double row_sum_o_sse2(const double* values, const I* cols, const double* x, I p0, I k) {
  double s = 0.0;
  I p = p0;
  if (k >= 8) {
    sse::d2 a0 = sse::zero<double>(), a1 = sse::zero<double>(), a2 = sse::zero<double>(), a3 = sse::zero<double>();
    const I blocks_end = p0 + (k & ~I{7});
    for (; p < blocks_end; p += 8) {
      const I* c = cols + p;
      const sse::d2 x0 = sse::set_lanes(x_at<Base>(x, load(c, 0)), x_at<Base>(x, load(c, 1)));
      const sse::d2 x1 = sse::set_lanes(x_at<Base>(x, load(c, 2)), x_at<Base>(x, load(c, 3)));
      const sse::d2 x2 = sse::set_lanes(x_at<Base>(x, load(c, 4)), x_at<Base>(x, load(c, 5)));
      const sse::d2 x3 = sse::set_lanes(x_at<Base>(x, load(c, 6)), x_at<Base>(x, load(c, 7)));
      a0 = sse::add(a0, sse::mul(sse::loadu(values + p), x0));
      a1 = sse::add(a1, sse::mul(sse::loadu(values + p + 2), x1));
      a2 = sse::add(a2, sse::mul(sse::loadu(values + p + 4), x2));
      a3 = sse::add(a3, sse::mul(sse::loadu(values + p + 6), x3));
    }
    const sse::d2 q = sse::add(sse::add(a0, a1), sse::add(a2, a3));
    s = sse::low(q) + sse::low(sse::unpackhi(q, q));
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = s + load(values, p) * x_at<Base>(x, load(cols, p));
  return s;
}

// Loop Q for doubles with the partial sums (p0, p1) and (p2, p3) in two SSE2 registers; joined as
// ((p0 + p1) + p2) + p3, exactly the scalar loop's sums.
template <int Base, class I>
VEK_INLINE double row_sum_q_sse2(const double* values, const I* cols, const double* x, I p0, I k) {
  double s = 0.0;
  I p = p0;
  if (k >= 4) {
    sse::d2 a01 = sse::zero<double>(), a23 = sse::zero<double>();
    const I groups_end = p0 + (k & ~I{3});
    for (; p < groups_end; p += 4) {
      const I* c = cols + p;
      const sse::d2 x01 = sse::set_lanes(x_at<Base>(x, load(c, 0)), x_at<Base>(x, load(c, 1)));
      const sse::d2 x23 = sse::set_lanes(x_at<Base>(x, load(c, 2)), x_at<Base>(x, load(c, 3)));
      a01 = sse::add(a01, sse::mul(sse::loadu(values + p), x01));
      a23 = sse::add(a23, sse::mul(sse::loadu(values + p + 2), x23));
    }
    s = ((sse::low(a01) + sse::low(sse::unpackhi(a01, a01))) + sse::low(a23)) + sse::low(sse::unpackhi(a23, a23));
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = s + load(values, p) * x_at<Base>(x, load(cols, p));
  return s;
}

// The complex product conj_if<C>(v)*x in the operand order of vek::mul, for the complex pairs of a
// register: (vr*xr - vi*xi, vr*xi + vi*xr), each product rounded once, nothing fused.
template <bool C, class V>
VEK_INLINE V complex_product(V v, V x) {
  if constexpr (C) v = sse::conj(v);
  return sse::addsub(sse::mul(sse::dup_re(v), x), sse::mul(sse::dup_im(v), sse::swap_parts(x)));
}

// Loop Q for double complex with the four partial sums in SSE3 registers: exactly the sums of
// row_sum_q (each lane one IEEE double operation).
template <bool C, int Base, class I>
VEK_INLINE vek_complex16 row_sum_q_z(const vek_complex16* values, const I* cols, const vek_complex16* x, I p0, I k) {
  auto v_at = [&](I p) VEK_INLINE_LAMBDA { return sse::loadu(reinterpret_cast<const double*>(values + p)); };
  auto x_of = [&](I p) VEK_INLINE_LAMBDA {
    return sse::loadu(reinterpret_cast<const double*>(x + (static_cast<i64>(load(cols, p)) - Base)));
  };
  sse::d2 s = sse::zero<double>();
  I p = p0;
  if (k >= 4) {
    sse::d2 a0 = sse::zero<double>(), a1 = sse::zero<double>(), a2 = sse::zero<double>(), a3 = sse::zero<double>();
    const I groups_end = p0 + (k & ~I{3});
    for (; p < groups_end; p += 4) {
      a0 = sse::add(a0, complex_product<C>(v_at(p), x_of(p)));
      a1 = sse::add(a1, complex_product<C>(v_at(p + 1), x_of(p + 1)));
      a2 = sse::add(a2, complex_product<C>(v_at(p + 2), x_of(p + 2)));
      a3 = sse::add(a3, complex_product<C>(v_at(p + 3), x_of(p + 3)));
    }
    s = sse::add(sse::add(sse::add(a0, a1), a2), a3);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = sse::add(s, complex_product<C>(v_at(p), x_of(p)));
  vek_complex16 r;
  sse::storeu(reinterpret_cast<double*>(&r), s);
  return r;
}

// Loop E for single complex with the even and odd partial sums side by side in one register: the
// low pair takes the even offsets, the high pair the odd ones, exactly the sums of row_sum_e.
template <bool C, int Base, class I>
VEK_INLINE vek_complex8 row_sum_e_c(const vek_complex8* values, const I* cols, const vek_complex8* x, I p0, I k) {
  auto x_of = [&](I p) VEK_INLINE_LAMBDA {
    return sse::load_pair(x + (static_cast<i64>(load(cols, p)) - Base));
  };
  I p = p0;
  vek_complex8 s{0.0f, 0.0f};
  if (k >= 8) {
    sse::f4 acc = sse::zero<float>();
    const I blocks_end = p0 + (k & ~I{7});
    for (; p < blocks_end; p += 2) {
      const sse::f4 v = sse::loadu(reinterpret_cast<const float*>(values + p));
      acc = sse::add(acc, complex_product<C>(v, sse::movelh(x_of(p), x_of(p + 1))));
    }
    const sse::f4 joined = sse::add(acc, sse::movehl(acc, acc));  // even + odd in the low pair
    sse::store_pair(&s, joined);
  }
  const I end = p0 + k;
  for (; p < end; ++p) s = add(s, entry_product<C, Base>(values, cols, x, p));
  return s;
}

// ng and sg: the row kinds. The loop and the beta case are chosen once per call, outside the rows.
template <class T, class B, entries E>
void rows_product(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr int Base = column_base<B>;
  const I first = load(range_first), last = load(range_last);
  if (last < first) return;
  const rows<I> R(row_begin, row_end);
  const T a = load(alpha), b = load(beta);
  auto walk = [&](auto row_sum, auto beta_zero) VEK_INLINE_LAMBDA {
    for (I r = first; r <= last; ++r) {
      const T s = row_sum(R.first(r), R.count(r));
      if constexpr (beta_zero) store(y, r - 1, mul(a, s));
      else store(y, r - 1, add(mul(b, load(y, r - 1)), mul(a, s)));
    }
  };
  auto run = [&](auto row_sum) VEK_INLINE_LAMBDA {
    if (is_zero(b)) walk(row_sum, std::true_type{});
    else walk(row_sum, std::false_type{});
  };
  if constexpr (std::is_same_v<T, double>) {
    auto eight_way = [&](I p0, I k) VEK_INLINE_LAMBDA {
      return by_length<16>(k, [&](I n) VEK_INLINE_LAMBDA { return row_sum_o_sse2<Base>(values, column_indices, x, p0, n); });
    };
    if constexpr (family_rules<B>::double_rows == double_row_sum::eight_way) {
      run(eight_way);
    } else {
      const I avg = static_cast<I>(static_cast<I>(load(row_end, last - 1) - load(row_begin, first - 1)) /
                                   static_cast<I>(last - first + 1));
      if (avg > 8) {
        run(eight_way);
      } else {
        run([&](I p0, I k) VEK_INLINE_LAMBDA {
          return by_length<8>(k, [&](I n) VEK_INLINE_LAMBDA { return row_sum_q_sse2<Base>(values, column_indices, x, p0, n); });
        });
      }
    }
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    run([&](I p0, I k) VEK_INLINE_LAMBDA { return row_sum_e_c<conjugated(E), Base>(values, column_indices, x, p0, k); });
  } else if constexpr (std::is_same_v<T, vek_complex16>) {
    run([&](I p0, I k) VEK_INLINE_LAMBDA { return row_sum_q_z<conjugated(E), Base>(values, column_indices, x, p0, k); });
  } else {
    run([&](I p0, I k) { return row_sum_q<conjugated(E), Base>(values, column_indices, x, p0, k); });
  }
}

// tg and cg: the scatter kinds.
template <class T, class B, entries E>
void transposed_product(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  beta_pass(load(n), load(beta), y);
  const I first = load(range_first), last = load(range_last);
  if (last < first) return;
  const rows<I> R(row_begin, row_end);
  const T a = load(alpha);
  for (I r = first; r <= last; ++r) {
    const I k = R.count(r);
    if (k <= 0) continue;
    const I p0 = R.first(r), end = p0 + k;
    const T w = mul(load(x, r - 1), a);
    auto term = [&](I p) VEK_INLINE_LAMBDA { return mul(conj_if<conjugated(E)>(load(values, p)), w); };
    auto target = [&](I p) VEK_INLINE_LAMBDA { return static_cast<i64>(load(column_indices, p)) - column_base<B>; };
    I p = p0;
    // Two entries per step, both targets read before either is written when their columns
    // differ (the two read-modify-writes then overlap); equal columns are updated one after the
    // other. Either way every y_c receives its terms in position order, as one at a time.
    for (; end - p >= 2; p += 2) {
      const i64 c0 = target(p), c1 = target(p + 1);
      const T t0 = term(p), t1 = term(p + 1);
      if (c0 != c1) {
        const T y0 = load(y, c0), y1 = load(y, c1);
        store(y, c0, add(y0, t0));
        store(y, c1, add(y1, t1));
      } else {
        store(y, c0, add(add(load(y, c0), t0), t1));
      }
    }
    if (p < end) store(y, target(p), add(load(y, target(p)), term(p)));
  }
}

}  // namespace vek::csr::general
