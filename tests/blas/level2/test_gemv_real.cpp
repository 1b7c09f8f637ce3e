// Real gemv: the double-precision register kernels, the double-precision driver and the
// single-precision routine.
//
// Every result is compared bit for bit with a plain scalar model of the order of operations that
// the routine promises, reading the operands' real addresses where that order depends on them:
//   - double n kernels and every op(A) = A path of the double driver: y_i + a(i, j)*(alpha*x_j)
//     column by column, whatever the alignments;
//   - double t kernels: per column two lanes, lane 0 taking the peeled row (column start 8 bytes
//     past 16) and the rows at even distance from the peel, lane 1 the others; then
//     y_j = (alpha*lane0 + alpha*lane1) + y_j; the blocked copy path adds one such update per row
//     chunk of 1000 rows; the element-misaligned path has its own eight-row split sum;
//   - single precision: the four loop nests with their column steps, peels, lane splits and the
//     split order of the peel rows of the 8-column step.
// The sweeps cross every row-step boundary, both parities of lda and lda > m, the alignments of A,
// x and y within 16 bytes (and element-misaligned addresses), increments 1, -1, 2, -3 and 0 for
// x, every spelling of the option; nothing outside the touched elements of y may change (the gaps
// of a strided y included). Arrays placed flush against inaccessible pages show that no load
// strays outside A, x or y. The 64-bit-integer reference BLAS checks the same products within a
// rounding-error bound.
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/gemv_real.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using dkern_fn = decltype(vek_blas_qj_dgemv_n_even);
using dgemv_fn = decltype(vek_blas_qj_xdgemv);
using sgemv_fn = decltype(vek_blas_qj_xsgemv);

std::uintptr_t addr_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Array index of logical element k of a strided vector of len elements.
i64 sidx(i64 len, i64 inc, i64 k) { return (inc >= 0 ? 0 : (len - 1) * -inc) + k * inc; }
// Elements a strided vector spans.
i64 span(i64 len, i64 inc) { return len <= 0 ? 0 : 1 + (len - 1) * (inc < 0 ? -inc : inc); }

// N and n as stored, every other letter transposed (the models' reading, vt::op_of).
bool notrans(char t) { return !vt::transposed(t); }

template <class T>
std::vector<T> random_values(vt::Rng& rng, i64 count) {
  std::vector<T> v(std::size_t(std::max<i64>(count, 0)));
  rng.fill(v.data(), v.size());
  return v;
}

// First element where two arrays differ in their bits, or -1.
template <class T>
i64 first_difference(const std::vector<T>& a, const std::vector<T>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!vt::same_bits(a[i], b[i])) return i64(i);
  return a.size() == b.size() ? -1 : i64(std::min(a.size(), b.size()));
}

// An array next to an inaccessible page: after its last element (tail) or before its first,
// with slack bytes between the array and the page. Any access across the page faults; under
// AddressSanitizer the slack bytes are poisoned too, so that a 16-byte aligned load that takes one
// element beyond the array (which can never cross a page when the slack is 0) is reported as well.
template <class T>
class Fenced {
 public:
  Fenced(std::size_t count, bool tail, std::size_t slack = 0) : count_(count) {
    page_ = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = std::max<std::size_t>(count * sizeof(T) + slack, 1);
    const std::size_t pages = (bytes + page_ - 1) / page_;
    total_ = (pages + 2) * page_;
    void* m = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(m);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + (pages + 1) * page_, page_, PROT_NONE);
    begin_ = tail ? base_ + (pages + 1) * page_ - slack - count * sizeof(T) : base_ + page_ + slack;
#if defined(__SANITIZE_ADDRESS__)
    // Poison the whole data area, then open the array (ASan can open a prefix of a granule, so a
    // tail slack is exact at any element size; a head slack is exact when it is a multiple of 8).
    ASAN_POISON_MEMORY_REGION(base_ + page_, pages * page_);
    ASAN_UNPOISON_MEMORY_REGION(begin_, count * sizeof(T));
#endif
  }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;
  ~Fenced() {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(base_, total_);
#endif
    munmap(base_, total_);
  }
  T* data() { return reinterpret_cast<T*>(begin_); }
  void assign(const std::vector<T>& v) {
    if (!v.empty()) std::memcpy(begin_, v.data(), v.size() * sizeof(T));
  }
  std::vector<T> values() const {
    std::vector<T> v(count_);
    if (count_) std::memcpy(v.data(), begin_, count_ * sizeof(T));
    return v;
  }
  // Under AddressSanitizer, for a matrix: the rows m .. lda-1 between the columns are not part of
  // the block either, so reading them is reported (call after assign).
  void poison_padding(i64 m, i64 n, i64 lda) {
#if defined(__SANITIZE_ADDRESS__)
    for (i64 j = 0; j + 1 < n; ++j)
      ASAN_POISON_MEMORY_REGION(begin_ + (j * lda + m) * i64(sizeof(T)), std::size_t(lda - m) * sizeof(T));
#else
    (void)m, (void)n, (void)lda;
#endif
  }

 private:
  std::size_t count_, page_ = 0, total_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* begin_ = nullptr;
};

// Operands in guarded storage at chosen byte offsets; values only move by memcpy, since an
// offset may leave the elements off their natural alignment.
template <class T>
struct Operands {
  vt::Guarded<T> a, x, y;
  Operands(i64 na, std::size_t oa, i64 nx, std::size_t ox, i64 ny, std::size_t oy)
      : a(std::size_t(std::max<i64>(na, 1)), oa), x(std::size_t(std::max<i64>(nx, 1)), ox),
        y(std::size_t(std::max<i64>(ny, 1)), oy) {}
};

// Elements of a column-major m-by-n matrix with leading dimension lda.
i64 matrix_elems(i64 m, i64 n, i64 lda) { return n <= 0 ? 0 : (n - 1) * lda + m; }

// ---------------------------------------------------------------------------------------------
// Models, double precision.

// y_i += a(i, j)*(alpha*x_j), column by column, rows in order.
void model_d_columns(i64 m, i64 n, double alpha, const double* a, i64 lda, const double* x, i64 incx, double* y,
                     i64 incy) {
  for (i64 j = 0; j < n; ++j) {
    const double t = alpha * x[sidx(n, incx, j)];
    for (i64 i = 0; i < m; ++i) {
      double& yi = y[sidx(m, incy, i)];
      yi = yi + a[i + j * lda] * t;
    }
  }
}

// One t-kernel column over rows 0 .. rows-1 of col (which lives at address col_addr), xat(i) its
// x: the two lanes, then (alpha*lane0 + alpha*lane1) + y.
template <class X>
double model_t_column(i64 rows, const double* col, std::uintptr_t col_addr, X xat, double alpha, double y) {
  double lane[2] = {0.0, 0.0};
  const i64 p = (col_addr & 15) == 8 ? 1 : 0;
  if (p) lane[0] = lane[0] + col[0] * xat(0);
  for (i64 i = p; i < rows; ++i) lane[(i - p) % 2] = lane[(i - p) % 2] + col[i] * xat(i);
  return (alpha * lane[0] + alpha * lane[1]) + y;
}

// The element-misaligned transpose's column sum.
double model_misaligned_sum(i64 m, const double* col, std::uintptr_t col_addr, const double* x, i64 incx) {
  auto xat = [&](i64 i) { return x[sidx(m, incx, i)]; };
  const i64 p = (col_addr & 15) == 8 ? 1 : 0;
  if ((col_addr & 7) != 0 || m < p + 8) {
    double s = 0.0;
    for (i64 i = 0; i < m; ++i) s = s + col[i] * xat(i);
    return s;
  }
  double s[4][2] = {};
  if (p) s[0][0] = s[0][0] + col[0] * xat(0);
  i64 i = p;
  for (; m - i >= 8; i += 8)
    for (int r = 0; r < 8; ++r) s[r / 2][r % 2] = s[r / 2][r % 2] + col[i + r] * xat(i + r);
  double lane[2];
  for (int l = 0; l < 2; ++l) lane[l] = (s[0][l] + s[1][l]) + (s[2][l] + s[3][l]);
  double sum = lane[0] + lane[1];
  for (; i < m; ++i) sum = sum + col[i] * xat(i);
  return sum;
}

