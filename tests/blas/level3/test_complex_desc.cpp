// Kernel descriptor of the complex GEMM engines, single and double complex: the exported tables
// read as raw bytes, loading and clearing, the block-size rules of both sets (the vyr row block
// steered through the core's cache record), the buffer sizes, the carving of the work block and
// the queries. Descriptors start filled with a byte pattern so that each test sees exactly which
// fields an operation wrote.
#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

// ---- the two types ----

struct entry_numbers {
  // Numbers of one table entry in stored order. TablesHoldTheNumbersAndOperationsOfBothSets reads
  // each at an 8-byte stride, the two 32-bit ones included, so reordering these members would
  // break the positional initialisers in Single and Double.
  i64 mr, nr, kr;
  int32_t scratch_mult;
  i64 min_m, min_n, min_k;
  int32_t strategies;
};

// A problem and the blocks the plain or vyr rule gives it; kb_in is preset (0: chosen).
struct block_case {
  // With kb_in above zero the rule must keep that depth, so the expected kb then equals kb_in.
  i64 m, n, k, kb_in;
  // Expected results. In the vyr_kb_cases lists mb is a filler 0 and nb goes unchecked:
  // VyrBlockSizes presets mb to 5 and compares only kb there.
  i64 mb, nb, kb;
};

// Type parameter of the suite: T picks the routine letter and the element size, the constants are
// the answers expected for it. The tests index numbers by kernel index, 0 for the plain set and 1
// for the vyr set.
struct Single {
  using T = vek_complex8;
  static constexpr entry_numbers numbers[2] = {{4, 2, 2, 4, 4, 2, 2, 106}, {4, 2, 4, 2, 4, 2, 4, 106}};
  // The small row block is expected when the cache record is valid and reports at most 3 << 20
  // bytes, the large one for a bigger cache or an invalid record.
  static constexpr i64 vyr_mb_small = 448, vyr_mb_large = 1000;
  // Rows come from 112640 divided by the depth, rounded down to a multiple of 4, but no more than
  // m and no less than 4. With m = 30 and kb = 256 the quotient 440 exceeds m, so mb is 30, which
  // is not rounded to a multiple of 4.
  static inline const std::vector<block_case> plain_cases = {
      {1000, 1000, 1000, 0, 440, 1000, 256},  // 112640 / 256 = 440 rows
      {30, 30, 384, 0, 30, 30, 128},          // a multiple of 128
      {30, 30, 300, 0, 30, 30, 150},          // 257..511: half of k
      {30, 30, 510, 0, 30, 30, 256},          // 255 raised to 2
      {30, 30, 257, 0, 30, 30, 128},
      {30, 30, 512, 0, 30, 30, 256},
      {30, 30, 1000, 0, 30, 30, 256},
      {3, 1, 7, 0, 4, 2, 256},                // at least one register block of rows and columns
      {30, 9000, 64, 0, 30, 5000, 256},       // at most 5000 columns
      {500, 10, 1000, 128, 112, 10, 128},     // a preset kb does not limit the depth of the rule
      {500, 10, i64{1} << 40, 128, 4, 10, 128},  // huge depth: still one register block of rows
      {500, 10, 0, 0, 500, 10, 256},          // no depth: counted as one step
      {500, 10, -7, 0, 500, 10, 256},
  };
  // Depths under 256 are raised to at least 128 and to a multiple of 4: 100 gives 128, 201 gives
  // 204. The other cases pin the edges of the next ranges: 256 and 1024 both give 128, 1025 gives
  // 256.
  static inline const std::vector<block_case> vyr_kb_cases = {
      {10, 10, 100, 0, 0, 10, 128}, {10, 10, 200, 0, 0, 10, 200}, {10, 10, 201, 0, 0, 10, 204},
      {10, 10, 255, 0, 0, 10, 256}, {10, 10, 256, 0, 0, 10, 128}, {10, 10, 1024, 0, 0, 10, 128},
      {10, 10, 1025, 0, 0, 10, 256},
  };
};

