// The power-of-two FFT against FFTW 3.3 on one thread: FFTW's plans of the same length and kind
// made with FFTW_MEASURE (it may use AVX2 on this machine), and again with FFTW_MEASURE |
// FFTW_NO_SIMD (the peer within this edition's instructions), run through fftw_execute; ours through
// the compute entries, found by name through the core, with records built once and a caller work
// buffer. Out of place, 64-byte-aligned arrays. Forms: interleaved complex, split complex (guru
// split plans), real forward (r2c; ours into Perm) and real inverse (c2r; ours from Perm), double
// and single, forward direction for the complex forms, N = 2^6 .. 2^22 (from 2^17, single 2^18, the
// blocked large-order plan; out of cache from about 2^18). And the
// convolution through the FFT (449 x 64, 4000 x 3000, 60000 x 1000 points) against an FFTW version
// (r2c, spectrum product, c2r) planned once and planned per call.
// The summary prints FFTW's time over ours (above 1: ours is faster) and ours in GFLOPS
// (5 N log2 N / t for the complex forms, half that for the real ones).
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench_common.hpp"
#include "primitives/fft/fft.h"
#include "vek/core.h"

namespace {

using bench::i64;

// c keeps real and imaginary parts alternating in one array, cr keeps them in two separate arrays,
// r goes from real input to a spectrum and rinv back again. The form decides the plan maker, the
// kernel name and the number of array arguments used below.
enum class form { c, cr, r, rinv };
const char* form_name(form f) {
  return f == form::c ? "interleaved" : f == form::cr ? "split" : f == form::r ? "real_fwd" : "real_inv";
}

// Maps a precision to its FFTW library: double to the fftw_ names, float to the fftwf_ names. The
// primary template stays undefined, so another element type fails to compile instead of picking
// the wrong library.
template <class R>
struct fftw_of;
template <>
struct fftw_of<double> {
  using plan = fftw_plan;
  static void* alloc(size_t bytes) { return fftw_malloc(bytes); }
  // i2 and o2 matter just for the split form, where they hold the imaginary input and output. The
  // addresses passed here are bound into the plan, and execute() works on them without being told
  // again.
  static plan make(form f, int n, double* i, double* i2, double* o, double* o2, unsigned fl) {
    if (f == form::c)
      return fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(i), reinterpret_cast<fftw_complex*>(o), FFTW_FORWARD, fl);
    if (f == form::cr) {
      // One dimension of length n with input and output stride 1. The guru split call has no
      // direction argument: it is forward as given, and swapping the real and imaginary pointers
      // would make it an inverse.
      fftw_iodim d{n, 1, 1};
      return fftw_plan_guru_split_dft(1, &d, 0, nullptr, i, i2, o, o2, fl);
    }
    // r2c writes n / 2 + 1 complex values, so o must hold n + 2 reals: 66 for n = 64.
    if (f == form::r) return fftw_plan_dft_r2c_1d(n, i, reinterpret_cast<fftw_complex*>(o), fl);
    return fftw_plan_dft_c2r_1d(n, reinterpret_cast<fftw_complex*>(i), o, fl);
  }
  static void execute(plan p) { fftw_execute(p); }
  static void destroy(plan p) { fftw_destroy_plan(p); }
};
template <>
struct fftw_of<float> {
  using plan = fftwf_plan;
  static void* alloc(size_t bytes) { return fftwf_malloc(bytes); }
  static plan make(form f, int n, float* i, float* i2, float* o, float* o2, unsigned fl) {
    if (f == form::c)
      return fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(i), reinterpret_cast<fftwf_complex*>(o), FFTW_FORWARD,
                               fl);
    if (f == form::cr) {
      fftwf_iodim d{n, 1, 1};
      return fftwf_plan_guru_split_dft(1, &d, 0, nullptr, i, i2, o, o2, fl);
    }
    if (f == form::r) return fftwf_plan_dft_r2c_1d(n, i, reinterpret_cast<fftwf_complex*>(o), fl);
    return fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(i), o, fl);
  }
  static void execute(plan p) { fftwf_execute(p); }
  static void destroy(plan p) { fftwf_destroy_plan(p); }
};

// Sets both the end of the sweep and the size of the shared buffers, so raising it enlarges the
// allocations of both precisions.
constexpr int max_order = 22;

