// The threading layer's side of the sparse CSR matrix-vector products: it cuts the rows into
// disjoint ranges, runs one per-thread body per range on real threads and, for the kinds that
// scatter into all of y, gives every range but the first a private output and adds them after.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/core.h"
#include "vek/spblas.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class T> T plus(T a, T b) { return a + b; }
template <> vek_complex8 plus(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
template <> vek_complex16 plus(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }

template <class T, class I>
using body_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*,
                     const T*);
// The 32-bit three-array product takes eleven arguments (no beta).
template <class T, class I>
using body3_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*);

template <class T, class I>
struct job {
  void* kernel;
  int cls, threads;
  I m, n;
  const T* alpha;
  const T* values;
  const I* cols;
  const I* rb;
  const I* re;
  const T* x;
  T* y;
  const T* beta;
  std::vector<std::vector<T>> priv;  // private outputs of ranges 1.. (scatter classes)
  std::vector<I> first, last;
};

template <class T, class I>
void body(void* arg, int t, int) {
  auto* j = static_cast<job<T, I>*>(arg);
  const I f = j->first[t], l = j->last[t];
  const bool scatter = j->cls == VEK_SPBLAS_MV_SCATTER || j->cls == VEK_SPBLAS_MV_SCATTER_WINDOW;
  T* y = j->y;
  const T* x = j->x;
  const T* beta = j->beta;
  const T zero{};
  I n = j->n;
  if (j->cls == VEK_SPBLAS_MV_SCATTER_WINDOW && f > 1) {
    x += f - 1;
    n = j->n - (f - 1);
  }
  if (scatter && t > 0) {
    y = j->priv[static_cast<size_t>(t)].data();
    beta = &zero;
  }
  if (j->cls == VEK_SPBLAS_MV_GATHER3 && sizeof(I) == 4) {
    reinterpret_cast<body3_fn<T, I>*>(j->kernel)(&f, &l, &j->m, &n, j->alpha, j->values, j->cols, j->rb, j->re, x, y);
    return;
  }
  reinterpret_cast<body_fn<T, I>*>(j->kernel)(&f, &l, &j->m, &n, j->alpha, j->values, j->cols, j->rb, j->re, x, y, beta);
}

template <class T, class I>
int run(void* kernel, int cls, int threads, const void* m, const void* n, const void* alpha, const void* values,
        const void* cols, const void* rb, const void* re, const void* x, void* y, const void* beta) {
  const bool square = (cls & VEK_SPBLAS_MV_SQUARE) != 0;
  cls &= ~VEK_SPBLAS_MV_SQUARE;
  if (cls < VEK_SPBLAS_MV_GATHER || cls > VEK_SPBLAS_MV_SCATTER_WINDOW) return -1;
  if (square && *static_cast<const I*>(m) != *static_cast<const I*>(n)) return -2;
  job<T, I> j;
  j.kernel = kernel;
  j.cls = cls;
  j.m = *static_cast<const I*>(m);
  j.n = *static_cast<const I*>(n);
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.cols = static_cast<const I*>(cols);
  j.rb = static_cast<const I*>(rb);
  j.re = static_cast<const I*>(re);
  j.x = static_cast<const T*>(x);
  j.y = static_cast<T*>(y);
  j.beta = static_cast<const T*>(beta);
  if (threads < 1) threads = vek_thr_max_threads();
  const int64_t rows = std::max<int64_t>(j.m, 0);
  threads = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, rows)));
  j.threads = threads;
  for (int t = 0; t < threads; ++t) {
    // Rows lo+1 .. hi; with m <= 0 the one range is empty (1..0), which still runs the beta pass
    // of a scatter kind.
    const int64_t lo = rows * t / threads, hi = rows * (t + 1) / threads;
    j.first.push_back(static_cast<I>(lo + 1));
    j.last.push_back(static_cast<I>(hi));
  }
  const bool scatter = cls == VEK_SPBLAS_MV_SCATTER || cls == VEK_SPBLAS_MV_SCATTER_WINDOW;
  if (scatter) {
    j.priv.resize(static_cast<size_t>(threads));
    for (int t = 1; t < threads; ++t) {
      int64_t len = j.n;
      if (cls == VEK_SPBLAS_MV_SCATTER_WINDOW) len -= j.first[static_cast<size_t>(t)] - 1;
      j.priv[static_cast<size_t>(t)].assign(static_cast<size_t>(std::max<int64_t>(len, 0)), T{});
    }
  }
  vek_thr_run(threads, body<T, I>, &j);
  if (scatter) {
    for (int t = 1; t < threads; ++t) {
      const int64_t off = cls == VEK_SPBLAS_MV_SCATTER_WINDOW ? j.first[static_cast<size_t>(t)] - 1 : 0;
      const auto& p = j.priv[static_cast<size_t>(t)];
      for (size_t k = 0; k < p.size(); ++k) j.y[off + static_cast<int64_t>(k)] = plus(j.y[off + static_cast<int64_t>(k)], p[k]);
    }
  }
  return 0;
}

