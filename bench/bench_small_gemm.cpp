// Small DGEMM and SGEMM of our library against OpenBLAS, single-threaded, through the public
// entries: vek_blas_qj_xdgemm / vek_blas_qj_xsgemm on our side (which hand m, n <= 10,
// 1 <= k <= 10 with beta = 1 to the small-matrix kernels) and dgemm_ / sgemm_ on the other.
// C := alpha*op(A)*op(B) + C with beta = 1 throughout.
//
// Cases: every cube m = n = k = 2 .. 10 with both operands as stored ('N','N'), the shapes with
// m = 5 .. 7, a few non-cubes, all four operand cases at the sizes 4 and 10, alpha = 1 beside the
// usual 0.75 (the two arithmetic forms of the kernels), and C one element off a 16-byte boundary.
// Leading dimensions are the stored row counts. Every benchmark reports nanoseconds per call and
// GFLOP/s counted as 2*m*n*k, and the run ends with a table per type: ours, OpenBLAS, their ratio
// from Google Benchmark's best repetitions and the median ratio of paired rounds that call both
// sides back to back (the steadier figure on a shared machine).
//
// Our GEMMs are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Before the first timing both sides compute the case
// from equal inputs and the results are compared against a rounding-error bound, so a benchmark
// never times a call that computes something else.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using Case = bench::SmallCase;

std::vector<Case> make_cases() {
  std::vector<Case> cs;
  for (i64 s = 2; s <= 10; ++s) cs.push_back({s, s, s, 'N', 'N', false, false});
  for (i64 m = 5; m <= 7; ++m)
    for (i64 nk : {3, 8, 10}) cs.push_back({m, nk, nk, 'N', 'N', false, false});
  const i64 others[][3] = {{10, 10, 1}, {10, 10, 4}, {3, 10, 10}, {10, 3, 10}, {8, 5, 2}, {9, 9, 6}, {2, 10, 5}};
  for (const auto& o : others) cs.push_back({o[0], o[1], o[2], 'N', 'N', false, false});
  const char letters[] = {'N', 'T'};
  for (i64 s : {4, 10})
    for (char ta : letters)
      for (char tb : letters)
        if (ta != 'N' || tb != 'N') cs.push_back({s, s, s, ta, tb, false, false});
  for (i64 s : {4, 7, 10}) cs.push_back({s, s, s, 'N', 'N', true, false});
  for (i64 s : {4, 7, 10}) cs.push_back({s, s, s, 'N', 'N', false, true});
  return cs;
}
const std::vector<Case> kCases = make_cases();

bench::Peers peers;

void open_peers() { peers.open(); }

bench::SmallGemmSuite<float, bench::real_gemm<float>> sgemm(peers, kCases);
bench::SmallGemmSuite<double, bench::real_gemm<double>> dgemm(peers, kCases);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, "GFLOPS", open_peers, peers.missing, sgemm, dgemm);
}
