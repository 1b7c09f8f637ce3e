// The straight-line power-of-two complex DFT networks of the double-precision vector codelets,
// lengths 8 to 128, over a complex value type with four operations: add, sub, scale (a real
// constant times both parts) and si (s*i*v, s = -1 forward and +1 backward: the parts exchanged,
// one sign changed). Nothing else touches a value: every product by a complex number is written
// as real-weighted sums, so up to the products by s*i every intermediate value is a sum of the
// complex inputs with real weights. Each addition, subtraction and product is rounded to double;
// no fused operations. Every network reads all of its input before it writes its first output.
//
// Methods (C_k and S_k are the cosine and sine sums of a sequence z of length L: sum over m of
// z[m]*cos(2*pi*m*k/L) and z[m]*sin(2*pi*m*k/L), k = 0..L/2; its transform is
// Z_k = C_k + s*i*S_k, Z_(L-k) = C_k - s*i*S_k):
// - `z8`: the 8-point radix-2 network; the order of every rounding is fixed (a_j = z_j + z_(j+4),
//   b_j = z_j - z_(j+4); p = c4*b1, q = c4*b3; u = b0 + (p - q), v = b2 + (p + q),
//   u' = b0 - (p - q), v' = b2 - (p + q); Z1 = u + si v, Z3 = u' - si v', ...).
// - `z16`: one split-radix level over `z8` of the even values, the odd part from the conjugate
//   pairs x[j] +- x[16-j]; the order is fixed.
// - `cs32`: split radix in cosine and sine sums over four 8-point sums of x[r + 4m].
// - `z64`: three nested split-radix levels whose odd parts start from the conjugate pairs
//   z[m] +- z[N-m] and handle the residues r and L - r together.
// - `cs128`: 8-point leaves in cosine and sine sums, two radix-4 steps in cosine and sine sums,
//   products by s*i only in the last step.
// A rotation by an angle beyond the first quadrant multiplies by the signed constant (a product
// by -c is the negated product by c, exactly).
#pragma once

#include "common/unaligned.hpp"
#include "dft/kernel/fast/pow2_network.hpp"

