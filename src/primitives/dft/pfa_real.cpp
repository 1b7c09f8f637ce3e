// The prime-factor DFT engine of real signals of odd length: the forward and inverse drivers with
// their depth-first steps, and the real kernels of every odd radix (3, 5, 7, 11 and 13 with their
// constants, any other radix through its direct table), both precisions.
//
// Every intermediate result is a set of Perm blocks: a block of odd length L holding the spectrum X
// of a real sequence is [X_0, Re X_1, Im X_1, …, Re X_h, Im X_h], h = (L − 1)/2, the upper half
// implied by X_(L−k) = conj(X_k). Forward (decimation in time): the first pass turns strided
// groups of p real samples into Perm blocks of length p; the pass of stage i merges each group of
// p_i consecutive blocks of length m_i into one block of length p_i·m_i. The inverse runs the
// mirror: each stage splits a block into p_i blocks (p_i times the spectra of its sub-sequences),
// the last pass turns blocks of length p into p real samples (p times the sequence). No pass runs
// in place: the drivers alternate between the destination and two areas W0 = [0, N) and
// W1 = [N, 2N) of the work buffer (reals), the recursion's buffers and the general radices' scratch
// lying in W1 behind the data (from 2N in the in-place walks of an odd last stage index).
//
// Order of the floating-point operations (one order, the same in every kernel; h = (p − 1)/2,
// c(q) = cos(2πq/p), s(q) = −sin(2πq/p), q taken modulo p, sums from k = 1 upwards):
// - real forward butterfly of x_0 … x_(p−1): a_k = x_k + x_(p−k), b_k = x_k − x_(p−k);
//   X_0 = ((x_0 + a_1) + a_2) + …; Re X_q = ((x_0 + c(q)·a_1) + c(2q)·a_2) + …,
//   Im X_q = (s(q)·b_1 + s(2q)·b_2) + ….
// - symmetric complex butterfly of z_0 and the pairs (u_k, v_k) = (z_k, z_(p−k)): S_k = u_k + v_k,
//   D_k = u_k − v_k; V_0 = ((z_0 + S_1) + S_2) + …; A_q = ((z_0 + c(q)·S_1) + c(2q)·S_2) + …,
//   B_q = (s(q)·D_1 + s(2q)·D_2) + … (real factors on both parts); A_q + i·B_q is the value of
//   harmonic q of Σ z_k·exp(−2πi·qk/p), A_q − i·B_q that of harmonic p − q.
// - real inverse butterfly of X_0, X_1 … X_h: g_k = 2·Re X_k, e_k = 2·Im X_k;
//   x_0 = ((X_0 + g_1) + g_2) + …; C_q = ((X_0 + c(q)·g_1) + …), D_q = (s(q)·e_1 + …);
//   x_q = C_q + D_q, x_(p−q) = C_q − D_q.
// - twiddle products: forward z·t = (zr·tr − zi·ti, zr·ti + zi·tr) before the butterfly; inverse
//   conj(t)·y = (tr·yr + ti·yi, tr·yi − ti·yr) after it.
// A combining pass reads, for sub-harmonic j = 1 … (m − 1)/2, element j of every sub-spectrum r
// times t(j, r) and writes harmonics j + q·m (A_q − i·B_q, for the forward sign s = −sin) and,
// conjugated, m − j + (q − 1)·m; harmonic 0 of the sub-spectra goes through the real butterfly.
// The splitting pass reads the same harmonics (the upper ones as conjugates of the stored ones),
// runs the symmetric butterfly with the inverse sign and multiplies by the conjugate twiddles.
//
// The kernels allocate nothing and check nothing; counts of 0 write nothing (every loop tests its
// end before a step), and a combining or splitting pass over sub-spectra of length 0 or below
// reads and writes nothing (its zero-frequency column comes before any loop), as does any pass of
// a general radix below 1. The general radices keep their sums and differences in the caller's
// scratch (2·(p − 1) reals).
#include <cstdint>
#include <utility>

#include "common/inline.hpp"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/dft/dft_spec.hpp"
#include "primitives/dft/pfa_engine.h"
#include "primitives/dft/pfa_roots.hpp"

