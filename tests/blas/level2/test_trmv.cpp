// Triangular multiply: the four kernels of one diagonal block, the four blocked drivers and their
// slice bodies.
//
//   - the column forms (no transpose) of every kernel bit for bit against the reference BLAS (no
//     zero in x): they add the same products in the reference's order;
//   - the dot forms bit for bit against a scalar model of their lane sums, peels and groups, with
//     A and x at 0, 4, 8 and 12 bytes past 16, increments 1, -1, 2, -3, sizes across the groups;
//   - the drivers against the reference within c n eps |A||x|, every letter in lower case, sizes
//     around the block sizes, lda > n; the double upper no-transpose driver bit for bit: the
//     library's dgemv N adds a row's columns one at a time in ascending order, the reference's
//     order for upper. (Lower takes the columns descending in the reference, so the blocked lower
//     driver differs from it in the last bits.)
//   - one slice with sw = n equals the driver bit for bit; random slice widths on real threads
//     equal it within the bound and write nothing but their own entries (sentinels in the gaps);
//   - trmv then trsv returns x; double complex with incx = -1 equals incx = 1 on the reversed
//     vector; n = 0 reads nothing; NaN on a unit diagonal and in the other triangle has no effect;
//     x_j = 0 with an infinity in its column gives NaN;
//   - a slice width above n ends at n: the slice equals the one of width n bit for bit, with x and
//     x_copy against a no-access page on either side and nothing written outside x's entries.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/trmv.h"
#include "blas/kernel/qj/level2/trsv.h"
#include "common/unaligned.hpp"
#include "oracles/oracles.hpp"
#include "page_guard.hpp"
#include "vek/blas2_par.h"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class T>
using kernel_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*, i64,
                       i64, i64);
template <class T>
using driver_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*);
template <class T>
using slice_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*,
                      const i64*, const T*);
template <class T>
using ref_fn = void(const char*, const char*, const char*, const i64*, const T*, const i64*, T*, const i64*, size_t,
                    size_t, size_t);

template <class T>
constexpr char letter = std::is_same_v<T, float> ? 's' : std::is_same_v<T, double> ? 'd'
                        : std::is_same_v<T, vek_complex8>                          ? 'c'
                                                                                   : 'z';
template <class T>
constexpr bool cplx = vt::is_complex<T>;
template <class T>
using part = vt::real_of<T>;
template <class T>
constexpr i64 block = (letter<T> == 'd' || letter<T> == 'c') ? 64 : 32;

template <class T>
kernel_fn<T>* kernel() {
  return vt::fn<kernel_fn<T>>((std::string("vek_blas_qj_") + letter<T> + "trmv_in").c_str());
}
template <class T>
driver_fn<T>* driver() {
  return vt::fn<driver_fn<T>>((std::string("vek_blas_qj_x") + letter<T> + "trmv").c_str());
}
// The core's threaded multiply of each type.
template <class T>
driver_fn<T>* threaded() {
  if constexpr (std::is_same_v<T, float>) return vek_thr_strmv;
  else if constexpr (std::is_same_v<T, double>) return vek_thr_dtrmv;
  else if constexpr (std::is_same_v<T, vek_complex8>) return vek_thr_ctrmv;
  else return vek_thr_ztrmv;
}

template <class T>
slice_fn<T>* slice() {
  return vt::fn<slice_fn<T>>((std::string("vek_blas_qj_x") + letter<T> + "trmv_in_thread").c_str());
}
template <class T>
ref_fn<T>* reference() {
  return oracle::get<ref_fn<T>>(oracle::lib::ref64, (std::string(1, letter<T>) + "trmv_").c_str());
}

