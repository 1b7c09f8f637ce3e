// Kernel descriptor of the double-precision GEMM engine: the exported kernel and index tables
// (read as raw bytes, as outside callers read them), loading an entry, clearing, presetting, the
// block-size rules of both sets (the vyr row block steered through the core's cache record), the
// buffer-size rules for every buffer set and size mode, the carving of the work block (placement,
// alignment, release, allocation failure), the loop-strategy choice and the inert entries.
//
// Descriptors start filled with a byte pattern, so that every test can tell exactly which fields
// an operation wrote: everything outside the fields it owns must still hold the pattern.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

constexpr unsigned char pattern = 0x5C;
constexpr i64 pattern64 = 0x5C5C5C5C5C5C5C5CLL;
constexpr int32_t pattern32 = 0x5C5C5C5C;

// ---- descriptors and their bytes ----

gemm_kernel_desc patterned() {
  gemm_kernel_desc d;
  std::memset(&d, pattern, sizeof d);
  return d;
}

struct snapshot {
  unsigned char bytes[sizeof(gemm_kernel_desc)];
  explicit snapshot(const gemm_kernel_desc& d) { std::memcpy(bytes, &d, sizeof d); }
};

struct field {
  size_t offset, size;
  const char* name;
};
#define DESC_FIELD(f) field{offsetof(gemm_kernel_desc, f), sizeof(gemm_kernel_desc::f), #f}

// Every byte of d outside the listed fields equals the snapshot.
::testing::AssertionResult only_changed(const snapshot& before, const gemm_kernel_desc& d,
                                        const std::vector<field>& allowed) {
  const auto* now = reinterpret_cast<const unsigned char*>(&d);
  for (size_t i = 0; i < sizeof d; ++i) {
    bool inside = false;
    for (const field& f : allowed) inside |= i >= f.offset && i < f.offset + f.size;
    if (!inside && now[i] != before.bytes[i])
      return ::testing::AssertionFailure() << "byte " << i << " of the descriptor changed";
  }
  return ::testing::AssertionSuccess();
}

bool unchanged(const snapshot& before, const gemm_kernel_desc& d) {
  return std::memcmp(before.bytes, &d, sizeof d) == 0;
}

std::vector<field> loaded_fields() {
  return {
      DESC_FIELD(kernel_index), DESC_FIELD(strategies), DESC_FIELD(mr), DESC_FIELD(nr), DESC_FIELD(kr),
      DESC_FIELD(min_m), DESC_FIELD(min_n), DESC_FIELD(min_k), DESC_FIELD(get_blks_size),
      DESC_FIELD(get_bufs_size), DESC_FIELD(get_bufs), DESC_FIELD(copy_a_n), DESC_FIELD(copy_a_t),
      DESC_FIELD(copy_a_c), DESC_FIELD(copy_b_n), DESC_FIELD(copy_b_t), DESC_FIELD(copy_b_c),
      DESC_FIELD(copy_a_ext), DESC_FIELD(copy_b_ext), DESC_FIELD(scratch_mult), DESC_FIELD(micro_kernel)};
}

// ---- what the tables must hold ----

struct entry_numbers {
  i64 mr, nr, kr;
  int32_t scratch_mult;
  i64 min_m, min_n, min_k;
  int32_t strategies;
};
constexpr entry_numbers numbers[2] = {
    {4, 4, 4, 2, 2, 2, 2, 382},  // plain: strategies 2, 4, 8, 16, 32, 64, 256
    {4, 4, 4, 1, 4, 4, 4, 126},  // vyr: strategies 2, 4, 8, 16, 32, 64
};

// The twelve operations at offsets 64, 72, ..., 152 of each entry.
const char* const operations[2][12] = {
    {"vek_blas_qj_dgemm_get_blks_size", "vek_blas_qj_dgemm_get_bufs_size", "vek_blas_qj_dgemm_get_bufs",
     "vek_blas_qj_dgemm_copyan", "vek_blas_qj_dgemm_copyat", "vek_blas_qj_dgemm_copyat",
     "vek_blas_qj_dgemm_copybn", "vek_blas_qj_dgemm_copybt", "vek_blas_qj_dgemm_copybt",
     "vek_blas_qj_dgemm_ker0", "vek_blas_qj_dgemm_copya_ext", "vek_blas_qj_dgemm_copyb_ext"},
    {"vek_blas_qj_dgemm_get_blks_size_vyr", "vek_blas_qj_dgemm_get_bufs_size", "vek_blas_qj_dgemm_get_bufs",
     "vek_blas_qj_dgemm_copyan_vyr", "vek_blas_qj_dgemm_copyat_vyr", "vek_blas_qj_dgemm_copyat_vyr",
     "vek_blas_qj_dgemm_copybn_vyr", "vek_blas_qj_dgemm_copybt_vyr", "vek_blas_qj_dgemm_copybt_vyr",
     "vek_blas_qj_dgemm_ker0_vyr", "vek_blas_qj_dgemm_copya_ext_vyr", "vek_blas_qj_dgemm_copyb_ext_vyr"},
};

const unsigned char* table_bytes() {
  return static_cast<const unsigned char*>(vt::kernel_or_die("vek_qj_d_all_gemm_ker"));
}

