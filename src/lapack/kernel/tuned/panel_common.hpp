// What the panel kernels (names ending in _nb) share: the panel of uplo (upper: the last nb
// columns, rows 0..j; any other byte: the first nb columns, rows j..n-1), the alignment classes of
// their blocked paths, and the reproducibility question asked once per call.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/serv.h"
#include "common/vek_types.hpp"

namespace vek::lapack::tuned {

// 'U' or 'u' select the upper panel, every other byte the lower one (opt::decode_uplo's rule).
VEK_INLINE opt::uplo panel_triangle(const char* uplo) { return opt::decode_uplo(uplo); }

// Only the answer 1 lets a panel kernel take its blocked, alignment-dependent path.
VEK_INLINE bool blocked_allowed() { return vek_serv_cbwr_get(1) == 1; }

enum class align_class : std::uint8_t { aligned, offset, general };

// Class of arrays of 8-byte elements (double, single complex): an odd leading dimension gives the
// general class; otherwise all addresses 0 mod 16 the aligned class, all 8 mod 16 the offset
// class, anything else the general class. In the aligned class the element of row r lies on a
// multiple of 16 exactly when r is even, in the offset class when r is odd.
VEK_INLINE align_class class_of_8(i64 ld_parity_source, const void* p, const void* q, const void* r) {
  if (ld_parity_source & 1) return align_class::general;
  const auto m = [](const void* v) VEK_INLINE_LAMBDA { return reinterpret_cast<std::uintptr_t>(v) & 15u; };
  if (m(p) == 0 && m(q) == 0 && m(r) == 0) return align_class::aligned;
  if (m(p) == 8 && m(q) == 8 && m(r) == 8) return align_class::offset;
  return align_class::general;
}

// Class of arrays of 16-byte elements: aligned when every address is a multiple of 16.
VEK_INLINE align_class class_of_16(const void* p, const void* q, const void* r) {
  const auto m = [](const void* v) VEK_INLINE_LAMBDA { return reinterpret_cast<std::uintptr_t>(v) & 15u; };
  return (m(p) | m(q) | m(r)) == 0 ? align_class::aligned : align_class::general;
}

// Whether a row range starting at row `first` begins with a peeled row: in the aligned and offset
// classes, when that row's element does not lie on a multiple of 16.
VEK_INLINE bool peels(align_class c, i64 first) {
  if (c == align_class::aligned) return (first & 1) != 0;
  if (c == align_class::offset) return (first & 1) == 0;
  return false;
}

// nb beyond n would address columns before the matrix; it changes no defined result to clamp it.
VEK_INLINE i64 panel_width(i64 n, i64 nb) { return nb < n ? nb : n; }

}  // namespace vek::lapack::tuned
