// The threading layer's side of the sparse COO products (vek/spblas_coo.h). Matrix-vector: the
// beta pass, the cut of the entry positions into ranges on real threads, a private output per
// later range added in range order, and the kinds that run once. Matrix-matrix: the cut of the
// dense columns into ranges on one C (the square kinds only for m = k), and the work-copy driver.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas_coo.h"

// Runs COO kernels over ranges of work and combines what they produce. Matrix-vector calls scale y
// by beta first, then split the entries; since an entry may land in any row, range 0 writes y and
// each later range fills its own zeroed vector, added to y at the end. Matrix-matrix calls split
// the dense columns instead, so the ranges store into separate columns of one C and need no
// summing. The exported calls first resolve index width and value letter to template types, and a
// job on the caller's stack carries the arguments to the thread bodies.
#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class T> T plus(T a, T b) { return a + b; }
template <> vek_complex8 plus(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
template <> vek_complex16 plus(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }
template <class T> T times(T a, T b) { return a * b; }
template <> vek_complex8 times(vek_complex8 a, vek_complex8 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
template <> vek_complex16 times(vek_complex16 a, vek_complex16 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// True for negative zero and false for NaN, so a NaN beta is multiplied in and shows in the
// output.
template <class T> bool is_zero(T a) { return a == T{}; }
template <> bool is_zero(vek_complex8 a) { return a.re == 0 && a.im == 0; }
template <> bool is_zero(vek_complex16 a) { return a.re == 0 && a.im == 0; }

template <class T, class I>
using body_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);

// Shared by all ranges of one matrix-vector run. It is filled completely before the threads start;
// after that they only read its fields and write through y or their own vector in priv.
template <class T, class I>
struct job {
  body_fn<T, I>* kernel;
  int cls;
  I m, n, count;
  const T* alpha;
  const T* values;
  const I* rows;
  const I* cols;
  const T* x;
  T* y;
  // Indexed by range. Slot 0 stays empty because range 0 writes to y.
  std::vector<std::vector<T>> priv;
  // One-based, inclusive entry positions of each range; last is first - 1 when there are no
  // entries.
  std::vector<I> first, last;
};

template <class T, class I>
void body(void* arg, int t, int) {
  auto* j = static_cast<job<T, I>*>(arg);
  const I f = j->first[t], l = j->last[t];
  // In the unit class the kernel also adds a term for the unit diagonal, governed by m and not by
  // the entry positions. Passing m = 0 to the later ranges keeps that term from being added once
  // per range.
  const I m = (j->cls == VEK_SPBLAS_COO_POSITIONS_UNIT && t > 0) ? I{0} : j->m;
  T* y = t > 0 ? j->priv[static_cast<size_t>(t)].data() : j->y;
  j->kernel(&f, &l, &m, &j->n, j->alpha, j->values, j->rows, j->cols, &j->count, j->x, y);
}

template <class T, class I>
int run(void* kernel, int cls, int threads, const void* m, const void* n, const void* alpha, const void* values,
        const void* rows, const void* cols, const void* count, const void* x, void* y, const void* beta) {
  // Tested before anything else, so a refused class leaves y unscaled.
  if (cls < VEK_SPBLAS_COO_POSITIONS || cls > VEK_SPBLAS_COO_ONCE) return -1;
  job<T, I> j;
  j.kernel = reinterpret_cast<body_fn<T, I>*>(kernel);
  j.cls = cls;
  j.m = *static_cast<const I*>(m);
  j.n = *static_cast<const I*>(n);
  j.count = *static_cast<const I*>(count);
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.rows = static_cast<const I*>(rows);
  j.cols = static_cast<const I*>(cols);
  j.x = static_cast<const T*>(x);
  j.y = static_cast<T*>(y);
  const T b = *static_cast<const T*>(beta);
  // The kernels add to y, so this must come before them, and it also runs when there are no
  // entries. A zero beta stores zeros without reading y, which keeps an old NaN or unset value out
  // of the result.
  for (I i = 0; i < j.n; ++i) j.y[i] = is_zero(b) ? T{} : times(j.y[i], b);
  const int64_t entries = std::max<int64_t>(j.count, 0);
  if (cls == VEK_SPBLAS_COO_ONCE) {
    // One range over all positions, run directly on the calling thread as range 0. It writes y, so
    // priv can stay empty here, and the thread count is not used.
    j.first.push_back(1), j.last.push_back(static_cast<I>(entries));
    body<T, I>(&j, 0, 1);
    return 0;
  }
  if (threads < 1) threads = vek_thr_max_threads();
  // No more ranges than entries, so none is empty unless there are no entries at all; then a
  // single range remains.
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, entries)));
  // With 7 entries and 3 threads the cuts fall at 0, 2, 4 and 7, giving 1..2, 3..4 and 5..7. Each
  // hi equals the next lo, so no position is skipped or taken twice.
  for (int t = 0; t < threads; ++t) {
    // Positions lo+1 .. hi; with no entries the one range is empty (1..0), which still adds the
    // unit term of a unit kind.
    const int64_t lo = entries * t / threads, hi = entries * (t + 1) / threads;
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  j.priv.resize(static_cast<size_t>(threads));
  // Each later range needs a full vector of n zeros, because its entries may touch any element of
  // y. Memory therefore grows with n times the number of ranges.
  for (int t = 1; t < threads; ++t) j.priv[static_cast<size_t>(t)].assign(static_cast<size_t>(std::max<I>(j.n, 0)), T{});
  // The job is a local variable, so the call must not return before every range has ended; the
  // sums below depend on that too.
  vek_thr_run(threads, body<T, I>, &j);
  // Done on the calling thread in range order, so for a given number of ranges the rounding does
  // not depend on which one finished first.
  for (int t = 1; t < threads; ++t) {
    const auto& p = j.priv[static_cast<size_t>(t)];
    for (size_t k = 0; k < p.size(); ++k) j.y[k] = plus(j.y[k], p[k]);
  }
  return 0;
}