template <class T>
T read_at(const unsigned char* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Size of the exported object at addr, from the library's symbol table.
size_t symbol_size(const void* addr) {
  Dl_info info;
  void* extra = nullptr;
  if (!dladdr1(addr, &info, &extra, RTLD_DL_SYMENT) || extra == nullptr) return 0;
  return static_cast<const ElfW(Sym)*>(extra)->st_size;
}

// Restores the core's own cache record at the end of the scope.
struct ScopedCacheRecord {
  ScopedCacheRecord(int32_t w0, int32_t w1, int32_t w2) {
    const int32_t rec[6] = {w0, w1, w2, 0, 0, 0};
    vek_core_test_set_cache_record(rec, 6);
  }
  ~ScopedCacheRecord() { vek_core_test_set_cache_record(nullptr, 0); }
};

// Restores normal allocation at the end of the scope.
struct ScopedAllocationFailure {
  ScopedAllocationFailure(int nth, int all) { vek_core_test_fail_allocation(nth, all); }
  ~ScopedAllocationFailure() { vek_core_test_fail_allocation(0, 0); }
};

// A descriptor zeroed and loaded with entry index, as every user starts.
gemm_kernel_desc loaded(int32_t index) {
  gemm_kernel_desc d = patterned();
  VEK_FN(vek_blas_qj_dgemm_zero_desc)(&d);
  EXPECT_EQ(VEK_FN(vek_blas_qj_dgemm_get_kernel)(index, &d), 0);
  return d;
}

uintptr_t raise_addr(uintptr_t a, uintptr_t align) { return (a + align - 1) / align * align; }

// ---- the exported tables ----

TEST(DgemmDescTables, SizesOfTheExportedObjects) {
  EXPECT_EQ(symbol_size(table_bytes()), 320u);
  EXPECT_EQ(symbol_size(vt::kernel_or_die("vek_qj_d_opt_gemm_ker")), 8u);
}

TEST(DgemmDescTables, NumbersAtTheirOffsets) {
  const unsigned char* t = table_bytes();
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    const unsigned char* p = t + 160 * e;
    const entry_numbers& x = numbers[e];
    EXPECT_EQ(read_at<i64>(p, 0), x.mr);
    EXPECT_EQ(read_at<i64>(p, 8), x.nr);
    EXPECT_EQ(read_at<i64>(p, 16), x.kr);
    EXPECT_EQ(read_at<int32_t>(p, 24), x.scratch_mult);
    EXPECT_EQ(read_at<int32_t>(p, 28), 0);
    EXPECT_EQ(read_at<i64>(p, 32), x.min_m);
    EXPECT_EQ(read_at<i64>(p, 40), x.min_n);
    EXPECT_EQ(read_at<i64>(p, 48), x.min_k);
    EXPECT_EQ(read_at<int32_t>(p, 56), x.strategies);
    EXPECT_EQ(read_at<int32_t>(p, 60), 0);
  }
  // The strategy sets as capabilities: no set offers 128, only the plain set offers 256.
  EXPECT_EQ(read_at<int32_t>(t, 56) & 128, 0);
  EXPECT_EQ(read_at<int32_t>(t + 160, 56) & 128, 0);
  EXPECT_NE(read_at<int32_t>(t, 56) & 256, 0);
  EXPECT_EQ(read_at<int32_t>(t + 160, 56) & 256, 0);
}

TEST(DgemmDescTables, OperationsAreTheNamedExports) {
  const unsigned char* t = table_bytes();
  for (int e = 0; e < 2; ++e)
    for (int s = 0; s < 12; ++s) {
      const size_t offset = 160 * e + 64 + 8 * s;
      EXPECT_EQ(read_at<void*>(t, offset), vt::kernel_or_die(operations[e][s]))
          << "entry " << e << ", offset " << 64 + 8 * s << ": " << operations[e][s];
    }
}

TEST(DgemmDescTables, IndexTable) {
  const auto* opt = static_cast<const unsigned char*>(vt::kernel_or_die("vek_qj_d_opt_gemm_ker"));
  EXPECT_EQ(read_at<int32_t>(opt, 0), 0);
  EXPECT_EQ(read_at<int32_t>(opt, 4), 1);
}

// ---- loading, clearing, presetting ----

