// The small-radix DFT forms: one template per method, over the length, the direction and the
// arithmetic the form runs in.
//
// Every form transforms an array v[0..n-1] of complex values in place, natural order in and out,
// computing y_j = sum_k v_k W^(jk) with W = exp(-2 pi i/n) (forward) or exp(+2 pi i/n) (inverse),
// unnormalised. The arithmetic A supplies the only operations a form may use, each one rounding at
// most once:
//   A::add(a, b), A::sub(a, b)   complex sum and difference;
//   A::mulc(v, c)                v times the real constant c (the pair (c, c));
//   A::mul_ic(v, c)              i·c·v: the halves of v exchanged, times the pair (-c, c);
//   A::times_i(v)                i·v: the halves exchanged, the new real half negated (exact);
//   A::neg(v)                    -v (exact).
// No complex product of two computed values occurs and every multiplier is a constant. The forward
// and the inverse form of a length are one dataflow: only the sign with which each i-term enters
// differs, so inverse(x) = conj(forward(conj(x))) bit for bit; where no twiddle stage and no
// complex-valued Rader form is involved (the radix-2, 4-point, symmetric, mean-difference, 9-point and
// split Rader forms and the prime-factor forms over them), inverse(x)[j] = forward(x)[(n - j) mod n]
// bit for bit as well.
//
// The methods:
// - butterfly2: y_0 = a_0 + a_1, y_1 = a_0 - a_1.
// - radix4: u = a0 + a2, v = a0 - a2, w = a1 + a3, t = a1 - a3; y0 = u + w, y2 = u - w,
//   y1 = v -/+ i·t, y3 = v +/- i·t (forward/inverse).
// - symmetric (odd p, m = (p-1)/2): t_k = a_k + a_(p-k), d_k = a_k - a_(p-k); y_0 = a_0 + (t_1 + ... +
//   t_m); C_j = a_0 + sum_k cos(2 pi jk/p)·t_k and S_j = sum_k sin(2 pi jk/p)·d_k, summed in k order,
//   each coefficient a stored magnitude whose sign picks the addition or the subtraction; i·S_j is
//   formed once; forward y_j = C_j - i·S_j, y_(p-j) = C_j + i·S_j (inverse the other way round).
//   Cost m² + m² constant products and 2m² + 4m additions.
// - mean_difference5: the 5-point form with the cosine parts through the mean and the half
//   difference of the two cosines (mean_difference5_form below).
// - residue_split7: the 7-point Rader form split over the quadratic residues 1, 2, 4 and the
//   non-residues 6, 5, 3 (residue_split7_form below); the DC column of 35.
// - nine_point<q> (q = 1, 2, 4, 5, coprime to 9): the 3 × 3 form with the root w = W^q, in split
//   evaluation. For r = 0, 1, 2 the 3-point form on (a_r, a_(r+3), a_(r+6)): u_r = a_(r+3) + a_(r+6),
//   s_r = a_r + u_r, T_r = a_r - 1/2·u_r, U_r = sqrt(3)/2·(a_(r+3) - a_(r+6)); its output 1 with root w^3
//   is T_r - i·e·U_r, e = +1 for q = 1 mod 3, -1 otherwise. The sums give the outputs 0, 3, 6 of w
//   (y_0 = s_0 + (s_1 + s_2), the pair from s_0 - 1/2·(s_1 + s_2) and i·sqrt(3)/2·(s_1 - s_2)). Output 1
//   of group r = 1, 2 is rotated by w^r as a pair of real-coefficient parts, P_r = cos·T_r - e·sin·U_r,
//   Q_r = sin·T_r + e·cos·U_r (angle 2 pi·q·r/9; P_0 = T_0, Q_0 = e·U_0); the outputs 2 of the groups
//   are never rotated. With g = P_1 + P_2, h = Q_1 + Q_2, f_P = sqrt(3)/2·(P_1 - P_2), f_Q likewise, the
//   pairs of w-frequencies 1, 4, 7 have the cosine parts P_0 + g, P_0 - 1/2·g -/+ e·f_Q and the sine
//   parts Q_0 + h, Q_0 - 1/2·h +/- e·f_P. Output J of the root w is the plain output q·J mod 9, where it
//   is stored: the form computes the plain transform in the arithmetic of its root (so a prime-factor
//   map that numbers its output by Good's map with this rotated root, and one that numbers it by the
//   Chinese-remainder map with the plain 9-point transform, give the same bits). Twenty constant
//   products and forty additions; the constants do not depend on the direction, so the forward and the
//   inverse form are mirror images bit for bit.
// - twiddle<P, Q> (n = P·Q): Q transforms of length P over v[b + Q·a] (a = 0..P-1), the result k1 of
//   group b rotated by W_n^(b·k1) (a pair rotation c·v -/+ i·s·v; the quarter and half turns exactly,
//   by i and by a sign; the odd multiples of pi/4 with the one product c·v, its halves exchanged
//   for the i-term; c and s the shape's stored twiddle magnitudes where it has them, stored_twiddles),
//   then P transforms of length Q over b; result (k1, k2) is y[k1 + P·k2].
//   With the root W^R (twiddle_root_of, R prime to n) the same steps run for that root: frequency
//   k1 of a first-pass transform is its plain output R·k1 mod P, the rotations are by W_n^(R·b·k1),
//   and result (k1, k2) is the plain output R·(k1 + P·k2) mod n, where it is stored. Column 0 of
//   the second pass (the unrotated first-pass sums) may take another form (column0_of).
// - prime_factor<N1, N2> (coprime): group m2 holds v at (N2·m1 + N1·m2) mod n (Good's map), N2
//   transforms of length N1 with the plain root, then N1 transforms of length N2; result (k1, k2)
//   lands on the index congruent to k1 mod N1 and to k2 mod N2 (the Chinese-remainder map). No
//   twiddle factor. A shape may run column 0 of the second pass (the sums of the first) with another
//   form of the second length than the other columns (column0_of).
// - rader<g> (prime p, N = p - 1, g a primitive root mod p): a_q = v at g^q mod p; A = the length-N
//   form of a in the kernel's direction; y_0 = v_0 + A_0; the bins are multiplied by the Rader
//   constants, D_0 = v_0 - (1/N)·A_0 (the shared first element folded into the zero bin) and
//   D_k = Re G_k·A_k -/+ i·|Im G_k|·A_k (each one product by a real constant and one by i·c, the
//   sign of Im G_k and the direction choosing the addition or the subtraction; the inverse uses
//   conj(G_k)); B = the length-N form of D in the other direction; y at g^(-m) mod p is B_m. The
//   inner forms (the forward and the output stage) are the members of length N unless the prime
//   names others (rader_stages_of).
// - rader_split<g, q> (prime p, p - 1 = 2q or 4q, q odd): the Rader form in split evaluation
//   (split_rader_form below): real coefficients until the output pairs, forward stage and output
//   stage built from the direction-free half-spectrum forms of length q, the bins multiplied by the
//   magnitudes 2|Re G_k|, 2|Im G_k| and |G_L| with the signs of the rule, each output pair
//   E_m -/+ i·V_m formed with one exchange of halves. With the root W^R (rader_root_of) the same
//   steps run on the constants of that root; output j is the plain output R·j mod p, where it is stored.
// - rader_split<g, 616> (p = 17): the split Rader form in its radix-2 arrangement
//   (split_rader_radix2_form below): the 16-point radix-2 half-spectrum forms of
//   radix2_parts.hpp for the forward stage and the even bins, the odd bins by their own
//   radix-2 steps; i applied once per output pair. The rotated root as for rader_split.
// - rader_split<g, 640> (p = 41): the split Rader form in its 40-point arrangement
//   (split_rader40_form below): the prime factors 5 · 8 forward (the mean-difference parts, then the
//   8-point radix-2 half-spectrum forms), the even bins by 4 · 5, the odd bins by two 10-point
//   transforms joined by the rotations 2 pi m/40; i applied once per output pair.
// - rader<g, q>: the same form for the root W^q (the constants of that root, roots.hpp): its output
//   g^(-m) is the plain output q·g^(-m) mod p, where it is stored. A prime-factor pass that Good's map
//   numbers on both sides has the root W_p^q, q the other factor mod p; the form takes its arithmetic
//   and the Chinese-remainder map its places, which gives the same bits.
// Every Rader form takes its constants from rader_g_re, rader_g_im and rader_scaled: the fixed
// decimals of stored_raders where the shape (p and its root) has them (41, 43 and the passes of 34,
// 38 and 39), the generated constants of roots.hpp otherwise.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "dft/kernel/smallradix/radix2_parts.hpp"
#include "dft/kernel/smallradix/roots.hpp"

