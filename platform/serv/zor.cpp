// The primitives' allocator pair and rounding-control setter of the stand-in core, with the
// controls the tests steer them by: the n-th allocation from now on (or every one) fails, and the
// blocks not yet given back are counted.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include <xmmintrin.h>

#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int64_t> zor_live{0};
std::atomic<int64_t> zor_calls{0};
std::atomic<int64_t> zor_fail_at{0};  // call number that fails, 0 for none
std::atomic<int> zor_fail_all{0};

}  // namespace

// 64-byte-aligned blocks; null for a negative count or when the machine has no memory. A count
// of 0 still gives a block (of 64 bytes), as aligned_alloc is not asked for nothing.
CORE_API void* zorMalloc(int bytes) {
  const int64_t call = zor_calls.fetch_add(1) + 1;
  if (bytes < 0 || zor_fail_all.load()) return nullptr;
  const int64_t at = zor_fail_at.load();
  if (at != 0 && call == at) return nullptr;
  const size_t rounded = (static_cast<size_t>(bytes) + 63) / 64 * 64;
  void* p = std::aligned_alloc(64, rounded == 0 ? 64 : rounded);
  if (p) zor_live.fetch_add(1);
  return p;
}

CORE_API void zorFree(void* block) {
  if (!block) return;
  zor_live.fetch_sub(1);
  std::free(block);
}

// Rounding control of the calling thread: bits 13 and 14 of rc replace those of MXCSR; the
// previous MXCSR is the answer.
CORE_API unsigned int zor_set_rc_ssx(unsigned int rc) {
  const unsigned int previous = _mm_getcsr();
  _mm_setcsr((previous & ~0x6000u) | (rc & 0x6000u));
  return previous;
}

CORE_API void vek_core_test_zor_fail(int nth, int fail_all) {
  zor_fail_at.store(nth > 0 ? zor_calls.load() + nth : 0);
  zor_fail_all.store(fail_all);
}
CORE_API int64_t vek_core_test_zor_live_blocks(void) { return zor_live.load(); }
CORE_API int64_t vek_core_test_zor_calls(void) { return zor_calls.load(); }
