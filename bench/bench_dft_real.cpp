// Real DFTs (forward real-to-complex) through the stand-in core's transform interface beside FFTW 3
// in the same run, one thread each: FFTW_MEASURE, FFTW_MEASURE | FFTW_NO_SIMD, and ours
// (descriptor, commit cores, the real engine's drivers, codelets and passes, the primitives' real
// transforms for the lengths the codelets do not cover).
//
// Arguments: the lengths of up to three dimensions (last contiguous), then the number of
// transforms side by side (distance 1) or, when negative, one after another (distance n + 2).
// One dimension uses the default CCS format; two and more the complex storage. The threaded runs
// take a fifth argument, the descriptor's thread count (wall-clock time).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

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

// The signatures are written by hand and must match FFTW's C prototypes, since the casts from
// dlsym check nothing. The handle is never closed, which keeps the pointers valid for the whole
// run.
struct fftw_lib {
  void* (*plan_many)(int, const int*, int, void*, const int*, int, int, void*, const int*, int, int, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  void* (*malloc_)(size_t) = nullptr;
  void (*free_)(void*) = nullptr;
  explicit fftw_lib(const char* path, const char* p) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "no FFTW at %s\n", path);
      std::exit(1);
    }
    std::string s = p;
    plan_many = reinterpret_cast<decltype(plan_many)>(dlsym(h, (s + "plan_many_dft_r2c").c_str()));
    execute = reinterpret_cast<decltype(execute)>(dlsym(h, (s + "execute").c_str()));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(h, (s + "destroy_plan").c_str()));
    malloc_ = reinterpret_cast<decltype(malloc_)>(dlsym(h, (s + "malloc").c_str()));
    free_ = reinterpret_cast<decltype(free_)>(dlsym(h, (s + "free").c_str()));
  }
};
// Both libraries are opened on the first call, whichever precision is asked for, so a machine
// lacking one of them ends the run even for the other's benchmarks.
fftw_lib& fftw(bool single) {
  static fftw_lib d("/usr/lib/x86_64-linux-gnu/libfftw3.so.3", "fftw_");
  static fftw_lib s("/usr/lib/x86_64-linux-gnu/libfftw3f.so.3", "fftwf_");
  return single ? s : d;
}
constexpr unsigned measure = 0, no_simd = 1u << 17;

void install() {
  static std::once_flag once;
  std::call_once(once, [] { vek_thr_set_num_threads(1); });
}

struct shape {
  std::vector<i64> dims;  // listed order, last contiguous
  i64 howmany = 1;
  bool side_by_side = false;
  i64 total() const {
    i64 t = 1;
    for (i64 v : dims) t *= v;
    return t;
  }
  // Complex values in one spectrum: conjugate symmetry cuts the last dimension to n/2 + 1.
  // Dividing first is exact because that length is a factor of total(); 512 x 512 gives 262144 /
  // 512 * 257 = 131584.
  i64 half() const { return total() / dims.back() * (dims.back() / 2 + 1); }
};
shape shape_of(const benchmark::State& st) {
  shape s;
  // A zero length marks an unused dimension, so {512, 512, 0, 1} becomes a 2-D shape. At least one
  // must be positive, because half() takes the last entry of dims.
  for (int i = 0; i < 3; ++i)
    if (st.range(i) > 0) s.dims.push_back(st.range(i));
  s.howmany = std::abs(st.range(3));
  // The sign picks the batch layout and the magnitude the count: 1000 gives interleaved
  // transforms, -1000 as many one after another, and 1 a single transform.
  s.side_by_side = st.range(3) > 1;
  return s;
}
// Call this after the timed loop, because it multiplies by the iterations run. One transform
// counts as 2.5 n log2 n operations, half the usual figure for a complex one: n = 1024 gives
// 25600. kIsRate then divides the total by the measured time.
void label(benchmark::State& st, const shape& s) {
  const double n = static_cast<double>(s.total());
  st.counters["mflops"] = benchmark::Counter(2.5 * n * std::log2(n) * 1e-6 * static_cast<double>(s.howmany * st.iterations()),
                                             benchmark::Counter::kIsRate);
}

