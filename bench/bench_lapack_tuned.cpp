// The processor-tuned LAPACK helpers against the reference routines (libblas64-3 for the panel
// products and updates at nb = n, liblapack64-3 for potf2, sytf2 and larfx) and OpenBLAS
// (32-bit integers, one thread; run with OPENBLAS_CORETYPE=Penryn OPENBLAS_NUM_THREADS=1) in the
// same run, with a read sweep over the matrix's bytes as the bandwidth yardstick. ours_plain runs
// with the reproducibility answer 0, ours_blocked with 1. Factorizations copy their input afresh
// inside the timed loop on every side. Compare the entries of the same arguments.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/vek_kernel_types.h"
#include "stream.hpp"
#include "vek/core.h"

namespace {

using i64 = std::int64_t;
using i32 = std::int32_t;

// Returns the address of name in the library at path, or ends the process, so callers use the
// result without a null check. RTLD_NOW binds the library's symbols at load, which keeps lazy
// binding out of the timed loops. RTLD_LOCAL matters because the reference library and OpenBLAS
// export the same routine names and both live in this process. The handle is never closed, so
// returned pointers stay valid until exit.
void* open_symbol(const char* path, const char* name) {
  void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  void* p = h ? dlsym(h, name) : nullptr;
  if (!p) {
    std::fprintf(stderr, "%s lacks %s\n", path, name);
    std::exit(1);
  }
  return p;
}
void* ref_blas(const std::string& name) {
  return open_symbol("/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3", name.c_str());
}
void* ref_lapack(const std::string& name) {
  return open_symbol("/usr/lib/x86_64-linux-gnu/lapack64/liblapack64.so.3", name.c_str());
}
void* openblas(const std::string& name) {
  // The initializer of a local static runs on the first call only, so the thread count is set
  // before any OpenBLAS routine is handed out and is not set again on later lookups.
  static bool once = [] {
    auto* set =
        reinterpret_cast<void (*)(int)>(open_symbol("/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0",
                                                    "openblas_set_num_threads"));
    set(1);
    return true;
  }();
  (void)once;
  return open_symbol("/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0", name.c_str());
}
// Finds a kernel by its name without the common prefix. The kernel library must already be loaded,
// which main does first. Benchmark bodies call this when they run, not when they are registered,
// so a missing kernel ends the process at that benchmark.
void* ours(const std::string& name) {
  void* p = vek_core_kernel(("vek_lapack_ps_qj_" + name).c_str());
  if (!p) {
    std::fprintf(stderr, "kernel %s not found\n", name.c_str());
    std::exit(1);
  }
  return p;
}

// Precision prefix of a routine name. A type without a specialization would put a NUL character in
// front of the name, and the lookup would fail. Where the other operand is a string literal,
// callers wrap the letter in std::string(1, ...), because char plus a literal would be pointer
// arithmetic.
template <class T>
constexpr char letter = 0;
template <>
constexpr char letter<float> = 's';
template <>
constexpr char letter<double> = 'd';
template <>
constexpr char letter<vek_complex8> = 'c';
template <>
constexpr char letter<vek_complex16> = 'z';
// vek_complex8 has to be named explicitly, since the 16-byte size test does not catch it.
template <class T>
constexpr bool complex_v = sizeof(T) == 16 || std::is_same_v<T, vek_complex8>;

// Fills n elements with uniform values from -1 to 1, treating a complex element as two reals: 100
// elements of 16 bytes become 200 doubles. The fixed seed gives every side of a comparison the
// same input. Numbers are drawn as double and then narrowed, so single precision gets the same
// sequence, rounded.
template <class T>
std::vector<T> random_values(std::size_t n, unsigned seed = 1) {
  std::vector<T> v(n);
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  using P = std::conditional_t<sizeof(T) == 4 || std::is_same_v<T, vek_complex8>, float, double>;
  auto* p = reinterpret_cast<P*>(v.data());
  for (std::size_t i = 0; i < n * sizeof(T) / sizeof(P); ++i) p[i] = P(u(g));
  return v;
}
template <class T>
T one() {
  if constexpr (complex_v<T>)
    return T{1, 0};
  else
    return T(1);
}

enum class who { plain, blocked, ref, open };
// The prefix ends in a slash and becomes the first part of a benchmark name, as in
// ours_plain/d_mv/1000/1000, so a name filter can select one side.
std::string tag(who w) {
  switch (w) {
    case who::plain: return "ours_plain/";
    case who::blocked: return "ours_blocked/";
    case who::ref: return "ref/";
    default: return "openblas/";
  }
}

// ---- panel matrix-vector at nb = n: symv_ / hemv_ ----
template <class T>
void panel_mv(benchmark::State& st, who w) {
  // The second argument, nb, reaches only our kernel, because the reference and OpenBLAS routines
  // have no such parameter and process the whole matrix. With beta 1, y accumulates over the
  // iterations and is not refilled.
  const i64 n = st.range(0), nb = st.range(1);
  auto a = random_values<T>(n * n), x = random_values<T>(n, 2), y = random_values<T>(n, 3);
  const T alpha = one<T>(), beta = one<T>();
  const std::string stem = complex_v<T> ? "hemv" : "symv";
  const i64 inc = 1;
  if (w == who::plain || w == who::blocked) {
    vek_core_test_set_cbwr(w == who::blocked ? 1 : 0);
    using fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*,
                    T*, const i64*);
    auto* f = reinterpret_cast<fn*>(ours(letter<T> + stem + "_nb"));
    for (auto _ : st) f("L", &n, &nb, &alpha, a.data(), &n, x.data(), &inc, &beta, y.data(), &inc);
    // The setting is global to the library, so it goes back to 1 here; otherwise the answer 0 of a
    // plain run would carry over into benchmarks that do not set it.
    vek_core_test_set_cbwr(1);
  } else if (w == who::ref) {
    using fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*,
                    const i64*, size_t);
    auto* f = reinterpret_cast<fn*>(ref_blas(letter<T> + stem + "_"));
    // The last argument is the hidden length of the "L" string, which Fortran compilers such as
    // gfortran pass by value after the declared arguments. Calls with two character arguments end
    // in two such lengths.
    for (auto _ : st) f("L", &n, &alpha, a.data(), &n, x.data(), &inc, &beta, y.data(), &inc, 1);
  } else {
    using fn = void(const char*, const i32*, const T*, const T*, const i32*, const T*, const i32*, const T*, T*,
                    const i32*, size_t);
    auto* f = reinterpret_cast<fn*>(openblas(letter<T> + stem + "_"));
    // The routine takes its integers by address, so real 32-bit variables are needed here; they
    // are made once, outside the timed loop.
    const i32 n32 = i32(n), one32 = 1;
    for (auto _ : st) f("L", &n32, &alpha, a.data(), &n32, x.data(), &one32, &beta, y.data(), &one32, 1);
  }
  // Counts the stored triangle with its diagonal. For n = 1000 in double that is 500500 elements,
  // or 4004000 bytes per call. Multiplying before halving loses nothing, since n * (n + 1) is
  // even.
  st.SetBytesProcessed(st.iterations() * n * (n + 1) / 2 * i64(sizeof(T)));
}