// Every loaded field of d holds entry e of the table, read from the table's bytes.
void expect_entry_loaded(const gemm_kernel_desc& d, int e) {
  const unsigned char* p = table_bytes() + 160 * e;
  EXPECT_EQ(d.kernel_index, e);
  EXPECT_EQ(d.mr, read_at<i64>(p, 0));
  EXPECT_EQ(d.nr, read_at<i64>(p, 8));
  EXPECT_EQ(d.kr, read_at<i64>(p, 16));
  EXPECT_EQ(d.scratch_mult, read_at<int32_t>(p, 24));
  EXPECT_EQ(d.min_m, read_at<i64>(p, 32));
  EXPECT_EQ(d.min_n, read_at<i64>(p, 40));
  EXPECT_EQ(d.min_k, read_at<i64>(p, 48));
  EXPECT_EQ(d.strategies, read_at<int32_t>(p, 56));
  const void* slots[12] = {
      reinterpret_cast<const void*>(d.get_blks_size), reinterpret_cast<const void*>(d.get_bufs_size),
      reinterpret_cast<const void*>(d.get_bufs),      reinterpret_cast<const void*>(d.copy_a_n),
      reinterpret_cast<const void*>(d.copy_a_t),      reinterpret_cast<const void*>(d.copy_a_c),
      reinterpret_cast<const void*>(d.copy_b_n),      reinterpret_cast<const void*>(d.copy_b_t),
      reinterpret_cast<const void*>(d.copy_b_c),      reinterpret_cast<const void*>(d.micro_kernel),
      reinterpret_cast<const void*>(d.copy_a_ext),    reinterpret_cast<const void*>(d.copy_b_ext)};
  for (int s = 0; s < 12; ++s) EXPECT_EQ(slots[s], read_at<void*>(p, 64 + 8 * s)) << operations[e][s];
}

TEST(DgemmDescLoad, GetKernelLoadsTheEntryAndNothingElse) {
  auto get_kernel = VEK_FN(vek_blas_qj_dgemm_get_kernel);
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(e, &d), 0);
    expect_entry_loaded(d, e);
    // preset_strategy, the block sizes and all buffer fields keep what they held.
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TEST(DgemmDescLoad, GetKernelRefusesOtherIndices) {
  auto get_kernel = VEK_FN(vek_blas_qj_dgemm_get_kernel);
  for (int32_t index : {2, 3, -1, 100, INT32_MIN, INT32_MAX}) {
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(index, &d), 1) << index;
    EXPECT_TRUE(unchanged(before, d)) << index;
  }
}

TEST(DgemmDescLoad, OptimalKernelFollowsTheFeatureQuery) {
  auto optimal = VEK_FN(vek_blas_qj_dgemm_get_optimal_kernel);
  struct {
    int haskql, entry;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("haskql " + std::to_string(c.haskql));
    vt::ScopedCpu cpu(2, c.haskql);
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    const int asked = vek_core_test_haskql_calls();
    optimal(&d);
    EXPECT_EQ(vek_core_test_haskql_calls() - asked, 1) << "the feature query is asked once";
    expect_entry_loaded(d, c.entry);
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TEST(DgemmDescLoad, ZeroKeepsOnlyTheMinimumsAndTheScratchMultiplier) {
  auto zero = VEK_FN(vek_blas_qj_dgemm_zero_desc);
  gemm_kernel_desc d = patterned();
  ASSERT_EQ(VEK_FN(vek_blas_qj_dgemm_get_kernel)(1, &d), 0);
  zero(&d);
  EXPECT_EQ(d.min_m, 4);
  EXPECT_EQ(d.min_n, 4);
  EXPECT_EQ(d.min_k, 4);
  EXPECT_EQ(d.scratch_mult, 1);
  gemm_kernel_desc expected;
  std::memset(&expected, 0, sizeof expected);
  EXPECT_TRUE(only_changed(snapshot(expected), d,
                           {DESC_FIELD(min_m), DESC_FIELD(min_n), DESC_FIELD(min_k), DESC_FIELD(scratch_mult)}));

  // On a descriptor never loaded, the four fields are not touched at all.
  gemm_kernel_desc fresh = patterned();
  zero(&fresh);
  EXPECT_EQ(fresh.min_m, pattern64);
  EXPECT_EQ(fresh.min_k, pattern64);
  EXPECT_EQ(fresh.scratch_mult, pattern32);
  EXPECT_EQ(fresh.reserved, 0);
  EXPECT_EQ(fresh.a_buf, nullptr);
  EXPECT_EQ(fresh.scratch_align_shift, 0);
}

TEST(DgemmDescLoad, PresetStoresTheThreeBlocks) {
  gemm_kernel_desc d = patterned();
  const snapshot before(d);
  VEK_FN(vek_blas_qj_dgemm_set_blks_size)(512, 0, 128, &d);
  EXPECT_EQ(d.mb, 512);
  EXPECT_EQ(d.nb, 0);
  EXPECT_EQ(d.kb, 128);
  EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(mb), DESC_FIELD(nb), DESC_FIELD(kb)}));
  VEK_FN(vek_blas_qj_dgemm_set_blks_size)(-3, 1LL << 40, 7, &d);
  EXPECT_EQ(d.mb, -3);
  EXPECT_EQ(d.nb, 1LL << 40);
  EXPECT_EQ(d.kb, 7);
}

TEST(DgemmDescLoad, InterfaceAndCount) {
  EXPECT_EQ(VEK_FN(vek_blas_qj_dgemm_api_support)(), 1);
  int32_t words[3] = {-1, -1, -1};
  VEK_FN(vek_blas_qj_dgemm_num_kernels)(&words[1]);
  EXPECT_EQ(words[0], -1);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(words[2], -1);
}

// ---- block sizes ----

using blks_fn = decltype(vek_blas_qj_dgemm_get_blks_size);

blks_fn* blks(int set) {
  return set == 0 ? VEK_FN(vek_blas_qj_dgemm_get_blks_size) : VEK_FN(vek_blas_qj_dgemm_get_blks_size_vyr);
}

