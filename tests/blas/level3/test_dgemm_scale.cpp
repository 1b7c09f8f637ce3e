// Scaling of C (vek_blas_qj_dgemm_mscale) and the plain double-precision GEMM
// (vek_blas_qj_dgemm_pst): the tests shared with the single precision (gemm_scale_testing.hpp)
// bound to the double-precision model, and the address dependence only the double precision has.
//
// The model reads the operands' real addresses where the rules depend on them:
//   - update form (NN, NT): for odd n, m >= 3 and C(0, n-1) at 8 bytes past a 16-byte boundary,
//     that element adds the products of each step of eight as
//     ((((C + p1) + p2) + p3) + p4) + (((p5 + p6) + p7) + p8);
//   - dot form (TN, TT): split sums whose step, partial count and peel depend on the block an
//     element falls in and on the address of its peel column (TN), or group sums of four
//     split-summed without peel (TT).
// The sweeps place operands on, half-way into and off the 16-byte grid, with leading dimensions of
// both parities.
#include <cmath>
#include <cstddef>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "gemm_scale_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gst = gemm_scale_testing;
using gst::phase16;

// Split sum of x with step S, W partial sums and peel p; the plain sum from +0.0 when seq is set or
// there are fewer than p + S terms.
double split_sum(const std::vector<double>& x, int p, int S, int W, bool seq) {
  const int K = static_cast<int>(x.size());
  double s = 0.0;
  if (seq || K < p + S) {
    for (double v : x) s = s + v;
    return s;
  }
  double P[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int l = 0;
  for (; l < p; ++l) P[0] = P[0] + x[l];
  const int dealt_end = p + S * ((K - p) / S);
  for (; l < dealt_end; ++l) P[(l - p) % W] = P[(l - p) % W] + x[l];
  if (W == 2) s = P[0] + P[1];
  else if (W == 4) s = (P[0] + P[2]) + (P[1] + P[3]);
  else s = ((P[0] + P[2]) + (P[4] + P[6])) + ((P[1] + P[3]) + (P[5] + P[7]));
  for (; l < K; ++l) s = s + x[l];
  return s;
}

// The model of pst applied to C (the values of the caller's C, laid out like it).
void model_pst(const gst::operands<double>& o, std::vector<double>& C) {
  const i64 m = o.m, n = o.n, k = o.k, lda = o.lda, ldb = o.ldb, ldc = o.ldc;
  if (m <= 0 || n <= 0) return;
  auto c = [&](i64 i, i64 j) -> double& { return C[static_cast<size_t>(i + j * ldc)]; };
  auto A = [&](i64 r, i64 col) { return o.a[static_cast<size_t>(r + col * lda)]; };  // as stored
  auto B = [&](i64 r, i64 col) { return o.b[static_cast<size_t>(r + col * ldb)]; };  // as stored
  const double alpha = o.alpha, beta = o.beta;
  if (k <= 0) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i)
        if (beta == 0.0) c(i, j) = 0.0;
        else if (beta != 1.0) c(i, j) = beta * c(i, j);
    return;
  }
  const bool ta = vt::transposed(o.ta), tb = vt::transposed(o.tb);
  if (!ta) {
    auto bl = [&](i64 l, i64 j) { return tb ? B(j, l) : B(l, j); };
    const bool grouped = n % 2 == 1 && m >= 3 && phase16(o.c_at + (n - 1) * ldc) == 8;
    for (i64 j = 0; j < n; ++j) {
      for (i64 i = 0; i < m; ++i)
        if (beta == 0.0) c(i, j) = 0.0;
        else if (beta != 1.0) c(i, j) = beta * c(i, j);
      for (i64 l = 0; l < k; ++l) {
        const double t = alpha * bl(l, j);
        for (i64 i = 0; i < m; ++i) {
          if (grouped && i == 0 && j == n - 1) continue;
          c(i, j) = c(i, j) + t * A(i, l);
        }
      }
    }
    if (grouped) {
      const i64 j = n - 1;
      double x = c(0, j);
      i64 l = 0;
      for (; l + 8 <= k; l += 8) {
        double p[8];
        for (int q = 0; q < 8; ++q) p[q] = (alpha * bl(l + q, j)) * A(0, l + q);
        x = ((((x + p[0]) + p[1]) + p[2]) + p[3]) + (((p[4] + p[5]) + p[6]) + p[7]);
      }
      for (; l < k; ++l) x = x + (alpha * bl(l, j)) * A(0, l);
      c(0, j) = x;
    }
    return;
  }
  for (i64 j = 0; j < n; ++j) {
    for (i64 i = 0; i < m; ++i) {
      double s;
      if (!tb) {
        std::vector<double> x(static_cast<size_t>(k));
        for (i64 l = 0; l < k; ++l) x[static_cast<size_t>(l)] = A(l, i) * B(l, j);
        const double* peel_col;
        int S, W;
        const bool pair_col = j < 2 * (n / 2);
        const i64 m4 = 4 * (m / 4);
        if (pair_col && i < 2 * (m / 2)) {
          peel_col = o.a_at + (i | 1) * lda, S = 2, W = 2;
        } else if (pair_col) {
          peel_col = o.a_at + i * lda, S = 8, W = j % 2 == 0 ? 4 : 2;
        } else if (i < m4) {
          peel_col = o.b_at + j * ldb, S = 2, W = 2;
        } else if (m % 4 >= 2 && i < m4 + 2) {
          peel_col = o.b_at + j * ldb, S = 8, W = i == m4 ? 4 : 2;
        } else {
          peel_col = o.b_at + j * ldb, S = 8, W = 8;
        }
        const unsigned ph = phase16(peel_col);
        s = split_sum(x, ph == 8 ? 1 : 0, S, W, (ph & 7u) != 0);
      } else {
        const i64 G = k / 4;
        auto u = [&](i64 l) { return A(l, i) * B(j, l); };
        std::vector<double> g(static_cast<size_t>(G));
        for (i64 q = 0; q < G; ++q)
          g[static_cast<size_t>(q)] = ((u(4 * q) + u(4 * q + 1)) + u(4 * q + 2)) + u(4 * q + 3);
        const bool pair_col = j < 2 * (n / 2);
        s = split_sum(g, 0, pair_col ? 2 : 8, pair_col ? 2 : 4, false);
        for (i64 l = 4 * G; l < k; ++l) s = s + u(l);
      }
      c(i, j) = beta == 0.0 ? alpha * s : beta * c(i, j) + alpha * s;
    }
  }
}

