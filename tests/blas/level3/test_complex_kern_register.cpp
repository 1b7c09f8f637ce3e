// The plain complex register kernels, full and general variants, single and double complex.
//
// The kernels fix their order of operations: for every element of C four partial sums, Re a*Re b,
// Im a*Re b, Re a*Im b and Im a*Im b, each a running sum of rounded products from +0 in
// increasing k step, are joined once after the whole k block (Re = rr - ii, Im = ir + ri) and
// then added into C. The tests compare bit for bit with a scalar model of that order, over the
// packed layouts written out plainly here, and the reference BLAS checks the same products to a
// rounding bound.
//
// Every operand ends its heap block: the last A panel ends after step k-1, the last B panel
// after its last step, and the scratch is exactly 64*k bytes with poisoned fences, so under the
// address sanitizer any read past a panel or write past the scratch is reported (a sanitizer
// build of the library computes each k step with intrinsics, whose loads it checks, in place of
// the asm statement of the optimised build; both form the same operations); the gaps
// between panels hold NaN, which would show in C if read. C sits in a guarded array with
// ldc > m and sentinels in every element the kernel must leave alone. alpha, beta and the option
// characters are passed as null addresses throughout.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "complex_gemm_testing.hpp"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CKT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CKT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CKT_POISON(p, n) ((void)(p), (void)(n))
#define CKT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

using vt::i64;
namespace cgt = complex_gemm_testing;

// bytes of storage offset bytes past a 64-byte boundary whose last byte is the last byte of its
// heap block, full of NaN reals P: a read past the end is a sanitizer error.
template <class P>
class tight {
 public:
  tight(size_t bytes, size_t offset) {
    if (posix_memalign(&raw_, 64, offset + bytes + (bytes == 0)) != 0) std::abort();
    base_ = static_cast<unsigned char*>(raw_) + offset;
    const P nan = std::numeric_limits<P>::quiet_NaN();
    for (size_t i = 0; i + sizeof(P) <= bytes; i += sizeof(P)) std::memcpy(base_ + i, &nan, sizeof(P));
  }
  ~tight() { std::free(raw_); }
  tight(const tight&) = delete;
  tight& operator=(const tight&) = delete;
  P* data() { return reinterpret_cast<P*>(base_); }

 private:
  void* raw_ = nullptr;
  unsigned char* base_ = nullptr;
};

// The kernels' scratch: bytes of NaN reals on a 64-byte boundary between two fences of canary
// bytes, poisoned under the address sanitizer.
template <class P>
class scratch_area {
 public:
  static constexpr size_t fence = 64;
  static constexpr unsigned char canary = 0xA5;
  explicit scratch_area(size_t bytes) : bytes_(bytes) {
    if (posix_memalign(reinterpret_cast<void**>(&raw_), 64, 2 * fence + bytes) != 0) std::abort();
    std::memset(raw_, canary, 2 * fence + bytes);
    const P nan = std::numeric_limits<P>::quiet_NaN();
    for (size_t i = 0; i + sizeof(P) <= bytes; i += sizeof(P)) std::memcpy(raw_ + fence + i, &nan, sizeof(P));
    CKT_POISON(raw_, fence);
    CKT_POISON(raw_ + fence + bytes_, fence);
  }
  ~scratch_area() {
    CKT_UNPOISON(raw_, 2 * fence + bytes_);
    std::free(raw_);
  }
  scratch_area(const scratch_area&) = delete;
  scratch_area& operator=(const scratch_area&) = delete;
  P* data() { return reinterpret_cast<P*>(raw_ + fence); }
  P get(i64 i) const {
    P v;
    std::memcpy(&v, raw_ + fence + sizeof(P) * i, sizeof(P));
    return v;
  }
  bool intact() const {
    CKT_UNPOISON(raw_, fence);
    CKT_UNPOISON(raw_ + fence + bytes_, fence);
    bool ok = true;
    for (size_t i = 0; i < fence; ++i) ok = ok && raw_[i] == canary && raw_[fence + bytes_ + i] == canary;
    CKT_POISON(raw_, fence);
    CKT_POISON(raw_ + fence + bytes_, fence);
    return ok;
  }

 private:
  unsigned char* raw_ = nullptr;
  size_t bytes_;
};

using kernel_c = decltype(vek_blas_qj_cgemm_ker0_full);
using kernel_z = decltype(vek_blas_qj_zgemm_ker0_full);

