// The row step of the extended-precision triangular solves (trsv) and band triangular solves
// (tbsv), op(T) y = alpha x by substitution, x overwritten with y, for a real or a complex T.
//
// Row walk: op(T) lower solves rows 0, 1, ..., n - 1 with the terms j = 0 .. i - 1 ascending;
// op(T) upper rows n - 1, ..., 0 with the terms j = n - 1 .. i + 1 descending: the terms of a
// row are taken in the order their rows were solved, the first-solved first. op(T)_ij lies at
// T[i*ldt + j] (order 101 with trans 111, order 102 with a transpose) or T[j*ldt + i] (the other
// two); the diagonal at T[i*ldt + i], read only for diag 131. A complex T is read conjugated for
// trans 113 (and 191 in the band solves): the imaginary part negated in T's own precision, the
// diagonal included, before any other use.
// Order of operations, per row i:
//   single / dbl: t := w_i*alpha; t := t - op(T)_ij*y_j for each term (the product rounded, then
//     the difference; a complex T: (yr*tr - yi*ti, yr*ti + yi*tr) completed, then subtracted part
//     by part); t := t / T_ii for a non-unit diagonal (each part by a real T_ii, the scaled
//     complex division of complex_division.hpp by a complex one); w_i := t;
//   extra (head and tail arrays): acc := (h_i, t_i) (x) alpha; acc := acc (+) -((h_j, t_j) (x)
//     op(T)_ij) for each term (a complex T: the complex product completed, then subtracted part by
//     part); acc := acc / T_ii (double-double by double, or the double-double scaled complex
//     division); (h_i, t_i) := acc. A row that comes out NaN is redone with the guarded
//     sequences.
// Memory: the in-place paths read and write x at its n logical positions only; the buffered
// paths take their blocks from vek_xblas_qj_blas_malloc (the double buffer of a single x at
// 212/213; the head and then the tail array at 214, both asked for before either is tested),
// fill them, solve in them, write the heads back (rounded once for a single x) and release the
// head array, then the tail array. A refused block is reported as ("blas_malloc", 0, 0,
// "malloc failed.\n") after every block obtained is released, and the system is then solved on
// the member's buffer-free path (single for a single x, double for a double x).
#pragma once

#include "common/sse.hpp"
#include "xblas/kernel/default/complex_division.hpp"
#include "xblas/kernel/default/tri_walk.hpp"

