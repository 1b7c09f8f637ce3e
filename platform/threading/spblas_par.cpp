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

// ---------------------------------------------------------------------------------------------
// The zero-based family: per-thread products completed by the library's reductions
// ---------------------------------------------------------------------------------------------
//
// vek_core_spblas_mv0_run(kernel, reduction, arrangement, value, index_bits, calls, block_length,
//                         m, k, alpha, values, column_indices, row_begin, row_end, x, y, beta)
//
// runs one per-thread product of the zero-based family as `calls` calls on real threads and, once
// every call has returned, completes y with the library's reduction `reduction` (one call per
// stretch of y, on real threads):
//
//   VEK_SPBLAS_MV0_GATHER   row kinds: the rows split evenly, every call on the caller's y; no
//                           reduction (reduction may be null).
//   VEK_SPBLAS_MV0_WHOLE    scatter kinds with absolute addressing: call 1 on the caller's y with
//                           the caller's beta and k; calls 2.. on private vectors of k elements,
//                           stored one after another (stride k), with beta 0; then ?split_par on
//                           one element range per call.
//   VEK_SPBLAS_MV0_LOWER    mirrored lower kinds: the m rows in blocks of block_length (the last
//                           block holds the rest); the last call on the caller's y with its beta
//                           and k = m; call j < calls on a private vector of j*b elements with
//                           k = j*b and beta 0; then ?split_syml_par for blocks 1 .. calls - 1.
//   VEK_SPBLAS_MV0_UPPER    mirrored upper kinds, absolute addressing: call 1 on the caller's y;
//                           call j > 1 on a private vector of m elements with k = m and beta 0,
//                           its address entry (j - 1)*b elements into it; then ?split_symu_par
//                           for blocks 2 .. calls.
//   VEK_SPBLAS_MV0_UPPER_RELATIVE  the same for the nsun kinds, which address x and y from their
//                           first row: call j > 1 gets x + (j - 1)*b and a private vector of
//                           m - (j - 1)*b elements with k = m - (j - 1)*b, its address entry the
//                           vector itself.
//
// block_length <= 0 takes ceil(m / calls). Answers 0; -1 for an unknown arrangement, letter or
// width, or for block arrangements whose blocks do not fit ((calls - 1)*b > m or calls > m);
// -2 when VEK_SPBLAS_MV_SQUARE is or-ed into the arrangement and m != k. Nothing is called then.
namespace {

enum { mv0_gather = 0, mv0_whole = 1, mv0_lower = 2, mv0_upper = 3, mv0_upper_relative = 4 };

template <class T, class I>
using split_fn = void(const I*, const I*, const I*, const I*, const T*, T*);
template <class T, class I>
using split_blocks_fn = void(const I*, const I*, const I*, const void*, const T* const*, T*);

template <class T, class I>
struct job0 {
  void* kernel;
  void* reduction;
  int arrangement, calls;
  int64_t b;
  I m, k;
  const T *alpha, *values;
  const I *cols, *rb, *re;
  const T* x;
  T* y;
  const T* beta;
  std::vector<I> first, last, kk;  // per call: range and k
  std::vector<int64_t> x_shift;
  std::vector<T*> out;              // per call: output vector
  std::vector<std::vector<T>> priv;
  std::vector<T> whole;             // the private vectors of the whole arrangement, stride k
  std::vector<const T*> addresses;  // per call: the address a triangle reduction reads
};

template <class T, class I>
void body0(void* arg, int t, int) {
  auto* j = static_cast<job0<T, I>*>(arg);
  const size_t u = static_cast<size_t>(t);
  const T zero{};
  const bool own = j->out[u] == j->y;
  reinterpret_cast<body_fn<T, I>*>(j->kernel)(&j->first[u], &j->last[u], &j->m, &j->kk[u], j->alpha, j->values, j->cols,
                                              j->rb, j->re, j->x + j->x_shift[u], j->out[u], own ? j->beta : &zero);
}

template <class T, class I>
void reduce0(void* arg, int t, int) {
  auto* j = static_cast<job0<T, I>*>(arg);
  if (j->arrangement == mv0_whole) {
    const int64_t n = std::max<int64_t>(j->k, 0);
    const I f = static_cast<I>(n * t / j->calls + 1), l = static_cast<I>(n * (t + 1) / j->calls);
    const I count = static_cast<I>(j->calls), stride = j->k;
    const T* pv = j->whole.empty() ? j->y : j->whole.data();
    reinterpret_cast<split_fn<T, I>*>(j->reduction)(&f, &l, &count, &stride, pv, j->y);
    return;
  }
  const I count = static_cast<I>(j->calls), b = static_cast<I>(j->b);
  if (j->arrangement == mv0_lower) {
    const I block = static_cast<I>(t + 1);  // blocks 1 .. calls - 1
    reinterpret_cast<split_blocks_fn<T, I>*>(j->reduction)(&count, &b, &block, nullptr, j->addresses.data(),
                                                           j->y + (block - 1) * j->b);
    return;
  }
  const int64_t block = t + 2;  // blocks 2 .. calls
  const int64_t begin = (block - 1) * j->b, end = block == j->calls ? j->m : block * j->b;
  const I length = static_cast<I>(end - begin), before = static_cast<I>(block - 1);
  reinterpret_cast<split_blocks_fn<T, I>*>(j->reduction)(&length, &b, &before, nullptr, j->addresses.data(),
                                                         j->y + begin);
}

template <class T, class I>
int run0(void* kernel, void* reduction, int arrangement, int calls, int64_t block_length, const void* m,
         const void* k, const void* alpha, const void* values, const void* cols, const void* rb, const void* re,
         const void* x, void* y, const void* beta) {
  const bool square = (arrangement & VEK_SPBLAS_MV_SQUARE) != 0;
  arrangement &= ~VEK_SPBLAS_MV_SQUARE;
  if (arrangement < mv0_gather || arrangement > mv0_upper_relative) return -1;
  job0<T, I> j;
  j.kernel = kernel;
  j.reduction = reduction;
  j.arrangement = arrangement;
  j.m = *static_cast<const I*>(m);
  j.k = *static_cast<const I*>(k);
  if (square && j.m != j.k) return -2;
  j.alpha = static_cast<const T*>(alpha);
  j.values = static_cast<const T*>(values);
  j.cols = static_cast<const I*>(cols);
  j.rb = static_cast<const I*>(rb);
  j.re = static_cast<const I*>(re);
  j.x = static_cast<const T*>(x);
  j.y = static_cast<T*>(y);
  j.beta = static_cast<const T*>(beta);
  const int64_t rows = std::max<int64_t>(j.m, 0);
  if (calls < 1) calls = vek_thr_max_threads();
  const bool blocks = arrangement >= mv0_lower;
  if (!blocks) calls = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(calls, rows)));
  if (blocks) {
    j.b = block_length > 0 ? block_length : (rows + calls - 1) / calls;
    if (calls > rows || (calls - 1) * j.b > rows || j.b <= 0) return -1;
  }
  j.calls = calls;
  const size_t c = static_cast<size_t>(calls);
  j.first.resize(c), j.last.resize(c), j.kk.assign(c, j.k), j.x_shift.assign(c, 0), j.out.assign(c, j.y);
  j.priv.resize(c);
  for (size_t t = 0; t < c; ++t) {
    const int64_t ti = static_cast<int64_t>(t);
    int64_t lo, hi;  // rows lo+1 .. hi
    if (blocks) lo = ti * j.b, hi = t + 1 == c ? rows : (ti + 1) * j.b;
    else lo = rows * ti / calls, hi = rows * (ti + 1) / calls;
    j.first[t] = static_cast<I>(lo + 1);
    j.last[t] = static_cast<I>(hi);
  }
  if (arrangement == mv0_whole && calls > 1) {
    j.whole.assign(static_cast<size_t>(std::max<int64_t>(j.k, 0)) * (c - 1), T{});
    for (size_t t = 1; t < c; ++t) j.out[t] = j.whole.data() + static_cast<size_t>(std::max<int64_t>(j.k, 0)) * (t - 1);
  } else if (arrangement == mv0_lower) {
    j.addresses.assign(c, j.y);
    for (size_t t = 0; t + 1 < c; ++t) {
      const int64_t len = static_cast<int64_t>(t + 1) * j.b;
      j.priv[t].assign(static_cast<size_t>(len), T{});
      j.out[t] = j.priv[t].data();
      j.kk[t] = static_cast<I>(len);
      j.addresses[t] = j.priv[t].data();
    }
  } else if (arrangement == mv0_upper || arrangement == mv0_upper_relative) {
    j.addresses.assign(c, j.y);
    for (size_t t = 1; t < c; ++t) {
      const int64_t skip = static_cast<int64_t>(t) * j.b;
      const bool relative = arrangement == mv0_upper_relative;
      const int64_t len = relative ? rows - skip : rows;
      j.priv[t].assign(static_cast<size_t>(std::max<int64_t>(len, 1)), T{});
      j.out[t] = j.priv[t].data();
      j.kk[t] = static_cast<I>(len);
      if (relative) j.x_shift[t] = skip;
      j.addresses[t] = j.priv[t].data() + (relative ? 0 : skip);
    }
  }
  vek_thr_run(calls, body0<T, I>, &j);
  if (arrangement == mv0_gather || calls == 1) return 0;
  // Every product call has returned: the reductions, one call per stretch of y.
  vek_thr_run(arrangement == mv0_whole ? calls : calls - 1, reduce0<T, I>, &j);
  return 0;
}

