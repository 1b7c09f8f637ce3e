// The bit-reversal permutations of the power-of-two FFT: element k of the result is element
// rev_n(k) of the input (N = 2^n), in place (exchanges) or out of place (the source unchanged),
// for elements of 4, 8 and 16 bytes, moved as bytes (payloads kept).
//
// Natural-order kernels (the table of zq_zors_initTabBitRevNorm): with k = a N/4 + 4 m + b (a and
// b of 2 bits), rev(k) = rev_2(b) N/4 + 4 m' + rev_2(a), m' = table[m] / 8: the 16 elements of
// block m go to block m'. Swap-pair kernels (the table of zq_zors_initTabBitRev): with
// k = h N/2 + 2 m + l, rev(k) = l N/2 + 2 rev(m) + h; each pair (4 m, 4 c) makes four exchanges,
// then m = 0 and the self-reversed m exchange (0, m, 1) with (1, m, 0). A count of 0 or below moves
// nothing.
#include <cstdint>
#include <cstring>

#include "primitives/fft/fft.h"

namespace vek::fft {
namespace {

template <int Bytes>
struct item {
  unsigned char b[Bytes];
};

template <int Bytes>
struct view {
  unsigned char* p;
  item<Bytes> get(std::size_t i) const {
    item<Bytes> v;
    std::memcpy(&v, p + i * Bytes, Bytes);
    return v;
  }
  void put(std::size_t i, const item<Bytes>& v) const { std::memcpy(p + i * Bytes, &v, Bytes); }
  void swap(std::size_t i, std::size_t j) const {
    const item<Bytes> a = get(i), b = get(j);
    put(i, b);
    put(j, a);
  }
};

constexpr std::size_t rev2(std::size_t x) { return (x & 1) << 1 | (x >> 1); }
constexpr std::size_t fixed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};

template <int Bytes>
void norm_in_place(void* data, int count, const std::int32_t* table) {
  if (count <= 0) return;  // no element: nothing is read or written
  const std::size_t n = std::size_t(count);
  const view<Bytes> d{static_cast<unsigned char*>(data)};
  if (n == 8) {
    d.swap(1, 4);
    d.swap(3, 6);
    return;
  }
  const std::size_t q = n / 4;
  for (std::size_t m = n / 16; m-- > 0;) {
    const std::size_t mr = std::size_t(table[m]) / 8;
    if (mr < m) continue;
    for (std::size_t a = 0; a < 4; ++a)
      for (std::size_t b = 0; b < 4; ++b) {
        const std::size_t i = a * q + 4 * m + b, j = rev2(b) * q + 4 * mr + rev2(a);
        if (mr > m || i < j) d.swap(i, j);
      }
  }
}

template <int Bytes>
void norm_out_of_place(const void* src, void* dst, int count, const std::int32_t* table) {
  if (count <= 0) return;  // no element: nothing is read or written
  const std::size_t n = std::size_t(count);
  const view<Bytes> s{static_cast<unsigned char*>(const_cast<void*>(src))}, d{static_cast<unsigned char*>(dst)};
  if (n == 8) {
    for (std::size_t k = 0; k < 8; ++k) d.put(k, s.get(fixed8[k]));
    return;
  }
  const std::size_t q = n / 4;
  for (std::size_t m = 0; m < n / 16; ++m) {
    const std::size_t mr = std::size_t(table[m]) / 8;
    for (std::size_t a = 0; a < 4; ++a)
      for (std::size_t b = 0; b < 4; ++b) d.put(rev2(b) * q + 4 * mr + rev2(a), s.get(a * q + 4 * m + b));
  }
}

// The element positions (h, m, l) of a swap-pair kernel.
struct pairs {
  std::size_t half;
  std::size_t at(std::size_t h, std::size_t m, std::size_t l) const { return h * half + 2 * m + l; }
};

template <int Bytes>
void pairs_in_place(void* data, int count, const std::int32_t* table) {
  if (count <= 0) return;  // no element: nothing is read or written
  const std::size_t n = std::size_t(count);
  if (n < 4) return;
  const view<Bytes> d{static_cast<unsigned char*>(data)};
  const pairs k{n / 2};
  const std::int32_t* t = table;
  for (; *t != 0; t += 2) {
    const std::size_t m = std::size_t(t[0]) / 4, c = std::size_t(t[1]) / 4;
    d.swap(k.at(0, m, 0), k.at(0, c, 0));
    d.swap(k.at(0, m, 1), k.at(1, c, 0));
    d.swap(k.at(1, m, 0), k.at(0, c, 1));
    d.swap(k.at(1, m, 1), k.at(1, c, 1));
  }
  d.swap(k.at(0, 0, 1), k.at(1, 0, 0));
  for (++t; *t != 0; ++t) {
    const std::size_t m = std::size_t(*t) / 4;
    d.swap(k.at(0, m, 1), k.at(1, m, 0));
  }
}

template <int Bytes>
void pairs_out_of_place(const void* src, void* dst, int count, const std::int32_t* table) {
  if (count <= 0) return;  // no element: nothing is read or written
  const std::size_t n = std::size_t(count);
  const view<Bytes> s{static_cast<unsigned char*>(const_cast<void*>(src))}, d{static_cast<unsigned char*>(dst)};
  if (n < 8) {
    d.put(0, s.get(0));
    d.put(n - 1, s.get(n - 1));
    if (n == 4) {
      d.put(1, s.get(2));
      d.put(2, s.get(1));
    }
    return;
  }
  const pairs k{n / 2};
  auto cross = [&](std::size_t i, std::size_t j) {
    d.put(i, s.get(j));
    d.put(j, s.get(i));
  };
  const std::int32_t* t = table;
  for (; *t != 0; t += 2) {
    const std::size_t m = std::size_t(t[0]) / 4, c = std::size_t(t[1]) / 4;
    cross(k.at(0, m, 0), k.at(0, c, 0));
    cross(k.at(0, m, 1), k.at(1, c, 0));
    cross(k.at(1, m, 0), k.at(0, c, 1));
    cross(k.at(1, m, 1), k.at(1, c, 1));
  }
  auto self = [&](std::size_t m) {
    d.put(k.at(0, m, 0), s.get(k.at(0, m, 0)));
    d.put(k.at(1, m, 1), s.get(k.at(1, m, 1)));
    cross(k.at(0, m, 1), k.at(1, m, 0));
  };
  self(0);
  for (++t; *t != 0; ++t) self(std::size_t(*t) / 4);
}

}  // namespace
}  // namespace vek::fft

