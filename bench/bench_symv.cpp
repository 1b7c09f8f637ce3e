// The symmetric, Hermitian and band level-2 kernels of our library against OpenBLAS, one thread
// each, with a STREAM-style read sweep over the same bytes measured in the same run. Speed is
// counted as GB/s of the bytes a kernel must move: one triangle (n(n+1)/2 elements) for the full
// and packed products, the triangle read and written (twice that) for the updates, the band plus x
// and y for the band products (1 GB = 1e9 bytes). Shapes: full and packed storage n = 500, 2000,
// 6000; band storage n = 10^6 with k = 1, 4, 32 and n = 1.25*10^5 with k = 256 (memory), 'N' and
// 'T' for the general band product; the symmetric rank-1 and rank-2 slices split over 1, 2 and 4
// threads (reported only). Our kernels are found by name through the core's loader; OpenBLAS
// (32-bit integers) by full path. Run with OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "band_signatures.hpp"
#include "bench_common.hpp"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using bench::c16;
using bench::c8;

// Assigned in main before any registration; peer() reads its lib handle, and a null handle means
// no OpenBLAS rows are registered.
bench::OpenBlas openblas;

// The cast is unchecked, so F at each call site must match the kernel's real signature, including
// its 64-bit integers. Callers test the result and register a row only when it is non-null.
template <class F>
F* ours(const char* name) {
  return reinterpret_cast<F*>(vek_core_kernel(name));
}
// Gives null when the library did not open or dlsym lacks the symbol, and the caller then leaves
// out that row. F must use 32-bit int here, unlike the types given to ours().
template <class F>
F* peer(const char* name) {
  return openblas.lib ? reinterpret_cast<F*>(dlsym(openblas.lib, name)) : nullptr;
}

// Writes the storage as a run of doubles, so a c16 element gets both its parts. The values go from
// 0.25 to 1.0 (0.25 + 96/128) in steps of 1/128 and repeat every 97 doubles, so double and c16
// operands hold no zeros or denormals.
template <class T>
std::vector<T> filled(size_t count) {
  std::vector<T> v(count);
  double* p = reinterpret_cast<double*>(v.data());
  for (size_t i = 0; i < count * sizeof(T) / sizeof(double); ++i) p[i] = 0.25 + double(i % 97) / 128.0;
  return v;
}

// Only registers: the lambda keeps copies of bytes and call and runs much later, from
// RunSpecifiedBenchmarks. So call must own all it touches, which is why callers capture shared_ptr
// and plain values by copy. Wall-clock time is used because CPU time of the main thread would miss
// the work done by the threads of the slice rows.
void add(const std::string& name, double bytes, std::function<void()> call) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
    for (auto _ : st) call();
    bench::set_rate(st, "GB/s", bytes);
  })->Unit(benchmark::kMicrosecond)->MinTime(0.2)->UseRealTime();
}

// The STREAM read of the same number of bytes.
void add_stream(const std::string& name, double bytes) {
  // The shared_ptr is captured below and keeps the buffer alive after this function returns. The
  // byte count is turned into whole doubles, with 8 spare ones at the end.
  auto buf = std::make_shared<std::vector<double>>(size_t(bytes / 8) + 8, 1.0);
  // DoNotOptimize uses the result of the read, since otherwise the compiler could drop a sweep
  // whose value nobody needs.
  add("stream_read/" + name, bytes, [buf, bytes] { benchmark::DoNotOptimize(bw::read1(buf->data(), i64(bytes / 8))); });
}

// Fortran calling style: every argument is a pointer, even sizes and scalars. The 32 and 64
// aliases of each pair differ only in integer width, and mixing them up would make the callee read
// the wrong number of bytes.
template <class T>
using hemv32 = void(const char*, const int*, const T*, const T*, const int*, const T*, const int*, const T*, T*, const int*);
template <class T>
using hemv64 = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*, const i64*);
// Packed storage has no leading dimension, so the matrix pointer is followed directly by x.
template <class T>
using hpmv32 = void(const char*, const int*, const T*, const T*, const T*, const int*, const T*, T*, const int*);
template <class T>
using hpmv64 = void(const char*, const i64*, const T*, const T*, const T*, const i64*, const T*, T*, const i64*);
template <class T>
using syr32 = void(const char*, const int*, const T*, const T*, const int*, T*, const int*);
template <class T>
using syr64 = void(const char*, const i64*, const T*, const T*, const i64*, T*, const i64*);
template <class T>
using syr2_32 = void(const char*, const int*, const T*, const T*, const int*, const T*, const int*, T*, const int*);
template <class T>
using syr2_64 = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*);
using slice64 = void(const char*, const i64*, const double*, const double*, const i64*, double*, const i64*, const i64*);