namespace vek::dft::fast {

// cos(m*pi/64) and sin(m*pi/64), m = 0..16, as the codelets multiply by them. Five values are one
// unit in the last place from the double nearest to their formula (sin(pi/16), sin(5*pi/64),
// sin(3*pi/32), sin(11*pi/64), both parts of 15*pi/64); the even entries are octant<double>'s.
struct sixty_fourths {
  static constexpr double c[17] = {1.0,
                                   0.9987954562051724,
                                   0.9951847266721969,
                                   0.989176509964781,
                                   0.9807852804032304,
                                   0.970031253194544,
                                   0.9569403357322088,
                                   0.9415440651830208,
                                   0.9238795325112867,
                                   0.9039892931234433,
                                   0.881921264348355,
                                   0.8577286100002721,
                                   0.8314696123025452,
                                   0.8032075314806449,
                                   0.773010453362737,
                                   0.7409511253549592,
                                   0.7071067811865476};
  static constexpr double s[17] = {0.0,
                                   0.049067674327418015,
                                   0.0980171403295606,
                                   0.14673047445536175,
                                   0.19509032201612825,
                                   0.24298017990326387,
                                   0.29028467725446233,
                                   0.33688985339222005,
                                   0.3826834323650898,
                                   0.4275550934302821,
                                   0.47139673682599764,
                                   0.5141027441932217,
                                   0.5555702330196022,
                                   0.5956993044924334,
                                   0.6343932841636455,
                                   0.6715589548470183,
                                   0.7071067811865476};
};

// The table of each part type, from 0 to pi/4 in H steps: double in steps of pi/64, float (and the
// counting types of the tests, which specialise this) in steps of pi/32.
template <class R> struct eighth {
  static constexpr int steps = 8;
  static constexpr const R* c = octant<R>::c;
  static constexpr const R* s = octant<R>::s;
};
template <> struct eighth<double> {
  static constexpr int steps = 16;
  static constexpr const double* c = sixty_fourths::c;
  static constexpr const double* s = sixty_fourths::s;
};

template <class R> struct cos_sin {
  R c, s;
};
// cos and sin of 2*pi*M/D (D a power of two up to 8*steps), exact 0 and 1 at quarter turns.
template <class R, int M, int D> constexpr cos_sin<R> angle() {
  using T = eighth<R>;
  constexpr int H = T::steps, turn = 8 * H;
  static_assert(turn % D == 0, "the table has no such angle");
  constexpr int a = ((M % D + D) % D) * (turn / D);
  constexpr int q = a / (2 * H), r = a % (2 * H);
  const R c = r <= H ? T::c[r] : T::s[2 * H - r];
  const R s = r <= H ? T::s[r] : T::c[2 * H - r];
  if constexpr (q == 0) return {c, s};
  else if constexpr (q == 1) return {-s, c};
  else if constexpr (q == 2) return {-c, -s};
  else return {s, -c};
}

// The double-complex value of the vector codelets: one register, real part in lane 0; the
// direction decides the sign of si.
template <direction D> struct zv {
  sse::d2 v;
};
template <direction D> VEK_INLINE zv<D> add(zv<D> a, zv<D> b) { return {sse::add(a.v, b.v)}; }
template <direction D> VEK_INLINE zv<D> sub(zv<D> a, zv<D> b) { return {sse::sub(a.v, b.v)}; }
template <direction D> VEK_INLINE zv<D> scale(double c, zv<D> v) { return {sse::mul(sse::splat(c), v.v)}; }
// -i*v = (im, -re) forward, i*v = (-im, re) backward: the exchange, then one sign bit.
template <direction D> VEK_INLINE zv<D> si(zv<D> a) {
  const sse::d2 t = sse::swap_parts(a.v);
  if constexpr (D == direction::forward) return {sse::conj(t)};
  else return {sse::bit_xor(t, sse::set_lanes(-0.0, 0.0))};
}
template <direction D> struct part_of<zv<D>> {
  using type = double;
};
// The scalar complex values of the counting tests are forward.
template <class R> VEK_INLINE cplx<R> si(cplx<R> v) { return rot(v); }

// (R, T) = (c*C - s*S, s*C + c*S): the pair (C, S) rotated by 2*pi*M/Dn; four products, at pi/4
// two (c4*C and c4*S, then their difference and sum).
template <class V, int M, int Dn> VEK_INLINE void rotate(V C, V S, V& R, V& T) {
  using P = part_t<V>;
  constexpr cos_sin<P> w = angle<P, M, Dn>();
  if constexpr (M * 8 == Dn) {
    const V x = scale(w.c, C), y = scale(w.c, S);
    R = sub(x, y);
    T = add(x, y);
  } else {
    R = sub(scale(w.c, C), scale(w.s, S));
    T = add(scale(w.s, C), scale(w.c, S));
  }
}

// The shared first steps of the 8-point network on z[0], z[S], ..., z[7*S]: the cosine and sine
// sums C0, C4, C2, S2, and b0, b2, d = p - q, t = p + q.
template <class V> struct eight_parts {
  V C0, C4, C2, S2, b0, b2, d, t;
};
template <class V, int S> VEK_INLINE eight_parts<V> eight(const V* z) {
  constexpr part_t<V> c4 = angle<part_t<V>, 1, 8>().c;
  V a[4], b[4];
  static_for<4>([&](auto j) VEK_INLINE_LAMBDA {
    a[j] = add(z[j * S], z[(j + 4) * S]);
    b[j] = sub(z[j * S], z[(j + 4) * S]);
  });
  const V e0 = add(a[0], a[2]), e1 = add(a[1], a[3]);
  eight_parts<V> r;
  r.C0 = add(e0, e1);
  r.C4 = sub(e0, e1);
  r.C2 = sub(a[0], a[2]);
  r.S2 = sub(a[1], a[3]);
  const V p = scale(c4, b[1]), q = scale(c4, b[3]);
  r.b0 = b[0];
  r.b2 = b[2];
  r.d = sub(p, q);
  r.t = add(p, q);
  return r;
}

// Cosine and sine sums of 8 values: C[0..4], S[1..3] (S[0] and S[4] are 0 and not formed).
template <class V, int S> VEK_INLINE void cs8(const V* z, V* C, V* Sn) {
  const eight_parts<V> e = eight<V, S>(z);
  C[0] = e.C0;
  C[4] = e.C4;
  C[2] = e.C2;
  Sn[2] = e.S2;
  C[1] = add(e.b0, e.d);
  C[3] = sub(e.b0, e.d);
  Sn[1] = add(e.b2, e.t);
  Sn[3] = sub(e.t, e.b2);
}

// The 8-point transform, in the fixed order.
template <class V, int S> VEK_INLINE void z8(const V* z, V* Z) {
  const eight_parts<V> e = eight<V, S>(z);
  Z[0] = e.C0;
  Z[4] = e.C4;
  const V t = si(e.S2);
  Z[2] = add(e.C2, t);
  Z[6] = sub(e.C2, t);
  const V u = add(e.b0, e.d), v = add(e.b2, e.t), u1 = sub(e.b0, e.d), v1 = sub(e.b2, e.t);
  Z[1] = add(u, si(v));
  Z[7] = sub(u, si(v));
  Z[3] = sub(u1, si(v1));
  Z[5] = add(u1, si(v1));
}

// The 16-point transform of z[0], z[S], ..., z[15*S], in the fixed order.
template <class V, int S> VEK_INLINE void z16(const V* x, V* X) {
  using P = part_t<V>;
  constexpr P c4 = angle<P, 1, 8>().c, c8 = angle<P, 1, 16>().c, s8 = angle<P, 1, 16>().s;
  V E[8];
  z8<V, 2 * S>(x, E);
  V s[8], t[8];
  static_for<4>([&](auto h) VEK_INLINE_LAMBDA {
    constexpr int j = 2 * h + 1;
    s[j] = add(x[j * S], x[(16 - j) * S]);
    t[j] = sub(x[j * S], x[(16 - j) * S]);
  });
  const V g1 = add(s[1], s[7]), g3 = add(s[3], s[5]), e1 = sub(s[1], s[7]), e3 = sub(s[3], s[5]);
  const V h1 = sub(t[1], t[7]), h3 = sub(t[3], t[5]), y1 = add(t[1], t[7]), y3 = add(t[3], t[5]);
  V O[8];
  O[0] = add(g1, g3);
  O[4] = si(sub(h1, h3));
  const V W = scale(c4, sub(g1, g3)), Vv = si(scale(c4, add(h1, h3)));
  O[2] = add(W, Vv);
  O[6] = sub(Vv, W);
  const V Pp = add(e1, si(y3)), Q = add(e3, si(y1)), P1 = sub(e1, si(y3)), Q1 = sub(e3, si(y1));
  O[1] = add(scale(c8, Pp), scale(s8, Q));
  O[5] = sub(scale(c8, Q), scale(s8, Pp));
  O[3] = sub(scale(s8, P1), scale(c8, Q1));
  // O7 = -(c8*P' + s8*Q'): the sign goes into the join below.
  const V O7n = add(scale(c8, P1), scale(s8, Q1));
  static_for<7>([&](auto k) VEK_INLINE_LAMBDA {
    X[k] = add(E[k], O[k]);
    X[k + 8] = sub(E[k], O[k]);
  });
  X[7] = sub(E[7], O7n);
  X[15] = add(E[7], O7n);
}

// Step 2 of an odd part: the four-point sums of the conjugate-pair values w[0..3].
template <class V> struct four_sums {
  V P0, P2, P1, Q1;
};
template <class V> VEK_INLINE four_sums<V> sums_of(V s02, V s13, V d02, V d13) {
  return {add(s02, s13), sub(s02, s13), d02, d13};
}
template <class V> VEK_INLINE four_sums<V> sums_of(const V* w) {
  return sums_of(add(w[0], w[2]), add(w[1], w[3]), sub(w[0], w[2]), sub(w[1], w[3]));
}

// Step 3 for the residue R of a length N: from the sums of the u and the v values the sums Sg[q]
// and differences Dl[q] of the twiddled four-point transforms of the residues R and N/4 - R,
// q = 0..3; at the angle pi/4 the two products by c4 serve the cosine and the sine.
template <class V, int R, int N> VEK_INLINE void twiddled(const four_sums<V>& u, const four_sums<V>& v, V* Sg, V* Dl) {
  using P = part_t<V>;
  Sg[0] = u.P0;
  Dl[0] = v.P0;
  auto turn = [&](auto q, V G, V H) VEK_INLINE_LAMBDA {
    constexpr int Q = decltype(q)::value;
    constexpr cos_sin<P> w = angle<P, R * Q, N>();
    if constexpr (8 * R * Q == N) {
      const V g = scale(w.c, G), h = scale(w.c, H);
      Sg[Q] = add(g, si(h));
      Dl[Q] = add(h, si(g));
    } else {
      Sg[Q] = add(scale(w.c, G), si(scale(w.s, H)));
      Dl[Q] = add(scale(w.c, H), si(scale(w.s, G)));
    }
  };
  turn(std::integral_constant<int, 1>{}, add(u.P1, si(v.Q1)), add(v.P1, si(u.Q1)));
  turn(std::integral_constant<int, 2>{}, u.P2, v.P2);
  turn(std::integral_constant<int, 3>{}, sub(u.P1, si(v.Q1)), sub(v.P1, si(u.Q1)));
}

// The odd part O_k = sum over odd m of z[m]*w_N^(m*k), k = 0..N/2-1, of z[m] = x[m*S], N = 32
// (residue pairs (1, 7), (3, 5)) or 64 ((1, 15), (3, 13), (5, 11), (7, 9)).
template <class V, int N, int S> VEK_INLINE void odd_part(const V* x, V* O) {
  constexpr int L = N / 4, pairs = L / 4;
  V Sg[pairs][4], Dl[pairs][4];
  static_for<pairs>([&](auto p) VEK_INLINE_LAMBDA {
    constexpr int r = 2 * p + 1;
    V u[4], v[4];
    static_for<4>([&](auto t) VEK_INLINE_LAMBDA {
      constexpr int m = L * t + r;
      u[t] = add(x[m * S], x[(N - m) * S]);
      v[t] = sub(x[m * S], x[(N - m) * S]);
    });
    twiddled<V, r, N>(sums_of(u), sums_of(v), Sg[p], Dl[p]);
  });
  constexpr part_t<V> c4 = angle<part_t<V>, 1, 8>().c;
  static_for<4>([&](auto q) VEK_INLINE_LAMBDA {
    if constexpr (L == 8) {
      O[q] = add(Sg[0][q], Sg[1][q]);
      const V A = scale(c4, sub(Sg[0][q], Sg[1][q]));
      const V B = si(scale(c4, add(Dl[0][q], Dl[1][q])));
      O[q + 4] = add(A, B);
      O[q + 12] = sub(B, A);
      O[q + 8] = si(sub(Dl[0][q], Dl[1][q]));
    } else {
      // The join is the odd part of length 16 of the residues' twiddled transforms, whose
      // conjugate-pair values are u = (Sg1, Sg5, Sg7, Sg3) and v = (Dl1, Dl5, -Dl7, -Dl3); the
      // signs of v go into its sums.
      const V* s1 = Sg[0];
      const V* s3 = Sg[1];
      const V* s5 = Sg[2];
      const V* s7 = Sg[3];
      const V* d1 = Dl[0];
      const V* d3 = Dl[1];
      const V* d5 = Dl[2];
      const V* d7 = Dl[3];
      const V u[4] = {s1[q], s5[q], s7[q], s3[q]};
      const four_sums<V> vs = sums_of(sub(d1[q], d7[q]), sub(d5[q], d3[q]), add(d1[q], d7[q]), add(d5[q], d3[q]));
      V s2[4], dd[4];
      twiddled<V, 1, 16>(sums_of(u), vs, s2, dd);
      static_for<4>([&](auto k) VEK_INLINE_LAMBDA {
        O[q + 4 * k] = s2[k];
        O[q + 4 * (k + 4)] = si(dd[k]);
      });
    }
  });
}

// The 32-point transform of the even values and the 64-point transform, as nested split-radix
// levels in complex form.
template <class V, int S> VEK_INLINE void z32_levels(const V* x, V* X) {
  V E[16], O[16];
  z16<V, 2 * S>(x, E);
  odd_part<V, 32, S>(x, O);
  static_for<16>([&](auto k) VEK_INLINE_LAMBDA {
    X[k] = add(E[k], O[k]);
    X[k + 16] = sub(E[k], O[k]);
  });
}
template <class V> VEK_INLINE void z64(const V* x, V* X) {
  V E[32], O[32];
  z32_levels<V, 2>(x, E);
  odd_part<V, 64, 1>(x, O);
  static_for<32>([&](auto k) VEK_INLINE_LAMBDA {
    X[k] = add(E[k], O[k]);
    X[k + 32] = sub(E[k], O[k]);
  });
}

// The last step of a cosine/sine form: X[0] = C_0, X[n/2] = C_(n/2), X[k] = C_k + s*i*S_k and
// X[n-k] = C_k - s*i*S_k.
template <class V, int Nn> VEK_INLINE void finish(const V* C, const V* Sn, V* X) {
  X[0] = C[0];
  X[Nn / 2] = C[Nn / 2];
  static_for<Nn / 2 - 1>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int k = i + 1;
    const V t = si(Sn[k]);
    X[k] = add(C[k], t);
    X[Nn - k] = sub(C[k], t);
  });
}

