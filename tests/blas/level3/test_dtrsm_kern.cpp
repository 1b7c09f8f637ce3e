// Tests of the four TRSM register kernels.
//
// The packed triangle is written here from its layout (pairs of equal doubles; per panel of four
// solve-order rows the rectangle of earlier rows column by column, then the 4 x 4 triangle column by
// column from its diagonal down), so the tests do not depend on the library's packer. Results are
// compared bit for bit with a scalar model of the kernels' order: each sum starts at +0.0 and takes
// the rounded products in ascending order, it is subtracted from B once, and a non-unit result is
// multiplied by the stored reciprocal.
//
// Every operand lies between canary fences that the address sanitizer poisons (any access outside
// is reported at once): the packed triangle, B, and the work area. The
// diagonal pairs hold NaN on the unit path and the positions of a partial last panel hold NaN, so a
// value that must not enter a result shows; the work area starts as NaN; every element of B outside
// the solved rows and columns must keep its bits. The reference dtrsm_ checks the four cases of
// each side to a rounding bound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define DTRSM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define DTRSM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define DTRSM_POISON(p, n) ((void)(p), (void)(n))
#define DTRSM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// Doubles starting offset bytes past a 64-byte boundary, full of NaN until written, between two
// canary fences (poisoned under the address sanitizer, so any access outside is reported at once;
// natively a write outside shows in intact()).
class Area {
 public:
  static constexpr size_t fence = 64;
  static constexpr unsigned char canary = 0xA5;
  explicit Area(size_t count, size_t offset = 0) : bytes_(offset + 8 * count) {
    void* p = nullptr;
    if (posix_memalign(&p, 64, fence + bytes_ + fence) != 0) std::abort();
    raw_ = static_cast<unsigned char*>(p);
    std::memset(raw_, canary, fence + bytes_ + fence);
    base_ = raw_ + fence + offset;
    for (size_t i = 0; i < count; ++i) set(i64(i), std::numeric_limits<double>::quiet_NaN());
    DTRSM_POISON(raw_, fence + offset);
    DTRSM_POISON(raw_ + fence + bytes_, fence);
  }
  ~Area() {
    DTRSM_UNPOISON(raw_, fence + bytes_ + fence);
    std::free(raw_);
  }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  double* data() { return reinterpret_cast<double*>(base_); }
  double get(i64 i) const {
    double v;
    std::memcpy(&v, base_ + 8 * i, 8);
    return v;
  }
  void set(i64 i, double v) { std::memcpy(base_ + 8 * i, &v, 8); }
  bool intact() const {
    const size_t before = size_t(base_ - raw_ - fence) + fence;
    DTRSM_UNPOISON(raw_, before);
    DTRSM_UNPOISON(raw_ + fence + bytes_, fence);
    bool ok = true;
    for (size_t i = 0; i < before; ++i) ok = ok && raw_[i] == canary;
    for (size_t i = 0; i < fence; ++i) ok = ok && raw_[fence + bytes_ + i] == canary;
    DTRSM_POISON(raw_, before);
    DTRSM_POISON(raw_ + fence + bytes_, fence);
    return ok;
  }

 private:
  size_t bytes_;
  unsigned char* raw_ = nullptr;
  unsigned char* base_ = nullptr;
};

using kernel_fn = decltype(vek_blas_qj_dtrsm_ll);

constexpr double nan_d = std::numeric_limits<double>::quiet_NaN();

i64 round4(i64 k) { return k > 0 ? (k + 3) / 4 * 4 : 0; }

// ---- the triangle in solve order and its packed layout ----

// T(i, j), j < i < k, and the reciprocal diagonal d(i), i < k, of a lower triangle in solve order.
struct triangle {
  i64 k;
  std::vector<double> t, d;
  double T(i64 i, i64 j) const { return t[i * k + j]; }
};

triangle random_triangle(i64 k, vt::Rng& rng) {
  triangle tri{k, std::vector<double>(k * k, 0.0), std::vector<double>(k)};
  for (i64 i = 0; i < k; ++i) {
    for (i64 j = 0; j < i; ++j) tri.t[i * k + j] = rng.uniform(-0.5, 0.5);
    const double r = rng.uniform(0.5, 1.5);
    tri.d[i] = rng.uniform() < 0 ? -r : r;
  }
  return tri;
}

