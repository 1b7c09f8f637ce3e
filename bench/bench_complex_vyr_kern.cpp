// The vyr complex register kernels in cache: vek_blas_qj_cgemm_vyr_ker0_0_0 / _0_1 and their
// double-complex twins, called repeatedly on the same pre-packed panels (C += A*B, beta already
// applied), with the processor's SSE multiply-add peak of each precision measured in the same run
// as the yardstick. A complex multiply-add counts 8 real floating-point operations, so a call
// does 8*m*n*k of them.
//
// Shapes: m = 64, n = 64, k = 256 (A 128 KiB single / 256 KiB double, the widened B panel 8 KiB:
// the operands of a register kernel call inside the engine's blocks), and an engine-sized row
// block, m = 440 (single) / 220 (double), n = 64, k = 256.
//
// The kernels are found by name through the core's loader, as the core finds them. The run ends
// with a table: shape, member, GFLOP/s and share of the peak.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

constexpr const char* kRate = "GFLOPS";

// ---- the SSE peak of one precision ----

struct Peak {
  const char* name;
  double (*run)(i64);
  int lanes, chains;
};
constexpr i64 kPeakSteps = i64(1) << 20;
constexpr Peak kPeaks[2][2] = {
    {{"peak/single/mulps+addps/6+6", bench::peak_loop<float, 6>, 4, 6}, {"peak/single/mulps+addps/7+7", bench::peak_loop<float, 7>, 4, 7}},
    {{"peak/double/mulpd+addpd/6+6", bench::peak_loop<double, 6>, 2, 6}, {"peak/double/mulpd+addpd/7+7", bench::peak_loop<double, 7>, 2, 7}},
};

// ---- the kernels ----

template <class T>
using kernel_t = void(VEK_CGEMM_ARGS(T), void* scratch);

struct Shape {
  const char* key;
  i64 m_single, m_double, n, k;
};
constexpr Shape kShapes[] = {{"64x64x256", 64, 64, 64, 256}, {"engine-block", 440, 220, 64, 256}};

template <class T>
struct Side {
  static constexpr bool single = sizeof(T) == 8;
  static constexpr i64 mr = single ? 4 : 2;
  Side(const char* aligned, const char* halves) : names{aligned, halves} {}
  const char* names[2];  // _0_0, _0_1
  kernel_t<T>* fn[2] = {};
  // Per shape: packed A and B, an aligned C and one 8 bytes off, the scratch.
  struct Operands {
    i64 m, n, k, lda, ldb, ldc;
    T* a;
    T* b;
    T* c[2];
    void* scratch;
  };
  std::vector<Operands> ops;

  void open(std::string& missing) {
    for (int v = 0; v < 2; ++v) {
      fn[v] = reinterpret_cast<kernel_t<T>*>(vek_core_kernel(names[v]));
      if (!fn[v]) missing += std::string(names[v]) + " is not exported\n";
    }
  }

  void make(std::uint32_t seed) {
    using R = decltype(T{}.re);
    for (const Shape& s : kShapes) {
      Operands o;
      o.m = single ? s.m_single : s.m_double;
      o.n = s.n;
      o.k = s.k;
      o.lda = mr * o.k;
      o.ldb = 2 * o.k;
      o.ldc = o.m + 2;  // even: aligned columns for _0_0
      o.a = static_cast<T*>(bench::huge_array(sizeof(T) * o.lda * (o.m / mr)));
      o.b = static_cast<T*>(bench::huge_array(sizeof(T) * o.ldb * ((o.n + 1) / 2)));
      o.c[0] = static_cast<T*>(bench::huge_array(sizeof(T) * o.ldc * o.n));
      o.c[1] = static_cast<T*>(bench::huge_array(sizeof(T) * o.ldc * o.n + 8, 8));
      o.scratch = bench::huge_array(std::size_t(32 * o.k) + 4096);
      bench::fill_signed(reinterpret_cast<R*>(o.a), 2 * o.lda * (o.m / mr), seed);
      bench::fill_signed(reinterpret_cast<R*>(o.b), 2 * o.ldb * ((o.n + 1) / 2), seed + 1);
      ops.push_back(o);
    }
  }

  std::string bench_name(std::size_t shape, int v) const {
    return std::string(single ? "cgemm_vyr/" : "zgemm_vyr/") + kShapes[shape].key + (v == 0 ? "/0_0" : "/0_1");
  }

