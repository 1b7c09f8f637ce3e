// Panel packing of the complex GEMM engines (single complex vek_complex8, double complex
// vek_complex16), one template for both element types, the three ops and both kernel sets.
//
// Packed A: ceil(m / mr) panels of mr rows (mr = 4 single, 2 double; one k step is 32 bytes in
// both), panel p at element p*L; step l of panel p holds rows p*mr .. p*mr+mr-1 of column l of
// alpha*op(A). Packed B: panels of 2 columns, panel q at q*L, step l holds op(B)(l, 2q) and
// op(B)(l, 2q+1). An odd last B column is a one-column panel in the plain set and a two-column
// panel with a zero second column in the vyr set. Steps k .. kp-1 (kp = k raised to 2 in the
// plain set, to 4 in the vyr set) and rows past the block are +0 elements; nothing from the end of
// a panel's steps up to L is written.
//
// Both operands are walked in one of two ways:
//   runs:    the lanes of one step are consecutive elements of a stored column, step l lies ld
//            further on (A op n: a[i + l*lda]; B ops t and c: b[j + l*ldb]);
//   columns: each lane is a stored column of its own, walked along by the steps
//            (A ops t and c: a[l + i*lda]; B op n: b[l + j*ldb]).
// Everything moves in 16-byte vectors: two single-complex or one double-complex element. A
// transform turns the loaded vectors into packed values (copy, sign-bit conjugation, or the
// conjugation and then the product with alpha). Loads never leave the source block: lanes without
// a row are formed as zeros after the transform, never read. Aligned loads and stores are used
// where the addresses allow them, unaligned ones elsewhere; the result is the same either way.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::cpack {

using cplx::per_reg;
using cplx::reg;

VEK_INLINE bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; }

template <class T>
VEK_INLINE reg<T> zero() {
  return sse::zero<part_t<T>>();
}

// ---- single complex: one element in the low half of a register ----

// (x, 0) from the element at p (movq).
VEK_INLINE sse::f4 load_one(const vek_complex8* p) { return sse::load_pair(p); }
VEK_INLINE void store_one(vek_complex8* p, sse::f4 v) { sse::store_pair(p, v); }
// The elements at lo and hi as one register (movq, movhpd).
VEK_INLINE sse::f4 load_two(const vek_complex8* lo, const vek_complex8* hi) {
  return sse::as_f4(sse::load_high_half(sse::as_d2(load_one(lo)), reinterpret_cast<const double*>(hi)));
}

// ---- transforms of loaded registers ----

// The source bits unchanged (B ops n and t).
struct copy_xf {
  template <class V>
  VEK_INLINE V operator()(V v) const {
    return v;
  }
};

// The imaginary parts' sign bits flipped (B op c): -0 for +0, a NaN keeps its payload. The mask
// travels with the transform, so that a loop reads it from the transform's copy.
template <class T>
struct conj_xf {
  using V = reg<T>;
  V signs = sse::conj_mask<part_t<T>>();
  VEK_INLINE V operator()(V v) const { return sse::bit_xor(v, signs); }
};

// alpha times the element, conjugated first when Conj (A packers), in the packers' own order:
// with alpha = (ar, ai) and the element (xr, xi), (ar*xr - xi*ai, ar*xi + xr*ai), alpha's part the
// first operand of the products by the element as stored and the second of those by the swapped
// element (the order the packed A panels have always been formed in; a NaN payload follows it).
template <class T, bool Conj>
struct scale_xf {
  using V = reg<T>;
  V ar, ai, signs;
  explicit scale_xf(T alpha) : ar(sse::splat(alpha.re)), ai(sse::splat(alpha.im)), signs(sse::conj_mask<part_t<T>>()) {}
  VEK_INLINE V operator()(V x) const {
    if constexpr (Conj) x = sse::bit_xor(x, signs);
    return sse::addsub(sse::mul(ar, x), sse::mul(sse::swap_parts(x), ai));
  }
};

// ---- steps ----

enum class walk { runs, columns };

// Vector v of a step whose lanes are rows 0 .. Lanes-1 of which rows 0 .. Real-1 exist, made from
// the transformed vector x: kept, its high element cleared, or zero.
template <class T, int Real, int v>
VEK_INLINE reg<T> masked(reg<T> x) {
  constexpr int per = per_reg<T>, lo = v * per;
  if constexpr (lo + per <= Real)
    return x;
  else if constexpr (lo < Real)
    return sse::low_pair(x);
  else
    return zero<T>();
}

