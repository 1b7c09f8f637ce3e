// The library as a user meets it: the core loads the kernel library, checks its edition, finds
// kernels by name and runs them. Each representative kernel is run against the reference BLAS
// (Debian's 64-bit-integer build, opened by full path), the real 2-D transform against FFTW on as
// many threads as the core's default, and the table shows how far the results lie apart and how
// fast each side moved the data. Parallel entries run on the default thread count (the
// processors this process may run on, or VEK_NUM_THREADS).
#include <dlfcn.h>
#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "blas/kernel/qj/level2/symv_family.h"
#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/dtrmm.h"
#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "blas/kernel/qj/level3/r9d/dtrsm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "blas/kernel/qj/level3/r9d/strsm.h"
#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "serv/kernel/edition.h"
#include "vek/core.h"
#include "vek/dft.h"

namespace {

const char* reference_path = "/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3";
void* reference = nullptr;

template <class F>
F* ours(const char* name) {
  return reinterpret_cast<F*>(vek_core_kernel(name));
}
template <class F>
F* theirs(const char* name) {
  return reference ? reinterpret_cast<F*>(dlsym(reference, name)) : nullptr;
}

// Best of a few timed repetitions, in seconds per call.
double seconds(const std::function<void()>& call) {
  call();
  double best = 1e30;
  for (int rep = 0; rep < 5; ++rep) {
    int calls = 0;
    auto t0 = std::chrono::steady_clock::now();
    double el = 0;
    do {
      call();
      ++calls;
      el = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (el < 0.02);
    best = std::min(best, el / calls);
  }
  return best;
}

struct row {
  std::string kernel;
  int64_t n;
  double error;  // largest relative difference from the reference
  double ours_gbs, theirs_gbs;
  bool present;
  double tolerance = 1e-10;  // the largest error that counts as agreement
};

double rel(double a, double b) {
  double d = std::fabs(a - b), s = std::max(std::fabs(a), std::fabs(b));
  return s == 0 ? d : d / s;
}

// Normwise: the largest difference over the largest element of the reference's result, since an
// element that cancels to nearly zero has no meaningful relative error of its own.
template <class T>
double normwise(const std::vector<T>& ours, const std::vector<T>& reference) {
  double diff = 0, big = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    diff = std::max(diff, std::fabs(double(ours[i]) - double(reference[i])));
    big = std::max(big, std::fabs(double(reference[i])));
  }
  return big == 0 ? diff : diff / big;
}

}  // namespace

