// Position of the element of largest or smallest magnitude (i?amax, i?amin) and the complex
// measure (scabs1, dcabs1).
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// The family's facts of each element type: the elements per SSE register of the search, and the
// measure the result rule compares (|x| for real elements, |re| + |im| for complex ones).
template <class E>
struct Kind {
  // The divisor is the size of the real part, so complex elements count one measure each: 16 / 4
  // gives 4 for float and vek_complex8, 16 / 8 gives 2 for double and vek_complex16.
  static constexpr int simd_elems = 16 / int(sizeof(vt::real_of<E>));
  static vt::real_of<E> measure(E v) {
    if constexpr (vt::is_complex<E>)
      return std::fabs(v.re) + std::fabs(v.im);
    else
      return std::fabs(v);
  }
};

template <class E>
using Fn = vek_int(const vek_int*, const E*, const vek_int*);

template <class E>
Fn<E>* kernel(bool largest) {
  if constexpr (std::is_same_v<E, float>) return largest ? VEK_FN(vek_blas_qj_isamax) : VEK_FN(vek_blas_qj_isamin);
  if constexpr (std::is_same_v<E, double>) return largest ? VEK_FN(vek_blas_qj_idamax) : VEK_FN(vek_blas_qj_idamin);
  if constexpr (std::is_same_v<E, vek_complex8>) return largest ? VEK_FN(vek_blas_qj_icamax) : VEK_FN(vek_blas_qj_icamin);
  if constexpr (std::is_same_v<E, vek_complex16>) return largest ? VEK_FN(vek_blas_qj_izamax) : VEK_FN(vek_blas_qj_izamin);
}

// The plain sequential scan: best := v(1); element k is taken when its measure is strictly
// better. A NaN is never taken after the first element; a NaN first element keeps position 1.
template <class E>
i64 scan(i64 n, const std::vector<E>& x, i64 inc, bool largest) {
  // Positions are 1-based, so 0 means no element. This test comes before the n == 1 shortcut, so
  // one element with inc 0 still gives 0.
  if (n < 1 || inc <= 0) return 0;
  if (n == 1) return 1;
  using R = vt::real_of<E>;
  // Seeding with the first element instead of a sentinel gives the NaN rule for position 1: if
  // best is NaN, every later comparison is false and pos stays 1.
  R best = Kind<E>::measure(x[0]);
  i64 pos = 1;
  for (i64 k = 2; k <= n; ++k) {
    const R v = Kind<E>::measure(x[(k - 1) * inc]);
    // The strict comparison keeps the first of equal measures and rejects a NaN v. For {1, 3, NaN,
    // 3} and largest, 3 > 1 moves pos to 2, then NaN > 3 and 3 > 3 are both false, so the result
    // is 2.
    if (largest ? v > best : v < best) best = v, pos = k;
  }
  return pos;
}

// The kernels take the length and the increment by pointer, so the by-value parameters here give
// literals and loop variables an address for the duration of the call.
template <class E>
i64 call(Fn<E>* f, i64 n, const E* x, i64 inc) {
  return f(&n, x, &inc);
}

// Runs the kernel on the elements v placed at byte offset off with increment inc (the gaps hold
// values that would win if they were read).
template <class E>
i64 run(bool largest, const std::vector<E>& v, i64 inc, size_t off) {
  using R = vt::real_of<E>;
  const i64 n = static_cast<i64>(v.size());
  // The span ends at the last element, with no trailing gap: n = 3 and inc = 2 need 5 slots. An
  // empty vector still gets one slot, which holds only the filler.
  const i64 count = n == 0 ? 1 : (n - 1) * inc + 1;
  // 1e30 beats the magnitudes the tests generate, and 0 is the least measure possible, so a kernel
  // that steps by the wrong increment reports a wrong position instead of passing by luck.
  std::vector<E> laid(count, vt::make<E>(largest ? R(1e30) : R(0), 0));
  for (i64 i = 0; i < n; ++i) laid[i * inc] = v[i];
  vt::Guarded<E> buf(count, off);
  buf.assign(laid);
  const i64 r = call(kernel<E>(largest), n, buf.data(), inc);
  // A non-fatal check is needed here, because the fatal ASSERT forms return without a value and
  // cannot be used in a function that returns one.
  EXPECT_TRUE(buf.canaries_intact());
  return r;
}

