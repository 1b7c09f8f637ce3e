// The complex GEMM entries and loop engines, single and double complex.
//
// Every result is checked twice: against the reference BLAS (cgemm_/zgemm_ of the 64-bit-integer
// build) within a rounding bound, and bit for bit against what the road the call must take
// computes: the small-matrix dispatcher, the scaling of C followed by the plain GEMM, or a scalar
// model of the blocked product (the packers' values, the register kernels' four partial sums per
// element, the remainder kernels' own order for the rows past the whole register blocks), added
// into C one depth block after the other.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/small/complex_small_gemm.h"
#include "complex_gemm_testing.hpp"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace cgt = complex_gemm_testing;

template <class T>
using gemm_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*,
                     const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*);
template <class T>
using par_fn = int32_t(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*,
                       const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*, int32_t,
                       gemm_kernel_desc*);
template <class T>
using oracle_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*, const T*, const T*,
                       const int64_t*, const T*, const int64_t*, const T*, T*, const int64_t*, size_t, size_t);
template <class T>
using scale_fn = void(const int64_t*, const int64_t*, const T*, T*, const int64_t*);

template <class T>
struct api;
template <>
struct api<vek_complex8> {
  static constexpr const char* oracle = "cgemm_";
  static constexpr i64 rb = 4;  // rows of the register kernels
  static constexpr cgt::sum_order remainder = cgt::sum_order::in_turn;
  static constexpr i64 vyr_mb[2] = {448, 1000};  // small cache, otherwise
};
template <>
struct api<vek_complex16> {
  static constexpr const char* oracle = "zgemm_";
  static constexpr i64 rb = 2;
  static constexpr cgt::sum_order remainder = cgt::sum_order::even_odd;
  static constexpr i64 vyr_mb[2] = {256, 512};
};

template <class T, class F>
F* lib(const char* before, const char* after) {
  return vt::fn<F>((std::string(before) + vt::value<T>::letter + after).c_str());
}
template <class T>
gemm_fn<T>* entry() {
  return lib<T, gemm_fn<T>>("vek_blas_qj_x", "gemm");
}
template <class T>
par_fn<T>* engine() {
  return lib<T, par_fn<T>>("vek_blas_qj_x", "gemm_par");
}
template <class T>
gemm_fn<T>* plain() {
  return lib<T, gemm_fn<T>>("vek_blas_qj_", "gemm_pst");
}
template <class T>
gemm_fn<T>* small() {
  return lib<T, gemm_fn<T>>("vek_blas_qj_", "gemm_sm_01_10");
}
template <class T>
scale_fn<T>* mscale() {
  return lib<T, scale_fn<T>>("vek_blas_qj_", "gemm_mscale");
}

template <class T>
bool is_one(T x) {
  return x.re == 1 && x.im == 0;
}
template <class T>
bool is_zero(T x) {
  return x.re == 0 && x.im == 0;
}
template <class T>
T nan_c() {
  using P = decltype(T{}.re);
  return T{std::numeric_limits<P>::quiet_NaN(), std::numeric_limits<P>::quiet_NaN()};
}

inline bool as_is(char op) { return (op & ~0x20) == 'N'; }

// One product: operands in guarded arrays (A and B element-aligned, C at c_off bytes past a
// 64-byte boundary), leading dimensions pad elements above the sizes.
template <class T>
struct Problem {
  char ta, tb;
  i64 m, n, k, lda, ldb, ldc;
  T alpha, beta;
  vt::Guarded<T> A, B, C;
  std::vector<T> C0;

  static i64 rows(char op, i64 r, i64 c) { return std::max<i64>(as_is(op) ? r : c, 0); }
  static i64 cols(char op, i64 r, i64 c) { return std::max<i64>(as_is(op) ? c : r, 0); }

