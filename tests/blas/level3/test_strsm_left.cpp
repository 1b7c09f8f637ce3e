// The single-precision left-side solve pieces: the leaf kernels strsm_lln, _lun (against the
// reference strsm, whose order they share on data without zeros), strsm_llt, _lut (against a
// model of their row pairs and sum scheme, and the fixed fixtures of that scheme), and the four
// recursions (bit for bit against a model built from the library's leaves and sgemm in the
// recursion's order, and to the residual bound against the reference on the large shapes, under
// forced allocation failure too).
#include <cstdint>

#include "test_strsm_support.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;

// Each entry pairs a leaf with the recursion built on it. upper picks the triangle that holds the
// data and trans tells whether A enters transposed; upper == trans therefore means op(A) is lower
// triangular and the solve starts at the top row, otherwise at the bottom row. A wrong flag would
// give the kernel a triangle full of NaN.
struct Member {
  const char* leaf;
  const char* recursion;
  bool upper, trans;
};
const Member members[] = {
    {"vek_blas_qj_strsm_lln", "vek_blas_qj_strsm_lln_r", false, false},
    {"vek_blas_qj_strsm_lun", "vek_blas_qj_strsm_lun_r", true, false},
    {"vek_blas_qj_strsm_llt", "vek_blas_qj_strsm_llt_r", false, true},
    {"vek_blas_qj_strsm_lut", "vek_blas_qj_strsm_lut_r", true, true},
};
// X is no BLAS diag letter. What the tests expect for it comes from vt::is_unit, which decides
// both whether the diagonal of A is NaN and which letter the reference gets, so the kernels have
// to read it the same way.
const char diag_cases[] = {'N', 'n', 'U', 'u', 'X'};

// Leaves and recursions share one signature without side, uplo, transa or alpha, as those are
// fixed by the kernel's name and alpha is 1.
st::left_fn* kernel(const char* name) { return vt::fn<st::left_fn>(name); }

// ---- model of the transposed leaves ----

float model_sum(int width, float s, const float* a, const float* b, i64 k, std::uintptr_t ref) {
  // Every product is rounded to float before any subtraction, so the model rounds twice per term.
  // A fused multiply-subtract would give other bits.
  std::vector<float> t(static_cast<size_t>(k));
  for (i64 j = 0; j < k; ++j) t[j] = a[j] * st::getf(b, j);
  // The number of floats from ref up to the next 16-byte boundary: ref % 16 = 4 gives 12 / 4 = 3,
  // and 0 gives 0. For a ref off the 4-byte grid the value means nothing, and the next test sends
  // that case to the plain loop.
  const i64 q = static_cast<i64>(((16 - ref % 16) % 16) / 4);
  // The lanes need a full step of width terms left after the peel. With k = 8 and width 8, q = 0
  // uses them, while q = 3 leaves five terms and everything is subtracted in order.
  if (k < width || ref % 4 != 0 || k < q + width) {
    for (i64 j = 0; j < k; ++j) s = s - t[j];
    return s;
  }
  i64 j = 0;
  for (; j < q; ++j) s = s - t[j];
  // Lane 0 carries the running value on and the others start at zero, so they collect negated
  // partial sums that are folded in below.
  float lane[8] = {s, 0, 0, 0, 0, 0, 0, 0};
  for (; j + width <= k; j += width)
    for (int l = 0; l < width; ++l) lane[l] = lane[l] - t[j + l];
  // At width 8 the upper four lanes fold onto the lower four first, which then end in the same
  // final addition as at width 4.
  if (width == 8)
    for (int l = 0; l < 4; ++l) lane[l] = lane[l] + lane[l + 4];
  // The grouping is part of the result. For width 4, q = 0 and k = 4 it comes to ((s - t0) - t2) -
  // (t1 + t3); adding the lanes from left to right could round differently.
  s = (lane[0] + lane[2]) + (lane[1] + lane[3]);
  for (; j < k; ++j) s = s - t[j];
  return s;
}