namespace vek::dft::smallradix {

enum class direction { forward, inverse };
enum class method {
  butterfly2,
  radix4,
  symmetric,
  mean_difference5,
  nine_point,
  twiddle,
  prime_factor,
  rader,
  rader_split,
  radix2_half_spectrum,
  half_spectrum40,
  residue_split7
};

// A shape key names a form: the length n for the form of the length's own kernel, n + 100·v for
// variant v of length n (an inner form a longer length uses in place of the kernel of length n).
constexpr int length_of(int key) { return key % 100; }

// The description of one shape: its method and, for the two-pass methods, the shape keys of its
// passes in pass order, for the Rader form its generator.
template <int K> struct plan;

// The stored cosine magnitudes and sines of the 3-, 5-, 7- and 11-point symmetric forms and of the
// rotations of the 9-point form, as fixed decimals: every output of these forms depends on the stored value bit for bit, and some lie an
// ulp or two from the nearest double (0.3090169943749474 for cos(2 pi/5)). Other odd lengths take
// the correctly rounded roots of roots.hpp.
struct stored_pair {
  int p, k;
  double cos_magnitude, sin;
};
inline constexpr stored_pair stored_pairs[] = {
    {3, 1, 0.5, 0.8660254037844386},
    {5, 1, 0.3090169943749474, 0.9510565162951535},
    {5, 2, 0.8090169943749475, 0.5877852522924731},
    {7, 1, 0.6234898018587335, 0.7818314824680298},
    {7, 2, 0.2225209339563144, 0.9749279121818236},
    {7, 3, 0.9009688679024191, 0.4338837391175581},
    {11, 1, 0.8412535328311812, 0.5406408174555976},
    {11, 2, 0.4154150130018864, 0.9096319953545184},
    {11, 3, 0.14231483827328514, 0.9898214418809327},
    {11, 4, 0.6548607339452851, 0.7557495743542583},
    {11, 5, 0.9594929736144974, 0.28173255684142967},
    // The rotations of the 9-point form (40, 80 and 160 degrees); the stored cos(4 pi/9) lies one unit in
    // the last place below the nearest double, sin(2 pi/9) and cos(2 pi/9) one unit from it.
    {9, 1, 0.7660444431189781, 0.6427876096865393},
    {9, 2, 0.17364817766693033, 0.984807753012208},
    {9, 4, 0.9396926207859084, 0.3420201433256687},
};

constexpr int stored_index(int p, int k) {
  for (int i = 0; i < int(sizeof(stored_pairs) / sizeof(stored_pairs[0])); ++i)
    if (stored_pairs[i].p == p && stored_pairs[i].k == k) return i;
  return -1;
}
// |cos(2 pi k/p)| and sin(2 pi k/p) of the symmetric form, k = 1..(p-1)/2.
constexpr double cos_magnitude(int p, int k) {
  const int i = stored_index(p, k);
  const double c = root_cos[p][k];
  return i >= 0 ? stored_pairs[i].cos_magnitude : (c < 0 ? -c : c);
}
constexpr double sine(int p, int k) {
  const int i = stored_index(p, k);
  return i >= 0 ? stored_pairs[i].sin : root_sin[p][k];
}
constexpr bool cos_negative(int p, int k) { return root_cos[p][k] < 0; }

// The stored twiddle magnitudes of the twiddle shapes whose rotations take fixed decimals, as
// (shape key, e, |cos|, |sin|) of the angle 2 pi e/n, n the length of the shape. A rotation by W_n^e
// takes the entry of its shape whose angle has the same magnitudes: e itself or n - e, for even n
// also n/2 -/+ e, and where 4 divides n the angles n/4 -/+ e with cosine and sine exchanged (so 32
// and 64 store the angles below pi/4 only); the signs are those of the exact cosine and sine
// (roots.hpp). Some lie a few units in the last place from the nearest double (sin(2 pi/27) three
// and a half above, sin(2 pi/49) eight above); the outputs of these lengths depend on them bit for
// bit. The angles no entry covers (the rotations of the second outputs of a first-pass transform
// beyond the first branches) and the other shapes take the correctly rounded roots.
struct stored_twiddle {
  int key, e;
  double cos_magnitude, sin_magnitude;
};
inline constexpr stored_twiddle stored_twiddles[] = {
    // 25 (5 x 5): the angles 2 pi k/25 of the first and second branch.
    {25, 1, 0.9685831611286312, 0.24868988716485485},
    {25, 2, 0.8763066800438636, 0.4817536741017153},
    {25, 3, 0.7289686274214116, 0.6845471059286886},
    {25, 4, 0.5358267949789967, 0.8443279255020151},
    {25, 6, 0.06279051952931337, 0.9980267284282716},
    {25, 8, 0.42577929156507266, 0.9048270524660196},
    // 27 (3 x 9): the angles 2 pi r/27, r = 1..8; 2 pi/9 and 4 pi/9 are the 9-point form's.
    {27, 1, 0.9730448705798238, 0.23061587074244028},
    {27, 2, 0.8936326403234123, 0.44879918020046217},
    {27, 3, cos_magnitude(9, 1), sine(9, 1)},
    {27, 4, 0.5971585917027862, 0.8021231927550437},
    {27, 5, 0.3960797660391568, 0.918216106880274},
    {27, 6, cos_magnitude(9, 2), sine(9, 2)},
    {27, 7, 0.05814482891047583, 0.9983081582712682},
    {27, 8, 0.2868032327110902, 0.9579895123154889},
    // 32 (8 x 4): pi/16, pi/8 and 3 pi/16 (sin(pi/16) one unit in the last place below the nearest).
    {32, 1, 0.9807852804032304, 0.19509032201612825},
    {32, 2, 0.9238795325112867, 0.3826834323650898},
    {32, 3, 0.8314696123025452, 0.5555702330196022},
    // 49 (7 x 7): the angles 2 pi e/49 of the first three branches.
    {49, 1, 0.9917900138232458, 0.12787716168450625},
    {49, 2, 0.9672948630390293, 0.2536545839095068},
    {49, 3, 0.9269167573460217, 0.37526700487937426},
    {49, 4, 0.8713187041233894, 0.49071755200393785},
    {49, 5, 0.8014136218679566, 0.598110530491216},
    {49, 6, 0.7183493500977276, 0.6956825506034864},
    {49, 8, 0.518392568310525, 0.8551427630053462},
    {49, 9, 0.40478334312239383, 0.9144126230158125},
    {49, 10, 0.28452758663103245, 0.9586678530366606},
    {49, 12, 0.03205157757165517, 0.9994862162006879},
    {49, 15, 0.34536505442130755, 0.9384684220497604},
    {49, 18, 0.6723008902613168, 0.7402779970753156},
    // 64 (16 x 4): 2 pi q/64, q = 1..7 (the sines of q = 2, 3 one unit in the last place below the
    // nearest).
    {64, 1, 0.9951847266721969, 0.0980171403295606},
    {64, 2, 0.9807852804032304, 0.19509032201612825},
    {64, 3, 0.9569403357322088, 0.29028467725446233},
    {64, 4, 0.9238795325112867, 0.3826834323650898},
    {64, 5, 0.881921264348355, 0.47139673682599764},
    {64, 6, 0.8314696123025452, 0.5555702330196022},
    {64, 7, 0.773010453362737, 0.6343932841636455},
    // The 25-point halves of 50 (125): the angles 2 pi m/50 of the columns 2 and 4, m = 4, 8, 12, 16,
    // 24, 32, whose magnitudes are those of m = 4, 8, 12, 9, 1, 7 (sin(2 pi 4/50) one unit above the
    // nearest, cos(2 pi 7/50) one below).
    {125, 2, 0.8763066800438636, 0.4817536741017153},
    {125, 4, 0.5358267949789967, 0.8443279255020151},
    {125, 6, 0.06279051952931337, 0.9980267284282716},
    {125, 8, 0.42577929156507266, 0.9048270524660196},
    {125, 12, 0.9921147013144779, 0.12533323356430426},
    {125, 16, 0.6374239897486896, 0.7705132427757893},
    // The 27-point pass of 54 with the root W^2 (227): the angles 4 pi r/27, r = 1..8, whose
    // magnitudes are those of 2 pi k/54 for k = 4, 8, 12, 11, 7, 3, 1, 5 (the cosines of k = 5, 11,
    // 12 and the sine of k = 7 one unit in the last place from the nearest double).
    {227, 2, 0.8936326403234123, 0.44879918020046217},
    {227, 4, 0.5971585917027862, 0.8021231927550437},
    {227, 6, 0.17364817766693033, 0.984807753012208},
    {227, 8, 0.2868032327110902, 0.9579895123154889},
    {227, 10, 0.6862416378687336, 0.7273736415730486},
    {227, 12, 0.9396926207859084, 0.3420201433256687},
    {227, 14, 0.993238357741943, 0.11609291412523023},
    {227, 16, 0.8354878114129365, 0.549508978070806},
};

constexpr bool congruent(int a, int b, int m) { return ((a - b) % m + m) % m == 0; }
// The entry of shape K covering W_n^e (n = length_of(K)), -1 for none; swapped: its cosine is the
// angle's sine magnitude and its sine the cosine's.
constexpr int stored_twiddle_index(int key, int e, bool swapped) {
  const int n = length_of(key), half = n % 2 == 0 ? n / 2 : n;
  for (int i = 0; i < int(sizeof(stored_twiddles) / sizeof(stored_twiddles[0])); ++i) {
    const int f = stored_twiddles[i].e;
    if (stored_twiddles[i].key != key) continue;
    const bool same = congruent(f, e, half) || congruent(f, -e, half);
    const bool exchanged = n % 4 == 0 && (congruent(f, n / 4 - e, half) || congruent(f, n / 4 + e, half));
    if (swapped ? exchanged : same) return i;
  }
  return -1;
}
// cos(2 pi e/n) and sin(2 pi e/n) of the rotations of shape K (n its length).
constexpr double twiddle_magnitude(int key, int e, bool of_cos) {
  const int i = stored_twiddle_index(key, e, false), j = stored_twiddle_index(key, e, true);
  if (i >= 0) return of_cos ? stored_twiddles[i].cos_magnitude : stored_twiddles[i].sin_magnitude;
  return of_cos ? stored_twiddles[j].sin_magnitude : stored_twiddles[j].cos_magnitude;
}
constexpr double twiddle_cos(int key, int e) {
  const double c = root_cos[length_of(key)][e];
  if (stored_twiddle_index(key, e, false) < 0 && stored_twiddle_index(key, e, true) < 0) return c;
  return c < 0 ? -twiddle_magnitude(key, e, true) : twiddle_magnitude(key, e, true);
}
constexpr double twiddle_sin(int key, int e) {
  const double s = root_sin[length_of(key)][e];
  if (stored_twiddle_index(key, e, false) < 0 && stored_twiddle_index(key, e, true) < 0) return s;
  return s < 0 ? -twiddle_magnitude(key, e, false) : twiddle_magnitude(key, e, false);
}

constexpr int inverse_mod(int a, int m) {
  for (int x = 1; x < m; ++x)
    if ((a * x) % m == 1) return x;
  return 0;
}

template <int N, direction D, class A> struct form;

// The form of shape K on v[0..length_of(K)-1].
template <int K, direction D, class A> VEK_INLINE void transform(typename A::value* v) { form<K, D, A>::run(v); }

// The i-term of the forward output j enters with a minus, of the inverse with a plus.
template <direction D, class A> VEK_INLINE typename A::value combine_first(typename A::value c, typename A::value is) {
  return D == direction::forward ? A::sub(c, is) : A::add(c, is);
}
template <direction D, class A> VEK_INLINE typename A::value combine_second(typename A::value c, typename A::value is) {
  return D == direction::forward ? A::add(c, is) : A::sub(c, is);
}

template <class A> struct butterfly2_form {
  using V = typename A::value;
  static VEK_INLINE void run(V* v) {
    const V a0 = v[0], a1 = v[1];
    v[0] = A::add(a0, a1);
    v[1] = A::sub(a0, a1);
  }
};

template <direction D, class A> struct radix4_form {
  using V = typename A::value;
  static VEK_INLINE void run(V* v) {
    const V u = A::add(v[0], v[2]), d = A::sub(v[0], v[2]);
    const V w = A::add(v[1], v[3]), t = A::sub(v[1], v[3]);
    const V it = A::times_i(t);
    v[0] = A::add(u, w);
    v[2] = A::sub(u, w);
    v[1] = combine_first<D, A>(d, it);
    v[3] = combine_second<D, A>(d, it);
  }
};

// The coefficient of t_k in C_j and of d_k in S_j: r = jk mod p names the stored constant, the
// sign of the cosine is its own, the sine is negative for r > m.
template <int P> constexpr int symmetric_reduced(int j, int k) {
  const int r = (j * k) % P;
  return r <= (P - 1) / 2 ? r : P - r;
}
template <int P> constexpr bool symmetric_sin_negative(int j, int k) { return (j * k) % P > (P - 1) / 2; }

// The cosine and sine parts of the symmetric form (its steps 2 and 3) from a_0 and the pair sums
// t[1..m] and differences d[1..m]: y_0 = a_0 + (t_1 + ... + t_m), C_j = a_0 + sum_k cos(2 pi jk/p)·t_k and
// S_j = sum_k sin(2 pi jk/p)·d_k (j = 1..m, into c[j] and s[j]), summed in k order, each coefficient a
// stored magnitude whose sign picks the addition or the subtraction.
// With SineElsewhere (p = 3 only) S_1 is d[1]: the factor sin(2 pi/3) is taken elsewhere, folded
// into the constants of the step that produces d[1] or of the one that uses S_1.
template <int P, class A, bool SineElsewhere = false>
VEK_INLINE void symmetric_parts(typename A::value a0, const typename A::value* t, const typename A::value* d,
                                typename A::value& y0, typename A::value* c, typename A::value* s) {
  using V = typename A::value;
  constexpr int m = (P - 1) / 2;
  static_assert(!SineElsewhere || P == 3, "only the 3-point parts leave their one sine factor elsewhere");
  V sum_t = t[1];
  static_for<m - 1>([&](auto i) VEK_INLINE_LAMBDA { sum_t = A::add(sum_t, t[decltype(i)::value + 2]); });
  y0 = A::add(a0, sum_t);
  static_for<m>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(jj)::value + 1;
    V cj = a0;
    static_for<m>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      constexpr int r = symmetric_reduced<P>(j, k);
      const V p = A::mulc(t[k], cos_magnitude(P, r));
      cj = cos_negative(P, r) ? A::sub(cj, p) : A::add(cj, p);
    });
    V sj = SineElsewhere ? d[1] : A::mulc(d[1], sine(P, symmetric_reduced<P>(j, 1)));  // r = j <= m: positive
    static_for<m - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 2;
      constexpr int r = symmetric_reduced<P>(j, k);
      const V p = A::mulc(d[k], sine(P, r));
      sj = symmetric_sin_negative<P>(j, k) ? A::sub(sj, p) : A::add(sj, p);
    });
    c[j] = cj;
    s[j] = sj;
  });
}

template <int P, direction D, class A> struct symmetric_form {
  using V = typename A::value;
  static constexpr int m = (P - 1) / 2;
  static VEK_INLINE void run(V* v) {
    V t[m + 1], d[m + 1], c[m + 1], s[m + 1];
    static_for<m>([&](auto i) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(i)::value + 1;
      t[k] = A::add(v[k], v[P - k]);
      d[k] = A::sub(v[k], v[P - k]);
    });
    symmetric_parts<P, A>(v[0], t, d, v[0], c, s);
    static_for<m>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value + 1;
      const V is = A::times_i(s[j]);
      v[j] = combine_first<D, A>(c[j], is);
      v[P - j] = combine_second<D, A>(c[j], is);
    });
  }
};

// The 5-point mean-difference form: the cosine parts through the mean of the two cosines,
// cos(2 pi/5) = -1/4 + sqrt(5)/4 and cos(4 pi/5) = -1/4 - sqrt(5)/4, so a constant input cancels
// exactly and the cosine side takes two products instead of four:
//   t1 = a1 + a4, t2 = a2 + a3, e1 = a1 - a4, e2 = a2 - a3; s = t1 + t2; y0 = a0 + s;
//   m = a0 - 0.25·s; h = sqrt(5)/4·(t1 - t2); A1 = m + h, A2 = m - h;
//   B1 = sin(2 pi/5)·e1 + sin(4 pi/5)·e2, B2 = sin(4 pi/5)·e1 - sin(2 pi/5)·e2;
//   forward y1 = A1 - i·B1, y4 = A1 + i·B1, y2 = A2 - i·B2, y3 = A2 + i·B2 (inverse the other way).
// Its steps from the pair sums t1, t2 and differences e1, e2 to y0 and the parts A1, B1, A2, B2, the
// factor i left to the caller (six products, eight additions).
template <class A> struct mean_difference5_parts {
  using V = typename A::value;
  static constexpr double quarter = 0.25, half_root5 = 0.5590169943749475;
  static constexpr double sin1 = 0.9510565162951535, sin2 = 0.5877852522924731;
  static VEK_INLINE void run(V a0, V t1, V t2, V e1, V e2, V& y0, V& c1, V& b1, V& c2, V& b2) {
    const V s = A::add(t1, t2);
    y0 = A::add(a0, s);
    const V m = A::sub(a0, A::mulc(s, quarter));
    const V h = A::mulc(A::sub(t1, t2), half_root5);
    c1 = A::add(m, h), c2 = A::sub(m, h);
    b1 = A::add(A::mulc(e1, sin1), A::mulc(e2, sin2));
    b2 = A::sub(A::mulc(e1, sin2), A::mulc(e2, sin1));
  }
};

template <direction D, class A> struct mean_difference5_form {
  using V = typename A::value;
  using parts = mean_difference5_parts<A>;
  static constexpr double quarter = parts::quarter, half_root5 = parts::half_root5;
  static constexpr double sin1 = parts::sin1, sin2 = parts::sin2;
  static VEK_INLINE void run(V* v) {
    const V t1 = A::add(v[1], v[4]), t2 = A::add(v[2], v[3]);
    const V e1 = A::sub(v[1], v[4]), e2 = A::sub(v[2], v[3]);
    V c1, b1, c2, b2;
    parts::run(v[0], t1, t2, e1, e2, v[0], c1, b1, c2, b2);
    const V ib1 = A::times_i(b1), ib2 = A::times_i(b2);
    v[1] = combine_first<D, A>(c1, ib1);
    v[4] = combine_second<D, A>(c1, ib1);
    v[2] = combine_first<D, A>(c2, ib2);
    v[3] = combine_second<D, A>(c2, ib2);
  }
};

