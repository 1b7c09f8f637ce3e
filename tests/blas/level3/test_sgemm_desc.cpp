// Kernel descriptor and entry of the single-precision GEMM engine.
//
// Descriptor: the exported kernel and index tables (read as raw bytes, as outside callers read
// them), loading an entry, clearing, presetting, the block-size rules of both sets (the vyr row
// block steered through the core's cache record), the buffer-size rules for every buffer set and
// size mode, the carving of the work block (placement, alignment, release, allocation failure)
// and the loop-strategy choice. Descriptors start filled with a byte pattern, so that every test
// can tell exactly which fields an operation wrote.
//
// Entry: which road a call takes (observed through the core's counters: the processor-feature
// query is asked only on the descriptor road, a work block is taken only by the loop engine),
// the results against the reference BLAS within a rounding bound, and, where every element is
// computed by the register kernels, bit for bit against the fixed order of the engine: beta
// applied once, then per depth block a sum from +0.0 in increasing depth added to C.
#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "oracles.hpp"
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
};
#define DESC_FIELD(f) field{offsetof(gemm_kernel_desc, f), sizeof(gemm_kernel_desc::f)}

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
  return {DESC_FIELD(kernel_index), DESC_FIELD(strategies), DESC_FIELD(mr),        DESC_FIELD(nr),
          DESC_FIELD(kr),           DESC_FIELD(min_m),      DESC_FIELD(min_n),     DESC_FIELD(min_k),
          DESC_FIELD(get_blks_size), DESC_FIELD(get_bufs_size), DESC_FIELD(get_bufs), DESC_FIELD(copy_a_n),
          DESC_FIELD(copy_a_t),     DESC_FIELD(copy_a_c),   DESC_FIELD(copy_b_n),  DESC_FIELD(copy_b_t),
          DESC_FIELD(copy_b_c),     DESC_FIELD(copy_a_ext), DESC_FIELD(copy_b_ext), DESC_FIELD(scratch_mult),
          DESC_FIELD(micro_kernel)};
}

// ---- what the tables must hold ----

struct entry_numbers {
  i64 mr, nr, kr;
  int32_t scratch_mult;
  i64 min_m, min_n, min_k;
  int32_t strategies;
};
constexpr entry_numbers numbers[2] = {
    {8, 4, 4, 4, 8, 2, 2, 382},  // plain: strategies 2, 4, 8, 16, 32, 64, 256
    {8, 4, 4, 2, 8, 4, 4, 126},  // vyr: strategies 2, 4, 8, 16, 32, 64
};

// The twelve operations at offsets 64, 72, ..., 152 of each entry.
const char* const operations[2][12] = {
    {"vek_blas_qj_sgemm_get_blks_size", "vek_blas_qj_sgemm_get_bufs_size", "vek_blas_qj_sgemm_get_bufs",
     "vek_blas_qj_sgemm_copyan", "vek_blas_qj_sgemm_copyat", "vek_blas_qj_sgemm_copyat",
     "vek_blas_qj_sgemm_copybn", "vek_blas_qj_sgemm_copybt", "vek_blas_qj_sgemm_copybt",
     "vek_blas_qj_sgemm_ker0", "vek_blas_qj_sgemm_copya_ext", "vek_blas_qj_sgemm_copyb_ext"},
    {"vek_blas_qj_sgemm_get_blks_size_vyr", "vek_blas_qj_sgemm_get_bufs_size", "vek_blas_qj_sgemm_get_bufs",
     "vek_blas_qj_sgemm_copyan_vyr", "vek_blas_qj_sgemm_copyat_vyr", "vek_blas_qj_sgemm_copyat_vyr",
     "vek_blas_qj_sgemm_copybn_vyr", "vek_blas_qj_sgemm_copybt_vyr", "vek_blas_qj_sgemm_copybt_vyr",
     "vek_blas_qj_sgemm_ker0_vyr", "vek_blas_qj_sgemm_copya_ext_vyr", "vek_blas_qj_sgemm_copyb_ext_vyr"},
};