  Problem(char ta_, char tb_, i64 m_, i64 n_, i64 k_, T alpha_, T beta_, i64 pad = 1, size_t c_off = 0,
          uint64_t seed = 7)
      : ta(ta_),
        tb(tb_),
        m(m_),
        n(n_),
        k(k_),
        lda(rows(ta_, m_, k_) + pad > 0 ? rows(ta_, m_, k_) + pad : 1),
        ldb(rows(tb_, k_, n_) + pad > 0 ? rows(tb_, k_, n_) + pad : 1),
        ldc(std::max<i64>(m_, 0) + pad > 0 ? std::max<i64>(m_, 0) + pad : 1),
        alpha(alpha_),
        beta(beta_),
        A(size_t(lda * std::max<i64>(cols(ta_, m_, k_), 1))),
        B(size_t(ldb * std::max<i64>(cols(tb_, k_, n_), 1))),
        C(size_t(ldc * std::max<i64>(n_, 1)), c_off) {
    vt::Rng rng(seed + uint64_t(m_) * 131 + uint64_t(n_) * 17 + uint64_t(k_));
    rng.fill(A.data(), A.size());
    rng.fill(B.data(), B.size());
    rng.fill(C.data(), C.size());
    C0 = C.values();
  }
  void fill_c(T v) {
    for (size_t e = 0; e < C.size(); ++e) C[e] = v;
    C0 = C.values();
  }
  const T* a_at(i64 i, i64 l) const { return A.data() + (as_is(ta) ? i + l * lda : l + i * lda); }
  const T* b_at(i64 l, i64 j) const { return B.data() + (as_is(tb) ? l + j * ldb : j + l * ldb); }
  std::string describe() const {
    return std::string(1, ta) + tb + " m " + std::to_string(m) + " n " + std::to_string(n) + " k " +
           std::to_string(k) + " alpha " + vt::hex(alpha) + " beta " + vt::hex(beta) + " ldc " + std::to_string(ldc) +
           " c at " + std::to_string(reinterpret_cast<uintptr_t>(C.data()) % 16);
  }
  // The reference BLAS on a copy of the original C, with beta as given.
  std::vector<T> reference(T b) const {
    std::vector<T> c = C0;
    const i64 mm = m, nn = n, kk = k;
    oracle::get<oracle_fn<T>>(oracle::lib::ref64, api<T>::oracle)(&ta, &tb, &mm, &nn, &kk, &alpha, A.data(), &lda,
                                                                   B.data(), &ldb, &b, c.data(), &ldc, 1, 1);
    return c;
  }
};

// C within a rounding bound of the reference (beta as given, or beta_used when C was not scaled),
// and nothing outside C written.
template <class T>
void expect_close(const Problem<T>& p, const T& beta_used) {
  using R = decltype(T{}.re);
  const std::vector<T> ref = p.reference(beta_used);
  const R eps = std::numeric_limits<R>::epsilon();
  const R amag = std::fabs(p.alpha.re) + std::fabs(p.alpha.im);
  const R bmag = std::fabs(beta_used.re) + std::fabs(beta_used.im);
  EXPECT_TRUE(p.C.canaries_intact()) << p.describe();
  int bad = 0;
  for (i64 j = 0; j < p.n && bad < 5; ++j)
    for (i64 i = 0; i < p.m && bad < 5; ++i) {
      R mag = 0;
      for (i64 l = 0; l < p.k; ++l) {
        const T a = cgt::op_elem(p.ta, p.A.data(), p.lda, i, l), b = cgt::op_b_elem(p.tb, p.B.data(), p.ldb, l, j);
        mag += (std::fabs(a.re) + std::fabs(a.im)) * (std::fabs(b.re) + std::fabs(b.im));
      }
      const size_t e = size_t(i + j * p.ldc);
      const R cmag = std::fabs(p.C0[e].re) + std::fabs(p.C0[e].im);
      const R bound = 4 * R(p.k + 3) * eps * (amag * mag + (bmag == 0 ? 0 : bmag * cmag)) + std::numeric_limits<R>::min();
      const T got = p.C[e];
      auto near = [&](R x, R y) { return std::fabs(x - y) <= bound || vt::same_bits(x, y) || (x != x && y != y); };
      if (!near(got.re, ref[e].re) || !near(got.im, ref[e].im)) {
        ++bad;
        ADD_FAILURE() << "C(" << i << "," << j << ") = " << got.re << "," << got.im << " reference " << ref[e].re
                      << "," << ref[e].im << " bound " << bound << "; " << p.describe();
      }
    }
}