// Pair number of position (i, j), j <= i, of the packed layout.
i64 pair_index(i64 i, i64 j) {
  const i64 p = i / 4, base = 8 * p * p + 2 * p;
  if (j < 4 * p) return base + 4 * j + (i - 4 * p);
  static constexpr i64 column_start[4] = {0, 4, 7, 9};
  return base + 16 * p + column_start[j - 4 * p] + (i - j);
}

// The packed triangle of tri in a block of exactly `pairs` pairs: the diagonal holds the
// reciprocals (non-unit) or NaN (unit: the kernels must not read it); every position with an index
// of k or more holds NaN (their values must never enter a result).
std::unique_ptr<Area> pack(const triangle& tri, bool nonunit, i64 pairs) {
  auto buf = std::make_unique<Area>(size_t(2 * pairs));
  const i64 K = round4(tri.k);
  for (i64 i = 0; i < K; ++i)
    for (i64 j = 0; j <= i; ++j) {
      const i64 at = pair_index(i, j);
      if (at >= pairs) continue;
      double v = nan_d;
      if (i < tri.k) v = i == j ? (nonunit ? tri.d[i] : nan_d) : tri.T(i, j);
      buf->set(2 * at, v);
      buf->set(2 * at + 1, v);
    }
  return buf;
}

// Pairs a kernel may read: the whole layout, less its last two pairs when the last panel is partial.
i64 readable_pairs(i64 k) {
  const i64 K = round4(k);
  return K * (K + 1) / 2 - (k % 4 != 0 ? 2 : 0);
}

// The solution of one row (right) or column (left) of solve-order values y.
std::vector<double> model_solve(const triangle& tri, const std::vector<double>& y, bool nonunit) {
  std::vector<double> x(tri.k);
  for (i64 r = 0; r < tri.k; ++r) {
    double s = +0.0;
    for (i64 j = 0; j < r; ++j) s = s + tri.T(r, j) * x[j];
    double v = y[r] - s;
    if (nonunit) v = v * tri.d[r];
    x[r] = v;
  }
  return x;
}

