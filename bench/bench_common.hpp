// What every benchmark program here shares: large arrays on 2 MiB boundaries, the OpenBLAS peer
// opened by full path, the console reporter that keeps the best repetition of each benchmark,
// the paired rounds that call the sides back to back, the groups of sides with the start and the
// run of a program made of them, and the cells of the summary tables.
#pragma once

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vek/core.h"

namespace bench {

using i64 = std::int64_t;

// ---- arrays ----

// An array of the given bytes, zeroed, that starts offset bytes past a 2 MiB boundary, or the
// program ends. Never freed: the arrays live as long as the program.
inline void* huge_array(std::size_t bytes, std::size_t offset = 0) {
  constexpr std::size_t huge = std::size_t(2) << 20;
  bytes = (bytes + offset + huge - 1) / huge * huge;
  void* p = std::aligned_alloc(huge, bytes);
  if (!p) {
    std::fprintf(stderr, "cannot allocate %zu bytes\n", bytes);
    std::exit(1);
  }
  madvise(p, bytes, MADV_HUGEPAGE);  // fewer TLB misses, alike for both sides
  std::memset(p, 0, bytes);
  return static_cast<char*>(p) + offset;
}

// Values in [-1, 1), exact multiples of 2^-23 (so exact in float as in double), different for
// each seed. Every |element| is at most 1, so a sum of k products of them is at most k.
template <class R>
void fill_signed(R* p, i64 count, std::uint32_t seed) {
  for (i64 i = 0; i < count; ++i) {
    std::uint32_t h = std::uint32_t(i) * 2654435761u ^ (seed * 0x9E3779B9u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    p[i] = R(double(h >> 8) * 0x1p-23 - 1.0);
  }
}

// ---- the peer ----

inline constexpr const char* kOpenBlasPath = "/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0";

struct OpenBlas {
  void* lib = nullptr;
  std::string core_name = "?";
  std::string error;  // why it could not be opened
};

// OpenBLAS, held to one thread, or lib null and the reason in error.
inline OpenBlas open_openblas() {
  OpenBlas o;
  o.lib = dlopen(kOpenBlasPath, RTLD_NOW | RTLD_LOCAL);
  if (!o.lib) {
    o.error = std::string("cannot open ") + kOpenBlasPath + ": " + dlerror();
    return o;
  }
  // The environment of the tools/bench*.sh scripts already asks for one thread; this makes sure
  // of it when a program is started by hand.
  if (auto set = reinterpret_cast<void (*)(int)>(dlsym(o.lib, "openblas_set_num_threads"))) set(1);
  if (auto name = reinterpret_cast<char* (*)()>(dlsym(o.lib, "openblas_get_corename"))) o.core_name = name();
  return o;
}

// The header line naming the peer and the environment that steers it.
inline void print_openblas_line(const OpenBlas& o) {
  const char* coretype = std::getenv("OPENBLAS_CORETYPE");
  const char* threads = std::getenv("OPENBLAS_NUM_THREADS");
  std::printf("OpenBLAS %s, core %s (OPENBLAS_CORETYPE=%s, OPENBLAS_NUM_THREADS=%s)\n", kOpenBlasPath,
              o.core_name.c_str(), coretype ? coretype : "unset", threads ? threads : "unset");
}

// ---- rates and the reporter ----

// Counts amount_per_call units of the named counter per second of wall time, scaled by 1e-9
// (GB, GFLOP).
inline void set_rate(benchmark::State& st, const char* counter, double amount_per_call) {
  st.counters[counter] = benchmark::Counter(amount_per_call * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// The console reporter that also keeps, for every benchmark, the best rate of one counter and
// the shortest time per call over its repetitions (the run least disturbed by the rest of the
// machine).
class Collector : public benchmark::ConsoleReporter {
 public:
  Collector(OutputOptions o, const char* counter) : ConsoleReporter(o), counter_(counter) {}
  // Colours on a terminal, plain columns into a file or a pipe.
  static OutputOptions options_for(int fd) { return isatty(fd) ? OO_ColorTabular : OO_Tabular; }

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      auto c = r.counters.find(counter_);
      if (c == r.counters.end()) continue;
      Best& b = best_[r.run_name.function_name];
      b.rate = std::max(b.rate, double(c->second.value));
      const double seconds = r.real_accumulated_time / double(r.iterations);
      b.seconds = b.seconds < 0 ? seconds : std::min(b.seconds, seconds);
    }
  }
  // The best rate of a benchmark, or a negative value when it did not run.
  double rate(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? -1.0 : it->second.rate;
  }
  // The shortest seconds per call, or a negative value.
  double seconds(const std::string& name) const {
    auto it = best_.find(name);
    return it == best_.end() ? -1.0 : it->second.seconds;
  }

 private:
  struct Best {
    double rate = -1;
    double seconds = -1;
  };
  std::string counter_;
  std::map<std::string, Best> best_;
};

// ---- paired rounds ----

inline double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The calls that make one turn of about 50 us for a call of the given seconds (at least one), so
// that a short call is not timed below the clock's resolution.
inline i64 calls_per_turn(double seconds_per_call) {
  return seconds_per_call < 5e-5 ? i64(5e-5 / seconds_per_call) + 1 : 1;
}

// The rounds, odd, that fit a budget of seconds when one round takes round_seconds: lo to hi.
inline int rounds_for(double budget, double round_seconds, int lo, int hi) {
  return int(std::clamp(budget / round_seconds, double(lo), double(hi))) | 1;
}

// Sides 0 to sides-1 called back to back, one turn each per round (a turn is calls calls of
// call(side)), the first turn moving round by round, so that the turns of a round see the same
// state of a shared machine (whose clock and neighbours drift over a run far more than the sides
// differ). Answers, for every side s >= 1, the median over the rounds of its time over side 0's:
// the speed of side 0 relative to side s, above 1 when side 0 is faster. Element 0 is 1.
template <class Call>
std::vector<double> paired_ratios(int sides, int rounds, i64 calls, Call&& call) {
  std::vector<std::vector<double>> ratios(sides);
  std::vector<double> t(sides);
  for (int r = 0; r < rounds; ++r) {
    for (int turn = 0; turn < sides; ++turn) {
      const int side = (turn + r) % sides;
      auto t0 = std::chrono::steady_clock::now();
      for (i64 i = 0; i < calls; ++i) {
        call(side);
        benchmark::ClobberMemory();
      }
      t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    for (int s = 1; s < sides; ++s) ratios[s].push_back(t[s] / t[0]);
  }
  std::vector<double> answer(sides, 1.0);
  for (int s = 1; s < sides; ++s) answer[s] = median(ratios[s]);
  return answer;
}

// ---- groups of sides ----

// One way of doing a group's work (a member at one precision, a peer's routine), and the group of
// sides that do the same work; side 0 is the yardstick the ratios are taken over.
struct side {
  std::string name;
  std::function<void()> call;
};
struct side_group {
  std::string name;
  std::vector<side> sides;
  bool paired = true;  // false: registered for Google Benchmark only, no paired rounds
};

// Every side of every group as a benchmark "group/side", timed in the given unit; iterations > 0
// fixes the iterations (for calls of seconds).
inline void register_groups(std::vector<side_group>& groups, benchmark::TimeUnit unit, int iterations = 0) {
  for (auto& g : groups)
    for (auto& s : g.sides) {
      auto* sp = &s;
      auto* b = benchmark::RegisterBenchmark((g.name + "/" + s.name).c_str(), [sp](benchmark::State& st) {
        for (auto _ : st) sp->call();
      });
      b->Unit(unit);
      if (iterations > 0) b->Iterations(iterations);
    }
}

// The rounds a group's paired timing takes: as many as fit budget seconds, from lo to hi.
struct round_budget {
  double seconds;
  int lo, hi;
};

// For every paired group, the median ratios of each side's time over side 0's, one line a group
// under the heading (what side 0 is); the line flushed, so a long run shows its progress.
inline void print_group_ratios(std::vector<side_group>& groups, const char* heading, round_budget budget,
                               int name_width) {
  std::printf("\nPaired time ratios (median over rounds; each side's time over %s):\n", heading);
  for (auto& g : groups) {
    if (!g.paired) continue;
    auto t0 = std::chrono::steady_clock::now();
    g.sides[0].call();
    double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    i64 calls = calls_per_turn(once);
    int rounds = rounds_for(budget.seconds, once * double(calls) * double(g.sides.size()), budget.lo, budget.hi);
    std::vector<double> r = paired_ratios(int(g.sides.size()), rounds, calls, [&](int s) { g.sides[s].call(); });
    std::printf("  %-*s", name_width, g.name.c_str());
    for (std::size_t s = 1; s < g.sides.size(); ++s) std::printf("  %s %.3f", g.sides[s].name.c_str(), r[s]);
    std::printf("\n");
    std::fflush(stdout);
  }
}

// ---- the program around the groups ----

// Google Benchmark's arguments and the core with the kernel library: false, said on stderr, when
// an argument is not Google Benchmark's or the core cannot load the library.
inline bool start_program(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(*argc, argv)) return false;
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "the core could not load the kernel library\n");
    return false;
  }
  return true;
}

