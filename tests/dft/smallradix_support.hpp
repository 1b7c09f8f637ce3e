// Shared by the small-radix kernel tests: the exported tables, a node carrying only the scales,
// one call of a kernel, random inputs and bitwise comparison.
#pragma once

#include <complex>
#include <cstring>
#include <vector>

#include "dft/dft_node.hpp"
#include <gtest/gtest.h>

#include "vek_test.hpp"

namespace srt {

using C = std::complex<double>;

using table_t = const kernel_1d_fn*;
inline table_t table(bool forward) {
  return static_cast<table_t>(vt::kernel_or_die(forward ? "vek_dft_qj_zsmallradix_forward" : "vek_dft_qj_zsmallradix_inverse"));
}

// A node whose only meaningful fields are the two scales.
struct scales {
  dft_node node;
  scales(double f, double b) {
    std::memset(static_cast<void*>(&node), 0, sizeof node);
    node.forward_scale = f;
    node.backward_scale = b;
  }
};

inline std::vector<C> run(int n, bool forward, const std::vector<C>& x, double scale, double other = 1.0) {
  scales s(forward ? scale : other, forward ? other : scale);
  std::vector<C> in = x, out(n, C(-7, -7));
  EXPECT_EQ(table(forward)[n - 2](in.data(), out.data(), &s.node, nullptr), 0);
  return out;
}

inline std::vector<C> random_input(int n, unsigned seed) {
  vt::Rng rng(seed);
  std::vector<C> x(n);
  for (auto& v : x) v = C(rng.uniform(), rng.uniform());
  return x;
}

inline bool same_bits(const C& a, const C& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline ::testing::AssertionResult same_arrays(const std::vector<C>& a, const std::vector<C>& b, int n) {
  for (int j = 0; j < n; ++j)
    if (!same_bits(a[j], b[j]))
      return ::testing::AssertionFailure() << "index " << j << ": (" << a[j].real() << ", " << a[j].imag()
                                           << ") vs (" << b[j].real() << ", " << b[j].imag() << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace srt
