// The threading layer's share of the symmetric rank-1 and rank-2 updates and of the triangular
// multiply: consecutive bands of columns (updates) or of result entries (multiply), one per real
// thread, each handed to the kernel library's slice body, then joined.
//
// Update geometry, 0-based, band of w columns starting at column s of an N by N matrix:
//   upper: the band holds A(0..s+w-1, s..s+w-1); the body gets a = &A(0, s), column_offset c = s
//          and the vector elements 0..s+w-1;
//   lower: the band holds A(s..N-1, s..s+w-1); the body gets a = &A(s, s), c = N - s - w and the
//          vector elements s..N-1.
// In both the body sees m = w + c elements, passed at the lowest address of the m: for a negative
// increment that is the element of highest logical index.
//
// Multiply geometry, band of result entries j0..j0+w-1 (1-based), x_copy holding x(1..n):
//   upper N and lower T: entry i reads x(i..n): a = &A(j0, j0), n - j0 + 1 entries from the band
//          on, x_copy from x(j0);
//   lower N: entry i reads x(1..i): a = &A(j0, 1), j0 + w - 1 entries, x_copy from x(1);
//   upper T: entry i reads x(1..i): a = &A(1, j0), j0 + w - 1 entries, x_copy from x(1).
// The band's own entries of x are passed at their lowest address.
//
// Each element's arithmetic in the bodies does not depend on the band that holds it, so the
// rank-1 bands and the multiply's bands leave A and x exactly as one whole call; the rank-2 bands
// pair their two terms in their own order and agree with the whole call to rounding.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/options.hpp"
#include "vek/blas2_par.h"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

using i64 = std::int64_t;

template <class T> struct letter_of;
template <> struct letter_of<float> { static constexpr char v = 's'; };
template <> struct letter_of<double> { static constexpr char v = 'd'; };
template <> struct letter_of<vek_complex8> { static constexpr char v = 'c'; };
template <> struct letter_of<vek_complex16> { static constexpr char v = 'z'; };

// A whole entry of the kernel library; one it lacks is reported through vek_serv_xerbla
// (position 0) and stood in by a routine that writes nothing.
template <class F>
struct entry_of;
template <class... A>
struct entry_of<void(A...)> {
  static void missing(A...) {}
};
template <class F>
F* entry(char type, const char* stem) {
  const std::string name = std::string("vek_blas_qj_x") + type + stem;
  if (void* p = vek_core_kernel(name.c_str())) return reinterpret_cast<F*>(p);
  const std::int64_t position = 0;
  vek_serv_xerbla(name.c_str(), &position, static_cast<int>(name.size()));
  return &entry_of<F>::missing;
}

int band_count(i64 n) { return static_cast<int>(std::max<i64>(1, std::min<i64>(vek_thr_max_threads(), n))); }

// The bands of one call, starts[0] = 0 .. starts[bands] = n.
std::vector<i64> band_starts(i64 n, int bands, bool heavy_first) {
  std::vector<i64> s(static_cast<size_t>(bands) + 1);
  for (int i = 0; i <= bands; ++i) s[static_cast<size_t>(i)] = vek_thr_band_start(n, bands, heavy_first, i);
  return s;
}

// ---- the updates ----

template <class T>
using syr_fn = void(const char*, const i64*, const T*, const T*, const i64*, T*, const i64*);
template <class T>
using syr_slice_fn = void(const char*, const i64*, const T*, const T*, const i64*, T*, const i64*, const i64*);
template <class T>
using syr2_fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*);
template <class T>
using syr2_slice_fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*,
                           const i64*, const i64*);

template <class T>
struct update_job {
  bool rank2, upper;
  void* body;
  const char* uplo;
  i64 n, incx, incy, lda;
  const T* alpha;
  const T* x;
  const T* y;
  T* a;
  std::vector<i64> starts;
};

// The lowest address of the m elements of v (n elements, increment inc) from logical index first.
template <class T>
const T* lowest(const T* v, i64 n, i64 inc, i64 first, i64 m) {
  const i64 last = first + m - 1;
  return v + (inc > 0 ? first * inc : (last - n + 1) * inc);
}