const unsigned char* table_bytes() {
  return static_cast<const unsigned char*>(vt::kernel_or_die("vek_qj_s_all_gemm_ker"));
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

// Whether the object at addr lies where the library cannot write it: a loadable segment without
// write permission, or the part of a writable one that is made read-only after relocation.
bool read_only(const void* addr) {
  Dl_info info;
  if (!dladdr(addr, &info) || info.dli_fbase == nullptr) return false;
  struct probe {
    uintptr_t at, base;
    bool loaded, writable, relro;
  } p{reinterpret_cast<uintptr_t>(addr), reinterpret_cast<uintptr_t>(info.dli_fbase), false, false, false};
  dl_iterate_phdr(
      [](dl_phdr_info* i, size_t, void* data) {
        auto* q = static_cast<probe*>(data);
        if (i->dlpi_addr != q->base) return 0;
        for (int s = 0; s < i->dlpi_phnum; ++s) {
          const ElfW(Phdr)& ph = i->dlpi_phdr[s];
          const uintptr_t lo = i->dlpi_addr + ph.p_vaddr;
          if (q->at < lo || q->at >= lo + ph.p_memsz) continue;
          if (ph.p_type == PT_LOAD) q->loaded = true, q->writable = (ph.p_flags & PF_W) != 0;
          if (ph.p_type == PT_GNU_RELRO) q->relro = true;
        }
        return 1;
      },
      &p);
  return p.loaded && (!p.writable || p.relro);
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
  VEK_FN(vek_blas_qj_sgemm_zero_desc)(&d);
  EXPECT_EQ(VEK_FN(vek_blas_qj_sgemm_get_kernel)(index, &d), 0);
  return d;
}

uintptr_t raise_addr(uintptr_t a, uintptr_t align) { return (a + align - 1) / align * align; }

// ---- the exported tables ----

TEST(SgemmDescTables, SizesOfTheExportedObjects) {
  EXPECT_EQ(symbol_size(table_bytes()), 320u);
  EXPECT_EQ(symbol_size(vt::kernel_or_die("vek_qj_s_opt_gemm_ker")), 8u);
  // Read-only data: relocated once at load, never written afterwards.
  EXPECT_TRUE(read_only(table_bytes()));
  EXPECT_TRUE(read_only(vt::kernel_or_die("vek_qj_s_opt_gemm_ker")));
}

TEST(SgemmDescTables, NumbersAtTheirOffsets) {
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
  // The strategy sets as capabilities: no set offers 128, only the plain set offers 256, both
  // offer strategy 8, which the triangular drivers require of entry 0.
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(read_at<int32_t>(t + 160 * e, 56) & 128, 0);
    EXPECT_NE(read_at<int32_t>(t + 160 * e, 56) & 8, 0);
  }
  EXPECT_NE(read_at<int32_t>(t, 56) & 256, 0);
  EXPECT_EQ(read_at<int32_t>(t + 160, 56) & 256, 0);
}

TEST(SgemmDescTables, OperationsAreTheNamedExports) {
  const unsigned char* t = table_bytes();
  for (int e = 0; e < 2; ++e)
    for (int s = 0; s < 12; ++s) {
      const size_t offset = 160 * e + 64 + 8 * s;
      EXPECT_EQ(read_at<void*>(t, offset), vt::kernel_or_die(operations[e][s]))
          << "entry " << e << ", offset " << 64 + 8 * s << ": " << operations[e][s];
    }
}

TEST(SgemmDescTables, IndexTable) {
  const auto* opt = static_cast<const unsigned char*>(vt::kernel_or_die("vek_qj_s_opt_gemm_ker"));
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

TEST(SgemmDescLoad, GetKernelLoadsTheEntryAndNothingElse) {
  auto get_kernel = VEK_FN(vek_blas_qj_sgemm_get_kernel);
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(e, &d), 0);
    expect_entry_loaded(d, e);
    EXPECT_EQ(d.scratch_mult, e == 0 ? 4 : 2);
    // The block sizes, preset_strategy and all buffer fields keep what they held.
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TEST(SgemmDescLoad, GetKernelRefusesOtherIndices) {
  auto get_kernel = VEK_FN(vek_blas_qj_sgemm_get_kernel);
  for (int32_t index : {2, 3, -1, 100, INT32_MIN, INT32_MAX}) {
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(index, &d), 1) << index;
    EXPECT_TRUE(unchanged(before, d)) << index;
  }
}

