// Tests of the GEMM kernel descriptor, shared by both precisions: the exported kernel and index
// tables (read as raw bytes, as outside callers read them), loading an entry, clearing,
// presetting, the block-size rules of both sets (the vyr row block steered through the core's
// cache record), the buffer-size rules for every buffer set and size mode, the carving of the work
// block (placement, alignment, release, allocation failure), the loop-strategy choice and the
// whole calling order.
//
// The tests are type-parameterised over a traits struct that a precision's test program defines
// and instantiates them with (INSTANTIATE_TYPED_TEST_SUITE_P inside gemm_desc_testing, with
// traits_name as the name generator). The traits hold:
//   value                   the element type; version_fn the type of the loop-strategy export
//   precision               "double" or "single" (test names; the export letter is vt::value's)
//   numbers[2]              the numbers of the plain and vyr table entries
//   blocks                  the block rules (row blocks, column limit)
//   worked                  the buffer sizes of the A-with-scratch worked example
//   square_request[2]       bytes get_bufs asks of the core for the vyr set on a square product of
//                           1000, with a cache of at most 3 MiB and with a larger one
//   clamp_cases[]           buffer sizes in the clamped and full modes
//   strategy_cases[]        the loop strategy against the size of the B block
//   lifecycle               the product of the calling-order test and the column blocks it gets
//
// Descriptors start filled with a byte pattern, so that every test can tell exactly which fields
// an operation wrote: everything outside the fields it owns must still hold the pattern.
#ifndef VEK_TEST_GEMM_DESC_TESTING_HPP
#define VEK_TEST_GEMM_DESC_TESTING_HPP

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "vek_test.hpp"

