// In-place rearrangements of a cube of n x n x n elements (n at most 10; the element with indices
// (i0, i1, i2) at offset i0 + n*i1 + n*n*i2), one template per element width (8 bytes a single
// complex value, 16 a double complex value). Elements move as opaque integer words, exact for
// every bit pattern (NaN payloads included), at any address: no move demands more than the
// element type's natural alignment, not even 16 bytes. Every move reads an element before its
// place is written, so no scratch memory is needed.
//
// - transpose<B, M, S>(p): exchanges p[a + S*b] and p[b + S*a] for 0 <= a < b < M (a plane, S = M,
//   or the cross-plane block of a cube row, S = M*M).
// - kij<B, N>(p): the value at a + N*b + N*N*c moves to b + N*c + N*N*a. The digit rotation has
//   order three, so every cycle has one or three elements; the move list holds each three-cycle by
//   its smallest offset and is built from the index map at compile time.
// - half planes, with h = N/2 + 1: plane_to_rows<B, N>(p) makes the first h columns of the N x N
//   plane its first h rows (p[r*N + c] := p[c*N + r], r < h), rows_to_plane<B, N>(p) the reverse
//   (p[c*N + r] := p[r*N + c], r < h); the sources are all read first (into the stack), and the
//   other elements keep their values.
// - packed halves: cube_to_packed<B, N>(cube, packed) gathers the cube elements (i0, i1, i2) with
//   i1 < h into packed[i1 + h*i2 + h*N*i0] (the digit rotation of kij); packed_to_cube<B, N> is
//   its inverse, cube[a + N*b + N*N*c] := packed[b + h*c + h*N*a] for b < h; the rows b >= h of
//   the cube keep their values.
// The entries with run-time sizes (tnxn, kij_3d, tnxn21, tn21xn, kij21_3d, jki21_3d) choose the
// case by the size and move nothing for a size without one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/inline.hpp"

