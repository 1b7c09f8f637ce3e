// The four TRSM register kernels in cache, in Gflop/s, beside OpenBLAS dtrsm_ on the same block.
//
// Left: an m4 x m4 triangle against m4 x n of B (m4^2 * n flops); right: an n x n triangle against
// m4 x n of B (n^2 * m4 flops). Every call solves the same values: B is restored from a copy before
// each call (on both sides, so the comparison stays fair; the copy is m4 * n doubles from L1/L2,
// small against the m4 or n multiply-adds per element; "restore-only" times it alone, its rate
// counted with the flops of the solve it stands beside). The triangle is well conditioned and packed
// here in the kernels' layout; the peer gets it as a plain lower triangle and packs it itself.
// Our kernels are found by name through the core's loader; OpenBLAS is opened by full path and
// held to one thread (OPENBLAS_CORETYPE=Penryn asks for its Core 2 kernels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.hpp"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "vek/core.h"

namespace {

using bench::i64;
using kernel_fn = decltype(vek_blas_qj_dtrsm_ll);
using peer_fn = void(const char*, const char*, const char*, const char*, const int64_t*, const int64_t*, const double*,
                     const double*, const int64_t*, double*, const int64_t*, size_t, size_t, size_t, size_t);

kernel_fn* ours(const char* name) { return reinterpret_cast<kernel_fn*>(vek_core_kernel(name)); }
peer_fn* peer_dtrsm = nullptr;

// A lower triangle of order k, column-major (lda = k), well conditioned: diagonal in [1, 2),
// off-diagonal entries small.
std::vector<double> lower_triangle(i64 k) {
  std::vector<double> a(k * k, 0.0);
  bench::fill_signed(a.data(), k * k, 7);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i)
      a[i + j * k] = i == j ? 1.5 + 0.5 * a[i + j * k] : i > j ? a[i + j * k] / double(k) : 0.0;
  return a;
}

// The packed layout of the lower triangle A in forward solve order (T = A), reciprocal diagonal.
std::vector<double> packed_of(const std::vector<double>& a, i64 k) {
  const i64 K = (k + 3) / 4 * 4;
  std::vector<double> p(K * (K + 1) + 2, 0.0);
  auto at = [&](i64 i, i64 j) {
    const i64 b = i / 4, base = 8 * b * b + 2 * b;
    static constexpr i64 start[4] = {0, 4, 7, 9};
    return j < 4 * b ? base + 4 * j + (i - 4 * b) : base + 16 * b + start[j - 4 * b] + (i - j);
  };
  for (i64 i = 0; i < k; ++i)
    for (i64 j = 0; j <= i; ++j) p[2 * at(i, j)] = p[2 * at(i, j) + 1] = i == j ? 1.0 / a[i + i * k] : a[i + j * k];
  return p;
}

// A 64-byte aligned array of count doubles holding v (zeros beyond it), freed at the end of the scope.
struct aligned_array {
  double* p;
  aligned_array(size_t count, const std::vector<double>& v = {})
      : p(static_cast<double*>(std::aligned_alloc(64, (count * sizeof(double) + 63) / 64 * 64))) {
    std::memset(p, 0, count * sizeof(double));
    if (!v.empty()) std::memcpy(p, v.data(), std::min(count, v.size()) * sizeof(double));
  }
  ~aligned_array() { std::free(p); }
  aligned_array(const aligned_array&) = delete;
  aligned_array& operator=(const aligned_array&) = delete;
};

enum class side { left, right };

// The name of "the peer" and of "only the restore of B" in place of a kernel name.
const char* const peer_name = "peer";
const char* const copy_name = "copy";

