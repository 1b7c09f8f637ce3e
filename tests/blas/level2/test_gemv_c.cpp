// The single-complex gemv: the driver and its six register kernels.
//
// Every result is compared bit for bit with a plain scalar model of the order of operations:
//   - op(A) = A, every kernel and every driver path: y_i + A(i,0)*t_0 + A(i,1)*t_1 + ... added left
//     to right, t_j = x_j*alpha;
//   - transpose kernels: per column eight real sums, a leading half (the peeled row and the rows
//     i >= p with i - p even) and a trailing half (i - p odd), p = 1 when the block starts 8 bytes
//     past a multiple of 16; each half reduced to (Srr - Sii, Sir + Sri), for A^H (Srr + Sii,
//     Sri - Sir); the halves added; alpha applied; added into y;
//   - the driver's blocked copy path for the transposes: the kernel model per row chunk of 1000;
//   - the driver's element-misaligned path for the transposes: two complex partial sums (peeled
//     element and even distances, odd distances), 8 elements per step, then the rest in order;
//   - the beta step: zeros without reading, else y*beta.
// The sweeps cover the byte offsets of A, x and y (0 and 8 past 16, and the element-misaligned 4
// and 12), increments 1, -1, 2, -3 and 0 for x, both parities of lda, and lengths across every row
// step and column group. The 64-bit-integer reference BLAS checks the driver within a rounding
// bound. Under AddressSanitizer the bytes around every array and the rows between m and lda of
// every column of A are poisoned, so a read outside the block's elements is reported.
#include <sanitizer/asan_interface.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/gemv_c.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;
using c8 = vek_complex8;
using kernel_fn = decltype(vek_blas_qj_cgemv_n_even);
using driver_fn = decltype(vek_blas_qj_xcgemv);

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- scalar arithmetic of the model ----
c8 cmul(c8 p, c8 q) { return c8{p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }
c8 cadd(c8 a, c8 b) { return c8{a.re + b.re, a.im + b.im}; }
bool is_zero(c8 v) { return v.re == 0 && v.im == 0; }
bool is_one(c8 v) { return v.re == 1 && v.im == 0; }
// Bit for bit, except that any NaN matches any NaN (which operand's payload survives an operation
// is the processor's choice, not part of the order of operations).
bool same_part(float a, float b) { return vt::same_bits(a, b) || (std::isnan(a) && std::isnan(b)); }
bool same(c8 a, c8 b) { return same_part(a.re, b.re) && same_part(a.im, b.im); }
std::string str(c8 v) { return vt::hex(v); }

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
bool on8(const void* p) { return addr(p) % 8 == 0; }

// Position of logical element k of a strided vector of len elements.
i64 pos(i64 k, i64 len, i64 inc) { return inc >= 0 ? k * inc : (k - (len - 1)) * inc; }
// Elements spanned by a strided vector (at least one, so that every buffer exists).
size_t span(i64 len, i64 inc) { return len <= 0 ? 1 : size_t(1 + (len - 1) * (inc < 0 ? -inc : inc)); }

// Values of mixed magnitudes, so that a different grouping of the additions shows in the bits.
c8 draw(vt::Rng& rng) {
  auto part = [&] { return float(std::ldexp(rng.uniform(-1.0, 1.0), int(rng.uniform(-6.0, 6.99)))); };
  const float re = part();
  return c8{re, part()};
}

// ---- guarded arrays ----
// An array placed offset bytes past a 64-byte boundary; under AddressSanitizer the 64 bytes on
// either side, and any element ranges named by poison(), are unaddressable while a kernel runs.
class Buf {
 public:
  Buf(size_t count, size_t offset) : g_(count, offset) { drop(); }
  // Filled with values of mixed magnitudes.
  Buf(size_t count, size_t offset, vt::Rng& rng) : Buf(count, offset) {
    std::vector<c8> v(count);
    for (auto& e : v) e = draw(rng);
    assign(v);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  ~Buf() { lift(); }

  c8* data() { return g_.data(); }
  const c8* data() const { return g_.data(); }
  size_t size() const { return g_.size(); }
  c8& operator[](size_t k) { return g_.data()[k]; }
  c8 operator[](size_t k) const { return g_.data()[k]; }

  // Marks count elements from first as outside the operand (their values stay as they are).
  void poison(size_t first, size_t count) {
    lift();
    gaps_.push_back({first, count});
    drop();
  }
  std::vector<c8> values() const {
    lift();
    std::vector<c8> v = g_.values();
    drop();
    return v;
  }
  void assign(const std::vector<c8>& v) {
    lift();
    g_.assign(v);
    drop();
  }
  bool canaries_intact() const {
    lift();
    const bool ok = g_.canaries_intact();
    drop();
    return ok;
  }

 private:
  static constexpr size_t kFence = 64;
  void regions(bool on) const {
    const char* b = reinterpret_cast<const char*>(g_.data());
    const char* e = b + g_.size() * sizeof(c8);
    if (on) {
      ASAN_POISON_MEMORY_REGION(b - kFence, kFence);
      ASAN_POISON_MEMORY_REGION(e, kFence);
      for (const auto& g : gaps_) ASAN_POISON_MEMORY_REGION(b + g.first * sizeof(c8), g.count * sizeof(c8));
    } else {
      ASAN_UNPOISON_MEMORY_REGION(b - kFence, kFence);
      ASAN_UNPOISON_MEMORY_REGION(e, kFence);
      for (const auto& g : gaps_) ASAN_UNPOISON_MEMORY_REGION(b + g.first * sizeof(c8), g.count * sizeof(c8));
    }
  }
  void drop() const { regions(true); }
  void lift() const { regions(false); }
  struct gap {
    size_t first, count;
  };
  vt::Guarded<c8> g_;
  std::vector<gap> gaps_;
};

// An m-by-n matrix with leading dimension lda: the last column ends the array; the rows between
// m and lda hold NaN (a kernel that used them would spread it) and, where the elements lie at
// multiples of 8 bytes (whole sanitizer granules), are poisoned as well.
struct Matrix {
  i64 m, n, lda;
  Buf buf;
  static size_t count(i64 m, i64 n, i64 lda) { return (m <= 0 || n <= 0) ? 1 : size_t(lda * (n - 1) + m); }
  Matrix(i64 m_, i64 n_, i64 lda_, size_t offset, vt::Rng& rng)
      : m(m_), n(n_), lda(lda_), buf(count(m_, n_, lda_), offset) {
    std::vector<c8> v(buf.size(), c8{kNaN, kNaN});
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) v[size_t(i + j * lda)] = draw(rng);
    buf.assign(v);
    if (offset % 8 == 0)
      for (i64 j = 0; j + 1 < n; ++j)
        if (lda > m) buf.poison(size_t(j * lda + m), size_t(lda - m));
  }
  c8 at(i64 i, i64 j) const { return buf[size_t(i + j * lda)]; }
  void set(i64 i, i64 j, c8 v) {
    std::vector<c8> all = buf.values();
    all[size_t(i + j * lda)] = v;
    buf.assign(all);
  }
  const c8* ptr(i64 i, i64 j) const { return buf.data() + (i + j * lda); }
};

// ---- models ----
using Op = vt::op;

// y (unit stride, m elements) += alpha*A*x for the block at A(0, 0): the column order.
void model_n(const Matrix& A, i64 i0, i64 j0, i64 m, i64 n, c8 alpha, const std::vector<c8>& x, std::vector<c8>& y) {
  for (i64 j = 0; j < n; ++j) {
    const c8 t = cmul(x[size_t(j)], alpha);
    for (i64 i = 0; i < m; ++i) y[size_t(i)] = cadd(y[size_t(i)], cmul(A.at(i0 + i, j0 + j), t));
  }
}

// The transpose kernels on the m-by-n block at A(i0, j0): y[j] += alpha*s_j with the two halves.
void model_t_kernel(const Matrix& A, i64 i0, i64 j0, i64 m, i64 n, c8 alpha, bool conj, const std::vector<c8>& x,
                    std::vector<c8>& y) {
  const int p = addr(A.ptr(i0, j0)) % 16 != 0 ? 1 : 0;
  for (i64 j = 0; j < n; ++j) {
    float rr[2] = {0, 0}, ir[2] = {0, 0}, ri[2] = {0, 0}, ii[2] = {0, 0};
    for (i64 i = 0; i < m; ++i) {
      const int h = i < p ? 0 : int((i - p) % 2);
      const c8 a = A.at(i0 + i, j0 + j), xv = x[size_t(i)];
      rr[h] += a.re * xv.re;
      ir[h] += a.im * xv.re;
      ri[h] += a.re * xv.im;
      ii[h] += a.im * xv.im;
    }
    c8 u[2];
    for (int h = 0; h < 2; ++h) u[h] = conj ? c8{rr[h] + ii[h], ri[h] - ir[h]} : c8{rr[h] - ii[h], ir[h] + ri[h]};
    const c8 s = cadd(u[0], u[1]);
    y[size_t(j)] = cadd(y[size_t(j)], cmul(s, alpha));
  }
}

// The element-misaligned path's column sums for the transposes (strided x and y as given).
void model_t_misaligned(const Matrix& A, i64 m, i64 n, c8 alpha, bool conj, const std::vector<c8>& x, i64 incx,
                        std::vector<c8>& y) {
  auto prod = [&](i64 i, i64 j) {
    const c8 a = A.at(i, j), xv = x[size_t(i)];
    return conj ? c8{a.re * xv.re + a.im * xv.im, a.re * xv.im - a.im * xv.re} : cmul(a, xv);
  };
  for (i64 j = 0; j < n; ++j) {
    const c8* col = A.ptr(0, j);
    const i64 peel = addr(col) % 16 == 8 ? 1 : 0;
    c8 s{0, 0};
    i64 i = 0;
    if (incx != 0 && on8(col) && m >= 8 + peel) {
      c8 s0{0, 0}, s1{0, 0};
      if (peel) s0 = cadd(s0, prod(i++, j));
      for (; m - i >= 8; i += 8)
        for (i64 q = 0; q < 8; ++q) {
          c8& part = q % 2 == 0 ? s0 : s1;
          part = cadd(part, prod(i + q, j));
        }
      s = cadd(s0, s1);
    }
    for (; i < m; ++i) s = cadd(s, prod(i, j));
    y[size_t(j)] = cadd(y[size_t(j)], cmul(alpha, s));
  }
}

// One call of the driver, as a description.
struct Call {
  char trans;
  i64 m, n, lda, incx, incy;
  size_t oa, ox, oy;  // byte offsets of A, x and y past a 64-byte boundary
  c8 alpha, beta;
  std::string str() const {
    return std::string("trans=") + trans + " m=" + std::to_string(m) + " n=" + std::to_string(n) +
           " lda=" + std::to_string(lda) + " incx=" + std::to_string(incx) + " incy=" + std::to_string(incy) +
           " A+" + std::to_string(oa) + " x+" + std::to_string(ox) + " y+" + std::to_string(oy) + " alpha=" +
           str_c(alpha) + " beta=" + str_c(beta);
  }
  static std::string str_c(c8 v) { return "(" + std::to_string(v.re) + "," + std::to_string(v.im) + ")"; }
  i64 lenx() const { return vt::op_of(trans) == Op::n ? n : m; }
  i64 leny() const { return vt::op_of(trans) == Op::n ? m : n; }
};

// The driver's whole result on the array of y, from the arrays as they lie in memory.
std::vector<c8> model_driver(const Call& C, const Matrix& A, const Buf& X, const Buf& Y) {
  std::vector<c8> out = Y.values();
  if (C.m == 0 || C.n == 0 || (is_zero(C.alpha) && is_one(C.beta))) return out;
  const Op o = vt::op_of(C.trans);
  const i64 lenx = C.lenx(), leny = C.leny();
  auto yat = [&](i64 k) -> c8& { return out[size_t(pos(k, leny, C.incy))]; };
  if (!is_one(C.beta))
    for (i64 k = 0; k < leny; ++k) yat(k) = is_zero(C.beta) ? c8{0, 0} : cmul(yat(k), C.beta);
  if (is_zero(C.alpha)) return out;

  std::vector<c8> x(static_cast<size_t>(lenx)), y(static_cast<size_t>(leny));
  for (i64 k = 0; k < lenx; ++k) x[size_t(k)] = X[size_t(pos(k, lenx, C.incx))];
  for (i64 k = 0; k < leny; ++k) y[size_t(k)] = yat(k);

  const bool aligned = on8(A.buf.data()) && on8(X.data()) && on8(Y.data());
  if (o == Op::n) {
    model_n(A, 0, 0, C.m, C.n, C.alpha, x, y);
  } else if (!aligned) {
    model_t_misaligned(A, C.m, C.n, C.alpha, o == Op::c, x, C.incx, y);
  } else {
    // Direct path: one block; blocked copy path: row chunks of 1000 (column blocks of 128 keep
    // every column's arithmetic, and the chunks start at multiples of 16 bytes from A).
    const bool direct = C.incx == 1 && C.incy == 1;
    const i64 chunk = direct ? C.m : 1000;
    for (i64 i0 = 0; i0 < C.m; i0 += chunk) {
      const i64 mb = std::min(chunk, C.m - i0);
      std::vector<c8> xc(x.begin() + i0, x.begin() + i0 + mb);
      model_t_kernel(A, i0, 0, mb, C.n, C.alpha, o == Op::c, xc, y);
    }
  }
  for (i64 k = 0; k < leny; ++k) yat(k) = y[size_t(k)];
  return out;
}

// Reference result within a rounding bound: |ours - ref| <= tol * (|alpha| sum |A||x| + |beta||y|).
::testing::AssertionResult near_reference(const Call& C, const Matrix& A, const Buf& X, const std::vector<c8>& y_in,
                                          const std::vector<c8>& got) {
  static driver_fn* ref = oracle::get<driver_fn>(oracle::lib::ref64, "cgemv_");
  Buf R(y_in.size(), 0);
  R.assign(y_in);
  std::vector<c8> a_copy = A.buf.values(), x_copy = X.values();  // the reference reads plain arrays
  const Op o = vt::op_of(C.trans);
  const char tr = o == Op::n ? 'N' : o == Op::t ? 'T' : 'C';  // the reference knows only these
  ref(&tr, &C.m, &C.n, &C.alpha, a_copy.data(), &C.lda, x_copy.data(), &C.incx, &C.beta, R.data(), &C.incy, 1);
  const std::vector<c8> want = R.values();
  const i64 lenx = C.lenx(), leny = C.leny();
  auto mag = [](c8 v) { return std::fabs(double(v.re)) + std::fabs(double(v.im)); };
  for (i64 k = 0; k < leny; ++k) {
    const size_t at = size_t(pos(k, leny, C.incy));
    double bound = mag(C.beta) * mag(y_in[at]);
    for (i64 l = 0; l < lenx; ++l) {
      const c8 a = o == Op::n ? a_copy[size_t(k + l * C.lda)] : a_copy[size_t(l + k * C.lda)];
      bound += mag(C.alpha) * mag(a) * mag(x_copy[size_t(pos(l, lenx, C.incx))]);
    }
    const double tol = double(4 * lenx + 16) * std::numeric_limits<float>::epsilon() * bound + 1e-30;
    const double dr = std::fabs(double(got[at].re) - double(want[at].re));
    const double di = std::fabs(double(got[at].im) - double(want[at].im));
    auto ok = [&](float g, float w, double d) { return (std::isnan(g) && std::isnan(w)) || d <= tol; };
    if (!(ok(got[at].re, want[at].re, dr) && ok(got[at].im, want[at].im, di)))
      return ::testing::AssertionFailure() << C.str() << ": y[" << k << "] = " << str(got[at]) << ", reference "
                                           << str(want[at]) << ", bound " << tol;
  }
  return ::testing::AssertionSuccess();
}

// Runs one call on fresh data; checks the model bit for bit, A and x unchanged, nothing outside y
// written, and (when the increments are valid for the reference) the reference within its bound.
void check_call(const Call& C, uint64_t seed, bool nan_y = false) {
  SCOPED_TRACE(C.str());
  vt::Rng rng(seed);
  Matrix A(C.m, C.n, C.lda, C.oa, rng);
  Buf X(span(C.lenx(), C.incx), C.ox, rng);
  Buf Y(span(C.leny(), C.incy), C.oy, rng);
  if (nan_y) Y.assign(std::vector<c8>(Y.size(), c8{kNaN, -kNaN}));
  const std::vector<c8> a_in = A.buf.values(), x_in = X.values(), y_in = Y.values();
  const std::vector<c8> want = model_driver(C, A, X, Y);

  static driver_fn* gemv = VEK_FN(vek_blas_qj_xcgemv);
  gemv(&C.trans, &C.m, &C.n, &C.alpha, A.buf.data(), &C.lda, X.data(), &C.incx, &C.beta, Y.data(), &C.incy, 1);

  ASSERT_TRUE(Y.canaries_intact()) << "written outside y";
  ASSERT_TRUE(A.buf.canaries_intact() && X.canaries_intact()) << "written outside A or x";
  const std::vector<c8> got = Y.values();
  for (size_t k = 0; k < got.size(); ++k)
    ASSERT_TRUE(same(got[k], want[k])) << "y array element " << k << ": " << str(got[k]) << ", model " << str(want[k]);
  const std::vector<c8> a_out = A.buf.values(), x_out = X.values();
  ASSERT_EQ(0, std::memcmp(a_out.data(), a_in.data(), a_in.size() * sizeof(c8))) << "A changed";
  ASSERT_EQ(0, std::memcmp(x_out.data(), x_in.data(), x_in.size() * sizeof(c8))) << "x changed";
  if (C.incx != 0 && C.incy != 0 && !nan_y) ASSERT_TRUE(near_reference(C, A, X, y_in, got));
}

const c8 kAlpha{0.75f, -1.25f};
const c8 kBeta{-0.5f, 0.375f};

// =====================================================================================
// Register kernels, called directly
// =====================================================================================

struct KernelCase {
  const char* name;
  kernel_fn* fn;
  Op op;
  bool odd;
};

std::vector<KernelCase> kernels() {
  return {
      {"n_even", VEK_FN(vek_blas_qj_cgemv_n_even), Op::n, false},
      {"n_odd", VEK_FN(vek_blas_qj_cgemv_n_odd), Op::n, true},
      {"t_even", VEK_FN(vek_blas_qj_cgemv_t_even), Op::t, false},
      {"t_odd", VEK_FN(vek_blas_qj_cgemv_t_odd), Op::t, true},
      {"c_even", VEK_FN(vek_blas_qj_cgemv_c_even), Op::c, false},
      {"c_odd", VEK_FN(vek_blas_qj_cgemv_c_odd), Op::c, true},
  };
}

// One kernel call on fresh data, checked against its model bit for bit.
void check_kernel(const KernelCase& K, i64 m, i64 n, i64 lda, size_t oa, size_t ox, size_t oy, uint64_t seed) {
  SCOPED_TRACE(std::string(K.name) + " m=" + std::to_string(m) + " n=" + std::to_string(n) + " lda=" +
               std::to_string(lda) + " A+" + std::to_string(oa) + " x+" + std::to_string(ox) +
               " y+" + std::to_string(oy));
  vt::Rng rng(seed);
  Matrix A(m, n, lda, oa, rng);
  const i64 lx = K.op == Op::n ? n : m, ly = K.op == Op::n ? m : n;
  Buf X(span(lx, 1), ox, rng);
  Buf Y(span(ly, 1), oy, rng);
  std::vector<c8> x = X.values(), y = Y.values();
  x.resize(size_t(lx));
  if (K.op == Op::n) model_n(A, 0, 0, m, n, kAlpha, x, y);
  else model_t_kernel(A, 0, 0, m, n, kAlpha, K.op == Op::c, x, y);

  K.fn(&m, &n, &kAlpha, A.buf.data(), &lda, X.data(), Y.data());
  ASSERT_TRUE(Y.canaries_intact()) << "written outside y";
  const std::vector<c8> got = Y.values();
  for (size_t k = 0; k < got.size(); ++k)
    ASSERT_TRUE(same(got[k], y[k])) << "y[" << k << "] = " << str(got[k]) << ", model " << str(y[k]);
}

// Rows across every step boundary (8, 4, 2, 1, with and without the peel), columns across every
// group combination (1; 2; 2+1; 4; 4+1; 4+2; 4+2+1; 4+4+1), both alignment classes of A, x and y,
// and two leading dimensions of the member's parity.
TEST(GemvCKernels, MatchTheirModelsBitForBit) {
  uint64_t seed = 1;
  const std::vector<i64> ms = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 33};
  for (const KernelCase& K : kernels())
    for (i64 m : ms)
      for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        for (i64 extra : {0, 2})
          for (size_t oa : {0, 8})
            for (size_t ox : {0, 8})
              for (size_t oy : {0, 8}) {
                i64 lda = m + extra;
                if ((lda % 2 != 0) != K.odd) ++lda;
                check_kernel(K, m, n, lda, oa, ox, oy, seed++);
                if (HasFatalFailure()) return;
              }
}