namespace vek::dft::pfa {
namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

// ---- butterflies ----

// The real forward butterfly: x(k) gives the inputs, out(q, re, im) takes X_0 (q = 0, im unused)
// and X_1 … X_h; ab holds the p − 1 sums and differences.
template <class R, class Roots, class In, class Out>
VEK_INLINE void real_forward(int p, const Roots& roots, R* ab, In&& x, Out&& out) {
  const int h = (p - 1) / 2;
  const R x0 = x(0);
  R X0 = x0;
  for (int k = 1; k <= h; ++k) {
    const R u = x(k), v = x(p - k);
    ab[2 * k - 2] = u + v;
    ab[2 * k - 1] = u - v;
    X0 = X0 + ab[2 * k - 2];
  }
  out(0, X0, R(0));
  for (int q = 1; q <= h; ++q) {
    R re = x0, im = R(0);
    int e = 0;
    for (int k = 1; k <= h; ++k) {
      e += q;
      if (e >= p) e -= p;
      re = re + roots.c(e) * ab[2 * k - 2];
      const R t = roots.s(e) * ab[2 * k - 1];
      im = k == 1 ? t : im + t;
    }
    out(q, re, im);
  }
}

// The real inverse butterfly: X(k) gives X_0 (k = 0, real) and X_1 … X_h as complex values,
// out(n, x_n) takes the p samples; ge holds the doubled parts.
template <class R, class Roots, class In, class Out>
VEK_INLINE void real_inverse(int p, const Roots& roots, R* ge, In&& X, Out&& out) {
  const int h = (p - 1) / 2;
  const R X0 = X(0).re;
  R x0 = X0;
  for (int k = 1; k <= h; ++k) {
    const complex_t<R> v = X(k);
    ge[2 * k - 2] = R(2) * v.re;
    ge[2 * k - 1] = R(2) * v.im;
    x0 = x0 + ge[2 * k - 2];
  }
  out(0, x0);
  for (int q = 1; q <= h; ++q) {
    R C = X0, D = R(0);
    int e = 0;
    for (int k = 1; k <= h; ++k) {
      e += q;
      if (e >= p) e -= p;
      C = C + roots.c(e) * ge[2 * k - 2];
      const R t = roots.s(e) * ge[2 * k - 1];
      D = k == 1 ? t : D + t;
    }
    out(q, C + D);
    out(p - q, C - D);
  }
}

// The symmetric complex butterfly: pair(k) gives (u_k, v_k), out(q, A_q, B_q) takes V_0 (q = 0)
// and the pairs (A_q, B_q) of q = 1 … h; sd holds S_k and D_k (four reals per k).
template <class R, class Roots, class Pair, class Out>
VEK_INLINE void symmetric(int p, const Roots& roots, R* sd, complex_t<R> z0, Pair&& pair, Out&& out) {
  const int h = (p - 1) / 2;
  complex_t<R> V0 = z0;
  for (int k = 1; k <= h; ++k) {
    const auto [u, v] = pair(k);
    R* r = sd + 4 * (k - 1);
    r[0] = u.re + v.re;
    r[1] = u.im + v.im;
    r[2] = u.re - v.re;
    r[3] = u.im - v.im;
    V0 = complex_t<R>{V0.re + r[0], V0.im + r[1]};
  }
  out(0, V0, complex_t<R>{R(0), R(0)});
  for (int q = 1; q <= h; ++q) {
    complex_t<R> A = z0, B{R(0), R(0)};
    int e = 0;
    for (int k = 1; k <= h; ++k) {
      e += q;
      if (e >= p) e -= p;
      const R* r = sd + 4 * (k - 1);
      const R c = roots.c(e), s = roots.s(e);
      A = complex_t<R>{A.re + c * r[0], A.im + c * r[1]};
      const complex_t<R> t{s * r[2], s * r[3]};
      B = k == 1 ? t : complex_t<R>{B.re + t.re, B.im + t.im};
    }
    out(q, A, B);
  }
}

// ---- tables and Perm access ----

// Entry r of twiddle row j of a real plan's stage: rows of p − 1 entries (r = 1 … p − 1) for the
// radices with constants, of p entries for the others.
template <class R>
VEK_INLINE complex_t<R> real_twiddle(const R* tw, int p, bool full, i64 j, int r) {
  const i64 e = full ? j * p + r : j * (p - 1) + r - 1;
  return complex_t<R>{tw[2 * e], tw[2 * e + 1]};
}
template <class R>
VEK_INLINE complex_t<R> perm_at(const R* b, i64 f) {
  return complex_t<R>{b[2 * f - 1], b[2 * f]};
}
template <class R>
VEK_INLINE void perm_put(R* b, i64 f, R re, R im) {
  b[2 * f - 1] = re;
  b[2 * f] = im;
}

// ---- kernels ----

// The first pass: blocks i, transforms t of radix p; inputs src[index[i] + stride·(t + transforms·k)],
// outputs the Perm blocks of length p at dst + (i·transforms + t)·p.
template <class R, class Roots>
VEK_INLINE void prime_forward(const R* src, i64 stride, R* dst, int transforms, int blocks, const i32* index, int p,
                              const Roots& roots, R* ab) {
  if (stride * transforms <= 0) return;
  const i64 step = stride * transforms;
  for (int i = 0; i < blocks; ++i) {
    const R* base = src + index[i];
    for (int t = 0; t < transforms; ++t) {
      const R* x = base + t * stride;
      R* y = dst + (i64(i) * transforms + t) * p;
      real_forward<R>(
          p, roots, ab, [&](int k) VEK_INLINE_LAMBDA { return x[k * step]; },
          [&](int q, R re, R im) VEK_INLINE_LAMBDA {
        if (q == 0)
          y[0] = re;
        else
          perm_put(y, q, re, im);
          });
    }
  }
}

// The last inverse pass, the mirror of prime_forward.
template <class R, class Roots>
VEK_INLINE void prime_inverse(const R* src, i64 stride, R* dst, int transforms, int blocks, const i32* index, int p,
                              const Roots& roots, R* ge) {
  if (stride * transforms <= 0) return;
  const i64 step = stride * transforms;
  for (int i = 0; i < blocks; ++i) {
    R* base = dst + index[i];
    for (int t = 0; t < transforms; ++t) {
      const R* X = src + (i64(i) * transforms + t) * p;
      R* y = base + t * stride;
      real_inverse<R>(
          p, roots, ge,
          [&](int k) VEK_INLINE_LAMBDA {
        return k == 0 ? complex_t<R>{X[0], R(0)} : perm_at(X, k);
          },
          [&](int n, R v) VEK_INLINE_LAMBDA { y[n * step] = v; });
    }
  }
}

// The combining pass: each block of p sub-spectra of length w into one spectrum of length p·w.
template <class R, class Roots>
VEK_INLINE void fact_forward(const R* src, R* dst, int p, int w, int blocks, const R* tw, bool full, const Roots& roots,
                             R* sd) {
  if (w <= 0) return;
  const i64 S = i64(p) * w;
  for (int b = 0; b < blocks; ++b) {
    const R* in = src + b * S;
    R* out = dst + b * S;
    real_forward<R>(
        p, roots, sd, [&](int r) VEK_INLINE_LAMBDA { return in[i64(r) * w]; },
        [&](int q, R re, R im) VEK_INLINE_LAMBDA {
      if (q == 0)
        out[0] = re;
      else
        perm_put(out, i64(q) * w, re, im);
        });
    for (int j = 1; j <= (w - 1) / 2; ++j) {
      auto z = [&](int r) VEK_INLINE_LAMBDA {
        const complex_t<R> y = perm_at(in + i64(r) * w, j);
        const complex_t<R> t = real_twiddle(tw, p, full, j, r);
        return complex_t<R>{y.re * t.re - y.im * t.im, y.re * t.im + y.im * t.re};
      };
      symmetric<R>(
          p, roots, sd, perm_at(in, j),
          [&](int k) VEK_INLINE_LAMBDA {
        return std::pair{z(k), z(p - k)};
          },
          [&](int q, complex_t<R> A, complex_t<R> B) VEK_INLINE_LAMBDA {
        if (q == 0) {
          perm_put(out, j, A.re, A.im);
        } else {
          perm_put(out, i64(q) * w + j, A.re - B.im, A.im + B.re);
          perm_put(out, i64(q) * w - j, A.re + B.im, B.re - A.im);
        }
      });
    }
  }
}

// The splitting pass: each spectrum of length p·w into p sub-spectra of length w (p times the
// spectra of the sub-sequences r + p·n).
template <class R, class Roots>
VEK_INLINE void fact_inverse(const R* src, R* dst, int p, int w, int blocks, const R* tw, bool full, const Roots& roots,
                             R* sd) {
  if (w <= 0) return;
  const i64 S = i64(p) * w;
  for (int b = 0; b < blocks; ++b) {
    const R* in = src + b * S;
    R* out = dst + b * S;
    real_inverse<R>(
        p, roots, sd,
        [&](int k) VEK_INLINE_LAMBDA {
      return k == 0 ? complex_t<R>{in[0], R(0)} : perm_at(in, i64(k) * w);
        },
        [&](int r, R v) VEK_INLINE_LAMBDA { out[i64(r) * w] = v; });
    for (int j = 1; j <= (w - 1) / 2; ++j) {
      auto put = [&](int r, complex_t<R> y) VEK_INLINE_LAMBDA {
        const complex_t<R> t = real_twiddle(tw, p, full, j, r);
        perm_put(out + i64(r) * w, j, t.re * y.re + t.im * y.im, t.re * y.im - t.im * y.re);
      };
      symmetric<R>(
          p, roots, sd, perm_at(in, j),
          [&](int k) VEK_INLINE_LAMBDA {
        const complex_t<R> E = perm_at(in, i64(k) * w + j), F = perm_at(in, i64(k) * w - j);
        return std::pair{E, complex_t<R>{F.re, -F.im}};
          },
          [&](int q, complex_t<R> A, complex_t<R> B) VEK_INLINE_LAMBDA {
        if (q == 0) {
          perm_put(out, j, A.re, A.im);
        } else {
          put(q, complex_t<R>{A.re + B.im, A.im - B.re});
          put(p - q, complex_t<R>{A.re - B.im, A.im + B.re});
        }
      });
    }
  }
}

// The kernels of a radix with constants, its scratch on the stack.
template <class R, int P>
struct fixed {
  static void prime_fwd(const R* src, int stride, R* dst, int transforms, int blocks, const i32* index) {
    R ab[2 * P];
    prime_forward<R>(src, stride, dst, transforms, blocks, index, P, constant_roots<R, P>{}, ab);
  }
  static void prime_inv(const R* src, int stride, R* dst, int transforms, int blocks, const i32* index) {
    R ge[2 * P];
    prime_inverse<R>(src, stride, dst, transforms, blocks, index, P, constant_roots<R, P>{}, ge);
  }
  static void fact_fwd(const R* src, R* dst, int w, int blocks, const void* tw) {
    R sd[4 * P];
    fact_forward<R>(src, dst, P, w, blocks, static_cast<const R*>(tw), false, constant_roots<R, P>{}, sd);
  }
  static void fact_inv(const R* src, R* dst, int w, int blocks, const void* tw) {
    R sd[4 * P];
    fact_inverse<R>(src, dst, P, w, blocks, static_cast<const R*>(tw), false, constant_roots<R, P>{}, sd);
  }
};

// The kernels of any other odd radix, through its direct table and the caller's scratch.
template <class R>
struct general {
  static void prime_fwd(const R* src, int stride, R* dst, int p, int count, const void* direct, void* scratch) {
    const i32 zero = 0;
    with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
      prime_forward<R>(src, stride, dst, count, 1, &zero, p, roots, static_cast<R*>(scratch));
    });
  }
  static void prime_inv(const R* src, int stride, R* dst, int p, int count, const void* direct, void* scratch) {
    const i32 zero = 0;
    with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
      prime_inverse<R>(src, stride, dst, count, 1, &zero, p, roots, static_cast<R*>(scratch));
    });
  }
  static void fact_fwd(const R* src, R* dst, int p, int m, const void* direct, const void* tw, void* scratch) {
    with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
      fact_forward<R>(src, dst, p, m, 1, static_cast<const R*>(tw), true, roots, static_cast<R*>(scratch));
    });
  }
  static void fact_inv(const R* src, R* dst, int p, int m, const void* direct, const void* tw, void* scratch) {
    with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
      fact_inverse<R>(src, dst, p, m, 1, static_cast<const R*>(tw), true, roots, static_cast<R*>(scratch));
    });
  }
};