// One kernel, the peer, or the restore of B alone, on m4 x n of B.
void run(benchmark::State& st, side s, const char* name, bool forward) {
  const i64 m4 = st.range(0), n = st.range(1), k = s == side::left ? m4 : n, ldb = m4;
  const bool peer_run = name == peer_name, copy_only = name == copy_name;
  kernel_fn* kern = peer_run || copy_only ? nullptr : ours(name);
  if (!peer_run && !copy_only && !kern) return st.SkipWithError("kernel not found");
  if (peer_run && !peer_dtrsm) return st.SkipWithError("OpenBLAS not available");

  const std::vector<double> a = lower_triangle(k);
  const std::vector<double> packed_values = packed_of(a, k);
  const aligned_array packed_area(packed_values.size(), packed_values);
  const double* packed = packed_area.p;
  std::vector<double> saved(ldb * n);
  bench::fill_signed(saved.data(), i64(saved.size()), 11);
  const aligned_array b_area(size_t(ldb * n));
  double* b = b_area.p;
  // The strides of the leaf: panels side by side for the lower no-transpose left case, one panel
  // for the other left cases, slices of 4 n doubles on the right.
  const i64 work_stride = s == side::left ? (forward ? 4 * m4 : 0) : 4 * n;
  const aligned_array work_area(size_t(m4 * n + 4 * m4));
  double* work = work_area.p;
  double* bp = b;
  if (!forward) bp = s == side::left ? b + (m4 - 1) : b + (m4 - 2) + (n - 1) * ldb;
  const i64 flag = 1;
  const double one = 1.0;
  // The peer solves the same triangle: left A X = B (lower) or right X A^T = B, i.e. the
  // forward cases of both sides.
  const char side_c = s == side::left ? 'L' : 'R', uplo = 'L', trans = s == side::left ? 'N' : 'T', diag = 'N';
  for (auto _ : st) {
    std::memcpy(b, saved.data(), saved.size() * sizeof(double));
    if (kern) kern(&m4, &n, packed, work, &work_stride, bp, &ldb, &flag);
    else if (peer_run) peer_dtrsm(&side_c, &uplo, &trans, &diag, &m4, &n, &one, a.data(), &k, b, &ldb, 1, 1, 1, 1);
    benchmark::DoNotOptimize(b);
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, "GFLOPS", double(k) * double(k) * double(s == side::left ? n : m4));
}

void left_shapes(benchmark::internal::Benchmark* b) {
  for (i64 m4 : {16, 32, 64})
    for (i64 n : {64, 256}) b->Args({m4, n});
}
void right_shapes(benchmark::internal::Benchmark* b) {
  for (i64 m4 : {64, 256})
    for (i64 n : {16, 32}) b->Args({m4, n});
}

}  // namespace

int main(int argc, char** argv) {
  const bool core_loaded = vek_core_load(nullptr) == 0;
  if (!core_loaded) std::fprintf(stderr, "the core could not load the kernel library: %s\n", vek_core_last_error());
  bench::OpenBlas peer = bench::open_openblas();
  if (peer.lib) peer_dtrsm = reinterpret_cast<peer_fn*>(dlsym(peer.lib, "dtrsm_"));
  if (core_loaded) std::printf("Ours: %s\n", vek_core_library_path());
  if (peer.lib) bench::print_openblas_line(peer);
  else std::printf("%s\n", peer.error.c_str());

  benchmark::RegisterBenchmark("left/ll", run, side::left, "vek_blas_qj_dtrsm_ll", true)->Apply(left_shapes);
  benchmark::RegisterBenchmark("left/lu", run, side::left, "vek_blas_qj_dtrsm_lu", false)->Apply(left_shapes);
  benchmark::RegisterBenchmark("left/openblas", run, side::left, peer_name, true)->Apply(left_shapes);
  benchmark::RegisterBenchmark("left/restore-only", run, side::left, copy_name, true)->Apply(left_shapes);
  benchmark::RegisterBenchmark("right/rl", run, side::right, "vek_blas_qj_dtrsm_rl", true)->Apply(right_shapes);
  benchmark::RegisterBenchmark("right/ru", run, side::right, "vek_blas_qj_dtrsm_ru", false)->Apply(right_shapes);
  benchmark::RegisterBenchmark("right/openblas", run, side::right, peer_name, true)->Apply(right_shapes);
  benchmark::RegisterBenchmark("right/restore-only", run, side::right, copy_name, true)->Apply(right_shapes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