// The 7-point Rader form split over the quadratic residues of 7: the length-6 cyclic convolution of
// Rader's method becomes two of length 3, one on the pair sums with the cosines and one on the pair
// differences with the sines, each by 3-point steps whose inverse factors 2 and sqrt(3) are folded into
// the constants.
// 1. The halves of the 3-point transforms of the residue triple (v_1, v_2, v_4) and the non-residue
//    triple (v_6, v_5, v_3), (w_0, w_1, w_2) each: u = w_1 + w_2, sigma = w_0 + u,
//    rho = w_0 - 1/2·u, tau = sqrt(3)/2·(w_1 - w_2).
// 2. y_0 = (sigma_R + sigma_N) + v_0; base = v_0 - 1/6·(sigma_R + sigma_N), e = sqrt(7)/6·(sigma_R - sigma_N).
// 3. alpha = rho_R + rho_N, beta = tau_R + tau_N, alpha' = rho_R - rho_N, beta' = tau_R - tau_N.
// 4. P_a = g1·alpha + g2·beta, P_b = g3·alpha - g4·beta, P_c = m1·alpha' - m2·beta',
//    P_d = m3·alpha' + m4·beta' (the Rader constants of the root W^5 as stored decimals, below).
// 5. Cosine parts C_2 = base - P_a, C_1 = (base + 1/2·P_a) + P_b, C_3 = (base + 1/2·P_a) - P_b; sine
//    parts S_2 = P_c + e, S_1 = (e - 1/2·P_c) + P_d, S_3 = P_d - (e - 1/2·P_c).
// 6. Forward y_j = C_j - i·S_j, y_(7-j) = C_j + i·S_j, j = 1, 2, 3 (the inverse the other way round).
// Sixteen constant products and 34 additions; everything but step 6's sign is shared by the two
// directions, so the forward and the inverse form are mirror images bit for bit.
template <direction D, class A> struct residue_split7_form {
  using V = typename A::value;
  static constexpr double half = 0.5, root3_half = 0.8660254037844386;
  static constexpr double sixth = 0.16666666666666666, root7_sixth = 0.44095855184409843;
  // g1 = -cos(4 pi/7) - 1/6, g2 = q(c), g3 = sqrt(3)/2·q(c), g4 = -sqrt(3)/2·p(c) and m1 = p(s),
  // m2 = q(s), m3 = sqrt(3)/2·q(s), m4 = sqrt(3)/2·p(s), with c and s the cosines and sines of
  // 2 pi/7, 4 pi/7, 8 pi/7, p(w) = (2 w_1 - w_0 - w_2)/3 and q(w) = (w_0 - w_2)/sqrt(3).
  static constexpr double g1 = 0.05585426728964752, g2 = 0.8801466233550601, g3 = 0.7622293348805761,
                          g4 = 0.048371214382600954;
  static constexpr double m1 = 0.5339693603377251, m2 = 0.7018935104403645, m3 = 0.6078576107927938,
                          m4 = 0.4624310308949968;
  static VEK_INLINE void triple(V w0, V w1, V w2, V& sigma, V& rho, V& tau) {
    const V u = A::add(w1, w2);
    sigma = A::add(w0, u);
    rho = A::sub(w0, A::mulc(u, half));
    tau = A::mulc(A::sub(w1, w2), root3_half);
  }
  static VEK_INLINE void run(V* v) {
    V sr, rr, tr, sn, rn, tn;
    triple(v[1], v[2], v[4], sr, rr, tr);
    triple(v[6], v[5], v[3], sn, rn, tn);
    const V x0 = v[0], sum = A::add(sr, sn);
    v[0] = A::add(sum, x0);
    const V base = A::sub(x0, A::mulc(sum, sixth)), e = A::mulc(A::sub(sr, sn), root7_sixth);
    const V alpha = A::add(rr, rn), beta = A::add(tr, tn), alpha_d = A::sub(rr, rn), beta_d = A::sub(tr, tn);
    const V pa = A::add(A::mulc(alpha, g1), A::mulc(beta, g2)), pb = A::sub(A::mulc(alpha, g3), A::mulc(beta, g4));
    const V pc = A::sub(A::mulc(alpha_d, m1), A::mulc(beta_d, m2)), pd = A::add(A::mulc(alpha_d, m3), A::mulc(beta_d, m4));
    const V h = A::add(base, A::mulc(pa, half)), f = A::sub(e, A::mulc(pc, half));
    const V c1 = A::add(h, pb), c2 = A::sub(base, pa), c3 = A::sub(h, pb);
    const V is1 = A::times_i(A::add(f, pd)), is2 = A::times_i(A::add(pc, e)), is3 = A::times_i(A::sub(pd, f));
    v[1] = combine_first<D, A>(c1, is1);
    v[6] = combine_second<D, A>(c1, is1);
    v[2] = combine_first<D, A>(c2, is2);
    v[5] = combine_second<D, A>(c2, is2);
    v[3] = combine_first<D, A>(c3, is3);
    v[4] = combine_second<D, A>(c3, is3);
  }
};

// c1·x + c2·y from the stored magnitudes |c1| and |c2|, the signs chosen by the addition, the
// subtraction or an exact negation of the sum.
template <class A>
VEK_INLINE typename A::value signed_sum(typename A::value x, double c1, bool neg1, typename A::value y, double c2,
                                        bool neg2) {
  const typename A::value p = A::mulc(x, c1), r = A::mulc(y, c2);
  if (!neg1) return neg2 ? A::sub(p, r) : A::add(p, r);
  return neg2 ? A::neg(A::add(p, r)) : A::sub(r, p);
}

constexpr double magnitude(double x) { return x < 0 ? -x : x; }

// The products of bin k of a split Rader form, R_k = 2 Re G_k·P_k + 2 Im G_k·Q_k and
// S_k = 2 Im G_k·P_k - 2 Re G_k·Q_k: re and im are Re G_k and Im G_k (their signs choose the additions),
// r_re, r_im the magnitudes R_k's two products take and s_re, s_im those of S_k (2·|Re G_k| and
// 2·|Im G_k|, or their products with sin(pi/3)); Q_k enters negated with q_flip, and R_k and S_k are
// formed negated with r_neg and s_neg.
template <class A>
VEK_INLINE void rader_bin_products(typename A::value p, typename A::value q, double re, double im, double r_re,
                                   double r_im, double s_re, double s_im, bool q_flip, bool r_neg, bool s_neg,
                                   typename A::value& r, typename A::value& s) {
  r = signed_sum<A>(p, r_re, (re < 0) != r_neg, q, r_im, ((im < 0) != q_flip) != r_neg);
  s = signed_sum<A>(p, s_im, (im < 0) != s_neg, q, s_re, ((re > 0) != q_flip) != s_neg);
}

// The forward output pair (o, 9 - o) from the cosine part c and i times the sine part (forward
// y_o = c - i·s, y_(9-o) = c + i·s; the inverse the other way round).
template <direction D, class A>
VEK_INLINE void nine_pair(typename A::value* v, int o, typename A::value c, typename A::value is) {
  v[o] = combine_first<D, A>(c, is);
  v[(9 - o) % 9] = combine_second<D, A>(c, is);
}

template <int Q, direction D, class A> struct nine_point_form {
  using V = typename A::value;
  static_assert(Q % 3 != 0 && Q > 0 && Q < 9, "the root must be a primitive ninth root");
  static constexpr bool e_positive = Q % 3 == 1;
  static constexpr double half = 0.5;
  // The w-frequency J is the plain output Q·J mod 9.
  static constexpr int place(int j) { return (Q * j) % 9; }
  static constexpr int folded(int k) { return k <= 4 ? k : 9 - k; }
  static VEK_INLINE void run(V* v) {
    const double s3 = sine(3, 1);
    V sum[3], t[3], u[3];
    static_for<3>([&](auto rr) VEK_INLINE_LAMBDA {
      constexpr int r = decltype(rr)::value;
      const V w = A::add(v[r + 3], v[r + 6]);
      sum[r] = A::add(v[r], w);
      t[r] = A::sub(v[r], A::mulc(w, half));
      u[r] = A::mulc(A::sub(v[r + 3], v[r + 6]), s3);
    });
    // Outputs 0, 3, 6 of w from the sums.
    const V w12 = A::add(sum[1], sum[2]);
    const V m = A::sub(sum[0], A::mulc(w12, half));
    const V iv = A::mul_ic(A::sub(sum[1], sum[2]), s3);
    v[0] = A::add(sum[0], w12);
    // w-frequency 3: m - i·e·v.
    if constexpr (e_positive) nine_pair<D, A>(v, place(3), m, iv);
    else nine_pair<D, A>(v, place(6), m, iv);
    // Output 1 of the groups 1 and 2, rotated by w^r: (P_r, Q_r) with w^r·(T_r - i·e·U_r) = P_r - i·Q_r.
    V p[3], q[3];
    static_for<2>([&](auto rr) VEK_INLINE_LAMBDA {
      constexpr int r = decltype(rr)::value + 1;
      constexpr int k = (Q * r) % 9;
      constexpr double c = cos_magnitude(9, folded(k)), s = sine(9, folded(k));
      constexpr bool c_neg = cos_negative(9, k), s_neg = k > 4;
      // P = cos·T - e·sin·U, Q = sin·T + e·cos·U with the signs of cos, sin and e.
      p[r] = signed_sum<A>(t[r], c, c_neg, u[r], s, e_positive != s_neg);
      q[r] = signed_sum<A>(t[r], s, s_neg, u[r], c, e_positive == c_neg);
    });
    const V g = A::add(p[1], p[2]), h = A::add(q[1], q[2]);
    const V fp = A::mulc(A::sub(p[1], p[2]), s3), fq = A::mulc(A::sub(q[1], q[2]), s3);
    // w-frequency 1: cosine part T_0 + g, sine part e·U_0 + h.
    const V c1 = A::add(t[0], g);
    const V s1 = e_positive ? A::add(u[0], h) : A::sub(h, u[0]);
    nine_pair<D, A>(v, place(1), c1, A::times_i(s1));
    // w-frequencies 4 and 7: the 3-point parts across the groups.
    const V cm = A::sub(t[0], A::mulc(g, half));
    const V hm = A::mulc(h, half);
    const V sm = e_positive ? A::sub(u[0], hm) : A::neg(A::add(u[0], hm));
    const V c4 = e_positive ? A::sub(cm, fq) : A::add(cm, fq);
    const V c7 = e_positive ? A::add(cm, fq) : A::sub(cm, fq);
    const V s4 = e_positive ? A::add(sm, fp) : A::sub(sm, fp);
    const V s7 = e_positive ? A::sub(sm, fp) : A::add(sm, fp);
    nine_pair<D, A>(v, place(4), c4, A::times_i(s4));
    nine_pair<D, A>(v, place(7), c7, A::times_i(s7));
  }
};

// v·W_n^e, W_n = exp(-/+ 2 pi i/n), n the length of the twiddle shape K: the quarter and half turns
// exactly, otherwise the pair rotation c·v -/+ i·s·v with c = cos(2 pi e/n) and s = sin(2 pi e/n)
// (a negative sine flips the sum), the shape's stored values where it has them.
template <int K, int E, direction D, class A> VEK_INLINE typename A::value rotate(typename A::value v) {
  using V = typename A::value;
  constexpr int Nn = length_of(K);
  constexpr int e = E % Nn;
  if constexpr (e == 0) {
    return v;
  } else if constexpr (2 * e == Nn) {
    return A::neg(v);
  } else if constexpr (4 * e == Nn || 4 * e == 3 * Nn) {
    // forward W^(n/4) = -i, inverse +i; three quarters the other way round
    const V iv = A::times_i(v);
    return (D == direction::forward) == (4 * e == Nn) ? A::neg(iv) : iv;
  } else {
    constexpr double c = twiddle_cos(K, e), s = twiddle_sin(K, e);
    constexpr double s_magnitude = s > 0 ? s : -s;
    // The forward form subtracts i·s·v, the inverse adds it.
    constexpr bool subtract = (D == direction::forward) == (s > 0);
    const V cv = A::mulc(v, c);
    if constexpr (c == s_magnitude || c == -s_magnitude) {
      // |cos| = |sin| (the odd multiples of pi/4): i·|s|·v is the exchange of the halves of c·v,
      // negated when c < 0, so one product serves both terms; exchanging halves and negating are
      // exact, so the sum has the bits of the one with the separate product i·|s|·v.
      const V icv = A::times_i(cv);
      return subtract == (c > 0) ? A::sub(cv, icv) : A::add(cv, icv);
    } else {
      const V sv = A::mul_ic(v, s_magnitude);
      return subtract ? A::sub(cv, sv) : A::add(cv, sv);
    }
  }
}

// The shapes whose second pass takes another form on column 0 (the first-pass sums, complete
// complex values) than on the other columns: column0_of<K>::key names it, -1 for none.
template <int K> struct column0_of {
  static constexpr int key = -1;
};

// The root power of a twiddle shape K: 1, or the power R of W that Good's numbering of a longer
// length gives its pass (twiddle_root_of).
template <int K> struct twiddle_root_of {
  static constexpr int power = 1;
};

// The root power of a split Rader shape K: 1, or the power R of W that Good's numbering of a longer
// length gives its pass (rader_root_of).
template <int K> struct rader_root_of {
  static constexpr int power = 1;
};

template <int K, int KP, int KQ, int R, int K0, direction D, class A> struct twiddle_form {
  using V = typename A::value;
  static constexpr int P = length_of(KP), Q = length_of(KQ);
  static constexpr int n = P * Q;
  static_assert(length_of(K) == n, "the passes make up the shape's length");
  static_assert(R == 1 || inverse_mod(R % n, n) != 0, "the root must be primitive");
  static VEK_INLINE void run(V* v) {
    V w[Q][P];
    static_for<Q>([&](auto bb) VEK_INLINE_LAMBDA {
      constexpr int b = decltype(bb)::value;
      static_for<P>([&](auto aa) VEK_INLINE_LAMBDA { w[b][aa.value] = v[b + Q * aa.value]; });
      transform<KP, D, A>(w[b]);
      // Frequency k1 of the root W_P^R is the plain output R·k1 mod P.
      static_for<P>([&](auto kk) VEK_INLINE_LAMBDA {
        constexpr int k1 = decltype(kk)::value;
        w[b][(R * k1) % P] = rotate<K, R * b * k1, D, A>(w[b][(R * k1) % P]);
      });
    });
    static_for<P>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k1 = decltype(kk)::value;
      V col[Q];
      static_for<Q>([&](auto bb) VEK_INLINE_LAMBDA { col[bb.value] = w[bb.value][(R * k1) % P]; });
      if constexpr (k1 == 0 && K0 >= 0) {
        static_assert(length_of(K0) == Q, "column 0 takes a form of the second length");
        transform<K0, D, A>(col);
      } else {
        transform<KQ, D, A>(col);
      }
      static_for<Q>([&](auto kk2) VEK_INLINE_LAMBDA {
        constexpr int k2 = decltype(kk2)::value;
        v[(R * (k1 + P * k2)) % n] = col[(R * k2) % Q];
      });
    });
  }
};

