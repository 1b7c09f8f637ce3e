// The real-by-complex GEMM of both precisions (dz: double, sc: single): A real, B and C complex.
//
// - Copies, merges, interleave and split, scaling and the plain product: bit for bit against
//   scalar models of their orders (any NaN matching any NaN).
// - Buffers: the sizes, alignments and plane and area offsets; all outputs null when refused.
// - The entry: the reference zgemm_/cgemm_ (64-bit integers) with A promoted to complex (+0
//   imaginary parts), to 8*(k+1)*u*|A|(|Re alpha*B| + |Im alpha*B|) + 8*u*|beta||C|; the
//   two-plane method bit for bit against the model of the engine's products on full register
//   panels (per element a chain over 128-deep chunks, each from +0 over its steps padded to a
//   multiple of 4) and the merge; refused blocks give the plain routine's bits, nothing stays
//   allocated; the column-pair method (very tall C) in the native builds only.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/gemm3m.h"
#include "test_gemm3m_support.hpp"

namespace {

using vt::i64;

// Entry and plain product share this signature, so problem::run can drive either one with the same
// arguments. A is passed as R while alpha, B, beta and C are complex; sizes and leading dimensions
// go by pointer as 64-bit integers.
template <class R, class C>
using dz_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const C*, const R*, const i64*,
                   const C*, const i64*, const C*, C*, const i64*);
