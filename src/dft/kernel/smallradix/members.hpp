// The member list of the small-radix kernels: one line per length n = 2..64 with its method and
// two numbers. For the two-pass methods they are the shape keys of the passes in pass order
// (forms.hpp: the length, or the length plus 100 times a variant listed in VEK_SMALLRADIX_VARIANTS):
// twiddle P, Q runs Q transforms of length P, then P of length Q; prime_factor N1, N2 runs N2
// transforms of length N1, then N1 of length N2. For the Rader form the first number is the
// generator of the input order and the second the power q of its root (0 for the plain root); its
// inner transforms are the members of length p - 1. For the split Rader form (rader_split) the first
// number is the generator and the second the shape key of its half-spectrum form of the odd length q,
// p - 1 = 2q or 4q, or of the radix-2 half-spectrum form of length 16 (616; p = 17), or of the
// 40-point arrangement (640; p = 41). For the
// 9-point form the first number is the power q of the root whose arithmetic it follows. The kernels,
// the two tables and the tests' lists all come from it.
#pragma once

#define VEK_SMALLRADIX_MEMBERS(X)  \
  X(2, butterfly2, 0, 0)           \
  X(3, symmetric, 0, 0)            \
  X(4, radix4, 0, 0)               \
  X(5, symmetric, 0, 0)            \
  X(6, prime_factor, 2, 3)         \
  X(7, symmetric, 0, 0)            \
  X(8, twiddle, 2, 4)              \
  X(9, nine_point, 1, 0)           \
  X(10, prime_factor, 105, 2)      \
  X(11, symmetric, 0, 0)           \
  X(12, prime_factor, 3, 4)        \
  X(13, rader_split, 2, 3)         \
  X(14, prime_factor, 2, 7)        \
  X(15, prime_factor, 5, 3)        \
  X(16, twiddle, 4, 4)             \
  X(17, rader_split, 3, 616)       \
  X(18, prime_factor, 209, 2)      \
  X(19, rader_split, 2, 9)         \
  X(20, prime_factor, 5, 4)        \
  X(21, prime_factor, 7, 3)        \
  X(22, prime_factor, 11, 2)       \
  X(23, rader_split, 5, 11)        \
  X(24, prime_factor, 8, 3)        \
  X(25, twiddle, 5, 5)             \
  X(26, prime_factor, 213, 2)      \
  X(27, twiddle, 3, 9)             \
  X(28, prime_factor, 4, 7)        \
  X(29, rader_split, 2, 7)         \
  X(30, prime_factor, 2, 15)       \
  X(31, rader_split, 3, 215)       \
  X(32, twiddle, 8, 4)             \
  X(33, prime_factor, 11, 3)       \
  X(34, prime_factor, 2, 217)      \
  X(35, prime_factor, 105, 7)      \
  X(36, prime_factor, 4, 409)      \
  X(37, rader_split, 2, 9)         \
  X(38, prime_factor, 2, 219)      \
  X(39, prime_factor, 313, 3)      \
  X(40, prime_factor, 8, 5)        \
  X(41, rader_split, 6, 640)       \
  X(42, prime_factor, 2, 21)       \
  X(43, rader_split, 3, 21)        \
  X(44, prime_factor, 4, 11)       \
  X(45, prime_factor, 5, 509)      \
  X(46, prime_factor, 223, 2)      \
  X(47, rader_split, 5, 23)        \
  X(48, prime_factor, 16, 3)       \
  X(49, twiddle, 7, 7)             \
  X(50, prime_factor, 125, 2)      \
  X(51, prime_factor, 17, 3)       \
  X(52, prime_factor, 13, 4)       \
  X(53, rader_split, 2, 13)        \
  X(54, prime_factor, 2, 227)      \
  X(55, prime_factor, 11, 5)       \
  X(56, prime_factor, 7, 8)        \
  X(57, prime_factor, 319, 3)      \
  X(58, prime_factor, 29, 2)       \
  X(59, rader_split, 2, 29)        \
  X(60, prime_factor, 115, 4)      \
  X(61, rader_split, 2, 215)       \
  X(62, prime_factor, 231, 2)      \
  X(63, prime_factor, 7, 209)      \
  X(64, twiddle, 16, 4)

