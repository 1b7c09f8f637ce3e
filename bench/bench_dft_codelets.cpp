// The small-length DFT codelets (lengths 3, 5, 6, 7, 9 to 15) against FFTW 3.3 on one thread in
// the same run: FFTW_MEASURE plans of the same length and direction (with its SIMD codelets), and
// FFTW_MEASURE | FFTW_NO_SIMD plans (scalar code, within this edition's instructions). Ours are
// called directly through the pointer the core's loader returns (as the tables call them), FFTW
// through fftw_execute / fftwf_execute of its plan; both transform a 16-byte-aligned array in cache
// out of place. At the end: FFTW's time over ours per length and kind (above 1: ours is faster),
// with the targets 1.0 against FFTW and 1.5 against FFTW without SIMD.
// Kinds: interleaved complex double (c64), single (c32, when the library has it), split double
// (cr64, against FFTW's guru split plan) and real double (r64, against r2c), forward members.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "vek/core.h"

namespace {

const int lengths[] = {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15};

std::map<std::string, double> ns_of;  // per benchmark name, nanoseconds per call

struct recorder : benchmark::ConsoleReporter {
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) ns_of[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void* ours(const std::string& name) {
  if (vek_core_load(nullptr) != 0) return nullptr;
  return vek_core_kernel(name.c_str());
}

template <class R>
struct arrays {
  std::vector<R, std::allocator<R>> storage;
  R *in, *out;
  explicit arrays(int reals) : storage(2 * reals + 8) {
    in = reinterpret_cast<R*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 15) & ~std::uintptr_t{15});
    out = in + ((reals + 3) & ~3);
    for (int i = 0; i < reals; ++i) in[i] = static_cast<R>(0.25 + 0.001 * i);
  }
};

// Times f() per iteration.
template <class F>
void time_calls(benchmark::State& st, F&& f) {
  for (auto _ : st) {
    f();
    benchmark::ClobberMemory();
  }
}

// Times an FFTW plan on arrays already filled, then destroys it.
template <class Plan, class Exec, class Destroy>
void time_plan(benchmark::State& st, Plan p, Exec exec, Destroy destroy) {
  time_calls(st, [&] { exec(p); });
  destroy(p);
}

