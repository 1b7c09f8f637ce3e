// The sparse allocation pair and the zeroing routines of both builds: spmalloc of 0 bytes calls
// nothing, other sizes go to the core's heap pair at alignment 128, its forced failure answers
// null, spfree leaves the caller's variable alone and nothing stays live; zeros clears exactly n
// elements.
#include <cstring>

#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

using spmalloc_fn = void*(const std::uint64_t*);
using spfree_fn = void(void* const*);

TEST(SparseMemory, AllocationPair) {
  for (const char* prefix : {"vek_spblas_qj_", "vek_spblas_lp64_qj_"}) {
    SCOPED_TRACE(prefix);
    auto* spmalloc = vt::fn<spmalloc_fn>((std::string(prefix) + "spmalloc").c_str());
    auto* spfree = vt::fn<spfree_fn>((std::string(prefix) + "spfree").c_str());
    // Baselines are read afresh for each prefix, so the checks below compare differences and hold
    // whatever earlier tests or the other prefix's pass left in the counters.
    const int64_t live = vek_core_test_malloc_live_blocks(), calls = vek_core_test_malloc_calls();
    const int64_t scratch_calls = vek_core_test_allocations();
    const std::uint64_t zero = 0, one = 1, many = 1000;
    EXPECT_EQ(spmalloc(&zero), nullptr);
    EXPECT_EQ(vek_core_test_malloc_calls(), calls) << "0 bytes call nothing";
    void* p = spmalloc(&one);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vek_core_test_malloc_calls(), calls + 1);
    EXPECT_EQ(vek_core_test_malloc_last_bytes(), 1);
    EXPECT_EQ(vek_core_test_malloc_last_alignment(), 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 128, 0u);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), live + 1);
    void* q = spmalloc(&many);
    EXPECT_EQ(vek_core_test_malloc_last_bytes(), 1000);
    // Writing all 1000 bytes shows the block is usable to its full requested size, not just
    // non-null.
    std::memset(q, 1, 1000);
    void* const held = p;
    // spfree takes the address of a pointer variable, so a second copy in held is needed to see
    // whether that variable changed; only the address is compared, the freed memory is not read.
    void* variable = p;
    spfree(&variable);
    EXPECT_EQ(variable, held) << "the variable keeps the old address";
    spfree(&q);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
    // With 1, 0 the next spmalloc fails and the one after it succeeds. The 0, 1 setting further
    // down is cleared by 0, 0, since the next prefix's pass needs working allocations.
    vek_core_test_fail_malloc(1, 0);
    EXPECT_EQ(spmalloc(&many), nullptr);
    EXPECT_NE(p = spmalloc(&many), nullptr) << "only the chosen call fails";
    spfree(&p);
    vek_core_test_fail_malloc(0, 1);
    EXPECT_EQ(spmalloc(&one), nullptr);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
    EXPECT_EQ(vek_core_test_allocations(), scratch_calls) << "counted apart from vek_serv_allocate";
  }
}

template <class T, class I>
void zeros_clear_n(size_t bytes_for_three) {
  auto* zero = api<T, I>::zero();
  // Four elements for a clear of three: the fourth shows an overrun inside the buffer, the
  // canaries one outside it.
  vt::Guarded<T> x(4);
  std::memset(static_cast<void*>(x.data()), 0xA5, 4 * sizeof(T));
  const I three = 3, none = 0;
  // The zero count goes first, while byte 0 still holds the fill pattern that a wrong write would
  // destroy.
  zero(x.data(), &none);
  const auto* bytes = reinterpret_cast<const unsigned char*>(x.data());
  EXPECT_EQ(bytes[0], 0xA5);
  zero(x.data(), &three);
  EXPECT_EQ(3 * sizeof(T), bytes_for_three);
  // For float, bytes 0 to 11 must be 0 and bytes 12 to 15 still 0xA5.
  for (size_t k = 0; k < 4 * sizeof(T); ++k) EXPECT_EQ(bytes[k], k < bytes_for_three ? 0 : 0xA5) << "byte " << k;
  EXPECT_TRUE(x.canaries_intact());
}

TEST(SparseMemory, ZerosClearExactlyN) {
  // The argument is three elements in bytes, written out by hand: 3 * 4 = 12 for float, 3 * 16 =
  // 48 for vek_complex16.
  zeros_clear_n<float, int64_t>(12);
  zeros_clear_n<double, int64_t>(24);
  zeros_clear_n<vek_complex8, int64_t>(24);
  zeros_clear_n<vek_complex16, int64_t>(48);
  zeros_clear_n<float, int32_t>(12);
  zeros_clear_n<double, int32_t>(24);
  zeros_clear_n<vek_complex8, int32_t>(24);
  zeros_clear_n<vek_complex16, int32_t>(48);
}

}  // namespace
