// The LAPACK helper kernels against the reference routines of Debian's 64-bit-integer LAPACK
// (liblapack64-3, opened by full path), single-threaded, in the same run: the norms of general,
// symmetric and Hermitian matrices, the two-ended tridiagonal driver against dgtsv_, the
// tridiagonal solves from LU and LDL^T factors with many right-hand sides, rotation sequences,
// complete-pivoting LU. Where a call overwrites its inputs, both sides copy them afresh inside
// the timed loop. Compare the pairs "ours/..." and "ref/..." of the same arguments.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/scalar.hpp"
#include "common/vek_kernel_types.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

// The handle is a function-local static, so the library is opened on the first call and later
// calls only look up a symbol. A failed open and a missing symbol take the same exit, so callers
// can cast and call the result without a null test.
void* reference(const char* name) {
  static void* h = dlopen("/usr/lib/x86_64-linux-gnu/lapack64/liblapack64.so.3", RTLD_NOW | RTLD_LOCAL);
  void* p = h ? dlsym(h, name) : nullptr;
  if (!p) {
    std::fprintf(stderr, "reference LAPACK lacks %s\n", name);
    std::exit(1);
  }
  return p;
}
// Needs the core loaded first, which main does. The benchmark bodies call this rather than
// register_all, so a missing kernel ends the process only when a benchmark that uses it is run.
void* ours(const char* name) {
  void* p = vek_core_kernel(name);
  if (!p) {
    std::fprintf(stderr, "kernel %s not found\n", name);
    std::exit(1);
  }
  return p;
}

// The generator is seeded afresh on each call, so both sides, and repeated entries into one
// benchmark, get identical data. Two calls with the same seed and range also share their leading
// values; pass another seed where two vectors must differ.
template <class T>
std::vector<T> random(std::size_t n, double lo = -1, double hi = 1, unsigned seed = 1) {
  using P = vek::real_t<T>;
  std::vector<T> v(n);
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  auto* p = reinterpret_cast<P*>(v.data());
  // The bound counts real parts, not elements: 100 values of vek_complex16 give 100 * 16 / 8 = 200
  // draws, real and imaginary parts in turn.
  for (std::size_t i = 0; i < n * sizeof(T) / sizeof(P); ++i) p[i] = P(u(g));
  return v;
}

// ---- norms ----
template <class T, class R>
void norm_general(benchmark::State& st, bool mine, const char* name, char letter) {
  using fn = R(const char*, const i64*, const i64*, const T*, const i64*, R*, std::size_t);
  // The bare routine name yields both symbols: "dlange" becomes "vek_lapack_ps_qj_xdlange" on our
  // side and "dlange_" in the reference. One function type serves both, so both must take 64-bit
  // counts and the hidden string length at the end.
  auto* f = reinterpret_cast<fn*>(mine ? ours((std::string("vek_lapack_ps_qj_x") + name).c_str())
                                       : reference((std::string(name) + "_").c_str()));
  const i64 n = st.range(0);
  auto a = random<T>(n * n);
  std::vector<R> work(n);
  // The matrix is passed as const, so nothing has to be restored between iterations. The returned
  // norm goes through DoNotOptimize to keep the result in use, and the final 1 is the hidden
  // length of the letter argument.
  for (auto _ : st) benchmark::DoNotOptimize(f(&letter, &n, &n, a.data(), &n, work.data(), 1));
  st.SetItemsProcessed(st.iterations() * n * n);
}
// Same scheme as norm_general, with a triangle selector added. The storage is a full n x n array,
// but "L" names the lower triangle as the one holding the matrix.
template <class T, class R>
void norm_triangle(benchmark::State& st, bool mine, const char* name, char letter) {
  using fn = R(const char*, const char*, const i64*, const T*, const i64*, R*, std::size_t, std::size_t);
  auto* f = reinterpret_cast<fn*>(mine ? ours((std::string("vek_lapack_ps_qj_x") + name).c_str())
                                       : reference((std::string(name) + "_").c_str()));
  const i64 n = st.range(0);
  auto a = random<T>(n * n);
  std::vector<R> work(n);
  // Two character arguments mean two hidden lengths, passed after all the others in the same
  // order.
  for (auto _ : st) benchmark::DoNotOptimize(f(&letter, "L", &n, a.data(), &n, work.data(), 1, 1));
  // Half the square stands for the triangle: 5000 items for n = 100, where the triangle with its
  // diagonal has 5050 elements. Both sides count alike, so their rates stay comparable.
  st.SetItemsProcessed(st.iterations() * n * n / 2);
}