template <class I>
int run0_value(char value, void* kernel, void* reduction, int arrangement, int calls, int64_t block_length,
               const void* m, const void* k, const void* alpha, const void* values, const void* cols,
               const void* rb, const void* re, const void* x, void* y, const void* beta) {
  switch (value) {
    case 's': return run0<float, I>(kernel, reduction, arrangement, calls, block_length, m, k, alpha, values, cols, rb, re, x, y, beta);
    case 'd': return run0<double, I>(kernel, reduction, arrangement, calls, block_length, m, k, alpha, values, cols, rb, re, x, y, beta);
    case 'c': return run0<vek_complex8, I>(kernel, reduction, arrangement, calls, block_length, m, k, alpha, values, cols, rb, re, x, y, beta);
    case 'z': return run0<vek_complex16, I>(kernel, reduction, arrangement, calls, block_length, m, k, alpha, values, cols, rb, re, x, y, beta);
    default: return -1;
  }
}

}  // namespace

CORE_API int vek_core_spblas_mv0_run(void* kernel, void* reduction, int arrangement, char value, int index_bits,
                                     int calls, int64_t block_length, const void* m, const void* k,
                                     const void* alpha, const void* values, const void* column_indices,
                                     const void* row_begin, const void* row_end, const void* x, void* y,
                                     const void* beta) {
  if (index_bits == 64)
    return run0_value<int64_t>(value, kernel, reduction, arrangement, calls, block_length, m, k, alpha, values,
                               column_indices, row_begin, row_end, x, y, beta);
  if (index_bits == 32)
    return run0_value<int32_t>(value, kernel, reduction, arrangement, calls, block_length, m, k, alpha, values,
                               column_indices, row_begin, row_end, x, y, beta);
  return -1;
}
