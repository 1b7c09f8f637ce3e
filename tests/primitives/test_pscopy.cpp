// The copy and zero primitives against memcpy and memset, with canaries around every destination:
// every alignment pair of source and destination at lengths 0 to 300, each switching point of the
// kernels (524,288/524,289 bytes for zero, 1,048,575/1,048,576 for copy, the direction rule at
// 160 bytes), both answers of the cache probe (the machine's own, and an emulated processor that
// reports a cache through the core's identification control), sources at offsets 4, 8 and 12 that
// end exactly at their allocation (the sanitizer build catches a read beyond it), and one copy and
// one zero above 2^31 bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "primitives/ps_copy_zero.hpp"
#include "vek_test.hpp"

namespace {

using u8 = std::uint8_t;

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// The processor identification that the cache probe reads, overridden for the scope.
class ScopedIdentity {
 public:
  // A processor with vendor (12 characters) whose leaf 2 reports the four words leaf2.
  ScopedIdentity(const char* vendor, std::vector<unsigned> leaf2) {
    unsigned leaf0[4] = {10, 0, 0, 0};
    std::memcpy(&leaf0[1], vendor, 4);
    std::memcpy(&leaf0[3], vendor + 4, 4);
    std::memcpy(&leaf0[2], vendor + 8, 4);
    vek_core_test_set_cpuid(0, leaf0);
    vek_core_test_set_cpuid(2, leaf2.data());
  }
  ~ScopedIdentity() {
    vek_core_test_set_cpuid(0, nullptr);
    vek_core_test_set_cpuid(2, nullptr);
  }
};

// An Intel processor that reports the one descriptor d in ECX of leaf 2.
struct IntelWith : ScopedIdentity {
  explicit IntelWith(unsigned d) : ScopedIdentity("GenuineIntel", {0x00000001u, 0, d, 0}) {}
};

// Cache probes made so far (each asks leaf 0 first).
int64_t probes() { return vek_core_test_cpuid_calls(0); }

constexpr int64_t kib = 1024, mib = 1024 * 1024;

// ---- the probe ----

TEST(PsCacheProbe, TheMachineAnswersUnknownAndTheEmulatedCore2Duo16MiB) {
  // The machine's own answer: no table descriptor, or no Intel identification; qemu's Core 2 Duo
  // is GenuineIntel with descriptor 0x4D in ECX of leaf 2.
  EXPECT_EQ(vek::ps::largest_cache_bytes(), emulated() ? 16 * mib : 0);
}

TEST(PsCacheProbe, EveryDescriptorOfTheTable) {
  struct group {
    int64_t bytes;
    std::vector<unsigned> descriptors;
  };
  const std::vector<group> table = {
      {24 * mib, {0xEC}},
      {18 * mib, {0xEB}},
      {16 * mib, {0x4D}},
      {12 * mib, {0xEA, 0x4C}},
      {8 * mib, {0xE4, 0xDE, 0x4B, 0x47}},
      {6 * mib, {0x4E, 0x4A}},
      {4 * mib, {0xE3, 0xDD, 0xD8, 0x49, 0x29, 0x46}},
      {3 * mib, {0x48}},
      {2 * mib, {0xE2, 0xDC, 0xD7, 0xD2, 0x25, 0x7D, 0x85, 0x45}},
      {1 * mib, {0xD6, 0xD1, 0x23, 0x87, 0x7C, 0x78, 0x84, 0x44}},
      {512 * kib, {0xD0, 0x22, 0x7B, 0x80, 0x86, 0x3E, 0x7F, 0x83, 0x43}},
  };
  int count = 0;
  for (const auto& g : table)
    for (unsigned d : g.descriptors) {
      ++count;
      // Each byte position of each word that may carry descriptors.
      for (int w = 0; w < 4; ++w)
        for (int b = w == 0 ? 1 : 0; b < 4; ++b) {
          std::vector<unsigned> leaf2 = {1, 0, 0, 0};
          leaf2[w] |= d << (8 * b);
          ScopedIdentity id("GenuineIntel", leaf2);
          // A descriptor of 0x80 or more in the highest byte sets the word's bit 31, which drops it.
          const int64_t want = b == 3 && (d & 0x80) ? 0 : g.bytes;
          EXPECT_EQ(vek::ps::largest_cache_bytes(), want) << std::hex << d << " word " << w << " byte " << b;
        }
    }
  EXPECT_EQ(count, 43);
  // Descriptors outside the table: unknown.
  for (unsigned d : {0x01u, 0x2Cu, 0x30u, 0x42u, 0x7Au, 0xFFu}) {
    IntelWith id(d);
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 0) << std::hex << d;
  }
}