struct Addrs {
  std::uintptr_t a, x, y;
};

// The whole double driver. y holds the full array y spans (gaps included).
void model_dgemv(char trans, i64 m, i64 n, double alpha, const std::vector<double>& a, i64 lda,
                 const std::vector<double>& x, i64 incx, double beta, std::vector<double>& y, i64 incy, Addrs ad) {
  if (m == 0 || n == 0 || (alpha == 0.0 && beta == 1.0)) return;
  const bool nt = notrans(trans);
  const i64 lenx = nt ? n : m, leny = nt ? m : n;
  if (beta != 1.0)
    for (i64 k = 0; k < leny; ++k) {
      double& yk = y[sidx(leny, incy, k)];
      yk = beta == 0.0 ? 0.0 : yk * beta;
    }
  if (alpha == 0.0) return;
  if (nt) {
    model_d_columns(m, n, alpha, a.data(), lda, x.data(), incx, y.data(), incy);
    return;
  }
  const bool misaligned = ((ad.a | ad.x | ad.y) & 7) != 0;
  const bool direct = incx == 1 && incy == 1;
  for (i64 j = 0; j < n; ++j) {
    const double* col = a.data() + j * lda;
    const std::uintptr_t col_addr = ad.a + std::uintptr_t(j * lda * 8);
    double& yj = y[sidx(leny, incy, j)];
    if (misaligned) {
      yj = alpha * model_misaligned_sum(m, col, col_addr, x.data(), incx) + yj;
    } else if (direct) {
      yj = model_t_column(m, col, col_addr, [&](i64 i) { return x[i]; }, alpha, yj);
    } else {
      for (i64 i0 = 0; i0 < m; i0 += 1000) {
        const i64 rows = std::min<i64>(1000, m - i0);
        yj = model_t_column(rows, col + i0, col_addr + std::uintptr_t(i0 * 8),
                            [&](i64 i) { return x[sidx(lenx, incx, i0 + i)]; }, alpha, yj);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Models, single precision. A and x are indexed as arrays; a_addr, x_addr and y_addr are where
// the routine sees them.

i64 model_peel16(std::uintptr_t p) { return i64(((16 - (p % 16)) / 4) % 4); }

// Nest A1: column steps 8, then at most one each of 4, 2, 1; rows in the left-to-right chain,
// except the peel rows of an 8-column step that takes its vector form.
void model_s_a1(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, float* y, std::uintptr_t y_addr) {
  i64 j = 0;
  auto step = [&](int k) {
    float t[8];
    for (int c = 0; c < k; ++c) t[c] = alpha * x[j + c];
    const i64 block = k == 8 ? 4 : 8;
    const i64 p = model_peel16(y_addr);
    const bool vec = y_addr % 4 == 0 && m >= block && m >= p + block;
    for (i64 i = 0; i < m; ++i) {
      float s = y[i];
      if (vec && k == 8 && i < p) {
        for (int c = 0; c < 4; ++c) s = s + a[i + (j + c) * lda] * t[c];
        float u = a[i + (j + 4) * lda] * t[4];
        for (int c = 5; c < 8; ++c) u = u + a[i + (j + c) * lda] * t[c];
        s = s + u;
      } else {
        for (int c = 0; c < k; ++c) s = s + a[i + (j + c) * lda] * t[c];
      }
      y[i] = s;
    }
    j += k;
  };
  while (n - j >= 8) step(8);
  if (n - j >= 4) step(4);
  if (n - j >= 2) step(2);
  if (n - j >= 1) step(1);
}

// Nest A2: steps of 4 columns then singles, each row the left-to-right chain: the same as the
// columns one after the other.
void model_s_a2(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, i64 incx, float* y, i64 incy) {
  for (i64 j = 0; j < n; ++j) {
    const float t = alpha * x[sidx(n, incx, j)];
    for (i64 i = 0; i < m; ++i) {
      float& yi = y[sidx(m, incy, i)];
      yi = yi + a[i + j * lda] * t;
    }
  }
}

float model_lanes(const float* l) { return (l[0] + l[2]) + (l[1] + l[3]); }

// The 4-column step of nests T1 and T2; xat(i) is logical x element i.
template <class X>
void model_t_step4(i64 m, const float* a, i64 lda, i64 j, std::uintptr_t a_addr, X xat, float* s) {
  for (int c = 0; c < 4; ++c) s[c] = a[(j + c) * lda] * xat(0);
  if (m < 2) return;
  const std::uintptr_t la = a_addr + std::uintptr_t(((j + 3) * lda + 1) * 4);
  const i64 p = model_peel16(la);
  i64 i = 1;
  if (la % 4 == 0 && m - 1 >= 4 && m - 1 >= p + 4) {
    for (; i < 1 + p; ++i)
      for (int c = 0; c < 4; ++c) s[c] = s[c] + a[i + (j + c) * lda] * xat(i);
    float lanes[4][4];
    for (int c = 0; c < 4; ++c) {
      lanes[c][0] = s[c];
      lanes[c][1] = lanes[c][2] = lanes[c][3] = 0.0f;
    }
    for (; m - i >= 4; i += 4)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) lanes[c][k] = lanes[c][k] + a[i + k + (j + c) * lda] * xat(i + k);
    for (int c = 0; c < 4; ++c) s[c] = model_lanes(lanes[c]);
  }
  for (; i < m; ++i)
    for (int c = 0; c < 4; ++c) s[c] = s[c] + a[i + (j + c) * lda] * xat(i);
}

// The 2- and 1-column steps of nest T1.
void model_t1_narrow(i64 m, const float* a, i64 lda, i64 j, int k, const float* x, std::uintptr_t x_addr, float* s) {
  for (int c = 0; c < k; ++c) s[c] = a[(j + c) * lda] * x[0];
  if (m < 2) return;
  const std::uintptr_t xa = x_addr + 4;
  const i64 p = model_peel16(xa);
  i64 i = 1;
  if (xa % 4 == 0 && m - 1 >= 8 && m - 1 >= p + 8) {
    for (; i < 1 + p; ++i)
      for (int c = 0; c < k; ++c) s[c] = s[c] + a[i + (j + c) * lda] * x[i];
    float first[4] = {s[0], 0, 0, 0}, second_half[4] = {0, 0, 0, 0}, second[4] = {s[1], 0, 0, 0};
    const float* c0 = a + j * lda;
    const float* c1 = a + (j + 1) * lda;
    for (; m - i >= 8; i += 8) {
      for (int l = 0; l < 4; ++l) first[l] = first[l] + c0[i + l] * x[i + l];
      for (int l = 0; l < 4; ++l) second_half[l] = second_half[l] + c0[i + 4 + l] * x[i + 4 + l];
      if (k == 2) {
        for (int l = 0; l < 4; ++l) second[l] = second[l] + c1[i + l] * x[i + l];
        for (int l = 0; l < 4; ++l) second[l] = second[l] + c1[i + 4 + l] * x[i + 4 + l];
      }
    }
    float both[4];
    for (int l = 0; l < 4; ++l) both[l] = first[l] + second_half[l];
    s[0] = model_lanes(both);
    if (k == 2) s[1] = model_lanes(second);
  }
  for (; i < m; ++i)
    for (int c = 0; c < k; ++c) s[c] = s[c] + a[i + (j + c) * lda] * x[i];
}

void model_s_t1(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, float* y, std::uintptr_t a_addr,
                std::uintptr_t x_addr) {
  float s[4];
  i64 j = 0;
  for (; n - j >= 4; j += 4) {
    model_t_step4(m, a, lda, j, a_addr, [&](i64 i) { return x[i]; }, s);
    for (int c = 0; c < 4; ++c) y[j + c] = alpha * s[c] + y[j + c];
  }
  if (n - j >= 2) {
    model_t1_narrow(m, a, lda, j, 2, x, x_addr, s);
    for (int c = 0; c < 2; ++c) y[j + c] = alpha * s[c] + y[j + c];
    j += 2;
  }
  if (n - j >= 1) {
    model_t1_narrow(m, a, lda, j, 1, x, x_addr, s);
    y[j] = alpha * s[0] + y[j];
  }
}

void model_s_t2(i64 m, i64 n, float alpha, const float* a, i64 lda, const float* x, i64 incx, float* y, i64 incy,
                std::uintptr_t a_addr) {
  auto xat = [&](i64 i) { return x[sidx(m, incx, i)]; };
  float s[4];
  i64 j = 0;
  for (; n - j >= 4; j += 4) {
    model_t_step4(m, a, lda, j, a_addr, xat, s);
    for (int c = 0; c < 4; ++c) {
      float& yj = y[sidx(n, incy, j + c)];
      yj = alpha * s[c] + yj;
    }
  }
  for (; j < n; ++j) {
    const float* col = a + j * lda;
    float sum = col[0] * xat(0);
    i64 i = 1;
    if (m - 1 >= 8) {
      float part[8] = {sum, 0, 0, 0, 0, 0, 0, 0};
      for (; m - i >= 8; i += 8)
        for (int r = 0; r < 8; ++r) part[r] = part[r] + col[i + r] * xat(i + r);
      sum = part[0];
      for (int r = 1; r < 8; ++r) sum = sum + part[r];
    }
    for (i64 k = m - 1; k >= i; --k) sum = sum + col[k] * xat(k);
    float& yj = y[sidx(n, incy, j)];
    yj = alpha * sum + yj;
  }
}

void model_sgemv(char trans, i64 m, i64 n, float alpha, const std::vector<float>& a, i64 lda,
                 const std::vector<float>& x, i64 incx, float beta, std::vector<float>& y, i64 incy, Addrs ad) {
  if (m == 0 || n == 0 || (alpha == 0.0f && beta == 1.0f)) return;
  const bool nt = notrans(trans);
  const i64 leny = nt ? m : n;
  if (beta != 1.0f)
    for (i64 k = 0; k < leny; ++k) {
      float& yk = y[sidx(leny, incy, k)];
      yk = beta == 0.0f ? 0.0f : yk * beta;
    }
  if (alpha == 0.0f) return;
  const bool unit = incx == 1 && incy == 1;
  if (nt && unit)
    model_s_a1(m, n, alpha, a.data(), lda, x.data(), y.data(), ad.y);
  else if (nt)
    model_s_a2(m, n, alpha, a.data(), lda, x.data(), incx, y.data(), incy);
  else if (unit)
    model_s_t1(m, n, alpha, a.data(), lda, x.data(), y.data(), ad.a, ad.x);
  else
    model_s_t2(m, n, alpha, a.data(), lda, x.data(), incx, y.data(), incy, ad.a);
}

// ---------------------------------------------------------------------------------------------
// Reference BLAS within a rounding-error bound: |ours - ref| <= 2*(k + 4)*eps*(|alpha|*sum|a||x| +
// |beta*y|) per element, k the length of the sums.
template <class T>
::testing::AssertionResult within_oracle_bound(char trans, i64 m, i64 n, T alpha, const std::vector<T>& a, i64 lda,
                                               const std::vector<T>& x, i64 incx, T beta,
                                               const std::vector<T>& y0, const std::vector<T>& ours,
                                               const std::vector<T>& ref, i64 incy) {
  const bool nt = notrans(trans);
  const i64 lenx = nt ? n : m, leny = nt ? m : n;
  const T eps = std::numeric_limits<T>::epsilon();
  for (i64 k = 0; k < leny; ++k) {
    double mag = std::fabs(double(beta) * double(y0[sidx(leny, incy, k)]));
    for (i64 l = 0; l < lenx; ++l) {
      const double ael = nt ? a[k + l * lda] : a[l + k * lda];
      mag += std::fabs(double(alpha)) * std::fabs(ael * double(x[sidx(lenx, incx, l)]));
    }
    const i64 at = sidx(leny, incy, k);
    const double tol = 2.0 * double(lenx + 4) * double(eps) * mag + double(std::numeric_limits<T>::min());
    const double diff = std::fabs(double(ours[at]) - double(ref[at]));
    if (!(diff <= tol))
      return ::testing::AssertionFailure() << "element " << k << ": ours " << vt::hex(ours[at]) << " reference "
                                           << vt::hex(ref[at]) << " tolerance " << tol;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Double-precision register kernels.

struct DKernels {
  dkern_fn* n_even = VEK_FN(vek_blas_qj_dgemv_n_even);
  dkern_fn* n_odd = VEK_FN(vek_blas_qj_dgemv_n_odd);
  dkern_fn* t_even = VEK_FN(vek_blas_qj_dgemv_t_even);
  dkern_fn* t_odd = VEK_FN(vek_blas_qj_dgemv_t_odd);
  dkern_fn* pick(bool trans, i64 lda) const {
    const bool odd = (lda & 1) != 0;
    return trans ? (odd ? t_odd : t_even) : (odd ? n_odd : n_even);
  }
};

// Kernel result model: y of unit stride, x of unit stride.
std::vector<double> model_kernel(bool trans, i64 m, i64 n, double alpha, const std::vector<double>& a, i64 lda,
                                 const std::vector<double>& x, std::vector<double> y, std::uintptr_t a_addr) {
  if (!trans) {
    model_d_columns(m, n, alpha, a.data(), lda, x.data(), 1, y.data(), 1);
  } else {
    for (i64 j = 0; j < n; ++j)
      y[j] = model_t_column(m, a.data() + j * lda, a_addr + std::uintptr_t(j * lda * 8),
                            [&](i64 i) { return x[i]; }, alpha, y[j]);
  }
  return y;
}

// One kernel call on random operands at the given byte offsets against the model: "" when y holds
// the model's bits and its canaries, else what differs.
std::string kernel_case(const DKernels& k, vt::Rng& rng, bool trans, i64 m, i64 n, i64 lda, std::size_t oa,
                        std::size_t ox, std::size_t oy) {
  const i64 lenx = trans ? m : n, leny = trans ? n : m;
  Operands<double> op(matrix_elems(m, n, lda), oa, lenx, ox, leny, oy);
  const auto a = random_values<double>(rng, i64(op.a.size()));
  const auto x = random_values<double>(rng, i64(op.x.size()));
  const auto y0 = random_values<double>(rng, i64(op.y.size()));
  op.a.assign(a);
  op.x.assign(x);
  op.y.assign(y0);
  const double alpha = rng.uniform(0.5, 2.0);
  k.pick(trans, lda)(&m, &n, &alpha, op.a.data(), &lda, op.x.data(), op.y.data());
  const auto want = model_kernel(trans, m, n, alpha, a, lda, x, y0, addr_of(op.a.data()));
  const i64 at = first_difference(op.y.values(), want);
  if (at < 0 && op.y.canaries_intact()) return "";
  return std::string(trans ? "t" : "n") + " kernel m=" + std::to_string(m) + " n=" + std::to_string(n) +
         " lda=" + std::to_string(lda) + " offsets a/x/y=" + std::to_string(oa) + "/" + std::to_string(ox) + "/" +
         std::to_string(oy) + ": y[" + std::to_string(at) + "] " +
         (at >= 0 ? vt::hex(op.y.values()[at]) + " want " + vt::hex(want[at]) : "canaries");
}

TEST(GemvRealDKernel, MatchesModelAcrossStepsAlignmentsAndParities) {
  DKernels k;
  vt::Rng rng(101);
  int failures = 0;
  const i64 ns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 16, 23};
  for (bool trans : {false, true})
    for (i64 m = 1; m <= 51; ++m)
      for (i64 n : ns)
        for (i64 extra : {0, 1, 2, 3})
          for (std::size_t oa : {0u, 8u})
            for (std::size_t ox : {0u, 8u})
              for (std::size_t oy : {0u, 8u}) {
                if (extra >= 2 && (ox != oa || m % 5 != 0)) continue;  // a lighter sweep of the wider lda
                const std::string fault = kernel_case(k, rng, trans, m, n, m + extra, oa, ox, oy);
                if (!fault.empty()) {
                  ADD_FAILURE() << fault;
                  if (++failures > 10) return;
                }
              }
}

// Matrices of 2^17 elements and more take the n kernels' prefetching row steps: the same bits as the
// model on both sides of that size, with both lda parities, a matrix 8 bytes off 16 and the row and
// column tails.
TEST(GemvRealDKernel, PrefetchingPassesMatchModel) {
  DKernels k;
  vt::Rng rng(102);
  struct shape {
    i64 m, n;
  };
  const shape shapes[] = {{1023, 128}, {1024, 128}, {1031, 129}, {16385, 9}, {131072, 1}, {3, 43691}};
  for (const shape& s : shapes)
    for (i64 extra : {0, 1})
      for (std::size_t oa : {0u, 8u}) EXPECT_EQ(kernel_case(k, rng, false, s.m, s.n, s.m + extra, oa, 0, oa), "");
}

// The worked lane examples: with m = 31 and a 16-byte aligned column, lane 0 holds rows 0, 2, ..,
// 30 and lane 1 rows 1, .., 29; with the column 8 bytes past 16, row 0 goes alone and the pairs
// (1, 2), (3, 4), .. put rows 1, 3, .. into lane 0. The data makes the two splits round apart.
TEST(GemvRealDKernel, TransposeLaneSplitFollowsColumnAlignment) {
  DKernels k;
  const i64 m = 31, n = 1, lda = 32;  // even lda, so the even kernel
  for (std::size_t oa : {0u, 8u}) {
    vt::Guarded<double> a(std::size_t(m), oa), x{std::size_t(m)}, y{1};
    std::vector<double> av(std::size_t(m), 0.0), xv(std::size_t(m), 1.0);
    av[0] = 1e16;
    av[1] = 1.0;
    av[2] = -1e16;
    a.assign(av);
    x.assign(xv);
    y.assign({0.0});
    const double alpha = 1.0;
    k.t_even(&m, &n, &alpha, a.data(), &lda, x.data(), y.data());
    // Aligned: lane 0 = 1e16 - 1e16 = 0, lane 1 = 1. Peeled: lane 0 = 1e16 + 1 = 1e16, lane 1 = -1e16.
    EXPECT_BITEQ(y.values()[0], oa == 0 ? 1.0 : 0.0) << "a offset " << oa;
    // n kernels: identical results for both alignments (a fixed left-to-right chain).
  }
}

// m = 1 in a t kernel: lane 0 of column j holds a[j*lda]*x[0], lane 1 stays zero.
TEST(GemvRealDKernel, SingleRowTranspose) {
  DKernels k;
  const i64 m = 1, n = 7;
  for (i64 lda : {1, 2, 3})
    for (std::size_t oa : {0u, 8u}) {
      vt::Guarded<double> a(std::size_t(matrix_elems(m, n, lda)), oa), x{1}, y{std::size_t(n)};
      vt::Rng rng(7);
      const auto av = random_values<double>(rng, i64(a.size()));
      const auto y0 = random_values<double>(rng, n);
      a.assign(av);
      x.assign({0.75});
      y.assign(y0);
      const double alpha = -1.5;
      k.pick(true, lda)(&m, &n, &alpha, a.data(), &lda, x.data(), y.data());
      const auto got = y.values();
      for (i64 j = 0; j < n; ++j) {
        const double lane0 = 0.0 + av[std::size_t(j * lda)] * 0.75;
        EXPECT_BITEQ(got[std::size_t(j)], (alpha * lane0 + alpha * 0.0) + y0[std::size_t(j)]) << "lda " << lda;
      }
    }
}

// n = 0 leaves y alone in every kernel.
TEST(GemvRealDKernel, NoColumns) {
  DKernels k;
  const i64 m = 5, n = 0, lda = 5;
  const double alpha = 1.0;
  std::vector<double> y0 = {1, 2, 3, 4, 5};
  for (dkern_fn* f : {k.n_even, k.n_odd, k.t_even, k.t_odd}) {
    std::vector<double> y = y0;
    f(&m, &n, &alpha, nullptr, &lda, nullptr, y.data());
    EXPECT_EQ(y, y0);
  }
}

// Every kernel with A, x and y flush against inaccessible pages, at either end: no load strays
// before the first or past the last element (in particular the off-grid columns of an odd lda,
// read with aligned loads shifted by one row).
TEST(GemvRealDKernel, LoadsStayInsideTheOperands) {
  DKernels k;
  vt::Rng rng(55);
  int failures = 0;
  for (bool trans : {false, true})
    for (bool tail : {false, true})
      for (std::size_t slack : {0u, 8u})
        for (i64 m = 1; m <= 35; ++m)
          for (i64 n = 1; n <= 6; ++n) {
            const i64 lda = m + (m + n + i64(slack / 8)) % 2;
            const i64 lenx = trans ? m : n, leny = trans ? n : m;
            Fenced<double> a(std::size_t(matrix_elems(m, n, lda)), tail, slack), x(std::size_t(lenx), tail, slack),
                y(std::size_t(leny), tail, slack);
            const auto av = random_values<double>(rng, matrix_elems(m, n, lda));
            const auto xv = random_values<double>(rng, lenx);
            const auto y0 = random_values<double>(rng, leny);
            a.assign(av);
            a.poison_padding(m, n, lda);
            x.assign(xv);
            y.assign(y0);
            const double alpha = 0.5;
            k.pick(trans, lda)(&m, &n, &alpha, a.data(), &lda, x.data(), y.data());
            const auto want = model_kernel(trans, m, n, alpha, av, lda, xv, y0, addr_of(a.data()));
            if (first_difference(y.values(), want) >= 0) {
              ADD_FAILURE() << "fenced " << (trans ? "t" : "n") << " m=" << m << " n=" << n << " lda=" << lda;
              if (++failures > 5) return;
            }
          }
}

// ---------------------------------------------------------------------------------------------
// Double-precision driver.

struct DCase {
  char trans;
  i64 m, n, lda, incx, incy;
  std::size_t oa, ox, oy;
  double alpha, beta;
};

std::string describe(const DCase& c) {
  std::ostringstream s;
  s << "trans=" << c.trans << " m=" << c.m << " n=" << c.n << " lda=" << c.lda << " incx=" << c.incx
    << " incy=" << c.incy << " offsets a/x/y=" << c.oa << "/" << c.ox << "/" << c.oy << " alpha=" << c.alpha
    << " beta=" << c.beta;
  return s.str();
}

// Runs one case against the model (bits) and, where the reference accepts it, the reference BLAS.
template <class T, class Fn, class Model>
::testing::AssertionResult run_case(Fn* f, Model model, const char* oracle_name, const DCase& c, vt::Rng& rng,
                                    bool with_oracle) {
  const bool nt = notrans(c.trans);
  const i64 lenx = nt ? c.n : c.m, leny = nt ? c.m : c.n;
  Operands<T> op(matrix_elems(c.m, c.n, c.lda), c.oa, span(lenx, c.incx), c.ox, span(leny, c.incy), c.oy);
  const auto a = random_values<T>(rng, i64(op.a.size()));
  const auto x = random_values<T>(rng, i64(op.x.size()));
  const auto y0 = random_values<T>(rng, i64(op.y.size()));
  op.a.assign(a);
  op.x.assign(x);
  op.y.assign(y0);
  const T alpha = T(c.alpha), beta = T(c.beta);
  f(&c.trans, &c.m, &c.n, &alpha, op.a.data(), &c.lda, op.x.data(), &c.incx, &beta, op.y.data(), &c.incy, 1);
  const auto got = op.y.values();
  if (!op.y.canaries_intact()) return ::testing::AssertionFailure() << describe(c) << ": canaries";
  if (op.a.values() != a || op.x.values() != x) return ::testing::AssertionFailure() << describe(c) << ": inputs";
  std::vector<T> want = y0;
  model(c.trans, c.m, c.n, alpha, a, c.lda, x, c.incx, beta, want, c.incy,
        Addrs{addr_of(op.a.data()), addr_of(op.x.data()), addr_of(op.y.data())});
  const i64 at = first_difference(got, want);
  if (at >= 0)
    return ::testing::AssertionFailure() << describe(c) << ": y[" << at << "] = " << vt::hex(got[std::size_t(at)])
                                         << " model " << vt::hex(want[std::size_t(at)]);
  // The reference accepts only N, T and C (either case) and nonzero increments.
  const bool ref_letter = std::string("NnTtCc").find(c.trans) != std::string::npos;
  if (with_oracle && ref_letter && c.incx != 0 && c.incy != 0) {
    auto* ref = oracle::get<Fn>(oracle::lib::ref64, oracle_name);
    std::vector<T> ay = y0;
    ref(&c.trans, &c.m, &c.n, &alpha, a.data(), &c.lda, x.data(), &c.incx, &beta, ay.data(), &c.incy, 1);
    auto r = within_oracle_bound(c.trans, c.m, c.n, alpha, a, c.lda, x, c.incx, beta, y0, got, ay, c.incy);
    if (!r) return r << " (" << describe(c) << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult run_d(const DCase& c, vt::Rng& rng, bool with_oracle = true) {
  static dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  return run_case<double>(f, model_dgemv, "dgemv_", c, rng, with_oracle);
}

// All three paths against the model: unit increments with arrays at multiples of 8 bytes (direct),
// other increments (blocked copy), and x, A or y 4 bytes off (element-misaligned).
TEST(GemvRealDDriver, PathsMatchModelAndReference) {
  vt::Rng rng(202);
  struct Offs {
    std::size_t a, x, y;
  };
  const Offs offs[] = {{0, 0, 0}, {8, 8, 8}, {0, 8, 0}, {8, 0, 8}, {4, 0, 0}, {0, 4, 8}, {8, 0, 4}, {4, 4, 4}};
  const i64 ms[] = {1, 2, 3, 8, 9, 10, 16, 17, 18, 19, 33};
  const i64 ns[] = {1, 2, 3, 4, 5, 7, 9};
  const i64 incs[] = {1, -1, 2, -3};
  int failures = 0;
  for (char trans : {'N', 'T'})
    for (i64 m : ms)
      for (i64 n : ns)
        for (i64 extra : {0, 1})
          for (const Offs& o : offs)
            for (i64 incx : incs)
              for (i64 incy : incs) {
                const DCase c{trans, m, n, m + extra, incx, incy, o.a, o.x, o.y, 1.25, 0.5};
                auto r = run_d(c, rng, (m + n) % 3 == 0);
                if (!r) {
                  ADD_FAILURE() << r.message();
                  if (++failures > 10) return;
                }
              }
}

// Every spelling of the option: only N and n mean op(A) = A.
TEST(GemvRealDDriver, OptionCharacters) {
  vt::Rng rng(203);
  for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'X', ' '}) {
    EXPECT_TRUE(run_d({t, 7, 5, 8, 1, 1, 0, 0, 0, 0.75, 2.0}, rng));
    EXPECT_TRUE(run_d({t, 7, 5, 7, 2, -1, 8, 0, 8, 0.75, 2.0}, rng));
    EXPECT_TRUE(run_d({t, 7, 5, 7, 1, 1, 4, 0, 0, 0.75, 2.0}, rng));
  }
}

// Two column blocks (128 and 1 columns) and two row chunks (1000 and 1 rows) through the blocked
// copy path: for op(A) = A the same bits as the direct path on the same logical data.
TEST(GemvRealDDriver, BlockedCopyNoTransposeEqualsDirect) {
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  vt::Rng rng(204);
  struct Shape {
    i64 m, n, incx, incy;
  };
  for (Shape s : {Shape{5, 129, 2, 1}, Shape{1001, 3, 1, 3}, Shape{1001, 130, -2, -1}}) {
    const i64 lda = s.m + 1;
    auto a = random_values<double>(rng, matrix_elems(s.m, s.n, lda));
    auto xlog = random_values<double>(rng, s.n);
    auto ylog = random_values<double>(rng, s.m);
    const double alpha = 0.625, beta = -1.5;
    // Direct: unit increments.
    std::vector<double> yd = ylog;
    const i64 one = 1;
    f("N", &s.m, &s.n, &alpha, a.data(), &lda, xlog.data(), &one, &beta, yd.data(), &one, 1);
    // Blocked: the same logical vectors spread with the increments.
    std::vector<double> xs(std::size_t(span(s.n, s.incx)), 99.0), ys(std::size_t(span(s.m, s.incy)), 77.0);
    for (i64 k = 0; k < s.n; ++k) xs[std::size_t(sidx(s.n, s.incx, k))] = xlog[std::size_t(k)];
    for (i64 k = 0; k < s.m; ++k) ys[std::size_t(sidx(s.m, s.incy, k))] = ylog[std::size_t(k)];
    f("N", &s.m, &s.n, &alpha, a.data(), &lda, xs.data(), &s.incx, &beta, ys.data(), &s.incy, 1);
    for (i64 k = 0; k < s.m; ++k)
      ASSERT_BITEQ(ys[std::size_t(sidx(s.m, s.incy, k))], yd[std::size_t(k)]) << "row " << k << " m=" << s.m;
    EXPECT_TRUE((run_d({'N', s.m, s.n, lda, s.incx, s.incy, 0, 0, 0, alpha, beta}, rng, false)));
  }
}

// op(A) = A^T with m = 2500 and incx = 2: three kernel calls (1000, 1000, 500 rows) each add an
// alpha-scaled contribution, rows 0-999 first; with unit increments one call adds one.
TEST(GemvRealDDriver, BlockedCopyTransposeAddsOneContributionPerChunk) {
  vt::Rng rng(205);
  EXPECT_TRUE(run_d({'T', 2500, 3, 2500, 2, 1, 0, 0, 0, 0.75, 1.0}, rng));
  EXPECT_TRUE(run_d({'T', 2500, 3, 2501, 1, 1, 0, 0, 0, 0.75, 1.0}, rng));
  EXPECT_TRUE(run_d({'T', 2001, 130, 2003, -1, 2, 8, 0, 8, 0.75, 0.0}, rng, false));
  // The chunks really are separate updates: chunk 0 holds 1e16 in lane 0 and -1e16 in lane 1,
  // chunk 1 holds 1 in lane 0. Blocked: chunk 0 gives 0, chunk 1 adds 1. Direct: lane 0 is
  // 1e16 + 1, which rounds to 1e16, lane 1 is -1e16, and the sum is 0.
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  const i64 m = 2500, n = 1, lda = 2500, two = 2, one = 1;
  vt::Guarded<double> a{std::size_t(m)}, x{std::size_t(span(m, 2))};
  std::vector<double> av(std::size_t(m), 0.0);
  av[0] = 1e16;
  av[1] = -1e16;
  av[1000] = 1.0;
  a.assign(av);
  x.assign(std::vector<double>(x.size(), 1.0));
  const double alpha = 1.0, beta = 1.0;
  double y_blocked = 0.0, y_direct = 0.0;
  f("T", &m, &n, &alpha, a.data(), &lda, x.data(), &two, &beta, &y_blocked, &one, 1);
  f("T", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, &y_direct, &one, 1);
  EXPECT_BITEQ(y_blocked, 1.0);
  EXPECT_BITEQ(y_direct, 0.0);
}

// Element-misaligned path: for op(A) = A the same bits as the kernel path on aligned copies; for
// op(A) = A^T the split sum of its own (checked by the model).
TEST(GemvRealDDriver, ElementMisalignedNoTransposeEqualsKernelPath) {
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  vt::Rng rng(206);
  for (i64 m : {1, 7, 16, 37})
    for (i64 n : {1, 4, 6})
      for (std::size_t oy : {4u, 12u, 2u}) {
        const i64 lda = m + 1, one = 1;
        const auto a = random_values<double>(rng, matrix_elems(m, n, lda));
        const auto x = random_values<double>(rng, n);
        const auto y0 = random_values<double>(rng, m);
        const double alpha = -0.875, beta = 0.25;
        std::vector<double> yk = y0;
        f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, yk.data(), &one, 1);
        vt::Guarded<double> ym(std::size_t(m), oy);
        ym.assign(y0);
        f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, ym.data(), &one, 1);
        EXPECT_EQ(first_difference(ym.values(), yk), -1) << "m=" << m << " n=" << n << " y offset " << oy;
        EXPECT_TRUE(ym.canaries_intact());
      }
  for (i64 m : {7, 8, 9, 15, 16, 17, 24, 25, 40})
    for (std::size_t oa : {0u, 8u, 4u})
      for (i64 incx : {1, -2, 0}) {
        EXPECT_TRUE(run_d({'T', m, 3, m + 1, incx, 1, oa, 0, 4, 1.5, 0.5}, rng, incx != 0));
        EXPECT_TRUE(run_d({'T', m, 3, m, incx, -1, oa, 4, 0, 1.5, 0.5}, rng, incx != 0));
      }
}

// An increment of 0 for x supplies x[0] for every element, on every path.
TEST(GemvRealDDriver, ZeroIncrementOfX) {
  vt::Rng rng(207);
  for (char t : {'N', 'T'})
    for (std::size_t ox : {0u, 4u})
      for (i64 incy : {1, -2}) EXPECT_TRUE(run_d({t, 9, 6, 10, 0, incy, 0, ox, 0, 1.5, 0.5}, rng, false));
}

// Scalars: the quick returns, the beta step and alpha = 0.
TEST(GemvRealDDriver, QuickReturnsAndBetaStep) {
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const i64 m = 3, n = 2, lda = 3, one = 1, zero = 0;
  // Empty problems leave y alone whatever beta is; nothing else is read.
  for (double beta : {0.0, 2.0, 1.0}) {
    std::vector<double> y = {nan, 5.0, -1.0};
    const double alpha = 1.0;
    f("N", &zero, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, y.data(), &one, 1);
    f("T", &m, &zero, &alpha, nullptr, &lda, nullptr, &one, &beta, y.data(), &one, 1);
    EXPECT_TRUE(std::isnan(y[0]));
    EXPECT_EQ(y[1], 5.0);
    EXPECT_EQ(y[2], -1.0);
  }
  // alpha = 0 (either sign) with beta = 1: nothing is read or written.
  for (double alpha : {0.0, -0.0}) {
    const double beta = 1.0;
    f("N", &m, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, nullptr, &one, 1);
  }
  // alpha = 0, beta = 0: y becomes +0.0 (NaN included), A and x not read; with a stride too.
  {
    const double alpha = 0.0, beta = 0.0;
    std::vector<double> y = {nan, -3.0, std::numeric_limits<double>::infinity()};
    f("N", &m, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, y.data(), &one, 1);
    for (double v : y) EXPECT_BITEQ(v, 0.0);
    std::vector<double> ys = {nan, 7.0, -0.0, 7.0};
    const i64 m2 = 2, inc3 = -3;
    f("N", &m2, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, ys.data(), &inc3, 1);
    EXPECT_BITEQ(ys[0], 0.0);
    EXPECT_BITEQ(ys[3], 0.0);
    EXPECT_EQ(ys[1], 7.0);
    EXPECT_BITEQ(ys[2], -0.0);
  }
  // alpha = 0, beta = 2: y doubled, nothing else.
  {
    const double alpha = 0.0, beta = 2.0;
    std::vector<double> y = {1.0, -2.5};
    f("T", &m, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, y.data(), &one, 1);
    EXPECT_EQ(y, (std::vector<double>{2.0, -5.0}));
  }
  // beta = 0 with NaN in y and alpha nonzero: as if y held zeros.
  vt::Rng rng(208);
  for (char t : {'N', 'T'})
    for (i64 incy : {1, 2}) {
      const auto a = random_values<double>(rng, 9);
      const auto x = random_values<double>(rng, 3);
      const double alpha = 1.5, beta = 0.0;
      const i64 mm = 3, nn = 3;
      std::vector<double> yn(std::size_t(span(3, incy)), nan), yz(std::size_t(span(3, incy)), 0.0);
      f(&t, &mm, &nn, &alpha, a.data(), &mm, x.data(), &one, &beta, yn.data(), &incy, 1);
      f(&t, &mm, &nn, &alpha, a.data(), &mm, x.data(), &one, &beta, yz.data(), &incy, 1);
      for (i64 k = 0; k < 3; ++k)
        EXPECT_BITEQ(yn[std::size_t(k * incy)], yz[std::size_t(k * incy)]) << t << " incy " << incy;
    }
  // A NaN alpha is not zero: the product is computed (and NaN reaches y); a NaN beta is neither 0
  // nor 1 and multiplies y.
  {
    std::vector<double> a = {1, 2, 3, 4, 5, 6}, x = {1, 1};
    std::vector<double> y = {1, 1, 1};
    double alpha = nan, beta = 1.0;
    f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, y.data(), &one, 1);
    for (double v : y) EXPECT_TRUE(std::isnan(v));
    y = {1, 1, 1};
    alpha = 0.0;
    beta = nan;
    f("N", &m, &n, &alpha, nullptr, &lda, nullptr, &one, &beta, y.data(), &one, 1);
    for (double v : y) EXPECT_TRUE(std::isnan(v));
  }
  // Scalars through the model as well, beta = 0 and alpha = 0 on the strided and misaligned paths.
  for (double alpha : {0.0, 1.0})
    for (double beta : {0.0, 1.0, -2.0}) {
      EXPECT_TRUE(run_d({'N', 5, 4, 6, 2, -1, 0, 0, 0, alpha, beta}, rng));
      EXPECT_TRUE(run_d({'T', 5, 4, 5, 1, 1, 4, 0, 0, alpha, beta}, rng));
    }
}

// A negative incx with op(A) = A uses x from its last element backwards: the same bits as the
// reversed vector with incx = 1.
TEST(GemvRealDDriver, NegativeIncrementWalksBackwards) {
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  vt::Rng rng(209);
  const i64 m = 11, n = 6, lda = 11, one = 1, minus = -1;
  const auto a = random_values<double>(rng, m * n);
  const auto x = random_values<double>(rng, n);
  const auto y0 = random_values<double>(rng, m);
  std::vector<double> xr(x.rbegin(), x.rend());
  const double alpha = 1.0, beta = 1.0;
  std::vector<double> y1 = y0, y2 = y0;
  f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &minus, &beta, y1.data(), &one, 1);
  f("N", &m, &n, &alpha, a.data(), &lda, xr.data(), &one, &beta, y2.data(), &one, 1);
  std::vector<double> y3 = y0;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) y3[std::size_t(i)] += a[std::size_t(i + j * lda)] * x[std::size_t(n - 1 - j)];
  EXPECT_EQ(first_difference(y1, y2), -1);
  for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(y1[std::size_t(i)], y3[std::size_t(i)]);
}

