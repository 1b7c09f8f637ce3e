// Small-matrix complex GEMM kernels and their dispatchers.
//
// Each call is compared bit for bit with a plain scalar model of the rules the kernels follow:
//   - m or n not positive: nothing happens;
//   - alpha = 0 or k = 0: C := beta*C (beta = 1 leaves C, beta = 0 stores +0.0 without reading it);
//   - beta = 1+0i and k equal to the kernel's depth K: the fixed-depth formula (alpha = 1+0i: C
//     joins the chain right after the first product; other alpha: the products summed left to
//     right, then scaled once; K = 1: alpha applied to the element of op(B) first);
//   - anything else: s = left-to-right sum of the k products, C := alpha*s + beta*C (alpha*s for
//     beta = 0).
// Complex products are (xr*yr - xi*yi, xr*yi + xi*yr): single complex takes op(B) as x, double
// complex op(A). Conjugation flips the sign of the operand's imaginary part before the product.
// The sweeps cover all nine operand cases in both spellings, C and A on and off 16-byte
// boundaries, odd and even m, leading dimensions above the sizes (whose gap rows must stay
// untouched, and whose gap rows of A and B hold NaN that must not be read), special alpha and
// beta. The reference BLAS checks the same products within a rounding-error bound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level3/small/complex_small_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class R>
struct api;
template <>
struct api<float> {
  using C = vek_complex8;
  using kernel_t = decltype(vek_blas_qj_cgemm_sm_01);
  using dispatch_t = decltype(vek_blas_qj_cgemm_sm_01_10);
  static constexpr const char* kernel_prefix = "vek_blas_qj_cgemm_sm_";
  static constexpr const char* oracle_name = "cgemm_";
  static constexpr bool b_first = true;  // p_l = op(B)(l, j)*op(A)(i, l)
  static dispatch_t* dispatcher() { return VEK_FN(vek_blas_qj_cgemm_sm_01_10); }
};
template <>
struct api<double> {
  using C = vek_complex16;
  using kernel_t = decltype(vek_blas_qj_zgemm_sm_01);
  using dispatch_t = decltype(vek_blas_qj_zgemm_sm_01_10);
  static constexpr const char* kernel_prefix = "vek_blas_qj_zgemm_sm_";
  static constexpr const char* oracle_name = "zgemm_";
  static constexpr bool b_first = false;  // p_l = op(A)(i, l)*op(B)(l, j)
  static dispatch_t* dispatcher() { return VEK_FN(vek_blas_qj_zgemm_sm_01_10); }
};

// The complex type of parts R: vek_complex8, vek_complex16.
template <class R>
using cplx = typename api<R>::C;
static_assert(std::is_same_v<vt::real_of<cplx<float>>, float> && std::is_same_v<vt::real_of<cplx<double>>, double>);

template <class R>
typename api<R>::kernel_t* kernel(int K) {
  static typename api<R>::kernel_t* found[11] = {};
  if (!found[K]) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d", api<R>::kernel_prefix, K);
    found[K] = vt::fn<typename api<R>::kernel_t>(name);
  }
  return found[K];
}

template <class R>
constexpr R nan_v = std::numeric_limits<R>::quiet_NaN();

// ---- the model's arithmetic ----

