// The BSR matrix-vector per-thread bodies, one-based and zero-based, general and symmetric: bit for
// bit against the scalar model of each member's order, both builds equal, exactly against the
// dense product on small integers, and the edge cases (empty ranges, block sizes below 1, values
// never read, empty calls on null arrays, pointer bases, gaps, range splits, canaries, no
// conjugation).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <tuple>

#include "bsr_testing.hpp"

using namespace bsr_testing;

namespace {

const std::vector<i64> kBlockSizes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17};

template <class T>
struct run {
  std::vector<T> y;
  bool canaries = true;
};

// Kernel (build I) or model on A over first .. last, y starting from y0; x and y of the whole
// matrix, advanced for the members that address them from block row first.
template <class T, class I>
run<T> kernel_run(const member& M, const bsr<T>& A, i64 first, i64 last, T alpha, const std::vector<T>& x,
                  const std::vector<T>& y0, size_t misalign = 0) {
  const i64 shift = M.from_range() && first >= 1 && A.lb > 0 ? (first - 1) * A.lb : 0;
  vt::Guarded<T> gx(x.size() - static_cast<size_t>(shift), misalign), gy(y0.size() - static_cast<size_t>(shift), misalign);
  gx.assign(std::vector<T>(x.begin() + shift, x.end()));
  gy.assign(std::vector<T>(y0.begin() + shift, y0.end()));
  call<T, I>(M, A, first, last, alpha, gx.data(), gy.data());
  run<T> out;
  out.y = y0;
  const std::vector<T> got = gy.values();
  std::copy(got.begin(), got.end(), out.y.begin() + shift);
  out.canaries = gy.canaries_intact() && gx.canaries_intact();
  return out;
}
template <class T>
std::vector<T> model_run(const member& M, const bsr<T>& A, i64 first, i64 last, T alpha, const std::vector<T>& x,
                         const std::vector<T>& y0) {
  const i64 shift = M.from_range() && first >= 1 && A.lb > 0 ? (first - 1) * A.lb : 0;
  std::vector<T> y = y0;
  model(M, A, first, last, alpha, x.data() + shift, y.data() + shift);
  return y;
}

template <class T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) ASSERT_TRUE(vt::same_bits(got[k], want[k])) << what << " element " << k;
}

template <class T>
bsr<T> matrix_for(vt::Rng& rng, const member& M, shape s) {
  s.form = M.form;
  if (M.kind != 'g') s.nb = s.mb;
  bsr<T> A = random_bsr<T>(rng, s);
  poison_unread(A, M.kind);
  return A;
}

template <class T>
void model_bits(char t) {
  vt::Rng rng(4400 + t);
  for (const member& M : members_of(t))
    for (i64 lb : kBlockSizes)
      for (int variant = 0; variant < 3; ++variant) {
        shape s;
        s.mb = 7, s.nb = 5, s.lb = lb;
        s.base = variant == 0 ? 1 : variant == 1 ? 0 : 5;
        s.gap = variant == 2 ? 1 : 0;
        s.max_len = 5;
        const bsr<T> A = matrix_for<T>(rng, M, s);
        const i64 n = (M.kind == 'g' ? s.nb : s.mb) * lb, m = s.mb * lb;
        std::vector<T> x = random_vector<T>(rng, n), y0 = random_vector<T>(rng, m);
        // A general product never reads y: NaN there must not reach the result.
        if (M.kind == 'g') std::fill(y0.begin(), y0.end(), nan_v<T>());
        const T alpha = make<T>(0.75 + rng.uniform(0, 0.5), rng.uniform());
        for (auto [first, last] : {std::pair<i64, i64>{1, s.mb}, {3, 5}, {2, 2}}) {
          const std::string what = M.name(64) + " lb " + std::to_string(lb) + " base " + std::to_string(s.base) +
                                   " range " + std::to_string(first) + ".." + std::to_string(last);
          const std::vector<T> want = model_run(M, A, first, last, alpha, x, y0);
          const run<T> r64 = kernel_run<T, std::int64_t>(M, A, first, last, alpha, x, y0, 8 * variant);
          const run<T> r32 = kernel_run<T, std::int32_t>(M, A, first, last, alpha, x, y0);
          EXPECT_TRUE(r64.canaries && r32.canaries) << what;
          expect_same(r64.y, want, what);
          expect_same(r32.y, r64.y, what + " (32-bit build)");
          // Values never read are NaN, and so is y outside the range of a general product: none
          // reaches the computed entries.
          const i64 lo = M.kind == 'g' ? (first - 1) * lb : 0, hi = M.kind == 'g' ? last * lb : m;
          for (i64 k = lo; k < hi; ++k) ASSERT_FALSE(is_nan_v(r64.y[k])) << what << " element " << k;
          if (::testing::Test::HasFailure()) return;
        }
      }
}

