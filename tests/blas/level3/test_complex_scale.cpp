// Complex output scaling, C := beta*C on an m by n block (single and double complex).
//
// Every element of the block must equal the scalar formula (br*cr - bi*ci, br*ci + bi*cr) bit for
// bit (any NaN matching any NaN); a zero beta (+0 or -0 parts) stores (+0, +0) without reading C;
// there is no shortcut for beta = 1; rows m..ldc-1, the columns past n and the bytes around the
// array stay untouched.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

struct single_complex {
  using E = vek_complex8;
  using R = vt::real_of<E>;
  static constexpr const char* name = "single";
  static auto* mscale() { return VEK_FN(vek_blas_qj_cgemm_mscale); }
};
struct double_complex {
  using E = vek_complex16;
  using R = vt::real_of<E>;
  static constexpr const char* name = "double";
  static auto* mscale() { return VEK_FN(vek_blas_qj_zgemm_mscale); }
};

struct type_name {
  template <class P>
  static std::string GetName(int) {
    return P::name;
  }
};

template <class R>
bool same_value(R x, R y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}

template <class P>
class ComplexScale : public ::testing::Test {
 protected:
  using E = typename P::E;
  using R = typename P::R;
  static constexpr R nan = std::numeric_limits<R>::quiet_NaN();
  static constexpr R inf = std::numeric_limits<R>::infinity();

  struct result {
    std::vector<E> before, after;
    i64 ldc;
  };

  // Scales an m by n block (ldc = max(m, 1) + pad, one spare column after it) whose elements come
  // from fill(e) (e the element's index in the array), at offset bytes past a 64-byte boundary.
  template <class Fill>
  result run(i64 m, i64 n, E beta, i64 pad, size_t offset, Fill fill) {
    const i64 ldc = std::max<i64>(m, 1) + pad;
    const i64 cols = std::max<i64>(n, 0) + 1;
    vt::Guarded<E> c(static_cast<size_t>(ldc * cols), offset);
    std::vector<E> v(c.size());
    for (size_t e = 0; e < v.size(); ++e) v[e] = fill(e);
    c.assign(v);
    P::mscale()(&m, &n, &beta, c.data(), &ldc);
    EXPECT_TRUE(c.canaries_intact()) << "wrote outside C";
    return {v, c.values(), ldc};
  }

  // Checks the block against f(old element) and everything outside it against the old values.
  template <class F>
  void check(const result& r, i64 m, i64 n, F f) {
    for (size_t e = 0; e < r.after.size(); ++e) {
      const i64 i = static_cast<i64>(e) % r.ldc, j = static_cast<i64>(e) / r.ldc;
      const E want = (i < m && j < n) ? f(r.before[e]) : r.before[e];
      const bool inside = i < m && j < n;
      ASSERT_TRUE(inside ? same_value(r.after[e].re, want.re) && same_value(r.after[e].im, want.im)
                         : vt::same_bits(r.after[e], want))
          << "C(" << i << ", " << j << ") = " << vt::hex(r.after[e]) << ", expected " << vt::hex(want) << " (m=" << m
          << " n=" << n << " ldc=" << r.ldc << ")";
    }
  }

  static E formula(E beta, E c) { return E{beta.re * c.re - beta.im * c.im, beta.re * c.im + beta.im * c.re}; }

  vt::Rng rng{2024};
  E random() { return E{static_cast<R>(rng.uniform(-2, 2)), static_cast<R>(rng.uniform(-2, 2))}; }
};

using Types = ::testing::Types<single_complex, double_complex>;
TYPED_TEST_SUITE(ComplexScale, Types, type_name);

// The scalar formula, bit for bit, over shapes that leave every tail (odd rows, n mod 4) and
// placements on, 8 bytes off and 4 bytes off a 16-byte boundary (the last one off the 8-byte grid
// of a single-complex element), with padded leading dimensions.
TYPED_TEST(ComplexScale, MatchesScalarFormula) {
  using E = typename TestFixture::E;
  const i64 shapes[][2] = {{1, 1}, {2, 3}, {3, 4}, {5, 5}, {8, 7}, {17, 9}, {32, 2}, {33, 13}};
  const size_t offsets[] = {0, 8, 4, 24};
  for (const auto& [m, n] : shapes)
    for (size_t off : offsets)
      for (i64 pad : {0, 1, 3}) {
        const E beta = this->random();
        auto r = this->run(m, n, beta, pad, off, [&](size_t) { return this->random(); });
        this->check(r, m, n, [&](E c) { return TestFixture::formula(beta, c); });
      }
}