// ---- drivers ----

template <class R>
struct real_walk {
  const dft_spec<R>* plan;
  int e;  // the last stage record
  static constexpr i64 T = rules_of<R>.depth_first;

  const dft_stage& st(int i) const { return plan->stages[i]; }
  i64 size(int i) const { return i64(st(i).radix) * st(i).remaining_length; }

  // Calls f(fixed<R, P>{}) for a radix with constants; false for any other radix.
  template <class F>
  static bool with_fixed(int p, F&& f) {
    switch (p) {
      case 3: return f(fixed<R, 3>{}), true;
      case 5: return f(fixed<R, 5>{}), true;
      case 7: return f(fixed<R, 7>{}), true;
      case 11: return f(fixed<R, 11>{}), true;
      case 13: return f(fixed<R, 13>{}), true;
      default: return false;
    }
  }

  // The forward first pass (radix m_e) over `blocks` blocks.
  void first(const R* src, R* dst, int blocks, R* scratch) const {
    const int q = st(e).remaining_length, stride = st(e).earlier_product, count = st(e).radix;
    const i32* index = plan->index_table;
    if (with_fixed(q, [&](auto k) { decltype(k)::prime_fwd(src, stride, dst, count, blocks, index); })) return;
    for (int j = 0; j < blocks; ++j)
      general<R>::prime_fwd(src + index[j], stride, dst + i64(j) * count * q, q, count, st(e + 1).direct_table,
                            scratch);
  }
  // The inverse last pass (radix m_e) over `blocks` blocks.
  void last(const R* src, R* dst, int blocks, R* scratch) const {
    const int q = st(e).remaining_length, stride = st(e).earlier_product, count = st(e).radix;
    const i32* index = plan->index_table;
    if (with_fixed(q, [&](auto k) { decltype(k)::prime_inv(src, stride, dst, count, blocks, index); })) return;
    for (int j = 0; j < blocks; ++j)
      general<R>::prime_inv(src + i64(j) * count * q, stride, dst + index[j], q, count, st(e + 1).direct_table,
                            scratch);
  }
  // The pass of stage i over `blocks` blocks, combining (Inv false) or splitting.
  template <bool Inv>
  void pass(int i, const R* src, R* dst, int blocks, R* scratch) const {
    const dft_stage& s = st(i);
    const int m = s.remaining_length;
    if (with_fixed(s.radix, [&](auto k) {
          if constexpr (Inv)
            decltype(k)::fact_inv(src, dst, m, blocks, s.twiddle_table);
          else
            decltype(k)::fact_fwd(src, dst, m, blocks, s.twiddle_table);
        }))
      return;
    for (int b = 0; b < blocks; ++b) {
      const i64 o = b * size(i);
      if constexpr (Inv)
        general<R>::fact_inv(src + o, dst + o, s.radix, m, s.direct_table, s.twiddle_table, scratch);
      else
        general<R>::fact_fwd(src + o, dst + o, s.radix, m, s.direct_table, s.twiddle_table, scratch);
    }
  }