// ---- scalar arithmetic of the model ----
float mulv(float a, float b) { return a * b; }
double mulv(double a, double b) { return a * b; }
template <class C, std::enable_if_t<cplx<C>, int> = 0>
C mulv(C a, C b) {
  return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
float addv(float a, float b) { return a + b; }
double addv(double a, double b) { return a + b; }
template <class C, std::enable_if_t<cplx<C>, int> = 0>
C addv(C a, C b) {
  return C{a.re + b.re, a.im + b.im};
}
template <class T>
T zero() {
  return T{};
}

template <class T>
T rand_value(vt::Rng& rng, double lo = -1, double hi = 1) {
  if constexpr (cplx<T>) {
    return T{part<T>(rng.uniform(lo, hi)), part<T>(rng.uniform(lo, hi))};
  } else {
    return T(rng.uniform(lo, hi));
  }
}
template <class T>
T nan_value() {
  if constexpr (cplx<T>) {
    return T{part<T>(NAN), part<T>(NAN)};
  } else {
    return T(NAN);
  }
}

// Peel keyed on an address: two lanes of 8-byte elements (0, 1, or -1 when not 8-aligned); four
// lanes of floats ((16 - a mod 16) / 4, or -1 when not 4-aligned).
i64 peel_of(const void* p, int lanes) {
  auto u = reinterpret_cast<std::uintptr_t>(p);
  if (lanes == 2) return u % 16 == 0 ? 0 : u % 16 == 8 ? 1 : -1;
  return u % 4 != 0 ? -1 : i64((16 - u % 16) % 16 / 4);
}

// The model's lane sum: s plus terms[0..m) where rows [p, vend) go to nacc accumulators of L
// lanes (row p + e of a step of nacc*L into accumulator e / L, lane e % L), the step counted as
// `step` rows for the split.
template <class T>
T model_sum(T s, const std::vector<T>& terms, i64 step, i64 minimum, i64 peel, int nacc, int L) {
  const i64 m = i64(terms.size());
  i64 r = 0;
  if (peel >= 0 && m >= minimum && m >= peel + step) {
    const i64 vend = peel + (m - peel) / step * step;
    for (; r < peel; ++r) s = addv(s, terms[r]);
    std::vector<T> acc(static_cast<size_t>(nacc * L), zero<T>());
    acc[0] = s;
    for (; r < vend; ++r) {
      i64 e = (r - peel) % (nacc * L);
      acc[size_t(e)] = addv(acc[size_t(e)], terms[r]);
    }
    std::vector<T> lane(static_cast<size_t>(L));
    for (int l = 0; l < L; ++l) {
      auto a = [&](int k) { return acc[size_t(k * L + l)]; };
      lane[l] = nacc == 4 ? addv(addv(a(0), a(1)), addv(a(2), a(3))) : nacc == 2 ? addv(a(0), a(1)) : a(0);
    }
    s = L == 2 ? addv(lane[0], lane[1]) : addv(addv(lane[0], lane[2]), addv(lane[1], lane[3]));
  }
  for (; r < m; ++r) s = addv(s, terms[r]);
  return s;
}

// The dot forms of the kernels (transposed), on the kernel's own arrays.
template <class T>
void model_dot(bool upper, char op, bool unit, i64 n, const T* a, i64 lda, T* x, i64 inc) {
  if (n <= 0) return;
  T* x1 = x + (inc < 0 ? (1 - n) * inc : 0);
  auto A = [&](i64 i, i64 j) {
    T v = vek::load(a, (i - 1) + (j - 1) * lda);
    if constexpr (cplx<T>) {
      if (op != 't' && op != 'T') v.im = -v.im;
    }
    return v;
  };
  auto pA = [&](i64 i, i64 j) { return a + (i - 1) + (j - 1) * lda; };
  auto X = [&](i64 k) { return vek::load(x1, (k - 1) * inc); };
  auto pX = [&](i64 k) { return x1 + (k - 1) * inc; };
  auto setX = [&](i64 k, T v) { vek::store(x1, (k - 1) * inc, v); };
  auto dg = [&](i64 j, T v) { return unit ? v : mulv(A(j, j), v); };
  auto terms = [&](i64 j, i64 lo, i64 hi) {
    std::vector<T> t;
    for (i64 i = lo; i <= hi; ++i) t.push_back(mulv(A(i, j), X(i)));
    return t;
  };
  const i64 g4 = n % 4, q = n / 4;
  constexpr bool real = !cplx<T>;
  constexpr int L = sizeof(T) == 4 ? 4 : 2;
  // Group starts: the diagonal term, then the group's other rows from the diagonal outwards.
  auto group_start = [&](i64 g, int k) {
    T s = dg(g + k, X(g + k));
    if (upper)
      for (int l = k - 1; l >= 0; --l) s = addv(s, mulv(A(g + l, g + k), X(g + l)));
    else
      for (int l = k + 1; l < 4; ++l) s = addv(s, mulv(A(g + l, g + k), X(g + l)));
    return s;
  };
  if (real && inc != 1) {
    for (i64 s = 0; s < n; ++s) {
      i64 j = upper ? n - s : 1 + s;
      i64 lo = upper ? 1 : j + 1, hi = upper ? j - 1 : n;
      if (unit && lo > hi) continue;
      auto t = terms(j, lo, hi);
      T v = dg(j, X(j));
      if (L == 2) {
        v = model_sum(v, t, 8, 8, t.empty() ? 0 : peel_of(pA(lo, j), 2), 4, 2);
      } else if (t.size() < 8) {
        for (auto& e : t) v = addv(v, e);
      } else {
        T p[8] = {v};
        size_t g = t.size() / 8 * 8;
        for (size_t k = 0; k < g; ++k) p[k % 8] = addv(p[k % 8], t[k]);
        v = p[0];
        for (int k = 1; k < 8; ++k) v = addv(v, p[k]);
        for (size_t k = t.size(); k-- > g;) v = addv(v, t[k]);
      }
      setX(j, v);
    }
    return;
  }
  // Groups, then singles.
  auto run_group = [&](i64 g) {
    i64 lo = upper ? 1 : g + 4, hi = upper ? g - 1 : n;
    i64 key = upper ? g : g + 3;  // column whose alignment decides the peel
    T s[4];
    for (int k = 0; k < 4; ++k) s[k] = group_start(g, k);
    for (int k = 0; k < 4; ++k) {
      auto t = terms(g + k, lo, hi);
      i64 peel = t.empty() ? 0 : peel_of(pA(lo, key), real ? L : 2);
      if (real)
        s[k] = model_sum(s[k], t, L, L, peel, 1, L);
      else if (sizeof(T) == 8)
        s[k] = model_sum(s[k], t, 2, 2, peel, 1, 2);
      else
        s[k] = model_sum(s[k], t, 1, 1, -1, 1, 2);
    }
    for (int k = 0; k < 4; ++k) setX(g + k, s[k]);
  };
  auto run_single = [&](i64 j) {
    i64 lo = upper ? 1 : j + 1, hi = upper ? j - 1 : n;
    auto t = terms(j, lo, hi);
    i64 peel = t.empty() ? 0 : peel_of(inc == 1 ? static_cast<const void*>(pX(lo)) : pA(lo, j), real ? L : 2);
    T v = dg(j, X(j));
    if (real)
      v = model_sum(v, t, 8, 8, peel, 8 / L, L);
    else if (sizeof(T) == 8)
      v = model_sum(v, t, 8, 8, peel, 1, 2);
    else
      v = model_sum(v, t, 1, 1, -1, 1, 2);
    setX(j, v);
  };
  if (upper) {
    for (i64 g = n - 3; g >= g4 + 1; g -= 4) run_group(g);
    for (i64 j = g4; j >= 1; --j) run_single(j);
  } else {
    for (i64 g = 1; g + 3 <= 4 * q; g += 4) run_group(g);
    for (i64 j = 4 * q + 1; j <= n; ++j) run_single(j);
  }
}

template <class T>
void fill_triangle(vt::Guarded<T>& a, i64 n, i64 lda, bool upper, bool unit, vt::Rng& rng) {
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < lda; ++i) {
      T v = nan_value<T>();
      if (i < n && (upper ? i < j : i > j)) v = rand_value<T>(rng);
      if (i == j && !unit) v = rand_value<T>(rng, 0.5, 1.5);
      vek::store(a.data(), i + j * lda, v);
    }
}

