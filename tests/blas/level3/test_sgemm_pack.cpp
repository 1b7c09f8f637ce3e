// Panel packing of the single-precision GEMM engine: the A packers (alpha folded in, 8-row panels,
// natural lane order in the plain set and lanes 0, 2, 1, 3, 4, 6, 5, 7 in the vyr set), the B
// packers of both kernel sets (4-column panels; partial widths e in the plain set and 2, 2, 4 in
// the vyr set) and the packing entries for external callers.
//
// Every call is compared bit for bit, over the whole destination, with a plain model of the packed
// layouts: panel q at q*L, k-steps of one value per lane, lanes without a row and k-steps
// k .. k4-1 holding +0.0, and everything from the filled length of a panel up to L, and past the
// last panel, keeping its previous contents. Destinations start filled with a signalling-NaN
// pattern; sources end exactly at the end of their allocation (so AddressSanitizer sees any read
// past them) and their gap rows hold another NaN pattern, which must never reach a destination.
// Sources and destinations are also placed at addresses that are not multiples of 4 bytes; the
// test touches those through memcpy only.
//
// The sweeps cover what changes the instruction paths: row counts across two panel pairs and
// every partial panel, depths across every lead-in of the column walk (the source 0 to 3 floats
// short of a 16-byte boundary) and every last group of k-steps, all four residues of the leading
// dimension modulo 4, panel distances above the filled length. The reference BLAS checks, through
// products computed from the packed panels, that the orientations mean what sgemm_ and cgemm_ mean
// by them.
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

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using copy_fn = decltype(vek_blas_qj_sgemm_copyan);  // A and B packers share one form
using ext_fn = decltype(vek_blas_qj_sgemm_copya_ext);

constexpr uint32_t untouched_bits = 0x7FA5A5A5u;  // destinations before the call (signalling NaN)
constexpr uint32_t gap_bits = 0x7FC3C3C3u;        // source elements outside the block
const float untouched = std::bit_cast<float>(untouched_bits);
const float gap = std::bit_cast<float>(gap_bits);

i64 round4(i64 k) { return (k + 3) / 4 * 4; }

// ---- sources ----

// count floats placed byte_offset past a 16-byte boundary, ending exactly where the allocation
// ends; every element starts as the gap pattern. Elements are read and written through memcpy, so
// any byte offset is allowed.
class Source {
 public:
  Source(size_t count, size_t byte_offset)
      : bytes_(byte_offset + count * sizeof(float)),
        raw_(static_cast<unsigned char*>(::operator new(bytes_ ? bytes_ : 1, std::align_val_t{16}))),
        data_(raw_ + byte_offset),
        count_(count) {
    for (size_t i = 0; i < count_; ++i) set(i, gap);
  }
  ~Source() { ::operator delete(raw_, std::align_val_t{16}); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  const float* data() const { return reinterpret_cast<const float*>(data_); }
  float at(size_t i) const {
    float v;
    std::memcpy(&v, data_ + i * sizeof(float), sizeof v);
    return v;
  }
  void set(size_t i, float v) { std::memcpy(data_ + i * sizeof(float), &v, sizeof v); }

 private:
  size_t bytes_;
  unsigned char* raw_;
  unsigned char* data_;
  size_t count_;
};

// Source values: uniform in (-1, 1) with exact zeros of both signs mixed in, so that sign rules
// (alpha = -1, conjugation) are visible.
float source_value(vt::Rng& rng, size_t i) {
  if (i % 7 == 3) return 0.0f;
  if (i % 11 == 5) return -0.0f;
  return float(rng.uniform());
}

// A stored matrix of rows x cols elements of `width` floats each (1 real, 2 complex) with leading
// dimension ld floats; the gap rows keep the gap pattern.
struct Stored {
  i64 rows, cols, ld, width;
  Source src;
  Stored(i64 rows_, i64 cols_, i64 ld_, i64 width_, size_t byte_offset, vt::Rng& rng)
      : rows(rows_), cols(cols_), ld(ld_), width(width_), src(size_t(ld_ * (cols_ - 1) + width_ * rows_), byte_offset) {
    size_t n = 0;
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < width * rows; ++i) src.set(size_t(i + j * ld), source_value(rng, n++));
  }
  float at(i64 i, i64 j, i64 part = 0) const { return src.at(size_t(width * i + part + j * ld)); }
};

// A leading dimension of at least `need` floats that is congruent to `residue` modulo 4.
i64 lead(i64 need, int residue) { return need + ((residue - need) % 4 + 4) % 4; }

// ---- the layout model ----

enum class shape { a_plain, a_vyr, b_plain, b_vyr };

bool is_a_shape(shape s) { return s == shape::a_plain || s == shape::a_vyr; }
i64 panel_lanes(shape s) { return is_a_shape(s) ? 8 : 4; }

// Width of panel q of a block of n lanes: full panels and every A panel are as wide as their
// lanes; the partial B panel of e = n mod 4 columns is e wide (plain) or 2, 2, 4 (vyr).
i64 panel_width(shape s, i64 q, i64 n) {
  const i64 p = panel_lanes(s);
  if (p * q + p <= n || is_a_shape(s)) return p;
  const i64 e = n % 4;
  return s == shape::b_plain ? e : e == 3 ? 4 : 2;
}

// The row of its panel that lane c holds.
i64 row_of_lane(shape s, i64 c) {
  static constexpr i64 vyr[8] = {0, 2, 1, 3, 4, 6, 5, 7};
  return s == shape::a_vyr ? vyr[c] : c;
}

// The packed block of n rows (or columns) and depth k with panel distance L: value(row, step) at
// q*L + w*l + c for the row held by lane c and step l < k, +0.0 elsewhere in the first w*k4
// elements of each panel, the rest of the `size` elements untouched.
template <class V>
std::vector<float> packed_model(i64 n, i64 k, i64 L, shape s, size_t size, V value) {
  std::vector<float> e(size, untouched);
  const i64 k4 = round4(k), p = panel_lanes(s);
  for (i64 q = 0; p * q < n; ++q) {
    const i64 w = panel_width(s, q, n);
    for (i64 l = 0; l < k4; ++l)
      for (i64 c = 0; c < w; ++c) {
        const i64 row = p * q + row_of_lane(s, c);
        e[size_t(q * L + w * l + c)] = (l < k && row < n) ? value(row, l) : 0.0f;
      }
  }
  return e;
}

// Compares every element but those marked free (whose contents are left open).
::testing::AssertionResult same_block(const std::vector<float>& expect, const vt::Guarded<float>& got,
                                      const std::vector<bool>& free = {}) {
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "written outside the destination";
  const std::vector<float> v = got.values();
  for (size_t i = 0; i < expect.size(); ++i)
    if (!(i < free.size() && free[i]) && !vt::same_bits(expect[i], v[i]))
      return ::testing::AssertionFailure() << "element " << i << " is " << vt::hex(v[i]) << ", expected "
                                           << vt::hex(expect[i]);
  return ::testing::AssertionSuccess();
}

// A destination of `size` floats filled with the untouched pattern (through memcpy: the offset may
// be any byte count).
vt::Guarded<float> destination(size_t size, size_t byte_offset = 0) {
  vt::Guarded<float> d(size, byte_offset);
  d.assign(std::vector<float>(size, untouched));
  return d;
}

size_t block_size(shape s, i64 n, i64 L) {
  const i64 p = panel_lanes(s);
  return size_t((n + p - 1) / p * L + 8);
}

// ---- the packers ----

