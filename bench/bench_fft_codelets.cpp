// The straight-line FFT codelets of 2 to 32 points against FFTW on one thread: FFTW's plans of the
// same length and kind made with FFTW_MEASURE, and again with FFTW_MEASURE | FFTW_NO_SIMD (scalar
// code, within this edition's instructions), run through fftw_execute; ours called directly, found
// by name through the core. Out of place, 16-byte aligned buffers that stay in the first-level
// cache. Forms: interleaved complex (fftw_plan_dft_1d), split complex (guru split plans), real
// forward (r2c; ours writes the Perm layout), double and single, forward direction.
// The summary prints FFTW's time over ours (above 1: ours is faster); the targets for the
// interleaved members are 1.0 against FFTW and 1.5 against FFTW without SIMD.
#include <fftw3.h>

#include <cstdio>
#include <string>

#include "bench_common.hpp"
#include "primitives/fft_small/fft_small.h"
#include "vek/core.h"

namespace {

using bench::i64;

// c is one interleaved array per side, cr separate real and imaginary arrays, r real input. The
// form selects the plan maker, the kernel's name and its signature.
enum class form { c, cr, r };
const char* form_name(form f) { return f == form::c ? "interleaved" : f == form::cr ? "split" : "real"; }

// Selects the double or single FFTW library by element type; a type without a specialization does
// not compile.
template <class R>
struct fftw_of;
template <>
struct fftw_of<double> {
  using plan = fftw_plan;
  static void* alloc(size_t bytes) { return fftw_malloc(bytes); }
  static plan c(int n, double* i, double* o, unsigned f) {
    return fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(i), reinterpret_cast<fftw_complex*>(o), FFTW_FORWARD, f);
  }
  static plan cr(int n, double* ri, double* ii, double* ro, double* io, unsigned f) {
    // Length n, input and output stride 1. The guru split interface has no sign argument; the
    // pointer order real, imaginary makes it a forward transform.
    fftw_iodim d{n, 1, 1};
    return fftw_plan_guru_split_dft(1, &d, 0, nullptr, ri, ii, ro, io, f);
  }
  static plan r(int n, double* i, double* o, unsigned f) {
    // Writes n / 2 + 1 complex values, 34 reals at n = 32.
    return fftw_plan_dft_r2c_1d(n, i, reinterpret_cast<fftw_complex*>(o), f);
  }
  static void execute(plan p) { fftw_execute(p); }
};
template <>
struct fftw_of<float> {
  using plan = fftwf_plan;
  static void* alloc(size_t bytes) { return fftwf_malloc(bytes); }
  static plan c(int n, float* i, float* o, unsigned f) {
    return fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(i), reinterpret_cast<fftwf_complex*>(o), FFTW_FORWARD,
                             f);
  }
  static plan cr(int n, float* ri, float* ii, float* ro, float* io, unsigned f) {
    fftwf_iodim d{n, 1, 1};
    return fftwf_plan_guru_split_dft(1, &d, 0, nullptr, ri, ii, ro, io, f);
  }
  static plan r(int n, float* i, float* o, unsigned f) {
    return fftwf_plan_dft_r2c_1d(n, i, reinterpret_cast<fftwf_complex*>(o), f);
  }
  static void execute(plan p) { fftwf_execute(p); }
};

// Buffers of 2 * 32 + 2 values each, aligned to 64 bytes, filled once.
template <class R>
struct buffers {
  // in2 and out2 serve the split form alone, as the imaginary parts; in and out serve all three
  // forms.
  R *in, *out, *in2, *out2;
  buffers() {
    in = static_cast<R*>(fftw_of<R>::alloc(80 * sizeof(R)));
    // 80 values cover the largest case, the 64 reals of an interleaved 32-point transform. The
    // fills below write 80 too, so both counts must change together if a longer length is added.
    out = static_cast<R*>(fftw_of<R>::alloc(80 * sizeof(R)));
    in2 = static_cast<R*>(fftw_of<R>::alloc(80 * sizeof(R)));
    out2 = static_cast<R*>(fftw_of<R>::alloc(80 * sizeof(R)));
  }
};

template <class R>
buffers<R>& bufs() {
  // One set per precision, made on first use and kept for the whole run, so the addresses bound
  // into FFTW's plans stay valid.
  static buffers<R> b;
  return b;
}

// Builds the lookup name: interleaved double at 16 points gives "zq_zors_cFFTfwd_16_64fc", split
// single at 2 points "zq_zors_crFFT_2_32f". The 2-point name has no "fwd"; a 2-point DFT has only
// the factors 1 and -1 and is the same in both directions.
std::string member_name(form f, int n, bool dbl) {
  std::string s = std::string("zq_zors_") + (f == form::c ? "c" : f == form::cr ? "cr" : "r") + "FFT";
  s += n <= 2 ? "_" : "fwd_";
  s += std::to_string(n) + "_" + (dbl ? "64f" : "32f") + (f == form::c ? "c" : "");
  return s;
}

