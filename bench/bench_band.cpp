// The symmetric and Hermitian band products (dsbmv, zhbmv, both triangles; ssbmv, chbmv) and the general band
// product y := alpha*A*x + beta*y (dgbmv 'N', kl = ku = k) of our library against OpenBLAS, and
// against an earlier build of our library when VEK_BENCH_BEFORE names one (an absolute path of a
// libvek_qj.so, opened beside the current one), one thread each, in the same run.
//
// Each shape is allocated when its turn comes and freed before the next one (the largest band,
// zhbmv at n = 1e5 and k = 256, holds 411 MB), so the program never holds more than one shape.
// For every shape the contestants run in turn, their order rotating from round to round; each
// turn times back-to-back calls for at least 50 ms, and the report gives, per contestant, the best
// and the median time per call over the rounds, and the ratios peer time / our time.
//   VEK_BENCH_BEFORE=/abs/libvek_qj.so OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1
//     taskset -c 3 vek_bench_band [rounds] [filter]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "band_signatures.hpp"
#include "bench_common.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::c16;
using bench::c8;

bench::OpenBlas openblas;
void* before_lib = nullptr;

// Values in [0.25, 1.25) with a period of 89 doubles: no zeros, nothing that grows or decays.
template <class T>
std::vector<T> pattern(size_t count) {
  std::vector<T> v(count);
  double* p = reinterpret_cast<double*>(v.data());
  const size_t parts = count * sizeof(T) / sizeof(double);
  for (size_t i = 0; i < parts; ++i) p[i] = 0.25 + double((i * 37) % 89) / 89.0;
  return v;
}

template <class T>
T scalar(double v) {
  if constexpr (std::is_same_v<T, c16>) return T{v, 0.25};
  else if constexpr (std::is_same_v<T, c8>) return T{float(v), 0.25f};
  else return T(v);
}

double seconds_per_call(const std::function<void()>& call) {
  using clock = std::chrono::steady_clock;
  call();  // warm
  long calls = 0;
  const auto t0 = clock::now();
  double elapsed = 0;
  do {
    call();
    ++calls;
    elapsed = std::chrono::duration<double>(clock::now() - t0).count();
  } while (elapsed < 0.05);
  return elapsed / double(calls);
}

int rounds = 5;
// Byte offsets of x and y into their allocations (VEK_BENCH_XSHIFT, VEK_BENCH_YSHIFT; multiples
// of 16): large vectors come page-aligned from the allocator, so by default x(i) and y(i) share
// their address bits below 4096.
size_t x_shift = 0, y_shift = 0;
const char* filter = nullptr;