// A longer block exercises several 8-row steps and prefetches (which may point past the block).
TEST(GemvCKernels, LongColumns) {
  uint64_t seed = 7000;
  for (const KernelCase& K : kernels())
    for (i64 m : {61, 200})
      for (size_t oa : {0, 8})
        for (size_t oy : {0, 8}) {
          const i64 lda = (m % 2 != 0) == K.odd ? m : m + 1;
          check_kernel(K, m, 11, lda, oa, 8 - oy, oy, seed++);
          if (HasFatalFailure()) return;
        }
}

// The worked example: rows 0 and 2 share the leading half when A is 16-byte aligned, so
// Srr = 2^24 + 1 rounds to 2^24; with A 8 bytes off, row 2 is alone in the trailing half. The
// placement of x and y and the lda parity (with the matching member) do not change the value.
TEST(GemvCKernels, TransposeHalvesFollowThePeel) {
  const float big = 16777216.0f;  // 2^24
  for (bool odd : {false, true})
    for (size_t oa : {0, 8})
      for (size_t ox : {0, 8})
        for (size_t oy : {0, 8}) {
          SCOPED_TRACE("odd=" + std::to_string(odd) + " A+" + std::to_string(oa) + " x+" + std::to_string(ox) +
                       " y+" + std::to_string(oy));
          const i64 m = 3, n = 1, lda = odd ? 3 : 4;
          Buf A(size_t(lda * (n - 1) + m), oa), X(3, ox), Y(1, oy);
          A.assign({{big, big}, {0, 0}, {1, 0}});
          X.assign({{1, 1}, {0, 0}, {1, 0}});
          Y.assign({{0, 0}});
          const c8 one{1, 0};
          auto t = odd ? VEK_FN(vek_blas_qj_cgemv_t_odd) : VEK_FN(vek_blas_qj_cgemv_t_even);
          t(&m, &n, &one, A.data(), &lda, X.data(), Y.data());
          const c8 want = oa == 0 ? c8{0, 2 * big} : c8{1, 2 * big};
          EXPECT_TRUE(same(Y[0], want)) << str(Y[0]) << " want " << str(want);
        }
}

