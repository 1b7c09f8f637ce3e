// General CSR matrix-matrix products, one-based columns, column-major B and C, both integer
// builds. C := beta*C + alpha*op(A)*B over the dense columns range_first..range_last.
//
//   row-sum kinds  s ng, d ng (op = A); c ng, z ng (op = A), c sg, z sg (op = conj(A)).
//                  The cost model (csr_mm_common.hpp) picks the loop order per call:
//                    column sweep   column by column, all rows of each;
//                    row sweep      row by row, the columns of the range in pairs (one pass over
//                                   the row's entries for both), an odd last column alone;
//                    blocked sweep  blocks of v rows, within a block column by column; every
//                                   element gets the same sum and finish as in the column sweep,
//                                   so it runs as the column sweep (rows_product below says why).
//                  A finished sum s updates C(i, j) := C(i, j)*beta + s*alpha, or s*alpha stored
//                  without reading C(i, j) when beta is zero.
//   scatter kinds  s tg, c tg, z tg (op = A^T), c cg, z cg (op = A^H). The beta pass over rows
//                  1..k of every column of the range first, then per column j, per row i with
//                  entries: t := alpha*B(i, j) and C(c, j) := C(c, j) + a'*t for the row's entries
//                  in stored order, a' = conj(a) in cg. Every update is written back before the
//                  next entry, so a column repeated within a row counts once per occurrence.
//                  (s tg is the real scatter of csr_mm_real_kinds.hpp.)
//
// Row sums over the products e(0..cnt-1) of a row against column j of B, e(t) = a'(t)*B(c(t), j):
//   eight-way  P0..P7 over the first 8*(cnt div 8) products (P(t mod 8)), s = P0 + P1 + ... + P7
//              left to right, then the rest added last one first;
//   two-lane   L0, L1 over the first 2*(cnt div 2) products, s = L0 + L1, then an odd last one;
//   four-way   P0..P3 over the first 4*(cnt div 4) products, s = ((P0 + P1) + P2) + P3, then the
//              rest added in stored order;
//   running    s = 0, then every product in stored order.
// Which scheme each path uses:
//                      column / blocked sweep   row-sweep pairs   odd last column   row sweep, beta 0
//   d ng, 64-bit       eight-way                two-lane          running           two-lane
//   d ng, 32-bit       two-lane                 two-lane          two-lane          two-lane
//   z ng               four-way                 running           four-way          running
//   z sg               running                  running           running           running
//   s ng               eight-way                eight-way         eight-way         running
//   c ng, c sg         two-lane                 two-lane          two-lane          two-lane
//
// With beta zero the row sweep is stated as: zero the range, add every row's sum into its zero,
// then scale the range by alpha. A sum started from a stored +0 equals the sum started from +0,
// and the final scaling multiplies that sum by alpha once, so each element is stored here as
// s*alpha directly; the bits are the same and C is still never read. In that path every column,
// paired or odd, takes the kind's beta-zero scheme.
//
// m < 1 returns at once: the cost model would read row_end(m) outside the array.
//
// Column groups: in the column and blocked sweeps two double columns (an SSE2 register) or two
// single-complex columns (an SSE3 register) share one pass over a row's entries; float and
// double-complex columns take one pass each; in the row sweep the pairs of every type share a
// pass. Each lane is its
// own chain of operations in its column's scheme, so the bits are those of one column at a time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/sse.hpp"
#include "spblas/kernel/default/mm/csr_mm_common.hpp"