void register_kind(const std::string& kind, int n) {
  const std::string tag = kind + "/" + std::to_string(n);
  if (kind == "c64" || kind == "c32") {
    const bool single = kind == "c32";
    const std::string name = "zq_ownscDFTfwd_" + std::to_string(n) + (single ? "_32fc" : "_64fc");
    if (void* f = ours(name)) {
      benchmark::RegisterBenchmark((tag + "/ours").c_str(), [f, n, single](benchmark::State& st) {
        if (single) {
          arrays<float> a(2 * n);
          auto fn = reinterpret_cast<void (*)(const float*, float*)>(f);
          time_calls(st, [&] { fn(a.in, a.out); });
        } else {
          arrays<double> a(2 * n);
          auto fn = reinterpret_cast<void (*)(const double*, double*)>(f);
          time_calls(st, [&] { fn(a.in, a.out); });
        }
      });
    }
    for (unsigned flags : {unsigned(FFTW_MEASURE), unsigned(FFTW_MEASURE | FFTW_NO_SIMD)}) {
      const std::string peer = flags & FFTW_NO_SIMD ? "/fftw_nosimd" : "/fftw";
      benchmark::RegisterBenchmark((tag + peer).c_str(), [n, single, flags](benchmark::State& st) {
        if (single) {
          arrays<float> a(2 * n);
          fftwf_plan p = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(a.in), reinterpret_cast<fftwf_complex*>(a.out),
                                           FFTW_FORWARD, flags);
          for (int i = 0; i < 2 * n; ++i) a.in[i] = static_cast<float>(0.25 + 0.001 * i);
          time_plan(st, p, fftwf_execute, fftwf_destroy_plan);
        } else {
          arrays<double> a(2 * n);
          fftw_plan p = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(a.in), reinterpret_cast<fftw_complex*>(a.out),
                                         FFTW_FORWARD, flags);
          for (int i = 0; i < 2 * n; ++i) a.in[i] = 0.25 + 0.001 * i;
          time_plan(st, p, fftw_execute, fftw_destroy_plan);
        }
      });
    }
  } else if (kind == "cr64") {
    if (void* f = ours("zq_ownscrDFTfwd_" + std::to_string(n) + "_64f")) {
      benchmark::RegisterBenchmark((tag + "/ours").c_str(), [f, n](benchmark::State& st) {
        arrays<double> a(2 * n);
        auto fn = reinterpret_cast<void (*)(const double*, const double*, double*, double*)>(f);
        time_calls(st, [&] { fn(a.in, a.in + n, a.out, a.out + n); });
      });
    }
    for (unsigned flags : {unsigned(FFTW_MEASURE), unsigned(FFTW_MEASURE | FFTW_NO_SIMD)}) {
      const std::string peer = flags & FFTW_NO_SIMD ? "/fftw_nosimd" : "/fftw";
      benchmark::RegisterBenchmark((tag + peer).c_str(), [n, flags](benchmark::State& st) {
        arrays<double> a(2 * n);
        fftw_iodim dim{n, 1, 1};
        fftw_plan p = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, a.in, a.in + n, a.out, a.out + n, flags);
        for (int i = 0; i < 2 * n; ++i) a.in[i] = 0.25 + 0.001 * i;
        time_plan(st, p, fftw_execute, fftw_destroy_plan);
      });
    }
  } else if (kind == "r64") {
    if (void* f = ours("zq_ownsrDFTfwd_" + std::to_string(n) + "_64f")) {
      benchmark::RegisterBenchmark((tag + "/ours").c_str(), [f, n](benchmark::State& st) {
        arrays<double> a(n + 2);
        auto fn = reinterpret_cast<void (*)(const double*, double*)>(f);
        time_calls(st, [&] { fn(a.in, a.out); });
      });
    }
    for (unsigned flags : {unsigned(FFTW_MEASURE), unsigned(FFTW_MEASURE | FFTW_NO_SIMD)}) {
      const std::string peer = flags & FFTW_NO_SIMD ? "/fftw_nosimd" : "/fftw";
      benchmark::RegisterBenchmark((tag + peer).c_str(), [n, flags](benchmark::State& st) {
        arrays<double> a(n + 2);
        fftw_plan p = fftw_plan_dft_r2c_1d(n, a.in, reinterpret_cast<fftw_complex*>(a.out), flags);
        for (int i = 0; i < n; ++i) a.in[i] = 0.25 + 0.001 * i;
        time_plan(st, p, fftw_execute, fftw_destroy_plan);
      });
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* kinds[] = {"c64", "c32", "cr64", "r64"};
  for (const char* k : kinds)
    for (int n : lengths) register_kind(k, n);
  benchmark::Initialize(&argc, argv);
  recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  std::printf("\nFFTW's time over ours (targets: >= 1.0 against FFTW, >= 1.5 against FFTW without SIMD)\n");
  std::printf("%-5s %4s %10s %10s %10s %8s %8s\n", "kind", "N", "ours ns", "fftw ns", "nosimd ns", "fftw/us", "nosimd/us");
  for (const char* k : kinds)
    for (int n : lengths) {
      const std::string tag = std::string(k) + "/" + std::to_string(n);
      if (!ns_of.count(tag + "/ours") || !ns_of.count(tag + "/fftw")) continue;
      const double o = ns_of[tag + "/ours"], f = ns_of[tag + "/fftw"], s = ns_of[tag + "/fftw_nosimd"];
      std::printf("%-5s %4d %10.2f %10.2f %10.2f %8.2f %8.2f\n", k, n, o, f, s, f / o, s / o);
    }
  return 0;
}
