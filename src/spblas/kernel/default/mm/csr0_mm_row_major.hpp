// Zero-based CSR matrix-matrix products with row-major dense operands, all four value types and
// both integer builds: C := beta*C + alpha*op(A)*B.
//
// Storage. Column indices are zero-based; row i (zero-based) of A holds the positions
// row_begin[i] - row_begin[0] .. row_end[i] - row_begin[0] - 1 (the rule of csr_common.hpp, rows
// counted from 0 here). B(r, j) is b[r*ldb + j], C(r, j) is c[r*ldc + j], the offsets formed in 64
// bits from the sign-extended integers. row_begin[0] is read only when a row of A is walked, so
// with m = 0 the row arrays may be empty.
//
// Areas. ng, sg own the rows range_first-1 .. range_last-1 of C, all n columns of each. Every
// other per-thread kind owns the band of columns range_first-1 .. range_last-1 of B and C in all
// R rows of C (R = k for tg, cg, tt, ct, m otherwise); its scatters and mirrors stay in the band,
// so calls with disjoint ranges share one C. The diagonal kinds (sequential) cover rows 0..m-1,
// columns 0..n-1. An empty range writes nothing.
//
// Every kind first runs the beta pass over its whole area (+0 stored without reading C when beta
// compares equal to zero, both parts for complex; C*beta otherwise, a NaN beta included), then a
// product pass that only adds into C. Every term goes into its element of C at once, in its own
// rounded addition; nothing is gathered into partial sums. With a = alpha, v a stored value, w = v
// or conj(v) as the kind says (own), u = v or conj(v) for the mirror, q the entry's column:
//
//   own term of row i       C(i, c) := C(i, c) + B(q, c)*(w*a)        (the product w*a once per entry)
//   mirror of row j         C(q, c) := C(q, c) + u*(a*B(j, c))        (symmetric, Hermitian)
//                           C(q, c) := C(q, c) - B(j, c)*(w*a)        (anti-symmetric)
//   unit diagonal           C(i, c) := C(i, c) + a*B(i, c)
//   scatter of row j        C(q, c) := C(q, c) + (a*B(j, c))*w        (tg, cg, tt, ct)
//                           then C(j, c) := C(j, c) + a*B(j, c) for the unit tt, ct
//   diagonal                C(i, j) := C(i, j) + B(i, j)*(w*a)        for every entry with q = i
//
// Orders. ng, sg: rows ascending, a row's entries in stored order, for each entry the n columns.
// nt, st: the same over the band, then the unit term of the row. tg, cg, tt, ct: rows of A
// ascending, entries in stored order. ns, cs, nh, th, na, ca: first the own terms of every row
// (rows ascending, entries in stored order), then the mirrors of every row and the unit term of
// each row in its place (rows ascending): for C(r, c) that is its own terms, the mirrors from the
// rows before r (upper kinds), the unit term, the mirrors from the rows after r (lower kinds).
// The rows are the outer loop and the band columns the inner one everywhere: every element still
// receives its terms in this order, and A is walked once per pass instead of once per column.
//
// Entries outside a kind's part of A (the other triangle, the stored diagonal of the unit and
// anti-symmetric kinds, off-diagonal entries of nd_n) are skipped by their column: their products
// are never formed, so they change nothing and an Inf or NaN stored there never reaches C. Where
// nothing would be taken back, this is bit for bit the result of adding every stored entry and
// subtracting the excluded ones again (which subtracts a sum of +0), and the two integer builds
// give the same bits for every kind. Every kind sees the stored diagonal through its column alone,
// column compared with row (no +1 that could overflow in the 32-bit build).
//
// The unit diagonal kind nd_u hands each row i = 0..m-1 to the core's axpy with the kernel's own
// n and alpha: C(i, 0..n-1) += alpha*B(i, 0..n-1), also when n <= 0 (none when m <= 0).
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/sse.hpp"
#include "spblas/kernel/default/mm/csr_mm_common.hpp"