namespace gemm_desc_testing {

using vt::i64;

// ---- the exports, by precision letter ----

// Both precisions export the descriptor operations with the same types (all but the loop strategy,
// which takes the scalars by the element type).
using zero_fn = decltype(vek_blas_qj_dgemm_zero_desc);
using get_kernel_fn = decltype(vek_blas_qj_dgemm_get_kernel);
using optimal_fn = decltype(vek_blas_qj_dgemm_get_optimal_kernel);
using preset_fn = decltype(vek_blas_qj_dgemm_set_blks_size);
using api_fn = decltype(vek_blas_qj_dgemm_api_support);
using count_fn = decltype(vek_blas_qj_dgemm_num_kernels);
using blks_fn = decltype(vek_blas_qj_dgemm_get_blks_size);
using bufs_size_fn = decltype(vek_blas_qj_dgemm_get_bufs_size);
using bufs_fn = decltype(vek_blas_qj_dgemm_get_bufs);
using free_fn = decltype(vek_blas_qj_dgemm_free_bufs);
static_assert(std::is_same_v<zero_fn, decltype(vek_blas_qj_sgemm_zero_desc)> &&
              std::is_same_v<get_kernel_fn, decltype(vek_blas_qj_sgemm_get_kernel)> &&
              std::is_same_v<optimal_fn, decltype(vek_blas_qj_sgemm_get_optimal_kernel)> &&
              std::is_same_v<preset_fn, decltype(vek_blas_qj_sgemm_set_blks_size)> &&
              std::is_same_v<blks_fn, decltype(vek_blas_qj_sgemm_get_blks_size_vyr)> &&
              std::is_same_v<bufs_size_fn, decltype(vek_blas_qj_sgemm_get_bufs_size)> &&
              std::is_same_v<bufs_fn, decltype(vek_blas_qj_sgemm_get_bufs)> &&
              std::is_same_v<free_fn, decltype(vek_blas_qj_sgemm_free_bufs)>);

// "vek_blas_qj_<letter>gemm_<suffix>".
template <class P>
std::string export_name(const char* suffix) {
  return std::string("vek_blas_qj_") + vt::value<typename P::value>::letter + "gemm_" + suffix;
}

// The export of P's precision named by suffix, found through the loader.
template <class P, class F>
F* op(const char* suffix) {
  return vt::fn<F>(export_name<P>(suffix).c_str());
}

// "vek_qj_<letter>_<what>_gemm_ker": the kernel table (all) and the index table (opt).
template <class P>
const unsigned char* table_object(const char* what) {
  const std::string name = std::string("vek_qj_") + vt::value<typename P::value>::letter + "_" + what + "_gemm_ker";
  return static_cast<const unsigned char*>(vt::kernel_or_die(name.c_str()));
}

template <class P>
const unsigned char* table_bytes() {
  return table_object<P>("all");
}

// The twelve operations at offsets 64, 72, ..., 152 of each entry, by name suffix; the vyr entry
// adds "_vyr" to those marked.
struct slot_name {
  const char* suffix;
  bool vyr_has_own;
};
inline constexpr slot_name slot_names[12] = {
    {"get_blks_size", true}, {"get_bufs_size", false}, {"get_bufs", false},  {"copyan", true},
    {"copyat", true},        {"copyat", true},         {"copybn", true},     {"copybt", true},
    {"copybt", true},        {"ker0", true},           {"copya_ext", true},  {"copyb_ext", true}};

template <class P>
std::string operation(int entry, int slot) {
  const slot_name& s = slot_names[slot];
  return export_name<P>(s.suffix) + (entry == 1 && s.vyr_has_own ? "_vyr" : "");
}

// ---- descriptors and their bytes ----

inline constexpr unsigned char pattern = 0x5C;
inline constexpr i64 pattern64 = 0x5C5C5C5C5C5C5C5CLL;
inline constexpr int32_t pattern32 = 0x5C5C5C5C;

inline gemm_kernel_desc patterned() {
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
#define DESC_FIELD(f) ::gemm_desc_testing::field{offsetof(gemm_kernel_desc, f), sizeof(gemm_kernel_desc::f), #f}

// Every byte of d outside the listed fields equals the snapshot.
inline ::testing::AssertionResult only_changed(const snapshot& before, const gemm_kernel_desc& d,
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

inline bool unchanged(const snapshot& before, const gemm_kernel_desc& d) {
  return std::memcmp(before.bytes, &d, sizeof d) == 0;
}

inline std::vector<field> loaded_fields() {
  return {
      DESC_FIELD(kernel_index), DESC_FIELD(strategies), DESC_FIELD(mr), DESC_FIELD(nr), DESC_FIELD(kr),
      DESC_FIELD(min_m), DESC_FIELD(min_n), DESC_FIELD(min_k), DESC_FIELD(get_blks_size),
      DESC_FIELD(get_bufs_size), DESC_FIELD(get_bufs), DESC_FIELD(copy_a_n), DESC_FIELD(copy_a_t),
      DESC_FIELD(copy_a_c), DESC_FIELD(copy_b_n), DESC_FIELD(copy_b_t), DESC_FIELD(copy_b_c),
      DESC_FIELD(copy_a_ext), DESC_FIELD(copy_b_ext), DESC_FIELD(scratch_mult), DESC_FIELD(micro_kernel)};
}

inline std::vector<field> all_size_fields() {
  return {DESC_FIELD(a_bytes),       DESC_FIELD(a_panel_len),         DESC_FIELD(a_align_shift),
          DESC_FIELD(b_bytes),       DESC_FIELD(b_panel_len),         DESC_FIELD(b_align_shift),
          DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)};
}

inline std::vector<field> buffer_address_fields() {
  return {DESC_FIELD(a_buf), DESC_FIELD(b_buf), DESC_FIELD(scratch_buf)};
}

template <class T>
T read_at(const unsigned char* p, size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Size of the exported object at addr, from the library's symbol table.
inline size_t symbol_size(const void* addr) {
  Dl_info info;
  void* extra = nullptr;
  if (!dladdr1(addr, &info, &extra, RTLD_DL_SYMENT) || extra == nullptr) return 0;
  return static_cast<const ElfW(Sym)*>(extra)->st_size;
}

// Whether the object at addr lies where the library cannot write it: a loadable segment without
// write permission, or the part of a writable one that is made read-only after relocation.
inline bool read_only(const void* addr) {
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

inline uintptr_t raise_addr(uintptr_t a, uintptr_t align) { return (a + align - 1) / align * align; }
inline i64 raise(i64 a, i64 multiple) { return (a + multiple - 1) / multiple * multiple; }

// ---- what a precision's traits hold ----

struct entry_numbers {
  i64 mr, nr, kr;
  int32_t scratch_mult;
  i64 min_m, min_n, min_k;
  int32_t strategies;
};

// The row block of the plain set, the vyr set's with a cache of at most 3 MiB and with a larger
// one, and the most columns of a block.
struct block_rule {
  i64 plain_mb, vyr_mb_small, vyr_mb_large, max_nb;
};

// Buffer A of the worked example: 10 rows, depth 300, code 105 (A and scratch).
struct worked_example {
  i64 a_bytes, a_panel_len;
};

// The descriptor's blocks, the size mode, the problem, and the sizes the buffers are counted for.
struct clamp_case {
  i64 mb, nb, kb;
  int32_t mode;
  i64 m, n, k;
  i64 rows, cols, depth;
};

struct strategy_case {
  i64 nb, kb, n, k;
  int32_t strategy;
};

// The product of the calling-order test and the column block each set chooses for it.
struct lifecycle_case {
  i64 n, nb_plain, nb_vyr;
};

// Names the instantiations after the precision: Prefix/Suite/double.Test.
struct traits_name {
  template <class P>
  static std::string GetName(int) {
    return P::precision;
  }
};

// ---- operations on descriptors ----

// A descriptor zeroed and loaded with entry index, as every user starts.
template <class P>
gemm_kernel_desc loaded(int32_t index) {
  gemm_kernel_desc d = patterned();
  op<P, zero_fn>("zero_desc")(&d);
  EXPECT_EQ((op<P, get_kernel_fn>("get_kernel"))(index, &d), 0);
  return d;
}

template <class P>
blks_fn* blks(int set) {
  return op<P, blks_fn>(set == 0 ? "get_blks_size" : "get_blks_size_vyr");
}

template <class P>
bufs_size_fn* bufs_size() {
  return op<P, bufs_size_fn>("get_bufs_size");
}
template <class P>
bufs_fn* get_bufs() {
  return op<P, bufs_fn>("get_bufs");
}
template <class P>
free_fn* free_bufs() {
  return op<P, free_fn>("free_bufs");
}

// A loaded descriptor whose buffer fields hold the pattern, with the given blocks.
template <class P>
gemm_kernel_desc with_blocks(int set, i64 mb, i64 nb, i64 kb) {
  gemm_kernel_desc d = patterned();
  EXPECT_EQ((op<P, get_kernel_fn>("get_kernel"))(set, &d), 0);
  op<P, preset_fn>("set_blks_size")(mb, nb, kb, &d);
  return d;
}

inline void* const stale_a = reinterpret_cast<void*>(uintptr_t{0xA000});
inline void* const stale_b = reinterpret_cast<void*>(uintptr_t{0xB000});
inline void* const stale_s = reinterpret_cast<void*>(uintptr_t{0x5000});

// A descriptor sized for set code on a product large enough for full blocks of the given
// shape, with stale addresses in the three buffer fields.
template <class P>
gemm_kernel_desc sized_for(int set, int32_t code, i64 mb, i64 nb, i64 kb) {
  gemm_kernel_desc d = with_blocks<P>(set, mb, nb, kb);
  const i64 m = mb, n = nb, k = kb;
  EXPECT_EQ(bufs_size<P>()(code, 107, &m, &n, &k, &d), 0);
  d.a_buf = stale_a;
  d.b_buf = stale_b;
  d.scratch_buf = stale_s;
  return d;
}

struct set_case {
  int32_t code;
  bool a, scratch, b;
};
inline constexpr set_case carved_sets[] = {{100, true, true, true},  {101, true, false, false},
                                           {102, false, false, true}, {104, false, true, true},
                                           {105, true, true, false},  {106, false, true, false}};

// Every loaded field of d holds entry e of the table, read from the table's bytes.
template <class P>
void expect_entry_loaded(const gemm_kernel_desc& d, int e) {
  const unsigned char* p = table_bytes<P>() + 160 * e;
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
  for (int s = 0; s < 12; ++s) EXPECT_EQ(slots[s], read_at<void*>(p, 64 + 8 * s)) << operation<P>(e, s);
}

// ---- the exported tables ----

template <class P>
class Tables : public ::testing::Test {};
TYPED_TEST_SUITE_P(Tables);

TYPED_TEST_P(Tables, SizesOfTheExportedObjects) {
  using P = TypeParam;
  EXPECT_EQ(symbol_size(table_bytes<P>()), 320u);
  EXPECT_EQ(symbol_size(table_object<P>("opt")), 8u);
  // Read-only data: relocated once at load, never written afterwards.
  EXPECT_TRUE(read_only(table_bytes<P>()));
  EXPECT_TRUE(read_only(table_object<P>("opt")));
}

TYPED_TEST_P(Tables, NumbersAtTheirOffsets) {
  using P = TypeParam;
  const unsigned char* t = table_bytes<P>();
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    const unsigned char* p = t + 160 * e;
    const entry_numbers& x = P::numbers[e];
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

TYPED_TEST_P(Tables, OperationsAreTheNamedExports) {
  using P = TypeParam;
  const unsigned char* t = table_bytes<P>();
  for (int e = 0; e < 2; ++e)
    for (int s = 0; s < 12; ++s) {
      const size_t offset = 160 * e + 64 + 8 * s;
      const std::string name = operation<P>(e, s);
      EXPECT_EQ(read_at<void*>(t, offset), vt::kernel_or_die(name.c_str()))
          << "entry " << e << ", offset " << 64 + 8 * s << ": " << name;
    }
}

TYPED_TEST_P(Tables, IndexTable) {
  const unsigned char* opt = table_object<TypeParam>("opt");
  EXPECT_EQ(read_at<int32_t>(opt, 0), 0);
  EXPECT_EQ(read_at<int32_t>(opt, 4), 1);
}

REGISTER_TYPED_TEST_SUITE_P(Tables, SizesOfTheExportedObjects, NumbersAtTheirOffsets, OperationsAreTheNamedExports,
                            IndexTable);

// ---- loading, clearing, presetting ----

template <class P>
class Load : public ::testing::Test {};
TYPED_TEST_SUITE_P(Load);

TYPED_TEST_P(Load, GetKernelLoadsTheEntryAndNothingElse) {
  using P = TypeParam;
  auto get_kernel = op<P, get_kernel_fn>("get_kernel");
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(e, &d), 0);
    expect_entry_loaded<P>(d, e);
    EXPECT_EQ(d.scratch_mult, P::numbers[e].scratch_mult);
    // The block sizes, preset_strategy and all buffer fields keep what they held.
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TYPED_TEST_P(Load, GetKernelRefusesOtherIndices) {
  auto get_kernel = op<TypeParam, get_kernel_fn>("get_kernel");
  for (int32_t index : {2, 3, -1, 100, INT32_MIN, INT32_MAX}) {
    gemm_kernel_desc d = patterned();
    const snapshot before(d);
    EXPECT_EQ(get_kernel(index, &d), 1) << index;
    EXPECT_TRUE(unchanged(before, d)) << index;
  }
}

TYPED_TEST_P(Load, OptimalKernelFollowsTheFeatureQuery) {
  using P = TypeParam;
  auto optimal = op<P, optimal_fn>("get_optimal_kernel");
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
    expect_entry_loaded<P>(d, c.entry);
    EXPECT_EQ(d.strategies, P::numbers[c.entry].strategies);
    EXPECT_TRUE(only_changed(before, d, loaded_fields()));
  }
}

TYPED_TEST_P(Load, ZeroKeepsOnlyTheMinimumsAndTheScratchMultiplier) {
  using P = TypeParam;
  auto zero = op<P, zero_fn>("zero_desc");
  for (int e = 0; e < 2; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    gemm_kernel_desc d = patterned();
    ASSERT_EQ((op<P, get_kernel_fn>("get_kernel"))(e, &d), 0);
    zero(&d);
    EXPECT_EQ(d.min_m, P::numbers[e].min_m);
    EXPECT_EQ(d.min_n, P::numbers[e].min_n);
    EXPECT_EQ(d.min_k, P::numbers[e].min_k);
    EXPECT_EQ(d.scratch_mult, P::numbers[e].scratch_mult);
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
  EXPECT_EQ(fresh.a_buf, nullptr);
  EXPECT_EQ(fresh.micro_kernel, nullptr);
  EXPECT_EQ(fresh.scratch_align_shift, 0);
}

// Each preset lands on the descriptor left by the one before (the pattern at first).
TYPED_TEST_P(Load, PresetStoresTheThreeBlocks) {
  auto preset = op<TypeParam, preset_fn>("set_blks_size");
  struct {
    i64 mb, nb, kb;
  } cases[] = {{512, 0, 128}, {1024, 0, 128}, {0, 0, 0}, {-3, 1LL << 40, 7}, {INT64_MIN, INT64_MAX, 1}};
  gemm_kernel_desc d = patterned();
  for (const auto& c : cases) {
    const snapshot before(d);
    preset(c.mb, c.nb, c.kb, &d);
    EXPECT_EQ(d.mb, c.mb);
    EXPECT_EQ(d.nb, c.nb);
    EXPECT_EQ(d.kb, c.kb);
    EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(mb), DESC_FIELD(nb), DESC_FIELD(kb)}));
  }
}

TYPED_TEST_P(Load, InterfaceAndCount) {
  using P = TypeParam;
  EXPECT_EQ((op<P, api_fn>("api_support"))(), 1);
  int32_t words[3] = {-1, -1, -1};
  op<P, count_fn>("num_kernels")(&words[1]);
  EXPECT_EQ(words[0], -1);
  EXPECT_EQ(words[1], 2);
  EXPECT_EQ(words[2], -1);
}

REGISTER_TYPED_TEST_SUITE_P(Load, GetKernelLoadsTheEntryAndNothingElse, GetKernelRefusesOtherIndices,
                            OptimalKernelFollowsTheFeatureQuery, ZeroKeepsOnlyTheMinimumsAndTheScratchMultiplier,
                            PresetStoresTheThreeBlocks, InterfaceAndCount);

// ---- block sizes ----

template <class P>
class Blocks : public ::testing::Test {};
TYPED_TEST_SUITE_P(Blocks);

TYPED_TEST_P(Blocks, DepthBlockRule) {
  using P = TypeParam;
  struct {
    i64 k, kb;
  } cases[] = {{100, 128}, {130, 132}, {255, 256}, {256, 256}, {257, 128}, {300, 152}, {511, 256},
               {600, 256}, {0, 128},   {1, 128},   {127, 128}, {128, 128}, {129, 132}, {253, 256},
               {258, 132}, {259, 132}, {263, 132}, {264, 132}, {265, 132}, {266, 136}, {510, 256},
               {512, 256}, {100000, 256}, {-5, 128}, {INT64_MAX, 256}};
  for (int set = 0; set < 2; ++set)
    for (const auto& c : cases) {
      gemm_kernel_desc d = loaded<P>(set);
      d.mb = 1;
      d.nb = 1;
      const i64 n = 1;
      blks<P>(set)(nullptr, &n, &c.k, &d);
      EXPECT_EQ(d.kb, c.kb) << "set " << set << ", k = " << c.k;
    }
}

TYPED_TEST_P(Blocks, DepthBlockRaisesToTheLoadedUnroll) {
  using P = TypeParam;
  gemm_kernel_desc d = loaded<P>(0);
  d.kr = 8;
  const i64 n = 1, k = 130, k2 = 300;
  blks<P>(0)(nullptr, &n, &k, &d);
  EXPECT_EQ(d.kb, 136);
  d.kb = 0;
  blks<P>(0)(nullptr, &n, &k2, &d);
  EXPECT_EQ(d.kb, 152);
}

TYPED_TEST_P(Blocks, ColumnBlockRule) {
  using P = TypeParam;
  const i64 most = P::blocks.max_nb;
  struct {
    i64 n, plain, vyr;
  } cases[] = {{1, 4, 4},          {0, 4, 4},           {-7, 4, 4},         {2, 4, 4},
               {4, 4, 4},          {5, 5, 8},           {10, 10, 12},       {1000, 1000, 1000},
               {most - 3, most - 3, most}, {most - 1, most - 1, most}, {most, most, most},
               {most + 1, most, most}, {most + 2000, most, most}, {INT64_MAX, most, most}};
  for (const auto& c : cases)
    for (int set = 0; set < 2; ++set) {
      gemm_kernel_desc d = loaded<P>(set);
      d.mb = 1;
      d.kb = 1;
      const i64 k = 1;
      blks<P>(set)(nullptr, &c.n, &k, &d);
      EXPECT_EQ(d.nb, set == 0 ? c.plain : c.vyr) << "set " << set << ", n = " << c.n;
    }
}

TYPED_TEST_P(Blocks, RowBlockPlainIgnoresTheCache) {
  using P = TypeParam;
  for (int32_t size : {1 << 20, 64 << 20}) {
    ScopedCacheRecord rec(1, 0, size);
    gemm_kernel_desc d = loaded<P>(0);
    const i64 n = 100, k = 100;
    blks<P>(0)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, P::blocks.plain_mb) << size;
  }
}

TYPED_TEST_P(Blocks, RowBlockVyrFollowsTheCacheRecord) {
  using P = TypeParam;
  const i64 small = P::blocks.vyr_mb_small, large = P::blocks.vyr_mb_large;
  struct {
    int32_t known, size;
    i64 mb;
  } cases[] = {
      {1, 3145728, small},  {1, 3145729, large}, {1, 1 << 20, small}, {1, 64 << 20, large},
      {0, 1 << 20, large},    // no facts: the larger block
      {-1, 1 << 20, small},   // any nonzero first word counts as facts
      {1, INT32_MIN, small},  // the comparison is signed
      {1, 0, small},          {0, 0, large},
  };
  for (const auto& c : cases) {
    ScopedCacheRecord rec(c.known, 0, c.size);
    gemm_kernel_desc d = loaded<P>(1);
    const i64 n = 100, k = 100;
    blks<P>(1)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, c.mb) << "record {" << c.known << ", 0, " << c.size << "}";
  }
}

