// Tests of the GEMM panel packers shared by both precisions: the A packers (alpha folded in), the
// B packers of both kernel sets, and the packing entries for external callers.
//
// Every call is compared bit for bit, over the whole destination, with a plain model of the packed
// layouts: panel q at q*L, k-steps of one value per lane, lanes without a row and k-steps
// k .. k4-1 holding +0.0, and everything from the filled length of a panel up to L, and past the
// last panel, keeping its previous contents. Destinations start filled with a signalling-NaN
// pattern; sources end exactly at the end of their allocation (so AddressSanitizer sees any read
// past them) and their gap rows hold another NaN pattern, which must never reach a destination.
// Sources and destinations are read and written through memcpy only, so any byte placement is
// allowed. The reference BLAS checks, through products computed from the packed panels, that the
// orientations mean what the real and complex GEMMs mean by them.
//
// The tests are type-parameterised over a traits struct that a precision's test program defines
// and instantiates them with (GEMM_PACK_TESTS(Prefix, Traits)). The traits hold:
//   value, bits             the element type and its bit pattern type
//   untouched_bits          destinations before the call (a signalling NaN)
//   gap_bits                source elements outside the block
//   snan_bits               a signalling NaN to plant in sources
//   a_lanes                 rows in an A panel (4 or 8); B panels are always 4 columns
//   a_vyr_swaps             whether the vyr A panels hold rows 0, 2, 1, 3, 4, 6, 5, 7
//   ld_modulus              the leading-dimension residues swept (0 .. ld_modulus-1)
//   complex_even_ld         complex sources only take even residues
//   mixed_a_open_lanes      the real A of the mixed entry leaves lanes of missing rows open
//   src_offsets             source placements (bytes past a 16-byte boundary)
//   dst_offsets_a, _b, _ext destination placements of the A and B packers and the external entries
//   l_extras_a, l_extras_b  panel distances beyond the filled length of the A and B packers
//   ldp_extras              the same for the external entries
//   quiet_bit               the bit that quiets a signalling NaN
//   max_k                   depths 1 .. max_k in the packer sweeps
//   a_packers(), b_packers(), b_groups() (copyb?, copyb?_0, copyb?_1), ext_entries(), the named
//   exports (copyan() ... copyb_ext_vyr()), copy_fn / ext_fn / gemm_fn, gemm_name / cgemm_name,
//   precision (the name of the instantiation)
#ifndef VEK_TEST_GEMM_PACK_TESTING_HPP
#define VEK_TEST_GEMM_PACK_TESTING_HPP

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace gemm_pack_testing {

using vt::i64;

inline i64 round4(i64 k) { return (k + 3) / 4 * 4; }

template <class P>
using T = typename P::value;

template <class P>
T<P> untouched() {
  return std::bit_cast<T<P>>(P::untouched_bits);
}
template <class P>
T<P> gap() {
  return std::bit_cast<T<P>>(P::gap_bits);
}
template <class P>
T<P> snan() {
  return std::bit_cast<T<P>>(P::snan_bits);
}

// ---- sources ----

// count elements placed byte_offset past a 16-byte boundary, ending exactly where the allocation
// ends; every element starts as the gap pattern. Elements are read and written through memcpy, so
// any byte offset is allowed.
template <class P>
class Source {
 public:
  using V = T<P>;
  Source(size_t count, size_t byte_offset)
      : bytes_(byte_offset + count * sizeof(V)),
        raw_(static_cast<unsigned char*>(::operator new(bytes_ ? bytes_ : 1, std::align_val_t{16}))),
        data_(raw_ + byte_offset),
        count_(count) {
    for (size_t i = 0; i < count_; ++i) set(i, gap<P>());
  }
  ~Source() { ::operator delete(raw_, std::align_val_t{16}); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  const V* data() const { return reinterpret_cast<const V*>(data_); }
  V at(size_t i) const {
    V v;
    std::memcpy(&v, data_ + i * sizeof(V), sizeof v);
    return v;
  }
  void set(size_t i, V v) { std::memcpy(data_ + i * sizeof(V), &v, sizeof v); }

 private:
  size_t bytes_;
  unsigned char* raw_;
  unsigned char* data_;
  size_t count_;
};

// Source values: uniform in (-1, 1) with exact zeros of both signs mixed in, so that sign rules
// (alpha = -1, conjugation) are visible.
template <class P>
T<P> source_value(vt::Rng& rng, size_t i) {
  if (i % 7 == 3) return T<P>(0);
  if (i % 11 == 5) return -T<P>(0);
  return T<P>(rng.uniform());
}

// A stored matrix of rows x cols elements of `width` values each (1 real, 2 complex) with leading
// dimension ld values; the gap rows keep the gap pattern.
template <class P>
struct Stored {
  i64 rows, cols, ld, width;
  Source<P> src;
  Stored(i64 rows_, i64 cols_, i64 ld_, i64 width_, size_t byte_offset, vt::Rng& rng)
      : rows(rows_), cols(cols_), ld(ld_), width(width_), src(size_t(ld_ * (cols_ - 1) + width_ * rows_), byte_offset) {
    size_t n = 0;
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < width * rows; ++i) src.set(size_t(i + j * ld), source_value<P>(rng, n++));
  }
  T<P> at(i64 i, i64 j, i64 part = 0) const { return src.at(size_t(width * i + part + j * ld)); }
};

// A leading dimension of at least `need` values that is congruent to `residue` modulo m.
inline i64 lead(i64 need, int residue, int m) { return need + ((residue - need) % m + m) % m; }

// The residues swept for a real or complex source.
template <class P>
std::vector<int> residues(bool complex_src) {
  std::vector<int> r;
  for (int i = 0; i < P::ld_modulus; ++i)
    if (!(complex_src && P::complex_even_ld && i % 2 != 0)) r.push_back(i);
  return r;
}

// ---- the layout model ----

enum class shape { a_plain, a_vyr, b_plain, b_vyr };

inline bool is_a_shape(shape s) { return s == shape::a_plain || s == shape::a_vyr; }
template <class P>
i64 panel_lanes(shape s) {
  return is_a_shape(s) ? P::a_lanes : 4;
}

// Width of panel q of a block of n lanes: full panels and every A panel are as wide as their
// lanes; the partial B panel of e = n mod 4 columns is e wide (plain) or 2, 2, 4 (vyr).
template <class P>
i64 panel_width(shape s, i64 q, i64 n) {
  const i64 p = panel_lanes<P>(s);
  if (p * q + p <= n || is_a_shape(s)) return p;
  const i64 e = n % 4;
  return s == shape::b_plain ? e : e == 3 ? 4 : 2;
}

// The row of its panel that lane c holds (the order is its own inverse).
template <class P>
i64 row_of_lane(shape s, i64 c) {
  static constexpr i64 swapped[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  return s == shape::a_vyr && P::a_vyr_swaps ? swapped[c] : c;
}

// The packed block of n rows (or columns) and depth k with panel distance L: value(row, step) at
// q*L + w*l + c for the row held by lane c and step l < k, +0.0 elsewhere in the first w*k4
// elements of each panel, the rest of the `size` elements untouched.
template <class P, class F>
std::vector<T<P>> packed_model(i64 n, i64 k, i64 L, shape s, size_t size, F value) {
  std::vector<T<P>> e(size, untouched<P>());
  const i64 k4 = round4(k), p = panel_lanes<P>(s);
  for (i64 q = 0; p * q < n; ++q) {
    const i64 w = panel_width<P>(s, q, n);
    for (i64 l = 0; l < k4; ++l)
      for (i64 c = 0; c < w; ++c) {
        const i64 row = p * q + row_of_lane<P>(s, c);
        e[size_t(q * L + w * l + c)] = (l < k && row < n) ? value(row, l) : T<P>(0);
      }
  }
  return e;
}

// Compares every element but those marked free (whose contents are left open).
template <class V>
::testing::AssertionResult same_block(const std::vector<V>& expect, const vt::Guarded<V>& got,
                                      const std::vector<bool>& free = {}) {
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "written outside the destination";
  const std::vector<V> v = got.values();
  for (size_t i = 0; i < expect.size(); ++i)
    if (!(i < free.size() && free[i]) && !vt::same_bits(expect[i], v[i]))
      return ::testing::AssertionFailure() << "element " << i << " is " << vt::hex(v[i]) << ", expected "
                                           << vt::hex(expect[i]);
  return ::testing::AssertionSuccess();
}

// A destination of `size` values filled with the untouched pattern.
template <class P>
vt::Guarded<T<P>> destination(size_t size, size_t byte_offset = 0) {
  vt::Guarded<T<P>> d(size, byte_offset);
  d.assign(std::vector<T<P>>(size, untouched<P>()));
  return d;
}

template <class P>
std::vector<T<P>> all_untouched(size_t size) {
  return std::vector<T<P>>(size, untouched<P>());
}

template <class P>
size_t block_size(shape s, i64 n, i64 L) {
  const i64 p = panel_lanes<P>(s);
  return size_t((n + p - 1) / p * L + 8);
}

// ---- the packers ----

template <class P>
struct a_packer {
  const char* name;
  typename P::copy_fn* fn;
  bool transposed;
  shape lanes;
  bool copies_at_one;  // alpha = 1 moves the bits instead of multiplying
};

template <class P>
struct b_packer {
  const char* name;
  typename P::copy_fn* fn;
  bool transposed;
  shape widths;
};

template <class P>
struct ext_entry {
  const char* name;
  typename P::ext_fn* fn;
  bool is_a, vyr;
};

inline shape ext_shape(bool is_a, bool vyr) {
  return is_a ? (vyr ? shape::a_vyr : shape::a_plain) : (vyr ? shape::b_vyr : shape::b_plain);
}

template <class P>
struct layout_case {
  i64 rows, k;        // lanes of the block (rows of op(A) or columns of op(B)) and depth
  size_t src_offset;  // bytes past a 16-byte boundary
  int ld_residue;     // leading dimension modulo ld_modulus
  i64 L;              // panel distance
  T<P> alpha;
  size_t dst_offset = 0;
};

// One call of an A packer (rows = m) or a B packer (rows = n), checked against the model.
template <class P>
::testing::AssertionResult check_packer(typename P::copy_fn* fn, bool transposed, shape s, const layout_case<P>& c,
                                        uint64_t seed, bool exact_copy = false) {
  vt::Rng rng(seed);
  const bool is_a = is_a_shape(s);
  // op(X)(row, l): "N" A and "T" B store the rows down a column, the other two along a row.
  const bool rows_down = is_a != transposed;
  const i64 stored_rows = rows_down ? c.rows : c.k, stored_cols = rows_down ? c.k : c.rows;
  const Stored<P> st(stored_rows, stored_cols, lead(stored_rows, c.ld_residue, P::ld_modulus), 1, c.src_offset, rng);
  auto value = [&](i64 row, i64 l) {
    const T<P> x = rows_down ? st.at(row, l) : st.at(l, row);
    return is_a && !exact_copy ? c.alpha * x : x;
  };
  const size_t size = block_size<P>(s, c.rows, c.L);
  const auto expect = packed_model<P>(c.rows, c.k, c.L, s, size, value);
  auto dst = destination<P>(size, c.dst_offset);
  const i64 count1 = is_a ? c.rows : c.k, count2 = is_a ? c.k : c.rows, ld = st.ld, L = c.L;
  fn(&count1, &count2, st.src.data(), &ld, dst.data(), &L, is_a ? &c.alpha : nullptr);
  auto r = same_block(expect, dst);
  if (!r)
    r << " (rows " << c.rows << ", k " << c.k << ", ld " << ld << ", source +" << c.src_offset << ", destination +"
      << c.dst_offset << ", L " << c.L << ")";
  return r;
}

// ---- the external entries ----

template <class P>
struct ext_case {
  int32_t op;
  char trans;
  i64 lanes, k;  // A: m and k; B: n and k
  size_t src_offset;
  int ld_residue;  // of the leading dimension in values, modulo ld_modulus
  size_t dst_offset;
  i64 ldp_extra;  // the panel distance beyond the filled length
  T<P> ar = 0, ai = 0;  // alpha of B with op 4096
};

// Calls the entry with the case's geometry and compares every destination with the model.
template <class P>
::testing::AssertionResult check_ext(const ext_entry<P>& e, const ext_case<P>& c, uint64_t seed) {
  using V = T<P>;
  vt::Rng rng(seed);
  const bool complex_src = c.op == EXT_OP_SPLIT3 || !e.is_a;
  // Stored orientation: A 'N' is m x k, B 'N' is k x n; transposed forms the other way round.
  const bool stored_n = !vt::transposed(c.trans);
  const bool conj = complex_src && vt::conjugated(c.trans);
  const i64 stored_rows = (e.is_a == stored_n) ? c.lanes : c.k, stored_cols = (e.is_a == stored_n) ? c.k : c.lanes;
  const i64 width = complex_src ? 2 : 1;
  const Stored<P> st(stored_rows, stored_cols, lead(width * stored_rows, c.ld_residue, P::ld_modulus), width,
                     c.src_offset, rng);
  // The stored element behind op(X)(lane, step) (A) or op(X)(step, lane) (B).
  auto stored = [&](i64 lane, i64 l, i64 part) {
    const i64 row = e.is_a ? lane : l, col = e.is_a ? l : lane;  // indices of op(X)
    return stored_n ? st.at(row, col, part) : st.at(col, row, part);
  };
  const bool alpha_one = c.ar == V(1) && c.ai == V(0);
  auto value = [&](int dest, i64 lane, i64 l) -> V {
    const V re = stored(lane, l, 0);
    if (!complex_src) return re;
    const V im = conj ? -stored(lane, l, 1) : stored(lane, l, 1);
    if (c.op == EXT_OP_SPLIT3) return dest == 0 ? re : dest == 1 ? im : re + im;
    if (alpha_one) return dest == 0 ? re : im;
    return dest == 0 ? c.ar * re - c.ai * im : c.ar * im + c.ai * re;
  };
  const int outs = c.op == EXT_OP_SPLIT3 ? 3 : e.is_a ? 1 : 2;
  const shape s = ext_shape(e.is_a, e.vyr);
  const i64 ldp = panel_lanes<P>(s) * round4(c.k) + c.ldp_extra;
  const size_t size = block_size<P>(s, c.lanes, ldp);
  std::vector<vt::Guarded<V>> dst;
  dst.reserve(3);
  for (int o = 0; o < 3; ++o) dst.push_back(destination<P>(size, c.dst_offset));
  V* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
  const V alpha[2] = {c.ar, c.ai};
  const i64 count1 = e.is_a ? c.lanes : c.k, count2 = e.is_a ? c.k : c.lanes;
  const int32_t result = e.fn(c.op, &c.trans, nullptr, nullptr, nullptr, &count1, &count2, st.src.data(), &st.ld,
                              list, &ldp, e.is_a || c.op == EXT_OP_SPLIT3 ? nullptr : alpha);
  if (result != 0) return ::testing::AssertionFailure() << "result " << result;
  // Where the precision says so, the real A of op 4096 leaves the lanes of rows m and beyond open:
  // the kernels never read them.
  std::vector<bool> free(size, false);
  const i64 p = P::a_lanes;
  if (P::mixed_a_open_lanes && e.is_a && c.op == EXT_OP_MIXED && c.lanes % p != 0)
    for (i64 l = 0; l < round4(c.k); ++l)
      for (i64 lane = 0; lane < p; ++lane)
        if (c.lanes / p * p + row_of_lane<P>(s, lane) >= c.lanes) free[size_t(c.lanes / p * ldp + p * l + lane)] = true;
  for (int o = 0; o < 3; ++o) {
    const auto expect = o < outs ? packed_model<P>(c.lanes, c.k, ldp, s, size,
                                                   [&](i64 lane, i64 l) { return value(o, lane, l); })
                                 : all_untouched<P>(size);
    auto r = same_block(expect, dst[size_t(o)], free);
    if (!r) {
      r << " in destination " << o << " (op " << c.op << " '" << c.trans << "', lanes " << c.lanes << ", k " << c.k
        << ", ld " << st.ld << ", ldp " << ldp << ", source +" << c.src_offset << ", destination +" << c.dst_offset
        << ")";
      return r;
    }
  }
  return ::testing::AssertionSuccess();
}

// The sum over the padded depth of packed A row i times packed B column j (accumulated in double).
template <class P>
double panel_product(const std::vector<T<P>>& a, i64 lda_p, shape as, const std::vector<T<P>>& b, i64 ldb_p, shape bs,
                     i64 i, i64 j, i64 n, i64 k4, double* mag) {
  const i64 p = P::a_lanes;
  const i64 q = j / 4, w = panel_width<P>(bs, q, n);
  const i64 lane = row_of_lane<P>(as, i % p);
  double sum = 0.0;
  for (i64 l = 0; l < k4; ++l) {
    const double x = double(a[size_t(i / p * lda_p + p * l + lane)]) * double(b[size_t(q * ldb_p + w * l + j - 4 * q)]);
    sum += x;
    *mag += std::fabs(x);
  }
  return sum;
}

template <class P>
struct complex_t {
  T<P> re, im;
};

struct traits_name {
  template <class P>
  static std::string GetName(int) {
    return P::precision;
  }
};

template <class P>
class PackA : public ::testing::Test {};
template <class P>
class PackB : public ::testing::Test {};
template <class P>
class PackOracle : public ::testing::Test {};
template <class P>
class PackExt : public ::testing::Test {};

// ---- A packers ----

TYPED_TEST_SUITE_P(PackA);

TYPED_TEST_P(PackA, MatchesModelOverSizesPlacementsAndLeadingDimensions) {
  // Rows 1 .. 2 panels + 3 (no full panel, one, a pair, each with every partial panel), depths
  // 1 .. max_k, every source placement against every residue of lda; the destination placement
  // and the panel distance turn with the case.
  using P = TypeParam;
  uint64_t seed = 1;
  for (const auto& p : P::a_packers())
    for (i64 m = 1; m <= 2 * P::a_lanes + 3; ++m)
      for (i64 k = 1; k <= P::max_k; ++k)
        for (size_t off : P::src_offsets)
          for (int residue : residues<P>(false)) {
            const size_t dst_off = P::dst_offsets_a[seed % std::size(P::dst_offsets_a)];
            const i64 L = P::a_lanes * round4(k) + P::l_extras_a[seed % std::size(P::l_extras_a)];
            const layout_case<P> c{m, k, off, residue, L, T<P>(0.8125) - T<P>(0.01) * T<P>(m), dst_off};
            ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
          }
}

TYPED_TEST_P(PackA, EveryPlacementGivesTheSameBlock) {
  // The walks take aligned 16-byte loads only where the placement allows them: every placement of
  // the source against the model, on blocks with full and partial panels.
  using P = TypeParam;
  uint64_t seed = 50;
  for (const auto& p : P::a_packers())
    for (i64 m : {4, 8, 12, 13, 16, 23})
      for (i64 k : {3, 8, 9})
        for (size_t off : P::src_offsets)
          for (int residue : residues<P>(false)) {
            const layout_case<P> c{m, k, off, residue, P::a_lanes * round4(k) + 4, T<P>(3)};
            ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
          }
}

TYPED_TEST_P(PackA, AlphaIsFoldedInAndTheZeroFillStaysPositive) {
  // alpha = 1 reproduces the source, alpha = -1 flips every sign (-0.0 from +0.0 sources) while
  // the fill stays +0.0; alpha = 0 gives signed zeros; an infinite alpha gives NaN from zero
  // sources but never in the fill; L equal to the filled length leaves no gap.
  using P = TypeParam;
  uint64_t seed = 100;
  const T<P> inf = std::numeric_limits<T<P>>::infinity();
  for (const auto& p : P::a_packers())
    for (T<P> alpha : {T<P>(1), T<P>(-1), T<P>(0), -T<P>(0), inf, T<P>(0.5)})
      for (i64 m : {1, 3, 4, 6, 8, 9, 13, 17})
        for (i64 k : {1, 2, 4, 5, 7}) {
          const layout_case<P> c{m, k, 0, 0, P::a_lanes * round4(k), alpha};
          ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.lanes, c, seed++)) << p.name << " alpha " << alpha;
        }
}