// ---------------------------------------------------------------------------------------------
// Single precision.

::testing::AssertionResult run_s(const DCase& c, vt::Rng& rng, bool with_oracle = true) {
  static sgemv_fn* f = VEK_FN(vek_blas_qj_xsgemv);
  return run_case<float>(f, model_sgemv, "sgemv_", c, rng, with_oracle);
}

// Nest A1: column steps of 8, 4, 2 and 1 over rows crossing the blocks of 4 and 8 after every peel
// (y at each 4-byte offset, and 2 bytes off, where every row goes one at a time).
TEST(GemvRealS, UnitNoTransposeMatchesModel) {
  vt::Rng rng(301);
  int failures = 0;
  const i64 ns[] = {1, 2, 3, 4, 7, 8, 9, 12, 15, 16, 17};
  for (i64 m = 1; m <= 27; ++m)
    for (i64 n : ns)
      for (std::size_t oy : {0u, 4u, 8u, 12u, 2u})
        for (std::size_t oa : {0u, 4u, 2u})
          for (i64 extra : {0, 3}) {
            const std::size_t ox = (m + n) % 2 ? 2 : 0;
            auto r = run_s({'N', m, n, m + extra, 1, 1, oa, ox, oy, 1.25, 0.5}, rng, (m + n) % 4 == 0);
            if (!r) {
              ADD_FAILURE() << r.message();
              if (++failures > 10) return;
            }
          }
}

