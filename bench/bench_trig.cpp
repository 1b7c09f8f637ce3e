// The six trigonometric transforms (raw mode: unscaled, in place, through the staged interface)
// beside FFTW 3's r2r transform of the same definition, FFTW_MEASURE, one thread each, in the same
// run: kind 0 RODFT00 on n-1 points, 1 REDFT00 on n+1, 2 REDFT01 (forward) / REDFT10 (backward),
// 3 RODFT01 / RODFT10, 4 REDFT11, 5 RODFT11.
//
// Lengths: the powers of 2 from 256 to 2^20 for kinds 0 and 1, the powers of 4 for kinds 2 to 5,
// and for every kind the lengths with few divisors: 262139 (a prime), 262142 (2 x a prime),
// 999983 (a prime), 1048556 (4 x 262139), 1048557 (3 x 349519), 1048199 (139 x 7541), 1046939
// (199 x 5261) and 1048574 (2 x 524287); for kinds 0 and 1 also 1431, 5329, 20293 and 27559
// (odd, with a large prime factor, whose gaps need no pass: two passes all the same), 131769
// (3^2 x 11^4), the odd lengths of no divisor from 3 to 256 209173, 1045543 and 1024069 (277 x
// 3697), the other lengths the README times: 63097, 10^6, 793881, 600009 and 1024329, and those
// whose ends' sub-gaps split takes the most passes more: 53566, 773841, 16070, 64918, 63282, 4099
// and 883662, beside 65520, which takes none.
//
// Each timed call transforms a fresh input: the same random array (uniform in [-1, 1), one per
// length and precision, the same for both libraries) is copied into f before every call, and only
// the call itself is timed (manual time, a steady clock around the call), so the copy is not
// counted and the data never grow from one call to the next. After the loop the output is checked
// to be finite.
//
// f sits at a byte offset p within a page (page-aligned memory), so the timings cover several
// alignments: p = i * (512 + sizeof(R)), i = 0 to 7 for our sine and cosine kinds (0 and 1), i = 0
// and 1 for our kinds 2 to 5 and for FFTW (16-byte aligned and not). The offset ends the name
// ("vek/d/kind0/fwd/8192/at520", "fftw/d/kind0/fwd/8192/at520"), so a comparison of two builds
// pairs the same placement on both sides.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;
using clock_type = std::chrono::steady_clock;

constexpr std::size_t page = 4096;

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

// The byte offset within a page of placement i.
template <class R>
std::size_t placement(int i) {
  return static_cast<std::size_t>(i) * (512 + sizeof(R));
}

// The pristine input of a length: n + 1 values, uniform in [-1, 1), seeded by the length.
template <class R>
const std::vector<R>& pristine(i64 n) {
  static std::vector<R> data;
  static i64 filled = -1;
  if (filled != n) {
    std::mt19937_64 gen(static_cast<std::uint64_t>(n) * 0x9e3779b97f4a7c15ull + sizeof(R));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    data.resize(static_cast<std::size_t>(n + 1));
    for (R& v : data) v = static_cast<R>(u(gen));
    filled = n;
  }
  return data;
}

// n + 1 values at byte offset p within page-aligned memory.
template <class R>
struct placed {
  std::unique_ptr<void, decltype(&std::free)> block;
  R* f;
  placed(i64 n, std::size_t p) : block(nullptr, &std::free), f(nullptr) {
    const std::size_t bytes = (p + static_cast<std::size_t>(n + 1) * sizeof(R) + page - 1) / page * page;
    block.reset(std::aligned_alloc(page, bytes));
    if (block) f = reinterpret_cast<R*>(static_cast<char*>(block.get()) + p);
  }
};

template <class R>
void refill(R* f, const std::vector<R>& src) {
  std::memcpy(f, src.data(), src.size() * sizeof(R));
}

template <class R>
bool finite(const R* f, i64 count) {
  for (i64 i = 0; i < count; ++i)
    if (!std::isfinite(f[i])) return false;
  return true;
}

