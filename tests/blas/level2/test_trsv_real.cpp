// Real triangular solve: the sixteen kernels of one diagonal block and the two blocked drivers.
//
//   - every kernel bit for bit against a scalar model of its order of subtractions (pairs with
//     their U/V/W accumulators and peels, the odd row, the strided eight sums), with A and x at
//     every offset within 16 bytes (and element-misaligned ones), increments 1, -1, 2, -3, sizes
//     across the vector steps; nothing outside x's own elements written (canaries, strided gaps);
//   - the column-form kernels bit for bit against the reference BLAS (no zero in x), and the
//     blocked lower no-transpose double driver too, since the library's dgemv N adds the columns
//     of a row one at a time in ascending order;
//   - both drivers against the reference by backward error, every uplo/trans/diag in lower case,
//     increments 1, -1, 2, -3, lda > n, sizes around the block of 32;
//   - the drivers' schedules through the recorded core gemv calls (n = 33; n = 40, incx = -1);
//   - edge cases: n = 0, unit diagonal and other triangle holding NaN, zero pivots, a double x at
//     a 4-byte address.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level2/trsv_family.hpp"
#include "common/unaligned.hpp"
#include "oracles/oracles.hpp"
#include "vek/blas2.h"
#include "vek_test.hpp"

namespace {

using vt::i64;
using vek::trsv::member;
using vek::trsv::x_convention;

template <class R>
using kernel_fn = void(const i64*, const R*, const i64*, R*, const i64*);
template <class R>
using driver_fn = void(const char*, const char*, const char*, const i64*, const R*, const i64*, R*, const i64*);
template <class R>
using ref_fn = void(const char*, const char*, const char*, const i64*, const R*, const i64*, R*, const i64*, size_t,
                    size_t, size_t);

template <class R>
constexpr char tl = sizeof(R) == 8 ? 'd' : 's';

template <class R>
kernel_fn<R>* kernel(const member& m) {
  std::string name = std::string("vek_blas_qj_") + tl<R> + "trsv_" + m.uplo + m.op + m.diag;
  return vt::fn<kernel_fn<R>>(name.c_str());
}
template <class R>
driver_fn<R>* driver() {
  return vt::fn<driver_fn<R>>(sizeof(R) == 8 ? "vek_blas_qj_xdtrsv" : "vek_blas_qj_strsv");
}
template <class R>
ref_fn<R>* reference() {
  return oracle::get<ref_fn<R>>(oracle::lib::ref64, sizeof(R) == 8 ? "dtrsv_" : "strsv_");
}

std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Peel to a 16-byte boundary, -1 when the address is not a multiple of the element size.
template <class R>
i64 peel(std::uintptr_t a) {
  if (a % sizeof(R) != 0) return -1;
  return i64((16 - a % 16) % 16 / sizeof(R));
}

// A well-conditioned triangle: off-diagonal elements in [-1, 1] / n, diagonal in [1, 2] with a
// random sign; the other triangle (and, for unit kernels, the diagonal) filled with poison.
template <class R>
void fill_triangle(vt::Guarded<R>& a, i64 n, i64 lda, bool upper, bool unit, vt::Rng& rng, R poison) {
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < lda; ++i) {
      R v = poison;
      if (i < n && (upper ? i < j : i > j)) v = R(rng.uniform(-1, 1) / double(n));
      if (i == j) v = unit ? poison : R((rng.uniform() < 0 ? -1 : 1) * rng.uniform(1, 2));
      vek::store(a.data(), i + j * lda, v);
    }
}

// ---- the scalar model of the kernels ----

template <class R>
struct model {
  i64 n, lda, inc;
  const R* a;     // the kernel's A
  R* x1;          // address of x_1 in the kernel's array
  bool non_unit;
  R A(i64 i, i64 j) const { return vek::load(a, (i - 1) + (j - 1) * lda); }
  const R* pA(i64 i, i64 j) const { return a + (i - 1) + (j - 1) * lda; }
  R X(i64 k) const { return vek::load(x1, (k - 1) * inc); }
  void setX(i64 k, R v) { vek::store(x1, (k - 1) * inc, v); }
  const R* pX(i64 k) const { return x1 + (k - 1) * inc; }
  R div(R t, i64 j) const { return non_unit ? t / A(j, j) : t; }

