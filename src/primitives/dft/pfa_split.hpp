// The split-complex first and last passes of the prime-factor engine as templates, over the
// dedicated radices: the register bodies that pfa_split.cpp exports, and the one-value forms they
// replace, which state the same order of operations a value at a time (the tests compare the two
// bit for bit).
//
// First pass of radix P: blocks b (base offset index[b] in both input arrays), transforms j of a
// block (inputs x_t at index[b] + j·stride + t·stride·count), outputs X_0 … X_(P−1) as work values
// (b·count + j)·P + s in the layout of the radix (pfa_kernels.hpp: the two-lane split layout for
// even radices in double precision, the four-lane one for radices 4, 8 and 16 in single precision,
// interleaved values otherwise). The register body takes the transforms the lane width at a time
// (2 double, 4 single), one transform per lane, in their output order across the blocks, the step
// after the last full one on the transforms left; a lane's loads are the scalars of its own
// transform (the lanes past the end repeat the last transform and are not stored), so nothing is
// read but the values named and nothing is written but the outputs. The double radices 8 and 16
// instead hold one value {re, im} per register and compute one transform per step. The
// butterflies are the interleaved first passes' forms of pfa_kernels.hpp (first_dft): radices 2
// to 5, 7, 11 and 13 symmetric (x_0 entering first for 2 to 5, last for 7, 11 and 13); radix 6 as
// 3 · 2; radix 8 by decimation in frequency in double precision, and in single precision by
// decimation in time over two 4-point transforms and the lane roots (form_dit); radix 16 by
// decimation in frequency (double) or in time (single).
//
// Last pass of radix P over count columns: column k's inputs x_r at work values k + r·count in the
// layout that count gives, y_r = x_r times the stored twiddle of (k, r) (r ≥ 1; none for column 0
// of an odd count), the P-point butterfly, X_s to dre[k + s·count] and dim[k + s·count]. Radix 5
// has two groupings: the interleaved form (x_0 first) for column 0 of an odd count and for single
// precision with a count not a multiple of 4, the split form (x_0 last) for every other column.
// The register body is the twiddle pass's (pfa_kernels.hpp twiddle_block): the lane layouts a
// group of columns per register, double odd counts column 0 alone and then pairs gathered from
// the interleaved values, single counts not a multiple of 4 four columns gathered at a time.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "primitives/dft/pfa_kernels.hpp"

namespace vek::dft::pfa::split {

using i64 = std::int64_t;

// Radix 5 in the split grouping, in place on a (one value or one per lane): x_0 last,
// X_0 = (s_1 + s_2) + x_0, A_k = (c·s_1 + c·s_2) + x_0, B_k = S·d_1 + S·d_2 (the factors of index
// k·j mod 5 folded into 1, 2, the sine negated above the fold), X_k = A_k + i·B_k and
// X_(5−k) = A_k − i·B_k forward, exchanged inverse.
template <class R, bool Inv, class V>
VEK_INLINE void split_form5(V* a) {
  constexpr int P = 5, h = 2;
  constexpr constant_roots<R, P> roots{};
  V s[h + 1], d[h + 1];
  vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = jj + 1;
    s[j] = v_add(a[j], a[P - j]);
    d[j] = v_sub(a[j], a[P - j]);
  });
  const V x0 = a[0];
  a[0] = v_add(v_add(s[1], s[2]), x0);
  vek::static_for<h>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = kk + 1;
    V A{}, B{};
    vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = jj + 1, q = j * k % P;
      const V cs = v_scale(roots.c(q), s[j]), sd = v_scale(roots.s(q), d[j]);
      if constexpr (j == 1) {
        A = cs;
        B = sd;
      } else {
        A = v_add(A, cs);
        B = v_add(B, sd);
      }
    });
    A = v_add(A, x0);
    a[Inv ? P - k : k] = v_plus_i(A, B);
    a[Inv ? k : P - k] = v_minus_i(A, B);
  });
}

// The first-pass butterfly of radix P, in place: the interleaved first passes' forms
// (pfa_kernels.hpp first_dft), except the single radix 8, by decimation in time (form_dit).
template <class R, int P, bool Inv, class V>
VEK_INLINE void first_butterfly(V* z) {
  if constexpr (P == 8 && sizeof(R) == 4)
    form_dit<R, 8, Inv>(z);
  else
    first_dft<R, P, Inv>(z);
}