// Only dist 0 and 1 draw from rng. The contents therefore depend on the seed and on the order of
// earlier calls, and reordering the callers' loops changes the data tested.
template <class E>
std::vector<E> values(vt::Rng& rng, i64 n, int dist) {
  using R = vt::real_of<E>;
  std::vector<E> v(n);
  for (i64 i = 0; i < n; ++i) {
    switch (dist) {
      case 0:  // uniform
        v[i] = vt::make<E>(R(rng.uniform()), R(rng.uniform()));
        break;
      case 1: {  // few small integers: ties everywhere, also between measures of different parts
        // Remainders 0 to 8 become -4 to 4. For complex elements (3, -1) and (0, 4) both measure
        // 4, so ties also occur between unlike elements.
        auto k = [&] { return R(static_cast<int>(rng.engine()() % 9) - 4); };
        v[i] = vt::make<E>(k(), k());
        break;
      }
      case 2:  // increasing magnitude: every block holds a new extreme
        // The values run 1, -2, 3, -4, so a search that ignored the absolute value would fail. The
        // largest is at position n, the smallest at 1.
        v[i] = vt::make<E>(R((i % 2 ? -1 : 1) * (1 + i)), 0);
        break;
      case 3:  // decreasing magnitude
        // The real part falls from n to 1. The constant imaginary part adds 0.5 to every complex
        // measure and leaves the order unchanged, so the largest is first and the smallest last.
        v[i] = vt::make<E>(R(n - i), R(-0.5));
        break;
      default:  // all equal
        v[i] = vt::make<E>(R(-2), R(2));
    }
  }
  return v;
}

template <class E>
std::vector<size_t> offsets() {
  // Byte offsets into a 16-byte register width. For float they cover each possible element
  // position; for the complex types some of them also split an element across its natural grid.
  if constexpr (sizeof(E) == 4) return {0, 4, 8, 12};
  if constexpr (std::is_same_v<E, double>) return {0, 8, 4, 2};  // also off the 8-byte grid
  if constexpr (std::is_same_v<E, vek_complex8>) return {0, 4, 8, 12};
  return {0, 8, 4};
}

// Lengths across the boundaries of the vector steps and of the blocks of the search.
template <class E>
std::vector<i64> lengths() {
  std::vector<i64> ls;
  for (i64 n = 0; n <= 40; ++n) ls.push_back(n);
  // A group is four registers of measures and a block is 64 groups: 16 and 1024 elements for float
  // and vek_complex8, 8 and 512 for double and vek_complex16.
  const i64 group = 4 * Kind<E>::simd_elems, block = 64 * group;
  for (i64 b : {group, 2 * group, block, 2 * block, 3 * block})
    for (i64 d : {-1, 0, 1, 2, 3}) ls.push_back(b + d);
  // One whole block, one whole group and a single leftover element, so all three stages must hand
  // over correctly in one call: 1041 elements for float.
  ls.push_back(block + group + 1);
  return ls;
}

template <class E>
void check_against_scan() {
  vt::Rng rng(7);
  for (bool largest : {true, false}) {
    for (size_t off : offsets<E>()) {
      for (i64 inc : {1, 2, 3}) {
        for (i64 n : lengths<E>()) {
          // Bounds the running time: long strided inputs are tested at offset 0 only.
          if (inc > 1 && n > 300 && off != 0) continue;
          for (int dist = 0; dist < 5; ++dist) {
            const std::vector<E> v = values<E>(rng, n, dist);
            // The scan reads the packed vector with increment 1 while run spreads it out by inc.
            // The results are comparable because a position counts elements, not memory slots.
            const i64 want = scan(n, v, 1, largest);
            const i64 got = run(largest, v, inc, off);
            ASSERT_EQ(got, want) << vt::value<E>::letter << (largest ? "amax" : "amin") << " n=" << n << " inc=" << inc
                                 << " offset=" << off << " dist=" << dist;
          }
        }
      }
    }
  }
}
TEST(IamaxSearch, MatchesSequentialScanSingle) { check_against_scan<float>(); }
TEST(IamaxSearch, MatchesSequentialScanDouble) { check_against_scan<double>(); }
TEST(IamaxSearch, MatchesSequentialScanComplexSingle) { check_against_scan<vek_complex8>(); }
TEST(IamaxSearch, MatchesSequentialScanComplexDouble) { check_against_scan<vek_complex16>(); }

