// The threaded runs of the core against one thread, in turn in one run: the public transforms
// (forward, out of place) and the CSR matrix-vector runner, each on one thread and on a chosen
// thread count. Usage: vek_bench_threads [T ...] (default: 7 and the default count, 0); T = 0
// takes the default count, the processors this process may run on.
//
// Per case a batch of calls is timed on one thread, then on T threads, then again, for `rounds`
// pairs (batches of about 10 ms); the table gives the median time per call of each side, the
// ratio T-thread time / one-thread time (small shapes: the target is at most 1.1) and the
// speedup (large shapes: at least 3 on 7 or more threads), and the spread of the T-thread
// batches (the machine may be shared).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"
#include "vek/spblas.h"

namespace {

using i64 = int64_t;
using clock_type = std::chrono::steady_clock;

double seconds_of(const std::function<void()>& call, int reps) {
  const auto t0 = clock_type::now();
  for (int r = 0; r < reps; ++r) call();
  return std::chrono::duration<double>(clock_type::now() - t0).count() / reps;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct result {
  double one, many, many_lo, many_hi;
};

// Alternating batches of the two calls.
result alternate(const std::function<void()>& one, const std::function<void()>& many, int rounds) {
  one(), many();
  const double guess = seconds_of(one, 1);
  const int reps = std::max(1, static_cast<int>(0.01 / std::max(guess, 1e-9)));
  std::vector<double> a, b;
  for (int r = 0; r < rounds; ++r) {
    a.push_back(seconds_of(one, reps));
    b.push_back(seconds_of(many, reps));
  }
  return {median(a), median(b), *std::min_element(b.begin(), b.end()), *std::max_element(b.begin(), b.end())};
}

// A committed forward transform, out of place.
struct transform {
  VEK_DFT_HANDLE h = nullptr;
  bool ok = false;
  transform(bool real, const std::vector<i64>& n, int limit) {
    const int32_t domain = real ? 33 : 32;
    i64 st = vek_dft_dfticreatedescriptor_d_md(&h, domain, static_cast<i64>(n.size()), n.data());
    if (st == 0) st = vek_dft_dftisetvalue(h, 11, 44) | vek_dft_dftisetvalue(h, 18, int64_t{limit});
    if (st == 0 && real) {
      // Conjugate-even storage: rows of n/2 + 1 complex values on the spectrum side.
      std::vector<i64> is(n.size() + 1), os(n.size() + 1);
      is[0] = os[0] = 0;
      i64 a = 1, b = 1;
      for (size_t k = n.size(); k-- > 0;) {
        is[k + 1] = a, os[k + 1] = b;
        a *= n[k], b *= (k + 1 == n.size()) ? n[k] / 2 + 1 : n[k];
      }
      st = vek_dft_dftisetvalue(h, 10, 39) | vek_dft_dftisetvalue(h, 12, is.data()) |
           vek_dft_dftisetvalue(h, 13, os.data());
    }
    if (st == 0) st = vek_dft_dfticommitdescriptor(h);
    ok = st == 0;
  }
  ~transform() { vek_dft_dftifreedescriptor(&h); }
  transform(const transform&) = delete;
  transform& operator=(const transform&) = delete;
};

struct dft_case {
  const char* name;
  bool real;
  std::vector<i64> n;
  bool large;
};

struct csr {
  i64 m;
  std::vector<i64> rb, re, cols;  // one-based
  std::vector<double> vals, x, y;
};

// A banded matrix of 13 diagonals.
csr banded(i64 m) {
  csr a{m, {}, {}, {}, {}, std::vector<double>(static_cast<size_t>(m), 0.5), std::vector<double>(static_cast<size_t>(m), 0.0)};
  std::mt19937_64 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (i64 i = 0; i < m; ++i) {
    a.rb.push_back(static_cast<i64>(a.cols.size()) + 1);
    for (i64 c = std::max<i64>(0, i - 6); c <= std::min(m - 1, i + 6); ++c) a.cols.push_back(c + 1), a.vals.push_back(u(g));
    a.re.push_back(static_cast<i64>(a.cols.size()) + 1);
  }
  return a;
}

// target: 0 the small bound (ratio at most 1.1), 1 the large one (speedup at least 3), 2 none.
void print(const char* name, const char* size, int threads, const result& r, int target) {
  const double ratio = r.many / r.one;
  const bool met = target == 1 ? (1 / ratio >= 3) : ratio <= 1.1;
  const char* verdict = target == 2 ? "" : target == 1 ? (met ? "speedup >= 3: yes" : "speedup >= 3: NO")
                                                       : (met ? "ratio <= 1.1: yes" : "ratio <= 1.1: NO");
  std::printf("%-14s %-6s %3d %12.1f %12.1f %8.3f %8.2f %8.1f-%-8.1f %s\n", name, size, threads, r.one * 1e6,
              r.many * 1e6, ratio, 1 / ratio, r.many_lo * 1e6, r.many_hi * 1e6, verdict);
}

}  // namespace

int main(int argc, char** argv) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "the core could not load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {7, 0};
  const int rounds = std::getenv("VEK_BENCH_ROUNDS") ? std::atoi(std::getenv("VEK_BENCH_ROUNDS")) : 15;
  vek_thr_set_num_threads(0);
  const int fallback = vek_thr_max_threads();
  std::printf("default thread count %d; %d alternating rounds per case; times in us per call\n\n", fallback, rounds);
  std::printf("%-14s %-6s %3s %12s %12s %8s %8s %17s\n", "case", "size", "T", "one thread", "T threads", "ratio",
              "speedup", "T batches range");
  const std::vector<dft_case> cases = {
      {"complex 2-D", false, {64, 64}, false},       {"complex 2-D", false, {256, 256}, false},
      {"real 2-D", true, {64, 64}, false},           {"real 2-D", true, {256, 256}, false},
      {"complex 3-D", false, {32, 32, 32}, false},   {"complex 2-D", false, {1024, 1024}, true},
      {"real 2-D", true, {1024, 1024}, true},        {"complex 3-D", false, {128, 128, 128}, true}};
  for (int T : counts) {
    const int threads = T > 0 ? T : fallback;
    for (const dft_case& c : cases) {
      i64 total = 1;
      for (i64 v : c.n) total *= v;
      std::vector<double> in(static_cast<size_t>(2 * total)), out(static_cast<size_t>(2 * total + 2 * total / c.n.back() + 8));
      std::mt19937_64 g(1);
      std::uniform_real_distribution<double> u(-1, 1);
      for (double& v : in) v = u(g);
      transform one(c.real, c.n, 1);
      vek_thr_set_num_threads(threads);
      transform many(c.real, c.n, 0);  // the thread limit 0: the core's count, lowered by the thread rules
      vek_thr_set_num_threads(0);
      if (!one.ok || !many.ok) {
        std::printf("%-14s (descriptor refused)\n", c.name);
        continue;
      }
      const result r = alternate([&] { vek_dft_dfticomputeforward(one.h, in.data(), out.data()); },
                                 [&] { vek_dft_dfticomputeforward(many.h, in.data(), out.data()); }, rounds);
      std::string size = std::to_string(c.n[0]) + (c.n.size() == 3 ? "^3" : "^2");
      print(c.name, size.c_str(), threads, r, c.large ? 1 : 0);
    }
    // The CSR matrix-vector runner (general kind, y := alpha A x + beta y).
    void* body = vek_core_kernel("vek_spblas_qj_dcsr1ng__f__mvout_par");
    for (i64 m : {i64{1000}, i64{100000}}) {
      if (!body) break;
      csr a = banded(m);
      const double alpha = 1.0, beta = 0.5;
      auto run = [&](int t) {
        vek_core_spblas_mv_run(body, VEK_SPBLAS_MV_GATHER, 'd', 64, t, &a.m, &a.m, &alpha, a.vals.data(), a.cols.data(),
                               a.rb.data(), a.re.data(), a.x.data(), a.y.data(), &beta);
      };
      const result r = alternate([&] { run(1); }, [&] { run(threads); }, rounds);
      print("csr mv 13-diag", m == 1000 ? "1e3" : "1e5", threads, r, m == 1000 ? 0 : 2);
    }
    std::printf("\n");
  }
  return 0;
}