TEST(PsCacheProbe, TheLargestReportedCacheWins) {
  // 0x7D (2 MiB), 0x30, 0x2C beside 0x4D (16 MiB): the Core 2 Duo's own leaf 2.
  ScopedIdentity id("GenuineIntel", {0x00000001u, 0, 0x4Du, 0x002c307du});
  EXPECT_EQ(vek::ps::largest_cache_bytes(), 16 * mib);
  ScopedIdentity id2("GenuineIntel", {0x43000001u, 0x00007D00u, 0x22u, 0x0});
  EXPECT_EQ(vek::ps::largest_cache_bytes(), 2 * mib);
}

TEST(PsCacheProbe, UnknownAnswers) {
  {  // another vendor
    ScopedIdentity id("AuthenticAMD", {1, 0, 0x4D, 0});
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 0);
  }
  {  // an iteration count other than 1
    ScopedIdentity id("GenuineIntel", {2, 0, 0x4D, 0});
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 0);
  }
  {  // the only word with a descriptor has bit 31 set
    ScopedIdentity id("GenuineIntel", {1, 0, 0x8000004Du, 0});
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 0);
  }
  {  // EAX with bit 31 set drops its descriptors too
    ScopedIdentity id("GenuineIntel", {0x80004D01u, 0, 0, 0});
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 0);
  }
  {  // the descriptor in EAX above the iteration count counts
    ScopedIdentity id("GenuineIntel", {0x00004D01u, 0, 0, 0});
    EXPECT_EQ(vek::ps::largest_cache_bytes(), 16 * mib);
  }
}

// ---- the entries' checks ----

TEST(PsCopyZero, PointersBeforeLengthsAndNothingWritten) {
  auto copy8 = VEK_FN(zq_zorsCopy_8u);
  auto copy32 = VEK_FN(zq_zorsCopy_32f);
  auto copy64 = VEK_FN(zq_zorsCopy_64f);
  vt::Guarded<double> src(8), dst(8);
  for (int i = 0; i < 8; ++i) src[i] = i + 1, dst[i] = -1;
  for (int len : {0, -1, INT_MIN, 5}) {
    const int bad_len = len <= 0 ? -6 : 0;
    EXPECT_EQ(copy32(reinterpret_cast<float*>(src.data()), nullptr, len), -8);
    EXPECT_EQ(copy32(nullptr, reinterpret_cast<float*>(dst.data()), len), -8);
    EXPECT_EQ(copy64(nullptr, nullptr, len), -8);
    EXPECT_EQ(copy8(nullptr, reinterpret_cast<u8*>(dst.data()), len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_8u)(nullptr, len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32s)(nullptr, len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32f)(nullptr, len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32fc)(nullptr, len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_64f)(nullptr, len), -8);
    EXPECT_EQ(VEK_FN(zq_zorsZero_64fc)(nullptr, len), -8);
    if (len > 0) continue;
    EXPECT_EQ(copy8(reinterpret_cast<u8*>(src.data()), reinterpret_cast<u8*>(dst.data()), len), bad_len);
    EXPECT_EQ(copy32(reinterpret_cast<float*>(src.data()), reinterpret_cast<float*>(dst.data()), len), bad_len);
    EXPECT_EQ(copy64(src.data(), dst.data(), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_8u)(reinterpret_cast<u8*>(dst.data()), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32s)(reinterpret_cast<int32_t*>(dst.data()), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32f)(reinterpret_cast<float*>(dst.data()), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_32fc)(reinterpret_cast<vek_complex8*>(dst.data()), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_64f)(dst.data(), len), bad_len);
    EXPECT_EQ(VEK_FN(zq_zorsZero_64fc)(reinterpret_cast<vek_complex16*>(dst.data()), len), bad_len);
    // The kernels check nothing; a count below 1 touches nothing.
    EXPECT_EQ(VEK_FN(zq_ownsCopy_8u)(reinterpret_cast<u8*>(src.data()), reinterpret_cast<u8*>(dst.data()), len),
              reinterpret_cast<u8*>(dst.data()));
    EXPECT_EQ(VEK_FN(zq_ownsZero_8u)(reinterpret_cast<u8*>(dst.data()), len), reinterpret_cast<u8*>(dst.data()));
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], -1.0);
  EXPECT_TRUE(dst.canaries_intact());
}