// Column groups of four (reference column: the group's last) with their odd rows after all
// groups, then the leftover columns (reference: themselves; odd-row sum at width 8).
void model_trans(bool lower, bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  // B hands out a pointer and not a reference because the tests also place B two bytes off the
  // float grid. Reads go through st::getf and writes through put, both by memcpy.
  auto B = [&](i64 i, i64 j) { return b + i + j * ldb; };
  auto put = [&](float* p, float v) { std::memcpy(p, &v, sizeof v); };
  const i64 groups = n / 4;
  // Solves rows two at a time, f first and then s, upwards for a lower A and downwards for an
  // upper one. With m = 5 the upper case takes (0,1) and (2,3) and leaves row 4; the lower case
  // takes (4,3) and (2,1) and leaves row 0.
  auto pairs = [&](i64 c, i64 refc) {
    for (i64 p = 0; p < m / 2; ++p) {
      const i64 f = lower ? m - 1 - 2 * p : 2 * p, s = lower ? m - 2 - 2 * p : 2 * p + 1;
      // First of the 2p rows already solved: they sit below the pair for a lower A and start at
      // row 0 for an upper one.
      const i64 r0 = lower ? m - 2 * p : 0;
      // The alignment is taken from column refc, not from c, so all columns of a group peel the
      // same number of terms even when their own addresses differ modulo 16.
      const auto ref = reinterpret_cast<std::uintptr_t>(B(r0, refc));
      const float sf = model_sum(4, st::getf(B(f, c), 0), &a[r0 + f * lda], B(r0, c), 2 * p, ref);
      // This sum covers only the rows solved before the pair. The term of row f is missing here
      // and is subtracted last, once xf is known, which fixes its place in the rounding order.
      const float ss = model_sum(4, st::getf(B(s, c), 0), &a[r0 + s * lda], B(r0, c), 2 * p, ref);
      const float xf = unit ? sf : sf / A(f, f);
      const float xs0 = ss - xf * A(f, s);
      // With a unit diagonal A(f, f) must not be touched, since st::triangle puts NaN there.
      put(B(f, c), xf);
      put(B(s, c), unit ? xs0 : xs0 / A(s, s));
    }
  };
  // Solves the single row that pairs leaves over when m is odd. It depends on all m - 1 other
  // rows, so it must run after pairs for the same column.
  auto odd = [&](i64 c, i64 refc, int width) {
    if (m % 2 == 0) return;
    const i64 row = lower ? 0 : m - 1, r0 = lower ? 1 : 0;
    const auto ref = reinterpret_cast<std::uintptr_t>(B(r0, refc));
    const float s = model_sum(width, st::getf(B(row, c), 0), &a[r0 + row * lda], B(r0, c), m - 1, ref);
    put(B(row, c), unit ? s : s / A(row, row));
  };
  // Columns never read each other's values, only the address of refc, so the order between columns
  // copies the described scheme without affecting any bit. For n = 9 there are two groups, and
  // column 8 is left over.
  for (i64 g = 0; g < groups; ++g)
    for (i64 c = 4 * g; c < 4 * g + 4; ++c) pairs(c, 4 * g + 3);
  for (i64 g = 0; g < groups; ++g)
    for (i64 c = 4 * g; c < 4 * g + 4; ++c) odd(c, 4 * g + 3, 4);
  for (i64 c = 4 * groups; c < n; ++c) pairs(c, c);
  for (i64 c = 4 * groups; c < n; ++c) odd(c, c, 8);
}

// ---- leaves ----

struct LeafCase {
  // ldb is m + ldb_pad in floats, while offset counts bytes past a 64-byte boundary.
  i64 m, n, ldb_pad;
  size_t offset;
};