template <class T>
void kernel_matches_model_and_reference(const std::vector<i64>& sizes, int min_runs) {
  vt::Rng rng(11 + sizeof(T) + sizes.size());
  auto* k = kernel<T>();
  auto* ref = reference<T>();
  const char ops[] = {'n', 't', 'c'};
  int runs = 0;
  for (i64 n : sizes)
    for (char u : {'u', 'l'})
      for (char op : ops)
        for (char d : {'n', 'u'})
          for (i64 inc : {1, -1, 2, -3})
            for (size_t aoff : {0, 4, 8, 12})
              for (size_t xoff : {0, 4, 8, 12}) {
                if (sizeof(T) >= 8 && aoff % 8 != xoff % 8) continue;
                const i64 lda = n + 1 + i64(aoff / 4 % 2);
                vt::Guarded<T> a(size_t(std::max<i64>(lda * n, 1)), aoff);
                fill_triangle(a, n, lda, u == 'u', d == 'u', rng);
                const i64 span = n == 0 ? 1 : 1 + (n - 1) * std::abs(inc);
                vt::Guarded<T> x(size_t(span), xoff), xm(size_t(span), xoff);
                for (i64 i = 0; i < span; ++i) vek::store(x.data(), i, rand_value<T>(rng, 0.5, 1.5));
                std::memcpy(xm.data(), x.data(), size_t(span) * sizeof(T));
                k(&u, &op, &d, &n, a.data(), &lda, x.data(), &inc, 1, 1, 1);
                ++runs;
                if (op == 'n') {
                  // The reference on clean copies (it reads no NaN: unit diagonal and other triangle).
                  std::vector<T> ac(static_cast<size_t>(std::max<i64>(lda * n, 1))), xr(static_cast<size_t>(span));
                  std::memcpy(ac.data(), a.data(), ac.size() * sizeof(T));
                  std::memcpy(xr.data(), xm.data(), xr.size() * sizeof(T));
                  ref(&u, &op, &d, &n, ac.data(), &lda, xr.data(), &inc, 1, 1, 1);
                  ASSERT_EQ(std::memcmp(x.data(), xr.data(), xr.size() * sizeof(T)), 0)
                      << letter<T> << u << op << d << " n=" << n << " inc=" << inc;
                } else {
                  model_dot(u == 'u', op, d == 'u', n, a.data(), lda, xm.data(), inc);
                  ASSERT_EQ(std::memcmp(x.data(), xm.data(), size_t(span) * sizeof(T)), 0)
                      << letter<T> << u << op << d << " n=" << n << " inc=" << inc << " aoff=" << aoff
                      << " xoff=" << xoff;
                }
                ASSERT_TRUE(x.canaries_intact());
              }
  EXPECT_GT(runs, min_runs);
}
const std::vector<i64> small_orders = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 19, 20, 21, 31, 32, 33};
TEST(TrmvKernels, DoubleBitForBit) { kernel_matches_model_and_reference<double>(small_orders, 1000); }
TEST(TrmvKernels, SingleBitForBit) { kernel_matches_model_and_reference<float>(small_orders, 1000); }
TEST(TrmvKernels, SingleComplexBitForBit) { kernel_matches_model_and_reference<vek_complex8>(small_orders, 1000); }
TEST(TrmvKernels, DoubleComplexBitForBit) { kernel_matches_model_and_reference<vek_complex16>(small_orders, 1000); }
// Orders whose every vector loop (the updates, the one- and four-column dots, the strided dot)
// runs several trips after each peel the alignments give: A and x at 0, 4, 8 and 12 bytes past a
// 16-byte boundary (8-byte types at 0 and 8 on the vector path, at 4 and 12 on the path of single
// rows), the group and single-column counts n mod 4 = 0..3.
// Under emulation the two orders with an odd single-column count.
TEST(TrmvKernels, VectorPathsAtEveryAlignment) {
  const std::vector<i64> orders =
      std::getenv("VEK_EMULATED") ? std::vector<i64>{61, 67} : std::vector<i64>{40, 61, 66, 67};
  kernel_matches_model_and_reference<double>(orders, 500);
  kernel_matches_model_and_reference<float>(orders, 500);
  kernel_matches_model_and_reference<vek_complex8>(orders, 500);
  kernel_matches_model_and_reference<vek_complex16>(orders, 300);
}