TEST(SgemmDescLoad, OptimalKernelFollowsTheFeatureQuery) {
  auto optimal = VEK_FN(vek_blas_qj_sgemm_get_optimal_kernel);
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
    EXPECT_EQ(d.strategies, c.entry == 0 ? 382 : 126);
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TEST(SgemmDescLoad, ZeroKeepsOnlyTheMinimumsAndTheScratchMultiplier) {
  auto zero = VEK_FN(vek_blas_qj_sgemm_zero_desc);
  for (int e = 0; e < 2; ++e) {
    gemm_kernel_desc d = patterned();
    ASSERT_EQ(VEK_FN(vek_blas_qj_sgemm_get_kernel)(e, &d), 0);
    zero(&d);
    EXPECT_EQ(d.min_m, numbers[e].min_m);
    EXPECT_EQ(d.min_n, numbers[e].min_n);
    EXPECT_EQ(d.min_k, numbers[e].min_k);
    EXPECT_EQ(d.scratch_mult, numbers[e].scratch_mult);
    gemm_kernel_desc expected;
    std::memset(&expected, 0, sizeof expected);
    EXPECT_TRUE(only_changed(snapshot(expected), d,
                             {DESC_FIELD(min_m), DESC_FIELD(min_n), DESC_FIELD(min_k), DESC_FIELD(scratch_mult)}));
  }
  // On a descriptor never loaded, the four fields are not touched at all.
  gemm_kernel_desc fresh = patterned();
  zero(&fresh);
  EXPECT_EQ(fresh.min_m, pattern64);
  EXPECT_EQ(fresh.min_n, pattern64);
  EXPECT_EQ(fresh.min_k, pattern64);
  EXPECT_EQ(fresh.scratch_mult, pattern32);
  EXPECT_EQ(fresh.reserved, 0);
  EXPECT_EQ(fresh.preset_strategy, 0);
  EXPECT_EQ(fresh.micro_kernel, nullptr);
  EXPECT_EQ(fresh.scratch_align_shift, 0);
}

TEST(SgemmDescLoad, PresetStoresTheThreeBlocks) {
  auto preset = VEK_FN(vek_blas_qj_sgemm_set_blks_size);
  struct {
    i64 mb, nb, kb;
  } cases[] = {{1024, 0, 128}, {0, 0, 0}, {-3, 1LL << 40, 7}, {INT64_MIN, INT64_MAX, 1}};
  for (const auto& c : cases) {
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    preset(c.mb, c.nb, c.kb, &d);
    EXPECT_EQ(d.mb, c.mb);
    EXPECT_EQ(d.nb, c.nb);
    EXPECT_EQ(d.kb, c.kb);
    EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(mb), DESC_FIELD(nb), DESC_FIELD(kb)}));
  }
}

TEST(SgemmDescLoad, InterfaceAndCount) {
  EXPECT_EQ(VEK_FN(vek_blas_qj_sgemm_api_support)(), 1);
  int32_t words[3] = {-1, -1, -1};
  VEK_FN(vek_blas_qj_sgemm_num_kernels)(&words[1]);
  EXPECT_EQ(words[0], -1);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(words[2], -1);
}

// ---- block sizes ----

using blks_fn = decltype(vek_blas_qj_sgemm_get_blks_size);

blks_fn* blks(int set) {
  return set == 0 ? VEK_FN(vek_blas_qj_sgemm_get_blks_size) : VEK_FN(vek_blas_qj_sgemm_get_blks_size_vyr);
}

