// Panel packing of the real GEMM engines (double and single precision): the building blocks shared
// by the A and B packers of both kernel sets and by the packing entries for external callers.
//
// A packed block is a sequence of panels, one per `lanes` rows of the A block (or 4 columns of the
// B block), panel p starting at element p*L of the destination. A panel is its k-steps
// 0 .. k4-1 (k4 = k rounded up to a multiple of 4), each stored contiguously: one value per lane,
// except in the last, partial panel of a B block, whose width depends on the kernel set. Lanes
// beyond the block and k-steps k .. k4-1 hold +0.0; nothing from the end of a panel's filled
// length up to L is written.
//
// The geometry of a packed block is a shape: its lanes per panel (4 for B and for double A, 8 for
// single A), the width of its partial panel, and its lane order. In the natural order lane q holds
// row q of its panel; in the swapped order lanes 1 and 2 of every group of four are exchanged
// (lane q holds row 0, 2, 1, 3, 4, 6, 5, 7 for q = 0 .. 7), the order in which the single vyr
// kernels read their A panels.
//
// The source is walked in one of two ways:
//   runs:    the lanes of one k-step are consecutive in memory, k-step l lies ld further on
//            (A "N": a[r + l*lda]; B "T": b[c + l*ldb]);
//   columns: every lane is a stored column of its own, walked along by the k-steps
//            (A "T": a[l + r*lda]; B "N": b[l + c*ldb]).
// A k-step is handled as 16-byte vectors of 2 doubles or 4 floats, so that a full k-step is a
// sequence of 16-byte stores. Every load stays inside the source block: missing lanes are formed
// as zeros, never read. Scalars move through memcpy and vectors through unaligned loads unless the
// addresses are known to be aligned, so sources and destinations may lie anywhere.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "common/gemm_desc.h"
#include "common/gemm_common.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::real_pack {

// ---- option characters and counts ----

using vek::round_up4;

VEK_INLINE std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
VEK_INLINE bool aligned16(const void* p) { return (address(p) & 15) == 0; }

// ---- element moves ----

// Scalar elements move through vek::load and vek::store (common/unaligned.hpp): the operands may
// lie off their element grid, and a misaligned element is never dereferenced as such.

// A hint only: the address may lie past the end of the data, so it is formed as an integer.
template <int Hint>
VEK_INLINE void prefetch(const void* base, i64 byte_offset) {
  if constexpr (Hint == _MM_HINT_NTA)
    sse::prefetch_nta_at(address(base) + byte_offset);
  else
    sse::prefetch_t0_at(address(base) + byte_offset);
}

// ---- the packers' moves on 16-byte registers of the element type (sse::reg<T>) ----
// Lane j of a register is the element at the j-th lowest address when it is stored.

