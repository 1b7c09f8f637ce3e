// DGEMM of our library against OpenBLAS, single-threaded, C := alpha*A*B + beta*C with both
// operands as stored ('N', 'N'), with the processor's SSE2 multiply-add peak measured in the
// same run as the yardstick. Shapes: square n = 500, 1000, 2000 and 4000 (4000 timed once), two
// panels (a rank-256 update 2000 x 2000 x 256 and a narrow 2000 x 64 x 2000 product), and small
// cubes m = n = k = 2, 4, 7, 10, where the time of one call is what matters. Every benchmark
// reports GFLOP/s counted as 2*m*n*k floating-point operations per call (1 GFLOP = 1e9), and the
// run ends with a table: shape, ours, OpenBLAS, their ratio and ours as a share of the peak.
//
// beta is 1 throughout (the update of a blocked factorisation, and the only beta with which the
// small cubes take the small-matrix road), alpha 0.75 (a scalar that packing has to apply).
//
// Our DGEMM is found by name through the core's loader, as the core finds it; OpenBLAS is opened
// by full path (32-bit integers). Before the first timing of a shape both sides compute it from
// equal inputs and the results are compared element by element against a rounding-error bound,
// so a benchmark never times a call that computes something else (the largest square, timed
// once, is compared after its timed calls instead).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <emmintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

constexpr const char* kOpenBlasPath = "/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0";
constexpr const char* kOursName = "vek_blas_qj_xdgemm";

using OursFn = decltype(vek_blas_qj_xdgemm);
// OpenBLAS's Fortran dgemm_: 32-bit integers, and the two hidden lengths of the option characters.
using PeerFn = void(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                    const int*, const double*, const int*, const double*, double*, const int*, std::size_t,
                    std::size_t);

constexpr double kAlpha = 0.75;
constexpr double kBeta = 1.0;

struct Shape {
  const char* label;  // shown in the table
  const char* key;    // part of the benchmark name
  i64 m, n, k;
  bool small;  // timed per call in nanoseconds; repetitions from the command line
  bool once;   // timed by one call on each side and checked after it
};
constexpr Shape kShapes[] = {
    {"square 500", "500x500x500", 500, 500, 500, false, false},
    {"square 1000", "1000x1000x1000", 1000, 1000, 1000, false, false},
    {"square 2000", "2000x2000x2000", 2000, 2000, 2000, false, false},
    {"square 4000", "4000x4000x4000", 4000, 4000, 4000, false, true},
    {"panel k=256", "2000x2000x256", 2000, 2000, 256, false, false},
    {"panel n=64", "2000x64x2000", 2000, 64, 2000, false, false},
    {"small 2", "2x2x2", 2, 2, 2, true, false},
    {"small 4", "4x4x4", 4, 4, 4, true, false},
    {"small 7", "7x7x7", 7, 7, 7, true, false},
    {"small 10", "10x10x10", 10, 10, 10, true, false},
};
constexpr std::size_t kShapeCount = std::size(kShapes);
// The large shapes: each repetition runs for at least this long, and this many repetitions.
constexpr double kLargeMinTime = 0.3;
constexpr int kLargeRepetitions = 3;

double flops(const Shape& s) { return 2.0 * double(s.m) * double(s.n) * double(s.k); }

// ---- matrices ----

// An array of doubles on a 2 MiB boundary, zeroed, or the program ends.
double* big_array(i64 count) {
  constexpr std::size_t huge = std::size_t(2) << 20;
  const std::size_t bytes = (std::size_t(count) * 8 + huge - 1) / huge * huge;
  void* p = std::aligned_alloc(huge, bytes);
  if (!p) {
    std::fprintf(stderr, "cannot allocate %zu bytes\n", bytes);
    std::exit(1);
  }
  madvise(p, bytes, MADV_HUGEPAGE);  // fewer TLB misses, alike for both sides
  std::memset(p, 0, bytes);
  return static_cast<double*>(p);
}