TYPED_TEST_P(PackA, AlphaOneCopiesOnlyWhereThePackerSaysSo) {
  // A packer that copies at alpha = 1 moves the bits (a signalling NaN keeps its payload, in the
  // full panels and in the partial one); every other packer multiplies by 1, which quiets it. A
  // NaN alpha is not 1: every packer multiplies, and the fill stays +0.0.
  using P = TypeParam;
  using V = T<P>;
  const V sn = snan<P>();
  const V quiet = std::bit_cast<V>(P::snan_bits | P::quiet_bit);
  const i64 pl = P::a_lanes;
  for (const auto& p : P::a_packers())
    for (i64 m : {pl, 2 * pl + 3}) {
      const i64 k = 3, L = 32;
      const i64 rows = p.transposed ? k : m, cols = p.transposed ? m : k;
      Source<P> src(size_t(rows * cols), 0);
      for (i64 i = 0; i < rows * cols; ++i) src.set(size_t(i), V(i) - V(7.5));
      // op(A)(0, 0), op(A)(m-1, 2) and op(A)(pl-3, 1) become signalling NaNs.
      auto index = [&](i64 i, i64 l) { return size_t(p.transposed ? l + i * rows : i + l * rows); };
      const std::pair<i64, i64> planted[3] = {{0, 0}, {m - 1, 2}, {pl - 3, 1}};
      for (auto [i, l] : planted) src.set(index(i, l), sn);
      for (V alpha : {V(1), std::numeric_limits<V>::quiet_NaN()}) {
        const bool copies = p.copies_at_one && alpha == V(1);
        auto dst = destination<P>(block_size<P>(p.lanes, m, L));
        p.fn(&m, &k, src.data(), &rows, dst.data(), &L, &alpha);
        const auto got = dst.values();
        for (auto [i, l] : planted) {
          const i64 lane = row_of_lane<P>(p.lanes, i % pl);
          const V v = got[size_t(i / pl * L + pl * l + lane)];
          if (copies)
            EXPECT_BITEQ(v, sn) << p.name << " row " << i;
          else if (alpha == V(1))
            EXPECT_BITEQ(v, quiet) << p.name << " row " << i;
          else
            EXPECT_TRUE(std::isnan(v)) << p.name << " row " << i;
        }
        // The padding k-step and the lanes of missing rows hold +0.0 whatever alpha is.
        for (i64 q = 0; q < (m + pl - 1) / pl; ++q)
          for (i64 lane = 0; lane < pl; ++lane) EXPECT_BITEQ(got[size_t(q * L + 3 * pl + lane)], V(0)) << p.name;
        if (m % pl != 0)
          for (i64 l = 0; l < 3; ++l)
            for (i64 lane = 0; lane < pl; ++lane)
              if (pl * (m / pl) + row_of_lane<P>(p.lanes, lane) >= m)
                EXPECT_BITEQ(got[size_t(m / pl * L + pl * l + lane)], V(0)) << p.name << " lane " << lane;
        EXPECT_TRUE(dst.canaries_intact());
      }
    }
}