template <class T>
void update_band(void* arg, int t, int) {
  auto* j = static_cast<update_job<T>*>(arg);
  const i64 s = j->starts[static_cast<size_t>(t)], w = j->starts[static_cast<size_t>(t) + 1] - s;
  const i64 c = j->upper ? s : j->n - s - w, m = w + c, first = j->upper ? 0 : s;
  T* a = j->a + (j->upper ? s * j->lda : s + s * j->lda);
  const T* x = lowest(j->x, j->n, j->incx, first, m);
  if (j->rank2) {
    const T* y = lowest(j->y, j->n, j->incy, first, m);
    reinterpret_cast<syr2_slice_fn<T>*>(j->body)(j->uplo, &w, j->alpha, x, &j->incx, y, &j->incy, a, &j->lda, &c);
  } else {
    reinterpret_cast<syr_slice_fn<T>*>(j->body)(j->uplo, &w, j->alpha, x, &j->incx, a, &j->lda, &c);
  }
}

template <class T>
void update(bool rank2, const char* uplo, const i64* n, const T* alpha, const T* x, const i64* incx, const T* y,
            const i64* incy, T* a, const i64* lda) {
  const char type = letter_of<T>::v;
  if (*n <= 0) return;
  void* body = vek_core_kernel((std::string("vek_blas_qj_x") + type + (rank2 ? "syr2_in_thread" : "syr_in_thread")).c_str());
  const bool sliceable = body != nullptr && *incx != 0 && (!rank2 || *incy != 0) && *lda >= std::max<i64>(1, *n);
  if (!sliceable) {
    if (rank2) entry<syr2_fn<T>>(type, "syr2")(uplo, n, alpha, x, incx, y, incy, a, lda);
    else entry<syr_fn<T>>(type, "syr")(uplo, n, alpha, x, incx, a, lda);
    return;
  }
  update_job<T> j{rank2, vek::opt::decode_uplo(uplo) == vek::opt::uplo::upper, body, uplo, *n, *incx,
                  rank2 ? *incy : 1, *lda, alpha, x, y, a, {}};
  const int bands = band_count(*n);
  // Upper column k holds k + 1 elements, lower column k holds n - k.
  j.starts = band_starts(*n, bands, !j.upper);
  vek_thr_run(bands, update_band<T>, &j);
}

// ---- the multiply ----

template <class T>
using trmv_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*);
template <class T>
using trmv_slice_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*,
                           const i64*, const T*);

template <class T>
struct trmv_job {
  trmv_slice_fn<T>* body;
  const char *uplo, *trans, *diag;
  bool upper, transposed;
  i64 n, lda, incx;
  const T* a;
  T* x;
  const T* copy;
  std::vector<i64> starts;
};

template <class T>
void trmv_band(void* arg, int t, int) {
  auto* j = static_cast<trmv_job<T>*>(arg);
  const i64 j0 = j->starts[static_cast<size_t>(t)] + 1, w = j->starts[static_cast<size_t>(t) + 1] + 1 - j0;
  const T* a;
  const T* cp;
  i64 pn;
  if (j->upper != j->transposed) {  // upper N, lower T
    a = j->a + (j0 - 1) + (j0 - 1) * j->lda;
    pn = j->n - j0 + 1;
    cp = j->copy + (j0 - 1);
  } else {  // lower N: A(j0, 1); upper T: A(1, j0)
    a = j->a + (j->transposed ? (j0 - 1) * j->lda : (j0 - 1));
    pn = j0 + w - 1;
    cp = j->copy;
  }
  T* xp = j->x + (j->incx > 0 ? (j0 - 1) * j->incx : (j0 + w - 1 - j->n) * j->incx);
  j->body(j->uplo, j->trans, j->diag, &pn, a, &j->lda, xp, &j->incx, &w, cp);
}