namespace vek::xblas::solve {

template <class T_, class TT_>
struct member {
  using T = T_;
  using A = TT_;
};

struct rows {
  bool forward;     // op(T) lower
  bool contiguous;  // op(T)_ij at T[i*ldt + j]
  bool unit;
  bool conj;        // a complex T read conjugated
  i64 n, ldt;
  VEK_INLINE i64 at(i64 i, i64 j) const { return contiguous ? i * ldt + j : j * ldt + i; }
  VEK_INLINE i64 row(i64 step) const { return forward ? step : n - 1 - step; }
};

// ---- the values of a row: real; complex against a real T (two independent real solves after
// the product with alpha); complex against a complex T (complex products, the scaled complex
// division) ----

// An element of T as the solve reads it: a complex element conjugated, in its own precision,
// before any other use.
template <class TT>
VEK_INLINE TT entry(const TT* t, i64 pos, bool conj) {
  TT v = t[pos];
  if constexpr (is_complex_v<TT>) {
    if (conj) v.im = -v.im;
  }
  return v;
}

// The working value of an element in the arithmetic E (float or double).
template <class E, class V>
VEK_INLINE auto as_work(V v) {
  if constexpr (is_complex_v<V>)
    return complex_t<E>{static_cast<E>(v.re), static_cast<E>(v.im)};
  else
    return static_cast<E>(v);
}
// alpha*x: (ar*xr - ai*xi, xr*ai + xi*ar) for a complex x.
template <class W>
VEK_INLINE W times_alpha(W x, W alpha) {
  if constexpr (is_complex_v<W>)
    return W{alpha.re * x.re - alpha.im * x.im, x.re * alpha.im + x.im * alpha.re};
  else
    return x * alpha;
}
// v - t*y: part by part with the same real t; for a complex t the product y*t completed part by
// part, (yr*tr - yi*ti, yr*ti + yi*tr), and then subtracted.
template <class W, class E>
VEK_INLINE W minus_term(W v, E t, W y) {
  if constexpr (is_complex_v<E>) {
    auto pr = y.re * t.re - y.im * t.im;
    auto pi = y.re * t.im + y.im * t.re;
    return W{v.re - pr, v.im - pi};
  } else if constexpr (is_complex_v<W>) {
    return W{v.re - t * y.re, v.im - t * y.im};
  } else {
    return v - t * y;
  }
}
template <class W, class E>
VEK_INLINE W divide(W v, E d) {
  if constexpr (is_complex_v<W>)
    return W{v.re / d, v.im / d};
  else
    return v / d;
}
// v / d in the arithmetic E: a real d widened, each part divided; a complex d, in its own
// precision, by the scaled complex division of E's numerator.
template <class E, class W, class TT>
VEK_INLINE W divide_by(W v, TT d) {
  if constexpr (is_complex_v<TT>)
    return division::divide(v.re, v.im, d.re, d.im);
  else
    return divide(v, static_cast<E>(d));
}
// The running value of a row in double against a complex T is held in one register, real part in
// the low lane: each term forms (yr*tr, yr*ti) and (yi*ti, yi*tr) and subtracts their addsub,
// the products, difference and sum of minus_term lane by lane.
template <class E, class TT>
inline constexpr bool in_lanes = std::is_same_v<E, double> && is_complex_v<TT>;
template <class E, class TT, class W>
VEK_INLINE auto to_row(W v) {
  if constexpr (in_lanes<E, TT>)
    return sse::set_lanes(v.re, v.im);
  else
    return v;
}
VEK_INLINE vek_complex16 from_row(sse::d2 v) { return {sse::low(v), sse::low(sse::swap_halves(v))}; }
template <class W>
VEK_INLINE W from_row(W v) {
  return v;
}
template <class E, class A, class TT, class Y>
VEK_INLINE A subtract_term(A acc, TT t, const Y& y) {
  if constexpr (std::is_same_v<A, sse::d2>) {
    sse::d2 tv = sse::set_lanes(static_cast<double>(t.re), static_cast<double>(t.im));
    sse::d2 yv;
    if constexpr (std::is_same_v<Y, vek_complex16>)
      yv = sse::loadu_as<double>(&y);
    else
      yv = sse::set_lanes(static_cast<double>(y.re), static_cast<double>(y.im));
    sse::d2 a = sse::mul(sse::dup_re(yv), tv);
    sse::d2 b = sse::mul(sse::dup_im(yv), sse::swap_parts(tv));
    return sse::sub(acc, sse::addsub(a, b));
  } else {
    return minus_term(acc, as_work<E>(t), as_work<E>(y));
  }
}

template <class V, class W>
VEK_INLINE V round_to(W v) {
  if constexpr (is_complex_v<V>)
    return V{static_cast<real_t<V>>(v.re), static_cast<real_t<V>>(v.im)};
  else
    return static_cast<V>(v);
}

// In place or in a double buffer: w_i := ((alpha*w_i - op_ij*y_j ...) / T_ii), in W.
//
// Consecutive rows share the terms of every row solved before them: a block of L rows takes them
// side by side, L independent running values each in its own order; then, in solve order, each
// row of the block takes the rows of the block solved before it as its last terms, is divided and
// stored. Blocks of four: with op(T) read along the columns of T (op(T)_ij at T[j*ldt + i]) the
// four entries of a term are adjacent, a whole cache line of a complex column; read along rows,
// four running values hide the latency of each row's chain of subtractions. The rows left over
// run in a block of two, then alone.
// A complex entry in the lanes of a register (real part low), widened, conjugated by flip (the
// sign of the high lane, or nothing): the value of entry() as subtract_term reads it.
template <class TT>
VEK_INLINE sse::d2 widened_lanes(const TT* p) {
  if constexpr (std::is_same_v<TT, vek_complex16>)
    return sse::loadu_as<double>(p);
  else
    return sse::set_lanes(static_cast<double>(p->re), static_cast<double>(p->im));
}
template <class TT>
VEK_INLINE sse::d2 entry_lanes(const TT* p, sse::d2 flip) {
  return sse::bit_xor(widened_lanes(p), flip);
}
// subtract_term's sequence on a row held in lanes, with the solved value's duplicated parts
// (yr, yr) and (yi, yi) formed once for every row of a block.
VEK_INLINE sse::d2 subtract_lanes(sse::d2 acc, sse::d2 tv, sse::d2 yr, sse::d2 yi) {
  sse::d2 a = sse::mul(yr, tv);
  sse::d2 b = sse::mul(yi, sse::swap_parts(tv));
  return sse::sub(acc, sse::addsub(a, b));
}
template <class Y>
VEK_INLINE sse::d2 solved_lanes(const Y& y) {
  if constexpr (std::is_same_v<Y, vek_complex16>)
    return sse::loadu_as<double>(&y);
  else
    return sse::set_lanes(static_cast<double>(y.re), static_cast<double>(y.im));
}

inline constexpr i64 prefetch_terms = 12;

template <arith R, bool Contiguous, bool Forward, int L, class Wv, class TT, class Start, class Finish>
VEK_INLINE void plain_block(const rows& r, const TT* t, Wv w, i64 s, Start start, Finish finish) {
  using E = std::conditional_t<R == arith::single, float, double>;
  auto at = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return Contiguous ? i * r.ldt + j : j * r.ldt + i; };
  auto row = [&](i64 step) VEK_INLINE_LAMBDA { return Forward ? step : r.n - 1 - step; };
  i64 i[L];
  decltype(start(i64{0})) acc[L];
  static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
    i[q] = row(s + q);
    acc[q] = start(i[q]);
  });
  if constexpr (in_lanes<E, TT>) {
    // The entries of the block's rows for term j: adjacent in a column (step +-1) or one row
    // length apart.
    constexpr i64 dir = Forward ? 1 : -1;
    const i64 lane_step = Contiguous ? dir * r.ldt : dir;
    const i64 term_step = Contiguous ? dir : dir * r.ldt;
    const sse::d2 flip = r.conj ? sse::set_lanes(0.0, -0.0) : sse::zero<double>();
    const TT* e = t + at(i[0], row(0));
    // Down the columns every term lies in another page: its line is asked for a few terms ahead
    // (an address only, never read).
    const std::uintptr_t ahead = static_cast<std::uintptr_t>(prefetch_terms * term_step) * sizeof(TT);
    for (i64 m = 0; m < s; ++m, e += term_step) {
      if constexpr (!Contiguous) sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(e) + ahead);
      sse::d2 yv = solved_lanes(w[row(m)]);
      sse::d2 yr = sse::dup_re(yv), yi = sse::dup_im(yv);
      static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
        acc[q] = subtract_lanes(acc[q], entry_lanes(e + q * lane_step, flip), yr, yi);
      });
    }
  } else {
    for (i64 m = 0; m < s; ++m) {
      i64 j = row(m);
      auto y = w[j];
      static_for<L>([&](auto q) VEK_INLINE_LAMBDA { acc[q] = subtract_term<E>(acc[q], entry(t, at(i[q], j), r.conj), y); });
    }
  }
  static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
    static_for<decltype(q)::value>([&](auto p) VEK_INLINE_LAMBDA {
      acc[q] = subtract_term<E>(acc[q], entry(t, at(i[q], i[p]), r.conj), w[i[p]]);
    });
    finish(i[q], acc[q]);
  });
}

