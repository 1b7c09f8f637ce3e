// The member list of the small-radix kernels: one line per length n = 2..64 with its method and,
// for the two-pass methods, the factors in pass order (twiddle P, Q: Q transforms of length P,
// then P of length Q; prime_factor N1, N2: N2 transforms of length N1, then N1 of length N2). The
// kernels, the two tables and the tests' lists all come from it.
//
// The odd primes from 13 on run the symmetric form of their length (a direct evaluation from the
// pair sums and differences).
#pragma once

#define VEK_SMALLRADIX_MEMBERS(X)  \
  X(2, butterfly2, 0, 0)           \
  X(3, symmetric, 0, 0)            \
  X(4, radix4, 0, 0)               \
  X(5, symmetric, 0, 0)            \
  X(6, prime_factor, 2, 3)         \
  X(7, symmetric, 0, 0)            \
  X(8, twiddle, 2, 4)              \
  X(9, twiddle, 3, 3)              \
  X(10, prime_factor, 2, 5)        \
  X(11, symmetric, 0, 0)           \
  X(12, prime_factor, 3, 4)        \
  X(13, symmetric, 0, 0)           \
  X(14, prime_factor, 2, 7)        \
  X(15, prime_factor, 3, 5)        \
  X(16, twiddle, 4, 4)             \
  X(17, symmetric, 0, 0)           \
  X(18, prime_factor, 2, 9)        \
  X(19, symmetric, 0, 0)           \
  X(20, prime_factor, 4, 5)        \
  X(21, prime_factor, 3, 7)        \
  X(22, prime_factor, 2, 11)       \
  X(23, symmetric, 0, 0)           \
  X(24, prime_factor, 3, 8)        \
  X(25, twiddle, 5, 5)             \
  X(26, prime_factor, 2, 13)       \
  X(27, twiddle, 3, 9)             \
  X(28, prime_factor, 4, 7)        \
  X(29, symmetric, 0, 0)           \
  X(30, prime_factor, 2, 15)       \
  X(31, symmetric, 0, 0)           \
  X(32, twiddle, 8, 4)             \
  X(33, prime_factor, 3, 11)       \
  X(34, prime_factor, 2, 17)       \
  X(35, prime_factor, 5, 7)        \
  X(36, prime_factor, 4, 9)        \
  X(37, symmetric, 0, 0)           \
  X(38, prime_factor, 2, 19)       \
  X(39, prime_factor, 3, 13)       \
  X(40, prime_factor, 5, 8)        \
  X(41, symmetric, 0, 0)           \
  X(42, prime_factor, 2, 21)       \
  X(43, symmetric, 0, 0)           \
  X(44, prime_factor, 4, 11)       \
  X(45, prime_factor, 5, 9)        \
  X(46, prime_factor, 2, 23)       \
  X(47, symmetric, 0, 0)           \
  X(48, prime_factor, 3, 16)       \
  X(49, twiddle, 7, 7)             \
  X(50, prime_factor, 2, 25)       \
  X(51, prime_factor, 3, 17)       \
  X(52, prime_factor, 4, 13)       \
  X(53, symmetric, 0, 0)           \
  X(54, prime_factor, 2, 27)       \
  X(55, prime_factor, 5, 11)       \
  X(56, prime_factor, 7, 8)        \
  X(57, prime_factor, 3, 19)       \
  X(58, prime_factor, 2, 29)       \
  X(59, symmetric, 0, 0)           \
  X(60, prime_factor, 3, 20)       \
  X(61, symmetric, 0, 0)           \
  X(62, prime_factor, 2, 31)       \
  X(63, prime_factor, 7, 9)        \
  X(64, twiddle, 8, 8)

#include "dft/kernel/smallradix/forms.hpp"

namespace vek::dft::smallradix {
#define VEK_SMALLRADIX_PLAN(n, m, p, q)            \
  template <> struct plan<n> {                     \
    static constexpr method how = method::m;       \
    static constexpr int first = p, second = q;    \
  };
VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_PLAN)
#undef VEK_SMALLRADIX_PLAN
}  // namespace vek::dft::smallradix
