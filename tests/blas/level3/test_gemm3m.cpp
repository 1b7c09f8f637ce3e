// The three-multiplication complex GEMM of both precisions and its plane packers.
//
// - Packers: bit for bit against the element-by-element model (real parts and imaginary parts
//   copied, the imaginary sign bit flipped for C, sum = stored real + stored imaginary, one rounded
//   addition), A and B members identical, nothing written outside the planes.
// - Engine path (feature answer 0, the plain real kernel set): bit for bit against a model of the
//   products on full register panels: each product-plane element is a chain over the 128-deep
//   blocks, each block sum formed from +0 over its steps padded to a multiple of 4 with zeros, the
//   first stored and the later added; then the merge variant of alpha and beta.
// - Both paths: the reference zgemm_/cgemm_ (64-bit integers) over the nine letter pairs in lower
//   case, to 8*(k+3)*u*|alpha|*sum(|Re a|+|Im a|)(|Re b|+|Im b|) + 8*u*|beta||C|, and OpenBLAS's
//   zgemm3m_/cgemm3m_ (32-bit integers) to twice that.
// - Scaling cases, thresholds, beta 1+0i with infinities, refused blocks (the result is the complex
//   entry's, bit for bit, nothing stays allocated) and the engine's refused scratch.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/gemm3m.h"
#include "test_gemm3m_support.hpp"

namespace {

using vt::i64;

template <class C>
using gemm_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const C*, const C*, const i64*,
                     const C*, const i64*, const C*, C*, const i64*);
template <class R, class C>
using packer_fn = void(i64, i64, const C*, i64, i64, i64, R*, R*, R*);

struct dbl {
  using R = double;
  using C = vek_complex16;
  static constexpr const char* name = "z";
  static constexpr i64 mr = 4;
  static gemm_fn<C>* entry() { return VEK_FN(vek_blas_qj_xzgemm3m); }
  static gemm_fn<C>* complex_entry() { return VEK_FN(vek_blas_qj_xzgemm); }
  static packer_fn<R, C>* packer(int side, char letter) {
    static const char* names[2][3] = {
        {"vek_blas_qj_zgemm3m_copyan", "vek_blas_qj_zgemm3m_copyat", "vek_blas_qj_zgemm3m_copyac"},
        {"vek_blas_qj_zgemm3m_copybn", "vek_blas_qj_zgemm3m_copybt", "vek_blas_qj_zgemm3m_copybc"}};
    return vt::fn<packer_fn<R, C>>(names[side][int(vt::op_of(letter))]);
  }
};
struct sgl {
  using R = float;
  using C = vek_complex8;
  static constexpr const char* name = "c";
  static constexpr i64 mr = 8;
  static gemm_fn<C>* entry() { return VEK_FN(vek_blas_qj_xcgemm3m); }
  static gemm_fn<C>* complex_entry() { return VEK_FN(vek_blas_qj_xcgemm); }
  static packer_fn<R, C>* packer(int side, char letter) {
    static const char* names[2][3] = {
        {"vek_blas_qj_cgemm3m_copyan", "vek_blas_qj_cgemm3m_copyat", "vek_blas_qj_cgemm3m_copyac"},
        {"vek_blas_qj_cgemm3m_copybn", "vek_blas_qj_cgemm3m_copybt", "vek_blas_qj_cgemm3m_copybc"}};
    return vt::fn<packer_fn<R, C>>(names[side][int(vt::op_of(letter))]);
  }
};

using g3t::emulated;
using g3t::Reset;
using g3t::same_value;

