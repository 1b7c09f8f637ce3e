// What the sparse-sparse kernels share: the two integer builds, the addressing of their row
// pointer arrays, positions and dense offsets in 64 bits, scratch byte counts with an overflow
// check, and the export macro that defines one routine for a value letter in both builds.
//
// Every routine is one function template over the value type T and the index type I of the build
// (std::int64_t for vek_spblas_qj_, std::int32_t for vek_spblas_lp64_qj_); a routine's source
// exports both builds of a value letter with one line:
//
//   VEK_SPSP(mcsr_notr, d)   // vek_spblas_qj_dmcsr_notr and vek_spblas_lp64_qj_dmcsr_notr
//
// Positions in the three-array CSR matrices are one-based: position p is element p - 1 of the
// values and column-index arrays. Every position, element number and dense offset is formed in 64
// bits in both builds; every integer stored keeps the build's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"
#include "spblas/kernel/default/converters/converters.hpp"

namespace vek::spsp {

using std::int64_t;
// Positions are 64-bit whatever the build: the conversions' widening.
using spconv::wide;

// A row-pointer array as a routine indexes it. The routines here index pointer arrays three ways:
// by the row's own number (slot r holds the end of row r, slot r - 1 its start), relative to the
// start of a range (slot l of local row l = r - range_first + 1), or from a caller's offset (a
// strip's rows within C). A view fixes the row that slot 0 belongs to, so every read and write
// names the row it means.
template <class I>
struct row_slots {
  I* slots;
  int64_t first_row;  // the row whose start slot is slots[0]

  // By the row's own number: slots[r - 1] starts row r.
  static row_slots absolute(I* p) { return {p, 1}; }
  // Relative to a range: slots[0] starts the range's first row.
  static row_slots relative(I* p, int64_t range_first) { return {p, range_first}; }

  // The slot that holds the start of row r, and the one that holds its end.
  I& start(int64_t r) const { return slots[r - first_row]; }
  I& end(int64_t r) const { return slots[r - first_row + 1]; }
};

// The same over a pointer array that is only read.
template <class I>
struct row_range {
  const I* slots;
  int64_t first_row;

  static row_range absolute(const I* p) { return {p, 1}; }
  static row_range relative(const I* p, int64_t range_first) { return {p, range_first}; }

  // One-based positions of the row: begin(r) .. stop(r) - 1.
  int64_t begin(int64_t r) const { return wide(slots[r - first_row]); }
  int64_t stop(int64_t r) const { return wide(slots[r - first_row + 1]); }
};

// Bytes of `entries` elements of `size` bytes each; false when the count does not fit in size_t
// (the caller reports that as an allocation it could not obtain). A negative count asks for none.
VEK_INLINE bool byte_count(int64_t entries, std::size_t size, std::size_t& bytes) {
  if (entries <= 0) {
    bytes = 0;
    return true;
  }
  if (static_cast<std::uint64_t>(entries) > std::numeric_limits<std::size_t>::max() / size) return false;
  bytes = static_cast<std::size_t>(entries) * size;
  return true;
}

// The alignment every work array of these routines is asked for with.
inline constexpr int work_alignment = 128;

// A work array of `entries` elements of type E, through a scratch guard: null when the byte count
// overflows (no request is made then) or the core refuses the block.
template <class E>
VEK_INLINE E* obtain(scratch& guard, int64_t entries) {
  std::size_t bytes = 0;
  if (!byte_count(entries, sizeof(E), bytes)) return nullptr;
  guard.adopt(vek_serv_allocate(bytes, work_alignment));
  return guard.as<E>();
}

// Sets e[0 .. n-1] to zero.
template <class E>
VEK_INLINE void clear(E* e, int64_t n) {
  for (int64_t i = 0; i < n; ++i) e[i] = E{};
}

// The capacity argument: a null address counts as a capacity of 0.
template <class I>
VEK_INLINE int64_t capacity_of(const I* capacity) {
  return capacity == nullptr ? 0 : wide(*capacity);
}

// How a routine's complex members take A's values: conjugated when asked, as stored otherwise.
// Real values pass through unchanged.
template <class T>
VEK_INLINE T conj_when(T a, bool conjugate) {
  if constexpr (is_complex_v<T>) return conjugate ? vek::conj(a) : a;
  else return a;
}

}  // namespace vek::spsp

#define VEK_SPSP_VALUE_s float
#define VEK_SPSP_VALUE_d double
#define VEK_SPSP_VALUE_c vek_complex8
#define VEK_SPSP_VALUE_z vek_complex16

// VEK_SPSP_PARAMS_<routine>(T, I) and VEK_SPSP_ARGS_<routine> are defined by each routine's source
// before its export lines.
#define VEK_SPSP_ONE(name, I, routine, t)                                       \
  VEK_API void name(VEK_SPSP_PARAMS_##routine(VEK_SPSP_VALUE_##t, I)) {          \
    ::vek::spsp::routine<VEK_SPSP_VALUE_##t, I>(VEK_SPSP_ARGS_##routine);        \
  }
// Both builds of routine for value letter t: vek_spblas_qj_<t><routine> (64-bit integers) and
// vek_spblas_lp64_qj_<t><routine> (32-bit).
#define VEK_SPSP(routine, t)                                                    \
  VEK_SPSP_ONE(vek_spblas_qj_##t##routine, std::int64_t, routine, t)            \
  VEK_SPSP_ONE(vek_spblas_lp64_qj_##t##routine, std::int32_t, routine, t)
// All four value letters of a routine.
#define VEK_SPSP_ALL(routine) VEK_SPSP(routine, s) VEK_SPSP(routine, d) VEK_SPSP(routine, c) VEK_SPSP(routine, z)