// The value letter fixes the type by which alpha, beta, x, y and the kernel pointer are read, so
// it has to agree with the kernel passed in.
template <class I>
int run_value(void* kernel, int cls, char value, int threads, const void* m, const void* n, const void* alpha,
              const void* values, const void* rows, const void* cols, const void* count, const void* x, void* y,
              const void* beta) {
  switch (value) {
    case 's': return run<float, I>(kernel, cls, threads, m, n, alpha, values, rows, cols, count, x, y, beta);
    case 'd': return run<double, I>(kernel, cls, threads, m, n, alpha, values, rows, cols, count, x, y, beta);
    case 'c': return run<vek_complex8, I>(kernel, cls, threads, m, n, alpha, values, rows, cols, count, x, y, beta);
    case 'z': return run<vek_complex16, I>(kernel, cls, threads, m, n, alpha, values, rows, cols, count, x, y, beta);
    default: return -1;
  }
}

// ---- matrix-matrix ----

template <class T, class I>
using mm_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                   const I*, T*, const I*, const T*);
// Unlike mm_fn this form takes neither C nor beta: old content goes in through the last argument
// and the result comes out through the one before it.
template <class T, class I>
using work_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*,
                     const I*, const void*, const void*, T*, T*);

template <class T, class I>
struct mm_job {
  void* kernel;
  // Selects which of the two function types kernel is cast to; a wrong value would call it with
  // the wrong argument list.
  bool work_copy;
  I m, k, n, count, ldb, ldc;
  const T* alpha;
  const T* values;
  const I* rows;
  const I* cols;
  const T* b;
  T* c;
  const T* beta;
  std::vector<I> first, last;
};

template <class T, class I>
void mm_body(void* arg, int t, int) {
  auto* j = static_cast<mm_job<T, I>*>(arg);
  const I f = j->first[t], l = j->last[t];
  // The kernel works on C directly and applies beta itself. It gets the whole of C with the column
  // range, so column numbers stay those of the full matrix.
  if (!j->work_copy) {
    reinterpret_cast<mm_fn<T, I>*>(j->kernel)(&f, &l, &j->m, &j->k, j->alpha, j->values, j->rows, j->cols, &j->count,
                                              j->b, &j->ldb, j->c, &j->ldc, j->beta);
    return;
  }
  // R is the range's last column and not its width, so both arrays are indexed by full column
  // numbers. With m = 3, k = 5 and range 3..4, M is 5, R is 4 and each array has 20 elements.
  const int64_t M = std::max<int64_t>(j->m, j->k), R = l;
  std::vector<T> work(static_cast<size_t>(std::max<int64_t>(M * R, 1))), acc(work.size(), T{});
  const T b = *j->beta;
  for (int64_t i = 0; i < j->m; ++i)
    for (int64_t c = 0; c < R; ++c)
      acc[static_cast<size_t>(i * R + c)] = is_zero(b) ? T{} : times(j->c[i + c * int64_t{j->ldc}], b);
  // The two arrays are laid out differently: acc runs along rows with R elements each, work along
  // columns with M elements each. For M = 5 and R = 4, row 1 of column 3 (from zero) is acc[1*4+3]
  // = acc[7] but work[1+3*5] = work[16].
  reinterpret_cast<work_fn<T, I>*>(j->kernel)(&f, &l, &j->m, &j->k, j->alpha, j->values, j->rows, j->cols, &j->count,
                                              j->b, &j->ldb, nullptr, nullptr, work.data(), acc.data());
  // Only the range's own columns go back, so no two ranges store into the same part of C. Each
  // column takes m elements, though columns in work lie M apart.
  for (int64_t c = f - 1; c < l; ++c)
    for (int64_t i = 0; i < j->m; ++i) j->c[i + c * int64_t{j->ldc}] = work[static_cast<size_t>(i + c * M)];
}

