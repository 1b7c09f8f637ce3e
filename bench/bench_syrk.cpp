// The symmetric and Hermitian level-3 updates and products of our library (SYRK/HERK, SYMM/HEMM,
// SYR2K/HER2K) against OpenBLAS, one thread, with our own GEMM of the same type and the SSE
// multiply-add peak of each precision measured in the same run as yardsticks.
//
// Rates are GFLOP/s with the operation's conventional count: SYRK/HERK n*n*k, SYMM/HEMM
// 2*m*m*n (side left; 2*m*n*n right), SYR2K/HER2K 2*n*n*k, GEMM 2*m*n*k; four times that for the
// complex types. Our routines are found by name through the core's loader; OpenBLAS is opened by
// full path (32-bit integers). Run with OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1.
//
// Shapes: SYRK/HERK n = k = 1000, 2000, 3000 and n = 4000, k = 64; SYMM/HEMM m = n = 1000 to 3000 on
// both sides and m = 4000, n = 64; SYR2K/HER2K n = k = 1000 to 3000; GEMM m = n = k = 1000 to
// 3000. --benchmark_filter picks a subset.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;

bench::OpenBlas peer;
// Guards ours_fn: when the core failed to load, the loader is never asked for a kernel and no
// "/ours" rows appear.
bool core_loaded = false;

void* ours_fn(const char* name) { return core_loaded ? vek_core_kernel(name) : nullptr; }
void* peer_fn(const char* name) { return peer.lib ? dlsym(peer.lib, name) : nullptr; }

// Declared without a body, so using an element type with no specialization below fails to compile.
// In the specializations p is the letter put into routine names, R the real type of one component,
// and complex switches on the fourfold flop count.
template <class T>
struct type_names;
template <>
struct type_names<float> {
  static constexpr char p = 's';
  static constexpr bool complex = false;
  using R = float;
};
template <>
struct type_names<double> {
  static constexpr char p = 'd';
  static constexpr bool complex = false;
  using R = double;
};
template <>
struct type_names<vek_complex8> {
  static constexpr char p = 'c';
  static constexpr bool complex = true;
  using R = float;
};
template <>
struct type_names<vek_complex16> {
  static constexpr char p = 'z';
  static constexpr bool complex = true;
  using R = double;
};

// count is in elements of T, while the fill counts reals, so it is doubled for complex types: 10^6
// elements of vek_complex8 are filled as 2 * 10^6 floats. The array is never freed here, because
// the registered lambdas keep the raw pointer until the process ends.
template <class T>
T* array(i64 count, std::uint32_t seed) {
  T* p = static_cast<T*>(bench::huge_array(static_cast<std::size_t>(count) * sizeof(T)));
  bench::fill_signed(reinterpret_cast<typename type_names<T>::R*>(p), count * (type_names<T>::complex ? 2 : 1), seed);
  return p;
}

void run(benchmark::State& st, double flops, const std::function<void()>& call) {
  for (auto _ : st) call();
  bench::set_rate(st, "GFLOPS", flops);
}

// flops is the work of one call. With once set, the iteration count is fixed at 1 and the library
// does no trial runs to choose it; the two repetitions then give two separate timings.
void add(const std::string& name, double flops, bool once, std::function<void()> call) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [flops, call](benchmark::State& st) { run(st, flops, call); });
  b->UseRealTime()->Unit(benchmark::kMillisecond);
  if (once) b->Iterations(1)->Repetitions(2);
}

// Arguments of the reference routines, with the 32-bit integers of OpenBLAS beside ours.
template <class T, class S>
void rank_k(const char* op, const char* peer_op, i64 n, i64 k) {
  // T is the matrix element and S the type of alpha and beta. They differ for HERK, whose scalars
  // are real while the matrix is complex.
  const char p = type_names<T>::p;
  // Starting from double(n) keeps the whole product in floating point. A complex multiply-add
  // costs 8 real operations against 2, hence the factor 4: n = k = 1000 counts 10^9 for real and 4
  // * 10^9 for complex types.
  const double f = double(n) * n * k * (type_names<T>::complex ? 4 : 1);
  T* a = array<T>(n * k, 1);
  T* c = array<T>(n * n, 2);
  // Statics are not captured by the lambdas but referred to directly, so their addresses stay
  // valid when the benchmark runs after this function has returned.
  static const char U = 'L', N = 'N';
  auto* al = new S;
  auto* be = new S;
  reinterpret_cast<typename type_names<T>::R*>(al)[0] = 0.75f;
  reinterpret_cast<typename type_names<T>::R*>(be)[0] = 1.0f;
  using ours_t = void(const char*, const char*, const i64*, const i64*, const S*, const T*, const i64*, const S*, T*,
                      const i64*);
  using peer_t = void(const char*, const char*, const int*, const int*, const S*, const T*, const int*, const S*, T*,
                      const int*, std::size_t, std::size_t);
  // For p = 'd' and op = "syrk" this gives "vek_blas_qj_xdsyrk" and "dsyrk_". std::string(1, p) is
  // needed because adding a char to a char pointer would shift the pointer instead of joining
  // text.
  const std::string on = std::string("vek_blas_qj_x") + p + op, pn = std::string(1, p) + peer_op + "_";
  auto* ours = reinterpret_cast<ours_t*>(ours_fn(on.c_str()));
  auto* them = reinterpret_cast<peer_t*>(peer_fn(pn.c_str()));
  // The arguments are passed by address and used after this function returns, so they live on the
  // heap and are left there for the life of the process.
  auto* n64 = new i64(n);
  auto* k64 = new i64(k);
  auto* n32 = new int(int(n));
  auto* k32 = new int(int(k));
  const std::string key = std::string(1, p) + op + "/n=" + std::to_string(n) + ",k=" + std::to_string(k);
  // Both sizes must be large. The n = 4000, k = 64 shape is only about 10^9 operations for real
  // types and keeps the normal repeated timing.
  const bool once = n >= 2000 && k >= 2000;
  if (ours) add(key + "/ours", f, once, [=] { ours(&U, &N, n64, k64, al, a, n64, be, c, n64); });
  // The two trailing ones are the hidden lengths that Fortran compilers append for character
  // arguments, here uplo and trans.
  if (them) add(key + "/openblas", f, once, [=] { them(&U, &N, n32, k32, al, a, n32, be, c, n32, 1, 1); });
}