TEST(SgemmDescBlocks, DepthBlockRule) {
  struct {
    i64 k, kb;
  } cases[] = {{1, 128},   {128, 128}, {129, 132}, {255, 256}, {256, 256},    {257, 128},  {300, 152},
               {511, 256}, {512, 256}, {100000, 256}, {0, 128}, {-5, 128},    {127, 128},  {253, 256},
               {258, 132}, {259, 132}, {263, 132}, {264, 132}, {265, 132},    {266, 136}, {510, 256},  {INT64_MAX, 256}};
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

TEST(SgemmDescBlocks, ColumnBlockRule) {
  struct {
    i64 n, plain, vyr;
  } cases[] = {{1, 4, 4},         {0, 4, 4},          {-7, 4, 4},         {2, 4, 4},
               {4, 4, 4},         {5, 5, 8},          {10, 10, 12},       {1000, 1000, 1000},
               {4997, 4997, 5000}, {4999, 4999, 5000}, {5000, 5000, 5000}, {5001, 5000, 5000},
               {7000, 5000, 5000}, {INT64_MAX, 5000, 5000}};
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

TEST(SgemmDescBlocks, RowBlockPlainIgnoresTheCache) {
  for (int32_t size : {1 << 20, 64 << 20}) {
    ScopedCacheRecord rec(1, 0, size);
    gemm_kernel_desc d = loaded(0);
    const i64 n = 100, k = 100;
    blks(0)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, 1024);
  }
}

TEST(SgemmDescBlocks, RowBlockVyrFollowsTheCacheRecord) {
  struct {
    int32_t known, size;
    i64 mb;
  } cases[] = {
      {1, 3145728, 1024}, {1, 3145729, 2000}, {1, 1 << 20, 1024}, {1, 64 << 20, 2000},
      {0, 1 << 20, 2000},    // no facts: the larger block
      {-1, 1 << 20, 1024},   // any nonzero first word counts as facts
      {1, INT32_MIN, 1024},  // the comparison is signed
      {1, 0, 1024},          {0, 0, 2000},
  };
  for (const auto& c : cases) {
    ScopedCacheRecord rec(c.known, 0, c.size);
    gemm_kernel_desc d = loaded(1);
    const i64 n = 100, k = 100;
    blks(1)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, c.mb) << "record {" << c.known << ", 0, " << c.size << "}";
  }
}

TEST(SgemmDescBlocks, PresetsAreKept) {
  for (int set = 0; set < 2; ++set) {
    gemm_kernel_desc d = loaded(set);
    VEK_FN(vek_blas_qj_sgemm_set_blks_size)(1024, 0, 128, &d);
    const snapshot before(d);
    const i64 n = 10, k = 1000;
    blks(set)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, 1024);
    EXPECT_EQ(d.kb, 128);
    EXPECT_EQ(d.nb, set == 0 ? 10 : 12);
    EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(nb)}));

    // Nothing left to choose: n and k are not read either.
    VEK_FN(vek_blas_qj_sgemm_set_blks_size)(7, 9, 11, &d);
    const snapshot full(d);
    blks(set)(nullptr, nullptr, nullptr, &d);
    EXPECT_TRUE(unchanged(full, d));
  }
}

TEST(SgemmDescBlocks, TheLoadedSlotIsTheSetsRule) {
  ScopedCacheRecord rec(1, 0, 64 << 20);
  for (int set = 0; set < 2; ++set) {
    gemm_kernel_desc d = loaded(set);
    const i64 m = 5, n = 4999, k = 300;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.kb, 152);
    EXPECT_EQ(d.mb, set == 0 ? 1024 : 2000);
    EXPECT_EQ(d.nb, set == 0 ? 4999 : 5000);
  }
}

// ---- buffer sizes ----

auto bufs_size() { return VEK_FN(vek_blas_qj_sgemm_get_bufs_size); }

// A loaded descriptor whose buffer fields hold the pattern, with the given blocks.
gemm_kernel_desc with_blocks(int set, i64 mb, i64 nb, i64 kb) {
  gemm_kernel_desc d = patterned();
  EXPECT_EQ(VEK_FN(vek_blas_qj_sgemm_get_kernel)(set, &d), 0);
  VEK_FN(vek_blas_qj_sgemm_set_blks_size)(mb, nb, kb, &d);
  return d;
}