TEST(StrsmLeaf, AgainstReferenceAndModelBitForBit) {
  vt::Rng rng(1);
  std::vector<LeafCase> cases;
  // The third layout makes ldb a multiple of 16 floats, so all columns share one alignment (m = 5
  // gives ldb 16). The fourth makes it a multiple of 17, so neighbouring columns differ (m = 5
  // gives ldb 17, a shift of 4 bytes per column). The last, 2 bytes off, forces the term-by-term
  // sums.
  for (i64 m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40})
    for (i64 n : {1, 3, 4, 5, 7, 9})
      for (LeafCase c : {LeafCase{m, n, 0, 0}, LeafCase{m, n, 1, 4}, LeafCase{m, n, 16 - m % 16, 8},
                         LeafCase{m, n, 17 - m % 17, 12}, LeafCase{m, n, 3, 2}})
        cases.push_back(c);
  for (const Member& mb : members)
    for (char d : diag_cases)
      for (const LeafCase& c : cases) {
        SCOPED_TRACE(std::string(mb.leaf) + " diag " + d + " m " + std::to_string(c.m) + " n " +
                     std::to_string(c.n) + " pad " + std::to_string(c.ldb_pad) + " offset " +
                     std::to_string(c.offset));
        const bool unit = vt::is_unit(d);
        const i64 lda = c.m + 2, ldb = c.m + c.ldb_pad;
        const std::vector<float> a = st::triangle(rng, c.m, lda, mb.upper, unit);
        const size_t count = static_cast<size_t>(ldb * c.n);
        st::RawB b(count, c.offset), want(count, c.offset);
        st::fill_nonzero(rng, b.data(), count);
        // want starts as an exact copy of B, padding rows included, so the element loop at the end
        // also shows a kernel that writes between row m and ldb.
        want.assign(b.values());
        const char dg[2] = {d, 0};
        kernel(mb.leaf)(dg, &c.m, &c.n, a.data(), &lda, b.data(), &ldb);
        if (!mb.trans) {
          const float one = 1.0f;
          st::ref_trsm()("L", mb.upper ? "U" : "L", "N", unit ? "U" : "N", &c.m, &c.n, &one, a.data(), &lda,
                         want.data(), &ldb);
        } else {
          // model_trans takes lower where Member holds upper, hence the negation.
          model_trans(!mb.upper, unit, c.m, c.n, a.data(), lda, want.data(), ldb);
        }
        EXPECT_TRUE(b.canaries_intact());
        const std::vector<float> got = b.values(), exp = want.values();
        for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], exp[i]) << "element " << i;
      }
}

TEST(StrsmLeaf, DivisionNotReciprocal) {
  // 5/3 rounds to 1.66666663 (0x3FD55555); 5 times the float nearest 1/3 would give 1.66666675.
  for (const Member& mb : members) {
    // A system of order 1 has no off-diagonal entries, so all members solve 3x = 5 and one
    // expected value serves the leaves and the recursions.
    const float a = 3.0f;
    float b = 5.0f;
    const i64 one = 1;
    kernel(mb.leaf)("N", &one, &one, &a, &one, &b, &one);
    EXPECT_BITEQ(b, 1.66666663f) << mb.leaf;
    b = 5.0f;
    kernel(mb.recursion)("n", &one, &one, &a, &one, &b, &one);
    EXPECT_BITEQ(b, 1.66666663f) << mb.recursion;
  }
}