int main() {
  fftw_init_threads();
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "the core could not load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  auto edition = ours<decltype(dll_cpu_version)>("dll_cpu_version");
  char version[198];
  vek_serv_get_version_string_c(version, sizeof version);
  std::printf("%s\n", version);
  std::printf("kernel library: %s\n", vek_core_library_path());
  std::printf("edition: processor class %d; this processor: class %d, feature answer %d\n", edition(),
              vek_serv_cpu_detect(), vek_serv_cpuhaskql());
  std::printf("threads of the parallel entries: %d\n\n", vek_thr_max_threads());
  if (edition() != 2) return 1;

  reference = dlopen(reference_path, RTLD_NOW | RTLD_LOCAL);
  if (!reference) std::printf("(reference BLAS %s not found: run tools/install-deps.sh)\n", reference_path);

  const int64_t n = 1 << 20, one = 1;
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> x(n), y(n), y2(n);
  for (auto& v : x) v = u(gen);
  for (auto& v : y) v = u(gen);
  std::vector<vek_complex16> zx(n / 2), zy(n / 2);
  for (auto& v : zx) v = {u(gen), u(gen)};
  for (auto& v : zy) v = {u(gen), u(gen)};
  const double gb = 1e-9;
  std::vector<row> rows;
  // The parts of a complex vector as one real vector, for the normwise comparison.
  const auto parts = [](const std::vector<vek_complex16>& v) {
    std::vector<double> p;
    for (const vek_complex16& e : v) p.insert(p.end(), {e.re, e.im});
    return p;
  };

  {  // y := alpha*x + y
    auto f = ours<decltype(vek_blas_qj_xdaxpy)>("vek_blas_qj_xdaxpy");
    auto g = theirs<decltype(vek_blas_qj_xdaxpy)>("daxpy_");
    row r{"daxpy", n, 0, 0, 0, f && g};
    if (r.present) {
      double a = 0.75;
      y2 = y;
      std::vector<double> y3 = y;
      f(&n, &a, x.data(), &one, y2.data(), &one);
      g(&n, &a, x.data(), &one, y3.data(), &one);
      for (int64_t i = 0; i < n; ++i) r.error = std::max(r.error, rel(y2[i], y3[i]));
      r.ours_gbs = 24.0 * n * gb / seconds([&] { f(&n, &a, x.data(), &one, y2.data(), &one); });
      r.theirs_gbs = 24.0 * n * gb / seconds([&] { g(&n, &a, x.data(), &one, y3.data(), &one); });
    }
    rows.push_back(r);
  }
  {  // dot product
    auto f = ours<decltype(vek_blas_qj_xddot)>("vek_blas_qj_xddot");
    auto g = theirs<decltype(vek_blas_qj_xddot)>("ddot_");
    row r{"ddot", n, 0, 0, 0, f && g};
    if (r.present) {
      r.error = rel(f(&n, x.data(), &one, y.data(), &one), g(&n, x.data(), &one, y.data(), &one));
      volatile double sink = 0;
      r.ours_gbs = 16.0 * n * gb / seconds([&] { sink = f(&n, x.data(), &one, y.data(), &one); });
      r.theirs_gbs = 16.0 * n * gb / seconds([&] { sink = g(&n, x.data(), &one, y.data(), &one); });
    }
    rows.push_back(r);
  }
  {  // Euclidean norm
    auto f = ours<decltype(vek_blas_qj_dnrm2)>("vek_blas_qj_dnrm2");
    auto g = theirs<decltype(vek_blas_qj_dnrm2)>("dnrm2_");
    row r{"dnrm2", n, 0, 0, 0, f && g};
    if (r.present) {
      r.error = rel(f(&n, x.data(), &one), g(&n, x.data(), &one));
      volatile double sink = 0;
      r.ours_gbs = 8.0 * n * gb / seconds([&] { sink = f(&n, x.data(), &one); });
      r.theirs_gbs = 8.0 * n * gb / seconds([&] { sink = g(&n, x.data(), &one); });
    }
    rows.push_back(r);
  }
  {  // sum of magnitudes
    auto f = ours<decltype(vek_blas_qj_dasum)>("vek_blas_qj_dasum");
    auto g = theirs<decltype(vek_blas_qj_dasum)>("dasum_");
    row r{"dasum", n, 0, 0, 0, f && g};
    if (r.present) {
      r.error = rel(f(&n, x.data(), &one), g(&n, x.data(), &one));
      volatile double sink = 0;
      r.ours_gbs = 8.0 * n * gb / seconds([&] { sink = f(&n, x.data(), &one); });
      r.theirs_gbs = 8.0 * n * gb / seconds([&] { sink = g(&n, x.data(), &one); });
    }
    rows.push_back(r);
  }
  {  // index of the largest magnitude
    auto f = ours<decltype(vek_blas_qj_idamax)>("vek_blas_qj_idamax");
    auto g = theirs<decltype(vek_blas_qj_idamax)>("idamax_");
    row r{"idamax", n, 0, 0, 0, f && g};
    if (r.present) {
      r.error = f(&n, x.data(), &one) == g(&n, x.data(), &one) ? 0.0 : 1.0;
      volatile int64_t sink = 0;
      r.ours_gbs = 8.0 * n * gb / seconds([&] { sink = f(&n, x.data(), &one); });
      r.theirs_gbs = 8.0 * n * gb / seconds([&] { sink = g(&n, x.data(), &one); });
    }
    rows.push_back(r);
  }
  {  // plane rotation
    auto f = ours<decltype(vek_blas_qj_xdrot)>("vek_blas_qj_xdrot");
    auto g = theirs<decltype(vek_blas_qj_xdrot)>("drot_");
    row r{"drot", n, 0, 0, 0, f && g};
    if (r.present) {
      double c = 0.6, s = 0.8;
      std::vector<double> a1 = x, b1 = y, a2 = x, b2 = y;
      f(&n, a1.data(), &one, b1.data(), &one, &c, &s);
      g(&n, a2.data(), &one, b2.data(), &one, &c, &s);
      for (int64_t i = 0; i < n; ++i) r.error = std::max({r.error, rel(a1[i], a2[i]), rel(b1[i], b2[i])});
      r.ours_gbs = 32.0 * n * gb / seconds([&] { f(&n, a1.data(), &one, b1.data(), &one, &c, &s); });
      r.theirs_gbs = 32.0 * n * gb / seconds([&] { g(&n, a2.data(), &one, b2.data(), &one, &c, &s); });
    }
    rows.push_back(r);
  }
  {  // conjugated complex dot
    auto f = ours<decltype(vek_blas_qj_zdotc)>("vek_blas_qj_zdotc");
    using ref_t = vek_complex16(const int64_t*, const vek_complex16*, const int64_t*, const vek_complex16*, const int64_t*);
    auto g = theirs<ref_t>("zdotc_");
    int64_t m = n / 2;
    row r{"zdotc", m, 0, 0, 0, f && g};
    if (r.present) {
      vek_complex16 a{}, b{};
      f(&a, &m, zx.data(), &one, zy.data(), &one);
      b = g(&m, zx.data(), &one, zy.data(), &one);
      r.error = std::max(rel(a.re, b.re), rel(a.im, b.im));
      volatile double sink = 0;
      r.ours_gbs = 32.0 * m * gb / seconds([&] { f(&a, &m, zx.data(), &one, zy.data(), &one); sink = a.re; });
      r.theirs_gbs = 32.0 * m * gb / seconds([&] { sink = g(&m, zx.data(), &one, zy.data(), &one).re; });
    }
    rows.push_back(r);
  }
  {  // sparse dot against the dense dot over the gathered entries
    auto f = ours<decltype(vek_blas_qj_ddoti)>("vek_blas_qj_ddoti");
    auto g = theirs<decltype(vek_blas_qj_xddot)>("ddot_");
    int64_t nz = n / 4;
    row r{"ddoti", nz, 0, 0, 0, f && g};
    if (r.present) {
      std::vector<int64_t> indx(nz);
      std::vector<double> gathered(nz);
      for (int64_t i = 0; i < nz; ++i) {
        indx[i] = 4 * i + 1;
        gathered[i] = y[4 * i];
      }
      r.error = rel(f(&nz, x.data(), indx.data(), y.data()), g(&nz, x.data(), &one, gathered.data(), &one));
      volatile double sink = 0;
      r.ours_gbs = 24.0 * nz * gb / seconds([&] { sink = f(&nz, x.data(), indx.data(), y.data()); });
      r.theirs_gbs = 16.0 * nz * gb / seconds([&] { sink = g(&nz, x.data(), &one, gathered.data(), &one); });
    }
    rows.push_back(r);
  }

  {  // matrix product C := alpha*A*B + beta*C on square matrices; its speed columns are GFLOP/s
    auto f = ours<decltype(vek_blas_qj_xdgemm)>("vek_blas_qj_xdgemm");
    auto g = theirs<decltype(vek_blas_qj_xdgemm)>("dgemm_");
    const int64_t d = 500;
    row r{"dgemm GF", d, 0, 0, 0, f && g};
    if (r.present) {
      // A from x, B from y and C from the rest of x; beta below 1 keeps C bounded however often
      // the timed calls repeat.
      const double alpha = 0.75, beta = 0.5;
      const double* a = x.data();
      const double* b = y.data();
      std::vector<double> c1(x.begin() + d * d, x.begin() + 2 * d * d), c2 = c1;
      f("N", "N", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c1.data(), &d);
      g("N", "N", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c2.data(), &d);
      r.error = normwise(c1, c2);
      const double gflop = 2.0 * double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] { f("N", "N", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c1.data(), &d); });
      r.theirs_gbs = gflop / seconds([&] { g("N", "N", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c2.data(), &d); });
    }
    rows.push_back(r);
  }
  {  // matrix-vector product y := alpha*A*x + beta*y on a square matrix of 32 MB; its speed
     // columns are GB/s of A, which the product reads once
    auto f = ours<decltype(vek_blas_qj_xdgemv)>("vek_blas_qj_xdgemv");
    auto g = theirs<decltype(vek_blas_qj_xdgemv)>("dgemv_");
    const int64_t d = 2000;
    row r{"dgemv GB", d, 0, 0, 0, f && g};
    if (r.present) {
      // x and y from the start of x and y, A filled afresh; beta below 1 keeps y bounded.
      const double alpha = 0.75, beta = 0.5;
      std::vector<double> a(d * d);
      for (auto& v : a) v = u(gen);
      std::vector<double> y1(y.begin(), y.begin() + d), y2 = y1;
      f("N", &d, &d, &alpha, a.data(), &d, x.data(), &one, &beta, y1.data(), &one, 1);
      g("N", &d, &d, &alpha, a.data(), &d, x.data(), &one, &beta, y2.data(), &one, 1);
      r.error = normwise(y1, y2);
      const double gbytes = 8.0 * double(d) * double(d) * gb;
      r.ours_gbs = gbytes / seconds([&] { f("N", &d, &d, &alpha, a.data(), &d, x.data(), &one, &beta, y1.data(), &one, 1); });
      r.theirs_gbs = gbytes / seconds([&] { g("N", &d, &d, &alpha, a.data(), &d, x.data(), &one, &beta, y2.data(), &one, 1); });
    }
    rows.push_back(r);
  }
  {  // single-precision matrix product on square matrices; its speed columns are GFLOP/s
    auto f = ours<decltype(vek_blas_qj_xsgemm)>("vek_blas_qj_xsgemm");
    auto g = theirs<decltype(vek_blas_qj_xsgemm)>("sgemm_");
    const int64_t d = 500;
    row r{"sgemm GF", d, 0, 0, 0, f && g};
    // Single precision keeps 24 bits, and a depth of 500 may lose up to 9 of them.
    r.tolerance = 1e-4;
    if (r.present) {
      // A from x, B from y and C from the rest of x, rounded to float; beta below 1 keeps C bounded.
      const float alpha = 0.75f, beta = 0.5f;
      std::vector<float> a(x.begin(), x.begin() + d * d), b(y.begin(), y.begin() + d * d);
      std::vector<float> c1(x.begin() + d * d, x.begin() + 2 * d * d), c2 = c1;
      f("N", "N", &d, &d, &d, &alpha, a.data(), &d, b.data(), &d, &beta, c1.data(), &d);
      g("N", "N", &d, &d, &d, &alpha, a.data(), &d, b.data(), &d, &beta, c2.data(), &d);
      r.error = normwise(c1, c2);
      const double gflop = 2.0 * double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] { f("N", "N", &d, &d, &d, &alpha, a.data(), &d, b.data(), &d, &beta, c1.data(), &d); });
      r.theirs_gbs = gflop / seconds([&] { g("N", "N", &d, &d, &d, &alpha, a.data(), &d, b.data(), &d, &beta, c2.data(), &d); });
    }
    rows.push_back(r);
  }

  // Double-complex matrix products on square matrices, both against the reference's zgemm: the
  // four-product entry and the three-product (3M) one, which adds its partial products in another
  // grouping and so rounds a few more times. Speed columns are GFLOP/s counted as for zgemm (8 real
  // operations per complex multiply-add), so the 3M row shows what the saved product buys.
  for (const auto& [name, entry, tolerance] :
       {std::tuple{"zgemm GF", "vek_blas_qj_xzgemm", 1e-10}, std::tuple{"zgemm3m GF", "vek_blas_qj_xzgemm3m", 1e-9}}) {
    auto f = ours<decltype(vek_blas_qj_xzgemm)>(entry);
    using ref_t = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const vek_complex16*,
                       const vek_complex16*, const int64_t*, const vek_complex16*, const int64_t*,
                       const vek_complex16*, vek_complex16*, const int64_t*);
    auto g = theirs<ref_t>("zgemm_");
    const int64_t d = 500;
    row r{name, d, 0, 0, 0, f && g};
    r.tolerance = tolerance;
    if (r.present) {
      // A from zx, B from zy and C from the rest of zx, conjugated B; beta of magnitude below 1
      // keeps C bounded however often the timed calls repeat.
      const vek_complex16 alpha{0.75, -0.25}, beta{0.5, 0.25};
      const vek_complex16* a = zx.data();
      const vek_complex16* b = zy.data();
      std::vector<vek_complex16> c1(zx.begin() + d * d, zx.begin() + 2 * d * d), c2 = c1;
      f("N", "C", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c1.data(), &d);
      g("N", "C", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c2.data(), &d);
      r.error = normwise(parts(c1), parts(c2));
      const double gflop = 8.0 * double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] { f("N", "C", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c1.data(), &d); });
      r.theirs_gbs = gflop / seconds([&] { g("N", "C", &d, &d, &d, &alpha, a, &d, b, &d, &beta, c2.data(), &d); });
    }
    rows.push_back(r);
  }

  {  // Hermitian matrix-vector product y := alpha*A*x + beta*y, A's lower triangle, 32 MB of it;
     // its speed columns are GB/s of the triangle, which the product reads once
    auto f = ours<decltype(vek_blas_qj_zhemv)>("vek_blas_qj_zhemv");
    using ref_t = void(const char*, const int64_t*, const vek_complex16*, const vek_complex16*, const int64_t*,
                       const vek_complex16*, const int64_t*, const vek_complex16*, vek_complex16*, const int64_t*,
                       size_t);
    auto g = theirs<ref_t>("zhemv_");
    const int64_t d = 2000;
    row r{"zhemv GB", d, 0, 0, 0, f && g};
    if (r.present) {
      // A filled afresh (its upper triangle never read), x and y from zx and zy; beta of magnitude
      // below 1 keeps y bounded.
      const vek_complex16 alpha{0.5, 0.25}, beta{0.5, -0.25};
      std::vector<vek_complex16> a(d * d);
      for (auto& v : a) v = {u(gen), u(gen)};
      std::vector<vek_complex16> y1(zy.begin(), zy.begin() + d), y2 = y1;
      f("L", &d, &alpha, a.data(), &d, zx.data(), &one, &beta, y1.data(), &one);
      g("L", &d, &alpha, a.data(), &d, zx.data(), &one, &beta, y2.data(), &one, 1);
      r.error = normwise(parts(y1), parts(y2));
      const double gbytes = 16.0 * double(d) * double(d + 1) / 2 * gb;
      r.ours_gbs = gbytes / seconds([&] { f("L", &d, &alpha, a.data(), &d, zx.data(), &one, &beta, y1.data(), &one); });
      r.theirs_gbs = gbytes / seconds([&] { g("L", &d, &alpha, a.data(), &d, zx.data(), &one, &beta, y2.data(), &one, 1); });
    }
    rows.push_back(r);
  }
  {  // Hermitian rank-k update C := alpha*A*A^H + beta*C, lower triangle; its speed columns are
     // GFLOP/s (4 n^2 k real operations, the half of the product that is formed)
    auto f = ours<decltype(vek_blas_qj_xzherk)>("vek_blas_qj_xzherk");
    using ref_t = void(const char*, const char*, const int64_t*, const int64_t*, const double*, const vek_complex16*,
                       const int64_t*, const double*, vek_complex16*, const int64_t*, size_t, size_t);
    auto g = theirs<ref_t>("zherk_");
    const int64_t d = 500;
    row r{"zherk GF", d, 0, 0, 0, f && g};
    if (r.present) {
      // A from zx, C from zy with a real diagonal; beta below 1 keeps C bounded.
      const double alpha = 0.75, beta = 0.5;
      const vek_complex16* a = zx.data();
      std::vector<vek_complex16> c1(zy.begin(), zy.begin() + d * d);
      for (int64_t j = 0; j < d; ++j) c1[j + j * d].im = 0.0;
      std::vector<vek_complex16> c2 = c1;
      f("L", "N", &d, &d, &alpha, a, &d, &beta, c1.data(), &d);
      g("L", "N", &d, &d, &alpha, a, &d, &beta, c2.data(), &d, 1, 1);
      r.error = normwise(parts(c1), parts(c2));
      const double gflop = 4.0 * double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] { f("L", "N", &d, &d, &alpha, a, &d, &beta, c1.data(), &d); });
      r.theirs_gbs = gflop / seconds([&] { g("L", "N", &d, &d, &alpha, a, &d, &beta, c2.data(), &d, 1, 1); });
    }
    rows.push_back(r);
  }

  {  // triangular solve B := inv(A)*B, A lower triangular, on square matrices; its speed columns
     // are GFLOP/s (n^3 operations per solve)
    auto f = ours<decltype(vek_blas_qj_xdtrsm)>("vek_blas_qj_xdtrsm");
    auto g = theirs<decltype(vek_blas_qj_xdtrsm)>("dtrsm_");
    const int64_t d = 500;
    row r{"dtrsm GF", d, 0, 0, 0, f && g};
    if (r.present) {
      // A well conditioned: diagonal 1 to 2, off-diagonal entries below 1/d; B from y, restored
      // before every timed solve so that the repetitions all solve the same system.
      const double alpha = 0.75;
      std::vector<double> a(d * d, 0.0);
      for (int64_t j = 0; j < d; ++j) {
        a[j + j * d] = 1.0 + 0.5 * (1.0 + u(gen));
        for (int64_t i = j + 1; i < d; ++i) a[i + j * d] = u(gen) / double(d);
      }
      const std::vector<double> b0(y.begin(), y.begin() + d * d);
      std::vector<double> b1 = b0, b2 = b0;
      f("L", "L", "N", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      g("L", "L", "N", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      r.error = normwise(b1, b2);
      const double gflop = double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] {
        b1 = b0;
        f("L", "L", "N", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      });
      r.theirs_gbs = gflop / seconds([&] {
        b2 = b0;
        g("L", "L", "N", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      });
    }
    rows.push_back(r);
  }

  {  // triangular solve B := inv(A)*B in single precision, A upper triangular and transposed;
     // its speed columns are GFLOP/s (n^3 operations per solve)
    auto f = ours<decltype(vek_blas_qj_xstrsm)>("vek_blas_qj_xstrsm");
    auto g = theirs<decltype(vek_blas_qj_xstrsm)>("strsm_");
    const int64_t d = 500;
    row r{"strsm GF", d, 0, 0, 0, f && g, 1e-4};
    if (r.present) {
      // A well conditioned as for dtrsm; B from y, restored before every timed solve.
      const float alpha = 0.75f;
      std::vector<float> a(d * d, 0.0f);
      for (int64_t j = 0; j < d; ++j) {
        a[j + j * d] = float(1.0 + 0.5 * (1.0 + u(gen)));
        for (int64_t i = 0; i < j; ++i) a[i + j * d] = float(u(gen) / double(d));
      }
      const std::vector<float> b0(y.begin(), y.begin() + d * d);
      std::vector<float> b1 = b0, b2 = b0;
      f("L", "U", "T", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      g("L", "U", "T", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      r.error = normwise(b1, b2);
      const double gflop = double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] {
        b1 = b0;
        f("L", "U", "T", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      });
      r.theirs_gbs = gflop / seconds([&] {
        b2 = b0;
        g("L", "U", "T", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      });
    }
    rows.push_back(r);
  }
  // Complex triangular rows over a lower triangle: the single-complex solve B := alpha*B*inv(A^H)
  // on the right and the double-complex multiply B := alpha*A*B on the left; their speed columns
  // are GFLOP/s (4*n^3 real operations per call).
  const auto complex_tri_row = [&](auto zero, const char* name, auto f, auto g, const char* side, const char* trans,
                                   double tolerance) {
    using T = decltype(zero);
    using P = decltype(zero.re);
    const int64_t d = 400;
    row r{name, d, 0, 0, 0, f && g, tolerance};
    if (r.present) {
      // Diagonal of modulus 1 to 2, off-diagonal entries below 1/d: well conditioned.
      const T alpha{P(0.75), P(-0.5)};
      std::vector<T> a(d * d, T{P(0), P(0)});
      for (int64_t j = 0; j < d; ++j) {
        a[j + j * d] = {P(1.0 + 0.5 * (1.0 + u(gen))), P(0.5 * u(gen))};
        for (int64_t i = j + 1; i < d; ++i) a[i + j * d] = {P(u(gen) / double(d)), P(u(gen) / double(d))};
      }
      std::vector<T> b0(d * d);
      for (int64_t i = 0; i < d * d; ++i) b0[i] = {P(y[i]), P(y[(i + d) % (d * d)])};
      std::vector<T> b1 = b0, b2 = b0;
      f(side, "L", trans, "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      g(side, "L", trans, "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      const auto flat = [](const std::vector<T>& v) {
        std::vector<P> p;
        for (const T& e : v) p.insert(p.end(), {e.re, e.im});
        return p;
      };
      r.error = normwise(flat(b1), flat(b2));
      const double gflop = 4.0 * double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] {
        b1 = b0;
        f(side, "L", trans, "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      });
      r.theirs_gbs = gflop / seconds([&] {
        b2 = b0;
        g(side, "L", trans, "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      });
    }
    rows.push_back(r);
  };
  complex_tri_row(vek_complex8{}, "ctrsm GF", ours<decltype(vek_blas_qj_xctrsm)>("vek_blas_qj_xctrsm"),
                  theirs<decltype(vek_blas_qj_xctrsm)>("ctrsm_"), "R", "C", 1e-4);
  complex_tri_row(vek_complex16{}, "ztrmm GF", ours<decltype(vek_blas_qj_xztrmm)>("vek_blas_qj_xztrmm"),
                  theirs<decltype(vek_blas_qj_xztrmm)>("ztrmm_"), "L", "N", 1e-10);
  {  // triangular multiply B := alpha*A*B, A upper triangular, through the TRMM entry; its speed
     // columns are GFLOP/s (n^3 operations per multiply)
    auto f = ours<decltype(vek_blas_qj_xdtrmm)>("vek_blas_qj_xdtrmm");
    auto g = theirs<decltype(vek_blas_qj_xdtrmm)>("dtrmm_");
    const int64_t d = 500;
    row r{"dtrmm GF", d, 0, 0, 0, f && g};
    if (r.present) {
      // A with entries below 1/d off the diagonal; B from y, restored before every timed multiply.
      const double alpha = 0.75;
      std::vector<double> a(d * d, 0.0);
      for (int64_t j = 0; j < d; ++j) {
        a[j + j * d] = 0.5 + 0.25 * u(gen);
        for (int64_t i = 0; i < j; ++i) a[i + j * d] = u(gen) / double(d);
      }
      const std::vector<double> b0(y.begin(), y.begin() + d * d);
      std::vector<double> b1 = b0, b2 = b0;
      f("L", "U", "N", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      g("L", "U", "N", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      r.error = normwise(b1, b2);
      const double gflop = double(d) * double(d) * double(d) * 1e-9;
      r.ours_gbs = gflop / seconds([&] {
        b1 = b0;
        f("L", "U", "N", "N", &d, &d, &alpha, a.data(), &d, b1.data(), &d);
      });
      r.theirs_gbs = gflop / seconds([&] {
        b2 = b0;
        g("L", "U", "N", "N", &d, &d, &alpha, a.data(), &d, b2.data(), &d);
      });
    }
    rows.push_back(r);
  }
  {  // triangular solve x := inv(A)*x, A lower triangular, 32 MB of it; its speed columns are GB/s
     // of the triangle, which the solve reads once
    auto f = ours<decltype(vek_blas_qj_xdtrsv)>("vek_blas_qj_xdtrsv");
    using ref_t = void(const char*, const char*, const char*, const int64_t*, const double*, const int64_t*,
                       double*, const int64_t*, size_t, size_t, size_t);
    auto g = theirs<ref_t>("dtrsv_");
    const int64_t d = 2000;
    row r{"dtrsv GB", d, 0, 0, 0, f && g};
    if (r.present) {
      // Diagonal 1 to 2, off-diagonal entries below 1/d; x from y, restored before every solve.
      std::vector<double> a(d * d, 0.0);
      for (int64_t j = 0; j < d; ++j) {
        a[j + j * d] = 1.0 + 0.5 * (1.0 + u(gen));
        for (int64_t i = j + 1; i < d; ++i) a[i + j * d] = u(gen) / double(d);
      }
      const std::vector<double> x0(y.begin(), y.begin() + d);
      std::vector<double> x1 = x0, x2 = x0;
      f("L", "N", "N", &d, a.data(), &d, x1.data(), &one);
      g("L", "N", "N", &d, a.data(), &d, x2.data(), &one, 1, 1, 1);
      r.error = normwise(x1, x2);
      const double gbytes = 8.0 * double(d) * double(d + 1) / 2 * gb;
      r.ours_gbs = gbytes / seconds([&] {
        x1 = x0;
        f("L", "N", "N", &d, a.data(), &d, x1.data(), &one);
      });
      r.theirs_gbs = gbytes / seconds([&] {
        x2 = x0;
        g("L", "N", "N", &d, a.data(), &d, x2.data(), &one, 1, 1, 1);
      });
    }
    rows.push_back(r);
  }

  {  // double-complex band triangular solve x := inv(A^H)*x, A upper with k = 32 superdiagonals in
     // band storage, 33 MB of band; its speed columns are GB/s of the band, which the solve reads once
    using tbsv_t = void(const char*, const char*, const char*, const int64_t*, const int64_t*, const vek_complex16*,
                        const int64_t*, vek_complex16*, const int64_t*);
    auto f = ours<tbsv_t>("vek_blas_qj_ztbsv");
    using ref_t = void(const char*, const char*, const char*, const int64_t*, const int64_t*, const vek_complex16*,
                       const int64_t*, vek_complex16*, const int64_t*, size_t, size_t, size_t);
    auto g = theirs<ref_t>("ztbsv_");
    const int64_t d = 1 << 16, k = 32, ld = k + 1;
    row r{"ztbsv GB", d, 0, 0, 0, f && g};
    if (r.present) {
      // Diagonal of modulus 1 to 2 (row k of the band), the k entries above it below 1/(k+1);
      // x from zx, restored before every solve.
      std::vector<vek_complex16> a(ld * d);
      for (int64_t j = 0; j < d; ++j) {
        a[k + j * ld] = {1.0 + 0.5 * (1.0 + u(gen)), 0.5 * u(gen)};
        for (int64_t i = 0; i < k; ++i) a[i + j * ld] = {u(gen) / double(ld), u(gen) / double(ld)};
      }
      const std::vector<vek_complex16> x0(zx.begin(), zx.begin() + d);
      std::vector<vek_complex16> x1 = x0, x2 = x0;
      f("U", "C", "N", &d, &k, a.data(), &ld, x1.data(), &one);
      g("U", "C", "N", &d, &k, a.data(), &ld, x2.data(), &one, 1, 1, 1);
      r.error = normwise(parts(x1), parts(x2));
      const double gbytes = 16.0 * double(ld) * double(d) * gb;
      r.ours_gbs = gbytes / seconds([&] {
        x1 = x0;
        f("U", "C", "N", &d, &k, a.data(), &ld, x1.data(), &one);
      });
      r.theirs_gbs = gbytes / seconds([&] {
        x2 = x0;
        g("U", "C", "N", &d, &k, a.data(), &ld, x2.data(), &one, 1, 1, 1);
      });
    }
    rows.push_back(r);
  }

  {  // sparse CSR y := beta*y + alpha*A*x, one-based, against a plain row loop ("reference" column)
    using csr_mv = void(const int64_t*, const int64_t*, const int64_t*, const int64_t*, const double*, const double*,
                        const int64_t*, const int64_t*, const int64_t*, const double*, double*, const double*);
    auto f = ours<csr_mv>("vek_spblas_qj_dcsr1ng__f__mvout_par");
    const int64_t m = 1 << 17, band = 6;  // banded: 13 entries per row, columns m-wrapped
    row r{"dcsrmv", m, 0, 0, 0, f != nullptr};
    if (r.present) {
      std::vector<int64_t> cols, rb(m), re(m);
      std::vector<double> vals;
      for (int64_t i = 0; i < m; ++i) {
        rb[i] = int64_t(vals.size()) + 1;
        for (int64_t d = -band; d <= band; ++d) {
          cols.push_back((i + d + m) % m + 1);
          vals.push_back(u(gen));
        }
        re[i] = int64_t(vals.size()) + 1;
      }
      const double alpha = 1.25, beta = -0.5;
      const std::vector<double> y0(y.begin(), y.begin() + m);
      std::vector<double> y1 = y0, y2 = y0;
      auto plain = [&](std::vector<double>& out) {
        for (int64_t i = 0; i < m; ++i) {
          double s = 0;
          for (int64_t p = rb[i] - 1; p < re[i] - 1; ++p) s += vals[p] * x[cols[p] - 1];
          out[i] = beta * out[i] + alpha * s;
        }
      };
      f(&one, &m, &m, &m, &alpha, vals.data(), cols.data(), rb.data(), re.data(), x.data(), y1.data(), &beta);
      plain(y2);
      r.error = normwise(y1, y2);
      const double bytes = double(vals.size()) * 24 + double(m) * 32;  // values, columns, x; rows and y
      r.ours_gbs = bytes * gb / seconds([&] {
        f(&one, &m, &m, &m, &alpha, vals.data(), cols.data(), rb.data(), re.data(), x.data(), y1.data(), &beta);
      });
      r.theirs_gbs = bytes * gb / seconds([&] { plain(y2); });
    }
    rows.push_back(r);
  }

  {  // zero-based sparse CSR lower triangular solve L x = b in place (a band of 6 subdiagonals,
     // diagonal 8 to 9), checked by its residual |L x - b| / |b|; against a plain forward loop
    using sv_t = void(const int64_t*, const double*, const double*, const int64_t*, const int64_t*, const int64_t*,
                      double*);
    auto f = ours<sv_t>("vek_spblas_qj_dcsr0ntlnc__svout_seq");
    const int64_t m = 1 << 17, band = 6;
    row r{"dcsr0 trsv", m, 0, 0, 0, f != nullptr};
    if (r.present) {
      std::vector<int64_t> cols, rb(m), re(m);
      std::vector<double> vals;
      for (int64_t i = 0; i < m; ++i) {
        rb[i] = int64_t(vals.size());
        for (int64_t d = std::min(i, band); d >= 1; --d) {
          cols.push_back(i - d);
          vals.push_back(u(gen) / double(band));
        }
        cols.push_back(i);
        vals.push_back(8.5 + 0.5 * u(gen));
        re[i] = int64_t(vals.size());
      }
      const std::vector<double> b(y.begin(), y.begin() + m);
      std::vector<double> x1 = b, x2 = b;
      const double alpha = 1;
      f(&m, &alpha, vals.data(), cols.data(), rb.data(), re.data(), x1.data());
      auto plain = [&](std::vector<double>& v) {
        for (int64_t i = 0; i < m; ++i) {
          double s = 0;
          for (int64_t p = rb[i]; p < re[i] - 1; ++p) s += vals[p] * v[cols[p]];
          v[i] = (v[i] - s) / vals[re[i] - 1];
        }
      };
      double res = 0, norm = 0;
      for (int64_t i = 0; i < m; ++i) {
        double s = 0;
        for (int64_t p = rb[i]; p < re[i]; ++p) s += vals[p] * x1[cols[p]];
        res = std::max(res, std::fabs(s - b[i]));
        norm = std::max(norm, std::fabs(b[i]));
      }
      r.error = res / norm;
      const double bytes = double(vals.size()) * 24 + double(m) * 32;
      r.ours_gbs = bytes * gb / seconds([&] {
        x1 = b;
        f(&m, &alpha, vals.data(), cols.data(), rb.data(), re.data(), x1.data());
      });
      r.theirs_gbs = bytes * gb / seconds([&] {
        x2 = b;
        plain(x2);
      });
    }
    rows.push_back(r);
  }

  {  // sparse COO y := y + alpha*A*x, one-based, a band of 13 entries per row in row order, one call
     // over all entries; against a plain entry loop
    using coo_t = void(const int64_t*, const int64_t*, const int64_t*, const int64_t*, const double*, const double*,
                       const int64_t*, const int64_t*, const int64_t*, const double*, double*);
    auto f = ours<coo_t>("vek_spblas_qj_dcoo1ng__f__mvout_par");
    const int64_t m = 1 << 17, band = 6;
    row r{"dcoomv", m, 0, 0, 0, f != nullptr};
    if (r.present) {
      std::vector<int64_t> ri, ci;
      std::vector<double> vals;
      for (int64_t i = 0; i < m; ++i)
        for (int64_t d = -band; d <= band; ++d) {
          ri.push_back(i + 1);
          ci.push_back((i + d + m) % m + 1);
          vals.push_back(u(gen));
        }
      const int64_t nnz = int64_t(vals.size()), first = 1;
      const double alpha = 1.25;
      const std::vector<double> y0(y.begin(), y.begin() + m);
      std::vector<double> y1 = y0, y2 = y0;
      f(&first, &nnz, &m, &m, &alpha, vals.data(), ri.data(), ci.data(), &nnz, x.data(), y1.data());
      auto plain = [&](std::vector<double>& out) {
        for (int64_t p = 0; p < nnz; ++p) out[ri[p] - 1] += alpha * (vals[p] * x[ci[p] - 1]);
      };
      plain(y2);
      r.error = normwise(y1, y2);
      const double bytes = double(nnz) * 32 + double(m) * 16;
      r.ours_gbs = bytes * gb / seconds([&] {
        f(&first, &nnz, &m, &m, &alpha, vals.data(), ri.data(), ci.data(), &nnz, x.data(), y1.data());
      });
      r.theirs_gbs = bytes * gb / seconds([&] { plain(y2); });
    }
    rows.push_back(r);
  }

  {  // sparse BSR y := A*x, zero-based, 4 x 4 row-major blocks, three blocks per block row (block
     // columns i-1, i, i+1, wrapped), one call over all block rows; against a plain block loop
    using bsr_t = void(const int64_t*, const int64_t*, const void*, const int64_t*, const void*, const double*,
                       const int64_t*, const int64_t*, const int64_t*, const double*, double*);
    auto f = ours<bsr_t>("vek_spblas_qj_dbsr0ng__c__gemvout_par");
    const int64_t lb = 4, mb = (1 << 17) / lb;
    row r{"dbsrmv", mb * lb, 0, 0, 0, f != nullptr};
    if (r.present) {
      std::vector<int64_t> bc, rb(mb), re(mb);
      std::vector<double> vals;
      for (int64_t i = 0; i < mb; ++i) {
        rb[i] = int64_t(bc.size());
        for (int64_t d = -1; d <= 1; ++d) {
          bc.push_back((i + d + mb) % mb);
          for (int64_t e = 0; e < lb * lb; ++e) vals.push_back(u(gen));
        }
        re[i] = int64_t(bc.size());
      }
      std::vector<double> y1(size_t(mb * lb)), y2(size_t(mb * lb));
      auto plain = [&](std::vector<double>& out) {
        for (int64_t i = 0; i < mb; ++i)
          for (int64_t rr = 0; rr < lb; ++rr) {
            double s = 0;
            for (int64_t p = rb[i]; p < re[i]; ++p)
              for (int64_t c = 0; c < lb; ++c) s += vals[(p * lb + rr) * lb + c] * x[bc[p] * lb + c];
            out[i * lb + rr] = s;
          }
      };
      const int64_t first = 1;
      f(&first, &mb, nullptr, &lb, nullptr, vals.data(), bc.data(), rb.data(), re.data(), x.data(), y1.data());
      plain(y2);
      r.error = normwise(y1, y2);
      const double bytes = double(vals.size()) * 8 + double(bc.size()) * 8 + double(mb) * 16 + double(mb * lb) * 16;
      r.ours_gbs = bytes * gb / seconds([&] {
        f(&first, &mb, nullptr, &lb, nullptr, vals.data(), bc.data(), rb.data(), re.data(), x.data(), y1.data());
      });
      r.theirs_gbs = bytes * gb / seconds([&] { plain(y2); });
    }
    rows.push_back(r);
  }

  {  // sparse COO lower triangular solve L*x = b in place, one-based, a band of 7 entries below the
     // diagonal stored row by row; each call builds its own row index of the triangle (the fill)
     // before it substitutes, so it is timed against a plain substitution over a ready CSR copy
    using coosv_t = void(const int64_t*, const void*, const void*, const double*, const int64_t*, const int64_t*,
                         const int64_t*, const void*, double*);
    auto f = ours<coosv_t>("vek_spblas_qj_dcoo1ntlnf__svout_seq");
    const int64_t m = 1 << 17, band = 7;
    row r{"dcoosv", m, 0, 0, 0, f != nullptr};
    if (r.present) {
      std::vector<int64_t> ri, ci, rb(size_t(m) + 1, 0);
      std::vector<double> vals, csr_vals;
      std::vector<int64_t> csr_cols;
      for (int64_t i = 0; i < m; ++i) {
        for (int64_t d = std::min(band, i); d >= 1; --d) {
          ri.push_back(i + 1), ci.push_back(i - d + 1), vals.push_back(0.1 * u(gen));
        }
        ri.push_back(i + 1), ci.push_back(i + 1), vals.push_back(2.0 + std::fabs(u(gen)));
      }
      for (size_t p = 0; p < vals.size(); ++p) {  // CSR copy in row order, diagonal last in each row
        csr_vals.push_back(vals[p]), csr_cols.push_back(ci[p] - 1);
        ++rb[size_t(ri[p])];
      }
      for (int64_t i = 0; i < m; ++i) rb[size_t(i) + 1] += rb[size_t(i)];
      const int64_t nnz = int64_t(vals.size());
      const std::vector<double> b(y.begin(), y.begin() + m);
      std::vector<double> x1 = b, x2 = b;
      f(&m, nullptr, nullptr, vals.data(), ri.data(), ci.data(), &nnz, nullptr, x1.data());
      auto plain = [&](std::vector<double>& v) {
        for (int64_t i = 0; i < m; ++i) {
          double s = 0;
          for (int64_t p = rb[size_t(i)]; p < rb[size_t(i) + 1] - 1; ++p) s += csr_vals[size_t(p)] * v[size_t(csr_cols[size_t(p)])];
          v[size_t(i)] = (v[size_t(i)] - s) / csr_vals[size_t(rb[size_t(i) + 1] - 1)];
        }
      };
      plain(x2);
      r.error = normwise(x1, x2);
      const double bytes = double(nnz) * 24 + double(m) * 16;
      r.ours_gbs = bytes * gb / seconds([&] {
        x1 = b;
        f(&m, nullptr, nullptr, vals.data(), ri.data(), ci.data(), &nnz, nullptr, x1.data());
      });
      r.theirs_gbs = bytes * gb / seconds([&] {
        x2 = b;
        plain(x2);
      });
    }
    rows.push_back(r);
  }

  {  // direct one-dimensional convolution of 2^18 doubles with a 32-tap kernel, through a task
     // (create, execute, delete), against a plain double loop; speed in GFLOP/s
    using newtask_t = int(void**, int, int, int, int, int, int, const int*, const int*, const int*);
    using exec_t = int(void*, const void*, const int*, const void*, const int*, void*, const int*);
    using delete_t = int(void**);
    auto newtask = ours<newtask_t>("vek_conv_qj_newtask");
    auto exec = ours<exec_t>("vek_conv_qj_exec");
    auto del = ours<delete_t>("vek_conv_qj_deletetask");
    const int n = 1 << 18, k = 32, full = n + k - 1;
    row r{"conv GF", n, 0, 0, 0, newtask && exec && del};
    if (r.present) {
      std::vector<double> h(k), s(x.begin(), x.begin() + n), z1(full), z2(full);
      for (double& v : h) v = u(gen);
      void* task = nullptr;
      const int xs[1] = {k}, ys[1] = {n}, zs[1] = {full};
      newtask(&task, 1, 0, 1, 0, 2, 1, xs, ys, zs);  // convolution, direct, real, double, rank 1
      exec(task, h.data(), nullptr, s.data(), nullptr, z1.data(), nullptr);
      auto plain = [&] {
        for (int t = 0; t < full; ++t) {
          double acc = 0;
          for (int i = std::max(0, t - n + 1); i <= std::min(k - 1, t); ++i) acc += h[i] * s[t - i];
          z2[t] = acc;
        }
      };
      plain();
      r.error = normwise(z1, z2);
      const double gflop = 2.0 * k * n * 1e-9;
      r.ours_gbs = gflop / seconds([&] { exec(task, h.data(), nullptr, s.data(), nullptr, z1.data(), nullptr); });
      r.theirs_gbs = gflop / seconds(plain);
      del(&task);
    }
    rows.push_back(r);
  }

  {  // two-dimensional convolution of a 512 x 512 double image with a 9 x 9 kernel through a task,
     // run directly (mode 1) and through padded DFTs (mode 0); the FFT result against the direct
     // one, speeds in GFLOP/s of the direct sums
    using newtask_t = int(void**, int, int, int, int, int, int, const int*, const int*, const int*);
    using exec_t = int(void*, const void*, const int*, const void*, const int*, void*, const int*);
    using delete_t = int(void**);
    auto newtask = ours<newtask_t>("vek_conv_qj_newtask");
    auto exec = ours<exec_t>("vek_conv_qj_exec");
    auto del = ours<delete_t>("vek_conv_qj_deletetask");
    const int n = 512, k = 9, full = n + k - 1;
    row r{"conv2d GF", int64_t(n) * n, 0, 0, 0, newtask && exec && del};
    if (r.present) {
      std::vector<double> h(k * k), img(x.begin(), x.begin() + n * n), direct(full * full), fft(full * full);
      for (double& v : h) v = u(gen);
      void *td = nullptr, *tf = nullptr;
      const int xs[2] = {k, k}, ys[2] = {n, n}, zs[2] = {full, full};
      newtask(&td, 1, 0, 1, 0, 2, 2, xs, ys, zs);
      newtask(&tf, 1, 0, 0, 0, 2, 2, xs, ys, zs);
      exec(td, h.data(), nullptr, img.data(), nullptr, direct.data(), nullptr);
      exec(tf, h.data(), nullptr, img.data(), nullptr, fft.data(), nullptr);
      r.error = normwise(fft, direct);
      const double gflop = 2.0 * k * k * double(n) * n * 1e-9;
      r.ours_gbs = gflop / seconds([&] { exec(tf, h.data(), nullptr, img.data(), nullptr, fft.data(), nullptr); });
      r.theirs_gbs = gflop / seconds([&] { exec(td, h.data(), nullptr, img.data(), nullptr, direct.data(), nullptr); });
      del(&td);
      del(&tf);
    }
    rows.push_back(r);
  }

  // A real two-dimensional round trip through the transform interface: forward real-to-complex,
  // backward with the scale 1/(n1 n2), against the input, and the forward spectrum against
  // FFTW's; beside FFTW's same round trip (r2c and c2r plans, FFTW_MEASURE) on the same number
  // of threads as the core's default.
  {
    const int64_t n = 256, lengths[2] = {n, n}, c = n / 2 + 1;
    VEK_DFT_HANDLE h = nullptr;
    int64_t st = vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths);
    const int64_t is[3] = {0, n, 1}, os[3] = {0, c, 1};
    if (st == 0) st = vek_dft_dftisetvalue(h, 10, 39) | vek_dft_dftisetvalue(h, 11, 44) |
                      vek_dft_dftisetvalue(h, 5, 1.0 / double(n * n));
    VEK_DFT_HANDLE b = nullptr;
    if (st == 0) st = vek_dft_dfticreatedescriptor_d_md(&b, 33, 2, lengths);
    if (st == 0) st = vek_dft_dftisetvalue(h, 12, is) | vek_dft_dftisetvalue(h, 13, os) | vek_dft_dfticommitdescriptor(h);
    if (st == 0) st = vek_dft_dftisetvalue(b, 10, 39) | vek_dft_dftisetvalue(b, 11, 44) |
                      vek_dft_dftisetvalue(b, 5, 1.0 / double(n * n)) | vek_dft_dftisetvalue(b, 12, os) |
                      vek_dft_dftisetvalue(b, 13, is) | vek_dft_dfticommitdescriptor(b);
    row r{"dft r2c 2d", n * n, 0, 0, 0, st == 0};
    if (r.present) {
      const int threads = vek_thr_max_threads();
      fftw_plan_with_nthreads(threads);
      double* fx = fftw_alloc_real(size_t(n * n));
      double* fback = fftw_alloc_real(size_t(n * n));
      fftw_complex* fspec = fftw_alloc_complex(size_t(c * n));
      // Planned before the data is written (FFTW_MEASURE runs the plans on the arrays).
      fftw_plan fwd = fftw_plan_dft_r2c_2d(int(n), int(n), fx, fspec, FFTW_MEASURE);
      fftw_plan bwd = fftw_plan_dft_c2r_2d(int(n), int(n), fspec, fback, FFTW_MEASURE);
      std::vector<double> x(n * n), back(n * n), spec(2 * c * n);
      for (double& v : x) v = u(gen);
      std::memcpy(fx, x.data(), sizeof(double) * x.size());
      vek_dft_dfticomputeforward(h, x.data(), spec.data());
      fftw_execute(fwd);
      std::vector<double> theirs(2 * c * n);
      std::memcpy(theirs.data(), fspec, sizeof(double) * theirs.size());
      vek_dft_dfticomputebackward(b, spec.data(), back.data());
      r.error = std::max(normwise(back, x), normwise(spec, theirs));
      const double bytes = double(n * n) * 8 * 2 + double(c * n) * 16 * 2;
      const double scale = 1.0 / double(n * n);
      r.ours_gbs = bytes * gb / seconds([&] {
        vek_dft_dfticomputeforward(h, x.data(), spec.data());
        vek_dft_dfticomputebackward(b, spec.data(), back.data());
      });
      r.theirs_gbs = bytes * gb / seconds([&] {
        fftw_execute(fwd);
        fftw_execute(bwd);  // (c2r overwrites its input, which the next forward rewrites)
        for (int64_t i = 0; i < n * n; ++i) fback[i] *= scale;
      });
      std::printf("(dft r2c 2d: reference is FFTW %s on %d threads)\n", fftw_version, threads);
      fftw_destroy_plan(fwd);
      fftw_destroy_plan(bwd);
      fftw_free(fx);
      fftw_free(fback);
      fftw_free(fspec);
    }
    vek_dft_dftifreedescriptor(&h);
    vek_dft_dftifreedescriptor(&b);
    rows.push_back(r);
  }

  {  // a two-dimensional Poisson solve (-Δu = f, Dirichlet sides) on 513 x 513 points: init, commit,
     // solve and free, of a grid function u whose five-point Laplacian is f, against u; beside the
     // plain five-point operator that made f (GB/s of the grid read and written once)
    using init_t = void(const double*, const double*, const double*, const double*, const int64_t*, const int64_t*,
                        const char*, const double*, int64_t*, double*, int64_t*);
    using stage_t = void(double*, const double*, const double*, const double*, const double*, void**, int64_t*,
                         double*, int64_t*);
    using free_t = void(void**, int64_t*, int64_t*);
    auto init = ours<init_t>("vek_pdepl_qj_d_init_helmholtz_2d");
    auto commit = ours<stage_t>("vek_pdepl_qj_d_commit_helmholtz_2d");
    auto solve = ours<stage_t>("vek_pdepl_qj_d_helmholtz_2d");
    auto release = ours<free_t>("vek_pdepl_qj_free_helmholtz_2d");
    const int64_t nx = 512, ny = 512, w = nx + 1, points = (nx + 1) * (ny + 1);
    row r{"poisson 2d", points, 0, 0, 0, init && commit && solve && release, 1e-9};
    if (r.present) {
      const double x0 = 0, x1 = 1, y0 = 0, y1 = 1, q = 0, hx = 1.0 / nx, hy = 1.0 / ny;
      std::vector<double> want(points), f(points), ex0(ny + 1), ex1(ny + 1), ey0(nx + 1), ey1(nx + 1);
      for (double& v : want) v = u(gen);
      auto laplacian = [&] {
        for (int64_t j = 1; j < ny; ++j)
          for (int64_t i = 1; i < nx; ++i) {
            const double* c = &want[i + j * w];
            f[i + j * w] = (2 * c[0] - c[-1] - c[1]) / (hx * hx) + (2 * c[0] - c[-w] - c[w]) / (hy * hy);
          }
      };
      laplacian();
      for (int64_t j = 0; j <= ny; ++j) ex0[j] = want[j * w], ex1[j] = want[nx + j * w];
      for (int64_t i = 0; i <= nx; ++i) ey0[i] = want[i], ey1[i] = want[i + ny * w];
      std::vector<int64_t> pi(128);
      std::vector<double> pr(4 * (nx + ny) + 64), g(points);
      auto run = [&] {
        g = f;
        void* handle = nullptr;
        int64_t st = 0;
        init(&x0, &x1, &y0, &y1, &nx, &ny, "DDDD", &q, pi.data(), pr.data(), &st);
        commit(g.data(), ex0.data(), ex1.data(), ey0.data(), ey1.data(), &handle, pi.data(), pr.data(), &st);
        solve(g.data(), ex0.data(), ex1.data(), ey0.data(), ey1.data(), &handle, pi.data(), pr.data(), &st);
        release(&handle, pi.data(), &st);
      };
      run();
      r.error = normwise(g, want);
      const double bytes = double(points) * 16;
      r.ours_gbs = bytes * gb / seconds(run);
      r.theirs_gbs = bytes * gb / seconds(laplacian);
    }
    rows.push_back(r);
  }

  std::printf("%-10s %7s %12s %12s %14s\n", "kernel", "n", "rel. error", "ours GB/s", "reference GB/s");
  bool ok = true;
  for (const row& r : rows) {
    if (!r.present) {
      std::printf("%-10s %7lld %12s\n", r.kernel.c_str(), static_cast<long long>(r.n), "(missing)");
      ok = false;
      continue;
    }
    std::printf("%-10s %7lld %12.2e %12.2f %14.2f\n", r.kernel.c_str(), static_cast<long long>(r.n), r.error, r.ours_gbs,
                r.theirs_gbs);
    if (!(r.error < r.tolerance)) ok = false;
  }
  std::printf("\n%s\n", ok ? "all kernels agree with the reference" : "SOME KERNELS DISAGREE OR ARE MISSING");
  return ok ? 0 : 1;
}