namespace vek::csr::mm_general {

enum class scheme { eight_way, two_lane, four_way, running };

// The schemes of a row-sum kind (the table above) and its cost-model weights (wa, wb of
// mm_cost_model): sweep for the column and blocked sweeps, pair for the row-sweep pairs, odd for
// the odd last column of the row sweep, zero_rows for every column of the row sweep with beta zero.
template <class T, class B, entries E> struct row_kind;
template <class B> struct row_kind<double, B, entries::as_stored> {
  static constexpr bool wide = std::is_same_v<B, build_ilp64>;
  static constexpr scheme sweep = wide ? scheme::eight_way : scheme::two_lane;
  static constexpr scheme pair = scheme::two_lane;
  static constexpr scheme odd = wide ? scheme::running : scheme::two_lane;
  static constexpr scheme zero_rows = scheme::two_lane;
  static constexpr std::int64_t wa = 12, wb = 20;
};
template <class B, entries E> struct row_kind<vek_complex16, B, E> {
  static constexpr scheme sweep = conjugated(E) ? scheme::running : scheme::four_way;
  static constexpr scheme pair = scheme::running;
  static constexpr scheme odd = sweep;
  static constexpr scheme zero_rows = scheme::running;
  static constexpr std::int64_t wa = 20, wb = 36;
};
template <class B> struct row_kind<float, B, entries::as_stored> {
  static constexpr scheme sweep = scheme::eight_way;
  static constexpr scheme pair = scheme::eight_way;
  static constexpr scheme odd = scheme::eight_way;
  static constexpr scheme zero_rows = scheme::running;  // the one sum in plain stored order
  static constexpr std::int64_t wa = 12, wb = 8;
};
template <class B, entries E> struct row_kind<vek_complex8, B, E> {
  static constexpr scheme sweep = scheme::two_lane;
  static constexpr scheme pair = scheme::two_lane;
  static constexpr scheme odd = scheme::two_lane;
  static constexpr scheme zero_rows = scheme::two_lane;
  static constexpr std::int64_t wa = conjugated(E) ? 20 : 12, wb = conjugated(E) ? 36 : 20;
};

// Lane policies: what one accumulator holds. `one` is one column of one value type; `two` holds
// the sums of two columns side by side (for doubles in the two lanes of an SSE2 register, for
// double complex one SSE register per column), so one pass over a row's entries
// (one load of each column index and value) serves every column of the group. Every lane is its
// own chain of IEEE operations in the scheme's order, so a column's sum has the same bits whichever
// policy forms it. `width` is the number of columns; split writes their sums in column order.

// A double-complex product in an SSE3 register, (re, im) in lanes (0, 1): dup_re(a)*b is
// (ar*br, ar*bi), dup_im(a)*swap_parts(b) is (ai*bi, ai*br), and addsub joins them into
// (ar*br - ai*bi, ar*bi + ai*br): lane by lane the operations and operand order of vek::mul.
VEK_INLINE sse::d2 complex_product(sse::d2 a, sse::d2 b) {
  return sse::addsub(sse::mul(sse::dup_re(a), b), sse::mul(sse::dup_im(a), sse::swap_parts(b)));
}
// The stored value at offset p as an SSE pair, conjugated (imaginary sign flipped, as vek::conj).
template <bool C>
VEK_INLINE sse::d2 complex_entry(const vek_complex16* values, std::int64_t p) {
  const sse::d2 a = sse::loadu_as<double>(values + p);
  if constexpr (C) return sse::conj(a);
  else return a;
}
VEK_INLINE vek_complex16 complex_of(sse::d2 v) { return {sse::low(v), sse::low(sse::unpackhi(v, v))}; }

template <bool C, class T>
struct one {
  using acc = T;
  static constexpr int width = 1;
  const T* b0;
  static acc zero_acc() { return zero_of<T>(); }
  static acc plus(acc x, acc y) { return add(x, y); }
  static void split(acc x, T (&s)[1]) { s[0] = x; }
  template <class I>
  acc product(const T* values, const I* cols, I p) const {
    return mul(conj_if<C>(load(values, p)), load(b0, static_cast<std::int64_t>(load(cols, p)) - 1));
  }
};

template <bool C>
struct one<C, vek_complex16> {
  using T = vek_complex16;
  using acc = sse::d2;
  static constexpr int width = 1;
  const T* b0;
  static acc zero_acc() { return sse::zero<double>(); }
  static acc plus(acc x, acc y) { return sse::add(x, y); }
  static void split(acc x, T (&s)[1]) { s[0] = complex_of(x); }
  template <class I>
  acc product(const T* values, const I* cols, I p) const {
    const std::int64_t c = static_cast<std::int64_t>(load(cols, p)) - 1;
    return complex_product(complex_entry<C>(values, p), sse::loadu_as<double>(b0 + c));
  }
};

template <bool C, class T>
struct two {
  struct acc {
    T s0, s1;
  };
  static constexpr int width = 2;
  const T* b0;
  const T* b1;
  static acc zero_acc() { return {zero_of<T>(), zero_of<T>()}; }
  static acc plus(acc x, acc y) { return {add(x.s0, y.s0), add(x.s1, y.s1)}; }
  static void split(acc x, T (&s)[2]) { s[0] = x.s0, s[1] = x.s1; }
  template <class I>
  acc product(const T* values, const I* cols, I p) const {
    const T a = conj_if<C>(load(values, p));
    const std::int64_t c = static_cast<std::int64_t>(load(cols, p)) - 1;
    return {mul(a, load(b0, c)), mul(a, load(b1, c))};
  }
};

template <bool C>
struct two<C, vek_complex16> {
  using T = vek_complex16;
  struct acc {
    sse::d2 s0, s1;
  };
  static constexpr int width = 2;
  const T* b0;
  const T* b1;
  static acc zero_acc() { return {sse::zero<double>(), sse::zero<double>()}; }
  static acc plus(acc x, acc y) { return {sse::add(x.s0, y.s0), sse::add(x.s1, y.s1)}; }
  static void split(acc x, T (&s)[2]) { s[0] = complex_of(x.s0), s[1] = complex_of(x.s1); }
  template <class I>
  acc product(const T* values, const I* cols, I p) const {
    const sse::d2 a = complex_entry<C>(values, p);
    const std::int64_t c = static_cast<std::int64_t>(load(cols, p)) - 1;
    return {complex_product(a, sse::loadu_as<double>(b0 + c)), complex_product(a, sse::loadu_as<double>(b1 + c))};
  }
};

// Two single-complex columns in one SSE3 register: (re, im) of column j in lanes (0, 1), of
// column j + 1 in lanes (2, 3). The stored value is duplicated into both halves; dup_re(a)*b and
// dup_im(a)*swap_parts(b) joined by addsub give each half the operations of vek::mul.
template <bool C>
struct two<C, vek_complex8> {
  using T = vek_complex8;
  using acc = sse::f4;
  static constexpr int width = 2;
  const T* b0;
  const T* b1;
  static acc zero_acc() { return sse::zero<float>(); }
  static acc plus(acc x, acc y) { return sse::add(x, y); }
  static void split(acc x, T (&s)[2]) {
    sse::store_pair(&s[0], x);
    sse::store_high_pair(&s[1], x);
  }
  template <class I>
  acc product(const T* values, const I* cols, I p) const {
    sse::f4 a = sse::load_pair(values + p);
    if constexpr (C) a = sse::conj(a);
    a = sse::movelh(a, a);
    const std::int64_t c = static_cast<std::int64_t>(load(cols, p)) - 1;
    const sse::f4 bv = sse::load_high_half(sse::load_pair(b0 + c), b1 + c);
    return sse::addsub(sse::mul(sse::dup_re(a), bv), sse::mul(sse::dup_im(a), sse::swap_parts(bv)));
  }
};

template <>
struct two<false, double> {
  using acc = sse::d2;  // lane 0: column j, lane 1: column j + 1
  static constexpr int width = 2;
  const double* b0;
  const double* b1;
  static acc zero_acc() { return sse::zero<double>(); }
  static acc plus(acc x, acc y) { return sse::add(x, y); }
  static void split(acc x, double (&s)[2]) {
    s[0] = sse::low(x);
    s[1] = sse::low(sse::unpackhi(x, x));
  }
  template <class I>
  acc product(const double* values, const I* cols, I p) const {
    const std::int64_t c = static_cast<std::int64_t>(load(cols, p)) - 1;
    return sse::mul(sse::splat(load(values, p)), sse::set_lanes(load(b0, c), load(b1, c)));
  }
};

// The row sum of scheme S over the cnt entries at offsets p0.. (see the table at the top).
template <scheme S, class L, class T, class I>
inline typename L::acc row_sum(const L& lanes, const T* values, const I* cols, I p0, I cnt) {
  using A = typename L::acc;
  A s = L::zero_acc();
  if (cnt <= 0) return s;
  const I end = p0 + cnt;
  if constexpr (S == scheme::running) {
    for (I p = p0; p < end; ++p) s = L::plus(s, lanes.product(values, cols, p));
  } else if constexpr (S == scheme::four_way) {
    const I mid = p0 + (cnt & ~I{3});
    I p = p0;
    if (mid > p0) {
      A a0 = L::zero_acc(), a1 = L::zero_acc(), a2 = L::zero_acc(), a3 = L::zero_acc();
      for (; p < mid; p += 4) {
        a0 = L::plus(a0, lanes.product(values, cols, p));
        a1 = L::plus(a1, lanes.product(values, cols, p + 1));
        a2 = L::plus(a2, lanes.product(values, cols, p + 2));
        a3 = L::plus(a3, lanes.product(values, cols, p + 3));
      }
      s = L::plus(L::plus(L::plus(a0, a1), a2), a3);
    }
    for (; p < end; ++p) s = L::plus(s, lanes.product(values, cols, p));
  } else if constexpr (S == scheme::two_lane) {
    const I mid = p0 + (cnt & ~I{1});
    if (mid > p0) {
      A l0 = L::zero_acc(), l1 = L::zero_acc();
      for (I p = p0; p < mid; p += 2) {
        l0 = L::plus(l0, lanes.product(values, cols, p));
        l1 = L::plus(l1, lanes.product(values, cols, p + 1));
      }
      s = L::plus(l0, l1);
    }
    if (mid < end) s = L::plus(s, lanes.product(values, cols, mid));
  } else {  // eight-way
    const I mid = p0 + (cnt & ~I{7});
    if (mid == p0 + 8) {
      // One whole group: each P(t) is +0 plus its one product, and the left-to-right join is then
      // a single chain; the same operations as below with one accumulator live instead of eight.
      const A z = L::zero_acc();
      s = L::plus(L::plus(z, lanes.product(values, cols, p0)), L::plus(z, lanes.product(values, cols, p0 + 1)));
      for (I p = p0 + 2; p < mid; ++p) s = L::plus(s, L::plus(z, lanes.product(values, cols, p)));
    } else if (mid > p0) {
      A a0 = L::zero_acc(), a1 = L::zero_acc(), a2 = L::zero_acc(), a3 = L::zero_acc();
      A a4 = L::zero_acc(), a5 = L::zero_acc(), a6 = L::zero_acc(), a7 = L::zero_acc();
      for (I p = p0; p < mid; p += 8) {
        a0 = L::plus(a0, lanes.product(values, cols, p));
        a1 = L::plus(a1, lanes.product(values, cols, p + 1));
        a2 = L::plus(a2, lanes.product(values, cols, p + 2));
        a3 = L::plus(a3, lanes.product(values, cols, p + 3));
        a4 = L::plus(a4, lanes.product(values, cols, p + 4));
        a5 = L::plus(a5, lanes.product(values, cols, p + 5));
        a6 = L::plus(a6, lanes.product(values, cols, p + 6));
        a7 = L::plus(a7, lanes.product(values, cols, p + 7));
      }
      s = L::plus(L::plus(L::plus(L::plus(L::plus(L::plus(L::plus(a0, a1), a2), a3), a4), a5), a6), a7);
    }
    for (I p = end; p > mid; --p) s = L::plus(s, lanes.product(values, cols, p - 1));
  }
  return s;
}

// The sums of one row against the columns of a lane policy with scheme S, in column order.
template <scheme S, class L, class T, class I>
inline void sums(const L& lanes, const T* values, const I* cols, I p0, I cnt, T (&s)[L::width]) {
  L::split(row_sum<S>(lanes, values, cols, p0, cnt), s);
}
// One column / two columns of row sums with scheme S.
template <scheme S, bool C, class T, class I>
inline T sum1(const T* values, const I* cols, const T* bj, I p0, I cnt) {
  T s[1];
  sums<S>(one<C, T>{bj}, values, cols, p0, cnt, s);
  return s[0];
}
template <scheme S, bool C, class T, class I>
inline void sum2(const T* values, const I* cols, const T* b0, const T* b1, I p0, I cnt, T& s0, T& s1) {
  T s[2];
  sums<S>(two<C, T>{b0, b1}, values, cols, p0, cnt, s);
  s0 = s[0], s1 = s[1];
}

// C(i, j) from its finished sum: C*beta + s*alpha, or s*alpha when beta is zero (C not read).
template <class T>
inline void finish(T* cij, T s, T alpha, T beta, bool beta_zero) {
  if (beta_zero) store(cij, mul(s, alpha));
  else store(cij, add(mul(load(cij), beta), mul(s, alpha)));
}

// d ng, z ng (entries as stored), z sg (conjugated).
template <class T, class B, entries E>
void rows_product(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  using K = row_kind<T, B, E>;
  constexpr bool Conj = conjugated(E);
  const std::int64_t mm = load(m);
  if (mm < 1) return;
  const std::int64_t first = load(range_first), last = load(range_last);
  const mm_plan plan = mm_cost_model(K::wa, K::wb, mm, static_cast<std::int64_t>(load(n)),
                                     static_cast<std::int64_t>(load(row_end, mm - 1)), first, last);
  if (last < first) return;
  const rows<I> R(row_begin, row_end);
  const T a = load(alpha), bt = load(beta);
  const bool bz = is_zero(bt);
  const I lb = load(ldb), lc = load(ldc);

  // Rows 1..m against the columns first..last with the sweep scheme, one SSE register of B per
  // entry: double columns in pairs (one pass over each row's entries serves both), a last odd one
  // alone; double-complex columns one at a time. Wider groups read each entry of A once for more
  // columns but keep more columns of B live: four double columns or two complex ones were slower
  // (B's columns no longer stay in the second-level cache while the rows of A stream past). The sums are exactly those of one column at a time; only the
  // order in which independent elements of C are finished changes. The blocked sweep of the cost
  // model gives every element the same sum and the same finish as this column sweep, so it runs
  // the column sweep: with the row blocks innermost the columns of B fell out of the caches
  // between one block and the next (about twice as slow at 128 columns).
  auto group = [&]<class L>(const L& lanes, std::int64_t j) VEK_INLINE_LAMBDA {
    T* d[L::width];
    for (int g = 0; g < L::width; ++g) d[g] = column(c, lc, static_cast<I>(j + g));
    for (std::int64_t i = 1; i <= mm; ++i) {
      const I r = static_cast<I>(i);
      T s[L::width];
      sums<K::sweep>(lanes, values, column_indices, R.first(r), R.count(r), s);
      for (int g = 0; g < L::width; ++g) finish(d[g] + (i - 1), s[g], a, bt, bz);
    }
  };
  auto bcol = [&](std::int64_t j) { return column(b, lb, static_cast<I>(j)); };
  // Doubles and single complex go two columns at a time (one register per group); floats and
  // double complex one column at a time: for floats, groups of two or four columns were slower
  // (the scattered reads of B then miss the second-level cache, as for doubles beyond two).
  auto column_sweep = [&] {
    std::int64_t j = first;
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, vek_complex8>) {
      for (; j < last; j += 2) group(two<Conj, T>{bcol(j), bcol(j + 1)}, j);
    }
    for (; j <= last; ++j) group(one<Conj, T>{bcol(j)}, j);
  };

