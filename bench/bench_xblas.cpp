// The extended-precision level-1 routines against their peers, one thread each, at 1e3 and 1e6
// elements: ddot_x at prec 212 and 214 beside our level-1 ddot, the reference ddot_ (the same
// sequential order), OpenBLAS ddot_ and a dot loop over libqd's dd_real with its accurate addition
// (ieee_add), built with the library's flags; daxpby_x and dwaxpby_x at 212 and 214 beside our
// daxpby and OpenBLAS's; dsum_x at 212 and 214.
//
// Every benchmark reports GB/s of compulsory traffic. After the runs the sides of each group are
// called back to back in paired rounds and the medians of their time ratios are printed: the
// numbers the contracts are held to (212 against the reference ddot_, 214 against 212 and against
// libqd; axpby at 212 in bytes per second against our daxpby and at 214 in time).
#include <qd/dd_real.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "blas/kernel/qj/level1/level1.h"
#include "vek/core.h"
#include "xblas/kernel/default/xblas_api.hpp"

namespace {

using bench::i64;

constexpr i64 kSizes[] = {1000, 1000000};

using xdot_t = decltype(vek_xblas_qj_BLAS_ddot_x);
using xaxpby_t = decltype(vek_xblas_qj_BLAS_daxpby_x);
using xwaxpby_t = decltype(vek_xblas_qj_BLAS_dwaxpby_x);
using xsum_t = decltype(vek_xblas_qj_BLAS_dsum_x);
using fdot_t = double(const i64*, const double*, const i64*, const double*, const i64*);
using fdot32_t = double(const int*, const double*, const int*, const double*, const int*);
using faxpby_t = void(const int*, const double*, const double*, const int*, const double*, double*, const int*);

struct peers {
  xdot_t* xdot = nullptr;
  xaxpby_t* xaxpby = nullptr;
  xwaxpby_t* xwaxpby = nullptr;
  xsum_t* xsum = nullptr;
  decltype(vek_blas_qj_xddot)* ddot = nullptr;
  decltype(vek_blas_qj_daxpby)* daxpby = nullptr;
  fdot_t* ref_ddot = nullptr;
  fdot32_t* ob_ddot = nullptr;
  faxpby_t* ob_daxpby = nullptr;
} p;

double *xs, *ys, *ws;
volatile double sink;

__attribute__((noinline)) double qd_dot(i64 n, const double* x, const double* y) {
  dd_real s = 0.0;
  for (i64 i = 0; i < n; ++i) s = dd_real::ieee_add(s, dd_real::mul(x[i], y[i]));
  return to_double(s);
}

struct side {
  std::string name;
  double bytes_per_element;
  std::function<void(i64)> call;
};

std::vector<side> dot_sides() {
  std::vector<side> s;
  s.push_back({"ddot_x/212", 16, [](i64 n) { double r = 0; p.xdot(192, n, 1.0, xs, 1, 0.0, ys, 1, &r, 212); sink = r; }});
  s.push_back({"ddot_x/214", 16, [](i64 n) { double r = 0; p.xdot(192, n, 1.0, xs, 1, 0.0, ys, 1, &r, 214); sink = r; }});
  s.push_back({"our ddot", 16, [](i64 n) { i64 one = 1; sink = p.ddot(&n, xs, &one, ys, &one); }});
  s.push_back({"reference ddot_", 16, [](i64 n) { i64 one = 1; sink = p.ref_ddot(&n, xs, &one, ys, &one); }});
  if (p.ob_ddot)
    s.push_back({"OpenBLAS ddot_", 16, [](i64 n) { int m = int(n), one = 1; sink = p.ob_ddot(&m, xs, &one, ys, &one); }});
  s.push_back({"libqd dd_real", 16, [](i64 n) { sink = qd_dot(n, xs, ys); }});
  return s;
}
std::vector<side> axpby_sides() {
  std::vector<side> s;
  // alpha and beta keep y bounded however often the call repeats
  s.push_back({"daxpby_x/212", 24, [](i64 n) { p.xaxpby(n, 0.5, xs, 1, 0.5, ys, 1, 212); }});
  s.push_back({"daxpby_x/214", 24, [](i64 n) { p.xaxpby(n, 0.5, xs, 1, 0.5, ys, 1, 214); }});
  s.push_back({"our daxpby", 24, [](i64 n) { i64 one = 1; double a = 0.5, b = 0.5; p.daxpby(&n, &a, xs, &one, &b, ys, &one); }});
  if (p.ob_daxpby)
    s.push_back({"OpenBLAS daxpby_", 24, [](i64 n) { int m = int(n), one = 1; double a = 0.5, b = 0.5; p.ob_daxpby(&m, &a, xs, &one, &b, ys, &one); }});
  s.push_back({"dwaxpby_x/212", 24, [](i64 n) { p.xwaxpby(n, 0.5, xs, 1, 0.5, ys, 1, ws, 1, 212); }});
  s.push_back({"dwaxpby_x/214", 24, [](i64 n) { p.xwaxpby(n, 0.5, xs, 1, 0.5, ys, 1, ws, 1, 214); }});
  return s;
}
std::vector<side> sum_sides() {
  std::vector<side> s;
  s.push_back({"dsum_x/212", 8, [](i64 n) { double r; p.xsum(n, xs, 1, &r, 212); sink = r; }});
  s.push_back({"dsum_x/214", 8, [](i64 n) { double r; p.xsum(n, xs, 1, &r, 214); sink = r; }});
  return s;
}

std::vector<std::vector<side>> groups;

void register_all() {
  groups = {dot_sides(), axpby_sides(), sum_sides()};
  for (auto& g : groups)
    for (auto& s : g)
      for (i64 n : kSizes) {
        auto* sp = &s;
        benchmark::RegisterBenchmark((s.name + "/" + std::to_string(n)).c_str(), [sp, n](benchmark::State& st) {
          for (auto _ : st) sp->call(n);
          bench::set_rate(st, "GB/s", sp->bytes_per_element * double(n));
        })->Unit(benchmark::kMicrosecond);
      }
}

void print_ratios() {
  std::printf("\nPaired time ratios (median over rounds; each side's time over the first side's):\n");
  for (auto& g : groups)
    for (i64 n : kSizes) {
      auto t0 = std::chrono::steady_clock::now();
      g[0].call(n);
      double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      i64 calls = bench::calls_per_turn(once);
      int rounds = bench::rounds_for(1.5, once * double(calls) * double(g.size()), 5, 41);
      std::vector<double> r = bench::paired_ratios(int(g.size()), rounds, calls, [&](int s) { g[s].call(n); });
      std::printf("  n = %-8lld", static_cast<long long>(n));
      for (std::size_t s = 1; s < g.size(); ++s) std::printf("  %s / %s = %.3f", g[s].name.c_str(), g[0].name.c_str(), r[s]);
      std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::start_program(&argc, argv)) return 1;
  bench::find(p.xdot, "vek_xblas_qj_BLAS_ddot_x");
  bench::find(p.xaxpby, "vek_xblas_qj_BLAS_daxpby_x");
  bench::find(p.xwaxpby, "vek_xblas_qj_BLAS_dwaxpby_x");
  bench::find(p.xsum, "vek_xblas_qj_BLAS_dsum_x");
  bench::find(p.ddot, "vek_blas_qj_xddot");
  bench::find(p.daxpby, "vek_blas_qj_daxpby");
  void* ref = dlopen("/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3", RTLD_NOW | RTLD_LOCAL);
  if (ref) bench::find(p.ref_ddot, ref, "ddot_");
  bench::OpenBlas ob = bench::open_openblas();
  if (ob.lib) {
    bench::find(p.ob_ddot, ob.lib, "ddot_");
    bench::find(p.ob_daxpby, ob.lib, "daxpby_");
  }
  if (!p.xdot || !p.xaxpby || !p.xwaxpby || !p.xsum || !p.ddot || !p.daxpby || !p.ref_ddot) {
    std::fprintf(stderr, "a peer is missing\n");
    return 1;
  }
  std::printf("OpenBLAS: %s (%s)\n", ob.lib ? "opened" : ob.error.c_str(), ob.core_name.c_str());
  i64 most = kSizes[1];
  xs = static_cast<double*>(bench::huge_array(most * 8));
  ys = static_cast<double*>(bench::huge_array(most * 8, 33 * 64));
  ws = static_cast<double*>(bench::huge_array(most * 8, 65 * 64));
  bench::fill_signed(xs, most, 1);
  bench::fill_signed(ys, most, 2);
  register_all();
  benchmark::ConsoleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios();
  benchmark::Shutdown();
  return 0;
}
