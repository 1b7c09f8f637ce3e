// The single-precision left-side multiply pieces: the column kernels strmm_lln, _lun, _llt, _lut
// against a model of their row pairs, groupings and lane sums (bit for bit, at every alignment
// of B and ldb) and against the reference strmm (64-bit integers) within the product bound, and
// the four recursions bit for bit against a model built from the library's kernels and sgemm in
// the recursion's order, and within the bound on the large shapes, under forced allocation
// failure too.

#include "blas/kernel/qj/level3/r9d/strmm.h"
#include "page_guard.hpp"
#include "test_strsm_support.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;

struct Member {
  const char* leaf;
  const char* recursion;
  bool upper, trans;
  // op(A) is lower triangular when A is lower and untransposed (lln) or upper and transposed
  // (lut), so equal flags mean lower.
  bool effectively_lower() const { return upper == trans; }
};
const Member members[] = {
    {"vek_blas_qj_strmm_lln", "vek_blas_qj_strmm_lln_r", false, false},
    {"vek_blas_qj_strmm_lun", "vek_blas_qj_strmm_lun_r", true, false},
    {"vek_blas_qj_strmm_llt", "vek_blas_qj_strmm_llt_r", false, true},
    {"vek_blas_qj_strmm_lut", "vek_blas_qj_strmm_lut_r", true, true},
};

// Leaf and recursion names both resolve to this one signature, so the tests can call either
// through the same helper.
st::left_fn* kernel(const char* name) { return vt::fn<st::left_fn>(name); }

// A running sum in the vector order: scalar below one block or off a 4-byte boundary, a peel to
// the 16-byte boundary, lanes from (s, 0, 0, 0), pairwise reduction, the tail one at a time.
float model_dot(int width, bool two_sets, float s, const float* a, const float* b, i64 k, std::uintptr_t ref) {
  // Each product is rounded to float on its own before any addition, so the model has no fused
  // multiply-add.
  std::vector<float> t(static_cast<size_t>(std::max<i64>(k, 0)));
  for (i64 j = 0; j < k; ++j) t[j] = a[j] * st::getf(b, j);
  // Elements to peel before ref reaches a 16-byte boundary: ref % 16 = 4 gives 12 / 4 = 3, and an
  // aligned ref gives 0. For a ref off the 4-byte boundary the quotient means nothing, and the
  // next test discards it.
  const i64 q = static_cast<i64>(((16 - ref % 16) % 16) / 4);
  // The peel must leave at least one full block, or the whole sum stays scalar. With width 4 and q
  // = 3, k = 6 is summed one by one, while k = 7 peels three and runs one block.
  if (k < width || ref % 4 != 0 || k < q + width) {
    for (i64 j = 0; j < k; ++j) s = s + t[j];
    return s;
  }
  i64 j = 0;
  for (; j < q; ++j) s = s + t[j];
  // The start value and the peeled terms travel in lane 0 only. Spreading them over the lanes
  // would change the rounding and break the bitwise comparison.
  float v[4] = {s, 0, 0, 0}, u[4] = {0, 0, 0, 0};
  for (; j + width <= k; j += width)
    for (int l = 0; l < 4; ++l) {
      v[l] = v[l] + t[j + l];
      // At width 8 the second four products go to their own accumulator u when two_sets is set;
      // otherwise they are added to v right after the first four.
      if (width == 8) (two_sets ? u[l] : v[l]) = (two_sets ? u[l] : v[l]) + t[j + 4 + l];
    }
  if (width == 8 && two_sets)
    for (int l = 0; l < 4; ++l) v[l] = v[l] + u[l];
  // Float addition is not associative, so this pairing of lanes 0 with 2 and 1 with 3 is part of
  // the expected result.
  s = (v[0] + v[2]) + (v[1] + v[3]);
  for (; j < k; ++j) s = s + t[j];
  return s;
}

