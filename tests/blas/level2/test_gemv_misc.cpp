// Rank-1 updates, the two-product gemv (drivers, real kernels, complex complete routines) and the
// real-matrix-by-complex-vector gemv.
//
// Each routine is compared bit for bit with a plain scalar model of its promised order of
// operations, run on copies of the operands placed at the same byte offsets (so the level-1
// kernels that a routine hands its columns to, called by the model too, see the same alignments):
//   - ger: column factor alpha*y(j) (alpha*conj(y(j))), zero y(j) skips the column, unit incx
//     through the level-1 axpy, other incx element by element a + t*x;
//   - two-product kernels: the common peel of a, y1 and x2 (else the level-1 fallback), the lane
//     of every row in the dot accumulators, the y1 chain over a block of four, the y2 formulas by
//     the alignment of y2;
//   - two-product drivers: the path by alignment and increments, the column calls, the two
//     partial sums and late first row of the element-misaligned path;
//   - complete complex routines: column blocks 4/2/1 (unit) or 2/1 (strided), the second column
//     first in the strided chain, the two partial sums of the single-complex vector rows;
//   - real-by-complex gemv: split, two real gemv calls on 128-byte aligned buffers, merge; the
//     direct routine for small problems and when a buffer cannot be had.
// Sweeps cross the step and peel boundaries, the alignments within 16 bytes and element-
// misaligned addresses, increments 1, -1, 2, -3 and 0 (inputs), lda > m; canaries show that
// nothing outside the touched elements changes; arrays flush against inaccessible pages show that
// no load strays outside. The 64-bit-integer reference BLAS checks the same products within a
// rounding-error bound.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level2/gemv_misc.h"
#include "blas/kernel/qj/level2/gemv_real.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

// ---- scalar and complex helpers ----
template <class T>
using scalar_t = vt::real_of<T>;
template <class T>
constexpr bool is_complex = vt::is_complex<T>;

// The two products are each rounded before the sum, and the four multiplications keep this fixed
// pairing. The models build on it wherever a complex product has to agree in its last bits, so
// rewriting it in a mathematically equal form can break comparisons that look at bits.
template <class C>
C cmul(C p, C q) {
  return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re};
}
// Worked values: a = 1+2i and x = 3+4i give re = 1*3 + 2*4 = 11 and im = 1*4 - 2*3 = -2. The
// conjugated operand comes first, as in dotc; swapping the arguments flips the sign of the
// imaginary part.
template <class C>
C cmulc(C a, C x) {  // conj(a)*x
  return {a.re * x.re + a.im * x.im, a.re * x.im - a.im * x.re};
}
template <class C>
C cadd(C a, C b) {
  return {a.re + b.re, a.im + b.im};
}
// Compares by value, so -0.0 in either part counts as zero, while a NaN in either part does not.
// The quick returns and skipped columns of the models rest on both facts.
template <class C>
bool czero(C v) {
  return v.re == 0 && v.im == 0;
}
// An imaginary part of -0.0 still counts as one, so the pair (1, -0.0) takes the paths that leave
// out the multiplication.
template <class C>
bool cone(C v) {
  return v.re == 1 && v.im == 0;
}
// The sum of the absolute parts is never smaller than the modulus and costs no square root. It
// also satisfies mag(p*q) <= mag(p)*mag(q), so the error bounds built from it stay valid for
// complex products.
template <class T>
double mag(T v) {
  if constexpr (is_complex<T>)
    return std::fabs(double(v.re)) + std::fabs(double(v.im));
  else
    return std::fabs(double(v));
}

// Element i of an array at any byte address.
template <class T>
T get(const void* p, i64 i) {
  T v;
  // The sweeps place arrays at offsets such as 2 or 4 that are no multiple of the element size,
  // and reading through a T pointer there would be undefined behaviour. Copying the bytes works at
  // each address; put does the same for stores.
  std::memcpy(&v, static_cast<const char*>(p) + i * i64(sizeof(T)), sizeof(T));
  return v;
}
template <class T>
void put(void* p, i64 i, T v) {
  std::memcpy(static_cast<char*>(p) + i * i64(sizeof(T)), &v, sizeof(T));
}
std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Array index of logical element k of a strided vector, and the elements the vector spans.
i64 sidx(i64 len, i64 inc, i64 k) { return (inc >= 0 ? 0 : (len - 1) * -inc) + k * inc; }
// For len = 4 and inc = -3 the span is 1 + 3*3 = 10, and sidx runs 9, 6, 3, 0 through it. An
// increment of 0 needs one element however long the vector is, and an empty or negative length
// needs none.
i64 span(i64 len, i64 inc) { return len <= 0 ? 0 : 1 + (len - 1) * (inc < 0 ? -inc : inc); }
// The last column counts only its m rows, not the padding up to lda. With m = 5, n = 4, lda = 6
// that is 3*6 + 5 = 23, so whatever guards the end of the array begins right after the last
// element of the matrix and a load past that column is not hidden by padding.
i64 matrix_elems(i64 m, i64 n, i64 lda) { return n <= 0 || m <= 0 ? 0 : (n - 1) * lda + m; }

template <class T>
std::vector<T> random_values(vt::Rng& rng, i64 count) {
  // At least one element is made even for an empty operand, so the callers always have a real
  // array to pass. Degenerate shapes such as m = 0 or n = -2 depend on this.
  std::vector<T> v(std::size_t(std::max<i64>(count, 1)));
  rng.fill(v.data(), v.size());
  return v;
}

// A value under test and its model twin: two guarded arrays at the same byte offset past a
// 64-byte boundary holding the same values.
template <class T>
struct Twin {
  vt::Guarded<T> dut, ref;
  // The models branch on the addresses of ref (peel_of, the tests on addr(y1) and addr(y2)), so
  // ref must have the same alignment as dut. With different offsets the model could follow another
  // path than the routine and the bits would differ for no real reason.
  Twin(const std::vector<T>& v, std::size_t offset) : dut(v.size(), offset), ref(v.size(), offset) {
    dut.assign(v);
    ref.assign(v);
  }
  Twin(const Twin&) = delete;
  Twin& operator=(const Twin&) = delete;
};

// NaNs are matched loosely because the payload and sign that come out of an operation on two NaNs
// can depend on the operand order of the instruction, which the scalar model does not control.
template <class R>
bool same_scalar(R a, R b) {
  return vt::same_bits(a, b) || (std::isnan(a) && std::isnan(b));
}

// Bit equality of two arrays element by element (NaN equal to NaN whatever its payload), and the
// canaries of the array under test.
template <class T>
::testing::AssertionResult same_array(const vt::Guarded<T>& got, const vt::Guarded<T>& want) {
  using R = scalar_t<T>;
  // Only the array under test has its canaries examined; the model's stores go through put at
  // indices computed by sidx or by the loops here.
  if (!got.canaries_intact()) return ::testing::AssertionFailure() << "canaries overwritten";
  const auto g = got.values(), w = want.values();
  // One part for a real element, two for a complex one. The two-element buffers below fit both
  // cases, and only the first per entries are filled and read.
  const std::size_t per = sizeof(T) / sizeof(R);
  for (std::size_t i = 0; i < g.size(); ++i) {
    R gr[2], wr[2];
    std::memcpy(gr, &g[i], sizeof(T));
    std::memcpy(wr, &w[i], sizeof(T));
    for (std::size_t q = 0; q < per; ++q)
      if (!same_scalar(gr[q], wr[q]))
        return ::testing::AssertionFailure()
               << "element " << i << " part " << q << ": got " << vt::hex(gr[q]) << " (" << gr[q] << "), model "
               << vt::hex(wr[q]) << " (" << wr[q] << ")";
  }
  return ::testing::AssertionSuccess();
}

// |got - want| <= bound[i] in every part of every element.
template <class T>
::testing::AssertionResult within(const std::vector<T>& got, const std::vector<T>& want,
                                  const std::vector<double>& bound) {
  using R = scalar_t<T>;
  const std::size_t per = sizeof(T) / sizeof(R);
  for (std::size_t i = 0; i < got.size(); ++i) {
    R gr[2], wr[2];
    std::memcpy(gr, &got[i], sizeof(T));
    std::memcpy(wr, &want[i], sizeof(T));
    // The bit test comes first because two equal infinities have a NaN difference. The negated <=
    // makes a NaN on one side, or a NaN bound, a failure instead of a silent pass. Where the bound
    // is 0, as for elements between strides, the two values must be equal.
    for (std::size_t q = 0; q < per; ++q)
      if (!vt::same_bits(gr[q], wr[q]) && !(std::fabs(double(gr[q]) - double(wr[q])) <= bound[i]))
        return ::testing::AssertionFailure() << "element " << i << " part " << q << ": got " << gr[q]
                                             << ", reference " << wr[q] << ", bound " << bound[i];
  }
  return ::testing::AssertionSuccess();
}

template <class T>
double eps_of() {
  // For a complex T this is the epsilon of its parts, which is what the bounds need since every
  // part is rounded in that precision.
  return double(std::numeric_limits<scalar_t<T>>::epsilon());
}

// An array flush against an inaccessible page after its last element (tail) or before its first;
// slack bytes between the array and the page shift its alignment.
template <class T>
class Fenced {
 public:
  Fenced(std::size_t count, bool tail, std::size_t slack) : count_(count) {
    page_ = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = count * sizeof(T) + slack;
    // One page more than the rounded size, so that at least one accessible page lies between the
    // fences even for an empty array. With 4096-byte pages, 9 doubles and slack 8 take 80 bytes,
    // so pages = 2 and the mapping has 4 pages.
    const std::size_t pages = (bytes + page_ - 1) / page_ + 1;
    total_ = (pages + 2) * page_;
    void* m = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char*>(m);
    // The first and the last page of the mapping lose all access, so a load or store that reaches
    // them stops the test process with a fault rather than with a failed expectation.
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + (pages + 1) * page_, page_, PROT_NONE);
    // In tail mode the array ends slack bytes before the upper fence: with the 80 bytes of the
    // example above it begins at 3*4096 - 8 - 72 = 12208 and ends at 12280. In head mode it begins
    // slack bytes after the lower fence. Slack 0 puts the array directly against the page.
    begin_ = tail ? base_ + (pages + 1) * page_ - slack - count * sizeof(T) : base_ + page_ + slack;
  }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;
  ~Fenced() { munmap(base_, total_); }
  T* data() { return reinterpret_cast<T*>(begin_); }
  // The length is capped by count_, so a longer vector cannot run on into the fence.
  void assign(const std::vector<T>& v) { std::memcpy(begin_, v.data(), std::min(v.size(), count_) * sizeof(T)); }
  std::vector<T> values() const {
    std::vector<T> v(count_);
    std::memcpy(v.data(), begin_, count_ * sizeof(T));
    return v;
  }
  // Where the array lands in tail mode depends on its size, so tests ask for the resulting
  // alignment and build the comparison array at the same offset past a 64-byte boundary.
  std::size_t offset64() const { return addr(begin_) % 64; }

 private:
  std::size_t count_, page_ = 0, total_ = 0;
  unsigned char* base_ = nullptr;
  unsigned char* begin_ = nullptr;
};