TYPED_TEST_P(Blocks, RowBlockVyrWithTheMachinesCache) {
  using P = TypeParam;
  gemm_kernel_desc d = loaded<P>(1);
  const i64 n = 100, k = 100;
  blks<P>(1)(nullptr, &n, &k, &d);
  EXPECT_TRUE(d.mb == P::blocks.vyr_mb_small || d.mb == P::blocks.vyr_mb_large) << d.mb;
}

TYPED_TEST_P(Blocks, PresetsAreKept) {
  using P = TypeParam;
  auto preset = op<P, preset_fn>("set_blks_size");
  for (int set = 0; set < 2; ++set) {
    gemm_kernel_desc d = loaded<P>(set);
    preset(P::blocks.plain_mb, 0, 128, &d);
    const snapshot before(d);
    const i64 n = 10, k = 1000;
    blks<P>(set)(nullptr, &n, &k, &d);
    EXPECT_EQ(d.mb, P::blocks.plain_mb);
    EXPECT_EQ(d.kb, 128);
    EXPECT_EQ(d.nb, set == 0 ? 10 : 12);
    EXPECT_TRUE(only_changed(before, d, {DESC_FIELD(nb)}));

    // Nothing left to choose: n and k are not read either.
    preset(7, 9, 11, &d);
    const snapshot full(d);
    blks<P>(set)(nullptr, nullptr, nullptr, &d);
    EXPECT_TRUE(unchanged(full, d));
  }
}

