// The plain complex GEMM, C := alpha*op(A)*op(B) + beta*C, single and double complex.
//
// Every call is compared bit for bit (any NaN matching any NaN) with a scalar model of the order
// the routines follow, element by element:
//   - transa N, or transa T with transb C (column update): the beta pass (beta zero: +0 without
//     reading C; beta one: C as it is; otherwise beta*C), then for l = 1..k in order
//     C := C + op(A)(i, l)*t with t = alpha*op(B)(l, j) formed first;
//   - transa T or C with transb N, or with transb T or C and beta non-zero (dot product):
//     s = (((0 + p1) + p2) + ...), then beta*C + alpha*s (beta one included), alpha*s for beta zero;
//   - transa T or C, transb T or C, beta zero (tiled): the same running sum s, then alpha*s.
// Complex products are (x.re*y.re - x.im*y.im, x.re*y.im + x.im*y.re); conjugation flips the sign
// of an imaginary part before the product. Rows m..ldc-1, a spare column after n and every byte
// around the operands must stay untouched. Calls with finite values are also checked against the
// reference BLAS within a rounding-error bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class E>
using pst_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const E*, const E*, const i64*,
                    const E*, const i64*, const E*, E*, const i64*);
// The reference routine, with the two hidden lengths of its character arguments.
template <class E>
using ref_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const E*, const E*, const i64*,
                    const E*, const i64*, const E*, E*, const i64*, size_t, size_t);

struct single_complex {
  using E = vek_complex8;
  using R = vt::real_of<E>;
  static constexpr const char* name = "single";
  static constexpr const char* oracle_name = "cgemm_";
  static pst_fn<E>* pst() { return VEK_FN(vek_blas_qj_cgemm_pst); }
};
struct double_complex {
  using E = vek_complex16;
  using R = vt::real_of<E>;
  static constexpr const char* name = "double";
  static constexpr const char* oracle_name = "zgemm_";
  static pst_fn<E>* pst() { return VEK_FN(vek_blas_qj_zgemm_pst); }
};

struct type_name {
  template <class P>
  static std::string GetName(int) {
    return P::name;
  }
};

using opk = vt::op;

template <class R>
bool same_value(R x, R y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}

// ---- the model's arithmetic ----

template <class E>
E mul(E x, E y) {
  return E{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
template <class E>
E add(E x, E y) {
  return E{x.re + y.re, x.im + y.im};
}
template <class E>
bool is(E v, double re, double im) {
  return v.re == re && v.im == im;
}

// How the operands are filled.
enum class fill { random, nan_in_c, nan_in_a, inf_in_c };

// Where the operands lie: bytes past a 64-byte boundary, and the padding of every leading
// dimension.
struct placement {
  size_t off_a = 0, off_b = 0, off_c = 0;
  i64 pad = 0;
};

template <class E>
struct call {
  char ta = 'N', tb = 'N';
  i64 m = 1, n = 1, k = 1;
  E alpha{0.6f, -0.8f}, beta{0.3f, 0.4f};
  placement at{};
  fill how = fill::random;
};

// A call of the given option letters, shape and beta, the rest as the defaults.
template <class E>
call<E> make_call(char ta, char tb, i64 m, i64 n, i64 k, E beta) {
  call<E> p;
  p.ta = ta;
  p.tb = tb;
  p.m = m;
  p.n = n;
  p.k = k;
  p.beta = beta;
  return p;
}

template <class E>
std::string describe(const call<E>& c) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "ta=%c tb=%c m=%lld n=%lld k=%lld alpha=(%g,%g) beta=(%g,%g) off a/b/c=%zu/%zu/%zu pad=%lld", c.ta,
                c.tb, (long long)c.m, (long long)c.n, (long long)c.k, double(c.alpha.re), double(c.alpha.im),
                double(c.beta.re), double(c.beta.im), c.at.off_a, c.at.off_b, c.at.off_c, (long long)c.at.pad);
  return buf;
}

template <class P>
class ComplexPst : public ::testing::Test {
 protected:
  using E = typename P::E;
  using R = typename P::R;
  static constexpr R nan = std::numeric_limits<R>::quiet_NaN();
  static constexpr R inf = std::numeric_limits<R>::infinity();

