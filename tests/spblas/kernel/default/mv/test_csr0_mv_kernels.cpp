// The zero-based CSR matrix-vector kernels of every kind, value type and integer build: the
// reference gemv on the operator each kind applies, the fixed orders bit for bit against a scalar
// model, the identities between shares, builds and index bases, and the edge cases of beta,
// alpha, ranges and entries outside the kind's triangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "csr0_testing.hpp"

namespace {

using namespace csr0_testing;

constexpr double nan_v = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_v = std::numeric_limits<double>::infinity();

template <class P> struct csr0_kernels : ::testing::Test {};
TYPED_TEST_SUITE(csr0_kernels, all_pairs);

struct shape {
  i64 m, n;
  std::vector<int> lengths;  // row lengths, cycled (the square kinds take n = m)
  bool dup, sorted;
  i64 base;
  int gap;
};
// Rows of 3..5, 7..9 and 15..17 entries around the groups of four and eight, empty rows, unsorted
// columns, repeated columns, both triangles stored, bases 0, 1 and 5 and gaps between rows.
const shape shapes[] = {
    {23, 23, {3, 4, 5, 0, 7, 8, 9}, false, false, 1, 0},
    {30, 30, {15, 16, 17, 1, 2}, true, false, 0, 2},
    {19, 41, {7, 8, 9, 16}, false, true, 5, 1},
    {12, 12, {0, 12, 11, 10, 9, 8}, true, true, 1, 0},
};

template <class T> T beta_of(int i) {
  return i == 0 ? make<T>(-1.25, 0.25) : make<T>(0.0, 0.0);
}

template <class T, class B>
void check_one_call(const kind0& k, const csr<T>& A, vt::Rng& rng, T alpha, T beta, bool bits = true) {
  const bool transposes = k.fam == family::scatter || k.fam == family::tri_scatter;
  const i64 xlen = transposes ? A.m : A.n, ylen = transposes ? A.n : A.m;
  const auto x = random_vector<T>(rng, xlen);
  const auto y0 = random_vector<T>(rng, ylen);
  vt::Guarded<T> y(static_cast<size_t>(ylen));
  y.assign(y0);
  call0<T, B>(k, A, 1, A.m, alpha, x.data(), y.data(), beta, A.n);
  ASSERT_TRUE(y.canaries_intact());
  const auto M = op_matrix(k, A);
  std::vector<T> want = y0;
  ref_gemv<T>('N', ylen, xlen, alpha, M, x.data(), beta, want.data());
  EXPECT_TRUE(within(y.data(), want.data(), bounds(M, ylen, xlen, x.data(), alpha, beta, y0.data()), ylen));
  if (bits) {
    const auto model = model0(k, A, 1, A.m, alpha, x, y0, beta, A.n);
    EXPECT_TRUE(same_bits_all(y.data(), model.data(), ylen));
  }
}

TYPED_TEST(csr0_kernels, reference_and_order) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  vt::Rng rng(11 + vt::value<T>::letter + B::bits);
  for (const shape& s : shapes) {
    for (const kind0& k : kinds0<T>()) {
      gen_options o;
      o.m = s.m;
      o.n = is_square(k) ? s.m : s.n;
      o.lengths = s.lengths;
      for (int& l : o.lengths) l = std::min<int>(l, static_cast<int>(o.n));
      o.duplicates = s.dup && k.fam != family::diagonal;
      o.sorted = s.sorted;
      o.base = s.base;
      o.gap = s.gap;
      o.diagonal = true;
      const csr<T> A = random_csr<T>(o, rng);
      for (int bi = 0; bi < 2; ++bi) {
        SCOPED_TRACE((name0<T, B>(k)) + " m=" + std::to_string(s.m) + " beta#" + std::to_string(bi));
        // nd_u hands its update to the core's axpy: its order is the core's.
        check_one_call<T, B>(k, A, rng, make<T>(0.75, -0.5), beta_of<T>(bi), !(k.fam == family::diagonal && k.unit));
      }
    }
  }
}

