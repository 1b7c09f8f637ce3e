// The register kernels of the vyr complex sets: vek_blas_qj_{c,z}gemm_vyr_ker0_0_0 (every column
// of C on a 16-byte boundary) and _0_1 (columns on 8-byte boundaries).
//
// Order model, compared bit for bit: for C(i, j) four real sums start at +0 and take, step by step
// in increasing p over the k steps of the panels (zero-padded steps included),
//   dr += a.re*b.re, di += a.im*b.im, cr += a.re*b.im, ci += a.im*b.re
// (each product and each sum rounded), then C(i, j) := (C.re + (dr - di), C.im + (cr + ci)).
//
// The packed A and B panels and the scratch each end exactly at a page that is mapped without
// access, so a read of anything past their last step stops the program in every build (also under
// the sanitizer and the emulator); the gaps between panels hold NaN, and the zero slot of an odd
// last B panel holds NaN in a test of its own. C lies in a guarded array with rows past m and a
// column past n that must keep their sentinel. alpha, beta, transa and transb are null.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class T>
struct traits;
template <>
struct traits<vek_complex8> {
  static constexpr i64 mr = 4;
  static constexpr const char* oracle = "cgemm_";
  static constexpr i64 ms[] = {4, 8, 12};
  static auto aligned() { return VEK_FN(vek_blas_qj_cgemm_vyr_ker0_0_0); }
  static auto halves() { return VEK_FN(vek_blas_qj_cgemm_vyr_ker0_0_1); }
  // The kernels' scratch: one widened B panel, 32 bytes a step.
  static constexpr i64 scratch_per_step = 32;
};
template <>
struct traits<vek_complex16> {
  static constexpr i64 mr = 2;
  static constexpr const char* oracle = "zgemm_";
  static constexpr i64 ms[] = {2, 4, 6};
  static auto aligned() { return VEK_FN(vek_blas_qj_zgemm_vyr_ker0_0_0); }
  static auto halves() { return VEK_FN(vek_blas_qj_zgemm_vyr_ker0_0_1); }
  // Not used by the double-complex kernels; handed over all the same and checked untouched.
  static constexpr i64 scratch_per_step = 32;
};

template <class T>
using kernel_t = void(VEK_CGEMM_ARGS(T), void* scratch);

template <class T>
using fortran_gemm_t = void(const char*, const char*, const i64*, const i64*, const i64*, const T*, const T*,
                            const i64*, const T*, const i64*, const T*, T*, const i64*, size_t, size_t);

template <class R>
R nan_v() {
  return std::numeric_limits<R>::quiet_NaN();
}

// ---- memory that ends at an inaccessible page ----

// count elements whose last byte is followed by a page mapped without access (and preceded, a
// page earlier than the start, by another); the bytes before the elements, within their pages,
// hold a canary. Elements are filled with fill.
template <class T>
class EdgeBuffer {
 public:
  EdgeBuffer(i64 count, T fill) : count_(count) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = size_t(count) * sizeof(T);
    data_pages_ = (bytes + page_ - 1) / page_ + 1;  // one spare page of canary before the data
    total_ = (data_pages_ + 2) * page_;
    void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    map_ = static_cast<unsigned char*>(p);
    mprotect(map_, page_, PROT_NONE);
    mprotect(map_ + (data_pages_ + 1) * page_, page_, PROT_NONE);
    end_ = map_ + (data_pages_ + 1) * page_;
    begin_ = end_ - bytes;
    std::memset(map_ + page_, kCanary, size_t(begin_ - (map_ + page_)));
    for (i64 i = 0; i < count; ++i) std::memcpy(begin_ + i * sizeof(T), &fill, sizeof(T));
  }
  ~EdgeBuffer() { munmap(map_, total_); }
  EdgeBuffer(const EdgeBuffer&) = delete;
  EdgeBuffer& operator=(const EdgeBuffer&) = delete;
  T* data() { return reinterpret_cast<T*>(begin_); }
  T& operator[](i64 i) { return data()[i]; }
  const T& operator[](i64 i) const { return reinterpret_cast<const T*>(begin_)[i]; }
  bool canary_intact() const {
    for (const unsigned char* q = map_ + page_; q < begin_; ++q)
      if (*q != kCanary) return false;
    return true;
  }

 private:
  static constexpr unsigned char kCanary = 0x5A;
  size_t page_ = 0, data_pages_ = 0, total_ = 0;
  unsigned char* map_ = nullptr;
  unsigned char* begin_ = nullptr;
  unsigned char* end_ = nullptr;
  i64 count_;
};