TEST(DgemmDescBlocks, DepthBlockRule) {
  struct {
    i64 k, kb;
  } cases[] = {{100, 128}, {130, 132}, {255, 256}, {256, 256}, {257, 128}, {300, 152}, {511, 256},
               {600, 256}, {0, 128},   {1, 128},   {127, 128}, {128, 128}, {129, 132}, {253, 256},
               {258, 132}, {259, 132}, {263, 132}, {264, 132}, {265, 132}, {510, 256}, {512, 256},
               {100000, 256}, {-5, 128}, {INT64_MAX, 256}};
  for (int set = 0; set < 2; ++set)
    for (const auto& c : cases) {
      gemm_kernel_desc d = loaded(set);
      d.mb = 1;
      d.nb = 1;
      const i64 n = 1;
      blks(set)(nullptr, &n, &c.k, &d);
      EXPECT_EQ(d.kb, c.kb) << "set " << set << ", k = " << c.k;
    }
}

TEST(DgemmDescBlocks, DepthBlockRaisesToTheLoadedUnroll) {
  gemm_kernel_desc d = loaded(0);
  d.kr = 8;
  const i64 n = 1, k = 130, k2 = 300;
  blks(0)(nullptr, &n, &k, &d);
  EXPECT_EQ(d.kb, 136);
  d.kb = 0;
  blks(0)(nullptr, &n, &k2, &d);
  EXPECT_EQ(d.kb, 152);
}

TEST(DgemmDescBlocks, ColumnBlockRule) {
  struct {
    i64 n, plain, vyr;
  } cases[] = {{2, 4, 4},         {1, 4, 4},           {0, 4, 4},         {-7, 4, 4},
               {4, 4, 4},         {5, 5, 8},           {10, 10, 12},      {1000, 1000, 1000},
               {9997, 9997, 10000}, {10000, 10000, 10000}, {10001, 10000, 10000}, {INT64_MAX, 10000, 10000}};
  for (const auto& c : cases)
    for (int set = 0; set < 2; ++set) {
      gemm_kernel_desc d = loaded(set);
      d.mb = 1;
      d.kb = 1;
      const i64 k = 1;
      blks(set)(nullptr, &c.n, &k, &d);
      EXPECT_EQ(d.nb, set == 0 ? c.plain : c.vyr) << "set " << set << ", n = " << c.n;
    }
}

TEST(DgemmDescBlocks, RowBlockPlainIgnoresTheCache) {
  for (int32_t size : {1 << 20, 64 << 20}) {
    ScopedCacheRecord rec(1, 0, size);
    gemm_kernel_desc d = loaded(0);
    const i64 n = 100, k = 100;
    blks(0)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, 512);
  }
}

TEST(DgemmDescBlocks, RowBlockVyrFollowsTheCacheRecord) {
  struct {
    int32_t known, size;
    i64 mb;
  } cases[] = {
      {1, 3145728, 448},   {1, 3145729, 1000}, {1, 1 << 20, 448}, {1, 64 << 20, 1000},
      {0, 1 << 20, 1000},  // no facts: the larger block
      {-1, 1 << 20, 448},  // any nonzero first word counts as facts
      {1, INT32_MIN, 448}, // the comparison is signed
      {1, 0, 448},         {0, 0, 1000},
  };
  for (const auto& c : cases) {
    ScopedCacheRecord rec(c.known, 0, c.size);
    gemm_kernel_desc d = loaded(1);
    const i64 n = 100, k = 100;
    blks(1)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, c.mb) << "record {" << c.known << ", 0, " << c.size << "}";
  }
}

TEST(DgemmDescBlocks, RowBlockVyrWithTheMachinesCache) {
  gemm_kernel_desc d = loaded(1);
  const i64 n = 100, k = 100;
  blks(1)(nullptr, &n, &k, &d);
  EXPECT_TRUE(d.mb == 448 || d.mb == 1000) << d.mb;
}

TEST(DgemmDescBlocks, PresetsAreKept) {
  for (int set = 0; set < 2; ++set) {
    gemm_kernel_desc d = loaded(set);
    VEK_FN(vek_blas_qj_dgemm_set_blks_size)(512, 0, 128, &d);
    const snapshot before(d);
    const i64 n = 10, k = 1000;
    blks(set)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, 512);
    EXPECT_EQ(d.kb, 128);
    EXPECT_EQ(d.nb, set == 0 ? 10 : 12);
    EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(nb)}));

    // Nothing left to choose: n and k are not read either.
    VEK_FN(vek_blas_qj_dgemm_set_blks_size)(7, 9, 11, &d);
    const snapshot full(d);
    blks(set)(nullptr, nullptr, nullptr, &d);
    EXPECT_TRUE(unchanged(full, d));
  }
}

TEST(DgemmDescBlocks, TheLoadedSlotIsTheSetsRule) {
  ScopedCacheRecord rec(1, 0, 1 << 20);
  for (int set = 0; set < 2; ++set) {
    gemm_kernel_desc d = loaded(set);
    const i64 m = 5, n = 10, k = 300;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.kb, 152);
    EXPECT_EQ(d.mb, set == 0 ? 512 : 448);
    EXPECT_EQ(d.nb, set == 0 ? 10 : 12);
  }
}