// One step of a runs walk: the Lanes elements at s (Real of them read) into NV vectors.
template <class T, int Lanes, int Real, bool AS, class Xf>
VEK_INLINE void run_step(const T* s, reg<T>* out, const Xf& xf) {
  constexpr int NV = Lanes / per_reg<T>;
  static_for<NV>([&](auto vc) {
    constexpr int v = decltype(vc)::value, lo = v * per_reg<T>;
    if constexpr (lo + per_reg<T> <= Real)
      out[v] = xf(cplx::load<AS>(s + lo));
    else if constexpr (lo < Real) {
      if constexpr (std::is_same_v<T, vek_complex8>) out[v] = sse::low_pair(xf(load_one(s + lo)));
    } else
      out[v] = zero<T>();
  });
}

template <class T, int NV, bool AD>
VEK_INLINE void store_step(T* d, const reg<T>* v) {
  static_for<NV>([&](auto vc) {
    constexpr int i = decltype(vc)::value;
    cplx::store<AD>(d + i * per_reg<T>, v[i]);
  });
}

// Steps k .. kp-1 of a panel of Lanes elements a step: +0 elements. There are at most three
// such steps; they are written straight, 16 bytes at a time (8 for a one-column single-complex
// step).
template <class T, int Lanes>
VEK_INLINE void zero_step(T* d) {
  if constexpr (Lanes % per_reg<T> == 0)
    static_for<Lanes / per_reg<T>>([&](auto vc) { cplx::store<false>(d + decltype(vc)::value * per_reg<T>, zero<T>()); });
  else
    store_one(d, zero<T>());
}
template <class T, int Lanes>
VEK_INLINE void zero_steps(T* d, i64 k, i64 kp) {
  T* z = d + k * Lanes;
  const i64 steps = kp - k;
  if (steps >= 1) zero_step<T, Lanes>(z);
  if (steps >= 2) zero_step<T, Lanes>(z + Lanes);
  if (steps >= 3) zero_step<T, Lanes>(z + 2 * Lanes);
}

// Group panels of a runs walk, each full (Lanes rows), filled in one pass over the steps: the
// pass reads Group*Lanes consecutive elements of each stored column. Panel g reads from
// s + g*Lanes and writes to d + g*L.
template <class T, int Lanes, int Group, bool AS, bool AD, class Xf>
inline void run_panels(i64 k, i64 kp, const T* s, i64 ld, T* d, i64 L, const Xf& xf) {
  constexpr int NV = Lanes / per_reg<T>;
  for (i64 l = 0; l < k; ++l) {
    const T* src = s + l * ld;
    reg<T> v[Group][NV];
    static_for<Group>([&](auto gc) { run_step<T, Lanes, Lanes, AS>(src + decltype(gc)::value * Lanes, v[decltype(gc)::value], xf); });
    static_for<Group>([&](auto gc) {
      constexpr int g = decltype(gc)::value;
      store_step<T, NV, AD>(d + g * L + l * Lanes, v[g]);
    });
  }
  for (int g = 0; g < Group; ++g) zero_steps<T, Lanes>(d + g * L, k, kp);
}

// One panel of a runs walk with Real of its Lanes rows present.
template <class T, int Lanes, int Real, bool AS, bool AD, class Xf>
inline void run_panel(i64 k, i64 kp, const T* s, i64 ld, T* d, const Xf& xf) {
  constexpr int NV = Lanes / per_reg<T>;
  for (i64 l = 0; l < k; ++l) {
    reg<T> v[NV];
    run_step<T, Lanes, Real, AS>(s + l * ld, v, xf);
    store_step<T, NV, AD>(d + l * Lanes, v);
  }
  zero_steps<T, Lanes>(d, k, kp);
}

// One panel of a columns walk: lane r is the stored column s + r*ld, read along the steps; Real
// of the Lanes columns exist. Single complex reads two steps of every column per pass and
// regroups them by step.
template <class T, int Lanes, int Real, bool AS, bool AD, class Xf>
inline void column_panel(i64 k, i64 kp, const T* s, i64 ld, T* d, const Xf& xf) {
  using V = reg<T>;
  constexpr int NV = Lanes / per_reg<T>;
  if constexpr (std::is_same_v<T, vek_complex8>) {
    const T* col[Real];
    for (int r = 0; r < Real; ++r) col[r] = s + r * ld;
    i64 l = 0;
    for (; l + 2 <= k; l += 2) {
      V c[Lanes];
      static_for<Lanes>([&](auto rc) {
        constexpr int r = decltype(rc)::value;
        if constexpr (r < Real)
          c[r] = cplx::load<AS>(col[r] + l);
        else
          c[r] = zero<T>();
      });
      V v0[NV], v1[NV];
      static_for<NV>([&](auto vc) {
        constexpr int v = decltype(vc)::value;
        v0[v] = masked<T, Real, v>(xf(sse::movelh(c[2 * v], c[2 * v + 1])));
        v1[v] = masked<T, Real, v>(xf(sse::movehl(c[2 * v + 1], c[2 * v])));
      });
      store_step<T, NV, AD>(d + l * Lanes, v0);
      store_step<T, NV, AD>(d + (l + 1) * Lanes, v1);
    }
    if (l < k) {
      V c[Lanes];
      static_for<Lanes>([&](auto rc) {
        constexpr int r = decltype(rc)::value;
        if constexpr (r < Real)
          c[r] = load_one(col[r] + l);
        else
          c[r] = zero<T>();
      });
      V v0[NV];
      static_for<NV>([&](auto vc) {
        constexpr int v = decltype(vc)::value;
        v0[v] = masked<T, Real, v>(xf(sse::movelh(c[2 * v], c[2 * v + 1])));
      });
      store_step<T, NV, AD>(d + l * Lanes, v0);
    }
  } else {
    for (i64 l = 0; l < k; ++l) {
      V v[NV];
      static_for<NV>([&](auto vc) {
        constexpr int r = decltype(vc)::value;
        if constexpr (r < Real)
          v[r] = xf(cplx::load<AS>(s + r * ld + l));
        else
          v[r] = zero<T>();
      });
      store_step<T, NV, AD>(d + l * Lanes, v);
    }
  }
  zero_steps<T, Lanes>(d, k, kp);
}

