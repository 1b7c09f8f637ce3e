// The small-matrix complex GEMM kernel: C := alpha*op(A)*op(B) + beta*C for complex matrices too
// small to be worth packing, with the sum over the inner dimension written out for one fixed
// depth K. op(X) is X, its transpose or its conjugate transpose.
//
// The fixed-depth formula applies when beta = 1+0i, k = K and alpha != 0. With the products
// p_l = op(A)(i, l)*op(B)(l, j), l = 1 .. K:
//   alpha = 1+0i:       C(i, j) := (...((C(i, j) + p_1) + p_2) + ...) + p_K
//   other alpha, K >= 2: C(i, j) := C(i, j) + alpha*((...(p_1 + p_2) + ...) + p_K)
//   other alpha, K = 1:  C(i, j) := C(i, j) + op(A)(i, 1)*t, t = alpha*op(B)(1, j) once per column
// A complex product x*y is (xr*yr - xi*yi, xr*yi + xi*yr), each real product and each real sum
// or difference one rounded operation in the element type, never fused and never widened. A
// conjugated operand has the sign of its imaginary part flipped as it is loaded, before it enters
// any product (so with both operands conjugated the product itself is never conjugated).
//
// Every other call is the general product:
//   - alpha = 0 or an empty depth: C := beta*C, where beta = 1 leaves C alone and beta = 0 stores
//     +0.0 without reading C; A and B are not read;
//   - any other beta, or a depth other than K: s := (...(p_1 + p_2) + ...) + p_k over the given k,
//     then C(i, j) := alpha*s + beta*C(i, j), or alpha*s when beta = 0 (C is then not read).
// Scalar tests compare both parts, ordered: -0.0 counts as 0, a NaN part is neither 0 nor 1.
#pragma once

#include "blas/kernel/qj/level3/small/small_family.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::complex_small_gemm {

using small::problem;
using small::trans;

// ---- complex elements in 16-byte vectors ----

// A register holds per_reg<R> complex elements, real part in the even lanes: two single-complex,
// one double-complex. Every access is unaligned or half-register (the caller's matrices need no
// alignment at all).
template <class R>
using reg = sse::reg<R>;
template <class R>
inline constexpr i64 per_reg = sse::lanes<R> / 2;

// per_reg<R> elements at p.
VEK_INLINE sse::f4 load_row(const vek_complex8* p) { return sse::loadu_as<float>(p); }
VEK_INLINE sse::d2 load_row(const vek_complex16* p) { return sse::loadu_as<double>(p); }
// per_reg<R> elements at p, p + stride (in elements). The two halves are read as two 64-bit
// integers (load8x2): written as a movq and a movhps the tile loops compile to longer code with
// more address arithmetic.
VEK_INLINE sse::f4 load_row(const vek_complex8* p, i64 stride) {
  return stride == 1 ? load_row(p) : load8x2(p, p + stride);
}
VEK_INLINE sse::d2 load_row(const vek_complex16* p, i64) { return load_row(p); }
// One element in the low half of the register (single complex: the high half zero).
VEK_INLINE sse::f4 load_one(const vek_complex8* p) { return sse::load_pair(p); }
VEK_INLINE sse::d2 load_one(const vek_complex16* p) { return load_row(p); }
VEK_INLINE void store_row(vek_complex8* p, sse::f4 v) { sse::storeu_as(p, v); }
VEK_INLINE void store_row(vek_complex16* p, sse::d2 v) { sse::storeu_as(p, v); }
VEK_INLINE void store_one(vek_complex8* p, sse::f4 v) { sse::store_pair(p, v); }
VEK_INLINE void store_one(vek_complex16* p, sse::d2 v) { sse::storeu_as(p, v); }

// Every element's parts exchanged, (im, re). The integer shuffle writes a fresh register, so the
// op(A) vector it is formed from stays where it is without a copy.
VEK_INLINE sse::f4 swap_pairs(sse::f4 v) { return sse::as_f4(sse::permute_words<1, 0, 3, 2>(sse::as_i4(v))); }
VEK_INLINE sse::d2 swap_pairs(sse::d2 v) { return sse::as_d2(sse::permute_words<2, 3, 0, 1>(sse::as_i4(v))); }
// The real (imaginary) part of the element in the low half, in every lane.
VEK_INLINE sse::f4 low_re(sse::f4 v) { return sse::as_f4(sse::permute_words<0, 0, 0, 0>(sse::as_i4(v))); }
VEK_INLINE sse::f4 low_im(sse::f4 v) { return sse::as_f4(sse::permute_words<1, 1, 1, 1>(sse::as_i4(v))); }
VEK_INLINE sse::d2 low_re(sse::d2 v) { return sse::unpacklo(v, v); }
VEK_INLINE sse::d2 low_im(sse::d2 v) { return sse::unpackhi(v, v); }