  // The iterative forward walk of stages e … k: the first pass, then the stages, each pass into
  // the area that makes stage k land in `to`; `other` is the second area.
  void forward_walk(const R* src, R* to, R* other, int k, R* scratch) const {
    auto area = [&](int d) { return d % 2 == 0 ? to : other; };  // d passes before the end
    R* at = area(e - k + 1);
    first(src, at, st(e).block_count, scratch);
    for (int i = e; i >= k; --i) {
      R* next = area(i - k);
      pass<false>(i, at, next, st(i).block_count, scratch);
      at = next;
    }
  }
  // The iterative inverse walk of stages k … e and the last pass into `to` (at `dst`); the stage
  // passes alternate between `a` and `b`, stage k writing `a`.
  void inverse_walk(const R* src, R* a, R* b, R* dst, int k, R* scratch) const {
    const R* at = src;
    for (int i = k; i <= e; ++i) {
      R* next = (i - k) % 2 == 0 ? a : b;
      pass<true>(i, at, next, st(i).block_count, scratch);
      at = next;
    }
    last(at, dst, st(e).block_count, scratch);
  }

  // The forward sub-tree at depth k: source position s into D, buffer U.
  void forward_step(const R* s, R* D, R* U, int k) const {
    R* scratch = U + size(k);
    if (size(k) > T || k == e) {
      if (k == e) {
        first(s, U, 1, scratch);
      } else {
        for (int c = 0; c < st(k).radix; ++c)
          forward_step(s + i64(c) * st(k).earlier_product, U + i64(c) * st(k).remaining_length, U + size(k), k + 1);
      }
      pass<false>(k, U, D, 1, scratch);
    } else {
      forward_walk(s, D, U, k, scratch);
    }
  }
  // The inverse sub-tree at depth k: block V (overwritten) to destination position D, buffer U.
  void inverse_step(R* V, R* D, R* U, int k) const {
    R* scratch = U + size(k);
    if (size(k) > T || k == e) {
      pass<true>(k, V, U, 1, scratch);
      if (k == e) {
        last(U, D, 1, scratch);
      } else {
        for (int c = 0; c < st(k).radix; ++c)
          inverse_step(U + i64(c) * st(k).remaining_length, D + i64(c) * st(k).earlier_product, U + size(k), k + 1);
      }
    } else {
      inverse_walk(V, U, V, D, k, scratch);
    }
  }