TEST(GemvCKernels, ConjugateNegatesTheImaginaryPart) {
  const i64 one_i = 1;
  const c8 one{1, 0};
  for (const KernelCase& K : kernels()) {
    if (K.op == Op::n) continue;
    Buf A(1, 0), X(1, 0), Y(1, 0);
    A.assign({{0, 1}});
    X.assign({{1, 0}});
    Y.assign({{0, 0}});
    K.fn(&one_i, &one_i, &one, A.data(), &one_i, X.data(), Y.data());
    const c8 want = K.op == Op::t ? c8{0, 1} : c8{0, -1};
    EXPECT_TRUE(same(Y[0], want)) << K.name << ": " << str(Y[0]);
  }
}

// With a real A the conjugate changes nothing: the t and c members agree bit for bit.
TEST(GemvCKernels, RealMatrixGivesEqualTransposes) {
  vt::Rng rng(99);
  for (bool odd : {false, true}) {
    const i64 m = 21, n = 7, lda = odd ? 23 : 22;
    Matrix A(m, n, lda, 8, rng);
    std::vector<c8> v = A.buf.values();
    for (auto& e : v) e.im = 0;
    A.buf.assign(v);
    Buf X(size_t(m), 0, rng);
    Buf Yt(size_t(n), 8, rng);
    Buf Yc(size_t(n), 8);
    Yc.assign(Yt.values());
    auto t = odd ? VEK_FN(vek_blas_qj_cgemv_t_odd) : VEK_FN(vek_blas_qj_cgemv_t_even);
    auto c = odd ? VEK_FN(vek_blas_qj_cgemv_c_odd) : VEK_FN(vek_blas_qj_cgemv_c_even);
    t(&m, &n, &kAlpha, A.buf.data(), &lda, X.data(), Yt.data());
    c(&m, &n, &kAlpha, A.buf.data(), &lda, X.data(), Yc.data());
    for (i64 j = 0; j < n; ++j) EXPECT_TRUE(same(Yt[size_t(j)], Yc[size_t(j)])) << "odd=" << odd << " j=" << j;
  }
}

