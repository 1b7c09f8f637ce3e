// Solves with tridiagonal factors (gtts2 on ?GTTRF factors, ptts2 on ?PTTRF factors): the
// division paths bit for bit against reference LAPACK (real members) or to a bound (complex), the
// scratch path with its groups of four bit for bit against a scalar model of its order, the
// scratch rule through the core's allocator controls, and the edge cases.
#include <cmath>
#include <limits>
#include <vector>

#include "lapack_models.hpp"
#include "lapack_oracle.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;

template <class T>
using gtts2_fn = void(const i64*, const i64*, const i64*, const T*, const T*, const T*, const T*, const i64*, T*,
                      const i64*);
template <class T>
using gttrf_fn = void(const i64*, T*, T*, T*, T*, i64*, i64*);
// D is real even when the matrix is complex; only the off-diagonal E has type T.
template <class T>
using pttrf_fn = void(const i64*, R_of<T>*, T*, i64*);
template <class T>
using ptts2_real_fn = void(const i64*, const i64*, const T*, const T*, T*, const i64*);
// The complex routine takes IUPLO in front, because E may be the upper or the lower factor and the
// conjugate moves with it. The real routine has no such argument.
template <class T>
using ptts2_cplx_fn = void(const i64*, const i64*, const i64*, const R_of<T>*, const T*, T*, const i64*);

template <class T>
std::string name(const char* stem) {
  return std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + stem;
}

// ---- model arithmetic ----
template <class T>
T m_div_real(T a, R_of<T> s) {
  // Each part is divided by s directly. Multiplying by 1/s would round twice and miss the division
  // path's bits.
  if constexpr (vt::is_complex<T>)
    return T{a.re / s, a.im / s};
  else
    return a / s;
}
// Unscaled quotient in W (double for single complex, long double for double complex), rounded once.
template <class W, class C>
C m_quot(C x, C d) {
  // volatile makes every named intermediate a stored W value. Example: 1 / i has den = 1, re =
  // (1*0 + 0*1)/1 = 0 and im = (0*0 - 1*1)/1 = -1.
  volatile W dr = d.re, di = d.im, xr = x.re, xi = x.im;
  volatile W den = dr * dr + di * di;
  volatile W re = (xr * dr + xi * di) / den, im = (xi * dr - xr * di) / den;
  return C{static_cast<decltype(x.re)>(re), static_cast<decltype(x.re)>(im)};
}
// Complex quotients go through the next wider type, so squaring the divisor does not overflow
// where the element type would; real types use the plain division.
template <class T>
T m_divide(T x, T d) {
  if constexpr (std::is_same_v<T, vek_complex8>)
    return m_quot<double>(x, d);
  else if constexpr (std::is_same_v<T, vek_complex16>)
    return m_quot<long double>(x, d);
  else
    return x / d;
}
vek_complex16 w(vek_complex8 x) { return {x.re, x.im}; }
// Narrowing rounds each part once, after the whole expression has been evaluated in double.
vek_complex8 nr(vek_complex16 x) { return {float(x.re), float(x.im)}; }

// The reciprocals of the scratch path.
template <class T>
auto m_recip(T d) {
  // A complex reciprocal is kept in double complex for both complex types, so a table entry takes
  // 16 bytes even for single complex. Real reciprocals stay in T.
  if constexpr (vt::is_complex<T>) {
    const vek_complex16 dd{d.re, d.im};
    return m_quot<long double>(vek_complex16{1, 0}, dd);
  } else {
    return T(1) / d;
  }
}