// Stricter than same_array: NaN payloads and the signs of zeros count as well. That suits finite
// random operands and arrays that must stay untouched down to their NaN bit patterns.
template <class T>
bool same_vectors(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// ---- the level-1 kernels the routines hand columns to, reached as the library's own ----
template <class T>
struct L1;
template <>
struct L1<double> {
  // The pointers are untyped because a column may start off its element size; they are only
  // converted here, never read. The base of the storage is passed for increments of either sign,
  // so finding the first logical element is left to the kernel.
  static void axpy(i64 n, double a, const void* x, i64 incx, void* y, i64 incy) {
    VEK_FN(vek_blas_qj_xdaxpy)(&n, &a, static_cast<const double*>(x), &incx, static_cast<double*>(y), &incy);
  }
  static double dot(i64 n, const void* x, i64 incx, const void* y, i64 incy) {
    return VEK_FN(vek_blas_qj_xddot)(&n, static_cast<const double*>(x), &incx, static_cast<const double*>(y), &incy);
  }
};
template <>
struct L1<float> {
  static void axpy(i64 n, float a, const void* x, i64 incx, void* y, i64 incy) {
    VEK_FN(vek_blas_qj_xsaxpy)(&n, &a, static_cast<const float*>(x), &incx, static_cast<float*>(y), &incy);
  }
  static float dot(i64 n, const void* x, i64 incx, const void* y, i64 incy) {
    return VEK_FN(vek_blas_qj_xsdot)(&n, static_cast<const float*>(x), &incx, static_cast<const float*>(y), &incy);
  }
};
template <>
struct L1<c8> {
  static void axpy(i64 n, c8 a, const void* x, i64 incx, void* y, i64 incy) {
    VEK_FN(vek_blas_qj_xcaxpy)(&n, &a, static_cast<const c8*>(x), &incx, static_cast<c8*>(y), &incy);
  }
  // The complex dot product delivers its value through the first pointer instead of a return
  // value. It conjugates its first vector, so the models pass the matrix column as x and the
  // vector as y to get conj(A) times x2.
  static c8 dotc(i64 n, const void* x, i64 incx, const void* y, i64 incy) {
    c8 r;
    VEK_FN(vek_blas_qj_xcdotc)(&r, &n, static_cast<const c8*>(x), &incx, static_cast<const c8*>(y), &incy);
    return r;
  }
};
template <>
struct L1<c16> {
  static void axpy(i64 n, c16 a, const void* x, i64 incx, void* y, i64 incy) {
    VEK_FN(vek_blas_qj_xzaxpy)(&n, &a, static_cast<const c16*>(x), &incx, static_cast<c16*>(y), &incy);
  }
  static c16 dotc(i64 n, const void* x, i64 incx, const void* y, i64 incy) {
    c16 r;
    VEK_FN(vek_blas_qj_zdotc)(&r, &n, static_cast<const c16*>(x), &incx, static_cast<const c16*>(y), &incy);
    return r;
  }
};

// The beta step of every driver: zeros without reading for beta = 0, else beta*y (the complex
// product in its fixed order); nothing for beta = 1.
template <class T>
void model_beta(i64 count, T beta, void* y, i64 inc) {
  if constexpr (is_complex<T>) {
    if (cone(beta)) return;
    for (i64 k = 0; k < count; ++k) {
      const i64 e = sidx(count, inc, k);
      // The old element is fetched only in the branch that multiplies, so NaNs in y vanish for
      // beta = 0. A beta of -0.0 takes the same branch and also stores +0.0.
      put<T>(y, e, czero(beta) ? T{0, 0} : cmul(beta, get<T>(y, e)));
    }
  } else {
    // A NaN beta equals neither 1 nor 0, so it falls through to the multiplication and spreads NaN
    // over y.
    if (beta == T(1)) return;
    for (i64 k = 0; k < count; ++k) {
      const i64 e = sidx(count, inc, k);
      put<T>(y, e, beta == T(0) ? T(0) : get<T>(y, e) * beta);
    }
  }
}

// =============================================================================================
// Rank-1 updates

template <class T>
using ger_fn = void(const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*);

template <class T>
void model_ger(bool conj, i64 m, i64 n, T alpha, const void* x, i64 incx, const void* y, i64 incy, void* a,
               i64 lda) {
  if constexpr (is_complex<T>) {
    // Only zero sizes are tested. A negative n ends in the loop over j; a negative m reaches the
    // level-1 axpy when incx is 1 and otherwise leaves the row loop empty.
    if (m == 0 || n == 0 || czero(alpha)) return;
    for (i64 j = 0; j < n; ++j) {
      const T yj = get<T>(y, sidx(n, incy, j));
      // The test is on y(j) itself, not on the product with alpha, so a factor that underflows to
      // zero still goes through the column.
      if (czero(yj)) continue;
      // The conjugated factor is alpha*conj(y(j)). With alpha = 1.5+0.25i and y = 2+1i it is re =
      // 1.5*2 + 0.25*1 = 3.25 and im = 0.25*2 - 1.5*1 = -1.
      const T t = conj ? T{alpha.re * yj.re + alpha.im * yj.im, alpha.im * yj.re - alpha.re * yj.im} : cmul(alpha, yj);
      char* col = static_cast<char*>(a) + j * lda * i64(sizeof(T));
      if (incx == 1) {
        L1<T>::axpy(m, t, x, 1, col, 1);
      } else {
        // The order here is t*x(i) rounded first, then added to the column element. For unit incx
        // the column goes to the library's own axpy instead, so that the model follows whatever
        // that kernel does at this column's alignment.
        for (i64 i = 0; i < m; ++i) put<T>(col, i, cadd(get<T>(col, i), cmul(t, get<T>(x, sidx(m, incx, i)))));
      }
    }
  } else {
    if (m == 0 || n == 0 || alpha == T(0)) return;
    for (i64 j = 0; j < n; ++j) {
      const T yj = get<T>(y, sidx(n, incy, j));
      if (yj == T(0)) continue;
      // The factor is rounded once per column and then multiplies each x(i). Forming alpha*x(i)
      // first would be equal on paper but round differently. The real model needs no axpy call for
      // unit incx, since each row is one product and one sum whatever the increment.
      const T f = alpha * yj;
      for (i64 i = 0; i < m; ++i) {
        const i64 e = i + j * lda;
        put<T>(a, e, get<T>(a, e) + f * get<T>(x, sidx(m, incx, i)));
      }
    }
  }
}

// The offsets oa, ox and oy are in bytes past a 64-byte boundary and need not be multiples of the
// element size. Cases are written as plain brace lists, so the order of the members is part of
// their meaning.
struct GerCase {
  i64 m, n, incx, incy, lda;
  std::size_t oa, ox, oy;
};
std::string describe(const GerCase& c) {
  std::ostringstream s;
  s << "m=" << c.m << " n=" << c.n << " incx=" << c.incx << " incy=" << c.incy << " lda=" << c.lda
    << " offsets a/x/y=" << c.oa << "/" << c.ox << "/" << c.oy;
  return s.str();
}

// One call against the model (bits) and, for valid reference arguments, the reference BLAS.
template <class T>
void check_ger(ger_fn<T>* fn, ger_fn<T>* ref, bool conj, const GerCase& c, T alpha, vt::Rng& rng,
               std::vector<T>* xv = nullptr, std::vector<T>* yv = nullptr) {
  const i64 na = std::max<i64>(matrix_elems(c.m, c.n, c.lda), 1);
  const auto a0 = random_values<T>(rng, na);
  // Values given by the caller replace the random ones and must hold span(m, incx) and span(n,
  // incy) elements, because the twins take their size from them.
  const auto x0 = xv ? *xv : random_values<T>(rng, span(c.m, c.incx));
  const auto y0 = yv ? *yv : random_values<T>(rng, span(c.n, c.incy));
  Twin<T> a(a0, c.oa), x(x0, c.ox), y(y0, c.oy);
  fn(&c.m, &c.n, &alpha, x.dut.data(), &c.incx, y.dut.data(), &c.incy, a.dut.data(), &c.lda);
  model_ger<T>(conj, c.m, c.n, alpha, x.ref.data(), c.incx, y.ref.data(), c.incy, a.ref.data(), c.lda);
  EXPECT_TRUE(same_array(a.dut, a.ref)) << describe(c);
  EXPECT_TRUE(same_array(x.dut, x.ref)) << describe(c);
  EXPECT_TRUE(same_array(y.dut, y.ref)) << describe(c);
  // The reference routine rejects zero increments, and empty shapes leave it nothing to do, so
  // such cases end with the comparison against the model.
  if (ref && c.incx != 0 && c.incy != 0 && c.m > 0 && c.n > 0) {
    // The reference runs on fresh copies of the starting values in ordinary, aligned vectors: the
    // operands under test may be misaligned and have already been updated.
    auto ar = a0, xr = x0, yr = y0;
    ref(&c.m, &c.n, &alpha, xr.data(), &c.incx, yr.data(), &c.incy, ar.data(), &c.lda);
    std::vector<double> bound(ar.size());
    // Each updated element gets 4*eps*(|a| + 2*|alpha|*|y|*|x|), which covers the rounding of the
    // products and of the addition. For a = 1, alpha = -1.25, y = 2, x = 4 that is 4*eps*(1 + 20)
    // = 84*eps. Padding rows keep bound 0 and so must come back unchanged.
    for (i64 j = 0; j < c.n; ++j)
      for (i64 i = 0; i < c.m; ++i)
        bound[i + j * c.lda] = 4 * eps_of<T>() * (mag(a0[i + j * c.lda]) +
                                                  2 * mag(alpha) * mag(y0[sidx(c.n, c.incy, j)]) *
                                                      mag(x0[sidx(c.m, c.incx, i)]));
    EXPECT_TRUE(within(a.dut.values(), ar, bound)) << "reference: " << describe(c);
  }
}

template <class T>
void sweep_ger(ger_fn<T>* fn, ger_fn<T>* ref, bool conj, const std::vector<i64>& ms,
               const std::vector<std::size_t>& offsets) {
  // The seed is fixed, so a failing case prints parameters that show up again on the next run.
  // Adding or removing a loop value shifts the random stream for the cases after it.
  vt::Rng rng(17);
  T alpha;
  if constexpr (is_complex<T>)
    alpha = T{0.75, -0.5};
  else
    alpha = T(-1.25);
  std::size_t count = 0;
  const std::size_t K = offsets.size();
  for (i64 m : ms)
    for (i64 n : {0, 1, 2, 3, 5})
      for (i64 incx : {1, -1, 2, -3, 0})
        for (i64 incy : {1, -1, 2, -3})
          for (i64 pad : {0, 1, 3}) {
            ++count;
            // The running count picks the three offsets, so alignments vary along with the shapes
            // without another set of nested loops. The leading dimension starts from max(m, 1),
            // because 0 is not a valid lda even for an empty matrix.
            const GerCase c{m, n, incx, incy, std::max<i64>(m, 1) + pad, offsets[count % K],
                            offsets[(count * 7 + 3) % K], offsets[(count * 5 + 1) % K]};
            // Every fifth case is also offered to the reference BLAS; the others are checked
            // against the model alone, which is the stricter test.
            check_ger<T>(fn, count % 5 == 0 ? ref : nullptr, conj, c, alpha, rng);
          }
}

TEST(GemvMiscGer, RealDoubleMatchesModel) {
  // Offset 4 puts the doubles off their 8-byte size. The reference library is the one with 64-bit
  // integers, so the same i64 pointers can be handed to both routines.
  sweep_ger<double>(VEK_FN(vek_blas_qj_dger), oracle::get<ger_fn<double>>(oracle::lib::ref64, "dger_"), false,
                    {0, 1, 2, 3, 7, 8, 9, 17}, {0, 8, 4});
}
TEST(GemvMiscGer, RealSingleMatchesModel) {
  sweep_ger<float>(VEK_FN(vek_blas_qj_sger), oracle::get<ger_fn<float>>(oracle::lib::ref64, "sger_"), false,
                   {0, 1, 2, 3, 7, 8, 9, 17}, {0, 4, 8, 12, 2});
}
// The single-complex own loop: m = 8 at a 16-byte aligned column is one block; 8 bytes past 16
// needs m >= 9; columns at 4 mod 8 go one element at a time. lda odd alternates the column
// alignment.
TEST(GemvMiscGer, SingleComplexMatchesModel) {
  const std::vector<i64> ms{0, 1, 7, 8, 9, 10, 16, 17, 24, 25};
  sweep_ger<c8>(VEK_FN(vek_blas_qj_cgeru), oracle::get<ger_fn<c8>>(oracle::lib::ref64, "cgeru_"), false, ms,
                {0, 8, 4, 12, 2});
  sweep_ger<c8>(VEK_FN(vek_blas_qj_cgerc), oracle::get<ger_fn<c8>>(oracle::lib::ref64, "cgerc_"), true, ms,
                {0, 8, 4, 12, 2});
}
TEST(GemvMiscGer, DoubleComplexMatchesModel) {
  const std::vector<i64> ms{0, 1, 7, 8, 9, 13, 16, 17};
  sweep_ger<c16>(VEK_FN(vek_blas_qj_zgeru), oracle::get<ger_fn<c16>>(oracle::lib::ref64, "zgeru_"), false, ms,
                 {0, 8, 4});
  sweep_ger<c16>(VEK_FN(vek_blas_qj_zgerc), oracle::get<ger_fn<c16>>(oracle::lib::ref64, "zgerc_"), true, ms,
                 {0, 8, 4});
}

// Worked complex columns: m = 8 with the column 16-byte aligned, 8 bytes past, 4 bytes past;
// m = 13 for double complex; incx = 0 supplies x(1) to every row.
TEST(GemvMiscGer, ComplexOwnLoopWorkedColumns) {
  vt::Rng rng(5);
  // With n = 1 there is a single column, so oa alone decides its alignment, and lda plays no part.
  for (std::size_t oa : {0, 8, 4}) {
    for (i64 incx : {2, 0, -1}) {
      check_ger<c8>(VEK_FN(vek_blas_qj_cgeru), nullptr, false, {8, 1, incx, 1, 8, oa, 0, 0}, c8{1.5f, 0.25f}, rng);
      check_ger<c8>(VEK_FN(vek_blas_qj_cgerc), nullptr, true, {8, 1, incx, 1, 8, oa, 0, 0}, c8{1.5f, 0.25f}, rng);
      check_ger<c16>(VEK_FN(vek_blas_qj_zgeru), nullptr, false, {13, 1, incx, 1, 13, oa, 8, 0}, c16{-0.5, 2}, rng);
      check_ger<c16>(VEK_FN(vek_blas_qj_zgerc), nullptr, true, {13, 1, incx, 1, 13, oa, 8, 0}, c16{-0.5, 2}, rng);
    }
  }
  // incx = 0: every element of the column receives t*x(1).
  const i64 m = 9, n = 1, incx = 0, incy = 1, lda = 9;
  std::vector<c8> a(9, c8{1, 1});
  const c8 x{2, -1}, y{0.5f, 0.25f}, alpha{1, 0};
  VEK_FN(vek_blas_qj_cgeru)(&m, &n, &alpha, &x, &incx, &y, &incy, a.data(), &lda);
  // By hand: t = alpha*y = 0.5+0.25i, and t*x = (0.5*2 + 0.25*1, -0.5 + 0.25*2) = (1.25, 0), so
  // each element becomes (2.25, 1). All steps are exact in single precision, which is why the bits
  // can be compared.
  const c8 want = cadd(c8{1, 1}, cmul(cmul(alpha, y), x));
  for (const c8& e : a) {
    EXPECT_BITEQ(e.re, want.re);
    EXPECT_BITEQ(e.im, want.im);
  }
}

// alpha = 0 returns before reading anything (NaNs in x and y change nothing); alpha = NaN
// proceeds; a zero element of y skips its column even where x holds infinities; a negative m
// does nothing.
template <class T>
void ger_special_values(ger_fn<T>* fn, bool conj) {
  using R = scalar_t<T>;
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  // For the real types the imaginary argument is dropped. One list of values thus serves all four
  // element types, but some entries change meaning: val(0, nan) is a plain zero for double and
  // float.
  auto val = [](R re, R im) {
    if constexpr (is_complex<T>) {
      return T{re, im};
    } else {
      (void)im;
      return T(re);
    }
  };
  vt::Rng rng(3);
  const i64 m = 5, n = 4;
  for (i64 incx : {1, 2}) {
    std::vector<T> x(std::size_t(span(m, incx)), val(nan, nan)), y(4, val(nan, nan));
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m, 0, 0, 0}, val(0, 0), rng, &x, &y);
    // A negative zero must trigger the quick return just like +0, since the test on alpha compares
    // values.
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m, 0, 0, 0}, val(-0.0, 0), rng, &x, &y);
    // y(2) and y(4) zero, x with an infinity and a NaN: columns 2 and 4 stay as they were.
    x = random_values<T>(rng, span(m, incx));
    // These are x(1) and x(2), as incx is positive here: index 0 and index incx. They would turn
    // rows 1 and 2 of a column into NaN if the routine multiplied them by a zero y(j) instead of
    // skipping the column.
    x[0] = val(inf, -inf);
    x[std::size_t(incx)] = val(nan, 1);
    y = {val(1, 2), val(0, -0.0), val(-0.5, 0.25), val(-0.0, 0)};
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m + 1, 8, 0, 0}, val(1.5, -1), rng, &x, &y);
    // An infinite alpha: the zero elements of y still skip their columns (no 0*inf).
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m, 0, 0, 0}, val(inf, 0), rng, nullptr, &y);
    // alpha = NaN (one part NaN for complex) is not zero.
    y = random_values<T>(rng, n);
    // For the complex types only the imaginary part is NaN, so a zero test that looked at the real
    // part alone would return too early. For the real types this is alpha = 0 and checks the quick
    // return once more.
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m, 0, 0, 0}, val(0, nan), rng, nullptr, &y);
    check_ger<T>(fn, nullptr, conj, {m, n, incx, 1, m, 0, 0, 0}, val(nan, 0), rng, nullptr, &y);
  }
  // Negative m and n: nothing is touched.
  check_ger<T>(fn, nullptr, conj, {-1, 3, 2, 1, 1, 0, 0, 0}, val(1, 1), rng);
  // The increment decides who meets the negative size: with incx = 2 it is the routine's own row
  // loop, with incx = 1 the length -1 is handed on to axpy in the model. Both have to leave the
  // single guarded element of A alone.
  check_ger<T>(fn, nullptr, conj, {-1, 3, 1, 1, 1, 0, 0, 0}, val(1, 1), rng);
  check_ger<T>(fn, nullptr, conj, {3, -2, 1, 1, 3, 0, 0, 0}, val(1, 1), rng);
}
TEST(GemvMiscGer, SpecialValuesAndQuickReturns) {
  ger_special_values<double>(VEK_FN(vek_blas_qj_dger), false);
  ger_special_values<float>(VEK_FN(vek_blas_qj_sger), false);
  ger_special_values<c8>(VEK_FN(vek_blas_qj_cgeru), false);
  ger_special_values<c8>(VEK_FN(vek_blas_qj_cgerc), true);
  ger_special_values<c16>(VEK_FN(vek_blas_qj_zgeru), false);
  ger_special_values<c16>(VEK_FN(vek_blas_qj_zgerc), true);
}