// Overwrites B with op(A)*B, column by column, reproducing the order of the roundings and not just
// the value. The first 4*(n/4) columns follow the grouped path and the rest the leftover path,
// which round differently: n = 7 gives columns 0 to 3 grouped and 4 to 6 leftover. In the
// transposed case the result also depends on addresses, so A and B must have the same alignment
// here as in the kernel call being checked.
void model_kernel(const Member& mb, bool unit, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  auto get = [&](float* col, i64 i) { return st::getf(col, i); };
  // B may start 2 bytes off a float boundary, so values are stored by memcpy and not through a
  // float lvalue.
  auto put = [&](float* col, i64 i, float v) { std::memcpy(col + i, &v, sizeof v); };
  const i64 groups = n / 4;
  for (i64 c = 0; c < n; ++c) {
    float* const bc = b + c * ldb;
    const bool group = c < 4 * groups;
    if (!mb.trans) {
      const bool lower = !mb.upper;
      if (group) {
        for (i64 p = 0; p < m / 2; ++p) {
          // The product is formed in place, so a pair must be read before any other column of A
          // adds to its rows. Lower therefore runs from the bottom and upper from the top: for m =
          // 5, lower takes rows (3,4), (1,2) and leaves 0, while upper takes (0,1), (2,3) and
          // leaves 4.
          const i64 r0 = lower ? m - 2 - 2 * p : 2 * p, r1 = r0 + 1;
          const float x0 = get(bc, r0), x1 = get(bc, r1);
          // The two products are added to each other first and then to B, which rounds differently
          // from two separate updates.
          for (i64 r = lower ? r1 + 1 : 0; r < (lower ? m : r0); ++r)
            put(bc, r, get(bc, r) + (x1 * A(r, r1) + x0 * A(r, r0)));
          if (lower) {
            // x0 and x1 were read before any store, so both rows of the 2x2 diagonal block use the
            // old values. With a unit diagonal, the diagonal of A is not used and row r0 keeps its
            // value.
            put(bc, r1, unit ? x1 + A(r1, r0) * x0 : x0 * A(r1, r0) + x1 * A(r1, r1));
            if (!unit) put(bc, r0, x0 * A(r0, r0));
          } else {
            put(bc, r0, unit ? x0 + x1 * A(r0, r1) : x0 * A(r0, r0) + x1 * A(r0, r1));
            if (!unit) put(bc, r1, x1 * A(r1, r1));
          }
        }
        if (m % 2) {
          // The row left over by an odd m is the last one processed, row 0 for lower and row m-1
          // for upper, so its column of A reaches every other row.
          const i64 k = lower ? 0 : m - 1;
          const float x = get(bc, k);
          for (i64 r = 0; r < m; ++r)
            if (r != k) put(bc, r, get(bc, r) + x * A(r, k));
          if (!unit) put(bc, k, x * A(k, k));
        }
      } else {
        // Leftover columns apply one column of A at a time, so each product is rounded into B
        // separately instead of in pairs.
        for (i64 s = 0; s < m; ++s) {
          const i64 k = lower ? m - 1 - s : s;
          const float x = get(bc, k);
          for (i64 r = lower ? k + 1 : 0; r < (lower ? m : k); ++r) put(bc, r, get(bc, r) + A(r, k) * x);
          if (!unit) put(bc, k, lower ? A(k, k) * x : x * A(k, k));
        }
      }
      continue;
    }
    const bool lower = !mb.upper;  // llt from the top, lut from the bottom
    const int width = group ? 4 : 8;
    for (i64 p = 0; p < m / 2; ++p) {
      // Here each row gathers from rows not yet overwritten, so the direction is the reverse of
      // the untransposed case: for m = 5, llt takes (0,1), (2,3) and leaves 4, and lut takes
      // (3,4), (1,2) and leaves 0.
      const i64 r0 = lower ? 2 * p : m - 2 - 2 * p, r1 = r0 + 1;
      const float x0 = get(bc, r0), x1 = get(bc, r1);
      // The dot products cover only the rows outside the pair, below it for llt and above it for
      // lut; the 2x2 block is handled separately. For the first pair the count is 0 when m is
      // even.
      const i64 k0 = lower ? r1 + 1 : 0, count = lower ? m - r1 - 1 : r0;
      // The peel follows the address of A's column r1 in grouped columns and of B in leftover
      // ones. Both sums of a pair share it, so the sum for r0 is also peeled by column r1,
      // whatever the alignment of its own column.
      const auto ref = reinterpret_cast<std::uintptr_t>(group ? &a[k0 + r1 * lda] : bc + k0);
      auto sum = [&](int which, float start) {
        // Only the first row's sum uses the second accumulator, and that matters only at width 8,
        // in leftover columns.
        return model_dot(width, which == 0, start, &a[k0 + (which ? r1 : r0) * lda], bc + k0, count, ref);
      };
      if (lower) {
        // For llt the diagonal block seeds the sums and so is rounded in first. The lut branches
        // below add the off-diagonal term, and for a non-unit diagonal the diagonal terms too,
        // after the sums.
        const float s0 = sum(0, unit ? x0 + A(r1, r0) * x1 : x0 * A(r0, r0) + x1 * A(r1, r0));
        const float s1 = sum(1, unit ? x1 : x1 * A(r1, r1));
        put(bc, r0, s0);
        put(bc, r1, s1);
      } else if (unit) {
        const float s0 = sum(0, x0), s1 = sum(1, x1);
        put(bc, r0, s0);
        put(bc, r1, s1 + A(r0, r1) * x0);
      } else {
        const float d0 = sum(0, 0.0f), d1 = sum(1, 0.0f);
        put(bc, r0, x0 * A(r0, r0) + d0);
        put(bc, r1, x1 * A(r1, r1) + (A(r0, r1) * x0 + d1));
      }
    }
    // By now the odd row depends on nothing but itself, so only its diagonal factor remains, and a
    // unit diagonal leaves it unchanged.
    if (m % 2 && !unit) {
      const i64 k = lower ? m - 1 : 0;
      put(bc, k, lower ? A(k, k) * get(bc, k) : get(bc, k) * A(k, k));
    }
  }
}

