// The stored cosines and sines of the small-length DFT codelets.
//
// cosine(P, m) and sine(P, m) are cos(2 pi m / P) and sin(2 pi m / P) for the factor lengths
// P = 3, 5, 7, 11, 13 (m = 1 .. (P - 1) / 2) and the twiddles of length 9 (m = 1, 2, 4), as the
// shortest decimals of the stored doubles. They are fixed values, not computed: 15 of them differ
// from the correctly rounded cosine or sine by up to five units in the last place (cosine(11, 3) is
// -0.142314838273285, the correctly rounded value -0.14231483827328514), and every output of the
// codelets depends on the stored value bit for bit. A float codelet stores the float nearest to the
// double (a single rounding of it). Each codelet module builds its own private constant objects
// (vectors or scalars, sines with the sign its arithmetic consumes) from these.
#pragma once

namespace vek::dft_small {

struct angle {
  int p, m;
  double cos, sin;
};

inline constexpr angle angles[] = {
    {3, 1, -0.5, 0.8660254037844386},
    {5, 1, 0.30901699437494745, 0.9510565162951535},
    {5, 2, -0.8090169943749473, 0.5877852522924732},
    {7, 1, 0.6234898018587336, 0.7818314824680298},
    {7, 2, -0.22252093395631434, 0.9749279121818236},
    {7, 3, -0.900968867902419, 0.43388373911755823},
    {9, 1, 0.766044443118978, 0.6427876096865394},
    {9, 2, 0.17364817766693036, 0.984807753012208},
    {9, 4, -0.9396926207859084, 0.3420201433256687},
    {11, 1, 0.8412535328311812, 0.5406408174555976},
    {11, 2, 0.41541501300188644, 0.9096319953545183},
    {11, 3, -0.142314838273285, 0.9898214418809328},
    {11, 4, -0.654860733945285, 0.7557495743542583},
    {11, 5, -0.9594929736144974, 0.28173255684142967},
    {13, 1, 0.8854560256532099, 0.4647231720437685},
    {13, 2, 0.5680647467311559, 0.8229838658936564},
    {13, 3, 0.120536680255323, 0.992708874098054},
    {13, 4, -0.35460488704253545, 0.9350162426854148},
    {13, 5, -0.7485107481711012, 0.6631226582407952},
    {13, 6, -0.970941817426052, 0.23931566428755768},
};

// The entry of (p, m); -1, and so a compile error at the use, for an angle that is not stored.
constexpr int angle_index(int p, int m) {
  for (int i = 0; i < static_cast<int>(sizeof angles / sizeof angles[0]); ++i)
    if (angles[i].p == p && angles[i].m == m) return i;
  return -1;
}
constexpr double cosine(int p, int m) { return angles[angle_index(p, m)].cos; }
constexpr double sine(int p, int m) { return angles[angle_index(p, m)].sin; }

// The scalar constants of the split and real codelets in precision R: the cosine and the negated
// sine (-sin, the sign their arithmetic consumes). Const variable templates: every module that
// includes this header holds its own copies.
template <class R, int P, int M>
constexpr R scalar_cos = static_cast<R>(cosine(P, M));
template <class R, int P, int M>
constexpr R scalar_nsin = -static_cast<R>(sine(P, M));

// The factor index of m in a symmetric-pair stage of odd length p: m mod p folded into 1 .. h,
// and whether the fold kept the sign (m mod p <= h) or reversed it.
constexpr int fold(int m, int p) { return m % p <= (p - 1) / 2 ? m % p : p - m % p; }
constexpr bool kept(int m, int p) { return m % p <= (p - 1) / 2; }

}  // namespace vek::dft_small