// The register (x[0], .., x[n-1]).
VEK_INLINE sse::d2 make_lanes(const double* x) { return sse::set_lanes(x[0], x[1]); }
VEK_INLINE sse::f4 make_lanes(const float* x) { return sse::set_lanes(x[0], x[1], x[2], x[3]); }
// Lanes 0 .. count-1 of v (count below the lanes) at p: a double; or a 4-byte, an 8-byte, or an
// 8-byte and a 4-byte store of floats.
VEK_INLINE void store_head(double* p, sse::d2 v, int /*count = 1*/) { vek::store(p, sse::low(v)); }
VEK_INLINE void store_head(float* p, sse::f4 v, int count) {
  if (count == 1) {
    vek::store(p, sse::low(v));
    return;
  }
  sse::store_pair(p, v);
  if (count == 3) vek::store(p + 2, sse::low(sse::movehl(v, v)));
}
// The lanes whose bit is set in Keep; +0.0 in the others.
template <unsigned Keep, class V>
VEK_INLINE V keep(V v) {
  return sse::bit_and(v, sse::lane_mask<sse::elem<V>, Keep>());
}
using sse::transpose_lanes;
// A group of 4 lanes held in v[0], v[1] (doubles) or v[0] (floats): lanes 1 and 2 exchanged.
VEK_INLINE void swap_middle(sse::d2* v) { transpose_lanes(v); }
VEK_INLINE void swap_middle(sse::f4* v) { v[0] = sse::shuffle<0, 2, 1, 3>(v[0], v[0]); }
// One complex element (re, im) at p as a register: (re, im) of doubles; (re, im, 0, 0) of floats
// from an 8-byte load, which needs no alignment.
template <bool Aligned>
VEK_INLINE sse::d2 load_element(const double* p) {
  return sse::load<Aligned>(p);
}
template <bool /*Aligned*/>
VEK_INLINE sse::f4 load_element(const float* p) {
  return sse::load_pair(p);
}
// The real parts and the imaginary parts of n complex elements given as element registers.
VEK_INLINE void split_parts(const sse::d2* z, sse::d2& re, sse::d2& im) {
  re = sse::unpacklo(z[0], z[1]);
  im = sse::unpackhi(z[0], z[1]);
}
VEK_INLINE void split_parts(const sse::f4* z, sse::f4& re, sse::f4& im) {
  const sse::f4 lo = sse::unpacklo(z[0], z[1]);  // re0 re1 im0 im1
  const sse::f4 hi = sse::unpacklo(z[2], z[3]);  // re2 re3 im2 im3
  re = sse::movelh(lo, hi);
  im = sse::movehl(hi, lo);
}
// The same for n consecutive complex elements at p.
template <bool Aligned>
VEK_INLINE void split_run(const double* p, sse::d2& re, sse::d2& im) {
  const sse::d2 z[2] = {sse::load<Aligned>(p), sse::load<Aligned>(p + 2)};
  split_parts(z, re, im);
}
template <bool Aligned>
VEK_INLINE void split_run(const float* p, sse::f4& re, sse::f4& im) {
  const sse::f4 z01 = sse::load<Aligned>(p), z23 = sse::load<Aligned>(p + 4);
  re = sse::shuffle<0, 2, 0, 2>(z01, z23);
  im = sse::shuffle<1, 3, 1, 3>(z01, z23);
}

// ---- shapes of packed blocks ----

// Every A panel is as wide as its lanes, the partial one included.
template <int Lanes, bool SwapMiddle>
struct a_panels {
  static constexpr int lanes = Lanes;
  static constexpr bool swap_middle = SwapMiddle;
  static constexpr int width(int /*real lanes*/) { return Lanes; }
};
using a_widths = a_panels<4, false>;       // double A, both sets
using a8_widths = a_panels<8, false>;      // single A, plain set
using a8_vyr_widths = a_panels<8, true>;   // single A, vyr set: lanes 0, 2, 1, 3, 4, 6, 5, 7
// Plain set: the partial B panel of rc = n mod 4 columns is rc lanes wide.
struct plain_b_widths {
  static constexpr int lanes = 4;
  static constexpr bool swap_middle = false;
  static constexpr int width(int rc) { return rc; }
};
// vyr set: 2 lanes wide for 1 or 2 columns, 4 for 3, the missing lanes holding +0.0.
struct vyr_b_widths {
  static constexpr int lanes = 4;
  static constexpr bool swap_middle = false;
  static constexpr int width(int rc) { return rc == 3 ? 4 : 2; }
};

// The row of its panel that lane q holds (the order is its own inverse).
template <class Shape>
constexpr int source_lane(int q) {
  if constexpr (Shape::swap_middle) return (q & 3) == 1 ? q + 1 : (q & 3) == 2 ? q - 1 : q;
  return q;
}

// Bit j set when lane g*n + j of a panel with Real rows holds one of them.
template <class Shape, int Real, int n>
constexpr unsigned kept_lanes(int g) {
  unsigned bits = 0;
  for (int j = 0; j < n; ++j)
    if (source_lane<Shape>(g * n + j) < Real) bits |= 1u << j;
  return bits;
}

