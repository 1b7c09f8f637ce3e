// Kernel descriptor and entry of the single-precision GEMM engine.
//
// Descriptor: the tests shared with the double precision (gemm_desc_testing.hpp) bound to the
// single numbers.
//
// Entry: which road a call takes (observed through the core's counters: the processor-feature
// query is asked only on the descriptor road, a work block is taken only by the loop engine),
// the results against the reference BLAS within a rounding bound, and, where every element is
// computed by the register kernels, bit for bit against the fixed order of the engine: beta
// applied once, then per depth block a sum from +0.0 in increasing depth added to C.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "gemm_desc_testing.hpp"
#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace gdt = gemm_desc_testing;
using gdt::ScopedAllocationFailure;

struct SgemmDescTraits {
  using value = float;
  using version_fn = decltype(vek_blas_qj_sgemm_get_kernel_version);
  static constexpr const char* precision = "single";

  static constexpr gdt::entry_numbers numbers[2] = {
      {8, 4, 4, 4, 8, 2, 2, 382},  // plain: strategies 2, 4, 8, 16, 32, 64, 256
      {8, 4, 4, 2, 8, 4, 4, 126},  // vyr: strategies 2, 4, 8, 16, 32, 64
  };
  static constexpr gdt::block_rule blocks{1024, 1024, 2000, 5000};

  static constexpr gdt::worked_example worked{13824, 1216};  // 4 * 16 * 152 + 4096; 8 * 152
  static constexpr i64 square_request[2] = {2085120, 2085120};

  static constexpr gdt::clamp_case clamp_cases[] = {
      {1024, 5000, 152, 107, 10, 1, 300, 16, 4, 152},             // m' = 16: a_bytes = 64 * k' + 4096
      {1024, 5000, 256, 107, 10, 5, 6, 16, 8, 8},                 // everything clamped to the problem
      {1021, 7, 130, 107, 100000, 100000, 100000, 1024, 8, 132},  // clamped to blocks, then raised
      {1021, 7, 130, 108, 10, 5, 6, 1024, 8, 132},                // full blocks whatever the problem
      {8, 4, 4, 107, 8, 4, 4, 8, 4, 4},                           // one register block
      {1024, 5000, 128, 107, 1, 1, 1, 8, 4, 4},
      // Blocks that are not multiples of the register block, so that raising shows in every count.
      {1021, 7, 130, 107, 10, 5, 6, 16, 8, 8},
  };

  static constexpr gdt::strategy_case strategy_cases[] = {
      {5000, 256, 4096, 256, 4},   // 4 * 4096 * 256 = 4 MiB exactly: not greater
      {5000, 256, 4097, 256, 2},
      {5000, 256, 4097, 1000, 2},  // k clamped to kb
      {5000, 256, 4097, 255, 4},   // k below kb: 4 * 4097 * 255 < 4 MiB
      {4096, 256, 5000, 5000, 4},  // n clamped to nb
      {4097, 256, 4096, 256, 4},   // n below nb
      {5000, 128, 8192, 1000, 4},  // 4 * 8192 * 128 = 4 MiB
      {5000, 128, 8193, 1000, 4},  // n clamped to 5000
      {1024, 256, 1024, 1024, 4},  // 1 MiB
      {5000, 256, 1, 1, 4},
      {5000, 256, -1, 256, 2},     // compared unsigned: a negative product is huge
  };

  static constexpr gdt::lifecycle_case lifecycle{4999, 4999, 5000};  // 4 * 4999 * 256 bytes of B
};

}  // namespace

GEMM_DESC_TESTS(SgemmDesc, ::SgemmDescTraits)

namespace {

// ---- the entry ----

// One call of the entry: options, sizes, scalars, the padding of the leading dimensions and the
// byte offset of C past a 64-byte boundary.
struct call {
  char ta, tb;
  i64 m, n, k;
  float alpha, beta;
  i64 pad = 3;           // lda, ldb, ldc exceed the rows they hold by this much
  size_t c_offset = 0;   // bytes
};

std::string describe(const call& c) {
  return std::string("trans ") + c.ta + c.tb + ", m " + std::to_string(c.m) + ", n " + std::to_string(c.n) +
         ", k " + std::to_string(c.k) + ", alpha " + std::to_string(c.alpha) + ", beta " + std::to_string(c.beta) +
         ", pad " + std::to_string(c.pad) + ", c at +" + std::to_string(c.c_offset);
}


// The operands of one call, the caller's C before it, and C after it in guarded storage.
struct operands {
  i64 lda, ldb, ldc;
  std::vector<float> a, b, c0;
  vt::Guarded<float> c;

