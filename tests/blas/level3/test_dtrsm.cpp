// The double-precision TRSM entry, vek_blas_qj_xdtrsm, end to end: against the reference dtrsm
// (64-bit integers) in all sixteen side, uplo, transa and diag combinations over the sizes where
// the blocking changes, the identity solve(op(A)*X) = X, alpha's special values, ldb above m, B
// off a 16-byte boundary, subnormal and NaN diagonals, and forced failure of every allocation.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dtrsm_testing.hpp"

namespace {

using vt::i64;
namespace dt = dtrsm_testing;

struct Problem {
  char side, uplo, trans, diag;
  i64 m, n;
  double alpha = 1.5;
  i64 ldb_pad = 0;
  size_t b_offset = 0;
};

// Solves one problem with the library and with the oracle on the same operands; checks that
// nothing outside the m x n part of B was written and that every block was given back.
void run(const Problem& p, vt::Rng& rng, double tol = 1e-12) {
  SCOPED_TRACE(dt::letters(p.side, p.uplo, p.trans, p.diag) + " m " + std::to_string(p.m) + " n " +
               std::to_string(p.n) + " alpha " + std::to_string(p.alpha));
  const bool left = vt::is_left(p.side);
  const i64 k = left ? p.m : p.n, lda = k + 3;
  const bool upper = vt::is_upper(p.uplo), unit = vt::is_unit(p.diag);
  const std::vector<double> a = dt::triangle(rng, k, lda, upper, unit);
  const i64 ldb = std::max<i64>(p.m, 1) + p.ldb_pad;
  const size_t count = static_cast<size_t>(ldb * std::max<i64>(p.n, 1));
  vt::Guarded<double> b(count, p.b_offset);
  rng.fill(b.data(), count);
  std::vector<double> ref = b.values();

  vt::NoLeakedBlocks no_leak;
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  VEK_FN(vek_blas_qj_xdtrsm)(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, b.data(), &ldb);
  dt::oracle_trsm()(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);

  EXPECT_TRUE(b.canaries_intact());
  EXPECT_LE(dt::rel_error(b.data(), ref.data(), p.m, p.n, ldb, ldb), tol);
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) ASSERT_TRUE(vt::same_bits(b[i + j * ldb], ref[i + j * ldb])) << i << "," << j;
}

constexpr auto& sides = vt::side_letters;
constexpr auto& uplos = vt::uplo_letters;
constexpr auto& transes = vt::trans_letters;
constexpr auto& diags = vt::diag_letters;

TEST(Xdtrsm, AllCombinationsAgainstReference) {
  vt::Rng rng(1);
  struct Shape { i64 m, n; };
  // Leaf at once, remainder rows and columns, one and two levels, the short blocks.
  const Shape shapes[] = {{1, 1}, {3, 5}, {8, 12}, {33, 31}, {129, 67}, {67, 129}, {260, 45}, {45, 260}};
  for (char s : sides)
    for (char u : uplos)
      for (char t : transes)
        for (char d : diags)
          for (const Shape& sh : shapes) run({s, u, t, d, sh.m, sh.n}, rng);
}