// The own column loops read x and the column only inside their elements.
TEST(GemvMiscGer, LoadsStayInsideTheOperands) {
  vt::Rng rng(8);
  for (i64 m : {8, 9, 13, 17})
    for (std::size_t slack : {0, 4, 8, 12})
      for (bool tail : {true, false}) {
        // The increment of -2 keeps the columns away from the level-1 axpy, so the loads under
        // test are those of the ger routine itself. With lda = m there is no padding that could
        // absorb a load past a column at the end of the array.
        const i64 n = 3, lda = m, incx = -2, incy = 1;
        auto run = [&](auto zero, auto fn) {
          using T = decltype(zero);
          const auto a0 = random_values<T>(rng, m * n), x0 = random_values<T>(rng, span(m, incx)),
                     y0 = random_values<T>(rng, n);
          Fenced<T> a(a0.size(), tail, slack), x(x0.size(), tail, slack), y(y0.size(), tail, slack);
          a.assign(a0), x.assign(x0), y.assign(y0);
          const T alpha = y0[0];
          fn(&m, &n, &alpha, x.data(), &incx, y.data(), &incy, a.data(), &lda);
          // The expected values come from the same routine on guarded arrays with equal alignment,
          // not from the model. The test therefore asks two things: that no access faults, and
          // that the result does not depend on what surrounds the operands.
          vt::Guarded<T> ra(a0.size(), a.offset64()), rx(x0.size(), x.offset64()), ry(y0.size(), y.offset64());
          ra.assign(a0), rx.assign(x0), ry.assign(y0);
          fn(&m, &n, &alpha, rx.data(), &incx, ry.data(), &incy, ra.data(), &lda);
          EXPECT_TRUE(same_vectors(a.values(), ra.values())) << "m=" << m << " slack=" << slack;
        };
        run(c8{}, VEK_FN(vek_blas_qj_cgerc));
        run(c16{}, VEK_FN(vek_blas_qj_zgeru));
      }
}

// =============================================================================================
// Real two-product kernels

template <class T>
using kern_fn = void(const i64*, const i64*, const T*, const T*, const i64*, const T*, const T*, T*, T*);

// Rows to take singly before the address reaches a 16-byte boundary. For float an address 4 past
// gives (4 - 1) % 4 = 3 and one 12 past gives 1; for double the answer is 0 or 1. The callers
// clamp it to the length of the vector.
template <class T>
i64 peel_of(const void* q) {
  if constexpr (sizeof(T) == 8)
    return addr(q) % 16 == 0 ? 0 : 1;
  else
    return (4 - i64(addr(q) % 16) / 4) % 4;
}

// The kernels' promised order on the model twins (at the operands' offsets).
template <class T>
void model_kernel(i64 m, i64 n, T alpha, const void* a, i64 lda, const void* x1, const void* x2, void* y1, void* y2) {
  constexpr i64 L = 16 / sizeof(T);
  // Clamping lets short vectors agree although their addresses do not: with m = 2 floats, peels of
  // 3 and 2 both become 2. The peel of a is clamped by lda and not by m, so the matrix can still
  // differ from the vectors and force the fallback.
  const i64 pa = std::min(peel_of<T>(a), lda), py = std::min(peel_of<T>(y1), m), px = std::min(peel_of<T>(x2), m);
  auto A = [&](i64 i, i64 j) { return get<T>(a, i + j * lda); };
  auto col = [&](i64 j) { return static_cast<const char*>(a) + j * lda * i64(sizeof(T)); };
  if (pa != py || py != px) {
    // Without a common peel each column goes through axpy and dot separately, with no block of
    // four. Those kernels choose their own peel and partial sums, so the result can differ in the
    // last bits from the path below even for equal values.
    for (i64 j = 0; j < n; ++j) {
      L1<T>::axpy(m, alpha * get<T>(x1, j), col(j), 1, y1, 1);
      const T d = L1<T>::dot(m, col(j), 1, x2, 1);
      put<T>(y2, j, alpha * d + get<T>(y2, j));
    }
    return;
  }
  // Rows p up to ve fill whole 16-byte vectors; those before and after are single rows. For floats
  // with p = 3 and m = 13, ve = 3 + 10/4*4 = 11, so rows 0 to 2 and rows 11 and 12 stand alone.
  const i64 p = py, ve = m > p ? p + (m - p) / L * L : p;
  // Single rows are added into lane 0; the others cycle through the lanes. In the example above
  // row 3 goes to lane 0, row 6 to lane 3 and row 7 to lane 0 again. The assignment matters
  // because each lane is rounded on its own.
  auto lane = [&](i64 r) { return r < p || r >= ve ? 0 : (r - p) % L; };
  // Four float lanes are added in pairs, (0+1) + (2+3), not from left to right. Changing the
  // grouping changes the rounding and the expected bits.
  auto lane_sum = [&](const T* s) { return L == 2 ? s[0] + s[1] : (s[0] + s[1]) + (s[2] + s[3]); };
  i64 j = 0;
  for (; j + 4 <= n; j += 4) {
    T t[4], s[4][4] = {};
    for (int k = 0; k < 4; ++k) t[k] = alpha * get<T>(x1, j + k);
    for (i64 r = 0; r < m; ++r) {
      // The chain for y1 starts with column j times t[0] plus the old value, then adds columns j+1
      // to j+3 in turn. Adding the four products together first and y1 last would round
      // differently.
      T y = t[0] * A(r, j) + get<T>(y1, r);
      for (int k = 1; k < 4; ++k) y = y + t[k] * A(r, j + k);
      put<T>(y1, r, y);
      for (int k = 0; k < 4; ++k) s[k][lane(r)] = s[k][lane(r)] + get<T>(x2, r) * A(r, j + k);
    }
    // One test on the base address is enough for all blocks, since j advances by four elements and
    // that is a multiple of 16 bytes for both types.
    const bool y2_aligned = addr(y2) % 16 == 0;
    for (int k = 0; k < 4; ++k) {
      // There are three forms. Float multiplies the finished sum by alpha. Double does so too when
      // y2 is 16-byte aligned, but otherwise scales each lane first and then adds, which means two
      // rounded products in place of one.
      T v;
      if (L == 4)
        v = get<T>(y2, j + k) + lane_sum(s[k]) * alpha;
      else if (y2_aligned)
        v = (s[k][0] + s[k][1]) * alpha + get<T>(y2, j + k);
      else
        v = get<T>(y2, j + k) + (alpha * s[k][0] + alpha * s[k][1]);
      put<T>(y2, j + k, v);
    }
  }
  // The one to three columns left over go singly. Their y2 formula does not look at the alignment
  // of y2: alpha multiplies the finished lane sum even for the double case where the block of four
  // scales each lane.
  for (; j < n; ++j) {
    const T t = alpha * get<T>(x1, j);
    T s[4] = {};
    for (i64 r = 0; r < m; ++r) {
      put<T>(y1, r, t * A(r, j) + get<T>(y1, r));
      s[lane(r)] = s[lane(r)] + get<T>(x2, r) * A(r, j);
    }
    put<T>(y2, j, get<T>(y2, j) + lane_sum(s) * alpha);
  }
}

struct KernCase {
  i64 m, n, lda;
  std::size_t oa, ox1, ox2, oy1, oy2;
};
std::string describe(const KernCase& c) {
  std::ostringstream s;
  s << "m=" << c.m << " n=" << c.n << " lda=" << c.lda << " offsets a/x1/x2/y1/y2=" << c.oa << "/" << c.ox1 << "/"
    << c.ox2 << "/" << c.oy1 << "/" << c.oy2;
  return s.str();
}

template <class T>
void check_kernel(kern_fn<T>* fn, const KernCase& c, T alpha, vt::Rng& rng) {
  Twin<T> a(random_values<T>(rng, matrix_elems(c.m, c.n, c.lda)), c.oa), x1(random_values<T>(rng, c.n), c.ox1),
      x2(random_values<T>(rng, c.m), c.ox2), y1(random_values<T>(rng, c.m), c.oy1),
      y2(random_values<T>(rng, c.n), c.oy2);
  fn(&c.m, &c.n, &alpha, a.dut.data(), &c.lda, x1.dut.data(), x2.dut.data(), y1.dut.data(), y2.dut.data());
  model_kernel<T>(c.m, c.n, alpha, a.ref.data(), c.lda, x1.ref.data(), x2.ref.data(), y1.ref.data(), y2.ref.data());
  EXPECT_TRUE(same_array(y1.dut, y1.ref)) << "y1 " << describe(c);
  EXPECT_TRUE(same_array(y2.dut, y2.ref)) << "y2 " << describe(c);
  // A, x1 and x2 are inputs, so they are compared with their untouched twins as well; a store that
  // strayed into them would show here.
  EXPECT_TRUE(same_array(a.dut, a.ref)) << "a " << describe(c);
  EXPECT_TRUE(same_array(x1.dut, x1.ref) && same_array(x2.dut, x2.ref)) << describe(c);
}