// ---- operands ----

// op(A) (m x k) and op(B) (k x n) as the packing would leave them: k is already a multiple of 4,
// steps at or past k_real are zero in both (the padding of a shorter k block).
template <class T>
struct problem {
  using R = vt::real_of<T>;
  i64 m, n, k;
  std::vector<T> a, b;  // column major, lda = m, ldb = k
  T A(i64 i, i64 p) const { return a[i + p * m]; }
  T B(i64 p, i64 j) const { return b[p + j * k]; }
};

template <class T>
problem<T> make_problem(i64 m, i64 n, i64 k, i64 k_real, vt::Rng& rng) {
  problem<T> pr{m, n, k, std::vector<T>(m * k), std::vector<T>(k * n)};
  rng.fill(pr.a.data(), pr.a.size());
  rng.fill(pr.b.data(), pr.b.size());
  for (i64 p = k_real; p < k; ++p) {
    for (i64 i = 0; i < m; ++i) pr.a[i + p * m] = T{};
    for (i64 j = 0; j < n; ++j) pr.b[p + j * k] = T{};
  }
  return pr;
}

// Packed A: m / mr panels lda elements apart, mr elements a step; the gaps hold NaN.
template <class T>
struct packed_a {
  static constexpr i64 mr = traits<T>::mr;
  i64 lda;
  EdgeBuffer<T> buf;
  packed_a(const problem<T>& pr, i64 gap)
      : lda(mr * pr.k + gap), buf((pr.m / mr - 1) * (mr * pr.k + gap) + mr * pr.k, nan_pair<T>()) {
    for (i64 i = 0; i < pr.m; ++i)
      for (i64 p = 0; p < pr.k; ++p) buf[(i / mr) * lda + p * mr + i % mr] = pr.A(i, p);
  }
  template <class U>
  static U nan_pair() {
    using R = vt::real_of<U>;
    return U{nan_v<R>(), nan_v<R>()};
  }
};

// Packed B: ceil(n / 2) panels ldb elements apart, (B(p, 2q), B(p, 2q + 1)) a step; an odd last
// column's panel holds (B(p, n - 1), slot) with slot +0 as packed (or NaN for the test of the
// slot); the gaps hold NaN.
template <class T>
struct packed_b {
  i64 ldb;
  EdgeBuffer<T> buf;
  static i64 length(const problem<T>& pr, i64 gap) {
    const i64 panels = (pr.n + 1) / 2;
    return panels == 0 ? 1 : (panels - 1) * (2 * pr.k + gap) + 2 * pr.k;
  }
  packed_b(const problem<T>& pr, i64 gap, T slot = T{})
      : ldb(2 * pr.k + gap), buf(length(pr, gap), packed_a<T>::template nan_pair<T>()) {
    for (i64 j = 0; j < pr.n; ++j)
      for (i64 p = 0; p < pr.k; ++p) buf[(j / 2) * ldb + 2 * p + j % 2] = pr.B(p, j);
    if (pr.n % 2 != 0)
      for (i64 p = 0; p < pr.k; ++p) buf[(pr.n / 2) * ldb + 2 * p + 1] = slot;
  }
};