// The one-column B panel of the plain set: op(B)(l, n-1) at element l. In a columns walk the
// column is contiguous (a straight copy); in a runs walk element l lies l*ld on.
template <class T, walk W, bool AS, bool AD, class Xf>
inline void narrow_panel(i64 k, i64 kp, const T* s, i64 ld, T* d, const Xf& xf) {
  i64 l = 0;
  if constexpr (std::is_same_v<T, vek_complex8>) {
    for (; l + 2 <= k; l += 2) {
      const reg<T> x = W == walk::columns ? cplx::load<AS>(s + l) : load_two(s + l * ld, s + (l + 1) * ld);
      cplx::store<AD>(d + l, xf(x));
    }
    if (l < k) {
      store_one(d + l, xf(load_one(W == walk::columns ? s + l : s + l * ld)));
      ++l;
    }
  } else {
    for (; l < k; ++l) cplx::store<AD>(d + l, xf(cplx::load<AS>(W == walk::columns ? s + l : s + l * ld)));
  }
  zero_steps<T, 1>(d, k, kp);
}

// Calls f(std::integral_constant<int, R>) for the runtime r in 1 .. N-1.
template <int N, class F>
VEK_INLINE void with_rows(int r, F&& f) {
  static_for<N - 1>([&](auto i) VEK_INLINE_LAMBDA {
    constexpr int R = decltype(i)::value + 1;
    if (r == R) f(std::integral_constant<int, R>{});
  });
}

// A whole block of `lanes` rows (A: rows of op(A); B: columns of op(B)) and k steps: the full
// panels, then the partial one (full height, or the one-column panel when Narrow).
template <class T, walk W, int Lanes, bool Narrow, class Xf>
void pack_block(i64 rows, i64 k, i64 kp, const T* s, i64 ld, T* d, i64 L, const Xf& xf) {
  // Passes of a runs walk read 64 bytes (a cache line) of every stored column.
  constexpr int group = W == walk::runs ? int(64 / (Lanes * sizeof(T))) : 1;
  const i64 full = rows / Lanes;
  const int rest = int(rows % Lanes);
  const i64 src_panel = W == walk::runs ? Lanes : Lanes * ld;
  const bool as = aligned16(s) && (sizeof(T) == 16 || ld % 2 == 0);
  const bool ad = aligned16(d) && (L * i64(sizeof(T))) % 16 == 0;
  auto run = [&](auto as_c, auto ad_c) {
    constexpr bool AS = decltype(as_c)::value, AD = decltype(ad_c)::value;
    i64 q = 0;
    if constexpr (W == walk::runs) {
      for (; q + group <= full; q += group) run_panels<T, Lanes, group, AS, AD>(k, kp, s + q * src_panel, ld, d + q * L, L, xf);
      for (; q < full; ++q) run_panel<T, Lanes, Lanes, AS, AD>(k, kp, s + q * src_panel, ld, d + q * L, xf);
    } else {
      for (; q < full; ++q) column_panel<T, Lanes, Lanes, AS, AD>(k, kp, s + q * src_panel, ld, d + q * L, xf);
    }
    if (rest == 0) return;
    const T* sp = s + full * src_panel;
    T* dp = d + full * L;
    if constexpr (Narrow) {
      narrow_panel<T, W, AS, AD>(k, kp, sp, ld, dp, xf);
    } else {
      with_rows<Lanes>(rest, [&](auto rc) {
        constexpr int R = decltype(rc)::value;
        if constexpr (W == walk::runs)
          run_panel<T, Lanes, R, AS, AD>(k, kp, sp, ld, dp, xf);
        else
          column_panel<T, Lanes, R, AS, AD>(k, kp, sp, ld, dp, xf);
      });
    }
  };
  using yes = std::true_type;
  using no = std::false_type;
  if (as) {
    if (ad) run(yes{}, yes{}); else run(yes{}, no{});
  } else {
    if (ad) run(no{}, yes{}); else run(no{}, no{});
  }
}