// x*y for x given as its parts broadcast (xr, xi) and y with its swapped form ys = (yi, yr):
// xr*(yr, yi) and xi*(yi, yr) combined by one add-subtract (even lanes subtract, odd lanes add),
// exactly the rounding of the scalar formula (xr*yr - xi*yi, xr*yi + xi*yr).
template <class V>
VEK_INLINE V cmul_swapped(V xr, V xi, V y, V ys) {
  return sse::addsub(sse::mul(xr, y), sse::mul(xi, ys));
}
template <class V>
VEK_INLINE V cmul(V xr, V xi, V y) {
  return cmul_swapped(xr, xi, y, swap_pairs(y));
}

// ---- the fixed-depth formula ----

// The fixed-depth loops work on tiles of C (small_family.hpp): RV vectors of per_reg<R> rows (or,
// for a partly filled vector, one single-complex row in its low half) by WC columns. The op(A)
// vector of a row group is loaded once per term and shared by the WC columns; the op(B) values
// of a column block are broadcast once into a small local table and shared by every row tile of
// the block. Nothing of this changes a value: each lane pair still goes through exactly its own
// operations in its own order.
//
// Both forms run the same chain: the running form starts it from C, the scaled form from -0.0,
// which gives back the first product bit for bit (-0.0 + p = p for every p, zeros of either sign
// included), so that its sum is (...(p_1 + p_2) + ...) + p_K as written; the scaled form then
// adds alpha times the sum to C.
using small::max_block;

// The broadcast parts (re, im) of op(B)(l, j + c) for the columns of one block, conjugated for
// the conjugate transpose and, for K = 1 with alpha != 1, already multiplied by alpha (so that
// case runs the running chain from C).
template <class R, int K>
struct b_block {
  reg<R> v[K][max_block][2];
};

template <int K, trans OpB, int WC, class R>
VEK_INLINE void broadcast_b(const problem<complex_t<R>>& x, i64 j, bool scale, b_block<R, K>& bb) {
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int l = 0; l < K; ++l) {
      if (K == 1 && scale) {
        const complex_t<R> v = mul(x.alpha, small::op_b<OpB>(x, l, j + c));
        bb.v[l][c][0] = sse::splat(v.re);
        bb.v[l][c][1] = sse::splat(v.im);
      } else {
        reg<R> v = load_one(small::at_b<OpB>(x, l, j + c));
        if constexpr (OpB == trans::c) v = sse::conj(v);
        bb.v[l][c][0] = low_re(v);
        bb.v[l][c][1] = low_im(v);
      }
    }
  }
}

// What the tile loops read, as plain values: the stores to C go through memcpy, which may alias
// anything, so only a copy that no pointer reaches keeps its fields in registers across them.
template <class R>
struct tile_args {
  const complex_t<R>* a;
  i64 lda;
  complex_t<R>* c;
  i64 ldc;
  reg<R> alr, ali;
  bool running;  // C starts the chain (unit alpha, and K = 1); else the sum is scaled and added
};

// The op(A) vector of rows i .. i + per_reg - 1 (Half: row i alone) in term l, conjugated for
// A^H.
template <trans OpA, bool Half, class R>
VEK_INLINE reg<R> load_a(const complex_t<R>* a, i64 lda, i64 i, i64 l) {
  reg<R> v;
  if constexpr (Half)
    v = load_one(OpA == trans::n ? a + i + l * lda : a + l + i * lda);
  else if constexpr (OpA == trans::n)
    v = load_row(a + i + l * lda);
  else
    v = load_row(a + l + i * lda, lda);
  return OpA == trans::c ? sse::conj(v) : v;
}

// One tile: rows from i (RV vectors of per_reg rows, or one row for Half), columns j .. j + WC - 1.
template <int K, trans OpA, int RV, int WC, bool Half, class R>
VEK_INLINE void tile(const tile_args<R>& t, i64 i, i64 j, const b_block<R, K>& bb) {
  using V = reg<R>;
  constexpr i64 L = per_reg<R>;
  complex_t<R>* cp = t.c + i + j * t.ldc;
  V acc[RV][WC];
  const bool running = t.running;
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r)
      acc[r][c] = !running ? sse::splat(R(-0.0)) : Half ? load_one(cp + c * t.ldc) : load_row(cp + r * L + c * t.ldc);
  }
#pragma GCC unroll 10
  for (int l = 0; l < K; ++l) {
    V av[RV], sv[RV];
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r) {
      av[r] = load_a<OpA, Half, R>(t.a, t.lda, i + r * L, l);
      sv[r] = swap_pairs(av[r]);
    }
