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

}  // namespace vek::dft::fast
