// Scaling of C (vek_blas_qj_sgemm_mscale) and the plain single-precision GEMM
// (vek_blas_qj_sgemm_pst): the tests shared with the double precision (gemm_scale_testing.hpp)
// bound to the single-precision model, and what only the single precision promises: a rounding
// order that depends on no address and not on how B is stored.
//
// The model:
//   - update form (NN, NT): no exception to the column loop;
//   - dot form (TN, TT): four partial sums P(r) of the products of l = r mod 4 over the first
//     4*floor(k/4) terms, s = (P0 + P2) + (P1 + P3), the k mod 4 last products added one at a
//     time.
// The sweeps place operands anywhere in the 16-byte line (also off the 4-byte grid), with leading
// dimensions of every residue mod 4.
#include <cstddef>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "gemm_scale_testing.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gst = gemm_scale_testing;

// The dot form's sum of the products x(0) .. x(K-1).
float four_partial_sum(const std::vector<float>& x) {
  const size_t K = x.size(), K4 = K / 4 * 4;
  float P[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t l = 0; l < K4; ++l) P[l % 4] = P[l % 4] + x[l];
  float s = (P[0] + P[2]) + (P[1] + P[3]);
  for (size_t l = K4; l < K; ++l) s = s + x[l];
  return s;
}

// The plain sequential sum from +0.0, the order the dot form must NOT take (to tell them apart).
float sequential_sum(const std::vector<float>& x) {
  float s = 0.0f;
  for (float v : x) s = s + v;
  return s;
}

// The model of pst applied to C (the values of the caller's C, laid out like it); sum is the
// dot form's summation. The addresses in o are not read.
void model_pst(const gst::operands<float>& o, std::vector<float>& C,
               float (*sum)(const std::vector<float>&) = four_partial_sum) {
  const i64 m = o.m, n = o.n, k = o.k, lda = o.lda, ldb = o.ldb, ldc = o.ldc;
  if (m <= 0 || n <= 0) return;
  auto c = [&](i64 i, i64 j) -> float& { return C[static_cast<size_t>(i + j * ldc)]; };
  auto A = [&](i64 r, i64 col) { return o.a[static_cast<size_t>(r + col * lda)]; };  // as stored
  auto B = [&](i64 r, i64 col) { return o.b[static_cast<size_t>(r + col * ldb)]; };  // as stored
  const bool ta = vt::transposed(o.ta), tb = vt::transposed(o.tb);
  auto bl = [&](i64 l, i64 j) { return tb ? B(j, l) : B(l, j); };
  const float alpha = o.alpha, beta = o.beta;
  auto beta_pass = [&](i64 j) {
    for (i64 i = 0; i < m; ++i)
      if (beta == 0.0f) c(i, j) = 0.0f;
      else if (beta != 1.0f) c(i, j) = beta * c(i, j);
  };
  if (k <= 0) {
    for (i64 j = 0; j < n; ++j) beta_pass(j);
    return;
  }
  if (!ta) {
    for (i64 j = 0; j < n; ++j) {
      beta_pass(j);
      for (i64 l = 0; l < k; ++l) {
        const float t = alpha * bl(l, j);
        for (i64 i = 0; i < m; ++i) c(i, j) = c(i, j) + t * A(i, l);
      }
    }
    return;
  }
  std::vector<float> x(static_cast<size_t>(k));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      for (i64 l = 0; l < k; ++l) x[static_cast<size_t>(l)] = A(l, i) * bl(l, j);
      const float s = sum(x);
      c(i, j) = beta == 0.0f ? alpha * s : beta * c(i, j) + alpha * s;
    }
}

struct SgemmScaleTraits {
  using value = float;
  using pst_fn = decltype(vek_blas_qj_sgemm_pst);
  using mscale_fn = decltype(vek_blas_qj_sgemm_mscale);
  static constexpr const char* precision = "single";
  static constexpr const char* oracle_name = "sgemm_";
  static constexpr float denormal = 1e-40f;
  static constexpr double oracle_floor = 1e-37;
  static constexpr i64 sweep_max = 13;

  static pst_fn* pst() {
    static pst_fn* f = VEK_FN(vek_blas_qj_sgemm_pst);
    return f;
  }
  static mscale_fn* mscale() {
    static mscale_fn* f = VEK_FN(vek_blas_qj_sgemm_mscale);
    return f;
  }

  static constexpr const auto& larger_shapes = gst::common_larger_shapes;

  // Any 4-byte position in the 16-byte line (the peels of 0 to 3 rows), sometimes off the 4-byte
  // grid, leading dimensions of every residue mod 4.
  static gst::placement draw_placement(vt::Rng& rng) {
    const size_t offs[] = {0, 4, 8, 12, 0, 4, 8, 12, 2, 6};
    const i64 pads[] = {0, 1, 2, 3, 0, 4};
    return gst::draw_placement_from(rng, offs, pads);
  }

  static void model_pst(const gst::operands<float>& o, std::vector<float>& C) { ::model_pst(o, C); }
};

using scase = gst::pst_case<SgemmScaleTraits>;

}  // namespace

GEMM_SCALE_TESTS(SgemmScale, ::SgemmScaleTraits)