// Values in [-1, 1), exact multiples of 2^-23, different for each seed: |a| and |b| are at most 1,
// so no element of |A|*|B| exceeds k.
void fill(double* p, i64 count, std::uint32_t seed) {
  for (i64 i = 0; i < count; ++i) {
    std::uint32_t h = std::uint32_t(i) * 2654435761u ^ (seed * 0x9E3779B9u);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    p[i] = double(h >> 8) * 0x1p-23 - 1.0;
  }
}

// A, B and the starting C are shared by all shapes (column-major, leading dimensions m, k and m:
// each shape uses the first elements of the arrays); each shape has a C of its own on each side.
struct Pool {
  double* a = nullptr;
  double* b = nullptr;
  double* c0 = nullptr;
  double* c[kShapeCount][2] = {};  // [shape][0 ours, 1 OpenBLAS]
} pool;

void make_pool() {
  i64 mk = 0, kn = 0, mn = 0;
  for (const Shape& s : kShapes) {
    mk = std::max(mk, s.m * s.k);
    kn = std::max(kn, s.k * s.n);
    mn = std::max(mn, s.m * s.n);
  }
  pool.a = big_array(mk);
  pool.b = big_array(kn);
  pool.c0 = big_array(mn);
  fill(pool.a, mk, 1);
  fill(pool.b, kn, 2);
  fill(pool.c0, mn, 3);
  for (std::size_t i = 0; i < kShapeCount; ++i)
    for (double*& c : pool.c[i]) c = big_array(kShapes[i].m * kShapes[i].n);
}

void reset_c(std::size_t shape, int side) {
  const Shape& s = kShapes[shape];
  std::memcpy(pool.c[shape][side], pool.c0, std::size_t(s.m * s.n) * 8);
}

// ---- the peers ----

struct Peers {
  OursFn* ours = nullptr;
  PeerFn* openblas = nullptr;
  std::string core_name = "?";
  std::string missing;  // why a side is absent
} peers;

void open_peers() {
  if (vek_core_load(nullptr) != 0) {
    peers.missing += std::string("ours: the core could not load the kernel library: ") + vek_core_last_error() + "\n";
  } else {
    peers.ours = reinterpret_cast<OursFn*>(vek_core_kernel(kOursName));
    if (!peers.ours) peers.missing += std::string("ours: ") + kOursName + " is not exported\n";
  }
  void* lib = dlopen(kOpenBlasPath, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    peers.missing += std::string("OpenBLAS: cannot open ") + kOpenBlasPath + ": " + dlerror() + "\n";
    return;
  }
  peers.openblas = reinterpret_cast<PeerFn*>(dlsym(lib, "dgemm_"));
  if (!peers.openblas) peers.missing += "OpenBLAS: no dgemm_\n";
  // The environment of tools/bench-dgemm.sh already asks for one thread; this makes sure of it
  // when the program is started by hand.
  if (auto set = reinterpret_cast<void (*)(int)>(dlsym(lib, "openblas_set_num_threads"))) set(1);
  if (auto name = reinterpret_cast<char* (*)()>(dlsym(lib, "openblas_get_corename"))) peers.core_name = name();
}

// One call of a side on a shape, into that side's C.
void call(int side, std::size_t shape) {
  const Shape& s = kShapes[shape];
  const double alpha = kAlpha, beta = kBeta;
  double* c = pool.c[shape][side];
  if (side == 0) {
    const i64 m = s.m, n = s.n, k = s.k;
    peers.ours("N", "N", &m, &n, &k, &alpha, pool.a, &m, pool.b, &k, &beta, c, &m);
  } else {
    const int m = int(s.m), n = int(s.n), k = int(s.k);
    peers.openblas("N", "N", &m, &n, &k, &alpha, pool.a, &m, pool.b, &k, &beta, c, &m, 1, 1);
  }
}

// ---- agreement check ----