// Upper transposed leaf, m = 5, n = 4, unit diagonal, rows 0..3 uncoupled: the odd row 4 sums
// four terms; with the group's last column on a 16-byte boundary the width-4 lanes give
// ((b - t0) - t2) - (t1 + t3) = -2, elsewhere one term at a time gives -1.
TEST(StrsmLeaf, FourTermSumFollowsReferenceAddress) {
  // This is 2^24, above which floats are 2 apart. Term by term, 0 - big - 1 rounds back to -big,
  // adding big gives 0, and the last term gives -1. In lanes the two ones are added apart from big
  // and both survive, giving -2.
  const float big = 16777216.0f;
  const i64 m = 5, n = 4, lda = 5;
  std::vector<float> a(25, st::nan_f);
  // Zeros above the diagonal in columns 1 to 3 keep rows 0..3 at their start values, and the ones
  // in column 4 make each term equal to an entry of col. The diagonal stays NaN, as the unit solve
  // must not read it.
  for (i64 j = 0; j < 5; ++j)
    for (i64 i = 0; i < j; ++i) a[i + j * lda] = j == 4 ? 1.0f : 0.0f;
  const float col[5] = {big, 1.0f, -big, 1.0f, 0.0f};
  struct Layout { i64 ldb; size_t offset; float expect; };
  // Only the address of column 3, offset + 12 * ldb bytes, decides. Ldb 16 gives 192, a multiple
  // of 16, and ldb 8 with offset 16 gives 112, also one; ldb 17 gives 204 and ldb 5 gives 60,
  // which are not. In those two layouts column 0 is itself aligned and still has to give -1.
  for (const Layout& l : {Layout{16, 0, -2.0f}, Layout{16, 4, -1.0f}, Layout{17, 0, -1.0f}, Layout{5, 0, -1.0f},
                          Layout{8, 16, -2.0f}}) {
    st::RawB b(static_cast<size_t>(l.ldb * n), l.offset);
    std::vector<float> v(static_cast<size_t>(l.ldb * n), 0.0f);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) v[i + j * l.ldb] = col[i];
    b.assign(v);
    kernel("vek_blas_qj_strsm_lut")("U", &m, &n, a.data(), &lda, b.data(), &l.ldb);
    const std::vector<float> got = b.values();
    for (i64 j = 0; j < n; ++j) EXPECT_BITEQ(got[4 + j * l.ldb], l.expect) << "ldb " << l.ldb << " col " << j;
  }
}

// Eight-term odd-row sum of a leftover column (and the plain solve's eight running sums):
// (((b - t0) - t4) - (t2 + t6)) - ((t1 + t5) + (t3 + t7)) on a 16-byte boundary.
TEST(StrsmLeaf, EightTermSumOfLeftoverColumn) {
  const i64 m = 9, n = 1, lda = 9, ldb = 9;
  std::vector<float> a(81, st::nan_f);
  // Rows 0..7 are uncoupled and keep their values, so the terms of row 8 are exactly x[0] to x[7].
  for (i64 j = 0; j < 9; ++j)
    for (i64 i = 0; i < j; ++i) a[i + j * lda] = j == 8 ? 1.0f : 0.0f;
  const float x[9] = {16777216.0f, 3.0f, -16777216.0f, 5.0f, 1.0f, 7.0f, 0.5f, -3.0f, 0.25f};
  const float t0 = x[0], t1 = x[1], t2 = x[2], t3 = x[3], t4 = x[4], t5 = x[5], t6 = x[6], t7 = x[7];
  // With these numbers the grouped sum gives -12 and the sequential one below -14.5, because the
  // small terms meet 2^24 at different moments.
  const float want = (((x[8] - t0) - t4) - (t2 + t6)) - ((t1 + t5) + (t3 + t7));
  float seq = x[8];
  for (int i = 0; i < 8; ++i) seq = seq - x[i];
  ASSERT_FALSE(vt::same_bits(want, seq));  // the fixture tells the orders apart
  st::RawB b(9, 0);
  b.assign(std::vector<float>(x, x + 9));
  kernel("vek_blas_qj_strsm_lut")("U", &m, &n, a.data(), &lda, b.data(), &ldb);
  EXPECT_BITEQ(b.values()[8], want);
  // The solve overwrites B in place, so the start values are restored before the second kernel
  // runs on the same buffer.
  b.assign(std::vector<float>(x, x + 9));
  const float one = 1.0f;
  VEK_FN(vek_blas_qj_strsm_pst)("L", "U", "T", "U", &m, &n, &one, a.data(), &lda, b.data(), &ldb);
  EXPECT_BITEQ(b.values()[8], want);
  // Four bytes off the boundary the peel takes three terms and leaves fewer than eight: in order.
  st::RawB c(9, 4);
  c.assign(std::vector<float>(x, x + 9));
  kernel("vek_blas_qj_strsm_lut")("U", &m, &n, a.data(), &lda, c.data(), &ldb);
  EXPECT_BITEQ(c.values()[8], seq);
}