template <arith R, bool Contiguous, bool Forward, class Wv, class TT, class Start, class Finish>
void plain_rows(const rows& r, const TT* t, Wv w, Start start, Finish finish) {
  i64 s = 0;
  for (; s + 4 <= r.n; s += 4) plain_block<R, Contiguous, Forward, 4>(r, t, w, s, start, finish);
  if (s + 2 <= r.n) {
    plain_block<R, Contiguous, Forward, 2>(r, t, w, s, start, finish);
    s += 2;
  }
  if (s < r.n) plain_block<R, Contiguous, Forward, 1>(r, t, w, s, start, finish);
}

// With op(T) read along the columns of T the solve can equally run down the columns: every
// row's running value is kept in w in its own precision (which is the arithmetic's: the solution
// of a double x, the double buffer of a single x at 212/213, a single x at 211), started with
// alpha*w_i; each solved row j then subtracts its term from every row still unsolved, in solve
// order, which is each row's own order of terms; a row's turn divides its value. Each row thus
// runs the sequence of plain_block, and T is read down its columns, contiguously. C consecutive
// rows are solved together: each takes the terms of the block's rows before it and is divided;
// then every later row takes the C terms in turn, loaded and stored once for the C columns.
template <arith R, bool Forward, int C, class Wv, class TT>
VEK_INLINE void column_block(const rows& r, const TT* t, Wv w, i64 s, sse::d2 flip) {
  using E = std::conditional_t<R == arith::single, float, double>;
  using X = std::remove_reference_t<decltype(w[0])>;
  auto row = [&](i64 step) VEK_INLINE_LAMBDA { return Forward ? step : r.n - 1 - step; };
  constexpr i64 dir = Forward ? 1 : -1;
  i64 j[C];
  static_for<C>([&](auto c) VEK_INLINE_LAMBDA {
    j[c] = row(s + c);
    auto acc = to_row<E, TT>(as_work<E>(w[j[c]]));
    static_for<decltype(c)::value>([&](auto p) VEK_INLINE_LAMBDA {
      acc = subtract_term<E>(acc, entry(t, j[p] * r.ldt + j[c], r.conj), w[j[p]]);
    });
    auto v = from_row(acc);
    if (!r.unit) v = divide_by<E>(v, entry(t, j[c] * r.ldt + j[c], r.conj));
    w[j[c]] = round_to<X>(v);
  });
  if (s + C >= r.n) return;
  const i64 first = row(s + C);
  if constexpr (in_lanes<E, TT>) {
    sse::d2 yr[C], yi[C];
    static_for<C>([&](auto c) VEK_INLINE_LAMBDA {
      sse::d2 yv = solved_lanes(w[j[c]]);
      yr[c] = sse::dup_re(yv), yi[c] = sse::dup_im(yv);
    });
    for (i64 q = s + C; q < r.n; ++q) {
      X& x = w[row(q)];
      sse::d2 v = solved_lanes(x);
      i64 off = first + (q - s - C) * dir;
      static_for<C>([&](auto c) VEK_INLINE_LAMBDA {
        v = subtract_lanes(v, entry_lanes(t + j[c] * r.ldt + off, flip), yr[c], yi[c]);
      });
      sse::storeu_as(&x, v);
    }
  } else {
    X y[C];
    static_for<C>([&](auto c) VEK_INLINE_LAMBDA { y[c] = w[j[c]]; });
    for (i64 q = s + C; q < r.n; ++q) {
      X& x = w[row(q)];
      auto v = as_work<E>(x);
      i64 off = first + (q - s - C) * dir;
      static_for<C>([&](auto c) VEK_INLINE_LAMBDA { v = subtract_term<E>(v, entry(t, j[c] * r.ldt + off, r.conj), y[c]); });
      x = round_to<X>(v);
    }
  }
}

template <arith R, bool Forward, class Wv, class TT, class V>
void column_solve(const rows& r, const TT* t, Wv w, V alpha) {
  using E = std::conditional_t<R == arith::single, float, double>;
  using X = std::remove_reference_t<decltype(w[0])>;
  auto al = as_work<E>(alpha);
  for (i64 i = 0; i < r.n; ++i) w[i] = round_to<X>(times_alpha(as_work<E>(w[i]), al));
  const sse::d2 flip = r.conj ? sse::set_lanes(0.0, -0.0) : sse::zero<double>();
  i64 s = 0;
  for (; s + 4 <= r.n; s += 4) column_block<R, Forward, 4>(r, t, w, s, flip);
  if (s + 2 <= r.n) {
    column_block<R, Forward, 2>(r, t, w, s, flip);
    s += 2;
  }
  if (s < r.n) column_block<R, Forward, 1>(r, t, w, s, flip);
}

// Down the columns beyond this many rows: a larger triangle leaves the caches, where each term
// of a row block is a line of another page while the column sweep streams T; a smaller one
// stays, and the row blocks, loading and storing no running value, are quicker.
inline constexpr i64 column_sweep_rows = 512;

