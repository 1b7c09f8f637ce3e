// The DIA matrix-matrix kernels of every kind, value type and integer build: bit for bit against
// the scalar model (rows, then columns one at a time, the mirrored term right after the direct
// one), the two builds against each other, column counts around the unrolling, ldb and ldc above
// the minimum (nothing outside the range or below the leading dimension is written), ldc = 0 (all
// columns one element), column splits against one call, one column against the matrix-vector
// kernel, and the densified operator against the reference ?gemv_ column by column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "dia_testing.hpp"

namespace {

using namespace dia_testing;

template <class T> class DiaMm : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(DiaMm, Types);

struct case_t {
  i64 m, k, first, last, ldb, ldc;
};

// Kernel of both builds against the model; C filled with NaN canaries below ldc and outside the
// range (the model leaves them as they are, so they are compared too).
template <class T>
void check_model(const member& M, const dia<T>& A, const case_t& c, T alpha, vt::Rng& rng) {
  const i64 cols = c.last + 2;
  const i64 bsize = std::max<i64>(c.ldb * cols, std::max(c.m, c.k)) + 1;
  const i64 csize = std::max<i64>(c.ldc * cols, std::max(c.m, c.k)) + 1;
  const std::vector<T> b = random_vector<T>(rng, bsize);
  std::vector<T> c0 = random_vector<T>(rng, csize);
  if (c.ldc > 0)
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = std::max(c.m, c.k); i < c.ldc; ++i) c0[static_cast<size_t>(i + j * c.ldc)] = nan_v<T>();
  std::vector<T> want = c0, c64 = c0, c32 = c0;
  model_mm(M, A, c.first, c.last, c.m, c.k, alpha, b.data(), c.ldb, want.data(), c.ldc);
  call_mm<T, b64>(M, A, c.first, c.last, c.m, c.k, alpha, b.data(), c.ldb, c64.data(), c.ldc);
  call_mm<T, b32>(M, A, c.first, c.last, c.m, c.k, alpha, b.data(), c.ldb, c32.data(), c.ldc);
  const std::string what = M.name("", "mm") + " m=" + std::to_string(c.m) + " k=" + std::to_string(c.k) + " cols " +
                           std::to_string(c.first) + ".." + std::to_string(c.last) + " ldc=" + std::to_string(c.ldc);
  expect_same(c64, want, what + " (64-bit build vs model)");
  expect_same(c32, c64, what + " (32-bit build vs 64-bit build)");
}

TYPED_TEST(DiaMm, EveryMemberMatchesTheModelBothBuilds) {
  using T = TypeParam;
  vt::Rng rng(58);
  const std::vector<i64> offs = {-3, 2, 0, -40, -1, 36, 0, 5, -3, 1, 12};
  const T alpha = make<T>(0.75, -0.5);
  for (const member& M : members_of<T>()) {
    std::vector<case_t> cases;
    for (i64 w : {1, 3, 4, 5, 7, 8, 9, 11}) cases.push_back({29, 29, 2, 1 + w, 29 + 3, 29 + 2});
    cases.push_back({29, 29, 3, 2, 29, 29});     // empty range
    cases.push_back({29, 29, 1, 9, 29, 0});      // every column one element of C
    cases.push_back({29, 29, 1, 9, 0, 0});       // and of B
    cases.push_back({1, 1, 1, 8, 1, 1});
    if (!M.mirrored()) cases.insert(cases.end(), {{23, 31, 1, 8, 31, 23}, {31, 23, 2, 6, 24, 33}});
    for (const case_t& c : cases) {
      const bool tr = M.op != 'n';
      const dia<T> A = random_dia<T>(rng, tr ? c.k : c.m, tr ? c.m : c.k, offs, (tr ? c.k : c.m) + 1);
      check_model(M, A, c, alpha, rng);
    }
  }
}

// Tiles with several columns (the mirrored terms of a later row tile included).
TYPED_TEST(DiaMm, TilesMatchTheModel) {
  using T = TypeParam;
  vt::Rng rng(59);
  const std::vector<i64> offs = {4999, 0, -2000, -30000, 7001, -3, 3};
  const T alpha = make<T>(1.25, 0.5);
  for (const member& M : members_of<T>()) {
    if (M.k == 'd') continue;
    // Under emulation one kind of each loop shape: plain, mirrored added, mirrored subtracted.
    if (emulated() && M.code() != "ng__" && M.code() != "nsln" && M.code() != "tau_") continue;
    std::vector<case_t> cases = {{45000, 45000, 2, 3, 45000, 45000}};
    if (!M.mirrored()) cases.push_back({40000, 12000, 1, 1, 40000, 40000});
    for (const case_t& c : cases) {
      const bool tr = M.op != 'n';
      const dia<T> A = random_dia<T>(rng, tr ? c.k : c.m, tr ? c.m : c.k, offs);
      check_model(M, A, c, alpha, rng);
    }
  }
}