// ---- rank-2 at nb = n: syr2_ / her2_ ----
template <class T>
void panel_rank2(benchmark::State& st, who w) {
  const i64 n = st.range(0), nb = st.range(1);
  auto a = random_values<T>(n * n), x = random_values<T>(n, 2), y = random_values<T>(n, 3);
  T alpha = one<T>();
  // The update is added to a in place on every iteration and a is not refilled, so a small alpha
  // keeps its entries from growing quickly. For complex types the imaginary part stays 0.
  if constexpr (complex_v<T>)
    alpha.re = 1e-3f;
  else
    alpha = T(1e-3);
  const std::string stem = complex_v<T> ? "her2" : "syr2";
  const i64 inc = 1;
  if (w == who::plain || w == who::blocked) {
    vek_core_test_set_cbwr(w == who::blocked ? 1 : 0);
    using fn =
        void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*);
    auto* f = reinterpret_cast<fn*>(ours(letter<T> + stem + "_nb"));
    for (auto _ : st) f("L", &n, &nb, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &n);
    vek_core_test_set_cbwr(1);
  } else if (w == who::ref) {
    using fn =
        void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*, size_t);
    auto* f = reinterpret_cast<fn*>(ref_blas(letter<T> + stem + "_"));
    for (auto _ : st) f("L", &n, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &n, 1);
  } else {
    using fn =
        void(const char*, const i32*, const T*, const T*, const i32*, const T*, const i32*, T*, const i32*, size_t);
    auto* f = reinterpret_cast<fn*>(openblas(letter<T> + stem + "_"));
    const i32 n32 = i32(n), one32 = 1;
    for (auto _ : st) f("L", &n32, &alpha, x.data(), &one32, y.data(), &one32, a.data(), &n32, 1);
  }
  st.SetBytesProcessed(st.iterations() * n * (n + 1) / 2 * i64(sizeof(T)));
}

