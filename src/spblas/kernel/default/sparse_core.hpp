// The format-neutral sparse core: what the COO kernels (coo/) share with the one-based CSR kernels
// and what every entry-list format adds to it.
//
// From the CSR core (csr_common.hpp) it takes the named flags of the kinds (entries, uplo, diag),
// the triangle rule (in_triangle, strictly_inside) and the integer builds; it adds
//
//   - the COO build records: the CSR records plus the rounding choices of the entry-list kernels,
//     each a named flag read with `if constexpr` where it matters;
//   - index_base (zero- or one-based indices) and coo_entries<T, I>, the three parallel arrays of a
//     COO matrix with the element of a vector that an index names, the offset formed in 64 bits;
//   - the kinds as one record (which entries a kind admits, how an admitted off-diagonal entry is
//     mirrored) so that the kind logic is written once, for every kind;
//   - the unit-diagonal term and the core's axpy of the unit diagonal kinds.
//
// Floating-point order: every product and sum is one rounded IEEE operation in the value type,
// nothing fused (the tree builds with -ffp-contract=off); complex products are vek::mul,
// (ar*br - ai*bi, ar*bi + ai*br), sums part by part.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "spblas/kernel/default/csr_common.hpp"
#include "spblas/kernel/default/mv/csr_mv_diagonal.hpp"