template <class R>
struct buffers {
  R *in, *in2, *out, *out2;
  std::uint8_t* work;
  buffers() {
    // An interleaved transform holds two reals per point, hence 2 << max_order; for double that is
    // 2^23 * 8 + 64 = 67108928 bytes. The n + 2 reals of a real transform's spectrum fit as well.
    const size_t bytes = (size_t(2) << max_order) * sizeof(R) + 64;
    in = static_cast<R*>(fftw_of<R>::alloc(bytes));
    in2 = static_cast<R*>(fftw_of<R>::alloc(bytes));
    out = static_cast<R*>(fftw_of<R>::alloc(bytes));
    out2 = static_cast<R*>(fftw_of<R>::alloc(bytes));
    work = static_cast<std::uint8_t*>(fftw_of<R>::alloc(bytes + 128));
  }
};
template <class R>
buffers<R>& bufs() {
  // Built on the first call for each R and kept until the process ends, so ours and FFTW run on
  // the same memory for a given precision.
  static buffers<R> b;
  return b;
}

// complex is true for the interleaved form alone. Split entries take arrays of reals and so carry
// the real suffix: "64f", not "64fc".
const char* sfx(bool dbl, bool complex) { return dbl ? (complex ? "64fc" : "64f") : (complex ? "32fc" : "32f"); }

// Looks up and builds everything before the timed loop, so the loop holds just the transform.
// Results are not checked here; the input is arbitrary, also for the inverse form, because time is
// what counts.
template <class R>
void ours(benchmark::State& st, form f, int order) {
  buffers<R>& b = bufs<R>();
  const int n = 1 << order;
  bench::fill_signed(b.in, 2 * n, 1);
  bench::fill_signed(b.in2, 2 * n, 2);
  const bool dbl = sizeof(R) == 8;
  using spec = vek::fft::fft_spec<R>;
  spec* r = nullptr;
  // Split double gives "zq_zorsFFTInitAlloc_C_64f", interleaved double
  // "zq_zorsFFTInitAlloc_C_64fc", both real directions "zq_zorsFFTInitAlloc_R_64f". The record
  // made here must be of the same kind as the transform looked up below.
  const std::string alloc = std::string(f == form::r || f == form::rinv ? "zq_zorsFFTInitAlloc_R_" : "zq_zorsFFTInitAlloc_C_") +
                            sfx(dbl, f == form::c);
  auto init = reinterpret_cast<int (*)(spec**, int, int, int)>(vek_core_kernel(alloc.c_str()));
  // The null test comes first, so a name that was not found is never called; a nonzero status also
  // skips this benchmark.
  if (!init || init(&r, order, 8, 0) != 0) {
    st.SkipWithError("no record");
    return;
  }
  if (f == form::cr) {
    // The lookup carries no type information, so this cast must match the entry's real signature;
    // the compiler cannot check it. Split has two inputs and two outputs, the other forms one of
    // each.
    auto fn = reinterpret_cast<int (*)(const R*, const R*, R*, R*, const spec*, std::uint8_t*)>(
        vek_core_kernel((std::string("zq_zorsFFTFwd_CToC_") + sfx(dbl, false)).c_str()));
    for (auto _ : st) {
      fn(b.in, b.in2, b.out, b.out2, r, b.work);
      // Makes the compiler assume the output is read, so the stores cannot be dropped or moved out
      // of the iteration.
      benchmark::ClobberMemory();
    }
  } else {
    const char* stem = f == form::c ? "zq_zorsFFTFwd_CToC_" : f == form::r ? "zq_zorsFFTFwd_RToPerm_" : "zq_zorsFFTInv_PermToR_";
    auto fn = reinterpret_cast<int (*)(const R*, R*, const spec*, std::uint8_t*)>(
        vek_core_kernel((std::string(stem) + sfx(dbl, f == form::c)).c_str()));
    for (auto _ : st) {
      fn(b.in, b.out, r, b.work);
      benchmark::ClobberMemory();
    }
  }
  bench::set_rate(st, "points", n);
}

template <class R>
void fftw(benchmark::State& st, form f, int order, unsigned flags) {
  using F = fftw_of<R>;
  buffers<R>& b = bufs<R>();
  const int n = 1 << order;
  // Google Benchmark enters this function again for each trial of the iteration count and each
  // repetition, so planning repeats, but outside the timed loop. The plan keeps the buffer
  // addresses, which is why the buffers must not move before it is destroyed.
  typename F::plan p = F::make(f, n, b.in, b.in2, b.out, b.out2, flags);
  bench::fill_signed(b.in, 2 * n, 1);  // planning with FFTW_MEASURE overwrites the arrays
  bench::fill_signed(b.in2, 2 * n, 2);
  for (auto _ : st) {
    F::execute(p);
    benchmark::ClobberMemory();
  }
  F::destroy(p);
  bench::set_rate(st, "points", n);
}

// ---- convolution ----
struct conv_shape {
  int l1, l2;
};
// The full results have 512, 6999 and 60999 points, so the FFTW version transforms 512, 8192 and
// 65536 points. The first shape fits its power of two exactly and needs no spare room.
const conv_shape conv_shapes[] = {{449, 64}, {4000, 3000}, {60000, 1000}};

