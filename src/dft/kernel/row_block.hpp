// The aligned row block kernels: R adjacent complex sequences (element k of sequence i at
// data[k * stride + i]) to and from a dense block of R rows (element (i, k) at
// block[i * count + k]), for a block at a 16-byte boundary and data at a multiple of 8 bytes.
//
// Memory touched: only aligned 16-byte loads and stores and 8-byte loads and stores, each within
// the elements copied (a row that starts 8 bytes past a boundary moves as an 8-byte piece, aligned
// 16-byte blocks and an 8-byte piece), so nothing beyond either array is read or written. Elements
// move as bit patterns through shuffles of 8-byte lanes; no arithmetic touches them. For the same
// arguments the result is that of the general copies (movement.hpp).
//
// Complex single: a register holds two elements. Data rows are read into registers that each hold
// the elements (2j, 2j + 1) of the row, whatever the row's alignment; two data rows k and k + 1
// give, by exchanging 8-byte lanes, block positions (k, k + 1) of block rows 2j and 2j + 1. Whether
// a data row starts on a 16-byte boundary follows from the data address and, row to row, the
// parity of the stride; whether a block position pair does, from the parity of the count: the
// kernel picks one of eight instantiations at entry, and inside each the alignment of every row is
// a constant. Steps: four data rows while four remain, then two, then one.
//
// Complex double: an element fills a register. Data on a 16-byte boundary moves element by element;
// data at 8 modulo 16 is rebuilt from the aligned blocks that cover the row (its first and last
// 8 bytes as 8-byte pieces) by a lane shuffle of neighbouring loads, and written back the same way.
#pragma once

#include <cstdint>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "dft/kernel/movement.hpp"