namespace vek::sparse {

// The columns (bit j-1 for column j of the range, counted from range_first) in which a same-row
// pair of the general work-copy matrix-matrix kinds adds the second entry's term first, by value
// letter and width of the range; every column not listed adds the first entry's term first.
struct work_copy_pair_rule {
  char value;
  int width;
  std::uint32_t columns;
};

template <class T>
inline constexpr char value_letter = std::is_same_v<T, float> ? 's' : std::is_same_v<T, double> ? 'd'
                                     : std::is_same_v<T, vek_complex8>                         ? 'c'
                                                                                                : 'z';

namespace flags {
using csr::flags::diag;
using csr::flags::entries;
using csr::flags::uplo;
using csr::flags::conjugated;
using csr::flags::is_lower;
using csr::flags::is_unit;

// How the row and column indices of the entries count: from 0 (coo0, layout letter c) or from 1
// (coo1, layout letter f).
enum class index_base : std::uint8_t { zero, one };

// Which stored entries a kind uses: every one, those with row = column, or those of the kind's
// triangle (csr::in_triangle with the kind's uplo and diag, strictly for a unit or zero diagonal).
enum class admit : std::uint8_t { all, diagonal, triangle };
// How an admitted strictly off-diagonal entry also stands for its mirror a(c, r): not at all, with
// the same value (symmetric), the negated value (antisymmetric: its diagonal is zero, so diagonal
// entries are never admitted) or the conjugated value (Hermitian).
enum class mirror : std::uint8_t { none, plain, negated, conjugated };
// The entries a call takes: all entry_count of them, or the one-based positions range_first to
// range_last.
enum class share : std::uint8_t { all_entries, positions };

struct kind {
  admit admitted;
  mirror mirrored;
};
inline constexpr kind general{admit::all, mirror::none};
inline constexpr kind diagonal{admit::diagonal, mirror::none};
inline constexpr kind triangular{admit::triangle, mirror::none};
inline constexpr kind symmetric{admit::triangle, mirror::plain};
inline constexpr kind hermitian{admit::triangle, mirror::conjugated};
inline constexpr kind antisymmetric{admit::triangle, mirror::negated};

VEK_INLINE constexpr bool is_mirrored(kind k) { return k.mirrored != mirror::none; }
// The kind uses stored diagonal entries: general and diagonal kinds always, triangle kinds with a
// stored diagonal, never an antisymmetric kind.
VEK_INLINE constexpr bool uses_diagonal(kind k, diag d) {
  return k.admitted != admit::triangle || (!is_unit(d) && k.mirrored != mirror::negated);
}
}  // namespace flags
using namespace flags;

// ---------------------------------------------------------------------------------------------
// Builds
// ---------------------------------------------------------------------------------------------
//
// The COO kernels run the same loops in both builds; where they group a product differently the
// flag below says which grouping each build takes.
struct build_ilp64 : csr::build_ilp64 {
  // Strictly off-diagonal entries of the symmetric, Hermitian and antisymmetric matrix-vector
  // kinds: true forms each term as w*(alpha*x), false as (w*alpha)*x with w*alpha once per entry.
  static constexpr bool coo_mv_mirror_scales_x_first = true;
  // Entries of the unit-diagonal triangular matrix-vector kinds: true v*(alpha*x), false
  // (v*alpha)*x.
  static constexpr bool coo_mv_unit_triangle_scales_x_first = true;
  // The real general, diagonal and triangular matrix-vector loops take two entries per turn (the
  // second entry's element of y is read after the first is written back: no result changes).
  static constexpr int coo_mv_real_entries_per_turn = 2;
  // Strictly off-diagonal entries of the symmetric and Hermitian matrix-matrix kinds: true forms
  // each term as w*(alpha*b), false as (alpha*w)*b with alpha*w once per entry and column.
  static constexpr bool coo_mm_mirror_scales_x_first = true;
  // Two entries of one position pair in the same row (general matrix-matrix kinds, entry-pair
  // order): true (c + p2) + p1, false (p1 + p2) + c.
  static constexpr bool coo_mm_pair_joins_c_first = true;
  // The work-copy kinds' same-row pairs: the columns that add the second entry's term first.
  static constexpr work_copy_pair_rule coo_mm_work_copy_second_first[] = {
      {'s', 6, 0x30}, {'s', 9, 0x100}, {'s', 10, 0x300}, {'d', 9, 0x100}, {'c', 9, 0x100},
      {'z', 2, 0x3},  {'z', 4, 0xf},   {'z', 6, 0x3f},   {'z', 8, 0xff},  {'z', 9, 0x1ff}, {'z', 10, 0x3ff}};
};

struct build_lp64 : csr::build_lp64 {
  static constexpr bool coo_mv_mirror_scales_x_first = false;
  static constexpr bool coo_mv_unit_triangle_scales_x_first = false;
  static constexpr int coo_mv_real_entries_per_turn = 1;
  static constexpr bool coo_mm_mirror_scales_x_first = false;
  static constexpr bool coo_mm_pair_joins_c_first = false;
  static constexpr work_copy_pair_rule coo_mm_work_copy_second_first[] = {{'-', 0, 0}};  // none
};

// The second-first columns of a range of the given width in build B, value type T.
template <class T, class B>
inline std::uint32_t work_copy_second_first(i64 width) {
  for (const work_copy_pair_rule& r : B::coo_mm_work_copy_second_first)
    if (r.value == value_letter<T> && r.width == width) return r.columns;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// COO entries
// ---------------------------------------------------------------------------------------------
//
// Entry p (zero-based position) is values[p] at row rows[p], column cols[p], counted from the
// base. Indices are read at the build's width and compared as stored; the element that an index
// names is reached through an offset formed in 64 bits (the 32-bit build sign-extends), so that
// subtracting a one-based index's 1 becomes part of the address.
template <class T, class I, index_base Base>
struct coo_entries {
  const T* values;
  const I* rows;
  const I* cols;

  static constexpr i64 base = Base == index_base::one ? 1 : 0;

  VEK_INLINE I row(I p) const { return load(rows, p); }
  VEK_INLINE I col(I p) const { return load(cols, p); }
  template <entries E>
  VEK_INLINE T value(I p) const {
    return conj_if<conjugated(E)>(load(values, p));
  }
  // The zero-based element of a vector that index i names.
  VEK_INLINE static i64 element(I i) { return static_cast<i64>(i) - base; }
};

// Whether entry (r, c) is used by kind K with triangle U and diagonal D.
template <kind K, uplo U, diag D, class I>
VEK_INLINE bool admits(I r, I c) {
  if constexpr (K.admitted == admit::all) {
    return true;
  } else if constexpr (K.admitted == admit::diagonal) {
    return c == r;
  } else if constexpr (uses_diagonal(K, D)) {
    return csr::in_triangle<U, diag::non_unit>(c, r);
  } else {
    return csr::strictly_inside<U>(c, r);
  }
}

// ---------------------------------------------------------------------------------------------
// The COO entry loop
// ---------------------------------------------------------------------------------------------
//
// The update of one vector y (a column of C in the matrix-matrix kinds) from one vector x (the
// column of B) by entry p, for every kind. Entries the kind does not admit are skipped after the
// comparison of their indices; their value and the elements their indices name are never read.
// With v the value (conjugated when E says so), r its row and c its column:
//
//   - no mirror, or a diagonal entry: y(r) += (v*alpha)*x(c), or v*(alpha*x(c)) when G is x_first
//     and the entry strictly off the diagonal (the unit triangular kinds);
//   - a strictly off-diagonal entry of a mirrored kind: y(r) += T(v, x(c)), written back, then
//     y(c) +=/-= T(w, x(r)), read after that write, w = conj(v) (Hermitian) or v; T(w, z) is
//     w*(alpha*z) (x_first) or (w*alpha)*z (value_first, v*alpha formed once for both terms when
//     w = v).
enum class grouping : std::uint8_t { value_first, x_first };

// How the elements of a vector are spaced: one apart (a vector, a column of a column-major
// matrix) or ld apart (a column of a row-major matrix). The offset is formed in 64 bits.
struct unit_stride {
  VEK_INLINE constexpr i64 operator()(i64 i) const { return i; }
};
struct row_stride {
  i64 ld;
  VEK_INLINE i64 operator()(i64 i) const { return i * ld; }
};

template <class T, class I, kind K, index_base Base, entries E, uplo U, diag D, grouping G>
struct entry_step {
  using entries_t = coo_entries<T, I, Base>;

  template <class SY>
  VEK_INLINE static void add_to(T* y, SY sy, i64 i, T term) {
    store(y, sy(i), add(load(y, sy(i)), term));
  }

  // Entry p's row, column and value (conjugated when E says so), when the kind admits it; its
  // value is not read otherwise.
  VEK_INLINE static bool take(const entries_t& A, I p, I& r, I& c, T& v) {
    r = A.row(p), c = A.col(p);
    if (!admits<K, U, D>(r, c)) return false;
    v = A.template value<E>(p);
    return true;
  }

  // The updates of an admitted entry (r, c, v) on the vectors x and y.
  template <class SX, class SY>
  VEK_INLINE static void update(I r, I c, T v, T a, const T* x, SX sx, T* y, SY sy) {
    const i64 yr = entries_t::element(r), xc = entries_t::element(c);
    if constexpr (!is_mirrored(K)) {
      if constexpr (G == grouping::x_first)
        add_to(y, sy, yr, mul(v, mul(a, load(x, sx(xc)))));
      else
        add_to(y, sy, yr, mul(mul(v, a), load(x, sx(xc))));
    } else {
      if constexpr (uses_diagonal(K, D)) {
        if (c == r) {
          add_to(y, sy, yr, mul(mul(v, a), load(x, sx(yr))));
          return;
        }
      }
      const T x_c = load(x, sx(xc)), x_r = load(x, sx(yr));
      // The mirror's value: v itself, or conj(v) (Hermitian).
      const T w = K.mirrored == mirror::conjugated ? conj(v) : v;
      T mirrored;
      if constexpr (G == grouping::x_first) {
        add_to(y, sy, yr, mul(v, mul(a, x_c)));
        mirrored = mul(w, mul(a, x_r));
      } else {
        const T va = mul(v, a);
        add_to(y, sy, yr, mul(va, x_c));
        mirrored = K.mirrored == mirror::conjugated ? mul(mul(w, a), x_r) : mul(va, x_r);
      }
      if constexpr (K.mirrored == mirror::negated)
        store(y, sy(xc), sub(load(y, sy(xc)), mirrored));
      else
        add_to(y, sy, xc, mirrored);
    }
  }

  template <class SX, class SY>
  VEK_INLINE static void apply(const entries_t& A, I p, T a, const T* x, SX sx, T* y, SY sy) {
    I r, c;
    T v;
    if (take(A, p, r, c, v)) update(r, c, v, a, x, sx, y, sy);
  }
};

// Positions p0 .. end-1 in increasing order, Turn entries per loop turn (1 or 2): the second
// entry's element of y is read after the first's is written, so every turn width gives the result
// of a plain loop.
template <class T, class I, kind K, index_base Base, entries E, uplo U, diag D, grouping G, int Turn,
          class SX = unit_stride, class SY = unit_stride>
inline void entry_pass(const coo_entries<T, I, Base>& A, I p0, I end, T a, const T* x, T* y, SX sx = {}, SY sy = {}) {
  using step = entry_step<T, I, K, Base, E, U, D, G>;
  I p = p0;
  if constexpr (Turn == 2) {
    for (; end - p >= 2; p += 2) {
      step::apply(A, p, a, x, sx, y, sy);
      step::apply(A, p + 1, a, x, sx, y, sy);
    }
  }
  for (; p < end; ++p) step::apply(A, p, a, x, sx, y, sy);
}

// ---------------------------------------------------------------------------------------------
// The unit diagonal
// ---------------------------------------------------------------------------------------------

// y[i] := y[i] + alpha*x[i] for i = 0 .. m-1; nothing when m <= 0. Eight elements per turn, then
// the rest; every element is updated once, so the split changes no result.
template <class T, class I, class SX = unit_stride, class SY = unit_stride>
inline void unit_term(I m, T a, const T* x, T* y, SX sx = {}, SY sy = {}) {
  i64 i = 0;
  const i64 n = m;
  const auto one = [&](i64 e) VEK_INLINE_LAMBDA { store(y, sy(e), add(load(y, sy(e)), mul(a, load(x, sx(e))))); };
  for (; i + 8 <= n; i += 8) static_for<8>([&](auto k) VEK_INLINE_LAMBDA { one(i + k); });
  for (; i < n; ++i) one(i);
}

// The core's axpy of the value type and the build's integer width, y(1..m) += alpha*x(1..m).
using csr::diagonal::core_axpy;

}  // namespace vek::sparse

// The template arguments that the letters of a COO kernel's name stand for (coo/coo_members.hpp).
#define VEK_COO_KIND_g ::vek::sparse::general
#define VEK_COO_KIND_d ::vek::sparse::diagonal
#define VEK_COO_KIND_a ::vek::sparse::antisymmetric
#define VEK_COO_KIND_h ::vek::sparse::hermitian
#define VEK_COO_KIND_s ::vek::sparse::symmetric
#define VEK_COO_KIND_t ::vek::sparse::triangular
#define VEK_COO_ENTRIES_n ::vek::sparse::entries::as_stored
#define VEK_COO_ENTRIES_s ::vek::sparse::entries::conjugated
#define VEK_COO_UPLO_l ::vek::sparse::uplo::lower
#define VEK_COO_UPLO_u ::vek::sparse::uplo::upper
#define VEK_COO_UPLO__ ::vek::sparse::uplo::lower  /* no triangle: not read */
#define VEK_COO_DIAG_n ::vek::sparse::diag::non_unit
#define VEK_COO_DIAG_u ::vek::sparse::diag::unit
#define VEK_COO_DIAG__ ::vek::sparse::diag::non_unit  /* no diagonal letter: not read */
#define VEK_COO_BASE_0 ::vek::sparse::index_base::zero
#define VEK_COO_BASE_1 ::vek::sparse::index_base::one

namespace vek::sparse {

// ---------------------------------------------------------------------------------------------
// Row sums over a list walked either way
// ---------------------------------------------------------------------------------------------
//
// The row sums of the CSR core (row_sum_q, row_sum_e of mv/csr_mv_common.hpp) over any list of
// terms: term(t) is the t-th term (t = 0 .. n-1) in the caller's walk order, forward or backward
// over a list of positions, so the same sums serve a row walked either way.
//
//   quad      four partial sums by t mod 4 over complete groups of four, ((P0 + P1) + P2) + P3,
//             then the rest one at a time; fewer than four terms: 0 plus each term;
//   even_odd  even and odd t over complete blocks of eight, even + odd, then the rest one at a
//             time; fewer than eight terms: 0 plus each term.
enum class sum_rule : std::uint8_t { quad, even_odd };

template <sum_rule S, class T, class I, class F>
VEK_INLINE T row_sum(I n, F&& term) {
  T s = zero_of<T>();
  I t = 0;
  if constexpr (S == sum_rule::quad) {
    if (n >= 4) {
      T a0 = zero_of<T>(), a1 = zero_of<T>(), a2 = zero_of<T>(), a3 = zero_of<T>();
      const I groups_end = n & ~I{3};
      for (; t < groups_end; t += 4) {
        a0 = add(a0, term(t));
        a1 = add(a1, term(t + 1));
        a2 = add(a2, term(t + 2));
        a3 = add(a3, term(t + 3));
      }
      s = add(add(add(a0, a1), a2), a3);
    }
  } else {
    if (n >= 8) {
      T even = zero_of<T>(), odd = zero_of<T>();
      const I blocks_end = n & ~I{7};
      for (; t < blocks_end; t += 2) {
        even = add(even, term(t));
        odd = add(odd, term(t + 1));
      }
      s = add(even, odd);
    }
  }
  for (; t < n; ++t) s = add(s, term(t));
  return s;
}

}  // namespace vek::sparse

// ---------------------------------------------------------------------------------------------
// DIA diagonals
// ---------------------------------------------------------------------------------------------
//
// The addressing of a matrix in one-based DIA storage: diagonal_count stored diagonals, diagonal d
// (one-based) with the offset offsets[d-1] (column minus row); the entry of row i of diagonal d is
// the element (d-1)*stride + (i-1) of the values. Offsets are read at the build's width and
// widened; every position and every bound derived from them is formed in 64 bits, so that neither
// build wraps for arrays of 2^31 elements or more or for offsets near the integer limits.
namespace vek::sparse {

template <class I>
struct dia_diagonals {
  const I* offsets;
  i64 count;
  i64 stride;