// Each side's computed element lies within gamma(k+2)*(|alpha|*(|A||B|)ij + |beta*C0ij|) of the
// exact one, gamma(q) = q*u/(1 - q*u), u = DBL_EPSILON/2; so two correct results differ by at
// most twice that. The largest difference of the two C over that bound (with k standing in for
// (|A||B|)ij, which it bounds); above 1 the results disagree.
double worst_difference(std::size_t shape) {
  const Shape& s = kShapes[shape];
  const double q = double(s.k + 2) * (DBL_EPSILON / 2);
  const double gamma = q / (1 - q);
  const double* x = pool.c[shape][0];
  const double* y = pool.c[shape][1];
  double worst = 0;
  for (i64 i = 0; i < s.m * s.n; ++i) {
    const double bound = 2 * gamma * (std::fabs(kAlpha) * double(s.k) + std::fabs(kBeta * pool.c0[i]));
    const double d = std::fabs(x[i] - y[i]) / bound;
    if (!(d <= worst)) worst = d;  // a NaN sticks
  }
  return worst;
}

struct Check {
  bool done = false;
  double worst = 0;  // worst_difference
  int calls[2] = {};  // calls each side made into its C since it was reset (the timed-once shapes)
} checks[kShapeCount];

void check_up_front(std::size_t shape) {
  for (int side = 0; side < 2; ++side) {
    reset_c(shape, side);
    call(side, shape);
  }
  checks[shape] = {true, worst_difference(shape), {}};
}

// ---- the SSE2 peak ----

// A loop of Chains multiply chains and as many add chains, each a register that only depends on
// itself, so no instruction waits for another of the same step and the loop runs at the issue
// rate of the multiply and add units. Six chains of each kind cover a latency of 3 cycles on two ports of
// each kind; seven use all sixteen registers (with the factor and the addend). The machine's
// peak is the faster of the two. The factor and the addend keep every value normal: 1 + 2^-40
// and 2^-40.
template <int Chains>
__attribute__((noinline)) double peak_loop(i64 steps) {
  __m128d f = _mm_set1_pd(1.0 + 0x1p-40), g = _mm_set1_pd(0x1p-40);
  __m128d m[Chains], a[Chains];
  for (int i = 0; i < Chains; ++i) {
    // Different starting values: equal chains would be computed once.
    m[i] = _mm_set1_pd(1.0 + 0.125 * i);
    a[i] = _mm_set1_pd(0.125 * i);
  }
  // Opaque to the compiler, so that it can neither fold the chains nor shorten them.
  asm volatile("" : "+x"(f), "+x"(g));
  for (int i = 0; i < Chains; ++i) asm volatile("" : "+x"(m[i]), "+x"(a[i]));
  for (i64 s = 0; s < steps; ++s) {
#pragma GCC unroll 8
    for (int i = 0; i < Chains; ++i) {
      m[i] = _mm_mul_pd(m[i], f);
      a[i] = _mm_add_pd(a[i], g);
    }
  }
  __m128d sum = _mm_setzero_pd();
  for (int i = 0; i < Chains; ++i) sum = _mm_add_pd(sum, _mm_add_pd(m[i], a[i]));
  return _mm_cvtsd_f64(sum) + _mm_cvtsd_f64(_mm_unpackhi_pd(sum, sum));
}

struct PeakLoop {
  const char* name;
  int chains;
  double (*run)(i64);
};
constexpr PeakLoop kPeakLoops[] = {
    {"peak/sse2-mul-add/6+6", 6, peak_loop<6>},
    {"peak/sse2-mul-add/7+7", 7, peak_loop<7>},
};

// ---- benchmarks ----

constexpr const char* kRate = "GFLOPS";  // shown as GFLOP per second

