// The direct correlation in cache: the building blocks of each element kind (forward filter,
// backward filter, last triangle) on sequences that stay in the first two cache levels, and the
// normalized cross-correlation's direct method over whole lag axes. Rates are GFLOP/s counted as
// two operations per real product (eight per complex product; a 16-bit product counts two as well,
// against the single-precision peak). The yardstick is the SSE multiply-add peak of each precision
// (mulps + addps, mulpd + addpd) measured in the same run; the run ends with a table of every
// case's rate and its share of that peak.
//
// Entries are found by name through the core's loader, as the core finds them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

constexpr const char* kRate = "GFLOPS";

struct peak {
  const char* name;
  int lanes, chains;
  double (*run)(i64);
};
constexpr peak kPeaks[] = {
    {"peak/mulps+addps/6", 4, 6, bench::peak_loop<float, 6>},
    {"peak/mulps+addps/7", 4, 7, bench::peak_loop<float, 7>},
    {"peak/mulpd+addpd/6", 2, 6, bench::peak_loop<double, 6>},
    {"peak/mulpd+addpd/7", 2, 7, bench::peak_loop<double, 7>},
};

enum class kind { r32f, r64f, c32fc, c64fc, s16 };
enum class shape { filter, triangle, crosscorr };
struct bench_case {
  const char* name;  // exported name
  kind type;
  shape form;
  int n, count;  // taps and outputs; for the cross-correlation len1 and len2 (whole lag axis)
};
constexpr bench_case kCases[] = {
    {"zq_ownForwFilter_32f", kind::r32f, shape::filter, 32, 4096},
    {"zq_ownForwFilter_32f", kind::r32f, shape::filter, 64, 4096},
    {"zq_ownForwFilter_32f", kind::r32f, shape::filter, 256, 4096},
    {"zq_ownBackFilter_32f", kind::r32f, shape::filter, 64, 4096},
    {"zq_ownLastTriangle_32f", kind::r32f, shape::triangle, 1024, 1024},
    {"zq_ownForwFilter_64f", kind::r64f, shape::filter, 64, 2048},
    {"zq_ownForwFilter_32fc", kind::c32fc, shape::filter, 64, 2048},
    {"zq_ownForwFilter_64fc", kind::c64fc, shape::filter, 64, 1024},
    {"zq_ownForwFilter_16s32f", kind::s16, shape::filter, 64, 4096},
    {"zq_zorsCrossCorrNorm_32f", kind::r32f, shape::crosscorr, 64, 8192},
    {"zq_zorsCrossCorrNorm_32f", kind::r32f, shape::crosscorr, 32, 8192},
    {"zq_zorsCrossCorrNorm_32f", kind::r32f, shape::crosscorr, 1024, 1024},
};

std::string bench_name(const bench_case& b) {
  return std::string(b.name) + "/" + std::to_string(b.n) + "x" + std::to_string(b.count);
}
double flops(const bench_case& b) {
  const double per = b.type == kind::c32fc || b.type == kind::c64fc ? 8.0 : 2.0;
  if (b.form == shape::filter) return per * b.n * b.count;
  if (b.form == shape::triangle) return per * (double(b.n) * b.count - double(b.count) * (b.count - 1) / 2);
  return per * double(b.n) * b.count;  // every pair of elements meets at one lag
}
bool single(kind k) { return k == kind::r32f || k == kind::c32fc || k == kind::s16; }

