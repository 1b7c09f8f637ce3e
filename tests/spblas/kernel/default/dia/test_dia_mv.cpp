// The DIA matrix-vector kernels of every kind, value type and integer build: bit for bit against
// the scalar model of the tile and diagonal order (dia_testing.hpp), the two builds against each
// other, the densified operator against the reference ?gemv_ within bounds, and the edge cases of
// the contract (tiles, quick returns, unit step, NaN where nothing may be read, wide positions).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "dia_testing.hpp"

namespace {

using namespace dia_testing;

// Kernel of both builds and the model on the same data; every element bit for bit.
template <class T>
void check_model(const member& M, const dia<T>& A, i64 m, i64 k, T alpha, vt::Rng& rng) {
  const i64 len = std::max(m, k) + 1;
  const std::vector<T> x = random_vector<T>(rng, len), y0 = random_vector<T>(rng, len);
  std::vector<T> want = y0, y64 = y0, y32 = y0;
  model_mv(M, A, m, k, alpha, x.data(), want.data());
  call_mv<T, b64>(M, A, m, k, alpha, x.data(), y64.data());
  call_mv<T, b32>(M, A, m, k, alpha, x.data(), y32.data());
  const std::string what = M.name("", "mv") + " m=" + std::to_string(m) + " k=" + std::to_string(k);
  expect_same(y64, want, what + " (64-bit build vs model)");
  expect_same(y32, y64, what + " (32-bit build vs 64-bit build)");
}

template <class T> class DiaMv : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(DiaMv, Types);

// Repeated offsets, offsets outside the matrix, both signs, two main diagonals; NaN at every
// position outside the matrix.
TYPED_TEST(DiaMv, EveryMemberMatchesTheModelBothBuilds) {
  using T = TypeParam;
  vt::Rng rng(57);
  const std::vector<i64> offs = {-3, 2, 0, -40, -1, 36, 0, 37, 5, -3, -36, 1, 12};
  const T alpha = make<T>(0.75, -0.5);
  for (const member& M : members_of<T>()) {
    // Square for every kind; rectangular shapes where the kind allows them.
    std::vector<std::pair<i64, i64>> shapes = {{37, 37}, {1, 1}, {2, 2}, {17, 17}};
    if (!M.mirrored()) shapes.insert(shapes.end(), {{23, 31}, {31, 23}, {10, 3}});
    for (auto [m, k] : shapes) {
      const bool tr = M.op != 'n';
      const dia<T> A = random_dia<T>(rng, tr ? k : m, tr ? m : k, offs, (tr ? k : m) + 3);
      check_model(M, A, m, k, alpha, rng);
    }
  }
}

// The tiles: row tiles of 20000 (m = 20000, 39999 one tile; 40000, 45000 two) and column tiles of
// 5000 (k = 5000, 9999 one; 10000, 12000 two), offsets that meet several tiles, the mirrored
// terms of a later row tile.
TYPED_TEST(DiaMv, TilesMatchTheModel) {
  using T = TypeParam;
  vt::Rng rng(58);
  const std::vector<i64> offs = {4999, 0, -2000, 5000, -30000, 7001, -3, -5001, 3};
  const T alpha = make<T>(1.25, 0.5);
  // Every shape for the general kinds, two for the others.
  const std::vector<std::pair<i64, i64>> all = {{45000, 12000}, {40000, 9999}, {39999, 10000}, {20000, 5000},
                                                 {40000, 40000}, {12000, 12000}, {45000, 45000}};
  for (const member& M : members_of<T>()) {
    if (M.k == 'd') continue;
    // Under emulation one kind of each loop shape: plain, mirrored added, mirrored subtracted.
    if (emulated() && M.code() != "ng__" && M.code() != "nsln" && M.code() != "tau_") continue;
    std::vector<std::pair<i64, i64>> shapes;
    if (M.k == 'g') shapes = all;
    else shapes = {{12000, 12000}, {45000, 45000}};
    if (!M.mirrored() && M.k != 'g') shapes.push_back({45000, 12000});
    for (auto [m, k] : shapes) {
      const bool tr = M.op != 'n';
      const dia<T> A = random_dia<T>(rng, tr ? k : m, tr ? m : k, offs);
      check_model(M, A, m, k, alpha, rng);
    }
  }
}

// op(A) densified by the kind's definition, through the reference gemv ('N', beta 1).
TYPED_TEST(DiaMv, DenseOperatorThroughReferenceGemv) {
  using T = TypeParam;
  vt::Rng rng(59);
  const std::vector<i64> offs = {-3, 2, 0, -1, 5, -3, 1, 9, -9};
  const T alpha = make<T>(0.5, 0.25), one = make<T>(1.0, 0.0);
  const i64 n = 29;
  for (const member& M : members_of<T>()) {
    const dia<T> A = random_dia<T>(rng, n, n, offs);
    const std::vector<T> x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
    std::vector<T> y = y0, want = y0;
    call_mv<T, b64>(M, A, n, n, alpha, x.data(), y.data());
    const std::vector<T> D = dense_op(M, A, n, n);
    ref_gemv('N', n, n, alpha, D, x.data(), one, want.data());
    const std::vector<double> b = bounds(D, n, n, x.data(), alpha, one, y0.data());
    for (i64 i = 0; i < n; ++i) {
      EXPECT_LE(std::fabs(re_of(y[i]) - re_of(want[i])), b[i]) << M.code() << " row " << i + 1;
      EXPECT_LE(std::fabs(im_of(y[i]) - im_of(want[i])), b[i]) << M.code() << " row " << i + 1;
    }
  }
}

// Bit for bit with the reference gemv where both add the same products in the same order: alpha
// = 1, one column tile (k <= 9999), no repeated offset, the column of each term rising with the
// storage order (offsets ascending for n, descending for t and c); general, non-unit triangular
// and diagonal kinds.
TYPED_TEST(DiaMv, ReferenceGemvBitForBitInStorageOrder) {
  using T = TypeParam;
  vt::Rng rng(64);
  const T one = make<T>(1.0, 0.0);
  const i64 n = 41;
  for (const member& M : members_of<T>()) {
    if (M.mirrored() || M.unit() || M.k == 'd') continue;
    std::vector<i64> offs = {-7, -3, -1, 0, 2, 5, 11};
    if (M.op != 'n') std::reverse(offs.begin(), offs.end());
    const dia<T> A = random_dia<T>(rng, n, n, offs);
    const std::vector<T> x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, n);
    std::vector<T> y = y0, want = y0;
    call_mv<T, b32>(M, A, n, n, one, x.data(), y.data());
    ref_gemv('N', n, n, one, dense_op(M, A, n, n), x.data(), one, want.data());
    expect_same(y, want, M.code() + " against the reference gemv");
  }
}

