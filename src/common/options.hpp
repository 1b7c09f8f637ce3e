// The option letters of the kernels' interfaces, decoded once at the entry.
//
// An entry reads each letter argument once, turns it into one of the enumerations below, and passes
// the enumeration down; nothing below an entry looks at a letter again. Only the first character
// counts, in either case: clearing bit 0x20 folds a lower-case letter onto its capital and moves
// no other byte onto a letter (the bytes that reach 'N' that way are exactly 'N' and 'n').
#pragma once

#include <cstdint>

#include "common/inline.hpp"

namespace vek::opt {

// The letter with bit 0x20 cleared; a signed char, so that bytes above 0x7f stay apart from the
// letters.
VEK_INLINE constexpr char fold(char c) { return static_cast<char>(static_cast<signed char>(c) & ~0x20); }
VEK_INLINE constexpr bool letter_is(char c, char capital) { return fold(c) == capital; }
VEK_INLINE bool letter_is(const char* p, char capital) { return letter_is(*p, capital); }

// ---- the BLAS letters ----

// op(A): as stored, transposed, conjugate transposed.
enum class trans : std::uint8_t { n, t, c };

// How a family reads the letters other than N: the rule belongs to the family, so the decoder
// takes it as a parameter.
enum class trans_rule : std::uint8_t {
  // N as stored, every other letter transposed: the real families, where the conjugate transpose
  // is the transpose.
  n_else_t,
  // N as stored, T transposed, every other letter (C included) conjugate transposed: the complex
  // families.
  n_t_else_c,
  // N as stored, C conjugate transposed, every other letter (T included) transposed: the complex
  // small-matrix products.
  n_c_else_t,
};

template <trans_rule Rule>
VEK_INLINE constexpr trans decode_trans(char c) {
  const char f = fold(c);
  if (f == 'N') return trans::n;
  if constexpr (Rule == trans_rule::n_else_t) {
    return trans::t;
  } else if constexpr (Rule == trans_rule::n_c_else_t) {
    return f == 'C' ? trans::c : trans::t;
  } else {
    return f == 'T' ? trans::t : trans::c;
  }
}
template <trans_rule Rule>
VEK_INLINE trans decode_trans(const char* p) {
  return decode_trans<Rule>(*p);
}
VEK_INLINE constexpr bool transposes(trans t) { return t != trans::n; }
VEK_INLINE constexpr bool conjugates(trans t) { return t == trans::c; }

// Side of the triangular operand: L left, every other letter right.
enum class side : std::uint8_t { left, right };
VEK_INLINE constexpr side decode_side(char c) { return fold(c) == 'L' ? side::left : side::right; }
VEK_INLINE side decode_side(const char* p) { return decode_side(*p); }

// Triangle: U upper, every other letter lower.
enum class uplo : std::uint8_t { upper, lower };
VEK_INLINE constexpr uplo decode_uplo(char c) { return fold(c) == 'U' ? uplo::upper : uplo::lower; }
VEK_INLINE uplo decode_uplo(const char* p) { return decode_uplo(*p); }

// Diagonal: U unit, every other letter non-unit.
enum class diag : std::uint8_t { non_unit, unit };
VEK_INLINE constexpr diag decode_diag(char c) { return fold(c) == 'U' ? diag::unit : diag::non_unit; }
VEK_INLINE diag decode_diag(const char* p) { return decode_diag(*p); }

// The rule of routines that test for the lower letter: L lower, every other letter upper.
VEK_INLINE constexpr uplo decode_uplo_l_else_u(char c) { return fold(c) == 'L' ? uplo::lower : uplo::upper; }
VEK_INLINE uplo decode_uplo_l_else_u(const char* p) { return decode_uplo_l_else_u(*p); }

// ---- the transposition family's letters ----

// B := alpha * op(A) with op one of: as stored, conjugated in place (R), transposed (T),
// conjugate transposed (C).
enum class matop : std::uint8_t { n, r, t, c };
VEK_INLINE constexpr bool transposes(matop o) { return o == matop::t || o == matop::c; }
VEK_INLINE constexpr bool conjugates(matop o) { return o == matop::r || o == matop::c; }

// N, T, R or C into out; false, out untouched, for any other letter (the entries refuse it).
// Real data read R as N and C as T.
template <bool Complex>
VEK_INLINE constexpr bool decode_matop(char c, matop& out) {
  switch (fold(c)) {
    case 'N': out = matop::n; return true;
    case 'T': out = matop::t; return true;
    case 'R': out = Complex ? matop::r : matop::n; return true;
    case 'C': out = Complex ? matop::c : matop::t; return true;
    default: return false;
  }
}

// Storage order of the transposition family: R row major, C column major, anything else refused.
enum class order : std::uint8_t { row, col };
VEK_INLINE constexpr bool decode_order(char c, order& out) {
  switch (fold(c)) {
    case 'R': out = order::row; return true;
    case 'C': out = order::col; return true;
    default: return false;
  }
}
// The addition entries' reading of the storage order: C column major, every other letter row major
// (nothing refused).
VEK_INLINE constexpr order decode_order_c_else_r(char c) { return fold(c) == 'C' ? order::col : order::row; }

}  // namespace vek::opt
