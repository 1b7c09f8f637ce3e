// Transposition against OpenBLAS on one thread: the out-of-place transposition B := Aᵀ
// (somatcopy, domatcopy and zomatcopy, row-major, alpha one) and the square in-place one
// (dimatcopy), for n = 1000 to 8000, with the STREAM-style copy of the same bytes measured in the
// same run as the bandwidth yardstick.
// The sides run back to back in rounds (the first side moving round by round) and each side's
// median time over the rounds is reported. Run it with tools/bench-trans.sh.
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_common.hpp"
#include "stream.hpp"
#include "trans/kernel/default/trans.h"
#include "vek/core.h"

namespace {

using bench::i64;
using u64 = std::uint64_t;

template <class T>
using ob_omatcopy = void(const char*, const char*, const int*, const int*, const T*, const T*, const int*, T*,
                         const int*);
template <class T>
using vek_omatcopy = void(char, char, u64, u64, T, const T*, u64, T*, u64);
using ob_imatcopy = void(const char*, const char*, const int*, const int*, const double*, double*, const int*,
                         const int*);

// Median seconds per call of each side over the rounds.
template <class Call>
std::vector<double> median_times(int sides, int rounds, Call&& call) {
  std::vector<std::vector<double>> t(sides);
  for (int r = 0; r < rounds; ++r)
    for (int turn = 0; turn < sides; ++turn) {
      const int side = (turn + r) % sides;
      const auto t0 = std::chrono::steady_clock::now();
      call(side);
      benchmark::ClobberMemory();
      t[side].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  std::vector<double> m;
  for (auto& v : t) m.push_back(bench::median(v));
  return m;
}

}  // namespace

// The out-of-place table of one value type: ours, OpenBLAS's and the copy of the same bytes.
template <class T>
bool omatcopy_table(const bench::OpenBlas& ob, const char* letter, void* a, void* b) {
  const std::string name = std::string(letter) + "omatcopy";
  auto* peer = reinterpret_cast<ob_omatcopy<T>*>(dlsym(ob.lib, (name + "_").c_str()));
  auto* ours = reinterpret_cast<vek_omatcopy<T>*>(vek_core_kernel(("vek_trans_qj_vek_" + name).c_str()));
  if (!peer || !ours) {
    std::fprintf(stderr, "missing entry %s\n", name.c_str());
    return false;
  }
  T one;
  if constexpr (std::is_floating_point_v<T>) one = T(1);
  else one = T{1, 0};
  const T* pa = static_cast<const T*>(a);
  T* pb = static_cast<T*>(b);
  std::printf("\n%-6s | out of place B := A^T (%s, %zu-byte elements)\n", "", name.c_str(), sizeof(T));
  std::printf("%-6s | %8s %8s %6s %7s\n", "n", "ours", "OpenBLAS", "ratio", "%copy");
  for (u64 n : {u64(1000), u64(2000), u64(4000), u64(8000)}) {
    const int ni = int(n);
    const int rounds = n >= 8000 ? 5 : n >= 4000 ? 7 : 11;
    const auto t = median_times(3, rounds, [&](int side) {
      if (side == 0) ours('R', 'T', n, n, one, pa, n, pb, n);
      else if (side == 1) peer("R", "T", &ni, &ni, &one, pa, &ni, pb, &ni);
      else bw::copy(static_cast<const double*>(a), static_cast<double*>(b), i64(n * n * sizeof(T) / sizeof(double)));
    });
    const auto ms = [](double s) { return bench::cell(s * 1e3, "%.1f"); };
    std::printf("%-6llu | %6sms %6sms %5.2fx %6.0f%%\n", (unsigned long long)n, ms(t[0]).c_str(), ms(t[1]).c_str(),
                t[1] / t[0], 100 * t[2] / t[0]);
    std::fflush(stdout);
  }
  return true;
}

int main(int argc, char** argv) {
  // An optional argument names the tables to run: any of s, d, z (out of place) and i (in place).
  const std::string only = argc > 1 ? argv[1] : "sdzi";
  const auto runs = [&](char t) { return only.find(t) != std::string::npos; };
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  vek_thr_set_num_threads(1);
  const bench::OpenBlas ob = bench::open_openblas();
  if (!ob.lib) {
    std::fprintf(stderr, "%s\n", ob.error.c_str());
    return 1;
  }
  bench::print_openblas_line(ob);
  auto* peer_i = reinterpret_cast<ob_imatcopy*>(dlsym(ob.lib, "dimatcopy_"));
  auto* ours_i = reinterpret_cast<decltype(&vek_trans_qj_vek_dimatcopy)>(vek_core_kernel("vek_trans_qj_vek_dimatcopy"));
  if (!peer_i || !ours_i) {
    std::fprintf(stderr, "missing entry\n");
    return 1;
  }
  const u64 sizes[] = {1000, 2000, 4000, 8000};
  const u64 largest = 8000 * 8000 * sizeof(vek_complex16) / sizeof(double);  // doubles in the largest matrix
  double* a = static_cast<double*>(bench::huge_array(largest * sizeof(double)));
  double* b = static_cast<double*>(bench::huge_array(largest * sizeof(double)));
  bench::fill_signed(a, i64(largest), 1);

  if ((runs('s') && !omatcopy_table<float>(ob, "s", a, b)) || (runs('d') && !omatcopy_table<double>(ob, "d", a, b)) ||
      (runs('z') && !omatcopy_table<vek_complex16>(ob, "z", a, b)))
    return 1;
  if (!runs('i')) return 0;

  std::printf("\n%-6s | %-32s\n", "", "in place A := A^T (dimatcopy)");
  std::printf("%-6s | %8s %8s %6s %7s\n", "n", "ours", "OpenBLAS", "ratio", "%copy");
  for (u64 n : sizes) {
    const int ni = int(n);
    const double one = 1.0;
    const int rounds = n >= 8000 ? 5 : n >= 4000 ? 7 : 11;
    const auto in = median_times(3, rounds, [&](int side) {
      if (side == 0) ours_i('R', 'T', n, n, 1.0, a, n, n);
      else if (side == 1) peer_i("R", "T", &ni, &ni, &one, a, &ni, &ni);
      else bw::copy(a, b, i64(n * n));
    });
    const auto ms = [](double s) { return bench::cell(s * 1e3, "%.1f"); };
    std::printf("%-6llu | %6sms %6sms %5.2fx %6.0f%%\n", (unsigned long long)n, ms(in[0]).c_str(), ms(in[1]).c_str(),
                in[1] / in[0], 100 * in[2] / in[0]);
    std::fflush(stdout);
  }
  std::printf("\nratio: OpenBLAS time over ours (above 1: ours faster). %%copy: the time of the STREAM copy of the\n"
              "same bytes (read one array, write another) over ours, i.e. our bandwidth as a share of it.\n");
  return 0;
}
