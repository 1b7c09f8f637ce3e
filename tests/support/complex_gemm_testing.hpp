// Scalar models of the complex GEMM panels and of the products the complex kernels add into C,
// shared by the tests of the complex packers, register kernels, drivers and loop engines.
//
// Types: T is vek_complex8 (single complex) or vek_complex16 (double complex); cplx_traits<T>
// gives its part type, the A panel height mr (4 single, 2 double) and the prefix letter.
//
// Kernel sets: `set` 0 is the plain set (k padded to a multiple of 2, an odd last B column packed
// as a one-column panel), 1 the vyr set (k padded to 4, an odd last B column packed as a
// two-column panel whose second column is zero).
//
// Packed layouts (element indices of the area, L the panel length the caller chooses):
//   A: ceil(m / mr) panels, panel p at p*L; row i = p*mr + r of step l at p*L + l*mr + r. Rows at
//      or past m and steps k .. kp-1 are +0 elements; elements mr*kp .. L-1 of each panel are not
//      written.
//   B: floor(n / 2) two-column panels, panel q at q*L, step l = (col 2q, col 2q+1) at q*L + 2l.
//      Odd n: one more panel at (n/2)*L, one element a step (plain) or the element and +0 (vyr).
//      Steps k .. kp-1 are +0. Elements past the panel's written length are not written.
//   Packed A holds alpha*op(A) (conjugation is a sign-bit flip of the imaginary part before the
//   product; the product is (ar*xr - xi*ai, ar*xi + xr*ai), each product rounded, no FMA), packed
//   B holds op(B) bit for bit (conjugated by the same sign-bit flip).
//
// Interface:
//   padded_k(set, k)                          kp
//   pack_a_model(set, op, m, k, a, lda, alpha, L, fill)   the packed area of ceil(m/mr) panels of
//                                             L elements; elements the packer does not write hold
//                                             `fill` (default: marker<T>())
//   pack_b_model(set, op, k, n, b, ldb, L, fill)          the same for B (ceil(n/2) panels)
//   a_at(area, L, i, l)                       packed A element of row i, step l
//   b_at(set, area, L, n, l, j)               packed B element of step l, column j
//   times(x, y), conj_bits(x)                 the packing's complex product and conjugation
//   add_product_model(set, m, n, kp, a, lda, b, ldb, c, ldc, order)
//                                             C(i,j) += sum_p A(i,p)*B(p,j) over the packed panels
//                                             (a, lda: first A panel and panel distance; b, ldb:
//                                             the same for B), the sum formed in `order`:
//                                               sum_order::in_turn   one sum, p = 0 .. kp-1, each step
//                                                 s.re = (s.re + ar*br) - ai*bi,
//                                                 s.im = (s.im + ar*bi) + ai*br
//                                               sum_order::even_odd  the double-complex remainder
//                                                 order: even and odd partial sums (each by the
//                                                 rule above) over the steps below kp rounded down
//                                                 to even, added part by part, then an odd last
//                                                 step by the rule above (kp = 1: that step alone)
//                                               sum_order::wide      exact-ish: long double sums,
//                                                 for tolerance checks
//                                             and then C(i,j) := C(i,j) + s part by part. A
//                                             callable sum(kp, a_of, b_of) -> T may stand in for
//                                             the order (a_of(p), b_of(p) give the elements).
//   marker<T>()                               a signalling-NaN pattern for "not written"
#ifndef VEK_TEST_COMPLEX_GEMM_TESTING_HPP
#define VEK_TEST_COMPLEX_GEMM_TESTING_HPP

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/vek_kernel_types.h"
#include "values.hpp"