  operands(const call& x, uint64_t seed)
      : lda((!vt::transposed(x.ta) ? x.m : x.k) + x.pad),
        ldb((!vt::transposed(x.tb) ? x.k : x.n) + x.pad),
        ldc(x.m + x.pad),
        a(size_t(std::max<i64>(1, lda * (!vt::transposed(x.ta) ? x.k : x.m)))),
        b(size_t(std::max<i64>(1, ldb * (!vt::transposed(x.tb) ? x.n : x.k)))),
        c0(size_t(std::max<i64>(1, ldc * std::max<i64>(x.n, 0)))),
        c(c0.size(), x.c_offset) {
    vt::Rng rng(seed);
    rng.fill(a.data(), a.size());
    rng.fill(b.data(), b.size());
    rng.fill(c0.data(), c0.size());
    c.assign(c0);
  }
  float opa(const call& x, i64 i, i64 l) const { return !vt::transposed(x.ta) ? a[i + l * lda] : a[l + i * lda]; }
  float opb(const call& x, i64 l, i64 j) const { return !vt::transposed(x.tb) ? b[l + j * ldb] : b[j + l * ldb]; }

  void run(const call& x) {
    VEK_FN(vek_blas_qj_xsgemm)(&x.ta, &x.tb, &x.m, &x.n, &x.k, &x.alpha, a.data(), &lda, b.data(), &ldb, &x.beta,
                               c.data(), &ldc);
  }
};

// Depth blocks of the engine for a depth of k (the rule of the block-size operation).
i64 depth_block(i64 k) {
  const auto up4 = [](i64 x) { return (x + 3) / 4 * 4; };
  if (k < 256) return std::max<i64>(128, up4(k));
  if (k == 256 || k >= 512) return 256;
  return up4(k / 2);
}

// C as the engine leaves it when register kernels compute every element: beta applied once
// (+0.0 without reading C when beta is zero, nothing when it is one), then for each depth block in
// order a sum that starts at +0.0 and takes the products alpha*op(A) (rounded) times op(B) in
// increasing depth, added to C in one addition.
std::vector<float> engine_model(const call& x, const operands& o) {
  // alpha*op(A) as the packers store it (alpha 1 copies), and op(B), both row by depth.
  std::vector<float> a(size_t(x.m * x.k)), b(size_t(x.n * x.k));
  for (i64 i = 0; i < x.m; ++i)
    for (i64 l = 0; l < x.k; ++l) a[size_t(i * x.k + l)] = x.alpha == 1.0f ? o.opa(x, i, l) : x.alpha * o.opa(x, i, l);
  for (i64 j = 0; j < x.n; ++j)
    for (i64 l = 0; l < x.k; ++l) b[size_t(j * x.k + l)] = o.opb(x, l, j);
  std::vector<float> c = o.c0;
  const i64 kb = depth_block(x.k);
  for (i64 j = 0; j < x.n; ++j)
    for (i64 i = 0; i < x.m; ++i) {
      float& cij = c[size_t(i + j * o.ldc)];
      if (x.beta == 0.0f)
        cij = 0.0f;
      else if (!(x.beta == 1.0f))
        cij = x.beta * cij;
      const float* ai = a.data() + i * x.k;
      const float* bj = b.data() + j * x.k;
      for (i64 l0 = 0; l0 < x.k; l0 += kb) {
        float s = 0.0f;
        for (i64 l = l0; l < std::min(x.k, l0 + kb); ++l) s = s + ai[l] * bj[l];
        cij = s + cij;
      }
    }
  return c;
}

// The rows between m and ldc of every column, and everything outside the array, keep what they
// held.
void expect_only_c_written(const call& x, const operands& o) {
  EXPECT_TRUE(o.c.canaries_intact());
  for (i64 j = 0; j < x.n; ++j)
    for (i64 i = std::max<i64>(x.m, 0); i < o.ldc; ++i) {
      const size_t at = size_t(i + j * o.ldc);
      ASSERT_BITEQ(o.c[at], o.c0[at]) << "row " << i << " of column " << j << " lies outside C";
    }
}

// Within a rounding bound of the reference BLAS: both differ from the exact result by at most
// gamma times |alpha| |op(A)| |op(B)| + |beta| |C|.
void expect_near_reference(const call& x, const operands& o) {
  static auto* ref = oracle::get<decltype(vek_blas_qj_xsgemm)>(oracle::lib::ref64, "sgemm_");
  // The reference checks its option letters: every letter but N and n is a transpose to us.
  const char ta = !vt::transposed(x.ta) ? x.ta : 'T', tb = !vt::transposed(x.tb) ? x.tb : 'T';
  std::vector<float> want = o.c0;
  ref(&ta, &tb, &x.m, &x.n, &x.k, &x.alpha, o.a.data(), &o.lda, o.b.data(), &o.ldb, &x.beta, want.data(),
      &o.ldc);
  const double u = std::ldexp(1.0, -24);
  for (i64 j = 0; j < x.n; ++j)
    for (i64 i = 0; i < x.m; ++i) {
      double mag = x.beta == 0.0f ? 0.0 : std::fabs(double(x.beta) * o.c0[size_t(i + j * o.ldc)]);
      for (i64 l = 0; l < x.k; ++l) mag += std::fabs(double(x.alpha) * o.opa(x, i, l) * o.opb(x, l, j));
      const double bound = 2.0 * (double(x.k) + 4.0) * u * mag + 1e-37;
      const float got = o.c[size_t(i + j * o.ldc)];
      const float exp = want[size_t(i + j * o.ldc)];
      ASSERT_LE(std::fabs(double(got) - double(exp)), bound) << "C(" << i << ", " << j << ")";
    }
}

// What a call was seen to do through the core: feature queries asked (the descriptor road) and
// work blocks taken (the loop engine).
struct road {
  int queries;
  int64_t blocks;
};

road run_observed(const call& x, operands& o) {
  const int q0 = vek_core_test_haskql_calls();
  const int64_t b0 = vek_core_test_allocations();
  o.run(x);
  return {vek_core_test_haskql_calls() - q0, vek_core_test_allocations() - b0};
}

enum class via { none, small, scale_only, plain, engine };

const char* name_of(via v) {
  switch (v) {
    case via::none: return "no work";
    case via::small: return "small-matrix kernels";
    case via::scale_only: return "beta step only";
    case via::plain: return "plain GEMM";
    case via::engine: return "loop engine";
  }
  return "";
}

// The road each shape takes: the tests are in this order in the entry.
TEST(SgemmDescEntry, RoadsByShapeAndScalars) {
  vt::NoLeakedBlocks no_leaks;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct {
    call x;
    via expected;
  } cases[] = {
      {{'N', 'N', 0, 5, 5, 1.0f, 0.0f}, via::none},       // empty C, even with beta 0
      {{'N', 'N', 5, 0, 5, 1.0f, 0.0f}, via::none},
      {{'N', 'N', -1, 5, 5, 1.0f, 2.0f}, via::none},
      {{'N', 'N', 10, 10, 10, 1.5f, 1.0f}, via::small},   // m, n <= 10, 1 <= k <= 10, beta exactly 1
      {{'T', 'N', 1, 1, 1, -1.0f, 1.0f}, via::small},
      {{'n', 't', 3, 7, 5, 0.5f, 1.0f}, via::small},
      {{'N', 'N', 10, 10, 11, 1.0f, 1.0f}, via::engine},  // k = 11 leaves the small road
      {{'N', 'N', 11, 10, 10, 1.0f, 1.0f}, via::engine},
      {{'N', 'N', 10, 11, 10, 1.0f, 1.0f}, via::engine},
      {{'N', 'N', 10, 10, 10, 1.0f, 0.5f}, via::engine},  // beta not 1
      {{'N', 'N', 10, 10, 10, 1.0f, nan}, via::engine},   // a NaN beta is not 1
      {{'N', 'N', 10, 10, 0, 1.0f, 1.0f}, via::plain},    // k = 0: descriptor road, then k < kr
      {{'N', 'N', 7, 100, 100, 1.0f, 0.5f}, via::plain},  // m < 8
      {{'T', 'T', 8, 3, 100, 1.0f, 0.5f}, via::plain},    // n < 4
      {{'N', 'T', 100, 100, 3, 1.0f, 0.5f}, via::plain},  // k < 4
      {{'N', 'N', 8, 4, 4, 1.0f, 0.0f}, via::engine},     // one register block
      {{'N', 'N', 20, 20, 20, 0.0f, 0.5f}, via::scale_only},  // alpha 0: C scaled, nothing else
      {{'N', 'N', 20, 20, 20, -0.0f, 0.0f}, via::scale_only},
  };
  for (int haskql : {0, 1})
    for (const auto& c : cases) {
      SCOPED_TRACE(describe(c.x) + ", haskql " + std::to_string(haskql));
      vt::ScopedCpu cpu(2, haskql);
      operands o(c.x, 7);
      const road r = run_observed(c.x, o);
      const bool descriptor = c.expected != via::none && c.expected != via::small;
      EXPECT_EQ(r.queries, descriptor ? 1 : 0) << "expected " << name_of(c.expected);
      EXPECT_EQ(r.blocks, c.expected == via::engine ? 1 : 0) << "expected " << name_of(c.expected);
      expect_only_c_written(c.x, o);
      if (c.expected == via::none) {
        for (size_t i = 0; i < o.c0.size(); ++i) ASSERT_BITEQ(o.c[i], o.c0[i]) << "element " << i;
      } else if (!std::isnan(c.x.beta)) {
        expect_near_reference(c.x, o);
      }
    }
}

// Results of every road against the reference BLAS, both kernel sets: all four operand
// combinations (any letter but N and n transposes), odd shapes, depths across the depth blocks.
TEST(SgemmDescEntry, AgreesWithTheReference) {
  vt::NoLeakedBlocks no_leaks;
  const call cases[] = {
      {'N', 'N', 10, 10, 10, 1.5f, 1.0f},   {'T', 'N', 3, 7, 5, 1.0f, 1.0f},
      {'N', 'T', 10, 10, 11, 1.0f, 1.0f},   {'N', 'N', 7, 100, 100, 0.75f, 0.5f},
      {'T', 'T', 8, 3, 50, -2.0f, -1.0f},   {'N', 'N', 8, 4, 4, 1.0f, 0.0f},
      {'t', 'n', 33, 17, 300, 0.5f, 0.25f}, {'n', 't', 64, 37, 600, 1.0f, 0.0f},
      {'T', 'T', 13, 9, 129, -1.25f, 2.0f}, {'c', 'N', 20, 12, 40, 1.0f, 1.0f},
      {'N', 'C', 23, 5, 257, 3.0f, 0.0f},   {'x', 'y', 41, 29, 17, 0.125f, -0.5f},
      {'N', 'N', 1, 1, 12, 1.0f, 0.5f},     {'N', 'N', 9, 4, 1000, 1.0f, 1.0f},
      {'N', 'N', 100, 100, 0, 1.0f, 0.5f},  {'T', 'N', 15, 6, 7, 1.0f, 1.0f, 0},
  };
  for (int haskql : {0, 1})
    for (const call& x : cases) {
      SCOPED_TRACE(describe(x) + ", haskql " + std::to_string(haskql));
      vt::ScopedCpu cpu(2, haskql);
      operands o(x, 11);
      o.run(x);
      expect_only_c_written(x, o);
      expect_near_reference(x, o);
    }
}

// Where the register kernels compute every element (m a multiple of 8, the packed road), the
// result is fixed bit for bit: the same in both kernel sets, on aligned and unaligned C, with B
// packed by the engine (strategy 2, more than 4 MiB of B per block) or read in place (4).
TEST(SgemmDescEntry, RegisterKernelRoadIsBitExact) {
  vt::NoLeakedBlocks no_leaks;
  const call cases[] = {
      {'N', 'N', 16, 12, 100, 1.0f, 0.75f},     {'T', 'N', 24, 13, 300, 0.5f, 0.0f},
      {'N', 'T', 8, 9, 600, 1.0f, 1.0f},        {'t', 't', 32, 5, 257, -1.5f, -1.0f},
      {'N', 'N', 8, 4, 4, 1.0f, 0.0f},          {'N', 'N', 40, 7, 131, 2.0f, 1.0f, 1, 4},
      {'T', 'T', 16, 6, 33, 1.0f, 0.5f, 0, 8},  {'N', 'T', 24, 11, 511, 0.25f, 3.0f, 5, 12},
      {'N', 'N', 8, 4097, 256, 1.0f, 0.5f, 0},  // strategy 2: B packed by the engine
      {'N', 'T', 8, 4100, 256, 0.5f, 1.0f, 1, 4},
  };
  for (int haskql : {0, 1})
    for (const call& x : cases) {
      SCOPED_TRACE(describe(x) + ", haskql " + std::to_string(haskql));
      vt::ScopedCpu cpu(2, haskql);
      operands o(x, 23);
      const road r = run_observed(x, o);
      EXPECT_EQ(r.blocks, 1);
      expect_only_c_written(x, o);
      const std::vector<float> want = engine_model(x, o);
      for (i64 j = 0; j < x.n; ++j)
        for (i64 i = 0; i < x.m; ++i) {
          const size_t at = size_t(i + j * o.ldc);
          ASSERT_BITEQ(o.c[at], want[at]) << "C(" << i << ", " << j << ")";
        }
    }
}

// Without a work block the engine computes the product with the plain GEMM: the entry's result
// is complete in every case, and no block is left behind.
TEST(SgemmDescEntry, CompleteWithoutAWorkBlock) {
  vt::NoLeakedBlocks no_leaks;
  const call cases[] = {
      {'N', 'N', 16, 12, 100, 1.0f, 0.75f},  {'T', 'N', 13, 7, 300, 0.5f, 0.0f},
      {'N', 'T', 8, 4, 4, 1.0f, 1.0f},       {'t', 't', 30, 5, 257, -1.5f, -1.0f, 1, 4},
      {'N', 'N', 8, 4097, 256, 1.0f, 0.5f, 0},  // strategy 2
  };
  for (int all = 0; all < 2; ++all)
    for (int haskql : {0, 1})
      for (const call& x : cases) {
        // The plain GEMM does the work whatever the set: the large product runs once.
        if (x.n > 4096 && (haskql != 0 || all == 0)) continue;
        SCOPED_TRACE(describe(x) + ", haskql " + std::to_string(haskql) + (all ? ", no allocation" : ", next fails"));
        vt::ScopedCpu cpu(2, haskql);
        operands o(x, 41);
        {
          ScopedAllocationFailure fail(all ? 0 : 1, all);
          o.run(x);
        }
        expect_only_c_written(x, o);
        expect_near_reference(x, o);
      }
}

// Special values of the scalars: a zero alpha with a zero beta clears C without reading it
// (NaN in C included) and a zero alpha alone scales C, both exactly; a zero beta keeps no NaN of
// C on every road; a NaN beta or alpha reaches every element.
TEST(SgemmDescEntry, SpecialScalars) {
  vt::NoLeakedBlocks no_leaks;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  enum class expect { zeros, scaled, finite, all_nan };
  struct {
    call x;
    expect e;
  } cases[] = {
      {{'N', 'N', 20, 20, 20, 0.0f, 0.0f}, expect::zeros},   {{'T', 'N', 5, 5, 5, -0.0f, -0.0f}, expect::zeros},
      {{'N', 'N', 20, 20, 20, 0.0f, 2.0f}, expect::scaled},  {{'N', 'T', 3, 3, 3, -0.0f, -3.0f}, expect::scaled},
      {{'N', 'N', 16, 8, 16, 1.0f, 0.0f}, expect::finite},   // engine, register kernels
      {{'N', 'N', 13, 8, 16, 1.0f, -0.0f}, expect::finite},  // engine, remainder rows
      {{'T', 'N', 7, 8, 16, 1.0f, 0.0f}, expect::finite},    // plain GEMM
      {{'N', 'N', 16, 8, 16, 1.0f, nan}, expect::all_nan},   {{'N', 'N', 5, 5, 5, 1.0f, nan}, expect::all_nan},
      {{'N', 'N', 16, 8, 16, nan, 1.0f}, expect::all_nan},   {{'T', 'T', 6, 2, 9, nan, 0.0f}, expect::all_nan},
  };
  for (int haskql : {0, 1})
    for (const auto& c : cases) {
      SCOPED_TRACE(describe(c.x) + ", haskql " + std::to_string(haskql));
      vt::ScopedCpu cpu(2, haskql);
      operands o(c.x, 31);
      // C holds NaN and infinities where the result must not depend on it.
      if (c.e == expect::zeros || c.e == expect::finite) {
        for (i64 j = 0; j < c.x.n; ++j)
          for (i64 i = 0; i < c.x.m; ++i) o.c0[size_t(i + j * o.ldc)] = (i + j) % 2 ? nan : -inf;
        o.c.assign(o.c0);
      }
      o.run(c.x);
      expect_only_c_written(c.x, o);
      for (i64 j = 0; j < c.x.n; ++j)
        for (i64 i = 0; i < c.x.m; ++i) {
          const size_t at = size_t(i + j * o.ldc);
          const float got = o.c[at];
          switch (c.e) {
            case expect::zeros: ASSERT_BITEQ(got, 0.0f) << "C(" << i << ", " << j << ")"; break;
            case expect::scaled: ASSERT_BITEQ(got, c.x.beta * o.c0[at]) << "C(" << i << ", " << j << ")"; break;
            case expect::finite: ASSERT_TRUE(std::isfinite(got)) << "C(" << i << ", " << j << ") = " << got; break;
            case expect::all_nan: ASSERT_TRUE(std::isnan(got)) << "C(" << i << ", " << j << ") = " << got; break;
          }
        }
      if (c.e == expect::finite) expect_near_reference(c.x, o);
    }
}

}  // namespace
