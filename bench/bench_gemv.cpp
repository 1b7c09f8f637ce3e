// GEMV of our library against OpenBLAS, single-threaded, y := alpha*op(A)*x + beta*y in the four
// value types and both forms op(A) = A ('N') and A^T ('T'), with a STREAM-style read sweep over
// the same bytes measured in the same run as the bandwidth yardstick. A product reads its
// matrix once and its vectors are small, so its speed is counted as GB/s of A: m*n*sizeof(elem)
// bytes per call (1 GB = 1e9 bytes).
//
// Square matrices of three sizes, the same bytes in every value type: 512 KiB (inside the second-
// level cache: 256 x 256 double), 128 MB and 512 MB (four and sixteen times the last-level cache:
// 4000 x 4000 and 8000 x 8000 double). The leading dimension is the row count, and every side is
// a multiple of 4, so every column starts 16-byte aligned. alpha = 0.75 (complex 0.6 + 0.8i) and
// beta = 0.5 (complex 0.3 + 0.4i) keep y bounded however often the calls repeat.
//
// Our kernels are found by name through the core's loader, as the core finds them; OpenBLAS is
// opened by full path (32-bit integers). Before the first timing of a size both sides compute it
// from equal inputs and the two y are compared element by element against a rounding-error
// bound, and every kernel is also compared once on odd shapes that leave every tail to run, so a
// benchmark never times a call that computes something else. The run ends with a table: kernel,
// form, size, ours, OpenBLAS, their ratio, the paired ratio and ours as a share of the sweep.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.hpp"
#include "blas/kernel/qj/level2/gemv_c.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/gemv_z.h"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::cell;

// ---- value types ----

template <class T>
struct Elem {
  using Part = T;
  static constexpr bool complex = false;
};
template <>
struct Elem<vek_complex8> {
  using Part = float;
  static constexpr bool complex = true;
};
template <>
struct Elem<vek_complex16> {
  using Part = double;
  static constexpr bool complex = true;
};
template <class T>
using part_t = typename Elem<T>::Part;
template <class T>
constexpr int parts_of = Elem<T>::complex ? 2 : 1;

template <class T>
constexpr T scalar(double re, double im) {
  if constexpr (Elem<T>::complex) return T{part_t<T>(re), part_t<T>(im)};
  else return T(re);
}
template <class T>
constexpr T kAlpha = Elem<T>::complex ? scalar<T>(0.6, 0.8) : scalar<T>(0.75, 0);
template <class T>
constexpr T kBeta = Elem<T>::complex ? scalar<T>(0.3, 0.4) : scalar<T>(0.5, 0);

// |re| + |im|: bounds the modulus and, with it, the error of a product's parts.
template <class T>
double mag(const T& v) {
  if constexpr (Elem<T>::complex) return std::fabs(double(v.re)) + std::fabs(double(v.im));
  else return std::fabs(double(v));
}
template <class T>
double part(const T& v, int p) {
  if constexpr (Elem<T>::complex) return p == 0 ? double(v.re) : double(v.im);
  else return double(v);
}

// ---- the two sides ----

// Ours takes 64-bit counts and a 64-bit hidden length; OpenBLAS's Fortran ?gemv_ (its LP64
// build) 32-bit counts and a size_t hidden length. Every other argument is passed alike, by
// address, and complex values are {re, im} pairs on both sides.
struct Ours {
  using Int = std::int64_t;
  using Len = std::int64_t;
};
struct Peer {
  using Int = std::int32_t;
  using Len = std::size_t;
};
template <class T, class S>
using GemvFn = void(const char*, const typename S::Int*, const typename S::Int*, const T*, const T*,
                    const typename S::Int*, const T*, const typename S::Int*, const T*, T*, const typename S::Int*,
                    typename S::Len);

// One call y := alpha*op(A)*x + beta*y of a side, unit increments.
template <class T, class S>
void invoke(void* f, char trans, i64 m, i64 n, const void* a, i64 lda, const void* x, void* y) {
  using Int = typename S::Int;
  const Int mm = Int(m), nn = Int(n), ld = Int(lda), one = 1;
  const char op[2] = {trans, 0};
  reinterpret_cast<GemvFn<T, S>*>(f)(op, &mm, &nn, &kAlpha<T>, static_cast<const T*>(a), &ld,
                                     static_cast<const T*>(x), &one, &kBeta<T>, static_cast<T*>(y), &one, 1);
}