// A complex problem, compared with the reference to
// 8*(k+3)*u*|alpha|*sum(|Re a|+|Im a|)(|Re b|+|Im b|) (+ the beta term of the shared check).
template <class P>
struct problem : g3t::problem<typename P::C, typename P::C> {
  using base = g3t::problem<typename P::C, typename P::C>;
  using base::base;
  void expect_near_reference(const std::vector<typename P::C>& got) const { expect_near(got, this->reference(), 1); }
  // OpenBLAS's three-multiplication product (32-bit integers), the second oracle.
  std::vector<typename P::C> openblas3m() const {
    using C = typename P::C;
    using fn = void(const char*, const char*, const int*, const int*, const int*, const C*, const C*, const int*,
                    const C*, const int*, const C*, C*, const int*, size_t, size_t);
    auto* f = oracle::get<fn>(oracle::lib::openblas, sizeof(C) == 16 ? "zgemm3m_" : "cgemm3m_");
    std::vector<C> out = this->c;
    const int m = int(this->m), n = int(this->n), k = int(this->k), lda = int(this->lda), ldb = int(this->ldb),
              ldc = int(this->ldc);
    const char sa[2] = {this->ta, 0}, sb[2] = {this->tb, 0};
    f(sa, sb, &m, &n, &k, &this->alpha, this->a.data(), &lda, this->b.data(), &ldb, &this->beta, out.data(), &ldc, 1,
      1);
    return out;
  }
  // Within scale times the bound of want.
  void expect_near(const std::vector<typename P::C>& got, const std::vector<typename P::C>& want, double scale) const {
    const double u = std::numeric_limits<typename P::R>::epsilon();
    const double amag = std::fabs(this->alpha.re) + std::fabs(this->alpha.im);
    base::expect_near(got, want, [&](i64 i, i64 j) {
      double s = 0;
      for (i64 l = 0; l < this->k; ++l) {
        const auto x = this->op_a(i, l), y = this->op_b(l, j);
        s += (std::fabs(double(x.re)) + std::fabs(double(x.im))) * (std::fabs(double(y.re)) + std::fabs(double(y.im)));
      }
      return scale * 8 * double(this->k + 3) * u * amag * s;
    });
  }
};

template <class P>
class Gemm3m : public ::testing::Test {};
using types = ::testing::Types<dbl, sgl>;
TYPED_TEST_SUITE(Gemm3m, types, g3t::type_name);

// ---- packers ----

TYPED_TEST(Gemm3m, PackersFollowTheElementModel) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  const i64 ldx = 23;
  std::vector<C> x(size_t(ldx * 21));
  vt::Rng rng(7);
  rng.fill(x.data(), x.size());
  // Imaginary parts +0 and NaN, and an infinite real part, inside the addressed block.
  x[size_t(3 + ldx * 4)].im = 0;
  x[size_t(4 + ldx * 3)].im = std::numeric_limits<R>::quiet_NaN();
  x[size_t(5 + ldx * 5)].re = std::numeric_limits<R>::infinity();
  for (char letter : {'N', 'T', 'C'})
    for (i64 rows : {0, 1, 2, 3, 5, 8, 13})
      for (i64 cols : {0, 1, 4, 7})
        for (i64 r0 : {0, 3})
          for (i64 c0 : {0, 2}) {
            SCOPED_TRACE(std::string(1, letter) + " rows " + std::to_string(rows) + " cols " + std::to_string(cols) +
                         " r0 " + std::to_string(r0) + " c0 " + std::to_string(c0));
            const size_t count = size_t(rows * cols);
            vt::Guarded<R> out[2][3] = {{vt::Guarded<R>(count, 8), vt::Guarded<R>(count, 16), vt::Guarded<R>(count, 0)},
                                        {vt::Guarded<R>(count, 24), vt::Guarded<R>(count, 0), vt::Guarded<R>(count, 8)}};
            for (int side = 0; side < 2; ++side)
              P::packer(side, letter)(rows, cols, x.data(), ldx, r0, c0, out[side][0].data(), out[side][1].data(),
                                      out[side][2].data());
            for (i64 l = 0; l < cols; ++l)
              for (i64 e = 0; e < rows; ++e) {
                const C v = letter == 'N' ? x[size_t(r0 + e + ldx * (c0 + l))] : x[size_t(c0 + l + ldx * (r0 + e))];
                R im = v.im;
                if (letter == 'C') {  // the sign bit flipped, for zeros and NaN too
                  auto bits = std::bit_cast<std::conditional_t<sizeof(R) == 8, uint64_t, uint32_t>>(im);
                  bits ^= decltype(bits)(1) << (8 * sizeof(R) - 1);
                  im = std::bit_cast<R>(bits);
                }
                const R sum = v.re + im;
                const size_t q = size_t(e + rows * l);
                for (int side = 0; side < 2; ++side) {
                  ASSERT_BITEQ(out[side][0][q], v.re);
                  ASSERT_BITEQ(out[side][1][q], im);
                  ASSERT_TRUE(same_value(out[side][2][q], sum)) << e << "," << l;
                }
              }
            for (auto& side : out)
              for (auto& g : side) EXPECT_TRUE(g.canaries_intact());
          }
}