template <class T>
void products(const char* op, char side, i64 m, i64 n) {
  const char p = type_names<T>::p;
  // The symmetric matrix is m by m when it multiplies from the left and n by n from the right. ka
  // is therefore its order, its leading dimension and the third factor of the flop count.
  const i64 ka = side == 'L' ? m : n;
  // The side changes the work greatly for the thin shape: m = 4000, n = 64 counts 2.048 * 10^9 on
  // the left but only 32768000 on the right, for real types.
  const double f = 2.0 * double(m) * n * ka * (type_names<T>::complex ? 4 : 1);
  T* a = array<T>(ka * ka, 3);
  T* b = array<T>(m * n, 4);
  T* c = array<T>(m * n, 5);
  auto* al = new T{};
  auto* be = new T{};
  reinterpret_cast<typename type_names<T>::R*>(al)[0] = 0.75f;
  // With beta 1 the routine has to read C and add to it, so results build up in c from call to
  // call.
  reinterpret_cast<typename type_names<T>::R*>(be)[0] = 1.0f;
  using ours_t = void(const char*, const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                      const i64*, const T*, T*, const i64*);
  using peer_t = void(const char*, const char*, const int*, const int*, const T*, const T*, const int*, const T*,
                      const int*, const T*, T*, const int*, std::size_t, std::size_t);
  const std::string on = std::string("vek_blas_qj_x") + p + op, pn = std::string(1, p) + op + "_";
  auto* ours = reinterpret_cast<ours_t*>(ours_fn(on.c_str()));
  auto* them = reinterpret_cast<peer_t*>(peer_fn(pn.c_str()));
  // side is a parameter and would be gone when the lambda runs, so it is copied to the heap; U is
  // static and needs no copy.
  auto* s = new char(side);
  static const char U = 'U';
  auto* m64 = new i64(m);
  auto* n64 = new i64(n);
  auto* ka64 = new i64(ka);
  auto* m32 = new int(int(m));
  auto* n32 = new int(int(n));
  auto* ka32 = new int(int(ka));
  const std::string key = std::string(1, p) + op + "/" + side + "/m=" + std::to_string(m) + ",n=" + std::to_string(n);
  const bool once = m >= 2000 && n >= 2000;
  if (ours) add(key + "/ours", f, once, [=] { ours(s, &U, m64, n64, al, a, ka64, b, m64, be, c, m64); });
  if (them) add(key + "/openblas", f, once, [=] { them(s, &U, m32, n32, al, a, ka32, b, m32, be, c, m32, 1, 1); });
}