namespace vek::dft::fast {

template <int B> struct unit {
  uint64_t w[B / 8];
};
template <int B> VEK_INLINE unit<B> get(const unsigned char* p, int i) {
  unit<B> u;
  std::memcpy(&u, p + static_cast<ptrdiff_t>(i) * B, B);
  return u;
}
template <int B> VEK_INLINE void put(unsigned char* p, int i, unit<B> u) {
  std::memcpy(p + static_cast<ptrdiff_t>(i) * B, &u, B);
}

template <int B, int M, int S> VEK_INLINE void transpose(unsigned char* p) {
  static_for<M>([&](auto a) VEK_INLINE_LAMBDA {
    static_for<M>([&](auto b) VEK_INLINE_LAMBDA {
      if constexpr (a < b) {
        const unit<B> x = get<B>(p, a + S * b), y = get<B>(p, b + S * a);
        put<B>(p, a + S * b, y);
        put<B>(p, b + S * a, x);
      }
    });
  });
}

// Where kij sends the value at offset x.
constexpr int kij_target(int n, int x) {
  const int a = x % n, b = x / n % n, c = x / (n * n);
  return b + n * c + n * n * a;
}
constexpr bool kij_leader(int n, int x) {
  const int y = kij_target(n, x), z = kij_target(n, y);
  return x < y && x < z;
}
template <int N> constexpr int kij_cycles() {
  int c = 0;
  for (int x = 0; x < N * N * N; ++x) c += kij_leader(N, x);
  return c;
}
template <int N> constexpr std::array<uint16_t, kij_cycles<N>()> kij_moves() {
  std::array<uint16_t, kij_cycles<N>()> m{};
  int c = 0;
  for (int x = 0; x < N * N * N; ++x)
    if (kij_leader(N, x)) m[c++] = static_cast<uint16_t>(x);
  return m;
}
template <int N> inline constexpr auto kij_list = kij_moves<N>();

template <int B, int N> VEK_INLINE void kij(unsigned char* p) {
  for (uint16_t x : kij_list<N>) {
    const int y = kij_target(N, x), z = kij_target(N, y);
    const unit<B> last = get<B>(p, z);
    put<B>(p, z, get<B>(p, y));
    put<B>(p, y, get<B>(p, x));
    put<B>(p, x, last);
  }
}

template <int N> constexpr int half = N / 2 + 1;

template <int B, int N> VEK_INLINE void plane_to_rows(unsigned char* p) {
  constexpr int h = half<N>;
  unit<B> v[h * N];
  static_for<h>([&](auto r) VEK_INLINE_LAMBDA { static_for<N>([&](auto c) VEK_INLINE_LAMBDA { v[r * N + c] = get<B>(p, c * N + r); }); });
  static_for<h * N>([&](auto i) VEK_INLINE_LAMBDA { put<B>(p, i, v[i]); });
}
template <int B, int N> VEK_INLINE void rows_to_plane(unsigned char* p) {
  constexpr int h = half<N>;
  unit<B> v[h * N];
  static_for<h * N>([&](auto i) VEK_INLINE_LAMBDA { v[i] = get<B>(p, i); });
  static_for<h>([&](auto r) VEK_INLINE_LAMBDA { static_for<N>([&](auto c) VEK_INLINE_LAMBDA { put<B>(p, c * N + r, v[r * N + c]); }); });
}

template <int B, int N> VEK_INLINE void cube_to_packed(const unsigned char* cube, unsigned char* packed) {
  constexpr int h = half<N>;
  for (int i0 = 0; i0 < N; ++i0)
    for (int i2 = 0; i2 < N; ++i2)
      for (int i1 = 0; i1 < h; ++i1) put<B>(packed, i1 + h * i2 + h * N * i0, get<B>(cube, i0 + N * i1 + N * N * i2));
}
template <int B, int N> VEK_INLINE void packed_to_cube(const unsigned char* packed, unsigned char* cube) {
  constexpr int h = half<N>;
  for (int c = 0; c < N; ++c)
    for (int b = 0; b < h; ++b)
      for (int a = 0; a < N; ++a) put<B>(cube, a + N * b + N * N * c, get<B>(packed, b + h * c + h * N * a));
}

// Calls f(std::integral_constant<int, n>) for a side n of 1 to 10; false for any other n.
template <class F> VEK_INLINE bool with_side(int n, F f) {
  bool found = false;
  static_for<10>([&](auto i) VEK_INLINE_LAMBDA {
    if (n == i + 1) {
      f(std::integral_constant<int, i + 1>{});
      found = true;
    }
  });
  return found;
}

// p[a + s*b] and p[b + s*a] exchanged for a < b < m, the block size m chosen by the stride: s for
// the plane strides 2 to 10 (at 4 and 9 the cross-plane blocks of n = 2 and 3 instead when n says
// so), the square root for the cross-plane strides 16 to 100; any other stride moves nothing.
template <int B> inline void tnxn(void* data, int32_t s, int32_t n) {
  auto* p = static_cast<unsigned char*>(data);
  static_for<11>([&](auto m) VEK_INLINE_LAMBDA {
    if constexpr (m >= 2) {
      if constexpr (m == 4 || m == 9) {
        constexpr int root = m == 4 ? 2 : 3;
        if (s == m && n == root) transpose<B, root, m>(p);
        else if (s == m) transpose<B, m, m>(p);
      } else {
        if (s == m) transpose<B, m, m>(p);
      }
      if (s == m * m && m >= 4) transpose<B, m, m * m>(p);
    }
  });
}
template <int B> inline void kij_3d(void* data, int32_t n) {
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA { kij<B, decltype(N)::value>(static_cast<unsigned char*>(data)); });
}
template <int B> inline void tnxn21(void* data, int32_t n) {
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA { plane_to_rows<B, decltype(N)::value>(static_cast<unsigned char*>(data)); });
}
template <int B> inline void tn21xn(void* data, int32_t n) {
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA { rows_to_plane<B, decltype(N)::value>(static_cast<unsigned char*>(data)); });
}
template <int B> inline void kij21_3d(const void* cube, void* packed, int32_t n) {
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA {
    cube_to_packed<B, decltype(N)::value>(static_cast<const unsigned char*>(cube), static_cast<unsigned char*>(packed));
  });
}
template <int B> inline void jki21_3d(const void* packed, void* cube, int32_t n) {
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA {
    packed_to_cube<B, decltype(N)::value>(static_cast<const unsigned char*>(packed), static_cast<unsigned char*>(cube));
  });
}

}  // namespace vek::dft::fast