// ---- engine path against the model of the products ----

template <class P>
std::vector<typename P::C> engine_model(const problem<P>& p) {
  using R = typename P::R;
  using C = typename P::C;
  std::vector<C> out = p.c;
  const R ar = p.alpha.re, ai = p.alpha.im, br = p.beta.re, bi = p.beta.im;
  const bool a1 = ar == 1 && ai == 0, b0 = br == 0 && bi == 0, b1 = !b0 && br == 1 && bi == 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      R pl[3] = {0, 0, 0};
      for (i64 l0 = 0; l0 < p.k; l0 += 128) {
        const i64 kk = std::min<i64>(128, p.k - l0), kp = (kk + 3) / 4 * 4;
        R s[3] = {0, 0, 0};
        for (i64 l = 0; l < kp; ++l) {
          R xa[3] = {0, 0, 0}, xb[3] = {0, 0, 0};
          if (l < kk) {
            const C x = p.op_a(i, l0 + l), y = p.op_b(l0 + l, j);
            xa[0] = x.re, xa[1] = x.im, xa[2] = x.re + x.im;
            xb[0] = y.re, xb[1] = y.im, xb[2] = y.re + y.im;
          }
          for (int q = 0; q < 3; ++q) s[q] = s[q] + xa[q] * xb[q];
        }
        for (int q = 0; q < 3; ++q) pl[q] = l0 == 0 ? s[q] : pl[q] + s[q];
      }
      const R rr = pl[0] - pl[1], ii = (pl[2] - pl[0]) - pl[1];
      C& x = out[size_t(i + p.ldc * j)];
      const C old = x;
      if (b0)
        x = a1 ? C{rr, ii} : C{ar * rr - ai * ii, ai * rr + ar * ii};
      else if (b1)
        x = a1 ? C{old.re + rr, old.im + ii} : C{(old.re + ar * rr) - ai * ii, (old.im + ai * rr) + ar * ii};
      else {
        const R cr = br * old.re - bi * old.im, ci = bi * old.re + br * old.im;
        x = a1 ? C{cr + rr, ci + ii} : C{(cr + ar * rr) - ai * ii, (ci + ai * rr) + ar * ii};
      }
    }
  return out;
}

template <class C>
std::vector<C> scalars() {
  return {C{1, 0}, C{0.75, -0.5}, C{0, 0}, C{-0.0, 0}, C{0, 1}};
}

TYPED_TEST(Gemm3m, EnginePathIsTheModelOnFullPanels) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  vt::ScopedCpu cpu(2, 0);
  const i64 m = 3 * P::mr, n = 12, k = 140;  // two depth blocks: 128 and 12 (padded to 12)
  for (const char* letters : {"nn", "nt", "nc", "tn", "tt", "tc", "cn", "ct", "cc"})
    for (C alpha : {C{1, 0}, C{0.75, -0.5}})
      for (C beta : {C{0, 0}, C{1, 0}, C{-0.5, 0.25}}) {
        vt::NoLeakedBlocks no_leak;
        const problem<P> p(letters[0], letters[1], m, n, k, alpha, beta, 11);
        SCOPED_TRACE(p.describe());
        const auto got = p.run(P::entry());
        const auto want = engine_model(p);
        for (size_t e = 0; e < got.size(); ++e) {
          ASSERT_TRUE(same_value(got[e].re, want[e].re) && same_value(got[e].im, want[e].im))
              << "element " << e << " got (" << got[e].re << "," << got[e].im << ") model (" << want[e].re << ","
              << want[e].im << ")";
        }
      }
}

