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

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstdint>

#include "common/unaligned.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::complex_small_gemm {

// The per-element helpers are always inlined and their loops over the depth fully unrolled, so
// that the K values of op(B) live in registers, not in stack arrays.
#define CSMALL_INLINE inline __attribute__((always_inline))
#define CSMALL_UNROLL _Pragma("GCC unroll 10")

// ---- scalar complex arithmetic ----

template <class R>
struct cx {
  R re, im;
};

template <class R>
inline cx<R> load_cx(const complex_t<R>* p) {
  const complex_t<R> v = vek::load(p);
  return {v.re, v.im};
}
template <class R>
inline void store_cx(complex_t<R>* p, cx<R> v) {
  vek::store(p, complex_t<R>{v.re, v.im});
}

// x*y with x as the first factor: (xr*yr - xi*yi, xr*yi + xi*yr).
template <class R>
inline cx<R> mul(cx<R> x, cx<R> y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
template <class R>
inline cx<R> add(cx<R> x, cx<R> y) {
  return {x.re + y.re, x.im + y.im};
}
template <class R>
inline bool is_zero(cx<R> v) {
  return v.re == R(0) && v.im == R(0);
}
template <class R>
inline bool is_one(cx<R> v) {
  return v.re == R(1) && v.im == R(0);
}

// The order of the two factors of p_l. Single complex forms op(B)(l, j)*op(A)(i, l), double
// complex op(A)(i, l)*op(B)(l, j). The vector paths always broadcast the op(B) factor: swapping
// the factors only swaps the two addends of the imaginary part, which gives the same bits
// (addition commutes exactly; only the payload of a NaN from two NaN operands can differ).
template <class R>
struct family;
template <>
struct family<float> {
  static constexpr bool b_first = true;
};
template <>
struct family<double> {
  static constexpr bool b_first = false;
};

template <class R>
inline cx<R> product(cx<R> a, cx<R> b) {
  return family<R>::b_first ? mul(b, a) : mul(a, b);
}

// ---- complex elements in 16-byte vectors ----

// L complex elements per vector, real part in the even lanes. cmul(xr, xi, y) is x*y for x given
// as its parts broadcast: xr*(yr, yi) and xi*(yi, yr) combined by one add-subtract (even lanes
// subtract, odd lanes add), exactly the rounding of the scalar formula.
template <class R>
struct simd;

template <>
struct simd<float> {
  using V = __m128;
  using C = vek_complex8;
  static constexpr i64 L = 2;
  static V add(V x, V y) { return _mm_add_ps(x, y); }
  static V splat(float v) { return _mm_set1_ps(v); }
  static V swap(V v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(2, 3, 0, 1))); }
  // The real (imaginary) part of the element in the low half, in every lane.
  static V dup_re(V v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(0, 0, 0, 0))); }
  static V dup_im(V v) { return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(1, 1, 1, 1))); }
  static V cmul(V xr, V xi, V y) { return cmul_swapped(xr, xi, y, swap(y)); }
  static V cmul_swapped(V xr, V xi, V y, V ys) { return _mm_addsub_ps(_mm_mul_ps(xr, y), _mm_mul_ps(xi, ys)); }
  static V conj(V v) { return _mm_xor_ps(v, _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0))); }
  static V zero() { return _mm_setzero_ps(); }
  static V minus_zero() { return _mm_set1_ps(-0.0f); }
  // L elements at p, p + stride (in elements); one element in the low half.
  static V load(const C* p) { return load16_ps(p); }
  static V load(const C* p, i64 stride) { return stride == 1 ? load16_ps(p) : load8x2(p, p + stride); }
  static V load1(const C* p) { return load8(p); }
  static void store(C* p, V v) { store16(p, v); }
  static void store1(C* p, V v) { store8(p, v); }
};

template <>
struct simd<double> {
  using V = __m128d;
  using C = vek_complex16;
  static constexpr i64 L = 1;
  static V add(V x, V y) { return _mm_add_pd(x, y); }
  static V splat(double v) { return _mm_set1_pd(v); }
  static V swap(V v) { return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), _MM_SHUFFLE(1, 0, 3, 2))); }
  static V dup_re(V v) { return _mm_unpacklo_pd(v, v); }
  static V dup_im(V v) { return _mm_unpackhi_pd(v, v); }
  static V cmul(V xr, V xi, V y) { return cmul_swapped(xr, xi, y, swap(y)); }
  static V cmul_swapped(V xr, V xi, V y, V ys) { return _mm_addsub_pd(_mm_mul_pd(xr, y), _mm_mul_pd(xi, ys)); }
  static V conj(V v) { return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0)); }
  static V zero() { return _mm_setzero_pd(); }
  static V minus_zero() { return _mm_set1_pd(-0.0); }
  static V load(const C* p) { return load16_pd(p); }
  static V load(const C* p, i64) { return load16_pd(p); }
  static V load1(const C* p) { return load16_pd(p); }
  static void store(C* p, V v) { store16(p, v); }
  static void store1(C* p, V v) { store16(p, v); }
};