// No column or row is skipped: an infinity in A reaches y through a zero element of x, and n = 0
// leaves y alone.
TEST(GemvCKernels, NonFiniteValuesPropagateAndEmptyBlocksDoNothing) {
  for (const KernelCase& K : kernels()) {
    vt::Rng rng(5);
    const i64 m = 9, n = 5, lda = K.odd ? 9 : 10;
    Matrix A(m, n, lda, 0, rng);
    A.set(4, 3, c8{kInf, 0});
    const i64 lx = K.op == Op::n ? n : m, ly = K.op == Op::n ? m : n;
    Buf X(size_t(lx), 0, rng), Y(size_t(ly), 0, rng);
    std::vector<c8> xv = X.values();
    xv[size_t(K.op == Op::n ? 3 : 4)] = c8{0, 0};
    X.assign(xv);
    K.fn(&m, &n, &kAlpha, A.buf.data(), &lda, X.data(), Y.data());
    const c8 hit = Y[size_t(K.op == Op::n ? 4 : 3)];
    EXPECT_TRUE(std::isnan(hit.re) || std::isnan(hit.im)) << K.name << ": " << str(hit);

    const i64 zero = 0;
    const std::vector<c8> before = Y.values();
    K.fn(&m, &zero, &kAlpha, A.buf.data(), &lda, X.data(), Y.data());
    const std::vector<c8> after = Y.values();
    EXPECT_EQ(0, std::memcmp(before.data(), after.data(), before.size() * sizeof(c8))) << K.name;
  }
}