// Complex types get an imaginary part of 0.25, so a kernel cannot treat the scalar as purely real.
// Size alone picks out the 16-byte complex type, but c8 is 8 bytes like double and has to be told
// apart by type.
template <class T>
T scalar(double v) {
  if constexpr (sizeof(T) == 16) return T{v, 0.25};
  else if constexpr (std::is_same_v<T, c8>) return T{float(v), 0.25f};
  else return T(v);
}

// Registers up to three rows per n: our kernel, OpenBLAS and the read sweep. Both kernels share
// the same a, x and y, so whichever runs second starts from the y the first one left.
template <class T>
void full_products(const char* ourname, const char* peername, char uplo) {
  for (int n : {500, 2000, 6000}) {
    auto a = std::make_shared<std::vector<T>>(filled<T>(size_t(n) * n));
    auto x = std::make_shared<std::vector<T>>(filled<T>(n));
    auto y = std::make_shared<std::vector<T>>(filled<T>(n));
    // Counts one triangle although a holds the full square. For n = 500 in double that is 125250
    // elements, or 1002000 bytes.
    const double bytes = double(n) * (n + 1) / 2 * sizeof(T);
    const std::string tag = std::string(peername) + uplo + "/" + std::to_string(n);
    // y is never reset between iterations. With beta 0.5 (modulus about 0.56 for complex) the old
    // y shrinks at every call, so y settles towards a fixed vector instead of growing.
    const T al = scalar<T>(0.5), be = scalar<T>(0.5);
    // The lambda body needs the locals nn and one because the kernel takes addresses; they live
    // until the call returns. The leading dimension is n itself.
    if (auto f = ours<hemv64<T>>(ourname))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&uplo, &nn, &al, a->data(), &nn, x->data(), &one, &be, y->data(), &one); });
    if (auto f = peer<hemv32<T>>(peername))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&uplo, &nn, &al, a->data(), &nn, x->data(), &one, &be, y->data(), &one); });
    add_stream(tag, bytes);
  }
}

template <class T>
void packed_products(const char* ourname, const char* peername, char uplo) {
  for (int n : {500, 2000, 6000}) {
    // The product is formed before the halving, and one of n and n + 1 is even, so the count is
    // exact: 125250 elements for n = 500.
    auto a = std::make_shared<std::vector<T>>(filled<T>(size_t(n) * (n + 1) / 2));
    auto x = std::make_shared<std::vector<T>>(filled<T>(n));
    auto y = std::make_shared<std::vector<T>>(filled<T>(n));
    const double bytes = double(n) * (n + 1) / 2 * sizeof(T);
    const std::string tag = std::string(peername) + uplo + "/" + std::to_string(n);
    const T al = scalar<T>(0.5), be = scalar<T>(0.5);
    if (auto f = ours<hpmv64<T>>(ourname))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&uplo, &nn, &al, a->data(), x->data(), &one, &be, y->data(), &one); });
    if (auto f = peer<hpmv32<T>>(peername))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&uplo, &nn, &al, a->data(), x->data(), &one, &be, y->data(), &one); });
    add_stream(tag, bytes);
  }
}