// A unique extreme at position p with a tie later: the first one wins wherever it stands
// relative to the vector steps and blocks.
template <class E>
void check_planted() {
  using R = vt::real_of<E>;
  vt::Rng rng(13);
  const i64 group = 4 * Kind<E>::simd_elems, block = 64 * group, n = 2 * block + group + 3;
  // Zero-based indexes on both sides of the group and block boundaries, plus the first and last
  // elements.
  std::vector<i64> spots{0, 1, 2, 3, group - 1, group, group + 1, block - 1, block, block + 1, block + 2, 2 * block,
                         2 * block + 1, n - 2, n - 1};
  for (bool largest : {true, false}) {
    for (size_t off : offsets<E>()) {
      for (i64 p : spots) {
        std::vector<E> v(n);
        // Background measures lie between 1 and 2 for real elements and between 1 and 3 for
        // complex ones. The planted measures are 3 or 5 for largest and 0.25 or 0.5 for smallest,
        // so they are strictly outside that range.
        for (auto& e : v) e = vt::make<E>(R(rng.uniform(1, 2)), R(rng.uniform(-1, 1)));
        const E extreme = largest ? vt::make<E>(R(-3), R(2)) : vt::make<E>(R(0.25), R(-0.25));
        v[p] = extreme;
        // Places the tie midway through the elements after p; for p = n - 2 that is the last one.
        // Without the guard, p = n - 1 would index one past the end.
        if (p + 1 < n) v[p + 1 + (n - p - 2) / 2] = extreme;  // the tie
        if (p + 1 < n) v[n - 1] = extreme;
        ASSERT_EQ(run(largest, v, 1, off), p + 1) << vt::value<E>::letter << " p=" << p << " offset=" << off;
        ASSERT_EQ(run(largest, v, 2, off), p + 1) << vt::value<E>::letter << " p=" << p << " offset=" << off << " inc 2";
      }
    }
  }
}
TEST(IamaxSearch, FirstOfTiedExtremesWinsSingle) { check_planted<float>(); }
TEST(IamaxSearch, FirstOfTiedExtremesWinsDouble) { check_planted<double>(); }
TEST(IamaxSearch, FirstOfTiedExtremesWinsComplexSingle) { check_planted<vek_complex8>(); }
TEST(IamaxSearch, FirstOfTiedExtremesWinsComplexDouble) { check_planted<vek_complex16>(); }

// NaN rule: the sequential scan's (a NaN is never taken; a NaN first element stays).
template <class E>
void check_nan_rule() {
  using R = vt::real_of<E>;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  vt::Rng rng(17);
  for (bool largest : {true, false}) {
    for (size_t off : offsets<E>()) {
      for (i64 n : {2, 3, 5, 17, 40, 300, 1100}) {
        for (int trial = 0; trial < 12; ++trial) {
          std::vector<E> v = values<E>(rng, n, trial % 2);
          // An upper bound, since random draws may hit the same index twice.
          const int nans = 1 + trial % 4;
          for (int k = 0; k < nans; ++k) {
            // The first three trials force a NaN into the first element, the one place where it
            // decides the result; the others place every NaN at random.
            const i64 at = trial < 3 && k == 0 ? 0 : static_cast<i64>(rng.engine()() % n);
            // Every third trial makes both parts NaN, the others only the real part. Either way
            // the sum of a complex element is NaN.
            v[at] = vt::make<E>(nan, trial % 3 == 0 ? nan : R(1));
          }
          for (i64 inc : {1, 2})
            ASSERT_EQ(run(largest, v, inc, off), scan(n, v, 1, largest))
                << vt::value<E>::letter << " n=" << n << " trial=" << trial << " offset=" << off << " inc=" << inc;
        }
        std::vector<E> all(n, vt::make<E>(nan, nan));
        EXPECT_EQ(run(largest, all, 1, off), 1);
      }
    }
  }
}
TEST(IamaxNan, NanIsNeverTakenAfterTheFirstElement) {
  check_nan_rule<float>();
  check_nan_rule<double>();
  check_nan_rule<vek_complex8>();
  check_nan_rule<vek_complex16>();
}