// =====================================================================================
// Driver
// =====================================================================================

// Every path (direct, blocked copy, element-misaligned) for every operation letter, against the
// model, on shapes that cover the kernels' column groups and row steps.
TEST(GemvCDriver, PathsMatchModelsAndReference) {
  uint64_t seed = 100000;
  const char letters[] = {'N', 'n', 'T', 't', 'C', 'c', 'X'};
  struct Shape {
    i64 m, n;
  };
  const Shape shapes[] = {{9, 5}, {17, 7}, {2, 3}};
  for (char tr : letters)
    for (const Shape& s : shapes)
      for (i64 extra : {0, 1})
        for (i64 incx : {1, -1, 2, -3, 0})
          for (i64 incy : {1, -1, 3})
            for (size_t oa : {0, 8, 4})
              for (size_t ox : {0, 8, 12})
                for (size_t oy : {0, 8, 4}) {
                  const Call C{tr, s.m, s.n, s.m + extra, incx, incy, oa, ox, oy, kAlpha, kBeta};
                  check_call(C, seed++);
                  if (HasFatalFailure()) return;
                }
}

// The element-misaligned path's two partial sums: every column start class (A at 0, 8 or 4 past
// 16, odd lda alternating the columns) over lengths around 8 plus the peel.
TEST(GemvCDriver, MisalignedTransposeSums) {
  uint64_t seed = 300000;
  for (char tr : {'T', 'C'})
    for (i64 m : {1, 7, 8, 9, 10, 15, 16, 17, 18, 25, 40})
      for (i64 extra : {0, 1})
        for (size_t oa : {0, 8, 4, 12})
          for (i64 incx : {1, -2, 0}) {
            const Call C{tr, m, 4, m + extra, incx, 1, oa, 4, 8, kAlpha, kBeta};
            check_call(C, seed++);
            if (HasFatalFailure()) return;
          }
}

