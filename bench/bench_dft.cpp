// The arbitrary-length DFT of the primitives against FFTW 3.3 on one thread in the same run:
// FFTW_MEASURE plans and FFTW_MEASURE | FFTW_NO_SIMD plans of the same length, precision,
// direction and placement (out of place, 64-byte-aligned arrays in cache). Ours are measured
// through the public transforms with a caller buffer: zq_zorsDFTFwd_CToC_64fc and _32fc, and
// zq_zorsDFTFwd_RToPerm_64f against FFTW's r2c, zq_zorsDFTFwd_CToC_64f and _32f (split) against
// FFTW's guru split plans. Lengths whose record cannot be built are listed
// with the builder's status. At the end: FFTW's time over ours (above 1: ours is faster) and
// GFLOPS as 5·N·log2 N / t.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "vek/core.h"

namespace {

// Registration and the final report both walk this table, so a length added here is timed and
// reported without further edits, provided both builds of its tag stay the same.
const int lengths[] = {17,   31,   53,   64,    90,    97,    256,   1000,  1024,  1155,  1201, 2017, 2187,
                       3001, 3125, 4096, 4099, 4998, 6720, 10800, 16384, 16411, 30030, 45045, 55440, 65536};

// The prime-factor lengths with a target in complex double: at least 0.5 x FFTW and 1.5 x FFTW
// without SIMD.
bool has_target(int n) { return n == 1000 || n == 2187 || n == 3125 || n == 10800; }

// Keyed by the full benchmark name, such as "c64/1000/fftw". The recorder fills it during the run
// and main reads it afterwards by rebuilding the same names, so a changed label must change in
// both places.
std::map<std::string, double> ns_of;

// Keeps the normal console output and also stores the times. No benchmark here sets a time unit,
// so the adjusted real time is in the library's default, nanoseconds per iteration.
struct recorder : benchmark::ConsoleReporter {
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregate rows (mean, median and so on) are skipped. When repetitions are requested, a later
    // run of the same name overwrites the earlier one.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) ns_of[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Loads the core before looking up the name. A failed load gives the same null as the caller's
// test for an absent entry expects, so register_ours needs one check for both.
void* ours(const char* name) {
  if (vek_core_load(nullptr) != 0) return nullptr;
  return vek_core_kernel(name);
}

struct aligned {
  void* p;
  // aligned_alloc wants a size that is a multiple of the alignment, so the request is rounded up
  // and one more 64-byte block is added: 100 bytes become 128 + 64 = 192. The extra block also
  // keeps a zero-byte request from asking for nothing.
  explicit aligned(size_t bytes) : p(std::aligned_alloc(64, (bytes + 63) / 64 * 64 + 64)) {
    auto* d = static_cast<unsigned char*>(p);
    // Writing the bytes here touches the pages before timing starts, so first-use page faults stay
    // out of the measured loop.
    for (size_t i = 0; i < bytes; ++i) d[i] = 0;
  }
  ~aligned() { std::free(p); }
  template <class T>
  T* as() const {
    return static_cast<T*>(p);
  }
};

template <class R>
void fill(R* x, int reals) {
  for (int i = 0; i < reals; ++i) x[i] = static_cast<R>(0.25 + 0.001 * (i % 997));
}

using init_fn = int (*)(void**, int, int, int);
using size_fn = int (*)(const void*, int*);
using free_fn = int (*)(void*);
using xform_fn = int (*)(const void*, void*, const void*, unsigned char*);
// Argument order is input real, input imaginary, output real, output imaginary, then the record
// and the work buffer.
template <class R>
using split_fn = int (*)(const R*, const R*, R*, R*, const void*, unsigned char*);

std::map<std::string, int> refused;  // kind/length → builder status

// Our transform of kind (c64, c32, s64, s32, r64) and length n.
void register_ours(const std::string& kind, int n) {
  const char* suffix = kind == "c64"   ? "C_64fc"
                       : kind == "c32" ? "C_32fc"
                       : kind == "s64" ? "C_64f"
                       : kind == "s32" ? "C_32f"
                                       : "R_64f";
  const std::string init = std::string("zq_zorsDFTInitAlloc_") + suffix;
  const std::string size = std::string("zq_zorsDFTGetBufSize_") + suffix;
  const std::string release = std::string("zq_zorsDFTFree_") + suffix;
  // The real transform's name does not follow from the suffix used for its record functions, so it
  // is spelled out separately.
  const std::string xform = kind == "r64" ? "zq_zorsDFTFwd_RToPerm_64f"
      : kind == "s64"                     ? "zq_zorsDFTFwd_CToC_64f"
      : kind == "s32"                     ? "zq_zorsDFTFwd_CToC_32f"
                                          : std::string("zq_zorsDFTFwd_CToC_") + (kind == "c64" ? "64fc" : "32fc");
  auto fi = reinterpret_cast<init_fn>(ours(init.c_str()));
  auto fs = reinterpret_cast<size_fn>(ours(size.c_str()));
  auto ff = reinterpret_cast<free_fn>(ours(release.c_str()));
  // The split-complex kernels take their own argument list: they are cast from the entry itself.
  void* const entry = ours(xform.c_str());
  auto fx = reinterpret_cast<xform_fn>(entry);
  // A missing entry is not noted in refused. FFTW's side is still registered for that length, and
  // the report drops the row because no time of ours was stored.
  if (!fi || !fs || !ff || !fx) return;
  void* rec = nullptr;
  // The record is built once at registration and the benchmark captures only the pointer, so
  // building it never counts in the transform's time.
  const int st = fi(&rec, n, 8, 0);
  const std::string tag = kind + "/" + std::to_string(n);
  if (st != 0) {
    refused[tag] = st;
    return;
  }
  benchmark::RegisterBenchmark((tag + "/ours").c_str(), [=](benchmark::State& s) {
    int bytes = 0;
    fs(rec, &bytes);
    // Bytes per element: 16 for a double complex value, 8 for a single complex value or one real
    // double. Split kinds use the same total, held as two halves of n scalars.
    const size_t elem = kind == "c64" || kind == "s64" ? 16 : 8;
    aligned in(elem * n), out(elem * n + 16), buf(bytes > 0 ? bytes : 64);
    // Precision comes from the pointer type, so one body serves both split kinds. The imaginary
    // half starts at x + n, directly after the real half; for n = 17 in double that is 136 bytes
    // in, so only the real half is sure to be 64-byte aligned. FFTW's split plans get the same
    // layout.
    auto split = [&](auto* x, auto* y) {
      using R = std::remove_const_t<std::remove_pointer_t<decltype(x)>>;
      fill(in.as<R>(), 2 * n);
      auto fsplit = reinterpret_cast<split_fn<R>>(entry);
      for (auto _ : s) {
        fsplit(x, x + n, y, y + n, rec, buf.as<unsigned char>());
        benchmark::ClobberMemory();
      }
    };
    if (kind == "s64") return split(in.as<double>(), out.as<double>());
    if (kind == "s32") return split(in.as<float>(), out.as<float>());
    if (kind == "c32")
      fill(in.as<float>(), 2 * n);
    else
      fill(in.as<double>(), kind == "c64" ? 2 * n : n);
    for (auto _ : s) {
      fx(in.p, out.p, rec, buf.as<unsigned char>());
      benchmark::ClobberMemory();
    }
  });
}

// Takes over the plan and destroys it once the loop ends. Planning and destruction both fall
// outside the timed iterations.
template <class Plan, class Exec, class Destroy>
void time_plan(benchmark::State& s, Plan p, Exec exec, Destroy destroy) {
  for (auto _ : s) {
    exec(p);
    benchmark::ClobberMemory();
  }
  destroy(p);
}

void register_fftw(const std::string& kind, int n, unsigned flags, const std::string& label) {
  const std::string tag = kind + "/" + std::to_string(n) + "/" + label;
  benchmark::RegisterBenchmark(tag.c_str(), [=](benchmark::State& s) {
    if (kind == "c32") {
      aligned in(8 * n), out(8 * n);
      // FFTW_MEASURE overwrites the arrays while it tries candidate plans, so the input is filled
      // after planning. The other branches keep the same order.
      auto p = fftwf_plan_dft_1d(n, in.as<fftwf_complex>(), out.as<fftwf_complex>(), FFTW_FORWARD, flags);
      fill(in.as<float>(), 2 * n);
      time_plan(s, p, fftwf_execute, fftwf_destroy_plan);
    } else if (kind == "c64") {
      aligned in(16 * n), out(16 * n);
      auto p = fftw_plan_dft_1d(n, in.as<fftw_complex>(), out.as<fftw_complex>(), FFTW_FORWARD, flags);
      fill(in.as<double>(), 2 * n);
      time_plan(s, p, fftw_execute, fftw_destroy_plan);
    } else if (kind == "s64") {
      aligned in(16 * n), out(16 * n);
      double* x = in.as<double>();
      double* y = out.as<double>();
      // One dimension of length n with input and output strides of 1, counted in reals. The split
      // guru interface has no direction argument: it computes the forward transform, and a
      // backward one would need the real and imaginary pointers swapped.
      fftw_iodim dim = {n, 1, 1};
      auto p = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, x, x + n, y, y + n, flags);
      fill(x, 2 * n);
      time_plan(s, p, fftw_execute, fftw_destroy_plan);
    } else if (kind == "s32") {
      aligned in(8 * n), out(8 * n);
      float* x = in.as<float>();
      float* y = out.as<float>();
      fftwf_iodim dim = {n, 1, 1};
      auto p = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, x, x + n, y, y + n, flags);
      fill(x, 2 * n);
      time_plan(s, p, fftwf_execute, fftwf_destroy_plan);
    } else {
      // A real-to-complex plan writes n/2 + 1 complex values, so n = 17 needs 9 of them, or 144
      // bytes.
      aligned in(8 * n), out(16 * (n / 2 + 1));
      auto p = fftw_plan_dft_r2c_1d(n, in.as<double>(), out.as<fftw_complex>(), flags);
      fill(in.as<double>(), n);
      time_plan(s, p, fftw_execute, fftw_destroy_plan);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* kind : {"c64", "c32", "s64", "s32", "r64"})
    for (int n : lengths) {
      // Must come before the test below, since this call is what records a refusal. A refused
      // length then gets no FFTW runs either.
      register_ours(kind, n);
      if (!refused.count(std::string(kind) + "/" + std::to_string(n))) {
        register_fftw(kind, n, FFTW_MEASURE, "fftw");
        register_fftw(kind, n, FFTW_MEASURE | FFTW_NO_SIMD, "fftw_nosimd");
      }
    }
  benchmark::Initialize(&argc, argv);
  recorder rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nFFTW time / ours (above 1: ours faster); our GFLOPS = 5 N log2 N / t\n");
  std::printf("%-12s %10s %12s %10s\n", "kind/N", "vs FFTW", "vs NO_SIMD", "GFLOPS");
  for (const char* kind : {"c64", "c32", "s64", "s32", "r64"})
    for (int n : lengths) {
      const std::string tag = std::string(kind) + "/" + std::to_string(n);
      if (refused.count(tag)) {
        std::printf("%-12s not built: builder status %d\n", tag.c_str(), refused[tag]);
        continue;
      }
      // A name that did not run, for example one excluded by a filter, reads as 0 here. The next
      // test then skips the row before dividing by our time.
      const double o = ns_of[tag + "/ours"], f = ns_of[tag + "/fftw"], g = ns_of[tag + "/fftw_nosimd"];
      if (o <= 0) continue;
      // Operations per nanosecond are already GFLOPS, so no scaling is needed: n = 1024 counts 5 *
      // 1024 * 10 = 51200 operations, and 5120 ns would print 10. The target needs both ratios, so
      // 0.6 with 1.4 is reported as not met.
      std::printf("%-12s %10.3f %12.3f %10.3f%s\n", tag.c_str(), f / o, g / o, 5.0 * n * std::log2(double(n)) / o,
                  std::string(kind) == "c64" && has_target(n)
                      ? (f / o >= 0.5 && g / o >= 1.5 ? "  target met" : "  target 0.5 / 1.5 not met")
                      : "");
    }
  return 0;
}
