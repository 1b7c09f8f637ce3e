// The complex small-length DFT codelets, written once over the storage of a complex value.
//
// One template per method, each keeping its order of operations; the storage (an interleaved
// register, a pair of scalars) comes in as an operations record O that says how one complex
// addition, multiplication by a stored constant, sine term, quarter turn, rotation and scaling is
// made, and the configuration C says where the leader enters the sums and where the scale enters.
// Forward transform X_k = sum_n x_n W^nk, W = exp(-2 pi i / N); the inverse uses W^-nk; neither
// divides by N.
//
// Methods (every sum grouped left to right, innermost first, as written):
// - Symmetric pairs, odd prime p, on y_0 .. y_(p-1), h = (p - 1) / 2: s_k = y_k + y_(p-k),
//   d_k = y_k - y_(p-k); with the leader last, Y_0 = ((s_1 + s_2) + ...) + y_0 and
//   A_j = ((C(j) s_1 + C(2j) s_2) + ...) + y_0; with the leader first, Y_0 = ((y_0 + s_1) + s_2) ...
//   and A_j = ((C(j) s_1 + y_0) + C(2j) s_2) + ...; T_j = (t_1 +- t_2) +- ..., t_k the sine term of
//   d_k at fold(jk), subtracted where jk mod p lies above h; Y_j = join_plus(A_j, T_j),
//   Y_(p-j) = join_minus(A_j, T_j). A record that scales the stage inputs multiplies y_0, every s_k
//   and every d_k by the scale before the sums.
// - Prime factor N = N1 N2 (6 = 2 x 3, 10 = 2 x 5, 12 = 4 x 3, 14 = 2 x 7, 15 = 3 x 5), no rotation
//   factors: group g = 0 .. N1 - 1 holds x_((N2 g + N1 q) mod N), q = 0 .. N2 - 1, transformed by
//   symmetric pairs; then each column k2 goes through the N1-point rule (2: z_0 + z_1, z_0 - z_1;
//   3: symmetric pairs; 4: a = z_0 + z_2, b = z_0 - z_2, e = z_1 + z_3, f = z_1 - z_3, outputs a + e,
//   b + (-i f), a - e, b - (-i f)), and output k1 goes to the k with k = k1 mod N1, k = k2 mod N2.
// - Length 9, three by three: 3-point transforms of the residue classes mod 3, the rotations by
//   W^(jq) (j, q = 1, 2), 3-point transforms of the columns, output r of column q to X_(q + 3r).
// - Inverse, every length but 9: the forward operations, the value of forward output (N - k) mod N
//   stored at output k. Length 9 runs inverse 3-point transforms and the conjugate rotations.
#pragma once

#include "common/inline.hpp"
#include "primitives/dft_small/dft_constants.hpp"

namespace vek::dft_small {

enum class dir { fwd, inv };
enum class scaling { plain, scaled };
// Where the leader of a symmetric-pair stage enters its sums.
enum class leader { first, last };

// The two factors of a prime-factor length (groups, group length), and the method of a length.
enum class method { prime, factors, nine };
template <int N>
inline constexpr method method_of = N == 9 ? method::nine : (N == 6 || N == 10 || N == 12 || N == 14 || N == 15) ? method::factors : method::prime;
template <int N>
inline constexpr int groups_of = N == 12 ? 4 : N == 15 ? 3 : 2;

// The output k of (k1, k2): k = k1 mod N1 and k = k2 mod N2.
constexpr int crt(int k1, int k2, int n1, int n2) {
  for (int k = 0; k < n1 * n2; ++k)
    if (k % n1 == k1 && k % n2 == k2) return k;
  return -1;
}

// Symmetric pairs of odd prime length P, forward, y[0 .. P-1] to Y[0 .. P-1]. Every sum takes its
// terms in the order k = 1 .. h, one k at a time for all j together, so that few values are live
// at once. O::sums_apart chooses the schedule only: the cosine sums over all k first and then the
// sine sums (the pair sums and the pair differences are never live together: the register form),
// or both in one pass over k.
template <int P, leader L, bool ScaleInputs, class O, class V>
VEK_INLINE void pairs(const O& o, const V* y, V* Y) {
  constexpr int h = (P - 1) / 2;
  V y0 = y[0], b0, a[h + 1], t[h + 1];
  if constexpr (ScaleInputs) y0 = o.scale(y0);
  auto pair_sum = [&](auto K) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(K)::value + 1;
    const V s = o.add(y[k], y[P - k]);
    return ScaleInputs ? o.scale(s) : s;
  };
  auto pair_difference = [&](auto K) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(K)::value + 1;
    const V d = o.sub(y[k], y[P - k]);
    return ScaleInputs ? o.scale(d) : d;
  };
  // Term k of Y_0 and of every A_j.
  auto cosine_terms = [&](auto K, V s) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(K)::value + 1;
    if constexpr (k == 1)
      b0 = L == leader::last ? s : o.add(y0, s);
    else
      b0 = o.add(b0, s);
    static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(J)::value + 1;
      const V c = o.template cos<P, fold(j * k, P)>(s);
      if constexpr (k == 1)
        a[j] = L == leader::first ? o.add(c, y0) : c;
      else
        a[j] = o.add(a[j], c);
    });
  };
  // Term k of every T_j.
  auto sine_terms = [&](auto K, V d) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(K)::value + 1;
    static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(J)::value + 1;
      const V u = o.template sine<P, fold(j * k, P)>(d);
      if constexpr (k == 1)
        t[j] = u;
      else
        t[j] = kept(j * k, P) ? o.add(t[j], u) : o.sub(t[j], u);
    });
  };
  if constexpr (O::sums_apart) {
    static_for<h>([&](auto K) VEK_INLINE_LAMBDA { cosine_terms(K, pair_sum(K)); });
    static_for<h>([&](auto K) VEK_INLINE_LAMBDA { sine_terms(K, pair_difference(K)); });
  } else {
    static_for<h>([&](auto K) VEK_INLINE_LAMBDA {
      const V s = pair_sum(K), d = pair_difference(K);
      cosine_terms(K, s);
      sine_terms(K, d);
    });
  }
  Y[0] = L == leader::last ? o.add(b0, y0) : b0;
  static_for<h>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value + 1;
    const V aj = L == leader::last ? o.add(a[j], y0) : a[j];
    Y[j] = o.join_plus(aj, t[j]);
    Y[P - j] = o.join_minus(aj, t[j]);
  });
}

