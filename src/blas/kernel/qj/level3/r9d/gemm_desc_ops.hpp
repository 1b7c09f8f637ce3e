// Operations on the GEMM kernel descriptor, written once for every value type.
//
// A descriptor lives on the stack of the routine that starts a product and goes through
//   zeroed -> loaded (from an entry of a kernel table) -> blocks chosen -> buffers sized ->
//   buffers carved out of one work block -> block released.
// The first half of this header is type-independent: clearing, loading an entry, loading the
// entry the processor prefers, presetting block sizes. Each engine instantiates it with its own
// kernel table and index table. The second half holds the sizing rules, which depend on the size
// of one element and on the kernel set (plain or vyr) and take both as parameters; the block
// limits that differ between the value types come in a small record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/gemm_desc.h"
#include "common/serv.h"
#include "common/gemm_common.hpp"
#include "common/vek_types.hpp"

namespace vek::gemm_desc {

// ---- type-independent operations ----

// Entries per kernel table: 0 the plain set, 1 the vyr set.
inline constexpr i32 kernel_count = 2;

using kernel_table = gemm_kernel_entry[kernel_count];
using index_table = i32[kernel_count];

// Clears every byte of the descriptor except min_m, min_n, min_k and scratch_mult: every load
// writes those four, so they are left exactly as they were (not even read).
inline void zero(gemm_kernel_desc* d) {
  auto* bytes = reinterpret_cast<unsigned char*>(d);
  constexpr std::size_t mins_begin = offsetof(gemm_kernel_desc, min_m);
  constexpr std::size_t mins_end = offsetof(gemm_kernel_desc, min_k) + sizeof(d->min_k);
  constexpr std::size_t mult_begin = offsetof(gemm_kernel_desc, scratch_mult);
  constexpr std::size_t mult_end = mult_begin + sizeof(d->scratch_mult);
  static_assert(offsetof(gemm_kernel_desc, min_n) == mins_begin + sizeof(i64) &&
                    offsetof(gemm_kernel_desc, min_k) == mins_begin + 2 * sizeof(i64),
                "the three minimum sizes are adjacent");
  static_assert(mins_end <= mult_begin, "the minimum sizes come before the scratch multiplier");
  std::memset(bytes, 0, mins_begin);
  std::memset(bytes + mins_end, 0, mult_begin - mins_end);
  std::memset(bytes + mult_end, 0, sizeof(gemm_kernel_desc) - mult_end);
}

// Loads entry e as entry number index: the register block, the minimum sizes, the strategy set
// and the twelve operations. Block sizes, buffer fields and preset_strategy are not touched, so
// sizes preset before the load survive it.
inline void load(const gemm_kernel_entry& e, i32 index, gemm_kernel_desc* d) {
  d->kernel_index = index;
  d->mr = e.mr;
  d->nr = e.nr;
  d->kr = e.kr;
  d->scratch_mult = e.scratch_mult;
  d->min_m = e.min_m;
  d->min_n = e.min_n;
  d->min_k = e.min_k;
  d->strategies = e.strategies;
  d->get_blks_size = e.get_blks_size;
  d->get_bufs_size = e.get_bufs_size;
  d->get_bufs = e.get_bufs;
  d->copy_a_n = e.copy_a_n;
  d->copy_a_t = e.copy_a_t;
  d->copy_a_c = e.copy_a_c;
  d->copy_b_n = e.copy_b_n;
  d->copy_b_t = e.copy_b_t;
  d->copy_b_c = e.copy_b_c;
  d->micro_kernel = e.micro_kernel;
  d->copy_a_ext = e.copy_a_ext;
  d->copy_b_ext = e.copy_b_ext;
}

// Loads entry index of the table: 0 when done, 1 (descriptor unchanged) for an index the table
// does not have.
inline i32 get_kernel(const kernel_table& table, i32 index, gemm_kernel_desc* d) {
  if (index < 0 || index >= kernel_count) return 1;
  load(table[index], index, d);
  return 0;
}

// Loads the entry that the index table names for the processor: element 1 when the feature query
// answers nonzero, element 0 otherwise. The query is asked once.
inline void get_optimal_kernel(const kernel_table& table, const index_table& preferred, gemm_kernel_desc* d) {
  const i32 index = preferred[vek_serv_cpuhaskql() != 0 ? 1 : 0];
  load(table[index], index, d);
}

// Presets the block sizes; a 0 leaves that block to the block-size operation.
inline void set_blocks(i64 mb, i64 nb, i64 kb, gemm_kernel_desc* d) {
  d->mb = mb;
  d->nb = nb;
  d->kb = kb;
}

// The descriptor interface is present.
inline i32 api_support() { return 1; }

inline void num_kernels(i32* count) { *count = kernel_count; }

// ---- sizing rules ----

// The kernel set a rule is written for.
enum class kernel_set { plain, vyr };

using vek::raise_to;

// Block limits that differ between the value types.
struct block_limits {
  i64 mb_plain;        // rows of a C block, plain set
  i64 mb_small_cache;  // rows of a C block, vyr set, when the core reports a cache of at most 3 MiB
  i64 mb_large_cache;  // rows of a C block, vyr set, larger cache or no cache facts
  i64 nb_max;          // columns of a C block at most
};

// The cache size (third word of the core's cache record) up to which the vyr set takes the
// smaller row block (common/gemm_desc.h gathers the processor rules).
inline constexpr i32 small_cache_bytes = GEMM_SMALL_CACHE_BYTES;

// Depth block for a depth of k: all of k up to 256 (raised to kr, at least 128), two nearly
// equal halves from 257 to 511, 256 beyond.
constexpr i64 depth_block(i64 k, i64 kr) {
  if (k < 256) {
    const i64 kb = raise_to(k, kr);
    return kb < 128 ? 128 : kb;
  }
  if (k == 256 || k >= 512) return 256;
  return raise_to(k / 2, kr);
}

// Row block of the vyr set, chosen by the cache size the core reports.
inline i64 rows_by_cache(const block_limits& lim) {
  i32 record[6] = {};
  vek_serv_cache_info(record);
  // Signed comparison: the record holds 32-bit signed words.
  return (record[0] != 0 && record[2] <= small_cache_bytes) ? lim.mb_small_cache : lim.mb_large_cache;
}

// Fills kb, mb and nb, in this order, each only when it is 0. m is not read.
template <kernel_set Set>
void choose_blocks(const block_limits& lim, const i64* n, const i64* k, gemm_kernel_desc* d) {
  if (d->kb == 0) d->kb = depth_block(*k, d->kr);
  if (d->mb == 0) d->mb = Set == kernel_set::plain ? lim.mb_plain : rows_by_cache(lim);
  if (d->nb == 0) {
    i64 nb = *n > d->nr ? *n : d->nr;
    if (nb > lim.nb_max) nb = lim.nb_max;
    // The vyr kernels read the last B panel whole, so its blocks are whole panels.
    if constexpr (Set == kernel_set::vyr) nb = raise_to(nb, d->nr);
    d->nb = nb;
  }
}

// Which buffers a buffer set holds, in the order get_bufs carves them: A, scratch, B.
struct buffer_set {
  bool a, scratch, b;
};

// The buffers of set code, or false for a code outside 100 to 106.
constexpr bool buffers_of(i32 code, buffer_set* set) {
  switch (code) {
    case GEMM_BUFS_A_SCRATCH_B: *set = {true, true, true}; return true;
    case GEMM_BUFS_A: *set = {true, false, false}; return true;
    case GEMM_BUFS_B: *set = {false, false, true}; return true;
    case GEMM_BUFS_A_B: *set = {true, false, true}; return true;
    case GEMM_BUFS_SCRATCH_B: *set = {false, true, true}; return true;
    case GEMM_BUFS_A_SCRATCH: *set = {true, true, false}; return true;
    case GEMM_BUFS_SCRATCH: *set = {false, true, false}; return true;
    default: return false;
  }
}

// Every buffer carries this many bytes behind what its panels fill: the vyr kernels read ahead
// into it.
inline constexpr i64 buffer_slack = 4096;
inline constexpr i64 panel_align_shift = 12;    // packed A and B: 4096 bytes
inline constexpr i64 scratch_align_shift = 7;  // kernel scratch: 128 bytes
// Alignment asked of the core for the work block; every buffer is aligned further inside it.
inline constexpr int block_alignment = 128;

// Sizes the buffers of a set for elements of ElemBytes bytes. Size mode 107 clamps the blocks to
// the problem, 108 takes the full blocks. Answers 1 with nothing written for an unknown mode or
// code, else 0. The panel lengths are those of the largest depth block of the call, so shorter
// depth blocks are packed with the same panel distance.
template <int ElemBytes>
i32 size_buffers(i32 code, i32 mode, const i64* m, const i64* n, const i64* k, gemm_kernel_desc* d) {
  i64 rows, cols, depth;
  if (mode == GEMM_SIZE_CLAMPED) {
    rows = *m < d->mb ? *m : d->mb;
    cols = *n < d->nb ? *n : d->nb;
    depth = *k < d->kb ? *k : d->kb;
  } else if (mode == GEMM_SIZE_FULL) {
    rows = d->mb;
    cols = d->nb;
    depth = d->kb;
  } else {
    return 1;
  }
  buffer_set set{};
  if (!buffers_of(code, &set)) return 1;
  rows = raise_to(rows, d->mr);
  cols = raise_to(cols, d->nr);
  depth = raise_to(depth, d->kr);
  if (set.a) {
    d->a_bytes = ElemBytes * rows * depth + buffer_slack;
    d->a_panel_len = d->mr * depth;
    d->a_align_shift = panel_align_shift;
  }
  if (set.b) {
    d->b_bytes = ElemBytes * cols * depth + buffer_slack;
    d->b_panel_len = d->nr * depth;
    d->b_align_shift = panel_align_shift;
  }
  if (set.scratch) {
    d->scratch_bytes = ElemBytes * depth * d->nr * d->scratch_mult + buffer_slack;
    d->scratch_align_shift = scratch_align_shift;
  }
  return 0;
}

// Result of carve_buffers when the core had no block to give.
inline constexpr i32 no_block = 2;

// Alignment in bytes of an alignment field, read through its low 32 bits. A shift that no
// sizing wrote (out of range) counts as no alignment.
inline std::uint64_t alignment_of(i64 shift_field) {
  const auto shift = static_cast<std::uint32_t>(shift_field);
  return shift < 32 ? std::uint64_t{1} << shift : 1;
}

// Takes one work block for the buffers of a set (sized before by size_buffers) and carves it in
// the order A, scratch, B: the first buffer at the block raised to its alignment, each next one
// at the end of the one before raised to its own alignment. The block's size reserves twice each
// alignment. The handle is null first of all; 1 for code 103 or a code outside 100 to 106. When
// the core has no block the handle stays null, the set's buffer addresses become null (no stale
// address survives) and the answer is no_block; else 0.
// gap_104 bytes are left free between the scratch buffer and B under code 104 (the complex sets
// keep 256 there; the real sets none).
inline i32 carve_buffers(i32 code, void** handle, gemm_kernel_desc* d, std::uint64_t gap_104 = 0) {
  *handle = nullptr;
  buffer_set set{};
  if (code == GEMM_BUFS_A_B || !buffers_of(code, &set)) return 1;

  struct piece {
    bool used;
    void** address;
    std::uint64_t bytes, align;
  };
  const piece pieces[3] = {
      {set.a, &d->a_buf, static_cast<std::uint64_t>(d->a_bytes), alignment_of(d->a_align_shift)},
      {set.scratch, &d->scratch_buf, static_cast<std::uint64_t>(d->scratch_bytes),
       alignment_of(d->scratch_align_shift)},
      {set.b, &d->b_buf, static_cast<std::uint64_t>(d->b_bytes), alignment_of(d->b_align_shift)},
  };

  const std::uint64_t gap = code == GEMM_BUFS_SCRATCH_B ? gap_104 : 0;
  std::uint64_t total = gap;
  for (const piece& p : pieces)
    if (p.used) total += p.bytes + 2 * p.align;

  void* block = vek_serv_allocate(static_cast<std::size_t>(total), block_alignment);
  *handle = block;
  if (block == nullptr) {
    for (const piece& p : pieces)
      if (p.used) *p.address = nullptr;
    return no_block;
  }

  // Offsets from the block's start; the block's own address decides the first padding.
  const auto base = reinterpret_cast<std::uintptr_t>(block);
  std::uint64_t next = 0;  // offset of the first byte after the buffers placed so far
  for (const piece& p : pieces) {
    if (!p.used) continue;
    if (p.address == &d->b_buf) next += gap;
    const std::uint64_t at = base + next;
    const std::uint64_t start = next + (p.align - at % p.align) % p.align;
    *p.address = static_cast<char*>(block) + start;
    next = start + p.bytes;
  }
  return 0;
}

// Releases a work block. A null handle (no block was had) is accepted; any other block is given
// back, whatever vek_serv_check_ptr said of it.
inline void release_buffers(void* handle) {
  if (handle != nullptr) vek_serv_deallocate(handle);
}

// Loop strategy of a plain GEMM call: 2 (B packed) when one B block of ElemBytes-byte elements,
// min(nb, n) by min(kb, k), exceeds 4 MiB as an unsigned 64-bit count; 4 (B read in place)
// otherwise. Reads only n, k, nb and kb.
template <int ElemBytes>
i32 loop_strategy(const i64* n, const i64* k, const gemm_kernel_desc* d) {
  const i64 cols = *n < d->nb ? *n : d->nb;
  const i64 depth = *k < d->kb ? *k : d->kb;
  const std::uint64_t bytes =
      std::uint64_t{ElemBytes} * static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(depth);
  return bytes > (std::uint64_t{4} << 20) ? GEMM_STRATEGY_2 : GEMM_STRATEGY_4;
}

// ---- the complex sets ----
// The complex kernel sets share zeroing, loading, presetting, the buffer sizes and the carving
// above; their block-size rules, the 256-byte gap of code 104, the fixed loop strategy and the
// answers of the extended packers are their own.

// Block limits of one complex type.
struct complex_limits {
  i64 kb_wide;        // plain depth block for depths it divides and the fallback (256 / 224)
  i64 half_lo;        // plain: depths half_lo .. 2*half_lo - 3 take half of k (257 / 225)
  i64 a_elems;        // plain: elements of one packed A block at most
  i64 nb_plain;       // plain: columns of a block at most
  i64 mb_small_cache; // vyr: rows of a block with a cache of at most 3 MiB
  i64 mb_large_cache; // vyr: rows of a block otherwise
  i64 nb_vyr;         // vyr: columns of a block at most
};

// Plain depth block of depth k: kb_wide when it divides k, else 128 when 128 does, half of k
// (raised to kr) between half_lo and 2*half_lo - 3, kb_wide otherwise.
constexpr i64 complex_plain_depth(const complex_limits& lim, i64 k, i64 kr) {
  if (k % lim.kb_wide == 0) return lim.kb_wide;
  if (k % 128 == 0) return 128;
  if (k >= lim.half_lo && k <= 2 * lim.half_lo - 3) return raise_to(k / 2, kr);
  return lim.kb_wide;
}

// Plain sets: fills kb, mb and nb, in this order, each only when it is 0. The row block keeps
// one packed A block of mb rows by the depth within a_elems elements, the depth being k raised
// to kr and limited by a kb chosen here (a preset kb does not limit it). The row block is at
// least one register block, also when the depth alone exceeds the limit, and a depth below one
// step counts as one step.
inline void complex_plain_blocks(const complex_limits& lim, const i64* m, const i64* n, const i64* k,
                                 gemm_kernel_desc* d) {
  const i64 mr = d->mr > 0 ? d->mr : 1;
  i64 kk = raise_to(*k, d->kr);
  if (d->kb == 0) {
    d->kb = complex_plain_depth(lim, *k, d->kr);
    if (kk > d->kb) kk = d->kb;
  }
  if (kk < 1) kk = 1;
  if (d->mb == 0) {
    const i64 q = lim.a_elems / kk / mr;
    i64 mb = *m > mr ? *m : mr;
    if (mb > q * mr) mb = q * mr;
    d->mb = mb < mr ? mr : mb;
  }
  if (d->nb == 0) {
    const i64 nb = *n > d->nr ? *n : d->nr;
    d->nb = nb > lim.nb_plain ? lim.nb_plain : nb;
  }
}

// vyr sets: depth blocks of all of k up to 255 (raised to kr, at least 128), 128 up to 1024,
// 256 beyond; the row block by the cache the core reports; whole B panels of columns.
inline void complex_vyr_blocks(const complex_limits& lim, const i64* n, const i64* k, gemm_kernel_desc* d) {
  if (d->kb == 0) {
    const i64 kv = *k;
    if (kv < 256) {
      const i64 kb = raise_to(kv, d->kr);
      d->kb = kb < 128 ? 128 : kb;
    } else {
      d->kb = kv <= 1024 ? 128 : 256;
    }
  }
  if (d->mb == 0) {
    d->mb = rows_by_cache(
        {.mb_plain = 0, .mb_small_cache = lim.mb_small_cache, .mb_large_cache = lim.mb_large_cache, .nb_max = lim.nb_vyr});
  }
  if (d->nb == 0) {
    i64 nb = *n > d->nr ? *n : d->nr;
    if (nb > lim.nb_vyr) nb = lim.nb_vyr;
    d->nb = raise_to(nb, d->nr);
  }
}

// The complex work block: carved like the real ones with 256 bytes between scratch and B under
// code 104. A failed allocation is reported through the null handle only.
inline constexpr std::uint64_t complex_gap_104 = 256;
inline i32 complex_carve_buffers(i32 code, void** handle, gemm_kernel_desc* d) {
  const i32 r = carve_buffers(code, handle, d, complex_gap_104);
  return r == no_block ? 0 : r;
}

// The complex extended packers pack nothing: they know the op codes 256 and 4096 and no other.
constexpr i32 complex_ext_answer(i32 op) { return op == EXT_OP_SPLIT3 || op == EXT_OP_MIXED ? 0 : 1; }

}  // namespace vek::gemm_desc