// ---- rank-2k at nb = n: syr2k_ / her2k_ with alpha -1, beta 1 ----
template <class T>
void panel_rank2k(benchmark::State& st, who w) {
  // Here the second argument is k, the column count of a and b, while nb is fixed to n so that the
  // whole triangle of c is updated.
  const i64 n = st.range(0), k = st.range(1), nb = n;
  auto a = random_values<T>(n * k), b = random_values<T>(n * k, 2), c = random_values<T>(n * n, 3);
  const std::string stem = complex_v<T> ? "her2k" : "syr2k";
  T alpha = one<T>();
  if constexpr (complex_v<T>)
    alpha.re = -1;
  else
    alpha = T(-1);
  using R = std::conditional_t<sizeof(T) == 4 || std::is_same_v<T, vek_complex8>, float, double>;
  const T beta_t = one<T>();
  const R beta_r = 1;
  // her2k takes a real beta and syr2k one of the element type, so the pointer is chosen by type
  // and passed untyped through one shared signature.
  const void* beta = complex_v<T> ? static_cast<const void*>(&beta_r) : static_cast<const void*>(&beta_t);
  if (w == who::plain || w == who::blocked) {
    using fn = void(const char*, const void*, const i64*, const i64*, const i64*, const void*, const T*, const i64*,
                    const T*, const i64*, const void*, T*, const i64*);
    auto* f = reinterpret_cast<fn*>(ours(letter<T> + stem + "_nb"));
    // Our entry gets null for both scalars while the other sides receive -1 and 1 explicitly, so
    // the timings are comparable only as long as the kernel applies those same values itself.
    for (auto _ : st) f("L", "N", &n, &k, &nb, nullptr, a.data(), &n, b.data(), &n, nullptr, c.data(), &n);
  } else if (w == who::ref) {
    using fn = void(const char*, const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                    const i64*, const void*, T*, const i64*, size_t, size_t);
    auto* f = reinterpret_cast<fn*>(ref_blas(letter<T> + stem + "_"));
    for (auto _ : st) f("L", "N", &n, &k, &alpha, a.data(), &n, b.data(), &n, beta, c.data(), &n, 1, 1);
  } else {
    using fn = void(const char*, const char*, const i32*, const i32*, const T*, const T*, const i32*, const T*,
                    const i32*, const void*, T*, const i32*, size_t, size_t);
    auto* f = reinterpret_cast<fn*>(openblas(letter<T> + stem + "_"));
    const i32 n32 = i32(n), k32 = i32(k);
    for (auto _ : st) f("L", "N", &n32, &k32, &alpha, a.data(), &n32, b.data(), &n32, beta, c.data(), &n32, 1, 1);
  }
  // An item is one multiply-add on elements: each entry of the triangle takes two products for
  // each of the k columns. For n = 1000 and k = 32 that is 500500 * 64 = 32032000 per call.
  st.SetItemsProcessed(st.iterations() * n * (n + 1) / 2 * k * 2);
}