// ---- tridiagonal ----
struct tridiagonal {
  // Sub-diagonal, diagonal and super-diagonal of lengths n-1, n and n-1, then the right-hand sides
  // as n x nrhs values by columns with leading dimension n.
  std::vector<double> dl, d, du, b;
};
// The off-diagonal entries are at most 1 in size and the diagonal is at least 3, so each row is
// strictly dominant. Elimination from the top keeps its pivots large without row exchanges: the
// second is at least 3 - 1*1/3, about 2.67. dl and du share a seed and range, so they are equal
// and the matrix is symmetric.
tridiagonal dominant(i64 n, i64 nrhs) {
  tridiagonal t{random<double>(n - 1), random<double>(n, 3, 4), random<double>(n - 1), random<double>(n * nrhs)};
  return t;
}

void driver(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, double*, double*, double*, double*, const i64*, i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_ddtsvb") : reference("dgtsv_"));
  const i64 n = st.range(0), nrhs = st.range(1);
  const auto t = dominant(n, nrhs);
  auto w = t;
  i64 info;
  for (auto _ : st) {
    // Copying into buffers that already have the right size keeps allocation out of the loop. The
    // 8 is the size of a double, so a change of element type must change these byte counts too.
    std::memcpy(w.dl.data(), t.dl.data(), (n - 1) * 8);
    std::memcpy(w.d.data(), t.d.data(), n * 8);
    std::memcpy(w.du.data(), t.du.data(), (n - 1) * 8);
    std::memcpy(w.b.data(), t.b.data(), n * nrhs * 8);
    f(&n, &nrhs, w.dl.data(), w.d.data(), w.du.data(), w.b.data(), &n, &info);
    benchmark::DoNotOptimize(w.b.data());
  }
  st.SetItemsProcessed(st.iterations() * n * nrhs);
}

void gtts2(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, const i64*, const double*, const double*, const double*, const double*,
                  const i64*, double*, const i64*);
  using trf = void(const i64*, double*, double*, double*, double*, i64*, i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dgtts2") : reference("dgtts2_"));
  // The zero is the ITRANS argument of dgtts2 and selects the solve with A itself rather than its
  // transpose.
  const i64 n = st.range(0), nrhs = st.range(1), zero = 0;
  auto t = random<double>(n - 1), d = random<double>(n), du = random<double>(n - 1);
  std::vector<double> du2(n);
  std::vector<i64> ipiv(n);
  i64 info;
  // The reference factorization runs once, before timing, for both sides, so each solves from the
  // same factors and pivots. It overwrites t, d and du with the multipliers and the first two
  // diagonals of U, and fills du2 with the second super-diagonal, which needs only n-2 of its n
  // places.
  reinterpret_cast<trf*>(reference("dgttrf_"))(&n, t.data(), d.data(), du.data(), du2.data(), ipiv.data(), &info);
  const auto b0 = random<double>(n * nrhs);
  auto b = b0;
  for (auto _ : st) {
    // Only b is restored: the solve takes the factors and pivots as const.
    std::memcpy(b.data(), b0.data(), n * nrhs * 8);
    f(&zero, &n, &nrhs, t.data(), d.data(), du.data(), du2.data(), ipiv.data(), b.data(), &n);
    benchmark::DoNotOptimize(b.data());
  }
  st.SetItemsProcessed(st.iterations() * n * nrhs);
}

void ptts2(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, const double*, const double*, double*, const i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dptts2") : reference("dptts2_"));
  const i64 n = st.range(0), nrhs = st.range(1);
  // The random vectors serve directly as the factors, with no factorization call: d is the
  // diagonal D and e the off-diagonal of the unit bidiagonal factor. Drawing d from 3 to 4 keeps
  // the divisions away from zero.
  auto d = random<double>(n, 3, 4), e = random<double>(n - 1);
  const auto b0 = random<double>(n * nrhs);
  auto b = b0;
  for (auto _ : st) {
    std::memcpy(b.data(), b0.data(), n * nrhs * 8);
    f(&n, &nrhs, d.data(), e.data(), b.data(), &n);
    benchmark::DoNotOptimize(b.data());
  }
  st.SetItemsProcessed(st.iterations() * n * nrhs);
}

