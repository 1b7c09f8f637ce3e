// The DFT's side of the stand-in core: the service table every kernel node points to, the lookup
// of primitives that the kernel library does not carry, and the threading layer's commit entries,
// which link a chain of nodes and hand it to the library's commit core.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"
#include "serv/fork_guard.hpp"
#include "threading/dft_par.hpp"
#include "threading/pool.hpp"
#include "vek/core.h"
#include "vek/dft.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

using namespace vek::dft;

namespace {

std::atomic<int> forced_thread_fact[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int fact(int slot, int fallback) {
  const int f = forced_thread_fact[slot].load();
  return f >= 0 ? f : fallback;
}

int32_t max_threads_fact() { return fact(0, vek_thr_max_threads()); }
int32_t thread_count_fact() { return fact(2, vek_thr_max_threads()); }
int32_t machine_threads_fact() { return fact(3, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))); }
int32_t single_thread_fact() { return fact(10, 0); }

// Slot 6: every task index runs on the core's pool, the threads taking indices in turn; the
// answer is the non-zero status of the lowest index, 0 when all succeeded.
int32_t parallel_run(int64_t nthr, dft_task task, void* context) {
  if (nthr < 1) return task(0, 1, context);
  std::vector<int32_t> status(static_cast<size_t>(nthr), 0);
  std::atomic<int64_t> next{0};
  auto worker = [&](int) {
    for (int64_t i; (i = next.fetch_add(1)) < nthr;) status[static_cast<size_t>(i)] = task(i, nthr, context);
  };
  vek::core::run_each(static_cast<int>(std::min<int64_t>(nthr, 64)), worker);
  for (int32_t s : status)
    if (s != 0) return s;
  return 0;
}

// Slot 7: nthr tasks that run at the same time on the core's pool, sharing nthr barrier counters
// one every 64 bytes, all zero at the start. Nested inside another parallel run, the pool has no
// threads to give: the run is one task, (0, 1), on the calling thread.
int32_t parallel_run_barrier(int64_t nthr, dft_barrier_task task, void* context) {
  if (nthr < 1) nthr = 1;
  std::vector<int64_t> token(static_cast<size_t>(nthr) * 8 + 8, 0);
  auto* base = reinterpret_cast<int64_t*>((reinterpret_cast<uintptr_t>(token.data()) + 63) & ~uintptr_t{63});
  struct run {
    dft_barrier_task task;
    int64_t* base;
    void* context;
  } r{task, base, context};
  const auto body = [](void* a, int t, int count) {
    auto* p = static_cast<run*>(a);
    p->task(p->base, t, count, p->context);
  };
  if (!vek::core::run_together(static_cast<int>(nthr), body, &r)) task(base, 0, 1, context);
  return 0;
}

dft_services table = {max_threads_fact, nullptr, thread_count_fact, machine_threads_fact, nullptr, nullptr,
                      parallel_run,     parallel_run_barrier, nullptr, nullptr, single_thread_fact};

// Held across fork (fork_guard): a child's commits ask for primitives.
std::mutex primitive_lock;
const vek::core::fork_guard<primitive_lock> primitive_lock_across_fork;
std::map<std::string, void*>& primitives() {
  static std::map<std::string, void*> m;
  return m;
}

template <class F> F kernel(const char* name) { return reinterpret_cast<F>(vek_core_kernel(name)); }

// Links one node per committed dimension behind the head and runs the library's commit core.
int32_t commit_chain(dft_node* head, const char* core_name) {
  head->uncommit(head);
  using create_fn = int32_t (*)(dft_node**, int32_t, int32_t, int32_t, const int64_t*);
  using core_fn = int32_t (*)(dft_node*);
  auto create = kernel<create_fn>("vek_dft_qj_dfti_create_node");
  auto core = kernel<core_fn>(core_name);
  if (!create || !core) return status_unimplemented;
  const int32_t rank = head->committed_rank;
  const bool complex = head->forward_domain == complex_domain;
  int64_t total = 1, half_total = 1;
  for (int32_t i = 0; i < rank; ++i) {
    const int64_t n = head->committed_dims.items[i].length;
    total *= n;
    half_total *= (i == 0 && !complex) ? n / 2 + 1 : n;
  }
  head->total_length = total;
  head->half_length = complex ? head->length : head->length / 2 + 1;
  head->half_total_length = half_total;
  head->scratch_length = total;
  head->log2_length = floor_log2(head->length);
  head->prev = nullptr;
  dft_node* prev = head;
  for (int32_t i = 1; i < rank; ++i) {
    const iotensor_item& it = head->committed_dims.items[i];
    dft_node* q = nullptr;
    if (int32_t s = create(&q, head->precision, head->forward_domain, 1, &it.length)) {
      head->uncommit(head);
      return s;
    }
    q->committed_dims.items[0] = it;
    q->committed_rank = complex ? rank - i : rank;
    q->length = it.length;
    q->input_stride = it.input_stride;
    q->output_stride = it.output_stride;
    q->log2_length = floor_log2(it.length);
    q->half_length = it.length;
    q->howmany = head->howmany;
    q->input_distance = head->input_distance;
    q->output_distance = head->output_distance;
    q->forward_scale = q->backward_scale = 1.0;
    q->forward_scale_f = q->backward_scale_f = 1.0f;
    q->threads = 1;
    q->thread_limit = 1;
    q->placement = head->placement;
    q->total_length = total;
    q->scratch_length = total;
    prev->next = q;
    prev = q;
  }
  const int32_t s = core(head);
  if (s != 0) head->uncommit(head);
  // The threaded computes' kernels, found once here rather than by name on every compute.
  else if (head->threads > 1) vek::core::dft_par_prepare();
  return s;
}

}  // namespace

CORE_API dft_services* vek_serv_dft_services(void) { return &table; }

CORE_API void* vek_serv_dft_primitive(const char* name) {
  std::lock_guard<std::mutex> g(primitive_lock);
  auto it = primitives().find(name);
  return it == primitives().end() ? nullptr : it->second;
}

CORE_API void vek_core_test_set_dft_primitive(const char* name, void* fn) {
  std::lock_guard<std::mutex> g(primitive_lock);
  if (fn) primitives()[name] = fn;
  else primitives().erase(name);
}

CORE_API void vek_core_test_dft_threads(int slot, int answer) {
  if (slot >= 0 && slot < 11) forced_thread_fact[slot].store(answer);
}

#define VEK_DFT_COMMIT_ENTRY(p, dom, rk)                                                   \
  CORE_API int32_t vek_dft_commit_node_##p##_##dom##_##rk##_omp(dft_node* node) {          \
    return commit_chain(node, "vek_dft_qj_commit_descriptor_core_" #p "_" #dom "_" #rk);  \
  }
VEK_DFT_COMMIT_ENTRY(d, c2c, 1d)
VEK_DFT_COMMIT_ENTRY(d, c2c, md)
VEK_DFT_COMMIT_ENTRY(s, c2c, 1d)
VEK_DFT_COMMIT_ENTRY(s, c2c, md)
VEK_DFT_COMMIT_ENTRY(d, r2c, 1d)
VEK_DFT_COMMIT_ENTRY(d, r2c, md)
VEK_DFT_COMMIT_ENTRY(s, r2c, 1d)
VEK_DFT_COMMIT_ENTRY(s, r2c, md)
#undef VEK_DFT_COMMIT_ENTRY