TYPED_TEST_P(PackA, ExactCopyMatchesModelOverSizes) {
  // A packer that copies at alpha = 1, over sizes and placements: the same places as the
  // multiplying rule.
  using P = TypeParam;
  uint64_t seed = 150;
  for (const auto& p : P::a_packers()) {
    if (!p.copies_at_one) continue;
    for (i64 m = 1; m <= 35; m += 2)
      for (i64 k : {1, 4, 6}) {
        const layout_case<P> c{m,
                               k,
                               P::src_offsets[seed % std::size(P::src_offsets)],
                               int(seed % P::ld_modulus),
                               P::a_lanes * round4(k) + 8,
                               T<P>(1),
                               P::dst_offsets_a[seed % std::size(P::dst_offsets_a)]};
        ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.lanes, c, seed++, true)) << p.name << " m " << m;
      }
  }
}

TYPED_TEST_P(PackA, LongerPanelDistanceKeepsTheRestOfEveryPanel) {
  // A panel distance sized for a longer depth: the elements after the filled length keep their
  // contents, also with k a multiple of 4 (no zero k-steps).
  using P = TypeParam;
  uint64_t seed = 200;
  for (const auto& p : P::a_packers())
    for (i64 m : {11, 21})
      for (i64 k : {4, 5, 8, 12})
        for (i64 extra : {4, 8, 24, 32})
          for (int residue : {0, P::ld_modulus - 1}) {
            const layout_case<P> c{m, k, P::src_offsets[1], residue, P::a_lanes * round4(k) + extra, T<P>(1.5)};
            ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
          }
}

