// Level-1 kernels of our library against OpenBLAS, single-threaded, on unit-stride vectors of
// 1K elements (in L1), 32K (in L2) and 4M and 16M (beyond the caches), with STREAM-style sweeps
// measured in the same run as the bandwidth yardstick. Every benchmark reports GB/s, counted as
// the kernel's compulsory traffic (axpy reads x and reads and writes y: 3*n*sizeof bytes), and the
// run ends with a table: kernel, size, ours, OpenBLAS, their ratio and the share of the STREAM
// figure of the same access pattern.
//
// Our kernels are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path. Kernels that our library does not export yet are skipped and listed.
// Before timing, each kernel is run once on both sides on the same inputs and the results are
// compared, so that a benchmark never times a call that computes something else.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.hpp"
#include "level1_kernels.hpp"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

struct Size {
  i64 n;
  const char* label;
  bool beyond_cache;  // the sizes whose ratios and STREAM shares are the target
};
constexpr Size kSizes[] = {
    {i64(1) << 10, "1K", false},
    {i64(1) << 15, "32K", false},
    {i64(1) << 22, "4M", true},
    {i64(1) << 24, "16M", true},
};
constexpr i64 kMaxElemBytes = 16;
constexpr i64 kClassicDoubles = i64(1) << 24;  // 128 MiB per array: four times the last-level cache
constexpr std::size_t kSecondOffset = 33 * 64;  // where y starts past its 2 MiB boundary

// ---- vectors ----

// The vectors, allocated and touched once: a pair of arrays of doubles and a pair of floats,
// each big enough for the largest vector of its precision (16M complex elements), and a third
// array of doubles for the classic STREAM pair. Every operation's scalars keep the values bounded
// and normal however often it is repeated (axpby and copy pull y towards x, rot and the -1 or
// unit-modulus scalings keep norms, axpy adds 2^-20 x), so a pair is filled only when a benchmark
// needs more of it than has been filled before.
struct Pair {
  void* x = nullptr;
  void* y = nullptr;
  i64 filled_parts = 0;
};
struct Pool {
  Pair doubles, floats;
  void* z = nullptr;
} pool;

// Values in [0.5, 1.5): positive, well scaled, never special, different for each seed.
void fill(void* p, i64 parts, bool single, std::uint32_t seed) {
  for (i64 i = 0; i < parts; ++i) {
    std::uint32_t h = std::uint32_t(i) * 2654435761u ^ (seed * 0x9E3779B9u);
    double v = 0.5 + double(h >> 12) * 0x1p-20;
    if (single) static_cast<float*>(p)[i] = float(v);
    else static_cast<double*>(p)[i] = v;
  }
}

// The pair of the given precision, its first parts filled.
const Pair& prepare(i64 parts, bool single) {
  Pair& p = single ? pool.floats : pool.doubles;
  if (parts > p.filled_parts) {
    fill(p.x, parts, single, 1);
    fill(p.y, parts, single, 2);
    p.filled_parts = parts;
  }
  return p;
}

i64 parts_of(const l1::Kernel& k, i64 n) { return n * k.elem_bytes / (k.single ? 4 : 8); }

// ---- the peers ----

struct Peers {
  bench::OpenBlas openblas;
  bool ours_loaded = false;
  std::string ours_error;
} peers;

void open_peers() {
  peers.ours_loaded = vek_core_load(nullptr) == 0;
  if (!peers.ours_loaded) peers.ours_error = vek_core_last_error();
  peers.openblas = bench::open_openblas();
  if (!peers.openblas.lib) std::fprintf(stderr, "%s\n", peers.openblas.error.c_str());
}

void* ours_of(const l1::Kernel& k) { return peers.ours_loaded ? vek_core_kernel(k.ours) : nullptr; }
void* peer_of(const l1::Kernel& k) { return peers.openblas.lib ? dlsym(peers.openblas.lib, k.peer) : nullptr; }

// ---- agreement check ----