TEST(IamaxNan, SmallNanCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(run<float>(true, {nan, 5, 7}, 1, 0), 1);
  EXPECT_EQ(run<float>(false, {nan, 5, 7}, 1, 0), 1);
  EXPECT_EQ(run<float>(true, {1, nan, 3}, 1, 0), 3);
  EXPECT_EQ(run<float>(true, {1, 3, nan, 3}, 1, 0), 2);
  EXPECT_EQ(run<float>(false, {5, nan, 1}, 1, 0), 3);
  const double dn = std::numeric_limits<double>::quiet_NaN();
  // The measures are 1, NaN, 4 and 4, so the NaN is passed over and the first 4 wins at position
  // 3.
  EXPECT_EQ(run<vek_complex16>(true, {{1, 0}, {dn, 0}, {0, -4}, {2, 2}}, 1, 8), 3);
}

template <class E>
void check_quick_returns() {
  using R = vt::real_of<E>;
  for (bool largest : {true, false}) {
    Fn<E>* f = kernel<E>(largest);
    const std::vector<E> v{vt::make<E>(1, 0), vt::make<E>(-3, 0), vt::make<E>(2, 0)};
    for (i64 n : {0, -3}) EXPECT_EQ(call(f, n, v.data(), 1), 0);
    for (i64 inc : {0, -1, -2}) EXPECT_EQ(call(f, 3, v.data(), inc), 0);
    // The template argument is spelled out because E cannot be deduced from nullptr.
    for (i64 inc : {1, 2, 7}) EXPECT_EQ(call<E>(f, 1, nullptr, inc), 1);  // x is not read
    for (i64 n : {2, 9, 100}) {
      // Negative zero must compare equal to zero, so the first element stays the answer.
      const std::vector<E> zeros(n, vt::make<E>(R(0), R(-0.0)));
      EXPECT_EQ(run(largest, zeros, 1, 0), 1);
      const std::vector<E> same(n, vt::make<E>(R(-1.5), R(0.5)));
      EXPECT_EQ(run(largest, same, 2, 0), 1);
    }
  }
}
TEST(IamaxEdge, QuickReturnsAndEqualElements) {
  check_quick_returns<float>();
  check_quick_returns<double>();
  check_quick_returns<vek_complex8>();
  check_quick_returns<vek_complex16>();
}

TEST(IamaxEdge, SmallCases) {
  EXPECT_EQ(run<double>(true, {1, -3, 3, 2}, 1, 0), 2);
  EXPECT_EQ(run<double>(false, {1, -3, 3, 2}, 1, 0), 1);
  EXPECT_EQ(run<float>(true, {1, -3, 3, 2}, 1, 4), 2);
  EXPECT_EQ(run<float>(false, {1, -3, 3, 2}, 1, 4), 1);
  EXPECT_EQ(run<double>(true, {3, 1, 5, 5, 2, 5}, 1, 0), 3);
  EXPECT_EQ(run<double>(true, {3, 1, 5, 5, 2, 5}, 1, 8), 3);
  EXPECT_EQ(run<float>(true, {3, 1, 5, 5, 2, 5}, 1, 12), 3);
  // The measures are 7 and 5, although both elements have modulus 5. The smallest case on the last
  // line of this test depends on that: a search by modulus would see a tie and return 1 instead of
  // 2.
  EXPECT_EQ(run<vek_complex8>(true, {{3, -4}, {5, 0}}, 1, 0), 1);
  EXPECT_EQ(run<vek_complex8>(true, {{0, -2}, {1, 1}}, 1, 0), 1);
  // Both measures are 2, so the first wins; by modulus the second element would be smaller.
  EXPECT_EQ(run<vek_complex8>(false, {{0, -2}, {1, 1}}, 1, 0), 1);
  EXPECT_EQ(run<vek_complex16>(false, {{3, -4}, {5, 0}}, 1, 0), 2);
}