// ---- buffer sizes ----

auto bufs_size() { return VEK_FN(vek_blas_qj_dgemm_get_bufs_size); }

// A loaded descriptor whose buffer fields hold the pattern, with the given blocks.
gemm_kernel_desc with_blocks(int set, i64 mb, i64 nb, i64 kb) {
  gemm_kernel_desc d = patterned();
  EXPECT_EQ(VEK_FN(vek_blas_qj_dgemm_get_kernel)(set, &d), 0);
  VEK_FN(vek_blas_qj_dgemm_set_blks_size)(mb, nb, kb, &d);
  return d;
}

TEST(DgemmDescBufferSizes, WorkedExampleAWithScratch) {
  for (int set = 0; set < 2; ++set) {
    SCOPED_TRACE("set " + std::to_string(set));
    gemm_kernel_desc d = with_blocks(set, 0, 1, 0);
    const i64 m = 10, n = 1, k = 300;
    blks(set)(&m, &n, &k, &d);
    d.mb = 512;
    ASSERT_EQ(d.kb, 152);
    const snapshot before(d);
    EXPECT_EQ(bufs_size()(105, 107, &m, &n, &k, &d), 0);
    EXPECT_EQ(d.a_bytes, 18688);  // 8 * 12 * 152 + 4096
    EXPECT_EQ(d.a_panel_len, 608);
    EXPECT_EQ(d.a_align_shift, 12);
    EXPECT_EQ(d.scratch_bytes, 8 * 152 * 4 * d.scratch_mult + 4096);
    EXPECT_EQ(d.scratch_align_shift, 7);
    EXPECT_TRUE(only_changed(before, d,
                             {DESC_FIELD(a_bytes), DESC_FIELD(a_panel_len), DESC_FIELD(a_align_shift),
                              DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)}));
  }
}

TEST(DgemmDescBufferSizes, AllBuffersOfASquareProduct) {
  ScopedCacheRecord rec(1, 0, 64 << 20);  // vyr row block 1000
  struct {
    int set;
    i64 a_bytes, scratch_bytes;
  } cases[] = {{0, 8 * 512 * 256 + 4096, 20480}, {1, 8 * 1000 * 256 + 4096, 12288}};
  for (const auto& c : cases) {
    gemm_kernel_desc d = with_blocks(c.set, 0, 0, 0);
    const i64 m = 1000, n = 1000, k = 1000;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
    EXPECT_EQ(d.a_bytes, c.a_bytes) << c.set;
    EXPECT_EQ(d.b_bytes, 8 * 1000 * 256 + 4096) << c.set;
    EXPECT_EQ(d.a_panel_len, 1024) << c.set;
    EXPECT_EQ(d.b_panel_len, 1024) << c.set;
    EXPECT_EQ(d.scratch_bytes, c.scratch_bytes) << c.set;
  }
}

TEST(DgemmDescBufferSizes, ClampedAndFullModesRaiseToTheRegisterBlock) {
  // Blocks that are not multiples of the register block, so that raising shows in every count.
  gemm_kernel_desc d = with_blocks(0, 510, 7, 130);
  const i64 m = 10, n = 5, k = 6;
  ASSERT_EQ(bufs_size()(100, 107, &m, &n, &k, &d), 0);  // M = 12, N = 8, K = 8
  EXPECT_EQ(d.a_bytes, 8 * 12 * 8 + 4096);
  EXPECT_EQ(d.b_bytes, 8 * 8 * 8 + 4096);
  EXPECT_EQ(d.a_panel_len, 32);
  EXPECT_EQ(d.b_panel_len, 32);
  EXPECT_EQ(d.scratch_bytes, 8 * 8 * 4 * 2 + 4096);

  const i64 big = 100000;
  ASSERT_EQ(bufs_size()(100, 107, &big, &big, &big, &d), 0);  // clamped to the blocks: 512, 8, 132
  EXPECT_EQ(d.a_bytes, 8 * 512 * 132 + 4096);
  EXPECT_EQ(d.b_bytes, 8 * 8 * 132 + 4096);
  EXPECT_EQ(d.a_panel_len, 4 * 132);
  EXPECT_EQ(d.b_panel_len, 4 * 132);
  EXPECT_EQ(d.scratch_bytes, 8 * 132 * 4 * 2 + 4096);

  ASSERT_EQ(bufs_size()(100, 108, &m, &n, &k, &d), 0);  // full blocks whatever the problem
  EXPECT_EQ(d.a_bytes, 8 * 512 * 132 + 4096);
  EXPECT_EQ(d.b_bytes, 8 * 8 * 132 + 4096);
  EXPECT_EQ(d.scratch_bytes, 8 * 132 * 4 * 2 + 4096);
}