// One column of gtts2. recip: multiply by r (null: divide); row1_divides, wide_swap as in the
// kernel's contract.
template <class T, class RT>
void model_gt_column(i64 itrans, i64 n, const T* dl, const T* d, const T* du, const T* du2, const i64* ipiv, T* b,
                     const RT* r, bool row1_divides, bool wide_swap) {
  // ITRANS 0 is the plain solve and 1 the transposed one; any other value, such as 2, -1 or 7,
  // means conjugate transposed, which differs from 1 only for complex types.
  const bool cj = vt::is_complex<T> && itrans != 0 && itrans != 1;
  // Finishes a row by its diagonal. The division conjugates d here, while r was already built from
  // the conjugated d and is used as it stands. Single complex multiplies in double and rounds
  // once.
  auto rm = [&](T x, i64 i, bool divide) -> T {
    if (!r || divide) return m_divide(x, model::conj(d[i], cj));
    if constexpr (std::is_same_v<T, vek_complex8>)
      return nr(model::mul(w(x), r[i]));
    else
      return model::mul(x, T(r[i]));
  };
  // The plain solve applies L with its interchanges from the top, then solves with U from the
  // bottom. It needs n >= 1, since the last row is touched without a check.
  if (itrans == 0) {
    for (i64 i = 0; i + 1 < n; ++i) {
      // ipiv is 1-based, so i + 1 means row i stayed in place. With dl = 0.5 and b = (2, 3) that
      // gives b = (2, 2); with an interchange it gives b = (3, 2 - 0.5*3) = (3, 0.5).
      if (ipiv[i] == i + 1)
        b[i + 1] = model::sub(b[i + 1], model::mul(dl[i], b[i]));
      else {
        T t = b[i];
        b[i] = b[i + 1];
        b[i + 1] = model::sub(t, model::mul(dl[i], b[i]));
      }
    }
    b[n - 1] = rm(b[n - 1], n - 1, false);
    // The second last row has no du2 term, and it is the one row that may divide although a
    // reciprocal table is present.
    if (n > 1) b[n - 2] = rm(model::sub(b[n - 2], model::mul(du[n - 2], b[n - 1])), n - 2, row1_divides);
    // The du product is subtracted before the du2 product; the swapped order could round
    // differently.
    for (i64 i = n - 3; i >= 0; --i)
      b[i] = rm(model::sub(model::sub(b[i], model::mul(du[i], b[i + 1])), model::mul(du2[i], b[i + 2])), i, false);
    return;
  }
  // The transposed solve reverses the factors: first the transposed U from the top, then the
  // transposed L from the bottom.
  b[0] = rm(b[0], 0, false);
  if (n > 1) b[1] = rm(model::sub(b[1], model::mul(model::conj(du[0], cj), b[0])), 1, false);
  for (i64 i = 2; i < n; ++i)
    b[i] = rm(model::sub(model::sub(b[i], model::mul(model::conj(du[i - 1], cj), b[i - 1])),
                         model::mul(model::conj(du2[i - 2], cj), b[i - 2])),
              i, false);
  // Going upwards undoes the interchanges in the reverse of the order in which the factorization
  // made them.
  for (i64 i = n - 2; i >= 0; --i) {
    const T l = model::conj(dl[i], cj);
    if (ipiv[i] == i + 1)
      b[i] = model::sub(b[i], model::mul(l, b[i + 1]));
    else {
      T t = b[i + 1];
      if constexpr (std::is_same_v<T, vek_complex8>) {
        // In grouped columns an interchanged row of single complex is computed in double and
        // rounded once; in single columns the product and the difference each round to float.
        if (wide_swap)
          b[i + 1] = nr(model::sub(w(b[i]), model::mul(w(l), w(t))));
        else
          b[i + 1] = model::sub(b[i], model::mul(l, t));
      } else {
        b[i + 1] = model::sub(b[i], model::mul(l, t));
      }
      // b[i] is overwritten last, because the line for b[i + 1] still needs its old value.
      b[i] = t;
    }
  }
}

