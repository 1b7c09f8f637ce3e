// Panel packing of the double-precision GEMM engine: the A packers (alpha folded in), the B
// packers of both kernel sets, the full-micro-panel loops and the packing entries for external
// callers.
//
// Every call is compared bit for bit, over the whole destination, with a plain model of the packed
// layouts: micro-panel q at q*L, k-steps of 4 lanes (the partial B micro-panel as wide as its set's
// rule), lanes beyond the block and k-steps k .. k4-1 holding +0.0, and everything from the filled
// length of a micro-panel up to L, and past the last micro-panel, keeping its previous contents.
// Destinations start filled with a signalling-NaN pattern; sources end exactly at the end of their
// allocation (so AddressSanitizer sees any read past them) and their gap rows hold another NaN
// pattern, which must never reach a destination.
//
// The sweeps cover what changes the instruction paths: counts 1..13 (every partial micro-panel,
// every last group of k-steps, the 8-row steps of the full-micro-panel loops), sources 16-byte
// aligned and 8 bytes past a boundary, even and odd leading dimensions, panel distances above the
// filled length. The reference BLAS checks, through products computed from the packed panels,
// that the orientations mean what dgemm_ and zgemm_ mean by them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using copy_fn = decltype(vek_blas_qj_dgemm_copyan);  // A and B packers share one form
using ext_fn = decltype(vek_blas_qj_dgemm_copya_ext);

constexpr uint64_t untouched_bits = 0x7FF5A5A5A5A5A5A5ull;  // destinations before the call
constexpr uint64_t gap_bits = 0x7FF4C3C3C3C3C3C3ull;        // source elements outside the block
const double untouched = std::bit_cast<double>(untouched_bits);
const double gap = std::bit_cast<double>(gap_bits);

i64 round4(i64 k) { return (k + 3) / 4 * 4; }

// ---- sources ----

// count doubles placed byte_offset past a 16-byte boundary, ending exactly where the allocation
// ends; every element starts as the gap pattern.
class Source {
 public:
  Source(size_t count, size_t byte_offset)
      : bytes_(byte_offset + count * sizeof(double)),
        raw_(static_cast<unsigned char*>(::operator new(bytes_ ? bytes_ : 1, std::align_val_t{16}))),
        data_(reinterpret_cast<double*>(raw_ + byte_offset)),
        count_(count) {
    for (size_t i = 0; i < count_; ++i) data_[i] = gap;
  }
  ~Source() { ::operator delete(raw_, std::align_val_t{16}); }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  double* data() { return data_; }
  double& operator[](size_t i) { return data_[i]; }

 private:
  size_t bytes_;
  unsigned char* raw_;
  double* data_;
  size_t count_;
};

// Source values: uniform in (-1, 1) with exact zeros of both signs mixed in, so that sign rules
// (alpha = -1, conjugation) are visible.
double source_value(vt::Rng& rng, size_t i) {
  if (i % 7 == 3) return 0.0;
  if (i % 11 == 5) return -0.0;
  return rng.uniform();
}

// A stored matrix of rows x cols elements of `width` doubles each (1 real, 2 complex) with leading
// dimension ld doubles; the gap rows keep the gap pattern.
struct Stored {
  i64 rows, cols, ld, width;
  Source src;
  Stored(i64 rows_, i64 cols_, i64 ld_, i64 width_, size_t byte_offset, vt::Rng& rng)
      : rows(rows_), cols(cols_), ld(ld_), width(width_), src(size_t(ld_ * (cols_ - 1) + width_ * rows_), byte_offset) {
    size_t n = 0;
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < width * rows; ++i) src[size_t(i + j * ld)] = source_value(rng, n++);
  }
  double at(i64 i, i64 j, i64 part = 0) { return src[size_t(width * i + part + j * ld)]; }
};

// A leading dimension of at least `need` doubles with the requested parity.
i64 lead(i64 need, bool odd) { return odd ? (need | 1) : (need + 1) / 2 * 2; }

// ---- the layout model ----

enum class widths { a, plain, vyr };  // every micro-panel 4 wide; plain or vyr partial B width

i64 panel_width(widths w, i64 q, i64 n) {
  if (4 * q + 4 <= n || w == widths::a) return 4;
  const i64 rc = n % 4;
  return w == widths::plain ? rc : rc == 3 ? 4 : 2;
}

// The packed block of n lanes and depth k with panel distance L, as the layout tables state it:
// value(lane, step) at q*L + w*l + c for lane 4q + c < n and step l < k, +0.0 elsewhere in the
// first w*k4 elements of each micro-panel, the rest of the `size` elements untouched.
template <class V>
std::vector<double> packed_model(i64 n, i64 k, i64 L, widths rule, size_t size, V value) {
  std::vector<double> e(size, untouched);
  const i64 k4 = round4(k);
  for (i64 q = 0; 4 * q < n; ++q) {
    const i64 w = panel_width(rule, q, n);
    for (i64 l = 0; l < k4; ++l)
      for (i64 c = 0; c < w; ++c) {
        const i64 lane = 4 * q + c;
        e[size_t(q * L + w * l + c)] = (l < k && lane < n) ? value(lane, l) : 0.0;
      }
  }
  return e;
}

::testing::AssertionResult same_block(const std::vector<double>& expect, const vt::Guarded<double>& got) {
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "written outside the destination";
  for (size_t i = 0; i < expect.size(); ++i)
    if (!vt::same_bits(expect[i], got[i]))
      return ::testing::AssertionFailure() << "element " << i << " is " << vt::hex(got[i]) << ", expected "
                                           << vt::hex(expect[i]);
  return ::testing::AssertionSuccess();
}

vt::Guarded<double> destination(size_t size, size_t byte_offset = 0) {
  vt::Guarded<double> d(size, byte_offset);
  for (size_t i = 0; i < size; ++i) d[i] = untouched;
  return d;
}