  void forward(const R* src, R* dst, R* buf) const {
    const i64 n = size(0);
    R* W0 = buf;
    R* W1 = buf + n;
    if (n <= T && e >= 1) {
      // In place with an odd e the first pass would write the source: W1 takes its turns.
      const bool shift = src == dst && e % 2 == 1;
      R* other = shift ? W1 : dst;
      R* scratch = shift ? buf + 2 * n : W1;
      R* at = e % 2 == 0 ? W0 : other;
      first(src, at, st(e).block_count, scratch);
      for (int i = e; i >= 0; --i) {
        R* next = i == 0 ? dst : (i % 2 == 0 ? other : W0);
        pass<false>(i, at, next, st(i).block_count, scratch);
        at = next;
      }
      return;
    }
    if (e == 0) {
      first(src, W0, 1, W1);
      pass<false>(0, W0, dst, 1, W1);
      return;
    }
    const int m0 = st(0).remaining_length;
    for (int b = 0; b < st(0).radix; ++b) {
      R* out = W0 + i64(b) * m0;
      R* scratch = W1 + m0;
      if (size(1) > T || e == 1) {
        if (e == 1) {
          first(src + b, W1, 1, scratch);
        } else {
          for (int c = 0; c < st(1).radix; ++c)
            forward_step(src + b + i64(c) * st(1).earlier_product, W1 + i64(c) * st(1).remaining_length, W1 + m0, 2);
        }
        pass<false>(1, W1, out, 1, scratch);
      } else {
        forward_walk(src + b, out, W1, 1, scratch);
      }
    }
    pass<false>(0, W0, dst, 1, W1);
  }