TEST(DgemmDescBufferSizes, EachSetSizesOnlyItsBuffers) {
  const field a[] = {DESC_FIELD(a_bytes), DESC_FIELD(a_panel_len), DESC_FIELD(a_align_shift)};
  const field b[] = {DESC_FIELD(b_bytes), DESC_FIELD(b_panel_len), DESC_FIELD(b_align_shift)};
  const field s[] = {DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)};
  struct {
    int32_t code;
    bool a, scratch, b;
  } cases[] = {{100, true, true, true},  {101, true, false, false}, {102, false, false, true},
               {103, true, false, true}, {104, false, true, true},  {105, true, true, false},
               {106, false, true, false}};
  for (const auto& c : cases)
    for (int32_t mode : {107, 108}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + ", mode " + std::to_string(mode));
      gemm_kernel_desc d = with_blocks(1, 64, 64, 128);
      const snapshot before(d);
      const i64 m = 1000, n = 1000, k = 1000;  // above the blocks: both modes size full blocks
      ASSERT_EQ(bufs_size()(c.code, mode, &m, &n, &k, &d), 0);
      EXPECT_EQ(d.a_bytes != pattern64, c.a);
      EXPECT_EQ(d.b_bytes != pattern64, c.b);
      EXPECT_EQ(d.scratch_bytes != pattern64, c.scratch);
      if (c.a) EXPECT_EQ(d.a_bytes, 8 * 64 * 128 + 4096);
      if (c.b) EXPECT_EQ(d.b_bytes, 8 * 64 * 128 + 4096);
      if (c.scratch) EXPECT_EQ(d.scratch_bytes, 8 * 128 * 4 + 4096);
      EXPECT_EQ(d.a_panel_len, c.a ? 4 * 128 : pattern64);
      EXPECT_EQ(d.b_panel_len, c.b ? 4 * 128 : pattern64);
      EXPECT_EQ(d.a_align_shift, c.a ? 12 : pattern64);
      EXPECT_EQ(d.b_align_shift, c.b ? 12 : pattern64);
      EXPECT_EQ(d.scratch_align_shift, c.scratch ? 7 : pattern64);
      EXPECT_TRUE(only_changed(before, d, {a[0], a[1], a[2], b[0], b[1], b[2], s[0], s[1]}));
    }
}

TEST(DgemmDescBufferSizes, UnknownModeOrCodeWritesNothing) {
  struct {
    int32_t code, mode;
  } cases[] = {{100, 106}, {100, 109}, {100, 0}, {100, -107}, {99, 107}, {107, 107},
               {0, 108},   {-100, 107}, {103 + 65536, 107}, {99, 0}};
  for (const auto& c : cases) {
    gemm_kernel_desc d = with_blocks(0, 64, 64, 128);
    const snapshot before(d);
    const i64 m = 100, n = 100, k = 100;
    EXPECT_EQ(bufs_size()(c.code, c.mode, &m, &n, &k, &d), 1) << c.code << ", " << c.mode;
    EXPECT_TRUE(unchanged(before, d)) << c.code << ", " << c.mode;
  }
}

// ---- work buffers ----

auto get_bufs() { return VEK_FN(vek_blas_qj_dgemm_get_bufs); }
auto free_bufs() { return VEK_FN(vek_blas_qj_dgemm_free_bufs); }

void* const stale_a = reinterpret_cast<void*>(uintptr_t{0xA000});
void* const stale_b = reinterpret_cast<void*>(uintptr_t{0xB000});
void* const stale_s = reinterpret_cast<void*>(uintptr_t{0x5000});

// A descriptor sized for set code on a product large enough for full blocks of the given
// shape, with stale addresses in the three buffer fields.
gemm_kernel_desc sized_for(int set, int32_t code, i64 mb, i64 nb, i64 kb) {
  gemm_kernel_desc d = with_blocks(set, mb, nb, kb);
  const i64 m = mb, n = nb, k = kb;
  EXPECT_EQ(bufs_size()(code, 107, &m, &n, &k, &d), 0);
  d.a_buf = stale_a;
  d.b_buf = stale_b;
  d.scratch_buf = stale_s;
  return d;
}

struct set_case {
  int32_t code;
  bool a, scratch, b;
};
constexpr set_case carved_sets[] = {{100, true, true, true},  {101, true, false, false},
                                    {102, false, false, true}, {104, false, true, true},
                                    {105, true, true, false},  {106, false, true, false}};

