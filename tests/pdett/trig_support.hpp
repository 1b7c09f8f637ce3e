// The trigonometric transforms as the core reaches them (by name), one record per precision, a
// transform object that runs init and commit on its own arrays, FFTW's r2r transforms (double,
// single and long double) as the oracle, the inputs and round-trip error the accuracy tests share,
// the core's DFT call on a committed descriptor, and a capture of what a call prints.
#pragma once

#include <fftw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vek/dft.h"
#include "vek_test.hpp"

namespace tt {

using i64 = int64_t;

// Whether this build runs under the address sanitizer (far larger frames, far slower kernels).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

template <class R> using init_fn = void(const i64*, const i64*, i64*, R*, i64*);
template <class R> using commit_fn = void(const R*, VEK_DFT_HANDLE*, i64*, R*, i64*);
template <class R> using compute_fn = void(R*, VEK_DFT_HANDLE*, i64*, R*, i64*);
using free_fn = void(VEK_DFT_HANDLE*, i64*, i64*);
template <class R> using print_fn = void(i64, const i64*, const R*, const char*);

template <class R> struct api {
  init_fn<R>* init;
  commit_fn<R>* commit;
  compute_fn<R>* forward;
  compute_fn<R>* backward;
  free_fn* release;
  print_fn<R>* print_c;
  print_fn<R>* print_f;
  // The double-underscore entries, or the plain ones.
  static api get(bool twin) {
    const std::string p = std::string(twin ? "vek_pdett_qj__" : "vek_pdett_qj_") + (sizeof(R) == 8 ? "d" : "s");
    const std::string q = std::string("vek_pdett_qj_") + (sizeof(R) == 8 ? "d" : "s");
    return api{vt::fn<init_fn<R>>((p + "_init_trig_transform").c_str()),
               vt::fn<commit_fn<R>>((p + "_commit_trig_transform").c_str()),
               vt::fn<compute_fn<R>>((p + "_forward_trig_transform").c_str()),
               vt::fn<compute_fn<R>>((p + "_backward_trig_transform").c_str()),
               vt::fn<free_fn>(twin ? "vek_pdett_qj__free_trig_transform" : "vek_pdett_qj_free_trig_transform"),
               vt::fn<print_fn<R>>((q + "_print_diagnostics_c").c_str()),
               vt::fn<print_fn<R>>((q + "_print_diagnostics_f").c_str())};
  }
};

// One transform: its integer and real arrays (room for every kind's tables) and descriptor.
template <class R> struct transform {
  api<R> a;
  i64 n, kind;
  std::vector<i64> ints = std::vector<i64>(11, -7);
  std::vector<R> reals;
  VEK_DFT_HANDLE handle = nullptr;
  i64 stat = -3;
  transform(i64 n_, i64 kind_, bool twin = false) : a(api<R>::get(twin)), n(n_), kind(kind_),
    reals(static_cast<size_t>(2 * (n_ > 0 ? n_ : 1) + n_ / 2 + 8), R(0)) {
    a.init(&n, &kind, ints.data(), reals.data(), &stat);
  }
  i64 commit(const R* f) {
    a.commit(f, &handle, ints.data(), reals.data(), &stat);
    return stat;
  }
  i64 forward(R* f) {
    a.forward(f, &handle, ints.data(), reals.data(), &stat);
    return stat;
  }
  i64 backward(R* f) {
    a.backward(f, &handle, ints.data(), reals.data(), &stat);
    return stat;
  }
  i64 release() {
    a.release(&handle, ints.data(), &stat);
    return stat;
  }
};

// FFTW's r2r transform of kind k on the n values x, in double (fftw) or single precision (fftwf,
// the peer whose own error the single kernels are held to).
template <class R> std::vector<R> r2r(const std::vector<R>& x, fftw_r2r_kind k) {
  std::vector<R> in(x), out(x.size());
  if constexpr (sizeof(R) == 8) {
    fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(x.size()), in.data(), out.data(), k, FFTW_ESTIMATE);
    fftw_execute(p);
    fftw_destroy_plan(p);
  } else {
    fftwf_plan p = fftwf_plan_r2r_1d(static_cast<int>(x.size()), in.data(), out.data(), k, FFTW_ESTIMATE);
    fftwf_execute(p);
    fftwf_destroy_plan(p);
  }
  return out;
}