struct a_packer {
  const char* name;
  copy_fn* fn;
  bool transposed;
  shape lanes;
  bool copies_at_one;  // alpha = 1 moves the bits instead of multiplying
};
std::vector<a_packer> a_packers() {
  return {{"copyan", VEK_FN(vek_blas_qj_sgemm_copyan), false, shape::a_plain, true},
          {"copyat", VEK_FN(vek_blas_qj_sgemm_copyat), true, shape::a_plain, false},
          {"copyan_vyr", VEK_FN(vek_blas_qj_sgemm_copyan_vyr), false, shape::a_vyr, false},
          {"copyat_vyr", VEK_FN(vek_blas_qj_sgemm_copyat_vyr), true, shape::a_vyr, false}};
}

struct b_packer {
  const char* name;
  copy_fn* fn;
  bool transposed;
  shape widths;
};
std::vector<b_packer> b_packers() {
  return {{"copybn", VEK_FN(vek_blas_qj_sgemm_copybn), false, shape::b_plain},
          {"copybn_0", VEK_FN(vek_blas_qj_sgemm_copybn_0), false, shape::b_plain},
          {"copybn_1", VEK_FN(vek_blas_qj_sgemm_copybn_1), false, shape::b_plain},
          {"copybn_vyr", VEK_FN(vek_blas_qj_sgemm_copybn_vyr), false, shape::b_vyr},
          {"copybt", VEK_FN(vek_blas_qj_sgemm_copybt), true, shape::b_plain},
          {"copybt_0", VEK_FN(vek_blas_qj_sgemm_copybt_0), true, shape::b_plain},
          {"copybt_1", VEK_FN(vek_blas_qj_sgemm_copybt_1), true, shape::b_plain},
          {"copybt_vyr", VEK_FN(vek_blas_qj_sgemm_copybt_vyr), true, shape::b_vyr}};
}

// The source placements: 16-byte aligned, 1 to 3 floats past a boundary, and not even a multiple
// of 4 bytes.
constexpr size_t src_offsets[] = {0, 4, 8, 12, 2};

struct layout_case {
  i64 rows, k;        // lanes of the block (rows of op(A) or columns of op(B)) and depth
  size_t src_offset;  // bytes past a 16-byte boundary
  int ld_residue;     // leading dimension modulo 4
  i64 L;              // panel distance
  float alpha;
  size_t dst_offset = 0;
};

// One call of an A packer (rows = m) or a B packer (rows = n), checked against the model.
::testing::AssertionResult check_packer(copy_fn* fn, bool transposed, shape s, const layout_case& c, uint64_t seed,
                                        bool exact_copy = false) {
  vt::Rng rng(seed);
  const bool is_a = is_a_shape(s);
  // op(X)(row, l): "N" A and "T" B store the rows down a column, the other two along a row.
  const bool rows_down = is_a != transposed;
  const i64 stored_rows = rows_down ? c.rows : c.k, stored_cols = rows_down ? c.k : c.rows;
  const Stored st(stored_rows, stored_cols, lead(stored_rows, c.ld_residue), 1, c.src_offset, rng);
  auto value = [&](i64 row, i64 l) {
    const float x = rows_down ? st.at(row, l) : st.at(l, row);
    return is_a && !exact_copy ? c.alpha * x : x;
  };
  const size_t size = block_size(s, c.rows, c.L);
  const auto expect = packed_model(c.rows, c.k, c.L, s, size, value);
  auto dst = destination(size, c.dst_offset);
  const i64 count1 = is_a ? c.rows : c.k, count2 = is_a ? c.k : c.rows, ld = st.ld, L = c.L;
  fn(&count1, &count2, st.src.data(), &ld, dst.data(), &L, is_a ? &c.alpha : nullptr);
  auto r = same_block(expect, dst);
  if (!r)
    r << " (rows " << c.rows << ", k " << c.k << ", ld " << ld << ", source +" << c.src_offset << ", destination +"
      << c.dst_offset << ", L " << c.L << ")";
  return r;
}

// ---- A packers ----

