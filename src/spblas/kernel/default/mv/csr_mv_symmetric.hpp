// The mirrored CSR kinds: symmetric (ns, cs), Hermitian (nh, th) and anti-symmetric (na, ca)
// per-thread products y := beta*y + alpha*op(A)*x, where one triangle of A is stored and every
// strict-triangle entry (c, v) of row r stands both for A(r, c) and for its mirror A(c, r). Both
// families use them: columns are one-based (the one-based family) or zero-based (zero_based<B>),
// and an entry is classified by comparing its column with the row's own column number.
//
// All three kinds are one algorithm, mirrored_rows below; a kind only fixes the form of v used
// for each of the three roles of an entry and how the diagonal is made up:
//
//   kind  gather A(r,c)  scatter A(c,r)   diagonal     (csr_mv_hermitian.hpp and
//   ns    v              + v              stored / 1    csr_mv_antisymmetric.hpp hold the
//   cs    conj(v)        + conj(v)        stored / 1    other two kinds' tables)
//   nh    v              + conj(v)        stored / 1
//   th    conj(v)        + v              stored / 1
//   na    v              - v              0
//   ca    conj(v)        - conj(v)        0
//
// How the row's own value is summed and finished is the member's row_form (below): the stored-
// diagonal ns members and every stored-diagonal member of the one-based family sum the kept entries
// in one running sum (selective); the unit and anti-symmetric members sum the strict triangle in
// the positional lanes of their value type (grouped); the stored-diagonal cs, nh and th members of
// the zero-based family sum strict triangle and diagonal in those lanes and finish as
// y_r - alpha*(-s) (grouped_negated).
//
// Every call is a scatter kind: it first runs the beta pass over the n (fourth argument) elements
// of the y it is given, then adds the rows of its range into y at the rows and, mirrored, at the
// columns of their strict-triangle entries. Concurrent calls of one product therefore each need a
// private y, summed by the caller afterwards; the caller decides which beta each call gets. The
// lower-triangle members on whole vectors take the beta pass along the rows instead (each element
// scaled just before the first row that may touch it, beta_by_rows in csr_mv_common.hpp): the same
// one operation on every element before anything else, one sweep over y instead of two.
//
// ---------------------------------------------------------------------------------------------
// x and y of the nsun members: windows that start at element range_first
// ---------------------------------------------------------------------------------------------
//
// The nsun members (operation n, symmetric, upper triangle, stored diagonal: s, d, c, z, both
// builds) address x and y as windows, every other member of these kinds as whole vectors:
//
//   - element j of x or y (j a row or a column number) is at offset j - range_first of the array
//     passed, so the caller passes x and y already advanced by range_first - 1 elements;
//   - the beta pass covers the first n' elements of the y passed, n' being the fourth argument,
//     and the caller passes n' = n - range_first + 1 (n the order of A): the window then holds
//     exactly the elements range_first..n;
//   - the row arrays are addressed as in every other kind (absolute row numbers, positions
//     relative to row_begin[0]).
//
// The row pass of an nsun call touches only elements range_first..n: its rows lie in the range,
// the strict-triangle columns lie above their rows, diagonal entries sit on them, and entries of
// the lower triangle are skipped without reading x at their column. So, with n' as above, no call
// reads or writes outside its windows, before or past them, and a window of n - range_first + 1
// elements is a complete private output for a share. With range_first = 1 the windows are the
// whole vectors and the call is the plain product.
//
// The same convention holds in both builds. A calling layer that splits an nsun product gives each
// share [f, l] the windows x + f - 1 and a private y of n - f + 1 elements with n' = n - f + 1, and
// adds that window into y[f-1 .. n-1] afterwards.
//
// ---------------------------------------------------------------------------------------------
// Entries outside the used triangle
// ---------------------------------------------------------------------------------------------
//
// Stored diagonal entries (unit-diagonal and anti-symmetric members) and entries of the other
// triangle (every member) are not part of A. They are skipped, never summed and subtracted again,
// so a full matrix stored with both triangles is valid input and a NaN or an infinity there never
// reaches y. The selective members (row_form below) read neither the value of such an entry nor x
// at its column. The grouped members still sum a row with the unrolled positional partial sums of
// their value type: an entry keeps its offset in the row, and an
// excluded one adds nothing to its partial sum (within whole groups its product is formed and
// replaced by +0, which leaves a partial sum that starts at +0 unchanged bit for bit), so a row
// without excluded entries gets the same bits as the two-sweep add-and-subtract formulation, in
// both builds (that formulation subtracts a total of +0 from such a row, whichever finishing
// order its build has).
#pragma once