TYPED_TEST_P(PackA, SliceOfFourKStepsChangesOnlyThoseSteps) {
  // k = 4 at k-step c0 of panel 0 with the block's panel distance: only k-steps c0 .. c0+3 of
  // every panel are written, the rest keeps the first packing.
  using P = TypeParam;
  const i64 pl = P::a_lanes;
  for (const auto& p : P::a_packers()) {
    vt::Rng rng(250);
    const i64 m = 2 * pl + 3, k = 12, L = pl * k, c0 = 4;
    const i64 rows = p.transposed ? k : m, cols = p.transposed ? m : k;
    const Stored<P> st(rows, cols, rows + 1, 1, 0, rng);
    auto dst = destination<P>(block_size<P>(p.lanes, m, L));
    const T<P> alpha = -1;
    p.fn(&m, &k, st.src.data(), &st.ld, dst.data(), &L, &alpha);
    std::vector<T<P>> before = dst.values();
    // A second operand for the slice: op(A')(i, c) for c in 0..3 lies at column (row) c0 + c.
    vt::Rng rng2(251);
    const Stored<P> st2(rows, cols, rows + 1, 1, 0, rng2);
    const T<P>* slice = st2.src.data() + (p.transposed ? c0 : c0 * st2.ld);
    const i64 four = 4;
    p.fn(&m, &four, slice, &st2.ld, dst.data() + pl * c0, &L, &alpha);
    auto expect = before;
    for (i64 i = 0; i < m; ++i)
      for (i64 l = c0; l < c0 + 4; ++l)
        expect[size_t(i / pl * L + pl * l + row_of_lane<P>(p.lanes, i % pl))] =
            alpha * (p.transposed ? st2.at(l, i) : st2.at(i, l));
    ASSERT_TRUE(same_block(expect, dst)) << p.name;
  }
}

TYPED_TEST_P(PackA, CountsZeroOrNegativeWriteNothing) {
  using P = TypeParam;
  for (const auto& p : P::a_packers())
    for (auto [m, k] : {std::pair<i64, i64>{0, 3}, {5, 0}, {9, 0}, {-1, 3}, {5, -4}, {9, -4}, {0, 0}}) {
      Source<P> s(256, 0);
      auto dst = destination<P>(128);
      const i64 lda = 16, L = 32;
      const T<P> alpha = 2;
      p.fn(&m, &k, s.data(), &lda, dst.data(), &L, &alpha);
      EXPECT_TRUE(same_block(all_untouched<P>(128), dst)) << p.name << " m " << m << " k " << k;
    }
}

REGISTER_TYPED_TEST_SUITE_P(PackA, MatchesModelOverSizesPlacementsAndLeadingDimensions, EveryPlacementGivesTheSameBlock,
                            AlphaIsFoldedInAndTheZeroFillStaysPositive, AlphaOneCopiesOnlyWhereThePackerSaysSo,
                            ExactCopyMatchesModelOverSizes, LongerPanelDistanceKeepsTheRestOfEveryPanel,
                            SliceOfFourKStepsChangesOnlyThoseSteps, CountsZeroOrNegativeWriteNothing);

// ---- B packers ----

TYPED_TEST_SUITE_P(PackB);