bool agree(double a, double b, bool single) {
  const double tol = single ? 1e-4 : 1e-11;
  if (a == b) return true;
  return std::fabs(a - b) <= tol * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// Equal values, and equal vectors element by element, within the rounding of a changed order.
std::string compare(const l1::Kernel& k, l1::Value va, l1::Value vb, const void* xa, const void* xb,
                    const void* ya, const void* yb, i64 parts) {
  char msg[160];
  if (k.index ? va.re != vb.re : !agree(va.re, vb.re, k.single) || !agree(va.im, vb.im, k.single)) {
    std::snprintf(msg, sizeof msg, "value (%.17g, %.17g) vs OpenBLAS (%.17g, %.17g)", va.re, va.im, vb.re, vb.im);
    return msg;
  }
  for (int v = 0; v < 2; ++v) {
    const void* a = v ? ya : xa;
    const void* b = v ? yb : xb;
    for (i64 i = 0; i < parts; ++i) {
      double ea = k.single ? double(static_cast<const float*>(a)[i]) : static_cast<const double*>(a)[i];
      double eb = k.single ? double(static_cast<const float*>(b)[i]) : static_cast<const double*>(b)[i];
      if (!agree(ea, eb, k.single)) {
        std::snprintf(msg, sizeof msg, "%c part %lld: %.17g vs OpenBLAS %.17g", v ? 'y' : 'x', (long long)i, ea, eb);
        return msg;
      }
    }
  }
  return {};
}

// Runs the kernel once on each side on equal inputs of an odd length (so that every tail runs)
// and compares the value and both vectors. Answers an empty string when they agree.
std::string check(const l1::Kernel& k, void* ours, void* peer) {
  const i64 n = 1003;
  const i64 parts = parts_of(k, n);
  const std::size_t bytes = std::size_t(n * k.elem_bytes);
  std::vector<void*> v(4);
  for (void*& p : v) p = std::malloc(bytes);
  void *xa = v[0], *ya = v[1], *xb = v[2], *yb = v[3];
  fill(xa, parts, k.single, 1);
  fill(ya, parts, k.single, 2);
  std::memcpy(xb, xa, bytes);
  std::memcpy(yb, ya, bytes);
  l1::Value va = k.run_ours(ours, n, xa, ya);
  l1::Value vb = k.run_peer(peer, n, xb, yb);
  std::string verdict = compare(k, va, vb, xa, xb, ya, yb, parts);
  for (void* p : v) std::free(p);
  return verdict;
}

// ---- benchmarks ----

constexpr const char* kRate = "GB";  // shown as GB per second

void set_rate(benchmark::State& st, double bytes_per_call) { bench::set_rate(st, kRate, bytes_per_call); }

std::string kernel_name(const l1::Kernel& k, const Size& s, bool ours) {
  return std::string(k.label) + "/" + s.label + (ours ? "/ours" : "/openblas");
}

std::string mib(i64 bytes) { return std::to_string(bytes >> 20) + "MiB"; }

std::string stream_name(bw::Pattern p, i64 bytes) { return std::string("stream/") + bw::name(p) + "/" + mib(bytes); }

void register_kernel(const l1::Kernel& k, const Size& s, bool ours, void* fn) {
  const std::string name = kernel_name(k, s, ours);
  const i64 n = s.n;
  const l1::Invoke run = ours ? k.run_ours : k.run_peer;
  const double bytes = double(bw::sweeps(k.pattern)) * double(n) * k.elem_bytes;
  benchmark::RegisterBenchmark(name.c_str(), [&k, n, run, fn, bytes](benchmark::State& st) {
    const Pair& v = prepare(parts_of(k, n), k.single);
    for (auto _ : st) {
      l1::Value r = run(fn, n, v.x, v.y);
      benchmark::DoNotOptimize(r);
      benchmark::ClobberMemory();
    }
    set_rate(st, bytes);
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// One STREAM-style sweep of pattern p over m doubles of the double pair.
void sweep(bw::Pattern p, i64 m) {
  const Pair& v = prepare(m, false);
  auto* a = static_cast<double*>(v.x);
  auto* b = static_cast<double*>(v.y);
  switch (p) {
    case bw::Pattern::read1: benchmark::DoNotOptimize(bw::read1(a, m)); break;
    case bw::Pattern::read2: benchmark::DoNotOptimize(bw::read2(a, b, m)); break;
    case bw::Pattern::copy: bw::copy(a, b, m); break;
    case bw::Pattern::scale: bw::scale(-1.0, a, m); break;
    case bw::Pattern::update: bw::update(0x1p-20, a, b, m); break;
    case bw::Pattern::swap: bw::swap(a, b, m); break;
  }
  benchmark::ClobberMemory();
}

// The STREAM-style sweep of pattern p over vectors of the given bytes.
void register_stream(bw::Pattern p, i64 bytes) {
  const i64 m = bytes / 8;
  const double moved = double(bw::sweeps(p)) * double(bytes);
  benchmark::RegisterBenchmark(stream_name(p, bytes).c_str(), [p, m, moved](benchmark::State& st) {
    prepare(m, false);
    for (auto _ : st) sweep(p, m);
    set_rate(st, moved);
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// The classic STREAM copy and triad on three separate arrays, counted as STREAM counts them
// (16 and 24 bytes per element, write-allocate traffic not counted).
void register_classic() {
  // Kept opaque to the compiler, like the lengths of every other sweep.
  i64 m = kClassicDoubles;
  benchmark::DoNotOptimize(m);
  benchmark::RegisterBenchmark("stream/classic-copy/16M", [m](benchmark::State& st) {
    const Pair& v = prepare(m, false);
    auto* a = static_cast<double*>(v.x);
    auto* c = static_cast<double*>(pool.z);
    for (auto _ : st) {
      bw::copy(a, c, m);
      benchmark::ClobberMemory();
    }
    set_rate(st, 16.0 * double(m));
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("stream/classic-triad/16M", [m](benchmark::State& st) {
    const Pair& v = prepare(m, false);
    auto* a = static_cast<double*>(v.x);
    auto* b = static_cast<double*>(v.y);
    auto* c = static_cast<double*>(pool.z);
    fill(c, m, false, 3);  // z serves only the classic pair
    for (auto _ : st) {
      bw::triad(a, b, c, 3.0, m);
      benchmark::ClobberMemory();
    }
    set_rate(st, 24.0 * double(m));
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// ---- results ----

// The reporter keeps the best GB/s of every benchmark over its repetitions.
using Collector = bench::Collector;

// Paired speed ratios of ours at one size, 0 where not measured.
struct Paired {
  double peer = 0;    // ours / OpenBLAS
  double stream = 0;  // ours / the STREAM-style sweep of the kernel's pattern
};

struct Status {
  void* ours = nullptr;
  void* peer = nullptr;
  std::string disagreement;
  Paired paired[std::size(kSizes)];
};

// Ours, OpenBLAS and the STREAM-style sweep of the same pattern and bytes, called back to back,
// one call each per round, the first turn moving round by round, so that the calls of a round
// see the same state of a shared machine. Answers the medians over the rounds of ours' speed
// relative to the other two (the sweep moves the same bytes, so a ratio of times is a ratio of
// bandwidths).
Paired paired_ratios(const l1::Kernel& k, i64 n, void* ours, void* peer, int rounds) {
  const Pair& v = prepare(parts_of(k, n), k.single);
  const i64 m = n * k.elem_bytes / 8;
  prepare(m, false);  // the sweep's doubles, filled before any timing
  // Sides: 0 ours, 1 OpenBLAS, 2 the sweep.
  const std::vector<double> r = bench::paired_ratios(3, rounds, 1, [&](int side) {
    if (side == 2) {
      sweep(k.pattern, m);
    } else {
      l1::Value val = side == 0 ? k.run_ours(ours, n, v.x, v.y) : k.run_peer(peer, n, v.x, v.y);
      benchmark::DoNotOptimize(val);
    }
  });
  return {r[1], r[2]};
}

// The paired ratios at the beyond-cache sizes, for the kernels whose benchmarks both ran.
void measure_paired(const Collector& c, std::vector<Status>& status, int rounds) {
  for (std::size_t i = 0; i < status.size(); ++i)
    for (std::size_t j = 0; j < std::size(kSizes); ++j) {
      const l1::Kernel& k = l1::kernels[i];
      const Size& s = kSizes[j];
      if (!s.beyond_cache || c.rate(kernel_name(k, s, true)) < 0 || c.rate(kernel_name(k, s, false)) < 0) continue;
      status[i].paired[j] = paired_ratios(k, s.n, status[i].ours, status[i].peer, rounds);
    }
}

void print_summary(const Collector& c, const std::vector<Status>& status, int rounds) {
  std::printf("\n== Level-1 kernels, one thread, unit stride, 64-byte-aligned vectors\n");
  std::printf("GB/s: compulsory bytes of one call / wall time (1 GB = 1e9 bytes), best of the repetitions.\n");
  bench::print_openblas_line(peers.openblas);
  std::printf("Ours: %s\n", peers.ours_loaded ? vek_core_library_path() : ("not loaded: " + peers.ours_error).c_str());
  // What the processor-variant entries (zaxpy, zdotc, zscal) choose on this machine.
  const bool vyr = vek_serv_cpu_detect() == 2 && vek_serv_cpuhaskql() != 0;
  std::printf("Double-complex entries run their %s builds here (processor class %d, feature query %d).\n",
              vyr ? "_vyr" : "_wep", vek_serv_cpu_detect(), vek_serv_cpuhaskql());
  std::printf("STREAM (SSE2, ordinary stores, 128 MiB arrays): copy %s GB/s, triad %s GB/s\n",
              cell(c.rate("stream/classic-copy/16M"), "%.1f").c_str(),
              cell(c.rate("stream/classic-triad/16M"), "%.1f").c_str());
  std::printf("ours/OpenBLAS: ratio of the two GB/s columns (each the best of its repetitions).\n");
  std::printf("paired, %% of STREAM: ours against OpenBLAS and against the STREAM-style sweep of the same\n");
  std::printf("  pattern over vectors of the same bytes, called back to back in each of %d rounds; the\n", rounds);
  std::printf("  median of the rounds' speed ratios (beyond-cache sizes; steadier on a busy machine).\n");
  std::printf("  Sweeps: read1 sum x; read2 x.y; copy y=x; scale x*=s; update y+=s*x; swap x,y=y,x.\n");
  std::printf("Flags: '<' paired ratio below 0.95, '!' below 90%% of STREAM.\n\n");
  std::printf("%-7s %-4s %10s %14s %14s %7s  %-14s %9s %12s  %s\n", "kernel", "size", "ours GB/s", "OpenBLAS GB/s",
              "ours/OpenBLAS", "paired", "STREAM pattern", "ref GB/s", "% of STREAM", "flags");
  for (std::size_t i = 0; i < std::size(l1::kernels); ++i) {
    const l1::Kernel& k = l1::kernels[i];
    for (std::size_t j = 0; j < std::size(kSizes); ++j) {
      const Size& s = kSizes[j];
      double ours = c.rate(kernel_name(k, s, true));
      double peer = c.rate(kernel_name(k, s, false));
      double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
      const Paired& p = status[i].paired[j];
      double paired = p.peer > 0 ? p.peer : -1;
      double share = p.stream > 0 ? 100.0 * p.stream : -1;
      const i64 vbytes = s.n * k.elem_bytes;
      double ref = s.beyond_cache ? c.rate(stream_name(k.pattern, vbytes)) : -1;
      std::string flags;
      if (paired > 0 && paired < 0.95) flags += '<';
      if (share > 0 && share < 90) flags += '!';
      std::string pattern = s.beyond_cache ? std::string(bw::name(k.pattern)) + " " + mib(vbytes) : "-";
      std::printf("%-7s %-4s %10s %14s %14s %7s  %-14s %9s %12s  %s\n", k.label, s.label,
                  status[i].ours ? cell(ours, "%.2f").c_str() : "skipped", cell(peer, "%.2f").c_str(),
                  cell(ratio, "%.3f").c_str(), cell(paired, "%.3f").c_str(), pattern.c_str(),
                  cell(ref, "%.2f").c_str(), cell(share, "%.1f").c_str(), flags.c_str());
    }
  }
  bool any = false;
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (status[i].ours) continue;
    std::printf("%s %s", any ? "," : "\nskipped (not exported by our library):", l1::kernels[i].ours);
    any = true;
  }
  if (any) std::printf("\n");
  any = false;
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (status[i].disagreement.empty()) continue;
    if (!any) std::printf("\nDISAGREEMENT with OpenBLAS (these timings measure a wrong result):\n");
    std::printf("  %s: %s\n", l1::kernels[i].label, status[i].disagreement.c_str());
    any = true;
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  open_peers();
  std::vector<Status> status(std::size(l1::kernels));
  for (std::size_t i = 0; i < status.size(); ++i) {
    status[i].ours = ours_of(l1::kernels[i]);
    status[i].peer = peer_of(l1::kernels[i]);
    if (status[i].ours && status[i].peer) status[i].disagreement = check(l1::kernels[i], status[i].ours, status[i].peer);
  }

  const i64 longest = kSizes[std::size(kSizes) - 1].n;
  const auto doubles = std::size_t(std::max(longest * kMaxElemBytes, kClassicDoubles * 8));
  const auto floats = std::size_t(longest * kMaxElemBytes / 2);
  // x on a 2 MiB boundary, y and z 64-byte aligned but at other offsets within a page, so that
  // element i of one array and of another do not share their low address bits.
  pool.doubles = {bench::huge_array(doubles, 0), bench::huge_array(doubles, kSecondOffset)};
  pool.floats = {bench::huge_array(floats, 0), bench::huge_array(floats, kSecondOffset)};
  pool.z = bench::huge_array(std::size_t(kClassicDoubles * 8), 2 * kSecondOffset);

  // The yardsticks first: the classic STREAM pair, then one sweep per pattern and vector size
  // that a beyond-cache kernel benchmark needs.
  register_classic();
  std::set<std::pair<int, i64>> sweeps;
  for (const l1::Kernel& k : l1::kernels)
    for (const Size& s : kSizes)
      if (s.beyond_cache && sweeps.insert({int(k.pattern), s.n * k.elem_bytes}).second)
        register_stream(k.pattern, s.n * k.elem_bytes);
  // Ours and OpenBLAS side by side for every kernel and size.
  for (std::size_t i = 0; i < status.size(); ++i)
    for (const Size& s : kSizes) {
      if (status[i].ours) register_kernel(l1::kernels[i], s, true, status[i].ours);
      if (status[i].peer) register_kernel(l1::kernels[i], s, false, status[i].peer);
    }

  Collector reporter(Collector::options_for(STDOUT_FILENO), kRate);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  constexpr int kRounds = 51;
  measure_paired(reporter, status, kRounds);
  print_summary(reporter, status, kRounds);
  benchmark::Shutdown();
  return 0;
}