// Forces the lanes that hold no row to +0.0. Values are transformed (scaled, split) before the
// missing lanes are cleared, so the zero fill is never multiplied or negated.
template <class Shape, int Real, class T>
VEK_INLINE void clear_missing(sse::reg<T>* v) {
  constexpr int groups = Shape::lanes / sse::lanes<T>;
  static_for<groups>([&](auto g) VEK_INLINE_LAMBDA {
    constexpr unsigned bits = kept_lanes<Shape, Real, sse::lanes<T>>(g);
    if constexpr (bits == 0)
      v[g] = sse::zero<T>();
    else if constexpr (bits != (1u << sse::lanes<T>) - 1)
      v[g] = keep<bits>(v[g]);
  });
}

// The lanes of one k-step (in vectors of n) into the panel's lane order.
template <class Shape, class T>
VEK_INLINE void to_lane_order(sse::reg<T>* v) {
  if constexpr (Shape::swap_middle)
    for (int g = 0; g < Shape::lanes / sse::lanes<T>; g += 4 / sse::lanes<T>) swap_middle(v + g);
}

// Stores one k-step of Width lanes at d. Only widths that are whole vectors keep a 16-byte aligned
// destination aligned from one k-step to the next; the others store unaligned.
template <int Width, bool AlignedDst, class T>
VEK_INLINE void store_step(T* d, const sse::reg<T>* v) {
  constexpr bool aligned = AlignedDst && Width % sse::lanes<T> == 0;
  #pragma GCC unroll 4
  for (int g = 0; g < Width / sse::lanes<T>; ++g) sse::store<aligned>(d + g * sse::lanes<T>, v[g]);
  if constexpr (Width % sse::lanes<T> != 0) store_head(d + Width / sse::lanes<T> * sse::lanes<T>, v[Width / sse::lanes<T>], Width % sse::lanes<T>);
}

// The zero k-steps k .. k4-1 of a panel of the given width: one contiguous run.
template <int Width, bool AlignedDst, class T>
VEK_INLINE void zero_steps(T* d, i64 k) {
  sse::reg<T> zero[(Width + sse::lanes<T> - 1) / sse::lanes<T>];
  for (auto& z : zero) z = sse::zero<T>();
  for (i64 l = k, k4 = round_up4(k); l < k4; ++l) store_step<Width, AlignedDst>(d + Width * l, zero);
}

// Calls f(q, lanes, width) for every panel q of a block of n lanes: the full panels, then the
// partial one of n mod lanes rows with the width of the shape. lanes and width are integral
// constants.
template <class Shape, class F>
VEK_INLINE void for_each_panel(i64 n, F&& f) {
  using full_c = std::integral_constant<int, Shape::lanes>;
  const i64 full = n / Shape::lanes;
  for (i64 q = 0; q < full; ++q) f(q, full_c{}, full_c{});
  const int rest = int(n % Shape::lanes);
  [&]<int... R>(std::integer_sequence<int, R...>) {
    (void)((rest == R + 1 &&
            (f(full, std::integral_constant<int, R + 1>{}, std::integral_constant<int, Shape::width(R + 1)>{}),
             true)) ||
           ...);
  }(std::make_integer_sequence<int, Shape::lanes - 1>{});
}

// ---- how the source allows 16-byte loads ----

// any:     unaligned loads throughout;
// aligned: every vector the walk loads starts on a 16-byte boundary;
// skewed:  (columns walk only) every lane starts the same whole number of elements short of a
//          boundary, so that many single k-steps first bring the vectors onto boundaries.
enum class src_align { any, aligned, skewed };

enum class walk { runs, columns };

template <walk W, class T>
inline src_align source_alignment(const T* s, i64 ld) {
  if (ld % sse::lanes<T> != 0 || address(s) % sizeof(T) != 0) return src_align::any;
  if (aligned16(s)) return src_align::aligned;
  return W == walk::columns ? src_align::skewed : src_align::any;
}