// The worked example: both sets, a square product of 1000, clamped sizes, all three buffers.
TEST(SgemmDescBufferSizes, SquareProductOfAThousand) {
  for (int set = 0; set < 2; ++set)
    for (int32_t cache : {1 << 20, 64 << 20}) {  // both vyr row blocks: 1024 and 2000
      SCOPED_TRACE("set " + std::to_string(set) + ", cache " + std::to_string(cache));
      ScopedCacheRecord rec(1, 0, cache);
      gemm_kernel_desc d = with_blocks(set, 0, 0, 0);
      const i64 m = 1000, n = 1000, k = 1000;
      d.get_blks_size(&m, &n, &k, &d);
      ASSERT_EQ(d.kb, 256);
      const snapshot before(d);
      EXPECT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
      EXPECT_EQ(d.a_bytes, 1028096);
      EXPECT_EQ(d.b_bytes, 1028096);
      EXPECT_EQ(d.a_panel_len, 2048);
      EXPECT_EQ(d.b_panel_len, 1024);
      EXPECT_EQ(d.scratch_bytes, set == 0 ? 20480 : 12288);
      EXPECT_EQ(d.a_align_shift, 12);
      EXPECT_EQ(d.b_align_shift, 12);
      EXPECT_EQ(d.scratch_align_shift, 7);
      EXPECT_TRUE(only_changed(before, d,
                               {DESC_FIELD(a_bytes), DESC_FIELD(a_panel_len), DESC_FIELD(a_align_shift),
                                DESC_FIELD(b_bytes), DESC_FIELD(b_panel_len), DESC_FIELD(b_align_shift),
                                DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)}));
      // What get_bufs will ask of the core: every byte count plus twice its alignment.
      if (set == 1)
        EXPECT_EQ(d.a_bytes + 8192 + d.scratch_bytes + 256 + d.b_bytes + 8192, 2085120);
    }
}

TEST(SgemmDescBufferSizes, ClampedAndFullModesRaiseToTheRegisterBlock) {
  struct {
    i64 mb, nb, kb;  // the descriptor's blocks
    int32_t mode;
    i64 m, n, k;      // the problem
    i64 rows, cols, depth;  // the sizes the buffers are counted for
  } cases[] = {
      {1024, 5000, 152, 107, 10, 1, 300, 16, 4, 152},   // m' = 16: a_bytes = 64 * k' + 4096
      {1024, 5000, 256, 107, 10, 5, 6, 16, 8, 8},       // everything clamped to the problem
      {1021, 7, 130, 107, 100000, 100000, 100000, 1024, 8, 132},  // clamped to blocks, then raised
      {1021, 7, 130, 108, 10, 5, 6, 1024, 8, 132},      // full blocks whatever the problem
      {8, 4, 4, 107, 8, 4, 4, 8, 4, 4},                 // one register block
      {1024, 5000, 128, 107, 1, 1, 1, 8, 4, 4},
  };
  for (const auto& c : cases)
    for (int set = 0; set < 2; ++set) {
      SCOPED_TRACE("set " + std::to_string(set) + ", mode " + std::to_string(c.mode) + ", m " +
                   std::to_string(c.m) + ", n " + std::to_string(c.n) + ", k " + std::to_string(c.k));
      gemm_kernel_desc d = with_blocks(set, c.mb, c.nb, c.kb);
      ASSERT_EQ(bufs_size()(100, c.mode, &c.m, &c.n, &c.k, &d), 0);
      EXPECT_EQ(d.a_bytes, 4 * c.rows * c.depth + 4096);
      EXPECT_EQ(d.b_bytes, 4 * c.cols * c.depth + 4096);
      EXPECT_EQ(d.a_panel_len, 8 * c.depth);
      EXPECT_EQ(d.b_panel_len, 4 * c.depth);
      EXPECT_EQ(d.scratch_bytes, 4 * c.depth * 4 * numbers[set].scratch_mult + 4096);
      // Panel distances of whole register panels: multiples of 32 and 16 elements.
      EXPECT_EQ(d.a_panel_len % 32, 0);
      EXPECT_EQ(d.b_panel_len % 16, 0);
    }
}

