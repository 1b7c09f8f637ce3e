// Complex micro-kernel drivers and remainder kernels.
//
// The remainder kernels are compared bit for bit with the scalar model of their order (single
// complex: one sum in step order; double complex: even and odd partial sums, then an odd last
// step), always added into C whatever beta is. The packed operands are written directly in the
// packed layouts; the A rows past the remainder and the gaps between panels hold NaN, which
// must not reach C, and the gaps of C around the block hold a sentinel that must survive.
//
// The drivers: the rows below the whole row blocks come from the remainder kernel and are
// compared bit for bit; the rows of the whole blocks come from the set's register kernels and are
// compared with a wide-precision model within a rounding bound, always: a register kernel that
// adds nothing fails the probe below and the rows of its blocks then fail the bound.
// Every register kernel a driver may pick is run by the routing cases: k = 126, 128, 130 for the
// plain sets, C on and off 16-byte boundaries and odd and even ldc for the vyr sets.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "complex_gemm_testing.hpp"
#include "vek_test.hpp"

namespace {

using namespace complex_gemm_testing;
using vt::i64;

template <class T>
using P = vt::real_of<T>;
template <class T>
using driver_fn = void(VEK_CGEMM_ARGS(T), void*, int32_t);
template <class T>
using remainder_fn = void(VEK_CGEMM_ARGS(T), int32_t);
template <class T>
using register_fn = void(VEK_CGEMM_ARGS(T), void*);

template <class T>
std::string prefix() {
  return std::string("vek_blas_qj_") + vt::value<T>::letter + "gemm_";
}
template <class F>
F* named(const std::string& name) {
  return vt::fn<F>(name.c_str());
}

template <class T>
T nan_elem() {
  const P<T> n = std::numeric_limits<P<T>>::quiet_NaN();
  return T{n, n};
}
template <class T>
T sentinel() {
  return T{P<T>(1234.5), P<T>(-6789.25)};
}

// Memory aligned to 128 bytes (the engine's buffers), byte_offset further on, with `slack`
// bytes after the elements (the engine's 4096). Elements are reached through memcpy.
template <class T>
class Area {
 public:
  Area(size_t count, size_t byte_offset = 0, size_t slack = 4096) : count_(count) {
    const size_t bytes = byte_offset + count * sizeof(T) + slack;
    void* p = nullptr;
    if (posix_memalign(&p, 128, bytes) != 0) std::abort();
    std::memset(p, 0, bytes);
    raw_ = static_cast<unsigned char*>(p);
    data_ = reinterpret_cast<T*>(raw_ + byte_offset);
  }
  ~Area() { std::free(raw_); }
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  T* data() { return data_; }
  const T* data() const { return data_; }
  T get(i64 i) const { return load(data_, i); }
  void set(i64 i, T v) { std::memcpy(data_ + i, &v, sizeof v); }
  size_t size() const { return count_; }

 private:
  unsigned char* raw_ = nullptr;
  T* data_ = nullptr;
  size_t count_;
};

// Packed operands for an m x n block of depth kp in the layouts of `set`. The gap after each
// panel's steps holds NaN; A rows past m and the second slot of a vyr last-column panel hold NaN
// (pad_rows_nan: nothing may read them) or +0 (as the packers write them).
template <class T>
struct packed {
  i64 m, n, kp, la, lb;
  Area<T> a, b;
  packed(int set, i64 m_, i64 n_, i64 kp_, i64 gap, bool pad_rows_nan, vt::Rng& rng)
      : m(m_), n(n_), kp(kp_), la(cplx_traits<T>::mr * kp_ + gap), lb(2 * kp_ + gap),
        a(size_t(((m_ + cplx_traits<T>::mr - 1) / cplx_traits<T>::mr) * la)), b(size_t(((n_ + 1) / 2) * lb)) {
    const i64 mr = cplx_traits<T>::mr;
    for (size_t e = 0; e < a.size(); ++e) a.set(i64(e), nan_elem<T>());
    for (size_t e = 0; e < b.size(); ++e) b.set(i64(e), nan_elem<T>());
    for (i64 p = 0; p * mr < m; ++p)
      for (i64 l = 0; l < kp; ++l)
        for (i64 r = 0; r < mr; ++r) {
          const bool real = p * mr + r < m;
          a.set(p * la + l * mr + r, real ? T{P<T>(rng.uniform()), P<T>(rng.uniform())}
                                          : pad_rows_nan ? nan_elem<T>() : zero<T>());
        }
    for (i64 q = 0; 2 * q < n; ++q) {
      const bool last = 2 * q + 1 == n;
      for (i64 l = 0; l < kp; ++l) {
        if (last && set == 0) {
          b.set(q * lb + l, T{P<T>(rng.uniform()), P<T>(rng.uniform())});
        } else {
          b.set(q * lb + 2 * l, T{P<T>(rng.uniform()), P<T>(rng.uniform())});
          b.set(q * lb + 2 * l + 1, !last ? T{P<T>(rng.uniform()), P<T>(rng.uniform())} : pad_rows_nan ? nan_elem<T>() : zero<T>());
        }
      }
    }
  }
};

// C of m x n with leading dimension ldc, gap rows holding the sentinel, placed byte_offset past
// a 128-byte boundary.
template <class T>
struct c_block {
  i64 m, n, ldc;
  Area<T> c;
  c_block(i64 m_, i64 n_, i64 ldc_, size_t byte_offset, vt::Rng& rng)
      : m(m_), n(n_), ldc(ldc_), c(size_t(ldc_ * n_), byte_offset, 0) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < ldc; ++i)
        c.set(i + j * ldc, i < m ? T{P<T>(rng.uniform()), P<T>(rng.uniform())} : sentinel<T>());
  }
  std::vector<T> values() const {
    std::vector<T> v(c.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = c.get(i64(i));
    return v;
  }
};