template <int K1, int K2, int K0, direction D, class A> struct prime_factor_form {
  using V = typename A::value;
  static constexpr int N1 = length_of(K1), N2 = length_of(K2);
  static constexpr int n = N1 * N2;
  static_assert(inverse_mod(N1 % N2, N2) != 0 || N2 == 1, "factors must be coprime");
  // The index congruent to k1 mod N1 and k2 mod N2.
  static constexpr int crt(int k1, int k2) {
    const int e1 = N2 * inverse_mod(N2 % N1, N1);  // = 1 mod N1, 0 mod N2
    const int e2 = N1 * inverse_mod(N1 % N2, N2);  // = 0 mod N1, 1 mod N2
    return (k1 * e1 + k2 * e2) % n;
  }
  static VEK_INLINE void run(V* v) {
    V g[N2][N1];
    static_for<N2>([&](auto mm2) VEK_INLINE_LAMBDA {
      constexpr int m2 = decltype(mm2)::value;
      static_for<N1>([&](auto mm1) VEK_INLINE_LAMBDA { g[m2][mm1.value] = v[(N2 * mm1.value + N1 * m2) % n]; });
      transform<K1, D, A>(g[m2]);
    });
    static_for<N1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k1 = decltype(kk)::value;
      V col[N2];
      static_for<N2>([&](auto mm2) VEK_INLINE_LAMBDA { col[mm2.value] = g[mm2.value][k1]; });
      if constexpr (k1 == 0 && K0 >= 0) {
        static_assert(length_of(K0) == N2, "column 0 takes a form of the second length");
        transform<K0, D, A>(col);
      } else {
        transform<K2, D, A>(col);
      }
      static_for<N2>([&](auto k2) VEK_INLINE_LAMBDA { v[crt(k1, k2.value)] = col[k2.value]; });
    });
  }
};

constexpr int power_mod(int b, int e, int m) {
  int r = 1;
  for (int i = 0; i < e; ++i) r = (r * b) % m;
  return r;
}
constexpr direction other(direction d) { return d == direction::forward ? direction::inverse : direction::forward; }

// The row of the rotated Rader constants of shape key p + 100·q (-1: none).
constexpr int rotated_row(int key) {
  for (int i = 0; i < int(sizeof(rader_rotated_key) / sizeof(rader_rotated_key[0])); ++i)
    if (rader_rotated_key[i] == key) return i;
  return -1;
}

// The Rader constants stored as fixed decimals, for the shapes whose outputs depend on them bit for
// bit: 41 and 43, and the passes of 34, 38 and 39 with the rotated roots (shape key p + 100·q). An
// entry (key, k) holds 2·|Re G_k| and 2·|Im G_k| for 0 < k < L, |G_L| (in the first field) for
// k = L, and with scaled set the products 2·|Re G_k|·sin(pi/3) and 2·|Im G_k|·sin(pi/3) that a form
// takes where the bin meets a 3-point step only through that factor. They lie within 3e-16 of the
// exact values and up to about 40 units in the last place from the nearest doubles of roots.hpp (the
// smallest); the signs are those of the exact G_k. 1/N, the other shapes and the bins no entry covers
// take the correctly rounded constants of roots.hpp.
struct stored_rader {
  int key, k;
  double re, im;
  bool scaled;
};
inline constexpr stored_rader stored_raders[] = {
    // 41 (g = 6, root W).
    {41, 1, 0.2620989421184034, 0.18385903442695942, false}, {41, 2, 0.2998532555754735, 0.1121963685722039, false},
    {41, 3, 0.08656031809698501, 0.30823256046522535, false}, {41, 4, 0.3174404534558256, 0.04161199958857806, false},
    {41, 5, 0.12834895928380743, 0.2933028207344135, false}, {41, 6, 0.3196773458486587, 0.01750412954582872, false},
    {41, 7, 0.026176684051836086, 0.31908428543576123, false}, {41, 8, 0.08921572340206976, 0.3074744781243566, false},
    {41, 9, 0.315536092830351, 0.05419385685994498, false}, {41, 10, 0.10597392847320851, 0.30210846807720454, false},
    {41, 11, 0.3116869402744417, 0.07315224714495547, false}, {41, 12, 0.2710001778953513, 0.17046672279564712, false},
    {41, 13, 0.1696804128063869, 0.27149319974882274, false}, {41, 14, 0.0952340570474109, 0.30566398933844097, false},
    {41, 15, 0.3192532441835867, 0.024028443109264965, false}, {41, 16, 0.31860166157414316, 0.031511604881300226, false},
    {41, 17, 0.23997559587771958, 0.21192383863816122, false}, {41, 18, 0.20984607269049427, 0.2417945941835254, false},
    {41, 19, 0.17218367347358102, 0.26991254618698857, false}, {41, 20, 0.16007810593582122, 0.0, false},
    // 43 (g = 3, root W).
    {43, 1, 0.30123774821825133, 0.08222826754004829, false}, {43, 2, 0.021530594632067687, 0.3115158140914035, false},
    {43, 3, 0.20124858610393936, 0.23875651933592443, false}, {43, 4, 0.2307605762893189, 0.21036925955296285, false},
    {43, 5, 0.26511698856704335, 0.16498076041582097, false}, {43, 6, 0.24532144471548137, 0.19319176405051378, false},
    {43, 7, 0.3110987818512671, 0.026892691663313838, false}, {43, 8, 0.04915127741599876, 0.30836637440326714, false},
    {43, 9, 0.29410997341765927, 0.10490468278634749, false}, {43, 10, 0.037002832535279265, 0.3100587997761174, false},
    {43, 11, 0.26981468083663773, 0.157180491598874, false}, {43, 12, 0.3086821730091328, 0.04712732753509521, false},
    {43, 13, 0.04983953105321639, 0.30825588409410093, false}, {43, 14, 0.23011209586976752, 0.21107840313178244, false},
    {43, 15, 0.15726931179327494, 0.26976291906470407, false}, {43, 16, 0.3042741226030732, 0.0701635749400667, false},
    {43, 17, 0.06938393070305325, 0.3044528520057485, false}, {43, 18, 0.18645814945888675, 0.2504775986682397, false},
    {43, 19, 0.2923067352701528, 0.10982914663214526, false}, {43, 20, 0.008407870561774129, 0.3121457618595147, false},
    {43, 21, 0.15612948867385718, 0.0, false},
    // the 17-point pass of 34 (g = 3, root W^2).
    {217, 1, 0.095430594590656, 0.506476062234015, false}, {217, 2, 0.3470889277635061, 0.38099117604477367, false},
    {217, 3, 0.304967768972251, 0.41547522174985074, false}, {217, 4, 0.3171761928327251, 0.40623178445333147, false},
    {217, 5, 0.43741998831864454, 0.2725596335103878, false}, {217, 6, 0.5139020806887744, 0.039110758925753164, false},
    {217, 7, 0.41163233175361974, 0.31013516965200505, false}, {217, 8, 0.2576941016011038, 0.0, false},
    // the 19-point pass of 38 (g = 2, root W^2).
    {219, 1, 0.2518124170790555, 0.4137129534343487, false}, {219, 2, 0.4798788450919296, 0.06545376435166844, false},
    {219, 3, 0.28199561460730244, 0.39375928506743524, false}, {219, 4, 0.3756868335892751, 0.30565880373748794, false},
    {219, 5, 0.4195932163702219, 0.24188723407956045, false}, {219, 6, 0.4733919962377183, 0.10231284930367263, false},
    {219, 7, 0.3873109834397323, 0.2907887606863707, false}, {219, 8, 0.4842616099669739, 0.00765469442644892, false},
    {219, 9, 0.24216105241892627, 0.0, false}, {219, 3, 0.24421536600573002, 0.34100554384439746, true},
    {219, 6, 0.4099694946900915, 0.0886055266305495, true},
    // the 13-point pass of 39 (g = 2, root W^3).
    {313, 1, 0.5279915321544382, 0.28694259545128503, false}, {313, 2, 0.5242266395265819, 0.29376443202296965, false},
    {313, 3, 0.5751407294740031, 0.174138601152136, false}, {313, 4, 0.4276340468265726, 0.422185069733452, false},
    {313, 5, 0.2801483957347848, 0.531627677494633, false}, {313, 6, 0.3004626062886658, 0.0, false},
};
constexpr int rader_key(int p, int r) { return r == 1 ? p : p + 100 * r; }
// The entry of shape key covering bin k (-1: none).
constexpr int stored_rader_index(int key, int k, bool scaled) {
  for (int i = 0; i < int(sizeof(stored_raders) / sizeof(stored_raders[0])); ++i)
    if (stored_raders[i].key == key && stored_raders[i].k == k && stored_raders[i].scaled == scaled) return i;
  return -1;
}
// The generated G_k of p with the root W^r.
constexpr double generated_rader(int p, int r, int k, bool of_re) {
  if (r == 1) return of_re ? rader_re[p][k] : rader_im[p][k];
  return of_re ? rader_rotated_re[rotated_row(p + 100 * r)][k] : rader_rotated_im[rotated_row(p + 100 * r)][k];
}
// Re G_k and Im G_k of p with the root W^r as the forms multiply by them: the stored magnitude (halved,
// exactly, for 0 < k < L) with the sign of the generated value, or the generated value.
constexpr double rader_constant(int p, int r, int k, bool of_re) {
  const double g = generated_rader(p, r, k, of_re);
  const int i = stored_rader_index(rader_key(p, r), k, false);
  if (i < 0 || g == 0.0) return g;
  const double m = k == (p - 1) / 2 ? stored_raders[i].re : (of_re ? stored_raders[i].re : stored_raders[i].im) / 2;
  return g < 0 ? -m : m;
}
constexpr double rader_g_re(int p, int r, int k) { return rader_constant(p, r, k, true); }
constexpr double rader_g_im(int p, int r, int k) { return rader_constant(p, r, k, false); }
// 2·|Re G_k|·sin(pi/3) and 2·|Im G_k|·sin(pi/3), stored or generated.
constexpr double rader_scaled(int p, int r, int k, bool of_re) {
  const int i = stored_rader_index(rader_key(p, r), k, true);
  if (i >= 0) return of_re ? stored_raders[i].re : stored_raders[i].im;
  if (r == 1) return of_re ? rader_scaled_re[p][k] : rader_scaled_im[p][k];
  return of_re ? rader_rotated_scaled_re[rotated_row(p + 100 * r)][k] : rader_rotated_scaled_im[rotated_row(p + 100 * r)][k];
}

// The inner forms of a Rader shape K: its forward stage (the first length-(p-1) transform) and its
// output stage (the second), as shape keys; by default both the member of length p - 1.
template <int K> struct rader_stages_of {
  static constexpr int forward = length_of(K) - 1, output = length_of(K) - 1;
};

template <int P, int G, int R, int KF, int KO, direction D, class A> struct rader_form {
  using V = typename A::value;
  static constexpr int n = P - 1;
  static_assert(G == rader_generator[P], "the generator of the member list is the one of the constants");
  static_assert(power_mod(G, n / 2, P) == P - 1, "g must be a primitive root");
  static_assert(R == 1 || rotated_row(P + 100 * R) >= 0, "a rotated root needs its generated constants");
  static_assert(length_of(KF) == n && length_of(KO) == n, "the stages are transforms of length p - 1");
  static constexpr int g_inverse = inverse_mod(G, P);
  static constexpr double constant_re(int k) { return rader_g_re(P, R, k); }
  static constexpr double constant_im(int k) { return rader_g_im(P, R, k); }

  // Bin k times G_k (forward) or conj(G_k) (inverse): Re G_k·b plus or minus i·|Im G_k|·b.
  template <int K> static VEK_INLINE V bin_product(V b) {
    constexpr double re = constant_re(K), im = constant_im(K);
    const V r = A::mulc(b, re);
    if constexpr (im == 0.0) {
      return r;
    } else {
      const V s = A::mul_ic(b, im < 0 ? -im : im);
      return (im > 0) == (D == direction::forward) ? A::add(r, s) : A::sub(r, s);
    }
  }

  static VEK_INLINE void run(V* v) {
    V a[n];
    static_for<n>([&](auto q) VEK_INLINE_LAMBDA { a[q.value] = v[power_mod(G, q.value, P)]; });
    const V x0 = v[0];
    transform<KF, D, A>(a);
    v[0] = A::add(x0, a[0]);
    a[0] = A::sub(x0, A::mulc(a[0], -constant_re(0)));
    static_for<n - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      a[k] = bin_product<k>(a[k]);
    });
    transform<KO, other(D), A>(a);
    // Output g^(-m) of the root W^R is the plain output R·g^(-m) mod p.
    static_for<n>([&](auto m) VEK_INLINE_LAMBDA { v[(R * power_mod(g_inverse, m.value, P)) % P] = a[m.value]; });
  }
};

template <int K, class A> struct half_spectrum_symmetric;
template <int K, class A> struct half_spectrum_prime_factor;
// The half-spectrum form of shape K: the symmetric form's parts, or a prime-factor composition of them.
template <int K, class A> struct half_spectrum_nine;
template <int P, int G, int KQ, direction D, class A, int R = 1> struct split_rader_form;
template <int K, class A> struct half_spectrum_rader {
  using type = split_rader_form<length_of(K), plan<K>::first, plan<K>::second, direction::forward, A>;
};
template <int K, class A>
using half_spectrum = std::conditional_t<
    plan<K>::how == method::prime_factor, half_spectrum_prime_factor<K, A>,
    std::conditional_t<plan<K>::how == method::nine_point, half_spectrum_nine<K, A>,
                       std::conditional_t<plan<K>::how == method::rader_split, typename half_spectrum_rader<K, A>::type,
                                          half_spectrum_symmetric<K, A>>>>;