// |ours - reference| <= c*k*eps*(|op(A)||B|) entry by entry.
i64 product_breaks(const std::vector<float>& got, const std::vector<float>& ref, const std::vector<float>& b0,
                   const float* a, i64 lda, i64 m, i64 n, i64 ldb, bool upper, bool trans, bool unit) {
  const std::vector<double> op = st::dense_op(a, m, lda, upper, trans, unit);
  // Unit roundoff of float, 2^-24. For m = 16 the allowance is 4 * 16 * 2^-24 = 2^-18 of the
  // magnitude sum; it has to cover rounding in both results, since the reference is single
  // precision too.
  const double eps = std::ldexp(1.0, -24);
  i64 breaks = 0;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      double mag = 0;
      for (i64 l = 0; l < m; ++l) mag += std::fabs(op[i + l * m] * b0[l + j * ldb]);
      const double d = std::fabs(double(got[i + j * ldb]) - double(ref[i + j * ldb]));
      // Written as a negated <= so that a NaN difference counts as a break.
      if (!(d <= 4.0 * double(m) * eps * mag)) ++breaks;
    }
  return breaks;
}

// The letter Z reaches the kernel unchanged, while the reference gets a plain U or N chosen by
// is_unit.
TEST(StrmmLeaf, AgainstModelBitForBitAndReferenceBound) {
  vt::Rng rng(1);
  for (const Member& mb : members)
    for (char d : {'N', 'n', 'U', 'u', 'Z'})
      for (i64 m : {1, 2, 3, 4, 5, 8, 9, 12, 15, 16, 17, 40})
        for (i64 n : {1, 3, 4, 5, 7, 9})
          for (auto [pad, offset] : {std::pair<i64, size_t>{0, 0}, {1, 4}, {16 - m % 16, 8}, {17 - m % 17, 12},
                                     {2, 2}}) {
            SCOPED_TRACE(std::string(mb.leaf) + " diag " + d + " m " + std::to_string(m) + " n " +
                         std::to_string(n) + " offset " + std::to_string(offset));
            const bool unit = vt::is_unit(d);
            // The pads steer how columns fall on 16-byte boundaries. For m = 5, pad 11 gives ldb
            // 16, so all columns share one alignment; pad 12 gives ldb 17, so each column starts 4
            // bytes further round.
            const i64 lda = m + (m % 3), ldb = m + pad;
            const std::vector<float> a = st::triangle(rng, m, lda, mb.upper, unit);
            const size_t count = static_cast<size_t>(ldb * n);
            // Both buffers take the same offset because the model chooses its summation path from
            // the address of B.
            st::RawB b(count, offset), want(count, offset);
            st::fill_nonzero(rng, b.data(), count);
            const std::vector<float> b0 = b.values();
            want.assign(b0);
            const char dg[2] = {d, 0};
            kernel(mb.leaf)(dg, &m, &n, a.data(), &lda, b.data(), &ldb);
            model_kernel(mb, unit, m, n, a.data(), lda, want.data(), ldb);
            EXPECT_TRUE(b.canaries_intact());
            const std::vector<float> got = b.values(), exp = want.values();
            for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], exp[i]) << "element " << i;
            // The reference adds in its own order, so it is held to the error bound and not to
            // equal bits.
            std::vector<float> ref = b0;
            const float one = 1.0f;
            st::ref_trmm()("L", mb.upper ? "U" : "L", mb.trans ? "T" : "N", unit ? "U" : "N", &m, &n, &one,
                           a.data(), &lda, ref.data(), &ldb);
            EXPECT_EQ(product_breaks(got, ref, b0, a.data(), lda, m, n, ldb, mb.upper, mb.trans, unit), 0);
          }
}

