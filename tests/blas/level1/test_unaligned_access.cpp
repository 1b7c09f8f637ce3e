// The element loads and stores that every kernel uses at addresses of any alignment: each moves
// exactly the bytes of its element, bit for bit (signalling NaN payloads included), at every byte
// offset, and writes nothing beside them; the 8-byte forms fill the halves of a vector in the
// stated order and zero what they do not fill.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "common/unaligned.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// Distinct bytes, so that a shifted, swapped or partial move shows.
void fill_pattern(unsigned char* p, size_t n, unsigned seed) {
  for (size_t k = 0; k < n; ++k) p[k] = static_cast<unsigned char>(seed * 37u + k * 11u + 1u);
}

template <class T>
T from_bytes(const unsigned char* b) {
  T v;
  std::memcpy(&v, b, sizeof v);
  return v;
}

// Values whose bits must survive a move untouched.
template <class T>
T special(int k);
template <>
float special<float>(int k) {
  const std::uint32_t bits[] = {0x7fa00001u, 0xffc12345u, 0x80000000u, 0x00000001u, 0x7f800000u};
  return from_bytes<float>(reinterpret_cast<const unsigned char*>(&bits[k % 5]));
}
template <>
double special<double>(int k) {
  const std::uint64_t bits[] = {0x7ff4000000000001ull, 0xfff8000000abcdefull, 0x8000000000000000ull,
                                0x0000000000000001ull, 0xfff0000000000000ull};
  return from_bytes<double>(reinterpret_cast<const unsigned char*>(&bits[k % 5]));
}
template <>
vek_complex8 special<vek_complex8>(int k) {
  return {special<float>(k), special<float>(k + 1)};
}
template <>
vek_complex16 special<vek_complex16>(int k) {
  return {special<double>(k), special<double>(k + 1)};
}
template <>
i64 special<i64>(int k) {
  return k % 2 ? INT64_MIN + k : -k - 1;
}

template <class T>
class UnalignedAccessScalar : public ::testing::Test {};
using ScalarTypes = ::testing::Types<float, double, i64, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(UnalignedAccessScalar, ScalarTypes);

// load reads element i at p + i*sizeof(T), store writes there and only there, at every byte
// offset within 16 bytes; the forms through a pointer of another type agree.
TYPED_TEST(UnalignedAccessScalar, MovesExactlyItsElementAtEveryOffset) {
  using T = TypeParam;
  constexpr size_t n = 4;
  for (size_t offset = 0; offset < 16; ++offset) {
    SCOPED_TRACE(offset);
    vt::Guarded<unsigned char> buf(n * sizeof(T), offset);
    unsigned char* bytes = buf.data();
    fill_pattern(bytes, n * sizeof(T), static_cast<unsigned>(offset));
    const T* p = reinterpret_cast<const T*>(bytes);
    for (i64 i = 0; i < i64(n); ++i) {
      const T want = from_bytes<T>(bytes + i * sizeof(T));
      EXPECT_TRUE(vt::same_bits(vek::load(p, i), want)) << "element " << i;
      EXPECT_TRUE(vt::same_bits(vek::load(p + i), want)) << "element " << i;
      EXPECT_TRUE(vt::same_bits(vek::load_as<T>(bytes, i), want)) << "element " << i;
    }
    for (i64 i = 0; i < i64(n); ++i) {
      unsigned char before[n * sizeof(T)];
      std::memcpy(before, bytes, sizeof before);
      const T v = special<T>(int(i + offset));
      T* q = reinterpret_cast<T*>(bytes);
      switch ((i + offset) % 3) {
        case 0: vek::store(q + i, v); break;
        case 1: vek::store(q, i, v); break;
        default: vek::store_as<T>(bytes, i, v); break;
      }
      for (size_t k = 0; k < sizeof before; ++k) {
        const bool inside = k >= size_t(i) * sizeof(T) && k < size_t(i + 1) * sizeof(T);
        if (!inside) EXPECT_EQ(bytes[k], before[k]) << "byte " << k << " after a store to element " << i;
      }
      EXPECT_TRUE(vt::same_bits(from_bytes<T>(bytes + i * sizeof(T)), v)) << "element " << i;
      EXPECT_TRUE(vt::same_bits(vek::load(q, i), v)) << "element " << i;
    }
    EXPECT_TRUE(buf.canaries_intact());
  }
}