template <class C>
C mul(C x, C y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
template <class C>
C add(C x, C y) {
  return {x.re + y.re, x.im + y.im};
}
template <class C>
C prod(C a, C b) {
  return api<vt::real_of<C>>::b_first ? mul(b, a) : mul(a, b);
}
template <class C>
bool eq(C v, vt::real_of<C> re, vt::real_of<C> im) {
  return v.re == re && v.im == im;
}

// ---- one call ----

struct placement {
  size_t c_off, a_off, b_off;  // bytes past a 64-byte boundary
  int ld_pad;                  // elements added to every leading dimension
};
const placement placements[] = {{0, 0, 0, 0}, {8, 8, 8, 1}, {8, 0, 4, 0}, {0, 8, 0, 3}, {4, 12, 8, 2}};

template <class R>
struct call {
  char ta = 'N', tb = 'N';
  i64 m = 0, n = 0, k = 0;
  cplx<R> alpha{1, 0}, beta{1, 0};
  placement where{};
  int entry = 0;  // 0: the dispatcher; K: the kernel for depth K
};

template <class R>
std::string describe(const call<R>& c) {
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "transa=%c transb=%c m=%lld n=%lld k=%lld alpha=(%g,%g) beta=(%g,%g) entry=%d c_off=%zu a_off=%zu "
                "ld_pad=%d",
                c.ta, c.tb, (long long)c.m, (long long)c.n, (long long)c.k, (double)c.alpha.re, (double)c.alpha.im,
                (double)c.beta.re, (double)c.beta.im, c.entry, c.where.c_off, c.where.a_off, c.where.ld_pad);
  return buf;
}

// The operands in guarded buffers of reals (two per element).
template <class R>
struct operands {
  vt::op oa, ob;
  i64 rows_a, cols_a, rows_b, cols_b, lda, ldb, ldc;
  vt::Guarded<R> a, b, c;
  operands(const call<R>& p, i64 kstore)
      : oa(vt::op_of(p.ta)),
        ob(vt::op_of(p.tb)),
        rows_a(std::max<i64>(oa == vt::op::n ? p.m : kstore, 0)),
        cols_a(std::max<i64>(oa == vt::op::n ? kstore : p.m, 0)),
        rows_b(std::max<i64>(ob == vt::op::n ? kstore : p.n, 0)),
        cols_b(std::max<i64>(ob == vt::op::n ? p.n : kstore, 0)),
        lda(std::max<i64>(rows_a + p.where.ld_pad, 1)),
        ldb(std::max<i64>(rows_b + p.where.ld_pad, 1)),
        ldc(std::max<i64>(std::max<i64>(p.m, 0) + p.where.ld_pad, 1)),
        a(2 * lda * cols_a, p.where.a_off),
        b(2 * ldb * cols_b, p.where.b_off),
        // C ends right after element (m, n): the canary behind it catches a write past the block.
        c(p.m > 0 && p.n > 0 ? 2 * (ldc * (p.n - 1) + p.m) : 0, p.where.c_off) {}

  static void set(R* p, R v) { std::memcpy(p, &v, sizeof v); }
  static R get(const R* p) {
    R v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static cplx<R> elem(const vt::Guarded<R>& g, i64 e) { return {get(g.data() + 2 * e), get(g.data() + 2 * e + 1)}; }

  void fill(vt::Rng& rng, bool poison_ab) {
    fill_matrix(a, rows_a, cols_a, lda, rng, poison_ab);
    fill_matrix(b, rows_b, cols_b, ldb, rng, poison_ab);
    for (size_t e = 0; e < c.size(); ++e) set(c.data() + e, static_cast<R>(rng.uniform(-1, 1)));
  }
  static void fill_matrix(vt::Guarded<R>& g, i64 rows, i64 cols, i64 ldx, vt::Rng& rng, bool poison) {
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < ldx; ++i)
        for (int part = 0; part < 2; ++part)
          set(g.data() + 2 * (i + j * ldx) + part, poison || i >= rows ? nan_v<R> : static_cast<R>(rng.uniform(-1, 1)));
  }
  cplx<R> A(i64 i, i64 l) const {
    cplx<R> v = elem(a, oa == vt::op::n ? i + l * lda : l + i * lda);
    if (oa == vt::op::c) v.im = -v.im;
    return v;
  }
  cplx<R> B(i64 l, i64 j) const {
    cplx<R> v = elem(b, ob == vt::op::n ? l + j * ldb : j + l * ldb);
    if (ob == vt::op::c) v.im = -v.im;
    return v;
  }
};