// The 32-point transform as one split-radix step in cosine and sine sums.
template <class V> VEK_INLINE void cs32(const V* x, V* X) {
  constexpr part_t<V> c4 = angle<part_t<V>, 1, 8>().c;
  V C[4][5], S[4][4];
  static_for<4>([&](auto r) VEK_INLINE_LAMBDA { cs8<V, 4>(x + r, C[r], S[r]); });
  // Even half (16-point of x[2m]): CE[0..8], SE[1..7].
  V CE[9], SE[9];
  CE[0] = add(C[0][0], C[2][0]);
  CE[8] = sub(C[0][0], C[2][0]);
  CE[4] = C[0][4];
  SE[4] = C[2][4];
  static_for<3>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int k = i + 1;
    V R, T;
    rotate<V, k, 16>(C[2][k], S[2][k], R, T);
    CE[k] = add(C[0][k], R);
    SE[k] = add(S[0][k], T);
    CE[8 - k] = sub(C[0][k], R);
    SE[8 - k] = sub(T, S[0][k]);
  });
  // Odd half: CO[0..7], SO[1..8].
  V CO[9], SO[9];
  CO[0] = add(C[1][0], C[3][0]);
  SO[8] = sub(C[1][0], C[3][0]);
  {
    const V x1 = scale(c4, C[1][4]), x3 = scale(c4, C[3][4]);
    CO[4] = sub(x1, x3);
    SO[4] = add(x1, x3);
  }
  static_for<3>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int k = i + 1;
    V R1, T1, R3, T3;
    rotate<V, k, 32>(C[1][k], S[1][k], R1, T1);
    rotate<V, 3 * k, 32>(C[3][k], S[3][k], R3, T3);
    CO[k] = add(R1, R3);
    SO[k] = add(T1, T3);
    CO[8 - k] = sub(T1, T3);
    SO[8 - k] = sub(R1, R3);
  });
  V Cs[17], Ss[17];
  Cs[0] = add(CE[0], CO[0]);
  Cs[16] = sub(CE[0], CO[0]);
  Cs[8] = CE[8];
  Ss[8] = SO[8];
  static_for<7>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int k = i + 1;
    Cs[k] = add(CE[k], CO[k]);
    Ss[k] = add(SE[k], SO[k]);
    Cs[16 - k] = sub(CE[k], CO[k]);
    Ss[16 - k] = sub(SO[k], SE[k]);
  });
  finish<V, 32>(Cs, Ss, X);
}

