// The straight-line FFT codelets of 1 to 32 points on real signals (src, dst[, scale]), double (64f)
// and single (32f) precision: forward from N reals into the Perm layout (X0, X(N/2), Re X1, Im X1,
// ..., Re X(N/2-1), Im X(N/2-1)), inverse from the Perm layout into N reals, without 1/N.
//
// Scalar code, one value per operation. Every member reads its N inputs before it stores the first
// output, so dst may equal src (the inverse callers rely on it); nothing else is touched.
// - N = 1 copies the bits; N = 2 gives (x0 + x1, x0 - x1) in both directions; N = 4 forward
//   ((x0 + x2) + (x1 + x3), (x0 + x2) - (x1 + x3), x0 - x2, x3 - x1), inverse of (p0, p1, p2, p3):
//   ((p0 + p1) + 2 p2, (p0 - p1) - 2 p3, (p0 + p1) - 2 p2, (p0 - p1) + 2 p3), 2 p by an addition.
// - N = 8, 16, 32 forward, split radix in frequency: e = x[n] + x[n + N/2] and d = x[n] - x[n + N/2];
//   the even outputs are the real transform of N/2 points of e; the odd ones X(4q + 1) the complex
//   transform of N/4 points (fft_core.hpp, shared-products twiddles) of
//   z[n] = (d[n] - i d[n + N/4]) W^n, z[0] without a product, z[N/8] by two products with
//   sqrt(1/2), the others by four; X(4q + 1) beyond N/2 is stored as its conjugate X(N - 4q - 1).
// - Inverse, the same run backwards: the even spectrum through the inverse real transform of N/2
//   points, Z[q] = X(4q + 1) through the inverse complex transform of N/4 points, then
//   d[n] = 2 Re(conj(W)^n z[n]), d[n + N/4] = -2 Im(conj(W)^n z[n]) (the 2 by an addition, or as
//   sqrt(2) where it meets sqrt(1/2)), x[n] = e[n] + d[n], x[n + N/2] = e[n] - d[n].
// - The scaled members multiply the N values of the first level (the first sums and differences,
//   forward; the first butterflies of every inner transform, inverse) by the scale.
#include <cstring>

#include "primitives/fft_small/fft_core.hpp"
#include "primitives/fft_small/fft_small.h"