// Every element of C (the whole array, gaps included) holds the bits of want.
template <class T>
void expect_bits(const Problem<T>& p, const std::vector<T>& want, const std::string& what) {
  EXPECT_TRUE(p.C.canaries_intact()) << what << "; " << p.describe();
  int bad = 0;
  for (size_t e = 0; e < want.size() && bad < 5; ++e)
    if (!vt::same_bits(p.C[e], want[e])) {
      ++bad;
      ADD_FAILURE() << what << ": element " << e << " (row " << e % size_t(p.ldc) << ", column "
                    << e / size_t(p.ldc) << ") is " << vt::hex(p.C[e]) << ", expected " << vt::hex(want[e]) << "; "
                    << p.describe();
    }
}

// ---- the scalar model of the blocked product ----

// C(i, j) += the product of packed rows of A and packed B over kp steps: the register kernels' four
// running sums joined at the end for rows below m_blk, the remainder kernels' order otherwise.
template <class T>
void add_block(int set, i64 mi, i64 nj, i64 kp, const T* pa, i64 la, const T* pb, i64 lb, T* c, i64 ldc) {
  using R = decltype(T{}.re);
  const i64 m_blk = mi / api<T>::rb * api<T>::rb;
  for (i64 j = 0; j < nj; ++j)
    for (i64 i = 0; i < mi; ++i) {
      auto a_of = [&](i64 t) { return cgt::a_at(pa, la, i, t); };
      auto b_of = [&](i64 t) { return cgt::b_at(set, pb, lb, nj, t, j); };
      T s;
      if (i < m_blk) {
        R rr = 0, ii = 0, ir = 0, ri = 0;
        for (i64 t = 0; t < kp; ++t) {
          const T a = a_of(t), b = b_of(t);
          rr = rr + a.re * b.re;
          ir = ir + a.im * b.re;
          ri = ri + a.re * b.im;
          ii = ii + a.im * b.im;
        }
        s = T{rr - ii, ir + ri};
      } else {
        s = cgt::ordered_sum<T>(api<T>::remainder, kp, a_of, b_of);
      }
      T& out = c[i + j * ldc];
      out = T{out.re + s.re, out.im + s.im};
    }
}

// C after the engine ran blocks of mb x nb x kb (columns, depth, rows): scaled by the library's
// scaling unless beta is one (when `scale`), then the blocks added in increasing depth.
template <class T>
std::vector<T> model(const Problem<T>& p, int set, i64 mb, i64 nb, i64 kb, bool scale = true,
                     bool alpha_test = true) {
  std::vector<T> c = p.C0;
  if (scale && !is_one(p.beta)) mscale<T>()(&p.m, &p.n, &p.beta, c.data(), &p.ldc);
  if (p.k <= 0 || (alpha_test && is_zero(p.alpha))) return c;
  const i64 mr = cgt::cplx_traits<T>::mr;
  for (i64 j0 = 0; j0 < p.n; j0 += nb) {
    const i64 nj = std::min(nb, p.n - j0);
    for (i64 l0 = 0; l0 < p.k; l0 += kb) {
      const i64 kl = std::min(kb, p.k - l0), kp = cgt::padded_k(set, kl);
      const std::vector<T> pb = cgt::pack_b_model(set, p.tb, kl, nj, p.b_at(l0, j0), p.ldb, 2 * kp);
      for (i64 i0 = 0; i0 < p.m; i0 += mb) {
        const i64 mi = std::min(mb, p.m - i0);
        const std::vector<T> pa = cgt::pack_a_model(set, p.ta, mi, kl, p.a_at(i0, l0), p.lda, p.alpha, mr * kp);
        add_block(set, mi, nj, kp, pa.data(), mr * kp, pb.data(), 2 * kp, c.data() + i0 + j0 * p.ldc, p.ldc);
      }
    }
  }
  return c;
}