// The elements from s to the next 16-byte boundary (s holding whole elements).
template <class T>
VEK_INLINE i64 to_boundary(const T* s) {
  return i64((16 - (address(s) & 15)) & 15) / i64(sizeof(T));
}

template <src_align A>
using src_c = std::integral_constant<src_align, A>;
template <bool B>
using bool_c = std::integral_constant<bool, B>;

// Calls f(src_c<...>, bool_c<...>) with the source and destination alignment as constants.
template <class F>
VEK_INLINE void with_alignment(src_align sa, bool aligned_dst, F&& f) {
  auto for_src = [&](auto dst_c) {
    switch (sa) {
      case src_align::aligned: f(src_c<src_align::aligned>{}, dst_c); break;
      case src_align::skewed: f(src_c<src_align::skewed>{}, dst_c); break;
      default: f(src_c<src_align::any>{}, dst_c); break;
    }
  };
  if (aligned_dst)
    for_src(bool_c<true>{});
  else
    for_src(bool_c<false>{});
}

// A destination whose k-steps of whole vectors all start on 16-byte boundaries.
template <class T>
VEK_INLINE bool aligned_destination(const T* d, i64 L) {
  return aligned16(d) && L % sse::lanes<T> == 0;
}

// ---- real panels ----

// The value written for a source value: the packed A block holds alpha times op(A) (one rounded
// product); B and the external A panels copy the bits.
struct copy_values {
  template <class V>
  VEK_INLINE V operator()(V v) const {
    return v;
  }
};
template <class T>
struct scale_values {
  sse::reg<T> alpha;
  explicit scale_values(T a) : alpha(sse::splat(a)) {}
  VEK_INLINE sse::reg<T> operator()(sse::reg<T> v) const { return sse::mul(alpha, v); }
};

// One panel of Real source rows stored Width lanes wide: k-steps 0 .. k-1 from the source (s is
// row 0 of k-step 0), then the zero k-steps up to k4.
template <walk W, class Shape, int Real, int Width, src_align SA, bool AlignedDst, class T, class Values>
inline void real_panel(i64 k, const T* s, i64 ld, T* d, Values values) {
  using V = sse::reg<T>;
  constexpr int n = sse::lanes<T>, groups = Shape::lanes / n;
  // A k-step advances the source by step_ld elements, a row by row_ld.
  const i64 step_ld = W == walk::runs ? ld : 1, row_ld = W == walk::runs ? 1 : ld;
  // One k-step by scalar loads, every lane taking its row directly.
  auto scalar_step = [&](i64 l) {
    V v[groups];
    #pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      if (kept_lanes<Shape, Real, n>(g) == 0) {
        v[g] = sse::zero<T>();
        continue;
      }
      T x[n];
      #pragma GCC unroll 4
      for (int j = 0; j < n; ++j) {
        const int r = source_lane<Shape>(g * n + j);
        x[j] = r < Real ? vek::load(s + l * step_ld + r * row_ld) : T(0);
      }
      v[g] = values(make_lanes(x));
    }
    clear_missing<Shape, Real, T>(v);
    store_step<Width, AlignedDst>(d + Width * l, v);
  };
  if constexpr (W == walk::runs) {
    // The rows of a k-step in source order, in whole vectors where they exist, then brought into
    // lane order.
    constexpr bool al = SA == src_align::aligned;
    for (i64 l = 0; l < k; ++l) {
      const T* p = s + l * ld;
      V v[groups];
      #pragma GCC unroll 8
      for (int g = 0; g < groups; ++g) {
        if ((g + 1) * n <= Real) {
          v[g] = values(sse::load<al>(p + g * n));
        } else if (g * n < Real) {
          T x[n];
          #pragma GCC unroll 4
          for (int j = 0; j < n; ++j) x[j] = g * n + j < Real ? vek::load(p + g * n + j) : T(0);
          v[g] = values(make_lanes(x));
        } else {
          v[g] = sse::zero<T>();
        }
      }
      to_lane_order<Shape, T>(v);
      clear_missing<Shape, Real, T>(v);
      store_step<Width, AlignedDst>(d + Width * l, v);
    }
  } else {
    constexpr bool al = SA != src_align::any;
    i64 l = 0;
    if constexpr (SA == src_align::skewed)
      for (const i64 lead = to_boundary(s) < k ? to_boundary(s) : k; l < lead; ++l) scalar_step(l);
    // n k-steps per pass: one vector load per lane along its column, transposed in groups of n
    // lanes. Lanes without a row stay +0.0 and are never transformed.
    for (; l + n <= k; l += n) {
      V c[groups * n];
      #pragma GCC unroll 8
      for (int q = 0; q < groups * n; ++q) {
        const int r = source_lane<Shape>(q);
        c[q] = r < Real ? values(sse::load<al>(s + l + r * ld)) : sse::zero<T>();
      }
      #pragma GCC unroll 8
      for (int g = 0; g < groups; ++g) transpose_lanes(c + g * n);
      #pragma GCC unroll 4
      for (int t = 0; t < n; ++t) {
        V v[groups];
        #pragma GCC unroll 8
        for (int g = 0; g < groups; ++g) v[g] = c[g * n + t];
        store_step<Width, AlignedDst>(d + Width * (l + t), v);
      }
    }
    for (; l < k; ++l) scalar_step(l);
  }
  zero_steps<Width, AlignedDst>(d, k);
}

