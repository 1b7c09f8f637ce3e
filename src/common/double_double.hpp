// Double-double arithmetic of every extended-precision routine.
//
// A double-double is the unevaluated sum head + tail of two doubles. Every operation below is a
// fixed sequence of IEEE binary64 operations rounded to nearest, evaluated exactly as written:
// nothing is fused (-ffp-contract=off), reassociated or simplified, and each parenthesis is one
// rounded operation. The first operand of a sum and the first factor of a product are the ones the
// sequence treats first; callers keep the operand order their contract writes, since it decides
// zero signs and, when a partial product is subnormal, the error term.
//
// Two variants of every operation, chosen by `guard`:
//   guard::off  the plain sequences. Non-finite intermediates propagate through the error terms
//               (infinity minus infinity), so any infinite input or sum, and any factor whose split
//               overflows (magnitude at least 0x1.ffffffcp+996), turns the result into NaN.
//   guard::on   the same sequences with four rules that keep them meaningful at the edges of the
//               range: a factor above 2^996 is split through a * 2^-28 and both halves scaled back
//               (bit-identical wherever the plain split is finite); a product whose value or error
//               is not finite enters as (p, 0); a sum or renormalisation whose head is not finite
//               yields (head, 0); a quotient whose divisor or first quotient is not finite yields
//               (q1, 0).
// On finite data whose plain sequence stays finite the two agree bit for bit. Since every
// non-finite intermediate of the plain sequence ends in a NaN head, a routine runs the plain
// sequence and redoes with guard::on only the outputs that came out NaN.
//
// Names used for the same sequences elsewhere in the system, and the name they have here:
//
//   | other name                                        | here                              |
//   |---------------------------------------------------|-----------------------------------|
//   | dd_split, dekker_split, split                     | split                             |
//   | exact_product, dd_two_prod, two_product,          | two_product                       |
//   |   exact product                                   |                                   |
//   | dd_two_sum (bare: the error-free sum), two_sum,   | two_sum                           |
//   |   two-sum                                         |                                   |
//   | dd_fast_two_sum, dd_quick_two_sum, fast_two_sum,  | renormalise                       |
//   |   renormalisation                                 |                                   |
//   | quick two-sum                                     | renormalise                       |
//   | exact_sum, dd_two_sum (renormalised two-sum),     | exact_sum                         |
//   |   double + double                                 |                                   |
//   | double-double from two doubles                    | exact_sum                         |
//   | dd_add, double-double addition, A (+) B           | add                               |
//   | double-double sum                                 | add                               |
//   | (head of dd_add)                                  | add_head                          |
//   | double-double plus double (short, accumulation)   | add_double_short                  |
//   | dd_add_d (dd_add with an explicit +0 tail)        | add_double                        |
//   | dd_add_product                                    | add_product                       |
//   | dd_times_double, dd_mul_d, A (x) b                | times_double                      |
//   | double-double by double product                   | times_double                      |
//   | dd_neg, negation                                  | neg                               |
//   | dd_div_d                                          | div_double                        |
//   | dd_div_dd                                         | div_dd                            |
//   | dd_to_double, head rounding to double             | to_double                         |
//   | rounding to double (the head of the last sum)     | to_double                         |
//   | dd_to_single, head rounding to single             | to_single                         |
//   | real exact single product                         | exact_single_product              |
//   | dd_zprod, zdd_two_prod                            | complex_two_product_cross         |
//   | (level-1: re = (ar*br) (+) -(ai*bi),              | complex_two_product               |
//   |   im = (ar*bi) (+) (ai*br))                       |                                   |
//   | extended complex product (two doubles or one      | complex_two_product               |
//   |   single and one double factor)                   |                                   |
//   | extended complex product of two single factors    | complex_exact_product             |
//   | dd_cprod, zdd_prod_c                              | complex_exact_product             |
//   | zdd_two_prod_d                                    | real_times_complex                |
//   | zdd_add                                           | add (complex overload)            |
//   | dd_zmul_z, zdd_mul_z                              | complex_times_complex             |
//   | complex double-double by complex double product   | complex_times_complex             |
//   | dd_mul_z                                          | times_complex                     |
//   | (the same with a real double-double)              | times_complex                     |
//   | two_prod, two-product (a first)                   | two_product                       |
//   | fast_two_sum, fast-two-sum                        | renormalise                       |
//   | dd_mul_d, double-double times double              | times_double                      |
//   | rounding a double-double to double                | to_double                         |
//   | complex two-product, cdd_prod, zdd_mul            | complex_two_product_cross         |
//   | cdd_prod_exact, zdd_mul_c (imaginary part's       | complex_exact_product             |
//   |   operands swapped: the exact sum is the same)    |                                   |
//   | complex double-double multiply-accumulate,        | add(S, complex_two_product_cross) |
//   |   zdd_accumulate                                  |                                   |
//   | zdd_accumulate_c                                  | add(S, complex_exact_product)     |
//   | zdd_accumulate_d                                  | add(S, real_times_complex)        |
//   | complex double-double times complex double,       | complex_times_complex             |
//   |   cdd_mul_cd, zdd_mul_z                           |                                   |
//   | complex double-double add                         | add (complex overload)            |
//   | real double-double sum by a complex double        | times_complex                     |
//   |   (= dd_mul_z)                                    |                                   |
//   | rounding a complex double-double, zdd_round       | to_double of each part            |
//
// The complex two-products differ only in the operand order of the imaginary part's sum: the
// level-1 routines add ar*bi first, the matrix families ai*br first.
//
// The real sequences are templates over the value type V: double, or a register of two doubles
// (vek::sse::d2) that carries two independent elements through the same sequence lane by lane.
// The guarded variants exist for double only (their tests branch on one value).
#pragma once