// C after scaling and the plain GEMM with beta one.
template <class T>
std::vector<T> plain_road(const Problem<T>& p) {
  std::vector<T> c = p.C0;
  if (!is_one(p.beta)) mscale<T>()(&p.m, &p.n, &p.beta, c.data(), &p.ldc);
  const T one{1, 0};
  plain<T>()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, p.A.data(), &p.lda, p.B.data(), &p.ldb, &one, c.data(),
             &p.ldc);
  return c;
}

template <class T>
gemm_kernel_desc loaded(int set, i64 mb = 0, i64 nb = 0, i64 kb = 0) {
  gemm_kernel_desc d;
  std::memset(&d, 0x5C, sizeof d);
  lib<T, decltype(vek_blas_qj_cgemm_zero_desc)>("vek_blas_qj_", "gemm_zero_desc")(&d);
  EXPECT_EQ((lib<T, decltype(vek_blas_qj_cgemm_get_kernel)>("vek_blas_qj_", "gemm_get_kernel"))(set, &d), 0);
  lib<T, decltype(vek_blas_qj_cgemm_set_blks_size)>("vek_blas_qj_", "gemm_set_blks_size")(mb, nb, kb, &d);
  return d;
}

// What the entry must leave in C, by its road.
template <class T>
std::vector<T> entry_expected(const Problem<T>& p, int set, std::string* road) {
  if (p.m <= 0 || p.n <= 0) return *road = "empty", p.C0;
  if (p.m >= 3 && p.m <= 10 && p.n >= 3 && p.n <= 10 && p.k >= 1 && p.k <= 10 && is_one(p.beta)) {
    *road = "small";
    std::vector<T> c = p.C0;
    small<T>()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, p.A.data(), &p.lda, p.B.data(), &p.ldb, &p.beta, c.data(),
               &p.ldc);
    return c;
  }
  gemm_kernel_desc d = loaded<T>(set);
  if (p.k <= 0 || is_zero(p.alpha)) return *road = "scaling", model(p, set, 1, 1, 1);
  if (p.m < d.min_m || p.n < d.min_n || p.k < d.min_k) return *road = "plain", plain_road(p);
  d.get_blks_size(&p.m, &p.n, &p.k, &d);
  *road = "engine " + std::to_string(d.mb) + "x" + std::to_string(d.nb) + "x" + std::to_string(d.kb);
  return model(p, set, d.mb, d.nb, d.kb);
}

template <class T>
void run_entry(Problem<T>& p) {
  entry<T>()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, p.A.data(), &p.lda, p.B.data(), &p.ldb, &p.beta, p.C.data(),
             &p.ldc);
}

// The entry on p with the kernel set of haskql: the bits of its road and the reference's bound.
template <class T>
void check_entry(Problem<T>& p, int haskql) {
  vt::ScopedCpu cpu(2, haskql);
  std::string road;
  const std::vector<T> want = entry_expected(p, haskql, &road);
  vt::NoLeakedBlocks leaks;
  const int64_t calls = vek_core_test_allocations();
  run_entry(p);
  expect_bits(p, want, "entry, set " + std::to_string(haskql) + ", " + road);
  // One work block on the engine's road, none on the others.
  EXPECT_EQ(vek_core_test_allocations() - calls, road.rfind("engine", 0) == 0 ? 1 : 0) << road;
  // The reference refuses a negative depth; NaN scalars have no bound.
  if (p.m > 0 && p.n > 0 && p.k >= 0 && std::isfinite(p.beta.re) && std::isfinite(p.beta.im) &&
      std::isfinite(p.alpha.im))
    expect_close(p, p.beta);
}

template <class T>
class ComplexEngine : public ::testing::Test {};
using Types = ::testing::Types<vek_complex8, vek_complex16>;
struct TypeNames {
  template <class T>
  static std::string GetName(int) {
    return std::string(1, vt::value<T>::letter);
  }
};
TYPED_TEST_SUITE(ComplexEngine, Types, TypeNames);