// A whole packed block of n lanes (rows of A or columns of B) and depth k.
template <walk W, class Shape, class T, class Values>
inline void real_block(i64 n, i64 k, const T* s, i64 ld, T* d, i64 L, Values values) {
  const i64 panel_step = W == walk::runs ? Shape::lanes : Shape::lanes * ld;  // source distance of panels
  with_alignment(source_alignment<W>(s, ld), aligned_destination(d, L), [&](auto sa, auto ad) {
    for_each_panel<Shape>(n, [&](i64 q, auto real, auto width) {
      real_panel<W, Shape, decltype(real)::value, decltype(width)::value, decltype(sa)::value, decltype(ad)::value>(
          k, s + q * panel_step, ld, d + q * L, values);
    });
  });
}

// ---- complex panels (external packing) ----

// A complex element is two values, real part first. The walks are those of the real panels with
// every element two values wide: runs, row r of k-step l at s + 2r + l*ld; columns, at
// s + 2l + r*ld (ld counted in values). Each k-step yields the real parts and the imaginary parts
// of its lanes as vectors; a transform turns them into the values of its `outs` destinations.

// Real part, imaginary part and their sum (one addition).
struct split3_values {
  static constexpr int outs = 3;
  template <class V>
  VEK_INLINE void operator()(V re, V im, V* out) const {
    out[0] = re;
    out[1] = im;
    out[2] = sse::add(re, im);
  }
};
// Real part and imaginary part, copied.
struct parts_values {
  static constexpr int outs = 2;
  template <class V>
  VEK_INLINE void operator()(V re, V im, V* out) const {
    out[0] = re;
    out[1] = im;
  }
};
// Real and imaginary part of alpha*z: (br*ar - bi*ai, br*ai + bi*ar), each product rounded, then
// one subtraction or addition. A conjugated element arrives with bi negated, which gives exactly
// br*ar + bi*ai and br*ai - bi*ar.
template <class T>
struct times_alpha_values {
  static constexpr int outs = 2;
  sse::reg<T> ar, ai;
  times_alpha_values(T re, T im) : ar(sse::splat(re)), ai(sse::splat(im)) {}
  VEK_INLINE void operator()(sse::reg<T> re, sse::reg<T> im, sse::reg<T>* out) const {
    out[0] = sse::sub(sse::mul(re, ar), sse::mul(im, ai));
    out[1] = sse::add(sse::mul(re, ai), sse::mul(im, ar));
  }
};

