// The out-of-order DFT: the first-pass prime kernels (c DFTs of a prime p over stride c, no
// twiddles), the twiddled factor passes (one radix pass over a run of blocks of one stage), the
// four drivers that chain them breadth-first or depth-first, and the lane-split reorder.
//
// One butterfly template over radix, direction and precision serves every kernel; the odd radices
// use the symmetric form, h = (r−1)/2: S_k = u_k + u_{r−k}, D_k = u_k − u_{r−k} (k = 1 … h),
// output 0 = ((u_0 + S_1) + S_2) + …, and for m = 1 … h, A = u_0 + Σ_k c_q·S_k (k ascending, A
// starting at u_0) and B = Σ_k s_q·D_k (starting at 0), q = m·k mod r stepped without division,
// (c_q, s_q) = (cos, −sin)(2πq/r): the literal constants of the dedicated radices 3, 5, 7, 11, 13
// (folded through c_{r−q} = c_q, s_{r−q} = −s_q) or the direct table's roots (generic radix).
// Forward: output m = (A.re − B.im, A.im + B.re), output r−m = (A.re + B.im, A.im − B.re); the
// inverse exchanges the two. Radix 2: u_0 ± u_1. Radix 4: P = u_0 + u_2, Q = u_0 − u_2,
// R = u_1 + u_3, T = u_1 − u_3, outputs P + R, Q ∓ iT, P − R, Q ± iT (upper sign forward).
// Twiddles: forward passes multiply inputs k ≥ 1 by w_b^k ((ac − bd) + i(ad + bc)), the generic
// forward pass skipping block 0; inverse passes multiply outputs m ≥ 1 by conj(w_b^m)
// ((ac + bd) + i(bc − ad)). Every butterfly reads all its inputs before it writes (src may be dst).
// Every kernel computes in its own precision and never scales.
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "primitives/dft/dft_outord.h"
#include "primitives/dft/dft_plan.hpp"