TEST(SgemmPackA, WorkedExampleTenRowsDepthThree) {
  // m = 10, k = 3 (k4 = 4), L = 40, alpha = 2: panel 0 holds rows 0..7 for c = 0..2, then 8 zeros;
  // panel 1 holds rows 8 and 9 (plain: lanes 0, 1; vyr: lanes 0, 2) and zeros; 8 floats follow
  // untouched.
  for (const auto& p : a_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(7);
    const i64 m = 10, k = 3, L = 40;
    const float alpha = 2.0f;
    const Stored st(p.transposed ? k : m, p.transposed ? m : k, p.transposed ? k : m, 1, 0, rng);
    auto op = [&](i64 i, i64 l) { return p.transposed ? st.at(l, i) : st.at(i, l); };
    const bool vyr = p.lanes == shape::a_vyr;
    const int row_in_lane[8] = {0, vyr ? 2 : 1, vyr ? 1 : 2, 3, 4, vyr ? 6 : 5, vyr ? 5 : 6, 7};
    auto dst = destination(88);
    p.fn(&m, &k, st.src.data(), &st.ld, dst.data(), &L, &alpha);
    const auto got = dst.values();
    for (i64 l = 0; l < 3; ++l)
      for (int q = 0; q < 8; ++q) EXPECT_BITEQ(got[size_t(8 * l + q)], 2.0f * op(row_in_lane[q], l)) << l << " " << q;
    for (size_t i = 24; i < 32; ++i) EXPECT_BITEQ(got[i], 0.0f) << i;
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(got[i], untouched) << i;
    const int lane8 = 0, lane9 = vyr ? 2 : 1;
    for (i64 l = 0; l < 4; ++l)
      for (int q = 0; q < 8; ++q) {
        const float want = l < 3 && q == lane8 ? 2.0f * op(8, l) : l < 3 && q == lane9 ? 2.0f * op(9, l) : 0.0f;
        EXPECT_BITEQ(got[size_t(40 + 8 * l + q)], want) << l << " " << q;
      }
    for (size_t i = 72; i < 88; ++i) EXPECT_BITEQ(got[i], untouched) << i;
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(SgemmPackA, MatchesModelOverSizesPlacementsAndLeadingDimensions) {
  // Rows 1..19: no full panel, one, a pair, a pair and one more, each with every partial panel;
  // depths 1..11. The placement turns with the case so that every source offset meets every
  // residue of lda, and the destination goes 16-byte aligned, 4 bytes and 2 bytes past a boundary.
  uint64_t seed = 1;
  for (const auto& p : a_packers())
    for (i64 m = 1; m <= 19; ++m)
      for (i64 k = 1; k <= 11; ++k) {
        const size_t src_off = src_offsets[seed % 5];
        const int residue = int(seed / 5 % 4);
        const size_t dst_off = seed % 7 == 0 ? 4 : seed % 11 == 0 ? 2 : 0;
        const i64 L = 8 * round4(k) + (seed % 3 == 0 ? 0 : 8 + 4 * i64(seed % 2));
        const layout_case c{m, k, src_off, residue, L, 0.8125f - 0.01f * float(m), dst_off};
        ASSERT_TRUE(check_packer(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
      }
}

TEST(SgemmPackA, EveryPlacementGivesTheSameBlock) {
  // The walks take aligned 16-byte loads only where the placement allows them (and, in the column
  // walk, after 1 to 3 single k-steps): all 20 placements of the source against the model.
  uint64_t seed = 50;
  for (const auto& p : a_packers())
    for (i64 m : {8, 13, 16, 23})
      for (i64 k : {3, 8, 9})
        for (size_t off : src_offsets)
          for (int residue = 0; residue < 4; ++residue) {
            const layout_case c{m, k, off, residue, 8 * round4(k) + 4, 3.0f};
            ASSERT_TRUE(check_packer(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
          }
}

TEST(SgemmPackA, AlphaIsFoldedInAndTheZeroFillStaysPositive) {
  // alpha = -1 flips every sign (-0.0 from +0.0 sources) while the fill stays +0.0; alpha = 0 gives
  // signed zeros; an infinite alpha gives NaN from zero sources but never in the fill; L equal to
  // the filled length leaves no gap.
  uint64_t seed = 100;
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& p : a_packers())
    for (float alpha : {-1.0f, 0.0f, -0.0f, inf, 0.5f})
      for (i64 m : {1, 3, 8, 9, 17})
        for (i64 k : {1, 2, 4, 5, 7}) {
          const layout_case c{m, k, 0, 0, 8 * round4(k), alpha};
          ASSERT_TRUE(check_packer(p.fn, p.transposed, p.lanes, c, seed++)) << p.name << " alpha " << alpha;
        }
}

TEST(SgemmPackA, AlphaOneCopiesOnlyInThePlainUntransposedPacker) {
  // copyan with alpha = 1 moves the bits (a signalling NaN keeps its payload, in the full panels
  // and in the partial one); every other packer multiplies by 1.0, which quiets it. A NaN alpha is
  // not 1: copyan multiplies, and the fill stays +0.0.
  const float snan = std::bit_cast<float>(0x7F800123u);
  const float quiet = std::bit_cast<float>(0x7FC00123u);
  for (const auto& p : a_packers())
    for (i64 m : {8, 19}) {
      const i64 k = 3, L = 32;
      const i64 rows = p.transposed ? k : m, cols = p.transposed ? m : k;
      Source src(size_t(rows * cols), 0);
      for (i64 i = 0; i < rows * cols; ++i) src.set(size_t(i), float(i) - 7.5f);
      // op(A)(0, 0), op(A)(m-1, 2) and op(A)(5, 1) become signalling NaNs.
      auto index = [&](i64 i, i64 l) { return size_t(p.transposed ? l + i * rows : i + l * rows); };
      src.set(index(0, 0), snan);
      src.set(index(m - 1, 2), snan);
      src.set(index(5, 1), snan);
      for (float alpha : {1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const bool copies = p.copies_at_one && alpha == 1.0f;
        auto dst = destination(block_size(p.lanes, m, L));
        p.fn(&m, &k, src.data(), &rows, dst.data(), &L, &alpha);
        const auto got = dst.values();
        for (auto [i, l] : {std::pair<i64, i64>{0, 0}, {m - 1, 2}, {5, 1}}) {
          const i64 lane = row_of_lane(p.lanes, i % 8);
          const float v = got[size_t(i / 8 * L + 8 * l + lane)];
          if (copies)
            EXPECT_BITEQ(v, snan) << p.name << " row " << i;
          else if (alpha == 1.0f)
            EXPECT_BITEQ(v, quiet) << p.name << " row " << i;
          else
            EXPECT_TRUE(std::isnan(v)) << p.name << " row " << i;
        }
        // The padding k-step and the lanes of missing rows hold +0.0 whatever alpha is.
        for (i64 q = 0; q < (m + 7) / 8; ++q)
          for (int lane = 0; lane < 8; ++lane) EXPECT_BITEQ(got[size_t(q * L + 24 + lane)], 0.0f) << p.name;
        if (m % 8 != 0)
          for (i64 l = 0; l < 3; ++l)
            for (int lane = 0; lane < 8; ++lane)
              if (8 * (m / 8) + row_of_lane(p.lanes, lane) >= m)
                EXPECT_BITEQ(got[size_t(m / 8 * L + 8 * l + lane)], 0.0f) << p.name << " lane " << lane;
        EXPECT_TRUE(dst.canaries_intact());
      }
    }
}

TEST(SgemmPackA, ExactCopyMatchesModelOverSizes) {
  // copyan with alpha = 1 over sizes and placements: the same places as the multiplying rule.
  const a_packer p = a_packers()[0];
  uint64_t seed = 150;
  for (i64 m = 1; m <= 35; m += 2)
    for (i64 k : {1, 4, 6}) {
      const layout_case c{m, k, src_offsets[seed % 5], int(seed % 4), 8 * round4(k) + 8, 1.0f, seed % 3 ? 0u : 4u};
      ASSERT_TRUE(check_packer(p.fn, false, p.lanes, c, seed++, true)) << "m " << m;
    }
}

TEST(SgemmPackA, ShorterDepthKeepsTheRestOfEveryPanel) {
  // A panel distance sized for a longer depth: the elements after 8*k4 keep their contents, also
  // with k a multiple of 4 (no zero k-steps).
  uint64_t seed = 200;
  for (const auto& p : a_packers())
    for (i64 k : {4, 8, 5})
      for (i64 extra : {8, 32, 4}) {
        const layout_case c{21, k, 4, 0, 8 * round4(k) + extra, 1.5f};
        ASSERT_TRUE(check_packer(p.fn, p.transposed, p.lanes, c, seed++)) << p.name;
      }
}

TEST(SgemmPackA, SliceOfFourKStepsChangesOnlyThoseSteps) {
  // k = 4 at element 8*c0 of panel 0 with the block's panel distance: only k-steps c0 .. c0+3 of
  // every panel are written, the rest keeps the first packing.
  for (const auto& p : a_packers()) {
    vt::Rng rng(250);
    const i64 m = 19, k = 12, L = 8 * k, c0 = 4;
    const i64 rows = p.transposed ? k : m, cols = p.transposed ? m : k;
    const Stored st(rows, cols, rows + 1, 1, 0, rng);
    auto dst = destination(block_size(p.lanes, m, L));
    const float alpha = -1.0f;
    p.fn(&m, &k, st.src.data(), &st.ld, dst.data(), &L, &alpha);
    std::vector<float> before = dst.values();
    // A second operand for the slice: op(A')(i, c) for c in 0..3 lies at column (row) c0 + c.
    vt::Rng rng2(251);
    const Stored st2(rows, cols, rows + 1, 1, 0, rng2);
    const float* slice = st2.src.data() + (p.transposed ? c0 : c0 * st2.ld);
    const i64 four = 4;
    p.fn(&m, &four, slice, &st2.ld, dst.data() + 8 * c0, &L, &alpha);
    auto expect = before;
    for (i64 i = 0; i < m; ++i)
      for (i64 l = c0; l < c0 + 4; ++l)
        expect[size_t(i / 8 * L + 8 * l + row_of_lane(p.lanes, i % 8))] =
            alpha * (p.transposed ? st2.at(l, i) : st2.at(i, l));
    ASSERT_TRUE(same_block(expect, dst)) << p.name;
  }
}

TEST(SgemmPackA, CountsZeroOrNegativeWriteNothing) {
  for (const auto& p : a_packers())
    for (auto [m, k] : {std::pair<i64, i64>{0, 3}, {9, 0}, {-1, 3}, {9, -4}, {0, 0}}) {
      Source s(256, 0);
      auto dst = destination(128);
      const i64 lda = 16, L = 32;
      const float alpha = 2.0f;
      p.fn(&m, &k, s.data(), &lda, dst.data(), &L, &alpha);
      EXPECT_TRUE(same_block(std::vector<float>(128, untouched), dst)) << p.name << " m " << m << " k " << k;
    }
}

// ---- B packers ----

TEST(SgemmPackB, WorkedExampleDepthTwoSevenColumns) {
  // k = 2, n = 7 (k4 = 4), L = 24: panel 0 holds P[0,0..3], P[1,0..3], then 8 zeros; the tail
  // panel, plain: P[0,4..6], P[1,4..6], then 6 zeros; vyr: P[0,4..6], 0, P[1,4..6], 0, 8 zeros.
  for (const auto& p : b_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(11);
    const i64 k = 2, n = 7, L = 24;
    const Stored st(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
    auto op = [&](i64 l, i64 j) { return p.transposed ? st.at(j, l) : st.at(l, j); };
    auto dst = destination(56);
    p.fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
    const auto got = dst.values();
    for (i64 l = 0; l < 2; ++l)
      for (i64 c = 0; c < 4; ++c) EXPECT_BITEQ(got[size_t(4 * l + c)], op(l, c));
    for (size_t i = 8; i < 16; ++i) EXPECT_BITEQ(got[i], 0.0f);
    for (size_t i = 16; i < 24; ++i) EXPECT_BITEQ(got[i], untouched);
    const i64 w = p.widths == shape::b_plain ? 3 : 4;
    for (i64 l = 0; l < 4; ++l)
      for (i64 c = 0; c < w; ++c)
        EXPECT_BITEQ(got[size_t(24 + w * l + c)], l < 2 && c < 3 ? op(l, 4 + c) : 0.0f) << l << " " << c;
    for (size_t i = size_t(24 + 4 * w); i < 56; ++i) EXPECT_BITEQ(got[i], untouched) << i;
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(SgemmPackB, PartialPanelWidths) {
  // n = 1, 2, 3: only the tail panel, at element 0 (plain widths 1, 2, 3; vyr 2, 2, 4); n = 4: one
  // full panel and nothing after it; n = 5: one column after a full panel.
  for (const auto& p : b_packers()) {
    SCOPED_TRACE(p.name);
    const bool vyr = p.widths == shape::b_vyr;
    for (i64 n : {1, 2, 3, 4, 5}) {
      vt::Rng rng(uint64_t(20 + n));
      const i64 k = 5, L = 40;
      const Stored st(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
      auto op = [&](i64 l, i64 j) { return p.transposed ? st.at(j, l) : st.at(l, j); };
      auto dst = destination(88);
      p.fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
      const auto got = dst.values();
      const i64 e = n % 4, base = n / 4 * L;
      const i64 w = e == 0 ? 0 : vyr ? (e == 3 ? 4 : 2) : e;
      for (i64 i = 0; i < 8 * w; ++i) {
        const i64 l = i / w, c = i % w;
        EXPECT_BITEQ(got[size_t(base + i)], l < 5 && c < e ? op(l, 4 * (n / 4) + c) : 0.0f) << "n " << n << " i " << i;
      }
      for (i64 i = base + 8 * w; i < 88; ++i) EXPECT_BITEQ(got[size_t(i)], untouched) << "n " << n << " i " << i;
      EXPECT_TRUE(dst.canaries_intact());
    }
  }
}

TEST(SgemmPackB, MatchesModelOverSizesPlacementsAndLeadingDimensions) {
  uint64_t seed = 400;
  for (const auto& p : b_packers())
    for (i64 n = 1; n <= 13; ++n)
      for (i64 k = 1; k <= 11; ++k) {
        const size_t src_off = src_offsets[seed % 5];
        const int residue = int(seed / 5 % 4);
        const size_t dst_off = seed % 7 == 0 ? 4 : seed % 11 == 0 ? 2 : 0;
        const i64 L = 4 * round4(k) + (seed % 3 == 0 ? 0 : 4 + 3 * i64(seed % 2));
        const layout_case c{n, k, src_off, residue, L, 0.0f, dst_off};
        ASSERT_TRUE(check_packer(p.fn, p.transposed, p.widths, c, seed++)) << p.name;
      }
}

TEST(SgemmPackB, EveryPlacementGivesTheSameBlock) {
  uint64_t seed = 450;
  for (const auto& p : b_packers())
    for (i64 n : {4, 7, 9})
      for (i64 k : {3, 9})
        for (size_t off : src_offsets)
          for (int residue = 0; residue < 4; ++residue) {
            const layout_case c{n, k, off, residue, 4 * round4(k) + 4, 0.0f};
            ASSERT_TRUE(check_packer(p.fn, p.transposed, p.widths, c, seed++)) << p.name;
          }
}

TEST(SgemmPackB, CopiesBits) {
  // Values are moved, not computed: signalling NaNs, infinities and -0.0 arrive unchanged.
  const float snan = std::bit_cast<float>(0x7F800123u);
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& p : b_packers())
    for (i64 n : {4, 7, 9})
      for (i64 k : {2, 5}) {
        const i64 rows = p.transposed ? n : k, cols = p.transposed ? k : n;
        Source src(size_t(rows * cols), 0);
        for (i64 i = 0; i < rows * cols; ++i) src.set(size_t(i), i % 3 == 0 ? snan : i % 3 == 1 ? -inf : -0.0f);
        const i64 L = 4 * round4(k) + 3;
        const size_t size = block_size(p.widths, n, L);
        const auto expect = packed_model(n, k, L, p.widths, size, [&](i64 j, i64 l) {
          return src.at(size_t(p.transposed ? j + l * rows : l + j * rows));
        });
        auto dst = destination(size, 8);
        p.fn(&k, &n, src.data(), &rows, dst.data(), &L, nullptr);
        ASSERT_TRUE(same_block(expect, dst)) << p.name << " n " << n << " k " << k;
      }
}

TEST(SgemmPackB, FurtherEntryPointsProduceTheSameBlock) {
  const copy_fn* groups[2][3] = {
      {VEK_FN(vek_blas_qj_sgemm_copybn), VEK_FN(vek_blas_qj_sgemm_copybn_0), VEK_FN(vek_blas_qj_sgemm_copybn_1)},
      {VEK_FN(vek_blas_qj_sgemm_copybt), VEK_FN(vek_blas_qj_sgemm_copybt_0), VEK_FN(vek_blas_qj_sgemm_copybt_1)}};
  for (auto& g : groups)
    for (i64 n : {3, 9, 10, 11})
      for (i64 k : {1, 6}) {
        vt::Rng rng(600);
        const Stored st(12, 12, 13, 1, 4, rng);
        const i64 L = 4 * round4(k) + 8;
        std::vector<std::vector<float>> blocks;
        for (const copy_fn* fn : g) {
          auto dst = destination(block_size(shape::b_plain, n, L));
          fn(&k, &n, st.src.data(), &st.ld, dst.data(), &L, nullptr);
          EXPECT_TRUE(dst.canaries_intact());
          blocks.push_back(dst.values());
        }
        EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[1].data(), blocks[0].size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[2].data(), blocks[0].size() * sizeof(float)));
      }
}

TEST(SgemmPackB, CountsZeroOrNegativeWriteNothing) {
  for (const auto& p : b_packers())
    for (auto [k, n] : {std::pair<i64, i64>{0, 3}, {5, 0}, {-1, 3}, {5, -4}}) {
      Source s(128, 0);
      auto dst = destination(64);
      const i64 ldb = 8, L = 16;
      p.fn(&k, &n, s.data(), &ldb, dst.data(), &L, nullptr);
      EXPECT_TRUE(same_block(std::vector<float>(64, untouched), dst)) << p.name << " k " << k << " n " << n;
    }
}

// ---- packed blocks against the reference sgemm_ ----

// op(A)*op(B) computed from a packed A block and a packed B block over the padded depth, as the
// micro-kernels read them, against alpha*op(A)*op(B) of the reference BLAS.
using sgemm_t = decltype(vek_blas_qj_sgemm_pst);

// The sum over the padded depth of packed A row i times packed B column j (accumulated in double).
double panel_product(const std::vector<float>& a, i64 lda_p, shape as, const std::vector<float>& b, i64 ldb_p,
                     shape bs, i64 i, i64 j, i64 n, i64 k4, double* mag) {
  const i64 q = j / 4, w = panel_width(bs, q, n);
  const i64 lane = row_of_lane(as, i % 8);  // the lane order is its own inverse
  double sum = 0.0;
  for (i64 l = 0; l < k4; ++l) {
    const double x = double(a[size_t(i / 8 * lda_p + 8 * l + lane)]) * double(b[size_t(q * ldb_p + w * l + j - 4 * q)]);
    sum += x;
    *mag += std::fabs(x);
  }
  return sum;
}

TEST(SgemmPackOracle, PackedBlocksMultiplyLikeSgemm) {
  auto sgemm = oracle::get<sgemm_t>(oracle::lib::ref64, "sgemm_");
  struct set {
    copy_fn *a_n, *a_t, *b_n, *b_t;
    shape a, b;
  };
  const set sets[2] = {{VEK_FN(vek_blas_qj_sgemm_copyan), VEK_FN(vek_blas_qj_sgemm_copyat),
                        VEK_FN(vek_blas_qj_sgemm_copybn), VEK_FN(vek_blas_qj_sgemm_copybt), shape::a_plain,
                        shape::b_plain},
                       {VEK_FN(vek_blas_qj_sgemm_copyan_vyr), VEK_FN(vek_blas_qj_sgemm_copyat_vyr),
                        VEK_FN(vek_blas_qj_sgemm_copybn_vyr), VEK_FN(vek_blas_qj_sgemm_copybt_vyr), shape::a_vyr,
                        shape::b_vyr}};
  const double eps = std::numeric_limits<float>::epsilon();
  for (const set& st : sets)
    for (char ta : {'N', 't', 'C'})
      for (char tb : {'n', 'T', 'c'})
        for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {19, 11, 9}, {8, 5, 12}, {17, 3, 1}}) {
          vt::Rng rng(uint64_t(m * 100 + n * 10 + k));
          const bool at = ta != 'N', bt = tb != 'n';
          const i64 lda = (at ? k : m) + 1, ldb = (bt ? n : k) + 2;
          std::vector<float> a(size_t(lda * (at ? m : k))), b(size_t(ldb * (bt ? k : n)));
          rng.fill(a.data(), a.size());
          rng.fill(b.data(), b.size());
          const float alpha = -0.75f, beta = 0.0f;
          const i64 k4 = round4(k), LA = 8 * k4 + 8, LB = 4 * k4;
          vt::Guarded<float> ga(size_t((m + 7) / 8 * LA)), gb(size_t((n + 3) / 4 * LB));
          (at ? st.a_t : st.a_n)(&m, &k, a.data(), &lda, ga.data(), &LA, &alpha);
          (bt ? st.b_t : st.b_n)(&k, &n, b.data(), &ldb, gb.data(), &LB, nullptr);
          std::vector<float> c(size_t(m * n));
          sgemm(&ta, &tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &m);
          const auto pa = ga.values(), pb = gb.values();
          for (i64 i = 0; i < m; ++i)
            for (i64 j = 0; j < n; ++j) {
              double mag = 0.0;
              const double sum = panel_product(pa, LA, st.a, pb, LB, st.b, i, j, n, k4, &mag);
              ASSERT_LE(std::fabs(sum - double(c[size_t(i + j * m)])), 4.0 * double(k + 2) * eps * mag + 1e-30)
                  << ta << tb << " m " << m << " n " << n << " k " << k << " at " << i << "," << j;
            }
        }
}

// ---- packing entries for external callers ----

struct ext_entry {
  const char* name;
  ext_fn* fn;
  bool is_a, vyr;
};
std::vector<ext_entry> ext_entries() {
  return {{"copya_ext", VEK_FN(vek_blas_qj_sgemm_copya_ext), true, false},
          {"copya_ext_vyr", VEK_FN(vek_blas_qj_sgemm_copya_ext_vyr), true, true},
          {"copyb_ext", VEK_FN(vek_blas_qj_sgemm_copyb_ext), false, false},
          {"copyb_ext_vyr", VEK_FN(vek_blas_qj_sgemm_copyb_ext_vyr), false, true}};
}

shape ext_shape(const ext_entry& e) {
  return e.is_a ? (e.vyr ? shape::a_vyr : shape::a_plain) : (e.vyr ? shape::b_vyr : shape::b_plain);
}

struct ext_case {
  int32_t op;
  char trans;
  i64 lanes, k;  // A: m and k; B: n and k
  size_t src_offset;
  int ld_residue;  // of the leading dimension in floats, modulo 4 (complex: 0 or 2)
  size_t dst_offset;
  i64 ldp_extra;  // the panel distance beyond the filled length
  float ar = 0.0f, ai = 0.0f;  // alpha of B with op 4096
};

// Calls the entry with the case's geometry and compares every destination with the model.
::testing::AssertionResult check_ext(const ext_entry& e, const ext_case& c, uint64_t seed) {
  vt::Rng rng(seed);
  const char u = char(c.trans & ~0x20);
  const bool complex_src = c.op == EXT_OP_SPLIT3 || !e.is_a;
  // Stored orientation: A 'N' is m x k, B 'N' is k x n; transposed forms the other way round.
  const bool stored_n = u == 'N';
  const bool conj = complex_src && u != 'N' && u != 'T';
  const i64 stored_rows = (e.is_a == stored_n) ? c.lanes : c.k, stored_cols = (e.is_a == stored_n) ? c.k : c.lanes;
  const i64 width = complex_src ? 2 : 1;
  const Stored st(stored_rows, stored_cols, lead(width * stored_rows, c.ld_residue), width, c.src_offset, rng);
  // The stored element behind op(X)(lane, step) (A) or op(X)(step, lane) (B).
  auto stored = [&](i64 lane, i64 l, i64 part) {
    const i64 row = e.is_a ? lane : l, col = e.is_a ? l : lane;  // indices of op(X)
    return stored_n ? st.at(row, col, part) : st.at(col, row, part);
  };
  const bool alpha_one = c.ar == 1.0f && c.ai == 0.0f;
  auto value = [&](int dest, i64 lane, i64 l) -> float {
    const float re = stored(lane, l, 0);
    if (!complex_src) return re;
    const float im = conj ? -stored(lane, l, 1) : stored(lane, l, 1);
    if (c.op == EXT_OP_SPLIT3) return dest == 0 ? re : dest == 1 ? im : re + im;
    if (alpha_one) return dest == 0 ? re : im;
    return dest == 0 ? c.ar * re - c.ai * im : c.ar * im + c.ai * re;
  };
  const int outs = c.op == EXT_OP_SPLIT3 ? 3 : e.is_a ? 1 : 2;
  const shape s = ext_shape(e);
  const i64 ldp = panel_lanes(s) * round4(c.k) + c.ldp_extra;
  const size_t size = block_size(s, c.lanes, ldp);
  std::vector<vt::Guarded<float>> dst;
  dst.reserve(3);
  for (int o = 0; o < 3; ++o) dst.push_back(destination(size, c.dst_offset));
  float* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
  const float alpha[2] = {c.ar, c.ai};
  const i64 count1 = e.is_a ? c.lanes : c.k, count2 = e.is_a ? c.k : c.lanes;
  const int32_t result = e.fn(c.op, &c.trans, nullptr, nullptr, nullptr, &count1, &count2, st.src.data(), &st.ld,
                              list, &ldp, e.is_a || c.op == EXT_OP_SPLIT3 ? nullptr : alpha);
  if (result != 0) return ::testing::AssertionFailure() << "result " << result;
  // The real A of op 4096 leaves the lanes of rows m and beyond open: the kernels never read them.
  std::vector<bool> free(size, false);
  if (e.is_a && c.op == EXT_OP_MIXED && c.lanes % 8 != 0)
    for (i64 l = 0; l < round4(c.k); ++l)
      for (i64 lane = 0; lane < 8; ++lane)
        if (c.lanes / 8 * 8 + row_of_lane(s, lane) >= c.lanes) free[size_t(c.lanes / 8 * ldp + 8 * l + lane)] = true;
  for (int o = 0; o < 3; ++o) {
    const auto expect = o < outs ? packed_model(c.lanes, c.k, ldp, s, size,
                                                [&](i64 lane, i64 l) { return value(o, lane, l); })
                                 : std::vector<float>(size, untouched);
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

TEST(SgemmPackExt, SplitInThreeWorkedExample) {
  // Plain set, op 256, 'N' and 'C', m = 10, k = 3 (k4 = 4), ldp = 40: panel 1 of each buffer holds
  // rows 8 and 9 in lanes 0 and 1 and six zeros per k-step, then a zero k-step; with 'C' buffer 1
  // holds -im and buffer 2 re - im.
  for (char t : {'N', 'C'}) {
    vt::Rng rng(700);
    const bool n_form = t == 'N';
    const Stored st(n_form ? 10 : 3, n_form ? 3 : 10, n_form ? 22 : 6, 2, 0, rng);
    auto part = [&](i64 i, i64 l, int p) { return n_form ? st.at(i, l, p) : st.at(l, i, p); };
    std::vector<vt::Guarded<float>> dst;
    dst.reserve(3);
    for (int o = 0; o < 3; ++o) dst.push_back(destination(88));
    float* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
    const i64 m = 10, k = 3, ldp = 40;
    ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copya_ext)(EXT_OP_SPLIT3, &t, nullptr, nullptr, nullptr, &m, &k,
                                                     st.src.data(), &st.ld, list, &ldp, nullptr));
    std::vector<float> got[3] = {dst[0].values(), dst[1].values(), dst[2].values()};
    for (i64 q = 0; q < 2; ++q)
      for (i64 l = 0; l < 4; ++l)
        for (i64 lane = 0; lane < 8; ++lane) {
          const i64 i = 8 * q + lane;
          const bool real = l < 3 && i < 10;
          const float re = real ? part(i, l, 0) : 0.0f;
          const float im = real ? (n_form ? part(i, l, 1) : -part(i, l, 1)) : 0.0f;
          const size_t at = size_t(q * ldp + 8 * l + lane);
          EXPECT_BITEQ(got[0][at], re) << t << " " << at;
          EXPECT_BITEQ(got[1][at], im) << t << " " << at;
          EXPECT_BITEQ(got[2][at], real ? re + im : 0.0f) << t << " " << at;
        }
    for (int o = 0; o < 3; ++o) {
      for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(got[o][i], untouched);
      for (size_t i = 72; i < 88; ++i) EXPECT_BITEQ(got[o][i], untouched);
      EXPECT_TRUE(dst[size_t(o)].canaries_intact());
    }
  }
}

TEST(SgemmPackExt, MixedWorkedExampleVyrB) {
  // vyr set, op 4096, B 'N', k = 2, n = 5, alpha = 0 + 1i: buffer 0 gets -im, buffer 1 gets re;
  // panel 0 holds columns 0..3 for c = 0, 1 then 8 zeros; the tail (width 2) holds column 4 and a
  // zero for c = 0, 1, then 4 zeros.
  vt::Rng rng(710);
  const Stored st(2, 5, 4, 2, 0, rng);
  std::vector<vt::Guarded<float>> dst;
  dst.reserve(2);
  for (int o = 0; o < 2; ++o) dst.push_back(destination(32));
  float* list[2] = {dst[0].data(), dst[1].data()};
  const i64 k = 2, n = 5, ldp = 16;
  const float alpha[2] = {0.0f, 1.0f};
  const char t = 'N';
  ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copyb_ext_vyr)(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n,
                                                       st.src.data(), &st.ld, list, &ldp, alpha));
  const auto b0 = dst[0].values(), b1 = dst[1].values();
  for (i64 l = 0; l < 2; ++l)
    for (i64 j = 0; j < 4; ++j) {
      EXPECT_BITEQ(b0[size_t(4 * l + j)], 0.0f * st.at(l, j, 0) - 1.0f * st.at(l, j, 1));
      EXPECT_BITEQ(b1[size_t(4 * l + j)], 0.0f * st.at(l, j, 1) + 1.0f * st.at(l, j, 0));
    }
  for (size_t i = 8; i < 16; ++i) EXPECT_BITEQ(b0[i], 0.0f);
  for (i64 l = 0; l < 4; ++l) {
    EXPECT_BITEQ(b0[size_t(16 + 2 * l)], l < 2 ? 0.0f * st.at(l, 4, 0) - 1.0f * st.at(l, 4, 1) : 0.0f);
    EXPECT_BITEQ(b1[size_t(16 + 2 * l)], l < 2 ? 0.0f * st.at(l, 4, 1) + 1.0f * st.at(l, 4, 0) : 0.0f);
    EXPECT_BITEQ(b0[size_t(16 + 2 * l + 1)], 0.0f);
    EXPECT_BITEQ(b1[size_t(16 + 2 * l + 1)], 0.0f);
  }
  for (size_t i = 24; i < 32; ++i) EXPECT_BITEQ(b0[i], untouched);
  EXPECT_TRUE(dst[0].canaries_intact());
  EXPECT_TRUE(dst[1].canaries_intact());
}

TEST(SgemmPackExt, MixedRealAInVyrLaneOrder) {
  // Real-by-complex A in the vyr set, m = 10: rows 8 and 9 of the last panel lie in lanes 0 and 2.
  for (char t : {'N', 'T'}) {
    const i64 m = 10, k = 1, ldp = 32;
    Source src(10, 0);
    for (i64 i = 0; i < 10; ++i) src.set(size_t(i), float(i + 1));  // 'N': a column; 'T': a row (ld 1)
    auto dst = destination(64);
    float* list[1] = {dst.data()};
    const i64 ld = t == 'N' ? 10 : 1;
    ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copya_ext_vyr)(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &m, &k,
                                                         src.data(), &ld, list, &ldp, nullptr));
    const auto got = dst.values();
    const float panel0[8] = {1, 3, 2, 4, 5, 7, 6, 8};
    for (int q = 0; q < 8; ++q) EXPECT_BITEQ(got[size_t(q)], panel0[q]) << t;
    EXPECT_BITEQ(got[32], 9.0f) << t;
    EXPECT_BITEQ(got[34], 10.0f) << t;
    // The three zero k-steps in the lanes of existing rows; the lanes of rows 10 to 15 are left open.
    for (size_t l = 1; l < 4; ++l) {
      for (size_t q = 0; q < 8; ++q) EXPECT_BITEQ(got[8 * l + q], 0.0f) << t << " " << l << " " << q;
      EXPECT_BITEQ(got[32 + 8 * l], 0.0f) << t << " " << l;
      EXPECT_BITEQ(got[32 + 8 * l + 2], 0.0f) << t << " " << l;
    }
  }
}

TEST(SgemmPackExt, MatchesModelOverOpCodesOrientationsAndGeometry) {
  uint64_t seed = 800;
  for (const auto& e : ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      const bool complex_src = op == EXT_OP_SPLIT3 || !e.is_a;
      for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'X'})
        for (i64 lanes = 1; lanes <= (e.is_a ? 17 : 9); ++lanes)
          for (i64 k : {1, 2, 3, 4, 5, 7, 9}) {
            const size_t off = src_offsets[seed % 5];
            const int residue = complex_src ? int(seed % 2) * 2 : int(seed % 4);
            const size_t dst_off = seed % 4 == 1 ? 4 : seed % 4 == 3 ? 2 : 0;
            const i64 extra = seed % 3 == 0 ? 0 : seed % 3 == 1 ? 4 : 3;
            const ext_case c{op, t, lanes, k, off, residue, dst_off, extra, 0.625f, -1.5f};
            ASSERT_TRUE(check_ext(e, c, seed++)) << e.name;
          }
    }
}

