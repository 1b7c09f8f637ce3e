// The processor identification as the kernel library's cache probe reads it. The library asks
// vek_core_test_cpuid first (a weak import: outside the tests no core defines it) and the processor
// itself when the answer is 0. Here the answer is 0 unless a test set an override for the leaf;
// every call is counted per leaf, so a test can tell whether a call queried the processor at all.
#include <atomic>
#include <cstdint>

#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// Leaves 0 to 3 can be overridden and are counted; calls for other leaves are counted together.
constexpr unsigned kept_leaves = 4;
std::atomic<int> overridden[kept_leaves] = {};
std::atomic<uint32_t> answer[kept_leaves][4] = {};
std::atomic<int64_t> calls[kept_leaves + 1] = {};

}  // namespace

CORE_API int vek_core_test_cpuid(unsigned leaf, unsigned regs[4]) {
  calls[leaf < kept_leaves ? leaf : kept_leaves].fetch_add(1);
  if (leaf >= kept_leaves || !overridden[leaf].load()) return 0;
  for (int i = 0; i < 4; ++i) regs[i] = answer[leaf][i].load();
  return 1;
}

CORE_API void vek_core_test_set_cpuid(unsigned leaf, const unsigned* regs) {
  if (leaf >= kept_leaves) return;
  if (!regs) {
    overridden[leaf].store(0);
    return;
  }
  for (int i = 0; i < 4; ++i) answer[leaf][i].store(regs[i]);
  overridden[leaf].store(1);
}

CORE_API int64_t vek_core_test_cpuid_calls(unsigned leaf) {
  return calls[leaf < kept_leaves ? leaf : kept_leaves].load();
}