namespace vek::dft {
namespace {

template <class R>
using cx = complex_t<R>;

enum class dirn { fwd, inv };

// The constants of the dedicated odd radices, in double; the single kernels round them.
template <int P>
struct radix_constants;
template <>
struct radix_constants<3> {
  static constexpr double c[] = {-0.5};
  static constexpr double s[] = {-0.8660254037844386};
};
template <>
struct radix_constants<5> {
  static constexpr double c[] = {0.30901699437494745, -0.8090169943749473};
  static constexpr double s[] = {-0.9510565162951535, -0.5877852522924732};
};
template <>
struct radix_constants<7> {
  static constexpr double c[] = {0.6234898018587336, -0.22252093395631434, -0.900968867902419};
  static constexpr double s[] = {-0.7818314824680298, -0.9749279121818236, -0.43388373911755823};
};
template <>
struct radix_constants<11> {
  static constexpr double c[] = {0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285,
                                 -0.9594929736144974};
  static constexpr double s[] = {-0.5406408174555976, -0.9096319953545183, -0.9898214418809328, -0.7557495743542583,
                                 -0.28173255684142967};
};
template <>
struct radix_constants<13> {
  static constexpr double c[] = {0.8854560256532099,   0.5680647467311559,  0.120536680255323,
                                 -0.35460488704253545, -0.7485107481711012, -0.970941817426052};
  static constexpr double s[] = {-0.4647231720437685, -0.8229838658936564, -0.992708874098054,
                                 -0.9350162426854148, -0.6631226582407952, -0.23931566428755768};
};

// Root q (1 … r−1) of a dedicated radix, folded into 1 … h.
template <class R, int P>
struct constant_roots {
  static constexpr int h = (P - 1) / 2;
  VEK_INLINE R c(int q) const { return static_cast<R>(radix_constants<P>::c[(q <= h ? q : P - q) - 1]); }
  VEK_INLINE R s(int q) const {
    const R v = static_cast<R>(radix_constants<P>::s[(q <= h ? q : P - q) - 1]);
    return q <= h ? v : -v;
  }
};

// Root q of the direct table of the generic radix.
template <class R>
struct table_roots {
  const cx<R>* t;
  VEK_INLINE R c(int q) const { return t[q].re; }
  VEK_INLINE R s(int q) const { return t[q].im; }
};

// One butterfly's elements: src/dst[first + k·stride].
template <class R>
struct lanes {
  const cx<R>* src;
  cx<R>* dst;
  std::int64_t first, stride;
  VEK_INLINE cx<R> in(int k) const { return src[first + k * stride]; }
  VEK_INLINE void out(int k, cx<R> v) const { dst[first + k * stride] = v; }
};

// The twiddles of one block: w(k) = w_b^k, or none.
template <class R>
struct twiddles {
  const cx<R>* w;  // entry k at w[k * step + offset]
  int offset;      // −1 for the dedicated layout (w^1 first), 0 for the generic one
  VEK_INLINE cx<R> operator()(int k) const { return w[k + offset]; }
  VEK_INLINE bool on() const { return w != nullptr; }
};

// Odd radix r, symmetric form, S and D kept in sd (4 reals a pair).
template <class R, dirn D, class Roots>
VEK_INLINE void odd_butterfly(const lanes<R>& a, int r, R* sd, const Roots& roots, const twiddles<R>& tw) {
  const int h = (r - 1) / 2;
  const cx<R> x0 = a.in(0);
  cx<R> sum = x0;
  for (int k = 1; k <= h; ++k) {
    cx<R> u = a.in(k), v = a.in(r - k);
    if (D == dirn::fwd && tw.on()) {
      u = vek::mul(u, tw(k));
      v = vek::mul(v, tw(r - k));
    }
    R* p = sd + 4 * (k - 1);
    p[0] = u.re + v.re;
    p[1] = u.im + v.im;
    p[2] = u.re - v.re;
    p[3] = u.im - v.im;
    sum = {sum.re + p[0], sum.im + p[1]};
  }
  a.out(0, sum);
  for (int m = 1; m <= h; ++m) {
    R ar = x0.re, ai = x0.im, b_im = R(0), b_re = R(0);
    int q = m;
    for (int k = 1; k <= h; ++k) {
      const R* p = sd + 4 * (k - 1);
      const R c = roots.c(q), s = roots.s(q);
      ar = ar + p[0] * c;
      ai = ai + p[1] * c;
      b_im = b_im + p[3] * s;
      b_re = b_re + p[2] * s;
      q += m;
      if (q >= r) q -= r;
    }
    cx<R> plus = {ar - b_im, ai + b_re};   // A + i·B
    cx<R> minus = {ar + b_im, ai - b_re};  // A − i·B
    cx<R> om = D == dirn::fwd ? plus : minus, orm = D == dirn::fwd ? minus : plus;
    if (D == dirn::inv && tw.on()) {
      om = vek::mul_conj(tw(m), om);
      orm = vek::mul_conj(tw(r - m), orm);
    }
    a.out(m, om);
    a.out(r - m, orm);
  }
}

template <class R, dirn D>
VEK_INLINE void radix2(const lanes<R>& a, const twiddles<R>& tw) {
  cx<R> u0 = a.in(0), u1 = a.in(1);
  if (D == dirn::fwd && tw.on()) u1 = vek::mul(u1, tw(1));
  cx<R> o1 = vek::sub(u0, u1);
  a.out(0, vek::add(u0, u1));
  if (D == dirn::inv && tw.on()) o1 = vek::mul_conj(tw(1), o1);
  a.out(1, o1);
}

template <class R, dirn D>
VEK_INLINE void radix4(const lanes<R>& a, const twiddles<R>& tw) {
  cx<R> u[4] = {a.in(0), a.in(1), a.in(2), a.in(3)};
  if (D == dirn::fwd && tw.on())
    for (int k = 1; k < 4; ++k) u[k] = vek::mul(u[k], tw(k));
  const cx<R> P = vek::add(u[0], u[2]), Q = vek::sub(u[0], u[2]), Rr = vek::add(u[1], u[3]), T = vek::sub(u[1], u[3]);
  const cx<R> q_minus_it = {Q.re + T.im, Q.im - T.re}, q_plus_it = {Q.re - T.im, Q.im + T.re};
  cx<R> o[4] = {vek::add(P, Rr), D == dirn::fwd ? q_minus_it : q_plus_it, vek::sub(P, Rr),
                D == dirn::fwd ? q_plus_it : q_minus_it};
  if (D == dirn::inv && tw.on())
    for (int k = 1; k < 4; ++k) o[k] = vek::mul_conj(tw(k), o[k]);
  for (int k = 0; k < 4; ++k) a.out(k, o[k]);
}

// The butterfly of a dedicated radix.
template <class R, int P, dirn D>
VEK_INLINE void dedicated(const lanes<R>& a, const twiddles<R>& tw) {
  if constexpr (P == 2) {
    radix2<R, D>(a, tw);
  } else if constexpr (P == 4) {
    radix4<R, D>(a, tw);
  } else {
    R sd[4 * ((P - 1) / 2)];
    odd_butterfly<R, D>(a, P, sd, constant_roots<R, P>{}, tw);
  }
}

template <class R, int P, dirn D>
void prime_pass(const cx<R>* src, cx<R>* dst, int c) {
  for (int i = 0; i < c; ++i) dedicated<R, P, D>(lanes<R>{src, dst, i, c}, twiddles<R>{nullptr, 0});
}

template <class R, dirn D>
void generic_prime_pass(const cx<R>* src, cx<R>* dst, int p, int c, const void* dir, void* scratch) {
  if (p < 1) return;  // no radix: nothing is read or written
  const table_roots<R> roots{static_cast<const cx<R>*>(dir)};
  for (int i = 0; i < c; ++i)
    odd_butterfly<R, D>(lanes<R>{src, dst, i, c}, p, static_cast<R*>(scratch), roots, twiddles<R>{nullptr, 0});
}

template <class R, int P, dirn D>
void factor_pass(const cx<R>* src, cx<R>* dst, int len, int first, int count, const cx<R>* tw) {
  for (int i = 0; i < count; ++i) {
    const std::int64_t b = first + i;
    const twiddles<R> w{tw + b * (P - 1), -1};
    for (int j = 0; j < len; ++j) dedicated<R, P, D>(lanes<R>{src, dst, b * P * len + j, len}, w);
  }
}

template <class R, dirn D>
void generic_factor_pass(const cx<R>* src, cx<R>* dst, int r, int len, int b, const void* dir, const cx<R>* tw,
                         void* scratch) {
  if (r < 1) return;  // no radix: nothing is read or written
  const table_roots<R> roots{static_cast<const cx<R>*>(dir)};
  const twiddles<R> w{D == dirn::fwd && b == 0 ? nullptr : tw + static_cast<std::int64_t>(b) * r, 0};
  for (int j = 0; j < len; ++j)
    odd_butterfly<R, D>(lanes<R>{src, dst, static_cast<std::int64_t>(b) * r * len + j, len}, r,
                        static_cast<R*>(scratch), roots, w);
}

// ---- drivers ----

template <class R, dirn D>
struct driver {
  const dft_spec<R>* plan;
  void* buffer;
  int a;  // last_pair
  static constexpr int threshold = rules_of<R>.depth_first;