namespace {

// ======================================================================================
// The same product laid out in different ways
// ======================================================================================

// A product given by its values: op(A) (m by k), op(B) (k by n) and C (m by n), column-major
// without padding.
struct product {
  i64 m, n, k;
  float alpha, beta;
  std::vector<float> opa, opb, c;
};

product random_product(i64 m, i64 n, i64 k, float alpha, float beta, vt::Rng& rng) {
  product p{m, n, k, alpha, beta, {}, {}, {}};
  p.opa.resize(static_cast<size_t>(m * k));
  p.opb.resize(static_cast<size_t>(k * n));
  p.c.resize(static_cast<size_t>(m * n));
  rng.fill(p.opa.data(), p.opa.size());
  rng.fill(p.opb.data(), p.opb.size());
  rng.fill(p.c.data(), p.c.size());
  return p;
}

// pst on the product with A and B stored as the options say and every operand at its placement;
// the resulting C (m by n, no padding). Checks the canaries and the padding rows of C.
std::vector<float> run_laid_out(const product& p, char ta, char tb, const gst::placement& at) {
  const bool sa = !vt::transposed(ta), sb = !vt::transposed(tb);
  const i64 m = p.m, n = p.n, k = p.k;
  const i64 ra = sa ? m : k, ca = sa ? k : m, rb = sb ? k : n, cb = sb ? n : k;
  const i64 lda = ra + at.pad_a, ldb = rb + at.pad_b, ldc = m + at.pad_c;
  vt::Guarded<float> a(static_cast<size_t>(lda * ca), at.off_a), b(static_cast<size_t>(ldb * cb), at.off_b),
      c(static_cast<size_t>(ldc * n), at.off_c);
  auto at_ = [](i64 r, i64 col, i64 ld) { return static_cast<size_t>(r + col * ld); };
  for (i64 col = 0; col < ca; ++col)
    for (i64 r = 0; r < ra; ++r) a[at_(r, col, lda)] = sa ? p.opa[at_(r, col, m)] : p.opa[at_(col, r, m)];
  for (i64 col = 0; col < cb; ++col)
    for (i64 r = 0; r < rb; ++r) b[at_(r, col, ldb)] = sb ? p.opb[at_(r, col, k)] : p.opb[at_(col, r, k)];
  const float pad_value = -7.0f;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i) c[at_(i, j, ldc)] = i < m ? p.c[at_(i, j, m)] : pad_value;
  SgemmScaleTraits::pst()(&ta, &tb, &m, &n, &k, &p.alpha, a.data(), &lda, b.data(), &ldb, &p.beta, c.data(), &ldc);
  EXPECT_TRUE(a.canaries_intact() && b.canaries_intact() && c.canaries_intact());
  std::vector<float> out(static_cast<size_t>(m * n));
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i) {
      if (i < m) out[at_(i, j, m)] = c[at_(i, j, ldc)];
      else EXPECT_BITEQ(c[at_(i, j, ldc)], pad_value) << "padding row " << i << " of column " << j;
    }
  return out;
}

::testing::AssertionResult same_results(const std::vector<float>& got, const std::vector<float>& ref) {
  for (size_t q = 0; q < got.size(); ++q)
    if (!vt::same_bits(got[q], ref[q]))
      return ::testing::AssertionFailure() << "element " << q << ": " << vt::hex(got[q]) << " against "
                                           << vt::hex(ref[q]);
  return ::testing::AssertionSuccess();
}

// The rounding depends on no address and not on how B is stored: the same values with B as
// stored or transposed, every operand at each 4-byte position of the 16-byte line, leading
// dimensions of every residue mod 4, give the same bits. The shapes take the row peels and
// unrolled blocks (23 rows), the columns in registers (3 rows), the chunks of rows of the dot form
// and its short-depth form (k = 5).
TEST(SgemmScalePst, ResultsDependNeitherOnPlacementNorOnTheStorageOfB) {
  vt::Rng rng(700);
  for (gst::shape s : {gst::shape{23, 7, 29}, gst::shape{3, 13, 70}, gst::shape{45, 5, 600}, gst::shape{150, 6, 5}})
    for (char ta : {'N', 'T'}) {
      const product p = random_product(s.m, s.n, s.k, -0.75f, 2.5f, rng);
      const std::vector<float> ref = run_laid_out(p, ta, 'N', gst::placement{});
      for (char tb : {'N', 'T'})
        for (size_t off : {0u, 4u, 8u, 12u})
          for (i64 pad : {0, 1, 2, 3}) {
            gst::placement at;
            at.off_a = off, at.off_b = (off + 4) % 16, at.off_c = (off + 8) % 16;
            at.pad_a = pad, at.pad_b = (pad + 1) % 4, at.pad_c = (pad + 3) % 4;
            EXPECT_TRUE(same_results(run_laid_out(p, ta, tb, at), ref))
                << ta << tb << " m=" << s.m << " n=" << s.n << " k=" << s.k << ", offsets " << at.off_a << "/"
                << at.off_b << "/" << at.off_c << ", pads " << at.pad_a << "/" << at.pad_b << "/" << at.pad_c;
          }
    }
}

// The dot form takes four partial sums, not the sequential sum: on enough random data the two
// orders round differently somewhere, and the routine always follows the first.
TEST(SgemmScalePst, DotFormSumsInFourPartialSums) {
  vt::Rng rng(900);
  int differed = 0;
  for (char tb : {'N', 'T'})
    for (int rep = 0; rep < 10; ++rep) {
      gst::call<float> cl;
      cl.ta = 'T', cl.tb = tb, cl.m = 6, cl.n = 5, cl.k = 37, cl.alpha = 1.0f, cl.beta = 1.0f;
      scase pc(cl, rng);
      std::vector<float> sequential = pc.c().values();
      model_pst(pc.model_operands(), sequential, sequential_sum);
      gst::outcome<float> out;
      ASSERT_TRUE(pc.run(&out));
      for (size_t q = 0; q < out.got.size(); ++q) differed += !vt::same_bits(out.got[q], sequential[q]);
    }
  EXPECT_GT(differed, 0) << "the data never told the orders apart";
}

}  // namespace
