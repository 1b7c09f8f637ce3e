// Forcing helpers inline and unrolling loops at compile time.
//
// The register kernels keep blocks of sums in arrays of vectors; an array stays in registers only
// when every index into it is a constant and every helper that touches it is inlined into the
// loop. VEK_INLINE marks such helpers (and the lambdas the kernels pass around), static_for turns
// a loop over a register array into straight-line code.
#pragma once

#include <type_traits>
#include <utility>

// A function that must be inlined into its caller: `VEK_INLINE V add(V, V);`. On a lambda, write
// VEK_INLINE_LAMBDA after the parameter list: `[&](int i) VEK_INLINE_LAMBDA { ... }`.
//
// The unoptimised sanitizer build (VEK_UNFORCED_INLINE) leaves these helpers as ordinary calls:
// forced into their callers there, every kernel became one function of thousands of instrumented
// stack slots, and its units compiled five to eight times slower for no check gained. Inlining
// changes no result (every operation is the same instruction on the same operands, nothing is
// contracted), so both builds compute the same bits.
#ifdef VEK_UNFORCED_INLINE
#define VEK_INLINE inline
#define VEK_INLINE_LAMBDA
#else
#define VEK_INLINE inline __attribute__((always_inline))
#define VEK_INLINE_LAMBDA __attribute__((always_inline))
#endif

namespace vek {

// Calls f(std::integral_constant<int, 0>{}) .. f(std::integral_constant<int, N - 1>{}) in that
// order. Each index is a constant expression inside f, so register arrays indexed by it are
// resolved at compile time.
template <int N, class F>
VEK_INLINE void static_for(F&& f) {
  [&]<int... I>(std::integer_sequence<int, I...>) VEK_INLINE_LAMBDA {
    (f(std::integral_constant<int, I>{}), ...);
  }(std::make_integer_sequence<int, N>{});
}

}  // namespace vek
