// The threading layer: runs a per-thread body of the kernel library on real threads. The
// kernels themselves never create a thread; they are handed a slice and an index.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<int> chosen_threads{0};
}

CORE_API void vek_thr_run(int thread_count, vek_thread_body body, void* arg) {
  if (thread_count <= 1) {
    body(arg, 0, 1);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(thread_count - 1));
  for (int t = 1; t < thread_count; ++t) pool.emplace_back(body, arg, t, thread_count);
  body(arg, 0, thread_count);
  for (auto& th : pool) th.join();
}

CORE_API int vek_thr_max_threads(void) {
  int chosen = chosen_threads.load();
  if (chosen > 0) return chosen;
  int n = 0;
  if (const char* env = std::getenv("VEK_NUM_THREADS")) n = std::atoi(env);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 1, 64);
}

CORE_API void vek_thr_set_num_threads(int count) { chosen_threads.store(count > 0 ? count : 0); }