  void inverse(const R* src, R* dst, R* buf) const {
    const i64 n = size(0);
    R* W0 = buf;
    R* W1 = buf + n;
    if (n <= T && e >= 1) {
      // In place with an odd e the stage passes would write the source: W1 takes its turns.
      const bool shift = src == dst && e % 2 == 1;
      R* other = shift ? W1 : dst;
      R* scratch = shift ? buf + 2 * n : W1;
      const R* at = src;
      for (int i = 0; i <= e; ++i) {
        R* next = (e - i) % 2 == 0 ? W0 : other;
        pass<true>(i, at, next, st(i).block_count, scratch);
        at = next;
      }
      last(at, dst, st(e).block_count, scratch);
      return;
    }
    pass<true>(0, src, W0, 1, W1);
    if (e == 0) {
      last(W0, dst, 1, W1);
      return;
    }
    const int m0 = st(0).remaining_length;
    for (int b = 0; b < st(0).radix; ++b) {
      R* block = W0 + i64(b) * m0;
      R* scratch = W1 + m0;
      if (size(1) > T || e == 1) {
        pass<true>(1, block, W1, 1, scratch);
        if (e == 1) {
          last(W1, dst + b, 1, scratch);
        } else {
          for (int c = 0; c < st(1).radix; ++c)
            inverse_step(W1 + i64(c) * st(1).remaining_length, dst + b + i64(c) * st(1).earlier_product, W1 + m0, 2);
        }
      } else {
        inverse_walk(block, W1, block, dst + b, 1, scratch);
      }
    }
  }
};

}  // namespace
}  // namespace vek::dft::pfa