// Same layout as Single, with the limits of the 16-byte element: register blocks of 2 rows and a
// plain depth of at most 224 instead of 256.
struct Double {
  using T = vek_complex16;
  static constexpr entry_numbers numbers[2] = {{2, 2, 2, 2, 2, 2, 2, 106}, {2, 2, 4, 1, 2, 2, 4, 106}};
  static constexpr i64 vyr_mb_small = 256, vyr_mb_large = 512;
  // The row budget is 56320 elements, half that of Single because an element is twice as large:
  // the same 901120 bytes. Depths from 225 to 447 are halved and the half is made even, so 225
  // gives 112 and 447 gives 223, then 224.
  static inline const std::vector<block_case> plain_cases = {
      {1000, 1000, 1000, 0, 250, 1000, 224},  // 56320 / 224 = 251, even: 250
      {30, 30, 448, 0, 30, 30, 224},
      {30, 30, 256, 0, 30, 30, 128},
      {30, 30, 225, 0, 30, 30, 112},
      {30, 30, 447, 0, 30, 30, 224},          // 223 raised to 2
      {30, 30, 1000, 0, 30, 30, 224},
      {1, 1, 5, 0, 2, 2, 224},
      {30, 3000, 64, 0, 30, 2000, 224},       // at most 2000 columns
      {500, 10, 1000, 128, 56, 10, 128},      // 56320 / 1000 = 56
      {500, 10, i64{1} << 40, 128, 2, 10, 128},
      {500, 10, 0, 0, 500, 10, 224},
  };
  // The depth rule matches Single's, since both vyr sets have kr = 4: 202 is raised to 204.
  static inline const std::vector<block_case> vyr_kb_cases = {
      {10, 10, 100, 0, 0, 10, 128}, {10, 10, 200, 0, 0, 10, 200}, {10, 10, 202, 0, 0, 10, 204},
      {10, 10, 1024, 0, 0, 10, 128}, {10, 10, 1025, 0, 0, 10, 256},
  };
};

std::string name(char letter, const char* suffix) { return std::string("vek_blas_qj_") + letter + "gemm_" + suffix; }

// Looks a routine up by its symbol name, so one test body serves both letters. F is taken from the
// c routine and fits the z one as long as the signature has no element type; Queries spells out
// the one that has. Inside the EXPECT macros the lookup is wrapped in parentheses, because the
// preprocessor would split the arguments at the comma of op<P, F>.
template <class P, class F>
F* op(const char* suffix) {
  return vt::fn<F>(name(vt::value<typename P::T>::letter, suffix).c_str());
}

using zero_fn = decltype(vek_blas_qj_cgemm_zero_desc);
using get_kernel_fn = decltype(vek_blas_qj_cgemm_get_kernel);
using optimal_fn = decltype(vek_blas_qj_cgemm_get_optimal_kernel);
using preset_fn = decltype(vek_blas_qj_cgemm_set_blks_size);
using blks_fn = decltype(vek_blas_qj_cgemm_get_blks_size);
using bufs_size_fn = decltype(vek_blas_qj_cgemm_get_bufs_size);
using bufs_fn = decltype(vek_blas_qj_cgemm_get_bufs);
using free_fn = decltype(vek_blas_qj_cgemm_free_bufs);
using ext_fn = decltype(vek_blas_qj_cgemm_copya_ext);

// Builds names such as vek_qj_c_all_gemm_ker and returns the table as bytes, so the checks depend
// on the stored layout and not on a struct declaration.
template <class P>
const unsigned char* table(const char* what) {
  const std::string n = std::string("vek_qj_") + vt::value<typename P::T>::letter + "_" + what + "_gemm_ker";
  return static_cast<const unsigned char*>(vt::kernel_or_die(n.c_str()));
}