// The vector forms, byte by byte against the memory they read or write.
class UnalignedAccessVector : public ::testing::TestWithParam<size_t> {};

TEST_P(UnalignedAccessVector, SixteenBytesRoundTrip) {
  const size_t offset = GetParam();
  vt::Guarded<unsigned char> buf(48, offset);
  unsigned char* b = buf.data();
  fill_pattern(b, 48, 3);
  unsigned char got[16];
  _mm_storeu_ps(reinterpret_cast<float*>(got), vek::load16_ps(b + 1));
  EXPECT_EQ(std::memcmp(got, b + 1, 16), 0);
  _mm_storeu_pd(reinterpret_cast<double*>(got), vek::load16_pd(b + 17));
  EXPECT_EQ(std::memcmp(got, b + 17, 16), 0);
  unsigned char want[48];
  std::memcpy(want, b, 48);
  const __m128 s = vek::load16_ps(b + 32);
  const __m128d d = vek::load16_pd(b + 0);
  vek::store16(b + 16, s);
  std::memcpy(want + 16, want + 32, 16);
  vek::store16(b + 32, d);
  std::memcpy(want + 32, want + 0, 16);
  EXPECT_EQ(std::memcmp(b, want, 48), 0);
  EXPECT_TRUE(buf.canaries_intact());
}

TEST_P(UnalignedAccessVector, EightBytesFillTheLowHalfAndZeroTheHigh) {
  const size_t offset = GetParam();
  vt::Guarded<unsigned char> buf(24, offset);
  unsigned char* b = buf.data();
  fill_pattern(b, 24, 5);
  unsigned char got[16];
  _mm_storeu_ps(reinterpret_cast<float*>(got), vek::load8(b + 3));
  EXPECT_EQ(std::memcmp(got, b + 3, 8), 0);
  for (int k = 8; k < 16; ++k) EXPECT_EQ(got[k], 0) << "byte " << k;
}

TEST_P(UnalignedAccessVector, EightBytePairPutsLoLowAndHiHigh) {
  const size_t offset = GetParam();
  vt::Guarded<unsigned char> buf(40, offset);
  unsigned char* b = buf.data();
  fill_pattern(b, 40, 7);
  unsigned char got[16];
  // Apart, out of address order, and overlapping.
  const size_t pairs[][2] = {{24, 4}, {4, 24}, {0, 5}, {9, 9}};
  for (const auto& pr : pairs) {
    _mm_storeu_ps(reinterpret_cast<float*>(got), vek::load8x2(b + pr[0], b + pr[1]));
    EXPECT_EQ(std::memcmp(got, b + pr[0], 8), 0) << "lo at " << pr[0];
    EXPECT_EQ(std::memcmp(got + 8, b + pr[1], 8), 0) << "hi at " << pr[1];
  }
}

TEST_P(UnalignedAccessVector, EightByteStoreWritesTheLowHalfOnly) {
  const size_t offset = GetParam();
  vt::Guarded<unsigned char> buf(24, offset);
  unsigned char* b = buf.data();
  fill_pattern(b, 24, 9);
  unsigned char src[16];
  fill_pattern(src, 16, 200);
  unsigned char want[24];
  std::memcpy(want, b, 24);
  std::memcpy(want + 5, src, 8);
  vek::store8(b + 5, _mm_loadu_ps(reinterpret_cast<const float*>(src)));
  EXPECT_EQ(std::memcmp(b, want, 24), 0);
  EXPECT_TRUE(buf.canaries_intact());
}

INSTANTIATE_TEST_SUITE_P(Offsets, UnalignedAccessVector, ::testing::Values(0, 1, 4, 7, 8, 12, 15));

}  // namespace