template <class T>
struct kern;
template <>
struct kern<vek_complex8> {
  static constexpr i64 rows = 4;  // rows of C per A panel
  static constexpr i64 max_k = 512;
  static constexpr i64 old_limit = 256;
  static kernel_c* full() { return VEK_FN(vek_blas_qj_cgemm_ker0_full); }
  static kernel_c* general() { return VEK_FN(vek_blas_qj_cgemm_ker0_general); }
  static auto* oracle() { return oracle::get<decltype(vek_blas_qj_xcgemm)>(oracle::lib::ref64, "cgemm_"); }
};
template <>
struct kern<vek_complex16> {
  static constexpr i64 rows = 2;
  static constexpr i64 max_k = 512;
  static constexpr i64 old_limit = 224;
  static kernel_z* full() { return VEK_FN(vek_blas_qj_zgemm_ker0_full); }
  static kernel_z* general() { return VEK_FN(vek_blas_qj_zgemm_ker0_general); }
  static auto* oracle() { return oracle::get<decltype(vek_blas_qj_xzgemm)>(oracle::lib::ref64, "zgemm_"); }
};

// The fixed order: four running sums per element, joined once.
template <class T>
struct four_sums {
  template <class A, class B>
  T operator()(i64 k, A a_of, B b_of) const {
    using P = vt::real_of<T>;
    volatile P rr = 0, ir = 0, ri = 0, ii = 0;
    for (i64 p = 0; p < k; ++p) {
      const T a = a_of(p), b = b_of(p);
      rr = rr + a.re * b.re;
      ir = ir + a.im * b.re;
      ri = ri + a.re * b.im;
      ii = ii + a.im * b.im;
    }
    volatile P re = rr - ii, im = ir + ri;
    return T{re, im};
  }
};

// Packed panels of m rows (a multiple of the panel height) and n columns over k steps, in the
// plain layout: A panels lda elements apart, B panels ldb apart, the odd last column one element
// a step. The last panel of each ends its block; everything between panels is NaN.
template <class T>
struct panels {
  static constexpr i64 R = kern<T>::rows;
  using P = vt::real_of<T>;
  i64 m, n, k, lda, ldb;
  tight<P> a, b;
  panels(i64 m_, i64 n_, i64 k_, i64 lda_gap, i64 ldb_gap, size_t b_offset)
      : m(m_), n(n_), k(k_), lda(R * k_ + lda_gap), ldb(2 * k_ + ldb_gap),
        a(sizeof(T) * std::max<i64>(0, (m_ / R - 1) * lda + R * k_), 0),
        b(sizeof(T) * std::max<i64>(0, n_ % 2 ? (n_ / 2) * ldb + k_ : (n_ / 2 - 1) * ldb + 2 * k_), b_offset) {}
  T* ap() { return reinterpret_cast<T*>(a.data()); }
  T* bp() { return reinterpret_cast<T*>(b.data()); }
  void set_a(i64 i, i64 l, T v) { std::memcpy(ap() + (i / R) * lda + l * R + i % R, &v, sizeof v); }
  void set_b(i64 l, i64 j, T v) {
    const i64 q = j / 2;
    std::memcpy(bp() + (2 * q + 1 == n ? q * ldb + l : q * ldb + 2 * l + j % 2), &v, sizeof v);
  }
  template <class F>
  void fill(F value) {
    for (i64 l = 0; l < k; ++l) {
      for (i64 i = 0; i < m; ++i) set_a(i, l, value());
      for (i64 j = 0; j < n; ++j) set_b(l, j, value());
    }
  }
  void fill_random(vt::Rng& rng) {
    fill([&] { return T{P(rng.uniform()), P(rng.uniform())}; });
  }
};