// C: ldc x (n + 1) elements offset bytes past a 64-byte boundary; the m x n block random, every
// other element a sentinel.
template <class T>
struct c_matrix {
  using R = vt::real_of<T>;
  static constexpr T sentinel() { return T{R(-7.25), R(3.5e3)}; }
  i64 m, n, ldc;
  vt::Guarded<T> buf;
  c_matrix(i64 m_, i64 n_, i64 ldc_, size_t offset, vt::Rng& rng)
      : m(m_), n(n_), ldc(ldc_), buf(size_t(ldc_ * (n_ + 1)), offset) {
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i) {
        T v = sentinel();
        if (i < m && j < n) rng.fill(&v, 1);
        buf[i + j * ldc] = v;
      }
  }
  c_matrix(const c_matrix& o, size_t offset) : m(o.m), n(o.n), ldc(o.ldc), buf(o.buf.size(), offset) {
    buf.assign(o.buf.values());
  }
  c_matrix(const c_matrix& o, i64 ldc_, size_t offset)
      : m(o.m), n(o.n), ldc(ldc_), buf(size_t(ldc_ * (o.n + 1)), offset) {
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i) buf[i + j * ldc] = (i < m && j < n) ? o.at(i, j) : sentinel();
  }
  T at(i64 i, i64 j) const { return buf[i + j * ldc]; }
  ::testing::AssertionResult outside_intact() const {
    if (!buf.canaries_intact()) return ::testing::AssertionFailure() << "canary overwritten";
    for (i64 j = 0; j <= n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        if (!(i < m && j < n) && !vt::same_bits(at(i, j), sentinel()))
          return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") outside the block written";
    return ::testing::AssertionSuccess();
  }
};

// The fixed order of the kernels for one element.
template <class T>
T order_model(const problem<T>& pr, i64 i, i64 j, T c) {
  using R = vt::real_of<T>;
  R dr = 0, di = 0, cr = 0, ci = 0;
  for (i64 p = 0; p < pr.k; ++p) {
    const T a = pr.A(i, p), b = pr.B(p, j);
    dr = dr + a.re * b.re;
    di = di + a.im * b.im;
    cr = cr + a.re * b.im;
    ci = ci + a.im * b.re;
  }
  const R re = dr - di, im = cr + ci;
  return T{c.re + re, c.im + im};
}

// Runs a kernel on packed panels of pr into c with the scratch of the set; null alpha, beta and
// option characters.
template <class T>
void run(kernel_t<T>* kernel, const problem<T>& pr, packed_a<T>& pa, packed_b<T>& pb, c_matrix<T>& c,
         EdgeBuffer<unsigned char>& scratch) {
  kernel(nullptr, nullptr, &pr.m, &pr.n, &pr.k, nullptr, pa.buf.data(), &pa.lda, pb.buf.data(), &pb.ldb, nullptr,
         c.buf.data(), &c.ldc, scratch.data());
}

template <class T>
::testing::AssertionResult matches_model(const problem<T>& pr, const c_matrix<T>& before, const c_matrix<T>& after) {
  for (i64 j = 0; j < pr.n; ++j)
    for (i64 i = 0; i < pr.m; ++i) {
      const T want = order_model(pr, i, j, before.at(i, j));
      if (!vt::same_bits(want, after.at(i, j)))
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") = " << vt::hex(after.at(i, j))
                                             << ", model " << vt::hex(want);
    }
  return after.outside_intact();
}

template <class T>
::testing::AssertionResult same_block(const c_matrix<T>& x, const c_matrix<T>& y) {
  for (i64 j = 0; j < x.n; ++j)
    for (i64 i = 0; i < x.m; ++i)
      if (!vt::same_bits(x.at(i, j), y.at(i, j)))
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << "): " << vt::hex(x.at(i, j)) << " vs "
                                             << vt::hex(y.at(i, j));
  return ::testing::AssertionSuccess();
}

template <class T>
class ComplexKernVyr : public ::testing::Test {};
using Types = ::testing::Types<vek_complex8, vek_complex16>;
class TypeNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return sizeof(T) == 8 ? "single" : "double";
  }
};
TYPED_TEST_SUITE(ComplexKernVyr, Types, TypeNames);