// ---- short and medium lengths at every alignment ----

// A source of len random bytes at offset so and a destination at offset dof filled with a
// pattern; the copy must leave exactly what memcpy leaves.
void expect_copy(const u8* src, u8* dst, size_t len, const char* what) {
  std::vector<u8> want(src, src + len);
  ASSERT_EQ(VEK_FN(zq_ownsCopy_8u)(src, dst, static_cast<int>(len)), dst) << what;
  ASSERT_EQ(std::memcmp(dst, want.data(), len), 0) << what << " length " << len;
}

TEST(PsCopy, EveryAlignmentPairLengths0To300) {
  auto copy = VEK_FN(zq_zorsCopy_8u);
  auto kernel = VEK_FN(zq_ownsCopy_8u);
  vt::Rng rng(7);
  const int step = emulated() ? 7 : 1;
  for (int so = 0; so < 16; ++so)
    for (int dof = 0; dof < 16; ++dof)
      for (int len = 0; len <= 300; len += (len < 80 ? 1 : step)) {
        vt::Guarded<u8> src(static_cast<size_t>(len), static_cast<size_t>(so));
        vt::Guarded<u8> dst(static_cast<size_t>(len), static_cast<size_t>(dof));
        std::vector<u8> want(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) src[i] = static_cast<u8>(rng.engine()()), dst[i] = static_cast<u8>(0x5A ^ i);
        if (len > 0) std::memcpy(want.data(), src.data(), static_cast<size_t>(len));
        if (len == 0) {
          EXPECT_EQ(copy(src.data(), dst.data(), len), -6);
        } else if (len % 2) {
          ASSERT_EQ(copy(src.data(), dst.data(), len), 0);
        } else {
          ASSERT_EQ(kernel(src.data(), dst.data(), len), dst.data());
        }
        ASSERT_EQ(dst.values(), want) << "source offset " << so << " destination offset " << dof << " length " << len;
        ASSERT_TRUE(dst.canaries_intact()) << so << " " << dof << " " << len;
        ASSERT_TRUE(src.canaries_intact());
      }
}

TEST(PsZero, EveryAlignmentLengths0To300) {
  auto zero = VEK_FN(zq_zorsZero_8u);
  auto kernel = VEK_FN(zq_ownsZero_8u);
  for (int off = 0; off < 16; ++off)
    for (int len = 0; len <= 300; ++len) {
      vt::Guarded<u8> dst(static_cast<size_t>(len), static_cast<size_t>(off));
      std::vector<u8> want(static_cast<size_t>(len));
      for (int i = 0; i < len; ++i) dst[i] = static_cast<u8>(1 + i % 251);
      if (len > 0) std::memset(want.data(), 0, want.size());
      if (len == 0)
        EXPECT_EQ(zero(dst.data(), len), -6);
      else if (len % 2)
        ASSERT_EQ(zero(dst.data(), len), 0);
      else
        ASSERT_EQ(kernel(dst.data(), len), dst.data());
      ASSERT_EQ(dst.values(), want) << "offset " << off << " length " << len;
      ASSERT_TRUE(dst.canaries_intact()) << off << " " << len;
    }
}

// The typed entries move length times element size bytes, at every element-aligned offset.
template <class T>
void typed_copy(int (*copy)(const T*, T*, int)) {
  vt::Rng rng(11);
  for (size_t so = 0; so < 16; so += sizeof(T) < 8 ? sizeof(T) : 8)
    for (size_t dof = 0; dof < 16; dof += sizeof(T) < 8 ? sizeof(T) : 8)
      for (int len = 1; len <= 90; ++len) {
        vt::Guarded<T> src(len, so), dst(len, dof);
        for (int i = 0; i < len; ++i) {
          const uint64_t bits = rng.engine()();
          std::memcpy(&src[i], &bits, sizeof(T));
        }
        ASSERT_EQ(copy(src.data(), dst.data(), len), 0);
        ASSERT_EQ(std::memcmp(dst.data(), src.data(), len * sizeof(T)), 0) << so << " " << dof << " " << len;
        ASSERT_TRUE(dst.canaries_intact());
      }
}