// C of m rows in a guarded array with leading dimension ldc, offset bytes past a 64-byte
// boundary; every element outside rows 0..m-1 of columns 0..n-1 holds a sentinel.
template <class T>
struct c_block {
  using P = vt::real_of<T>;
  i64 m, n, ldc;
  vt::Guarded<T> buf;
  static T sentinel() { return T{P(-7.25), P(3.5)}; }
  c_block(i64 m_, i64 n_, i64 ldc_, size_t offset, vt::Rng& rng)
      : m(m_), n(n_), ldc(ldc_), buf(size_t(ldc_ * std::max<i64>(n_, 1) + 3), offset) {
    for (size_t e = 0; e < buf.size(); ++e) buf[e] = sentinel();
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) buf[i + j * ldc] = T{P(rng.uniform()), P(rng.uniform())};
  }
  T* data() { return buf.data(); }
  // Elements outside the block still hold the sentinel, and nothing past the array was written.
  ::testing::AssertionResult outside_intact() const {
    for (size_t e = 0; e < buf.size(); ++e) {
      const i64 i = i64(e) % ldc, j = i64(e) / ldc;
      if ((i >= m || j >= n) && !vt::same_bits(buf[e], sentinel()))
        return ::testing::AssertionFailure() << "element " << e << " (row " << i << ", column " << j << ") written";
    }
    if (!buf.canaries_intact()) return ::testing::AssertionFailure() << "written past the array";
    return ::testing::AssertionSuccess();
  }
};

template <class T>
void call(decltype(kern<T>::full()) f, panels<T>& p, c_block<T>& c, void* scratch) {
  f(nullptr, nullptr, &p.m, &p.n, &p.k, nullptr, p.ap(), &p.lda, p.bp(), &p.ldb, nullptr, c.data(), &c.ldc, scratch);
}

// The model's C: old C plus the fixed-order sums over the packed panels.
template <class T>
std::vector<T> model(panels<T>& p, const std::vector<T>& c0, i64 ldc) {
  std::vector<T> c = c0;
  cgt::add_product_model(0, p.m, p.n, p.k, p.ap(), p.lda, p.bp(), p.ldb, c.data(), ldc, four_sums<T>{});
  return c;
}

template <class T>
class ComplexKernRegister : public ::testing::Test {};
using Types = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ComplexKernRegister, Types);

// Where C and B lie: C's byte offset past a 16-byte boundary and ldc - m; B's offset in reals (B
// needs no more than the alignment of a real); gaps after each A and B panel, in elements.
struct placement {
  size_t c_offset;
  i64 ldc_extra;
  size_t b_reals;
  i64 lda_gap, ldb_gap;
};
constexpr placement kPlacements[] = {
    {0, 4, 0, 0, 0},  // aligned C, panels back to back
    {8, 4, 2, 4, 6},  // C 8 bytes off a 16-byte boundary
    {0, 3, 1, 8, 2},  // odd ldc (single complex: columns alternate in alignment)
    {8, 1, 0, 0, 3},  // both
};

TYPED_TEST(ComplexKernRegister, FullMatchesTheFixedOrderModel) {
  using T = TypeParam;
  using K = kern<T>;
  vt::Rng rng(7);
  const i64 ks[] = {2, 4, 126, 128, 130, K::old_limit, K::old_limit + 2, 300, K::max_k};
  for (i64 mult : {1, 2, 3})
    for (i64 n : {0, 1, 2, 3, 5})
      for (i64 k : ks)
        for (const placement& pl : kPlacements) {
          const i64 m = mult * K::rows;
          SCOPED_TRACE(::testing::Message() << "m=" << m << " n=" << n << " k=" << k << " c_offset=" << pl.c_offset
                                            << " ldc=m+" << pl.ldc_extra << " lda_gap=" << pl.lda_gap);
          panels<T> p(m, n, k, pl.lda_gap, pl.ldb_gap, pl.b_reals * sizeof(vt::real_of<T>));
          p.fill_random(rng);
          c_block<T> c(m, n, m + pl.ldc_extra, pl.c_offset, rng);
          const std::vector<T> want = model(p, c.buf.values(), c.ldc);
          scratch_area<vt::real_of<T>> scratch(size_t(64 * k));
          call<T>(K::full(), p, c, scratch.data());
          for (i64 j = 0; j < n; ++j)
            for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(c.buf[i + j * c.ldc], want[i + j * c.ldc]) << i << "," << j;
          EXPECT_TRUE(c.outside_intact());
          EXPECT_TRUE(scratch.intact());
        }
}