using Invoke = void (*)(void* f, char trans, i64 m, i64 n, const void* a, i64 lda, const void* x, void* y);

// Each side's computed y_i lies within gamma(k+6)*(|alpha|*S_i + |beta|*|y0_i|) of the exact one in
// each part, S_i the sum over the k products of |a||x| (|.| = |re| + |im|), gamma(q) = q*u/(1 - q*u)
// and u the unit roundoff: two correct results differ by at most twice that. Answers the largest
// difference of the two y over that bound; above 1 they disagree.
template <class T>
double worst_difference(char trans, i64 m, i64 n, const void* av, i64 lda, const void* xv, const T* y0,
                        const T* ya, const T* yb) {
  const T* a = static_cast<const T*>(av);
  const T* x = static_cast<const T*>(xv);
  const bool plain = trans == 'N';
  const i64 len_y = plain ? m : n, depth = plain ? n : m;
  std::vector<double> s(std::size_t(len_y), 0.0);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      const double aij = mag(a[i + j * lda]);
      if (plain) s[std::size_t(i)] += aij * mag(x[j]);
      else s[std::size_t(j)] += aij * mag(x[i]);
    }
  const double u = std::is_same_v<part_t<T>, float> ? FLT_EPSILON / 2 : DBL_EPSILON / 2;
  const double q = double(depth + 6) * u;
  const double gamma = q / (1 - q);
  double worst = 0;
  for (i64 i = 0; i < len_y; ++i) {
    const double bound = 2 * gamma * (mag(kAlpha<T>) * s[std::size_t(i)] + mag(kBeta<T>) * mag(y0[i]));
    for (int p = 0; p < parts_of<T>; ++p) {
      const double d = std::fabs(part(ya[i], p) - part(yb[i], p));
      if (d == 0) continue;
      const double r = d / bound;
      if (!(r <= worst)) worst = r;  // a NaN sticks
    }
  }
  return worst;
}

// Both sides on equal inputs, from the same starting y; answers worst_difference.
template <class T>
double compare(void* ours, void* peer, char trans, i64 m, i64 n, const void* a, i64 lda, const void* x) {
  const i64 len_y = trans == 'N' ? m : n;
  std::vector<T> y0(static_cast<std::size_t>(len_y));
  bench::fill_signed(reinterpret_cast<part_t<T>*>(y0.data()), len_y * parts_of<T>, 4);
  std::vector<T> ya = y0, yb = y0;
  invoke<T, Ours>(ours, trans, m, n, a, lda, x, ya.data());
  invoke<T, Peer>(peer, trans, m, n, a, lda, x, yb.data());
  return worst_difference<T>(trans, m, n, a, lda, x, y0.data(), ya.data(), yb.data());
}

using Compare = double (*)(void* ours, void* peer, char trans, i64 m, i64 n, const void* a, i64 lda, const void* x);

// ---- the table ----

struct Kernel {
  const char* label;  // short name in reports: "dgemv"
  char trans;         // 'N' or 'T'
  const char* ours;   // export of our library, looked up through the core
  const char* peer;   // OpenBLAS's Fortran symbol
  int elem_bytes;
  int pool;  // the matrix pool of its value type
  Invoke run_ours, run_peer;
  Compare compare;
};

template <class T>
constexpr int pool_of = std::is_same_v<T, float> ? 0 : std::is_same_v<T, double> ? 1 : std::is_same_v<T, vek_complex8> ? 2 : 3;

// F is the type of our declaration; the call shape must match it exactly.
template <class T, class F>
constexpr Kernel kernel(const char* label, char trans, F*, const char* ours, const char* peer) {
  static_assert(std::is_same_v<F, GemvFn<T, Ours>>, "the call shape differs from the kernel's declaration");
  return {label, trans, ours, peer, int(sizeof(T)), pool_of<T>, &invoke<T, Ours>, &invoke<T, Peer>, &compare<T>};
}

// Names a declared export without referring to its address (the library is not linked).
#define VEK_OURS(f) static_cast<decltype(f)*>(nullptr), #f