template <class In, class Out>
void run_block(benchmark::State& st, const bench_case& b) {
  using fn = void(const In*, const In*, int, Out*, int);
  auto* f = reinterpret_cast<fn*>(vek_core_kernel(b.name));
  if (!f) {
    st.SkipWithError("kernel not found");
    return;
  }
  const i64 sliding = i64(b.n) + b.count;
  std::vector<In> a(static_cast<std::size_t>(sliding)), t(static_cast<std::size_t>(b.n));
  std::vector<Out> d(static_cast<std::size_t>(b.count));
  if constexpr (std::is_integral_v<In>) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<In>((i * 7919) % 2001) - 1000;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<In>((i * 104729) % 2001) - 1000;
  } else {
    using R = std::conditional_t<std::is_same_v<In, float> || std::is_same_v<In, vek_complex8>, float, double>;
    bench::fill_signed(reinterpret_cast<R*>(a.data()), i64(sizeof(In) / sizeof(R)) * sliding, 1);
    bench::fill_signed(reinterpret_cast<R*>(t.data()), i64(sizeof(In) / sizeof(R)) * b.n, 2);
  }
  // The backward filter reads before its start: start it count - 1 elements in.
  const bool backward = std::string(b.name).find("Back") != std::string::npos;
  const In* start = a.data() + (backward ? b.count - 1 : 0);
  for (auto _ : st) {
    f(start, t.data(), b.n, d.data(), b.count);
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, kRate, flops(b));
}

void run_crosscorr(benchmark::State& st, const bench_case& b) {
  using fn = int(const float*, int, const float*, int, float*, int, int, int, int, std::uint8_t*);
  auto* f = reinterpret_cast<fn*>(vek_core_kernel(b.name));
  if (!f) {
    st.SkipWithError("kernel not found");
    return;
  }
  std::vector<float> s1(b.n), s2(b.count), d(b.n + b.count - 1);
  bench::fill_signed(s1.data(), b.n, 3);
  bench::fill_signed(s2.data(), b.count, 4);
  std::uint8_t work[64];
  for (auto _ : st) {
    if (f(s1.data(), b.n, s2.data(), b.count, d.data(), int(d.size()), -(b.n - 1), 1, 0, work) != 0) {
      st.SkipWithError("the correlation failed");
      return;
    }
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, kRate, flops(b));
}

void register_all() {
  for (const peak& p : kPeaks) {
    constexpr i64 steps = i64(1) << 20;
    const double per_call = 2.0 * p.lanes * p.chains * double(steps);
    benchmark::RegisterBenchmark(
        p.name,
        [&p, per_call](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(p.run(steps));
      bench::set_rate(st, kRate, per_call);
        })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  for (const bench_case& b : kCases)
    benchmark::RegisterBenchmark(
        bench_name(b).c_str(),
        [&b](benchmark::State& st) {
      if (b.form == shape::crosscorr) return run_crosscorr(st, b);
      switch (b.type) {
        case kind::r32f: return run_block<float, float>(st, b);
        case kind::r64f: return run_block<double, double>(st, b);
        case kind::c32fc: return run_block<vek_complex8, vek_complex8>(st, b);
        case kind::c64fc: return run_block<vek_complex16, vek_complex16>(st, b);
        case kind::s16: return run_block<std::int16_t, float>(st, b);
      }
        })
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

void print_summary(const bench::Collector& c) {
  double peak_s = -1, peak_d = -1;
  for (const peak& p : kPeaks) {
    double& best = p.lanes == 4 ? peak_s : peak_d;
    best = std::max(best, c.rate(p.name));
  }
  std::printf("\nDirect correlation in cache, GFLOP/s as 2 per real product (8 per complex product)\n");
  std::printf("peak: single %s GFLOP/s (mulps + addps), double %s GFLOP/s (mulpd + addpd)\n",
              cell(peak_s, "%.2f").c_str(), cell(peak_d, "%.2f").c_str());
  std::printf("%-36s %12s %10s %10s %10s\n", "entry", "n x count", "GFLOP/s", "% of peak", "per call");
  for (const bench_case& b : kCases) {
    const double rate = c.rate(bench_name(b)), pk = single(b.type) ? peak_s : peak_d;
    const double share = rate > 0 && pk > 0 ? 100.0 * rate / pk : -1;
    const std::string dims = std::to_string(b.n) + "x" + std::to_string(b.count);
    std::printf("%-36s %12s %10s %10s %10s\n", b.name, dims.c_str(), cell(rate, "%.2f").c_str(),
                cell(share, "%.1f").c_str(), bench::duration(c.seconds(bench_name(b))).c_str());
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
