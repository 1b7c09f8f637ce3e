// The small-radix double complex kernels, lengths 2 to 64, beside FFTW 3 in the same run, one
// thread each: the kernel alone (table entry n - 2, in place, scale 1), ours through the core's
// transform interface (descriptor, commit, compute entry), FFTW_MEASURE and FFTW_MEASURE |
// FFTW_NO_SIMD in place, and batches of 1024 at distance n through both.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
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
using kernel_fn = int32_t (*)(void*, void*, void*, void*);

struct fftw_lib {
  void* (*plan_many)(int, const int*, int, void*, const int*, int, int, void*, const int*, int, int, int, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  fftw_lib() {
    void* h = dlopen("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "no FFTW\n");
      std::exit(1);
    }
    plan_many = reinterpret_cast<decltype(plan_many)>(dlsym(h, "fftw_plan_many_dft"));
    execute = reinterpret_cast<decltype(execute)>(dlsym(h, "fftw_execute"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, "fftw_destroy_plan"));
  }
};
fftw_lib& fftw() {
  static fftw_lib f;
  return f;
}
constexpr unsigned measure = 0, no_simd = 1u << 17;

void install() {
  static std::once_flag once;
  std::call_once(once, [] { vek_thr_set_num_threads(1); });
}

// The timed loop of a transform computed in place again and again on x: every 16 calls x goes back
// to its starting values, so the data stay finite (an unscaled transform grows them by up to n per
// call; left alone they overflow within a few hundred calls and every later call would compute on
// infinities and NaNs). The copy costs a few percent of one call at most.
template <class F> void in_place_loop(benchmark::State& st, std::vector<C>& x, F&& call) {
  for (size_t k = 0; k < x.size(); ++k) x[k] = C(0.5 * std::cos(0.37 * double(k)), 0.25 * std::sin(0.71 * double(k)));
  const std::vector<C> start = x;
  int calls = 0;
  for (auto _ : st) {
    call();
    benchmark::ClobberMemory();
    if (++calls == 16) {
      calls = 0;
      std::copy(start.begin(), start.end(), x.begin());
    }
  }
}

// A node-sized block with the two scales where the kernels read them: taken from a committed
// descriptor, so the layout is the library's own.
void kernel_alone(benchmark::State& st) {
  install();
  const int n = static_cast<int>(st.range(0));
  const auto* table = static_cast<const kernel_fn*>(vek_core_kernel("vek_dft_qj_zsmallradix_forward"));
  VEK_DFT_HANDLE h = nullptr;
  vek_dft_dfticreatedescriptor_d_1d(&h, 32, n);
  vek_dft_dfticommitdescriptor(h);
  void* node = vek_core_test_dft_node(h);
  std::vector<C> x(n);
  in_place_loop(st, x, [&] { table[n - 2](x.data(), x.data(), node, nullptr); });
  vek_dft_dftifreedescriptor(&h);
}

void ours(benchmark::State& st) {
  install();
  const int n = static_cast<int>(st.range(0));
  const i64 count = st.range(1);
  VEK_DFT_HANDLE h = nullptr;
  vek_dft_dfticreatedescriptor_d_1d(&h, 32, n);
  vek_dft_dftisetvalue(h, 18, int64_t{1});
  if (count > 1) {
    vek_dft_dftisetvalue(h, 7, count);
    vek_dft_dftisetvalue(h, 14, static_cast<i64>(n));
    vek_dft_dftisetvalue(h, 15, static_cast<i64>(n));
  }
  if (vek_dft_dfticommitdescriptor(h) != 0) {
    st.SkipWithError("commit");
    return;
  }
  std::vector<C> x(static_cast<size_t>(n * count));
  in_place_loop(st, x, [&] { vek_dft_dfticomputeforward(h, x.data()); });
  vek_dft_dftifreedescriptor(&h);
}

void peer(benchmark::State& st, unsigned flags) {
  const int n = static_cast<int>(st.range(0));
  const int count = static_cast<int>(st.range(1));
  std::vector<C> x(static_cast<size_t>(n) * count);
  void* p = fftw().plan_many(1, &n, count, x.data(), nullptr, 1, n, x.data(), nullptr, 1, n, -1, flags);
  in_place_loop(st, x, [&] { fftw().execute(p); });
  fftw().destroy(p);
}
void fftw_measure(benchmark::State& st) { peer(st, measure); }
void fftw_nosimd(benchmark::State& st) { peer(st, measure | no_simd); }

// Multi-dimensional transforms of small-radix lengths in place, one thread: 60 x 60 and 45^3
// (arg 2 or 3 for the rank), ours through the interface and FFTW_MEASURE.
std::vector<int64_t> md_lengths(int rank) { return rank == 2 ? std::vector<int64_t>{60, 60} : std::vector<int64_t>{45, 45, 45}; }
void ours_md(benchmark::State& st) {
  install();
  const auto l = md_lengths(static_cast<int>(st.range(0)));
  VEK_DFT_HANDLE h = nullptr;
  vek_dft_dfticreatedescriptor_d_md(&h, 32, static_cast<int64_t>(l.size()), l.data());
  vek_dft_dftisetvalue(h, 18, int64_t{1});
  if (vek_dft_dfticommitdescriptor(h) != 0) {
    st.SkipWithError("commit");
    return;
  }
  size_t total = 1;
  for (int64_t v : l) total *= static_cast<size_t>(v);
  std::vector<C> x(total);
  in_place_loop(st, x, [&] { vek_dft_dfticomputeforward(h, x.data()); });
  vek_dft_dftifreedescriptor(&h);
}
void fftw_md(benchmark::State& st) {
  const auto l = md_lengths(static_cast<int>(st.range(0)));
  std::vector<int> n(l.begin(), l.end());
  size_t total = 1;
  for (int v : n) total *= static_cast<size_t>(v);
  std::vector<C> x(total);
  void* p = fftw().plan_many(static_cast<int>(n.size()), n.data(), 1, x.data(), nullptr, 1, 0, x.data(), nullptr, 1, 0, -1,
                             measure);
  in_place_loop(st, x, [&] { fftw().execute(p); });
  fftw().destroy(p);
}

void single(benchmark::internal::Benchmark* b) {
  for (int n = 2; n <= 64; ++n) b->Args({n, 1});
}
void batches(benchmark::internal::Benchmark* b) {
  for (int n : {15, 17, 45, 60, 61}) b->Args({n, 1024});
}

}  // namespace

BENCHMARK(kernel_alone)->Apply(single);
BENCHMARK(ours)->Apply(single)->Apply(batches);
BENCHMARK(fftw_measure)->Apply(single)->Apply(batches);
BENCHMARK(fftw_nosimd)->Apply(single)->Apply(batches);
BENCHMARK(ours_md)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(fftw_md)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "%s\n", vek_core_last_error());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