using namespace vek::dft;
using namespace vek::dft::pfa;

#define VEK_PFA_REAL_FIXED(P, F, R)                                                                        \
  VEK_API void zq_ownsrDftFwd_Prime##P##_##F(const R* src, int stride, R* dst, int transforms, int blocks, \
                                             const int* index) {                                           \
    fixed<R, P>::prime_fwd(src, stride, dst, transforms, blocks, index);                                   \
  }                                                                                                        \
  VEK_API void zq_ownsrDftInv_Prime##P##_##F(const R* src, int stride, R* dst, int transforms, int blocks, \
                                             const int* index) {                                           \
    fixed<R, P>::prime_inv(src, stride, dst, transforms, blocks, index);                                   \
  }                                                                                                        \
  VEK_API void zq_ownsrDftFwd_Fact##P##_##F(const R* src, R* dst, int w, int blocks, const void* tw) {     \
    fixed<R, P>::fact_fwd(src, dst, w, blocks, tw);                                                        \
  }                                                                                                        \
  VEK_API void zq_ownsrDftInv_Fact##P##_##F(const R* src, R* dst, int w, int blocks, const void* tw) {     \
    fixed<R, P>::fact_inv(src, dst, w, blocks, tw);                                                        \
  }
#define VEK_PFA_REAL(F, R)                                                                                      \
  VEK_PFA_REAL_FIXED(3, F, R)                                                                                   \
  VEK_PFA_REAL_FIXED(5, F, R)                                                                                   \
  VEK_PFA_REAL_FIXED(7, F, R)                                                                                   \
  VEK_PFA_REAL_FIXED(11, F, R)                                                                                  \
  VEK_PFA_REAL_FIXED(13, F, R)                                                                                  \
  VEK_API void zq_ownsrDftFwd_Prime_##F(const R* src, int stride, R* dst, int p, int count, const void* direct, \
                                        void* scratch) {                                                        \
    general<R>::prime_fwd(src, stride, dst, p, count, direct, scratch);                                         \
  }                                                                                                             \
  VEK_API void zq_ownsrDftInv_Prime_##F(const R* src, int stride, R* dst, int p, int count, const void* direct, \
                                        void* scratch) {                                                        \
    general<R>::prime_inv(src, stride, dst, p, count, direct, scratch);                                         \
  }                                                                                                             \
  VEK_API void zq_ownsrDftFwd_Fact_##F(const R* src, R* dst, int p, int m, const void* direct, const void* tw,  \
                                       void* scratch) {                                                         \
    general<R>::fact_fwd(src, dst, p, m, direct, tw, scratch);                                                  \
  }                                                                                                             \
  VEK_API void zq_ownsrDftInv_Fact_##F(const R* src, R* dst, int p, int m, const void* direct, const void* tw,  \
                                       void* scratch) {                                                         \
    general<R>::fact_inv(src, dst, p, m, direct, tw, scratch);                                                  \
  }                                                                                                             \
  VEK_API void zq_ownsrDftFwd_PrimeFact_##F(const void* spec, const R* src, R* dst, void* buffer) {             \
    const auto* plan = static_cast<const dft_spec<R>*>(spec);                                                   \
    real_walk<R>{plan, plan->last_pair}.forward(src, dst, static_cast<R*>(buffer));                             \
  }                                                                                                             \
  VEK_API void zq_ownsrDftInv_PrimeFact_##F(const void* spec, const R* src, R* dst, void* buffer) {             \
    const auto* plan = static_cast<const dft_spec<R>*>(spec);                                                   \
    real_walk<R>{plan, plan->last_pair}.inverse(src, dst, static_cast<R*>(buffer));                             \
  }
VEK_PFA_REAL(64f, double)
VEK_PFA_REAL(32f, float)
#undef VEK_PFA_REAL
#undef VEK_PFA_REAL_FIXED