#include "spblas/kernel/default/mv/csr_mv_common.hpp"

namespace vek::csr::mirrored {

// How the diagonal of A is made up.
enum class diagonal {
  stored,  // the stored diagonal entries, each one counted
  unit,    // every diagonal element is 1; stored diagonal entries are excluded
  zero,    // the diagonal is zero (anti-symmetric); stored diagonal entries are excluded
};

// The roles of one stored value v: the gather form (v in row r's own sum, also for a diagonal
// entry), the scatter form (v mirrored into y at its column) and whether the mirror is subtracted.
template <bool GatherConj, bool ScatterConj, bool ScatterSubtracts>
struct pattern {
  template <class T> static T gather(T v) { return conj_if<GatherConj>(v); }
  template <class T> static T scatter(T v) { return conj_if<ScatterConj>(v); }
  template <class T> static T mirror(T y, T term) {
    if constexpr (ScatterSubtracts) return sub(y, term);
    else return add(y, term);
  }
};

// How a member forms the row's own value y_r (the mirrors are the same in every form).
enum class row_form {
  // One sweep over the kept entries (strict triangle and stored diagonal), one running sum in
  // storage order: y_r + alpha*s. The ns stored-diagonal members of both families and the
  // stored-diagonal members of the one-based family.
  selective,
  // The positional lanes of the value type (lane_scheme, csr_mv_common.hpp) over the strict
  // triangle: y_r + alpha*s, then + alpha*x_r for a unit diagonal. The unit and anti-symmetric
  // members.
  grouped,
  // The positional lanes over the strict triangle and the stored diagonal, finished as
  // y_r - alpha*(-s). The cs, nh and th stored-diagonal members of the zero-based family
  // (family_rules::mirrored_stored).
  grouped_negated,
};

// The form of a stored-diagonal member whose gather form is not the plain stored value (cs, nh,
// th): the family's rule. The ns members always take the selective sweep.
template <class B>
inline constexpr row_form stored_form =
    family_rules<B>::mirrored_stored == stored_diagonal_rows::grouped_negated ? row_form::grouped_negated
                                                                              : row_form::selective;

// One call over the rows range_first..range_last. Windowed: the nsun addressing above. Element
// offsets are formed at 64 bits (the column widened before the shift is taken off), so that the
// shift becomes part of the address: row r is element r - row_shift, column c element c - col_shift.
template <class T, class B, class P, uplo U, diagonal D, row_form F, bool Windowed>
void mirrored_rows(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  using I = typename B::index;
  constexpr int Base = column_base<B>;
  static_assert(F != row_form::grouped_negated || D == diagonal::stored);
  static_assert(F != row_form::selective || D == diagonal::stored);
  // Lower triangle on whole vectors: a row touches y only at its own element and before it, so the
  // beta pass runs along the rows (beta_by_rows); otherwise it comes first.
  constexpr bool beta_along_rows = is_lower(U) && !Windowed;
  const beta_by_rows<T, I> scale(load(n), load(beta), y);
  const I first = load(range_first), last = load(range_last);
  if (!beta_along_rows || last < first) scale.before(load(n));
  if (last < first) return;
  if constexpr (beta_along_rows) scale.before(static_cast<i64>(first) - 1);
  const T a = load(alpha);
  const rows<I> rw(row_begin, row_end);
  const i64 row_shift = Windowed ? static_cast<i64>(first) : i64{1};
  const i64 col_shift = row_shift - 1 + Base;

  // The mirror of a strict-triangle entry (c, v) of a row: y_c := y_c +- scatter(v)*w, with
  // w = alpha*x_r. Each target is read, updated and stored before the next entry, so a column
  // repeated within a row counts once per occurrence.
  auto mirror_into_y = [&](I c, T v, T w) {
    const i64 at = static_cast<i64>(c) - col_shift;
    store(y, at, P::mirror(load(y, at), mul(P::scatter(v), w)));
  };

  for (I r = first; r <= last; ++r) {
    if constexpr (beta_along_rows) scale.row(static_cast<i64>(r) - 1);
    const I p0 = rw.first(r), k = rw.count(r);
    const I rc = column_of_row<Base>(r);  // the row's own column number
    const T w = mul(a, load(x, static_cast<i64>(r) - row_shift));
    T s = zero_of<T>();
    if constexpr (F == row_form::selective) {
      // One sweep, one partial sum in storage order, mirrors interleaved in the same order.
      const I end = p0 + k;
      for (I p = p0; p < end; ++p) {
        const I c = load(column_indices, p);
        if (strictly_inside<U>(c, rc)) {
          const T v = load(values, p);
          s = add(s, mul(P::gather(v), load(x, static_cast<i64>(c) - col_shift)));
          mirror_into_y(c, v, w);
        } else if (c == rc) {
          s = add(s, mul(P::gather(load(values, p)), load(x, static_cast<i64>(r) - row_shift)));
        }
      }
    } else {
      // The positional partial sums of the value type over the kept entries, the mirrors in
      // storage order in the same sweep (they never touch y_r).
      constexpr int G = lane_scheme<T>::group, L = lane_scheme<T>::lanes;
      auto kept = [&](I c) VEK_INLINE_LAMBDA {
        if constexpr (D == diagonal::stored) return strictly_inside<U>(c, rc) || c == rc;
        else return strictly_inside<U>(c, rc);
      };
      I p = p0;
      const I end = p0 + k;
      if (k >= G) {
        T lane[L];
        for (int j = 0; j < L; ++j) lane[j] = zero_of<T>();
        const I groups_end = p0 + (k - k % G);
        // Unrolled over the group so that the partial sums live in registers; an excluded entry's
        // product is replaced by +0 rather than branched around (same bits: a partial sum that
        // starts at +0 never becomes -0, and s + 0 = s for every other s).
        for (; p < groups_end; p += G) {
#pragma GCC unroll 8
          for (int j = 0; j < G; ++j) {
            const I c = load(column_indices, p + j);
            const T v = load(values, p + j);
            const T term = mul(P::gather(v), load(x, static_cast<i64>(c) - col_shift));
            lane[j % L] = add(lane[j % L], kept(c) ? term : zero_of<T>());
            if (strictly_inside<U>(c, rc)) mirror_into_y(c, v, w);
          }
        }
        s = join_lanes<T, L>(lane);
      }
      for (; p < end; ++p) {
        const I c = load(column_indices, p);
        if (kept(c)) {
          const T v = load(values, p);
          s = add(s, mul(P::gather(v), load(x, static_cast<i64>(c) - col_shift)));
          if (strictly_inside<U>(c, rc)) mirror_into_y(c, v, w);
        }
      }
    }
    const i64 at = static_cast<i64>(r) - row_shift;
    T yr;
    if constexpr (F == row_form::grouped_negated) {
      yr = sub(load(y, at), mul(a, neg(s)));
    } else {
      yr = add(load(y, at), mul(a, s));
      if constexpr (D == diagonal::unit) yr = add(yr, w);
    }
    store(y, at, yr);
  }
  if constexpr (beta_along_rows) scale.after(static_cast<i64>(last));
}

// The symmetric members: ns (entries as stored) and cs (conjugated), lower or upper, stored or
// unit diagonal. Only nsun takes windows.
template <class T, class B, entries E, uplo U, diag D>
void symmetric_rows(CSR_MV_PAR_PARAMS(T, typename B::index)) {
  constexpr bool C = conjugated(E);
  constexpr row_form F = is_unit(D) ? row_form::grouped : C ? stored_form<B> : row_form::selective;
  mirrored_rows<T, B, pattern<C, C, false>, U, is_unit(D) ? diagonal::unit : diagonal::stored, F,
                !C && !is_lower(U) && !is_unit(D)>(CSR_MV_PAR_ARGS);
}

}  // namespace vek::csr::mirrored
