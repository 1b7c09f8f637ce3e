// Panel packing of the single-precision GEMM engine.
//
// The tests shared with the double precision (gemm_pack_testing.hpp: the A and B packers against
// the layout model over sizes, placements and leading dimensions, alpha and special values, the
// external entries and the reference BLAS products) bound to the single numbers: 8-row A panels,
// natural lane order in the plain set and lanes 0, 2, 1, 3, 4, 6, 5, 7 in the vyr set; copyan
// copies at alpha = 1; sources 16-byte aligned, 1 to 3 floats past a boundary and not even a
// multiple of 4 bytes past one; all four residues of the leading dimension modulo 4 (complex
// sources: the even ones); the real A of the mixed entry leaves the lanes of missing rows open.
//
// Here: worked examples of the 8-row layouts and of the vyr lane order.
#include <cstdint>
#include <cstring>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "gemm_pack_testing.hpp"
#include "vek_test.hpp"

namespace gpt = gemm_pack_testing;

struct SgemmPackTraits {
  using value = float;
  using copy_fn = decltype(vek_blas_qj_sgemm_copyan);  // A and B packers share one form
  using ext_fn = decltype(vek_blas_qj_sgemm_copya_ext);
  using gemm_fn = decltype(vek_blas_qj_sgemm_pst);
  static constexpr const char* precision = "single";
  static constexpr const char* gemm_name = "sgemm_";
  static constexpr const char* cgemm_name = "cgemm_";

  static constexpr uint32_t untouched_bits = 0x7FA5A5A5u;
  static constexpr uint32_t gap_bits = 0x7FC3C3C3u;
  static constexpr uint32_t snan_bits = 0x7F800123u;
  static constexpr uint32_t quiet_bit = 0x00400000u;

  static constexpr gpt::i64 a_lanes = 8;
  static constexpr bool a_vyr_swaps = true;
  static constexpr int ld_modulus = 4;
  static constexpr bool complex_even_ld = true;
  static constexpr bool mixed_a_open_lanes = true;
  static constexpr gpt::i64 max_k = 11;

  static constexpr size_t src_offsets[] = {0, 4, 8, 12, 2};
  static constexpr size_t dst_offsets_a[] = {0, 4, 2};
  static constexpr size_t dst_offsets_b[] = {0, 4, 2, 8};
  static constexpr size_t dst_offsets_ext[] = {0, 4, 2};
  static constexpr gpt::i64 l_extras_a[] = {0, 8, 12};
  static constexpr gpt::i64 l_extras_b[] = {0, 4, 7};
  static constexpr gpt::i64 ldp_extras[] = {0, 4, 3};

  static copy_fn* copyan() { return VEK_FN(vek_blas_qj_sgemm_copyan); }
  static copy_fn* copyat() { return VEK_FN(vek_blas_qj_sgemm_copyat); }
  static copy_fn* copyan_vyr() { return VEK_FN(vek_blas_qj_sgemm_copyan_vyr); }
  static copy_fn* copyat_vyr() { return VEK_FN(vek_blas_qj_sgemm_copyat_vyr); }
  static copy_fn* copybn() { return VEK_FN(vek_blas_qj_sgemm_copybn); }
  static copy_fn* copybt() { return VEK_FN(vek_blas_qj_sgemm_copybt); }
  static copy_fn* copybn_vyr() { return VEK_FN(vek_blas_qj_sgemm_copybn_vyr); }
  static copy_fn* copybt_vyr() { return VEK_FN(vek_blas_qj_sgemm_copybt_vyr); }
  static ext_fn* copya_ext() { return VEK_FN(vek_blas_qj_sgemm_copya_ext); }
  static ext_fn* copyb_ext() { return VEK_FN(vek_blas_qj_sgemm_copyb_ext); }
  static ext_fn* copya_ext_vyr() { return VEK_FN(vek_blas_qj_sgemm_copya_ext_vyr); }
  static ext_fn* copyb_ext_vyr() { return VEK_FN(vek_blas_qj_sgemm_copyb_ext_vyr); }