// Offsets (a, x2, y1) sharing their peel, and a few that do not; every y2 alignment.
template <class T>
void sweep_kernel(kern_fn<T>* fn, const std::vector<i64>& ms) {
  constexpr std::size_t es = sizeof(T);
  constexpr i64 L = 16 / es;
  std::vector<std::size_t> offs;
  for (std::size_t o = 0; o < 16; o += es) offs.push_back(o);
  struct Trio {
    std::size_t a, x2, y1;
  };
  std::vector<Trio> trios;
  // These placements give a, x2 and y1 the same address modulo 16 and so reach the vector path.
  // The three added after them break the agreement through x2, through y1 against the other two,
  // and through y1 at the last slot of a 16-byte block.
  for (std::size_t o : offs) trios.push_back({o, o, o});
  trios.push_back({0, es, 0});
  trios.push_back({es, es, 0});
  trios.push_back({0, 0, 16 - es});
  vt::Rng rng(29);
  std::size_t count = 0;
  for (i64 m : ms)
    for (i64 n : {0, 1, 3, 4, 5, 6, 8, 9})
      for (const Trio& t : trios)
        for (std::size_t oy2 : offs) {
          // One lda of each class (a multiple of the lanes, and not), both at least m.
          const i64 even = (m + L - 1) / L * L + (count % 2 ? L : 0);
          // Starts from the first value at or above m that is no multiple of the lane count, then
          // adds 0, 1 or 2. That sum can land on a multiple again: m = 7 floats plus 1 is 8, which
          // the loop below turns into 9.
          const i64 odd = (m % L != 0 ? m : m + 1) + (count % 3 == 0 ? 0 : 1 + (count % 2));
          for (i64 lda : {std::max<i64>(even, 1), odd % L == 0 ? odd + 1 : odd}) {
            // The count moves once per call, so the two leading dimensions of one shape get
            // different offsets for x1, which plays no part in the common peel.
            ++count;
            check_kernel<T>(fn, {m, n, lda, t.a, offs[count % offs.size()], t.x2, t.y1, oy2}, T(0.75), rng);
          }
        }
}

TEST(GemvMiscKernel, DoubleEvenMatchesModel) {
  sweep_kernel<double>(VEK_FN(vek_blas_qj_dgem2vu_even), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17});
}
TEST(GemvMiscKernel, DoubleOddMatchesModel) {
  sweep_kernel<double>(VEK_FN(vek_blas_qj_dgem2vu_odd), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17});
}
// m - p crosses 16-row, 4-row and single-row boundaries (m - p = 37: two 16-row steps, one 4-row
// step, one row alone).
TEST(GemvMiscKernel, SingleEvenMatchesModel) {
  sweep_kernel<float>(VEK_FN(vek_blas_qj_sgem2vu_even), {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 19, 20, 35, 37, 38, 39, 40});
}
TEST(GemvMiscKernel, SingleOddMatchesModel) {
  sweep_kernel<float>(VEK_FN(vek_blas_qj_sgem2vu_odd), {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 19, 20, 35, 37, 38, 39, 40});
}

// Worked examples: y2 at an odd multiple of 8 in the even double kernel applies alpha to each lane
// before the lanes are added; m = 1 with everything 8 bytes past 16 is one row alone in lane 0.
TEST(GemvMiscKernel, WorkedLaneExamples) {
  const i64 m = 5, n = 4, lda = 6;
  // a, x2, y1 16-byte aligned (p = 0): rows 0..3 are one 4-row step (lanes 0, 1, 0, 1), row 4
  // alone in lane 0.
  vt::Guarded<double> a(n * lda, 0), x1(n, 0), x2(m, 0), y1(m, 0), y2(n, 8);
  // Every element of A is 1, so the dot product of each column is just the sum of x2. The values
  // 1e16 and -1e16 cancel exactly only when they meet in the same lane before anything small is
  // added to them.
  std::vector<double> av(n * lda), x1v{1, 2, 3, 4}, x2v{1e16, 1, -1e16, 1, 3}, y1v(m, 0.0), y2v(n, 0.0);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) av[i + j * lda] = 1.0;
  a.assign(av), x1.assign(x1v), x2.assign(x2v), y1.assign(y1v), y2.assign(y2v);
  const double alpha = 3.0;
  VEK_FN(vek_blas_qj_dgem2vu_even)(&m, &n, &alpha, a.data(), &lda, x1.data(), x2.data(), y1.data(), y2.data());
  // lane 0: 1e16 + -1e16 + 3 = 3; lane 1: 1 + 1 = 2; y2 = 0 + (3*3 + 3*2) = 15 for every column.
  for (i64 k = 0; k < n; ++k) EXPECT_EQ(y2.values()[k], 15.0);
  // Plain sum in row order would give 1e16 + 1 - 1e16 + 1 + 3 = 4 (the ones vanish against 1e16).
  EXPECT_TRUE(y2.canaries_intact());

  // One row with a peel of 1 leaves no room for a vector step, so ve equals p and the row is taken
  // alone. By hand: y1 = 1 + (3*3)*2 = 19 and y2 = 1 + (5*2)*3 = 31.
  const i64 one = 1;
  vt::Guarded<double> b(1, 8), u1(1, 8), u2(1, 8), w1(1, 8), w2(1, 8);
  b.assign({2.0}), u1.assign({3.0}), u2.assign({5.0}), w1.assign({1.0}), w2.assign({1.0});
  VEK_FN(vek_blas_qj_dgem2vu_odd)(&one, &one, &alpha, b.data(), &one, u1.data(), u2.data(), w1.data(), w2.data());
  EXPECT_EQ(w1.values()[0], 1.0 + 9.0 * 2.0);
  EXPECT_EQ(w2.values()[0], 1.0 + 10.0 * 3.0);
}

TEST(GemvMiscKernel, LoadsStayInsideTheOperands) {
  vt::Rng rng(41);
  auto run = [&](auto zero, auto fn, i64 m, i64 n, i64 lda, std::size_t slack, bool tail) {
    using T = decltype(zero);
    // matrix_elems leaves out the padding below the last column, so in tail mode with slack 0 the
    // fence comes right after row m of column n even when lda is larger than m.
    const auto a0 = random_values<T>(rng, matrix_elems(m, n, lda)), x10 = random_values<T>(rng, n),
               x20 = random_values<T>(rng, m), y10 = random_values<T>(rng, m), y20 = random_values<T>(rng, n);
    Fenced<T> a(a0.size(), tail, slack), x1(x10.size(), tail, slack), x2(x20.size(), tail, slack),
        y1(y10.size(), tail, slack), y2(y20.size(), tail, slack);
    a.assign(a0), x1.assign(x10), x2.assign(x20), y1.assign(y10), y2.assign(y20);
    const T alpha = T(1.5);
    fn(&m, &n, &alpha, a.data(), &lda, x1.data(), x2.data(), y1.data(), y2.data());
    // The model reads the alignment of its own arrays to find the peel, so they must sit at the
    // same offsets as the fenced ones.
    vt::Guarded<T> ra(a0.size(), a.offset64()), r1(x10.size(), x1.offset64()), r2(x20.size(), x2.offset64()),
        s1(y10.size(), y1.offset64()), s2(y20.size(), y2.offset64());
    ra.assign(a0), r1.assign(x10), r2.assign(x20), s1.assign(y10), s2.assign(y20);
    model_kernel<T>(m, n, alpha, ra.data(), lda, r1.data(), r2.data(), s1.data(), s2.data());
    EXPECT_TRUE(same_vectors(y1.values(), s1.values()) && same_vectors(y2.values(), s2.values()))
        << "m=" << m << " n=" << n << " slack=" << slack << " tail=" << tail;
  };
  for (bool tail : {true, false})
    for (i64 m : {1, 3, 6, 9, 21, 38})
      for (i64 n : {1, 4, 7}) {
        for (std::size_t slack : {0, 8}) {
          // The even kernel gets an even leading dimension and the odd kernel an odd one, both at
          // least m: for m = 9 they are 10 and 9, for m = 6 they are 6 and 7.
          run(0.0, VEK_FN(vek_blas_qj_dgem2vu_even), m, n, m + m % 2, slack, tail);
          run(0.0, VEK_FN(vek_blas_qj_dgem2vu_odd), m, n, m | 1, slack, tail);
        }
        for (std::size_t slack : {0, 4, 8, 12}) {
          // For float the classes are multiples of four and everything else: m = 6 gives 8 for the
          // even kernel and stays 6 for the odd one.
          run(0.0f, VEK_FN(vek_blas_qj_sgem2vu_even), m, n, (m + 3) / 4 * 4, slack, tail);
          run(0.0f, VEK_FN(vek_blas_qj_sgem2vu_odd), m, n, m % 4 ? m : m + 1, slack, tail);
        }
      }
}

// =============================================================================================
// Complex complete two-product routines

template <class T>
using gem2_fn = void(const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*,
                     const i64*, const T*, T*, const i64*, T*, const i64*);

struct Gem2Case {
  i64 m, n, lda, incx1, incx2, incy1, incy2;
  std::size_t oa, ox1, ox2, oy1, oy2;
};
std::string describe(const Gem2Case& c) {
  std::ostringstream s;
  s << "m=" << c.m << " n=" << c.n << " lda=" << c.lda << " inc x1/x2/y1/y2=" << c.incx1 << "/" << c.incx2 << "/"
    << c.incy1 << "/" << c.incy2 << " offsets a/x1/x2/y1/y2=" << c.oa << "/" << c.ox1 << "/" << c.ox2 << "/" << c.oy1
    << "/" << c.oy2;
  return s.str();
}

template <class C>
void model_full(i64 m, i64 n, C alpha, const void* a, i64 lda, const void* x1, i64 incx1, const void* x2, i64 incx2,
                C beta, void* y1, i64 incy1, void* y2, i64 incy2) {
  if (m == 0 || n == 0 || (czero(alpha) && cone(beta))) return;
  // Both outputs are scaled before alpha is tested, so alpha = 0 with another beta still applies
  // beta. Each output has its own length: y1 has m elements, y2 has n.
  model_beta(m, beta, y1, incy1);
  model_beta(n, beta, y2, incy2);
  if (czero(alpha)) return;
  auto A = [&](i64 i, i64 j) { return get<C>(a, i + j * lda); };
  auto X1 = [&](i64 j) { return get<C>(x1, sidx(n, incx1, j)); };
  auto X2 = [&](i64 i) { return get<C>(x2, sidx(m, incx2, i)); };
  // All four increments must be 1 for the block path. A single strided vector sends the whole call
  // to the pairwise path below, which adds the columns in another order.
  if (incx1 == 1 && incx2 == 1 && incy1 == 1 && incy2 == 1) {
    auto block = [&](i64 j, i64 b) {
      // Lane of row i in the accumulators: single complex pairs rows after the peel.
      i64 p = 0, end = 0;
      // Only single complex splits its rows over two sums, because two such elements fit in 16
      // bytes. For double complex end stays 0, so lane returns 0 for each row and there is a
      // single sum.
      if constexpr (std::is_same_v<C, c8>) {
        // The vector step is four rows for a lone column and two rows for blocks of two or four
        // columns, so the same m can leave different rows to the single-row code.
        const i64 step = b == 1 ? 4 : 2;
        p = addr(y1) % 16 == 0 ? 0 : 1;
        // Example with two columns, y1 8 bytes past a 16-byte boundary and m = 6: p = 1 and end =
        // 6 - 5%2 = 5. Rows 1 to 4 alternate between the sums, and rows 0 and 5 go to the first. A
        // y1 off its 8-byte element alignment, or too few rows, leaves end at 0 and all rows in
        // the first sum.
        if (addr(y1) % 8 == 0 && m >= step && m >= p + step) end = m - (m - p) % step;
      }
      auto lane = [&](i64 i) { return i >= p && i < end ? (i - p) % 2 : 0; };
      C t[4], acc[4][2] = {};
      for (i64 k = 0; k < b; ++k) t[k] = cmul(alpha, X1(j + k));
      for (i64 i = 0; i < m; ++i) {
        C y = get<C>(y1, i);
        // The block adds the columns to y1 in ascending order. The strided path does the reverse
        // within a pair, so the two cannot share this loop without changing bits.
        for (i64 k = 0; k < b; ++k) y = cadd(y, cmul(A(i, j + k), t[k]));
        put<C>(y1, i, y);
        for (i64 k = 0; k < b; ++k) acc[k][lane(i)] = cadd(acc[k][lane(i)], cmulc(A(i, j + k), X2(i)));
      }
      for (i64 k = 0; k < b; ++k) {
        const C s = std::is_same_v<C, c8> ? cadd(acc[k][0], acc[k][1]) : acc[k][0];
        put<C>(y2, j + k, cadd(get<C>(y2, j + k), cmul(alpha, s)));
      }
    };
    i64 j = 0;
    // The split is greedy: n = 7 is handled as 4 + 2 + 1, n = 6 as 4 + 2 and n = 5 as 4 + 1. How
    // the columns are grouped decides the step and with it the lanes.
    for (; j + 4 <= n; j += 4) block(j, 4);
    if (n - j >= 2) block(j, 2), j += 2;
    if (n - j == 1) block(j, 1);
    return;
  }
  auto Y1 = [&](i64 i) { return sidx(m, incy1, i); };
  auto Y2 = [&](i64 j) { return sidx(n, incy2, j); };
  i64 j = 0;
  for (; j + 2 <= n; j += 2) {
    const C t0 = cmul(alpha, X1(j)), t1 = cmul(alpha, X1(j + 1));
    C acc0{0, 0}, acc1{0, 0};
    for (i64 i = 0; i < m; ++i) {
      // The second column of the pair is added before the first. Each sum is rounded on its own,
      // so exchanging the two terms can change the last bit of y1.
      put<C>(y1, Y1(i), cadd(cadd(get<C>(y1, Y1(i)), cmul(A(i, j + 1), t1)), cmul(A(i, j), t0)));
      acc0 = cadd(acc0, cmulc(A(i, j), X2(i)));
      acc1 = cadd(acc1, cmulc(A(i, j + 1), X2(i)));
    }
    put<C>(y2, Y2(j), cadd(get<C>(y2, Y2(j)), cmul(alpha, acc0)));
    put<C>(y2, Y2(j + 1), cadd(get<C>(y2, Y2(j + 1)), cmul(alpha, acc1)));
  }
  // With odd n the last column has no partner; its sum again runs over the rows in plain order.
  if (j < n) {
    const C t0 = cmul(alpha, X1(j));
    C acc0{0, 0};
    for (i64 i = 0; i < m; ++i) {
      put<C>(y1, Y1(i), cadd(get<C>(y1, Y1(i)), cmul(A(i, j), t0)));
      acc0 = cadd(acc0, cmulc(A(i, j), X2(i)));
    }
    put<C>(y2, Y2(j), cadd(get<C>(y2, Y2(j)), cmul(alpha, acc0)));
  }
}