struct DgemmScaleTraits {
  using value = double;
  using pst_fn = decltype(vek_blas_qj_dgemm_pst);
  using mscale_fn = decltype(vek_blas_qj_dgemm_mscale);
  static constexpr const char* precision = "double";
  static constexpr const char* oracle_name = "dgemm_";
  static constexpr double denormal = 1e-310;
  static constexpr double oracle_floor = 0.0;
  static constexpr i64 sweep_max = 11;

  static pst_fn* pst() {
    static pst_fn* f = VEK_FN(vek_blas_qj_dgemm_pst);
    return f;
  }
  static mscale_fn* mscale() {
    static mscale_fn* f = VEK_FN(vek_blas_qj_dgemm_mscale);
    return f;
  }

  static constexpr const auto& larger_shapes = gst::common_larger_shapes;

  // Mostly on or half-way into the 16-byte grid, sometimes off the 8-byte grid (the sequential
  // rule of the dot form), leading dimensions of both parities.
  static gst::placement draw_placement(vt::Rng& rng) {
    const size_t offs[] = {0, 8, 0, 8, 0, 8, 4, 12};
    const i64 pads[] = {0, 1, 0, 1, 2, 3};
    return gst::draw_placement_from(rng, offs, pads);
  }

  static void model_pst(const gst::operands<double>& o, std::vector<double>& C) { ::model_pst(o, C); }
};

using dcase = gst::pst_case<DgemmScaleTraits>;

}  // namespace

GEMM_SCALE_TESTS(DgemmScale, ::DgemmScaleTraits)