TEST(SgemmPackExt, EveryPlacementAgrees) {
  // Every combination of source placement, leading-dimension residue, destination placement and
  // panel distance, on blocks with full and partial panels.
  uint64_t seed = 900;
  for (const auto& e : ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      const bool complex_src = op == EXT_OP_SPLIT3 || !e.is_a;
      for (char t : {'N', 'T', 'C'})
        for (size_t off : src_offsets)
          for (int residue : {0, 1, 2, 3}) {
            if (complex_src && residue % 2 != 0) continue;
            for (size_t dst_off : {0, 4})
              for (i64 extra : {0, 3}) {
                const ext_case c{op, t, e.is_a ? 21 : 11, 10, off, residue, dst_off, extra, 1.0f, 0.0f};
                ASSERT_TRUE(check_ext(e, c, seed++)) << e.name;
              }
          }
    }
}

TEST(SgemmPackExt, MixedAlphaOfB) {
  // (1, 0) and (1, -0) copy; (1, NaN), (NaN, 0) take the multiplied formulas; (0.5, 2) with 'C'
  // gives 0.5*br + 2*bi and 0.5*(-bi) + 2*br.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct alpha_case {
    float ar, ai;
  };
  uint64_t seed = 1000;
  for (const auto& e : ext_entries()) {
    if (e.is_a) continue;
    for (alpha_case a : {alpha_case{1.0f, 0.0f}, {1.0f, -0.0f}, {1.0f, nan}, {nan, 0.0f}, {0.5f, 2.0f}, {-0.0f, 1.0f}})
      for (char t : {'N', 'T', 'C'})
        for (i64 n : {3, 5, 6, 7, 8}) {
          const ext_case c{EXT_OP_MIXED, t, n, 5, 0, 0, 0, 4, a.ar, a.ai};
          ASSERT_TRUE(check_ext(e, c, seed++)) << e.name << " alpha (" << a.ar << ", " << a.ai << ")";
        }
  }
}