template <class T>
void band_products(const char* ourname, const char* peername, char uplo) {
  for (int k : {1, 4, 32, 256}) {
    // The widest band uses an eighth of the rows. With c16 and k = 256 the matrix takes 125000 *
    // 257 * 16 = 514 MB, where a million rows would need over 4 GB.
    const int n = k == 256 ? 125000 : 1000000;
    // Each column stores the diagonal and k off-diagonals, so k + 1 is both the row count of the
    // storage and the lda passed below; change them together.
    auto a = std::make_shared<std::vector<T>>(filled<T>(size_t(n) * (k + 1)));
    auto x = std::make_shared<std::vector<T>>(filled<T>(n));
    auto y = std::make_shared<std::vector<T>>(filled<T>(n));
    // The 3n stands for x read, y read and y written. For k = 1 in double that makes (2 + 3) *
    // 10^6 * 8 = 40 MB, so the vectors outweigh the band.
    const double bytes = (double(n) * (k + 1) + 3.0 * n) * sizeof(T);
    const std::string tag = std::string(peername) + uplo + "/n" + std::to_string(n) + "k" + std::to_string(k);
    const T al = scalar<T>(0.5), be = scalar<T>(0.5);
    if (auto f = ours<bench::hbmv64<T>>(ourname))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, kk = k, lda = k + 1, one = 1; f(&uplo, &nn, &kk, &al, a->data(), &lda, x->data(), &one, &be, y->data(), &one); });
    if (auto f = peer<bench::hbmv32<T>>(peername))
      add(tag + "/openblas", bytes, [=] { const int nn = n, kk = k, lda = k + 1, one = 1; f(&uplo, &nn, &kk, &al, a->data(), &lda, x->data(), &one, &be, y->data(), &one); });
    add_stream(tag, bytes);
  }
}

template <class T>
void general_band(const char* ourname, const char* peername) {
  for (char tr : {'N', 'T'})
    for (int k : {1, 4, 32, 256}) {
      // k is the total number of off-diagonals, split between below (kl) and above (ku): k = 1
      // gives 0 and 1, k = 4 gives 2 and 2. As kl + ku + 1 equals k + 1, the byte count matches
      // that of the symmetric band. The matrix is square, so x and y of length n fit both 'N' and
      // 'T'.
      const int n = k == 256 ? 125000 : 1000000, kl = k / 2, ku = k - kl, lda = k + 1;
      auto a = std::make_shared<std::vector<T>>(filled<T>(size_t(n) * lda));
      auto x = std::make_shared<std::vector<T>>(filled<T>(n));
      auto y = std::make_shared<std::vector<T>>(filled<T>(n));
      const double bytes = (double(n) * (k + 1) + 3.0 * n) * sizeof(T);
      const std::string tag = std::string(peername) + tr + "/n" + std::to_string(n) + "k" + std::to_string(k);
      const T al = scalar<T>(0.5), be = scalar<T>(0.5);
      if (auto f = ours<bench::gbmv64<T>>(ourname))
        add(tag + "/ours", bytes, [=] { const i64 nn = n, l = kl, u = ku, ld = lda, one = 1; f(&tr, &nn, &nn, &l, &u, &al, a->data(), &ld, x->data(), &one, &be, y->data(), &one); });
      if (auto f = peer<bench::gbmv32<T>>(peername))
        add(tag + "/openblas", bytes, [=] { const int nn = n, l = kl, u = ku, ld = lda, one = 1; f(&tr, &nn, &nn, &l, &u, &al, a->data(), &ld, x->data(), &one, &be, y->data(), &one); });
      add_stream(tag, bytes);
    }
}

