// Register-level pieces of the double-complex gemv kernels. One 16-byte register holds one
// double-complex value (re, im), or two doubles taken from neighbouring elements. The kernels use
// the vek::sse names; what is here reads the parts of an element and combines the sse names the
// way this family needs.
//
// Every lane does a scalar IEEE double operation, so a lane gives the bits of the same
// expression written in scalar code; nothing is fused.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::gemv_z {

using sse::d2;
using c16 = vek_complex16;

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool on16(const void* p) { return (addr(p) & 15) == 0; }

inline const double* dp(const c16* p) { return reinterpret_cast<const double*>(p); }
inline double* dp(c16* p) { return reinterpret_cast<double*>(p); }

// ---- 8-byte parts at any address ----
// An element whose address is not a multiple of 8 holds misaligned doubles: its parts are moved
// as bytes (vek::load_as), never through a double pointer.
inline double re_of(const c16* p) { return load_as<double>(p, 0); }
inline double im_of(const c16* p) { return load_as<double>(p, 1); }
inline void set_part(c16* p, int which, double v) { store_as<double>(p, which, v); }

// (re, im) of an element read as two 8-byte parts.
inline d2 load_parts(const c16* p) { return sse::set_lanes(re_of(p), im_of(p)); }

// The aligned 16-byte block that starts at the imaginary part of p (p 8 bytes past a multiple of
// 16): (im of p, re of p + 1).
inline d2 load_from_im(const c16* p) { return sse::load(dp(p) + 1); }
inline void store_from_im(c16* p, d2 v) { sse::store(dp(p) + 1, v); }

// The high lane as a scalar.
inline double high(d2 v) { return sse::low(sse::unpackhi(v, v)); }

// Prefetch into all cache levels, 192 bytes (12 rows) past the element p.
inline void prefetch_ahead(const c16* p) { sse::prefetch_t0_at(addr(p) + 192); }

// alpha as its two parts, read once per column group.
inline c16 parts_of(const c16* p) { return c16{re_of(p), im_of(p)}; }

}  // namespace vek::gemv_z