// Lengths across the beta step's contiguous thresholds (block fill above 12, 8 per step after a
// one-element peel), with the product and with beta = 0.
TEST(GemvCDriver, BetaStepLengths) {
  uint64_t seed = 400000;
  for (i64 m = 1; m <= 21; ++m)
    for (size_t oy : {0, 8, 4})
      for (c8 beta : {kBeta, c8{0, 0}, c8{-0.0f, 0}}) {
        const Call C{'N', m, 3, m, 1, 1, 0, 0, oy, kAlpha, beta};
        check_call(C, seed++);
        if (HasFatalFailure()) return;
      }
}

// Column blocks of 128 and row chunks of 1000: two column blocks, two row chunks, and a
// transpose whose y elements receive one alpha-scaled contribution per row chunk (three for
// m = 2500 through the blocked path, one on the direct path).
TEST(GemvCDriver, BlockAndChunkBoundaries) {
  uint64_t seed = 500000;
  const Call calls[] = {
      {'N', 5, 129, 5, 2, 1, 0, 0, 0, kAlpha, kBeta},
      {'T', 6, 129, 7, 1, -2, 8, 0, 0, kAlpha, kBeta},
      {'N', 1001, 3, 1001, 1, 3, 8, 0, 8, kAlpha, kBeta},
      {'C', 1001, 2, 1002, -1, 1, 0, 8, 0, kAlpha, kBeta},
      {'T', 2500, 3, 2500, 2, 1, 0, 0, 0, kAlpha, kBeta},
      {'T', 2500, 3, 2500, 1, 1, 0, 0, 0, kAlpha, kBeta},
      {'c', 2500, 2, 2501, 1, 1, 8, 8, 0, kAlpha, kBeta},
  };
  for (const Call& C : calls) {
    check_call(C, seed++);
    if (HasFatalFailure()) return;
  }
}

