// The multi-dimensional entries' output layouts: z strides that put several outputs on one element
// leave the one written last in each method's walk (the direct core's row blocks, the FFT path's
// copy-out with dimension 0 fastest); z strides of 2^30 elements reach outputs 8 GiB apart in a
// reserved mapping of which only the written pages are mapped.
#include <sys/mman.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/vek_test.hpp"

namespace {

using all_fn = int(int, const double*, const int*, const int*, const double*, const int*, const int*, double*,
                   const int*, const int*, const int*, const int*);

all_fn* entry(const char* method) {
  return vt::fn<all_fn>((std::string("vek_conv_qj_dd") + method + "_conv_de").c_str());
}

struct problem {
  int xn[2] = {3, 2}, yn[2] = {6, 9}, zn[2] = {5, 7}, xs[2] = {1, 3}, ys[2] = {1, 6}, start[2] = {1, 0},
      dec[2] = {1, 1};
  std::vector<double> x, y;
  problem() : x(6), y(54) {
    vt::Rng rng(3);
    rng.fill(x.data(), x.size());
    rng.fill(y.data(), y.size());
  }
  int run(all_fn* f, double* z, const int* zs) const {
    return f(2, x.data(), xn, xs, y.data(), yn, ys, z, zn, zs, start, dec);
  }
};

// The order in which each method writes the outputs of a rank-2 window of zn[0] x zn[1].
std::vector<std::pair<int, int>> walk(const char* method, const int* zn) {
  std::vector<std::pair<int, int>> order;
  if (std::string(method) == "direct_all") {
    int k1 = 0;
    for (; k1 + 3 < zn[1]; k1 += 4)
      for (int k0 = 0; k0 < zn[0]; ++k0)
        for (int t = 0; t < 4; ++t) order.push_back({k0, k1 + t});
    for (; k1 < zn[1]; ++k1)
      for (int k0 = 0; k0 < zn[0]; ++k0) order.push_back({k0, k1});
  } else {
    for (int k1 = 0; k1 < zn[1]; ++k1)
      for (int k0 = 0; k0 < zn[0]; ++k0) order.push_back({k0, k1});
  }
  return order;
}

TEST(MultiLayouts, AliasedOutputsKeepTheLastWrite) {
  const problem p;
  for (const char* method : {"direct_all", "fft_all"}) {
    // The outputs with dense strides, then the same call with z strides (1, 2): outputs (k0, k1)
    // and (k0 - 2, k1 + 1) share an element.
    std::vector<double> dense(35), aliased(64, -9.0), want(64, -9.0);
    const int zd[2] = {1, 5}, za[2] = {1, 2};
    ASSERT_EQ(p.run(entry(method), dense.data(), zd), 0);
    ASSERT_EQ(p.run(entry(method), aliased.data(), za), 0);
    for (const auto& [k0, k1] : walk(method, p.zn)) want[size_t(k0 + 2 * k1)] = dense[size_t(k0 + 5 * k1)];
    for (size_t i = 0; i < want.size(); ++i) EXPECT_BITEQ(aliased[i], want[i]) << method << " " << i;
  }
}

TEST(MultiLayouts, OutputStridesOfTwoToThe30) {
  if (std::getenv("VEK_EMULATED")) GTEST_SKIP() << "8 GiB reservations are left to the native runs";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow of an 8 GiB reservation is left to the native runs";
#else
  const problem p;
  const size_t page = 4096, big = size_t(1) << 30;
  const size_t span = (p.zn[1] - 1) * big * sizeof(double) + page * 2;
  void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) GTEST_SKIP() << "no address space for the stride test";
  auto* z = static_cast<double*>(base);
  // Only the pages of the rows written are mapped: one page per output row.
  for (int k1 = 0; k1 < p.zn[1]; ++k1) {
    char* at = reinterpret_cast<char*>(z + size_t(k1) * big);
    ASSERT_EQ(mprotect(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1)), page * 2,
                       PROT_READ | PROT_WRITE),
              0);
  }
  const int zs[2] = {1, 1 << 30}, zd[2] = {1, 5};
  for (const char* method : {"direct_all", "fft_all"}) {
    std::vector<double> dense(35);
    ASSERT_EQ(p.run(entry(method), dense.data(), zd), 0);
    ASSERT_EQ(p.run(entry(method), z, zs), 0) << method;
    for (int k1 = 0; k1 < p.zn[1]; ++k1)
      for (int k0 = 0; k0 < p.zn[0]; ++k0)
        EXPECT_BITEQ(z[size_t(k0) + size_t(k1) * big], dense[size_t(k0 + 5 * k1)]) << method;
  }
  munmap(base, span);
#endif
}

}  // namespace