// Copying with memcpy allows a read of any type at any offset without breaking alignment or
// aliasing rules.
template <class V>
V read_at(const unsigned char* p, size_t off) {
  V v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// Takes the size from the ELF symbol entry of the address. It gives 0 when the dynamic linker
// finds no symbol there, which then fails the size comparison.
size_t symbol_size(const void* addr) {
  Dl_info info;
  void* extra = nullptr;
  if (!dladdr1(addr, &info, &extra, RTLD_DL_SYMENT) || extra == nullptr) return 0;
  return static_cast<const ElfW(Sym)*>(extra)->st_size;
}

// Must be nonzero: a field that was wrongly cleared would otherwise look the same as one left
// alone.
constexpr unsigned char pattern = 0x5C;
gemm_kernel_desc patterned() {
  gemm_kernel_desc d;
  std::memset(&d, pattern, sizeof d);
  return d;
}

struct field {
  size_t offset, size;
};
// A macro, because offsetof needs the member's name itself and a function could not receive it.
#define FIELD(f) field{offsetof(gemm_kernel_desc, f), sizeof(gemm_kernel_desc::f)}

// Every byte of now outside the listed fields equals before.
::testing::AssertionResult only_changed(const gemm_kernel_desc& before, const gemm_kernel_desc& now,
                                        const std::vector<field>& allowed) {
  const auto* b = reinterpret_cast<const unsigned char*>(&before);
  const auto* a = reinterpret_cast<const unsigned char*>(&now);
  // Each field covers the half-open range from offset to offset + size. A listed field may change
  // but need not, so the tests check the new values separately.
  for (size_t i = 0; i < sizeof now; ++i) {
    bool inside = false;
    for (const field& f : allowed) inside |= i >= f.offset && i < f.offset + f.size;
    if (!inside && a[i] != b[i]) return ::testing::AssertionFailure() << "byte " << i << " changed";
  }
  return ::testing::AssertionSuccess();
}

// What a load may write. The block sizes mb, nb and kb and the buffer fields are absent on
// purpose: a load that touched them would fail only_changed.
std::vector<field> loaded_fields() {
  return {FIELD(kernel_index), FIELD(strategies), FIELD(mr),       FIELD(nr),       FIELD(kr),
          FIELD(min_m),        FIELD(min_n),      FIELD(min_k),    FIELD(get_blks_size), FIELD(get_bufs_size),
          FIELD(get_bufs),     FIELD(copy_a_n),   FIELD(copy_a_t), FIELD(copy_a_c), FIELD(copy_b_n),
          FIELD(copy_b_t),     FIELD(copy_b_c),   FIELD(copy_a_ext), FIELD(copy_b_ext), FIELD(scratch_mult),
          FIELD(micro_kernel)};
}

// Gives a descriptor ready for use. The order matters: clearing removes the pattern, which the
// block rules would take for preset sizes; the load then fills the minimum sizes and scratch
// multiplier that clearing leaves alone; the presets come last. A block size of 0 asks the rule to
// choose.
template <class P>
gemm_kernel_desc loaded(int32_t index, i64 mb = 0, i64 nb = 0, i64 kb = 0) {
  gemm_kernel_desc d = patterned();
  op<P, zero_fn>("zero_desc")(&d);
  EXPECT_EQ((op<P, get_kernel_fn>("get_kernel"))(index, &d), 0);
  op<P, preset_fn>("set_blks_size")(mb, nb, kb, &d);
  return d;
}

// Word 0 of the record is the valid flag and word 2 the cache size in bytes. The destructor passes
// a null record, so the setting ends with the scope even if a test returns early.
struct ScopedCacheRecord {
  ScopedCacheRecord(int32_t w0, int32_t w2) {
    const int32_t rec[6] = {w0, 0, w2, 0, 0, 0};
    vek_core_test_set_cache_record(rec, 6);
  }
  ~ScopedCacheRecord() { vek_core_test_set_cache_record(nullptr, 0); }
};

template <class P>
class ComplexDesc : public ::testing::Test {};
using Types = ::testing::Types<Single, Double>;
struct TypeNames {
  template <class P>
  static std::string GetName(int) {
    return std::string(1, vt::value<typename P::T>::letter);
  }
};
TYPED_TEST_SUITE(ComplexDesc, Types, TypeNames);

// ---- tables ----

TYPED_TEST(ComplexDesc, TablesHoldTheNumbersAndOperationsOfBothSets) {
  using P = TypeParam;
  const unsigned char* all = table<P>("all");
  const unsigned char* opt = table<P>("opt");
  // Two entries of 160 bytes: eight 8-byte number slots (64 bytes) and twelve pointers (96 bytes).
  EXPECT_EQ(symbol_size(all), 320u);
  EXPECT_EQ(symbol_size(opt), 8u);
  EXPECT_EQ(read_at<int32_t>(opt, 0), 0);
  EXPECT_EQ(read_at<int32_t>(opt, 4), 1);
  // The order is the slot order in the entry: operation s sits at offset 64 + 8 * s, so ker0, with
  // s = 9, is at 136.
  const char* plain_ops[12] = {"get_blks_size", "get_bufs_size", "get_bufs", "copyan", "copyat", "copyac",
                               "copybn",        "copybt",        "copybc",   "ker0",   "copya_ext", "copyb_ext"};
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    const unsigned char* p = all + 160 * e;
    const entry_numbers& n = P::numbers[e];
    EXPECT_EQ(read_at<i64>(p, 0), n.mr);
    EXPECT_EQ(read_at<i64>(p, 8), n.nr);
    EXPECT_EQ(read_at<i64>(p, 16), n.kr);
    EXPECT_EQ(read_at<i64>(p, 24), n.scratch_mult);  // the upper half is zero
    EXPECT_EQ(read_at<i64>(p, 32), n.min_m);
    EXPECT_EQ(read_at<i64>(p, 40), n.min_n);
    EXPECT_EQ(read_at<i64>(p, 48), n.min_k);
    EXPECT_EQ(read_at<i64>(p, 56), n.strategies);
    for (int s = 0; s < 12; ++s) {
      // For entry 1 the slots 0 and 3 to 9 get the suffix: slot 3 of the c table, at offset 88,
      // must hold vek_blas_qj_cgemm_copyan_vyr.
      std::string want = name(vt::value<typename P::T>::letter, plain_ops[s]);
      // The vyr set has its own block rule, packers and driver; buffers and extended packers are shared.
      if (e == 1 && s != 1 && s != 2 && s < 10) want += "_vyr";
      EXPECT_EQ(read_at<void*>(p, 64 + 8 * s), vt::kernel_or_die(want.c_str())) << want;
    }
  }
}