// Zero beta, with either sign on either part: (+0, +0) everywhere in the block, NaN and infinity
// in C included, rows past m and the spare column keep their values.
TYPED_TEST(ComplexScale, ZeroBetaStoresPositiveZeroWithoutReading) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const R nan = TestFixture::nan, inf = TestFixture::inf;
  const E zeros[] = {{0, 0}, {R(-0.0), R(-0.0)}, {0, R(-0.0)}, {R(-0.0), 0}};
  for (E beta : zeros)
    for (size_t off : {size_t{0}, size_t{8}}) {
      auto r = this->run(7, 5, beta, 2, off, [&](size_t e) { return e % 3 == 0 ? E{nan, inf} : E{-inf, nan}; });
      this->check(r, 7, 5, [](E) { return E{0, 0}; });
      for (i64 j = 0; j < 5; ++j)
        for (i64 i = 0; i < 7; ++i) EXPECT_TRUE(vt::same_bits(r.after[i + j * r.ldc], E{0, 0}));
    }
}

// beta = (NaN, 0) is not zero: every element becomes NaN in both parts.
TYPED_TEST(ComplexScale, NanBetaGivesNan) {
  using E = typename TestFixture::E;
  const E beta{TestFixture::nan, 0};
  auto r = this->run(5, 6, beta, 1, 0, [&](size_t) { return this->random(); });
  this->check(r, 5, 6, [&](E c) { return TestFixture::formula(beta, c); });
  for (i64 j = 0; j < 6; ++j)
    for (i64 i = 0; i < 5; ++i) {
      EXPECT_TRUE(std::isnan(r.after[i + j * r.ldc].re));
      EXPECT_TRUE(std::isnan(r.after[i + j * r.ldc].im));
    }
}

// No shortcut for beta = (1, 0): (inf, 0) becomes (inf, NaN), finite values stay as they are.
TYPED_TEST(ComplexScale, OneBetaIsMultiplied) {
  using E = typename TestFixture::E;
  const E beta{1, 0};
  auto r = this->run(3, 5, beta, 1, 8, [&](size_t e) { return e % 2 ? E{TestFixture::inf, 0} : this->random(); });
  this->check(r, 3, 5, [&](E c) { return TestFixture::formula(beta, c); });
  const E v = r.after[1];
  EXPECT_EQ(v.re, TestFixture::inf);
  EXPECT_TRUE(std::isnan(v.im));
}

// m or n not positive: nothing read or written, whatever beta is.
TYPED_TEST(ComplexScale, EmptyBlockUntouched) {
  using E = typename TestFixture::E;
  const i64 shapes[][2] = {{0, 4}, {4, 0}, {-1, 3}, {3, -2}, {0, 0}};
  for (const auto& [m, n] : shapes)
    for (E beta : {E{0, 0}, E{2, 1}}) {
      auto r = this->run(m, n, beta, 2, 0, [&](size_t) { return E{TestFixture::nan, 1}; });
      for (size_t e = 0; e < r.after.size(); ++e) ASSERT_TRUE(vt::same_bits(r.after[e], r.before[e]));
    }
}

// With m or n below 1 not even beta is read: a null beta is harmless.
TYPED_TEST(ComplexScale, EmptyBlockReadsNoScalar) {
  using E = typename TestFixture::E;
  vt::Guarded<E> c(8);
  const std::vector<E> before = c.values();
  const i64 shapes[][2] = {{0, 4}, {4, 0}, {-3, -3}};
  for (const auto& [m, n] : shapes) {
    const i64 ldc = 4;
    TypeParam::mscale()(&m, &n, nullptr, c.data(), &ldc);
  }
  EXPECT_TRUE(c.canaries_intact());
  const std::vector<E> after = c.values();
  for (size_t e = 0; e < after.size(); ++e) EXPECT_TRUE(vt::same_bits(after[e], before[e]));
}

// A column 8 bytes past a 16-byte boundary (its first element taken alone in single complex) with
// m = 1, 2, 3 gives the same values as the same column on a boundary.
TYPED_TEST(ComplexScale, MisalignedColumnSameAsAligned) {
  using E = typename TestFixture::E;
  for (i64 m : {1, 2, 3})
    for (i64 n : {1, 2, 5}) {
      const E beta = this->random();
      std::vector<E> values(64);
      for (E& v : values) v = this->random();
      auto fill = [&](size_t e) { return values[e % values.size()]; };
      auto aligned = this->run(m, n, beta, 0, 0, fill);
      auto shifted = this->run(m, n, beta, 0, 8, fill);
      this->check(shifted, m, n, [&](E c) { return TestFixture::formula(beta, c); });
      for (size_t e = 0; e < aligned.after.size(); ++e) ASSERT_TRUE(vt::same_bits(aligned.after[e], shifted.after[e]));
    }
}

}  // namespace
