// Shared fixtures of the tests: the kernel library reached as the core reaches it (by name
// through the loader), guarded buffers at chosen alignments, bit-exact comparison, and scoped
// controls of the core's answers.
#pragma once

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level1/level1.h"
#include "values.hpp"
#include "serv/kernel/edition.h"
#include "vek/core.h"

// The folder of the expected export lists (with its closing slash), for the programs that compare
// a member list with one. The build gives those programs the source tree's path (VEK_TESTS_DIR):
// __FILE__ would be relative under a compiler cache that rewrites paths below a base folder.
#define VT_EXPECTED_EXPORTS_DIR (std::string(VEK_TESTS_DIR) + "/exports/expected/")

namespace vt {

using i64 = std::int64_t;

// The entry named name in the kernel library, loaded by the core's loader; fails the test
// binary at once when it is missing.
void* kernel_or_die(const char* name);

template <class F>
F* fn(const char* name) {
  return reinterpret_cast<F*>(kernel_or_die(name));
}

// ---- bit-exact comparison ----
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
std::string hex(float v);
std::string hex(double v);
template <class I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
std::string hex(I v) {
  return std::to_string(v);
}
inline std::string hex(const vek_complex8& v) { return "(" + hex(v.re) + ", " + hex(v.im) + ")"; }
inline std::string hex(const vek_complex16& v) { return "(" + hex(v.re) + ", " + hex(v.im) + ")"; }

template <class T>
::testing::AssertionResult bits_equal(const char* ea, const char* eb, const T& a, const T& b) {
  if (same_bits(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ea << " = " << hex(a) << " but " << eb << " = " << hex(b);
}

// ---- guarded buffers ----
// An array of count elements placed offset bytes past a 64-byte boundary, with canary bytes on
// both sides; canaries_intact() tells whether anything outside the array was written.
template <class T>
class Guarded {
 public:
  static constexpr size_t guard = 256;
  Guarded(size_t count, size_t offset = 0) : count_(count), offset_(offset) {
    raw_.resize(guard + offset + count * sizeof(T) + guard + 64);
    uintptr_t base = reinterpret_cast<uintptr_t>(raw_.data());
    uintptr_t aligned = (base + guard + 63) & ~uintptr_t{63};
    begin_ = aligned + offset;
    std::memset(raw_.data(), canary_byte, raw_.size());
  }
  T* data() { return reinterpret_cast<T*>(begin_); }
  const T* data() const { return reinterpret_cast<const T*>(begin_); }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  size_t size() const { return count_; }
  std::vector<T> values() const {
    std::vector<T> v(count_);
    if (count_ != 0) std::memcpy(v.data(), data(), count_ * sizeof(T));
    return v;
  }
  void assign(const std::vector<T>& v) {
    size_t n = std::min(v.size(), count_);
    if (n != 0) std::memcpy(data(), v.data(), n * sizeof(T));
  }
  bool canaries_intact() const {
    const unsigned char* p = raw_.data();
    size_t lo = begin_ - reinterpret_cast<uintptr_t>(p);
    size_t hi = lo + count_ * sizeof(T);
    for (size_t i = 0; i < raw_.size(); ++i)
      if ((i < lo || i >= hi) && p[i] != canary_byte) return false;
    return true;
  }

 private:
  static constexpr unsigned char canary_byte = 0xA5;
  std::vector<unsigned char> raw_;
  size_t count_, offset_;
  uintptr_t begin_ = 0;
};

// While it lives, any access to the fence bytes on either side of a guarded buffer (at most
// Guarded<T>::guard of them) is an error reported by AddressSanitizer: exactly past the array's
// end, and to 8-byte granules before its start (a 16-byte load that begins before the array is
// caught whenever it reaches a granule of its own). Without the sanitizer it does nothing. Check
// the canaries once it is gone: they lie under the poison.
template <class T>
class ReadFence {
 public:
  explicit ReadFence(const Guarded<T>& b, size_t fence = Guarded<T>::guard)
      : lo_(reinterpret_cast<const char*>(b.data()) - fence),
        hi_(reinterpret_cast<const char*>(b.data()) + b.size() * sizeof(T)),
        fence_(fence) {
    ASAN_POISON_MEMORY_REGION(lo_, fence_);
    ASAN_POISON_MEMORY_REGION(hi_, fence_);
  }
  ~ReadFence() {
    ASAN_UNPOISON_MEMORY_REGION(lo_, fence_);
    ASAN_UNPOISON_MEMORY_REGION(hi_, fence_);
  }
  ReadFence(const ReadFence&) = delete;
  ReadFence& operator=(const ReadFence&) = delete;

 private:
  const char* lo_;
  const char* hi_;
  size_t fence_;
};

// ---- values ----
class Rng {
 public:
  explicit Rng(uint64_t seed = 12345) : gen_(seed) {}
  double uniform(double lo = -1.0, double hi = 1.0) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
  template <class T>
  void fill(T* p, size_t n, double lo = -1.0, double hi = 1.0) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<T>(uniform(lo, hi));
  }
  void fill(vek_complex8* p, size_t n, double lo = -1.0, double hi = 1.0) { fill(reinterpret_cast<float*>(p), 2 * n, lo, hi); }
  void fill(vek_complex16* p, size_t n, double lo = -1.0, double hi = 1.0) { fill(reinterpret_cast<double*>(p), 2 * n, lo, hi); }
  std::mt19937_64& engine() { return gen_; }

 private:
  std::mt19937_64 gen_;
};

// ---- core controls ----
// Forces the processor class and the feature answer for the scope.
class ScopedCpu {
 public:
  ScopedCpu(int cpu_class, int haskql) {
    vek_core_test_set_cpu_class(cpu_class);
    vek_core_test_set_haskql(haskql);
  }
  ~ScopedCpu() {
    vek_core_test_set_cpu_class(-1);
    vek_core_test_set_haskql(-1);
  }
};

// Asserts at the end of the scope that every block taken from the core was given back.
class NoLeakedBlocks {
 public:
  NoLeakedBlocks() : before_(vek_core_test_live_blocks()) {}
  ~NoLeakedBlocks() { EXPECT_EQ(vek_core_test_live_blocks(), before_) << "scratch blocks not released"; }

 private:
  int64_t before_;
};

}  // namespace vt

#define EXPECT_BITEQ(a, b) EXPECT_PRED_FORMAT2(::vt::bits_equal, a, b)
#define ASSERT_BITEQ(a, b) ASSERT_PRED_FORMAT2(::vt::bits_equal, a, b)

// The kernel named name, typed from its declaration and found by name as the core finds it.
#define VEK_FN(name) (::vt::fn<decltype(name)>(#name))