constexpr const char* nine_ops[] = {"NN", "NT", "NC", "TN", "TT", "TC", "CN", "CT", "CC"};

// ---- the entry ----

// The nine op combinations (in both letter cases) over the roads: the small kernels, the plain
// GEMM, the engine with one block and with several depth and row blocks.
TYPED_TEST(ComplexEngine, EntryOverTheNineOpsAndEveryRoad) {
  using T = TypeParam;
  struct shape {
    i64 m, n, k;
  };
  const shape shapes[] = {{5, 4, 3}, {2, 5, 3}, {12, 9, 11}, {17, 7, 129}, {9, 5, 300}, {3, 2, 2}};
  int count = 0;
  for (int haskql : {0, 1})
    for (const char* ops : nine_ops)
      for (const shape& s : shapes) {
        ++count;
        const char ta = count % 2 ? ops[0] : char(ops[0] | 0x20), tb = count % 3 ? ops[1] : char(ops[1] | 0x20);
        const T beta = count % 2 ? T{1, 0} : T{0.5, -0.25};
        Problem<T> p(ta, tb, s.m, s.n, s.k, T{0.75, -0.5}, beta, count % 3, count % 2 ? 8 : 0);
        check_entry(p, haskql);
      }
}

// Depths around the depth-block rules and sizes around the register blocks, in both sets and
// with both answers of the cache query (the vyr row block), C aligned and 8 bytes off.
TYPED_TEST(ComplexEngine, EntryAroundTheBlockRules) {
  using T = TypeParam;
  const i64 rb = api<T>::rb;
  for (i64 k : {127, 128, 129, 224, 225, 256, 257, 511}) {
    for (auto [m, n] : {std::pair<i64, i64>{2 * rb + 1, 3}, {rb, 2}, {3 * rb - 1, 4}}) {
      for (int haskql : {0, 1}) {
        Problem<T> p('N', k % 2 ? 'C' : 'T', m, n, k, T{-1.25, 0.5}, T{0.25, 0}, 1, k % 2 ? 0 : 8);
        check_entry(p, haskql);
      }
    }
  }
  for (int32_t cache : {1 << 20, 8 << 20}) {
    const int32_t rec[6] = {1, 0, cache, 0, 0, 0};
    vek_core_test_set_cache_record(rec, 6);
    const i64 mb = api<T>::vyr_mb[cache > (3 << 20)];
    Problem<T> p('T', 'N', mb + rb + 1, 3, 6, T{1, 1}, T{0, 0}, 0, 8);
    check_entry(p, 1);
    vek_core_test_set_cache_record(nullptr, 0);
  }
}