size_t block_size(i64 n, i64 L) { return size_t((n + 3) / 4 * L + 8); }

// ---- the packers ----

struct a_packer {
  const char* name;
  copy_fn* fn;
  bool transposed;
};
std::vector<a_packer> a_packers() {
  return {{"copyan", VEK_FN(vek_blas_qj_dgemm_copyan), false},
          {"copyan_vyr", VEK_FN(vek_blas_qj_dgemm_copyan_vyr), false},
          {"copyat", VEK_FN(vek_blas_qj_dgemm_copyat), true},
          {"copyat_vyr", VEK_FN(vek_blas_qj_dgemm_copyat_vyr), true}};
}

struct b_packer {
  const char* name;
  copy_fn* fn;
  bool transposed;
  widths rule;
};
std::vector<b_packer> b_packers() {
  return {{"copybn", VEK_FN(vek_blas_qj_dgemm_copybn), false, widths::plain},
          {"copybn_0", VEK_FN(vek_blas_qj_dgemm_copybn_0), false, widths::plain},
          {"copybn_1", VEK_FN(vek_blas_qj_dgemm_copybn_1), false, widths::plain},
          {"copybn_vyr", VEK_FN(vek_blas_qj_dgemm_copybn_vyr), false, widths::vyr},
          {"copybt", VEK_FN(vek_blas_qj_dgemm_copybt), true, widths::plain},
          {"copybt_0", VEK_FN(vek_blas_qj_dgemm_copybt_0), true, widths::plain},
          {"copybt_1", VEK_FN(vek_blas_qj_dgemm_copybt_1), true, widths::plain},
          {"copybt_vyr", VEK_FN(vek_blas_qj_dgemm_copybt_vyr), true, widths::vyr}};
}

struct layout_case {
  i64 rows, k;          // lanes of the block (rows of op(A) or columns of op(B)) and depth
  size_t src_offset;    // 0 or 8 bytes past a 16-byte boundary
  bool odd_ld;
  i64 L;                // panel distance
  double alpha;
  size_t dst_offset = 0;
};

// One call of an A packer (rows = m) or a B packer (rows = n), checked against the model.
::testing::AssertionResult check_packer(copy_fn* fn, bool transposed, bool is_a, widths rule, const layout_case& c,
                                        uint64_t seed) {
  vt::Rng rng(seed);
  // op(X)(lane, l): "N" A and "T" B store the lanes down a column, the other two along a row.
  const bool lanes_down = is_a != transposed;
  const i64 stored_rows = lanes_down ? c.rows : c.k, stored_cols = lanes_down ? c.k : c.rows;
  Stored s(stored_rows, stored_cols, lead(stored_rows, c.odd_ld), 1, c.src_offset, rng);
  auto value = [&](i64 lane, i64 l) {
    const double x = lanes_down ? s.at(lane, l) : s.at(l, lane);
    return is_a ? c.alpha * x : x;
  };
  const size_t size = block_size(c.rows, c.L);
  const auto expect = packed_model(c.rows, c.k, c.L, rule, size, value);
  auto dst = destination(size, c.dst_offset);
  const i64 count1 = is_a ? c.rows : c.k, count2 = is_a ? c.k : c.rows, ld = s.ld, L = c.L;
  fn(&count1, &count2, s.src.data(), &ld, dst.data(), &L, is_a ? &c.alpha : nullptr);
  auto r = same_block(expect, dst);
  if (!r)
    r << " (lanes " << c.rows << ", k " << c.k << ", ld " << ld << ", source +" << c.src_offset << ", L " << c.L
      << ")";
  return r;
}

// ---- A packers ----

