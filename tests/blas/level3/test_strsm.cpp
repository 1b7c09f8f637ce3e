// The single-precision TRSM entry vek_blas_qj_xstrsm and its right side: the small-n kernels
// (fixed-size cases against a model of their formulas, the general column loops bit for bit
// against the reference strsm, whose order they share on data without zeros, and the fixtures
// that tell division from reciprocal and the subtraction orders apart), the blocked pieces, and
// the entry in all sixteen combinations with lower-case letters and C against the reference over
// the sizes where the blocking changes; alpha's special values, sentinels below row m, B off every
// boundary, and forced failure of the work block and of each engine block.
#include <cmath>

#include "page_guard.hpp"
#include "test_strsm_support.hpp"

namespace {

using vt::i64;
namespace st = strsm_testing;

using right_fn = void(const char*, const i64*, const i64*, const float*, const float*, const i64*, float*,
                      const i64*);

struct RightKernel {
  const char* name;
  bool upper, trans;
  bool forward() const { return upper != trans; }
};
const RightKernel right_kernels[] = {
    {"vek_blas_qj_strsm_rln", false, false},
    {"vek_blas_qj_strsm_rlt", false, true},
    {"vek_blas_qj_strsm_run", true, false},
    {"vek_blas_qj_strsm_rut", true, true},
};

right_fn* kernel(const char* name) { return vt::fn<right_fn>(name); }

// The fixed-size cases in their own words: each row solved in solve order, alpha*b_j (b_j for
// alpha 1), the solved columns subtracted farthest first, then a division by the diagonal.
void model_fixed(const RightKernel& k, bool unit, i64 m, i64 n, float alpha, const float* a, i64 lda, float* b,
                 i64 ldb) {
  auto A = [&](i64 i, i64 j) { return a[i + j * lda]; };
  for (i64 i = 0; i < m; ++i) {
    std::vector<float> x(static_cast<size_t>(n));
    for (i64 idx = 0; idx < n; ++idx) {
      const i64 j = k.forward() ? idx : n - 1 - idx;
      float v = st::getf(b, i + j * ldb);
      if (!(alpha == 1.0f)) v = alpha * v;
      for (i64 s = 0; s < idx; ++s) {
        const i64 c = k.forward() ? s : n - 1 - s;
        v = v - (k.trans ? A(j, c) : A(c, j)) * x[c];
      }
      if (!unit) v = v / A(j, j);
      x[j] = v;
      std::memcpy(b + i + j * ldb, &v, sizeof v);
    }
  }
}

TEST(StrsmRightKernel, FixedCasesAgainstModelGeneralLoopsAgainstReference) {
  vt::Rng rng(1);
  for (const RightKernel& k : right_kernels)
    for (char d : {'N', 'n', 'U', 'u'})
      for (i64 n = 1; n <= 12; ++n)
        for (i64 m : {1, 3, 5, 8, 13, 20})
          for (float alpha : {1.0f, 2.0f, -0.75f})
            for (auto [pad, offset] : {std::pair<i64, size_t>{0, 0}, {16 - m % 16, 4}, {17 - m % 17, 8}, {1, 12},
                                       {2, 2}}) {
              SCOPED_TRACE(std::string(k.name) + " diag " + d + " m " + std::to_string(m) + " n " +
                           std::to_string(n) + " alpha " + std::to_string(alpha) + " offset " +
                           std::to_string(offset));
              const bool unit = vt::is_unit(d);
              const i64 lda = n + 1, ldb = m + pad;
              const std::vector<float> a = st::triangle(rng, n, lda, k.upper, unit);
              const size_t count = static_cast<size_t>(ldb * n);
              st::RawB b(count, offset), want(count, offset);
              st::fill_nonzero(rng, b.data(), count);
              want.assign(b.values());
              const char dg[2] = {d, 0};
              kernel(k.name)(dg, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
              if (n <= 8) {
                model_fixed(k, unit, m, n, alpha, a.data(), lda, want.data(), ldb);
              } else {
                st::ref_trsm()("R", k.upper ? "U" : "L", k.trans ? "T" : "N", unit ? "U" : "N", &m, &n, &alpha,
                               a.data(), &lda, want.data(), &ldb);
              }
              EXPECT_TRUE(b.canaries_intact());
              const std::vector<float> got = b.values(), exp = want.values();
              for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], exp[i]) << "element " << i;
            }
}

