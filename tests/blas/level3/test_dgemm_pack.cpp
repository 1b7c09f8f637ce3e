// Panel packing of the double-precision GEMM engine.
//
// The tests shared with the single precision (gemm_pack_testing.hpp: the A and B packers against
// the layout model over sizes, placements and leading dimensions, alpha and special values, the
// external entries and the reference BLAS products) bound to the double numbers: 4-row A panels
// in both kernel sets, sources 16-byte aligned or 8 bytes past a boundary, even and odd leading
// dimensions.
//
// Here: worked examples of the 4-row A layouts, and the full-micro-panel loops, which only the
// double precision has.
#include <cstdint>
#include <cstring>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "gemm_pack_testing.hpp"
#include "vek_test.hpp"

namespace gpt = gemm_pack_testing;

struct DgemmPackTraits {
  using value = double;
  using copy_fn = decltype(vek_blas_qj_dgemm_copyan);  // A and B packers share one form
  using ext_fn = decltype(vek_blas_qj_dgemm_copya_ext);
  using gemm_fn = decltype(vek_blas_qj_dgemm_pst);
  static constexpr const char* precision = "double";
  static constexpr const char* gemm_name = "dgemm_";
  static constexpr const char* cgemm_name = "zgemm_";

  static constexpr uint64_t untouched_bits = 0x7FF5A5A5A5A5A5A5ull;
  static constexpr uint64_t gap_bits = 0x7FF4C3C3C3C3C3C3ull;
  static constexpr uint64_t snan_bits = 0x7FF0000000000123ull;
  static constexpr uint64_t quiet_bit = 0x0008000000000000ull;

  static constexpr gpt::i64 a_lanes = 4;
  static constexpr bool a_vyr_swaps = false;
  static constexpr int ld_modulus = 2;  // even and odd leading dimensions
  static constexpr bool complex_even_ld = false;
  static constexpr bool mixed_a_open_lanes = false;
  static constexpr gpt::i64 max_k = 13;

  static constexpr size_t src_offsets[] = {0, 8};
  static constexpr size_t dst_offsets_a[] = {0};
  static constexpr size_t dst_offsets_b[] = {0, 8};
  static constexpr size_t dst_offsets_ext[] = {0, 8};
  static constexpr gpt::i64 l_extras_a[] = {8};
  static constexpr gpt::i64 l_extras_b[] = {8};
  static constexpr gpt::i64 ldp_extras[] = {3, 8};

  static copy_fn* copyan() { return VEK_FN(vek_blas_qj_dgemm_copyan); }
  static copy_fn* copyat() { return VEK_FN(vek_blas_qj_dgemm_copyat); }
  static copy_fn* copyan_vyr() { return VEK_FN(vek_blas_qj_dgemm_copyan_vyr); }
  static copy_fn* copyat_vyr() { return VEK_FN(vek_blas_qj_dgemm_copyat_vyr); }
  static copy_fn* copybn() { return VEK_FN(vek_blas_qj_dgemm_copybn); }
  static copy_fn* copybt() { return VEK_FN(vek_blas_qj_dgemm_copybt); }
  static copy_fn* copybn_vyr() { return VEK_FN(vek_blas_qj_dgemm_copybn_vyr); }
  static copy_fn* copybt_vyr() { return VEK_FN(vek_blas_qj_dgemm_copybt_vyr); }
  static ext_fn* copya_ext() { return VEK_FN(vek_blas_qj_dgemm_copya_ext); }
  static ext_fn* copyb_ext() { return VEK_FN(vek_blas_qj_dgemm_copyb_ext); }
  static ext_fn* copya_ext_vyr() { return VEK_FN(vek_blas_qj_dgemm_copya_ext_vyr); }
  static ext_fn* copyb_ext_vyr() { return VEK_FN(vek_blas_qj_dgemm_copyb_ext_vyr); }

