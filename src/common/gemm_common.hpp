// Small rules shared by the GEMM engines, their packers, kernels and plain routines.
#pragma once

#include <cstdint>

#include "common/options.hpp"

namespace vek {

// The real GEMM's reading of an option letter: 'N' and 'n' the operand as stored, every other
// letter the core passes ('T', 't', 'C', 'c') its transpose (for real data the conjugate transpose
// is the transpose). Each entry decodes its letters once with it.
inline constexpr opt::trans_rule real_trans_rule = opt::trans_rule::n_else_t;
VEK_INLINE opt::trans decode_real_trans(const char* letter) { return opt::decode_trans<real_trans_rule>(letter); }
VEK_INLINE bool as_stored(opt::trans t) { return t == opt::trans::n; }

// x raised to q: the smallest multiple of q that is not below x (x itself when q divides it).
// Division truncates toward zero, so a negative x that q does not divide rounds toward zero,
// which is the multiple just above it. A step of 0 (a descriptor nothing was loaded into) leaves
// x as it is instead of dividing by zero.
constexpr std::int64_t raise_to(std::int64_t x, std::int64_t q) {
  if (q <= 0) return x;
  const std::int64_t whole = x / q;
  return (x % q > 0) ? (whole + 1) * q : whole * q;
}

// The depth raised to the next multiple of 4: the depth of every packed panel.
constexpr std::int64_t round_up4(std::int64_t k) { return (k + 3) & ~std::int64_t{3}; }

}  // namespace vek