#include <cmath>
#include <type_traits>

#include "common/inline.hpp"
#include "common/vek_types.hpp"

namespace vek::dd {

enum class guard { off, on };

template <class V>
struct basic_dd {
  V head, tail;
};
template <class V>
struct basic_halves {
  V hi, lo;
};
using dd = basic_dd<double>;
using halves = basic_halves<double>;
struct cdd {
  dd re, im;
};

// The guarded sequences test single values: they exist for double only.
template <guard G, class V>
inline constexpr bool guard_fits = G == guard::off || std::is_same_v<V, double>;

// 2^27 + 1: the only splitting factor.
inline constexpr double split_constant = 134217729.0;
// Above this magnitude the guarded split scales its operand down first.
inline constexpr double split_scale_limit = 0x1p+996;

VEK_INLINE bool finite(double v) { return std::isfinite(v); }

// ---- split, two-product, two-sum, renormalisation ----

// hi + lo = a, each with at most 26 significant bits: c := a*C; hi := c - (c - a); lo := a - hi.
template <guard G = guard::off, class V>
VEK_INLINE basic_halves<V> split(V a) {
  static_assert(guard_fits<G, V>);
  if constexpr (G == guard::on) {
    if (std::fabs(a) > split_scale_limit) {
      double s = a * 0x1p-28;
      double c = split_constant * s;
      double hi = c - (c - s);
      double lo = s - hi;
      return {hi * 0x1p+28, lo * 0x1p+28};
    }
  }
  V c = a * split_constant;
  V hi = c - (c - a);
  return {hi, a - hi};
}

// p := a*b and its exact error e := (((ah*bh - p) + ah*bl) + al*bh) + al*bl, from given splits
// (a split of a loop-invariant factor is made once).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> two_product(V a, basic_halves<V> as, V b, basic_halves<V> bs) {
  static_assert(guard_fits<G, V>);
  V p = a * b;
  if constexpr (G == guard::on) {
    if (!finite(p)) return {p, 0.0};
  }
  V e = (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo;
  if constexpr (G == guard::on) {
    if (!finite(e)) return {p, 0.0};
  }
  return {p, e};
}
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> two_product(V a, V b) {
  return two_product<G>(a, split<G>(a), b, split<G>(b));
}
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> two_product(V a, basic_halves<V> as, V b) {
  return two_product<G>(a, as, b, split<G>(b));
}
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> two_product(V a, V b, basic_halves<V> bs) {
  return two_product<G>(a, split<G>(a), b, bs);
}

// The exact product of two values that were single: one multiplication, tail +0.
template <class V>
VEK_INLINE basic_dd<V> exact_single_product(V a, V b) {
  return {a * b, V{}};
}

// s := a + b; v := s - a; e := (b - v) + (a - (s - v)). Not renormalised.
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> two_sum(V a, V b) {
  static_assert(guard_fits<G, V>);
  V s = a + b;
  if constexpr (G == guard::on) {
    if (!finite(s)) return {s, 0.0};
  }
  V v = s - a;
  return {s, (b - v) + (a - (s - v))};
}

// h := s + e; t := e - (h - s): the pair renormalised, s taken as the larger (no test).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> renormalise(V s, V e) {
  static_assert(guard_fits<G, V>);
  V h = s + e;
  if constexpr (G == guard::on) {
    if (!finite(h)) return {h, 0.0};
  }
  return {h, e - (h - s)};
}