  // Every A packer multiplies by alpha, also alpha = 1.
  static std::vector<gpt::a_packer<DgemmPackTraits>> a_packers() {
    using gpt::shape;
    return {{"copyan", copyan(), false, shape::a_plain, false},
            {"copyan_vyr", copyan_vyr(), false, shape::a_vyr, false},
            {"copyat", copyat(), true, shape::a_plain, false},
            {"copyat_vyr", copyat_vyr(), true, shape::a_vyr, false}};
  }
  static std::vector<gpt::b_packer<DgemmPackTraits>> b_packers() {
    using gpt::shape;
    return {{"copybn", copybn(), false, shape::b_plain},
            {"copybn_0", VEK_FN(vek_blas_qj_dgemm_copybn_0), false, shape::b_plain},
            {"copybn_1", VEK_FN(vek_blas_qj_dgemm_copybn_1), false, shape::b_plain},
            {"copybn_vyr", copybn_vyr(), false, shape::b_vyr},
            {"copybt", copybt(), true, shape::b_plain},
            {"copybt_0", VEK_FN(vek_blas_qj_dgemm_copybt_0), true, shape::b_plain},
            {"copybt_1", VEK_FN(vek_blas_qj_dgemm_copybt_1), true, shape::b_plain},
            {"copybt_vyr", copybt_vyr(), true, shape::b_vyr}};
  }
  static std::vector<std::vector<copy_fn*>> b_groups() {
    return {{copybn(), VEK_FN(vek_blas_qj_dgemm_copybn_0), VEK_FN(vek_blas_qj_dgemm_copybn_1)},
            {copybt(), VEK_FN(vek_blas_qj_dgemm_copybt_0), VEK_FN(vek_blas_qj_dgemm_copybt_1)}};
  }
  static std::vector<gpt::ext_entry<DgemmPackTraits>> ext_entries() {
    return {{"copya_ext", copya_ext(), true, false},
            {"copya_ext_vyr", copya_ext_vyr(), true, true},
            {"copyb_ext", copyb_ext(), false, false},
            {"copyb_ext_vyr", copyb_ext_vyr(), false, true}};
  }
};

GEMM_PACK_TESTS(DgemmPack, ::DgemmPackTraits)

