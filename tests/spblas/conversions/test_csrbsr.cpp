// CSR-BSR in both directions, both integer builds: padding of a 3 x 3 matrix in blocks of 2 in
// both block layouts, blocks in the order first met, later duplicates, count-only and structure
// calls, the status order (1, -1, 2), the work array sized by the block columns used (a matrix
// with more block columns than block rows), the zero test of the way back, and 64-bit block
// positions in the 32-bit build.
#include <sys/mman.h>

#include <cmath>
#include <limits>

#include "conversions_testing.hpp"

namespace {

using namespace conv_testing;

template <class B>
class CsrBsr : public ::testing::Test {};
using Builds = ::testing::Types<ilp64, lp64>;
TYPED_TEST_SUITE(CsrBsr, Builds);

template <class I>
struct bsr_out {
  std::vector<double> values;
  std::vector<I> cols, ptrs, info{-9};
  bsr_out(size_t blocks, size_t stride, size_t block_rows)
      : values(blocks * stride, 7.0), cols(blocks, -5), ptrs(block_rows + 1, -5) {}
};

// 3 x 3, base 1: (0,0)=1 (0,2)=2 (1,1)=3 (2,0)=4 (2,2)=5, row 0 listing column 2 first.
template <class I>
struct three {
  std::vector<I> ia = ints<I>({1, 3, 4, 6});
  std::vector<I> ja = ints<I>({3, 1, 2, 1, 3});
  std::vector<double> a = {2, 1, 3, 4, 5};
};

TYPED_TEST(CsrBsr, ThreeByThreeInBlocksOfTwo) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::bsr();
  three<I> A;
  const I m = 3, lb = 2;
  for (long long c : {0, 1}) {
    SCOPED_TRACE("BSR base " + std::to_string(c));
    const I bs = 4;
    bsr_out<I> out(4, 4, 2);
    auto j = job<I>({0, 1, c, 0, 0, 1});
    vt::NoLeakedBlocks none_live;
    f(j.data(), &m, &lb, &bs, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), out.cols.data(), out.ptrs.data(),
      out.info.data());
    EXPECT_EQ(out.info[0], 0);
    EXPECT_EQ(wide(out.ptrs), (std::vector<long long>{c, c + 2, c + 4}));
    // Block row 0 meets block column 1 first (column 2 of row 0), then 0.
    EXPECT_EQ(std::vector<long long>(out.cols.begin(), out.cols.end()), (std::vector<long long>{c + 1, c, c, c + 1}));
    auto block = [&](int q, int k, int s) { return out.values[q * 4 + (c == 0 ? k * 2 + s : k + s * 2)]; };
    EXPECT_EQ(block(0, 0, 0), 2.0);
    EXPECT_EQ(block(0, 0, 1), 0.0);
    EXPECT_EQ(block(1, 0, 0), 1.0);
    EXPECT_EQ(block(1, 1, 1), 3.0);
    EXPECT_EQ(block(2, 0, 0), 4.0);
    EXPECT_EQ(block(2, 1, 0), 0.0) << "the missing row pads with zeros";
    EXPECT_EQ(block(3, 0, 0), 5.0);
    EXPECT_EQ(block(3, 0, 1), 0.0) << "the column past the matrix pads with zeros";
    // Back with the zeros left out: the nonzero entries row by row, blocks in stored order;
    // rows past m are neither read nor written.
    const I mb = 2;
    std::vector<I> ia(6, -1), ja(16, -1);
    std::vector<double> a(16, -1);
    auto back = job<I>({1, 0, c, 1, 0, 1});
    f(back.data(), &mb, &lb, &bs, a.data(), ja.data(), ia.data(), out.values.data(), out.cols.data(), out.ptrs.data(),
      out.info.data());
    EXPECT_EQ(std::vector<long long>(ia.begin(), ia.begin() + 5), (std::vector<long long>{0, 2, 3, 5, 5}));
    EXPECT_EQ(std::vector<long long>(ja.begin(), ja.begin() + 5), (std::vector<long long>{2, 0, 1, 0, 2}));
    EXPECT_TRUE(same_values(std::vector<double>(a.begin(), a.begin() + 5), A.a));
    // With job[3] = 0 every row gets lb entries per block, and csr_values untouched with job[5] = 0.
    std::vector<double> untouched(16, -1);
    auto all = job<I>({1, 0, c, 0, 0, 0});
    f(all.data(), &mb, &lb, &bs, untouched.data(), ja.data(), ia.data(), out.values.data(), out.cols.data(),
      out.ptrs.data(), out.info.data());
    EXPECT_EQ(std::vector<long long>(ia.begin(), ia.begin() + 5), (std::vector<long long>{0, 4, 8, 12, 16}));
    EXPECT_EQ(untouched, std::vector<double>(16, -1));
  }
}