// The committed export list is the member table's.
TEST(DiaMembers, ExportListIsTheMemberTable) {
  std::vector<std::string> names;
  for (const member& M : all_members())
    for (const char* prefix : {b64::prefix, b32::prefix})
      for (const char* form : {"mv", "mm"}) names.push_back(M.name(prefix, form));
  std::sort(names.begin(), names.end());
  std::ifstream in(std::string(VEK_DIA_SOURCE_DIR) + "/tests/exports/expected/spblas_dia.txt");
  std::vector<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.push_back(line);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(names.size(), 464u);
  EXPECT_EQ(listed, names);
}

// m or k zero or negative: nothing is written, not even by the unit step; diagonal_count 0: the
// unit kinds add alpha*x, the others nothing.
TYPED_TEST(DiaMv, QuickReturnsAndEmptyStorage) {
  using T = TypeParam;
  vt::Rng rng(60);
  const dia<T> A = random_dia<T>(rng, 8, 8, {0, -1, 1});
  const std::vector<T> x = random_vector<T>(rng, 8), y0 = random_vector<T>(rng, 8);
  const T alpha = make<T>(0.5, 1.5);
  for (const member& M : members_of<T>()) {
    for (auto [m, k] : std::vector<std::pair<i64, i64>>{{0, 8}, {8, 0}, {-1, 8}, {8, -3}, {0, 0}}) {
      if (M.k == 'd' && m > 0) continue;  // the diagonal kinds do not read k
      std::vector<T> y = y0;
      call_mv<T, b64>(M, A, m, k, alpha, x.data(), y.data());
      call_mv<T, b32>(M, A, m, k, alpha, x.data(), y.data());
      expect_same(y, y0, M.code() + " quick return");
    }
    std::vector<T> y = y0, want = y0;
    call_mv<T, b32>(M, A, 8, 8, alpha, x.data(), y.data(), 0);
    if (M.unit()) axpy(8, alpha, x.data(), want.data());
    expect_same(y, want, M.code() + " diagonal_count 0");
  }
}