  static R total(const R* l) {
    if (sizeof(R) == 8) return l[0] + l[1];
    return (l[0] + l[2]) + (l[1] + l[3]);
  }
  static constexpr int L = 16 / sizeof(R);

  // t minus the products over walk indices ks (in walk order), row index col, by the odd-row or
  // strided-double scheme: groups of 8 into 8/L accumulators of L lanes, the first holding t.
  R grouped(R t, const std::vector<std::pair<R, R>>& pr, i64 p) const {
    i64 c = i64(pr.size()), w = 0;
    for (; w < p; ++w) t = t - pr[w].first * pr[w].second;
    i64 end = p + (c - p) / 8 * 8;
    R acc[4][4] = {};
    acc[0][0] = t;
    for (; w < end; w += 8)
      for (int e = 0; e < 8; ++e) acc[e / L][e % L] = acc[e / L][e % L] - pr[w + e].first * pr[w + e].second;
    R s[4];
    if (L == 2) {
      for (int l = 0; l < 2; ++l) s[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
    } else {
      for (int l = 0; l < 4; ++l) s[l] = acc[0][l] + acc[1][l];
    }
    t = total(s);
    for (; w < c; ++w) t = t - pr[w].first * pr[w].second;
    return t;
  }
  R one_by_one(R t, const std::vector<std::pair<R, R>>& pr) const {
    for (auto& q : pr) t = t - q.first * q.second;
    return t;
  }

  void run(bool upper, bool transposed) {
    if (n <= 0) return;
    if (!transposed) {
      if (!upper) {
        for (i64 j = 1; j <= n; ++j) {
          R xj = div(X(j), j);
          setX(j, xj);
          for (i64 i = j + 1; i <= n; ++i) setX(i, X(i) - xj * A(i, j));
        }
      } else {
        for (i64 j = n; j >= 1; --j) {
          R xj = div(X(j), j);
          setX(j, xj);
          for (i64 i = 1; i < j; ++i) setX(i, X(i) - xj * A(i, j));
        }
      }
      return;
    }
    // Walk of the solved unknowns for row i: ut ascending from 1, lt descending from n.
    auto terms = [&](i64 row, i64 c, bool asc) {
      std::vector<std::pair<R, R>> pr;
      for (i64 w = 0; w < c; ++w) {
        i64 k = asc ? 1 + w : n - w;
        pr.push_back({A(k, row), X(k)});
      }
      return pr;
    };
    if (inc != 1) {
      for (i64 s = 0; s < n; ++s) {
        i64 i = upper ? 1 + s : n - s;
        i64 c = upper ? i - 1 : n - i;
        auto pr = terms(i, c, upper);
        R t = X(i);
        if (L == 2) {
          i64 p = upper ? peel<R>(addr(pA(1, i))) : 0;
          t = (c >= 8 && p >= 0 && c >= p + 8) ? grouped(t, pr, p) : one_by_one(t, pr);
        } else {
          R S[8] = {t, 0, 0, 0, 0, 0, 0, 0};
          i64 g = c / 8 * 8;
          for (i64 w = 0; w < g; ++w) S[w % 8] = S[w % 8] - pr[w].first * pr[w].second;
          t = S[0];
          for (int m = 1; m < 8; ++m) t = t + S[m];
          for (i64 w = c - 1; w >= g; --w) t = t - pr[w].first * pr[w].second;
        }
        setX(i, div(t, i));
      }
      return;
    }
    // Contiguous: pairs, then the odd row.
    i64 pairs = n / 2;
    for (i64 q = 0; q < pairs; ++q) {
      i64 P = upper ? 1 + 2 * q : n - 2 * q, Q = upper ? P + 1 : P - 1;
      i64 c = 2 * q;
      auto pp = terms(P, c, upper), pq = terms(Q, c, upper);
      R tp = X(P), tq = X(Q);
      if (L == 4 && !upper) {
        R bp = 0, bq = 0;
        for (i64 w = 0; w < c; w += 2) {
          tp = tp - pp[w].first * pp[w].second;
          tq = tq - pq[w].first * pq[w].second;
          bp = bp - pp[w + 1].first * pp[w + 1].second;
          bq = bq - pq[w + 1].first * pq[w + 1].second;
        }
        tp = tp + bp;
        tq = tq + bq;
      } else {
        i64 p = upper ? peel<R>(addr(pA(1, Q))) : 0;
        if (c >= 8 && p >= 0 && c >= p + 8) {
          i64 w = 0;
          for (; w < p; ++w) {
            tp = tp - pp[w].first * pp[w].second;
            tq = tq - pq[w].first * pq[w].second;
          }
          i64 end = p + (c - p) / 8 * 8;
          R U[4] = {tp}, V[4] = {}, W[4] = {tq};
          for (; w < end; w += 8)
            for (int e = 0; e < 8; ++e) {
              int lane = e % L;
              bool to_u = L == 2 ? (e / 2) % 2 == 0 : e < 4;
              R& acc = to_u ? U[lane] : V[lane];
              acc = acc - pp[w + e].first * pp[w + e].second;
              W[lane] = W[lane] - pq[w + e].first * pq[w + e].second;
            }
          R s[4];
          for (int l = 0; l < L; ++l) s[l] = U[l] + V[l];
          tp = total(s);
          tq = total(W);
          for (; w < c; ++w) {
            tp = tp - pp[w].first * pp[w].second;
            tq = tq - pq[w].first * pq[w].second;
          }
        } else {
          tp = one_by_one(tp, pp);
          tq = one_by_one(tq, pq);
        }
      }
      R xp = div(tp, P);
      tq = tq - A(P, Q) * xp;
      R xq = div(tq, Q);
      setX(P, xp);
      setX(Q, xq);
    }
    if (n % 2 == 1) {
      i64 row = upper ? n : 1;
      std::vector<std::pair<R, R>> pr;
      for (i64 k = upper ? 1 : 2; k <= (upper ? n - 1 : n); ++k) pr.push_back({A(k, row), X(k)});
      i64 c = n - 1;
      i64 p = peel<R>(addr(pX(upper ? 1 : 2)));
      R t = X(row);
      t = (c >= 8 && p >= 0 && c >= p + 8) ? grouped(t, pr, p) : one_by_one(t, pr);
      setX(row, div(t, row));
    }
  }
};

// Index of x_k in the kernel's array (relative to the address handed over).
i64 handed_index(x_convention conv, i64 n, i64 inc, i64 k) {
  return (conv == x_convention::strided && inc < 0 ? (k - n) : (k - 1)) * inc;
}

template <class R>
void check_kernels() {
  vt::Rng rng(7 + sizeof(R));
  const i64 sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 24, 31, 32, 33};
  const i64 incs[] = {1, -1, 2, -3};
  int runs = 0;
  for (const member& m : vek::trsv::real_members) {
    auto* k = kernel<R>(m);
    const bool upper = m.u == vek::opt::uplo::upper, trans = m.o != vek::opt::trans::n,
               unit = m.d == vek::opt::diag::unit;
    for (i64 n : sizes)
      for (i64 inc : incs)
        for (size_t aoff = 0; aoff < 16; aoff += (inc == 1 ? sizeof(R) : 8))
          for (size_t xoff : {size_t(0), sizeof(R), size_t(8), size_t(12), size_t(2)}) {
            if (xoff == 2 && aoff != 0) continue;  // element-misaligned x: one case per size
            const i64 lda = n + 3;
            const i64 an = std::max<i64>(lda * n, 1);
            vt::Guarded<R> a(size_t(an), aoff + (xoff == 2 ? 4 : 0));
            fill_triangle(a, n, lda, upper, unit, rng, R(NAN));
            const i64 span = n == 0 ? 1 : 1 + (n - 1) * std::abs(inc);
            vt::Guarded<R> x(size_t(span), xoff), xm(size_t(span), xoff);
            for (i64 i = 0; i < span; ++i) vek::store(x.data(), i, R(rng.uniform(-1, 1)));
            std::memcpy(xm.data(), x.data(), size_t(span) * sizeof(R));
            R* handed = x.data();
            R* handed_m = xm.data();
            if (inc < 0 && m.conv == x_convention::first_element) {
              handed += (n - 1) * -inc;
              handed_m += (n - 1) * -inc;
            }
            R* x1m = handed_m + handed_index(m.conv, n, inc, 1);
            model<R> md{n, lda, inc, a.data(), x1m, !unit};
            md.run(upper, trans);
            k(&n, a.data(), &lda, handed, &inc);
            ++runs;
            for (i64 i = 0; i < span; ++i) {
              R got = vek::load(x.data(), i), want = vek::load(xm.data(), i);
              ASSERT_TRUE(vt::same_bits(got, want))
                  << m.uplo << m.op << m.diag << " n=" << n << " inc=" << inc << " aoff=" << aoff
                  << " xoff=" << xoff << " element " << i << ": " << vt::hex(got) << " vs " << vt::hex(want);
            }
            ASSERT_TRUE(x.canaries_intact());
            ASSERT_TRUE(a.canaries_intact());
          }
  }
  EXPECT_GT(runs, 1000);
}

