// The extended-precision general and band matrix-vector members against oracles nobody here
// wrote: the reference BLAS of libblas64-3 (sgemv_, dgemv_, cgemv_, zgemv_ and the ?gbmv_, bit
// for bit up to the sign of zero, in every order and trans through transposed copies, mixed
// types through widened copies, float outputs of the double body as the double routine's result
// rounded), __float128 for the double-double body (within half an ulp plus a small multiple of
// n 2^-104 times the magnitudes of the terms), rows of exactly cancelling pairs (lost at 212,
// right at 214), and the worked values: the 1e16, 2^24 and 2^60 cancellations, conjugation, empty
// sums, and the range cases the guarded double-double sequences mend.
#include <cmath>
#include <limits>
#include <vector>

#include "matvec_testing.hpp"
#include "oracles.hpp"

namespace {

using namespace mt;

// Fortran calling convention: scalars are passed by pointer too, and the trailing size_t is the
// hidden length of the one-character trans argument.
template <class R>
using ref_gemv = void(const char*, const i64*, const i64*, const R*, const R*, const i64*, const R*, const i64*,
                      const R*, R*, const i64*, size_t);
// Same convention, with kl and ku after the two dimensions.
template <class R>
using ref_gbmv = void(const char*, const i64*, const i64*, const i64*, const i64*, const R*, const R*, const i64*,
                      const R*, const i64*, const R*, R*, const i64*, size_t);

template <class R>
const char* letter() {
  if constexpr (std::is_same_v<R, float>) return "s";
  else if constexpr (std::is_same_v<R, double>) return "d";
  else if constexpr (std::is_same_v<R, c8>) return "c";
  else return "z";
}

// Goes through double complex so that one path serves real and complex V. No value changes as long
// as R is at least as wide as V, which is what the exact comparisons in against_reference rest on.
template <class R, class V>
R widen_to(V v) {
  if constexpr (vt::is_complex<R>) {
    auto c = as_cx<double>(v);
    return R{static_cast<vt::real_of<R>>(c.re), static_cast<vt::real_of<R>>(c.im)};
  } else {
    return static_cast<R>(v);
  }
}
template <class R, class V>
std::vector<R> widen_all(const std::vector<V>& v) {
  std::vector<R> r(v.size());
  for (size_t i = 0; i < v.size(); ++i) r[i] = widen_to<R>(v[i]);
  return r;
}

// Equal bits, or both zeros.
template <class T>
bool same_up_to_zero_sign(T a, T b) {
  // The memcmp makes NaNs match by their bits, which == would refuse. The second clause lets +0
  // and -0 match, which memcmp would refuse.
  if constexpr (vt::is_complex<T>)
    return same_up_to_zero_sign(a.re, b.re) && same_up_to_zero_sign(a.im, b.im);
  else
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

// The reference routine's y for a problem, R the reference's element type; the result converted
// back to T.
template <class R, class T, class A, class X>
std::vector<T> reference(const member<T, A, X>& mb, const problem<T, A, X>& p) {
  // The reference is called with 'T' or 'C', never 'N'. For trans 111 the matrix handed over is
  // therefore the transpose of A, n by m; for 112 and 113 it is A itself, m by n. A real A with
  // 113 gets 'T', as there is nothing to conjugate.
  bool t111 = p.trans == 111;
  char op[2] = {p.trans == 113 && vt::is_complex<A> ? 'C' : 'T', 0};
  // C: the stored matrix whose (conjugate) transpose is op(A), column-major.
  i64 rows = t111 ? p.n : p.m, cols = t111 ? p.m : p.n;
  // Transposing swaps the roles of sub- and superdiagonals, so kl and ku trade places for trans
  // 111.
  i64 klc = t111 ? p.ku : p.kl, kuc = t111 ? p.kl : p.ku;
  std::vector<R> c;
  i64 ldc;
  // In these two cases the storage already is C: column-major A when A is to be transposed, and
  // row-major A read as column-major A^T. The second holds for band storage as well, since (kl +
  // aj - ai) + ai * lda is exactly C's band index once kl and ku are swapped.
  bool direct = (p.order == 102 && !t111) || (p.order == 101 && t111);
  if (direct) {
    c = widen_all<R>(p.a);
    ldc = p.lda;
  } else {
    ldc = mb.band ? klc + kuc + 1 : rows;
    // The fill with zeros matters for the band copy, whose corner slots belong to no matrix
    // element and are not written below.
    c.assign(std::max<i64>(1, ldc * cols), R{});
    for (i64 i = 0; i < rows; ++i)
      for (i64 j = 0; j < cols; ++j) {
        // C(i, j) = A(j, i) for trans 111, A(i, j) otherwise
        i64 ai = t111 ? j : i, aj = t111 ? i : j;
        // Outside the band there is no stored element, and the index computed next would land on
        // some other element or off the array.
        if (mb.band && (aj - ai > p.ku || ai - aj > p.kl)) continue;
        // Four layouts of the problem's A. For example, column-major band storage with ku = 1 and
        // lda = 4 keeps A(2, 1) at (1 + 2 - 1) + 1 * 4 = 6.
        i64 src = mb.band ? (p.order == 102 ? (p.ku + ai - aj) + aj * p.lda : (p.kl + aj - ai) + ai * p.lda)
                          : (p.order == 101 ? ai * p.lda + aj : ai + aj * p.lda);
        // The copy is always column-major, with its own bandwidths klc and kuc and the tight
        // leading dimension ldc.
        i64 dst = mb.band ? (kuc + i - j) + j * ldc : i + j * ldc;
        c[dst] = widen_to<R>(p.a[src]);
      }
  }
  auto x = widen_all<R>(p.x);
  auto y = widen_all<R>(p.y);
  R alpha = widen_to<R>(p.alpha), beta = widen_to<R>(p.beta);
  // Builds the symbol from type letter and routine, for example "d" + "gbmv_" for a band member
  // checked in double.
  std::string fn = std::string(letter<R>()) + (mb.band ? "gbmv_" : "gemv_");
  if (mb.band)
    oracle::get<ref_gbmv<R>>(oracle::lib::ref64, fn.c_str())(op, &rows, &cols, &klc, &kuc, &alpha, c.data(), &ldc,
                                                               x.data(), &p.incx, &beta, y.data(), &p.incy, 1);
  else
    oracle::get<ref_gemv<R>>(oracle::lib::ref64, fn.c_str())(op, &rows, &cols, &alpha, c.data(), &ldc, x.data(),
                                                               &p.incx, &beta, y.data(), &p.incy, 1);
  std::vector<T> out(y.size());
  // When T is float and R is double, this cast is the single rounding that the double body's float
  // outputs are expected to show. When T equals R the values pass through unchanged.
  for (size_t i = 0; i < y.size(); ++i) {
    if constexpr (vt::is_complex<T>)
      out[i] = value_of<T>(as_cx<double>(y[i]).re, as_cx<double>(y[i]).im);
    else
      out[i] = static_cast<T>(y[i]);
  }
  return out;
}

// Runs the member and the reference on the same random problem. RD is the double type matching T's
// real or complex kind and serves prec 212; RS is its single counterpart and serves prec 211.
template <class T, class A, class X>
void against_reference(const member<T, A, X>& mb) {
  vt::Rng g(23);
  constexpr bool single_out = std::is_same_v<vt::real_of<T>, float>;
  using RD = std::conditional_t<vt::is_complex<T>, c16, double>;
  using RS = std::conditional_t<vt::is_complex<T>, c8, float>;
  struct dims {
    i64 m, n, kl, ku;
  };
  // Tall, wide, square and single-row shapes. In the last one ku = 4 with 6 columns, so the final
  // column lies wholly outside the band.
  const dims shapes[] = {{7, 5, 2, 1}, {4, 9, 0, 3}, {12, 12, 3, 5}, {1, 6, 0, 4}};
  for (int order : {101, 102})
    for (int trans : {111, 112, 113})
      for (auto d : shapes)
        for (auto inc : {std::pair<i64, i64>{1, 1}, {-2, 3}}) {
          auto p = mb.band ? band_problem<T, A, X>(g, order, trans, d.m, d.n, d.kl, d.ku, inc.first, inc.second)
                           : general_problem<T, A, X>(g, order, trans, d.m, d.n, inc.first, inc.second);
          SCOPED_TRACE(::testing::Message() << mb.name << " order " << order << " trans " << trans << " m " << d.m
                                            << " n " << d.n);
          // the double body: prec 212 (and the plain form of double outputs)
          auto want = reference<RD>(mb, p);
          auto q = p;
          // The call works on a copy because it overwrites y, and p is still needed for the
          // single-precision run.
          mb.call(q, form::x, 212);
          // want has the length of the whole y array, so with incy = 3 the gaps between outputs
          // are compared too and a stray write there would show.
          for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(same_up_to_zero_sign(q.y[i], want[i])) << "212 element " << i;
          // Left out at compile time for double outputs, because converting their inputs to RS
          // would round them and the comparison would mean nothing.
          if constexpr (single_out) {
            auto want_s = reference<RS>(mb, p);
            auto s = p;
            mb.call(s, form::x, 211);
            for (size_t i = 0; i < want_s.size(); ++i)
              EXPECT_TRUE(same_up_to_zero_sign(s.y[i], want_s[i])) << "211 element " << i;
          }
        }
}

// ---- the double-double body against __float128 ----

using f128 = __float128;
struct c128 {
  f128 re = 0, im = 0;
};

template <class V>
c128 q_of(V v) {
  // Going through double loses nothing for float or double input, so the factors enter the
  // __float128 sums exactly.
  auto c = as_cx<double>(v);
  return {c.re, c.im};
}

// |got - exact| <= half an ulp of the exact value plus 16 (len + 2) 2^-104 times the magnitudes
// of the terms; a single output also allows one rounding to double before the rounding to single.
template <class R>
::testing::AssertionResult within(R got, f128 exact, f128 mag, i64 len) {
  double e = static_cast<double>(exact);
  // With 33 terms the factor is 16 * 35 * 2^-104 = 560 * 2^-104. It scales with the magnitudes and
  // not with the result, so rows that cancel heavily are still judged fairly.
  f128 tol = 16.0 * static_cast<double>(len + 2) * 0x1p-104 * static_cast<double>(mag);
  // The gap from |e| up to the next double. For an exact value of zero this is the smallest
  // subnormal, so the allowance then comes almost wholly from the magnitude term.
  double ulp = std::nextafter(std::fabs(e), INFINITY) - std::fabs(e);
  if constexpr (std::is_same_v<R, float>) {
    float fe = static_cast<float>(e);
    tol += 0.5 * (std::nextafter(std::fabs(fe), INFINITY) - std::fabs(fe)) + ulp;
  } else {
    tol += 0.5 * ulp;
  }
  f128 err = static_cast<f128>(got) - exact;
  if (err < 0) err = -err;
  // A NaN result fails here, because a comparison with NaN is false.
  if (err <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << vt::hex(got) << " exact " << e << " error "
                                       << static_cast<double>(err) << " tolerance " << static_cast<double>(tol);
}

// Rebuilds each output as alpha * sum + beta * y in __float128 and holds the prec 214 result to
// the bound of within. With 113 significant bits the rounding of these sums stays far below the
// 2^-104 tolerance.
template <class T, class A, class X>
void extended_accuracy(const member<T, A, X>& mb) {
  vt::Rng g(29);
  for (int order : {101, 102})
    for (int trans : {111, 113}) {
      auto p = mb.band ? band_problem<T, A, X>(g, order, trans, 40, 33, 7, 11, 1, -1)
                       : general_problem<T, A, X>(g, order, trans, 40, 33, 1, -1);
      // terms of widely spread magnitudes
      for (auto& e : p.a) {
        // Scaling by a power of two spreads the magnitudes over about 2^60 without rounding the
        // elements, even in float.
        double s = std::ldexp(1.0, static_cast<int>(g.uniform(-30, 30)));
        if constexpr (vt::is_complex<A>) e.re *= s, e.im *= s; else e *= s;
      }
      auto q = p;
      mb.call(q, form::x, 214);
      i64 leny = p.leny();
      for (i64 k = 0; k < leny; ++k) {
        // The products below are formed without conjugation, so for trans 113 the conjugated
        // elements have to come from pairs_of already.
        auto pr = pairs_of(mb, p, k);
        c128 s, mag;
        for (size_t t = 0; t < pr.a.size(); ++t) {
          c128 a = q_of(pr.a[t]), x = q_of(pr.x[t]);
          // A product of two doubles needs at most 106 bits, so it is exact here; rounding can
          // enter only through the additions.
          s.re += a.re * x.re - a.im * x.im;
          s.im += a.re * x.im + a.im * x.re;
          auto ab = [](f128 v) { return v < 0 ? -v : v; };
          mag.re += ab(a.re * x.re) + ab(a.im * x.im);
          mag.im += ab(a.re * x.im) + ab(a.im * x.re);
        }
        // A negative increment walks y backwards from its far end: with 40 outputs and incy = -1,
        // output 0 sits at (1 - 40) * -1 = 39 and output 39 at 0.
        i64 pos = (p.incy < 0 ? (1 - leny) * p.incy : 0) + k * p.incy;
        // The old y is taken from p, since the call has already overwritten the one in q.
        c128 al = q_of(p.alpha), be = q_of(p.beta), y = q_of(p.y[pos]);
        c128 exact{al.re * s.re - al.im * s.im + be.re * y.re - be.im * y.im,
                   al.re * s.im + al.im * s.re + be.re * y.im + be.im * y.re};
        auto ab = [](f128 v) { return v < 0 ? -v : v; };
        f128 am = ab(al.re) + ab(al.im), bm = ab(be.re) + ab(be.im), ym = ab(y.re) + ab(y.im);
        // One bound for both parts: the product of the summed absolute values covers every cross
        // term of the complex multiplication, real and imaginary.
        f128 mre = am * (mag.re + mag.im) + bm * ym;
        if constexpr (vt::is_complex<T>) {
          EXPECT_TRUE(within(q.y[pos].re, exact.re, mre, pr.a.size())) << mb.name << " output " << k;
          EXPECT_TRUE(within(q.y[pos].im, exact.im, mre, pr.a.size())) << mb.name << " output " << k;
        } else {
          EXPECT_TRUE(within(q.y[pos], exact.re, mre, pr.a.size())) << mb.name << " output " << k;
        }
      }
    }
}

// Rows of (B, s, -B) triples: the plain bodies lose every s, the double-double body keeps them.
template <class T, class A, class X>
void cancelling_pairs(const member<T, A, X>& mb) {
  vt::Rng g(31);
  const i64 m = 6, triples = 5, n = 3 * triples;
  for (int order : {101, 102}) {
    problem<T, A, X> p;
    p.order = order, p.trans = 111, p.m = m, p.n = n;
    // These bandwidths make the band cover the whole 6 by 15 matrix, so the band and general
    // members see the same rows. The band height is then 5 + 14 + 1 = 20 = m + n - 1.
    if (mb.band) p.kl = m - 1, p.ku = n - 1;
    p.lda = mb.band ? m + n - 1 : (order == 101 ? n : m);
    // Slots that hold no matrix element stay NaN, so a read from a wrong position spoils the
    // result visibly.
    p.a.assign((order == 101 ? m : n) * p.lda, nan_of<A>());
    std::vector<std::vector<double>> small(m, std::vector<double>(2 * triples));
    for (i64 i = 0; i < m; ++i)
      for (i64 t = 0; t < triples; ++t) {
        // From 2^60 up neighbouring doubles are at least 128 apart below the value, so adding an s
        // below 1 changes nothing at 212. Every triple then ends at exactly 0, and the next one
        // starts afresh.
        double big = std::ldexp(g.uniform() < 0 ? -1.0 : 1.0, 60 + static_cast<int>(g.uniform(0, 4)));
        // few bits: exact in every type
        double sr = 0.5 + std::floor(g.uniform(0, 64)) / 128, si = 0.5 + std::floor(g.uniform(0, 64)) / 128;
        A vals[3] = {value_of<A>(big, big), value_of<A>(sr, si), value_of<A>(-big, -big)};
        small[i][2 * t] = sr, small[i][2 * t + 1] = si;
        for (int u = 0; u < 3; ++u) {
          i64 j = 3 * t + u;
          i64 pos = mb.band ? (order == 102 ? (p.ku + i - j) + j * p.lda : (p.kl + j - i) + i * p.lda)
                            : (order == 101 ? i * p.lda + j : i + j * p.lda);
          p.a[pos] = vals[u];
        }
      }
    p.x.assign(n, value_of<X>(1, 0));
    // With beta = 0 the old y must be overwritten and not multiplied, since 0 * NaN would leave
    // NaN in the result.
    p.y.assign(m, nan_of<T>());
    p.alpha = value_of<T>(1, 0);
    p.beta = value_of<T>(0, 0);
    if (mb.band) p.y.assign(m, value_of<T>(0.5, 0.5));  // read by no case, but finite
    for (int prec : {212, 214}) {
      auto q = p;
      mb.call(q, form::x, prec);
      for (i64 i = 0; i < m; ++i) {
        double re = 0, im = 0;
        for (i64 t = 0; t < triples; ++t) re += small[i][2 * t], im += small[i][2 * t + 1];
        // A real A times x = (1, 0) has no imaginary part, even though si was drawn for it.
        if (!vt::is_complex<A>) im = 0;
        double got_re, got_im = 0;
        if constexpr (vt::is_complex<T>) got_re = q.y[i].re, got_im = q.y[i].im; else got_re = q.y[i];
        SCOPED_TRACE(::testing::Message() << mb.name << " order " << order << " prec " << prec << " row " << i);
        if (prec == 212) {
          EXPECT_EQ(got_re, 0.0);
          EXPECT_EQ(got_im, 0.0);
        } else {
          // the s have few bits: their sum is exact in every type
          EXPECT_EQ(got_re, static_cast<vt::real_of<T>>(re));
          if (vt::is_complex<T>) EXPECT_EQ(got_im, static_cast<vt::real_of<T>>(im));
        }
      }
    }
  }
}

// Applied to the member lists below, this turns each entry into three tests that share the entry's
// name and its record_ function.
#define MT_ORACLE_TESTS(name, T, A, X, forms, O)                                       \
  TEST(XblasMatvecReference, name) { against_reference(record_##name()); }             \
  TEST(XblasMatvecExtended, name) { extended_accuracy(record_##name()); }              \
  TEST(XblasMatvecCancelling, name) { cancelling_pairs(record_##name()); }
VEK_XBLAS_GEMV_MEMBERS(MT_ORACLE_TESTS)
VEK_XBLAS_GBMV_MEMBERS(MT_ORACLE_TESTS)

// ---- worked values ----

template <class T, class A, class X>
problem<T, A, X> one_row(bool band, std::vector<A> row, std::vector<X> x, T alpha, T beta, int order = 102) {
  problem<T, A, X> p;
  p.order = order, p.trans = 111, p.m = 1, p.n = static_cast<i64>(row.size());
  p.kl = 0, p.ku = p.n - 1;
  p.lda = band ? p.n : 1;
  if (band && order == 102) {
    // column j holds its one element at band row ku
    p.a.assign(p.n * p.lda, nan_of<A>());
    // With three columns ku = 2 and lda = 3, so the elements land at 2, 4 and 6 and everything
    // else stays NaN.
    for (i64 j = 0; j < p.n; ++j) p.a[(p.ku - j) + j * p.lda] = row[j];
  } else if (!band && order == 101) {
    p.lda = p.n;
    p.a = row;
  } else {
    // Contiguous storage fits two layouts: column-major general with lda = 1, and row-major band
    // with kl = 0, where A(0, j) sits at j.
    p.a = row;
  }
  p.x = x;
  // A y of 0.25 makes beta visible in the result: beta = 0.5 adds 0.125, beta = 0 must add
  // nothing.
  p.y.assign(1, value_of<T>(0.25, 0.25));
  p.alpha = alpha, p.beta = beta;
  return p;
}

// Takes the problem by value, so one problem can be run at several precisions from the same
// starting y.
template <class T, class A, class X>
T run_one(const member<T, A, X>& mb, problem<T, A, X> p, int prec) {
  mb.call(p, form::x, prec);
  return p.y[0];
}

TEST(XblasMatvecWorked, Cancellation1e16) {
  for (int order : {101, 102}) {
    auto p = one_row<double, double, double>(false, {1e16, 1, -1e16}, {1, 1, 1}, 1.0, 0.0, order);
    // Doubles near 1e16 are 2 apart, so 1e16 + 1 is a tie that rounds back to 1e16 and the 1 is
    // gone before -1e16 arrives.
    EXPECT_EQ(run_one(record_dgemv(), p, 212), 0.0);
    EXPECT_EQ(run_one(record_dgemv(), p, 214), 1.0);
    auto b = one_row<double, double, double>(true, {1e16, 1, -1e16}, {1, 1, 1}, 1.0, 0.0, order);
    EXPECT_EQ(run_one(record_dgbmv(), b, 212), 0.0);
    EXPECT_EQ(run_one(record_dgbmv(), b, 214), 1.0);
    auto z = one_row<c16, c16, c16>(true, {{1e16, 0}, {1, 0}, {-1e16, 0}}, {{1, 0}, {1, 0}, {1, 0}}, {1, 0}, {0, 0},
                                    order);
    EXPECT_BITEQ(run_one(record_zgbmv(), z, 212), (c16{0, 0}));
    EXPECT_BITEQ(run_one(record_zgbmv(), z, 214), (c16{1, 0}));
    auto zg = one_row<c16, c16, c16>(false, {{1e16, 0}, {1, 0}, {-1e16, 0}}, {{1, 0}, {1, 0}, {1, 0}}, {1, 0},
                                     {0, 0}, order);
    EXPECT_EQ(run_one(record_zgemv(), zg, 212).re, 0.0);
    EXPECT_EQ(run_one(record_zgemv(), zg, 214).re, 1.0);
  }
}

TEST(XblasMatvecWorked, SingleCancellations) {
  const float p24 = 0x1p24f, p60 = 0x1p60f, f16 = 1e16f;
  // Floats above 2^24 are 2 apart, so the 1 is lost at 211, while double holds 2^24 + 1 exactly.
  auto c = one_row<c8, float, float>(false, {p24, 1, -p24}, {1, 1, 1}, {1, 0}, {0, 0});
  EXPECT_BITEQ(run_one(record_cgemv_s_s(), c, 211), (c8{0, 0}));
  EXPECT_BITEQ(run_one(record_cgemv_s_s(), c, 212), (c8{1, 0}));
  EXPECT_BITEQ(run_one(record_cgemv_s_s(), c, 214), (c8{1, 0}));
  // The sum is 2^120 + 1 - 2^120. A double-double keeps it as the pair (2^120, 1), although the
  // span is wider than 106 contiguous bits, because the two halves may lie far apart.
  auto c60 = one_row<c8, float, float>(false, {p60, 1, -p60}, {p60, 1, p60}, {1, 0}, {0, 0});
  EXPECT_BITEQ(run_one(record_cgemv_s_s(), c60, 212), (c8{0, 0}));
  EXPECT_BITEQ(run_one(record_cgemv_s_s(), c60, 214), (c8{1, 0}));
  // In float each 1 is rounded away in turn. In double the sum 2^24 + 2 is exact, and it is also a
  // float, so the final rounding keeps it.
  auto s = one_row<float, float, float>(false, {p24, 1, 1}, {1, 1, 1}, 1.0f, 0.0f);
  EXPECT_EQ(run_one(record_sgemv(), s, 211), p24);
  EXPECT_EQ(run_one(record_sgemv(), s, 212), p24 + 2);
  EXPECT_EQ(run_one(record_sgemv(), s, 214), p24 + 2);
  auto f = one_row<float, float, float>(false, {f16, 1, -f16}, {1, 1, 1}, 1.0f, 0.0f);
  EXPECT_EQ(run_one(record_sgemv(), f, 211), 0.0f);
  EXPECT_EQ(run_one(record_sgemv(), f, 212), 0.0f);
  EXPECT_EQ(run_one(record_sgemv(), f, 214), 1.0f);
  auto sb = one_row<float, float, float>(true, {f16, 1, -f16}, {1, 1, 1}, 1.0f, 0.0f);
  EXPECT_EQ(run_one(record_sgbmv(), sb, 212), 0.0f);
  EXPECT_EQ(run_one(record_sgbmv(), sb, 214), 1.0f);
}

TEST(XblasMatvecWorked, Conjugation) {
  for (bool band : {false, true}) {
    auto mb = band ? record_cgbmv() : record_cgemv();
    // i * i = -1, while conj(i) * i = 1, so the sign of the result tells whether A was conjugated.
    auto p = one_row<c8, c8, c8>(band, {{0, 1}}, {{0, 1}}, {1, 0}, {0, 0});
    for (int trans : {111, 112, 113, 114}) {
      p.trans = trans;
      // 114 is tried on the general member alone, where the result expected is the unconjugated
      // one.
      if (band && trans == 114) continue;
      for (int prec : {211, 212, 214})
        EXPECT_BITEQ(run_one(mb, p, prec), (trans == 113 ? c8{1, 0} : c8{-1, 0})) << band << " " << trans;
    }
    auto cs = band ? record_cgbmv_c_s() : record_cgemv_c_s();
    auto q = one_row<c8, c8, float>(band, {{0, 1}}, {2}, {1, 0}, {0, 0});
    q.trans = 112;
    EXPECT_BITEQ(run_one(cs, q, 211), (c8{0, 2}));
    q.trans = 113;
    EXPECT_BITEQ(run_one(cs, q, 211), (c8{0, -2}));
    // a real A: 113 is the plain transpose
    auto sc = band ? record_cgbmv_s_c() : record_cgemv_s_c();
    // The result 3i also shows that x is not conjugated; that would give -3i.
    auto r = one_row<c8, float, c8>(band, {3}, {{0, 1}}, {1, 0}, {0, 0});
    r.trans = 113;
    EXPECT_BITEQ(run_one(sc, r, 214), (c8{0, 3}));
  }
  // zgemv: conj for complex A only
  auto z = one_row<c16, c16, c16>(false, {{0, 1}}, {{0, 1}}, {1, 0}, {0, 0});
  z.trans = 113;
  EXPECT_BITEQ(run_one(record_zgemv(), z, 212), (c16{1, 0}));
  EXPECT_BITEQ(run_one(record_zgemv(), z, 214), (c16{1, 0}));
  auto dz = one_row<c16, double, c16>(false, {2}, {{0, 1}}, {1, 0}, {0, 0});
  dz.trans = 113;
  EXPECT_BITEQ(run_one(record_zgemv_d_z(), dz, 214), (c16{0, 2}));
}

// m = 0 with a transposed traversal: every output from an empty sum.
TEST(XblasMatvecWorked, EmptySums) {
  auto mb = record_dgemv_s_s();
  problem<double, float, float> p;
  p.order = 102, p.trans = 112, p.m = 0, p.n = 3, p.lda = 1;
  // The one-element NaN arrays would spoil the outputs if the empty sum read them.
  p.a.assign(1, NAN);
  p.x.assign(1, NAN);
  for (int prec : {212, 214}) {
    p.y.assign(3, 5.0);
    p.alpha = 2, p.beta = 0;
    auto q = p;
    mb.call(q, form::x, prec);
    for (double v : q.y) EXPECT_BITEQ(v, 0.0);
    q = p;
    // -2 * (+0) is -0. Adding a beta * y of +0 would turn it into +0, so the sign shows that with
    // beta = 0 no such term is added.
    q.alpha = -2;
    mb.call(q, form::plain, 0);
    for (double v : q.y) EXPECT_BITEQ(v, -0.0);
    q = p;
    q.alpha = -2, q.beta = 3;
    mb.call(q, form::x, prec);
    for (double v : q.y) EXPECT_EQ(v, 15.0);
  }
  // m = 0 without transpose writes nothing
  p.trans = 111;
  p.y.assign(3, 5.0);
  auto q = p;
  mb.call(q, form::x, 214);
  EXPECT_TRUE(same_vectors(q.y, p.y));
  // band outputs with empty ranges: beta*y when alpha is finite
  vt::Rng g(3);
  // With kl = 3 and ku = 0, row i reaches columns i - 3 to i. There are two columns, so rows 5 to
  // 9 hold no element and their sums are empty.
  auto b = band_problem<double, double, double>(g, 102, 111, 10, 2, 3, 0, 1, 1);
  for (int prec : {212, 214}) {
    auto c = b;
    record_dgbmv().call(c, form::x, prec);
    for (i64 i = 5; i < 10; ++i) EXPECT_EQ(c.y[i], b.y[i] * b.beta) << i;
  }
}

// The range faults of the plain double-double sequences, mended by the guarded ones.
TEST(XblasMatvecWorked, RangeFallbacks) {
  // a finite element above the split limit: the true result, as the double body gives
  auto d = one_row<double, double, double>(false, {1.5e300}, {1}, 1.0, 0.0);
  EXPECT_EQ(run_one(record_dgemv(), d, 214), 1.5e300);
  EXPECT_EQ(run_one(record_dgemv(), d, 212), 1.5e300);
  // The 2 and the 0.125 from beta * y are far below half an ulp of 1.5e300, so the rounded sum is
  // the large element itself.
  auto db = one_row<double, double, double>(true, {1.5e300, 2}, {1, 1}, 1.0, 0.5);
  EXPECT_EQ(run_one(record_dgbmv(), db, 214), 1.5e300);
  // 1.4e300 * 1e-300: the product rounded once
  auto z = one_row<c16, c16, c16>(false, {{1.4e300, 0}}, {{1e-300, 0}}, {1, 0}, {0, 0});
  EXPECT_EQ(run_one(record_zgemv(), z, 212).re, 1.4000000000000001);
  EXPECT_EQ(run_one(record_zgemv(), z, 214).re, 1.4000000000000001);
  auto zb = one_row<c16, c16, c16>(true, {{1.4e300, 0}}, {{1e-300, 0}}, {1, 0}, {0.5, 0});
  EXPECT_EQ(run_one(record_zgbmv(), zb, 214).re, static_cast<double>(static_cast<f128>(1.4e300) * 1e-300 + 0.125));
  // large terms whose errors matter: the double-double value, not NaN
  double big = 0x1.5555555555555p+1000, tiny = 0x1.3333333333333p-1000, rounded = big * tiny;
  // The second term cancels the rounded product, leaving just its rounding error. At 212 that
  // error is already gone and the result is 0; at 214 it is the whole answer.
  auto e = one_row<double, double, double>(false, {big, -rounded}, {tiny, 1}, 1.0, 0.0);
  f128 exact = static_cast<f128>(big) * tiny - rounded;
  // If the product happened to be exact, the 214 check would expect 0 and prove nothing.
  ASSERT_NE(exact, 0);
  EXPECT_EQ(run_one(record_dgemv(), e, 212), 0.0);
  EXPECT_EQ(run_one(record_dgemv(), e, 214), static_cast<double>(exact));
  // infinities: the double body's infinity, not NaN
  auto inf = one_row<double, double, double>(false, {INFINITY, 1}, {1, 1}, 1.0, 0.5);
  EXPECT_EQ(run_one(record_dgemv(), inf, 214), INFINITY);
  // alpha = 0, beta = 1, y = (1, +inf): the double body's (NaN, +inf) in every body
  auto c = one_row<c8, c8, c8>(false, {{1, 1}}, {{1, 1}}, {0, 0}, {1, 0});
  c.y[0] = c8{1, INFINITY};
  for (int prec : {211, 212, 214}) {
    c8 v = run_one(record_cgemv(), c, prec);
    EXPECT_TRUE(std::isnan(v.re)) << prec;
    EXPECT_EQ(v.im, INFINITY) << prec;
  }
  auto zc = one_row<c16, c16, c16>(false, {{1, 1}}, {{1, 1}}, {0, 0}, {1, 0});
  zc.y[0] = c16{INFINITY, 1};
  c16 v212 = run_one(record_zgemv(), zc, 212), v214 = run_one(record_zgemv(), zc, 214);
  EXPECT_EQ(v212.re, INFINITY);
  EXPECT_TRUE(std::isnan(v212.im));
  EXPECT_BITEQ(v214.re, v212.re);
  // Checked for being NaN and not by bits, since the two bodies may arrive at different NaNs.
  EXPECT_TRUE(std::isnan(v214.im));
}

// The band members read neither y when beta = 0 nor A and x when alpha = 0.
TEST(XblasMatvecWorked, BandSpecialScalarsReadNothing) {
  auto mb = record_zgbmv_d_z();
  vt::Rng g(41);
  auto p = band_problem<c16, double, c16>(g, 102, 112, 6, 5, 2, 1, 1, 1);
  auto q = p;
  // a starts from NaN and b from ones; equal results show that the old y did not enter.
  std::fill(q.y.begin(), q.y.end(), nan_of<c16>());
  q.beta = {0, 0};
  auto r = q;
  std::fill(r.y.begin(), r.y.end(), c16{1, 1});
  for (int prec : {212, 214}) {
    auto a = q, b = r;
    mb.call(a, form::x, prec);
    mb.call(b, form::x, prec);
    EXPECT_TRUE(same_vectors(a.y, b.y)) << prec;
  }
  auto s = p;
  std::fill(s.a.begin(), s.a.end(), NAN);
  std::fill(s.x.begin(), s.x.end(), nan_of<c16>());
  // A negative zero in either part still has to count as alpha = 0; otherwise the NaNs in A and x
  // would reach y.
  s.alpha = {0, -0.0};
  s.beta = {2, 0};
  mb.call(s, form::x, 214);
  // Doubling is exact, so the bits can be compared.
  for (size_t i = 0; i < s.y.size(); ++i) EXPECT_BITEQ(s.y[i], (c16{2 * p.y[i].re, 2 * p.y[i].im}));
  s.beta = {0, 0};
  mb.call(s, form::x, 212);
  for (auto v : s.y) EXPECT_BITEQ(v, (c16{0, 0}));
  // alpha = 0 with beta = 1 leaves y, NaN included
  auto t = p;
  t.y[0] = nan_of<c16>();
  // beta = (1, -0.0) still counts as one. Multiplying it out would spread the NaN or change zero
  // signs, so y has to be left alone.
  t.alpha = {-0.0, 0}, t.beta = {1, -0.0};
  auto before = t.y;
  mb.call(t, form::x, 214);
  EXPECT_TRUE(same_vectors(t.y, before));
}

}  // namespace
