// The square in-place block kernels: exact raw-bit transposes of the n × n square for every
// accepted shape (both exchange orders, the strips and the trailing corner), refusal with 6 and an
// untouched matrix otherwise, nothing beyond column n - 1 touched; and the do-nothing exports.
#include "../trans_testing.hpp"

namespace {

using namespace tt;

template <class T>
class Sqtrans : public ::testing::Test {};
TYPED_TEST_SUITE(Sqtrans, Types, TypeNames);

TYPED_TEST(Sqtrans, TransposesAcceptedShapesAndRefusesOthers) {
  using T = TypeParam;
  auto* fn = reinterpret_cast<sqtrans_fn<T>*>(sq_entry<T>("sqtrans"));
  const u64 b = 64 / sizeof(T);
  // Orders around the block width and both sides of the large-matrix switch of every type.
  for (u64 n : {0u, 1u, 3u, 4u, 8u, 15u, 16u, 17u, 20u, 31u, 32u, 64u, 100u, 128u, 129u, 136u, 181u, 182u, 184u, 256u, 257u, 272u})
    for (u64 lda : {n, n + 3, (n / b + 2) * b}) {
      const u64 size = n * lda + 1;
      auto a0 = random_values<T>(size, n * 31 + lda);
      sprinkle_specials(a0);
      vt::Guarded<T> g(size);
      g.assign(a0);
      const std::int32_t status = fn(g.data(), n, lda);
      const bool accepted = lda % b == 0 || n % b == 0;
      ASSERT_EQ(status, accepted ? 0 : 6) << "n " << n << " lda " << lda;
      const auto got = g.values();
      for (u64 i = 0; i < n; ++i)
        for (u64 j = 0; j < lda && i * lda + j < size; ++j) {
          const T want = (accepted && j < n) ? a0[j * lda + i] : a0[i * lda + j];
          ASSERT_TRUE(vt::same_bits(got[i * lda + j], want)) << "n " << n << " lda " << lda << " at " << i << "," << j;
        }
      ASSERT_TRUE(vt::same_bits(got[size - 1], a0[size - 1]));
      ASSERT_TRUE(g.canaries_intact());
    }
}

TYPED_TEST(Sqtrans, StubsReportSixAndChangeNothing) {
  using T = TypeParam;
  using stub = void(void*, u64, u64, u64, u64, std::int32_t*);
  auto* team = reinterpret_cast<stub*>(sq_entry<T>("sqtrans_team"));
  std::int32_t status = 0;
  std::vector<T> a = random_values<T>(16, 1), before = a;
  team(a.data(), 4, 4, 0, 1, &status);
  EXPECT_EQ(status, 6);
  EXPECT_TRUE(same_array(a, before));
  VEK_FN(vek_trans_qj_dsoi_init)();
}

}  // namespace