// ---- the problem ----

// The option of one operand: as stored, transposed, conjugate-transposed.
enum class op { n, t, c };

// The loops take the problem by value: the stores to C go through memcpy, which may alias any
// object, so only a copy that no pointer reaches keeps its fields in registers across them.
template <class R>
struct problem {
  using C = complex_t<R>;
  i64 m, n;
  cx<R> alpha;
  const C* a;
  i64 lda;
  const C* b;
  i64 ldb;
  C* c;
  i64 ldc;
};

// Addresses of op(A)(i, l) and op(B)(l, j), indices from 0; op(B)(l, j) as a value, conjugated
// for the conjugate transpose.
template <op OpA, class R>
inline const complex_t<R>* at_a(const problem<R>& x, i64 i, i64 l) {
  return OpA == op::n ? x.a + i + l * x.lda : x.a + l + i * x.lda;
}
template <op OpA, class R>
inline cx<R> op_a(const problem<R>& x, i64 i, i64 l) {
  cx<R> v = load_cx<R>(at_a<OpA>(x, i, l));
  if (OpA == op::c) v.im = -v.im;
  return v;
}
template <op OpB, class R>
inline cx<R> op_b(const problem<R>& x, i64 l, i64 j) {
  cx<R> v = load_cx<R>(OpB == op::n ? x.b + l + j * x.ldb : x.b + j + l * x.ldb);
  if (OpB == op::c) v.im = -v.im;
  return v;
}

// ---- the fixed-depth formula ----

// The fixed-depth loops work on tiles of C: RV vectors of L rows (or, for Half, one single-complex
// row in the low half of a vector) by WC columns, all of whose elements stay in registers while
// the K terms are added. The op(A) vector of a row group is loaded once per term and shared by
// the WC columns; the op(B) values of a column block are broadcast once into a small local table
// and shared by every row tile of the block. Nothing of this changes a value: each lane pair
// still goes through exactly its own operations in its own order.
//
// Both forms run the same chain: the running form starts it from C, the scaled form from -0.0,
// which gives back the first product bit for bit (-0.0 + p = p for every p, zeros of either sign
// included), so that its sum is (...(p_1 + p_2) + ...) + p_K as written; the scaled form then
// adds alpha times the sum to C.
inline constexpr int max_block = 4;

// The broadcast parts (re, im) of op(B)(l, j + c) for the columns of one block, conjugated for
// the conjugate transpose and, for K = 1 with alpha != 1, already multiplied by alpha (so that
// case runs the running chain from C).
template <class R, int K>
struct b_block {
  typename simd<R>::V v[K][max_block][2];
};