TEST(TrsvRealKernels, DoubleMatchTheModelBitForBit) { check_kernels<double>(); }
TEST(TrsvRealKernels, SingleMatchTheModelBitForBit) { check_kernels<float>(); }

// The column-form kernels equal the reference (no zero in x, so the reference skips nothing).
template <class R>
void column_forms_match_reference() {
  vt::Rng rng(99);
  auto* ref = reference<R>();
  for (const member& m : vek::trsv::real_members) {
    if (m.o != vek::opt::trans::n) continue;
    for (i64 n : {1, 5, 8, 9, 17, 32})
      for (i64 inc : {1, -1, 3}) {
        const i64 lda = n + 2;
        vt::Guarded<R> a(size_t(lda * n), 8);
        fill_triangle(a, n, lda, m.u == vek::opt::uplo::upper, m.d == vek::opt::diag::unit, rng, R(0.25));
        const i64 span = 1 + (n - 1) * std::abs(inc);
        std::vector<R> x(static_cast<size_t>(span)), xr;
        for (auto& v : x) v = R(rng.uniform(0.5, 1.5));
        xr = x;
        R* handed = x.data() + (inc < 0 ? (n - 1) * -inc : 0);
        kernel<R>(m)(&n, a.data(), &lda, handed, &inc);
        char u = m.uplo, t = 'n', d = m.diag;
        ref(&u, &t, &d, &n, a.data(), &lda, xr.data(), &inc, 1, 1, 1);
        for (i64 i = 0; i < span; ++i) ASSERT_TRUE(vt::same_bits(x[i], xr[i])) << m.uplo << m.diag << " n=" << n;
      }
  }
}
TEST(TrsvRealKernels, ColumnFormsEqualTheReference) {
  column_forms_match_reference<double>();
  column_forms_match_reference<float>();
}