// The four-row register loops of the column kernels at the edges of B and A: B (ldb = m, so its
// last row is its last element) and A ending right at a no-access page or starting right after
// one at 0, 2, 4, 8 and 12 bytes, every m mod 4, group and leftover columns, bit for bit against
// the model.
TEST(StrmmLeaf, RegisterLoopsAtPageEdges) {
  vt::Rng rng(67);
  for (const Member& mb : members)
    for (char d : {'N', 'U'})
      for (i64 m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13})
        for (i64 n : {1, 4, 5})
          for (auto [side, shift] : {std::pair<vt::page_side, size_t>{vt::page_side::end, 0}, {vt::page_side::start, 0},
                                     {vt::page_side::start, 2}, {vt::page_side::start, 4}, {vt::page_side::start, 8},
                                     {vt::page_side::start, 12}}) {
            SCOPED_TRACE(std::string(mb.leaf) + " diag " + d + " m " + std::to_string(m) + " n " +
                         std::to_string(n) + " shift " + std::to_string(shift));
            const bool unit = vt::is_unit(d);
            // No padding in either matrix: with the guard page at the end, a read past the last
            // row of the last column faults.
            const i64 lda = m, ldb = m;
            const std::vector<float> a0 = st::triangle(rng, m, lda, mb.upper, unit);
            const size_t count = static_cast<size_t>(ldb * n);
            // Only B takes the 2-byte shift. A is read as plain floats, so for that case it falls
            // back to shift 0.
            vt::PageGuarded<float> a(a0.size(), side, shift % 4 == 0 ? shift : 0), b(count, side, shift);
            ASSERT_TRUE(a && b);
            std::memcpy(a.data(), a0.data(), a0.size() * sizeof(float));
            float* const bp = b.data();
            st::fill_nonzero(rng, bp, count);
            // The model runs at the kernel's own addresses (the lane sums decide by them).
            std::vector<float> b0(count), want(count);
            // The input is saved because the model overwrites B in place; it is put back before
            // the kernel runs.
            std::memcpy(b0.data(), bp, count * sizeof(float));
            model_kernel(mb, unit, m, n, a.data(), lda, bp, ldb);
            std::memcpy(want.data(), bp, count * sizeof(float));
            std::memcpy(bp, b0.data(), count * sizeof(float));
            const char dg[2] = {d, 0};
            kernel(mb.leaf)(dg, &m, &n, a.data(), &lda, bp, &ldb);
            EXPECT_TRUE(b.canaries_intact());
            for (size_t i = 0; i < count; ++i) {
              float g;
              // The offset is computed in bytes because bp may not be a float boundary when the
              // shift is 2.
              std::memcpy(&g, reinterpret_cast<const unsigned char*>(bp) + i * sizeof(float), sizeof g);
              ASSERT_BITEQ(g, want[i]) << "element " << i;
            }
          }
}

TEST(StrmmLeaf, EmptySizesWriteNothing) {
  const std::vector<float> a(16, 2.0f);
  for (const Member& mb : members)
    for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}}) {
      std::vector<float> b(16, 7.0f);
      const i64 ld = 4;
      kernel(mb.leaf)("N", &m, &n, a.data(), &ld, b.data(), &ld);
      kernel(mb.recursion)("N", &m, &n, a.data(), &ld, b.data(), &ld);
      EXPECT_EQ(b, std::vector<float>(16, 7.0f)) << mb.leaf;
    }
}