// Every size of the table, each member on its own C placement: _0_0 with aligned columns (ldc
// m + 2, even), _0_1 with C 8 bytes off a 16-byte boundary (ldc m + 2) and, single complex, with
// an aligned C but an odd ldc (m + 1, columns alternately 8 bytes off). Panels with and without
// gaps. Each result is the order model bit for bit, so the members agree with one another.
TYPED_TEST(ComplexKernVyr, OrderModelAcrossSizes) {
  using T = TypeParam;
  using tr = traits<T>;
  const i64 ns[] = {0, 1, 2, 3, 5};
  const i64 ks[] = {4, 8, 12, 128, 256, 512};
  auto* aligned = tr::aligned();
  auto* halves = tr::halves();
  vt::Rng rng(20261231);
  int round = 0;
  for (i64 m : tr::ms)
    for (i64 n : ns)
      for (i64 k : ks) {
        SCOPED_TRACE("m " + std::to_string(m) + " n " + std::to_string(n) + " k " + std::to_string(k));
        const problem<T> pr = make_problem<T>(m, n, k, k, rng);
        // An odd B gap leaves every other single-complex B panel 8 bytes off a 16-byte boundary.
        const i64 gap_a = (round % 3) * 4, gap_b = (round % 2) * 5;
        ++round;
        packed_a<T> pa(pr, gap_a);
        packed_b<T> pb(pr, gap_b);
        EdgeBuffer<unsigned char> scratch(tr::scratch_per_step * k, 0xEE);
        const c_matrix<T> c0(m, n, m + 2, 0, rng);

        c_matrix<T> c_aligned(c0, 0);
        run<T>(aligned, pr, pa, pb, c_aligned, scratch);
        EXPECT_TRUE(matches_model(pr, c0, c_aligned)) << "_0_0, aligned C";

        c_matrix<T> c_off(c0, 8);
        run<T>(halves, pr, pa, pb, c_off, scratch);
        EXPECT_TRUE(matches_model(pr, c0, c_off)) << "_0_1, C 8 bytes off";
        EXPECT_TRUE(same_block(c_aligned, c_off));

        if (sizeof(T) == 8) {
          c_matrix<T> c_odd(c0, m + 1, 0);
          run<T>(halves, pr, pa, pb, c_odd, scratch);
          EXPECT_TRUE(matches_model(pr, c0, c_odd)) << "_0_1, odd ldc";
          EXPECT_TRUE(same_block(c_aligned, c_odd));
        }
        EXPECT_TRUE(scratch.canary_intact()) << "written before the scratch";
        if (sizeof(T) == 16)
          for (i64 i = 0; i < tr::scratch_per_step * k; ++i)
            ASSERT_EQ(scratch[i], 0xEE) << "double-complex kernels leave the scratch alone";
      }
}

// A k block of 5 steps rounded up to 8: steps 5 to 7 are zero in A and B and add nothing but
// their rounded +0 products; the result is the model over all 8 steps.
TYPED_TEST(ComplexKernVyr, PaddedSteps) {
  using T = TypeParam;
  using tr = traits<T>;
  vt::Rng rng(7);
  for (i64 k_real : {1, 5, 7}) {
    const problem<T> pr = make_problem<T>(tr::ms[2], 3, 8, k_real, rng);
    packed_a<T> pa(pr, 0);
    packed_b<T> pb(pr, 0);
    EdgeBuffer<unsigned char> scratch(tr::scratch_per_step * pr.k, 0);
    const c_matrix<T> c0(pr.m, pr.n, pr.m + 4, 0, rng);
    c_matrix<T> c(c0, 0);
    run<T>(tr::aligned(), pr, pa, pb, c, scratch);
    EXPECT_TRUE(matches_model(pr, c0, c)) << "k " << k_real << " padded to 8";
  }
}

