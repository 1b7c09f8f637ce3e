// The Poisson solves (double precision) beside the FFTW 3 transforms they need, FFTW_MEASURE,
// in the same run: a 2-D 1024 x 1024 solve (DDDD, NNNN, PPPP) against FFTW's batched r2r
// (RODFT00 on nx-1 points, REDFT00 on nx+1) or r2c/c2r (length nx) of the ny+1 lines, forward and
// back; a 3-D 128^3 Dirichlet solve against the batched RODFT00 of the x and y lines, forward and
// back; a periodic spherical solve of 1024 x 512 intervals (both poles) against FFTW's batched
// r2c/c2r of its 513 phi lines. Our solves run with 1, 2 and 4 threads (param_ints[22]); FFTW with
// one. Each iteration restores the prepared right-hand side first (outside the timing).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"

namespace {

using i64 = int64_t;

// Resolves a kernel entry by its exported name. The initializer of the function-local static loads
// the library on the first call and is skipped on later ones. A failed load or an unknown name
// ends the whole process, so callers cast the result and call it without a null check.
void* kernel(const std::string& name) {
  static bool loaded = [] {
    if (vek_core_load(nullptr) != 0) {
      std::fprintf(stderr, "%s\n", vek_core_last_error());
      std::exit(1);
    }
    return true;
  }();
  (void)loaded;
  void* f = vek_core_kernel(name.c_str());
  if (!f) {
    std::fprintf(stderr, "no %s\n", name.c_str());
    std::exit(1);
  }
  return f;
}

// Times one 2-D solve with n intervals on each axis of the unit square. The entries work as a
// chain: init receives the parameter arrays to fill, commit takes them with the right-hand side
// and creates the transform handle, solve runs once per iteration on that state, and release gets
// the same handle and integers at the end.
void solve_2d(benchmark::State& st, const char* letters, i64 n, i64 threads) {
  using init_fn = void(const double*, const double*, const double*, const double*, const i64*, const i64*, const char*,
                       const double*, i64*, double*, i64*);
  using stage_fn = void(double*, const double*, const double*, const double*, const double*, VEK_DFT_HANDLE*, i64*,
                        double*, i64*);
  using free_fn = void(VEK_DFT_HANDLE*, i64*, i64*);
  auto init = reinterpret_cast<init_fn*>(kernel("vek_pdepl_qj_d_init_helmholtz_2d"));
  auto commit = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_commit_helmholtz_2d"));
  auto solve = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_helmholtz_2d"));
  auto release = reinterpret_cast<free_fn*>(kernel("vek_pdepl_qj_free_helmholtz_2d"));
  std::vector<i64> pi(128);
  // A direction with n intervals has n + 1 points, ends included, so for n = 1024 the grid f holds
  // 1025 * 1025 = 1,050,625 values, pr holds 5 * 1024 + 64 = 5184, and one line of 1025 zeros
  // serves as the boundary data of all four edges.
  std::vector<double> pr(static_cast<size_t>(5 * n + 64)), f(static_cast<size_t>((n + 1) * (n + 1)), 0.25),
      edge(static_cast<size_t>(n + 1), 0.0);
  const double a = 0, b = 1, q = 1;
  i64 stat = 0;
  VEK_DFT_HANDLE h = nullptr;
  init(&a, &b, &a, &b, &n, &n, letters, &q, pi.data(), pr.data(), &stat);
  pi[2] = 0;
  // Written after init and before commit, so that commit and solve see the same thread count.
  pi[22] = threads;
  commit(f.data(), edge.data(), edge.data(), edge.data(), edge.data(), &h, pi.data(), pr.data(), &stat);
  // After SkipWithError the timing loop below runs no iteration, yet control still reaches the
  // release at the end.
  if (stat != 0) st.SkipWithError("commit failed");
  // The snapshot has to follow commit, which gets f through a writable pointer. Solve overwrites f
  // with its result, so without the copy the second iteration would start from a solution instead
  // of the prepared right-hand side.
  const std::vector<double> prepared = f;
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(f.data(), prepared.data(), f.size() * sizeof(double));
    st.ResumeTiming();
    solve(f.data(), edge.data(), edge.data(), edge.data(), edge.data(), &h, pi.data(), pr.data(), &stat);
    benchmark::DoNotOptimize(f.data());
  }
  release(&h, pi.data(), &stat);
}