// Row pointers counted from 5 (values from the entry of position 5) give the bits of the same
// matrix counted from 0; both builds give the same bits.
TYPED_TEST(csr0_kernels, base_and_build_identity) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  if constexpr (B::bits == 64) {
    vt::Rng rng(5 + vt::value<T>::letter);
    gen_options o;
    o.m = o.n = 21;
    o.min_len = 0, o.max_len = 18;
    o.base = 0;
    const csr<T> A = random_csr<T>(o, rng), A5 = rebased(A, 5);
    for (const kind0& k : kinds0<T>()) {
      SCOPED_TRACE((name0<T, B>(k)));
      const auto x = random_vector<T>(rng, 21);
      const auto y0 = random_vector<T>(rng, 21);
      const T alpha = make<T>(1.5, 0.25), beta = make<T>(0.5, -1.0);
      auto y1 = y0, y2 = y0, y3 = y0;
      call0<T, b64>(k, A, 1, 21, alpha, x.data(), y1.data(), beta, 21);
      call0<T, b64>(k, A5, 1, 21, alpha, x.data(), y2.data(), beta, 21);
      call0<T, b32>(k, A5, 1, 21, alpha, x.data(), y3.data(), beta, 21);
      EXPECT_TRUE(same_bits_all(y1.data(), y2.data(), 21));
      EXPECT_TRUE(same_bits_all(y1.data(), y3.data(), 21));
    }
  }
}

// The gather kinds write only the rows of their share: any split gives the bits of one call.
TYPED_TEST(csr0_kernels, gather_split) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  vt::Rng rng(3 + vt::value<T>::letter + B::bits);
  gen_options o;
  o.m = o.n = 40;
  o.min_len = 0, o.max_len = 20;
  const csr<T> A = random_csr<T>(o, rng);
  const auto x = random_vector<T>(rng, 40);
  const auto y0 = random_vector<T>(rng, 40);
  const T alpha = make<T>(-0.5, 2.0), beta = make<T>(1.5, 0.5);
  for (const kind0& k : kinds0<T>()) {
    if (k.fam != family::rows && k.fam != family::tri_rows) continue;
    SCOPED_TRACE((name0<T, B>(k)));
    auto one = y0;
    call0<T, B>(k, A, 1, 40, alpha, x.data(), one.data(), beta, 40);
    for (const std::vector<i64>& cuts : {std::vector<i64>{1, 2, 3, 40}, {1, 17, 18, 33}, {1, 7, 8, 9, 10, 11}}) {
      auto split = y0;
      for (size_t i = 0; i < cuts.size(); ++i) {
        const i64 f = cuts[i], l = i + 1 < cuts.size() ? cuts[i + 1] - 1 : 40;
        call0<T, B>(k, A, f, l, alpha, x.data(), split.data(), beta, 40);
      }
      EXPECT_TRUE(same_bits_all(one.data(), split.data(), 40));
    }
    // through the runner, on real threads
    auto threaded = y0;
    ASSERT_EQ(0, (run0<T, B>(k, gather, "", 5, 0, A, alpha, x.data(), threaded.data(), beta)));
    EXPECT_TRUE(same_bits_all(one.data(), threaded.data(), 40));
  }
}

