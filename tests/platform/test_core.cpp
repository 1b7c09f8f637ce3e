// The stand-in core: its services behave as the kernels expect, and its test controls steer them.
#include <atomic>
#include <cstring>
#include <thread>

#include "vek_test.hpp"

// Exercises the core's service calls together with the controls that force or record their
// behaviour, then runs one job through the threading layer. The controls change state that
// outlives a call, so a test that forces allocation failures, a processor class or a cache record
// puts the default back before it ends. Live blocks are compared with a starting count, not with
// zero, so blocks that exist beforehand do not matter.
TEST(CoreServices, AllocateHonoursEveryAlignmentAndCountsLiveBlocks) {
  int64_t before = vek_core_test_live_blocks();
  for (int align = 64; align <= 4096; align *= 2) {
    void* p = vek_serv_allocate(1000, align);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
    EXPECT_EQ(vek_serv_check_ptr(p, "test"), 0);
    std::memset(p, 1, 1000);
    EXPECT_EQ(vek_core_test_live_blocks(), before + 1);
    vek_serv_deallocate(p);
  }
  EXPECT_EQ(vek_core_test_live_blocks(), before);
}

TEST(CoreServices, CheckPtrRefusesNull) { EXPECT_NE(vek_serv_check_ptr(nullptr, "xgemm"), 0); }

TEST(CoreServices, AllocationFailureControls) {
  // The first argument counts allocations down to a single refusal: with 2, a succeeds, b is null
  // and c succeeds again.
  vek_core_test_fail_allocation(2, 0);
  void* a = vek_serv_allocate(64, 64);
  void* b = vek_serv_allocate(64, 64);
  void* c = vek_serv_allocate(64, 64);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  vek_serv_deallocate(a);
  vek_serv_deallocate(c);
  // The second argument refuses by switch, not by count, so it must be cleared before d can be
  // allocated.
  vek_core_test_fail_allocation(0, 1);
  EXPECT_EQ(vek_serv_allocate(64, 64), nullptr);
  vek_core_test_fail_allocation(0, 0);
  void* d = vek_serv_allocate(64, 64);
  EXPECT_NE(d, nullptr);
  vek_serv_deallocate(d);
}

TEST(CoreServices, MallocCallocFree) {
  auto* z = static_cast<unsigned char*>(vek_serv_calloc(100, 8, 128));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 128, 0u);
  for (int i = 0; i < 800; ++i) ASSERT_EQ(z[i], 0);
  vek_serv_free(z);
  vek_serv_free(nullptr);
  void* m = vek_serv_malloc(10, 64);
  ASSERT_NE(m, nullptr);
  vek_serv_free(m);
}

TEST(CoreServices, ProcessorAnswersCanBeForced) {
  {
    vt::ScopedCpu cpu(1, 0);
    EXPECT_EQ(vek_serv_cpu_detect(), 1);
    EXPECT_EQ(vek_serv_cpuhaskql(), 0);
  }
  {
    vt::ScopedCpu cpu(2, 7);
    EXPECT_EQ(vek_serv_cpu_detect(), 2);
    EXPECT_EQ(vek_serv_cpuhaskql(), 7);
  }
  // This edition's processors and everything newer answer class 2.
  EXPECT_EQ(vek_serv_cpu_detect(), 2);
}

TEST(CoreServices, CacheRecordDefaultAndForced) {
  int32_t rec[6] = {};
  vek_serv_cache_info(rec);
  EXPECT_GT(rec[0], 0);
  EXPECT_GT(rec[2], 0);
  const int32_t forced[3] = {1, 65536, 2 << 20};
  vek_core_test_set_cache_record(forced, 3);
  vek_serv_cache_info(rec);
  EXPECT_EQ(rec[1], 65536);
  EXPECT_EQ(rec[2], 2 << 20);
  // Drops the forced record; otherwise later cache queries in this process would still see it.
  vek_core_test_set_cache_record(nullptr, 0);
  EXPECT_GT(vek_serv_get_cache_size(0), 0);
}