// The drivers against the reference: backward error |b - op(A) x| <= c n eps (|A||x| + |b|) per
// row; the double lower no-transpose driver bit for bit: its updates reach each row in column
// order, as in the reference, because the library's dgemv N adds a row's columns one at a time in
// ascending order. The upper no-transpose driver differs in the last bits: backward substitution
// takes the columns descending, while each update adds its block's 32 columns ascending.
template <class R>
void drivers_match_reference() {
  vt::Rng rng(2024);
  auto* drv = driver<R>();
  auto* ref = reference<R>();
  const double eps = std::numeric_limits<R>::epsilon();
  for (i64 n : {1, 2, 5, 31, 32, 33, 63, 64, 65, 100, 129})
    for (char u : {'u', 'l'})
      for (char t : {'n', 't', 'c'})
        for (char d : {'n', 'u'})
          for (i64 inc : {1, -1, 2, -3}) {
            const i64 lda = n + 5;
            vt::Guarded<R> a(size_t(lda * n), 0);
            fill_triangle(a, n, lda, u == 'u', d == 'u', rng, R(NAN));
            const i64 span = 1 + (n - 1) * std::abs(inc);
            std::vector<R> b(static_cast<size_t>(span)), x, xr;
            for (auto& v : b) v = R(rng.uniform(0.5, 1.5));
            x = b;
            xr = b;
            drv(&u, &t, &d, &n, a.data(), &lda, x.data(), &inc);
            // The reference reads the diagonal only for non-unit; give it the poison-free copy.
            std::vector<R> ac(size_t(lda * n));
            for (i64 i = 0; i < lda * n; ++i) {
              R v = vek::load(a.data(), i);
              ac[size_t(i)] = std::isnan(v) ? R(0) : v;
            }
            ref(&u, &t, &d, &n, ac.data(), &lda, xr.data(), &inc, 1, 1, 1);
            auto xi = [&](const std::vector<R>& v, i64 k) { return v[size_t((inc > 0 ? k - 1 : k - n) * inc)]; };
            auto Aij = [&](i64 i, i64 j) -> double {
              if (i == j && d == 'u') return 1;
              return ac[size_t((i - 1) + (j - 1) * lda)];
            };
            for (i64 i = 1; i <= n; ++i) {
              double r = xi(b, i), s = std::fabs(xi(b, i));
              for (i64 k = 1; k <= n; ++k) {
                bool in = u == 'u' ? (t == 'n' ? k >= i : k <= i) : (t == 'n' ? k <= i : k >= i);
                if (!in) continue;
                double e = t == 'n' ? Aij(i, k) : Aij(k, i);
                r -= e * xi(x, k);
                s += std::fabs(e * xi(x, k));
              }
              ASSERT_LE(std::fabs(r), 4 * n * eps * s) << u << t << d << " n=" << n << " inc=" << inc;
            }
            if (sizeof(R) == 8 && t == 'n' && u == 'l') {
              for (i64 i = 0; i < span; ++i)
                ASSERT_TRUE(vt::same_bits(x[i], xr[i])) << u << t << d << " n=" << n << " inc=" << inc;
            }
          }
}
TEST(TrsvRealDrivers, DoubleAgainstTheReference) { drivers_match_reference<double>(); }
TEST(TrsvRealDrivers, SingleAgainstTheReference) { drivers_match_reference<float>(); }