// The length is part of the kernel's name, so the call passes just arrays: no record, no work
// buffer and no status to test. The lookup stays outside the loop, where it would swamp a
// transform of a few points.
template <class R>
void ours(benchmark::State& st, form f, int n) {
  buffers<R>& b = bufs<R>();
  bench::fill_signed(b.in, 80, 1);
  bench::fill_signed(b.in2, 80, 2);
  void* k = vek_core_kernel(member_name(f, n, sizeof(R) == 8).c_str());
  if (!k) {
    st.SkipWithError("missing kernel");
    return;
  }
  if (f == form::cr) {
    // The cast must agree with the kernel's true signature, as the lookup returns an untyped
    // pointer; split kernels take four arrays, the others two.
    auto* fn = reinterpret_cast<void (*)(const R*, const R*, R*, R*)>(k);
    for (auto _ : st) {
      fn(b.in, b.in2, b.out, b.out2);
      // Keeps the compiler from treating the output as unread and dropping stores between
      // iterations.
      benchmark::ClobberMemory();
    }
  } else {
    auto* fn = reinterpret_cast<void (*)(const R*, R*)>(k);
    for (auto _ : st) {
      fn(b.in, b.out);
      benchmark::ClobberMemory();
    }
  }
  bench::set_rate(st, "points", n);
}

template <class R>
void fftw(benchmark::State& st, form f, int n, unsigned flags) {
  using F = fftw_of<R>;
  buffers<R>& b = bufs<R>();
  // Planning comes before the fill and outside the loop, so the timed part is the execute call
  // alone, including FFTW's own dispatch through the plan.
  typename F::plan p = f == form::c    ? F::c(n, b.in, b.out, flags)
                       : f == form::cr ? F::cr(n, b.in, b.in2, b.out, b.out2, flags)
                                       : F::r(n, b.in, b.out, flags);
  bench::fill_signed(b.in, 80, 1);  // planning with FFTW_MEASURE overwrites the arrays
  bench::fill_signed(b.in2, 80, 2);
  for (auto _ : st) {
    F::execute(p);
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, "points", n);
}

const int lengths[] = {2, 4, 8, 16, 32};
const form forms[] = {form::c, form::cr, form::r};

// The key shared by register_all() and the summary, for example "fftw/real/single/8"; changing it
// in one place only would lose the times.
std::string bench_name(const char* side, form f, bool dbl, int n) {
  return std::string(side) + "/" + form_name(f) + "/" + (dbl ? "double" : "single") + "/" + std::to_string(n);
}

// Registers 3 forms x 2 precisions x 5 lengths x 3 contenders = 90 benchmarks, each repeated three
// times.
void register_all() {
  for (form f : forms)
    for (int dbl = 1; dbl >= 0; --dbl)
      for (int n : lengths) {
        auto reg = [&](const char* side, auto fn) {
          // Individual repetitions are reported along with the aggregates, which the summary's
          // best-of-repetitions figures rely on.
          benchmark::RegisterBenchmark(bench_name(side, f, dbl, n).c_str(), fn)->Repetitions(3)->ReportAggregatesOnly(false);
        };
        if (dbl) {
          // Captured by value, since the call happens after the loops have ended.
          reg("ours", [f, n](benchmark::State& s) { ours<double>(s, f, n); });
          reg("fftw", [f, n](benchmark::State& s) { fftw<double>(s, f, n, FFTW_MEASURE); });
          reg("fftw_nosimd", [f, n](benchmark::State& s) { fftw<double>(s, f, n, FFTW_MEASURE | FFTW_NO_SIMD); });
        } else {
          reg("ours", [f, n](benchmark::State& s) { ours<float>(s, f, n); });
          reg("fftw", [f, n](benchmark::State& s) { fftw<float>(s, f, n, FFTW_MEASURE); });
          reg("fftw_nosimd", [f, n](benchmark::State& s) { fftw<float>(s, f, n, FFTW_MEASURE | FFTW_NO_SIMD); });
        }
      }
}

}  // namespace

int main(int argc, char** argv) {
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  // The name "points" has to equal the counter set by ours() and fftw().
  bench::Collector rep(bench::Collector::options_for(1), "points");
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nFFTW's time over ours (best of the repetitions); ns per transform: ours / FFTW / FFTW_NO_SIMD\n");
  std::printf("%-12s %-7s %4s %8s %8s %22s\n", "form", "prec", "N", "FFTW", "NO_SIMD", "ns");
  for (form f : forms)
    for (int dbl = 1; dbl >= 0; --dbl)
      for (int n : lengths) {
        double o = rep.seconds(bench_name("ours", f, dbl, n));
        double w = rep.seconds(bench_name("fftw", f, dbl, n));
        double s = rep.seconds(bench_name("fftw_nosimd", f, dbl, n));
        // Skips the row unless all three contenders have a positive time, since o is a divisor
        // below.
        if (o <= 0 || w <= 0 || s <= 0) continue;
        // The ratios are FFTW's time over ours, so 20 ns against our 10 ns prints 2.00; the last
        // three columns turn seconds into nanoseconds.
        std::printf("%-12s %-7s %4d %8.2f %8.2f %8.1f /%6.1f /%6.1f\n", form_name(f), dbl ? "double" : "single", n, w / o,
                    s / o, o * 1e9, w * 1e9, s * 1e9);
      }
  return 0;
}