// The log of letter comparisons: the calls of the calling thread in order, their two characters,
// the count past the kept calls; another thread's calls are its own.
TEST(CoreServices, LsameLogOfTheCallingThread) {
  vek_core_test_lsame_log_reset();
  EXPECT_EQ(vek_core_test_lsame_calls(), 0);
  EXPECT_EQ(vek_core_test_lsame_call(0), -1);
  EXPECT_TRUE(vek_serv_lsame("u", "U", 1, 1));
  EXPECT_FALSE(vek_serv_lsame("T", "N", 1, 1));
  EXPECT_EQ(vek_core_test_lsame_calls(), 2);
  // The first character sits in the low byte and the second in the next: 'u' is 0x75 and 'U' is
  // 0x55, giving 0x5575.
  EXPECT_EQ(vek_core_test_lsame_call(0), 'u' | 'U' << 8);
  EXPECT_EQ(vek_core_test_lsame_call(1), 'T' | 'N' << 8);
  EXPECT_EQ(vek_core_test_lsame_call(2), -1);
  EXPECT_EQ(vek_core_test_lsame_call(-1), -1);
  std::thread other([] {
    vek_core_test_lsame_log_reset();
    vek_serv_lsame("x", "C", 1, 1);
    EXPECT_EQ(vek_core_test_lsame_calls(), 1);
  });
  other.join();
  EXPECT_EQ(vek_core_test_lsame_calls(), 2);
  // Two earlier calls plus 20 make 22, yet only entries 0 to 15 are kept; index 16 reads as -1
  // although the call was counted.
  for (int i = 0; i < 20; ++i) vek_serv_lsame("a", "b", 1, 1);
  EXPECT_EQ(vek_core_test_lsame_calls(), 22);
  EXPECT_EQ(vek_core_test_lsame_call(15), 'a' | 'b' << 8);
  EXPECT_EQ(vek_core_test_lsame_call(16), -1);
  vek_core_test_lsame_log_reset();
  EXPECT_EQ(vek_core_test_lsame_calls(), 0);
}

TEST(CoreServices, LsameSignXerbla) {
  EXPECT_TRUE(vek_serv_lsame("n", "N", 1, 1));
  EXPECT_FALSE(vek_serv_lsame("t", "N", 1, 1));
  double a = 3.0, b = -0.5;
  // The result takes its magnitude from the first argument and its sign from the second: 3.0 and
  // -0.5 give -3.0.
  EXPECT_EQ(vek_serv_d_sign(&a, &b), -3.0);
  float fa = -2.0f, fb = 1.0f;
  EXPECT_EQ(vek_serv_s_sign(&fa, &fb), 2.0f);
  // Clears earlier reports so that the count of exactly 1 below belongs to this call.
  vek_core_test_reset();
  int64_t pos = 4;
  vek_serv_xerbla("DGEMM ", &pos, 6);
  EXPECT_EQ(vek_core_test_xerbla_count(), 1);
  EXPECT_STREQ(vek_core_test_xerbla_name(), "DGEMM ");
  EXPECT_EQ(vek_core_test_xerbla_position(), 4);
  char buf[198];
  vek_serv_get_version_string_c(buf, 198);
  EXPECT_GT(std::strlen(buf), 0u);
  double s, c;
  vek_serv_libm_sincos(0.0, &s, &c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
}

TEST(ThreadingLayer, RunsBodiesOnDistinctThreads) {
  struct state {
    std::atomic<int> seen{0};
    std::atomic<int> mask{0};
  } st;
  // The state lives on this stack frame and is read right after the call, so the run must not
  // return before its bodies finish.
  vek_thr_run(
      6,
      [](void* arg, int t, int nt) {
        auto* s = static_cast<state*>(arg);
        EXPECT_EQ(nt, 6);
        s->seen.fetch_add(1);
        s->mask.fetch_or(1 << t);
      },
      &st);
  EXPECT_EQ(st.seen.load(), 6);
  // Bits 0 to 5 make 0x3f; with six calls in total, a full mask means no index was repeated or
  // skipped.
  EXPECT_EQ(st.mask.load(), 0x3f);
}