// The rules, element by element; K is the depth of the kernel called (0: none has the given k).
template <class R>
void model(int K, const call<R>& p, const operands<R>& o, std::vector<R>& cv) {
  if (p.m <= 0 || p.n <= 0) return;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      const i64 e = i + j * o.ldc;
      cplx<R> c{cv[2 * e], cv[2 * e + 1]};
      if (eq(p.alpha, R(0), R(0)) || p.k <= 0) {
        if (eq(p.beta, R(1), R(0))) continue;
        c = eq(p.beta, R(0), R(0)) ? cplx<R>{0, 0} : mul(p.beta, c);
      } else if (eq(p.beta, R(1), R(0)) && p.k == K) {
        if (eq(p.alpha, R(1), R(0))) {
          for (i64 l = 0; l < K; ++l) c = add(c, prod(o.A(i, l), o.B(l, j)));
        } else if (K == 1) {
          const cplx<R> t = mul(p.alpha, o.B(0, j));
          c = add(c, prod(o.A(i, 0), t));
        } else {
          cplx<R> s = prod(o.A(i, 0), o.B(0, j));
          for (i64 l = 1; l < K; ++l) s = add(s, prod(o.A(i, l), o.B(l, j)));
          c = add(c, mul(p.alpha, s));
        }
      } else {
        cplx<R> s = prod(o.A(i, 0), o.B(0, j));
        for (i64 l = 1; l < p.k; ++l) s = add(s, prod(o.A(i, l), o.B(l, j)));
        const cplx<R> t = mul(p.alpha, s);
        c = eq(p.beta, R(0), R(0)) ? t : add(t, mul(p.beta, c));
      }
      cv[2 * e] = c.re;
      cv[2 * e + 1] = c.im;
    }
}

// Bit-equal, except that any NaN matches any NaN (the payload of an operation on two NaNs depends
// on the order of the operands of a commutative operation).
template <class R>
bool same_value(R x, R y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}

template <class R>
void invoke(const call<R>& p, operands<R>& o) {
  using C = typename api<R>::C;
  const C* alpha = &p.alpha;
  const C* beta = &p.beta;
  const C* a = reinterpret_cast<const C*>(o.a.data());
  const C* b = reinterpret_cast<const C*>(o.b.data());
  C* c = reinterpret_cast<C*>(o.c.data());
  if (p.entry == 0)
    api<R>::dispatcher()(&p.ta, &p.tb, &p.m, &p.n, &p.k, alpha, a, &o.lda, b, &o.ldb, beta, c, &o.ldc);
  else
    kernel<R>(p.entry)(&p.ta, &p.tb, &p.m, &p.n, &p.k, alpha, a, &o.lda, b, &o.ldb, beta, c, &o.ldc, 1, 1);
}

template <class R>
::testing::AssertionResult run(const call<R>& p, vt::Rng& rng, bool special_c = false) {
  operands<R> o(p, std::max<i64>(p.k, 0));
  o.fill(rng, eq(p.alpha, R(0), R(0)) || p.k <= 0);
  if (special_c && o.c.size() > 0) {
    o.set(o.c.data(), nan_v<R>);
    o.set(o.c.data() + o.c.size() - 1, -std::numeric_limits<R>::infinity());
  }
  std::vector<R> expect = o.c.values();
  const int K = p.entry != 0 ? p.entry : (p.k >= 1 && p.k <= 10 ? static_cast<int>(p.k) : 2);
  model(K, p, o, expect);
  invoke(p, o);
  if (!o.a.canaries_intact() || !o.b.canaries_intact() || !o.c.canaries_intact())
    return ::testing::AssertionFailure() << "write outside the operands: " << describe(p);
  for (size_t e = 0; e < expect.size(); ++e) {
    const R got = operands<R>::get(o.c.data() + e);
    if (!same_value(got, expect[e]))
      return ::testing::AssertionFailure() << "C real[" << e << "] = " << vt::hex(got) << ", model "
                                           << vt::hex(expect[e]) << ": " << describe(p);
  }
  return ::testing::AssertionSuccess();
}

