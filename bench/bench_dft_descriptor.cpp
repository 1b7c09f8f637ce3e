// Complex DFTs through the stand-in core's transform interface beside FFTW 3 in the same run, one
// thread each: FFTW_MEASURE, FFTW_MEASURE | FFTW_NO_SIMD, and ours (descriptor, commit cores,
// drivers, passes, gathers and scatters of the kernel library).
//
// The 1-D transforms a node runs are the library's own signal-processing primitives' DFT (the
// power-of-two FFT, the direct DFT, Bluestein's method), so the ratios measure the whole path.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;
using C = std::complex<double>;

// FFTW entry points resolved at run time. Plans and arrays are passed as void*, so one table type
// serves both the double and the single library.
struct fftw_lib {
  void* (*plan_dft)(int, const int*, void*, void*, int, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*execute_dft)(void*, void*, void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void* (*malloc_)(size_t) = nullptr;
  void (*free_)(void*) = nullptr;
  // The prefix selects the precision: "fftw_" gives fftw_plan_dft and "fftwf_" gives
  // fftwf_plan_dft. The library handle is not closed, so the pointers stay valid until the process
  // ends; a library that cannot be opened ends the run.
  explicit fftw_lib(const char* path, const char* p) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "no FFTW at %s\n", path);
      std::exit(1);
    }
    std::string s = p;
    plan_dft = reinterpret_cast<decltype(plan_dft)>(dlsym(h, (s + "plan_dft").c_str()));
    execute = reinterpret_cast<decltype(execute)>(dlsym(h, (s + "execute").c_str()));
    execute_dft = reinterpret_cast<decltype(execute_dft)>(dlsym(h, (s + "execute_dft").c_str()));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, (s + "destroy_plan").c_str()));
    malloc_ = reinterpret_cast<decltype(malloc_)>(dlsym(h, (s + "malloc").c_str()));
    free_ = reinterpret_cast<decltype(free_)>(dlsym(h, (s + "free").c_str()));
  }
};
// Opened on first use, so a run filtered to one precision does not need the other library.
fftw_lib& fftw() {
  static fftw_lib f("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", "fftw_");
  return f;
}
fftw_lib& fftwf() {
  static fftw_lib f("/usr/lib/x86_64-linux-gnu/libfftw3f.so.3", "fftwf_");
  return f;
}
// Values of FFTW's own planner flags, written out because its header is not included here. They
// must match that header.
constexpr unsigned measure = 0, no_simd = 1u << 17, unaligned = 1u << 1;

// One thread for our side, as for FFTW.
void install() {
  static std::once_flag once;
  std::call_once(once, [] { vek_thr_set_num_threads(1); });
}

// Unused dimensions are registered as 0 and dropped here: {512, 512, 0} becomes {512, 512}.
// Callers must register three arguments, since three ranges are read.
std::vector<i64> dims_of(const benchmark::State& st) {
  std::vector<i64> d;
  for (int i = 0; i < 3; ++i)
    if (st.range(i) > 0) d.push_back(st.range(i));
  return d;
}
i64 total(const std::vector<i64>& d) {
  i64 t = 1;
  for (i64 v : d) t *= v;
  return t;
}
void label(benchmark::State& st, const std::vector<i64>& d) {
  const double n = static_cast<double>(total(d));
  st.counters["mflops"] = benchmark::Counter(5.0 * n * std::log2(n) * 1e-6 * static_cast<double>(st.iterations()),
                                             benchmark::Counter::kIsRate);
}