::testing::AssertionResult same(const std::string& what, double got, double want) {
  if (vt::same_bits(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": got " << vt::hex(got) << ", want " << vt::hex(want);
}

// ---- left side ----

struct left_case {
  bool forward;
  i64 m4, n;
  int stride_mode;  // 0: work_stride 0; 1: 4*m4 (panels side by side); 2: 4*m4 + 6 (gaps between)
  i64 flag;
  size_t b_offset;  // bytes past a 64-byte boundary
  i64 ldb_extra;
};

std::string describe(const left_case& c) {
  return std::string(c.forward ? "ll" : "lu") + " m4=" + std::to_string(c.m4) + " n=" + std::to_string(c.n) +
         " stride_mode=" + std::to_string(c.stride_mode) + " flag=" + std::to_string(c.flag) +
         " b_offset=" + std::to_string(c.b_offset) + " ldb_extra=" + std::to_string(c.ldb_extra);
}

::testing::AssertionResult run_left(const left_case& c, vt::Rng& rng) {
  kernel_fn* kern = c.forward ? VEK_FN(vek_blas_qj_dtrsm_ll) : VEK_FN(vek_blas_qj_dtrsm_lu);
  const bool nonunit = c.flag == 1;
  const i64 groups = c.n >= 4 ? c.n / 4 : 0;
  const i64 ws = c.stride_mode == 0 ? 0 : c.stride_mode == 1 ? 4 * c.m4 : 4 * c.m4 + 6;
  const i64 work_doubles = std::max<i64>(groups - 1, 0) * ws + 4 * c.m4;

  const triangle tri = random_triangle(c.m4, rng);
  auto packed = pack(tri, nonunit, readable_pairs(c.m4));
  Area work{size_t(work_doubles)};

  // The block starts at row r0 of a matrix with rows above and below it and one column beyond n.
  const i64 r0 = 3, rows = r0 + c.m4 + 2, ldb = rows + c.ldb_extra, cols = std::max<i64>(c.n, 0) + 1;
  Area b(size_t(ldb * cols), c.b_offset);
  std::vector<double> want(ldb * cols);
  for (i64 i = 0; i < ldb * cols; ++i) want[i] = rng.uniform(-2.0, 2.0), b.set(i, want[i]);
  auto at = [&](i64 r, i64 col) { return (c.forward ? r0 + r : r0 + c.m4 - 1 - r) + col * ldb; };

  std::vector<std::vector<double>> x(4 * groups);
  for (i64 col = 0; col < 4 * groups; ++col) {
    std::vector<double> y(c.m4);
    for (i64 r = 0; r < c.m4; ++r) y[r] = want[at(r, col)];
    x[col] = model_solve(tri, y, nonunit);
    for (i64 r = 0; r < c.m4; ++r) want[at(r, col)] = x[col][r];
  }

  const i64 m4 = c.m4, n = c.n, flag = c.flag;
  double* bp = b.data() + (c.forward ? r0 : r0 + c.m4 - 1);
  kern(&m4, &n, packed->data(), work.data(), &ws, bp, &ldb, &flag);

  for (i64 i = 0; i < ldb * cols; ++i)
    if (auto r = same("B[" + std::to_string(i % ldb) + "," + std::to_string(i / ldb) + "]", b.get(i), want[i]); !r)
      return r;
  std::vector<bool> written(work_doubles, false);
  for (i64 g = 0; g < groups; ++g) {
    if (ws == 0 && g != groups - 1) continue;  // one panel, overwritten by each group
    for (i64 r = 0; r < c.m4; ++r)
      for (i64 j = 0; j < 4; ++j) {
        const i64 i = g * ws + 4 * r + j;
        written[i] = true;
        if (auto res = same("panel " + std::to_string(g) + " row " + std::to_string(r), work.get(i), x[4 * g + j][r]);
            !res)
          return res;
      }
  }
  for (i64 i = 0; i < work_doubles; ++i)
    if (!written[i] && !std::isnan(work.get(i)))
      return ::testing::AssertionFailure() << "work area element " << i << " outside the panels was written";
  if (!work.intact()) return ::testing::AssertionFailure() << "write outside the work area";
  if (!b.intact()) return ::testing::AssertionFailure() << "write outside B";
  if (!packed->intact()) return ::testing::AssertionFailure() << "write outside the packed triangle";
  return ::testing::AssertionSuccess();
}

TEST(DtrsmKernLeft, MatchesScalarModelBitForBit) {
  vt::Rng rng(71);
  for (bool forward : {true, false})
    for (i64 m4 : {4, 8, 12, 32, 68})
      for (i64 n : {-1, 0, 1, 2, 3, 4, 5, 8, 11})
        for (int stride_mode : {0, 1, 2})
          for (i64 flag : {1, 0}) {
            // Placement of B and its leading dimension vary with the case.
            const size_t b_offset = (m4 + n + stride_mode) % 2 ? 8 : 0;
            const i64 ldb_extra = stride_mode == 1 ? 0 : 1 + (m4 % 3);
            const left_case c{forward, m4, n, stride_mode, flag, b_offset, ldb_extra};
            ASSERT_TRUE(run_left(c, rng)) << describe(c);
          }
}

TEST(DtrsmKernLeft, FlagOtherThanOneIsUnitAndAnyPlacementOfB) {
  vt::Rng rng(72);
  const left_case cases[] = {
      {true, 8, 8, 1, 2, 8, 3},    {false, 8, 8, 1, -1, 8, 3},  {true, 12, 7, 0, 7, 0, 0},
      {false, 12, 7, 2, 0, 8, 5},  {true, 32, 12, 0, 1, 8, 1},  {false, 32, 12, 1, 1, 0, 2},
      {true, 4, 4, 0, 1, 8, 0},    {false, 68, 9, 2, 3, 8, 7},
  };
  for (const auto& c : cases) ASSERT_TRUE(run_left(c, rng)) << describe(c);
}

// ---- right side ----

struct right_case {
  bool forward;
  i64 m4, n;
  int stride_mode;  // 0: 4*n; 1: 4*n + 6 (gaps); 2: 0 (one slice); 3: 1024
  i64 flag;
  size_t b_offset;
  i64 ldb_extra;
};

std::string describe(const right_case& c) {
  return std::string(c.forward ? "rl" : "ru") + " m4=" + std::to_string(c.m4) + " n=" + std::to_string(c.n) +
         " stride_mode=" + std::to_string(c.stride_mode) + " flag=" + std::to_string(c.flag) +
         " b_offset=" + std::to_string(c.b_offset) + " ldb_extra=" + std::to_string(c.ldb_extra);
}

// Runs one case; aligned tells whether the kernel saw B on the 16-byte pair path.
::testing::AssertionResult run_right(const right_case& c, vt::Rng& rng, bool* aligned = nullptr) {
  kernel_fn* kern = c.forward ? VEK_FN(vek_blas_qj_dtrsm_rl) : VEK_FN(vek_blas_qj_dtrsm_ru);
  const bool nonunit = c.flag == 1;
  const i64 groups = c.m4 >= 4 ? c.m4 / 4 : 0;
  const i64 ws = c.stride_mode == 0 ? 4 * c.n : c.stride_mode == 1 ? 4 * c.n + 6 : c.stride_mode == 2 ? 0 : 1024;
  const i64 work_doubles = std::max<i64>(groups - 1, 0) * ws + 4 * std::max<i64>(c.n, 1);

  const triangle tri = random_triangle(std::max<i64>(c.n, 0), rng);
  auto packed = pack(tri, nonunit, c.n > 0 ? readable_pairs(c.n) : 0);
  Area work{size_t(work_doubles)};

  // The block's element (0, 0) is B(r0, c0) of a matrix with rows above and below and a column on
  // each side of the block.
  const i64 r0 = 2, c0 = 1, rows = r0 + std::max<i64>(c.m4, 0) + 2, ldb = rows + c.ldb_extra;
  const i64 cols = c0 + std::max<i64>(c.n, 0) + 1;
  Area b(size_t(ldb * cols), c.b_offset);
  std::vector<double> want(ldb * cols);
  for (i64 i = 0; i < ldb * cols; ++i) want[i] = rng.uniform(-2.0, 2.0), b.set(i, want[i]);

  // Solved block rows: the first 4*groups (rl) or the last 4*groups of the m4 rows (ru).
  const i64 first_row = c.forward ? 0 : c.m4 - 4 * groups;
  auto at = [&](i64 row, i64 p) { return r0 + row + (c0 + (c.forward ? p : c.n - 1 - p)) * ldb; };
  std::vector<std::vector<double>> x(std::max<i64>(c.m4, 0));
  for (i64 row = first_row; row < first_row + 4 * groups; ++row) {
    std::vector<double> y(c.n);
    for (i64 p = 0; p < c.n; ++p) y[p] = want[at(row, p)];
    x[row] = model_solve(tri, y, nonunit);
    for (i64 p = 0; p < c.n; ++p) want[at(row, p)] = x[row][p];
  }

  const i64 m4 = c.m4, n = c.n, flag = c.flag;
  double* bp = b.data() + (c.forward ? r0 + c0 * ldb : r0 + std::max<i64>(c.m4, 2) - 2 + (c0 + std::max<i64>(c.n, 1) - 1) * ldb);
  if (aligned) *aligned = reinterpret_cast<uintptr_t>(bp) % 16 == 0 && ldb % 2 == 0;
  kern(&m4, &n, packed->data(), work.data(), &ws, bp, &ldb, &flag);

  for (i64 i = 0; i < ldb * cols; ++i)
    if (auto r = same("B[" + std::to_string(i % ldb) + "," + std::to_string(i / ldb) + "]", b.get(i), want[i]); !r)
      return r;
  // Slice of group g: logical column p at 4p, rows R..R+3 in the order R, R+1, R+2, R+3 (rl) or
  // R+2, R+3, R, R+1 (ru).
  std::vector<bool> written(work_doubles, false);
  for (i64 g = 0; g < groups; ++g) {
    if (ws == 0 && g != groups - 1) continue;
    const i64 R = c.forward ? 4 * g : c.m4 - 4 - 4 * g;
    static constexpr i64 rl_order[4] = {0, 1, 2, 3}, ru_order[4] = {2, 3, 0, 1};
    for (i64 p = 0; p < c.n; ++p)
      for (i64 pos = 0; pos < 4; ++pos) {
        const i64 i = g * ws + 4 * p + pos, row = R + (c.forward ? rl_order : ru_order)[pos];
        written[i] = true;
        if (auto r = same("slice " + std::to_string(g) + " column " + std::to_string(p) + " row " + std::to_string(row),
                          work.get(i), x[row][p]);
            !r)
          return r;
      }
  }
  for (i64 i = 0; i < work_doubles; ++i)
    if (!written[i] && !std::isnan(work.get(i)))
      return ::testing::AssertionFailure() << "work area element " << i << " outside the slices was written";
  if (!work.intact()) return ::testing::AssertionFailure() << "write outside the work area";
  if (!b.intact()) return ::testing::AssertionFailure() << "write outside B";
  if (!packed->intact()) return ::testing::AssertionFailure() << "write outside the packed triangle";
  return ::testing::AssertionSuccess();
}

TEST(DtrsmKernRight, MatchesScalarModelBitForBit) {
  vt::Rng rng(73);
  int aligned_runs = 0, unaligned_runs = 0;
  for (bool forward : {true, false})
    for (i64 m4 : {-4, 0, 1, 2, 3, 4, 6, 8, 12, 32})
      for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 11, 30, 32})
        for (int stride_mode : {0, 1, 2, 3})
          for (i64 flag : {1, 0}) {
            // Both B paths: 16-byte pairs (B aligned, ldb even) and 8-byte halves.
            const size_t b_offset = (m4 + n + stride_mode) % 2 ? 8 : 0;
            const i64 ldb_extra = (n + stride_mode) % 3 == 0 ? 0 : (n + stride_mode) % 3 == 1 ? 1 : 4;
            const right_case c{forward, m4, n, stride_mode, flag, b_offset, ldb_extra};
            bool aligned = false;
            ASSERT_TRUE(run_right(c, rng, &aligned)) << describe(c);
            if (m4 >= 4 && n > 0) ++(aligned ? aligned_runs : unaligned_runs);
          }
  EXPECT_GT(aligned_runs, 50);
  EXPECT_GT(unaligned_runs, 50);
}