// The option letters of the nine operand cases, upper or lower case.
char letter(int which, unsigned counter) {
  static const char upper[] = {'N', 'T', 'C'}, lower[] = {'n', 't', 'c'};
  return counter % 2 ? lower[which] : upper[which];
}

// ---- the fixed-depth formula ----

template <class R>
void sweep_fixed_depth(int case_a) {
  vt::Rng rng(300 + case_a);
  const i64 ms[] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 13};
  const i64 ns[] = {0, 1, 3, 4, 10};
  // 1 + 0i and 1 - 0i take the running form; the others the scaled one (1 + ulp i included).
  const cplx<R> alphas[] = {{1, 0}, {1, -R(0)}, {R(0.7), R(-0.3)}, {1, std::numeric_limits<R>::epsilon()},
                            {-2, 0}};
  unsigned counter = 0;
  for (int case_b = 0; case_b < 3; ++case_b)
    for (int K = 1; K <= 10; ++K)
      for (i64 m : ms)
        for (i64 n : ns)
          for (int rep = 0; rep < 2; ++rep) {
            call<R> p;
            p.ta = letter(case_a, counter);
            p.tb = letter(case_b, counter / 3);
            p.m = m;
            p.n = n;
            p.k = K;
            p.alpha = alphas[counter % 5];
            p.beta = counter % 7 == 0 ? cplx<R>{1, -R(0)} : cplx<R>{1, 0};
            p.where = placements[counter % 5];
            p.entry = counter % 2 ? K : 0;
            ++counter;
            ASSERT_TRUE(run(p, rng));
          }
}

// clang-format off
TEST(ComplexSmallGemm, SingleFixedDepthAN) { sweep_fixed_depth<float>(0); }
TEST(ComplexSmallGemm, SingleFixedDepthAT) { sweep_fixed_depth<float>(1); }
TEST(ComplexSmallGemm, SingleFixedDepthAC) { sweep_fixed_depth<float>(2); }
TEST(ComplexSmallGemm, DoubleFixedDepthAN) { sweep_fixed_depth<double>(0); }
TEST(ComplexSmallGemm, DoubleFixedDepthAT) { sweep_fixed_depth<double>(1); }
TEST(ComplexSmallGemm, DoubleFixedDepthAC) { sweep_fixed_depth<double>(2); }
// clang-format on

// ---- every split of C into column blocks and row groups ----

// Column counts whose blocks of four, two and one all occur (5 = 4 + 1, 6 = 4 + 2, 7 = 4 + 2 + 1,
// 9 = 4 + 4 + 1), against every row count up to 11 (whole pairs of row groups, a single group and
// an odd last row), in all nine operand cases and both forms, with C on and off 16-byte
// boundaries and gaps between the columns.
template <class R>
void sweep_blocks() {
  vt::Rng rng(41);
  const i64 ns[] = {2, 5, 6, 7, 9};
  const int depths[] = {1, 2, 6, 10};
  const cplx<R> alphas[] = {{1, 0}, {R(-0.6), R(0.8)}};
  unsigned counter = 0;
  for (int cs = 0; cs < 9; ++cs)
    for (int K : depths)
      for (i64 n : ns)
        for (i64 m = 1; m <= 11; ++m) {
          call<R> p;
          p.ta = letter(cs % 3, counter);
          p.tb = letter(cs / 3, counter / 2);
          p.m = m;
          p.n = n;
          p.k = K;
          p.alpha = alphas[counter % 2];
          p.where = placements[counter % 5];
          p.entry = counter % 3 ? K : 0;
          ++counter;
          ASSERT_TRUE(run(p, rng));
        }
}

TEST(ComplexSmallGemm, SingleColumnBlocksAndRowGroups) { sweep_blocks<float>(); }
TEST(ComplexSmallGemm, DoubleColumnBlocksAndRowGroups) { sweep_blocks<double>(); }