  int radix(int j) const { return plan->stages[j].radix; }
  int blocks(int j) const { return plan->stages[j].block_count; }

  // The pass of stage j on blocks first … first+count−1 with sub-length g.
  void stage(int j, const cx<R>* src, cx<R>* dst, int g, int first, int count) const {
    const dft_stage& s = plan->stages[j];
    const auto* tw = static_cast<const cx<R>*>(s.twiddle_table);
    switch (s.radix) {
      case 2: factor_pass<R, 2, D>(src, dst, g, first, count, tw); return;
      case 3: factor_pass<R, 3, D>(src, dst, g, first, count, tw); return;
      case 4: factor_pass<R, 4, D>(src, dst, g, first, count, tw); return;
      case 5: factor_pass<R, 5, D>(src, dst, g, first, count, tw); return;
      case 7: factor_pass<R, 7, D>(src, dst, g, first, count, tw); return;
      case 11: factor_pass<R, 11, D>(src, dst, g, first, count, tw); return;
      case 13: factor_pass<R, 13, D>(src, dst, g, first, count, tw); return;
      default:
        for (int b = first; b < first + count; ++b)
          generic_factor_pass<R, D>(src, dst, s.radix, g, b, s.direct_table, tw, buffer);
    }
  }

  // The prime pass of p over stride c.
  void prime(const cx<R>* src, cx<R>* dst, int p, int c) const {
    switch (p) {
      case 3: prime_pass<R, 3, D>(src, dst, c); return;
      case 5: prime_pass<R, 5, D>(src, dst, c); return;
      case 7: prime_pass<R, 7, D>(src, dst, c); return;
      case 11: prime_pass<R, 11, D>(src, dst, c); return;
      case 13: prime_pass<R, 13, D>(src, dst, c); return;
      default: generic_prime_pass<R, D>(src, dst, p, c, plan->stages[a + 1].direct_table, buffer);
    }
  }