// A kernel of the library by name, and a routine of an opened peer (null when lib is), as F*.
template <class F>
void find(F*& f, const char* name) {
  f = reinterpret_cast<F*>(vek_core_kernel(name));
}
template <class F>
void find(F*& f, void* lib, const char* name) {
  f = lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
}

// Every pointer given found, or a line on stderr naming what (a kernel, a peer) is missing.
template <class... F>
bool all_found(const char* what, F*... f) {
  if (((f != nullptr) && ...)) return true;
  std::fprintf(stderr, "%s is missing\n", what);
  return false;
}

// The run of a program of groups: the sides registered (register_groups), the benchmarks run,
// then the paired ratios (print_group_ratios); answers the program's exit status.
inline int run_groups(std::vector<side_group>& groups, benchmark::TimeUnit unit, const char* heading,
                      round_budget budget, int name_width, int iterations = 0) {
  register_groups(groups, unit, iterations);
  benchmark::RunSpecifiedBenchmarks();
  print_group_ratios(groups, heading, budget, name_width);
  benchmark::Shutdown();
  return 0;
}

// Two sides of one call that rewrites its operand (a triangular multiply or solve on B): rounds of
// one call of each side back to back, the first side alternating, restore(side) putting the
// operand back outside the timed call. Answers the median over the rounds of side 1's time over
// side 0's.
template <class Restore, class Call>
double paired_restored_ratio(int rounds, Restore&& restore, Call&& call) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    double t[2];
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + r) % 2;
      restore(side);
      const auto start = std::chrono::steady_clock::now();
      call(side);
      benchmark::ClobberMemory();
      t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ratios.push_back(t[1] / t[0]);
  }
  return median(ratios);
}