TEST(DgemmPackA, WorkedExampleFiveRowsDepthThree) {
  // m = 5, k = 3, L = 16, alpha = 2.
  for (const auto& p : a_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(7);
    const i64 m = 5, k = 3, L = 16;
    const double alpha = 2.0;
    Stored s(p.transposed ? k : m, p.transposed ? m : k, p.transposed ? k : m, 1, 0, rng);
    auto op = [&](i64 i, i64 l) { return p.transposed ? s.at(l, i) : s.at(i, l); };
    auto dst = destination(40);
    p.fn(&m, &k, s.src.data(), &s.ld, dst.data(), &L, &alpha);
    for (i64 l = 0; l < 3; ++l)
      for (i64 r = 0; r < 4; ++r) EXPECT_BITEQ(dst[size_t(4 * l + r)], 2.0 * op(r, l));
    for (size_t i = 12; i < 16; ++i) EXPECT_BITEQ(dst[i], 0.0);
    for (i64 i = 16; i < 32; ++i) {
      const i64 l = (i - 16) / 4;
      EXPECT_BITEQ(dst[size_t(i)], (i - 16) % 4 == 0 && l < 3 ? 2.0 * op(4, l) : 0.0) << "element " << i;
    }
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(dst[i], untouched);
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(DgemmPackA, MatchesModelOverSizesAlignmentsAndLeadingDimensions) {
  uint64_t seed = 1;
  for (const auto& p : a_packers())
    for (i64 m = 1; m <= 13; ++m)
      for (i64 k = 1; k <= 13; ++k)
        for (size_t off : {0, 8})
          for (bool odd : {false, true}) {
            const layout_case c{m, k, off, odd, 4 * round4(k) + 8, 0.8125 - 0.01 * double(m)};
            ASSERT_TRUE(check_packer(p.fn, p.transposed, true, widths::a, c, seed++)) << p.name;
          }
}

TEST(DgemmPackA, AlphaIsAlwaysMultipliedAndZeroFillStaysPositive) {
  // alpha = 1 reproduces the source, alpha = -1 flips every sign (-0.0 from +0.0 sources) while the
  // fill stays +0.0; alpha = 0 gives signed zeros; an infinite alpha gives NaN from zero sources
  // but never in the fill. L equal to the filled length leaves no gap.
  uint64_t seed = 100;
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& p : a_packers())
    for (double alpha : {1.0, -1.0, 0.0, -0.0, inf})
      for (i64 m : {3, 4, 6, 9, 13})
        for (i64 k : {1, 2, 4, 5, 7}) {
          const layout_case c{m, k, 0, false, 4 * round4(k), alpha};
          ASSERT_TRUE(check_packer(p.fn, p.transposed, true, widths::a, c, seed++)) << p.name << " alpha " << alpha;
        }
}

TEST(DgemmPackA, LongerPanelDistanceLeavesTheGapUntouched) {
  // A depth that is a multiple of 4 has no zero k-steps, and the 8 (or more) elements after every
  // micro-panel keep their contents; the model checks every element from 0 to past the block.
  uint64_t seed = 200;
  for (const auto& p : a_packers())
    for (i64 k : {4, 8, 12})
      for (i64 extra : {8, 24}) {
        const layout_case c{11, k, 8, true, 4 * k + extra, 1.5};
        ASSERT_TRUE(check_packer(p.fn, p.transposed, true, widths::a, c, seed++)) << p.name;
      }
}

TEST(DgemmPackA, AlignedAndUnalignedSourcesGiveTheSameBlock) {
  // The "N" copy takes 16-byte loads only from an aligned source with an even lda: the same block
  // from all four source placements.
  for (const auto& p : a_packers())
    for (i64 m : {4, 8, 12, 13})
      for (i64 k : {3, 8, 9}) {
        const i64 L = 4 * round4(k) + 4;
        std::vector<std::vector<double>> blocks;
        for (size_t off : {0, 8})
          for (i64 ld_extra : {0, 1}) {
            const i64 rows = p.transposed ? k : m, cols = p.transposed ? m : k;
            const i64 ld = lead(rows, false) + ld_extra;
            Source s(size_t(ld * (cols - 1) + rows), off);
            for (i64 j = 0; j < cols; ++j)
              for (i64 i = 0; i < rows; ++i) s[size_t(i + j * ld)] = std::sin(double(1 + i + 17 * j));
            auto dst = destination(block_size(m, L));
            const double alpha = 3.0;
            p.fn(&m, &k, s.data(), &ld, dst.data(), &L, &alpha);
            blocks.push_back(dst.values());
          }
        for (size_t i = 1; i < blocks.size(); ++i)
          ASSERT_EQ(0, std::memcmp(blocks[0].data(), blocks[i].data(), blocks[0].size() * sizeof(double)))
              << p.name << " m " << m << " k " << k << " placement " << i;
      }
}

TEST(DgemmPackA, CountsZeroOrNegativeWriteNothing) {
  for (const auto& p : a_packers())
    for (auto [m, k] : {std::pair<i64, i64>{0, 3}, {5, 0}, {-1, 3}, {5, -4}, {0, 0}}) {
      Source s(64, 0);
      auto dst = destination(64);
      const i64 lda = 8, L = 16;
      const double alpha = 2.0;
      p.fn(&m, &k, s.data(), &lda, dst.data(), &L, &alpha);
      EXPECT_TRUE(same_block(std::vector<double>(64, untouched), dst)) << p.name << " m " << m << " k " << k;
    }
}

// ---- the full-micro-panel loops ----

struct ker0_loop {
  const char* name;
  copy_fn* fn;
};
std::vector<ker0_loop> ker0_loops() {
  return {{"copyan_ker0", VEK_FN(vek_blas_qj_dgemm_copyan_ker0)},
          {"copyan_vyr_ker0", VEK_FN(vek_blas_qj_dgemm_copyan_vyr_ker0)}};
}

TEST(DgemmPackKer0, WritesOnlyTheWholeMicroPanels) {
  // Rows 4, 8, 12, 16, 20 exercise the 4-row step, the 8-row steps and both together; a count
  // that is not a multiple of 4 is rounded down, so its last rows are neither read into the block
  // nor written.
  uint64_t seed = 300;
  for (const auto& loop : ker0_loops())
    for (i64 m : {4, 5, 7, 8, 11, 12, 16, 20})
      for (i64 k = 1; k <= 9; ++k)
        for (size_t off : {0, 8})
          for (bool odd : {false, true}) {
            vt::Rng rng(seed++);
            Stored s(m, k, lead(m, odd), 1, off, rng);
            const i64 m4 = m / 4 * 4, L = 4 * round4(k) + 8;
            const double alpha = -1.25;
            const size_t size = block_size(m, L);
            const auto expect =
                packed_model(m4, k, L, widths::a, size, [&](i64 i, i64 l) { return alpha * s.at(i, l); });
            auto dst = destination(size);
            const i64 m_arg = m, k_arg = k;
            loop.fn(&m_arg, &k_arg, s.src.data(), &s.ld, dst.data(), &L, &alpha);
            ASSERT_TRUE(same_block(expect, dst)) << loop.name << " m " << m << " k " << k << " ld " << s.ld;
            EXPECT_EQ(m_arg, m);
            EXPECT_EQ(k_arg, k);
          }
}

TEST(DgemmPackKer0, DepthZeroWritesNothing) {
  for (const auto& loop : ker0_loops()) {
    Source s(64, 0);
    auto dst = destination(64);
    const i64 m = 8, k = 0, lda = 8, L = 16;
    const double alpha = 1.0;
    loop.fn(&m, &k, s.data(), &lda, dst.data(), &L, &alpha);
    EXPECT_TRUE(same_block(std::vector<double>(64, untouched), dst)) << loop.name;
  }
}

// ---- B packers ----

TEST(DgemmPackB, WorkedExampleDepthFiveSevenColumns) {
  // k = 5, n = 7, L = 32.
  for (const auto& p : b_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(11);
    const i64 k = 5, n = 7, L = 32;
    Stored s(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
    auto op = [&](i64 l, i64 j) { return p.transposed ? s.at(j, l) : s.at(l, j); };
    auto dst = destination(72);
    p.fn(&k, &n, s.src.data(), &s.ld, dst.data(), &L, nullptr);
    for (i64 l = 0; l < 5; ++l)
      for (i64 c = 0; c < 4; ++c) EXPECT_BITEQ(dst[size_t(4 * l + c)], op(l, c));
    for (size_t i = 20; i < 32; ++i) EXPECT_BITEQ(dst[i], 0.0);
    if (p.rule == widths::plain) {
      for (i64 l = 0; l < 5; ++l)
        for (i64 c = 0; c < 3; ++c) EXPECT_BITEQ(dst[size_t(32 + 3 * l + c)], op(l, 4 + c));
      for (size_t i = 47; i < 56; ++i) EXPECT_BITEQ(dst[i], 0.0);
      for (size_t i = 56; i < 72; ++i) EXPECT_BITEQ(dst[i], untouched);
    } else {
      for (i64 l = 0; l < 5; ++l) {
        for (i64 c = 0; c < 3; ++c) EXPECT_BITEQ(dst[size_t(32 + 4 * l + c)], op(l, 4 + c));
        EXPECT_BITEQ(dst[size_t(32 + 4 * l + 3)], 0.0);
      }
      for (size_t i = 52; i < 64; ++i) EXPECT_BITEQ(dst[i], 0.0);
      for (size_t i = 64; i < 72; ++i) EXPECT_BITEQ(dst[i], untouched);
    }
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(DgemmPackB, PartialMicroPanelWidths) {
  // n = 5, k = 5: plain, the column followed by 3 zeros; vyr, the pairs (value, +0.0) followed by
  // 6 zeros. n = 6: width 2 in both sets. n < 4: only the partial micro-panel, at element 0.
  for (const auto& p : b_packers()) {
    SCOPED_TRACE(p.name);
    const bool vyr = p.rule == widths::vyr;
    for (i64 n : {1, 2, 3, 5, 6}) {
      vt::Rng rng(uint64_t(20 + n));
      const i64 k = 5, L = 24;
      Stored s(p.transposed ? n : k, p.transposed ? k : n, p.transposed ? n : k, 1, 0, rng);
      auto op = [&](i64 l, i64 j) { return p.transposed ? s.at(j, l) : s.at(l, j); };
      auto dst = destination(56);
      p.fn(&k, &n, s.src.data(), &s.ld, dst.data(), &L, nullptr);
      const i64 rc = n % 4, base = n / 4 * L, w = vyr ? (rc == 3 ? 4 : 2) : rc;
      for (i64 i = 0; i < 8 * w; ++i) {
        const i64 l = i / w, c = i % w;
        EXPECT_BITEQ(dst[size_t(base + i)], l < 5 && c < rc ? op(l, 4 * (n / 4) + c) : 0.0) << "n " << n << " i " << i;
      }
      for (i64 i = base + 8 * w; i < 56; ++i) EXPECT_BITEQ(dst[size_t(i)], untouched) << "n " << n << " i " << i;
      EXPECT_TRUE(dst.canaries_intact());
    }
  }
}

TEST(DgemmPackB, MatchesModelOverSizesAlignmentsAndLeadingDimensions) {
  uint64_t seed = 400;
  for (const auto& p : b_packers())
    for (i64 n = 1; n <= 13; ++n)
      for (i64 k = 1; k <= 13; ++k)
        for (size_t off : {0, 8})
          for (bool odd : {false, true}) {
            const layout_case c{n, k, off, odd, 4 * round4(k) + 8, 0.0};
            ASSERT_TRUE(check_packer(p.fn, p.transposed, false, p.rule, c, seed++)) << p.name;
          }
}

TEST(DgemmPackB, CopiesBitsAndAcceptsAnyEightByteDestination) {
  // Values are moved, not computed: signalling NaNs and infinities arrive unchanged. The
  // destination 8 bytes past a boundary with an odd panel distance gets the same layout.
  const double snan = std::bit_cast<double>(0x7FF0000000000123ull);
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& p : b_packers())
    for (i64 n : {4, 7, 9})
      for (i64 k : {2, 5}) {
        vt::Rng rng(500);
        const i64 rows = p.transposed ? n : k, cols = p.transposed ? k : n;
        Stored s(rows, cols, rows, 1, 0, rng);
        s.src[0] = snan;
        s.src[size_t(s.ld + 1)] = -inf;
        const i64 L = 4 * round4(k) + 3;
        const size_t size = block_size(n, L);
        const auto expect = packed_model(n, k, L, p.rule, size,
                                         [&](i64 j, i64 l) { return p.transposed ? s.at(j, l) : s.at(l, j); });
        auto dst = destination(size, 8);
        p.fn(&k, &n, s.src.data(), &s.ld, dst.data(), &L, nullptr);
        ASSERT_TRUE(same_block(expect, dst)) << p.name << " n " << n << " k " << k;
      }
}

TEST(DgemmPackB, FurtherEntryPointsProduceTheSameBlock) {
  const copy_fn* groups[2][3] = {
      {VEK_FN(vek_blas_qj_dgemm_copybn), VEK_FN(vek_blas_qj_dgemm_copybn_0), VEK_FN(vek_blas_qj_dgemm_copybn_1)},
      {VEK_FN(vek_blas_qj_dgemm_copybt), VEK_FN(vek_blas_qj_dgemm_copybt_0), VEK_FN(vek_blas_qj_dgemm_copybt_1)}};
  for (auto& g : groups)
    for (i64 n : {3, 9, 10, 11})
      for (i64 k : {1, 6}) {
        vt::Rng rng(600);
        Stored s(n > k ? n : k, n > k ? n : k, 12, 1, 8, rng);
        const i64 L = 4 * round4(k) + 8;
        std::vector<std::vector<double>> blocks;
        for (const copy_fn* fn : g) {
          auto dst = destination(block_size(n, L));
          fn(&k, &n, s.src.data(), &s.ld, dst.data(), &L, nullptr);
          EXPECT_TRUE(dst.canaries_intact());
          blocks.push_back(dst.values());
        }
        EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[1].data(), blocks[0].size() * sizeof(double)));
        EXPECT_EQ(0, std::memcmp(blocks[0].data(), blocks[2].data(), blocks[0].size() * sizeof(double)));
      }
}

TEST(DgemmPackB, CountsZeroOrNegativeWriteNothing) {
  for (const auto& p : b_packers())
    for (auto [k, n] : {std::pair<i64, i64>{0, 3}, {5, 0}, {-1, 3}, {5, -4}}) {
      Source s(64, 0);
      auto dst = destination(64);
      const i64 ldb = 8, L = 16;
      p.fn(&k, &n, s.data(), &ldb, dst.data(), &L, nullptr);
      EXPECT_TRUE(same_block(std::vector<double>(64, untouched), dst)) << p.name << " k " << k << " n " << n;
    }
}

// ---- packed blocks against the reference dgemm_ ----

// op(A)*op(B) computed from a packed A block and a packed B block over the padded depth, as the
// micro-kernels read them, against alpha*op(A)*op(B) of the reference BLAS.
using dgemm_t = decltype(vek_blas_qj_dgemm_pst);

TEST(DgemmPackOracle, PackedBlocksMultiplyLikeDgemm) {
  auto dgemm = oracle::get<dgemm_t>(oracle::lib::ref64, "dgemm_");
  struct set {
    copy_fn *a_n, *a_t, *b_n, *b_t;
    widths rule;
  };
  const set sets[2] = {{VEK_FN(vek_blas_qj_dgemm_copyan), VEK_FN(vek_blas_qj_dgemm_copyat),
                        VEK_FN(vek_blas_qj_dgemm_copybn), VEK_FN(vek_blas_qj_dgemm_copybt), widths::plain},
                       {VEK_FN(vek_blas_qj_dgemm_copyan_vyr), VEK_FN(vek_blas_qj_dgemm_copyat_vyr),
                        VEK_FN(vek_blas_qj_dgemm_copybn_vyr), VEK_FN(vek_blas_qj_dgemm_copybt_vyr), widths::vyr}};
  const double eps = std::numeric_limits<double>::epsilon();
  for (const set& st : sets)
    for (char ta : {'N', 't', 'C'})
      for (char tb : {'n', 'T', 'c'})
        for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {13, 11, 9}, {4, 5, 12}, {9, 3, 1}}) {
          vt::Rng rng(uint64_t(m * 100 + n * 10 + k));
          const bool at = ta != 'N', bt = tb != 'n';
          const i64 lda = (at ? k : m) + 1, ldb = (bt ? n : k) + 2;
          std::vector<double> a(size_t(lda * (at ? m : k))), b(size_t(ldb * (bt ? k : n)));
          rng.fill(a.data(), a.size());
          rng.fill(b.data(), b.size());
          const double alpha = -0.75, beta = 0.0;
          const i64 k4 = round4(k), LA = 4 * k4 + 4, LB = 4 * k4;
          std::vector<double> pa(size_t((m + 3) / 4 * LA)), pb(size_t((n + 3) / 4 * LB));
          vt::Guarded<double> ga(pa.size()), gb(pb.size());
          (at ? st.a_t : st.a_n)(&m, &k, a.data(), &lda, ga.data(), &LA, &alpha);
          (bt ? st.b_t : st.b_n)(&k, &n, b.data(), &ldb, gb.data(), &LB, nullptr);
          std::vector<double> c(size_t(m * n));
          dgemm(&ta, &tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &m);
          for (i64 i = 0; i < m; ++i)
            for (i64 j = 0; j < n; ++j) {
              const i64 q = j / 4, w = panel_width(st.rule, q, n);
              double sum = 0.0, mag = 0.0;
              for (i64 l = 0; l < k4; ++l) {
                const double x = ga[size_t(i / 4 * LA + 4 * l + i % 4)] * gb[size_t(q * LB + w * l + j - 4 * q)];
                sum += x;
                mag += std::fabs(x);
              }
              ASSERT_LE(std::fabs(sum - c[size_t(i + j * m)]), 4.0 * double(k + 1) * eps * mag + 1e-300)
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
  return {{"copya_ext", VEK_FN(vek_blas_qj_dgemm_copya_ext), true, false},
          {"copya_ext_vyr", VEK_FN(vek_blas_qj_dgemm_copya_ext_vyr), true, true},
          {"copyb_ext", VEK_FN(vek_blas_qj_dgemm_copyb_ext), false, false},
          {"copyb_ext_vyr", VEK_FN(vek_blas_qj_dgemm_copyb_ext_vyr), false, true}};
}

struct ext_case {
  int32_t op;
  char trans;
  i64 lanes, k;  // A: m and k; B: n and k
  size_t src_offset;
  bool odd_ld;
  size_t dst_offset;
  bool odd_ldp;
  double ar = 0.0, ai = 0.0;  // alpha of B with op 4096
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
  Stored s(stored_rows, stored_cols, lead(width * stored_rows, c.odd_ld), width, c.src_offset, rng);
  // The stored element behind op(X)(lane, step) (A) or op(X)(step, lane) (B).
  auto stored = [&](i64 lane, i64 l, i64 part) {
    const i64 row = e.is_a ? lane : l, col = e.is_a ? l : lane;  // indices of op(X)
    return stored_n ? s.at(row, col, part) : s.at(col, row, part);
  };
  const bool alpha_one = c.ar == 1.0 && c.ai == 0.0;
  auto value = [&](int dest, i64 lane, i64 l) -> double {
    const double re = stored(lane, l, 0);
    if (!complex_src) return re;
    const double im = stored(lane, l, 1);
    if (c.op == EXT_OP_SPLIT3) return dest == 0 ? re : dest == 1 ? (conj ? -im : im) : (conj ? re - im : re + im);
    if (alpha_one) return dest == 0 ? re : (conj ? -im : im);
    if (!conj) return dest == 0 ? re * c.ar - im * c.ai : re * c.ai + im * c.ar;
    return dest == 0 ? re * c.ar + im * c.ai : re * c.ai - im * c.ar;
  };
  const int outs = c.op == EXT_OP_SPLIT3 ? 3 : e.is_a ? 1 : 2;
  const i64 ldp = 4 * round4(c.k) + (c.odd_ldp ? 3 : 8);
  const widths rule = e.is_a ? widths::a : e.vyr ? widths::vyr : widths::plain;
  const size_t size = block_size(c.lanes, ldp);
  std::vector<vt::Guarded<double>> dst;
  dst.reserve(3);
  for (int o = 0; o < 3; ++o) dst.push_back(destination(size, c.dst_offset));
  double* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
  const double alpha[2] = {c.ar, c.ai};
  const i64 count1 = e.is_a ? c.lanes : c.k, count2 = e.is_a ? c.k : c.lanes;
  const int32_t result =
      e.fn(c.op, &c.trans, nullptr, nullptr, nullptr, &count1, &count2, s.src.data(), &s.ld, list, &ldp,
           e.is_a || c.op == EXT_OP_SPLIT3 ? nullptr : alpha);
  if (result != 0) return ::testing::AssertionFailure() << "result " << result;
  for (int o = 0; o < 3; ++o) {
    const auto expect = o < outs ? packed_model(c.lanes, c.k, ldp, rule, size,
                                                 [&](i64 lane, i64 l) { return value(o, lane, l); })
                                 : std::vector<double>(size, untouched);
    auto r = same_block(expect, dst[o]);
    if (!r) {
      r << " in destination " << o << " (op " << c.op << " '" << c.trans << "', lanes " << c.lanes << ", k " << c.k
        << ", ld " << s.ld << ", ldp " << ldp << ")";
      return r;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(DgemmPackExt, SplitInThreeWorkedExample) {
  // A, 'N', m = 3, k = 5, ldp = 32: one micro-panel of 32 doubles in each destination, all written.
  vt::Rng rng(700);
  Stored s(3, 5, 6, 2, 0, rng);
  std::vector<vt::Guarded<double>> dst;
  dst.reserve(3);
  for (int o = 0; o < 3; ++o) dst.push_back(destination(40));
  double* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
  const i64 m = 3, k = 5, ldp = 32;
  const char n = 'N';
  ASSERT_EQ(0, VEK_FN(vek_blas_qj_dgemm_copya_ext)(EXT_OP_SPLIT3, &n, nullptr, nullptr, nullptr, &m, &k, s.src.data(),
                                           &s.ld, list, &ldp, nullptr));
  for (i64 i = 0; i < 32; ++i) {
    const i64 l = i / 4, r = i % 4;
    const bool real = l < 5 && r < 3;
    const double re = real ? s.at(r, l, 0) : 0.0, im = real ? s.at(r, l, 1) : 0.0;
    EXPECT_BITEQ(dst[0][size_t(i)], real ? re : 0.0) << i;
    EXPECT_BITEQ(dst[1][size_t(i)], real ? im : 0.0) << i;
    EXPECT_BITEQ(dst[2][size_t(i)], real ? re + im : 0.0) << i;
  }
  for (int o = 0; o < 3; ++o) {
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(dst[size_t(o)][i], untouched);
    EXPECT_TRUE(dst[size_t(o)].canaries_intact());
  }
}

TEST(DgemmPackExt, MatchesModelOverOpCodesOrientationsAndGeometry) {
  uint64_t seed = 800;
  for (const auto& e : ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'X'})
        for (i64 lanes = 1; lanes <= 9; ++lanes)
          for (i64 k : {1, 2, 3, 4, 5, 8, 9}) {
            const size_t off = seed % 2 ? 8 : 0;
            const bool odd_ld = seed % 3 == 0, odd_ldp = seed % 5 == 1;
            const size_t dst_off = seed % 4 >= 2 ? 8 : 0;
            const ext_case c{op, t, lanes, k, off, odd_ld, dst_off, odd_ldp, 0.625, -1.5};
            ASSERT_TRUE(check_ext(e, c, seed++)) << e.name;
          }
    }
}

TEST(DgemmPackExt, AlignedAndUnalignedPlacementsAgree) {
  // Every combination of source placement, leading-dimension parity, destination placement and
  // ldp parity, on blocks with full and partial micro-panels.
  uint64_t seed = 900;
  for (const auto& e : ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), int32_t(EXT_OP_MIXED)}) {
      if (e.vyr && op == EXT_OP_SPLIT3) continue;
      for (char t : {'N', 'T', 'C'})
        for (size_t off : {0, 8})
          for (bool odd_ld : {false, true})
            for (size_t dst_off : {0, 8})
              for (bool odd_ldp : {false, true}) {
                const ext_case c{op, t, 11, 10, off, odd_ld, dst_off, odd_ldp, 1.0, 0.0};
                ASSERT_TRUE(check_ext(e, c, seed++)) << e.name;
              }
    }
}