// The two-product drivers.
template <class T>
void model_gem2v(i64 m, i64 n, T alpha, const void* a, i64 lda, const void* x1, i64 incx1, const void* x2, i64 incx2,
                 T beta, void* y1, i64 incy1, void* y2, i64 incy2) {
  if constexpr (is_complex<T>) {
    if (m == 0 || n == 0 || (czero(alpha) && cone(beta))) return;
    // This return must stay ahead of the beta step: model_full scales y1 and y2 itself, and
    // scaling here as well would apply beta twice. The limit concerns single complex only; double
    // complex takes the column calls for each n.
    if (std::is_same_v<T, c8> && n < 200)
      return model_full<T>(m, n, alpha, a, lda, x1, incx1, x2, incx2, beta, y1, incy1, y2, incy2);
    model_beta(m, beta, y1, incy1);
    model_beta(n, beta, y2, incy2);
    if (czero(alpha)) return;
    for (i64 j = 0; j < n; ++j) {
      const char* col = static_cast<const char*>(a) + j * lda * i64(sizeof(T));
      L1<T>::axpy(m, cmul(alpha, get<T>(x1, sidx(n, incx1, j))), col, 1, y1, incy1);
      const T d = L1<T>::dotc(m, col, 1, x2, incx2);
      const T yj = get<T>(y2, sidx(n, incy2, j));
      // The two products of each part are combined first and the old y2 is added last. The axpy
      // and dot calls receive the caller's increments, so only the column itself is contiguous.
      put<T>(y2, sidx(n, incy2, j),
             T{alpha.re * d.re - alpha.im * d.im + yj.re, d.re * alpha.im + d.im * alpha.re + yj.im});
    }
  } else {
    if (m == 0 || n == 0 || (alpha == T(0) && beta == T(1))) return;
    model_beta(m, beta, y1, incy1);
    model_beta(n, beta, y2, incy2);
    if (alpha == T(0)) return;
    // Joining the addresses with bitwise or keeps each low bit that is set in some operand, so one
    // remainder tests all five: addresses ending in 16 and 4 join to 20, and 20 % 8 = 4 reports
    // the misaligned double.
    const bool aligned = (addr(a) | addr(x1) | addr(x2) | addr(y1) | addr(y2)) % sizeof(T) == 0;
    if (aligned && incx1 == 1 && incx2 == 1 && incy1 == 1 && incy2 == 1)
      return model_kernel<T>(m, n, alpha, a, lda, x1, x2, y1, y2);
    auto A = [&](i64 i, i64 j) { return get<T>(a, i + j * lda); };
    for (i64 j = 0; j < n; ++j) {
      const T f = alpha * get<T>(x1, sidx(n, incx1, j));
      const i64 jy = sidx(n, incy2, j);
      // This point is reached when some increment is not 1 or some array is off its element size.
      // Aligned arrays go through the level-1 kernels column by column; the others use the row
      // loop below.
      if (aligned) {
        const char* col = static_cast<const char*>(a) + j * lda * i64(sizeof(T));
        L1<T>::axpy(m, f, col, 1, y1, incy1);
        const T d = L1<T>::dot(m, col, 1, x2, incx2);
        put<T>(y2, jy, d * alpha + get<T>(y2, jy));
        continue;
      }
      auto x2r = [&](i64 r) { return get<T>(x2, sidx(m, incx2, r)); };
      auto y1_add = [&](i64 r) {
        const i64 e = sidx(m, incy1, r);
        put<T>(y1, e, get<T>(y1, e) + f * A(r, j));
      };
      // Row 0 opens the first sum, and its y1 update is held back to the end. For m = 6 the pairs
      // are rows 1, 2 and 3, 4: rows 1 and 3 join s, rows 2 and 4 join u, then u is added to s and
      // row 5 comes last. For m = 1 only row 0 is left and no pair runs.
      T s = x2r(0) * A(0, j), u = 0;
      i64 r = 1;
      for (; r + 1 < m; r += 2) {
        y1_add(r);
        s = s + A(r, j) * x2r(r);
        y1_add(r + 1);
        u = u + A(r + 1, j) * x2r(r + 1);
      }
      // The sums are joined before the odd row out is added, not after it; the other order could
      // round differently.
      s = s + u;
      if (r < m) {
        y1_add(r);
        s = s + A(r, j) * x2r(r);
      }
      put<T>(y2, jy, s * alpha + get<T>(y2, jy));
      // The delayed first row of y1 is written after y2(j) has been stored. With separate arrays
      // the position does not change the values; it would show only if y1 overlapped another
      // operand.
      y1_add(0);
    }
  }
}

template <class T>
struct Gem2Operands {
  std::vector<T> a0, x10, x20, y10, y20;
  // Members are initialised in the order of their declaration, and the twins copy from the value
  // vectors, so these must stay declared after them. The plain vectors keep the starting values
  // for the later comparison with the reference.
  Twin<T> a, x1, x2, y1, y2;
  Gem2Operands(const Gem2Case& c, vt::Rng& rng, bool nan_y)
      : a0(random_values<T>(rng, matrix_elems(c.m, c.n, c.lda))),
        x10(random_values<T>(rng, span(c.n, c.incx1))),
        x20(random_values<T>(rng, span(c.m, c.incx2))),
        y10(nan_ys(random_values<T>(rng, span(c.m, c.incy1)), nan_y)),
        y20(nan_ys(random_values<T>(rng, span(c.n, c.incy2)), nan_y)),
        a(a0, c.oa), x1(x10, c.ox1), x2(x20, c.ox2), y1(y10, c.oy1), y2(y20, c.oy2) {}
  static std::vector<T> nan_ys(std::vector<T> v, bool nan_y) {
    if (nan_y) std::memset(static_cast<void*>(v.data()), 0xff, v.size() * sizeof(T));  // NaN in every part
    return v;
  }
};

// The last i64 is the hidden length of the option letter that Fortran callers append; the calls
// here pass 1.
template <class T>
using gemv_ref_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                         const T*, T*, const i64*, i64);

template <class T>
T conj_of(T v) {
  if constexpr (is_complex<T>)
    return T{v.re, -v.im};
  else
    return v;
}

// The two products as two reference gemv calls, within a rounding-error bound.
template <class T>
void check_gem2v_reference(const Gem2Case& c, T alpha, T beta, const Gem2Operands<T>& o, const char* gemv_name) {
  if (c.m < 1 || c.n < 1 || c.incx1 == 0 || c.incx2 == 0) return;
  auto* gemv = oracle::get<gemv_ref_fn<T>>(oracle::lib::ref64, gemv_name);
  auto y1 = o.y10, y2 = o.y20, a = o.a0, x1 = o.x10, x2 = o.x20;
  // The second product uses the conjugate transpose for complex types, matching the dotc in the
  // models, and the plain transpose for real ones.
  const char nt = 'N', tr = is_complex<T> ? 'C' : 'T';
  gemv(&nt, &c.m, &c.n, &alpha, a.data(), &c.lda, x1.data(), &c.incx1, &beta, y1.data(), &c.incy1, 1);
  gemv(&tr, &c.m, &c.n, &alpha, a.data(), &c.lda, x2.data(), &c.incx2, &beta, y2.data(), &c.incy2, 1);
  const double e = eps_of<T>();
  // Elements that a strided output steps over keep bound 0 and must equal the reference, which
  // leaves them as they were.
  std::vector<double> b1(y1.size(), 0.0), b2(y2.size(), 0.0);
  for (i64 i = 0; i < c.m; ++i) {
    double s = 0;
    for (i64 j = 0; j < c.n; ++j) s += mag(o.a0[i + j * c.lda]) * mag(o.x10[sidx(c.n, c.incx1, j)]);
    const i64 k = sidx(c.m, c.incy1, i);
    // The factor grows with the number of terms: for n = 5 it is 4*(5 + 4) = 36 eps times the sum
    // of the absolute products plus the scaled old value. The tiny constant keeps the bound above
    // zero when all terms vanish.
    b1[k] = 4 * (c.n + 4) * e * (mag(alpha) * s + mag(beta) * mag(o.y10[k])) + 1e-30;
  }
  for (i64 j = 0; j < c.n; ++j) {
    double s = 0;
    for (i64 i = 0; i < c.m; ++i) s += mag(o.a0[i + j * c.lda]) * mag(o.x20[sidx(c.m, c.incx2, i)]);
    const i64 k = sidx(c.n, c.incy2, j);
    b2[k] = 4 * (c.m + 4) * e * (mag(alpha) * s + mag(beta) * mag(o.y20[k])) + 1e-30;
  }
  EXPECT_TRUE(within(o.y1.dut.values(), y1, b1)) << "y1 reference: " << describe(c);
  EXPECT_TRUE(within(o.y2.dut.values(), y2, b2)) << "y2 reference: " << describe(c);
}

template <class T>
void check_gem2v(gem2_fn<T>* fn, const Gem2Case& c, T alpha, T beta, bool nan_y, vt::Rng& rng,
                 const char* gemv_name = nullptr,
                 void (*model)(i64, i64, T, const void*, i64, const void*, i64, const void*, i64, T, void*, i64, void*,
                               i64) = model_gem2v<T>) {
  Gem2Operands<T> o(c, rng, nan_y);
  fn(&c.m, &c.n, &alpha, o.a.dut.data(), &c.lda, o.x1.dut.data(), &c.incx1, o.x2.dut.data(), &c.incx2, &beta,
     o.y1.dut.data(), &c.incy1, o.y2.dut.data(), &c.incy2);
  model(c.m, c.n, alpha, o.a.ref.data(), c.lda, o.x1.ref.data(), c.incx1, o.x2.ref.data(), c.incx2, beta,
        o.y1.ref.data(), c.incy1, o.y2.ref.data(), c.incy2);
  EXPECT_TRUE(same_array(o.y1.dut, o.y1.ref)) << "y1 " << describe(c);
  EXPECT_TRUE(same_array(o.y2.dut, o.y2.ref)) << "y2 " << describe(c);
  EXPECT_TRUE(same_array(o.a.dut, o.a.ref) && same_array(o.x1.dut, o.x1.ref) && same_array(o.x2.dut, o.x2.ref))
      << "inputs " << describe(c);
  // NaNs in y or a non-finite scalar would turn the bounds into NaN or infinity, and a NaN bound
  // makes within fail unless the bits agree. Such cases are judged by the model alone.
  if (gemv_name && !nan_y && std::isfinite(mag(alpha)) && std::isfinite(mag(beta)))
    check_gem2v_reference<T>(c, alpha, beta, o, gemv_name);
}

struct Incs {
  i64 x1, x2, y1, y2;
};
// The order is x1, x2, y1, y2. The first set is the only one with all increments 1, so it alone
// reaches the block and kernel paths. Zero appears only for the inputs, because an output with
// increment 0 would store all its results in one element.
const Incs kIncs[] = {{1, 1, 1, 1}, {1, 1, 1, 2}, {-1, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, -2, 1},
                      {2, -1, -3, 2}, {0, 1, 1, -1}, {1, 0, 2, 1}};

// For real types the imaginary part is dropped, so the shared scalar list gives alpha = 1.25 where
// the complex types get 1.25+2i.
template <class T>
T scal_of(double re, double im) {
  if constexpr (is_complex<T>)
    return T{scalar_t<T>(re), scalar_t<T>(im)};
  else
    return T(re);
}

// (alpha, beta, NaN in y): beta = 0 over NaNs, beta = 1, another beta, alpha = 0 with beta = 2
// (scaling only), alpha = 0 with beta = 1 (nothing), a NaN beta.
template <class T>
std::vector<std::tuple<T, T, bool>> scalar_cases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {{scal_of<T>(1.5, -0.5), scal_of<T>(0, 0), true},  {scal_of<T>(-0.75, 0.25), scal_of<T>(1, 0), false},
          {scal_of<T>(1.25, 2), scal_of<T>(0.5, -1), false}, {scal_of<T>(0, 0), scal_of<T>(2, 0), false},
          {scal_of<T>(0, 0), scal_of<T>(1, 0), true},        {scal_of<T>(0.5, 0), scal_of<T>(nan, 0), false}};
}