TEST(BsrMv, ModelBitsSingle) { model_bits<float>('s'); }
TEST(BsrMv, ModelBitsDouble) { model_bits<double>('d'); }
TEST(BsrMv, ModelBitsComplex8) { model_bits<vek_complex8>('c'); }
TEST(BsrMv, ModelBitsComplex16) { model_bits<vek_complex16>('z'); }

// Small integers: every order gives the exact dense product y = A*x (general) or y0 + alpha*A*x.
template <class T>
void exact_integers(char t) {
  vt::Rng rng(4410 + t);
  for (const member& M : members_of(t))
    for (i64 lb : kBlockSizes) {
      shape s;
      s.mb = 6, s.nb = 4, s.lb = lb, s.integers = true, s.base = 0;
      const bsr<T> A = matrix_for<T>(rng, M, s);
      const i64 n = (M.kind == 'g' ? s.nb : s.mb) * lb, m = s.mb * lb;
      std::vector<T> x(n), y0(m);
      for (auto& v : x) v = make<T>(std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4)));
      for (auto& v : y0) v = make<T>(std::floor(rng.uniform(-3, 4)), std::floor(rng.uniform(-3, 4)));
      const T alpha = make<T>(2, M.t == 'c' || M.t == 'z' ? -1 : 0);
      const std::vector<T> D = dense_of(M, A);
      std::vector<T> want(m);
      for (i64 r = 0; r < m; ++r) {
        T s_ = T{};
        for (i64 c = 0; c < n; ++c) s_ = add_(s_, mul_(D[r + c * m], x[c]));
        want[r] = M.kind == 'g' ? s_ : add_(y0[r], mul_(alpha, s_));
      }
      const run<T> got = kernel_run<T, std::int64_t>(M, A, 1, s.mb, alpha, x, y0);
      for (i64 r = 0; r < m; ++r)
        ASSERT_TRUE(re_of(got.y[r]) == re_of(want[r]) && im_of(got.y[r]) == im_of(want[r]))
            << M.name(64) << " lb " << lb << " row " << r;
    }
}

TEST(BsrMv, ExactIntegersSingle) { exact_integers<float>('s'); }
TEST(BsrMv, ExactIntegersDouble) { exact_integers<double>('d'); }
TEST(BsrMv, ExactIntegersComplex8) { exact_integers<vek_complex8>('c'); }
TEST(BsrMv, ExactIntegersComplex16) { exact_integers<vek_complex16>('z'); }

// Empty ranges and block sizes below 1 leave y as it was (general members included).
TEST(BsrMv, EmptyRangeAndBlockSizeBelowOne) {
  vt::Rng rng(4420);
  for (char t : {'d', 'z'})
    for (const member& M : members_of(t))
      for (i64 lb : {3, 0, -1}) {
        shape s;
        s.lb = std::max<i64>(lb, 1);
        bsr<double> A = matrix_for<double>(rng, M, s);
        A.lb = lb;
        std::vector<double> x(64, 1.0), y0(64, 7.0);
        for (auto [first, last] : {std::pair<i64, i64>{4, 3}, {1, lb < 1 ? 6 : 0}}) {
          const run<double> r = kernel_run<double, std::int64_t>(M, A, first, last, 1.0, x, y0);
          EXPECT_EQ(r.y, y0) << M.name(64) << " lb " << lb;
          EXPECT_TRUE(r.canaries);
        }
      }
}