  // Forward depth-first step: the stage's own pass, then its sub-blocks (pre-order).
  void forward_step(cx<R>* dst, int len, int blk, int d) const {
    if (len > threshold && d >= 2) {
      const int g = len / radix(d);
      stage(d, dst, dst, g, blk * blocks(d), blocks(d));
      for (int k = 0; k < radix(d); ++k) forward_step(dst, g, blk * radix(d) + k, d - 1);
    } else {
      int g = len;
      for (int j = d; j >= 0; --j) {
        g /= radix(j);
        stage(j, dst, dst, g, blk * blocks(j), blocks(j));
      }
    }
  }

  // Inverse depth-first step: the sub-blocks, then the stage's own pass (post-order).
  void inverse_step(const cx<R>* src, cx<R>* dst, int len, int blk, int d) const {
    if (len > threshold && d >= 2) {
      const int g = len / radix(d);
      for (int k = 0; k < radix(d); ++k) inverse_step(src, dst, g, blk * radix(d) + k, d - 1);
      stage(d, dst, dst, g, blk * blocks(d), blocks(d));
    } else {
      int g = 1;
      for (int j = 0; j <= d; ++j) {
        stage(j, j == 0 ? src : dst, dst, g, blk * blocks(j), blocks(j));
        g *= radix(j);
      }
    }
  }

  void run(const cx<R>* src, cx<R>* dst) const {
    const int p = plan->stages[a].remaining_length;
    const int n = plan->stages[0].radix * plan->stages[0].remaining_length;
    const int c = n / p;
    const bool breadth_first = n <= threshold || a <= 1;
    if constexpr (D == dirn::fwd) {
      prime(src, dst, p, c);
      if (breadth_first) {
        int count = p, g = c;
        for (int j = a; j >= 0; --j) {
          g /= radix(j);
          stage(j, dst, dst, g, 0, count);
          count *= radix(j);
        }
        return;
      }
      for (int i = 0; i < p; ++i) {
        if (c <= threshold) {
          forward_step(dst, c, i, a);
        } else {
          const int g = c / radix(a);
          stage(a, dst, dst, g, i * blocks(a), blocks(a));
          for (int k = 0; k < radix(a); ++k) forward_step(dst, g, i * radix(a) + k, a - 1);
        }
      }
    } else {
      if (breadth_first) {
        int g = 1;
        for (int j = 0; j <= a; ++j) {
          stage(j, j == 0 ? src : dst, dst, g, 0, n / (g * radix(j)));
          g *= radix(j);
        }
      } else {
        for (int i = 0; i < p; ++i) {
          if (c <= threshold) {
            inverse_step(src, dst, c, i, a);
          } else {
            const int g = c / radix(a);
            for (int k = 0; k < radix(a); ++k) inverse_step(src, dst, g, i * radix(a) + k, a - 1);
            stage(a, dst, dst, g, i * blocks(a), blocks(a));
          }
        }
      }
      prime(dst, dst, p, c);
    }
  }
};

template <class R, dirn D>
void run_driver(const void* plan, const cx<R>* src, cx<R>* dst, void* buffer) {
  const auto* rec = static_cast<const dft_spec<R>*>(plan);
  driver<R, D>{rec, buffer, rec->last_pair}.run(src, dst);
}

// ---- lane-split reorder ----

// Whole groups only (double: 2 values, single: 4), in place: each group of reals (Re…, Im…) becomes
// interleaved values by the interleave of its low and its high halves; groups are independent.
template <class R>
void reorder(cx<R>* data, int n) {
  using namespace vek::sse;
  if (n <= 0) return;
  R* d = reinterpret_cast<R*>(data);
  constexpr int lanes = 16 / sizeof(R);
  auto groups = [&](auto aligned) VEK_INLINE_LAMBDA {
    constexpr bool A = decltype(aligned)::value;
    for (int g = 0; g < n / lanes; ++g) {
      R* p = d + 2 * lanes * g;
      const reg<R> re = load<A>(p), im = load<A>(p + lanes);
      store<A>(p, unpacklo(re, im));
      store<A>(p + lanes, unpackhi(re, im));
    }
  };
  if (reinterpret_cast<std::uintptr_t>(d) % 16 == 0)
    groups(std::true_type{});
  else
    groups(std::false_type{});
}

}  // namespace
}  // namespace vek::dft