// The half-spectrum forms of an odd length q, direction-free: they take values with real
// coefficients and never apply i.
//   forward(z, y0, c, s): y0 = z_0 + ... + z_(q-1) and, for j = 1..(q-1)/2, the cosine part
//     c[j] = sum_k cos(2 pi jk/q)·z_k and the sine part s[j] = sum_k sin(2 pi jk/q)·z_k (the
//     transform's output pair (j, q - j) is c[j] -/+ i·s[j]);
//   backward(y0, rho, sigma, e): e_m = y0 + sum_u (rho_u·cos(2 pi mu/q) - sigma_u·sin(2 pi mu/q)),
//     m = 0..q-1, the transform with the root exp(+2 pi i/q) of the sequence whose element u is
//     (rho_u + i·sigma_u)/2 and element q - u its partner (rho_u - i·sigma_u)/2, element 0 y0.
// The symmetric form's parts serve both: forward forms the pair sums and differences first,
// backward takes rho and sigma in their place and combines e_m = C_m - S_m, e_(q-m) = C_m + S_m.
template <int K, class A> struct half_spectrum_symmetric {
  using V = typename A::value;
  static constexpr int q = length_of(K), h = (q - 1) / 2;
  static_assert(plan<K>::how == method::symmetric, "a half-spectrum form of the symmetric form's parts");
  // Whether backward takes sigma_u prescaled (never: the prime-factor composition asks for it).
  static constexpr bool sigma_prescaled(int) { return false; }
  // SineElsewhere (q = 3): s[1] is the plain difference z_1 - z_2, its factor sin(2 pi/3) left to the user.
  template <bool SineElsewhere = false> static VEK_INLINE void forward(const V* z, V& y0, V* c, V* s) {
    V t[h + 1], d[h + 1];
    static_for<h>([&](auto i) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(i)::value + 1;
      t[k] = A::add(z[k], z[q - k]);
      d[k] = A::sub(z[k], z[q - k]);
    });
    symmetric_parts<q, A, SineElsewhere>(z[0], t, d, y0, c, s);
  }
  // SineElsewhere (q = 3): sigma arrives multiplied by sin(2 pi/3), the factor its one sine product would take.
  template <bool SineElsewhere = false> static VEK_INLINE void backward(V y0, const V* rho, const V* sigma, V* e) {
    V c[h + 1], s[h + 1];
    symmetric_parts<q, A, SineElsewhere>(y0, rho, sigma, e[0], c, s);
    static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value + 1;
      e[j] = A::sub(c[j], s[j]);
      e[q - j] = A::add(c[j], s[j]);
    });
  }
};

// The half-spectrum forms of a prime-factor length q = q1·q2 (coprime, odd), in split evaluation
// with Good's map in and the Chinese-remainder map out: group i2 holds element (q2·i1 + q1·i2) mod q.
// forward: the forward forms of q1 on the groups, then those of q2 on the sequence of the sums and on
// those of the cosine and of the sine parts of each pair j1; bin (j1, j2) = (CC - SS) - i·(CS + SC)
// and (j1, -j2) = (CC + SS) - i·(SC - CS); a bin above (q-1)/2 is its partner with the sine part
// negated. backward, the transposed order: on the group i2 = 0 (its elements a pair sequence) the
// backward form of q1; on the groups i2 = 1..(q2-1)/2 the forward forms of q1 on the rho and on the
// sigma parts, joined into rho' = RC -/+ SS and sigma' = RS + SC, SC - RS at the frequencies j1 and
// q1 - j1 (the groups -i2 are their partners and are not formed); then the backward forms of q2 at
// every frequency of q1. An element above (q-1)/2 is its partner with sigma negated.
template <int K, class A> struct half_spectrum_prime_factor {
  using V = typename A::value;
  static_assert(column0_of<K>::key < 0, "the half-spectrum forms run one form per pass");
  static constexpr int K1 = plan<K>::first, K2 = plan<K>::second;
  static constexpr int q1 = length_of(K1), q2 = length_of(K2), q = q1 * q2;
  static constexpr int h = (q - 1) / 2, h1 = (q1 - 1) / 2, h2 = (q2 - 1) / 2;
  static constexpr int crt(int k1, int k2) {
    for (int x = 0; x < q; ++x)
      if (x % q1 == k1 % q1 && x % q2 == k2 % q2) return x;
    return -1;
  }
  static constexpr int element(int i1, int i2) { return (q2 * i1 + q1 * i2) % q; }
  static constexpr int rep(int u) { return u <= h ? u : q - u; }
  // A 3-point first pass takes the sigma parts of its group 0 (the elements u = 0 mod q2) only through
  // its one product by sin(2 pi/3): backward expects them prescaled, and the producer folds the factor
  // into its constants.
  static constexpr bool sigma_prescaled(int u) { return q1 == 3 && u % q2 == 0; }

  static VEK_INLINE void forward(const V* z, V& y0, V* c, V* s) {
    using H1 = half_spectrum<K1, A>;
    using H2 = half_spectrum<K2, A>;
    V g0[q2], gc[h1 + 1][q2], gs[h1 + 1][q2];
    static_for<q2>([&](auto ii) VEK_INLINE_LAMBDA {
      constexpr int i2 = decltype(ii)::value;
      V w[q1], c1[h1 + 1], s1[h1 + 1];
      static_for<q1>([&](auto i1) VEK_INLINE_LAMBDA { w[i1.value] = z[element(i1.value, i2)]; });
      H1::forward(w, g0[i2], c1, s1);
      static_for<h1>([&](auto jj) VEK_INLINE_LAMBDA {
        gc[jj.value + 1][i2] = c1[jj.value + 1];
        gs[jj.value + 1][i2] = s1[jj.value + 1];
      });
    });
    V yc[h2 + 1], ys[h2 + 1];
    H2::forward(g0, y0, yc, ys);
    static_for<h2>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j2 = decltype(jj)::value + 1, k = crt(0, j2);
      c[rep(k)] = yc[j2];
      s[rep(k)] = k <= h ? ys[j2] : A::neg(ys[j2]);
    });
    static_for<h1>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j1 = decltype(jj)::value + 1;
      V c0, s0, cc[h2 + 1], cs[h2 + 1], sc[h2 + 1], ss[h2 + 1];
      H2::forward(gc[j1], c0, cc, cs);
      H2::forward(gs[j1], s0, sc, ss);
      constexpr int k0 = crt(j1, 0);
      c[rep(k0)] = c0;
      s[rep(k0)] = k0 <= h ? s0 : A::neg(s0);
      static_for<h2>([&](auto kk) VEK_INLINE_LAMBDA {
        constexpr int j2 = decltype(kk)::value + 1, ka = crt(j1, j2), kb = crt(j1, q2 - j2);
        c[rep(ka)] = A::sub(cc[j2], ss[j2]);
        const V sa = A::add(cs[j2], sc[j2]);
        s[rep(ka)] = ka <= h ? sa : A::neg(sa);
        c[rep(kb)] = A::add(cc[j2], ss[j2]);
        s[rep(kb)] = kb <= h ? A::sub(sc[j2], cs[j2]) : A::sub(cs[j2], sc[j2]);
      });
    });
  }

  static VEK_INLINE void backward(V y0, const V* rho, const V* sigma, V* e) {
    using H1 = half_spectrum<K1, A>;
    using H2 = half_spectrum<K2, A>;
    auto sigma_at = [&](auto uu) VEK_INLINE_LAMBDA {
      constexpr int u = decltype(uu)::value;
      return u <= h ? sigma[u] : A::neg(sigma[q - u]);
    };
    V f0[q1], fr[h2 + 1][q1], fs[h2 + 1][q1];
    {
      V r1[h1 + 1], s1[h1 + 1];
      static_for<h1>([&](auto ii) VEK_INLINE_LAMBDA {
        constexpr int u = element(decltype(ii)::value + 1, 0);
        r1[ii.value + 1] = rho[rep(u)];
        s1[ii.value + 1] = sigma_at(std::integral_constant<int, u>{});
      });
      H1::template backward<q1 == 3>(y0, r1, s1, f0);
    }
    static_for<h2>([&](auto ii) VEK_INLINE_LAMBDA {
      constexpr int i2 = decltype(ii)::value + 1;
      V rr[q1], sr[q1], r0, s0, rc[h1 + 1], rs[h1 + 1], sc[h1 + 1], ss[h1 + 1];
      static_for<q1>([&](auto i1) VEK_INLINE_LAMBDA {
        constexpr int u = element(decltype(i1)::value, i2);
        rr[i1.value] = rho[rep(u)];
        sr[i1.value] = sigma_at(std::integral_constant<int, u>{});
      });
      H1::forward(rr, r0, rc, rs);
      H1::forward(sr, s0, sc, ss);
      fr[i2][0] = r0, fs[i2][0] = s0;
      static_for<h1>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value + 1;
        fr[i2][j] = A::sub(rc[j], ss[j]), fs[i2][j] = A::add(rs[j], sc[j]);
        fr[i2][q1 - j] = A::add(rc[j], ss[j]), fs[i2][q1 - j] = A::sub(sc[j], rs[j]);
      });
    });
    static_for<q1>([&](auto mm) VEK_INLINE_LAMBDA {
      constexpr int m1 = decltype(mm)::value;
      V r2[h2 + 1], s2[h2 + 1], out[q2];
      static_for<h2>([&](auto ii) VEK_INLINE_LAMBDA {
        r2[ii.value + 1] = fr[ii.value + 1][m1];
        s2[ii.value + 1] = fs[ii.value + 1][m1];
      });
      H2::backward(f0[m1], r2, s2, out);
      static_for<q2>([&](auto m2) VEK_INLINE_LAMBDA { e[crt(m1, m2.value)] = out[m2.value]; });
    });
  }
};

// The half-spectrum forms of the 9-point form, 3 × 3 with the plain root. forward: the 3-point parts of
// the groups (z_r, z_(r+3), z_(r+6)), r = 0, 1, 2: sum_r, T_r and U_r = sin(2 pi/3)·(z_(r+3) - z_(r+6)); the
// frequency 1 of group r, T_r - i·U_r, rotated by exp(-2 pi i r/9) as a pair (P_r = cos·T_r - sin·U_r,
// Q_r = sin·T_r + cos·U_r, the products sin·sin(2 pi/3) and cos·sin(2 pi/3) of the plain difference); the 3-point parts across r of the sums (frequencies 0, 3, 6) and, in split
// evaluation, of the rotated pairs (1, 4, 7; 7 is the partner of 2). backward, the transposed order:
// the 3-point backward form on the elements 0, 3, 6 (their sigma enters only through the product by
// sin(2 pi/3): it arrives prescaled); the 3-point forward forms on the rho and on the sigma parts of the
// elements 1, 4, 7 (7 the partner of 2, its sigma negated), joined in split evaluation and rotated by
// exp(+2 pi i r/9); then for r = 0, 1, 2 the 3-point backward form giving e_r, e_(r+3), e_(r+6).
// Eighteen products each way (the forward rotations take the sin(pi/3) of the groups 1 and 2 into
// their constants, the backward form's elements 3 and 6 arrive prescaled) and 32 additions.
template <int K, class A> struct half_spectrum_nine {
  using V = typename A::value;
  static_assert(plan<K>::how == method::nine_point && plan<K>::first == 1, "the 9-point form with the plain root");
  static constexpr int q = 9, h = 4;
  static constexpr bool sigma_prescaled(int u) { return u == 3; }
  using H3 = half_spectrum_symmetric<3, A>;
  // (c·x - s·y, s·x + c·y) for the angle 2 pi r/9, r = 1, 2 (both cosines positive); with ScaledY the
  // y side's constants carry the factor sin(pi/3) of the 3-point sine part y stands for.
  template <int R, bool ScaledY = false> static VEK_INLINE void rotate_pair(V x, V y, V& u, V& w) {
    constexpr double c = cos_magnitude(9, R), sn = sine(9, R);
    constexpr double cy = ScaledY ? nine_scaled_cos[R] : c, sy = ScaledY ? nine_scaled_sin[R] : sn;
    u = A::sub(A::mulc(x, c), A::mulc(y, sy));
    w = A::add(A::mulc(x, sn), A::mulc(y, cy));
  }
  static VEK_INLINE void forward(const V* z, V& y0, V* c, V* s) {
    V sum[3], t[3], u[3];
    // Groups 1 and 2 keep their sine parts unscaled: the rotation's constants take sin(pi/3).
    static_for<3>([&](auto rr) VEK_INLINE_LAMBDA {
      constexpr int r = decltype(rr)::value;
      const V g[3] = {z[r], z[r + 3], z[r + 6]};
      V c1[2], s1[2];
      H3::template forward<r != 0>(g, sum[r], c1, s1);
      t[r] = c1[1], u[r] = s1[1];
    });
    {
      V c1[2], s1[2];
      H3::forward(sum, y0, c1, s1);
      c[3] = c1[1], s[3] = s1[1];
    }
    V pr[3], qr[3];
    pr[0] = t[0], qr[0] = u[0];
    rotate_pair<1, true>(t[1], u[1], pr[1], qr[1]);
    rotate_pair<2, true>(t[2], u[2], pr[2], qr[2]);
    V p0, q0, pc[2], ps[2], qc[2], qs[2];
    H3::forward(pr, p0, pc, ps);
    H3::forward(qr, q0, qc, qs);
    c[1] = p0, s[1] = q0;
    // frequency 4 = (Pc - Qs) - i·(Ps + Qc); 7 = (Pc + Qs) - i·(Qc - Ps), its partner 2 with the sine negated.
    c[4] = A::sub(pc[1], qs[1]), s[4] = A::add(ps[1], qc[1]);
    c[2] = A::add(pc[1], qs[1]), s[2] = A::sub(ps[1], qc[1]);
  }
  static VEK_INLINE void backward(V y0, const V* rho, const V* sigma, V* e) {
    V y[3];
    {
      const V r1[2] = {rho[3], rho[3]}, s1[2] = {sigma[3], sigma[3]};
      H3::template backward<true>(y0, r1, s1, y);
    }
    const V rr[3] = {rho[1], rho[4], rho[2]}, ss[3] = {sigma[1], sigma[4], A::neg(sigma[2])};
    V r0, s0, rc[2], rs[2], sc[2], sv[2];
    H3::forward(rr, r0, rc, rs);
    H3::forward(ss, s0, sc, sv);
    V xr[3], xs[3];
    xr[0] = r0, xs[0] = s0;
    rotate_pair<1>(A::sub(rc[1], sv[1]), A::add(rs[1], sc[1]), xr[1], xs[1]);
    rotate_pair<2>(A::add(rc[1], sv[1]), A::sub(sc[1], rs[1]), xr[2], xs[2]);
    static_for<3>([&](auto rr2) VEK_INLINE_LAMBDA {
      constexpr int r = decltype(rr2)::value;
      const V r1[2] = {xr[r], xr[r]}, s1[2] = {xs[r], xs[r]};
      V out[3];
      H3::backward(y[r], r1, s1, out);
      e[r] = out[0], e[r + 3] = out[1], e[r + 6] = out[2];
    });
  }
};