// Input t of n ≤ width transforms as one lane each: the scalars at offsets a[0 … n−1] (+ o) of both
// arrays, the lanes past n repeating the last (only the values named are read).
template <class R, int W>
VEK_INLINE lanes_cx<R> gather_split(const R* re, const R* im, const i64 (&a)[W], i64 o) {
  if constexpr (sizeof(R) == 8)
    return {sse::set_lanes(re[a[0] + o], re[a[1] + o]), sse::set_lanes(im[a[0] + o], im[a[1] + o])};
  else
    return {sse::set_lanes(re[a[0] + o], re[a[1] + o], re[a[2] + o], re[a[3] + o]),
            sse::set_lanes(im[a[0] + o], im[a[1] + o], im[a[2] + o], im[a[3] + o])};
}

// One double-complex value in a register, {re, im}: the double radices 8 and 16 of the first pass
// run one transform per step in these, sixteen values in the sixteen registers (one transform per
// lane would hold twice as many and spill). Each operation is the one-value form's on both parts;
// the quarter turn exchanges the parts and flips one sign, as the one-value form does.
struct value_reg {
  sse::d2 v;
};
VEK_INLINE value_reg v_add(value_reg a, value_reg b) { return {sse::add(a.v, b.v)}; }
VEK_INLINE value_reg v_sub(value_reg a, value_reg b) { return {sse::sub(a.v, b.v)}; }
VEK_INLINE value_reg v_scale(double c, value_reg z) { return {sse::mul(sse::splat(c), z.v)}; }
template <bool Inv>
VEK_INLINE value_reg v_quarter(value_reg z) {  // {Im z, −Re z} forward, {−Im z, Re z} inverse
  return {sse::bit_xor(sse::swap_parts(z.v), Inv ? sse::set_lanes(-0.0, 0.0) : sse::set_lanes(0.0, -0.0))};
}

// Whether the first pass of radix P runs a transform per register rather than one per lane.
template <class R, int P>
inline constexpr bool value_per_register = sizeof(R) == 8 && (P == 8 || P == 16);

// The double first pass of radix 8 or 16, a transform per step: inputs gathered as {re, im},
// outputs regrouped into the two-lane split layout ({Re X_s, Re X_(s+1)}, {Im X_s, Im X_(s+1)}).
template <class R, int P, bool Inv>
void first_registers(const R* re, const R* im, int stride, R* work, int count, int blocks, const i32* index) {
  static_assert(value_per_register<R, P>);
  const i64 step = i64(count) * stride;
  R* d = work;
  for (int b = 0; b < blocks; ++b) {
    for (int j = 0; j < count; ++j, d += 2 * P) {
      const i64 a = index[b] + i64(j) * stride;
      value_reg z[P];
      for (int t = 0; t < P; ++t) z[t] = {sse::set_lanes(re[a + t * step], im[a + t * step])};
      first_butterfly<R, P, Inv>(z);
      for (int s = 0; s < P; s += 2) {
        sse::storeu(d + 2 * s, sse::unpacklo(z[s].v, z[s + 1].v));
        sse::storeu(d + 2 * s + 2, sse::unpackhi(z[s].v, z[s + 1].v));
      }
    }
  }
}

// The first pass of radix P, register body (the double radices 8 and 16: first_registers). The
// transforms of all blocks in their output order (t = b·count + j, outputs from value t·P on) go
// the lane width at a time, a step's lanes running on from one block into the next, so a block's
// count need not fill the register; the step after the last full one takes the transforms left.
// Counts or blocks of 0 or below write nothing.
template <class R, int P, bool Inv>
void first_lanes(const R* re, const R* im, int stride, R* work, int count, int blocks, const i32* index) {
  constexpr lay L = traits<R>::lane_first(P) ? lay::lane : lay::interleaved;
  constexpr int w = traits<R>::width;
  if constexpr (value_per_register<R, P>) {
    first_registers<R, P, Inv>(re, im, stride, work, count, blocks, index);
    return;
  }
  if (count <= 0 || blocks <= 0) return;
  const i64 s = stride, step = i64(count) * stride, total = i64(blocks) * count;
  int b = 0, j = 0;  // block and transform of lane 0
  // n transforms from t: the full steps with n = width (a constant once inlined), then the rest.
  auto transforms = [&](i64 t, int n) VEK_INLINE_LAMBDA {
    i64 a[w];
    for (int l = 0, bl = b, jl = j; l < w; ++l) {
      a[l] = index[bl] + i64(jl) * s;
      if (l + 1 < n && ++jl == count) jl = 0, ++bl;
    }
    lanes_cx<R> z[P];
    for (int q = 0; q < P; ++q) z[q] = gather_split<R>(re, im, a, q * step);
    first_butterfly<R, P, Inv>(z);
    scatter_lanes<R, P, L>(work, t * P, z, n);
  };
  i64 t = 0;
  for (; t + w <= total; t += w) {
    transforms(t, w);
    for (j += w; j >= count; j -= count) ++b;
  }
  if (t < total) transforms(t, int(total - t));
}

