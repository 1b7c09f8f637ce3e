// The complex register kernels in cache: one kernel call adds the product of pre-packed panels
// (m = 64 rows, n = 64 columns, k steps) into C, repeated, so that A (m*k elements), B and the
// single-complex kernel's expanded B stay in the first two cache levels and what is timed is the kernel's own
// work. Rates are GFLOP/s counted as 8*m*n*k real operations per call (a complex multiply-add is
// eight). The yardstick is the SSE multiply-add peak of each precision (mulps + addps, mulpd +
// addpd) measured in the same run by loops of independent chains; the run ends with a table of
// every kernel's rate and its share of that peak.
//
// To add a kernel: a row in kKernels (exported name, element type, k). n is even, so the layout of
// an odd last B panel never matters.
// Kernels are found by name through the core's loader, as the core finds them.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

constexpr const char* kRate = "GFLOPS";

// ---- the SSE peak of each precision ----

struct peak {
  const char* name;
  int lanes, chains;
  double (*run)(i64);
};
constexpr peak kPeaks[] = {
    {"peak/mulps+addps/6", 4, 6, bench::peak_loop<float, 6>},   {"peak/mulps+addps/7", 4, 7, bench::peak_loop<float, 7>},
    {"peak/mulpd+addpd/6", 2, 6, bench::peak_loop<double, 6>},  {"peak/mulpd+addpd/7", 2, 7, bench::peak_loop<double, 7>},
};

// ---- the kernels ----

enum class elem { c8, c16 };
struct kernel {
  const char* name;  // exported name, fourteen-argument register kernel
  elem type;
  i64 k;
};
constexpr i64 kM = 64, kN = 64;
constexpr kernel kKernels[] = {
    {"vek_blas_qj_cgemm_ker0_general", elem::c8, 128},
    {"vek_blas_qj_cgemm_ker0_full", elem::c8, 128},
    {"vek_blas_qj_cgemm_ker0_full", elem::c8, 256},
    {"vek_blas_qj_cgemm_ker0_full", elem::c8, 512},
    {"vek_blas_qj_zgemm_ker0_general", elem::c16, 128},
    {"vek_blas_qj_zgemm_ker0_full", elem::c16, 128},
    {"vek_blas_qj_zgemm_ker0_full", elem::c16, 256},
    {"vek_blas_qj_zgemm_ker0_full", elem::c16, 512},
};

template <class R>
using kernel_fn = void(const char*, const char*, const i64*, const i64*, const i64*, const void*, const R*,
                       const i64*, const R*, const i64*, const void*, R*, const i64*, void*);

std::string bench_name(const kernel& kd) {
  return std::string(kd.name) + "/" + std::to_string(kM) + "x" + std::to_string(kN) + "x" + std::to_string(kd.k);
}
double flops(const kernel& kd) { return 8.0 * double(kM) * double(kN) * double(kd.k); }

// Packed panels of every kernel's shape, filled once: A in panels of 32 bytes a step, B in
// panels of two columns (the column count is even, so the odd-column layout never shows), C and
// the scratch on 4 KiB boundaries.
template <class R>
struct operands {
  static constexpr i64 rows = 32 / (2 * sizeof(R));  // rows per A panel
  i64 k, lda, ldb, ldc = kM;
  R *a, *b, *c;
  void* scratch;
  explicit operands(i64 k_) : k(k_), lda(rows * k_), ldb(2 * k_) {
    a = static_cast<R*>(bench::huge_array(sizeof(R) * 2 * kM * k));
    b = static_cast<R*>(bench::huge_array(sizeof(R) * 2 * kN * k));
    c = static_cast<R*>(bench::huge_array(sizeof(R) * 2 * kM * kN));
    scratch = bench::huge_array(size_t(64 * k) + 4096);
    bench::fill_signed(a, 2 * kM * k, 1);
    bench::fill_signed(b, 2 * kN * k, 2);
    bench::fill_signed(c, 2 * kM * kN, 3);
  }
};

template <class R>
void run_kernel(benchmark::State& st, const kernel& kd) {
  auto* f = reinterpret_cast<kernel_fn<R>*>(vek_core_kernel(kd.name));
  if (!f) {
    st.SkipWithError("kernel not found");
    return;
  }
  static std::vector<operands<R>*> pool;
  operands<R>* o = nullptr;
  for (auto* p : pool)
    if (p->k == kd.k) o = p;
  if (!o) pool.push_back(o = new operands<R>(kd.k));
  const i64 m = kM, n = kN;
  for (auto _ : st) {
    f("N", "N", &m, &n, &o->k, nullptr, o->a, &o->lda, o->b, &o->ldb, nullptr, o->c, &o->ldc, o->scratch);
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, kRate, flops(kd));
}

void register_all() {
  for (const peak& p : kPeaks) {
    constexpr i64 steps = i64(1) << 20;
    const double per_call = 2.0 * p.lanes * p.chains * double(steps);
    benchmark::RegisterBenchmark(p.name, [&p, per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      bench::set_rate(st, kRate, per_call);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
  }
  for (const kernel& kd : kKernels)
    benchmark::RegisterBenchmark(bench_name(kd).c_str(), [&kd](benchmark::State& st) {
      if (kd.type == elem::c8)
        run_kernel<float>(st, kd);
      else
        run_kernel<double>(st, kd);
    })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void print_summary(const bench::Collector& c) {
  double peak_s = -1, peak_d = -1;
  for (const peak& p : kPeaks) {
    double& best = p.lanes == 4 ? peak_s : peak_d;
    best = std::max(best, c.rate(p.name));
  }
  std::printf("\nComplex register kernels in cache (m = %lld, n = %lld), GFLOP/s as 8*m*n*k per call\n",
              (long long)kM, (long long)kN);
  std::printf("peak: single %s GFLOP/s (mulps + addps), double %s GFLOP/s (mulpd + addpd)\n",
              cell(peak_s, "%.2f").c_str(), cell(peak_d, "%.2f").c_str());
  std::printf("%-34s %6s %10s %10s %10s\n", "kernel", "k", "GFLOP/s", "% of peak", "per call");
  for (const kernel& kd : kKernels) {
    const double rate = c.rate(bench_name(kd)), pk = kd.type == elem::c8 ? peak_s : peak_d;
    const double share = rate > 0 && pk > 0 ? 100.0 * rate / pk : -1;
    std::printf("%-34s %6lld %10s %10s %10s\n", kd.name, (long long)kd.k, cell(rate, "%.2f").c_str(),
                cell(share, "%.1f").c_str(), bench::duration(c.seconds(bench_name(kd))).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_collected(
      argc, argv, kRate,
      [] {
        if (vek_core_load(nullptr) != 0) {
          std::fprintf(stderr, "the core could not load the kernel library: %s\n", vek_core_last_error());
          return false;
        }
        register_all();
        return true;
      },
      [](const bench::Collector& reporter) { print_summary(reporter); });
}
