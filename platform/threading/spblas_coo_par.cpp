// The threading layer's side of the sparse COO matrix-vector products (vek/spblas_coo.h): the beta
// pass, the cut of the entry positions into ranges on real threads, a private output per later
// range added in range order, and the kinds that run once.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas_coo.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class T> T plus(T a, T b) { return a + b; }
template <> vek_complex8 plus(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
template <> vek_complex16 plus(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }
template <class T> T times(T a, T b) { return a * b; }
template <> vek_complex8 times(vek_complex8 a, vek_complex8 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
template <> vek_complex16 times(vek_complex16 a, vek_complex16 b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
template <class T> bool is_zero(T a) { return a == T{}; }
template <> bool is_zero(vek_complex8 a) { return a.re == 0 && a.im == 0; }
template <> bool is_zero(vek_complex16 a) { return a.re == 0 && a.im == 0; }

template <class T, class I>
using body_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);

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
  std::vector<std::vector<T>> priv;
  std::vector<I> first, last;
};

template <class T, class I>
void body(void* arg, int t, int) {
  auto* j = static_cast<job<T, I>*>(arg);
  const I f = j->first[t], l = j->last[t];
  const I m = (j->cls == VEK_SPBLAS_COO_POSITIONS_UNIT && t > 0) ? I{0} : j->m;
  T* y = t > 0 ? j->priv[static_cast<size_t>(t)].data() : j->y;
  j->kernel(&f, &l, &m, &j->n, j->alpha, j->values, j->rows, j->cols, &j->count, j->x, y);
}

template <class T, class I>
int run(void* kernel, int cls, int threads, const void* m, const void* n, const void* alpha, const void* values,
        const void* rows, const void* cols, const void* count, const void* x, void* y, const void* beta) {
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
  for (I i = 0; i < j.n; ++i) j.y[i] = is_zero(b) ? T{} : times(j.y[i], b);
  const int64_t entries = std::max<int64_t>(j.count, 0);
  if (cls == VEK_SPBLAS_COO_ONCE) {
    j.first.push_back(1), j.last.push_back(static_cast<I>(entries));
    body<T, I>(&j, 0, 1);
    return 0;
  }
  if (threads < 1) threads = vek_thr_max_threads();
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, entries)));
  for (int t = 0; t < threads; ++t) {
    // Positions lo+1 .. hi; with no entries the one range is empty (1..0), which still adds the
    // unit term of a unit kind.
    const int64_t lo = entries * t / threads, hi = entries * (t + 1) / threads;
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  j.priv.resize(static_cast<size_t>(threads));
  for (int t = 1; t < threads; ++t) j.priv[static_cast<size_t>(t)].assign(static_cast<size_t>(std::max<I>(j.n, 0)), T{});
  vek_thr_run(threads, body<T, I>, &j);
  for (int t = 1; t < threads; ++t) {
    const auto& p = j.priv[static_cast<size_t>(t)];
    for (size_t k = 0; k < p.size(); ++k) j.y[k] = plus(j.y[k], p[k]);
  }
  return 0;
}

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

}  // namespace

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