// The batched transforms of `lines` lines of the grid, forward then back.
void fftw_lines(benchmark::State& st, char pair, i64 n, i64 lines, i64 stride, i64 dist, i64 passes) {
  std::vector<double> f(static_cast<size_t>((n + 1) * lines * (pair == 'P' ? 2 : 1)), 0.25);
  std::vector<fftw_plan> plans;
  const int howmany = static_cast<int>(lines);
  if (pair == 'P') {
    // A real line of n values has n / 2 + 1 complex coefficients, 513 for n = 1024. Real lines
    // therefore start n + 1 values apart (one unused point per line), while complex lines are
    // packed n / 2 + 1 apart.
    const int len = static_cast<int>(n);
    fftw_complex* c = fftw_alloc_complex(static_cast<size_t>((n / 2 + 1) * lines));
    plans.push_back(fftw_plan_many_dft_r2c(1, &len, howmany, f.data(), nullptr, 1, static_cast<int>(n + 1), c, nullptr,
                                           1, static_cast<int>(n / 2 + 1), FFTW_MEASURE));
    // The c2r transform may destroy its input c. That does no harm here, because the r2c plan runs
    // first in each iteration and writes c again; the order in the vector matters for this reason.
    plans.push_back(fftw_plan_many_dft_c2r(1, &len, howmany, c, nullptr, 1, static_cast<int>(n / 2 + 1), f.data(),
                                           nullptr, 1, static_cast<int>(n + 1), FFTW_MEASURE));
  } else {
    // RODFT00 leaves out the two end points, where the sine series is zero, and REDFT00 includes
    // them. For n = 1024 the lengths are 1023 and 1025, and both correspond to a periodic
    // transform of 2048 points: 2 * (1023 + 1) and 2 * (1025 - 1).
    const int len = static_cast<int>(pair == 'D' ? n - 1 : n + 1);
    const fftw_r2r_kind kind = pair == 'D' ? FFTW_RODFT00 : FFTW_REDFT00;
    // The sine transform starts at the first interior point, one stride in. With stride 1 and n =
    // 1024 it covers f[1] to f[1023] of each line and leaves f[0] and f[1024] untouched.
    double* x = f.data() + (pair == 'D' ? stride : 0);
    for (i64 p = 0; p < passes; ++p)
      plans.push_back(fftw_plan_many_r2r(1, &len, howmany, x, nullptr, static_cast<int>(stride), static_cast<int>(dist),
                                         x, nullptr, static_cast<int>(stride), static_cast<int>(dist), &kind,
                                         FFTW_MEASURE));
  }
  for (auto _ : st) {
    for (fftw_plan p : plans) fftw_execute(p);
    // RODFT00 and REDFT00 are each their own inverse up to a constant factor, so running the same
    // plans again is the way back. The periodic pair already holds both directions in the plan
    // list.
    if (pair != 'P')
      for (fftw_plan p : plans) fftw_execute(p);
    benchmark::DoNotOptimize(f.data());
  }
  for (fftw_plan p : plans) fftw_destroy_plan(p);
}