// ---- special alpha and beta, every depth 0 .. 12 through the dispatcher ----

template <class R>
void sweep_scalars() {
  vt::Rng rng(77);
  const R nan = nan_v<R>;
  const cplx<R> alphas[] = {{1, 0}, {0, 0}, {-R(0), 0}, {R(0.5), R(0.25)}, {nan, 0}, {0, nan}, {R(2), 0}};
  const cplx<R> betas[] = {{1, 0}, {1, -R(0)}, {0, 0}, {-R(0), -R(0)}, {R(0.5), R(-2)}, {1, nan}, {nan, 0}, {2, 0}};
  const i64 shapes[][2] = {{1, 1}, {3, 2}, {4, 5}, {9, 3}};
  unsigned counter = 0;
  for (const cplx<R>& alpha : alphas)
    for (const cplx<R>& beta : betas)
      for (i64 k = -1; k <= 12; ++k)
        for (const auto& mn : shapes) {
          call<R> p;
          p.ta = letter(counter % 3, counter / 9);
          p.tb = letter(counter / 3 % 3, counter / 9 + 1);
          p.m = mn[0];
          p.n = mn[1];
          p.k = k;
          p.alpha = alpha;
          p.beta = beta;
          p.where = placements[counter % 5];
          ++counter;
          ASSERT_TRUE(run(p, rng, true));
        }
}

TEST(ComplexSmallGemm, SingleSpecialScalars) { sweep_scalars<float>(); }
TEST(ComplexSmallGemm, DoubleSpecialScalars) { sweep_scalars<double>(); }

// ---- a kernel called with a depth other than its own ----

template <class R>
void sweep_other_depths() {
  vt::Rng rng(5);
  const cplx<R> alphas[] = {{1, 0}, {R(2.5), R(-1)}};
  const cplx<R> betas[] = {{1, 0}, {0, 0}, {R(3), R(0.5)}};
  const i64 shapes[][2] = {{1, 1}, {5, 3}};
  unsigned counter = 0;
  for (int K = 1; K <= 10; ++K)
    for (i64 k = 0; k <= 12; ++k) {
      if (k == K) continue;
      for (const cplx<R>& alpha : alphas)
        for (const cplx<R>& beta : betas)
          for (const auto& mn : shapes) {
            call<R> p;
            p.ta = letter(counter % 3, counter);
            p.tb = letter(counter / 3 % 3, counter / 2);
            p.m = mn[0];
            p.n = mn[1];
            p.k = k;
            p.alpha = alpha;
            p.beta = beta;
            p.where = placements[counter % 5];
            p.entry = K;
            ++counter;
            ASSERT_TRUE(run(p, rng));
          }
    }
}

TEST(ComplexSmallGemm, SingleKernelOtherDepth) { sweep_other_depths<float>(); }
TEST(ComplexSmallGemm, DoubleKernelOtherDepth) { sweep_other_depths<double>(); }

// ---- against the reference BLAS ----

