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

#include "common/serv.h"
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
  static V swap(V v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static V cmul(V xr, V xi, V y) { return _mm_addsub_ps(_mm_mul_ps(xr, y), _mm_mul_ps(xi, swap(y))); }
  static V conj(V v) { return _mm_xor_ps(v, _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0))); }
  static V zero() { return _mm_setzero_ps(); }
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
  static V swap(V v) { return _mm_shuffle_pd(v, v, 1); }
  static V cmul(V xr, V xi, V y) { return _mm_addsub_pd(_mm_mul_pd(xr, y), _mm_mul_pd(xi, swap(y))); }
  static V conj(V v) { return _mm_xor_pd(v, _mm_set_pd(-0.0, 0.0)); }
  static V zero() { return _mm_setzero_pd(); }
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

// Rn vectors of C elements through the fixed-depth formula, advanced together term by term so
// that their chains of dependent additions overlap; each lane pair still goes through exactly its
// own operations in its own order. a(r, l) gives the vector of op(A)(i, l) values of vector r;
// (br[l], bi[l]) are the broadcast parts of op(B)(l, j), for K = 1 and alpha != 1 already
// multiplied by alpha, so that case is the same chain as alpha = 1.
template <class W, int K, bool AlphaOne, int Rn, class FA>
CSMALL_INLINE void fixed_depth(typename W::V (&c)[Rn], FA&& a, const typename W::V (&br)[K],
                               const typename W::V (&bi)[K], typename W::V alr, typename W::V ali) {
  if constexpr (AlphaOne || K == 1) {
    // C joins right after the first product; the others follow one by one.
    CSMALL_UNROLL
    for (int l = 0; l < K; ++l) {
      CSMALL_UNROLL
      for (int r = 0; r < Rn; ++r) c[r] = W::add(c[r], W::cmul(br[l], bi[l], a(r, l)));
    }
  } else {
    // The products are summed left to right; alpha scales the finished sum once.
    typename W::V s[Rn];
    CSMALL_UNROLL
    for (int r = 0; r < Rn; ++r) s[r] = W::cmul(br[0], bi[0], a(r, 0));
    CSMALL_UNROLL
    for (int l = 1; l < K; ++l) {
      CSMALL_UNROLL
      for (int r = 0; r < Rn; ++r) s[r] = W::add(s[r], W::cmul(br[l], bi[l], a(r, l)));
    }
    CSMALL_UNROLL
    for (int r = 0; r < Rn; ++r) c[r] = W::add(c[r], W::cmul(alr, ali, s[r]));
  }
}

// Column by column: the K values of op(B) for the column are loaded (conjugated, and for K = 1
// scaled by alpha) once and broadcast; then the rows in steps of two vectors, a single vector,
// and for single complex a last odd row in the low half of a vector. Every element goes through
// its own formula wherever it lies, so the steps decide the speed only.
template <int K, op OpA, op OpB, bool AlphaOne, class R>
void fixed_depth_product(const problem<R> x) {
  using W = simd<R>;
  using V = typename W::V;
  constexpr i64 L = W::L;
  const V alr = W::splat(x.alpha.re), ali = W::splat(x.alpha.im);
  // Elements between op(A)(i, l) and op(A)(i + 1, l).
  const i64 row_stride = OpA == op::n ? 1 : x.lda;
  for (i64 j = 0; j < x.n; ++j) {
    V br[K], bi[K];
    CSMALL_UNROLL
    for (int l = 0; l < K; ++l) {
      cx<R> b = op_b<OpB>(x, l, j);
      if constexpr (K == 1 && !AlphaOne) b = mul(x.alpha, b);
      br[l] = W::splat(b.re);
      bi[l] = W::splat(b.im);
    }
    complex_t<R>* cj = x.c + j * x.ldc;
    auto a_vec = [&](i64 i) {
      return [&x, i, row_stride](int r, int l) {
        const V v = OpA == op::n ? W::load(at_a<OpA>(x, i + r * L, l))
                                 : W::load(at_a<OpA>(x, i + r * L, l), row_stride);
        return OpA == op::c ? W::conj(v) : v;
      };
    };
    i64 i = 0;
    for (; i + 2 * L <= x.m; i += 2 * L) {
      V c[2] = {W::load(cj + i), W::load(cj + i + L)};
      fixed_depth<W, K, AlphaOne>(c, a_vec(i), br, bi, alr, ali);
      W::store(cj + i, c[0]);
      W::store(cj + i + L, c[1]);
    }
    for (; i + L <= x.m; i += L) {
      V c[1] = {W::load(cj + i)};
      fixed_depth<W, K, AlphaOne>(c, a_vec(i), br, bi, alr, ali);
      W::store(cj + i, c[0]);
    }
    if constexpr (L > 1) {
      for (; i < x.m; ++i) {
        V c[1] = {W::load1(cj + i)};
        auto a1 = [&](int, int l) {
          const V v = W::load1(at_a<OpA>(x, i, l));
          return OpA == op::c ? W::conj(v) : v;
        };
        fixed_depth<W, K, AlphaOne>(c, a1, br, bi, alr, ali);
        W::store1(cj + i, c[0]);
      }
    }
  }
}

template <int K, op OpA, op OpB, class R>
void fixed_depth_product(const problem<R>& x) {
  if (is_one(x.alpha))
    fixed_depth_product<K, OpA, OpB, true>(x);
  else
    fixed_depth_product<K, OpA, OpB, false>(x);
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

template <class R, int K>
void kernel(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k,
            const complex_t<R>* alpha, const complex_t<R>* a, const i64* lda, const complex_t<R>* b, const i64* ldb,
            const complex_t<R>* beta, complex_t<R>* c, const i64* ldc) {
  static_assert(K >= 1 && K <= 10, "kernels exist for depths 1 to 10");
  const i64 ldc_v = *ldc, lda_v = *lda, ldb_v = *ldb;
  // The options are compared before anything else, even when there is nothing to do: N means as
  // stored, C conjugate-transposed, any other letter transposed.
  const bool a_n = vek_serv_lsame(transa, "N", 1, 1) != 0;
  const bool b_n = vek_serv_lsame(transb, "N", 1, 1) != 0;
  const bool a_c = vek_serv_lsame(transa, "C", 1, 1) != 0;
  const bool b_c = vek_serv_lsame(transb, "C", 1, 1) != 0;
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
