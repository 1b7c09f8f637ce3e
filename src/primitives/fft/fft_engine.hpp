// The stage engine of the in-cache power-of-two FFT, both precisions: a decimation-in-time sequence
// of radix-4 and radix-8 stages over a work array in the pair-split layout (units of 32 bytes: W
// real parts, then the W imaginary parts of W consecutive positions; W = 2 for double, 4 for
// float). The interleaved and split kernels, natural-order and plain, differ only in how the first
// stage gathers its inputs and how the last stage delivers its outputs.
//
// Order of operations (fixed; the tests compare bit for bit):
// - plan: double, first radix 4 for orders 4, 5, 7, 8, 10, else 8; a later stage with r bits left
//   is radix 4 for r = 2, 4, 5, 7, else 8. Single, first radix 4; later radix 8 when r is a
//   multiple of 3, else 4.
// - the twiddle product z * w: forward (zr*wr - zi*wi, zi*wr + zr*wi), inverse (zr*wr + zi*wi,
//   zi*wr - zr*wi);
// - rotation by -i (forward) (zi, -zr), by +i (inverse) (-zi, zr), signs by exclusive-or;
// - radix 4 on u0..u3: p = u0 + u2, q = u0 - u2, r = u1 + u3, t = u1 - u3; X0 = p + r,
//   X2 = p - r, X1 = q + rot t, X3 = q - rot t;
// - radix 8 on u0..u7: a_d = u_d + u_(d+4), b_d = u_d - u_(d+4); A = a0 + a2, B = a0 - a2,
//   C = a1 + a3, D = a1 - a3; X0 = A + C, X4 = A - C, X2 = B + rot D, X6 = B - rot D;
//   E = b0 + rot b2, F = b0 - rot b2, G = b1 + rot b3, H = b1 - rot b3; X1 = E + w G,
//   X5 = E - w G, X3 = F + w3 H, X7 = F - w3 H, the odd roots with c = 0.7071067811865475
//   (single 0.70710683) and s = -c, either sums first (c*(G + rot G), s*(H - rot H)) or products
//   first (forward (c*Gr + c*Gi, c*Gi - c*Gr) and (s*Hr - s*Hi, s*Hi + s*Hr); the inverse
//   exchanges the additions and subtractions), as the caller names.
// Memory: the work array, the tables (read only), the source and the destination.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "primitives/fft_small/fft_core.hpp"