TYPED_TEST_P(Blocks, TheLoadedSlotIsTheSetsRule) {
  using P = TypeParam;
  const i64 most = P::blocks.max_nb;
  struct {
    int32_t cache;
    i64 n, mb_vyr, nb_plain, nb_vyr;
  } cases[] = {{1 << 20, 10, P::blocks.vyr_mb_small, 10, 12},
               {64 << 20, most - 1, P::blocks.vyr_mb_large, most - 1, most}};
  for (const auto& c : cases)
    for (int set = 0; set < 2; ++set) {
      SCOPED_TRACE("set " + std::to_string(set) + ", cache " + std::to_string(c.cache));
      ScopedCacheRecord rec(1, 0, c.cache);
      gemm_kernel_desc d = loaded<P>(set);
      const i64 m = 5, k = 300;
      d.get_blks_size(&m, &c.n, &k, &d);
      EXPECT_EQ(d.kb, 152);
      EXPECT_EQ(d.mb, set == 0 ? P::blocks.plain_mb : c.mb_vyr);
      EXPECT_EQ(d.nb, set == 0 ? c.nb_plain : c.nb_vyr);
    }
}

REGISTER_TYPED_TEST_SUITE_P(Blocks, DepthBlockRule, DepthBlockRaisesToTheLoadedUnroll, ColumnBlockRule,
                            RowBlockPlainIgnoresTheCache, RowBlockVyrFollowsTheCacheRecord,
                            RowBlockVyrWithTheMachinesCache, PresetsAreKept, TheLoadedSlotIsTheSetsRule);