TEST(DgemmPackExt, MixedAlphaOfB) {
  // (1, 0) and (1, -0) copy (a signalling NaN and -0.0 stay as they are); (1, NaN) and (NaN, 0)
  // take the multiplied formulas; (0.5, 2) with 'C' gives 0.5*br + 2*bi and 2*br - 0.5*bi.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct alpha_case {
    double ar, ai;
  };
  uint64_t seed = 1000;
  for (const auto& e : ext_entries()) {
    if (e.is_a) continue;
    for (alpha_case a : {alpha_case{1.0, 0.0}, {1.0, -0.0}, {1.0, nan}, {nan, 0.0}, {0.5, 2.0}, {-0.0, 1.0}})
      for (char t : {'N', 'T', 'C'})
        for (i64 n : {3, 5, 6, 7, 8}) {
          const ext_case c{EXT_OP_MIXED, t, n, 5, 0, false, 0, false, a.ar, a.ai};
          ASSERT_TRUE(check_ext(e, c, seed++)) << e.name << " alpha (" << a.ar << ", " << a.ai << ")";
        }
  }
  // The copy keeps bits that a product by 1 would change: a signalling NaN and -0.0 - 0*x.
  const double snan = std::bit_cast<double>(0x7FF0000000000777ull);
  for (const auto& e : ext_entries()) {
    if (e.is_a) continue;
    for (auto [ar, ai, copies] : {std::tuple{1.0, -0.0, true}, std::tuple{1.0, nan, false}}) {
      double b[2] = {snan, -0.0};  // one complex element, k = n = 1
      std::vector<vt::Guarded<double>> dst;
      dst.reserve(3);
      for (int o = 0; o < 2; ++o) dst.push_back(destination(8));
      double* list[2] = {dst[0].data(), dst[1].data()};
      const i64 k = 1, n = 1, ldb = 2, ldp = 4;
      const double alpha[2] = {ar, ai};
      const char t = 'N';
      ASSERT_EQ(0, e.fn(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, b, &ldb, list, &ldp, alpha));
      if (copies) {
        EXPECT_BITEQ(dst[0][0], snan) << e.name;
        EXPECT_BITEQ(dst[1][0], -0.0) << e.name;
      } else {
        EXPECT_TRUE(std::isnan(dst[0][0]) && !vt::same_bits(dst[0][0], snan)) << e.name;
        EXPECT_TRUE(std::isnan(dst[1][0])) << e.name;
      }
    }
  }
}