// The Rader form in split evaluation (prime p, N = p - 1 = b·q with b = 2 or 4 and q odd, the
// half-spectrum form KQ of length q; L = N/2). Symbols as in rader_form: a_r = v at g^r mod p.
// 1. Forward stage, prime-factor b·q (Good's map in, the Chinese-remainder map out): group i
//    holds a at (q·i_b + b·i) mod N; the b-point step (b = 2: sum and difference of a_r and
//    a_(r+L); b = 4: u = e0 + e2, w = e1 + e3, the sums u + w and u - w and the pair e0 - e2,
//    e1 - e3) runs first, then the forward half-spectrum form on each of the b resulting sequences;
//    the pair of b = 4 combines with its partner in split evaluation. Bin k carries its cosine part
//    P_k and its sine part Q_k (A_k = P_k - i·Q_k), k = 0..L; a bin the map reaches above L is its
//    partner N - k with the sine part negated, which the next step takes as a sign.
// 2. Multiplication: base = v_0 - (1/N)·P_0; R_k = 2 Re G_k·P_k + 2 Im G_k·Q_k and S_k = 2 Im G_k·P_k -
//    2 Re G_k·Q_k (four products by the magnitudes, the signs chosen by the additions), each formed
//    with the sign the output stage takes it with; the middle bin times |G_L|.
// 3. Output stage, direction-free: E_m, the cosine parts, from base, the middle bin (b = 4) and the
//    even bins (b = 2: one backward form; b = 4: the 2-point step joining bin k with k + L, then two
//    backward forms); V_m, the sine parts, from the odd bins (b = 2: one backward form, the middle
//    bin in the place of element 0; b = 4: two forward forms over the odd bins k = 1 mod 4, taken by
//    k mod q, joined in split evaluation and turned by the multiple of pi/2 the output index gives).
// 4. Output pairs, m = 0..L-1, j = g^(-m) mod p: forward y_j = E_m - i·V_m, y_(p-j) = E_m + i·V_m,
//    inverse the other way round; i as one exchange of halves per pair. y_0 = v_0 + P_0.
// Everything but step 4's choice of the sign is shared by the two directions, so inverse(x)[j] =
// forward(x)[(p - j) mod p] bit for bit.
// Step 4 of the split Rader forms, the output pairs: for m = 0..L-1 and j = g^(-m) mod p, forward
// y_j = E_m - i·V_m and y_(p-j) = E_m + i·V_m, inverse the other way round, i as one exchange of
// halves; a V_m that F carries negated (F::v_negative(m)) forms the pair the other way round. Output j
// of the root W^R is the plain output R·j mod p, where it is stored (its partner p - j the plain
// output p - R·j mod p).
template <class F, int P, int G, int R, int L, direction D, class A>
VEK_INLINE void split_rader_output_pairs(typename A::value* v, const typename A::value* e, const typename A::value* w) {
  constexpr int g_inverse = inverse_mod(G, P);
  static_for<L>([&](auto mm) VEK_INLINE_LAMBDA {
    constexpr int m = decltype(mm)::value, j = (R * power_mod(g_inverse, m, P)) % P;
    const typename A::value iw = A::times_i(w[m]);
    if constexpr (F::v_negative(m)) {
      v[j] = combine_second<D, A>(e[m], iw);
      v[P - j] = combine_first<D, A>(e[m], iw);
    } else {
      v[j] = combine_first<D, A>(e[m], iw);
      v[P - j] = combine_second<D, A>(e[m], iw);
    }
  });
}

template <int P, int G, int KQ, direction D, class A, int R> struct split_rader_form {
  using V = typename A::value;
  using H = half_spectrum<KQ, A>;
  static constexpr int N = P - 1, L = N / 2, q = length_of(KQ), b = N / q, h = (q - 1) / 2;
  static_assert(b * q == N && (b == 2 || b == 4) && q % 2 == 1, "p - 1 must be 2q or 4q with q odd");
  static_assert(G == rader_generator[P], "the generator of the member list is the one of the constants");
  static_assert(R == 1 || rotated_row(P + 100 * R) >= 0, "a rotated root needs its generated constants");
  static constexpr int g_inverse = inverse_mod(G, P);
  // The constants of the root W^R: G_k and the products 2·|Re G_k|·sin(pi/3), 2·|Im G_k|·sin(pi/3),
  // the stored decimals where the shape has them.
  static constexpr double g_re(int k) { return rader_g_re(P, R, k); }
  static constexpr double g_im(int k) { return rader_g_im(P, R, k); }
  static constexpr double scaled_re(int k) { return rader_scaled(P, R, k, true); }
  static constexpr double scaled_im(int k) { return rader_scaled(P, R, k, false); }

  // The index in 0..n-1 congruent to r mod f and to k mod q.
  static constexpr int crt(int n, int f, int r, int k) {
    for (int x = 0; x < n; ++x)
      if (x % f == r && x % q == k % q) return x;
    return -1;
  }
  static constexpr int bin(int r, int k) { return crt(N, b, r, k); }
  static constexpr int rep(int k) { return k <= L ? k : N - k; }
  // The sources of the forward stage: residue r mod b and the q-point frequencies j that reach a bin
  // (the pair sums and the sums of b = 4 at j = 1..h, the 4-point pair at every j), as in run().
  static constexpr int first_j(int r) { return b == 4 && r == 1 ? 0 : 1; }
  static constexpr int last_j(int r) { return b == 4 && r == 1 ? q - 1 : h; }
  // The bin whose sine part the forward stage forms negated (it reaches the partner above L).
  static constexpr bool q_flipped(int k) {
    for (int r = 0; r < (b == 4 ? 3 : 2); ++r)
      for (int j = first_j(r); j <= last_j(r); ++j)
        if (rep(bin(r, j)) == k) return bin(r, j) > L;
    return false;
  }
  // The sign with which the output stage takes R_k and S_k (true: negated). The odd bins enter V
  // through bin(1, j), b = 4 for every j, b = 2 for j = 1..h: a bin reached above L (eps) enters with
  // its R negated for b = 4; for b = 2 they enter the backward form as rho_u = eta·S and sigma_u =
  // -eta·eps·R, eta the sign of Im G_L.
  static constexpr bool eps_negative(int k) {
    for (int j = first_j(1); j <= last_j(1); ++j)
      if (rep(bin(1, j)) == k) return bin(1, j) > L;
    return false;
  }
  static constexpr bool eta_negative = g_im(L) < 0;
  static constexpr bool r_negated(int k) {
    if (k % 2 == 0) return false;
    return b == 4 ? eps_negative(k) : !(eta_negative != eps_negative(k));
  }
  static constexpr bool s_negated(int k) { return k % 2 == 1 && b == 2 && eta_negative; }
  // The products that enter the output stage's backward forms as a prescaled sigma (times sin(pi/3)):
  // b = 2, S_2u of E and R of the odd bin (1, u) of V; b = 4, S_4u and S_(2q-4u), joined before E.
  static constexpr bool s_scaled(int k) {
    for (int u = 1; u <= h; ++u)
      if (H::sigma_prescaled(u) && (b == 2 ? k == 2 * u : (k == 4 * u || k == 2 * q - 4 * u))) return true;
    return false;
  }
  static constexpr bool r_scaled(int k) {
    for (int u = 1; u <= h; ++u)
      if (b == 2 && H::sigma_prescaled(u) && k == rep(bin(1, u))) return true;
    return false;
  }

  // R_k and S_k of bin k from P_k and Q_k (Q_k negated when q_flipped), with the output stage's signs.
  template <int K> static VEK_INLINE void multiply(V p, V qv, V& r, V& s) {
    constexpr double re = g_re(K), im = g_im(K);
    constexpr bool flip = q_flipped(K), rn = r_negated(K), sn = s_negated(K);
    // 2·|Re G_k| and 2·|Im G_k| (the doubling exact), or their products with sin(pi/3).
    constexpr double r_re = r_scaled(K) ? scaled_re(K) : 2 * magnitude(re);
    constexpr double r_im = r_scaled(K) ? scaled_im(K) : 2 * magnitude(im);
    constexpr double s_re = s_scaled(K) ? scaled_re(K) : 2 * magnitude(re);
    constexpr double s_im = s_scaled(K) ? scaled_im(K) : 2 * magnitude(im);
    rader_bin_products<A>(p, qv, re, im, r_re, r_im, s_re, s_im, flip, rn, sn, r, s);
  }

  // Steps 1 to 3 from v_0 and the first step's pairs: pair(x, sum, difference) gives a_x + a_(x+L) and
  // a_x - a_(x+L) for the order index x (mod N); y0 = v_0 + P_0, e[m] = E_m, w[m] = +/-V_m (v_negative).
  template <class Pair> static VEK_INLINE void parts(V x0, const Pair& pair, V& y0, V* e, V* w) {
    V pk[L + 1], qk[L + 1];
    // 1. The forward stage.
    if constexpr (b == 2) {
      V s[q], d[q], s0, d0, sc[h + 1], ss[h + 1], dc[h + 1], ds[h + 1];
      static_for<q>([&](auto ii) VEK_INLINE_LAMBDA {
        constexpr int i = decltype(ii)::value;
        pair(std::integral_constant<int, 2 * i>{}, s[i], d[i]);
      });
      H::forward(s, s0, sc, ss);
      H::forward(d, d0, dc, ds);
      pk[0] = s0;
      pk[L] = d0;
      static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value + 1;
        pk[rep(bin(0, j))] = sc[j], qk[rep(bin(0, j))] = ss[j];
        pk[rep(bin(1, j))] = dc[j], qk[rep(bin(1, j))] = ds[j];
      });
    } else {
      V s[q], t[q], c[q], d[q];
      static_for<q>([&](auto ii) VEK_INLINE_LAMBDA {
        constexpr int i = decltype(ii)::value;
        // e0 = a_(4i), e1 = a_(q+4i), e2 = a_(4i+L), e3 = a_(q+4i+L): u = e0 + e2, c = e0 - e2, w = e1 + e3, d = e1 - e3.
        V u, w;
        pair(std::integral_constant<int, (4 * i) % N>{}, u, c[i]);
        pair(std::integral_constant<int, (q + 4 * i) % N>{}, w, d[i]);
        s[i] = A::add(u, w);
        t[i] = A::sub(u, w);
      });
      V s0, t0, c0, d0, sc[h + 1], ss[h + 1], tc[h + 1], ts[h + 1], cc[h + 1], cs[h + 1], dc[h + 1], ds[h + 1];
      H::forward(s, s0, sc, ss);
      H::forward(t, t0, tc, ts);
      H::forward(c, c0, cc, cs);
      H::forward(d, d0, dc, ds);
      pk[0] = s0;
      pk[L] = t0;
      pk[rep(bin(1, 0))] = c0, qk[rep(bin(1, 0))] = d0;
      static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value + 1;
        pk[rep(bin(0, j))] = sc[j], qk[rep(bin(0, j))] = ss[j];
        pk[rep(bin(2, j))] = tc[j], qk[rep(bin(2, j))] = ts[j];
        // The pair of the 4-point step, c - i·d, through the q-point form: bins (1, j) and (1, q - j).
        pk[rep(bin(1, j))] = A::sub(cc[j], ds[j]), qk[rep(bin(1, j))] = A::add(cs[j], dc[j]);
        pk[rep(bin(1, q - j))] = A::add(cc[j], ds[j]), qk[rep(bin(1, q - j))] = A::sub(dc[j], cs[j]);
      });
    }
    y0 = A::add(x0, pk[0]);
    // 2. The multiplication.
    const V base = A::sub(x0, A::mulc(pk[0], -g_re(0)));
    V rk[L], sk[L];
    static_for<L - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      multiply<k>(pk[k], qk[k], rk[k], sk[k]);
    });
    // 3. The output stage: E[m] and V[m] = (v_negative(m) ? -1 : 1)·w[m].
    if constexpr (b == 2) {
      V rho[h + 1], sigma[h + 1], rho2[h + 1], sigma2[h + 1], ew[q];
      static_for<h>([&](auto uu) VEK_INLINE_LAMBDA {
        constexpr int u = decltype(uu)::value + 1;
        rho[u] = rk[2 * u], sigma[u] = sk[2 * u];
        rho2[u] = sk[rep(bin(1, u))], sigma2[u] = rk[rep(bin(1, u))];
      });
      H::backward(base, rho, sigma, e);
      H::backward(A::mulc(pk[L], magnitude(g_im(L))), rho2, sigma2, ew);
      static_for<L>([&](auto mm) VEK_INLINE_LAMBDA { w[mm.value] = ew[(mm.value * ((q + 1) / 2)) % q]; });
    } else {
      constexpr double gl = g_re(L);
      const V dl = A::mulc(pk[L], magnitude(gl));
      const V sum0 = gl > 0 ? A::add(base, dl) : A::sub(base, dl), dif0 = gl > 0 ? A::sub(base, dl) : A::add(base, dl);
      V rs[h + 1], ss[h + 1], rd[h + 1], sd[h + 1], es[q], ed[q];
      static_for<h>([&](auto uu) VEK_INLINE_LAMBDA {
        constexpr int u = decltype(uu)::value + 1, k1 = 4 * u, k2 = 2 * q - 4 * u;
        rs[u] = A::add(rk[k1], rk[k2]), ss[u] = A::sub(sk[k1], sk[k2]);
        rd[u] = A::sub(rk[k1], rk[k2]), sd[u] = A::add(sk[k1], sk[k2]);
      });
      H::backward(sum0, rs, ss, es);
      H::backward(dif0, rd, sd, ed);
      static_for<q>([&](auto mm) VEK_INLINE_LAMBDA {
        constexpr int m = decltype(mm)::value;
        e[crt(L, 2, 0, m)] = es[m];
        e[crt(L, 2, 1, m)] = ed[m];
      });
      V x[q], y[q], x0h, y0h, xc[h + 1], xs[h + 1], yc[h + 1], ys[h + 1], pa[q], pb[q];
      static_for<q>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value;
        x[j] = sk[rep(bin(1, j))];
        y[j] = rk[rep(bin(1, j))];
      });
      H::forward(x, x0h, xc, xs);
      H::forward(y, y0h, yc, ys);
      pa[0] = x0h, pb[0] = y0h;
      static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
        constexpr int j = decltype(jj)::value + 1;
        pa[j] = A::add(xc[j], ys[j]), pb[j] = A::sub(yc[j], xs[j]);
        pa[q - j] = A::sub(xc[j], ys[j]), pb[q - j] = A::add(yc[j], xs[j]);
      });
      static_for<L>([&](auto mm) VEK_INLINE_LAMBDA {
        constexpr int m = decltype(mm)::value, j = (m * inverse_mod(4 % q, q)) % q;
        w[m] = ((m * (q % 4)) % 4) % 2 == 0 ? pa[j] : pb[j];
      });
    }
  }

  // Steps 1 to 3 on the values z[0..p-1]: a_r = z at g^r mod p, the pairs their sums and differences.
  static VEK_INLINE void from_values(const V* z, V& y0, V* e, V* w) {
    V a[N];
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA { a[r.value] = z[power_mod(G, r.value, P)]; });
    const auto pair = [&](auto xx, V& sum, V& difference) VEK_INLINE_LAMBDA {
      constexpr int x = decltype(xx)::value;
      sum = A::add(a[x], a[(x + L) % N]);
      difference = A::sub(a[x], a[(x + L) % N]);
    };
    parts(z[0], pair, y0, e, w);
  }

  static VEK_INLINE void run(V* v) {
    V e[L], w[L];
    from_values(v, v[0], e, w);
    // 4. The output pairs.
    split_rader_output_pairs<split_rader_form, P, G, R, L, D, A>(v, e, w);
  }
  // As a half-spectrum form of the prime length p (the inner form of a longer split Rader prime): the
  // output pair (j, p - j), j = g^(-m), has the cosine part E_m and the sine part V_m, so forward hands
  // them on (the sine part negated for j above (p-1)/2); backward takes rho as the pair sums and sigma
  // as the pair differences of its first step (z_k - z_(p-k) = sigma_k, -sigma_(p-k) above (p-1)/2) and
  // gives e_j = E_m - V_m, e_(p-j) = E_m + V_m.
  static constexpr bool sigma_prescaled(int) { return false; }
  static constexpr int half = (P - 1) / 2;
  static VEK_INLINE void forward(const V* z, V& y0, V* c, V* s) {
    static_assert(R == 1, "the half-spectrum use takes the plain root");
    V e[L], w[L];
    from_values(z, y0, e, w);
    static_for<L>([&](auto mm) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(mm)::value, j = power_mod(g_inverse, m, P);
      constexpr int k = j <= half ? j : P - j;
      c[k] = e[m];
      s[k] = v_negative(m) == (j <= half) ? A::neg(w[m]) : w[m];
    });
  }
  static VEK_INLINE void backward(V y0, const V* rho, const V* sigma, V* out) {
    static_assert(R == 1, "the half-spectrum use takes the plain root");
    V e[L], w[L];
    const auto pair = [&](auto xx, V& sum, V& difference) VEK_INLINE_LAMBDA {
      constexpr int x = decltype(xx)::value, k = power_mod(G, x, P), u = k <= half ? k : P - k;
      sum = rho[u];
      difference = k <= half ? sigma[u] : A::neg(sigma[u]);
    };
    parts(y0, pair, out[0], e, w);
    static_for<L>([&](auto mm) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(mm)::value, j = power_mod(g_inverse, m, P);
      out[j] = v_negative(m) ? A::add(e[m], w[m]) : A::sub(e[m], w[m]);
      out[P - j] = v_negative(m) ? A::sub(e[m], w[m]) : A::add(e[m], w[m]);
    });
  }
  // V_m = -w_m: b = 2, V_m = -(-1)^m·eta·w_m; b = 4, V_m = -A_j, -B_j, A_j, B_j as m·(q mod 4) mod 4 = 0..3.
  static constexpr bool v_negative(int m) {
    if constexpr (b == 2) return (m % 2 == 0) != eta_negative;
    else return (m * (q % 4)) % 4 < 2;
  }
};