TEST(PsCopy, TypedEntries) {
  typed_copy<float>(VEK_FN(zq_zorsCopy_32f));
  typed_copy<double>(VEK_FN(zq_zorsCopy_64f));
}

template <class T>
void typed_zero(int (*zero)(T*, int)) {
  for (size_t off = 0; off < 16; off += 4)
    for (int len = 1; len <= 90; ++len) {
      vt::Guarded<T> dst(len, off);
      std::memset(dst.data(), 0x77, len * sizeof(T));
      std::vector<u8> want(len * sizeof(T), 0);
      ASSERT_EQ(zero(dst.data(), len), 0);
      ASSERT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0) << off << " " << len;
      ASSERT_TRUE(dst.canaries_intact()) << off << " " << len;
    }
}

TEST(PsZero, TypedEntries) {
  typed_zero<int32_t>(VEK_FN(zq_zorsZero_32s));
  typed_zero<float>(VEK_FN(zq_zorsZero_32f));
  typed_zero<vek_complex8>(VEK_FN(zq_zorsZero_32fc));
  typed_zero<double>(VEK_FN(zq_zorsZero_64f));
  typed_zero<vek_complex16>(VEK_FN(zq_zorsZero_64fc));
}

// ---- the direction rule of aligned copies ----

TEST(PsCopy, DirectionByDistanceModulo4096) {
  // Source and destination on 16-byte boundaries, (s - d) mod 4096 from 0 to 4080: 1 to 160 runs
  // forwards, the rest backwards; every distance copies the same bytes. The pair lies in one
  // block so that the distance is exact; the source is 4096 bytes beyond the destination.
  constexpr size_t block = 5 * 4096;
  std::unique_ptr<u8, decltype(&std::free)> mem(static_cast<u8*>(std::aligned_alloc(4096, block)), &std::free);
  vt::Rng rng(3);
  for (size_t r : {0, 16, 144, 160, 176, 2048, 4080}) {
    for (size_t len = 64; len <= 300; ++len) {
      u8* d = mem.get() + 1024;
      const u8* s = d + 4096 + r;
      for (size_t i = 0; i < block; ++i) mem.get()[i] = static_cast<u8>(rng.engine()());
      std::vector<u8> before(mem.get(), mem.get() + block);
      ASSERT_EQ(VEK_FN(zq_ownsCopy_8u)(s, d, static_cast<int>(len)), d);
      std::vector<u8> want = before;
      std::memcpy(want.data() + 1024, before.data() + 1024 + 4096 + r, len);
      ASSERT_TRUE(std::equal(want.begin(), want.end(), mem.get())) << "distance " << r << " length " << len;
    }
  }
  // 161 bytes apart at the same offset past a boundary: the unaligned source loop.
  for (size_t off : {1, 7, 15}) {
    u8* d = mem.get() + 1024 + off;
    const u8* s = d + 4096 + 161;
    for (size_t i = 0; i < block; ++i) mem.get()[i] = static_cast<u8>(rng.engine()());
    std::vector<u8> want(mem.get(), mem.get() + block);
    std::memcpy(want.data() + 1024 + off, want.data() + 1024 + off + 4096 + 161, 300);
    VEK_FN(zq_ownsCopy_8u)(s, d, 300);
    ASSERT_TRUE(std::equal(want.begin(), want.end(), mem.get())) << off;
  }
}

// ---- sources 4, 8 and 12 bytes past a boundary that end where their allocation ends ----

// len bytes at offset off past a 16-byte boundary, the last of them the last of a heap block (so
// the sanitizer build reports any read beyond them).
struct TightSource {
  std::unique_ptr<u8[]> block;
  u8* data;
  TightSource(size_t len, size_t off, vt::Rng& rng) {
    // new[] returns 16-byte-aligned blocks.
    block.reset(new u8[off + len]);
    data = block.get() + off;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, off);
    for (size_t i = 0; i < len; i += 8) {
      const uint64_t bits = rng.engine()();
      std::memcpy(data + i, &bits, std::min<size_t>(8, len - i));
    }
  }
};