void updates() {
  for (int n : {500, 2000, 6000}) {
    auto a = std::make_shared<std::vector<double>>(filled<double>(size_t(n) * n));
    auto x = std::make_shared<std::vector<double>>(filled<double>(n));
    const double bytes = 2.0 * double(n) * (n + 1) / 2 * 8;
    // The updates add to a at every iteration and a is never reset. Entries of x are at most 1, so
    // a rank-1 call changes an element by no more than 1e-9 and the values stay in their starting
    // range.
    const double al = 1e-9;
    const char u = 'L';
    std::string tag = "dsyrL/" + std::to_string(n);
    if (auto f = ours<syr64<double>>("vek_blas_qj_xdsyr"))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, a->data(), &nn); });
    if (auto f = peer<syr32<double>>("dsyr_"))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, a->data(), &nn); });
    tag = "dsyr2L/" + std::to_string(n);
    // x is passed for both vectors; it is only read, so the aliasing does no harm, but the cache
    // sees one vector instead of two.
    if (auto f = ours<syr2_64<double>>("vek_blas_qj_xdsyr2"))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, x->data(), &one, a->data(), &nn); });
    if (auto f = peer<syr2_32<double>>("dsyr2_"))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, x->data(), &one, a->data(), &nn); });
    // Half of bytes is the triangle read once. This one sweep serves as the yardstick for both the
    // dsyr and dsyr2 rows of this n.
    add_stream("updates/" + std::to_string(n), bytes / 2);
    // The rank-1 slices on 1, 2 and 4 threads (equal column counts; reported only).
    if (auto f = ours<slice64>("vek_blas_qj_xdsyr_in_thread"))
      for (int threads : {1, 2, 4})
        add("dsyrL_slices/" + std::to_string(n) + "/threads:" + std::to_string(threads), bytes, [=] {
          // Threads are created and joined inside the timed call, so their start-up cost is part
          // of the rate, which weighs most at small n.
          std::vector<std::thread> pool;
          for (int t = 0; t < threads; ++t)
            pool.emplace_back([=] {
              // Slice t owns columns s to e - 1, and c is the number of rows below its diagonal
              // block. For n = 500 and 4 threads, t = 1 gives s = 125, e = 250, w = 125, c = 250.
              // Equal widths are not equal work: the first slice covers 54750 elements of the
              // triangle, the last 7875.
              const i64 s = i64(n) * t / threads, e = i64(n) * (t + 1) / threads, w = e - s, c = n - s - w, lda = n, one = 1;
              // a + s + s * lda is the diagonal element (s, s), and x moves by s to match. The
              // column ranges are disjoint, so the threads need no locking.
              f(&u, &w, &al, x->data() + s, &one, a->data() + s + s * lda, &lda, &c);
            });
          // Every thread must be joined before pool is destroyed, since destroying a joinable
          // std::thread ends the program.
          for (auto& th : pool) th.join();
        });
  }
  for (int n : {500, 2000}) {
    auto a = std::make_shared<std::vector<c16>>(filled<c16>(size_t(n) * n));
    auto x = std::make_shared<std::vector<c16>>(filled<c16>(n));
    const double bytes = 2.0 * double(n) * (n + 1) / 2 * 16;
    // The Hermitian rank-1 update takes a real alpha even for complex data, while rank-2 takes a
    // complex one, hence the two scalars al and al2.
    const double al = 1e-9;
    const c16 al2{1e-9, 0};
    const char u = 'L';
    std::string tag = "zherL/" + std::to_string(n);
    using her64 = void(const char*, const i64*, const double*, const c16*, const i64*, c16*, const i64*);
    using her32 = void(const char*, const int*, const double*, const c16*, const int*, c16*, const int*);
    if (auto f = ours<her64>("vek_blas_qj_zher"))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, a->data(), &nn); });
    if (auto f = peer<her32>("zher_"))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&u, &nn, &al, x->data(), &one, a->data(), &nn); });
    tag = "zher2L/" + std::to_string(n);
    if (auto f = ours<syr2_64<c16>>("vek_blas_qj_zher2"))
      add(tag + "/ours", bytes, [=] { const i64 nn = n, one = 1; f(&u, &nn, &al2, x->data(), &one, x->data(), &one, a->data(), &nn); });
    if (auto f = peer<syr2_32<c16>>("zher2_"))
      add(tag + "/openblas", bytes, [=] { const int nn = n, one = 1; f(&u, &nn, &al2, x->data(), &one, x->data(), &one, a->data(), &nn); });
  }
}

}  // namespace

// Both libraries must be opened before the registration calls, because names are looked up while
// registering and a kernel not found then gets no row.
int main(int argc, char** argv) {
  // A failed load is printed and the program goes on.
  if (vek_core_load(nullptr) != 0) std::printf("core: %s\n", vek_core_last_error());
  openblas = bench::open_openblas();
  bench::print_openblas_line(openblas);
  full_products<double>("vek_blas_qj_xdsymv", "dsymv_", 'U');
  full_products<double>("vek_blas_qj_xdsymv", "dsymv_", 'L');
  full_products<float>("vek_blas_qj_xssymv", "ssymv_", 'U');
  full_products<c16>("vek_blas_qj_zhemv", "zhemv_", 'L');
  full_products<c8>("vek_blas_qj_chemv", "chemv_", 'U');
  packed_products<double>("vek_blas_qj_dspmv", "dspmv_", 'U');
  packed_products<c16>("vek_blas_qj_zhpmv", "zhpmv_", 'L');
  band_products<double>("vek_blas_qj_dsbmv", "dsbmv_", 'U');
  band_products<c16>("vek_blas_qj_zhbmv", "zhbmv_", 'L');
  general_band<double>("vek_blas_qj_dgbmv", "dgbmv_");
  updates();
  // Flags are parsed after registration, when the operands of every shape are already allocated
  // and filled. A filter therefore shortens the run but not this set-up or its memory.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