TYPED_TEST_P(PackB, WorkedExampleDepthFiveSevenColumns) {
  // k = 5 (k4 = 8), n = 7, L = 32: panel 0 holds P[l,0..3] for l < 5, then 12 zeros; the tail
  // panel, plain: P[l,4..6] (width 3), then 9 zeros and 16 untouched; vyr: P[l,4..6], 0 (width 4),
  // then 12 zeros and 8 untouched.
  using P = TypeParam;
  using V = T<P>;
  for (const auto& p : P::b_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(11);
    const i64 k = 5, n = 7, L = 32;
    const Stored<P> st(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
    auto op = [&](i64 l, i64 j) { return p.transposed ? st.at(j, l) : st.at(l, j); };
    auto dst = destination<P>(72);
    p.fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
    const auto got = dst.values();
    for (i64 l = 0; l < 5; ++l)
      for (i64 c = 0; c < 4; ++c) EXPECT_BITEQ(got[size_t(4 * l + c)], op(l, c));
    for (size_t i = 20; i < 32; ++i) EXPECT_BITEQ(got[i], V(0));
    if (p.widths == shape::b_plain) {
      for (i64 l = 0; l < 5; ++l)
        for (i64 c = 0; c < 3; ++c) EXPECT_BITEQ(got[size_t(32 + 3 * l + c)], op(l, 4 + c));
      for (size_t i = 47; i < 56; ++i) EXPECT_BITEQ(got[i], V(0));
      for (size_t i = 56; i < 72; ++i) EXPECT_BITEQ(got[i], untouched<P>());
    } else {
      for (i64 l = 0; l < 5; ++l) {
        for (i64 c = 0; c < 3; ++c) EXPECT_BITEQ(got[size_t(32 + 4 * l + c)], op(l, 4 + c));
        EXPECT_BITEQ(got[size_t(32 + 4 * l + 3)], V(0));
      }
      for (size_t i = 52; i < 64; ++i) EXPECT_BITEQ(got[i], V(0));
      for (size_t i = 64; i < 72; ++i) EXPECT_BITEQ(got[i], untouched<P>());
    }
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TYPED_TEST_P(PackB, WorkedExampleDepthTwoSevenColumns) {
  // k = 2, n = 7 (k4 = 4), L = 24: panel 0 holds P[0,0..3], P[1,0..3], then 8 zeros; the tail
  // panel, plain: P[0,4..6], P[1,4..6], then 6 zeros; vyr: P[0,4..6], 0, P[1,4..6], 0, 8 zeros.
  using P = TypeParam;
  using V = T<P>;
  for (const auto& p : P::b_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(11);
    const i64 k = 2, n = 7, L = 24;
    const Stored<P> st(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
    auto op = [&](i64 l, i64 j) { return p.transposed ? st.at(j, l) : st.at(l, j); };
    auto dst = destination<P>(56);
    p.fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
    const auto got = dst.values();
    for (i64 l = 0; l < 2; ++l)
      for (i64 c = 0; c < 4; ++c) EXPECT_BITEQ(got[size_t(4 * l + c)], op(l, c));
    for (size_t i = 8; i < 16; ++i) EXPECT_BITEQ(got[i], V(0));
    for (size_t i = 16; i < 24; ++i) EXPECT_BITEQ(got[i], untouched<P>());
    const i64 w = p.widths == shape::b_plain ? 3 : 4;
    for (i64 l = 0; l < 4; ++l)
      for (i64 c = 0; c < w; ++c)
        EXPECT_BITEQ(got[size_t(24 + w * l + c)], l < 2 && c < 3 ? op(l, 4 + c) : V(0)) << l << " " << c;
    for (size_t i = size_t(24 + 4 * w); i < 56; ++i) EXPECT_BITEQ(got[i], untouched<P>()) << i;
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TYPED_TEST_P(PackB, PartialPanelWidths) {
  // n = 1, 2, 3: only the tail panel, at element 0 (plain widths 1, 2, 3; vyr 2, 2, 4); n = 4: one
  // full panel and nothing after it; n = 5, 6: the tail after a full panel.
  using P = TypeParam;
  using V = T<P>;
  for (const auto& p : P::b_packers()) {
    SCOPED_TRACE(p.name);
    const bool vyr = p.widths == shape::b_vyr;
    for (i64 n : {1, 2, 3, 4, 5, 6}) {
      vt::Rng rng(uint64_t(20 + n));
      const i64 k = 5, L = 40;
      const Stored<P> st(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
      auto op = [&](i64 l, i64 j) { return p.transposed ? st.at(j, l) : st.at(l, j); };
      auto dst = destination<P>(88);
      p.fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
      const auto got = dst.values();
      const i64 e = n % 4, base = n / 4 * L;
      const i64 w = e == 0 ? 0 : vyr ? (e == 3 ? 4 : 2) : e;
      for (i64 i = 0; i < 8 * w; ++i) {
        const i64 l = i / w, c = i % w;
        EXPECT_BITEQ(got[size_t(base + i)], l < 5 && c < e ? op(l, 4 * (n / 4) + c) : V(0)) << "n " << n << " i " << i;
      }
      for (i64 i = base + 8 * w; i < 88; ++i) EXPECT_BITEQ(got[size_t(i)], untouched<P>()) << "n " << n << " i " << i;
      EXPECT_TRUE(dst.canaries_intact());
    }
  }
}

TYPED_TEST_P(PackB, MatchesModelOverSizesPlacementsAndLeadingDimensions) {
  using P = TypeParam;
  uint64_t seed = 400;
  for (const auto& p : P::b_packers())
    for (i64 n = 1; n <= 13; ++n)
      for (i64 k = 1; k <= P::max_k; ++k)
        for (size_t off : P::src_offsets)
          for (int residue : residues<P>(false)) {
            const size_t dst_off = P::dst_offsets_b[seed % std::size(P::dst_offsets_b)];
            const i64 L = 4 * round4(k) + P::l_extras_b[seed % std::size(P::l_extras_b)];
            const layout_case<P> c{n, k, off, residue, L, T<P>(0), dst_off};
            ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.widths, c, seed++)) << p.name;
          }
}

TYPED_TEST_P(PackB, EveryPlacementGivesTheSameBlock) {
  using P = TypeParam;
  uint64_t seed = 450;
  for (const auto& p : P::b_packers())
    for (i64 n : {4, 7, 9})
      for (i64 k : {3, 9})
        for (size_t off : P::src_offsets)
          for (int residue : residues<P>(false)) {
            const layout_case<P> c{n, k, off, residue, 4 * round4(k) + 4, T<P>(0)};
            ASSERT_TRUE(check_packer<P>(p.fn, p.transposed, p.widths, c, seed++)) << p.name;
          }
}

TYPED_TEST_P(PackB, CopiesBitsToAnyDestinationPlacement) {
  // Values are moved, not computed: signalling NaNs, infinities and -0.0 arrive unchanged, in
  // every destination placement with an odd panel distance.
  using P = TypeParam;
  using V = T<P>;
  const V sn = snan<P>();
  const V inf = std::numeric_limits<V>::infinity();
  for (const auto& p : P::b_packers())
    for (size_t dst_off : P::dst_offsets_b)
      for (i64 n : {4, 7, 9})
        for (i64 k : {2, 5}) {
          const i64 rows = p.transposed ? n : k, cols = p.transposed ? k : n;
          Source<P> src(size_t(rows * cols), 0);
          for (i64 i = 0; i < rows * cols; ++i) src.set(size_t(i), i % 3 == 0 ? sn : i % 3 == 1 ? -inf : -V(0));
          const i64 L = 4 * round4(k) + 3;
          const size_t size = block_size<P>(p.widths, n, L);
          const auto expect = packed_model<P>(n, k, L, p.widths, size, [&](i64 j, i64 l) {
            return src.at(size_t(p.transposed ? j + l * rows : l + j * rows));
          });
          auto dst = destination<P>(size, dst_off);
          p.fn(&k, &n, src.data(), &rows, dst.data(), &L, nullptr);
          ASSERT_TRUE(same_block(expect, dst)) << p.name << " n " << n << " k " << k << " destination +" << dst_off;
        }
}

TYPED_TEST_P(PackB, FurtherEntryPointsProduceTheSameBlock) {
  using P = TypeParam;
  for (const auto& g : P::b_groups())
    for (size_t off : P::src_offsets)
      for (i64 ld : {12, 13})
        for (i64 n : {3, 9, 10, 11})
          for (i64 k : {1, 6}) {
            vt::Rng rng(600);
            const Stored<P> st(12, 12, ld, 1, off, rng);
            const i64 L = 4 * round4(k) + 8;
            std::vector<std::vector<T<P>>> blocks;
            for (auto* fn : g) {
              auto dst = destination<P>(block_size<P>(shape::b_plain, n, L));
              fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
              EXPECT_TRUE(dst.canaries_intact());
              blocks.push_back(dst.values());
            }
            EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[1].data(), blocks[0].size() * sizeof(T<P>)));
            EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[2].data(), blocks[0].size() * sizeof(T<P>)));
          }
}

TYPED_TEST_P(PackB, CountsZeroOrNegativeWriteNothing) {
  using P = TypeParam;
  for (const auto& p : P::b_packers())
    for (auto [k, n] : {std::pair<i64, i64>{0, 3}, {5, 0}, {-1, 3}, {5, -4}}) {
      Source<P> s(128, 0);
      auto dst = destination<P>(64);
      const i64 ldb = 8, L = 16;
      p.fn(&k, &n, s.data(), &ldb, dst.data(), &L, nullptr);
      EXPECT_TRUE(same_block(all_untouched<P>(64), dst)) << p.name << " k " << k << " n " << n;
    }
}

REGISTER_TYPED_TEST_SUITE_P(PackB, WorkedExampleDepthFiveSevenColumns, WorkedExampleDepthTwoSevenColumns,
                            PartialPanelWidths, MatchesModelOverSizesPlacementsAndLeadingDimensions,
                            EveryPlacementGivesTheSameBlock, CopiesBitsToAnyDestinationPlacement,
                            FurtherEntryPointsProduceTheSameBlock, CountsZeroOrNegativeWriteNothing);

// ---- packed panels against the reference BLAS ----

TYPED_TEST_SUITE_P(PackOracle);

TYPED_TEST_P(PackOracle, PackedBlocksMultiplyLikeGemm) {
  // op(A)*op(B) computed from a packed A block and a packed B block over the padded depth, as the
  // micro-kernels read them, against alpha*op(A)*op(B) of the reference BLAS.
  using P = TypeParam;
  using V = T<P>;
  auto gemm = oracle::get<typename P::gemm_fn>(oracle::lib::ref64, P::gemm_name);
  struct set {
    typename P::copy_fn *a_n, *a_t, *b_n, *b_t;
    shape a, b;
  };
  const set sets[2] = {{P::copyan(), P::copyat(), P::copybn(), P::copybt(), shape::a_plain, shape::b_plain},
                       {P::copyan_vyr(), P::copyat_vyr(), P::copybn_vyr(), P::copybt_vyr(), shape::a_vyr,
                        shape::b_vyr}};
  const double eps = std::numeric_limits<V>::epsilon();
  const i64 pl = P::a_lanes;
  for (const set& st : sets)
    for (char ta : {'N', 't', 'C'})
      for (char tb : {'n', 'T', 'c'})
        for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {13, 11, 9}, {19, 11, 9}, {4, 5, 12}, {8, 5, 12},
                               {9, 3, 1}, {17, 3, 1}}) {
          vt::Rng rng(uint64_t(m * 100 + n * 10 + k));
          const bool at = ta != 'N', bt = tb != 'n';
          const i64 lda = (at ? k : m) + 1, ldb = (bt ? n : k) + 2;
          std::vector<V> a(size_t(lda * (at ? m : k))), b(size_t(ldb * (bt ? k : n)));
          rng.fill(a.data(), a.size());
          rng.fill(b.data(), b.size());
          const V alpha = V(-0.75), beta = V(0);
          const i64 k4 = round4(k), LA = pl * k4 + pl, LB = 4 * k4;
          vt::Guarded<V> ga(size_t((m + pl - 1) / pl * LA)), gb(size_t((n + 3) / 4 * LB));
          (at ? st.a_t : st.a_n)(&m, &k, a.data(), &lda, ga.data(), &LA, &alpha);
          (bt ? st.b_t : st.b_n)(&k, &n, b.data(), &ldb, gb.data(), &LB, nullptr);
          std::vector<V> c(size_t(m * n));
          gemm(&ta, &tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &m);
          const auto pa = ga.values(), pb = gb.values();
          for (i64 i = 0; i < m; ++i)
            for (i64 j = 0; j < n; ++j) {
              double mag = 0.0;
              const double sum = panel_product<P>(pa, LA, st.a, pb, LB, st.b, i, j, n, k4, &mag);
              ASSERT_LE(std::fabs(sum - double(c[size_t(i + j * m)])), 4.0 * double(k + 2) * eps * mag + 1e-30)
                  << ta << tb << " m " << m << " n " << n << " k " << k << " at " << i << "," << j;
            }
        }
}

