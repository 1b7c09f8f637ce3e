// The straight-line power-of-two complex DFT networks of lengths 2 to 64, one template per method
// over length and precision; the codelet backends instantiate them.
//
// Every network is written for the forward direction (exp(-2*pi*i*j*k/n)); the backward one is the
// same network with the two parts of every value exchanged on input and output, which is exactly
// the network with the opposite sign of i, operation for operation. Nothing is scaled.
//
// Methods and their order of roundings (each addition, subtraction and product rounded to the
// element type; no fused operations):
// - `radix2`: decimation in time, X[k] = A[k] + W^k*B[k], X[k+n/2] = A[k] - W^k*B[k] with A and B
//   the half transforms of the even and odd inputs. Lengths 2, 4 and 8.
// - `split16`: the 16-point split-radix network whose even half is the 8-point radix-2 network and
//   whose W^2 twiddles multiply the sum U[2] +- s*i*Z[2] once.
//   In both, a product by c4*(1 + s*i) first multiplies both parts by c4, then adds and subtracts.
// - `split`: split-radix decimation in time all the way down (lengths 32 and 64): a product by
//   a factor whose parts are both +-c4 first adds and subtracts the parts, then multiplies each
//   result by c4.
// A product by C + s*i*S (C, S >= 0, the angle reduced to its first quadrant) is
// (C*p - s*S*q) + i*(C*q + s*S*p); the quadrant is then applied as exact rotations by s*i.
// Every network reads all of its input before it writes its first output, so in and out may be
// one array.
//
// The networks are written over a complex value type with four operations: add, sub, rot (s*i*v)
// and scale (a real constant times both parts). `cplx<R>` holds the two parts as scalars; `zd`
// holds a double-complex value in one register, whose lane operations are the same roundings in
// the same order (C*q + S*(-p) is C*q - S*p bit for bit), so both give one result.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"