// ---- buffer sizes ----

template <class P>
class BufferSizes : public ::testing::Test {};
TYPED_TEST_SUITE_P(BufferSizes);

TYPED_TEST_P(BufferSizes, WorkedExampleAWithScratch) {
  using P = TypeParam;
  const i64 elem = sizeof(typename P::value);
  for (int set = 0; set < 2; ++set) {
    SCOPED_TRACE("set " + std::to_string(set));
    gemm_kernel_desc d = with_blocks<P>(set, 0, 1, 0);
    const i64 m = 10, n = 1, k = 300;
    blks<P>(set)(&m, &n, &k, &d);
    d.mb = P::blocks.plain_mb;
    ASSERT_EQ(d.kb, 152);
    const snapshot before(d);
    EXPECT_EQ(bufs_size<P>()(105, 107, &m, &n, &k, &d), 0);
    EXPECT_EQ(d.a_bytes, P::worked.a_bytes);
    EXPECT_EQ(d.a_panel_len, P::worked.a_panel_len);
    EXPECT_EQ(d.a_align_shift, 12);
    EXPECT_EQ(d.scratch_bytes, elem * 152 * 4 * d.scratch_mult + 4096);
    EXPECT_EQ(d.scratch_align_shift, 7);
    EXPECT_TRUE(only_changed(before, d,
                             {DESC_FIELD(a_bytes), DESC_FIELD(a_panel_len), DESC_FIELD(a_align_shift),
                              DESC_FIELD(scratch_bytes), DESC_FIELD(scratch_align_shift)}));
  }
}