TEST(SgemmDescBufferSizes, EachSetSizesOnlyItsBuffers) {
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
      EXPECT_EQ(d.a_bytes, c.a ? 4 * 64 * 128 + 4096 : pattern64);
      EXPECT_EQ(d.b_bytes, c.b ? 4 * 64 * 128 + 4096 : pattern64);
      EXPECT_EQ(d.scratch_bytes, c.scratch ? 4 * 128 * 4 * 2 + 4096 : pattern64);
      EXPECT_EQ(d.a_panel_len, c.a ? 8 * 128 : pattern64);
      EXPECT_EQ(d.b_panel_len, c.b ? 4 * 128 : pattern64);
      EXPECT_EQ(d.a_align_shift, c.a ? 12 : pattern64);
      EXPECT_EQ(d.b_align_shift, c.b ? 12 : pattern64);
      EXPECT_EQ(d.scratch_align_shift, c.scratch ? 7 : pattern64);
      EXPECT_TRUE(only_changed(before, d,
                               {DESC_FIELD(a_bytes), DESC_FIELD(a_panel_len), DESC_FIELD(a_align_shift),
                                DESC_FIELD(b_bytes), DESC_FIELD(b_panel_len), DESC_FIELD(b_align_shift),
                                DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)}));
    }
}

TEST(SgemmDescBufferSizes, UnknownModeOrCodeWritesNothing) {
  struct {
    int32_t code, mode;
  } cases[] = {{100, 106}, {100, 109}, {100, 0},  {100, -107}, {99, 107},
               {107, 107}, {0, 108},   {-100, 107}, {103 + 65536, 107}, {99, 0}};
  for (const auto& c : cases) {
    gemm_kernel_desc d = with_blocks(0, 64, 64, 128);
    const snapshot before(d);
    const i64 m = 100, n = 100, k = 100;
    EXPECT_EQ(bufs_size()(c.code, c.mode, &m, &n, &k, &d), 1) << c.code << ", " << c.mode;
    EXPECT_TRUE(unchanged(before, d)) << c.code << ", " << c.mode;
  }
}

// ---- work buffers ----

auto get_bufs() { return VEK_FN(vek_blas_qj_sgemm_get_bufs); }
auto free_bufs() { return VEK_FN(vek_blas_qj_sgemm_free_bufs); }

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

