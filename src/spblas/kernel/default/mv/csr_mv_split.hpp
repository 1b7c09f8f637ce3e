// The reductions of the per-thread private outputs of the zero-based CSR scatter products, both
// integer builds, s, d, c, z:
//
//   ?split_par       (range_first, range_last, partial_count, partial_stride, partial_vectors, y)
//                    for j = 0 .. partial_count - 2 in order, every element e of the one-based
//                    range: y_e := y_e + P_j[e], P_j starting at element j*partial_stride.
//   ?split_syml_par  (partial_count c, block_length b, block_number B, -, partial_addresses, y)
//                    the b elements of block B (y given from its first element) receive
//                    p_t = partial_addresses[B - 1 + t][(B - 1)*b + i], t = 0 .. c - B - 1.
//   ?split_symu_par  (element_count L, block_length b, blocks_before V, -, partial_addresses, y)
//                    the L elements receive p_t = partial_addresses[t + 1][(V - 1 - t)*b + e],
//                    t = 0 .. V - 1.
//
// Every addition is one rounded operation of the element type (complex: part by part). The whole
// vector reduction adds the vectors one after another (complex vectors as the real arrays of their
// parts, four registers per step, y in stretches that stay in cache while every vector is added). The two triangle reductions: with 100 or
// more elements, the first 4*floor(L/4) elements add their contributions one after another
// (y + p_0) + p_1 ...; every other element, and every element of a shorter block, follows the
// element grouping of its type, shape and build (element_grouping below):
//
//   in_order     ((y + p_0) + p_1) + ...
//   even_odd     from 8 contributions on: S0 from y, S1 from +0, p_t into S(t mod 2) for the first
//                8*floor(V/8); S0 + S1; the rest one at a time
//   eight_way    from 8 on: S0 from y, S1..S7 from +0, p_t into S(t mod 8);
//                ((S0 + S2) + (S4 + S6)) + ((S1 + S3) + (S5 + S7)); the rest one at a time
//   sixteen_way  from 16 on: S0 from y, S1..S15 from +0, p_t into S(t mod 16);
//                T_l = (S_l + S_l+4) + (S_l+8 + S_l+12), (T0 + T2) + (T1 + T3); the rest one at a time
//
// (below the group size every grouping is in_order). The fourth argument of the triangle
// reductions is never read. Offsets into the partial vectors are formed in 64 bits in both builds,
// so that a 32-bit block number times a block length past 2^31 still addresses the right element.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::csr::split {

enum class grouping { in_order, even_odd, eight_way, sixteen_way };
enum class shape { lower, upper };

// The element grouping of the triangle reductions by value type, shape and integer width I. The
// single-precision upper reduction of the 32-bit build adds one contribution after another, its
// 64-bit twin sixteen-way.
template <class T, shape S, class I>
inline constexpr grouping element_grouping = [] {
  if constexpr (std::is_same_v<T, float>)
    return S == shape::upper && sizeof(I) == 4 ? grouping::in_order : grouping::sixteen_way;
  else if constexpr (std::is_same_v<T, double>) return grouping::eight_way;
  else if constexpr (std::is_same_v<T, vek_complex8>) return grouping::even_odd;
  else return grouping::in_order;
}();

// The first element count from which the triangle reductions walk groups of four elements.
inline constexpr i64 grouped_from = 100;

// y plus the V contributions p(0) .. p(V-1) in grouping G.
template <grouping G, class T, class P>
VEK_INLINE T element_sum(T y, i64 V, P&& p) {
  constexpr int lanes = G == grouping::even_odd ? 2 : G == grouping::eight_way ? 8 : 16;
  constexpr int group = G == grouping::sixteen_way ? 16 : 8;
  i64 t = 0;
  T r = y;
  if constexpr (G != grouping::in_order) {
    if (V >= group) {
      T s[lanes];
      s[0] = y;
      for (int l = 1; l < lanes; ++l) s[l] = zero_of<T>();
      const i64 whole = V - V % group;
      for (; t < whole; t += group) {
        for (int j = 0; j < group; ++j) s[j % lanes] = add(s[j % lanes], p(t + j));
      }
      if constexpr (G == grouping::even_odd) {
        r = add(s[0], s[1]);
      } else if constexpr (G == grouping::eight_way) {
        r = add(add(add(s[0], s[2]), add(s[4], s[6])), add(add(s[1], s[3]), add(s[5], s[7])));
      } else {
        T q[4];
        for (int l = 0; l < 4; ++l) q[l] = add(add(s[l], s[l + 4]), add(s[l + 8], s[l + 12]));
        r = add(add(q[0], q[2]), add(q[1], q[3]));
      }
    }
  }
  for (; t < V; ++t) r = add(r, p(t));
  return r;
}

// The block rule over the L elements of y: vec(t) is the address of contribution t's element 0.
template <grouping G, class T, class V>
VEK_INLINE void reduce_block(T* y, i64 L, i64 count, V&& vec) {
  i64 e = 0;
  if (L >= grouped_from) {
    // Four consecutive elements keep their running sums while the vectors are walked.
    const i64 whole = L - L % 4;
    for (; e < whole; e += 4) {
      T a0 = load(y, e), a1 = load(y, e + 1), a2 = load(y, e + 2), a3 = load(y, e + 3);
      for (i64 t = 0; t < count; ++t) {
        const T* v = vec(t) + e;
        a0 = add(a0, load(v, 0));
        a1 = add(a1, load(v, 1));
        a2 = add(a2, load(v, 2));
        a3 = add(a3, load(v, 3));
      }
      store(y, e, a0);
      store(y, e + 1, a1);
      store(y, e + 2, a2);
      store(y, e + 3, a3);
    }
  }
  for (; e < L; ++e)
    store(y, e, element_sum<G>(load(y, e), count, [&](i64 t) VEK_INLINE_LAMBDA { return load(vec(t), e); }));
}