void conv_ours(benchmark::State& st, conv_shape c) {
  static std::vector<double> a, b, d;
  // d has one element more than the c.l1 + c.l2 - 1 points of the full convolution.
  a.assign(c.l1, 0.0), b.assign(c.l2, 0.0), d.assign(c.l1 + c.l2, 0.0);
  bench::fill_signed(a.data(), c.l1, 3);
  bench::fill_signed(b.data(), c.l2, 4);
  auto size = reinterpret_cast<int (*)(int, int, int, int, int*)>(vek_core_kernel("zq_zorsConvolveGetBufferSize"));
  auto conv = reinterpret_cast<int (*)(const double*, int, const double*, int, double*, int, std::uint8_t*)>(
      vek_core_kernel("zq_zorsConvolve_64f"));
  int bytes = 0;
  // The size query also serves as the support test: a nonzero status means this shape is skipped
  // before the buffer is allocated. Allocation stays outside the timed loop.
  if (size(19, 2, c.l1, c.l2, &bytes) != 0) {
    st.SkipWithError("order beyond this build");
    return;
  }
  std::vector<std::uint8_t> buf(bytes);
  for (auto _ : st) {
    conv(a.data(), c.l1, b.data(), c.l2, d.data(), 2, buf.data());
    benchmark::ClobberMemory();
  }
  bench::set_rate(st, "points", c.l1 + c.l2 - 1);
}

// The FFTW version: N = the power of two at or above M, r2c of both, product, c2r, scaled by 1/N.
void conv_fftw(benchmark::State& st, conv_shape c, bool plan_each_call) {
  const int m = c.l1 + c.l2 - 1;
  // The product of spectra is a circular convolution; with n >= m nothing wraps round onto the
  // first points. For m = 6999 the loop ends at 8192, for m = 512 at 512 itself.
  int n = 1;
  while (n < m) n *= 2;
  double* x = static_cast<double*>(fftw_malloc(sizeof(double) * n));
  double* y = static_cast<double*>(fftw_malloc(sizeof(double) * n));
  // The spectrum of real input is conjugate symmetric, so n / 2 + 1 bins describe it fully.
  fftw_complex* fx = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
  fftw_complex* fy = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
  std::vector<double> a(c.l1), b(c.l2), d(m);
  bench::fill_signed(a.data(), c.l1, 3);
  bench::fill_signed(b.data(), c.l2, 4);
  // FFTW_ESTIMATE leaves the arrays untouched during planning. The inverse plan writes back into
  // x, so x is both first input and final output.
  auto plans = [&](fftw_plan* p) {
    p[0] = fftw_plan_dft_r2c_1d(n, x, fx, FFTW_ESTIMATE);
    p[1] = fftw_plan_dft_r2c_1d(n, y, fy, FFTW_ESTIMATE);
    p[2] = fftw_plan_dft_c2r_1d(n, fx, x, FFTW_ESTIMATE);
  };
  fftw_plan once[3];
  plans(once);
  for (auto _ : st) {
    fftw_plan each[3];
    fftw_plan* p = once;
    // Planning, and the destroying below, lie inside the timed loop in this mode, so the per-call
    // figure includes both.
    if (plan_each_call) plans(each), p = each;
    std::memcpy(x, a.data(), c.l1 * sizeof(double));
    // x still holds the previous inverse result, so the signal must be copied in again and the
    // tail cleared; leftovers there would enter the convolution.
    std::memset(x + c.l1, 0, (n - c.l1) * sizeof(double));
    std::memcpy(y, b.data(), c.l2 * sizeof(double));
    std::memset(y + c.l2, 0, (n - c.l2) * sizeof(double));
    fftw_execute(p[0]);
    fftw_execute(p[1]);
    for (int k = 0; k <= n / 2; ++k) {
      // Both parts are computed before either is stored, because the product replaces fx in place.
      const double re = fx[k][0] * fy[k][0] - fx[k][1] * fy[k][1], im = fx[k][0] * fy[k][1] + fx[k][1] * fy[k][0];
      fx[k][0] = re, fx[k][1] = im;
    }
    // c2r may overwrite its input fx, which does no harm since the next iteration's r2c fills it
    // again.
    fftw_execute(p[2]);
    // FFTW does not normalise: r2c followed by c2r returns the signal times n.
    const double s = 1.0 / n;
    for (int k = 0; k < m; ++k) d[k] = x[k] * s;
    benchmark::ClobberMemory();
    if (plan_each_call)
      for (fftw_plan q : each) fftw_destroy_plan(q);
  }
  for (fftw_plan q : once) fftw_destroy_plan(q);
  bench::set_rate(st, "points", m);
  fftw_free(x), fftw_free(y), fftw_free(fx), fftw_free(fy);
}

const form forms[] = {form::c, form::cr, form::r, form::rinv};
// Both precisions end at the same order; the argument is where a different limit for one of them
// would go.
int top(bool) { return max_order; }