// ---- both paths against the reference ----

TYPED_TEST(Gemm3m, BothPathsMatchTheReference) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const char* letters : {"nn", "nt", "nc", "tn", "tt", "tc", "cn", "ct", "cc"})
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{9, 9, 9}, {17, 10, 33}, {37, 29, 130}}) {
        for (C beta : {C{0, 0}, C{1, 0}, C{0.5, -1}}) {
          vt::NoLeakedBlocks no_leak;
          const problem<P> p(letters[0], letters[1], m, n, k, C{0.75, 0.5}, beta, uint64_t(m * n + k));
          SCOPED_TRACE("haskql " + std::to_string(haskql));
          const auto got = p.run(P::entry());
          p.expect_near_reference(got);
          p.expect_near(got, p.openblas3m(), 2);  // two results, each within the bound
        }
      }
  }
}

TYPED_TEST(Gemm3m, BlockEdges) {
  using P = TypeParam;
  using C = typename P::C;
  if (emulated()) GTEST_SKIP() << "large shapes run in the native builds";
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    vt::NoLeakedBlocks no_leak;
    SCOPED_TRACE("haskql " + std::to_string(haskql));
    const problem<P> p(haskql ? 't' : 'n', haskql ? 'c' : 'n', 1001, 1001, 129, C{-0.5, 1}, C{0.25, 0.5}, 5);
    p.expect_near_reference(p.run(P::entry()));
  }
}

// min(m, n, k) = 8 goes whole to the complex entry; 9 takes the three products.
TYPED_TEST(Gemm3m, ThresholdOfNine) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{8, 20, 20}, {20, 8, 20}, {20, 20, 8}, {5, 3, 1}}) {
    const problem<P> p('n', 'c', m, n, k, C{0.75, 0.5}, C{0.5, -1}, 3);
    SCOPED_TRACE(p.describe());
    const auto got = p.run(P::entry()), want = p.run(P::complex_entry());
    for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
  }
  const problem<P> p('n', 'c', 9, 20, 20, C{0.75, 0.5}, C{0.5, -1}, 3);
  p.expect_near_reference(p.run(P::entry()));
}

// k = 0 or alpha = 0: beta 1+0i leaves C (infinities and NaN included) as it is, beta 0 stores
// zeros, any other beta scales as (br*cr - bi*ci, bi*cr + br*ci).
TYPED_TEST(Gemm3m, ScalingOnly) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  Reset reset;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  for (auto [k, alpha] : {std::pair<i64, C>{0, C{1, 0}}, {20, C{0, 0}}, {20, C{-0.0, 0}}})
    for (C beta : {C{1, 0}, C{0, 0}, C{-0.0, 0}, C{0.5, -2}}) {
      vt::NoLeakedBlocks no_leak;
      problem<P> p('n', 'n', 12, 10, k, alpha, beta, 9);
      p.c[3] = C{inf, 0};
      p.c[5] = C{nan, 1};
      const i64 before = vek_core_test_allocations();
      const auto got = p.run(P::entry());
      EXPECT_EQ(vek_core_test_allocations(), before);
      for (size_t e = 0; e < got.size(); ++e) {
        const C x = p.c[e];
        C want = x;
        if (beta.re == 0 && beta.im == 0)
          want = C{0, 0};
        else if (!(beta.re == 1 && beta.im == 0))
          want = C{beta.re * x.re - beta.im * x.im, beta.im * x.re + beta.re * x.im};
        const i64 i = i64(e) % p.ldc;
        if (i >= p.m) want = x;
        ASSERT_TRUE(same_value(got[e].re, want.re) && same_value(got[e].im, want.im)) << e;
      }
    }
  // m or n not positive: nothing touched, nothing allocated.
  problem<P> p('n', 'n', 12, 10, 10, C{1, 0}, C{0, 0}, 9);
  for (auto [m, n] : {std::pair<i64, i64>{0, 10}, {12, 0}, {-1, 10}}) {
    std::vector<C> out = p.c;
    P::entry()("N", "N", &m, &n, &p.k, &p.alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &p.beta, out.data(), &p.ldc);
    for (size_t e = 0; e < out.size(); ++e) ASSERT_BITEQ(out[e], p.c[e]);
  }
}

