// The spin barrier of one barrier parallel run (vek/barrier.h).
//
// Counter t lives at counters + 8 * t (one 64-byte line each). A call of thread t with its counter
// at my: wait until each child's counter exceeds my (children in ascending order), store my + 1,
// wait until counter 0 exceeds my. Thread 0 waits for 1, 2, 4, ..., 128 (those that exist) and
// raises its counter last, which releases everyone; every thread leaves a call with all counters
// one higher than they entered it, so they stay equal between calls.
#include "vek/barrier.h"

#include <xmmintrin.h>

#include <atomic>
#include <bit>

namespace {

std::atomic_ref<int64_t> counter(int64_t* counters, int64_t t) { return std::atomic_ref<int64_t>(counters[8 * t]); }

void wait_above(int64_t* counters, int64_t t, int64_t my) {
  while (counter(counters, t).load(std::memory_order_acquire) <= my) _mm_pause();
}

// ceil(log2(m)) for m >= 1.
int ceil_log2(uint64_t m) { return m <= 1 ? 0 : 64 - std::countl_zero(m - 1); }

}  // namespace

extern "C" __attribute__((visibility("default"))) void vek_barrier(int64_t* counters, int64_t ithr, int64_t nthr) {
  if (nthr <= 1 || nthr > VEK_BARRIER_MAX_THREADS || ithr < 0 || ithr >= nthr) return;
  const int64_t my = counter(counters, ithr).load(std::memory_order_relaxed);
  const int zeros = ithr == 0 ? 8 : std::countr_zero(static_cast<uint64_t>(ithr));
  int k = zeros < ceil_log2(static_cast<uint64_t>(nthr - ithr)) ? zeros : ceil_log2(static_cast<uint64_t>(nthr - ithr));
  if (k > 8) k = 0;
  for (int c = 0; c < k; ++c) wait_above(counters, ithr + (int64_t{1} << c), my);
  _mm_prefetch(reinterpret_cast<const char*>(&counters[8 * ithr]), _MM_HINT_T0);
  counter(counters, ithr).store(my + 1, std::memory_order_release);
  wait_above(counters, 0, my);
}