constexpr Kernel kKernels[] = {
    kernel<float>("sgemv", 'N', VEK_OURS(vek_blas_qj_xsgemv), "sgemv_"),
    kernel<float>("sgemv", 'T', VEK_OURS(vek_blas_qj_xsgemv), "sgemv_"),
    kernel<double>("dgemv", 'N', VEK_OURS(vek_blas_qj_xdgemv), "dgemv_"),
    kernel<double>("dgemv", 'T', VEK_OURS(vek_blas_qj_xdgemv), "dgemv_"),
    kernel<vek_complex8>("cgemv", 'N', VEK_OURS(vek_blas_qj_xcgemv), "cgemv_"),
    kernel<vek_complex8>("cgemv", 'T', VEK_OURS(vek_blas_qj_xcgemv), "cgemv_"),
    kernel<vek_complex16>("zgemv", 'N', VEK_OURS(vek_blas_qj_xzgemv), "zgemv_"),
    kernel<vek_complex16>("zgemv", 'T', VEK_OURS(vek_blas_qj_xzgemv), "zgemv_"),
};
constexpr std::size_t kKernelCount = std::size(kKernels);

#undef VEK_OURS

// ---- sizes ----

struct Size {
  const char* label;  // part of the benchmark name
  double bytes;       // of A, roughly: the side is rounded down to a multiple of 4
  bool beyond_cache;  // the sizes whose ratios and STREAM shares are the target
};
constexpr Size kSizes[] = {
    {"512KiB", 512.0 * 1024, false},
    {"128MB", 128e6, true},
    {"512MB", 512e6, true},
};
constexpr std::size_t kSizeCount = std::size(kSizes);

// The side of the square matrix of a size in a value type: 256, 4000 and 8000 for 8-byte
// elements.
i64 side_of(const Size& s, int elem_bytes) { return i64(std::sqrt(s.bytes / elem_bytes) / 4) * 4; }
i64 bytes_of(const Size& s, int elem_bytes) {
  const i64 d = side_of(s, elem_bytes);
  return d * d * elem_bytes;
}

// Odd shapes compared once per kernel before any timing: every row and column tail runs, and an
// odd leading dimension moves every other column off the 16-byte alignment of the first.
struct OddShape {
  i64 m, n, lda;
};
constexpr OddShape kOddShapes[] = {{1003, 997, 1005}, {5, 3, 7}, {1, 9, 1}, {9, 1, 11}};

// ---- matrices ----

// One pool per value type: A with room for the largest size, and x and y with room for the
// longest side. A is filled lazily up to the parts a benchmark needs (the largest take a while)
// and never written; the repeated calls keep y bounded (|beta| = 1/2).
struct Pool {
  void* a = nullptr;
  void* x = nullptr;
  void* y = nullptr;
  i64 filled_parts = 0;
  bool single = false;
} pools[4];

constexpr int kDoublePool = 1;  // its A also serves the STREAM sweeps

void make_pools() {
  for (int p = 0; p < 4; ++p) {
    const int elem = p == 0 ? 4 : p == 3 ? 16 : 8;
    const i64 a_bytes = bytes_of(kSizes[kSizeCount - 1], elem);  // the sizes grow down the table
    const i64 v_bytes = side_of(kSizes[kSizeCount - 1], elem) * elem;
    Pool& pool = pools[p];
    pool.single = p == 0 || p == 2;
    pool.a = bench::huge_array(std::size_t(a_bytes));
    // x and y 64-byte aligned, at other offsets within a page than A and than each other.
    pool.x = bench::huge_array(std::size_t(v_bytes), 33 * 64);
    pool.y = bench::huge_array(std::size_t(v_bytes), 66 * 64);
    const i64 v_parts = v_bytes / (pool.single ? 4 : 8);
    if (pool.single) {
      bench::fill_signed(static_cast<float*>(pool.x), v_parts, 2);
      bench::fill_signed(static_cast<float*>(pool.y), v_parts, 3);
    } else {
      bench::fill_signed(static_cast<double*>(pool.x), v_parts, 2);
      bench::fill_signed(static_cast<double*>(pool.y), v_parts, 3);
    }
  }
}

// The pool of a value type with the first bytes of its A filled.
const Pool& prepare(int p, i64 bytes) {
  Pool& pool = pools[p];
  const i64 parts = bytes / (pool.single ? 4 : 8);
  if (parts > pool.filled_parts) {
    if (pool.single) bench::fill_signed(static_cast<float*>(pool.a), parts, 1);
    else bench::fill_signed(static_cast<double*>(pool.a), parts, 1);
    pool.filled_parts = parts;
  }
  return pool;
}

