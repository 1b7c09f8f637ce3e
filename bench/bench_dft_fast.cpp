// One complex transform of a power-of-two length 2 to 128 through the stand-in core's transform
// interface beside FFTW 3 in the same run, one thread each, in place on 16-byte-aligned data (and
// at 8 mod 16 with the `_at8` entries): FFTW_MEASURE, FFTW_MEASURE | FFTW_NO_SIMD, ours through
// the public layer, and ours calling the committed node's compute function directly (the
// difference is the layer's call overhead). Then one complex n x n x n cube, n = 2 to 10, in place:
// FFTW's 3-D plans beside ours through the public layer, and ours on the general path (the cube
// backend's private record refused at commit, so the next backend of the list takes the node).
// Then one real n x n x n cube forward in place, the rows padded to 2(n/2 + 1) reals as FFTW's
// in-place r2c layout: FFTW's r2c plans beside ours through the public layer (the general path
// takes no real 3-D layout of this storage, so it has no row here).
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
  void* (*plan_dft_3d)(int, int, int, void*, void*, int, unsigned) = nullptr;
  void* (*plan_dft_r2c_3d)(int, int, int, void*, void*, unsigned) = nullptr;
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
    plan_dft_3d = reinterpret_cast<decltype(plan_dft_3d)>(dlsym(h, (s + "plan_dft_3d").c_str()));
    plan_dft_r2c_3d = reinterpret_cast<decltype(plan_dft_r2c_3d)>(dlsym(h, (s + "plan_dft_r2c_3d").c_str()));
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

struct cube_buffer {
  alignas(16) unsigned char bytes[1000 * 16 + 32];
};

// One cube transform in place: complex (optionally on the general path, the cube backend's private
// record refused at commit), or real with rows of 2h reals (h = n/2 + 1) in and h complex values
// out.
template <bool Single> void ours_cube(benchmark::State& st, bool general, bool real) {
  const i64 n = st.range(0), h = n / 2 + 1;
  const i64 l[3] = {n, n, n};
  VEK_DFT_HANDLE d = nullptr;
  const int64_t domain = real ? 33 : 32;
  i64 s = Single ? vek_dft_dfticreatedescriptor_s_md(&d, domain, 3, l) : vek_dft_dfticreatedescriptor_d_md(&d, domain, 3, l);
  if (real) {
    const i64 in[4] = {0, n * 2 * h, 2 * h, 1}, out[4] = {0, n * h, h, 1};
    if (s == 0) s = vek_dft_dftisetvalue(d, 12, in);
    if (s == 0) s = vek_dft_dftisetvalue(d, 13, out);
  } else {
    vek_dft_dftisetvalue(d, 18, int64_t{1});
  }
  if (general) vek_core_test_fail_malloc(1, 0);
  if (s == 0) s = vek_dft_dfticommitdescriptor(d);
  vek_core_test_fail_malloc(0, 0);
  if (s != 0) {
    st.SkipWithError(vek_dft_dftierrormessage(s));
    return;
  }
  static cube_buffer b;
  std::memset(b.bytes, 0, sizeof b.bytes);
  for (auto _ : st) {
    vek_dft_dfticomputeforward(d, b.bytes);
    benchmark::ClobberMemory();
  }
  vek_dft_dftifreedescriptor(&d);
}

template <bool Single> void peer_cube(benchmark::State& st, unsigned flags, bool real) {
  const int n = static_cast<int>(st.range(0));
  fftw_lib& f = fftw_of(Single);
  static cube_buffer b;
  void* p = real ? f.plan_dft_r2c_3d(n, n, n, b.bytes, b.bytes, flags) : f.plan_dft_3d(n, n, n, b.bytes, b.bytes, -1, flags);
  std::memset(b.bytes, 0, sizeof b.bytes);
  for (auto _ : st) {
    f.execute(p);
    benchmark::ClobberMemory();
  }
  f.destroy(p);
}

void fftw_measure_s_at8(benchmark::State& st) { peer<true>(st, measure, 8); }
void ours_s_at8(benchmark::State& st) { ours<true>(st, false, 8); }
void cube_fftw_measure_d(benchmark::State& st) { peer_cube<false>(st, measure, false); }
void cube_fftw_nosimd_d(benchmark::State& st) { peer_cube<false>(st, measure | no_simd, false); }
void cube_ours_d(benchmark::State& st) { ours_cube<false>(st, false, false); }
void cube_general_d(benchmark::State& st) { ours_cube<false>(st, true, false); }
void cube_fftw_measure_s(benchmark::State& st) { peer_cube<true>(st, measure, false); }
void cube_fftw_nosimd_s(benchmark::State& st) { peer_cube<true>(st, measure | no_simd, false); }
void cube_ours_s(benchmark::State& st) { ours_cube<true>(st, false, false); }
void cube_general_s(benchmark::State& st) { ours_cube<true>(st, true, false); }

void real_cube_fftw_measure_d(benchmark::State& st) { peer_cube<false>(st, measure, true); }
void real_cube_fftw_nosimd_d(benchmark::State& st) { peer_cube<false>(st, measure | no_simd, true); }
void real_cube_ours_d(benchmark::State& st) { ours_cube<false>(st, false, true); }
void real_cube_fftw_measure_s(benchmark::State& st) { peer_cube<true>(st, measure, true); }
void real_cube_fftw_nosimd_s(benchmark::State& st) { peer_cube<true>(st, measure | no_simd, true); }
void real_cube_ours_s(benchmark::State& st) { ours_cube<true>(st, false, true); }

void sides(benchmark::internal::Benchmark* b) {
  for (int n = 2; n <= 10; ++n) b->Arg(n);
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
BENCHMARK(fftw_measure_s_at8)->Apply(lengths_s);
BENCHMARK(ours_s_at8)->Apply(lengths_s);
BENCHMARK(cube_fftw_measure_d)->Apply(sides);
BENCHMARK(cube_fftw_nosimd_d)->Apply(sides);
BENCHMARK(cube_ours_d)->Apply(sides);
BENCHMARK(cube_general_d)->Apply(sides);
BENCHMARK(cube_fftw_measure_s)->Apply(sides);
BENCHMARK(cube_fftw_nosimd_s)->Apply(sides);
BENCHMARK(cube_ours_s)->Apply(sides);
BENCHMARK(cube_general_s)->Apply(sides);
BENCHMARK(real_cube_fftw_measure_d)->Apply(sides);
BENCHMARK(real_cube_fftw_nosimd_d)->Apply(sides);
BENCHMARK(real_cube_ours_d)->Apply(sides);
BENCHMARK(real_cube_fftw_measure_s)->Apply(sides);
BENCHMARK(real_cube_fftw_nosimd_s)->Apply(sides);
BENCHMARK(real_cube_ours_s)->Apply(sides);
BENCHMARK_MAIN();