// ---- loading, clearing, queries ----

TYPED_TEST(ComplexDesc, GetKernelLoadsOnlyTheEntryFieldsAndRefusesOtherIndices) {
  using P = TypeParam;
  // 2 is the first index past the table; the negative values catch a check of the upper bound
  // alone.
  for (int32_t bad : {2, 3, -1, INT_MIN, INT_MAX}) {
    gemm_kernel_desc d = patterned();
    const gemm_kernel_desc before = d;
    EXPECT_EQ((op<P, get_kernel_fn>("get_kernel"))(bad, &d), 1) << bad;
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << bad;
  }
  for (int32_t e : {0, 1}) {
    // Loaded straight over the pattern, without clearing first, so that the comparison shows the
    // writes of the load and nothing else.
    gemm_kernel_desc d = patterned();
    const gemm_kernel_desc before = d;
    EXPECT_EQ((op<P, get_kernel_fn>("get_kernel"))(e, &d), 0);
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
    const entry_numbers& n = P::numbers[e];
    EXPECT_EQ(d.kernel_index, e);
    EXPECT_EQ(d.mr, n.mr);
    EXPECT_EQ(d.nr, n.nr);
    EXPECT_EQ(d.kr, n.kr);
    EXPECT_EQ(d.scratch_mult, n.scratch_mult);
    EXPECT_EQ(d.min_m, n.min_m);
    EXPECT_EQ(d.min_k, n.min_k);
    EXPECT_EQ(d.strategies, n.strategies);
    EXPECT_EQ(reinterpret_cast<void*>(d.micro_kernel),
              read_at<void*>(table<P>("all") + 160 * e, 136));
    EXPECT_EQ(d.mb, 0x5C5C5C5C5C5C5C5CLL);  // block sizes are not touched by a load
  }
}

