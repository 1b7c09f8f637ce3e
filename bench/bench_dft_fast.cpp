// One complex transform of a power-of-two length 2 to 128 through the stand-in core's transform
// interface beside FFTW 3 in the same run, one thread each, in place on 16-byte-aligned data (and
// at 8 mod 16 with the `_at8` entries): FFTW_MEASURE, FFTW_MEASURE | FFTW_NO_SIMD, ours through
// the public layer, and ours calling the committed node's compute function directly (the
// difference is the layer's call overhead).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dft/dft_node.hpp"
#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;

struct fftw_lib {
  void* (*plan_dft_1d)(int, void*, void*, int, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  explicit fftw_lib(const char* path, const char* p) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "no FFTW at %s\n", path);
      std::exit(1);
    }
    std::string s = p;
    plan_dft_1d = reinterpret_cast<decltype(plan_dft_1d)>(dlsym(h, (s + "plan_dft_1d").c_str()));
    execute = reinterpret_cast<decltype(execute)>(dlsym(h, (s + "execute").c_str()));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, (s + "destroy_plan").c_str()));
  }
};
fftw_lib& fftw_of(bool single) {
  static fftw_lib d("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", "fftw_");
  static fftw_lib s("/usr/lib/x86_64-linux-gnu/libfftw3f.so.3", "fftwf_");
  return single ? s : d;
}
constexpr unsigned measure = 0, no_simd = 1u << 17, unaligned = 1u << 1;

struct buffer {
  alignas(16) unsigned char bytes[128 * 16 + 32];
  void* at(size_t misalign) { return bytes + misalign; }
};

template <bool Single> void ours(benchmark::State& st, bool direct, size_t misalign) {
  const i64 n = st.range(0);
  VEK_DFT_HANDLE h = nullptr;
  i64 s = Single ? vek_dft_dfticreatedescriptor_s_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_d_1d(&h, 32, n);
  vek_dft_dftisetvalue(h, 18, int64_t{1});
  if (s == 0) s = vek_dft_dfticommitdescriptor(h);
  if (s != 0) {
    st.SkipWithError(vek_dft_dftierrormessage(s));
    return;
  }
  static buffer b;
  std::memset(b.bytes, 0, sizeof b.bytes);
  void* x = b.at(misalign);
  auto* node = static_cast<dft_node*>(vek_core_test_dft_node(h));
  if (direct) {
    for (auto _ : st) {
      node->compute_forward(node, x, nullptr, nullptr, nullptr);
      benchmark::ClobberMemory();
    }
  } else {
    for (auto _ : st) {
      vek_dft_dfticomputeforward(h, x);
      benchmark::ClobberMemory();
    }
  }
  vek_dft_dftifreedescriptor(&h);
}

template <bool Single> void peer(benchmark::State& st, unsigned flags, size_t misalign) {
  const int n = static_cast<int>(st.range(0));
  fftw_lib& f = fftw_of(Single);
  static buffer b;
  void* x = b.at(misalign);
  void* p = f.plan_dft_1d(n, x, x, -1, flags | (misalign ? unaligned : 0));
  std::memset(b.bytes, 0, sizeof b.bytes);
  for (auto _ : st) {
    f.execute(p);
    benchmark::ClobberMemory();
  }
  f.destroy(p);
}

void fftw_measure_d(benchmark::State& st) { peer<false>(st, measure, 0); }
void fftw_nosimd_d(benchmark::State& st) { peer<false>(st, measure | no_simd, 0); }
void ours_d(benchmark::State& st) { ours<false>(st, false, 0); }
void ours_direct_d(benchmark::State& st) { ours<false>(st, true, 0); }
void fftw_measure_d_at8(benchmark::State& st) { peer<false>(st, measure, 8); }
void ours_d_at8(benchmark::State& st) { ours<false>(st, false, 8); }
void fftw_measure_s(benchmark::State& st) { peer<true>(st, measure, 0); }
void fftw_nosimd_s(benchmark::State& st) { peer<true>(st, measure | no_simd, 0); }
void ours_s(benchmark::State& st) { ours<true>(st, false, 0); }
void ours_direct_s(benchmark::State& st) { ours<true>(st, true, 0); }

void lengths_d(benchmark::internal::Benchmark* b) {
  for (int n = 2; n <= 128; n *= 2) b->Arg(n);
}
void lengths_s(benchmark::internal::Benchmark* b) {
  for (int n = 2; n <= 64; n *= 2) b->Arg(n);
}

}  // namespace

BENCHMARK(fftw_measure_d)->Apply(lengths_d);
BENCHMARK(fftw_nosimd_d)->Apply(lengths_d);
BENCHMARK(ours_d)->Apply(lengths_d);
BENCHMARK(ours_direct_d)->Apply(lengths_d);
BENCHMARK(fftw_measure_d_at8)->Apply(lengths_d);
BENCHMARK(ours_d_at8)->Apply(lengths_d);
BENCHMARK(fftw_measure_s)->Apply(lengths_s);
BENCHMARK(fftw_nosimd_s)->Apply(lengths_s);
BENCHMARK(ours_s)->Apply(lengths_s);
BENCHMARK(ours_direct_s)->Apply(lengths_s);
BENCHMARK_MAIN();