TEST(DgemmPackExt, ConjugateWithAlphaWorkedValues) {
  // alpha (0.5, 2.0), 'C', one stored element (br, bi) = (3, 5): 0.5*3 + 2*5 and 2*3 - 0.5*5.
  for (const auto& e : ext_entries()) {
    if (e.is_a) continue;
    double b[2] = {3.0, 5.0};
    std::vector<vt::Guarded<double>> dst;
    dst.reserve(3);
    for (int o = 0; o < 2; ++o) dst.push_back(destination(8));
    double* list[2] = {dst[0].data(), dst[1].data()};
    const i64 k = 1, n = 1, ldb = 2, ldp = 4;
    const double alpha[2] = {0.5, 2.0};
    const char t = 'C';
    ASSERT_EQ(0, e.fn(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &k, &n, b, &ldb, list, &ldp, alpha));
    EXPECT_BITEQ(dst[0][0], 11.5) << e.name;
    EXPECT_BITEQ(dst[1][0], 3.5) << e.name;
  }
}

TEST(DgemmPackExt, RefusedOpCodesWriteNothing) {
  // The vyr entries refuse 256; every entry refuses 0, 257, 4097 and -1.
  Source src(256, 0);
  for (size_t i = 0; i < 256; ++i) src[i] = double(i);
  for (const auto& e : ext_entries())
    for (int32_t op : {int32_t(EXT_OP_SPLIT3), 0, 257, 4097, -1, 64}) {
      if (op == EXT_OP_SPLIT3 && !e.vyr) continue;
      std::vector<vt::Guarded<double>> dst;
      dst.reserve(3);
      for (int o = 0; o < 3; ++o) dst.push_back(destination(64));
      double* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
      const i64 c1 = 5, c2 = 6, ld = 16, ldp = 32;
      const double alpha[2] = {1.0, 0.0};
      const char t = 'N';
      EXPECT_EQ(1, e.fn(op, &t, nullptr, nullptr, nullptr, &c1, &c2, src.data(), &ld, list, &ldp, alpha))
          << e.name << " op " << op;
      for (int o = 0; o < 3; ++o)
        EXPECT_TRUE(same_block(std::vector<double>(64, untouched), dst[size_t(o)])) << e.name << " op " << op;
    }
}