// Pastes the type letters q into the kernel names so that one test body serves both precisions.
// The entry differs from the other names by the x before the letters. Accessors ending in 1 work
// on a buffer with real and imaginary columns interleaved, those ending in 2 on two separate
// planes.
#define DZ_NAMES(q, R, C)                                                                                      \
  static dz_fn<R, C>* entry() { return VEK_FN(vek_blas_qj_x##q##gemm); }                                       \
  static dz_fn<R, C>* pst() { return VEK_FN(vek_blas_qj_##q##gemm_pst); }                                      \
  static auto* mscale() { return VEK_FN(vek_blas_qj_##q##gemm_mscale); }                                       \
  static auto* copyb1() { return VEK_FN(vek_blas_qj_##q##gemm1_copyb); }                                       \
  static auto* copyb2() { return VEK_FN(vek_blas_qj_##q##gemm_copyb); }                                        \
  static auto* merge1() { return VEK_FN(vek_blas_qj_##q##gemm1_copyc_b_bwd); }                                 \
  static auto* merge2() { return VEK_FN(vek_blas_qj_##q##gemm2_copyc_b_bwd); }                                 \
  static auto* bwd() { return VEK_FN(vek_blas_qj_##q##gemm_copyc_bwd); }                                       \
  static auto* fwd() { return VEK_FN(vek_blas_qj_##q##gemm_copyc_fwd); }                                       \
  static auto* getbufs_c() { return VEK_FN(vek_blas_qj_##q##gemm_getbufs_c); }                                 \
  static auto* getbufs() { return VEK_FN(vek_blas_qj_##q##gemm_getbufs); }                                     \
  static auto* freebufs() { return VEK_FN(vek_blas_qj_##q##gemm_freebufs); }

// Traits of the double run. mr sizes the shape that must consist of full register panels (2*mr
// rows), and mb is the row count of a plane in the buffer and block-edge tests. If the kernels'
// panel or block size changes, these must follow, or the exact comparisons lose their ground.
struct dbl {
  using R = double;
  using C = vek_complex16;
  static constexpr const char* name = "dz";
  static constexpr i64 mr = 4, mb = 500;
  DZ_NAMES(dz, double, vek_complex16)
};
// Single precision doubles mr and mb, so the byte sizes agree with double: 500 rows of 8 bytes and
// 1000 rows of 4 bytes both make 4000 bytes per plane column.
struct sgl {
  using R = float;
  using C = vek_complex8;
  static constexpr const char* name = "sc";
  static constexpr i64 mr = 8, mb = 1000;
  DZ_NAMES(sc, float, vek_complex8)
};

using g3t::emulated;
using g3t::is;
using g3t::Reset;
using g3t::same_complex;
using g3t::same_value;

// The models' arithmetic: s*x in the scaling order, real times complex, part-wise sums.
template <class C>
C scaled(C s, C x) {
  // All four products are formed even when s is 1+0i, so an infinite part of x turns the other
  // part into NaN: with x = 0+inf i, the real part is 1*0 - 0*inf. Callers that expect a shortcut
  // must test for it before calling.
  return C{s.re * x.re - s.im * x.im, s.im * x.re + s.re * x.im};
}
template <class R, class C>
C times(R a, C t) {
  // A is real, so each part is multiplied on its own and there are no zero cross terms: 2 times
  // (1, inf) gives (2, inf), where a complex product with +0 as imaginary part would give NaN in
  // the real part.
  return C{a * t.re, a * t.im};
}
template <class C>
C plus(C x, C y) {
  return C{x.re + y.re, x.im + y.im};
}
// A real-by-complex problem, compared with the reference (A promoted) to
// 8*(k+1)*u*sum |a|(|Re alpha*b| + |Im alpha*b| + 4u|alpha||b|) (+ the beta term of the shared check).
template <class P>
struct problem : g3t::problem<typename P::R, typename P::C> {
  using base = g3t::problem<typename P::R, typename P::C>;
  using base::base;
  // Supplies the product's share of the error bound for one element of C; the base class does the
  // comparison and adds the beta term.
  void expect_near_reference(const std::vector<typename P::C>& got) const {
    // epsilon is the spacing of numbers just above 1, twice the largest relative error of rounding
    // to nearest, so the bound is that much looser than one written with the unit roundoff.
    const double u = std::numeric_limits<typename P::R>::epsilon();
    const auto& al = this->alpha;
    base::expect_near_reference(got, [&](i64 i, i64 j) {
      double s = 0;
      for (i64 l = 0; l < this->k; ++l) {
        const auto x = this->op_b(l, j);
        // Formed in double for both precisions, so for float the bound is hardly touched by
        // rounding of its own.
        const double tr = double(al.re) * x.re - double(al.im) * x.im, ti = double(al.re) * x.im + double(al.im) * x.re;
        // The last term covers cancellation in alpha*b. With alpha = 1+1i and b = 1+1i the real
        // part is 1 - 1 = 0, yet the rounding errors of its two products scale with |alpha||b|,
        // not with the result.
        const double t = std::fabs(tr) + std::fabs(ti) +
                         4 * u * (std::fabs(al.re) + std::fabs(al.im)) * (std::fabs(x.re) + std::fabs(x.im));
        s += std::fabs(double(this->op_a(i, l))) * t;
      }
      // The factor grows with k because the rounding errors of a k-term sum add up. For k = 0 the
      // sum s is zero, which leaves just the beta term of the shared check.
      return 8 * double(this->k + 1) * u * s;
    });
  }
};

// ---- models ----

// The plain product's three forms.
template <class P>
std::vector<typename P::C> pst_model(const problem<P>& p) {
  using R = typename P::R;
  using C = typename P::C;
  // Starting from the input C keeps the padding rows between m and ldc in the expected result, so
  // a comparison over the whole vector also catches writes below row m.
  std::vector<C> out = p.c;
  auto at = [&](i64 i, i64 j) -> C& { return out[size_t(i + p.ldc * j)]; };
  const bool ta = vt::transposed(p.ta), b0 = is(p.beta, 0, 0), b1 = is(p.beta, 1, 0);
  const auto tb = vt::op_of(p.tb);
  if (p.n <= 0) return out;
  // The form depends on both letters: a transposed A still takes the axpy form when B is
  // conjugate-transposed. The dot forms further down see a transposed A with B plain or
  // transposed.
  if (!ta || tb == vt::op::c) {  // axpy form
    // Beta is applied to all of C before any product is added. Zero is assigned, not multiplied,
    // so NaN in C disappears; one is skipped, so 0+inf i stays as it is.
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i)
        if (b0)
          at(i, j) = C{0, 0};
        else if (!b1)
          at(i, j) = scaled(p.beta, at(i, j));
    for (i64 j = 0; j < p.n; ++j) {
      i64 l = 0;
      // The grouping by eight applies to an untransposed A. With A transposed and B conjugated, l
      // stays 0 and the loop after this one adds the terms singly.
      if (!ta)
        for (; l + 8 <= p.k; l += 8)
          for (i64 i = 0; i < p.m; ++i) {
            // The order of the sum is part of the expected bits: the first four terms are added to
            // C one by one, the last four are summed among themselves, and that sum is added at
            // the end. For k = 9, l = 0 to 7 go this way and l = 8 goes to the loop below.
            C q[8];
            for (int r = 0; r < 8; ++r) q[r] = times(p.op_a(i, l + r), scaled(p.alpha, p.op_b(l + r, j)));
            at(i, j) = plus(plus(plus(plus(plus(at(i, j), q[0]), q[1]), q[2]), q[3]), plus(plus(plus(q[4], q[5]), q[6]), q[7]));
          }
      for (; l < p.k; ++l)
        for (i64 i = 0; i < p.m; ++i) at(i, j) = plus(at(i, j), times(p.op_a(i, l), scaled(p.alpha, p.op_b(l, j))));
    }
    return out;
  }
  // Beta zero with a transposed B selects the blocked form, where all rows use one running sum
  // over l. Blocks must therefore carry the sum across their edges and not restart it.
  const bool blocked = tb == vt::op::t && b0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      C s{0, 0};
      // For m = 3, rows 0 and 1 form a pair and row 2 is left over; for m = 4, row 3 is odd and
      // belongs to a pair. m = 1 has just the unpaired row.
      if (blocked || i + 1 < p.m || i % 2 == 1) {  // paired rows (and every row of the blocked form)
        for (i64 l = 0; l < p.k; ++l) s = plus(s, times(p.op_a(i, l), p.op_b(l, j)));
      } else {  // the unpaired last row
        C q[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
        i64 l = 0;
        // Four interleaved sums are collected first, then joined from left to right, and the rest
        // is added singly. For k = 7, l = 0 to 3 fill q[0] to q[3] and l = 4 to 6 follow one at a
        // time; a single chain would round differently.
        for (; l + 4 <= p.k; l += 4)
          for (int r = 0; r < 4; ++r) q[r] = plus(q[r], times(p.op_a(i, l + r), p.op_b(l + r, j)));
        s = plus(plus(plus(q[0], q[1]), q[2]), q[3]);
        for (; l < p.k; ++l) s = plus(s, times(p.op_a(i, l), p.op_b(l, j)));
      }
      // Here alpha multiplies the finished sum, not the elements of B as in the axpy form. Beta
      // one also goes through scaled, so an element 0+inf i of C becomes NaN in its real part,
      // while the axpy form leaves it alone.
      at(i, j) = b0 ? scaled(p.alpha, s) : plus(scaled(p.beta, at(i, j)), scaled(p.alpha, s));
    }
  return out;
}

// The two-plane method on full register panels.
template <class P>
std::vector<typename P::C> two_plane_model(const problem<P>& p) {
  using R = typename P::R;
  using C = typename P::C;
  std::vector<C> out = p.c;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      R w[2] = {0, 0};
      for (i64 l0 = 0; l0 < p.k; l0 += 128) {
        // kp rounds the chunk up to a multiple of 4. For k = 133 the chunks have 128 and 5 steps,
        // and the second is run as 8 with zeros for the three extra steps.
        const i64 kk = std::min<i64>(128, p.k - l0), kp = (kk + 3) / 4 * 4;
        R s[2] = {0, 0};
        for (i64 l = 0; l < kp; ++l) {
          R x = 0, t[2] = {0, 0};
          if (l < kk) {
            x = p.op_a(i, l0 + l);
            const C y = p.op_b(l0 + l, j);
            // Alpha 1+0i copies the parts of B unmultiplied, so an infinite imaginary part does
            // not reach the real plane as 0*inf.
            if (is(p.alpha, 1, 0))
              t[0] = y.re, t[1] = y.im;
            else
              t[0] = p.alpha.re * y.re - p.alpha.im * y.im, t[1] = p.alpha.re * y.im + p.alpha.im * y.re;
          }
          for (int q = 0; q < 2; ++q) s[q] = s[q] + x * t[q];
        }
        // The first chunk sets the plane and later ones are added to it as finished sums. A single
        // chain over all of k would round differently once k exceeds 128.
        for (int q = 0; q < 2; ++q) w[q] = l0 == 0 ? s[q] : w[q] + s[q];
      }
      C& x = out[size_t(i + p.ldc * j)];
      // The merge has three cases: zero overwrites C, one adds without multiplying, anything else
      // scales C first and then adds the plane. Beta*C is complete before w is added, and that
      // order is needed for equal bits.
      const R br = p.beta.re, bi = p.beta.im;
      if (br == 0 && bi == 0)
        x = C{w[0], w[1]};
      else if (br == 1 && bi == 0)
        x = C{x.re + w[0], x.im + w[1]};
      else
        x = C{(br * x.re - bi * x.im) + w[0], (br * x.im + bi * x.re) + w[1]};
    }
  return out;
}

// Holds no state; the type parameter supplies the element types, block sizes and routines, so each
// test below runs once for dbl and once for sgl.
template <class P>
class Dzgemm : public ::testing::Test {};
using types = ::testing::Types<dbl, sgl>;
TYPED_TEST_SUITE(Dzgemm, types, g3t::type_name);

// ---- scaling ----

TYPED_TEST(Dzgemm, ScalingHasNoShortcutForOne) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  for (C beta : {C{1, 0}, C{0, 0}, C{-0.0, 0}, C{nan, 0}, C{0.5, -2}})
    for (i64 m : {0, 1, 2, 5}) {
      // The leading dimension exceeds the largest m, so rows 5 and 6 are padding in all cases.
      // With m = 0 the expected array equals the input throughout.
      const i64 n = 3, ld = 7;
      std::vector<C> c(size_t(ld * n));
      vt::Rng rng(3);
      rng.fill(c.data(), c.size());
      c[0] = C{0, inf};
      c[1] = C{nan, 1};
      std::vector<C> got = c;
      P::mscale()(&m, &n, &beta, got.data(), &ld);
      for (i64 e = 0; e < ld * n; ++e) {
        C want = c[size_t(e)];
        // Only the first m rows of a column are expected to change. Beta zero must clear them even
        // where C holds NaN or infinity, which a multiplication would keep as NaN.
        if (e % ld < m) want = is(beta, 0, 0) ? C{0, 0} : scaled(beta, want);
        ASSERT_TRUE(same_complex(got[size_t(e)], want)) << e << " m " << m;
      }
      if (m > 0 && is(beta, 1, 0)) EXPECT_TRUE(std::isnan(got[0].re));  // 1*0 - 0*inf
    }
}

// ---- copies and merges ----

TYPED_TEST(Dzgemm, CopiesOfAlphaB) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  const R inf = std::numeric_limits<R>::infinity();
  // Two spare rows per column of the packed copy hold the fill value 7 and show a write past row
  // k. ldb = 9 and nine columns leave room for op(B) read either way round.
  const i64 ldb = 9, k = 5, n = 4, ldw = k + 2;
  std::vector<C> b(size_t(ldb * 9));
  vt::Rng rng(5);
  rng.fill(b.data(), b.size());
  b[0] = C{2, inf};
  b[1] = C{3, 0};
  b[size_t(ldb)] = C{3, 0};  // op(B)(1, 0) of the transposed forms
  for (const char* t : {"N", "t", "c", "x"})
    for (C alpha : {C{1, 0}, C{0.5, -0.25}}) {
      const vt::op o = vt::op_of(t[0]);
      // The same data is packed in two layouts. copyb1 puts the parts of column c into columns 2c
      // and 2c+1 of one buffer; copyb2 puts them into column c of two planes.
      std::vector<R> w(size_t(ldw * 2 * n), R(7)), wre(size_t(ldw * n), R(7)), wim(size_t(ldw * n), R(7));
      P::copyb1()(t, &k, &n, b.data(), &ldb, w.data(), &ldw, &alpha);
      P::copyb2()(t, &k, &n, b.data(), &ldb, wre.data(), wim.data(), &ldw, &alpha);
      const bool conj = o == vt::op::c;
      for (i64 c = 0; c < n; ++c)
        for (i64 r = 0; r < ldw; ++r) {
          if (r >= k) {
            ASSERT_EQ(w[size_t(r + 2 * c * ldw)], R(7));
            ASSERT_EQ(wre[size_t(r + c * ldw)], R(7));
            continue;
          }
          const C x = o == vt::op::n ? b[size_t(r + ldb * c)] : b[size_t(c + ldb * r)];
          const R ar = alpha.re, ai = alpha.im;
          // The conjugate is folded into the product: alpha*conj(x) = (ar*x.re + ai*x.im) +
          // i(ai*x.re - ar*x.im).
          const C v = conj ? C{ar * x.re + ai * x.im, ai * x.re - ar * x.im} : C{ar * x.re - ai * x.im, ar * x.im + ai * x.re};
          ASSERT_TRUE(same_value(w[size_t(r + 2 * c * ldw)], v.re)) << t << r << c;
          ASSERT_TRUE(same_value(w[size_t(r + (2 * c + 1) * ldw)], v.im)) << t << r << c;
          // The two copies differ for alpha 1+0i: copyb2 takes the parts as they are, copyb1 still
          // multiplies. With b[0] = 2+inf i the first yields 2 and the second NaN in the real
          // part.
          const C v2 = is(alpha, 1, 0) ? C{x.re, conj ? -x.im : x.im} : v;
          ASSERT_BITEQ(wre[size_t(r + c * ldw)], v2.re);
          ASSERT_BITEQ(wim[size_t(r + c * ldw)], v2.im);
        }
      if (is(alpha, 1, 0) && o != vt::op::t) {  // column 0, row 0 holds b[0] for N and C alike
        EXPECT_TRUE(std::isnan(w[0]));             // 1*2 - 0*inf (N) or 1*2 + 0*inf (C)
        EXPECT_EQ(wre[0], R(2));
        if (conj) EXPECT_BITEQ(wim[1], R(-0.0));   // 3 + 0i conjugated: the sign flipped
      }
    }
  // Nothing written for k or n not positive.
  std::vector<R> w(8, R(7));
  const C alpha{1, 0};
  // With a size of zero or below, even the first element must keep its 7, so the buffer can be far
  // smaller than ldw times the column count.
  for (auto [kk, nn] : {std::pair<i64, i64>{0, 2}, {2, 0}, {-1, 2}}) {
    P::copyb1()("N", &kk, &nn, b.data(), &ldb, w.data(), &ldw, &alpha);
    P::copyb2()("N", &kk, &nn, b.data(), &ldb, w.data(), w.data() + 4, &ldw, &alpha);
    for (R v : w) ASSERT_EQ(v, R(7));
  }
}

TYPED_TEST(Dzgemm, MergesInterleaveAndSplit) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  const i64 m = 5, n = 3, ldc = 7, ldw = 6;
  std::vector<C> c0(size_t(ldc * n));
  std::vector<R> w(size_t(2 * n * ldw)), wre(size_t(n * ldw)), wim(size_t(n * ldw));
  vt::Rng rng(6);
  rng.fill(c0.data(), c0.size());
  rng.fill(w.data(), w.size());
  rng.fill(wre.data(), wre.size());
  rng.fill(wim.data(), wim.size());
  c0[0] = C{nan, inf};
  c0[1] = C{inf, 0};
  // The values probe the choice of case: -0.0 must count as zero and overwrite C, 1+0.5i must not
  // be taken for one because its real part is 1, and NaN must fall through to the general formula.
  for (C beta : {C{0, 0}, C{-0.0, 0}, C{1, 0}, C{1, 0.5}, C{nan, 0}, C{0.5, -1}}) {
    std::vector<C> g1 = c0, g2 = c0;
    P::merge1()(&m, &n, g1.data(), &ldc, w.data(), &ldw, &beta);
    P::merge2()(&m, &n, g2.data(), &ldc, wre.data(), wim.data(), &ldw, &beta);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < ldc; ++i) {
        const size_t e = size_t(i + ldc * j);
        auto model = [&](C x, R wr, R wi) {
          if (i >= m) return x;
          if (beta.re == 0 && beta.im == 0) return C{wr, wi};
          if (beta.re == 1 && beta.im == 0) return C{x.re + wr, x.im + wi};
          return C{(beta.re * x.re - beta.im * x.im) + wr, (beta.re * x.im + beta.im * x.re) + wi};
        };
        // Padding rows have no counterpart in the planes. Row 6 of the last column would index 6 +
        // 2*6 = 18 in an array of 18 elements, so the row is replaced by 0; the model ignores the
        // value there.
        const i64 q = i < m ? i : 0;
        ASSERT_TRUE(same_complex(g1[e], model(c0[e], w[size_t(q + 2 * j * ldw)], w[size_t(q + (2 * j + 1) * ldw)])));
        ASSERT_TRUE(same_complex(g2[e], model(c0[e], wre[size_t(q + j * ldw)], wim[size_t(q + j * ldw)])));
      }
  }
  // Interleave and split copy bits.
  std::vector<C> g = c0;
  // bwd joins two planes into complex C and fwd takes C apart again. No arithmetic is involved, so
  // even NaN and infinity in c0 must come through with identical bits.
  P::bwd()(&m, &n, g.data(), &ldc, wre.data(), wim.data(), &ldw);
  std::vector<R> sre(wre.size(), R(9)), sim(wim.size(), R(9));
  P::fwd()(&m, &n, c0.data(), &ldc, sre.data(), sim.data(), &ldw);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i) {
      const size_t e = size_t(i + ldc * j);
      if (i < m) {
        ASSERT_BITEQ(g[e].re, wre[size_t(i + ldw * j)]);
        ASSERT_BITEQ(g[e].im, wim[size_t(i + ldw * j)]);
        ASSERT_BITEQ(sre[size_t(i + ldw * j)], c0[e].re);
        ASSERT_BITEQ(sim[size_t(i + ldw * j)], c0[e].im);
      } else {
        ASSERT_BITEQ(g[e], c0[e]);
      }
    }
}

// ---- buffers ----

TYPED_TEST(Dzgemm, Buffers) {
  using P = TypeParam;
  using R = typename P::R;
  Reset reset;
  vt::NoLeakedBlocks no_leak;
  const i64 mb = P::mb, nb = 5000;
  void* raw = nullptr;
  R *wre = nullptr, *wim = nullptr;
  // The counter is read before the call, so before + 1 names the first block requested after it.
  i64 before = vek_core_test_allocations();
  P::getbufs_c()(&mb, &nb, &raw, &wre, &wim);
  ASSERT_NE(raw, nullptr);
  // Both precisions come to 40,008,192 bytes: two planes of 20,000,000 plus 8192, which leaves
  // room to move the start to a 4096-byte boundary and to round the first plane up to one.
  EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), mb * nb * 2 * i64(sizeof(R)) + 8192);
  EXPECT_EQ(vek_core_test_allocation_alignment(before + 1), 128);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wre) % 4096, 0u);
  // One plane is 500*5000*8 or 1000*5000*4 = 20,000,000 bytes; rounded up to a multiple of 4096
  // that is 4883*4096 = 20,000,768, so wim is page-aligned like wre.
  EXPECT_EQ(reinterpret_cast<char*>(wim) - reinterpret_cast<char*>(wre), 20000768);
  P::freebufs()(raw);
  // The request for the next block is refused. raw, wre and wim still hold the old, freed
  // addresses at this point, so the null checks prove that the routine overwrites all three.
  vek_core_test_fail_allocation(1, 0);
  P::getbufs_c()(&mb, &nb, &raw, &wre, &wim);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(wre, nullptr);
  EXPECT_EQ(wim, nullptr);  // null too when the block is missing

  R* area[4];
  before = vek_core_test_allocations();
  P::getbufs()(nullptr, nullptr, nullptr, &raw, &area[0], &area[1], &area[2], &area[3]);
  ASSERT_NE(raw, nullptr);
  // The sizes passed are null, and the expected total is fixed per precision. For double, the
  // first three distances add up to 45,121,536, which leaves 5,134,848 bytes for the last area and
  // the alignment.
  EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), sizeof(R) == 8 ? 50256384 : 45136384);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(area[0]) % 4096, 0u);
  const auto dist = [&](int q) { return reinterpret_cast<char*>(area[q + 1]) - reinterpret_cast<char*>(area[q]); };
  EXPECT_EQ(dist(0), 20000768);
  EXPECT_EQ(dist(1), 20000768);
  EXPECT_EQ(dist(2), sizeof(R) == 8 ? 5120000 : 2560000);
  P::freebufs()(raw);
  vek_core_test_fail_allocation(1, 0);
  P::getbufs()(nullptr, nullptr, nullptr, &raw, &area[0], &area[1], &area[2], &area[3]);
  EXPECT_EQ(raw, nullptr);
  for (R* p : area) EXPECT_EQ(p, nullptr);
  P::freebufs()(nullptr);
}

// ---- the plain product ----

TYPED_TEST(Dzgemm, PlainProductFollowsItsForms) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  for (const char* letters : {"nn", "nt", "nc", "tn", "tt", "tc", "cx", "xx", "Nn"})
    for (auto [m, n, k] : {std::tuple<i64, i64, i64>{1, 2, 7}, {3, 3, 8}, {5, 2, 9}, {4, 3, 12}, {3, 2, 0}, {0, 3, 4}})
      for (C beta : {C{0, 0}, C{1, 0}, C{0.5, -1}})
        for (C alpha : {C{0.75, 0.5}, C{0, 0}}) {
          problem<P> p(letters[0], letters[1], m, n, k, alpha, beta, uint64_t(m * 7 + n + k));
          // These two elements tell the beta cases apart: beta zero must remove them, and beta one
          // must leave them alone in the axpy form but gives NaN in the real part in the dot form.
          p.c[0] = C{nan, inf};
          p.c[1] = C{0, inf};
          SCOPED_TRACE(p.describe());
          const auto got = p.run(P::pst()), want = pst_model(p);
          for (size_t e = 0; e < got.size(); ++e) ASSERT_TRUE(same_complex(got[e], want[e])) << e;
        }
  // The blocked form across every block edge.
  problem<P> p('t', 't', 129, 126, 126, C{0.75, 0.5}, C{0, 0}, 2);
  const auto got = p.run(P::pst()), want = pst_model(p);
  for (size_t e = 0; e < got.size(); ++e) ASSERT_TRUE(same_complex(got[e], want[e])) << e;
}

// ---- the entry ----

TYPED_TEST(Dzgemm, EntryMatchesTheReference) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const char* letters : {"nn", "nt", "nc", "tn", "tt", "tc", "cn", "ct", "cc"})
      for (auto [m, n, k] : {std::tuple<i64, i64, i64>{4, 4, 4}, {3, 9, 9}, {9, 3, 9}, {9, 9, 3}, {13, 7, 130}})
        for (C beta : {C{0, 0}, C{1, 0}, C{0.5, -1}}) {
          vt::NoLeakedBlocks no_leak;
          // The shapes with a 3 stay below the blocked path's threshold and 4, 4, 4 just reaches
          // it. In the last one, 13 rows leave a partial register panel and k = 130 needs a second
          // chunk of 2 steps, hence a tolerance and not equal bits.
          const problem<P> p(letters[0], letters[1], m, n, k, C{0.75, 0.5}, beta, uint64_t(m + n * k));
          p.expect_near_reference(p.run(P::entry()));
        }
  }
}

// m, n or k below 4 goes whole to the plain routine; 4 in all three takes the blocked path.
TYPED_TEST(Dzgemm, ThresholdOfFour) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (auto [m, n, k] : {std::tuple<i64, i64, i64>{3, 20, 20}, {20, 3, 20}, {20, 20, 3}}) {
    vt::NoLeakedBlocks no_leak;
    const problem<P> p('t', 'n', m, n, k, C{0.75, 0.5}, C{0.5, -1}, 3);
    const i64 before = vek_core_test_allocations();
    const auto got = p.run(P::entry()), want = p.run(P::pst());
    // An unchanged allocation count shows that the blocked path was not entered, since that path
    // asks for memory; equal bits alone would not rule out an attempt that fell back.
    EXPECT_EQ(vek_core_test_allocations(), before);
    for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
  }
  const problem<P> p('t', 'n', 4, 4, 4, C{0.75, 0.5}, C{0.5, -1}, 3);
  const i64 before = vek_core_test_allocations();
  p.expect_near_reference(p.run(P::entry()));
  EXPECT_GT(vek_core_test_allocations(), before);
}

TYPED_TEST(Dzgemm, EntryBlockEdges) {
  using P = TypeParam;
  using C = typename P::C;
  if (emulated()) GTEST_SKIP() << "large shapes run in the native builds";
  Reset reset;
  vt::NoLeakedBlocks no_leak;
  // One row more than a plane holds, 501 for double and 1001 for single, so the last block of rows
  // has a single row. The next problem does the same for columns with 5001 against 5000.
  const problem<P> rows('t', 'c', P::mb + 1, 6, 9, C{0.75, 0.5}, C{0.5, -1}, 4);
  rows.expect_near_reference(rows.run(P::entry()));
  const problem<P> cols('n', 't', 5, 5001, 6, C{0.75, 0.5}, C{0.5, -1}, 4);
  cols.expect_near_reference(cols.run(P::entry()));
}

TYPED_TEST(Dzgemm, TwoPlaneMethodIsTheModelOnFullPanels) {
  using P = TypeParam;
  using C = typename P::C;
  Reset reset;
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    for (const char* letters : {"nn", "nt", "nc", "tn", "tc", "ct"})
      for (C alpha : {C{1, 0}, C{0.75, -0.5}})
        for (C beta : {C{0, 0}, C{1, 0}, C{-0.5, 0.25}}) {
          vt::NoLeakedBlocks no_leak;
          // 2*mr rows are 8 for double and 16 for single, which fills the register panels as the
          // model assumes. k = 133 crosses the 128-step chunk and leaves 5 steps to be padded to
          // 8.
          const problem<P> p(letters[0], letters[1], 2 * P::mr, 8, 133, alpha, beta, 17);
          SCOPED_TRACE(p.describe() + " haskql " + std::to_string(haskql));
          const auto got = p.run(P::entry()), want = two_plane_model(p);
          for (size_t e = 0; e < got.size(); ++e) ASSERT_TRUE(same_complex(got[e], want[e])) << e;
        }
  }
}

// k = 0 or alpha = 0: beta 1+0i returns, 0 zeroes (NaN gone), others scale; no memory asked.
TYPED_TEST(Dzgemm, ScalingCasesOfTheEntry) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  Reset reset;
  const R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  for (auto [k, alpha] : {std::pair<i64, C>{0, C{1, 0}}, {9, C{0, 0}}})
    for (C beta : {C{1, 0}, C{0, 0}, C{0.5, -2}}) {
      problem<P> p('n', 'n', 9, 9, k, alpha, beta, 8);
      p.c[0] = C{nan, inf};
      const i64 before = vek_core_test_allocations();
      const auto got = p.run(P::entry());
      EXPECT_EQ(vek_core_test_allocations(), before);
      for (size_t e = 0; e < got.size(); ++e) {
        C want = p.c[e];
        // Beta 1+0i must return C untouched, including the NaN and infinity in c[0]. The scaling
        // kernel on its own has no such shortcut, so the entry must decide this before calling it.
        if (i64(e) % p.ldc < p.m && !is(beta, 1, 0)) want = is(beta, 0, 0) ? C{0, 0} : scaled(beta, want);
        ASSERT_TRUE(same_complex(got[e], want)) << e;
      }
    }
  // alpha = 0+1i is not zero.
  const problem<P> p('n', 'n', 9, 9, 9, C{0, 1}, C{0.5, 0}, 8);
  p.expect_near_reference(p.run(P::entry()));
}

// A missing block of the two-plane method (packed B, planes, packed A) gives the plain routine's
// bits; a refused engine scratch still completes the product.
TYPED_TEST(Dzgemm, RefusedBlocksOfTheTwoPlaneMethod) {
  using P = TypeParam;
  using C = typename P::C;
  using R = typename P::R;
  Reset reset;
  // All three sizes are at least 4, so the entry takes the blocked path and has blocks to be
  // refused. Beta is neither zero nor one, so a fallback after C had already been scaled would
  // scale it twice and change the bits.
  const problem<P> p('t', 'c', 12, 10, 20, C{0.75, 0.5}, C{0.5, -1}, 31);
  const auto want = p.run(P::pst());
  for (int haskql : {0, 1}) {
    vt::ScopedCpu cpu(2, haskql);
    {
      const i64 before = vek_core_test_allocations();
      p.run(P::entry());
      // The size identifies the second request as the pair of planes, which ties the block numbers
      // in the loop below to the buffers they stand for.
      EXPECT_EQ(vek_core_test_allocation_bytes(before + 2), P::mb * 5000 * 2 * i64(sizeof(R)) + 8192);
    }
    for (int nth = 1; nth <= 3; ++nth) {
      SCOPED_TRACE("block " + std::to_string(nth));
      vt::NoLeakedBlocks no_leak;
      const auto got = g3t::refusing(nth, [&] { return p.run(P::entry()); });
      for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
    }
    for (int nth : {4, 0}) {  // the engine's scratch missing, or refused by its check
      vt::NoLeakedBlocks no_leak;
      // These refusals are handled inside the engine, after the entry has committed to the
      // two-plane method. The rounding may then differ from the plain routine, so the result is
      // held to the error bound.
      const auto got = g3t::refusing(nth, [&] { return p.run(P::entry()); });
      p.expect_near_reference(got);
    }
  }
}

// A very tall C with few columns takes the column-pair method (strategy 4): its two blocks, its
// refusals, and alpha 1+0i multiplied in (an infinite imaginary part of B gives NaN in Re C),
// against the two-plane method one row shorter, which copies the parts.
TYPED_TEST(Dzgemm, ColumnPairMethod) {
  using P = TypeParam;
  using R = typename P::R;
  using C = typename P::C;
  if (emulated()) GTEST_SKIP() << "the tall shapes run in the native builds";
  Reset reset;
  // 1,000,001 rows is one more than the row count that still takes the two-plane method in the
  // last loop of this test.
  const problem<P> p('n', 'n', 1000001, 4, 4, C{0.75, 0.5}, C{0.5, -1}, 41, 0);
  {
    vt::NoLeakedBlocks no_leak;
    const i64 before = vek_core_test_allocations();
    const auto got = p.run(P::entry());
    // The sizes of the first two blocks show which method ran: 10,240,000 bytes for double or
    // 5,120,000 for single, then 40,000,000 for both. The two-plane method asks for its
    // 40,008,192-byte planes second.
    EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), 128 * 10000 * i64(sizeof(R)));
    EXPECT_EQ(vek_core_test_allocation_bytes(before + 2), 40000000);
    p.expect_near_reference(got);
  }
  // The reference for a refusal of either of the method's own blocks: the entry must then hand the
  // whole problem to the plain routine with C still unchanged.
  const auto want = p.run(P::pst());
  for (int nth = 1; nth <= 2; ++nth) {
    vt::NoLeakedBlocks no_leak;
    const auto got = g3t::refusing(nth, [&] { return p.run(P::entry()); });
    for (size_t e = 0; e < got.size(); ++e) ASSERT_BITEQ(got[e], want[e]) << e;
  }
  {  // the engine's work block missing: the engine adds the product by its plain routine
    vt::NoLeakedBlocks no_leak;
    p.expect_near_reference(g3t::refusing(3, [&] { return p.run(P::entry()); }));
  }
  for (i64 m : {1000001, 1000000}) {
    problem<P> q('n', 'n', m, 4, 4, C{1, 0}, C{0, 0}, 43, 0);
    // With alpha 1+0i the column-pair method computes 1*1 - 0*inf = NaN for the real part of this
    // element, which spreads to the real part of C. The two-plane method copies the 1, so its real
    // part stays a number; the imaginary part is not checked.
    q.b[0] = C{1, std::numeric_limits<R>::infinity()};
    const auto got = q.run(P::entry());
    if (m == 1000001)
      EXPECT_TRUE(std::isnan(got[0].re));
    else
      EXPECT_FALSE(std::isnan(got[0].re));
  }
}

}  // namespace