namespace vek::dft {

namespace row_block {

using sse::d2;
using sse::f4;

// ---- complex single ----

// Elements (2j, 2j + 1) of a data row of R elements at p; Mis: the row starts at 8 modulo 16.
template <int R, bool Mis>
VEK_INLINE f4 c_pair(const float* p, int j) {
  if constexpr (!Mis) {
    return sse::load(p + 4 * j);
  } else {
    // Aligned blocks lie at elements 1, 3, ..., R - 3; elements 0 and R - 1 are 8-byte pieces.
    const f4 lo = j == 0 ? sse::load_pair(p) : sse::load(p + 4 * j - 2);
    const f4 hi = j == R / 2 - 1 ? sse::load_pair(p + 2 * (R - 1)) : sse::load(p + 4 * j + 2);
    if (j == 0) return sse::movelh(lo, hi);
    return sse::shuffle<2, 3, 0, 1>(lo, hi);
  }
}

// Pair j (elements (2j, 2j + 1)) of a data row written to the row at p, the pairs in increasing
// j; prev holds pair j - 1. A row at 8 modulo 16 is written as element 0 alone, the aligned blocks
// (2j - 1, 2j) as soon as both halves are known, and element R - 1 alone.
template <int R, bool Mis>
VEK_INLINE void c_emit(float* p, int j, f4 v, f4& prev) {
  if constexpr (!Mis) {
    sse::store(p + 4 * j, v);
  } else {
    if (j == 0) sse::store_low_pair(p, v);
    else sse::store(p + 4 * j - 2, sse::shuffle<2, 3, 0, 1>(prev, v));
    if (j == R / 2 - 1) sse::store_high_pair(p + 2 * (R - 1), v);
    prev = v;
  }
}

// Two block positions (v: the first in the low half) at p; Mis: p lies at 8 modulo 16.
template <bool Mis>
VEK_INLINE void c_store_two(float* p, f4 v) {
  if constexpr (Mis) {
    sse::store_low_pair(p, v);
    sse::store_high_pair(p + 2, v);
  } else {
    sse::store(p, v);
  }
}
template <bool Mis>
VEK_INLINE f4 c_load_two(const float* p) {
  if constexpr (Mis) return sse::load_high_half(sse::load_pair(p), p + 2);
  else return sse::load(p);
}

// Four block positions from two registers (positions (0, 1) and (2, 3)); Mis: p at 8 modulo 16,
// written as an 8-byte piece, the aligned middle pair and an 8-byte piece.
template <bool Mis>
VEK_INLINE void c_store_four(float* p, f4 a, f4 b) {
  if constexpr (Mis) {
    sse::store_low_pair(p, a);
    sse::store(p + 2, sse::shuffle<2, 3, 0, 1>(a, b));
    sse::store_high_pair(p + 6, b);
  } else {
    sse::store(p, a);
    sse::store(p + 4, b);
  }
}
template <bool Mis>
VEK_INLINE void c_load_four(const float* p, f4& a, f4& b) {
  if constexpr (Mis) {
    const f4 first = sse::load_pair(p), mid = sse::load(p + 2), last = sse::load_pair(p + 6);
    a = sse::movelh(first, mid);
    b = sse::shuffle<2, 3, 0, 1>(mid, last);
  } else {
    a = sse::load(p);
    b = sse::load(p + 4);
  }
}

// (a.lo, b.lo) and (a.hi, b.hi): the 8-byte lane exchange of a 2-by-2 tile.
VEK_INLINE f4 lo_lo(f4 a, f4 b) { return sse::movelh(a, b); }
VEK_INLINE f4 hi_hi(f4 a, f4 b) { return sse::movehl(b, a); }

// D0: data row 0 at 8 modulo 16; SO: odd stride; CO: odd count.
template <int R, direction D, bool D0, bool SO, bool CO>
void c_kernel(float* data, int64_t stride, int64_t count, float* block) {
  // Steps start at an even k: data rows k and k + 2 start at 8 modulo 16 when mis0, rows k + 1
  // and k + 3 when mis1; at an even position the even block rows are aligned and the odd ones
  // start at 8 modulo 16 when the count is odd (bmis_odd).
  constexpr bool mis0 = D0, mis1 = D0 != SO;
  constexpr bool bmis_odd = CO;
  const int64_t s2 = 2 * stride, c2 = 2 * count;
  int64_t k = 0;
  for (; k + 4 <= count; k += 4) {
    float* d = data + k * s2;
    float* b = block + 2 * k;
    if constexpr (D == direction::gather) {
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        const f4 r0 = c_pair<R, mis0>(d, j), r1 = c_pair<R, mis1>(d + s2, j);
        const f4 r2 = c_pair<R, mis0>(d + 2 * s2, j), r3 = c_pair<R, mis1>(d + 3 * s2, j);
        c_store_four<false>(b + 2 * j * c2, lo_lo(r0, r1), lo_lo(r2, r3));
        c_store_four<bmis_odd>(b + (2 * j + 1) * c2, hi_hi(r0, r1), hi_hi(r2, r3));
      });
    } else {
      f4 p0 = sse::zero<float>(), p1 = p0, p2 = p0, p3 = p0;
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        f4 e01, e23, o01, o23;
        c_load_four<false>(b + 2 * j * c2, e01, e23);
        c_load_four<bmis_odd>(b + (2 * j + 1) * c2, o01, o23);
        c_emit<R, mis0>(d, j, lo_lo(e01, o01), p0);
        c_emit<R, mis1>(d + s2, j, hi_hi(e01, o01), p1);
        c_emit<R, mis0>(d + 2 * s2, j, lo_lo(e23, o23), p2);
        c_emit<R, mis1>(d + 3 * s2, j, hi_hi(e23, o23), p3);
      });
    }
  }
  if (k + 2 <= count) {
    float* d = data + k * s2;
    float* b = block + 2 * k;
    if constexpr (D == direction::gather) {
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        const f4 r0 = c_pair<R, mis0>(d, j), r1 = c_pair<R, mis1>(d + s2, j);
        c_store_two<false>(b + 2 * j * c2, lo_lo(r0, r1));
        c_store_two<bmis_odd>(b + (2 * j + 1) * c2, hi_hi(r0, r1));
      });
    } else {
      f4 p0 = sse::zero<float>(), p1 = p0;
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        const f4 e = c_load_two<false>(b + 2 * j * c2), o = c_load_two<bmis_odd>(b + (2 * j + 1) * c2);
        c_emit<R, mis0>(d, j, lo_lo(e, o), p0);
        c_emit<R, mis1>(d + s2, j, hi_hi(e, o), p1);
      });
    }
    k += 2;
  }
  if (k < count) {
    // The last data row, at an even k: elements one at a time on the block side.
    float* d = data + k * s2;
    float* b = block + 2 * k;
    if constexpr (D == direction::gather) {
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        const f4 r = c_pair<R, mis0>(d, j);
        sse::store_low_pair(b + 2 * j * c2, r);
        sse::store_high_pair(b + (2 * j + 1) * c2, r);
      });
    } else {
      f4 p0 = sse::zero<float>();
      static_for<R / 2>([&](auto j) VEK_INLINE_LAMBDA {
        c_emit<R, mis0>(d, j, sse::load_high_half(sse::load_pair(b + 2 * j * c2), b + (2 * j + 1) * c2), p0);
      });
    }
  }
}

