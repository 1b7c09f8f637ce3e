// The double-precision GEMM loop engine, vek_blas_qj_xdgemm_par, in its eight loop strategies,
// and its entry: the tests shared with the single precision (gemm_engine_testing.hpp) bound to the
// double numbers (the double precision runs its engine on the loaded kernels only), and strategy
// 64 on operands packed by the external packing entries as the real-by-complex GEMM packs them,
// which only the double precision does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "gemm_engine_testing.hpp"

namespace {

using vt::i64;
namespace get = gemm_engine_testing;

struct DgemmEngineTraits {
  using value = double;
  using par_fn = decltype(vek_blas_qj_xdgemm_par);
  using gemm_fn = decltype(vek_blas_qj_dgemm_pst);
  using entry_fn = decltype(vek_blas_qj_xdgemm);
  using small_fn = decltype(vek_blas_qj_dgemm_sm_01_10);
  using mscale_fn = decltype(vek_blas_qj_dgemm_mscale);
  using version_fn = decltype(vek_blas_qj_dgemm_get_kernel_version);
  static constexpr const char* precision = "double";

  static constexpr i64 mr = 4;
  static constexpr i64 dist_granule = 16;
  static constexpr double tiny = 1e-300;

  static constexpr bool model_kernel = false;
  static i64 a_lane(int, i64 r) { return r; }
  static i64 b_tail_width(int, i64 rc) { return rc; }

  static constexpr i64 min_m[2] = {2, 4}, min_n[2] = {2, 4}, min_k[2] = {2, 4};

  static constexpr get::Case strategy_cases[] = {
      // ta   tb   m   n    k   alpha  beta  pad off  mb  nb  kb
      {'N', 'N', 3, 5, 7, 1.5, 0.5, 0, 0, 0, 0, 0},         // below the vyr set's minimum sizes
      {'n', 't', 4, 4, 4, 1.0, 1.0, 0, 0, 0, 0, 0},         // one register block
      {'t', 'n', 5, 9, 13, -1.25, 2.0, 1, 8, 8, 8, 8},      // several blocks, the last ones partial
      {'T', 'c', 37, 23, 29, 0.75, -0.5, 3, 8, 12, 8, 12},  // remainders everywhere, C off by 8 bytes
      {'C', 'N', 40, 17, 19, 2.0, 0.0, 0, 0, 16, 8, 16},    // depth kb + 3, beta 0
      {'N', 'T', 12, 13, 300, 1.0, 0.25, 2, 0, 0, 0, 0},    // depth beyond the chosen block (152)
      {'n', 'n', 8, 6, 1, 0.5, 1.0, 0, 8, 0, 0, 0},         // depth 1, below every minimum depth
      {'N', 'n', 9, 7, 11, 0.0, 3.0, 0, 0, 4, 4, 4},        // alpha 0
      {'t', 'T', 20, 11, 33, -0.5, -0.0, 1, 8, 8, 4, 8},    // beta -0, many depth blocks
      {'N', 'N', 13, 10, 0, 1.0, 2.0, 0, 0, 0, 0, 0},       // no depth at all
  };
  static constexpr int refused_cases[] = {3, 5};

  static constexpr i64 preset_mb = 12;
  static constexpr get::ReuseShape reuse_shapes[] = {
      {37, 21, 19, 16, 8, 16},   // M > mb, N > nb, K = kb + 3
      {23, 30, 35, 8, 12, 8},    // many blocks in every direction
      {45, 7, 131, 0, 0, 128},   // the chosen mb (512 or more) holds every row
      {17, 13, 131, 16, 8, 128}, // K = kb + 3 with the depth block of the drivers
  };
  static constexpr i64 row_block = 512;
  static constexpr size_t c_offsets[] = {0, 8};

  static constexpr get::EntryShape entry_shapes[] = {
      {'N', 'N', 10, 10, 10, 1.5, 1.0, 0, 0},     // small road
      {'t', 'c', 10, 10, 1, -1.0, 1.0, 2, 8},     // small road, depth 1
      {'N', 'N', 10, 10, 10, 1.5, 0.9999, 0, 0},  // beta not 1: descriptor road
      {'N', 't', 11, 10, 10, 1.5, 1.0, 0, 8},     // m = 11: descriptor road
      {'n', 'N', 10, 11, 10, 0.5, 1.0, 1, 0},     // n = 11
      {'T', 'N', 10, 10, 11, 0.5, 1.0, 0, 0},     // k = 11
      {'N', 'N', 3, 40, 50, 2.0, 0.5, 0, 8},      // m below mr: plain GEMM
      {'C', 't', 30, 3, 25, 2.0, -1.0, 3, 0},     // n below nr
      {'N', 'T', 30, 25, 3, 2.0, 0.0, 0, 8},      // k below kr
      {'N', 'N', 4, 4, 4, 1.0, 0.0, 0, 0},        // exactly one register block
      {'t', 'T', 5, 5, 5, -2.0, 3.0, 1, 8},
      {'N', 'N', 64, 48, 40, 1.0, 1.0, 5, 8},     // leading dimensions above the rows, C off 8
      {'c', 'n', 61, 37, 300, 0.25, -0.5, 0, 0},  // two depth blocks
  };
  static constexpr i64 b_limit_columns = 2048;  // 8 * 2048 * 256 bytes = 4 MiB
};

using P = DgemmEngineTraits;
using guarded = get::guarded<P>;

}  // namespace