// Empty ranges, k = 0, and the beta rule: -0 is zero (y not read), NaN is not, (0, 1) is applied.
TYPED_TEST(csr0_kernels, ranges_and_beta) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  vt::Rng rng(9 + vt::value<T>::letter + B::bits);
  gen_options o;
  o.m = o.n = 9;
  o.min_len = 1, o.max_len = 9;
  const csr<T> A = random_csr<T>(o, rng);
  const auto x = random_vector<T>(rng, 9);
  const auto y0 = random_vector<T>(rng, 9);
  const T alpha = make<T>(0.5, 0.5);
  for (const kind0& k : kinds0<T>()) {
    SCOPED_TRACE((name0<T, B>(k)));
    if (!k.seq) {
      // An empty range: gather kinds leave y alone, scatter kinds still prepare all k elements.
      auto y = y0;
      call0<T, B>(k, A, 5, 4, alpha, x.data(), y.data(), make<T>(2.0, 0.0), 9);
      auto want = model0(k, A, 5, 4, alpha, x, y0, make<T>(2.0, 0.0), 9);
      EXPECT_TRUE(same_bits_all(y.data(), want.data(), 9));
      if (is_scatter(k)) EXPECT_EQ(re_of(y[8]), re_of(mul_v(y0[8], make<T>(2.0, 0.0))));
      else EXPECT_TRUE(same_bits_all(y.data(), y0.data(), 9));
      // k = 0 prepares nothing, even with beta zero: the rows add onto the y given.
      if (is_scatter(k) && !k.windowed) {
        auto y2 = y0;
        call0<T, B>(k, A, 1, 9, alpha, x.data(), y2.data(), make<T>(0.0, 0.0), 0);
        auto want2 = model0(k, A, 1, 9, alpha, x, y0, make<T>(0.0, 0.0), 0);
        EXPECT_TRUE(same_bits_all(y2.data(), want2.data(), 9));
      }
    }
    // beta = -0 counts as zero: NaN in y does not reach the result.
    std::vector<T> ynan(9, make<T>(nan_v, nan_v));
    call0<T, B>(k, A, 1, 9, alpha, x.data(), ynan.data(), make<T>(-0.0, -0.0), 9);
    for (const T& v : ynan) EXPECT_FALSE(is_nan_v(v));
    // a NaN beta is not zero
    auto ybn = y0;
    call0<T, B>(k, A, 1, 9, alpha, x.data(), ybn.data(), make<T>(nan_v, 0.0), 9);
    EXPECT_TRUE(is_nan_v(ybn[0]));
    if constexpr (vt::is_complex<T>) {
      // (0, 1) is not zero: it is applied
      auto yi = y0;
      call0<T, B>(k, A, 1, 9, alpha, x.data(), yi.data(), make<T>(0.0, 1.0), 9);
      const auto want = model0(k, A, 1, 9, alpha, x, y0, make<T>(0.0, 1.0), 9);
      if (!(k.fam == family::diagonal && k.unit)) EXPECT_TRUE(same_bits_all(yi.data(), want.data(), 9));
    }
  }
}

// alpha = 0 is no shortcut: an infinite x element still gives NaN where it is read.
TYPED_TEST(csr0_kernels, alpha_zero_with_inf) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  const csr<T> A = from_rows<T>(3, {{{1, make<T>(1, 0)}, {2, make<T>(1, 0)}},
                                    {{1, make<T>(1, 0)}, {2, make<T>(2, 0)}, {3, make<T>(1, 0)}},
                                    {{2, make<T>(1, 0)}, {3, make<T>(3, 0)}}});
  std::vector<T> x = {make<T>(1, 0), make<T>(inf_v, 0), make<T>(1, 0)};
  for (const kind0& k : kinds0<T>()) {
    if (k.fam == family::diagonal && k.unit) continue;  // the core's axpy decides alpha = 0
    SCOPED_TRACE((name0<T, B>(k)));
    std::vector<T> y(3, make<T>(1, 0));
    call0<T, B>(k, A, 1, 3, make<T>(0, 0), x.data(), y.data(), make<T>(1, 0), 3);
    const auto want = model0(k, A, 1, 3, make<T>(0, 0), x, std::vector<T>(3, make<T>(1, 0)), make<T>(1, 0), 3);
    bool any_nan = false;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(is_nan_v(y[i]), is_nan_v(want[i])) << i;
      any_nan = any_nan || is_nan_v(y[i]);
    }
    EXPECT_TRUE(any_nan);
  }
}