template <int R, direction D>
void c_rows(void* data, const int64_t* stride_p, const int64_t* count_p, void* block) {
  const int64_t stride = *stride_p, count = *count_p;
  if (count <= 0) return;
  auto* d = static_cast<float*>(data);
  auto* b = static_cast<float*>(block);
  const unsigned path = ((reinterpret_cast<uintptr_t>(data) & 8) ? 4u : 0u) | ((stride & 1) ? 2u : 0u) | ((count & 1) ? 1u : 0u);
  switch (path) {
    case 0: return c_kernel<R, D, false, false, false>(d, stride, count, b);
    case 1: return c_kernel<R, D, false, false, true>(d, stride, count, b);
    case 2: return c_kernel<R, D, false, true, false>(d, stride, count, b);
    case 3: return c_kernel<R, D, false, true, true>(d, stride, count, b);
    case 4: return c_kernel<R, D, true, false, false>(d, stride, count, b);
    case 5: return c_kernel<R, D, true, false, true>(d, stride, count, b);
    case 6: return c_kernel<R, D, true, true, false>(d, stride, count, b);
    default: return c_kernel<R, D, true, true, true>(d, stride, count, b);
  }
}

// ---- complex double ----

// Element i of a data row at p (two doubles per element); Mis: p at 8 modulo 16.
template <int R, bool Mis>
VEK_INLINE d2 z_elem(const double* p, int i) {
  if constexpr (!Mis) {
    return sse::load(p + 2 * i);
  } else {
    const d2 lo = i == 0 ? sse::load_low(p) : sse::load(p + 2 * i - 1);
    const d2 hi = i == R - 1 ? sse::load_low(p + 2 * i + 1) : sse::load(p + 2 * i + 1);
    return i == 0 ? sse::shuffle<0, 0>(lo, hi) : sse::shuffle<1, 0>(lo, hi);
  }
}
template <int R, bool Mis>
VEK_INLINE void z_store_row(double* p, const d2* v) {
  if constexpr (!Mis) {
    static_for<R>([&](auto i) VEK_INLINE_LAMBDA { sse::store(p + 2 * i, v[i]); });
  } else {
    sse::store_low(p, v[0]);
    static_for<R - 1>([&](auto i) VEK_INLINE_LAMBDA { sse::store(p + 2 * i + 1, sse::shuffle<1, 0>(v[i], v[i + 1])); });
    sse::store_high(p + 2 * R - 1, v[R - 1]);
  }
}

template <int R, direction D, bool Mis>
void z_kernel(double* data, int64_t stride, int64_t count, double* block) {
  const int64_t s2 = 2 * stride, c2 = 2 * count;
  auto step = [&](int64_t k, auto rows) VEK_INLINE_LAMBDA {
    constexpr int M = decltype(rows)::value;
    double* d = data + k * s2;
    double* b = block + 2 * k;
    if constexpr (D == direction::gather) {
      static_for<M>([&](auto m) VEK_INLINE_LAMBDA {
        static_for<R>([&](auto i) VEK_INLINE_LAMBDA { sse::store(b + i * c2 + 2 * m, z_elem<R, Mis>(d + m * s2, i)); });
      });
    } else {
      static_for<M>([&](auto m) VEK_INLINE_LAMBDA {
        d2 v[R];
        static_for<R>([&](auto i) VEK_INLINE_LAMBDA { v[i] = sse::load(b + i * c2 + 2 * m); });
        z_store_row<R, Mis>(d + m * s2, v);
      });
    }
  };
  int64_t k = 0;
  for (; k + 4 <= count; k += 4) step(k, std::integral_constant<int, 4>{});
  if (k + 2 <= count) step(k, std::integral_constant<int, 2>{}), k += 2;
  if (k < count) step(k, std::integral_constant<int, 1>{});
}

template <int R, direction D>
void z_rows(void* data, const int64_t* stride_p, const int64_t* count_p, void* block) {
  const int64_t stride = *stride_p, count = *count_p;
  if (count <= 0) return;
  auto* d = static_cast<double*>(data);
  auto* b = static_cast<double*>(block);
  if (reinterpret_cast<uintptr_t>(data) & 8) z_kernel<R, D, true>(d, stride, count, b);
  else z_kernel<R, D, false>(d, stride, count, b);
}

}  // namespace row_block

// The aligned kernel of an element size (8: complex single, 16: complex double), R and direction.
template <int Bytes, int R, direction D>
void aligned_row_block(void* data, const int64_t* stride, const int64_t* count, void* block) {
  if constexpr (Bytes == 8) row_block::c_rows<R, D>(data, stride, count, block);
  else row_block::z_rows<R, D>(data, stride, count, block);
}

}  // namespace vek::dft
