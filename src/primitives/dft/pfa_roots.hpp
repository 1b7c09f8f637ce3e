// The roots of unity of the prime-factor kernels, as the butterflies read them: for an exponent
// q = 1 … p − 1, c(q) = cos(2πq/p) and s(q) = −sin(2πq/p). A dedicated odd radix folds q into
// 1 … (p − 1)/2 over the constants of pfa_constants.hpp (the sine negated above the fold, which is
// exact); a radix without kernels of its own reads its direct table (p complex roots
// exp(−2πi·q/p), then 2p entries 2·(u mod p)).
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft/pfa_constants.hpp"

namespace vek::dft::pfa {

template <class R, int P>
struct constant_roots {
  static constexpr int h = (P - 1) / 2;
  VEK_INLINE constexpr R c(int q) const { return radix_roots<R, P>::c[(q <= h ? q : P - q) - 1]; }
  VEK_INLINE constexpr R s(int q) const {
    const R v = radix_roots<R, P>::s[(q <= h ? q : P - q) - 1];
    return q <= h ? v : -v;
  }
};

template <class R>
struct table_roots {
  const complex_t<R>* root;
  const std::int32_t* index;
  explicit table_roots(const void* t, int q)
      : root(static_cast<const complex_t<R>*>(t)),
        index(reinterpret_cast<const std::int32_t*>(static_cast<const complex_t<R>*>(t) + q)) {}
  VEK_INLINE R c(int q) const { return root[q].re; }
  VEK_INLINE R s(int q) const { return root[q].im; }
};

// Runs body(roots) over the direct table t of radix p when p is 1 or more. A radix below 1 has no
// butterfly: the pass reads and writes nothing and does not address its table.
template <class R, class Body>
VEK_INLINE void with_table_roots(const void* t, int p, Body&& body) {
  if (p < 1) return;
  body(table_roots<R>(t, p));
}

}  // namespace vek::dft::pfa
