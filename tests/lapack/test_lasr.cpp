// Plane rotation sequences from the left: bit for bit against reference ?LASR (no identity
// rotations, which the reference skips), the column grouping, the quarter-turn and identity
// tables, complex against real.
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;
template <class T>
using lasr_fn = void(const i64*, const i64*, const R_of<T>*, const R_of<T>*, T*, const i64*);
// The three trailing size_t values are the lengths of the SIDE, PIVOT and DIRECT strings, which
// Fortran compilers pass after the declared arguments.
template <class T>
using ref_lasr_fn = void(const char*, const char*, const char*, const i64*, const i64*, const R_of<T>*, const R_of<T>*,
                         T*, const i64*, size_t, size_t, size_t);

// The first letter is the pivot (variable, top, bottom), the second the direction (forward,
// backward); the pair both ends the kernel's name and supplies the reference's two option
// characters.
const char* variants[] = {"vf", "vb", "tf", "tb", "bf", "bb"};

template <class T>
lasr_fn<T>* kernel(const char* v) {
  return vt::fn<lasr_fn<T>>((std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + "lasr_l" + v).c_str());
}

template <class T>
class Lasr : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Lasr, Types);

TYPED_TEST(Lasr, MatchesReference) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* ref = lapack_oracle::get<T, ref_lasr_fn<T>>("lasr");
  for (const char* v : variants) {
    // Clearing bit 0x20 makes a lower-case letter upper-case: 'v' (0x76) becomes 'V' (0x56).
    const char pivot = v[0] & ~0x20, direct = v[1] & ~0x20;
    for (i64 m : {2, 3, 5, 17}) {
      for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
        // Two spare rows below each column: the comparison runs over the whole array, so a write
        // into them fails too.
        const i64 lda = m + 2;
        std::vector<R> c(m - 1), s(m - 1);
        vt::Rng rng(m * 100 + n);
        for (i64 k = 0; k < m - 1; ++k) {
          // Between 0.1 and 3.0 the sine stays above 0.09, so no rotation is the identity and the
          // reference skips none.
          const double t = rng.uniform(0.1, 3.0);
          c[k] = R(std::cos(t));
          s[k] = R(std::sin(t));
        }
        std::vector<T> a0(lda * n);
        rng.fill(a0.data(), a0.size());
        vt::Guarded<T> a(a0.size(), 8);
        a.assign(a0);
        kernel<T>(v)(&m, &n, c.data(), s.data(), a.data(), &lda);
        std::vector<T> want = a0;
        ref("L", &pivot, &direct, &m, &n, c.data(), s.data(), want.data(), &lda, 1, 1, 1);
        const auto got = a.values();
        for (size_t i = 0; i < got.size(); ++i)
          ASSERT_BITEQ(got[i], want[i]) << v << " m=" << m << " n=" << n << " i=" << i;
        EXPECT_TRUE(a.canaries_intact());
        // Each column alone gives the same bits (the grouping changes nothing).
        for (i64 j = 0; j < n; ++j) {
          // The copy takes the spare rows along, so the check below also covers them for a
          // one-column call.
          std::vector<T> col(a0.begin() + j * lda, a0.begin() + (j + 1) * lda);
          const i64 one = 1;
          kernel<T>(v)(&m, &one, c.data(), s.data(), col.data(), &lda);
          for (i64 i = 0; i < lda; ++i) ASSERT_BITEQ(col[i], got[i + j * lda]) << v << " column " << j;
        }
      }
    }
  }
}