// Entries outside the kind's triangle (and the stored diagonal of the unit and anti-symmetric
// kinds) holding NaN, infinity or 1e16 are skipped: the result has the bits of the same matrix
// without them, whatever they hold.
TYPED_TEST(csr0_kernels, excluded_entries_skipped) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  vt::Rng rng(13 + vt::value<T>::letter + B::bits);
  for (const kind0& k : kinds0<T>()) {
    if (k.fam == family::rows || k.fam == family::scatter) continue;
    const bool stored_diag = !k.unit && k.mir != mirror::antisymmetric;
    auto excluded = [&](i64 r, i64 c) {
      if (c == r) return !stored_diag;
      if (k.fam == family::diagonal) return true;
      return k.lower ? c > r : c < r;
    };
    gen_options o;
    o.m = o.n = 18;
    o.min_len = 2, o.max_len = 17;
    o.diagonal = true;
    const csr<T> A = random_csr<T>(o, rng);
    for (double bad : {nan_v, inf_v, 1e16}) {
      SCOPED_TRACE((name0<T, B>(k)) + " excluded " + std::to_string(bad));
      csr<T> Abad = A, Azero = A;
      for (i64 r = 1; r <= A.m; ++r)
        for (i64 p = A.first(r); p < A.first(r) + A.count(r); ++p)
          if (excluded(r, A.cols[p])) Abad.values[p] = make<T>(bad, bad), Azero.values[p] = make<T>(0, 0);
      const auto x = random_vector<T>(rng, 18);
      const auto y0 = random_vector<T>(rng, 18);
      auto y1 = y0, y2 = y0;
      call0<T, B>(k, Abad, 1, 18, make<T>(1.25, 0.5), x.data(), y1.data(), make<T>(0.5, 0), 18);
      call0<T, B>(k, Azero, 1, 18, make<T>(1.25, 0.5), x.data(), y2.data(), make<T>(0.5, 0), 18);
      EXPECT_TRUE(same_bits_all(y1.data(), y2.data(), 18));
    }
  }
}

// The worked examples of the symmetric and Hermitian kinds.
TEST(csr0_examples, symmetric_lower_double) {
  // rows: 0: (0, 2); 1: (0, 3), (1, 4); x = (1, 2), y = (10, 20), alpha = beta = 1
  const csr<double> A = from_rows<double>(2, {{{1, 2.0}}, {{1, 3.0}, {2, 4.0}}}, 0);
  const std::vector<double> x = {1, 2};
  for (auto [code, want0, want1] : {std::tuple{"nslnc", 18.0, 31.0}, std::tuple{"nsluc", 17.0, 25.0}}) {
    kind0 k{code, family::mirrored, false, true, code[3] == 'u', mirror::symmetric};
    for (int bits : {64, 32}) {
      std::vector<double> y = {10, 20};
      if (bits == 64) call0<double, b64>(k, A, 1, 2, 1.0, x.data(), y.data(), 1.0, 2);
      else call0<double, b32>(k, A, 1, 2, 1.0, x.data(), y.data(), 1.0, 2);
      EXPECT_EQ(y[0], want0) << code;
      EXPECT_EQ(y[1], want1) << code;
    }
  }
}

TEST(csr0_examples, symmetric_upper_windowed) {
  // rows: 0: (0, 1), (2, 5); 1: (1, 2), (2, 6); 2: (2, 3); x = (1, 1, 2), alpha = 1, beta = 0
  const csr<double> A = from_rows<double>(3, {{{1, 1.0}, {3, 5.0}}, {{2, 2.0}, {3, 6.0}}, {{3, 3.0}}}, 0);
  const std::vector<double> x = {1, 1, 2};
  kind0 k{"nsunc", family::mirrored, false, false, false, mirror::symmetric, true};
  std::vector<double> priv = {-7, -7};  // not read: beta = 0
  call0<double, b64>(k, A, 2, 3, 1.0, x.data() + 1, priv.data(), 0.0, 2);
  EXPECT_EQ(priv, (std::vector<double>{14, 12}));
  std::vector<double> y = {9, 9, 9};
  call0<double, b64>(k, A, 1, 1, 1.0, x.data(), y.data(), 0.0, 3);
  EXPECT_EQ(y, (std::vector<double>{11, 0, 5}));
  y[1] += priv[0], y[2] += priv[1];
  EXPECT_EQ(y, (std::vector<double>{11, 14, 17}));
}

