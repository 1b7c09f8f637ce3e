// What the real and the complex small-matrix GEMM kernels share: the problem as the loops see
// it, the element-by-element general product, the register tiling of the fixed-depth formula and
// the dispatch on the decoded options. T is the element type (float, double, vek_complex8,
// vek_complex16) throughout.
#pragma once

#include <type_traits>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::small {

using opt::trans;

// ---- the problem ----

// The loops take the problem by value: the stores to C go through memcpy, which may alias any
// object, so only a copy that no pointer reaches keeps its fields in registers across them.
template <class T>
struct problem {
  i64 m, n;
  T alpha;
  const T* a;
  i64 lda;
  const T* b;
  i64 ldb;
  T* c;
  i64 ldc;
};

// op(A)(i, l) and op(B)(l, j), indices from 0, conjugated for the conjugate transpose (which only
// a complex family decodes).
template <trans OpA, class T>
VEK_INLINE const T* at_a(const problem<T>& x, i64 i, i64 l) {
  return OpA == trans::n ? x.a + i + l * x.lda : x.a + l + i * x.lda;
}
template <trans OpB, class T>
VEK_INLINE const T* at_b(const problem<T>& x, i64 l, i64 j) {
  return OpB == trans::n ? x.b + l + j * x.ldb : x.b + j + l * x.ldb;
}
template <trans OpA, class T>
inline T op_a(const problem<T>& x, i64 i, i64 l) {
  return conj_if<OpA == trans::c>(load(at_a<OpA>(x, i, l)));
}
template <trans OpB, class T>
inline T op_b(const problem<T>& x, i64 l, i64 j) {
  return conj_if<OpB == trans::c>(load(at_b<OpB>(x, l, j)));
}

// The term p_l = op(A)(i, l)*op(B)(l, j) of the general product. Single complex forms
// op(B)(l, j)*op(A)(i, l), the other types op(A)(i, l)*op(B)(l, j). The vector paths always
// broadcast the op(B) factor: swapping the factors only swaps the two addends of the imaginary
// part, which gives the same bits (addition commutes exactly; only the payload of a NaN from two
// NaN operands can differ).
template <class T>
VEK_INLINE T product(T a, T b) {
  if constexpr (std::is_same_v<T, vek_complex8>)
    return mul(b, a);
  else
    return mul(a, b);
}

// ---- the general product ----

// alpha*op(A)*op(B) + beta*C over any depth k >= 1, one element at a time:
// s := (...(p_1 + p_2) + ...) + p_k, then C(i, j) := alpha*s + beta*C(i, j), or alpha*s when
// beta = 0 (C is then not read).
template <trans OpA, trans OpB, class T>
void general_product(const problem<T> x, i64 k, T beta) {
  const bool beta_zero = is_zero(beta);
  for (i64 j = 0; j < x.n; ++j) {
    T* cj = x.c + j * x.ldc;
    for (i64 i = 0; i < x.m; ++i) {
      T s = product(op_a<OpA>(x, i, 0), op_b<OpB>(x, 0, j));
      for (i64 l = 1; l < k; ++l) s = add(s, product(op_a<OpA>(x, i, l), op_b<OpB>(x, l, j)));
      const T t = mul(x.alpha, s);
      store(cj + i, beta_zero ? t : add(t, mul(beta, load(cj + i))));
    }
  }
}

// ---- the register tiling of the fixed-depth formula ----

// A tile is RV vectors of rows by WC columns of C, all of whose elements stay in registers while
// the K terms are added; the op(B) values of a column block are broadcast once and shared by every
// row tile of the block. The cut decides the speed only, never a result: each element of C goes
// through exactly its own operations in its own order whatever tile holds it.

// Inside a tile the loops over its rows, columns and terms are plain loops under
// `#pragma GCC unroll`, which the optimised build unrolls completely, so that the tile's arrays
// live in registers. They are not static_for expansions: those are expanded in the unoptimised
// sanitizer build as well, where the closures of every term of every tile instance made these two
// files take many minutes and more memory than a build machine has.

// The widest column block.
inline constexpr int max_block = 4;

template <int N>
using int_c = std::integral_constant<int, N>;

// Every row 0 .. m-1 of one column block, for vectors of L rows: tile(rv, part, i) with rv the
// vectors of the tile (two, then one) and part the rows of a partly filled vector (0: whole
// vectors). The rows left over after the whole vectors go in partly filled vectors of two and
// then one row (four lanes), or of one row (two lanes); with one row per vector none are left.
template <int L, class Tile>
VEK_INLINE void row_tiles(i64 m, Tile&& tile) {
  i64 i = 0;
  for (; i + 2 * L <= m; i += 2 * L) tile(int_c<2>{}, int_c<0>{}, i);
  if (i + L <= m) {
    tile(int_c<1>{}, int_c<0>{}, i);
    i += L;
  }
  if constexpr (L == 4) {
    if (i + 2 <= m) {
      tile(int_c<1>{}, int_c<2>{}, i);
      i += 2;
    }
  }
  if constexpr (L > 1) {
    if (i < m) tile(int_c<1>{}, int_c<1>{}, i);
  }
}

// Every column 0 .. n-1: block(wc, j) for blocks of four columns, then one of the three or two
// left, then single columns. Without blocks every column goes alone, each finished before the
// next begins (for a C whose columns are all the same storage).
template <class Block>
VEK_INLINE void column_blocks(i64 n, bool blocks, Block&& block) {
  i64 j = 0;
  if (blocks) {
    for (; j + max_block <= n; j += max_block) block(int_c<max_block>{}, j);
    switch (n - j) {
      case 3: block(int_c<3>{}, j); return;
      case 2: block(int_c<2>{}, j); return;
      default: break;
    }
  }
  for (; j < n; ++j) block(int_c<1>{}, j);
}

// ---- the options ----

// Runs body<OpA, OpB>() for the two decoded options; a real family never sees trans::c (its rule
// reads every letter but N as the transpose), so only the complex one instantiates it.
template <bool Complex, class Body>
VEK_INLINE void by_case(trans oa, trans ob, Body&& body) {
  const auto with_b = [&]<trans OpA>() VEK_INLINE_LAMBDA {
    if (ob == trans::n)
      body.template operator()<OpA, trans::n>();
    else if (!Complex || ob == trans::t)
      body.template operator()<OpA, trans::t>();
    else if constexpr (Complex)
      body.template operator()<OpA, trans::c>();
  };
  if (oa == trans::n)
    with_b.template operator()<trans::n>();
  else if (!Complex || oa == trans::t)
    with_b.template operator()<trans::t>();
  else if constexpr (Complex)
    with_b.template operator()<trans::c>();
}

}  // namespace vek::small
