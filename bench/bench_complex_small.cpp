// Small CGEMM and ZGEMM of our library against OpenBLAS, single-threaded, through the public
// entries: vek_blas_qj_xcgemm / vek_blas_qj_xzgemm on our side (which hand 3 <= m, n <= 10,
// 1 <= k <= 10 with beta = 1 + 0i to the small-matrix kernels) and cgemm_ / zgemm_ on the other.
// C := alpha*op(A)*op(B) + C with beta = 1 + 0i throughout.
//
// Cases: every cube m = n = k = 3 .. 10 with both operands as stored ('N','N'), a few non-cubes,
// all nine operand cases at the sizes 4 and 10, alpha = 1 + 0i beside the usual 0.75 - 0.5i (the
// two arithmetic forms of the kernels), and C one element off a 16-byte boundary. Leading
// dimensions are the stored row counts. The time of one call is what matters at these sizes: every
// benchmark reports nanoseconds per call and GFLOP/s counted as 8*m*n*k, and the run ends with a
// table per type: ours, OpenBLAS, their ratio from Google Benchmark's best repetitions and the
// median ratio of paired rounds that call both sides back to back (the steadier figure on a
// shared machine).
//
// Our GEMMs are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Before the first timing both sides compute the case
// from equal inputs and the results are compared against a rounding-error bound, so a benchmark
// never times a call that computes something else.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using Case = bench::SmallCase;

std::vector<Case> make_cases() {
  std::vector<Case> cs;
  for (i64 s = 3; s <= 10; ++s) cs.push_back({s, s, s, 'N', 'N', false, false});
  const i64 others[][3] = {{10, 10, 1}, {10, 10, 4}, {3, 10, 10}, {10, 3, 10}, {8, 5, 2}, {5, 7, 9}, {9, 9, 6}};
  for (const auto& o : others) cs.push_back({o[0], o[1], o[2], 'N', 'N', false, false});
  const char letters[] = {'N', 'T', 'C'};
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

bench::SmallGemmSuite<vek_complex8, bench::complex_gemm<vek_complex8>> cgemm(peers, kCases);
bench::SmallGemmSuite<vek_complex16, bench::complex_gemm<vek_complex16>> zgemm(peers, kCases);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_suites(argc, argv, "GFLOPS", open_peers, peers.missing, cgemm, zgemm);
}