// The models of the direct and the blocked path differ on this data, so the test above tells the
// two transposes apart: the chunking is visible in the bits.
TEST(GemvCDriver, ChunkedTransposeDiffersFromOneBlock) {
  vt::Rng rng(77);
  const i64 m = 2500, n = 3;
  Matrix A(m, n, m, 0, rng);
  std::vector<c8> x(static_cast<size_t>(m));
  for (auto& e : x) e = draw(rng);
  std::vector<c8> one(static_cast<size_t>(n), c8{0, 0}), chunked = one;
  model_t_kernel(A, 0, 0, m, n, kAlpha, false, x, one);
  for (i64 i0 = 0; i0 < m; i0 += 1000) {
    const i64 mb = std::min<i64>(1000, m - i0);
    std::vector<c8> xc(x.begin() + i0, x.begin() + i0 + mb);
    model_t_kernel(A, i0, 0, mb, n, kAlpha, false, xc, chunked);
  }
  bool differ = false;
  for (i64 j = 0; j < n; ++j) differ = differ || !same(one[size_t(j)], chunked[size_t(j)]);
  EXPECT_TRUE(differ);
}

// Quick returns read nothing: m = 0, n = 0, and alpha = 0 (also -0.0) with beta = 1 (also
// (1, -0.0)) leave y alone with A and x absent; alpha = 0 with another beta only scales y, and
// with beta = 0 clears it (NaN and infinity included) without reading A or x.
TEST(GemvCDriver, QuickReturnsAndZeroAlpha) {
  static driver_fn* gemv = VEK_FN(vek_blas_qj_xcgemv);
  vt::Rng rng(3);
  const i64 four = 4, zero = 0, one = 1;
  for (char tr : {'N', 't', 'C'}) {
    Buf Y(4, 8, rng);
    std::vector<c8> yv = Y.values();
    yv[1] = c8{kNaN, 1};
    yv[2] = c8{kInf, -kInf};
    Y.assign(yv);
    auto untouched = [&](const char* what) {
      const std::vector<c8> now = Y.values();
      EXPECT_EQ(0, std::memcmp(now.data(), yv.data(), yv.size() * sizeof(c8))) << tr << ": " << what;
      EXPECT_TRUE(Y.canaries_intact());
    };
    gemv(&tr, &zero, &four, &kAlpha, nullptr, &one, nullptr, &one, &kBeta, Y.data(), &one, 1);
    untouched("m = 0");
    gemv(&tr, &four, &zero, &kAlpha, nullptr, &four, nullptr, &one, &kBeta, Y.data(), &one, 1);
    untouched("n = 0");
    for (c8 al : {c8{0, 0}, c8{-0.0f, 0}, c8{0, -0.0f}})
      for (c8 be : {c8{1, 0}, c8{1, -0.0f}}) {
        gemv(&tr, &four, &four, &al, nullptr, &four, nullptr, &one, &be, Y.data(), &one, 1);
        untouched("alpha = 0, beta = 1");
      }

    // alpha = 0, beta = 2i: y*beta and nothing else.
    const c8 al0{0, 0}, b2i{0, 2};
    gemv(&tr, &four, &four, &al0, nullptr, &four, nullptr, &one, &b2i, Y.data(), &one, 1);
    std::vector<c8> now = Y.values();
    for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(same(now[k], cmul(yv[k], b2i))) << tr << " k=" << k;

    // alpha = 0, beta = 0: exact +0.0 everywhere, for unit and strided y.
    for (i64 incy : {1, -1, 2}) {
      Buf Z(span(4, incy), 4);
      std::vector<c8> z(Z.size(), c8{kNaN, kInf});
      Z.assign(z);
      const c8 b0{0, 0};
      gemv(&tr, &four, &four, &al0, nullptr, &four, nullptr, &one, &b0, Z.data(), &incy, 1);
      const std::vector<c8> got = Z.values();
      for (i64 k = 0; k < 4; ++k) {
        const c8 e = got[size_t(pos(k, 4, incy))];
        EXPECT_TRUE(same(e, c8{0, 0})) << tr << " incy=" << incy << " k=" << k << ": " << str(e);
      }
      EXPECT_TRUE(Z.canaries_intact());
    }
  }
}