// One complex panel into the Values::outs destinations d[o] (each at the panel's start). Conj
// negates the imaginary part of every element before the transform.
template <walk W, class Shape, int Real, int Width, bool Conj, bool AlignedSrc, bool AlignedDst, class T,
          class Values>
inline void complex_panel(i64 k, const T* s, i64 ld, T* const* d, Values values) {
  using V = sse::reg<T>;
  constexpr int outs = Values::outs, n = sse::lanes<T>, groups = Shape::lanes / n;
  const V negate = sse::splat(T(-0.0));
  for (i64 l = 0; l < k; ++l) {
    V out[outs][groups];
    #pragma GCC unroll 8
    for (int g = 0; g < groups; ++g) {
      V re, im;
      if (W == walk::runs && (g + 1) * n <= Real) {
        split_run<AlignedSrc>(s + 2 * g * n + l * ld, re, im);
      } else {
        // Rows in source order (runs, brought into lane order below) or directly in lane order
        // (columns).
        V z[n];
        #pragma GCC unroll 4
        for (int j = 0; j < n; ++j) {
          const int r = W == walk::runs ? g * n + j : source_lane<Shape>(g * n + j);
          z[j] = r < Real ? load_element<AlignedSrc>(W == walk::runs ? s + 2 * r + l * ld
                                                                                  : s + 2 * l + r * ld)
                          : sse::zero<T>();
        }
        split_parts(z, re, im);
      }
      if constexpr (Conj) im = sse::bit_xor(im, negate);
      V t[outs];
      values(re, im, t);
      #pragma GCC unroll 4
      for (int o = 0; o < outs; ++o) out[o][g] = t[o];
    }
    #pragma GCC unroll 4
    for (int o = 0; o < outs; ++o) {
      if constexpr (W == walk::runs) to_lane_order<Shape, T>(out[o]);
      clear_missing<Shape, Real, T>(out[o]);
      store_step<Width, AlignedDst>(d[o] + Width * l, out[o]);
    }
  }
  #pragma GCC unroll 4
  for (int o = 0; o < outs; ++o) zero_steps<Width, AlignedDst>(d[o], k);
}

// A whole complex block of n lanes and depth k into Values::outs destinations of one geometry.
template <walk W, class Shape, bool Conj, class T, class Values>
inline void complex_block(i64 n, i64 k, const T* s, i64 ld, T* const* dst, i64 L, Values values) {
  constexpr int outs = Values::outs;
  bool aligned_dst = true;
  for (int o = 0; o < outs; ++o) aligned_dst = aligned_dst && aligned_destination(dst[o], L);
  // Whole vectors of elements are loaded, so the source allows aligned loads throughout or not at
  // all.
  const bool aligned_src = aligned16(s) && ld % sse::lanes<T> == 0;
  const i64 panel_step = W == walk::runs ? 2 * Shape::lanes : Shape::lanes * ld;  // source distance of panels
  auto pack = [&](auto as, auto ad) {
    for_each_panel<Shape>(n, [&](i64 q, auto real, auto width) {
      T* d[outs];
      for (int o = 0; o < outs; ++o) d[o] = dst[o] + q * L;
      complex_panel<W, Shape, decltype(real)::value, decltype(width)::value, Conj, decltype(as)::value,
                    decltype(ad)::value>(k, s + q * panel_step, ld, d, values);
    });
  };
  if (aligned_src) {
    if (aligned_dst) pack(bool_c<true>{}, bool_c<true>{}); else pack(bool_c<true>{}, bool_c<false>{});
  } else {
    if (aligned_dst) pack(bool_c<false>{}, bool_c<true>{}); else pack(bool_c<false>{}, bool_c<false>{});
  }
}