// Nest T1: steps of 4, 2 and 1 columns; the 4-column peel follows row 1 of the step's last column
// (every lda mod 4, every a offset), the narrow steps follow x[1].
TEST(GemvRealS, UnitTransposeMatchesModel) {
  vt::Rng rng(302);
  int failures = 0;
  const i64 ns[] = {1, 2, 3, 4, 5, 6, 7, 11};
  for (i64 m = 1; m <= 30; ++m)
    for (i64 n : ns)
      for (std::size_t oa : {0u, 4u, 8u, 12u, 2u})
        for (std::size_t ox : {0u, 4u, 8u, 12u, 2u})
          for (i64 extra : {0, 1, 2, 3}) {
            if (extra != 0 && (ox + oa) % 8 != 0) continue;
            const std::size_t oy = m % 3 == 0 ? 2 : 0;
            auto r = run_s({'T', m, n, m + extra, 1, 1, oa, ox, oy, -0.75, 2.0}, rng, (m + n) % 4 == 0);
            if (!r) {
              ADD_FAILURE() << r.message();
              if (++failures > 10) return;
            }
          }
}

// Nests A2 and T2: strided, including negative and zero increments of x.
TEST(GemvRealS, StridedMatchesModel) {
  vt::Rng rng(303);
  int failures = 0;
  const i64 incxs[] = {1, -1, 2, -3, 0};
  const i64 incys[] = {1, -1, 2, -3};
  for (char t : {'N', 'T'})
    for (i64 m : {1, 2, 5, 8, 9, 10, 13, 17, 20, 26})
      for (i64 n : {1, 3, 4, 5, 7, 9})
        for (i64 incx : incxs)
          for (i64 incy : incys)
            for (std::size_t oa : {0u, 4u, 8u, 12u, 2u}) {
              if (incx == 1 && incy == 1) continue;
              auto r = run_s({t, m, n, m + (oa % 8 ? 1 : 0), incx, incy, oa, oa == 2 ? 2u : 0u, 4, 1.5, -0.5}, rng,
                             incx != 0 && (m + n) % 3 == 0);
              if (!r) {
                ADD_FAILURE() << r.message();
                if (++failures > 10) return;
              }
            }
}