TEST(DtrsmKernRight, FlagOtherThanOneIsUnitAndOrdersBeyondThirtyTwo) {
  vt::Rng rng(74);
  const right_case cases[] = {
      {true, 8, 6, 0, 2, 0, 0},   {false, 8, 6, 0, -1, 8, 1},  {true, 12, 33, 1, 1, 8, 2},
      {false, 12, 37, 0, 1, 0, 0}, {true, 16, 40, 2, 0, 0, 1},  {false, 4, 1, 0, 1, 8, 0},
      // Five groups: two pairs of groups solved side by side, then the last one alone.
      {true, 20, 9, 3, 1, 0, 0},   {false, 20, 9, 1, 1, 8, 1},
  };
  for (const auto& c : cases) ASSERT_TRUE(run_right(c, rng)) << describe(c);
}

// The same values placed for the 16-byte pair path and for the split path: both give the model's
// bits.
TEST(DtrsmKernRight, AlignedAndSplitAccessAgree) {
  for (bool forward : {true, false}) {
    bool aligned[2];
    for (int v = 0; v < 2; ++v) {
      vt::Rng rng(75);  // same values for both placements
      const right_case c{forward, 8, 13, 0, 1, size_t(v == 0 ? 0 : 8), 0};
      ASSERT_TRUE(run_right(c, rng, &aligned[v])) << describe(c);
    }
    EXPECT_TRUE(aligned[0]);
    EXPECT_FALSE(aligned[1]);
  }
}

