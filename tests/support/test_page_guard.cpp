// The page-guarded arrays: the byte past the guarded side faults, the array and its open side are
// usable, stray writes on the open side are seen, and the placements are exact.
#include <gtest/gtest.h>

#include <cstdint>

#include "page_guard.hpp"

namespace {

TEST(PageGuard, PlacementIsExact) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t count : {0, 1, 3, 110, 1024, 1025}) {
    vt::PageGuarded<double> e(count, vt::page_side::end);
    ASSERT_TRUE(e);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.data() + count) % page, 0u) << count;
    vt::PageGuarded<double> s(count, vt::page_side::start);
    ASSERT_TRUE(s);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % page, 0u) << count;
    vt::PageGuarded<double> t(count, vt::page_side::start, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.data()) % page, 8u) << count;
    for (size_t i = 0; i < count; ++i) e[i] = s[i] = t[i] = static_cast<double>(i);
    EXPECT_TRUE(e.canaries_intact());
    EXPECT_TRUE(s.canaries_intact());
    EXPECT_TRUE(t.canaries_intact());
  }
}

TEST(PageGuard, OpenSideWritesAreSeen) {
  vt::PageGuarded<float> e(16, vt::page_side::end);
  e.data()[-1] = 1.0f;
  EXPECT_FALSE(e.canaries_intact());
  vt::PageGuarded<float> s(16, vt::page_side::start);
  s.data()[16] = 1.0f;
  EXPECT_FALSE(s.canaries_intact());
}

TEST(PageGuardDeathTest, GuardedSideFaults) {
  vt::PageGuarded<double> e(5, vt::page_side::end);
  volatile double* past = e.data() + 5;
  EXPECT_DEATH(static_cast<void>(*past), "");
  vt::PageGuarded<double> s(5, vt::page_side::start);
  volatile double* before = s.data() - 1;
  EXPECT_DEATH(static_cast<void>(*before), "");
}

}  // namespace
