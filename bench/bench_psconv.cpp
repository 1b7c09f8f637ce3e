// The direct linear convolution (zq_zorsConvolve_32f/_64f with the direct hint, and the
// accumulating kernels zq_ownConv_32f/_64f on cache-resident operands) against the SSE
// multiply-add peak of its precision, measured in the same run. A convolution of lengths l and s
// does 2 * l * s floating-point operations (one multiplication and one addition per product), the
// same mix as the peak loop.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "primitives/ps_conv.hpp"
#include "vek/core.h"

namespace {

using bench::i64;

// The lengths of the two operands, l for the first and s for the second.
struct Shape {
  i64 l, s;
};
constexpr Shape kShapes[] = {{4000, 32}, {4000, 48}, {4000, 64}, {4000, 256}, {100000, 32}, {100000, 128}, {20000, 1000}};

template <class R>
using convolve_fn = std::int32_t (*)(const R*, int, const R*, int, R*, int, std::uint8_t*);
template <class R>
using own_fn = void (*)(const R*, int, const R*, int, R*);

// Gives the precision suffix shared by the kernel names and the benchmark names. It tells only
// 4-byte elements from the rest, so R must be float or double.
template <class R>
const char* tag() {
  return sizeof(R) == 4 ? "32f" : "64f";
}

// Builds names such as Convolve_direct_32f/4000x32. The table in main finds the rows of a
// precision by searching for "_32f/" or "_64f/", so the tag must stay between the underscore and
// the slash.
template <class R>
std::string name_of(const char* what, const Shape& s) {
  return std::string(what) + "_" + tag<R>() + "/" + std::to_string(s.l) + "x" + std::to_string(s.s);
}

// Looks up both kernels at once, so the library must be loaded before the call. Each benchmark
// name is also appended to names, in registration order, for the table in main.
template <class R>
void register_all(std::vector<std::string>& names) {
  auto convolve = reinterpret_cast<convolve_fn<R>>(vek_core_kernel((std::string("zq_zorsConvolve_") + tag<R>()).c_str()));
  auto own = reinterpret_cast<own_fn<R>>(vek_core_kernel((std::string("zq_ownConv_") + tag<R>()).c_str()));
  if (!convolve || !own) {
    std::fprintf(stderr, "convolution entries missing\n");
    std::exit(1);
  }
  for (int chains : {6, 7}) {
    const std::string n = std::string("peak_") + tag<R>() + "/" + std::to_string(chains) + "+" + std::to_string(chains);
    names.push_back(n);
    benchmark::RegisterBenchmark(n.c_str(), [chains](benchmark::State& st) {
      constexpr i64 steps = 1 << 20;
      double sink = 0;
      // The chain count is a template argument of the peak loop, so the runtime value has to
      // choose between two instantiations.
      for (auto _ : st) sink += chains == 6 ? bench::peak_loop<R, 6>(steps) : bench::peak_loop<R, 7>(steps);
      benchmark::DoNotOptimize(sink);
      // With four float lanes and 6 chains, one iteration counts 2 * 4 * 6 * 1,048,576 =
      // 50,331,648 operations.
      bench::set_rate(st, "GFLOPS", 2.0 * bench::sse<R>::lanes * chains * steps);
    })->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(false);
  }
  for (const Shape& s : kShapes) {
    R* a = static_cast<R*>(bench::huge_array(std::size_t(s.l) * sizeof(R)));
    R* b = static_cast<R*>(bench::huge_array(std::size_t(s.s) * sizeof(R)));
    // The full convolution has l + s - 1 values, 4031 for 4000x32, so l + s leaves one spare. The
    // lambdas copy only the raw pointers, so the three arrays must outlive this function.
    R* d = static_cast<R*>(bench::huge_array(std::size_t(s.l + s.s) * sizeof(R)));
    bench::fill_signed(a, s.l, 1);
    bench::fill_signed(b, s.s, 2);
    const double flops = 2.0 * double(s.l) * double(s.s);
    const std::string n = name_of<R>("Convolve_direct", s);
    names.push_back(n);
    benchmark::RegisterBenchmark(n.c_str(), [=](benchmark::State& st) {
      static std::uint8_t buffer[64];
      for (auto _ : st) {
        convolve(a, int(s.l), b, int(s.s), d, 1, buffer);
        benchmark::ClobberMemory();
      }
      bench::set_rate(st, "GFLOPS", flops);
    })->UseRealTime()->Repetitions(3);
    // Only the shapes with l = 4000 reach the accumulating kernel. In double precision 4000x256
    // takes 32,000 + 2,048 bytes of input and 34,048 of output.
    if (s.l <= 4000) {
      const std::string k = name_of<R>("ownConv", s);
      names.push_back(k);
      benchmark::RegisterBenchmark(k.c_str(), [=](benchmark::State& st) {
        for (auto _ : st) {
          own(a, int(s.l), b, int(s.s), d);
          benchmark::ClobberMemory();
        }
        bench::set_rate(st, "GFLOPS", flops);
      })->UseRealTime()->Repetitions(3);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "the core could not load the kernel library\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> names;
  register_all<float>(names);
  register_all<double>(names);
  bench::Collector c(bench::Collector::options_for(1), "GFLOPS");
  benchmark::RunSpecifiedBenchmarks(&c);
  std::printf("\nDirect convolution against the SSE multiply-add peak (best of 3, one thread)\n");
  for (const char* t : {"32f", "64f"}) {
    // The faster of the two peak loops is the yardstick for its precision.
    const double peak = std::max(c.rate(std::string("peak_") + t + "/6+6"), c.rate(std::string("peak_") + t + "/7+7"));
    std::printf("%s peak %.2f GFLOP/s\n", t, peak);
    // Peak names contain the tag too, so they are excluded by their prefix.
    for (const std::string& n : names)
      if (n.find(std::string("_") + t + "/") != std::string::npos && n.rfind("peak", 0) != 0)
        std::printf("  %-32s %7.2f GFLOP/s  %5.1f%% of peak\n", n.c_str(), c.rate(n), 100.0 * c.rate(n) / peak);
  }
  return 0;
}