// ---- against the reference dtrsm_ ----

using ref_dtrsm_fn = void(const char*, const char*, const char*, const char*, const int64_t*, const int64_t*,
                          const double*, const double*, const int64_t*, double*, const int64_t*, size_t, size_t, size_t,
                          size_t);

struct oracle_case {
  char side, uplo, trans;
  bool forward;  // which kernel serves it
  i64 m, n;      // B is m x n; the triangle has order m (left) or n (right)
};

// T(i, j) in solve order from the stored A of order k: the four walks over A.
double solve_order_entry(const oracle_case& c, const std::vector<double>& a, i64 lda, i64 k, i64 i, i64 j) {
  auto A = [&](i64 r, i64 s) { return a[r + s * lda]; };
  // On the left T is op(A), on the right the transpose of op(A): as stored or transposed.
  const bool left = vt::is_left(c.side), notrans = !vt::transposed(c.trans);
  const bool as_stored = left ? notrans : !notrans;
  // Forward walks from the first row (column), backward reverses rows and columns.
  if (c.forward) return as_stored ? A(i, j) : A(j, i);
  return as_stored ? A(k - 1 - i, k - 1 - j) : A(k - 1 - j, k - 1 - i);
}

TEST(DtrsmKern, AgreesWithReferenceSolve) {
  auto* ref = oracle::get<ref_dtrsm_fn>(oracle::lib::ref64, "dtrsm_");
  vt::Rng rng(76);
  const oracle_case cases[] = {
      {'L', 'L', 'N', true, 32, 8},  {'L', 'U', 'T', true, 12, 8},  {'L', 'U', 'N', false, 32, 8},
      {'L', 'L', 'T', false, 12, 4}, {'R', 'U', 'N', true, 8, 32},  {'R', 'L', 'T', true, 12, 5},
      {'R', 'L', 'N', false, 8, 32}, {'R', 'U', 'T', false, 4, 13},
  };
  for (const auto& c : cases)
    for (char diag : {'N', 'U'}) {
      SCOPED_TRACE(std::string("side ") + c.side + " uplo " + c.uplo + " trans " + c.trans + " diag " + diag);
      const bool left = vt::is_left(c.side), nonunit = !vt::is_unit(diag);
      const i64 k = left ? c.m : c.n, lda = k + 3, ldb = c.m + 2;
      std::vector<double> a(lda * k);
      for (i64 j = 0; j < k; ++j)
        for (i64 i = 0; i < lda; ++i) {
          const bool in_triangle = vt::is_upper(c.uplo) ? i <= j : i >= j;
          a[i + j * lda] = i >= k ? nan_d : i == j ? (rng.uniform() < 0 ? -1 : 1) * rng.uniform(1.0, 2.0)
                                  : in_triangle ? rng.uniform() / double(k)
                                                : nan_d;  // outside the triangle: never read
        }
      // The triangle in solve order; the diagonal comes from A's diagonal in either walk.
      triangle tri{k, std::vector<double>(k * k, 0.0), std::vector<double>(k)};
      for (i64 i = 0; i < k; ++i) {
        for (i64 j = 0; j < i; ++j) tri.t[i * k + j] = solve_order_entry(c, a, lda, k, i, j);
        tri.d[i] = 1.0 / solve_order_entry(c, a, lda, k, i, i);
      }
      auto packed = pack(tri, nonunit, readable_pairs(k));

      std::vector<double> b0(ldb * c.n);
      rng.fill(b0.data(), b0.size());
      std::vector<double> mine = b0, theirs = b0;
      const i64 groups_work = left ? (c.n / 4) * 4 * c.m + 4 * c.m : (c.m / 4) * 4 * c.n + 4 * c.n;
      std::vector<double> storage(groups_work + 2);
      double* work = storage.data() + (reinterpret_cast<uintptr_t>(storage.data()) % 16 ? 1 : 0);
      const i64 flag = nonunit ? 1 : 0;
      if (left) {
        const i64 ws = 4 * c.m;
        double* bp = mine.data() + (c.forward ? 0 : c.m - 1);
        (c.forward ? VEK_FN(vek_blas_qj_dtrsm_ll) : VEK_FN(vek_blas_qj_dtrsm_lu))(&c.m, &c.n, packed->data(), work,
                                                                                  &ws, bp, &ldb, &flag);
      } else {
        const i64 ws = 4 * c.n;
        double* bp = mine.data() + (c.forward ? 0 : c.m - 2 + (c.n - 1) * ldb);
        (c.forward ? VEK_FN(vek_blas_qj_dtrsm_rl) : VEK_FN(vek_blas_qj_dtrsm_ru))(&c.m, &c.n, packed->data(), work,
                                                                                  &ws, bp, &ldb, &flag);
      }
      const double one = 1.0;
      ref(&c.side, &c.uplo, &c.trans, &diag, &c.m, &c.n, &one, a.data(), &lda, theirs.data(), &ldb, 1, 1, 1, 1);
      double worst = 0.0;
      for (i64 j = 0; j < c.n; ++j)
        for (i64 i = 0; i < ldb; ++i) {
          const double got = mine[i + j * ldb], want = theirs[i + j * ldb];
          if (i >= c.m) {
            EXPECT_BITEQ(got, b0[i + j * ldb]);
            continue;
          }
          worst = std::max(worst, std::fabs(got - want) / (1.0 + std::fabs(want)));
        }
      EXPECT_LT(worst, 1e-13) << "largest relative difference from the reference solve";
    }
}

}  // namespace