template <arith R, class Wv, class TT, class V>
void plain_solve(const rows& r, const TT* t, Wv w, V alpha) {
  if (!r.contiguous && r.n > column_sweep_rows) {
    if (r.forward)
      column_solve<R, true>(r, t, w, alpha);
    else
      column_solve<R, false>(r, t, w, alpha);
    return;
  }
  using E = std::conditional_t<R == arith::single, float, double>;
  auto al = as_work<E>(alpha);
  auto start = [&](i64 i) VEK_INLINE_LAMBDA { return to_row<E, TT>(times_alpha(as_work<E>(w[i]), al)); };
  auto finish = [&](i64 i, auto row) VEK_INLINE_LAMBDA {
    auto acc = from_row(row);
    if (!r.unit) acc = divide_by<E>(acc, entry(t, i * r.ldt + i, r.conj));
    w[i] = round_to<std::remove_reference_t<decltype(w[i])>>(acc);
  };
  if (r.contiguous)
    r.forward ? plain_rows<R, true, true>(r, t, w, start, finish) : plain_rows<R, true, false>(r, t, w, start, finish);
  else
    r.forward ? plain_rows<R, false, true>(r, t, w, start, finish) : plain_rows<R, false, false>(r, t, w, start, finish);
}

// Double-double values: a double-double for a real x, a complex double-double for a complex x,
// with their heads and tails in two arrays of doubles (two per complex element).
template <class V>
using xval_t = std::conditional_t<is_complex_v<V>, cdd, dd::dd>;
template <class V>
inline constexpr int parts = is_complex_v<V> ? 2 : 1;

template <class V>
VEK_INLINE xval_t<V> load_dd(const double* head, const double* tail, i64 slot) {
  if constexpr (is_complex_v<V>)
    return cdd{{head[2 * slot], tail[2 * slot]}, {head[2 * slot + 1], tail[2 * slot + 1]}};
  else
    return dd::dd{head[slot], tail[slot]};
}
template <class V>
VEK_INLINE void store_dd(double* head, double* tail, i64 slot, xval_t<V> v) {
  if constexpr (is_complex_v<V>) {
    head[2 * slot] = v.re.head, tail[2 * slot] = v.re.tail;
    head[2 * slot + 1] = v.im.head, tail[2 * slot + 1] = v.im.tail;
  } else {
    head[slot] = v.head, tail[slot] = v.tail;
  }
}
// The product of a solved element y and a complex entry t (widened), in the order of each
// family: the full solves form the imaginary part as (yi (x) tr) (+) (yr (x) ti) (the header's
// complex scaling), the band solves as (yr (x) ti) (+) (yi (x) tr).
enum class product_order { full, band };
template <guard G, product_order O>
VEK_INLINE cdd entry_product(cdd y, vek_complex16 t) {
  if constexpr (O == product_order::full)
    return dd::complex_times_complex<G>(y, t);
  else
    return cdd{dd::add<G>(dd::times_double<G>(y.re, t.re), dd::neg(dd::times_double<G>(y.im, t.im))),
               dd::add<G>(dd::times_double<G>(y.re, t.im), dd::times_double<G>(y.im, t.re))};
}
// v (+) -(y (x) t): part by part for a real t; for a complex t the complex product first, then
// subtracted part by part.
template <guard G, product_order O = product_order::full, class P, class TT>
VEK_INLINE P minus_dd_term(P v, P y, TT t) {
  if constexpr (is_complex_v<TT>) {
    cdd p = entry_product<G, O>(y, vek_complex16{static_cast<double>(t.re), static_cast<double>(t.im)});
    return cdd{dd::add<G>(v.re, dd::neg(p.re)), dd::add<G>(v.im, dd::neg(p.im))};
  } else if constexpr (std::is_same_v<P, cdd>) {
    return cdd{minus_dd_term<G>(v.re, y.re, t), minus_dd_term<G>(v.im, y.im, t)};
  } else {
    return dd::add<G>(v, dd::neg(dd::times_double<G>(y, static_cast<double>(t))));
  }
}
// The same subtraction with the two parts of every value in the lanes of one register (real part
// low), for the plain sequences: A := (yr, yi) (x) tr and B := (yi, yr) (x) ti lane by lane, so
// that the real part is A0 (+) -B0 and the imaginary part A1 (+) B1 (full) or B1 (+) A1 (band),
// then acc (+) -P; every lane runs the sequence of minus_dd_term's part.
using lanes_dd = dd::basic_dd<sse::d2>;
VEK_INLINE lanes_dd load_lanes(const double* head, const double* tail, i64 slot) {
  return {sse::loadu(head + 2 * slot), sse::loadu(tail + 2 * slot)};
}
VEK_INLINE lanes_dd to_lanes(cdd v) {
  return {sse::set_lanes(v.re.head, v.im.head), sse::set_lanes(v.re.tail, v.im.tail)};
}
VEK_INLINE cdd from_lanes(lanes_dd v) {
  return {{sse::low(v.head), sse::low(v.tail)},
          {sse::low(sse::swap_halves(v.head)), sse::low(sse::swap_halves(v.tail))}};
}
template <product_order O, class TT>
VEK_INLINE lanes_dd minus_lanes_term(lanes_dd acc, lanes_dd y, TT t) {
  lanes_dd swapped{sse::swap_halves(y.head), sse::swap_halves(y.tail)};
  lanes_dd a = dd::times_double(y, sse::splat(static_cast<double>(t.re)));
  lanes_dd b = dd::times_double(swapped, sse::splat(static_cast<double>(t.im)));
  const sse::d2 low_sign = sse::set_lanes(-0.0, 0.0);
  lanes_dd nb{sse::bit_xor(b.head, low_sign), sse::bit_xor(b.tail, low_sign)};
  lanes_dd p;
  if constexpr (O == product_order::full)
    p = dd::add(a, nb);
  else
    p = dd::add(lanes_dd{sse::move_low(b.head, a.head), sse::move_low(b.tail, a.tail)},
                lanes_dd{sse::move_low(a.head, nb.head), sse::move_low(a.tail, nb.tail)});
  return dd::add(acc, dd::neg(p));
}