// Two doubles as one double-double: two-sum, then renormalisation.
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> exact_sum(V a, V b) {
  basic_dd<V> s = two_sum<G>(a, b);
  return renormalise<G>(s.head, s.tail);
}

// ---- sums ----

template <class V>
VEK_INLINE basic_dd<V> neg(basic_dd<V> a) {
  return {-a.head, -a.tail};
}

// A (+) B, both tails taken into account: (s1, s2) := two_sum(Ah, Bh); (t1, t2) := two_sum(At, Bt);
// s2 := s2 + t1; (t1, s2) := renormalise(s1, s2); t2 := t2 + s2; renormalise(t1, t2).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> add(basic_dd<V> a, basic_dd<V> b) {
  basic_dd<V> s = two_sum<G>(a.head, b.head);
  basic_dd<V> t = two_sum<G>(a.tail, b.tail);
  V s2 = s.tail + t.head;
  basic_dd<V> u = renormalise<G>(s.head, s2);
  V t2 = t.tail + u.tail;
  return renormalise<G>(u.head, t2);
}

// The head of A (+) B alone (the stored value of a final sum).
template <guard G = guard::off, class V>
VEK_INLINE V add_head(basic_dd<V> a, basic_dd<V> b) {
  return add<G>(a, b).head;
}

// A + b, the short step: t1 := Ah + b; v := t1 - Ah; t2 := ((b - v) + (Ah - (t1 - v))) + At;
// renormalise(t1, t2).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> add_double_short(basic_dd<V> a, V b) {
  basic_dd<V> s = two_sum<G>(a.head, b);
  if constexpr (G == guard::on) {
    if (!finite(s.head)) return s;
  }
  return renormalise<G>(s.head, s.tail + a.tail);
}

// A (+) (b, +0): the full addition with an explicit zero tail (its zero signs differ from the
// short step's).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> add_double(basic_dd<V> a, V b) {
  return add<G>(a, basic_dd<V>{b, V{}});
}

// A (+) two_product(a, b).
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> add_product(basic_dd<V> x, V a, V b) {
  return add<G>(x, two_product<G>(a, b));
}

// ---- products and quotients ----

// A (x) b: (p, e) := two_product(Ah, b); q := At*b; s := p + q; f := (q - (s - p)) + e;
// renormalise(s, f). The split of b may be the once-computed one.
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> times_double(basic_dd<V> a, V b, basic_halves<V> bs) {
  basic_dd<V> p = two_product<G>(a.head, b, bs);
  V q = a.tail * b;
  V s = p.head + q;
  if constexpr (G == guard::on) {
    if (!finite(s)) return {s, 0.0};
  }
  V f = (q - (s - p.head)) + p.tail;
  return renormalise<G>(s, f);
}
template <guard G = guard::off, class V>
VEK_INLINE basic_dd<V> times_double(basic_dd<V> a, V b) {
  return times_double<G>(a, b, split<G>(b));
}

// A / b with one correction: q1 := Ah/b; (p, e) := two_product(q1, b); s := Ah - p; v := s - Ah;
// r := (((-(p + v)) + (Ah - (s - v))) + At) - e; q2 := (s + r)/b; renormalise(q1, q2).
template <guard G = guard::off>
VEK_INLINE dd div_double(dd a, double b) {
  double q1 = a.head / b;
  if constexpr (G == guard::on) {
    if (!finite(b) || !finite(q1)) return {q1, 0.0};
  }
  dd p = two_product<G>(q1, b);
  double s = a.head - p.head;
  double v = s - a.head;
  double r = (((-(p.head + v)) + (a.head - (s - v))) + a.tail) - p.tail;
  double q2 = (s + r) / b;
  return renormalise<G>(q1, q2);
}

// d times a quotient digit q, keeping the full two-sum error of its two partial products:
// (a, e1) := two_product(q, dh); u := dt*q; (b, e2) := two_sum(a, u); renormalise(b, e2 + e1).
template <guard G = guard::off>
VEK_INLINE dd times_digit(dd d, double q) {
  dd a = two_product<G>(q, d.head);
  double u = d.tail * q;
  dd b = two_sum<G>(a.head, u);
  return renormalise<G>(b.head, b.tail + a.tail);
}