void set_rate(benchmark::State& st, double flops_per_call) {
  st.counters[kRate] = benchmark::Counter(flops_per_call * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

std::string bench_name(const Shape& s, int side) {
  return std::string("dgemm/") + s.key + (side == 0 ? "/ours" : "/openblas");
}

void register_shape(std::size_t shape, int side) {
  const Shape& s = kShapes[shape];
  auto* b = benchmark::RegisterBenchmark(bench_name(s, side).c_str(), [shape, side](benchmark::State& st) {
    const Shape& s = kShapes[shape];
    if (!s.once && !checks[shape].done && peers.ours && peers.openblas) check_up_front(shape);
    if (s.once) reset_c(shape, side);
    for (auto _ : st) {
      call(side, shape);
      benchmark::ClobberMemory();
    }
    if (s.once) checks[shape].calls[side] += int(st.iterations());
    set_rate(st, flops(s));
  });
  b->UseRealTime();
  if (s.small) {
    b->Unit(benchmark::kNanosecond);
  } else if (s.once) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
  } else {
    b->Unit(benchmark::kMillisecond)->MinTime(kLargeMinTime)->Repetitions(kLargeRepetitions);
  }
}

void register_peak() {
  constexpr i64 steps = i64(1) << 20;
  for (const PeakLoop& p : kPeakLoops) {
    const double flops_per_call = 2.0 * 2 * p.chains * double(steps);  // mulpd and addpd, two lanes each
    benchmark::RegisterBenchmark(p.name, [&p, flops_per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      set_rate(st, flops_per_call);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
  }
}

// ---- results ----

// The console reporter that also keeps, for every benchmark, the best GFLOP/s and the shortest
// time per call of its repetitions (the run least disturbed by the rest of the machine).
class Collector : public benchmark::ConsoleReporter {
 public:
  explicit Collector(OutputOptions o) : ConsoleReporter(o) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
      auto c = r.counters.find(kRate);
      if (c == r.counters.end()) continue;
      Best& b = best_[r.run_name.function_name];
      b.rate = std::max(b.rate, double(c->second.value));
      const double seconds = r.real_accumulated_time / double(r.iterations);
      b.seconds = b.seconds < 0 ? seconds : std::min(b.seconds, seconds);
    }
  }
  // The best GFLOP/s of a benchmark, or a negative value when it did not run.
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
  std::map<std::string, Best> best_;
};

std::string cell(double v, const char* fmt) {
  if (v < 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// A time per call with a unit that keeps three or four digits.
std::string duration(double s) {
  if (s < 0) return "-";
  char b[32];
  if (s < 1e-6) std::snprintf(b, sizeof b, "%.1f ns", s * 1e9);
  else if (s < 1e-3) std::snprintf(b, sizeof b, "%.2f us", s * 1e6);
  else if (s < 1) std::snprintf(b, sizeof b, "%.2f ms", s * 1e3);
  else std::snprintf(b, sizeof b, "%.3f s", s);
  return b;
}

// ---- paired ratios ----

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Ours and OpenBLAS called back to back, one turn each per round, the first turn alternating
// round by round, so that the two turns of a round see the same state of a shared machine (whose
// clock and neighbours drift over a run far more than the two sides differ). A turn is one call,
// or for calls shorter than 50 us as many calls as take about 50 us. Answers the median over the
// rounds of OpenBLAS's time over ours (a speed ratio, above 1 when ours is faster), or a negative
// value when a side did not run. The rounds fit a budget of about 3 seconds per shape, 5 to 101.
double paired_ratio(const Collector& c, std::size_t shape) {
  const Shape& s = kShapes[shape];
  const double t_ours = c.seconds(bench_name(s, 0)), t_peer = c.seconds(bench_name(s, 1));
  if (t_ours <= 0 || t_peer <= 0) return -1;
  const double per_call = std::max(t_ours, t_peer);
  const i64 calls = per_call < 5e-5 ? i64(5e-5 / per_call) + 1 : 1;
  const int rounds = int(std::clamp(3.0 / (double(calls) * (t_ours + t_peer)), 5.0, 101.0)) | 1;
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    double t[2] = {};
    for (int turn = 0; turn < 2; ++turn) {
      const int side = (turn + r) % 2;
      auto t0 = std::chrono::steady_clock::now();
      for (i64 i = 0; i < calls; ++i) {
        call(side, shape);
        benchmark::ClobberMemory();
      }
      t[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ratios.push_back(t[1] / t[0]);
  }
  return median(ratios);
}

double paired[kShapeCount];

void measure_paired(const Collector& c) {
  for (std::size_t i = 0; i < kShapeCount; ++i) paired[i] = kShapes[i].once ? -1 : paired_ratio(c, i);
}

void print_summary(const Collector& c) {
  const char* coretype = std::getenv("OPENBLAS_CORETYPE");
  const char* threads = std::getenv("OPENBLAS_NUM_THREADS");
  double peak = -1;
  int peak_chains = 0;
  for (const PeakLoop& p : kPeakLoops)
    if (c.rate(p.name) > peak) {
      peak = c.rate(p.name);
      peak_chains = p.chains;
    }
  std::printf("\n== DGEMM, one thread, C := 0.75*A*B + 1.0*C, 'N','N', ld = rows, 2 MiB-aligned arrays\n");
  std::printf("GFLOP/s: 2*m*n*k / wall time of one call (1 GFLOP = 1e9), best of the repetitions;\n");
  std::printf("time/call: the shortest of the repetitions.\n");
  std::printf("OpenBLAS %s, core %s (OPENBLAS_CORETYPE=%s, OPENBLAS_NUM_THREADS=%s)\n", kOpenBlasPath,
              peers.core_name.c_str(), coretype ? coretype : "unset", threads ? threads : "unset");
  std::printf("Ours: %s %s\n", kOursName, peers.ours ? vek_core_library_path() : "(absent)");
  std::printf("Peak: %s GFLOP/s, independent SSE2 mulpd + addpd chains on %d + %d registers (no FMA,\n",
              cell(peak, "%.2f").c_str(), peak_chains, peak_chains);
  std::printf("  -march=core2), the faster of the loops with 6 + 6 and 7 + 7 registers.\n");
  std::printf("ratio: ours GFLOP/s over OpenBLAS's (each the best of its repetitions); paired: the median\n");
  std::printf("  speed ratio of rounds calling both back to back (steadier on a busy machine; not for the\n");
  std::printf("  shapes timed once). Flag '<': paired (else ratio) below 0.95.\n");
  std::printf("Check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
  std::printf("  is a disagreement (the timings then measure a wrong result).\n\n");
  std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", "shape", "m x n x k", "ours GFLOP/s",
              "OpenBLAS GFLOP/s", "ratio", "paired", "% of peak", "ours/call", "OpenBLAS/call", "check", "flags");
  bool disagree = false;
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    const Shape& s = kShapes[i];
    const double ours = c.rate(bench_name(s, 0));
    const double peer = c.rate(bench_name(s, 1));
    const double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
    const double share = ours > 0 && peak > 0 ? 100.0 * ours / peak : -1;
    std::string verdict = "-";
    if (checks[i].done) {
      verdict = cell(checks[i].worst, "%.3g");
      if (!(checks[i].worst <= 1)) {
        verdict += " !";
        disagree = true;
      }
    }
    const double steady = paired[i] > 0 ? paired[i] : ratio;
    const char* flags = steady > 0 && steady < 0.95 ? "<" : "";
    std::printf("%-12s %-15s %12s %16s %7s %7s %10s %12s %14s %9s  %s\n", s.label, s.key, cell(ours, "%.2f").c_str(),
                cell(peer, "%.2f").c_str(), cell(ratio, "%.3f").c_str(), cell(paired[i], "%.3f").c_str(),
                cell(share, "%.1f").c_str(), duration(c.seconds(bench_name(s, 0))).c_str(),
                duration(c.seconds(bench_name(s, 1))).c_str(), verdict.c_str(), flags);
  }
  if (!peers.missing.empty()) std::printf("\n%s", peers.missing.c_str());
  if (disagree) std::printf("\nDISAGREEMENT with OpenBLAS: see the rows marked '!'\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  open_peers();
  make_pool();
  const bool both = peers.ours && peers.openblas;

  register_peak();
  for (std::size_t i = 0; i < kShapeCount; ++i) {
    if (peers.ours) register_shape(i, 0);
    if (peers.openblas) register_shape(i, 1);
  }

  Collector reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The timed-once shapes: compared when each side made exactly one call into its C.
  for (std::size_t i = 0; i < kShapeCount; ++i)
    if (both && kShapes[i].once && checks[i].calls[0] == 1 && checks[i].calls[1] == 1)
      checks[i] = {true, worst_difference(i), {1, 1}};
  measure_paired(reporter);
  print_summary(reporter);
  benchmark::Shutdown();
  return 0;
}
