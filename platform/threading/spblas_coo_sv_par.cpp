// The threading layer's side of the COO triangular and diagonal solves with many right-hand sides:
// the right-hand sides cut into disjoint contiguous ranges, one per-thread body per range on real
// threads, all on one B, each taking its own scratch concurrently; one chosen thread may have
// its scratch refused.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas_sv.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class T, class I>
using coo_sm_body_fn = void(const I*, const I*, const I*, const void*, const void*, const T*, const I*, const I*,
                            const I*, T*, const I*);

template <class T, class I>
struct coo_sm_job {
  void* kernel;
  int refused;
  const I* m;
  const T* values;
  const I *rows, *cols, *count;
  T* b;
  const I* ldb;
  std::vector<I> first, last;
};

template <class T, class I>
void coo_sm_body(void* arg, int t, int) {
  auto* j = static_cast<coo_sm_job<T, I>*>(arg);
  const I f = j->first[static_cast<size_t>(t)], l = j->last[static_cast<size_t>(t)];
  if (t == j->refused) vek_core_test_refuse_allocations_here(1);
  reinterpret_cast<coo_sm_body_fn<T, I>*>(j->kernel)(&f, &l, j->m, nullptr, nullptr, j->values, j->rows, j->cols,
                                                     j->count, j->b, j->ldb);
  if (t == j->refused) vek_core_test_refuse_allocations_here(0);
}

template <class T, class I>
int coo_sm_run(void* kernel, int threads, int refused, int64_t nrhs, const void* m, const void* values,
               const void* rows, const void* cols, const void* count, void* b, const void* ldb) {
  coo_sm_job<T, I> j{kernel,
                     refused,
                     static_cast<const I*>(m),
                     static_cast<const T*>(values),
                     static_cast<const I*>(rows),
                     static_cast<const I*>(cols),
                     static_cast<const I*>(count),
                     static_cast<T*>(b),
                     static_cast<const I*>(ldb),
                     {},
                     {}};
  if (threads < 1) threads = vek_thr_max_threads();
  const int64_t total = std::max<int64_t>(nrhs, 0);
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, total)));
  for (int t = 0; t < threads; ++t) {
    const int64_t lo = total * t / threads, hi = total * (t + 1) / threads;
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  vek_thr_run(threads, coo_sm_body<T, I>, &j);
  return 0;
}

template <class I>
int coo_sm_run_value(char value, void* kernel, int threads, int refused, int64_t nrhs, const void* m,
                     const void* values, const void* rows, const void* cols, const void* count, void* b,
                     const void* ldb) {
  switch (value) {
    case 's': return coo_sm_run<float, I>(kernel, threads, refused, nrhs, m, values, rows, cols, count, b, ldb);
    case 'd': return coo_sm_run<double, I>(kernel, threads, refused, nrhs, m, values, rows, cols, count, b, ldb);
    case 'c': return coo_sm_run<vek_complex8, I>(kernel, threads, refused, nrhs, m, values, rows, cols, count, b, ldb);
    case 'z': return coo_sm_run<vek_complex16, I>(kernel, threads, refused, nrhs, m, values, rows, cols, count, b, ldb);
    default: return -1;
  }
}

}  // namespace

CORE_API int vek_core_spblas_coo_sm_run(void* kernel, char value, int index_bits, int thread_count,
                                        int refused_thread, int64_t nrhs, const void* m, const void* values,
                                        const void* row_indices, const void* column_indices, const void* entry_count,
                                        void* b, const void* ldb) {
  if (index_bits == 64)
    return coo_sm_run_value<int64_t>(value, kernel, thread_count, refused_thread, nrhs, m, values, row_indices,
                                     column_indices, entry_count, b, ldb);
  if (index_bits == 32)
    return coo_sm_run_value<int32_t>(value, kernel, thread_count, refused_thread, nrhs, m, values, row_indices,
                                     column_indices, entry_count, b, ldb);
  return -1;
}