template <class R>
void compare_reference() {
  auto ref = oracle::get<typename api<R>::kernel_t>(oracle::lib::ref64, api<R>::oracle_name);
  using C = typename api<R>::C;
  vt::Rng rng(99);
  const R eps = std::numeric_limits<R>::epsilon();
  const i64 sizes[] = {1, 3, 10};
  const cplx<R> alphas[] = {{1, 0}, {R(0.7), R(-0.3)}, {0, 0}};
  const cplx<R> betas[] = {{1, 0}, {0, 0}, {R(-0.5), R(2)}};
  unsigned counter = 0;
  for (int cs = 0; cs < 9; ++cs)
    for (i64 k = 0; k <= 12; ++k)
      for (i64 m : sizes)
        for (i64 n : sizes) {
          call<R> p;
          p.ta = letter(cs % 3, counter);
          p.tb = letter(cs / 3, counter / 2);
          p.m = m;
          p.n = n;
          p.k = k;
          p.alpha = alphas[counter % 3];
          p.beta = betas[counter / 3 % 3];
          p.where = placements[counter % 2];  // element-aligned: the reference needs it
          ++counter;
          operands<R> o(p, k);
          o.fill(rng, false);
          const std::vector<R> c0 = o.c.values();
          std::vector<R> expect = c0;
          ref(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha,
              reinterpret_cast<const C*>(o.a.data()), &o.lda, reinterpret_cast<const C*>(o.b.data()), &o.ldb,
              &p.beta, reinterpret_cast<C*>(expect.data()), &o.ldc, 1, 1);
          invoke(p, o);
          ASSERT_TRUE(o.c.canaries_intact()) << describe(p);
          const R amag = std::fabs(p.alpha.re) + std::fabs(p.alpha.im);
          const R bmag = std::fabs(p.beta.re) + std::fabs(p.beta.im);
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) {
              R mag = 0;
              for (i64 l = 0; l < k; ++l) {
                const cplx<R> av = o.A(i, l), bv = o.B(l, j);
                mag += (std::fabs(av.re) + std::fabs(av.im)) * (std::fabs(bv.re) + std::fabs(bv.im));
              }
              const i64 e = i + j * o.ldc;
              const R cmag = std::fabs(c0[2 * e]) + std::fabs(c0[2 * e + 1]);
              const R bound = 4 * (k + 3) * eps * (amag * mag + bmag * cmag) + std::numeric_limits<R>::min();
              for (int part = 0; part < 2; ++part)
                ASSERT_LE(std::fabs(operands<R>::get(o.c.data() + 2 * e + part) - expect[2 * e + part]), bound)
                    << "C(" << i << "," << j << ") part " << part << " " << describe(p);
            }
        }
}

TEST(ComplexSmallGemm, SingleMatchesReference) { compare_reference<float>(); }
TEST(ComplexSmallGemm, DoubleMatchesReference) { compare_reference<double>(); }

// ---- worked examples and what is not read ----

template <class R>
void worked_examples() {
  using C = typename api<R>::C;
  const i64 one = 1, two = 2;
  // alpha = (1, 2^-p) is not 1: the scaled form adds the sum to C last. With C = 2^p and the two
  // products 1 and 1, the running form would lose both (2^p + 1 rounds back to 2^p).
  const R big = std::ldexp(R(1), std::numeric_limits<R>::digits);
  {
    const C a[2] = {{1, 0}, {1, 0}}, b[2] = {{1, 0}, {1, 0}};
    const C alpha_one{1, -R(0)}, beta{1, 0};
    C c{big, 0};
    kernel<R>(2)("N", "N", &one, &one, &two, &alpha_one, a, &one, b, &two, &beta, &c, &one, 1, 1);
    EXPECT_BITEQ(c.re, big);
    const C alpha_two{2, 0};
    c = {big, 0};
    kernel<R>(2)("N", "N", &one, &one, &two, &alpha_two, a, &one, b, &two, &beta, &c, &one, 1, 1);
    EXPECT_BITEQ(c.re, big + 4);
  }
  // Both operands conjugated before the product: a = (0, 1), b = (0, -1) gives
  // conj(a)*conj(b) = (0,-1)*(0,1) = (1, -0 + 0) = (1, +0), where conj(a*b) = conj((1, 0)) = (1, -0).
  {
    const C a{0, 1}, b{0, -1}, alpha{1, 0}, beta{1, 0};
    C c{0, -R(0)};
    kernel<R>(1)("C", "c", &one, &one, &one, &alpha, &a, &one, &b, &one, &beta, &c, &one, 1, 1);
    EXPECT_BITEQ(c.re, R(1));
    EXPECT_BITEQ(c.im, R(0));
  }
  // m = 0 or n = 0: alpha, beta, A, B and C are not read (null); the dimensions are.
  {
    const i64 zero = 0, five = 5, four = 4;
    for (int K = 1; K <= 10; ++K)
      kernel<R>(K)("N", "T", &zero, &five, &four, nullptr, nullptr, &five, nullptr, &five, nullptr, nullptr, &five,
                   1, 1);
    api<R>::dispatcher()("C", "C", &five, &zero, &four, nullptr, nullptr, &five, nullptr, &five, nullptr, nullptr,
                         &five);
  }
  // alpha = 0, beta = 1: A and B (null) are not read and C stays.
  {
    const C alpha{-R(0), 0}, beta{1, -R(0)};
    const i64 three = 3, k = 4;
    C c[9];
    for (int e = 0; e < 9; ++e) c[e] = {R(e), nan_v<R>};
    api<R>::dispatcher()("N", "N", &three, &three, &k, &alpha, nullptr, &three, nullptr, &three, &beta, c, &three);
    for (int e = 0; e < 9; ++e) EXPECT_BITEQ(c[e].re, R(e));
  }
}