template <class T, class I>
using seq_fn = void(const I*, const I*, const T*, const T*, const I*, const I*, const I*, const T*, T*, const T*);

template <class T, class I>
int run_seq(void* kernel, int flags, const void* m, const void* n, const void* alpha, const void* values,
            const void* cols, const void* rb, const void* re, const void* x, void* y, const void* beta) {
  if ((flags & ~VEK_SPBLAS_MV_SQUARE) != 0) return -1;
  if ((flags & VEK_SPBLAS_MV_SQUARE) && *static_cast<const I*>(m) != *static_cast<const I*>(n)) return -2;
  reinterpret_cast<seq_fn<T, I>*>(kernel)(static_cast<const I*>(m), static_cast<const I*>(n), static_cast<const T*>(alpha),
                                          static_cast<const T*>(values), static_cast<const I*>(cols),
                                          static_cast<const I*>(rb), static_cast<const I*>(re),
                                          static_cast<const T*>(x), static_cast<T*>(y), static_cast<const T*>(beta));
  return 0;
}

template <class I>
int seq_value(void* kernel, int flags, char value, const void* m, const void* n, const void* alpha,
              const void* values, const void* cols, const void* rb, const void* re, const void* x, void* y,
              const void* beta) {
  switch (value) {
    case 's': return run_seq<float, I>(kernel, flags, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'd': return run_seq<double, I>(kernel, flags, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'c': return run_seq<vek_complex8, I>(kernel, flags, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'z': return run_seq<vek_complex16, I>(kernel, flags, m, n, alpha, values, cols, rb, re, x, y, beta);
    default: return -1;
  }
}

template <class I>
int run_value(void* kernel, int cls, char value, int threads, const void* m, const void* n, const void* alpha,
              const void* values, const void* cols, const void* rb, const void* re, const void* x, void* y,
              const void* beta) {
  switch (value) {
    case 's': return run<float, I>(kernel, cls, threads, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'd': return run<double, I>(kernel, cls, threads, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'c': return run<vek_complex8, I>(kernel, cls, threads, m, n, alpha, values, cols, rb, re, x, y, beta);
    case 'z': return run<vek_complex16, I>(kernel, cls, threads, m, n, alpha, values, cols, rb, re, x, y, beta);
    default: return -1;
  }
}

}  // namespace

CORE_API int vek_core_spblas_mv_run(void* kernel, int output_class, char value, int index_bits, int thread_count,
                                    const void* m, const void* n, const void* alpha, const void* values,
                                    const void* column_indices, const void* row_begin, const void* row_end,
                                    const void* x, void* y, const void* beta) {
  if (index_bits == 64)
    return run_value<int64_t>(kernel, output_class, value, thread_count, m, n, alpha, values, column_indices, row_begin,
                              row_end, x, y, beta);
  if (index_bits == 32)
    return run_value<int32_t>(kernel, output_class, value, thread_count, m, n, alpha, values, column_indices, row_begin,
                              row_end, x, y, beta);
  return -1;
}

CORE_API int vek_core_spblas_mv_seq(void* kernel, int flags, char value, int index_bits, const void* m, const void* n,
                                    const void* alpha, const void* values, const void* column_indices,
                                    const void* row_begin, const void* row_end, const void* x, void* y,
                                    const void* beta) {
  if (index_bits == 64)
    return seq_value<int64_t>(kernel, flags, value, m, n, alpha, values, column_indices, row_begin, row_end, x, y, beta);
  if (index_bits == 32)
    return seq_value<int32_t>(kernel, flags, value, m, n, alpha, values, column_indices, row_begin, row_end, x, y, beta);
  return -1;
}