// Registers a timed call that rewrites its operand: prepare() once before the timing, restore()
// with the timer paused before each call; real time in milliseconds, three repetitions (large
// problems one call each). counter and amount as for set_rate.
template <class Prepare, class Restore, class Call>
void register_restored(const std::string& name, bool large, const char* counter, double amount, Prepare prepare,
                       Restore restore, Call call) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
    prepare();
    for (auto _ : st) {
      st.PauseTiming();
      restore();
      st.ResumeTiming();
      call();
      benchmark::ClobberMemory();
    }
    set_rate(st, counter, amount);
  });
  b->UseRealTime()->Unit(benchmark::kMillisecond);
  if (large)
    b->Iterations(1)->Repetitions(3);
  else
    b->MinTime(0.3)->Repetitions(3);
}

// ---- table cells ----

// A value in the format, or "-" for a negative value (not measured).
inline std::string cell(double v, const char* fmt) {
  if (v < 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// A time per call with a unit that keeps three or four digits, or "-".
inline std::string duration(double s) {
  if (s < 0) return "-";
  char b[32];
  if (s < 1e-6)
    std::snprintf(b, sizeof b, "%.1f ns", s * 1e9);
  else if (s < 1e-3)
    std::snprintf(b, sizeof b, "%.2f us", s * 1e6);
  else if (s < 1)
    std::snprintf(b, sizeof b, "%.2f ms", s * 1e3);
  else
    std::snprintf(b, sizeof b, "%.3f s", s);
  return b;
}

}  // namespace bench