TEST(PsCopy, OffsetSourcesReadNothingBeyondTheirLength) {
  vt::Rng rng(5);
  for (size_t off : {4, 8, 12})
    for (size_t len = 64; len <= 200; ++len) {
      TightSource src(len, off, rng);
      vt::Guarded<u8> dst(len, 0);
      expect_copy(src.data, dst.data(), len, "offset source");
      ASSERT_TRUE(dst.canaries_intact()) << off << " " << len;
    }
}

// ---- the switches, under both probe answers ----

// Copies len bytes from a source at offset so to a destination at offset dof and tells how many
// times the processor was queried.
int64_t copy_and_count(size_t len, size_t so, size_t dof, vt::Rng& rng) {
  TightSource src(len, so, rng);
  vt::Guarded<u8> dst(len, dof);
  const int64_t before = probes();
  expect_copy(src.data, dst.data(), len, "large copy");
  const int64_t queried = probes() - before;
  EXPECT_TRUE(dst.canaries_intact()) << len << " " << so << " " << dof;
  return queried;
}

int64_t zero_and_count(size_t len, size_t off) {
  vt::Guarded<u8> dst(len, off);
  std::memset(dst.data(), 0x3C, len);
  const int64_t before = probes();
  EXPECT_EQ(VEK_FN(zq_ownsZero_8u)(dst.data(), static_cast<int>(len)), dst.data());
  const int64_t queried = probes() - before;
  const u8* p = dst.data();
  EXPECT_TRUE(std::all_of(p, p + len, [](u8 b) { return b == 0; })) << len << " " << off;
  EXPECT_TRUE(dst.canaries_intact()) << len << " " << off;
  return queried;
}

// The probe answers: the machine's own (unknown natively, 16 MiB emulated), an Intel processor
// with a 512 KiB cache (streaming from the thresholds on) and one with 16 MiB.
template <class F>
void under_each_answer(F&& f) {
  f("machine");
  {
    IntelWith id(0x43);
    f("512 KiB");
  }
  {
    IntelWith id(0x4D);
    f("16 MiB");
  }
}

TEST(PsZero, QueriesTheProcessorOnlyAbove512KiB) {
  under_each_answer([](const char* answer) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(zero_and_count(524288, 0), 0);
    EXPECT_EQ(zero_and_count(524289, 0), 1);
    // The count that decides is what is left after the head.
    EXPECT_EQ(zero_and_count(524288 + 3, 13), 0);
    EXPECT_EQ(zero_and_count(524288 + 4, 13), 1);
    // Streaming (under a 512 KiB cache) and its tail of 0 to 15 bytes.
    for (size_t tail : {0, 1, 8, 15, 16, 17, 63, 64, 100})
      for (size_t off : {0, 9}) EXPECT_EQ(zero_and_count(600 * 1024 + tail, off), 1);
  });
}

TEST(PsCopy, QueriesTheProcessorOnlyFrom1MiB) {
  vt::Rng rng(9);
  under_each_answer([&](const char* answer) {
    SCOPED_TRACE(answer);
    for (size_t so : {0, 4, 8, 12, 3}) {
      EXPECT_EQ(copy_and_count(1048575, so, 0, rng), 0) << so;
      EXPECT_EQ(copy_and_count(1048576, so, 0, rng), 1) << so;
    }
    // A destination off its boundary: what decides is the count after the head ...
    EXPECT_EQ(copy_and_count(1048576 + 4, 0, 5, rng), 0);
    EXPECT_EQ(copy_and_count(1048576 + 11, 0, 5, rng), 1);
    // ... and a source that the head brings onto a boundary never asks.
    EXPECT_EQ(copy_and_count(3 * 1048576, 5, 5, rng), 0);
    // Whole 256 KiB blocks and remainders of every kind, through the streaming loop under a
    // 512 KiB or 16 MiB cache.
    const std::vector<size_t> rests =
        emulated() ? std::vector<size_t>{0, 17, 262143} : std::vector<size_t>{0, 1, 15, 16, 17, 63, 64, 65, 4097, 262143};
    for (size_t rest : rests)
      for (size_t so : {0, 4, 7})
        EXPECT_EQ(copy_and_count(1048576 + 2 * 262144 + rest, so, 0, rng), 1) << rest << " " << so;
  });
}