template <class T>
void model_gtts2(i64 itrans, i64 n, i64 nrhs, const T* dl, const T* d, const T* du, const T* du2, const i64* ipiv, T* b,
                 i64 ldb, bool scratch) {
  using RT = decltype(m_recip(T{}));
  std::vector<RT> r(n);
  const bool cj = vt::is_complex<T> && itrans != 0 && itrans != 1;
  // The conjugate is taken before the reciprocal, so the table fits the chosen ITRANS and the
  // column model must not conjugate it again.
  for (i64 i = 0; i < n; ++i) r[i] = m_recip(model::conj(d[i], cj));
  // With scratch and nrhs = 9 there are two groups: columns 0 to 7 are grouped and column 8 is
  // single. Without scratch every column counts as single and divides.
  const i64 groups = scratch ? nrhs / 4 : 0;
  for (i64 j = 0; j < nrhs; ++j) {
    const bool single = j >= 4 * groups;
    model_gt_column(itrans, n, dl, d, du, du2, ipiv, b + j * ldb, scratch ? r.data() : nullptr,
                    single && vt::is_complex<T>, !single);
  }
}

template <class T>
struct gt_system {
  i64 n;
  std::vector<T> dl, d, du, du2;
  std::vector<i64> ipiv;
};

// Random factors from the reference ?GTTRF of a random (not dominant: it pivots) matrix.
template <class T>
gt_system<T> factored(i64 n, uint64_t seed) {
  // Lengths of at least 1 keep every array non-empty for n = 1 and n = 2, where DL, DU or DU2 have
  // no elements.
  gt_system<T> s{n,
                 std::vector<T>(std::max<i64>(n - 1, 1)),
                 std::vector<T>(std::max<i64>(n, 1)),
                 std::vector<T>(std::max<i64>(n - 1, 1)),
                 std::vector<T>(std::max<i64>(n - 2, 1)),
                 std::vector<i64>(std::max<i64>(n, 1))};
  vt::Rng rng(seed);
  rng.fill(s.dl.data(), s.dl.size(), -2, 2);
  rng.fill(s.d.data(), s.d.size(), -2, 2);
  rng.fill(s.du.data(), s.du.size(), -2, 2);
  i64 info = 0;
  // The factorization overwrites dl, d and du in place and fills du2 and ipiv, so s holds factors
  // afterwards, not the matrix.
  lapack_oracle::get<T, gttrf_fn<T>>("gttrf")(&n, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(),
                                              &info);
  return s;
}

template <class T>
class Tridiagonal : public ::testing::Test {};
using Types = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(Tridiagonal, Types);

// gtts2: the model bit for bit on both paths, every ITRANS, NRHS 1 to 9, the scratch rule (only
// with four or more columns, 128-byte aligned, the size of the table, released), and reference
// LAPACK: bit for bit on the real division path, to a bound otherwise.
TYPED_TEST(Tridiagonal, Gtts2) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = vt::fn<gtts2_fn<T>>(name<T>("gtts2").c_str());
  auto* ref = lapack_oracle::get<T, gtts2_fn<T>>("gtts2");
  const size_t recip_bytes = vt::is_complex<T> ? 16 : sizeof(T);
  for (i64 n : {1, 2, 3, 4, 7, 30}) {
    auto s = factored<T>(n, 100 + n);
    for (i64 itrans : {0, 1, 2, -1, 7}) {
      for (i64 nrhs : {1, 2, 3, 4, 5, 8, 9}) {
        for (bool refuse : {false, true}) {
          // Below four columns no scratch is requested, so there is nothing to refuse.
          if (refuse && nrhs < 4) continue;
          const i64 ldb = n + 2;
          std::vector<T> b0(ldb * nrhs);
          vt::Rng(n * 13 + nrhs).fill(b0.data(), b0.size(), -3, 3);
          vt::Guarded<T> b(b0.size(), 16);
          b.assign(b0);
          vt::NoLeakedBlocks leaks;
          // The counter is cumulative; before + 1 is the number of the request this call makes,
          // and its size and alignment are looked up by it below.
          const int64_t before = vek_core_test_allocations();
          // A refused request is still counted, so the expected number of calls is the same with
          // and without refusal.
          if (refuse) vek_core_test_fail_allocation(1, 0);
          f(&itrans, &n, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(), b.data(), &ldb);
          // The failure control is reset right after the call, so it cannot reach a later request.
          vek_core_test_fail_allocation(0, 0);
          const int64_t calls = vek_core_test_allocations() - before;
          ASSERT_EQ(calls, nrhs >= 4 ? 1 : 0);
          if (calls == 1) {
            EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), int64_t(n * recip_bytes));
            EXPECT_EQ(vek_core_test_allocation_alignment(before + 1), 128);
          }
          // When the request is refused the kernel has to solve every column by division and still
          // return a full result.
          const bool scratch = nrhs >= 4 && !refuse;
          std::vector<T> want = b0;
          model_gtts2(itrans, n, nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(), want.data(),
                      ldb, scratch);
          const auto got = b.values();
          EXPECT_TRUE(model::same(got, want))
              << "n=" << n << " itrans=" << itrans << " nrhs=" << nrhs << " refuse=" << refuse;
          EXPECT_TRUE(b.canaries_intact());
          std::vector<T> oracle = b0;
          ref(&itrans, &n, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(), oracle.data(),
              &ldb);
          if (!vt::is_complex<T> && !scratch)
            EXPECT_TRUE(model::same(got, oracle)) << "n=" << n << " itrans=" << itrans << " nrhs=" << nrhs;
          else
            EXPECT_LT(model::rel_diff(got, oracle), 1e3 * std::numeric_limits<R>::epsilon()) << n << " " << itrans;
        }
      }
    }
  }
}

