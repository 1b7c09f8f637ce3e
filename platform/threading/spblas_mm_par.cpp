// The threading layer's side of the sparse CSR matrix-matrix products: it cuts the dense columns
// into disjoint ranges and runs one per-thread body per range on real threads, all on one C.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas_mm.h"

// Drives sparse matrix-matrix kernels in two ways: split over threads, or as one plain call on the
// calling thread. Each exported entry picks the index type from index_bits and the value letter
// picks the element type. For a threaded run, mm_run then fills one mm_job with the caller's
// pointers and the ranges, and vek_thr_run has mm_body call the kernel on the range of its thread
// number. The kernels write straight into the caller's C with no merging step afterwards, so
// correctness rests on the ranges being disjoint.
#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// The per-thread signature is the sequential one below with two extra leading pointers, the first
// and last index of the range. A kernel of one form passed to the entry for the other would read
// every argument shifted by two.
template <class T, class I>
using mm_body_fn = void(const I*, const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*,
                        const I*, const T*, const I*, T*, const I*, const T*);
template <class T, class I>
using mm_seq_fn = void(const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                       const I*, T*, const I*, const T*);

// One job is shared by all threads of a run and the bodies only read it. Its pointers are borrowed
// from the caller, and the job itself lives on the stack of mm_run, so it must outlive every body.
template <class T, class I>
struct mm_job {
  void* kernel;
  const I *m, *n, *k;
  const T* alpha;
  const T* values;
  const I *cols, *rb, *re;
  const T* b;
  const I* ldb;
  T* c;
  const I* ldc;
  const T* beta;
  // Indexed by thread number, one-based and inclusive at both ends. Both are filled before the
  // threads start.
  std::vector<I> first, last;
};

// The untyped argument must be the mm_job of the same T and I; mm_run ensures this by passing the
// matching instantiation along with its own job.
template <class T, class I>
void mm_body(void* arg, int t, int) {
  auto* j = static_cast<mm_job<T, I>*>(arg);
  const I f = j->first[static_cast<size_t>(t)], l = j->last[static_cast<size_t>(t)];
  reinterpret_cast<mm_body_fn<T, I>*>(j->kernel)(&f, &l, j->m, j->n, j->k, j->alpha, j->values, j->cols, j->rb, j->re,
                                                 j->b, j->ldb, j->c, j->ldc, j->beta);
}

// What the ranges of one run cut: the dense columns (n), or the rows of A and C (m) for the
// zero-based general kinds, whose per-thread bodies own whole rows of C.
enum class cut { columns, rows };

// The full m, n and k reach every kernel call unchanged; only the two range bounds differ between
// calls.
template <class T, class I>
int mm_run(void* kernel, int threads, const void* m, const void* n, const void* k, const void* alpha,
           const void* values, const void* cols, const void* rb, const void* re, const void* b, const void* ldb,
           void* c, const void* ldc, const void* beta, cut by = cut::columns) {
  mm_job<T, I> j;
  j.kernel = kernel;
  j.m = static_cast<const I*>(m);
  j.n = static_cast<const I*>(n);
  j.k = static_cast<const I*>(k);
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.cols = static_cast<const I*>(cols);
  j.rb = static_cast<const I*>(rb);
  j.re = static_cast<const I*>(re);
  j.b = static_cast<const T*>(b);
  j.ldb = static_cast<const I*>(ldb);
  j.c = static_cast<T*>(c);
  j.ldc = static_cast<const I*>(ldc);
  j.beta = static_cast<const T*>(beta);
  // A count below 1 asks for the library's maximum, which is still capped by the clamp below.
  if (threads < 1) threads = vek_thr_max_threads();
  // A negative dimension counts as 0. Despite its name, this total holds rows when the cut is over
  // rows.
  const int64_t cols_total = std::max<int64_t>(by == cut::rows ? *j.m : *j.n, 0);
  // No more threads than columns or rows, but at least one: 8 threads on 3 columns become 3, and
  // on 0 columns become 1. The kernel is thus called even for an empty product, with the range
  // 1..0.
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, cols_total)));
  for (int t = 0; t < threads; ++t) {
    // Multiplying before dividing spreads the remainder, and each hi equals the next lo, so the
    // ranges leave no gap or overlap. With 10 columns and 4 threads they are 1..2, 3..5, 6..7 and
    // 8..10. The arithmetic is 64-bit, so the product does not overflow a 32-bit index type.
    const int64_t lo = cols_total * t / threads, hi = cols_total * (t + 1) / threads;
    // The bounds are one-based for both cuts, so the zero-based row kinds also receive one-based
    // range bounds.
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  vek_thr_run(threads, mm_body<T, I>, &j);
  return 0;
}