// The first pass of radix P, one value at a time.
template <class R, int P, bool Inv>
void first_values(const R* re, const R* im, int stride, R* work, int count, int blocks, const i32* index) {
  constexpr lay L = traits<R>::lane_first(P) ? lay::lane : lay::interleaved;
  const i64 step = i64(count) * stride;
  i64 o = 0;
  for (int b = 0; b < blocks; ++b) {
    for (int j = 0; j < count; ++j) {
      const i64 a = index[b] + i64(j) * stride;
      cx<R> z[P];
      for (int t = 0; t < P; ++t) z[t] = cx<R>{re[a + t * step], im[a + t * step]};
      first_butterfly<R, P, Inv>(z);
      for (int s = 0; s < P; ++s) put<R, L>(work, o + s, z[s]);
      o += P;
    }
  }
}

// The last-pass butterflies of radix P: the split form on the columns of a pair or group, the
// interleaved form on the others (they differ for radix 5 only).
template <class R, int P, bool Inv>
struct last_dft {
  template <class V>
  static VEK_INLINE void wide(V* y) {
    if constexpr (P == 5)
      split_form5<R, Inv>(y);
    else
      small_dft<R, P, Inv>(y);
  }
  template <class V>
  static VEK_INLINE void narrow(V* y) {
    small_dft<R, P, Inv>(y);
  }
};

}  // namespace vek::dft::pfa::split

namespace vek::dft::pfa {
template <class R, int P, bool Inv>
inline constexpr int dedicated_radix<split::last_dft<R, P, Inv>> = P;
}

namespace vek::dft::pfa::split {

// The last pass of radix P, register body (a count of 0 or below touches nothing: twiddle_block).
template <class R, int P, bool Inv>
void last_lanes(const R* work, R* dre, R* dim, int count, const R* tw) {
  cx<R> a[4 * P];
  twiddle_block<R, Inv>(work, split_out<R>{dre, dim}, P, count, tw, form_of<R>(P, count, false), a,
                        last_dft<R, P, Inv>{});
}

// The last pass of radix P, one column at a time.
template <class R, int P, bool Inv>
void last_values(const R* work, R* dre, R* dim, int count, const R* tw) {
  const form f = form_of<R>(P, count, false);
  const bool odd = count % 2 != 0;
  const bool lanes = traits<R>::lane_data(count);
  for (i64 k = 0; k < count; ++k) {
    const bool plain = odd && k == 0;
    auto at = [&](i64 v) VEK_INLINE_LAMBDA {
      return lanes ? get<R, lay::lane>(work, v) : get<R, lay::interleaved>(work, v);
    };
    cx<R> y[P];
    y[0] = at(k);
    if (plain) {
      for (int r = 1; r < P; ++r) y[r] = at(k + r * i64(count));
    } else {
      const column_slots cs = slots_of(f, P, k);
      for (int r = 1; r < P; ++r) y[r] = twiddle<R, Inv>(at(k + r * i64(count)), cx<R>{tw[cs.re(r)], tw[cs.im(r)]});
    }
    if (plain || (sizeof(R) == 4 && count % 4 != 0))
      last_dft<R, P, Inv>::narrow(y);
    else
      last_dft<R, P, Inv>::wide(y);
    for (int s = 0; s < P; ++s) {
      dre[k + s * i64(count)] = y[s].re;
      dim[k + s * i64(count)] = y[s].im;
    }
  }
}

}  // namespace vek::dft::pfa::split