// The zero slot of an odd last B panel holds NaN here: whatever the kernels do with it, none of
// its products reaches C (column n - 1 is the model's, column n is never written), in both
// members. Infinities in A make a leak of 0 * inf show even where the slot would hold +0.
TYPED_TEST(ComplexKernVyr, ZeroSlotNeverReachesC) {
  using T = TypeParam;
  using tr = traits<T>;
  using R = vt::real_of<T>;
  vt::Rng rng(99);
  for (i64 n : {1, 3, 5}) {
    SCOPED_TRACE("n " + std::to_string(n));
    problem<T> pr = make_problem<T>(tr::ms[1], n, 8, 8, rng);
    packed_a<T> pa(pr, 4);
    const T nan{nan_v<R>(), nan_v<R>()};
    packed_b<T> pb_nan(pr, 2, nan);
    EdgeBuffer<unsigned char> scratch(tr::scratch_per_step * pr.k, 0);
    const c_matrix<T> c0(pr.m, pr.n, pr.m + 2, 0, rng);
    c_matrix<T> c_a(c0, 0), c_h(c0, 8);
    run<T>(tr::aligned(), pr, pa, pb_nan, c_a, scratch);
    run<T>(tr::halves(), pr, pa, pb_nan, c_h, scratch);
    EXPECT_TRUE(matches_model(pr, c0, c_a));
    EXPECT_TRUE(matches_model(pr, c0, c_h));

    // Infinite A elements against a zero slot: 0 * inf would be NaN in the dropped sums. Only
    // the odd column's result is checked against the model (the pairs see infinities too, which
    // the model reproduces with the same roundings).
    const R inf = std::numeric_limits<R>::infinity();
    pr.a[1] = T{inf, R(0.5)};
    pr.a[pr.m * 3 + 2] = T{R(0.25), -inf};
    packed_a<T> pa_inf(pr, 0);
    packed_b<T> pb(pr, 0);
    c_matrix<T> c_inf(c0, 0);
    run<T>(tr::aligned(), pr, pa_inf, pb, c_inf, scratch);
    for (i64 i = 0; i < pr.m; ++i) {
      const T want = order_model(pr, i, n - 1, c0.at(i, n - 1));
      EXPECT_TRUE(vt::same_bits(want, c_inf.at(i, n - 1)))
          << "row " << i << ": " << vt::hex(c_inf.at(i, n - 1)) << " vs " << vt::hex(want);
    }
    EXPECT_TRUE(c_inf.outside_intact());
  }
}

// Against the reference BLAS: C + A*B of the kernels within a rounding bound of C + 1*A*B + 1*C
// computed by the reference ?gemm_, for a few shapes with large values of both signs.
TYPED_TEST(ComplexKernVyr, AgreesWithReferenceGemm) {
  using T = TypeParam;
  using tr = traits<T>;
  using R = vt::real_of<T>;
  auto* ref = oracle::get<fortran_gemm_t<T>>(oracle::lib::ref64, tr::oracle);
  vt::Rng rng(4242);
  struct shape {
    i64 m, n, k;
  };
  const shape shapes[] = {{tr::ms[2], 5, 256}, {tr::ms[0], 2, 12}, {4 * tr::mr, 7, 64}};
  for (const shape& s : shapes) {
    SCOPED_TRACE("m " + std::to_string(s.m) + " n " + std::to_string(s.n) + " k " + std::to_string(s.k));
    const problem<T> pr = make_problem<T>(s.m, s.n, s.k, s.k, rng);
    packed_a<T> pa(pr, 0);
    packed_b<T> pb(pr, 0);
    EdgeBuffer<unsigned char> scratch(tr::scratch_per_step * pr.k, 0);
    const c_matrix<T> c0(s.m, s.n, s.m, 0, rng);
    c_matrix<T> c(c0, 8);
    run<T>(tr::halves(), pr, pa, pb, c, scratch);
    std::vector<T> want = c0.buf.values();
    const T one{R(1), R(0)};
    const i64 ldc = s.m;
    ref("N", "N", &s.m, &s.n, &s.k, &one, pr.a.data(), &s.m, pr.b.data(), &s.k, &one, want.data(), &ldc, 1, 1);
    const double u = std::numeric_limits<R>::epsilon();
    const double bound = 4.0 * double(s.k + 4) * u * 2.0 * double(s.k);  // |a|, |b| <= 1 per part
    for (i64 j = 0; j < s.n; ++j)
      for (i64 i = 0; i < s.m; ++i) {
        const T got = c.at(i, j), w = want[i + j * ldc];
        EXPECT_LE(std::fabs(double(got.re) - double(w.re)), bound) << i << ", " << j;
        EXPECT_LE(std::fabs(double(got.im) - double(w.im)), bound) << i << ", " << j;
      }
  }
}

}  // namespace