// v / d: each part by the widened real d, or the scaled complex division by a complex d in its
// own precision.
template <guard G, class P, class TT>
VEK_INLINE P divide_dd(P v, TT d) {
  if constexpr (is_complex_v<TT>)
    return division::divide<G>(v.re, v.im, d.re, d.im);
  else if constexpr (std::is_same_v<P, cdd>)
    return cdd{dd::div_double<G>(v.re, static_cast<double>(d)), dd::div_double<G>(v.im, static_cast<double>(d))};
  else
    return dd::div_double<G>(v, static_cast<double>(d));
}
VEK_INLINE bool has_nan(dd::dd v) { return v.head != v.head; }
VEK_INLINE bool has_nan(cdd v) { return v.re.head != v.re.head || v.im.head != v.im.head; }

// The row of the full solve: acc := (h_i, t_i) (x) alpha (complex: the complex double-double
// scaling), the terms, the division.
template <guard G, class V, class TT>
VEK_INLINE xval_t<V> extra_row(const rows& r, const TT* t, const double* head, const double* tail, i64 i,
                               vek::complex_t<double> alpha_c, double alpha_r) {
  xval_t<V> acc;
  if constexpr (is_complex_v<V>)
    acc = dd::complex_times_complex<G>(load_dd<V>(head, tail, i), alpha_c);
  else
    acc = dd::times_double<G>(load_dd<V>(head, tail, i), alpha_r);
  auto walk = [&](auto term) VEK_INLINE_LAMBDA {
    if (r.forward)
      for (i64 j = 0; j < i; ++j) term(j);
    else
      for (i64 j = r.n - 1; j > i; --j) term(j);
  };
  if constexpr (G == guard::off && is_complex_v<TT>) {
    lanes_dd v = to_lanes(acc);
    walk([&](i64 j) VEK_INLINE_LAMBDA {
      v = minus_lanes_term<product_order::full>(v, load_lanes(head, tail, j), entry(t, r.at(i, j), r.conj));
    });
    acc = from_lanes(v);
  } else {
    walk([&](i64 j) VEK_INLINE_LAMBDA {
      acc = minus_dd_term<G>(acc, load_dd<V>(head, tail, j), entry(t, r.at(i, j), r.conj));
    });
  }
  if (!r.unit) acc = divide_dd<G>(acc, entry(t, i * r.ldt + i, r.conj));
  return acc;
}

// Two consecutive rows run side by side as in the plain solves, their two chains of
// double-double steps independent until the first is divided and stored; a row that comes out
// NaN is redone alone with the guarded sequences before the next row reads it.
template <class V, class TT>
void extra_solve(const rows& r, const TT* t, double* head, double* tail, V alpha) {
  vek::complex_t<double> ac{};
  double ar = 0;
  if constexpr (is_complex_v<V>)
    ac = {static_cast<double>(alpha.re), static_cast<double>(alpha.im)};
  else
    ar = static_cast<double>(alpha);
  constexpr bool lanes = is_complex_v<TT>;
  auto start = [&](i64 i) VEK_INLINE_LAMBDA {
    xval_t<V> acc;
    if constexpr (is_complex_v<V>)
      acc = dd::complex_times_complex<guard::off>(load_dd<V>(head, tail, i), ac);
    else
      acc = dd::times_double<guard::off>(load_dd<V>(head, tail, i), ar);
    if constexpr (lanes)
      return to_lanes(acc);
    else
      return acc;
  };
  auto term = [&](auto acc, i64 i, i64 j) VEK_INLINE_LAMBDA {
    if constexpr (lanes)
      return minus_lanes_term<product_order::full>(acc, load_lanes(head, tail, j), entry(t, r.at(i, j), r.conj));
    else
      return minus_dd_term<guard::off>(acc, load_dd<V>(head, tail, j), entry(t, r.at(i, j), r.conj));
  };
  auto finish = [&](i64 i, auto v) VEK_INLINE_LAMBDA {
    xval_t<V> acc;
    if constexpr (lanes)
      acc = from_lanes(v);
    else
      acc = v;
    if (!r.unit) acc = divide_dd<guard::off>(acc, entry(t, i * r.ldt + i, r.conj));
    if (has_nan(acc)) acc = extra_row<guard::on, V>(r, t, head, tail, i, ac, ar);
    store_dd<V>(head, tail, i, acc);
  };
  i64 s = 0;
  for (; s + 1 < r.n; s += 2) {
    i64 i0 = r.row(s), i1 = r.row(s + 1);
    auto a0 = start(i0);
    auto a1 = start(i1);
    for (i64 m = 0; m < s; ++m) {
      i64 j = r.row(m);
      a0 = term(a0, i0, j);
      a1 = term(a1, i1, j);
    }
    finish(i0, a0);
    finish(i1, term(a1, i1, i0));
  }
  if (s < r.n) {
    i64 i = r.row(s);
    auto a = start(i);
    for (i64 m = 0; m < s; ++m) a = term(a, i, r.row(m));
    finish(i, a);
  }
}