// The split Rader form of p = 17 (N = 16, L = 8), the radix-2 arrangement, with the root W^R (the
// constants of that root; output j is the plain output R·j mod p, where it is stored):
// 1. a_q = v at g^q mod p; P_0..P_8, Q_1..Q_7 by the 16-point radix-2 half-spectrum form (a decimation
//    in time whose first step joins a_q with a_(q+8): the pair sums and differences); y_0 = v_0 + P_0.
// 2. base = v_0 - (1/N)·P_0; D_8 = |G_8|·P_8 (its sign taken by the output stage); for k = 1..7
//    R_k = 2 Re G_k·P_k + 2 Im G_k·Q_k and S_k = 2 Im G_k·P_k - 2 Re G_k·Q_k, from the magnitudes.
// 3. E_m (m = 0..7) = base + G_8·(-1)^m·P_8 + sum_u (R_2u·cos(2 pi mu/8) - S_2u·sin(2 pi mu/8)): the
//    8-point backward half-spectrum form (bins 0 and 8 first, then bin 4; bins 2 and 6 joined and
//    rotated by sqrt(2)/2; then the joins). V_m = -sum_(k odd) (R_k·sin + S_k·cos)(2 pi mk/16): bin k
//    with bin 8 - k first (p_k = S_k + S_(8-k), q_k = S_k - S_(8-k), w_k = R_k + R_(8-k), v_k = R_k -
//    R_(8-k), k = 1, 3), then the products by cos(pi/8), sin(pi/8) and sqrt(2)/2:
//      A_0 = p_1 + p_3, A_2 = r·(p_1 - p_3), A_1 = c·q_1 + s·q_3, A_3 = s·q_1 - c·q_3,
//      B_2 = r·(v_1 + v_3), B_4 = v_1 - v_3, B_1 = s·w_1 + c·w_3, B_3 = c·w_1 - s·w_3,
//    and V_0 = -A_0, V_4 = -B_4, V_m = -(A_m + B_m), V_(8-m) = A_m - B_m (m = 1, 2, 3).
// 4. Output pairs, j = g^(-m) mod p: forward y_j = E_m - i·V_m, y_(p-j) = E_m + i·V_m (inverse the
//    other way round), i applied once per pair as an exchange of halves; the negated V_m are carried
//    as their negations and the pair formed the other way round.
// Fifty-six constant products and 134 additions. Everything but step 4's sign is shared by the two
// directions, so inverse(x)[j] = forward(x)[(p - j) mod p] bit for bit.
template <int P, int G, direction D, class A, int R = 1> struct split_rader_radix2_form {
  using V = typename A::value;
  static constexpr int N = P - 1, L = N / 2;
  static_assert(N == 16, "the radix-2 split Rader form is the one of p = 17");
  static_assert(G == rader_generator[P], "the generator of the member list is the one of the constants");
  static_assert(R == 1 || rotated_row(P + 100 * R) >= 0, "a rotated root needs its generated constants");
  static constexpr double g_re(int k) { return rader_g_re(P, R, k); }
  static constexpr double g_im(int k) { return rader_g_im(P, R, k); }
  static_assert(g_im(L) == 0.0, "G_8 is real for p = 17");
  // V_m is carried negated for m = 0..4.
  static constexpr bool v_negative(int m) { return m <= L / 2; }

  static VEK_INLINE void run(V* v) {
    using H = half_spectrum_radix2<N, A>;
    using H8 = half_spectrum_radix2<L, A>;
    V a[N], p0, pk[L + 1], qk[L + 1];
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA { a[r.value] = v[power_mod(G, r.value, P)]; });
    const V x0 = v[0];
    // 1. The forward stage.
    H::forward(a, p0, pk, qk);
    v[0] = A::add(x0, p0);
    // 2. The multiplication.
    const V base = A::sub(x0, A::mulc(p0, -g_re(0)));
    const V dl = A::mulc(pk[L], magnitude(g_re(L)));
    V rk[L], sk[L];
    static_for<L - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      constexpr double re = g_re(k), im = g_im(k);
      constexpr double mre = 2 * magnitude(re), mim = 2 * magnitude(im);
      rader_bin_products<A>(pk[k], qk[k], re, im, mre, mim, mre, mim, false, false, false, rk[k], sk[k]);
    });
    // 3. The output stage: E from the even bins, w = +/-V from the odd bins.
    V e[L], w[L], rho[L / 2 + 1], sigma[L / 2 + 1];
    static_for<L / 2 - 1>([&](auto uu) VEK_INLINE_LAMBDA {
      constexpr int u = decltype(uu)::value + 1;
      rho[u] = rk[2 * u], sigma[u] = sk[2 * u];
    });
    H8::template backward<(g_re(L) < 0)>(base, dl, rho, sigma, e);
    {
      constexpr double r = root_cos[8][1], c = root_cos[16][1], s = root_sin[16][1];
      const V p1 = A::add(sk[1], sk[7]), p3 = A::add(sk[3], sk[5]), q1 = A::sub(sk[1], sk[7]), q3 = A::sub(sk[3], sk[5]);
      const V w1 = A::add(rk[1], rk[7]), w3 = A::add(rk[3], rk[5]), v1 = A::sub(rk[1], rk[7]), v3 = A::sub(rk[3], rk[5]);
      const V a0 = A::add(p1, p3), a2 = A::mulc(A::sub(p1, p3), r);
      const V a1 = A::add(A::mulc(q1, c), A::mulc(q3, s)), a3 = A::sub(A::mulc(q1, s), A::mulc(q3, c));
      const V b2 = A::mulc(A::add(v1, v3), r), b4 = A::sub(v1, v3);
      const V b1 = A::add(A::mulc(w1, s), A::mulc(w3, c)), b3 = A::sub(A::mulc(w1, c), A::mulc(w3, s));
      w[0] = a0, w[4] = b4;
      w[1] = A::add(a1, b1), w[7] = A::sub(a1, b1);
      w[2] = A::add(a2, b2), w[6] = A::sub(a2, b2);
      w[3] = A::add(a3, b3), w[5] = A::sub(a3, b3);
    }
    // 4. The output pairs.
    split_rader_output_pairs<split_rader_radix2_form, P, G, R, L, D, A>(v, e, w);
  }
};

// Whether shape K is a split Rader form over the radix-2 half-spectrum form (p = 17).
template <int K> constexpr bool radix2_rader() {
  if constexpr (plan<K>::how == method::rader_split) return plan<plan<K>::second>::how == method::radix2_half_spectrum;
  else return false;
}

// The split Rader form of p = 41 (N = 40, L = 20, g = 6) in its 40-point arrangement, root W:
// 1. Forward stage, prime-factor 5 · 8 on a_q = v at 6^q mod 41: group alpha = 0..7 holds
//    w_beta = a at (5·alpha + 8·beta) mod 40, beta = 0..4 (group 0 is v at 1, 10, 18, 16, 37). The
//    mean-difference form's parts of each group, DC, C_r and S_r (r = 1, 2; i not applied); then the
//    8-point radix-2 half-spectrum form over alpha on the five sequences DC, C_1, S_1, C_2, S_2 (its
//    first step joins alpha with alpha + 4, that is a_q with a_(q+20): the pair sums and
//    differences). Bin k, with e = k mod 8 and r = k mod 5, has the cosine part
//    P_k = c_e(C_r) - s_e(S_r) and the sine part Q_k = s_e(C_r) + c_e(S_r) (A_k = P_k - i·Q_k; the
//    parts of e > 4 and of r > 2 are those of 8 - e and 5 - r with the sine negated, S_0 = 0,
//    s_0 = s_4 = 0); P_0..P_20, Q_1..Q_19, a Q_k the signs give negated carried as its negation.
//    y_0 = v_0 + P_0.
// 2. base = v_0 - (1/40)·P_0, D_20 = |G_20|·P_20; for k = 1..19 R_k = 2 Re G_k·P_k + 2 Im G_k·Q_k and
//    S_k = 2 Im G_k·P_k - 2 Re G_k·Q_k from the stored magnitudes (stored_raders).
// 3. E_m = sum_(k even) D_k·exp(+2 pi i mk/40) (2 D_k = R_k + i·S_k, 2 D_(40-k) = R_k - i·S_k): the
//    20-point transform by the prime factors 4 · 5, bin 2·((5·u4 + 4·u5) mod 20). The 4-point steps
//    with the root +i on the bin groups u5 = 0, 1, 2, {0, 10, 20, 30}, {8, 18, 28, 38}, {16, 26, 36, 6}
//    (the groups 3 and 4 are the conjugates of 2 and 1 and are not formed; group 0 is real: base,
//    D_20, R_10 and S_10); then for each 4-point frequency j the 5-point symmetric backward form over
//    u5, giving E_m for m = j mod 4.
//    V_m (F_m = -i·V_m) from the odd bins, k = 4κ +/- 1: Y_κ = D_(4κ+1) + D_(4κ-1) = i·y_κ and
//    Z_κ = D_(4κ+1) - D_(4κ-1), y and Z Hermitian in κ (y_0 = S_1, y_5 = S_19, Z_0 = R_1, Z_5 = -R_19;
//    2 y_κ = (S_(4κ+1) + S_(4κ-1)) - i·(R_(4κ+1) + R_(4κ-1)), 2 Z_κ = (R_(4κ+1) - R_(4κ-1)) +
//    i·(S_(4κ+1) - S_(4κ-1))). Their 10-point transforms with the root exp(+2 pi i/10) by the prime
//    factors 2 · 5: the mean-difference backward form on κ = 0, 2, 4, 6, 8 and on κ = 5, 7, 9, 1, 3
//    (Z's second group formed negated, which its butterflies take as a sign), then the 2-point
//    butterflies: ŷ_m, Ẑ_m, m = 0..9. With phi = 2 pi m/40, V_m = -(cos(phi)·ŷ_m + sin(phi)·Ẑ_m) and
//    V_(m+10) = sin(phi)·ŷ_m - cos(phi)·Ẑ_m: no product at m = 0, one sqrt(2)/2 at m = 5, the stored
//    pairs (0.9876883405951378, 0.15643446504023087), (0.8910065241883679, 0.45399049973954675) at
//    m = 1, 9 and 3, 7, the 5-point constants at the even m.
// 4. Output pairs, m = 0..19, j = 7^m mod 41: forward y_j = E_m - i·V_m, y_(41-j) = E_m + i·V_m
//    (inverse the other way round), i once per pair; V_0..V_10 are carried negated.
// 226 constant products: 48 + 10 in the forward stage, 78 in the multiplication, 32 for the even
// and 24 + 34 for the odd bins; 488 additions. Everything but step 4's sign is shared by the two
// directions, so inverse(x)[j] = forward(x)[(41 - j) mod 41] bit for bit.
//
// cos(2 pi m/40) and sin(2 pi m/40), m = 1..9, as stored: the two pairs of odd m, the 5-point
// constants (cos(2 pi/5) the stored 0.3090169943749474) at the even m, sqrt(2)/2 at m = 5.
inline constexpr double rotation41[10][2] = {
    {1.0, 0.0},
    {0.9876883405951378, 0.15643446504023087},
    {0.9510565162951535, 0.3090169943749474},
    {0.8910065241883679, 0.45399049973954675},
    {0.8090169943749475, 0.5877852522924731},
    {0.7071067811865476, 0.7071067811865476},
    {0.5877852522924731, 0.8090169943749475},
    {0.45399049973954675, 0.8910065241883679},
    {0.3090169943749474, 0.9510565162951535},
    {0.15643446504023087, 0.9876883405951378},
};