// ---- factorizations against ?potf2_ / ?sytf2_ ----
// The input copied afresh into a 64-byte-aligned buffer (a copy between buffers of unrelated
// alignment can cost more than a small factorization).
template <class T>
struct Fresh {
  // Must stay declared before to: members are initialized in declaration order, and the allocation
  // size is read from this vector after the argument has been moved into it. The size is rounded
  // up to a multiple of 64 as aligned_alloc requires, so 100 bytes become 128.
  std::vector<T> from;
  T* to;
  explicit Fresh(std::vector<T> v)
      : from(std::move(v)), to(static_cast<T*>(std::aligned_alloc(64, (from.size() * sizeof(T) + 63) / 64 * 64))) {}
  ~Fresh() { std::free(to); }
  // The destructor frees to, so a copied object would free the same buffer twice.
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;
  // Factorizations overwrite their input, so each iteration must call this first; otherwise the
  // second call would factor the output of the first.
  T* reset() {
    std::copy(from.begin(), from.end(), to);
    return to;
  }
};
// Builds the input for the Cholesky benchmarks. Only the lower triangle counts, as the callers
// pass "L", so the random fill need not be symmetric. The diagonal of n + 1 dominates the real
// types: for n = 4 it is 5, against at most 3 for the sum of the other magnitudes in a row.
// Complex diagonals get a zero imaginary part, as a Hermitian matrix requires.
template <class T>
std::vector<T> spd(i64 n) {
  auto a = random_values<T>(n * n, 7);
  for (i64 i = 0; i < n; ++i) {
    if constexpr (complex_v<T>)
      a[i + i * n] = T{decltype(T{}.re)(n + 1), 0};
    else
      a[i + i * n] = T(n + 1);
  }
  return a;
}
template <class T>
void potrf(benchmark::State& st, who w) {
  const i64 n = st.range(0);
  Fresh<T> a(spd<T>(n));
  i64 info = 0;
  using fn_ours = void(const char*, const i64*, T*, const i64*, i64*);
  using fn_ref = void(const char*, const i64*, T*, const i64*, i64*, size_t);
  // Exactly one of f and r is non-null, and the loop branches on f. The two need separate types
  // because the reference routine takes a trailing string length that ours does not.
  auto* f = w == who::ref ? nullptr : reinterpret_cast<fn_ours*>(ours(std::string(1, letter<T>) + "potrf_l_small"));
  auto* r = w == who::ref ? reinterpret_cast<fn_ref*>(ref_lapack(std::string(1, letter<T>) + "potf2_")) : nullptr;
  for (auto _ : st) {
    T* p = a.reset();
    if (f)
      f("L", &n, p, &n, &info);
    else
      r("L", &n, p, &n, &info, 1);
    benchmark::DoNotOptimize(p);
  }
}
template <class R>
void sytrf(benchmark::State& st, who w, bool lower) {
  const i64 n = st.range(0);
  // Plain random values are enough here, since this factorization pivots and does not need a
  // positive definite matrix.
  Fresh<R> a(random_values<R>(n * n, 9));
  std::vector<i64> ipiv(n);
  i64 info = 0;
  using fn_ours = void(const char*, const i64*, R*, const i64*, i64*, i64*);
  using fn_ref = void(const char*, const i64*, R*, const i64*, i64*, i64*, size_t);
  // The triangle is part of our entry's name, whereas the reference has a single routine that
  // reads it from its first argument.
  auto* f = w == who::ref
      ? nullptr
      : reinterpret_cast<fn_ours*>(ours(std::string(1, letter<R>) + (lower ? "sytrf_l_small" : "sytrf_u_small")));
  auto* r = w == who::ref ? reinterpret_cast<fn_ref*>(ref_lapack(std::string(1, letter<R>) + "sytf2_")) : nullptr;
  for (auto _ : st) {
    R* p = a.reset();
    info = 0;
    if (f)
      f("L", &n, p, &n, ipiv.data(), &info);
    else
      r(lower ? "L" : "U", &n, p, &n, ipiv.data(), &info, 1);
    benchmark::DoNotOptimize(p);
  }
}

// ---- larfx, left side, 1000 columns ----
template <class T>
void larfx(benchmark::State& st, who w) {
  const i64 m = st.range(0), n = 1000;
  auto v = random_values<T>(m, 4), c = random_values<T>(m * n, 5);
  // The reflector is applied from the left, so the workspace needs one element per column of c.
  std::vector<T> work(n);
  T tau = one<T>();
  using fn = void(const char*, const i64*, const i64*, const T*, const T*, T*, const i64*, T*, size_t);
  // Both sides share one signature, including the trailing string length, so a single pointer and
  // a single loop serve them.
  auto* f = reinterpret_cast<fn*>(w == who::ref ? ref_lapack(std::string(1, letter<T>) + "larfx_")
                                                : ours(std::string(1, letter<T>) + "larfx"));
  for (auto _ : st) f("L", &m, &n, v.data(), &tau, c.data(), &m, work.data(), 1);
  st.SetBytesProcessed(st.iterations() * m * n * i64(sizeof(T)));
}