// A refused work block: reported under the allocator's name, with its message.
VEK_INLINE void report_malloc() { vek_xblas_qj_BLAS_error("blas_malloc", 0, 0, "malloc failed.\n"); }

// The head and then the tail block, both asked for before either is tested; a refusal releases
// the one obtained and is reported (false).
VEK_INLINE bool take_head_and_tail(std::uint64_t bytes, void*& head, void*& tail) {
  head = vek_xblas_qj_blas_malloc(bytes);
  tail = vek_xblas_qj_blas_malloc(bytes);
  if (head && tail) return true;
  if (head) vek_xblas_qj_blas_free(head);
  if (tail) vek_xblas_qj_blas_free(tail);
  report_malloc();
  return false;
}

// The frame: checks (one report (0, 0) for a bad order, uplo, trans or diag, ldt < n or
// incx = 0), n <= 0, alpha = 0 (x := +0, prec not looked at), prec (silent), then the path.
template <class M>
void trsv_entry(const char* name, bool plain, int prec, int order, int uplo, int trans, int diag, i64 n,
                typename M::T alpha, const typename M::A* t, i64 ldt, typename M::T* x, i64 incx) {
  using T = typename M::T;
  using W = std::conditional_t<is_complex_v<T>, vek_complex16, double>;
  bool bad = (order != order_row && order != order_col) || (uplo != uplo_upper && uplo != uplo_lower) ||
             (trans != trans_none && trans != trans_trans && trans != trans_conj) ||
             (diag != diag_non_unit && diag != diag_unit) || ldt < n || incx == 0;
  if (bad) return report(name, 0, 0);
  if (n <= 0) return;
  strided<T> xs(x, n, incx);
  if (is_zero(alpha)) {
    for (i64 i = 0; i < n; ++i) xs[i] = T{};
    return;
  }
  arith a = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, a)) return;
  bool transposed = trans != trans_none;
  bool lower = (uplo == uplo_lower) != transposed;
  rows r{lower, (order == order_row) != transposed, diag == diag_unit, trans == trans_conj, n, ldt};
  constexpr bool single_x = std::is_same_v<real_t<T>, float>;
  auto buffer_free = [&] {
    if constexpr (single_x)
      plain_solve<arith::single>(r, t, xs, alpha);
    else
      plain_solve<arith::dbl>(r, t, xs, alpha);
  };
  std::uint64_t bytes = static_cast<std::uint64_t>(n) * sizeof(W);
  if (a == arith::extra) {
    void *h, *tl;
    if (!take_head_and_tail(bytes, h, tl)) return buffer_free();
    W* head = static_cast<W*>(h);
    W* tail = static_cast<W*>(tl);
    for (i64 k = 0; k < n; ++k) tail[k] = W{};
    for (i64 k = 0; k < n; ++k) head[k] = as_work<double>(xs[k]);
    extra_solve(r, t, reinterpret_cast<double*>(head), reinterpret_cast<double*>(tail), alpha);
    for (i64 k = 0; k < n; ++k) xs[k] = round_to<T>(head[k]);
    vek_xblas_qj_blas_free(h);
    vek_xblas_qj_blas_free(tl);
    return;
  }
  if constexpr (single_x) {
    if (a == arith::single) return plain_solve<arith::single>(r, t, xs, alpha);
    void* b = vek_xblas_qj_blas_malloc(bytes);
    if (!b) {
      report_malloc();
      return buffer_free();
    }
    W* w = static_cast<W*>(b);
    for (i64 k = 0; k < n; ++k) w[k] = as_work<double>(xs[k]);
    plain_solve<arith::dbl>(r, t, w, alpha);
    for (i64 k = 0; k < n; ++k) xs[k] = round_to<T>(w[k]);
    vek_xblas_qj_blas_free(b);
  } else {
    plain_solve<arith::dbl>(r, t, xs, alpha);
  }
}

// ---- the band solves (tbsv) with a real T ----
//
// Row s of the solve (s = 0 .. n - 1) is matrix row r(s) = s forward (op(T) lower) or n - 1 - s
// backward; its band terms are the earlier rows m = s - min(s, k) .. s - 1, oldest first, each
// pairing op(T)(r(s), r(m)) with the solution y_m. Row step: v := alpha*x_s (extra: the exact
// product, x_s first); v := v - y_m*t per term (extra: v (+) -(y_m (x) t)); v := v / d for a
// non-unit diagonal; x_s := v. The single x at 212/213 keeps the double solutions of the last k
// rows in a ring of k slots (row m in slot m mod k), the extra path their heads and tails in two
// such rings; the others read the solutions back from x.

struct band_solve_rows {
  bool forward, transposed, unit, row_major, upper;
  bool conj;  // a complex T read conjugated (trans 113 and 191)
  i64 n, k, ldt;
  VEK_INLINE i64 row(i64 s) const { return forward ? s : n - 1 - s; }
  // The position of T(i, j) in band storage.
  VEK_INLINE i64 at(i64 i, i64 j) const {
    if (row_major) return upper ? (j - i) + i * ldt : (k + j - i) + i * ldt;
    return upper ? (k + i - j) + j * ldt : (i - j) + j * ldt;
  }
  VEK_INLINE i64 diagonal(i64 i) const { return (row_major != upper ? k : 0) + i * ldt; }
  // op(T)(r(s), r(m)).
  VEK_INLINE i64 term(i64 s, i64 m) const { return transposed ? at(row(m), row(s)) : at(row(s), row(m)); }
};