TYPED_TEST(CsrBsr, ModesAndStatuses) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::bsr();
  three<I> A;
  const I m = 3, lb = 2, bs = 4, bs_short = 3, lb_bad = 0;
  vt::NoLeakedBlocks none_live;
  {  // count-only: the number of blocks in entry 0, nothing else.
    bsr_out<I> out(4, 4, 2);
    auto j = job<I>({0, 1, 0, 0, 0, -1});
    f(j.data(), &m, &lb, &bs, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), out.cols.data(), out.ptrs.data(),
      out.info.data());
    EXPECT_EQ(wide(out.ptrs), (std::vector<long long>{4, -5, -5}));
    EXPECT_EQ(wide(out.cols), std::vector<long long>(4, -5));
    EXPECT_EQ(out.values, std::vector<double>(16, 7.0));
  }
  for (long long mode : {0, -2}) {  // structure only
    bsr_out<I> out(4, 4, 2);
    auto j = job<I>({0, 1, 0, 0, 0, mode});
    f(j.data(), &m, &lb, &bs, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), out.cols.data(), out.ptrs.data(),
      out.info.data());
    EXPECT_EQ(wide(out.ptrs), (std::vector<long long>{0, 2, 4}));
    EXPECT_EQ(out.values, std::vector<double>(16, 7.0));
  }
  struct row {
    const I* lb;
    const I* bs;
    int fail;
    long long status;
    int64_t requests;
  };
  const row table[] = {{&lb_bad, &bs_short, 1, 1, 0}, {&lb, &bs_short, 1, -1, 1}, {&lb, &bs_short, 0, 2, 1},
                       {&lb, &bs, 1, -1, 1}};
  for (const row& r : table) {
    for (long long mode : {1, -1}) {
      bsr_out<I> out(4, 4, 2);
      auto j = job<I>({0, 1, 0, 0, 0, mode});
      const int64_t before = vek_core_test_allocations();
      vek_core_test_fail_allocation(r.fail, 0);
      f(j.data(), &m, r.lb, r.bs, A.a.data(), A.ja.data(), A.ia.data(), out.values.data(), out.cols.data(),
        out.ptrs.data(), out.info.data());
      vek_core_test_fail_allocation(0, 0);
      EXPECT_EQ(out.info[0], r.status);
      EXPECT_EQ(vek_core_test_allocations() - before, r.requests);
      EXPECT_EQ(wide(out.ptrs), std::vector<long long>(3, -5));
      EXPECT_EQ(wide(out.cols), std::vector<long long>(4, -5));
    }
  }
}

TYPED_TEST(CsrBsr, LaterDuplicateWinsAndMoreBlockColumnsThanBlockRows) {
  using I = typename TypeParam::index;
  auto* f = api<double, I>::bsr();
  // 2 x 40, one block row, entries in block columns 19, 0, 19 (duplicate (1, 39)), 7.
  std::vector<I> ia = ints<I>({0, 1, 5});
  std::vector<I> ja = ints<I>({39, 0, 39, 15, 39});
  std::vector<double> a = {1, 2, 3, 4, 5};
  const I m = 2, lb = 2, bs = 4;
  bsr_out<I> out(3, 4, 1);
  auto j = job<I>({0, 0, 0, 0, 0, 1});
  vt::NoLeakedBlocks none_live;
  const int64_t before = vek_core_test_allocations();
  f(j.data(), &m, &lb, &bs, a.data(), ja.data(), ia.data(), out.values.data(), out.cols.data(), out.ptrs.data(),
    out.info.data());
  EXPECT_EQ(out.info[0], 0);
  EXPECT_GE(vek_core_test_allocation_bytes(before + 1), static_cast<int64_t>(20 * sizeof(I)))
      << "one marker per block column used";
  EXPECT_EQ(wide(out.ptrs), (std::vector<long long>{0, 3}));
  EXPECT_EQ(wide(out.cols), (std::vector<long long>{19, 0, 7}));
  EXPECT_EQ(out.values[0 * 4 + 1], 1.0);
  EXPECT_EQ(out.values[0 * 4 + 3], 5.0) << "the later of two entries at (1, 39)";
  EXPECT_EQ(out.values[1 * 4 + 2], 2.0);
  EXPECT_EQ(out.values[2 * 4 + 3], 4.0);
  // Count-only on the same matrix: its list is sized the same way.
  bsr_out<I> count(3, 4, 1);
  auto c = job<I>({0, 0, 0, 0, 0, -1});
  f(c.data(), &m, &lb, &bs, a.data(), ja.data(), ia.data(), count.values.data(), count.cols.data(), count.ptrs.data(),
    count.info.data());
  EXPECT_EQ(count.ptrs[0], 3);
}