TEST(GemvRealS, OptionCharactersAndScalars) {
  vt::Rng rng(304);
  for (char t : {'N', 'n', 'T', 't', 'C', 'c', 'Z'}) {
    EXPECT_TRUE(run_s({t, 9, 6, 9, 1, 1, 0, 0, 0, 0.5, 1.0}, rng));
    EXPECT_TRUE(run_s({t, 9, 6, 10, -2, 3, 4, 0, 8, 0.5, 1.0}, rng));
  }
  for (double alpha : {0.0, -0.0, 2.0})
    for (double beta : {0.0, 1.0, 3.0}) {
      EXPECT_TRUE(run_s({'N', 10, 9, 10, 1, 1, 0, 0, 4, alpha, beta}, rng));
      EXPECT_TRUE(run_s({'T', 10, 9, 10, 2, -1, 0, 0, 0, alpha, beta}, rng));
    }
  sgemv_fn* f = VEK_FN(vek_blas_qj_xsgemv);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const i64 m = 4, n = 3, zero = 0, one = 1;
  // Empty problems and alpha = 0 with beta = 1 read nothing.
  for (float beta : {0.0f, 5.0f}) {
    const float alpha = 1.0f;
    f("N", &zero, &n, &alpha, nullptr, &m, nullptr, &one, &beta, nullptr, &one, 1);
    f("T", &m, &zero, &alpha, nullptr, &m, nullptr, &one, &beta, nullptr, &one, 1);
  }
  {
    const float alpha = -0.0f, beta = 1.0f;
    f("T", &m, &n, &alpha, nullptr, &m, nullptr, &one, &beta, nullptr, &one, 1);
  }
  // alpha = 0, beta = 0: zeros over NaN, A and x unread.
  {
    const float alpha = 0.0f, beta = 0.0f;
    std::vector<float> y(4, nan);
    f("N", &m, &n, &alpha, nullptr, &m, nullptr, &one, &beta, y.data(), &one, 1);
    for (float v : y) EXPECT_BITEQ(v, 0.0f);
  }
  // beta = 0 with NaN in y: as if y held zeros.
  for (char t : {'N', 'T'}) {
    const auto a = random_values<float>(rng, 12);
    const auto x = random_values<float>(rng, 4);
    const float alpha = 1.5f, beta = 0.0f;
    const std::size_t leny = notrans(t) ? 4 : 3;
    std::vector<float> yn(leny, nan), yz(leny, 0.0f);
    f(&t, &m, &n, &alpha, a.data(), &m, x.data(), &one, &beta, yn.data(), &one, 1);
    f(&t, &m, &n, &alpha, a.data(), &m, x.data(), &one, &beta, yz.data(), &one, 1);
    EXPECT_EQ(first_difference(yn, yz), -1) << t;
  }
}