TEST(StrsmLeaf, EmptyAndNegativeSizesWriteNothing) {
  const float a[4] = {2, 1, 1, 2};
  for (const Member& mb : members)
    for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}, {3, -2}}) {
      st::RawB b(16, 0);
      std::vector<float> v(16, 7.0f);
      b.assign(v);
      // Smaller than m = 3 in two of the cases, which is harmless only because those have no
      // columns to address. One comparison after both calls covers the leaf and the recursion.
      const i64 ld = 2;
      kernel(mb.leaf)("N", &m, &n, a, &ld, b.data(), &ld);
      kernel(mb.recursion)("N", &m, &n, a, &ld, b.data(), &ld);
      EXPECT_EQ(b.values(), v) << mb.leaf;
    }
}

// ---- recursions ----

void model_recursion(const Member& mb, const char* diag, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  // The model calls the library's own leaf, so a mismatch here points at the splitting, the
  // chunking or the coupling update; the leaves are judged by the tests above.
  st::model_left_recursion(true, mb.upper == mb.trans, mb.trans, kernel(mb.leaf), diag, m, n, a, lda, b, ldb);
}

struct Shape { i64 m, n; };

void check_recursion(const Member& mb, char d, Shape sh, vt::Rng& rng, bool bitwise, size_t offset = 0) {
  SCOPED_TRACE(std::string(mb.recursion) + " diag " + d + " m " + std::to_string(sh.m) + " n " +
               std::to_string(sh.n));
  const bool unit = vt::is_unit(d);
  const i64 lda = sh.m + 1, ldb = sh.m + 3;
  const std::vector<float> a = st::triangle(rng, sh.m, lda, mb.upper, unit);
  const size_t count = static_cast<size_t>(ldb * sh.n);
  st::RawB b(count, offset);
  st::fill_nonzero(rng, b.data(), count);
  // Sentinels below row m.
  std::vector<float> b0 = b.values();
  // The three rows below m hold NaN: read by mistake they would spread into the solution, and
  // overwritten with a number they fail the isnan check after the call.
  for (i64 j = 0; j < sh.n; ++j)
    for (i64 i = sh.m; i < ldb; ++i) b0[i + j * ldb] = st::nan_f;
  b.assign(b0);
  const char dg[2] = {d, 0};
  {
    // The inner block ends the guard right after the solve, before the model makes its own library
    // calls.
    vt::NoLeakedBlocks no_leak;
    kernel(mb.recursion)(dg, &sh.m, &sh.n, a.data(), &lda, b.data(), &ldb);
  }
  EXPECT_TRUE(b.canaries_intact());
  const std::vector<float> got = b.values();
  for (i64 j = 0; j < sh.n; ++j)
    for (i64 i = sh.m; i < ldb; ++i) ASSERT_TRUE(std::isnan(got[i + j * ldb]));
  if (bitwise) {
    st::RawB want(count, offset);
    want.assign(b0);
    model_recursion(mb, dg, sh.m, sh.n, a.data(), lda, want.data(), ldb);
    const std::vector<float> exp = want.values();
    for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], exp[i]) << "element " << i;
  }
  // b0 is the right-hand side from before the solve. Its NaN rows do no harm here, since
  // residual_breaks stays within the first m rows, and a NaN in the solution counts as a break.
  EXPECT_EQ(st::residual_breaks(got.data(), b0.data(), sh.m, sh.n, ldb, 1.0f, a.data(), lda, true, mb.upper,
                                mb.trans, unit),
            0);
}

