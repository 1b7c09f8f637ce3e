// The operation counts of the power-of-two networks: each network instantiated over a value type
// that counts its additions, products and the constant of every product (a negation is no
// operation), against the counts that define the networks; the vector codelets' networks the same.
#include <gtest/gtest.h>

#include <map>

#include "dft/kernel/fast/cosine_sine_network.hpp"

namespace {

struct tally {
  int adds = 0, products = 0;
  std::map<int, int> by;  // products by constant: j for cos(j*pi/32), 100 + j for sin(j*pi/32)
};
tally counts;

struct counted {
  double v;
  int tag;
  constexpr counted(double x = 0, int t = -1) : v(x), tag(t) {}
};
counted operator+(counted a, counted b) { return ++counts.adds, counted(a.v + b.v); }
counted operator-(counted a, counted b) { return ++counts.adds, counted(a.v - b.v); }
constexpr counted operator-(counted a) { return counted(-a.v, a.tag); }
counted operator*(counted a, counted b) {
  ++counts.products;
  ++counts.by[a.tag >= 0 ? a.tag : b.tag];
  return counted(a.v * b.v);
}

}  // namespace

// cos(pi/4) = sin(pi/4) counts as one constant.
template <> struct vek::dft::fast::octant<counted> {
  static constexpr counted c[9] = {{1, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}};
  static constexpr counted s[9] = {{0, 100}, {0, 101}, {0, 102}, {0, 103}, {0, 104}, {0, 105}, {0, 106}, {0, 107}, {0, 8}};
};

// The vector networks' table in steps of pi/64: j for cos(j*pi/64), 100 + j for sin(j*pi/64).
namespace {
struct counted_sixty_fourths {
  static constexpr counted c[17] = {{1, 0},  {0, 1},  {0, 2},  {0, 3},  {0, 4},  {0, 5},  {0, 6},  {0, 7}, {0, 8},
                                    {0, 9},  {0, 10}, {0, 11}, {0, 12}, {0, 13}, {0, 14}, {0, 15}, {0, 16}};
  static constexpr counted s[17] = {{0, 100}, {0, 101}, {0, 102}, {0, 103}, {0, 104}, {0, 105},
                                    {0, 106}, {0, 107}, {0, 108}, {0, 109}, {0, 110}, {0, 111},
                                    {0, 112}, {0, 113}, {0, 114}, {0, 115}, {0, 16}};
};
}  // namespace
template <> struct vek::dft::fast::eighth<counted> {
  static constexpr int steps = 16;
  static constexpr const counted* c = counted_sixty_fourths::c;
  static constexpr const counted* s = counted_sixty_fourths::s;
};

namespace {

template <int N> tally count() {
  counts = {};
  vek::dft::fast::cplx<counted> x[N], X[N];
  vek::dft::fast::network<vek::dft::fast::cplx<counted>, N>(x, X);
  return counts;
}

TEST(CodeletCounts, FixedNetworks) {
  struct row {
    tally t;
    int adds, products;
  };
  const row rows[] = {{count<2>(), 4, 0}, {count<4>(), 16, 0}, {count<8>(), 52, 4}, {count<16>(), 144, 24},
                      {count<32>(), 372, 84}, {count<64>(), 912, 248}};
  for (const row& r : rows) {
    EXPECT_EQ(r.t.adds, r.adds);
    EXPECT_EQ(r.t.products, r.products);
  }
  const tally t16 = count<16>();
  EXPECT_EQ(t16.by.at(8), 8);
  EXPECT_EQ(t16.by.at(4), 8);
  EXPECT_EQ(t16.by.at(104), 8);
}

TEST(CodeletCounts, SplitRadixConstants) {
  const tally t32 = count<32>(), t64 = count<64>();
  const std::map<int, int> want32 = {{8, 20}, {4, 16}, {104, 16}, {2, 8}, {102, 8}, {6, 8}, {106, 8}};
  EXPECT_EQ(t32.by, want32);
  std::map<int, int> want64 = {{8, 40}, {4, 40}, {104, 40}, {2, 16}, {102, 16}, {6, 16}, {106, 16}};
  for (int j : {1, 3, 5, 7}) want64[j] = 8, want64[100 + j] = 8;
  EXPECT_EQ(t64.by, want64);
}

template <int N> tally count_vector() {
  counts = {};
  vek::dft::fast::cplx<counted> x[N], X[N];
  vek::dft::fast::vector_network<vek::dft::fast::cplx<counted>, N>(x, X);
  return counts;
}

// Sums and differences of complex values and products of a complex value by a real constant, two
// real operations each: 8: 26 and 2; 16: 72 and 12; 32: 188 and 44; 64: 460 and 132; 128: 1100
// and 356.
TEST(CodeletCounts, VectorNetworks) {
  struct row {
    tally t;
    int adds, products;
  };
  const row rows[] = {{count_vector<8>(), 26, 2},     {count_vector<16>(), 72, 12},  {count_vector<32>(), 188, 44},
                      {count_vector<64>(), 460, 132}, {count_vector<128>(), 1100, 356}};
  for (const row& r : rows) {
    EXPECT_EQ(r.t.adds, 2 * r.adds);
    EXPECT_EQ(r.t.products, 2 * r.products);
  }
}

}  // namespace