// The worked examples of the nests.
TEST(GemvRealS, WorkedOrders) {
  sgemv_fn* f = VEK_FN(vek_blas_qj_xsgemv);
  const i64 one = 1;
  // T2, incx = 3, one column, m = 12: rows 1..8 go into the eight partial sums, then rows 11, 10
  // and 9 are added in that order: 2^25 + 1.5 + 1.5 stays 2^25, where 1.5 + 1.5 + 2^25 would give
  // 2^25 + 4.
  {
    const i64 m = 12, n = 1, lda = 12, incx = 3;
    std::vector<float> a(12, 0.0f), x(std::size_t(span(m, incx)), 1.0f);
    a[9] = 1.5f;
    a[10] = 1.5f;
    a[11] = 33554432.0f;
    float y = 0.0f;
    const float alpha = 1.0f, beta = 1.0f;
    f("T", &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, &y, &one, 1);
    EXPECT_BITEQ(y, 33554432.0f);
  }
  // m = 1, op(A) = A^T: y[j] = alpha*(a[j*lda]*x[0]) + y[j], unit and strided.
  for (i64 incx : {1, 2}) {
    const i64 m = 1, n = 7, lda = 2;
    vt::Rng rng(305);
    const auto a = random_values<float>(rng, 14);
    const auto y0 = random_values<float>(rng, 7);
    std::vector<float> x = {0.375f, 9.0f};
    std::vector<float> y = y0;
    const float alpha = 1.75f, beta = 1.0f;
    f("T", &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &one, 1);
    for (i64 j = 0; j < n; ++j)
      EXPECT_BITEQ(y[std::size_t(j)], alpha * (a[std::size_t(j * lda)] * 0.375f) + y0[std::size_t(j)]);
  }
  // A1, 8-column step, y 4 bytes past 16 (three peel rows): a peel row sums columns 4..7 apart
  // before adding them, a vector row adds them one at a time. Columns 0..3 give 2^24, columns 4..7
  // give 1 each: peel 2^24 + (1+1+1+1) = 2^24 + 4; vector 2^24 + 1 + 1 + 1 + 1 = 2^24.
  {
    const i64 m = 12, n = 8, lda = 12;
    std::vector<float> a(std::size_t(m * n), 0.0f), x(8, 1.0f);
    for (i64 i = 0; i < m; ++i) {
      a[std::size_t(i)] = 16777216.0f;
      for (i64 c = 4; c < 8; ++c) a[std::size_t(i + c * lda)] = 1.0f;
    }
    vt::Guarded<float> y(std::size_t(m), 4);
    y.assign(std::vector<float>(std::size_t(m), 0.0f));
    const float alpha = 1.0f, beta = 1.0f;
    f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, y.data(), &one, 1);
    const auto got = y.values();
    for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(got[std::size_t(i)], i < 3 ? 16777220.0f : 16777216.0f) << "row " << i;
    // y 2 bytes off a multiple of 4: every row one at a time in the plain chain.
    vt::Guarded<float> y2(std::size_t(m), 2);
    y2.assign(std::vector<float>(std::size_t(m), 0.0f));
    f("N", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, y2.data(), &one, 1);
    for (float v : y2.values()) EXPECT_BITEQ(v, 16777216.0f);
  }
  // T1 4-column step: lane 0 starts from the row-0 product; lanes are combined as
  // (lane 0 + lane 2) + (lane 1 + lane 3). Lanes 0 and 2 cancel, lane 1 carries 1.
  {
    const i64 m = 5, n = 4, lda = 8;  // rows 1..4 form one block when row 1 of column 3 is aligned
    vt::Guarded<float> a(std::size_t(matrix_elems(m, n, lda)), 12);  // row 1 of column 3 at 16*k
    std::vector<float> av(a.size(), 0.0f);
    for (i64 c = 0; c < 4; ++c) {
      av[std::size_t(c * lda)] = 16777216.0f;      // row 0 -> lane 0
      av[std::size_t(1 + c * lda)] = 1.0f;          // lane 0
      av[std::size_t(2 + c * lda)] = 1.0f;          // lane 1
      av[std::size_t(3 + c * lda)] = -16777216.0f;  // lane 2
    }
    a.assign(av);
    std::vector<float> x(5, 1.0f), y(4, 0.0f);
    const float alpha = 1.0f, beta = 1.0f;
    f("T", &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, y.data(), &one, 1);
    // lane 0 = 2^24 + 1 = 2^24 (rounded), lane 2 = -2^24, lane 1 = 1: (0) + (1) = 1.
    for (float v : y) EXPECT_BITEQ(v, 1.0f);
  }
}