  // copyan alone moves the bits at alpha = 1.
  static std::vector<gpt::a_packer<SgemmPackTraits>> a_packers() {
    using gpt::shape;
    return {{"copyan", copyan(), false, shape::a_plain, true},
            {"copyat", copyat(), true, shape::a_plain, false},
            {"copyan_vyr", copyan_vyr(), false, shape::a_vyr, false},
            {"copyat_vyr", copyat_vyr(), true, shape::a_vyr, false}};
  }
  static std::vector<gpt::b_packer<SgemmPackTraits>> b_packers() {
    using gpt::shape;
    return {{"copybn", copybn(), false, shape::b_plain},
            {"copybn_0", VEK_FN(vek_blas_qj_sgemm_copybn_0), false, shape::b_plain},
            {"copybn_1", VEK_FN(vek_blas_qj_sgemm_copybn_1), false, shape::b_plain},
            {"copybn_vyr", copybn_vyr(), false, shape::b_vyr},
            {"copybt", copybt(), true, shape::b_plain},
            {"copybt_0", VEK_FN(vek_blas_qj_sgemm_copybt_0), true, shape::b_plain},
            {"copybt_1", VEK_FN(vek_blas_qj_sgemm_copybt_1), true, shape::b_plain},
            {"copybt_vyr", copybt_vyr(), true, shape::b_vyr}};
  }
  static std::vector<std::vector<copy_fn*>> b_groups() {
    return {{copybn(), VEK_FN(vek_blas_qj_sgemm_copybn_0), VEK_FN(vek_blas_qj_sgemm_copybn_1)},
            {copybt(), VEK_FN(vek_blas_qj_sgemm_copybt_0), VEK_FN(vek_blas_qj_sgemm_copybt_1)}};
  }
  static std::vector<gpt::ext_entry<SgemmPackTraits>> ext_entries() {
    return {{"copya_ext", copya_ext(), true, false},
            {"copya_ext_vyr", copya_ext_vyr(), true, true},
            {"copyb_ext", copyb_ext(), false, false},
            {"copyb_ext_vyr", copyb_ext_vyr(), false, true}};
  }
};

GEMM_PACK_TESTS(SgemmPack, ::SgemmPackTraits)