// The schedule of a call, read from the recorded core gemv calls: (m, n, A offset, x offset,
// y offset), offsets in elements from a and from the address given for x.
struct call {
  i64 m, n, a, x, y;
};
std::vector<call> recorded(const void* a, const void* x, size_t size) {
  std::vector<call> v;
  for (i64 i = 0; i < vek_core_test_gemv_calls(); ++i) {
    auto c = vek_core_test_gemv_call(i);
    auto off = [&](const void* p, const void* b) {
      return (i64(reinterpret_cast<std::intptr_t>(p)) - i64(reinterpret_cast<std::intptr_t>(b))) / i64(size);
    };
    v.push_back({c.m, c.n, off(c.a, a), off(c.x, x), off(c.y, x)});
  }
  return v;
}

TEST(TrsvRealDrivers, SchedulesOfTheWorkedCalls) {
  auto* drv = driver<double>();
  const i64 lda = 80;
  std::vector<double> a(size_t(lda * 80), 0.5);
  for (i64 i = 0; i < 80; ++i) a[size_t(i + i * lda)] = 2;
  auto run = [&](char u, char t, i64 n, i64 inc) {
    std::vector<double> x(size_t(1 + (n - 1) * std::abs(inc)), 1.0);
    vek_core_test_record_gemv(1);
    drv(&u, &t, "n", &n, a.data(), &lda, x.data(), &inc);
    auto v = recorded(a.data(), x.data(), sizeof(double));
    vek_core_test_record_gemv(0);
    return v;
  };
  auto A = [&](i64 i, i64 j) { return (i - 1) + (j - 1) * lda; };
  // n = 33, upper, no transpose: block 2..33, then x_1 updated (m = 1), then the order-1 block.
  auto v = run('u', 'n', 33, 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].m, 1);
  EXPECT_EQ(v[0].n, 32);
  EXPECT_EQ(v[0].a, A(1, 2));
  EXPECT_EQ(v[0].x, 1);
  EXPECT_EQ(v[0].y, 0);
  // n = 33, lower, transposed: update of x_1 from x(2..33) with m = 32.
  v = run('l', 't', 33, 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].m, 32);
  EXPECT_EQ(v[0].n, 1);
  EXPECT_EQ(v[0].a, A(2, 1));
  EXPECT_EQ(v[0].x, 1);
  EXPECT_EQ(v[0].y, 0);
  // n = 32, lower, no transpose: one update with m = 0, its y one element past x.
  v = run('l', 'n', 32, 1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].m, 0);
  EXPECT_EQ(v[0].y, 32);
  // n = 40, incx = -1, upper, no transpose: kernel on rows 9..40; update with x at x[0] and y at
  // x[32].
  v = run('u', 'n', 40, -1);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].m, 8);
  EXPECT_EQ(v[0].x, 0);
  EXPECT_EQ(v[0].y, 32);
  EXPECT_EQ(v[0].a, A(1, 9));
  // The transposed schedules make no update for n <= 32.
  EXPECT_TRUE(run('u', 't', 32, 1).empty());
  // The letter reaches the core as the caller gave it.
  vek_core_test_record_gemv(1);
  i64 n = 40, inc = 1;
  std::vector<double> x(40, 1.0);
  drv("u", "c", "u", &n, a.data(), &lda, x.data(), &inc);
  ASSERT_EQ(vek_core_test_gemv_calls(), 1);
  EXPECT_EQ(vek_core_test_gemv_call(0).trans, 'c');
  vek_core_test_record_gemv(0);
}