// Runs the named contestants (null entries are skipped) in rotating order and prints the line.
void contest(const std::string& tag, std::vector<std::pair<const char*, std::function<void()>>> who) {
  if (filter && tag.find(filter) == std::string::npos) return;
  std::vector<std::vector<double>> t(who.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t s = 0; s < who.size(); ++s) {
      const size_t w = (s + size_t(r)) % who.size();
      if (who[w].second) t[w].push_back(seconds_per_call(who[w].second));
    }
  auto best = [&](size_t w) { return t[w].empty() ? 0.0 : *std::min_element(t[w].begin(), t[w].end()); };
  auto median = [&](size_t w) {
    if (t[w].empty()) return 0.0;
    std::vector<double> v = t[w];
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%-28s", tag.c_str());
  for (size_t w = 0; w < who.size(); ++w)
    if (!t[w].empty()) std::printf("  %s %9.1f us (med %9.1f)", who[w].first, best(w) * 1e6, median(w) * 1e6);
  // Ratios against ours (entry 0): peer time / our time, best and median.
  for (size_t w = 1; w < who.size(); ++w)
    if (!t[w].empty() && !t[0].empty())
      std::printf("  %s/ours %.3f (med %.3f)", who[w].first, best(w) / best(0), median(w) / median(0));
  std::printf("\n");
  std::fflush(stdout);
}


// Our kernel, the earlier build's (null without one) and the peer's routine.
template <class F64, class F32>
std::tuple<F64*, F64*, F32*> contestants(const char* ourname, const char* peername) {
  F64* o;
  F64* b;
  F32* p;
  bench::find(o, ourname);
  bench::find(b, before_lib, ourname);
  bench::find(p, openblas.lib, peername);
  return {o, b, p};
}

template <class T>
void band_products(const char* ourname, const char* peername) {
  const auto [o, b, p] = contestants<bench::hbmv64<T>, bench::hbmv32<T>>(ourname, peername);
  for (int n : {4000, 100000})
    for (int k : {16, 64, 256})
      for (char uplo : {'U', 'L'}) {
        const std::string tag = std::string(peername) + uplo + "/n" + std::to_string(n) + "/k" + std::to_string(k);
        if (filter && tag.find(filter) == std::string::npos) continue;
        std::vector<T> a = pattern<T>(size_t(n) * (k + 1)), xs = pattern<T>(n + 64), ys = pattern<T>(n + 64);
        T* x = xs.data() + x_shift / sizeof(T);
        T* y = ys.data() + y_shift / sizeof(T);
        const T al = scalar<T>(0.5), be = scalar<T>(0.5);
        const i64 nn = n, kk = k, lda = k + 1, one = 1;
        const int n32 = n, k32 = k, lda32 = k + 1, one32 = 1;
        auto call64 = [&](bench::hbmv64<T>* f) -> std::function<void()> {
          if (!f) return {};
          return [&, f] { f(&uplo, &nn, &kk, &al, a.data(), &lda, x, &one, &be, y, &one); };
        };
        std::function<void()> peer_call;
        if (p) peer_call = [&] { p(&uplo, &n32, &k32, &al, a.data(), &lda32, x, &one32, &be, y, &one32); };
        contest(tag, {{"ours", call64(o)}, {"before", call64(b)}, {"openblas", peer_call}});
      }
}

template <class T>
void general_band(const char* ourname, const char* peername) {
  const auto [o, b, p] = contestants<bench::gbmv64<T>, bench::gbmv32<T>>(ourname, peername);
  const char tr = 'N';
  for (int n : {4000, 100000})
    for (int k = 1; k <= 8; ++k) {
      const std::string tag = std::string(peername) + tr + "/n" + std::to_string(n) + "/k" + std::to_string(k);
      if (filter && tag.find(filter) == std::string::npos) continue;
      const int lda = 2 * k + 1;
      std::vector<T> a = pattern<T>(size_t(n) * lda), x = pattern<T>(n), y = pattern<T>(n);
      const T al = scalar<T>(0.5), be = scalar<T>(0.5);
      const i64 nn = n, kk = k, ld = lda, one = 1;
      const int n32 = n, k32 = k, ld32 = lda, one32 = 1;
      auto call64 = [&](bench::gbmv64<T>* f) -> std::function<void()> {
        if (!f) return {};
        return [&, f] { f(&tr, &nn, &nn, &kk, &kk, &al, a.data(), &ld, x.data(), &one, &be, y.data(), &one); };
      };
      std::function<void()> peer_call;
      if (p) peer_call = [&] { p(&tr, &n32, &n32, &k32, &k32, &al, a.data(), &ld32, x.data(), &one32, &be, y.data(), &one32); };
      contest(tag, {{"ours", call64(o)}, {"before", call64(b)}, {"openblas", peer_call}});
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  if (argc > 2) filter = argv[2];
  if (const char* v = std::getenv("VEK_BENCH_XSHIFT")) x_shift = size_t(std::atol(v)) / 16 * 16;
  if (const char* v = std::getenv("VEK_BENCH_YSHIFT")) y_shift = size_t(std::atol(v)) / 16 * 16;
  if (vek_core_load(nullptr) != 0) std::printf("core: %s\n", vek_core_last_error());
  std::printf("ours: %s\n", vek_core_library_path() ? vek_core_library_path() : "?");
  if (const char* path = std::getenv("VEK_BENCH_BEFORE")) {
    before_lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    std::printf("before: %s%s\n", path, before_lib ? "" : " (cannot open)");
  }
  openblas = bench::open_openblas();
  bench::print_openblas_line(openblas);
  band_products<double>("vek_blas_qj_dsbmv", "dsbmv_");
  band_products<c16>("vek_blas_qj_zhbmv", "zhbmv_");
  // The twins, for the record.
  band_products<float>("vek_blas_qj_ssbmv", "ssbmv_");
  band_products<c8>("vek_blas_qj_chbmv", "chbmv_");
  general_band<double>("vek_blas_qj_dgbmv", "dgbmv_");
  return 0;
}