  switch (plan.sweep) {
    case mm_sweep::columns:
    case mm_sweep::blocked:
      column_sweep();
      break;
    case mm_sweep::rows: {
      const std::int64_t pairs_end = first + ((last - first + 1) & ~std::int64_t{1});
      for (std::int64_t i = 1; i <= mm; ++i) {
        const I r = static_cast<I>(i);
        const I p0 = R.first(r), cnt = R.count(r);
        std::int64_t j = first;
        for (; j < pairs_end; j += 2) {
          T s0, s1;
          const T* b0 = column(b, lb, static_cast<I>(j));
          const T* b1 = column(b, lb, static_cast<I>(j + 1));
          if (bz) sum2<K::zero_rows, Conj>(values, column_indices, b0, b1, p0, cnt, s0, s1);
          else sum2<K::pair, Conj>(values, column_indices, b0, b1, p0, cnt, s0, s1);
          finish(column(c, lc, static_cast<I>(j)) + (i - 1), s0, a, bt, bz);
          finish(column(c, lc, static_cast<I>(j + 1)) + (i - 1), s1, a, bt, bz);
        }
        if (j <= last) {
          const T* bj = column(b, lb, static_cast<I>(j));
          const T s = bz ? sum1<K::zero_rows, Conj>(values, column_indices, bj, p0, cnt)
                         : sum1<K::odd, Conj>(values, column_indices, bj, p0, cnt);
          finish(column(c, lc, static_cast<I>(j)) + (i - 1), s, a, bt, bz);
        }
      }
      break;
    }
  }
}

// z tg (entries as stored), z cg (conjugated). Besides the common start, k < 1 leaves C as the
// beta pass made it.
template <class T, class B, entries E>
void transposed_product(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_range(CSR_MM_RANGE_START(k), [&](const mm_frame<T, I>& fr) VEK_INLINE_LAMBDA {
    if (load(k) < 1) return;
    const I mm = static_cast<I>(fr.rows_m);
    const rows<I> R = fr.rs;
    const T a = fr.alpha;
    for (std::int64_t j = fr.first; j <= fr.last; ++j) {
      const T* bj = fr.b_col(b, j);
      T* cj = fr.c_col(c, j);
      for (I r = 1; r <= mm; ++r) {
        const I cnt = R.count(r);
        if (cnt <= 0) continue;
        const T t = mul(a, load(bj, r - 1));
        const I p0 = R.first(r), end = p0 + cnt;
        for (I p = p0; p < end; ++p) {
          const std::int64_t cc = static_cast<std::int64_t>(load(column_indices, p)) - 1;
          store(cj, cc, add(load(cj, cc), mul(conj_if<conjugated(E)>(load(values, p)), t)));
        }
      }
    }
  });
}

}  // namespace vek::csr::mm_general