TYPED_TEST(ComplexKernRegister, GeneralMatchesTheModelAndTheFullVariantAtK128) {
  using T = TypeParam;
  using K = kern<T>;
  vt::Rng rng(8);
  for (i64 mult : {1, 2, 3})
    for (i64 n : {0, 1, 2, 3, 5})
      for (const placement& pl : kPlacements) {
        const i64 m = mult * K::rows, k = 128;
        SCOPED_TRACE(::testing::Message() << "m=" << m << " n=" << n << " c_offset=" << pl.c_offset
                                          << " ldc=m+" << pl.ldc_extra);
        panels<T> p(m, n, k, pl.lda_gap, pl.ldb_gap, pl.b_reals * sizeof(vt::real_of<T>));
        p.fill_random(rng);
        c_block<T> c(m, n, m + pl.ldc_extra, pl.c_offset, rng);
        const std::vector<T> c0 = c.buf.values(), want = model(p, c0, c.ldc);
        scratch_area<vt::real_of<T>> scratch(size_t(64 * k));
        call<T>(K::general(), p, c, scratch.data());
        const std::vector<T> general = c.buf.values();
        c.buf.assign(c0);
        call<T>(K::full(), p, c, scratch.data());
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            ASSERT_BITEQ(general[i + j * c.ldc], want[i + j * c.ldc]) << i << "," << j;
            ASSERT_BITEQ(c.buf[i + j * c.ldc], general[i + j * c.ldc]) << i << "," << j;
          }
        EXPECT_TRUE(c.outside_intact());
        EXPECT_TRUE(scratch.intact());
      }
}

// Blocks of A larger than the kernel's row slice (it runs every column pair over one slice of row
// groups before the next): all slices, and the B panels re-read for each, still give the model's
// bits, in both variants.
TYPED_TEST(ComplexKernRegister, BlocksOfSeveralRowSlicesMatchTheModel) {
  using T = TypeParam;
  using K = kern<T>;
  vt::Rng rng(9);
  const i64 m = 100 * K::rows;  // 400 single- or 200 double-complex rows: two or more slices
  for (bool general : {false, true})
    for (const placement& pl : {kPlacements[0], kPlacements[3]}) {
      const i64 n = 5, k = general ? 128 : 224;
      SCOPED_TRACE(::testing::Message() << (general ? "general" : "full") << " k=" << k
                                        << " c_offset=" << pl.c_offset);
      panels<T> p(m, n, k, pl.lda_gap, pl.ldb_gap, pl.b_reals * sizeof(vt::real_of<T>));
      p.fill_random(rng);
      c_block<T> c(m, n, m + pl.ldc_extra, pl.c_offset, rng);
      const std::vector<T> want = model(p, c.buf.values(), c.ldc);
      scratch_area<vt::real_of<T>> scratch(size_t(64 * k));
      call<T>(general ? K::general() : K::full(), p, c, scratch.data());
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(c.buf[i + j * c.ldc], want[i + j * c.ldc]) << i << "," << j;
      EXPECT_TRUE(c.outside_intact());
      EXPECT_TRUE(scratch.intact());
    }
}

// With every packed entry i, each C entry grows by -k + 0i: the real part is the Re*Re sum (0)
// minus the Im*Im sum (k), the imaginary part two sums of zeros.
TYPED_TEST(ComplexKernRegister, AllEntriesIGrowCByMinusK) {
  using T = TypeParam;
  using K = kern<T>;
  using P = vt::real_of<T>;
  vt::Rng rng(9);
  struct run {
    bool general;
    i64 k;
  };
  for (run r : {run{false, 2}, run{false, 300}, run{true, 128}}) {
    const i64 m = 2 * K::rows, n = 3;
    panels<T> p(m, n, r.k, 0, 0, 0);
    p.fill([] { return T{P(0), P(1)}; });
    c_block<T> c(m, n, m, 0, rng);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) c.buf[i + j * m] = T{P(1), P(0.5)};
    scratch_area<P> scratch(size_t(64 * r.k));
    call<T>(r.general ? K::general() : K::full(), p, c, scratch.data());
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(c.buf[i + j * m], (T{P(1 - r.k), P(0.5)})) << "k=" << r.k;
  }
}