namespace vek::csr::row_major {

using i64 = std::int64_t;

// The part of A a kind uses, by the entry's column q in row i (both zero-based).
enum class part {
  all,           // ng, sg, tg, cg
  lower,         // q <= i
  upper,         // q >= i
  strict_lower,  // q < i
  strict_upper,  // q > i
  diagonal,      // q == i
};
template <part P>
VEK_INLINE bool uses(i64 q, i64 i) {
  if constexpr (P == part::all) return true;
  else if constexpr (P == part::lower) return q <= i;
  else if constexpr (P == part::upper) return q >= i;
  else if constexpr (P == part::strict_lower) return q < i;
  else if constexpr (P == part::strict_upper) return q > i;
  else return q == i;
}
constexpr part triangle(uplo u, diag d) {
  return is_lower(u) ? (is_unit(d) ? part::strict_lower : part::lower)
                     : (is_unit(d) ? part::strict_upper : part::upper);
}
constexpr part strict_part(uplo u) { return is_lower(u) ? part::strict_lower : part::strict_upper; }

// A dense row-major operand: row r starts at element r*ld.
template <class T>
struct dense {
  T* p;
  i64 ld;
  VEK_INLINE T* row(i64 r) const { return p + r * ld; }
};

// The rows of A, zero-based, with the position rule of csr_common.hpp; made only once a row is
// walked (it reads row_begin[0]).
template <class I>
struct zero_based_rows {
  rows<I> rs;
  explicit zero_based_rows(const I* rb, const I* re) : rs(rb, re) {}
  VEK_INLINE i64 first(i64 i) const { return static_cast<i64>(rs.first(static_cast<I>(i + 1))); }
  VEK_INLINE i64 count(i64 i) const { return static_cast<i64>(rs.count(static_cast<I>(i + 1))); }
};

// The beta pass over rows 0..rows_count-1, columns c0..c0+len-1 of C (each row one contiguous run).
template <class T>
VEK_INLINE void beta_pass_rows(i64 r0, i64 rows_count, i64 c0, i64 len, T beta, dense<T> cm) {
  if (len < 1) return;
  for (i64 r = r0; r < r0 + rows_count; ++r) beta_pass(len, beta, cm.row(r) + c0);
}

// What the kinds read once: the band (or the rows) they own, alpha, and the operands.
template <class T, class I>
struct frame {
  i64 c0, len;  // band columns c0 .. c0 + len - 1
  i64 rows_m;   // rows of A
  T alpha;
  const T* values;
  const I* cols;
  dense<const T> bm;
  dense<T> cm;
};

// The start of every band kind: nothing for an empty range; the beta pass over rows 0..R-1 of the
// band; then body(frame, rows of A) when m >= 1.
template <class T, class I, class Body>
VEK_INLINE void start_band(const I* range_first, const I* range_last, const I* m, i64 beta_rows, const T* alpha,
                           const T* values, const I* cols, const I* row_begin, const I* row_end, const T* b,
                           const I* ldb, T* c, const I* ldc, const T* beta, Body&& body) {
  const i64 first = load(range_first), last = load(range_last);
  if (last < first) return;
  const dense<T> cm{c, static_cast<i64>(load(ldc))};
  const i64 c0 = first - 1, len = last - first + 1;
  beta_pass_rows<T>(0, beta_rows, c0, len, load(beta), cm);
  const i64 rows_m = load(m);
  if (rows_m < 1) return;
  body(frame<T, I>{c0, len, rows_m, load(alpha), values, cols, dense<const T>{b, static_cast<i64>(load(ldb))}, cm},
       zero_based_rows<I>(row_begin, row_end));
}
#define CSR0_MM_BAND_START(beta_rows)                                                                      \
  range_first, range_last, m, static_cast<i64>(load(beta_rows)), alpha, values, column_indices, row_begin, \
      row_end, b, ldb, c, ldc, beta

// B(q, c)*t for a register of band elements: real lanes times t; complex elements as vek::mul
// (B first): dup_re(b)*t and dup_im(b)*swap_parts(t) joined by addsub.
template <class V>
VEK_INLINE V complex_times(V b, V t) {
  return sse::addsub(sse::mul(sse::dup_re(b), t), sse::mul(sse::dup_im(b), sse::swap_parts(t)));
}

// The SSE register of a value type, its element count, t in every element of a register, and
// B(q, c)*t for one register of elements (lane by lane the operations of vek::mul(B, t)).
template <class T> using reg_of = std::conditional_t<std::is_same_v<real_t<T>, float>, sse::f4, sse::d2>;
template <class T> inline constexpr int per_reg = 16 / static_cast<int>(sizeof(T));
template <class T>
VEK_INLINE reg_of<T> broadcast_term(const T& t) {
  if constexpr (!is_complex_v<T>) return sse::splat(t);
  else if constexpr (std::is_same_v<T, vek_complex8>) {
    const sse::f4 t1 = sse::load_pair(&t);
    return sse::movelh(t1, t1);
  } else {
    return sse::loadu_as<double>(&t);
  }
}
template <class T>
VEK_INLINE reg_of<T> term_times(reg_of<T> b, reg_of<T> tv) {
  if constexpr (is_complex_v<T>) return complex_times(b, tv);
  else return sse::mul(b, tv);
}
template <class T>
VEK_INLINE reg_of<T> load_reg(const T* p) {
  return sse::loadu_as<real_t<T>>(p);
}

// Row i of ng, sg when n is 8, 16, 24 or 32 and the row fits in 8 registers: the row of C held in NR registers
// across all entries of the row, each entry's terms added in stored order as in add_row_term, the
// row stored after its last entry.
template <int NR, bool Own, class T, class I>
VEK_INLINE void held_row(const frame<T, I>& fr, const zero_based_rows<I>& rs, i64 i) {
  const i64 p0 = rs.first(i), cnt = rs.count(i);
  if (cnt <= 0) return;
  constexpr int E = per_reg<T>;
  T* ci = fr.cm.row(i);
  reg_of<T> acc[NR];
  static_for<NR>([&](auto r) VEK_INLINE_LAMBDA { acc[r] = load_reg(ci + r * E); });
  for (i64 p = p0; p < p0 + cnt; ++p) {
    const T* bq = fr.bm.row(static_cast<i64>(load(fr.cols, p)));
    const reg_of<T> tv = broadcast_term(mul(conj_if<Own>(load(fr.values, p)), fr.alpha));
    static_for<NR>([&](auto r) VEK_INLINE_LAMBDA { acc[r] = sse::add(acc[r], term_times<T>(load_reg(bq + r * E), tv)); });
  }
  static_for<NR>([&](auto r) VEK_INLINE_LAMBDA { sse::storeu_as(ci + r * E, acc[r]); });
}

// C(i, c) := C(i, c) + B(q, c)*t over the band, t = w*alpha of one entry: one SSE register of
// elements at a time (four floats, two doubles, two single or one double complex), the rest one
// by one; lane by lane the operations of the scalar form.
template <class T>
VEK_INLINE void add_row_term(T* ci, const T* bq, i64 len, T t) {
  i64 c = 0;
  if constexpr (std::is_same_v<T, float>) {
    const sse::f4 tv = sse::splat(t);
    for (; c + 4 <= len; c += 4) sse::storeu(ci + c, sse::add(sse::loadu(ci + c), sse::mul(sse::loadu(bq + c), tv)));
  } else if constexpr (std::is_same_v<T, double>) {
    const sse::d2 tv = sse::splat(t);
    for (; c + 2 <= len; c += 2) sse::storeu(ci + c, sse::add(sse::loadu(ci + c), sse::mul(sse::loadu(bq + c), tv)));
  } else if constexpr (std::is_same_v<T, vek_complex8>) {
    const sse::f4 t1 = sse::load_pair(&t), tv = sse::movelh(t1, t1);
    for (; c + 2 <= len; c += 2)
      sse::storeu_as(ci + c, sse::add(sse::loadu_as<float>(ci + c), complex_times(sse::loadu_as<float>(bq + c), tv)));
  } else {
    const sse::d2 tv = sse::loadu_as<double>(&t);
    for (; c < len; ++c)
      sse::storeu_as(ci + c, sse::add(sse::loadu_as<double>(ci + c), complex_times(sse::loadu_as<double>(bq + c), tv)));
  }
  for (; c < len; ++c) store(ci, c, add(load(ci, c), mul(load(bq, c), t)));
}
// C(i, c) := C(i, c) + alpha*B(i, c) over the band.
template <class T>
VEK_INLINE void add_unit_term(T* ci, const T* bi, i64 len, T a) {
  for (i64 c = 0; c < len; ++c) store(ci, c, add(load(ci, c), mul(a, load(bi, c))));
}

// Two entries of one row at once: C(i, c) := (C(i, c) + B(q0, c)*t0) + B(q1, c)*t1, the first
// entry's term added first; the same roundings as one entry after the other, with C read and
// written once per pair.
template <class T>
VEK_INLINE void add_row_terms2(T* ci, const T* b0, const T* b1, i64 len, T t0, T t1) {
  constexpr i64 per = per_reg<T>;
  const reg_of<T> v0 = broadcast_term(t0), v1 = broadcast_term(t1);
  i64 c = 0;
  for (; c + per <= len; c += per)
    sse::storeu_as(ci + c, sse::add(sse::add(load_reg(ci + c), term_times<T>(load_reg(b0 + c), v0)),
                                    term_times<T>(load_reg(b1 + c), v1)));
  for (; c < len; ++c) store(ci, c, add(add(load(ci, c), mul(load(b0, c), t0)), mul(load(b1, c), t1)));
}

// The own terms of row i over the band: every used entry in stored order.
template <part P, bool Own, class T, class I>
VEK_INLINE void own_terms(const frame<T, I>& fr, const zero_based_rows<I>& rs, i64 i) {
  const i64 p0 = rs.first(i), cnt = rs.count(i);
  T* ci = fr.cm.row(i) + fr.c0;
  for (i64 p = p0; p < p0 + cnt; ++p) {
    const i64 q = static_cast<i64>(load(fr.cols, p));
    if (!uses<P>(q, i)) continue;
    add_row_term(ci, fr.bm.row(q) + fr.c0, fr.len, mul(conj_if<Own>(load(fr.values, p)), fr.alpha));
  }
}

// ---------------------------------------------------------------------------------------------
// ng, sg: the rows of the range, all n columns
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E>
void rows_general(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 first = load(range_first), last = load(range_last);
  if (last < first) return;
  const i64 cols_n = load(n);
  const dense<T> cm{c, static_cast<i64>(load(ldc))};
  beta_pass_rows<T>(first - 1, last - first + 1, 0, cols_n, load(beta), cm);
  if (cols_n < 1) return;
  const frame<T, I> fr{0, cols_n, 0, load(alpha), values, column_indices,
                       dense<const T>{b, static_cast<i64>(load(ldb))}, cm};
  const zero_based_rows<I> rs(row_begin, row_end);
  // Rows of 8, 16, 24 or 32 elements that fit in at most 8 registers stay in registers.
  constexpr int per = per_reg<T>;
  bool held = false;
  static_for<4>([&](auto g) VEK_INLINE_LAMBDA {
    constexpr int len = 8 * (g + 1), nr = len / per;
    if constexpr (nr <= 8) {
      if (!held && cols_n == len) {
        for (i64 i = first - 1; i < last; ++i) held_row<nr, conjugated(E)>(fr, rs, i);
        held = true;
      }
    }
  });
  if (held) return;
  // Other lengths: the entries of a row two at a time, an odd last one alone.
  for (i64 i = first - 1; i < last; ++i) {
    const i64 p0 = rs.first(i), cnt = rs.count(i);
    T* ci = fr.cm.row(i);
    auto t_of = [&](i64 p) VEK_INLINE_LAMBDA { return mul(conj_if<conjugated(E)>(load(values, p)), fr.alpha); };
    auto b_of = [&](i64 p) VEK_INLINE_LAMBDA { return fr.bm.row(static_cast<i64>(load(column_indices, p))); };
    i64 p = p0;
    for (; p + 1 < p0 + cnt; p += 2) add_row_terms2(ci, b_of(p), b_of(p + 1), cols_n, t_of(p), t_of(p + 1));
    if (p < p0 + cnt) add_row_term(ci, b_of(p), cols_n, t_of(p));
  }
}

// ---------------------------------------------------------------------------------------------
// tg, cg, tt, ct: row j of A scattered into the rows of C its columns name; C has k rows
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E, part P, bool Unit>
void scatter_rows(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_band(CSR0_MM_BAND_START(k), [&](const frame<T, I>& fr, const zero_based_rows<I>& rs) VEK_INLINE_LAMBDA {
    for (i64 j = 0; j < fr.rows_m; ++j) {
      const i64 p0 = rs.first(j), cnt = rs.count(j);
      const T* bj = fr.bm.row(j) + fr.c0;
      for (i64 p = p0; p < p0 + cnt; ++p) {
        const i64 q = static_cast<i64>(load(fr.cols, p));
        if (!uses<P>(q, j)) continue;
        const T w = conj_if<conjugated(E)>(load(fr.values, p));
        T* cq = fr.cm.row(q) + fr.c0;
        for (i64 cc = 0; cc < fr.len; ++cc) store(cq, cc, add(load(cq, cc), mul(mul(fr.alpha, load(bj, cc)), w)));
      }
      if constexpr (Unit) add_unit_term(fr.cm.row(j) + fr.c0, bj, fr.len, fr.alpha);
    }
  });
}
template <class T, class B, entries E>
VEK_INLINE void transposed_general(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  scatter_rows<T, B, E, part::all, false>(CSR_MM_PAR_ARGS);
}
template <class T, class B, entries E, uplo U, diag D>
VEK_INLINE void transposed_triangular(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  scatter_rows<T, B, E, triangle(U, D), is_unit(D)>(CSR_MM_PAR_ARGS);
}

// ---------------------------------------------------------------------------------------------
// nt, st: row i of C from row i of A
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E, uplo U, diag D>
void triangular(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  start_band(CSR0_MM_BAND_START(m), [&](const frame<T, I>& fr, const zero_based_rows<I>& rs) VEK_INLINE_LAMBDA {
    for (i64 i = 0; i < fr.rows_m; ++i) {
      own_terms<triangle(U, D), conjugated(E)>(fr, rs, i);
      if constexpr (is_unit(D)) add_unit_term(fr.cm.row(i) + fr.c0, fr.bm.row(i) + fr.c0, fr.len, fr.alpha);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// ns, cs, nh, th (Mirror: mirrors added) and na, ca (mirrors subtracted): one stored triangle
// ---------------------------------------------------------------------------------------------
enum class mirror { added, subtracted };

// Own: the own terms use conj(v); MirrorConj: the added mirrors use conj(v) (the subtracted ones
// use the own term's w).
template <class T, class B, mirror Mi, bool Own, bool MirrorConj, uplo U, diag D>
void one_triangle(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr part strict = strict_part(U);
  // The own terms: the strict triangle, and the stored diagonal for a non-unit symmetric or
  // Hermitian kind.
  constexpr part own = Mi == mirror::added && !is_unit(D) ? triangle(U, diag::non_unit) : strict;
  start_band(CSR0_MM_BAND_START(m), [&](const frame<T, I>& fr, const zero_based_rows<I>& rs) VEK_INLINE_LAMBDA {
    for (i64 i = 0; i < fr.rows_m; ++i) own_terms<own, Own>(fr, rs, i);
    for (i64 j = 0; j < fr.rows_m; ++j) {
      const i64 p0 = rs.first(j), cnt = rs.count(j);
      const T* bj = fr.bm.row(j) + fr.c0;
      for (i64 p = p0; p < p0 + cnt; ++p) {
        const i64 q = static_cast<i64>(load(fr.cols, p));
        if (!uses<strict>(q, j)) continue;
        T* cq = fr.cm.row(q) + fr.c0;
        const T v = load(fr.values, p);
        if constexpr (Mi == mirror::added) {
          const T u = conj_if<MirrorConj>(v);
          for (i64 cc = 0; cc < fr.len; ++cc) store(cq, cc, add(load(cq, cc), mul(u, mul(fr.alpha, load(bj, cc)))));
        } else {
          const T t = mul(conj_if<Own>(v), fr.alpha);
          for (i64 cc = 0; cc < fr.len; ++cc) store(cq, cc, sub(load(cq, cc), mul(load(bj, cc), t)));
        }
      }
      if constexpr (Mi == mirror::added && is_unit(D)) add_unit_term(fr.cm.row(j) + fr.c0, bj, fr.len, fr.alpha);
    }
  });
}
// ns (as stored) and cs (conjugated): own and mirror terms alike.
template <class T, class B, entries E, uplo U, diag D>
VEK_INLINE void symmetric(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  one_triangle<T, B, mirror::added, conjugated(E), conjugated(E), U, D>(CSR_MM_PAR_ARGS);
}
// nh (trans::n: own as stored, mirrors conjugated) and th (trans::t: the other way round).
template <class T, class B, trans Op, uplo U, diag D>
VEK_INLINE void hermitian(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  one_triangle<T, B, mirror::added, opt::transposes(Op), !opt::transposes(Op), U, D>(CSR_MM_PAR_ARGS);
}
// na (as stored) and ca (conjugated): the strict triangle minus its mirror.
template <class T, class B, entries E, uplo U>
VEK_INLINE void antisymmetric(CSR_MM_PAR_PARAMS(T, typename B::index)) {
  one_triangle<T, B, mirror::subtracted, conjugated(E), conjugated(E), U, diag::unit>(CSR_MM_PAR_ARGS);
}

// ---------------------------------------------------------------------------------------------
// nd_n, cd_n (stored diagonal) and nd_u (through the core's axpy): sequential, rows 0..m-1
// ---------------------------------------------------------------------------------------------
template <class T, class B, entries E>
void stored_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 rows_m = load(m), cols_n = load(n);
  const dense<T> cm{c, static_cast<i64>(load(ldc))};
  if (rows_m < 1 || cols_n < 1) return;
  beta_pass_rows<T>(0, rows_m, 0, cols_n, load(beta), cm);
  const frame<T, I> fr{0, cols_n, rows_m, load(alpha), values, column_indices,
                       dense<const T>{b, static_cast<i64>(load(ldb))}, cm};
  const zero_based_rows<I> rs(row_begin, row_end);
  for (i64 i = 0; i < rows_m; ++i) own_terms<part::diagonal, conjugated(E)>(fr, rs, i);
}

template <class T, class B>
void unit_diagonal(CSR_MM_SEQ_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  const i64 rows_m = load(m), cols_n = load(n);
  if (rows_m < 1) return;
  const dense<T> cm{c, static_cast<i64>(load(ldc))};
  const dense<const T> bm{b, static_cast<i64>(load(ldb))};
  beta_pass_rows<T>(0, rows_m, 0, cols_n, load(beta), cm);
  const I one = 1;
  for (i64 i = 0; i < rows_m; ++i) diagonal::core_axpy(n, alpha, bm.row(i), &one, cm.row(i));
}

}  // namespace vek::csr::row_major

// Both builds of one zero-based kernel: VEK_CSR0_MM_PAR(t, code, kernel, flags...) exports
// vek_spblas_qj_<t>csr0<code>__mmout_par and vek_spblas_lp64_qj_<t>csr0<code>__mmout_par.
#define VEK_CSR0_MM_EXPORT_ONE(prefix, B, mode, t, code, kernel, ...)                         \
  VEK_API void prefix##t##csr0##code##__mmout_##mode(                                     \
      VEK_CSR_PARAMS_mm_##mode(VEK_CSR_VALUE_##t, B::index)) {                            \
    kernel<VEK_CSR_VALUE_##t, B __VA_OPT__(, ) __VA_ARGS__>(VEK_CSR_ARGS_mm_##mode);       \
  }
#define VEK_CSR0_MM_EXPORT(mode, t, code, kernel, ...)                                                    \
  VEK_CSR0_MM_EXPORT_ONE(vek_spblas_qj_, ::vek::csr::build_ilp64, mode, t, code, kernel, __VA_ARGS__)     \
  VEK_CSR0_MM_EXPORT_ONE(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, mode, t, code, kernel, __VA_ARGS__)
#define VEK_CSR0_MM_PAR(t, code, kernel, ...) VEK_CSR0_MM_EXPORT(par, t, code, kernel, __VA_ARGS__)
#define VEK_CSR0_MM_SEQ(t, code, kernel, ...) VEK_CSR0_MM_EXPORT(seq, t, code, kernel, __VA_ARGS__)