TEST(Xdtrsm, LowerCaseAndOtherLetters) {
  vt::Rng rng(2);
  // side other than L is right, uplo other than U is lower, transa other than N the transpose,
  // diag other than U a non-unit diagonal.
  for (const Problem& p : {Problem{'l', 'u', 'n', 'u', 37, 21}, Problem{'r', 'l', 't', 'n', 21, 37},
                           Problem{'l', 'l', 'c', 'U', 40, 9}, Problem{'r', 'u', 'c', 'u', 9, 40}})
    run(p, rng);
  const i64 m = 13, n = 17, lda = 20, ldb = 13;
  const double alpha = 0.5;
  for (char side : {'x', 'R'}) {
    const std::vector<double> a = dt::triangle(rng, n, lda, false, false);
    std::vector<double> b(static_cast<size_t>(ldb * n));
    rng.fill(b.data(), b.size());
    std::vector<double> ref = b;
    const char s[2] = {side, 0};
    VEK_FN(vek_blas_qj_xdtrsm)(s, " ", "x", "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
    dt::oracle_trsm()("R", "L", "T", "N", &m, &n, &alpha, a.data(), &lda, ref.data(), &ldb);
    EXPECT_LE(dt::rel_error(b.data(), ref.data(), m, n, ldb, ldb), 1e-12) << side;
  }
  // 'x' on the diagonal: non-unit, as 'N'.
  const std::vector<double> a = dt::triangle(rng, m, m, true, false);
  std::vector<double> b(static_cast<size_t>(m * n)), ref;
  rng.fill(b.data(), b.size());
  ref = b;
  VEK_FN(vek_blas_qj_xdtrsm)("L", "U", "N", "x", &m, &n, &alpha, a.data(), &m, b.data(), &m);
  dt::oracle_trsm()("L", "U", "N", "N", &m, &n, &alpha, a.data(), &m, ref.data(), &m);
  EXPECT_LE(dt::rel_error(b.data(), ref.data(), m, n, m, m), 1e-12);
}

TEST(Xdtrsm, SizesWhereTheBlockingChanges) {
  vt::Rng rng(3);
  const i64 sizes[] = {1, 2, 3, 4, 31, 32, 33, 127, 128, 129, 499, 500};
  for (i64 m : sizes) {
    run({'L', 'L', 'N', 'N', m, 37}, rng);
    run({'L', 'U', 'T', 'U', m, 6}, rng);
  }
  for (i64 n : sizes) {
    run({'R', 'U', 'N', 'N', 37, n}, rng);
    run({'R', 'L', 'T', 'U', 6, n}, rng);
  }
  // Column chunks of B on the left (512 below m = 500, 1000 from there) and more than one chunk.
  run({'L', 'U', 'N', 'N', 40, 1030}, rng);
  run({'L', 'L', 'T', 'N', 500, 1003}, rng, 1e-11);
}

TEST(Xdtrsm, WideRightSide) {
  vt::Rng rng(4);
  // From n = 2000 the outer diagonal block is 256 columns.
  for (i64 n : {1999, 2000}) {
    run({'R', 'U', 'N', 'N', 7, n}, rng, 1e-11);
    run({'R', 'L', 'N', 'U', 5, n}, rng, 1e-11);
  }
}

TEST(Xdtrsm, RowChunksFollowTheFeatureAnswer) {
  vt::Rng rng(5);
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    run({'R', 'U', 'N', 'N', 1037, 40}, rng);
    run({'R', 'U', 'T', 'N', 530, 70}, rng);
  }
}

TEST(Xdtrsm, IdentitySolve) {
  // B = op(A)*X (or X*op(A)) by the reference dtrmm; the solve gives X back.
  vt::Rng rng(6);
  for (char s : sides)
    for (char u : uplos)
      for (char t : {'N', 'T'})
        for (char d : diags) {
          const i64 m = 150, n = 141, k = vt::is_left(s) ? m : n;
          SCOPED_TRACE(dt::letters(s, u, t, d));
          const std::vector<double> a = dt::triangle(rng, k, k, vt::is_upper(u), vt::is_unit(d));
          std::vector<double> x(static_cast<size_t>(m * n));
          rng.fill(x.data(), x.size());
          std::vector<double> b = x;
          const char cs[2] = {s, 0}, cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
          const double one = 1.0;
          dt::oracle_trmm()(cs, cu, ct, cd, &m, &n, &one, a.data(), &k, b.data(), &m);
          VEK_FN(vek_blas_qj_xdtrsm)(cs, cu, ct, cd, &m, &n, &one, a.data(), &k, b.data(), &m);
          EXPECT_LE(dt::rel_error(b.data(), x.data(), m, n, m, m), 1e-13);
        }
}