// Y[k] of an inverse stage is the forward stage's Y[(P - k) mod P].
template <int P, dir D, class V>
VEK_INLINE void orient(V* Y) {
  if constexpr (D == dir::inv) {
    static_for<(P - 1) / 2>([&](auto I) VEK_INLINE_LAMBDA {
      constexpr int j = decltype(I)::value + 1;
      const V t = Y[j];
      Y[j] = Y[P - j];
      Y[P - j] = t;
    });
  }
}

// Prime factor N = N1 N2, forward.
template <int N, class C, class O, class V>
VEK_INLINE void factors(const O& o, const V* x, V* X) {
  constexpr int n1 = groups_of<N>, n2 = N / n1;
  V z[n1][n2];
  static_for<n1>([&](auto G) VEK_INLINE_LAMBDA {
    constexpr int g = decltype(G)::value;
    V e[n2];
    static_for<n2>([&](auto Q) VEK_INLINE_LAMBDA { e[Q] = x[(n2 * g + n1 * decltype(Q)::value) % N]; });
    pairs<n2, g == 0 ? C::lead_first_group : C::template lead_later_groups<N>, C::scale_inputs>(o, e, z[g]);
  });
  static_for<n2>([&](auto K2) VEK_INLINE_LAMBDA {
    constexpr int k2 = decltype(K2)::value;
    V c[n1], out[n1];
    static_for<n1>([&](auto G) VEK_INLINE_LAMBDA {
      if constexpr (C::template scale_columns<N>)
        c[G] = o.scale(z[G][k2]);
      else
        c[G] = z[G][k2];
    });
    if constexpr (n1 == 2) {
      out[0] = o.add(c[0], c[1]);
      out[1] = o.sub(c[0], c[1]);
    } else if constexpr (n1 == 3) {
      pairs<3, C::lead_second_stage, false>(o, c, out);
    } else {
      const V a = o.add(c[0], c[2]), b = o.sub(c[0], c[2]);
      const V e = o.add(c[1], c[3]), f = o.sub(c[1], c[3]);
      out[0] = o.add(a, e);
      out[1] = o.quarter_plus(b, f);
      out[2] = o.sub(a, e);
      out[3] = o.quarter_minus(b, f);
    }
    static_for<n1>([&](auto K1) VEK_INLINE_LAMBDA { X[crt(decltype(K1)::value, k2, n1, n2)] = out[K1]; });
  });
}

// Length 9, three by three with rotations, in direction D.
template <dir D, class C, class O, class V>
VEK_INLINE void nine(const O& o, const V* x, V* X) {
  V u[3][3];
  static_for<3>([&](auto J) VEK_INLINE_LAMBDA {
    constexpr int j = decltype(J)::value;
    const V e[3] = {x[j], x[j + 3], x[j + 6]};
    pairs<3, C::lead_first_group, C::scale_inputs>(o, e, u[j]);
    orient<3, D>(u[j]);
  });
  // u_j[q] times W^(jq) (forward) or W^(-jq) (inverse), in the order (1,1), (2,1), (1,2), (2,2).
  u[1][1] = o.template rotate<1, D>(u[1][1]);
  u[2][1] = o.template rotate<2, D>(u[2][1]);
  u[1][2] = o.template rotate<2, D>(u[1][2]);
  u[2][2] = o.template rotate<4, D>(u[2][2]);
  static_for<3>([&](auto Q) VEK_INLINE_LAMBDA {
    constexpr int q = decltype(Q)::value;
    const V e[3] = {u[0][q], u[1][q], u[2][q]};
    V out[3];
    pairs<3, C::lead_second_stage, false>(o, e, out);
    orient<3, D>(out);
    static_for<3>([&](auto R) VEK_INLINE_LAMBDA { X[q + 3 * decltype(R)::value] = out[R]; });
  });
}

// The transform of length N in direction D: x[0 .. N-1] in, X[0 .. N-1] out (the caller has read
// every input before and stores every output after), the record's scale applied where C says.
template <int N, dir D, class C, class O, class V>
VEK_INLINE void transform(const O& o, const V* x, V* X) {
  V F[N];
  if constexpr (method_of<N> == method::nine) {
    nine<D, C>(o, x, F);
  } else {
    if constexpr (method_of<N> == method::prime)
      pairs<N, C::lead_first_group, C::scale_inputs>(o, x, F);
    else
      factors<N, C>(o, x, F);
  }
  static_for<N>([&](auto K) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(K)::value;
    constexpr int from = D == dir::inv && method_of<N> != method::nine ? (N - k) % N : k;
    if constexpr (C::template scale_outputs<N>)
      X[k] = o.scale(F[from]);
    else
      X[k] = F[from];
  });
}

}  // namespace vek::dft_small

// The scale argument of a member as its entry passes it on: plain members pass one, which no
// operation reads.
#define VEK_DFT_SMALL_SCALE_plain 1
#define VEK_DFT_SMALL_SCALE_scaled scale