TEST(TrsvRealEdges, ZeroOrderReadsNothing) {
  i64 n = 0, lda = 1, inc = 1;
  for (const member& m : vek::trsv::real_members) {
    kernel<double>(m)(&n, nullptr, &lda, nullptr, &inc);
    kernel<float>(m)(&n, nullptr, &lda, nullptr, &inc);
  }
  vek_core_test_record_gemv(1);
  driver<double>()("u", "n", "n", &n, nullptr, &lda, nullptr, &inc);
  driver<float>()("l", "t", "u", &n, nullptr, &lda, nullptr, &inc);
  EXPECT_EQ(vek_core_test_gemv_calls(), 0);
  vek_core_test_record_gemv(0);
}

TEST(TrsvRealEdges, ZeroPivotAndNaNOutsideTheTriangle) {
  auto* lnn = vt::fn<kernel_fn<double>>("vek_blas_qj_dtrsv_lnn");
  auto* lnu = vt::fn<kernel_fn<double>>("vek_blas_qj_dtrsv_lnu");
  // A zero pivot: x/0 is an infinity, 0/0 a NaN, and it spreads.
  i64 n = 2, lda = 2, inc = 1;
  double a[4] = {0, 1, NAN, 1};  // lower: A(1,1) = 0, A(2,1) = 1, A(2,2) = 1; A(1,2) NaN unused
  double x[2] = {1, 1};
  lnn(&n, a, &lda, x, &inc);
  EXPECT_TRUE(std::isinf(x[0]));
  EXPECT_TRUE(std::isinf(x[1]));
  double z[2] = {0, 1};
  lnn(&n, a, &lda, z, &inc);
  EXPECT_TRUE(std::isnan(z[0]));
  // A unit kernel never reads the diagonal: NaN there changes nothing.
  double au[4] = {NAN, 0.5, NAN, NAN};
  double y[2] = {1, 1};
  lnu(&n, au, &lda, y, &inc);
  EXPECT_EQ(y[0], 1);
  EXPECT_EQ(y[1], 0.5);
  // x_j = 0 is not skipped: 0 * Inf below it makes NaN (the reference would skip the column).
  double ai[4] = {1, INFINITY, 0, 1};
  double w[2] = {0, 1};
  lnn(&n, ai, &lda, w, &inc);
  EXPECT_EQ(w[0], 0);
  EXPECT_TRUE(std::isnan(w[1]));
}

TEST(TrsvRealEdges, DoubleAtAFourByteAddress) {
  vt::Rng rng(5);
  for (const member& m : vek::trsv::real_members)
    for (i64 inc : {1, -2}) {
      const i64 n = 21, lda = 23;
      vt::Guarded<double> a(size_t(lda * n), 4), x(size_t(1 + (n - 1) * 2), 4), xm(size_t(1 + (n - 1) * 2), 4);
      fill_triangle(a, n, lda, m.u == vek::opt::uplo::upper, m.d == vek::opt::diag::unit, rng, double(NAN));
      for (size_t i = 0; i < x.size(); ++i) vek::store(x.data(), i64(i), rng.uniform());
      std::memcpy(xm.data(), x.data(), x.size() * sizeof(double));
      double* h = x.data() + (inc < 0 && m.conv == x_convention::first_element ? (n - 1) * 2 : 0);
      double* hm = xm.data() + (inc < 0 && m.conv == x_convention::first_element ? (n - 1) * 2 : 0);
      model<double> md{n, lda, inc, a.data(), hm + handed_index(m.conv, n, inc, 1), m.d == vek::opt::diag::non_unit};
      md.run(m.u == vek::opt::uplo::upper, m.o != vek::opt::trans::n);
      kernel<double>(m)(&n, a.data(), &lda, h, &inc);
      EXPECT_EQ(std::memcmp(x.data(), xm.data(), x.size() * sizeof(double)), 0);
      EXPECT_TRUE(x.canaries_intact());
    }
}

}  // namespace
