// Register-level pieces of the double-complex gemv kernels. One 16-byte register holds one
// double-complex value (re, im), or two doubles taken from neighbouring elements.
//
// Every lane does a scalar IEEE double operation, so a lane gives the bits of the same
// expression written in scalar code; nothing is fused.
#pragma once

#include <emmintrin.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "common/vek_types.hpp"

namespace vek::gemv_z {

using v2 = __m128d;
using c16 = vek_complex16;

inline std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline bool on16(const void* p) { return (addr(p) & 15) == 0; }

// ---- 8-byte parts at any address ----
// An element whose address is not a multiple of 8 holds misaligned doubles: its parts are moved
// as bytes, never through a double pointer.
inline double part(const c16* p, int which) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char*>(p) + 8 * which, 8);
  return v;
}
inline double re_of(const c16* p) { return part(p, 0); }
inline double im_of(const c16* p) { return part(p, 1); }
inline void set_part(c16* p, int which, double v) { std::memcpy(reinterpret_cast<char*>(p) + 8 * which, &v, 8); }

// A part duplicated into both lanes.
inline v2 dup_re(const c16* p) { return _mm_set1_pd(re_of(p)); }
inline v2 dup_im(const c16* p) { return _mm_set1_pd(im_of(p)); }
// (re, im) of an element read as two 8-byte parts.
inline v2 ld_halves(const c16* p) { return _mm_set_pd(im_of(p), re_of(p)); }

// ---- 16-byte accesses at multiples of 16 ----
inline v2 ld(const c16* p) { return _mm_load_pd(reinterpret_cast<const double*>(p)); }
inline void st(c16* p, v2 v) { _mm_store_pd(reinterpret_cast<double*>(p), v); }
// The aligned 16-byte block that starts at the imaginary part of p (p 8 bytes past a multiple of
// 16): (im of p, re of p + 1).
inline v2 ld_from_im(const c16* p) { return _mm_load_pd(reinterpret_cast<const double*>(p) + 1); }
inline void st_from_im(c16* p, v2 v) { _mm_store_pd(reinterpret_cast<double*>(p) + 1, v); }

// ---- lane arrangements ----
inline v2 swap(v2 v) { return _mm_shuffle_pd(v, v, 1); }          // (v1, v0)
inline v2 lo_of(v2 a, v2 b) { return _mm_unpacklo_pd(a, b); }     // (a0, b0)
inline v2 hi_of(v2 a, v2 b) { return _mm_unpackhi_pd(a, b); }     // (a1, b1)
inline double lane0(v2 v) { return _mm_cvtsd_f64(v); }
inline double lane1(v2 v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

inline v2 add(v2 a, v2 b) { return _mm_add_pd(a, b); }
inline v2 mul(v2 a, v2 b) { return _mm_mul_pd(a, b); }

// Prefetch into all cache levels, 192 bytes (12 rows) past the element p.
inline void prefetch_ahead(const c16* p) { _mm_prefetch(reinterpret_cast<const char*>(p) + 192, _MM_HINT_T0); }

// ---- compile-time loops ----
// Calls f(std::integral_constant<int, i>) for i = 0 .. N-1, so that register arrays indexed by i
// are resolved at compile time and stay in registers.
template <class F, int... I>
inline __attribute__((always_inline)) void static_for_impl(F&& f, std::integer_sequence<int, I...>) {
  (f(std::integral_constant<int, I>{}), ...);
}
template <int N, class F>
inline __attribute__((always_inline)) void static_for(F&& f) {
  static_for_impl(f, std::make_integer_sequence<int, N>{});
}

// alpha as its two parts, read once per column group.
struct scalar2 {
  double r, i;
};
inline scalar2 parts_of(const c16* p) { return scalar2{re_of(p), im_of(p)}; }

}  // namespace vek::gemv_z
