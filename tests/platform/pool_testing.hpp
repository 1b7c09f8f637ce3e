// What the pool's tests share: the process's thread count, the calling kernel thread, bit
// comparison of results, the threaded transforms they run (each answers an empty vector when a
// call of the interface fails) and a deadline for runs that might never end.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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

// A forward real 1-D transform of length n out of place on T threads, committed once and computed
// as often as asked; at 16384 and more threads than one the large real backend takes it and runs
// its passes as one barrier run (bodies that wait for one another).
class real_1d_plan {
 public:
  real_1d_plan(i64 n, int T) : n_(n) {
    ok_ = vek_dft_dfticreatedescriptor_d_1d(&h_, 33, n) == 0 && vek_dft_dftisetvalue(h_, 11, 44) == 0 &&
          vek_dft_dftisetvalue(h_, 18, int64_t{T}) == 0 && vek_dft_dfticommitdescriptor(h_) == 0;
  }
  ~real_1d_plan() { vek_dft_dftifreedescriptor(&h_); }
  real_1d_plan(const real_1d_plan&) = delete;
  real_1d_plan& operator=(const real_1d_plan&) = delete;
  std::vector<double> compute(const std::vector<double>& x) {
    std::vector<double> in = x, out(static_cast<size_t>(n_ + 2), -7.0);
    ok_ = ok_ && vek_dft_dfticomputeforward(h_, in.data(), out.data()) == 0;
    return ok_ ? out : std::vector<double>{};
  }

 private:
  VEK_DFT_HANDLE h_ = nullptr;
  i64 n_;
  bool ok_ = false;
};

inline std::vector<double> real_1d(i64 n, int T, const std::vector<double>& x) { return real_1d_plan(n, T).compute(x); }

// Ends the test program (status 1, with a message naming what) unless the scope is left within the
// timeout: a run that would wait for ever fails its test instead of hanging it. Holds one thread.
class deadline {
 public:
  deadline(std::chrono::seconds timeout, std::string what)
      : what_(std::move(what)), watch_([this, timeout] {
          std::unique_lock<std::mutex> lock(m_);
          if (cv_.wait_for(lock, timeout, [this] { return left_; })) return;
          std::fprintf(stderr, "%s: no end within %lld s\n", what_.c_str(), static_cast<long long>(timeout.count()));
          std::fflush(stderr);
          _exit(1);
        }) {}
  ~deadline() {
    {
      std::lock_guard<std::mutex> lock(m_);
      left_ = true;
    }
    cv_.notify_all();
    watch_.join();
  }
  deadline(const deadline&) = delete;
  deadline& operator=(const deadline&) = delete;

 private:
  std::string what_;
  std::mutex m_;
  std::condition_variable cv_;
  bool left_ = false;
  std::thread watch_;
};

}  // namespace pool_testing