// BSR to CSR with the zeros left out: +0, -0, (0, -0) out; NaN, (0, NaN) and 5 kept.
template <class T, class I>
void zero_test() {
  auto* f = api<T, I>::bsr();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<T> block = {vt::make<T>(0.0), vt::make<T>(-0.0, vt::is_complex<T> ? -0.0 : 0.0),
                          vt::is_complex<T> ? vt::make<T>(0.0, nan) : vt::make<T>(nan), vt::make<T>(5.0)};
  std::vector<I> cols = ints<I>({0}), ptrs = ints<I>({0, 1}), ia(3, -1), ja(4, -1), info(1, -9);
  std::vector<T> a(4, vt::make<T>(-1));
  const I m = 1, lb = 2, bs = 4;
  auto j = job<I>({1, 0, 0, 1, 0, 1});
  f(j.data(), &m, &lb, &bs, a.data(), ja.data(), ia.data(), block.data(), cols.data(), ptrs.data(), info.data());
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(wide(ia), (std::vector<long long>{0, 0, 2}));
  EXPECT_TRUE(vt::same_bits(a[0], block[2]));
  EXPECT_TRUE(vt::same_bits(a[1], block[3]));
}

TYPED_TEST(CsrBsr, BackToCsrZeroTest) {
  using I = typename TypeParam::index;
  zero_test<float, I>();
  zero_test<double, I>();
  zero_test<vek_complex8, I>();
  zero_test<vek_complex16, I>();
}

// Block positions k * block_stride past 2^31 elements: the 32-bit build reaches them (the array
// is reserved, not touched, beyond its few written pages).
TYPED_TEST(CsrBsr, BlockPositionsBeyondThirtyTwoBits) {
  using I = typename TypeParam::index;
  if (std::getenv("VEK_EMULATED")) GTEST_SKIP() << "large reservations under emulation";
  const size_t stride = size_t{1} << 30, bytes = 3 * stride * sizeof(float);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "no address space for the reservation";
  auto* f = api<float, I>::bsr();
  float* blocks = static_cast<float*>(p);
  // One block row, three blocks in block columns 0, 1, 2 (row 0 columns 0, 1, 2 with lb = 1).
  std::vector<I> ia = ints<I>({0, 3}), ja = ints<I>({0, 1, 2}), cols(3, -1), ptrs(2, -1), info(1, -9);
  std::vector<float> a = {1, 2, 3};
  const I m = 1, lb = 1, bs = static_cast<I>(stride + 1);
  auto j = job<I>({0, 0, 0, 0, 0, 1});
  f(j.data(), &m, &lb, &bs, a.data(), ja.data(), ia.data(), blocks, cols.data(), ptrs.data(), info.data());
  EXPECT_EQ(info[0], 0);
  EXPECT_EQ(blocks[2 * (stride + 1)], 3.0f);
  std::vector<I> ia2(2, -1), ja2(3, -1);
  std::vector<float> a2(3, -1);
  auto back = job<I>({1, 0, 0, 0, 0, 1});
  f(back.data(), &m, &lb, &bs, a2.data(), ja2.data(), ia2.data(), blocks, cols.data(), ptrs.data(), info.data());
  EXPECT_EQ(a2, a);
  munmap(p, bytes);
}

}  // namespace