// An empty range or a block size below 1 reads no array: every member of both builds with every
// array null (values, block columns, both pointer arrays, x and y).
template <class T, class I>
void empty_reads_nothing(char t) {
  const T alpha = make<T>(1.5, 0.5);
  for (const member& M : members_of(t)) {
    auto* f = reinterpret_cast<kernel_fn<T, I>*>(vt::kernel_or_die(M.name(sizeof(I) == 8 ? 64 : 32).c_str()));
    for (auto [first, last, lb] : {std::tuple<I, I, I>{4, 3, 2}, {1, 0, 3}, {2, 1, 1}, {1, 5, 0}, {1, 5, -1}})
      f(&first, &last, nullptr, &lb, M.kind == 'g' ? nullptr : &alpha, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr);
  }
}
template <class T>
void empty_in_both_builds(char t) {
  empty_reads_nothing<T, std::int64_t>(t);
  empty_reads_nothing<T, std::int32_t>(t);
}
TEST(BsrMv, EmptyCallsReadNoArray) {
  empty_in_both_builds<float>('s');
  empty_in_both_builds<double>('d');
  empty_in_both_builds<vek_complex8>('c');
  empty_in_both_builds<vek_complex16>('z');
}

// Pointer arrays counting from 0, 1 and 5, with and without gaps between block rows, give the same y.
template <class T>
void pointer_bases(char t) {
  for (const member& M : members_of(t))
    for (i64 lb : {2, 5, 9}) {
      std::vector<std::vector<T>> results;
      for (auto [base, gap] : {std::pair<i64, int>{1, 0}, {0, 0}, {5, 0}, {0, 2}}) {
        vt::Rng rng(4430 + lb);  // the same pattern and values each time
        shape s;
        s.lb = lb, s.base = base, s.gap = gap;
        s.form = M.form;
        if (M.kind != 'g') s.nb = s.mb;
        bsr<T> A = random_bsr<T>(rng, s);
        poison_unread(A, M.kind);
        const std::vector<T> x = random_vector<T>(rng, s.nb * lb), y0 = random_vector<T>(rng, s.mb * lb);
        results.push_back(kernel_run<T, std::int32_t>(M, A, 1, s.mb, make<T>(1.5, 0.5), x, y0).y);
      }
      for (size_t k = 1; k < results.size(); ++k) expect_same(results[k], results[0], M.name(32) + " lb " + std::to_string(lb));
    }
}
TEST(BsrMv, PointerBasesAndGapsSingle) { pointer_bases<float>('s'); }
TEST(BsrMv, PointerBasesAndGapsComplex8) { pointer_bases<vek_complex8>('c'); }

// Consecutive ranges run one after another on one y give the bits of one call; for the general
// members any split does, each range writing only its own block rows.
TEST(BsrMv, RangeSplits) {
  vt::Rng rng(4440);
  for (char t : {'d', 'c'})
    for (const member& M : (t == 'd' ? members_of('d') : members_of('c')))
      for (i64 lb : {1, 3, 6, 8}) {
        shape s;
        s.mb = 9, s.nb = 9, s.lb = lb;
        if (t == 'd') {
          const bsr<double> A = matrix_for<double>(rng, M, s);
          std::vector<double> x = random_vector<double>(rng, 9 * lb), y0 = random_vector<double>(rng, 9 * lb);
          const std::vector<double> whole = kernel_run<double, std::int64_t>(M, A, 1, 9, 0.5, x, y0).y;
          std::vector<double> y = y0;
          for (auto [f, l] : {std::pair<i64, i64>{1, 2}, {3, 7}, {8, 9}}) y = kernel_run<double, std::int64_t>(M, A, f, l, 0.5, x, y).y;
          expect_same(y, whole, M.name(64) + " lb " + std::to_string(lb));
        } else {
          const bsr<vek_complex8> A = matrix_for<vek_complex8>(rng, M, s);
          auto x = random_vector<vek_complex8>(rng, 9 * lb), y0 = random_vector<vek_complex8>(rng, 9 * lb);
          const vek_complex8 a{0.5f, -0.25f};
          const auto whole = kernel_run<vek_complex8, std::int32_t>(M, A, 1, 9, a, x, y0).y;
          auto y = y0;
          for (auto [f, l] : {std::pair<i64, i64>{1, 4}, {5, 5}, {6, 9}})
            y = kernel_run<vek_complex8, std::int32_t>(M, A, f, l, a, x, y).y;
          expect_same(y, whole, M.name(32) + " lb " + std::to_string(lb));
        }
      }
}