void lasr(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, const double*, const double*, double*, const i64*);
  using ref = void(const char*, const char*, const char*, const i64*, const i64*, const double*, const double*, double*,
                   const i64*, std::size_t, std::size_t, std::size_t);
  const i64 n = st.range(0);
  std::vector<double> c(n), s(n);
  for (i64 k = 0; k < n; ++k) {
    // Each pair is the cosine and sine of one angle, 0.1, 0.101, 0.102 and so on, so each rotation
    // preserves length. That lets the loop apply the sequence to the same matrix again and again
    // without restoring it or letting it grow.
    c[k] = std::cos(0.1 + k * 1e-3);
    s[k] = std::sin(0.1 + k * 1e-3);
  }
  auto a = random<double>(n * n);
  // Our kernel is fixed to one case and takes no option letters, hence two function types. Both
  // symbols are looked up whichever side is timed, so either one missing stops the run.
  auto* f = reinterpret_cast<fn*>(ours("vek_lapack_ps_qj_dlasr_lvf"));
  auto* r = reinterpret_cast<ref*>(reference("dlasr_"));
  for (auto _ : st) {
    if (mine)
      f(&n, &n, c.data(), s.data(), a.data(), &n);
    else
      r("L", "V", "F", &n, &n, c.data(), s.data(), a.data(), &n, 1, 1, 1);
    benchmark::DoNotOptimize(a.data());
  }
  st.SetItemsProcessed(st.iterations() * n * n);
}

