// The copy and zero primitives: the exported entries, the byte cores beneath them, and the
// cache-size probe that decides when their stores bypass the caches.
//
// copy_bytes and zero_bytes take 64-bit byte counts, so a typed entry (and any primitive that
// copies or clears an array) passes length times element size without wrapping it; the exported
// byte kernels zq_ownsCopy_8u and zq_ownsZero_8u keep their int counts and call the same cores.
//
// The probe reads processor identification leaves 0 and 2. Only a processor whose vendor
// identification is "GenuineIntel" and whose leaf 2 lists one of the descriptors of
// table_cache_size has a known size; every other processor gets cached stores at every length.
// Nothing keeps the result: every call that reaches a threshold queries the processor again.
#pragma once

#include <cpuid.h>

#include <cstdint>
#include <cstring>

#include "primitives/ps_common.hpp"

extern "C" {
VEK_API int zq_zorsCopy_8u(const std::uint8_t* src, std::uint8_t* dst, int len);
VEK_API int zq_zorsCopy_32f(const float* src, float* dst, int len);
VEK_API int zq_zorsCopy_64f(const double* src, double* dst, int len);
VEK_API int zq_zorsZero_8u(std::uint8_t* dst, int len);
VEK_API int zq_zorsZero_32s(std::int32_t* dst, int len);
VEK_API int zq_zorsZero_32f(float* dst, int len);
VEK_API int zq_zorsZero_32fc(vek_complex8* dst, int len);
VEK_API int zq_zorsZero_64f(double* dst, int len);
VEK_API int zq_zorsZero_64fc(vek_complex16* dst, int len);
VEK_API std::uint8_t* zq_ownsCopy_8u(const std::uint8_t* src, std::uint8_t* dst, int len);
VEK_API std::uint8_t* zq_ownsZero_8u(std::uint8_t* dst, int len);

// The stand-in core's test control of the processor identification: absent outside the tests (a
// weak import, null then). Nonzero when it filled regs (EAX, EBX, ECX, EDX) for leaf itself.
int vek_core_test_cpuid(unsigned leaf, unsigned regs[4]) __attribute__((weak));
}

namespace vek::ps {

// n bytes from src to dst (no overlap), n >= 0.
void copy_bytes(const void* src, void* dst, std::int64_t n);
// n bytes of dst cleared, n >= 0.
void zero_bytes(void* dst, std::int64_t n);

// Cache descriptors of identification leaf 2 and their size codes, by decreasing size, ended by a
// zero descriptor. A size code c stands for (c >> 4) << ((c & 15) + 18) bytes.
inline constexpr std::uint8_t table_cache_size[] = {
    0xEC, 0xC3,                                                                          // 24 MiB
    0xEB, 0x93,                                                                          // 18 MiB
    0x4D, 0x16,                                                                          // 16 MiB
    0xEA, 0x34, 0x4C, 0x34,                                                              // 12 MiB
    0xE4, 0x15, 0xDE, 0x15, 0x4B, 0x15, 0x47, 0x15,                                      // 8 MiB
    0x4E, 0x33, 0x4A, 0x33,                                                              // 6 MiB
    0xE3, 0x14, 0xDD, 0x14, 0xD8, 0x14, 0x49, 0x14, 0x29, 0x14, 0x46, 0x14,              // 4 MiB
    0x48, 0x32,                                                                          // 3 MiB
    0xE2, 0x13, 0xDC, 0x13, 0xD7, 0x13, 0xD2, 0x13, 0x25, 0x13, 0x7D, 0x13, 0x85, 0x13,  // 2 MiB
    0x45, 0x13,                                                                          //
    0xD6, 0x12, 0xD1, 0x12, 0x23, 0x12, 0x87, 0x12, 0x7C, 0x12, 0x78, 0x12, 0x84, 0x12,  // 1 MiB
    0x44, 0x12,                                                                          //
    0xD0, 0x11, 0x22, 0x11, 0x7B, 0x11, 0x80, 0x11, 0x86, 0x11, 0x3E, 0x11, 0x7F, 0x11,  // 512 KiB
    0x83, 0x11, 0x43, 0x11,                                                              //
    0x00, 0x00};
static_assert(sizeof table_cache_size == 2 * 43 + 2);

// One identification leaf: the core's test control when it answers, the processor otherwise.
inline void identify(unsigned leaf, unsigned regs[4]) {
  if (vek_core_test_cpuid && vek_core_test_cpuid(leaf, regs)) return;
  __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
}

// The size in bytes of the largest cache that leaf 2 reports, 0 when unknown.
inline std::int64_t largest_cache_bytes() {
  unsigned r[4];
  identify(0, r);
  // The vendor identification is EBX, EDX, ECX in that order.
  char vendor[12];
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  // Leaf 2 must exist before it is read: a processor answers a leaf above its highest with
  // another leaf's words.
  if (std::memcmp(vendor, "GenuineIntel", 12) != 0 || r[0] < 2) return 0;
  identify(2, r);
  if ((r[0] & 0xFF) != 1) return 0;
  // Descriptor bytes: every byte of the words whose bit 31 is clear, but the iteration count in the
  // lowest byte of EAX.
  std::uint8_t bytes[16];
  int count = 0;
  for (int w = 0; w < 4; ++w) {
    if (r[w] & 0x80000000u) continue;
    for (int b = w == 0 ? 1 : 0; b < 4; ++b) bytes[count++] = static_cast<std::uint8_t>(r[w] >> (8 * b));
  }
  for (const std::uint8_t* e = table_cache_size; e[0] != 0; e += 2) {
    for (int i = 0; i < count; ++i)
      if (bytes[i] == e[0]) return static_cast<std::int64_t>(e[1] >> 4) << ((e[1] & 15) + 18);
  }
  return 0;
}

}  // namespace vek::ps