template <bool Single> void ours(benchmark::State& st) {
  install();
  const auto d = dims_of(st);
  VEK_DFT_HANDLE h = nullptr;
  // A single dimension is passed as a plain length, several as a rank and an array.
  i64 s = Single ? (d.size() == 1 ? vek_dft_dfticreatedescriptor_s_1d(&h, 32, d[0]) : vek_dft_dfticreatedescriptor_s_md(&h, 32, static_cast<i64>(d.size()), d.data()))
                 : (d.size() == 1 ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, d[0]) : vek_dft_dfticreatedescriptor_d_md(&h, 32, static_cast<i64>(d.size()), d.data()));
  vek_dft_dftisetvalue(h, 18, int64_t{1});
  // Commit runs only if creation succeeded, so the message below reports the first of these two
  // failures.
  if (s == 0) s = vek_dft_dfticommitdescriptor(h);
  if (s != 0) {
    st.SkipWithError(vek_dft_dftierrormessage(s));
    return;
  }
  std::vector<std::complex<double>> xd(static_cast<size_t>(total(d)), {0.5, -0.25});
  std::vector<std::complex<float>> xs(static_cast<size_t>(total(d)), {0.5f, -0.25f});
  void* x = Single ? static_cast<void*>(xs.data()) : static_cast<void*>(xd.data());
  for (auto _ : st) {
    vek_dft_dfticomputeforward(h, x);
    benchmark::ClobberMemory();
  }
  label(st, d);
  vek_dft_dftifreedescriptor(&h);
}

// Passes x as both input and output, so the plan works in place; -1 is FFTW's forward sign. The
// array comes from this library's allocator and must go back through the matching free.
template <bool Single> void peer(benchmark::State& st, unsigned flags) {
  const auto d = dims_of(st);
  std::vector<int> n(d.begin(), d.end());
  fftw_lib& f = Single ? fftwf() : fftw();
  const size_t bytes = static_cast<size_t>(total(d)) * (Single ? 8 : 16);
  void* x = f.malloc_(bytes);
  void* p = f.plan_dft(static_cast<int>(n.size()), n.data(), x, x, -1, flags);
  // Cleared after planning, because a measuring planner overwrites the array. Zeros also stay
  // zeros through repeated in-place transforms, so the values cannot grow.
  std::memset(x, 0, bytes);
  for (auto _ : st) {
    f.execute(p);
    benchmark::ClobberMemory();
  }
  label(st, d);
  f.destroy(p);
  f.free_(x);
}

// The registration macro wants a function taking just the state, so these wrappers fix the
// precision and flags.
void fftw_measure_d(benchmark::State& st) { peer<false>(st, measure); }
void fftw_nosimd_d(benchmark::State& st) { peer<false>(st, measure | no_simd); }
void fftw_measure_s(benchmark::State& st) { peer<true>(st, measure); }

// Commit beside planning.
void ours_commit(benchmark::State& st) {
  install();
  // Each iteration creates, commits and frees a descriptor, so the time covers its whole life
  // rather than the commit alone.
  for (auto _ : st) {
    VEK_DFT_HANDLE h = nullptr;
    vek_dft_dfticreatedescriptor_d_1d(&h, 32, st.range(0));
    vek_dft_dfticommitdescriptor(h);
    vek_dft_dftifreedescriptor(&h);
  }
}

// Powers of two, the prime 2017, then two squares and a cube. Trailing zeros are the padding
// dims_of removes.
void sizes(benchmark::internal::Benchmark* b) {
  for (int n : {64, 256, 1024, 4096, 16384, 65536, 2017}) b->Args({n, 0, 0});
  b->Args({512, 512, 0});
  b->Args({256, 256, 0});
  b->Args({64, 64, 64});
}

}  // namespace

BENCHMARK(fftw_measure_d)->Apply(sizes);
BENCHMARK(fftw_nosimd_d)->Apply(sizes);
BENCHMARK(ours<false>)->Apply(sizes);
BENCHMARK(fftw_measure_s)->Apply(sizes);
BENCHMARK(ours<true>)->Apply(sizes);
// Takes a single length and reads only the first range, so it does not use the three-argument size
// list.
BENCHMARK(ours_commit)->Arg(1024)->Arg(65536);
BENCHMARK_MAIN();