template <class T>
std::complex<double> wide(T v) {
  if constexpr (cplx<T>) {
    return {double(v.re), double(v.im)};
  } else {
    return {double(v), 0.0};
  }
}

// The driver and the slices against the reference, and against each other.
template <class T>
void drivers() {
  vt::Rng rng(321);
  auto* drv = driver<T>();
  auto* ref = reference<T>();
  const double eps = std::numeric_limits<part<T>>::epsilon();
  for (i64 n : {1, 2, 3, 4, 5, 31, 32, 33, 63, 64, 65, 100, 129})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't', 'c'})
        for (char d : {'n', 'u'})
          for (i64 inc : {1, -1, 2, -3}) {
            const i64 lda = n + 3;
            vt::Guarded<T> a(size_t(lda * n), 0);
            fill_triangle(a, n, lda, u == 'u', d == 'u', rng);
            std::vector<T> ac(static_cast<size_t>(lda * n));
            std::memcpy(ac.data(), a.data(), ac.size() * sizeof(T));
            const i64 span = 1 + (n - 1) * std::abs(inc);
            std::vector<T> x0(static_cast<size_t>(span)), x, xr;
            for (auto& v : x0) v = rand_value<T>(rng, 0.5, 1.5);
            x = x0;
            xr = x0;
            drv(&u, &t, &d, &n, a.data(), &lda, x.data(), &inc);
            ref(&u, &t, &d, &n, ac.data(), &lda, xr.data(), &inc, 1, 1, 1);
            auto at = [&](i64 k) { return size_t((inc > 0 ? k - 1 : k - n) * inc); };
            for (i64 i = 1; i <= n; ++i) {
              double s = 0;
              for (i64 k = 1; k <= n; ++k) {
                bool in = u == 'u' ? (t == 'n' ? k >= i : k <= i) : (t == 'n' ? k <= i : k >= i);
                if (!in) continue;
                T e = t == 'n' ? ac[size_t((i - 1) + (k - 1) * lda)] : ac[size_t((k - 1) + (i - 1) * lda)];
                s += (i == k && d == 'u' ? 1.0 : std::abs(wide(e))) * std::abs(wide(x0[at(k)]));
              }
              ASSERT_LE(std::abs(wide(x[at(i)]) - wide(xr[at(i)])), 4 * n * eps * s)
                  << letter<T> << u << t << d << " n=" << n << " inc=" << inc;
            }
            if (letter<T> == 'd' && t == 'n' && u == 'u')
              ASSERT_EQ(std::memcmp(x.data(), xr.data(), x.size() * sizeof(T)), 0)
                  << u << d << " n=" << n << " inc=" << inc;
            // The core's threaded multiply: one band is the driver's own walk; more bands, each
            // on its own thread reading the core's copy of x, agree to rounding.
            auto run_slices = [&](int bands, std::vector<T>& out) {
              vek_thr_set_num_threads(bands);
              threaded<T>()(&u, &t, &d, &n, a.data(), &lda, out.data(), &inc);
              vek_thr_set_num_threads(0);
            };
            std::vector<T> one = x0;
            run_slices(1, one);
            ASSERT_EQ(std::memcmp(one.data(), x.data(), x.size() * sizeof(T)), 0)
                << letter<T> << u << t << d << " n=" << n << " inc=" << inc;
            std::vector<T> many = x0;
            // Sentinels in the gaps of a strided x.
            for (size_t i = 0; i < many.size(); ++i)
              if (std::abs(inc) > 1 && i % size_t(std::abs(inc)) != 0) many[i] = nan_value<T>();
            run_slices(2 + int(std::abs(rng.uniform()) * 7), many);
            for (i64 i = 1; i <= n; ++i)
              ASSERT_LE(std::abs(wide(many[at(i)]) - wide(x[at(i)])), 8 * n * eps * (1 + std::abs(wide(x[at(i)]))))
                  << letter<T> << u << t << d << " n=" << n;
            for (size_t i = 0; i < many.size(); ++i)
              if (std::abs(inc) > 1 && i % size_t(std::abs(inc)) != 0) ASSERT_TRUE(std::isnan(wide(many[i]).real()));
          }
}
TEST(TrmvDrivers, DoubleAndItsSlices) { drivers<double>(); }
TEST(TrmvDrivers, SingleAndItsSlices) { drivers<float>(); }
TEST(TrmvDrivers, SingleComplexAndItsSlices) { drivers<vek_complex8>(); }
TEST(TrmvDrivers, DoubleComplexAndItsSlices) { drivers<vek_complex16>(); }