// The general loops' four-row registers at the edges of B: B (ldb = m) ending right at a
// no-access page or starting right after one at 0, 2, 4, 8 and 12 bytes, every m mod 4, bit for
// bit against the reference.
TEST(StrsmRightKernel, GeneralLoopsAtPageEdges) {
  vt::Rng rng(67);
  for (const RightKernel& k : right_kernels)
    for (char d : {'N', 'U'})
      for (i64 n : {9, 11})
        for (i64 m : {1, 3, 4, 5, 6, 7, 8, 9, 13})
          for (float alpha : {1.0f, -0.75f})
            for (auto [side, shift] : {std::pair<vt::page_side, size_t>{vt::page_side::end, 0}, {vt::page_side::start, 0},
                                       {vt::page_side::start, 2}, {vt::page_side::start, 4},
                                       {vt::page_side::start, 8}, {vt::page_side::start, 12}}) {
              SCOPED_TRACE(std::string(k.name) + " diag " + d + " m " + std::to_string(m) + " n " +
                           std::to_string(n) + " shift " + std::to_string(shift));
              const bool unit = vt::is_unit(d);
              const i64 lda = n + 1, ldb = m;
              const std::vector<float> a = st::triangle(rng, n, lda, k.upper, unit);
              const size_t count = static_cast<size_t>(ldb * n);
              vt::PageGuarded<float> b(count, side, shift);
              ASSERT_TRUE(b);
              std::vector<float> want(count);
              st::fill_nonzero(rng, want.data(), count);
              std::memcpy(b.data(), want.data(), count * sizeof(float));
              const char dg[2] = {d, 0};
              kernel(k.name)(dg, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb);
              st::ref_trsm()("R", k.upper ? "U" : "L", k.trans ? "T" : "N", unit ? "U" : "N", &m, &n, &alpha,
                             a.data(), &lda, want.data(), &ldb);
              EXPECT_TRUE(b.canaries_intact());
              for (size_t i = 0; i < count; ++i) {
                float g;
                std::memcpy(&g, reinterpret_cast<const unsigned char*>(b.data()) + i * sizeof(float), sizeof g);
                ASSERT_BITEQ(g, want[i]) << "element " << i;
              }
            }
}

// Identity except a(n, n) = 3, b(1, n) = 5, m = 1, alpha 1: division in the fixed-size cases,
// the reciprocal in the general loop; each kernel on the column it solves first.
TEST(StrsmRightKernel, DivisionAgainstReciprocal) {
  for (const RightKernel& k : right_kernels)
    for (i64 n : {1, 9}) {
      const i64 m = 1, lda = n;
      std::vector<float> a(static_cast<size_t>(n * n), 0.0f);
      for (i64 i = 0; i < n; ++i) a[i + i * n] = 1.0f;
      const i64 first = k.forward() ? 0 : n - 1;
      a[first + first * n] = 3.0f;
      std::vector<float> b(static_cast<size_t>(n), 0.0f);
      b[first] = 5.0f;
      const float one = 1.0f;
      kernel(k.name)("N", &m, &n, &one, a.data(), &lda, b.data(), &m);
      EXPECT_BITEQ(b[first], n == 1 ? 1.66666663f : 1.66666675f) << k.name << " n " << n;
    }
}

// Unit diagonal, alpha 1, m = 1: the nearest column subtracted first gives 0 in the general loop
// of rln; the farthest first gives 1 in the fixed-size cases and the other general loops.
TEST(StrsmRightKernel, OrderOfTheSubtractions) {
  const float big = 16777216.0f;
  for (const RightKernel& k : right_kernels)
    for (i64 n : {3, 9}) {
      const i64 m = 1, lda = n;
      std::vector<float> a(static_cast<size_t>(n * n), st::nan_f), b(static_cast<size_t>(n), 0.0f);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < n; ++i)
          if (i != j && (i < j) == k.upper) a[i + j * n] = 0.0f;
      // Mirror the fixture to the solve order: target column t, solved after near, after far.
      const i64 t = k.forward() ? 2 : n - 3, near = k.forward() ? 1 : n - 2, far = k.forward() ? 0 : n - 1;
      auto coef = [&](i64 solved, i64 target) -> float& {
        return k.trans ? a[target + solved * n] : a[solved + target * n];
      };
      coef(near, t) = 1.0f;
      coef(far, t) = 1.0f;
      b[t] = 1.0f;
      b[near] = -big;
      b[far] = big;
      const float one = 1.0f;
      kernel(k.name)("U", &m, &n, &one, a.data(), &lda, b.data(), &m);
      const bool nearest_first = n > 8 && !k.upper && !k.trans;
      EXPECT_EQ(b[t], nearest_first ? 0.0f : 1.0f) << k.name << " n " << n;
    }
}