template <class I>
int mm_run_value(void* kernel, char value, int threads, const void* m, const void* n, const void* k,
                 const void* alpha, const void* values, const void* cols, const void* rb, const void* re,
                 const void* b, const void* ldb, void* c, const void* ldc, const void* beta, cut by = cut::columns) {
  switch (value) {
    case 's': return mm_run<float, I>(kernel, threads, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta, by);
    case 'd': return mm_run<double, I>(kernel, threads, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta, by);
    case 'c': return mm_run<vek_complex8, I>(kernel, threads, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta, by);
    case 'z': return mm_run<vek_complex16, I>(kernel, threads, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta, by);
    default: return -1;
  }
}

// Makes a single call with the caller's own pointers, with no job and no range, so the kernel
// covers the whole product itself.
template <class T, class I>
int mm_seq(void* kernel, const void* m, const void* n, const void* k, const void* alpha, const void* values,
           const void* cols, const void* rb, const void* re, const void* b, const void* ldb, void* c,
           const void* ldc, const void* beta) {
  reinterpret_cast<mm_seq_fn<T, I>*>(kernel)(
      static_cast<const I*>(m), static_cast<const I*>(n), static_cast<const I*>(k), static_cast<const T*>(alpha),
      static_cast<const T*>(values), static_cast<const I*>(cols), static_cast<const I*>(rb), static_cast<const I*>(re),
      static_cast<const T*>(b), static_cast<const I*>(ldb), static_cast<T*>(c), static_cast<const I*>(ldc),
      static_cast<const T*>(beta));
  return 0;
}

template <class I>
int mm_seq_value(void* kernel, char value, const void* m, const void* n, const void* k, const void* alpha,
                 const void* values, const void* cols, const void* rb, const void* re, const void* b,
                 const void* ldb, void* c, const void* ldc, const void* beta) {
  switch (value) {
    case 's': return mm_seq<float, I>(kernel, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta);
    case 'd': return mm_seq<double, I>(kernel, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta);
    case 'c': return mm_seq<vek_complex8, I>(kernel, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta);
    case 'z': return mm_seq<vek_complex16, I>(kernel, m, n, k, alpha, values, cols, rb, re, b, ldb, c, ldc, beta);
    default: return -1;
  }
}

}  // namespace

// Expects a per-thread kernel that accepts a range of dense columns. A thread_count below 1 leaves
// the choice to the library.
CORE_API int vek_core_spblas_mm_run(void* kernel, char value, int index_bits, int thread_count, const void* m,
                                    const void* n, const void* k, const void* alpha, const void* values,
                                    const void* column_indices, const void* row_begin, const void* row_end,
                                    const void* b, const void* ldb, void* c, const void* ldc, const void* beta) {
  if (index_bits == 64)
    return mm_run_value<int64_t>(kernel, value, thread_count, m, n, k, alpha, values, column_indices, row_begin,
                                 row_end, b, ldb, c, ldc, beta);
  if (index_bits == 32)
    return mm_run_value<int32_t>(kernel, value, thread_count, m, n, k, alpha, values, column_indices, row_begin,
                                 row_end, b, ldb, c, ldc, beta);
  return -1;
}

// Takes no thread count and expects the kernel form without range bounds.
CORE_API int vek_core_spblas_mm_seq(void* kernel, char value, int index_bits, const void* m, const void* n,
                                    const void* k, const void* alpha, const void* values, const void* column_indices,
                                    const void* row_begin, const void* row_end, const void* b, const void* ldb,
                                    void* c, const void* ldc, const void* beta) {
  if (index_bits == 64)
    return mm_seq_value<int64_t>(kernel, value, m, n, k, alpha, values, column_indices, row_begin, row_end, b, ldb, c,
                                 ldc, beta);
  if (index_bits == 32)
    return mm_seq_value<int32_t>(kernel, value, m, n, k, alpha, values, column_indices, row_begin, row_end, b, ldb, c,
                                 ldc, beta);
  return -1;
}

// The same with the ranges cut over the m rows of A and C: the zero-based general kinds (ng, sg
// with row-major operands), whose calls each own whole rows of C.
CORE_API int vek_core_spblas_mm_run_rows(void* kernel, char value, int index_bits, int thread_count, const void* m,
                                         const void* n, const void* k, const void* alpha, const void* values,
                                         const void* column_indices, const void* row_begin, const void* row_end,
                                         const void* b, const void* ldb, void* c, const void* ldc, const void* beta) {
  // The kernel signature is the same as for the column cut; only the meaning of the two bounds
  // changes. A kernel that reads them as columns would be given ranges computed from m instead of
  // n.
  if (index_bits == 64)
    return mm_run_value<int64_t>(kernel, value, thread_count, m, n, k, alpha, values, column_indices, row_begin,
                                 row_end, b, ldb, c, ldc, beta, cut::rows);
  if (index_bits == 32)
    return mm_run_value<int32_t>(kernel, value, thread_count, m, n, k, alpha, values, column_indices, row_begin,
                                 row_end, b, ldb, c, ldc, beta, cut::rows);
  return -1;
}