TYPED_TEST(Lasr, Tables) {
  using T = TypeParam;
  using R = R_of<T>;
  const R inf = std::numeric_limits<R>::infinity();
  auto re_of = [](const std::vector<T>& a) {
    std::vector<R> r;
    for (auto& x : a) r.push_back(vt::re(x));
    return r;
  };
  // Quarter turns on (a1, a2, a3) = (2, 3, 5).
  {
    const i64 m = 3, n = 1;
    const R c[2] = {0, 0}, s[2] = {1, 1};
    // With c = 0 and s = 1 a rotation of the pair (x, y) gives (y, -x). For vf, (2, 3, 5) becomes
    // (3, -2, 5) after rows 1 and 2, then (3, 5, 2) after rows 2 and 3. For tb, rows 1 and 3 go
    // first: (5, 3, -2), then rows 1 and 2: (3, -5, -2).
    struct {
      const char* v;
      double want[3];
    } table[] = {{"vf", {3, 5, 2}},   {"vb", {5, -2, -3}}, {"tf", {5, -2, -3}},
                 {"tb", {3, -5, -2}}, {"bf", {5, -2, -3}}, {"bb", {-3, 5, -2}}};
    for (auto& e : table) {
      std::vector<T> a{vt::make<T>(2), vt::make<T>(3), vt::make<T>(5)};
      kernel<T>(e.v)(&m, &n, c, s, a.data(), &m);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(vt::re(a[i]), R(e.want[i])) << e.v << i;
        // Equality by value accepts a zero of either sign.
        EXPECT_EQ(vt::im(a[i]), R(0));
      }
    }
  }
  // Identity rotations are applied: infinities reach the other row of each pair as NaN.
  {
    const i64 m = 4, n = 1;
    const R c[3] = {1, 1, 1}, s[3] = {0, 0, 0};
    const double N = std::nan(""), I = HUGE_VAL;
    // 0 * inf is NaN, and a NaN then spreads through later pairs. For vf with the infinity in row
    // 1, row 2 becomes 2 - 0 * inf = NaN, and rows 3 and 4 follow. For vb the pair (1, 2) comes
    // last, so only row 2 is hit. An infinity in row 4 turns that round: vf reaches only row 3, vb
    // all three others.
    struct {
      const char* v;
      double in[4];
      double want[4];
    } table[] = {{"vf", {I, 2, 3, 4}, {I, N, N, N}}, {"tf", {I, 2, 3, 4}, {I, N, N, N}},
                 {"tb", {I, 2, 3, 4}, {I, N, N, N}}, {"bf", {I, 2, 3, 4}, {I, N, N, N}},
                 {"vb", {I, 2, 3, 4}, {I, N, 3, 4}}, {"bb", {I, 2, 3, 4}, {I, 2, 3, N}},
                 {"vf", {1, 2, 3, I}, {1, 2, N, I}}, {"tf", {1, 2, 3, I}, {N, 2, 3, I}},
                 {"vb", {1, 2, 3, I}, {N, N, N, I}}, {"tb", {1, 2, 3, I}, {N, N, N, I}},
                 {"bf", {1, 2, 3, I}, {N, N, N, I}}, {"bb", {1, 2, 3, I}, {N, N, N, I}}};
    for (auto& e : table) {
      std::vector<T> a;
      for (double x : e.in) a.push_back(vt::make<T>(x));
      kernel<T>(e.v)(&m, &n, c, s, a.data(), &m);
      const auto r = re_of(a);
      for (int i = 0; i < 4; ++i) {
        // NaN equals nothing, itself included, so it needs its own check.
        if (std::isnan(e.want[i]))
          EXPECT_TRUE(std::isnan(r[i])) << e.v << i;
        else
          EXPECT_EQ(r[i], R(e.want[i])) << e.v << i;
      }
    }
  }
  (void)inf;
  // M <= 1 or N <= 0: nothing read or written (null C and S).
  for (const char* v : variants)
    for (auto mn : {std::pair<i64, i64>{1, 4}, {0, 4}, {-1, 4}, {4, 0}, {4, -2}}) {
      std::vector<T> a(16, vt::make<T>(7, 1));
      const i64 lda = 4;
      kernel<T>(v)(&mn.first, &mn.second, nullptr, nullptr, a.data(), &lda);
      for (auto& x : a) EXPECT_TRUE(vt::same_bits(x, vt::make<T>(7, 1)));
    }
}

// Complex with zero imaginary parts equals the real kernel of the same precision.
TYPED_TEST(Lasr, ComplexAgreesWithReal) {
  using T = TypeParam;
  // For the real types the body is compiled out and the test passes with nothing to compare.
  if constexpr (vt::is_complex<T>) {
    using R = R_of<T>;
    const i64 m = 9, n = 7, lda = 9;
    std::vector<R> c(m - 1), s(m - 1), ar(m * n);
    vt::Rng rng(3);
    // The pairs (c, s) need not satisfy c^2 + s^2 = 1 here: only the arithmetic of the two kernels
    // is compared.
    rng.fill(c.data(), c.size());
    rng.fill(s.data(), s.size());
    rng.fill(ar.data(), ar.size());
    for (const char* v : variants) {
      std::vector<T> a;
      for (R x : ar) a.push_back(vt::make<T>(x, 0));
      std::vector<R> r = ar;
      kernel<T>(v)(&m, &n, c.data(), s.data(), a.data(), &lda);
      kernel<R>(v)(&m, &n, c.data(), s.data(), r.data(), &lda);
      for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_BITEQ(a[i].re, r[i]);
        EXPECT_EQ(a[i].im, R(0));
      }
    }
  }
}

}  // namespace