// Alpha has the matrix type T but beta has type S, because HER2K takes a complex alpha with a real
// beta. For SYR2K the two types are the same.
template <class T, class S>
void rank_2k(const char* op, i64 n, i64 k) {
  const char p = type_names<T>::p;
  const double f = 2.0 * double(n) * n * k * (type_names<T>::complex ? 4 : 1);
  T* a = array<T>(n * k, 6);
  T* b = array<T>(n * k, 7);
  T* c = array<T>(n * n, 8);
  auto* al = new T{};
  auto* be = new S{};
  reinterpret_cast<typename type_names<T>::R*>(al)[0] = 0.75f;
  reinterpret_cast<typename type_names<T>::R*>(be)[0] = 1.0f;
  using ours_t = void(const char*, const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                      const i64*, const S*, T*, const i64*);
  using peer_t = void(const char*, const char*, const int*, const int*, const T*, const T*, const int*, const T*,
                      const int*, const S*, T*, const int*, std::size_t, std::size_t);
  const std::string on = std::string("vek_blas_qj_x") + p + op, pn = std::string(1, p) + op + "_";
  auto* ours = reinterpret_cast<ours_t*>(ours_fn(on.c_str()));
  auto* them = reinterpret_cast<peer_t*>(peer_fn(pn.c_str()));
  static const char U = 'U', N = 'N';
  auto* n64 = new i64(n);
  auto* k64 = new i64(k);
  auto* n32 = new int(int(n));
  auto* k32 = new int(int(k));
  const std::string key = std::string(1, p) + op + "/n=" + std::to_string(n) + ",k=" + std::to_string(k);
  // Testing n alone is enough while callers pass k equal to n; a thin shape with large n would
  // also be limited to single iterations.
  const bool once = n >= 2000;
  if (ours) add(key + "/ours", f, once, [=] { ours(&U, &N, n64, k64, al, a, n64, b, n64, be, c, n64); });
  if (them) add(key + "/openblas", f, once, [=] { them(&U, &N, n32, k32, al, a, n32, b, n32, be, c, n32, 1, 1); });
}

// Registers only our own routine, as a yardstick for the symmetric ones: rates can be compared
// directly because all use the same fourfold count for complex types.
template <class T>
void gemm(i64 n) {
  const char p = type_names<T>::p;
  const double f = 2.0 * double(n) * n * n * (type_names<T>::complex ? 4 : 1);
  T* a = array<T>(n * n, 9);
  T* b = array<T>(n * n, 10);
  T* c = array<T>(n * n, 11);
  auto* al = new T{};
  auto* be = new T{};
  reinterpret_cast<typename type_names<T>::R*>(al)[0] = 0.75f;
  reinterpret_cast<typename type_names<T>::R*>(be)[0] = 1.0f;
  using ours_t = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*, const i64*,
                      const T*, const i64*, const T*, T*, const i64*);
  const std::string on = std::string("vek_blas_qj_x") + p + "gemm";
  auto* ours = reinterpret_cast<ours_t*>(ours_fn(on.c_str()));
  static const char N = 'N';
  auto* n64 = new i64(n);
  const std::string key = std::string(1, p) + "gemm/n=" + std::to_string(n);
  if (ours) add(key + "/ours", f, n >= 2000, [=] { ours(&N, &N, n64, n64, n64, al, a, n64, b, n64, be, c, n64); });
}

template <class R>
void peak() {
  const i64 steps = 1 << 22;
  // A 16-byte register holds 4 floats or 2 doubles, and each of the 6 multiply-adds per step
  // counts 2 operations per lane. For float that is 48 * 4194304 = 201326592, for double half of
  // it. The 6 must stay equal to the template argument of peak_loop below.
  const double f = 2.0 * (16 / sizeof(R)) * 6 * double(steps);
  add(std::string("peak/") + (sizeof(R) == 4 ? "float" : "double"), f, false,
      [=] { benchmark::DoNotOptimize(bench::peak_loop<R, 6>(steps)); });
}

// T and S go unchanged to rank_k and rank_2k, while products takes only T since its scalars always
// have the matrix type.
template <class T, class S>
void one_type(const char* syrk, const char* peer_syrk, const char* symm, const char* syr2k) {
  for (i64 n : {1000, 2000, 3000}) rank_k<T, S>(syrk, peer_syrk, n, n);
  rank_k<T, S>(syrk, peer_syrk, 4000, 64);
  for (char side : {'L', 'R'})
    for (i64 n : {1000, 2000, 3000}) products<T>(symm, side, n, n);
  products<T>(symm, 'L', 4000, 64);
  products<T>(symm, 'R', 4000, 64);
  for (i64 n : {1000, 2000, 3000}) rank_2k<T, S>(syr2k, n, n);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the registrations: ours_fn and peer_fn are called while registering, and a
  // null result drops the row for good.
  core_loaded = vek_core_load(nullptr) == 0;
  peer = bench::open_openblas();
  bench::print_openblas_line(peer);
  peak<float>();
  peak<double>();
  for (i64 n : {1000, 2000, 3000}) {
    gemm<float>(n);
    gemm<double>(n);
    gemm<vek_complex8>(n);
    gemm<vek_complex16>(n);
  }
  one_type<float, float>("syrk", "syrk", "symm", "syr2k");
  one_type<double, double>("syrk", "syrk", "symm", "syr2k");
  one_type<vek_complex8, vek_complex8>("syrk", "syrk", "symm", "syr2k");
  one_type<vek_complex16, vek_complex16>("syrk", "syrk", "symm", "syr2k");
  // The Hermitian family pairs a complex T with the matching real S; the complex symmetric calls
  // above use the complex type for both.
  one_type<vek_complex8, float>("herk", "herk", "hemm", "her2k");
  one_type<vek_complex16, double>("herk", "herk", "hemm", "her2k");
  // The filter is read only now, after all arrays have been allocated and filled, so picking a
  // subset saves run time but not set-up time or memory.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