// ---- the peers ----

struct Status {
  void* ours = nullptr;
  void* peer = nullptr;
  double odd_worst = -1;        // the odd shapes' worst_difference, negative when not compared
  double worst[kSizeCount];     // each size's, negative when not compared
  double paired[kSizeCount];    // ours / OpenBLAS, negative when not measured
  double share[kSizeCount];     // ours / the sweep, negative when not measured
};
Status status[kKernelCount];

struct Peers {
  bool core_loaded = false;
  std::string core_error;
  bench::OpenBlas openblas;
} peers;

void open_peers() {
  peers.core_loaded = vek_core_load(nullptr) == 0;
  if (!peers.core_loaded) peers.core_error = vek_core_last_error();
  peers.openblas = bench::open_openblas();
  for (std::size_t i = 0; i < kKernelCount; ++i) {
    Status& st = status[i];
    st.ours = peers.core_loaded ? vek_core_kernel(kKernels[i].ours) : nullptr;
    st.peer = peers.openblas.lib ? dlsym(peers.openblas.lib, kKernels[i].peer) : nullptr;
    std::fill(std::begin(st.worst), std::end(st.worst), -1.0);
    std::fill(std::begin(st.paired), std::end(st.paired), -1.0);
    std::fill(std::begin(st.share), std::end(st.share), -1.0);
  }
}

// Every kernel on every odd shape, on a matrix of its own.
void compare_odd_shapes() {
  for (std::size_t i = 0; i < kKernelCount; ++i) {
    const Kernel& k = kKernels[i];
    Status& st = status[i];
    if (!st.ours || !st.peer) continue;
    const int parts = k.elem_bytes / (pools[k.pool].single ? 4 : 8);
    st.odd_worst = 0;
    for (const OddShape& s : kOddShapes) {
      const i64 count = s.lda * s.n * parts, longest = std::max(s.m, s.n) * parts;
      std::vector<double> store(std::size_t(count + longest) + 2);  // doubles hold either part type
      void* a = store.data();
      void* x = store.data() + count;
      if (pools[k.pool].single) {
        bench::fill_signed(static_cast<float*>(a), count, 5);
        bench::fill_signed(static_cast<float*>(x), longest, 6);
      } else {
        bench::fill_signed(static_cast<double*>(a), count, 5);
        bench::fill_signed(static_cast<double*>(x), longest, 6);
      }
      const double w = k.compare(st.ours, st.peer, k.trans, s.m, s.n, a, s.lda, x);
      if (!(w <= st.odd_worst)) st.odd_worst = w;
    }
  }
}

// ---- benchmarks ----

constexpr const char* kRate = "GB";  // shown as GB per second

std::string kernel_name(const Kernel& k, const Size& s, int side) {
  const i64 d = side_of(s, k.elem_bytes);
  return std::string(k.label) + "/" + k.trans + "/" + std::to_string(d) + "x" + std::to_string(d) +
         (side == 0 ? "/ours" : "/openblas");
}

std::string megabytes(i64 bytes) { return cell(double(bytes) * 1e-6, "%.2fMB"); }

std::string stream_name(i64 bytes) { return "stream/read1/" + megabytes(bytes); }

// One STREAM-style read sweep over the first bytes of the double pool's A.
void sweep(i64 bytes) {
  const Pool& p = pools[kDoublePool];
  benchmark::DoNotOptimize(bw::read1(static_cast<const double*>(p.a), bytes / 8));
}