TEST(ComplexSmallGemm, SingleWorkedExamples) { worked_examples<float>(); }
TEST(ComplexSmallGemm, DoubleWorkedExamples) { worked_examples<double>(); }

// ---- every byte as an option letter ----

// N and n mean as stored, C and c conjugate transposed; every other byte of either option,
// letters, digits, controls and bytes above 0x7f included, reads as T. A square product whose
// five forms below give different results shows which form each byte chose, through the
// dispatcher and a kernel alike.
template <class R>
void letter_bytes() {
  using C = cplx<R>;
  vt::Rng rng(23);
  const i64 n = 3;
  C a[9], b[9], c0[9];
  rng.fill(a, 9);
  rng.fill(b, 9);
  rng.fill(c0, 9);
  const C alpha{R(0.75), R(-0.5)}, beta{1, 0};
  auto product = [&](char ta, char tb, int entry) {
    std::vector<R> c(reinterpret_cast<const R*>(c0), reinterpret_cast<const R*>(c0) + 18);
    C* cp = reinterpret_cast<C*>(c.data());
    if (entry == 0)
      api<R>::dispatcher()(&ta, &tb, &n, &n, &n, &alpha, a, &n, b, &n, &beta, cp, &n);
    else
      kernel<R>(entry)(&ta, &tb, &n, &n, &n, &alpha, a, &n, b, &n, &beta, cp, &n, 1, 1);
    return c;
  };
  for (int entry : {0, 3}) {
    const std::vector<R> as_stored = product('N', 'N', entry);
    const std::vector<R> a_form[2] = {product('T', 'N', entry), product('C', 'N', entry)};
    const std::vector<R> b_form[2] = {product('N', 'T', entry), product('N', 'C', entry)};
    for (int f = 0; f < 2; ++f) {
      ASSERT_NE(as_stored, a_form[f]);
      ASSERT_NE(as_stored, b_form[f]);
    }
    ASSERT_NE(a_form[0], a_form[1]);
    ASSERT_NE(b_form[0], b_form[1]);
    for (int byte = 0; byte < 256; ++byte) {
      const char ch = static_cast<char>(byte);
      const bool plain = ch == 'N' || ch == 'n', conj = ch == 'C' || ch == 'c';
      const std::vector<R>& want_a = plain ? as_stored : a_form[conj];
      const std::vector<R>& want_b = plain ? as_stored : b_form[conj];
      const std::vector<R> got_a = product(ch, 'N', entry), got_b = product('N', ch, entry);
      for (int e = 0; e < 18; ++e) {
        ASSERT_BITEQ(got_a[e], want_a[e]) << "transa byte " << byte << " entry " << entry;
        ASSERT_BITEQ(got_b[e], want_b[e]) << "transb byte " << byte << " entry " << entry;
      }
    }
  }
}

TEST(ComplexSmallGemm, SingleLetterBytes) { letter_bytes<float>(); }
TEST(ComplexSmallGemm, DoubleLetterBytes) { letter_bytes<double>(); }

}  // namespace