// y[0 .. n-1] += p[0 .. n-1] over real parts: a complex vector is added as the real array of its
// parts. Four registers per step, then one part at a time; every part is one rounded addition.
template <class R>
VEK_INLINE void add_parts(R* y, const R* p, i64 n) {
  constexpr i64 L = sse::lanes<R>;
  i64 e = 0;
  for (; n - e >= 4 * L; e += 4 * L) {
    static_for<4>([&](auto j) VEK_INLINE_LAMBDA {
      const i64 at = e + j * L;
      sse::storeu(y + at, sse::add(sse::loadu(y + at), sse::loadu(p + at)));
    });
  }
  for (; e < n; ++e) store(y, e, load(y, e) + load(p, e));
}

template <class T, class I>
void whole_vectors(const I* range_first, const I* range_last, const I* partial_count, const I* partial_stride,
                   const T* partial_vectors, T* y) {
  const i64 first = load(range_first), last = load(range_last), count = load(partial_count);
  if (last < first || count <= 1) return;
  const i64 stride = load(partial_stride);
  using R = real_t<T>;
  constexpr i64 parts = is_complex_v<T> ? 2 : 1;
  R* yr = reinterpret_cast<R*>(y + (first - 1));
  const R* pr = reinterpret_cast<const R*>(partial_vectors + (first - 1));
  const i64 n = (last - first + 1) * parts, step = stride * parts;
  // Stretches of y small enough to stay in the first-level cache take every vector in turn, so y
  // is read and written once instead of once per vector; each part still receives the vectors in
  // increasing order.
  constexpr i64 stretch = 2048 / sizeof(R) * 4;
  for (i64 e = 0; e < n; e += stretch) {
    const i64 len = n - e < stretch ? n - e : stretch;
    for (i64 j = 0; j + 1 < count; ++j) add_parts(yr + e, pr + j * step + e, len);
  }
}

template <class T, class I>
void lower_blocks(const I* partial_count, const I* block_length, const I* block_number, const void*,
                  const T* const* partial_addresses, T* y) {
  const i64 c = load(partial_count), b = load(block_length), B = load(block_number);
  const i64 V = c - B;
  if (b <= 0 || V <= 0) return;
  const i64 offset = (B - 1) * b;
  reduce_block<element_grouping<T, shape::lower, I>>(
      y, b, V, [&](i64 t) VEK_INLINE_LAMBDA { return load(partial_addresses, B - 1 + t) + offset; });
}

template <class T, class I>
void upper_blocks(const I* element_count, const I* block_length, const I* blocks_before, const void*,
                  const T* const* partial_addresses, T* y) {
  const i64 L = load(element_count), b = load(block_length), V = load(blocks_before);
  if (L <= 0 || V <= 0) return;
  reduce_block<element_grouping<T, shape::upper, I>>(
      y, L, V, [&](i64 t) VEK_INLINE_LAMBDA { return load(partial_addresses, t + 1) + (V - 1 - t) * b; });
}

}  // namespace vek::csr::split

// VEK_CSR_SPLIT(t, shape): vek_spblas_qj_<t>split<shape> and vek_spblas_lp64_qj_<t>split<shape>,
// shape one of _par, _syml_par, _symu_par.
#define VEK_CSR_SPLIT_VALUE_s float
#define VEK_CSR_SPLIT_VALUE_d double
#define VEK_CSR_SPLIT_VALUE_c vek_complex8
#define VEK_CSR_SPLIT_VALUE_z vek_complex16
#define VEK_CSR_SPLIT_KERNEL__par whole_vectors
#define VEK_CSR_SPLIT_KERNEL__syml_par lower_blocks
#define VEK_CSR_SPLIT_KERNEL__symu_par upper_blocks
#define VEK_CSR_SPLIT_PARAMS__par(T, I) \
  const I *range_first, const I *range_last, const I *partial_count, const I *partial_stride, const T *partial_vectors, T *y
#define VEK_CSR_SPLIT_ARGS__par range_first, range_last, partial_count, partial_stride, partial_vectors, y
#define VEK_CSR_SPLIT_PARAMS__syml_par(T, I)                                                          \
  const I *partial_count, const I *block_length, const I *block_number, const void *unused, \
      const T *const *partial_addresses, T *y
#define VEK_CSR_SPLIT_ARGS__syml_par partial_count, block_length, block_number, unused, partial_addresses, y
#define VEK_CSR_SPLIT_PARAMS__symu_par(T, I)                                                           \
  const I *element_count, const I *block_length, const I *blocks_before, const void *unused, \
      const T *const *partial_addresses, T *y
#define VEK_CSR_SPLIT_ARGS__symu_par element_count, block_length, blocks_before, unused, partial_addresses, y

#define VEK_CSR_SPLIT_ONE(prefix, I, t, shape)                                                        \
  VEK_API void prefix##t##split##shape(VEK_CSR_SPLIT_PARAMS_##shape(VEK_CSR_SPLIT_VALUE_##t, I)) { \
    ::vek::csr::split::VEK_CSR_SPLIT_KERNEL_##shape<VEK_CSR_SPLIT_VALUE_##t, I>(VEK_CSR_SPLIT_ARGS_##shape); \
  }
#define VEK_CSR_SPLIT(t, shape)                                \
  VEK_CSR_SPLIT_ONE(vek_spblas_qj_, std::int64_t, t, shape) \
  VEK_CSR_SPLIT_ONE(vek_spblas_lp64_qj_, std::int32_t, t, shape)
