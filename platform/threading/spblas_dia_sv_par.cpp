// The threading layer's side of the DIA triangular solves with many right-hand sides: the matching
// diagonal search runs once, its four position outputs go unchanged to one per-thread body per
// column range on real threads. A non-unit solve whose search finds no main diagonal is refused
// before any body runs: the bodies get no diagonal count and cannot see it themselves. Single
// precision cuts its ranges at multiples of four columns, where the bodies' grouping of the
// reciprocal quotients keeps every column's bits whatever the thread count.
#include <cstdint>
#include <type_traits>

#include "common/vek_kernel_types.h"
#include "ranges.hpp"
#include "vek/core.h"
#include "vek/spblas_sv.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

template <class I>
using search_fn = void(const I*, const I*, I*, I*, I*, I*, I*);
template <class T, class I>
using dia_sm_body_fn = void(const I*, const I*, const I*, const T*, const I*, const I*, const void*, T*, const I*,
                            const I*, const I*, const I*, const I*);

template <class T, class I>
int dia_sm_run(void* search, void* kernel, int threads, int unit, const void* m, const void* nrhs,
               const void* values, const void* stride, const void* offsets, const void* count, void* b,
               const void* ldb) {
  I pos[5] = {};
  reinterpret_cast<search_fn<I>*>(search)(static_cast<const I*>(offsets), static_cast<const I*>(count), &pos[0],
                                          &pos[1], &pos[2], &pos[3], &pos[4]);
  if (!unit && pos[4] == -1) return 1;
  const vek::core::ranges r(*static_cast<const I*>(nrhs), threads, std::is_same_v<T, float> ? 4 : 1);
  auto body = [&](int, int64_t first, int64_t last) {
    const I f = static_cast<I>(first), l = static_cast<I>(last);
    reinterpret_cast<dia_sm_body_fn<T, I>*>(kernel)(&f, &l, static_cast<const I*>(m), static_cast<const T*>(values),
                                                    static_cast<const I*>(stride), static_cast<const I*>(offsets),
                                                    nullptr, static_cast<T*>(b), static_cast<const I*>(ldb), &pos[0],
                                                    &pos[1], &pos[2], &pos[3]);
  };
  vek::core::run_ranges(r, body);
  return 0;
}

template <class I, class... A>
int dia_sm_run_value(char value, A... a) {
  switch (value) {
    case 's': return dia_sm_run<float, I>(a...);
    case 'd': return dia_sm_run<double, I>(a...);
    case 'c': return dia_sm_run<vek_complex8, I>(a...);
    case 'z': return dia_sm_run<vek_complex16, I>(a...);
    default: return -1;
  }
}

}  // namespace

CORE_API int vek_core_spblas_dia_sm_run(void* search, void* kernel, char value, int index_bits, int thread_count,
                                        int unit, const void* m, const void* nrhs, const void* values,
                                        const void* diagonal_stride, const void* diagonal_offsets,
                                        const void* diagonal_count, void* b, const void* ldb) {
  if (index_bits == 64)
    return dia_sm_run_value<int64_t>(value, search, kernel, thread_count, unit, m, nrhs, values, diagonal_stride,
                                     diagonal_offsets, diagonal_count, b, ldb);
  if (index_bits == 32)
    return dia_sm_run_value<int32_t>(value, search, kernel, thread_count, unit, m, nrhs, values, diagonal_stride,
                                     diagonal_offsets, diagonal_count, b, ldb);
  return -1;
}
