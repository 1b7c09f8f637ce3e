// The edition identity, and the library loaded as the core loads it.
#include "vek_test.hpp"

TEST(Edition, AnswersProcessorClassTwoOnEveryCall) {
  auto edition = VEK_FN(dll_cpu_version);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(edition(), 2);
}

TEST(Edition, LoaderOpensTheLibraryBesideTheCore) {
  ASSERT_EQ(vek_core_load(nullptr), 0) << vek_core_last_error();
  const char* path = vek_core_library_path();
  ASSERT_NE(path, nullptr);
  EXPECT_NE(std::string(path).find("libvek_qj.so"), std::string::npos);
  EXPECT_EQ(vek_core_kernel("no_such_kernel"), nullptr);
}
