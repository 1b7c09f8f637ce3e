// The six trigonometric transforms (raw mode: unscaled, in place, through the staged interface)
// beside FFTW 3's r2r transform of the same definition, FFTW_MEASURE, one thread each, in the same
// run: kind 0 RODFT00 on n-1 points, 1 REDFT00 on n+1, 2 REDFT01 (forward) / REDFT10 (backward),
// 3 RODFT01 / RODFT10, 4 REDFT11, 5 RODFT11, at the powers of 4 from 256 to 2^20 and at five
// lengths with few divisors (262139, 262142, 999983, 1048556 = 4 x 262139, 1048199 =
// 139 x 7541). The data are transformed again and again in place; once they overflow they stay
// infinite or NaN, which costs SSE arithmetic nothing extra.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;

void* kernel(const std::string& name) {
  static bool loaded = [] {
    vek_thr_set_num_threads(1);
    if (vek_core_load(nullptr) != 0) {
      std::fprintf(stderr, "%s\n", vek_core_last_error());
      std::exit(1);
    }
    return true;
  }();
  (void)loaded;
  void* f = vek_core_kernel(name.c_str());
  if (!f) {
    std::fprintf(stderr, "no %s\n", name.c_str());
    std::exit(1);
  }
  return f;
}

// FFTW's kind, first point and length for our kind and direction on n.
struct r2r_case {
  int kind;
  i64 first, count;
};
r2r_case peer(i64 kind, bool forward, i64 n) {
  switch (kind) {
    case 0: return {FFTW_RODFT00, 1, n - 1};
    case 1: return {FFTW_REDFT00, 0, n + 1};
    case 2: return {forward ? FFTW_REDFT01 : FFTW_REDFT10, 0, n};
    case 3: return {forward ? FFTW_RODFT01 : FFTW_RODFT10, 0, n};
    case 4: return {FFTW_REDFT11, 0, n};
    default: return {FFTW_RODFT11, 0, n};
  }
}

template <class R> void ours(benchmark::State& st, i64 kind, i64 n, bool forward) {
  using init_fn = void(const i64*, const i64*, i64*, R*, i64*);
  using stage_fn = void(R*, VEK_DFT_HANDLE*, i64*, R*, i64*);
  using free_fn = void(VEK_DFT_HANDLE*, i64*, i64*);
  const std::string p = std::string("vek_pdett_qj_") + (sizeof(R) == 8 ? "d" : "s");
  auto init = reinterpret_cast<init_fn*>(kernel(p + "_init_trig_transform"));
  auto commit = reinterpret_cast<stage_fn*>(kernel(p + "_commit_trig_transform"));
  auto run = reinterpret_cast<stage_fn*>(kernel(p + (forward ? "_forward_trig_transform" : "_backward_trig_transform")));
  auto release = reinterpret_cast<free_fn*>(kernel("vek_pdett_qj_free_trig_transform"));
  std::vector<i64> ints(11);
  std::vector<R> reals(static_cast<size_t>(3 * n + 8)), f(static_cast<size_t>(n + 1), R(0.5));
  VEK_DFT_HANDLE h = nullptr;
  i64 stat = 0;
  init(&n, &kind, ints.data(), reals.data(), &stat);
  ints[10] = 1;
  commit(f.data(), &h, ints.data(), reals.data(), &stat);
  if (stat != 0) st.SkipWithError("commit failed");
  for (auto _ : st) {
    run(f.data(), &h, ints.data(), reals.data(), &stat);
    benchmark::DoNotOptimize(f.data());
  }
  release(&h, ints.data(), &stat);
}

template <class R> void fftw(benchmark::State& st, i64 kind, i64 n, bool forward) {
  const r2r_case c = peer(kind, forward, n);
  std::vector<R> f(static_cast<size_t>(n + 1), R(0.5));
  R* x = f.data() + c.first;
  if constexpr (sizeof(R) == 8) {
    fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(c.count), x, x, static_cast<fftw_r2r_kind>(c.kind), FFTW_MEASURE);
    for (auto _ : st) {
      fftw_execute(p);
      benchmark::DoNotOptimize(f.data());
    }
    fftw_destroy_plan(p);
  } else {
    fftwf_plan p = fftwf_plan_r2r_1d(static_cast<int>(c.count), x, x, static_cast<fftwf_r2r_kind>(c.kind), FFTW_MEASURE);
    for (auto _ : st) {
      fftwf_execute(p);
      benchmark::DoNotOptimize(f.data());
    }
    fftwf_destroy_plan(p);
  }
}

void register_all() {
  for (int bytes : {8, 4})
    for (i64 kind = 0; kind <= 5; ++kind)
      for (bool forward : {true, false}) {
        if ((kind == 0 || kind == 1) && !forward) continue;  // one kernel serves both directions
        std::vector<i64> ns;
        for (int lg = 8; lg <= 20; lg += 2) ns.push_back(i64(1) << lg);
        // lengths with few divisors: a prime, twice a prime and a prime near 2^20; four times a
        // prime and 139 times a prime near 2^20 (the sine and cosine kinds' most passes)
        for (i64 n : {262139, 262142, 999983, 1048556, 1048199}) ns.push_back(n);
        for (i64 n : ns) {
          const std::string tag = std::string(bytes == 8 ? "d" : "s") + "/kind" + std::to_string(kind) +
                                  (forward ? "/fwd/" : "/bwd/") + std::to_string(n);
          benchmark::RegisterBenchmark(("vek/" + tag).c_str(), [=](benchmark::State& st) {
            bytes == 8 ? ours<double>(st, kind, n, forward) : ours<float>(st, kind, n, forward);
          });
          benchmark::RegisterBenchmark(("fftw/" + tag).c_str(), [=](benchmark::State& st) {
            bytes == 8 ? fftw<double>(st, kind, n, forward) : fftw<float>(st, kind, n, forward);
          });
        }
      }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