  void register_all() {
    for (std::size_t s = 0; s < ops.size(); ++s)
      for (int v = 0; v < 2; ++v) {
        if (!fn[v]) continue;
        benchmark::RegisterBenchmark(bench_name(s, v).c_str(), [this, s, v](benchmark::State& st) {
          Operands& o = ops[s];
          // C grows by at most k per call and part from values of magnitude below 1: no overflow
          // within any run, and the timing does not depend on the values.
          std::memset(o.c[v], 0, sizeof(T) * o.ldc * o.n);
          for (auto _ : st) {
            fn[v](nullptr, nullptr, &o.m, &o.n, &o.k, nullptr, o.a, &o.lda, o.b, &o.ldb, nullptr, o.c[v], &o.ldc,
                  o.scratch);
            benchmark::ClobberMemory();
          }
          bench::set_rate(st, kRate, 8.0 * double(o.m) * double(o.n) * double(o.k));
        })->UseRealTime()->Unit(benchmark::kMicrosecond);
      }
  }

  void print(const bench::Collector& c, double peak) const {
    for (std::size_t s = 0; s < ops.size(); ++s)
      for (int v = 0; v < 2; ++v) {
        const double r = c.rate(bench_name(s, v));
        const double share = r > 0 && peak > 0 ? 100.0 * r / peak : -1;
        char shape[48];
        std::snprintf(shape, sizeof shape, "%lldx%lldx%lld", (long long)ops[s].m, (long long)ops[s].n,
                      (long long)ops[s].k);
        std::printf("%-8s %-14s %-6s %12s %10s\n", single ? "single" : "double", shape, v == 0 ? "_0_0" : "_0_1",
                    cell(r, "%.2f").c_str(), cell(share, "%.1f").c_str());
      }
  }
};

Side<vek_complex8> csingle("vek_blas_qj_cgemm_vyr_ker0_0_0", "vek_blas_qj_cgemm_vyr_ker0_0_1");
Side<vek_complex16> cdouble("vek_blas_qj_zgemm_vyr_ker0_0_0", "vek_blas_qj_zgemm_vyr_ker0_0_1");

void register_peaks() {
  for (const auto& precision : kPeaks)
    for (const Peak& p : precision) {
      // A multiply and an add per chain and step, on every lane.
      const double flops = 2.0 * p.lanes * p.chains * double(kPeakSteps);
      benchmark::RegisterBenchmark(p.name, [&p, flops](benchmark::State& st) {
        for (auto _ : st) benchmark::DoNotOptimize(p.run(kPeakSteps));
        bench::set_rate(st, kRate, flops);
      })->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
}

double best_peak(const bench::Collector& c, int precision) {
  double best = -1;
  for (const Peak& p : kPeaks[precision]) best = std::max(best, c.rate(p.name));
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string missing;
  return bench::run_collected(
      argc, argv, kRate,
      [&missing] {
        if (vek_core_load(nullptr) != 0) {
          missing = std::string("the core could not load the kernel library: ") + vek_core_last_error() + "\n";
        } else {
          csingle.open(missing);
          cdouble.open(missing);
        }
        csingle.make(1);
        cdouble.make(3);
        register_peaks();
        csingle.register_all();
        cdouble.register_all();
        return true;
      },
      [&missing](const bench::Collector& reporter) {
        const double peak_s = best_peak(reporter, 0), peak_d = best_peak(reporter, 1);
        std::printf("\n== vyr complex register kernels, one thread, pre-packed panels in cache, C += A*B\n");
        std::printf("GFLOP/s: 8*m*n*k / wall time of one call, best of the repetitions.\n");
        std::printf("Peak (SSE mul + add chains, the faster of 6+6 and 7+7): single %s, double %s GFLOP/s.\n",
                    cell(peak_s, "%.2f").c_str(), cell(peak_d, "%.2f").c_str());
        std::printf("Ours: %s\n\n", vek_core_library_path());
        std::printf("%-8s %-14s %-6s %12s %10s\n", "type", "m x n x k", "member", "GFLOP/s", "% of peak");
        csingle.print(reporter, peak_s);
        cdouble.print(reporter, peak_d);
        if (!missing.empty()) std::printf("\n%s", missing.c_str());
      });
}
