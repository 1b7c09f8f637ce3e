// Small rules shared by the GEMM engines, their packers, kernels and plain routines.
#pragma once

#include <cstdint>

namespace vek {

// Option letters: 'N' and 'n' mean the operand as stored; every other letter the core passes ('T',
// 't', 'C', 'c') means its transpose (for real data the conjugate transpose is the transpose).
// Clearing bit 0x20 folds 'n' onto 'N' and moves no other letter there.
inline __attribute__((always_inline)) bool as_stored(const char* trans) { return (*trans & ~0x20) == 'N'; }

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