// ---- external panels against the reference zgemm_ ----

struct f77z {
  double re, im;
};
using zgemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const f77z*, const double*,
                     const i64*, const double*, const i64*, const f77z*, double*, const i64*);

// sum over the padded depth of packed A lane i times packed B lane j.
double panel_product(const vt::Guarded<double>& a, i64 lda_p, const vt::Guarded<double>& b, i64 ldb_p, i64 i, i64 j,
                     i64 n, i64 k4, widths rule, double* mag) {
  const i64 q = j / 4, w = panel_width(rule, q, n);
  double sum = 0.0;
  for (i64 l = 0; l < k4; ++l) {
    const double x = a[size_t(i / 4 * lda_p + 4 * l + i % 4)] * b[size_t(q * ldb_p + w * l + j - 4 * q)];
    sum += x;
    *mag += std::fabs(x);
  }
  return sum;
}

TEST(DgemmPackOracle, SplitPanelsGiveTheComplexProductByThreeRealProducts) {
  // With A and B split in three, re*re - im*im and sum*sum - re*re - im*im are the real and
  // imaginary parts of op(A)*op(B) for every orientation, conjugates included.
  auto zgemm = oracle::get<zgemm_t>(oracle::lib::ref64, "zgemm_");
  const double eps = std::numeric_limits<double>::epsilon();
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 't', 'c'})
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {9, 11, 8}, {2, 3, 1}}) {
        vt::Rng rng(uint64_t(31 * m + n + k));
        const i64 lda = 2 * ((ta == 'N' ? m : k) + 1), ldb = 2 * ((tb == 'N' ? k : n) + 2);
        std::vector<double> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
        rng.fill(a.data(), a.size());
        rng.fill(b.data(), b.size());
        const i64 k4 = round4(k), ldp = 4 * k4;
        std::vector<vt::Guarded<double>> pa, pb;
        pa.reserve(3);
        pb.reserve(3);
        for (int o = 0; o < 3; ++o) {
          pa.emplace_back(size_t((m + 3) / 4 * ldp));
          pb.emplace_back(size_t((n + 3) / 4 * ldp));
        }
        double* la[3] = {pa[0].data(), pa[1].data(), pa[2].data()};
        double* lb[3] = {pb[0].data(), pb[1].data(), pb[2].data()};
        ASSERT_EQ(0, VEK_FN(vek_blas_qj_dgemm_copya_ext)(EXT_OP_SPLIT3, &ta, nullptr, nullptr, nullptr, &m, &k, a.data(),
                                                 &lda, la, &ldp, nullptr));
        ASSERT_EQ(0, VEK_FN(vek_blas_qj_dgemm_copyb_ext)(EXT_OP_SPLIT3, &tb, nullptr, nullptr, nullptr, &k, &n, b.data(),
                                                 &ldb, lb, &ldp, nullptr));
        std::vector<double> c(size_t(2 * m * n));
        const f77z one{1.0, 0.0}, zero{0.0, 0.0};
        const i64 lda_z = lda / 2, ldb_z = ldb / 2;
        zgemm(&ta, &tb, &m, &n, &k, &one, a.data(), &lda_z, b.data(), &ldb_z, &zero, c.data(), &m);
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j) {
            double mag = 0.0;
            const double rr = panel_product(pa[0], ldp, pb[0], ldp, i, j, n, k4, widths::plain, &mag);
            const double ii = panel_product(pa[1], ldp, pb[1], ldp, i, j, n, k4, widths::plain, &mag);
            const double ss = panel_product(pa[2], ldp, pb[2], ldp, i, j, n, k4, widths::plain, &mag);
            const double bound = 8.0 * double(k + 2) * eps * mag + 1e-300;
            EXPECT_LE(std::fabs(rr - ii - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
            EXPECT_LE(std::fabs(ss - rr - ii - c[size_t(2 * (i + j * m) + 1)]), bound)
                << ta << tb << " " << i << "," << j;
          }
      }
}