// Follows the same init, commit, solve, release chain as solve_2d on a cube, but with six boundary
// faces and two transform handles, hx and hy, which must be passed together and in this order to
// commit, solve and release.
void solve_3d(benchmark::State& st, i64 n, i64 threads) {
  using init_fn = void(const double*, const double*, const double*, const double*, const double*, const double*,
                       const i64*, const i64*, const i64*, const char*, const double*, i64*, double*, i64*);
  using stage_fn = void(double*, const double*, const double*, const double*, const double*, const double*,
                        const double*, VEK_DFT_HANDLE*, VEK_DFT_HANDLE*, i64*, double*, i64*);
  using free_fn = void(VEK_DFT_HANDLE*, VEK_DFT_HANDLE*, i64*, i64*);
  auto init = reinterpret_cast<init_fn*>(kernel("vek_pdepl_qj_d_init_helmholtz_3d"));
  auto commit = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_commit_helmholtz_3d"));
  auto solve = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_helmholtz_3d"));
  auto release = reinterpret_cast<free_fn*>(kernel("vek_pdepl_qj_free_helmholtz_3d"));
  std::vector<i64> pi(128);
  // For n = 128 the grid has 129 * 129 * 129 = 2,146,689 values, and a single face of 129 * 129 =
  // 16,641 zeros is passed for all six sides.
  std::vector<double> pr(static_cast<size_t>(8 * n + 64)), f(static_cast<size_t>((n + 1) * (n + 1) * (n + 1)), 0.25),
      face(static_cast<size_t>((n + 1) * (n + 1)), 0.0);
  const double a = 0, b = 1, q = 1;
  i64 stat = 0;
  VEK_DFT_HANDLE hx = nullptr, hy = nullptr;
  const double* fc = face.data();
  init(&a, &b, &a, &b, &a, &b, &n, &n, &n, "DDDDDD", &q, pi.data(), pr.data(), &stat);
  pi[22] = threads;
  commit(f.data(), fc, fc, fc, fc, fc, fc, &hx, &hy, pi.data(), pr.data(), &stat);
  if (stat != 0) st.SkipWithError("commit failed");
  const std::vector<double> prepared = f;
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(f.data(), prepared.data(), f.size() * sizeof(double));
    st.ResumeTiming();
    solve(f.data(), fc, fc, fc, fc, fc, fc, &hx, &hy, pi.data(), pr.data(), &stat);
    benchmark::DoNotOptimize(f.data());
  }
  release(&hx, &hy, pi.data(), &stat);
}

// Times the periodic spherical solve. It takes no boundary arrays, unlike the Cartesian ones: phi
// spans the full circle and theta runs from pole to pole. Two handles, hs and hc, carry the
// committed state from commit to solve and release.
void solve_sphere(benchmark::State& st, i64 n_phi, i64 n_theta, i64 threads) {
  using init_fn = void(const double*, const double*, const double*, const double*, const i64*, const i64*,
                       const double*, i64*, double*, i64*);
  using stage_fn = void(double*, VEK_DFT_HANDLE*, VEK_DFT_HANDLE*, i64*, double*, i64*);
  using free_fn = void(VEK_DFT_HANDLE*, VEK_DFT_HANDLE*, i64*, i64*);
  auto init = reinterpret_cast<init_fn*>(kernel("vek_pdepl_qj_d_init_sph_p"));
  auto commit = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_commit_sph_p"));
  auto solve = reinterpret_cast<stage_fn*>(kernel("vek_pdepl_qj_d_sph_p"));
  auto release = reinterpret_cast<free_fn*>(kernel("vek_pdepl_qj_free_sph_p"));
  std::vector<i64> pi(128);
  // With 1024 by 512 intervals, pr holds 4 * 1536 + 64 = 6208 values and f holds 1025 * 513 =
  // 525,825, phi being the contiguous direction of the FFTW counterpart.
  std::vector<double> pr(static_cast<size_t>(4 * (n_phi + n_theta) + 64)),
      f(static_cast<size_t>((n_phi + 1) * (n_theta + 1)), 0.25);
  const double p0 = 0, p1 = 6.283185307179586, t0 = 0, t1 = 3.141592653589793, q = 1;
  i64 stat = 0;
  VEK_DFT_HANDLE hs = nullptr, hc = nullptr;
  init(&p0, &p1, &t0, &t1, &n_phi, &n_theta, &q, pi.data(), pr.data(), &stat);
  pi[22] = threads;
  commit(f.data(), &hs, &hc, pi.data(), pr.data(), &stat);
  if (stat != 0) st.SkipWithError("commit failed");
  const std::vector<double> prepared = f;
  for (auto _ : st) {
    st.PauseTiming();
    std::memcpy(f.data(), prepared.data(), f.size() * sizeof(double));
    st.ResumeTiming();
    solve(f.data(), &hs, &hc, pi.data(), pr.data(), &stat);
    benchmark::DoNotOptimize(f.data());
  }
  release(&hs, &hc, pi.data(), &stat);
}