// ---- exported names of one real type ----

// The operations every GEMM type (prefix p) exports on its kernel table vek_qj_<p>_all_gemm_ker and
// index table vek_qj_<p>_opt_gemm_ker: zeroing, loading, presetting, the interface answers and
// the release of a work block.
#define VEK_GEMM_DESC_TABLE_EXPORTS(p)                                                                               \
  VEK_API void vek_blas_qj_##p##gemm_zero_desc(gemm_kernel_desc* d) { vek::gemm_desc::zero(d); }                    \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_kernel(int32_t i, gemm_kernel_desc* d) {                                \
    return vek::gemm_desc::get_kernel(vek_qj_##p##_all_gemm_ker, i, d);                                             \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_get_optimal_kernel(gemm_kernel_desc* d) {                                      \
    vek::gemm_desc::get_optimal_kernel(vek_qj_##p##_all_gemm_ker, vek_qj_##p##_opt_gemm_ker, d);                    \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_set_blks_size(int64_t mb, int64_t nb, int64_t kb, gemm_kernel_desc* d) {       \
    vek::gemm_desc::set_blocks(mb, nb, kb, d);                                                                       \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_api_support(void) { return vek::gemm_desc::api_support(); }                 \
  VEK_API void vek_blas_qj_##p##gemm_num_kernels(int32_t* count) { vek::gemm_desc::num_kernels(count); }            \
  VEK_API void vek_blas_qj_##p##gemm_free_bufs(void* handle) { vek::gemm_desc::release_buffers(handle); }

// The descriptor operations of the real type T (prefix p) with the block limits `lim` (a
// vek::gemm_desc::block_limits): zeroing, loading and presetting on the type's kernel table,
// block sizes by the type's limits, buffers of sizeof(T)-byte elements, and the loop strategy by
// the size of one B block.
#define VEK_REAL_DESC_EXPORTS(p, T, lim)                                                                            \
  VEK_GEMM_DESC_TABLE_EXPORTS(p)                                                                                     \
  VEK_API void vek_blas_qj_##p##gemm_get_blks_size(const vek_int*, const vek_int* n, const vek_int* k,              \
                                                   gemm_kernel_desc* d) {                                            \
    vek::gemm_desc::choose_blocks<vek::gemm_desc::kernel_set::plain>(lim, n, k, d);                                  \
  }                                                                                                                  \
  VEK_API void vek_blas_qj_##p##gemm_get_blks_size_vyr(const vek_int*, const vek_int* n, const vek_int* k,          \
                                                       gemm_kernel_desc* d) {                                        \
    vek::gemm_desc::choose_blocks<vek::gemm_desc::kernel_set::vyr>(lim, n, k, d);                                    \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_bufs_size(int32_t code, int32_t mode, const vek_int* m,                 \
                                                      const vek_int* n, const vek_int* k, gemm_kernel_desc* d) {    \
    return vek::gemm_desc::size_buffers<static_cast<int>(sizeof(T))>(code, mode, m, n, k, d);                        \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_bufs(int32_t code, void** handle, gemm_kernel_desc* d) {                \
    return vek::gemm_desc::carve_buffers(code, handle, d);                                                           \
  }                                                                                                                  \
  VEK_API int32_t vek_blas_qj_##p##gemm_get_kernel_version(const char*, const char*, const vek_int*, const vek_int* n, \
                                                           const vek_int* k, const T*, const T*, const vek_int*,     \
                                                           const T*, const vek_int*, const T*, T*, const vek_int*,   \
                                                           gemm_kernel_desc* d) {                                    \
    return vek::gemm_desc::loop_strategy<static_cast<int>(sizeof(T))>(n, k, d);                                      \
  }