void register_kernel(std::size_t ki, std::size_t si, int side) {
  const Kernel& k = kKernels[ki];
  benchmark::RegisterBenchmark(kernel_name(k, kSizes[si], side).c_str(), [ki, si, side](benchmark::State& st) {
    const Kernel& k = kKernels[ki];
    Status& s = status[ki];
    const i64 d = side_of(kSizes[si], k.elem_bytes);
    const i64 bytes = d * d * k.elem_bytes;
    const Pool& p = prepare(k.pool, bytes);
    if (s.worst[si] < 0 && s.ours && s.peer) s.worst[si] = k.compare(s.ours, s.peer, k.trans, d, d, p.a, d, p.x);
    void* fn = side == 0 ? s.ours : s.peer;
    const Invoke run = side == 0 ? k.run_ours : k.run_peer;
    for (auto _ : st) {
      run(fn, k.trans, d, d, p.a, d, p.x, p.y);
      benchmark::ClobberMemory();
    }
    bench::set_rate(st, kRate, double(bytes));
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

void register_stream(i64 bytes) {
  benchmark::RegisterBenchmark(stream_name(bytes).c_str(), [bytes](benchmark::State& st) {
    prepare(kDoublePool, bytes);
    for (auto _ : st) {
      sweep(bytes);
      benchmark::ClobberMemory();
    }
    bench::set_rate(st, kRate, double(bytes));
  })->UseRealTime()->Unit(benchmark::kMicrosecond);
}

// ---- paired rounds ----

// Ours, OpenBLAS and (beyond the caches) the read sweep over the same bytes, called back to back
// in rounds (bench::paired_ratios), within a budget of about 3 seconds per kernel and size, 5 to
// 51 rounds.
void measure_paired(const bench::Collector& c) {
  for (std::size_t ki = 0; ki < kKernelCount; ++ki)
    for (std::size_t si = 0; si < kSizeCount; ++si) {
      const Kernel& k = kKernels[ki];
      const Size& s = kSizes[si];
      Status& st = status[ki];
      const double t_ours = c.seconds(kernel_name(k, s, 0)), t_peer = c.seconds(kernel_name(k, s, 1));
      if (t_ours <= 0 || t_peer <= 0) continue;
      const i64 d = side_of(s, k.elem_bytes);
      const i64 bytes = d * d * k.elem_bytes;
      const Pool& p = prepare(k.pool, bytes);
      prepare(kDoublePool, bytes);  // the sweep's doubles, filled before any timing
      const int sides = s.beyond_cache ? 3 : 2;
      const i64 calls = bench::calls_per_turn(std::max(t_ours, t_peer));
      const int rounds = bench::rounds_for(3.0, double(calls) * (t_ours + t_peer) * sides / 2, 5, 51);
      const std::vector<double> r = bench::paired_ratios(sides, rounds, calls, [&](int side) {
        if (side == 2) sweep(bytes);
        else (side == 0 ? k.run_ours : k.run_peer)(side == 0 ? st.ours : st.peer, k.trans, d, d, p.a, d, p.x, p.y);
      });
      st.paired[si] = r[1];
      if (sides == 3) st.share[si] = r[2];
    }
}

// ---- results ----

void print_summary(const bench::Collector& c) {
  std::printf("\n== GEMV, one thread, y := alpha*op(A)*x + beta*y, square A, lda = rows, unit increments\n");
  std::printf("GB/s: bytes of A per call / wall time (1 GB = 1e9 bytes), best of the repetitions.\n");
  bench::print_openblas_line(peers.openblas);
  std::printf("Ours: %s\n", peers.core_loaded ? vek_core_library_path() : ("not loaded: " + peers.core_error).c_str());
  std::printf("STREAM read (SSE2 sum of a double array, the bytes of A): ");
  std::set<i64> shown;
  bool first = true;
  for (const Kernel& k : kKernels)
    for (const Size& s : kSizes) {
      const i64 bytes = bytes_of(s, k.elem_bytes);
      if (!s.beyond_cache || !shown.insert(bytes).second) continue;
      std::printf("%s%s GB/s over %s", first ? "" : ", ", cell(c.rate(stream_name(bytes)), "%.2f").c_str(),
                  megabytes(bytes).c_str());
      first = false;
    }
  std::printf("\n");
  std::printf("ratio: ours GB/s over OpenBLAS's (each the best of its repetitions).\n");
  std::printf("paired, %% of STREAM: ours against OpenBLAS and against the read sweep over the same bytes,\n");
  std::printf("  called back to back in rounds; the median of the rounds' speed ratios (steadier on a busy\n");
  std::printf("  machine; the sweep beyond the caches only).\n");
  std::printf("check: largest |ours - OpenBLAS| over twice the rounding-error bound of one result; above 1\n");
  std::printf("  is a disagreement (the timings then measure a wrong result).\n");
  std::printf("Flags: '<' paired (else ratio) below 1.1, '!' below 90%% of STREAM.\n\n");
  std::printf("%-6s %-2s %-11s %8s %10s %14s %7s %7s %10s %12s %9s  %s\n", "kernel", "op", "m x n", "A MB", "ours GB/s",
              "OpenBLAS GB/s", "ratio", "paired", "STREAM GB/s", "% of STREAM", "check", "flags");
  bool disagree = false;
  for (std::size_t ki = 0; ki < kKernelCount; ++ki) {
    const Kernel& k = kKernels[ki];
    const Status& st = status[ki];
    for (std::size_t si = 0; si < kSizeCount; ++si) {
      const Size& s = kSizes[si];
      const i64 d = side_of(s, k.elem_bytes);
      const i64 bytes = d * d * k.elem_bytes;
      const double ours = c.rate(kernel_name(k, s, 0)), peer = c.rate(kernel_name(k, s, 1));
      const double ratio = ours > 0 && peer > 0 ? ours / peer : -1;
      const double share = st.share[si] > 0 ? 100.0 * st.share[si] : -1;
      const double ref = s.beyond_cache ? c.rate(stream_name(bytes)) : -1;
      std::string verdict = cell(st.worst[si], "%.3g");
      if (st.worst[si] >= 0 && !(st.worst[si] <= 1)) {
        verdict += " !";
        disagree = true;
      }
      const double steady = st.paired[si] > 0 ? st.paired[si] : ratio;
      std::string flags;
      if (steady > 0 && steady < 1.1) flags += '<';
      if (share > 0 && share < 90) flags += '!';
      const std::string dims = std::to_string(d) + "x" + std::to_string(d);
      std::printf("%-6s %-2c %-11s %8.1f %10s %14s %7s %7s %10s %12s %9s  %s\n", k.label, k.trans, dims.c_str(),
                  double(bytes) * 1e-6, st.ours ? cell(ours, "%.2f").c_str() : "absent", cell(peer, "%.2f").c_str(),
                  cell(ratio, "%.3f").c_str(), cell(st.paired[si], "%.3f").c_str(), cell(ref, "%.2f").c_str(),
                  cell(share, "%.1f").c_str(), verdict.c_str(), flags.c_str());
    }
  }
  std::printf("\nOdd shapes (m x n, lda: ");
  for (std::size_t i = 0; i < std::size(kOddShapes); ++i)
    std::printf("%s%lldx%lld, %lld", i ? "; " : "", (long long)kOddShapes[i].m, (long long)kOddShapes[i].n,
                (long long)kOddShapes[i].lda);
  std::printf("), worst check:");
  for (std::size_t ki = 0; ki < kKernelCount; ++ki) {
    const double w = status[ki].odd_worst;
    std::printf(" %s/%c %s%s", kKernels[ki].label, kKernels[ki].trans, cell(w, "%.3g").c_str(),
                w >= 0 && !(w <= 1) ? " !" : "");
    if (w >= 0 && !(w <= 1)) disagree = true;
  }
  std::printf("\n");
  for (std::size_t ki = 0; ki < kKernelCount; ++ki) {
    if (!status[ki].ours) std::printf("absent from our library: %s\n", kKernels[ki].ours);
    if (!status[ki].peer) std::printf("absent from OpenBLAS: %s\n", kKernels[ki].peer);
  }
  if (!peers.openblas.lib) std::printf("OpenBLAS: %s\n", peers.openblas.error.c_str());
  if (disagree) std::printf("\nDISAGREEMENT with OpenBLAS: see the entries marked '!'\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_collected(
      argc, argv, kRate,
      [] {
        open_peers();
        make_pools();
        compare_odd_shapes();

        // The yardsticks first: one read sweep per byte count of a beyond-cache matrix.
        std::set<i64> sweeps;
        for (const Kernel& k : kKernels)
          for (const Size& s : kSizes)
            if (s.beyond_cache && sweeps.insert(bytes_of(s, k.elem_bytes)).second)
              register_stream(bytes_of(s, k.elem_bytes));
        // Ours and OpenBLAS side by side for every kernel and size.
        for (std::size_t ki = 0; ki < kKernelCount; ++ki)
          for (std::size_t si = 0; si < kSizeCount; ++si) {
            if (status[ki].ours) register_kernel(ki, si, 0);
            if (status[ki].peer) register_kernel(ki, si, 1);
          }
        return true;
      },
      [](const bench::Collector& reporter) {
        measure_paired(reporter);
        print_summary(reporter);
      });
}