template <class T>
sum_order remainder_order() {
  return sizeof(T) == 8 ? sum_order::in_turn : sum_order::even_odd;
}

template <class T>
class ComplexKern : public ::testing::Test {};
using Types = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ComplexKern, Types);

// The remainder kernels, bit for bit, for every row count they serve, odd and even n, several
// depths and betas (beta zero adds like any other: C has been scaled by the engine).
TYPED_TEST(ComplexKern, RemainderKernelsFollowTheirOrder) {
  using T = TypeParam;
  const P<T> nan = std::numeric_limits<P<T>>::quiet_NaN();
  const T betas[] = {{1, 0}, {0, 0}, {-P<T>(0), 0}, {nan, 0}, {P<T>(0.5), P<T>(2)}};
  const i64 max_rows = sizeof(T) == 8 ? 3 : 2;
  vt::Rng rng(21);
  int cases = 0;
  for (int set : {0, 1}) {
    auto* kern = named<remainder_fn<T>>(prefix<T>() + (set == 0 ? "ker0_pst" : "vyr_ker0_pst"));
    for (i64 r = 1; r <= max_rows; ++r)
      for (i64 n = 1; n <= 5; ++n)
        for (i64 k : {1, 2, 3, 4, 5, 8, 9, 64}) {
          const int v = cases++;
          packed<T> op(set, r, n, k, 3, true, rng);
          const i64 ldc = r + v % 3;
          c_block<T> c(r, n, ldc, (v % 2) * 8, rng);
          std::vector<T> want = c.values();
          add_product_model(set, r, n, k, op.a.data(), op.la, op.b.data(), op.lb, want.data(), ldc,
                            remainder_order<T>());
          const T beta = betas[v % 5], alpha{nan, nan};
          kern("N", "N", &r, &n, &k, &alpha, op.a.data(), &op.la, op.b.data(), &op.lb, &beta, c.c.data(), &ldc, 2);
          const std::vector<T> got = c.values();
          for (size_t e = 0; e < got.size(); ++e)
            ASSERT_BITEQ(got[e], want[e]) << "set " << set << " r " << r << " n " << n << " k " << k << " element " << e;
        }
  }
}

// k = 5 on values where the order shows: double complex forms ((steps 0, 2) + (steps 1, 3)) and
// then step 4, giving 2*tiny; single complex takes the steps in turn, losing the first tiny to
// the 1 it is added to.
TYPED_TEST(ComplexKern, RemainderOrderAtFiveSteps) {
  using T = TypeParam;
  const bool single = sizeof(T) == 8;
  const i64 mr = cplx_traits<T>::mr, r = 1, n = 1, k = 5, la = mr * k, lb = k, ldc = 1;
  std::vector<T> a(size_t(la), T{1, 0}), b(size_t(lb), T{0, 0});
  const P<T> tiny = single ? P<T>(1e-8) : P<T>(1e-16);
  const P<T> re[5] = {1, tiny, -1, tiny, 0};
  for (i64 l = 0; l < k; ++l) b[size_t(l)] = T{re[l], 0};
  T c{0, 0};
  const T one{1, 0};
  named<remainder_fn<T>>(prefix<T>() + "ker0_pst")("N", "N", &r, &n, &k, &one, a.data(), &la, b.data(), &lb, &one,
                                                   &c, &ldc, 2);
  EXPECT_EQ(c.re, single ? tiny : 2 * tiny);
  EXPECT_EQ(c.im, P<T>(0));
}