// Both sets, a square product of 1000 with both vyr row blocks: clamped sizes, all three buffers.
TYPED_TEST_P(BufferSizes, SquareProductOfAThousand) {
  using P = TypeParam;
  const i64 elem = sizeof(typename P::value);
  for (int set = 0; set < 2; ++set)
    for (int big = 0; big < 2; ++big) {
      const int32_t cache = big ? 64 << 20 : 1 << 20;
      SCOPED_TRACE("set " + std::to_string(set) + ", cache " + std::to_string(cache));
      ScopedCacheRecord rec(1, 0, cache);
      const entry_numbers& x = P::numbers[set];
      const i64 mb = set == 0 ? P::blocks.plain_mb : big ? P::blocks.vyr_mb_large : P::blocks.vyr_mb_small;
      const i64 rows = raise(std::min<i64>(1000, mb), x.mr);
      gemm_kernel_desc d = with_blocks<P>(set, 0, 0, 0);
      const i64 m = 1000, n = 1000, k = 1000;
      d.get_blks_size(&m, &n, &k, &d);
      ASSERT_EQ(d.kb, 256);
      const snapshot before(d);
      EXPECT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
      EXPECT_EQ(d.a_bytes, elem * rows * 256 + 4096);
      EXPECT_EQ(d.b_bytes, elem * 1000 * 256 + 4096);
      EXPECT_EQ(d.a_panel_len, x.mr * 256);
      EXPECT_EQ(d.b_panel_len, x.nr * 256);
      EXPECT_EQ(d.scratch_bytes, elem * 256 * x.nr * x.scratch_mult + 4096);
      EXPECT_EQ(d.a_align_shift, 12);
      EXPECT_EQ(d.b_align_shift, 12);
      EXPECT_EQ(d.scratch_align_shift, 7);
      EXPECT_TRUE(only_changed(before, d, all_size_fields()));
      // What get_bufs will ask of the core: every byte count plus twice its alignment.
      if (set == 1)
        EXPECT_EQ(d.a_bytes + 8192 + d.scratch_bytes + 256 + d.b_bytes + 8192, P::square_request[big]);
    }
}

TYPED_TEST_P(BufferSizes, ClampedAndFullModesRaiseToTheRegisterBlock) {
  using P = TypeParam;
  const i64 elem = sizeof(typename P::value);
  for (const clamp_case& c : P::clamp_cases)
    for (int set = 0; set < 2; ++set) {
      SCOPED_TRACE("set " + std::to_string(set) + ", blocks " + std::to_string(c.mb) + "x" + std::to_string(c.nb) +
                   "x" + std::to_string(c.kb) + ", mode " + std::to_string(c.mode) + ", m " + std::to_string(c.m) +
                   ", n " + std::to_string(c.n) + ", k " + std::to_string(c.k));
      const entry_numbers& x = P::numbers[set];
      gemm_kernel_desc d = with_blocks<P>(set, c.mb, c.nb, c.kb);
      ASSERT_EQ(bufs_size<P>()(100, c.mode, &c.m, &c.n, &c.k, &d), 0);
      EXPECT_EQ(d.a_bytes, elem * c.rows * c.depth + 4096);
      EXPECT_EQ(d.b_bytes, elem * c.cols * c.depth + 4096);
      EXPECT_EQ(d.a_panel_len, x.mr * c.depth);
      EXPECT_EQ(d.b_panel_len, x.nr * c.depth);
      EXPECT_EQ(d.scratch_bytes, elem * c.depth * x.nr * x.scratch_mult + 4096);
      // Panel distances of whole register panels.
      EXPECT_EQ(d.a_panel_len % (x.mr * x.kr), 0);
      EXPECT_EQ(d.b_panel_len % (x.nr * x.kr), 0);
    }
}

TYPED_TEST_P(BufferSizes, EachSetSizesOnlyItsBuffers) {
  using P = TypeParam;
  const i64 elem = sizeof(typename P::value);
  const entry_numbers& x = P::numbers[1];
  struct {
    int32_t code;
    bool a, scratch, b;
  } cases[] = {{100, true, true, true},  {101, true, false, false}, {102, false, false, true},
               {103, true, false, true}, {104, false, true, true},  {105, true, true, false},
               {106, false, true, false}};
  for (const auto& c : cases)
    for (int32_t mode : {107, 108}) {
      SCOPED_TRACE("code " + std::to_string(c.code) + ", mode " + std::to_string(mode));
      gemm_kernel_desc d = with_blocks<P>(1, 64, 64, 128);
      const snapshot before(d);
      const i64 m = 1000, n = 1000, k = 1000;  // above the blocks: both modes size full blocks
      ASSERT_EQ(bufs_size<P>()(c.code, mode, &m, &n, &k, &d), 0);
      EXPECT_EQ(d.a_bytes, c.a ? elem * 64 * 128 + 4096 : pattern64);
      EXPECT_EQ(d.b_bytes, c.b ? elem * 64 * 128 + 4096 : pattern64);
      EXPECT_EQ(d.scratch_bytes, c.scratch ? elem * 128 * x.nr * x.scratch_mult + 4096 : pattern64);
      EXPECT_EQ(d.a_panel_len, c.a ? x.mr * 128 : pattern64);
      EXPECT_EQ(d.b_panel_len, c.b ? x.nr * 128 : pattern64);
      EXPECT_EQ(d.a_align_shift, c.a ? 12 : pattern64);
      EXPECT_EQ(d.b_align_shift, c.b ? 12 : pattern64);
      EXPECT_EQ(d.scratch_align_shift, c.scratch ? 7 : pattern64);
      EXPECT_TRUE(only_changed(before, d, all_size_fields()));
    }
}