namespace vek::dft::fast {

template <class R> struct cplx {
  R re, im;
};

// cos(j*pi/32) and sin(j*pi/32), j = 0..8, as literals of each precision. Two double values are
// one unit in the last place below the nearest double (sin(pi/16), sin(3*pi/32)); the networks
// multiply by these values as they stand.
template <class R> struct octant;
template <> struct octant<double> {
  static constexpr double c[9] = {1.0,
                                  0.9951847266721969,
                                  0.9807852804032304,
                                  0.9569403357322088,
                                  0.9238795325112867,
                                  0.881921264348355,
                                  0.8314696123025452,
                                  0.773010453362737,
                                  0.7071067811865476};
  static constexpr double s[9] = {0.0,
                                  0.0980171403295606,
                                  0.19509032201612825,
                                  0.29028467725446233,
                                  0.3826834323650898,
                                  0.47139673682599764,
                                  0.5555702330196022,
                                  0.6343932841636455,
                                  0.7071067811865476};
};
template <> struct octant<float> {
  static constexpr float c[9] = {1.0f,        0.9951847f,  0.98078525f, 0.95694035f, 0.9238795f,
                                 0.8819213f,  0.8314696f,  0.77301043f, 0.70710677f};
  static constexpr float s[9] = {0.0f,        0.09801714f, 0.19509032f, 0.29028466f, 0.38268343f,
                                 0.47139674f, 0.55557024f, 0.6343933f,  0.70710677f};
};

enum class c4_rule { scale_first, combine_first };

template <class R> VEK_INLINE cplx<R> add(cplx<R> a, cplx<R> b) { return {a.re + b.re, a.im + b.im}; }
template <class R> VEK_INLINE cplx<R> sub(cplx<R> a, cplx<R> b) { return {a.re - b.re, a.im - b.im}; }
// s*i*v with s = -1: the parts exchanged, one sign changed.
template <class R> VEK_INLINE cplx<R> rot(cplx<R> v) { return {v.im, -v.re}; }
template <class R> VEK_INLINE cplx<R> scale(R c, cplx<R> v) { return {c * v.re, c * v.im}; }

// A double-complex value in one register, real part in lane 0.
struct zd {
  sse::d2 v;
};
VEK_INLINE zd add(zd a, zd b) { return {sse::add(a.v, b.v)}; }
VEK_INLINE zd sub(zd a, zd b) { return {sse::sub(a.v, b.v)}; }
VEK_INLINE zd rot(zd a) { return {sse::conj(sse::swap_parts(a.v))}; }
VEK_INLINE zd scale(double c, zd v) { return {sse::mul(sse::splat(c), v.v)}; }

template <class V> struct part_of;
template <class R> struct part_of<cplx<R>> {
  using type = R;
};
template <> struct part_of<zd> {
  using type = double;
};
template <class V> using part_t = typename part_of<V>::type;

// v * exp(-i*A*pi/32), A = 0..63.
template <class V, c4_rule Rule, int A> VEK_INLINE V twiddle(V v) {
  using R = part_t<V>;
  constexpr int r = A % 16;
  V p;
  if constexpr (r == 0) {
    p = v;
  } else if constexpr (r == 8) {
    constexpr R c4 = octant<R>::c[8];
    if constexpr (Rule == c4_rule::scale_first) {
      const V t = scale(c4, v);
      p = add(t, rot(t));
    } else {
      p = scale(c4, add(v, rot(v)));
    }
  } else {
    constexpr R c = r < 8 ? octant<R>::c[r] : octant<R>::s[16 - r];
    constexpr R s = r < 8 ? octant<R>::s[r] : octant<R>::c[16 - r];
    p = add(scale(c, v), scale(s, rot(v)));
  }
  if constexpr (A / 16 >= 1) p = rot(p);
  if constexpr (A / 16 >= 2) p = rot(p);
  if constexpr (A / 16 >= 3) p = rot(p);
  return p;
}
// v * W^m for W = exp(-2*pi*i/N).
template <class V, c4_rule Rule, int N, int M> VEK_INLINE V tw(V v) {
  return twiddle<V, Rule, (M * (64 / N)) % 64>(v);
}

// Radix-2 decimation in time: X[0..N) from x[0], x[S], ..., x[(N-1)*S].
template <class V, int N, int S> VEK_INLINE void radix2(const V* x, V* X) {
  if constexpr (N == 2) {
    X[0] = add(x[0], x[S]);
    X[1] = sub(x[0], x[S]);
  } else if constexpr (N == 4) {
    const V a = add(x[0], x[2 * S]), b = sub(x[0], x[2 * S]);
    const V c = add(x[S], x[3 * S]), d = rot(sub(x[S], x[3 * S]));
    X[0] = add(a, c);
    X[2] = sub(a, c);
    X[1] = add(b, d);
    X[3] = sub(b, d);
  } else {
    V A[N / 2], B[N / 2];
    radix2<V, N / 2, 2 * S>(x, A);
    radix2<V, N / 2, 2 * S>(x + S, B);
    static_for<N / 2>([&](auto k) VEK_INLINE_LAMBDA {
      const V t = tw<V, c4_rule::scale_first, N, k>(B[k]);
      X[k] = add(A[k], t);
      X[k + N / 2] = sub(A[k], t);
    });
  }
}

// The 16-point split-radix network over an 8-point radix-2 even half.
template <class V, int S> VEK_INLINE void split16(const V* x, V* X) {
  constexpr c4_rule rule = c4_rule::scale_first;
  V E[8], U[4], Z[4];
  radix2<V, 8, 2 * S>(x, E);
  radix2<V, 4, 4 * S>(x + S, U);
  radix2<V, 4, 4 * S>(x + 3 * S, Z);
  V P[4], Q[4];
  P[0] = add(U[0], Z[0]);
  Q[0] = sub(U[0], Z[0]);
  static_for<4>([&](auto k) VEK_INLINE_LAMBDA {
    if constexpr (k == 2) {
      const V z = rot(Z[2]);
      P[2] = tw<V, rule, 16, 2>(add(U[2], z));
      Q[2] = tw<V, rule, 16, 2>(sub(U[2], z));
    } else if constexpr (k != 0) {
      const V u = tw<V, rule, 16, k>(U[k]), z = tw<V, rule, 16, 3 * k>(Z[k]);
      P[k] = add(u, z);
      Q[k] = sub(u, z);
    }
  });
  static_for<4>([&](auto k) VEK_INLINE_LAMBDA {
    const V q = rot(Q[k]);
    X[k] = add(E[k], P[k]);
    X[k + 8] = sub(E[k], P[k]);
    X[k + 4] = add(E[k + 4], q);
    X[k + 12] = sub(E[k + 4], q);
  });
}

// Split-radix decimation in time down to 2- and 4-point butterflies; the final pass reads only E
// and T.
template <class V, int N, int S> VEK_INLINE void split(const V* x, V* X) {
  constexpr c4_rule rule = c4_rule::combine_first;
  if constexpr (N <= 4) {
    radix2<V, N, S>(x, X);
  } else {
    V E[N / 2], Z1[N / 4], Z3[N / 4], T[N / 2];
    split<V, N / 2, 2 * S>(x, E);
    split<V, N / 4, 4 * S>(x + S, Z1);
    split<V, N / 4, 4 * S>(x + 3 * S, Z3);
    static_for<N / 4>([&](auto k) VEK_INLINE_LAMBDA {
      const V u = tw<V, rule, N, k>(Z1[k]), z = tw<V, rule, N, 3 * k>(Z3[k]);
      T[k] = add(u, z);
      T[k + N / 4] = rot(sub(u, z));
    });
    static_for<N / 2>([&](auto k) VEK_INLINE_LAMBDA {
      X[k] = add(E[k], T[k]);
      X[k + N / 2] = sub(E[k], T[k]);
    });
  }
}

// The network of each length: 2 to 16 by the fixed networks, 32 and 64 split radix.
template <class V, int N> VEK_INLINE void network(const V* x, V* X) {
  if constexpr (N <= 8) radix2<V, N, 1>(x, X);
  else if constexpr (N == 16) split16<V, 1>(x, X);
  else split<V, N, 1>(x, X);
}

enum class direction { forward, backward };

// One transform of N values from in to out (in may equal out): the whole input is read into
// locals first (parts exchanged for the backward direction), the network runs, and each output is
// stored once. Double-complex values travel in registers, any address accepted.
template <class R, int N, direction D> VEK_INLINE void transform(const R* in, R* out) {
  if constexpr (sizeof(R) == 8) {
    zd x[N], X[N];
    static_for<N>([&](auto j) VEK_INLINE_LAMBDA {
      const sse::d2 v = sse::loadu(in + 2 * j);
      x[j] = {D == direction::forward ? v : sse::swap_parts(v)};
    });
    network<zd, N>(x, X);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA {
      sse::storeu(out + 2 * k, D == direction::forward ? X[k].v : sse::swap_parts(X[k].v));
    });
  } else {
    constexpr int re = D == direction::forward ? 0 : 1, im = 1 - re;
    cplx<R> x[N], X[N];
    static_for<N>([&](auto j) VEK_INLINE_LAMBDA { x[j] = {in[2 * j + re], in[2 * j + im]}; });
    network<cplx<R>, N>(x, X);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA {
      out[2 * k + re] = X[k].re;
      out[2 * k + im] = X[k].im;
    });
  }
}

}  // namespace vek::dft::fast