// The edge cases of the entry's roads.
TYPED_TEST(ComplexEngine, EntryEdgeCases) {
  using T = TypeParam;
  using R = decltype(T{}.re);
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  struct edge {
    i64 m, n, k;
    T alpha, beta;
    bool nan_c;
  };
  const edge edges[] = {
      {0, 5, 5, {1, 0}, {0, 0}, false},     // nothing touched, not zeroed
      {5, -1, 5, {1, 0}, {0, 0}, false},
      {20, 20, 0, {1, 0}, {2, 0}, false},   // no depth: C doubled
      {20, 20, 0, {1, 0}, {1, 0}, true},    // no depth, beta one: C bit for bit, NaN and all
      {12, 7, -3, {1, 0}, {0, 0}, true},    // negative depth, beta zero: C zeroed
      {6, 6, 6, {0, 0}, {0, 0}, true},      // alpha zero: zeros where NaN was
      {14, 13, 12, {0, -0.0}, {-0.0, 0}, true},
      {14, 13, 12, {-0.0, 0}, {1, 0}, true},  // alpha zero, beta one: C untouched
      {5, 5, 5, {1, 0}, {1, -0.0}, false},  // the small road
      {5, 5, 5, {1, 0}, {nan, 0}, false},   // not the small road: NaN everywhere
      {5, 5, 5, {1, 0}, {0, nan}, false},
      {2, 5, 3, {1, 0}, {1, 0}, false},     // below the small road
      {10, 10, 11, {1, 0}, {1, 0}, false},  // descriptor road
      {11, 10, 10, {1, 0}, {1, 0}, false},
      {10, 10, 10, {1, 0}, {1, 0}, false},  // small road at its limits
      {3, 3, 1, {1, 0}, {1, 0}, false},
      {8, 7, 9, {0, nan}, {0, 0}, false},   // alpha not zero: the product is computed
      {2, 2, 2, {0.5, 2}, {1, 0}, false},   // double: the engine (plain set) or the plain GEMM (vyr)
      {2, 2, 4, {0.5, 2}, {1, 0}, false},
  };
  for (int haskql : {0, 1}) {
    for (const edge& e : edges) {
      Problem<T> p('N', 'C', e.m, e.n, e.k, e.alpha, e.beta, 1, 8);
      if (e.nan_c) {
        p.fill_c(T{nan, nan});
        p.C[0] = T{inf, -inf};
        p.C0 = p.C.values();
      }
      SCOPED_TRACE(p.describe());
      check_entry(p, haskql);
      if (std::isnan(e.beta.re) || std::isnan(e.beta.im) || std::isnan(e.alpha.im))
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i) EXPECT_TRUE(std::isnan(p.C[size_t(i + j * p.ldc)].re));
      if (is_zero(e.beta) && !std::isnan(e.alpha.im) && p.m > 0 && p.n > 0)
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i) EXPECT_FALSE(std::isnan(p.C[size_t(i + j * p.ldc)].re));
    }
  }
}

// beta in {0, -0, (1, -0), (NaN, 0)} on the small and the engine road, NaN in C.
TYPED_TEST(ComplexEngine, EntryBetaValues) {
  using T = TypeParam;
  using R = decltype(T{}.re);
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (T beta : {T{0, 0}, T{-0.0, 0}, T{0, -0.0}, T{1, -0.0}, T{nan, 0}})
    for (auto [m, n, k] : {std::tuple<i64, i64, i64>{7, 6, 5}, {13, 11, 37}})
      for (int haskql : {0, 1}) {
        Problem<T> p('T', 'N', m, n, k, T{1.5, -0.5}, beta, 0, 8);
        if (is_zero(beta)) p.fill_c(T{nan, nan});
        check_entry(p, haskql);
      }
}

// ---- the engine ----

template <class T>
int32_t run_engine(Problem<T>& p, int32_t strategy, gemm_kernel_desc& d, const T* a = nullptr,
                   const i64* lda = nullptr, const T* b = nullptr, const i64* ldb = nullptr) {
  return engine<T>()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, a ? a : p.A.data(), lda ? lda : &p.lda,
                     b ? b : p.B.data(), ldb ? ldb : &p.ldb, &p.beta, p.C.data(), &p.ldc, strategy, &d);
}

// Strategies 2, 128 and 256 (and 0, which means 2) pack both operands the same way: the same bits,
// those of the model, with more rows than mb, more columns than nb and a shorter last depth block.
TYPED_TEST(ComplexEngine, StrategiesThatPackBothAgree) {
  using T = TypeParam;
  const i64 rb = api<T>::rb;
  for (int set : {0, 1})
    for (const char* ops : {"NN", "TC", "CT"})
      for (T beta : {T{0.5, 0.5}, T{0, 0}, T{1, 0}}) {
        const i64 mb = 2 * rb + 2, nb = 3, kb = 8;
        Problem<T> p(ops[0], ops[1], 3 * mb + 1, 3 * nb + 1, 2 * kb + 3, T{-0.75, 0.25}, beta, 1, 8);
        const std::vector<T> want = model(p, set, mb, nb, kb);
        for (int32_t s : {2, 0, 128, 256}) {
          SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set));
          p.C.assign(p.C0);
          gemm_kernel_desc d = loaded<T>(set, mb, nb, kb);
          vt::NoLeakedBlocks leaks;
          EXPECT_EQ(run_engine(p, s, d), 0);
          expect_bits(p, want, "model");
          expect_close(p, p.beta);
        }
      }
}