// beta 1+0i adds to C on both paths: an infinite real part of C gives no NaN imaginary part.
TYPED_TEST(Gemm3m, BetaOneAddsWithoutMultiplying) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (C alpha : {C{1, 0}, C{0.5, 0.5}}) {
      problem<P> p('n', 'n', 12, 12, 12, alpha, C{1, 0}, 4);
      p.c[0] = C{std::numeric_limits<R>::infinity(), 0};
      const auto got = p.run(P::entry());
      EXPECT_EQ(got[0].re, std::numeric_limits<R>::infinity()) << haskql;
      EXPECT_FALSE(std::isnan(got[0].im)) << haskql;
      p.c[0] = C{0, 0};
      p.expect_near_reference(p.run(P::entry()));
    }
  }
}

// A refused or missing work block sends the whole call to the complex entry: its bits, and
// nothing left allocated. A refused engine scratch still completes the product.
TYPED_TEST(Gemm3m, RefusedBlocks) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  const problem<P> p('t', 'n', 20, 18, 30, C{0.75, 0.5}, C{0.5, -1}, 21);
  const auto want = p.run(P::complex_entry());
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (int nth = 0; nth <= 3; ++nth) {
      SCOPED_TRACE("haskql " + std::to_string(haskql) + " block " + std::to_string(nth));
      vt::NoLeakedBlocks no_leak;
      const i64 before = vek_core_test_allocations();
      const auto got = g3t::refusing(nth, [&] { return p.run(P::entry()); });
      EXPECT_GT(vek_core_test_allocations(), before);
      for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
    }
    {  // the blocks asked for: A, B and product planes at alignment 128
      const i64 before = vek_core_test_allocations();
      p.run(P::entry());
      using R = typename P::R;
      const i64 r = sizeof(R);
      if (haskql == 0) {
        const i64 ab = sizeof(R) == 8 ? 1028096 : 516096;  // the engine's A and B panel bytes
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 3 * ab + 384);
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 2), 3 * ab + 384);
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 3), 1000 * 3 * r * (p.n + 4));
      } else {
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 3 * 1000 * 128 * r);
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 2), 3 * 1000 * 128 * r);
        EXPECT_EQ(vek_core_test_allocation_bytes(before + 3), 1000 * 3 * r * p.n);
      }
      for (int q = 1; q <= 3; ++q) EXPECT_EQ(vek_core_test_allocation_alignment(before + q), 128);
    }
  }
  {  // the engine's own scratch refused (the fourth block): the engine completes the product
    vt::ScopedCpu cpu(2, 0);
    vt::NoLeakedBlocks no_leak;
    const auto got = g3t::refusing(4, [&] { return p.run(P::entry()); });
    p.expect_near_reference(got);
  }
}

// Letters outside N, T, C read as C on both paths.
TYPED_TEST(Gemm3m, OtherLettersAreTheConjugateTranspose) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    problem<P> p('x', 'y', 16, 12, 20, C{0.75, 0.5}, C{0.5, -1}, 8);
    const auto got = p.run(P::entry());
    p.ta = 'c';
    p.tb = 'c';
    const auto want = p.run(P::entry());
    for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
  }
}

}  // namespace
