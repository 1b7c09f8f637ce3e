// What the pool's tests share: the process's thread count, the calling kernel thread, bit
// comparison of results, and the threaded transforms they run (each answers an empty vector when
// a call of the interface fails).
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/vek_kernel_types.h"
#include "vek/dft.h"

namespace pool_testing {

using i64 = int64_t;

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

inline pid_t kernel_tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Threads: of /proc/self/status.
inline int process_threads() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

template <class T> bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Forward complex 2-D n x n transform in place with the thread limit T (0: the core's count).
inline std::vector<vek_complex16> complex_2d(i64 n, int T, const std::vector<vek_complex16>& x) {
  VEK_DFT_HANDLE h = nullptr;
  const i64 lengths[2] = {n, n};
  std::vector<vek_complex16> data = x;
  if (vek_dft_dfticreatedescriptor_d_md(&h, 32, 2, lengths) != 0) return {};
  bool ok = T == 0 || vek_dft_dftisetvalue(h, 18, int64_t{T}) == 0;
  ok = ok && vek_dft_dfticommitdescriptor(h) == 0 && vek_dft_dfticomputeforward(h, data.data()) == 0;
  vek_dft_dftifreedescriptor(&h);
  return ok ? data : std::vector<vek_complex16>{};
}

// Forward real 1-D transform of length n out of place on T threads; at 16384 and more threads than
// one the large real backend takes it and runs its passes as one barrier run (bodies that wait for
// one another).
inline std::vector<double> real_1d(i64 n, int T, const std::vector<double>& x) {
  VEK_DFT_HANDLE h = nullptr;
  std::vector<double> in = x, out(static_cast<size_t>(n + 2), -7.0);
  if (vek_dft_dfticreatedescriptor_d_1d(&h, 33, n) != 0) return {};
  const bool ok = vek_dft_dftisetvalue(h, 11, 44) == 0 && vek_dft_dftisetvalue(h, 18, int64_t{T}) == 0 &&
                  vek_dft_dfticommitdescriptor(h) == 0 && vek_dft_dfticomputeforward(h, in.data(), out.data()) == 0;
  vek_dft_dftifreedescriptor(&h);
  return ok ? out : std::vector<double>{};
}

}  // namespace pool_testing