// Bit for bit at a depth of 128 (the general register kernels of the plain set) and beyond, with
// blocks chosen by the rules, C aligned and 8 bytes off.
TYPED_TEST(ComplexEngine, DepthBlocksAddInIncreasingOrder) {
  using T = TypeParam;
  for (int set : {0, 1})
    for (i64 k : {128, 300})
      for (size_t c_off : {0, 8})
        for (i64 kb : {0, 128}) {
          Problem<T> p('N', 'N', 2 * api<T>::rb + 1, 5, k, T{0.5, -1}, T{1, 0}, 0, c_off);
          gemm_kernel_desc d = loaded<T>(set, 0, 0, kb);
          vt::NoLeakedBlocks leaks;
          EXPECT_EQ(run_engine(p, 2, d), 0);
          expect_bits(p, model(p, set, d.mb, d.nb, d.kb), "set " + std::to_string(set));
        }
}

// Operands the caller packed in the loaded set's format, over the whole depth (beyond kb).
template <class T>
struct CallerPacked {
  std::vector<T> a, b;
  i64 la, lb;
  CallerPacked(const Problem<T>& p, int set) {
    const i64 kp = cgt::padded_k(set, p.k);
    la = cgt::cplx_traits<T>::mr * kp;
    lb = 2 * kp;
    a = cgt::pack_a_model(set, p.ta, p.m, p.k, p.A.data(), p.lda, p.alpha, la, T{0, 0});
    b = cgt::pack_b_model(set, p.tb, p.k, p.n, p.B.data(), p.ldb, lb, T{0, 0});
  }
};

// Strategies 8 (A packed by the caller), 32 (B packed by the caller) and 64 (both; C not scaled,
// the product always added, whatever beta), with depths beyond kb: the whole depth in one kernel
// call, the model's bits.
TYPED_TEST(ComplexEngine, CallerPackedStrategies) {
  using T = TypeParam;
  for (int set : {0, 1})
    for (i64 k : {5, 130, 300})
      for (T beta : {T{0.5, -2}, T{0, 0}}) {
        Problem<T> p('C', 'T', 2 * api<T>::rb + 3, 7, k, T{0.75, 0.5}, beta, 1, 8);
        const CallerPacked<T> cp(p, set);
        for (int32_t s : {8, 32, 64}) {
          SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set) + ", " + p.describe());
          p.C.assign(p.C0);
          gemm_kernel_desc d = loaded<T>(set, 4, 2, 128);
          vt::NoLeakedBlocks leaks;
          const bool a_packed = s != 32, b_packed = s != 8;
          EXPECT_EQ(run_engine(p, s, d, a_packed ? cp.a.data() : nullptr, a_packed ? &cp.la : nullptr,
                               b_packed ? cp.b.data() : nullptr, b_packed ? &cp.lb : nullptr),
                    0);
          const i64 mb = s == 32 ? d.mb : p.m, nb = s == 8 ? d.nb : p.n;
          expect_bits(p, model(p, set, mb, nb, p.k, s != 64, s != 64), "model");
          expect_close(p, s == 64 ? T{1, 0} : p.beta);
        }
      }
}