TEST(SgemmPackExt, MixedAlphaSpecialValues) {
  // One complex element, k = n = 1 (k4 = 4):
  //  - alpha 1 + 0i and 1 - 0i copy (a signalling NaN and -0.0 stay as they are);
  //  - alpha 1 + NaN i multiplies: both values NaN, the padding k-steps stay +0.0;
  //  - alpha 2 + 0i on (1, +inf): real part 2*1 - 0*inf = NaN, imaginary part 2*inf + 0*1 = +inf.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float snan = std::bit_cast<float>(0x7F800777u);
  struct special {
    float ar, ai, br, bi;
    int kind;  // 0 copies, 1 all NaN, 2 (NaN, +inf)
  };
  for (const auto& e : ext_entries()) {
    if (e.is_a) continue;
    for (special sp : {special{1.0f, 0.0f, snan, -0.0f, 0}, {1.0f, -0.0f, snan, -0.0f, 0}, {1.0f, nan, 3.0f, 4.0f, 1},
                       {2.0f, 0.0f, 1.0f, inf, 2}}) {
      float b[2] = {sp.br, sp.bi};
      std::vector<vt::Guarded<float>> dst;
      dst.reserve(2);
      for (int o = 0; o < 2; ++o) dst.push_back(destination(16));
      float* list[2] = {dst[0].data(), dst[1].data()};
      const i64 k = 1, n = 1, ldb = 2, ldp = 8;
      const float alpha[2] = {sp.ar, sp.ai};
      const char t = 'N';
      ASSERT_EQ(0, e.fn(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, b, &ldb, list, &ldp, alpha));
      const auto v0 = dst[0].values(), v1 = dst[1].values();
      if (sp.kind == 0) {
        EXPECT_BITEQ(v0[0], snan) << e.name;
        EXPECT_BITEQ(v1[0], -0.0f) << e.name;
      } else if (sp.kind == 1) {
        EXPECT_TRUE(std::isnan(v0[0]) && std::isnan(v1[0])) << e.name;
      } else {
        EXPECT_TRUE(std::isnan(v0[0])) << e.name;
        EXPECT_BITEQ(v1[0], inf) << e.name;
      }
      // Everything after the first lane of the first k-step up to the tail extent is +0.0.
      const size_t extent = e.vyr ? 8 : 4;
      for (size_t i = 1; i < extent; ++i) {
        EXPECT_BITEQ(v0[i], 0.0f) << e.name << " " << i;
        EXPECT_BITEQ(v1[i], 0.0f) << e.name << " " << i;
      }
      for (size_t i = extent; i < 16; ++i) EXPECT_BITEQ(v0[i], untouched) << e.name << " " << i;
    }
  }
}