// The lambdas run only after this function has returned, so they capture by value. The letters
// pointer stays valid because it refers to a string literal.
void register_all() {
  const i64 n2 = 1024, n3 = 128;
  for (const char* letters : {"DDDD", "NNNN", "PPPP"}) {
    // Wall-clock time is needed for the threaded solves: the default CPU time covers the main
    // thread alone and would miss work done by other threads.
    for (i64 t : {1, 2, 4})
      benchmark::RegisterBenchmark(("vek/2d/" + std::string(letters) + "/threads:" + std::to_string(t)).c_str(),
                                   [=](benchmark::State& st) { solve_2d(st, letters, n2, t); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    // The first letter selects the transform pair. The call covers 1025 contiguous lines whose
    // starts are 1025 values apart, the layout of the 2-D grid.
    benchmark::RegisterBenchmark(("fftw/2d/" + std::string(letters)).c_str(), [=](benchmark::State& st) {
      fftw_lines(st, letters[0], n2, n2 + 1, 1, n2 + 1, 1);
    })->Unit(benchmark::kMillisecond);
  }
  for (i64 t : {1, 2, 4})
    benchmark::RegisterBenchmark(("vek/3d/DDDDDD/threads:" + std::to_string(t)).c_str(),
                                 [=](benchmark::State& st) { solve_3d(st, n3, t); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  for (i64 t : {1, 2, 4})
    benchmark::RegisterBenchmark(("vek/sphere/1024x512/threads:" + std::to_string(t)).c_str(),
                                 [=](benchmark::State& st) { solve_sphere(st, 1024, 512, t); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark("fftw/sphere/1024x512",
                               [=](benchmark::State& st) { fftw_lines(st, 'P', 1024, 513, 1, 1025, 1); })
      ->Unit(benchmark::kMillisecond);
  // The x lines (contiguous) and the y lines (stride nx+1) of every plane, each forward and back.
  benchmark::RegisterBenchmark("fftw/3d/DDDDDD", [=](benchmark::State& st) {
    const i64 lines = (n3 + 1) * (n3 + 1);
    std::vector<double> f(static_cast<size_t>((n3 + 1) * lines), 0.25);
    const int len = static_cast<int>(n3 - 1);
    const fftw_r2r_kind kind = FFTW_RODFT00;
    const int w = static_cast<int>(n3 + 1);
    // One plan covers the x lines of all planes: 129 * 129 = 16,641 lines of 127 interior points,
    // starting at f[1] to skip the boundary point.
    fftw_plan px = fftw_plan_many_r2r(1, &len, static_cast<int>(lines), f.data() + 1, nullptr, 1, w, f.data() + 1,
                                      nullptr, 1, w, &kind, FFTW_MEASURE);
    // This plan covers the y lines of a single plane only, 129 neighbouring lines with stride 129,
    // starting one row in to skip the boundary row. The loop below applies it plane by plane.
    fftw_plan py = fftw_plan_many_r2r(1, &len, w, f.data() + w, nullptr, w, 1, f.data() + w, nullptr, w, 1, &kind,
                                      FFTW_MEASURE);
    for (auto _ : st) {
      // The second round is the backward transform, since RODFT00 inverts itself up to a factor.
      for (int rep = 0; rep < 2; ++rep) {
        fftw_execute(px);
        for (i64 k = 0; k <= n3; ++k) fftw_execute_r2r(py, f.data() + w + k * w * w, f.data() + w + k * w * w);
      }
      benchmark::DoNotOptimize(f.data());
    }
    fftw_destroy_plan(px);
    fftw_destroy_plan(py);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace

// The kernel library is not loaded here but at the first lookup in kernel(), so a run filtered to
// the fftw cases never loads it.
int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