// ---- packing entries for external callers ----
//
//   op 256 (split in three), A and B complex: destinations 0, 1, 2 get the real parts, the
//          imaginary parts and their sums; the vyr sets refuse it.
//   op 4096 (mixed), A real: destination 0 gets op(A) copied;
//                    B complex: destinations 0 and 1 get the real and imaginary parts of alpha
//                    times op(B), copied when alpha is exactly (1, 0).
// Any other op code: result 1, nothing written.
//
// Orientation, bit 0x20 of the character cleared: 'N' as stored, 'T' transposed, any other letter
// the conjugate transpose (for the real A of op 4096 every letter but 'N' is the transpose).
// For A, "as stored" means the rows of a panel are consecutive in a stored column (runs);
// transposed, each row is a stored column (columns). For B it is the other way round.

VEK_INLINE opt::trans orientation(const char* trans) { return opt::decode_trans<opt::trans_rule::n_t_else_c>(trans); }

// Packs a complex block in the given walk, conjugated or not.
template <walk W, class Shape, class T, class Values>
void complex_oriented(bool conj, i64 n, i64 k, const T* s, i64 ld, T* const* dst, i64 L, Values values) {
  if (conj)
    complex_block<W, Shape, true>(n, k, s, ld, dst, L, values);
  else
    complex_block<W, Shape, false>(n, k, s, ld, dst, L, values);
}

// The A entry of a kernel set whose packed A has the given shape; SplitServed is false in the vyr
// sets.
template <class AShape, bool SplitServed, class T>
int32_t copy_a_ext(int32_t op, const char* trans, const i64* m, const i64* k, const T* a, const i64* lda,
                   T* const* dst, const i64* ldp) {
  const i64 mm = *m, kk = *k, ld = *lda, L = *ldp;
  const bool split = SplitServed && op == EXT_OP_SPLIT3;
  if (!split && op != EXT_OP_MIXED) return 1;
  if (mm <= 0 || kk <= 0) return 0;
  const opt::trans o = orientation(trans);
  if (split) {
    // Rows of a panel: consecutive complex elements of a stored column ('N'), or one stored
    // column each (transposed forms).
    if (o == opt::trans::n)
      complex_block<walk::runs, AShape, false>(mm, kk, a, ld, dst, L, split3_values{});
    else
      complex_oriented<walk::columns, AShape>(o == opt::trans::c, mm, kk, a, ld, dst, L, split3_values{});
  } else if (o == opt::trans::n) {
    real_block<walk::runs, AShape>(mm, kk, a, ld, dst[0], L, copy_values{});
  } else {
    real_block<walk::columns, AShape>(mm, kk, a, ld, dst[0], L, copy_values{});
  }
  return 0;
}

// The B entry of a kernel set, with the partial width of the set's B shape.
template <class BShape, bool SplitServed, class T>
int32_t copy_b_ext(int32_t op, const char* trans, const i64* k, const i64* n, const T* b, const i64* ldb,
                   T* const* dst, const i64* ldp, const T* alpha) {
  const i64 kk = *k, nn = *n, ld = *ldb, L = *ldp;
  const bool split = SplitServed && op == EXT_OP_SPLIT3;
  if (!split && op != EXT_OP_MIXED) return 1;
  if (kk <= 0 || nn <= 0) return 0;
  const opt::trans o = orientation(trans);
  // Columns of a panel: one stored column each ('N'), or consecutive complex elements of a stored
  // column (transposed forms).
  auto pack = [&](auto values) {
    if (o == opt::trans::n)
      complex_block<walk::columns, BShape, false>(nn, kk, b, ld, dst, L, values);
    else
      complex_oriented<walk::runs, BShape>(o == opt::trans::c, nn, kk, b, ld, dst, L, values);
  };
  if (split)
    pack(split3_values{});
  else if (alpha[0] == T(1) && alpha[1] == T(0))  // ordinary comparisons: -0.0 passes, NaN fails
    pack(parts_values{});
  else
    pack(times_alpha_values<T>(alpha[0], alpha[1]));
  return 0;
}

}  // namespace vek::real_pack