template <class T>
void sweep_full(gem2_fn<T>* fn, const char* gemv_name) {
  vt::Rng rng(51);
  constexpr std::size_t es = sizeof(T);
  const std::vector<std::size_t> offs{0, 8, 4, 12};
  const auto scalars = scalar_cases<T>();
  std::size_t count = 0;
  // The unit increments are listed twice below, which gives the block path two of every five
  // cases. As the count has moved on in between, the repeated shape meets other scalars and
  // offsets.
  for (i64 m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13})
    for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8})
      for (const Incs& in : {kIncs[0], kIncs[0], kIncs[1], kIncs[5], kIncs[6]})
        for (std::size_t oy1 : {std::size_t(0), std::size_t(8), std::size_t(4)}) {
          ++count;
          const auto& sc = scalars[count % scalars.size()];
          const i64 lda = std::max<i64>(m, 1) + i64(count % 2);
          const Gem2Case c{m,  n, lda, in.x1, in.x2, in.y1, in.y2, offs[count % 4], offs[(count / 4) % 4] % es,
                           offs[(count * 3) % 4], oy1, offs[(count * 5 + 1) % 4]};
          // The model is named explicitly, since the default one follows the driver and would
          // switch to column calls at large n. The complete routine has no such switch.
          check_gem2v<T>(fn, c, std::get<0>(sc), std::get<1>(sc), std::get<2>(sc), rng,
                         count % 7 == 0 ? gemv_name : nullptr, model_full<T>);
        }
}

TEST(GemvMiscFull, SingleComplexMatchesModel) { sweep_full<c8>(VEK_FN(vek_blas_qj_cgem2vc_f), "cgemv_"); }
TEST(GemvMiscFull, DoubleComplexMatchesModel) { sweep_full<c16>(VEK_FN(vek_blas_qj_zgem2vc_f), "zgemv_"); }

// Worked example of the single-complex vector rows: y1 16-byte aligned, one column, m = 6: rows 0..3
// are one four-row step (sums: rows 0, 2 and rows 1, 3), rows 4 and 5 go alone into the first sum.
TEST(GemvMiscFull, SingleComplexLoneColumnSums) {
  const i64 m = 6, n = 1, lda = 6, one = 1;
  vt::Guarded<c8> a(6, 0), x1(1, 0), x2(6, 0), y1(6, 0), y2(1, 0);
  // conj(a)*x2 per row: 2^25, 1, -2^25, 1, 1, 1 (a real, x2 real).
  a.assign({{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}});
  // Floats near 2^25 are 4 apart, so 2^25 + 1 rounds back to 2^25. A single sum in row order would
  // lose the 1 of row 1, cancel at row 2 and end at 3, while the two sums give 4. With x1 = 0 the
  // y1 side adds only zeros.
  x2.assign({{33554432.f, 0}, {1, 0}, {-33554432.f, 0}, {1, 0}, {1, 0}, {1, 0}});
  x1.assign({{0, 0}});
  y1.assign(std::vector<c8>(6, c8{0, 0}));
  y2.assign({{0, 0}});
  const c8 alpha{1, 0}, beta{1, 0};
  VEK_FN(vek_blas_qj_cgem2vc_f)(&m, &n, &alpha, a.data(), &lda, x1.data(), &one, x2.data(), &one, &beta, y1.data(),
                                &one, y2.data(), &one);
  // first sum: 2^25 - 2^25 + 1 + 1 = 2; second: 1 + 1 = 2; total 4 (row order would lose ones).
  EXPECT_EQ(y2.values()[0].re, 4.0f);
  EXPECT_EQ(y2.values()[0].im, 0.0f);
}

// The complete routines read A, x2 and y1 only inside their elements, whatever the alignment.
TEST(GemvMiscFull, LoadsStayInsideTheOperands) {
  vt::Rng rng(57);
  auto run = [&](auto zero, auto fn, i64 m, i64 n, i64 inc, std::size_t slack, bool tail) {
    using T = decltype(zero);
    const i64 lda = m;
    const auto a0 = random_values<T>(rng, m * n), x10 = random_values<T>(rng, span(n, inc)),
               x20 = random_values<T>(rng, span(m, inc)), y10 = random_values<T>(rng, span(m, inc)),
               y20 = random_values<T>(rng, span(n, inc));
    Fenced<T> a(a0.size(), tail, slack), x1(x10.size(), tail, slack), x2(x20.size(), tail, slack),
        y1(y10.size(), tail, slack), y2(y20.size(), tail, slack);
    a.assign(a0), x1.assign(x10), x2.assign(x20), y1.assign(y10), y2.assign(y20);
    // With beta = 1 the scaling step is left out, so the accesses to y1 and y2 are those of the
    // product loops.
    const T alpha{0.5, 1}, beta{1, 0};
    // One increment serves all four vectors: 1 runs the column blocks and -2 runs the pairwise
    // path. The lengths still differ, n for x1 and y2 and m for x2 and y1.
    fn(&m, &n, &alpha, a.data(), &lda, x1.data(), &inc, x2.data(), &inc, &beta, y1.data(), &inc, y2.data(), &inc);
    vt::Guarded<T> ra(a0.size(), a.offset64()), r1(x10.size(), x1.offset64()), r2(x20.size(), x2.offset64()),
        s1(y10.size(), y1.offset64()), s2(y20.size(), y2.offset64());
    ra.assign(a0), r1.assign(x10), r2.assign(x20), s1.assign(y10), s2.assign(y20);
    model_full<T>(m, n, alpha, ra.data(), lda, r1.data(), inc, r2.data(), inc, beta, s1.data(), inc, s2.data(), inc);
    EXPECT_TRUE(same_vectors(y1.values(), s1.values()) && same_vectors(y2.values(), s2.values()))
        << "m=" << m << " n=" << n << " inc=" << inc << " slack=" << slack << " tail=" << tail;
  };
  for (bool tail : {true, false})
    for (i64 m : {1, 2, 3, 5, 6, 9})
      for (i64 n : {1, 2, 3, 7})
        for (i64 inc : {1, -2})
          for (std::size_t slack : {0, 4, 8, 12}) {
            run(c8{}, VEK_FN(vek_blas_qj_cgem2vc_f), m, n, inc, slack, tail);
            run(c16{}, VEK_FN(vek_blas_qj_zgem2vc_f), m, n, inc, slack, tail);
          }
}

// =============================================================================================
// Two-product drivers

template <class T>
void sweep_driver(gem2_fn<T>* fn, const char* gemv_name, const std::vector<std::size_t>& offs) {
  vt::Rng rng(61);
  const auto scalars = scalar_cases<T>();
  const std::size_t K = offs.size();
  std::size_t count = 0;
  for (i64 m : {0, 1, 2, 3, 4, 5, 8, 13})
    for (i64 n : {0, 1, 2, 5, 7})
      for (const Incs& in : kIncs)
        for (int placement = 0; placement < 4; ++placement)
          for (const auto& sc : scalars) {
            ++count;
            // placement 0: every array at offset 0; 1: offsets within the element size's
            // multiples; 2: y2 alone off its element size; 3: every array anywhere.
            std::size_t o[5] = {0, 0, 0, 0, 0};
            for (int q = 0; q < 5; ++q) {
              const std::size_t pick = offs[(count * (q + 3) + q) % K];
              // The filter uses the size of a part, not of the element, so a double complex array
              // may sit 8 bytes past a 16-byte boundary here. That is aligned for its parts but
              // not for 16-byte vectors.
              if (placement == 1) o[q] = pick % sizeof(scalar_t<T>) == 0 ? pick : 0;
              if (placement == 3) o[q] = pick;
            }
            // Half a part is 4 bytes for double and 2 for float. For the real drivers this one
            // misaligned operand is enough to leave the kernels and take the row loop with the two
            // sums.
            if (placement == 2) o[4] = sizeof(scalar_t<T>) / 2;
            const i64 lda = std::max<i64>(m, 1) + i64(count % 3);
            const Gem2Case c{m, n, lda, in.x1, in.x2, in.y1, in.y2, o[0], o[1], o[2], o[3], o[4]};
            check_gem2v<T>(fn, c, std::get<0>(sc), std::get<1>(sc), std::get<2>(sc), rng,
                           count % 5 == 0 ? gemv_name : nullptr);
          }
}

TEST(GemvMiscDriver, RealDoubleMatchesModel) {
  sweep_driver<double>(VEK_FN(vek_blas_qj_dgem2vu), "dgemv_", {0, 8, 4, 2, 8, 0});
}
TEST(GemvMiscDriver, RealSingleMatchesModel) {
  sweep_driver<float>(VEK_FN(vek_blas_qj_sgem2vu), "sgemv_", {0, 4, 8, 12, 2, 6});
}
TEST(GemvMiscDriver, SingleComplexMatchesModel) {
  sweep_driver<c8>(VEK_FN(vek_blas_qj_cgem2vc), "cgemv_", {0, 8, 4, 12, 2});
}
TEST(GemvMiscDriver, DoubleComplexMatchesModel) {
  sweep_driver<c16>(VEK_FN(vek_blas_qj_zgem2vc), "zgemv_", {0, 8, 4, 2});
}

// The single-complex driver hands n < 200 to the complete routine and runs the column calls from
// n = 200 on; with a y1 16-byte aligned the two differ in their sums.
TEST(GemvMiscDriver, SingleComplexColumnThreshold) {
  vt::Rng rng(71);
  for (i64 n : {199, 200, 201})
    for (const Incs& in : {kIncs[0], kIncs[1]}) {
      // Nine rows are enough for vector steps plus a remainder in the complete routine, so the
      // grouping of the sums is exercised on both sides of the limit. The second increment set
      // checks that the limit also holds when y2 is strided.
      const Gem2Case c{9, n, 10, in.x1, in.x2, in.y1, in.y2, 0, 0, 0, 0, 0};
      check_gem2v<c8>(VEK_FN(vek_blas_qj_cgem2vc), c, c8{0.5f, 0.25f}, c8{0.75f, 0}, false, rng, "cgemv_");
    }
  // n = 200 through the column calls gives the column model, not the complete routine's.
  const Gem2Case c{9, 200, 9, 1, 1, 1, 1, 0, 0, 0, 0, 0};
  check_gem2v<c8>(VEK_FN(vek_blas_qj_cgem2vc), c, c8{0.5f, 0.25f}, c8{1, 0}, false, rng);
}

// The paths of the real drivers named by their worked cases: odd and even kernels by lda, the
// element-misaligned path for y2 at 4 mod 8, m = 1 and m = 4 on that path.
TEST(GemvMiscDriver, RealWorkedPaths) {
  vt::Rng rng(73);
  // Each leading dimension is at least m = 7 and one is odd, the other even. The model does not
  // look at the parity of lda, so both calls are held to the same order of operations.
  for (i64 lda : {7, 8}) check_gem2v<double>(VEK_FN(vek_blas_qj_dgem2vu), {7, 5, lda, 1, 1, 1, 1, 0, 0, 0, 0, 0}, 1.5, 1.0, false, rng, "dgemv_");
  for (i64 lda : {6, 8}) check_gem2v<float>(VEK_FN(vek_blas_qj_sgem2vu), {6, 5, lda, 1, 1, 1, 1, 0, 0, 0, 0, 0}, 1.5f, 1.0f, false, rng, "sgemv_");
  for (i64 m : {1, 4, 5})
    check_gem2v<double>(VEK_FN(vek_blas_qj_dgem2vu), {m, 3, m, 1, 1, 1, 1, 0, 0, 0, 0, 4}, -0.5, 0.25, false, rng,
                        "dgemv_");
  // m = 1, misaligned: y2 += alpha*x2(1)*A(1, j) and y1 += alpha*x1(j)*A(1, j) exactly.
  const i64 m = 1, n = 1, one = 1;
  // A and y2 are 4 bytes off, which selects the misaligned path. By hand: y1 = 1 + (2*5)*3 = 31
  // and y2 = (3*7)*2 + 2 = 44, all exact, so plain equality is enough. The variable m also serves
  // as lda = 1.
  vt::Guarded<double> a(1, 4), x1(1, 0), x2(1, 0), y1(1, 0), y2(1, 4);
  a.assign({3.0}), x1.assign({5.0}), x2.assign({7.0}), y1.assign({1.0}), y2.assign({2.0});
  const double alpha = 2.0, beta = 1.0;
  VEK_FN(vek_blas_qj_dgem2vu)(&m, &n, &alpha, a.data(), &m, x1.data(), &one, x2.data(), &one, &beta, y1.data(), &one,
                              y2.data(), &one);
  EXPECT_EQ(y1.values()[0], 1.0 + 10.0 * 3.0);
  EXPECT_EQ(y2.values()[0], 21.0 * 2.0 + 2.0);
}