// Registration and the summary in main() both build names here, such as "ours/split/double/10", so
// a time can be found again by the same arguments.
std::string bench_name(const char* side, form f, bool dbl, int order) {
  return std::string(side) + "/" + form_name(f) + "/" + (dbl ? "double" : "single") + "/" + std::to_string(order);
}
std::string conv_name(const char* side, conv_shape c) {
  return std::string("conv/") + side + "/" + std::to_string(c.l1) + "x" + std::to_string(c.l2);
}

// Registers 4 forms x 2 precisions x 17 orders x 3 contenders = 408 transforms and 9 convolutions,
// each with three repetitions.
void register_all() {
  for (form f : forms)
    for (int dbl = 1; dbl >= 0; --dbl)
      for (int order = 6; order <= top(dbl); ++order) {
        auto reg = [&](const char* side, auto fn) {
          benchmark::RegisterBenchmark(bench_name(side, f, dbl, order).c_str(), fn)->Repetitions(3)->ReportAggregatesOnly(false);
        };
        if (dbl) {
          // f and order are captured by value because the benchmark runs long after these loop
          // variables are gone. The precision is a template argument, hence the two branches on
          // dbl.
          reg("ours", [f, order](benchmark::State& s) { ours<double>(s, f, order); });
          reg("fftw", [f, order](benchmark::State& s) { fftw<double>(s, f, order, FFTW_MEASURE); });
          reg("fftw_nosimd", [f, order](benchmark::State& s) { fftw<double>(s, f, order, FFTW_MEASURE | FFTW_NO_SIMD); });
        } else {
          reg("ours", [f, order](benchmark::State& s) { ours<float>(s, f, order); });
          reg("fftw", [f, order](benchmark::State& s) { fftw<float>(s, f, order, FFTW_MEASURE); });
          reg("fftw_nosimd", [f, order](benchmark::State& s) { fftw<float>(s, f, order, FFTW_MEASURE | FFTW_NO_SIMD); });
        }
      }
  for (conv_shape c : conv_shapes) {
    benchmark::RegisterBenchmark(conv_name("ours", c).c_str(), [c](benchmark::State& s) { conv_ours(s, c); })->Repetitions(3);
    benchmark::RegisterBenchmark(conv_name("fftw_once", c).c_str(), [c](benchmark::State& s) { conv_fftw(s, c, false); })
        ->Repetitions(3);
    benchmark::RegisterBenchmark(conv_name("fftw_per_call", c).c_str(), [c](benchmark::State& s) { conv_fftw(s, c, true); })
        ->Repetitions(3);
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
  // "points" must match the counter name given to set_rate.
  bench::Collector rep(bench::Collector::options_for(1), "points");
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nFFTW's time over ours (best of the repetitions); ours in GFLOPS; ns per transform: ours / FFTW / NO_SIMD\n");
  std::printf("%-12s %-7s %6s %8s %8s %7s %26s\n", "form", "prec", "N", "FFTW", "NO_SIMD", "GFLOPS", "ns");
  for (form f : forms)
    for (int dbl = 1; dbl >= 0; --dbl)
      for (int order = 6; order <= top(dbl); ++order) {
        double o = rep.seconds(bench_name("ours", f, dbl, order));
        double w = rep.seconds(bench_name("fftw", f, dbl, order));
        double s = rep.seconds(bench_name("fftw_nosimd", f, dbl, order));
        // A row needs all three times; a time of zero or less drops it, which also keeps the
        // ratios from dividing by zero.
        if (o <= 0 || w <= 0 || s <= 0) continue;
        const double n = double(1 << order);
        // N = 1024 gives 5 * 1024 * 10 = 51200 flops for a complex form and 25600 for a real one;
        // 51200 flops in 10 us print as 5.12 GFLOPS.
        const double flops = 5 * n * order * (f == form::c || f == form::cr ? 1.0 : 0.5);
        std::printf("%-12s %-7s %6d %8.2f %8.2f %7.2f %10.0f /%8.0f /%8.0f\n", form_name(f), dbl ? "double" : "single",
                    1 << order, w / o, s / o, flops / o * 1e-9, o * 1e9, w * 1e9, s * 1e9);
      }
  std::printf("\nConvolution (double, FFT method): FFTW planned once / per call, time over ours\n");
  for (conv_shape c : conv_shapes) {
    double o = rep.seconds(conv_name("ours", c)), w1 = rep.seconds(conv_name("fftw_once", c)),
           w2 = rep.seconds(conv_name("fftw_per_call", c));
    if (o <= 0 || w1 <= 0 || w2 <= 0) continue;
    std::printf("%6d x %-6d %8.2f %8.2f   (%.1f us ours)\n", c.l1, c.l2, w1 / o, w2 / o, o * 1e6);
  }
  return 0;
}