TEST(DgemmPackOracle, MixedPanelsGiveTheRealTimesComplexProduct) {
  // A real, B complex multiplied by alpha: A*re(alpha*op(B)) and A*im(alpha*op(B)) are the parts
  // of alpha*op(A)*op(B), in both builds (each with its own partial B width).
  auto zgemm = oracle::get<zgemm_t>(oracle::lib::ref64, "zgemm_");
  const double eps = std::numeric_limits<double>::epsilon();
  for (bool vyr : {false, true}) {
    ext_fn* copy_a = vyr ? VEK_FN(vek_blas_qj_dgemm_copya_ext_vyr) : VEK_FN(vek_blas_qj_dgemm_copya_ext);
    ext_fn* copy_b = vyr ? VEK_FN(vek_blas_qj_dgemm_copyb_ext_vyr) : VEK_FN(vek_blas_qj_dgemm_copyb_ext);
    for (char ta : {'N', 'T'})
      for (char tb : {'N', 'T', 'C'})
        for (f77z alpha : {f77z{1.0, 0.0}, f77z{0.5, -2.0}})
          for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 5, 6}, {8, 7, 3}, {3, 2, 9}}) {
            vt::Rng rng(uint64_t(17 * m + n + 3 * k));
            const i64 lda = (ta == 'N' ? m : k) + 1, ldb = 2 * ((tb == 'N' ? k : n) + 1);
            std::vector<double> a(size_t(lda * (ta == 'N' ? k : m))), b(size_t(ldb * (tb == 'N' ? n : k)));
            rng.fill(a.data(), a.size());
            rng.fill(b.data(), b.size());
            const i64 k4 = round4(k), ldp = 4 * k4 + 16;
            vt::Guarded<double> pa(size_t((m + 3) / 4 * ldp)), pb0(size_t((n + 3) / 4 * ldp)),
                pb1(size_t((n + 3) / 4 * ldp));
            double* la[1] = {pa.data()};
            double* lb[2] = {pb0.data(), pb1.data()};
            ASSERT_EQ(0, copy_a(EXT_OP_MIXED, &ta, nullptr, nullptr, nullptr, &m, &k, a.data(), &lda, la, &ldp,
                                nullptr));
            ASSERT_EQ(0, copy_b(EXT_OP_MIXED, &tb, nullptr, nullptr, nullptr, &k, &n, b.data(), &ldb, lb, &ldp,
                                reinterpret_cast<const double*>(&alpha)));
            // The real A as a complex matrix for the oracle.
            const i64 rows = ta == 'N' ? m : k, cols = ta == 'N' ? k : m;
            std::vector<double> az(size_t(2 * rows * cols));
            for (i64 j = 0; j < cols; ++j)
              for (i64 i = 0; i < rows; ++i) az[size_t(2 * (i + j * rows))] = a[size_t(i + j * lda)];
            std::vector<double> c(size_t(2 * m * n));
            const f77z zero{0.0, 0.0};
            const i64 ldb_z = ldb / 2;
            zgemm(&ta, &tb, &m, &n, &k, &alpha, az.data(), &rows, b.data(), &ldb_z, &zero, c.data(), &m);
            const widths rule = vyr ? widths::vyr : widths::plain;
            for (i64 i = 0; i < m; ++i)
              for (i64 j = 0; j < n; ++j) {
                double mag = 0.0;
                const double re = panel_product(pa, ldp, pb0, ldp, i, j, n, k4, rule, &mag);
                const double im = panel_product(pa, ldp, pb1, ldp, i, j, n, k4, rule, &mag);
                const double bound = 8.0 * double(k + 2) * eps * mag + 1e-300;
                EXPECT_LE(std::fabs(re - c[size_t(2 * (i + j * m))]), bound) << ta << tb << " " << i << "," << j;
                EXPECT_LE(std::fabs(im - c[size_t(2 * (i + j * m) + 1)]), bound) << ta << tb << " " << i << "," << j;
              }
          }
  }
}

}  // namespace