TEST(Xdtrsm, AlphaValues) {
  vt::Rng rng(7);
  for (double alpha : {1.0, 2.0, -0.75})
    for (char s : sides) run({s, 'U', 'N', 'N', 45, 38, alpha}, rng);

  // alpha 0 or -0: zeros everywhere, NaN and infinity included, A not read; nothing allocated.
  for (double alpha : {0.0, -0.0}) {
    const i64 m = 9, n = 11, ldb = 12;
    std::vector<double> b(static_cast<size_t>(ldb * n), std::nan(""));
    b[3] = INFINITY;
    const double pad = 7.0;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = m; i < ldb; ++i) b[i + j * ldb] = pad;
    const int64_t before = vek_core_test_allocations();
    VEK_FN(vek_blas_qj_xdtrsm)("L", "U", "N", "N", &m, &n, &alpha, nullptr, &m, b.data(), &ldb);
    EXPECT_EQ(vek_core_test_allocations(), before);
    for (i64 j = 0; j < n; ++j) {
      for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(b[i + j * ldb], 0.0);
      for (i64 i = m; i < ldb; ++i) ASSERT_BITEQ(b[i + j * ldb], pad);
    }
  }

  // alpha NaN: B is scaled by NaN, then solved: every entry NaN.
  for (char s : sides) {
    const i64 m = 37, n = 35, k = vt::is_left(s) ? m : n;
    const std::vector<double> a = dt::triangle(rng, k, k, false, false);
    std::vector<double> b(static_cast<size_t>(m * n));
    rng.fill(b.data(), b.size());
    const double alpha = std::nan("");
    const char cs[2] = {s, 0};
    VEK_FN(vek_blas_qj_xdtrsm)(cs, "L", "T", "N", &m, &n, &alpha, a.data(), &k, b.data(), &m);
    for (double v : b) ASSERT_TRUE(std::isnan(v));
  }
}

TEST(Xdtrsm, EmptyAndNegativeSizesTouchNothing) {
  const double alpha = 0.0;  // would clear B if anything were done
  std::vector<double> b(16, 3.0);
  const i64 ld = 4;
  const int64_t before = vek_core_test_allocations();
  for (i64 m : {0, -1, 4})
    for (i64 n : {0, -2, 4}) {
      if (m > 0 && n > 0) continue;
      VEK_FN(vek_blas_qj_xdtrsm)("L", "U", "N", "N", &m, &n, &alpha, nullptr, &ld, b.data(), &ld);
      VEK_FN(vek_blas_qj_xdtrsm)("R", "L", "T", "U", &m, &n, &alpha, nullptr, &ld, b.data(), &ld);
    }
  EXPECT_EQ(vek_core_test_allocations(), before);
  for (double v : b) EXPECT_EQ(v, 3.0);
}

TEST(Xdtrsm, LeadingDimensionAndOffset) {
  vt::Rng rng(8);
  for (char s : sides)
    for (char t : transes) {
      run({s, 'L', t, 'N', 70, 66, 1.25, 5, 8}, rng);
      run({s, 'U', t, 'U', 35, 130, -1.0, 1, 8}, rng);
    }
}

// A triangle whose diagonal entry d at position p has no off-diagonal partner: X is recovered
// from B = op(A)*X through a division by d, where multiplying by 1/d would overflow.
TEST(Xdtrsm, SubnormalDiagonalIsSolvedByDivision) {
  vt::Rng rng(9);
  const double sub = 1e-310;
  ASSERT_TRUE(std::isinf(1.0 / sub));
  for (char s : sides)
    for (char u : uplos)
      for (char t : {'N', 'T'}) {
        SCOPED_TRACE(dt::letters(s, u, t, 'N'));
        const i64 m = 70, n = 45, k = vt::is_left(s) ? m : n, p = k / 2 + 1;
        std::vector<double> a = dt::triangle(rng, k, k, vt::is_upper(u), false);
        for (i64 i = 0; i < k; ++i) {
          if ((i < p) == vt::is_upper(u)) a[i + p * k] = 0.0;  // column p inside the triangle
          if ((p < i) == vt::is_upper(u)) a[p + i * k] = 0.0;  // row p inside the triangle
        }
        a[p + p * k] = sub;
        std::vector<double> x(static_cast<size_t>(m * n));
        rng.fill(x.data(), x.size());
        std::vector<double> b = x;
        const char cs[2] = {s, 0}, cu[2] = {u, 0}, ct[2] = {t, 0};
        const double one = 1.0;
        dt::oracle_trmm()(cs, cu, ct, "N", &m, &n, &one, a.data(), &k, b.data(), &m);
        VEK_FN(vek_blas_qj_xdtrsm)(cs, cu, ct, "N", &m, &n, &one, a.data(), &k, b.data(), &m);
        EXPECT_LE(dt::rel_error(b.data(), x.data(), m, n, m, m), 1e-9);
      }
}

