// DTRSM of our library against OpenBLAS, single-threaded: B := alpha*inv(op(A))*B (left) and
// B := alpha*B*inv(op(A)) (right), non-unit diagonal, alpha 1.5. Shapes: square m = n = 1000,
// 2000 and 3000 and the tall block m = 4000, n = 64, each on the left and on the right, in two
// uplo/transa combinations per side (one solved forward from the first row or column, one
// backward). Every benchmark reports GFLOP/s counted as m*m*n (left) or m*n*n (right)
// floating-point operations per call (1 GFLOP = 1e9), and the run ends with a table: shape,
// ours, OpenBLAS, their ratio and the paired ratio.
//
// B is restored from the same right-hand side before every call, outside the timed region, so
// that every call solves the same system. A is well conditioned (diagonal 1 to 2, off-diagonal
// entries below 1/order). Before the first timing of a problem both sides solve it and the
// results are compared, so a benchmark never times a call that computes something else.
//
// Our DTRSM is found by name through the core's loader, as the core finds it; OpenBLAS is opened
// by full path (32-bit integers).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;
using bench::duration;

using OursFn = decltype(vek_blas_qj_xdtrsm);
// OpenBLAS's Fortran dtrsm_: 32-bit integers and the four hidden lengths of the option letters.
using PeerFn = void(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                    const double*, const int*, double*, const int*, std::size_t, std::size_t, std::size_t,
                    std::size_t);

constexpr double kAlpha = 1.5;
constexpr const char* kRate = "GFLOPS";

struct Problem {
  char side, uplo, trans;
  i64 m, n;
  bool large;  // timed one call at a time, few repetitions
};
constexpr Problem kProblems[] = {
    {'L', 'L', 'N', 1000, 1000, false}, {'L', 'U', 'T', 1000, 1000, false},
    {'R', 'U', 'N', 1000, 1000, false}, {'R', 'L', 'T', 1000, 1000, false},
    {'L', 'L', 'N', 2000, 2000, true},  {'L', 'U', 'T', 2000, 2000, true},
    {'R', 'U', 'N', 2000, 2000, true},  {'R', 'L', 'T', 2000, 2000, true},
    {'L', 'L', 'N', 3000, 3000, true},  {'L', 'U', 'T', 3000, 3000, true},
    {'R', 'U', 'N', 3000, 3000, true},  {'R', 'L', 'T', 3000, 3000, true},
    {'L', 'L', 'N', 4000, 64, false},   {'L', 'U', 'N', 4000, 64, false},
    {'R', 'U', 'N', 4000, 64, false},   {'R', 'L', 'N', 4000, 64, false},
};
constexpr std::size_t kCount = std::size(kProblems);

i64 order(const Problem& p) { return p.side == 'L' ? p.m : p.n; }
double flops(const Problem& p) { return double(p.m) * double(p.n) * double(order(p)); }

std::string key(const Problem& p) {
  return std::string(1, p.side) + p.uplo + p.trans + "/" + std::to_string(p.m) + "x" + std::to_string(p.n);
}
std::string bench_name(const Problem& p, int side) { return "dtrsm/" + key(p) + (side == 0 ? "/ours" : "/openblas"); }

struct Peers : bench::Peers {
  OursFn* ours = nullptr;
  PeerFn* peer = nullptr;
} peers;

void open_peers() {
  peers.open();
  peers.find("vek_blas_qj_xdtrsm", peers.ours, "dtrsm_", peers.peer);
}

// Operands shared by all problems: one triangle per (order, uplo) in the first elements of a
// pool, the right-hand side B0 and one B per side.
class Operands {
 public:
  void make() {
    i64 kk = 0, mn = 0;
    for (const Problem& p : kProblems) {
      kk = std::max(kk, order(p) * order(p));
      mn = std::max(mn, p.m * p.n);
    }
    for (int u = 0; u < 2; ++u) a_[u] = static_cast<double*>(bench::huge_array(std::size_t(kk) * 8));
    b0_ = static_cast<double*>(bench::huge_array(std::size_t(mn) * 8));
    for (double*& b : b_) b = static_cast<double*>(bench::huge_array(std::size_t(mn) * 8));
    bench::fill_signed(b0_, mn, 3);
  }
  // The triangle of the given order, lower or upper, with leading dimension equal to the order.
  const double* triangle(i64 k, char uplo) {
    const int u = uplo == 'U';
    if (a_order_[u] != k) {
      std::vector<double> r(std::size_t(k) * std::size_t(k));
      bench::fill_signed(r.data(), k * k, 11 + u);
      for (i64 j = 0; j < k; ++j)
        for (i64 i = 0; i < k; ++i) {
          double& v = a_[u][i + j * k];
          const double x = r[std::size_t(i + j * k)];
          if (i == j)
            v = (x < 0 ? -1.0 : 1.0) * (1.5 + 0.5 * x);
          else
            v = (i < j) == (u == 1) ? x / double(k) : 0.0;
        }
      a_order_[u] = k;
    }
    return a_[u];
  }
  void restore(const Problem& p, int side) { std::memcpy(b_[side], b0_, std::size_t(p.m * p.n) * 8); }
  double* b(int side) { return b_[side]; }

 private:
  double* a_[2] = {};
  i64 a_order_[2] = {-1, -1};
  double* b0_ = nullptr;
  double* b_[2] = {};
} ops;