GEMM_ENGINE_TESTS(DgemmEngine, ::DgemmEngineTraits)

namespace {

// ---- strategy 64 on operands packed by the external packing entries ----

// A real A packed unchanged and a double-complex B packed as the real and imaginary parts of
// alpha*B, as the real-by-complex GEMM does; one engine call per part.
TEST(DgemmEngineExternal, Strategy64OnExternallyPackedOperands) {
  for (int set : {0, 1}) {
    for (const char* t : {"NN", "Tt", "nC"}) {
      const i64 M = 13, N = 7, K = 10;
      for (double beta : {1.0, 0.0}) {
        SCOPED_TRACE(std::string("set ") + std::to_string(set) + ", " + t + ", beta " + std::to_string(beta));
        gemm_kernel_desc d = get::loaded<P>(set);
        char ta = t[0], tb = t[1];
        vt::Rng rng(99);
        const i64 lda = (!vt::transposed(ta) ? M : K) + 1, ldbz = (!vt::transposed(tb) ? K : N) + 2;
        guarded A(lda * (!vt::transposed(ta) ? K : M)), Bz(2 * ldbz * (!vt::transposed(tb) ? N : K));
        rng.fill(A.data(), A.size());
        rng.fill(Bz.data(), Bz.size());
        auto a_at = [&](i64 i, i64 l) { return !vt::transposed(ta) ? A[i + l * lda] : A[l + i * lda]; };
        auto bz_at = [&](i64 l, i64 j, int part) {
          const i64 e = !vt::transposed(tb) ? l + j * ldbz : j + l * ldbz;
          return Bz[2 * e + part];
        };
        const double alpha_z[2] = {0.5, 2.0};
        const bool conj = vt::conjugated(tb);
        const i64 dist = get::panel_distance<P>(K, 4);
        guarded pa(get::panels_of(M, 4) * dist), pre(get::panels_of(N, 4) * dist), pim(get::panels_of(N, 4) * dist);
        void* adst[1] = {pa.data()};
        void* bdst[2] = {pre.data(), pim.data()};
        i64 m = M, n = N, k = K, ldb2 = 2 * ldbz, lda_ = lda;
        ASSERT_EQ(d.copy_a_ext(EXT_OP_MIXED, &ta, nullptr, nullptr, nullptr, &m, &k, A.data(), &lda_, adst, &dist,
                               nullptr),
                  0);
        ASSERT_EQ(d.copy_b_ext(EXT_OP_MIXED, &tb, nullptr, nullptr, nullptr, &k, &n, Bz.data(), &ldb2, bdst, &dist,
                               alpha_z),
                  0);
        for (int part : {0, 1}) {
          for (bool fail : {false, true}) {
            guarded C(M * N);
            rng.fill(C.data(), C.size());
            if (beta == 0) std::fill(C.data(), C.data() + C.size(), get::nan_v<P>);
            const std::vector<double> c0 = C.values();
            vt::NoLeakedBlocks leaks;
            gemm_kernel_desc spied = d;
            get::spy_on<P>(&spied, get::kernels::loaded);
            i64 ldc = M;
            double one = 1.0;
            const double* b_part = part == 0 ? pre.data() : pim.data();
            {
              get::FailAllocations failing(fail);
              EXPECT_EQ(VEK_FN(vek_blas_qj_xdgemm_par)(&ta, &tb, &m, &n, &k, &one, pa.data(), &dist, b_part, &dist,
                                                       &beta, C.data(), &ldc, 64, &spied),
                        0);
            }
            get::expect_no_spy_faults<P>();
            EXPECT_EQ(get::spy<P>.kernel_calls, fail ? 0 : 1);
            EXPECT_TRUE(C.canaries_intact());
            // The parts as the packer forms them: two rounded products, one addition. Without
            // a work block every row follows the model; otherwise the rows of whole panels.
            auto b_value = [&](i64 l, i64 j) {
              const double br = bz_at(l, j, 0), bi = bz_at(l, j, 1);
              if (conj) return part == 0 ? br * alpha_z[0] + bi * alpha_z[1] : br * alpha_z[1] - bi * alpha_z[0];
              return part == 0 ? br * alpha_z[0] - bi * alpha_z[1] : br * alpha_z[1] + bi * alpha_z[0];
            };
            for (i64 j = 0; j < N; ++j) {
              for (i64 i = 0; i < M; ++i) {
                if (fail || i < M / 4 * 4)
                  EXPECT_BITEQ(C[i + j * M], get::model_at(i, j, K, K, c0[i + j * M], beta, true, a_at, b_value));
                else
                  EXPECT_FALSE(std::isnan(C[i + j * M]));
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
