// The copy and zero primitives against glibc's memcpy and memset on one thread, with a STREAM-style
// copy and store sweep of the same bytes measured in the same run as the bandwidth yardstick:
// - in cache, 4 KiB to 256 KiB, aligned and with the source 4 or 3 bytes past a boundary (the
//   joined and the unaligned-load loops): our time over glibc's;
// - beyond the second-level cache, 32 MiB and 256 MiB: bandwidth of each side and ours as a share
//   of the sweep's, under the machine's own cache answer (cached stores) and under an emulated
//   processor that reports a 16 MiB cache (stores that bypass the caches).
// The sides run back to back in rounds (the first side moving round by round); the ratios are the
// medians over the rounds. Ratios above 1 mean ours is faster.
// glibc picks its AVX2 and "rep movsb" variants on a processor that has them, beyond this
// edition's instructions; to compare with its SSE2 variants, run with
//   GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,-AVX512F,-AVX512VL,-ERMS,-FSRM,-AVX_Fast_Unaligned_Load
#include <emmintrin.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_common.hpp"
#include "primitives/ps_copy_zero.hpp"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using bench::i64;
using u8 = std::uint8_t;

// The store-only sweep: n bytes (a multiple of 64) cleared with aligned cached 16-byte stores.
void store_sweep(u8* d, i64 n) {
  const __m128i z = _mm_setzero_si128();
  for (i64 i = 0; i < n; i += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), z);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), z);
  }
}

// An Intel processor reporting a 16 MiB cache (descriptor 0x4D) for the scope.
struct Reports16MiB {
  Reports16MiB() {
    unsigned leaf0[4] = {10, 0, 0, 0};
    std::memcpy(&leaf0[1], "Genu", 4);
    std::memcpy(&leaf0[3], "ineI", 4);
    std::memcpy(&leaf0[2], "ntel", 4);
    const unsigned leaf2[4] = {1, 0, 0x4D, 0};
    vek_core_test_set_cpuid(0, leaf0);
    vek_core_test_set_cpuid(2, leaf2);
  }
  ~Reports16MiB() {
    vek_core_test_set_cpuid(0, nullptr);
    vek_core_test_set_cpuid(2, nullptr);
  }
};

// Seconds of one call of side 0 timed alone (for the turn length).
template <class F>
double seconds_of(F&& f) {
  f();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  auto* copy = reinterpret_cast<decltype(&zq_zorsCopy_8u)>(vek_core_kernel("zq_zorsCopy_8u"));
  auto* zero = reinterpret_cast<decltype(&zq_zorsZero_8u)>(vek_core_kernel("zq_zorsZero_8u"));
  if (!copy || !zero) {
    std::fprintf(stderr, "missing entry\n");
    return 1;
  }
  const i64 largest = i64{256} << 20;
  u8* a = static_cast<u8*>(bench::huge_array(largest + 64));
  u8* b = static_cast<u8*>(bench::huge_array(largest + 64));
  std::memset(a, 0x5A, largest + 64);

  std::printf("in cache: our speed over glibc's (median of paired rounds; above 1 is faster)\n");
  std::printf("%-8s | %8s %8s %8s | %8s\n", "bytes", "copy", "src+4", "src+3", "zero");
  for (i64 n : {i64{4} << 10, i64{16} << 10, i64{64} << 10, i64{256} << 10}) {
    double r[3];
    for (int v = 0; v < 3; ++v) {
      const u8* s = a + (v == 0 ? 0 : v == 1 ? 4 : 3);
      const i64 calls = bench::calls_per_turn(seconds_of([&] { copy(s, b, int(n)); }));
      r[v] = bench::paired_ratios(2, 41, calls, [&](int side) {
        if (side == 0) copy(s, b, int(n));
        else std::memcpy(b, s, size_t(n));
      })[1];
    }
    const i64 calls = bench::calls_per_turn(seconds_of([&] { zero(b, int(n)); }));
    const double z = bench::paired_ratios(2, 41, calls, [&](int side) {
      if (side == 0) zero(b, int(n));
      else std::memset(b, 0, size_t(n));
    })[1];
    std::printf("%-8lld | %8.3f %8.3f %8.3f | %8.3f\n", (long long)n, r[0], r[1], r[2], z);
  }

  std::printf("\nbeyond L2: GB/s of bytes copied or cleared; ours as a share of the sweep\n");
  std::printf("%-8s %-8s | %7s %7s %7s %6s | %7s %7s %7s %6s\n", "bytes", "probe", "copy", "memcpy", "sweep",
              "share", "zero", "memset", "sweep", "share");
  for (int answer = 0; answer < 2; ++answer)
    for (i64 n : {i64{32} << 20, i64{256} << 20}) {
      Reports16MiB* fake = answer ? new Reports16MiB : nullptr;
      const int rounds = n > (i64{64} << 20) ? 7 : 15;
      std::vector<std::vector<double>> t(6);
      for (int r = 0; r < rounds; ++r)
        for (int turn = 0; turn < 6; ++turn) {
          const int side = (turn + r) % 6;
          const auto t0 = std::chrono::steady_clock::now();
          switch (side) {
            case 0: copy(a, b, int(n)); break;
            case 1: std::memcpy(b, a, size_t(n)); break;
            case 2: bw::copy(reinterpret_cast<const double*>(a), reinterpret_cast<double*>(b), n / 8); break;
            case 3: zero(b, int(n)); break;
            case 4: std::memset(b, 0, size_t(n)); break;
            case 5: store_sweep(b, n); break;
          }
          benchmark::ClobberMemory();
          t[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
      double gbs[6];
      for (int s = 0; s < 6; ++s) gbs[s] = double(n) / bench::median(t[s]) * 1e-9;
      std::printf("%-8lld %-8s | %7.2f %7.2f %7.2f %6.3f | %7.2f %7.2f %7.2f %6.3f\n", (long long)n,
                  answer ? "16 MiB" : "machine", gbs[0], gbs[1], gbs[2], gbs[0] / gbs[2], gbs[3], gbs[4], gbs[5],
                  gbs[3] / gbs[5]);
      delete fake;
    }
  return 0;
}