using namespace vek::fft;

// Natural-order kernels: S float, C complex float, D double, Z complex double.
VEK_API void zq_zors_BitRev1_S(float* x, int n, const std::int32_t* t) { norm_in_place<4>(x, n, t); }
VEK_API void zq_zors_BitRev1_C(void* x, int n, const std::int32_t* t) { norm_in_place<8>(x, n, t); }
VEK_API void zq_zors_BitRev1_D(double* x, int n, const std::int32_t* t) { norm_in_place<8>(x, n, t); }
VEK_API void zq_zors_BitRev1_Z(void* x, int n, const std::int32_t* t) { norm_in_place<16>(x, n, t); }
VEK_API void zq_zors_BitRev2_S(const float* s, float* d, int n, const std::int32_t* t) {
  norm_out_of_place<4>(s, d, n, t);
}
VEK_API void zq_zors_BitRev2_C(const void* s, void* d, int n, const std::int32_t* t) {
  norm_out_of_place<8>(s, d, n, t);
}
VEK_API void zq_zors_BitRev2_D(const double* s, double* d, int n, const std::int32_t* t) {
  norm_out_of_place<8>(s, d, n, t);
}
VEK_API void zq_zors_BitRev2_Z(const void* s, void* d, int n, const std::int32_t* t) {
  norm_out_of_place<16>(s, d, n, t);
}
// Swap-pair kernels, by element size, and the tile kernels of the blocked plan.
VEK_API void zq_zors_BitRev1_4(void* x, int n, const std::int32_t* t) { pairs_in_place<4>(x, n, t); }
VEK_API void zq_zors_BitRev1_8(void* x, int n, const std::int32_t* t) { pairs_in_place<8>(x, n, t); }
VEK_API void zq_zors_BitRev2_4(const void* s, void* d, int n, const std::int32_t* t) {
  pairs_out_of_place<4>(s, d, n, t);
}
VEK_API void zq_zors_BitRev2_8(const void* s, void* d, int n, const std::int32_t* t) {
  pairs_out_of_place<8>(s, d, n, t);
}
VEK_API void zq_zors_sBitRev1_Blk(void* x, int n, const std::int32_t* t) { pairs_in_place<4>(x, n, t); }
VEK_API void zq_zors_cBitRev1_Blk(void* x, int n, const std::int32_t* t) { pairs_in_place<8>(x, n, t); }
VEK_API void zq_zors_dBitRev1_Blk(void* x, int n, const std::int32_t* t) { pairs_in_place<8>(x, n, t); }
VEK_API void zq_zors_zBitRev1_Blk(void* x, int n, const std::int32_t* t) { pairs_in_place<16>(x, n, t); }