TYPED_TEST_P(BufferSizes, UnknownModeOrCodeWritesNothing) {
  using P = TypeParam;
  struct {
    int32_t code, mode;
  } cases[] = {{100, 106}, {100, 109}, {100, 0},    {100, -107},        {99, 107},
               {107, 107}, {0, 108},   {-100, 107}, {103 + 65536, 107}, {99, 0}};
  for (const auto& c : cases) {
    gemm_kernel_desc d = with_blocks<P>(0, 64, 64, 128);
    const snapshot before(d);
    const i64 m = 100, n = 100, k = 100;
    EXPECT_EQ(bufs_size<P>()(c.code, c.mode, &m, &n, &k, &d), 1) << c.code << ", " << c.mode;
    EXPECT_TRUE(unchanged(before, d)) << c.code << ", " << c.mode;
  }
}

REGISTER_TYPED_TEST_SUITE_P(BufferSizes, WorkedExampleAWithScratch, SquareProductOfAThousand,
                            ClampedAndFullModesRaiseToTheRegisterBlock, EachSetSizesOnlyItsBuffers,
                            UnknownModeOrCodeWritesNothing);

// ---- work buffers ----

template <class P>
class Buffers : public ::testing::Test {};
TYPED_TEST_SUITE_P(Buffers);

TYPED_TEST_P(Buffers, PlacementOfEverySet) {
  using P = TypeParam;
  vt::NoLeakedBlocks no_leaks;
  // One register block, and blocks that make buffers of sizes that are not multiples of the
  // alignments, up to the plain row block.
  const entry_numbers& x = P::numbers[0];
  struct {
    i64 mb, nb, kb;
  } shapes[] = {{x.mr, x.nr, x.kr}, {4, 4, 4}, {12, 20, 36}, {64, 100, 128}, {P::blocks.plain_mb, 12, 256},
                {1000, 12, 256}};
  for (int set = 0; set < 2; ++set)
    for (const auto& sh : shapes)
      for (const set_case& c : carved_sets) {
        SCOPED_TRACE("set " + std::to_string(set) + ", code " + std::to_string(c.code) + ", blocks " +
                     std::to_string(sh.mb) + "x" + std::to_string(sh.nb) + "x" + std::to_string(sh.kb));
        gemm_kernel_desc d = sized_for<P>(set, c.code, sh.mb, sh.nb, sh.kb);
        const snapshot before(d);
        const int64_t live = vek_core_test_live_blocks();
        const int64_t calls = vek_core_test_allocations();
        void* handle = stale_a;
        ASSERT_EQ(get_bufs<P>()(c.code, &handle, &d), 0);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(vek_core_test_live_blocks(), live + 1);
        EXPECT_EQ(vek_core_test_allocations(), calls + 1) << "one allocation serves every buffer";
        EXPECT_EQ(vek_serv_check_ptr(handle, "xgemm"), 0);
        EXPECT_TRUE(only_changed(before, d, buffer_address_fields()));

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

        free_bufs<P>()(handle);
        EXPECT_EQ(vek_core_test_live_blocks(), live);
      }
}

TYPED_TEST_P(Buffers, SetsWithoutAWorkBlockAreRefused) {
  using P = TypeParam;
  vt::NoLeakedBlocks no_leaks;
  for (int32_t code : {103, 99, 107, 108, 0, -1, 100 + 256}) {
    gemm_kernel_desc d = sized_for<P>(0, 100, 64, 64, 128);
    const snapshot before(d);
    const int64_t calls = vek_core_test_allocations();
    void* handle = stale_a;
    EXPECT_EQ(get_bufs<P>()(code, &handle, &d), 1) << code;
    EXPECT_EQ(handle, nullptr) << "null is stored first of all, code " << code;
    EXPECT_EQ(vek_core_test_allocations(), calls) << "code " << code << " allocated";
    EXPECT_TRUE(unchanged(before, d)) << code;
  }
}

// A failed allocation answers 2 and leaves null, never stale, addresses in the buffers of the set,
// so that no caller can run on memory it does not hold.
TYPED_TEST_P(Buffers, FailedAllocationLeavesNoStaleAddress) {
  using P = TypeParam;
  vt::NoLeakedBlocks no_leaks;
  for (int set = 0; set < 2; ++set)
    for (int all = 0; all < 2; ++all)
      for (const set_case& c : carved_sets) {
        SCOPED_TRACE("set " + std::to_string(set) + ", code " + std::to_string(c.code) +
                     (all ? ", every allocation fails" : ", next fails"));
        gemm_kernel_desc d = sized_for<P>(set, c.code, 64, 64, 128);
        const snapshot before(d);
        void* handle = stale_a;
        {
          ScopedAllocationFailure fail(all ? 0 : 1, all);
          EXPECT_EQ(get_bufs<P>()(c.code, &handle, &d), 2);
        }
        EXPECT_EQ(handle, nullptr);
        EXPECT_NE(vek_serv_check_ptr(handle, "xgemm"), 0);
        EXPECT_EQ(d.a_buf, c.a ? nullptr : stale_a);
        EXPECT_EQ(d.scratch_buf, c.scratch ? nullptr : stale_s);
        EXPECT_EQ(d.b_buf, c.b ? nullptr : stale_b);
        EXPECT_TRUE(only_changed(before, d, buffer_address_fields()));
        free_bufs<P>()(handle);  // a null handle is accepted

        // The service is back: the same descriptor gets its block.
        ASSERT_EQ(get_bufs<P>()(c.code, &handle, &d), 0);
        EXPECT_NE(handle, nullptr);
        free_bufs<P>()(handle);
      }
}

