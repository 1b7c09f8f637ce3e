// The aligned row block kernels against the general copies of the same element size, group size
// and direction, bit for bit: data at 0 and 8 modulo 16, every count modulo 8 (0 to 17), strides of
// both parities (dense, and rows with gaps), both arrays placed against a no-access page on either
// side, so any access past the copied elements faults; the data between rows and everything around
// the arrays keep their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "page_guard.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;
using fn = void (*)(void*, const i64*, const i64*, void*);

struct kernel {
  const char* aligned;
  const char* general;
  i64 rows, bytes;
};
const kernel kernels[] = {
    {"vek_dft_qj_dft_row_ccopy_16_r_mod8", "vek_dft_qj_dft_row_ccopy_16", 16, 8},
    {"vek_dft_qj_dft_row_ccopy_8_r_mod8", "vek_dft_qj_dft_row_ccopy_8", 8, 8},
    {"vek_dft_qj_dft_row_ccopy_back_16_rout_mod8", "vek_dft_qj_dft_row_ccopy_back_16", 16, 8},
    {"vek_dft_qj_dft_row_ccopy_back_8_rout_mod8", "vek_dft_qj_dft_row_ccopy_back_8", 8, 8},
    {"vek_dft_qj_dft_row_zcopy_8_r_mod8", "vek_dft_qj_dft_row_zcopy_8", 8, 16},
    {"vek_dft_qj_dft_row_zcopy_4_r_mod8", "vek_dft_qj_dft_row_zcopy_4", 4, 16},
    {"vek_dft_qj_dft_row_zcopy_back_8_rout_mod8", "vek_dft_qj_dft_row_zcopy_back_8", 8, 16},
    {"vek_dft_qj_dft_row_zcopy_back_4_rout_mod8", "vek_dft_qj_dft_row_zcopy_back_4", 4, 16},
};

// A data array of `bytes` bytes and a block of `block_bytes` against a guard page: at the end side
// the data address follows from its size; at the start side it is `off` past the guard.
struct placed {
  vt::PageGuarded<unsigned char> data, block;
  placed(size_t bytes, size_t block_bytes, vt::page_side side, size_t off)
      : data(bytes, side, side == vt::page_side::start ? off : 0), block(block_bytes, side) {}
};

void fill(unsigned char* p, size_t n, unsigned seed) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 29 + seed);
}

TEST(RowBlock, AlignedKernelsEqualTheGeneralCopiesAgainstGuardPages) {
  int data_at_8 = 0, data_at_0 = 0;
  for (const kernel& k : kernels) {
    auto a = reinterpret_cast<fn>(vt::kernel_or_die(k.aligned));
    auto g = reinterpret_cast<fn>(vt::kernel_or_die(k.general));
    for (i64 count = 0; count <= 17; ++count)
      for (i64 stride : {k.rows, k.rows + 1, k.rows + 2, k.rows + 3})
        for (vt::page_side side : vt::page_sides)
          for (size_t off : {size_t{0}, size_t{8}}) {
            if (side == vt::page_side::end && off != 0) continue;  // the size fixes the address
            const i64 elems = count == 0 ? 0 : (count - 1) * stride + k.rows;
            const size_t dbytes = static_cast<size_t>(elems * k.bytes), bbytes = static_cast<size_t>(k.rows * count * k.bytes);
            placed x(dbytes, bbytes, side, off), y(dbytes, bbytes, side, off);
            ASSERT_TRUE(x.data && x.block && y.data && y.block);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(x.block.data()) % 16);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(x.data.data()) % 8);
            if (count > 0) ++(reinterpret_cast<uintptr_t>(x.data.data()) % 16 ? data_at_8 : data_at_0);
            fill(x.data.data(), dbytes, 7);
            fill(y.data.data(), dbytes, 7);
            fill(x.block.data(), bbytes, 101);
            fill(y.block.data(), bbytes, 101);
            a(x.data.data(), &stride, &count, x.block.data());
            g(y.data.data(), &stride, &count, y.block.data());
            SCOPED_TRACE(testing::Message() << k.aligned << " count " << count << " stride " << stride << " data at "
                                            << reinterpret_cast<uintptr_t>(x.data.data()) % 16);
            ASSERT_EQ(x.data.values(), y.data.values());
            ASSERT_EQ(x.block.values(), y.block.values());
            ASSERT_TRUE(x.data.canaries_intact());
            ASSERT_TRUE(x.block.canaries_intact());
          }
  }
  EXPECT_GT(data_at_8, 0);
  EXPECT_GT(data_at_0, 0);
}

// The mapping itself, on the edge case of two rows: count 3, stride 5.
TEST(RowBlock, GeneralTwoRowCopyMapsTheElements) {
  auto g = reinterpret_cast<fn>(vt::kernel_or_die("vek_dft_qj_dft_row_zcopy_2"));
  auto b = reinterpret_cast<fn>(vt::kernel_or_die("vek_dft_qj_dft_row_zcopy_back_2"));
  std::vector<double> data(2 * 12), block(2 * 6, -1.0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i);
  const i64 stride = 5, count = 3;
  g(data.data(), &stride, &count, block.data());
  const int from[6] = {0, 5, 10, 1, 6, 11};
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(block[2 * e], 2.0 * from[e]);
    EXPECT_EQ(block[2 * e + 1], 2.0 * from[e] + 1);
  }
  std::vector<double> back(data.size(), -7.0);
  b(back.data(), &stride, &count, block.data());
  for (size_t e = 0; e < 12; ++e) {
    const bool mapped = e == 0 || e == 5 || e == 10 || e == 1 || e == 6 || e == 11;
    EXPECT_EQ(back[2 * e], mapped ? 2.0 * static_cast<double>(e) : -7.0);
  }
}

}  // namespace