TEST(PsCopyZero, StreamingFromTheEmulatedCore2DuoCache) {
  // 16 MiB: zero streams from 16 MiB, copy from 8 MiB; one byte less takes the cached stores.
  IntelWith id(0x4D);
  vt::Rng rng(13);
  for (size_t len : {8 * mib - 1, 8 * mib, 8 * mib + 77}) EXPECT_EQ(copy_and_count(len, 4, 0, rng), 1);
  for (size_t len : {16 * mib - 1, 16 * mib, 16 * mib + 5}) EXPECT_EQ(zero_and_count(len, 0), 1);
}

// ---- above 2^31 bytes ----

// Memory the machine can give now, from /proc/meminfo (0 when unknown).
int64_t available_bytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char text[256];
  long long kb = 0;
  int64_t found = 0;
  while (std::fgets(text, sizeof text, f))
    if (std::sscanf(text, "MemAvailable: %lld kB", &kb) == 1) found = static_cast<int64_t>(kb) * 1024;
  std::fclose(f);
  return found;
}

// A read-only source of bytes bytes whose content repeats every period bytes: one small shared
// block mapped over and over, so that it costs period bytes of memory whatever its length.
class RepeatingSource {
 public:
  RepeatingSource(size_t bytes, size_t period) : span_((bytes + period - 1) / period * period) {
    fd_ = memfd_create("vek_test_source", 0);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(period)) != 0) return;
    void* block = mmap(nullptr, period, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (block == MAP_FAILED) return;
    // Each 8-byte word holds its index within the period, plus a mark in the high bits.
    auto* w = static_cast<uint64_t*>(block);
    for (size_t i = 0; i < period / 8; ++i) w[i] = 0x5A5A000000000000ull | i;
    munmap(block, period);
    void* base = mmap(nullptr, span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<u8*>(base);
    for (size_t at = 0; at < span_; at += period)
      if (mmap(base_ + at, period, PROT_READ, MAP_SHARED | MAP_FIXED, fd_, 0) == MAP_FAILED) {
        munmap(base_, span_);
        base_ = nullptr;
        return;
      }
  }
  ~RepeatingSource() {
    if (base_) munmap(base_, span_);
    if (fd_ >= 0) close(fd_);
  }
  const u8* data() const { return base_; }

 private:
  size_t span_;
  int fd_ = -1;
  u8* base_ = nullptr;
};

TEST(PsCopyZero, ByteCountsAbove2To31) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only in the optimised build";
#endif
  if (emulated()) GTEST_SKIP() << "not under emulation";
  // 3e8 doubles are 2.4e9 bytes, more than an int can count.
  constexpr int len = 300000000;
  constexpr size_t period = size_t{1} << 21;
  const size_t bytes = size_t{len} * sizeof(double);
  if (available_bytes() < static_cast<int64_t>(bytes + (size_t{1} << 29))) GTEST_SKIP() << "not enough memory";
  RepeatingSource src(bytes, period);
  if (!src.data()) GTEST_SKIP() << "cannot map the source";
  void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) GTEST_SKIP() << "cannot map the destination";
  auto* dst = static_cast<double*>(mapped);
  const auto* want = reinterpret_cast<const uint64_t*>(src.data());
  const auto* got = reinterpret_cast<const uint64_t*>(dst);
  {
    // Under a 16 MiB cache, through the streaming loop.
    IntelWith id(0x4D);
    EXPECT_EQ(VEK_FN(zq_zorsCopy_64f)(reinterpret_cast<const double*>(src.data()), dst, len), 0);
  }
  EXPECT_EQ(got[len - 1], want[(len - 1) % (period / 8)]);
  EXPECT_EQ(std::memcmp(dst, src.data(), bytes), 0);
  // Cached stores this time (the machine's answer natively), then the zero.
  std::memset(dst, 0xEE, bytes);
  EXPECT_EQ(VEK_FN(zq_zorsCopy_64f)(reinterpret_cast<const double*>(src.data()), dst, len), 0);
  EXPECT_EQ(std::memcmp(dst, src.data(), bytes), 0);
  EXPECT_EQ(VEK_FN(zq_zorsZero_64f)(dst, len), 0);
  EXPECT_TRUE(std::all_of(got, got + len, [](uint64_t x) { return x == 0; }));
  munmap(mapped, bytes);
}

}  // namespace