// Both nests with unit increments, A, x and y flush against inaccessible pages.
TEST(GemvRealS, LoadsStayInsideTheOperands) {
  sgemv_fn* f = VEK_FN(vek_blas_qj_xsgemv);
  vt::Rng rng(306);
  int failures = 0;
  for (char t : {'N', 'T'})
    for (bool tail : {false, true})
      for (i64 m = 1; m <= 21; ++m)
        for (i64 n : {1, 2, 3, 4, 5, 8, 9})
          for (i64 extra : {0, 1, 2, 3}) {
            const i64 lda = m + extra, one = 1;
            const i64 lenx = notrans(t) ? n : m, leny = notrans(t) ? m : n;
            const std::size_t slack = tail ? std::size_t(4 * ((m + extra) % 4)) : std::size_t(8 * (m % 2));
            Fenced<float> a(std::size_t(matrix_elems(m, n, lda)), tail, slack), x(std::size_t(lenx), tail, slack),
                y(std::size_t(leny), !tail, tail ? 0 : slack);
            const auto av = random_values<float>(rng, matrix_elems(m, n, lda));
            const auto xv = random_values<float>(rng, lenx);
            const auto y0 = random_values<float>(rng, leny);
            a.assign(av);
            a.poison_padding(m, n, lda);
            x.assign(xv);
            y.assign(y0);
            const float alpha = 0.5f, beta = 1.0f;
            f(&t, &m, &n, &alpha, a.data(), &lda, x.data(), &one, &beta, y.data(), &one, 1);
            std::vector<float> want = y0;
            model_sgemv(t, m, n, alpha, av, lda, xv, 1, beta, want, 1,
                        Addrs{addr_of(a.data()), addr_of(x.data()), addr_of(y.data())});
            if (first_difference(y.values(), want) >= 0) {
              ADD_FAILURE() << "fenced " << t << " m=" << m << " n=" << n << " lda=" << lda;
              if (++failures > 5) return;
            }
          }
}