namespace vek::fft_small {
namespace {

template <bool Scaled, class R>
VEK_INLINE R first(R v, R scale) {
  if constexpr (Scaled)
    return v * scale;
  else
    return v;
}

template <class R>
inline constexpr R sqrt_two = static_cast<R>(1.4142135623730951);

template <int N, bool Scaled, class R>
VEK_INLINE void forward(const R (&x)[N], R (&out)[N], R scale) {
  using C = complex_t<R>;
  if constexpr (N == 1) {
    out[0] = first<Scaled>(x[0], scale);
  } else if constexpr (N == 2) {
    R s = first<Scaled>(x[0] + x[1], scale), d = first<Scaled>(x[0] - x[1], scale);
    out[0] = s;
    out[1] = d;
  } else if constexpr (N == 4) {
    R a = first<Scaled>(x[0] + x[2], scale), b = first<Scaled>(x[1] + x[3], scale);
    R c = first<Scaled>(x[0] - x[2], scale), d = first<Scaled>(x[3] - x[1], scale);
    out[0] = a + b;
    out[1] = a - b;
    out[2] = c;
    out[3] = d;
  } else {
    constexpr int H = N / 2, Q = N / 4;
    constexpr R h = sqrt_half<R>;
    R e[H], d[H], E[H];
    static_for<H>([&](auto n) VEK_INLINE_LAMBDA {
      e[n] = first<Scaled>(x[n] + x[n + H], scale);
      d[n] = first<Scaled>(x[n] - x[n + H], scale);
    });
    forward<H, false>(e, E, scale);
    out[0] = E[0];
    out[1] = E[1];
    static_for<Q - 1>([&](auto i) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(i)::value + 1;  // X(2k) = E(k)
      out[4 * k] = E[2 * k];
      out[4 * k + 1] = E[2 * k + 1];
    });
    C z[Q], Z[Q];
    static_for<Q>([&](auto nn) VEK_INLINE_LAMBDA {
      constexpr int n = decltype(nn)::value;
      const R dr = d[n], di = d[n + Q];
      if constexpr (n == 0) {
        z[n] = C{dr, -di};
      } else if constexpr (2 * n == Q) {
        z[n] = C{(dr - di) * h, (dr + di) * R(-h)};
      } else {
        constexpr R c = cos_of<R, N>(n), s = sin_of<R, N>(n);
        z[n] = C{dr * c - di * s, dr * R(-s) - di * c};
      }
    });
    transform<Q, dir::fwd, method::shared_products, scale_at::none>(z, Z, scale);
    static_for<Q>([&](auto qq) VEK_INLINE_LAMBDA {
      constexpr int k = 4 * decltype(qq)::value + 1;
      if constexpr (k < H) {
        out[2 * k] = Z[qq].re;
        out[2 * k + 1] = Z[qq].im;
      } else {
        out[2 * (N - k)] = Z[qq].re;
        out[2 * (N - k) + 1] = -Z[qq].im;
      }
    });
  }
}

template <int N, bool Scaled, class R>
VEK_INLINE void inverse(const R (&p)[N], R (&x)[N], R scale) {
  using C = complex_t<R>;
  if constexpr (N <= 2) {
    forward<N, Scaled>(p, x, scale);
  } else if constexpr (N == 4) {
    R a = first<Scaled>(p[0] + p[1], scale), b = first<Scaled>(p[0] - p[1], scale);
    R c = first<Scaled>(p[2] + p[2], scale), d = first<Scaled>(p[3] + p[3], scale);
    x[0] = a + c;
    x[1] = b - d;
    x[2] = a - c;
    x[3] = b + d;
  } else {
    constexpr int H = N / 2, Q = N / 4;
    R E[H], e[H], d[H];
    E[0] = p[0];
    E[1] = p[1];
    static_for<Q - 1>([&](auto i) VEK_INLINE_LAMBDA {
      constexpr int k = decltype(i)::value + 1;
      E[2 * k] = p[4 * k];
      E[2 * k + 1] = p[4 * k + 1];
    });
    inverse<H, Scaled>(E, e, scale);
    C Z[Q], z[Q];
    static_for<Q>([&](auto qq) VEK_INLINE_LAMBDA {
      constexpr int k = 4 * decltype(qq)::value + 1;
      if constexpr (k < H)
        Z[qq] = C{p[2 * k], p[2 * k + 1]};
      else
        Z[qq] = C{p[2 * (N - k)], -p[2 * (N - k) + 1]};
    });
    constexpr scale_at where = Scaled ? scale_at::first_level : scale_at::none;
    transform<Q, dir::inv, method::shared_products, where>(Z, z, scale);
    static_for<Q>([&](auto nn) VEK_INLINE_LAMBDA {
      constexpr int n = decltype(nn)::value;
      const R zr = z[n].re, zi = z[n].im;
      if constexpr (n == 0) {
        d[n] = zr + zr;
        d[n + Q] = -zi - zi;
      } else if constexpr (2 * n == Q) {
        d[n] = (zr - zi) * sqrt_two<R>;
        d[n + Q] = (zr + zi) * R(-sqrt_two<R>);
      } else {
        constexpr R c = cos_of<R, N>(n), s = sin_of<R, N>(n);
        R re = zr * c - zi * s, im = zr * s + zi * c;
        d[n] = re + re;
        d[n + Q] = -im - im;
      }
    });
    static_for<H>([&](auto n) VEK_INLINE_LAMBDA {
      x[n] = e[n] + d[n];
      x[n + H] = e[n] - d[n];
    });
  }
}

template <class R, int N, dir D, scaling Sc>
VEK_INLINE void member(const R* src, R* dst, R scale) {
  if constexpr (N == 1 && Sc == scaling::plain) {
    R v;
    std::memcpy(&v, src, sizeof v);
    std::memcpy(dst, &v, sizeof v);
  } else {
    constexpr bool scaled = Sc == scaling::scaled;
    R in[N], out[N];
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA { in[k] = src[k]; });
    if constexpr (D == dir::fwd)
      forward<N, scaled>(in, out, scale);
    else
      inverse<N, scaled>(in, out, scale);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA { dst[k] = out[k]; });
  }
}

}  // namespace
}  // namespace vek::fft_small

VEK_FFT_SMALL_REAL(VEK_FFT_SMALL_DEFINE)