// One radix-4 step in cosine and sine sums: from the sums C_t[0..L/2], S_t[1..L/2-1] of the four
// sub-sequences of index t mod 4, the sums C[0..2L], S[1..2L-1] of the length 4L.
template <class V, int L> VEK_INLINE void radix4_cs(const V* const* Ct, const V* const* St, V* C, V* S) {
  constexpr int n = 4 * L;
  constexpr part_t<V> c4 = angle<part_t<V>, 1, 8>().c;
  {
    const V a = add(Ct[0][0], Ct[2][0]), b = sub(Ct[0][0], Ct[2][0]);
    const V e = add(Ct[1][0], Ct[3][0]), g = sub(Ct[1][0], Ct[3][0]);
    C[0] = add(a, e);
    C[2 * L] = sub(a, e);
    C[L] = b;
    S[L] = g;
  }
  {
    constexpr int h = L / 2;
    const V w1 = scale(c4, Ct[1][h]), w3 = scale(c4, Ct[3][h]);
    const V e = sub(w1, w3), g = add(w1, w3);
    C[h] = add(Ct[0][h], e);
    C[3 * h] = sub(Ct[0][h], e);
    S[h] = add(Ct[2][h], g);
    S[3 * h] = sub(g, Ct[2][h]);
  }
  static_for<L / 2 - 1>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int k = i + 1;
    V R1, T1, R2, T2, R3, T3;
    rotate<V, k, n>(Ct[1][k], St[1][k], R1, T1);
    rotate<V, 2 * k, n>(Ct[2][k], St[2][k], R2, T2);
    rotate<V, 3 * k, n>(Ct[3][k], St[3][k], R3, T3);
    const V a = add(Ct[0][k], R2), b = sub(Ct[0][k], R2), c = add(St[0][k], T2), d = sub(St[0][k], T2);
    const V e = add(R1, R3), g = sub(R1, R3), h = add(T1, T3), j = sub(T1, T3);
    C[k] = add(a, e);
    C[2 * L - k] = sub(a, e);
    S[k] = add(c, h);
    S[2 * L - k] = sub(h, c);
    C[L + k] = sub(b, j);
    C[L - k] = add(b, j);
    S[L + k] = add(d, g);
    S[L - k] = sub(g, d);
  });
}