// Four consecutive rows s .. s + 3 run side by side, each its own running value in its own order:
// row s + q takes the terms m = max(0, s + q - k) .. s + q - 1, so the block first takes the
// terms of the earliest rows, row by row as each row's band reaches them, then the terms every
// row shares, and then, in solve order, each row takes the rows of the block solved before it, is
// divided and stored. The solutions of rows before s are read as the rows solve them one by one:
// a ring slot is overwritten only by a row k later, which no row of the block still needs.
template <arith R, int L, bool Ring, bool Conj, class TT, class V, class W, class Al>
VEK_INLINE void band_plain_block(const band_solve_rows& b, const TT* t, strided<V> x, Al al, W* ring, i64 s) {
  using E = std::conditional_t<R == arith::single, float, double>;
  auto solved = [&](i64 m) VEK_INLINE_LAMBDA {
    if constexpr (Ring)
      return ring[m % b.k];
    else
      return x[b.row(m)];
  };
  i64 first[L];
  decltype(to_row<E, TT>(times_alpha(as_work<E>(x[0]), al))) acc[L];
  static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
    first[q] = s + q - b.k > 0 ? s + q - b.k : 0;
    acc[q] = to_row<E, TT>(times_alpha(as_work<E>(x[b.row(s + q)]), al));
  });
  // The position of op(T)(r(s + q), r(m)) is affine in q and m: its steps come from three
  // positions of the band (arithmetic only, nothing read there).
  const i64 origin = b.term(s, 0);
  const i64 q_step = b.term(s + 1, 0) - origin, m_step = b.term(s, 1) - origin;
  const sse::d2 flip = b.conj ? sse::set_lanes(0.0, -0.0) : sse::zero<double>();
  auto take = [&](auto q, i64 m, const auto& y) VEK_INLINE_LAMBDA {
    i64 pos = origin + q * q_step + m * m_step;
    if constexpr (in_lanes<E, TT>) {
      sse::d2 yv = solved_lanes(y);
      sse::d2 tv = widened_lanes(t + pos);
      if constexpr (Conj) tv = sse::bit_xor(tv, flip);
      acc[q] = subtract_lanes(acc[q], tv, sse::dup_re(yv), sse::dup_im(yv));
    } else {
      acc[q] = subtract_term<E>(acc[q], entry(t, pos, b.conj), y);
    }
  };
  i64 shared = first[L - 1] < s ? first[L - 1] : s;
  for (i64 m = first[0]; m < shared; ++m) {
    auto y = solved(m);
    static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
      if (m >= first[q]) take(q, m, y);
    });
  }
  for (i64 m = shared; m < s; ++m) {
    auto y = solved(m);
    static_for<L>([&](auto q) VEK_INLINE_LAMBDA { take(q, m, y); });
  }
  static_for<L>([&](auto q) VEK_INLINE_LAMBDA {
    static_for<decltype(q)::value>([&](auto p) VEK_INLINE_LAMBDA {
      if (s + p >= first[q]) take(q, s + p, solved(s + p));
    });
    auto v = from_row(acc[q]);
    i64 i = b.row(s + q);
    if (!b.unit) v = divide_by<E>(v, entry(t, b.diagonal(i), b.conj));
    if constexpr (Ring) ring[(s + q) % b.k] = as_work<double>(v);
    x[i] = round_to<V>(v);
  });
}

template <arith R, class TT, class V, class W>
void band_plain_solve(const band_solve_rows& b, const TT* t, strided<V> x, V alpha, W* ring) {
  using E = std::conditional_t<R == arith::single, float, double>;
  auto al = as_work<E>(alpha);
  // Where a row's terms are adjacent in the band (op(T) read along its stored rows) the rows run
  // one by one, which measures quicker there; elsewhere four side by side.
  const i64 term_step = b.term(0, 1) - b.term(0, 0);
  const bool along_rows = term_step == 1 || term_step == -1;
  // The ring and, for a complex T in lanes, the conjugation decided once for the whole solve.
  auto run = [&](auto in_ring, auto conj) VEK_INLINE_LAMBDA {
    constexpr bool Ring = decltype(in_ring)::value, Conj = decltype(conj)::value;
    i64 s = 0;
    if (!along_rows)
      for (; s + 4 <= b.n; s += 4) band_plain_block<R, 4, Ring, Conj>(b, t, x, al, ring, s);
    for (; s < b.n; ++s) band_plain_block<R, 1, Ring, Conj>(b, t, x, al, ring, s);
  };
  auto with_ring = [&](auto conj) VEK_INLINE_LAMBDA {
    if (ring)
      run(std::true_type{}, conj);
    else
      run(std::false_type{}, conj);
  };
  if (in_lanes<std::conditional_t<R == arith::single, float, double>, TT> && b.conj)
    with_ring(std::true_type{});
  else
    with_ring(std::false_type{});
}

// The start value alpha*x_s in double-double: the exact product, x_s first, for a double x; the
// exact products of widened single values.
template <guard G, class V>
VEK_INLINE xval_t<V> band_start(V x, V alpha) {
  constexpr bool exact = std::is_same_v<real_t<V>, float>;
  if constexpr (is_complex_v<V>) {
    vek_complex16 xv{x.re, x.im}, av{alpha.re, alpha.im};
    return exact ? dd::complex_exact_product<G>(xv, av) : dd::complex_two_product_cross<G>(xv, av);
  } else {
    double xv = x, av = alpha;
    return exact ? dd::exact_single_product(xv, av) : dd::two_product<G>(xv, av);
  }
}

