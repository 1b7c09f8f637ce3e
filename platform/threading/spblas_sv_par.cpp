// The threading layer's side of the sparse CSR triangular solves with many right-hand sides: it
// cuts the right-hand sides into disjoint ranges and runs one per-thread body per range on real
// threads, all on one C; one chosen thread may have its scratch refused.
#include <cstdint>

#include "common/vek_kernel_types.h"
#include "ranges.hpp"
#include "vek/core.h"
#include "vek/spblas_sv.h"

// Type-erased C entry points that call a triangular-solve kernel handed in as a bare pointer. Two
// selectors, the index width and a value letter, choose the template instance, which casts the
// kernel and its arguments back to concrete types. The many-sided path then cuts the count at n
// into ranges and calls the kernel once per range, while the single-vector path calls it once on
// the calling thread. Both answer -1 for an unknown selector before the kernel is called or an
// argument is read.
#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// The first two pointers are the bounds of one range and the fourth is the full n, so a body sees
// both its share and the whole. Only the T* is writable, and all bodies of a run receive the same
// one. The cast in sm_run is unchecked: a kernel with another parameter order or type is undefined
// behaviour.
template <class T, class I>
using sm_body_fn = void(const I*, const I*, const I*, const I*, const T*, const T*, const I*, const I*, const I*, T*,
                        const I*);
template <class T, class I>
using sv_seq_fn = void(const I*, const T*, const T*, const I*, const I*, const I*, T*);

template <class T, class I>
int sm_run(void* kernel, int threads, int refused, const void* m, const void* n, const void* alpha,
           const void* values, const void* cols, const void* rb, const void* re, void* c, const void* ldc) {
  const vek::core::ranges r(*static_cast<const I*>(n), threads);
  // Captures by reference, so it may be used only while sm_run's frame is alive.
  auto body = [&](int t, int64_t first, int64_t last) {
    // The bounds are cut from a count that is itself an I, so narrowing from int64_t loses
    // nothing. Each call has its own pair, because the kernel takes their addresses.
    const I f = static_cast<I>(first), l = static_cast<I>(last);
    // Compared with the index passed for the range; a value that matches none, such as -1, leaves
    // every body its allocations.
    if (t == refused) vek_core_test_refuse_allocations_here(1);
    reinterpret_cast<sm_body_fn<T, I>*>(kernel)(&f, &l, static_cast<const I*>(m), static_cast<const I*>(n),
                                                static_cast<const T*>(alpha), static_cast<const T*>(values),
                                                static_cast<const I*>(cols), static_cast<const I*>(rb),
                                                static_cast<const I*>(re), static_cast<T*>(c),
                                                static_cast<const I*>(ldc));
    // Switched off on the thread that switched it on, before that thread goes on to other work.
    if (t == refused) vek_core_test_refuse_allocations_here(0);
  };
  vek::core::run_ranges(r, body);
  // Means only that the kernel was dispatched: it returns void, so its outcome is not reported
  // here.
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
  // No range and no leading dimension are passed: x is one vector and the only writable argument.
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
  // The width decides how m, n, ldc and the index arrays are read, so it must match the caller's
  // storage. For example, 64 with 'z' reaches sm_run<vek_complex16, int64_t>, while 32 with an
  // unlisted letter gives -1.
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