// lb = 1, alpha = 1: a stored i off the diagonal adds i to both mirrored entries (no conjugation);
// a general i times x = i gives -1.
TEST(BsrMv, ImaginaryUnitIsNotConjugated) {
  for (const member& M : members_of('z')) {
    bsr<vek_complex16> A;
    A.mb = 2, A.nb = 2, A.lb = 1, A.form = M.form;
    A.begin = {1, 1}, A.end = {1, 2};  // block row 2 holds one block
    const i64 col = M.kind == 'u' ? 2 : 1;   // lower and general: (2, 1); upper kinds store (1, 2)
    if (M.kind == 'u') A.begin = {1, 2}, A.end = {2, 2};
    A.cols = {col - 1 + M.form};
    A.values = {vek_complex16{0, 1}};
    const std::vector<vek_complex16> x = {{0, 1}, {0, 1}};
    std::vector<vek_complex16> y0 = {{0, 0}, {0, 0}};
    const auto y = kernel_run<vek_complex16, std::int64_t>(M, A, 1, 2, vek_complex16{1, 0}, x, y0).y;
    if (M.kind == 'g') {
      EXPECT_EQ(y[1].re, -1.0) << M.name(64);
      EXPECT_EQ(y[1].im, 0.0);
    } else {
      // Both y_1 and y_2 gain i*i = -1.
      EXPECT_EQ(y[0].re, -1.0) << M.name(64);
      EXPECT_EQ(y[1].re, -1.0) << M.name(64);
      EXPECT_EQ(y[0].im, 0.0);
      EXPECT_EQ(y[1].im, 0.0);
    }
  }
}

// alpha = 0 is no quick return: an infinity in a used entry of x turns the touched entries to NaN,
// finite data leaves y as it was.
TEST(BsrMv, AlphaZeroIsNoQuickReturn) {
  vt::Rng rng(4450);
  for (const member& M : members_of('d')) {
    if (M.kind == 'g') continue;
    shape s;
    s.lb = 4, s.mb = 5, s.nb = 5, s.empty_rows = 0;
    const bsr<double> A = matrix_for<double>(rng, M, s);
    std::vector<double> x = random_vector<double>(rng, 20), y0 = random_vector<double>(rng, 20);
    const auto same = kernel_run<double, std::int64_t>(M, A, 1, 5, 0.0, x, y0).y;
    EXPECT_EQ(same, y0) << M.name(64);
    std::fill(x.begin(), x.end(), INFINITY);
    const auto touched = kernel_run<double, std::int64_t>(M, A, 1, 5, 0.0, x, y0).y;
    expect_same(touched, model_run(M, A, 1, 5, 0.0, x, y0), M.name(64));
    EXPECT_TRUE(std::any_of(touched.begin(), touched.end(), [](double v) { return std::isnan(v); })) << M.name(64);
  }
}

// The committed export list is the member table, both builds.
TEST(BsrMv, ExportListIsTheMemberTable) {
  std::set<std::string> want;
  for (char t : {'s', 'd', 'c', 'z'})
    for (const member& M : members_of(t)) want.insert(M.name(64)), want.insert(M.name(32));
  std::set<std::string> table;
#define VEK_BSR_NAME_OF(t, base, code, op, kernel, record)                                  \
  table.insert("vek_spblas_qj_" #t "bsr" #base #code "__" #op "out_par");                  \
  table.insert("vek_spblas_lp64_qj_" #t "bsr" #base #code "__" #op "out_par");
  VEK_BSR_MV_MEMBERS(VEK_BSR_NAME_OF)
#undef VEK_BSR_NAME_OF
  EXPECT_EQ(table, want);
  std::ifstream in(std::string(VEK_BSR_SOURCE_DIR) + "/tests/exports/expected/spblas_bsr_mv.txt");
  std::set<std::string> listed;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  EXPECT_EQ(listed, table);
}

}  // namespace