// Scalars with NaN parts count as neither zero nor one: a NaN alpha with beta = 1 is computed,
// and a NaN beta multiplies y. beta = 0 with NaN in y gives the product as if y held zeros.
TEST(GemvCDriver, SpecialScalars) {
  const c8 nan_alpha{kNaN, 0}, one_c{1, 0};
  check_call(Call{'N', 5, 3, 5, 1, 1, 0, 0, 0, nan_alpha, one_c}, 1);
  check_call(Call{'T', 5, 3, 5, 2, 1, 0, 0, 0, kAlpha, c8{0, kNaN}}, 2);
  const c8 b0{0, 0};
  for (char tr : {'N', 'T', 'C'})
    for (i64 incy : {1, -2})
      for (size_t oy : {0, 4}) check_call(Call{tr, 6, 5, 6, 1, incy, 0, 0, oy, kAlpha, b0}, 3, true);

  // beta = (1, -0.0) is one: no beta step, which would turn (inf, 0) into (inf, NaN).
  static driver_fn* gemv = VEK_FN(vek_blas_qj_xcgemv);
  for (char tr : {'N', 'T'}) {
    vt::Rng rng(6);
    const i64 m = 4, n = 4, one = 1;
    Matrix A(m, n, m, 0, rng);
    Buf X(size_t(n), 0, rng), Y(size_t(m), 0);
    Y.assign(std::vector<c8>(size_t(m), c8{kInf, 0}));
    const c8 b1{1, -0.0f};
    gemv(&tr, &m, &n, &kAlpha, A.buf.data(), &m, X.data(), &one, &b1, Y.data(), &one, 1);
    for (size_t k = 0; k < 4; ++k) EXPECT_FALSE(std::isnan(Y[k].im)) << tr << " k=" << k << ": " << str(Y[k]);
  }
}

// trans letters: only N/n are A, only T/t are A^T, everything else is A^H (compared with the
// models above through check_call); spot-check a few other characters here.
TEST(GemvCDriver, AnyOtherLetterIsTheConjugateTranspose) {
  uint64_t seed = 600000;
  for (char tr : {'C', 'c', 'H', 'x', '\0', ' '}) {
    check_call(Call{tr, 9, 5, 10, 1, 1, 0, 0, 0, kAlpha, kBeta}, seed);
    check_call(Call{tr, 9, 5, 10, 2, 1, 0, 0, 0, kAlpha, kBeta}, seed + 1);
    check_call(Call{tr, 9, 5, 10, 1, 1, 4, 0, 0, kAlpha, kBeta}, seed + 2);
  }
}

// A NaN in A reaches y even where the matching x element is zero, on every path.
TEST(GemvCDriver, NoColumnIsSkipped) {
  static driver_fn* gemv = VEK_FN(vek_blas_qj_xcgemv);
  for (char tr : {'N', 'T', 'C'})
    for (i64 incx : {1, 2})
      for (size_t oa : {0, 4}) {
        vt::Rng rng(8);
        const i64 m = 10, n = 6, lda = 11;
        Matrix A(m, n, lda, oa, rng);
        A.set(5, 2, c8{kNaN, 0});
        const Op o = vt::op_of(tr);
        const i64 lx = o == Op::n ? n : m, ly = o == Op::n ? m : n;
        Buf X(span(lx, incx), 0, rng), Y(size_t(ly), 0, rng);
        std::vector<c8> xv = X.values();
        xv[size_t(pos(o == Op::n ? 2 : 5, lx, incx))] = c8{0, 0};
        X.assign(xv);
        const i64 one = 1;
        gemv(&tr, &m, &n, &kAlpha, A.buf.data(), &lda, X.data(), &incx, &kBeta, Y.data(), &one, 1);
        const c8 hit = Y[size_t(o == Op::n ? 5 : 2)];
        EXPECT_TRUE(std::isnan(hit.re) || std::isnan(hit.im)) << tr << " incx=" << incx << " A+" << oa;
      }
}

// A negative increment walks from the highest address: the product equals that of the reversed
// vector with increment 1, for x and for y.
TEST(GemvCDriver, NegativeIncrementIsTheReversedVector) {
  static driver_fn* gemv = VEK_FN(vek_blas_qj_xcgemv);
  vt::Rng rng(21);
  const i64 m = 13, n = 6;
  Matrix A(m, n, m, 0, rng);
  Buf X(size_t(n), 0, rng), Xr(size_t(n), 0);
  Buf Y(size_t(m), 0, rng), Yr(size_t(m), 0);
  std::vector<c8> xv = X.values(), yv = Y.values();
  Xr.assign(std::vector<c8>(xv.rbegin(), xv.rend()));
  Yr.assign(std::vector<c8>(yv.rbegin(), yv.rend()));
  const i64 one = 1, minus = -1;
  const char tr = 'N';
  gemv(&tr, &m, &n, &kAlpha, A.buf.data(), &m, X.data(), &one, &kBeta, Y.data(), &one, 1);
  gemv(&tr, &m, &n, &kAlpha, A.buf.data(), &m, Xr.data(), &minus, &kBeta, Yr.data(), &minus, 1);
  const std::vector<c8> a = Y.values(), b = Yr.values();
  for (i64 i = 0; i < m; ++i) EXPECT_TRUE(same(a[size_t(i)], b[size_t(m - 1 - i)])) << i;
}

// The driver keeps its buffers on its stack: no block is taken from the core.
TEST(GemvCDriver, TakesNothingFromTheCore) {
  vt::NoLeakedBlocks no_leak;
  const int64_t before = vek_core_test_allocations();
  check_call(Call{'N', 40, 300, 41, 2, -3, 0, 8, 0, kAlpha, kBeta}, 11);
  check_call(Call{'T', 1200, 4, 1200, 3, 2, 8, 0, 8, kAlpha, kBeta}, 12);
  EXPECT_EQ(vek_core_test_allocations(), before);
}

}  // namespace