TEST(Xdtrsm, UnitDiagonalIgnoresStoredNaN) {
  // The triangles of the unit cases carry NaN on the diagonal (dtrsm_testing::triangle).
  vt::Rng rng(10);
  for (char s : sides)
    for (char u : uplos) run({s, u, 'T', 'U', 64, 64}, rng);
}

TEST(Xdtrsm, FailedAllocationStillSolves) {
  vt::Rng rng(11);
  // 1: the packed-triangle area, 2: the work area, 3: the first GEMM block; and every call.
  for (int nth : {1, 2, 3, -1})
    for (char s : sides)
      for (char u : uplos) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
        run({s, u, 'N', 'N', 150, 133, 1.5}, rng);
        vek_core_test_fail_allocation(0, 0);
      }
}

// ---- the blocking the entry chooses ----

// The entry's choice, stated here on its own: row chunks of 1000 rows when the processor answers
// vek_serv_cpuhaskql with yes, else 512; column chunks of 512 below m = 500, else 1000; on the
// left diagonal blocks of 128 and 32 rows, on the right of 128 (256 from n = 2000) and 32 columns;
// the start level the first level the problem reaches; every update under loop strategy 2.
struct Choice {
  trsm_blocking_level lv[2] = {};
  i64 start = 0;
  i64 work_bytes = 0;
};

Choice expected_choice(bool left, bool upper, bool notrans, i64 m, i64 n, bool haskql) {
  Choice c;
  const i64 row_chunk = haskql ? 1000 : 512, col_chunk = m < 500 ? 512 : 1000;
  for (int l = 0; l < 2; ++l) {
    trsm_blocking_level& lv = c.lv[l];
    if (left) {
      lv.block_rows = l == 0 ? 128 : 32;
      lv.block_cols = col_chunk;
      lv.update_order = notrans ? 0 : 1;
    } else {
      lv.block_rows = row_chunk;
      lv.block_cols = l == 0 ? (n < 2000 ? 128 : 256) : 32;
      lv.update_order = notrans ? 1 : 0;
      lv.work_stride = 1024;
    }
  }
  if (left)
    c.start = (m < 128 && m >= 32) ? 1 : 0;
  else
    c.start = (n <= 128 && n > 32) ? 1 : 0;
  // Work area: a panel of 4 x 32 doubles per group of four columns of a chunk (left, lower
  // no-transpose), a slice per group of four rows of a row chunk (right), else one panel.
  i64 doubles = 128;
  if (left && !upper && notrans) {
    const i64 groups = std::min(n, col_chunk) / 4;
    if (groups > 1) doubles = groups * 128;
  } else if (!left) {
    const i64 groups = std::min(m, row_chunk) / 4;
    if (groups > 1) doubles = (groups - 1) * (upper && notrans ? 1024 : 128) + 128;
  }
  c.work_bytes = 8 * doubles;
  return c;
}

// The bytes of the allocation calls made since call number `from`.
std::vector<int64_t> requests_since(int64_t from) {
  std::vector<int64_t> r;
  for (int64_t call = from + 1; call <= vek_core_test_allocations(); ++call)
    r.push_back(vek_core_test_allocation_bytes(call));
  return r;
}