// alpha = 0 takes no shortcut: a NaN in a used value reaches y.
TYPED_TEST(DiaMv, AlphaZeroStillReadsEveryUsedValue) {
  using T = TypeParam;
  vt::Rng rng(61);
  for (const member& M : members_of<T>()) {
    dia<T> A = random_dia<T>(rng, 6, 6, {-1, 0, 1});
    for (i64 d = 1; d <= 3; ++d)
      if (M.admits(A.offsets[d - 1])) A.at(d, 3) = nan_v<T>();
    const std::vector<T> x = random_vector<T>(rng, 6);
    std::vector<T> y(6, T{});
    call_mv<T, b64>(M, A, 6, 6, T{}, x.data(), y.data());
    bool any = false;
    for (const T& v : y) any = any || is_nan_v(v);
    EXPECT_TRUE(any) << M.code();
  }
}

// The value examples of the contract.
TEST(DiaMvExamples, FactorOrderOfTheDiagonalKinds) {
  dia<double> A;
  A.stride = 1, A.offsets = {0}, A.values = {0.3};
  const double x = 0.1;
  double y = 0;
  call_mv<double, b64>(member{'d', 'n', 'd', '_', 'n'}, A, 1, 1, 0.1, &x, &y);
  EXPECT_EQ(y, 0.0030000000000000005);
  y = 0;
  call_mv<double, b32>(member{'d', 'n', 'g', '_', '_'}, A, 1, 1, 0.1, &x, &y);
  EXPECT_EQ(y, 0.003);
  A.values = {3.0};
  const double x2 = 0.7;
  y = 0;
  call_mv<double, b64>(member{'d', 'n', 'g', '_', '_'}, A, 1, 1, 0.1, &x2, &y);
  EXPECT_EQ(y, 0.21000000000000002);
  y = 0;
  call_mv<double, b64>(member{'d', 'n', 'd', '_', 'n'}, A, 1, 1, 0.1, &x2, &y);
  EXPECT_EQ(y, 0.20999999999999996);
}

TEST(DiaMvExamples, SkewKindsOnOneEntry) {
  // m = k = 2, one diagonal of offset -1 whose row-2 value is 1 + 2i (row 1 never read).
  dia<vek_complex16> A;
  A.stride = 2, A.offsets = {-1};
  A.values = {nan_v<vek_complex16>(), {1, 2}};
  const std::vector<vek_complex16> x = {{1, 0}, {1, 0}};
  struct want_t { const char* code; double y1re, y1im, y2re, y2im; };
  const want_t cases[] = {{"nal_", -1, -2, 1, 2}, {"cal_", -1, 2, 1, -2}, {"tau_", 1, 2, -1, -2},
                          {"nau_", 0, 0, 0, 0},   {"cau_", 0, 0, 0, 0},  {"tal_", 0, 0, 0, 0}};
  for (const want_t& w : cases) {
    std::vector<vek_complex16> y(2, {0, 0});
    call_mv<vek_complex16, b32>(member{'z', w.code[0], 'a', w.code[2], '_'}, A, 2, 2, {1, 0}, x.data(), y.data());
    EXPECT_EQ(y[0].re, w.y1re) << w.code;
    EXPECT_EQ(y[0].im, w.y1im) << w.code;
    EXPECT_EQ(y[1].re, w.y2re) << w.code;
    EXPECT_EQ(y[1].im, w.y2im) << w.code;
  }
}

TEST(DiaMvExamples, ConjugatedValueTimesImaginaryAlpha) {
  // cg__ with alpha = i, x = 1: the value 1 + 2i adds conj(1 + 2i)*i = 2 + i.
  dia<vek_complex8> A;
  A.stride = 1, A.offsets = {0}, A.values = {{1, 2}};
  const vek_complex8 x{1, 0};
  vek_complex8 y{0, 0};
  call_mv<vek_complex8, b64>(member{'c', 'c', 'g', '_', '_'}, A, 1, 1, {0, 1}, &x, &y);
  EXPECT_EQ(y.re, 2.0f);
  EXPECT_EQ(y.im, 1.0f);
}