  // The operands of one call in guarded buffers; C has one spare column after column n.
  struct operands {
    opk oa, ob;
    i64 lda, ldb, ldc, cols_a, cols_b;
    vt::Guarded<E> a, b, c;
    explicit operands(const call<E>& p)
        : oa(vt::op_of(p.ta)),
          ob(vt::op_of(p.tb)),
          lda(std::max<i64>(oa == opk::n ? p.m : p.k, 1) + p.at.pad),
          ldb(std::max<i64>(ob == opk::n ? p.k : p.n, 1) + p.at.pad),
          ldc(std::max<i64>(p.m, 1) + p.at.pad),
          cols_a(std::max<i64>(oa == opk::n ? p.k : p.m, 0)),
          cols_b(std::max<i64>(ob == opk::n ? p.n : p.k, 0)),
          a(static_cast<size_t>(lda * cols_a), p.at.off_a),
          b(static_cast<size_t>(ldb * cols_b), p.at.off_b),
          c(static_cast<size_t>(ldc * (std::max<i64>(p.n, 0) + 1)), p.at.off_c) {}

    E A(const std::vector<E>& av, i64 i, i64 l) const {
      E v = av[static_cast<size_t>(oa == opk::n ? i + l * lda : l + i * lda)];
      if (oa == opk::c) v.im = -v.im;
      return v;
    }
    E B(const std::vector<E>& bv, i64 l, i64 j) const {
      E v = bv[static_cast<size_t>(ob == opk::n ? l + j * ldb : j + l * ldb)];
      if (ob == opk::c) v.im = -v.im;
      return v;
    }
  };