// Entry 1 is loaded first so that the four surviving fields hold known values. The result is
// compared with an all-zero descriptor, which proves that everything else was cleared.
TYPED_TEST(ComplexDesc, ZeroingKeepsTheMinimumSizesAndScratchMultiplier) {
  using P = TypeParam;
  gemm_kernel_desc d = patterned();
  ASSERT_EQ((op<P, get_kernel_fn>("get_kernel"))(1, &d), 0);
  op<P, zero_fn>("zero_desc")(&d);
  EXPECT_EQ(d.min_m, P::numbers[1].min_m);
  EXPECT_EQ(d.min_n, P::numbers[1].min_n);
  EXPECT_EQ(d.min_k, 4);
  EXPECT_EQ(d.scratch_mult, P::numbers[1].scratch_mult);
  gemm_kernel_desc zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_TRUE(only_changed(zero, d, {FIELD(min_m), FIELD(min_n), FIELD(min_k), FIELD(scratch_mult)}));
}

TYPED_TEST(ComplexDesc, OptimalKernelFollowsTheFeatureAnswer) {
  using P = TypeParam;
  // 7 shows that any nonzero answer selects the vyr set, not just 1.
  for (int haskql : {0, 1, 7}) {
    vt::ScopedCpu cpu(2, haskql);
    gemm_kernel_desc d = patterned();
    op<P, zero_fn>("zero_desc")(&d);
    // Counted after clearing, so the difference of one belongs to the selection alone: it must ask
    // for the feature exactly once.
    const int calls = vek_core_test_haskql_calls();
    op<P, optimal_fn>("get_optimal_kernel")(&d);
    EXPECT_EQ(vek_core_test_haskql_calls(), calls + 1);
    EXPECT_EQ(d.kernel_index, haskql != 0 ? 1 : 0);
    EXPECT_EQ(d.kr, haskql != 0 ? 4 : 2);
    EXPECT_EQ(d.mb, 0);
  }
}

