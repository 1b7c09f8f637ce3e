// The spin barrier of the threads of one barrier parallel run (the tasks of the parallel large
// one-dimensional real transform meet here; the core's `vek_barrier` is this same function).
//
// Counter t lives at counters + 8 * t (one 64-byte line each). A call of thread t with its counter
// at my: wait until each child's counter exceeds my (children t + 1, t + 2, t + 4, ..., as many
// as the trailing zero bits of t allow, 8 for thread 0, and only existing ones, in ascending
// order), store my + 1, wait until counter 0 exceeds my. Thread 0 waits for 1, 2, 4, ..., 128
// (those that exist) and raises its counter last, which releases everyone; every thread leaves a
// call with all counters one higher than they entered it, so they stay equal between calls. The
// tree reaches 256 threads: a larger nthr answers at once (callers cap their runs there). No lock
// and no read-modify-write: each counter has one writer, its store is a release and every read an
// acquire.
#pragma once

#include <xmmintrin.h>

#include <atomic>
#include <bit>
#include <cstdint>

namespace vek::dft::real {

inline constexpr int64_t par_1d_max_threads = 256;

namespace barrier_detail {

inline std::atomic_ref<int64_t> counter(int64_t* counters, int64_t t) {
  return std::atomic_ref<int64_t>(counters[8 * t]);
}

inline void wait_above(int64_t* counters, int64_t t, int64_t my) {
  while (counter(counters, t).load(std::memory_order_acquire) <= my) _mm_pause();
}

// ceil(log2(m)) for m >= 1.
inline int ceil_log2(uint64_t m) { return m <= 1 ? 0 : 64 - std::countl_zero(m - 1); }

}  // namespace barrier_detail

inline void par_1d_barrier(int64_t* counters, int64_t ithr, int64_t nthr) {
  using namespace barrier_detail;
  if (nthr <= 1 || nthr > par_1d_max_threads || ithr < 0 || ithr >= nthr) return;
  const int64_t my = counter(counters, ithr).load(std::memory_order_relaxed);
  const int zeros = ithr == 0 ? 8 : std::countr_zero(static_cast<uint64_t>(ithr));
  const int reach = ceil_log2(static_cast<uint64_t>(nthr - ithr));
  int k = zeros < reach ? zeros : reach;
  if (k > 8) k = 0;
  for (int c = 0; c < k; ++c) wait_above(counters, ithr + (int64_t{1} << c), my);
  _mm_prefetch(reinterpret_cast<const char*>(&counters[8 * ithr]), _MM_HINT_T0);
  counter(counters, ithr).store(my + 1, std::memory_order_release);
  wait_above(counters, 0, my);
}

}  // namespace vek::dft::real