void getc2(benchmark::State& st, bool mine) {
  using fn = void(const i64*, double*, const i64*, i64*, i64*, i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dgetc2") : reference("dgetc2_"));
  const i64 n = st.range(0);
  const auto a0 = random<double>(n * n);
  auto a = a0;
  std::vector<i64> ip(n), jp(n);
  i64 info;
  for (auto _ : st) {
    // The factorization replaces a with its factors, so without this copy later iterations would
    // factor an already factored matrix.
    std::memcpy(a.data(), a0.data(), n * n * 8);
    f(&n, a.data(), &n, ip.data(), jp.data(), &info);
    benchmark::DoNotOptimize(a.data());
  }
}

void gtsv_small(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, double*, double*, double*, double*, const i64*, i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dgtsv_small") : reference("dgtsv_"));
  const i64 n = st.range(0), nrhs = st.range(1);
  // Unlike dominant, the diagonal is drawn from -1 to 1 with its own seed, so it can be smaller
  // than the entry below it and row exchanges can occur.
  const auto t =
      tridiagonal{random<double>(n - 1), random<double>(n, -1, 1, 2), random<double>(n - 1), random<double>(n * nrhs)};
  auto w = t;
  i64 info;
  for (auto _ : st) {
    // The sizes match, so the vector assignments reuse the storage of w.
    w = t;
    f(&n, &nrhs, w.dl.data(), w.d.data(), w.du.data(), w.b.data(), &n, &info);
    benchmark::DoNotOptimize(w.b.data());
  }
}

// Every root of one secular equation per iteration.
void lasd4(benchmark::State& st, bool mine) {
  using fn = void(const i64*, const i64*, const double*, const double*, double*, const double*, double*, double*, i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dlasd4") : reference("dlasd4_"));
  const i64 n = st.range(0);
  auto d = random<double>(n, 0, 10), z = random<double>(n, -1, 1, 3);
  // dlasd4 expects its poles non-negative and in ascending order, which the range 0 to 10 and this
  // sort provide. The next lines scale z to unit Euclidean norm, also a precondition.
  std::sort(d.begin(), d.end());
  double s = 0;
  for (double x : z) s += x * x;
  for (double& x : z) x /= std::sqrt(s);
  const double rho = 1.5;
  std::vector<double> delta(n), work(n);
  double sigma;
  i64 info;
  for (auto _ : st)
    for (i64 i = 1; i <= n; ++i) {
      // The root index i is 1-based, as in Fortran. The inputs are const and the outputs are
      // overwritten, so no call depends on the one before.
      f(&n, &i, d.data(), z.data(), delta.data(), &rho, &sigma, work.data(), &info);
      benchmark::DoNotOptimize(sigma);
    }
  st.SetItemsProcessed(st.iterations() * n);
}

void cspr(benchmark::State& st, bool mine) {
  using fn =
      void(const char*, const i64*, const vek_complex8*, const vek_complex8*, const i64*, vek_complex8*, std::size_t);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_cspr") : reference("cspr_"));
  const i64 n = st.range(0), one = 1;
  auto x = random<vek_complex8>(n);
  // Packed storage of one triangle with its diagonal: 100 * 101 / 2 = 5050 elements for n = 100.
  auto ap = random<vek_complex8>(n * (n + 1) / 2);
  // The update adds to ap on every iteration and ap is not restored. The small factor keeps the
  // growth slow: parts of x are at most 1 in size, so a product of two entries has modulus at most
  // 2 and one call adds at most about 0.002 to an entry.
  const vek_complex8 alpha{1e-3f, 0};
  for (auto _ : st) {
    f("U", &n, &alpha, x.data(), &one, ap.data(), 1);
    benchmark::DoNotOptimize(ap.data());
  }
}

void lartv(benchmark::State& st, bool mine) {
  using fn = void(const i64*, double*, const i64*, double*, const i64*, const double*, const double*, const i64*);
  auto* f = reinterpret_cast<fn*>(mine ? ours("vek_lapack_ps_qj_dlartv") : reference("dlartv_"));
  const i64 n = st.range(0), one = 1;
  auto x = random<double>(n), y = random<double>(n);
  // One angle for all pairs, with cosine and sine matching, so repeated in-place rotation keeps x
  // and y bounded.
  std::vector<double> c(n, std::cos(0.3)), s(n, std::sin(0.3));
  for (auto _ : st) {
    f(&n, x.data(), &one, y.data(), &one, c.data(), s.data(), &one);
    benchmark::DoNotOptimize(x.data());
  }
}

void register_all() {
  for (bool mine : {true, false}) {
    const std::string side = mine ? "ours/" : "ref/";
    // The lambdas run after this function has returned, so they capture by value. Copying the
    // letter pointer is enough because string literals live for the whole program.
    for (const char* letter : {"M", "O", "I", "F"}) {
      benchmark::RegisterBenchmark(
          (side + "dlange_" + letter).c_str(),
          [=](benchmark::State& st) { norm_general<double, double>(st, mine, "dlange", *letter); })
          ->Arg(100)
          ->Arg(1000)
          ->Arg(4000);
      benchmark::RegisterBenchmark(
          (side + "slange_" + letter).c_str(),
          [=](benchmark::State& st) { norm_general<float, float>(st, mine, "slange", *letter); })
          ->Arg(100)
          ->Arg(1000)
          ->Arg(4000);
      benchmark::RegisterBenchmark(
          (side + "zlange_" + letter).c_str(),
          [=](benchmark::State& st) { norm_general<vek_complex16, double>(st, mine, "zlange", *letter); })
          ->Arg(100)
          ->Arg(1000);
    }
    // "I" is left out because the infinity norm of a symmetric or Hermitian matrix equals its one
    // norm.
    for (const char* letter : {"M", "O", "F"}) {
      benchmark::RegisterBenchmark(
          (side + "dlansy_" + letter).c_str(),
          [=](benchmark::State& st) { norm_triangle<double, double>(st, mine, "dlansy", *letter); })
          ->Arg(100)
          ->Arg(1000)
          ->Arg(4000);
      benchmark::RegisterBenchmark(
          (side + "zlanhe_" + letter).c_str(),
          [=](benchmark::State& st) { norm_triangle<vek_complex16, double>(st, mine, "zlanhe", *letter); })
          ->Arg(100)
          ->Arg(1000);
    }
    // The arguments are n and then nrhs, read as range(0) and range(1). The largest right-hand
    // side block, 1000000 x 8 doubles, takes 64 MB, and the benchmark holds two copies of it.
    benchmark::RegisterBenchmark((side + "ddtsvb_vs_dgtsv").c_str(), [=](benchmark::State& st) { driver(st, mine); })
        ->Args({1000, 1})
        ->Args({1000, 8})
        ->Args({1000, 64})
        ->Args({100000, 1})
        ->Args({100000, 8})
        ->Args({100000, 64})
        ->Args({1000000, 1})
        ->Args({1000000, 8});
    benchmark::RegisterBenchmark((side + "dgtts2").c_str(), [=](benchmark::State& st) { gtts2(st, mine); })
        ->Args({1000, 4})
        ->Args({1000, 16})
        ->Args({100000, 8});
    benchmark::RegisterBenchmark((side + "dptts2").c_str(), [=](benchmark::State& st) { ptts2(st, mine); })
        ->Args({1000, 4})
        ->Args({1000, 16})
        ->Args({100000, 8});
    benchmark::RegisterBenchmark((side + "dlasr_lvf").c_str(), [=](benchmark::State& st) { lasr(st, mine); })
        ->Arg(500)
        ->Arg(1000)
        ->Arg(2000);
    benchmark::RegisterBenchmark((side + "dgetc2").c_str(), [=](benchmark::State& st) { getc2(st, mine); })
        ->Arg(10)
        ->Arg(50);
    benchmark::RegisterBenchmark((side + "dgtsv_small").c_str(), [=](benchmark::State& st) { gtsv_small(st, mine); })
        ->Args({8, 1})
        ->Args({32, 4});
    benchmark::RegisterBenchmark((side + "dlasd4").c_str(), [=](benchmark::State& st) { lasd4(st, mine); })
        ->Arg(10)
        ->Arg(100);
    benchmark::RegisterBenchmark((side + "cspr").c_str(), [=](benchmark::State& st) { cspr(st, mine); })
        ->Arg(100)
        ->Arg(1000);
    benchmark::RegisterBenchmark((side + "dlartv").c_str(), [=](benchmark::State& st) { lartv(st, mine); })
        ->Arg(1000)
        ->Arg(100000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This must come before the benchmarks run, since their bodies look kernels up through the core.
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