// N / D with three quotient digits: q1 := Nh/Dh; r1 := N (+) -(D*q1); q2 := r1h/Dh;
// r2 := r1 (+) -(D*q2); q3 := r2h/Dh; (c, e) := renormalise(q2, q3); (h, e3) := renormalise(q1, c);
// the quotient is (h, e + e3), not renormalised again.
template <guard G = guard::off>
VEK_INLINE dd div_dd(dd n, dd d) {
  double q1 = n.head / d.head;
  if constexpr (G == guard::on) {
    if (!finite(d.head) || !finite(q1)) return {q1, 0.0};
  }
  dd r1 = add<G>(n, neg(times_digit<G>(d, q1)));
  double q2 = r1.head / d.head;
  dd r2 = add<G>(r1, neg(times_digit<G>(d, q2)));
  double q3 = r2.head / d.head;
  dd c = renormalise<G>(q2, q3);
  dd h = renormalise<G>(q1, c.head);
  return {h.head, c.tail + h.tail};
}

// The stored value: the head, rounded once more for a single output; the tail is dropped.
VEK_INLINE double to_double(dd a) { return a.head; }
VEK_INLINE float to_single(dd a) { return static_cast<float>(a.head); }

// ---- complex ----

VEK_INLINE cdd neg(cdd a) { return {neg(a.re), neg(a.im)}; }

// Part-wise A (+) B.
template <guard G = guard::off>
VEK_INLINE cdd add(cdd a, cdd b) {
  return {add<G>(a.re, b.re), add<G>(a.im, b.im)};
}

// a*b of two complex doubles from two-products, the level-1 order:
// re = (ar*br) (+) -(ai*bi), im = (ar*bi) (+) (ai*br).
template <guard G = guard::off>
VEK_INLINE cdd complex_two_product(vek_complex16 a, vek_complex16 b) {
  return {add<G>(two_product<G>(a.re, b.re), neg(two_product<G>(a.im, b.im))),
          add<G>(two_product<G>(a.re, b.im), two_product<G>(a.im, b.re))};
}
// The same with the imaginary part's products the other way round: im = (ai*br) (+) (ar*bi).
template <guard G = guard::off>
VEK_INLINE cdd complex_two_product_cross(vek_complex16 a, vek_complex16 b) {
  return {add<G>(two_product<G>(a.re, b.re), neg(two_product<G>(a.im, b.im))),
          add<G>(two_product<G>(a.im, b.re), two_product<G>(a.re, b.im))};
}

// a*b of two values that were single complex (parts given widened): every product is exact, each
// part the exact sum of its two products: re = exact_sum(ar*br, -(ai*bi)),
// im = exact_sum(ar*bi, ai*br).
template <guard G = guard::off>
VEK_INLINE cdd complex_exact_product(vek_complex16 a, vek_complex16 b) {
  return {exact_sum<G>(a.re * b.re, -(a.im * b.im)), exact_sum<G>(a.re * b.im, a.im * b.re)};
}

// d*z for a real double d: (two_product(d, zr), two_product(d, zi)); no addition.
template <guard G = guard::off>
VEK_INLINE cdd real_times_complex(double d, vek_complex16 z) {
  halves ds = split<G>(d);
  return {two_product<G>(d, ds, z.re), two_product<G>(d, ds, z.im)};
}

// S*a for a complex double-double S and a complex double a:
// re = (Sr (x) ar) (+) -(Si (x) ai), im = (Si (x) ar) (+) (Sr (x) ai).
template <guard G = guard::off>
VEK_INLINE cdd complex_times_complex(cdd s, vek_complex16 a, halves ars, halves ais) {
  return {add<G>(times_double<G>(s.re, a.re, ars), neg(times_double<G>(s.im, a.im, ais))),
          add<G>(times_double<G>(s.im, a.re, ars), times_double<G>(s.re, a.im, ais))};
}
template <guard G = guard::off>
VEK_INLINE cdd complex_times_complex(cdd s, vek_complex16 a) {
  return complex_times_complex<G>(s, a, split<G>(a.re), split<G>(a.im));
}

// S*a for a real double-double S and a complex double a: (S (x) ar, S (x) ai).
template <guard G = guard::off>
VEK_INLINE cdd times_complex(dd s, vek_complex16 a) {
  return {times_double<G>(s, a.re), times_double<G>(s, a.im)};
}

}  // namespace vek::dd