// ---- the packers ----

// k raised to the set's multiple: 2 in the plain set (Set 0), 4 in the vyr set (Set 1).
template <int Set>
constexpr i64 padded(i64 k) {
  constexpr i64 q = Set == 0 ? 2 : 4;
  return (k + q - 1) / q * q;
}

template <class T>
constexpr int a_rows = sizeof(T) == 8 ? 4 : 2;

// An A block, op as stored, transposed or conjugate transposed: alpha*op(A) in panels of mr rows.
template <class T, int Set, opt::trans Op>
inline void copy_a(const i64* m, const i64* k, const T* a, const i64* lda, T* dst, const i64* panel_len, const T* alpha) {
  const i64 mm = *m, kk = *k;
  if (mm <= 0 || kk <= 0) return;
  T al;
  std::memcpy(&al, alpha, sizeof al);
  constexpr int mr = a_rows<T>;
  if constexpr (Op == opt::trans::n)
    pack_block<T, walk::runs, mr, false>(mm, kk, padded<Set>(kk), a, *lda, dst, *panel_len, scale_xf<T, false>(al));
  else
    pack_block<T, walk::columns, mr, false>(mm, kk, padded<Set>(kk), a, *lda, dst, *panel_len, scale_xf<T, Op == opt::trans::c>(al));
}

// A B block, op as stored, transposed or conjugate transposed: op(B) in panels of 2 columns.
template <class T, int Set, opt::trans Op>
inline void copy_b(const i64* k, const i64* n, const T* b, const i64* ldb, T* dst, const i64* panel_len) {
  const i64 kk = *k, nn = *n;
  if (kk <= 0 || nn <= 0) return;
  constexpr bool narrow = Set == 0;
  if constexpr (Op == opt::trans::n)
    pack_block<T, walk::columns, 2, narrow>(nn, kk, padded<Set>(kk), b, *ldb, dst, *panel_len, copy_xf{});
  else if constexpr (Op == opt::trans::t)
    pack_block<T, walk::runs, 2, narrow>(nn, kk, padded<Set>(kk), b, *ldb, dst, *panel_len, copy_xf{});
  else
    pack_block<T, walk::runs, 2, narrow>(nn, kk, padded<Set>(kk), b, *ldb, dst, *panel_len, conj_xf<T>{});
}

}  // namespace vek::cpack

// The six A packers or the six B packers of one element type (p: c or z), both sets.
#define VEK_CPACK_DEFINE_A(p, T)                                                                           \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyan) { vek::cpack::copy_a<T, 0, vek::opt::trans::n>(m, k, a, lda, dst, panel_len, alpha); }     \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyat) { vek::cpack::copy_a<T, 0, vek::opt::trans::t>(m, k, a, lda, dst, panel_len, alpha); }     \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyac) { vek::cpack::copy_a<T, 0, vek::opt::trans::c>(m, k, a, lda, dst, panel_len, alpha); }     \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyan_vyr) { vek::cpack::copy_a<T, 1, vek::opt::trans::n>(m, k, a, lda, dst, panel_len, alpha); } \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyat_vyr) { vek::cpack::copy_a<T, 1, vek::opt::trans::t>(m, k, a, lda, dst, panel_len, alpha); } \
  VEK_API VEK_CGEMM_COPY_A(p, T, copyac_vyr) { vek::cpack::copy_a<T, 1, vek::opt::trans::c>(m, k, a, lda, dst, panel_len, alpha); }

#define VEK_CPACK_DEFINE_B(p, T)                                                                                        \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybn) { (void)unused; vek::cpack::copy_b<T, 0, vek::opt::trans::n>(k, n, b, ldb, dst, panel_len); }     \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybt) { (void)unused; vek::cpack::copy_b<T, 0, vek::opt::trans::t>(k, n, b, ldb, dst, panel_len); }     \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybc) { (void)unused; vek::cpack::copy_b<T, 0, vek::opt::trans::c>(k, n, b, ldb, dst, panel_len); }     \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybn_vyr) { (void)unused; vek::cpack::copy_b<T, 1, vek::opt::trans::n>(k, n, b, ldb, dst, panel_len); } \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybt_vyr) { (void)unused; vek::cpack::copy_b<T, 1, vek::opt::trans::t>(k, n, b, ldb, dst, panel_len); } \
  VEK_API VEK_CGEMM_COPY_B(p, T, copybc_vyr) { (void)unused; vek::cpack::copy_b<T, 1, vek::opt::trans::c>(k, n, b, ldb, dst, panel_len); }