// alpha = 2^64, unit: the fixed-size case multiplies before it subtracts (NaN, +inf); the
// right-looking general loop applies alpha last (0, +inf).
TEST(StrsmRightKernel, AlphaFirstOrLast) {
  const float alpha = std::ldexp(1.0f, 64);
  {
    const i64 m = 1, n = 2, lda = 2;
    float fixed_a[4] = {st::nan_f, st::nan_f, 1.0f, st::nan_f};  // a(1, 2) = 1
    float b[2] = {alpha, alpha};
    kernel("vek_blas_qj_strsm_rut")("U", &m, &n, &alpha, fixed_a, &lda, b, &m);
    EXPECT_TRUE(std::isnan(b[0]));
    EXPECT_EQ(b[1], INFINITY);
  }
  {
    const i64 m = 1, n = 9, lda = 9;
    std::vector<float> a(81, st::nan_f), b(9, 0.0f);
    for (i64 j = 0; j < 9; ++j)
      for (i64 i = 0; i < j; ++i) a[i + j * 9] = 0.0f;
    a[7 + 8 * 9] = 1.0f;
    b[7] = b[8] = alpha;
    kernel("vek_blas_qj_strsm_rut")("U", &m, &n, &alpha, a.data(), &lda, b.data(), &m);
    EXPECT_EQ(b[7], 0.0f);
    EXPECT_EQ(b[8], INFINITY);
  }
}

TEST(StrsmRightKernel, UnitAlphaOneLeavesFirstColumnAndEmptySizes) {
  const float one = 1.0f, a[4] = {st::nan_f, 0.5f, 0.5f, st::nan_f};
  // A non-unit loop may form its reciprocals before it finds no rows: A holds 9 x 9.
  const std::vector<float> a9(81, 2.0f);
  for (const RightKernel& k : right_kernels) {
    for (auto [m, n] : {std::pair<i64, i64>{0, 2}, {-1, 9}, {2, 0}, {2, -1}, {0, 9}}) {
      std::vector<float> b(8, 7.0f);
      const i64 ld = 2, lda = 9;
      kernel(k.name)("N", &m, &n, &one, a9.data(), &lda, b.data(), &ld);
      EXPECT_EQ(b, std::vector<float>(8, 7.0f)) << k.name;
    }
    const i64 m = 1, n = 1, ld = 1;
    float b = 3.0f;
    kernel(k.name)("u", &m, &n, &one, a, &ld, &b, &ld);
    EXPECT_EQ(b, 3.0f);
  }
}

// ---- the entry ----

struct Problem {
  char side, uplo, trans, diag;
  i64 m, n;
  float alpha = 1.5f;
  size_t offset = 0;
};