template <guard G, class TT, class V>
VEK_INLINE xval_t<V> band_extra_row(const band_solve_rows& b, const TT* t, strided<V> x, V alpha,
                                    const double* head, const double* tail, i64 s) {
  xval_t<V> v = band_start<G>(x[b.row(s)], alpha);
  i64 first = s - (s < b.k ? s : b.k);
  if constexpr (G == guard::off && is_complex_v<TT>) {
    lanes_dd l = to_lanes(v);
    for (i64 m = first; m < s; ++m)
      l = minus_lanes_term<product_order::band>(l, load_lanes(head, tail, m % b.k), entry(t, b.term(s, m), b.conj));
    v = from_lanes(l);
  } else {
    for (i64 m = first; m < s; ++m)
      v = minus_dd_term<G, product_order::band>(v, load_dd<V>(head, tail, m % b.k), entry(t, b.term(s, m), b.conj));
  }
  if (!b.unit) v = divide_dd<G>(v, entry(t, b.diagonal(b.row(s)), b.conj));
  return v;
}

template <class TT, class V>
void band_extra_solve(const band_solve_rows& b, const TT* t, strided<V> x, V alpha, double* head, double* tail) {
  for (i64 s = 0; s < b.n; ++s) {
    xval_t<V> v = band_extra_row<guard::off>(b, t, x, alpha, head, tail, s);
    if (has_nan(v)) v = band_extra_row<guard::on>(b, t, x, alpha, head, tail, s);
    store_dd<V>(head, tail, s % b.k, v);
    if constexpr (is_complex_v<V>)
      x[b.row(s)] = round_to<V>(vek_complex16{v.re.head, v.im.head});
    else
      x[b.row(s)] = static_cast<V>(v.head);
  }
}

// The frame: order (-1), uplo (-2), trans 111/112/113/191 (-3), diag (-4), n < 0 (-5), k >= n
// (-6), ldt < 1 or ldt <= k (-9), incx = 0 (-11); n <= 0 returns; a negative k is reported as
// (-6, k); alpha = 0 fills +0; k = 0 returns for alpha = 1 with a unit diagonal and otherwise
// forces the buffer-free path; a prec outside 211 to 214 is (-12, prec); then the path.
template <class M>
void tbsv_entry(const char* name, bool plain, int prec, int order, int uplo, int trans, int diag, i64 n, i64 k,
                typename M::T alpha, const typename M::A* t, i64 ldt, typename M::T* x, i64 incx) {
  using T = typename M::T;
  if (order != order_row && order != order_col) return report(name, 1, band::enum_value(order));
  if (uplo != uplo_upper && uplo != uplo_lower) return report(name, 2, band::enum_value(uplo));
  if (trans != trans_none && trans != trans_trans && trans != trans_conj && trans != conj_conj)
    return report(name, 3, band::enum_value(trans));
  if (diag != diag_non_unit && diag != diag_unit) return report(name, 4, band::enum_value(diag));
  if (n < 0) return report(name, 5, n);
  if (k >= n) return report(name, 6, k);
  if (ldt < 1 || ldt <= k) return report(name, 9, ldt);
  if (incx == 0) return report(name, 11, incx);
  if (n <= 0) return;
  if (k < 0) return report(name, 6, k);
  strided<T> xs(x, n, incx);
  if (is_zero(alpha)) {
    for (i64 i = 0; i < n; ++i) xs[i] = T{};
    return;
  }
  using W = std::conditional_t<is_complex_v<T>, vek_complex16, double>;
  constexpr bool single_x = std::is_same_v<real_t<T>, float>;
  constexpr int own = single_x ? prec_single : prec_double;
  if (k == 0) {
    if (is_one(alpha) && diag == diag_unit) return;
    prec = own;
  }
  arith a = plain_arith<T>;
  if (!plain && !arith_of<T>(prec, a)) return report(name, 12, band::enum_value(prec));
  bool transposed = (trans & ~1) == trans_trans;
  band_solve_rows b{(uplo == uplo_lower) != transposed, transposed, diag == diag_unit, order == order_row,
                    uplo == uplo_upper, trans == trans_conj || trans == conj_conj, n, k, ldt};
  auto buffer_free = [&] {
    if constexpr (single_x)
      band_plain_solve<arith::single>(b, t, xs, alpha, static_cast<W*>(nullptr));
    else
      band_plain_solve<arith::dbl>(b, t, xs, alpha, static_cast<W*>(nullptr));
  };
  std::uint64_t bytes = static_cast<std::uint64_t>(k) * sizeof(W);
  if (a == arith::extra) {
    void *h, *tl;
    if (!take_head_and_tail(bytes, h, tl)) return buffer_free();
    band_extra_solve(b, t, xs, alpha, static_cast<double*>(h), static_cast<double*>(tl));
    vek_xblas_qj_blas_free(h);
    vek_xblas_qj_blas_free(tl);
    return;
  }
  if constexpr (single_x) {
    if (a == arith::single) return buffer_free();
    void* ring = vek_xblas_qj_blas_malloc(bytes);
    if (!ring) {
      report_malloc();
      return buffer_free();
    }
    band_plain_solve<arith::dbl>(b, t, xs, alpha, static_cast<W*>(ring));
    vek_xblas_qj_blas_free(ring);
  } else {
    band_plain_solve<arith::dbl>(b, t, xs, alpha, static_cast<W*>(nullptr));
  }
}

}  // namespace vek::xblas::solve
