/*
 * Resolves kernels by name, aborting the test binary on failure, and formats floating-point values
 * for mismatch messages.
 */
#include "vek_test.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace vt {

void* kernel_or_die(const char* name) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    std::abort();
  }
  void* p = vek_core_kernel(name);
  if (!p) {
    std::fprintf(stderr, "kernel %s is not exported by the kernel library\n", name);
    std::abort();
  }
  return p;
}

std::string hex(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  char buf[64];
  // Nine digits identify any finite float, and the bits tell NaN payloads apart: 1.0f gives 1
  // [0x3f800000].
  std::snprintf(buf, sizeof buf, "%.9g [0x%08" PRIx32 "]", static_cast<double>(v), u);
  return buf;
}

std::string hex(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  char buf[64];
  // A double needs 17 digits for that.
  std::snprintf(buf, sizeof buf, "%.17g [0x%016" PRIx64 "]", v, u);
  return buf;
}

}  // namespace vt