// The inner forms that differ from the kernel of their length, by shape key (length + 100·variant):
// 105 the 5-point mean-difference form (the first pass of 10 and 35); 107 the residue-split 7-point
// form (column 0 of 35's second pass); 115 the 15-point form with
// its 3-point pass first (the first pass of 60: 3, then 5, then 4); 209, 409 and 509 the 9-point
// form in the arithmetic of the root W^2 (the first pass of 18, the second of 63), W^4 (the second
// pass of 36) and W^5 (the second pass of 45), the roots of Good's numbering of those lengths;
// 213, 313, 217, 219, 319, 223 and 231 the Rader forms of 13, 17, 19, 23 and 31 with the root W^q of
// Good's numbering (q the hundreds: 26, 39, 34, 38, 57, 46 and 62; all the split form, their roots in
// VEK_SMALLRADIX_RADER_ROOTS, with the half-spectrum forms of their primes); 108 and 116 the stages of the
// Rader prime below; 227 the 27-point 3 × 9 form with the root W^2 (its
// rotations by multiples of 4 pi/27, the 9-point form in the arithmetic of W^2; the second pass of 54);
// 125 the 25-point 5 × 5 form of 50's halves, the mean-difference form on its rows and on column 0;
// 215 the 15-point half-spectrum form of the split Rader primes 31 and 61, its 3-point pass first;
// 616 the 16-point radix-2 half-spectrum form (radix2_parts.hpp), the stages of the split
// Rader form of 17; 640 the 40-point arrangement of the split Rader form of 41 (split_rader40_form in
// forms.hpp: the prime factors 5 · 8 forward, the mean-difference form first; the even bins 4 · 5,
// the odd bins by two 10-point transforms and the rotations by 2 pi m/40).
#define VEK_SMALLRADIX_VARIANTS(X)                                                                   \
  X(105, mean_difference5, 0, 0) X(115, prime_factor, 3, 5) X(209, nine_point, 2, 0) X(409, nine_point, 4, 0) \
  X(509, nine_point, 5, 0) X(213, rader_split, 2, 3) X(313, rader_split, 2, 3) X(217, rader_split, 3, 616) \
  X(219, rader_split, 2, 9) X(319, rader_split, 2, 9) X(223, rader_split, 5, 11) X(231, rader_split, 3, 215) X(108, twiddle, 4, 2) X(116, twiddle, 108, 2) \
  X(227, twiddle, 3, 209) X(125, twiddle, 105, 5) X(215, prime_factor, 3, 5) \
  X(616, radix2_half_spectrum, 0, 0) X(640, half_spectrum40, 105, 8) X(107, residue_split7, 0, 0)

// The stages of the complex-valued Rader form that differ from the member of length p - 1, as (p,
// forward stage, output stage): 17 the 16-point radix-2 decimation in time on both (116: two 8-point
// transforms of the even and the odd elements, each two 4-point transforms (108), then the radix-2
// joins; 17 and 34's 17-point pass now run the split form, the entry keeps the complex form whole).
#define VEK_SMALLRADIX_RADER_STAGES(X) \
  X(17, 116, 116)

// The split Rader shapes with a root W^R other than W, as (shape key, R).
#define VEK_SMALLRADIX_RADER_ROOTS(X) X(213, 2) X(313, 3) X(217, 2) X(219, 2) X(319, 3) X(223, 2) X(231, 2)

// The twiddle shapes with a root W^R other than W, as (shape key, R).
#define VEK_SMALLRADIX_TWIDDLE_ROOTS(X) X(227, 2)

// The shapes whose column 0 of the second pass takes another form, as (shape key, form key): the
// 15-point blocks of 60 run the mean-difference form on the row of 3-point sums, the 25-point halves
// of 50 on the column of the row sums; 35 runs the residue-split 7-point form on its column of the
// 5-point sums.
#define VEK_SMALLRADIX_COLUMN0(X) X(115, 105) X(125, 105) X(35, 107)


#include "dft/kernel/smallradix/forms.hpp"

namespace vek::dft::smallradix {
#define VEK_SMALLRADIX_PLAN(n, m, p, q)            \
  template <> struct plan<n> {                     \
    static constexpr method how = method::m;       \
    static constexpr int first = p, second = q;    \
  };
VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_PLAN)
VEK_SMALLRADIX_VARIANTS(VEK_SMALLRADIX_PLAN)
#undef VEK_SMALLRADIX_PLAN
// The options of a shape: one integer field or two of the trait named, for the shape key k.
#define VEK_SMALLRADIX_OPTION(trait, k, ...) \
  template <> struct trait<k> {              \
    static constexpr int __VA_ARGS__;        \
  };
#define VEK_SMALLRADIX_COLUMN0_OF(k, f) VEK_SMALLRADIX_OPTION(column0_of, k, key = f)
#define VEK_SMALLRADIX_STAGES_OF(p, f, o) VEK_SMALLRADIX_OPTION(rader_stages_of, p, forward = f, output = o)
#define VEK_SMALLRADIX_TWIDDLE_ROOT_OF(k, r) VEK_SMALLRADIX_OPTION(twiddle_root_of, k, power = r)
#define VEK_SMALLRADIX_RADER_ROOT_OF(k, r) VEK_SMALLRADIX_OPTION(rader_root_of, k, power = r)
VEK_SMALLRADIX_COLUMN0(VEK_SMALLRADIX_COLUMN0_OF)
VEK_SMALLRADIX_RADER_STAGES(VEK_SMALLRADIX_STAGES_OF)
VEK_SMALLRADIX_TWIDDLE_ROOTS(VEK_SMALLRADIX_TWIDDLE_ROOT_OF)
VEK_SMALLRADIX_RADER_ROOTS(VEK_SMALLRADIX_RADER_ROOT_OF)
#undef VEK_SMALLRADIX_COLUMN0_OF
#undef VEK_SMALLRADIX_STAGES_OF
#undef VEK_SMALLRADIX_TWIDDLE_ROOT_OF
#undef VEK_SMALLRADIX_RADER_ROOT_OF
#undef VEK_SMALLRADIX_OPTION
}  // namespace vek::dft::smallradix