// Two calls on split ranges give one call's bits; one column gives the matrix-vector kernel's bits
// for the general, triangular and lower mirrored kinds (their terms reach every element in the
// same order in both loops).
TYPED_TEST(DiaMm, SplitsAndOneColumn) {
  using T = TypeParam;
  vt::Rng rng(60);
  const i64 n = 33, w = 9;
  const T alpha = make<T>(-0.5, 1.0);
  for (const member& M : members_of<T>()) {
    const dia<T> A = random_dia<T>(rng, n, n, {-2, 0, 3, -7, 1, -1});
    const std::vector<T> b = random_vector<T>(rng, n * w), c0 = random_vector<T>(rng, n * w);
    std::vector<T> one = c0, split = c0;
    call_mm<T, b64>(M, A, 1, w, n, n, alpha, b.data(), n, one.data(), n);
    call_mm<T, b32>(M, A, 1, 4, n, n, alpha, b.data(), n, split.data(), n);
    call_mm<T, b64>(M, A, 5, w, n, n, alpha, b.data(), n, split.data(), n);
    expect_same(split, one, M.code() + " split");
    if (M.k == 'd' || (M.mirrored() && !M.lower())) continue;
    std::vector<T> y(c0.begin(), c0.begin() + n), col = y;
    call_mv<T, b64>(M, A, n, n, alpha, b.data(), y.data());
    call_mm<T, b64>(M, A, 1, 1, n, n, alpha, b.data(), n, col.data(), n);
    expect_same(col, y, M.code() + " one column");
  }
}

TYPED_TEST(DiaMm, DenseOperatorThroughReferenceGemv) {
  using T = TypeParam;
  vt::Rng rng(61);
  const i64 n = 27, w = 5;
  const T alpha = make<T>(0.5, 0.25), one = make<T>(1.0, 0.0);
  for (const member& M : members_of<T>()) {
    const dia<T> A = random_dia<T>(rng, n, n, {-3, 2, 0, -1, 5, 1, 8});
    const std::vector<T> b = random_vector<T>(rng, n * w), c0 = random_vector<T>(rng, n * w);
    std::vector<T> c = c0;
    call_mm<T, b32>(M, A, 1, w, n, n, alpha, b.data(), n, c.data(), n);
    const std::vector<T> D = dense_op(M, A, n, n);
    for (i64 j = 0; j < w; ++j) {
      std::vector<T> want(c0.begin() + j * n, c0.begin() + (j + 1) * n);
      ref_gemv('N', n, n, alpha, D, b.data() + j * n, one, want.data());
      const std::vector<double> bd = bounds(D, n, n, b.data() + j * n, alpha, one, c0.data() + j * n);
      for (i64 i = 0; i < n; ++i) {
        const T& got = c[static_cast<size_t>(i + j * n)];
        EXPECT_LE(std::fabs(re_of(got) - re_of(want[i])), bd[i]) << M.code() << " (" << i + 1 << ", " << j + 1 << ")";
        EXPECT_LE(std::fabs(im_of(got) - im_of(want[i])), bd[i]) << M.code() << " (" << i + 1 << ", " << j + 1 << ")";
      }
    }
  }
}

// m or k zero or negative, or an empty range: C unchanged, no axpy.
TYPED_TEST(DiaMm, QuickReturns) {
  using T = TypeParam;
  vt::Rng rng(62);
  const dia<T> A = random_dia<T>(rng, 8, 8, {0, -1, 1});
  const std::vector<T> b = random_vector<T>(rng, 8 * 3), c0 = random_vector<T>(rng, 8 * 3);
  for (const member& M : members_of<T>())
    for (const case_t& c : std::vector<case_t>{{0, 8, 1, 3, 8, 8}, {8, 0, 1, 3, 8, 8}, {-2, 8, 1, 3, 8, 8},
                                               {8, -1, 1, 3, 8, 8}, {8, 8, 3, 2, 8, 8}}) {
      if (M.k == 'd' && c.m > 0 && c.first <= c.last) continue;  // the diagonal kinds do not read k
      std::vector<T> cc = c0;
      call_mm<T, b64>(M, A, c.first, c.last, c.m, c.k, make<T>(1.0, 0.5), b.data(), c.ldb, cc.data(), c.ldc);
      call_mm<T, b32>(M, A, c.first, c.last, c.m, c.k, make<T>(1.0, 0.5), b.data(), c.ldb, cc.data(), c.ldc);
      expect_same(cc, c0, M.code() + " quick return");
    }
}

}  // namespace