  dia_diagonals(const I* offs, const I* diagonal_count, const I* diagonal_stride)
      : offsets(offs), count(load(diagonal_count)), stride(load(diagonal_stride)) {}
  // The addressing alone, for the kernels that take positions instead of a count (the triangular
  // solves): count stays 0 and is not read.
  dia_diagonals(const I* offs, const I* diagonal_stride) : offsets(offs), count(0), stride(load(diagonal_stride)) {}
  // The offset of stored diagonal d (one-based).
  VEK_INLINE i64 offset(i64 d) const { return static_cast<i64>(load(offsets, d - 1)); }
  // The zero-based position in the values of row i (one-based) of stored diagonal d.
  VEK_INLINE i64 position(i64 d, i64 i) const { return (d - 1) * stride + (i - 1); }
};

}  // namespace vek::sparse

namespace vek::sparse {

// ---------------------------------------------------------------------------------------------
// BSR blocks
// ---------------------------------------------------------------------------------------------
//
// The addressing of a matrix in BSR storage: square lb x lb blocks one after another in the
// values, block row i (one-based) owning the positions begin[i-1] - base .. end[i-1] - base - 1,
// base = begin[0], so that pointer arrays counting from 0, from 1 or from anywhere read alike; the
// three-array form passes one pointer array as begin and, one entry further on, as end. A block
// row whose end is not above its begin owns no block. Block columns count from the column base (0
// or 1) and are returned zero-based. Integers are read at the build's width and widened: every
// position and element offset is formed in 64 bits, in both builds.
//
// Within a block, entry (r, c) (counted from 0) lies at r + c*lb (column-major, the one-based
// form) or r*lb + c (row-major, the zero-based form). A "line" of a block is its contiguous run,
// a column of a column-major block or a row of a row-major one: entry k of line L lies at
// L*lb + k whatever the layout.
enum class block_layout : std::uint8_t { column_major, row_major };

template <class I>
struct bsr_blocks {
  const I* columns;
  const I* begin;
  const I* end;
  i64 base;
  i64 lb;
  i64 column_base;