namespace vek::fft {

using fft_small::dir;

// Where the radix-8 butterfly applies its odd eighth roots: to the sum (G + rot G) or to the parts.
enum class odd_roots { sums_first, products_first };

// ---- arithmetic on one value type: a scalar or a register ----
VEK_INLINE double v_add(double a, double b) { return a + b; }
VEK_INLINE double v_sub(double a, double b) { return a - b; }
VEK_INLINE double v_mul(double a, double b) { return a * b; }
VEK_INLINE double v_neg(double a) { return -a; }
VEK_INLINE float v_add(float a, float b) { return a + b; }
VEK_INLINE float v_sub(float a, float b) { return a - b; }
VEK_INLINE float v_mul(float a, float b) { return a * b; }
VEK_INLINE float v_neg(float a) { return -a; }
VEK_INLINE sse::d2 v_add(sse::d2 a, sse::d2 b) { return sse::add(a, b); }
VEK_INLINE sse::d2 v_sub(sse::d2 a, sse::d2 b) { return sse::sub(a, b); }
VEK_INLINE sse::d2 v_mul(sse::d2 a, sse::d2 b) { return sse::mul(a, b); }
VEK_INLINE sse::d2 v_neg(sse::d2 a) { return sse::negate(a); }
VEK_INLINE sse::f4 v_add(sse::f4 a, sse::f4 b) { return sse::add(a, b); }
VEK_INLINE sse::f4 v_sub(sse::f4 a, sse::f4 b) { return sse::sub(a, b); }
VEK_INLINE sse::f4 v_mul(sse::f4 a, sse::f4 b) { return sse::mul(a, b); }
VEK_INLINE sse::f4 v_neg(sse::f4 a) { return sse::negate(a); }

// A complex value (or W of them side by side, one per lane).
template <class T>
struct cx {
  T re, im;
};
template <class T>
VEK_INLINE cx<T> c_add(cx<T> a, cx<T> b) {
  return {v_add(a.re, b.re), v_add(a.im, b.im)};
}
template <class T>
VEK_INLINE cx<T> c_sub(cx<T> a, cx<T> b) {
  return {v_sub(a.re, b.re), v_sub(a.im, b.im)};
}
// Multiplication by -i (forward) or +i (inverse).
template <dir D, class T>
VEK_INLINE cx<T> rot(cx<T> x) {
  if constexpr (D == dir::fwd)
    return {x.im, v_neg(x.re)};
  else
    return {v_neg(x.im), x.re};
}
// The twiddle product: forward by w, inverse by the conjugate of w.
template <dir D, class T>
VEK_INLINE cx<T> twiddle(cx<T> z, cx<T> w) {
  if constexpr (D == dir::fwd)
    return {v_sub(v_mul(z.re, w.re), v_mul(z.im, w.im)), v_add(v_mul(z.im, w.re), v_mul(z.re, w.im))};
  else
    return {v_add(v_mul(z.re, w.re), v_mul(z.im, w.im)), v_sub(v_mul(z.im, w.re), v_mul(z.re, w.im))};
}

// The eighth-root constants: c one unit in the last place below the double nearest to sqrt(1/2),
// one unit above the float nearest to it; the kernels use these, not the nearest values.
template <class R>
inline constexpr R cos_1_8 = R(0.7071067811865475);
template <>
inline constexpr float cos_1_8<float> = 0.70710683f;

template <class T>
VEK_INLINE T root_c() {
  if constexpr (sizeof(T) == 16)
    return sse::splat(cos_1_8<sse::elem<T>>);
  else
    return cos_1_8<T>;
}
template <class T>
VEK_INLINE T root_s() {
  if constexpr (sizeof(T) == 16)
    return sse::splat(sse::elem<T>(-cos_1_8<sse::elem<T>>));
  else
    return T(-cos_1_8<T>);
}

// w * G, w the first eighth root of the direction.
template <dir D, odd_roots O, class T>
VEK_INLINE cx<T> omega1(cx<T> g) {
  const T c = root_c<T>();
  if constexpr (O == odd_roots::sums_first) {
    const cx<T> t = c_add(g, rot<D>(g));
    return {v_mul(c, t.re), v_mul(c, t.im)};
  } else if constexpr (D == dir::fwd) {
    return {v_add(v_mul(c, g.re), v_mul(c, g.im)), v_sub(v_mul(c, g.im), v_mul(c, g.re))};
  } else {
    return {v_sub(v_mul(c, g.re), v_mul(c, g.im)), v_add(v_mul(c, g.im), v_mul(c, g.re))};
  }
}
// w^3 * H.
template <dir D, odd_roots O, class T>
VEK_INLINE cx<T> omega3(cx<T> h) {
  const T s = root_s<T>();
  if constexpr (O == odd_roots::sums_first) {
    const cx<T> t = c_sub(h, rot<D>(h));
    return {v_mul(s, t.re), v_mul(s, t.im)};
  } else if constexpr (D == dir::fwd) {
    return {v_sub(v_mul(s, h.re), v_mul(s, h.im)), v_add(v_mul(s, h.im), v_mul(s, h.re))};
  } else {
    return {v_add(v_mul(s, h.re), v_mul(s, h.im)), v_sub(v_mul(s, h.im), v_mul(s, h.re))};
  }
}

// The 4-point transform of u[0..3] into x[0..3].
template <dir D, class T>
VEK_INLINE void radix4(const cx<T>* u, cx<T>* x) {
  const cx<T> p = c_add(u[0], u[2]), q = c_sub(u[0], u[2]);
  const cx<T> r = c_add(u[1], u[3]), t = rot<D>(c_sub(u[1], u[3]));
  x[0] = c_add(p, r);
  x[2] = c_sub(p, r);
  x[1] = c_add(q, t);
  x[3] = c_sub(q, t);
}

// The 8-point transform of u[0..7] into x[0..7].
template <dir D, odd_roots O, class T>
VEK_INLINE void radix8(const cx<T>* u, cx<T>* x) {
  cx<T> a[4], b[4];
  for (int d = 0; d < 4; ++d) {
    a[d] = c_add(u[d], u[d + 4]);
    b[d] = c_sub(u[d], u[d + 4]);
  }
  const cx<T> A = c_add(a[0], a[2]), B = c_sub(a[0], a[2]);
  const cx<T> C = c_add(a[1], a[3]), Dd = rot<D>(c_sub(a[1], a[3]));
  x[0] = c_add(A, C);
  x[4] = c_sub(A, C);
  x[2] = c_add(B, Dd);
  x[6] = c_sub(B, Dd);
  const cx<T> rb2 = rot<D>(b[2]), rb3 = rot<D>(b[3]);
  const cx<T> E = c_add(b[0], rb2), F = c_sub(b[0], rb2);
  const cx<T> G = omega1<D, O>(c_add(b[1], rb3)), H = omega3<D, O>(c_sub(b[1], rb3));
  x[1] = c_add(E, G);
  x[5] = c_sub(E, G);
  x[3] = c_add(F, H);
  x[7] = c_sub(F, H);
}

template <int Rad, dir D, odd_roots O, class T>
VEK_INLINE void butterfly(const cx<T>* u, cx<T>* x) {
  if constexpr (Rad == 4)
    radix4<D>(u, x);
  else
    radix8<D, O>(u, x);
}

// rev_R of an index below R.
template <int Rad>
constexpr int rev_in(int m) {
  return Rad == 4 ? ((m & 1) << 1 | (m >> 1)) : ((m & 1) << 2 | (m & 2) | (m >> 2));
}

// ---- plans ----
template <class R>
constexpr int first_radix(int n) {
  if constexpr (sizeof(R) == 8)
    return (n == 4 || n == 5 || n == 7 || n == 8 || n == 10) ? 4 : 8;
  else
    return 4;
}
// The radix of a later stage with r bits still to do.
template <class R>
constexpr int later_radix(int r) {
  if constexpr (sizeof(R) == 8)
    return (r == 2 || r == 4 || r == 5 || r == 7) ? 4 : 8;
  else
    return r % 3 == 0 ? 8 : 4;
}
constexpr int log2_of(std::size_t n) {
  int k = 0;
  while ((std::size_t(1) << k) < n) ++k;
  return k;
}
// f(radix, L) for each twiddled stage of the plan of order n, in order.
template <class R, class F>
void for_each_twiddled_stage(int n, F f) {
  const int first = first_radix<R>(n) == 4 ? 2 : 3;
  int done = first;
  while (done < n) {
    const int rad = later_radix<R>(n - done);
    f(rad, std::size_t(1) << done);
    done += rad == 4 ? 2 : 3;
  }
}

// ---- the work array ----
template <class R>
struct work_layout {
  using V = sse::reg<R>;
  static constexpr int W = sse::lanes<R>;
  // The unit holding position p (a multiple of W).
  static VEK_INLINE R* unit(R* a, std::size_t p) { return a + 2 * p; }
  static VEK_INLINE cx<V> load_unit(const R* a, std::size_t p) { return {sse::load(a + 2 * p), sse::load(a + 2 * p + W)}; }
  static VEK_INLINE void store_unit(R* a, std::size_t p, cx<V> v) {
    sse::store(a + 2 * p, v.re);
    sse::store(a + 2 * p + W, v.im);
  }
  static VEK_INLINE void storeu_unit(R* a, std::size_t p, cx<V> v) {
    sse::storeu(a + 2 * p, v.re);
    sse::storeu(a + 2 * p + W, v.im);
  }
};

// W consecutive interleaved complex values from x + 2*i, into lanes.
VEK_INLINE cx<sse::d2> gather_interleaved(const double* x, std::size_t i) {
  const sse::d2 a = sse::loadu(x + 2 * i), b = sse::loadu(x + 2 * i + 2);
  return {sse::unpacklo(a, b), sse::unpackhi(a, b)};
}
VEK_INLINE cx<sse::f4> gather_interleaved(const float* x, std::size_t i) {
  const sse::f4 a = sse::loadu(x + 2 * i), b = sse::loadu(x + 2 * i + 4);
  return {sse::shuffle<0, 2, 0, 2>(a, b), sse::shuffle<1, 3, 1, 3>(a, b)};
}
// Lanes to W interleaved complex values at x + 2*i.
VEK_INLINE void scatter_interleaved(double* x, std::size_t i, cx<sse::d2> v) {
  sse::storeu(x + 2 * i, sse::unpacklo(v.re, v.im));
  sse::storeu(x + 2 * i + 2, sse::unpackhi(v.re, v.im));
}
VEK_INLINE void scatter_interleaved(float* x, std::size_t i, cx<sse::f4> v) {
  sse::storeu(x + 2 * i, sse::unpacklo(v.re, v.im));
  sse::storeu(x + 2 * i + 4, sse::unpackhi(v.re, v.im));
}
// One complex value of each of the W positions p[l] (interleaved), into lanes.
VEK_INLINE cx<sse::d2> gather_points(const double* x, const std::size_t* p) {
  const sse::d2 a = sse::loadu(x + 2 * p[0]), b = sse::loadu(x + 2 * p[1]);
  return {sse::unpacklo(a, b), sse::unpackhi(a, b)};
}
VEK_INLINE cx<sse::f4> gather_points(const float* x, const std::size_t* p) {
  const sse::f4 a = sse::unpacklo(sse::load_pair(x + 2 * p[0]), sse::load_pair(x + 2 * p[1]));
  const sse::f4 b = sse::unpacklo(sse::load_pair(x + 2 * p[2]), sse::load_pair(x + 2 * p[3]));
  return {sse::movelh(a, b), sse::movehl(b, a)};
}
VEK_INLINE sse::d2 gather_reals(const double* x, const std::size_t* p) { return sse::set_lanes(x[p[0]], x[p[1]]); }
VEK_INLINE sse::f4 gather_reals(const float* x, const std::size_t* p) {
  return sse::set_lanes(x[p[0]], x[p[1]], x[p[2]], x[p[3]]);
}

// Transposition of W registers of W lanes: out[l] lane k = in[k] lane l.
VEK_INLINE void transpose(const sse::d2* in, sse::d2* out) {
  out[0] = sse::unpacklo(in[0], in[1]);
  out[1] = sse::unpackhi(in[0], in[1]);
}
VEK_INLINE void transpose(const sse::f4* in, sse::f4* out) {
  const sse::f4 t0 = sse::unpacklo(in[0], in[1]), t1 = sse::unpacklo(in[2], in[3]);
  const sse::f4 t2 = sse::unpackhi(in[0], in[1]), t3 = sse::unpackhi(in[2], in[3]);
  out[0] = sse::movelh(t0, t1);
  out[1] = sse::movehl(t1, t0);
  out[2] = sse::movelh(t2, t3);
  out[3] = sse::movehl(t3, t2);
}

// ---- the first stage ----
// Lane l of a first-stage step serves the group at position p + rev_W(l) * N / W, whose source
// base is b + l (rev(p + N/2) = rev(p) + 1, rev(p + N/4) = rev(p) + 2). load(t, lanes) gives the
// t-th input of every lane's group; the outputs go to the work array in the pair-split layout.
template <class R>
VEK_INLINE void lane_positions(std::size_t p, std::size_t n, std::size_t* pos) {
  pos[0] = p;
  pos[1] = p + n / 2;
  if constexpr (sse::lanes<R> == 4) {
    pos[2] = p + n / 4;
    pos[3] = p + 3 * n / 4;
  }
}

template <class R, int Rad>
VEK_INLINE void store_first(R* work, const std::size_t* pos, const cx<sse::reg<R>>* x) {
  using L = work_layout<R>;
  using V = sse::reg<R>;
  constexpr int W = L::W;
  for (int k = 0; k < Rad; k += W) {
    V re[W], im[W], tre[W], tim[W];
    for (int i = 0; i < W; ++i) {
      re[i] = x[k + i].re;
      im[i] = x[k + i].im;
    }
    transpose(re, tre);
    transpose(im, tim);
    for (int l = 0; l < W; ++l) L::store_unit(work, pos[l] + k, {tre[l], tim[l]});
  }
}

// Natural-order first stage: load(index) gives W consecutive source values from index on.
template <class R, int Rad, dir D, odd_roots O, class Load>
VEK_INLINE void first_stage_norm(R* work, std::size_t n, const std::int32_t* bitrev, Load load) {
  using V = sse::reg<R>;
  constexpr int W = sse::lanes<R>;
  const std::size_t stride = n / Rad;
  for (std::size_t p = 0; p < n / W; p += Rad) {
    const std::size_t b = p == 0 ? 0 : std::size_t(bitrev[p / 4]) / 2;
    cx<V> y[Rad], x[Rad];
    for (int t = 0; t < Rad; ++t) y[t] = load(b + t * stride);
    butterfly<Rad, D, O>(y, x);
    std::size_t pos[W];
    lane_positions<R>(p, n, pos);
    store_first<R, Rad>(work, pos, x);
  }
}

// Plain first stage: the data are in bit-reversed order; group P takes data[P + rev(t)].
// load(positions) gives one value per lane.
template <class R, int Rad, dir D, odd_roots O, class Load>
VEK_INLINE void first_stage_plain(R* work, std::size_t n, Load load) {
  using V = sse::reg<R>;
  constexpr int W = sse::lanes<R>;
  for (std::size_t p = 0; p < n / W; p += Rad) {
    std::size_t pos[W];
    lane_positions<R>(p, n, pos);
    cx<V> y[Rad], x[Rad];
    for (int t = 0; t < Rad; ++t) {
      std::size_t at[W];
      for (int l = 0; l < W; ++l) at[l] = pos[l] + rev_in<Rad>(t);
      y[t] = load(at);
    }
    butterfly<Rad, D, O>(y, x);
    store_first<R, Rad>(work, pos, x);
  }
}

// ---- later stages ----
// One stage of radix Rad combining blocks of length span; sink(position, value) stores output
// units. Returns the next section of the twiddle table.
template <class R, int Rad, dir D, class Sink>
VEK_INLINE const R* stage(const R* work, std::size_t n, std::size_t span, const R* tw, Sink sink) {
  using L = work_layout<R>;
  using V = sse::reg<R>;
  constexpr int W = L::W;
  constexpr int rec = (Rad - 1) * 2 * W;
  for (std::size_t g = 0; g < n; g += Rad * span) {
    const R* t = tw;
    for (std::size_t j = 0; j < span; j += W, t += rec) {
      cx<V> u[Rad], x[Rad];
      u[0] = L::load_unit(work, g + j);
      for (int m = 1; m < Rad; ++m) {
        const int d = rev_in<Rad>(m);
        const cx<V> w{sse::load(t + (d - 1) * 2 * W), sse::load(t + (d - 1) * 2 * W + W)};
        u[d] = twiddle<D>(L::load_unit(work, g + m * span + j), w);
      }
      butterfly<Rad, D, odd_roots::products_first>(u, x);
      for (int k = 0; k < Rad; ++k) sink(g + k * span + j, x[k]);
    }
  }
  return tw + (span / W) * rec;
}

// The stages after the first, the last one delivering through sink.
// blocks transforms of order `order` stand one after another in the work array; every stage runs
// over all of them with the same twiddle section.
template <class R, dir D, class Sink>
VEK_INLINE void later_stages(R* work, int order, const R* tw, Sink sink, std::size_t blocks = 1) {
  using L = work_layout<R>;
  const std::size_t n = blocks << order;
  int done = first_radix<R>(order) == 4 ? 2 : 3;
  auto to_work = [work](std::size_t p, cx<sse::reg<R>> v) VEK_INLINE_LAMBDA { L::store_unit(work, p, v); };
  while (done < order) {
    const int rad = later_radix<R>(order - done);
    const int bits = rad == 4 ? 2 : 3;
    const std::size_t span = std::size_t(1) << done;
    const bool last = done + bits == order;
    // n covers every block: the group loop of a stage walks them all.
    if (rad == 4)
      tw = last ? stage<R, 4, D>(work, n, span, tw, sink) : stage<R, 4, D>(work, n, span, tw, to_work);
    else
      tw = last ? stage<R, 8, D>(work, n, span, tw, sink) : stage<R, 8, D>(work, n, span, tw, to_work);
    done += bits;
  }
}

// ---- the 8-point path of the natural-order kernels ----
// u[0..7] the inputs (all read by the caller before any output is written).
template <class R, dir D>
VEK_INLINE void eight_points(const cx<R>* u, cx<R>* x) {
  if constexpr (sizeof(R) == 8) {
    radix8<D, odd_roots::sums_first>(u, x);
  } else {
    // Even and odd 4-point transforms, joined with the eighth roots (1, c, 0, -c) + i(0, -c, -1, -c).
    const cx<R> ue[4] = {u[0], u[2], u[4], u[6]}, uo[4] = {u[1], u[3], u[5], u[7]};
    cx<R> e[4], o[4];
    radix4<D>(ue, e);
    radix4<D>(uo, o);
    constexpr R c = cos_1_8<R>;
    const cx<R> w[4] = {{R(1), R(0)}, {c, -c}, {R(0), R(-1)}, {-c, -c}};
    for (int k = 0; k < 4; ++k) {
      const cx<R> t = twiddle<D>(o[k], w[k]);
      x[k] = c_add(e[k], t);
      x[k + 4] = c_sub(e[k], t);
    }
  }
}

// ---- tables ----
// exp(-2 pi i m / nb) from the base table of nb = 4q points, by quadrant: (Re, Im). Every twiddle
// of the in-cache and the blocked plans is a copy, with a sign, of one entry.
template <class R>
cx<R> root(const R* base, std::int64_t q, std::int64_t m) {
  if (m <= q) return {base[q - m], -base[m]};
  if (m <= 2 * q) return {-base[m - q], -base[2 * q - m]};
  if (m <= 3 * q) return {-base[3 * q - m], base[m - 2 * q]};
  return {base[m - 3 * q], base[4 * q - m]};
}

}  // namespace vek::fft