void model_recursion(const Member& mb, const char* diag, i64 m, i64 n, const float* a, i64 lda, float* b, i64 ldb) {
  // The library's own leaf kernel is passed in, so this comparison tests the order of the
  // recursion; the leaf arithmetic is covered by the StrmmLeaf tests.
  st::model_left_recursion(false, mb.effectively_lower(), mb.trans, kernel(mb.leaf), diag, m, n, a, lda, b, ldb);
}

struct Shape { i64 m, n; };

// Runs one recursion on random data and checks the sentinels and the reference bound; bitwise adds
// the comparison with the model. The NaN rows catch stray writes, and a sentinel read into a sum
// would turn the result NaN and fail the bound.
void check_recursion(const Member& mb, char d, Shape sh, vt::Rng& rng, bool bitwise) {
  SCOPED_TRACE(std::string(mb.recursion) + " diag " + d + " m " + std::to_string(sh.m) + " n " +
               std::to_string(sh.n));
  const bool unit = vt::is_unit(d);
  const i64 lda = sh.m + 1, ldb = sh.m + 3;
  const std::vector<float> a = st::triangle(rng, sh.m, lda, mb.upper, unit);
  const size_t count = static_cast<size_t>(ldb * sh.n);
  std::vector<float> b0(count);
  st::fill_nonzero(rng, b0.data(), count);
  for (i64 j = 0; j < sh.n; ++j)
    for (i64 i = sh.m; i < ldb; ++i) b0[i + j * ldb] = st::nan_f;  // sentinels below row m
  std::vector<float> got = b0;
  const char dg[2] = {d, 0};
  {
    vt::NoLeakedBlocks no_leak;
    kernel(mb.recursion)(dg, &sh.m, &sh.n, a.data(), &lda, got.data(), &ldb);
  }
  for (i64 j = 0; j < sh.n; ++j)
    for (i64 i = sh.m; i < ldb; ++i) ASSERT_TRUE(std::isnan(got[i + j * ldb]));
  if (bitwise) {
    std::vector<float> want = b0;
    model_recursion(mb, dg, sh.m, sh.n, a.data(), lda, want.data(), ldb);
    for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], want[i]) << "element " << i;
  }
  std::vector<float> ref = b0;
  const float one = 1.0f;
  // C equals T for real matrices, so the reference is also exercised with the conjugate letter.
  st::ref_trmm()("L", mb.upper ? "U" : "L", mb.trans ? "C" : "N", dg, &sh.m, &sh.n, &one, a.data(), &lda, ref.data(),
                 &ldb);
  EXPECT_EQ(product_breaks(got, ref, b0, a.data(), lda, sh.m, sh.n, ldb, mb.upper, mb.trans, unit), 0);
}

TEST(StrmmRecursion, ModelBitForBitAndReferenceBound) {
  vt::Rng rng(2);
  const Shape shapes[] = {{16, 5}, {17, 7}, {33, 9}, {64, 3}, {100, 6}, {128, 5}, {129, 4}, {200, 3}, {300, 2},
                          {40, 1001}};
  for (const Member& mb : members)
    for (char d : {'N', 'u'})
      for (Shape sh : shapes) check_recursion(mb, d, sh, rng, true);
}

TEST(StrmmRecursion, LargeShapesAgainstReference) {
  vt::Rng rng(3);
  std::vector<Shape> shapes = {{16, 1000}, {17, 1001}, {33, 1000}, {128, 1001}, {129, 1000}, {200, 1001}};
  if (!st::emulated()) shapes.push_back({300, 2500});
  for (const Member& mb : members)
    for (char d : {'n', 'U'})
      for (Shape sh : shapes) {
        // Under emulation only the shapes with m of 16, 17 and 33 remain.
        if (st::emulated() && sh.m > 33) continue;
        check_recursion(mb, d, sh, rng, false);
      }
}

TEST(StrmmRecursion, ForcedAllocationFailure) {
  vt::Rng rng(4);
  for (int nth : {1, 2, 3, -1})
    for (const Member& mb : members) {
      SCOPED_TRACE("allocation " + std::to_string(nth));
      // A positive nth asks for that one allocation to fail; -1 becomes (0, true), which refuses
      // all of them.
      vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
      check_recursion(mb, 'N', {150, 133}, rng, false);
      // A failed ASSERT returns only from check_recursion, so this reset still runs and the next
      // member starts with a working allocator.
      vek_core_test_fail_allocation(0, 0);
    }
}

}  // namespace