// Guards: a B operand that is not packed (b_layout 3), no rows or columns, a row count that is
// no remainder, and no steps leave C exactly as it was.
TYPED_TEST(ComplexKern, RemainderGuardsLeaveCUntouched) {
  using T = TypeParam;
  vt::Rng rng(4);
  const T beta{0, 0};
  struct guard_case {
    i64 r, n, k;
    int32_t layout;
  };
  const i64 beyond = sizeof(T) == 8 ? 4 : 3;
  const guard_case cases[] = {{2, 3, 4, 3}, {1, 2, 2, 0}, {0, 2, 2, 2}, {-1, 2, 2, 2}, {1, 0, 2, 2}, {beyond, 2, 2, 2}, {1, 3, 0, 2}};
  for (int set : {0, 1}) {
    auto* kern = named<remainder_fn<T>>(prefix<T>() + (set == 0 ? "ker0_pst" : "vyr_ker0_pst"));
    for (const auto& g : cases) {
      packed<T> op(set, 4, 3, 4, 0, false, rng);
      const i64 ldc = 5;
      c_block<T> c(4, 3, ldc, 0, rng);
      c.c.set(0, T{-P<T>(0), -P<T>(0)});  // a signed zero that adding a zero sum would change
      const std::vector<T> before = c.values();
      kern("N", "N", &g.r, &g.n, &g.k, &beta, op.a.data(), &op.la, op.b.data(), &op.lb, &beta, c.c.data(), &ldc,
           g.layout);
      const std::vector<T> after = c.values();
      for (size_t e = 0; e < after.size(); ++e)
        ASSERT_BITEQ(after[e], before[e]) << "set " << set << " r " << g.r << " n " << g.n << " layout " << g.layout;
    }
  }
}

// Whether a register kernel adds anything to C (one that returns without adding fails it).
template <class T>
bool register_kernel_live(const std::string& name) {
  auto* kern = named<register_fn<T>>(name);
  vt::Rng rng(1);
  const i64 mr = cplx_traits<T>::mr, m = mr, n = 2, k = 128, ldc = m;
  packed<T> op(1, m, n, k, 0, false, rng);
  Area<T> scratch(size_t(64 * k * 4 / sizeof(T) + 64));
  c_block<T> c(m, n, ldc, 0, rng);
  const std::vector<T> before = c.values();
  const T one{1, 0};
  kern("N", "N", &m, &n, &k, &one, op.a.data(), &op.la, op.b.data(), &op.lb, &one, c.c.data(), &ldc, scratch.data());
  const std::vector<T> after = c.values();
  for (size_t e = 0; e < after.size(); ++e)
    if (!vt::same_bits(after[e], before[e])) return true;
  return false;
}

struct route {
  int set;
  i64 m, n, k, ldc;
  size_t c_offset;  // bytes past a 128-byte boundary
  const char* kernel;  // the register kernel the driver should pick (for the message)
};