TEST(DgemmDescBuffers, PlacementOfEverySet) {
  vt::NoLeakedBlocks no_leaks;
  // Blocks that make buffers of sizes that are not multiples of the alignments.
  struct {
    i64 mb, nb, kb;
  } shapes[] = {{4, 4, 4}, {12, 20, 36}, {64, 100, 128}, {512, 12, 256}};
  for (int set = 0; set < 2; ++set)
    for (const auto& sh : shapes)
      for (const set_case& c : carved_sets) {
        SCOPED_TRACE("set " + std::to_string(set) + ", code " + std::to_string(c.code) + ", blocks " +
                     std::to_string(sh.mb) + "x" + std::to_string(sh.nb) + "x" + std::to_string(sh.kb));
        gemm_kernel_desc d = sized_for(set, c.code, sh.mb, sh.nb, sh.kb);
        const snapshot before(d);
        const int64_t live = vek_core_test_live_blocks();
        const int64_t calls = vek_core_test_allocations();
        void* handle = stale_a;
        ASSERT_EQ(get_bufs()(c.code, &handle, &d), 0);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(vek_core_test_live_blocks(), live + 1);
        EXPECT_EQ(vek_core_test_allocations(), calls + 1);
        EXPECT_EQ(vek_serv_check_ptr(handle, "xgemm"), 0);
        EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(a_buf), DESC_FIELD(b_buf), DESC_FIELD(scratch_buf)}));

        // Expected places: A, scratch, B in this order, each raised to its own alignment.
        const auto base = reinterpret_cast<uintptr_t>(handle);
        uintptr_t next = base;
        uint64_t total = 0;
        struct buf {
          bool used;
          void* got;
          void* stale;
          int64_t bytes;
          uintptr_t align;
        } bufs[3] = {{c.a, d.a_buf, stale_a, d.a_bytes, 4096},
                     {c.scratch, d.scratch_buf, stale_s, d.scratch_bytes, 128},
                     {c.b, d.b_buf, stale_b, d.b_bytes, 4096}};
        for (const buf& bf : bufs) {
          if (!bf.used) {
            EXPECT_EQ(bf.got, bf.stale) << "a buffer outside the set was written";
            continue;
          }
          const uintptr_t start = raise_addr(next, bf.align);
          EXPECT_EQ(reinterpret_cast<uintptr_t>(bf.got), start);
          EXPECT_EQ(start % bf.align, 0u);
          next = start + static_cast<uintptr_t>(bf.bytes);
          total += static_cast<uint64_t>(bf.bytes) + 2 * bf.align;
        }
        // Everything carved lies inside the size asked for; writing every buffer whole lets the
        // sanitizer see that it lies inside the block.
        EXPECT_LE(next - base, total);
        if (c.a) std::memset(d.a_buf, 0x3C, static_cast<size_t>(d.a_bytes));
        if (c.scratch) std::memset(d.scratch_buf, 0x3C, static_cast<size_t>(d.scratch_bytes));
        if (c.b) std::memset(d.b_buf, 0x3C, static_cast<size_t>(d.b_bytes));

        free_bufs()(handle);
        EXPECT_EQ(vek_core_test_live_blocks(), live);
      }
}

TEST(DgemmDescBuffers, SetsWithoutAWorkBlockAreRefused) {
  vt::NoLeakedBlocks no_leaks;
  for (int32_t code : {103, 99, 107, 108, 0, -1, 100 + 256}) {
    gemm_kernel_desc d = sized_for(0, 100, 64, 64, 128);
    const snapshot before(d);
    const int64_t calls = vek_core_test_allocations();
    void* handle = stale_a;
    EXPECT_EQ(get_bufs()(code, &handle, &d), 1) << code;
    EXPECT_EQ(handle, nullptr) << code;
    EXPECT_EQ(vek_core_test_allocations(), calls) << "code " << code << " allocated";
    EXPECT_TRUE(unchanged(before, d)) << code;
  }
}

TEST(DgemmDescBuffers, FailedAllocationLeavesNoStaleAddress) {
  vt::NoLeakedBlocks no_leaks;
  for (int all = 0; all < 2; ++all)
    for (const set_case& c : carved_sets) {
      SCOPED_TRACE("code " + std::to_string(c.code) + (all ? ", every allocation fails" : ", next fails"));
      gemm_kernel_desc d = sized_for(1, c.code, 64, 64, 128);
      const snapshot before(d);
      void* handle = stale_a;
      {
        ScopedAllocationFailure fail(all ? 0 : 1, all);
        EXPECT_EQ(get_bufs()(c.code, &handle, &d), 2);
      }
      EXPECT_EQ(handle, nullptr);
      EXPECT_NE(vek_serv_check_ptr(handle, "xgemm"), 0);
      EXPECT_EQ(d.a_buf, c.a ? nullptr : stale_a);
      EXPECT_EQ(d.scratch_buf, c.scratch ? nullptr : stale_s);
      EXPECT_EQ(d.b_buf, c.b ? nullptr : stale_b);
      EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(a_buf), DESC_FIELD(b_buf), DESC_FIELD(scratch_buf)}));
      free_bufs()(handle);  // a null handle is accepted

      // The service is back: the same descriptor gets its block.
      ASSERT_EQ(get_bufs()(c.code, &handle, &d), 0);
      EXPECT_NE(handle, nullptr);
      free_bufs()(handle);
    }
}