// th = nh on conjugated off-diagonal storage; c symmetric and skew = n kinds on conjugated storage;
// tal = -nau in value (one diagonal, y = 0).
TEST(DiaMvIdentities, ConjugatedStorage) {
  vt::Rng rng(62);
  const i64 n = 31;
  const std::vector<i64> offs = {-2, 0, 3, -5, 1};
  const dia<vek_complex16> A = random_dia<vek_complex16>(rng, n, n, offs);
  dia<vek_complex16> Ac = A, Aoff = A;
  for (i64 d = 1; d <= A.count(); ++d)
    for (i64 i = 1; i <= n; ++i) {
      Ac.at(d, i) = conj_v(A.at(d, i));
      if (A.offsets[d - 1] != 0) Aoff.at(d, i) = conj_v(A.at(d, i));
    }
  const std::vector<vek_complex16> x = random_vector<vek_complex16>(rng, n), y0 = random_vector<vek_complex16>(rng, n);
  const vek_complex16 alpha{0.5, -1.25};
  for (const char* tail : {"ln", "lu", "un", "uu"}) {
    std::vector<vek_complex16> a = y0, b = y0;
    call_mv<vek_complex16, b64>(member{'z', 't', 'h', tail[0], tail[1]}, A, n, n, alpha, x.data(), a.data());
    call_mv<vek_complex16, b64>(member{'z', 'n', 'h', tail[0], tail[1]}, Aoff, n, n, alpha, x.data(), b.data());
    expect_same(a, b, std::string("th") + tail);
    a = y0, b = y0;
    call_mv<vek_complex16, b64>(member{'z', 'c', 's', tail[0], tail[1]}, A, n, n, alpha, x.data(), a.data());
    call_mv<vek_complex16, b64>(member{'z', 'n', 's', tail[0], tail[1]}, Ac, n, n, alpha, x.data(), b.data());
    expect_same(a, b, std::string("cs") + tail);
  }
  for (char tri : {'l', 'u'}) {
    std::vector<vek_complex16> a = y0, b = y0;
    call_mv<vek_complex16, b64>(member{'z', 'c', 'a', tri, '_'}, A, n, n, alpha, x.data(), a.data());
    call_mv<vek_complex16, b64>(member{'z', 'n', 'a', tri, '_'}, Ac, n, n, alpha, x.data(), b.data());
    expect_same(a, b, std::string("ca") + tri);
  }
  const dia<double> U = random_dia<double>(rng, n, n, {4});
  const std::vector<double> xr = random_vector<double>(rng, n);
  std::vector<double> a(n, 0.0), b(n, 0.0);
  call_mv<double, b64>(member{'d', 't', 'a', 'l', '_'}, U, n, n, 0.75, xr.data(), a.data());
  call_mv<double, b64>(member{'d', 'n', 'a', 'u', '_'}, U, n, n, 0.75, xr.data(), b.data());
  for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(a[i], -b[i]) << i;
}

// Positions (d-1)*stride + (i-1) beyond 2^31 in the 32-bit build: the third diagonal of a stride
// of 2^30 starts 2^31 elements in. The values pointer is placed so that only that diagonal's
// elements, which exist, are reached; the first two diagonals meet no tile.
TEST(DiaMvWide, PositionsBeyondTwoToThe31) {
  vt::Rng rng(63);
  const i64 n = 9, stride = i64{1} << 30;
  std::vector<double> third = random_vector<double>(rng, n);
  dia<double> A;
  A.stride = stride, A.offsets = {1000, -1000, -1};
  const std::vector<double> x = random_vector<double>(rng, n), y0 = random_vector<double>(rng, n);
  // Reference: the same diagonal alone at position 0.
  dia<double> B;
  B.stride = n, B.offsets = {-1}, B.values = third;
  const std::vector<int32_t> offs = {1000, -1000, -1};
  const double* base = reinterpret_cast<const double*>(reinterpret_cast<uintptr_t>(third.data()) -
                                                       static_cast<uintptr_t>(2 * stride * sizeof(double)));
  for (const member& M : {member{'d', 'n', 'g', '_', '_'}, member{'d', 'n', 's', 'l', 'n'}, member{'d', 't', 'a', 'u', '_'}}) {
    std::vector<double> want = y0, y = y0;
    call_mv<double, b64>(M, B, n, n, 0.5, x.data(), want.data());
    const int32_t f = 1, mi = n, st = static_cast<int32_t>(stride), cnt = 3;
    const double alpha = 0.5;
    vt::fn<mv_fn<double, int32_t>>(M.name(b32::prefix, "mv").c_str())(&f, &f, &mi, &mi, &alpha, base, &st, offs.data(),
                                                                       &cnt, x.data(), y.data());
    expect_same(y, want, M.code() + " 32-bit wide positions");
  }
}

}  // namespace