// FFTW's r2r transform of kind k in long double (a 64-bit significand): the exact results the
// accuracy of both precisions is measured against.
inline std::vector<long double> r2r_long(const std::vector<long double>& x, fftw_r2r_kind k) {
  std::vector<long double> in(x), out(x.size());
  fftwl_plan p = fftwl_plan_r2r_1d(static_cast<int>(x.size()), in.data(), out.data(), k, FFTW_ESTIMATE);
  fftwl_execute(p);
  fftwl_destroy_plan(p);
  return out;
}

// Random data of unit size on f[0..n], with the boundary entries the kind's commit checks at zero.
template <class R> std::vector<R> scaled_input(vt::Rng& rng, i64 n, i64 kind) {
  std::vector<R> f(static_cast<size_t>(n + 1));
  rng.fill(f.data(), f.size());
  if (kind == 0) f[0] = f[n] = R(0);
  if (kind == 2) f[n] = R(0);
  if (kind == 3) f[0] = R(0);
  return f;
}

// The largest difference between the round trip's result and its input, relative to the input's
// largest magnitude.
template <class R> double round_trip_error(const std::vector<R>& got, const std::vector<R>& input) {
  double e = 0, m = 1e-300;
  for (size_t i = 0; i < input.size(); ++i) {
    e = std::max(e, std::fabs(static_cast<double>(got[i]) - input[i]));
    m = std::max(m, std::fabs(static_cast<double>(input[i])));
  }
  return e / m;
}

// The core's forward (e^-) or backward DFT on a committed descriptor.
template <class R> int32_t dft_call(bool minus, VEK_DFT_HANDLE* h, R* x) {
  if constexpr (sizeof(R) == 8)
    return minus ? vek_dft_dfti_compute_forward_d(h, x) : vek_dft_dfti_compute_backward_d(h, x);
  else
    return minus ? vek_dft_dfti_compute_forward_s(h, x) : vek_dft_dfti_compute_backward_s(h, x);
}

// What the calls in between print on standard output.
class capture {
 public:
  capture() {
    std::fflush(nullptr);
    ::testing::internal::CaptureStdout();
  }
  std::string text() {
    std::fflush(nullptr);
    return ::testing::internal::GetCapturedStdout();
  }
};

// The catalogue numbers and values of a captured report, one line each ("" for an empty line):
// each catalogue text starts with "#<number>" and carries its values in angle brackets.
inline std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    const std::string l = s.substr(start, end - start);
    std::string summary;
    if (!l.empty() && l[0] == '#') {
      summary = l.substr(1, l.find(' ') - 1);
      for (size_t p = l.find('<'); p != std::string::npos; p = l.find('<', p + 1))
        summary += " " + l.substr(p + 1, l.find('>', p) - p - 1);
    }
    out.push_back(summary);
    start = end + 1;
  }
  return out;
}

// A test run in a fresh temporary current directory, where the printers' log files appear;
// whatever the test left under either log file's name is removed with it.
class temporary_directory : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vek_pde_logXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(old_, sizeof old_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(old_), 0);
    for (const char* name : {"/VEK_Trig_Transforms_Log.txt", "/VEK_Poisson_Library_Log.txt"}) {
      std::remove((dir_ + name).c_str());
      rmdir((dir_ + name).c_str());
    }
    rmdir(dir_.c_str());
  }

 private:
  std::string dir_;
  char old_[4096];
};

// The whole content of a file of the current directory ("" when there is none).
inline std::string read_file(const char* name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tt