TYPED_TEST(ComplexDesc, Queries) {
  using P = TypeParam;
  using T = typename P::T;
  // Starts at -1 so that a routine that wrote nothing would be noticed.
  int32_t count = -1;
  op<P, decltype(vek_blas_qj_cgemm_num_kernels)>("num_kernels")(&count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ((op<P, decltype(vek_blas_qj_cgemm_api_support)>("api_support"))(), 1);
  using version_fn = int32_t(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*,
                             const T*, const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*,
                             gemm_kernel_desc*);
  // Reads none of its arguments.
  EXPECT_EQ((op<P, version_fn>("get_kernel_version"))(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            2);
  // 256 and 4096 are answered with 0; their neighbours 255 and 4097, zero and a negative code with
  // 1. The other arguments are null, so the answer has to come from the code alone.
  for (const char* which : {"copya_ext", "copyb_ext"})
    for (auto [code, answer] : {std::pair{256, 0}, {4096, 0}, {4097, 1}, {0, 1}, {-256, 1}, {255, 1}})
      EXPECT_EQ((op<P, ext_fn>(which))(code, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
                answer)
          << which << " " << code;
}

// ---- block sizes ----

TYPED_TEST(ComplexDesc, PlainBlockSizes) {
  using P = TypeParam;
  for (const block_case& c : P::plain_cases) {
    SCOPED_TRACE("m " + std::to_string(c.m) + " n " + std::to_string(c.n) + " k " + std::to_string(c.k) + " kb " +
                 std::to_string(c.kb_in));
    gemm_kernel_desc d = loaded<P>(0, 0, 0, c.kb_in);
    const gemm_kernel_desc before = d;
    // Called through the pointer the load installed, which also tests that the entry carries the
    // right rule for its set.
    d.get_blks_size(&c.m, &c.n, &c.k, &d);
    EXPECT_TRUE(only_changed(before, d, {FIELD(mb), FIELD(nb), FIELD(kb)}));
    EXPECT_EQ(d.mb, c.mb);
    EXPECT_EQ(d.nb, c.nb);
    EXPECT_EQ(d.kb, c.kb);
  }
  // Only the zero fields are chosen.
  gemm_kernel_desc d = loaded<P>(0, 7, 0, 9);
  const i64 m = 1000, n = 1000, k = 1000;
  d.get_blks_size(&m, &n, &k, &d);
  // Preset sizes come back unrounded: 7 is not a multiple of mr and 9 not one of kr.
  EXPECT_EQ(d.mb, 7);
  EXPECT_EQ(d.kb, 9);
  EXPECT_EQ(d.nb, 1000);
}

TYPED_TEST(ComplexDesc, VyrBlockSizes) {
  using P = TypeParam;
  for (const block_case& c : P::vyr_kb_cases) {
    // The preset mb of 5 keeps the cache-dependent row rule out of these cases; it must also come
    // back as 5, not rounded to mr.
    gemm_kernel_desc d = loaded<P>(1, 5, 0, 0);
    d.get_blks_size(&c.m, &c.n, &c.k, &d);
    EXPECT_EQ(d.kb, c.kb) << "k " << c.k;
    EXPECT_EQ(d.mb, 5);
  }
  struct cache_case {
    int32_t valid, bytes;
    i64 mb;
  };
  // 3 << 20 bytes still counts as small and one byte more as large. With the valid flag 0 the size
  // is ignored, so even 1 byte gives the large block.
  for (const cache_case& c : {cache_case{1, 3 << 20, P::vyr_mb_small}, {1, (3 << 20) + 1, P::vyr_mb_large},
                              {1, 1, P::vyr_mb_small}, {0, 1, P::vyr_mb_large}, {0, 3 << 20, P::vyr_mb_large}}) {
    ScopedCacheRecord rec(c.valid, c.bytes);
    gemm_kernel_desc d = loaded<P>(1);
    // The problem has just 7 rows, yet mb is expected to be 448 or more for Single and 256 or more
    // for Double: unlike the plain rule, this one does not limit the block to m.
    const i64 m = 7, n = 7, k = 7;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.mb, c.mb) << c.valid << " " << c.bytes;
  }
  // Columns: at least one panel, whole panels, at most 5000.
  for (auto [n, nb] : {std::pair<i64, i64>{1, 2}, {3, 4}, {6, 6}, {4999, 5000}, {9001, 5000}}) {
    // Rows and depth are preset to 1, which leaves the columns as the one size to choose. The 5000
    // limit holds for both types here, while the plain rule of Double stops at 2000.
    gemm_kernel_desc d = loaded<P>(1, 1, 0, 1);
    const i64 m = 7, k = 7;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.nb, nb) << n;
  }
}

// ---- buffer sizes and the work block ----

struct code_parts {
  // Which of the three buffers a request code covers; both the sizing and the carving tests take
  // their expectations from these flags.
  int32_t code;
  bool a, scratch, b;
};
// Code 103 is special: get_bufs_size accepts it, but get_bufs refuses it, as
// WorkBlockIsCarvedAlignedAndInOrder checks.
constexpr code_parts all_codes[] = {{100, true, true, true},  {101, true, false, false}, {102, false, false, true},
                                    {103, true, false, true}, {104, false, true, true},  {105, true, true, false},
                                    {106, false, true, false}};

TYPED_TEST(ComplexDesc, BufferSizesPerCodeAndSizing) {
  using P = TypeParam;
  for (int set : {0, 1}) {
    const i64 mr = P::numbers[set].mr, kr = P::numbers[set].kr, mult = P::numbers[set].scratch_mult;
    for (const code_parts& cp : all_codes) {
      for (int32_t sizing : {107, 108}) {
        // Blocks 30 x 11 x 101; problem 3 x 5 x 1000: clamped M = 3, N = 5, K = 101, each raised.
        gemm_kernel_desc d = loaded<P>(set, 30, 11, 101);
        const gemm_kernel_desc before = d;
        const i64 m = 3, n = 5, k = 1000;
        ASSERT_EQ((op<P, bufs_size_fn>("get_bufs_size"))(cp.code, sizing, &m, &n, &k, &d), 0);
        // Sizing 107 uses the block clamped to the problem, 108 the block size itself, each raised
        // to whole register blocks. With mr = 4, 3 rows become 4 and 30 become 32; with mr = 2
        // they become 4 and 30.
        const i64 M = (sizing == 107 ? 3 + mr - 1 : 30 + mr - 1) / mr * mr;
        const i64 N = sizing == 107 ? 6 : 12;
        // The depth block 101 is below k = 1000, so both sizings agree: 102 with kr = 2, 104 with
        // kr = 4.
        const i64 K = (101 + kr - 1) / kr * kr;
        std::vector<field> f;
        if (cp.a) {
          f.insert(f.end(), {FIELD(a_bytes), FIELD(a_panel_len), FIELD(a_align_shift)});
          // The extra 4096 bytes come on top of the packed data. Single, set 0, sizing 107: 8 * 4
          // * 102 + 4096 = 7360.
          EXPECT_EQ(d.a_bytes, i64(sizeof(typename P::T)) * M * K + 4096);
          EXPECT_EQ(d.a_panel_len, mr * K);
          EXPECT_EQ(d.a_align_shift, 12);
        }
        if (cp.b) {
          f.insert(f.end(), {FIELD(b_bytes), FIELD(b_panel_len), FIELD(b_align_shift)});
          EXPECT_EQ(d.b_bytes, i64(sizeof(typename P::T)) * N * K + 4096);
          EXPECT_EQ(d.b_panel_len, 2 * K);
          EXPECT_EQ(d.b_align_shift, 12);
        }
        if (cp.scratch) {
          f.insert(f.end(), {FIELD(scratch_bytes), FIELD(scratch_align_shift)});
          // Room for two columns of K elements, times the multiplier of the set. Single, set 0: 8
          // * 2 * 102 * 4 + 4096 = 10624. The shift of 7 below stands for an alignment of 128
          // bytes, as 12 does for 4096.
          EXPECT_EQ(d.scratch_bytes, i64(sizeof(typename P::T)) * 2 * K * mult + 4096);
          EXPECT_EQ(d.scratch_align_shift, 7);
        }
        EXPECT_TRUE(only_changed(before, d, f)) << cp.code << " " << sizing;
      }
    }
    // Bad codes and bad sizings, among them 107, which is valid as a sizing but not as a code. A
    // refusal must leave the descriptor byte for byte as it was.
    for (auto [code, sizing] : {std::pair{99, 107}, {107, 107}, {100, 106}, {100, 109}, {0, 0}}) {
      gemm_kernel_desc d = loaded<P>(set, 30, 11, 101);
      const gemm_kernel_desc before = d;
      const i64 m = 3, n = 5, k = 1000;
      EXPECT_EQ((op<P, bufs_size_fn>("get_bufs_size"))(code, sizing, &m, &n, &k, &d), 1);
      EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    }
  }
}

TYPED_TEST(ComplexDesc, WorkBlockIsCarvedAlignedAndInOrder) {
  using P = TypeParam;
  vt::NoLeakedBlocks leaks;
  for (const code_parts& cp : all_codes) {
    SCOPED_TRACE("code " + std::to_string(cp.code));
    gemm_kernel_desc d = loaded<P>(0, 20, 10, 64);
    const i64 m = 20, n = 10, k = 64;
    ASSERT_EQ((op<P, bufs_size_fn>("get_bufs_size"))(cp.code, 107, &m, &n, &k, &d), 0);
    const gemm_kernel_desc sized = d;
    // A non-null start value, so that the null expected for code 103 must have been written by the
    // call.
    void* handle = reinterpret_cast<void*>(uintptr_t{1});
    const int64_t calls = vek_core_test_allocations();
    const int32_t r = (op<P, bufs_fn>("get_bufs"))(cp.code, &handle, &d);
    if (cp.code == 103) {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(vek_core_test_allocations(), calls);
      EXPECT_EQ(std::memcmp(&d, &sized, sizeof d), 0);
      continue;
    }
    ASSERT_EQ(r, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(vek_core_test_allocations(), calls + 1);
    const auto base = reinterpret_cast<uintptr_t>(handle);
    uintptr_t total = 0;  // bytes the block must hold: each part plus twice its alignment
    if (cp.a) total += d.a_bytes + 8192;
    if (cp.b) total += d.b_bytes + 8192;
    if (cp.scratch) total += d.scratch_bytes + 256;
    // Code 104 has a further 256 bytes between scratch and B, on top of the alignment room of the
    // two parts.
    if (cp.code == 104) total += 256;
    std::vector<field> f;
    uintptr_t end = base;  // end of the parts carved so far, in the order A, scratch, B
    if (cp.a) {
      const auto a = reinterpret_cast<uintptr_t>(d.a_buf);
      EXPECT_EQ(a % 4096, 0u);
      // Rounding up to a boundary skips less than one alignment unit, so a larger distance would
      // mean wasted or miscounted space.
      EXPECT_LT(a - base, 4096u);
      end = a + d.a_bytes;
      f.push_back(FIELD(a_buf));
    }
    if (cp.scratch) {
      const auto s = reinterpret_cast<uintptr_t>(d.scratch_buf);
      EXPECT_EQ(s % 128, 0u);
      EXPECT_GE(s, end);
      EXPECT_LT(s - end, 128u);
      end = s + d.scratch_bytes;
      f.push_back(FIELD(scratch_buf));
    }
    if (cp.b) {
      const auto b = reinterpret_cast<uintptr_t>(d.b_buf);
      // The gap is added before B is aligned, hence the lower bound end + gap and the upper bound
      // less than 4096 beyond it.
      const uintptr_t gap = cp.code == 104 ? 256 : 0;
      EXPECT_EQ(b % 4096, 0u);
      EXPECT_GE(b, end + gap);
      EXPECT_LT(b - (end + gap), 4096u);
      end = b + d.b_bytes;
      f.push_back(FIELD(b_buf));
    }
    EXPECT_LE(end, base + total);
    EXPECT_TRUE(only_changed(sized, d, f));
    std::memset(reinterpret_cast<void*>(base), 0x11, end - base);  // the block really holds it all
    (op<P, free_fn>("free_bufs"))(handle);
  }
}

TYPED_TEST(ComplexDesc, FailedAllocationIsReportedThroughTheNullHandleOnly) {
  using P = TypeParam;
  vt::NoLeakedBlocks leaks;
  for (int32_t code : {100, 104, 106}) {
    gemm_kernel_desc d = loaded<P>(1, 20, 10, 64);
    const i64 m = 20, n = 10, k = 64;
    ASSERT_EQ((op<P, bufs_size_fn>("get_bufs_size"))(code, 108, &m, &n, &k, &d), 0);
    // Points at something valid so that the null afterwards is proof of a write.
    void* handle = &d;
    vek_core_test_fail_allocation(0, 1);
    // A failed allocation still returns 0. A caller therefore has to test the handle as well; the
    // return value 1 is kept for refused codes.
    EXPECT_EQ((op<P, bufs_fn>("get_bufs"))(code, &handle, &d), 0);
    vek_core_test_fail_allocation(0, 0);
    EXPECT_EQ(handle, nullptr);
  }
  // Refused codes clear the handle too, but return 1 and never reach the allocator.
  for (int32_t code : {99, 107, -100}) {
    gemm_kernel_desc d = loaded<P>(1, 20, 10, 64);
    void* handle = &d;
    const int64_t calls = vek_core_test_allocations();
    EXPECT_EQ((op<P, bufs_fn>("get_bufs"))(code, &handle, &d), 1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(vek_core_test_allocations(), calls);
  }
}

}  // namespace