TYPED_TEST_P(Buffers, OnlyTheNthAllocationFails) {
  using P = TypeParam;
  vt::NoLeakedBlocks no_leaks;
  gemm_kernel_desc d = sized_for<P>(0, 100, 64, 64, 128);
  void* first = nullptr;
  void* second = nullptr;
  ScopedAllocationFailure fail(2, 0);
  EXPECT_EQ(get_bufs<P>()(100, &first, &d), 0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(get_bufs<P>()(100, &second, &d), 2);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(d.a_buf, nullptr);
  free_bufs<P>()(first);
  free_bufs<P>()(second);
}

TYPED_TEST_P(Buffers, FreeAcceptsNullAndReleasesAnyBlock) {
  using P = TypeParam;
  vt::NoLeakedBlocks no_leaks;
  const int64_t live = vek_core_test_live_blocks();
  free_bufs<P>()(nullptr);
  EXPECT_EQ(vek_core_test_live_blocks(), live);
  // A block handed out by the core but not by get_bufs is released all the same.
  void* block = vek_serv_allocate(100, 128);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(vek_core_test_live_blocks(), live + 1);
  free_bufs<P>()(block);
  EXPECT_EQ(vek_core_test_live_blocks(), live);
}

REGISTER_TYPED_TEST_SUITE_P(Buffers, PlacementOfEverySet, SetsWithoutAWorkBlockAreRefused,
                            FailedAllocationLeavesNoStaleAddress, OnlyTheNthAllocationFails,
                            FreeAcceptsNullAndReleasesAnyBlock);

// ---- loop strategy ----

template <class P>
class Strategy : public ::testing::Test {};
TYPED_TEST_SUITE_P(Strategy);

TYPED_TEST_P(Strategy, BBlockAboveFourMiBIsPacked) {
  using P = TypeParam;
  auto version = op<P, typename P::version_fn>("get_kernel_version");
  for (const strategy_case& c : P::strategy_cases) {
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

REGISTER_TYPED_TEST_SUITE_P(Strategy, BBlockAboveFourMiBIsPacked);

// ---- the whole calling order, through the descriptor's slots ----

template <class P>
class Lifecycle : public ::testing::Test {};
TYPED_TEST_SUITE_P(Lifecycle);

TYPED_TEST_P(Lifecycle, EngineOrderWithBothSets) {
  using P = TypeParam;
  using value = typename P::value;
  vt::NoLeakedBlocks no_leaks;
  for (int haskql : {0, 1}) {
    SCOPED_TRACE("haskql " + std::to_string(haskql));
    vt::ScopedCpu cpu(2, haskql);
    gemm_kernel_desc d = patterned();
    op<P, zero_fn>("zero_desc")(&d);
    op<P, optimal_fn>("get_optimal_kernel")(&d);
    EXPECT_EQ(d.kernel_index, haskql);
    EXPECT_EQ(d.preset_strategy, 0);
    const i64 m = 300, n = P::lifecycle.n, k = 700;
    d.get_blks_size(&m, &n, &k, &d);
    EXPECT_EQ(d.kb, 256);
    EXPECT_EQ(d.nb, haskql ? P::lifecycle.nb_vyr : P::lifecycle.nb_plain);
    const value one = 1;
    const int32_t strategy = op<P, typename P::version_fn>("get_kernel_version")(
        "N", "N", &m, &n, &k, &one, nullptr, &m, nullptr, &k, &one, nullptr, &m, &d);
    EXPECT_EQ(strategy, 2);  // more than 4 MiB of B per block
    ASSERT_EQ(d.get_bufs_size(100, 107, &m, &n, &k, &d), 0);
    void* handle = nullptr;
    ASSERT_EQ(d.get_bufs(100, &handle, &d), 0);
    ASSERT_EQ(vek_serv_check_ptr(handle, "xgemm"), 0);
    std::memset(d.a_buf, 0, static_cast<size_t>(d.a_bytes));
    std::memset(d.scratch_buf, 0, static_cast<size_t>(d.scratch_bytes));
    std::memset(d.b_buf, 0, static_cast<size_t>(d.b_bytes));
    free_bufs<P>()(handle);
  }
}

REGISTER_TYPED_TEST_SUITE_P(Lifecycle, EngineOrderWithBothSets);

}  // namespace gemm_desc_testing

// Runs every descriptor test above for one precision: names Prefix/Suite/<precision>.Test.
#define GEMM_DESC_TESTS(Prefix, Traits)                                                               \
  namespace gemm_desc_testing {                                                                       \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Tables, Traits, traits_name);                                \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Load, Traits, traits_name);                                  \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Blocks, Traits, traits_name);                                \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, BufferSizes, Traits, traits_name);                           \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Buffers, Traits, traits_name);                               \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Strategy, Traits, traits_name);                              \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Lifecycle, Traits, traits_name);                             \
  }

#endif  // VEK_TEST_GEMM_DESC_TESTING_HPP