template <int K, op OpB, int WC, class R>
CSMALL_INLINE void broadcast_b(const problem<R>& x, i64 j, bool scale, b_block<R, K>& bb) {
  using W = simd<R>;
  CSMALL_UNROLL
  for (int c = 0; c < WC; ++c) {
    CSMALL_UNROLL
    for (int l = 0; l < K; ++l) {
      if (K == 1 && scale) {
        const cx<R> v = mul(x.alpha, op_b<OpB>(x, l, j + c));
        bb.v[l][c][0] = W::splat(v.re);
        bb.v[l][c][1] = W::splat(v.im);
      } else {
        typename W::V v = W::load1(OpB == op::n ? x.b + l + (j + c) * x.ldb : x.b + (j + c) + l * x.ldb);
        if constexpr (OpB == op::c) v = W::conj(v);
        bb.v[l][c][0] = W::dup_re(v);
        bb.v[l][c][1] = W::dup_im(v);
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
  typename simd<R>::V alr, ali;
  bool running;  // C starts the chain (unit alpha, and K = 1); else the sum is scaled and added
};

// The op(A) vector of rows i .. i + L - 1 (Half: row i alone) in term l, conjugated for A^H.
template <class W, op OpA, bool Half, class R>
CSMALL_INLINE typename W::V load_a(const complex_t<R>* a, i64 lda, i64 i, i64 l) {
  typename W::V v;
  if constexpr (Half)
    v = W::load1(OpA == op::n ? a + i + l * lda : a + l + i * lda);
  else if constexpr (OpA == op::n)
    v = W::load(a + i + l * lda);
  else
    v = W::load(a + l + i * lda, lda);
  return OpA == op::c ? W::conj(v) : v;
}

// One tile: rows from i (RV vectors of L rows, or one row for Half), columns j .. j + WC - 1.
template <int K, op OpA, int RV, int WC, bool Half, class R>
CSMALL_INLINE void tile(const tile_args<R>& t, i64 i, i64 j, const b_block<R, K>& bb) {
  using W = simd<R>;
  using V = typename W::V;
  constexpr i64 L = W::L;
  complex_t<R>* cp = t.c + i + j * t.ldc;
  V acc[RV][WC];
  const bool running = t.running;
  CSMALL_UNROLL
  for (int c = 0; c < WC; ++c) {
    CSMALL_UNROLL
    for (int r = 0; r < RV; ++r)
      acc[r][c] = !running ? W::minus_zero() : Half ? W::load1(cp + c * t.ldc) : W::load(cp + r * L + c * t.ldc);
  }
  CSMALL_UNROLL
  for (int l = 0; l < K; ++l) {
    V av[RV], sv[RV];
    CSMALL_UNROLL
    for (int r = 0; r < RV; ++r) {
      av[r] = load_a<W, OpA, Half, R>(t.a, t.lda, i + r * L, l);
      sv[r] = W::swap(av[r]);
    }
    CSMALL_UNROLL
    for (int c = 0; c < WC; ++c) {
      const V br = bb.v[l][c][0], bi = bb.v[l][c][1];
      CSMALL_UNROLL
      for (int r = 0; r < RV; ++r) acc[r][c] = W::add(acc[r][c], W::cmul_swapped(br, bi, av[r], sv[r]));
    }
  }
  CSMALL_UNROLL
  for (int c = 0; c < WC; ++c) {
    CSMALL_UNROLL
    for (int r = 0; r < RV; ++r) {
      V v = acc[r][c];
      if (!running)
        v = W::add(Half ? W::load1(cp + c * t.ldc) : W::load(cp + r * L + c * t.ldc), W::cmul(t.alr, t.ali, v));
      if constexpr (Half)
        W::store1(cp + c * t.ldc, v);
      else
        W::store(cp + r * L + c * t.ldc, v);
    }
  }
}

// Every row of columns j .. j + WC - 1: tiles of two vectors, then one, then for single complex
// a last odd row.
template <int K, op OpA, int WC, class R>
__attribute__((noinline)) void block_rows(const tile_args<R>& t, i64 m, i64 j, const b_block<R, K>& bb) {
  constexpr i64 L = simd<R>::L;
  i64 i = 0;
  for (; i + 2 * L <= m; i += 2 * L) tile<K, OpA, 2, WC, false>(t, i, j, bb);
  if (i + L <= m) {
    tile<K, OpA, 1, WC, false>(t, i, j, bb);
    i += L;
  }
  if constexpr (L > 1)
    if (i < m) tile<K, OpA, 1, WC, true>(t, i, j, bb);
}

// Column blocks of four, then one of the three, two or one columns left; the op(B) values of each
// block are broadcast once.
template <int K, op OpA, op OpB, class R>
void fixed_depth_product(const problem<R>& x) {
  using W = simd<R>;
  const bool alpha_one = is_one(x.alpha);
  const tile_args<R> t{x.a, x.lda, x.c, x.ldc, W::splat(x.alpha.re), W::splat(x.alpha.im), alpha_one || K == 1};
  const bool scale_b = K == 1 && !alpha_one;
  const i64 m = x.m, n = x.n;
  b_block<R, K> bb;
  i64 j = 0;
  for (; j + 4 <= n; j += 4) {
    broadcast_b<K, OpB, 4>(x, j, scale_b, bb);
    block_rows<K, OpA, 4>(t, m, j, bb);
  }
  switch (n - j) {
    case 3:
      broadcast_b<K, OpB, 3>(x, j, scale_b, bb);
      block_rows<K, OpA, 3>(t, m, j, bb);
      break;
    case 2:
      broadcast_b<K, OpB, 2>(x, j, scale_b, bb);
      block_rows<K, OpA, 2>(t, m, j, bb);
      break;
    case 1:
      broadcast_b<K, OpB, 1>(x, j, scale_b, bb);
      block_rows<K, OpA, 1>(t, m, j, bb);
      break;
    default: break;
  }
}

// ---- general product and scaling by beta ----

// alpha*op(A)*op(B) + beta*C over any depth k >= 1, one element at a time.
template <op OpA, op OpB, class R>
void general_product(const problem<R> x, i64 k, cx<R> beta) {
  const bool beta_zero = is_zero(beta);
  for (i64 j = 0; j < x.n; ++j) {
    complex_t<R>* cj = x.c + j * x.ldc;
    for (i64 i = 0; i < x.m; ++i) {
      cx<R> s = product(op_a<OpA>(x, i, 0), op_b<OpB>(x, 0, j));
      for (i64 l = 1; l < k; ++l) s = add(s, product(op_a<OpA>(x, i, l), op_b<OpB>(x, l, j)));
      const cx<R> t = mul(x.alpha, s);
      store_cx(cj + i, beta_zero ? t : add(t, mul(beta, load_cx<R>(cj + i))));
    }
  }
}

// C := beta*C for the m by n block, column by column; beta = 1 returns, beta = 0 stores +0.0
// without reading C.
template <class R>
void scale_by_beta(const problem<R> x, cx<R> beta) {
  using W = simd<R>;
  using V = typename W::V;
  constexpr i64 L = W::L;
  if (is_one(beta)) return;
  const bool zero = is_zero(beta);
  const V betar = W::splat(beta.re), betai = W::splat(beta.im);
  for (i64 j = 0; j < x.n; ++j) {
    complex_t<R>* cj = x.c + j * x.ldc;
    i64 i = 0;
    for (; i + L <= x.m; i += L) W::store(cj + i, zero ? W::zero() : W::cmul(betar, betai, W::load(cj + i)));
    for (; i < x.m; ++i) W::store1(cj + i, zero ? W::zero() : W::cmul(betar, betai, W::load1(cj + i)));
  }
}

// ---- the kernel ----

// Runs body<OpA, OpB>() for the operand case given by the two options.
template <op OpA, class Body>
inline void with_op_b(op ob, Body& body) {
  switch (ob) {
    case op::n: body.template operator()<OpA, op::n>(); break;
    case op::t: body.template operator()<OpA, op::t>(); break;
    case op::c: body.template operator()<OpA, op::c>(); break;
  }
}
template <class Body>
inline void by_case(op oa, op ob, Body&& body) {
  switch (oa) {
    case op::n: with_op_b<op::n>(ob, body); break;
    case op::t: with_op_b<op::t>(ob, body); break;
    case op::c: with_op_b<op::c>(ob, body); break;
  }
}

// Whether the option character at p is the given lower-case letter in either case: the answer of
// the core's letter comparison, formed here. Setting bit 5 maps exactly the two cases of a letter
// onto the lower-case one and no other byte onto it. Four calls into the core would cost as much
// as a whole 3 x 3 x 3 product.
inline bool is_letter(const char* p, char lower) { return (*p | 0x20) == lower; }

// One out-of-line body per type and depth, entered by the exported kernel and the dispatcher alike.
template <class R, int K>
__attribute__((noinline)) void kernel(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k,
            const complex_t<R>* alpha, const complex_t<R>* a, const i64* lda, const complex_t<R>* b, const i64* ldb,
            const complex_t<R>* beta, complex_t<R>* c, const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  const i64 ldc_v = *ldc, lda_v = *lda, ldb_v = *ldb;
  // The options are read before anything else, even when there is nothing to do: N means as
  // stored, C conjugate-transposed, any other letter transposed.
  const bool a_n = is_letter(transa, 'n'), b_n = is_letter(transb, 'n');
  const bool a_c = is_letter(transa, 'c'), b_c = is_letter(transb, 'c');
  const op oa = a_n ? op::n : a_c ? op::c : op::t;
  const op ob = b_n ? op::n : b_c ? op::c : op::t;
  if (*m <= 0 || *n <= 0) return;
  const problem<R> x{*m, *n, load_cx<R>(alpha), a, lda_v, b, ldb_v, c, ldc_v};
  const i64 depth = *k;
  const cx<R> bt = load_cx<R>(beta);
  // A negative depth, which the core never passes, counts as empty.
  if (is_zero(x.alpha) || depth <= 0) {
    scale_by_beta(x, bt);
  } else if (is_one(bt) && depth == K) {
    by_case(oa, ob, [&]<op OA, op OB>() { fixed_depth_product<K, OA, OB>(x); });
  } else {
    by_case(oa, ob, [&]<op OA, op OB>() { general_product<OA, OB>(x, depth, bt); });
  }
}

#undef CSMALL_INLINE
#undef CSMALL_UNROLL

}  // namespace vek::complex_small_gemm