template <int P, int G, direction D, class A> struct split_rader40_form {
  using V = typename A::value;
  static constexpr int N = P - 1, L = N / 2;
  static_assert(P == 41, "the 40-point split Rader arrangement is the one of p = 41");
  static_assert(G == rader_generator[P], "the generator of the member list is the one of the constants");
  static_assert(rader_g_re(P, 1, L) > 0 && rader_g_im(P, 1, L) == 0.0, "G_20 is real and positive for p = 41");
  // V_m is carried negated for m = 0..10.
  static constexpr bool v_negative(int m) { return m <= L / 2; }
  // The 8-point and 5-point frequencies of bin k, folded to 0..4 and 0..2, and whether the fold
  // negates their sine parts.
  static constexpr int e_of(int k) { return k % 8 <= 4 ? k % 8 : 8 - k % 8; }
  static constexpr int r_of(int k) { return k % 5 <= 2 ? k % 5 : 5 - k % 5; }
  static constexpr bool e_flip(int k) { return k % 8 > 4; }
  static constexpr bool r_flip(int k) { return k % 5 > 2; }
  // Whether Q_k is carried negated: s_e(C_r) and c_e(S_r) enter with the signs of their folds.
  static constexpr bool q_flipped(int k) { return r_of(k) == 0 ? e_flip(k) : e_of(k) % 4 == 0 ? r_flip(k) : e_flip(k); }

  // The 5-point mean-difference form as a backward form: out_j = a0 + sum_(u=1,2) (rho_u·cos(2 pi uj/5) -
  // sigma_u·sin(2 pi uj/5)), j = 0..4, the two sigma given negated with SigmaNegated.
  template <bool SigmaNegated>
  static VEK_INLINE void mean_difference_backward(V a0, V rho1, V sigma1, V rho2, V sigma2, V* out) {
    V c1, b1, c2, b2;
    mean_difference5_parts<A>::run(a0, rho1, rho2, sigma1, sigma2, out[0], c1, b1, c2, b2);
    out[1] = SigmaNegated ? A::add(c1, b1) : A::sub(c1, b1);
    out[4] = SigmaNegated ? A::sub(c1, b1) : A::add(c1, b1);
    out[2] = SigmaNegated ? A::add(c2, b2) : A::sub(c2, b2);
    out[3] = SigmaNegated ? A::sub(c2, b2) : A::add(c2, b2);
  }

  static VEK_INLINE void run(V* v) {
    using H8 = half_spectrum_radix2<8, A>;
    using H5 = half_spectrum_symmetric<5, A>;
    V a[N];
    static_for<N>([&](auto r) VEK_INLINE_LAMBDA { a[r.value] = v[power_mod(G, r.value, P)]; });
    const V x0 = v[0];
    // 1. The forward stage: the five sequences over alpha (DC, C_1, S_1, C_2, S_2), their 8-point parts.
    V seq[5][8];
    static_for<8>([&](auto al) VEK_INLINE_LAMBDA {
      constexpr int alpha = decltype(al)::value;
      const auto w = [&](int beta) VEK_INLINE_LAMBDA { return a[(5 * alpha + 8 * beta) % N]; };
      const V t1 = A::add(w(1), w(4)), t2 = A::add(w(2), w(3));
      const V e1 = A::sub(w(1), w(4)), e2 = A::sub(w(2), w(3));
      mean_difference5_parts<A>::run(w(0), t1, t2, e1, e2, seq[0][alpha], seq[1][alpha], seq[2][alpha],
                                     seq[3][alpha], seq[4][alpha]);
    });
    V y0[5], c[5][5], s[5][4];
    static_for<5>([&](auto xx) VEK_INLINE_LAMBDA {
      constexpr int x = decltype(xx)::value;
      H8::forward(seq[x], y0[x], c[x], s[x]);
    });
    // c_e and s_e (e = 0..4) of the sequence x.
    const auto cos_part = [&](int x, int e) VEK_INLINE_LAMBDA { return e == 0 ? y0[x] : c[x][e]; };
    V pk[L + 1], qk[L];
    pk[0] = y0[0];
    pk[L] = c[0][4];
    static_for<L - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1, e = e_of(k), r = r_of(k);
      if constexpr (r == 0) {
        pk[k] = cos_part(0, e), qk[k] = s[0][e];
      } else if constexpr (e % 4 == 0) {
        pk[k] = cos_part(2 * r - 1, e), qk[k] = cos_part(2 * r, e);
      } else {
        // P = c_e(C) - (+/-) s_e(S), Q = +/-(s_e(C) + (+/-) c_e(S)), the signs those of the folds.
        constexpr bool same = e_flip(k) == r_flip(k);
        pk[k] = same ? A::sub(c[2 * r - 1][e], s[2 * r][e]) : A::add(c[2 * r - 1][e], s[2 * r][e]);
        qk[k] = same ? A::add(s[2 * r - 1][e], c[2 * r][e]) : A::sub(s[2 * r - 1][e], c[2 * r][e]);
      }
    });
    v[0] = A::add(x0, pk[0]);
    // 2. The multiplication.
    const V base = A::sub(x0, A::mulc(pk[0], -rader_g_re(P, 1, 0)));
    const V dl = A::mulc(pk[L], rader_g_re(P, 1, L));
    V rk[L], sk[L];
    static_for<L - 1>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(kk)::value + 1;
      constexpr double re = 2 * rader_g_re(P, 1, k), im = 2 * rader_g_im(P, 1, k);
      constexpr bool flip = q_flipped(k);
      rader_bin_products<A>(pk[k], qk[k], re, im, magnitude(re), magnitude(im), magnitude(re), magnitude(im), flip,
                            false, false, rk[k], sk[k]);
    });
    // 3. The even bins: the 4-point steps on the groups u5 = 0, 1, 2, as the 4-point frequency's value
    // f0 of group 0 and the doubled parts (rho, sigma) of the groups 1 and 2.
    V f0[4], rho[4][3], sigma[4][3];
    {
      const V u = A::add(base, dl), d = A::sub(base, dl);
      f0[0] = A::add(u, rk[10]), f0[2] = A::sub(u, rk[10]);
      f0[1] = A::sub(d, sk[10]), f0[3] = A::add(d, sk[10]);
    }
    {
      // Group 1: b0 = (R8, S8), b1 = (R18, S18), b2 = (R12, -S12), b3 = (R2, -S2).
      const V ur = A::add(rk[8], rk[12]), us = A::sub(sk[8], sk[12]);
      const V vr = A::sub(rk[8], rk[12]), vs = A::add(sk[8], sk[12]);
      const V wr = A::add(rk[18], rk[2]), ws = A::sub(sk[18], sk[2]);
      const V tr = A::sub(rk[18], rk[2]), ts = A::add(sk[18], sk[2]);
      rho[0][1] = A::add(ur, wr), sigma[0][1] = A::add(us, ws);
      rho[2][1] = A::sub(ur, wr), sigma[2][1] = A::sub(us, ws);
      rho[1][1] = A::sub(vr, ts), sigma[1][1] = A::add(vs, tr);
      rho[3][1] = A::add(vr, ts), sigma[3][1] = A::sub(vs, tr);
    }
    {
      // Group 2: b0 = (R16, S16), b1 = (R14, -S14), b2 = (R4, -S4), b3 = (R6, S6); t's sigma negated.
      const V ur = A::add(rk[16], rk[4]), us = A::sub(sk[16], sk[4]);
      const V vr = A::sub(rk[16], rk[4]), vs = A::add(sk[16], sk[4]);
      const V wr = A::add(rk[14], rk[6]), ws = A::sub(sk[6], sk[14]);
      const V tr = A::sub(rk[14], rk[6]), tsn = A::add(sk[14], sk[6]);
      rho[0][2] = A::add(ur, wr), sigma[0][2] = A::add(us, ws);
      rho[2][2] = A::sub(ur, wr), sigma[2][2] = A::sub(us, ws);
      rho[1][2] = A::add(vr, tsn), sigma[1][2] = A::add(vs, tr);
      rho[3][2] = A::sub(vr, tsn), sigma[3][2] = A::sub(vs, tr);
    }
    V e[L];
    static_for<4>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(jj)::value;
      V out[5];
      H5::backward(f0[j], rho[j], sigma[j], out);
      // E_m for m = j mod 4 and m = i5 mod 5.
      static_for<5>([&](auto ii) VEK_INLINE_LAMBDA { e[(5 * j + 16 * ii.value) % L] = out[ii.value]; });
    });
    // The odd bins: the pair sums and differences of the bins 4κ + 1 and 4κ - 1, κ = 1..4 (for odd κ
    // the difference of the R the other way round: Z's second group is formed negated).
    V ys[5], yr[5], zr[5], zs[5];
    static_for<4>([&](auto kk) VEK_INLINE_LAMBDA {
      constexpr int kappa = decltype(kk)::value + 1, hi = 4 * kappa + 1, lo = 4 * kappa - 1;
      ys[kappa] = A::add(sk[hi], sk[lo]), yr[kappa] = A::add(rk[hi], rk[lo]);
      zr[kappa] = kappa % 2 == 0 ? A::sub(rk[hi], rk[lo]) : A::sub(rk[lo], rk[hi]);
      zs[kappa] = A::sub(sk[hi], sk[lo]);
    });
    V gy0[5], gy1[5], gz0[5], gz1[5];
    mean_difference_backward<true>(sk[1], ys[2], yr[2], ys[4], yr[4], gy0);
    mean_difference_backward<false>(sk[19], ys[3], yr[3], ys[1], yr[1], gy1);
    mean_difference_backward<false>(rk[1], zr[2], zs[2], zr[4], zs[4], gz0);
    mean_difference_backward<false>(rk[19], zr[3], zs[3], zr[1], zs[1], gz1);
    // The butterflies: m even and m odd of the 5-point frequency i (Z's second group negated).
    V yh[10], zh[10];
    static_for<5>([&](auto ii) VEK_INLINE_LAMBDA {
      constexpr int i = decltype(ii)::value, me = (6 * i) % 10, mo = (me + 5) % 10;
      yh[me] = A::add(gy0[i], gy1[i]), yh[mo] = A::sub(gy0[i], gy1[i]);
      zh[me] = A::sub(gz0[i], gz1[i]), zh[mo] = A::add(gz0[i], gz1[i]);
    });
    // The rotations: w_m = -V_m for m <= 10, w_m = V_m above.
    V w[L];
    w[0] = yh[0], w[10] = zh[0];
    w[5] = A::mulc(A::add(yh[5], zh[5]), rotation41[5][0]);
    w[15] = A::mulc(A::sub(yh[5], zh[5]), rotation41[5][0]);
    static_for<9>([&](auto mm) VEK_INLINE_LAMBDA {
      constexpr int m = decltype(mm)::value + 1;
      if constexpr (m != 5) {
        constexpr double cs = rotation41[m][0], sn = rotation41[m][1];
        w[m] = A::add(A::mulc(yh[m], cs), A::mulc(zh[m], sn));
        w[m + 10] = A::sub(A::mulc(yh[m], sn), A::mulc(zh[m], cs));
      }
    });
    // 4. The output pairs.
    split_rader_output_pairs<split_rader40_form, P, G, 1, L, D, A>(v, e, w);
  }
};

// Whether shape K is the split Rader form over the 40-point arrangement (p = 41).
template <int K> constexpr bool split40_rader() {
  if constexpr (plan<K>::how == method::rader_split) return plan<plan<K>::second>::how == method::half_spectrum40;
  else return false;
}

template <int K, direction D, class A> struct form {
  using V = typename A::value;
  using P = plan<K>;
  static constexpr int N = length_of(K);
  static VEK_INLINE void run(V* v) {
    if constexpr (P::how == method::butterfly2) {
      butterfly2_form<A>::run(v);
    } else if constexpr (P::how == method::radix4) {
      radix4_form<D, A>::run(v);
    } else if constexpr (P::how == method::symmetric) {
      symmetric_form<N, D, A>::run(v);
    } else if constexpr (P::how == method::mean_difference5) {
      mean_difference5_form<D, A>::run(v);
    } else if constexpr (P::how == method::residue_split7) {
      residue_split7_form<D, A>::run(v);
    } else if constexpr (P::how == method::nine_point) {
      nine_point_form<P::first, D, A>::run(v);
    } else if constexpr (P::how == method::twiddle) {
      twiddle_form<K, P::first, P::second, twiddle_root_of<K>::power, column0_of<K>::key, D, A>::run(v);
    } else if constexpr (P::how == method::prime_factor) {
      prime_factor_form<P::first, P::second, column0_of<K>::key, D, A>::run(v);
    } else if constexpr (split40_rader<K>()) {
      split_rader40_form<N, P::first, D, A>::run(v);
    } else if constexpr (radix2_rader<K>()) {
      split_rader_radix2_form<N, P::first, D, A, rader_root_of<K>::power>::run(v);
    } else if constexpr (P::how == method::rader_split) {
      split_rader_form<N, P::first, P::second, D, A, rader_root_of<K>::power>::run(v);
    } else {
      rader_form<N, P::first, P::second == 0 ? 1 : P::second, rader_stages_of<K % 100>::forward,
                 rader_stages_of<K % 100>::output, D, A>::run(v);
    }
  }
};

}  // namespace vek::dft::smallradix