TYPED_TEST(Tridiagonal, Gtts2EdgeCases) {
  using T = TypeParam;
  auto* f = vt::fn<gtts2_fn<T>>(name<T>("gtts2").c_str());
  auto s = factored<T>(5, 9);
  const i64 five = 5, zero = 0, ldb = 5;
  std::vector<T> b(5 * 6, vt::make<T>(1.5, -2));
  const auto b0 = b;
  // N = 0 or NRHS <= 0: nothing written, no scratch asked for.
  const int64_t before = vek_core_test_allocations();
  for (i64 nrhs : {0, -1, -5})
    f(&zero, &five, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(), b.data(), &ldb);
  for (i64 nrhs : {0, 3, 6})
    f(&zero, &zero, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(), b.data(), &ldb);
  EXPECT_EQ(vek_core_test_allocations(), before);
  EXPECT_TRUE(model::same(b, b0));
  // Any pivot index but i is an interchange: i+1, 0, -3 give the same solution.
  for (i64 nrhs : {2, 4}) {
    std::vector<T> base;
    for (i64 other : {i64(-1), i64(0), i64(-3)}) {
      auto piv = s.ipiv;
      // Only the first four entries are rewritten, because the last one plays no part in the
      // solve. The marker -1 stands for i + 2, the 1-based next row; the other values are stored
      // as they are.
      for (i64 i = 0; i < 4; ++i)
        if (piv[i] != i + 1) piv[i] = other == -1 ? i + 2 : other;
      std::vector<T> x = b0;
      f(&zero, &five, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), piv.data(), x.data(), &ldb);
      // The first variant sets the result that the other two must repeat bit for bit. nrhs 2 and 4
      // take the division and the scratch path.
      if (base.empty()) base = x;
      EXPECT_TRUE(model::same(x, base));
    }
  }
  // N = 1 reads nothing but D; N = 2 reads no DU2; IPIV(N) is never read.
  {
    // Five columns run both a group of four and a single column, so neither may touch the null
    // arrays.
    const i64 one = 1, two = 2, nrhs = 5, ld = 2;
    const T d[2] = {vt::make<T>(2, 1), vt::make<T>(-4, 0.5)};
    std::vector<T> x(2 * nrhs, vt::make<T>(3, -1));
    i64 piv[2] = {1, 99};
    f(&zero, &one, &nrhs, nullptr, d, nullptr, nullptr, nullptr, x.data(), &ld);
    const T dl[1] = {vt::make<T>(0.5)}, du[1] = {vt::make<T>(0.25)};
    f(&zero, &two, &nrhs, dl, d, du, nullptr, piv, x.data(), &ld);
  }
  // Large quotients: b(1) = D(1) = 1e30 (single) or 1e200 (double) + 0i divides to exactly 1.
  if constexpr (vt::is_complex<T>) {
    // The squares, 1e60 and 1e400, do not fit the element type, so a quotient formed there without
    // scaling would not return 1.
    const double big = sizeof(vt::real_of<T>) == 4 ? 1e30 : 1e200;
    const i64 one = 1;
    T d = vt::make<T>(big), x = vt::make<T>(big);
    f(&zero, &one, &one, nullptr, &d, nullptr, nullptr, nullptr, &x, &one);
    EXPECT_EQ(x.re, 1);
    EXPECT_EQ(x.im, 0);
  }
}

