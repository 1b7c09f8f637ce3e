// The core's general matrix-vector products. Each checks its arguments as the reference routine
// does (vek_serv_xerbla with the position of the first bad argument), returns when m or n is 0
// before any array address is used, and otherwise runs the library's x?gemv on the whole problem
// on the calling thread, so that the triangular solves built on it stay reproducible bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vek/blas2.h"
#include "vek/core.h"

// Four exported entry points, one per element type, add a type letter, a name for error reports
// and a kernel name, and pass everything on to checked_gemv. There a call goes through the
// argument checks, the optional recording, the empty-size return and the kernel call, in that
// order, so a rejected call leaves no record while an empty one does. The recording state is
// shared by all four entries and all threads without a lock, so the test hooks at the end should
// run while no other thread is in a gemv.
#define CORE_API extern "C" __attribute__((visibility("default")))

extern "C" void vek_serv_xerbla(const char* name, const int64_t* position, int name_length);

namespace {

bool recording = false;
std::vector<vek_core_gemv_call> record;

template <class F>
F* kernel(const char* name) {
  auto* f = reinterpret_cast<F*>(vek_core_kernel(name));
  if (!f) {
    std::fprintf(stderr, "vek core: kernel %s not found: %s\n", name, vek_core_last_error());
    std::abort();
  }
  return f;
}

template <class T>
using gemv_fn = void(const char*, const int64_t*, const int64_t*, const T*, const T*, const int64_t*, const T*,
                     const int64_t*, const T*, T*, const int64_t*, int64_t);

bool letter_ok(char c) {
  // Clearing bit 0x20 folds lower case to upper: 'n' (0x6E) becomes 'N' (0x4E).
  c = static_cast<char>(c & ~0x20);
  return c == 'N' || c == 'T' || c == 'C';
}

template <class T>
void checked_gemv(char type, const char* routine, const char* kernel_name, const char* trans, const int64_t* m,
                  const int64_t* n, const T* alpha, const T* a, const int64_t* lda, const T* x, const int64_t* incx,
                  const T* beta, T* y, const int64_t* incy) {
  int64_t info = 0;
  if (!letter_ok(*trans)) {
    info = 1;
  } else if (*m < 0) {
    info = 2;
  } else if (*n < 0) {
    // lda has to be at least max(1, m), so even m = 0 needs lda >= 1.
    info = 3;
  } else if (*lda < (*m > 1 ? *m : 1)) {
    info = 6;
  } else if (*incx == 0) {
    info = 8;
  } else if (*incy == 0) {
    info = 11;
  }
  if (info != 0) {
    // The 6 counts the trailing blank: "SGEMV " is five letters and a space.
    vek_serv_xerbla(routine, &info, 6);
    return;
  }
  if (recording) record.push_back({type, *trans, *m, *n, *lda, *incx, *incy, a, x, y});
  // With n = 0 and m > 0, y stays as it was: beta is not applied.
  if (*m == 0 || *n == 0) return;
  // The final 1 is the length of trans, which Fortran callers append; the entries below ignore the
  // one they receive.
  kernel<gemv_fn<T>>(kernel_name)(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, 1);
}

}  // namespace

CORE_API void vek_blas_sgemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
                             const float* a, const int64_t* lda, const float* x, const int64_t* incx,
                             const float* beta, float* y, const int64_t* incy, int64_t) {
  checked_gemv('s', "SGEMV ", "vek_blas_qj_xsgemv", trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
CORE_API void vek_blas_dgemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha,
                             const double* a, const int64_t* lda, const double* x, const int64_t* incx,
                             const double* beta, double* y, const int64_t* incy, int64_t) {
  checked_gemv('d', "DGEMV ", "vek_blas_qj_xdgemv", trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
CORE_API void vek_blas_cgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex8* alpha,
                             const vek_complex8* a, const int64_t* lda, const vek_complex8* x, const int64_t* incx,
                             const vek_complex8* beta, vek_complex8* y, const int64_t* incy, int64_t) {
  checked_gemv('c', "CGEMV ", "vek_blas_qj_xcgemv", trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}
CORE_API void vek_blas_zgemv(const char* trans, const int64_t* m, const int64_t* n, const vek_complex16* alpha,
                             const vek_complex16* a, const int64_t* lda, const vek_complex16* x,
                             const int64_t* incx, const vek_complex16* beta, vek_complex16* y, const int64_t* incy,
                             int64_t) {
  checked_gemv('z', "ZGEMV ", "vek_blas_qj_xzgemv", trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

CORE_API void vek_core_test_record_gemv(int on) {
  recording = on != 0;
  // Switching off clears the record too, so read the calls before that.
  record.clear();
}
CORE_API int64_t vek_core_test_gemv_calls(void) { return static_cast<int64_t>(record.size()); }
// A negative i becomes a huge size_t, so at() throws std::out_of_range for it as for an index past
// the end.
CORE_API vek_core_gemv_call vek_core_test_gemv_call(int64_t i) { return record.at(static_cast<size_t>(i)); }
