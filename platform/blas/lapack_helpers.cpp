// The core's generic BLAS routines that the LAPACK helper kernels call: each runs the loaded
// library's own kernel on the whole vector, on the caller's thread (the helpers call them on
// short columns, where slicing gains nothing).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vek/core.h"
#include "vek/lapack_core.h"

// Each exported entry picks a kernel name and calls the template for its operation. The template
// drops empty problems, gets the typed kernel pointer through kernel(), and passes the caller's
// pointers on unchanged. Apart from the sizes tested there, no argument is checked here, so
// increments, leading dimensions and transpose letters reach the library as given. The only state
// kept in this code is the per-thread cache inside kernel(), so concurrent callers share nothing
// here.
#define CORE_API extern "C" __attribute__((visibility("default")))

extern "C" void vek_core_count_entry(const char* entry);

namespace {

// Never returns null: a missing kernel ends the process, so callers use the result without a test.
// The cast to F is unchecked, so F must match the library routine's real signature exactly.
template <class F>
F* lookup(const char* name) {
  auto* f = reinterpret_cast<F*>(vek_core_kernel(name));
  if (!f) {
    std::fprintf(stderr, "vek core: kernel %s not found: %s\n", name, vek_core_last_error());
    std::abort();
  }
  return f;
}

// The helpers call these routines once per column or per step of a small factorization, where a
// lookup by name would cost more than the work: each thread keeps the entry it found, with the
// library it came from, and looks again only when another library has been loaded.
template <class F>
F* kernel(const char* name) {
  // These three belong together and describe one cached entry. There is one such set per signature
  // F and per thread. No two names in this code share a signature, so entries don't evict each
  // other; a second name with the same F would still be correct, but alternating between the two
  // would repeat the lookup every time.
  thread_local const char* cached_name = nullptr;
  thread_local std::string cached_path;
  thread_local F* cached = nullptr;
  const char* path = vek_core_library_path();
  // The name is compared by address, which is cheap and enough for string literals; a reused
  // buffer holding a different name would wrongly match, so pass literals only. The path is
  // compared by content against the thread's own copy, so it doesn't matter whether the loader
  // returns the same pointer again.
  if (cached && cached_name == name && path && cached_path == path) return cached;
  cached = lookup<F>(name);
  cached_name = name;
  // The path is read again after the lookup, so that if the lookup itself loads a library, that
  // library's path is the one remembered.
  path = vek_core_library_path();
  // A std::string can't be assigned from a null pointer, hence the test. While the path stays
  // null, the check above fails and each call looks up again.
  cached_path = path ? path : "";
  return cached;
}

template <class T>
void copy(const char* name, const int64_t* n, const T* x, const int64_t* incx, T* y, const int64_t* incy) {
  // For n <= 0 the kernel isn't even looked up and y is left untouched.
  if (*n > 0) kernel<void(const int64_t*, const T*, const int64_t*, T*, const int64_t*)>(name)(n, x, incx, y, incy);
}

template <class T>
void swap(const char* name, const int64_t* n, T* x, const int64_t* incx, T* y, const int64_t* incy) {
  if (*n > 0) kernel<void(const int64_t*, T*, const int64_t*, T*, const int64_t*)>(name)(n, x, incx, y, incy);
}

// R comes first because it can't be deduced from the arguments: callers name it, as in
// nrm2<float>, and T follows from x. For complex x the result is real; the single element 3+4i
// gives 5.
template <class R, class T>
R nrm2(const char* name, const int64_t* n, const T* x, const int64_t* incx) {
  // The norm of an empty vector is zero, and a negative n counts as empty.
  if (*n <= 0) return R(0);
  return kernel<R(const int64_t*, const T*, const int64_t*)>(name)(n, x, incx);
}

// Each entry of the scal family and ger is counted under its name without the prefix
// vek_blas_qj_, for the tests of the helpers' size thresholds.
template <class S, class T>
void scal(const char* name, const int64_t* n, const S* alpha, T* x, const int64_t* incx) {
  // The prefix is 12 characters long, so "vek_blas_qj_csscal" is counted as "csscal"; a name
  // without that prefix would be cut in the wrong place. Counting comes before the size test, so
  // calls with n <= 0 are counted too.
  vek_core_count_entry(name + 12);
  if (*n > 0) kernel<void(const int64_t*, const S*, T*, const int64_t*)>(name)(n, alpha, x, incx);
}

template <class T>
void ger(const char* name, const int64_t* m, const int64_t* n, const T* alpha, const T* x, const int64_t* incx,
         const T* y, const int64_t* incy, T* a, const int64_t* lda) {
  vek_core_count_entry(name + 12);
  // Either size being zero or negative leaves a unchanged, though the call has already been
  // counted.
  if (*m > 0 && *n > 0)
    kernel<void(const int64_t*, const int64_t*, const T*, const T*, const int64_t*, const T*, const int64_t*, T*,
                const int64_t*)>(name)(m, n, alpha, x, incx, y, incy, a, lda);
}

template <class T>
void gemm(const char* name, const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
          const T* alpha, const T* a, const int64_t* lda, const T* b, const int64_t* ldb, const T* beta, T* c,
          const int64_t* ldc) {
  // k is deliberately left out of this test: with k = 0 the product vanishes, but c must still be
  // scaled by beta, which is the kernel's work. The kernel's signature here has no trailing string
  // lengths, unlike the gemv kernels.
  if (*m > 0 && *n > 0)
    kernel<void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*,
                const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*)>(name)(ta, tb, m, n, k, alpha,
                                                                                               a, lda, b, ldb, beta, c,
                                                                                               ldc);
}

}  // namespace