void call(int side, const Problem& p) {
  const char s[2] = {p.side, 0}, u[2] = {p.uplo, 0}, t[2] = {p.trans, 0};
  const double alpha = kAlpha;
  const double* a = ops.triangle(order(p), p.uplo);
  if (side == 0) {
    const i64 m = p.m, n = p.n, k = order(p);
    peers.ours(s, u, t, "N", &m, &n, &alpha, a, &k, ops.b(0), &m);
  } else {
    const int m = int(p.m), n = int(p.n), k = int(order(p));
    peers.peer(s, u, t, "N", &m, &n, &alpha, a, &k, ops.b(1), &m, 1, 1, 1, 1);
  }
}

// Largest |ours - OpenBLAS| over the largest |OpenBLAS| element: both solve the same well
// conditioned system, so anything above about 1e-12 is a disagreement.
double difference(const Problem& p) {
  double diff = 0, big = 0;
  for (i64 i = 0; i < p.m * p.n; ++i) {
    const double d = std::fabs(ops.b(0)[i] - ops.b(1)[i]);
    diff = !(d <= diff) ? d : diff;
    big = std::max(big, std::fabs(ops.b(1)[i]));
  }
  return big > 0 ? diff / big : diff;
}

double checks[kCount];
bool checked[kCount];
double paired[kCount];

void check(std::size_t i) {
  if (checked[i] || !peers.ours || !peers.peer) return;
  for (int side = 0; side < 2; ++side) {
    ops.restore(kProblems[i], side);
    call(side, kProblems[i]);
  }
  checks[i] = difference(kProblems[i]);
  checked[i] = true;
}

void register_problem(std::size_t i, int side) {
  const Problem& p = kProblems[i];
  bench::register_restored(
      bench_name(p, side), p.large, kRate, flops(p),
      [i] {
        check(i);
        ops.triangle(order(kProblems[i]), kProblems[i].uplo);  // built before the timing
      },
      [i, side] { ops.restore(kProblems[i], side); }, [i, side] { call(side, kProblems[i]); });
}

// Rounds of one call of each side back to back (the first side alternating), B restored outside
// the timed call; the median of OpenBLAS's time over ours. Large problems take 5 rounds, the
// others as many as fit about 3 seconds (5 to 41).
double paired_ratio(const bench::Collector& c, std::size_t i) {
  const Problem& p = kProblems[i];
  const double t0 = c.seconds(bench_name(p, 0)), t1 = c.seconds(bench_name(p, 1));
  if (t0 <= 0 || t1 <= 0) return -1;
  const int rounds = p.large ? 5 : bench::rounds_for(3.0, t0 + t1, 5, 41);
  ops.triangle(order(p), p.uplo);
  return bench::paired_restored_ratio(
      rounds, [&](int side) { ops.restore(p, side); }, [&](int side) { call(side, p); });
}

void print_summary(const bench::Collector& c) {
  std::printf("\n== DTRSM, one thread, diag 'N', alpha %.2f, lda = order, ldb = m, 2 MiB-aligned arrays\n", kAlpha);
  std::printf("GFLOP/s: m*m*n (left) or m*n*n (right) / wall time of one call (1 GFLOP = 1e9), best of\n");
  std::printf("the repetitions; time/call: the shortest of the repetitions.\n");
  bench::print_openblas_line(peers.openblas);
  std::printf("Ours: vek_blas_qj_xdtrsm %s\n", peers.ours ? vek_core_library_path() : "(absent)");
  std::printf("ratio: ours GFLOP/s over OpenBLAS's; paired: the median speed ratio of rounds calling both\n");
  std::printf("  back to back. Flag '<': paired below 1.1 (the target). check: largest |ours - OpenBLAS|\n");
  std::printf("  over the largest |OpenBLAS| element; '!' above 1e-12.\n\n");
  std::printf("%-6s %-11s %12s %16s %7s %7s %12s %14s %9s  %s\n", "case", "m x n", "ours GFLOP/s",
              "OpenBLAS GFLOP/s", "ratio", "paired", "ours/call", "OpenBLAS/call", "check", "flags");
  for (std::size_t i = 0; i < kCount; ++i) {
    const Problem& p = kProblems[i];
    const double ours = c.rate(bench_name(p, 0)), peer = c.rate(bench_name(p, 1));
    const double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
    std::string verdict = checked[i] ? cell(checks[i], "%.2g") : "-";
    if (checked[i] && !(checks[i] <= 1e-12)) verdict += " !";
    const double steady = paired[i] > 0 ? paired[i] : ratio;
    const std::string shape = std::to_string(p.m) + "x" + std::to_string(p.n);
    const std::string kase = std::string(1, p.side) + p.uplo + p.trans;
    std::printf("%-6s %-11s %12s %16s %7s %7s %12s %14s %9s  %s\n", kase.c_str(), shape.c_str(),
                cell(ours, "%.2f").c_str(), cell(peer, "%.2f").c_str(), cell(ratio, "%.3f").c_str(),
                cell(paired[i], "%.3f").c_str(), duration(c.seconds(bench_name(p, 0))).c_str(),
                duration(c.seconds(bench_name(p, 1))).c_str(), verdict.c_str(),
                steady > 0 && steady < 1.1 ? "<" : "");
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_collected(
      argc, argv, kRate,
      [] {
        open_peers();
        ops.make();
        for (std::size_t i = 0; i < kCount; ++i) {
          if (peers.ours) register_problem(i, 0);
          if (peers.peer) register_problem(i, 1);
        }
        return true;
      },
      [](const bench::Collector& reporter) {
        for (std::size_t i = 0; i < kCount; ++i) paired[i] = paired_ratio(reporter, i);
        print_summary(reporter);
        if (!peers.missing.empty()) std::printf("\n%s", peers.missing.c_str());
      });
}
