// The threading layer's side of the COO triangular and diagonal solves with many right-hand sides:
// the right-hand sides cut into disjoint contiguous ranges, one per-thread body per range on real
// threads, all on one B, each taking its own scratch concurrently; one chosen thread may have
// its scratch refused.
#include <cstdint>

#include "common/vek_kernel_types.h"
#include "ranges.hpp"
#include "vek/core.h"
#include "vek/spblas_sv.h"

// Runs a caller-supplied COO triangular or diagonal solve kernel over disjoint ranges of the
// right-hand sides. The exported entry picks the index type from index_bits, the value letter then
// picks the element type, and coo_sm_run cuts the nrhs columns and hands each range to the kernel
// through run_ranges. The kernel pointer is untyped and its signature is not checked, so it must
// match both the letter and the width. The kernel returns nothing, so 0 says that the run was
// dispatched, while -1 says that the letter or width was unknown and the kernel was not called.
#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// The argument order is fixed: range bounds, m, two untyped slots, then the entries, their count,
// B and its leading dimension. Scalars also travel by address.
template <class T, class I>
using coo_sm_body_fn = void(const I*, const I*, const I*, const void*, const void*, const T*, const I*, const I*,
                            const I*, T*, const I*);

template <class T, class I>
int coo_sm_run(void* kernel, int threads, int refused, int64_t nrhs, const void* m, const void* values,
               const void* rows, const void* cols, const void* count, void* b, const void* ldb) {
  const vek::core::ranges r(nrhs, threads);
  auto body = [&](int t, int64_t first, int64_t last) {
    // The bounds are narrowed into locals of the body because the kernel takes addresses; each
    // call therefore has its own pair.
    const I f = static_cast<I>(first), l = static_cast<I>(last);
    // The switch is set inside the body so that it takes effect on the thread running this range.
    // A refused value that equals no range index refuses nothing.
    if (t == refused) vek_core_test_refuse_allocations_here(1);
    reinterpret_cast<coo_sm_body_fn<T, I>*>(kernel)(&f, &l, static_cast<const I*>(m), nullptr, nullptr,
                                                    static_cast<const T*>(values), static_cast<const I*>(rows),
                                                    static_cast<const I*>(cols), static_cast<const I*>(count),
                                                    static_cast<T*>(b), static_cast<const I*>(ldb));
    // Reset as soon as the kernel returns, which confines the refusal to this one call.
    if (t == refused) vek_core_test_refuse_allocations_here(0);
  };
  vek::core::run_ranges(r, body);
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