template <class T, class I>
int run_mm(void* kernel, int cls, bool work_copy, int threads, const void* m, const void* k, const void* n,
           const void* alpha, const void* values, const void* rows, const void* cols, const void* count, const void* b,
           const void* ldb, void* c, const void* ldc, const void* beta) {
  if (cls < VEK_SPBLAS_COO_MM_GENERAL || cls > VEK_SPBLAS_COO_MM_SQUARE) return -1;
  mm_job<T, I> j;
  j.kernel = kernel;
  j.work_copy = work_copy;
  j.m = *static_cast<const I*>(m), j.k = *static_cast<const I*>(k), j.n = *static_cast<const I*>(n);
  // The square kinds need m equal to k. The separate answer -2 lets a caller tell this case from
  // an unknown selector, and C has not been written yet.
  if (cls == VEK_SPBLAS_COO_MM_SQUARE && j.m != j.k) return -2;
  j.count = *static_cast<const I*>(count);
  j.ldb = *static_cast<const I*>(ldb), j.ldc = *static_cast<const I*>(ldc);
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.rows = static_cast<const I*>(rows), j.cols = static_cast<const I*>(cols);
  j.b = static_cast<const T*>(b), j.c = static_cast<T*>(c), j.beta = static_cast<const T*>(beta);
  if (threads < 1) threads = vek_thr_max_threads();
  const int64_t columns = std::max<int64_t>(j.n, 0);
  // With no columns there is nothing to scale or compute, so this counts as success without a
  // kernel call.
  if (columns == 0) return 0;
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, columns)));
  // Five columns on 2 threads give 1..2 and 3..5. As there are at most as many ranges as columns,
  // each holds at least one.
  for (int t = 0; t < threads; ++t) {
    j.first.push_back(static_cast<I>(columns * t / threads + 1));
    j.last.push_back(static_cast<I>(columns * (t + 1) / threads));
  }
  // No summing follows, unlike in the matrix-vector run, because each range stores into its own
  // columns of C.
  vek_thr_run(threads, mm_body<T, I>, &j);
  return 0;
}

template <class I>
int run_mm_value(void* kernel, int cls, bool work_copy, char value, int threads, const void* m, const void* k,
                 const void* n, const void* alpha, const void* values, const void* rows, const void* cols,
                 const void* count, const void* b, const void* ldb, void* c, const void* ldc, const void* beta) {
  switch (value) {
    case 's': return run_mm<float, I>(kernel, cls, work_copy, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
    case 'd': return run_mm<double, I>(kernel, cls, work_copy, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
    case 'c': return run_mm<vek_complex8, I>(kernel, cls, work_copy, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
    case 'z': return run_mm<vek_complex16, I>(kernel, cls, work_copy, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
    default: return -1;
  }
}

int run_mm_bits(void* kernel, int cls, bool work_copy, char value, int bits, int threads, const void* m, const void* k,
                const void* n, const void* alpha, const void* values, const void* rows, const void* cols,
                const void* count, const void* b, const void* ldb, void* c, const void* ldc, const void* beta) {
  if (bits == 64)
    return run_mm_value<int64_t>(kernel, cls, work_copy, value, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
  if (bits == 32)
    return run_mm_value<int32_t>(kernel, cls, work_copy, value, threads, m, k, n, alpha, values, rows, cols, count, b, ldb, c, ldc, beta);
  return -1;
}

}  // namespace

CORE_API int vek_core_spblas_coo_mm_run(void* kernel, int kind_class, char value, int index_bits, int thread_count,
                                        const void* m, const void* k, const void* n, const void* alpha,
                                        const void* values, const void* row_indices, const void* column_indices,
                                        const void* entry_count, const void* b, const void* ldb, void* c,
                                        const void* ldc, const void* beta) {
  return run_mm_bits(kernel, kind_class, false, value, index_bits, thread_count, m, k, n, alpha, values, row_indices,
                     column_indices, entry_count, b, ldb, c, ldc, beta);
}

// Takes no kind class: it passes the general one, so m and k may differ and -2 is not returned.
CORE_API int vek_core_spblas_coo_mm_work_run(void* kernel, char value, int index_bits, int thread_count, const void* m,
                                             const void* k, const void* n, const void* alpha, const void* values,
                                             const void* row_indices, const void* column_indices,
                                             const void* entry_count, const void* b, const void* ldb, void* c,
                                             const void* ldc, const void* beta) {
  return run_mm_bits(kernel, VEK_SPBLAS_COO_MM_GENERAL, true, value, index_bits, thread_count, m, k, n, alpha, values,
                     row_indices, column_indices, entry_count, b, ldb, c, ldc, beta);
}

// Here n is the length of y, the number of elements that are scaled and summed. The kernel must
// add to its output rather than overwrite it, as y already holds the beta term.
CORE_API int vek_core_spblas_coo_mv_run(void* kernel, int share_class, char value, int index_bits, int thread_count,
                                        const void* m, const void* n, const void* alpha, const void* values,
                                        const void* row_indices, const void* column_indices, const void* entry_count,
                                        const void* x, void* y, const void* beta) {
  if (index_bits == 64)
    return run_value<int64_t>(kernel, share_class, value, thread_count, m, n, alpha, values, row_indices,
                              column_indices, entry_count, x, y, beta);
  if (index_bits == 32)
    return run_value<int32_t>(kernel, share_class, value, thread_count, m, n, alpha, values, row_indices,
                              column_indices, entry_count, x, y, beta);
  return -1;
}