TEST(StrsmRecursion, ModelBitForBitAndResidual) {
  vt::Rng rng(2);
  // The orders sit around the split rules: 16 is a single leaf, 17 splits into 16 and 1, 129 into
  // 128 and 1, and 300 into 128, 128 and 44, with 44 going on as 16, 16 and 12. The 1001 columns
  // make a second chunk of one column.
  const Shape shapes[] = {{16, 5}, {17, 7}, {33, 9}, {64, 3}, {100, 6}, {128, 5}, {129, 4}, {200, 3}, {300, 2},
                          {40, 1001}};
  for (const Member& mb : members)
    for (char d : {'N', 'u'})
      for (Shape sh : shapes) check_recursion(mb, d, sh, rng, true, sh.m % 2 == 0 ? 0 : 4);
}

TEST(StrsmRecursion, LargeShapesAgainstReference) {
  vt::Rng rng(3);
  std::vector<Shape> shapes = {{16, 1000}, {17, 1001}, {33, 1000}, {128, 1001}, {129, 1000}, {200, 1001}};
  if (!st::emulated()) shapes.push_back({300, 2500});
  for (const Member& mb : members)
    for (char d : {'n', 'U'})
      for (Shape sh : shapes) {
        // Under the emulator only the orders 16, 17 and 33 remain.
        if (st::emulated() && sh.m > 64) continue;
        SCOPED_TRACE(std::string(mb.recursion) + " m " + std::to_string(sh.m) + " n " + std::to_string(sh.n));
        const bool unit = vt::is_unit(d);
        const i64 lda = sh.m, ldb = sh.m + 1;
        const std::vector<float> a = st::triangle(rng, sh.m, lda, mb.upper, unit);
        std::vector<float> b(static_cast<size_t>(ldb * sh.n)), ref;
        st::fill_nonzero(rng, b.data(), b.size());
        const std::vector<float> b0 = b;
        ref = b;
        const char dg[2] = {d, 0};
        kernel(mb.recursion)(dg, &sh.m, &sh.n, a.data(), &lda, b.data(), &ldb);
        const float one = 1.0f;
        st::ref_trsm()("L", mb.upper ? "U" : "L", mb.trans ? "T" : "N", dg, &sh.m, &sh.n, &one, a.data(), &lda,
                       ref.data(), &ldb);
        double err = 0;
        // Runs over the padding row as well, which adds nothing as long as neither solve touches
        // it.
        for (size_t i = 0; i < b.size(); ++i) err = std::max(err, std::fabs(double(b[i]) - double(ref[i])));
        EXPECT_LE(err, 1e-4);
        // Solve, then multiply back with the reference strmm: op(A)*X gives B again.
        std::vector<float> back = b;
        // For real data C means the same as T, so the transposed cases also take the reference
        // through its other letter.
        st::ref_trmm()("L", mb.upper ? "U" : "L", mb.trans ? "C" : "N", dg, &sh.m, &sh.n, &one, a.data(), &lda,
                       back.data(), &ldb);
        double err2 = 0;
        for (i64 j = 0; j < sh.n; ++j)
          for (i64 i = 0; i < sh.m; ++i)
            err2 = std::max(err2, std::fabs(double(back[i + j * ldb]) - double(b0[i + j * ldb])));
        EXPECT_LE(err2, 1e-5);
      }
}

TEST(StrsmRecursion, ForcedAllocationFailureStillSolves) {
  vt::Rng rng(4);
  // The values 1 to 3 are passed on as the number of the allocation to refuse; -1 passes 0 and
  // sets the second argument instead.
  for (int nth : {1, 2, 3, -1})
    for (const Member& mb : members) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
      // Leaving bitwise off also keeps the model, which calls the same sgemm, from running while
      // the hook is armed. Order 150 splits into 128 and 22, so coupling updates do take place.
      check_recursion(mb, 'N', {150, 133}, rng, false);
      // Disarms the hook so that a refusal left unused cannot reach the next round or another
      // test.
      vek_core_test_fail_allocation(0, 0);
    }
}

}  // namespace