TEST(csr0_examples, hermitian_diagonal_imaginary_part) {
  // N = 1, the single entry (0, (2, 3)), x = (1, 0), y = (5, 7), alpha = beta = 1
  using C = vek_complex8;
  const csr<C> A = from_rows<C>(1, {{{1, C{2, 3}}}}, 0);
  const std::vector<C> x = {C{1, 0}};
  struct row { const char* code; bool conj, unit; C want; };
  for (const row& r : {row{"nhlnc", false, false, C{7, 10}}, row{"nhunc", false, false, C{7, 10}},
                       row{"thlnc", true, false, C{7, 4}}, row{"thunc", true, false, C{7, 4}},
                       row{"nhluc", false, true, C{6, 7}}, row{"thuuc", true, true, C{6, 7}}}) {
    kind0 k{r.code, family::mirrored, r.conj, r.code[2] == 'l', r.unit, mirror::hermitian};
    std::vector<C> y = {C{5, 7}};
    call0<C, b64>(k, A, 1, 1, C{1, 0}, x.data(), y.data(), C{1, 0}, 1);
    EXPECT_EQ(y[0].re, r.want.re) << r.code;
    EXPECT_EQ(y[0].im, r.want.im) << r.code;
    std::vector<vek_complex16> yz = {{5, 7}};
    const csr<vek_complex16> Az = from_rows<vek_complex16>(1, {{{1, vek_complex16{2, 3}}}}, 0);
    const std::vector<vek_complex16> xz = {{1, 0}};
    call0<vek_complex16, b32>(k, Az, 1, 1, {1, 0}, xz.data(), yz.data(), {1, 0}, 1);
    EXPECT_EQ(yz[0].re, r.want.re) << r.code;
    EXPECT_EQ(yz[0].im, r.want.im) << r.code;
  }
}

// A row whose kept sum is 0 gives 0 (its excluded entries are not summed and taken back): the
// double lower triangular row holding only 1e16 and 1 right of the diagonal.
TEST(csr0_examples, triangular_row_without_kept_entries) {
  const csr<double> A = from_rows<double>(3, {{{2, 1e16}, {3, 1.0}}, {}, {}}, 0);
  const std::vector<double> x = {1, 1, 1};
  kind0 k{"ntlnc", family::tri_rows, false, true, false};
  std::vector<double> y = {5, 5, 5};
  call0<double, b64>(k, A, 1, 1, 1.0, x.data(), y.data(), 0.0, 3);
  EXPECT_EQ(y[0], 0.0);
  // and the sequential transposed kind leaves y[c] alone for an excluded large entry
  kind0 t{"ttlnc", family::tri_scatter, false, true, false, mirror::none, false, true};
  std::vector<double> yt = {1, 1, 1};
  call0<double, b64>(t, A, 1, 3, 1.0, x.data(), yt.data(), 1.0, 3);
  EXPECT_EQ(yt, (std::vector<double>{1, 1, 1}));
}

// Repeated columns at pair boundaries of the paired scatters (d and c tg, tt): every term counts.
TYPED_TEST(csr0_kernels, repeated_columns_in_scatters) {
  using T = typename TypeParam::T;
  using B = typename TypeParam::B;
  std::vector<std::pair<i64, T>> row;
  for (i64 c : {1, 1, 2, 2, 3, 1, 1, 1, 2, 3, 3, 2}) row.push_back({c, make<T>(1.0 + c, 0.5)});
  const csr<T> A = from_rows<T>(3, {row, row, {}}, 0);
  const std::vector<T> x = {make<T>(1, 0), make<T>(2, 0), make<T>(3, 0)};
  for (const kind0& k : kinds0<T>()) {
    if (k.fam != family::scatter && k.fam != family::tri_scatter) continue;
    SCOPED_TRACE((name0<T, B>(k)));
    std::vector<T> y(3, make<T>(1, 0));
    call0<T, B>(k, A, 1, 3, make<T>(1, 0), x.data(), y.data(), make<T>(1, 0), 3);
    const auto want = model0(k, A, 1, 3, make<T>(1, 0), x, std::vector<T>(3, make<T>(1, 0)), make<T>(1, 0), 3);
    EXPECT_TRUE(same_bits_all(y.data(), want.data(), 3));
  }
}

// The runner refuses a non-square matrix for the square kinds.
TEST(csr0_runner, square_only) {
  const csr<double> A = from_rows<double>(4, {{{1, 1.0}}, {{2, 1.0}}, {{3, 1.0}}}, 0);
  const std::vector<double> x = {1, 1, 1, 1};
  std::vector<double> y = {0, 0, 0, 0};
  kind0 k{"ntlnc", family::tri_rows, false, true, false};
  const int square_gather = static_cast<int>(gather) | VEK_SPBLAS_MV_SQUARE;
  EXPECT_EQ(-2, (run0<double, b64>(k, square_gather, "", 2, 0, A, 1.0, x.data(), y.data(), 0.0)));
  EXPECT_EQ(y, (std::vector<double>{0, 0, 0, 0}));
}

}  // namespace