TEST(DgemmDescBuffers, OnlyTheNthAllocationFails) {
  vt::NoLeakedBlocks no_leaks;
  gemm_kernel_desc d = sized_for(0, 100, 64, 64, 128);
  void* first = nullptr;
  void* second = nullptr;
  ScopedAllocationFailure fail(2, 0);
  EXPECT_EQ(get_bufs()(100, &first, &d), 0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(get_bufs()(100, &second, &d), 2);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(d.a_buf, nullptr);
  free_bufs()(first);
  free_bufs()(second);
}

TEST(DgemmDescBuffers, FreeAcceptsNullAndReleasesAnyBlock) {
  vt::NoLeakedBlocks no_leaks;
  const int64_t live = vek_core_test_live_blocks();
  free_bufs()(nullptr);
  EXPECT_EQ(vek_core_test_live_blocks(), live);
  // A block handed out by the core but not by get_bufs is released all the same.
  void* block = vek_serv_allocate(100, 128);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(vek_core_test_live_blocks(), live + 1);
  free_bufs()(block);
  EXPECT_EQ(vek_core_test_live_blocks(), live);
}

// ---- loop strategy ----

TEST(DgemmDescStrategy, BBlockAboveFourMiBIsPacked) {
  auto version = VEK_FN(vek_blas_qj_dgemm_get_kernel_version);
  struct {
    i64 nb, kb, n, k;
    int32_t strategy;
  } cases[] = {
      {2048, 256, 2048, 256, 4},    // 8 * 2048 * 256 = 4 MiB exactly: not greater
      {2048, 256, 5000, 5000, 4},   // n and k clamped to the blocks
      {2049, 256, 2049, 256, 2},
      {2049, 256, 2049, 1000, 2},
      {2049, 256, 2048, 256, 4},    // n below nb
      {10000, 256, 1000, 1000, 4},  // 8 * 1000 * 256
      {10000, 256, 2049, 256, 2},
      {10000, 256, 2049, 255, 4},   // k below kb: 8 * 2049 * 255 < 4 MiB
      {10000, 128, 4096, 1000, 4},
      {10000, 128, 4097, 1000, 2},
      {10000, 256, 1, 1, 4},
      {10000, 256, -1, 256, 2},     // compared unsigned: a negative product is huge
  };
  for (const auto& c : cases) {
    gemm_kernel_desc d = patterned();
    d.nb = c.nb;
    d.kb = c.kb;
    const snapshot before(d);
    // Only n, k, nb and kb are read: every other argument may be null.
    EXPECT_EQ(version(nullptr, nullptr, nullptr, &c.n, &c.k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, &d),
              c.strategy)
        << "nb " << c.nb << ", kb " << c.kb << ", n " << c.n << ", k " << c.k;
    EXPECT_TRUE(unchanged(before, d));
  }
}

// ---- the whole calling order, through the descriptor's slots ----

TEST(DgemmDescLifecycle, EngineOrderWithBothSets) {
  vt::NoLeakedBlocks no_leaks;
  for (int haskql : {0, 1}) {
    SCOPED_TRACE("haskql " + std::to_string(haskql));
    vt::ScopedCpu cpu(2, haskql);
    gemm_kernel_desc d = patterned();
    VEK_FN(vek_blas_qj_dgemm_zero_desc)(&d);
    VEK_FN(vek_blas_qj_dgemm_get_optimal_kernel)(&d);
    EXPECT_EQ(d.kernel_index, haskql);
    EXPECT_EQ(d.preset_strategy, 0);
    const i64 m = 300, n = 3000, k = 700;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.kb, 256);
    EXPECT_EQ(d.nb, 3000);
    const double one = 1.0;
    const int32_t strategy = VEK_FN(vek_blas_qj_dgemm_get_kernel_version)(
        "N", "N", &m, &n, &k, &one, nullptr, &m, nullptr, &k, &one, nullptr, &m, &d);
    EXPECT_EQ(strategy, 2);  // 8 * 3000 * 256 bytes of B
    ASSERT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
    void* handle = nullptr;
    ASSERT_EQ(d.get_bufs(100, &handle, &d), 0);
    ASSERT_EQ(vek_serv_check_ptr(handle, "xgemm"), 0);
    std::memset(d.a_buf, 0, static_cast<size_t>(d.a_bytes));
    std::memset(d.scratch_buf, 0, static_cast<size_t>(d.scratch_bytes));
    std::memset(d.b_buf, 0, static_cast<size_t>(d.b_bytes));
    VEK_FN(vek_blas_qj_dgemm_free_bufs)(handle);
  }
}

// ---- inert entries ----

TEST(DgemmDescInert, ReturnAtOnce) {
  const char* names[] = {"vek_blas_qj_dgemm_blk_info_0_zuf", "vek_blas_qj_dgemm_blk_info_1_zuf",
                         "vek_blas_qj_xdgemm0_1_zuf",        "vek_blas_qj_xdgemm1_1_zuf",
                         "vek_blas_qj_xdgemm0_zuf",          "vek_blas_qj_dgemm_mscale_zuf",
                         "vek_blas_qj_xsgemm0_zuf",          "vek_blas_qj_dgemm_getbufs",
                         "vek_blas_qj_dgemm_freebufs",       "vek_blas_qj_xdgemm_oxm",
                         "vek_blas_qj_xdgemm_hi_thr_oxm",    "vek_blas_qj_dgemm_blk_info_oxm",
                         "vek_blas_qj_dgemm_blk_info_hi_thr_oxm"};
  vt::NoLeakedBlocks no_leaks;
  const int64_t calls = vek_core_test_allocations();
  for (const char* name : names) vt::fn<void(void)>(name)();
  EXPECT_EQ(vek_core_test_allocations(), calls);
  EXPECT_NE(vt::kernel_or_die("vek_blas_qj_dgemm_getbufs"), vt::kernel_or_die("vek_blas_qj_dgemm_get_bufs"));
  EXPECT_NE(vt::kernel_or_die("vek_blas_qj_dgemm_freebufs"), vt::kernel_or_die("vek_blas_qj_dgemm_free_bufs"));
}

}  // namespace