// Drivers: whole row blocks by the register kernel (within a rounding bound of the wide model),
// the rows below them by the remainder kernel (bit for bit), the gaps of C untouched; beta zero
// handed through adds like any other beta.
TYPED_TEST(ComplexKern, DriversSplitRowsAndRouteToTheirKernels) {
  using T = TypeParam;
  const bool single = sizeof(T) == 8;
  const i64 mr = cplx_traits<T>::mr;
  std::vector<route> routes;
  const std::vector<i64> rows = single ? std::vector<i64>{1, 2, 3, 4, 7, 8} : std::vector<i64>{1, 2, 3, 5, 4};
  for (i64 m : rows)
    for (i64 k : {126, 128, 130}) routes.push_back({0, m, 3, k, m + 1, 0, k == 128 ? "ker0_general" : "ker0_full"});
  for (i64 m : rows) {
    routes.push_back({1, m, 3, 8, m + 1 - (m + 1) % 2, 0, "vyr_ker0_0_0"});  // aligned, ldc even
    routes.push_back({1, m, 4, 8, m + 1 + m % 2, 0, single ? "vyr_ker0_0_1" : "vyr_ker0_0_0"});  // ldc odd
    routes.push_back({1, m, 5, 128, m + 2 - m % 2, 8, "vyr_ker0_0_1"});  // C 8 bytes off
  }
  const char* names[2][2] = {{"ker0_full", "ker0_general"}, {"vyr_ker0_0_0", "vyr_ker0_0_1"}};
  for (int s = 0; s < 2; ++s)
    for (int v = 0; v < 2; ++v)
      EXPECT_TRUE(register_kernel_live<T>(prefix<T>() + names[s][v]))
          << prefix<T>() << names[s][v] << " adds nothing to C";
  const double eps = std::numeric_limits<P<T>>::epsilon();
  vt::Rng rng(8);
  for (const auto& rt : routes) {
    packed<T> op(rt.set, rt.m, rt.n, rt.k, 0, false, rng);
    Area<T> scratch(size_t(64 * rt.k * 4 / sizeof(T) + 64));
    c_block<T> c(rt.m, rt.n, rt.ldc, rt.c_offset, rng);
    std::vector<T> exact = c.values(), ordered = c.values();
    add_product_model(rt.set, rt.m, rt.n, rt.k, op.a.data(), op.la, op.b.data(), op.lb, exact.data(), rt.ldc,
                      sum_order::wide);
    add_product_model(rt.set, rt.m, rt.n, rt.k, op.a.data(), op.la, op.b.data(), op.lb, ordered.data(), rt.ldc,
                      remainder_order<T>());
    const std::vector<T> before = c.values();
    auto* drv = named<driver_fn<T>>(prefix<T>() + (rt.set == 0 ? "ker0" : "ker0_vyr"));
    const T one{1, 0}, beta_zero{0, 0};
    // Loop strategy 64 hands its beta through: a zero one must not change how rows are treated.
    drv("N", "N", &rt.m, &rt.n, &rt.k, &one, op.a.data(), &op.la, op.b.data(), &op.lb, &beta_zero, c.c.data(),
        &rt.ldc, scratch.data(), 2);
    const std::vector<T> got = c.values();
    const i64 m_blk = rt.m / mr * mr;
    const std::string where = "set " + std::to_string(rt.set) + " m " + std::to_string(rt.m) + " n " +
                              std::to_string(rt.n) + " k " + std::to_string(rt.k) + " ldc " + std::to_string(rt.ldc) +
                              " (" + rt.kernel + ")";
    for (i64 j = 0; j < rt.n; ++j)
      for (i64 i = 0; i < rt.ldc; ++i) {
        const size_t e = size_t(i + j * rt.ldc);
        if (i >= rt.m) {
          ASSERT_BITEQ(got[e], before[e]) << where << ": gap row " << i;
        } else if (i >= m_blk) {
          ASSERT_BITEQ(got[e], ordered[e]) << where << ": remainder row " << i << " column " << j;
        } else {
          const double tol = 8 * eps * double(rt.k + 4);
          ASSERT_NEAR(got[e].re, exact[e].re, tol) << where << ": row " << i << " column " << j;
          ASSERT_NEAR(got[e].im, exact[e].im, tol) << where << ": row " << i << " column " << j;
        }
      }
  }
}

// b_layout 3 through a driver: the remainder rows stay as they were.
TYPED_TEST(ComplexKern, DriverWithUnpackedBLeavesRemainderRows) {
  using T = TypeParam;
  const i64 mr = cplx_traits<T>::mr, m = mr + 1, n = 3, k = 8, ldc = m;
  vt::Rng rng(2);
  for (int set : {0, 1}) {
    packed<T> op(set, m, n, k, 0, false, rng);
    Area<T> scratch(size_t(64 * k * 4 / sizeof(T) + 64));
    c_block<T> c(m, n, ldc, 0, rng);
    const std::vector<T> before = c.values();
    const T one{1, 0};
    named<driver_fn<T>>(prefix<T>() + (set == 0 ? "ker0" : "ker0_vyr"))(
        "N", "N", &m, &n, &k, &one, op.a.data(), &op.la, op.b.data(), &op.lb, &one, c.c.data(), &ldc, scratch.data(), 3);
    const std::vector<T> after = c.values();
    for (i64 j = 0; j < n; ++j) EXPECT_BITEQ(after[size_t(mr + j * ldc)], before[size_t(mr + j * ldc)]) << "set " << set;
  }
}

}  // namespace