// Solves one problem with the entry and the reference; bit for bit where both share the order
// (left with A and m <= 16, right with n <= 8 against the fixed-size model), elsewhere close to
// the reference and, for the smaller problems, within the residual bound.
void run(const Problem& p, vt::Rng& rng, bool residual = true) {
  SCOPED_TRACE(st::letters(p.side, p.uplo, p.trans, p.diag) + " m " + std::to_string(p.m) + " n " +
               std::to_string(p.n) + " alpha " + std::to_string(p.alpha) + " offset " + std::to_string(p.offset));
  const bool left = vt::is_left(p.side), upper = vt::is_upper(p.uplo), unit = vt::is_unit(p.diag);
  const bool trans = vt::transposed(p.trans);
  const i64 k = left ? p.m : p.n, lda = std::max<i64>(k, 1) + 1;
  const std::vector<float> a = st::triangle(rng, k, lda, upper, unit);
  const i64 ldb = std::max<i64>(p.m, 1) + 2;
  const size_t count = static_cast<size_t>(ldb * std::max<i64>(p.n, 1));
  st::RawB b(count, p.offset);
  st::fill_nonzero(rng, b.data(), count);
  std::vector<float> b0 = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) b0[i + j * ldb] = st::nan_f;  // sentinels below row m
  b.assign(b0);
  std::vector<float> ref = b0;
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0}, d[2] = {p.diag, 0};
  {
    vt::NoLeakedBlocks no_leak;
    VEK_FN(vek_blas_qj_xstrsm)(s, u, t, d, &p.m, &p.n, &p.alpha, a.data(), &lda, b.data(), &ldb);
  }
  const char rs[2] = {left ? 'L' : 'R', 0}, ru[2] = {upper ? 'U' : 'L', 0}, rt[2] = {trans ? 'T' : 'N', 0},
             rd[2] = {unit ? 'U' : 'N', 0};
  EXPECT_TRUE(b.canaries_intact());
  const std::vector<float> got = b.values();
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < ldb; ++i) ASSERT_TRUE(std::isnan(got[i + j * ldb]));
  if (!left && p.n <= 8) {
    st::RawB want(count, p.offset);
    want.assign(b0);
    const RightKernel rk{"", upper, trans};
    model_fixed(rk, unit, p.m, p.n, p.alpha, a.data(), lda, want.data(), ldb);
    const std::vector<float> exp = want.values();
    for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], exp[i]) << "element " << i;
    return;
  }
  st::ref_trsm()(rs, ru, rt, rd, &p.m, &p.n, &p.alpha, a.data(), &lda, ref.data(), &ldb);
  if (left && !trans && p.m <= 16) {
    for (size_t i = 0; i < count; ++i) ASSERT_BITEQ(got[i], ref[i]) << "element " << i;
    return;
  }
  double err = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) err = std::max(err, std::fabs(double(got[i + j * ldb]) - ref[i + j * ldb]));
  EXPECT_LE(err, 1e-4 * std::max(1.0f, std::fabs(p.alpha)));
  if (residual)
    EXPECT_EQ(st::residual_breaks(got.data(), b0.data(), p.m, p.n, ldb, p.alpha, a.data(), lda, left, upper, trans,
                                  unit),
              0);
}

TEST(Xstrsm, AllCombinationsAgainstReference) {
  vt::Rng rng(2);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{1, 1}, {16, 5}, {17, 9}, {5, 8}, {7, 9}, {40, 13}, {33, 130}, {130, 33}};
  for (char side : {'L', 'l', 'R', 'r'})
    for (char uplo : {'U', 'u', 'L', 'l'})
      for (char trans : {'N', 'n', 'T', 'C', 'c'})
        for (char diag : {'N', 'n', 'U', 'u'})
          for (Shape sh : shapes)
            run({side, uplo, trans, diag, sh.m, sh.n, 1.5f, static_cast<size_t>(sh.n % 4 * 4)}, rng);
}

TEST(Xstrsm, RightSideShapes) {
  vt::Rng rng(3);
  const i64 ns[] = {0, 4, 5, 8, 9, 128, 129, 300, 301};
  const i64 ms[] = {0, 1, 511, 512, 513, 1024, 1025, 2000};
  for (char uplo : vt::uplo_letters)
    for (char trans : {'N', 'T'})
      for (i64 n : ns)
        for (i64 m : ms) {
          if (st::emulated() && m * n > 100000) continue;
          if (m * n > 200000 && (n + m) % 2 == 1) continue;  // the biggest shapes once per triangle pair
          run({'R', uplo, trans, (m + n) % 2 ? 'U' : 'N', m, n, 2.0f, static_cast<size_t>(m % 3 * 4)}, rng,
              m * n * n < 20000000);
        }
}