template <bool Single> void ours_on(benchmark::State& st, int threads) {
  install();
  const shape s = shape_of(st);
  const i64 rank = static_cast<i64>(s.dims.size()), n = s.dims.back();
  VEK_DFT_HANDLE h = nullptr;
  i64 r = Single ? (rank == 1 ? vek_dft_dfticreatedescriptor_s_1d(&h, 33, n) : vek_dft_dfticreatedescriptor_s_md(&h, 33, rank, s.dims.data()))
                 : (rank == 1 ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, n) : vek_dft_dfticreatedescriptor_d_md(&h, 33, rank, s.dims.data()));
  vek_dft_dftisetvalue(h, 18, int64_t{threads});
  vek_dft_dftisetvalue(h, 11, 44);
  if (rank > 1) {
    vek_dft_dftisetvalue(h, 10, 39);
    std::vector<i64> is(static_cast<size_t>(rank + 1), 0), os(static_cast<size_t>(rank + 1), 0);
    // Strides grow from the contiguous last dimension outwards, and entry 0 stays 0. For 512 x 512
    // the input gets {0, 512, 1} in reals and the output {0, 257, 1} in complex values, since only
    // the last output dimension is shortened.
    i64 a = 1, b = 1;
    for (i64 k = rank - 1; k >= 0; --k) {
      is[static_cast<size_t>(k + 1)] = a, os[static_cast<size_t>(k + 1)] = b;
      a *= s.dims[static_cast<size_t>(k)];
      b *= k == rank - 1 ? s.dims[static_cast<size_t>(k)] / 2 + 1 : s.dims[static_cast<size_t>(k)];
    }
    vek_dft_dftisetvalue(h, 12, is.data());
    vek_dft_dftisetvalue(h, 13, os.data());
  }
  const i64 spec = rank == 1 ? n + 2 : 2 * s.half();
  if (s.howmany > 1) {
    vek_dft_dftisetvalue(h, 7, s.howmany);
    if (s.side_by_side) {
      // Element j of transform k sits at j * howmany + k. The array holds a single stride, so this
      // branch is for one-dimensional shapes.
      const i64 si[2] = {0, s.howmany};
      vek_dft_dftisetvalue(h, 12, si);
      vek_dft_dftisetvalue(h, 13, si);
      vek_dft_dftisetvalue(h, 14, int64_t{1});
      vek_dft_dftisetvalue(h, 15, int64_t{1});
    } else {
      vek_dft_dftisetvalue(h, 14, n + 2);
      vek_dft_dftisetvalue(h, 15, spec);
    }
  }
  // Commit only if creation succeeded; otherwise r still holds the creation error, and that is the
  // one reported.
  if (r == 0) r = vek_dft_dfticommitdescriptor(h);
  if (r != 0) {
    st.SkipWithError(vek_dft_dftierrormessage(r));
    vek_dft_dftifreedescriptor(&h);
    return;
  }
  // Each buffer has room for the input plus the spectrum of the whole batch, so it fits either
  // role: 1000 transforms of 64 points give 66000 + 66000 + 64 elements.
  const size_t elems = static_cast<size_t>((s.total() + 2) * s.howmany + 2 * s.half() * s.howmany + 64);
  std::vector<double> xd(Single ? 0 : elems, 0.25), yd(Single ? 0 : elems);
  std::vector<float> xs(Single ? elems : 0, 0.25f), ys(Single ? elems : 0);
  void* x = Single ? static_cast<void*>(xs.data()) : static_cast<void*>(xd.data());
  void* y = Single ? static_cast<void*>(ys.data()) : static_cast<void*>(yd.data());
  for (auto _ : st) {
    vek_dft_dfticomputeforward(h, x, y);
    benchmark::ClobberMemory();
  }
  label(st, s);
  vek_dft_dftifreedescriptor(&h);
}

template <bool Single> void ours(benchmark::State& st) { ours_on<Single>(st, 1); }
// The fifth argument: the descriptor's thread count.
template <bool Single> void ours_threads(benchmark::State& st) {
  vek_thr_set_num_threads(static_cast<int>(st.range(4)));
  ours_on<Single>(st, static_cast<int>(st.range(4)));
  st.counters["threads"] = static_cast<double>(st.range(4));
  // install() applies its setting only once per process, so the count has to be put back here for
  // the benchmarks that follow. A failed commit returns normally from ours_on and still reaches
  // this line.
  vek_thr_set_num_threads(1);
}