using vek::dft::dirn;

VEK_API void zq_ownscDftFwd_OutOrd_64fc(const void* plan, const vek_complex16* src, vek_complex16* dst, void* buffer) {
  vek::dft::run_driver<double, dirn::fwd>(plan, src, dst, buffer);
}
VEK_API void zq_ownscDftInv_OutOrd_64fc(const void* plan, const vek_complex16* src, vek_complex16* dst, void* buffer) {
  vek::dft::run_driver<double, dirn::inv>(plan, src, dst, buffer);
}
VEK_API void zq_ownscDftFwd_OutOrd_32fc(const void* plan, const vek_complex8* src, vek_complex8* dst, void* buffer) {
  vek::dft::run_driver<float, dirn::fwd>(plan, src, dst, buffer);
}
VEK_API void zq_ownscDftInv_OutOrd_32fc(const void* plan, const vek_complex8* src, vek_complex8* dst, void* buffer) {
  vek::dft::run_driver<float, dirn::inv>(plan, src, dst, buffer);
}

// The kernels: one line per radix, precision and direction.
#define VEK_DFT_PRIME(P, T, R, D, Dir)                                                                                \
  VEK_API void zq_ownscDftOutOrd##Dir##_Prime##P##_##T(const vek::complex_t<R>* src, vek::complex_t<R>* dst, int c) { \
    vek::dft::prime_pass<R, P, dirn::D>(src, dst, c);                                                                 \
  }
#define VEK_DFT_FACT(P, T, R, D, Dir)                                                                                \
  VEK_API void zq_ownscDftOutOrd##Dir##_Fact##P##_##T(const vek::complex_t<R>* src, vek::complex_t<R>* dst, int len, \
                                                      int first, int count, const vek::complex_t<R>* tw) {           \
    vek::dft::factor_pass<R, P, dirn::D>(src, dst, len, first, count, tw);                                           \
  }
#define VEK_DFT_GENERIC(T, R, D, Dir)                                                                                  \
  VEK_API void zq_ownscDftOutOrd##Dir##_Prime_##T(const vek::complex_t<R>* src, vek::complex_t<R>* dst, int p, int c,  \
                                                  const void* dir, void* scratch) {                                    \
    vek::dft::generic_prime_pass<R, dirn::D>(src, dst, p, c, dir, scratch);                                            \
  }                                                                                                                    \
  VEK_API void zq_ownscDftOutOrd##Dir##_Fact_##T(const vek::complex_t<R>* src, vek::complex_t<R>* dst, int r, int len, \
                                                 int b, const void* dir, const vek::complex_t<R>* tw, void* scratch) { \
    vek::dft::generic_factor_pass<R, dirn::D>(src, dst, r, len, b, dir, tw, scratch);                                  \
  }
#define VEK_DFT_OUTORD_KERNELS(T, R, D, Dir)                                                         \
  VEK_DFT_PRIME(3, T, R, D, Dir)                                                                     \
  VEK_DFT_PRIME(5, T, R, D, Dir)                                                                     \
  VEK_DFT_PRIME(7, T, R, D, Dir) VEK_DFT_PRIME(11, T, R, D, Dir) VEK_DFT_PRIME(13, T, R, D, Dir)     \
      VEK_DFT_FACT(2, T, R, D, Dir) VEK_DFT_FACT(3, T, R, D, Dir) VEK_DFT_FACT(4, T, R, D, Dir)      \
          VEK_DFT_FACT(5, T, R, D, Dir) VEK_DFT_FACT(7, T, R, D, Dir) VEK_DFT_FACT(11, T, R, D, Dir) \
              VEK_DFT_FACT(13, T, R, D, Dir) VEK_DFT_GENERIC(T, R, D, Dir)
VEK_DFT_OUTORD_KERNELS(64fc, double, fwd, Fwd)
VEK_DFT_OUTORD_KERNELS(64fc, double, inv, Inv)
VEK_DFT_OUTORD_KERNELS(32fc, float, fwd, Fwd)
VEK_DFT_OUTORD_KERNELS(32fc, float, inv, Inv)

VEK_API void zq_ownscDftReord_64fc(vek_complex16* data, int n) { vek::dft::reorder<double>(data, n); }
VEK_API void zq_ownscDftReord_32fc(vek_complex8* data, int n) { vek::dft::reorder<float>(data, n); }