TEST(SgemmDescBuffers, PlacementOfEverySet) {
  vt::NoLeakedBlocks no_leaks;
  // Blocks that make buffers of sizes that are not multiples of the alignments.
  struct {
    i64 mb, nb, kb;
  } shapes[] = {{8, 4, 4}, {12, 20, 36}, {64, 100, 128}, {1000, 12, 256}};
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
        EXPECT_EQ(vek_core_test_allocations(), calls + 1) << "one allocation serves every buffer";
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

TEST(SgemmDescBuffers, SetsWithoutAWorkBlockAreRefused) {
  vt::NoLeakedBlocks no_leaks;
  for (int32_t code : {103, 99, 107, 108, 0, -1, 100 + 256}) {
    gemm_kernel_desc d = sized_for(0, 100, 64, 64, 128);
    const snapshot before(d);
    const int64_t calls = vek_core_test_allocations();
    void* handle = stale_a;
    EXPECT_EQ(get_bufs()(code, &handle, &d), 1) << code;
    EXPECT_EQ(handle, nullptr) << "null is stored first of all, code " << code;
    EXPECT_EQ(vek_core_test_allocations(), calls) << "code " << code << " allocated";
    EXPECT_TRUE(unchanged(before, d)) << code;
  }
}

// A failed allocation answers nonzero and leaves null, never stale, addresses in the buffers of
// the set, so that no caller can run on memory it does not hold.
TEST(SgemmDescBuffers, FailedAllocationAnswersNonzeroWithNullBuffers) {
  vt::NoLeakedBlocks no_leaks;
  for (int set = 0; set < 2; ++set)
    for (int all = 0; all < 2; ++all)
      for (const set_case& c : carved_sets) {
        SCOPED_TRACE("set " + std::to_string(set) + ", code " + std::to_string(c.code) +
                     (all ? ", every allocation fails" : ", next fails"));
        gemm_kernel_desc d = sized_for(set, c.code, 64, 64, 128);
        const snapshot before(d);
        void* handle = stale_a;
        {
          ScopedAllocationFailure fail(all ? 0 : 1, all);
          EXPECT_NE(get_bufs()(c.code, &handle, &d), 0);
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

TEST(SgemmDescBuffers, FreeAcceptsNullAndReleasesAnyBlock) {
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

TEST(SgemmDescStrategy, BBlockAboveFourMiBIsPacked) {
  auto version = VEK_FN(vek_blas_qj_sgemm_get_kernel_version);
  struct {
    i64 nb, kb, n, k;
    int32_t strategy;
  } cases[] = {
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

TEST(SgemmDescLifecycle, EngineOrderWithBothSets) {
  vt::NoLeakedBlocks no_leaks;
  for (int haskql : {0, 1}) {
    SCOPED_TRACE("haskql " + std::to_string(haskql));
    vt::ScopedCpu cpu(2, haskql);
    gemm_kernel_desc d = patterned();
    VEK_FN(vek_blas_qj_sgemm_zero_desc)(&d);
    VEK_FN(vek_blas_qj_sgemm_get_optimal_kernel)(&d);
    EXPECT_EQ(d.kernel_index, haskql);
    EXPECT_EQ(d.preset_strategy, 0);
    const i64 m = 300, n = 4999, k = 700;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.kb, 256);
    EXPECT_EQ(d.nb, haskql ? 5000 : 4999);
    const float one = 1.0f;
    const int32_t strategy = VEK_FN(vek_blas_qj_sgemm_get_kernel_version)(
        "N", "N", &m, &n, &k, &one, nullptr, &m, nullptr, &k, &one, nullptr, &m, &d);
    EXPECT_EQ(strategy, 2);  // 4 * 4999 * 256 bytes of B
    ASSERT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
    void* handle = nullptr;
    ASSERT_EQ(d.get_bufs(100, &handle, &d), 0);
    ASSERT_EQ(vek_serv_check_ptr(handle, "xgemm"), 0);
    std::memset(d.a_buf, 0, static_cast<size_t>(d.a_bytes));
    std::memset(d.scratch_buf, 0, static_cast<size_t>(d.scratch_bytes));
    std::memset(d.b_buf, 0, static_cast<size_t>(d.b_bytes));
    VEK_FN(vek_blas_qj_sgemm_free_bufs)(handle);
  }
}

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

bool as_stored(char t) { return t == 'N' || t == 'n'; }

// The operands of one call, the caller's C before it, and C after it in guarded storage.
struct operands {
  i64 lda, ldb, ldc;
  std::vector<float> a, b, c0;
  vt::Guarded<float> c;

  operands(const call& x, uint64_t seed)
      : lda((as_stored(x.ta) ? x.m : x.k) + x.pad),
        ldb((as_stored(x.tb) ? x.k : x.n) + x.pad),
        ldc(x.m + x.pad),
        a(size_t(std::max<i64>(1, lda * (as_stored(x.ta) ? x.k : x.m)))),
        b(size_t(std::max<i64>(1, ldb * (as_stored(x.tb) ? x.n : x.k)))),
        c0(size_t(std::max<i64>(1, ldc * std::max<i64>(x.n, 0)))),
        c(c0.size(), x.c_offset) {
    vt::Rng rng(seed);
    rng.fill(a.data(), a.size());
    rng.fill(b.data(), b.size());
    rng.fill(c0.data(), c0.size());
    c.assign(c0);
  }
  float opa(const call& x, i64 i, i64 l) const { return as_stored(x.ta) ? a[i + l * lda] : a[l + i * lda]; }
  float opb(const call& x, i64 l, i64 j) const { return as_stored(x.tb) ? b[l + j * ldb] : b[j + l * ldb]; }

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
  const char ta = as_stored(x.ta) ? x.ta : 'T', tb = as_stored(x.tb) ? x.tb : 'T';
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