template <bool Single> void peer(benchmark::State& st, unsigned flags) {
  const shape s = shape_of(st);
  std::vector<int> n(s.dims.begin(), s.dims.end());
  fftw_lib& f = fftw(Single);
  const size_t rb = Single ? 4 : 8;
  const int last = n.back();
  void* x = f.malloc_(static_cast<size_t>((s.total() + 2) * s.howmany + 64) * rb);
  void* y = f.malloc_(static_cast<size_t>(2 * s.half() * s.howmany + 64) * rb);
  const int H = static_cast<int>(s.howmany);
  // FFTW counts the real input in reals but the output in complex values, so consecutive
  // transforms of 64 points lie 66 apart in x and 33 apart in y. Null embed arrays mean the
  // storage is no larger than the transform itself.
  void* p = s.side_by_side
                ? f.plan_many(static_cast<int>(n.size()), n.data(), H, x, nullptr, H, 1, y, nullptr, H, 1, flags)
                : f.plan_many(static_cast<int>(n.size()), n.data(), H, x, nullptr, 1, static_cast<int>(s.total()) + 2, y, nullptr, 1,
                              static_cast<int>(s.half()), flags);
  (void)last;
  // The input is written after planning because a measuring planner overwrites the arrays it is
  // given.
  std::memset(x, 0, static_cast<size_t>((s.total() + 2) * s.howmany) * rb);
  for (auto _ : st) {
    f.execute(p);
    benchmark::ClobberMemory();
  }
  label(st, s);
  f.destroy(p);
  f.free_(x);
  f.free_(y);
}

void fftw_measure_d(benchmark::State& st) { peer<false>(st, measure); }
void fftw_nosimd_d(benchmark::State& st) { peer<false>(st, measure | no_simd); }
void fftw_measure_s(benchmark::State& st) { peer<true>(st, measure); }
void fftw_nosimd_s(benchmark::State& st) { peer<true>(st, measure | no_simd); }

void sizes(benchmark::internal::Benchmark* b) {
  for (int e = 4; e <= 16; ++e) b->Args({1 << e, 0, 0, 1});
  for (int n : {1000, 2187, 10800}) b->Args({n, 0, 0, 1});
  b->Args({64, 0, 0, 1000});   // side by side
  b->Args({64, 0, 0, -1000});  // one after another
  b->Args({512, 512, 0, 1});
  b->Args({64, 64, 64, 1});
}

// Multi-dimensional sizes and long one-dimensional ones (the parallel backend from two threads
// on) on 1 to 8 threads (FFTW beside them on one thread).
void threaded_sizes(benchmark::internal::Benchmark* b) {
  for (int t = 1; t <= 8; ++t) {
    b->Args({1024, 1024, 0, 1, t});
    b->Args({128, 128, 128, 1, t});
    for (int e : {20, 22, 24}) b->Args({1 << e, 0, 0, 1, t});
  }
}
// The peer functions read only the first four arguments; the fifth just makes their names line up
// with the one-thread rows of ours_threads.
void peer_sizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 1024, 0, 1, 1});
  b->Args({128, 128, 128, 1, 1});
  for (int e : {20, 22}) b->Args({1 << e, 0, 0, 1, 1});
}

}  // namespace

BENCHMARK(fftw_measure_d)->Apply(sizes);
BENCHMARK(fftw_nosimd_d)->Apply(sizes);
BENCHMARK(ours<false>)->Apply(sizes);
BENCHMARK(fftw_measure_s)->Apply(sizes);
BENCHMARK(fftw_nosimd_s)->Apply(sizes);
BENCHMARK(ours<true>)->Apply(sizes);
BENCHMARK(fftw_measure_d)->Apply(peer_sizes);
// By default the library charges only the main thread's CPU time, which would leave out work done
// on other threads; with real time the mflops rate is also per wall-clock second.
BENCHMARK(ours_threads<false>)->Apply(threaded_sizes)->UseRealTime();
BENCHMARK(fftw_measure_s)->Apply(peer_sizes);
BENCHMARK(ours_threads<true>)->Apply(threaded_sizes)->UseRealTime();
BENCHMARK_MAIN();