  bsr_blocks(const I* cols, const I* block_row_begin, const I* block_row_end, i64 block_size, i64 col_base)
      : columns(cols), begin(block_row_begin), end(block_row_end), base(load(block_row_begin)), lb(block_size),
        column_base(col_base) {}
  // The first position of block row i (one-based) and one past its last; first >= last: no block.
  VEK_INLINE i64 first(i64 i) const { return static_cast<i64>(load(begin, i - 1)) - base; }
  VEK_INLINE i64 last(i64 i) const { return static_cast<i64>(load(end, i - 1)) - base; }
  // The zero-based block column of the block at position p.
  VEK_INLINE i64 column(i64 p) const { return static_cast<i64>(load(columns, p)) - column_base; }
  // The element offset of the block at position p in the values.
  VEK_INLINE i64 values_at(i64 p) const { return p * (lb * lb); }
  // The offset of entry (r, c) within a block of the given layout.
  template <block_layout L>
  VEK_INLINE static i64 entry(i64 r, i64 c, i64 lb) {
    return L == block_layout::column_major ? r + c * lb : r * lb + c;
  }
};

}  // namespace vek::sparse

namespace vek::sparse {

// ---------------------------------------------------------------------------------------------
// Skyline profiles
// ---------------------------------------------------------------------------------------------
//
// The addressing of a matrix of order m in skyline storage: m profiles one after another in the
// values, profile i (one-based) running from pointers[i-1] - base to pointers[i] - base - 1,
// base = pointers[0], so that pointers counting from 0, from 1 or from anywhere read alike. A
// profile of length len >= 1 holds len - 1 off-diagonal elements, which belong to the indices
// i - len + 1 .. i - 1 of the other dimension, and then the diagonal. A profile whose end is not
// above its begin lies outside the storage form: it is read as empty, with no off-diagonal
// element and a missing diagonal, so that nothing outside the profiles is ever addressed.
// Pointers are read at the build's width and widened: every position is formed in 64 bits.
template <class I>
struct skyline_profiles {
  const I* pointers;
  i64 base;

  // Profile i: its first position in the values, its off-diagonal count, the index that its
  // first element belongs to (i - off, i itself when it holds none) and whether it ends with its
  // diagonal (at position start + off).
  struct profile {
    i64 start;
    i64 off;
    i64 first;
    bool has_diagonal;
  };

  explicit skyline_profiles(const I* skyline_pointers) : pointers(skyline_pointers), base(load(skyline_pointers)) {}

  VEK_INLINE profile operator()(i64 i) const {
    const i64 begin = static_cast<i64>(load(pointers, i - 1)) - base;
    const i64 len = static_cast<i64>(load(pointers, i)) - base - begin;
    const i64 off = len >= 1 ? len - 1 : 0;
    return profile{begin, off, i - off, len >= 1};
  }
};

}  // namespace vek::sparse