// alpha = 0 and beta = 1: nothing is read or written, even with NaNs everywhere; m = 0 or n = 0
// with beta = 0: the other output is not scaled either.
template <class T>
void gem2v_quick_returns(gem2_fn<T>* fn) {
  const T zero = scal_of<T>(0, 0), one = scal_of<T>(1, 0);
  const i64 unit = 1, four = 4;
  std::vector<T> nan(16);
  // Every byte 0xff makes every part a NaN with a known pattern. The comparison is on bytes, so
  // even a store of another NaN with a different payload would be noticed.
  std::memset(static_cast<void*>(nan.data()), 0xff, nan.size() * sizeof(T));
  std::vector<T> y1 = nan, y2 = nan;
  fn(&four, &four, &zero, nan.data(), &four, nan.data(), &unit, nan.data(), &unit, &one, y1.data(), &unit, y2.data(),
     &unit);
  EXPECT_TRUE(same_vectors(y1, nan) && same_vectors(y2, nan));
  const i64 z = 0;
  for (int which = 0; which < 2; ++which) {
    std::vector<T> u1 = nan, u2 = nan;
    // The first round has m = 4 and n = 0, the second m = 0 and n = 4. In each, one output has
    // four elements that beta = 0 would clear if the scaling ran before the size test, so the
    // surviving NaNs show that the return comes first.
    fn(which ? &z : &four, which ? &four : &z, &one, nan.data(), &four, nan.data(), &unit, nan.data(), &unit, &zero,
       u1.data(), &unit, u2.data(), &unit);
    EXPECT_TRUE(same_vectors(u1, nan) && same_vectors(u2, nan));
  }
}
TEST(GemvMiscDriver, QuickReturns) {
  gem2v_quick_returns<double>(VEK_FN(vek_blas_qj_dgem2vu));
  gem2v_quick_returns<float>(VEK_FN(vek_blas_qj_sgem2vu));
  gem2v_quick_returns<c8>(VEK_FN(vek_blas_qj_cgem2vc));
  gem2v_quick_returns<c16>(VEK_FN(vek_blas_qj_zgem2vc));
  gem2v_quick_returns<c8>(VEK_FN(vek_blas_qj_cgem2vc_f));
  gem2v_quick_returns<c16>(VEK_FN(vek_blas_qj_zgem2vc_f));
}

// =============================================================================================
// Real matrix by complex vectors

template <class C>
using rc_fn = void(const char*, const i64*, const i64*, const C*, const scalar_t<C>*, const i64*, const C*, const i64*,
                   const C*, C*, const i64*);
template <class C>
using copyx_fn = void(const i64*, const C*, const i64*, scalar_t<C>*, scalar_t<C>*, const C*);
template <class C>
using fwd_fn = void(const i64*, const C*, const i64*, scalar_t<C>*, scalar_t<C>*);
// Here the complex vector is the output and the two real arrays are inputs, the reverse of fwd;
// hence the different const qualifiers.
template <class C>
using bwd_fn = void(const i64*, C*, const i64*, const scalar_t<C>*, const scalar_t<C>*);