// The double driver's paths with the operands fenced as well.
TEST(GemvRealDDriver, LoadsStayInsideTheOperands) {
  dgemv_fn* f = VEK_FN(vek_blas_qj_xdgemv);
  vt::Rng rng(210);
  int failures = 0;
  for (char t : {'N', 'T'})
    for (bool tail : {false, true})
      for (i64 m : {1, 2, 3, 9, 17, 18})
        for (i64 n : {1, 3, 4, 6})
          for (i64 incx : {1, -2})
            for (i64 incy : {1, 3}) {
              const i64 lda = m + (n % 2);
              const i64 lenx = notrans(t) ? n : m, leny = notrans(t) ? m : n;
              const std::size_t slack = (m + n) % 2 ? 8 : 0;
              Fenced<double> a(std::size_t(matrix_elems(m, n, lda)), tail, slack),
                  x(std::size_t(span(lenx, incx)), tail, slack), y(std::size_t(span(leny, incy)), tail, slack);
              const auto av = random_values<double>(rng, matrix_elems(m, n, lda));
              const auto xv = random_values<double>(rng, span(lenx, incx));
              const auto y0 = random_values<double>(rng, span(leny, incy));
              a.assign(av);
              a.poison_padding(m, n, lda);
              x.assign(xv);
              y.assign(y0);
              const double alpha = 0.5, beta = 2.0;
              f(&t, &m, &n, &alpha, a.data(), &lda, x.data(), &incx, &beta, y.data(), &incy, 1);
              std::vector<double> want = y0;
              model_dgemv(t, m, n, alpha, av, lda, xv, incx, beta, want, incy,
                          Addrs{addr_of(a.data()), addr_of(x.data()), addr_of(y.data())});
              if (first_difference(y.values(), want) >= 0) {
                ADD_FAILURE() << "fenced " << t << " m=" << m << " n=" << n << " incx=" << incx << " incy=" << incy;
                if (++failures > 5) return;
              }
            }
}

}  // namespace