  // The model, applied to the values cv of C.
  static void model(const call<E>& p, const operands& o, const std::vector<E>& av, const std::vector<E>& bv,
                    std::vector<E>& cv) {
    if (p.n < 1 || p.m < 1) return;
    const bool update = o.oa == opk::n || (o.oa == opk::t && o.ob == opk::c);
    const bool beta_zero = is(p.beta, 0, 0), beta_one = is(p.beta, 1, 0);
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) {
        E& c = cv[static_cast<size_t>(i + j * o.ldc)];
        if (update) {
          if (beta_zero) c = E{0, 0};
          else if (!beta_one) c = mul(p.beta, c);
          for (i64 l = 0; l < p.k; ++l) c = add(c, mul(o.A(av, i, l), mul(p.alpha, o.B(bv, l, j))));
        } else {
          E s{0, 0};
          for (i64 l = 0; l < p.k; ++l) s = add(s, mul(o.A(av, i, l), o.B(bv, l, j)));
          c = beta_zero ? mul(p.alpha, s) : add(mul(p.beta, c), mul(p.alpha, s));
        }
      }
  }

  vt::Rng rng{777};

  void fill_values(std::vector<E>& v) { rng.fill(v.data(), v.size()); }

  // Runs one call; checks the model bit for bit, the untouched parts and the canaries, and (finite
  // values only) the reference BLAS. Returns C after the call through got when asked.
  ::testing::AssertionResult run(const call<E>& p, std::vector<E>* got_out = nullptr) {
    operands o(p);
    std::vector<E> av(o.a.size()), bv(o.b.size()), cv(o.c.size());
    fill_values(av);
    fill_values(bv);
    fill_values(cv);
    if (p.how == fill::nan_in_c)
      for (size_t e = 0; e < cv.size(); e += 2) cv[e] = E{nan, e % 4 ? inf : nan};
    if (p.how == fill::inf_in_c)
      for (size_t e = 0; e < cv.size(); e += 3) cv[e] = E{inf, 0};
    if (p.how == fill::nan_in_a && !av.empty()) av[av.size() / 2] = E{nan, 0};
    o.a.assign(av);
    o.b.assign(bv);
    o.c.assign(cv);
    std::vector<E> want = cv;
    model(p, o, av, bv, want);

    P::pst()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, o.a.data(), &o.lda, o.b.data(), &o.ldb, &p.beta, o.c.data(),
             &o.ldc);
    const std::vector<E> got = o.c.values();
    if (got_out) *got_out = got;
    if (!o.a.canaries_intact() || !o.b.canaries_intact() || !o.c.canaries_intact())
      return ::testing::AssertionFailure() << "write outside the operands: " << describe(p);
    if (o.a.values().size() != av.size() || !std::equal(av.begin(), av.end(), o.a.values().begin(), vt::same_bits<E>) ||
        !std::equal(bv.begin(), bv.end(), o.b.values().begin(), vt::same_bits<E>))
      return ::testing::AssertionFailure() << "A or B written: " << describe(p);
    for (size_t e = 0; e < got.size(); ++e) {
      const i64 i = static_cast<i64>(e) % o.ldc, j = static_cast<i64>(e) / o.ldc;
      const bool inside = i < p.m && j < p.n;
      const bool ok = inside ? same_value(got[e].re, want[e].re) && same_value(got[e].im, want[e].im)
                             : vt::same_bits(got[e], cv[e]);
      if (!ok)
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") = " << vt::hex(got[e]) << ", expected "
                                             << vt::hex(want[e]) << (inside ? "" : " (outside the block)") << ": "
                                             << describe(p);
    }
    const bool finite = p.how == fill::random && std::isfinite(p.beta.re) && std::isfinite(p.beta.im);
    if (finite && p.m > 0 && p.n > 0 && p.k >= 0) return check_oracle(p, o, av, bv, cv, got);
    return ::testing::AssertionSuccess();
  }

  // The reference BLAS on the same values, within a bound of the rounding error per element.
  ::testing::AssertionResult check_oracle(const call<E>& p, const operands& o, const std::vector<E>& av,
                                          const std::vector<E>& bv, const std::vector<E>& cv,
                                          const std::vector<E>& got) {
    static ref_fn<E>* ref = oracle::get<ref_fn<E>>(oracle::lib::ref64, P::oracle_name);
    const char letters[] = {'N', 'T', 'C'};
    const char ta = letters[static_cast<int>(o.oa)], tb = letters[static_cast<int>(o.ob)];
    std::vector<E> rc = cv;
    ref(&ta, &tb, &p.m, &p.n, &p.k, &p.alpha, av.data(), &o.lda, bv.data(), &o.ldb, &p.beta, rc.data(), &o.ldc, 1,
        1);
    auto mag = [](E v) { return std::fabs(double(v.re)) + std::fabs(double(v.im)); };
    const double eps = std::numeric_limits<R>::epsilon();
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) {
        const size_t e = static_cast<size_t>(i + j * o.ldc);
        double sum = 0;
        for (i64 l = 0; l < p.k; ++l) sum += mag(o.A(av, i, l)) * mag(o.B(bv, l, j));
        const double bound =
            4.0 * (std::max<i64>(p.k, 0) + 4) * eps * (mag(p.alpha) * sum + mag(p.beta) * mag(cv[e])) + 1e-30;
        const double dr = std::fabs(double(got[e].re) - double(rc[e].re));
        const double di = std::fabs(double(got[e].im) - double(rc[e].im));
        if (!(dr <= bound && di <= bound))
          return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") = " << vt::hex(got[e]) << ", reference "
                                               << vt::hex(rc[e]) << " beyond " << bound << ": " << describe(p);
      }
    return ::testing::AssertionSuccess();
  }

  E random() { return E{static_cast<R>(rng.uniform(-1, 1)), static_cast<R>(rng.uniform(-1, 1))}; }
  // The betas every form must handle: zero in both signs, one in both signs of its imaginary
  // part, (NaN, 0) and a general value.
  std::vector<E> betas() const {
    return {E{0, 0}, E{R(-0.0), R(-0.0)}, E{1, 0}, E{1, R(-0.0)}, E{nan, 0}, E{R(0.3), R(-0.7)}};
  }
};

using Types = ::testing::Types<single_complex, double_complex>;
TYPED_TEST_SUITE(ComplexPst, Types, type_name);