// Maps a complex type to its set of routines, so that the tests below are written once for both
// precisions. Only the specialisations are defined, and any other type fails to compile.
template <class C>
struct RcFns;
template <>
struct RcFns<c16> {
  static rc_fn<c16>* driver() { return VEK_FN(vek_blas_qj_dzgemv); }
  static rc_fn<c16>* direct() { return VEK_FN(vek_blas_qj_dzgemv_pst); }
  static copyx_fn<c16>* copyx() { return VEK_FN(vek_blas_qj_dzgemv_copyx); }
  static fwd_fn<c16>* fwd() { return VEK_FN(vek_blas_qj_dzgemv_copyy_fwd); }
  static bwd_fn<c16>* bwd() { return VEK_FN(vek_blas_qj_dzgemv_copyy_bwd); }
  // Alpha and beta are fixed at 1 because model_rc has already multiplied alpha into the copy of x
  // and applied beta to y. The increments are 1 since both work on packed buffers.
  static void gemv(const char* t, const i64* m, const i64* n, const double* a, const i64* lda, const double* x,
                   double* y) {
    const double one = 1;
    const i64 unit = 1;
    VEK_FN(vek_blas_qj_xdgemv)(t, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
  }
  static constexpr const char* oracle = "zgemv_";
};
template <>
struct RcFns<c8> {
  static rc_fn<c8>* driver() { return VEK_FN(vek_blas_qj_scgemv); }
  static rc_fn<c8>* direct() { return VEK_FN(vek_blas_qj_scgemv_pst); }
  static copyx_fn<c8>* copyx() { return VEK_FN(vek_blas_qj_scgemv_copyx); }
  static fwd_fn<c8>* fwd() { return VEK_FN(vek_blas_qj_scgemv_copyy_fwd); }
  static bwd_fn<c8>* bwd() { return VEK_FN(vek_blas_qj_scgemv_copyy_bwd); }
  static void gemv(const char* t, const i64* m, const i64* n, const float* a, const i64* lda, const float* x,
                   float* y) {
    const float one = 1;
    const i64 unit = 1;
    VEK_FN(vek_blas_qj_xsgemv)(t, m, n, &one, a, lda, x, &unit, &one, y, &unit, 1);
  }
  static constexpr const char* oracle = "cgemv_";
};

// The copies, element by element.
template <class C>
void copy_cases() {
  using R = scalar_t<C>;
  vt::Rng rng(81);
  std::size_t count = 0;
  const std::size_t offs[] = {0, 8, 4, 12};
  for (i64 cnt = -1; cnt <= 19; ++cnt)
    for (i64 inc : {1, -1, 2, -3, 0})
      for (std::size_t ore : {0, 8, 4})
        for (std::size_t oim : {0, 8, 4}) {
          ++count;
          const std::size_t ox = offs[count % 4] % sizeof(C);
          // The sweep begins at a count of -1, where the routines must write nothing. The array
          // sizes need a non-negative length, but the routine itself still receives the raw count.
          const i64 len = std::max<i64>(cnt, 0);
          const auto xv = random_values<C>(rng, span(len, inc));
          // The targets start with random values rather than zeros, so an element that is skipped,
          // or written without need, differs from the model.
          const auto rv = random_values<R>(rng, len), iv = random_values<R>(rng, len);
          for (const C alpha : {C{1, 0}, C{0.5, -2}, C{1, -0.0}}) {
            Twin<C> x(xv, ox);
            Twin<R> re(rv, ore), im(iv, oim);
            RcFns<C>::copyx()(&cnt, x.dut.data(), &inc, re.dut.data(), im.dut.data(), &alpha);
            for (i64 k = 0; k < cnt; ++k) {
              const C e = get<C>(x.ref.data(), sidx(cnt, inc, k));
              // For alpha = (1, -0.0) the values are copied as they are. Multiplying would not be
              // neutral for all inputs: products with the zero imaginary part can change the sign
              // of a zero.
              const C v = cone(alpha) ? e : cmul(alpha, e);
              put<R>(re.ref.data(), k, v.re);
              put<R>(im.ref.data(), k, v.im);
            }
            EXPECT_TRUE(same_array(re.dut, re.ref) && same_array(im.dut, im.ref) && same_array(x.dut, x.ref))
                << "copyx count=" << cnt << " inc=" << inc << " offsets " << ox << "/" << ore << "/" << oim;
          }
          {
            Twin<C> y(xv, ox);
            Twin<R> re(rv, ore), im(iv, oim);
            RcFns<C>::fwd()(&cnt, y.dut.data(), &inc, re.dut.data(), im.dut.data());
            for (i64 k = 0; k < cnt; ++k) {
              const C e = get<C>(y.ref.data(), sidx(cnt, inc, k));
              put<R>(re.ref.data(), k, e.re);
              put<R>(im.ref.data(), k, e.im);
            }
            EXPECT_TRUE(same_array(re.dut, re.ref) && same_array(im.dut, im.ref))
                << "copyy_fwd count=" << cnt << " inc=" << inc;
          }
          {
            Twin<C> y(xv, ox);
            Twin<R> re(rv, ore), im(iv, oim);
            RcFns<C>::bwd()(&cnt, y.dut.data(), &inc, re.dut.data(), im.dut.data());
            // With an increment of 0 each pair lands on the same element and the last one stays,
            // so the routine has to store in ascending order there.
            for (i64 k = 0; k < cnt; ++k)
              put<C>(y.ref.data(), sidx(cnt, inc, k), C{get<R>(re.ref.data(), k), get<R>(im.ref.data(), k)});
            EXPECT_TRUE(same_array(y.dut, y.ref)) << "copyy_bwd count=" << cnt << " inc=" << inc;
          }
        }
}
TEST(GemvMiscRealByComplex, DoubleCopies) { copy_cases<c16>(); }
TEST(GemvMiscRealByComplex, SingleCopies) { copy_cases<c8>(); }

// The driver's result: beta step, then either the direct routine or split, two real gemv calls on
// 128-byte aligned buffers (imaginary parts right after the real ones) and the merge.
template <class C>
void model_rc(char trans, i64 m, i64 n, C alpha, const void* a, i64 lda, const void* x, i64 incx, C beta, void* y,
              i64 incy, bool buffers) {
  using R = scalar_t<C>;
  if (m == 0 || n == 0 || (cone(beta) && czero(alpha))) return;
  const bool nt = !vt::transposed(trans);
  const i64 lenx = nt ? n : m, leny = nt ? m : n;
  // The length of y depends on the option: m elements for A itself, n for the transpose. The
  // scaling runs before the split, so the buffers below already hold beta*y.
  model_beta(leny, beta, y, incy);
  if (czero(alpha)) return;
  if (m < 4 || n < 4 || !buffers) {
    // Beta is passed as one because y is already scaled. The model calls the library's own direct
    // routine, so agreement here shows which path the driver took; the arithmetic of that routine
    // is checked against the reference BLAS.
    const C one{1, 0};
    RcFns<C>::direct()(&trans, &m, &n, &alpha, static_cast<const R*>(a), &lda, static_cast<const C*>(x), &incx, &one,
                       static_cast<C*>(y), &incy);
    return;
  }
  // aligned_alloc expects a size that is a multiple of the alignment: 100 bytes become 128, 128
  // stay 128 and 129 become 256.
  auto round128 = [](std::size_t b) { return (b + 127) / 128 * 128; };
  // The imaginary half begins at element lenx, so its alignment follows from the length: with lenx
  // = 5 doubles it lies 40 bytes in, 8 past a 16-byte boundary. The real gemv may round
  // differently by alignment, so the model keeps this layout instead of using two separate
  // buffers.
  std::unique_ptr<R, decltype(&std::free)> xb(static_cast<R*>(std::aligned_alloc(128, round128(lenx * 2 * sizeof(R)))),
                                              &std::free),
      yb(static_cast<R*>(std::aligned_alloc(128, round128(leny * 2 * sizeof(R)))), &std::free);
  for (i64 k = 0; k < leny; ++k) {
    const C e = get<C>(y, sidx(leny, incy, k));
    yb.get()[k] = e.re, yb.get()[leny + k] = e.im;
  }
  for (i64 k = 0; k < lenx; ++k) {
    const C e = get<C>(x, sidx(lenx, incx, k));
    const C v = cone(alpha) ? e : cmul(alpha, e);
    xb.get()[k] = v.re, xb.get()[lenx + k] = v.im;
  }
  // Since A is real, the real and imaginary parts of op(A)*(alpha*x) are two independent real
  // products. The first call takes the real halves, the second the imaginary halves, and each adds
  // to its half of y.
  RcFns<C>::gemv(&trans, &m, &n, static_cast<const R*>(a), &lda, xb.get(), yb.get());
  RcFns<C>::gemv(&trans, &m, &n, static_cast<const R*>(a), &lda, xb.get() + lenx, yb.get() + leny);
  for (i64 k = 0; k < leny; ++k) put<C>(y, sidx(leny, incy, k), C{yb.get()[k], yb.get()[leny + k]});
}

struct RcCase {
  char trans;
  i64 m, n, lda, incx, incy;
  std::size_t oa, ox, oy;
};
std::string describe(const RcCase& c) {
  std::ostringstream s;
  s << "trans=" << c.trans << " m=" << c.m << " n=" << c.n << " lda=" << c.lda << " incx=" << c.incx
    << " incy=" << c.incy << " offsets a/x/y=" << c.oa << "/" << c.ox << "/" << c.oy;
  return s.str();
}

// Reference: the complex gemv on A widened to complex with zero imaginary parts (A^T for every
// option but N/n, since A is real).
template <class C>
void check_rc_reference(const RcCase& c, C alpha, C beta, const std::vector<scalar_t<C>>& a0, const std::vector<C>& x0,
                        const std::vector<C>& y0, const std::vector<C>& got) {
  if (c.m < 1 || c.n < 1 || c.incx == 0 || c.incy == 0) return;
  const bool nt = !vt::transposed(c.trans);
  const i64 lenx = nt ? c.n : c.m, leny = nt ? c.m : c.n;
  std::vector<C> aw(a0.size()), x = x0, y = y0;
  // Only the values are widened; the layout and lda stay the same, so the complex routine sees the
  // same matrix. Plain T is enough below because conjugating a real matrix changes nothing.
  for (std::size_t i = 0; i < a0.size(); ++i) aw[i] = C{a0[i], 0};
  const char t = nt ? 'N' : 'T';
  oracle::get<gemv_ref_fn<C>>(oracle::lib::ref64, RcFns<C>::oracle)(&t, &c.m, &c.n, &alpha, aw.data(), &c.lda,
                                                                    x.data(), &c.incx, &beta, y.data(), &c.incy, 1);
  std::vector<double> bound(y.size(), 0.0);
  for (i64 k = 0; k < leny; ++k) {
    double s = 0;
    for (i64 q = 0; q < lenx; ++q) {
      // The element of op(A) in row k and column q: without transposition it is A(k, q), with it
      // A(q, k). The loops can then bound both options in the same way.
      const i64 e = nt ? k + q * c.lda : q + k * c.lda;
      s += std::fabs(double(a0[e])) * mag(x0[sidx(lenx, c.incx, q)]);
    }
    const i64 yi = sidx(leny, c.incy, k);
    // check_rc fills y0 with NaNs when beta is 0. Multiplying even a zero beta by them would make
    // the bound NaN, so the old value is left out.
    const double old = czero(beta) ? 0.0 : mag(beta) * mag(y0[yi]);
    bound[yi] = 4 * (lenx + 4) * eps_of<C>() * (mag(alpha) * s + old) + 1e-30;
  }
  EXPECT_TRUE(within(got, y, bound)) << "reference: " << describe(c);
}

template <class C>
void check_rc(const RcCase& c, C alpha, C beta, vt::Rng& rng, bool reference) {
  using R = scalar_t<C>;
  const bool nt = !vt::transposed(c.trans);
  const i64 lenx = nt ? c.n : c.m, leny = nt ? c.m : c.n;
  const auto a0 = random_values<R>(rng, matrix_elems(c.m, c.n, c.lda));
  const auto x0 = random_values<C>(rng, span(lenx, c.incx));
  auto y0 = random_values<C>(rng, span(leny, c.incy));
  // beta = 0 overwrites y without reading it: NaNs there must not survive.
  if (czero(beta)) std::memset(static_cast<void*>(y0.data()), 0xff, y0.size() * sizeof(C));
  Twin<R> a(a0, c.oa);
  Twin<C> x(x0, c.ox), y(y0, c.oy);
  {
    // The scope covers only the driver call and ends before the model allocates its own buffers.
    vt::NoLeakedBlocks no_leak;
    RcFns<C>::driver()(&c.trans, &c.m, &c.n, &alpha, a.dut.data(), &c.lda, x.dut.data(), &c.incx, &beta,
                       y.dut.data(), &c.incy);
  }
  model_rc<C>(c.trans, c.m, c.n, alpha, a.ref.data(), c.lda, x.ref.data(), c.incx, beta, y.ref.data(), c.incy, true);
  EXPECT_TRUE(same_array(y.dut, y.ref)) << describe(c);
  EXPECT_TRUE(same_array(a.dut, a.ref) && same_array(x.dut, x.ref)) << "inputs " << describe(c);
  if (reference) check_rc_reference<C>(c, alpha, beta, a0, x0, y0, y.dut.values());
}

template <class C>
void sweep_rc() {
  vt::Rng rng(91);
  const std::size_t offs[] = {0, 8, 4, 12, 2};
  struct XY {
    i64 x, y;
  };
  const XY incs[] = {{1, 1}, {-1, 2}, {2, -3}, {0, 1}, {1, -1}};
  const std::pair<C, C> scalars[] = {{C{1, 0}, C{0, 0}},     {C{0.5, -0.25}, C{1, 0}}, {C{-1.5, 2}, C{0.25, 0.5}},
                                     {C{0, 0}, C{0.5, 0}},   {C{0, 0}, C{1, 0}},       {C{1, 0}, C{1, 0}},
                                     {C{0, std::numeric_limits<scalar_t<C>>::quiet_NaN()}, C{1, 0}}};
  std::size_t count = 0;
  for (char trans : {'N', 'n', 'T', 't', 'C', 'c', 'x'})
    for (i64 m : {0, 1, 3, 4, 5, 8, 13})
      for (i64 n : {0, 1, 3, 4, 6, 9})
        for (const XY& in : incs) {
          ++count;
          const auto& s = scalars[count % 7];
          // The offset of A is kept when it is a multiple of the part size, and otherwise only in
          // every fourth case, so most calls give the real gemv an aligned matrix while some do
          // not.
          const RcCase c{trans, m, n, std::max<i64>(m, 1) + i64(count % 3), in.x, in.y,
                         offs[count % 5] % sizeof(scalar_t<C>) == 0 || count % 4 == 0 ? offs[count % 5] : 0,
                         offs[(count * 3) % 5] % 2 == 0 ? offs[(count * 3) % 5] : 8, offs[(count * 7 + 2) % 5]};
          // The last scalar pair has a NaN in the imaginary part of alpha. No error bound can be
          // formed from it, so that case is checked against the model only.
          check_rc<C>(c, s.first, s.second, rng, count % 3 == 0 && std::isfinite(double(s.first.im)));
        }
}
TEST(GemvMiscRealByComplex, DoubleMatchesModelAndReference) { sweep_rc<c16>(); }
TEST(GemvMiscRealByComplex, SingleMatchesModelAndReference) { sweep_rc<c8>(); }

// The direct routine alone, every shape, against the reference (its order of additions is free).
template <class C>
void direct_against_reference() {
  using R = scalar_t<C>;
  vt::Rng rng(97);
  for (char trans : {'N', 'T'})
    for (i64 m : {1, 2, 3, 5, 9})
      for (i64 n : {1, 2, 3, 4, 5, 8, 9})
        for (i64 incx : {1, -2})
          for (i64 incy : {1, 3}) {
            const bool nt = !vt::transposed(trans);
            // One row of padding per column shows up if the routine walks the columns with m
            // instead of lda.
            const i64 lenx = nt ? n : m, leny = nt ? m : n, lda = m + 1;
            const auto a0 = random_values<R>(rng, matrix_elems(m, n, lda));
            const auto x0 = random_values<C>(rng, span(lenx, incx));
            const auto y0 = random_values<C>(rng, span(leny, incy));
            // With incy = 3 two elements lie between neighbouring results. Their bound is 0 in the
            // reference check, so they must come back unchanged.
            vt::Guarded<C> y(y0.size(), 8);
            y.assign(y0);
            const C alpha{0.75, -1.25}, one{1, 0};
            RcFns<C>::direct()(&trans, &m, &n, &alpha, a0.data(), &lda, x0.data(), &incx, &one, y.data(), &incy);
            EXPECT_TRUE(y.canaries_intact());
            check_rc_reference<C>({trans, m, n, lda, incx, incy, 0, 0, 8}, alpha, one, a0, x0, y0, y.values());
          }
}
TEST(GemvMiscRealByComplex, DirectRoutineAgainstReference) {
  direct_against_reference<c16>();
  direct_against_reference<c8>();
}

// Allocation: none for the small shapes and for alpha = 0; a failing first or second request runs
// the direct routine on the beta-scaled y, releasing whatever was taken.
template <class C>
void allocation_cases() {
  using R = scalar_t<C>;
  vt::Rng rng(99);
  // Both shapes have one side below 4 and the other at 1000: the small side alone must select the
  // direct routine, however large the work is.
  for (const RcCase c : {RcCase{'N', 3, 1000, 3, 1, 1, 0, 0, 0}, RcCase{'T', 1000, 2, 1000, 2, 1, 0, 0, 0}}) {
    const bool nt = !vt::transposed(c.trans);
    const auto a0 = random_values<R>(rng, matrix_elems(c.m, c.n, c.lda));
    const auto x0 = random_values<C>(rng, span(nt ? c.n : c.m, c.incx));
    auto y = random_values<C>(rng, span(nt ? c.m : c.n, c.incy));
    const C alpha{1, 1}, beta{0.5, 0};
    const i64 before = vek_core_test_allocations();
    RcFns<C>::driver()(&c.trans, &c.m, &c.n, &alpha, a0.data(), &c.lda, x0.data(), &c.incx, &beta, y.data(), &c.incy);
    EXPECT_EQ(vek_core_test_allocations(), before) << describe(c);
  }
  {
    // alpha = 0, beta = 0: y is zeroed (NaNs overwritten), nothing is allocated.
    const i64 m = 8, n = 8, one = 1;
    // The whole matrix is NaN, so a product formed in spite of alpha = 0 would show in y. The sign
    // test afterwards requires +0, which beta times an old value would not always give.
    std::vector<R> a(64, std::numeric_limits<R>::quiet_NaN());
    std::vector<C> x(8, C{1, 1}), y(8, C{std::numeric_limits<R>::quiet_NaN(), 1});
    const C zero{0, 0};
    const i64 before = vek_core_test_allocations();
    RcFns<C>::driver()("N", &m, &n, &zero, a.data(), &m, x.data(), &one, &zero, y.data(), &one);
    EXPECT_EQ(vek_core_test_allocations(), before);
    for (const C& e : y) EXPECT_TRUE(e.re == 0 && e.im == 0 && !std::signbit(e.re) && !std::signbit(e.im));
  }
  for (int nth : {1, 2, -1})
    for (char trans : {'N', 'T'}) {
      // Both sides are at least 4 and alpha is not zero, so the driver does ask for buffers and
      // the forced failures take effect.
      const RcCase c{trans, 9, 7, 10, -2, 1, 8, 0, 8};
      const bool nt = !vt::transposed(trans);
      const auto a0 = random_values<R>(rng, matrix_elems(c.m, c.n, c.lda));
      const auto x0 = random_values<C>(rng, span(nt ? c.n : c.m, c.incx));
      const auto y0 = random_values<C>(rng, span(nt ? c.m : c.n, c.incy));
      Twin<R> a(a0, c.oa);
      Twin<C> x(x0, c.ox), y(y0, c.oy);
      const C alpha{0.5, -1}, beta{2, 0.5};
      {
        vt::NoLeakedBlocks no_leak;
        const i64 before = vek_core_test_allocations();
        // A positive nth makes that one request fail; -1 passes 0 with the flag set instead. The
        // setting is cleared right after the call, so that later allocations are not affected.
        vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
        RcFns<C>::driver()(&c.trans, &c.m, &c.n, &alpha, a.dut.data(), &c.lda, x.dut.data(), &c.incx, &beta,
                           y.dut.data(), &c.incy);
        vek_core_test_fail_allocation(0, 0);
        // A failed request is counted too. When the first fails the driver must not ask for the
        // second, giving 1; when the second fails both have been counted, giving 2. The flagged
        // case also expects 1, so the driver does not try again.
        EXPECT_EQ(vek_core_test_allocations() - before, nth == 2 ? 2 : 1) << "nth=" << nth;
      }
      // The last argument tells the model that no buffers were available, so it scales y and then
      // runs the direct routine at the same alignments.
      model_rc<C>(c.trans, c.m, c.n, alpha, a.ref.data(), c.lda, x.ref.data(), c.incx, beta, y.ref.data(), c.incy,
                  false);
      EXPECT_TRUE(same_array(y.dut, y.ref)) << "nth=" << nth << " " << describe(c);
      check_rc_reference<C>(c, alpha, beta, a0, x0, y0, y.dut.values());
    }
}
TEST(GemvMiscRealByComplex, AllocationAndItsFailure) {
  allocation_cases<c16>();
  allocation_cases<c8>();
}

// The split copies and the direct routine read x, y and A only inside their elements.
TEST(GemvMiscRealByComplex, LoadsStayInsideTheOperands) {
  vt::Rng rng(101);
  auto run = [&](auto zero, char trans, i64 m, i64 n, i64 inc, std::size_t slack, bool tail) {
    using C = decltype(zero);
    using R = scalar_t<C>;
    const bool nt = !vt::transposed(trans);
    const i64 lenx = nt ? n : m, leny = nt ? m : n, lda = m;
    const auto a0 = random_values<R>(rng, m * n);
    const auto x0 = random_values<C>(rng, span(lenx, inc)), y0 = random_values<C>(rng, span(leny, inc));
    Fenced<R> a(a0.size(), tail, slack);
    Fenced<C> x(x0.size(), tail, slack), y(y0.size(), tail, slack);
    a.assign(a0), x.assign(x0), y.assign(y0);
    const C alpha{0.5, 1}, beta{0.25, -1};
    // The shapes cover both paths: m = 2 or n = 3 goes to the direct routine, while m of 5 or 8
    // with n of 4 or 7 goes through the split copies. In the second group the driver reads x and y
    // only while copying, but the real gemv still reads A in place next to its fence.
    RcFns<C>::driver()(&trans, &m, &n, &alpha, a.data(), &lda, x.data(), &inc, &beta, y.data(), &inc);
    vt::Guarded<R> ra(a0.size(), a.offset64());
    vt::Guarded<C> rx(x0.size(), x.offset64()), ry(y0.size(), y.offset64());
    ra.assign(a0), rx.assign(x0), ry.assign(y0);
    model_rc<C>(trans, m, n, alpha, ra.data(), lda, rx.data(), inc, beta, ry.data(), inc, true);
    EXPECT_TRUE(same_vectors(y.values(), ry.values())) << "trans=" << trans << " m=" << m << " n=" << n
                                                       << " inc=" << inc << " slack=" << slack << " tail=" << tail;
  };
  for (bool tail : {true, false})
    for (char trans : {'N', 'T'})
      for (i64 m : {2, 5, 8})
        for (i64 n : {3, 4, 7})
          for (i64 inc : {1, -2})
            for (std::size_t slack : {0, 4, 8}) {
              run(c16{}, trans, m, n, inc, slack, tail);
              run(c8{}, trans, m, n, inc, slack, tail);
            }
}

}  // namespace