// n = 0 touches nothing at all, not even the scratch (null panels prove nothing is read); fewer
// rows than one panel leave C as it was.
TYPED_TEST(ComplexKernRegister, EmptyBlocksWriteNothing) {
  using T = TypeParam;
  using K = kern<T>;
  using P = vt::real_of<T>;
  vt::Rng rng(10);
  for (auto* f : {K::full(), K::general()}) {
    const i64 m = K::rows, n = 0, k = 128, lda = K::rows * k, ldb = 2 * k;
    c_block<T> c(m, 1, m + 1, 8, rng);
    const std::vector<T> c0 = c.buf.values();
    scratch_area<P> scratch(size_t(64 * k));
    f(nullptr, nullptr, &m, &n, &k, nullptr, nullptr, &lda, nullptr, &ldb, nullptr, c.data(), &c.ldc, scratch.data());
    for (i64 e = 0; e < 64 * k / i64(sizeof(P)); ++e) ASSERT_TRUE(std::isnan(scratch.get(e))) << e;
    EXPECT_TRUE(scratch.intact());
    for (size_t e = 0; e < c0.size(); ++e) ASSERT_BITEQ(c.buf[e], c0[e]);

    // m below one panel: the first panel is expanded, C stays as it was.
    for (i64 m_small : {i64{0}, K::rows - 2}) {
      panels<T> p(K::rows, 3, k, 0, 0, 0);
      p.fill_random(rng);
      c_block<T> c2(K::rows, 3, K::rows, 0, rng);
      const std::vector<T> before = c2.buf.values();
      const i64 n3 = 3;
      f(nullptr, nullptr, &m_small, &n3, &k, nullptr, p.ap(), &p.lda, p.bp(), &p.ldb, nullptr, c2.data(), &c2.ldc,
        scratch.data());
      for (size_t e = 0; e < before.size(); ++e) ASSERT_BITEQ(c2.buf[e], before[e]);
      EXPECT_TRUE(scratch.intact());
    }
  }
}

// The reference BLAS computes the same products (A and B given unpacked) within a rounding
// bound, also far beyond the k steps the kernels once stopped at.
TYPED_TEST(ComplexKernRegister, AgreesWithTheReferenceBlas) {
  using T = TypeParam;
  using K = kern<T>;
  using P = vt::real_of<T>;
  vt::Rng rng(11);
  struct shape {
    i64 m, n, k;
    bool general;
  };
  const shape shapes[] = {{3 * K::rows, 5, 128, true}, {2 * K::rows, 4, 600, false}, {K::rows, 3, 1000, false}};
  for (const shape& s : shapes) {
    panels<T> p(s.m, s.n, s.k, 0, 0, 0);
    std::vector<T> a(s.m * s.k), b(s.k * s.n);
    for (i64 l = 0; l < s.k; ++l) {
      for (i64 i = 0; i < s.m; ++i) {
        a[i + l * s.m] = T{P(rng.uniform()), P(rng.uniform())};
        p.set_a(i, l, a[i + l * s.m]);
      }
      for (i64 j = 0; j < s.n; ++j) {
        b[l + j * s.k] = T{P(rng.uniform()), P(rng.uniform())};
        p.set_b(l, j, b[l + j * s.k]);
      }
    }
    c_block<T> c(s.m, s.n, s.m, 0, rng);
    std::vector<T> ref = c.buf.values();
    const T one{1, 0};
    K::oracle()("N", "N", &s.m, &s.n, &s.k, &one, a.data(), &s.m, b.data(), &s.k, &one, ref.data(), &s.m);
    scratch_area<P> scratch(size_t(64 * s.k));
    call<T>(s.general ? K::general() : K::full(), p, c, scratch.data());
    // Each part is the old value plus 2k rounded products summed in four running sums: at most
    // (k + 2) roundings apart from the exact value, relative to the sum of magnitudes.
    const double eps = std::numeric_limits<P>::epsilon();
    for (i64 j = 0; j < s.n; ++j)
      for (i64 i = 0; i < s.m; ++i) {
        double mag = 1.0;
        for (i64 l = 0; l < s.k; ++l) {
          const T x = a[i + l * s.m], y = b[l + j * s.k];
          mag += (std::fabs(x.re) + std::fabs(x.im)) * (std::fabs(y.re) + std::fabs(y.im));
        }
        const double bound = 2.0 * double(s.k + 2) * eps * mag;
        const i64 e = i + j * s.m;
        EXPECT_NEAR(c.buf[e].re, ref[e].re, bound) << "k=" << s.k << " i=" << i << " j=" << j;
        EXPECT_NEAR(c.buf[e].im, ref[e].im, bound) << "k=" << s.k << " i=" << i << " j=" << j;
      }
  }
}

}  // namespace