namespace {

using vt::i64;
using gpt::shape;
using P = DgemmPackTraits;
using copy_fn = P::copy_fn;
using Stored = gpt::Stored<P>;
using Source = gpt::Source<P>;
using gpt::round4;
using gpt::same_block;

const double untouched = gpt::untouched<P>();

vt::Guarded<double> destination(size_t size, size_t byte_offset = 0) { return gpt::destination<P>(size, byte_offset); }

// ---- worked examples of the 4-row layouts ----

TEST(DgemmPackA, WorkedExampleFiveRowsDepthThree) {
  // m = 5, k = 3, L = 16, alpha = 2.
  for (const auto& p : P::a_packers()) {
    SCOPED_TRACE(p.name);
    vt::Rng rng(7);
    const i64 m = 5, k = 3, L = 16;
    const double alpha = 2.0;
    Stored s(p.transposed ? k : m, p.transposed ? m : k, p.transposed ? k : m, 1, 0, rng);
    auto op = [&](i64 i, i64 l) { return p.transposed ? s.at(l, i) : s.at(i, l); };
    auto dst = destination(40);
    p.fn(&m, &k, s.src.data(), &s.ld, dst.data(), &L, &alpha);
    for (i64 l = 0; l < 3; ++l)
      for (i64 r = 0; r < 4; ++r) EXPECT_BITEQ(dst[size_t(4 * l + r)], 2.0 * op(r, l));
    for (size_t i = 12; i < 16; ++i) EXPECT_BITEQ(dst[i], 0.0);
    for (i64 i = 16; i < 32; ++i) {
      const i64 l = (i - 16) / 4;
      EXPECT_BITEQ(dst[size_t(i)], (i - 16) % 4 == 0 && l < 3 ? 2.0 * op(4, l) : 0.0) << "element " << i;
    }
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(dst[i], untouched);
    EXPECT_TRUE(dst.canaries_intact());
  }
}

TEST(DgemmPackExt, SplitInThreeWorkedExample) {
  // A, 'N', m = 3, k = 5, ldp = 32: one micro-panel of 32 doubles in each destination, all written.
  vt::Rng rng(700);
  Stored s(3, 5, 6, 2, 0, rng);
  std::vector<vt::Guarded<double>> dst;
  dst.reserve(3);
  for (int o = 0; o < 3; ++o) dst.push_back(destination(40));
  double* list[3] = {dst[0].data(), dst[1].data(), dst[2].data()};
  const i64 m = 3, k = 5, ldp = 32;
  const char n = 'N';
  ASSERT_EQ(0, VEK_FN(vek_blas_qj_dgemm_copya_ext)(EXT_OP_SPLIT3, &n, nullptr, nullptr, nullptr, &m, &k, s.src.data(),
                                           &s.ld, list, &ldp, nullptr));
  for (i64 i = 0; i < 32; ++i) {
    const i64 l = i / 4, r = i % 4;
    const bool real = l < 5 && r < 3;
    const double re = real ? s.at(r, l, 0) : 0.0, im = real ? s.at(r, l, 1) : 0.0;
    EXPECT_BITEQ(dst[0][size_t(i)], real ? re : 0.0) << i;
    EXPECT_BITEQ(dst[1][size_t(i)], real ? im : 0.0) << i;
    EXPECT_BITEQ(dst[2][size_t(i)], real ? re + im : 0.0) << i;
  }
  for (int o = 0; o < 3; ++o) {
    for (size_t i = 32; i < 40; ++i) EXPECT_BITEQ(dst[size_t(o)][i], untouched);
    EXPECT_TRUE(dst[size_t(o)].canaries_intact());
  }
}

// ---- the full-micro-panel loops ----

struct ker0_loop {
  const char* name;
  copy_fn* fn;
};
std::vector<ker0_loop> ker0_loops() {
  return {{"copyan_ker0", VEK_FN(vek_blas_qj_dgemm_copyan_ker0)},
          {"copyan_vyr_ker0", VEK_FN(vek_blas_qj_dgemm_copyan_vyr_ker0)}};
}

TEST(DgemmPackKer0, WritesOnlyTheWholeMicroPanels) {
  // Rows 4, 8, 12, 16, 20 exercise the 4-row step, the 8-row steps and both together; a count
  // that is not a multiple of 4 is rounded down, so its last rows are neither read into the block
  // nor written.
  uint64_t seed = 300;
  for (const auto& loop : ker0_loops())
    for (i64 m : {4, 5, 7, 8, 11, 12, 16, 20})
      for (i64 k = 1; k <= 9; ++k)
        for (size_t off : {0, 8})
          for (bool odd : {false, true}) {
            vt::Rng rng(seed++);
            Stored s(m, k, gpt::lead(m, odd ? 1 : 0, P::ld_modulus), 1, off, rng);
            const i64 m4 = m / 4 * 4, L = 4 * round4(k) + 8;
            const double alpha = -1.25;
            const size_t size = gpt::block_size<P>(shape::a_plain, m, L);
            const auto expect =
                gpt::packed_model<P>(m4, k, L, shape::a_plain, size, [&](i64 i, i64 l) { return alpha * s.at(i, l); });
            auto dst = destination(size);
            const i64 m_arg = m, k_arg = k;
            loop.fn(&m_arg, &k_arg, s.src.data(), &s.ld, dst.data(), &L, &alpha);
            ASSERT_TRUE(same_block(expect, dst)) << loop.name << " m " << m << " k " << k << " ld " << s.ld;
            EXPECT_EQ(m_arg, m);
            EXPECT_EQ(k_arg, k);
          }
}

TEST(DgemmPackKer0, DepthZeroWritesNothing) {
  for (const auto& loop : ker0_loops()) {
    Source s(64, 0);
    auto dst = destination(64);
    const i64 m = 8, k = 0, lda = 8, L = 16;
    const double alpha = 1.0;
    loop.fn(&m, &k, s.data(), &lda, dst.data(), &L, &alpha);
    EXPECT_TRUE(same_block(std::vector<double>(64, untouched), dst)) << loop.name;
  }
}

}  // namespace