// No work block to be had, on every strategy: the product is still complete and the answer 0;
// the strategies that pack both operands give the plain GEMM's bits; nothing leaks.
TYPED_TEST(ComplexEngine, AllocationFailureOnEveryStrategy) {
  using T = TypeParam;
  for (int set : {0, 1})
    for (int32_t s : {2, 8, 32, 64, 128, 256})
      for (int nth : {1, 0}) {
        Problem<T> p('T', 'C', 2 * api<T>::rb + 1, 6, 140, T{1.5, 0.5}, T{0.5, 0}, 1, 8);
        const CallerPacked<T> cp(p, set);
        SCOPED_TRACE("strategy " + std::to_string(s) + ", set " + std::to_string(set));
        gemm_kernel_desc d = loaded<T>(set, 0, 0, 64);
        vt::NoLeakedBlocks leaks;
        vek_core_test_fail_allocation(nth, nth == 0);
        const bool a_packed = s == 8 || s == 64, b_packed = s == 32 || s == 64;
        const int32_t r = run_engine(p, s, d, a_packed ? cp.a.data() : nullptr, a_packed ? &cp.la : nullptr,
                                     b_packed ? cp.b.data() : nullptr, b_packed ? &cp.lb : nullptr);
        vek_core_test_fail_allocation(0, 0);
        EXPECT_EQ(r, 0);
        expect_close(p, s == 64 ? T{1, 0} : p.beta);
        if (s == 2 || s == 128 || s == 256) expect_bits(p, plain_road(p), "plain GEMM");
      }
}

// Strategies the complex engines refuse (4 and 16 among them: the complex kernels read B only
// packed): answer 1, C untouched even with beta zero, nothing allocated.
TYPED_TEST(ComplexEngine, RefusedStrategies) {
  using T = TypeParam;
  for (int set : {0, 1})
    for (int32_t s : {1, 3, 4, 16, 512, -2, 6}) {
      Problem<T> p('N', 'N', 9, 6, 12, T{1, 0}, T{0, 0});
      p.fill_c(nan_c<T>());
      gemm_kernel_desc d = loaded<T>(set);
      const int64_t calls = vek_core_test_allocations();
      EXPECT_EQ(run_engine(p, s, d), 1) << s;
      EXPECT_EQ(vek_core_test_allocations(), calls);
      expect_bits(p, p.C0, "refused " + std::to_string(s));
    }
}

// Without depth every strategy answers 0 after its beta step, allocating nothing: C scaled
// (strategy 64, which has no beta step, leaves it as it is). Alpha zero likewise, except that
// strategy 64 has no alpha test and still adds its (zero) product.
TYPED_TEST(ComplexEngine, NoDepthOrAlphaZero) {
  using T = TypeParam;
  for (int set : {0, 1})
    for (int32_t s : {0, 2, 8, 32, 64, 128, 256})
      for (auto [k, alpha] : {std::pair<i64, T>{0, T{1, 0}}, {-1, T{1, 0}}, {9, T{0, 0}}}) {
        Problem<T> p('N', 'T', 9, 6, k, alpha, T{2, 0});
        SCOPED_TRACE("strategy " + std::to_string(s) + ", " + p.describe());
        gemm_kernel_desc d = loaded<T>(set);
        vt::NoLeakedBlocks leaks;
        const int64_t calls = vek_core_test_allocations();
        if (s == 64 && k > 0) {
          const CallerPacked<T> cp(p, set);
          EXPECT_EQ(run_engine(p, s, d, cp.a.data(), &cp.la, cp.b.data(), &cp.lb), 0);
          expect_bits(p, model(p, set, p.m, p.n, p.k, false, false), "alpha zero, strategy 64");
          continue;
        }
        EXPECT_EQ(run_engine(p, s, d), 0);
        EXPECT_EQ(vek_core_test_allocations(), calls);
        expect_bits(p, s == 64 ? p.C0 : model(p, set, 1, 1, 1), "scaled only");
      }
}

// m or n not positive: answer 0, C untouched, no block sizes chosen.
TYPED_TEST(ComplexEngine, EmptyProduct) {
  using T = TypeParam;
  for (int32_t s : {2, 8, 64, 3})
    for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {-1, 4}}) {
      Problem<T> p('N', 'N', 4, 4, 4, T{1, 0}, T{0, 0});
      gemm_kernel_desc d = loaded<T>(0);
      p.m = m;
      p.n = n;
      EXPECT_EQ(run_engine(p, s, d), 0);
      EXPECT_EQ(d.mb, 0);
      expect_bits(p, p.C0, "empty");
    }
}

}  // namespace