// A slice whose width runs past the panel computes the slice of width n: the same bits, and no
// access outside x, x_copy and A.
template <class T>
void slice_wider_than_panel() {
  vt::Rng rng(64);
  auto* body = slice<T>();
  const i64 n = 10, lda = n + 1;
  for (i64 sw : {n + 1, i64{64}, i64{1000}})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't', 'c'})
        for (char d : {'n', 'u'})
          for (i64 inc : {1, -2})
            for (vt::page_side side : vt::page_sides) {
              SCOPED_TRACE(testing::Message() << letter<T> << u << t << d << " sw=" << sw << " inc=" << inc
                                              << (side == vt::page_side::end ? " end" : " start"));
              vt::Guarded<T> a(size_t(lda * n), 0);
              fill_triangle(a, n, lda, u == 'u', d == 'u', rng);
              const size_t span = size_t(1 + (n - 1) * std::abs(inc));
              std::vector<T> x0(span), copy(static_cast<size_t>(n));
              for (auto& v : x0) v = rand_value<T>(rng);
              for (i64 k = 0; k < n; ++k) copy[size_t(k)] = x0[size_t(inc > 0 ? k * inc : (k - n + 1) * inc)];
              std::vector<T> want = x0;
              body(&u, &t, &d, &n, a.data(), &lda, want.data(), &inc, &n, copy.data());
              vt::PageGuarded<T> x(span, side), xc(size_t(n), side);
              ASSERT_TRUE(x && xc);
              x.assign(x0);
              xc.assign(copy);
              {
                vt::ReadFence<T> fence(a);
                body(&u, &t, &d, &n, a.data(), &lda, x.data(), &inc, &sw, xc.data());
              }
              for (size_t p = 0; p < span; ++p) ASSERT_BITEQ(x[p], want[p]) << "at " << p;
              EXPECT_TRUE(x.canaries_intact());
              EXPECT_TRUE(xc.canaries_intact());
              EXPECT_TRUE(a.canaries_intact());
            }
}
TEST(TrmvEdges, SliceWiderThanThePanelEndsAtN) {
  slice_wider_than_panel<float>();
  slice_wider_than_panel<double>();
  slice_wider_than_panel<vek_complex8>();
  slice_wider_than_panel<vek_complex16>();
}

