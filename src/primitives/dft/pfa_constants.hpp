// The constants of the prime-factor kernels, as exact binary literals.
//
// Odd radices p = 3, 5, 7, 11, 13: cos(2πk/p) and −sin(2πk/p) for k = 1 … (p − 1)/2. In double
// precision the radices 5 to 13 hold the correctly rounded cosine and sine of the argument 2πk/p as
// double arithmetic forms it (2·π rounded, times k, divided by p); radix 3 holds exactly −1/2 and the
// nearest double to −sin(2π/3). Even radices 6, 8 and 16 (the roots of their radix-2 split):
// cos(2πk/p) and −sin(2πk/p) for k = 0 … p/2 − 1, the nearest doubles. Single precision holds the
// nearest floats to the exact values throughout.
#pragma once

namespace vek::dft::pfa {

// The primary template is only declared, so using a precision and radix without a specialization
// stops the build. Radices 2 and 4 have none; the generic radices take their roots at run time
// from the stage's direct table. In the specializations c + i·s is the forward root exp(−2πik/p).
// An odd table starts at k = 1, so root k sits at index k − 1; an even table starts at k = 0, so
// root k sits at index k.
template <class R, int P>
struct radix_roots;

template <>
struct radix_roots<double, 3> {
  // Kept as an exact −1/2: a double-precision cos(2π/3) gives about −0.4999999999999998, because
  // its argument is already rounded.
  static constexpr double c[] = {-0x1.0000000000000p-1};
  static constexpr double s[] = {-0x1.bb67ae8584caap-1};
};

template <>
struct radix_roots<double, 5> {
  // The second entry ends in 4a7, while the double nearest to the exact cos(4π/5) ends in 4a8.
  // Regenerating the table from exact values would therefore change result bits.
  static constexpr double c[] = {0x1.3c6ef372fe950p-2, -0x1.9e3779b97f4a7p-1};
  // A product j·k above (p − 1)/2 folds back modulo p, and the sine then changes sign. For j = k =
  // 2, 4 folds to 5 − 4 = 1, so the cosine is c[0] and the sine term is −s[0].
  static constexpr double s[] = {-0x1.e6f0e134454ffp-1, -0x1.2cf2304755a5fp-1};
};

template <>
struct radix_roots<double, 7> {
  static constexpr double c[] = {0x1.3f3a0e28bedd2p-1, -0x1.c7b90e3024580p-3, -0x1.cd4bca9cb5c70p-1};
  static constexpr double s[] = {-0x1.904c37505de4bp-1, -0x1.f329c0558e969p-1, -0x1.bc4c04d71abc3p-2};
};

template <>
struct radix_roots<double, 11> {
  // The (p − 1)/2 = 5 entries cover all the nontrivial roots, since root 11 − k is the conjugate
  // of root k. For j = 3, k = 5, 15 mod 11 = 4 selects index 3 with no sign change.
  static constexpr double c[] = {0x1.aeb8c8764f0bap-1, 0x1.a9628d9c712b6p-2, -0x1.2375f640f44d6p-3,
                                 -0x1.4f49e7f775886p-1, -0x1.eb42a9bcd5057p-1};
  static constexpr double s[] = {-0x1.14cedf8bb580bp-1, -0x1.d1bb48eee2c13p-1, -0x1.fac9e043842f0p-1,
                                 -0x1.82f19bb3a28a1p-1, -0x1.207e7fd768dbfp-2};
};

template <>
struct radix_roots<double, 13> {
  static constexpr double c[] = {0x1.c55a7e00740e9p-1,  0x1.22d961ea7111ap-1,  0x1.edb7debaa3ed5p-4,
                                 -0x1.6b1d8b2365d9ep-2, -0x1.7f3ccd0032e0dp-1, -0x1.f11f493053d00p-1};
  static constexpr double s[] = {-0x1.dbe064267c47bp-2, -0x1.a55e242a4c3d2p-1, -0x1.fc44566966769p-1,
                                 -0x1.deba72ef20147p-1, -0x1.5384d024c2f84p-1, -0x1.ea1e54bc48dbcp-3};
};

template <>
struct radix_roots<double, 6> {
  // Three entries suffice for six roots, because root k + 3 is the negative of root k: root 4 is
  // −(c[1] + i·s[1]).
  static constexpr double c[] = {0x1.0000000000000p+0, 0x1.0000000000000p-1, -0x1.0000000000000p-1};
  static constexpr double s[] = {0x0.0p+0, -0x1.bb67ae8584caap-1, -0x1.bb67ae8584caap-1};
};

template <>
struct radix_roots<double, 8> {
  // The entry for k = 2, the quarter turn, is a tiny nonzero number of about 5.7e-62, where the
  // single table has an exact 0.
  static constexpr double c[] = {0x1.0000000000000p+0, 0x1.6a09e667f3bcdp-1, 0x1.77d4c76273645p-204,
                                 -0x1.6a09e667f3bcdp-1};
  static constexpr double s[] = {0x0.0p+0, -0x1.6a09e667f3bcdp-1, -0x1.0000000000000p+0, -0x1.6a09e667f3bcdp-1};
};

template <>
struct radix_roots<double, 16> {
  static constexpr double c[] = {0x1.0000000000000p+0,  0x1.d906bcf328d46p-1,   0x1.6a09e667f3bcdp-1,
                                 0x1.87de2a6aea963p-2,  0x1.77d4c76273645p-204, -0x1.87de2a6aea963p-2,
                                 -0x1.6a09e667f3bcdp-1, -0x1.d906bcf328d46p-1};
  // The sines mirror around k = 4, s[k] = s[8 − k] for k = 1 … 7, and repeat the cosines a quarter
  // turn on, s[k] = −c[4 − k] for k = 1 … 3. An edit to one value must keep its partners equal.
  static constexpr double s[] = {0x0.0p+0,
                                 -0x1.87de2a6aea963p-2,
                                 -0x1.6a09e667f3bcdp-1,
                                 -0x1.d906bcf328d46p-1,
                                 -0x1.0000000000000p+0,
                                 -0x1.d906bcf328d46p-1,
                                 -0x1.6a09e667f3bcdp-1,
                                 -0x1.87de2a6aea963p-2};
};

template <>
struct radix_roots<float, 3> {
  static constexpr float c[] = {-0x1.0000000000000p-1f};
  static constexpr float s[] = {-0x1.bb67ae0000000p-1f};
};

template <>
struct radix_roots<float, 5> {
  // A float keeps 23 fraction bits, so the sixth hex digit must be even: 9e3779b9… rounds to
  // 9e377a. Each literal is already a float value, and the f suffix avoids a narrowing from
  // double.
  static constexpr float c[] = {0x1.3c6ef40000000p-2f, -0x1.9e377a0000000p-1f};
  static constexpr float s[] = {-0x1.e6f0e20000000p-1f, -0x1.2cf2300000000p-1f};
};

template <>
struct radix_roots<float, 7> {
  static constexpr float c[] = {0x1.3f3a0e0000000p-1f, -0x1.c7b90e0000000p-3f, -0x1.cd4bca0000000p-1f};
  static constexpr float s[] = {-0x1.904c380000000p-1f, -0x1.f329c00000000p-1f, -0x1.bc4c040000000p-2f};
};

template <>
struct radix_roots<float, 11> {
  static constexpr float c[] = {0x1.aeb8c80000000p-1f, 0x1.a9628e0000000p-2f, -0x1.2375f60000000p-3f,
                                -0x1.4f49e80000000p-1f, -0x1.eb42aa0000000p-1f};
  static constexpr float s[] = {-0x1.14cee00000000p-1f, -0x1.d1bb480000000p-1f, -0x1.fac9e00000000p-1f,
                                -0x1.82f19c0000000p-1f, -0x1.207e800000000p-2f};
};

template <>
struct radix_roots<float, 13> {
  static constexpr float c[] = {0x1.c55a7e0000000p-1f,  0x1.22d9620000000p-1f,  0x1.edb7de0000000p-4f,
                                -0x1.6b1d8c0000000p-2f, -0x1.7f3cce0000000p-1f, -0x1.f11f4a0000000p-1f};
  static constexpr float s[] = {-0x1.dbe0640000000p-2f, -0x1.a55e240000000p-1f, -0x1.fc44560000000p-1f,
                                -0x1.deba720000000p-1f, -0x1.5384d00000000p-1f, -0x1.ea1e540000000p-3f};
};

template <>
struct radix_roots<float, 6> {
  static constexpr float c[] = {0x1.0000000000000p+0f, 0x1.0000000000000p-1f, -0x1.0000000000000p-1f};
  static constexpr float s[] = {0x0.0p+0f, -0x1.bb67ae0000000p-1f, -0x1.bb67ae0000000p-1f};
};

template <>
struct radix_roots<float, 8> {
  // Here the quarter turn is exactly (0, −1).
  static constexpr float c[] = {0x1.0000000000000p+0f, 0x1.6a09e60000000p-1f, 0x0.0p+0f, -0x1.6a09e60000000p-1f};
  static constexpr float s[] = {0x0.0p+0f, -0x1.6a09e60000000p-1f, -0x1.0000000000000p+0f, -0x1.6a09e60000000p-1f};
};

template <>
struct radix_roots<float, 16> {
  // Root k + 8 is the negative of root k, so an exponent such as 3·3 = 9 corresponds to index 1
  // with both parts negated.
  static constexpr float c[] = {
      0x1.0000000000000p+0f,  0x1.d906bc0000000p-1f,  0x1.6a09e60000000p-1f, 0x1.87de2a0000000p-2f, 0x0.0p+0f,
      -0x1.87de2a0000000p-2f, -0x1.6a09e60000000p-1f, -0x1.d906bc0000000p-1f};
  static constexpr float s[] = {0x0.0p+0f,
                                -0x1.87de2a0000000p-2f,
                                -0x1.6a09e60000000p-1f,
                                -0x1.d906bc0000000p-1f,
                                -0x1.0000000000000p+0f,
                                -0x1.d906bc0000000p-1f,
                                -0x1.6a09e60000000p-1f,
                                -0x1.87de2a0000000p-2f};
};

}  // namespace vek::dft::pfa