TEST(SgemmPackExt, ConjugateOfPositiveZeroImaginaryPart) {
  // 'C' with im = +0.0: buffer 1 holds -0.0 and buffer 2 re + (-0.0) (which is re, and -0.0 for
  // re = -0.0).
  for (const auto& e : ext_entries()) {
    if (e.vyr) continue;
    for (float re : {1.5f, -0.0f}) {
      float z[2] = {re, 0.0f};
      std::vector<vt::Guarded<float>> dst;
      dst.reserve(3);
      for (int o = 0; o < 3; ++o) dst.push_back(destination(32));
      float* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
      const i64 one = 1, ld = 2, ldp = 32;
      const char t = 'c';
      ASSERT_EQ(0, e.fn(EXT_OP_SPLIT3, &t, nullptr, nullptr, nullptr, &one, &one, z, &ld, list, &ldp, nullptr));
      EXPECT_BITEQ(dst[0].values()[0], re) << e.name;
      EXPECT_BITEQ(dst[1].values()[0], -0.0f) << e.name;
      EXPECT_BITEQ(dst[2].values()[0], re + -0.0f) << e.name;
    }
  }
}

TEST(SgemmPackExt, RefusedOpCodesAndEmptyBlocksWriteNothing) {
  // The vyr entries refuse 256 (result 1); every entry refuses 0, 257, 4097, -1 and 64. Counts of
  // 0 with a handled code give 0 and write nothing.
  Source src(512, 0);
  for (size_t i = 0; i < 512; ++i) src.set(i, float(i));
  auto run = [&](const ext_entry& e, int32_t op, i64 c1, i64 c2, int32_t want) {
    std::vector<vt::Guarded<float>> dst;
    dst.reserve(3);
    for (int o = 0; o < 3; ++o) dst.push_back(destination(128));
    float* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
    const i64 ld = 32, ldp = 32;
    const float alpha[2] = {1.0f, 0.0f};
    const char t = 'N';
    EXPECT_EQ(want, e.fn(op, &t, nullptr, nullptr, nullptr, &c1, &c2, src.data(), &ld, list, &ldp, alpha))
        << e.name << " op " << op;
    for (int o = 0; o < 3; ++o)
      EXPECT_TRUE(same_block(std::vector<float>(128, untouched), dst[size_t(o)]))
          << e.name << " op " << op << " counts " << c1 << " " << c2;
  };
  for (const auto& e : ext_entries()) {
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), 0, 257, 4097, -1, 64}) {
      if (op == EXT_OP_SPLIT3 && !e.vyr) continue;
      run(e, op, 9, 6, 1);
    }
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (op == EXT_OP_SPLIT3 && e.vyr) continue;
      run(e, op, 0, 6, 0);
      run(e, op, 9, 0, 0);
    }
  }
}