// One column of ptts2; r null divides by D.
template <class T>
void model_pt_column(int form, i64 n, const R_of<T>* d, const R_of<T>* r, const T* e, T* b) {
  // Form 1 conjugates e on the way down, form 2 on the way up, and form 0 (real) nowhere.
  for (i64 i = 1; i < n; ++i) b[i] = model::sub(b[i], model::mul(b[i - 1], model::conj(e[i - 1], form == 1)));
  auto sc = [&](T x, i64 i) { return r ? model::scale(x, r[i]) : m_div_real(x, d[i]); };
  b[n - 1] = sc(b[n - 1], n - 1);
  // The row is scaled before the product is subtracted. With d = (2, 4), e = 0.5 and b = (2, 5),
  // the way down gives b[1] = 4, then b[1] = 4/4 = 1 and b[0] = 2/2 - 1*0.5 = 0.5.
  for (i64 i = n - 2; i >= 0; --i) b[i] = model::sub(sc(b[i], i), model::mul(b[i + 1], model::conj(e[i], form == 2)));
}

TYPED_TEST(Tridiagonal, Ptts2) {
  using T = TypeParam;
  using R = R_of<T>;
  constexpr bool cx = vt::is_complex<T>;
  for (i64 n : {1, 2, 3, 5, 31}) {
    std::vector<R> d(n);
    std::vector<T> e(std::max<i64>(n - 1, 1));
    vt::Rng rng(n);
    // Diagonal entries of at least 4 outweigh the two neighbours, whose parts lie between -1 and
    // 1, so the matrix is positive definite and the factorization must report 0.
    for (auto& x : d) x = R(4 + rng.uniform(0, 2));
    rng.fill(e.data(), e.size(), -1, 1);
    i64 info = 0;
    lapack_oracle::get<T, pttrf_fn<T>>("pttrf")(&n, d.data(), e.data(), &info);
    ASSERT_EQ(info, 0);
    // Every IUPLO but 1 selects form 2. Real types run once, and the value is not passed on.
    for (i64 iuplo : cx ? std::vector<i64>{1, 0, 2, -1} : std::vector<i64>{0}) {
      const int form = !cx ? 0 : iuplo == 1 ? 1 : 2;
      for (i64 nrhs : {0, 1, 3, 4, 7, 8, 9}) {
        for (bool refuse : {false, true}) {
          if (refuse && nrhs < 4) continue;
          const i64 ldb = n + 1;
          std::vector<T> b0(ldb * std::max<i64>(nrhs, 1));
          vt::Rng(7 * n + nrhs).fill(b0.data(), b0.size(), -3, 3);
          vt::Guarded<T> b(b0.size());
          b.assign(b0);
          vt::NoLeakedBlocks leaks;
          const int64_t before = vek_core_test_allocations();
          if (refuse) vek_core_test_fail_allocation(1, 0);
          if constexpr (cx)
            vt::fn<ptts2_cplx_fn<T>>(name<T>("ptts2").c_str())(&iuplo, &n, &nrhs, d.data(), e.data(), b.data(), &ldb);
          else
            vt::fn<ptts2_real_fn<T>>(name<T>("ptts2").c_str())(&n, &nrhs, d.data(), e.data(), b.data(), &ldb);
          vek_core_test_fail_allocation(0, 0);
          const int64_t calls = vek_core_test_allocations() - before;
          // Order 1 needs no table and so makes no request, however many columns there are.
          ASSERT_EQ(calls, n >= 2 && nrhs >= 4 ? 1 : 0);
          if (calls == 1) {
            EXPECT_EQ(vek_core_test_allocation_bytes(before + 1), int64_t(n * sizeof(R)));
            EXPECT_EQ(vek_core_test_allocation_alignment(before + 1), 128);
          }
          const bool scratch = n >= 2 && nrhs >= 4 && !refuse;
          std::vector<R> r(n);
          for (i64 i = 0; i < n; ++i) r[i] = R(1) / d[i];
          std::vector<T> want = b0;
          for (i64 j = 0; j < nrhs; ++j) {
            // Order 1 multiplies by the reciprocal even without scratch, unlike the dividing path
            // of larger orders.
            if (n == 1)
              want[j * ldb] = model::scale(want[j * ldb], R(1) / d[0]);
            else
              model_pt_column(form, n, d.data(), scratch ? r.data() : nullptr, e.data(), want.data() + j * ldb);
          }
          const auto got = b.values();
          EXPECT_TRUE(model::same(got, want)) << "n=" << n << " nrhs=" << nrhs << " iuplo=" << iuplo;
          EXPECT_TRUE(b.canaries_intact());
          // The reference's complex solve runs its first column even with NRHS = 0: no oracle there.
          if (nrhs == 0) continue;
          std::vector<T> oracle = b0;
          if constexpr (cx)
            lapack_oracle::get<T, ptts2_cplx_fn<T>>("ptts2")(&iuplo, &n, &nrhs, d.data(), e.data(), oracle.data(),
                                                             &ldb);
          else
            lapack_oracle::get<T, ptts2_real_fn<T>>("ptts2")(&n, &nrhs, d.data(), e.data(), oracle.data(), &ldb);
          // Only the real division path shares the reference's operations; reciprocals and complex
          // arithmetic round differently and get a bound.
          if (!cx && !scratch)
            EXPECT_TRUE(model::same(got, oracle)) << "n=" << n << " nrhs=" << nrhs;
          else
            EXPECT_LT(model::rel_diff(got, oracle), 100 * std::numeric_limits<R>::epsilon())
                << n << " " << nrhs << " iuplo=" << iuplo << " refuse=" << refuse;
        }
      }
    }
  }
}

TYPED_TEST(Tridiagonal, Ptts2EdgeCases) {
  using T = TypeParam;
  using R = R_of<T>;
  const R d[2] = {R(2), R(4)};
  const T e[1] = {vt::make<T>(0.5, 0.25)};
  const i64 ldb = 2, one = 1;
  std::vector<T> b(8, vt::make<T>(1, 1));
  const auto b0 = b;
  const int64_t before = vek_core_test_allocations();
  for (i64 n : {0, -1}) {
    // Four columns would normally ask for scratch, so the unchanged counter shows that n is
    // checked first.
    const i64 nrhs = 4;
    if constexpr (vt::is_complex<T>)
      vt::fn<ptts2_cplx_fn<T>>(name<T>("ptts2").c_str())(&one, &n, &nrhs, d, e, b.data(), &ldb);
    else
      vt::fn<ptts2_real_fn<T>>(name<T>("ptts2").c_str())(&n, &nrhs, d, e, b.data(), &ldb);
  }
  EXPECT_EQ(vek_core_test_allocations(), before);
  EXPECT_TRUE(model::same(b, b0));
}

}  // namespace