// Every pair of option letters, upper and lower case, and an unknown letter (conjugate
// transpose), on a shape that takes every step and row pattern once, for zero and general beta.
TYPED_TEST(ComplexPst, AllOptionLetters) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const char letters[] = {'N', 'n', 'T', 't', 'C', 'c', 'x'};
  for (char ta : letters)
    for (char tb : letters)
      for (E beta : {E{0, 0}, E{0.5f, -1.25f}}) {
        call<E> p = make_call(ta, tb, 7, 5, 15, beta);
        p.at.pad = 1;
        ASSERT_TRUE(this->run(p));
      }
}

// A table of shapes that reaches every step pattern of the column update (k = 1, 2, 3, 4, 5, 7, 8,
// 12 and longer), every row grouping of the dot products (m = 1, 2, 3, 5, 6 and longer), the
// tails of the vector loops, and the tiled form across block edges, in all nine combinations and
// for every beta.
TYPED_TEST(ComplexPst, ShapesFormsAndBetas) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  struct shape {
    i64 m, n, k;
  };
  const shape shapes[] = {{1, 1, 1},  {2, 3, 2},  {3, 2, 3}, {5, 4, 4},  {6, 3, 5},  {7, 2, 7},   {9, 5, 8},
                          {16, 3, 12}, {17, 6, 29}, {1, 7, 9}, {4, 1, 13}, {13, 9, 6}, {33, 11, 3}, {2, 2, 66}};
  const char ops[] = {'N', 'T', 'C'};
  for (const shape& s : shapes)
    for (char ta : ops)
      for (char tb : ops)
        for (E beta : this->betas()) {
          call<E> p = make_call(ta, tb, s.m, s.n, s.k, beta);
          p.alpha = this->random();
          ASSERT_TRUE(this->run(p));
        }
}

// The tiled form over two blocks in every direction (a column block of one column, an l block of
// one value of l, a row block of one row), and its dot-product twin for non-zero beta.
TYPED_TEST(ComplexPst, TiledBlockEdges) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  for (char ta : {'T', 'C'})
    for (char tb : {'t', 'c'})
      for (E beta : {E{0, 0}, E{R(-0.0), 0}, E{R(0.3), R(-0.7)}}) {
        call<E> p = make_call(ta, tb, 65, 67, 67, beta);
        p.at.pad = 2;
        ASSERT_TRUE(this->run(p));
      }
}

// k = 0 and k < 0: the beta part alone in the column update (C untouched for beta one), beta*C +
// alpha*0 in the dot products, alpha*0 in the tiled form.
TYPED_TEST(ComplexPst, EmptyDepthLeavesTheBetaPart) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const char ops[] = {'N', 'T', 'C'};
  for (i64 k : {0, -2})
    for (char ta : ops)
      for (char tb : ops)
        for (E beta : this->betas())
          for (E alpha : {E{R(-1.5), R(0.5)}, E{0, 0}}) {
            call<E> p = make_call(ta, tb, 5, 3, k, beta);
            p.alpha = alpha;
            ASSERT_TRUE(this->run(p));
          }
}

// n < 1 or m < 1: C untouched, also with beta zero and NaN scalars.
TYPED_TEST(ComplexPst, EmptyShapesTouchNothing) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  struct shape {
    i64 m, n, k;
  };
  const shape shapes[] = {{0, 3, 2}, {3, 0, 2}, {-1, 4, 3}, {4, -1, 3}, {0, 0, 0}};
  const char ops[] = {'N', 'T', 'C'};
  for (const shape& s : shapes)
    for (char ta : ops)
      for (char tb : ops)
        for (E beta : {E{0, 0}, E{TestFixture::nan, 0}}) {
          call<E> p = make_call(ta, tb, s.m, s.n, s.k, beta);
          p.how = fill::nan_in_c;
          ASSERT_TRUE(this->run(p));
        }
}