namespace {

using vt::i64;
using gpt::shape;
using P = SgemmPackTraits;
using Stored = gpt::Stored<P>;
using Source = gpt::Source<P>;

const float untouched = gpt::untouched<P>();

vt::Guarded<float> destination(size_t size, size_t byte_offset = 0) { return gpt::destination<P>(size, byte_offset); }

TEST(SgemmPackA, WorkedExampleTenRowsDepthThree) {
  // m = 10, k = 3 (k4 = 4), L = 40, alpha = 2: panel 0 holds rows 0..7 for c = 0..2, then 8 zeros;
  // panel 1 holds rows 8 and 9 (plain: lanes 0, 1; vyr: lanes 0, 2) and zeros; 8 floats follow
  // untouched.
  for (const auto& p : P::a_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(7);
    const i64 m = 10, k = 3, L = 40;
    const float alpha = 2.0f;
    const Stored st(p.transposed ? k : m, p.transposed ? m : k, p.transposed ? k : m, 1, 0, rng);
    auto op = [&](i64 i, i64 l) { return p.transposed ? st.at(l, i) : st.at(i, l); };
    const bool vyr = p.lanes == shape::a_vyr;
    const int row_in_lane[8] = {0, vyr ? 2 : 1, vyr ? 1 : 2, 3, 4, vyr ? 6 : 5, vyr ? 5 : 6, 7};
    auto dst = destination(88);
    p.fn(&m, &k, st.src.data(), &st.ld, dst.data(), &L, &alpha);
    const auto got = dst.values();
    for (i64 l = 0; l < 3; ++l)
      for (int q = 0; q < 8; ++q) EXPECT_BITEQ(got[size_t(8 * l + q)], 2.0f * op(row_in_lane[q], l)) << l << " " << q;
    for (size_t i = 24; i < 32; ++i) EXPECT_BITEQ(got[i], 0.0f) << i;
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(got[i], untouched) << i;
    const int lane8 = 0, lane9 = vyr ? 2 : 1;
    for (i64 l = 0; l < 4; ++l)
      for (int q = 0; q < 8; ++q) {
        const float want = l < 3 && q == lane8 ? 2.0f * op(8, l) : l < 3 && q == lane9 ? 2.0f * op(9, l) : 0.0f;
        EXPECT_BITEQ(got[size_t(40 + 8 * l + q)], want) << l << " " << q;
      }
    for (size_t i = 72; i < 88; ++i) EXPECT_BITEQ(got[i], untouched) << i;
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(SgemmPackExt, SplitInThreeWorkedExample) {
  // Plain set, op 256, 'N' and 'C', m = 10, k = 3 (k4 = 4), ldp = 40: panel 1 of each buffer holds
  // rows 8 and 9 in lanes 0 and 1 and six zeros per k-step, then a zero k-step; with 'C' buffer 1
  // holds -im and buffer 2 re - im.
  for (char t : {'N', 'C'}) {
    vt::Rng rng(700);
    const bool n_form = t == 'N';
    const Stored st(n_form ? 10 : 3, n_form ? 3 : 10, n_form ? 22 : 6, 2, 0, rng);
    auto part = [&](i64 i, i64 l, int p) { return n_form ? st.at(i, l, p) : st.at(l, i, p); };
    std::vector<vt::Guarded<float>> dst;
    dst.reserve(3);
    for (int o = 0; o < 3; ++o) dst.push_back(destination(88));
    float* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
    const i64 m = 10, k = 3, ldp = 40;
    ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copya_ext)(EXT_OP_SPLIT3, &t, nullptr, nullptr, nullptr, &m, &k,
                                                     st.src.data(), &st.ld, list, &ldp, nullptr));
    std::vector<float> got[3] = {dst[0].values(), dst[1].values(), dst[2].values()};
    for (i64 q = 0; q < 2; ++q)
      for (i64 l = 0; l < 4; ++l)
        for (i64 lane = 0; lane < 8; ++lane) {
          const i64 i = 8 * q + lane;
          const bool real = l < 3 && i < 10;
          const float re = real ? part(i, l, 0) : 0.0f;
          const float im = real ? (n_form ? part(i, l, 1) : -part(i, l, 1)) : 0.0f;
          const size_t at = size_t(q * ldp + 8 * l + lane);
          EXPECT_BITEQ(got[0][at], re) << t << " " << at;
          EXPECT_BITEQ(got[1][at], im) << t << " " << at;
          EXPECT_BITEQ(got[2][at], real ? re + im : 0.0f) << t << " " << at;
        }
    for (int o = 0; o < 3; ++o) {
      for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(got[o][i], untouched);
      for (size_t i = 72; i < 88; ++i) EXPECT_BITEQ(got[o][i], untouched);
      EXPECT_TRUE(dst[size_t(o)].canaries_intact());
    }
  }
}

TEST(SgemmPackExt, MixedRealAInVyrLaneOrder) {
  // Real-by-complex A in the vyr set, m = 10: rows 8 and 9 of the last panel lie in lanes 0 and 2.
  for (char t : {'N', 'T'}) {
    const i64 m = 10, k = 1, ldp = 32;
    Source src(10, 0);
    for (i64 i = 0; i < 10; ++i) src.set(size_t(i), float(i + 1));  // 'N': a column; 'T': a row (ld 1)
    auto dst = destination(64);
    float* list[1] = {dst.data()};
    const i64 ld = t == 'N' ? 10 : 1;
    ASSERT_EQ(0, VEK_FN(vek_blas_qj_sgemm_copya_ext_vyr)(EXT_OP_MIXED, &t, nullptr, nullptr, nullptr, &m, &k,
                                                         src.data(), &ld, list, &ldp, nullptr));
    const auto got = dst.values();
    const float panel0[8] = {1, 3, 2, 4, 5, 7, 6, 8};
    for (int q = 0; q < 8; ++q) EXPECT_BITEQ(got[size_t(q)], panel0[q]) << t;
    EXPECT_BITEQ(got[32], 9.0f) << t;
    EXPECT_BITEQ(got[34], 10.0f) << t;
    // The three zero k-steps in the lanes of existing rows; the lanes of rows 10 to 15 are left open.
    for (size_t l = 1; l < 4; ++l) {
      for (size_t q = 0; q < 8; ++q) EXPECT_BITEQ(got[8 * l + q], 0.0f) << t << " " << l << " " << q;
      EXPECT_BITEQ(got[32 + 8 * l], 0.0f) << t << " " << l;
      EXPECT_BITEQ(got[32 + 8 * l + 2], 0.0f) << t << " " << l;
    }
  }
}

}  // namespace