TYPED_TEST_P(PackOracle, SplitPanelsGiveTheComplexProductByThreeRealProducts) {
  // With A and B split in three, re*re - im*im and sum*sum - re*re - im*im are the real and
  // imaginary parts of op(A)*op(B) for every orientation, conjugates included.
  using P = TypeParam;
  using V = T<P>;
  using cgemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const complex_t<P>*, const V*,
                       const i64*, const V*, const i64*, const complex_t<P>*, V*, const i64*);
  auto cgemm = oracle::get<cgemm_t>(oracle::lib::ref64, P::cgemm_name);
  const double eps = std::numeric_limits<V>::epsilon();
  const i64 pl = P::a_lanes;
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 't', 'c'})
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {9, 11, 8}, {17, 11, 8}, {2, 3, 1}}) {
        vt::Rng rng(uint64_t(31 * m + n + k));
        const i64 lda = 2 * ((ta == 'N' ? m : k) + 1), ldb = 2 * ((tb == 'N' ? k : n) + 2);
        std::vector<V> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
        rng.fill(a.data(), a.size());
        rng.fill(b.data(), b.size());
        const i64 k4 = round4(k), ldpa = pl * k4, ldpb = 4 * k4;
        std::vector<vt::Guarded<V>> pa, pb;
        pa.reserve(3);
        pb.reserve(3);
        for (int o = 0; o < 3; ++o) {
          pa.emplace_back(size_t((m + pl - 1) / pl * ldpa));
          pb.emplace_back(size_t((n + 3) / 4 * ldpb));
        }
        V* la[3] = {pa[0].data(), pa[1].data(), pa[2].data()};
        V* lb[3] = {pb[0].data(), pb[1].data(), pb[2].data()};
        ASSERT_EQ(0, P::copya_ext()(EXT_OP_SPLIT3, &ta, nullptr, nullptr, nullptr, &m, &k, a.data(), &lda, la, &ldpa,
                                    nullptr));
        ASSERT_EQ(0, P::copyb_ext()(EXT_OP_SPLIT3, &tb, nullptr, nullptr, nullptr, &k, &n, b.data(), &ldb, lb, &ldpb,
                                    nullptr));
        std::vector<V> c(size_t(2 * m * n));
        const complex_t<P> one{V(1), V(0)}, zero{V(0), V(0)};
        const i64 lda_c = lda / 2, ldb_c = ldb / 2;
        cgemm(&ta, &tb, &m, &n, &k, &one, a.data(), &lda_c, b.data(), &ldb_c, &zero, c.data(), &m);
        std::vector<V> va[3], vb[3];
        for (int o = 0; o < 3; ++o) {
          va[o] = pa[size_t(o)].values();
          vb[o] = pb[size_t(o)].values();
        }
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            double mag = 0.0;
            const double rr = panel_product<P>(va[0], ldpa, shape::a_plain, vb[0], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double ii = panel_product<P>(va[1], ldpa, shape::a_plain, vb[1], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double ss = panel_product<P>(va[2], ldpa, shape::a_plain, vb[2], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double bound = 8.0 * double(k + 2) * eps * mag + 1e-30;
            EXPECT_LE(std::fabs(rr - ii - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
            EXPECT_LE(std::fabs(ss - rr - ii - c[size_t(2 * (i + j * m) + 1)]), bound)
                << ta << tb << " " << i << "," << j;
          }
      }
}

TYPED_TEST_P(PackOracle, MixedPanelsGiveTheRealTimesComplexProduct) {
  // A real, B complex multiplied by alpha: A*re(alpha*op(B)) and A*im(alpha*op(B)) are the parts
  // of alpha*op(A)*op(B), in both sets (each with its own A lane order and partial B width).
  using P = TypeParam;
  using V = T<P>;
  using cgemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const complex_t<P>*, const V*,
                       const i64*, const V*, const i64*, const complex_t<P>*, V*, const i64*);
  auto cgemm = oracle::get<cgemm_t>(oracle::lib::ref64, P::cgemm_name);
  const double eps = std::numeric_limits<V>::epsilon();
  const i64 pl = P::a_lanes;
  for (bool vyr : {false, true}) {
    typename P::ext_fn* copy_a = vyr ? P::copya_ext_vyr() : P::copya_ext();
    typename P::ext_fn* copy_b = vyr ? P::copyb_ext_vyr() : P::copyb_ext();
    const shape as = vyr ? shape::a_vyr : shape::a_plain, bs = vyr ? shape::b_vyr : shape::b_plain;
    for (char ta : {'N', 'T'})
      for (char tb : {'N', 'T', 'C'})
        for (complex_t<P> alpha : {complex_t<P>{V(1), V(0)}, complex_t<P>{V(0.5), V(-2)}})
          for (auto [m, n, k] :
               {std::tuple<i64, i64, i64>{7, 5, 6}, {8, 7, 3}, {16, 7, 3}, {3, 2, 9}, {11, 2, 9}}) {
            vt::Rng rng(uint64_t(17 * m + n + 3 * k));
            const i64 lda = (ta == 'N' ? m : k) + 1, ldb = 2 * ((tb == 'N' ? k : n) + 1);
            std::vector<V> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
            rng.fill(a.data(), a.size());
            rng.fill(b.data(), b.size());
            const i64 k4 = round4(k), ldpa = pl * k4 + 16, ldpb = 4 * k4 + 16;
            vt::Guarded<V> pa(size_t((m + pl - 1) / pl * ldpa)), pb0(size_t((n + 3) / 4 * ldpb)),
                pb1(size_t((n + 3) / 4 * ldpb));
            V* la[1] = {pa.data()};
            V* lb[2] = {pb0.data(), pb1.data()};
            ASSERT_EQ(0, copy_a(EXT_OP_MIXED, &ta, nullptr, nullptr, nullptr, &m, &k, a.data(), &lda, la, &ldpa,
                                nullptr));
            ASSERT_EQ(0, copy_b(EXT_OP_MIXED, &tb, nullptr, nullptr, nullptr, &k, &n, b.data(), &ldb, lb, &ldpb,
                                reinterpret_cast<const V*>(&alpha)));
            // The real A as a complex matrix for the oracle.
            const i64 rows = ta == 'N' ? m : k, cols = ta == 'N' ? k : m;
            std::vector<V> az(size_t(2 * rows * cols));
            for (i64 j = 0; j < cols; ++j)
              for (i64 i = 0; i < rows; ++i) az[size_t(2 * (i + j * rows))] = a[size_t(i + j * lda)];
            std::vector<V> c(size_t(2 * m * n));
            const complex_t<P> zero{V(0), V(0)};
            const i64 ldb_c = ldb / 2;
            cgemm(&ta, &tb, &m, &n, &k, &alpha, az.data(), &rows, b.data(), &ldb_c, &zero, c.data(), &m);
            const auto va = pa.values(), vb0 = pb0.values(), vb1 = pb1.values();
            for (i64 i = 0; i < m; ++i)
              for (i64 j = 0; j < n; ++j) {
                double mag = 0.0;
                const double re = panel_product<P>(va, ldpa, as, vb0, ldpb, bs, i, j, n, k4, &mag);
                const double im = panel_product<P>(va, ldpa, as, vb1, ldpb, bs, i, j, n, k4, &mag);
                const double bound = 8.0 * double(k + 2) * eps * mag + 1e-30;
                EXPECT_LE(std::fabs(re - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
                EXPECT_LE(std::fabs(im - c[size_t(2 * (i + j * m) + 1)]), bound) << ta << tb << " " << i << "," << j;
              }
          }
  }
}

REGISTER_TYPED_TEST_SUITE_P(PackOracle, PackedBlocksMultiplyLikeGemm, SplitPanelsGiveTheComplexProductByThreeRealProducts,
                            MixedPanelsGiveTheRealTimesComplexProduct);

// ---- packing entries for external callers ----

TYPED_TEST_SUITE_P(PackExt);

TYPED_TEST_P(PackExt, MatchesModelOverOpCodesOrientationsAndGeometry) {
  using P = TypeParam;
  uint64_t seed = 800;
  for (const auto& e : P::ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      const auto res = residues<P>(op == EXT_OP_SPLIT3 || !e.is_a);
      for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'X'})
        for (i64 lanes = 1; lanes <= (e.is_a ? 2 * P::a_lanes + 1 : 9); ++lanes)
          for (i64 k : {1, 2, 3, 4, 5, 7, 8, 9}) {
            const size_t off = P::src_offsets[seed % std::size(P::src_offsets)];
            const int residue = res[seed / 3 % res.size()];
            const size_t dst_off = P::dst_offsets_ext[seed / 2 % std::size(P::dst_offsets_ext)];
            const i64 extra = P::ldp_extras[seed / 5 % std::size(P::ldp_extras)];
            const ext_case<P> c{op, t, lanes, k, off, residue, dst_off, extra, T<P>(0.625), T<P>(-1.5)};
            ASSERT_TRUE(check_ext<P>(e, c, seed++)) << e.name;
          }
    }
}

TYPED_TEST_P(PackExt, EveryPlacementAgrees) {
  // Every combination of source placement, leading-dimension residue, destination placement and
  // panel distance, on blocks with full and partial panels.
  using P = TypeParam;
  uint64_t seed = 900;
  for (const auto& e : P::ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      for (char t : {'N', 'T', 'C'})
        for (size_t off : P::src_offsets)
          for (int residue : residues<P>(op == EXT_OP_SPLIT3 || !e.is_a))
            for (size_t dst_off : P::dst_offsets_ext)
              for (i64 extra : P::ldp_extras)
                for (i64 lanes : {11, 21}) {
                  if (!e.is_a && lanes != 11) continue;
                  const ext_case<P> c{op, t, lanes, 10, off, residue, dst_off, extra, T<P>(1), T<P>(0)};
                  ASSERT_TRUE(check_ext<P>(e, c, seed++)) << e.name;
                }
    }
}

TYPED_TEST_P(PackExt, MixedAlphaOfB) {
  // (1, 0) and (1, -0) copy; (1, NaN), (NaN, 0) take the multiplied formulas; (0.5, 2) with 'C'
  // gives 0.5*br + 2*bi and 0.5*(-bi) + 2*br.
  using P = TypeParam;
  using V = T<P>;
  const V nan = std::numeric_limits<V>::quiet_NaN();
  uint64_t seed = 1000;
  for (const auto& e : P::ext_entries()) {
    if (e.is_a) continue;
    for (complex_t<P> a : {complex_t<P>{V(1), V(0)}, {V(1), -V(0)}, {V(1), nan}, {nan, V(0)}, {V(0.5), V(2)},
                           {-V(0), V(1)}})
      for (char t : {'N', 'T', 'C'})
        for (i64 n : {3, 5, 6, 7, 8})
          for (i64 extra : {4, 8}) {
            const ext_case<P> c{EXT_OP_MIXED, t, n, 5, 0, 0, 0, extra, a.re, a.im};
            ASSERT_TRUE(check_ext<P>(e, c, seed++)) << e.name << " alpha (" << a.re << ", " << a.im << ")";
          }
  }
}

TYPED_TEST_P(PackExt, MixedAlphaSpecialValues) {
  // One complex element, k = n = 1 (k4 = 4):
  //  - alpha 1 + 0i and 1 - 0i copy (a signalling NaN and -0.0 stay as they are);
  //  - alpha 1 + NaN i multiplies: both values NaN (a signalling NaN source comes out quieted),
  //    the padding k-steps stay +0.0;
  //  - alpha 2 + 0i on (1, +inf): real part 2*1 - 0*inf = NaN, imaginary part 2*inf + 0*1 = +inf.
  using P = TypeParam;
  using V = T<P>;
  const V nan = std::numeric_limits<V>::quiet_NaN();
  const V inf = std::numeric_limits<V>::infinity();
  const V sn = snan<P>();
  struct special {
    V ar, ai, br, bi;
    int kind;  // 0 copies, 1 all NaN, 2 (NaN, +inf), 3 all NaN and the signalling NaN changed
  };
  for (const auto& e : P::ext_entries()) {
    if (e.is_a) continue;
    for (special sp : {special{V(1), V(0), sn, -V(0), 0}, {V(1), -V(0), sn, -V(0), 0}, {V(1), nan, V(3), V(4), 1},
                       {V(2), V(0), V(1), inf, 2}, {V(1), nan, sn, -V(0), 3}}) {
      V b[2] = {sp.br, sp.bi};
      std::vector<vt::Guarded<V>> dst;
      dst.reserve(2);
      for (int o = 0; o < 2; ++o) dst.push_back(destination<P>(16));
      V* list[2] = {dst[0].data(), dst[1].data()};
      const i64 k = 1, n = 1, ldb = 2, ldp = 8;
      const V alpha[2] = {sp.ar, sp.ai};
      const char t = 'N';
      ASSERT_EQ(0, e.fn(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, b, &ldb, list, &ldp, alpha));
      const auto v0 = dst[0].values(), v1 = dst[1].values();
      if (sp.kind == 0) {
        EXPECT_BITEQ(v0[0], sn) << e.name;
        EXPECT_BITEQ(v1[0], -V(0)) << e.name;
      } else if (sp.kind == 1) {
        EXPECT_TRUE(std::isnan(v0[0]) && std::isnan(v1[0])) << e.name;
      } else if (sp.kind == 2) {
        EXPECT_TRUE(std::isnan(v0[0])) << e.name;
        EXPECT_BITEQ(v1[0], inf) << e.name;
      } else {
        EXPECT_TRUE(std::isnan(v0[0]) && !vt::same_bits(v0[0], sn)) << e.name;
        EXPECT_TRUE(std::isnan(v1[0])) << e.name;
      }
      // Everything after the first lane of the first k-step up to the tail extent is +0.0.
      const size_t extent = e.vyr ? 8 : 4;
      for (size_t i = 1; i < extent; ++i) {
        EXPECT_BITEQ(v0[i], V(0)) << e.name << " " << i;
        EXPECT_BITEQ(v1[i], V(0)) << e.name << " " << i;
      }
      for (size_t i = extent; i < 16; ++i) EXPECT_BITEQ(v0[i], untouched<P>()) << e.name << " " << i;
    }
  }
}

TYPED_TEST_P(PackExt, ConjugateWithAlphaWorkedValues) {
  // alpha (0.5, 2.0), 'C', one stored element (br, bi) = (3, 5): 0.5*3 + 2*5 and 2*3 - 0.5*5.
  using P = TypeParam;
  using V = T<P>;
  for (const auto& e : P::ext_entries()) {
    if (e.is_a) continue;
    V b[2] = {V(3), V(5)};
    std::vector<vt::Guarded<V>> dst;
    dst.reserve(2);
    for (int o = 0; o < 2; ++o) dst.push_back(destination<P>(8));
    V* list[2] = {dst[0].data(), dst[1].data()};
    const i64 k = 1, n = 1, ldb = 2, ldp = 4;
    const V alpha[2] = {V(0.5), V(2)};
    const char t = 'C';
    ASSERT_EQ(0, e.fn(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, b, &ldb, list, &ldp, alpha));
    EXPECT_BITEQ(dst[0].values()[0], V(11.5)) << e.name;
    EXPECT_BITEQ(dst[1].values()[0], V(3.5)) << e.name;
  }
}

TYPED_TEST_P(PackExt, MixedWorkedExampleVyrB) {
  // vyr set, op 4096, B 'N', k = 2, n = 5, alpha = 0 + 1i: buffer 0 gets -im, buffer 1 gets re;
  // panel 0 holds columns 0..3 for c = 0, 1 then 8 zeros; the tail (width 2) holds column 4 and a
  // zero for c = 0, 1, then 4 zeros.
  using P = TypeParam;
  using V = T<P>;
  vt::Rng rng(710);
  const Stored<P> st(2, 5, 4, 2, 0, rng);
  std::vector<vt::Guarded<V>> dst;
  dst.reserve(2);
  for (int o = 0; o < 2; ++o) dst.push_back(destination<P>(32));
  V* list[2] = {dst[0].data(), dst[1].data()};
  const i64 k = 2, n = 5, ldp = 16;
  const V alpha[2] = {V(0), V(1)};
  const char t = 'N';
  ASSERT_EQ(0, P::copyb_ext_vyr()(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, st.src.data(), &st.ld, list,
                                  &ldp, alpha));
  const auto b0 = dst[0].values(), b1 = dst[1].values();
  for (i64 l = 0; l < 2; ++l)
    for (i64 j = 0; j < 4; ++j) {
      EXPECT_BITEQ(b0[size_t(4 * l + j)], V(0) * st.at(l, j, 0) - V(1) * st.at(l, j, 1));
      EXPECT_BITEQ(b1[size_t(4 * l + j)], V(0) * st.at(l, j, 1) + V(1) * st.at(l, j, 0));
    }
  for (size_t i = 8; i < 16; ++i) EXPECT_BITEQ(b0[i], V(0));
  for (i64 l = 0; l < 4; ++l) {
    EXPECT_BITEQ(b0[size_t(16 + 2 * l)], l < 2 ? V(0) * st.at(l, 4, 0) - V(1) * st.at(l, 4, 1) : V(0));
    EXPECT_BITEQ(b1[size_t(16 + 2 * l)], l < 2 ? V(0) * st.at(l, 4, 1) + V(1) * st.at(l, 4, 0) : V(0));
    EXPECT_BITEQ(b0[size_t(16 + 2 * l + 1)], V(0));
    EXPECT_BITEQ(b1[size_t(16 + 2 * l + 1)], V(0));
  }
  for (size_t i = 24; i < 32; ++i) EXPECT_BITEQ(b0[i], untouched<P>());
  EXPECT_TRUE(dst[0].canaries_intact());
  EXPECT_TRUE(dst[1].canaries_intact());
}

TYPED_TEST_P(PackExt, ConjugateOfPositiveZeroImaginaryPart) {
  // 'C' with im = +0.0: buffer 1 holds -0.0 and buffer 2 re + (-0.0) (which is re, and -0.0 for
  // re = -0.0).
  using P = TypeParam;
  using V = T<P>;
  for (const auto& e : P::ext_entries()) {
    if (e.vyr) continue;
    for (V re : {V(1.5), -V(0)}) {
      V z[2] = {re, V(0)};
      std::vector<vt::Guarded<V>> dst;
      dst.reserve(3);
      for (int o = 0; o < 3; ++o) dst.push_back(destination<P>(32));
      V* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
      const i64 one = 1, ld = 2, ldp = 32;
      const char t = 'c';
      ASSERT_EQ(0, e.fn(EXT_OP_SPLIT3, &t, nullptr, nullptr, nullptr, &one, &one, z, &ld, list, &ldp, nullptr));
      EXPECT_BITEQ(dst[0].values()[0], re) << e.name;
      EXPECT_BITEQ(dst[1].values()[0], -V(0)) << e.name;
      EXPECT_BITEQ(dst[2].values()[0], re + -V(0)) << e.name;
    }
  }
}

TYPED_TEST_P(PackExt, RefusedOpCodesAndEmptyBlocksWriteNothing) {
  // The vyr entries refuse 256 (result 1); every entry refuses 0, 257, 4097, -1 and 64. Counts of
  // 0 with a handled code give 0 and write nothing.
  using P = TypeParam;
  using V = T<P>;
  Source<P> src(512, 0);
  for (size_t i = 0; i < 512; ++i) src.set(i, V(i));
  auto run = [&](const ext_entry<P>& e, int32_t op, i64 c1, i64 c2, int32_t want) {
    std::vector<vt::Guarded<V>> dst;
    dst.reserve(3);
    for (int o = 0; o < 3; ++o) dst.push_back(destination<P>(128));
    V* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
    const i64 ld = 32, ldp = 32;
    const V alpha[2] = {V(1), V(0)};
    const char t = 'N';
    EXPECT_EQ(want, e.fn(op, &t, nullptr, nullptr, nullptr, &c1, &c2, src.data(), &ld, list, &ldp, alpha))
        << e.name << " op " << op;
    for (int o = 0; o < 3; ++o)
      EXPECT_TRUE(same_block(all_untouched<P>(128), dst[size_t(o)]))
          << e.name << " op " << op << " counts " << c1 << " " << c2;
  };
  for (const auto& e : P::ext_entries()) {
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), 0, 257, 4097, -1, 64}) {
      if (op == EXT_OP_SPLIT3 && !e.vyr) continue;
      run(e, op, 5, 6, 1);
      run(e, op, 9, 6, 1);
    }
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (op == EXT_OP_SPLIT3 && e.vyr) continue;
      run(e, op, 0, 6, 0);
      run(e, op, 9, 0, 0);
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(PackExt, MatchesModelOverOpCodesOrientationsAndGeometry, EveryPlacementAgrees,
                            MixedAlphaOfB, MixedAlphaSpecialValues, ConjugateWithAlphaWorkedValues,
                            MixedWorkedExampleVyrB, ConjugateOfPositiveZeroImaginaryPart,
                            RefusedOpCodesAndEmptyBlocksWriteNothing);

}  // namespace gemm_pack_testing

// Instantiates every shared pack test for one precision's traits.
#define GEMM_PACK_TESTS(Prefix, Traits)                                                     \
  namespace gemm_pack_testing {                                                             \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, PackA, Traits, traits_name);                       \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, PackB, Traits, traits_name);                       \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, PackOracle, Traits, traits_name);                  \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, PackExt, Traits, traits_name);                     \
  }

#endif  // VEK_TEST_GEMM_PACK_TESTING_HPP
