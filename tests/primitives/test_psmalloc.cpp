// The primitives' allocation pair over the core's zorMalloc/zorFree: lengths that never reach the
// allocator, 64-byte alignment, byte counts that would wrap a 32-bit int, and failure.
#include <climits>
#include <cstdint>
#include <cstring>

#include "primitives/ps_common.hpp"
#include "vek_test.hpp"

namespace {

struct ZorCounts {
  int64_t calls = vek_core_test_zor_calls();
  int64_t live = vek_core_test_zor_live_blocks();
  ~ZorCounts() { vek_core_test_zor_fail(0, 0); }
};

TEST(PsMalloc, LengthsThatNeverReachTheAllocator) {
  auto malloc8 = VEK_FN(zq_zorsMalloc_8u);
  auto malloc32 = VEK_FN(zq_zorsMalloc_32f);
  ZorCounts before;
  EXPECT_EQ(malloc8(0), nullptr);
  EXPECT_EQ(malloc8(-5), nullptr);
  EXPECT_EQ(malloc32(0), nullptr);
  EXPECT_EQ(malloc32(INT_MIN), nullptr);
  EXPECT_EQ(vek_core_test_zor_calls(), before.calls);
  // 2^29 floats are 2^31 bytes, one more than zorMalloc's int can carry: null, no wrapped block.
  EXPECT_EQ(malloc32(1 << 29), nullptr);
  EXPECT_EQ(malloc32(INT_MAX), nullptr);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live);
}

TEST(PsMalloc, AlignedBlocksGoBackThroughFree) {
  auto malloc8 = VEK_FN(zq_zorsMalloc_8u);
  auto malloc32 = VEK_FN(zq_zorsMalloc_32f);
  auto release = VEK_FN(zq_zorsFree);
  ZorCounts before;
  for (int len : {1, 3, 64, 65, 4097}) {
    uint8_t* b = malloc8(len);
    float* f = malloc32(len);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 64, 0u);
    std::memset(b, 1, static_cast<size_t>(len));
    std::memset(f, 1, static_cast<size_t>(len) * 4);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live + 2);
    release(b);
    release(f);
  }
  release(nullptr);  // passed on to zorFree, which accepts it
  EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live);
  // The largest block of floats zorMalloc can carry is asked for with its exact byte count.
  vek_core_test_zor_fail(0, 1);
  EXPECT_EQ(malloc32((INT_MAX - 3) / 4), nullptr);
  EXPECT_EQ(vek_core_test_zor_calls(), before.calls + 11);
}

TEST(PsMalloc, FailureIsNull) {
  auto malloc8 = VEK_FN(zq_zorsMalloc_8u);
  ZorCounts before;
  vek_core_test_zor_fail(1, 0);
  EXPECT_EQ(malloc8(100), nullptr);
  uint8_t* b = malloc8(100);
  EXPECT_NE(b, nullptr);
  VEK_FN(zq_zorsFree)(b);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), before.live);
}

}  // namespace