namespace {

// The update form's one address-dependent element: for odd n, m >= 3 and C(0, n-1) 8 bytes past a
// 16-byte boundary, the grouped order of the steps of eight is taken, and it does round differently
// from the plain column loop on some data; on a boundary, or with m < 3, the plain loop holds.
TEST(DgemmScalePst, PeeledElementOfLoneColumnTakesGroupedOrder) {
  vt::Rng rng(800);
  const i64 n = 3, k = 24, ldc_even = 6;  // C(0, 2) lies 96 bytes past C: same phase as C
  int differed = 0;
  for (char tb : {'N', 'T'})
    for (i64 m : {2, 3, 5})
      for (size_t off : {0u, 8u})
        for (int rep = 0; rep < 40; ++rep) {
          gst::call<double> cl;
          cl.ta = 'N', cl.tb = tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = rep % 2 ? -0.75 : 1.0, cl.beta = 1.0;
          cl.at.off_c = off, cl.at.pad_c = ldc_even - m;
          cl.oracle = false;
          dcase pc(cl, rng);
          ASSERT_EQ(phase16(pc.c().data() + (n - 1) * pc.ldc()), off);
          // The plain column loop for the element (0, n-1).
          const gst::operands<double> o = pc.model_operands();
          const std::vector<double> before = pc.c().values();
          double plain = before[static_cast<size_t>((n - 1) * pc.ldc())];
          for (i64 l = 0; l < k; ++l) {
            const double bl = tb == 'N' ? o.b[static_cast<size_t>(l + (n - 1) * o.ldb)]
                                        : o.b[static_cast<size_t>((n - 1) + l * o.ldb)];
            plain = plain + (cl.alpha * bl) * o.a[static_cast<size_t>(l * o.lda)];
          }
          gst::outcome<double> out;
          ASSERT_TRUE(pc.run(&out));
          const double got = out.got[static_cast<size_t>((n - 1) * pc.ldc())];
          if (off == 0 || m < 3) EXPECT_BITEQ(got, plain) << "m " << m << ", C +" << off;
          else differed += !vt::same_bits(got, plain);
        }
  EXPECT_GT(differed, 0) << "the grouped order never changed a bit: the data does not tell the orders apart";
}

// TN depends on where A lies (the peel moves with the 16-byte phase of the peel column), TT does
// not: the same values placed 0 and 8 bytes past a boundary.
TEST(DgemmScalePst, DotFormPlacementDependence) {
  vt::Rng rng(900);
  int tn_differed = 0;
  for (char tb : {'N', 'T'})
    for (int rep = 0; rep < 30; ++rep) {
      const i64 m = 6, n = 5, k = 27;
      std::vector<double> results[2];
      std::vector<double> a_vals, b_vals, c_vals;
      for (int shift = 0; shift < 2; ++shift) {
        gst::call<double> cl;
        cl.ta = 'T', cl.tb = tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = 1.0, cl.beta = 1.0;
        cl.at.off_a = shift ? 8 : 0, cl.at.off_b = shift ? 8 : 0;
        cl.at.pad_a = 1;  // lda = k + 1 = 28: even, every column of A in the same phase
        cl.at.pad_b = tb == 'N' ? 1 : 0;
        dcase pc(cl, rng);
        if (shift == 0) {
          a_vals = pc.a_values(), b_vals = pc.b_values(), c_vals = pc.c().values();
        } else {
          pc.a().assign(a_vals), pc.b().assign(b_vals), pc.c().assign(c_vals);
        }
        gst::outcome<double> out;
        ASSERT_TRUE(pc.run(&out));
        results[shift] = out.got;
      }
      bool equal = true;
      for (size_t q = 0; q < results[0].size(); ++q) equal &= vt::same_bits(results[0][q], results[1][q]);
      if (tb == 'T') EXPECT_TRUE(equal) << "TT changed with the placement";
      else tn_differed += !equal;
    }
  EXPECT_GT(tn_differed, 0) << "TN never rounded differently when moved by 8 bytes";
}

}  // namespace