// The entry against the recursion run here with the expected table, start level and strategy on
// the same operands: the entry's first two requests are the packed triangle and a work area of
// the expected size, every later request (the update GEMMs' buffers, whose sizes follow the
// shapes of the updates and the loop strategy) is the recursion's, and B agrees in every bit.
void blocking_case(char side, char uplo, char trans, i64 m, i64 n, int haskql, vt::Rng& rng) {
  SCOPED_TRACE(dt::letters(side, uplo, trans, 'N') + " m " + std::to_string(m) + " n " + std::to_string(n) +
               " haskql " + std::to_string(haskql));
  vt::ScopedCpu cpu(2, haskql);
  const bool left = vt::is_left(side), upper = vt::is_upper(uplo), notrans = !vt::transposed(trans);
  const i64 k = left ? m : n, lda = k, ldb = m;
  const std::vector<double> a = dt::triangle(rng, k, lda, upper, false);
  std::vector<double> b(static_cast<size_t>(ldb * n));
  rng.fill(b.data(), b.size());
  std::vector<double> mine = b;
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0};
  const double one = 1.0;

  const int64_t before_entry = vek_core_test_allocations();
  VEK_FN(vek_blas_qj_xdtrsm)(s, u, t, "N", &m, &n, &one, a.data(), &lda, b.data(), &ldb);
  const std::vector<int64_t> entry = requests_since(before_entry);

  Choice c = expected_choice(left, upper, notrans, m, n, haskql != 0);
  vt::Guarded<double> packed(VEK_DTRSM_PACKED_BYTES / 8), work(static_cast<size_t>(c.work_bytes / 8));
  for (trsm_blocking_level& lv : c.lv) {
    lv.packed_triangle = packed.data();
    lv.solve_work_area = work.data();
  }
  gemm_kernel_desc desc;
  VEK_FN(vek_blas_qj_dgemm_zero_desc)(&desc);
  VEK_FN(vek_blas_qj_dgemm_get_optimal_kernel)(&desc);
  desc.preset_strategy = GEMM_STRATEGY_2;
  const uint8_t up = upper, nt = notrans, tr = vt::op_of(trans) == vt::op::t;
  const i64 last = 1;
  const int64_t before_model = vek_core_test_allocations();
  vt::fn<decltype(vek_blas_qj_dtrsm_left)>(left ? "vek_blas_qj_dtrsm_left" : "vek_blas_qj_dtrsm_right")(
      &up, &nt, &tr, "N", &m, &n, &one, a.data(), &lda, mine.data(), &ldb, c.start, &last, c.lv, &desc);
  const std::vector<int64_t> model = requests_since(before_model);

  ASSERT_EQ(entry.size(), model.size() + 2);
  EXPECT_EQ(entry[0], VEK_DTRSM_PACKED_BYTES);
  EXPECT_EQ(entry[1], c.work_bytes) << "work area: the chunk of B";
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(entry[i + 2], model[i]) << "update request " << i;
  for (size_t i = 0; i < b.size(); ++i) ASSERT_BITEQ(b[i], mine[i]) << i;
  EXPECT_TRUE(packed.canaries_intact());
  EXPECT_TRUE(work.canaries_intact());
}

TEST(Xdtrsm, BlockingChoiceAsTheEntryMakesIt) {
  vt::Rng rng(12);
  // Column chunks on the left: 512 below m = 500, 1000 from there.
  blocking_case('L', 'L', 'N', 40, 1030, 0, rng);
  blocking_case('L', 'L', 'N', 500, 1003, 0, rng);
  // Row chunks on the right by the processor's answer.
  for (int haskql : {0, 1}) {
    blocking_case('R', 'U', 'N', 1037, 40, haskql, rng);
    blocking_case('R', 'L', 'T', 1037, 70, haskql, rng);
  }
  // The outer diagonal block on the right: 128 columns below n = 2000, 256 from there.
  blocking_case('R', 'U', 'N', 7, 1999, 0, rng);
  blocking_case('R', 'U', 'N', 7, 2000, 0, rng);
  // Start levels: the left from level 0 once m reaches 128, the right once n exceeds 128.
  for (i64 m : {100, 128, 129, 300}) blocking_case('L', 'U', 'T', m, 45, 0, rng);
  for (i64 n : {100, 128, 129, 300}) blocking_case('R', 'L', 'N', 45, n, 1, rng);
  blocking_case('L', 'U', 'C', 260, 45, 0, rng);
}

}  // namespace