TEST(IamaxCabs1, Measure) {
  auto s = VEK_FN(vek_blas_qj_scabs1);
  auto d = VEK_FN(vek_blas_qj_dcabs1);
  const vek_complex16 z{-1.5, 2.0};
  EXPECT_BITEQ(d(&z), 3.5);
  const vek_complex8 c{-0.0f, -0.0f};
  // The absolute values turn both negative zeros positive, so the sum must be positive zero down
  // to its sign bit.
  EXPECT_BITEQ(s(&c), 0.0f);
  vt::Rng rng(3);
  for (int i = 0; i < 200; ++i) {
    const vek_complex8 a{float(rng.uniform(-1e3, 1e3)), float(rng.uniform())};
    const vek_complex16 b{rng.uniform(-1e3, 1e3), rng.uniform()};
    EXPECT_BITEQ(s(&a), std::fabs(a.re) + std::fabs(a.im));  // added in single precision
    EXPECT_BITEQ(d(&b), std::fabs(b.re) + std::fabs(b.im));
  }
  auto rs = oracle::get<float(const vek_complex8*)>(oracle::lib::ref64, "scabs1_");
  auto rd = oracle::get<double(const vek_complex16*)>(oracle::lib::ref64, "dcabs1_");
  const vek_complex8 a{3.25f, -1e-3f};
  EXPECT_BITEQ(s(&a), rs(&a));
  EXPECT_BITEQ(d(&z), rd(&z));
}

// ---- oracles: the reference amax (64-bit integers) and OpenBLAS amin (32-bit integers) ----

template <class E>
const char* ref_name(bool largest) {
  // The strings are static, one pair per element type, so the pointers from c_str stay valid after
  // the return.
  static const std::string a = std::string("i") + vt::value<E>::letter + "amax_";
  static const std::string b = std::string("i") + vt::value<E>::letter + "amin_";
  return largest ? a.c_str() : b.c_str();
}

template <class E>
void check_oracles() {
  auto ref = oracle::get<Fn<E>>(oracle::lib::ref64, ref_name<E>(true));
  // This library takes 32-bit lengths and increments, so the call below needs separate int copies
  // of both.
  auto ob = oracle::get<int(const int*, const E*, const int*)>(oracle::lib::openblas, ref_name<E>(false));
  using R = vt::real_of<E>;
  vt::Rng rng(29);
  for (i64 n : {1, 2, 3, 7, 16, 33, 100, 257, 1000, 2100}) {
    for (int trial = 0; trial < 8; ++trial) {
      const int inc = 1 + trial % 3;
      std::vector<E> v = values<E>(rng, n, trial % 2);  // uniform, or small integers with ties
      if (trial >= 6) v[rng.engine()() % n] = vt::make<E>(std::numeric_limits<R>::quiet_NaN(), 1);
      std::vector<E> laid((n - 1) * inc + 1);
      for (i64 i = 0; i < n; ++i) laid[i * inc] = v[i];
      const i64 linc = inc;
      const int in = static_cast<int>(n);
      SCOPED_TRACE(testing::Message() << vt::value<E>::letter << " n=" << n << " inc=" << inc << " trial=" << trial);
      // The reference scan treats NaN as this library does.
      EXPECT_EQ(call(kernel<E>(true), n, laid.data(), linc), ref(&n, laid.data(), &linc));
      // The smallest search is compared only on the six trials without a planted NaN;
      // check_nan_rule covers its NaN behaviour against the scan.
      if (trial < 6) EXPECT_EQ(call(kernel<E>(false), n, laid.data(), linc), ob(&in, laid.data(), &inc));
    }
  }
}
TEST(IamaxOracle, MatchesReferenceAndOpenBlas) {
  check_oracles<float>();
  check_oracles<double>();
  check_oracles<vek_complex8>();
  check_oracles<vek_complex16>();
}

}  // namespace
