// The two-lane inner-product summation of the complex triangular kernels.
//
// An inner product of L terms t(0), ..., t(L-1), in increasing row order, is applied (added or
// subtracted) to a running value s. Its order depends on a decision address X (an element of A
// or B that the vector path reads aligned) and a minimum M (2, 4 or 8):
//   - L < M, or X not a multiple of 8 bytes: every term applied to s one at a time, t(0) first;
//   - else the peel h = 1 when X is 8 bytes past a 16-byte boundary, else 0; L < M + h: one at a
//     time as above;
//   - else t(0) applied to s first when h = 1; then two partial values u0 = s and u1 = +0 take
//     the next V = (L - h) - (L - h) mod M terms alternately (u0 the first, u1 the second, ...),
//     each applying its own terms one at a time; s = u0 + u1; the last L - h - V terms are
//     applied to s one at a time.
// The two partial values are the two lanes of one register in the vector form; M is the number
// of terms that one step of that form takes.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::ctri {

enum class sum_op { add, subtract };

template <sum_op Op, class C>
VEK_INLINE C apply(C s, C t) {
  if constexpr (Op == sum_op::add)
    return vek::add(s, t);
  else
    return vek::sub(s, t);
}

// term(j) gives t(j), j = 0 .. terms-1.
template <sum_op Op, class C, class Term>
VEK_INLINE C two_lane_sum(C s, Term term, i64 terms, std::uintptr_t x, i64 minimum) {
  bool plain = terms < minimum || x % 8 != 0;
  const i64 h = x % 16 == 8 ? 1 : 0;
  if (!plain) plain = terms < minimum + h;
  if (plain) {
    for (i64 j = 0; j < terms; ++j) s = apply<Op>(s, term(j));
    return s;
  }
  i64 j = 0;
  if (h == 1) s = apply<Op>(s, term(j++));
  const i64 v = (terms - h) - (terms - h) % minimum;
  C u0 = s, u1 = zero_of<C>();
  for (const i64 e = j + v; j < e; j += 2) {
    u0 = apply<Op>(u0, term(j));
    u1 = apply<Op>(u1, term(j + 1));
  }
  s = vek::add(u0, u1);
  for (; j < terms; ++j) s = apply<Op>(s, term(j));
  return s;
}

template <class T>
inline std::uintptr_t address_of(const T* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

}  // namespace vek::ctri

namespace vek::ctri {

// The four-partial-sum form of an inner product of L terms applied to s: L < 4 applies every term
// to s one at a time, t(0) first. Otherwise s0 = s and s1 = s2 = s3 = +0 take the first
// 4*floor(L/4) terms in turn (t(0) to s0, t(1) to s1, t(2) to s2, t(3) to s3, t(4) to s0, ...);
// s = ((s0 + s1) + s2) + s3; the last L mod 4 terms are applied to s one at a time.
template <sum_op Op, class C, class Term>
VEK_INLINE C four_partial_sum(C s, Term term, i64 terms) {
  if (terms < 4) {
    for (i64 j = 0; j < terms; ++j) s = apply<Op>(s, term(j));
    return s;
  }
  C p[4] = {s, zero_of<C>(), zero_of<C>(), zero_of<C>()};
  const i64 v = terms - terms % 4;
  i64 j = 0;
  for (; j < v; j += 4)
    for (int r = 0; r < 4; ++r) p[r] = apply<Op>(p[r], term(j + r));
  s = vek::add(vek::add(vek::add(p[0], p[1]), p[2]), p[3]);
  for (; j < terms; ++j) s = apply<Op>(s, term(j));
  return s;
}

}  // namespace vek::ctri