template <class T>
void trmv(const char* uplo, const char* trans, const char* diag, const i64* n, const T* a, const i64* lda, T* x,
          const i64* incx) {
  const char type = letter_of<T>::v;
  if (*n <= 0) return;
  auto* body = reinterpret_cast<trmv_slice_fn<T>*>(
      vek_core_kernel((std::string("vek_blas_qj_x") + type + "trmv_in_thread").c_str()));
  if (body == nullptr || *incx == 0 || *lda < std::max<i64>(1, *n)) {
    entry<trmv_fn<T>>(type, "trmv")(uplo, trans, diag, n, a, lda, x, incx);
    return;
  }
  // x(1..n) in logical order, complete before any band writes its entries.
  std::vector<T> copy(static_cast<size_t>(*n));
  for (i64 k = 0; k < *n; ++k) copy[static_cast<size_t>(k)] = x[*incx > 0 ? k * *incx : (k - *n + 1) * *incx];
  trmv_job<T> j{body, uplo, trans, diag, vek::opt::decode_uplo(uplo) == vek::opt::uplo::upper,
                vek::opt::transposes(vek::opt::decode_trans<vek::opt::trans_rule::n_else_t>(trans)),
                *n, *lda, *incx, a, x, copy.data(), {}};
  const int bands = band_count(*n);
  // Entry i of upper N and lower T reads n - i + 1 elements; of lower N and upper T, i.
  j.starts = band_starts(*n, bands, j.upper != j.transposed);
  vek_thr_run(bands, trmv_band<T>, &j);
}

}  // namespace

CORE_API int64_t vek_thr_band_start(int64_t n, int bands, int heavy_first, int i) {
  if (bands < 1 || n < bands) bands = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(bands, n)));
  if (i <= 0) return 0;
  if (i >= bands) return n;
  // Work up to entry k grows as k*k from the light end: equal shares end at n*sqrt(share).
  auto ideal = [&](int b) {
    const double share = heavy_first ? 1.0 - double(b) / bands : double(b) / bands;
    const auto from_light = static_cast<int64_t>(std::llround(double(n) * std::sqrt(share)));
    return heavy_first ? n - from_light : from_light;
  };
  // Strictly increasing, leaving at least one entry for every later band.
  int64_t s = 0;
  for (int b = 1; b <= i; ++b) s = std::max(s + 1, std::min<int64_t>(ideal(b), n - bands + b));
  return s;
}

#define VEK_UPDATES(L, T)                                                                                             \
  CORE_API void vek_thr_##L##syr(const char* uplo, const int64_t* n, const T* alpha, const T* x, const int64_t* incx, \
                                 T* a, const int64_t* lda) {                                                          \
    update<T>(false, uplo, n, alpha, x, incx, nullptr, nullptr, a, lda);                                              \
  }                                                                                                                   \
  CORE_API void vek_thr_##L##syr2(const char* uplo, const int64_t* n, const T* alpha, const T* x,                     \
                                  const int64_t* incx, const T* y, const int64_t* incy, T* a, const int64_t* lda) {   \
    update<T>(true, uplo, n, alpha, x, incx, y, incy, a, lda);                                                        \
  }                                                                                                                   \
  CORE_API void vek_thr_##L##symv(const char* uplo, const int64_t* n, const T* alpha, const T* a,                     \
                                  const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y,           \
                                  const int64_t* incy) {                                                              \
    using symv_fn = void(const char*, const int64_t*, const T*, const T*, const int64_t*, const T*, const int64_t*,   \
                         const T*, T*, const int64_t*);                                                               \
    entry<symv_fn>(#L[0], "symv")(uplo, n, alpha, a, lda, x, incx, beta, y, incy);                                    \
  }
VEK_UPDATES(d, double)
VEK_UPDATES(s, float)

#define VEK_TRMV(L, T)                                                                                        \
  CORE_API void vek_thr_##L##trmv(const char* uplo, const char* trans, const char* diag, const int64_t* n,   \
                                  const T* a, const int64_t* lda, T* x, const int64_t* incx) {               \
    trmv<T>(uplo, trans, diag, n, a, lda, x, incx);                                                           \
  }
VEK_TRMV(s, float)
VEK_TRMV(d, double)
VEK_TRMV(c, vek_complex8)
VEK_TRMV(z, vek_complex16)