// ---- external panels against the reference cgemm_ ----

struct f77c {
  float re, im;
};
using cgemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const f77c*, const float*,
                     const i64*, const float*, const i64*, const f77c*, float*, const i64*);

TEST(SgemmPackOracle, SplitPanelsGiveTheComplexProductByThreeRealProducts) {
  // With A and B split in three, re*re - im*im and sum*sum - re*re - im*im are the real and
  // imaginary parts of op(A)*op(B) for every orientation, conjugates included.
  auto cgemm = oracle::get<cgemm_t>(oracle::lib::ref64, "cgemm_");
  const double eps = std::numeric_limits<float>::epsilon();
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 't', 'c'})
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {17, 11, 8}, {2, 3, 1}}) {
        vt::Rng rng(uint64_t(31 * m + n + k));
        const i64 lda = 2 * ((ta == 'N' ? m : k) + 1), ldb = 2 * ((tb == 'N' ? k : n) + 2);
        std::vector<float> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
        rng.fill(a.data(), a.size());
        rng.fill(b.data(), b.size());
        const i64 k4 = round4(k), ldpa = 8 * k4, ldpb = 4 * k4;
        std::vector<vt::Guarded<float>> pa, pb;
        pa.reserve(3);
        pb.reserve(3);
        for (int o = 0; o < 3; ++o) {
          pa.emplace_back(size_t((m + 7) / 8 * ldpa));
          pb.emplace_back(size_t((n + 3) / 4 * ldpb));
        }
        float* la[3] = {pa[0].data(), pa[1].data(), pa[2].data()};
        float* lb[3] = {pb[0].data(), pb[1].data(), pb[2].data()};
        ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copya_ext)(EXT_OP_SPLIT3, &ta, nullptr, nullptr, nullptr, &m, &k,
                                                         a.data(), &lda, la, &ldpa, nullptr));
        ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copyb_ext)(EXT_OP_SPLIT3, &tb, nullptr, nullptr, nullptr, &k, &n,
                                                         b.data(), &ldb, lb, &ldpb, nullptr));
        std::vector<float> c(size_t(2 * m * n));
        const f77c one{1.0f, 0.0f}, zero{0.0f, 0.0f};
        const i64 lda_c = lda / 2, ldb_c = ldb / 2;
        cgemm(&ta, &tb, &m, &n, &k, &one, a.data(), &lda_c, b.data(), &ldb_c, &zero, c.data(), &m);
        std::vector<float> va[3], vb[3];
        for (int o = 0; o < 3; ++o) {
          va[o] = pa[size_t(o)].values();
          vb[o] = pb[size_t(o)].values();
        }
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            double mag = 0.0;
            const double rr = panel_product(va[0], ldpa, shape::a_plain, vb[0], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double ii = panel_product(va[1], ldpa, shape::a_plain, vb[1], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double ss = panel_product(va[2], ldpa, shape::a_plain, vb[2], ldpb, shape::b_plain, i, j, n, k4, &mag);
            const double bound = 8.0 * double(k + 2) * eps * mag + 1e-30;
            EXPECT_LE(std::fabs(rr - ii - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
            EXPECT_LE(std::fabs(ss - rr - ii - c[size_t(2 * (i + j * m) + 1)]), bound)
                << ta << tb << " " << i << "," << j;
          }
      }
}

TEST(SgemmPackOracle, MixedPanelsGiveTheRealTimesComplexProduct) {
  // A real, B complex multiplied by alpha: A*re(alpha*op(B)) and A*im(alpha*op(B)) are the parts
  // of alpha*op(A)*op(B), in both sets (each with its own A lane order and partial B width).
  auto cgemm = oracle::get<cgemm_t>(oracle::lib::ref64, "cgemm_");
  const double eps = std::numeric_limits<float>::epsilon();
  for (bool vyr : {false, true}) {
    ext_fn* copy_a = vyr ? VEK_FN(vek_blas_qj_sgemm_copya_ext_vyr) : VEK_FN(vek_blas_qj_sgemm_copya_ext);
    ext_fn* copy_b = vyr ? VEK_FN(vek_blas_qj_sgemm_copyb_ext_vyr) : VEK_FN(vek_blas_qj_sgemm_copyb_ext);
    const shape as = vyr ? shape::a_vyr : shape::a_plain, bs = vyr ? shape::b_vyr : shape::b_plain;
    for (char ta : {'N', 'T'})
      for (char tb : {'N', 'T', 'C'})
        for (f77c alpha : {f77c{1.0f, 0.0f}, f77c{0.5f, -2.0f}})
          for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 5, 6}, {16, 7, 3}, {11, 2, 9}}) {
            vt::Rng rng(uint64_t(17 * m + n + 3 * k));
            const i64 lda = (ta == 'N' ? m : k) + 1, ldb = 2 * ((tb == 'N' ? k : n) + 1);
            std::vector<float> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
            rng.fill(a.data(), a.size());
            rng.fill(b.data(), b.size());
            const i64 k4 = round4(k), ldpa = 8 * k4 + 16, ldpb = 4 * k4 + 16;
            vt::Guarded<float> pa(size_t((m + 7) / 8 * ldpa)), pb0(size_t((n + 3) / 4 * ldpb)),
                pb1(size_t((n + 3) / 4 * ldpb));
            float* la[1] = {pa.data()};
            float* lb[2] = {pb0.data(), pb1.data()};
            ASSERT_EQ(0, copy_a(EXT_OP_MIXED, &ta, nullptr, nullptr, nullptr, &m, &k, a.data(), &lda, la, &ldpa,
                                nullptr));
            ASSERT_EQ(0, copy_b(EXT_OP_MIXED, &tb, nullptr, nullptr, nullptr, &k, &n, b.data(), &ldb, lb, &ldpb,
                                reinterpret_cast<const float*>(&alpha)));
            // The real A as a complex matrix for the oracle.
            const i64 rows = ta == 'N' ? m : k, cols = ta == 'N' ? k : m;
            std::vector<float> az(size_t(2 * rows * cols));
            for (i64 j = 0; j < cols; ++j)
              for (i64 i = 0; i < rows; ++i) az[size_t(2 * (i + j * rows))] = a[size_t(i + j * lda)];
            std::vector<float> c(size_t(2 * m * n));
            const f77c zero{0.0f, 0.0f};
            const i64 ldb_c = ldb / 2;
            cgemm(&ta, &tb, &m, &n, &k, &alpha, az.data(), &rows, b.data(), &ldb_c, &zero, c.data(), &m);
            const auto va = pa.values(), vb0 = pb0.values(), vb1 = pb1.values();
            for (i64 i = 0; i < m; ++i)
              for (i64 j = 0; j < n; ++j) {
                double mag = 0.0;
                const double re = panel_product(va, ldpa, as, vb0, ldpb, bs, i, j, n, k4, &mag);
                const double im = panel_product(va, ldpa, as, vb1, ldpb, bs, i, j, n, k4, &mag);
                const double bound = 8.0 * double(k + 2) * eps * mag + 1e-30;
                EXPECT_LE(std::fabs(re - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
                EXPECT_LE(std::fabs(im - c[size_t(2 * (i + j * m) + 1)]), bound) << ta << tb << " " << i << "," << j;
              }
          }
  }
}

}  // namespace
