// The pieces of the double-precision TRSM: the packed triangle with reciprocal diagonal, the
// unblocked solve (bit for bit where its order is fixed), the leaves and recursions called with a
// blocking table of their own, and the older left-side routines on a descriptor prepared here.
#include <cmath>
#include <cstring>
#include <vector>

#include "dtrsm_testing.hpp"

namespace {

using vt::i64;
namespace dt = dtrsm_testing;

// ---- packed triangle ----

// T(i, j) of the triangle in solve order, read from the stored block as the layout prescribes.
double model_t(const std::vector<double>& a, i64 lda, i64 k, bool left, bool upper, bool notrans, i64 i, i64 j) {
  // In all eight cases T comes out lower triangular, so callers ask only for j <= i. A right-side
  // solve works on the transposed system, which swaps the indices. A triangle that would be solved
  // from the bottom up is reversed instead: for left, upper, no-transpose with k = 5, T(4, 0) is
  // A(0, 4).
  auto A = [&](i64 r, i64 c) { return a[r + c * lda]; };
  if (left) {
    if (!upper && notrans) return A(i, j);
    if (upper && !notrans) return A(j, i);
    if (upper && notrans) return A(k - 1 - i, k - 1 - j);
    return A(k - 1 - j, k - 1 - i);
  }
  if (upper && notrans) return A(j, i);
  if (!upper && !notrans) return A(i, j);
  if (!upper && notrans) return A(k - 1 - j, k - 1 - i);
  return A(k - 1 - i, k - 1 - j);
}

TEST(DtrsmCopya, LayoutOfAllEightCases) {
  vt::Rng rng(21);
  auto copya = VEK_FN(vek_blas_qj_dtrsm_copya);
  // The letters mix upper and lower case on purpose, so that letter decoding is covered along with
  // the layout. The expected values go through the same vt helpers as the other tests.
  for (char side : {'L', 'r'})
    for (char uplo : {'U', 'l'})
      for (char trans : {'N', 't', 'C'})
        for (char diag : {'N', 'U', 'x'})
          for (i64 k : {1, 4, 5, 8, 31, 32}) {
            SCOPED_TRACE(dt::letters(side, uplo, trans, diag) + " k " + std::to_string(k));
            const bool left = vt::is_left(side), upper = vt::is_upper(uplo), notrans = !vt::transposed(trans),
                       unit = vt::is_unit(diag);
            const i64 lda = k + 2;
            std::vector<double> a(static_cast<size_t>(lda * k));
            rng.fill(a.data(), a.size(), 0.5, 2.0);
            // The order is rounded up to whole panels of four, and each position takes a pair of
            // doubles. For k = 5, K is 8 and there are 36 pairs; for k = 31 or 32 there are 528,
            // which fills the buffer exactly.
            const i64 K = (k + 3) / 4 * 4, pairs = K * (K + 1) / 2;
            vt::Guarded<double> packed(2 * 528, 0);
            // The entries of A are drawn between 0.5 and 2, so neither they nor their reciprocals
            // can be mistaken for this marker.
            for (size_t i = 0; i < packed.size(); ++i) packed[i] = -7.0;
            const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
            copya(s, u, t, d, &k, a.data(), &lda, packed.data());

            // Pair of position (i, j) in panel p = i / 4: rectangle first, then the 4 x 4 triangle.
            for (i64 i = 0; i < K; ++i)
              for (i64 j = 0; j <= i; ++j) {
                const i64 p = i / 4, r = i % 4;
                // Panel q holds a rectangle of 16 * q pairs and a triangle of 10, so the panels
                // before p take 8 * p * p + 2 * p. Position (6, 5) lies in panel 1 with r = 2 and
                // c = 1: 10 + 16 + 4 + 1 gives pair 31.
                i64 pair = 8 * p * p + 2 * p;
                if (j < 4 * p) {
                  pair += 4 * j + r;
                } else {
                  const i64 c = j - 4 * p;
                  // Columns of the small triangle hold 4, 3, 2 and 1 pairs, each starting at its
                  // diagonal, hence the r - c offset within a column.
                  const i64 col_start[4] = {0, 4, 7, 9};
                  pair += 16 * p + col_start[c] + (r - c);
                }
                if (i == K - 1 && j >= K - 2 && k != K) continue;  // not part of the format
                double want;
                // Rows and columns added by the rounding must read as zero, their diagonal
                // included, so this test has to come before the one for i == j.
                if (i >= k || j >= k)
                  want = 0.0;
                else if (i == j)
                  want = unit ? 1.0 : 1.0 / model_t(a, lda, k, left, upper, notrans, i, i);
                else
                  want = model_t(a, lda, k, left, upper, notrans, i, j);
                // Both doubles of a pair hold the same value. The comparison is by bits, so the
                // reciprocal must be the correctly rounded 1.0 / x.
                ASSERT_BITEQ(packed[2 * pair], want) << i << "," << j;
                ASSERT_BITEQ(packed[2 * pair + 1], want) << i << "," << j;
              }
            // For small k most of the buffer lies behind the triangle. With k = 1 only 20 doubles
            // belong to it, and the remaining 1036 must still hold the marker.
            for (size_t i = 2 * pairs; i < packed.size(); ++i) ASSERT_EQ(packed[i], -7.0) << "written past the triangle";
          }
}

// ---- unblocked solve ----

using pst_fn = decltype(vek_blas_qj_dtrsm_pst);

// The right side in the reference loop order, each column divided by its diagonal entry.
void model_right(char uplo, char trans, bool unit, i64 m, i64 n, double alpha, const std::vector<double>& a, i64 lda,
                 std::vector<double>& b, i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  auto B = [&](i64 i, i64 j) -> double& { return b[i + j * ldb]; };
  const bool upper = vt::is_upper(uplo);
  if (!vt::transposed(trans)) {
    for (i64 s = 0; s < n; ++s) {
      // An upper triangle makes column j depend on the columns before it, a lower one on those
      // after it, so the lower case runs from n - 1 down.
      const i64 j = upper ? s : n - 1 - s;
      if (alpha != 1.0)
        for (i64 i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
      // The range covers exactly the columns that are already solved. Column j must be scaled by
      // alpha before this update, because the solved columns already carry alpha.
      for (i64 k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
        for (i64 i = 0; i < m; ++i) B(i, j) = B(i, j) - A(k, j) * B(i, k);
      // A real division, not a product with the reciprocal: the two can differ in the last bit,
      // and the caller compares bits.
      if (!unit)
        for (i64 i = 0; i < m; ++i) B(i, j) = B(i, j) / A(j, j);
    }
  } else {
    // The transposed case works the other way round: column k is finished first and then
    // subtracted from the columns still to be solved.
    for (i64 s = 0; s < n; ++s) {
      const i64 k = upper ? n - 1 - s : s;
      if (!unit)
        for (i64 i = 0; i < m; ++i) B(i, k) = B(i, k) / A(k, k);
      for (i64 j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
        for (i64 i = 0; i < m; ++i) B(i, j) = B(i, j) - A(j, k) * B(i, k);
      // Alpha comes last here. The columns still waiting are not scaled yet, so they must be
      // updated with the unscaled column k; scaling earlier would apply alpha twice to them.
      if (alpha != 1.0)
        for (i64 i = 0; i < m; ++i) B(i, k) = alpha * B(i, k);
    }
  }
}

TEST(DtrsmPst, LeftSideBitForBitWithTheReference) {
  // On the left the reference loops are the same and, without zeros in A or B, no step is
  // skipped: the results agree in every bit.
  vt::Rng rng(22);
  for (char u : {'U', 'L'})
    for (char t : {'N', 'T', 'C'})
      for (char d : {'N', 'U'})
        for (double alpha : {1.0, -1.5})
          for (auto [m, n] : {std::pair<i64, i64>{1, 1}, {5, 3}, {33, 9}, {70, 4}}) {
            SCOPED_TRACE(dt::letters('L', u, t, d));
            // The two leading dimensions differ from m and from each other, so a mixed-up stride
            // shows in the result.
            const i64 lda = m + 1, ldb = m + 2;
            const std::vector<double> a = dt::triangle(rng, m, lda, vt::is_upper(u), vt::is_unit(d));
            std::vector<double> b(static_cast<size_t>(ldb * n));
            rng.fill(b.data(), b.size(), 0.5, 1.5);
            std::vector<double> ref = b;
            const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
            VEK_FN(vek_blas_qj_dtrsm_pst)("L", cu, ct, cd, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
            dt::oracle_trsm()("L", cu, ct, cd, &m, &n, &alpha, a.data(), &lda, ref.data(), &ldb);
            // The loop runs over the whole buffer, so a write into the slack rows between m and
            // ldb fails as well.
            for (size_t i = 0; i < b.size(); ++i) ASSERT_BITEQ(b[i], ref[i]) << i;
          }
}

TEST(DtrsmPst, RightSideBitForBitWithTheModel) {
  vt::Rng rng(23);
  for (char u : {'U', 'L'})
    for (char t : {'N', 'T'})
      for (char d : {'N', 'U'})
        for (double alpha : {1.0, 0.75})
          for (auto [m, n] : {std::pair<i64, i64>{1, 1}, {3, 5}, {9, 33}}) {
            SCOPED_TRACE(dt::letters('R', u, t, d));
            const i64 lda = n + 1, ldb = m + 1;
            const std::vector<double> a = dt::triangle(rng, n, lda, vt::is_upper(u), vt::is_unit(d));
            std::vector<double> b(static_cast<size_t>(ldb * n));
            rng.fill(b.data(), b.size());
            // Two expectations from the same start: want takes the model and must match in every
            // bit, ref takes the reference routine and is compared by error only.
            std::vector<double> want = b, ref = b;
            const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
            VEK_FN(vek_blas_qj_dtrsm_pst)("R", cu, ct, cd, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
            model_right(u, t, vt::is_unit(d), m, n, alpha, a, lda, want, ldb);
            for (size_t i = 0; i < b.size(); ++i) ASSERT_BITEQ(b[i], want[i]) << i;
            dt::oracle_trsm()("R", cu, ct, cd, &m, &n, &alpha, a.data(), &lda, ref.data(), &ldb);
            // Only a tolerance is possible here, since the reference multiplies by the reciprocal
            // of the diagonal on the right side and so rounds differently.
            EXPECT_LE(dt::rel_error(b.data(), ref.data(), m, n, ldb, ldb), 1e-14);
          }
}

TEST(DtrsmPst, EdgeCases) {
  auto pst = VEK_FN(vek_blas_qj_dtrsm_pst);
  const double nan = std::nan(""), one = 1.0, zero = 0.0;
  // Empty or negative sizes: nothing, also with alpha 0.
  std::vector<double> b(12, nan);
  for (i64 m : {0, -3, 3})
    for (i64 n : {0, -1}) {
      const i64 ld = 3;
      // B is full of NaN and alpha is 0, so a routine that clears B before looking at the sizes
      // would be caught. A is null and must not be read either.
      pst("L", "U", "N", "N", &m, &n, &zero, nullptr, &ld, b.data(), &ld);
      // The same sizes with rows and columns exchanged, so that each dimension is the empty one in
      // turn.
      pst("L", "U", "N", "N", &n, &m, &zero, nullptr, &ld, b.data(), &ld);
    }
  for (double v : b) ASSERT_TRUE(std::isnan(v));
  // alpha 0: zeros, NaN included, A not read.
  {
    const i64 m = 3, n = 4, ldb = 3;
    // B still holds the NaN values from the block above, and 3 x 4 covers all twelve of them.
    pst("R", "L", "T", "U", &m, &n, &zero, nullptr, &ldb, b.data(), &ldb);
    for (double v : b) ASSERT_BITEQ(v, 0.0);
  }
  // No zero test: A(0, 0) = 0 with B(0, 0) = 0 gives NaN, which spreads down the column.
  {
    const i64 m = 3, n = 2, ld = 3;
    // The matrix is stored by columns. The NaN entries sit above the diagonal, in the half a lower
    // solve must not read.
    std::vector<double> a = {0.0, 0.5, 0.25, nan, 1.0, 0.5, nan, nan, 2.0};
    std::vector<double> bb = {0.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    pst("L", "L", "N", "N", &m, &n, &one, a.data(), &ld, bb.data(), &ld);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(bb[i])) << i;
    // The second column starts with 1 / 0, which is infinite. It would turn into NaN if the upper
    // half were read into it.
    EXPECT_TRUE(std::isinf(bb[3]));
  }
  // Right side, non-unit: one division by the diagonal entry, not a product with its reciprocal.
  {
    const i64 m = 1, n = 1, ld = 1;
    const double a = 3.0;
    double x = 1.0;
    pst("R", "U", "N", "N", &m, &n, &one, &a, &ld, &x, &ld);
    EXPECT_BITEQ(x, 1.0 / 3.0);
    // The value 1.0 gives the same bits by either method, so 10.0 is the one that tells them
    // apart.
    double y = 10.0;
    pst("R", "U", "N", "N", &m, &n, &one, &a, &ld, &y, &ld);
    EXPECT_BITEQ(y, 10.0 / 3.0);
    // Guards the test itself: were the two results equal, the check on y would prove nothing.
    EXPECT_FALSE(vt::same_bits(10.0 / 3.0, 10.0 * (1.0 / 3.0)));
  }
  // Letters: 'x' on the diagonal is a non-unit diagonal, uplo ' ' lower, side 'x' right, 'C' the
  // transpose.
  {
    vt::Rng rng(24);
    const i64 m = 6, n = 5, ld = 6;
    const std::vector<double> a = dt::triangle(rng, n, ld, false, false);
    std::vector<double> b1(static_cast<size_t>(ld * n));
    rng.fill(b1.data(), b1.size());
    std::vector<double> b2 = b1;
    pst("x", " ", "C", "x", &m, &n, &one, a.data(), &ld, b1.data(), &ld);
    pst("R", "L", "T", "N", &m, &n, &one, a.data(), &ld, b2.data(), &ld);
    for (size_t i = 0; i < b1.size(); ++i) ASSERT_BITEQ(b1[i], b2[i]);
  }
}

// ---- leaves and recursions with a table of their own ----

struct Areas {
  // Room for one packed triangle of order 32: 528 pairs, as the layout test above computes.
  vt::Guarded<double> packed{528 * 2, 0};
  vt::Guarded<double> work;
  explicit Areas(size_t work_doubles) : work(work_doubles, 0) {}
};

// A two-level blocking table for the level routines. It only borrows the buffers in Areas, and
// both levels point to the same ones, so the Areas object must outlive the table.
struct Table {
  trsm_blocking_level lv[2] = {};
  gemm_kernel_desc desc{};
  Table(bool left, bool notrans, Areas& areas, i64 rows0, i64 rows1, i64 cols0, i64 cols1) {
    for (int l = 0; l < 2; ++l) {
      lv[l].block_rows = l == 0 ? rows0 : rows1;
      lv[l].block_cols = l == 0 ? cols0 : cols1;
      // The order is 0 for left no-transpose and right transpose, and 1 for the other two. A table
      // therefore fits one side and one transposition only, and the tests build a new one whenever
      // either changes.
      lv[l].update_order = left ? (notrans ? 0 : 1) : (notrans ? 1 : 0);
      lv[l].packed_triangle = areas.packed.data();
      lv[l].solve_work_area = areas.work.data();
      lv[l].work_stride = 1024;
    }
    VEK_FN(vek_blas_qj_dgemm_zero_desc)(&desc);
    VEK_FN(vek_blas_qj_dgemm_get_optimal_kernel)(&desc);
    // Set after both calls, so that neither of them can overwrite the choice.
    desc.preset_strategy = GEMM_STRATEGY_4;
  }
};

using level_fn = decltype(vek_blas_qj_dtrsm_left);

// Solves with one of the four exported level routines at the given start level and compares with
// the reference (alpha 1 whatever alpha the routine is handed: the recursions never apply it).
void level_case(const char* name, bool left, char uplo, char trans, char diag, i64 m, i64 n, i64 start, Table& tab,
                vt::Rng& rng, double alpha_given) {
  SCOPED_TRACE(std::string(name) + " " + dt::letters(left ? 'L' : 'R', uplo, trans, diag) + " m " +
               std::to_string(m) + " n " + std::to_string(n));
  // The triangle has the order of the side it acts on, m on the left and n on the right.
  const i64 k = left ? m : n, lda = k + 1, ldb = m + 3;
  const std::vector<double> a = dt::triangle(rng, k, lda, vt::is_upper(uplo), vt::is_unit(diag));
  std::vector<double> b(static_cast<size_t>(ldb * n));
  rng.fill(b.data(), b.size());
  std::vector<double> ref = b;
  const uint8_t up = vt::is_upper(uplo), nt = !vt::transposed(trans), tr = vt::op_of(trans) == vt::op::t;
  const char cd[2] = {diag, 0}, cu[2] = {uplo, 0}, ct[2] = {trans, 0};
  // Index of the last entry in tab.lv. A start of 0 passes through both levels, a start of 1 uses
  // the second one alone.
  const i64 last = 1;
  vt::NoLeakedBlocks no_leak;
  vt::fn<level_fn>(name)(&up, &nt, &tr, cd, &m, &n, &alpha_given, a.data(), &lda, b.data(), &ldb, start, &last,
                         tab.lv, &tab.desc);
  const double one = 1.0;
  dt::oracle_trsm()(left ? "L" : "R", cu, ct, cd, &m, &n, &one, a.data(), &lda, ref.data(), &ldb);
  EXPECT_LE(dt::rel_error(b.data(), ref.data(), m, n, ldb, ldb), 1e-12);
  // The slack rows below each column must keep their original bits.
  for (i64 j = 0; j < n; ++j)
    for (i64 i = m; i < ldb; ++i) ASSERT_TRUE(vt::same_bits(b[i + j * ldb], ref[i + j * ldb]));
}

TEST(DtrsmLevels, LeftRecursionAndLeaf) {
  vt::Rng rng(25);
  Areas areas(32 * 600);
  for (char u : {'U', 'L'})
    for (char t : {'N', 'T', 'C'}) {
      Table tab(true, !vt::transposed(t), areas, 128, 32, 512, 512);
      // m = 33 from level 1: blocks of 32 and 1 rows; 161 from level 0; leaves of 1 to 3 rows and
      // fewer than four columns.
      level_case("vek_blas_qj_dtrsm_left", true, u, t, 'N', 33, 37, 1, tab, rng, 2.0);
      // With blocks of 128 rows, 161 leaves 33 for the next level, which splits into 32 and 1.
      level_case("vek_blas_qj_dtrsm_left", true, u, t, 'U', 161, 22, 0, tab, rng, 1.0);
      for (i64 m : {1, 3, 6, 32})
        for (i64 n : {1, 3, 4, 9}) level_case("vek_blas_qj_dtrsm_left_ker", true, u, t, 'N', m, n, 1, tab, rng, 1.0);
    }
}

TEST(DtrsmLevels, RightRecursionAndLeaf) {
  vt::Rng rng(26);
  Areas areas(1024 * 40);
  for (char u : {'U', 'L'})
    for (char t : {'N', 'T', 'C'}) {
      // Row chunks of 64, then one chunk of all rows (-1).
      for (i64 rows : {64, -1}) {
        // With chunks of 64, the 150 rows below split into 64, 64 and 22, and the 70 rows into 64
        // and 6. The columns go 161 to 128 and 33, then 32 and 1.
        Table tab(false, !vt::transposed(t), areas, rows, rows, 128, 32);
        level_case("vek_blas_qj_dtrsm_right", false, u, t, 'N', 150, 33, 1, tab, rng, 2.0);
        level_case("vek_blas_qj_dtrsm_right", false, u, t, 'U', 70, 161, 0, tab, rng, 1.0);
      }
      Table tab(false, !vt::transposed(t), areas, 128, 128, 128, 32);
      // The row counts cover every remainder modulo four, and n stays within the 32 columns that
      // the packed triangle can hold.
      for (i64 m : {1, 3, 4, 6, 13})
        for (i64 n : {1, 5, 32}) level_case("vek_blas_qj_dtrsm_right_ker", false, u, t, 'N', m, n, 1, tab, rng, 1.0);
    }
}

TEST(DtrsmLevels, LeavesSendSubnormalDiagonalsToThePlainSolve) {
  // With a subnormal diagonal entry the whole leaf equals the unblocked solve bit for bit.
  vt::Rng rng(27);
  Areas areas(1024 * 8);
  for (bool left : {true, false})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'}) {
        Table tab(left, !vt::transposed(t), areas, 32, 32, 32, 32);
        const i64 m = left ? 30 : 22, n = left ? 22 : 30, k = left ? m : n, lda = k, ldb = m;
        std::vector<double> a = dt::triangle(rng, k, lda, vt::is_upper(u), false);
        // The reciprocal of 3e-310 is about 3.3e309, beyond the largest double, so a packed
        // reciprocal would be infinite. Only a division by the entry itself works.
        a[5 + 5 * lda] = 3e-310;
        std::vector<double> b(static_cast<size_t>(ldb * n));
        // B is kept near 1e-300 so that the quotient stays finite: 1e-300 / 3e-310 is about 3.3e9.
        rng.fill(b.data(), b.size(), -1e-300, 1e-300);
        std::vector<double> want = b;
        const uint8_t up = vt::is_upper(u), nt = !vt::transposed(t), tr = vt::op_of(t) == vt::op::t;
        const i64 last = 1;
        const double one = 1.0;
        vt::fn<level_fn>(left ? "vek_blas_qj_dtrsm_left_ker" : "vek_blas_qj_dtrsm_right_ker")(
            &up, &nt, &tr, "N", &m, &n, &one, a.data(), &lda, b.data(), &ldb, 1, &last, tab.lv, &tab.desc);
        const char cu[2] = {u, 0}, ct[2] = {t, 0};
        VEK_FN(vek_blas_qj_dtrsm_pst)(left ? "L" : "R", cu, ct, "N", &m, &n, &one, a.data(), &lda, want.data(), &ldb);
        for (size_t i = 0; i < b.size(); ++i) ASSERT_BITEQ(b[i], want[i]) << i;
      }
}

// ---- older left-side routines ----

struct OldDesc {
  vt::Guarded<double> packed{528 * 2, 0};
  vt::Guarded<double> work;  // panels of 4 x 128 doubles per group of four columns, and slack
  gemm_kernel_desc desc{};
  static constexpr i64 panel_len = 4 * 128;
  // One group more than max_cols / 4 leaves room for a last group of fewer than four columns. For
  // 64 columns this gives 17 * 512 + 1024 = 9728 doubles.
  explicit OldDesc(i64 max_cols) : work(static_cast<size_t>((max_cols / 4 + 1) * panel_len + 1024), 0) {
    VEK_FN(vek_blas_qj_dgemm_zero_desc)(&desc);
    VEK_FN(vek_blas_qj_dgemm_get_optimal_kernel)(&desc);
    // The descriptor points into this object's own members, so a copy would still refer to the
    // buffers of the original. Pass it by reference.
    desc.a_buf = packed.data();
    desc.b_buf = work.data();
    desc.b_panel_len = panel_len;
  }
};

using old_fn = decltype(vek_blas_qj_dtrsm_lln_r);

struct OldRoutine {
  const char* name;
  char uplo, trans;
};
// ColumnChunks picks entries by index and expects the lower no-transpose routine first.
constexpr OldRoutine old_routines[] = {{"vek_blas_qj_dtrsm_lln_r", 'L', 'N'},
                                       {"vek_blas_qj_dtrsm_llt_r", 'L', 'T'},
                                       {"vek_blas_qj_dtrsm_lun_r", 'U', 'N'},
                                       {"vek_blas_qj_dtrsm_lut_r", 'U', 'T'}};

// Multiplies a known X by the triangle and lets the routine solve for it again. The routines take
// no uplo or trans argument, so the letters in r must agree with the routine named there, or the
// product and the solve use different matrices.
void old_case(const OldRoutine& r, char diag, i64 m, i64 n, OldDesc& od, vt::Rng& rng, double sub = 0.0) {
  SCOPED_TRACE(std::string(r.name) + " diag " + diag + " m " + std::to_string(m) + " n " + std::to_string(n));
  const i64 lda = m + 2, ldb = m + 1;
  std::vector<double> a = dt::triangle(rng, m, lda, vt::is_upper(r.uplo), vt::is_unit(diag));
  std::vector<double> b(static_cast<size_t>(ldb * n));
  rng.fill(b.data(), b.size());
  if (sub != 0.0) {
    // A subnormal diagonal entry with no off-diagonal partner, and X recovered through it.
    const i64 p = m / 2;
    for (i64 i = 0; i < m; ++i)
      if (i != p) {
        // Clears column p and, on the next line, row p, within the stored half only. With ordinary
        // terms left in row p, the tiny product sub * x would vanish in the sum and X could not be
        // recovered.
        if ((i < p) == vt::is_upper(r.uplo)) a[i + p * lda] = 0.0;
        if ((p < i) == vt::is_upper(r.uplo)) a[p + i * lda] = 0.0;
      }
    a[p + p * lda] = sub;
  }
  // X has to be saved here, because the multiplication below overwrites b.
  std::vector<double> x = b;
  const char cu[2] = {r.uplo, 0}, ct[2] = {r.trans, 0}, cd[2] = {diag, 0};
  const double one = 1.0;
  dt::oracle_trmm()("L", cu, ct, cd, &m, &n, &one, a.data(), &lda, b.data(), &ldb);
  const gemm_kernel_desc before = od.desc;
  vt::NoLeakedBlocks no_leak;
  vt::fn<old_fn>(r.name)(cd, &m, &n, a.data(), &lda, b.data(), &ldb, &od.desc);
  // Products with a subnormal diagonal are subnormal too and keep fewer significant digits, so
  // that case gets a wider tolerance.
  EXPECT_LE(dt::rel_error(b.data(), x.data(), m, n, ldb, ldb), sub != 0.0 ? 1e-9 : 1e-12);
  // The routine may change the descriptor while it works, but must hand these three fields back as
  // they were, since the next case uses the same one.
  EXPECT_EQ(od.desc.a_buf, before.a_buf);
  EXPECT_EQ(od.desc.b_buf, before.b_buf);
  EXPECT_EQ(od.desc.b_panel_len, before.b_panel_len);
  // The buffers are shared by many cases; checking them here ties an overrun to the sizes in the
  // trace.
  EXPECT_TRUE(od.packed.canaries_intact());
  EXPECT_TRUE(od.work.canaries_intact());
}

TEST(DtrsmOld, AllFourAgainstTheIdentity) {
  vt::Rng rng(28);
  OldDesc od(1000);
  for (const OldRoutine& r : old_routines)
    for (char diag : {'N', 'U'})
      for (i64 m : {1, 5, 32, 33, 129, 300})
        for (i64 n : {3, 7, 37}) old_case(r, diag, m, n, od, rng);
}

TEST(DtrsmOld, ColumnChunks) {
  vt::Rng rng(29);
  // Room for 1000 columns is enough for the 1006 used below, because no chunk is wider than 1000.
  OldDesc od(1000);
  // Lower no-transpose: 256-column chunks below m = 500, 1000 from there; the others 1000.
  old_case(old_routines[0], 'N', 499, 262, od, rng);
  old_case(old_routines[0], 'N', 500, 1006, od, rng);
  for (int i = 1; i < 4; ++i) old_case(old_routines[i], 'N', 40, 1006, od, rng);
}

TEST(DtrsmOld, SubnormalDiagonal) {
  vt::Rng rng(30);
  // The largest case has 40 columns, well within the 64 provided.
  OldDesc od(64);
  for (const OldRoutine& r : old_routines)
    for (i64 m : {20, 150}) old_case(r, 'N', m, 40, od, rng, 1e-310);
}

TEST(DtrsmOld, WithoutGemmBuffers) {
  vt::Rng rng(31);
  OldDesc od(64);
  // The setting is global and has to be undone at the end. Nothing in between returns early, as
  // old_case uses only EXPECT checks, so the reset is reached even when a case fails.
  vek_core_test_fail_allocation(0, 1);
  for (const OldRoutine& r : old_routines) old_case(r, 'N', 200, 41, od, rng);
  vek_core_test_fail_allocation(0, 0);
}

TEST(DtrsmOld, EmptySizes) {
  OldDesc od(8);
  std::vector<double> b(4, 5.0);
  const i64 one = 1, zero = 0, neg = -1;
  for (const OldRoutine& r : old_routines) {
    // A is null and B holds a known value, so with no columns to solve neither may be touched.
    vt::fn<old_fn>(r.name)("N", &one, &zero, nullptr, &one, b.data(), &one, &od.desc);
    vt::fn<old_fn>(r.name)("N", &one, &neg, nullptr, &one, b.data(), &one, &od.desc);
  }
  for (double v : b) EXPECT_EQ(v, 5.0);
}

}  // namespace
