// The threading layer's side of the sparse CSR triangular solves with many right-hand sides: it
// cuts the right-hand sides into disjoint ranges and runs one per-thread body per range on real
// threads, all on one C; one chosen thread may have its scratch refused.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas_sv.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class T, class I>
using sm_body_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, T*,
                        const I*);
template <class T, class I>
using sv_seq_fn = void(const I*, const T*, const T*, const I*, const I*, const I*, T*);

template <class T, class I>
struct sm_job {
  void* kernel;
  int refused;
  const I *m, *n;
  const T* alpha;
  const T* values;
  const I *cols, *rb, *re;
  T* c;
  const I* ldc;
  std::vector<I> first, last;
};

template <class T, class I>
void sm_body(void* arg, int t, int) {
  auto* j = static_cast<sm_job<T, I>*>(arg);
  const I f = j->first[static_cast<size_t>(t)], l = j->last[static_cast<size_t>(t)];
  if (t == j->refused) vek_core_test_refuse_allocations_here(1);
  reinterpret_cast<sm_body_fn<T, I>*>(j->kernel)(&f, &l, j->m, j->n, j->alpha, j->values, j->cols, j->rb, j->re,
                                                 j->c, j->ldc);
  if (t == j->refused) vek_core_test_refuse_allocations_here(0);
}

template <class T, class I>
int sm_run(void* kernel, int threads, int refused, const void* m, const void* n, const void* alpha,
           const void* values, const void* cols, const void* rb, const void* re, void* c, const void* ldc) {
  sm_job<T, I> j;
  j.kernel = kernel;
  j.refused = refused;
  j.m = static_cast<const I*>(m);
  j.n = static_cast<const I*>(n);
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.cols = static_cast<const I*>(cols);
  j.rb = static_cast<const I*>(rb);
  j.re = static_cast<const I*>(re);
  j.c = static_cast<T*>(c);
  j.ldc = static_cast<const I*>(ldc);
  if (threads < 1) threads = vek_thr_max_threads();
  const int64_t total = std::max<int64_t>(*j.n, 0);
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, total)));
  for (int t = 0; t < threads; ++t) {
    const int64_t lo = total * t / threads, hi = total * (t + 1) / threads;
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  vek_thr_run(threads, sm_body<T, I>, &j);
  return 0;
}

template <class I>
int sm_run_value(char value, void* kernel, int threads, int refused, const void* m, const void* n, const void* alpha,
                 const void* values, const void* cols, const void* rb, const void* re, void* c, const void* ldc) {
  switch (value) {
    case 's': return sm_run<float, I>(kernel, threads, refused, m, n, alpha, values, cols, rb, re, c, ldc);
    case 'd': return sm_run<double, I>(kernel, threads, refused, m, n, alpha, values, cols, rb, re, c, ldc);
    case 'c': return sm_run<vek_complex8, I>(kernel, threads, refused, m, n, alpha, values, cols, rb, re, c, ldc);
    case 'z': return sm_run<vek_complex16, I>(kernel, threads, refused, m, n, alpha, values, cols, rb, re, c, ldc);
    default: return -1;
  }
}

template <class T, class I>
int sv_seq(void* kernel, const void* m, const void* alpha, const void* values, const void* cols, const void* rb,
           const void* re, void* x) {
  reinterpret_cast<sv_seq_fn<T, I>*>(kernel)(static_cast<const I*>(m), static_cast<const T*>(alpha),
                                             static_cast<const T*>(values), static_cast<const I*>(cols),
                                             static_cast<const I*>(rb), static_cast<const I*>(re), static_cast<T*>(x));
  return 0;
}
template <class I>
int sv_seq_value(char value, void* kernel, const void* m, const void* alpha, const void* values, const void* cols,
                 const void* rb, const void* re, void* x) {
  switch (value) {
    case 's': return sv_seq<float, I>(kernel, m, alpha, values, cols, rb, re, x);
    case 'd': return sv_seq<double, I>(kernel, m, alpha, values, cols, rb, re, x);
    case 'c': return sv_seq<vek_complex8, I>(kernel, m, alpha, values, cols, rb, re, x);
    case 'z': return sv_seq<vek_complex16, I>(kernel, m, alpha, values, cols, rb, re, x);
    default: return -1;
  }
}

}  // namespace

CORE_API int vek_core_spblas_sm_run(void* kernel, char value, int index_bits, int thread_count, int refused_thread,
                                    const void* m, const void* n, const void* alpha, const void* values,
                                    const void* column_indices, const void* row_begin, const void* row_end, void* c,
                                    const void* ldc) {
  if (index_bits == 64)
    return sm_run_value<int64_t>(value, kernel, thread_count, refused_thread, m, n, alpha, values, column_indices,
                                 row_begin, row_end, c, ldc);
  if (index_bits == 32)
    return sm_run_value<int32_t>(value, kernel, thread_count, refused_thread, m, n, alpha, values, column_indices,
                                 row_begin, row_end, c, ldc);
  return -1;
}

CORE_API int vek_core_spblas_sv_seq(void* kernel, char value, int index_bits, const void* m, const void* alpha,
                                    const void* values, const void* column_indices, const void* row_begin,
                                    const void* row_end, void* x) {
  if (index_bits == 64) return sv_seq_value<int64_t>(value, kernel, m, alpha, values, column_indices, row_begin, row_end, x);
  if (index_bits == 32) return sv_seq_value<int32_t>(value, kernel, m, alpha, values, column_indices, row_begin, row_end, x);
  return -1;
}