TEST(TrmvIdentities, MultiplyThenSolveReturnsX) {
  vt::Rng rng(8);
  const i64 n = 70, lda = 72;
  for (char u : {'u', 'l'})
    for (char t : {'n', 't'})
      for (i64 inc : {1, -2}) {
        vt::Guarded<double> a(size_t(lda * n), 0);
        fill_triangle(a, n, lda, u == 'u', false, rng);
        for (i64 i = 0; i < n; ++i) vek::store(a.data(), i + i * lda, 4.0 + rng.uniform());
        std::vector<double> x0(static_cast<size_t>(1 + (n - 1) * 2)), x;
        for (auto& v : x0) v = rng.uniform();
        x = x0;
        driver<double>()(&u, &t, "n", &n, a.data(), &lda, x.data(), &inc);
        vt::fn<driver_fn<double>>("vek_blas_qj_xdtrsv")(&u, &t, "n", &n, a.data(), &lda, x.data(), &inc);
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], x0[i], 1e-12);
      }
}

TEST(TrmvIdentities, DoubleComplexNegativeIncrementIsTheReversedVector) {
  vt::Rng rng(9);
  for (i64 n : {1, 5, 6, 7, 8, 13})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't', 'c'}) {
        const i64 lda = n + 1;
        vt::Guarded<vek_complex16> a(size_t(lda * n), 0);
        fill_triangle(a, n, lda, u == 'u', false, rng);
        std::vector<vek_complex16> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (i64 i = 0; i < n; ++i) x[size_t(i)] = rand_value<vek_complex16>(rng);
        for (i64 i = 0; i < n; ++i) y[size_t(n - 1 - i)] = x[size_t(i)];
        i64 p = 1, m = -1;
        kernel<vek_complex16>()(&u, &t, "n", &n, a.data(), &lda, x.data(), &p, 1, 1, 1);
        kernel<vek_complex16>()(&u, &t, "n", &n, a.data(), &lda, y.data(), &m, 1, 1, 1);
        for (i64 i = 0; i < n; ++i)
          ASSERT_EQ(std::memcmp(&x[size_t(i)], &y[size_t(n - 1 - i)], sizeof(vek_complex16)), 0);
      }
}