// Only the float and single-complex copies are here; dcopy and zcopy are in level1.cpp, which
// splits long vectors over threads.
CORE_API void vek_blas_scopy(const int64_t* n, const float* x, const int64_t* incx, float* y, const int64_t* incy) {
  copy("vek_blas_qj_xscopy", n, x, incx, y, incy);
}
CORE_API void vek_blas_ccopy(const int64_t* n, const vek_complex8* x, const int64_t* incx, vek_complex8* y,
                             const int64_t* incy) {
  copy("vek_blas_qj_xccopy", n, x, incx, y, incy);
}
CORE_API void vek_blas_sswap(const int64_t* n, float* x, const int64_t* incx, float* y, const int64_t* incy) {
  swap("vek_blas_qj_xsswap", n, x, incx, y, incy);
}
CORE_API void vek_blas_dswap(const int64_t* n, double* x, const int64_t* incx, double* y, const int64_t* incy) {
  swap("vek_blas_qj_xdswap", n, x, incx, y, incy);
}
CORE_API void vek_blas_cswap(const int64_t* n, vek_complex8* x, const int64_t* incx, vek_complex8* y,
                             const int64_t* incy) {
  swap("vek_blas_qj_xcswap", n, x, incx, y, incy);
}
CORE_API void vek_blas_zswap(const int64_t* n, vek_complex16* x, const int64_t* incx, vek_complex16* y,
                             const int64_t* incy) {
  swap("vek_blas_qj_xzswap", n, x, incx, y, incy);
}
CORE_API float vek_blas_snrm2(const int64_t* n, const float* x, const int64_t* incx) {
  return nrm2<float>("vek_blas_qj_snrm2", n, x, incx);
}
CORE_API double vek_blas_dnrm2(const int64_t* n, const double* x, const int64_t* incx) {
  return nrm2<double>("vek_blas_qj_dnrm2", n, x, incx);
}
// The result type is float although the elements are complex, so it must be spelled out.
CORE_API float vek_blas_scnrm2(const int64_t* n, const vek_complex8* x, const int64_t* incx) {
  return nrm2<float>("vek_blas_qj_scnrm2", n, x, incx);
}
CORE_API double vek_blas_dznrm2(const int64_t* n, const vek_complex16* x, const int64_t* incx) {
  return nrm2<double>("vek_blas_qj_dznrm2", n, x, incx);
}
CORE_API void vek_blas_sscal(const int64_t* n, const float* alpha, float* x, const int64_t* incx) {
  scal("vek_blas_qj_sscal", n, alpha, x, incx);
}
CORE_API void vek_blas_dscal(const int64_t* n, const double* alpha, double* x, const int64_t* incx) {
  scal("vek_blas_qj_dscal", n, alpha, x, incx);
}
CORE_API void vek_blas_cscal(const int64_t* n, const vek_complex8* alpha, vek_complex8* x, const int64_t* incx) {
  scal("vek_blas_qj_cscal", n, alpha, x, incx);
}
CORE_API void vek_blas_zscal(const int64_t* n, const vek_complex16* alpha, vek_complex16* x, const int64_t* incx) {
  scal("vek_blas_qj_zscal", n, alpha, x, incx);
}
// Here alpha is a real float while x is complex, which is why scal takes S and T separately.
CORE_API void vek_blas_csscal(const int64_t* n, const float* alpha, vek_complex8* x, const int64_t* incx) {
  scal("vek_blas_qj_csscal", n, alpha, x, incx);
}
CORE_API void vek_blas_zdscal(const int64_t* n, const double* alpha, vek_complex16* x, const int64_t* incx) {
  scal("vek_blas_qj_zdscal", n, alpha, x, incx);
}
CORE_API void vek_blas_sger(const int64_t* m, const int64_t* n, const float* alpha, const float* x, const int64_t* incx,
                            const float* y, const int64_t* incy, float* a, const int64_t* lda) {
  ger("vek_blas_qj_sger", m, n, alpha, x, incx, y, incy, a, lda);
}
CORE_API void vek_blas_dger(const int64_t* m, const int64_t* n, const double* alpha, const double* x,
                            const int64_t* incx, const double* y, const int64_t* incy, double* a, const int64_t* lda) {
  ger("vek_blas_qj_dger", m, n, alpha, x, incx, y, incy, a, lda);
}
// The unconjugated update, a := alpha*x*y^T + a: y is used as it stands.
CORE_API void vek_blas_cgeru(const int64_t* m, const int64_t* n, const vek_complex8* alpha, const vek_complex8* x,
                             const int64_t* incx, const vek_complex8* y, const int64_t* incy, vek_complex8* a,
                             const int64_t* lda) {
  ger("vek_blas_qj_cgeru", m, n, alpha, x, incx, y, incy, a, lda);
}
CORE_API void vek_blas_zgeru(const int64_t* m, const int64_t* n, const vek_complex16* alpha, const vek_complex16* x,
                             const int64_t* incx, const vek_complex16* y, const int64_t* incy, vek_complex16* a,
                             const int64_t* lda) {
  ger("vek_blas_qj_zgeru", m, n, alpha, x, incx, y, incy, a, lda);
}
// The two unnamed trailing integers are the lengths of transa and transb that Fortran callers
// append; they are ignored.
CORE_API void vek_blas_sgemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                             const int64_t* k, const float* alpha, const float* a, const int64_t* lda, const float* b,
                             const int64_t* ldb, const float* beta, float* c, const int64_t* ldc, int64_t, int64_t) {
  gemm("vek_blas_qj_xsgemm", transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
CORE_API void vek_blas_dgemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                             const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                             const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc,
                             int64_t, int64_t) {
  gemm("vek_blas_qj_xdgemm", transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