TEST(Xstrsm, LeftSideShapesUnderBothKernelSets) {
  vt::Rng rng(4);
  struct Shape { i64 m, n; };
  const Shape shapes[] = {{16, 1000}, {17, 1001}, {33, 1000}, {128, 1001}, {129, 1000}, {200, 1001}, {300, 2500}};
  for (int haskql : {1, 0}) {
    vt::ScopedCpu cpu(-1, haskql);
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (Shape sh : shapes) {
          if (st::emulated() && sh.m > 33) continue;
          if (sh.m == 300 && haskql == 0) continue;
          run({'L', uplo, trans, 'N', sh.m, sh.n, -2.0f, 0}, rng, false);
        }
  }
}

TEST(Xstrsm, AlphaValues) {
  vt::Rng rng(5);
  for (char side : vt::side_letters)
    for (char trans : {'N', 'T'})
      for (i64 n : {3, 20})
        for (float alpha : {1.0f, 2.0f}) run({side, 'U', trans, 'N', 19, n, alpha, 0}, rng);
  // 0 and -0: +0 everywhere, NaN cleared, A not read.
  for (float zero : {0.0f, -0.0f})
    for (const char* side : {"L", "R"}) {
      const i64 m = 3, n = 20, ldb = 4, lda = 20;
      std::vector<float> b(static_cast<size_t>(ldb * n), st::nan_f);
      for (i64 j = 0; j < n; ++j) b[3 + j * ldb] = 9.0f;
      VEK_FN(vek_blas_qj_xstrsm)(side, "L", "N", "N", &m, &n, &zero, nullptr, &lda, b.data(), &ldb);
      for (i64 j = 0; j < n; ++j) {
        for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[i + j * ldb], 0.0f);
        EXPECT_EQ(b[3 + j * ldb], 9.0f);
      }
    }
  // NaN: multiplied in on both sides.
  for (char side : vt::side_letters)
    for (i64 n : {3, 20}) {
      const i64 m = 7, ld = 20;
      const std::vector<float> a = st::triangle(rng, 20, ld, false, false);
      std::vector<float> b(static_cast<size_t>(ld * n));
      st::fill_nonzero(rng, b.data(), b.size());
      const float alpha = st::nan_f;
      const char s[2] = {side, 0};
      VEK_FN(vek_blas_qj_xstrsm)(s, "L", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) EXPECT_TRUE(std::isnan(b[i + j * ld]));
    }
}

TEST(Xstrsm, NegativeAndEmptySizes) {
  // The kernels may load A before they find no rows: A holds the 12 x 12 triangle.
  const std::vector<float> a(144, 2.0f);
  const float alpha = 2.0f;
  for (const char* side : {"L", "R"})
    for (auto [m, n] : {std::pair<i64, i64>{3, -1}, {3, 0}, {0, 3}, {-2, 12}, {0, 12}}) {
      std::vector<float> b(48, 7.0f);
      const i64 ld = 4, lda = 12;
      VEK_FN(vek_blas_qj_xstrsm)(side, "U", "N", "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ld);
      EXPECT_EQ(b, std::vector<float>(48, 7.0f));
    }
}

// The work block refused (1), each engine block refused (2, 3, ...), every allocation refused:
// B still solved, every block given back.
TEST(Xstrsm, ForcedAllocationFailureStillSolves) {
  vt::Rng rng(6);
  for (int nth : {1, 2, 3, 5, -1})
    for (char uplo : vt::uplo_letters)
      for (char trans : {'N', 'T'})
        for (char side : vt::side_letters) {
          SCOPED_TRACE("allocation " + std::to_string(nth));
          vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
          run({side, uplo, trans, 'N', 150, 140, 1.5f, 0}, rng);
          vek_core_test_fail_allocation(0, 0);
        }
}

// The work block is 1024*128*4 + 4096 + 8192 bytes, one per call.
TEST(Xstrsm, OneWorkBlockOfTheRightSize) {
  vt::Rng rng(7);
  const i64 m = 20, n = 12, ld = 20;
  const std::vector<float> a = st::triangle(rng, n, ld, true, false);
  std::vector<float> b(static_cast<size_t>(ld * n));
  st::fill_nonzero(rng, b.data(), b.size());
  const float alpha = 1.0f;
  const int64_t before = vek_core_test_allocations();
  VEK_FN(vek_blas_qj_xstrsm)("R", "U", "N", "N", &m, &n, &alpha, a.data(), &ld, b.data(), &ld);
  ASSERT_GT(vek_core_test_allocations(), before);
  EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 536576);
}

}  // namespace