// The 128-point transform: sixteen 8-point leaves of x[c + 16p], four 32-point middle steps over
// the leaves r, r+4, r+8, r+12, one 128-point top step over the four middles.
template <class V> VEK_INLINE void cs128(const V* x, V* X) {
  V LC[16][5], LS[16][4];
  static_for<16>([&](auto c) VEK_INLINE_LAMBDA { cs8<V, 16>(x + c, LC[c], LS[c]); });
  V MC[4][17], MS[4][16];
  static_for<4>([&](auto r) VEK_INLINE_LAMBDA {
    const V* ct[4] = {LC[r], LC[r + 4], LC[r + 8], LC[r + 12]};
    const V* st[4] = {LS[r], LS[r + 4], LS[r + 8], LS[r + 12]};
    radix4_cs<V, 8>(ct, st, MC[r], MS[r]);
  });
  V C[65], S[64];
  const V* ct[4] = {MC[0], MC[1], MC[2], MC[3]};
  const V* st[4] = {MS[0], MS[1], MS[2], MS[3]};
  radix4_cs<V, 32>(ct, st, C, S);
  finish<V, 128>(C, S, X);
}

// The network of each length of the double-precision vector codelets.
template <class V, int N> VEK_INLINE void vector_network(const V* x, V* X) {
  if constexpr (N == 8) z8<V, 1>(x, X);
  else if constexpr (N == 16) z16<V, 1>(x, X);
  else if constexpr (N == 32) cs32<V>(x, X);
  else if constexpr (N == 64) z64<V>(x, X);
  else cs128<V>(x, X);
}

// The second pass of the aligned paths: count doubles at data multiplied by factor in place. At a
// multiple of 16 bytes eight doubles a step as four registers; at 8 mod 16 the first double alone,
// then eight a step from data + 1, then the last seven alone; elsewhere one at a time. Each double
// is multiplied once, value first.
inline void scale_doubles(double* data, int64_t count, double factor) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(data);
  int64_t i = 0;
  auto blocks = [&](int64_t end) {
    const sse::d2 f = sse::splat(factor);
    for (; i + 8 <= end; i += 8)
      static_for<4>([&](auto j) VEK_INLINE_LAMBDA { sse::store(data + i + 2 * j, sse::mul(sse::load(data + i + 2 * j), f)); });
  };
  if ((a & 15) == 0) {
    blocks(count);
  } else if ((a & 7) == 0 && count >= 8) {
    data[0] = data[0] * factor;
    i = 1;
    blocks(count - 7);
  }
  // The rest, and every value of an array that is not 8-byte aligned, one at a time.
  for (; i < count; ++i) vek::store(data, i, vek::load(data, i) * factor);
}

}  // namespace vek::dft::fast