// n < 1 returns before anything else is read: null scalars and operands are harmless.
TYPED_TEST(ComplexPst, NoColumnsReadsNothing) {
  using E = typename TestFixture::E;
  vt::Guarded<E> c(4);
  const std::vector<E> before = c.values();
  const i64 m = 2, k = 3, ld = 2;
  for (i64 n : {0, -1})
    for (char ta : {'N', 'T', 'C'})
      for (char tb : {'N', 'T', 'C'})
        TypeParam::pst()(&ta, &tb, &m, &n, &k, nullptr, nullptr, &ld, nullptr, &ld, nullptr, c.data(), &ld);
  EXPECT_TRUE(c.canaries_intact());
  const std::vector<E> after = c.values();
  for (size_t e = 0; e < after.size(); ++e) EXPECT_TRUE(vt::same_bits(after[e], before[e]));
}

// beta zero: the NaN and infinities in C never reach the result, in every form.
TYPED_TEST(ComplexPst, ZeroBetaNeverReadsC) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const char ops[] = {'N', 'T', 'C'};
  for (char ta : ops)
    for (char tb : ops)
      for (E beta : {E{0, 0}, E{R(-0.0), R(-0.0)}}) {
        call<E> p = make_call(ta, tb, 9, 6, 11, beta);
        p.at.pad = 3;
        p.how = fill::nan_in_c;
        std::vector<E> got;
        ASSERT_TRUE(this->run(p, &got));
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i) {
            const E v = got[static_cast<size_t>(i + j * (p.m + p.at.pad))];
            ASSERT_TRUE(std::isfinite(v.re) && std::isfinite(v.im)) << describe(p);
          }
      }
}

// beta one: C is not multiplied in the column update, and is multiplied by (1, 0) in the dot
// products, where (inf, 0) becomes (inf, NaN) before alpha*s is added.
TYPED_TEST(ComplexPst, OneBetaOnInfinity) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  for (char ta : {'N', 'T', 'C'})
    for (char tb : {'N', 'T', 'C'}) {
      call<E> p = make_call(ta, tb, 4, 3, 3, E{1, 0});
      p.how = fill::inf_in_c;
      std::vector<E> got;
      ASSERT_TRUE(this->run(p, &got));
      const bool update = ta == 'N' || (ta == 'T' && tb == 'C');
      EXPECT_EQ(got[0].re, TestFixture::inf) << describe(p);
      EXPECT_EQ(std::isnan(got[0].im), !update) << describe(p);
    }
}

// alpha zero takes no shortcut: finite operands give beta*C (zeros in the tiled form), a NaN in A
// still spreads NaN.
TYPED_TEST(ComplexPst, ZeroAlpha) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const char ops[] = {'N', 'T', 'C'};
  for (fill how : {fill::random, fill::nan_in_a})
    for (char ta : ops)
      for (char tb : ops)
        for (E beta : {E{0, 0}, E{R(0.3), R(-0.7)}}) {
          call<E> p = make_call(ta, tb, 6, 4, 9, beta);
          p.alpha = E{0, 0};
          p.how = how;
          std::vector<E> got;
          ASSERT_TRUE(this->run(p, &got));
          if (how == fill::nan_in_a) {
            bool any_nan = false;
            for (const E& v : got) any_nan = any_nan || std::isnan(v.re) || std::isnan(v.im);
            EXPECT_TRUE(any_nan) << describe(p);
          }
        }
}

// Operands anywhere: C, A and B 8 bytes past a 16-byte boundary (the single-complex column whose
// first row is taken alone), 4 bytes past it (off the single-complex element grid), with padded
// leading dimensions; the results equal the model, which does not depend on placement.
TYPED_TEST(ComplexPst, Placements) {
  using E = typename TestFixture::E;
  using R = typename TestFixture::R;
  const placement places[] = {{0, 0, 8, 1}, {8, 8, 8, 0}, {8, 0, 0, 3}, {4, 12, 4, 1}, {0, 8, 24, 2}};
  const char ops[] = {'N', 'T', 'C'};
  for (const placement& at : places) {
    if (sizeof(E) == 16 && (at.off_a % 8 || at.off_b % 8 || at.off_c % 8)) continue;
    for (char ta : ops)
      for (char tb : ops)
        for (E beta : {E{0, 0}, E{1, 0}, E{R(0.3), R(-0.7)}}) {
          call<E> p = make_call(ta, tb, 11, 5, 13, beta);
          p.at = at;
          ASSERT_TRUE(this->run(p));
        }
  }
}

}  // namespace