#pragma GCC unroll 10
    for (int c = 0; c < WC; ++c) {
      const V br = bb.v[l][c][0], bi = bb.v[l][c][1];
#pragma GCC unroll 10
      for (int r = 0; r < RV; ++r) acc[r][c] = sse::add(acc[r][c], cmul_swapped(br, bi, av[r], sv[r]));
    }
  }
#pragma GCC unroll 10
  for (int c = 0; c < WC; ++c) {
#pragma GCC unroll 10
    for (int r = 0; r < RV; ++r) {
      V v = acc[r][c];
      if (!running)
        v = sse::add(Half ? load_one(cp + c * t.ldc) : load_row(cp + r * L + c * t.ldc), cmul(t.alr, t.ali, v));
      if constexpr (Half)
        store_one(cp + c * t.ldc, v);
      else
        store_row(cp + r * L + c * t.ldc, v);
    }
  }
}

// Every row of columns j .. j + WC - 1, cut as small::row_tiles cuts them (single complex ends
// with a last odd row in the low half of a vector).
template <int K, trans OpA, int WC, class R>
__attribute__((noinline)) void block_rows(const tile_args<R>& t, i64 m, i64 j, const b_block<R, K>& bb) {
  small::row_tiles<per_reg<R>>(m, [&](auto rv, auto part, i64 i) VEK_INLINE_LAMBDA {
    tile<K, OpA, rv, WC, part != 0>(t, i, j, bb);
  });
}

// The column blocks of small::column_blocks; the op(B) values of each block are broadcast once.
template <int K, trans OpA, trans OpB, class R>
void fixed_depth_product(const problem<complex_t<R>>& x) {
  const bool alpha_one = is_one(x.alpha);
  const tile_args<R> t{x.a, x.lda, x.c, x.ldc, sse::splat(x.alpha.re), sse::splat(x.alpha.im), alpha_one || K == 1};
  const bool scale_b = K == 1 && !alpha_one;
  const i64 m = x.m;
  b_block<R, K> bb;
  small::column_blocks(x.n, true, [&](auto wc, i64 j) VEK_INLINE_LAMBDA {
    broadcast_b<K, OpB, wc>(x, j, scale_b, bb);
    block_rows<K, OpA, wc>(t, m, j, bb);
  });
}

// ---- scaling by beta ----

// C := beta*C for the m by n block, column by column; beta = 1 returns, beta = 0 stores +0.0
// without reading C.
template <class R>
void scale_by_beta(const problem<complex_t<R>> x, complex_t<R> beta) {
  using V = reg<R>;
  constexpr i64 L = per_reg<R>;
  if (is_one(beta)) return;
  const bool zero = is_zero(beta);
  const V betar = sse::splat(beta.re), betai = sse::splat(beta.im);
  for (i64 j = 0; j < x.n; ++j) {
    complex_t<R>* cj = x.c + j * x.ldc;
    i64 i = 0;
    for (; i + L <= x.m; i += L) store_row(cj + i, zero ? sse::zero<R>() : cmul(betar, betai, load_row(cj + i)));
    for (; i < x.m; ++i) store_one(cj + i, zero ? sse::zero<R>() : cmul(betar, betai, load_one(cj + i)));
  }
}

// ---- the kernel ----

// One out-of-line body per type and depth, entered by the exported kernel and the dispatcher alike.
template <class R, int K>
__attribute__((noinline)) void kernel(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k,
                                      const complex_t<R>* alpha, const complex_t<R>* a, const i64* lda,
                                      const complex_t<R>* b, const i64* ldb, const complex_t<R>* beta, complex_t<R>* c,
                                      const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  const i64 ldc_v = *ldc, lda_v = *lda, ldb_v = *ldb;
  // The options are read before anything else, even when there is nothing to do: N means as
  // stored, C conjugate-transposed, any other letter transposed. The tests are byte tests in
  // place: four calls into the core's letter comparison would cost as much as a whole 3 x 3 x 3
  // product.
  const trans oa = opt::decode_trans<opt::trans_rule::n_c_else_t>(transa);
  const trans ob = opt::decode_trans<opt::trans_rule::n_c_else_t>(transb);
  if (*m <= 0 || *n <= 0) return;
  const problem<complex_t<R>> x{*m, *n, load(alpha), a, lda_v, b, ldb_v, c, ldc_v};
  const i64 depth = *k;
  const complex_t<R> bt = load(beta);
  // A negative depth, which the core never passes, counts as empty.
  if (is_zero(x.alpha) || depth <= 0) {
    scale_by_beta<R>(x, bt);
  } else if (is_one(bt) && depth == K) {
    small::by_case<true>(oa, ob, [&]<trans OA, trans OB>() { fixed_depth_product<K, OA, OB, R>(x); });
  } else {
    small::by_case<true>(oa, ob, [&]<trans OA, trans OB>() { small::general_product<OA, OB>(x, depth, bt); });
  }
}

}  // namespace vek::complex_small_gemm