TEST(TrmvEdges, ZeroOrderNaNsAndZeroSteps) {
  i64 n = 0, lda = 1, inc = 1;
  kernel<double>()("u", "n", "n", &n, nullptr, &lda, nullptr, &inc, 1, 1, 1);
  kernel<vek_complex8>()("l", "c", "u", &n, nullptr, &lda, nullptr, &inc, 1, 1, 1);
  driver<float>()("u", "t", "n", &n, nullptr, &lda, nullptr, &inc);
  driver<vek_complex16>()("l", "n", "u", &n, nullptr, &lda, nullptr, &inc);
  slice<double>()("u", "n", "n", &n, nullptr, &lda, nullptr, &inc, &n, nullptr);
  // x_1 = 0 with an infinity below it: NaN (the reference would skip the zero).
  n = 2;
  lda = 2;
  double a[4] = {1, INFINITY, NAN, 1};
  double x[2] = {0, 1};
  kernel<double>()("l", "n", "n", &n, a, &lda, x, &inc, 1, 1, 1);
  EXPECT_EQ(x[0], 0);
  EXPECT_TRUE(std::isnan(x[1]));
  // A unit diagonal of NaN and a NaN other triangle change nothing.
  double b[4] = {NAN, 2, NAN, NAN};
  double y[2] = {1, 1};
  kernel<double>()("l", "t", "u", &n, b, &lda, y, &inc, 1, 1, 1);
  EXPECT_EQ(y[0], 3);
  EXPECT_EQ(y[1], 1);
  vek_complex16 c[4] = {{NAN, NAN}, {2, 0}, {NAN, NAN}, {NAN, NAN}};
  vek_complex16 z[2] = {{1, 0}, {1, 0}};
  kernel<vek_complex16>()("l", "n", "u", &n, c, &lda, z, &inc, 1, 1, 1);
  EXPECT_EQ(z[0].re, 1);
  EXPECT_EQ(z[1].re, 3);
}

}  // namespace
