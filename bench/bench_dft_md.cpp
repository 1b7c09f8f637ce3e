// Multi-dimensional double transforms through the stand-in core's transform interface beside
// FFTW 3 in the same run, one thread each, FFTW_MEASURE plans (with its SIMD codelets, AVX2 where
// the machine has it). Complex 2-D 64^2 .. 512^2 and 3-D 32^3, 64^3 in place (interleaved
// storage, FFTW's in-place plans on the same layout); real 2-D 64^2, 256^2, 512^2 forward out of
// place into the complex (CCE) storage of n x (n/2 + 1) values, FFTW's r2c on the same layout.
//
// Each shape's two sides are separate benchmarks; run with --benchmark_repetitions=N
// --benchmark_enable_random_interleaving=true to alternate them. At the end: FFTW's time over
// ours per shape (the least CPU time over the repetitions of each), and their geometric mean.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;

struct fftw_lib {
  void* (*plan_dft)(int, const int*, void*, void*, int, unsigned) = nullptr;
  void* (*plan_r2c)(int, const int*, void*, void*, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void* (*malloc_)(size_t) = nullptr;
  void (*free_)(void*) = nullptr;
  fftw_lib() {
    void* h = dlopen("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "no FFTW\n");
      std::exit(1);
    }
    plan_dft = reinterpret_cast<decltype(plan_dft)>(dlsym(h, "fftw_plan_dft"));
    plan_r2c = reinterpret_cast<decltype(plan_r2c)>(dlsym(h, "fftw_plan_dft_r2c"));
    execute = reinterpret_cast<decltype(execute)>(dlsym(h, "fftw_execute"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, "fftw_destroy_plan"));
    malloc_ = reinterpret_cast<decltype(malloc_)>(dlsym(h, "fftw_malloc"));
    free_ = reinterpret_cast<decltype(free_)>(dlsym(h, "fftw_free"));
  }
};
fftw_lib& fftw() {
  static fftw_lib f;
  return f;
}
constexpr unsigned measure = 0;

void install() {
  static std::once_flag once;
  std::call_once(once, [] { vek_thr_set_num_threads(1); });
}

struct shape {
  bool real;
  std::vector<i64> dims;
  std::string tag() const {
    std::string s = real ? "real " : "complex ";
    for (size_t i = 0; i < dims.size(); ++i) {
      if (i) s += 'x';
      s += std::to_string(dims[i]);
    }
    return s;
  }
  i64 total() const {
    i64 t = 1;
    for (i64 v : dims) t *= v;
    return t;
  }
  i64 half() const { return total() / dims.back() * (dims.back() / 2 + 1); }
};

const std::vector<shape>& shapes() {
  static const std::vector<shape> s = {
      {false, {64, 64}},   {false, {128, 128}}, {false, {256, 256}}, {false, {512, 512}}, {false, {32, 32, 32}},
      {false, {64, 64, 64}}, {true, {64, 64}},  {true, {256, 256}},  {true, {512, 512}},
  };
  return s;
}

std::map<std::string, double> best;  // benchmark name -> least time per iteration (ns)

struct recorder : benchmark::ConsoleReporter {
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        const std::string n = r.run_name.function_name;
        const double t = r.GetAdjustedCPUTime();  // CPU time: the machine may be shared
        auto it = best.find(n);
        if (it == best.end() || t < it->second) best[n] = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

void ours(benchmark::State& st, shape s) {
  install();
  const i64 rank = static_cast<i64>(s.dims.size());
  VEK_DFT_HANDLE h = nullptr;
  i64 r = vek_dft_dfticreatedescriptor_d_md(&h, 32 + (s.real ? 1 : 0), rank, s.dims.data());
  vek_dft_dftisetvalue(h, 18, int64_t{1});
  if (s.real) {
    vek_dft_dftisetvalue(h, 11, 44);  // out of place
    vek_dft_dftisetvalue(h, 10, 39);  // complex (CCE) storage
    std::vector<i64> is(static_cast<size_t>(rank + 1), 0), os(static_cast<size_t>(rank + 1), 0);
    i64 a = 1, b = 1;
    for (i64 k = rank - 1; k >= 0; --k) {
      is[static_cast<size_t>(k + 1)] = a, os[static_cast<size_t>(k + 1)] = b;
      a *= s.dims[static_cast<size_t>(k)];
      b *= k == rank - 1 ? s.dims[static_cast<size_t>(k)] / 2 + 1 : s.dims[static_cast<size_t>(k)];
    }
    vek_dft_dftisetvalue(h, 12, is.data());
    vek_dft_dftisetvalue(h, 13, os.data());
  }
  if (r == 0) r = vek_dft_dfticommitdescriptor(h);
  if (r != 0) {
    st.SkipWithError(vek_dft_dftierrormessage(r));
    vek_dft_dftifreedescriptor(&h);
    return;
  }
  fftw_lib& f = fftw();  // the same allocator as the peer: 16-byte aligned (or better) arrays
  void* x = f.malloc_(static_cast<size_t>(s.total()) * 16 + 64);
  void* y = f.malloc_(static_cast<size_t>(s.half()) * 16 + 64);
  auto* xd = static_cast<double*>(x);
  for (i64 i = 0; i < 2 * s.total(); ++i) xd[i] = 0.25 + 0.001 * static_cast<double>(i % 997);
  for (auto _ : st) {
    if (s.real) vek_dft_dfticomputeforward(h, x, y);
    else vek_dft_dfticomputeforward(h, x);
    benchmark::ClobberMemory();
  }
  vek_dft_dftifreedescriptor(&h);
  f.free_(x);
  f.free_(y);
}

void peer(benchmark::State& st, shape s) {
  fftw_lib& f = fftw();
  std::vector<int> n(s.dims.begin(), s.dims.end());
  void* x = f.malloc_(static_cast<size_t>(s.total()) * 16 + 64);
  void* y = f.malloc_(static_cast<size_t>(s.half()) * 16 + 64);
  void* p = s.real ? f.plan_r2c(static_cast<int>(n.size()), n.data(), x, y, measure)
                   : f.plan_dft(static_cast<int>(n.size()), n.data(), x, x, -1, measure);
  auto* xd = static_cast<double*>(x);
  for (i64 i = 0; i < 2 * s.total(); ++i) xd[i] = 0.25 + 0.001 * static_cast<double>(i % 997);
  for (auto _ : st) {
    f.execute(p);
    benchmark::ClobberMemory();
  }
  f.destroy(p);
  f.free_(x);
  f.free_(y);
}

}  // namespace

int main(int argc, char** argv) {
  for (const shape& s : shapes()) {
    benchmark::RegisterBenchmark((s.tag() + "/fftw").c_str(), peer, s);
    benchmark::RegisterBenchmark((s.tag() + "/ours").c_str(), ours, s);
  }
  benchmark::Initialize(&argc, argv);
  recorder rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nFFTW_MEASURE time / ours, one thread each (above 1: ours faster); least time of the repetitions\n");
  double log_sum = 0;
  int counted = 0;
  double lowest = 1e9;
  for (const shape& s : shapes()) {
    const double o = best[s.tag() + "/ours"], f = best[s.tag() + "/fftw"];
    if (o <= 0 || f <= 0) continue;
    std::printf("%-18s fftw %10.1f us  ours %10.1f us  ratio %6.3f\n", s.tag().c_str(), f * 1e-3, o * 1e-3, f / o);
    log_sum += std::log(f / o);
    lowest = std::min(lowest, f / o);
    ++counted;
  }
  if (counted)
    std::printf("geometric mean %.3f, lowest %.3f (targets: mean 0.6, none below 0.5)\n", std::exp(log_sum / counted),
                lowest);
  return 0;
}