namespace complex_gemm_testing {

using i64 = std::int64_t;

// Facts of the complex GEMM family per type (the type's own facts come from vt::value): the
// rows of a register block and the bits of the marker element.
template <class T>
struct cplx_traits;
template <>
struct cplx_traits<vek_complex8> {
  static constexpr i64 mr = 4;
  static constexpr vt::value<vek_complex8>::bits marker_bits = 0x7fa5a5a5u;  // signalling NaN
};
template <>
struct cplx_traits<vek_complex16> {
  static constexpr i64 mr = 2;
  static constexpr vt::value<vek_complex16>::bits marker_bits = 0x7ff5a5a5a5a5a5a5ull;  // signalling NaN
};

inline i64 pad_multiple(int set) { return set == 0 ? 2 : 4; }
inline i64 padded_k(int set, i64 k) {
  const i64 q = pad_multiple(set);
  return (k + q - 1) / q * q;
}

template <class T>
T marker() {
  using P = vt::real_of<T>;
  const P v = std::bit_cast<P>(cplx_traits<T>::marker_bits);
  return T{v, v};
}

template <class T>
T zero() {
  return T{0, 0};
}

// Element i of the array at p, through memcpy (any alignment).
template <class T>
T load(const T* p, i64 i) {
  T v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// The imaginary part's sign bit flipped.
template <class T>
T conj_bits(T x) {
  using bits = typename vt::value<T>::bits;
  x.im = std::bit_cast<vt::real_of<T>>(std::bit_cast<bits>(x.im) ^ (bits(1) << (8 * sizeof(bits) - 1)));
  return x;
}

// alpha times x as the A packers form it (volatile keeps each product rounded on its own).
template <class T>
T times(T alpha, T x) {
  using P = vt::real_of<T>;
  volatile P p1 = alpha.re * x.re, p2 = x.im * alpha.im, p3 = alpha.re * x.im, p4 = x.re * alpha.im;
  return T{P(p1 - p2), P(p3 + p4)};
}

inline bool op_is(char op, char letter) { return (op & ~0x20) == letter; }

// op(A)(i, l) of a stored column-major A.
template <class T>
T op_elem(char op, const T* a, i64 ld, i64 i, i64 l) {
  if (op_is(op, 'N')) return load(a, i + l * ld);
  const T x = load(a, l + i * ld);
  return op_is(op, 'C') ? conj_bits(x) : x;
}

template <class T>
std::vector<T> pack_a_model(int set, char op, i64 m, i64 k, const T* a, i64 lda, T alpha, i64 L,
                            T fill = marker<T>()) {
  const i64 mr = cplx_traits<T>::mr, panels = (m + mr - 1) / mr, kp = padded_k(set, k);
  std::vector<T> e(size_t(panels * L), fill);
  if (m <= 0 || k <= 0) return e;
  for (i64 p = 0; p < panels; ++p)
    for (i64 l = 0; l < kp; ++l)
      for (i64 r = 0; r < mr; ++r) {
        const i64 i = p * mr + r;
        e[size_t(p * L + l * mr + r)] = (i < m && l < k) ? times(alpha, op_elem(op, a, lda, i, l)) : zero<T>();
      }
  return e;
}

// op(B)(l, j) of a stored column-major B.
template <class T>
T op_b_elem(char op, const T* b, i64 ld, i64 l, i64 j) {
  if (op_is(op, 'N')) return load(b, l + j * ld);
  const T x = load(b, j + l * ld);
  return op_is(op, 'C') ? conj_bits(x) : x;
}

template <class T>
std::vector<T> pack_b_model(int set, char op, i64 k, i64 n, const T* b, i64 ldb, i64 L, T fill = marker<T>()) {
  const i64 panels = (n + 1) / 2, kp = padded_k(set, k);
  std::vector<T> e(size_t(panels * L), fill);
  if (n <= 0 || k <= 0) return e;
  for (i64 q = 0; q < panels; ++q) {
    const bool single = 2 * q + 1 == n;
    const i64 w = single && set == 0 ? 1 : 2;
    for (i64 l = 0; l < kp; ++l)
      for (i64 c = 0; c < w; ++c) {
        const i64 j = 2 * q + c;
        e[size_t(q * L + l * w + c)] = (j < n && l < k) ? op_b_elem(op, b, ldb, l, j) : zero<T>();
      }
  }
  return e;
}

// Packed elements.
template <class T>
T a_at(const T* area, i64 L, i64 i, i64 l) {
  const i64 mr = cplx_traits<T>::mr;
  return load(area, (i / mr) * L + l * mr + i % mr);
}
template <class T>
T b_at(int set, const T* area, i64 L, i64 n, i64 l, i64 j) {
  const i64 q = j / 2;
  if (set == 0 && 2 * q + 1 == n) return load(area, q * L + l);
  return load(area, q * L + 2 * l + j % 2);
}

enum class sum_order { in_turn, even_odd, wide };

// s + a*b by the kernels' step rule.
template <class T>
T step(T s, T a, T b) {
  using P = vt::real_of<T>;
  volatile P rr = a.re * b.re, ii = a.im * b.im, ri = a.re * b.im, ir = a.im * b.re;
  volatile P sr = s.re + rr, si = s.im + ri;
  return T{P(sr - ii), P(si + ir)};
}

template <class T, class A, class B>
T ordered_sum(sum_order order, i64 kp, A a_of, B b_of) {
  using P = vt::real_of<T>;
  if (order == sum_order::wide) {
    long double re = 0, im = 0;
    for (i64 p = 0; p < kp; ++p) {
      const T a = a_of(p), b = b_of(p);
      re += (long double)a.re * b.re - (long double)a.im * b.im;
      im += (long double)a.re * b.im + (long double)a.im * b.re;
    }
    return T{P(re), P(im)};
  }
  T s = zero<T>();
  if (order == sum_order::in_turn || kp < 2) {
    for (i64 p = 0; p < kp; ++p) s = step(s, a_of(p), b_of(p));
    return s;
  }
  T ev = zero<T>(), od = zero<T>();
  const i64 k2 = kp / 2 * 2;
  for (i64 p = 0; p < k2; p += 2) {
    ev = step(ev, a_of(p), b_of(p));
    od = step(od, a_of(p + 1), b_of(p + 1));
  }
  volatile P re = ev.re + od.re, im = ev.im + od.im;
  s = T{re, im};
  if (kp % 2) s = step(s, a_of(k2), b_of(k2));
  return s;
}

// C += packed A times packed B over m rows, n columns and kp steps; Sum is a sum_order or a
// callable sum(kp, a_of, b_of) -> T.
template <class T, class Sum>
void add_product_model(int set, i64 m, i64 n, i64 kp, const T* a, i64 lda, const T* b, i64 ldb, T* c, i64 ldc,
                       Sum order) {
  using P = vt::real_of<T>;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      auto a_of = [&](i64 p) { return a_at(a, lda, i, p); };
      auto b_of = [&](i64 p) { return b_at(set, b, ldb, n, p, j); };
      T s;
      if constexpr (std::is_same_v<Sum, sum_order>)
        s = ordered_sum<T>(order, kp, a_of, b_of);
      else
        s = order(kp, a_of, b_of);
      T old = load(c, i + j * ldc);
      volatile P re = old.re + s.re, im = old.im + s.im;
      const T out{re, im};
      std::memcpy(c + i + j * ldc, &out, sizeof out);
    }
}

}  // namespace complex_gemm_testing

#endif