// Times one call of run on a fresh copy of the pristine input each iteration, then checks the
// last output.
template <class R, class Run>
void timed(benchmark::State& st, R* f, const std::vector<R>& src, Run run) {
  for (auto _ : st) {
    refill(f, src);
    const auto t0 = clock_type::now();
    run();
    const auto t1 = clock_type::now();
    benchmark::DoNotOptimize(f);
    benchmark::ClobberMemory();
    st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  if (!finite(f, static_cast<i64>(src.size()))) st.SkipWithError("output not finite");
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

template <class R>
void ours(benchmark::State& st, i64 kind, i64 n, bool forward, std::size_t at) {
  using init_fn = void(const i64*, const i64*, i64*, R*, i64*);
  using stage_fn = void(R*, VEK_DFT_HANDLE*, i64*, R*, i64*);
  using free_fn = void(VEK_DFT_HANDLE*, i64*, i64*);
  const std::string p = std::string("vek_pdett_qj_") + (sizeof(R) == 8 ? "d" : "s");
  auto init = reinterpret_cast<init_fn*>(kernel(p + "_init_trig_transform"));
  auto commit = reinterpret_cast<stage_fn*>(kernel(p + "_commit_trig_transform"));
  auto run =
      reinterpret_cast<stage_fn*>(kernel(p + (forward ? "_forward_trig_transform" : "_backward_trig_transform")));
  auto release = reinterpret_cast<free_fn*>(kernel("vek_pdett_qj_free_trig_transform"));
  const std::vector<R>& src = pristine<R>(n);
  placed<R> mem(n, at);
  if (!mem.f) return st.SkipWithError("no memory");
  R* f = mem.f;
  refill(f, src);
  std::vector<i64> ints(11);
  std::vector<R> reals(static_cast<size_t>(3 * n + 8));
  VEK_DFT_HANDLE h = nullptr;
  i64 stat = 0;
  init(&n, &kind, ints.data(), reals.data(), &stat);
  ints[10] = 1;
  commit(f, &h, ints.data(), reals.data(), &stat);
  if (stat != 0) {
    release(&h, ints.data(), &stat);
    return st.SkipWithError("commit failed");
  }
  timed(st, f, src, [&] { run(f, &h, ints.data(), reals.data(), &stat); });
  if (stat != 0) st.SkipWithError("transform failed");
  release(&h, ints.data(), &stat);
}

template <class R>
void fftw(benchmark::State& st, i64 kind, i64 n, bool forward, std::size_t at) {
  const r2r_case c = peer(kind, forward, n);
  const std::vector<R>& src = pristine<R>(n);
  placed<R> mem(n, at);
  if (!mem.f) return st.SkipWithError("no memory");
  R* f = mem.f;
  R* x = f + c.first;
  const int count = static_cast<int>(c.count);
  if constexpr (sizeof(R) == 8) {
    fftw_plan p = fftw_plan_r2r_1d(count, x, x, static_cast<fftw_r2r_kind>(c.kind), FFTW_MEASURE);
    if (!p) return st.SkipWithError("no plan");
    timed(st, f, src, [&] { fftw_execute(p); });
    fftw_destroy_plan(p);
  } else {
    fftwf_plan p = fftwf_plan_r2r_1d(count, x, x, static_cast<fftwf_r2r_kind>(c.kind), FFTW_MEASURE);
    if (!p) return st.SkipWithError("no plan");
    timed(st, f, src, [&] { fftwf_execute(p); });
    fftwf_destroy_plan(p);
  }
}

void register_all() {
  for (int bytes : {8, 4})
    for (i64 kind = 0; kind <= 5; ++kind)
      for (bool forward : {true, false}) {
        const bool sine_cosine = kind == 0 || kind == 1;
        if (sine_cosine && !forward) continue;  // one kernel serves both directions
        std::vector<i64> ns;
        for (int lg = 8; lg <= 20; lg += sine_cosine ? 1 : 2) ns.push_back(i64(1) << lg);
        // lengths with few divisors: primes, 2, 3 and 4 x a prime, products of two large primes
        for (i64 n : {262139, 262142, 999983, 1048556, 1048557, 1048199, 1046939, 1048574}) ns.push_back(n);
        // the sine and cosine kinds' plans of their own: two passes where the gaps need none, for a
        // DFT that errs alike (3^3 x 53, 73^2, 7 x 13 x 223, 7 x 31 x 127), and a pass more than the
        // gaps need (3^2 x 11^4)
        if (sine_cosine)
          for (i64 n : {1431, 5329, 20293, 27559, 131769}) ns.push_back(n);
        // and the lengths whose direct sums are most of the call, odd ones of no divisor from 3 to
        // 256 (the primes 209173 and 1045543, 277 x 3697), and the others the README times (the
        // prime 63097, 10^6, 3^8 x 11^2, 3 x 200003, 3 x 341443)
        if (sine_cosine)
          for (i64 n : {209173, 1045543, 1024069, 63097, 1000000, 793881, 600009, 1024329}) ns.push_back(n);
        // and the lengths whose ends' sub-gaps split takes passes more, the most of the call: 2 x a
        // prime (2 x 26783), 3 x a prime (3 x 257947), a small divisor or one of 32 or more times a
        // large prime (2 x 5 x 1607, 2 x 7 x 4637, 2 x 3 x 53 x 199), a short prime (4099), and a
        // divisor of 78 (2 x 3 x 13 x 11329), beside 65520, which takes none (no prime factor of 31
        // or more)
        if (sine_cosine)
          for (i64 n : {53566, 773841, 16070, 64918, 63282, 4099, 883662, 65520}) ns.push_back(n);
        const int our_placements = sine_cosine ? 8 : 2, peer_placements = 2;
        for (i64 n : ns)
          for (int i = 0; i < our_placements; ++i) {
            const std::size_t at = bytes == 8 ? placement<double>(i) : placement<float>(i);
            const std::string tag = std::string(bytes == 8 ? "d" : "s") + "/kind" + std::to_string(kind) +
                (forward ? "/fwd/" : "/bwd/") + std::to_string(n) + "/at" + std::to_string(at);
            benchmark::RegisterBenchmark(("vek/" + tag).c_str(), [=](benchmark::State& st) {
              bytes == 8 ? ours<double>(st, kind, n, forward, at) : ours<float>(st, kind, n, forward, at);
            })->UseManualTime();
            if (i >= peer_placements) continue;
            benchmark::RegisterBenchmark(("fftw/" + tag).c_str(), [=](benchmark::State& st) {
              bytes == 8 ? fftw<double>(st, kind, n, forward, at) : fftw<float>(st, kind, n, forward, at);
            })->UseManualTime();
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