void stream_read(benchmark::State& st, i64 bytes) {
  // Filling the buffer touches its pages before timing starts, so page faults do not count against
  // the bandwidth.
  std::vector<double> buf(bytes / 8, 1.0);
  for (auto _ : st) benchmark::DoNotOptimize(bw::read1(buf.data(), i64(buf.size())));
  st.SetBytesProcessed(st.iterations() * bytes);
}

// Each shape's sides are registered next to each other, so that they run under the same load.
template <class F>
void side_by_side(const std::string& name, std::initializer_list<who> sides, std::vector<std::vector<int64_t>> shapes,
                  F body) {
  // Sides vary fastest, so all sides of one shape run before the next shape starts. The lambda
  // must capture by value: the benchmarks run long after this function has returned. Args turns
  // the shape into range(0) and range(1) of the body.
  for (const auto& shape : shapes)
    for (who w : sides)
      benchmark::RegisterBenchmark((tag(w) + name).c_str(), [=](benchmark::State& st) { body(st, w); })->Args(shape);
}

template <class T>
void register_panels(const std::string& name) {
  const auto all = {who::plain, who::blocked, who::ref, who::open};
  side_by_side(name + "_mv", all, {{200, 200}, {1000, 1000}, {4000, 4000}}, panel_mv<T>);
  // Panels narrower than the matrix, 32 of 1000 and 64 of 4000 columns, are registered for our
  // sides only, because only our entries accept nb.
  side_by_side(name + "_mv_panel", {who::plain, who::blocked}, {{1000, 32}, {4000, 64}}, panel_mv<T>);
  side_by_side(name + "_rank2", all, {{1000, 1000}, {4000, 4000}}, panel_rank2<T>);
  side_by_side(name + "_rank2k", {who::plain, who::ref, who::open}, {{1000, 32}, {1000, 64}}, panel_rank2k<T>);
}

void register_all() {
  // These sizes match the triangles that the panel benchmarks read. A triangle of doubles takes
  // about n * n * 4 bytes, so for n = 1000 the sweep of 4000000 bytes stands beside 4004000. The
  // last size does the same for 16-byte elements at n = 4000.
  for (i64 bytes : {i64(200) * 200 * 4, i64(1000) * 1000 * 4, i64(4000) * 4000 * 4, i64(4000) * 4000 * 8})
    benchmark::RegisterBenchmark(("stream_read/" + std::to_string(bytes)).c_str(),
                                 [=](benchmark::State& st) { stream_read(st, bytes); });
  register_panels<double>("d");
  register_panels<float>("s");
  register_panels<vek_complex8>("c");
  register_panels<vek_complex16>("z");
  const auto pair = {who::plain, who::ref};
  const std::vector<std::vector<int64_t>> orders = {{4}, {8}, {16}, {32}, {64}};
  side_by_side("dpotrf_l", pair, orders, potrf<double>);
  side_by_side("spotrf_l", pair, orders, potrf<float>);
  side_by_side("cpotrf_l", pair, orders, potrf<vek_complex8>);
  side_by_side("zpotrf_l", pair, orders, potrf<vek_complex16>);
  side_by_side("dsytrf_l", pair, {{4}, {16}, {64}}, [](benchmark::State& st, who w) { sytrf<double>(st, w, true); });
  side_by_side("dsytrf_u", pair, {{4}, {16}, {64}}, [](benchmark::State& st, who w) { sytrf<double>(st, w, false); });
  side_by_side("ssytrf_l", pair, {{4}, {16}, {64}}, [](benchmark::State& st, who w) { sytrf<float>(st, w, true); });
  std::vector<std::vector<int64_t>> larfx_orders;
  // Reference LAPACK has special inline code for reflectors of order up to 10 and uses the general
  // routine above that, so orders 1 to 12 show both paths and the step between them.
  for (int64_t m = 1; m <= 12; ++m) larfx_orders.push_back({m});
  side_by_side("dlarfx", pair, larfx_orders, larfx<double>);
  side_by_side("clarfx", pair, larfx_orders, larfx<vek_complex8>);
}

}  // namespace

int main(int argc, char** argv) {
  // Loading comes before anything else because the benchmark bodies look kernels up by name.
  // Registration must in turn precede the run, which sees only what has been registered by then.
  if (vek_core_load(nullptr) != 0) {
    std::fprintf(stderr, "cannot load the kernel library: %s\n", vek_core_last_error());
    return 1;
  }
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
